#!/usr/bin/env bash
# Writes the program's two icons, drawn below as character art of 32x32 pixels, as icons of 256
# colours:
#   make_icons.sh OUTPUT_FOLDER   ->  zel_vazu.ico (the program, the tray, the change button)
#                                     cal.ico      (the memo window)
# Each character is one pixel; "." is transparent. Colours are listed as r g b per character.
# Each file holds the art at 32x32 and, every art pixel a square of 2, 3 or 4 pixels, at 64x64,
# 96x96 and 128x128: the sizes the system asks for at 200 %, 300 % and 400 % come out sharp, and
# the ones between are scaled down from the next larger image (the 16 pixels of the tray at 100 %
# from 32).
set -euo pipefail
out=${1:?usage: make_icons.sh OUTPUT_FOLDER}
mkdir -p "$out"

# The palette shared by both icons: character, red, green, blue.
palette='
k 24 24 32
K 60 44 30
o 150 96 48
O 196 140 80
c 96 168 240
b 136 196 248
w 255 255 255
y 255 220 40
Y 248 160 24
g 96 184 72
G 40 120 48
p 255 250 200
l 120 150 220
r 220 60 60
s 128 128 128
e 240 130 150
t 200 160 110
'

program_art='
................................
................................
................................
.kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.
.kOOOOOOOOOOOOOOOOOOOOOOOOOOOOk.
.koKKKKKKKKKKKKKKKKKKKKKKKKKKok.
.koKccccccccccccccccccccccccKok.
.koKccccccccccccccccYYYcccccKok.
.koKccccwwwccccccccYyyyYccccKok.
.koKcccwwwwwccccccYyyyyyYcccKok.
.koKbbwwwwwwwbbbbYyyyyyyyYbbKok.
.koKbbbbbbbbbbbbbYyyyyyyyYbbKok.
.koKbbbbbbbbbbbbbYyyyyyyyYbbKok.
.koKbbbbbbbbbbbbbbYyyyyyYbbbKok.
.koKbbbbbbbbbbbbbbbYyyyYbbbbKok.
.koKbbbbbbbbbbbbbbbbYYYbbbbbKok.
.koKbbbbbbbbbbbbbbbbbbbbbbbbKok.
.koKbbbbbbbbbbbbbggggggbbbbbKok.
.koKbbbbbbbbbbbgggggggggbbbbKok.
.koKgbbbbbbbbbgggggggggggbbbKok.
.koKgggbbbbbgggggggggggggggbKok.
.koKggGGGGGGggggggggggGGGGGGKok.
.koKgGGGGGGGGGggggggGGGGGGGGKok.
.koKGGGGGGGGGGGGGGGGGGGGGGGGKok.
.koKGGGGGGGGGGGGGGGGGGGGGGGGKok.
.koKGGGGGGGGGGGGGGGGGGGGGGGGKok.
.koKKKKKKKKKKKKKKKKKKKKKKKKKKok.
.kooooooooooooooooooooooooooook.
.kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.
................................
................................
................................
'

memo_art='
................................
.......k...k...k...k...k........
......kkk.kkk.kkk.kkk.kkk.......
....kkkkkkkkkkkkkkkkkkkkkk......
....kppkprpkpppkpppkpppkpks.....
....kpppprpppppppppppppppks.....
....kpppprpppppppppppppppks.ee..
....kpppprpppppppppppppppks..ee.
....kpppprpppppppppppppppks.yYe.
....kplllrllllllllllllllpksyYy..
....kpppprpppppppppppppppkyYy...
....kpppprpppppppppppppppyYy....
....kplllrllllllllllllllyYy.....
....kpppprpppppppppppppyYys.....
....kpppprppppppppppppyYyks.....
....kplllrlllllllllllyYypks.....
....kpppprppppppppppyYyppks.....
....kpppprpppppppppyYypppks.....
....kplllrllllllllyYylllpks.....
....kpppprpppppppyYypppppks.....
....kpppprppppppyYyppppppks.....
....kplllrlllllyYyllllllpks.....
....kpppprpppptYyppppppppks.....
....kpppprppppttpppppppppks.....
....kplllrlllkllllllllllpks.....
....kpppprpppppppppppppppks.....
....kpppprpppppppppppppppks.....
....kplllrllllllllllllllpks.....
....kpppprpppppppppppppppks.....
....kpppprpppppppppppppppks.....
....kkkkkkkkkkkkkkkkkkkkkkk.....
.....ssssssssssssssssssssss.....
'

