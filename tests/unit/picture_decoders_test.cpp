// The native decoders: sniffing, header limits, pixels of each format and variant, scaled JPEG
// decoding, and survival of broken and hostile files.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "picture/codecs/decoders.h"
#include "picture/codecs/formats.h"
#include "picture_encoders.h"
#include "picture_testing.h"
#include "support/gif_file.h"

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace zel::picture {
namespace {

using codecs::open_picture;
using testing::encode_jpeg;
using testing::fixture;
using testing::make_pixels;
using testing::packed;
using testing::pixel;
using testing::psnr;
using testing::Rgb;

// Decodes at the picture's own size.
bool decode_full(LoadedPicture& pic, Pixels& px) { return pic.decode(pic.width(), pic.height(), px); }

// The RGB bytes of a binary PPM (P6, maxval 255).
std::vector<std::uint8_t> ppm_pixels(const std::vector<std::uint8_t>& file, int& w, int& h) {
  std::string head(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 64));
  int maxval = 0, used = 0;
  if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &used) != 3 || maxval != 255) return {};
  return {file.begin() + used + 1, file.end()};
}

// A smooth photo-like RGB test picture.
std::vector<std::uint8_t> smooth_rgb(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(40 + 150 * x / w);
      p[1] = static_cast<std::uint8_t>(60 + 120 * y / h);
      p[2] = static_cast<std::uint8_t>(128 + 60 * ((x + y) % 64) / 64);
    }
  }
  return px;
}

// ---------------------------------------------------------------------------------------------
// Sniffing and header limits

TEST(OpenPicture, TellsTheFormatByItsFirstBytesAndReadsTheSize) {
  struct Case {
    const char* file;
    int w, h;
  };
  for (const Case c : {Case{"samp-420.jpg", 227, 149}, Case{"progressive.jpg", 227, 149}, Case{"treescap.gif", 40, 40},
                       Case{"rgb24.bmp", 127, 64}, Case{"pal8topdown.bmp", 127, 64}, Case{"pal8os2.bmp", 127, 64}}) {
    auto pic = open_picture(fixture(c.file));
    ASSERT_NE(pic, nullptr) << c.file;
    EXPECT_EQ(pic->width(), c.w) << c.file;
    EXPECT_EQ(pic->height(), c.h) << c.file;
  }
}

TEST(OpenPicture, RefusesWhatIsNoPictureItShows) {
  const std::vector<std::vector<std::uint8_t>> files = {
      {},
      {0xFF},
      {'G', 'I', 'F', '8', '7'},
      {'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0},  // no such GIF version
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0},
      {'B', 'M'},
      {'I', 'I', '*', 0},
  };
  for (const auto& f : files) EXPECT_EQ(open_picture(f), nullptr) << f.size() << " bytes";
}

// A copy of a fixture with bytes patched: {offset, little-endian value, byte count}.
struct Patch {
  std::size_t at;
  std::uint32_t value;
  int bytes;
};
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> f, std::initializer_list<Patch> patches) {
  for (const Patch& p : patches) {
    for (int i = 0; i < p.bytes; ++i) f[p.at + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
  }
  return f;
}

std::vector<std::uint8_t> jpeg_with_size(std::uint16_t w, std::uint16_t h) {
  auto f = fixture("samp-420.jpg");
  for (std::size_t i = 2; i + 9 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == 0xC0) {  // SOF0: length, precision, height, width (big-endian)
      f[i + 5] = h >> 8;
      f[i + 6] = h & 0xFF;
      f[i + 7] = w >> 8;
      f[i + 8] = w & 0xFF;
      break;
    }
  }
  return f;
}

TEST(OpenPicture, RefusesDeclaredSizesBeyondTheLimitsBeforeDecoding) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  const Case cases[] = {
      {"JpegFixture65500", fixture("sof-65500x65500-header.jpg")},
      {"JpegTooWide", jpeg_with_size(40000, 10)},
      {"JpegTooManyPixels", jpeg_with_size(20000, 20000)},
      {"BmpFixtureReallyBig", fixture("bad-reallybig.bmp")},
      {"BmpNegativeWidth", fixture("bad-badwidth.bmp")},
      {"Bmp65500", patched(fixture("rgb24.bmp"), {{18, 65500, 4}, {22, 65500, 4}})},
      {"BmpTopDownTooTall", patched(fixture("rgb24.bmp"), {{22, static_cast<std::uint32_t>(-40000), 4}})},
      {"BmpZeroHeight", patched(fixture("rgb24.bmp"), {{22, 0, 4}})},
      {"BmpTooManyPixels", patched(fixture("rgb24.bmp"), {{18, 30000, 4}, {22, 10000, 4}})},
      {"GifTooWide", patched(fixture("treescap.gif"), {{6, 65535, 2}})},
      {"GifZeroHeight", patched(fixture("treescap.gif"), {{8, 0, 2}})},
  };
  for (const Case& c : cases) EXPECT_EQ(open_picture(c.file), nullptr) << c.name;
}

TEST(OpenPicture, LargestAcceptedSizeWithoutTheDataFailsWithoutTakingTheMemory) {
  // 32768 x 8192 is exactly the pixel limit: the header is accepted, but the 800 MB of pixels it
  // promises are not in the file, which is found before anything is allocated for them.
  auto pic = open_picture(patched(fixture("rgb24.bmp"), {{18, 32768, 4}, {22, 8192, 4}}));
  ASSERT_NE(pic, nullptr);
  Pixels px;
  EXPECT_FALSE(decode_full(*pic, px));
  EXPECT_LT(px.rgb.capacity(), 1u << 20);
}

// ---------------------------------------------------------------------------------------------
// JPEG

struct JpegCase {
  const char* file;
  double min_psnr;  // against testorig.ppm, the pixels the JPEGs were made from
  bool grey;
};

