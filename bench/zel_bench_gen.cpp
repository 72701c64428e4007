// Writes the benchmark pictures into a folder (those already there are kept), and the sRGB profile
// the peers convert the tagged picture to:
//   zel_bench_gen FOLDER [small]
#include <cstdio>
#include <cstring>

#include "bench/bench_pictures.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zel_bench_gen FOLDER [small]\n");
    return 2;
  }
  const bool small = argc > 2 && std::strcmp(argv[2], "small") == 0;
  const bool ok = zel::bench::ensure_pictures(argv[1], zel::bench::bench_pictures(small)) &&
                  zel::bench::ensure_srgb_profile(argv[1]);
  return ok ? 0 : 1;
}
