// Pictures made with the libraries' own encoders for the decoder tests: JPEG through TurboJPEG, PNG
// through libspng, WebP through libwebp.
#pragma once

#include <spng.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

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
