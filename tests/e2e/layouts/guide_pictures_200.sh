# run: on request
# The user guide's pictures at 200 % (make guide-pictures): as at 100 %, with the display at 192 dpi,
# which the runner sets in the prefix before the program starts.
source "$(dirname "${BASH_SOURCE[0]}")/guide_pictures.sh"
dpi=192
