// The memo file, the automatic backup at start, loading, saving and the dated copies.
#include <algorithm>
#include <filesystem>

#include "harness.h"
#include "memo/memo_record.h"

namespace zel::test {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;

const std::string kSaveFailed = "メモのセーブに失敗しました\r\nバックアップファイルを確認してください";
const std::string kLoadFailed = "メモのロードに失敗しました\r\nバックアップファイルを確認してください";
const std::string kNoMemo = "メモがありません";
const std::string kBackupFailed = "自動バックアップに失敗しました";
const std::string kBroken = "メモがこわれています\r\n自動バックアップに失敗しました";

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }
std::string string_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Each case in a data folder of an earlier run with one picture, so that a start shows no message
// but the memo's own.
class MemoFileTest : public ProgramTest {
 protected:
  MemoFileTest() {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
  }
  void memo_file(const std::string& bytes) { write_bytes(data("zeltxt.dat"), bytes_of(bytes)); }
  std::string file(const std::string& name) const { return string_of(read_bytes(data(name))); }
  void expect_all_ok_boxes() const {
    for (const auto& m : sys.messages) {
      EXPECT_EQ(m.buttons, MsgButtons::Ok) << m.text;
      EXPECT_EQ(m.icon, MsgIcon::None) << m.text;
      EXPECT_EQ(m.caption, "zel_vazu") << m.text;
    }
  }
  // The bytes of the files of their own ("zeltxt_old..." or "zeltxt_new...") that the data folder
  // holds, by name.
  std::vector<std::string> memos_kept(const std::string& kind) const {
    std::vector<std::string> names, texts;
    for (const auto& e : std::filesystem::directory_iterator(folder.path() / "zel")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("zeltxt" + kind, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) texts.push_back(file(n));
    return texts;
  }
  void remove_copies() {
    for (const auto& e : std::filesystem::directory_iterator(folder.path() / "zel")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("zeltxt_old", 0) == 0 || name.rfind("zeltxt_new", 0) == 0) std::filesystem::remove(e.path());
    }
  }
  // Quits, and starts a new run of the program on the same folder.
  zel_vazu& restart() {
    app->unload();
    sys.messages.clear();
    sys.ended = false;
    return start();
  }
};

// A memo file that is there but cannot be read at the start (another program holds it) stays the
// user's memo: neither the quit nor closing the empty memo window writes over it; a text the user
// writes is saved as usual.
TEST_F(MemoFileTest, AMemoThatCouldNotBeReadIsNotSavedOverUnlessTheUserWritesOne) {
  const std::string memo = "\"大事なメモ\"\r\n";
  const std::string path = folder.str() + "\\zel\\zeltxt.dat";
  struct Case {
    const char* why;
    bool typed;
    bool close_window;
  };
  for (const Case c : {Case{"quit", false, false}, Case{"window closed, then quit", false, true},
                       Case{"a text typed, window closed", true, true}}) {
    SCOPED_TRACE(c.why);
    memo_file(memo);
    sys.posix_files().fault = [&](platform::memory::FileCall call, const std::string& p) {
      return call == platform::memory::FileCall::Open && p == path ? EACCES : 0;
    };
    auto& z = start();
    sys.posix_files().fault = nullptr;
    EXPECT_EQ(message_texts(), (std::vector<std::string>{kBackupFailed, kLoadFailed}));
    if (c.typed) z.memo.Text1.user_edit("新しいメモ", 0, 0);
    if (c.close_window) z.memo.Command1.user_click();
    app->unload();
    if (c.typed) {
      // The file could be read again by the time of the save: the memo in it was kept first.
      EXPECT_EQ(memo_record::decode(sys, read_bytes(data("zeltxt.dat"))), "新しいメモ");
      EXPECT_EQ(memos_kept("_old"), (std::vector<std::string>{memo}));
    } else {
      EXPECT_EQ(file("zeltxt.dat"), memo);
    }
    remove_copies();
    sys.messages.clear();
    sys.ended = false;
  }
}

