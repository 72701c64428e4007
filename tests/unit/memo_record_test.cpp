// The memo record: the plain format byte for byte, what a plain reader makes of a file, and the
// UTF-8 tail that carries quotes and characters outside code page 932.
#include <optional>

#include "harness.h"
#include "memo/memo_record.h"

namespace zel::test {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }
std::string string_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

class MemoRecordTest : public ::testing::Test {
 protected:
  TempFolder folder;
  platform::memory::MemoryPlatform sys{folder.str()};

  std::optional<std::string> decode(const std::string& file) { return memo_record::decode(sys, bytes_of(file)); }
  std::string encode(const std::string& text) { return string_of(memo_record::encode(sys, text)); }
};

// What a reader of the plain format takes from a file: the reading rule alone, no tail, no code page.
TEST_F(MemoRecordTest, ThePlainReaderTakesOneFieldAsTheFormatSays) {
  struct Case {
    const char* name;
    std::string file;
    std::optional<std::string> field;  // nullopt: nothing to read
    bool quoted;
    std::string rest_of_line;
  } cases[] = {
      {"zero bytes", "", std::nullopt, false, ""},
      {"spaces only", "    ", std::nullopt, false, ""},
      {"empty quoted", "\"\"\r\n", "", true, ""},
      {"plain", "\"abc\"\r\n", "abc", true, ""},
      {"spaces before a quoted text", "   \"abc\"\r\n", "abc", true, ""},
      {"a tab is not skipped", "\t\"abc\"\r\n", "\t\"abc\"", false, ""},
      {"unquoted up to a comma", "abc,def\r\n", "abc", false, ""},
      {"unquoted up to the line end", "abc def\r\nghi", "abc def", false, ""},
      {"unquoted up to a lone LF", "abc\ndef", "abc", false, ""},
      {"unquoted after spaces", "  abc, d", "abc", false, ""},
      {"an empty line", "\r\n\"abc\"\r\n", "", false, ""},
      {"a comma inside quotes", "\"a,b\"\r\n", "a,b", true, ""},
      {"a quoted text over lines, garbage after it", "\"one\r\n\r\ntwo, three\" x,\"y\"\r\n\"next\"\r\n",
       "one\r\n\r\ntwo, three", true, " x,\"y\""},
      {"no closing quote", "\"abc\r\ndef", "abc\r\ndef", true, ""},
      {"nothing after the closing quote", "\"abc\"", "abc", true, ""},
  };
  for (const auto& c : cases) {
    const auto f = memo_record::read_field(bytes_of(c.file));
    ASSERT_EQ(f.has_value(), c.field.has_value()) << c.name;
    if (!f) continue;
    EXPECT_EQ(f->ansi, *c.field) << c.name;
    EXPECT_EQ(f->quoted, c.quoted) << c.name;
    EXPECT_EQ(f->rest_of_line, c.rest_of_line) << c.name;
    // Without a tail the program reads what the plain reader reads.
    EXPECT_EQ(decode(c.file), *c.field) << c.name;
  }
}

TEST_F(MemoRecordTest, TheFieldIsConvertedFromTheCodePage) {
  // 93 fa 96 7b 8c ea = 日本語; 81 60 = ～ (U+FF5E), the reading both tables agree on.
  EXPECT_EQ(decode("\"\x93\xfa\x96\x7b\x8c\xea\x81\x60\"\r\n"), "日本語～");
  // A trail byte 0x5C is part of its character, not a backslash: 95 5c = 表.
  EXPECT_EQ(decode("\"\x95\x5c\"\r\n"), "表");
  // A byte the system cannot convert is replaced, and the rest still comes through.
  EXPECT_EQ(decode("\"a\x80"
                   "b\x93\xfa\"\r\n"),
            "a\uFFFDb日");
}

