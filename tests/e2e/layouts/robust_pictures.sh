# Hostile pictures and one good one in a folder named outside code page 932; a subfolder with a
# copy of the program and hostile pictures only, another with every hostile fixture and every good
# file of BMP Suite.
folder='C:\壁紙🌸'
lay_out() {
  local hostile=$root/tests/fixtures/hostile f
  local files=(
    made-zero-bytes.jpg made-text-named.jpg
    made-bmp-65535x65535.bmp made-bmp-65535x65535-topdown.bmp made-gif-65535x65535.gif
    made-bmp-junk-compression-117B.bmp jpeg-derived-sof-65500x65500-header.jpg
    jpeg-derived-trunc-in-headers-300B.jpg jpeg-derived-trunc-baseline-half.jpg jpeg-derived-trunc-progressive-half.jpg
    jpeg-crashtest-empty.jpg jpeg-crashtest-invalid-dimensions.jpg jpeg-crashtest-missing-sof.jpg
    jpeg-crashtest-missing-sos.jpg jpeg-crashtest-null_height.jpg
    gif-derived-header-only-13B.gif gif-derived-trunc-in-global-colour-table.gif
    gif-derived-trunc-x-trans-interlaced-mid-lzw.gif gif-derived-trunc-porsche-no-trailer.gif
    bmpsuite-b-badbitcount.bmp bmpsuite-b-badwidth.bmp
    bmpsuite-b-reallybig.bmp bmpsuite-b-shortfile.bmp
  )
  mkdir -p "$1/only_bad"
  cp "$1/zel_vazu.exe" "$1/only_bad/"
  for f in "${files[@]}"; do
    cp "$hostile/$f" "$1/$f"
    cp "$hostile/$f" "$1/only_bad/$f"
  done
  # A Japanese name that lies about its kind, beside the good picture; a GIF without any colour
  # table, which shows in grey.
  cp "$hostile/made-text-named.jpg" "$1/壊れた写真.gif"
  convert -size 160x120 xc:'#00ff00' "BMP3:$1/写真🌸.bmp"
  cp "$hostile/made-gif-no-colour-table.gif" "$1/"
  # Every hostile fixture, with the table of what each does.
  mkdir -p "$1/all_hostile"
  cp "$1/zel_vazu.exe" "$hostile/outcomes.txt" "$1/all_hostile/"
  for f in "$hostile"/*.bmp "$hostile"/*.jpg "$hostile"/*.gif; do cp "$f" "$1/all_hostile/"; done
  # And every good file of BMP Suite, each of which the exe must show.
  local g=(pal1 pal4 pal8 pal8os2 pal8rle pal8topdown rgb16 rgb16-565 rgb24 rgb32 rgb32bf)
  for f in "${g[@]}"; do cp "$root/tests/fixtures/pictures/$f.bmp" "$1/all_hostile/bmpsuite-g-$f.bmp"; done
  for f in "$root"/tests/fixtures/bmpsuite/*.bmp; do cp "$f" "$1/all_hostile/bmpsuite-g-$(basename "$f")"; done
  for f in "$1"/all_hostile/bmpsuite-g-*.bmp; do echo "shown $(basename "$f")" >>"$1/all_hostile/outcomes.txt"; done
}
