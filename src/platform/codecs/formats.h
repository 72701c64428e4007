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

// The bytes libjpeg-turbo takes for a JPEG's DCT coefficients held whole, read from the header before
// anything is decoded. It holds them whole, at every decoding scale, when the picture comes in more
// than one scan (progressive, or a first scan without every component); a single-scan picture is
// decoded row by row and needs none (0). 0 too when the header cannot be read as far as the first
// scan: the decoder refuses such a file on its own.
std::uint64_t jpeg_whole_coefficient_bytes(const std::vector<std::uint8_t>& bytes);

// More than this for the coefficients and the JPEG is refused before decoding, as a picture that
// does not load. 256 MB holds a progressive picture of 89 megapixels in 4:2:0 (a 24 MP one takes
// 72 MB) or 44 megapixels without subsampling, and leaves a 32-bit process most of its 2 GB; beyond
// it the outcome would depend on what the allocator can find.
constexpr std::uint64_t kMaxJpegCoefficientBytes = std::uint64_t{256} << 20;

// True when a width x height picture is within kMaxPictureSide and kMaxPicturePixels.
inline bool acceptable_size(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace zel::platform::codecs
