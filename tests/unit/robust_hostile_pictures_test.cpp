// Hostile and odd picture files through real wallpaper changes: damaged, cut short, lying about
// their size or their kind (tests/fixtures/hostile/SOURCES.md). Whatever the file, the program keeps
// running; a file that does not load leaves the desktop, the bitmap and the message list as they
// were. Also the memory a change takes for the largest sizes a header may declare.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "harness.h"
#include "picture/codecs/decoders.h"
#include "picture/codecs/formats.h"

#include "sanitizer.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

fs::path hostile_dir() { return fs::path(ZEL_FIXTURES_DIR) / "hostile"; }

std::vector<std::string> hostile_pictures() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(hostile_dir())) {
    const std::string ext = e.path().extension().string();
    if (ext == ".bmp" || ext == ".jpg" || ext == ".gif" || ext == ".png" || ext == ".webp" || ext == ".avif" ||
        ext == ".jxl")
      names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Files that must never become a wallpaper: no picture at all, or a size no screen could take.
const std::set<std::string> kNeverLoads = {
    "made-text-named.jpg",
    "made-zero-bytes.jpg",
    "made-bmp-65535x65535.bmp",
    "made-bmp-65535x65535-topdown.bmp",
    "made-bmp-junk-compression-117B.bmp",
    "made-gif-65535x65535.gif",
    "jpeg-crashtest-empty.jpg",
    "jpeg-derived-sof-65500x65500-header.jpg",
    "jpeg-derived-trunc-in-headers-300B.jpg",
    // Rows lost, after a warning that alone would not refuse the picture.
    "made-jpeg-stray-bytes-before-scan-cut.jpg",
    // Every bad file of BMP Suite whose pixels are broken or whose header contradicts itself, and its
    // questionable ones without a picture this program shows.
    "bmpsuite-b-badbitcount.bmp",
    "bmpsuite-b-badheadersize.bmp",
    "bmpsuite-b-badplanes.bmp",
    "bmpsuite-b-badrle.bmp",
    "bmpsuite-b-badrle4.bmp",
    "bmpsuite-b-badrle4bis.bmp",
    "bmpsuite-b-badrle4ter.bmp",
    "bmpsuite-b-badrlebis.bmp",
    "bmpsuite-b-badrleter.bmp",
    "bmpsuite-b-badwidth.bmp",
    "bmpsuite-b-pal8badindex.bmp",
    "bmpsuite-b-reallybig.bmp",
    "bmpsuite-b-rgb16-880.bmp",
    "bmpsuite-b-rletopdown.bmp",
    "bmpsuite-b-shortfile.bmp",
    "bmpsuite-q-pal1huffmsb.bmp",
    "bmpsuite-q-rgb24jpeg.bmp",
    "bmpsuite-q-rgb24png.bmp",
    "gif-derived-header-only-13B.gif",
    "gif-derived-trunc-in-global-colour-table.gif",
};
// Whole pictures under a name of another kind: the content decides, not the name. A GIF without any
// colour table is drawn in grey levels. Pictures whose every row is there, whatever the decoder
// warned about or the header claimed. And every questionable file of BMP Suite with a sensible
// picture.
const std::set<std::string> kAlwaysLoads = {
    "made-jpeg-named.gif",
    "made-gif-named.bmp",
    "made-gif-no-colour-table.gif",
    "made-gif-frame-65535x65535-on-1x1-screen.gif",
    "made-jpeg-stray-bytes-before-scan.jpg",
    "made-jpeg-stray-bytes-before-end.jpg",
    "made-jpeg-progressive-stray-bytes-before-scan.jpg",
    "jpeg-derived-trunc-no-eoi.jpg",
    "bmpsuite-b-badbitssize.bmp",
    "bmpsuite-b-baddens1.bmp",
    "bmpsuite-b-baddens2.bmp",
    "bmpsuite-b-badfilesize.bmp",
    "bmpsuite-b-badpalettesize.bmp",
    "bmpsuite-q-pal1p1.bmp",
    "bmpsuite-q-pal2.bmp",
    "bmpsuite-q-pal2color.bmp",
    "bmpsuite-q-pal4rlecut.bmp",
    "bmpsuite-q-pal4rletrns.bmp",
    "bmpsuite-q-pal8offs.bmp",
    "bmpsuite-q-pal8os2-hs.bmp",
    "bmpsuite-q-pal8os2-sz.bmp",
    "bmpsuite-q-pal8os2sp.bmp",
    "bmpsuite-q-pal8os2v2-16.bmp",
    "bmpsuite-q-pal8os2v2-40sz.bmp",
    "bmpsuite-q-pal8os2v2-sz.bmp",
    "bmpsuite-q-pal8os2v2.bmp",
    "bmpsuite-q-pal8oversizepal.bmp",
    "bmpsuite-q-pal8rlecut.bmp",
    "bmpsuite-q-pal8rletrns.bmp",
    "bmpsuite-q-rgb16-231.bmp",
    "bmpsuite-q-rgb16-3103.bmp",
    "bmpsuite-q-rgb16faketrns.bmp",
    "bmpsuite-q-rgb24largepal.bmp",
    "bmpsuite-q-rgb24lprof.bmp",
    "bmpsuite-q-rgb24prof.bmp",
    "bmpsuite-q-rgb24prof2.bmp",
    "bmpsuite-q-rgb24rle24.bmp",
    "bmpsuite-q-rgb32-111110.bmp",
    "bmpsuite-q-rgb32-7187.bmp",
    "bmpsuite-q-rgb32-xbgr.bmp",
    "bmpsuite-q-rgb32fakealpha.bmp",
    "bmpsuite-q-rgb32h52.bmp",
    "bmpsuite-q-rgba16-1924.bmp",
    "bmpsuite-q-rgba16-4444.bmp",
    "bmpsuite-q-rgba16-5551.bmp",
    "bmpsuite-q-rgba32-1.bmp",
    "bmpsuite-q-rgba32-1010102.bmp",
    "bmpsuite-q-rgba32-2.bmp",
    "bmpsuite-q-rgba32-61754.bmp",
    "bmpsuite-q-rgba32-81284.bmp",
    "bmpsuite-q-rgba32abf.bmp",
    "bmpsuite-q-rgba32h56.bmp",
    "bmpsuite-q-rgba64.bmp",
};

const std::vector<std::uint8_t> kEarlierBitmap = make_bmp(8, 6, 0x123456u);

class HostilePictureTest : public ProgramTest {
 protected:
  // A data folder with the wallpaper of an earlier run, and the hostile files named.
  void prepare(const std::vector<std::string>& names) {
    earlier_run();
    write_bytes(data("zel_vazu.bmp"), kEarlierBitmap);
    for (const auto& n : names) fs::copy_file(hostile_dir() / n, folder.path() / n);
  }
  // A bitmap the change wrote: the screen's size, its header and its length agreeing.
  void expect_whole_bitmap(const std::string& what) {
    const auto b = read_bytes(data("zel_vazu.bmp"));
    ASSERT_GE(b.size(), 54u) << what;
    EXPECT_EQ(b[0], 'B') << what;
    EXPECT_EQ(bmp_width(b), sys.screen.width) << what;
    EXPECT_EQ(bmp_height(b), sys.screen.height) << what;
    EXPECT_EQ(b.size(), 54u + bmp24_stride(sys.screen.width) * static_cast<std::size_t>(sys.screen.height)) << what;
  }
};

class EachHostilePicture : public HostilePictureTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EachHostilePicture, AChangeEitherShowsItWholeOrLeavesEverythingAsItWas) {
  const std::string name = GetParam();
  prepare({name});
  auto& z = make();
  z.form1.Option6.set_value(true);  // at its own size, cut by the screen
  for (int round = 0; round < 2; ++round) {
    if (round == 1) z.form1.Option5.set_value(true);  // and fitted to the screen
    const std::size_t before = sys.memory_calls().wallpaper.size();
    z.vazu_c();
    EXPECT_EQ(z.i, 0) << name;
    EXPECT_TRUE(sys.messages.empty()) << name << ": " << (sys.messages.empty() ? "" : sys.messages[0].text);
    const bool loaded = sys.memory_calls().wallpaper.size() == before + 1;
    if (loaded) {
      EXPECT_FALSE(kNeverLoads.count(name)) << name << " became a wallpaper";
      expect_whole_bitmap(name);
    } else {
      EXPECT_EQ(sys.memory_calls().wallpaper.size(), before) << name;
      EXPECT_FALSE(kAlwaysLoads.count(name)) << name << " did not load";
      if (round == 0) {
        EXPECT_EQ(read_bytes(data("zel_vazu.bmp")), kEarlierBitmap) << name;
        EXPECT_FALSE(fs::exists(data("zel_vazu.dat"))) << name << ": settings written without a change";
      }
    }
  }
  // The program goes on: a good picture beside it still becomes the wallpaper.
  picture("zzz-good.bmp", 8, 8, 0x00FF00);
  const std::size_t before = sys.memory_calls().wallpaper.size();
  z.i = 0;
  z.vazu_c();
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), before + 1) << name;
  EXPECT_EQ(bmp_pixel(read_bytes(data("zel_vazu.bmp")), sys.screen.width / 2, sys.screen.height / 2), 0x00FF00u)
      << name;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EachHostilePicture, ::testing::ValuesIn(hostile_pictures()), test_name);

