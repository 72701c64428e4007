// One wallpaper change, the program's way, for comparing against other tools:
//   zel_change_once PICTURE BITMAP WIDTH HEIGHT fit|centre
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/change.h"

int main(int argc, char** argv) {
  if (argc != 6 || (std::strcmp(argv[5], "fit") != 0 && std::strcmp(argv[5], "centre") != 0)) {
    std::fprintf(stderr, "usage: zel_change_once PICTURE BITMAP WIDTH HEIGHT fit|centre\n");
    return 2;
  }
  const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
  if (w <= 0 || h <= 0) return 2;
  zel::bench::Changer changer;
  zel::bench::StageTimes t;
  // The stages are timed only when asked for: otherwise the picture is drawn as the program draws it.
  const bool stages = std::getenv("ZEL_STAGES") != nullptr;
  if (!changer.change(argv[1], argv[2], w, h, std::strcmp(argv[5], "fit") == 0, zel::bench::Sync::Fsync,
                      stages ? &t : nullptr)) {
    std::fprintf(stderr, "zel_change_once: %s: not changed\n", argv[1]);
    return 1;
  }
  if (stages) {
    std::fprintf(stderr, "read %.1f ms, decode %.1f ms, resample %.1f ms, fill %.1f ms, write %.1f ms\n", t.read * 1e3,
                 t.decode * 1e3, t.resample * 1e3, t.fill * 1e3, t.write * 1e3);
  }
  return 0;
}
