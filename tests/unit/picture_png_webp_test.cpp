// PNG and WebP: every PngSuite picture against an independent decoder (stb_image), WebP against
// libwebp's own dwebp, transparency over the margin colour (no dark fringe at edges after
// resampling), animations' first frames, Exif orientation, metadata of any size beside the picture.
#include <gtest/gtest.h>
#include <spng.h>
#include <stb_image.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "picture/codecs/decoders.h"
#include "picture/codecs/formats.h"
#include "picture_encoders.h"
#include "picture_testing.h"

namespace zel::picture {
namespace {

namespace fs = std::filesystem;
using codecs::open_picture;
using testing::encode_png;
using testing::encode_webp_lossless;
using testing::packed;
using testing::pixel;
using testing::Rgb;

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
fs::path fixtures() { return fs::path(ZEL_FIXTURES_DIR); }

// The margin colour the tests compose onto: no channel 0 or 255, so a transparent pixel shown black
// or white (or as its stored colour) is seen.
constexpr Rgb kMargin{40, 120, 200};

bool decode_full(LoadedPicture& pic, Pixels& px, Rgb margin = kMargin) {
  px.background = testing::colour_of(margin);
  return pic.decode(pic.width(), pic.height(), px);
}

// RGBA pixels (straight alpha) composed over the margin, exactly, as reals rounded.
std::vector<std::uint8_t> composed(const std::uint8_t* rgba, std::size_t pixels, Rgb margin) {
  std::vector<std::uint8_t> out(pixels * 3);
  const int m[3] = {margin.r, margin.g, margin.b};
  for (std::size_t i = 0; i < pixels; ++i) {
    const double a = rgba[4 * i + 3] / 255.0;
    for (int k = 0; k < 3; ++k) {
      out[3 * i + k] = static_cast<std::uint8_t>(std::lround(rgba[4 * i + k] * a + m[k] * (1 - a)));
    }
  }
  return out;
}

// Largest difference of any byte; -1 when the sizes differ.
int max_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
  return d;
}

std::vector<std::uint8_t> ppm_pixels(const fs::path& p, int& w, int& h) {
  const auto bytes = read_file(p);
  int maxval = 0, consumed = 0;
  if (std::sscanf(reinterpret_cast<const char*>(bytes.data()), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3) {
    return {};
  }
  return {bytes.begin() + consumed + 1, bytes.end()};
}

// The gamma a PNG's gAMA chunk gives (times 100000), 0 when it has none or an sRGB or iCCP chunk
// overrides it.
std::uint32_t png_gamma(const std::vector<std::uint8_t>& png) {
  std::uint32_t gamma = 0;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t n = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    if (type == "sRGB" || type == "iCCP") return 0;
    if (type == "IDAT") break;
    if (type == "gAMA") gamma = (png[at + 8] << 24) | (png[at + 9] << 16) | (png[at + 10] << 8) | png[at + 11];
    at += 12 + n;
  }
  return gamma;
}

// A sample (0 to 1) of a picture of that gamma as an sRGB screen shows it, 0 to 255 rounded: decoded
// by the gamma's power and encoded by sRGB's curve; a gamma within 5 % of 1/2.2 is sRGB's own.
int shown(double v, std::uint32_t gamma) {
  if (gamma != 0 && std::fabs(gamma / (100000 / 2.2) - 1) >= 0.05) {
    const double light = std::pow(v, 100000.0 / gamma);
    v = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
  }
  return static_cast<int>(std::lround(v * 255));
}

// Every good PngSuite file, each colour type and bit depth, interlaced or not, with tRNS and alpha:
// the same pixels as stb_image's decoding (16 bits a channel where the file has them, read without
// gamma), with the file's gamma honoured as colour-managed browsers honour it (PngSuite's basic
// files are linear, gAMA 1.0; its g* files carry others), composed over the margin. One step apart
// is allowed for the rounding of the composition, one more for the conversion's 8-bit tables.
TEST(PngDecoder, EveryPngSuiteFileDecodesAsAnIndependentDecoderAndItsGammaSay) {
  int files = 0, linear = 0;
  for (const auto& e : fs::directory_iterator(fixtures() / "pngsuite")) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".png" || name.starts_with("made-")) continue;
    ++files;
    const auto bytes = read_file(e.path());
    const std::uint32_t gamma = png_gamma(bytes);
    linear += gamma == 100000;
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    std::vector<std::uint8_t> rgba;
    if (stbi_is_16_bit_from_memory(bytes.data(), size)) {
      stbi_us* ref = stbi_load_16_from_memory(bytes.data(), size, &w, &h, &channels, 4);
      ASSERT_NE(ref, nullptr) << name;
      for (std::size_t i = 0; i < std::size_t(w) * h * 4; ++i) {
        rgba.push_back(i % 4 == 3 ? std::uint8_t(std::lround(ref[i] / 257.0))
                                  : std::uint8_t(shown(ref[i] / 65535.0, gamma)));
      }
      stbi_image_free(ref);
    } else {
      stbi_uc* ref = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4);
      ASSERT_NE(ref, nullptr) << name;
      for (std::size_t i = 0; i < std::size_t(w) * h * 4; ++i) {
        rgba.push_back(i % 4 == 3 ? ref[i] : std::uint8_t(shown(ref[i] / 255.0, gamma)));
      }
      stbi_image_free(ref);
    }
    const auto expected = composed(rgba.data(), static_cast<std::size_t>(w) * h, kMargin);
    auto pic = open_picture(bytes);
    ASSERT_NE(pic, nullptr) << name;
    ASSERT_EQ(pic->width(), w) << name;
    ASSERT_EQ(pic->height(), h) << name;
    Pixels px;
    ASSERT_TRUE(decode_full(*pic, px)) << name;
    EXPECT_LE(max_difference(packed(px), expected), 2) << name << ", gamma " << gamma;
  }
  EXPECT_GE(files, 160);
  EXPECT_GE(linear, 120);
}

