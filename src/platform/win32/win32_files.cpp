// Files through the wide API, so that any file name works.
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_text.h"

#include <algorithm>
#include <string>

namespace zel::platform::win32 {

namespace {

// Larger files are none the program reads as settings or memo files.
constexpr std::uint64_t kMaxReadBytes = std::uint64_t{256} << 20;

}  // namespace

bool Win32Files::read(const std::string& path, std::vector<std::uint8_t>& out) {
  return read_up_to(path, out, kMaxReadBytes);
}

bool Win32Files::read_up_to(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t limit) {
  out.clear();
  FileHandle f(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.get(), &size) || static_cast<std::uint64_t>(size.QuadPart) > limit) return false;
  out.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < out.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 24));
    if (!ReadFile(f.get(), out.data() + done, want, &got, nullptr)) return false;
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return true;
}

bool Win32Files::write_replace(const std::string& path, std::span<const std::span<const std::uint8_t>> parts) {
  const std::wstring target = widen(path);
  const std::wstring temp = target + L".zel_new";
  {
    FileHandle f(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    bool ok = true;
    for (const auto& part : parts) {
      std::size_t done = 0;
      while (ok && done < part.size()) {
        DWORD wrote = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(part.size() - done, 1u << 24));
        ok = WriteFile(f.get(), part.data() + done, want, &wrote, nullptr) && wrote > 0;
        done += wrote;
      }
    }
    ok = ok && FlushFileBuffers(f.get());
    f.reset();
    if (!ok) {
      DeleteFileW(temp.c_str());
      return false;
    }
  }
  // The file being replaced may be open for a moment in another program: the desktop reads the
  // wallpaper bitmap after each change, a virus scanner reads new files. Such a hold passes.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
    if (!held || attempt >= 40) break;
    Sleep(25);
  }
  DeleteFileW(temp.c_str());
  return false;
}

bool Win32Files::make_folder(const std::string& path) {
  return CreateDirectoryW(widen(path).c_str(), nullptr) != FALSE;
}

std::vector<std::string> Win32Files::list_folder(const std::string& path) {
  std::vector<std::string> names;
  const std::wstring pattern = widen(path) + L"\\*";
  WIN32_FIND_DATAW fd;
  const FindHandle found(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
  if (!found) return names;
  do {
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    names.push_back(narrow(std::wstring(fd.cFileName)));
  } while (FindNextFileW(found.get(), &fd));
  return names;
}

bool Win32Files::exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace zel::platform::win32
