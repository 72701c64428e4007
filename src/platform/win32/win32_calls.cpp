// The system calls the program makes by name (Module1 and basVazu), passed to Windows as they are.
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_report.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <cstring>

namespace zel::platform::win32 {

std::int32_t Win32Calls::Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyIconDataA& data) {
  // The program's record is the shell's first form of the structure as a 32-bit process lays it out
  // (88 bytes, 32-bit handles). The shell reads the form of this build: the same fields, with
  // pointer-sized handles in a 64-bit process, where that form is larger. The tip is code page 932;
  // the ANSI call would read it in the system's code page, which is 932 only on a Japanese system,
  // so the record goes to the shell in its wide first form with the tip converted from 932.
  NOTIFYICONDATAW nid{};
  // The first form's tip has as many UTF-16 units as the record's has bytes.
  static_assert(NOTIFYICONDATAW_V1_SIZE == offsetof(NOTIFYICONDATAW, szTip) + sizeof data.szTip * sizeof(WCHAR));
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = from_handle<HWND>(data.hWnd);
  nid.uID = data.uID;
  nid.uFlags = data.uFlags;
  nid.uCallbackMessage = data.uCallbackMessage;
  nid.hIcon = from_handle<HICON>(data.hIcon);  // the icon the holder shows
  // Up to the NUL; a code page 932 text has at most as many UTF-16 units as bytes.
  const std::size_t tip_size = strnlen(data.szTip, sizeof data.szTip - 1);
  const int n = MultiByteToWideChar(932, 0, data.szTip, static_cast<int>(tip_size), nid.szTip,
                                    static_cast<int>(sizeof data.szTip - 1));
  nid.szTip[n > 0 ? n : 0] = L'\0';
  const BOOL done = ::Shell_NotifyIconW(dwMessage, &nid);
  if (!done) report("Shell_NotifyIconW " + std::to_string(dwMessage));
  return done;
}

std::int32_t Win32Calls::SetWindowPos(std::uint32_t hWnd, std::int32_t hWndInsertAfter, int x, int y, int cx, int cy,
                                      std::uint32_t wFlags) {
  const BOOL done = ::SetWindowPos(
      from_handle<HWND>(hWnd), from_handle<HWND>(static_cast<std::uint32_t>(hWndInsertAfter)), x, y, cx, cy, wFlags);
  if (!done) report("SetWindowPos");
  return done;
}

std::uint32_t Win32Calls::SetFocus(std::uint32_t hWnd) { return to_handle(::SetFocus(from_handle<HWND>(hWnd))); }

std::int32_t Win32Calls::SetForegroundWindow(std::uint32_t hWnd) {
  return ::SetForegroundWindow(from_handle<HWND>(hWnd));
}

std::int32_t Win32Calls::SystemParametersInfoA(std::uint32_t uAction, std::uint32_t uParam, const std::string& lpvParam,
                                               std::uint32_t fuWinIni) {
  std::string text = lpvParam;
  const BOOL done = ::SystemParametersInfoA(uAction, uParam, text.data(), fuWinIni);
  if (!done) report("SystemParametersInfoA " + std::to_string(uAction));
  return done;
}

std::int32_t Win32Calls::SystemParametersInfoW(std::uint32_t uAction, std::uint32_t uParam, const std::string& lpvParam,
                                               std::uint32_t fuWinIni) {
  std::wstring text = widen(lpvParam);
  const BOOL done = ::SystemParametersInfoW(uAction, uParam, text.data(), fuWinIni);
  if (!done) report("SystemParametersInfoW " + std::to_string(uAction));
  return done;
}

std::int32_t Win32Calls::RegOpenKeyExA(HKey hKey, const std::string& lpSubKey, std::uint32_t ulOptions,
                                       std::uint32_t samDesired, HKey& phkResult) {
  HKEY opened = nullptr;
  const LONG r = ::RegOpenKeyExA(from_handle<HKEY>(hKey), lpSubKey.c_str(), ulOptions, samDesired, &opened);
  phkResult = 0;
  if (r != ERROR_SUCCESS) {
    report("RegOpenKeyExA " + lpSubKey, static_cast<std::uint32_t>(r));
    return r;
  }
  KeyHandle key(opened);  // a key the program could not name again is not kept open
  if (const auto named = program_handle(reinterpret_cast<std::intptr_t>(opened))) {
    phkResult = *named;
    key.release();
    return ERROR_SUCCESS;
  }
  report("RegOpenKeyExA " + lpSubKey + ": a handle of more than 32 bits", ERROR_INVALID_HANDLE);
  return ERROR_INVALID_HANDLE;
}

std::int32_t Win32Calls::RegSetValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t Reserved,
                                        std::uint32_t dwType, const std::uint8_t* lpData, std::uint32_t cbData) {
  const LONG r = ::RegSetValueExA(from_handle<HKEY>(hKey), lpValueName.c_str(), Reserved, dwType, lpData, cbData);
  if (r != ERROR_SUCCESS) report("RegSetValueExA " + lpValueName, static_cast<std::uint32_t>(r));
  return r;
}

std::int32_t Win32Calls::RegQueryValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t& lpType,
                                          std::vector<std::uint8_t>& lpData) {
  const HKEY key = from_handle<HKEY>(hKey);
  DWORD type = 0, size = 0;
  LONG r = ::RegQueryValueExA(key, lpValueName.c_str(), nullptr, &type, nullptr, &size);
  // A desktop setting is a short text; a value that grows between the two calls is read again.
  for (int tries = 0; r == ERROR_SUCCESS && tries < 3; ++tries) {
    if (size > 64 * 1024) {
      report("RegQueryValueExA " + lpValueName + ": longer than a desktop setting", ERROR_MORE_DATA);
      return ERROR_MORE_DATA;
    }
    lpData.resize(size);
    r = ::RegQueryValueExA(key, lpValueName.c_str(), nullptr, &type, lpData.data(), &size);
    if (r == ERROR_SUCCESS) {
      lpData.resize(size);
      lpType = type;
      return ERROR_SUCCESS;
    }
    if (r == ERROR_MORE_DATA) r = ERROR_SUCCESS;
  }
  if (r != ERROR_SUCCESS) report("RegQueryValueExA " + lpValueName, static_cast<std::uint32_t>(r));
  return r;
}

std::int32_t Win32Calls::RegCloseKey(HKey hKey) { return ::RegCloseKey(from_handle<HKEY>(hKey)); }

}  // namespace zel::platform::win32
