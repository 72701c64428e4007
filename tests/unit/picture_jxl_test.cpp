// JPEG XL: pictures made here with libjxl's encoder, lossless (what comes out is held to what went
// in) and lossy (libjxl's XYB, shown in sRGB): 8 and 16 bits and floating point, transparency,
// orientation, animations, coded colours and ICC profiles, PQ; the first bytes that tell the format;
// what the header announces held to the limits.
#include <gtest/gtest.h>
#include <jxl/decode.h>
#include <jxl/encode.h>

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

// Makes JPEG XL pictures in memory and checks what the picture code shows of them. A test fills in
// a Made, encode turns it into file bytes with libjxl, and decode (or open_picture) reads those
// bytes back. The result is compared with the colour function that painted the picture, with
// libjxl's own decoding or with fixed colours. Lossless pictures are held to exact values or one
// level of rounding, lossy ones to wider bounds. The margin colour below is the background given
// to decode, so it matters where a picture has transparency.
constexpr Rgb kMargin{40, 120, 200};

std::vector<std::uint8_t> read_file(const fs::path& p) { return testing::read_bytes(p.string()); }

// The kind settles three things in encode that must agree: the bit depth in the header, the type
// in the pixel format and the bytes written per sample.
enum class Samples { u8, u16, f32 };

struct Made {
  int w = 8, h = 6;
  Samples samples = Samples::u8;
  // Components run from 0 to 1. The divisors are the default width and height less one, so the
  // last column and row reach exactly 1.0, stored as 255. A test that compares pixels at another
  // size brings its own function.
  std::function<Rgba(int, int)> colour = [](int x, int y) { return Rgba{x / 7.0, y / 5.0, 0.5}; };
  bool alpha = false, lossless = true, container = false;
  int orientation = 1;
  int frames = 1;  // each later frame is the first one inverted
  // The colours: sRGB unless an encoding or a profile is given.
  JxlPrimaries primaries = JXL_PRIMARIES_SRGB;
  JxlTransferFunction transfer = JXL_TRANSFER_FUNCTION_SRGB;
  // When not empty, the profile is used in place of the primaries and the transfer function, which
  // are then ignored.
  std::vector<std::uint8_t> icc;
};

