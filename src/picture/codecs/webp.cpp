// WebP through libwebp: lossy, lossless, with alpha (composed over the margin colour,
// Pixels::background); an animated file shows its first frame, composed on its canvas as the
// animation's first moment is. An Exif orientation (EXIF chunk) is applied as for JPEG. An ICC
// profile (ICCP chunk) is converted from (colour.h); such a picture is decoded in straight colours,
// as the conversion takes them.
//
// Decoded whole, in premultiplied colours, and resampled by the canvas. libwebp's own scaler (decoding
// straight to the drawn size) was measured against that on 3840x2160 pictures shown at 1920x1080: to
// the drawn size it saves 10 to 33 % of the time but its box filter falls to 43 to 51 dB against a
// Lanczos shrink, under the 50 dB the shrinking is held to; to the drawn size with the JPEG path's
// headroom it keeps 49 to 59 dB and saves no time. So it is not used.
//
// Memory: the output buffer (four bytes a pixel) and what libwebp takes beside it for the picture's
// kind, counted together from the header (webp_working_bytes): four bytes a pixel for a lossy still,
// eight for a lossless one or an animation, nine for a lossy one with alpha. A WebP holds at most
// 16383 x 16383 pixels; what a 32-bit process cannot hold beside everything else is refused from the
// header (kMaxWebpWorkingBytes). A still shown as stored is decoded into address space for the whole
// picture (BandMemory) whose pages are given back as soon as their rows are handed to the canvas, the
// file given to the decoder about a hundred rows at a time: it holds the memory of those rows, not of
// the picture, but takes the address space the count is of.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "picture/band_memory.h"
#include "picture/codecs/colour.h"
#include "picture/codecs/formats.h"
#include "picture/picture.h"
#include "picture/second_thread.h"

namespace zel::picture::codecs {
namespace {

std::uint64_t working_bytes(const WebPBitstreamFeatures& features) {
  const std::uint64_t pixels = std::uint64_t(features.width) * std::uint64_t(features.height);
  // format: 1 lossy, 2 lossless, 0 an animation (or a mix); counted as lossless unless it is lossy.
  if (features.has_animation || features.format != 1) return pixels * 8;
  return pixels * (features.has_alpha ? 9 : 4);
}

struct DemuxDelete {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct IncrementalDelete {
  void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};
struct AnimDelete {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// What the metadata chunks say: the EXIF chunk's orientation (1 without one) and the ICC profile
// (empty without one, or when it is larger than kMaxProfileBytes). Neither when the file cannot be
// parsed whole.
struct Metadata {
  int orientation = 1;
  std::vector<std::uint8_t> profile;
};

Metadata webp_metadata(const std::vector<std::uint8_t>& bytes) {
  Metadata m;
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
  if (!demux) return m;
  const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  WebPChunkIterator chunk;
  if ((flags & EXIF_FLAG) && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
    const std::uint8_t* p = chunk.chunk.bytes;
    std::size_t n = chunk.chunk.size;
    // Some writers keep JPEG's "Exif\0\0" in front of the TIFF structure.
    if (n >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) p += 6, n -= 6;
    m.orientation = tiff_orientation(p, n);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  if ((flags & ICCP_FLAG) && WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
    if (chunk.chunk.size <= kMaxProfileBytes) m.profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return m;
}

// The bytes of the file the incremental decoder must have in its first piece. A lossy picture's
// first partition (the modes of the whole picture, before any row) and the table of its token
// partitions' sizes after it: libwebp 1.2.4, given a piece that ends inside them and then the next,
// computes on a partition it has not yet set up (undefined behaviour that the sanitizers stop on).
// None for a lossless picture; the whole file where no VP8 or VP8L chunk is found.
std::size_t first_piece_bytes(const std::vector<std::uint8_t>& b) {
  const auto le32 = [&b](std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
  };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WEBP", 4) != 0) {
    return b.size();
  }
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::size_t n = le32(at + 4);
    if (std::memcmp(b.data() + at, "VP8L", 4) == 0) return 0;
    if (std::memcmp(b.data() + at, "VP8 ", 4) == 0) {
      const std::size_t data = at + 8;
      if (data + 3 > b.size()) return b.size();
      const std::uint32_t tag =
          std::uint32_t{b[data]} | std::uint32_t{b[data + 1]} << 8 | std::uint32_t{b[data + 2]} << 16;
      const std::size_t first_partition = tag >> 5 & 0x7FFFF;  // the frame tag's bits 5 to 23
      // The frame tag, the start code and the size (10 bytes), the partition, at most 7 sizes of 3.
      return std::min(b.size(), data + 10 + first_partition + 21);
    }
    if (n > b.size() - at - 8) break;
    at += 8 + n + (n & 1);
  }
  return b.size();
}

class WebpPicture final : public LoadedPicture {
 public:
  WebpPicture(std::vector<std::uint8_t> bytes, const WebPBitstreamFeatures& features, Metadata metadata)
      : bytes_(std::move(bytes)),
        width_(features.width),
        height_(features.height),
        animated_(features.has_animation != 0),
        lossy_opaque_(features.format == 1 && !features.has_alpha),
        orientation_(metadata.orientation),
        profile_(std::move(metadata.profile)) {}