class JpegPixels : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegPixels, MatchTheSourcePicture) {
  const JpegCase& c = GetParam();
  int w = 0, h = 0;
  auto reference = ppm_pixels(fixture("testorig.ppm"), w, h);
  ASSERT_EQ(reference.size(), 227u * 149 * 3);
  if (c.grey) {
    for (std::size_t i = 0; i < reference.size(); i += 3) {
      const int y = (299 * reference[i] + 587 * reference[i + 1] + 114 * reference[i + 2] + 500) / 1000;
      reference[i] = reference[i + 1] = reference[i + 2] = static_cast<std::uint8_t>(y);
    }
  }
  auto pic = open_picture(fixture(c.file));
  ASSERT_NE(pic, nullptr);
  Pixels px;
  ASSERT_TRUE(decode_full(*pic, px));
  ASSERT_EQ(px.width, w);
  ASSERT_EQ(px.height, h);
  EXPECT_GE(psnr(packed(px), reference), c.min_psnr);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegPixels,
                         ::testing::Values(JpegCase{"samp-420.jpg", 45, false}, JpegCase{"progressive.jpg", 45, false},
                                           JpegCase{"gray.jpg", 50, true},
                                           // Adobe YCCK: wrong if the inverted CMYK is not undone.
                                           JpegCase{"ycck-adobe-im.jpg", 42, false}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           std::replace_if(
                               n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return n;
                         });

TEST(JpegDecoder, CmykInksBecomeTheirColours) {
  // TurboJPEG writes CMYK with Adobe's marker, as Adobe's programs do: stored 255 means no ink.
  struct Patch {
    int c, m, y, k;
    Rgb expected;
  };
  const Patch patches[] = {{255, 0, 0, 0, {0, 255, 255}}, {0, 255, 0, 0, {255, 0, 255}},
                           {0, 0, 255, 0, {255, 255, 0}}, {0, 0, 0, 255, {0, 0, 0}},
                           {0, 0, 0, 0, {255, 255, 255}}, {0, 0, 0, 128, {127, 127, 127}}};
  const int n = std::size(patches), side = 16;
  std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(side) * n * side * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side * n; ++x) {
      const Patch& p = patches[x / side];
      std::uint8_t* q = &cmyk[(static_cast<std::size_t>(y) * side * n + x) * 4];
      q[0] = 255 - p.c;
      q[1] = 255 - p.m;
      q[2] = 255 - p.y;
      q[3] = 255 - p.k;
    }
  }
  auto pic = open_picture(encode_jpeg(cmyk, side * n, side, TJPF_CMYK, TJSAMP_444, 100));
  ASSERT_NE(pic, nullptr);
  Pixels px;
  ASSERT_TRUE(decode_full(*pic, px));
  ASSERT_EQ(px.width, side * n);
  for (int i = 0; i < n; ++i) {
    const Rgb got = pixel(px, i * side + side / 2, side / 2);
    EXPECT_NEAR(got.r, patches[i].expected.r, 6) << "patch " << i << " " << got;
    EXPECT_NEAR(got.g, patches[i].expected.g, 6) << "patch " << i << " " << got;
    EXPECT_NEAR(got.b, patches[i].expected.b, 6) << "patch " << i << " " << got;
  }
}

struct ScaleCase {
  int pic_w, pic_h, want_w, want_h;
  int got_w, got_h;
};

class JpegScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScale, DecodesAtTheSmallestEighthThatCoversTheWantedSize) {
  const ScaleCase& c = GetParam();
  auto pic = open_picture(encode_jpeg(smooth_rgb(c.pic_w, c.pic_h), c.pic_w, c.pic_h, TJPF_RGB, TJSAMP_420, 90));
  ASSERT_NE(pic, nullptr);
  Pixels px;
  ASSERT_TRUE(pic->decode(c.want_w, c.want_h, px));
  EXPECT_EQ(px.width, c.got_w);
  EXPECT_EQ(px.height, c.got_h);
  EXPECT_EQ(px.stride, px.width * 3);
  EXPECT_GE(px.rgb.size(), static_cast<std::size_t>(px.stride) * px.height);
  // The scaled picture is still the picture: its centre has the source's colour there.
  const auto src = smooth_rgb(c.pic_w, c.pic_h);
  const std::uint8_t* s = &src[(static_cast<std::size_t>(c.pic_h / 2) * c.pic_w + c.pic_w / 2) * 3];
  const Rgb centre = pixel(px, px.width / 2, px.height / 2);
  EXPECT_NEAR(centre.r, s[0], 12);
  EXPECT_NEAR(centre.g, s[1], 12);
}

// Eighths of 800 x 600: 100 x 75, 200 x 150, ... 800 x 600. The choice is the smallest eighth at
// least 1.5 times the wanted size, else the smallest that covers it, else the whole picture.
INSTANTIATE_TEST_SUITE_P(Table, JpegScale,
                         ::testing::Values(ScaleCase{800, 600, 800, 600, 800, 600},    // own size
                                           ScaleCase{800, 600, 1920, 1080, 800, 600},  // enlarging: never above 8/8
                                           ScaleCase{800, 600, 700, 525, 700, 525},  // 7/8 covers, no headroom possible
                                           ScaleCase{800, 600, 601, 1, 700, 525},    // 3/4 is one column short
                                           ScaleCase{800, 600, 600, 450, 600, 450},  // 3/4 exactly
                                           ScaleCase{800, 600, 500, 375, 800,
                                                     600},  // 1.5 x 500 = 750: only 8/8 has room
                                           ScaleCase{800, 600, 401, 300, 700, 525},   // 601.5 wide needed: 7/8
                                           ScaleCase{800, 600, 400, 300, 600, 450},   // exactly 1.5 times: 3/4
                                           ScaleCase{800, 600, 300, 225, 500, 375},   // 5/8, not a power of two
                                           ScaleCase{800, 600, 101, 10, 200, 150},    // 1/4
                                           ScaleCase{800, 600, 60, 45, 100, 75},      // 1/8
                                           ScaleCase{800, 600, 1, 1, 100, 75},        // never below 1/8
                                           ScaleCase{800, 600, 10, 226, 500, 375},    // the taller need decides
                                           ScaleCase{1200, 800, 405, 270, 750, 500},  // a 24 MP-like ratio in small
                                           ScaleCase{227, 149, 57, 38, 114, 75}),     // odd size: eighths round up
                         [](const auto& info) {
                           const ScaleCase& c = info.param;
                           return std::to_string(c.pic_w) + "x" + std::to_string(c.pic_h) + "_want_" +
                                  std::to_string(c.want_w) + "x" + std::to_string(c.want_h);
                         });