// The memo file is held by another program while the start reads it (a sync client, a scanner at
// sign-in): whichever of the reads fails, and whether the file can be read again when the memo window
// opens, at the save, or not at all in this run, neither the memo in it nor the line the user then
// writes is lost, and the user is told once where a file of its own holds one of them.
TEST_F(MemoFileTest, AMemoTheStartCouldNotReadIsNeverReplacedBlind) {
  using platform::memory::FileCall;
  const std::string path = folder.str() + "\\zel\\zeltxt.dat";
  enum class Again { AtTheOpening, AtTheSave, Never };
  for (const FileCall failing : {FileCall::Open, FileCall::Stat, FileCall::Read}) {
    for (const Again again : {Again::AtTheOpening, Again::AtTheSave, Again::Never}) {
      SCOPED_TRACE(testing::Message() << "call " << static_cast<int>(failing) << ", again " << static_cast<int>(again));
      memo_file("\"v2\"\r\n");
      write_bytes(data("zeltxt_backup.txt"), bytes_of("\"v1\"\r\n"));
      bool held = true;
      sys.posix_files().fault = [&](FileCall call, const std::string& p) {
        return held && call == failing && p == path ? EBUSY : 0;
      };
      auto& z = start();
      EXPECT_EQ(message_texts(), (std::vector<std::string>{kBackupFailed, kLoadFailed}));
      EXPECT_FALSE(z.memo.window.visible());
      sys.messages.clear();

      if (again == Again::AtTheOpening) held = false;
      z.memo.open();
      EXPECT_EQ(z.memo.Text1.text(), again == Again::AtTheOpening ? "v2" : "");
      z.memo.Text1.user_edit(z.memo.Text1.text() + "新しい行", 0, 0);
      z.memo.Timer1.user_tick();  // a background save tells nothing yet
      EXPECT_TRUE(sys.messages.empty());
      if (again == Again::AtTheSave) held = false;
      z.memo.Command1.user_click();
      app->unload();
      held = false;

      const std::string memo = memo_record::decode(sys, read_bytes(data("zeltxt.dat"))).value_or("?");
      switch (again) {
        case Again::AtTheOpening:
          EXPECT_EQ(memo, "v2新しい行");
          EXPECT_TRUE(sys.messages.empty());
          break;
        case Again::AtTheSave:
          EXPECT_EQ(memo, "新しい行");
          EXPECT_EQ(memos_kept("_old"), (std::vector<std::string>{"\"v2\"\r\n"}));
          ASSERT_EQ(sys.messages.size(), 1u);
          EXPECT_NE(sys.messages[0].text.find("zeltxt_old261212_093015.txt"), std::string::npos);
          break;
        case Again::Never:
          EXPECT_EQ(file("zeltxt.dat"), "\"v2\"\r\n");
          EXPECT_EQ(memos_kept("_new"), (std::vector<std::string>{string_of(memo_record::encode(sys, "新しい行"))}));
          ASSERT_EQ(sys.messages.size(), 1u);  // at the close; the quit's save goes there silently
          EXPECT_NE(sys.messages[0].text.find("zeltxt_new261212_093015.txt"), std::string::npos);
          break;
      }
      EXPECT_EQ(file("zeltxt_backup.txt"), "\"v1\"\r\n");
      expect_all_ok_boxes();
      remove_copies();
      sys.messages.clear();
      sys.ended = false;
      sys.posix_files().fault = nullptr;
    }
  }
}

TEST_F(MemoFileTest, AStartWithoutAMemoFileReportsBackupThenLoadAndStaysClosed) {
  auto& z = start();
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kBackupFailed, kLoadFailed}));
  expect_all_ok_boxes();
  EXPECT_EQ(z.memo.Text1.text(), "");
  EXPECT_FALSE(z.memo.window.visible());
  EXPECT_FALSE(std::filesystem::exists(data("zeltxt_backup.txt")));
  EXPECT_FALSE(std::filesystem::exists(data("zeltxt.dat")));
}

// Files with nothing to read: the backup calls the memo broken, the loading finds none.
TEST_F(MemoFileTest, AMemoFileWithNothingToReadIsBrokenAndEmpty) {
  for (const std::string content : {"", "   "}) {
    memo_file(content);
    sys.messages.clear();
    auto& z = start();
    EXPECT_EQ(message_texts(), (std::vector<std::string>{kBroken, kNoMemo})) << '[' << content << ']';
    expect_all_ok_boxes();
    EXPECT_EQ(z.memo.Text1.text(), "");
    EXPECT_FALSE(z.memo.window.visible());
    EXPECT_FALSE(std::filesystem::exists(data("zeltxt_backup.txt")));
  }
}

