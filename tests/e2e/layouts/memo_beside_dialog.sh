# 125 % (120 dpi) on a 1366 x 768 laptop screen, too low for the memo window above the dialog, with
# a memo of an earlier run.
dpi=120
desktop=1366x768
source "${BASH_SOURCE[0]%/*}/scale.bash"
