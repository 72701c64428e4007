// Conversions to sRGB through Little CMS.
//
// Rendering intent: perceptual, with black point compensation. That is what colour-managed viewers
// show: browsers and the system's photo viewer read a profile's perceptual table (A2B0) where it has
// one, and a matrix profile (a camera's Adobe RGB, a phone's Display P3) converts the same under every
// intent but the absolute one. Black point compensation maps the deepest black of a press profile
// (a CMYK photo's paper and ink, far from the screen's black) onto the screen's black, as photo
// editors do by default, so that a CMYK picture does not look washed out; between two matrix
// profiles, both black at 0, it changes nothing.
//
// Each conversion has a Little CMS context of its own whose allocations are counted: past
// kMaxColourMemory they fail, and Little CMS gives up on the profile (no conversion) rather than the
// process running out of memory on a hostile profile. Its error messages go nowhere.
#include "picture/codecs/colour.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zel::picture::codecs {
namespace {

// Allocations of one context, counted against kMaxColourMemory. Each block carries its size in front.
struct Budget {
  std::size_t used = 0;
};
constexpr std::size_t kHeader = 16;  // keeps the blocks aligned as malloc's are

void* budget_malloc(cmsContext ctx, cmsUInt32Number size) {
  auto* budget = static_cast<Budget*>(cmsGetContextUserData(ctx));
  if (budget && (size > kMaxColourMemory || budget->used > kMaxColourMemory - size)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  if (budget) budget->used += size;
  return block + kHeader;
}

void budget_free(cmsContext ctx, void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  cmsUInt32Number size = 0;
  std::memcpy(&size, block, sizeof size);
  if (auto* budget = static_cast<Budget*>(cmsGetContextUserData(ctx))) budget->used -= size;
  std::free(block);
}

void* budget_realloc(cmsContext ctx, void* p, cmsUInt32Number size) {
  void* fresh = budget_malloc(ctx, size);
  if (!fresh || !p) return fresh;
  cmsUInt32Number old = 0;
  std::memcpy(&old, static_cast<unsigned char*>(p) - kHeader, sizeof old);
  std::memcpy(fresh, p, std::min(old, size));
  budget_free(ctx, p);
  return fresh;
}

cmsPluginMemHandler budget_plugin() {
  cmsPluginMemHandler plugin{};
  plugin.base.Magic = cmsPluginMagicNumber;
  plugin.base.ExpectedVersion = 2000;
  plugin.base.Type = cmsPluginMemHandlerSig;
  plugin.MallocPtr = &budget_malloc;
  plugin.FreePtr = &budget_free;
  plugin.ReallocPtr = &budget_realloc;
  return plugin;
}

// A context with its budget; the budget outlives the context.
struct Context {
  Budget budget;
  cmsContext ctx = nullptr;
  Context() {
    static cmsPluginMemHandler plugin = budget_plugin();
    ctx = cmsCreateContext(&plugin, &budget);
    if (ctx) cmsSetLogErrorHandlerTHR(ctx, nullptr);
  }
  ~Context() {
    if (ctx) cmsDeleteContext(ctx);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

struct Profile {
  cmsHPROFILE p = nullptr;
  explicit Profile(cmsHPROFILE h) : p(h) {}
  ~Profile() {
    if (p) cmsCloseProfile(p);
  }
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
};

bool has_alpha(Samples s) {
  return s == Samples::rgba8 || s == Samples::rgba16 || s == Samples::grey_rgba8 || s == Samples::grey_rgba16;
}
bool is_grey(Samples s) { return s == Samples::grey_rgb8 || s == Samples::grey_rgba8 || s == Samples::grey_rgba16; }
bool is_cmyk(Samples s) { return s == Samples::cmyk8 || s == Samples::cmyk8_adobe; }
bool is_wide(Samples s) { return s == Samples::rgba16 || s == Samples::grey_rgba16; }

int bytes_in(Samples s) {
  switch (s) {
    case Samples::rgb8:
    case Samples::grey_rgb8:
      return 3;
    case Samples::rgba16:
    case Samples::grey_rgba16:
      return 8;
    default:
      return 4;
  }
}
int bytes_out(Samples s) { return has_alpha(s) ? 4 : 3; }

// The colour-space signature a profile must have to describe these pixels.
cmsColorSpaceSignature space_of(Samples s) {
  if (is_grey(s)) return cmsSigGrayData;
  if (is_cmyk(s)) return cmsSigCmykData;
  return cmsSigRgbData;
}

// 16 bits to 8, rounded, as Little CMS converts its own alpha.
inline std::uint8_t to8(std::uint16_t v) { return static_cast<std::uint8_t>((v * 65281u + 8388608u) >> 24); }

// Colour pictures through a Little CMS transform, a stretch of pixels at a time.
class TransformConversion final : public ColourConversion {
 public:
  TransformConversion(std::unique_ptr<Context> context, cmsHTRANSFORM transform, Samples samples)
      : context_(std::move(context)), transform_(transform), samples_(samples) {}
  ~TransformConversion() override { cmsDeleteTransform(transform_); }
  int in_bytes() const override { return bytes_in(samples_); }
  int out_bytes() const override { return bytes_out(samples_); }
  void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const override {
    // Through a buffer of its own: where out is in, a stretch's output ends before the next stretch's
    // input begins, as no pixel grows.
    constexpr std::size_t kStretch = 4096;
    std::uint8_t buffer[kStretch * 4];
    const std::size_t ib = static_cast<std::size_t>(in_bytes()), ob = static_cast<std::size_t>(out_bytes());
    for (std::size_t done = 0; done < pixels;) {
      const std::size_t n = std::min(kStretch, pixels - done);
      cmsDoTransform(transform_, in + done * ib, buffer, static_cast<cmsUInt32Number>(n));
      std::memmove(out + done * ob, buffer, n * ob);
      done += n;
    }
  }

 private:
  std::unique_ptr<Context> context_;
  cmsHTRANSFORM transform_;
  Samples samples_;
};

// Grey pictures held as R = G = B: a table from each grey level to its sRGB colour, made by the
// transform once.
class GreyConversion final : public ColourConversion {
 public:
  GreyConversion(std::vector<std::uint8_t> table, Samples samples) : table_(std::move(table)), samples_(samples) {}
  int in_bytes() const override { return bytes_in(samples_); }
  int out_bytes() const override { return bytes_out(samples_); }
  void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const override {
    const std::size_t ib = static_cast<std::size_t>(in_bytes()), ob = static_cast<std::size_t>(out_bytes());
    const bool wide = is_wide(samples_), alpha = has_alpha(samples_);
    for (std::size_t i = 0; i < pixels; ++i, in += ib, out += ob) {
      std::size_t level = in[0];
      std::uint8_t a = 255;
      if (wide) {
        std::uint16_t g = 0, a16 = 0;
        std::memcpy(&g, in, 2);
        std::memcpy(&a16, in + 6, 2);
        level = g;
        a = to8(a16);
      } else if (alpha) {
        a = in[3];
      }
      // Read whole before written: in place, pixel i's output overlaps pixel i's own input only.
      std::memcpy(out, &table_[3 * level], 3);
      if (alpha) out[3] = a;
    }
  }

 private:
  std::vector<std::uint8_t> table_;
  Samples samples_;
};

cmsUInt32Number input_format(Samples s) {
  switch (s) {
    case Samples::rgb8:
      return TYPE_RGB_8;
    case Samples::rgba8:
      return TYPE_RGBA_8;
    case Samples::rgba16:
      return TYPE_RGBA_16;
    case Samples::cmyk8:
      return TYPE_CMYK_8;
    case Samples::cmyk8_adobe:
      return TYPE_CMYK_8_REV;
    case Samples::grey_rgb8:
    case Samples::grey_rgba8:
      return TYPE_GRAY_8;
    case Samples::grey_rgba16:
      return TYPE_GRAY_16;
  }
  return 0;
}

// sRGB's curve at x, in [0, 1].
double srgb_curve(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }

// True when a profile is sRGB in all but its name: a matrix profile (with no table that a perceptual
// conversion would take instead) whose primaries and curves are sRGB's, as far as 8-bit pixels tell.
bool is_srgb(cmsHPROFILE p, cmsHPROFILE srgb) {
  if (cmsGetColorSpace(p) != cmsSigRgbData || !cmsIsMatrixShaper(p)) return false;
  for (const cmsTagSignature table : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigDToB0Tag}) {
    if (cmsIsTag(p, table)) return false;
  }
  for (const cmsTagSignature t : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
    const auto* have = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, t));
    const auto* want = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb, t));
    if (!have || !want) return false;
    if (std::fabs(have->X - want->X) > 0.002 || std::fabs(have->Y - want->Y) > 0.002 ||
        std::fabs(have->Z - want->Z) > 0.002) {
      return false;
    }
  }
  for (const cmsTagSignature t : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(p, t));
    if (!curve) return false;
    for (int i = 0; i <= 64; ++i) {
      const double x = i / 64.0;
      if (std::fabs(cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(x)) - srgb_curve(x)) > 0.5 / 255) {
        return false;
      }
    }
  }
  return true;
}

