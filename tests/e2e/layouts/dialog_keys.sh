# One picture, so that the start asks nothing about pictures.
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
}
