// AVIF: pictures made here with libavif's encoder (lossless, so that what comes out can be held to
// what went in) at every depth, with transparency, rotation and mirror, animations, ICC profiles,
// coded primaries and the HDR curves; the files of the fixture folder against libavif's own avifdec;
// the first bytes that tell the format; what the container announces held to the limits.
#include <avif/avif.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "picture/codecs/formats.h"
#include "picture_testing.h"

namespace zel::picture {
namespace {

namespace fs = std::filesystem;
using codecs::open_picture;
using testing::distance;
using testing::eight_bits;
using testing::pixel;
using testing::pq_signal;
using testing::Rgb;
using testing::Rgba;
using testing::worst;

constexpr Rgb kMargin{40, 120, 200};

std::vector<std::uint8_t> read_file(const fs::path& p) { return testing::read_bytes(p.string()); }
fs::path fixtures() { return fs::path(ZEL_FIXTURES_DIR); }

// How a picture is made: its size, depth and pixels, and what its container says beside them.
struct Made {
  int w = 8, h = 6, depth = 8;
  std::function<Rgba(int, int)> colour = [](int x, int y) { return Rgba{x / 7.0, y / 5.0, 0.5}; };
  bool alpha = false, premultiplied = false;
  int irot = -1, imir = -1;       // -1: no such box
  avifCropRect clap{0, 0, 0, 0};  // a clean aperture where its width is not 0
  int primaries = AVIF_COLOR_PRIMARIES_BT709, transfer = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  std::vector<std::uint8_t> icc;
  int frames = 1;  // each later frame is the first one inverted
};

// Encoded losslessly: 4:4:4 with the identity matrix, full range, quantizer 0.
std::vector<std::uint8_t> encode(const Made& m) {
  avifEncoder* encoder = avifEncoderCreate();
  encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
  encoder->speed = AVIF_SPEED_FASTEST;
  encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
  encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
  std::vector<avifImage*> images;
  for (int f = 0; f < m.frames; ++f) {
    avifImage* image = avifImageCreate(m.w, m.h, m.depth, AVIF_PIXEL_FORMAT_YUV444);
    image->yuvRange = AVIF_RANGE_FULL;
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
    image->colorPrimaries = static_cast<avifColorPrimaries>(m.primaries);
    image->transferCharacteristics = static_cast<avifTransferCharacteristics>(m.transfer);
    if (!m.icc.empty()) avifImageSetProfileICC(image, m.icc.data(), m.icc.size());
    if (m.irot >= 0)
      image->transformFlags |= AVIF_TRANSFORM_IROT, image->irot.angle = static_cast<std::uint8_t>(m.irot);
    if (m.imir >= 0) image->transformFlags |= AVIF_TRANSFORM_IMIR, image->imir.mode = static_cast<std::uint8_t>(m.imir);
    if (m.clap.width > 0) {
      avifDiagnostics diag;
      if (avifCleanApertureBoxConvertCropRect(&image->clap, &m.clap, m.w, m.h, AVIF_PIXEL_FORMAT_YUV444, &diag)) {
        image->transformFlags |= AVIF_TRANSFORM_CLAP;
      } else {  // a box no rectangle inside the picture makes: written by hand
        image->transformFlags |= AVIF_TRANSFORM_CLAP;
        image->clap = {m.clap.width, 1, m.clap.height, 1, 0, 1, 0, 1};
      }
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = m.alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.alphaPremultiplied = m.premultiplied ? AVIF_TRUE : AVIF_FALSE;
    image->alphaPremultiplied = rgb.alphaPremultiplied;
    avifRGBImageAllocatePixels(&rgb);
    const int channels = m.alpha ? 4 : 3;
    const double top = (1 << m.depth) - 1;
    for (int y = 0; y < m.h; ++y) {
      for (int x = 0; x < m.w; ++x) {
        Rgba c = m.colour(x, y);
        if (f % 2) c = {1 - c.r, 1 - c.g, 1 - c.b, c.a};
        const double k = m.premultiplied ? c.a : 1;
        const double v[4] = {c.r * k, c.g * k, c.b * k, c.a};
        for (int k = 0; k < channels; ++k) {
          const auto q = static_cast<std::uint16_t>(std::lround(v[k] * top));
          if (m.depth > 8) {
            std::memcpy(rgb.pixels + y * rgb.rowBytes + (x * channels + k) * 2, &q, 2);
          } else {
            rgb.pixels[y * rgb.rowBytes + x * channels + k] = static_cast<std::uint8_t>(q);
          }
        }
      }
    }
    EXPECT_EQ(avifImageRGBToYUV(image, &rgb), AVIF_RESULT_OK);
    avifRGBImageFreePixels(&rgb);
    images.push_back(image);
  }
  avifRWData out = AVIF_DATA_EMPTY;
  avifResult result;
  if (m.frames == 1) {
    result = avifEncoderWrite(encoder, images[0], &out);
  } else {
    for (avifImage* image : images)
      EXPECT_EQ(avifEncoderAddImage(encoder, image, 1, AVIF_ADD_IMAGE_FLAG_NONE), AVIF_RESULT_OK);
    result = avifEncoderFinish(encoder, &out);
  }
  EXPECT_EQ(result, AVIF_RESULT_OK) << avifResultToString(result);
  std::vector<std::uint8_t> bytes(out.data, out.data + out.size);
  avifRWDataFree(&out);
  for (avifImage* image : images) avifImageDestroy(image);
  avifEncoderDestroy(encoder);
  return bytes;
}

bool decode(const std::vector<std::uint8_t>& bytes, Pixels& px) { return testing::decode_whole(bytes, px, kMargin); }

TEST(Avif, EachDepthDecodesToThePixelsItHolds) {
  for (const int depth : {8, 10, 12}) {
    Made m;
    m.w = 33, m.h = 17, m.depth = depth;
    m.colour = [](int x, int y) { return Rgba{x / 32.0, y / 16.0, ((x * 7 + y * 13) % 256) / 255.0}; };
    Pixels px;
    ASSERT_TRUE(decode(encode(m), px)) << depth;
    EXPECT_LE(worst(px, [&](int x, int y) { return eight_bits(m.colour(x, y)); }), 1) << depth << " bits";
  }
}

TEST(Avif, TransparencyIsComposedOverTheMarginColour) {
  for (const bool premultiplied : {false, true}) {
    for (const int depth : {8, 10}) {
      Made m;
      m.w = 16, m.h = 4, m.depth = depth, m.alpha = true, m.premultiplied = premultiplied;
      // Opaque, half and fully transparent columns of a colour with no channel at 0 or 255.
      m.colour = [](int x, int) { return Rgba{0.8, 0.2, 0.6, x < 4 ? 1.0 : x < 8 ? 0.5 : x < 12 ? 0.0 : 0.25}; };
      Pixels px;
      ASSERT_TRUE(decode(encode(m), px));
      const int d = worst(px, [&](int x, int y) {
        const Rgba c = m.colour(x, y);
        return Rgb{int(std::lround(c.r * 255 * c.a + kMargin.r * (1 - c.a))),
                   int(std::lround(c.g * 255 * c.a + kMargin.g * (1 - c.a))),
                   int(std::lround(c.b * 255 * c.a + kMargin.b * (1 - c.a)))};
      });
      EXPECT_LE(d, 2) << (premultiplied ? "premultiplied" : "straight") << ", " << depth << " bits";
    }
  }
}

TEST(Avif, RotationAndMirrorTurnThePictureAsTheyDoInViewers) {
  // irot turns anticlockwise by quarter turns, then imir mirrors (0 top and bottom, 1 left and right).
  // Where the stored picture's top-left corner ends up, and where its top-right one does.
  struct Case {
    int irot, imir;
    const char* top_left;  // of the stored picture, on the screen
    const char* top_right;
  };
  const Case cases[] = {
      {0, -1, "top-left", "top-right"},       {0, 1, "top-right", "top-left"},
      {0, 0, "bottom-left", "bottom-right"},  {1, -1, "bottom-left", "top-left"},
      {1, 1, "bottom-right", "top-right"},    {1, 0, "top-left", "bottom-left"},
      {2, -1, "bottom-right", "bottom-left"}, {3, -1, "top-right", "bottom-right"},
      {3, 1, "top-left", "bottom-left"},      {3, 0, "bottom-right", "top-right"},
      {2, 1, "bottom-left", "bottom-right"},  {2, 0, "top-right", "top-left"},
  };
  Made m;
  m.w = 6, m.h = 4;
  // Red at the top-left corner, green at the top-right one, grey elsewhere.
  m.colour = [](int x, int y) {
    if (y == 0 && x == 0) return Rgba{1, 0, 0};
    if (y == 0 && x == 5) return Rgba{0, 1, 0};
    return Rgba{0.5, 0.5, 0.5};
  };
  for (const Case& c : cases) {
    Made turned = m;
    turned.irot = c.irot, turned.imir = c.imir;
    Pixels px;
    ASSERT_TRUE(decode(encode(turned), px));
    const bool swapped = c.irot % 2 == 1;
    EXPECT_EQ(px.width, swapped ? 4 : 6);
    const auto corner = [&](const std::string& where) {
      return pixel(px, where.find("right") != std::string::npos ? px.width - 1 : 0,
                   where.find("bottom") != std::string::npos ? px.height - 1 : 0);
    };
    EXPECT_EQ(corner(c.top_left), (Rgb{255, 0, 0})) << "irot " << c.irot << ", imir " << c.imir;
    EXPECT_EQ(corner(c.top_right), (Rgb{0, 255, 0})) << "irot " << c.irot << ", imir " << c.imir;
  }
}

// The clean aperture crops the picture before it is turned; one that leaves the picture is none.
TEST(Avif, TheCleanApertureCropsThePictureBeforeItIsTurned) {
  Made m;
  m.w = 10, m.h = 8;
  m.colour = [](int x, int y) { return Rgba{x / 9.0, y / 7.0, 0.5}; };
  struct Case {
    const char* what;
    avifCropRect clap;
    int irot;
    int w, h, x0, y0;  // shown size, and the stored pixel shown at the top-left corner
  };
  const Case cases[] = {
      {"a crop off centre", {2, 4, 6, 3}, -1, 6, 3, 2, 4},
      {"a crop, then a quarter turn anticlockwise", {2, 4, 6, 3}, 1, 3, 6, 7, 4},
      {"a crop wider than the picture", {0, 0, 14, 8}, -1, 10, 8, 0, 0},
  };
  for (const Case& c : cases) {
    Made cropped = m;
    cropped.clap = c.clap;
    cropped.irot = c.irot;
    Pixels px;
    ASSERT_TRUE(decode(encode(cropped), px)) << c.what;
    EXPECT_EQ(px.width, c.w) << c.what;
    EXPECT_EQ(px.height, c.h) << c.what;
    EXPECT_LE(distance(pixel(px, 0, 0), eight_bits(m.colour(c.x0, c.y0))), 1) << c.what;
  }
}

TEST(Avif, AnAnimationShowsItsFirstFrame) {
  Made m;
  m.frames = 3;
  const auto bytes = encode(m);
  ASSERT_EQ(std::memcmp(bytes.data() + 8, "avis", 4), 0) << "a sequence";
  Pixels px;
  ASSERT_TRUE(decode(bytes, px));
  EXPECT_LE(worst(px, [&](int x, int y) { return eight_bits(m.colour(x, y)); }), 1);
}

TEST(Avif, ColoursAreShownAsTheirProfileOrTheirCodedPrimariesMeanThem) {
  const Rgba patch{220 / 255.0, 40 / 255.0, 41 / 255.0};
  struct Case {
    const char* what;
    int primaries, transfer;
    const char* icc;  // a profile of the colour fixtures, or none
    Rgb shown;
  };
  const Case cases[] = {
      {"sRGB", AVIF_COLOR_PRIMARIES_BT709, AVIF_TRANSFER_CHARACTERISTICS_SRGB, nullptr, {220, 40, 41}},
      {"nothing said",
       AVIF_COLOR_PRIMARIES_UNSPECIFIED,
       AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED,
       nullptr,
       {220, 40, 41}},
      {"BT.709", AVIF_COLOR_PRIMARIES_BT709, AVIF_TRANSFER_CHARACTERISTICS_BT709, nullptr, {220, 40, 41}},
      // As Little CMS's transicc converts Display P3's 220,40,41 to sRGB.
      {"Display P3", AVIF_COLOR_PRIMARIES_SMPTE432, AVIF_TRANSFER_CHARACTERISTICS_SRGB, nullptr, {240, 0, 23}},
      {"a Display P3 profile over other coded primaries",
       AVIF_COLOR_PRIMARIES_BT2020,
       AVIF_TRANSFER_CHARACTERISTICS_SRGB,
       "made-display-p3.icc",
       {240, 0, 23}},
      {"a profile that swaps red and green",
       AVIF_COLOR_PRIMARIES_BT709,
       AVIF_TRANSFER_CHARACTERISTICS_SRGB,
       "made-red-green-swapped.icc",
       {40, 220, 41}},
  };
  for (const Case& c : cases) {
    Made m;
    m.colour = [&](int, int) { return patch; };
    m.primaries = c.primaries, m.transfer = c.transfer;
    if (c.icc) m.icc = read_file(fixtures() / "colour" / c.icc);
    Pixels px;
    ASSERT_TRUE(decode(encode(m), px)) << c.what;
    EXPECT_LE(distance(pixel(px, 3, 3), c.shown), 1) << c.what << ": " << pixel(px, 3, 3);
  }
  // BT.2020's primaries at SDR: its pure green is beyond sRGB's and shows as sRGB's most saturated.
  Made wide;
  wide.colour = [](int, int) { return Rgba{0, 1, 0}; };
  wide.primaries = AVIF_COLOR_PRIMARIES_BT2020, wide.transfer = AVIF_TRANSFER_CHARACTERISTICS_BT2020_10BIT;
  Pixels px;
  ASSERT_TRUE(decode(encode(wide), px));
  EXPECT_EQ(pixel(px, 0, 0).g, 255);
  EXPECT_LE(pixel(px, 0, 0).b, 60);
}

TEST(Avif, HdrPicturesAreToneMappedByTheRuleTheNotesGive) {
  // Grey at a light each column: 0, 50, 100, 203 (reference white), 1000 and 10000 nits; PQ at 12
  // bits, BT.2020.
  const double nits[] = {0, 50, 100, 203, 1000, 10000};
  Made pq;
  pq.w = 6, pq.h = 2, pq.depth = 12;
  pq.primaries = AVIF_COLOR_PRIMARIES_BT2020, pq.transfer = AVIF_TRANSFER_CHARACTERISTICS_SMPTE2084;
  pq.colour = [&](int x, int) {
    const double s = pq_signal(nits[x]);
    return Rgba{s, s, s};
  };
  Pixels px;
  ASSERT_TRUE(decode(encode(pq), px));
  // Below the knee, light as it is: 50 nits is 50/203 of white, sRGB-encoded.
  const auto srgb = [](double l) { return int(std::lround(255 * (1.055 * std::pow(l, 1 / 2.4) - 0.055))); };
  const int expected[] = {0, srgb(50 / 203.0), srgb(100 / 203.0), srgb(0.8 + 0.2 * (1 - std::exp(-1.0))), 255, 255};
  for (int x = 0; x < 6; ++x) {
    const Rgb c = pixel(px, x, 0);
    EXPECT_LE(distance(c, {expected[x], expected[x], expected[x]}), 1) << nits[x] << " nits: " << c;
  }
  EXPECT_EQ(expected[3], 247) << "reference white";

  // HLG's reference white, the signal 0.75, is 203 nits on its 1000-nit display: the same grey.
  Made hlg = pq;
  hlg.transfer = AVIF_TRANSFER_CHARACTERISTICS_HLG;
  hlg.colour = [](int x, int) {
    const double s = x == 0 ? 0.0 : x == 1 ? 0.75 : 1.0;
    return Rgba{s, s, s};
  };
  ASSERT_TRUE(decode(encode(hlg), px));
  EXPECT_EQ(pixel(px, 0, 0), (Rgb{0, 0, 0}));
  EXPECT_LE(distance(pixel(px, 1, 0), {247, 247, 247}), 2) << pixel(px, 1, 0);
  EXPECT_EQ(pixel(px, 2, 0), (Rgb{255, 255, 255}));

  // A saturated highlight keeps its hue: BT.2020 red at 1000 nits is sRGB's red, not white.
  Made red = pq;
  red.colour = [](int, int) {
    const double s = pq_signal(1000);
    return Rgba{s, 0, 0};
  };
  ASSERT_TRUE(decode(encode(red), px));
  const Rgb c = pixel(px, 0, 0);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 0);
}

// libavif's own reading of a file, at 8 bits, as its avifdec shows it (libyuv where Debian's has it).
bool libavif_reading(const std::vector<std::uint8_t>& bytes, Pixels& px) {
  avifDecoder* decoder = avifDecoderCreate();
  avifImage* image = avifImageCreateEmpty();
  bool ok = avifDecoderReadMemory(decoder, image, bytes.data(), bytes.size()) == AVIF_RESULT_OK;
  if (ok) {
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    px.width = static_cast<int>(image->width), px.height = static_cast<int>(image->height), px.stride = px.width * 3;
    px.rgb.resize(static_cast<std::size_t>(px.stride) * px.height);
    rgb.pixels = px.rgb.data();
    rgb.rowBytes = static_cast<std::uint32_t>(px.stride);
    ok = avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK;
  }
  avifImageDestroy(image);
  avifDecoderDestroy(decoder);
  return ok;
}

// RGB pixels encoded in the chroma layout given, at libavif's default quality.
std::vector<std::uint8_t> encoded_as(const Pixels& px, avifPixelFormat format) {
  avifImage* image = avifImageCreate(px.width, px.height, 8, format);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image);
  rgb.format = AVIF_RGB_FORMAT_RGB;
  rgb.pixels = const_cast<std::uint8_t*>(px.rgb.data());
  rgb.rowBytes = static_cast<std::uint32_t>(px.stride);
  avifEncoder* encoder = avifEncoderCreate();
  encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
  encoder->speed = AVIF_SPEED_FASTEST;
  avifRWData out = AVIF_DATA_EMPTY;
  std::vector<std::uint8_t> bytes;
  if (avifImageRGBToYUV(image, &rgb) == AVIF_RESULT_OK && avifEncoderWrite(encoder, image, &out) == AVIF_RESULT_OK) {
    bytes.assign(out.data, out.data + out.size);
  }
  avifRWDataFree(&out);
  avifEncoderDestroy(encoder);
  avifImageDestroy(image);
  return bytes;
}

// The program's colours of an opaque picture, made by libavif in one conversion of the whole
// picture as the program asks for it (its own code, bilinear chroma, RGBA).
std::vector<std::uint8_t> converted_whole(const std::vector<std::uint8_t>& bytes) {
  avifDecoder* decoder = avifDecoderCreate();
  avifImage* image = avifImageCreateEmpty();
  std::vector<std::uint8_t> rgb;
  if (avifDecoderReadMemory(decoder, image, bytes.data(), bytes.size()) == AVIF_RESULT_OK) {
    avifRGBImage out;
    avifRGBImageSetDefaults(&out, image);
    out.format = AVIF_RGB_FORMAT_RGBA;
    out.depth = 8;
    out.avoidLibYUV = AVIF_TRUE;
    out.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_BILINEAR;
    std::vector<std::uint8_t> rgba(std::size_t{image->width} * image->height * 4);
    out.pixels = rgba.data();
    out.rowBytes = image->width * 4;
    if (avifImageYUVToRGB(image, &out) == AVIF_RESULT_OK) {
      for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    }
  }
  avifImageDestroy(image);
  avifDecoderDestroy(decoder);
  return rgb;
}

// A picture of a few hundred rows or more is converted from YUV in two halves, on two threads where
// there are two cores: every row, those beside the cut among them, is the whole conversion's, for
// each chroma layout.
TEST(Avif, TheColoursOfATallPictureAreThoseOfOneWholeConversion) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases;
  for (const char* file : {"kodim03_yuv420_8bpc.avif", "sofa_grid1x5_420.avif"}) {
    cases.emplace_back(file, read_file(fixtures() / "avif" / file));
  }
  const auto photo = read_file(fixtures() / "avif" / "kodim03_yuv420_8bpc.avif");
  Pixels kodim;
  ASSERT_TRUE(decode(photo, kodim));
  for (const auto format : {AVIF_PIXEL_FORMAT_YUV422, AVIF_PIXEL_FORMAT_YUV444}) {
    cases.emplace_back(format == AVIF_PIXEL_FORMAT_YUV422 ? "4:2:2" : "4:4:4", encoded_as(kodim, format));
  }
  for (const auto& [name, bytes] : cases) {
    ASSERT_FALSE(bytes.empty()) << name;
    Pixels ours;
    ASSERT_TRUE(decode(bytes, ours)) << name;
    ASSERT_GE(ours.height, 256) << name;
    EXPECT_TRUE(ours.rgb == converted_whole(bytes)) << name;
  }
}

