// Pictures: the file read through the backend's own files (wide API, any name), decoded by the
// program's decoders (platform/codecs), the same in every build.
#include "platform/win32/win32_platform.h"

#include "platform/codecs/decoders.h"

namespace zel::platform::win32 {

std::unique_ptr<LoadedPicture> Win32Platform::load_picture(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!files_.read(path, bytes)) return nullptr;
  return codecs::open_picture(std::move(bytes));
}

}  // namespace zel::platform::win32
