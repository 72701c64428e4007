// BMP, read here without a library: every layout a picture saved on Windows (or once on OS/2) comes
// in.
//
// Headers: OS/2 1.x (12 bytes), OS/2 2.x (64 bytes, or only its first 16), Windows 3 (40), the 52-
// and 56-byte variants that hold the masks themselves, V4 and V5 (108, 124). Pixels: 1, 2, 4 and 8
// bits through a palette, RLE8 and RLE4 (and OS/2's RLE24), 16 and 32 bits with bit fields or the
// default 5-5-5 and 8-8-8, 24 bits, and 64 bits (s2.13 fixed point in linear light). Alpha is not
// drawn: a wallpaper is opaque, so each pixel shows its colour channels. Colour profiles are not
// applied, as for JPEG.
//
// Refused when opened: an embedded JPEG or PNG, OS/2's Huffman 1D, and headers that contradict
// themselves (planes other than 1, an unknown header size, bit count or compression, empty,
// overlapping or broken masks, top-down RLE, pixels inside the headers). Refused when decoded: a file
// without every row of its pixels, and pixels that break the rules (an index past the palette, a run
// past its row, a stream without its end-of-bitmap code). What the header only claims refuses
// nothing: a file size, a size of the pixel data or a palette count larger than the file, or pixel
// densities no screen could mean, are not damage to a picture whose pixels are all there.
// Pixels an RLE stream skips stay black, as the transparent pixels of a GIF do.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "picture/codecs/formats.h"
#include "picture/picture.h"

namespace zel::picture::codecs {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kLargestInfoHeader = 124;

std::uint32_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }

bool known_header_size(std::uint32_t size) {
  for (std::uint32_t s : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (size == s) return true;
  }
  return false;
}

enum class Layout { kPalette, kMasks, kRgb24, kRgb64, kRle8, kRle4, kRle24 };

// A mask's lowest bit and its value shifted down; false when it is empty or has holes.
bool mask_shape(std::uint32_t mask, int& shift, std::uint32_t& max) {
  if (mask == 0) return false;
  shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  max = mask;
  return (mask & (mask + 1)) == 0;  // one block of ones
}

// One colour channel of a bit-field pixel, scaled with rounding so that its largest value is 255
// whatever its width (5 bits of 31 are white, not 248).
struct Channel {
  int shift = 0;
  std::uint32_t max = 0;            // the mask shifted down: 2^width - 1
  std::vector<std::uint8_t> table;  // value -> 0..255, for widths up to 16 bits

  void set(std::uint32_t mask) {  // a mask read_header has accepted
    mask_shape(mask, shift, max);
    table.clear();
    if (max <= 0xFFFF) {
      table.resize(std::size_t{max} + 1);
      for (std::uint32_t v = 0; v <= max; ++v) table[v] = scaled(v);
    }
  }
  std::uint8_t scaled(std::uint32_t v) const {
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max / 2) / max);
  }
  std::uint8_t operator()(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel >> shift) & max;
    return table.empty() ? scaled(v) : table[v];
  }
};

// 64-bit pixels hold linear light, 8192 = 1.0; the screen takes sRGB.
const std::array<std::uint8_t, 8193>& linear_to_srgb() {
  static const auto table = [] {
    std::array<std::uint8_t, 8193> t{};
    for (std::size_t v = 0; v < t.size(); ++v) {
      const double l = v / 8192.0;
      const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      t[v] = static_cast<std::uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255));
    }
    return t;
  }();
  return table;
}

struct Header {
  std::int64_t width = 0, height = 0;  // height positive; top_down tells the order of the rows
  bool top_down = false;
  unsigned bits = 0;
  Layout layout = Layout::kPalette;
  std::uint64_t pixels_at = 0;         // offset of the pixel data in the file
  std::uint64_t palette_at = 0;        // right behind the header and any masks
  std::uint64_t palette_declared = 0;  // entries the header names, 0 for "as many as the bits address"
  unsigned palette_entry = 4;          // bytes: 3 in OS/2 1.x files
  std::uint32_t masks[3] = {};         // red, green, blue of a bit-field layout
};

// The fields of an info header that only decide whether it is read at all.
struct InfoChecks {
  std::uint32_t planes = 0, compression = 0;
};

using HeaderBytes = std::array<std::uint8_t, kFileHeader + kLargestInfoHeader>;

