# PNG and WebP with transparency, lossless and lossy, an animated WebP and an APNG (their first
# frames), and the names pictures have today in other cases: .PNG, .WEBP, .Webp, .jpeg. Each at its
# own size over the chosen margin colour, pixel for pixel; the two transparent pictures fitted to the
# screen as well (fitted.txt: the picture over the margin colour enlarged by ImageMagick's
# Catmull-Rom, to compare with).
source "$root/tests/e2e/layouts/formats.bash"
lay_out() {
  local fx=$root/tests/fixtures stage name src tol
  stage=$(mktemp -d)
  "$magick" -size 160x120 xc:'#00ff00' -quality 95 "JPEG:$stage/photo.jpeg"
  numbered "$1" "$fx/pillow/transparent.png" "$fx/pillow/transparent.webp" \
    "$fx/webp/made-basn6a08-lossless.webp" "$fx/webp/made-basn6a08-lossy-alpha.webp" \
    "$fx/webp/made-basn2c08-lossless.webp" "$fx/webp/test.webp=sample.WEBP" "$fx/pngsuite/basn2c08.png=basn2c08.PNG" \
    "$stage/photo.jpeg" "$fx/pillow/hopper.webp=hopper.Webp" "$fx/pillow/iss634.webp" "$fx/pillow/iss634.apng=iss634.png" \
    "$fx/pillow/rgb_trns.png" "$fx/pillow/p_trns_single.png"
  while read -r name; do
    case $name in
      *-sample.WEBP) src=$fx/webp/test.webp; tol=2 ;;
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
