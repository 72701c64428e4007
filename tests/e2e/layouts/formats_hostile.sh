# Every hostile PNG, WebP, AVIF and JPEG XL fixture (tests/fixtures/hostile: PngSuite's corrupted files, libpng's and
# libspng's crashers, Pillow's broken and bomb files, the ones made here: sizes no screen takes, a
# stream that inflates past its rows, cut and lying WebPs, AVIFs and JPEG XLs, a PNG and a WebP under each other's
# names), and second one good picture (PngSuite's basn2c08.png), which the start shows and the last
# change shows again.
source "$root/tests/e2e/layouts/formats.bash"
lay_out() {
  local hostile=$root/tests/fixtures/hostile good=$root/tests/fixtures/pngsuite/basn2c08.png
  local files=("$hostile"/*.png "$hostile"/*.webp "$hostile"/*.avif "$hostile"/*.jxl)
  numbered "$1" "${files[0]}" "$good=good.png" "${files[@]:1}"
  expect "$1" 002-good.png "$good" 0
}
