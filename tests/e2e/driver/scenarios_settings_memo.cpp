// Scenarios of the settings dialog with its settings file, and of the memo window with its files.
// Each restarts the program in the same folder, so that what one run stores the next one reads.
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "run.h"

using namespace e2e;

namespace {

// ---- small tools of these scenarios ----

std::vector<std::uint8_t> fields(std::initializer_list<std::int32_t> values) {
  std::vector<std::uint8_t> out;
  for (std::int32_t v : values)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
  return out;
}

std::string describe(const std::vector<std::uint8_t>& bytes) {
  std::string s = std::to_string(bytes.size()) + " bytes:";
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    const auto v = static_cast<std::int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                             (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
    s.append(" ").append(std::to_string(v));
  }
  if (bytes.size() % 4) s.append(" +").append(std::to_string(bytes.size() % 4));
  return s;
}

bool write_bytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  const FileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!f) return false;
  DWORD wrote = 0;
  return bytes.empty() ||
         (WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size());
}

// The settings file as the program leaves it, polled: it is written after the start's wallpaper
// change as well as at the end.
bool expect_dat(const Run& r, const std::vector<std::uint8_t>& want, const std::string& what) {
  std::vector<std::uint8_t> seen;
  const bool ok = eventually([&] { return (seen = read_file(r.data(L"zel_vazu.dat"))) == want; }, 10000);
  return check(ok, what + " (" + describe(seen) + ", wanted " + describe(want) + ")");
}

int field(const std::vector<std::uint8_t>& b, int k) {
  if (b.size() < static_cast<std::size_t>(k * 4 + 4)) return -99999;
  return static_cast<int>(b[k * 4] | (b[k * 4 + 1] << 8) | (b[k * 4 + 2] << 16) |
                          (static_cast<std::uint32_t>(b[k * 4 + 3]) << 24));
}

// The next run of the program in the same folder.
bool restart(Run& r) {
  r.program.close_handles();
  r.main = r.pic = r.dialog = r.memo = nullptr;
  return r.start();
}

int slider_value(HWND h) {
  DWORD_PTR pos = 0;
  if (!SendMessageTimeoutW(h, SBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos)) return -1;
  return static_cast<int>(pos);
}

// Polls until f() holds, then reports with a text made afterwards, so that it shows what was seen.
bool expect(const std::function<bool()>& f, const std::function<std::string()>& what) {
  const bool ok = eventually(f);
  return check(ok, what());
}

// A screenshot once the windows have painted.
void settled_shot(Run& r, const wchar_t* name) {
  settle_screen();
  r.shot(name);
}

// A control painted on the screen: a point inside it shows no longer the wallpaper's red behind.
bool painted_over_wallpaper(HWND h) {
  const RECT c = rect(h);
  return IsWindowVisible(h) && !near_colour(screen_colour(c.left + 3, (c.top + c.bottom) / 2), kRed, 40) &&
         !near_colour(screen_colour(c.right - 3, (c.top + c.bottom) / 2), kRed, 40);
}

const std::string kCountdown = "壁紙チェンジまであと";
const std::string kAlmost = "壁紙チェンジまであと少しです";

// The minutes the countdown label shows, 0 for "少しです", -1 for anything else.
int countdown_minutes(const std::string& label) {
  if (label == kAlmost) return 0;
  if (label.rfind(kCountdown, 0) != 0 || label.size() <= kCountdown.size() + 3) return -1;
  const std::string digits = label.substr(kCountdown.size(), label.size() - kCountdown.size() - 3);
  if (label.substr(label.size() - 3) != "分" || digits.empty()) return -1;
  for (char c : digits)
    if (c < '0' || c > '9') return -1;
  return std::stoi(digits);
}

// "時間 HH:MM:SS", the clock after a tick; its "HH:MM", or empty when the label shows something else.
std::string ticked_minute(const std::string& label) {
  const std::string prefix = "時間 ";
  if (label.rfind(prefix, 0) != 0 || label.size() != prefix.size() + 8) return {};
  const std::string t = label.substr(prefix.size());
  for (int k : {0, 1, 3, 4, 6, 7})
    if (t[k] < '0' || t[k] > '9') return {};
  return t.substr(0, 5);
}

