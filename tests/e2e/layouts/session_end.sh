# No pictures, and the data folder of an earlier run with a memo ("大事なメモ" in code page 932)
# and its backup: the start stops at the no-pictures message before it loads the memo.
lay_out() {
  mkdir -p "$1/zel"
  printf '"\x91\xe5\x8e\x96\x82\xc8\x83\x81\x83\x82"\r\n' >"$1/zel/zeltxt.dat"
  printf '"\x8c\xc3\x82\xa2"\r\n' >"$1/zel/zeltxt_backup.txt"
}