// WebP against libwebp's own command-line decoder (dwebp -ppm): lossy pictures decode alike.
TEST(WebpDecoder, DecodesAsDwebpDoes) {
  for (const auto& [file, reference] : {std::pair{"webp/test.webp", "webp/test_ref.ppm"},
                                        std::pair{"pillow/hopper.webp", "pillow/hopper_webp_bits.ppm"}}) {
    int w = 0, h = 0;
    const auto expected = ppm_pixels(fixtures() / reference, w, h);
    ASSERT_FALSE(expected.empty()) << reference;
    auto pic = open_picture(read_file(fixtures() / file));
    ASSERT_NE(pic, nullptr) << file;
    ASSERT_EQ(pic->width(), w);
    ASSERT_EQ(pic->height(), h);
    Pixels px;
    ASSERT_TRUE(decode_full(*pic, px)) << file;
    EXPECT_LE(max_difference(packed(px), expected), 1) << file;
  }
}

// Lossless, lossless with alpha and lossy with alpha: the pixels of libwebp's plain RGBA decoding,
// composed over the margin by straight alpha (the decoder composes premultiplied colours: one step
// apart is allowed for the rounding).
TEST(WebpDecoder, AlphaIsComposedAsLibwebpsPlainDecodingSays) {
  for (const char* file : {"webp/made-basn2c08-lossless.webp", "webp/made-basn6a08-lossless.webp",
                           "webp/made-basn6a08-lossy-alpha.webp", "pillow/transparent.webp"}) {
    const auto bytes = read_file(fixtures() / file);
    int w = 0, h = 0;
    std::uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
    ASSERT_NE(rgba, nullptr) << file;
    const auto expected = composed(rgba, static_cast<std::size_t>(w) * h, kMargin);
    WebPFree(rgba);
    auto pic = open_picture(bytes);
    ASSERT_NE(pic, nullptr) << file;
    Pixels px;
    ASSERT_TRUE(decode_full(*pic, px)) << file;
    EXPECT_LE(max_difference(packed(px), expected), 1) << file;
  }
}

