// The wallpaper change: the choice of picture, the canvas, the bitmap and the desktop calls.
#include <algorithm>
#include <cmath>

#include "harness.h"

namespace zel::test {
namespace {

// Tests run a wallpaper change through vazu_c and judge it by what it leaves behind: the position
// in z.i, the bitmap in zel_vazu.bmp, the messages and the desktop calls recorded by the in-memory
// platform. A typical test fills a temporary folder, makes the program, sets its options or
// position, runs the change and reads the results back. Two table suites cover the choice of
// position and the rectangle where a picture lands; the other tests cover the calls, the file
// types and the failures. The position moves on before the picture is shown, so some tests start
// at -1 to get the first one.
class WallpaperTest : public ProgramTest {
 protected:
  // Read from disk again on each call, so a test that compares two changes must keep the first
  // result in a variable before it runs the second.
  std::vector<std::uint8_t> bitmap() const { return read_bytes(data("zel_vazu.bmp")); }
};

struct SelectionCase {
  const char* what;
  int n;
  int i_before;
  bool random_on;
  // Handed out from the front as the change asks for random numbers. The first is the coin between
  // in order and random, and it is used up even with random change off.
  std::vector<double> draws;
  int expected;
  // Pins how many numbers the change takes, which the chosen position alone would not show.
  std::size_t draws_left;
};

class SelectionTest : public WallpaperTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, ChoosesThePosition) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  earlier_run();
  for (int k = 0; k < c.n; ++k) picture(std::string(1, static_cast<char>('a' + k)) + ".bmp", 4, 4, 0x10u * k);
  auto& z = make();
  z.i = c.i_before;
  z.form1.set_random_change_on(c.random_on);
  sys.random_values.assign(c.draws.begin(), c.draws.end());
  z.vazu_c();
  EXPECT_EQ(z.i, c.expected);
  EXPECT_EQ(z.File1.list_index(), c.expected);
  EXPECT_EQ(sys.random_values.size(), c.draws_left);
  // The chosen picture must also reach the desktop, exactly once.
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 1u);
}

// In order means i + 1, or 0 when that falls outside 0 to n - 1: from 7 or -4 with three pictures
// the result is 0. With random on, a coin of 0.7 keeps the order and 0.2 picks at random, where a
// draw d gives the whole part of d * n. For n = 4 and position 1, 0.3 gives 1 twice and is drawn
// again, then 0.9 gives 3. The redraws stop at twelve, so a single picture cannot loop for ever:
// one coin and twelve draws make 13, which leaves one of the 14 in the last row.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionTest,
    ::testing::Values(
        SelectionCase{"in order: the next one", 3, 0, false, {0.1}, 1, 0},
        SelectionCase{"in order: wraps at the end", 3, 2, false, {0.9}, 0, 0},
        SelectionCase{"a position beyond a shrunk list wraps", 3, 7, false, {0.9}, 0, 0},
        SelectionCase{"a negative position wraps too", 3, -4, false, {0.9}, 0, 0},
        SelectionCase{"n = 1 in order always 0", 1, 0, false, {0.3}, 0, 0},
        SelectionCase{"random on, coin 1: in order", 4, 0, true, {0.7}, 1, 0},
        SelectionCase{"random on, coin 0: a random one", 4, 0, true, {0.2, 0.5}, 2, 0},
        SelectionCase{"random draws again while it hits the current one", 4, 1, true, {0.2, 0.3, 0.3, 0.9}, 3, 0},
        SelectionCase{"n = 1 random: twelve draws, then 0", 1, 0, true, std::vector<double>(13, 0.1), 0, 0},
        SelectionCase{"the twelfth draw is taken even when it is the current one", 2, 0, true,
                      std::vector<double>(14, 0.1), 0, 1}));

// A random pick can also land on the next position, so the share in order is above one half: 1/2 +
// 1/2 * 1/9, or about 222 of 400 changes among ten pictures. The bounds 160 and 260 leave wide
// room for chance. Staying on the same picture would take twelve hits in a row on the current one,
// about one in 10^12 for each random pick.
TEST_F(WallpaperTest, RandomChangeTakesAboutHalfInOrder) {
  earlier_run();
  for (int k = 0; k < 10; ++k) picture(std::string("p").append(std::to_string(k)).append(".bmp"), 2, 2, 0);
  auto& z = make();
  z.form1.set_random_change_on(true);
  int in_order = 0, same = 0;
  for (int k = 0; k < 400; ++k) {
    const int before = z.i;
    z.vazu_c();
    in_order += z.i == (before + 1) % 10;
    same += z.i == before;
  }
  EXPECT_GT(in_order, 160);
  EXPECT_LT(in_order, 260);
  EXPECT_EQ(same, 0);
}