// Quits through 終了 → OK. The countdown read while the confirmation is open gives the minute count
// (the interval minus it); the timer goes on ticking meanwhile, so the end writes that count or, when
// a minute turned before the answer, one more. Returns the count the end wrote, once it is one of
// the two (the count read when the end could not write the file), or -1 when the timed change is off
// or the label could not be read.
int quit_reading_count(Run& r, int interval, const std::vector<std::string>& messages_after = {}) {
  if (!visible(r.dialog)) r.open_dialog();
  click(r.dialog, control_id("Command1"));
  int count = -1;
  if (check(eventually([&] { return find_message_box(r.pid()) != nullptr; }), "終了 asks for confirmation")) {
    const int left = countdown_minutes(text(r.dlg("Label2")));
    if (left >= 0) {
      count = interval - left;
      const std::string clock = text(r.dlg("Label3"));
      const bool goes_on = eventually([&] { return text(r.dlg("Label3")) != clock; }, 5000);
      check(goes_on, "the clock goes on while the box is open (" + clock + ", then " + text(r.dlg("Label3")) + ")");
    }
  }
  expect_message_box(r.pid(), kQuit, true, true, IDOK);
  for (const std::string& m : messages_after) expect_message_box(r.pid(), m, false, false, IDOK);
  const int code = r.program.wait_exit();
  check(code == 0, "OK in the quit confirmation ends the program (exit code " + std::to_string(code) + ")");
  check(!tray_has_icon(r.pic), "the tray icon is gone after the end");
  const auto dat = read_file(r.data(L"zel_vazu.dat"));
  if (count < 0 || dat.size() < 8) return count;  // off, or the end could not write the file
  const int written = static_cast<int>(dat[4] | dat[5] << 8 | dat[6] << 16 | dat[7] << 24);
  check(written == count || written == count + 1 || (count == interval && written == 0),
        "the count written at the end is the one the countdown showed (" + std::to_string(count) + ", written " +
            std::to_string(written) + ")");
  return written;
}

// The program's start in a folder whose data folder exists: nothing to answer; the windows, the
// tray icon and the dialog opened from it.
bool start_again(Run& r, const std::vector<std::string>& messages = {}) {
  if (!restart(r)) return false;
  for (const std::string& m : messages) expect_message_box(r.pid(), m, false, false, IDOK);
  if (!r.find_windows()) return false;
  check(eventually([&] { return tray_has_icon(r.pic); }), "the tray icon is there");
  return r.open_dialog();
}

// ---------------------------------------------------------------------------------------------

// Three pictures of 160x120 pixels in red, green and blue (a_, b_, c_), smaller than the screen;
// each run below restarts the program in the same folder, on the settings file the one before left.
const std::uint32_t kChosen = rgb(32, 96, 160);
const std::uint32_t kPictures[] = {kRed, kGreen, kBlue};

// First run: choose everything in the dialog.
bool choose_everything(Run& r) {
  if (!start_first(r) || !r.open_dialog()) return false;
  check(checked(r.dlg("Option2")) && checked(r.dlg("Option3")) && checked(r.dlg("Option5")) &&
            slider_value(r.dlg("HScroll1")) == 60,
        "the first start shows the initial choices (slider " + std::to_string(slider_value(r.dlg("HScroll1"))) + ")");

  // Timed change on: the timer ticks and the clock shows the seconds.
  click(r.dialog, control_id("Option1"));
  check(eventually([&] { return checked(r.dlg("Option1")) && !checked(r.dlg("Option2")); }),
        "Option1 switches the timed change on");
  std::string minute_before;
  const bool ticked = eventually([&] { return !(minute_before = ticked_minute(text(r.dlg("Label3")))).empty(); });
  check(ticked, "the timer ticks: the clock shows 時間 HH:MM:SS (" + text(r.dlg("Label3")) + ")");
  // A new interval restarts the count from 0. A tick counts a minute only when the clock's minute
  // has moved on since the last tick, so while the clock label keeps its minute the countdown shows
  // the full interval.
  scroll_to(r.dialog, control_id("HScroll1"), 7);
  std::string label2;
  const bool moved = eventually([&] {
    label2 = text(r.dlg("Label2"));
    const int left = countdown_minutes(label2);
    return text(r.dlg("Label1")) == "7分間隔でチェンジします" && (left == 7 || left == 6);
  });
  check(moved, "the slider at 7: 7分間隔でチェンジします (" + text(r.dlg("Label1")) + ")");
  const std::string minute_after = ticked_minute(text(r.dlg("Label3")));
  check(label2 == "壁紙チェンジまであと7分" || (minute_after != minute_before && label2 == "壁紙チェンジまであと6分"),
        "the countdown starts again at the full interval (" + label2 + ", clock " + minute_before + " to " +
            minute_after + ")");
  check(slider_value(r.dlg("HScroll1")) == 7, "the slider stands at 7");
  check(eventually([&] { return focus_of(r.dialog) == r.dlg("Command2"); }), "the focus moves to 閉じる");

  click(r.dialog, control_id("Option4"));
  check(eventually([&] { return checked(r.dlg("Option4")) && !checked(r.dlg("Option3")); }), "random change on");
  click(r.dialog, control_id("Option6"));
  check(eventually([&] { return checked(r.dlg("Option6")) && !checked(r.dlg("Option5")); }), "fit to screen off");

  // The margin colour through the colour dialog's own red, green and blue fields.
  if (ColourDialog colours; colours.open(r)) {
    colours.type(kChosen);
    colours.answer(IDOK);
    expect([&] { return screen_colour_at(r.dlg("Picture1")) == kChosen; },
           [&] { return "the swatch shows the chosen colour (" + hex(screen_colour_at(r.dlg("Picture1"))) + ")"; });
  }
  const int count1 = quit_reading_count(r, 7);
  check(count1 >= 0 && count1 <= 7, "the countdown could be read at the end (count " + std::to_string(count1) + ")");
  // Position 1 (the start took the second picture), the count, interval 7, timed on, slider 7,
  // the colour's three parts, random on (0), fit off (1).
  expect_dat(r, fields({1, count1, 7, 1, 7, 32, 96, 160, 0, 1}), "the end writes every choice to zel_vazu.dat");
  return true;
}