TEST_F(MemoFileTest, ASavedEmptyMemoLoadsSilentlyAndTheWindowStaysClosed) {
  memo_file("\"\"\r\n");
  auto& z = start();
  EXPECT_TRUE(sys.messages.empty());
  EXPECT_EQ(z.memo.Text1.text(), "");
  EXPECT_FALSE(z.memo.window.visible());
  EXPECT_EQ(z.memo.window.caption(), "メモ");
  EXPECT_EQ(file("zeltxt_backup.txt"), "\"\"\r\n");
}

TEST_F(MemoFileTest, ANonEmptyMemoOpensTheWindowAtStart) {
  sys.clock = {2031, 4, 9, 23, 59, 0, 0};
  sys.date_sep = ".";
  memo_file("\"buy milk\"\r\n");
  auto& z = start();
  EXPECT_TRUE(sys.messages.empty());
  EXPECT_EQ(z.memo.Text1.text(), "buy milk");
  EXPECT_TRUE(z.memo.window.visible());
  EXPECT_EQ(z.memo.window.caption(), "今日は31.04.09です");
  EXPECT_EQ(z.memo.window.focused(), &z.memo.Text1);
  // The start path raises the window, topmost as from the tray, without moving it there; it neither
  // takes the foreground (no click of the user's gave it) nor calls SetFocus; the text has the focus.
  EXPECT_TRUE(sys.memory_calls().is_topmost(z.memo.window.handle()));
  ASSERT_EQ(sys.memory_calls().window_pos.size(), 1u);
  EXPECT_EQ(sys.memory_calls().window_pos[0].hwnd, z.memo.window.handle());
  EXPECT_EQ(sys.memory_calls().window_pos[0].flags, 0x43u);
  EXPECT_TRUE(sys.memory_calls().foreground_calls.empty());
  EXPECT_TRUE(sys.memory_calls().focus.empty());
  EXPECT_EQ(sys.memory_calls().focused(), z.memo.Text1.handle());
}

// Texts as the box holds them (UTF-8, CR LF) go out at quitting and come back at the next start
// whole; those in the plain format are checked byte for byte.
TEST_F(MemoFileTest, TextsSurviveQuittingAndStartingAgain) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> plain;  // the file's bytes when the text fits the plain format
  } cases[] = {
      {"several lines, commas, blank lines", "1, 2, 3\r\n\r\nfour,\r\n\r\n", "\"1, 2, 3\r\n\r\nfour,\r\n\r\n\"\r\n"},
      {"leading spaces", "   indented\r\n  too", "\"   indented\r\n  too\"\r\n"},
      {"Japanese", "今日は晴れ。", "\"\x8d\xa1\x93\xfa\x82\xcd\x90\xb0\x82\xea\x81\x42\"\r\n"},
      {"characters the two tables read alike", "～①㈱髙ｶﾞ￥－",
       "\"\x81\x60\x87\x40\x87\x8a\xfb\xfc\xb6\xde\x81\x8f\x81\x7c\"\r\n"},
      {"quotes", "he said \"no\"\r\n\"", std::nullopt},
      {"emoji", "😀\r\n🎉 party", std::nullopt},
      {"minus sign U+2212 and wave dash U+301C", "−1〜2", std::nullopt},
      {"best-fit letters", "naïve café ©", std::nullopt},
      {"a lone character the tables disagree on", "‖", std::nullopt},
      {"everything at once", "  \"引用\", ①−😀\r\n,\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    TempFolder f;
    std::filesystem::create_directories(f.path() / "zel");
    write_bytes(f.path() / "a.bmp", make_bmp(4, 4, std::uint32_t{0xFF}));
    platform::memory::MemoryPlatform s1(f.str());
    s1.screen = {64, 48};
    {
      zel_vazu z(s1);
      z.start();
      z.memo.Text1.set_text(c.text);
      z.unload();
    }
    const std::string saved = string_of(read_bytes(f.path() / "zel" / "zeltxt.dat"));
    if (c.plain) {
      EXPECT_EQ(saved, *c.plain) << c.name;
    } else {
      EXPECT_EQ(saved.find(",zel-utf8:"), saved.find('"', 1) + 1) << c.name;
    }

    platform::memory::MemoryPlatform s2(f.str());
    s2.screen = {64, 48};
    zel_vazu z(s2);
    z.start();
    EXPECT_EQ(z.memo.Text1.text(), c.text) << c.name;
    EXPECT_TRUE(z.memo.window.visible()) << c.name;
    // The backup made at this start holds what the last run saved, in the same bytes.
    EXPECT_EQ(string_of(read_bytes(f.path() / "zel" / "zeltxt_backup.txt")), saved) << c.name;
    for (const auto& m : s2.messages) ADD_FAILURE() << c.name << ": " << m.text;
  }
}