TEST_F(WallpaperTest, NoPictureShowsTheMessageAndChangesNothing) {
  earlier_run();
  // The folder is not empty, but its one file has no picture name, so the list still comes out
  // empty.
  write_bytes(folder.path() / "notes.txt", {'x'});
  auto& z = make();
  z.vazu_c();
  // An assertion that stops the test here, because the lines below index the first message.
  ASSERT_EQ(sys.messages.size(), 1u);
  EXPECT_EQ(sys.messages[0].text, no_picture_message());
  EXPECT_EQ(sys.messages[0].buttons, platform::MsgButtons::Ok);
  EXPECT_EQ(sys.messages[0].icon, platform::MsgIcon::None);
  EXPECT_EQ(sys.messages[0].caption, "zel_vazu");
  EXPECT_TRUE(sys.memory_calls().wallpaper.empty());
  EXPECT_FALSE(std::filesystem::exists(data("zel_vazu.bmp")));
  EXPECT_FALSE(std::filesystem::exists(data("zel_vazu.dat")));
}

TEST_F(WallpaperTest, SetsTilingOffThenTheWallpaper) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  make().vazu_c();
  auto& calls = sys.memory_calls();
  // The registry value is written and its key closed before the wallpaper call, so tiling is
  // already off when the desktop takes the new bitmap.
  const std::vector<std::string> expected_log{"RegOpenKeyExA", "RegSetValueExA", "RegCloseKey",
                                              "SystemParametersInfoA"};
  EXPECT_EQ(calls.log, expected_log);
  EXPECT_EQ(calls.reg_log, (std::vector<std::string>{"open Control Panel\\Desktop", "set TileWallpaper", "close"}));
  // The stored value is text: the character 0 followed by its terminating zero, two bytes in all.
  EXPECT_EQ(calls.registry["HKCU\\Control Panel\\Desktop"]["TileWallpaper"], (std::vector<std::uint8_t>{'0', 0}));
  ASSERT_EQ(calls.wallpaper.size(), 1u);
  EXPECT_EQ(calls.wallpaper[0].action, 20u);
  EXPECT_EQ(calls.wallpaper[0].param, 0u);
  EXPECT_EQ(calls.wallpaper[0].flags, 3u);
  EXPECT_EQ(calls.wallpaper[0].path, folder.str() + "\\zel\\zel_vazu.bmp");
  EXPECT_FALSE(calls.wallpaper[0].wide);
}

// Failing to turn tiling off does not stop the change. Without an open key there is nothing to
// write to or close, so the log goes straight from the failed open to the wallpaper call.
TEST_F(WallpaperTest, AKeyThatDoesNotOpenIsNeitherWrittenNorClosedButTheWallpaperIsSet) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  sys.memory_calls().unopenable_keys.insert("Control Panel\\Desktop");
  make().vazu_c();
  auto& calls = sys.memory_calls();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"RegOpenKeyExA", "SystemParametersInfoA"}));
  EXPECT_TRUE(calls.registry.empty());
}

// The folder name decides the call: a path that the platform's code page can hold goes out
// converted through the narrow call, even when it is not ASCII, and any other goes out unconverted
// through the wide one.
TEST(WallpaperPathTest, APathOutsideTheCodePageGoesThroughTheWideCall) {
  struct Case {
    const char* folder_name;
    bool wide;
  } cases[] = {{"壁紙フォルダ", false}, {"photos", false}, {"фото🌸", true}};
  for (const auto& c : cases) {
    TempFolder root;
    const auto dir = root.path() / c.folder_name;
    // Also creates the folder above it, which the next line needs for the picture.
    std::filesystem::create_directories(dir / "zel");
    write_bytes(dir / "a.bmp", make_bmp(4, 4, 0xFFu));
    platform::memory::MemoryPlatform sys(dir.string());
    sys.screen = {8, 8};
    zel_vazu z(sys);
    z.vazu_c();
    auto& calls = sys.memory_calls();
    ASSERT_EQ(calls.wallpaper.size(), 1u) << c.folder_name;
    EXPECT_EQ(calls.wallpaper[0].wide, c.wide) << c.folder_name;
    const std::string path = dir.string() + "\\zel\\zel_vazu.bmp";
    // Only the chosen side of the conditional is evaluated, so the conversion result is
    // dereferenced just for paths expected to fit the code page.
    EXPECT_EQ(calls.wallpaper[0].path, c.wide ? path : *sys.to_ansi(path)) << c.folder_name;
  }
}

