# 100 % (96 dpi) on a 1366 x 768 laptop screen, with a memo of an earlier run.
dpi=96
desktop=1366x768
source "${BASH_SOURCE[0]%/*}/scale.bash"
