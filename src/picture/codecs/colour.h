// Colours as a picture's own profile means them, shown on an sRGB screen: the ICC profile a JPEG,
// PNG, WebP or AVIF carries, a PNG's gamma and chromaticities, or an AVIF's coded primaries and
// transfer, turned into a conversion to sRGB through Little CMS; HDR pictures tone-mapped by a rule
// of our own. The decoders convert their pixels before anything else touches them (composing over
// the margin colour, orientation, resampling).
//
// A picture without a profile, or with one that is sRGB, gets no conversion at all: it costs nothing.
// A profile that is broken, hostile, larger than kMaxProfileBytes, of another colour space than the
// pixels, or one Little CMS cannot build a conversion from, gives no conversion either: the picture is
// shown as stored, as before profiles were read, never refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/picture.h"

namespace zel::picture::codecs {

// The pixels a conversion takes, as a decoder holds them. Grey pictures are held as colour ones,
// R = G = B, and take a grey profile; the 16-bit layouts are in the machine's byte order.
enum class Samples {
  rgb8,         // R G B
  rgba8,        // R G B A, straight alpha
  rgba16,       // R G B A, 16 bits each
  grey_rgb8,    // grey as R G B
  grey_rgba8,   // grey as R G B A
  grey_rgba16,  // grey as R G B A, 16 bits each
  cmyk8,        // C M Y K, 255 = full ink
  cmyk8_adobe,  // C M Y K inverted, 0 = full ink, as Adobe's programs store it (APP14 "Adobe")
};

// Larger profiles are not read (the largest press profiles in use are a few megabytes).
constexpr std::size_t kMaxProfileBytes = std::size_t{8} << 20;
// What Little CMS may allocate for one conversion, profiles and tables together.
constexpr std::size_t kMaxColourMemory = std::size_t{64} << 20;

class ColourConversion {
 public:
  virtual ~ColourConversion() = default;
  // Bytes a pixel in and out: the output is 8 bits a channel, R G B, with the alpha (to 8 bits) of
  // the layouts that have one.
  virtual int in_bytes() const = 0;
  virtual int out_bytes() const = 0;
  // `pixels` pixels at `in` converted to `out`; out may be in (the output is never longer), or any
  // buffer that does not overlap in.
  virtual void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const = 0;
};

// The conversion of pixels laid out as `samples` under the ICC profile of n bytes at `icc`; nullptr
// where none is wanted or none can be made (see the top of this file). `usable`, when given, tells
// the two apart: true for a profile that describes these pixels (sRGB included), false for one that
// cannot be used.
std::unique_ptr<ColourConversion> icc_conversion(const std::uint8_t* icc, std::size_t n, Samples samples,
                                                 bool* usable = nullptr);

// A PNG's gAMA (the encoding exponent times 100000) and, when `chrm` is not null, its cHRM (white
// point, red, green and blue, x and y each, times 100000), as colour-managed browsers read them: a
// gamma within 5 % of 1/2.2 is sRGB's (no conversion); otherwise the samples are decoded by the
// power the gamma gives and shown through sRGB's curve, from the primaries of the cHRM (sRGB's where
// there is none, or it is not a real set of primaries). nullptr for a gamma of 0 or beyond any real
// one.
std::unique_ptr<ColourConversion> png_gamma_conversion(std::uint32_t gama, const std::uint32_t* chrm, Samples samples);

// The colour description a picture codes instead of a profile (AVIF's, as ITU-T H.273 numbers it):
// its primaries and its transfer characteristics. BT.709 primaries (or none said) with the sRGB or
// BT.709 family of curves are shown as they are (nullptr); other primaries, and the plain gamma 2.2,
// 2.8 and linear curves, are converted from through a profile made of them. The HDR curves (PQ and
// HLG) take hdr_conversion instead; primaries that are no real RGB space are taken as BT.709's.
namespace cicp {
constexpr int kBt709 = 1, kBt2020 = 9;              // primaries
constexpr int kTransferPq = 16, kTransferHlg = 18;  // transfer characteristics
}  // namespace cicp
std::unique_ptr<ColourConversion> cicp_conversion(int primaries, int transfer, Samples samples);

// The chromaticities of coded primaries: white, red, green and blue, x and y each. False for a code
// that names no real RGB space (unspecified, reserved, CIE XYZ).
bool cicp_chromaticities(int primaries, double (&xy)[8]);

// PQ (SMPTE ST 2084) and HLG (ITU-R BT.2100) pictures tone-mapped to an sRGB screen, from R G B A at 16
// bits (the samples as coded, full range) to R G B A at 8. The rule:
//   1. The signal is decoded to the display light it means, in nits: PQ by its EOTF; HLG by its
//      inverse OETF and the reference OOTF of a 1000-nit display (system gamma 1.2).
//   2. 203 nits, HDR's reference white (ITU-R BT.2408), is the sRGB screen's white, 1.0.
//   3. The primaries (BT.2020's unless others are coded) are converted to sRGB's in linear light.
//   4. Up to 0.8 the light stays as it is; above, the largest of R, G and B is rolled off by an
//      exponential shoulder towards 1.0, y = 0.8 + 0.2 (1 - e^-(x - 0.8) / 0.2), the colour's
//      proportions kept: a highlight keeps its hue, reference white lands at 0.93 (247 in 8 bits),
//      1000 nits and more at 1.0.
//   5. What lies outside sRGB is clipped, and the light is encoded with sRGB's curve.
// nullptr for any other transfer.
std::unique_ptr<ColourConversion> hdr_conversion(int primaries, int transfer);

// The pixels of `px`, `pixels` of them laid out as the conversion takes them, converted in place;
// px ends holding pixels * out_bytes() bytes.
void convert_in_place(const ColourConversion& conversion, std::vector<std::uint8_t>& px, std::size_t pixels);

// A conversion of RGB to RGB (rgb8 or grey_rgb8 samples) handed to a RowSink, which runs it on each
// row it keeps, beside the decoder where it draws on two threads; nullptr for none.
std::shared_ptr<const RowConversion> row_conversion(std::unique_ptr<ColourConversion> conversion);

}  // namespace zel::picture::codecs