TEST_F(MemoFileTest, ARealShiftJisMemoIsLoadedAndSavedUnchanged) {
  const auto doc = read_bytes(std::filesystem::path(ZEL_FIXTURES_DIR) / "cp932" / "mona_readme_crlf.txt");
  const std::string record = "\"" + string_of(doc) + "\"\r\n";
  memo_file(record);
  auto& z = start();
  EXPECT_TRUE(sys.messages.empty());
  EXPECT_EQ(z.memo.Text1.text(), *sys.from_cp932(string_of(doc)));
  z.memo.Command1.user_click();
  EXPECT_EQ(file("zeltxt.dat"), record);
  EXPECT_EQ(file("zeltxt_backup.txt"), record);
}

// The memo, its backup and the dated copy are code page 932 files on any system: one whose own code
// page is Western (1252) or UTF-8 loads and writes them byte for byte as a Japanese one does.
TEST_F(MemoFileTest, TheMemoFilesAreCodePage932WhateverTheSystemsCodePage) {
  sys.clock = {2009, 3, 7, 8, 0, 0, 0};
  const std::string text = "大事なメモ ～－￥ ｱｲ ①\r\n2行目";
  const std::string record =
      "\"\x91\xe5\x8e\x96\x82\xc8\x83\x81\x83\x82\x20\x81\x60\x81\x7c\x81\x8f\x20\xb1\xb2\x20\x87\x40\r\n"
      "2\x8d\x73\x96\xda\"\r\n";
  for (const char* code_page : {"CP1252", "UTF-8", "CP932"}) {
    SCOPED_TRACE(code_page);
    sys.ansi_code_page = code_page;
    memo_file(record);
    auto& z = app ? restart() : start();
    EXPECT_TRUE(sys.messages.empty());
    EXPECT_EQ(z.memo.Text1.text(), text);
    EXPECT_EQ(file("zeltxt_backup.txt"), record);
    z.memo.Command2.user_click();
    EXPECT_EQ(file("zeltxt090307.txt"), record);
    z.memo.Command1.user_click();
    EXPECT_EQ(file("zeltxt.dat"), record);
  }
}

TEST_F(MemoFileTest, TheBackupHoldsThePreviousRunsMemo) {
  auto& z1 = start();
  z1.memo.Text1.set_text("first run");
  auto& z2 = restart();
  EXPECT_EQ(file("zeltxt_backup.txt"), "\"first run\"\r\n");
  z2.memo.Text1.set_text("second run");
  // Saved while running: the backup is made only at start.
  z2.save_txt();
  EXPECT_EQ(file("zeltxt.dat"), "\"second run\"\r\n");
  EXPECT_EQ(file("zeltxt_backup.txt"), "\"first run\"\r\n");
  auto& z3 = restart();
  EXPECT_EQ(file("zeltxt_backup.txt"), "\"second run\"\r\n");
  EXPECT_EQ(z3.memo.Text1.text(), "second run");
  EXPECT_TRUE(sys.messages.empty());
}

// The backup re-reads the memo file as the loading does: an unquoted or padded record is backed
// up as the text it holds, in the format this program writes.
TEST_F(MemoFileTest, TheBackupIsTheRecordsTextWrittenAgain) {
  memo_file("   \"one\r\ntwo\" trailing, junk\r\n\"second record\"\r\n");
  auto& z = start();
  EXPECT_EQ(file("zeltxt_backup.txt"), "\"one\r\ntwo\"\r\n");
  EXPECT_EQ(z.memo.Text1.text(), "one\r\ntwo");
  EXPECT_TRUE(sys.messages.empty());
}

