# A full disk for real: the program folder on a file system of 640 KB (a tmpfs the runner mounts, as
# root), the exe a symbolic link to its copy outside, so that the room is the program's files' own.
# A 320 x 240 screen makes a bitmap of 225 KB: the room holds it and its next version while the
# driver leaves space free, and nothing once the driver has filled the rest. Wine's prefix stays on
# the disk. Where mounting is not permitted (a container without the capability) the scenario is
# skipped.
desktop=320x240
lay_out() {
  local dir=$1 outside
  outside=$(dirname "$dir")/zel_vazu_exe
  mkdir -p "$outside"
  mv "$dir/zel_vazu.exe" "$outside/zel_vazu.exe"
  if ! mount -t tmpfs -o size=640k,mode=0755 zel-full-disk "$dir" 2>"$dir.mount.log"; then
    skip="no tmpfs could be mounted on the program folder ($(tr '\n' ' ' <"$dir.mount.log"))"
    return 0
  fi
  ln -s "$outside/zel_vazu.exe" "$dir/zel_vazu.exe"
  convert -size 40x30 xc:'#ff0000' "BMP3:$dir/a_red.bmp"
  convert -size 40x30 xc:'#00ff00' "BMP3:$dir/b_green.bmp"
}
clean_up() {
  if mountpoint -q "$1"; then umount "$1"; fi
  rm -f "$1.mount.log"
}
