// The settings file "zel_vazu.dat": making the data folder, writing, reading back, damaged files.
#include <algorithm>
#include <initializer_list>
#include <optional>

#include "harness.h"

namespace zel::test {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

const char* const kSaveFailed = "環境ファイルのセーブに失敗しました";

// Little-endian 32-bit fields, as the file holds them.
std::vector<std::uint8_t> fields(std::initializer_list<std::int32_t> values) {
  std::vector<std::uint8_t> b;
  for (const std::int32_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
  }
  return b;
}

// A program folder of one table row's own, with the data folder an earlier run made, at a clock.
struct RowPlace {
  explicit RowPlace(const platform::DateTime& clock) {
    sys.clock = clock;
    std::filesystem::create_directories(folder.path() / "zel");
  }
  std::filesystem::path path() const { return folder.path(); }

  TempFolder folder;
  platform::memory::MemoryPlatform sys{folder.str()};
};

class SettingsFileTest : public ProgramTest {
 protected:
  std::filesystem::path dat() const { return data("zel_vazu.dat"); }
  void write_dat(const std::vector<std::uint8_t>& b) {
    earlier_run();
    write_bytes(dat(), b);
  }
  std::size_t count_messages(const std::string& text) const {
    const auto t = message_texts();
    return static_cast<std::size_t>(std::count(t.begin(), t.end(), text));
  }
};

TEST_F(SettingsFileTest, FirstStartMakesTheDataFolderSaysSoAndReadsNothing) {
  auto& z = start();
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "zel"));
  ASSERT_FALSE(sys.messages.empty());
  EXPECT_EQ(sys.messages[0].text, "zelフォルダを作成しました");
  EXPECT_EQ(sys.messages[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(sys.messages[0].icon, MsgIcon::None);
  EXPECT_EQ(sys.messages[0].caption, "zel_vazu");
  EXPECT_EQ(z.i, 0);
  EXPECT_EQ(z.count_t, 0);
  EXPECT_EQ(z.count_t2, 60);
  EXPECT_TRUE(z.form1.Option2.value());
  EXPECT_EQ(z.form1.HScroll1.value(), 60);
  EXPECT_FALSE(z.bg_col.has_value());
  EXPECT_FALSE(z.form1.Picture1.has_back_color());
  // No picture, so no change was completed and nothing was written.
  EXPECT_FALSE(std::filesystem::exists(dat()));
  EXPECT_EQ(count_messages("zelフォルダを作成しました"), 1u);
}

TEST_F(SettingsFileTest, FirstStartWithAPictureWritesTheFileAfterTheChange) {
  picture("a.bmp", 4, 4, 0xFF);
  start();
  EXPECT_EQ(read_bytes(dat()), fields({0, 0, 60, 0, 60, 0, 0, 0, 1, 0}));
}

// The ten fields of a saved file for known states of the program.
TEST_F(SettingsFileTest, SavedBytes) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  auto& z = start();
  auto& f = z.form1;

  // The state right after a start: timed off, random off, fit on, no colour chosen yet.
  z.save_dat();
  EXPECT_EQ(read_bytes(dat()), fields({0, 0, 60, 0, 60, 0, 0, 0, 1, 0}));

  f.Option1.user_click();
  f.HScroll1.user_set_value(25);
  z.i = 3;
  z.count_t = 7;
  sys.colour_answers.push_back(0x00336699u);
  f.Command4.user_click();
  f.Option4.user_click();
  f.Option6.user_click();
  z.save_dat();
  EXPECT_EQ(read_bytes(dat()), std::vector<std::uint8_t>({0x03, 0, 0, 0,     // i
                                                          0x07, 0, 0, 0,     // count_t
                                                          0x19, 0, 0, 0,     // count_t2
                                                          0x01, 0, 0, 0,     // timed change on
                                                          0x19, 0, 0, 0,     // slider
                                                          0x99, 0, 0, 0,     // red
                                                          0x66, 0, 0, 0,     // green
                                                          0x33, 0, 0, 0,     // blue
                                                          0x00, 0, 0, 0,     // random on
                                                          0x01, 0, 0, 0}));  // fit off
  EXPECT_EQ(z.bg_r, 0x99);
  EXPECT_EQ(z.bg_g, 0x66);
  EXPECT_EQ(z.bg_b, 0x33);

  // Negative numbers as two's complement.
  z.i = -1;
  z.count_t = -2;
  z.save_dat();
  const auto b = read_bytes(dat());
  ASSERT_EQ(b.size(), 40u);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 8),
            std::vector<std::uint8_t>({0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}));
}

