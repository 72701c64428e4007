// Crash safety of the program's files, measured.
//
//   save_loop --loop FOLDER     runs the program on the in-memory platform in FOLDER and, without
//                               end, saves the memo, the settings file and the wallpaper bitmap with
//                               contents that change at every round and carry their own check
//   save_loop --check-self-test shows that the checks pass every whole version and fail cut ones
//   save_loop --drive [TRIALS]  starts the loop again and again, kills it with SIGKILL after a random
//                               delay (a microsecond to a few milliseconds), and after every kill
//                               checks that each file is a complete version written by some round
//
// The driver prints the number of trials and of torn files and fails when any file was torn.
// TRIALS defaults to $ZEL_CRASH_TRIALS, else 150.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/zel_vazu.h"
#include "memo/memo_record.h"
#include "platform/memory/memory_platform.h"
#include "support/bmp_file.h"
#include "support/crash_round.h"

namespace fs = std::filesystem;
using zel::platform::memory::MemoryPlatform;
using zel::test::flat_bmp24_file;
using zel::test::fnv1a;
using zel::test::kGreen;
using zel::test::kRed;
using zel::test::kRoundFiles;

namespace {

constexpr int kScreenW = 640, kScreenH = 480;

// The memo of round k: a first line naming the round, the body's length and its checksum, then a
// body whose length changes from round to round. Every third round holds characters the code page
// lacks, so that the record with the UTF-8 tail is written too.
std::string memo_body(std::uint32_t k) {
  static const char* const pieces[] = {"壁紙メモ ", "line, with a comma\r\n", "全角「かぎ」 ", "0123456789 "};
  std::string body;
  const std::uint32_t parts = 20 + (k * 7919u) % 400;
  for (std::uint32_t p = 0; p < parts; ++p) body += pieces[(k + p) % 4];
  if (k % 3 == 0) body += " 🎉 \"quoted\"";
  return body;
}

std::string memo_text(std::uint32_t k) {
  const std::string body = memo_body(k);
  char head[96];
  std::snprintf(head, sizeof head, "round=%" PRIu32 " len=%zu sum=%08" PRIx32 "\r\n", k, body.size(), fnv1a(body));
  return head + body;
}

std::uint32_t colour_of(std::uint32_t k) { return (k * 2654435761u) & 0xFFFFFF; }
// The round whose colour is c, modulo 2^24 (the rounds of one run stay far below that).
std::uint32_t round_of_colour(std::uint32_t c) {
  std::uint32_t inverse = 2654435761u;  // Newton's iteration for the inverse modulo 2^32
  for (int n = 0; n < 5; ++n) inverse *= 2 - 2654435761u * inverse;
  return (c * inverse) & 0xFFFFFF;
}
std::int32_t interval_of(std::uint32_t k) {
  return static_cast<std::int32_t>(zel::kMinInterval + k % (zel::kMaxInterval - zel::kMinInterval + 1));
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Round k's state: every value of the settings file, the memo text and the margin colour differ
// from round k - 1, so a file of one round is told from one of the next.
void set_round(zel::zel_vazu& app, std::uint32_t k) {
  app.form1.HScroll1.set_value(interval_of(k));  // sets count_t2 and starts the count again
  app.count_t = static_cast<std::int32_t>(k);
  app.bg_col = colour_of(k);
  if (k % 2)
    app.form1.Option1.set_value(true);
  else
    app.form1.Option2.set_value(true);
  if ((k / 2) % 2)
    app.form1.Option4.set_value(true);
  else
    app.form1.Option3.set_value(true);
  app.memo.Text1.set_text(memo_text(k));
}

// ---- the loop ----

int run_loop(const std::string& folder) {
  MemoryPlatform sys(folder);
  sys.screen = {kScreenW, kScreenH};
  zel::zel_vazu app(sys);
  app.start();
  sys.messages.clear();               // the first start's: folder made, no memo yet
  app.form1.Option5.set_value(true);  // fit: the picture covers the whole screen

  // Carry on from the round the memo file holds, so that every run writes new versions.
  std::uint32_t k = 1;
  std::vector<std::uint8_t> bytes;
  if (sys.files().read(app.data_folder() + "\\zeltxt.dat", bytes)) {
    if (auto text = zel::memo_record::decode(sys, bytes)) {
      unsigned long r = 0;
      if (std::sscanf(text->c_str(), "round=%lu", &r) == 1) k = static_cast<std::uint32_t>(r) + 1;
    }
  }

  bool told = false;
  for (;; ++k) {
    set_round(app, k);

    app.save_txt();
    app.save_dat();
    app.vazu_c();  // the other picture: the bitmap, then the settings file again
    if (!sys.messages.empty()) {
      std::fprintf(stderr, "save_loop: unexpected message: %s\n", sys.messages.back().text.c_str());
      return 3;
    }
    if (!told) {
      told = true;
      if (::write(STDOUT_FILENO, "R", 1) != 1) return 4;
    }
  }
}

// ---- the checks ----

struct Verdict {
  bool present = false;
  bool torn = false;
  std::string why;
};

std::int32_t field(const std::vector<std::uint8_t>& b, int n) {
  std::uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(b[n * 4 + k]) << (8 * k);
  return static_cast<std::int32_t>(u);
}

Verdict check_memo(MemoryPlatform& sys, const fs::path& p) {
  Verdict v;
  if (!fs::exists(p)) return v;
  v.present = true;
  const auto bytes = read_file(p);
  const auto text = zel::memo_record::decode(sys, bytes);
  unsigned long k = 0;
  if (!text || std::sscanf(text->c_str(), "round=%lu", &k) != 1) {
    v.torn = true;
    v.why = "memo: no round (" + std::to_string(bytes.size()) + " bytes)";
    return v;
  }
  // The round's own text, byte for byte as it is written.
  const std::string expected = memo_text(static_cast<std::uint32_t>(k));
  if (*text != expected || bytes != zel::memo_record::encode(sys, expected)) {
    v.torn = true;
    v.why = "memo: round " + std::to_string(k) + " incomplete (" + std::to_string(bytes.size()) + " bytes)";
  }
  return v;
}

Verdict check_settings(const fs::path& p) {
  Verdict v;
  if (!fs::exists(p)) return v;
  v.present = true;
  const auto b = read_file(p);
  if (b.size() != 40) {
    v.torn = true;
    v.why = "settings: " + std::to_string(b.size()) + " bytes";
    return v;
  }
  // The round is told by the colour (colour_of is invertible on its 24 bits). The minute count is
  // the round's, or 0 when the file was written by the start's change: reading a stored interval
  // other than 60 starts the count again.
  const std::uint32_t c = static_cast<std::uint32_t>(field(b, 5)) | static_cast<std::uint32_t>(field(b, 6)) << 8 |
                          static_cast<std::uint32_t>(field(b, 7)) << 16;
  const std::uint32_t k = round_of_colour(c);
  const bool count_ok = field(b, 1) == static_cast<std::int32_t>(k) || field(b, 1) == 0;
  const bool ok =
      count_ok && colour_of(k) == c && (field(b, 0) == 0 || field(b, 0) == 1) && field(b, 2) == interval_of(k) &&
      field(b, 4) == interval_of(k) && field(b, 3) == static_cast<std::int32_t>(k % 2) &&
      field(b, 5) == static_cast<std::int32_t>(c & 255) && field(b, 6) == static_cast<std::int32_t>((c >> 8) & 255) &&
      field(b, 7) == static_cast<std::int32_t>((c >> 16) & 255) &&
      field(b, 8) == static_cast<std::int32_t>((k / 2) % 2 ? 0 : 1) && field(b, 9) == 0;
  if (!ok) {
    v.torn = true;
    v.why = "settings: values of no single round (round " + std::to_string(k) + ", count " +
            std::to_string(field(b, 1)) + ")";
  }
  return v;
}

Verdict check_bitmap(const fs::path& p) {
  Verdict v;
  if (!fs::exists(p)) return v;
  v.present = true;
  const auto b = read_file(p);
  const std::size_t size = 54 + zel::test::bmp24_stride(kScreenW) * kScreenH;
  zel::test::Bmp24 bmp;
  if (b.size() != size || !bmp.read(b) || bmp.declared_size != size || bmp.offset != 54 || bmp.width != kScreenW ||
      bmp.height != kScreenH) {
    v.torn = true;
    v.why = "bitmap: " + std::to_string(b.size()) + " bytes, bad header or size";
    return v;
  }
  // One of the two pictures, whole: every pixel the same red or green.
  const std::uint32_t c0 = bmp.pixel(0, 0);
  if (c0 != kRed && c0 != kGreen) {
    v.torn = true;
    v.why = "bitmap: first pixel neither picture";
    return v;
  }
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      if (bmp.pixel(x, y) != c0) {
        v.torn = true;
        v.why = "bitmap: mixed pixels at " + std::to_string(x) + "," + std::to_string(y);
        return v;
      }
    }
  }
  return v;
}

