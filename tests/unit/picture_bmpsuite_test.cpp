// The BMP reader against BMP Suite: every good file and every questionable one with a sensible
// picture, pixel by pixel against the suite's own reference renderings (PNG, read with stb_image);
// the bad ones and those without a picture this program can show are refused.
//
// Fixtures: the suite's files are spread over three folders so that none is kept twice:
// pictures/ (the BMPs the other decoder tests use), bmpsuite/ (the other good ones and the reference
// PNGs) and hostile/ (every bad and questionable one, named bmpsuite-b-* and bmpsuite-q-*).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "picture/codecs/decoders.h"
#include "picture_testing.h"

namespace zel::picture {
namespace {

using codecs::open_picture;
using testing::packed;

std::vector<std::uint8_t> read_fixture(const std::string& path) {
  std::ifstream in(std::string(ZEL_FIXTURES_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A reference rendering: RGBA, 16 bits a channel (8-bit PNGs widened by stb_image, v * 257).
struct Reference {
  int width = 0, height = 0;
  std::vector<std::uint16_t> rgba;
};

Reference read_png(const std::string& name) {
  const auto file = read_fixture("bmpsuite/" + name);
  Reference r;
  int channels = 0;
  stbi_us* px = stbi_load_16_from_memory(file.data(), static_cast<int>(file.size()), &r.width, &r.height, &channels, 4);
  if (px) r.rgba.assign(px, px + static_cast<std::size_t>(r.width) * r.height * 4);
  stbi_image_free(px);
  return r;
}

struct SuiteCase {
  const char* bmp;        // path under tests/fixtures
  const char* reference;  // PNG in tests/fixtures/bmpsuite
  // Largest difference allowed in a channel: 0, the reference's very values (its 16-bit PNGs too,
  // rounded to 8 bits), except 1 where the reference was not made from the stored values: 11-bit
  // channels drawn against the 8-bit picture they were quantised from, and 64-bit linear light
  // through the sRGB curve.
  int tolerance = 0;
  bool swap_red_green = false;  // see rgb24prof2
};

// Pixels the reference makes fully transparent are not compared: the PNG keeps no colour for them,
// while this program draws the colour the BMP stores (alpha is not drawn). Partly transparent
// pixels keep their colour in the PNG and are compared.
const SuiteCase kSuite[] = {
    // Good files.
    {"pictures/pal1.bmp", "pal1.png"},
    {"bmpsuite/pal1wb.bmp", "pal1.png"},  // white first in the palette
    {"bmpsuite/pal1bg.bmp", "pal1bg.png"},
    {"pictures/pal4.bmp", "pal4.png"},
    {"bmpsuite/pal4gs.bmp", "pal4gs.png"},
    {"bmpsuite/pal4rle.bmp", "pal4.png"},
    {"pictures/pal8.bmp", "pal8.png"},
    {"bmpsuite/pal8-0.bmp", "pal8.png"},  // every field that may be 0 is
    {"bmpsuite/pal8gs.bmp", "pal8gs.png"},
    {"pictures/pal8rle.bmp", "pal8.png"},
    {"bmpsuite/pal8w126.bmp", "pal8w126.png"},  // the four row paddings
    {"bmpsuite/pal8w125.bmp", "pal8w125.png"},
    {"bmpsuite/pal8w124.bmp", "pal8w124.png"},
    {"pictures/pal8topdown.bmp", "pal8.png"},
    {"bmpsuite/pal8nonsquare.bmp", "pal8nonsquare-e.png"},  // drawn as stored, pixels square
    {"pictures/pal8os2.bmp", "pal8.png"},
    {"bmpsuite/pal8v4.bmp", "pal8.png"},
    {"bmpsuite/pal8v5.bmp", "pal8.png"},
    {"pictures/rgb16.bmp", "rgb16.png"},
    {"bmpsuite/rgb16bfdef.bmp", "rgb16.png"},
    {"pictures/rgb16-565.bmp", "rgb16-565.png"},
    {"bmpsuite/rgb16-565pal.bmp", "rgb16-565.png"},
    {"pictures/rgb24.bmp", "rgb24.png"},
    {"bmpsuite/rgb24pal.bmp", "rgb24.png"},
    {"pictures/rgb32.bmp", "rgb24.png"},
    {"bmpsuite/rgb32bfdef.bmp", "rgb24.png"},
    {"pictures/rgb32bf.bmp", "rgb24.png"},
    // Questionable files with a sensible picture.
    {"hostile/bmpsuite-q-pal1p1.bmp", "pal1p1.png"},  // a palette of one colour
    {"hostile/bmpsuite-q-pal2.bmp", "pal2.png"},
    {"hostile/bmpsuite-q-pal2color.bmp", "pal2color.png"},
    // RLE leaving pixels undefined with deltas and early ends of rows and picture: black, as the
    // transparent pixels of a GIF.
    {"hostile/bmpsuite-q-pal4rletrns.bmp", "pal4rletrns-b.png"},
    {"hostile/bmpsuite-q-pal4rlecut.bmp", "pal4rlecut-b.png"},
    {"hostile/bmpsuite-q-pal8rletrns.bmp", "pal8rletrns-b.png"},
    {"hostile/bmpsuite-q-pal8rlecut.bmp", "pal8rlecut-b.png"},
    {"hostile/bmpsuite-q-pal8offs.bmp", "pal8.png"},         // unused bytes before the pixels
    {"hostile/bmpsuite-q-pal8oversizepal.bmp", "pal8.png"},  // 300 colours for 8 bits
    {"hostile/bmpsuite-q-pal8os2-sz.bmp", "pal8.png"},       // file size field holds the headers' size
    {"hostile/bmpsuite-q-pal8os2-hs.bmp", "pal8.png"},       // a cursor's hotspot in the reserved fields
    {"hostile/bmpsuite-q-pal8os2sp.bmp", "pal8.png"},        // OS/2 1.x palette shorter than 256
    {"hostile/bmpsuite-q-pal8os2v2.bmp", "pal8.png"},
    {"hostile/bmpsuite-q-pal8os2v2-16.bmp", "pal8.png"},
    {"hostile/bmpsuite-q-pal8os2v2-sz.bmp", "pal8.png"},
    {"hostile/bmpsuite-q-pal8os2v2-40sz.bmp", "pal8.png"},
    {"hostile/bmpsuite-q-rgb24rle24.bmp", "pal8.png"},      // OS/2 2.x RLE24
    {"hostile/bmpsuite-q-rgb16faketrns.bmp", "rgb16.png"},  // the unused bit set: not alpha
    {"hostile/bmpsuite-q-rgb16-231.bmp", "rgb16-231.png"},
    {"hostile/bmpsuite-q-rgb16-3103.bmp", "rgb16-3103.png"},
    {"hostile/bmpsuite-q-rgba16-4444.bmp", "rgba16-4444.png"},
    {"hostile/bmpsuite-q-rgba16-5551.bmp", "rgba16-5551.png"},
    {"hostile/bmpsuite-q-rgba16-1924.bmp", "rgba16-1924.png"},
    {"hostile/bmpsuite-q-rgb24largepal.bmp", "rgb24.png"},
    {"hostile/bmpsuite-q-rgb24prof.bmp", "rgb24.png"},   // embedded profile, not applied
    {"hostile/bmpsuite-q-rgb24lprof.bmp", "rgb24.png"},  // linked profile, not followed
    // Red and green stored swapped, with a profile that swaps them back. Profiles are not applied,
    // so the stored colours are what is drawn.
    {"hostile/bmpsuite-q-rgb24prof2.bmp", "rgb24.png", 0, true},
    {"hostile/bmpsuite-q-rgb32h52.bmp", "rgb24.png"},
    {"hostile/bmpsuite-q-rgb32-xbgr.bmp", "rgb24.png"},
    {"hostile/bmpsuite-q-rgb32fakealpha.bmp", "rgb24.png"},  // unused byte not zero: not alpha
    {"hostile/bmpsuite-q-rgb32-111110.bmp", "rgb24.png", 1},
    {"hostile/bmpsuite-q-rgb32-7187.bmp", "rgb32-7187.png"},
    {"hostile/bmpsuite-q-rgba32-1.bmp", "rgba32.png"},
    {"hostile/bmpsuite-q-rgba32-2.bmp", "rgba32.png"},
    {"hostile/bmpsuite-q-rgba32abf.bmp", "rgba32.png"},
    {"hostile/bmpsuite-q-rgba32h56.bmp", "rgba32.png"},
    {"hostile/bmpsuite-q-rgba32-1010102.bmp", "rgba32-1010102.png"},
    {"hostile/bmpsuite-q-rgba32-81284.bmp", "rgba32-81284.png"},
    {"hostile/bmpsuite-q-rgba32-61754.bmp", "rgba32-61754.png"},
    {"hostile/bmpsuite-q-rgba64.bmp", "rgba32.png", 1},
};

class BmpSuite : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(BmpSuite, LooksLikeItsReferenceRendering) {
  const SuiteCase& c = GetParam();
  const Reference ref = read_png(c.reference);
  ASSERT_FALSE(ref.rgba.empty()) << c.reference;
  auto pic = open_picture(read_fixture(c.bmp));
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->width(), ref.width);
  ASSERT_EQ(pic->height(), ref.height);
  Pixels px;
  ASSERT_TRUE(pic->decode(pic->width(), pic->height(), px));
  ASSERT_EQ(px.width, ref.width);
  ASSERT_EQ(px.height, ref.height);
  int compared = 0, worst = 0, wrong = 0;
  for (int y = 0; y < ref.height; ++y) {
    for (int x = 0; x < ref.width; ++x) {
      const std::uint16_t* r = &ref.rgba[(static_cast<std::size_t>(y) * ref.width + x) * 4];
      if (r[3] == 0) continue;
      ++compared;
      const std::uint8_t* got = px.row(y) + 3 * x;
      for (int ch = 0; ch < 3; ++ch) {
        const int want_ch = c.swap_red_green && ch < 2 ? 1 - ch : ch;
        const int want = (r[want_ch] * 255 + 32767) / 65535;
        const int diff = std::abs(got[ch] - want);
        worst = std::max(worst, diff);
        if (diff > c.tolerance && ++wrong <= 3) {
          ADD_FAILURE() << "pixel (" << x << "," << y << ") channel " << ch << ": " << int{got[ch]} << ", reference "
                        << want;
        }
      }
    }
  }
  EXPECT_GT(compared, ref.width * ref.height / 2);
  EXPECT_EQ(wrong, 0) << "worst difference " << worst;
}

std::string case_name(const std::string& path) {
  std::string n = path.substr(path.find('/') + 1);
  n = n.substr(0, n.rfind('.'));
  std::replace_if(
      n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return n;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuite, ::testing::ValuesIn(kSuite),
                         [](const auto& info) { return case_name(info.param.bmp); });

// Every bad file of the suite whose pixels are broken or whose header contradicts itself, and the
// questionable ones without a picture this program shows: refused when opened or when decoded,
// never decoded into something.
const char* const kRefused[] = {
    "bmpsuite-b-badbitcount.bmp",    // 30000 bits a pixel
    "bmpsuite-b-badheadersize.bmp",  // a 66-byte header, of no known kind
    "bmpsuite-b-badplanes.bmp",      // 30000 planes
    "bmpsuite-b-badrle.bmp",         // runs and deltas past the rows and the picture
    "bmpsuite-b-badrle4.bmp",       "bmpsuite-b-badrle4bis.bmp", "bmpsuite-b-badrle4ter.bmp",
    "bmpsuite-b-badrlebis.bmp",     "bmpsuite-b-badrleter.bmp",
    "bmpsuite-b-badwidth.bmp",      // negative width
    "bmpsuite-b-pal8badindex.bmp",  // indices past the palette
    "bmpsuite-b-reallybig.bmp",     // 3000000 x 2000000
    "bmpsuite-b-rgb16-880.bmp",     // no bits for blue
    "bmpsuite-b-rletopdown.bmp",    // RLE rows cannot go top-down
    "bmpsuite-b-shortfile.bmp",     // cut in the middle of the pixels
    "bmpsuite-q-rgb24jpeg.bmp",     // a JPEG in a BMP's clothes
    "bmpsuite-q-rgb24png.bmp",      // a PNG likewise
    "bmpsuite-q-pal1huffmsb.bmp",   // OS/2's fax compression
};

// The bad files of the suite whose header only claims what is not so, every row of their pixels
// there: shown, the same picture as the good file they were made from.
TEST(BmpSuiteShown, WhatTheHeaderOnlyClaimsRefusesNothing) {
  struct Case {
    const char* bad;
    const char* good;
  };
  const Case cases[] = {
      {"hostile/bmpsuite-b-badbitssize.bmp", "pictures/pal1.bmp"},     // declares gigabytes of pixel data
      {"hostile/bmpsuite-b-baddens1.bmp", "pictures/pal1.bmp"},        // pixels ten million times wider than tall
      {"hostile/bmpsuite-b-baddens2.bmp", "pictures/pal1.bmp"},        // ... and taller than wide
      {"hostile/bmpsuite-b-badfilesize.bmp", "pictures/pal1.bmp"},     // declares a file of gigabytes
      {"hostile/bmpsuite-b-badpalettesize.bmp", "pictures/pal8.bmp"},  // a palette of 305 million colours
  };
  for (const Case& c : cases) {
    auto bad = open_picture(read_fixture(c.bad));
    auto good = open_picture(read_fixture(c.good));
    ASSERT_NE(bad, nullptr) << c.bad;
    ASSERT_NE(good, nullptr) << c.good;
    Pixels px, reference;
    ASSERT_TRUE(bad->decode(bad->width(), bad->height(), px)) << c.bad;
    ASSERT_TRUE(good->decode(good->width(), good->height(), reference)) << c.good;
    EXPECT_EQ(packed(px), packed(reference)) << c.bad;
  }
}

TEST(BmpSuiteRefused, BadFilesAndOnesWithoutAPictureNeverDecode) {
  for (const char* name : kRefused) {
    const auto file = read_fixture(std::string("hostile/") + name);
    ASSERT_FALSE(file.empty()) << name;
    auto pic = open_picture(file);
    if (!pic) continue;
    Pixels px;
    EXPECT_FALSE(pic->decode(pic->width(), pic->height(), px)) << name;
  }
}

}  // namespace
}  // namespace zel::picture