// A failed load still moves the position, or the next change would meet the same bad file again.
// It writes no bitmap, makes no wallpaper call and shows no message.
TEST_F(WallpaperTest, PicturesThatDoNotLoadLeaveEverythingAsItWasAndTheNextChangeMovesPast) {
  earlier_run();
  picture("a.bmp", 4, 4, 0x0000FF);
  write_bytes(folder.path() / "b.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0});
  write_bytes(folder.path() / "c.gif", {'G', 'I', 'F', '8', '9', 'a', 0xFF});
  auto bmp = make_bmp(16, 16, 0x00FF00u);
  bmp.resize(bmp.size() / 3);  // truncated in the pixel data
  write_bytes(folder.path() / "d.bmp", bmp);
  write_bytes(folder.path() / "e.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  auto& z = make();
  z.i = -1;
  z.vazu_c();  // a.bmp
  ASSERT_EQ(z.i, 0);
  // The bitmap of a.bmp is the yardstick: after each of the four failures the file must still hold
  // these same bytes.
  const auto shown = bitmap();
  for (int expected = 1; expected <= 4; ++expected) {
    z.vazu_c();
    EXPECT_EQ(z.i, expected);
    EXPECT_EQ(bitmap(), shown) << "position " << expected;
    EXPECT_EQ(sys.memory_calls().wallpaper.size(), 1u) << "position " << expected;
  }
  EXPECT_TRUE(sys.messages.empty());
  z.vazu_c();  // wraps to a.bmp again
  EXPECT_EQ(z.i, 0);
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 2u);
}

TEST_F(WallpaperTest, AJpegIsListedUnderEachOfItsNamesAndToldByItsBytes) {
  // Photos are saved as .jpeg, .jpe and .jfif as well as .jpg, in either case. They join the one
  // list in its order; what a file is, its first bytes tell, whatever the name.
  earlier_run();
  const auto jpeg = read_bytes(std::filesystem::path(ZEL_FIXTURES_DIR) / "pictures" / "samp-420.jpg");
  write_bytes(folder.path() / "a.JPEG", jpeg);
  write_bytes(folder.path() / "b.jpe", jpeg);
  picture("c.bmp", 8, 8, 0x00FF00);
  write_bytes(folder.path() / "d.Jfif", make_bmp(8, 8, 0x0000FFu));  // a BMP under a JPEG's name
  write_bytes(folder.path() / "e.jpeg.txt", jpeg);
  write_bytes(folder.path() / "f.jfi", jpeg);
  write_bytes(folder.path() / "g.jpg_", jpeg);
  auto& z = make();
  z.i = -1;
  // A centred or fitted picture covers the middle of the screen, so the pixel there tells which
  // picture was drawn without knowing its rectangle.
  const int screen_centre_x = sys.screen.width / 2, screen_centre_y = sys.screen.height / 2;
  for (int expected = 0; expected < 4; ++expected) {
    z.vazu_c();
    EXPECT_EQ(z.i, expected);
    // The position moves even when a picture fails to load; only the growing count of wallpaper
    // calls proves that each one was decoded and shown.
    EXPECT_EQ(sys.memory_calls().wallpaper.size(), static_cast<std::size_t>(expected + 1)) << "position " << expected;
  }
  // The last three names stay out: an extension must match as a whole and stand at the end.
  EXPECT_EQ(z.File1.list_count(), 4);
  EXPECT_EQ(bmp_pixel(bitmap(), screen_centre_x, screen_centre_y), 0x0000FFu);  // d.Jfif, the BMP it is
  z.vazu_c();                                                                   // wraps to a.JPEG
  EXPECT_EQ(z.i, 0);
  EXPECT_TRUE(sys.messages.empty());
}

TEST_F(WallpaperTest, PngAndWebpPicturesJoinTheListInEitherCase) {
  // A folder of PNG and WebP pictures only: they are listed and shown, no "no pictures" message.
  earlier_run();
  const auto fixtures = std::filesystem::path(ZEL_FIXTURES_DIR);
  write_bytes(folder.path() / "a.PNG", read_bytes(fixtures / "pngsuite" / "basn2c08.png"));
  write_bytes(folder.path() / "b.webp", read_bytes(fixtures / "pillow" / "hopper.webp"));
  write_bytes(folder.path() / "c.png.txt", read_bytes(fixtures / "pngsuite" / "basn2c08.png"));
  write_bytes(folder.path() / "d.Webp", make_bmp(8, 8, 0x0000FFu));  // a BMP under a WebP's name
  auto& z = make();
  z.i = -1;
  for (int expected = 0; expected < 3; ++expected) {
    z.vazu_c();
    EXPECT_EQ(z.i, expected);
    EXPECT_EQ(sys.memory_calls().wallpaper.size(), static_cast<std::size_t>(expected + 1)) << "position " << expected;
  }
  // c.png.txt is not counted, since only the end of the name is looked at.
  EXPECT_EQ(z.File1.list_count(), 3);
  EXPECT_EQ(bmp_pixel(bitmap(), sys.screen.width / 2, sys.screen.height / 2), 0x0000FFu);  // d.Webp, the BMP it is
  EXPECT_TRUE(sys.messages.empty());
}

// The desktop is told about the bitmap only after it has been written; otherwise it would be
// pointed at a file that is not there.
TEST_F(WallpaperTest, ABitmapThatCannotBeWrittenEndsTheChangeQuietly) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  sys.posix_files().fail_writes = true;
  auto& z = make();
  z.vazu_c();
  EXPECT_TRUE(sys.memory_calls().wallpaper.empty());
  EXPECT_TRUE(sys.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(data("zel_vazu.bmp")));
}

