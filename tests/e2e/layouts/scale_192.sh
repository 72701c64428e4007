# 200 % (192 dpi) on a 2560 x 1600 laptop screen, with a memo of an earlier run.
dpi=192
desktop=2560x1600
source "${BASH_SOURCE[0]%/*}/scale.bash"
