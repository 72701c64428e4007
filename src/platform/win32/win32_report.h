// Why a call of the Win32 backend failed, for whoever reads the program's debug output (a debugger,
// a monitor of debug output, Wine's +debugstr channel). A failure the program goes on after (a
// window or control not made, a file not read or written, a font, icon or brush not made, the
// tray, the registry, the clipboard) is reported here and nowhere else: it changes nothing the
// program does.
#pragma once

#include <cstdint>
#include <string_view>

namespace zel::platform::win32 {

// Writes one line "zel_vazu: <what> failed: error <n> (<the system's text for n>)" to the debug
// output. The first form reports the thread's last error (GetLastError), and leaves it as it was;
// the second an error a call returned itself (the registry's calls, the common dialogs).
void report(std::string_view what);
void report(std::string_view what, std::uint32_t error);

}  // namespace zel::platform::win32
