// GIF through giflib: the first frame, drawn on the logical screen.
//
// Transparent pixels, and the parts of the screen the first frame does not cover, show the margin
// colour (Pixels::background), as the transparent parts of a PNG or WebP do. A colour index beyond
// the colour table is black. A frame
// is decoded only as far as the screen reaches: rows below it are not read (a frame may declare
// 65535 x 65535 on a screen of 1 x 1). Frames whose rows on the screen end early (truncated data)
// are refused.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "picture/codecs/formats.h"
#include "picture/picture.h"

namespace zel::picture::codecs {
namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

int read_bytes(GifFileType* gif, GifByteType* into, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  if (n <= 0) return 0;
  const std::size_t k = std::min(static_cast<std::size_t>(n), r->size - r->at);
  std::memcpy(into, r->data + r->at, k);
  r->at += k;
  return static_cast<int>(k);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// LZW codes are at most 12 bits long and each stands for at most 4096 pixels, so a file cannot
// hold more than about 2731 pixels a byte.
constexpr std::int64_t kMaxPixelsPerByte = 4096 * 8 / 12 + 1;

class GifPicture final : public LoadedPicture {
 public:
  GifPicture(std::vector<std::uint8_t> bytes, int width, int height)
      : bytes_(std::move(bytes)), width_(width), height_(height) {}

  int width() const override { return width_; }
  int height() const override { return height_; }

  bool decode(int, int, Pixels& out) override {
    return first_frame([&](GifFileType* gif, int transparent) {
      if (gif->Image.Interlace) return read_frame(gif, transparent, out);
      PixelsSink sink(out);
      return read_frame_rows(gif, transparent, out.background, sink) && sink.complete();
    });
  }

  // A frame stored top to bottom hands the screen's rows over as they are read; an interlaced one,
  // whose rows come in four passes, is read whole.
  bool decode_rows(int, int, std::uint32_t background, RowSink& sink) override {
    return first_frame([&](GifFileType* gif, int transparent) {
      if (!gif->Image.Interlace) return read_frame_rows(gif, transparent, background, sink);
      Pixels whole;
      whole.background = background;
      return read_frame(gif, transparent, whole) && sink.whole(whole);
    });
  }

 private:
  // Opens the file as far as the first frame's descriptor, then reads that frame with read(gif,
  // transparent colour).
  template <class F>
  bool first_frame(F read) {
    Reader reader{bytes_.data(), bytes_.size(), 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, read_bytes, &error));
    if (!gif) return false;
    int transparent = NO_TRANSPARENT_COLOR;
    if (!reach_first_frame(gif.get(), transparent)) return false;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
    return read(gif.get(), transparent);
  }

  // Reads the records up to the first frame's; the transparent colour of the graphics control
  // extension before it, if any.
  static bool reach_first_frame(GifFileType* gif, int& transparent) {
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
      if (type == IMAGE_DESC_RECORD_TYPE) return true;
      // The end before any frame, or junk.
      if (type != EXTENSION_RECORD_TYPE) return false;
      if (!read_extension(gif, transparent)) return false;
    }
  }