// False for a profile Little CMS would build its conversion from by undefined arithmetic: a colorant
// table with no colour (copied as a list of none, a null copy); matrix primaries beyond any real
// colour's, or a black point brighter than mid grey (black point compensation then scales by
// nearly 1 / 0), either of which takes the joined matrix beyond its fixed-point range.
bool sane_for_conversion(cmsHPROFILE p) {
  if (cmsIsTag(p, cmsSigColorantTableTag)) {
    const auto* list = static_cast<const cmsNAMEDCOLORLIST*>(cmsReadTag(p, cmsSigColorantTableTag));
    if (!list || cmsNamedColorCount(list) == 0) return false;
  }
  if (cmsGetColorSpace(p) == cmsSigRgbData && cmsIsMatrixShaper(p)) {
    for (const cmsTagSignature t : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
      const auto* c = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, t));
      constexpr double kLimit = 16;  // real primaries lie within 0 to about 1.1
      if (c && !(std::fabs(c->X) <= kLimit && std::fabs(c->Y) <= kLimit && std::fabs(c->Z) <= kLimit)) return false;
    }
  }
  cmsCIEXYZ black{};
  if (cmsDetectBlackPoint(&black, p, INTENT_PERCEPTUAL, 0) && !(std::isfinite(black.Y) && black.Y <= 0.5)) return false;
  return true;
}

