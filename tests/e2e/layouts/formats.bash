# What the formats_* layouts share (sourced by them): pictures copied into the program folder in a
# set order, and for each picture checked pixel for pixel the picture the program must show at its
# own size over the margin colour the scenario chooses (240, 224, 160), made by ImageMagick and, for
# WebP, libwebp's dwebp: ref/NAME.ppm, and the line "NAME TOLERANCE" in expect.txt.
margin='rgb(240,224,160)'
magick=/usr/bin/convert

# Copies each FILE into DIR as NNN-NAME, numbered from 001 in the order given (NAME is the file's
# name, or what follows '=' in SOURCE=NAME), and lists the new names in DIR/order.txt. The names
# differ first in their digits, so the program goes through them in the listed order whichever way
# it compares names.
numbered() {
  local dir=$1 n=0 arg f name
  shift
  : >"$dir/order.txt"
  for arg in "$@"; do
    n=$((n + 1))
    f=${arg%%=*}
    name=${arg#*=}
    [ "$arg" != "$f" ] || name=${f##*/}
    name=$(printf '%03d-%s' "$n" "$name")
    cp "$f" "$dir/$name"
    echo "$name" >>"$dir/order.txt"
  done
}

# expect DIR NAME SOURCE TOLERANCE [IM OPTIONS...]: the picture SOURCE (PNG, JPEG, or WebP, whose
# first frame an animated file shows) over the margin colour at its own size, after the options
# (an orientation's turn), in the colours the program shows (a PNG's gamma honoured), as
# DIR/ref/NAME.ppm; a channel may differ from it by TOLERANCE.
expect() {
  local dir=$1 name=$2 src=$3 tol=$4 tmp
  shift 4
  mkdir -p "$dir/ref"
  tmp=$(mktemp -d)
  case $(head -c 16 "$src" | tail -c 4 | tr -d '\0') in
    WEBP | VP8X | 'VP8 ' | VP8L)
      if webpmux -info "$src" 2>/dev/null | grep -q '^Features present:.*animation'; then
        webpmux -get frame 1 "$src" -o "$tmp/first.webp" >/dev/null 2>&1
        src=$tmp/first.webp
      fi
      dwebp -quiet -pam "$src" -o "$tmp/p.pam"
      src=$tmp/p.pam ;;
  esac
  local colour=()
  if [ "$(head -c 4 "$src" | tail -c 3)" = PNG ]; then
    # The samples without the colour chunks (ImageMagick would read a gamma of 1.0 its own way), and
    # the power a gamma the program honours decodes them by: one that is not within 5 % of 1/2.2,
    # where no sRGB chunk or profile overrides it (PngSuite has no profiles).
    local exponent
    exponent=$(python3 - "$src" "$tmp/plain.png" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
out, at, gamma, srgb = [data[:8]], 8, 0, False
while at + 8 <= len(data):
    n = struct.unpack(">I", data[at:at + 4])[0]
    kind = data[at + 4:at + 8]
    if kind == b"IDAT" and gamma == 0:
        gamma = -1
    if kind == b"gAMA" and gamma == 0:
        gamma = struct.unpack(">I", data[at + 8:at + 12])[0]
    srgb = srgb or (kind in (b"sRGB", b"iCCP") and gamma <= 0)
    if kind not in (b"gAMA", b"cHRM", b"sRGB", b"iCCP"):
        out.append(data[at:at + 12 + n])
    at += 12 + n
open(sys.argv[2], "wb").write(b"".join(out))
if gamma > 0 and not srgb and abs(gamma / (100000 / 2.2) - 1) >= 0.05:
    print(100000 / gamma)
PY
)
    src=$tmp/plain.png
    if [ -n "$exponent" ]; then
      # Decoded by the power, shown through sRGB's curve; the program's 8-bit tables may round one
      # step the other way.
      colour=(-channel RGB -fx "u^$exponent <= 0.0031308 ? 12.92*u^$exponent : 1.055*(u^$exponent)^(1/2.4) - 0.055" +channel)
      tol=$((tol + 1))
    fi
  fi
  # Grey pictures taken as colour ones as they are, so that the margin colour stays a colour.
  "$magick" "$src" -set colorspace sRGB ${colour[@]+"${colour[@]}"} "$@" -background "$margin" -alpha remove -alpha off -depth 8 "PPM:$dir/ref/$name.ppm"
  echo "$name $tol" >>"$dir/expect.txt"
  rm -rf "$tmp"
}

# The tolerance of a PNG: a channel of 16 bits may round either way to 8, and a picture with an
# alpha channel or transparent palette entries, composed in 8 bits rather than 16, by one more.
png_tolerance() {
  local depth type trns=0
  depth=$(od -An -tu1 -j24 -N1 "$1" | tr -d ' ')
  type=$(od -An -tu1 -j25 -N1 "$1" | tr -d ' ')
  [ "$type" != 3 ] || ! grep -q tRNS "$1" || trns=1
  echo $(((depth == 16) + (type == 4 || type == 6 || trns)))
}
