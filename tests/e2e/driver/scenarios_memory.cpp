// The memory a change holds and gives back, and the driver's part in bench/compare.sh: zel_vazu.exe
// changing to one picture after another while the driver reads what the process holds.
//
// The measure is the process's private memory: the private bytes the system reports for it, or
// where it reports none, its committed private pages counted region by region. The working set
// (resident memory) is reported beside it.
#include <algorithm>
#include <cstdio>

#include "run.h"

using namespace e2e;

namespace {

constexpr SIZE_T kMB = 1024 * 1024;

std::string mb(SIZE_T bytes) {
  char s[32];
  std::snprintf(s, sizeof s, "%.1f MB", static_cast<double>(bytes) / kMB);
  return s;
}

// A program folder with two small pictures and six large ones (tests/e2e/layouts/robust_memory.sh):
// a_green.bmp, b_blue.gif, c_huge_progressive.jpg (a progressive JPEG declaring 16384x16384, whose
// coefficients held whole would take 805 MB, more than its 5.6 KB of data could fill),
// d_24mp_base.jpg and e_24mp_prog.jpg (6000x4000, baseline and progressive), f_12mp.bmp (4000x3000),
// g_100mp_prog.jpg (12000x8400 progressive: 302 MB of coefficients, shown by the 64-bit exe, refused
// from its header by the 32-bit one), h_300mb_file.jpg (a small JPEG followed by zeros to 300 MB:
// read and shown by the 64-bit exe, refused by its size by the 32-bit one). After each change the process holds what it
// held before the first large picture, within 4 MB: the canvas was made by the start's change. The
// baseline JPEG, drawn as its rows are decoded, takes at its peak no more working set than the
// canvas, its file and 16 MB beside them, whatever its 24 megapixels.
void robust_memory(Run& r) {
  const std::vector<std::wstring> names = {L"a_green.bmp",      L"b_blue.gif",      L"c_huge_progressive.jpg",
                                           L"d_24mp_base.jpg",  L"e_24mp_prog.jpg", L"f_12mp.bmp",
                                           L"g_100mp_prog.jpg", L"h_300mb_file.jpg"};
  for (const auto& n : names) {
    if (!check(file_exists(r.program.folder + L"\\" + n), narrow(n) + " is in the program folder")) return;
  }
  if (!start_first(r)) return;
  if (!r.open_dialog()) return;
  const HANDLE process = r.program.pi.hProcess;
  // The exe's own header says whether it is the 32-bit one: in a 32-bit prefix the process runs
  // without WOW64, so IsWow64Process cannot tell.
  DWORD binary_type = 0;
  const bool exe32 =
      GetBinaryTypeW((r.program.folder + L"\\zel_vazu.exe").c_str(), &binary_type) && binary_type == SCS_32BIT_BINARY;
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  // The start showed b_blue.gif: the canvas is there.
  check(eventually([&] { return stamp(bmp).exists; }), "the start showed b_blue.gif");
  const Usage idle = memory_usage(process);
  note("idle after the start: " + idle.text());
  if (!check(idle.private_memory() > 0, "the process's private memory can be read (" + mb(idle.private_memory()) + ")"))
    return;

  Stamp last = stamp(bmp);
  for (std::size_t k = 1; k <= names.size(); ++k) {
    const std::wstring& name = names[(1 + k) % names.size()];
    const bool refused =
        name == L"c_huge_progressive.jpg" || (exe32 && (name == L"g_100mp_prog.jpg" || name == L"h_300mb_file.jpg"));
    const Usage before = memory_usage(process);
    const bool handled = change_now(r) && r.program.running() && !find_message_box(r.pid());
    const Usage after = memory_usage(process);
    const Stamp now = stamp(bmp);
    const bool wrote = !(now == last);
    last = now;
    note(narrow(name) + ": " + after.text());
    if (!check(handled, "change to " + narrow(name) + " handled without a message")) return;
    if (refused) {
      check(!wrote, narrow(name) + " is refused: the bitmap is not written");
      // Refused from its header or its size (more coefficients than the data could fill, or more
      // than a 32-bit process keeps): the peaks did not move.
      check(after.peak_private <= before.peak_private + 4 * kMB &&
                after.peak_working_set <= before.peak_working_set + 4 * kMB,
            narrow(name) + " took no memory for its coefficients (peak private " + mb(before.peak_private) + " -> " +
                mb(after.peak_private) + ", peak working set " + mb(before.peak_working_set) + " -> " +
                mb(after.peak_working_set) + ")");
    } else {
      Bitmap b;
      check(
          wrote && b.load(bmp) && b.width == GetSystemMetrics(SM_CXSCREEN) && b.height == GetSystemMetrics(SM_CYSCREEN),
          narrow(name) + " is shown: a bitmap of the screen's size is written");
    }
    if (name == L"d_24mp_base.jpg") {
      // The peak is the process's own since it started; the start's was below it, so its rise over
      // the working set before the change bounds what the change took.
      WIN32_FILE_ATTRIBUTE_DATA file{};
      GetFileAttributesExW((r.program.folder + L"\\" + name).c_str(), GetFileExInfoStandard, &file);
      const SIZE_T canvas = SIZE_T(GetSystemMetrics(SM_CXSCREEN)) * GetSystemMetrics(SM_CYSCREEN) * 3;
      const SIZE_T taken =
          after.peak_working_set > before.working_set ? after.peak_working_set - before.working_set : 0;
      check(taken <= canvas + file.nFileSizeLow + 16 * kMB,
            narrow(name) + " took at its peak " + mb(taken) + " of working set, within the canvas (" + mb(canvas) +
                "), its file (" + mb(file.nFileSizeLow) + ") and 16 MB");
    }
    check(after.private_memory() <= idle.private_memory() + 4 * kMB,
          "after " + narrow(name) + " the private memory is back within 4 MB of the idle figure (" +
              mb(idle.private_memory()) + " -> " + mb(after.private_memory()) + ", peak " + mb(after.peak_private) +
              "; working set " + mb(idle.working_set) + " -> " + mb(after.working_set) + ")");
  }
  r.quit(false);
}

ScenarioRegistration memory1(L"robust_memory", robust_memory);

// ---- bench/compare.sh: the exe's change timed from the click to the bitmap replaced ----

// The running program of the folder: its windows, and its process for reading its memory.
bool attach(Run& r) {
  for (HWND main : find_windows(kMainClass)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid);
    if (!process) continue;
    r.program.pi.hProcess = process;
    r.program.pi.dwProcessId = pid;
    r.main = main;
    r.pic = control(main, control_id("PIC"));
    r.dialog = find_window(pid, kDialogClass);
    r.memo = find_window(pid, kMemoClass);
    return r.dialog != nullptr;
  }
  return false;
}

