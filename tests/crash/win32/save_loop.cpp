// Crash safety of the Windows program's file writer (win32_files.cpp, as the exe has it), under a
// real Windows API.
//
//   save_loop --drive TRIALS FOLDER  starts the saving loop again and again, ends it with
//                                          TerminateProcess after a random delay, and after every
//                                          kill checks that each file is a complete version
//   save_loop --held FOLDER          a file held open by another process without delete
//                                          sharing: a short hold passes by the retry, a long one
//                                          fails the save and leaves the old file whole
//   save_loop --loop FOLDER EVENT    (the child) saves the memo, the settings file and the
//                                          wallpaper bitmap without end, each round different
//   save_loop --hold FILE MS EVENT   (the child) holds FILE open for MS milliseconds
//
// Each file carries its own check: the memo its round, length and checksum, the settings file ten
// values derived from its round, the bitmap a size and a colour derived from its round.
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_text.h"
#include "support/bmp_file.h"
#include "support/crash_round.h"

#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

using zel::platform::win32::FileHandle;
using zel::platform::win32::KernelHandle;
using zel::platform::win32::narrow;
using zel::platform::win32::widen;
using zel::platform::win32::Win32Files;
using zel::test::fnv1a;
using zel::test::kRoundFiles;

namespace {

// ---- the versions of round k ----

std::string memo_of(std::uint32_t k) {
  static const char* const pieces[] = {"\x95\xc7\x8e\x86\x83\x81\x83\x82 ", "line, with a comma\r\n", "0123456789 "};
  std::string body;
  for (std::uint32_t p = 0, parts = 20 + (k * 7919u) % 600; p < parts; ++p) body += pieces[(k + p) % 3];
  char head[96];
  std::snprintf(head, sizeof head, "\"round=%" PRIu32 " len=%zu sum=%08" PRIx32 "\r\n", k, body.size(), fnv1a(body));
  return head + body + "\"\r\n";
}

std::int32_t setting_of(std::uint32_t k, int n) {
  return n == 0 ? static_cast<std::int32_t>(k) : static_cast<std::int32_t>((k * 2654435761u) >> n);
}

std::vector<std::uint8_t> settings_of(std::uint32_t k) {
  std::vector<std::uint8_t> b(40);
  for (int n = 0; n < 10; ++n)
    for (int j = 0; j < 4; ++j)
      b[n * 4 + j] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(setting_of(k, n)) >> (8 * j));
  return b;
}

// The round is the colour (rounds stay below 2^24); the size changes from round to round.
struct Bitmap {
  int w, h;
  std::uint32_t colour;  // 0x00BBGGRR
};
Bitmap bitmap_of(std::uint32_t k) {
  return {64 + static_cast<int>((k * 37) % 577), 48 + static_cast<int>((k * 53) % 433), k & 0xFFFFFF};
}

// A 24-bit BMP in two parts, header and pixels, written as the program writes its canvas.
void bmp_parts(std::uint32_t k, std::vector<std::uint8_t>& header, std::vector<std::uint8_t>& pixels) {
  const Bitmap m = bitmap_of(k);
  pixels = zel::test::bmp24_rows(m.w, m.h, zel::test::flat_rgb(m.w, m.h, m.colour));
  const auto h = zel::test::bmp24_header(m.w, m.h);
  header.assign(h.begin(), h.end());
}

bool save_round(Win32Files& files, const std::string& folder, std::uint32_t k) {
  const std::string memo = memo_of(k);
  const std::vector<std::uint8_t> settings = settings_of(k);
  std::vector<std::uint8_t> header, pixels;
  bmp_parts(k, header, pixels);
  const std::span<const std::uint8_t> memo_part[] = {{reinterpret_cast<const std::uint8_t*>(memo.data()), memo.size()}};
  const std::span<const std::uint8_t> settings_part[] = {settings};
  const std::span<const std::uint8_t> bmp[] = {header, pixels};
  return files.write_replace(folder + "\\zeltxt.dat", memo_part) &&
         files.write_replace(folder + "\\zel_vazu.dat", settings_part) &&
         files.write_replace(folder + "\\zel_vazu.bmp", bmp);
}

// ---- the checks: the round a file is a whole version of, or nothing ----

std::optional<std::uint32_t> memo_round(const std::vector<std::uint8_t>& bytes) {
  const std::string s(bytes.begin(), bytes.end());
  unsigned long k = 0;
  if (std::sscanf(s.c_str(), "\"round=%lu", &k) != 1) return std::nullopt;
  if (s != memo_of(static_cast<std::uint32_t>(k))) return std::nullopt;
  return static_cast<std::uint32_t>(k);
}

std::optional<std::uint32_t> settings_round(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != 40) return std::nullopt;
  const std::uint32_t k = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  if (bytes != settings_of(k)) return std::nullopt;
  return k;
}

