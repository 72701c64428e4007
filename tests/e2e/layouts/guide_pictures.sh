# run: on request
# The user guide's pictures at 100 % (make guide-pictures): one portrait picture in the program
# folder, so that the fitted wallpaper shows the margin colour left and right.
folder='C:\zel_vazu'
# A summer evening: sky, sun, hills, a lake; 900x1200, at twice that (1800x2400) on the 200 % desk,
# so that each picture at 200 % shows what its twin at 100 % shows.
guide_picture() {
  local f=${2:-1}
  convert -size $((900 * f))x$((1200 * f)) gradient:'#2b5fa8-#f6b26b' \
    -fill '#fff3c4' -draw "circle $((450 * f)),$((700 * f)) $((450 * f)),$((640 * f))" \
    -fill '#3d6b3a' -draw "polygon $(guide_points $f 0,820 180,720 380,800 560,690 760,780 900,740 900,1200 0,1200)" \
    -fill '#2f5530' -draw "polygon $(guide_points $f 0,900 240,840 520,920 900,860 900,1200 0,1200)" \
    -fill '#4f86b8' -draw "rectangle 0,$((1000 * f)) $((900 * f)),$((1200 * f))" \
    -fill '#fff3c4' -draw "rectangle $(guide_points $f 420,1010 480,1016)" -draw "rectangle $(guide_points $f 400,1030 500,1034)" \
    -quality 92 "$1/yuugure.jpg"
}
# The points X,Y ... times $1.
guide_points() {
  local f=$1 p out=()
  shift
  for p in "$@"; do out+=("$((${p%,*} * f)),$((${p#*,} * f))"); done
  echo "${out[*]}"
}
# What a Windows 10/11 user sees, in this prefix only (the other scenarios keep Wine's own look):
# - Wine's light visual style (themed buttons, scroll bars, group boxes);
# - Windows 10's system colours: white title bars with black text (as the desktop window manager
#   draws them), #F0F0F0 faces, black text; the 3D highlight a shade off white, or Wine fills a
#   scroll bar's track with a hatch of it and the face (it does so when the two are the window's
#   white), and a light grey track as Windows' visual style draws it;
# - Windows 10's window metrics at 100 % (title bar 22 px, scroll bars 17 px), which Wine scales
#   with the display's dpi;
# - the UI font: Noto Sans CJK JP, the Japanese sans serif closest to Yu Gothic UI and Meiryo UI
#   that Debian has, in place of every UI font Windows programs ask for. It goes into this prefix's
#   own font folder, from Debian's package unpacked, not installed: installed, Wine would find it
#   in every prefix and the other scenarios' windows would be drawn in it;
# - text smoothed as Windows 10/11 smooth it by default (ClearType: red, green, blue stripes) and
#   hinted fully: with the system's grey smoothing and slight hinting the 9-point Regular weight's
#   stems spread over two grey pixels, and the text looks thin and grey. Wine takes both from
#   fontconfig: a file of this prefix in FONTCONFIG_FILE for this scenario's Wine only.
# Windows draws the caption buttons with its Marlett font; without it in the prefix Wine draws the
# close box as the letter "r".
guide_look() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts reg name deb
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  deb=$(mktemp -d /tmp/zel-noto.XXXXXX)
  (cd "$deb" && apt-get download -qq fonts-noto-cjk 2>/dev/null && dpkg -x fonts-noto-cjk_*.deb unpacked) ||
    { echo "guide_pictures: apt-get download fonts-noto-cjk failed" >&2; rm -rf "$deb"; return 1; }
  cp "$deb"/unpacked/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "$fonts/"
  rm -rf "$deb"
  reg=$(mktemp --suffix=.reg /tmp/zel-look.XXXXXX)
  {
    printf '\xff\xfe'
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      for name in 'ＭＳ Ｐゴシック' 'MS PGothic' 'MS UI Gothic' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Tahoma' \
                  'Segoe UI' 'Yu Gothic UI' 'Meiryo UI' 'メイリオ' 'Meiryo'; do
        printf '"%s"="Noto Sans CJK JP"\r\n' "$name"
      done
      for name in 'ＭＳ ゴシック' 'MS Gothic'; do printf '"%s"="Noto Sans Mono CJK JP"\r\n' "$name"; done
      printf '\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\r\n'
      printf '"ThemeActive"="1"\r\n"DllName"="%s"\r\n"ColorName"="Blue"\r\n"SizeName"="NormalSize"\r\n' \
        'C:\\windows\\resources\\themes\\light\\light.msstyles'
      printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\r\n'
      while read -r name value; do printf '"%s"="%s"\r\n' "$name" "$value"; done <<'COLOURS'
ActiveBorder 180 180 180
ActiveTitle 255 255 255
AppWorkspace 171 171 171
ButtonAlternateFace 0 0 0
ButtonDkShadow 105 105 105
ButtonFace 240 240 240
ButtonHilight 254 254 254
ButtonLight 227 227 227
ButtonShadow 160 160 160
ButtonText 0 0 0
GradientActiveTitle 255 255 255
GradientInactiveTitle 255 255 255
GrayText 109 109 109
Hilight 0 120 215
HilightText 255 255 255
HotTrackingColor 0 102 204
InactiveBorder 244 247 252
InactiveTitle 255 255 255
InactiveTitleText 153 153 153
InfoText 0 0 0
InfoWindow 255 255 255
Menu 240 240 240
MenuBar 240 240 240
MenuHilight 0 120 215
MenuText 0 0 0
Scrollbar 231 231 231
TitleText 0 0 0
Window 255 255 255
WindowFrame 100 100 100
WindowText 0 0 0
COLOURS
      printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n'
      for name in CaptionHeight CaptionWidth; do printf '"%s"="-330"\r\n' "$name"; done
      for name in SmCaptionHeight SmCaptionWidth; do printf '"%s"="-330"\r\n' "$name"; done
      for name in ScrollHeight ScrollWidth; do printf '"%s"="-255"\r\n' "$name"; done
      printf '"MenuHeight"="-285"\r\n"MenuWidth"="-285"\r\n"BorderWidth"="-15"\r\n"PaddedBorderWidth"="-60"\r\n'
    } | iconv -f UTF-8 -t UTF-16LE
  } >"$reg"
  wine reg import "$(winepath_of "$reg")" >/dev/null 2>&1 || true
  rm -f "$reg"
  zel_stop_wine
}
# fontconfig's own settings, and every glyph drawn with full hinting and smoothed for an RGB screen.
guide_fontconfig() {
  cat >"$WINEPREFIX/fontconfig.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
  </match>
</fontconfig>
CONF
  export FONTCONFIG_FILE=$WINEPREFIX/fontconfig.conf
}
lay_out() {
  guide_picture "$1"
  guide_look
  guide_fontconfig
}
clean_up() { unset FONTCONFIG_FILE; }
