// Text at the boundary to the wide (UTF-16) Windows API: the program holds UTF-8.
#pragma once

#include <optional>
#include <string>

namespace zel::platform::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16, int length);

// UTF-8 to and from a code page (932, or the system's ANSI code page, GetACP()). nullopt when a
// character has no form of its own in the code page (a best-fit or default character is refused) or
// a byte sequence is not valid in it. Code page 65001 takes the flags UTF-8 allows.
std::optional<std::string> to_code_page(unsigned code_page, const std::string& utf8);
std::optional<std::string> from_code_page(unsigned code_page, const std::string& bytes);

// Positions in a UTF-16 text (as edit controls count) and in code points (as the program counts).
int utf16_to_chars(const std::wstring& text, int utf16_index);
int chars_to_utf16(const std::wstring& text, int char_index);

}  // namespace zel::platform::win32