TEST_F(HostilePictureTest, AFolderOfThemAllChangeAfterChange) {
  const auto names = hostile_pictures();
  ASSERT_GT(names.size(), 150u);
  prepare(names);
  auto& z = make();
  z.bg_col = 0x00FF00FF;
  const int n = static_cast<int>(names.size());
  std::set<int> shown;
  for (int change = 0; change < 3 * n; ++change) {
    // In order with the picture at its own size, then fitted, then at random.
    if (change == n) z.form1.Option5.set_value(true);
    if (change == 2 * n) z.form1.Option4.set_value(true);
    const std::size_t before = sys.memory_calls().wallpaper.size();
    z.vazu_c();
    ASSERT_GE(z.i, 0);
    ASSERT_LT(z.i, n);
    if (sys.memory_calls().wallpaper.size() != before) {
      shown.insert(z.i);
      expect_whole_bitmap(names[z.i]);
    }
  }
  EXPECT_TRUE(sys.messages.empty());
  for (int k : shown) EXPECT_FALSE(kNeverLoads.count(names[k])) << names[k];
  EXPECT_FALSE(shown.empty());
}

TEST_F(HostilePictureTest, AFolderWithOnlyBadPicturesNeverSetsAWallpaper) {
  // The never-loading ones, and any other that fails on its own (decided by a change on its own).
  std::vector<std::string> bad(kNeverLoads.begin(), kNeverLoads.end());
  for (const auto& name : hostile_pictures()) {
    if (kNeverLoads.count(name)) continue;
    TempFolder alone;
    platform::memory::MemoryPlatform p(alone.str());
    p.screen = sys.screen;
    fs::copy_file(hostile_dir() / name, alone.path() / name);
    fs::create_directories(alone.path() / "zel");
    zel_vazu probe(p);
    probe.vazu_c();
    if (p.memory_calls().wallpaper.empty()) bad.push_back(name);
  }
  ASSERT_GT(bad.size(), kNeverLoads.size());
  prepare(bad);
  auto& z = start();  // the start's change too
  const std::vector<std::string> start_messages = message_texts();
  for (int change = 0; change < 2 * static_cast<int>(bad.size()); ++change) {
    if (change == static_cast<int>(bad.size())) z.form1.Option4.set_value(true);
    z.form1.Command3.user_click();
  }
  EXPECT_TRUE(z.running());
  EXPECT_TRUE(sys.memory_calls().wallpaper.empty());
  EXPECT_TRUE(sys.memory_calls().registry.empty());
  EXPECT_EQ(read_bytes(data("zel_vazu.bmp")), kEarlierBitmap);
  EXPECT_EQ(message_texts(), start_messages);  // only the start's own (no memo yet)
  for (const auto& m : sys.messages) EXPECT_EQ(m.text.find("画像"), std::string::npos) << m.text;
}

