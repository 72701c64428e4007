# Shared by scripts/run-demo and tests/e2e/run: Wine prefixes and X displays of our own.
# Source it; every function works on the prefix in WINEPREFIX and the display in DISPLAY.

# The environment of every wine command: Japanese locale (code page 932; otherwise Japanese text
# turns to boxes), 32-bit prefix, no debug noise, no Mono/Gecko install dialogs.
zel_wine_env() {
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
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

# Ends every process of the prefix in WINEPREFIX (and only those).
zel_stop_wine() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
}
