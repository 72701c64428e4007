// Pictures: the file read through the backend's own files (wide API, any name), decoded by the
// program's decoders (picture/codecs), the same in every build.
#include "platform/win32/win32_platform.h"

#include "picture/codecs/decoders.h"

namespace zel::platform::win32 {

using picture::LoadedPicture;

namespace {

// The largest picture file read. A 32-bit process refuses what its address space cannot hold beside
// the decoded pixels (a 12 MP BMP is 36 MB; 256 MB would be 85 megapixels). A 64-bit one reads any
// picture the pixel limits allow (2^28 pixels of a 64-bit BMP are 2 GB) where the memory is there;
// where it is not, the change ends quietly.
constexpr std::uint64_t kMaxPictureFileBytes = sizeof(void*) >= 8 ? std::uint64_t{4} << 30 : std::uint64_t{256} << 20;

}  // namespace

std::unique_ptr<LoadedPicture> Win32Platform::load_picture(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!files_.read_up_to(path, bytes, kMaxPictureFileBytes)) return nullptr;
  return picture::codecs::open_picture(std::move(bytes));
}

}  // namespace zel::platform::win32