TEST(JpegDecoder, BrokenDataFailsTheDecode) {
  // The header reads fine; the data behind it is cut short, so rows are lost: no half-grey picture
  // is ever shown.
  for (const char* file : {"trunc-baseline-half.jpg", "trunc-progressive-half.jpg"}) {
    auto pic = open_picture(fixture(file));
    ASSERT_NE(pic, nullptr) << file;
    Pixels px;
    EXPECT_FALSE(decode_full(*pic, px)) << file;
    EXPECT_FALSE(pic->decode(30, 20, px)) << file << " scaled";
  }
}

// A copy of f with `junk` put right before the first marker `marker` (0xDA the first scan, 0xD9
// the end), or cut to `keep` bytes.
std::vector<std::uint8_t> with_junk_before(std::vector<std::uint8_t> f, std::uint8_t marker) {
  for (std::size_t i = 2; i + 1 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == marker) {
      f.insert(f.begin() + static_cast<std::ptrdiff_t>(i), {0x00, 0x12, 0x34, 0x56});
      break;
    }
  }
  return f;
}
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> f, std::size_t keep) {
  f.resize(keep);
  return f;
}

TEST(JpegDecoder, ShownWhenEveryRowWasDecodedWhateverTheWarnings) {
  // Stray bytes between markers make the decoder warn; every row is still decoded from the data,
  // the same pixels as without them. A single-scan picture without its end marker has all its rows
  // too. A file cut in its data has lost rows, even when a harmless warning came first.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* same_as;  // the pixels equal this file's; nullptr: refused
  };
  const auto base = fixture("samp-420.jpg"), progressive = fixture("progressive.jpg");
  const Case cases[] = {
      {"StrayBytesBeforeTheScan", with_junk_before(base, 0xDA), "samp-420.jpg"},
      {"StrayBytesBeforeTheEnd", with_junk_before(base, 0xD9), "samp-420.jpg"},
      {"ProgressiveStrayBytesBeforeTheScan", with_junk_before(progressive, 0xDA), "progressive.jpg"},
      {"NoEndMarker", cut(base, base.size() - 2), "samp-420.jpg"},
      {"StrayBytesThenCut", cut(with_junk_before(base, 0xDA), base.size() / 2), nullptr},
      {"CutInTheLastRows", cut(base, base.size() - 40), nullptr},
      {"ProgressiveWithoutItsEndMarker", cut(progressive, progressive.size() - 2), nullptr},
      {"ProgressiveCutInItsLastScan", cut(progressive, progressive.size() - 40), nullptr},
  };
  for (const Case& c : cases) {
    auto pic = open_picture(c.file);
    ASSERT_NE(pic, nullptr) << c.name;
    Pixels px;
    for (const auto& [w, h] : {std::pair{pic->width(), pic->height()}, std::pair{30, 20}}) {
      const bool shown = pic->decode(w, h, px);
      EXPECT_EQ(shown, c.same_as != nullptr) << c.name << " at " << w << "x" << h;
      if (!shown || !c.same_as) continue;
      Pixels reference;
      ASSERT_TRUE(open_picture(fixture(c.same_as))->decode(w, h, reference));
      EXPECT_EQ(packed(px), packed(reference)) << c.name << " at " << w << "x" << h;
    }
  }
}

TEST(JpegDecoder, DecodesAgainAfterAFailure) {
  auto broken = open_picture(fixture("trunc-baseline-half.jpg"));
  auto good = open_picture(fixture("samp-420.jpg"));
  Pixels px;
  ASSERT_FALSE(decode_full(*broken, px));
  ASSERT_TRUE(decode_full(*good, px));
  ASSERT_TRUE(decode_full(*good, px));
  EXPECT_EQ(px.width, 227);
}

// ---------------------------------------------------------------------------------------------
// JPEG coefficient memory, told from the header

// The markers of a JPEG up to its first scan: SOF (baseline C0 or progressive C2) with each
// component's sampling as 0xHV, then SOS naming the first `in_scan` components. No tables, no data.
std::vector<std::uint8_t> jpeg_header(std::uint8_t sof, int w, int h, std::vector<std::uint8_t> sampling, int in_scan) {
  const int n = static_cast<int>(sampling.size());
  std::vector<std::uint8_t> f = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'x', 'y'};  // SOI, a small APP0
  const int sof_length = 8 + 3 * n;
  f.insert(f.end(), {0xFF, sof, std::uint8_t(sof_length >> 8), std::uint8_t(sof_length), 8, std::uint8_t(h >> 8),
                     std::uint8_t(h), std::uint8_t(w >> 8), std::uint8_t(w), std::uint8_t(n)});
  for (int i = 0; i < n; ++i) f.insert(f.end(), {std::uint8_t(i + 1), sampling[i], 0});
  const int sos_length = 6 + 2 * in_scan;
  f.insert(f.end(), {0xFF, 0xDA, std::uint8_t(sos_length >> 8), std::uint8_t(sos_length), std::uint8_t(in_scan)});
  for (int i = 0; i < in_scan; ++i) f.insert(f.end(), {std::uint8_t(i + 1), 0});
  f.insert(f.end(), {0, 63, 0});
  return f;
}