TEST(Avif, TheLibrarysOwnFilesDecodeAsLibavifReadsThem) {
  // 4:2:0 at 8 bits; a grid of five cells; a profile (an sRGB one: nothing to convert) beside Exif.
  for (const char* file : {"kodim03_yuv420_8bpc.avif", "sofa_grid1x5_420.avif", "paris_icc_exif_xmp.avif"}) {
    const auto bytes = read_file(fixtures() / "avif" / file);
    Pixels ours, theirs;
    ASSERT_TRUE(decode(bytes, ours)) << file;
    ASSERT_TRUE(libavif_reading(bytes, theirs)) << file;
    ASSERT_EQ(ours.width, theirs.width) << file;
    ASSERT_EQ(ours.height, theirs.height) << file;
    EXPECT_LE(worst(ours, [&](int x, int y) { return pixel(theirs, x, y); }), 3) << file;
  }
  // A frame of a film in Display P3 and PQ, 10 bits: tone-mapped, neither black nor blown out.
  Pixels px;
  ASSERT_TRUE(decode(read_file(fixtures() / "avif" / "cosmos1650_yuv444_10bpc_p3pq.avif"), px));
  EXPECT_EQ(px.width, 1024);
  double sum = 0;
  std::size_t white = 0;
  for (std::size_t i = 0; i < px.rgb.size(); i += 3) {
    sum += px.rgb[i] + px.rgb[i + 1] + px.rgb[i + 2];
    white += px.rgb[i] == 255 && px.rgb[i + 1] == 255 && px.rgb[i + 2] == 255;
  }
  const double mean = sum / px.rgb.size();
  EXPECT_GT(mean, 30) << "as dark as the PQ signal itself would be read";
  EXPECT_LT(mean, 200);
  EXPECT_LT(white, px.rgb.size() / 3 / 100) << "highlights rolled off, not clipped";
}

