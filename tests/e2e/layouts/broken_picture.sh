lay_out() {
  convert -size 160x120 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 640x480 plasma:fractal -quality 90 "$1/full.jpg"
  head -c 2000 "$1/full.jpg" > "$1/b_broken.jpg"
  rm "$1/full.jpg"
  echo "GIF89a but not really" > "$1/c_fake.gif"
}
