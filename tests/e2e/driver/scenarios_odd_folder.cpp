// Odd things in the program folder, each a row of a table: what the list holds and what a change to
// it does. A picture that does not load ends its change quietly with the wallpaper and the settings
// file as they were; what is no file of a picture's name is not in the list at all. The program
// stays alive and keeps its files throughout.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>

#include "run.h"

using namespace e2e;

namespace {

// The position stored in the settings file (its first 32-bit value), -1 when there is none.
int stored_position(const Run& r) {
  const std::vector<std::uint8_t> dat = read_file(r.data(L"zel_vazu.dat"));
  if (dat.size() != 40) return -1;
  return static_cast<int>(dat[0] | dat[1] << 8 | dat[2] << 16 | static_cast<std::uint32_t>(dat[3]) << 24);
}

enum class Outcome { Shown, Skipped };

struct Row {
  const wchar_t* name;  // the list's entry the change reaches
  int position;         // its place in the list
  Outcome outcome;
  std::uint32_t colour;  // what a shown picture puts in the bitmap's middle
  const char* why;
};

// One change-now to the row's entry: shown, the bitmap written in the picture's colour and the
// position stored; or skipped, the bitmap and the settings file untouched. Never a message.
bool change_to(Run& r, const Row& row) {
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  const Stamp before = stamp(bmp);
  const std::vector<std::uint8_t> dat_before = read_file(r.data(L"zel_vazu.dat"));
  const bool handled = change_now(r);
  const std::string what = narrow(row.name) + " (" + row.why + ")";
  bool ok = check(handled && r.program.running() && !find_message_box(r.pid()),
                  "change to " + what + ": handled, no message, the program runs");
  const Stamp after = stamp(bmp);
  if (row.outcome == Outcome::Skipped) {
    ok &= check(after == before && read_file(r.data(L"zel_vazu.dat")) == dat_before,
                what + " is passed over quietly: the bitmap and the settings file as they were");
  } else {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    ok &= check(!(after == before), what + " is shown: the bitmap is written");
    ok &= expect_bitmap_colour(r, sw / 2, sh / 2, row.colour, what + " in the bitmap's middle");
    ok &= check(stored_position(r) == row.position, what + " at position " + std::to_string(row.position) +
                                                        " is stored (" + std::to_string(stored_position(r)) + ")");
  }
  return ok;
}

// Holds a file open as another program may: without any sharing (a picture being written by an
// editor), or marked for deletion while open, which Windows lists until the last handle goes but
// opens for nobody (a picture deleted after the list was read).
struct Hold {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Hold() { release(); }
  void release() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
};

bool hold_unshared(Hold& hold, const std::wstring& path) {
  hold.h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  return hold.h != INVALID_HANDLE_VALUE;
}

bool delete_while_held(Hold& hold, const std::wstring& path) {
  hold.h = CreateFileW(path.c_str(), DELETE | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  if (hold.h == INVALID_HANDLE_VALUE) return false;
  FILE_DISPOSITION_INFO gone{TRUE};
  return SetFileInformationByHandle(hold.h, FileDispositionInfo, &gone, sizeof gone) != FALSE;
}

// Every entry of a folder with its size (-1: a folder), for telling that nothing went missing.
std::vector<std::pair<std::wstring, long long>> entries(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, long long>> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring n = fd.cFileName;
    if (n == L"." || n == L"..") continue;
    const bool dir = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    out.emplace_back(n, dir ? -1 : (static_cast<long long>(fd.nFileSizeHigh) << 32 | fd.nFileSizeLow));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end());
  return out;
}

// Milliseconds of one change-now, from the click to its handling.
double timed_change(Run& r) {
  const auto t0 = std::chrono::steady_clock::now();
  change_now(r);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

constexpr std::uint32_t kCyan = rgb(0, 255, 255), kMagenta = rgb(255, 0, 255), kYellow = rgb(255, 255, 0);

// The start's change goes to position 1, the empty file: nothing to show, and no message but the
// first start's.
bool start_passes_over_the_empty_file(Run& r) {
  if (!start_first(r)) return false;
  check(!find_message_box(r.pid()) && !stamp(r.data(L"zel_vazu.bmp")).exists,
        "the start's change to b_empty.jpg (zero bytes) is passed over quietly: no bitmap, no message");
  return true;
}

// Another program holds e_held.gif open without sharing and deletes d_gone.bmp while it holds it.
bool hold_two_pictures(const std::wstring& folder, Hold& held, Hold& deleted) {
  if (!check(hold_unshared(held, folder + L"\\e_held.gif"), "the driver holds e_held.gif open without sharing") ||
      !check(delete_while_held(deleted, folder + L"\\d_gone.bmp"),
             "the driver deletes d_gone.bmp while it holds it open"))
    return false;
  note(std::string("d_gone.bmp after its deletion: ") +
       (file_exists(folder + L"\\d_gone.bmp") ? "still listed" : "no longer listed"));
  return true;
}

// What each change-now from position 2 on reaches, once round the list.
std::vector<Row> rows_once_round(const std::wstring& folder) {
  // A symbolic link to nothing: Windows lists it (a reparse point that does not open); Wine lists
  // no such link. Either way the list is what the system lists, and nothing shows.
  const bool dangling_listed =
      std::ranges::any_of(entries(folder), [](const auto& e) { return e.first == L"h_dangling.bmp"; });
  note(std::string("h_dangling.bmp, a link to nothing: ") + (dangling_listed ? "listed" : "not listed by the system"));
  const int after_dangling = dangling_listed ? 1 : 0;
  std::vector<Row> rows = {
      {L"d_gone.bmp", 2, Outcome::Skipped, 0, "deleted after the list was read"},
      {L"e_held.gif", 3, Outcome::Skipped, 0, "held open by another program without sharing"},
      {L"f_link.bmp", 4, Outcome::Shown, kCyan, "a symbolic link to a picture"},
  };
  if (dangling_listed) rows.push_back({L"h_dangling.bmp", 5, Outcome::Skipped, 0, "a symbolic link to nothing"});
  rows.insert(rows.end(),
              {
                  {L"k_사진.jpg", 5 + after_dangling, Outcome::Shown, kBlue, "a Korean name"},
                  {L"l_😀.bmp", 6 + after_dangling, Outcome::Shown, kMagenta, "an emoji in the name"},
                  {L"a_red.bmp", 0, Outcome::Shown, kRed,
                   "the list wraps: c_folder.jpg, a folder, and g_dirlink.bmp, a link to one, are not in it"},
                  {L"b_empty.jpg", 1, Outcome::Skipped, 0, "zero bytes"},
              });
  return rows;
}

// One change-now to each row's entry in turn, as far as each goes as it should.
bool change_to_each(Run& r, std::span<const Row> rows) {
  for (const Row& row : rows) {
    if (!change_to(r, row)) return false;
  }
  return true;
}

// Let go: the deleted picture is gone from the list, and the held one shows at the next change.
bool let_go(Run& r, Hold& held, Hold& deleted) {
  held.release();
  deleted.release();
  check(!file_exists(r.program.folder + L"\\d_gone.bmp"), "d_gone.bmp is gone once the driver lets it go");
  return change_to(r, {L"e_held.gif", 2, Outcome::Shown, kYellow, "let go by the other program"});
}

void wallpaper_value_in_the_odd_folder(const Run& r) {
  const std::string bmp_path = narrow(r.program.folder) + "\\zel\\zel_vazu.bmp";
  const std::string wallpaper = read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"Wallpaper");
  check(wallpaper == bmp_path,
        "registry Wallpaper is the bitmap in the folder outside code page 932 (" + wallpaper + ")");
}

// The program's files are there and whole, and every file of the folder is as it was but the one
// the driver deleted.
void files_kept(const Run& r, const std::vector<std::pair<std::wstring, long long>>& before) {
  auto after = entries(r.program.folder);
  auto want = before;
  std::erase_if(want, [](const auto& e) { return e.first == L"d_gone.bmp"; });
  std::erase_if(after, [](const auto& e) { return e.first == L"zel"; });
  check(after == want, "the folder holds what it held, less d_gone.bmp (" + std::to_string(after.size()) + " of " +
                           std::to_string(want.size()) + " entries)");
  check(read_file(r.data(L"zel_vazu.dat")).size() == 40 && stored_position(r) == 2,
        "the settings file is whole, the last picture shown stored");
  Bitmap b;
  check(b.load(r.data(L"zel_vazu.bmp")), "the bitmap is whole");
  check(file_exists(r.data(L"zeltxt.dat")), "the memo file is there");
}

// The next start reads them: no message, the next picture in order shown.
void next_start_goes_on(Run& r) {
  r.program.close_handles();
  if (!r.start() || !r.find_windows()) return;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  expect_bitmap_colour(r, sw / 2, sh / 2, kCyan, "the next start goes on from the stored position: f_link.bmp");
  check(!find_message_box(r.pid()), "the next start shows no message");
  const double ms = timed_change(r);
  note("a change-now in this folder of 8 entries: " + std::to_string(ms) + " ms");
  r.quit(false);
}

// The program folder "C:\사진 😀" (Korean and an emoji, outside code page 932), holding
// (tests/e2e/layouts/odd_folder.sh):
//   a_red.bmp                   a picture
//   b_empty.jpg                 zero bytes
//   c_folder.jpg\               a folder of a picture's name, a picture inside
//   d_gone.bmp                  deleted by the driver while it holds it open
//   e_held.gif                  held open by the driver without sharing
//   f_link.bmp                  a symbolic link to a picture outside the folder
//   g_dirlink.bmp               a symbolic link to a folder
//   h_dangling.bmp              a symbolic link to nothing (its picture deleted)
//   i_shortcut.lnk, j_red.bmp.lnk   shortcuts to a_red.bmp
//   k_사진.jpg, l_😀.bmp        pictures named outside code page 932
// The list: a_red, b_empty, d_gone, e_held, f_link, (h_dangling where the system lists it), k_사진, l_😀.
void odd_folder(Run& r) {
  const auto before = entries(r.program.folder);
  if (!start_passes_over_the_empty_file(r) || !r.open_dialog()) return;
  Hold held, deleted;
  if (!hold_two_pictures(r.program.folder, held, deleted)) return;
  if (!change_to_each(r, rows_once_round(r.program.folder))) return;
  if (!let_go(r, held, deleted)) return;
  wallpaper_value_in_the_odd_folder(r);
  r.quit(false);
  files_kept(r, before);
  next_start_goes_on(r);
}

ScenarioRegistration reg_odd(L"odd_folder", odd_folder);

// 10,000 pictures, p00000.bmp to p09999.bmp, red at even numbers and blue at odd ones, and a settings
// file from an earlier run that stored position 9997 (tests/e2e/layouts/odd_folder_10000.sh). The
// list is read at every change: each change finds its picture by the order, and wraps at the end.
void odd_folder_10000(Run& r) {
  if (!r.start()) return;
  // An earlier run's settings, no memo yet.
  expect_message_box(r.pid(), kBackupFailed, false, false, IDOK);
  expect_message_box(r.pid(), kLoadFailed, false, false, IDOK);
  if (!r.find_windows() || !r.open_dialog()) return;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  expect_bitmap_colour(r, sw / 2, sh / 2, kRed, "the start shows p09998.bmp");
  check(stored_position(r) == 9998, "position 9998 is stored (" + std::to_string(stored_position(r)) + ")");
  const Row rows[] = {
      {L"p09999.bmp", 9999, Outcome::Shown, kBlue, "the last of 10,000"},
      {L"p00000.bmp", 0, Outcome::Shown, kRed, "the order wraps"},
      {L"p00001.bmp", 1, Outcome::Shown, kBlue, "the next"},
  };
  if (!change_to_each(r, rows)) return;
  double total = 0;
  constexpr int kTimed = 10;
  for (int k = 0; k < kTimed; ++k) total += timed_change(r);
  note("a change-now in this folder of 10,000 pictures: " + std::to_string(total / kTimed) + " ms on average of " +
       std::to_string(kTimed));
  // What the system's own listing of the folder takes, by the call the program reads it with.
  const auto t0 = std::chrono::steady_clock::now();
  int listed = 0;
  WIN32_FIND_DATAW fd;
  HANDLE h =
      FindFirstFileExW((r.program.folder + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h != INVALID_HANDLE_VALUE) {
    do ++listed;
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  note("the system lists the folder's " + std::to_string(listed) + " entries in " +
       std::to_string(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()) +
       " ms");
  check(stored_position(r) == 1 + kTimed, "every timed change moved on by one");
  r.quit(false);
}

ScenarioRegistration reg_odd_10000(L"odd_folder_10000", odd_folder_10000);

}  // namespace