void print_usage(const char* what, const Usage& u) {
  std::printf("%s private_kb=%llu working_set_kb=%llu peak_working_set_kb=%llu\n", what,
              static_cast<unsigned long long>(u.private_memory() / 1024),
              static_cast<unsigned long long>(u.working_set / 1024),
              static_cast<unsigned long long>(u.peak_working_set / 1024));
}

// e2e_driver bench_start APP_FOLDER STORE_FOLDER: starts the program in a folder without pictures
// (its first start's messages and "no pictures" answered) and prints what it holds idle, before
// any change.
void bench_start(Run& r) {
  if (!start_in_empty_folder(r) || !r.open_dialog()) return;
  Sleep(500);  // let the start settle
  print_usage("idle", memory_usage(r.program.pi.hProcess));
}

// e2e_driver bench_change APP_FOLDER STORE_FOLDER PICTURE: makes PICTURE (from the store) the
// folder's only picture, clicks change-now and prints the milliseconds until the bitmap was
// replaced, until the click was handled, and what the program holds afterwards.
void bench_change(Run& r) {
  if (!check(r.args.size() == 1, "one picture named") || !check(attach(r), "the program is running")) return;
  const std::wstring store = r.out, want = r.args[0];
  for (const auto& n :
       std::vector<std::wstring>{L"*.jpg", L"*.bmp", L"*.gif", L"*.png", L"*.webp", L"*.avif", L"*.jxl"}) {
    WIN32_FIND_DATAW fd;
    const FindHandle h(FindFirstFileW((r.program.folder + L"\\" + n).c_str(), &fd));
    if (!h) continue;
    do {
      if (want != fd.cFileName)
        MoveFileExW((r.program.folder + L"\\" + fd.cFileName).c_str(), (store + L"\\" + fd.cFileName).c_str(), 0);
    } while (FindNextFileW(h.get(), &fd));
  }
  if (!file_exists(r.program.folder + L"\\" + want) &&
      !check(MoveFileExW((store + L"\\" + want).c_str(), (r.program.folder + L"\\" + want).c_str(), 0) != FALSE,
             "the picture is moved into the program folder"))
    return;
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  const Stamp before = stamp(bmp);
  LARGE_INTEGER freq, t0, t1, t2;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  PostMessageW(r.dialog, WM_COMMAND, MAKEWPARAM(control_id("Command3"), BN_CLICKED),
               reinterpret_cast<LPARAM>(r.dlg("Command3")));
  bool replaced = false;
  for (int waited = 0; waited < 60000 && !replaced; ++waited) {
    Sleep(1);
    replaced = !(stamp(bmp) == before);
  }
  QueryPerformanceCounter(&t1);
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(r.dialog, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
  QueryPerformanceCounter(&t2);
  if (!check(replaced, "the bitmap was replaced")) return;
  const auto ms = [&](const LARGE_INTEGER& t) {
    return 1000.0 * double(t.QuadPart - t0.QuadPart) / double(freq.QuadPart);
  };
  std::printf("change ms=%.1f handled_ms=%.1f\n", ms(t1), ms(t2));
  print_usage("after", memory_usage(r.program.pi.hProcess));
}

// e2e_driver bench_quit APP_FOLDER STORE_FOLDER: ends the program through its dialog.
void bench_quit(Run& r) {
  if (!check(attach(r), "the program is running")) return;
  r.quit(false);
}

ScenarioRegistration bench1(L"bench_start", bench_start);
ScenarioRegistration bench2(L"bench_change", bench_change);
ScenarioRegistration bench3(L"bench_quit", bench_quit);

}  // namespace