  int width() const override { return swaps_axes(orientation_) ? height_ : width_; }
  int height() const override { return swaps_axes(orientation_) ? width_ : height_; }

  bool decode(int want_w, int want_h, Pixels& out) override {
    if (sequential()) return decode_through_rows(want_w, want_h, out);
    std::vector<std::uint8_t> turned;
    std::vector<std::uint8_t>& px = orientation_ == 1 ? out.rgb : turned;
    const auto conversion = colour_conversion(Samples::rgba8);
    const WEBP_CSP_MODE mode = conversion ? MODE_RGBA : MODE_rgbA;
    const bool decoded = animated_ ? decode_first_frame(px, mode) : decode_still(px, mode);
    if (!decoded) return false;
    finish_rgba(px, width_, height_, conversion.get(), true, orientation_, out);
    return true;
  }

  // A still shown as stored is decoded by libwebp's incremental decoder, given the file a piece at a
  // time: the rows each piece completes are converted, composed and handed over while the next is
  // decoded.
  bool decode_rows(int want_w, int want_h, std::uint32_t background, RowSink& sink) override {
    if (!sequential()) return LoadedPicture::decode_rows(want_w, want_h, background, sink);
    // A RIFF header that promises more than the file holds is a file cut short: refused as the
    // whole-file decoder refuses it (the incremental one would wait for the rest).
    const std::size_t size = bytes_.size();
    if (size >= 8 && std::memcmp(bytes_.data(), "RIFF", 4) == 0 &&
        (std::uint32_t{bytes_[4]} | std::uint32_t{bytes_[5]} << 8 | std::uint32_t{bytes_[6]} << 16 |
         std::uint32_t{bytes_[7]} << 24) > size - 8) {
      return false;
    }
    // A lossy picture without alpha is decoded as RGB and handed over as it is, with its conversion
    // for the sink to run, if it has one: composing its opaque pixels over the margin would give them
    // back unchanged.
    const bool opaque = lossy_opaque_;
    const auto conversion = opaque ? nullptr : colour_conversion(Samples::rgba8);
    const auto rgb_conversion = opaque ? row_conversion(colour_conversion(Samples::rgb8)) : nullptr;
    const bool premultiplied = !conversion;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    config.options.use_threads = threads();
    config.output.colorspace = opaque ? MODE_RGB : premultiplied ? MODE_rgbA : MODE_RGBA;
    // libwebp writes the whole picture, top down, into memory of ours, whose pages are given back as
    // soon as their rows are handed over (kept a little behind: libwebp finishes a row after the
    // next, and its lossless decoder works rows in batches). The memory outlives the decoder.
    const std::size_t stride = static_cast<std::size_t>(width_) * (opaque ? 3 : 4);
    BandMemory memory(stride * static_cast<std::size_t>(height_));
    if (!memory.data()) return false;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = memory.data();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * static_cast<std::size_t>(height_);
    std::unique_ptr<WebPIDecoder, IncrementalDelete> idec(WebPIDecode(nullptr, 0, &config));
    if (!idec || !sink.start(width_, height_, rgb_conversion)) return false;
    int rows = 0, rows_before = 0;
    std::size_t piece = std::max(kFirstPieceBytes, first_piece_bytes(bytes_)), had = 0;
    for (std::size_t have = std::min(size, piece);; had = have, have = std::min(size, have + piece)) {
      const VP8StatusCode status = WebPIUpdate(idec.get(), bytes_.data(), have);
      if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) return false;
      int last_y = 0, w = 0, h = 0, px_stride = 0;
      std::uint8_t* px = WebPIDecGetRGB(idec.get(), &last_y, &w, &h, &px_stride);
      // Until a lossless picture's header is read, its buffer has no size yet, nor any rows.
      if (px && w == 0 && h == 0) px = nullptr;
      if (px && (w != width_ || h != height_ || px != memory.data())) return false;
      for (; px && rows < last_y; ++rows) {
        std::uint8_t* row = px + static_cast<std::size_t>(rows) * stride;
        if (opaque) {
          std::memcpy(sink.row(), row, static_cast<std::size_t>(width_) * 3);
        } else {
          if (conversion) conversion->convert(row, row, static_cast<std::size_t>(width_));
          compose_over(row, static_cast<std::size_t>(width_), premultiplied, background, sink.row());
        }
        sink.row_done();
      }
      if (rows > kKeptRows) memory.release_before(static_cast<std::size_t>(rows - kKeptRows) * stride);
      // The next piece: as many bytes as kPieceRows rows took in the last one, or kFirstPieceBytes
      // where it gave none (the headers; a lossy picture's modes, which come before any row, where
      // a larger piece would bring the rows of as many bytes at once).
      piece = rows > rows_before ? (have - had) * kPieceRows / static_cast<std::size_t>(rows - rows_before)
                                 : kFirstPieceBytes;
      piece = std::clamp(piece, kMinPieceBytes, kMaxPieceBytes);
      rows_before = rows;
      if (status == VP8_STATUS_OK) return rows == height_;
      if (have == size) return false;  // the file ends before the picture does
    }
  }

