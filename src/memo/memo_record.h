// The one quoted text record that "zeltxt.dat", "zeltxt_backup.txt" and the dated copies hold.
//
// The plain record is a double quote, the text in the system's ANSI code page (932), a double quote
// and CR LF. A reader of it skips leading spaces; when the next character is a double quote it takes
// everything up to the next double quote, line breaks included, and passes over the rest of that
// line; otherwise it takes the text up to the first comma or line end.
//
// That format has no escape for a double quote and cannot hold a character the code page lacks
// (emoji, most other scripts). So that nothing typed is lost, such a text is written as
//
//   "<longest plain prefix>",zel-utf8:<base64 of the whole text in UTF-8> CR LF
//
// The prefix ends before the first double quote or the first character the code page cannot hold
// (a character counts as held only when it converts to the code page and back to itself: a best-fit
// or one-way mapping is not held). A plain reader takes the prefix and passes over the rest of the
// line, so it sees the text cut short, never other text. This reader takes the whole text from the
// tail when the tail is well formed, decodes to UTF-8, and its plain prefix is exactly the quoted
// part; otherwise it goes by the quoted part alone, as a plain reader would. A text without double
// quotes that the code page holds is written in the plain format byte for byte.
//
// Example: the memo "a\"b" is stored as the bytes
//   22 61 22 2C 7A 65 6C 2D 75 74 66 38 3A 59 53 4A 69 0D 0A      "a",zel-utf8:YSJi CR LF
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zel::memo_record {

// What follows the closing quote when the quoted part does not hold the whole text.
inline constexpr std::string_view kTailMarker = ",zel-utf8:";

// Number of bytes at the start of the UTF-8 text that the plain record can hold: up to the first
// double quote or the first character the code page does not hold both ways.
std::size_t plain_prefix_size(platform::Platform& sys, const std::string& text);

// The record for a UTF-8 text.
std::vector<std::uint8_t> encode(platform::Platform& sys, const std::string& text);

// The first record of a file, as the plain reader sees it: the field's bytes in the code page, and
// the rest of the line after a closing quote. nullopt when there is nothing to read.
struct Field {
  std::string ansi;
  bool quoted = false;
  std::string rest_of_line;  // after the closing quote, up to the line end (quoted fields only)
};
std::optional<Field> read_field(std::span<const std::uint8_t> bytes);

// The UTF-8 text of the first record; nullopt when there is nothing to read.
std::optional<std::string> decode(platform::Platform& sys, std::span<const std::uint8_t> bytes);

}  // namespace zel::memo_record
