# 150 % (144 dpi) on a 1920 x 1080 laptop screen. A memo of an earlier run: the start opens the memo window and asks nothing.
dpi=144
desktop=1920x1080
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  mkdir -p "$1/zel"
  printf '"表示の拡大率 150 %%"\r\n' | iconv -f UTF-8 -t CP932 >"$1/zel/zeltxt.dat"
}
