// Benchmarks of the wallpaper change: the whole change per picture and screen size with its stages
// as counters (ms per change), the resampling alone, and writing the bitmap with and without fsync.
//
//   zel_bench [--zel_data=FOLDER] [--zel_small] [Google Benchmark flags]
//
// FOLDER holds the generated pictures (made on first use; default ./bench_pictures). --zel_small
// uses small pictures and screens only, for a smoke test that finishes in seconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "bench/change.h"
#include "core/zel_vazu.h"
#include "picture/codecs/decoders.h"
#include "platform/memory/memory_platform.h"
#include "wallpaper/desk.h"

namespace {

using zel::bench::Changer;
using zel::bench::StageTimes;
using zel::bench::Sync;

struct Screen {
  const char* name;
  int w, h;
};

std::string g_out_dir;

std::string out_path(const std::string& tag) { return g_out_dir + "/" + tag + ".bmp"; }

void set_counters(benchmark::State& state, const StageTimes& sum) {
  const double n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = sum.read * 1e3 / n;
  state.counters["decode_ms"] = sum.decode * 1e3 / n;
  state.counters["resample_ms"] = sum.resample * 1e3 / n;
  state.counters["fill_ms"] = sum.fill * 1e3 / n;
  state.counters["write_ms"] = sum.write * 1e3 / n;
}

void change_bench(benchmark::State& state, std::string picture, Screen screen, bool fit, Sync sync) {
  Changer changer;
  StageTimes sum;
  const std::string out = out_path("change");
  for (auto _ : state) {
    StageTimes t;
    if (!changer.change(picture, out, screen.w, screen.h, fit, sync, &t)) {
      state.SkipWithError("change failed");
      return;
    }
    sum.read += t.read;
    sum.decode += t.decode;
    sum.resample += t.resample;
    sum.fill += t.fill;
    sum.write += t.write;
  }
  set_counters(state, sum);
}

// A decoded picture handed to the canvas again and again: the resampling and composing alone.
class Decoded : public zel::picture::LoadedPicture {
 public:
  Decoded(zel::picture::Pixels px, int w, int h) : px_(std::move(px)), w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  bool decode(int, int, zel::picture::Pixels& out) override {
    // Copied the first time only: the resampling is what is measured.
    if (out.width != px_.width || out.height != px_.height || out.rgb.size() != px_.rgb.size()) out = px_;
    return true;
  }

