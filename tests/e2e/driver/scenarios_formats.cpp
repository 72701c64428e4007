// Scenarios of the picture formats people have today: PNG and WebP of every kind shown pixel for
// pixel at their own size over the margin colour the user chose, transparent ones fitted to the
// screen without a dark fringe, names in any case (.PNG, .WEBP, .jpeg), and hostile PNG and WebP
// files that leave the program running. The layouts (tests/e2e/layouts/formats*.sh) put the
// pictures in the program folder numbered in the order the program goes through them (order.txt)
// and, for each picture checked, the picture it must show (ref\NAME.ppm, expect.txt).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "run.h"

using namespace e2e;

namespace {

// The colour the scenarios choose in the colour dialog; the layouts compose the expected pictures
// over the same.
constexpr std::uint32_t kMargin = rgb(240, 224, 160);

// A binary PPM (P6, 8 bits) as ImageMagick writes it: top-down RGB rows.
struct Ppm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool load(const std::wstring& path) {
    const auto bytes = read_file(path);
    std::size_t at = 0;
    auto token = [&]() -> std::string {
      while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) {
        ++at;
      }
      std::string t;
      while (at < bytes.size() && !(bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) {
        t += static_cast<char>(bytes[at++]);
      }
      return t;
    };
    if (token() != "P6") return false;
    width = std::atoi(token().c_str());
    height = std::atoi(token().c_str());
    if (token() != "255" || width <= 0 || height <= 0) return false;
    ++at;  // the one white space after the maximum
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    if (bytes.size() < at + size) return false;
    rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
  }
  std::uint32_t pixel(int x, int y) const {
    const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    return zel::test::rgb(p[0], p[1], p[2]);
  }
};

int channel_difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
  }
  return most;
}

// The wallpaper bitmap against the expected picture at its own size, centred as the program centres
// it (the left edge at round((screen - width) / 2), half up), and the margin colour everywhere else
// (the ring of pixels round the picture and the screen's corners). Empty when they agree; else what
// differs first, with the largest difference inside the picture.
std::string compare_own_size(const Bitmap& b, const Ppm& want, int tolerance) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (b.width != sw || b.height != sh) return "a bitmap of " + std::to_string(b.width) + "x" + std::to_string(b.height);
  const int left = (sw - want.width + 1) / 2, top = (sh - want.height + 1) / 2;
  std::string first;
  int most = 0, wrong = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const std::uint32_t got = b.pixel(left + x, top + y), expected = want.pixel(x, y);
      const int d = channel_difference(got, expected);
      most = std::max(most, d);
      if (d > tolerance && wrong++ == 0) {
        first = "picture pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + hex(got) + ", wanted " +
                hex(expected);
      }
    }
  }
  std::vector<std::pair<int, int>> outside = {{0, 0}, {sw - 1, 0}, {0, sh - 1}, {sw - 1, sh - 1}};
  for (int x = left - 1; x <= left + want.width; ++x) {
    outside.push_back({x, top - 1});
    outside.push_back({x, top + want.height});
  }
  for (int y = top; y < top + want.height; ++y) {
    outside.push_back({left - 1, y});
    outside.push_back({left + want.width, y});
  }
  for (const auto& [x, y] : outside) {
    if (x < 0 || y < 0 || x >= sw || y >= sh || b.pixel(x, y) == kMargin) continue;
    if (wrong++ == 0) {
      first = "margin pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + hex(b.pixel(x, y));
    }
  }
  if (wrong == 0) return "";
  return std::to_string(wrong) + " pixels differ, " + first + "; the largest difference " + std::to_string(most) +
         " (allowed " + std::to_string(tolerance) + ")";
}

// The chosen margin colour through the colour dialog's own red, green and blue fields, and fitting
// on or off (Option5, Option6), in the open dialog.
bool choose(Run& r, bool fit) {
  click(r.dialog, control_id(fit ? "Option5" : "Option6"));
  const bool fit_set = check(eventually([&] { return checked(r.dlg(fit ? "Option5" : "Option6")); }),
                             fit ? "fitting to the screen on" : "fitting to the screen off");
  ColourDialog dialog;
  if (!dialog.open(r)) return false;
  dialog.type(kMargin);
  return dialog.answer(IDOK) && fit_set;
}

// One change-now that must end quietly: handled, the program still there, no message box.
bool quiet_change(Run& r, std::string& why) {
  const bool handled = change_now(r);
  const bool alive = r.program.running();
  const HWND box = find_message_box(r.pid());
  why = !alive ? "the program ended" : box ? "a message box opened" : !handled ? "the click was not handled" : "";
  if (box) expect_message_box(r.pid(), read_message_box(box).text, false, false, IDOK);
  return why.empty();
}