// A WebP file declaring w x h: the sizes in its VP8X, VP8 and VP8L headers rewritten (the data stays
// the small picture's; only the header is read).
std::vector<std::uint8_t> webp_sized(std::vector<std::uint8_t> f, std::uint32_t w, std::uint32_t h) {
  const auto le = [&f](std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | f[at + k];
    return v;
  };
  const auto put_le = [&f](std::size_t at, int n, std::uint32_t v) {
    for (int k = 0; k < n; ++k) f[at + k] = std::uint8_t(v >> (8 * k));
  };
  for (std::size_t at = 12; at + 8 <= f.size();) {
    const std::string type(f.begin() + at, f.begin() + at + 4);
    const std::size_t data = at + 8;
    if (type == "VP8X") {
      put_le(data + 4, 3, w - 1);
      put_le(data + 7, 3, h - 1);
    } else if (type == "VP8 ") {
      put_le(data + 6, 2, (le(data + 6, 2) & 0xC000) | w);
      put_le(data + 8, 2, (le(data + 8, 2) & 0xC000) | h);
    } else if (type == "VP8L") {
      put_le(data + 1, 4, (le(data + 1, 4) & 0xF0000000u) | (w - 1) | ((h - 1) << 14));
    }
    at = data + ((le(at + 4, 4) + 1) & ~1u);
  }
  return f;
}

// What decoding a WebP takes is counted from its header by the picture's kind: four bytes a pixel for
// a lossy still (its output; libwebp decodes it a few rows at a time), eight for a lossless one (its
// pixels held once more as they are decoded), nine for a lossy one with alpha (the alpha plane,
// itself decoded as a lossless picture). A 32-bit process refuses what is beyond 256 MB of it, so
// the sizes on either side of that bound for each kind, and the 60 MP lossless still that passed
// while it was counted at four bytes a pixel. A 64-bit process takes them all.
TEST(WebpMemory, TheWorkingMemoryIsCountedByThePicturesKind) {
  struct Case {
    const char* file;
    std::uint32_t w, h;
    int bytes_per_pixel;
    bool within_32_bit;
  };
  const Case cases[] = {
      {"webp/made-basn2c08-lossless.webp", 8192, 4096, 8, true},
      {"webp/made-basn2c08-lossless.webp", 8192, 4097, 8, false},
      {"webp/made-basn2c08-lossless.webp", 7746, 7746, 8, false},
      {"webp/made-basn6a08-lossless.webp", 8192, 4097, 8, false},
      {"webp/test.webp", 8192, 8192, 4, true},
      {"webp/test.webp", 8192, 8193, 4, false},
      {"webp/test.webp", 7746, 7746, 4, true},
      {"webp/made-basn6a08-lossy-alpha.webp", 5461, 5461, 9, true},
      {"webp/made-basn6a08-lossy-alpha.webp", 5462, 5462, 9, false},
  };
  constexpr std::uint64_t k32BitBound = std::uint64_t{256} << 20;
  EXPECT_EQ(codecs::kMaxWebpWorkingBytes == k32BitBound, sizeof(void*) < 8);
  for (const Case& c : cases) {
    const auto file = webp_sized(read_file(fixtures() / c.file), c.w, c.h);
    const std::string name = std::string(c.file) + " as " + std::to_string(c.w) + "x" + std::to_string(c.h);
    const std::uint64_t bytes = codecs::webp_working_bytes(file);
    EXPECT_EQ(bytes, std::uint64_t{c.w} * c.h * c.bytes_per_pixel) << name;
    EXPECT_EQ(bytes <= k32BitBound, c.within_32_bit) << name;
    auto pic = open_picture(file);
    EXPECT_EQ(pic != nullptr, c.within_32_bit || sizeof(void*) >= 8) << name;
    if (pic) {
      EXPECT_EQ(pic->width(), static_cast<int>(c.w)) << name;
    }
  }
  // An animation holds its canvas and the frame before it; a header that cannot be read counts none.
  const auto animation = read_file(fixtures() / "pillow/iss634.webp");
  auto pic = open_picture(animation);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(codecs::webp_working_bytes(animation), std::uint64_t(pic->width()) * pic->height() * 8);
  EXPECT_EQ(codecs::webp_working_bytes({'R', 'I', 'F', 'F'}), 0u);
}

// A picture red on its left half and fully transparent (stored black, as encoders leave it) on its
// right, as PNG and as lossless WebP.
constexpr int kEdgeW = 240, kEdgeH = 60;
std::vector<std::uint8_t> half_transparent_rgba() {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kEdgeW) * kEdgeH * 4, 0);
  for (int y = 0; y < kEdgeH; ++y) {
    for (int x = 0; x < kEdgeW / 2; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kEdgeW + x) * 4];
      p[0] = 255;
      p[3] = 255;
    }
  }
  return rgba;
}

