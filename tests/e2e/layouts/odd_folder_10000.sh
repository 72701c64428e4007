# 10,000 pictures (hard links of two), red at even numbers and blue at odd ones, and the settings
# file of an earlier run that stored position 9997.
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/red.tmp"
  convert -size 160x120 xc:'#0000ff' "BMP3:$1/blue.tmp"
  perl -e 'for my $k (0 .. 9999) { link($ARGV[0] . ($k % 2 ? "/blue.tmp" : "/red.tmp"), sprintf("%s/p%05d.bmp", $ARGV[0], $k)) or die "$!" }' "$1"
  rm "$1/red.tmp" "$1/blue.tmp"
  mkdir "$1/zel"
  # i, count_t, count_t2, timer off, slider 60, black, random off (1), fit on (0).
  perl -e 'print pack("l<10", 9997, 0, 60, 0, 60, 0, 0, 0, 1, 0)' >"$1/zel/zel_vazu.dat"
}