TEST(Avif, TheFormatIsToldByItsFirstBytes) {
  const auto ftyp = [](const char* major, std::initializer_list<const char*> compatible) {
    std::vector<std::uint8_t> b(16 + 4 * compatible.size());
    b[3] = static_cast<std::uint8_t>(b.size());
    std::memcpy(b.data() + 4, "ftyp", 4);
    std::memcpy(b.data() + 8, major, 4);
    std::size_t at = 16;
    for (const char* brand : compatible) std::memcpy(b.data() + at, brand, 4), at += 4;
    return b;
  };
  EXPECT_TRUE(codecs::is_avif(ftyp("avif", {"mif1", "miaf"})));
  EXPECT_TRUE(codecs::is_avif(ftyp("avis", {"msf1"})));
  EXPECT_TRUE(codecs::is_avif(ftyp("mif1", {"avif", "miaf"})));
  EXPECT_FALSE(codecs::is_avif(ftyp("heic", {"mif1", "heic"}))) << "HEIC";
  EXPECT_FALSE(codecs::is_avif(ftyp("mif1", {"heic"})));
  auto cut = ftyp("mif1", {"miaf", "avif"});
  cut.resize(cut.size() - 4);
  EXPECT_FALSE(codecs::is_avif(cut)) << "a box longer than the file";
  EXPECT_EQ(codecs::picture_format(encode(Made{})), codecs::Format::avif);
}