// The conversion from an opened profile (of the context's), or nullptr; `usable` as icc_conversion
// sets it.
std::unique_ptr<ColourConversion> conversion_from(std::unique_ptr<Context> context, cmsHPROFILE opened, Samples samples,
                                                  bool& usable) {
  usable = false;
  const Profile in(opened);
  if (!in.p || cmsGetColorSpace(in.p) != space_of(samples)) return nullptr;
  const cmsProfileClassSignature kind = cmsGetDeviceClass(in.p);
  if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass) return nullptr;
  const Profile srgb(cmsCreate_sRGBProfileTHR(context->ctx));
  if (!srgb.p) return nullptr;
  if (is_srgb(in.p, srgb.p)) {
    usable = true;
    return nullptr;
  }
  // After the sRGB test, which costs no transform: finding the black point builds one.
  if (!sane_for_conversion(in.p)) return nullptr;
  cmsUInt32Number flags =
      cmsFLAGS_BLACKPOINTCOMPENSATION | (has_alpha(samples) && !is_grey(samples) ? cmsFLAGS_COPY_ALPHA : 0);
#ifdef ZEL_FUZZ_GRID_POINTS
  // The fuzz build's bound: the transform Little CMS optimises into a table is sampled on a grid of
  // ZEL_FUZZ_GRID_POINTS a side, not its own 33 (17 for CMYK), which was most of fuzz_icc's time.
  // The same code reads, samples and evaluates the profile's pipeline, at fewer points.
  flags |= cmsFLAGS_GRIDPOINTS(ZEL_FUZZ_GRID_POINTS);
