# run: on request
# The user guide's pictures at 200 % (make guide-pictures): as at 100 %, with the display at 192 dpi,
# on a desktop of twice the size, which the runner sets in the prefix before the program starts, and
# the picture at twice its size.
source "$(dirname "${BASH_SOURCE[0]}")/guide_pictures.sh"
dpi=192
desktop=2048x1536
lay_out() {
  guide_picture "$1" 2
  guide_look
  guide_fontconfig
}