TEST(JpegCoefficientMemory, CountedAsTheDecoderHoldsThem) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::uint64_t bytes;
  };
  constexpr std::uint64_t kBlock = 128;
  const auto cut = [](std::vector<std::uint8_t> f, std::size_t n) {
    f.resize(f.size() - n);
    return f;
  };
  const std::vector<std::uint8_t> s420 = {0x22, 0x11, 0x11}, s444 = {0x11, 0x11, 0x11};
  const Case cases[] = {
      // 750 x 500 luma blocks, 375 x 250 of each chroma: 72 MB.
      {"Progressive24MegapixelsIn420", jpeg_header(0xC2, 6000, 4000, s420, 1), (375000 + 2 * 93750) * kBlock},
      {"Progressive24MegapixelsIn444", jpeg_header(0xC2, 6000, 4000, s444, 1), 3 * 375000 * kBlock},
      {"ProgressiveGrey", jpeg_header(0xC2, 6000, 4000, {0x11}, 1), 375000 * kBlock},
      // Blocks rounded up to whole sampling units: luma 29 x 19 becomes 30 x 20, chroma 15 x 10.
      {"ProgressiveOddSize", jpeg_header(0xC2, 227, 149, s420, 1), (600 + 2 * 150) * kBlock},
      // Arithmetic-coded progressive holds them too.
      {"ProgressiveArithmetic", jpeg_header(0xCA, 800, 600, s444, 1), 3 * 7500 * kBlock},
      // A baseline picture whose first scan lacks components is kept whole as well.
      {"BaselineComponentByComponent", jpeg_header(0xC0, 6000, 4000, s420, 1), (375000 + 2 * 93750) * kBlock},
      // One interleaved scan: decoded row by row, nothing held whole, however large.
      {"BaselineInterleaved", jpeg_header(0xC0, 30000, 8000, s420, 3), 0},
      {"ExtendedInterleaved", jpeg_header(0xC1, 30000, 8000, s444, 3), 0},
      // Headers the decoder refuses on its own.
      {"NoScan", cut(jpeg_header(0xC2, 6000, 4000, s420, 1), 11), 0},
      {"ZeroHeight", jpeg_header(0xC2, 6000, 0, s420, 1), 0},
      {"SamplingOfFive", jpeg_header(0xC2, 6000, 4000, {0x51, 0x11, 0x11}, 1), 0},
      {"Lossless", jpeg_header(0xC3, 6000, 4000, s420, 1), 0},
      {"NoJpeg", {'B', 'M', 0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(codecs::jpeg_whole_coefficient_bytes(c.file), c.bytes) << c.name;

  // Junk between markers, fill bytes and a stuffed 0xFF 0x00 are passed over as the decoder does.
  auto junk = jpeg_header(0xC2, 6000, 4000, s420, 1);
  junk.insert(junk.begin() + 8, {0x12, 0x34, 0xFF, 0x00, 0xFF, 0xFF});
  EXPECT_EQ(codecs::jpeg_whole_coefficient_bytes(junk), (375000 + 2 * 93750) * kBlock);
}

// progressive.jpg (227 x 149, 4:2:0) declaring another size: the data is still the small picture's.
std::vector<std::uint8_t> progressive_sized(int w, int h) {
  auto f = fixture("progressive.jpg");
  for (std::size_t i = 2; i + 9 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == 0xC2) {
      f[i + 5] = static_cast<std::uint8_t>(h >> 8);
      f[i + 6] = static_cast<std::uint8_t>(h);
      f[i + 7] = static_cast<std::uint8_t>(w >> 8);
      f[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  }
  return f;
}

// f with a comment segment of n bytes after its start marker: the same picture in a larger file.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> f, std::size_t n) {
  std::vector<std::uint8_t> pad;
  while (n > 0) {
    const std::size_t k = std::min<std::size_t>(n, 65533);
    pad.insert(pad.end(), {0xFF, 0xFE, std::uint8_t((k + 2) >> 8), std::uint8_t(k + 2)});
    pad.insert(pad.end(), k, 'x');
    n -= k;
  }
  f.insert(f.begin() + 2, pad.begin(), pad.end());
  return f;
}

TEST(JpegCoefficientMemory, MoreThanTheDataCouldFillIsRefusedFromTheHeader) {
  // Every Huffman-coded block takes a bit of data at least: progressive.jpg's 5.6 KB declaring
  // another size cannot hold the blocks of 6000 x 4000 (72 MB of coefficients), and is refused
  // before the decoder takes that memory. The same header in a file large enough opens.
  struct Case {
    int w, h;
    std::size_t padding;
    bool opens;
  };
  const Case cases[] = {{227, 149, 0, true},     {1000, 1000, 0, true},      {3000, 3000, 0, false},
                        {6000, 4000, 0, false},  {6000, 4000, 40000, true},  {16384, 16384, 0, false},
                        {32768, 8192, 0, false}, {12000, 8400, 160000, true}};
  for (const Case& c : cases) {
    const auto file = padded(progressive_sized(c.w, c.h), c.padding);
    auto pic = open_picture(file);
    EXPECT_EQ(pic != nullptr, c.opens) << c.w << "x" << c.h << " in " << file.size() << " bytes";
    if (pic) {
      EXPECT_EQ(pic->width(), c.w);
    }
  }
  // The same sizes as a single-scan baseline picture need no whole coefficients: not refused.
  EXPECT_NE(open_picture(jpeg_with_size(16384, 16384)), nullptr);
}

TEST(JpegCoefficientMemory, TheAddressSpaceBoundsOnlyA32BitProcess) {
  // A 100 MP progressive photo holds 302 MB (288 MiB) of coefficients in 4:2:0: a 64-bit process takes it,
  // a 32-bit one keeps to 256 MB beside everything else in its 2 GB.
  const auto hundred_mp = padded(progressive_sized(12000, 8400), 160000);
  const std::uint64_t coefficients = codecs::jpeg_whole_coefficient_bytes(hundred_mp);
  EXPECT_GT(coefficients, std::uint64_t{256} << 20);
  EXPECT_EQ(codecs::kMaxJpegCoefficientBytes >= coefficients, sizeof(void*) >= 8);
  EXPECT_GE(codecs::kMaxJpegCoefficientBytes, std::uint64_t{256} << 20);
  // Arithmetic coding keeps the 32-bit bound everywhere: its blocks can take less than a bit.
  auto arithmetic = hundred_mp;
  for (std::size_t i = 2; i + 1 < arithmetic.size(); ++i) {
    if (arithmetic[i] == 0xFF && arithmetic[i + 1] == 0xC2) {
      arithmetic[i + 1] = 0xCA;
      break;
    }
  }
  EXPECT_EQ(codecs::jpeg_whole_coefficient_bytes(arithmetic), coefficients);
  EXPECT_FALSE(codecs::jpeg_coefficients_acceptable(arithmetic));
  EXPECT_EQ(codecs::jpeg_coefficients_acceptable(hundred_mp), sizeof(void*) >= 8);
}

// A w x h progressive JPEG in 4:2:0 written row by row, as a camera's would be: red rising to
// the right, green downwards, blue constant.
std::vector<std::uint8_t> progressive_gradient(int w, int h) {
  return testing::jpeg_by_rows(w, h, 85, true, [w, h](int y, std::uint8_t* row) {
    for (std::int64_t x = 0; x < w; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x * 255 / w);
      row[3 * x + 1] = static_cast<std::uint8_t>(std::int64_t{y} * 255 / h);
      row[3 * x + 2] = 128;
    }
  });
}

TEST(JpegDecoder, AHundredMegapixelProgressivePhotoIsShownByA64BitProcess) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "a 32-bit process keeps its coefficients to 256 MB";
  const auto file = progressive_gradient(12000, 8400);  // 302 MB of coefficients
  ASSERT_GT(codecs::jpeg_whole_coefficient_bytes(file), std::uint64_t{256} << 20);
  auto pic = open_picture(file);
  ASSERT_NE(pic, nullptr);
  Pixels px;
  ASSERT_TRUE(pic->decode(1920, 1080, px));
  EXPECT_EQ(px.width, 3000);  // a quarter: the smallest eighth with headroom over 1920 x 1080
  EXPECT_EQ(px.height, 2100);
  for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, std::pair{0.5, 0.5}, std::pair{0.75, 0.9}}) {
    const Rgb got = pixel(px, static_cast<int>(fx * px.width), static_cast<int>(fy * px.height));
    EXPECT_NEAR(got.r, fx * 255, 4) << fx << "," << fy;
    EXPECT_NEAR(got.g, fy * 255, 4) << fx << "," << fy;
    EXPECT_NEAR(got.b, 128, 4) << fx << "," << fy;
  }
}