// Calls libjxl in the order it requires: basic info, colours, frame settings, frames, close,
// output. The checks are EXPECT and not ASSERT because ASSERT cannot be used in a function that
// returns a value; a failed step is recorded and the encoding goes on.
std::vector<std::uint8_t> encode(const Made& m) {
  JxlEncoder* enc = JxlEncoderCreate(nullptr);
  EXPECT_EQ(JxlEncoderUseContainer(enc, m.container ? JXL_TRUE : JXL_FALSE), JXL_ENC_SUCCESS);
  JxlBasicInfo info;
  // Fills every field with libjxl's defaults first, so that those not set below still hold defined
  // values.
  JxlEncoderInitBasicInfo(&info);
  info.xsize = m.w, info.ysize = m.h;
  info.bits_per_sample = m.samples == Samples::u8 ? 8 : m.samples == Samples::u16 ? 16 : 32;
  // Zero exponent bits declare integer samples; 8 of 32 bits is the layout of an IEEE single
  // float.
  info.exponent_bits_per_sample = m.samples == Samples::f32 ? 8 : 0;
  // Lossless coding needs the samples kept in their original colours. False lets libjxl convert
  // them to XYB for the lossy pictures.
  info.uses_original_profile = m.lossless ? JXL_TRUE : JXL_FALSE;
  info.orientation = static_cast<JxlOrientation>(m.orientation);
  info.num_color_channels = 3;
  if (m.alpha)
    info.num_extra_channels = 1, info.alpha_bits = info.bits_per_sample,
    info.alpha_exponent_bits = info.exponent_bits_per_sample;
  // Ten ticks a second; with the duration of one tick set on each frame below, a frame lasts a
  // tenth of a second.
  if (m.frames > 1)
    info.have_animation = JXL_TRUE, info.animation.tps_numerator = 10, info.animation.tps_denominator = 1;
  EXPECT_EQ(JxlEncoderSetBasicInfo(enc, &info), JXL_ENC_SUCCESS);
  if (!m.icc.empty()) {
    EXPECT_EQ(JxlEncoderSetICCProfile(enc, m.icc.data(), m.icc.size()), JXL_ENC_SUCCESS);
  } else {
    JxlColorEncoding colours;
    // Supplies the white point and rendering intent too; only the primaries and transfer function
    // are then replaced. JXL_FALSE asks for colour, not grey.
    JxlColorEncodingSetToSRGB(&colours, JXL_FALSE);
    colours.primaries = m.primaries;
    colours.transfer_function = m.transfer;
    EXPECT_EQ(JxlEncoderSetColorEncoding(enc, &colours), JXL_ENC_SUCCESS);
  }
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
  if (m.lossless)
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
  else
    JxlEncoderSetFrameDistance(settings, 0.5f);
  const int channels = m.alpha ? 4 : 3;
  // The final 0 means rows without padding, which is how px is filled below. A mismatch in
  // channels, type or alignment would make libjxl misread the buffer or refuse its size.
  const JxlPixelFormat format{static_cast<std::uint32_t>(channels),
                              m.samples == Samples::u8    ? JXL_TYPE_UINT8
                              : m.samples == Samples::u16 ? JXL_TYPE_UINT16
                                                          : JXL_TYPE_FLOAT,
                              JXL_NATIVE_ENDIAN, 0};
  for (int f = 0; f < m.frames; ++f) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < m.h; ++y) {
      for (int x = 0; x < m.w; ++x) {
        Rgba c = m.colour(x, y);
        // Frames count from 0 and the odd ones are inverted, alpha excepted: of three frames the
        // middle one differs, a red of 1 becoming 0.
        if (f % 2) c = {1 - c.r, 1 - c.g, 1 - c.b, c.a};
        const double v[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < channels; ++k) {
          if (m.samples == Samples::u8) {
            // Halves round away from zero: 0.5 gives 127.5, stored as 128.
            px.push_back(static_cast<std::uint8_t>(std::lround(v[k] * 255)));
          } else if (m.samples == Samples::u16) {
            const auto q = static_cast<std::uint16_t>(std::lround(v[k] * 65535));
            // The sample's bytes are copied as they lie in memory, matching the native byte order
            // declared in the format.
            px.insert(px.end(), reinterpret_cast<const std::uint8_t*>(&q),
                      reinterpret_cast<const std::uint8_t*>(&q) + 2);
          } else {
            const auto q = static_cast<float>(v[k]);
            px.insert(px.end(), reinterpret_cast<const std::uint8_t*>(&q),
                      reinterpret_cast<const std::uint8_t*>(&q) + 4);
          }
        }
      }
    }
    // The header belongs to the settings and applies to the frame added next, so it is set before
    // the pixels.
    if (m.frames > 1) {
      JxlFrameHeader header;
      JxlEncoderInitFrameHeader(&header);
      header.duration = 1;
      JxlEncoderSetFrameHeader(settings, &header);
    }
    EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, px.data(), px.size()), JXL_ENC_SUCCESS);
  }
  // Must come after the last frame and before output is asked for, so that libjxl can mark that
  // frame as the last and finish the file.
  JxlEncoderCloseInput(enc);
  std::vector<std::uint8_t> out(4096);
  std::uint8_t* next = out.data();
  std::size_t avail = out.size();
  JxlEncoderStatus s;
  while ((s = JxlEncoderProcessOutput(enc, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
    // Resizing may move the buffer, so the position is kept as an offset and the pointer rebuilt.
    // With 4096 bytes used of 4096, the buffer grows to 8192 and 4096 are free again.
    const std::size_t used = next - out.data();
    out.resize(out.size() * 2);
    next = out.data() + used;
    avail = out.size() - used;
  }
  EXPECT_EQ(s, JXL_ENC_SUCCESS);
  // Cuts the unused tail, so the size is the file's own; the truncation test counts from it.
  out.resize(next - out.data());
  JxlEncoderDestroy(enc);
  return out;
}

bool decode(const std::vector<std::uint8_t>& bytes, Pixels& px) { return testing::decode_whole(bytes, px, kMargin); }

// The mean difference of a channel.
double mean_difference(const Pixels& px, const std::function<Rgb(int, int)>& expected) {
  double sum = 0;
  for (int y = 0; y < px.height; ++y) {
    for (int x = 0; x < px.width; ++x) {
      const Rgb a = pixel(px, x, y), b = expected(x, y);
      sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
  }
  // Averaged over the three channels: red alone off by 2 everywhere gives about 0.67. The picture
  // must not be empty, or this divides by zero.
  return sum / (3.0 * px.width * px.height);
}

TEST(Jxl, EachSampleKindDecodesToThePixelsItHolds) {
  struct Case {
    const char* what;
    Samples samples;
    bool lossless, container;
    // The largest difference allowed in any one place. Samples of 16 bits and floats get one
    // level, since they have to be reduced to 8 bits.
    int tolerance;
  };
  for (const Case& c :
       {Case{"8 bits", Samples::u8, true, false, 0}, Case{"16 bits", Samples::u16, true, false, 1},
        Case{"floats", Samples::f32, true, false, 1}, Case{"in the container", Samples::u8, true, true, 0},
        Case{"lossy", Samples::u8, false, false, 24}}) {
    Made m;
    m.w = 40, m.h = 24, m.samples = c.samples, m.lossless = c.lossless, m.container = c.container;
    // Ramps that stay within 0 to 1 at this size: blue goes from 0.25 to 0.25 + 62 / 126, about
    // 0.74.
    m.colour = [](int x, int y) { return Rgba{x / 39.0, y / 23.0, 0.25 + (x + y) / 126.0}; };
    const auto bytes = encode(m);
    Pixels px;
    ASSERT_TRUE(decode(bytes, px)) << c.what;
    const auto source = [&](int x, int y) { return eight_bits(m.colour(x, y)); };
    if (c.lossless) {
      EXPECT_LE(worst(px, source), c.tolerance) << c.what;
    } else {
      // Lossy: close on the whole, a few levels out at its edges.
      EXPECT_LE(mean_difference(px, source), 2.0) << c.what;
      EXPECT_LE(worst(px, source), c.tolerance) << c.what;
    }
  }
}

// libjxl's own decoding of a picture to sRGB, on its one-thread runner: the RGB of its RGBA.
std::vector<std::uint8_t> one_thread_reading(const std::vector<std::uint8_t>& bytes) {
  JxlDecoder* d = JxlDecoderCreate(nullptr);
  std::vector<std::uint8_t> rgba, rgb;
  const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  // A failed setup starts the loop as done, so the function returns no pixels and the caller's
  // comparison fails.
  bool done = JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
                  JXL_DEC_SUCCESS ||
              JxlDecoderSetInput(d, bytes.data(), bytes.size()) != JXL_DEC_SUCCESS;
  JxlDecoderCloseInput(d);
  while (!done) {
    const JxlDecoderStatus s = JxlDecoderProcessInput(d);
    // The wanted output colours have to be given at this event, before any pixels are made.
    if (s == JXL_DEC_COLOR_ENCODING) {
      JxlColorEncoding srgb;
      JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
      JxlDecoderSetPreferredColorProfile(d, &srgb);
    } else if (s == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      std::size_t size = 0;
      JxlDecoderImageOutBufferSize(d, &format, &size);
      rgba.resize(size);
      JxlDecoderSetImageOutBuffer(d, &format, rgba.data(), size);
    } else if (s == JXL_DEC_FULL_IMAGE) {
      // Drops each fourth byte, the alpha, and stops at the first full image.
      for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
      done = true;
    } else if (s != JXL_DEC_BASIC_INFO) {
      done = true;
    }
  }
  JxlDecoderDestroy(d);
  return rgb;
}

// A picture of several groups (libjxl's 256x256 tiles of work), whose decoding the program shares
// with a second thread where there are two cores: the pixels of libjxl's one-thread decoding, and a
// lossless picture's exact pixels.
TEST(Jxl, APictureOfSeveralGroupsIsTheOneThreadDecodingsOnTwo) {
  for (const bool lossless : {true, false}) {
    Made m;
    // At 256 pixels a side this makes 3 x 3 groups, the last column 188 wide and the last row 18
    // high, so partial groups are covered too.
    m.w = 700, m.h = 530, m.lossless = lossless;
    m.colour = [](int x, int y) {
      // A ramp in red, hard-edged 9 x 7 blocks in green and a scattered pattern in blue, so a
      // misplaced or missing group would show.
      return Rgba{x / 699.0, (x / 9 + y / 7) % 2 ? 0.9 : 0.1, ((x * 7 + y * 13) % 101) / 100.0};
    };
    const auto bytes = encode(m);
    Pixels px;
    ASSERT_TRUE(decode(bytes, px)) << lossless;
    // Comparing whole vectors checks the size as well, so an empty reading fails. It relies on
    // both having three bytes a pixel and no row padding.
    EXPECT_TRUE(px.rgb == one_thread_reading(bytes)) << (lossless ? "lossless" : "lossy");
    if (lossless) EXPECT_EQ(worst(px, [&](int x, int y) { return eight_bits(m.colour(x, y)); }), 0);
  }
}

TEST(Jxl, TransparencyIsComposedOverTheMarginColour) {
  for (const bool lossless : {true, false}) {
    Made m;
    m.w = 16, m.h = 8, m.alpha = true, m.lossless = lossless;
    // Four bands of four columns: opaque, half, fully transparent and a quarter.
    m.colour = [](int x, int) { return Rgba{0.8, 0.2, 0.6, x < 4 ? 1.0 : x < 8 ? 0.5 : x < 12 ? 0.0 : 0.25}; };
    Pixels px;
    ASSERT_TRUE(decode(encode(m), px));
    const int d = worst(px, [&](int x, int y) {
      const Rgba c = m.colour(x, y);
      // Straight alpha worked out in reals and rounded once. Red 0.8 is 204, so at half alpha over
      // a margin of 40 it becomes 122.
      return Rgb{int(std::lround(c.r * 255 * c.a + kMargin.r * (1 - c.a))),
                 int(std::lround(c.g * 255 * c.a + kMargin.g * (1 - c.a))),
                 int(std::lround(c.b * 255 * c.a + kMargin.b * (1 - c.a)))};
    });
    EXPECT_LE(d, lossless ? 1 : 6) << (lossless ? "lossless" : "lossy");
  }
}

TEST(Jxl, TheOrientationTurnsThePicture) {
  // Exif's orientations: where the stored picture's top-left corner (red) and top-right one (green)
  // end up on the screen.
  struct Case {
    int orientation;
    const char* top_left;
    const char* top_right;
  };
  // Orientation 6, for one, shows the 6 x 4 picture as 4 x 6, with red at (3, 0) and green at (3,
  // 5).
  const Case cases[] = {{1, "top-left", "top-right"},       {2, "top-right", "top-left"},
                        {3, "bottom-right", "bottom-left"}, {4, "bottom-left", "bottom-right"},
                        {5, "top-left", "bottom-left"},     {6, "top-right", "bottom-right"},
                        {7, "bottom-right", "top-right"},   {8, "bottom-left", "top-left"}};
  for (const Case& c : cases) {
    Made m;
    m.w = 6, m.h = 4, m.orientation = c.orientation;
    m.colour = [](int x, int y) {
      if (y == 0 && x == 0) return Rgba{1, 0, 0};
      if (y == 0 && x == 5) return Rgba{0, 1, 0};
      return Rgba{0.5, 0.5, 0.5};
    };
    Pixels px;
    ASSERT_TRUE(decode(encode(m), px)) << c.orientation;
    // Orientations 5 to 8 exchange width and height.
    EXPECT_EQ(px.width, c.orientation >= 5 ? 4 : 6);
    // Picks the corner by the words in its name: without "right" the column is 0, without "bottom"
    // the row is 0.
    const auto corner = [&](const std::string& where) {
      return pixel(px, where.find("right") != std::string::npos ? px.width - 1 : 0,
                   where.find("bottom") != std::string::npos ? px.height - 1 : 0);
    };
    EXPECT_EQ(corner(c.top_left), (Rgb{255, 0, 0})) << "orientation " << c.orientation;
    EXPECT_EQ(corner(c.top_right), (Rgb{0, 255, 0})) << "orientation " << c.orientation;
  }
}

TEST(Jxl, AnAnimationShowsItsFirstFrame) {
  Made m;
  m.frames = 3;
  Pixels px;
  ASSERT_TRUE(decode(encode(m), px));
  // The inverted second frame would fail at once: red at the top-left pixel is 0 in the first
  // frame and 255 in the second.
  EXPECT_LE(worst(px, [&](int x, int y) { return eight_bits(m.colour(x, y)); }), 0);
}

TEST(Jxl, ColoursAreShownAsTheirCodingMeansThem) {
  // Exact 8-bit levels, so storing the patch adds no rounding: what differs from the expected
  // colour comes from the conversion or the lossy coding.
  const Rgba patch{220 / 255.0, 40 / 255.0, 41 / 255.0};
  const auto colour_fixture = [](const char* name) { return read_file(fs::path(ZEL_FIXTURES_DIR) / "colour" / name); };
  struct Case {
    const char* what;
    bool lossless;
    JxlPrimaries primaries;
    std::vector<std::uint8_t> icc;
    Rgb shown;
    int tolerance;
  };
  const Case cases[] = {
      {"sRGB, lossless", true, JXL_PRIMARIES_SRGB, {}, {220, 40, 41}, 0},
      {"sRGB, lossy", false, JXL_PRIMARIES_SRGB, {}, {220, 40, 41}, 3},
      // As Little CMS's transicc converts Display P3's 220,40,41 to sRGB.
      {"Display P3, lossless", true, JXL_PRIMARIES_P3, {}, {240, 0, 23}, 1},
      {"Display P3, lossy", false, JXL_PRIMARIES_P3, {}, {240, 0, 23}, 3},
      {"a profile that swaps red and green",
       true,
       JXL_PRIMARIES_SRGB,
       colour_fixture("made-red-green-swapped.icc"),
       {40, 220, 41},
       1},
  };
  for (const Case& c : cases) {
    Made m;
    m.colour = [&](int, int) { return patch; };
    m.lossless = c.lossless, m.primaries = c.primaries, m.icc = c.icc;
    Pixels px;
    ASSERT_TRUE(decode(encode(m), px)) << c.what;
    // The picture is one flat colour, so a single pixel stands for all of it.
    EXPECT_LE(distance(pixel(px, 3, 3), c.shown), c.tolerance) << c.what << ": " << pixel(px, 3, 3);
  }
}

TEST(Jxl, PqPicturesAreToneMappedAsAvifsAre) {
  // One column for each brightness, which is why the picture is 4 wide. 203 nits is the usual
  // reference white for HDR.
  const double nits[] = {0, 50, 203, 10000};
  Made m;
  m.w = 4, m.h = 2, m.samples = Samples::u16;
  m.primaries = JXL_PRIMARIES_2100, m.transfer = JXL_TRANSFER_FUNCTION_PQ;
  m.colour = [&](int x, int) {
    const double s = pq_signal(nits[x]);
    return Rgba{s, s, s};
  };
  Pixels px;
  ASSERT_TRUE(decode(encode(m), px));
  // The 50 nits column is taken relative to 203 and put through sRGB's curve: 50 / 203 is about
  // 0.246, which gives 136. White at 203 is expected at 247, which leaves the levels above it for
  // brighter light up to 10000 nits.
  const int srgb50 = int(std::lround(255 * (1.055 * std::pow(50 / 203.0, 1 / 2.4) - 0.055)));
  const int expected[] = {0, srgb50, 247, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_LE(distance(pixel(px, x, 0), {expected[x], expected[x], expected[x]}), 1) << nits[x] << " nits";
  }
}

TEST(Jxl, TheFormatIsToldByItsFirstBytes) {
  Made bare, boxed;
  boxed.container = true;
  EXPECT_EQ(codecs::picture_format(encode(bare)), codecs::Format::jxl);
  EXPECT_EQ(codecs::picture_format(encode(boxed)), codecs::Format::jxl);
  // A JPEG's opening bytes share their first byte, 0xFF, with a bare JPEG XL codestream, so one
  // byte is not enough to tell.
  EXPECT_FALSE(codecs::is_jxl({0xFF, 0xD8, 0xFF}));
  // The container's signature less its last byte, 11 of 12: a beginning too short to hold the
  // whole signature must not match.
  EXPECT_FALSE(codecs::is_jxl({0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87}));
}

TEST(Jxl, ABrokenOrLyingFileIsRefusedOrShownNeverMore) {
  Made m;
  m.w = 64, m.h = 48;
  const auto bytes = encode(m);
  // Cuts within the opening bytes, halfway through and one byte short of the end.
  for (const std::size_t keep : {std::size_t{2}, std::size_t{8}, bytes.size() / 2, bytes.size() - 1}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    if (auto pic = open_picture(cut)) {
      Pixels px;
      pic->decode(pic->width(), pic->height(), px);  // either way, without a fault
    }
  }
  // A header announcing more than the pixel limits is refused before any decoding.
  Made big;
  // Just 40000 pixels, far fewer than other tests here decode, so it is the width and not the area
  // that has to be refused.
  big.w = 40000, big.h = 1;
  big.colour = [](int, int) { return Rgba{}; };
  EXPECT_EQ(open_picture(encode(big)), nullptr);
  // The estimate is pinned at 27 bytes a pixel, 82944 for this 64 x 48 picture; changing how the
  // decoder counts its memory means changing this number.
  EXPECT_EQ(codecs::jxl_working_bytes(bytes), 64u * 48 * 27);
  // Decoding twice gives the same pixels.
  auto pic = open_picture(bytes);
  ASSERT_TRUE(pic);
  Pixels first, second;
  ASSERT_TRUE(pic->decode(64, 48, first));
  ASSERT_TRUE(pic->decode(64, 48, second));
  EXPECT_EQ(first.rgb, second.rgb);
}

}  // namespace
}  // namespace zel::picture