// A lead byte without its trail byte, as a damaged file or another program may leave it, loses
// itself and nothing more: the byte after it comes through as it was.
TEST_F(MemoRecordTest, ALoneLeadByteTakesOnlyATrailByteWithIt) {
  const struct {
    const char* name;
    std::string file;
    std::string text;
  } cases[] = {
      {"before CR LF", "\"ab\x81\r\ncd\"\r\n", "ab\uFFFD\r\ncd"},
      {"before a lone LF", "\"ab\xE0\ncd\"\r\n", "ab\uFFFD\ncd"},
      {"before a lone CR", "\"ab\x9F\rcd\"\r\n", "ab\uFFFD\rcd"},
      {"before a digit, which is no trail byte",
       "\"ab\x81"
       "1cd\"\r\n",
       "ab\uFFFD"
       "1cd"},
      {"before a space", "\"ab\x81 cd\"\r\n", "ab\uFFFD cd"},
      {"before the closing quote", "\"ab\x81\",x\r\n", "ab\uFFFD"},
      {"at the end of the file", "\"ab\x81", "ab\uFFFD"},
      {"before a tab", "\"\x81\tx\"\r\n", "\uFFFD\tx"},
      // A letter is a trail byte: 81 63 is one character, the ellipsis.
      {"before a letter, which completes it",
       "\"ab\x81"
       "cd\"\r\n",
       "ab\u2026d"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.file), c.text) << c.name;
  // What was loaded is saved with its line end whole: the CR LF after the damaged byte stays.
  EXPECT_EQ(decode(encode(*decode("\"ab\x81\r\ncd\"\r\n"))), "ab\uFFFD\r\ncd");
}

