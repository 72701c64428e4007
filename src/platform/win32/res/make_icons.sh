#!/usr/bin/env bash
# Writes the program's two icons, drawn below as character art, as 32x32 icons of 256 colours:
#   make_icons.sh OUTPUT_FOLDER   ->  zel_vazu.ico (the program, the tray, the change button)
#                                     cal.ico      (the memo window)
# Each character is one pixel; "." is transparent. Colours are listed as r g b per character.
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

le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

write_icon() {
  local art=$1 file=$2
  local -a rows=()
  local line
  while read -r line; do [ -n "$line" ] && rows+=("$line"); done <<< "$art"
  if [ ${#rows[@]} -ne 32 ]; then echo "make_icons: $file: ${#rows[@]} rows, not 32" >&2; exit 1; fi
  local s=''
  # Icon directory with one 32x32 image of 256 colours: 40 header + 1024 palette + 1024 pixels + 128 mask.
  s+=$(le16 0)$(le16 1)$(le16 1)
  s+='\x20\x20\x00\x00'$(le16 1)$(le16 8)$(le32 2216)$(le32 22)
  s+=$(le32 40)$(le32 32)$(le32 64)$(le16 1)$(le16 8)$(le32 0)$(le32 1152)$(le32 0)$(le32 0)$(le32 256)$(le32 0)
  local k c
  for ((k = 0; k < 256; k++)); do
    if [ $k -lt ${#colours[@]} ]; then
      read -r r g b <<< "${colours[$k]}"
      s+=$(printf '\\x%02x\\x%02x\\x%02x\\x00' "$b" "$g" "$r")
    else
      s+='\x00\x00\x00\x00'
    fi
  done
  local y x row mask bits
  # Pixels, bottom row first.
  for ((y = 31; y >= 0; y--)); do
    row=${rows[$y]}
    if [ ${#row} -ne 32 ]; then echo "make_icons: $file: row $y is ${#row} wide" >&2; exit 1; fi
    for ((x = 0; x < 32; x++)); do
      c=${row:$x:1}
      if [ "$c" = . ]; then s+='\x00'; continue; fi
      [ -n "${index[$c]+set}" ] || { echo "make_icons: $file: no colour for '$c'" >&2; exit 1; }
      s+=$(printf '\\x%02x' "${index[$c]}")
    done
  done
  # Transparency mask, one bit a pixel, bottom row first.
  for ((y = 31; y >= 0; y--)); do
    row=${rows[$y]}
    for ((byte = 0; byte < 4; byte++)); do
      bits=0
      for ((x = 0; x < 8; x++)); do
        [ "${row:$((byte * 8 + x)):1}" = . ] && bits=$((bits | (128 >> x)))
      done
      s+=$(printf '\\x%02x' "$bits")
    done
  done
  printf '%b' "$s" > "$file.tmp"
  mv "$file.tmp" "$file"
}

write_icon "$program_art" "$out/zel_vazu.ico"
write_icon "$memo_art" "$out/cal.ico"
