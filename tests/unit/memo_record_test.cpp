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
// holds the longest prefix without either, the tail holds the whole text.
TEST_F(MemoRecordTest, OtherTextsKeepAPlainPrefixAndTheWholeTextInTheTail) {
  struct Case {
    const char* name;
    std::string text;
    std::string prefix_ansi;  // what a plain reader gets
  } cases[] = {
      {"a quote inside", "a\"b", "a"},
      {"a quote first", "\"quoted\" word", ""},
      {"only quotes", "\"\"\"", ""},
      {"a quote over lines", "line 1\r\nsay \"hi\"\r\n", "line 1\r\nsay "},
      {"emoji", "メモ😀です", "\x83\x81\x83\x82"},
      {"hangul", "x한", "x"},
      {"minus sign U+2212, one way in glibc", "1−2", "1"},
      {"wave dash U+301C, one way in glibc", "〜", ""},
      {"double vertical line U+2016", "a‖", "a"},
      {"em dash U+2014", "—", ""},
      {"overline U+203E, one way to 7E", "‾", ""},
      {"e acute, best fit to e on Windows", "café", "caf"},
      {"yen sign U+00A5, one way to 5C", "¥100", ""},
      {"not sign U+00AC, one way to 81CA", "¬", ""},
      {"hiragana vu, best fit to katakana on Windows", "ゔ", ""},
      {"euro sign", "5€", "5"},
      {"unrepresentable before a quote", "é\"", ""},
      {"a quote before the unrepresentable", "ab\"é", "ab"},
  };
  for (const auto& c : cases) {
    const std::string file = encode(c.text);
    const std::string head = "\"" + c.prefix_ansi + "\"" + std::string(memo_record::kTailMarker);
    ASSERT_EQ(file.substr(0, head.size()), head) << c.name;
    ASSERT_EQ(file.substr(file.size() - 2), "\r\n") << c.name;
    // The tail stays on the closing quote's line, which a plain reader passes over.
    const std::string tail = file.substr(head.size(), file.size() - 2 - head.size());
    EXPECT_EQ(tail.find_first_of("\r\n\","), std::string::npos) << c.name;
    const auto plain = memo_record::read_field(bytes_of(file));
    ASSERT_TRUE(plain) << c.name;
    EXPECT_EQ(plain->ansi, c.prefix_ansi) << c.name;
    EXPECT_EQ(decode(file), c.text) << c.name;
  }
}

TEST_F(MemoRecordTest, TheTailIsBase64OfTheUtf8Text) {
  EXPECT_EQ(encode("a\"b"), "\"a\",zel-utf8:YSJi\r\n");
  EXPECT_EQ(encode("\"x"), "\"\",zel-utf8:Ing=\r\n");
  EXPECT_EQ(encode("😀"), "\"\",zel-utf8:8J+YgA==\r\n");
}

// A tail counts only when it is well formed and its text begins with exactly the quoted part;
// otherwise the quoted part is the text, as for a plain reader.
TEST_F(MemoRecordTest, ATailThatDoesNotFitTheQuotedPartIsPassedOver) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  } cases[] = {
      {"well formed", "\"a\",zel-utf8:YSJi\r\n", "a\"b"},
      {"the quoted part was edited", "\"A\",zel-utf8:YSJi\r\n", "A"},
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
  const auto text = sys.from_ansi(ansi);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("注意: このドキュメントの情報は最新ではないかもしれません。\r\n"), std::string::npos);
  EXPECT_EQ(encode(*text), "\"" + ansi + "\"\r\n");
  EXPECT_EQ(decode("\"" + ansi + "\"\r\n"), *text);
}

// A real code page 932 table with a double quote, ～ －  ￥ and half-width kana: a plain reader gets
// everything before the quote, the program gets all of it.
TEST_F(MemoRecordTest, ARealTextWithAQuoteComesBackWhole) {
  const std::string ansi = string_of(fixture("cmigemo_zen2han_lf.dat"));
  const auto text = sys.from_ansi(ansi);
  ASSERT_TRUE(text);
  for (const char* c : {"～\t~", "－\t-", "￥\t\\", "ア\tｱ"}) EXPECT_NE(text->find(c), std::string::npos) << c;
  const std::string file = encode(*text);
  const auto plain = memo_record::read_field(bytes_of(file));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->ansi, ansi.substr(0, ansi.find('"')));
  EXPECT_EQ(decode(file), *text);
}

}  // namespace
}  // namespace zel::test
