# PNG and WebP with transparency, lossless and lossy, an animated WebP and an APNG (their first
# frames), and the names pictures have today in other cases: .PNG, .WEBP, .Webp, .jpeg. Each at its
# own size over the chosen margin colour, pixel for pixel; the two transparent pictures fitted to the
# screen as well (fitted.txt: the picture over the margin colour enlarged by ImageMagick's
# Catmull-Rom, to compare with). And two pictures tagged Display P3, a PNG (iCCP) and a JPEG (APP2),
# whose red 220,40,41 is shown 240,0,23 on an sRGB screen (as Little CMS's transicc converts it).
# AVIF: a photo in 4:2:0 (against libavif's own avifdec) and a lossless one with transparency.
# JPEG XL: a lossy photo (against libjxl's own djxl) and a lossless one with transparency whose
# samples are linear (shown with the gamma honoured, as the PNG it was made from).
source "$root/tests/e2e/layouts/formats.bash"
lay_out() {
  local fx=$root/tests/fixtures stage name src tol
  stage=$(mktemp -d)
  "$magick" -size 160x120 xc:'#00ff00' -quality 95 "JPEG:$stage/photo.jpeg"
  # avifenc takes the PNG's samples and not its gamma: the AVIF is sRGB, shown as avifdec reads it.
  avifenc -l -s 10 "$fx/pngsuite/basn6a08.png" "$stage/basn6a08.avif" >/dev/null
  avifdec -d 8 "$stage/basn6a08.avif" "$stage/basn6a08-avifdec.png" >/dev/null
  avifdec -d 8 "$fx/avif/kodim03_yuv420_8bpc.avif" "$stage/kodim03.png" >/dev/null
  # The photo codes a gamma of 1/2.2 (cjxl took it from the PNG it was made of): djxl is asked for
  # sRGB, as the program asks libjxl.
  djxl "$fx/jxl/made-landscape-1-lossy.jxl" "$stage/landscape-djxl.png" --color_space=RGB_D65_SRG_Rel_SRG >/dev/null 2>&1
  "$magick" -size 64x48 xc:'rgb(220,40,41)' -depth 8 "PNG24:$stage/p3.png"
  "$magick" -size 64x48 xc:'rgb(220,40,41)' -quality 100 -sampling-factor 1x1 "JPEG:$stage/p3.jpg"
  python3 - "$stage" "$fx/colour/made-display-p3.icc" <<'PY'
import struct, sys, zlib
stage, icc = sys.argv[1], open(sys.argv[2], "rb").read()
png = open(stage + "/p3.png", "rb").read()
at, out = 8, [png[:8]]
while at < len(png):
    n = struct.unpack(">I", png[at:at + 4])[0]
    kind = png[at + 4:at + 8]
    if kind == b"IDAT" and not any(c[4:8] == b"iCCP" for c in out):
        body = b"P3\0\0" + zlib.compress(icc)
        out.append(struct.pack(">I", len(body)) + b"iCCP" + body + struct.pack(">I", zlib.crc32(b"iCCP" + body)))
    if kind not in (b"gAMA", b"cHRM", b"sRGB", b"iCCP"):
        out.append(png[at:at + 12 + n])
    at += 12 + n
open(stage + "/p3-tagged.png", "wb").write(b"".join(out))
jpeg = open(stage + "/p3.jpg", "rb").read()
app2 = b"ICC_PROFILE\0\x01\x01" + icc
open(stage + "/p3-tagged.jpg", "wb").write(jpeg[:2] + b"\xff\xe2" + struct.pack(">H", len(app2) + 2) + app2 + jpeg[2:])
PY
  numbered "$1" "$fx/pillow/transparent.png" "$fx/pillow/transparent.webp" \
    "$fx/webp/made-basn6a08-lossless.webp" "$fx/webp/made-basn6a08-lossy-alpha.webp" \
    "$fx/webp/made-basn2c08-lossless.webp" "$fx/webp/test.webp=sample.WEBP" "$fx/pngsuite/basn2c08.png=basn2c08.PNG" \
    "$stage/photo.jpeg" "$fx/pillow/hopper.webp=hopper.Webp" "$fx/pillow/iss634.webp" "$fx/pillow/iss634.apng=iss634.png" \
    "$fx/pillow/rgb_trns.png" "$fx/pillow/p_trns_single.png" "$stage/p3-tagged.png" "$stage/p3-tagged.jpg" \
    "$fx/avif/kodim03_yuv420_8bpc.avif=kodim03.AVIF" "$stage/basn6a08.avif" \
    "$fx/jxl/made-landscape-1-lossy.jxl" "$fx/jxl/made-basn6a08-lossless.jxl=basn6a08.JXL"
  while read -r name; do
    case $name in
      *-p3-tagged.*)
        mkdir -p "$1/ref"
        python3 -c 'import sys; sys.stdout.buffer.write(b"P6 64 48 255\n" + bytes([240, 0, 23]) * (64 * 48))' >"$1/ref/$name.ppm"
        case $name in *.png) tol=1 ;; *) tol=3 ;; esac
        echo "$name $tol" >>"$1/expect.txt"
        continue ;;
      *-sample.WEBP) src=$fx/webp/test.webp; tol=2 ;;
      *-kodim03.AVIF) src=$stage/kodim03.png; tol=3 ;;
      *-basn6a08.avif) src=$stage/basn6a08-avifdec.png; tol=1 ;;
      *-made-landscape-1-lossy.jxl) src=$stage/landscape-djxl.png; tol=3 ;;
      *-basn6a08.JXL) src=$fx/pngsuite/basn6a08.png; tol=1 ;;
      *-basn2c08.PNG) src=$fx/pngsuite/basn2c08.png; tol=0 ;;
      *-photo.jpeg) src=$stage/photo.jpeg; tol=4 ;;
      *-hopper.Webp) src=$fx/pillow/hopper.webp; tol=2 ;;
      *-iss634.png) src=$fx/pillow/iss634.apng; tol=0 ;;
      *.webp) src=$fx/webp/${name#*-}; [ -f "$src" ] || src=$fx/pillow/${name#*-}; tol=2 ;;
      *) src=$fx/pillow/${name#*-}; tol=1 ;;
    esac
    expect "$1" "$name" "$src" "$tol"
  done <"$1/order.txt"
  # Fitted onto the 1024x768 screen (both are 200x150, the screen's proportions).
  : >"$1/fitted.txt"
  for name in 001-transparent.png 002-transparent.webp; do
    "$magick" "$1/ref/$name.ppm" -filter Catrom -resize '1024x768!' -depth 8 "PPM:$1/ref/$name.fitted.ppm"
    echo "$name" >>"$1/fitted.txt"
  done
  rm -rf "$stage"
}
