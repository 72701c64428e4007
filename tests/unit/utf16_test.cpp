// Captions to UTF-16 for the wide system calls: the conversion, and whether a text changed.
#include <gtest/gtest.h>

#include <string>

#include "text/utf16.h"

namespace zel::test {
namespace {

using text::Utf16Buffer;

// Each byte that is not part of a well-formed sequence gets its own U+FFFD, not one for the whole
// sequence: E3 81 at the end gives two, F4 90 80 80 gives four.
TEST(Utf16BufferTest, ConvertsTheProgramsTextsAndReplacesBrokenBytes) {
  struct Case {
    const char* name;
    std::string utf8;
    // Beyond U+FFFF a character takes two units: U+1F338 less 0x10000 is 0xF338, whose top bits
    // 0x3C give D83C and low ten bits 0x338 give DF38.
    std::u16string utf16;
  } cases[] = {
      {"empty", "", u""},
      {"ASCII", "BG color", u"BG color"},
      {"Japanese, two and three bytes", "壁紙チェンジまであと5分", u"壁紙チェンジまであと5分"},
      {"the ideographic space and the pound sign", "ルポタ\u3000£", u"ルポタ\u3000£"},
      {"beyond the basic plane: a surrogate pair", "壁紙🌸", u"壁紙\xD83C\xDF38"},
      {"the last character there is", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"a lone trail byte", "a\x80z", u"a\xFFFDz"},
      {"a lead byte cut short at the end", "a\xE3\x81", u"a\xFFFD\xFFFD"},
      {"a lead byte before an ASCII character",
       "\xE3"
       "A",
       u"\xFFFD"
       "A"},
      {"an overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
      {"an overlong three-byte form", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
  };
  for (const auto& c : cases) {
    Utf16Buffer<char16_t> b;
    b.assign(c.utf8);
    EXPECT_EQ(b.text(), c.utf16) << c.name;
    // Reading up to the first NUL shows that the terminator stands right after the text.
    EXPECT_EQ(std::u16string(b.c_str()), c.utf16) << c.name;
  }
}

TEST(Utf16BufferTest, TellsWhetherTheTextChanged) {
  Utf16Buffer<char16_t> b;
  EXPECT_FALSE(b.assign(""));  // nothing held, nothing given
  struct Step {
    const char* utf8;
    // Relative to the row before, since one buffer goes through all the rows in order.
    bool changed;
  } steps[] = {
      {"時間 09:30", true},
      {"時間 09:30", false},
      {"時間 09:31", true},     // one character differs
      {"時間 09:31:00", true},  // longer
      {"時間 09:31", true},     // shorter: the same beginning is not the same text
      {"時間 --:--", true},
      {"", true},
      {"", false},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(b.assign(s.utf8), s.changed) << s.utf8;
    // A buffer with no earlier text gives the reference: going from 11 units to 8 must leave no
    // old tail behind.
    Utf16Buffer<char16_t> fresh;
    fresh.assign(s.utf8);
    EXPECT_EQ(b.text(), fresh.text()) << s.utf8;
  }
}

}  // namespace
}  // namespace zel::test