std::optional<std::uint32_t> bitmap_round(const std::vector<std::uint8_t>& bytes) {
  zel::test::Bmp24 bmp;
  if (!bmp.read(bytes)) return std::nullopt;
  const std::uint32_t k = bmp.pixel(0, 0);
  std::vector<std::uint8_t> header, pixels;
  bmp_parts(k, header, pixels);
  if (bytes.size() != header.size() + pixels.size() || !std::equal(header.begin(), header.end(), bytes.begin()) ||
      !std::equal(pixels.begin(), pixels.end(), bytes.begin() + 54))
    return std::nullopt;
  return k;
}

bool read_all(const std::string& path, std::vector<std::uint8_t>& out) {
  Win32Files files;
  return files.read(path, out);
}

// Every file is present and a whole version of some round; prints what is not.
bool all_whole(const std::string& folder, std::uint32_t* memo_k = nullptr) {
  bool ok = true;
  for (const char* name : kRoundFiles) {
    std::vector<std::uint8_t> bytes;
    const std::string path = folder + "\\" + name;
    if (!read_all(path, bytes)) {
      std::printf("FAIL %s is missing\n", name);
      ok = false;
      continue;
    }
    const std::string n = name;
    const auto k = n == "zeltxt.dat"     ? memo_round(bytes)
                   : n == "zel_vazu.dat" ? settings_round(bytes)
                                         : bitmap_round(bytes);
    if (!k) {
      std::printf("FAIL %s is torn (%zu bytes)\n", name, bytes.size());
      ok = false;
    } else if (memo_k && n == "zeltxt.dat") {
      *memo_k = *k;
    }
  }
  return ok;
}

int temp_files(const std::string& folder) {
  int n = 0;
  Win32Files files;
  for (const std::string& name : files.list_folder(folder))
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".zel_new") == 0) ++n;
  return n;
}

// ---- the child processes ----

KernelHandle start_child(const std::wstring& args) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  const KernelHandle thread(pi.hThread);
  return KernelHandle(pi.hProcess);
}

int run_loop(const std::string& folder, const std::wstring& event_name) {
  Win32Files files;
  KernelHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name.c_str()));
  std::uint32_t k = 1;
  std::vector<std::uint8_t> bytes;
  if (read_all(folder + "\\zeltxt.dat", bytes))
    if (auto last = memo_round(bytes)) k = *last + 1;
  for (;; ++k) {
    if (!save_round(files, folder, k)) return 3;
    if (ready) {
      SetEvent(ready.get());
      ready.reset();
    }
  }
}

int run_hold(const std::string& path, int ms, const std::wstring& event_name) {
  // Read and write sharing, no delete sharing: the file cannot be replaced while this is open.
  const FileHandle f(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return 3;
  if (const KernelHandle opened(OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name.c_str())); opened)
    SetEvent(opened.get());
  Sleep(static_cast<DWORD>(ms));
  return 0;
}

// ---- the drivers ----

// The checks know a whole version and refuse a cut one, whatever the cut.
bool checks_can_fail() {
  for (const std::uint32_t k : {1u, 2u, 77u, 1000u}) {
    const std::string memo = memo_of(k);
    std::vector<std::uint8_t> header, pixels;
    bmp_parts(k, header, pixels);
    std::vector<std::uint8_t> bmp = header;
    bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    const std::vector<std::uint8_t> memo_bytes(memo.begin(), memo.end()), settings = settings_of(k);
    if (memo_round(memo_bytes) != k || settings_round(settings) != k || bitmap_round(bmp) != k) return false;
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{39}, std::size_t{54}, std::size_t{60}}) {
      if (cut < memo_bytes.size() && memo_round({memo_bytes.begin(), memo_bytes.begin() + cut})) return false;
      if (cut < settings.size() && settings_round({settings.begin(), settings.begin() + cut})) return false;
      if (bitmap_round({bmp.begin(), bmp.begin() + cut})) return false;
    }
    if (memo_round({memo_bytes.begin(), memo_bytes.end() - 1}) || bitmap_round({bmp.begin(), bmp.end() - 1}))
      return false;
  }
  return true;
}

