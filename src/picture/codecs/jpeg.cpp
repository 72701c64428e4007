// JPEG through libjpeg-turbo's decoder, decoded at the smallest n/8 size that covers what is drawn
// with some headroom for the resampler (kHeadroom).
//
// A picture is shown when every row of it was decoded from its data, whatever the decoder warned
// about on the way (stray bytes between markers, an unknown JFIF revision, damaged coefficients): every
// viewer shows such files. It is refused when rows were lost: the data of a scan breaks off before
// the scan is complete (the file was cut short, or a marker comes in the middle of the data), or a
// restart marker is missing and the decoder skips data to find the next. A file that ends before its
// end marker lost nothing when it is a single-scan Huffman-coded picture whose data was all there (the
// decoder needed no bit that was not in the file); a picture of several scans, or arithmetic-coded,
// that ends early is refused, as which of its scans are missing cannot be told.
//
// A photo stands as its Exif orientation says (a phone held upright stores the picture on its side
// and says so): the picture's size, the wanted size of a decode and its pixels are all in the axes
// it is shown in. A missing, damaged or unknown orientation leaves the picture as stored.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "picture/codecs/colour.h"
#include "picture/codecs/formats.h"
#include "picture/picture.h"

namespace zel::picture::codecs {
namespace {

// Decoding at n/8 in the DCT is cheap but less exact than the resampler's filter: measured against a
// full decode followed by Lanczos, a 24 MP photo-like picture decoded at exactly the drawn size lands
// near 46-48 dB, one decoded at least 1.4 times larger (the rest left to the resampler) above 50 dB.
constexpr double kHeadroom = 1.5;
// A picture converted from its colour profile needs more: the conversion widens the scaled decoding's
// errors (a saturated colour clipped after the DCT's averaging, not before it, and the matrix between
// the gamuts). Measured on a 24 MP Display P3 photo onto 1920x1080 against a full decode converted
// and then resampled with Lanczos: 49.8 dB decoded at 4/8 (1.85 times the drawn size), 52.5 dB at 5/8
// (2.3 times), for 45 % more time.
constexpr double kConvertedHeadroom = 2.0;

// More scans than this and the picture is refused: a progressive file may repeat scans without end,
// each one a pass over the whole picture.
constexpr int kMaxScans = 500;

// One run of the decoder over a file held in memory. Its fatal errors jump back into guarded();
// its warnings are sorted as the comment at the top of this file says.
struct Session {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr source{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  const std::vector<std::uint8_t>& bytes;
  bool created = false;
  bool ran_out = false;      // the file ended before the end marker
  bool stop_at_end = false;  // running out means rows were lost: several scans, or arithmetic coding
  bool lost_rows = false;

  explicit Session(const std::vector<std::uint8_t>& b) : bytes(b) {
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = &fail;
    errors.emit_message = &warned;
    errors.output_message = [](j_common_ptr) {};
    cinfo.client_data = this;
  }
  ~Session() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs steps() with the decoder's fatal errors caught: false when one came, or rows were lost.
  // steps() calls the decoder; nothing it has made that needs destroying may be alive when the
  // decoder jumps back here.
  template <class F>
  bool guarded(F steps) {
    if (setjmp(jump) != 0) return false;
    if (!created) {
      created = true;  // destroying a decoder that was never made whole is harmless
      jpeg_create_decompress(&cinfo);
      set_source();
      progress.progress_monitor = &on_progress;
      cinfo.progress = &progress;
    }
    return steps() && !lost_rows && !(ran_out && stop_at_end);
  }

  static Session& of(j_common_ptr c) { return *static_cast<Session*>(c->client_data); }
  static Session& of(j_decompress_ptr c) { return *static_cast<Session*>(c->client_data); }

  [[noreturn]] static void fail(j_common_ptr c) { std::longjmp(of(c).jump, 1); }

  static void warned(j_common_ptr c, int level) {
    if (level >= 0) return;  // trace messages
    const int code = c->err->msg_code;
    if (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) {
      of(c).lost_rows = true;
      fail(c);  // nothing more of this file is wanted
    }
  }

  static void on_progress(j_common_ptr c) {
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) fail(c);
  }

