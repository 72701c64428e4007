/*
 * Tells a picture's format from its bytes alone and hands them over to that format's opener; null
 * comes back when no format matches or the picture is refused.
 */
#include <cstring>

#include "picture/codecs/decoders.h"
#include "picture/codecs/formats.h"

namespace zel::picture::codecs {

Format picture_format(const std::vector<std::uint8_t>& bytes) {
  const auto starts_with = [&bytes](const char* magic, std::size_t n) {
    // The length is tested first, so a file shorter than the magic is not read past its end.
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  if (starts_with("\xFF\xD8", 2)) return Format::jpeg;
  if (starts_with("GIF87a", 6) || starts_with("GIF89a", 6)) return Format::gif;
  if (starts_with("BM", 2)) return Format::bmp;
  if (starts_with("\x89PNG\r\n\x1A\n", 8)) return Format::png;
  // RIFF also opens WAV and AVI files, so bytes 8 to 11, after the 4-byte size, must say WEBP.
  if (bytes.size() >= 12 && starts_with("RIFF", 4) && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return Format::webp;
  }
  if (is_avif(bytes)) return Format::avif;
  if (is_jxl(bytes)) return Format::jxl;
  return Format::none;
}

std::unique_ptr<LoadedPicture> open_picture(std::vector<std::uint8_t> bytes) {
  switch (picture_format(bytes)) {
    case Format::jpeg:
      // Has to come before the move below, which gives the bytes away.
      if (!jpeg_coefficients_acceptable(bytes)) return nullptr;
      return open_jpeg(std::move(bytes));
    case Format::gif:
      return open_gif(std::move(bytes));
    case Format::bmp:
      return open_bmp(std::move(bytes));
    case Format::png:
      return open_png(std::move(bytes));
    case Format::webp:
      return open_webp(std::move(bytes));
    case Format::avif:
      return open_avif(std::move(bytes));
    case Format::jxl:
      return open_jxl(std::move(bytes));
    case Format::none:
      break;
  }
  return nullptr;
}

}  // namespace zel::picture::codecs
