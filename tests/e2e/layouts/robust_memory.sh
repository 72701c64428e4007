# Two small pictures and six large ones for the memory a change holds and gives back: a progressive
# JPEG whose header declares 16384x16384 (progressive.jpg's data; its coefficients held whole would
# take 805 MB), a 24 MP photo-like picture as baseline and as progressive JPEG, a 12 MP BMP, and a
# 100 MP progressive JPEG (12000x8400, 302 MB of coefficients; a smooth gradient, 1 MB), and a picture
# file of 300 MB (a small JPEG followed by zeros).
# The large ones are made here, not kept in the repository.
lay_out() {
  local offset
  convert -size 160x120 xc:'#00ff00' "BMP3:$1/a_green.bmp"
  convert -size 100x200 xc:'#0000ff' "$1/b_blue.gif"
  cp "$root/tests/fixtures/pictures/progressive.jpg" "$1/c_huge_progressive.jpg"
  # The SOF2 marker's height and width (big-endian, 3 and 5 bytes past the length) set to 0x4000.
  offset=$(LC_ALL=C grep -obUaP '\xff\xc2' "$1/c_huge_progressive.jpg" | head -1 | cut -d: -f1)
  printf '\100\000\100\000' | dd of="$1/c_huge_progressive.jpg" bs=1 seek=$((offset + 5)) conv=notrunc status=none
  convert -size 6000x4000 -seed 5 plasma:fractal "$1/plasma.mpc"
  convert "$1/plasma.mpc" -quality 90 -sampling-factor 2x2 "$1/d_24mp_base.jpg"
  convert "$1/plasma.mpc" -quality 90 -sampling-factor 2x2 -interlace JPEG "$1/e_24mp_prog.jpg"
  convert "$1/plasma.mpc" -resize '4000x3000!' "BMP3:$1/f_12mp.bmp"
  convert -size 12000x8400 -define gradient:direction=east gradient:'#102030'-'#f0e0c0' \
    -quality 85 -sampling-factor 2x2 -interlace JPEG "$1/g_100mp_prog.jpg"
  # A 300 MB picture file: a small JPEG followed by zeros after its end marker (a sparse file).
  convert -size 160x120 xc:'#ff00ff' "$1/h_300mb_file.jpg"
  truncate -s 300M "$1/h_300mb_file.jpg"
  rm -f "$1/plasma.mpc" "$1/plasma.cache"
}