// The pictures of expect.txt, each with how far a channel may differ from its ref\NAME.ppm.
std::map<std::wstring, int> expected_tolerances(Run& r) {
  std::map<std::wstring, int> tolerance;
  for (const std::string& line : lines_of(r.program.folder + L"\\expect.txt")) {
    const std::size_t space = line.rfind(' ');
    if (space != std::string::npos) tolerance[widen(line.substr(0, space))] = std::atoi(line.c_str() + space + 1);
  }
  return tolerance;
}

// Change-now once through the whole list at own size (fit off) over the chosen margin colour: each
// picture of expect.txt must be shown as its ref\NAME.ppm says. The start showed position 1; the
// clicks go from position 2 round to 1. Returns the number of pictures that matched.
int own_size_pass(Run& r, const std::vector<std::wstring>& names) {
  const std::map<std::wstring, int> tolerance = expected_tolerances(r);
  check(!tolerance.empty(), std::to_string(tolerance.size()) + " pictures with the picture each must show");
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  int matched = 0;
  std::string differences;
  for (std::size_t k = 1; k <= names.size(); ++k) {
    const std::wstring& name = names[(1 + k) % names.size()];
    std::string why;
    if (!quiet_change(r, why)) {
      differences += "\n  " + narrow(name) + ": " + why;
      if (!r.program.running()) break;
      continue;
    }
    const auto t = tolerance.find(name);
    if (t == tolerance.end()) continue;
    Ppm want;
    Bitmap b;
    if (!want.load(r.program.folder + L"\\ref\\" + name + L".ppm")) {
      why = "its ref\\" + narrow(name) + ".ppm cannot be read";
    } else if (!b.load(bmp)) {
      why = "no bitmap";
    } else {
      why = compare_own_size(b, want, t->second);
    }
    if (why.empty()) {
      ++matched;
    } else {
      differences += "\n  " + narrow(name) + ": " + why;
    }
  }
  check(differences.empty(), std::to_string(matched) + " of " + std::to_string(tolerance.size()) +
                                 " pictures shown pixel for pixel at their own size over " + hex(kMargin) +
                                 differences);
  return matched;
}

// ---------------------------------------------------------------------------------------------

// Every good file of PngSuite and one PNG with an Exif orientation, at their own size over the
// chosen margin colour.
void formats_pngsuite(Run& r) {
  const std::vector<std::wstring> names = pictures_in_order(r.program.folder);
  if (!check(names.size() > 150, std::to_string(names.size()) + " PngSuite files")) return;
  if (!start_first(r) || !r.open_dialog() || !choose(r, false)) return;
  own_size_pass(r, names);
  r.shot(L"formats_pngsuite.bmp");
  check(r.program.running(), "the program runs on");
  r.quit(false);
}

// The fitted picture against ImageMagick's Catmull-Rom enlargement of the same picture over the
// margin colour. Two cubic filters differ a little next to hard edges, where each cuts its
// overshoot; a fringe is darker than the picture over the margin colour by a large part of the
// margin colour.
void compare_fitted(const Bitmap& b, const Ppm& want, const std::wstring& name) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int most = 0, darker = 0;
  double sum = 0;
  std::string worst;
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      const std::uint32_t got = b.pixel(x, y), expected = want.pixel(x, y);
      const int d = channel_difference(got, expected);
      sum += d;
      most = std::max(most, d);
      for (int shift = 0; shift <= 16; shift += 8) {
        const int dark = static_cast<int>((expected >> shift) & 255) - static_cast<int>((got >> shift) & 255);
        if (dark > darker) {
          darker = dark;
          worst = std::to_string(x) + "," + std::to_string(y) + " is " + hex(got) + ", wanted " + hex(expected);
        }
      }
    }
  }
  const double mean = sum / (static_cast<double>(sw) * sh);
  char figures[96];
  std::snprintf(figures, sizeof figures, "mean difference %.2f, the largest %d, the most darker %d", mean, most,
                darker);
  check(darker <= 8 && most <= 24 && mean < 1.0,
        "fitted " + narrow(name) + " over " + hex(kMargin) +
            ": against the enlargement over the margin colour no pixel darker by more than 8, none off by more "
            "than 24 (" +
            figures + (worst.empty() ? "" : "; the darkest " + worst) + ")");
}