#endif
  const cmsUInt32Number out_format = has_alpha(samples) && !is_grey(samples) ? TYPE_RGBA_8 : TYPE_RGB_8;
  const cmsHTRANSFORM transform =
      cmsCreateTransformTHR(context->ctx, in.p, input_format(samples), srgb.p, out_format, INTENT_PERCEPTUAL, flags);
  if (!transform) return nullptr;
  usable = true;
  if (!is_grey(samples)) return std::make_unique<TransformConversion>(std::move(context), transform, samples);
  // Every grey level once, through the transform, into the table.
  const std::size_t levels = is_wide(samples) ? 65536 : 256;
  std::vector<std::uint8_t> table(levels * 3);
  if (is_wide(samples)) {
    std::vector<std::uint16_t> grey(levels);
    for (std::size_t i = 0; i < levels; ++i) grey[i] = static_cast<std::uint16_t>(i);
    cmsDoTransform(transform, grey.data(), table.data(), static_cast<cmsUInt32Number>(levels));
  } else {
    std::uint8_t grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = static_cast<std::uint8_t>(i);
    cmsDoTransform(transform, grey, table.data(), 256);
  }
  cmsDeleteTransform(transform);
  return std::make_unique<GreyConversion>(std::move(table), samples);
}

// x and y of a chromaticity stored times 100000, when it can be one.
bool chromaticity(std::uint32_t x, std::uint32_t y, double& out_x, double& out_y) {
  if (x == 0 || y == 0 || x + std::uint64_t{y} > 100000) return false;
  out_x = x / 100000.0;
  out_y = y / 100000.0;
  return true;
}

// sRGB's (BT.709's) white, red, green and blue, x and y each.
constexpr double kSrgbChromaticities[8] = {0.3127, 0.3290, 0.640, 0.330, 0.300, 0.600, 0.150, 0.060};

// The conversion of pixels laid out as `samples` from an RGB space of these chromaticities (white,
// red, green, blue) whose three channels follow `curve` (of the context's; freed here). sRGB's
// primaries stand in for chromaticities that make no space (on one line).
std::unique_ptr<ColourConversion> rgb_space_conversion(std::unique_ptr<Context> context, const double (&xy)[8],
                                                       cmsToneCurve* curve, Samples samples) {
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE made = nullptr;
  for (const double* c : {&xy[0], &kSrgbChromaticities[0]}) {
    const cmsCIExyY white{c[0], c[1], 1.0};
    const cmsCIExyYTRIPLE rgb{{c[2], c[3], 1.0}, {c[4], c[5], 1.0}, {c[6], c[7], 1.0}};
    if ((made = cmsCreateRGBProfileTHR(context->ctx, &white, &rgb, curves))) break;
  }
  cmsFreeToneCurve(curve);
  bool usable = false;
  return conversion_from(std::move(context), made, samples, usable);
}

}  // namespace

std::unique_ptr<ColourConversion> icc_conversion(const std::uint8_t* icc, std::size_t n, Samples samples,
                                                 bool* usable) {
  bool read = false;
  if (usable) *usable = false;
  if (!icc || n < 128 || n > kMaxProfileBytes) return nullptr;
  auto context = std::make_unique<Context>();
  if (!context->ctx) return nullptr;
  cmsHPROFILE opened = cmsOpenProfileFromMemTHR(context->ctx, icc, static_cast<cmsUInt32Number>(n));
  auto conversion = conversion_from(std::move(context), opened, samples, read);
  if (usable) *usable = read;
  return conversion;
}

std::unique_ptr<ColourConversion> png_gamma_conversion(std::uint32_t gama, const std::uint32_t* chrm, Samples samples) {
  constexpr double kSrgbGamma = 100000 / 2.2;
  if (is_cmyk(samples) || gama == 0 || std::fabs(gama / kSrgbGamma - 1) < 0.05) return nullptr;
  const double exponent = 100000.0 / gama;  // decoding: light = sample ^ exponent
  if (exponent < 0.1 || exponent > 10) return nullptr;
  // sRGB's primaries and white, unless the cHRM gives a real set.
  double xy[8];
  std::copy(std::begin(kSrgbChromaticities), std::end(kSrgbChromaticities), xy);
  if (chrm) {
    double given[8];
    bool real = true;
    for (int k = 0; k < 8; k += 2) real = real && chromaticity(chrm[k], chrm[k + 1], given[k], given[k + 1]);
    if (real) std::copy(std::begin(given), std::end(given), xy);
  }
  auto context = std::make_unique<Context>();
  if (!context->ctx) return nullptr;
  cmsToneCurve* curve = cmsBuildGamma(context->ctx, exponent);
  if (!curve) return nullptr;
  // The picture's colours as an RGB profile; grey pictures take its neutral axis.
  const Samples as_colour = samples == Samples::grey_rgb8     ? Samples::rgb8
                            : samples == Samples::grey_rgba8  ? Samples::rgba8
                            : samples == Samples::grey_rgba16 ? Samples::rgba16
                                                              : samples;
  return rgb_space_conversion(std::move(context), xy, curve, as_colour);
}

