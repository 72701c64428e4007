// Files through the wide API, so that any file name works.
#include "platform/win32/win32_decisions.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_report.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace zel::platform::win32 {

namespace {

// Larger files are none the program reads as settings or memo files.
constexpr std::uint64_t kMaxReadBytes = std::uint64_t{256} << 20;

// The NT status behind the last failed call of this thread (access denied has several), 0 when
// the system does not tell.
std::uint32_t last_nt_status() {
  using Getter = LONG(WINAPI*)();
  static const auto get = reinterpret_cast<Getter>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
  return get ? static_cast<std::uint32_t>(get()) : 0;
}

// Why a file may not be replaced: opened for deletion with every sharing allowed, as the
// replacement opens it. `injected`: the error a test makes that opening fail with (0: none).
decide::Target probe_target(const std::wstring& path, DWORD injected = 0) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return decide::Target::ReadOnlyOrFolder;
  const FileHandle f(injected
                         ? INVALID_HANDLE_VALUE
                         : CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (f) return decide::Target::Openable;
  const DWORD error = injected ? injected : GetLastError();
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return decide::Target::Held;
  if (error == ERROR_FILE_NOT_FOUND) return decide::Target::Gone;
  if (!injected && last_nt_status() == decide::kStatusDeletePending) return decide::Target::DeletePending;
  return decide::Target::Denied;
}

}  // namespace

bool Win32Files::injected(Win32FileCall call, const std::string& path) const {
  if (!fault) return false;
  const std::uint32_t error = fault(call, path);
  if (error == 0) return false;
  SetLastError(error);
  return true;
}

bool Win32Files::read(const std::string& path, std::vector<std::uint8_t>& out) {
  return read_up_to(path, out, kMaxReadBytes);
}

bool Win32Files::read_up_to(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t limit) {
  out.clear();
  FileHandle f(injected(Win32FileCall::Open, path)
                   ? INVALID_HANDLE_VALUE
                   : CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) {
    report("CreateFileW " + path);
    return false;
  }
  LARGE_INTEGER size;
  if (injected(Win32FileCall::Size, path) || !GetFileSizeEx(f.get(), &size)) {
    report("GetFileSizeEx " + path);
    return false;
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) return false;
  out.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < out.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 24));
    if (injected(Win32FileCall::Read, path) || !ReadFile(f.get(), out.data() + done, want, &got, nullptr)) {
      report("ReadFile " + path);
      // A read that fails is no shorter file: the caller gets nothing rather than a part.
      out.clear();
      return false;
    }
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
    FileHandle f(injected(Win32FileCall::Create, path) ? INVALID_HANDLE_VALUE
                                                       : CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr,
                                                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
      report("CreateFileW " + narrow(temp));
      return false;
    }
    bool ok = true;
    for (const auto& part : parts) {
      std::size_t done = 0;
      while (ok && done < part.size()) {
        DWORD wrote = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(part.size() - done, 1u << 24));
        ok = !injected(Win32FileCall::Write, path) && WriteFile(f.get(), part.data() + done, want, &wrote, nullptr) &&
             wrote > 0;
        done += wrote;
      }
    }
    ok = ok && !injected(Win32FileCall::Flush, path) && FlushFileBuffers(f.get());
    if (!ok) report("writing " + narrow(temp));
    f.reset();
    if (!ok) {
      DeleteFileW(temp.c_str());
      return false;
    }
  }
  // The file being replaced may be open for a moment in another program: the desktop reads the
  // wallpaper bitmap after each change, a virus scanner reads new files. Such a hold passes; a
  // refusal that stays (a read-only file, a protected folder) fails the save at once.
  replace_attempts = 0;
  for (int attempt = 0;; ++attempt) {
    ++replace_attempts;
    if (!injected(Win32FileCall::Replace, path) &&
        MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    replace_error = error;
    const auto target_now = [&] {
      const DWORD denied = injected(Win32FileCall::Probe, path) ? GetLastError() : 0;
      return probe_target(target, denied);
    };
    if (!decide::replace_may_pass(error, error == ERROR_ACCESS_DENIED ? target_now() : decide::Target::Openable) ||
        attempt >= 40)
      break;
    Sleep(25);
  }
  report("MoveFileExW " + path, replace_error);
  DeleteFileW(temp.c_str());
  return false;
}

bool Win32Files::make_folder(const std::string& path) {
  if (!injected(Win32FileCall::MakeFolder, path) && CreateDirectoryW(widen(path).c_str(), nullptr)) return true;
  report("CreateDirectoryW " + path);
  return false;
}

std::vector<std::string> Win32Files::list_folder(const std::string& path) {
  std::vector<std::string> names;
  const std::wstring pattern = widen(path) + L"\\*";
  WIN32_FIND_DATAW fd;
  const FindHandle found(injected(Win32FileCall::List, path) ? INVALID_HANDLE_VALUE
                                                             : FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd,
                                                                                FindExSearchNameMatch, nullptr, 0));
  if (!found) {
    report("FindFirstFileExW " + path);
    return names;
  }
  do {
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    names.push_back(narrow(std::wstring(fd.cFileName)));
  } while (!injected(Win32FileCall::NextEntry, path) && FindNextFileW(found.get(), &fd));
  // The end, or a folder that could not be read to it: a part of a list is no list.
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    report("FindNextFileW " + path);
    names.clear();
  }
  return names;
}

bool Win32Files::exists(const std::string& path) {
  return !injected(Win32FileCall::Exists, path) && GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace zel::platform::win32
