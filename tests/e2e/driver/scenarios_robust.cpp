// Scenarios of a hostile world: damaged pictures and pictures that lie about their size or kind,
// names the ANSI code page cannot spell, a DLL planted beside the program in a download folder,
// and hundreds of changes in a row.
#include <algorithm>
#include <cstdio>
#include <map>

#include "run.h"

using namespace e2e;

namespace {

// The listed name that ends with tail, else an empty one.
std::wstring listed_as(const std::vector<std::wstring>& names, const std::wstring& tail) {
  const auto at = std::find_if(names.begin(), names.end(), [&](const std::wstring& n) { return n.ends_with(tail); });
  return at == names.end() ? std::wstring() : *at;
}

std::string desktop_value(const wchar_t* name) {
  return read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", name);
}

// A bitmap of the screen's size filled by one colour: sampled on a grid over the whole canvas.
bool all_one_colour(const Bitmap& b, std::uint32_t want, std::string& seen) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (b.width != sw || b.height != sh) {
    seen = std::to_string(b.width) + "x" + std::to_string(b.height);
    return false;
  }
  for (int y = 0; y < b.height; y += b.height / 16 + 1)
    for (int x = 0; x < b.width; x += b.width / 16 + 1)
      if (!near_colour(b.pixel(x, y), want, 8)) {
        seen = hex(b.pixel(x, y)) + " at " + std::to_string(x) + "," + std::to_string(y);
        return false;
      }
  return true;
}

// ---------------------------------------------------------------------------------------------

// The folder's list, and the pictures in it that show with the colour each shows.
struct Shown {
  std::vector<std::wstring> names;
  std::wstring good, grey;
  std::map<std::wstring, std::uint32_t> shows;
  std::size_t good_at = 0;
};

bool pictures_that_show(const Run& r, Shown& f) {
  f.names = pictures_in_order(r.program.folder);
  f.good = listed_as(f.names, L"-写真🌸.bmp");
  f.grey = listed_as(f.names, L"-made-gif-no-colour-table.gif");
  f.shows = {{f.good, kGreen}, {f.grey, 0x808080}};
  for (const wchar_t* tail : {L"-photo.JPEG", L"-photo.jfif", L"-photo.Jpe"})
    f.shows[listed_as(f.names, tail)] = kGreen;
  const auto at = std::find(f.names.begin(), f.names.end(), f.good);
  if (!check(f.names.size() > 10 && f.shows.size() == 5 && !f.shows.count(L""),
             "the folder holds the hostile pictures, " + narrow(f.good) + ", " + narrow(f.grey) +
                 " and the JPEGs of other names (" + std::to_string(f.names.size()) + " pictures)"))
    return false;
  f.good_at = static_cast<std::size_t>(at - f.names.begin());
  return true;
}

// The changes of one pass: each picture's bitmap the first time it is written, and how many times
// each was written.
struct Pass {
  Stamp before;
  std::map<std::wstring, std::vector<std::uint8_t>> shown;
  std::map<std::wstring, int> writes;
};

// Change k, to `name`: false, with a note of what was wrong, when it went otherwise than the picture
// should; `stuck` when the program can take no more.
bool one_change(Run& r, const Shown& f, std::size_t k, const std::wstring& name, Pass& pass, bool& stuck) {
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  const auto colour = f.shows.find(name);
  const bool handled = change_now(r);
  const bool alive = r.program.running();
  const HWND box = find_message_box(r.pid());
  const Stamp now = stamp(bmp);
  const bool wrote = !(now == pass.before);
  pass.before = now;
  std::string why;
  if (!handled || !alive || box) {
    why = !alive ? "the program ended" : box ? "a message box opened" : "the click was not handled";
    stuck = true;
  } else if (wrote != (colour != f.shows.end())) {
    why = wrote ? "the bitmap was written" : "the bitmap was not written";
  } else if (wrote) {
    ++pass.writes[name];
    Bitmap b;
    std::string seen;
    if (!b.load(bmp) || !all_one_colour(b, colour->second, seen)) {
      why = "the bitmap is not all " + hex(colour->second) + " (" + seen + ")";
    } else if (!pass.shown.count(name)) {
      pass.shown[name] = b.bytes;
    } else if (b.bytes != pass.shown[name]) {
      why = "the bitmap differs from the picture's first one";
    }
  }
  if (!why.empty()) {
    note("change " + std::to_string(k) + ", " + narrow(name) + ": " + why);
    if (box) expect_message_box(r.pid(), read_message_box(box).text, false, false, IDOK);
  }
  return why.empty();
}

