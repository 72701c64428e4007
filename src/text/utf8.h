// Counting and stepping through UTF-8 text by characters (code points).
#pragma once

#include <cstddef>
#include <string>

namespace zel::text::utf8 {

// The byte offset after the character that starts at byte i.
inline std::size_t next(const std::string& s, std::size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Number of characters.
inline int length(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Byte offset of character number k (the end when k is past it).
inline std::size_t offset(const std::string& s, int k) {
  std::size_t i = 0;
  while (k-- > 0 && i < s.size()) i = next(s, i);
  return i;
}

}  // namespace zel::text::utf8