// ---------------------------------------------------------------------------------------------
// GIF

TEST(GifDecoder, MatchesGiflibsOwnRendering) {
  for (const char* file : {"treescap.gif", "treescap-interlaced.gif"}) {
    auto pic = open_picture(fixture(file));
    ASSERT_NE(pic, nullptr) << file;
    Pixels px;
    ASSERT_TRUE(decode_full(*pic, px)) << file;
    EXPECT_EQ(packed(px), fixture("treescap.rgb")) << file;
  }
}

TEST(GifDecoder, TransparentPixelsShowTheMarginColour) {
  // x-trans.gif: interlaced, colour 0 (white) transparent, everything else black. Its reference
  // shows the white. Transparent pixels take the margin colour the picture is drawn over, as those
  // of a PNG or WebP do; black without one.
  auto pic = open_picture(fixture("x-trans.gif"));
  ASSERT_NE(pic, nullptr);
  const auto reference = fixture("x-trans.rgb");
  for (const std::uint32_t margin : {0x00000000u, 0x00C88028u}) {
    Pixels px;
    px.background = margin;
    ASSERT_TRUE(decode_full(*pic, px));
    const auto got = packed(px);
    ASSERT_EQ(got.size(), reference.size());
    int transparent = 0;
    for (std::size_t i = 0; i < got.size(); i += 3) {
      const bool clear = reference[i] == 255;
      ASSERT_EQ(got[i], clear ? (margin & 0xFF) : 0) << i / 3;
      ASSERT_EQ(got[i + 1], clear ? ((margin >> 8) & 0xFF) : 0) << i / 3;
      ASSERT_EQ(got[i + 2], clear ? ((margin >> 16) & 0xFF) : 0) << i / 3;
      transparent += clear;
    }
    EXPECT_GT(transparent, 9000);
  }
}

// A GIF written with giflib: a 4-colour table (red, green, blue, white), one frame (its rows
// stored in four passes when interlaced). Empty when giflib refused any part of it.
std::vector<std::uint8_t> make_gif(int screen_w, int screen_h, int left, int top, int w, int h,
                                   const std::vector<std::uint8_t>& indices, int transparent, bool interlaced = false) {
  const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  auto bytes = zel::test::gif_bytes([&](GifFileType* gif) {
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, screen_w, screen_h, 2, 0, map) == GIF_OK;
    if (ok && transparent >= 0) {
      GraphicsControlBlock gcb{};
      gcb.TransparentColor = transparent;
      GifByteType ext[4];
      const size_t n = EGifGCBToExtension(&gcb, ext);
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, left, top, w, h, interlaced, nullptr) == GIF_OK;
    std::vector<int> order;
    if (interlaced) {
      for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int y = start; y < h; y += step) order.push_back(y);
      }
    } else {
      for (int y = 0; y < h; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(w);
    for (int y : order) {
      std::copy_n(indices.begin() + y * w, w, line.begin());
      ok = ok && EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
    return ok;
  });
  GifFreeMapObject(map);
  return bytes.value_or(std::vector<std::uint8_t>{});
}