// The start changes once, to position 1; from there change-now goes through the whole list and once
// more to the good picture, wherever it was. How many times each picture was written.
std::map<std::wstring, int> change_through_the_list(Run& r, const Shown& f) {
  const std::size_t n = f.names.size();
  const std::size_t clicks = n + (f.good_at + n - 1) % n;
  Pass pass;
  pass.before = stamp(r.data(L"zel_vazu.bmp"));
  if (f.shows.count(f.names[1])) check(pass.before.exists, "the start showed " + narrow(f.names[1]));
  bool steady = true, stuck = false;
  for (std::size_t k = 1; k <= clicks && !stuck; ++k) {
    steady &= one_change(r, f, k, f.names[(1 + k) % n], pass, stuck);
  }
  check(steady, "change-now " + std::to_string(clicks) +
                    " times through every picture: the program runs on without a message, and only the pictures "
                    "that show write the bitmap");
  return pass.writes;
}

void each_shown(const Shown& f, std::map<std::wstring, int>& writes) {
  check(writes[f.good] >= 1, "the good picture was shown " + std::to_string(writes[f.good]) + " times");
  check(writes[f.grey] >= 1, "the GIF without any colour table was shown in grey " + std::to_string(writes[f.grey]) +
                                 " times, and the program went on");
  for (const auto& [name, colour] : f.shows) {
    check(writes[name] >= 1, narrow(name) + " was shown " + std::to_string(writes[name]) + " times");
  }
}

// The folder name cannot be spelled in code page 932: only the wide call keeps it.
void wallpaper_values(const Run& r, std::string& wallpaper) {
  wallpaper = desktop_value(L"Wallpaper");
  check(wallpaper == narrow(r.data(L"zel_vazu.bmp")),
        "registry Wallpaper is the bitmap in the folder named outside code page 932 (" + wallpaper + ")");
  check(desktop_value(L"TileWallpaper") == "0", "registry TileWallpaper is \"0\"");
}

// Change-now through every picture of the folder named outside code page 932 and once more to the
// good one: only the pictures that show write the bitmap, each alike every time. The wallpaper's
// registry value afterwards; false when the program could not be run.
bool through_every_picture(Run& r, std::string& wallpaper) {
  Shown f;
  if (!pictures_that_show(r, f) || !start_first(r) || !r.open_dialog()) return false;
  std::map<std::wstring, int> writes = change_through_the_list(r, f);
  each_shown(f, writes);
  wallpaper_values(r, wallpaper);
  r.shot(L"robust_pictures.bmp");
  r.quit(false);
  return true;
}

// Only hostile pictures: no change succeeds, none writes a bitmap or touches the wallpaper.
void only_hostile_pictures(const Run& r, const std::string& wallpaper) {
  Run bad;
  bad.program.folder = r.program.folder + L"\\only_bad";
  bad.out = r.out;
  const std::size_t bad_n = pictures_in_order(bad.program.folder).size();
  if (!check(bad_n > 10, "only_bad holds " + std::to_string(bad_n) + " hostile pictures")) return;
  if (!start_first(bad)) return;
  if (!bad.open_dialog()) return;
  bool quiet = true;
  for (std::size_t k = 1; k <= bad_n && quiet; ++k) {
    if (!change_now(bad) || !bad.program.running() || find_message_box(bad.pid())) {
      note("change " + std::to_string(k) + " in only_bad did not end quietly");
      quiet = false;
    }
  }
  check(quiet, "change-now through every hostile picture: the program runs on without a message");
  check(!file_exists(bad.data(L"zel_vazu.bmp")) && !file_exists(bad.data(L"zel_vazu.bmp.zel_new")),
        "no bitmap was written");
  check(desktop_value(L"Wallpaper") == wallpaper,
        "registry Wallpaper is untouched (" + desktop_value(L"Wallpaper") + ")");
  bad.quit(false);
  bad.program.close_handles();
}

