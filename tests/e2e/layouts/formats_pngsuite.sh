# Every good file of PngSuite (tests/fixtures/pngsuite: each colour type and bit depth, interlaced and
# not, sizes 1x1 to 40x40 odd and even, tRNS, gamma, filters, chunk orders, compression levels) and
# one with an Exif orientation, each to be shown pixel for pixel at its own size, centred over the
# margin colour.
source "$root/tests/e2e/layouts/formats.bash"
lay_out() {
  local suite=$root/tests/fixtures/pngsuite f name n=0
  local files=()
  for f in "$suite"/*.png; do files+=("$f"); done
  numbered "$1" "${files[@]}"
  while read -r name; do
    f=$suite/${name#*-}
    case $name in
      *-made-basn2c08-exif-orientation-6.png) expect "$1" "$name" "$f" 0 -rotate 90 ;;
      *) expect "$1" "$name" "$f" "$(png_tolerance "$f")" ;;
    esac
  done <"$1/order.txt"
}
