// BMP: plain 24- and 32-bit pictures (nearly every BMP a wallpaper comes as) are copied here directly,
// whatever lies between the header and the pixels; everything else goes through stb_image (Windows
// and OS/2 1.x headers, 1 to 16 bits a pixel, bit fields, top-down rows). stb_image reads no
// RLE-compressed BMPs, no OS/2 2.x headers and no palette or gap before 16-bit pixels; those are
// refused.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 32768
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstring>

#include "platform/codecs/formats.h"

namespace zel::platform::codecs {
namespace {

static_assert(STBI_MAX_DIMENSIONS == kMaxPictureSide);

std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// The header fields the decoder checks before handing the file to stb_image.
struct BmpHeader {
  std::int64_t width = 0, height = 0;  // height negative for top-down rows
  std::uint32_t bits = 0, compression = 0, pixel_offset = 0;
};

bool read_header(const std::vector<std::uint8_t>& b, BmpHeader& h) {
  if (b.size() < 26) return false;
  h.pixel_offset = le32(b, 10);
  const std::uint32_t header_size = le32(b, 14);
  if (header_size == 12) {  // OS/2 1.x
    h.width = le16(b, 18);
    h.height = le16(b, 20);
    h.bits = le16(b, 24);
    return true;
  }
  if (header_size < 16 || b.size() < 30) return false;
  h.width = static_cast<std::int32_t>(le32(b, 18));
  h.height = static_cast<std::int32_t>(le32(b, 22));
  h.bits = le16(b, 28);
  h.compression = b.size() >= 34 && header_size >= 20 ? le32(b, 30) : 0;
  return true;
}

class BmpPicture final : public LoadedPicture {
 public:
  BmpPicture(std::vector<std::uint8_t> bytes, const BmpHeader& header)
      : bytes_(std::move(bytes)), header_(header) {}

  int width() const override { return static_cast<int>(header_.width); }
  int height() const override { return static_cast<int>(header_.height < 0 ? -header_.height : header_.height); }

  bool decode(int, int, Pixels& out) override {
    // stb_image reads zeros past the end of the data; a file cut short is refused here instead.
    const bool uncompressed = header_.compression == 0 || header_.compression == 3 || header_.compression == 6;
    // Any other value than RLE is unknown: stb_image would take it as uncompressed and read zeros
    // past the end of the file.
    if (!uncompressed && header_.compression != 1 && header_.compression != 2) return false;
    if (uncompressed) {
      const std::uint64_t row = (static_cast<std::uint64_t>(width()) * header_.bits + 31) / 32 * 4;
      if (std::uint64_t{header_.pixel_offset} + row * height() > bytes_.size()) return false;
    }
    if (header_.compression == 0 && (header_.bits == 24 || header_.bits == 32)) return copy_direct(out);
    int w = 0, h = 0, channels = 0;
    stbi_uc* px = stbi_load_from_memory(bytes_.data(), static_cast<int>(bytes_.size()), &w, &h, &channels, 3);
    if (!px) return false;
    if (w != width() || h != height()) {
      stbi_image_free(px);
      return false;
    }
    out.width = w;
    out.height = h;
    out.stride = w * 3;
    out.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    std::memcpy(out.rgb.data(), px, out.rgb.size());
    stbi_image_free(px);
    return true;
  }

 private:
  // Blue-green-red(-unused) rows, bottom-up unless the height is negative. The size of the file has
  // been checked.
  bool copy_direct(Pixels& out) const {
    const int w = width(), h = height();
    const std::size_t in_bpp = header_.bits / 8;
    const std::size_t row_bytes = (static_cast<std::size_t>(w) * header_.bits + 31) / 32 * 4;
    out.width = w;
    out.height = h;
    out.stride = w * 3;
    out.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
      const int stored = header_.height < 0 ? y : h - 1 - y;
      const std::uint8_t* s = bytes_.data() + header_.pixel_offset + row_bytes * stored;
      std::uint8_t* d = out.rgb.data() + static_cast<std::size_t>(y) * out.stride;
      for (int x = 0; x < w; ++x, s += in_bpp, d += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
    }
    return true;
  }

  std::vector<std::uint8_t> bytes_;
  BmpHeader header_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_bmp(std::vector<std::uint8_t> bytes) {
  BmpHeader header;
  if (!read_header(bytes, header)) return nullptr;
  const std::int64_t rows = header.height < 0 ? -header.height : header.height;
  if (!acceptable_size(header.width, rows)) return nullptr;
  // stb_image takes the size as an int.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  return std::make_unique<BmpPicture>(std::move(bytes), header);
}

}  // namespace zel::platform::codecs
