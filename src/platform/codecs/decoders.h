// Picture decoders of the native build: TurboJPEG for JPEG and giflib for GIF (Debian's kept
// libraries), a reader of our own for BMP. The format is told by the file's first bytes, not by its
// name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/picture.h"

namespace zel::platform::codecs {

// Reads the header of a picture held in memory; nullptr when it is no picture this program shows
// or its declared size is beyond kMaxPictureSide / kMaxPicturePixels.
std::unique_ptr<LoadedPicture> open_picture(std::vector<std::uint8_t> bytes);

}  // namespace zel::platform::codecs