// Every hostile fixture, each shown or refused as the table says.
void every_hostile_fixture(const Run& r) {
  Run all;
  all.program.folder = r.program.folder + L"\\all_hostile";
  all.out = r.out;
  std::map<std::wstring, std::string> table;
  for (const std::string& line : lines_of(all.program.folder + L"\\outcomes.txt")) {
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) table[widen(line.substr(space + 1))] = line.substr(0, space);
  }
  const std::vector<std::wstring> every = pictures_in_order(all.program.folder);
  if (!check(every.size() > 150 && every.size() == table.size(), std::to_string(every.size()) +
                                                                     " hostile fixtures in all_hostile, " +
                                                                     std::to_string(table.size()) + " in the table"))
    return;
  if (!start_first(all)) return;
  if (!all.open_dialog()) return;
  const std::wstring all_bmp = all.data(L"zel_vazu.bmp");
  Stamp last = stamp(all_bmp);
  std::string differences;
  int shown_count = 0;
  bool alive = true;
  // The start showed position 1; the clicks go from position 2 round to 1.
  for (std::size_t k = 1; k <= every.size() && alive; ++k) {
    const std::wstring& name = every[(1 + k) % every.size()];
    alive = change_now(all) && all.program.running() && !find_message_box(all.pid());
    const Stamp now = stamp(all_bmp);
    const bool wrote = !(now == last);
    last = now;
    Bitmap b;
    if (wrote &&
        !(b.load(all_bmp) && b.width == GetSystemMetrics(SM_CXSCREEN) && b.height == GetSystemMetrics(SM_CYSCREEN))) {
      differences += " " + narrow(name) + " (a bitmap not of the screen's size)";
    }
    shown_count += wrote;
    const std::string outcome = !alive ? "stuck" : wrote ? "shown" : "refused";
    if (outcome != table[name])
      differences += " " + narrow(name) + " (" + outcome + ", the table says " + table[name] + ")";
  }
  check(alive, "change-now through every hostile fixture: the program runs on without a message");
  check(differences.empty(), "each of the " + std::to_string(every.size()) +
                                 " fixtures shown or refused as the table says (" + std::to_string(shown_count) +
                                 " shown)" + differences);
  all.quit(false);
  all.program.close_handles();
}

// A program folder whose name has a character outside code page 932 (C:\壁紙🌸), holding hostile
// pictures and five that show: 写真🌸.bmp (160x120 green, the screen's 4:3), a GIF without any
// colour table, drawn in grey levels (all index 128: grey), and green JPEGs named .JPEG, .jfif,
// .Jpe. Its subfolder only_bad holds a copy of the program with hostile pictures only, all_hostile
// one with every hostile fixture and the table of what each does (outcomes.txt, which the unit
// tests check against the native decoders). Three runs of the program, one a folder.
void robust_pictures(Run& r) {
  std::string wallpaper;
  if (!through_every_picture(r, wallpaper)) return;
  only_hostile_pictures(r, wallpaper);
  every_hostile_fixture(r);
}

ScenarioRegistration robust1(L"robust_pictures", robust_pictures);

}  // namespace

namespace {

// Runs a program and waits for its end; its exit code, or -1.
int run_to_end(const std::wstring& exe, const std::wstring& args, const std::wstring& dir) {
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) return -1;
  const KernelHandle process(pi.hProcess), thread(pi.hThread);
  DWORD code = static_cast<DWORD>(-1);
  if (eventually([&] { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }))
    GetExitCodeProcess(process.get(), &code);
  return static_cast<int>(code);
}

std::vector<std::wstring> files_like(const std::wstring& folder, const wchar_t* pattern) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  {
    const FindHandle h(FindFirstFileW((folder + L"\\" + pattern).c_str(), &fd));
    if (!h) return out;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
    } while (FindNextFileW(h.get(), &fd));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The traces the planted DLLs left, as "NAME.dll: PROGRAM" lines.
