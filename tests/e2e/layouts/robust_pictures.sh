# Hostile pictures and one good one in a folder named outside code page 932; a subfolder with a
# copy of the program and hostile pictures only, another with every hostile fixture and every good
# file of BMP Suite.
folder='C:\壁紙🌸'

# Copies each FILE into DIR as NNN-NAME, numbered from 001 in the order given, and lists the new
# names in DIR/order.txt. The names differ first in their digits, so the program shows them in the
# listed order whichever way it compares names.
numbered() {
  local dir=$1 n=0 f name
  shift
  : >"$dir/order.txt"
  for f in "$@"; do
    n=$((n + 1))
    name=$(printf '%03d-%s' "$n" "${f##*/}")
    cp "$f" "$dir/$name"
    echo "$name" >>"$dir/order.txt"
  done
}

lay_out() {
  local hostile=$root/tests/fixtures/hostile stage f name outcome
  stage=$(mktemp -d)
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
  local bad=("${files[@]/#/$hostile/}")
  mkdir -p "$1/only_bad"
  cp "$1/zel_vazu.exe" "$1/only_bad/"
  numbered "$1/only_bad" "${bad[@]}"
  # Among them a Japanese name that lies about its kind, the good picture, a GIF without any
  # colour table, which shows in grey, and green JPEGs under the other names JPEG files have.
  cp "$hostile/made-text-named.jpg" "$stage/壊れた写真.gif"
  convert -size 160x120 xc:'#00ff00' "BMP3:$stage/写真🌸.bmp"
  convert -size 160x120 xc:'#00ff00' -quality 95 "JPEG:$stage/photo.JPEG"
  convert -size 160x120 xc:'#00ff00' -quality 95 "JPEG:$stage/photo.jfif"
  convert -size 160x120 xc:'#00ff00' -quality 95 "JPEG:$stage/photo.Jpe"
  numbered "$1" "${bad[@]:0:9}" "$stage/壊れた写真.gif" "$stage/photo.JPEG" "${bad[@]:9:6}" "$stage/写真🌸.bmp" \
    "${bad[@]:15}" "$stage/photo.jfif" "$hostile/made-gif-no-colour-table.gif" "$stage/photo.Jpe"
  # Every hostile fixture and every good file of BMP Suite, each of which the exe must show, with
  # the table of what each does.
  mkdir -p "$1/all_hostile"
  cp "$1/zel_vazu.exe" "$1/all_hostile/"
  local g=(pal1 pal4 pal8 pal8os2 pal8rle pal8topdown rgb16 rgb16-565 rgb24 rgb32 rgb32bf)
  for f in "${g[@]}"; do cp "$root/tests/fixtures/pictures/$f.bmp" "$stage/bmpsuite-g-$f.bmp"; done
  for f in "$root"/tests/fixtures/bmpsuite/*.bmp; do cp "$f" "$stage/bmpsuite-g-$(basename "$f")"; done
  numbered "$1/all_hostile" "$hostile"/*.bmp "$hostile"/*.jpg "$hostile"/*.gif "$hostile"/*.avif "$hostile"/*.jxl "$stage"/bmpsuite-g-*.bmp
  while read -r name; do
    case ${name#*-} in
      bmpsuite-g-*) outcome=shown ;;
      *) outcome=$(awk -v n="${name#*-}" '$2 == n { print $1 }' "$hostile/outcomes.txt") ;;
    esac
    echo "${outcome:-missing-from-the-table} $name"
  done <"$1/all_hostile/order.txt" >"$1/all_hostile/outcomes.txt"
  rm -rf "$stage"
}
