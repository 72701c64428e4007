# One picture, so that the starts ask nothing about pictures; Wine in a locale whose ANSI code page
# is 1252, as on a Western system.
locale=C.UTF-8
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
}
