// The wallpaper on a desk of several monitors: each monitor shows the picture composed for it, and
// the desk changing while the program runs.
#include <algorithm>
#include <cerrno>
#include <tuple>

#include "desk_shown.h"
#include "harness.h"
#include "picture/codecs/decoders.h"
#include "picture/resample.h"

namespace zel::test {
namespace {

using desk::Rule;
using platform::Monitor;

const std::string kDesktop = "HKCU\\Control Panel\\Desktop";

std::vector<std::uint8_t> sz(const std::string& text) {
  std::vector<std::uint8_t> b(text.begin(), text.end());
  b.push_back(0);
  return b;
}
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The desk's bounding box, the primary's top-left corner at (0, 0).
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Box box_of(const std::vector<Monitor>& monitors) {
  Box b;
  for (const Monitor& m : monitors) {
    b.left = std::min(b.left, m.left);
    b.top = std::min(b.top, m.top);
    b.right = std::max(b.right, m.left + m.width);
    b.bottom = std::max(b.bottom, m.top + m.height);
  }
  return b;
}

class MonitorsTest : public ProgramTest {
 protected:
  std::vector<std::uint8_t> bitmap() const { return read_bytes(data("zel_vazu.bmp")); }
  std::vector<std::uint8_t> registry(const std::string& name) { return sys.memory_calls().registry[kDesktop][name]; }
  // Pixel (u, v) of monitor m, read from the bitmap where the system shows it by the rule.
  static std::uint32_t shown(const std::vector<std::uint8_t>& b, Rule rule, const std::vector<Monitor>& monitors,
                             const Monitor& m, int u, int v) {
    const BitmapPixel p = shown_pixel(rule, monitors, bmp_width(b), bmp_height(b), m.left + u, m.top + v);
    return bmp_pixel(b, p.x, p.y);
  }
  // The program on Windows 7 (tiled) or on Windows 8 and later (spanned).
  void on_system_of(Rule rule) { sys.windows_8_or_later = rule == Rule::Span; }
};

// Every monitor shows the flat picture where a screen of its size would have it and the margin
// colour around, read where the system of each version shows it; the bitmap's pixels no monitor
// shows are the margin colour. The registry says how to show it: tiled from the primary's corner
// on Windows 7, spanned over the desk on Windows 8 and later.
struct DeskCase {
  const char* what;
  std::vector<Monitor> monitors;  // the primary at (0, 0)
  int pw, ph;
  bool fit;
};

class DeskCompositionTest : public MonitorsTest, public ::testing::WithParamInterface<std::tuple<DeskCase, Rule>> {};

TEST_P(DeskCompositionTest, EachMonitorShowsThePictureComposedForIt) {
  const auto& [c, rule] = GetParam();
  on_system_of(rule);
  earlier_run();
  picture("p.bmp", c.pw, c.ph, kRed);
  sys.set_monitors(c.monitors);
  auto& z = make();
  z.bg_col = kBlue;
  z.form1.set_fit_on(c.fit);
  z.vazu_c();
  const auto b = bitmap();
  const Box box = box_of(c.monitors);
  ASSERT_EQ(bmp_width(b), box.right - box.left) << c.what;
  ASSERT_EQ(bmp_height(b), box.bottom - box.top) << c.what;
  std::vector<bool> on_a_monitor(static_cast<std::size_t>(bmp_width(b)) * bmp_height(b));
  for (const Monitor& m : c.monitors) {
    const picture::PictureRect r = picture::picture_rect(m.width, m.height, c.pw, c.ph, c.fit);
    const picture::PixelSpan xs = picture::covered_pixels(r.x, r.w, m.width);
    const picture::PixelSpan ys = picture::covered_pixels(r.y, r.h, m.height);
    for (int v = 0; v < m.height; ++v) {
      for (int u = 0; u < m.width; ++u) {
        const bool inside = u >= xs.begin && u < xs.end && v >= ys.begin && v < ys.end;
        ASSERT_EQ(shown(b, rule, c.monitors, m, u, v), inside ? kRed : kBlue)
            << c.what << ": monitor at " << m.left << "," << m.top << ", pixel " << u << "," << v;
        const BitmapPixel p = shown_pixel(rule, c.monitors, bmp_width(b), bmp_height(b), m.left + u, m.top + v);
        on_a_monitor[static_cast<std::size_t>(p.y) * bmp_width(b) + p.x] = true;
      }
    }
  }
  for (int y = 0; y < bmp_height(b); ++y) {
    for (int x = 0; x < bmp_width(b); ++x) {
      if (!on_a_monitor[static_cast<std::size_t>(y) * bmp_width(b) + x]) {
        ASSERT_EQ(bmp_pixel(b, x, y), kBlue) << c.what << ": uncovered " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(registry("TileWallpaper"), sz(rule == Rule::Span ? "0" : "1"));
  EXPECT_EQ(registry("WallpaperStyle"), sz(rule == Rule::Span ? "22" : "0"));
}

INSTANTIATE_TEST_SUITE_P(
    Desks, DeskCompositionTest,
    ::testing::Combine(
        ::testing::Values(
            DeskCase{"a lower monitor right of the primary, fitted",
                     {{0, 0, 64, 48, true}, {64, 0, 40, 30, false}},
                     32,
                     16,
                     true},
            DeskCase{"a lower monitor right of the primary, centred and cut",
                     {{0, 0, 64, 48, true}, {64, 0, 40, 30, false}},
                     50,
                     40,
                     false},
            DeskCase{"left of the primary, negative coordinates",
                     {{0, 0, 64, 48, true}, {-80, 0, 80, 40, false}},
                     32,
                     16,
                     true},
            DeskCase{"above the primary and across its left edge",
                     {{0, 0, 64, 48, true}, {-20, -30, 40, 30, false}},
                     10,
                     20,
                     true},
            DeskCase{"a large one left and a portrait one right of a small primary",
                     {{0, 0, 32, 24, true}, {-64, 0, 64, 36, false}, {32, 0, 27, 48, false}},
                     32,
                     16,
                     true},
            DeskCase{
                "above the primary, centred and cut", {{0, 0, 64, 48, true}, {8, -40, 48, 40, false}}, 50, 40, false},
            DeskCase{
                "below the primary with a gap, fitted", {{0, 0, 64, 48, true}, {10, 58, 40, 30, false}}, 32, 16, true},
            DeskCase{"portrait monitors, a picture larger than both, centred",
                     {{0, 0, 30, 50, true}, {30, 10, 24, 40, false}},
                     40,
                     60,
                     false},
            DeskCase{"portrait, left of and above the primary with a gap, fitted",
                     {{0, 0, 30, 50, true}, {-34, -12, 24, 40, false}},
                     32,
                     16,
                     true}),
        ::testing::Values(Rule::Tile, Rule::Span)));

// With a BMP, which decodes at its own size whatever is asked, each monitor's part of the desk is
// byte for byte the bitmap a screen of its size alone would get.
class MonitorsOnEachSystemTest : public MonitorsTest, public ::testing::WithParamInterface<Rule> {};

TEST_P(MonitorsOnEachSystemTest, EachMonitorsPartIsTheOneScreenCompositionOfItsSize) {
  on_system_of(GetParam());
  earlier_run();
  const auto bytes = make_bmp(37, 23, [](int x, int y) { return static_cast<std::uint32_t>(x * 7 | (y * 11) << 8); });
  write_bytes(folder.path() / "g.bmp", bytes);
  const std::vector<Monitor> monitors{{0, 0, 64, 48, true}, {-50, -40, 50, 40, false}, {64, 20, 30, 44, false}};
  sys.set_monitors(monitors);
  auto& z = make();
  z.bg_col = 0x336699;
  z.form1.set_fit_on(true);
  z.vazu_c();
  const auto b = bitmap();
  for (const Monitor& m : monitors) {
    picture::Canvas alone;
    alone.resize(m.width, m.height);
    alone.fill(0, 0, m.width - 1, m.height - 1, 0x336699);
    auto pic = picture::codecs::open_picture(bytes);
    const picture::PictureRect r = picture::picture_rect(m.width, m.height, 37, 23, true);
    ASSERT_TRUE(alone.draw(*pic, r.x, r.y, r.w, r.h));
    for (int v = 0; v < m.height; ++v) {
      for (int u = 0; u < m.width; ++u) {
        const std::uint8_t* p = alone.image().row(v) + u * 3;
        const std::uint32_t expected = p[2] | (p[1] << 8) | (p[0] << 16);
        ASSERT_EQ(shown(b, GetParam(), monitors, m, u, v), expected)
            << "monitor at " << m.left << "," << m.top << ", " << u << "," << v;
      }
    }
  }
}

TEST_F(MonitorsTest, ThePictureIsDecodedOnceForTheLargestMonitor) {
  earlier_run();
  picture("p.bmp", 32, 16, kRed);
  sys.set_monitors({{0, 0, 40, 30, true}, {40, 0, 64, 48, false}, {-20, 0, 20, 40, false}});
  auto& z = make();
  z.form1.set_fit_on(true);
  z.vazu_c();
  // Fitted: 40 x 20, 64 x 32 and 20 x 10.
  ASSERT_EQ(sys.decodes.size(), 1u);
  EXPECT_EQ(sys.decodes[0].width, 64);
  EXPECT_EQ(sys.decodes[0].height, 32);
}

INSTANTIATE_TEST_SUITE_P(Systems, MonitorsOnEachSystemTest, ::testing::Values(Rule::Tile, Rule::Span));

TEST_P(MonitorsOnEachSystemTest, OneMonitorLeavesTheStyleAloneAndTilingOff) {
  on_system_of(GetParam());
  earlier_run();
  picture("p.bmp", 8, 8, kRed);
  sys.memory_calls().registry[kDesktop]["WallpaperStyle"] = sz("10");
  sys.set_monitors({{0, 0, 64, 48, true}});
  start();
  EXPECT_EQ(sys.memory_calls().reg_log,
            (std::vector<std::string>{"open Control Panel\\Desktop", "set TileWallpaper", "close"}));
  EXPECT_EQ(registry("TileWallpaper"), sz("0"));
  EXPECT_EQ(registry("WallpaperStyle"), sz("10"));
  EXPECT_EQ(bmp_width(bitmap()), 64);
  EXPECT_EQ(bmp_height(bitmap()), 48);
  EXPECT_FALSE(std::filesystem::exists(data("zel_style.dat")));
}

// The user's style ("10", fill) gives way to the program's while the desk has several monitors and
// comes back with one; the style file keeps it meanwhile, written before the registry, and the
// style is written before the wallpaper is handed over.
TEST_P(MonitorsOnEachSystemTest, TheUsersStyleComesBackWhenTheDeskIsOneMonitorAgain) {
  const bool span = GetParam() == Rule::Span;
  on_system_of(GetParam());
  earlier_run();
  picture("p.bmp", 8, 8, kRed);
  auto& calls = sys.memory_calls();
  calls.registry[kDesktop]["WallpaperStyle"] = sz("10");
  calls.registry[kDesktop]["TileWallpaper"] = sz("0");
  // The registry as it stands when the style file is written.
  std::vector<std::uint8_t> style_at_keeping;
  sys.posix_files().fault = [&](platform::memory::FileCall call, const std::string& path) {
    if (call == platform::memory::FileCall::Create && path.ends_with("zel_style.dat")) {
      style_at_keeping = registry("WallpaperStyle");
    }
    return 0;
  };
  sys.set_monitors({{0, 0, 64, 48, true}, {64, 0, 64, 48, false}});
  auto& z = start();
  EXPECT_EQ(registry("WallpaperStyle"), sz(span ? "22" : "0"));
  EXPECT_EQ(registry("TileWallpaper"), sz(span ? "0" : "1"));
  EXPECT_EQ(read_bytes(data("zel_style.dat")), bytes("10\r\n0\r\n"));
  EXPECT_EQ(style_at_keeping, sz("10")) << "the file is written before the program's style";
  const auto style_set = std::find(calls.reg_log.begin(), calls.reg_log.end(), "set WallpaperStyle");
  const auto tile_set = std::find(calls.reg_log.begin(), calls.reg_log.end(), "set TileWallpaper");
  EXPECT_LT(style_set, tile_set);
  EXPECT_EQ(calls.log.back(), "SystemParametersInfoA");

  z.vazu_c();  // a second change keeps the user's style, not the program's
  EXPECT_EQ(read_bytes(data("zel_style.dat")), bytes("10\r\n0\r\n"));
  sys.change_monitors({{0, 0, 64, 48, true}});
  z.Timer3.user_tick();
  EXPECT_EQ(registry("WallpaperStyle"), sz("10"));
  EXPECT_EQ(registry("TileWallpaper"), sz("0"));
  EXPECT_EQ(bmp_width(bitmap()), 64);
  EXPECT_TRUE(read_bytes(data("zel_style.dat")).empty()) << "given back";

  // Once given back, later changes on one monitor leave it alone again.
  calls.reg_log.clear();
  z.vazu_c();
  EXPECT_EQ(calls.reg_log, (std::vector<std::string>{"open Control Panel\\Desktop", "set TileWallpaper", "close"}));
}

// How the program ended on several monitors, and the desk at its next start: where it is one monitor
// the registry holds the user's own values again, where it is still several the style file keeps
// them (the registry the program's values). The settings file stays its 40 bytes.
enum class Ending { Quit, Crash, SignOut };

class StyleAcrossRunsTest : public MonitorsTest,
                            public ::testing::WithParamInterface<std::tuple<Ending, bool, Rule>> {};

TEST_P(StyleAcrossRunsTest, TheUsersValuesAreGivenBackAtTheNextStartOnOneMonitor) {
  const auto [ending, several_next, rule] = GetParam();
  const std::vector<Monitor> two{{0, 0, 64, 48, true}, {-40, 0, 40, 30, false}};
  on_system_of(rule);
  earlier_run();
  picture("p.bmp", 8, 8, kRed);
  sys.memory_calls().registry[kDesktop]["WallpaperStyle"] = sz("6");
  sys.memory_calls().registry[kDesktop]["TileWallpaper"] = sz("0");
  sys.set_monitors(two);
  start();
  ASSERT_EQ(read_bytes(data("zel_style.dat")), bytes("6\r\n0\r\n"));
  switch (ending) {
    case Ending::Quit:
      app->unload();
      break;
    case Ending::Crash:
      app.reset();
      break;
    case Ending::SignOut:
      sys.end_session();
      break;
  }
  ASSERT_NE(registry("WallpaperStyle"), sz("6")) << "the program's value left behind";

  platform::memory::MemoryPlatform next(folder.str());
  next.windows_8_or_later = sys.windows_8_or_later;
  next.memory_calls().registry = sys.memory_calls().registry;
  next.set_monitors(several_next ? two : std::vector<Monitor>{{0, 0, 64, 48, true}});
  zel_vazu again(next);
  again.start();
  auto& values = next.memory_calls().registry[kDesktop];
  if (several_next) {
    EXPECT_EQ(values["WallpaperStyle"], sz(rule == Rule::Span ? "22" : "0"));
    EXPECT_EQ(values["TileWallpaper"], sz(rule == Rule::Span ? "0" : "1"));
    EXPECT_EQ(read_bytes(data("zel_style.dat")), bytes("6\r\n0\r\n"));
  } else {
    EXPECT_EQ(values["WallpaperStyle"], sz("6"));
    EXPECT_EQ(values["TileWallpaper"], sz("0"));
    EXPECT_TRUE(read_bytes(data("zel_style.dat")).empty());
  }
  EXPECT_EQ(read_bytes(data("zel_vazu.dat")).size(), 40u);
}

INSTANTIATE_TEST_SUITE_P(Endings, StyleAcrossRunsTest,
                         ::testing::Combine(::testing::Values(Ending::Quit, Ending::Crash, Ending::SignOut),
                                            ::testing::Bool(), ::testing::Values(Rule::Tile, Rule::Span)));

// What an earlier run kept is given back at a start on one monitor before any change, so with no
// picture to set as well: both values, the tiling the user had among them.
TEST_F(MonitorsTest, TheStartGivesBackWhatAnEarlierRunKeptEvenWithoutAPicture) {
  earlier_run();
  write_bytes(data("zel_style.dat"), bytes("2\r\n1\r\n"));
  sys.memory_calls().registry[kDesktop]["WallpaperStyle"] = sz("22");
  sys.memory_calls().registry[kDesktop]["TileWallpaper"] = sz("0");
  start();
  ASSERT_FALSE(message_texts().empty());
  EXPECT_EQ(message_texts().front(), no_picture_message());
  EXPECT_EQ(registry("WallpaperStyle"), sz("2"));
  EXPECT_EQ(registry("TileWallpaper"), sz("1"));
  EXPECT_TRUE(read_bytes(data("zel_style.dat")).empty());
}

// A style file of another form keeps nothing: a start on one monitor leaves the registry and the
// file alone, and the first change on several monitors keeps what the registry holds then, which
// comes back with one monitor.
class BrokenStyleFileTest : public MonitorsTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BrokenStyleFileTest, IsTreatedAsAbsent) {
  earlier_run();
  picture("p.bmp", 8, 8, kRed);
  write_bytes(data("zel_style.dat"), bytes(GetParam()));
  sys.memory_calls().registry[kDesktop]["WallpaperStyle"] = sz("10");
  sys.memory_calls().registry[kDesktop]["TileWallpaper"] = sz("0");
  auto& z = start();
  EXPECT_EQ(registry("WallpaperStyle"), sz("10"));
  EXPECT_EQ(read_bytes(data("zel_style.dat")), bytes(GetParam()));
  sys.change_monitors({{0, 0, 64, 48, true}, {64, 0, 40, 30, false}});
  z.Timer3.user_tick();
  EXPECT_EQ(registry("WallpaperStyle"), sz("0"));
  EXPECT_EQ(read_bytes(data("zel_style.dat")), bytes("10\r\n0\r\n"));
  sys.change_monitors({{0, 0, 64, 48, true}});
  z.Timer3.user_tick();
  EXPECT_EQ(registry("WallpaperStyle"), sz("10"));
  EXPECT_TRUE(z.running());
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenStyleFileTest,
                         ::testing::Values(std::string("10"), std::string("10\r\n"), std::string("10\r\n0"),
                                           std::string("10\n0\n"), std::string("10\r\n0\r\nextra\r\n"),
                                           std::string("\r\n\r\n"), std::string("1\0\r\n0\r\n", 7),
                                           std::string(65, '1') + "\r\n0\r\n", std::string("\xff\xfe\x01\x02", 4)));

// Values the registry does not hold, or holds empty, are kept as "0", as the system reads them, and
// come back so from memory and from the file alike.
TEST_F(MonitorsTest, MissingOrEmptyValuesAreKeptAsTheSystemReadsThem) {
  earlier_run();
  picture("p.bmp", 8, 8, kRed);
  sys.memory_calls().registry[kDesktop]["TileWallpaper"] = sz("");
  sys.set_monitors({{0, 0, 64, 48, true}, {64, 0, 40, 30, false}});
  auto& z = start();
  EXPECT_EQ(read_bytes(data("zel_style.dat")), bytes("0\r\n0\r\n"));
  sys.change_monitors({{0, 0, 64, 48, true}});
  z.Timer3.user_tick();
  EXPECT_EQ(registry("WallpaperStyle"), sz("0"));
  EXPECT_EQ(registry("TileWallpaper"), sz("0"));
}

// A style file that cannot be written leaves the values in memory, given back while the program
// runs; one that is there but cannot be read is never replaced: the next start gives back what it
// keeps.
TEST_F(MonitorsTest, AStyleFileThatCannotBeWrittenOrReadLosesNothing) {
  earlier_run();
  picture("p.bmp", 8, 8, kRed);
  sys.memory_calls().registry[kDesktop]["WallpaperStyle"] = sz("10");
  sys.posix_files().fail_write_paths.insert(folder.str() + "\\zel\\zel_style.dat");
  sys.set_monitors({{0, 0, 64, 48, true}, {64, 0, 40, 30, false}});
  auto& z = start();
  EXPECT_EQ(registry("WallpaperStyle"), sz("0"));
  EXPECT_FALSE(std::filesystem::exists(data("zel_style.dat")));
  EXPECT_FALSE(sys.debug_output.empty());
  sys.change_monitors({{0, 0, 64, 48, true}});
  z.Timer3.user_tick();
  EXPECT_EQ(registry("WallpaperStyle"), sz("10"));
  app.reset();

  // An earlier run kept "6"; this one cannot read the file and finds the program's values.
  write_bytes(data("zel_style.dat"), bytes("6\r\n0\r\n"));
  sys.posix_files().fail_write_paths.clear();
  sys.memory_calls().registry[kDesktop]["WallpaperStyle"] = sz("0");
  sys.memory_calls().registry[kDesktop]["TileWallpaper"] = sz("1");
  sys.posix_files().fault = [](platform::memory::FileCall call, const std::string& path) {
    return call == platform::memory::FileCall::Open && path.ends_with("zel_style.dat") ? EACCES : 0;
  };
  sys.set_monitors({{0, 0, 64, 48, true}, {64, 0, 40, 30, false}});
  auto& y = make();
  y.vazu_c();
  sys.set_monitors({{0, 0, 64, 48, true}});
  y.vazu_c();
  EXPECT_EQ(read_bytes(data("zel_style.dat")), bytes("6\r\n0\r\n"));
  sys.posix_files().fault = nullptr;
  start();
  EXPECT_EQ(registry("WallpaperStyle"), sz("6"));
  EXPECT_EQ(registry("TileWallpaper"), sz("0"));
  EXPECT_TRUE(read_bytes(data("zel_style.dat")).empty());
}

class DisplayChangeTest : public MonitorsTest {
 protected:
  const std::vector<Monitor> two{{0, 0, 64, 48, true}, {64, 0, 40, 30, false}};
  const std::vector<Monitor> three{{0, 0, 64, 48, true}, {64, 0, 40, 30, false}, {-30, 0, 30, 40, false}};

  zel_vazu& started() {
    earlier_run();
    picture("a.bmp", 16, 8, kRed);
    picture("b.bmp", 8, 16, kBlue);
    return start();
  }
};

TEST_F(DisplayChangeTest, TheCurrentPictureIsComposedAgainWithoutMovingOnOrWritingTheSettings) {
  auto& z = started();
  const std::int32_t position = z.i;
  const std::string current = sys.pictures_loaded.back();
  const auto settings = read_bytes(data("zel_vazu.dat"));
  const int writes = sys.posix_files().writes;
  const std::size_t wallpapers = sys.memory_calls().wallpaper.size();
  const std::size_t messages = sys.messages.size();

  sys.change_monitors(two);
  EXPECT_TRUE(z.Timer3.enabled());
  EXPECT_EQ(bmp_width(bitmap()), 64) << "composed at the tick, not inside the system's message";
  z.Timer3.user_tick();

  EXPECT_FALSE(z.Timer3.enabled());
  EXPECT_EQ(bmp_width(bitmap()), 104);
  EXPECT_EQ(bmp_height(bitmap()), 48);
  EXPECT_EQ(z.i, position);
  EXPECT_EQ(sys.pictures_loaded.back(), current);
  EXPECT_EQ(sys.posix_files().writes, writes + 2) << "the bitmap, and the style file at the first change onto several";
  EXPECT_EQ(read_bytes(data("zel_vazu.dat")), settings);
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), wallpapers + 1);
  EXPECT_EQ(registry("TileWallpaper"), sz("1"));
  EXPECT_EQ(sys.messages.size(), messages);
}

TEST_F(DisplayChangeTest, ABurstOfDisplayMessagesEndsInOneComposition) {
  auto& z = started();
  const int writes = sys.posix_files().writes;
  const std::size_t loads = sys.pictures_loaded.size();
  sys.change_monitors(two);
  sys.change_monitors(three);
  sys.change_monitors(three);
  z.Timer3.user_tick();
  z.Timer3.user_tick();
  // The bitmap, and the style file keeping the user's values.
  EXPECT_EQ(sys.posix_files().writes, writes + 2);
  EXPECT_EQ(sys.pictures_loaded.size(), loads + 1);
  EXPECT_EQ(bmp_width(bitmap()), 134);
  // A message that leaves the monitors as they were (another colour depth) composes nothing.
  sys.change_monitors(three);
  z.Timer3.user_tick();
  EXPECT_EQ(sys.posix_files().writes, writes + 2);
}

TEST_F(DisplayChangeTest, WhileABoxIsOpenTheCompositionWaitsForTheFirstTickAfterIt) {
  auto& z = started();
  const int writes = sys.posix_files().writes;
  sys.answers.push_back(platform::MsgResult::Cancel);
  sys.while_open = [&] {
    sys.change_monitors(two);
    z.Timer3.user_tick();
    z.Timer3.user_tick();
  };
  z.quit_requested();
  EXPECT_EQ(sys.posix_files().writes, writes) << "nothing composed inside the box";
  EXPECT_TRUE(z.Timer3.enabled());
  z.Timer3.user_tick();
  EXPECT_EQ(sys.posix_files().writes, writes + 2) << "the bitmap and the style file";
  EXPECT_EQ(bmp_width(bitmap()), 104);
}

TEST_F(DisplayChangeTest, WithoutAPictureOnTheDesktopOrWithItGoneNothingHappens) {
  earlier_run();
  auto& z = start();  // no picture: the message, no wallpaper
  const std::size_t messages = sys.messages.size();
  sys.change_monitors(two);
  z.Timer3.user_tick();
  EXPECT_EQ(sys.messages.size(), messages);
  EXPECT_TRUE(sys.memory_calls().wallpaper.empty());

  picture("a.bmp", 16, 8, kRed);
  z.vazu_c();
  std::filesystem::remove(folder.path() / "a.bmp");
  const auto before = bitmap();
  sys.change_monitors(three);
  z.Timer3.user_tick();
  EXPECT_EQ(bitmap(), before);
  EXPECT_EQ(sys.messages.size(), messages);
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 1u);
}

// The dialog and the memo window stand at the primary monitor's corner whatever lies left of or
// above it.
TEST_F(MonitorsTest, TheWindowsArePlacedOnThePrimaryMonitor) {
  earlier_run();
  sys.screen = {1920, 1080};
  auto& z = start();
  const toolkit::Bounds dialog = sys.pixels(z.form1.window), memo = sys.pixels(z.memo.window);
  sys.change_monitors({{0, 0, 1920, 1080, true}, {-2560, -400, 2560, 1440, false}, {1920, 0, 1080, 1920, false}});
  z.Timer3.user_tick();
  z.form1.place();
  z.memo.place();
  EXPECT_EQ(sys.pixels(z.form1.window).left, dialog.left);
  EXPECT_EQ(sys.pixels(z.form1.window).top, dialog.top);
  EXPECT_EQ(sys.pixels(z.memo.window).left, memo.left);
  EXPECT_EQ(sys.pixels(z.memo.window).top, memo.top);
}

}  // namespace
}  // namespace zel::test
