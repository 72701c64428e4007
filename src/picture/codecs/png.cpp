// PNG through libspng: every colour type and bit depth, interlaced or not, as 8-bit RGBA composed
// over the margin colour (Pixels::background). An animated PNG shows its default image, the first
// frame. An Exif orientation (eXIf chunk) is applied as for JPEG. No gamma correction: the stored
// values are shown, as for every other format.
//
// Limits before anything is decoded: the declared size (acceptable_size), and the image data the file
// could hold at all (deflate gives at most kMaxInflatedPerByte bytes a byte: a picture declared
// larger is a bomb or a lie, refused before its memory is taken). The chunks the program never reads
// and libspng would hold in memory, text (tEXt, zTXt, iTXt: comments, megabytes of XMP), the ICC
// profile and suggested palettes, are taken out of the file before libspng sees it: metadata of any
// size shows the picture, and a text or profile bomb takes no memory. What libspng still holds (the
// eXIf chunk) is bounded by its chunk limits, and a chunk beyond them refuses the picture; so does a
// broken chunk among those libspng still reads (tRNS, eXIf and the small fixed ones). A critical
// chunk whose CRC is wrong refuses the picture; an ancillary one is skipped. Image data cut short
// refuses the picture, as a JPEG that lost rows does.
#include <spng.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "picture/codecs/formats.h"

namespace zel::picture::codecs {
namespace {

// One ancillary chunk libspng holds (inflated, where it is compressed) and all of them together.
constexpr std::size_t kMaxAncillaryChunkBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxAncillaryBytes = std::size_t{32} << 20;
// Deflate's densest code (a 258-byte match in a 1-bit code, and so on) inflates 1032 bytes a byte.
constexpr std::uint64_t kMaxInflatedPerByte = 1032;

// Chunks the program does not use, which libspng would read whole (and inflate) into memory.
bool unused_chunk(const std::uint8_t* type) {
  for (const char* unused : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT"}) {
    if (std::memcmp(type, unused, 4) == 0) return true;
  }
  return false;
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The unused chunks taken out of the file, in place, up to IEND. Where the chunks cannot be followed
// (a length beyond the file's end or beyond PNG's 2^31 - 1) the rest is left as it is, for libspng
// to refuse as before.
void drop_unused_chunks(std::vector<std::uint8_t>& bytes) {
  const std::size_t size = bytes.size();
  std::size_t at = 8, kept = 8;
  if (size < at) return;
  while (size - at >= 12) {
    const std::uint32_t length = be32(&bytes[at]);
    if (length > 0x7FFFFFFFu || length > size - at - 12) break;
    const std::size_t chunk = std::size_t{length} + 12;
    const std::uint8_t* type = &bytes[at + 4];
    const bool end = std::memcmp(type, "IEND", 4) == 0;
    if (!unused_chunk(type)) {
      if (kept != at) std::memmove(&bytes[kept], &bytes[at], chunk);
      kept += chunk;
    }
    at += chunk;
    if (end) break;
  }
  if (kept == at) return;
  std::memmove(bytes.data() + kept, bytes.data() + at, size - at);
  bytes.resize(kept + (size - at));
}

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

Context new_context(const std::vector<std::uint8_t>& bytes) {
  Context ctx(spng_ctx_new(0));
  if (!ctx) return nullptr;
  if (spng_set_image_limits(ctx.get(), kMaxPictureSide, kMaxPictureSide) != 0 ||
      spng_set_chunk_limits(ctx.get(), kMaxAncillaryChunkBytes, kMaxAncillaryBytes) != 0 ||
      spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD) != 0 ||
      spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) {
    return nullptr;
  }
  return ctx;
}

// The filtered image data of a picture stored without interlacing: a filter byte and the packed
// samples of each row. Interlaced data is a little longer.
std::uint64_t filtered_bytes(const spng_ihdr& ihdr) {
  int channels = 1;
  switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
      channels = 3;
      break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      channels = 2;
      break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      channels = 4;
      break;
    default:
      break;
  }
  const std::uint64_t row_bits = std::uint64_t{ihdr.width} * channels * ihdr.bit_depth;
  return std::uint64_t{ihdr.height} * ((row_bits + 7) / 8 + 1);
}

class PngPicture final : public LoadedPicture {
 public:
  PngPicture(std::vector<std::uint8_t> bytes, int width, int height, int orientation)
      : bytes_(std::move(bytes)), width_(width), height_(height), orientation_(orientation) {}

  int width() const override { return swaps_axes(orientation_) ? height_ : width_; }
  int height() const override { return swaps_axes(orientation_) ? width_ : height_; }

  bool decode(int, int, Pixels& out) override {
    Context ctx = new_context(bytes_);
    if (!ctx) return false;
    std::size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return false;
    const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
    if (size != pixels * 4) return false;
    // Decoded as RGBA, then packed to RGB in the same buffer.
    std::vector<std::uint8_t> turned;
    std::vector<std::uint8_t>& px = orientation_ == 1 ? out.rgb : turned;
    px.resize(size);
    if (spng_decode_image(ctx.get(), px.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return false;
    // The image data's last chunk has its CRC checked only when the chunks after it are read: a wrong
    // one refuses the picture (an ancillary chunk's is skipped, so a CRC error here is a critical
    // chunk's). What else is wrong after the image data does not take the decoded picture away.
    if (spng_decode_chunks(ctx.get()) == SPNG_ECHUNK_CRC) return false;
    ctx.reset();
    compose_over(px.data(), pixels, false, out.background, px.data());
    px.resize(pixels * 3);
    if (orientation_ != 1) {
      orient(turned, width_, height_, orientation_, out);
      return true;
    }
    out.width = width_;
    out.height = height_;
    out.stride = width_ * 3;
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  int width_, height_;  // as stored
  int orientation_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_png(std::vector<std::uint8_t> bytes) {
  drop_unused_chunks(bytes);
  Context ctx = new_context(bytes);
  spng_ihdr ihdr{};
  if (!ctx || spng_get_ihdr(ctx.get(), &ihdr) != 0) return nullptr;
  if (!acceptable_size(ihdr.width, ihdr.height)) return nullptr;
  if (filtered_bytes(ihdr) > bytes.size() * kMaxInflatedPerByte) return nullptr;
  // The chunks before the image data are read here: one beyond the limits refuses the picture now.
  spng_exif exif{};
  int orientation = 1;
  const int got = spng_get_exif(ctx.get(), &exif);
  if (got == 0) {
    orientation = tiff_orientation(reinterpret_cast<const std::uint8_t*>(exif.data), exif.length);
  } else if (got != SPNG_ECHUNKAVAIL) {
    return nullptr;
  }
  ctx.reset();
  return std::make_unique<PngPicture>(std::move(bytes), static_cast<int>(ihdr.width), static_cast<int>(ihdr.height),
                                      orientation);
}

}  // namespace zel::picture::codecs
