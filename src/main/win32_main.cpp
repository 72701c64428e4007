// zel_vazu.exe: the program over the Win32 backend.
#include "core/zel_vazu.h"
#include "platform/win32/win32_platform.h"

#include <windows.h>

namespace {

// DLLs are loaded from the system folder only, never from the program's folder (which holds
// whatever pictures the user drops there) or the current folder.
void restrict_dll_search() {
  using SetDirs = BOOL(WINAPI*)(DWORD);
  if (HMODULE k = GetModuleHandleW(L"kernel32.dll")) {
    if (auto f = reinterpret_cast<SetDirs>(reinterpret_cast<void*>(GetProcAddress(k, "SetDefaultDllDirectories"))))
      f(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
  }
  SetDllDirectoryW(L"");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  restrict_dll_search();
  zel::platform::win32::Win32Platform platform(instance);
  zel::zel_vazu app(platform);
  app.start();
  return platform.run();
}