// Writing and reading back gives every value: one program saves at its quit, the next one reads.
TEST_F(SettingsFileTest, RoundTrip) {
  struct Row {
    const char* name;
    std::int32_t i, count_t, interval;
    bool timed, random, fit;
    std::optional<std::uint32_t> colour;
    std::int32_t count_t_read;  // the slider's handling resets the count unless the interval is 60
  } rows[] = {
      {"all on, interval 60 keeps the count", 3, 7, 60, true, true, true, 0x00336699u, 7},
      {"all off, widest interval", 2, 5, 180, false, false, false, 0x00FFFFFFu, 0},
      {"shortest interval, one colour part each", 0, 0, 1, true, false, true, 0x000000FFu, 0},
      {"green only", 1, 59, 60, false, true, false, 0x0000FF00u, 59},
      {"blue only, negative position", -4, 1, 30, true, true, false, 0x00FF0000u, 0},
      {"no colour chosen", 0, 0, 60, false, false, true, std::nullopt, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RowPlace place(sys.clock);
    auto& p = place.sys;
    write_bytes(place.path() / "a.bmp", make_bmp(4, 4, 0xFFu));
    std::vector<std::uint8_t> saved;
    {
      zel_vazu z(p);
      z.start();
      auto& f = z.form1;
      f.HScroll1.user_set_value(r.interval);
      (r.timed ? f.Option1 : f.Option2).user_click();
      (r.random ? f.Option4 : f.Option3).user_click();
      (r.fit ? f.Option5 : f.Option6).user_click();
      if (r.colour) {
        p.colour_answers.push_back(*r.colour);
        f.Command4.user_click();
      }
      z.i = r.i;
      z.count_t = r.count_t;
      p.answers.push_back(MsgResult::Ok);
      f.Command1.user_click();
      ASSERT_TRUE(p.ended);
      saved = read_bytes(place.path() / "zel" / "zel_vazu.dat");
      ASSERT_EQ(saved.size(), 40u);
    }
    // The next run reads it; without pictures its own change writes nothing.
    std::filesystem::remove(place.path() / "a.bmp");
    platform::memory::MemoryPlatform next(place.folder.str());
    next.clock = sys.clock;
    zel_vazu z(next);
    z.start();
    auto& f = z.form1;
    EXPECT_EQ(z.i, r.i);
    EXPECT_EQ(z.count_t, r.count_t_read);
    EXPECT_EQ(z.count_t2, r.interval);
    EXPECT_EQ(f.HScroll1.value(), r.interval);
    EXPECT_EQ(f.Option1.value(), r.timed);
    EXPECT_EQ(f.Option2.value(), !r.timed);
    EXPECT_EQ(z.Timer1.enabled(), r.timed);
    EXPECT_EQ(f.Option4.value(), r.random);
    EXPECT_EQ(f.Option3.value(), !r.random);
    EXPECT_EQ(f.Option5.value(), r.fit);
    EXPECT_EQ(f.Option6.value(), !r.fit);
    const std::uint32_t c = r.colour.value_or(0);
    EXPECT_EQ(z.bg_r, static_cast<std::int32_t>(c & 0xFF));
    EXPECT_EQ(z.bg_g, static_cast<std::int32_t>((c >> 8) & 0xFF));
    EXPECT_EQ(z.bg_b, static_cast<std::int32_t>((c >> 16) & 0xFF));
    ASSERT_TRUE(z.bg_col.has_value());
    EXPECT_EQ(*z.bg_col, c);
    EXPECT_EQ(f.Picture1.back_color(), c);
    // Saved again, the file is the same byte for byte (the count aside, which the slider reset).
    z.count_t = r.count_t;
    z.save_dat();
    EXPECT_EQ(read_bytes(place.path() / "zel" / "zel_vazu.dat"), saved);
  }
}

// Reading selects the buttons and sets the slider as a user would, so their handling runs.
TEST_F(SettingsFileTest, ReadingAppliesThroughTheControls) {
  struct Row {
    const char* name;
    std::int32_t count_t, interval, timed;
    std::int32_t count_t_after;
    bool timer;
    const char* label1;
    const char* label2;
    const char* label3;
  } rows[] = {
      {"on, interval 25: the timer starts, the count goes back to 0", 7, 25, 1, 0, true, "25分間隔でチェンジします",
       "壁紙チェンジまであと25分", "時間 09:30"},
      {"on, interval 60: the stored count stays", 7, 60, 1, 7, true, "60分間隔でチェンジします",
       "壁紙チェンジまであと53分", "時間 09:30"},
      {"on, any flag but 0 is on", 7, 60, -5, 7, true, "60分間隔でチェンジします", "壁紙チェンジまであと53分",
       "時間 09:30"},
      {"on, the count at the interval", 60, 60, 1, 60, true, "60分間隔でチェンジします", "壁紙チェンジまであと少しです",
       "時間 09:30"},
      {"on, the count past the interval", 100, 60, 1, 100, true, "60分間隔でチェンジします",
       "壁紙チェンジまであと-40分", "時間 09:30"},
      {"off, interval 25: the slider's handling while off", 7, 25, 0, 0, false, "25分間隔でチェンジします",
       "壁紙チェンジしません", "時間 --:--"},
      {"off, interval 60: nothing runs", 7, 60, 0, 7, false, "壁紙はチェンジしません", "", "時間 --:--"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RowPlace place(sys.clock);
    auto& p = place.sys;
    write_bytes(place.path() / "zel" / "zel_vazu.dat",
                fields({2, r.count_t, r.interval, r.timed, r.interval, 0x11, 0x22, 0x33, 0, 1}));
    zel_vazu z(p);
    z.start();
    auto& f = z.form1;
    EXPECT_EQ(z.count_t, r.count_t_after);
    EXPECT_EQ(z.count_t2, r.interval);
    EXPECT_EQ(z.Timer1.enabled(), r.timer);
    EXPECT_EQ(f.Label1.caption(), r.label1);
    EXPECT_EQ(f.Label2.caption(), r.label2);
    EXPECT_EQ(f.Label3.caption(), r.label3);
    // Stored random "on" and fit "off".
    EXPECT_TRUE(f.Option4.value());
    EXPECT_FALSE(f.Option3.value());
    EXPECT_TRUE(f.Option6.value());
    EXPECT_FALSE(f.Option5.value());
    EXPECT_EQ(z.i, 2);
    // The dialog was hidden, so the slider's handling moved no focus.
    EXPECT_EQ(f.window.focused(), nullptr);
  }
}

TEST_F(SettingsFileTest, SwatchShowsTheStoredColourWhileTheColourDialogStartsFromItsOwn) {
  write_dat(fields({0, 0, 60, 0, 60, 0x99, 0x66, 0x33, 1, 0}));
  auto& z = start();
  ASSERT_TRUE(z.bg_col.has_value());
  EXPECT_EQ(*z.bg_col, 0x00336699u);
  EXPECT_TRUE(z.form1.Picture1.has_back_color());
  EXPECT_EQ(z.form1.Picture1.back_color(), 0x00336699u);
  z.form1.Command4.user_click();  // Cancel
  ASSERT_EQ(sys.colour_dialog_starts.size(), 1u);
  EXPECT_EQ(sys.colour_dialog_starts[0], 0u);
  EXPECT_EQ(*z.bg_col, 0x00336699u);
}

TEST_F(SettingsFileTest, StoredColourIsTheMarginOfTheStartupChange) {
  write_dat(fields({0, 0, 60, 0, 60, 0x10, 0x20, 0x30, 1, 1}));
  picture("a.bmp", 4, 4, 0xFF);
  start();
  const auto bmp = read_bytes(data("zel_vazu.bmp"));
  ASSERT_FALSE(bmp.empty());
  EXPECT_EQ(bmp_pixel(bmp, 0, 0), 0x00302010u);
}

TEST_F(SettingsFileTest, BytesBeyondTheTenValuesAreKept) {
  std::vector<std::uint8_t> old = fields({0, 4, 60, 0, 60, 1, 2, 3, 1, 0});
  const std::vector<std::uint8_t> tail = {'T', 'A', 'I', 'L', 0x00, 0xFF};
  old.insert(old.end(), tail.begin(), tail.end());
  write_dat(old);
  picture("a.bmp", 4, 4, 0xFF);
  picture("b.bmp", 4, 4, 0xFF);
  auto& z = start();
  // The startup change moved to the second picture and wrote the file.
  EXPECT_EQ(z.i, 1);
  std::vector<std::uint8_t> expected = fields({1, 4, 60, 0, 60, 1, 2, 3, 1, 0});
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(read_bytes(dat()), expected);
  // And stays so at the next writing.
  z.save_dat();
  EXPECT_EQ(read_bytes(dat()), expected);
}

TEST_F(SettingsFileTest, AShortFileGrowsToTheTenValuesWhenWritten) {
  write_dat({1, 0, 0, 0, 9});
  auto& z = start();
  EXPECT_EQ(z.i, 1);
  z.save_dat();
  EXPECT_EQ(read_bytes(dat()), fields({1, 0, 60, 0, 60, 0, 0, 0, 1, 0}));
}

// A file cut short or holding values that cannot be: what was read before the bad field is
// applied, the bad field and everything after it keep their startup values.
TEST_F(SettingsFileTest, ShortAndDamagedFiles) {
  // The whole file these rows start from: every value differs from its startup value.
  const std::vector<std::int32_t> good = {5, 7, 60, 1, 60, 10, 20, 30, 0, 1};
  struct Row {
    const char* name;
    std::size_t length;  // bytes of the file kept
    int bad_field;       // -1: none
    std::int32_t bad_value;
    int applied;  // how many fields were applied
  } rows[] = {
      {"empty", 0, -1, 0, 0},
      {"one field", 4, -1, 0, 1},
      {"three fields and a byte", 13, -1, 0, 3},
      {"up to the slider", 20, -1, 0, 5},
      {"up to the colour", 32, -1, 0, 8},
      {"up to the random flag", 36, -1, 0, 9},
      {"one byte short", 39, -1, 0, 9},
      {"whole", 40, -1, 0, 10},
      {"interval 0", 40, 2, 0, 2},
      {"interval 181", 40, 2, 181, 2},
      {"interval -1", 40, 2, -1, 2},
      {"slider 0", 40, 4, 0, 4},
      {"slider 40000", 40, 4, 40000, 4},
      {"slider 65596 (60 in the low 16 bits)", 40, 4, 65596, 4},
      {"red 256", 40, 5, 256, 5},
      {"green -1", 40, 6, -1, 6},
      {"blue 256", 40, 7, 256, 7},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RowPlace place(sys.clock);
    auto& p = place.sys;
    std::vector<std::int32_t> v = good;
    if (r.bad_field >= 0) v[r.bad_field] = r.bad_value;
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t x : v) {
      const auto more = fields({x});
      bytes.insert(bytes.end(), more.begin(), more.end());
    }
    bytes.resize(r.length);
    write_bytes(place.path() / "zel" / "zel_vazu.dat", bytes);

    zel_vazu z(p);
    z.start();  // no pictures: the change writes nothing and moves nothing
    auto& f = z.form1;
    const int n = r.applied;
    EXPECT_EQ(z.i, n > 0 ? 5 : 0);
    EXPECT_EQ(z.count_t, n > 1 ? 7 : 0);
    EXPECT_EQ(z.count_t2, 60);
    EXPECT_EQ(f.Option1.value(), n > 3);
    EXPECT_EQ(z.Timer1.enabled(), n > 3);
    EXPECT_EQ(f.HScroll1.value(), 60);
    EXPECT_EQ(z.bg_r, n > 5 ? 10 : 0);
    EXPECT_EQ(z.bg_g, n > 6 ? 20 : 0);
    EXPECT_EQ(z.bg_b, n > 7 ? 30 : 0);
    EXPECT_EQ(z.bg_col.has_value(), n > 7);
    EXPECT_EQ(f.Picture1.has_back_color(), n > 7);
    if (n > 7) {
      EXPECT_EQ(*z.bg_col, 0x001E140Au);
    }
    EXPECT_EQ(f.Option4.value(), n > 8);
    EXPECT_EQ(f.Option3.value(), n <= 8);
    EXPECT_EQ(f.Option6.value(), n > 9);
    EXPECT_EQ(f.Option5.value(), n <= 9);
    // Quietly: the only messages are the missing pictures' and the memo's.
    for (const auto& m : p.messages) EXPECT_EQ(m.text.find("環境ファイル"), std::string::npos) << m.text;
  }
}

TEST_F(SettingsFileTest, ABadIntervalStopsBeforeTheTimedChangeIsSwitchedOn) {
  // A zero interval would change the wallpaper every minute; it is not taken, nor what follows it.
  write_dat(fields({0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  picture("a.bmp", 4, 4, 0xFF);
  auto& z = start();
  EXPECT_EQ(z.count_t2, 60);
  EXPECT_FALSE(z.Timer1.enabled());
  EXPECT_TRUE(z.form1.Option2.value());
}

TEST_F(SettingsFileTest, ANegativePositionIsKeptAndTheChangeStartsFromTheFirstPicture) {
  write_dat(fields({-3, 0, 60, 0, 60, 0, 0, 0, 1, 0}));
  {
    auto& z = start();  // no pictures
    EXPECT_EQ(z.i, -3);
  }
  picture("a.bmp", 4, 4, 0xFF);
  picture("b.bmp", 4, 4, 0xFF);
  auto& z = start();
  EXPECT_EQ(z.i, 0);
  ASSERT_FALSE(sys.pictures_loaded.empty());
  EXPECT_EQ(sys.pictures_loaded.back(), folder.str() + "\\a.bmp");
}

TEST_F(SettingsFileTest, AMissingFileReadsAsEmpty) {
  earlier_run();
  auto& z = start();
  EXPECT_EQ(z.i, 0);
  EXPECT_EQ(z.count_t2, 60);
  EXPECT_TRUE(z.form1.Option2.value());
  for (const auto& m : sys.messages) EXPECT_EQ(m.text.find("zelフォルダ"), std::string::npos);
}

TEST_F(SettingsFileTest, AFailedWriteSaysSoOnceAndLeavesTheOldFile) {
  const std::vector<std::uint8_t> old = fields({0, 3, 60, 0, 60, 0, 0, 0, 1, 0});
  write_dat(old);
  picture("a.bmp", 4, 4, 0xFF);
  picture("b.bmp", 4, 4, 0xFF);
  auto& z = start();
  const auto before = read_bytes(dat());

  // A change whose settings file cannot be written: the wallpaper is set, the file stays.
  sys.posix_files().fail_write_paths.insert(folder.str() + "\\zel\\zel_vazu.dat");
  const std::size_t wallpapers = sys.memory_calls().wallpaper.size();
  const std::size_t messages = sys.messages.size();
  z.form1.Command3.user_click();
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), wallpapers + 1);
  ASSERT_EQ(sys.messages.size(), messages + 1);
  EXPECT_EQ(sys.messages.back().text, kSaveFailed);
  EXPECT_EQ(sys.messages.back().buttons, MsgButtons::Ok);
  EXPECT_EQ(sys.messages.back().icon, MsgIcon::None);
  EXPECT_EQ(sys.messages.back().caption, "zel_vazu");
  EXPECT_EQ(read_bytes(dat()), before);

  // Every write failing at quit: the settings file's message once, the program still ends.
  sys.posix_files().fail_writes = true;
  sys.answers.push_back(MsgResult::Ok);
  z.form1.Command1.user_click();
  EXPECT_TRUE(sys.ended);
  EXPECT_EQ(count_messages(kSaveFailed), 2u);
  EXPECT_EQ(read_bytes(dat()), before);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "zel" / "zel_vazu.dat.tmp"));
}

