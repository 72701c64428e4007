# Shared by scripts/run-demo and tests/e2e/run: Wine prefixes and X displays of our own.
# Source it; every function works on the prefix in WINEPREFIX and the display in DISPLAY.

# Wine's loaders. Debian's `wine` script (and wineboot, winepath, which call it) takes the 32-bit
# loader whenever it is installed, and that loader fails on a machine that runs no 32-bit code.
ZEL_WINE32=/usr/lib/wine/wine
ZEL_WINE64=/usr/lib/wine/wine64

# Succeeds when this machine can run 32-bit Windows programs: the 32-bit loader is there and starts.
# ZEL_NO_WINE32=1 pretends it cannot (to try the other path on a machine that can).
zel_runs_32bit() {
  [ -z "${ZEL_NO_WINE32:-}" ] || return 1
  [ -x "$ZEL_WINE32" ] && "$ZEL_WINE32" --version >/dev/null 2>&1
}

# Why zel_runs_32bit failed, in one line.
zel_no_32bit_reason() {
  if [ -n "${ZEL_NO_WINE32:-}" ]; then echo "ZEL_NO_WINE32 is set"
  elif [ ! -x "$ZEL_WINE32" ]; then echo "the 32-bit Wine loader ($ZEL_WINE32, package wine32) is not installed"
  else echo "this machine runs no 32-bit code (the 32-bit Wine loader fails: $(export LC_ALL=C; "$ZEL_WINE32" --version 2>&1 | head -1 | sed 's/.*: //'))"
  fi
}

# Prints win64 or win32: the architecture a Windows exe is built for (the machine field of its PE
# header); nothing when the file is no Windows program.
zel_exe_arch() {
  local pe machine
  pe=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ') || return 1
  [ -n "$pe" ] || return 1
  machine=$(od -An -t x2 -j $((pe + 4)) -N 2 "$1" 2>/dev/null | tr -d ' ')
  case "$machine" in
    8664) echo win64 ;;
    014c) echo win32 ;;
    *) return 1 ;;
  esac
}

# The environment of every wine command for one architecture (win64 or win32): Japanese locale (code
# page 932; otherwise Japanese text turns to boxes), a prefix of that architecture, no debug noise, no
# Mono/Gecko install dialogs, and `wine` on PATH meaning that architecture's loader.
zel_wine_env() {
  local arch=${1:-win64} loader shims
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=$arch
  if [ "$arch" = win64 ]; then loader=$ZEL_WINE64; else loader=$ZEL_WINE32; fi
  shims=${TMPDIR:-/tmp}/zel-wine-$arch
  mkdir -p "$shims"
  for name in wine wine-stable; do
    printf '#!/bin/sh\nexec %s "$@"\n' "$loader" >"$shims/$name.new"
    chmod +x "$shims/$name.new"
    mv "$shims/$name.new" "$shims/$name"
  done
  PATH=$(printf '%s' "$PATH" | tr ':' '\n' | grep -v '/zel-wine-win' | paste -sd: -)
  export PATH=$shims:$PATH
  export WINELOADER=$loader
}

# Starts an Xvfb on a free display (it picks the number itself); sets DISPLAY and ZEL_XVFB_PID.
zel_start_xvfb() {
  local size=${1:-1280x1024x24} fifo
  fifo=$(mktemp -u /tmp/zel-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  ZEL_XVFB_PID=$!
  local n
  if ! read -r -t 30 n <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$n"
}

zel_stop_xvfb() {
  if [ -n "${ZEL_XVFB_PID:-}" ]; then
    kill "$ZEL_XVFB_PID" 2>/dev/null || true
    wait "$ZEL_XVFB_PID" 2>/dev/null || true
    ZEL_XVFB_PID=
  fi
}

# Makes a fresh prefix in $1 set up for our runs:
# - no window manager under Xvfb: Wine draws the frames itself (Managed=N), which also makes hiding
#   and closing windows immediate;
# - a virtual desktop with a taskbar, the only place Wine paints the wallpaper and shows the tray.
zel_make_prefix() {
  local dir=$1 desktop=${2:-1024x768}
  rm -rf "$dir"
  mkdir -p "$dir"
  (
    export WINEPREFIX=$dir
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d zel /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v zel /d "$desktop" /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops\zel' /v EnableShell /t REG_DWORD /d 1 /f >/dev/null 2>&1
    wineserver -w
  )
}

# Sets the display's scale (dots per inch: 96 is 100 %, 144 is 150 %, 192 is 200 %) and, when
# given, the virtual desktop's size (WIDTHxHEIGHT) of the prefix in WINEPREFIX. Wine reads both when
# its programs and its desktop start, so this comes before the first one of a run and waits for the
# end of what it started itself.
zel_set_display() {
  local dpi=$1 desktop=${2:-} file
  file=$(mktemp --suffix=.reg /tmp/zel-display.XXXXXX)
  {
    printf 'REGEDIT4\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n\r\n' "$dpi"
    printf '[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]\r\n'
    printf '"LogPixels"=dword:%08x\r\n\r\n' "$dpi"
    if [ -n "$desktop" ]; then
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"zel"="%s"\r\n\r\n' "$desktop"
    fi
  } >"$file"
  wine reg import "$(winepath_of "$file")" >/dev/null 2>&1
  local rc=$?
  rm -f "$file"
  # The prefix's processes end (and the server, saving the registry): a desktop made meanwhile
  # would otherwise keep its old size.
  zel_stop_wine
  return $rc
}

# The Windows path of a Unix file, as Wine's drive Z: shows the Unix root.
winepath_of() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

# Ends every process of the prefix in WINEPREFIX (and only those).
zel_stop_wine() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
}
