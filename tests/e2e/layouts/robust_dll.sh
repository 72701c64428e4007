# A download folder: the program, pictures, and a DLL planted there under the names of system DLLs
# that Wine, like Windows, takes from a program's folder when a program asks for them by name and
# leaves the search order as it is (dwmapi: the desktop window manager; msctf: the text services
# that edit controls use; propsys: the property system, which the system's imaging component loads;
# the program decodes its pictures itself, and a planted propsys stays unloaded all the same).
folder='C:\Downloads'
lay_out() {
  local name
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 200x100 xc:'#00ff00' -quality 95 "$1/b_green.jpg"
  convert -size 100x200 xc:'#0000ff' "$1/c_blue.gif"
  cp "$bin/plant_probe.exe" "$1/"
  for name in dwmapi msctf propsys; do cp "$bin/planted.dll" "$1/$name.dll"; done
}
