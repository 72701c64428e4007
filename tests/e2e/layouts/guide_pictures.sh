# run: on request
# The user guide's pictures at 100 % (make guide-pictures): one portrait picture in the program
# folder, so that the fitted wallpaper shows the margin colour left and right.
folder='C:\zel_vazu'
# A summer evening: sky, sun, hills, a lake; 900x1200.
guide_picture() {
  convert -size 900x1200 gradient:'#2b5fa8-#f6b26b' \
    -fill '#fff3c4' -draw 'circle 450,700 450,640' \
    -fill '#3d6b3a' -draw 'polygon 0,820 180,720 380,800 560,690 760,780 900,740 900,1200 0,1200' \
    -fill '#2f5530' -draw 'polygon 0,900 240,840 520,920 900,860 900,1200 0,1200' \
    -fill '#4f86b8' -draw 'rectangle 0,1000 900,1200' \
    -fill '#fff3c4' -draw 'rectangle 420,1010 480,1016' -draw 'rectangle 400,1030 500,1034' \
    -quality 92 "$1/yuugure.jpg"
}
# Windows draws the caption buttons with its Marlett font; without it in the prefix Wine draws the
# close box as the letter "r". The Japanese UI fonts are VL Gothic's, which at 9 points keep the
# underscore inside the line (IPAGothic's falls below it: "zel_vazu" read "zel vazu"). They go into
# this prefix's own font folder, from Debian's package unpacked, not installed: installed, Wine would
# find them in every prefix and the other scenarios' windows would be drawn in them.
guide_fonts() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts reg name deb
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  deb=$(mktemp -d /tmp/zel-vlgothic.XXXXXX)
  (cd "$deb" && apt-get download -qq fonts-vlgothic 2>/dev/null && dpkg -x fonts-vlgothic_*.deb unpacked) ||
    { echo "guide_pictures: apt-get download fonts-vlgothic failed" >&2; rm -rf "$deb"; return 1; }
  cp "$deb"/unpacked/usr/share/fonts/truetype/vlgothic/*.ttf "$fonts/"
  rm -rf "$deb"
  reg=$(mktemp --suffix=.reg /tmp/zel-fonts.XXXXXX)
  {
    printf '\xff\xfe'
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      for name in 'ＭＳ Ｐゴシック' 'MS PGothic' 'MS UI Gothic' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Tahoma'; do
        printf '"%s"="VL PGothic"\r\n' "$name"
      done
      for name in 'ＭＳ ゴシック' 'MS Gothic'; do printf '"%s"="VL Gothic"\r\n' "$name"; done
    } | iconv -f UTF-8 -t UTF-16LE
  } >"$reg"
  wine reg import "$(winepath_of "$reg")" >/dev/null 2>&1 || true
  rm -f "$reg"
  zel_stop_wine
}
lay_out() {
  guide_picture "$1"
  guide_fonts
}
