# Two pictures, red and blue, and the data folder of an earlier run: an empty memo (its window stays
# closed at the start) and its backup, and a settings file with the timed change on at an interval
# of one minute (position 0, the count 0, random change off, fitted to the screen), so that the start
# opens no box and a timed change falls due within two minutes.
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 160x120 xc:'#0000ff' "BMP3:$1/b_blue.bmp"
  mkdir -p "$1/zel"
  printf '""\r\n' >"$1/zel/zeltxt.dat"
  printf '""\r\n' >"$1/zel/zeltxt_backup.txt"
  local v
  for v in 0 0 1 1 1 0 0 0 1 0; do printf "\\x$(printf %02x "$v")\\x00\\x00\\x00"; done >"$1/zel/zel_vazu.dat"
}