// Second run: the stored choices come back.
bool stored_choices_come_back(Run& r) {
  const Screen s;
  // A stored interval other than 60 restarts the count: a count of 5 left in the file goes.
  {
    auto dat = read_file(r.data(L"zel_vazu.dat"));
    if (dat.size() == 40) {
      dat[4] = 5;
      write_bytes(r.data(L"zel_vazu.dat"), dat);
    }
  }
  if (!start_again(r)) return false;
  // The start's wallpaper change writes the file again right after reading it: the count is back
  // at 0, and the position has moved on from 1, in order or by chance, but not to 1 itself.
  std::vector<std::uint8_t> dat;
  const bool rewritten = eventually(
      [&] {
        dat = read_file(r.data(L"zel_vazu.dat"));
        return dat.size() == 40 && field(dat, 1) == 0 && field(dat, 2) == 7;
      },
      10000);
  check(rewritten, "reading the stored interval 7 restarts the minute count (" + describe(dat) + ")");
  const int pos = field(dat, 0);
  check(pos == 0 || pos == 2,
        "the position read was 1: the start moves to another picture (" + std::to_string(pos) + ")");
  check(dat == fields({pos, 0, 7, 1, 7, 32, 96, 160, 0, 1}),
        "the other values are kept as read (" + describe(dat) + ")");
  // The stored colour and fit-off reach the start's wallpaper: the picture at its own size in the
  // middle, the margin colour around it.
  if (pos == 0 || pos == 2) {
    expect_bitmap_colour(r, s.w / 2, s.h / 2, kPictures[pos], "the start's picture lies in the middle");
    expect_bitmap_colour(r, s.w / 2 - 70, s.h / 2 + 50, kPictures[pos], "at its own size, not fitted");
    expect_bitmap_colour(r, s.w / 2 - 90, s.h / 2, kChosen, "the stored margin colour beside it");
    expect_bitmap_colour(r, 2, 2, kChosen, "the stored margin colour in the corner");
  }
  check(checked(r.dlg("Option1")) && !checked(r.dlg("Option2")), "timed change on, as stored");
  const bool runs = eventually([&] { return !ticked_minute(text(r.dlg("Label3"))).empty(); });
  check(runs, "the timer runs: the clock shows 時間 HH:MM:SS (" + text(r.dlg("Label3")) + ")");
  check(text(r.dlg("Label1")) == "7分間隔でチェンジします", "Label1 (" + text(r.dlg("Label1")) + ")");
  // The first tick after a start counts a minute at once; one more may have passed since.
  const int left = countdown_minutes(text(r.dlg("Label2")));
  check(left == 6 || left == 5, "the countdown continues from the restarted count (" + text(r.dlg("Label2")) + ")");
  check(checked(r.dlg("Option4")) && !checked(r.dlg("Option3")), "random change on, as stored");
  check(checked(r.dlg("Option6")) && !checked(r.dlg("Option5")), "fit to screen off, as stored");
  check(slider_value(r.dlg("HScroll1")) == 7,
        "the slider stands at 7 (" + std::to_string(slider_value(r.dlg("HScroll1"))) + ")");
  expect([&] { return screen_colour_at(r.dlg("Picture1")) == kChosen; },
         [&] { return "the swatch shows the stored colour (" + hex(screen_colour_at(r.dlg("Picture1"))) + ")"; });
  settled_shot(r, L"settings_restored.bmp");
  // The colour dialog is not handed the stored colour: it opens at its own, black; Cancel keeps
  // the swatch.
  if (ColourDialog colours; colours.open(r)) {
    const std::string fields = colours.fields();
    check(fields == "0,0,0", "the colour dialog opens at its own initial colour (" + fields + ")");
    colours.answer(IDCANCEL);
    check(settled_colour_at(r.dlg("Picture1")) == kChosen, "Cancel leaves the swatch as it was");
  }
  const int count2 = quit_reading_count(r, 7);
  expect_dat(r, fields({pos, count2, 7, 1, 7, 32, 96, 160, 0, 1}), "the second end writes the same choices");
  return true;
}

