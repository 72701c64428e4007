// JPEG through TurboJPEG, decoded at the smallest n/8 size that covers what is drawn with some
// headroom for the resampler (kHeadroom).
//
// Any warning of the decoder (truncated or corrupt data, junk between markers) counts as a failure:
// the picture is refused rather than shown half grey.
//
// A photo stands as its Exif orientation says (a phone held upright stores the picture on its side
// and says so): the picture's size, the wanted size of a decode and its pixels are all in the axes
// it is shown in. A missing, damaged or unknown orientation leaves the picture as stored.
#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/codecs/formats.h"

namespace zel::platform::codecs {
namespace {

constexpr int kFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

// Decoding at n/8 in the DCT is cheap but less exact than the resampler's filter: measured against a
// full decode followed by Lanczos, a 24 MP photo-like picture decoded at exactly the drawn size lands
// near 46-48 dB, one decoded at least 1.4 times larger (the rest left to the resampler) above 50 dB.
constexpr double kHeadroom = 1.5;

// A TurboJPEG decompressor, destroyed with its owner.
struct TjDestroyer {
  void operator()(tjhandle tj) const { tjDestroy(tj); }
};
using Decompressor = std::unique_ptr<void, TjDestroyer>;

// x * y / 255, rounded, for bytes.
inline std::uint8_t mul255(unsigned x, unsigned y) {
  const unsigned t = x * y + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Calls f(marker, payload, payload size) for each segment before the first scan, until f returns
// true. Stops at anything that is not a segment, and at a segment running past the end of the file.
template <class F>
void each_segment(const std::vector<std::uint8_t>& b, F f) {
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return;
    const std::uint8_t marker = b[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return;  // start of scan, end of image
    const std::size_t length = (std::size_t{b[i + 2]} << 8) | b[i + 3];
    if (length < 2 || length > b.size() - i - 2) return;
    if (f(marker, b.data() + i + 4, length - 2)) return;
    i += 2 + length;
  }
}

// True when an APP14 "Adobe" segment comes before the first scan. Adobe's programs store CMYK
// inverted (0 = full ink) and say so with this segment; without it CMYK is taken as stored.
bool has_adobe_segment(const std::vector<std::uint8_t>& b) {
  bool found = false;
  each_segment(b, [&found](std::uint8_t marker, const std::uint8_t* p, std::size_t n) {
    found = marker == 0xEE && n >= 5 && std::memcmp(p, "Adobe", 5) == 0;
    return found;
  });
  return found;
}

// The orientation tag (0x0112) of IFD0 in a TIFF structure of n bytes, either byte order; 1 when
// there is none or it cannot be trusted. Every offset is checked against n.
int tiff_orientation(const std::uint8_t* t, std::size_t n) {
  if (n < 8) return 1;
  bool little = false;
  if (t[0] == 'I' && t[1] == 'I') {
    little = true;
  } else if (!(t[0] == 'M' && t[1] == 'M')) {
    return 1;
  }
  auto u16 = [&](std::uint64_t at) -> std::uint32_t {
    return little ? t[at] | (t[at + 1] << 8) : (t[at] << 8) | t[at + 1];
  };
  auto u32 = [&](std::uint64_t at) -> std::uint32_t {
    return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const std::uint64_t ifd = u32(4);
  if (ifd + 2 > n) return 1;
  const std::uint32_t entries = u16(ifd);
  if (ifd + 2 + 12 * std::uint64_t{entries} > n) return 1;  // a directory that does not fit is damaged
  for (std::uint32_t k = 0; k < entries; ++k) {
    const std::uint64_t entry = ifd + 2 + 12 * std::uint64_t{k};  // tag, type, count, value
    if (u16(entry) != 0x0112) continue;
    if (u16(entry + 2) != 3 || u32(entry + 4) != 1) return 1;  // one SHORT, or it is not the tag
    const std::uint32_t value = u16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

// The orientation of the first Exif APP1 segment: 1 as stored, 2 mirrored, 3 turned half round,
// 4 upside down mirrored, 5 to 8 the same four with the axes swapped.
int exif_orientation(const std::vector<std::uint8_t>& b) {
  int orientation = 1;
  each_segment(b, [&orientation](std::uint8_t marker, const std::uint8_t* p, std::size_t n) {
    if (marker != 0xE1 || n < 6 || std::memcmp(p, "Exif\0\0", 6) != 0) return false;
    orientation = tiff_orientation(p + 6, n - 6);
    return true;
  });
  return orientation;
}

bool swaps_axes(int orientation) { return orientation >= 5; }

// Stored w x h pixels (3 bytes each) to out, shown as the orientation says.
void orient(const std::vector<std::uint8_t>& stored, int w, int h, int orientation, Pixels& out) {
  const bool swap = swaps_axes(orientation);
  out.width = swap ? h : w;
  out.height = swap ? w : h;
  out.stride = out.width * 3;
  out.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  // Where output pixel (x, y) comes from in the stored picture.
  for (int y = 0; y < out.height; ++y) {
    std::uint8_t* d = out.rgb.data() + static_cast<std::size_t>(y) * out.stride;
    for (int x = 0; x < out.width; ++x, d += 3) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x, sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y, sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y, sy = x;
          break;
        default:
          break;
      }
      std::memcpy(d, stored.data() + (static_cast<std::size_t>(sy) * w + sx) * 3, 3);
    }
  }
}

class JpegPicture final : public LoadedPicture {
 public:
  JpegPicture(std::vector<std::uint8_t> bytes, Decompressor tj, int width, int height, int colourspace)
      : bytes_(std::move(bytes)),
        tj_(std::move(tj)),
        width_(width),
        height_(height),
        colourspace_(colourspace),
        orientation_(exif_orientation(bytes_)) {}

  int width() const override { return swaps_axes(orientation_) ? height_ : width_; }
  int height() const override { return swaps_axes(orientation_) ? width_ : height_; }

  bool decode(int want_w, int want_h, Pixels& out) override {
    // The wanted size is in the axes the picture is shown in; the decoder's are the stored ones.
    if (swaps_axes(orientation_)) std::swap(want_w, want_h);
    const tjscalingfactor best = choose_scale(want_w, want_h);
    const int w = TJSCALED(width_, best), h = TJSCALED(height_, best);
    const bool cmyk = colourspace_ == TJCS_CMYK || colourspace_ == TJCS_YCCK;
    const int channels = cmyk ? 4 : 3;
    // Stored as shown: straight into out. Otherwise into a buffer of its own, then turned into out.
    std::vector<std::uint8_t> turned;
    std::vector<std::uint8_t>& px = orientation_ == 1 ? out.rgb : turned;
    px.resize(static_cast<std::size_t>(w) * h * channels);
    if (tjDecompress2(tj_.get(), bytes_.data(), static_cast<unsigned long>(bytes_.size()), px.data(), w, w * channels,
                      h, cmyk ? TJPF_CMYK : TJPF_RGB, kFlags) != 0) {
      return false;
    }
    if (cmyk) to_rgb(px, static_cast<std::size_t>(w) * h);
    if (orientation_ != 1) {
      orient(turned, w, h, orientation_, out);
      return true;
    }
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
  Decompressor tj_;
  int width_, height_, colourspace_;  // as stored
  int orientation_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_jpeg(std::vector<std::uint8_t> bytes) {
  Decompressor tj(tjInitDecompress());
  if (!tj) return nullptr;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                          &subsampling, &colourspace) != 0 ||
      !acceptable_size(width, height)) {
    return nullptr;
  }
  return std::make_unique<JpegPicture>(std::move(bytes), std::move(tj), width, height, colourspace);
}

}  // namespace zel::platform::codecs
