# 150 % (144 dpi) on a 1920 x 1080 laptop screen, with a memo of an earlier run.
dpi=144
desktop=1920x1080
source "${BASH_SOURCE[0]%/*}/scale.bash"