// Drawn shrunk by a fraction over a white margin, the edge between red and transparent must blend
// red into white: red stays full in every pixel. Resampling the stored colours and alpha apart (the
// transparent part's black pulled into the edge) gives a dark fringe there; so does showing the
// transparent part black. Both formats, shrunk and enlarged.
TEST(Transparency, EdgesBlendIntoTheMarginWithoutADarkFringe) {
  const auto rgba = half_transparent_rgba();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    double scale;
  };
  const Case cases[] = {
      {"png", encode_png(rgba, kEdgeW, kEdgeH), 0.37},
      {"webp", encode_webp_lossless(rgba, kEdgeW, kEdgeH), 0.83},         // decoded whole, our resampler
      {"webp scaled", encode_webp_lossless(rgba, kEdgeW, kEdgeH), 0.37},  // libwebp's scaler, then ours
      {"png enlarged", encode_png(rgba, kEdgeW, kEdgeH), 2.3},
  };
  const Rgb white{255, 255, 255};
  for (const Case& c : cases) {
    ASSERT_FALSE(c.file.empty()) << c.name;
    auto pic = open_picture(c.file);
    ASSERT_NE(pic, nullptr) << c.name;
    Canvas canvas;
    const int cw = static_cast<int>(kEdgeW * c.scale) + 4, ch = static_cast<int>(kEdgeH * c.scale) + 4;
    canvas.resize(cw, ch);
    canvas.fill(0, 0, cw - 1, ch - 1, testing::colour_of(white));
    ASSERT_TRUE(canvas.draw(*pic, 1.3, 1.7, kEdgeW * c.scale, kEdgeH * c.scale, testing::colour_of(white))) << c.name;
    int blended = 0;
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        const Rgb p = pixel(canvas.image(), x, y);
        ASSERT_GE(p.r, 254) << c.name << " at " << x << "," << y << ": " << p;
        ASSERT_EQ(p.g, p.b) << c.name << " at " << x << "," << y;
        blended += p.g > 10 && p.g < 245;
      }
    }
    EXPECT_GT(blended, 0) << c.name << ": the edge is blended, not cut";
    // The transparent half shows the margin, the opaque half the picture.
    EXPECT_EQ(pixel(canvas.image(), cw - 4, ch / 2), white) << c.name;
    EXPECT_EQ(pixel(canvas.image(), 4, ch / 2), (Rgb{255, 0, 0})) << c.name;
  }
}

// Pillow's pictures with partly transparent edges, in both formats, over two margin colours: each
// pixel composed from its own alpha, so the two renderings differ exactly where alpha is below full.
TEST(Transparency, PartlyTransparentPixelsTakeTheMarginColour) {
  for (const char* file : {"pillow/transparent.png", "pillow/transparent.webp", "pngsuite/basn6a16.png",
                           "webp/made-basn6a08-lossy-alpha.webp"}) {
    auto pic = open_picture(read_file(fixtures() / file));
    ASSERT_NE(pic, nullptr) << file;
    Pixels on_black, on_white;
    ASSERT_TRUE(decode_full(*pic, on_black, Rgb{0, 0, 0})) << file;
    ASSERT_TRUE(decode_full(*pic, on_white, Rgb{255, 255, 255})) << file;
    const auto b = packed(on_black), w = packed(on_white);
    int transparent = 0, partly = 0;
    for (std::size_t i = 0; i < b.size(); i += 3) {
      // On black the colour is c * a, on white c * a + 255 (1 - a): the same 1 - a in every channel.
      const int d = w[i] - b[i];
      ASSERT_GE(d, 0) << file;
      EXPECT_NEAR(w[i + 1] - b[i + 1], d, 1) << file << " pixel " << i / 3;
      EXPECT_NEAR(w[i + 2] - b[i + 2], d, 1) << file << " pixel " << i / 3;
      transparent += d == 255;
      partly += d > 0 && d < 255;
    }
    EXPECT_GT(transparent, 0) << file;
    EXPECT_GT(partly, 0) << file;
  }
}

