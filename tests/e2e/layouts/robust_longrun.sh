# Two pictures for a few hundred changes.
lay_out() {
  convert -size 320x240 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 320x240 xc:'#0000ff' -quality 95 "$1/b_blue.jpg"
}