// A file cut short after the interval: the position, the count and the interval are applied,
// everything after keeps its startup value, and nothing is said.
bool a_file_cut_after_the_interval(Run& r) {
  const Screen s;
  {
    auto cut = fields({1, 2, 9});
    cut.push_back(1);
    write_bytes(r.data(L"zel_vazu.dat"), cut);
  }
  if (!start_again(r)) return false;
  check(!find_message_box(r.pid()), "a file of 13 bytes starts without a message");
  // Position 1 read, so the start (in order: random is off again) takes the third picture; the
  // count 2 and the interval 9 are written back; the rest are the startup values.
  expect_dat(r, fields({2, 2, 9, 0, 60, 0, 0, 0, 1, 0}), "the 13-byte file: three values read, the rest as at startup");
  expect_bitmap_colour(r, s.w / 2, s.h / 2, kBlue, "the start's change goes on from the position read");
  expect_bitmap_colour(r, 2, 2, kBlue, "fitted to the screen again: no margin");
  check(checked(r.dlg("Option2")) && checked(r.dlg("Option3")) && checked(r.dlg("Option5")),
        "the choices are the startup ones");
  check(slider_value(r.dlg("HScroll1")) == 60 && text(r.dlg("Label1")) == "壁紙はチェンジしません" &&
            text(r.dlg("Label3")) == "時間 --:--",
        "the slider at 60, the labels as at startup");
  expect([&] { return screen_colour_at(r.dlg("Picture1")) == GetSysColor(COLOR_BTNFACE); },
         [&] { return "the swatch has no stored colour (" + hex(screen_colour_at(r.dlg("Picture1"))) + ")"; });
  quit_reading_count(r, 60);
  expect_dat(r, fields({2, 2, 9, 0, 60, 0, 0, 0, 1, 0}), "the end writes the same");
  return true;
}

// An interval of 0 is damage: the reading stops there.
bool an_interval_of_zero_is_damage(Run& r) {
  const Screen s;
  write_bytes(r.data(L"zel_vazu.dat"), fields({0, 3, 0, 1, 7, 10, 20, 30, 0, 1}));
  if (!start_again(r)) return false;
  expect_dat(r, fields({1, 3, 60, 0, 60, 0, 0, 0, 1, 0}),
             "an interval of 0: the position and the count read, nothing after");
  expect_bitmap_colour(r, s.w / 2, s.h / 2, kGreen, "the start's change goes on from position 0");
  check(!find_message_box(r.pid()), "no message");
  check(checked(r.dlg("Option2")) && !checked(r.dlg("Option1")) && slider_value(r.dlg("HScroll1")) == 60,
        "timed change off and the slider at 60: the fields after the damage are not applied");
  quit_reading_count(r, 60);
  return true;
}

// A stored interval of 60 keeps the stored count; bytes after the ten values stay.
bool interval_sixty_keeps_the_count(Run& r) {
  const Screen s;
  {
    auto file = fields({2, 50, 60, 1, 60, 255, 255, 0, 1, 0});
    for (char c : std::string("TAIL")) file.push_back(static_cast<std::uint8_t>(c));
    write_bytes(r.data(L"zel_vazu.dat"), file);
  }
  if (!start_again(r)) return false;
  {
    auto want = fields({0, 50, 60, 1, 60, 255, 255, 0, 1, 0});
    for (char c : std::string("TAIL")) want.push_back(static_cast<std::uint8_t>(c));
    expect_dat(r, want, "interval 60: the count 50 is kept, the position wraps to 0, the tail stays");
  }
  expect_bitmap_colour(r, s.w / 2, s.h / 2, kRed, "the start's change wraps to the first picture");
  check(checked(r.dlg("Option1")) && checked(r.dlg("Option3")) && checked(r.dlg("Option5")),
        "timed on, random off, fit on, as stored");
  expect(
      [&] {
        const int l = countdown_minutes(text(r.dlg("Label2")));
        return l == 9 || l == 8;
      },
      [&] { return "the countdown goes on from the kept count (" + text(r.dlg("Label2")) + ")"; });
  expect([&] { return screen_colour_at(r.dlg("Picture1")) == rgb(255, 255, 0); },
         [&] { return "the swatch shows the stored yellow (" + hex(screen_colour_at(r.dlg("Picture1"))) + ")"; });
  const int count5 = quit_reading_count(r, 60);
  {
    auto want = fields({0, count5, 60, 1, 60, 255, 255, 0, 1, 0});
    for (char c : std::string("TAIL")) want.push_back(static_cast<std::uint8_t>(c));
    expect_dat(r, want, "the end keeps the tail too");
  }
  return true;
}