TEST_F(MemoFileTest, AFailedBackupIsReportedAndTheMemoStillLoads) {
  memo_file("\"kept\"\r\n");
  sys.posix_files().fail_write_paths.insert(folder.str() + "\\zel\\zeltxt_backup.txt");
  auto& z = start();
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kBackupFailed}));
  expect_all_ok_boxes();
  EXPECT_EQ(z.memo.Text1.text(), "kept");
  EXPECT_FALSE(std::filesystem::exists(data("zeltxt_backup.txt")));
}

TEST_F(MemoFileTest, AFailedSaveIsReportedAndLeavesTheOldFileAsItWas) {
  memo_file("\"old memo\"\r\n");
  auto& z = start();
  z.memo.Text1.set_text("new memo");
  sys.posix_files().fail_writes = true;
  z.memo.Command1.user_click();
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kSaveFailed}));
  expect_all_ok_boxes();
  EXPECT_FALSE(z.memo.window.visible());  // closed all the same
  EXPECT_EQ(file("zeltxt.dat"), "\"old memo\"\r\n");
  EXPECT_EQ(z.memo.Text1.text(), "new memo");
  // Nothing half-written lies beside it.
  const std::vector<std::string> known{"zel_vazu.bmp", "zel_vazu.dat", "zeltxt.dat", "zeltxt_backup.txt"};
  for (const auto& e : std::filesystem::directory_iterator(folder.path() / "zel")) {
    EXPECT_NE(std::find(known.begin(), known.end(), e.path().filename().string()), known.end()) << e.path();
  }
}

TEST_F(MemoFileTest, ASaveReplacesTheWholeFile) {
  memo_file("\"a long memo of many words\"\r\n\"and more\"\r\n");
  auto& z = start();
  z.memo.Text1.set_text("short");
  z.save_txt();
  EXPECT_EQ(file("zeltxt.dat"), "\"short\"\r\n");
}

TEST_F(MemoFileTest, QuittingSavesTheMemoEvenWhenUnchanged) {
  memo_file("  \"same\" , x\r\n");
  start();
  app->unload();
  EXPECT_EQ(file("zeltxt.dat"), "\"same\"\r\n");
}

// Loading after the start: a file that cannot be opened leaves the text, one with nothing to read
// empties it.
TEST_F(MemoFileTest, LoadingFailuresLeaveOrEmptyTheText) {
  memo_file("\"saved\"\r\n");
  auto& z = start();
  z.memo.Text1.set_text("typed");
  std::filesystem::remove(data("zeltxt.dat"));
  z.load_txt();
  EXPECT_EQ(z.memo.Text1.text(), "typed");
  memo_file("");
  z.load_txt();
  EXPECT_EQ(z.memo.Text1.text(), "");
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kLoadFailed, kNoMemo}));
  expect_all_ok_boxes();
}

TEST_F(MemoFileTest, TheDatedCopyTakesTheTextAsItIsAndTheLaterReplacesTheEarlier) {
  sys.clock = {2009, 3, 7, 8, 0, 0, 0};
  memo_file("\"saved\"\r\n");
  auto& z = start();
  z.memo.Text1.set_text("morning");
  z.memo.Command2.user_click();
  EXPECT_EQ(file("zeltxt090307.txt"), "\"morning\"\r\n");
  EXPECT_EQ(file("zeltxt.dat"), "\"saved\"\r\n");  // not saved by the copy
  sys.advance(12 * 3600);
  z.memo.Text1.set_text("evening \"late\"");
  z.memo.Command2.user_click();
  EXPECT_EQ(file("zeltxt090307.txt"), string_of(memo_record::encode(sys, "evening \"late\"")));
  sys.advance(4 * 3600);  // past midnight: a new day, a new file
  z.memo.Command2.user_click();
  EXPECT_TRUE(std::filesystem::exists(data("zeltxt090308.txt")));
  EXPECT_TRUE(std::filesystem::exists(data("zeltxt090307.txt")));
  EXPECT_TRUE(sys.messages.empty());
}

TEST_F(MemoFileTest, AFailedDatedCopyIsSilent) {
  auto& z = start();
  sys.messages.clear();
  z.memo.Text1.set_text("x");
  sys.posix_files().fail_writes = true;
  z.copy2_txt();
  EXPECT_TRUE(sys.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(data("zeltxt261212.txt")));
}

}  // namespace
}  // namespace zel::test