  // The whole file is one buffer. Past its end the decoder reads an end marker; where that means
  // lost rows it stops at once.
  void set_source() {
    source.next_input_byte = bytes.data();
    source.bytes_in_buffer = bytes.size();
    source.init_source = [](j_decompress_ptr) {};
    source.fill_input_buffer = &ran_out_of_bytes;
    source.skip_input_data = [](j_decompress_ptr c, long n) {
      if (n <= 0) return;
      if (static_cast<unsigned long>(n) > c->src->bytes_in_buffer) {
        ran_out_of_bytes(c);
        return;
      }
      c->src->next_input_byte += n;
      c->src->bytes_in_buffer -= static_cast<std::size_t>(n);
    };
    source.resync_to_restart = &jpeg_resync_to_restart;
    source.term_source = [](j_decompress_ptr) {};
    cinfo.src = &source;
  }

  static boolean ran_out_of_bytes(j_decompress_ptr c) {
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    Session& s = of(c);
    s.ran_out = true;
    if (s.stop_at_end) fail(reinterpret_cast<j_common_ptr>(c));
    c->src->next_input_byte = kEnd;
    c->src->bytes_in_buffer = 2;
    return TRUE;
  }
};

// The header of a JPEG: its stored size and colour space.
struct Header {
  int width = 0, height = 0;
  J_COLOR_SPACE colour_space = JCS_UNKNOWN;
};

bool read_header(const std::vector<std::uint8_t>& bytes, Header& h) {
  Session s(bytes);
  return s.guarded([&] {
    if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK) return false;
    h.width = static_cast<int>(s.cinfo.image_width);
    h.height = static_cast<int>(s.cinfo.image_height);
    h.colour_space = s.cinfo.jpeg_color_space;
    return true;
  });
}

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

}  // namespace

