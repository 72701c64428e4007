# Odd things in a program folder named outside code page 932 (Korean and an emoji): an empty
# picture, a folder of a picture's name, pictures the driver deletes and holds, symbolic links to a
# picture, to a folder and to nothing, shortcuts, and pictures named outside the code page.
folder='C:\사진 😀'
lay_out() {
  local targets=$1/../odd_targets
  mkdir -p "$targets"
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  : >"$1/b_empty.jpg"
  mkdir "$1/c_folder.jpg"
  convert -size 160x120 xc:'#ffffff' "BMP3:$1/c_folder.jpg/inside.bmp"
  convert -size 160x120 xc:'#00ff00' "BMP3:$1/d_gone.bmp"
  convert -size 160x120 xc:'#ffff00' "$1/e_held.gif"
  convert -size 160x120 xc:'#00ffff' "BMP3:$targets/cyan.bmp"
  ln -s ../odd_targets/cyan.bmp "$1/f_link.bmp"
  ln -s ../odd_targets "$1/g_dirlink.bmp"
  ln -s ../odd_targets/gone.bmp "$1/h_dangling.bmp"
  # Shell links' header (its size and class) followed by nothing the program ever reads.
  printf 'L\0\0\0\001\024\002\0\0\0\0\0\300\0\0\0\0\0\0F' >"$1/i_shortcut.lnk"
  cp "$1/i_shortcut.lnk" "$1/j_red.bmp.lnk"
  convert -size 160x120 xc:'#0000ff' -quality 95 "$1/k_사진.jpg"
  convert -size 160x120 xc:'#ff00ff' "BMP3:$1/l_😀.bmp"
}
