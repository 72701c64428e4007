// Colour profiles: the conversion against Little CMS's own command-line tool, each format converting
// from the profile it carries, sRGB costing nothing, PNG's gamma and its precedence, and profiles that
// cannot be used leaving the picture as stored.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "picture/codecs/colour.h"
#include "picture/codecs/decoders.h"
#include "picture/codecs/formats.h"
#include "picture_encoders.h"
#include "picture_testing.h"

namespace zel::picture {
namespace {

namespace fs = std::filesystem;
using namespace codecs;
using Bytes = std::vector<std::uint8_t>;
using testing::with_icc;

Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
Bytes profile(const char* name) { return read_file(fs::path(ZEL_FIXTURES_DIR) / "colour" / name); }

Bytes converted(const Bytes& icc, Samples samples, Bytes px) {
  auto c = icc_conversion(icc.data(), icc.size(), samples);
  if (!c) return {};
  convert_in_place(*c, px, px.size() / static_cast<std::size_t>(c->in_bytes()));
  return px;
}

int max_difference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 1000;
  int d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
  return d;
}

// Patches converted to sRGB by `transicc -t0 -b -s -q -n -i PROFILE -o '*sRGB'` (perceptual, black
// point compensation, clipped to the screen's range): Adobe RGB and Display P3 made to their
// definitions (tests/fixtures/colour/make_profiles.cpp) and Little CMS's own CMYK test profile, a
// press profile of tables (its inks given to transicc in percent: 20 % is 51).
TEST(ColourConversion, PatchesConvertAsLittleCmsOwnToolConvertsThem) {
  struct Case {
    const char* profile;
    Samples samples;
    Bytes in, want;
  };
  const Case cases[] = {
      {"made-adobe-rgb.icc",
       Samples::rgb8,
       {61, 140, 59, 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 200, 150, 100, 30, 60, 90, 255, 255, 255, 0, 0, 0},
       {0, 141, 49, 255, 0, 0, 0, 255, 0, 0, 0, 255, 129, 129, 129, 217, 151, 97, 0, 57, 91, 255, 255, 255, 0, 0, 0}},
      {"made-display-p3.icc",
       Samples::rgb8,
       {220, 40, 41, 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 240, 200, 50, 10, 20, 30, 255, 255, 255},
       {240, 0, 23, 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 248, 198, 0, 7, 20, 31, 255, 255, 255}},
      {"lcms2-test1-cmyk.icc",
       Samples::cmyk8,
       {0, 0,   0,  0,   255, 0, 0,   0,   0,  255, 0,   0,   0,   0,   255, 0, 0,   0,
        0, 255, 51, 102, 153, 0, 153, 102, 51, 51,  255, 255, 255, 255, 102, 0, 204, 0},
       {255, 255, 255, 0,   174, 239, 236, 0, 140, 255, 242, 0,   35, 31,
        32,  206, 157, 114, 95,  117, 144, 0, 0,   0,   163, 207, 98}},
  };
  for (const Case& c : cases) {
    EXPECT_LE(max_difference(converted(profile(c.profile), c.samples, c.in), c.want), 1) << c.profile;
  }
  // Adobe's inverted CMYK (0 = full ink) is the same inks.
  Bytes inverted = cases[2].in;
  for (auto& v : inverted) v = static_cast<std::uint8_t>(255 - v);
  EXPECT_LE(max_difference(converted(profile("lcms2-test1-cmyk.icc"), Samples::cmyk8_adobe, inverted), cases[2].want),
            1);
}

// ---------------------------------------------------------------------------------------------
// Pictures of each format, with and without a profile.

// Twelve patches of 8 x 8 in a row.
constexpr int kW = 96, kH = 8;
Bytes patches_rgba() {
  const std::uint8_t colours[12][4] = {{200, 40, 30, 255},  {30, 180, 60, 255},   {20, 40, 220, 255},
                                       {240, 240, 20, 255}, {128, 128, 128, 255}, {250, 250, 250, 255},
                                       {5, 5, 5, 255},      {90, 160, 200, 128},  {255, 0, 0, 64},
                                       {0, 255, 0, 200},    {120, 60, 30, 255},   {0, 0, 0, 0}};
  Bytes px;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) px.insert(px.end(), colours[x / 8], colours[x / 8] + 4);
  }
  return px;
}
Bytes rgb_of(const Bytes& rgba) {
  Bytes rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return rgb;
}

