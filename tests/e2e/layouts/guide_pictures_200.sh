# run: on request
# The user guide's pictures at 200 % (make guide-pictures): as at 100 %, with the display at 192 dpi,
# which Wine reads from the prefix before the program starts.
source "$(dirname "${BASH_SOURCE[0]}")/guide_pictures.sh"
lay_out() {
  guide_picture "$1"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
  wineserver -w
}
