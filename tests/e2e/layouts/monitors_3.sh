# Three monitors: a 1280x1024 primary, a 2560x1440 one left of it and a portrait 1080x1920 one right
# of it, on Xorg's dummy driver with Wine on the bare root. Two fitted 2:1 pictures. The prefix
# reports Windows 10, which spans a wallpaper of several monitors over the desk.
windows=win10
monitors="1280x1024 2560x1440:left-of 1080x1920:right-of"
lay_out() {
  convert -size 200x100 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 200x100 xc:'#00ff00' "BMP3:$1/b_green.bmp"
}