// The file header and an info header of info_size bytes. Fields a short info header does not have
// read as zero.
InfoChecks read_fields(const HeaderBytes& b, std::uint32_t info_size, Header& h) {
  InfoChecks c;
  h.pixels_at = le32(&b[10]);
  if (info_size == 12) {
    h.width = le16(&b[18]);
    h.height = le16(&b[20]);
    c.planes = le16(&b[22]);
    h.bits = le16(&b[24]);
    h.palette_entry = 3;
    return c;
  }
  h.width = static_cast<std::int32_t>(le32(&b[18]));
  const std::int64_t height = static_cast<std::int32_t>(le32(&b[22]));
  h.top_down = height < 0;
  h.height = height < 0 ? -height : height;
  c.planes = le16(&b[26]);
  h.bits = le16(&b[28]);
  c.compression = le32(&b[30]);
  h.palette_declared = le32(&b[46]);
  return c;
}

// One plane, a size within the limits, a known bit count.
bool plausible(const Header& h, const InfoChecks& c) {
  if (c.planes != 1 || !acceptable_size(h.width, h.height)) return false;
  const unsigned bits = h.bits;
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
}

// The layout of the pixels, from the compression and the bit count. OS/2 2.x gives the compression
// values 3 and 4 their own meanings.
bool choose_layout(std::uint32_t compression, bool os2, Header& h) {
  const unsigned bits = h.bits;
  switch (compression) {
    case 0:
      h.layout = bits <= 8    ? Layout::kPalette
                 : bits == 24 ? Layout::kRgb24
                 : bits == 64 ? Layout::kRgb64
                              : Layout::kMasks;
      if (bits == 16) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
      } else if (bits == 32) {
        h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
      }
      return true;
    case 1:  // RLE8; RLE rows always go bottom-up
      if (bits != 8 || h.top_down) return false;
      h.layout = Layout::kRle8;
      return true;
    case 2:
      if (bits != 4 || h.top_down) return false;
      h.layout = Layout::kRle4;
      return true;
    case 3:  // bit fields; in OS/2 2.x Huffman 1D, a fax compression for 1-bit pictures
    case 6:  // bit fields with alpha
      if (os2 || (bits != 16 && bits != 32)) return false;
      h.layout = Layout::kMasks;
      return true;
    case 4:  // RLE24 in OS/2 2.x; an embedded JPEG in Windows
      if (!os2 || bits != 24 || h.top_down) return false;
      h.layout = Layout::kRle24;
      return true;
    default:  // 5: an embedded PNG; anything else means nothing
      return false;
  }
}

bool has_mask_fields(std::uint32_t compression) { return compression == 3 || compression == 6; }

// The masks of a bit-field layout: headers of 52 bytes and more hold them; a 40-byte one is followed
// by them, and the headers end after them.
bool read_masks(const std::vector<std::uint8_t>& file, const HeaderBytes& b, std::uint32_t info_size,
                std::uint32_t compression, std::uint64_t& headers_end, Header& h) {
  const std::uint8_t* at = &b[kFileHeader + 40];
  if (info_size < 52) {
    const std::uint64_t mask_bytes = compression == 6 ? 16 : 12;
    if (headers_end + mask_bytes > file.size()) return false;
    at = &file[headers_end];
    headers_end += mask_bytes;
  }
  for (int c = 0; c < 3; ++c) h.masks[c] = le32(at + 4 * c);
  return true;
}

// Each mask one block of ones within the pixel, none overlapping another.
bool masks_valid(const Header& h) {
  const std::uint64_t all = h.bits == 16 ? 0xFFFF : 0xFFFFFFFF;
  for (int c = 0; c < 3; ++c) {
    int shift = 0;
    std::uint32_t max = 0;
    if (!mask_shape(h.masks[c], shift, max) || (h.masks[c] & ~all) || (h.masks[c] & h.masks[(c + 1) % 3])) {
      return false;
    }
  }
  return true;
}

// The file and info headers, and the masks where they follow them.
bool read_header(const std::vector<std::uint8_t>& file, Header& h) {
  if (file.size() < kFileHeader + 4 || file[0] != 'B' || file[1] != 'M') return false;
  const std::uint32_t info_size = le32(&file[kFileHeader]);
  if (!known_header_size(info_size) || file.size() < kFileHeader + info_size) return false;
  HeaderBytes b{};
  std::copy_n(file.begin(), kFileHeader + info_size, b.begin());

  const InfoChecks checks = read_fields(b, info_size, h);
  if (!plausible(h, checks)) return false;
  // OS/2 2.x's 40-byte form cannot be told from Windows' and is read as Windows'.
  const bool os2 = info_size == 16 || info_size == 64;
  if (!choose_layout(checks.compression, os2, h)) return false;
  std::uint64_t headers_end = kFileHeader + info_size;
  if (has_mask_fields(checks.compression) && !read_masks(file, b, info_size, checks.compression, headers_end, h)) {
    return false;
  }
  if (h.layout == Layout::kMasks && !masks_valid(h)) return false;
  h.palette_at = headers_end;
  return h.pixels_at >= headers_end;
}