// What each fixture does, written down in tests/fixtures/hostile/outcomes.txt ("shown NAME" or
// "refused NAME"): the end-to-end tests hold zel_vazu.exe to the same table, so the decoders tested
// here are shown to be the ones the exe ships. A change here prints the table as it now is.
TEST_F(HostilePictureTest, EachFixtureIsShownOrRefusedAsTheOutcomeTableSays) {
  std::map<std::string, std::string> table;
  {
    std::ifstream in(hostile_dir() / "outcomes.txt");
    std::string outcome, name;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      words >> outcome >> name;
      table[name] = outcome;
    }
  }
  std::string now, differences;
  for (const auto& name : hostile_pictures()) {
    // One picture alone in a folder, fitted to the screen the end-to-end tests have.
    TempFolder alone;
    platform::memory::MemoryPlatform p(alone.str());
    p.screen = {1024, 768};
    fs::copy_file(hostile_dir() / name, alone.path() / name);
    fs::create_directories(alone.path() / "zel");
    zel_vazu probe(p);
    probe.vazu_c();
    const std::string outcome = p.memory_calls().wallpaper.empty() ? "refused" : "shown";
    now += outcome + " " + name + "\n";
    if (table[name] != outcome)
      differences += "  " + name + ": " + outcome + ", the table says '" + table[name] + "'\n";
    table.erase(name);
  }
  for (const auto& [name, outcome] : table) differences += "  " + name + ": in the table, not a fixture\n";
  EXPECT_TRUE(differences.empty()) << differences << "The table as it now is:\n" << now;
}

