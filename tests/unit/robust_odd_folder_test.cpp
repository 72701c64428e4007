// Odd things in the program folder, as a table: what the picture list holds and what a change to
// each entry does. A picture that does not load ends its change quietly, the bitmap and the settings
// file as they were; what is no file is not in the list. The same table runs end to end
// (tests/e2e scenario odd_folder) on the exe, where the system's own file rules (sharing, a
// deletion pending) add rows.
#include <filesystem>

#include "harness.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

enum class Outcome { Shown, Skipped };

struct Entry {
  const char* name;
  Outcome outcome;
  std::uint32_t colour;  // a shown picture's
};

TEST_F(ProgramTest, OddFolderContentsAreListedAsFilesAndPassedOverQuietlyWhenTheyDoNotLoad) {
  earlier_run();
  picture("a_red.bmp", 8, 8, 0xFF0000);
  write_bytes(folder.path() / "b_empty.jpg", {});
  fs::create_directories(folder.path() / "c_folder.jpg");
  picture("c_folder.jpg/inside.bmp", 8, 8, 0xFFFFFF);
  const fs::path targets = folder.path() / "targets";
  fs::create_directories(targets);
  write_bytes(targets / "cyan.bmp", make_bmp(8, 8, 0x00FFFFu));
  fs::create_symlink(targets / "cyan.bmp", folder.path() / "f_link.bmp");
  fs::create_directory_symlink(targets, folder.path() / "g_dirlink.bmp");
  fs::create_symlink(targets / "gone.bmp", folder.path() / "h_dangling.bmp");
  write_bytes(folder.path() / "i_shortcut.lnk", {'L', 0, 0, 0});
  write_bytes(folder.path() / "j_red.bmp.lnk", {'L', 0, 0, 0});
  picture("k_사진.bmp", 8, 8, 0x0000FF);
  picture("l_😀.bmp", 8, 8, 0xFF00FF);

  auto& z = make();
  z.i = -1;
  // A folder, a link to a folder and one to nothing are no files; shortcuts are not pictures.
  const Entry list[] = {
      {"a_red.bmp", Outcome::Shown, 0xFF0000},  {"b_empty.jpg", Outcome::Skipped, 0},
      {"f_link.bmp", Outcome::Shown, 0x00FFFF}, {"k_사진.bmp", Outcome::Shown, 0x0000FF},
      {"l_😀.bmp", Outcome::Shown, 0xFF00FF},
  };
  std::size_t wallpapers = 0;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < std::size(list); ++k) {
      const Entry& e = list[k];
      const auto bitmap_before = read_bytes(data("zel_vazu.bmp"));
      const auto settings_before = read_bytes(data("zel_vazu.dat"));
      z.vazu_c();
      ASSERT_EQ(z.File1.list_count(), static_cast<int>(std::size(list)));
      EXPECT_EQ(z.File1.file_name(), e.name);
      EXPECT_EQ(z.i, static_cast<std::int32_t>(k));
      if (e.outcome == Outcome::Shown) {
        EXPECT_EQ(sys.memory_calls().wallpaper.size(), ++wallpapers) << e.name;
        EXPECT_EQ(bmp_pixel(read_bytes(data("zel_vazu.bmp")), 32, 24), e.colour) << e.name;
      } else {
        EXPECT_EQ(sys.memory_calls().wallpaper.size(), wallpapers) << e.name;
        EXPECT_EQ(read_bytes(data("zel_vazu.bmp")), bitmap_before) << e.name;
        EXPECT_EQ(read_bytes(data("zel_vazu.dat")), settings_before) << e.name;
      }
    }
  }
  EXPECT_TRUE(sys.messages.empty());
  // Nothing of the folder was touched.
  EXPECT_TRUE(fs::is_directory(folder.path() / "c_folder.jpg"));
  EXPECT_EQ(fs::file_size(folder.path() / "b_empty.jpg"), 0u);
  EXPECT_TRUE(fs::is_symlink(folder.path() / "h_dangling.bmp"));
}

}  // namespace
}  // namespace zel::test