// Texts the code page holds both ways and that have no double quote are stored in the plain
// format, byte for byte.
TEST_F(MemoRecordTest, PlainTextsAreWrittenInThePlainFormat) {
  struct Case {
    const char* name;
    std::string text;
    std::string ansi;
  } cases[] = {
      {"empty", "", ""},
      {"ascii with commas and blank lines", "a, b\r\n\r\n,c\r\n", "a, b\r\n\r\n,c\r\n"},
      {"leading spaces", "   x", "   x"},
      {"backslash and tilde", "C:\\memo ~", "C:\\memo ~"},
      {"wave dash as the code page reads it, U+FF5E", "～", "\x81\x60"},
      {"fullwidth hyphen-minus U+FF0D", "－", "\x81\x7c"},
      {"fullwidth yen U+FFE5", "￥", "\x81\x8f"},
      {"circled one, NEC row 13", "①", "\x87\x40"},
      {"parenthesised kabushiki", "㈱", "\x87\x8a"},
      {"IBM extension kanji", "髙", "\xfb\xfc"},
      {"small roman three, IBM extension", "ⅲ", "\xfa\x42"},
      {"half-width kana", "ｱﾟ", "\xb1\xdf"},
      {"fullwidth not sign U+FFE2", "￢", "\x81\xca"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(memo_record::plain_prefix_size(sys, c.text), c.text.size()) << c.name;
    EXPECT_EQ(encode(c.text), "\"" + c.ansi + "\"\r\n") << c.name;
    EXPECT_EQ(decode(encode(c.text)), c.text) << c.name;
  }
}

// A text with a double quote or a character the code page does not hold both ways: the quoted part
// holds the whole text, readable, each such character as its nearest form in the code page or "?";
// the tail holds the exact text.
TEST_F(MemoRecordTest, OtherTextsAreReadableWholeAndExactInTheTail) {
  struct Case {
    const char* name;
    std::string text;
    std::string readable;  // what a plain reader gets
  } cases[] = {
      {"a quote inside", "a\"b",
       "a\x81\x68"
       "b"},
      {"a quote first", "\"quoted\" word", "\x81\x68quoted\x81\x68 word"},
      {"only quotes", "\"\"\"", "\x81\x68\x81\x68\x81\x68"},
      {"a quote over lines", "line 1\r\nsay \"hi\"\r\n", "line 1\r\nsay \x81\x68hi\x81\x68\r\n"},
      {"emoji", "メモ😀です", "\x83\x81\x83\x82?\x82\xc5\x82\xb7"},
      {"hangul", "x한", "x?"},
      {"minus sign U+2212, one way in glibc", "1−2",
       "1\x81\x7c"
       "2"},
      {"wave dash U+301C, one way in glibc", "〜", "\x81\x60"},
      {"the text after a wave dash, over lines", "前〜後\r\n続き", "\x91\x4f\x81\x60\x8c\xe3\r\n\x91\xb1\x82\xab"},
      {"double vertical line U+2016", "a‖", "a\x81\x61"},
      {"em dash U+2014", "—", "\x81\x5c"},
      {"overline U+203E, one way to 7E", "‾", "\x81\x50"},
      {"e acute, best fit to e on Windows", "café", "caf?"},
      {"yen sign U+00A5, one way to 5C", "¥100",
       "\x81\x8f"
       "100"},
      {"not sign U+00AC, one way to 81CA", "¬", "\x81\xca"},
      {"cent and pound signs", "¢£", "\x81\x91\x81\x92"},
      {"broken bar U+00A6", "¦", "\xfa\x55"},
      {"no-break space", "a\u00A0b", "a b"},
      {"hiragana vu, best fit to katakana on Windows", "ゔ", "\x83\x94"},
      {"euro sign", "5€", "5?"},
      {"a replacement character from a damaged file", "a\uFFFDb", "a?b"},
      {"unrepresentable before a quote", "é\"", "?\x81\x68"},
      {"a quote before the unrepresentable", "ab\"é", "ab\x81\x68?"},
      {"many of them", "😀a😀b😀\"", "?a?b?\x81\x68"},
  };
  for (const auto& c : cases) {
    const std::string file = encode(c.text);
    const std::string head = "\"" + c.readable + "\"" + std::string(memo_record::kTailMarker);
    ASSERT_EQ(file.substr(0, head.size()), head) << c.name;
    ASSERT_EQ(file.substr(file.size() - 2), "\r\n") << c.name;
    // The tail stays on the closing quote's line, which a plain reader passes over.
    const std::string tail = file.substr(head.size(), file.size() - 2 - head.size());
    EXPECT_EQ(tail.find_first_of("\r\n\","), std::string::npos) << c.name;
    const auto plain = memo_record::read_field(bytes_of(file));
    ASSERT_TRUE(plain) << c.name;
    EXPECT_EQ(plain->ansi, c.readable) << c.name;
    EXPECT_EQ(decode(file), c.text) << c.name;
  }
}

TEST_F(MemoRecordTest, TheTailIsBase64OfTheUtf8Text) {
  EXPECT_EQ(encode("a\"b"),
            "\"a\x81\x68"
            "b\",zel-utf8:YSJi\r\n");
  EXPECT_EQ(encode("\"x"), "\"\x81\x68x\",zel-utf8:Ing=\r\n");
  EXPECT_EQ(encode("😀"), "\"?\",zel-utf8:8J+YgA==\r\n");
}

// Files written before the quoted part held the whole text hold the plain prefix there (up to the
// first quote or character outside the code page): they load whole too.
TEST_F(MemoRecordTest, FilesWithThePlainPrefixBeforeTheTailStillLoad) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  } cases[] = {
      {"a quote", "\"a\",zel-utf8:YSJi\r\n", "a\"b"},
      {"a quote first", "\"\",zel-utf8:Ing=\r\n", "\"x"},
      {"emoji", "\"\",zel-utf8:8J+YgA==\r\n", "😀"},
      // "メモ😀です"
      {"kana before an emoji", "\"\x83\x81\x83\x82\",zel-utf8:44Oh44Oi8J+YgOOBp+OBmQ==\r\n", "メモ😀です"},
      // "1−2"
      {"a minus sign", "\"1\",zel-utf8:MeKIkjI=\r\n", "1−2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.file), c.text) << c.name;
    // Saved again, the file takes the readable form.
    EXPECT_EQ(memo_record::read_field(bytes_of(encode(c.text)))->ansi, memo_record::readable_part(sys, c.text))
        << c.name;
  }
}