// The settings file cannot be written (a folder stands in its place).
bool the_settings_file_cannot_be_written(Run& r) {
  DeleteFileW(r.data(L"zel_vazu.dat").c_str());
  check(CreateDirectoryW(r.data(L"zel_vazu.dat").c_str(), nullptr) != FALSE, "a folder takes the settings file's name");
  // The start's wallpaper change writes the file too, and says so; the reading fails quietly.
  if (!start_again(r, {kSaveFailed})) return false;
  check(checked(r.dlg("Option2")) && slider_value(r.dlg("HScroll1")) == 60, "nothing read: the startup choices");
  DeleteFileW(r.data(L"zeltxt.dat").c_str());
  quit_reading_count(r, 60, {kSaveFailed});
  check(file_exists(r.data(L"zeltxt.dat")), "after the failed settings file the end still saves the memo");
  check((GetFileAttributesW(r.data(L"zel_vazu.dat").c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0,
        "the folder in the file's place is left alone");
  return true;
}

void settings(Run& r) {
  // Each run reads what the one before left; a program that could not be run ends the scenario.
  for (bool (*run)(Run&) :
       {choose_everything, stored_choices_come_back, a_file_cut_after_the_interval, an_interval_of_zero_is_damage,
        interval_sixty_keeps_the_count, the_settings_file_cannot_be_written})
    if (!run(r)) return;
}

// ---------------------------------------------------------------------------------------------

struct Today {
  std::string yymmdd, caption;
};

Today today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t sep[8] = L"/";
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE, sep, 8) <= 1) lstrcpyW(sep, L"/");
  char d[16];
  std::snprintf(d, sizeof d, "%02d%02d%02d", t.wYear % 100, t.wMonth, t.wDay);
  Today out;
  out.yymmdd = d;
  const std::string s = narrow(sep);
  out.caption = "今日は" + out.yymmdd.substr(0, 2) + s + out.yymmdd.substr(2, 2) + s + out.yymmdd.substr(4, 2) + "です";
  return out;
}

// One quoted record in code page 932.
std::vector<std::uint8_t> record(const std::string& utf8) {
  const std::wstring w = widen(utf8);
  std::string ansi;
  if (!w.empty()) {
    const int n = WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), ansi.data(), n, nullptr, nullptr);
  }
  const std::string r = "\"" + ansi + "\"\r\n";
  return {r.begin(), r.end()};
}

std::string shown(const std::vector<std::uint8_t>& b) {
  std::string s;
  for (std::uint8_t c : b) {
    char h[8];
    std::snprintf(h, sizeof h, c >= 0x20 && c < 0x7F ? "%c" : "<%02X>", c);
    s += h;
  }
  return s;
}

bool expect_file(const std::wstring& path, const std::vector<std::uint8_t>& want, const std::string& what) {
  std::vector<std::uint8_t> seen;
  const bool ok = eventually([&] { return (seen = read_file(path)) == want; }, 10000);
  return check(ok, what + " (" + shown(seen) + ")");
}

bool set_clipboard(const std::wstring& s) {
  const OpenedClipboard clipboard(nullptr, 1);
  if (!clipboard) return false;
  EmptyClipboard();
  GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t)));
  if (!mem) return false;
  {
    const LockedMemory locked(mem.get());
    if (!locked) return false;
    std::copy(s.c_str(), s.c_str() + s.size() + 1, static_cast<wchar_t*>(locked.get()));
  }
  if (!SetClipboardData(CF_UNICODETEXT, mem.get())) return false;
  mem.release();  // the clipboard's now
  return true;
}

// The clipboard's text; "<busy>" while another program holds it.
std::string clipboard() {
  const OpenedClipboard clipboard(nullptr, 1);
  if (!clipboard) return "<busy>";
  std::string out;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    if (const LockedMemory locked(mem); locked) out = narrow(static_cast<const wchar_t*>(locked.get()));
  }
  return out;
}

void type_chars(HWND edit, const std::string& utf8) {
  for (wchar_t c : widen(utf8)) PostMessageW(edit, WM_CHAR, c, 1);
}

// Text1 focused in the foreground memo window, where the keys of the next press() go: the user
// double-clicks the tray icon, and the program brings the window to the foreground itself.
bool memo_takes_keys(Run& r) {
  tray_notify(r.pic, WM_LBUTTONDBLCLK);
  return check(eventually([&] { return GetForegroundWindow() == r.memo && focus_of(r.memo) == r.mem("Text1"); }),
               "opened from the tray, the memo window is in front with the focus in its text");
}