 private:
  zel::picture::Pixels px_;
  int w_, h_;
};

void resample_bench(benchmark::State& state, std::string picture, Screen screen) {
  zel::platform::memory::PosixFiles files;
  std::vector<std::uint8_t> bytes;
  if (!files.read(picture, bytes)) return state.SkipWithError("cannot read");
  auto loaded = zel::picture::codecs::open_picture(std::move(bytes));
  if (!loaded) return state.SkipWithError("cannot open");
  const auto [x, y, w, h] = zel::picture::picture_rect(screen.w, screen.h, loaded->width(), loaded->height(), true);
  zel::picture::Pixels px;
  if (!loaded->decode(static_cast<int>(std::ceil(w - 1e-6)), static_cast<int>(std::ceil(h - 1e-6)), px)) {
    return state.SkipWithError("cannot decode");
  }
  state.SetLabel(std::to_string(px.width) + "x" + std::to_string(px.height) + " -> " + std::to_string(int(w + 0.5)) +
                 "x" + std::to_string(int(h + 0.5)));
  Decoded decoded(std::move(px), loaded->width(), loaded->height());
  zel::picture::Canvas canvas;
  canvas.resize(screen.w, screen.h);
  for (auto _ : state) {
    canvas.fill(0, 0, screen.w - 1, screen.h - 1, 0);
    if (!canvas.draw(decoded, x, y, w, h)) return state.SkipWithError("draw failed");
    benchmark::DoNotOptimize(canvas.image().data.data());
  }
}

void write_bench(benchmark::State& state, Screen screen, Sync sync) {
  Changer changer;
  // A canvas of the screen's size with something in it.
  changer.canvas().resize(screen.w, screen.h);
  changer.canvas().fill(0, 0, screen.w - 1, screen.h - 1, 0x336699);
  const std::string out = out_path(std::string("write_") + screen.name);
  for (auto _ : state) {
    if (!changer.write_bitmap(out, sync)) return state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (54 + changer.canvas().image().data.size()));
}

// The program's whole change (zel_vazu::vazu_c on the in-memory platform, the bitmap written without
// fsync) onto a desk of monitors: the picture decoded once for the largest monitor and resampled for
// each, against the same change onto the largest monitor alone.
void desk_bench(benchmark::State& state, std::string picture, std::vector<zel::platform::Monitor> monitors) {
  std::string folder = (std::filesystem::path(g_out_dir) / "desk.XXXXXX").string();
  if (!::mkdtemp(folder.data())) return state.SkipWithError("cannot make the program folder");
  std::error_code ec;
  std::filesystem::create_symlink(std::filesystem::absolute(picture), std::filesystem::path(folder) / "p.jpg", ec);
  std::filesystem::create_directories(std::filesystem::path(folder) / "zel", ec);
  {
    zel::platform::memory::MemoryPlatform sys(folder);
    sys.posix_files().flush_to_disk = false;
    sys.set_monitors(monitors);
    zel::zel_vazu app(sys);
    app.form1.set_fit_on(true);
    for (auto _ : state) {
      const int writes = sys.posix_files().writes;
      app.vazu_c();
      if (sys.posix_files().writes == writes) return state.SkipWithError("change failed");
      sys.memory_calls().log.clear();
      sys.memory_calls().reg_log.clear();
      sys.memory_calls().wallpaper.clear();
      sys.pictures_loaded.clear();
      sys.decodes.clear();
    }
    const zel::desk::Layout desk = zel::desk::layout(monitors, zel::desk::Rule::Tile);
    state.SetLabel(std::to_string(desk.width) + "x" + std::to_string(desk.height) + " bitmap");
  }
  std::filesystem::remove_all(folder, ec);
}

// The program's whole change (vazu_c on the in-memory platform, the bitmap written without fsync)
// in a program folder of `names` pictures: the list is read and ordered at every change, so its
// cost against a folder of 10 is the cost of a large folder. Every name is a hard link of the same
// picture, so only the list differs.
void folder_bench(benchmark::State& state, std::string picture, Screen screen, int names) {
  namespace fs = std::filesystem;
  std::string folder = (fs::path(g_out_dir) / "folder.XXXXXX").string();
  if (!::mkdtemp(folder.data())) return state.SkipWithError("cannot make the program folder");
  std::error_code ec;
  const fs::path first = fs::path(folder) / "p00000.jpg";
  fs::copy_file(picture, first, ec);
  for (int k = 1; k < names && !ec; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "p%05d.jpg", k);
    fs::create_hard_link(first, fs::path(folder) / name, ec);
  }
  if (ec) return state.SkipWithError("cannot fill the program folder");
  fs::create_directories(fs::path(folder) / "zel", ec);
  {
    zel::platform::memory::MemoryPlatform sys(folder);
    sys.posix_files().flush_to_disk = false;
    sys.screen = {screen.w, screen.h};
    zel::zel_vazu app(sys);
    app.form1.set_fit_on(true);
    for (auto _ : state) {
      const int writes = sys.posix_files().writes;
      app.vazu_c();
      if (sys.posix_files().writes == writes) return state.SkipWithError("change failed");
      sys.memory_calls().log.clear();
      sys.memory_calls().reg_log.clear();
      sys.memory_calls().wallpaper.clear();
      sys.pictures_loaded.clear();
      sys.decodes.clear();
    }
    state.SetLabel(std::to_string(app.File1.list_count()) + " pictures listed");
  }
  fs::remove_all(folder, ec);
}

