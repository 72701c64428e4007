// The system calls the program makes by name (Module1 and basVazu), passed to Windows as they are.
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_text.h"

#include <shellapi.h>

#include <cstring>

namespace zel::platform::win32 {

std::int32_t Win32Calls::Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyIconDataA& data) {
  static_assert(sizeof(NotifyIconDataA) == NOTIFYICONDATAA_V1_SIZE);
  // The program's record is the first, 88-byte form of the shell's structure, field for field.
  NOTIFYICONDATAA nid{};
  std::memcpy(&nid, &data, sizeof data);
  nid.cbSize = data.cbSize;
  // The program names the icon by the handle of the holder that shows it.
  nid.hIcon = from_handle<HICON>(data.hIcon);
  return ::Shell_NotifyIconA(dwMessage, &nid);
}

std::int32_t Win32Calls::SetWindowPos(std::uint32_t hWnd, std::int32_t hWndInsertAfter, int x, int y, int cx, int cy,
                                      std::uint32_t wFlags) {
  return ::SetWindowPos(from_handle<HWND>(hWnd), reinterpret_cast<HWND>(static_cast<std::intptr_t>(hWndInsertAfter)),
                        x, y, cx, cy, wFlags);
}

std::uint32_t Win32Calls::SetFocus(std::uint32_t hWnd) { return to_handle(::SetFocus(from_handle<HWND>(hWnd))); }

std::int32_t Win32Calls::SystemParametersInfoA(std::uint32_t uAction, std::uint32_t uParam,
                                               const std::string& lpvParam, std::uint32_t fuWinIni) {
  std::string text = lpvParam;
  return ::SystemParametersInfoA(uAction, uParam, text.data(), fuWinIni);
}

std::int32_t Win32Calls::SystemParametersInfoW(std::uint32_t uAction, std::uint32_t uParam,
                                               const std::string& lpvParam, std::uint32_t fuWinIni) {
  std::wstring text = widen(lpvParam);
  return ::SystemParametersInfoW(uAction, uParam, text.data(), fuWinIni);
}

std::int32_t Win32Calls::RegOpenKeyExA(HKey hKey, const std::string& lpSubKey, std::uint32_t ulOptions,
                                       std::uint32_t samDesired, HKey& phkResult) {
  HKEY opened = nullptr;
  const LONG r = ::RegOpenKeyExA(from_handle<HKEY>(hKey), lpSubKey.c_str(), ulOptions, samDesired, &opened);
  phkResult = r == ERROR_SUCCESS ? to_handle(opened) : 0;
  return r;
}

std::int32_t Win32Calls::RegSetValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t Reserved,
                                        std::uint32_t dwType, const std::uint8_t* lpData, std::uint32_t cbData) {
  return ::RegSetValueExA(from_handle<HKEY>(hKey), lpValueName.c_str(), Reserved, dwType, lpData, cbData);
}

std::int32_t Win32Calls::RegCloseKey(HKey hKey) { return ::RegCloseKey(from_handle<HKEY>(hKey)); }

}  // namespace zel::platform::win32
