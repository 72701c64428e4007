/*
 * Converts text between UTF-8, UTF-16 and code pages, with UTF-16 as the middle step of each code
 * page conversion. Each conversion calls the system twice, first for the length and then for the
 * text. Empty input returns early, because the system calls fail on a length of 0.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace zel::platform::win32 {

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  // With no flags set, malformed UTF-8 doesn't fail here: the system puts U+FFFD in its place.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* utf16, int length) {
  if (length <= 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring& utf16) { return narrow(utf16.data(), static_cast<int>(utf16.size())); }

std::optional<std::string> to_code_page(unsigned code_page, const std::string& utf8) {
  const std::wstring w = widen(utf8);
  if (w.empty()) return std::string();
  // WC_NO_BEST_FIT_CHARS and the used-default flag are invalid for UTF-8 (the call fails outright, as
  // it would on a system whose ANSI code page is 65001); there an unpaired surrogate is the only
  // thing that cannot be written.
  const bool utf8_target = code_page == CP_UTF8;
  const DWORD flags = utf8_target ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  // Must be null for UTF-8, or the call fails.
  BOOL* used = utf8_target ? nullptr : &used_default;
  const int n = WideCharToMultiByte(code_page, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, used);
  if (n <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, flags, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, used);
  if (used_default) return std::nullopt;
  return out;
}

std::optional<std::string> from_code_page(unsigned code_page, const std::string& bytes) {
  if (bytes.empty()) return std::string();
  const int n =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // A byte sequence invalid in the code page makes the measuring call return 0, so nothing is
  // converted in part.
  if (n <= 0) return std::nullopt;
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
  return narrow(w);
}

static bool is_low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Counts the units before the index except low surrogates, so a pair counts once, at its high
// half. With units a, high, low, b, index 3 gives 2. An index past the end counts the whole text.
int utf16_to_chars(const std::wstring& text, int utf16_index) {
  int chars = 0;
  const int end = utf16_index < static_cast<int>(text.size()) ? utf16_index : static_cast<int>(text.size());
  for (int k = 0; k < end; ++k) chars += !is_low_surrogate(text[static_cast<std::size_t>(k)]);
  return chars;
}

// Steps over a whole pair at a time, so the result never falls between its halves: with units a,
// high, low, b, character 2 gives index 3. Past the end it gives the text's length, and for zero
// or less 0.
int chars_to_utf16(const std::wstring& text, int char_index) {
  int k = 0, chars = 0;
  const int n = static_cast<int>(text.size());
  while (k < n && chars < char_index) {
    ++k;
    while (k < n && is_low_surrogate(text[static_cast<std::size_t>(k)])) ++k;
    ++chars;
  }
  return k;
}

}  // namespace zel::platform::win32
