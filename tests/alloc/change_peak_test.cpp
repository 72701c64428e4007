// The most memory a change takes for a sequential picture, however many pixels it has: the canvas,
// the file's bytes, and at most 16 MB beside them (the rows the resampler's window reads, the
// decoder's own state). Every heap allocation counts, the picture libraries' malloc as well as the
// program's new: this executable puts its own malloc in front of the C library's. Its own executable,
// since it replaces malloc. A WebP is decoded into memory mapped for it, whose pages are given back
// behind the rows handed over: there the growth of the process's peak resident set counts as well.
#include <gtest/gtest.h>
#include <malloc.h>

#include <webp/encode.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "../unit/harness.h"
#include "../unit/picture_encoders.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> held{0}, peak{0};

void* counted(void* p) {
  if (p) {
    const long long now = held += static_cast<long long>(malloc_usable_size(p));
    long long top = peak.load();
    while (now > top && !peak.compare_exchange_weak(top, now)) {
    }
  }
  return p;
}
void uncount(void* p) {
  if (p) held -= static_cast<long long>(malloc_usable_size(p));
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) { return counted(__libc_malloc(n)); }
void* calloc(std::size_t n, std::size_t size) { return counted(__libc_calloc(n, size)); }
void free(void* p) {
  uncount(p);
  __libc_free(p);
}
void* realloc(void* p, std::size_t n) {
  uncount(p);
  void* q = __libc_realloc(p, n);
  // A failed realloc leaves the block where it was.
  return counted(q ? q : (n ? p : nullptr));
}
void* memalign(std::size_t align, std::size_t n) { return counted(__libc_memalign(align, n)); }
void* aligned_alloc(std::size_t align, std::size_t n) { return counted(__libc_memalign(align, n)); }
int posix_memalign(void** out, std::size_t align, std::size_t n) {
  void* p = counted(__libc_memalign(align, n));
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace zel::test {
namespace {

void smooth_row(int w, int h, int y, std::uint8_t* rgb) {
  for (int x = 0; x < w; ++x) {
    rgb[3 * x] = static_cast<std::uint8_t>(255LL * x / w);
    rgb[3 * x + 1] = static_cast<std::uint8_t>(255LL * y / h);
    rgb[3 * x + 2] = static_cast<std::uint8_t>((x / 64 + y / 64) % 2 ? 200 : 60);
  }
}

std::vector<std::uint8_t> baseline_jpeg(int w, int h) {
  return picture::testing::jpeg_by_rows(w, h, 80, false,
                                        [w, h](int y, std::uint8_t* row) { smooth_row(w, h, y, row); });
}

std::vector<std::uint8_t> rgb_png(int w, int h) {
  return picture::testing::png_by_rows(w, h, false, [w, h](int y, std::uint8_t* row) { smooth_row(w, h, y, row); });
}

// A lossy WebP, made quickly (libwebp's fastest method): its decoding is what is measured.
std::vector<std::uint8_t> lossy_webp(int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) smooth_row(w, h, y, rgb.data() + static_cast<std::size_t>(y) * w * 3);
  WebPConfig config;
  WebPPicture pic;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&pic)) return {};
  config.method = 0;
  config.quality = 60;
  pic.width = w, pic.height = h;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  const bool ok = WebPPictureImportRGB(&pic, rgb.data(), w * 3) && WebPEncode(&config, &pic);
  std::vector<std::uint8_t> file;
  if (ok) file.assign(writer.mem, writer.mem + writer.size);
  WebPPictureFree(&pic);
  WebPMemoryWriterClear(&writer);
  return file;
}

// A figure of this process's /proc/self/status, in bytes.
long long status_bytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atoll(line + n + 1);
  }
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

// The peak resident set starts again from the resident set now.
bool reset_peak_resident_set() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

class ChangePeak : public ProgramTest {};

TEST_F(ChangePeak, ASequentialPictureTakesTheCanvasItsFileAndAtMost16MBMore) {
  struct Case {
    const char* name;
    const char* file_name;
    std::function<std::vector<std::uint8_t>()> make;
    // libwebp writes into memory the program maps itself (not the heap): the process's peak
    // resident set tells what it held.
    bool resident = false;
  };
  const Case cases[] = {
      {"24 MP baseline JPEG", "a.jpg", [] { return baseline_jpeg(6000, 4000); }},
      {"100 MP baseline JPEG", "a.jpg", [] { return baseline_jpeg(12000, 8400); }},
      {"16384 x 16384 PNG", "a.png", [] { return rgb_png(16384, 16384); }},
      {"6000 x 4000 lossy WebP", "a.webp", [] { return lossy_webp(6000, 4000); }, true},
  };
  constexpr int kScreenW = 1920, kScreenH = 1080;
  constexpr long long kCanvas = 54LL + kScreenW * 3LL * kScreenH;
  constexpr long long kBeside = 16LL << 20;
  earlier_run();
  sys.screen = {kScreenW, kScreenH};
  auto& z = start();
  z.form1.set_fit_on(true);
  for (const Case& c : cases) {
    for (const char* old : {"a.jpg", "a.png", "a.webp"}) std::filesystem::remove(folder.path() / old);
    long long file_bytes = 0;
    {
      const std::vector<std::uint8_t> file = c.make();
      ASSERT_FALSE(file.empty()) << c.name;
      file_bytes = static_cast<long long>(file.size());
      write_bytes(folder.path() / c.file_name, file);
    }
    const auto wallpapers = sys.memory_calls().wallpaper.size();
    const long long before = held.load();
    peak = before;
    const long long resident_before = status_bytes("VmRSS");
    ASSERT_TRUE(!c.resident || (resident_before > 0 && reset_peak_resident_set())) << c.name;
    z.vazu_c();
    // Where the resident set counts too, the two together: heap pages first touched in the change
    // count twice, so this is more than was taken, never less.
    const long long taken = peak.load() - before + (c.resident ? status_bytes("VmHWM") - resident_before : 0);
    ASSERT_GT(sys.memory_calls().wallpaper.size(), wallpapers) << c.name << ": no wallpaper was set";
    EXPECT_LE(taken, kCanvas + file_bytes + kBeside)
        << c.name << ": " << taken << " bytes at the peak, the file " << file_bytes << ", the canvas " << kCanvas;
    std::printf("%s: peak %.1f MB = canvas %.1f MB + file %.1f MB + %.1f MB\n", c.name, taken / 1048576.0,
                kCanvas / 1048576.0, file_bytes / 1048576.0, (taken - kCanvas - file_bytes) / 1048576.0);
  }
}

}  // namespace
}  // namespace zel::test