 private:
  // The file is given to the incremental decoder a piece at a time, each about kPieceRows rows of it
  // (measured on the piece before), so that few rows are decoded before they are handed over however
  // well the picture compresses: a 4K photo takes the largest pieces, a smooth gradient a few hundred
  // bytes.
  static constexpr int kPieceRows = 128;
  static constexpr std::size_t kFirstPieceBytes = std::size_t{1} << 10, kMinPieceBytes = 256,
                               kMaxPieceBytes = std::size_t{64} << 10;
  // Rows handed over whose memory is kept all the same: twice the lossless decoder's batch of rows.
  static constexpr int kKeptRows = 32;

  bool sequential() const { return !animated_ && orientation_ == 1; }

  // libwebp decoding a lossy picture of 512 columns or more filters and outputs its rows on a worker
  // thread of its own beside the decoding, where the machine has the cores for it: 4K onto 1920x1080
  // in 171 ms of decoding instead of 196 on two cores. The pixels are the same either way.
  static int threads() { return SecondThread::worthwhile() ? 1 : 0; }

  // The conversion from the picture's profile, of pixels laid out as `samples`.
  std::unique_ptr<ColourConversion> colour_conversion(Samples samples) const {
    return profile_.empty() ? nullptr : icc_conversion(profile_.data(), profile_.size(), samples);
  }

  bool decode_still(std::vector<std::uint8_t>& px, WEBP_CSP_MODE mode) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    config.options.use_threads = threads();
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    px.resize(stride * height_);
    config.output.colorspace = mode;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = px.data();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = px.size();
    const bool ok = WebPDecode(bytes_.data(), bytes_.size(), &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    return ok;
  }

  bool decode_first_frame(std::vector<std::uint8_t>& px, WEBP_CSP_MODE mode) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = mode;
    options.use_threads = 0;
    const WebPData data{bytes_.data(), bytes_.size()};
    std::unique_ptr<WebPAnimDecoder, AnimDelete> anim(WebPAnimDecoderNew(&data, &options));
    if (!anim) return false;
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(anim.get(), &info) || static_cast<int>(info.canvas_width) != width_ ||
        static_cast<int>(info.canvas_height) != height_) {
      return false;
    }
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(anim.get(), &frame, &timestamp) || !frame) return false;
    px.assign(frame, frame + static_cast<std::size_t>(width_) * height_ * 4);
    return true;
  }

  std::vector<std::uint8_t> bytes_;
  int width_, height_;  // as stored
  bool animated_;
  bool lossy_opaque_;  // VP8 data without an alpha plane
  int orientation_;
  std::vector<std::uint8_t> profile_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_webp(std::vector<std::uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return nullptr;
  if (!acceptable_size(features.width, features.height)) return nullptr;
  if (working_bytes(features) > kMaxWebpWorkingBytes) return nullptr;
  Metadata metadata = webp_metadata(bytes);
  return std::make_unique<WebpPicture>(std::move(bytes), features, std::move(metadata));
}

std::uint64_t webp_working_bytes(const std::vector<std::uint8_t>& bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return 0;
  return working_bytes(features);
}

}  // namespace zel::picture::codecs
