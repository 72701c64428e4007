#!/usr/bin/env bash
# Times one wallpaper change (decode, fit onto the screen centred with black margins, write a 24-bit
# BMP) by zel_change_once against GraphicsMagick, ImageMagick and libvips doing the same job, and
# djpeg decoding at the n/8 scale the program picks (the floor), and for WebP libwebp's dwebp
# decoding and resizing in one go (its -resize), for AVIF and JPEG XL libavif's avifdec and libjxl's
# djxl decoding alone (the floors), for PNG and WebP libspng's and libwebp's full decode alone
# (zel_decode_alone, the floors); and a Display P3 JPEG, which the program converts to sRGB, against
# the peers told to convert it too. The change's time over its floor's is printed and checked.
# Whole processes, alternating
# between the tools, 1 warm-up + 9 rounds, medians; peak memory is the process's maximum resident
# set (GNU time's -f %M, from one more run of each after the rounds), and for a sequential picture's
# change it is checked against the canvas + 16 MB. PSNR is measured on the picture area against
# ImageMagick's Lanczos resize of the whole picture.
#
# Last, the change onto a desk of two monitors against onto the larger alone (zel_bench's desk rows).
#
# The shipped program joins the 1920x1080 jobs in the same rounds: zel_vazu.exe (64-bit, build/windows)
# runs under Wine in a 1920x1080 virtual desktop, and tests/e2e/driver times change-now from the
# click to the bitmap replaced, the picture the only one in the program's folder. Its memory is its
# working set (resident) after the change, beside the figure idle before its first change, and its
# peak working set during the change (Linux's peak resident set of its process, set back before each
# change).
#
#   bench/compare.sh [BUILD_DIR]      (default build/bench; zel_change_once, zel_decode_alone and zel_bench_gen built)
#   ZEL_EXE_BUILD=DIR                 the exe's build folder (default build/windows; "none" leaves it out)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
pictures="$build/bench/pictures"
"$build/bench/zel_bench_gen" "$pictures"
work=$(mktemp -d "${TMPDIR:-/tmp}/zel_compare.XXXXXX")

exe_build=${ZEL_EXE_BUILD:-$root/build/windows}
export ZEL_EXE_IDLE=""
cleanup() {
  if [ -n "$ZEL_EXE_IDLE" ]; then
    wine 'C:\e2e_driver.exe' bench_quit 'C:\bench\app' 'C:\bench\store' >/dev/null 2>&1 || true
  fi
  if [ -n "${WINEPREFIX:-}" ]; then zel_stop_wine; fi
  if [ -n "${ZEL_XVFB_PID:-}" ]; then zel_stop_xvfb; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$exe_build" != none ]; then
  [ -f "$exe_build/zel_vazu.exe" ] && [ -f "$exe_build/e2e_driver.exe" ] ||
    { echo "compare: $exe_build/zel_vazu.exe is missing; build with: make windows" >&2; exit 2; }
  source "$root/scripts/wine-common.sh"
  zel_wine_env "$(zel_exe_arch "$exe_build/zel_vazu.exe")"
  export WINEPREFIX=$work/wine
  zel_start_xvfb 1920x1200x24
  echo "compare: making a Wine prefix with a 1920x1080 desktop for zel_vazu.exe"
  zel_make_prefix "$WINEPREFIX" 1920x1080
  mkdir -p "$WINEPREFIX/drive_c/bench/app" "$WINEPREFIX/drive_c/bench/store"
  cp "$exe_build/zel_vazu.exe" "$WINEPREFIX/drive_c/bench/app/"
  cp "$exe_build/e2e_driver.exe" "$WINEPREFIX/drive_c/"
  for p in 24mp_base.jpg 24mp_p3.jpg 24mp_prog.jpg 12mp.jpg 12mp.bmp vga.gif 4k.png 4k.webp 4k.avif 4k.jxl; do cp "$pictures/$p" "$WINEPREFIX/drive_c/bench/store/"; done
  wineserver -p  # one server for every driver run: a wine start then costs milliseconds
  # To a file: the program started there keeps the driver's output open for as long as it runs.
  wine 'C:\e2e_driver.exe' bench_start 'C:\bench\app' 'C:\bench\store' >"$work/start.log" 2>/dev/null || true
  ZEL_EXE_IDLE=$(tr -d '\r' <"$work/start.log" | grep '^idle ' || true)
  [ -n "$ZEL_EXE_IDLE" ] || { cat "$work/start.log" >&2; echo "compare: zel_vazu.exe did not start" >&2; exit 1; }
  export ZEL_EXE_BITMAP=$WINEPREFIX/drive_c/bench/app/zel/zel_vazu.bmp
fi
ROUNDS=${ROUNDS:-9} python3 "$here/compare.py" "$build/bench/zel_change_once" "$pictures" "$work"

# Several monitors: the program's whole change (zel_bench's desk rows, the bitmap written without
# fsync) of the 24 MP JPEG onto 3840x2160 + 1920x1080 against onto 3840x2160 alone, in the same run.
"$build/bench/zel_bench" --zel_data="$pictures" --benchmark_filter='^desk/' --benchmark_repetitions="${ROUNDS:-9}" \
  --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null >"$work/desk.json"
python3 - "$work/desk.json" <<'PY'
import json, sys
rows = {b["run_name"].removesuffix("/real_time"): b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
alone = next(v for k, v in rows.items() if k.endswith("/4K"))
desk = next(v for k, v in rows.items() if k.endswith("/4K+FHD"))
print()
for k, v in rows.items():
    print(f"{k}: {v:.0f} ms (median)")
ok = desk <= 1.5 * alone
print(f"- [{'x' if ok else ' '}] 24 MP baseline → 3840×2160 + 1920×1080 ≤ 1.5 × → 3840×2160 alone: {desk / alone:.2f}×")
PY

# A folder of 10,000 pictures against one of 10 (zel_bench's folder and list rows): the list is read
# at every change.
"$build/bench/zel_bench" --zel_data="$pictures" --benchmark_filter='^(folder|list)/' \
  --benchmark_repetitions="${ROUNDS:-9}" --benchmark_report_aggregates_only=true --benchmark_format=json \
  2>/dev/null >"$work/folder.json"
python3 - "$work/folder.json" <<'PY'
import json, sys
rows = {b["run_name"].removesuffix("/real_time"): b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
print()
for k, v in rows.items():
    print(f"{k}: {v:.2f} ms (median)")
few = next(v for k, v in rows.items() if k.startswith("folder/") and k.endswith("/10"))
many = next(v for k, v in rows.items() if k.startswith("folder/") and k.endswith("/10000"))
listing = next(v for k, v in rows.items() if k.startswith("list/") and k.endswith("/10000"))
# What 10,000 names add to a change is the reading of the folder, which the file system's readdir
# takes most of: held to the list read alone, not to the change, which has become faster than it.
ok = many - few <= 1.25 * listing
print(f"- [{'x' if ok else ' '}] 10,000 pictures add to a change ≤ 1.25 × the list of 10,000 read alone: "
      f"{many - few:.2f} ms against {listing:.2f} ms ({many / few:.2f}× the change in a folder of 10)")
PY