TEST(GifDecoder, FramePlacedOnTheScreenWithBlackAroundIt) {
  const Rgb R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, K{0, 0, 0};
  struct Case {
    const char* name;
    int left, top, transparent;
    std::vector<Rgb> expected;  // 6 x 4 screen, row by row
    Rgb margin{};               // the colour the picture is drawn over
  };
  const Rgb M{40, 120, 200};
  // Frame 3 x 2: 0 1 2 / 3 3 0 (index 3 is white, or transparent).
  const Case cases[] = {
      {"Inside", 2, 1, -1, {K, K, K, K, K, K, K, K, R, G, B, K, K, K, Rgb{255, 255, 255}, Rgb{255, 255, 255},
                            R, K, K, K, K, K, K, K}},
      {"InsideTransparent", 2, 1, 3, {K, K, K, K, K, K, K, K, R, G, B, K, K, K, K, K, R, K, K, K, K, K, K, K}},
      {"CutAtTheCorner", 4, 3, -1, {K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, R, G}},
      {"EntirelyOutside", 40, 30, 3, std::vector<Rgb>(24, K)},
      // Over a margin colour, what the frame does not cover and its transparent pixels show it.
      {"InsideTransparentOverAMargin",
       2,
       1,
       3,
       {M, M, M, M, M, M, M, M, R, G, B, M, M, M, M, M, R, M, M, M, M, M, M, M},
       M},
  };
  for (const Case& c : cases) {
    auto pic = open_picture(make_gif(6, 4, c.left, c.top, 3, 2, {0, 1, 2, 3, 3, 0}, c.transparent));
    ASSERT_NE(pic, nullptr) << c.name;
    Pixels px;
    px.background = testing::colour_of(c.margin);
    ASSERT_TRUE(decode_full(*pic, px)) << c.name;
    ASSERT_EQ(px.width, 6);
    ASSERT_EQ(px.height, 4);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(pixel(px, i % 6, i / 6), c.expected[i]) << c.name << " pixel " << i;
  }
}

TEST(GifDecoder, AFrameLargerThanTheScreenIsDecodedAsFarAsTheScreenReaches) {
  const Rgb R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, W{255, 255, 255};
  const Rgb colour[4] = {R, G, B, W};
  // A frame 600 wide and 21 tall at (1, 1) of a 3 x 5 screen: rows 0 to 3 and columns 0 and 1 of
  // it land on the screen, coloured by the row's number (0 red, 1 green, 2 blue, 3 white, ...);
  // the rest is noise, which makes the data several kilobytes long.
  constexpr int kW = 600, kH = 21;
  std::vector<std::uint8_t> rows(kW * kH);
  std::mt19937 noise(7);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) rows[y * kW + x] = static_cast<std::uint8_t>(x < 2 ? y % 4 : noise() % 4);
  }
  for (const bool interlaced : {false, true}) {
    const auto file = make_gif(3, 5, 1, 1, kW, kH, rows, -1, interlaced);
    ASSERT_FALSE(file.empty());
    // Whole, and cut after two thirds: in order, the rows that reach the screen are all there and
    // the rest of the frame is never read.
    for (const std::size_t keep : {file.size(), file.size() * 2 / 3}) {
      auto pic = open_picture(std::vector<std::uint8_t>(file.begin(), file.begin() + keep));
      ASSERT_NE(pic, nullptr);
      Pixels px;
      const bool shown = decode_full(*pic, px);
      if (keep < file.size() && interlaced) {
        // Interlaced, the screen's rows come from every pass, the last of which lies at the end.
        EXPECT_FALSE(shown);
        continue;
      }
      ASSERT_TRUE(shown) << (interlaced ? "interlaced" : "in order") << ", " << keep << " bytes";
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) {
          const Rgb want = x == 0 || y == 0 ? Rgb{0, 0, 0} : colour[(y - 1) % 4];
          EXPECT_EQ(pixel(px, x, y), want) << (interlaced ? "interlaced " : "") << keep << " bytes, " << x << "," << y;
        }
      }
    }
  }
  // The fixture: a 65535 x 65535 frame on a 1 x 1 screen, whose data holds just its first row.
  auto pic = open_picture(fixture("../hostile/made-gif-frame-65535x65535-on-1x1-screen.gif"));
  ASSERT_NE(pic, nullptr);
  Pixels px;
  ASSERT_TRUE(decode_full(*pic, px));
  ASSERT_EQ(px.width, 1);
  ASSERT_EQ(px.height, 1);
  EXPECT_EQ(pixel(px, 0, 0), G);
}

TEST(GifDecoder, NoColourTableAtAllDrawsGreyLevels) {
  // Neither a global nor a local table: index i is grey level i (here every pixel is 128).
  auto pic = open_picture(fixture("../hostile/made-gif-no-colour-table.gif"));
  ASSERT_NE(pic, nullptr);
  Pixels px;
  ASSERT_TRUE(decode_full(*pic, px));
  ASSERT_EQ(px.width, 8);
  ASSERT_EQ(px.height, 6);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(pixel(px, i % 8, i / 8), (Rgb{128, 128, 128})) << "pixel " << i;
}

TEST(GifDecoder, CutShortFails) {
  for (const char* file :
       {"trunc-x-trans-interlaced-mid-lzw.gif", "trunc-in-global-colour-table.gif", "header-only-13B.gif"}) {
    auto pic = open_picture(fixture(file));
    if (!pic) continue;  // refusing at the header is as good
    Pixels px;
    EXPECT_FALSE(decode_full(*pic, px)) << file;
  }
}

// ---------------------------------------------------------------------------------------------
// BMP

struct BmpCase {
  const char* file;
  const char* reference;  // the same picture in another variant
  double min_psnr;        // 99 = identical; otherwise just under what ImageMagick 6 measures
};