std::string traces(const std::wstring& folder) {
  std::string all;
  for (const auto& t : files_like(folder, L"*.dll.loaded")) {
    const auto bytes = read_file(folder + L"\\" + t);
    std::wstring hosts(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    for (auto& c : hosts)
      if (c == L'\r' || c == L'\n') c = L' ';
    all += (all.empty() ? "" : "; ") + narrow(t.substr(0, t.size() - 7)) + ": " + narrow(hosts);
  }
  return all;
}

void clear_traces(const std::wstring& folder) {
  for (const auto& t : files_like(folder, L"*.dll.loaded")) DeleteFileW((folder + L"\\" + t).c_str());
}

// A download folder: zel_vazu.exe with pictures, and planted.dll copied there under the names of
// system DLLs. The control program plant_probe.exe, from the same folder, shows that a program
// that loads these names with the search order left as it is gets the planted files.
void robust_dll(Run& r) {
  const std::wstring dir = r.program.folder;
  const std::vector<std::wstring> planted = files_like(dir, L"*.dll");
  std::wstring names;
  for (const auto& p : planted) names += (names.empty() ? L"" : L" ") + p;
  if (!check(!planted.empty(), "DLLs are planted in the program folder: " + narrow(names))) return;
  clear_traces(dir);

  // The control.
  const std::wstring probe = dir + L"\\plant_probe.exe";
  check(run_to_end(probe, names, dir) == 0, "the control program loads every planted name");
  const std::string by_control = traces(dir);
  bool all_traced = true;
  for (const auto& p : planted) {
    const std::string want = narrow(p) + ": " + narrow(probe);
    if (by_control.find(want) == std::string::npos) all_traced = false;
  }
  check(all_traced,
        "with the search order as it is, every planted DLL is loaded from the program folder (" + by_control + ")");
  clear_traces(dir);
  check(run_to_end(probe, L"--system32 " + names, dir) == 0 && traces(dir).empty(),
        "with the search restricted to the system folder, the system's DLLs are loaded instead (" + traces(dir) + ")");
  clear_traces(dir);

  // The program: start, changes through a BMP, a JPEG and a GIF, the colour dialog, the memo.
  if (!start_first(r)) return;
  if (!r.open_dialog()) return;
  // The start showed b_green.jpg; change-now shows c_blue.gif, a_red.bmp, b_green.jpg: every
  // decoder of the program ran.
  bool handled = true;
  for (int k = 0; k < 3; ++k) handled &= change_now(r);
  Bitmap b;
  check(handled && b.load(r.data(L"zel_vazu.bmp")) && near_colour(b.pixel(b.width / 2, b.height / 2), kGreen),
        "three changes through a GIF, a BMP and a JPEG are handled and shown");
  if (ColourDialog colours; colours.open(r)) colours.answer(IDCANCEL);
  tray_notify(r.pic, WM_LBUTTONDBLCLK);
  check(eventually([&] { return visible(r.memo); }), "the memo window opens");
  click(r.memo, control_id("Command1"));
  check(eventually([&] { return !visible(r.memo); }), "the memo window closes");
  check(traces(dir).empty(), "zel_vazu.exe loaded none of the planted DLLs (" + traces(dir) + ")");
  r.quit(false);
  check(traces(dir).empty(), "nor on its way out (" + traces(dir) + ")");
}

ScenarioRegistration robust2(L"robust_dll", robust_dll);

}  // namespace

namespace {

// Two pictures, a_red.bmp and b_blue.jpg, each 320x240: change-now a few hundred times, the
// bitmap alternating between them, and the program's objects, handles and memory do not grow.
void robust_longrun(Run& r) {
  constexpr int kWarmUp = 50, kChanges = 300;
  if (!start_first(r)) return;
  if (!r.open_dialog()) return;
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The start showed b_blue.jpg (position 1); change k shows a_red.bmp when k is odd.
  note("after the start: " + usage(r.program.pi.hProcess).text());
  Usage warm;
  bool steady = true;
  for (int k = 1; k <= kChanges && steady; ++k) {
    const std::uint32_t want = k % 2 ? kRed : kBlue;
    std::uint32_t seen = 0;
    Bitmap b;
    steady =
        change_now(r) && eventually([&] {
          return b.load(bmp) && b.width == sw && b.height == sh && near_colour(seen = b.pixel(sw / 2, sh / 2), want);
        });
    if (!steady) note("change " + std::to_string(k) + ": the bitmap shows " + hex(seen) + ", wanted " + hex(want));
    if (k == kWarmUp) note("after " + std::to_string(k) + " changes: " + (warm = usage(r.program.pi.hProcess)).text());
  }
  check(steady && r.program.running() && !find_message_box(r.pid()),
        std::to_string(kChanges) + " changes, each finished with the bitmap alternating between the two pictures");
  const Usage end = usage(r.program.pi.hProcess);
  note("after " + std::to_string(kChanges) + " changes: " + end.text());
  // 250 changes between the two counts: a leak of anything per change shows as hundreds.
  if (warm.gdi || warm.user) {
    check(end.gdi <= warm.gdi + 5 && end.user <= warm.user + 5, "no growth of GDI and USER objects");
  } else {
    note("GetGuiResources counts nothing here; the handles and the memory tell instead");
  }
  check(warm.handles > 0 && end.handles <= warm.handles + 10, "no growth of handles");
  // The canvas and the bitmap's bytes are 2.3 MB each, a decoded picture 230 KB: kept one per
  // change, the least of them would add 57 MB. Where the system reports no private bytes for
  // another process, its committed private pages tell.
  const bool by_counter = warm.private_bytes > 0;
  const SIZE_T before = by_counter ? warm.private_bytes : warm.committed,
               after = by_counter ? end.private_bytes : end.committed;
  check(before > 0 && after <= before + 4 * 1024 * 1024,
        std::string("no growth of ") + (by_counter ? "private bytes" : "committed private pages") + " beyond 4 MB");
  r.quit(false);
}

ScenarioRegistration robust3(L"robust_longrun", robust_longrun);

}  // namespace