// The list alone: the folder read and its pictures matched and ordered, as every change does it.
void list_bench(benchmark::State& state, int names) {
  namespace fs = std::filesystem;
  std::string folder = (fs::path(g_out_dir) / "list.XXXXXX").string();
  if (!::mkdtemp(folder.data())) return state.SkipWithError("cannot make the folder");
  for (int k = 0; k < names; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/p%05d.jpg", k);
    if (FILE* f = std::fopen((folder + name).c_str(), "wb")) std::fclose(f);
  }
  zel::platform::memory::PosixFiles files;
  zel::toolkit::FileList list("File1");
  list.set_pattern("*.bmp;*.jpg;*.gif;*.jpeg;*.jpe;*.jfif");
  for (auto _ : state) {
    list.refresh(files.list_folder(folder));
    if (list.list_count() != names) return state.SkipWithError("the list is short");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Times in milliseconds of the wall clock: the write's fsync waits for the disk, not the CPU.
void timed(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

// Every picture onto every screen (the change, fitted, and the resampling alone); the first picture
// at its own size and without fsync; the bitmap's write with and without fsync.
void register_benchmarks(const std::string& data, const std::vector<zel::bench::BenchPicture>& pictures, bool small) {
  const std::vector<Screen> screens = small ? std::vector<Screen>{{"320x200", 320, 200}, {"800x600", 800, 600}}
                                            : std::vector<Screen>{{"FHD", 1920, 1080}, {"4K", 3840, 2160}};
  for (const auto& p : pictures) {
    const std::string path = data + "/" + p.name;
    for (const Screen& s : screens) {
      timed(benchmark::RegisterBenchmark(("change/" + p.name + "/" + s.name + "/fit").c_str(), change_bench, path, s,
                                         true, Sync::Fsync));
      timed(benchmark::RegisterBenchmark(("resample/" + p.name + "/" + s.name).c_str(), resample_bench, path, s));
    }
  }
  const std::string first = data + "/" + pictures.front().name;
  const std::string first_on = "change/" + pictures.front().name + "/" + screens.front().name;
  timed(benchmark::RegisterBenchmark((first_on + "/centre").c_str(), change_bench, first, screens.front(), false,
                                     Sync::Fsync));
  timed(benchmark::RegisterBenchmark((first_on + "/fit_nofsync").c_str(), change_bench, first, screens.front(), true,
                                     Sync::NoFsync));
  // Several monitors: the same change onto 3840x2160 + 1920x1080 and onto 3840x2160 alone.
  const Screen big = screens.back(), small_one = screens.front();
  const std::string desk = "desk/" + pictures.front().name + "/";
  timed(benchmark::RegisterBenchmark((desk + big.name).c_str(), desk_bench, first,
                                     std::vector<zel::platform::Monitor>{{0, 0, big.w, big.h, true}}));
  timed(benchmark::RegisterBenchmark(
      (desk + big.name + "+" + small_one.name).c_str(), desk_bench, first,
      std::vector<zel::platform::Monitor>{{0, 0, big.w, big.h, true}, {big.w, 0, small_one.w, small_one.h, false}}));
  // A folder of 10,000 pictures against one of 10: the whole change (of the picture of the screen's
  // size where there is one, the last otherwise), and the list alone.
  const auto of_screen =
      std::find_if(pictures.begin(), pictures.end(), [](const auto& p) { return p.name == "fhd.jpg"; });
  const zel::bench::BenchPicture& listed = of_screen != pictures.end() ? *of_screen : pictures.back();
  for (const int names : {10, 10000}) {
    const std::string n = std::to_string(names);
    timed(benchmark::RegisterBenchmark(("folder/" + listed.name + "/" + small_one.name + "/" + n).c_str(), folder_bench,
                                       data + "/" + listed.name, small_one, names));
    timed(benchmark::RegisterBenchmark(("list/" + n).c_str(), list_bench, names));
  }
  for (const Screen& s : screens) {
    for (const Sync sync : {Sync::Fsync, Sync::NoFsync}) {
      timed(benchmark::RegisterBenchmark(
          (std::string("write/") + s.name + (sync == Sync::Fsync ? "/fsync" : "/nofsync")).c_str(), write_bench, s,
          sync));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "bench_pictures";
  bool small = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--zel_data=", 11) == 0)
      data = argv[i] + 11;
    else if (std::strcmp(argv[i], "--zel_small") == 0)
      small = true;
    else
      args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

  const auto pictures = zel::bench::bench_pictures(small);
  if (!zel::bench::ensure_pictures(data, pictures)) {
    std::fprintf(stderr, "cannot write the pictures into %s\n", data.c_str());
    return 1;
  }
  std::string temp = (std::filesystem::temp_directory_path() / "zel_bench.XXXXXX").string();
  if (!::mkdtemp(temp.data())) return 1;
  g_out_dir = temp;

  register_benchmarks(data, pictures, small);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(g_out_dir);
  return 0;
}