class BmpPixels : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpPixels, MatchTheSamePictureStoredOtherwise) {
  const BmpCase& c = GetParam();
  auto pic = open_picture(fixture(c.file));
  auto ref = open_picture(fixture(c.reference));
  ASSERT_NE(pic, nullptr);
  ASSERT_NE(ref, nullptr);
  Pixels px, rx;
  ASSERT_TRUE(decode_full(*pic, px));
  ASSERT_TRUE(decode_full(*ref, rx));
  ASSERT_EQ(px.width, rx.width);
  ASSERT_EQ(px.height, rx.height);
  EXPECT_GE(psnr(packed(px), packed(rx)), c.min_psnr);
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, BmpPixels,
                         ::testing::Values(BmpCase{"pal8topdown.bmp", "pal8.bmp", 99},  // top-down rows
                                           BmpCase{"pal8os2.bmp", "pal8.bmp", 99},      // OS/2 1.x header
                                           BmpCase{"rgb32.bmp", "rgb24.bmp", 99},
                                           BmpCase{"rgb32bf.bmp", "rgb24.bmp", 99},      // bit fields
                                           BmpCase{"rgb16-565.bmp", "rgb24.bmp", 44.5},  // bit fields, 5-6-5
                                           BmpCase{"rgb16.bmp", "rgb24.bmp", 43.8},      // 5-5-5
                                           BmpCase{"pal8.bmp", "rgb24.bmp", 23.0},
                                           BmpCase{"pal4.bmp", "rgb24.bmp", 9.3},  // 12 colours
                                           // ImageMagick's RLE8 of a picture 227 pixels wide: each row ends with a run
                                           // into the padding byte an uncompressed row would have.
                                           BmpCase{"im-pal8-rle8.bmp", "im-pal8.bmp", 99}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           std::replace_if(
                               n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return n;
                         });

// rgb24.bmp rewritten: rows stored top-down, a gap (an unused palette) before the pixels, or
// 32 bits a pixel.
std::vector<std::uint8_t> rgb24_variant(bool top_down, std::size_t gap, bool four_bytes) {
  const auto f = fixture("rgb24.bmp");
  const int w = 127, h = 64;
  const std::size_t in_row = 384, out_row = four_bytes ? w * 4 : in_row;
  std::vector<std::uint8_t> out(f.begin(), f.begin() + 54);
  out.resize(54 + gap, 0x5A);
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* s = &f[54 + in_row * (top_down ? h - 1 - r : r)];
    for (int x = 0; x < w; ++x) {
      out.insert(out.end(), s + 3 * x, s + 3 * x + 3);
      if (four_bytes) out.push_back(0x77);
    }
    out.resize(54 + gap + out_row * (r + 1), 0);
  }
  return patched(out, {{2, static_cast<std::uint32_t>(out.size()), 4},
                       {10, static_cast<std::uint32_t>(54 + gap), 4},
                       {22, static_cast<std::uint32_t>(top_down ? -h : h), 4},
                       {28, four_bytes ? 32u : 24u, 2},
                       {34, static_cast<std::uint32_t>(out_row * h), 4}});
}

TEST(BmpDecoder, PlainTrueColourVariantsAllGiveTheSamePixels) {
  struct Case {
    const char* name;
    bool top_down;
    std::size_t gap;
    bool four_bytes;
  };
  Pixels reference;
  ASSERT_TRUE(decode_full(*open_picture(fixture("rgb24.bmp")), reference));
  for (const Case c : {Case{"TopDown", true, 0, false}, Case{"PaletteBeforePixels", false, 1024, false},
                       Case{"OddGap", false, 3, false}, Case{"ThirtyTwoBits", false, 0, true},
                       Case{"ThirtyTwoBitsTopDownWithGap", true, 16, true}}) {
    auto pic = open_picture(rgb24_variant(c.top_down, c.gap, c.four_bytes));
    ASSERT_NE(pic, nullptr) << c.name;
    Pixels px;
    ASSERT_TRUE(decode_full(*pic, px)) << c.name;
    EXPECT_EQ(packed(px), packed(reference)) << c.name;
  }
}

TEST(BmpDecoder, OneBitPictureHasItsTwoColours) {
  auto pic = open_picture(fixture("pal1.bmp"));
  ASSERT_NE(pic, nullptr);
  Pixels px;
  ASSERT_TRUE(decode_full(*pic, px));
  int black = 0, white = 0;
  for (int y = 0; y < px.height; ++y) {
    for (int x = 0; x < px.width; ++x) {
      const Rgb c = pixel(px, x, y);
      black += c == Rgb{0, 0, 0};
      white += c == Rgb{255, 255, 255};
    }
  }
  EXPECT_EQ(black + white, 127 * 64);
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
}

TEST(BmpDecoder, AFileCutInItsPixelsFails) {
  auto pic = open_picture(fixture("bad-shortfile.bmp"));
  ASSERT_NE(pic, nullptr);
  Pixels px;
  EXPECT_FALSE(decode_full(*pic, px));
}

// pal8rle.bmp's stream ends ... c3 00 | 00 01: a run, then the end-of-bitmap code.
std::vector<std::uint8_t> rle_without_its_end() {
  auto f = fixture("pal8rle.bmp");
  f[f.size() - 1] = 0;  // an end of row instead
  return f;
}

