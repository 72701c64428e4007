/*
 * Turns an error number into a line of debug output: the system's message is fetched and trimmed,
 * put into the line, and written with the thread's last error preserved.
 */
#include "platform/win32/win32_report.h"

#include <string>

#include "platform/win32/win32_text.h"

#include <windows.h>

namespace zel::platform::win32 {

namespace {

// The system's text for an error, without its closing line break; empty when it has none.
std::wstring error_text(std::uint32_t error) {
  wchar_t* text = nullptr;
  // The system allocates the buffer, so it must go back through LocalFree. Inserts such as %1 are
  // left as they stand, since no arguments are passed for them.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out(text ? text : L"", text ? n : 0);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ' || out.back() == L'.'))
    out.pop_back();
  return out;
}

std::wstring report_line(std::string_view what, std::uint32_t error) {
  std::wstring line = L"zel_vazu: " + widen(std::string(what)) + L" failed: error " + std::to_wstring(error);
  if (const std::wstring text = error_text(error); !text.empty()) line += L" (" + text + L")";
  return line + L"\n";
}

}  // namespace

void report(std::string_view what, std::uint32_t error) {
  // Taken before the line is built, because the calls that format and write it may change the last
  // error.
  const DWORD last = GetLastError();
  OutputDebugStringW(report_line(what, error).c_str());
  SetLastError(last);
}

void report(std::string_view what) { report(what, GetLastError()); }

}  // namespace zel::platform::win32
