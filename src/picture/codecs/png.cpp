// PNG through libspng: every colour type and bit depth, interlaced or not, as 8-bit RGBA composed
// over the margin colour (Pixels::background). An animated PNG shows its default image, the first
// frame. An Exif orientation (eXIf chunk) is applied as for JPEG.
//
// Colour, as colour-managed browsers show it (colour.h): an ICC profile (iCCP) is converted from;
// an sRGB chunk means sRGB; failing both (or where the profile cannot be used), a gamma (gAMA, with
// the primaries of a cHRM) other than sRGB's is. Only the chunks before the image data count. A
// 16-bit picture with a conversion is converted from its 16 bits.
//
// Limits before anything is decoded: the declared size (acceptable_size), and the image data the file
// could hold at all (deflate gives at most kMaxInflatedPerByte bytes a byte: a picture declared
// larger is a bomb or a lie, refused before its memory is taken). The chunks libspng would hold in
// memory and the program does not need it for, text (tEXt, zTXt, iTXt: comments, megabytes of XMP),
// the ICC profile and suggested palettes, are taken out of the file before libspng sees it: metadata
// of any size shows the picture, and a text bomb takes no memory. The profile is kept aside as
// stored and inflated when the picture is decoded, to at most kMaxProfileBytes (a profile bomb, or
// a compressed profile longer than any that inflates to that, gives no conversion). What libspng
// still holds (the eXIf chunk) is bounded by its chunk limits, and a chunk beyond them refuses the
// picture; so does a broken chunk among those libspng still reads (tRNS, eXIf and the small fixed
// ones). A critical chunk whose CRC is wrong refuses the picture; an ancillary one is skipped. Image
// data cut short refuses the picture, as a JPEG that lost rows does.
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "picture/codecs/colour.h"
#include "picture/codecs/formats.h"
#include "picture/picture.h"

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

// What the colour chunks before the image data say.
struct ColourChunks {
  std::vector<std::uint8_t> profile;  // the iCCP's compressed profile
  bool has_profile = false, srgb = false, has_gamma = false, has_chromaticities = false;
  std::uint32_t gamma = 0;
  std::uint32_t chromaticities[8] = {};
};

void read_colour_chunk(const std::uint8_t* type, const std::uint8_t* data, std::uint32_t length, ColourChunks& c) {
  if (std::memcmp(type, "iCCP", 4) == 0 && !c.has_profile) {
    // A name of 1 to 79 bytes, its end, the compression method (0, deflate) and the profile.
    const void* end = std::memchr(data, 0, std::min<std::uint32_t>(length, 80));
    if (!end) return;
    const std::size_t at = static_cast<const std::uint8_t*>(end) - data + 1;
    if (at < 2 || at >= length || data[at] != 0) return;
    c.has_profile = true;
    // Deflate's stored blocks add 5 bytes in 65535: a longer stream cannot be a profile the program
    // would read, and is not copied.
    if (length - at - 1 <= kMaxProfileBytes + kMaxProfileBytes / 8192) c.profile.assign(data + at + 1, data + length);
  } else if (std::memcmp(type, "sRGB", 4) == 0 && length == 1) {
    c.srgb = true;
  } else if (std::memcmp(type, "gAMA", 4) == 0 && length == 4) {
    c.has_gamma = true;
    c.gamma = be32(data);
  } else if (std::memcmp(type, "cHRM", 4) == 0 && length == 32) {
    c.has_chromaticities = true;
    for (int k = 0; k < 8; ++k) c.chromaticities[k] = be32(data + 4 * k);
  }
}

// A zlib stream inflated, when it inflates whole to at most kMaxProfileBytes; else empty.
std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& in) {
  z_stream z{};
  if (in.empty() || inflateInit(&z) != Z_OK) return {};
  std::vector<std::uint8_t> out;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  int result = Z_OK;
  while (result == Z_OK && out.size() < kMaxProfileBytes) {
    const std::size_t had = out.size();
    out.resize(std::min(kMaxProfileBytes, had + (std::size_t{64} << 10)));
    z.next_out = out.data() + had;
    z.avail_out = static_cast<uInt>(out.size() - had);
    result = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;  // cut short
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) return {};
  return out;
}

