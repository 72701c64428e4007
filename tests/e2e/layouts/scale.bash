# What the scale layouts share (sourced by scale_*.sh and memo_beside_dialog.sh after they set dpi
# and desktop): one picture and a memo of an earlier run that names the scale, so that the start
# opens the memo window and asks nothing.
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  mkdir -p "$1/zel"
  printf '"表示の拡大率 %d %%"\r\n' $((dpi * 100 / 96)) | iconv -f UTF-8 -t CP932 >"$1/zel/zeltxt.dat"
}