TEST(BmpDecoder, HeadersThatContradictThemselvesAndBrokenPixelsAreRefused) {
  // Each a good file with one thing made wrong: refused when opened, or when decoded.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  // rgb16-565.bmp: a 40-byte header, bit fields; the masks follow it at 54, 58, 62; pixels at 66.
  const auto masks = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return patched(fixture("rgb16-565.bmp"), {{54, r, 4}, {58, g, 4}, {62, b, 4}});
  };
  const Case cases[] = {
      {"MasksOverlap", masks(0xF800, 0x0FE0, 0x001F)},
      {"MaskWithAHole", masks(0xF400, 0x07E0, 0x001F)},
      {"MaskBeyondSixteenBits", masks(0x1F800, 0x07E0, 0x001F)},
      {"NoBitsForRed", masks(0, 0x07E0, 0x001F)},
      {"PixelsInsideTheMasks", patched(fixture("rgb16-565.bmp"), {{10, 60, 4}})},
      {"UnknownCompression", patched(fixture("rgb24.bmp"), {{30, 7, 4}})},
      {"EmbeddedJpeg", patched(fixture("rgb24.bmp"), {{30, 4, 4}})},
      {"SixtyFourBitsWithMasks", patched(fixture("rgb32bf.bmp"), {{28, 64, 2}})},
      {"Rle8OfFourBits", patched(fixture("pal8rle.bmp"), {{28, 4, 2}})},
      {"Rle8TopDown", patched(fixture("pal8rle.bmp"), {{22, static_cast<std::uint32_t>(-64), 4}})},
      {"NoPalette", patched(fixture("pal8.bmp"), {{10, 54, 4}})},
      {"PaletteEntriesBeyondThePixels", patched(fixture("pal4.bmp"), {{10, 54 + 4 * 4, 4}})},
      {"PixelsCutShortDespiteTheSizeFields", cut(fixture("pal8.bmp"), fixture("pal8.bmp").size() - 100)},
      {"RleWithoutItsEnd", rle_without_its_end()},
      {"RleWithIndexPastThePalette", patched(fixture("pal8rle.bmp"), {{46, 40, 4}})},
  };
  for (const Case& c : cases) {
    auto pic = open_picture(c.file);
    if (!pic) continue;
    Pixels px;
    EXPECT_FALSE(decode_full(*pic, px)) << c.name;
  }
  // The same files with what the cases bend kept within the rules still decode; and so do files
  // whose header only claims what is not so (sizes larger than the file, a palette count beyond
  // it, pixel densities no screen could mean) while every row of their pixels is there.
  const Case fine[] = {
      {"MasksInAnyOrder", masks(0x001F, 0x07E0, 0xF800)},
      {"MasksOfOneBit", masks(0x8000, 0x0001, 0x0100)},
      {"PixelsOneHundredTimesWiderThanTall", patched(fixture("pal8.bmp"), {{38, 10000, 4}, {42, 100, 4}})},
      {"DensityUnknownOnOneAxis", patched(fixture("pal8.bmp"), {{38, 0, 4}, {42, 30000000, 4}})},
      {"FileSizeFieldSmallerThanTheFile", patched(fixture("pal8.bmp"), {{2, 54, 4}})},
      {"FileSizeFieldFarLargerThanTheFile", patched(fixture("pal8.bmp"), {{2, 0x7DDDDDDD, 4}})},
      {"PixelDataSizeFarLargerThanTheFile", patched(fixture("pal8.bmp"), {{34, 0x7EEEEEEE, 4}})},
      {"PaletteCountFarBeyondTheFile", patched(fixture("pal8.bmp"), {{46, 0x12341234, 4}})},
      {"PixelsTenThousandTimesWiderThanTall", patched(fixture("pal8.bmp"), {{38, 30000000, 4}, {42, 3, 4}})},
      {"PixelsFarTallerThanWide", patched(fixture("pal8.bmp"), {{38, 3, 4}, {42, 30000000, 4}})},
  };
  for (const Case& c : fine) {
    auto pic = open_picture(c.file);
    ASSERT_NE(pic, nullptr) << c.name;
    Pixels px;
    EXPECT_TRUE(decode_full(*pic, px)) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Hostile input: nothing crashes, nothing reads or writes out of bounds (run under the sanitizers),
// and a decode that claims success hands out pixels of the declared size.

void open_and_decode_anything(const std::vector<std::uint8_t>& file, const std::string& what) {
  auto pic = open_picture(file);
  if (!pic) return;
  Pixels px;
  for (const auto& [w, h] : {std::pair{pic->width(), pic->height()}, std::pair{8, 8}}) {
    if (pic->decode(w, h, px)) {
      ASSERT_GT(px.width, 0) << what;
      ASSERT_GT(px.height, 0) << what;
      ASSERT_GE(px.rgb.size(), static_cast<std::size_t>(px.stride) * (px.height - 1) + px.width * 3u) << what;
    }
  }
}

const char* const kGoodFiles[] = {
    "samp-420.jpg", "progressive.jpg", "ycck-adobe-im.jpg", "gray.jpg",      "treescap-interlaced.gif",
    "x-trans.gif",  "rgb24.bmp",       "pal8.bmp",          "rgb16-565.bmp", "pal8os2.bmp",
    "pal4.bmp",     "pal8rle.bmp",     "im-pal8-rle8.bmp"};

TEST(HostileInput, EveryTruncationFailsCleanly) {
  for (const char* name : kGoodFiles) {
    const auto whole = fixture(name);
    ASSERT_FALSE(whole.empty()) << name;
    const std::size_t step = std::max<std::size_t>(1, whole.size() / 150);
    // Up to the last byte: a GIF without its one-byte trailer still holds the whole first frame.
    for (std::size_t n = 0; n + 1 < whole.size(); n += step) {
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + n);
      auto pic = open_picture(cut);
      if (!pic) continue;
      Pixels px;
      // Every format here stores the pixels last: a cut file never decodes.
      EXPECT_FALSE(decode_full(*pic, px)) << name << " cut to " << n;
    }
  }
}

TEST(HostileInput, DamagedBytesNeverCrash) {
  std::mt19937 rng(12345);
  for (const char* name : kGoodFiles) {
    const auto whole = fixture(name);
    for (int round = 0; round < 60; ++round) {
      auto f = whole;
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < flips; ++i) f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
      open_and_decode_anything(f, std::string(name) + " round " + std::to_string(round));
    }
  }
}

TEST(HostileInput, RandomJunkBehindEachSignature) {
  std::mt19937 rng(777);
  const std::vector<std::vector<std::uint8_t>> prefixes = {
      {0xFF, 0xD8},
      {0xFF, 0xD8, 0xFF, 0xC0},
      {'G', 'I', 'F', '8', '9', 'a'},
      {'G', 'I', 'F', '8', '7', 'a', 8, 0, 8, 0},
      {'B', 'M'},
      {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0}};
  for (const auto& prefix : prefixes) {
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint8_t> f = prefix;
      const std::size_t n = rng() % 600;
      for (std::size_t i = 0; i < n; ++i) f.push_back(static_cast<std::uint8_t>(rng()));
      open_and_decode_anything(f, "junk round " + std::to_string(round));
    }
  }
}

}  // namespace
}  // namespace zel::picture
