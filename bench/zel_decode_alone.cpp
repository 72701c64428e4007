// The picture library's full decode of a PNG or a WebP and nothing else: the floor of a change of
// that picture, which bench/compare.py times as a whole process, as it times djpeg for a JPEG. The
// libraries are those the native build links (Debian's libspng and libwebp); the pixels are RGBA8,
// what the program asks of them: libspng's spng_decode_image into a buffer of the whole picture,
// libwebp's WebPDecodeRGBA. Nothing is converted, resampled or written.
//   zel_decode_alone PICTURE
// With ZEL_STAGES set, the decode's own time goes to stderr.
#include <spng.h>
#include <webp/decode.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool read_file(const char* path, std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  const bool ok = size > 0 && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  return ok;
}

bool decode_png(const std::vector<std::uint8_t>& bytes, std::size_t& decoded) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (!ctx) return false;
  std::size_t size = 0;
  bool ok = spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 &&
            spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
  if (ok) {
    // Not cleared first: the decoder writes every byte.
    std::unique_ptr<std::uint8_t[]> px(new std::uint8_t[size]);
    ok = spng_decode_image(ctx, px.get(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    decoded = size;
  }
  spng_ctx_free(ctx);
  return ok;
}

bool decode_webp(const std::vector<std::uint8_t>& bytes, std::size_t& decoded) {
  int w = 0, h = 0;
  std::uint8_t* px = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
  if (!px) return false;
  decoded = static_cast<std::size_t>(w) * h * 4;
  WebPFree(px);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zel_decode_alone PICTURE\n");
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!read_file(argv[1], bytes)) {
    std::fprintf(stderr, "zel_decode_alone: %s: cannot read\n", argv[1]);
    return 1;
  }
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0;
  const bool webp =
      bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
  const auto t0 = std::chrono::steady_clock::now();
  std::size_t decoded = 0;
  const bool ok = png ? decode_png(bytes, decoded) : webp ? decode_webp(bytes, decoded) : false;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!ok) {
    std::fprintf(stderr, "zel_decode_alone: %s: not a PNG or WebP that decodes\n", argv[1]);
    return 1;
  }
  if (std::getenv("ZEL_STAGES")) std::fprintf(stderr, "decode %.1f ms, %zu bytes\n", ms, decoded);
  return 0;
}