// An animation shows its first frame: APNG its default image (the IDAT, as any PNG decoder shows
// it), animated WebP the first frame composed on its canvas. Pillow's iss634 is the same animation
// in both formats.
TEST(Animation, TheFirstFrameIsShown) {
  const auto apng = read_file(fixtures() / "pillow/iss634.apng");
  int w = 0, h = 0, channels = 0;
  stbi_uc* ref = stbi_load_from_memory(apng.data(), static_cast<int>(apng.size()), &w, &h, &channels, 4);
  ASSERT_NE(ref, nullptr);
  const auto default_image = composed(ref, static_cast<std::size_t>(w) * h, kMargin);
  stbi_image_free(ref);
  auto png = open_picture(apng);
  ASSERT_NE(png, nullptr);
  Pixels p;
  ASSERT_TRUE(decode_full(*png, p));
  EXPECT_LE(max_difference(packed(p), default_image), 1);

  auto webp = open_picture(read_file(fixtures() / "pillow/iss634.webp"));
  ASSERT_NE(webp, nullptr);
  ASSERT_EQ(webp->width(), w);
  ASSERT_EQ(webp->height(), h);
  Pixels q;
  ASSERT_TRUE(decode_full(*webp, q));
  EXPECT_GT(testing::psnr(packed(q), default_image), 30);
  for (const char* file : {"pillow/apng-single_frame.png", "pillow/apng-mode_palette_alpha.png"}) {
    auto pic = open_picture(read_file(fixtures() / file));
    ASSERT_NE(pic, nullptr) << file;
    Pixels px;
    EXPECT_TRUE(decode_full(*pic, px)) << file;
  }
}

// A 3 x 2 picture of six colours, its pixel (x, y) shown where each Exif orientation puts it.
Rgb stored_colour(int x, int y) { return {x * 100, y * 200, 50}; }

std::vector<std::uint8_t> exif_with_orientation(int orientation) {
  // Big-endian TIFF header, IFD0 at 8 with one entry: Orientation, SHORT, 1, value.
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(orientation),
          0,   0,   0, 0,  0, 0};
}

TEST(Orientation, PngEXifChunkTurnsThePicture) {
  std::vector<std::uint8_t> rgba(3 * 2 * 4);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const Rgb c = stored_colour(x, y);
      std::uint8_t* p = &rgba[(y * 3 + x) * 4];
      p[0] = std::uint8_t(c.r), p[1] = std::uint8_t(c.g), p[2] = std::uint8_t(c.b), p[3] = 255;
    }
  }
  // Where shown pixel (x, y) comes from, for each orientation (shown size w x h).
  struct Case {
    int orientation, w, h;
    std::function<std::pair<int, int>(int, int)> from;
  };
  const Case cases[] = {
      {1, 3, 2,
       [](int x, int y) {
         return std::pair{x, y};
       }},
      {3, 3, 2,
       [](int x, int y) {
         return std::pair{2 - x, 1 - y};
       }},
      {6, 2, 3,
       [](int x, int y) {
         return std::pair{y, 1 - x};
       }},
      {8, 2, 3,
       [](int x, int y) {
         return std::pair{2 - y, x};
       }},
  };
  for (const Case& c : cases) {
    auto pic = open_picture(encode_png(rgba, 3, 2, exif_with_orientation(c.orientation)));
    ASSERT_NE(pic, nullptr) << c.orientation;
    ASSERT_EQ(pic->width(), c.w) << c.orientation;
    ASSERT_EQ(pic->height(), c.h) << c.orientation;
    Pixels px;
    ASSERT_TRUE(decode_full(*pic, px)) << c.orientation;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const auto [sx, sy] = c.from(x, y);
        EXPECT_EQ(pixel(px, x, y), stored_colour(sx, sy)) << "orientation " << c.orientation << " at " << x << "," << y;
      }
    }
  }
  // The fixture made from PngSuite's basn2c08 (32 x 32) with orientation 6: its stored top row is
  // shown as the right column.
  auto turned = open_picture(read_file(fixtures() / "pngsuite/made-basn2c08-exif-orientation-6.png"));
  auto plain = open_picture(read_file(fixtures() / "pngsuite/basn2c08.png"));
  ASSERT_NE(turned, nullptr);
  ASSERT_NE(plain, nullptr);
  Pixels a, b;
  ASSERT_TRUE(decode_full(*turned, a));
  ASSERT_TRUE(decode_full(*plain, b));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(pixel(a, 31, i), pixel(b, i, 0)) << i;
}

// A PNG chunk: length, type, data, CRC.
std::vector<std::uint8_t> png_chunk(const char* type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> c(data.size() + 12);
  const auto put32 = [&c](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) c[at + k] = std::uint8_t(v >> (24 - 8 * k));
  };
  put32(0, static_cast<std::uint32_t>(data.size()));
  std::copy(type, type + 4, c.begin() + 4);
  std::copy(data.begin(), data.end(), c.begin() + 8);
  put32(c.size() - 4, static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(data.size() + 4))));
  return c;
}

