# run: on request
# The user guide's pictures at 200 % (make guide-pictures): as at 100 %, with the display at 192 dpi,
# on a desktop of twice the size, which the runner sets in the prefix before the program starts.
source "$(dirname "${BASH_SOURCE[0]}")/guide_pictures.sh"
dpi=192
desktop=2048x1536
