// The one quoted text record that "zeltxt.dat", "zeltxt_backup.txt" and the dated copies hold.
//
// The plain record is a double quote, the text in code page 932, a double quote and CR LF. The files
// are code page 932 files whatever the system's own code page. A reader of it skips leading spaces;
// when the next character is a double quote it takes everything up to the next double quote, line
// breaks included, and passes over the rest of that line; otherwise it takes the text up to the first
// comma or line end.
//
// That format has no escape for a double quote and cannot hold a character the code page lacks
// (a wave dash U+301C pasted from the web, emoji, most other scripts). So that nothing typed is lost
// and the file still reads as the memo, such a text is written as
//
//   "<readable part>",zel-utf8:<base64 of the whole text in UTF-8> CR LF
//
// The readable part is the whole text in the code page, each character the code page does not hold
// written as its nearest form there (U+301C as 0x8160, U+2212 as 0x817C, a double quote as U+201D's
// 0x8168, ...; see readable_part) or as "?". A character counts as held only when it converts to the
// code page and back to itself: a best-fit or one-way mapping is not held. A plain reader takes the
// readable part and passes over the rest of the line. This reader takes the whole text from the tail
// when the tail is well formed, decodes to UTF-8, and the quoted part is exactly what the writer
// writes before it: the readable part, or the longest plain prefix that earlier versions of the
// program wrote there (up to the first double quote or character not held); otherwise it goes by the
// quoted part alone, as a plain reader would. A text without double quotes that the code page holds
// is written in the plain format byte for byte.
//
// Example: the memo "a\"b" is stored as the bytes
//   22 61 81 68 62 22 2C 7A 65 6C 2D 75 74 66 38 3A 59 53 4A 69 0D 0A      "a”b",zel-utf8:YSJi CR LF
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

// The text as the quoted part holds it, in code page 932: each character the code page holds as
// itself, each other one as its nearest form or "?". `exact` tells whether nothing was replaced.
std::string readable_part(platform::Platform& sys, const std::string& text, bool* exact = nullptr);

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
