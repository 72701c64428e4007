// The in-memory platform's POSIX files have no place in a Windows program: the fault sweep hands the
// platform the Win32 files (MemoryPlatform::use_files) before the program starts, so these are never
// called; should one be, it refuses.
#include "platform/memory/memory_platform.h"

namespace zel::platform::memory {

std::string PosixFiles::native(const std::string& path) { return path; }
bool PosixFiles::read(const std::string&, std::vector<std::uint8_t>& out) {
  out.clear();
  return false;
}
bool PosixFiles::write_replace(const std::string&, std::span<const std::span<const std::uint8_t>>) { return false; }
bool PosixFiles::make_folder(const std::string&) { return false; }
std::vector<std::string> PosixFiles::list_folder(const std::string&) { return {}; }
bool PosixFiles::exists(const std::string&) { return false; }
bool PosixFiles::injected(FileCall, const std::string&) const { return false; }

}  // namespace zel::platform::memory
