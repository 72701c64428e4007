#include <cstring>

#include "picture/codecs/decoders.h"
#include "picture/codecs/formats.h"

namespace zel::picture::codecs {

std::unique_ptr<LoadedPicture> open_picture(std::vector<std::uint8_t> bytes) {
  const auto starts_with = [&bytes](const char* magic, std::size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  if (starts_with("\xFF\xD8", 2)) {
    if (!jpeg_coefficients_acceptable(bytes)) return nullptr;
    return open_jpeg(std::move(bytes));
  }
  if (starts_with("GIF87a", 6) || starts_with("GIF89a", 6)) return open_gif(std::move(bytes));
  if (starts_with("BM", 2)) return open_bmp(std::move(bytes));
  if (starts_with("\x89PNG\r\n\x1A\n", 8)) return open_png(std::move(bytes));
  if (bytes.size() >= 12 && starts_with("RIFF", 4) && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return open_webp(std::move(bytes));
  }
  return nullptr;
}

}  // namespace zel::picture::codecs