// One picture, so that the start says nothing about pictures.
// A left double-click on the tray icon: the window with today's greeting, on top of the others.
void check_memo_window_opened(Run& r) {
  const Today before = today();
  tray_notify(r.pic, WM_LBUTTONDBLCLK);
  check(eventually([&] { return visible(r.memo); }), "a left double-click on the tray icon opens the memo window");
  const std::string caption = text(r.memo);
  check(caption == before.caption || caption == today().caption, "the caption greets with today (" + caption + ")");
  check(topmost(r.memo), "the memo window is topmost");
  check((GetWindowLongW(r.memo, GWL_STYLE) & WS_SYSMENU) == 0, "no system menu, so no close box");
  HWND text1 = r.mem("Text1");
  check(text(r.mem("Command2")) == "今日のバックアップ" && text(r.mem("Command3")) == "Today" &&
            text(r.mem("Command1")) == "閉じる",
        "its three buttons");
  check(controls_inside(r.memo, {"Text1", "Command1", "Command2", "Command3"}),
        "the text and the three buttons lie whole inside the memo window");
  {
    // The buttons share one row below the text, left to right.
    const RECT t = rect(text1), b2 = rect(r.mem("Command2")), b3 = rect(r.mem("Command3")),
               b1 = rect(r.mem("Command1"));
    check(b2.top >= t.bottom && b2.top == b3.top && b3.top == b1.top && b2.right <= b3.left && b3.right <= b1.left,
          "the buttons lie in one row under the text");
  }
  check(eventually([&] { return focus_of(r.memo) == text1; }), "the focus is in the text");
}

// The dialog opened from the tray sits right under the memo window, without covering it.
void check_both_windows_shown(Run& r) {
  if (r.open_dialog()) {
    const RECT m = rect(r.memo), d = rect(r.dialog);
    check(m.bottom <= d.top && m.bottom >= d.top - 2, "the memo window's bottom meets the dialog's top (memo bottom " +
                                                          std::to_string(m.bottom) + ", dialog top " +
                                                          std::to_string(d.top) + ")");
    check(eventually(
              [&] { return painted_over_wallpaper(r.dlg("Command1")) && painted_over_wallpaper(r.mem("Command1")); }),
          "both windows' buttons show on the screen");
    settled_shot(r, L"memo_and_dialog.bmp");
    click(r.dialog, control_id("Command2"));
    check(eventually([&] { return !visible(r.dialog); }), "閉じる hides the dialog");
  }
  // On the screen the whole memo window shows, its three buttons included, over the red wallpaper.
  for (const char* name : {"Text1", "Command2", "Command3", "Command1"})
    check(eventually([&] { return painted_over_wallpaper(r.mem(name)); }),
          std::string("the screen shows the memo's ") + name);
  settled_shot(r, L"memo_open.bmp");
}

// Typing: Japanese, a comma and a line break.
// A carriage return typed into the box makes its line break, CR LF.
// What the memo holds afterwards.
std::string type_into_the_memo(Run& r) {
  HWND text1 = r.mem("Text1");
  const std::string typed = "買い物: 牛乳, パン\r\n明日 10時";
  type_chars(text1, "買い物: 牛乳, パン\r明日 10時");
  expect([&] { return text(text1) == typed; }, [&] { return "the typed text is in the memo (" + text(text1) + ")"; });

  // Ctrl+Shift+T is not Ctrl+T: the clipboard stays. A plain key typed after it shows that it has
  // been handled.
  std::string body = typed;
  if (memo_takes_keys(r)) {
    check(set_clipboard(L"clipboard before"), "the driver puts a text on the clipboard");
    press({VK_CONTROL, VK_SHIFT}, 'T');
    press({}, 'Z');
    body += "z";
    expect([&] { return text(text1) == body; },
           [&] { return "a plain key types into the memo (" + text(text1) + ")"; });
    check(clipboard() == "clipboard before", "Ctrl+Shift+T leaves the clipboard alone (" + clipboard() + ")");

    // Ctrl+T: today as yymmdd on the clipboard.
    const Today t0 = today();
    press({VK_CONTROL}, 'T');
    std::string clip;
    expect(
        [&] {
          clip = clipboard();
          return clip == t0.yymmdd || clip == today().yymmdd;
        },
        [&] { return "Ctrl+T puts today as yymmdd on the clipboard (" + clip + ")"; });
    DWORD owner_pid = 0;
    GetWindowThreadProcessId(GetClipboardOwner(), &owner_pid);
    check(owner_pid == r.pid(), "the clipboard is owned by a window of the program");
  }
  return body;
}

