# A Japanese folder name with a space: the wide file API and the ANSI wallpaper path.
folder='C:\ルポタ 壁紙'
lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 200x100 xc:'#00ff00' -quality 95 "$1/b_green.jpg"
  convert -size 100x200 xc:'#0000ff' "$1/c_blue.gif"
  echo "not a picture" > "$1/notes.txt"
}