bool cicp_chromaticities(int primaries, double (&xy)[8]) {
  constexpr double d65x = 0.3127, d65y = 0.3290, cx = 0.310, cy = 0.316;
  static constexpr struct {
    int code;
    double xy[8];
  } kTable[] = {
      {4, {cx, cy, 0.67, 0.33, 0.21, 0.71, 0.14, 0.08}},               // BT.470 System M
      {5, {d65x, d65y, 0.64, 0.33, 0.29, 0.60, 0.15, 0.06}},           // BT.470 System B, G; BT.601 625
      {6, {d65x, d65y, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070}},     // BT.601 525, SMPTE 170M
      {7, {d65x, d65y, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070}},     // SMPTE 240M
      {8, {cx, cy, 0.681, 0.319, 0.243, 0.692, 0.145, 0.049}},         // generic film
      {9, {d65x, d65y, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046}},     // BT.2020, BT.2100
      {11, {0.314, 0.351, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060}},  // DCI-P3
      {12, {d65x, d65y, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060}},    // Display P3
      {22, {d65x, d65y, 0.630, 0.340, 0.295, 0.605, 0.155, 0.077}},    // EBU Tech 3213-E
  };
  if (primaries == cicp::kBt709) {  // and sRGB
    std::copy(std::begin(kSrgbChromaticities), std::end(kSrgbChromaticities), xy);
    return true;
  }
  for (const auto& row : kTable) {
    if (row.code == primaries) {
      std::copy(std::begin(row.xy), std::end(row.xy), xy);
      return true;
    }
  }
  return false;
}

std::unique_ptr<ColourConversion> cicp_conversion(int primaries, int transfer, Samples samples) {
  if (is_cmyk(samples) || transfer == cicp::kTransferPq || transfer == cicp::kTransferHlg) return nullptr;
  // The curve: a plain power for gamma 2.2 (4), 2.8 (5) and linear (8); sRGB's for the rest, which
  // BT.709's family of camera curves is shown as.
  const double exponent = transfer == 4 ? 2.2 : transfer == 5 ? 2.8 : transfer == 8 ? 1.0 : 0.0;
  double xy[8];
  if (primaries == cicp::kBt709 || !cicp_chromaticities(primaries, xy)) {
    if (exponent == 0.0) return nullptr;  // sRGB itself
    cicp_chromaticities(cicp::kBt709, xy);
  }
  auto context = std::make_unique<Context>();
  if (!context->ctx) return nullptr;
  cmsToneCurve* curve = nullptr;
  if (exponent > 0) {
    curve = cmsBuildGamma(context->ctx, exponent);
  } else {
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    curve = cmsBuildParametricToneCurve(context->ctx, 4, srgb);
  }
  if (!curve) return nullptr;
  return rgb_space_conversion(std::move(context), xy, curve, samples);
}

void convert_in_place(const ColourConversion& conversion, std::vector<std::uint8_t>& px, std::size_t pixels) {
  conversion.convert(px.data(), px.data(), pixels);
  px.resize(pixels * static_cast<std::size_t>(conversion.out_bytes()));
}

namespace {

class RowsThrough final : public RowConversion {
 public:
  explicit RowsThrough(std::unique_ptr<ColourConversion> conversion) : conversion_(std::move(conversion)) {}
  void convert_row(std::uint8_t* rgb, int width) const override {
    conversion_->convert(rgb, rgb, static_cast<std::size_t>(width));
  }

 private:
  std::unique_ptr<ColourConversion> conversion_;
};

}  // namespace

std::shared_ptr<const RowConversion> row_conversion(std::unique_ptr<ColourConversion> conversion) {
  if (!conversion) return nullptr;
  return std::make_shared<RowsThrough>(std::move(conversion));
}

}  // namespace zel::picture::codecs
