# run: on request
# Two monitors, a 1920x1080 primary and a 1280x1024 one left of it, and two pictures for 300
# changes with display changes among them. Minutes long (a 10 MB bitmap written at every change):
# `make longrun-desk` runs it, `make test` does not.
monitors="1920x1080 1280x1024:left-of"
timeout=1200
lay_out() {
  convert -size 320x240 xc:'#ff0000' "BMP3:$1/a_red.bmp"
  convert -size 320x240 xc:'#0000ff' -quality 95 "$1/b_blue.jpg"
}
