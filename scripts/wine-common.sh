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
    printf '#!/bin/sh\nexec %s "$@"\n' "$loader" >"$shims/$name.$$"
    chmod +x "$shims/$name.$$"
    mv -f "$shims/$name.$$" "$shims/$name"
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

# Starts Xorg with the dummy video driver on a free display, with the monitors of $1 made with
# xrandr: "WxH WxH:PLACE ...", the primary first, each further one left-of, right-of, above or below
# the primary (Xvfb gives Wine one monitor only). Wine sees them when it runs on the bare X root, no
# virtual desktop (zel_bare_root). The primary can also switch to 1600x1200, for a display change
# made through Windows. Sets DISPLAY and ZEL_XORG_PID; the server's files go to $2.
zel_start_xorg() {
  local layout=$1 dir=$2 fifo n out=0 item size place
  mkdir -p "$dir"
  cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 1024000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 8192 4096
  EndSubSection
EndSection
CONF
  fifo=$(mktemp -u /tmp/zel-xorg.XXXXXX)
  mkfifo "$fifo"
  Xorg -displayfd 3 -config "$dir/xorg.conf" -noreset -nolisten tcp -logfile "$dir/xorg.log" 3>"$fifo" >/dev/null 2>&1 &
  ZEL_XORG_PID=$!
  if ! read -r -t 30 n <"$fifo"; then
    rm -f "$fifo"
    echo "Xorg did not start (log in $dir/xorg.log)" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$n"
  for item in $layout; do
    size=${item%%:*}
    place=
    [ "$item" = "$size" ] || place=${item#*:}
    zel_xrandr_mode "DUMMY$out" "$size" || return 1
    if [ $out -eq 0 ]; then
      zel_xrandr_mode DUMMY0 1600x1200 || return 1
      xrandr --output DUMMY0 --mode "z$size" --primary || return 1
    else
      xrandr --output "DUMMY$out" --mode "z$size" --"${place:-right-of}" DUMMY0 || return 1
    fi
    out=$((out + 1))
  done
  # The server's list of monitors, asked for once: without it Wine saw one monitor (measured).
  xrandr --listmonitors >/dev/null
}

# A mode of WIDTHxHEIGHT at 20 Hz (a low dot clock the dummy driver takes at any size) added to an
# output.
zel_xrandr_mode() {
  local w=${2%x*} h=${2#*x}
  # shellcheck disable=SC2046
  xrandr --newmode $(awk -v w="$w" -v h="$h" 'BEGIN { ht = w + 160; vt = h + 30;
    printf "z%dx%d %.2f %d %d %d %d %d %d %d %d", w, h, ht * vt * 20 / 1e6, w, w + 48, w + 80, ht, h, h + 3, h + 8, vt }') \
    2>/dev/null || true
  xrandr --addmode "$1" "z$2"
}

zel_stop_xorg() {
  if [ -n "${ZEL_XORG_PID:-}" ]; then
    kill "$ZEL_XORG_PID" 2>/dev/null || true
    wait "$ZEL_XORG_PID" 2>/dev/null || true
    ZEL_XORG_PID=
  fi
}

# Wine's programs of the prefix in WINEPREFIX run on the bare X root of DISPLAY instead of the virtual desktop:
# each monitor of the X screen is one of Windows' (a virtual desktop is always one monitor). Wine
# paints no wallpaper there.
zel_bare_root() {
  # Taken out of the registry file before any program of the prefix starts: a Wine started to
  # delete it would make the virtual desktop first, and the next start would still see one monitor.
  local reg=$WINEPREFIX/user.reg
  awk '/^\[/ { explorer = ($0 ~ /^\[Software\\\\Wine\\\\Explorer\]/) }
       !(explorer && /^"Desktop"=/)' "$reg" >"$reg.new" && mv "$reg.new" "$reg"
}

# Makes a fresh prefix in $1 set up for our runs:
# - no window manager under Xvfb: Wine draws the frames itself (Managed=N), which also makes hiding
#   and closing windows immediate;
# - a virtual desktop with a taskbar, the only place Wine paints the wallpaper and shows the tray.
# What Wine prints goes to $1.log. A step that fails is named on standard error with the end of that
# log, and the prefix is made again from nothing, three times at most.
zel_make_prefix() {
  local dir=$1 desktop=${2:-1024x768} log=$1.log try rc
  for try in 1 2 3; do
    rm -rf "$dir"
    mkdir -p "$dir"
    (
      export WINEPREFIX=$dir
      step() { echo "+ $*"; "$@" || { rc=$?; echo "$1 failed: exit $rc"; exit "$rc"; }; }
      step wineboot -i
      step wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
      step wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d zel /f
      step wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v zel /d "$desktop" /f
      step wine reg add 'HKCU\Software\Wine\Explorer\Desktops\zel' /v EnableShell /t REG_DWORD /d 1 /f
      step wineserver -w
    ) >"$log" 2>&1 && [ -f "$dir/system.reg" ] && [ -f "$dir/user.reg" ] && return 0
    rc=$?
    echo "making the Wine prefix $dir failed (try $try of 3, exit $rc; DISPLAY=${DISPLAY:-}); the end of $log:" >&2
    tail -n 15 "$log" | sed 's/^/  /' >&2
    WINEPREFIX=$dir zel_stop_wine
  done
  return 1
}

# Sets the Windows version (win7, win10, ...) the prefix in WINEPREFIX reports to its programs, and
# waits for the end of what that started.
zel_set_windows_version() {
  wine winecfg -v "$1" >/dev/null 2>&1
  local rc=$?
  zel_stop_wine
  return $rc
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
