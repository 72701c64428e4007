# run: on request
# The user guide's desk of two monitors (make guide-pictures): a 1920x1080 primary and a 1280x1024
# one left of it, on Xorg's dummy driver; the guide's portrait picture, fitted on each.
source "$(dirname "${BASH_SOURCE[0]}")/guide_pictures.sh"
monitors="1920x1080 1280x1024:left-of"
lay_out() { guide_picture "$1"; }
