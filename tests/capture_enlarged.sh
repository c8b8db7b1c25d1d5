#!/usr/bin/env bash
# An enlarged video is converted to its colours before its pixels are
# repeated, which is cheaper: it must be the very picture of the pixels
# repeated first, put between their bars and then converted, frame by frame,
# for every size and quality that takes that way. The show hands ffmpeg its
# own 640 x 480 frames; a stand-in encoder keeps them and the filters the
# capture asks for, and the real ffmpeg applies both ways to them.
set -u
vesk=$1
command -v ffmpeg >/dev/null || { echo "needs ffmpeg (tools/deps.sh test installs it)"; exit 1; }
. "$(dirname "$0")/lib.sh"
scratch

# The stand-in: its arguments one a line, the picture it was fed, and a file
# where the video would be.
mkdir "$work/stand-in"
cat >"$work/stand-in/ffmpeg" <<'EOF'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$STAND_IN_KEEP.arguments"
cat <&3 >"$STAND_IN_KEEP.picture"
for a in "$@"; do case $a in file:*) echo made >"${a#file:}" ;; esac; done
EOF
chmod +x "$work/stand-in/ffmpeg"
stand_in() {  # name, then capture options
  local name=$1
  shift
  STAND_IN_KEEP=$work/$name PATH=$work/stand-in:$PATH "$vesk" --capture "$work/$name.mp4" --silent "$@" \
    </dev/null 2>"$work/err" || fail "$name: $(cat "$work/err")"
}
filters_of() { sed -n '/^-vf$/{n;p;q}' "$work/$1.arguments"; }

# Five frames of every scene, the loading screen's bar and the finale's floor.
frames=200-204,850-854,1700-1704,2500-2504,3300-3304,4100-4104,4900-4904,5700-5704,6440-6444
stand_in frames --frames "$frames"
count=$(($(stat -c %s "$work/frames.picture") / (640 * 480 * 4)))
[ "$count" -eq 45 ] || fail "the stand-in was fed $count frames, not 45"

convert="scale=out_color_matrix=bt709:out_range=tv:flags=neighbor+accurate_rnd"
# name|options|the plain way: repeated, in bars, then converted
while IFS='|' read -r name options plain; do
  # shellcheck disable=SC2086
  stand_in "$name" --frames 0-0 $options
  filters=$(filters_of "$name")
  [ -n "$filters" ] || { fail "$name: no filters"; continue; }
  for way in "$filters" "$plain"; do
    ffmpeg -nostdin -v error -f rawvideo -pixel_format bgr0 -video_size 640x480 -framerate 60 \
      -i "$work/frames.picture" -vf "$way" -f framemd5 - </dev/null | grep -v '^#'
  done >"$work/$name.md5"
  lines=$(wc -l <"$work/$name.md5")
  [ "$lines" -eq 90 ] || { fail "$name: $lines frames out of the filters, not twice 45"; continue; }
  head -n 45 "$work/$name.md5" | cmp -s - <(tail -n 45 "$work/$name.md5") ||
    fail "$name: the picture of '$filters' differs from that of '$plain'"
done <<EOF
high 1080p|--video-size 1080p --quality high|scale=iw*2:ih*2:flags=neighbor,pad=1920:1080:320:60:black,$convert,format=yuv444p
web 1080p|--video-size 1080p|scale=iw*2:ih*2:flags=neighbor,pad=1920:1080:320:60:black,$convert,format=yuv420p
web 2160p|--video-size 2160p|scale=iw*4:ih*4:flags=neighbor,pad=3840:2160:640:120:black,$convert,format=yuv420p
web scale 2|--scale 2|scale=iw*2:ih*2:flags=neighbor,$convert,format=yuv420p
high scale 3|--scale 3 --quality high|scale=iw*3:ih*3:flags=neighbor,$convert,format=yuv444p
EOF

finish "converted before or after the pixels are repeated, the pictures are the same"