TEST_F(SettingsFileTest, AnUnreadableFileIsNeitherReadNorOverwritten) {
  earlier_run();
  std::filesystem::create_directories(dat() / "inside");
  picture("a.bmp", 4, 4, 0xFF);
  auto& z = start();
  EXPECT_EQ(z.i, 0);
  // The change's writing failed on it: said once, and the folder is still there with its content.
  EXPECT_EQ(count_messages(kSaveFailed), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(dat() / "inside"));
  // What cannot be read is not written over either.
  const int writes = sys.posix_files().writes;
  z.save_dat();
  EXPECT_EQ(sys.posix_files().writes, writes);
  EXPECT_EQ(count_messages(kSaveFailed), 2u);
}

TEST_F(SettingsFileTest, WrittenAfterEachCompletedChangeAndAtQuit) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  picture("b.bmp", 4, 4, 0xFF);
  auto& z = start();  // the change moves from position 0 to the second picture
  EXPECT_EQ(read_bytes(dat()), fields({1, 0, 60, 0, 60, 0, 0, 0, 1, 0}));

  std::filesystem::remove(dat());
  z.form1.Command3.user_click();
  EXPECT_EQ(read_bytes(dat()), fields({0, 0, 60, 0, 60, 0, 0, 0, 1, 0}));

  // A timed change writes it too.
  z.form1.HScroll1.user_set_value(1);
  z.form1.Option1.user_click();
  std::filesystem::remove(dat());
  z.Timer1.user_tick();  // counts the first minute
  EXPECT_FALSE(std::filesystem::exists(dat()));
  sys.advance(60);
  z.Timer1.user_tick();  // past the interval: the change
  EXPECT_EQ(read_bytes(dat()), fields({1, 0, 1, 1, 1, 0, 0, 0, 1, 0}));

  // Quitting writes it even though nothing changed since.
  std::filesystem::remove(dat());
  sys.answers.push_back(MsgResult::Ok);
  z.form1.Command1.user_click();
  EXPECT_EQ(read_bytes(dat()), fields({1, 0, 1, 1, 1, 0, 0, 0, 1, 0}));
}

TEST_F(SettingsFileTest, QuitCancelledWritesNothing) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  auto& z = start();
  std::filesystem::remove(dat());
  sys.answers.push_back(MsgResult::Cancel);
  z.form1.Command1.user_click();
  EXPECT_FALSE(std::filesystem::exists(dat()));
}

// A change that ends before the wallpaper is set writes no settings file.
TEST_F(SettingsFileTest, AnUnfinishedChangeDoesNotWriteIt) {
  struct Row {
    const char* name;
    const char* file;  // a file in the program folder, or nullptr for none
  } rows[] = {
      {"no pictures: the no-picture message", nullptr},
      {"a file that is no picture", "broken.bmp"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RowPlace place(sys.clock);
    auto& p = place.sys;
    if (r.file) write_bytes(place.path() / r.file, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    zel_vazu z(p);
    z.start();
    z.form1.Command3.user_click();
    EXPECT_FALSE(std::filesystem::exists(place.path() / "zel" / "zel_vazu.dat"));
    EXPECT_TRUE(p.memory_calls().wallpaper.empty());
  }
}

}  // namespace
}  // namespace zel::test