std::vector<std::uint8_t> deflated(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

// An XMP packet of n bytes, as an editor writes one: a few properties and a long history.
std::string xmp(std::size_t n) {
  std::string s =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
  const std::string tail = "</x:xmpmeta><?xpacket end=\"w\"?>";
  for (int k = 0; s.size() + tail.size() < n; ++k) {
    s += "<rdf:li stEvt:action=\"saved\" stEvt:instanceID=\"xmp.iid:" + std::to_string(k * 7919 % 100003) +
         "\" stEvt:softwareAgent=\"an editor\"/>\n";
  }
  s.resize(n - tail.size(), ' ');
  return s + tail;
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// The XMP as Photoshop stores it, an iTXt chunk, compressed or not.
std::vector<std::uint8_t> itxt_xmp(std::size_t n, bool compressed) {
  auto data = bytes_of(std::string("XML:com.adobe.xmp") + '\0' + char(compressed) + '\0' + '\0' + '\0');
  const auto text = compressed ? deflated(xmp(n)) : bytes_of(xmp(n));
  data.insert(data.end(), text.begin(), text.end());
  return png_chunk("iTXt", data);
}
std::vector<std::uint8_t> ztxt(std::size_t n) {
  auto data = bytes_of(std::string("Raw profile type xmp") + '\0' + '\0');
  const auto text = deflated(xmp(n));
  data.insert(data.end(), text.begin(), text.end());
  return png_chunk("zTXt", data);
}
std::vector<std::uint8_t> text(std::size_t n) {
  auto data = bytes_of(std::string("Comment") + '\0' + xmp(n));
  return png_chunk("tEXt", data);
}
std::vector<std::uint8_t> iccp(std::size_t n) {
  auto data = bytes_of(std::string("ICC profile") + '\0' + '\0');
  const auto profile = deflated(std::string(n, '\x11'));
  data.insert(data.end(), profile.begin(), profile.end());
  return png_chunk("iCCP", data);
}

// The PNG with chunks put right after its IHDR and before its IEND.
std::vector<std::uint8_t> with_chunks(std::vector<std::uint8_t> png,
                                      const std::vector<std::vector<std::uint8_t>>& first,
                                      const std::vector<std::vector<std::uint8_t>>& last = {}) {
  for (const auto& c : last) png.insert(png.end() - 12, c.begin(), c.end());
  for (auto c = first.rbegin(); c != first.rend(); ++c) png.insert(png.begin() + 33, c->begin(), c->end());
  return png;
}

// Metadata of any size beside the picture shows the picture: Photoshop writes megabytes of XMP, and
// the program reads none of it. Stored or compressed, one chunk beyond libspng's 8 MB or several
// beyond its 32 MB together, before the image data or after it: the pixels are those of the file
// without them, transparency and orientation included.
TEST(PngMetadata, TextAndProfilesOfAnySizeShowThePicture) {
  constexpr std::size_t kXmp = 9'700'000;
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> first, last;
  };
  const Case cases[] = {
      {"stored iTXt of 9.7 MB", {itxt_xmp(kXmp, false)}, {}},
      {"compressed iTXt of 9.7 MB", {itxt_xmp(kXmp, true)}, {}},
      {"zTXt of 9.7 MB", {ztxt(kXmp)}, {}},
      {"five compressed texts of 7 MB, 35 MB together",
       {itxt_xmp(7 << 20, true), ztxt(7 << 20), itxt_xmp(7 << 20, true), ztxt(7 << 20), itxt_xmp(7 << 20, true)},
       {}},
      {"stored texts of 40 MB together",
       {text(8 << 20), itxt_xmp(8 << 20, false), text(8 << 20)},
       {itxt_xmp(8 << 20, false), text(8 << 20)}},
      {"XMP after the image data", {}, {itxt_xmp(kXmp, true), itxt_xmp(kXmp, false)}},
      {"ICC profile of 9 MB", {iccp(9 << 20)}, {}},
      {"1500 small texts", std::vector<std::vector<std::uint8_t>>(1500, text(100)), {}},
  };
  for (const char* base : {"pngsuite/basn2c08.png", "pngsuite/tbrn2c08.png", "pngsuite/tbbn3p08.png",
                           "pngsuite/made-basn2c08-exif-orientation-6.png"}) {
    const auto plain_file = read_file(fixtures() / base);
    auto plain = open_picture(plain_file);
    ASSERT_NE(plain, nullptr) << base;
    Pixels want;
    ASSERT_TRUE(decode_full(*plain, want)) << base;
    for (const Case& c : cases) {
      auto pic = open_picture(with_chunks(plain_file, c.first, c.last));
      ASSERT_NE(pic, nullptr) << base << ", " << c.name;
      EXPECT_EQ(pic->width(), plain->width()) << base << ", " << c.name;
      EXPECT_EQ(pic->height(), plain->height()) << base << ", " << c.name;
      Pixels px;
      ASSERT_TRUE(decode_full(*pic, px)) << base << ", " << c.name;
      EXPECT_EQ(packed(px), packed(want)) << base << ", " << c.name;
    }
  }
}

// The chunks the decoding reads are judged as they were, whatever metadata lies beside them: each
// file below gives the same answer (refused, or the same pixels, turned the same way) with 9.7 MB of
// XMP before its image data as without. A critical chunk's wrong CRC refuses the picture; a broken
// ancillary chunk libspng reads is skipped, as before.
TEST(PngMetadata, TheChunksTheDecodingReadsAreJudgedAsBefore) {
  const auto plain = read_file(fixtures() / "pngsuite/basn2c08.png");
  const auto exif = png_chunk("eXIf", exif_with_orientation(6));
  auto bad_crc = plain;
  bad_crc[bad_crc.size() - 13] ^= 1;  // the last IDAT's CRC
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool opens;
  };
  const Case cases[] = {
      {"tRNS of 5 bytes in truecolour", with_chunks(plain, {png_chunk("tRNS", {0, 1, 0, 2, 0})}), true},
      {"two eXIf chunks", with_chunks(plain, {exif, exif}), true},
      {"eXIf without a TIFF header", with_chunks(plain, {png_chunk("eXIf", {'n', 'o', 'n', 'e'})}), true},
      {"eXIf with a wrong CRC", with_chunks(plain, {[&] {
                                              auto c = exif;
                                              c.back() ^= 1;
                                              return c;
                                            }()}),
       true},
      {"the last IDAT's CRC wrong", bad_crc, false},
      {"IHDR's CRC wrong",
       [&] {
         auto f = plain;
         f[32] ^= 1;
         return f;
       }(),
       false},
  };
  for (const Case& c : cases) {
    for (const bool compressed : {false, true}) {
      const std::string name = std::string(c.name) + (compressed ? ", compressed XMP" : ", stored XMP");
      auto alone = open_picture(c.file);
      auto beside = open_picture(with_chunks(c.file, {itxt_xmp(9'700'000, compressed)}));
      Pixels a, b;
      const bool shown_alone = alone && decode_full(*alone, a);
      const bool shown_beside = beside && decode_full(*beside, b);
      EXPECT_EQ(shown_alone, c.opens) << name;
      ASSERT_EQ(shown_beside, shown_alone) << name;
      if (!shown_alone) continue;
      EXPECT_EQ(beside->width(), alone->width()) << name;
      EXPECT_EQ(packed(b), packed(a)) << name;
    }
  }
}

// Pillow's hopper in lossy WebP with orientations 2 to 8: each, turned as its EXIF chunk says, is
// the upright hopper (encoded apart, so alike within the lossy coding's noise).
TEST(Orientation, WebpExifChunkTurnsThePicture) {
  auto upright = open_picture(read_file(fixtures() / "pillow/hopper.webp"));
  ASSERT_NE(upright, nullptr);
  Pixels u;
  ASSERT_TRUE(decode_full(*upright, u));
  for (int k = 2; k <= 8; ++k) {
    const std::string file = "pillow/hopper_orientation_" + std::to_string(k) + ".webp";
    auto pic = open_picture(read_file(fixtures() / file));
    ASSERT_NE(pic, nullptr) << file;
    Pixels px;
    ASSERT_TRUE(decode_full(*pic, px)) << file;
    EXPECT_GT(testing::psnr(packed(px), packed(u)), 25) << file;
  }
}

}  // namespace
}  // namespace zel::picture
