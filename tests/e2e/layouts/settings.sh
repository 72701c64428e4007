# Three pictures smaller than the screen, in name order red, green, blue: with fitting off each lies
# at its own size in the middle and the margin colour shows around it.
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 160x120 xc:'#00ff00' -quality 95 "$1/b_green.jpg"
  convert -size 160x120 xc:'#0000ff' "$1/c_blue.gif"
}
