// Character boundaries in code page 932 text: a lead byte and the trail byte that completes it make
// one character; every other byte stands alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zel::text::cp932 {

constexpr bool is_lead_byte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_trail_byte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The length of the character that starts at byte k: 2 for a lead byte followed by a trail byte,
// otherwise 1. A lead byte without its trail (damaged text, or the end of the text) stands alone, so
// that the byte after it, a line end or a quote, is never swallowed.
constexpr std::size_t char_length(std::string_view text, std::size_t k) {
  if (k + 1 < text.size() && is_lead_byte(static_cast<std::uint8_t>(text[k])) &&
      is_trail_byte(static_cast<std::uint8_t>(text[k + 1])))
    return 2;
  return 1;
}

}  // namespace zel::text::cp932
