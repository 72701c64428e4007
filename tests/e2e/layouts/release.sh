# run: on request
# The release as unpacked from its zip (make dist-check): the runner's --exe is the exe under test;
# ZEL_RELEASE_DIR, the unpacked folder, gives what lies beside it. A picture waits outside the
# program folder for the driver to put it beside the exe: 300x400, red over blue.
folder='C:\zel_vazu'
lay_out() {
  local f
  if [ -n "${ZEL_RELEASE_DIR:-}" ]; then
    for f in "$ZEL_RELEASE_DIR"/*; do
      [ "$(basename "$f")" = zel_vazu.exe ] || cp "$f" "$1/"
    done
  fi
  mkdir -p "$1/../pictures"
  convert -size 300x200 xc:'#ff0000' -size 300x200 xc:'#0000ff' -append -quality 95 "$1/../pictures/portrait.jpg"
}
