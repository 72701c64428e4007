// The system calls the program makes by their own names, with their Windows meanings. Texts are
// handed over already converted to the ANSI code page. Handles are opaque 32-bit values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel::platform {

// The tray record in its 88-byte ANSI form, as the 32-bit shell reads it.
struct NotifyIconDataA {
  std::uint32_t cbSize = 0;
  std::uint32_t hWnd = 0;
  std::uint32_t uID = 0;
  std::uint32_t uFlags = 0;
  std::uint32_t uCallbackMessage = 0;
  std::uint32_t hIcon = 0;
  char szTip[64] = {};
};
static_assert(sizeof(NotifyIconDataA) == 88);

constexpr std::uint32_t NIM_ADD = 0;
constexpr std::uint32_t NIM_MODIFY = 1;
constexpr std::uint32_t NIM_DELETE = 2;
constexpr std::uint32_t NIF_MESSAGE = 1;
constexpr std::uint32_t NIF_ICON = 2;
constexpr std::uint32_t NIF_TIP = 4;
constexpr std::uint32_t WM_MOUSEMOVE = 0x200;

constexpr std::int32_t HWND_TOPMOST = -1;
constexpr std::int32_t HWND_NOTOPMOST = -2;
constexpr std::uint32_t SWP_NOSIZE = 0x1;
constexpr std::uint32_t SWP_NOMOVE = 0x2;
constexpr std::uint32_t SWP_SHOWWINDOW = 0x40;

constexpr std::uint32_t SPI_SETDESKWALLPAPER = 20;
constexpr std::uint32_t SPIF_UPDATEINIFILE = 1;
constexpr std::uint32_t SPIF_SENDWININICHANGE = 2;

using HKey = std::uint32_t;
constexpr HKey HKEY_CURRENT_USER = 0x80000001u;
constexpr std::uint32_t KEY_QUERY_VALUE = 1;
constexpr std::uint32_t KEY_SET_VALUE = 2;
constexpr std::uint32_t REG_SZ = 1;

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // Module1
  virtual std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyIconDataA& data) = 0;
  virtual std::int32_t SetWindowPos(std::uint32_t hWnd, std::int32_t hWndInsertAfter, int x, int y, int cx, int cy,
                                    std::uint32_t wFlags) = 0;
  virtual std::uint32_t SetFocus(std::uint32_t hWnd) = 0;
  // Brings the window's thread to the foreground, which the system grants only to the program that
  // had the user's last input (a click on its tray icon); nonzero when granted.
  virtual std::int32_t SetForegroundWindow(std::uint32_t hWnd) = 0;
  // basVazu
  virtual std::int32_t SystemParametersInfoA(std::uint32_t uAction, std::uint32_t uParam, const std::string& lpvParam,
                                             std::uint32_t fuWinIni) = 0;
  // The wide form, for a path the ANSI code page cannot spell (UTF-8 here, UTF-16 at the system).
  virtual std::int32_t SystemParametersInfoW(std::uint32_t uAction, std::uint32_t uParam, const std::string& lpvParam,
                                             std::uint32_t fuWinIni) = 0;
  virtual std::int32_t RegOpenKeyExA(HKey hKey, const std::string& lpSubKey, std::uint32_t ulOptions,
                                     std::uint32_t samDesired, HKey& phkResult) = 0;
  virtual std::int32_t RegSetValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t Reserved,
                                      std::uint32_t dwType, const std::uint8_t* lpData, std::uint32_t cbData) = 0;
  // The value's type and bytes (an REG_SZ's terminating NUL included, as stored).
  virtual std::int32_t RegQueryValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t& lpType,
                                        std::vector<std::uint8_t>& lpData) = 0;
  virtual std::int32_t RegCloseKey(HKey hKey) = 0;
};

}  // namespace zel::platform