// Canvas checks: a 64 x 48 screen, blue margins, flat pictures.
struct GeometryCase {
  const char* what;
  int pw, ph;
  // On scales the picture to the largest size that fits the screen with its shape kept; off draws
  // it at its own size in the middle.
  bool fit;
  int left, top, right, bottom;  // where the picture lands, inclusive
};

class GeometryTest : public WallpaperTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryTest, PictureLandsInItsRectangleWithMarginsAround) {
  const auto& c = GetParam();
  earlier_run();
  picture("p.bmp", c.pw, c.ph, 0x0000FF);  // red
  auto& z = make();
  z.bg_col = 0xFF0000;  // blue
  z.form1.set_fit_on(c.fit);
  z.vazu_c();
  const auto b = bitmap();
  // The size is checked first because the loops below read pixels by fixed 64 x 48 coordinates.
  ASSERT_EQ(bmp_width(b), 64);
  ASSERT_EQ(bmp_height(b), 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
      ASSERT_EQ(bmp_pixel(b, x, y), inside ? 0x0000FFu : 0xFF0000u) << c.what << " at " << x << "," << y;
    }
  }
}

// Centred, 20 x 10 starts at (64 - 20) / 2 = 22 and (48 - 10) / 2 = 19 and ends at 41 and 28.
// Fitted, the smaller of the two ratios is the scale: 32 x 16 allows 2 across and 3 down, so it
// becomes 64 x 32 with 8 rows above and below. 640 x 120 allows 0.1 and 0.4, so it becomes 64 x 12
// in rows 18 to 29.
INSTANTIATE_TEST_SUITE_P(
    Table, GeometryTest,
    ::testing::Values(GeometryCase{"centred smaller: margins on all sides", 20, 10, false, 22, 19, 41, 28},
                      GeometryCase{"centred larger: fills the screen", 100, 60, false, 0, 0, 63, 47},
                      GeometryCase{"fitted landscape: bands above and below", 32, 16, true, 0, 8, 63, 39},
                      GeometryCase{"fitted portrait: bands left and right", 10, 20, true, 20, 0, 43, 47},
                      GeometryCase{"fitted smaller of the screen's shape: enlarged to fill", 16, 12, true, 0, 0, 63,
                                   47},
                      GeometryCase{"fitted larger: reduced", 640, 120, true, 0, 18, 63, 29}));