std::vector<std::uint8_t> jpeg_icc_profile(const std::vector<std::uint8_t>& b) {
  constexpr std::size_t kSignature = 12;  // "ICC_PROFILE\0"
  struct Piece {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
  };
  std::vector<Piece> pieces;
  bool broken = false;
  std::size_t total = 0;
  each_segment(b, [&](std::uint8_t marker, const std::uint8_t* p, std::size_t n) {
    if (marker != 0xE2 || n < kSignature + 2 || std::memcmp(p, "ICC_PROFILE\0", kSignature) != 0) return false;
    const unsigned number = p[kSignature], count = p[kSignature + 1];
    if (pieces.empty()) pieces.resize(count);
    if (count == 0 || count != pieces.size() || number == 0 || number > count || pieces[number - 1].data) {
      broken = true;
      return true;
    }
    pieces[number - 1] = {p + kSignature + 2, n - kSignature - 2};
    total += n - kSignature - 2;
    return false;
  });
  if (broken || pieces.empty() || total > kMaxProfileBytes) return {};
  std::vector<std::uint8_t> profile;
  profile.reserve(total);
  for (const Piece& piece : pieces) {
    if (!piece.data) return {};
    profile.insert(profile.end(), piece.data, piece.data + piece.size);
  }
  return profile;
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

namespace {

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

}  // namespace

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

namespace {

class JpegPicture final : public LoadedPicture {
 public:
  JpegPicture(std::vector<std::uint8_t> bytes, const Header& header)
      : bytes_(std::move(bytes)), header_(header), orientation_(exif_orientation(bytes_)) {}

  int width() const override { return swaps_axes(orientation_) ? header_.height : header_.width; }
  int height() const override { return swaps_axes(orientation_) ? header_.width : header_.height; }

  bool decode(int want_w, int want_h, Pixels& out) override {
    if (orientation_ == 1) return decode_through_rows(want_w, want_h, out);
    // The wanted size is in the axes the picture is shown in; the decoder's are the stored ones.
    if (swaps_axes(orientation_)) std::swap(want_w, want_h);
    Pixels stored;
    PixelsSink sink(stored);
    if (!decode_stored(want_w, want_h, sink) || !sink.complete()) return false;
    orient(stored.rgb, stored.width, stored.height, orientation_, out);
    return true;
  }

  // A picture shown as stored hands its rows over as they are decoded (a progressive one too: the
  // decoder holds its coefficients, not its pixels); one turned by its orientation is turned whole.
  bool decode_rows(int want_w, int want_h, std::uint32_t background, RowSink& sink) override {
    if (orientation_ != 1) return LoadedPicture::decode_rows(want_w, want_h, background, sink);
    return decode_stored(want_w, want_h, sink);
  }

 private:
  // The picture as stored, a row at a time: converted from its profile, or from CMYK, on the way.
  bool decode_stored(int want_w, int want_h, RowSink& sink) {
    const bool cmyk = header_.colour_space == JCS_CMYK || header_.colour_space == JCS_YCCK;
    const bool adobe = cmyk && has_adobe_segment(bytes_);
    const std::vector<std::uint8_t> profile = jpeg_icc_profile(bytes_);
    const Samples samples = cmyk                                    ? (adobe ? Samples::cmyk8_adobe : Samples::cmyk8)
                            : header_.colour_space == JCS_GRAYSCALE ? Samples::grey_rgb8
                                                                    : Samples::rgb8;
    std::unique_ptr<ColourConversion> conversion =
        profile.empty() ? nullptr : icc_conversion(profile.data(), profile.size(), samples);
    const int eighths = choose_eighths(want_w, want_h, conversion ? kConvertedHeadroom : kHeadroom);
    // RGB rows are converted by the sink, which may do so after the decoder is done.
    std::shared_ptr<const RowConversion> rgb_conversion;
    if (!cmyk) rgb_conversion = row_conversion(std::move(conversion));
    std::vector<std::uint8_t> scratch;
    Session s(bytes_);
    return s.guarded([&] {
      if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK) return false;
      s.stop_at_end = jpeg_has_multiple_scans(&s.cinfo) || s.cinfo.arith_code;
      s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGB;
      s.cinfo.scale_num = static_cast<unsigned>(eighths);
      s.cinfo.scale_denom = 8;
      jpeg_start_decompress(&s.cinfo);
      const int w = static_cast<int>(s.cinfo.output_width);
      const int h = static_cast<int>(s.cinfo.output_height);
      // RGB rows go straight to the sink, which converts them from their profile where it likes
      // (beside the decoder, where it draws on two threads); CMYK rows are decoded beside it first
      // and converted here.
      if (cmyk) scratch.resize(static_cast<std::size_t>(w) * 4);
      if (!sink.start(w, h, rgb_conversion)) return false;
      while (s.cinfo.output_scanline < s.cinfo.output_height) {
        std::uint8_t* out = sink.row();
        JSAMPROW row = cmyk ? scratch.data() : out;
        jpeg_read_scanlines(&s.cinfo, &row, 1);
        if (cmyk && conversion) {
          conversion->convert(scratch.data(), out, static_cast<std::size_t>(w));
        } else if (cmyk) {
          to_rgb(scratch.data(), out, static_cast<std::size_t>(w), adobe);
        }
        sink.row_done();
      }
      jpeg_finish_decompress(&s.cinfo);
      return true;
    });
  }

  // The smallest n/8 of the picture that covers want_w x want_h with headroom to spare, else the
  // smallest that covers it at all, else the whole picture (the resampler enlarges). n/8 of a side
  // is rounded up, as the decoder does.
  int choose_eighths(int want_w, int want_h, double headroom) const {
    const auto covers = [this](int n, double w, double h) {
      return (std::int64_t{header_.width} * n + 7) / 8 >= w && (std::int64_t{header_.height} * n + 7) / 8 >= h;
    };
    for (int n = 1; n <= 8; ++n) {
      if (covers(n, want_w * headroom, want_h * headroom)) return n;
    }
    for (int n = 1; n <= 8; ++n) {
      if (covers(n, want_w, want_h)) return n;
    }
    return 8;
  }

  // Four bytes a pixel of CMYK (YCCK comes out of the decoder as CMYK too) to three of RGB.
  static void to_rgb(const std::uint8_t* p, std::uint8_t* out, std::size_t pixels, bool inverted) {
    for (std::size_t i = 0; i < pixels; ++i) {
      unsigned c = p[4 * i], m = p[4 * i + 1], y = p[4 * i + 2], k = p[4 * i + 3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      // Now 255 = no ink: red = (1 - C)(1 - K) and so on.
      out[3 * i] = mul255(c, k);
      out[3 * i + 1] = mul255(m, k);
      out[3 * i + 2] = mul255(y, k);
    }
  }

  std::vector<std::uint8_t> bytes_;
  Header header_;  // as stored
  int orientation_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_jpeg(std::vector<std::uint8_t> bytes) {
  Header header;
  if (!read_header(bytes, header) || !acceptable_size(header.width, header.height)) return nullptr;
  return std::make_unique<JpegPicture>(std::move(bytes), header);
}

}  // namespace zel::picture::codecs