Bytes jpeg_of(const Bytes& rgb) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), kW, 0, kH, TJPF_RGB, &out, &size, TJSAMP_444, 100, 0);
  Bytes file(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return file;
}

Bytes be32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

Bytes png_chunk(const char* type, const Bytes& data) {
  Bytes c = be32(static_cast<std::uint32_t>(data.size()));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  const Bytes crc = be32(static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(data.size() + 4))));
  c.insert(c.end(), crc.begin(), crc.end());
  return c;
}
Bytes deflated(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}
Bytes iccp(const Bytes& icc) {
  Bytes data = {'I', 'C', 'C', 0, 0};
  const Bytes z = deflated(icc);
  data.insert(data.end(), z.begin(), z.end());
  return png_chunk("iCCP", data);
}

// An 8-bit PNG of w x h pixels of `channels` channels (1 grey, 3 RGB, 4 RGBA), with the chunks given
// before its image data.
Bytes png_of(const Bytes& samples, int w, int h, int channels, const std::vector<Bytes>& chunks) {
  const std::uint8_t type = channels == 1 ? 0 : channels == 3 ? 2 : 6;
  Bytes ihdr = be32(static_cast<std::uint32_t>(w));
  const Bytes hb = be32(static_cast<std::uint32_t>(h));
  ihdr.insert(ihdr.end(), hb.begin(), hb.end());
  ihdr.insert(ihdr.end(), {8, type, 0, 0, 0});
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    const auto row = samples.begin() + static_cast<std::ptrdiff_t>(y) * w * channels;
    raw.insert(raw.end(), row, row + w * channels);
  }
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& c : std::vector<Bytes>{png_chunk("IHDR", ihdr)}) png.insert(png.end(), c.begin(), c.end());
  for (const Bytes& c : chunks) png.insert(png.end(), c.begin(), c.end());
  for (const Bytes& c : {png_chunk("IDAT", deflated(raw)), png_chunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  return png;
}

void put_le(Bytes& b, std::uint32_t v, int n) {
  for (int k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
Bytes riff_chunk(const char* type, const Bytes& data) {
  Bytes c(type, type + 4);
  put_le(c, static_cast<std::uint32_t>(data.size()), 4);
  c.insert(c.end(), data.begin(), data.end());
  if (data.size() % 2) c.push_back(0);
  return c;
}
// A lossless WebP of the RGBA pixels, with the profile in an ICCP chunk when there is one.
// Lossless with its alpha, or (`lossy`) lossy RGB without one.
Bytes webp_of(const Bytes& rgba, const Bytes& icc, bool lossy = false) {
  std::uint8_t* out = nullptr;
  const std::size_t size = lossy ? WebPEncodeRGB(rgb_of(rgba).data(), kW, kH, kW * 3, 90, &out)
                                 : WebPEncodeLosslessRGBA(rgba.data(), kW, kH, kW * 4, &out);
  Bytes simple(out, out + size);
  WebPFree(out);
  if (icc.empty()) return simple;
  Bytes vp8x;
  put_le(vp8x, lossy ? 0x20 : 0x20 | 0x10, 4);  // ICC profile, alpha
  put_le(vp8x, kW - 1, 3);
  put_le(vp8x, kH - 1, 3);
  Bytes body = {'W', 'E', 'B', 'P'};
  for (const Bytes& c : {riff_chunk("VP8X", vp8x), riff_chunk("ICCP", icc)})
    body.insert(body.end(), c.begin(), c.end());
  body.insert(body.end(), simple.begin() + 12, simple.end());  // the VP8 or VP8L chunk
  Bytes file = {'R', 'I', 'F', 'F'};
  put_le(file, static_cast<std::uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// The margin colour has red equal to green, so that composing and swapping red with green commute.
constexpr testing::Rgb kMargin{90, 90, 200};

Bytes decoded(const Bytes& file) {
  auto pic = open_picture(file);
  if (!pic) return {};
  Pixels px;
  px.background = testing::colour_of(kMargin);
  if (!pic->decode(pic->width(), pic->height(), px)) return {};
  return testing::packed(px);
}

Bytes swapped(Bytes rgb) {
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 1]);
  return rgb;
}

// A profile whose primaries are sRGB's with red and green swapped: each format, converting from it,
// shows its picture with red and green swapped, transparency composed after the conversion. A
// conversion missed, or applied to premultiplied colours, shows here.
TEST(ColourProfiles, EachFormatConvertsFromTheProfileItCarries) {
  const Bytes swap = profile("made-red-green-swapped.icc");
  const Bytes rgba = patches_rgba();
  const Bytes jpeg = jpeg_of(rgb_of(rgba));
  struct Case {
    const char* name;
    Bytes plain, tagged;
  };
  const Case cases[] = {
      {"JPEG, one APP2 segment", jpeg, with_icc(jpeg, swap, 65000)},
      {"JPEG, the profile over five segments", jpeg, with_icc(jpeg, swap, 130)},
      {"PNG, RGB", png_of(rgb_of(rgba), kW, kH, 3, {}), png_of(rgb_of(rgba), kW, kH, 3, {iccp(swap)})},
      {"PNG, RGBA", png_of(rgba, kW, kH, 4, {}), png_of(rgba, kW, kH, 4, {iccp(swap)})},
      {"WebP lossless with alpha", webp_of(rgba, {}), webp_of(rgba, swap)},
      {"WebP lossy, opaque", webp_of(rgba, {}, true), webp_of(rgba, swap, true)},
  };
  for (const Case& c : cases) {
    const Bytes plain = decoded(c.plain), tagged = decoded(c.tagged);
    ASSERT_FALSE(plain.empty()) << c.name;
    ASSERT_FALSE(tagged.empty()) << c.name;
    EXPECT_LE(max_difference(tagged, swapped(plain)), 2) << c.name;
    EXPECT_GT(max_difference(tagged, plain), 100) << c.name;
  }
}

// A CMYK JPEG with a press profile shows the profile's colours for its inks; without one, the plain
// arithmetic of inks as before.
TEST(ColourProfiles, ACmykJpegIsConvertedThroughItsPressProfile) {
  const Bytes plain = testing::fixture("ycck-adobe-im.jpg");
  const Bytes press = profile("lcms2-test1-cmyk.icc");
  // The inks as libjpeg decodes them (inverted, as the file's Adobe segment says).
  Bytes inks;
  {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, plain.data(), static_cast<unsigned long>(plain.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    inks.resize(std::size_t(cinfo.output_width) * cinfo.output_height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = inks.data() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  }
  const Bytes want = converted(press, Samples::cmyk8_adobe, inks);
  ASSERT_FALSE(want.empty());
  const Bytes tagged = decoded(with_icc(plain, press, 60000));
  EXPECT_EQ(tagged, want);
  EXPECT_GT(max_difference(tagged, decoded(plain)), 20);
}

// A profile that is sRGB makes no conversion: Little CMS's own, and one with its curve as a table of
// 1024 points, as many sRGB profiles store it. A Display P3 profile, for contrast, makes one.
TEST(ColourProfiles, AnSrgbProfileMakesNoConversion) {
  const auto saved = [](cmsHPROFILE p) {
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    Bytes b(n);
    cmsSaveProfileToMem(p, b.data(), &n);
    cmsCloseProfile(p);
    return b;
  };
  const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* parametric = cmsBuildParametricToneCurve(nullptr, 4, params);
  std::vector<cmsUInt16Number> points(1024);
  for (int i = 0; i < 1024; ++i) {
    points[i] = static_cast<cmsUInt16Number>(std::lround(cmsEvalToneCurveFloat(parametric, i / 1023.0f) * 65535));
  }
  cmsToneCurve* table = cmsBuildTabulatedToneCurve16(nullptr, 1024, points.data());
  cmsToneCurve* curves[3] = {table, table, table};
  const cmsCIExyY d65{0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  const Bytes tabulated = saved(cmsCreateRGBProfile(&d65, &primaries, curves));
  cmsFreeToneCurve(parametric);
  cmsFreeToneCurve(table);
  for (const Bytes& srgb : {saved(cmsCreate_sRGBProfile()), tabulated}) {
    bool usable = false;
    EXPECT_EQ(icc_conversion(srgb.data(), srgb.size(), Samples::rgb8, &usable), nullptr);
    EXPECT_TRUE(usable);
  }
  const Bytes p3 = profile("made-display-p3.icc");
  EXPECT_NE(icc_conversion(p3.data(), p3.size(), Samples::rgb8), nullptr);
}

// Profiles that cannot be used give no conversion, and a picture carrying one is shown as stored:
// broken, cut short, lying about their tags, beyond the size limit, of other pixels than the
// picture's, and one whose tables would take more memory than a conversion may.
TEST(ColourProfiles, AProfileThatCannotBeUsedLeavesThePictureAsStored) {
  const Bytes p3 = profile("made-display-p3.icc");
  const Bytes press = profile("lcms2-test1-cmyk.icc");
  Bytes cut(p3.begin(), p3.begin() + 300);
  Bytes lying = p3;  // its tag count
  lying[128] = lying[129] = lying[130] = lying[131] = 0xFF;
  Bytes garbage(4000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  Bytes huge = p3;
  huge.resize(kMaxProfileBytes + 1);
  const Bytes h = be32(static_cast<std::uint32_t>(huge.size()));
  std::copy(h.begin(), h.end(), huge.begin());
  // A CMYK-to-Lab table of 120 points a side: 120^4 entries of 3 channels, 1.2 GB in Little CMS's
  // 16 bits, declared in a file of 15 KB.
  Bytes hungry;
  {
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 7, 4, 3, nullptr));
    cmsWriteTag(p, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    hungry.resize(n);
    cmsSaveProfileToMem(p, hungry.data(), &n);
    cmsCloseProfile(p);
    // The table's points a side, byte 10 of its 'mft2' tag, raised from 7 to 120.
    const Bytes type = {'m', 'f', 't', '2'};
    auto at = std::search(hungry.begin(), hungry.end(), type.begin(), type.end());
    ASSERT_NE(at, hungry.end());
    ASSERT_EQ(at[10], 7);
    at[10] = 120;
  }
  struct Case {
    const char* name;
    Bytes icc;
    Samples samples;
  };
  const Case cases[] = {
      {"empty", {}, Samples::rgb8},
      {"not a profile", garbage, Samples::rgb8},
      {"cut short", cut, Samples::rgb8},
      {"declaring 4 billion tags", lying, Samples::rgb8},
      {"beyond the size limit", huge, Samples::rgb8},
      {"a CMYK profile on RGB pixels", press, Samples::rgb8},
      {"an RGB profile on CMYK pixels", p3, Samples::cmyk8},
      {"an RGB profile on grey pixels", p3, Samples::grey_rgb8},
      {"tables beyond the memory of a conversion", hungry, Samples::cmyk8},
  };
  const Bytes rgba = patches_rgba();
  const Bytes jpeg = jpeg_of(rgb_of(rgba));
  const Bytes plain_jpeg = decoded(jpeg), plain_png = decoded(png_of(rgba, kW, kH, 4, {}));
  for (const Case& c : cases) {
    bool usable = true;
    EXPECT_EQ(icc_conversion(c.icc.data(), c.icc.size(), c.samples, &usable), nullptr) << c.name;
    EXPECT_FALSE(usable) << c.name;
    if (c.samples != Samples::rgb8 || c.icc.empty()) continue;
    EXPECT_EQ(decoded(with_icc(jpeg, c.icc, 65000)), plain_jpeg) << c.name;
    EXPECT_EQ(decoded(png_of(rgba, kW, kH, 4, {iccp(c.icc)})), plain_png) << c.name;
  }
}

// The pieces of a JPEG's profile are joined by their numbers, whatever their order in the file; a
// set with a piece missing, numbered twice, numbered 0 or beyond the count is no profile.
TEST(ColourProfiles, AJpegsProfilePiecesAreJoinedByTheirNumbers) {
  const Bytes p3 = profile("made-display-p3.icc");  // 592 bytes: 5 pieces of 130
  const Bytes jpeg = jpeg_of(rgb_of(patches_rgba()));
  struct Case {
    const char* name;
    std::vector<int> order;
    bool whole;
  };
  const Case cases[] = {
      {"in order", {1, 2, 3, 4, 5}, true},    {"reversed", {5, 4, 3, 2, 1}, true},
      {"one missing", {1, 2, 4, 5}, false},   {"one twice", {1, 2, 2, 3, 4, 5}, false},
      {"numbered 0", {0, 1, 2, 3, 4}, false}, {"beyond the count", {1, 2, 3, 4, 6}, false},
  };
  for (const Case& c : cases) {
    Bytes file = with_icc(jpeg, p3, 130, c.order);
    EXPECT_EQ(jpeg_icc_profile(file), c.whole ? p3 : Bytes{}) << c.name;
  }
}

// A PNG's colour chunks, as browsers read them: a gamma other than sRGB's is converted from (a grey
// of 214 stored linear is shown 236), one within 5 % of 1/2.2 is sRGB; an sRGB chunk or a usable
// profile overrides the gamma, an unusable profile does not; the primaries of a cHRM count.
TEST(ColourProfiles, APngsGammaAndChromaticitiesAreHonouredAsBrowsersHonourThem) {
  const auto gama = [](std::uint32_t g) { return png_chunk("gAMA", be32(g)); };
  const auto chrm = [](std::vector<std::uint32_t> v) {
    Bytes d;
    for (std::uint32_t x : v) {
      const Bytes b = be32(x);
      d.insert(d.end(), b.begin(), b.end());
    }
    return png_chunk("cHRM", d);
  };
  const Bytes swap_chrm = chrm({31270, 32900, 30000, 60000, 64000, 33000, 15000, 6000});
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    Bytes stored, shown;
  };
  const Case cases[] = {
      {"linear grey", {gama(100000)}, {214, 214, 214}, {236, 236, 236}},
      {"linear colour", {gama(100000)}, {214, 50, 0}, {236, 122, 0}},
      {"gamma 1/2.2", {gama(45455)}, {214, 50, 0}, {214, 50, 0}},
      {"gamma 0.45, near enough", {gama(45000)}, {214, 50, 0}, {214, 50, 0}},
      {"gamma 0", {gama(0)}, {214, 50, 0}, {214, 50, 0}},
      {"sRGB chunk over a linear gamma", {png_chunk("sRGB", {0}), gama(100000)}, {214, 50, 0}, {214, 50, 0}},
      {"a broken profile leaves the gamma", {iccp({1, 2, 3}), gama(100000)}, {214, 50, 0}, {236, 122, 0}},
      {"a linear gamma with red and green swapped", {gama(100000), swap_chrm}, {214, 50, 0}, {122, 236, 0}},
  };
  for (const Case& c : cases) {
    Bytes px;
    for (int i = 0; i < 4; ++i) px.insert(px.end(), c.stored.begin(), c.stored.end());
    const Bytes got = decoded(png_of(px, 2, 2, 3, c.chunks));
    ASSERT_EQ(got.size(), 12u) << c.name;
    EXPECT_LE(max_difference(Bytes(got.begin(), got.begin() + 3), c.shown), 1) << c.name;
  }
  // A grey profile of linear light on grey pixels, 8 and 16 bits: the same 236.
  {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    Bytes grey_icc(n);
    cmsSaveProfileToMem(p, grey_icc.data(), &n);
    cmsCloseProfile(p);
    const Bytes got8 = decoded(png_of({214, 214}, 2, 1, 1, {iccp(grey_icc)}));
    EXPECT_LE(max_difference(got8, {236, 236, 236, 236, 236, 236}), 1);
    // Four 8-bit samples of 214 read as two of 16 bits (214 * 257): the IHDR's width and depth
    // rewritten, and its CRC.
    Bytes png16 = png_of({214, 214, 214, 214}, 4, 1, 1, {iccp(grey_icc)});
    png16[19] = 2;
    png16[24] = 16;
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png16.data() + 12, 17));
    for (int k = 0; k < 4; ++k) png16[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    const Bytes got16 = decoded(png16);
    EXPECT_LE(max_difference(got16, {236, 236, 236, 236, 236, 236}), 1);
  }
  // A usable profile wins over the gamma.
  const Bytes p3 = profile("made-display-p3.icc");
  const Bytes got = decoded(png_of({220, 40, 41, 220, 40, 41}, 2, 1, 3, {iccp(p3), gama(100000)}));
  EXPECT_LE(max_difference(got, {240, 0, 23, 240, 0, 23}), 1);
}

}  // namespace
}  // namespace zel::picture