declare -A index
colours=()
while read -r ch r g b; do
  [ -n "$ch" ] || continue
  index[$ch]=${#colours[@]}
  colours+=("$r $g $b")
done <<< "$palette"

# Appends little-endian numbers to the string named by $1, as \x escapes for printf %b.
put16() { local -n out=$1; local b; printf -v b '\\x%02x\\x%02x' $(($2 & 255)) $((($2 >> 8) & 255)); out+=$b; }
put32() { put16 "$1" $(($2 & 65535)); put16 "$1" $((($2 >> 16) & 65535)); }

write_icon() {
  local art=$1 file=$2
  local -a rows=()
  local line
  while read -r line; do [ -n "$line" ] && rows+=("$line"); done <<< "$art"
  if [ ${#rows[@]} -ne 32 ]; then echo "make_icons: $file: ${#rows[@]} rows, not 32" >&2; exit 1; fi
  local y x c
  for ((y = 0; y < 32; y++)); do
    if [ ${#rows[$y]} -ne 32 ]; then echo "make_icons: $file: row $y is ${#rows[$y]} wide" >&2; exit 1; fi
    for ((x = 0; x < 32; x++)); do
      c=${rows[$y]:$x:1}
      [ "$c" = . ] || [ -n "${index[$c]+set}" ] || { echo "make_icons: $file: no colour for '$c'" >&2; exit 1; }
    done
  done

  local -a scales=(1 2 3 4)
  local palette_bytes='' k r g b byte
  for ((k = 0; k < 256; k++)); do
    if [ $k -lt ${#colours[@]} ]; then
      read -r r g b <<< "${colours[$k]}"
      printf -v byte '\\x%02x\\x%02x\\x%02x\\x00' "$b" "$g" "$r"
      palette_bytes+=$byte
    else
      palette_bytes+='\x00\x00\x00\x00'
    fi
  done

  # The icon directory: one entry per size, the images after it in the same order.
  local s='' n=${#scales[@]} f size image offset
  offset=$((6 + 16 * n))
  put16 s 0; put16 s 1; put16 s "$n"
  for f in "${scales[@]}"; do
    size=$((32 * f))
    image=$((40 + 1024 + size * size + size / 8 * size))
    printf -v byte '\\x%02x\\x%02x\\x00\\x00' $((size & 255)) $((size & 255))  # 256 would be 0
    s+=$byte; put16 s 1; put16 s 8; put32 s "$image"; put32 s "$offset"
    offset=$((offset + image))
  done

  local row_px row_mask bits rep t
  for f in "${scales[@]}"; do
    size=$((32 * f))
    put32 s 40; put32 s "$size"; put32 s $((2 * size)); put16 s 1; put16 s 8; put32 s 0
    put32 s $((size * size + size / 8 * size)); put32 s 0; put32 s 0; put32 s 256; put32 s 0
    s+=$palette_bytes
    # Pixels, bottom row first, each art pixel f wide and f high.
    for ((y = 31; y >= 0; y--)); do
      row_px=''
      for ((x = 0; x < 32; x++)); do
        c=${rows[$y]:$x:1}
        if [ "$c" = . ]; then byte='\x00'; else printf -v byte '\\x%02x' "${index[$c]}"; fi
        for ((rep = 0; rep < f; rep++)); do row_px+=$byte; done
      done
      for ((rep = 0; rep < f; rep++)); do s+=$row_px; done
    done
    # Transparency mask, one bit a pixel, bottom row first.
    for ((y = 31; y >= 0; y--)); do
      row_mask=''
      bits=0
      for ((t = 0; t < size; t++)); do
        [ "${rows[$y]:$((t / f)):1}" = . ] && bits=$((bits | (128 >> (t % 8))))
        if [ $((t % 8)) -eq 7 ]; then
          printf -v byte '\\x%02x' "$bits"
          row_mask+=$byte
          bits=0
        fi
      done
      for ((rep = 0; rep < f; rep++)); do s+=$row_mask; done
    done
  done
  printf '%b' "$s" > "$file.tmp"
  mv "$file.tmp" "$file"
}

write_icon "$program_art" "$out/zel_vazu.ico"
write_icon "$memo_art" "$out/cal.ico"
