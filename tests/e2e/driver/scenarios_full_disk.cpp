// A full disk for real: the program folder on a small file system (tests/e2e/layouts/
// robust_full_disk.sh mounts it), filled by the driver to the last byte. The change whose bitmap does
// not fit leaves the old bitmap and the settings file whole and ends quietly; the memo save that
// does not fit leaves the old memo whole and says so; the end on the full disk says that neither
// the settings nor the memo could be saved and leaves both whole; once space is free again the
// next start reads them and every save works.
#include <string>
#include <vector>

#include "run.h"

namespace e2e {
namespace {

const std::string kMemoSaveFailed = "メモのセーブに失敗しました\r\nバックアップファイルを確認してください";

// Fills the file system with one file, in smaller writes as it runs out, to the last byte it takes;
// the error of the write that found no room.
DWORD fill(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return GetLastError();
  const std::vector<char> block(65536, 'x');
  DWORD error = 0;
  for (DWORD size : {65536u, 4096u, 512u, 1u}) {
    DWORD wrote = 0;
    while (WriteFile(f, block.data(), size, &wrote, nullptr) && wrote == size) {
    }
    error = GetLastError();
  }
  CloseHandle(f);
  return error;
}

ULONGLONG free_bytes(const std::wstring& folder) {
  ULARGE_INTEGER free{}, total{}, all_free{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &free, &total, &all_free)) return ~0ull;
  return free.QuadPart;
}

// The names in the data folder that are none of the program's files (a temporary file left).
std::vector<std::string> strays(const Run& r) {
  std::vector<std::string> found;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((r.program.folder + L"\\zel\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L".." || name == L"zel_vazu.bmp" || name == L"zel_vazu.dat" || name == L"zeltxt.dat" ||
        name == L"zeltxt_backup.txt" || (name.rfind(L"zeltxt", 0) == 0 && name.size() == 16))
      continue;
    found.push_back(narrow(name));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return found;
}

// The memo opened from the tray, a text typed at its start, and 閉じる, which saves it.
bool edit_memo(Run& r, const std::string& typed) {
  tray_notify(r.pic, WM_LBUTTONDBLCLK);
  if (!check(eventually([&] { return visible(r.memo); }), "a double-click on the tray icon opens the memo"))
    return false;
  HWND text1 = r.mem("Text1");
  SendMessageTimeoutW(text1, EM_SETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  for (wchar_t c : widen(typed)) PostMessageW(text1, WM_CHAR, c, 1);
  check(eventually([&] { return text(text1).rfind(typed, 0) == 0; }), "typed into the memo: " + typed);
  click(r.memo, control_id("Command1"));
  return true;
}

// The first start, and a memo saved while there is room.
bool start_and_save_a_memo(Run& r) {
  if (!start_first(r)) return false;
  check(eventually([&] { return file_exists(r.data(L"zel_vazu.dat")); }),
        "the first start's change stored its settings");
  Bitmap first;
  check(first.load(r.data(L"zel_vazu.bmp")) && first.width == 320 && first.height == 240,
        "the first start's bitmap is the screen's size, 320 x 240");
  if (!edit_memo(r, "満杯の前")) return false;
  check(eventually([&] { return !visible(r.memo) && file_exists(r.data(L"zeltxt.dat")); }), "閉じる saves the memo");
  check(!find_message_box(r.pid()), "without a message");
  return true;
}

// What the program's files held before the disk was full.
struct Kept {
  std::vector<std::uint8_t> bitmap, settings, memo;
  Stamp bitmap_stamp, settings_stamp;
};

Kept files_before(const Run& r) {
  return {read_file(r.data(L"zel_vazu.bmp")), read_file(r.data(L"zel_vazu.dat")), read_file(r.data(L"zeltxt.dat")),
          stamp(r.data(L"zel_vazu.bmp")), stamp(r.data(L"zel_vazu.dat"))};
}

// The disk filled by another program; only a small one (a mount that failed would leave the
// program folder on the machine's own disk).
bool fill_the_disk(const std::wstring& folder, const std::wstring& filler) {
  ULARGE_INTEGER avail{}, total{}, all_free{};
  if (!check(GetDiskFreeSpaceExW(folder.c_str(), &avail, &total, &all_free) && total.QuadPart < (4u << 20),
             "the program folder is on a small file system (" + std::to_string(total.QuadPart) + " bytes)"))
    return false;
  const DWORD error = fill(filler);
  check(error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL,
        "the driver fills the program folder's disk (the last write: error " + std::to_string(error) + ")");
  note("free on the program folder's disk: " + std::to_string(free_bytes(folder)) + " bytes");
  return true;
}

// The change whose bitmap does not fit: quiet (the change shows no message of its own), the old
// bitmap and the settings file whole and not written again, nothing left beside them.
void change_on_the_full_disk(Run& r, const Kept& kept) {
  check(change_now(r), "change-now on a full disk ends without a message box");
  check(!find_message_box(r.pid()), "no message box is open");
  check(read_file(r.data(L"zel_vazu.bmp")) == kept.bitmap && stamp(r.data(L"zel_vazu.bmp")) == kept.bitmap_stamp,
        "the old bitmap is whole, as it was");
  check(read_file(r.data(L"zel_vazu.dat")) == kept.settings && stamp(r.data(L"zel_vazu.dat")) == kept.settings_stamp,
        "the settings file is whole, as it was");
  const auto left = strays(r);
  check(left.empty(), "no temporary file is left" + (left.empty() ? std::string() : ": " + left[0]));
  check(r.program.running(), "the program runs on");
}

// The memo save that does not fit: its message, the old memo whole.
bool memo_save_on_the_full_disk(Run& r, const Kept& kept) {
  if (!edit_memo(r, "満杯の後")) return false;
  check(expect_message_box(r.pid(), kMemoSaveFailed, false, false, IDOK),
        "the memo save on a full disk says so: " + kMemoSaveFailed);
  check(read_file(r.data(L"zeltxt.dat")) == kept.memo, "the old memo is whole, as it was");
  check(strays(r).empty(), "no temporary file is left");
  return true;
}

// The end on the full disk: neither the settings nor the memo fit, each says so, both stay whole.
bool end_on_the_full_disk(Run& r, const Kept& kept) {
  if (!r.open_dialog()) return false;
  click(r.dialog, control_id("Command1"));
  expect_message_box(r.pid(), kQuit, true, true, IDOK);
  expect_message_box(r.pid(), kSaveFailed, false, false, IDOK);
  expect_message_box(r.pid(), kMemoSaveFailed, false, false, IDOK);
  check(r.program.wait_exit() == 0, "the program ends");
  check(read_file(r.data(L"zel_vazu.dat")) == kept.settings, "the settings file is whole, as it was");
  check(read_file(r.data(L"zeltxt.dat")) == kept.memo, "the memo is whole, as it was");
  check(strays(r).empty(), "no temporary file is left");
  return true;
}

// Space freed: the next start reads what is there.
bool next_start_once_space_is_free(Run& r, const std::wstring& filler, const Kept& kept) {
  check(DeleteFileW(filler.c_str()) != FALSE, "the driver frees the space it took");
  r.program.close_handles();
  r.main = r.pic = r.dialog = r.memo = nullptr;
  if (!r.start() || !r.find_windows()) return false;
  check(eventually([&] { return visible(r.memo); }), "the next start opens the memo it saved");
  check(eventually([&] { return text(r.mem("Text1")) == "満杯の前"; }),
        "with the text saved before the disk was full (" + text(r.mem("Text1")) + ")");
  check(!find_message_box(r.pid()), "without a message");
  check(read_file(r.data(L"zeltxt_backup.txt")) == kept.memo, "the start's backup holds that memo");
  check(eventually([&] { return !(stamp(r.data(L"zel_vazu.dat")) == kept.settings_stamp); }),
        "the start's change stored its settings");
  return true;
}

// The next change and memo save work.
bool saves_work_again(Run& r, const Kept& kept) {
  const Stamp started_bitmap = stamp(r.data(L"zel_vazu.bmp")), started_settings = stamp(r.data(L"zel_vazu.dat"));
  check(change_now(r), "change-now ends");
  check(!find_message_box(r.pid()), "without a message box");
  Bitmap next;
  check(eventually([&] { return !(stamp(r.data(L"zel_vazu.bmp")) == started_bitmap); }), "the bitmap is written again");
  check(next.load(r.data(L"zel_vazu.bmp")) && next.width == 320 && next.height == 240, "whole, 320 x 240");
  check(eventually([&] { return !(stamp(r.data(L"zel_vazu.dat")) == started_settings); }),
        "the settings file is written again");
  check(read_file(r.data(L"zel_vazu.dat")).size() == kept.settings.size(), "whole, as long as before");
  if (!edit_memo(r, "空きの後")) return false;
  check(eventually([&] {
          const auto now = read_file(r.data(L"zeltxt.dat"));
          return !visible(r.memo) && !now.empty() && now != kept.memo;
        }),
        "閉じる saves the memo again");
  check(!find_message_box(r.pid()), "without a message");
  check(strays(r).empty(), "no temporary file is left");
  return true;
}

void full_disk(Run& r) {
  const std::wstring filler = r.program.folder + L"\\filler.bin";
  if (!start_and_save_a_memo(r)) return;
  const Kept kept = files_before(r);
  if (!fill_the_disk(r.program.folder, filler)) return;
  change_on_the_full_disk(r, kept);
  if (!memo_save_on_the_full_disk(r, kept) || !end_on_the_full_disk(r, kept)) return;
  if (!next_start_once_space_is_free(r, filler, kept) || !saves_work_again(r, kept)) return;
  r.quit(false);
}

ScenarioRegistration reg_full_disk(L"robust_full_disk", full_disk);

}  // namespace
}  // namespace e2e