class BmpPicture final : public LoadedPicture {
 public:
  BmpPicture(std::vector<std::uint8_t> bytes, const Header& header) : bytes_(std::move(bytes)), h_(header) {}

  int width() const override { return static_cast<int>(h_.width); }
  int height() const override { return static_cast<int>(h_.height); }

  bool decode(int want_w, int want_h, Pixels& out) override {
    if (!rle()) return decode_through_rows(want_w, want_h, out);
    if (h_.pixels_at > bytes_.size()) return false;  // cut short before its pixels
    if (h_.bits <= 8 && !read_palette()) return false;
    return decode_rle(out);
  }

  // The uncompressed layouts are read a row at a time from the file's bytes, top-down whichever way
  // they are stored; an RLE stream, which may jump anywhere, is decoded whole.
  bool decode_rows(int want_w, int want_h, std::uint32_t background, RowSink& sink) override {
    if (rle()) return LoadedPicture::decode_rows(want_w, want_h, background, sink);
    if (h_.pixels_at > bytes_.size()) return false;  // cut short before its pixels
    if (h_.bits <= 8 && !read_palette()) return false;
    const std::size_t w = static_cast<std::size_t>(h_.width), rows = static_cast<std::size_t>(h_.height);
    const std::uint64_t row_bytes = (std::uint64_t{w} * h_.bits + 31) / 32 * 4;
    // Every row, with its padding, lies in the file before any memory is taken for the pixels.
    if (h_.pixels_at + row_bytes * rows > bytes_.size()) return false;
    if (h_.layout == Layout::kMasks) {
      for (int c = 0; c < 3; ++c) channels_[c].set(h_.masks[c]);
    }
    if (!sink.start(width(), height())) return false;
    for (std::size_t y = 0; y < rows; ++y) {
      const std::size_t stored = h_.top_down ? y : rows - 1 - y;
      const std::uint8_t* s = bytes_.data() + h_.pixels_at + row_bytes * stored;
      if (!decode_row(s, w, sink.row())) return false;
      sink.row_done();
    }
    return true;
  }

 private:
  bool rle() const { return h_.layout == Layout::kRle8 || h_.layout == Layout::kRle4 || h_.layout == Layout::kRle24; }

  bool decode_rle(Pixels& out) const {
    // The stream is checked whole before memory is taken for its pixels; those it skips are black.
    if (!walk_rle(nullptr)) return false;
    out.rgb.assign(static_cast<std::size_t>(h_.width) * static_cast<std::size_t>(h_.height) * 3, 0);
    set_size(out);
    return walk_rle(out.rgb.data());
  }

  void set_size(Pixels& out) const {
    out.width = width();
    out.height = height();
    out.stride = width() * 3;
  }

  // The entries that lie between the headers and the pixels, no more than the bits can address.
  bool read_palette() {
    const std::uint64_t addressable = std::uint64_t{1} << h_.bits;
    const std::uint64_t declared = h_.palette_declared ? h_.palette_declared : addressable;
    const std::uint64_t room = (h_.pixels_at - h_.palette_at) / h_.palette_entry;
    colours_ = static_cast<unsigned>(std::min({declared, addressable, room}));
    for (unsigned i = 0; i < colours_; ++i) {
      const std::uint8_t* e = bytes_.data() + h_.palette_at + std::uint64_t{i} * h_.palette_entry;
      palette_[i] = {e[2], e[1], e[0]};
    }
    return colours_ > 0;
  }

  bool put_index(unsigned index, std::uint8_t* d) const {
    if (index >= colours_) return false;  // a colour the palette does not have: damaged
    std::copy_n(palette_[index].begin(), 3, d);
    return true;
  }

  // One stored row of an uncompressed layout into RGB.
  bool decode_row(const std::uint8_t* s, std::size_t w, std::uint8_t* d) const {
    switch (h_.layout) {
      case Layout::kPalette: {
        const unsigned bits = h_.bits, mask = (1u << bits) - 1;
        for (std::size_t x = 0; x < w; ++x, d += 3) {
          const std::size_t bit = x * bits;
          if (!put_index((s[bit / 8] >> (8 - bits - bit % 8)) & mask, d)) return false;
        }
        return true;
      }
      case Layout::kRgb24:
        for (std::size_t x = 0; x < w; ++x, s += 3, d += 3) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
        return true;
      case Layout::kMasks: {
        const bool wide = h_.bits == 32;
        for (std::size_t x = 0; x < w; ++x, d += 3) {
          const std::uint32_t v = wide ? le32(s + 4 * x) : le16(s + 2 * x);
          d[0] = channels_[0](v);
          d[1] = channels_[1](v);
          d[2] = channels_[2](v);
        }
        return true;
      }
      case Layout::kRgb64: {
        const auto& srgb = linear_to_srgb();
        // Blue, green, red, alpha: signed 16 bits each. Light outside 0..1 is clamped.
        auto channel = [&srgb](const std::uint8_t* p) {
          const auto v = static_cast<std::int16_t>(le16(p));
          return srgb[std::clamp<int>(v, 0, 8192)];
        };
        for (std::size_t x = 0; x < w; ++x, s += 8, d += 3) {
          d[0] = channel(s + 4);
          d[1] = channel(s + 2);
          d[2] = channel(s);
        }
        return true;
      }
      default:
        return false;
    }
  }