// A tail counts only when it is well formed and the quoted part is what the writer puts before it;
// otherwise the quoted part is the text, as for a plain reader.
TEST_F(MemoRecordTest, ATailThatDoesNotFitTheQuotedPartIsPassedOver) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  } cases[] = {
      {"well formed",
       "\"a\x81\x68"
       "b\",zel-utf8:YSJi\r\n",
       "a\"b"},
      {"the quoted part was edited", "\"A\",zel-utf8:YSJi\r\n", "A"},
      {"the readable part was edited",
       "\"a\x81\x68"
       "c\",zel-utf8:YSJi\r\n",
       "a”c"},
      {"the quoted part was lengthened", "\"ab\",zel-utf8:YSJi\r\n", "ab"},
      {"the tail of another text", "\"a\",zel-utf8:Ing=\r\n", "a"},
      {"bad base64 character", "\"a\",zel-utf8:YS*i\r\n", "a"},
      {"cut base64", "\"a\",zel-utf8:YSJ\r\n", "a"},
      {"stray bits in the padding", "\"\",zel-utf8:Inh=\r\n", ""},
      {"padding in the middle", "\"\",zel-utf8:Ig==Ig==\r\n", ""},
      {"something after the base64", "\"a\",zel-utf8:YSJi x\r\n", "a"},
      {"another marker", "\"a\",zel-utf9:YSJi\r\n", "a"},
      {"marker without the comma", "\"a\"zel-utf8:YSJi\r\n", "a"},
      {"tail on the next line", "\"a\"\r\n,zel-utf8:YSJi\r\n", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.file), c.text) << c.name;
}

std::vector<std::uint8_t> fixture(const std::string& name) {
  return read_bytes(std::filesystem::path(ZEL_FIXTURES_DIR) / "cp932" / name);
}

// A real Shift_JIS document, CR LF lines, no quotes: stored exactly as it was, between quotes.
TEST_F(MemoRecordTest, ARealShiftJisTextIsStoredAsItsOwnBytes) {
  const auto doc = fixture("mona_readme_crlf.txt");
  ASSERT_GT(doc.size(), 6000u);
  const std::string ansi = string_of(doc);
  const auto text = sys.from_cp932(ansi);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("注意: このドキュメントの情報は最新ではないかもしれません。\r\n"), std::string::npos);
  EXPECT_EQ(encode(*text), "\"" + ansi + "\"\r\n");
  EXPECT_EQ(decode("\"" + ansi + "\"\r\n"), *text);
}

// A real code page 932 table with a double quote, ～ －  ￥ and half-width kana: a plain reader gets
// all of it with the quote as ”, the program gets it exactly.
TEST_F(MemoRecordTest, ARealTextWithAQuoteComesBackWhole) {
  const std::string ansi = string_of(fixture("cmigemo_zen2han_lf.dat"));
  const auto text = sys.from_cp932(ansi);
  ASSERT_TRUE(text);
  for (const char* c : {"～\t~", "－\t-", "￥\t\\", "ア\tｱ"}) EXPECT_NE(text->find(c), std::string::npos) << c;
  const std::string file = encode(*text);
  const auto plain = memo_record::read_field(bytes_of(file));
  ASSERT_TRUE(plain);
  std::string readable = ansi;
  for (std::size_t k = readable.find('"'); k != std::string::npos; k = readable.find('"', k))
    readable.replace(k, 1, "\x81\x68");
  ASSERT_NE(readable, ansi);
  EXPECT_EQ(plain->ansi, readable);
  EXPECT_EQ(decode(file), *text);
}

}  // namespace
}  // namespace zel::test