// 今日のバックアップ: the text as it stands, unsaved, to zeltxt<yymmdd>.txt.
// The day it was made on.
Today todays_backup(Run& r, const std::string& body) {
  const Today when = today();
  click(r.memo, control_id("Command2"));
  std::wstring dated;
  const bool copied = eventually(
      [&] {
        for (const Today& t : {when, today()}) {
          dated = r.data((L"zeltxt" + widen(t.yymmdd) + L".txt").c_str());
          if (read_file(dated) == record(body)) return true;
        }
        return false;
      },
      10000);
  check(copied, "今日のバックアップ writes the text to zeltxt<yymmdd>.txt (" + shown(read_file(dated)) + ")");
  return when;
}

// A few seconds after the typing stops the memo is in its file, the window still open.
void saved_while_open(Run& r, const std::string& body) {
  const bool saved = eventually([&] { return read_file(r.data(L"zeltxt.dat")) == record(body); }, 10000);
  check(saved, "a few seconds after the typing the memo is saved (" + shown(read_file(r.data(L"zeltxt.dat"))) + ")");
  check(visible(r.memo), "with the memo window still open");
}

// Typed into the open memo, then the program is killed (a power cut, a crash): no close, no quit. The
// next start shows what was typed.
void typing_survives_a_kill(Run& r, const std::string& body) {
  if (!restart(r) || !r.find_windows()) return;
  if (!expect([&] { return visible(r.memo) && text(r.mem("Text1")) == body; },
              [&] { return "the memo opens with its text (" + text(r.mem("Text1")) + ")"; }))
    return;
  HWND text1 = r.mem("Text1");
  if (!memo_takes_keys(r)) return;
  // The caret to the end, as Ctrl+End puts it, before the typing.
  const int end = static_cast<int>(widen(text(text1)).size());
  press({VK_CONTROL}, VK_END);
  check(eventually([&] {
          DWORD_PTR sel = 0;
          SendMessageTimeoutW(text1, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &sel);
          return static_cast<int>(LOWORD(sel)) == end && static_cast<int>(HIWORD(sel)) == end;
        }),
        "Ctrl+End puts the caret at the end of the text");
  type_chars(text1, "\r停電の前");
  const std::string typed = body + "\r\n停電の前";
  expect([&] { return text(text1) == typed; },
         [&] { return "a line typed at the end of the memo (" + text(text1) + ")"; });
  saved_while_open(r, typed);
  check(TerminateProcess(r.program.pi.hProcess, 1) != 0, "the program is killed");
  r.program.wait_exit();
  if (!restart(r) || !r.find_windows()) return;
  expect(
      [&] { return visible(r.memo) && text(r.mem("Text1")) == typed; },
      [&] { return "the next start shows the memo as it was typed before the kill (" + text(r.mem("Text1")) + ")"; });
  r.quit(false);
}

// Ctrl+Enter: closes and saves, and adds no line break of its own.
void close_with_ctrl_enter_and_quit(Run& r, const std::string& body) {
  HWND text1 = r.mem("Text1");
  if (memo_takes_keys(r)) {
    press({VK_CONTROL}, VK_RETURN);
    check(eventually([&] { return !visible(r.memo); }), "Ctrl+Enter closes the memo window");
    expect_file(r.data(L"zeltxt.dat"), record(body), "it saves the text as one quoted record in code page 932");
    check(text(text1) == body, "the hidden window keeps the text as it was");
  }
  r.quit(false);
  expect_file(r.data(L"zeltxt.dat"), record(body), "the end saves the same memo");
}

