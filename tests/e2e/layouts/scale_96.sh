# 100 % (96 dpi) on a 1366 x 768 laptop screen. A memo of an earlier run: the start opens the memo window and asks nothing.
dpi=96
desktop=1366x768
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  mkdir -p "$1/zel"
  printf '"表示の拡大率 100 %%"\r\n' | iconv -f UTF-8 -t CP932 >"$1/zel/zeltxt.dat"
}