int drive(int trials, const std::string& folder) {
  if (!checks_can_fail()) {
    std::printf("FAIL the checks take a cut file for a whole one\n");
    return 1;
  }
  CreateDirectoryW(widen(folder).c_str(), nullptr);
  const std::wstring event_name = L"Local\\zel_save_loop_" + std::to_wstring(GetCurrentProcessId());
  const KernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
  std::mt19937 random(GetTickCount());
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  int torn = 0, inside_a_save = 0, left_behind = 0;
  Win32Files files;
  for (int t = 0; t < trials; ++t) {
    // Wine now and then hangs a process at its start: such a child is ended and started again.
    KernelHandle child;
    for (int attempt = 0; attempt < 3; ++attempt) {
      ResetEvent(ready.get());
      child = start_child(L"--loop \"" + widen(folder) + L"\" " + event_name);
      if (child && WaitForSingleObject(ready.get(), 60000) == WAIT_OBJECT_0) break;
      if (child) {
        TerminateProcess(child.get(), 9);
        WaitForSingleObject(child.get(), INFINITE);
      }
      child = KernelHandle();
    }
    if (!child) {
      std::printf("FAIL the saving loop did not start (trial %d)\n", t + 1);
      return 1;
    }
    // From a few microseconds to 20 ms into the loop: several rounds, at any point of a save.
    const double delay = std::uniform_real_distribution<double>(0.0, 20.0)(random) / 1000.0;
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    do QueryPerformanceCounter(&now);
    while (static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart) < delay);
    TerminateProcess(child.get(), 9);
    WaitForSingleObject(child.get(), INFINITE);
    child.reset();

    if (temp_files(folder) > 0) ++inside_a_save;
    std::uint32_t k = 0;
    if (!all_whole(folder, &k)) ++torn;
    // The next save replaces everything and leaves no temporary file behind.
    if (!save_round(files, folder, k + 1) || temp_files(folder) > 0) {
      std::printf("FAIL a temporary file is left after the next save (trial %d)\n", t + 1);
      ++left_behind;
    }
  }
  std::printf("# %d kills, %d inside a save (a temporary file was there), %d torn files, %d temporary files left\n",
              trials, inside_a_save, torn, left_behind);
  const bool ok = torn == 0 && left_behind == 0;
  std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
  return ok ? 0 : 1;
}

int held(const std::string& folder) {
  CreateDirectoryW(widen(folder).c_str(), nullptr);
  Win32Files files;
  int failed = 0;
  auto check = [&](bool ok, const std::string& what) {
    std::printf("%s - %s\n", ok ? "ok" : "FAIL", what.c_str());
    failed += !ok;
  };
  const std::string path = folder + "\\zel_vazu.dat";
  const std::vector<std::uint8_t> old_version = settings_of(1), new_version = settings_of(2);
  const std::span<const std::uint8_t> old_part[] = {old_version}, new_part[] = {new_version};
  check(files.write_replace(path, old_part), "the first version is written");
  const std::wstring event_name = L"Local\\zel_hold_" + std::to_wstring(GetCurrentProcessId());
  KernelHandle opened(CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
  for (const int hold_ms : {300, 5000}) {
    ResetEvent(opened.get());
    const KernelHandle child =
        start_child(L"--hold \"" + widen(path) + L"\" " + std::to_wstring(hold_ms) + L" " + event_name);
    check(child && WaitForSingleObject(opened.get(), 30000) == WAIT_OBJECT_0, "another process holds the file open");
    const DWORD t0 = GetTickCount();
    const bool saved = files.write_replace(path, new_part);
    const DWORD took = GetTickCount() - t0;
    std::vector<std::uint8_t> now;
    read_all(path, now);
    std::printf("# the save took %d attempts (the last failed one: error %u)\n", files.replace_attempts,
                static_cast<unsigned>(files.replace_error));
    if (hold_ms < 1000) {
      check(saved && now == new_version, "a hold that ends within a second: the save waits for it and succeeds");
    } else {
      check(!saved, "a hold that lasts: the save fails, so the program shows its message");
      check(took >= 500, "after trying again for a while");
      check(now == old_version, "the old file is whole");
    }
    check(temp_files(folder) == 0, "no temporary file is left");
    if (child) WaitForSingleObject(child.get(), INFINITE);
    files.write_replace(path, old_part);
  }
  opened.reset();
  // A refusal that stays, as a read-only file, a folder under Program Files or Controlled Folder
  // Access give one on Windows (Wine replaces a read-only file): here a folder where the file
  // should be. The save fails at once, without trying again.
  const std::string blocked = folder + "\\blocked.dat";
  CreateDirectoryW(widen(blocked).c_str(), nullptr);
  const bool saved = files.write_replace(blocked, new_part);
  std::printf("# the save took %d attempts (the last failed one: error %u)\n", files.replace_attempts,
              static_cast<unsigned>(files.replace_error));
  check(!saved, "a folder in the file's place: the save fails");
  check(files.replace_attempts == 1,
        "at once, without trying again (" + std::to_string(files.replace_attempts) + " attempts)");
  check(GetFileAttributesW(widen(blocked).c_str()) == FILE_ATTRIBUTE_DIRECTORY, "the folder is left as it was");
  check(temp_files(folder) == 0, "no temporary file is left");
  std::printf("%d passed, %d failed\n", failed ? 0 : 1, failed ? 1 : 0);
  return failed ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"--drive" && argc == 4) return drive(_wtoi(argv[2]), narrow(argv[3]));
  if (mode == L"--held" && argc == 3) return held(narrow(argv[2]));
  if (mode == L"--loop" && argc == 4) return run_loop(narrow(argv[2]), argv[3]);
  if (mode == L"--hold" && argc == 5) return run_hold(narrow(argv[2]), _wtoi(argv[3]), argv[4]);
  std::fprintf(stderr, "usage: win32_save_loop --drive TRIALS FOLDER | --held FOLDER\n");
  return 2;
}