// Fitted: through the list once more, the pictures of fitted.txt compared with their enlargement. A
// picture resampled with the colour of its transparent pixels (black) showing through would differ
// by a hundred levels along its edges. False when a change did not end quietly.
bool fitted_pass(Run& r, const std::vector<std::wstring>& names) {
  click(r.dialog, control_id("Option5"));
  check(eventually([&] { return checked(r.dlg("Option5")); }), "fitting to the screen on");
  std::vector<std::wstring> fitted;
  for (const std::string& line : lines_of(r.program.folder + L"\\fitted.txt")) fitted.push_back(widen(line));
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int compared = 0;
  for (std::size_t k = 1; k <= names.size(); ++k) {
    const std::wstring& name = names[(1 + k) % names.size()];
    std::string why;
    if (!check(quiet_change(r, why), "fitted " + narrow(name) + " ends quietly " + why)) return false;
    if (std::find(fitted.begin(), fitted.end(), name) == fitted.end()) continue;
    Ppm want;
    Bitmap b;
    if (!check(want.load(r.program.folder + L"\\ref\\" + name + L".fitted.ppm") && b.load(bmp) && b.width == sw &&
                   b.height == sh && want.width == sw && want.height == sh,
               "the fitted " + narrow(name) + " and its expected picture have the screen's size"))
      continue;
    ++compared;
    compare_fitted(b, want, name);
  }
  check(compared == static_cast<int>(fitted.size()) && compared > 0,
        std::to_string(compared) + " transparent pictures compared fitted");
  return true;
}

// Transparent PNG and WebP, lossless and lossy WebP, the first frame of an animated WebP and APNG, and
// .PNG, .WEBP, .Webp and .jpeg names: at their own size, then the two transparent pictures fitted to
// the screen, where resampling must not darken their edges.
void formats_transparent(Run& r) {
  const std::vector<std::wstring> names = pictures_in_order(r.program.folder);
  if (!check(names.size() >= 10, std::to_string(names.size()) + " pictures")) return;
  if (!start_first(r) || !r.open_dialog() || !choose(r, false)) return;
  own_size_pass(r, names);
  r.shot(L"formats_transparent_own_size.bmp");
  if (!fitted_pass(r, names)) return;
  r.shot(L"formats_transparent_fitted.bmp");
  r.quit(false);
}

// Every hostile PNG and WebP fixture and the good picture (position 1, which the start shows and the
// last change shows again): the program runs on without a message, a bitmap written is the screen's
// size, and its memory after the pass is what it was.
void formats_hostile(Run& r) {
  const std::vector<std::wstring> names = pictures_in_order(r.program.folder);
  if (!check(names.size() > 50, std::to_string(names.size()) + " pictures")) return;
  if (!start_first(r) || !r.open_dialog() || !choose(r, false)) return;
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The start showed the good picture (position 1): the canvas is there before the memory is read.
  std::string why;
  const Usage before = memory_usage(r.program.pi.hProcess);
  Stamp last = stamp(bmp);
  std::string problems;
  int shown = 0;
  for (std::size_t k = 1; k <= names.size() && r.program.running(); ++k) {
    const std::wstring& name = names[(1 + k) % names.size()];
    if (!quiet_change(r, why)) {
      problems += "\n  " + narrow(name) + ": " + why;
      continue;
    }
    const Stamp now = stamp(bmp);
    if (now == last) continue;
    last = now;
    ++shown;
    Bitmap b;
    if (!b.load(bmp) || b.width != sw || b.height != sh)
      problems += "\n  " + narrow(name) + ": a bitmap not the screen's";
  }
  check(problems.empty() && r.program.running(),
        "change-now through " + std::to_string(names.size() - 1) +
            " hostile PNG, WebP, AVIF and JPEG XL files and the good one: the program runs on without a message (" +
            std::to_string(shown) + " bitmaps written)" + problems);
  Ppm want;
  Bitmap b;
  const auto tolerance = expected_tolerances(r);
  const auto t = tolerance.find(names[1]);
  const std::string good =
      t != tolerance.end() && want.load(r.program.folder + L"\\ref\\" + names[1] + L".ppm") && b.load(bmp)
          ? compare_own_size(b, want, t->second)
          : "no bitmap or expected picture";
  check(good.empty(), "the last change shows " + narrow(names[1]) + " pixel for pixel " + good);
  const Usage after = memory_usage(r.program.pi.hProcess);
  check(after.private_memory() <= before.private_memory() + 8 * 1024 * 1024,
        "its private memory after the pass is within 8 MB of the figure before (" +
            std::to_string(before.private_memory() >> 20) + " -> " + std::to_string(after.private_memory() >> 20) +
            " MB)");
  r.shot(L"formats_hostile.bmp");
  r.quit(false);
}

}  // namespace

ScenarioRegistration formats1(L"formats_pngsuite", formats_pngsuite);
ScenarioRegistration formats2(L"formats_transparent", formats_transparent);
ScenarioRegistration formats3(L"formats_hostile", formats_hostile);