// Photos stored on their side or upside down with an Exif orientation: fitted and centred as they
// stand, like the upright photo (up to JPEG noise), with the margins where the upright one has them.
TEST_F(WallpaperTest, ATurnedPhotoIsFittedStandingAsItsOrientationSays) {
  struct Case {
    const char* photo;
    int left, top, right, bottom;  // where the photo lands on the 64 x 48 screen, inclusive
  };
  // Portrait 150 x 225 when upright: 32 x 48 in the middle. Landscape 225 x 150: 64 x 43 (42.7).
  const Case cases[] = {{"portrait-6", 16, 0, 47, 47},
                        {"portrait-8", 16, 0, 47, 47},
                        {"portrait-3", 16, 0, 47, 47},
                        {"landscape-6", 0, 3, 63, 44},
                        {"landscape-5", 0, 3, 63, 44}};
  earlier_run();
  // The photo is stored under the same name each time, so it is the only one in the list and any
  // choice of position shows it. Fitting is not set here; the rectangles above hold only while it
  // is on by default.
  auto change_to = [this](const std::string& photo) {
    std::filesystem::remove(folder.path() / "p.jpg");
    write_bytes(folder.path() / "p.jpg",
                read_bytes(std::filesystem::path(ZEL_FIXTURES_DIR) / "exif-orientation" / (photo + ".jpg")));
    auto& z = make();
    z.bg_col = 0xFF0000;  // blue
    z.vazu_c();
    return bitmap();
  };
  for (const Case& c : cases) {
    const std::string set = std::string(c.photo).substr(0, std::string(c.photo).find('-'));
    // Both runs write the same bitmap file. The two variables are initialised from left to right
    // and hold their own bytes, so the second run does not disturb the first result.
    const auto upright = change_to(set + "-1"), turned = change_to(c.photo);
    ASSERT_EQ(bmp_width(turned), 64) << c.photo;
    ASSERT_EQ(bmp_height(turned), 48) << c.photo;
    double se = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t got = bmp_pixel(turned, x, y), want = bmp_pixel(upright, x, y);
        if (x < c.left || x > c.right || y < c.top || y > c.bottom) {
          ASSERT_EQ(got, 0xFF0000u) << c.photo << " margin at " << x << "," << y;
        }
        for (int shift : {0, 8, 16}) {
          // Converted to double before subtracting, since the unsigned difference would wrap when
          // the turned photo is darker.
          const double d = double((got >> shift) & 0xFF) - double((want >> shift) & 0xFF);
          se += d * d;
        }
      }
    }
    // The mean is taken over 64 * 48 * 3 channel values, margins included. The floor of 1 avoids a
    // division by zero when both bitmaps are identical. A limit of 25 dB allows a mean squared
    // error of about 206, or roughly 14 levels per channel.
    const double psnr = 10 * std::log10(255.0 * 255.0 * 64 * 48 * 3 / std::max(se, 1.0));
    EXPECT_GE(psnr, 25) << c.photo;
  }
}

TEST_F(WallpaperTest, ALargerCentredPictureIsCutEvenlyAndDrawnAtItsOwnSize) {
  earlier_run();
  // Every pixel tells where it came from: red = x, green = y.
  write_bytes(folder.path() / "p.bmp",
              make_bmp(100, 60, [](int x, int y) { return static_cast<std::uint32_t>(x | (y << 8)); }));
  auto& z = make();
  z.form1.set_fit_on(false);
  z.vazu_c();
  const auto b = bitmap();
  // The cut is (100 - 64) / 2 = 18 columns and (60 - 48) / 2 = 6 rows on each side, so screen
  // pixel 0,0 shows picture pixel 18,6 and 63,47 shows 81,53. Any scaling would break this exact
  // match.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(bmp_pixel(b, x, y), static_cast<std::uint32_t>((x + 18) | ((y + 6) << 8))) << x << "," << y;
}

TEST_F(WallpaperTest, TheMarginIsBlackUntilAColourIsChosenAndTheNextChangeRemovesTheLastPicture) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFFFFFF);
  picture("b.bmp", 4, 4, 0x00FF00);
  auto& z = make();
  z.form1.set_fit_on(false);
  // The last of two positions, so the next change wraps to a.bmp and the one after it takes b.bmp.
  z.i = 1;
  z.vazu_c();  // a.bmp, 8 x 8 in the middle
  auto b = bitmap();
  EXPECT_EQ(bmp_pixel(b, 0, 0), 0u);
  // The top left corner of the 8 x 8 picture: (64 - 8) / 2 = 28 and (48 - 8) / 2 = 20. The 4 x 4
  // picture starts at 30,22, so this same pixel must turn black after the second change.
  EXPECT_EQ(bmp_pixel(b, 28, 20), 0xFFFFFFu);
  z.vazu_c();  // b.bmp, 4 x 4: the white ring of the last picture is gone
  b = bitmap();
  EXPECT_EQ(bmp_pixel(b, 28, 20), 0u);
  EXPECT_EQ(bmp_pixel(b, 30, 22), 0x00FF00u);
}

}  // namespace
}  // namespace zel::test
