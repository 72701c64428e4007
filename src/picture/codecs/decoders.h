// The picture decoders of every build, the Windows program's included: libjpeg-turbo for JPEG, giflib
// for GIF, the BMP reader for BMP, libspng for PNG, libwebp for WebP, libavif with dav1d for AVIF,
// libjxl for JPEG XL, over the libraries Debian keeps (linked from its packages in the native build, built from its
// source packages for Windows). The format is told by the file's first bytes, not by its name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "picture/picture.h"

namespace zel::picture::codecs {

enum class Format { none, jpeg, gif, bmp, png, webp, avif, jxl };

// The format the first bytes of a file announce; none for anything else.
Format picture_format(const std::vector<std::uint8_t>& bytes);

// Reads the header of a picture held in memory; nullptr when it is no picture this program shows
// or its declared size is beyond kMaxPictureSide / kMaxPicturePixels.
std::unique_ptr<LoadedPicture> open_picture(std::vector<std::uint8_t> bytes);

}  // namespace zel::picture::codecs
