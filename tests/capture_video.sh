#!/usr/bin/env bash
# Videos that players and upload sites take as they are: the index before
# the data in .mp4 and .mov, BT.709 limited range stated in every stream and
# used for the conversion, so that a still from the video shows the colours
# of the PNG capture of the same frame.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs ffmpeg ffprobe pngtopnm pamcut pnmtoplainpnm
scratch

# The top-level boxes of an MP4 or MOV file, in order.
boxes() {
  local file=$1 at=0 total size type
  total=$(stat -c %s "$file")
  while [ "$at" -lt "$total" ]; do
    size=$(od -An -tu1 -j "$at" -N 4 "$file" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }')
    type=$(dd if="$file" bs=1 skip=$((at + 4)) count=4 2>/dev/null)
    echo "$type"
    if [ "$size" -eq 1 ]; then  # a 64-bit size follows the type
      size=$(od -An -tu1 -j $((at + 8)) -N 8 "$file" |
             awk '{ s = 0; for (i = 1; i <= 8; i++) s = s * 256 + $i; print s }')
    fi
    [ "$size" -ge 8 ] || break
    at=$((at + size))
  done
}

# The mean of each channel over a rectangle of a PNG or PPM: "r g b".
mean_rgb() {  # file, x, y, width, height
  local picture=$1
  case $picture in *.png) pngtopnm "$picture" >"$work/mean.ppm"; picture=$work/mean.ppm ;; esac
  pamcut "$2" "$3" "$4" "$5" "$picture" | pnmtoplainpnm | tail -n +4 | tr -s ' \n' '\n\n' | sed '/^$/d' |
    awk '{ s[NR % 3] += $1; n++ } END { printf "%.2f %.2f %.2f\n", s[1] / (n / 3), s[2] / (n / 3), s[0] / (n / 3) }'
}

# Every container: the tags, and the index first where the container has one.
while IFS='|' read -r extension frames index_first; do
  video=$work/tags.$extension
  "$vesk" --capture "$video" --frames "0-$frames" 2>"$work/err" || { fail ".$extension: $(cat "$work/err")"; continue; }
  tags=$(ffprobe -v error -select_streams v:0 -show_entries \
         stream=pix_fmt,color_range,color_space,color_transfer,color_primaries -of csv=p=0 "$video")
  [ "$tags" = "yuv420p,tv,bt709,bt709,bt709" ] || fail ".$extension: the picture is tagged $tags"
  if [ "$index_first" = yes ]; then
    order=$(boxes "$video" | grep -E '^(moov|mdat)$' | tr '\n' ' ')
    [ "$order" = "moov mdat " ] || fail ".$extension: boxes in the order $order, not moov before mdat"
  fi
done <<EOF
mp4|59|yes
mov|59|yes
mkv|59|no
webm|9|no
EOF

# A still from the video against the PNG of the same frame: on flat regions
# (black, and the loading bar's cyan 0 192 192, whose colour a wrong matrix
# or range would change by ten and more) the means agree within 4: what
# the encoder's rounding of the colour planes leaves.
frame=200
"$vesk" --capture "$work/still" --frames "$frame-$frame" --silent 2>/dev/null || fail "the PNG capture failed"
"$vesk" --capture "$work/still.mp4" --frames "$((frame - 20))-$((frame + 20))" --silent 2>/dev/null ||
  fail "the video capture failed"
ffmpeg -v error -i "$work/still.mp4" -vf "select=eq(n\,20)" -frames:v 1 -f image2 -c:v ppm "$work/still.ppm" ||
  fail "no still from the video"
png=$(printf '%s/still/frame-%05d.png' "$work" "$frame")
bar=$(mean_rgb "$png" 40 437 60 6)
[ "$bar" = "0.00 192.00 192.00" ] || fail "frame $frame has no cyan bar at (40, 437): $bar"
while IFS='|' read -r name x y width height; do
  from_png=$(mean_rgb "$png" "$x" "$y" "$width" "$height")
  from_video=$(mean_rgb "$work/still.ppm" "$x" "$y" "$width" "$height")
  echo "$from_png $from_video" | awk '{ for (c = 1; c <= 3; c++) { d = $c - $(c + 3); if (d < 0) d = -d; if (d > 4) exit 1 } }' ||
    fail "$name: the PNG has $from_png, the video $from_video"
done <<EOF
the black above the logo|100|20|440|80
the loading bar|40|437|60|6
EOF

finish "videos carry their colours, tagged, with the index first"