// The unused chunks taken out of the file, in place, up to IEND. Where the chunks cannot be followed
// (a length beyond the file's end or beyond PNG's 2^31 - 1) the rest is left as it is, for libspng
// to refuse as before. The colour chunks before the image data are read on the way.
void drop_unused_chunks(std::vector<std::uint8_t>& bytes, ColourChunks& colour) {
  const std::size_t size = bytes.size();
  std::size_t at = 8, kept = 8;
  if (size < at) return;
  bool image_data = false;
  while (size - at >= 12) {
    const std::uint32_t length = be32(&bytes[at]);
    if (length > 0x7FFFFFFFu || length > size - at - 12) break;
    const std::size_t chunk = std::size_t{length} + 12;
    const std::uint8_t* type = &bytes[at + 4];
    const bool end = std::memcmp(type, "IEND", 4) == 0;
    image_data = image_data || std::memcmp(type, "IDAT", 4) == 0;
    if (!image_data) read_colour_chunk(type, &bytes[at + 8], length, colour);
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

// Decoding 16 bits a channel (8 bytes a pixel) for a colour conversion: not beyond this, where the
// picture is decoded to 8 bits and converted from those.
constexpr std::uint64_t kMaxWideBytes = sizeof(void*) >= 8 ? std::uint64_t{4} << 30 : std::uint64_t{256} << 20;

class PngPicture final : public LoadedPicture {
 public:
  PngPicture(std::vector<std::uint8_t> bytes, const spng_ihdr& ihdr, int orientation, ColourChunks colour)
      : bytes_(std::move(bytes)),
        width_(static_cast<int>(ihdr.width)),
        height_(static_cast<int>(ihdr.height)),
        grey_(ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA),
        alpha_(ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
               ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA),
        deep_(ihdr.bit_depth == 16),
        interlaced_(ihdr.interlace_method != 0),
        orientation_(orientation),
        colour_(std::move(colour)) {}

  int width() const override { return swaps_axes(orientation_) ? height_ : width_; }
  int height() const override { return swaps_axes(orientation_) ? width_ : height_; }

  bool decode(int want_w, int want_h, Pixels& out) override {
    if (sequential()) return decode_through_rows(want_w, want_h, out);
    Context ctx = new_context(bytes_);
    if (!ctx) return false;
    const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
    const bool wide = deep_ && std::uint64_t{pixels} * 8 <= kMaxWideBytes;
    const auto conversion = colour_conversion(wide, false);
    const int format = conversion && wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    const std::size_t bytes_per_pixel = format == SPNG_FMT_RGBA16 ? 8 : 4;
    std::size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), format, &size) != 0) return false;
    if (size != pixels * bytes_per_pixel) return false;
    // Decoded as RGBA, converted to sRGB where the picture says so, then packed to RGB in the same buffer.
    std::vector<std::uint8_t> turned;
    std::vector<std::uint8_t>& px = orientation_ == 1 ? out.rgb : turned;
    px.resize(size);
    if (spng_decode_image(ctx.get(), px.data(), size, format, SPNG_DECODE_TRNS) != 0) return false;
    if (!image_data_ends_well(ctx.get())) return false;
    ctx.reset();
    finish_rgba(px, width_, height_, conversion.get(), false, orientation_, out);
    return true;
  }

  // A picture stored without interlacing and shown as stored is decoded a row at a time, each row
  // converted and composed as the whole picture's are, into the sink.
  bool decode_rows(int want_w, int want_h, std::uint32_t background, RowSink& sink) override {
    if (!sequential()) return LoadedPicture::decode_rows(want_w, want_h, background, sink);
    Context ctx = new_context(bytes_);
    if (!ctx) return false;
    // 16 bits a channel are converted from their 16 bits (a row of them takes no memory worth
    // counting).
    std::unique_ptr<ColourConversion> conversion = deep_ ? colour_conversion(true, false) : nullptr;
    // A picture without transparency is decoded as RGB straight into the sink, which runs its
    // conversion, if it has one: composing opaque pixels over the margin would give them back
    // unchanged.
    spng_trns trns{};
    const bool opaque = !conversion && !alpha_ && spng_get_trns(ctx.get(), &trns) != 0;
    std::shared_ptr<const RowConversion> rgb_conversion;
    if (opaque) {
      rgb_conversion = row_conversion(colour_conversion(false, true));
    } else if (!deep_) {
      conversion = colour_conversion(false, false);
    }
    const int format = opaque ? SPNG_FMT_RGB8 : conversion && deep_ ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * (opaque ? 3 : format == SPNG_FMT_RGBA16 ? 8 : 4);
    std::size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), format, &size) != 0) return false;
    if (size != row_bytes * static_cast<std::size_t>(height_)) return false;
    if (spng_decode_image(ctx.get(), nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) return false;
    std::vector<std::uint8_t> row(opaque ? 0 : row_bytes);
    if (!sink.start(width_, height_, rgb_conversion)) return false;
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* to = opaque ? sink.row() : row.data();
      if (spng_decode_row(ctx.get(), to, row_bytes) != (y + 1 < height_ ? 0 : SPNG_EOI)) return false;
      if (!opaque) {
        if (conversion) conversion->convert(row.data(), row.data(), static_cast<std::size_t>(width_));
        compose_over(row.data(), static_cast<std::size_t>(width_), false, background, sink.row());
      }
      sink.row_done();
    }
    return image_data_ends_well(ctx.get());
  }

 private:
  bool sequential() const { return !interlaced_ && orientation_ == 1; }

  // The image data's last chunk has its CRC checked only when the chunks after it are read: a wrong
  // one refuses the picture (an ancillary chunk's is skipped, so a CRC error here is a critical
  // chunk's). What else is wrong after the image data does not take the decoded picture away.
  static bool image_data_ends_well(spng_ctx* ctx) { return spng_decode_chunks(ctx) != SPNG_ECHUNK_CRC; }

  // The conversion the colour chunks ask for, of RGBA pixels of 16 bits a channel when `wide`, else 8,
  // or of RGB pixels when `rgb`.
  std::unique_ptr<ColourConversion> colour_conversion(bool wide, bool rgb) const {
    const Samples samples = rgb     ? (grey_ ? Samples::grey_rgb8 : Samples::rgb8)
                            : grey_ ? (wide ? Samples::grey_rgba16 : Samples::grey_rgba8)
                                    : (wide ? Samples::rgba16 : Samples::rgba8);
    if (colour_.has_profile) {
      // A profile that cannot be used leaves the picture to what the other chunks say.
      const std::vector<std::uint8_t> profile = inflated(colour_.profile);
      bool usable = false;
      auto conversion = icc_conversion(profile.data(), profile.size(), samples, &usable);
      if (usable) return conversion;
    }
    if (colour_.srgb || !colour_.has_gamma) return nullptr;
    return png_gamma_conversion(colour_.gamma, colour_.has_chromaticities ? colour_.chromaticities : nullptr, samples);
  }

  std::vector<std::uint8_t> bytes_;
  int width_, height_;  // as stored
  bool grey_, alpha_, deep_, interlaced_;
  int orientation_;
  ColourChunks colour_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_png(std::vector<std::uint8_t> bytes) {
  ColourChunks colour;
  drop_unused_chunks(bytes, colour);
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
  return std::make_unique<PngPicture>(std::move(bytes), ihdr, orientation, std::move(colour));
}

}  // namespace zel::picture::codecs
