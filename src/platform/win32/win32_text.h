// Text at the boundary to the wide (UTF-16) Windows API: the program holds UTF-8.
#pragma once

#include <string>

namespace zel::platform::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16, int length);

// Positions in a UTF-16 text (as edit controls count) and in code points (as the program counts).
int utf16_to_chars(const std::wstring& text, int utf16_index);
int chars_to_utf16(const std::wstring& text, int char_index);

}  // namespace zel::platform::win32
