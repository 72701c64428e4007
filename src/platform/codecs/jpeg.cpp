// JPEG through TurboJPEG, decoded at the smallest n/8 size that covers what is drawn with some
// headroom for the resampler (kHeadroom).
//
// Any warning of the decoder (truncated or corrupt data, junk between markers) counts as a failure:
// the picture is refused rather than shown half grey.
#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>

#include "platform/codecs/formats.h"

namespace zel::platform::codecs {
namespace {

constexpr int kFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

// Decoding at n/8 in the DCT is cheap but less exact than the resampler's filter: measured against a
// full decode followed by Lanczos, a 24 MP photo-like picture decoded at exactly the drawn size lands
// near 46-48 dB, one decoded at least 1.4 times larger (the rest left to the resampler) above 50 dB.
constexpr double kHeadroom = 1.5;

// x * y / 255, rounded, for bytes.
inline std::uint8_t mul255(unsigned x, unsigned y) {
  const unsigned t = x * y + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// True when an APP14 "Adobe" segment comes before the first scan. Adobe's programs store CMYK
// inverted (0 = full ink) and say so with this segment; without it CMYK is taken as stored.
bool has_adobe_segment(const std::vector<std::uint8_t>& b) {
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return false;
    const std::uint8_t marker = b[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // start of scan, end of image
    const std::size_t length = (std::size_t{b[i + 2]} << 8) | b[i + 3];
    if (length < 2) return false;
    if (marker == 0xEE && length >= 7 && i + 9 <= b.size() && b[i + 4] == 'A' && b[i + 5] == 'd' &&
        b[i + 6] == 'o' && b[i + 7] == 'b' && b[i + 8] == 'e') {
      return true;
    }
    i += 2 + length;
  }
  return false;
}

class JpegPicture final : public LoadedPicture {
 public:
  JpegPicture(std::vector<std::uint8_t> bytes, tjhandle tj, int width, int height, int colourspace)
      : bytes_(std::move(bytes)), tj_(tj), width_(width), height_(height), colourspace_(colourspace) {}
  ~JpegPicture() override { tjDestroy(tj_); }
  JpegPicture(const JpegPicture&) = delete;
  JpegPicture& operator=(const JpegPicture&) = delete;

  int width() const override { return width_; }
  int height() const override { return height_; }

  bool decode(int want_w, int want_h, Pixels& out) override {
    const tjscalingfactor best = choose_scale(want_w, want_h);
    const int w = TJSCALED(width_, best), h = TJSCALED(height_, best);
    const bool cmyk = colourspace_ == TJCS_CMYK || colourspace_ == TJCS_YCCK;
    const int channels = cmyk ? 4 : 3;
    out.rgb.resize(static_cast<std::size_t>(w) * h * channels);
    if (tjDecompress2(tj_, bytes_.data(), static_cast<unsigned long>(bytes_.size()), out.rgb.data(), w,
                      w * channels, h, cmyk ? TJPF_CMYK : TJPF_RGB, kFlags) != 0) {
      return false;
    }
    if (cmyk) to_rgb(out.rgb, static_cast<std::size_t>(w) * h);
    out.width = w;
    out.height = h;
    out.stride = w * 3;
    return true;
  }

 private:
  // The smallest n/8 of the picture that covers want_w x want_h with kHeadroom to spare, else the
  // smallest that covers it at all, else the whole picture (the resampler enlarges).
  tjscalingfactor choose_scale(int want_w, int want_h) const {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1}, covering{1, 1};
    std::int64_t best_area = INT64_MAX, covering_area = INT64_MAX;
    const double spare_w = want_w * kHeadroom, spare_h = want_h * kHeadroom;
    for (int i = 0; factors && i < count; ++i) {
      const tjscalingfactor f = factors[i];
      if (f.num > f.denom) continue;
      const int w = TJSCALED(width_, f), h = TJSCALED(height_, f);
      const std::int64_t area = std::int64_t{w} * h;
      if (w >= want_w && h >= want_h && area < covering_area) {
        covering = f;
        covering_area = area;
      }
      if (w >= spare_w && h >= spare_h && area < best_area) {
        best = f;
        best_area = area;
      }
    }
    return best_area != INT64_MAX ? best : covering;
  }

  // Four bytes a pixel of CMYK (YCCK comes out of the decoder as CMYK too) to three of RGB, in place.
  void to_rgb(std::vector<std::uint8_t>& px, std::size_t pixels) const {
    const bool inverted = has_adobe_segment(bytes_);
    std::uint8_t* p = px.data();
    for (std::size_t i = 0; i < pixels; ++i) {
      unsigned c = p[4 * i], m = p[4 * i + 1], y = p[4 * i + 2], k = p[4 * i + 3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      // Now 255 = no ink: red = (1 - C)(1 - K) and so on.
      p[3 * i] = mul255(c, k);
      p[3 * i + 1] = mul255(m, k);
      p[3 * i + 2] = mul255(y, k);
    }
    px.resize(pixels * 3);
  }

  std::vector<std::uint8_t> bytes_;
  tjhandle tj_;
  int width_, height_, colourspace_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_jpeg(std::vector<std::uint8_t> bytes) {
  tjhandle tj = tjInitDecompress();
  if (!tj) return nullptr;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                          &subsampling, &colourspace) != 0 ||
      !acceptable_size(width, height)) {
    tjDestroy(tj);
    return nullptr;
  }
  return std::make_unique<JpegPicture>(std::move(bytes), tj, width, height, colourspace);
}

}  // namespace zel::platform::codecs
