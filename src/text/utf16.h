// UTF-8 to UTF-16 into storage that is kept: the Win32 peers hand every caption to the wide API,
// and the dialog's clock and countdown labels get a new caption while the timer runs. Converting
// into the same buffer every time, and telling whether the text changed at all, those ticks take
// no memory and hand the system nothing it already shows.
//
// Portable, so that the native tests count its allocations; Char is wchar_t on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zel::text {

template <class Char>
class Utf16Buffer {
 public:
  // Room for the captions the program shows; a longer one grows the buffer once.
  Utf16Buffer() { text_.reserve(64); }

  // Converts `utf8` into the buffer. False when the buffer held this very text already. A byte
  // that starts no well-formed character becomes U+FFFD, as the system's own conversion does.
  bool assign(std::string_view utf8) {
    std::size_t out = 0;
    bool changed = false;
    auto put = [&](char32_t unit) {
      const Char c = static_cast<Char>(unit);
      if (out < text_.size()) {
        if (text_[out] != c) {
          text_[out] = c;
          changed = true;
        }
      } else {
        text_.push_back(c);
        changed = true;
      }
      ++out;
    };
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
      const char32_t cp = decode(utf8, i);
      if (cp >= 0x10000) {
        put(0xD800 + ((cp - 0x10000) >> 10));
        put(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        put(cp);
      }
    }
    if (out != text_.size()) {
      text_.resize(out);
      changed = true;
    }
    return changed;
  }

  const Char* c_str() const { return text_.c_str(); }
  const std::basic_string<Char>& text() const { return text_; }

 private:
  static bool trail(unsigned char b) { return (b & 0xC0) == 0x80; }

  // The character that starts at byte i; i moves past it.
  static char32_t decode(std::string_view s, std::size_t& i) {
    const std::size_t n = s.size();
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = at(i);
    if (b0 < 0x80) {
      ++i;
      return b0;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && trail(at(i + 1))) {
      const char32_t cp = ((b0 & 0x1Fu) << 6) | (at(i + 1) & 0x3Fu);
      i += 2;
      return cp;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < n && trail(at(i + 1)) && trail(at(i + 2)) &&
        !(b0 == 0xE0 && at(i + 1) < 0xA0) &&   // overlong
        !(b0 == 0xED && at(i + 1) >= 0xA0)) {  // a surrogate's code
      const char32_t cp = ((b0 & 0x0Fu) << 12) | ((at(i + 1) & 0x3Fu) << 6) | (at(i + 2) & 0x3Fu);
      i += 3;
      return cp;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && i + 3 < n && trail(at(i + 1)) && trail(at(i + 2)) && trail(at(i + 3)) &&
        !(b0 == 0xF0 && at(i + 1) < 0x90) &&   // overlong
        !(b0 == 0xF4 && at(i + 1) >= 0x90)) {  // beyond U+10FFFF
      const char32_t cp =
          ((b0 & 0x07u) << 18) | ((at(i + 1) & 0x3Fu) << 12) | ((at(i + 2) & 0x3Fu) << 6) | (at(i + 3) & 0x3Fu);
      i += 4;
      return cp;
    }
    ++i;
    return 0xFFFD;
  }

  std::basic_string<Char> text_;
};

}  // namespace zel::text