  static bool read_extension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
    }
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
  }

  using Palette = std::array<std::uint8_t, 256 * 3>;

  // The frame's colour table, else the screen's, else grey levels; black where the table has no
  // entry; the transparent colour is the margin colour (0x00BBGGRR).
  static Palette palette_of(const GifFileType* gif, int transparent, std::uint32_t margin) {
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    Palette palette{};
    if (map && map->Colors) {
      for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        palette[3 * i] = map->Colors[i].Red;
        palette[3 * i + 1] = map->Colors[i].Green;
        palette[3 * i + 2] = map->Colors[i].Blue;
      }
    } else {
      for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = i;
    }
    if (transparent >= 0 && transparent < 256) {
      palette[3 * transparent] = margin & 0xFF;
      palette[3 * transparent + 1] = (margin >> 8) & 0xFF;
      palette[3 * transparent + 2] = (margin >> 16) & 0xFF;
    }
    return palette;
  }

  // The frame's rows in the order they are stored: top to bottom, or interlaced in four passes.
  template <class F>
  static void each_stored_row(const GifImageDesc& frame, F f) {
    if (!frame.Interlace) {
      for (int r = 0; r < frame.Height; ++r) f(r);
      return;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int r = kStart[pass]; r < frame.Height; r += kStep[pass]) f(r);
    }
  }

  // How many of the frame's stored rows are read to have every row that lands on the screen.
  std::int64_t rows_to_read(const GifImageDesc& frame) const {
    const std::int64_t visible_end = std::int64_t{height_} - frame.Top;  // frame rows above it land on the screen
    std::int64_t k = 0, needed = 0;
    each_stored_row(frame, [&](int r) {
      ++k;
      if (r < visible_end) needed = k;
    });
    return needed;
  }

  // Rows the data could not fill mean a file cut short or a header that lies: refused before any of
  // them is decoded.
  bool frame_fits(const GifImageDesc& frame) const {
    if (frame.Width <= 0 || frame.Height <= 0) return false;
    return rows_to_read(frame) * frame.Width <= static_cast<std::int64_t>(bytes_.size()) * kMaxPixelsPerByte;
  }

  static void fill_margin(std::uint8_t* row, int width, std::uint32_t background) {
    const std::uint8_t margin[3] = {static_cast<std::uint8_t>(background & 0xFF),
                                    static_cast<std::uint8_t>((background >> 8) & 0xFF),
                                    static_cast<std::uint8_t>((background >> 16) & 0xFF)};
    for (int x = 0; x < width; ++x) std::memcpy(row + 3 * x, margin, 3);
  }

  bool read_frame(GifFileType* gif, int transparent, Pixels& out) {
    const GifImageDesc& frame = gif->Image;
    if (!frame_fits(frame)) return false;
    const std::int64_t rows = rows_to_read(frame);
    const Palette palette = palette_of(gif, transparent, out.background);

    out.width = width_;
    out.height = height_;
    out.stride = width_ * 3;
    out.rgb.resize(static_cast<std::size_t>(out.stride) * height_);
    fill_margin(out.rgb.data(), width_ * height_, out.background);
    line_.resize(frame.Width);

    std::int64_t read = 0;
    bool ok = true;
    each_stored_row(frame, [&](int r) {
      if (!ok || read >= rows) return;
      ok = DGifGetLine(gif, line_.data(), frame.Width) != GIF_ERROR;
      ++read;
      if (ok && frame.Top + r < height_)
        put_row(frame, palette, out.rgb.data() + (frame.Top + r) * std::size_t{out.stride});
    });
    return ok;
  }

  // A frame stored top to bottom, the screen's rows in order: the margin colour where the frame
  // does not reach.
  bool read_frame_rows(GifFileType* gif, int transparent, std::uint32_t background, RowSink& sink) {
    const GifImageDesc& frame = gif->Image;
    if (!frame_fits(frame)) return false;
    const Palette palette = palette_of(gif, transparent, background);
    line_.resize(frame.Width);
    if (!sink.start(width_, height_)) return false;
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* row = sink.row();
      fill_margin(row, width_, background);
      const int r = y - frame.Top;
      if (r >= 0 && r < frame.Height) {
        if (DGifGetLine(gif, line_.data(), frame.Width) == GIF_ERROR) return false;
        put_row(frame, palette, row);
      }
      sink.row_done();
    }
    return true;
  }

  // The frame's row just read into line_, onto its row of the screen: the columns that land on it.
  void put_row(const GifImageDesc& frame, const Palette& palette, std::uint8_t* d) const {
    const int x0 = std::clamp(frame.Left, 0, width_);
    const int x1 = std::clamp(frame.Left + frame.Width, 0, width_);
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* c = &palette[3 * line_[x - frame.Left]];
      d[3 * x] = c[0];
      d[3 * x + 1] = c[1];
      d[3 * x + 2] = c[2];
    }
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<GifPixelType> line_;
  int width_, height_;
};

}  // namespace

std::unique_ptr<LoadedPicture> open_gif(std::vector<std::uint8_t> bytes) {
  // "GIF89a", then the logical screen's width and height, little-endian.
  if (bytes.size() < 13) return nullptr;
  const int width = bytes[6] | (bytes[7] << 8);
  const int height = bytes[8] | (bytes[9] << 8);
  if (!acceptable_size(width, height)) return nullptr;
  // A screen larger than the file could fill is a lie of its header: refused before any memory is
  // taken for it.
  if (std::int64_t{width} * height > static_cast<std::int64_t>(bytes.size()) * kMaxPixelsPerByte) return nullptr;
  return std::make_unique<GifPicture>(std::move(bytes), width, height);
}

}  // namespace zel::picture::codecs
