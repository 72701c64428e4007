// Pictures made with the libraries' own encoders for the decoder tests: JPEG through TurboJPEG, PNG
// through libspng, WebP through libwebp.
#pragma once

#include <spng.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace zel::picture::testing {

// px in TurboJPEG's pixel `format` (TJPF_RGB, TJPF_CMYK, ...); `flags` as tjCompress2 takes them
// (TJFLAG_PROGRESSIVE, ...). Empty when the encoder refuses.
inline std::vector<std::uint8_t> encode_jpeg(const std::vector<std::uint8_t>& px, int w, int h, int format, int subsamp,
                                             int quality, int flags = 0) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int ok = tjCompress2(tj, px.data(), w, 0, h, format, &out, &size, subsamp, quality, flags);
  std::vector<std::uint8_t> file;
  if (ok == 0) file.assign(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return file;
}

// The JPEG with the profile in APP2 segments of at most `piece` bytes each, right after its SOI,
// numbered in `order` (a permutation of 1..count, or any numbers to break it).
inline std::vector<std::uint8_t> with_icc(const std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& icc,
                                          std::size_t piece, std::vector<int> order = {}) {
  const std::size_t count = (icc.size() + piece - 1) / piece;
  if (order.empty()) {
    for (std::size_t k = 1; k <= count; ++k) order.push_back(static_cast<int>(k));
  }
  std::vector<std::uint8_t> segments;
  for (const int number : order) {
    const std::size_t from = std::min(icc.size(), (number - 1) * piece);
    const std::size_t n = std::min(piece, icc.size() - from);
    const std::size_t length = n + 16;
    const std::uint8_t head[] = {0xFF, 0xE2, std::uint8_t(length >> 8), std::uint8_t(length)};
    segments.insert(segments.end(), head, head + 4);
    const char* signature = "ICC_PROFILE";
    segments.insert(segments.end(), signature, signature + 12);
    segments.push_back(static_cast<std::uint8_t>(number));
    segments.push_back(static_cast<std::uint8_t>(count));
    segments.insert(segments.end(), icc.begin() + from, icc.begin() + from + n);
  }
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segments.begin(), segments.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Makes row y of a picture, 3 (or, for a PNG with alpha, 4) bytes a pixel, so that a large test picture
// is never held whole.
using RowMaker = std::function<void(int y, std::uint8_t* row)>;

// A JPEG of RGB rows written a row at a time through libjpeg, in 4:2:0, progressive when asked.
inline std::vector<std::uint8_t> jpeg_by_rows(int w, int h, int quality, bool progressive, const RowMaker& row_of) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  while (c.next_scanline < c.image_height) {
    row_of(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> file(out, out + size);
  std::free(out);
  jpeg_destroy_compress(&c);
  return file;
}

// An 8-bit PNG of RGB (or RGBA, with `alpha`) rows, without interlacing, written a row at a time
// through libspng at its fastest compression.
inline std::vector<std::uint8_t> png_by_rows(int w, int h, bool alpha, const RowMaker& row_of) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(w);
  ihdr.height = static_cast<std::uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * (alpha ? 4 : 3));
  int error = 0;
  std::size_t size = 0;
  if (spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1) == 0 && spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1) == 0 &&
      spng_set_ihdr(ctx, &ihdr) == 0 &&
      spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE) == 0) {
    int status = 0;
    for (int y = 0; y < h && status == 0; ++y) {
      row_of(y, row.data());
      status = spng_encode_row(ctx, row.data(), row.size());
    }
    if (status == SPNG_EOI && spng_encode_chunks(ctx) == 0) {
      auto* png = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
      if (png) file.assign(png, png + size);
      free(png);
    }
  }
  spng_ctx_free(ctx);
  return file;
}

// 8-bit RGBA as a PNG, interlaced (Adam7) when asked, with an eXIf chunk when `exif` is not empty.
inline std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, int w, int h,
                                            const std::vector<std::uint8_t>& exif = {}, bool interlaced = false) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(w);
  ihdr.height = static_cast<std::uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  ihdr.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
  std::vector<std::uint8_t> out;
  spng_exif e{};
  e.length = exif.size();
  e.data = const_cast<char*>(reinterpret_cast<const char*>(exif.data()));
  int err = 0;
  std::size_t size = 0;
  if (spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1) == 0 && spng_set_ihdr(ctx, &ihdr) == 0 &&
      (exif.empty() || spng_set_exif(ctx, &e) == 0) &&
      spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    auto* png = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &err));
    if (png) out.assign(png, png + size);
    free(png);
  }
  spng_ctx_free(ctx);
  return out;
}

// 8-bit RGBA as a WebP, lossless, or lossy at `quality` (0 to 100) with its alpha kept.
inline std::vector<std::uint8_t> encode_webp(const std::vector<std::uint8_t>& rgba, int w, int h, float quality = -1) {
  std::uint8_t* webp = nullptr;
  const std::size_t size = quality < 0 ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &webp)
                                       : WebPEncodeRGBA(rgba.data(), w, h, w * 4, quality, &webp);
  std::vector<std::uint8_t> out(webp, webp + size);
  WebPFree(webp);
  return out;
}
inline std::vector<std::uint8_t> encode_webp_lossless(const std::vector<std::uint8_t>& rgba, int w, int h) {
  return encode_webp(rgba, w, h);
}

}  // namespace zel::picture::testing