  // RLE8, RLE4 and RLE24 share their codes, rows bottom-up. A count n > 0 and one value: n pixels of
  // it (RLE4 alternates the value's two nibbles). 0 0 ends the row, 0 1 the picture, 0 2 dx dy moves
  // ahead; 0 n for n >= 3 is followed by n values as they are, padded to an even number of bytes.
  // Without pixels to write to, only checks that the stream is whole.
  // Where an RLE stream has got to in the picture; y counts from the bottom row.
  struct RleCursor {
    std::uint8_t* pixels;  // nullptr while only checking the stream
    std::int64_t x = 0, y = 0;
    // Writers fill the padding an uncompressed row would have (ImageMagick ends a row of odd width
    // with a run into it); those pixels are dropped. Beyond that padding, a run is damage.
    std::int64_t room = 0;
  };

  // n pixels from the cursor on, taken from the values at v: one value repeated (a run), or n of
  // them. False when they leave the picture or name a colour the palette does not have.
  bool put_rle(RleCursor& at, std::int64_t n, const std::uint8_t* v, bool run) const {
    const std::int64_t w = h_.width, rows = h_.height;
    if (at.y >= rows || n > at.room - at.x) return false;
    std::uint8_t* d = at.pixels ? at.pixels + (static_cast<std::size_t>(rows - 1 - at.y) * w + at.x) * 3 : nullptr;
    for (std::int64_t i = 0; i < n && at.x + i < w; ++i) {
      if (h_.layout == Layout::kRle24) {
        const std::uint8_t* c = run ? v : v + 3 * i;
        if (d) d[0] = c[2], d[1] = c[1], d[2] = c[0];
      } else {
        const std::uint8_t byte = run ? v[0] : h_.layout == Layout::kRle8 ? v[i] : v[i / 2];
        const unsigned index = h_.layout == Layout::kRle8 ? byte : i % 2 ? byte & 0x0F : byte >> 4;
        if (index >= colours_) return false;
        if (d) std::copy_n(palette_[index].begin(), 3, d);
      }
      if (d) d += 3;
    }
    at.x += n;
    return true;
  }

  bool walk_rle(std::uint8_t* pixels) const {
    const std::uint8_t* p = bytes_.data() + h_.pixels_at;
    const std::uint8_t* const begin = p;
    const std::uint8_t* const end = bytes_.data() + bytes_.size();
    const std::int64_t rows = h_.height;
    RleCursor at{pixels};
    at.room = static_cast<std::int64_t>((std::uint64_t(h_.width) * h_.bits + 31) / 32 * 32 / h_.bits);
    const std::size_t value_bytes = h_.layout == Layout::kRle24 ? 3 : 1;
    auto left = [&] { return static_cast<std::size_t>(end - p); };
    while (true) {
      if (left() < 2) return false;  // cut short before the end-of-bitmap code
      const unsigned n = p[0], code = p[1];
      if (n > 0) {
        if (left() < 1 + value_bytes || !put_rle(at, n, p + 1, true)) return false;
        p += 1 + value_bytes;
        continue;
      }
      p += 2;
      if (code == 0) {
        at.x = 0;
        ++at.y;
      } else if (code == 1) {
        return true;
      } else if (code == 2) {
        if (left() < 2) return false;
        at.x += p[0];
        at.y += p[1];
        p += 2;
        if (at.x > at.room || at.y > rows) return false;
      } else {
        const std::size_t bytes = h_.layout == Layout::kRle4 ? (code + 1) / 2 : code * value_bytes;
        if (left() < bytes || !put_rle(at, code, p, false)) return false;
        p += bytes;
        if ((p - begin) % 2 && left() > 0) ++p;  // to an even offset in the stream
      }
    }
  }

  std::vector<std::uint8_t> bytes_;
  Header h_;
  std::array<std::array<std::uint8_t, 3>, 256> palette_{};
  unsigned colours_ = 0;
  Channel channels_[3];
};

}  // namespace

std::unique_ptr<LoadedPicture> open_bmp(std::vector<std::uint8_t> bytes) {
  Header header;
  if (!read_header(bytes, header)) return nullptr;
  return std::make_unique<BmpPicture>(std::move(bytes), header);
}

}  // namespace zel::picture::codecs