// The restart: the memo opens by itself; the automatic backup holds the last run's memo. 閉じる
// saves what was typed since; the backup keeps the state of the start.
void restart_with_the_memo(Run& r, const std::string& body, const Today& when) {
  if (!restart(r) || !r.find_windows()) return;
  check(eventually([&] { return visible(r.memo); }), "a memo with text opens the memo window at the start");
  check(!find_message_box(r.pid()), "without a message");
  HWND text1 = r.mem("Text1");
  expect([&] { return text(text1) == body; }, [&] { return "with the saved text (" + text(text1) + ")"; });
  const std::string caption2 = text(r.memo);
  check(caption2 == when.caption || caption2 == today().caption, "and today's greeting (" + caption2 + ")");
  check(eventually([&] { return focus_of(r.memo) == text1; }), "the focus is in the text");
  expect_file(r.data(L"zeltxt_backup.txt"), record(body), "zeltxt_backup.txt holds the previous run's memo");
  settled_shot(r, L"memo_restart.bmp");

  // 閉じる saves what was typed since; the backup keeps the state of the start.
  SendMessageTimeoutW(text1, EM_SETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  type_chars(text1, "\r");
  const std::string body2 = "\r\n" + body;
  check(eventually([&] { return text(text1) == body2; }), "a line break typed at the start of the text");
  click(r.memo, control_id("Command1"));
  check(eventually([&] { return !visible(r.memo); }), "閉じる closes the memo window");
  expect_file(r.data(L"zeltxt.dat"), record(body2), "閉じる saves the text with its leading blank line");
  r.quit(false);
  expect_file(r.data(L"zeltxt_backup.txt"), record(body), "the backup is made only at the start");
}

void memo(Run& r) {
  if (!start_first(r)) return;
  check(eventually([&] { return tray_has_icon(r.pic); }), "the tray icon is there");
  check(!visible(r.memo), "an empty memo leaves the memo window closed");
  check(text(r.memo) == "メモ", "the memo window's caption before its first opening (" + text(r.memo) + ")");
  check_memo_window_opened(r);
  check_both_windows_shown(r);
  const std::string body = type_into_the_memo(r);
  const Today when = todays_backup(r, body);
  saved_while_open(r, body);
  close_with_ctrl_enter_and_quit(r, body);
  restart_with_the_memo(r, body, when);
  typing_survives_a_kill(r, "\r\n" + body);
}

// The memo files are code page 932 on a system whose own code page is not (the layout runs Wine
// with code page 1252): a memo written on a Japanese system loads, shows and is saved byte for byte;
// a text with characters outside code page 932 is saved readable and comes back exact.
void memo_codepage(Run& r) {
  check(GetACP() != 932, "the system's ANSI code page is not 932 (" + std::to_string(GetACP()) + ")");
  if (!start_first(r)) return;
  r.quit(false);

  // "大事なメモ ～－￥ ｱｲ ①" CR LF "2行目", as a Japanese system writes it.
  const std::string bytes =
      "\"\x91\xe5\x8e\x96\x82\xc8\x83\x81\x83\x82\x20\x81\x60\x81\x7c\x81\x8f\x20\xb1\xb2\x20\x87\x40\r\n"
      "2\x8d\x73\x96\xda\"\r\n";
  const std::vector<std::uint8_t> memo_record(bytes.begin(), bytes.end());
  const std::string memo_text = "大事なメモ ～－￥ ｱｲ ①\r\n2行目";
  check(write_bytes(r.data(L"zeltxt.dat"), memo_record), "the driver writes a code page 932 memo");
  if (!restart(r) || !r.find_windows()) return;
  check(eventually([&] { return visible(r.memo); }), "the memo opens at the start");
  check(!find_message_box(r.pid()), "without a message");
  HWND text1 = r.mem("Text1");
  expect([&] { return text(text1) == memo_text; }, [&] { return "the memo shows its text (" + text(text1) + ")"; });
  expect_file(r.data(L"zeltxt_backup.txt"), memo_record, "the backup holds the same bytes");
  const Today t = today();
  click(r.memo, control_id("Command2"));
  bool copied = false;
  for (const Today& d : {t, today()})
    copied =
        copied ||
        eventually([&] { return read_file(r.data((L"zeltxt" + widen(d.yymmdd) + L".txt").c_str())) == memo_record; },
                   5000);
  check(copied, "the dated copy holds the same bytes");
  click(r.memo, control_id("Command1"));
  check(eventually([&] { return !visible(r.memo); }), "閉じる closes the memo window");
  expect_file(r.data(L"zeltxt.dat"), memo_record, "閉じる saves the same bytes");

  // A wave dash U+301C, double quotes and a minus sign U+2212: the readable part has their nearest
  // forms, ～ ” －; the tail after it restores them exactly.
  const std::string pasted = "前〜後 \"引用\" −1";
  SendMessageTimeoutW(text1, EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 5000, nullptr);
  type_chars(text1, pasted);
  expect([&] { return text(text1) == pasted; }, [&] { return "the pasted text is in the memo (" + text(text1) + ")"; });
  r.quit(false);
  const std::string readable =
      "\"\x91\x4f\x81\x60\x8c\xe3 \x81\x68\x88\xf8\x97\x70\x81\x68 \x81\x7c"
      "1\",zel-utf8:";
  const auto saved = read_file(r.data(L"zeltxt.dat"));
  check(std::string(saved.begin(), saved.end()).rfind(readable, 0) == 0,
        "the memo file reads whole in code page 932 before its tail (" + shown(saved) + ")");
  if (!restart(r) || !r.find_windows()) return;
  check(eventually([&] { return visible(r.memo); }), "the memo opens at the start");
  text1 = r.mem("Text1");
  expect([&] { return text(text1) == pasted; }, [&] { return "the exact text comes back (" + text(text1) + ")"; });
  r.quit(false);
  expect_file(r.data(L"zeltxt.dat"), saved, "and is saved in the same bytes");
}

ScenarioRegistration reg_settings(L"settings", settings);
ScenarioRegistration reg_memo(L"memo", memo);
ScenarioRegistration reg_memo_codepage(L"memo_codepage", memo_codepage);

}  // namespace
