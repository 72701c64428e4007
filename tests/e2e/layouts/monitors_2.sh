# Two monitors: a 1920x1080 primary and a 1280x1024 one left of it (negative coordinates on
# Windows), on Xorg's dummy driver with Wine on the bare root. Two fitted 2:1 pictures. The prefix
# reports Windows 7, which tiles a wallpaper of several monitors from the primary's corner.
windows=win7
monitors="1920x1080 1280x1024:left-of"
lay_out() {
  convert -size 200x100 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 200x100 xc:'#00ff00' "BMP3:$1/b_green.bmp"
}