void sleep_ns(long ns) {
  timespec t{ns / 1000000000L, ns % 1000000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// What the trials found, and what each file has been seen as so far.
struct Tally {
  int torn = 0, kills_mid_write = 0, early_kills = 0, loop_failures = 0;
  bool seen[std::size(kRoundFiles)] = {};
};

// One run of the loop in a child process, killed with SIGKILL after `delay_ns`: counted from the
// launch when `early` (a kill during the start), else from the end of its first round, so that the
// kill lands in the saving itself.
void run_and_kill(const std::string& self, const fs::path& folder, bool early, long delay_ns, int t, Tally& tally) {
  int out[2];
  if (::pipe(out) != 0) {
    ++tally.loop_failures;
    return;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the driver
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(self.c_str(), self.c_str(), "--loop", folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  if (early) {
    ++tally.early_kills;
  } else if (char c = 0; ::read(out[0], &c, 1) != 1) {
    ++tally.loop_failures;
    std::fprintf(stderr, "trial %d: the loop ended before its first round\n", t);
  }
  sleep_ns(delay_ns);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
    ++tally.loop_failures;
    std::fprintf(stderr, "trial %d: the loop ended on its own (status %d)\n", t, status);
  }
}

// Whether the kill caught a write half-done: its temporary file is there (taken away here, before
// the next trial).
bool remove_temporary_files(const fs::path& data) {
  bool found = false;
  std::error_code ec;
  if (!fs::exists(data, ec)) return false;
  for (const auto& e : fs::directory_iterator(data)) {
    if (e.path().extension() == ".tmp") {
      found = true;
      fs::remove(e.path(), ec);
    }
  }
  return found;
}

// Every file is a whole version of some round, and none that was there has gone.
void check_files(MemoryPlatform& checker, const fs::path& data, int t, Tally& tally) {
  const Verdict verdicts[] = {check_memo(checker, data / kRoundFiles[0]), check_settings(data / kRoundFiles[1]),
                              check_bitmap(data / kRoundFiles[2])};
  for (std::size_t f = 0; f < std::size(kRoundFiles); ++f) {
    if (verdicts[f].torn) {
      ++tally.torn;
      std::fprintf(stderr, "trial %d: torn %s\n", t, verdicts[f].why.c_str());
    } else if (!verdicts[f].present && tally.seen[f]) {
      ++tally.torn;
      std::fprintf(stderr, "trial %d: %s has gone\n", t, kRoundFiles[f]);
    }
    tally.seen[f] = tally.seen[f] || verdicts[f].present;
  }
}

int run_driver(int trials, const std::string& self) {
  const fs::path folder = fs::temp_directory_path() / ("zel_crash_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  write_file(folder / "a.bmp", flat_bmp24_file(32, 24, kRed));
  write_file(folder / "b.bmp", flat_bmp24_file(32, 24, kGreen));
  const fs::path data = folder / "zel";

  MemoryPlatform checker(folder.string());
  std::mt19937_64 rng(std::random_device{}());
  std::uniform_real_distribution<double> log_delay(std::log(1e3), std::log(5e6));  // 1 µs .. 5 ms
  ::signal(SIGPIPE, SIG_IGN);

  Tally tally;
  for (int t = 0; t < trials; ++t) {
    // One trial in four is killed during the start.
    run_and_kill(self, folder, t % 4 == 3, static_cast<long>(std::exp(log_delay(rng))), t, tally);
    tally.kills_mid_write += remove_temporary_files(data);
    check_files(checker, data, t, tally);
  }
  fs::remove_all(folder);
  std::printf("crash trials: %d (%d killed during the start), killed inside a write: %d, torn files: %d\n", trials,
              tally.early_kills, tally.kills_mid_write, tally.torn);
  if (tally.loop_failures) std::printf("loop failures: %d\n", tally.loop_failures);
  return tally.torn == 0 && tally.loop_failures == 0 && tally.kills_mid_write > 0 ? 0 : 1;
}

// The checks themselves: every version the loop writes passes, and every cut or mixed one fails.
int run_check_self_test() {
  const fs::path folder = fs::temp_directory_path() / ("zel_crash_check_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "zel");
  int wrong = 0;
  auto expect = [&](bool torn_wanted, const Verdict& v, const char* what) {
    if (!v.present || v.torn != torn_wanted) {
      ++wrong;
      std::fprintf(stderr, "check self-test: %s: %s\n", what, v.torn ? v.why.c_str() : "passed");
    }
  };
  {
    MemoryPlatform sys(folder.string());
    sys.screen = {kScreenW, kScreenH};
    zel::zel_vazu app(sys);
    write_file(folder / "a.bmp", flat_bmp24_file(32, 24, kRed));
    app.form1.Option5.set_value(true);
    for (std::uint32_t k : {1u, 3u, 4u}) {  // 3: the record with the UTF-8 tail
      set_round(app, k);
      app.save_txt();
      app.vazu_c();
      expect(false, check_memo(sys, folder / "zel" / "zeltxt.dat"), "whole memo");
      expect(false, check_settings(folder / "zel" / "zel_vazu.dat"), "whole settings");
      expect(false, check_bitmap(folder / "zel" / "zel_vazu.bmp"), "whole bitmap");
      for (const char* name : kRoundFiles) {
        const fs::path p = folder / "zel" / name;
        const auto whole = read_file(p);
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, whole.size() / 2, whole.size() - 1}) {
          write_file(p, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
          const Verdict v = std::string(name) == "zeltxt.dat"     ? check_memo(sys, p)
                            : std::string(name) == "zel_vazu.dat" ? check_settings(p)
                                                                  : check_bitmap(p);
          expect(true, v, name);
        }
        write_file(p, whole);
      }
    }
    // The two pictures mixed in one bitmap: half of round 1's over the other's.
    const auto red = read_file(folder / "zel" / "zel_vazu.bmp");
    write_file(folder / "a.bmp", flat_bmp24_file(32, 24, kGreen));
    app.vazu_c();
    auto mixed = read_file(folder / "zel" / "zel_vazu.bmp");
    std::copy(red.begin(), red.begin() + static_cast<long>(red.size() / 2), mixed.begin());
    write_file(folder / "zel" / "zel_vazu.bmp", mixed);
    expect(true, check_bitmap(folder / "zel" / "zel_vazu.bmp"), "mixed bitmap");
    // Settings of two rounds: round 4's head over round 1's colour.
    auto dat = read_file(folder / "zel" / "zel_vazu.dat");
    dat[20] ^= 0x5A;
    write_file(folder / "zel" / "zel_vazu.dat", dat);
    expect(true, check_settings(folder / "zel" / "zel_vazu.dat"), "mixed settings");
  }
  fs::remove_all(folder);
  std::printf("check self-test: %s\n", wrong ? "FAILED" : "ok");
  return wrong ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--loop") == 0) return run_loop(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "--drive") == 0) {
    int trials = 150;
    if (const char* env = std::getenv("ZEL_CRASH_TRIALS")) trials = std::atoi(env);
    if (argc >= 3) trials = std::atoi(argv[2]);
    if (trials <= 0) trials = 150;
    return run_driver(trials, fs::read_symlink("/proc/self/exe").string());
  }
  if (argc == 2 && std::strcmp(argv[1], "--check-self-test") == 0) return run_check_self_test();
  std::fprintf(stderr, "usage: save_loop --loop FOLDER | --drive [TRIALS] | --check-self-test\n");
  return 2;
}