// Writes a big-endian 32-bit number.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

TEST(Avif, WhatTheContainerAnnouncesIsHeldToTheLimits) {
  const auto bytes = encode(Made{});
  // The image spatial extents property: 'ispe', version and flags, width, height.
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin("ispe"), std::end("ispe") - 1) - bytes.begin();
  ASSERT_LT(static_cast<std::size_t>(at) + 16, bytes.size());
  struct Case {
    std::uint32_t w, h;
    bool opens;
  };
  for (const Case c : {Case{8, 6, true}, Case{40000, 6, false}, Case{20000, 20000, false}, Case{0, 6, false}}) {
    auto lying = bytes;
    put32(lying, at + 8, c.w);
    put32(lying, at + 12, c.h);
    auto pic = open_picture(lying);
    EXPECT_EQ(pic != nullptr, c.opens) << c.w << " x " << c.h;
  }
  // A coded frame of another size than the container announced is scaled to it where libavif has
  // libyuv (Debian's) and refused where it has not (the exe's): never read beyond its planes.
  auto larger = bytes;
  put32(larger, at + 8, 16);
  if (auto pic = open_picture(larger)) {
    Pixels px;
    if (pic->decode(pic->width(), pic->height(), px)) {
      EXPECT_EQ(px.width, 16);
      EXPECT_EQ(px.rgb.size(), 16u * 6 * 3);
    }
  }
  // The working memory: 4:4:4 at 8 bits with alpha is 11 bytes a pixel (planes 4, RGBA 4, RGB 3).
  Made alpha;
  alpha.alpha = true;
  alpha.colour = [](int x, int y) { return Rgba{0.5, 0.5, 0.5, (x + y) / 12.0}; };  // an opaque one is left out
  EXPECT_EQ(codecs::avif_working_bytes(encode(alpha)), 8u * 6 * 11);
  EXPECT_EQ(codecs::avif_working_bytes(bytes), 8u * 6 * 10);
}

TEST(Avif, ABrokenFileIsRefusedOrShownNeverMore) {
  const auto bytes = encode(Made{});
  for (const std::size_t keep :
       {std::size_t{0}, std::size_t{12}, std::size_t{40}, bytes.size() / 2, bytes.size() - 8}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    if (auto pic = open_picture(cut)) {
      Pixels px;
      px.background = testing::colour_of(kMargin);
      pic->decode(pic->width(), pic->height(), px);  // either way, without a fault
    }
  }
  // Decoding twice gives the same pixels (the decoder is made again for the second time).
  auto pic = open_picture(bytes);
  ASSERT_TRUE(pic);
  Pixels first, second;
  ASSERT_TRUE(pic->decode(8, 6, first));
  ASSERT_TRUE(pic->decode(8, 6, second));
  EXPECT_EQ(first.rgb, second.rgb);
}

}  // namespace
}  // namespace zel::picture