// ---------------------------------------------------------------------------------------------
// Memory. A header may declare any size; a change must not take memory for a size the data does
// not hold. Measured in bytes held at the peak: under AddressSanitizer by its allocator's count,
// otherwise by running the change in a child process whose address space is capped.

constexpr std::size_t kCeiling = 256u << 20;

std::vector<std::uint8_t> with_u32(std::vector<std::uint8_t> f, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) f[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  return f;
}
std::vector<std::uint8_t> with_u16(std::vector<std::uint8_t> f, std::size_t at, std::uint16_t v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
  return f;
}
std::vector<std::uint8_t> jpeg_sized(std::vector<std::uint8_t> f, std::uint16_t w, std::uint16_t h) {
  for (std::size_t k = 2; k + 9 < f.size(); ++k) {
    if (f[k] == 0xFF && (f[k + 1] == 0xC0 || f[k + 1] == 0xC2)) {
      f[k + 5] = static_cast<std::uint8_t>(h >> 8);
      f[k + 6] = static_cast<std::uint8_t>(h);
      f[k + 7] = static_cast<std::uint8_t>(w >> 8);
      f[k + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  }
  return f;
}
std::vector<std::uint8_t> pictures_fixture(const std::string& name) {
  return read_bytes(fs::path(ZEL_FIXTURES_DIR) / "pictures" / name);
}
// A GIF whose screen and first image both declare w x h.
std::vector<std::uint8_t> gif_sized(std::uint16_t w, std::uint16_t h) {
  auto g = pictures_fixture("treescap.gif");
  g = with_u16(with_u16(g, 6, w), 8, h);
  std::size_t at = 13 + ((g[10] & 0x80) ? 3u * (2u << (g[10] & 7)) : 0u);
  while (at < g.size() && g[at] == 0x21) {
    at += 2;
    while (at < g.size() && g[at]) at += g[at] + 1u;
    ++at;
  }
  if (at + 9 < g.size() && g[at] == 0x2C) g = with_u16(with_u16(g, at + 5, w), at + 7, h);
  return g;
}

// basn2c08 (32 x 32 truecolour) of PngSuite declaring w x h, its IHDR's CRC made right again.
std::vector<std::uint8_t> png_sized(std::uint32_t w, std::uint32_t h) {
  auto f = read_bytes(fs::path(ZEL_FIXTURES_DIR) / "pngsuite" / "basn2c08.png");
  for (int k = 0; k < 4; ++k) {
    f[16 + k] = static_cast<std::uint8_t>(w >> (24 - 8 * k));
    f[20 + k] = static_cast<std::uint8_t>(h >> (24 - 8 * k));
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 12; i < 12 + 4 + 13; ++i) {
    crc ^= f[i];
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int k = 0; k < 4; ++k) f[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
  return f;
}

struct DeclaredSize {
  const char* what;
  std::vector<std::uint8_t> file;
  const char* name;
  bool refused;  // beyond the limits: refused from its header, at any drawn size
  // Bytes a fitted change may take at the peak.
  std::size_t peak = kCeiling;
};

std::vector<DeclaredSize> declared_sizes() {
  const auto bmp = pictures_fixture("rgb24.bmp");
  return {
      {"bmp 65535x65535", read_bytes(hostile_dir() / "made-bmp-65535x65535.bmp"), "p.bmp", true},
      {"bmp 65535x-65535", read_bytes(hostile_dir() / "made-bmp-65535x65535-topdown.bmp"), "p.bmp", true},
      {"gif 65535x65535", read_bytes(hostile_dir() / "made-gif-65535x65535.gif"), "p.gif", true},
      {"jpeg 65500x65500", read_bytes(hostile_dir() / "jpeg-derived-sof-65500x65500-header.jpg"), "p.jpg", true},
      {"bmp 3000000x2000000", read_bytes(hostile_dir() / "bmpsuite-b-reallybig.bmp"), "p.bmp", true},
      // The largest sizes a header may declare and still be taken, with a few kilobytes of data.
      {"bmp 32768x8192", with_u32(with_u32(bmp, 18, 32768), 22, 8192), "p.bmp", false},
      {"bmp 16384x16384", with_u32(with_u32(bmp, 18, 16384), 22, 16384), "p.bmp", false},
      {"bmp 32768x-8192", with_u32(with_u32(bmp, 18, 32768), 22, static_cast<std::uint32_t>(-8192)), "p.bmp", false},
      // More pixels than the few bytes of data could ever fill: refused from the header.
      {"gif 32768x8192", gif_sized(32768, 8192), "p.gif", true},
      {"gif 16384x16384", gif_sized(16384, 16384), "p.gif", true},
      {"jpeg 32768x8192", jpeg_sized(pictures_fixture("samp-420.jpg"), 32768, 8192), "p.jpg", false},
      {"jpeg 16384x16384", jpeg_sized(pictures_fixture("samp-420.jpg"), 16384, 16384), "p.jpg", false},
      // Progressive: the coefficients held whole (805 MB, 267 MB) are more than the few kilobytes
      // of data could fill: refused from the header before the decoder takes them.
      {"progressive jpeg 16384x16384", jpeg_sized(pictures_fixture("progressive.jpg"), 16384, 16384), "p.jpg", true},
      {"progressive jpeg 10000x8900", jpeg_sized(pictures_fixture("progressive.jpg"), 10000, 8900), "p.jpg", true},
      {"png 65535x65535", read_bytes(hostile_dir() / "made-png-65535x65535-header.png"), "p.png", true},
      // More filtered rows than deflate could make of the file's few bytes: refused from the header.
      {"png 32768x8192", png_sized(32768, 8192), "p.png", true},
      {"png 16384x16384", png_sized(16384, 16384), "p.png", true},
      {"webp vp8x 16777216x16777216", read_bytes(hostile_dir() / "made-webp-vp8x-16777216x16777216.webp"), "p.webp",
       true},
      // Accepted sizes whose data is a 128 x 128 picture's: lossy or lossless, a still picture takes
      // four bytes a pixel of its own size (as the pixel limits allow a 64-bit process, a JPEG's
      // coefficients likewise), refused when the data turns out short.
      {"webp vp8 16383x16383", read_bytes(hostile_dir() / "made-webp-vp8-16383x16383-header.webp"), "p.webp", false,
       std::size_t{1100} << 20},
      {"webp vp8l 16384x16384", read_bytes(hostile_dir() / "made-webp-vp8l-16384x16384-header.webp"), "p.webp", false,
       std::size_t{1100} << 20},
  };
}

// Changes of the wallpaper to the file on a real screen size: fitted, then (when asked) at its own
// size. Returns the number of wallpapers set.
std::size_t change_to(const DeclaredSize& c, bool own_size) {
  TempFolder f;
  platform::memory::MemoryPlatform p(f.str());
  p.screen = {1920, 1080};
  write_bytes(f.path() / c.name, c.file);
  fs::create_directories(f.path() / "zel");
  zel_vazu z(p);
  z.vazu_c();
  if (own_size) {
    z.form1.Option6.set_value(true);
    z.vazu_c();
  }
  return p.memory_calls().wallpaper.size();
}

#ifdef ZEL_ASAN
std::size_t g_peak = 0;
bool g_tracking = false;
void on_malloc(const volatile void*, std::size_t) {
  if (g_tracking) g_peak = std::max(g_peak, __sanitizer_get_current_allocated_bytes());
}
void on_free(const volatile void*) {}
#endif

// Runs fn in a child process whose address space is the parent's plus `extra` bytes; true when the
// child ended normally with fn's result true.
template <class F>
bool in_capped_child(std::size_t extra, F fn, int& status) {
  std::size_t pages = 0;
  {
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
  }
  const rlim_t cap = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extra;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit lim{cap, cap};
    ::setrlimit(RLIMIT_AS, &lim);
    bool ok = false;
    try {
      ok = fn();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(ok ? 0 : 1);
  }
  status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Refused sizes at any drawn size, and every accepted size drawn fitted to the screen, stay under
// the ceiling, whatever the header says. Nothing of them becomes a wallpaper: the data is not there.
TEST(DeclaredSizeMemory, AChangeTakesNoMoreThanTheCeilingWhateverTheHeaderSays) {
#ifdef ZEL_ASAN
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  ASSERT_TRUE(hooked);
  for (const auto& c : declared_sizes()) {
    const std::size_t base = __sanitizer_get_current_allocated_bytes();
    g_peak = base;
    g_tracking = true;
    const std::size_t wallpapers = change_to(c, c.refused);
    g_tracking = false;
    EXPECT_EQ(wallpapers, 0u) << c.what;
    EXPECT_LT(g_peak - base, c.peak) << c.what << ": " << (g_peak - base) / (1 << 20) << " MB at the peak";
  }
#else
  for (const auto& c : declared_sizes()) {
    int status = 0;
    EXPECT_TRUE(in_capped_child(
        c.peak, [&] { return change_to(c, c.refused) == 0; }, status))
        << c.what << ": more than " << (c.peak >> 20) << " MB, or a wallpaper was set (status " << status << ")";
  }
#endif
}

#ifndef ZEL_ASAN
// At its own size, an accepted picture needs its width x height x 3 bytes, up to 800 MB at the
// limits. With less address space than that (a 32-bit process often has no such block free) the
// change fails like any picture that does not load, and the program goes on.
TEST(DeclaredSizeMemory, APictureLargerThanTheFreeMemoryEndsTheChangeAndTheProgramGoesOn) {
  for (const auto& c : declared_sizes()) {
    if (c.refused) continue;
    int status = 0;
    EXPECT_TRUE(in_capped_child(
        kCeiling, [&] { return change_to(c, true) == 0; }, status))
        << c.what << " (status " << status << ")";
  }
}
#endif

}  // namespace
}  // namespace zel::test
