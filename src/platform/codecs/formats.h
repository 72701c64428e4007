// The decoders of each format, behind open_picture(), which tells them apart by the first bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/picture.h"

namespace zel::platform::codecs {

// Each returns nullptr when the header is broken or declares a size beyond the limits.
std::unique_ptr<LoadedPicture> open_jpeg(std::vector<std::uint8_t> bytes);
std::unique_ptr<LoadedPicture> open_gif(std::vector<std::uint8_t> bytes);
std::unique_ptr<LoadedPicture> open_bmp(std::vector<std::uint8_t> bytes);

// True when a width x height picture is within kMaxPictureSide and kMaxPicturePixels.
inline bool acceptable_size(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace zel::platform::codecs
