#!/usr/bin/env bash
# Recordings for video sites and for keeping: --video-size centres the
# picture, scaled by the largest even whole number that fits, between black
# bars; --quality lossless decodes to the PNG frames bit for bit with the
# music in FLAC; --quality high stays close to them; a .wav or .flac capture
# holds the sound track alone, the very sound of a folder capture's music.wav.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs ffmpeg ffprobe pngtopnm pamcut pnmtoplainpnm
scratch

# The mean of each channel over a rectangle of a PPM: "r g b".
mean_rgb() {  # file, x, y, width, height
  pamcut "$2" "$3" "$4" "$5" "$1" | pnmtoplainpnm | tail -n +4 | tr -s ' \n' '\n\n' | sed '/^$/d' |
    awk '{ s[NR % 3] += $1; n++ } END { printf "%.2f %.2f %.2f\n", s[1] / (n / 3), s[2] / (n / 3), s[0] / (n / 3) }'
}
near() {  # "r g b", "r g b", tolerance
  echo "$1 $2" | awk -v t="$3" '{ for (c = 1; c <= 3; c++) { d = $c - $(c + 3); if (d < 0) d = -d; if (d > t) exit 1 } }'
}

# --- sizes: the picture and its bars -----------------------------------------
# Frame 200 shows the loading bar's cyan (0 192 192) from (32, 434) on.
# size|width|height|scale|left|top
while IFS='|' read -r size width height scale left top; do
  video=$work/$size.mp4
  "$vesk" --capture "$video" --frames 195-205 --video-size "$size" --silent </dev/null 2>"$work/err" ||
    { fail "$size: $(cat "$work/err")"; continue; }
  dimensions=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$video" </dev/null)
  [ "$dimensions" = "$width,$height" ] || fail "$size: the frame is $dimensions"
  ffmpeg -nostdin -v error -i "$video" -vf "select=eq(n\,5),scale=in_color_matrix=bt709:in_range=tv" \
    -frames:v 1 -f image2 -c:v ppm "$work/$size.ppm" || { fail "$size: no still"; continue; }
  bar=$(mean_rgb "$work/$size.ppm" $((left + 40 * scale)) $((top + 437 * scale)) $((60 * scale)) $((6 * scale)))
  near "$bar" "0 192 192" 4 || fail "$size: the loading bar at x $scale + ($left, $top) is $bar"
  # The bar's cyan begins at x 32, with a black column at 31 between it and
  # its grey frame: a picture out of place or blurred shows there.
  outside=$(mean_rgb "$work/$size.ppm" $((left + 31 * scale)) $((top + 437 * scale)) "$scale" $((6 * scale)))
  near "$outside" "0 0 0" 12 || fail "$size: left of the loading bar is $outside"
  inside=$(mean_rgb "$work/$size.ppm" $((left + 32 * scale)) $((top + 437 * scale)) "$scale" $((6 * scale)))
  near "$inside" "0 192 192" 12 || fail "$size: the loading bar's first column is $inside"
  # The bars: left and top of the picture, black.
  near "$(mean_rgb "$work/$size.ppm" 0 0 "$left" "$height")" "0 0 0" 1 || fail "$size: the left bar is not black"
  near "$(mean_rgb "$work/$size.ppm" 0 0 "$width" "$top")" "0 0 0" 1 || fail "$size: the top bar is not black"
  near "$(mean_rgb "$work/$size.ppm" $((width - left)) 0 "$left" "$height")" "0 0 0" 1 ||
    fail "$size: the right bar is not black"
done <<EOF
1080p|1920|1080|2|320|60
1440p|2560|1440|2|640|240
2160p|3840|2160|4|640|120
EOF

# --- lossless: the PNG frames, bit for bit, and the music in FLAC --------------
"$vesk" --capture "$work/keep.mkv" --frames 840-845 --video-size 1080p --quality lossless </dev/null 2>"$work/err" ||
  fail "lossless: $(cat "$work/err")"
"$vesk" --capture "$work/png2" --frames 840-845 --scale 2 </dev/null 2>/dev/null || fail "the PNG frames failed"
codecs=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/keep.mkv" </dev/null | tr '\n' ' ')
[ "$codecs" = "ffv1 flac " ] || fail "lossless: streams $codecs"
ffmpeg -nostdin -v error -i "$work/keep.mkv" -f rawvideo -pix_fmt rgb24 - >"$work/keep.rgb"
for n in 840 841 842 843 844 845; do
  # The PNG frame at twice the size, in the middle of a black 1920 x 1080.
  ffmpeg -nostdin -v error -i "$(printf '%s/png2/frame-%05d.png' "$work" "$n")" -vf "pad=1920:1080:320:60:black" \
    -f rawvideo -pix_fmt rgb24 - >>"$work/png2.rgb"
done
[ "$(stat -c %s "$work/keep.rgb")" -eq $((6 * 1920 * 1080 * 3)) ] || fail "lossless: not six frames of 1920 x 1080"
cmp -s "$work/keep.rgb" "$work/png2.rgb" || fail "lossless: the frames differ from the PNG frames"
ffmpeg -nostdin -v error -i "$work/keep.mkv" -map 0:a -f s16le - >"$work/keep.pcm"
tail -c +45 "$work/png2/music.wav" | cmp -s - "$work/keep.pcm" || fail "lossless: the sound differs from music.wav"

# --- high: close to the PNG frames at 1080p -----------------------------------
# Over the title's stars and streaks, the picture without its bars.
"$vesk" --capture "$work/high.mp4" --frames 840-870 --video-size 1080p --quality high --silent </dev/null 2>"$work/err" ||
  fail "high: $(cat "$work/err")"
tags=$(ffprobe -v error -select_streams v:0 -show_entries \
       stream=pix_fmt,color_range,color_space,color_transfer,color_primaries -of csv=p=0 "$work/high.mp4" </dev/null)
[ "$tags" = "yuv444p,tv,bt709,bt709,bt709" ] || fail "high: the picture is tagged $tags"
"$vesk" --capture "$work/title2" --frames 840-870 --scale 2 --silent </dev/null 2>/dev/null || fail "the title's PNG frames failed"
psnr=$(ffmpeg -nostdin -v info -i "$work/high.mp4" -framerate 60 -start_number 840 -i "$work/title2/frame-%05d.png" \
  -lavfi "[0:v]settb=1/60,setpts=N,crop=1280:960:320:60,scale=in_color_matrix=bt709:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int,format=rgb24[v];[1:v]settb=1/60,setpts=N,format=rgb24[p];[v][p]psnr" \
  -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p')
echo "high at 1080p: $psnr dB PSNR against the PNG frames"
awk -v p="${psnr:-0}" 'BEGIN { exit !(p == "inf" || p >= 45) }' || fail "high: $psnr dB PSNR, under 45"

# --- the sound track alone ------------------------------------------------------
"$vesk" --capture "$work/whole" --start title --seconds 2 </dev/null 2>/dev/null || fail "the folder capture failed"
"$vesk" --capture "$work/music.wav" --start title --seconds 2 </dev/null 2>"$work/err" || fail ".wav: $(cat "$work/err")"
cmp -s "$work/whole/music.wav" "$work/music.wav" || fail "music.wav alone differs from a capture's music.wav"
[ -e "$work/whole/frame-00000.png" ] && fail "the folder capture wrote frames before the title"
"$vesk" --capture "$work/music.flac" --start title --seconds 2 </dev/null 2>/dev/null || fail ".flac failed"
[ "$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$work/music.flac" </dev/null)" = "flac,44100,2" ] ||
  fail "music.flac is no 44100 Hz stereo FLAC"
ffmpeg -nostdin -v error -i "$work/music.flac" -f s16le - | cmp -s - <(tail -c +45 "$work/whole/music.wav") ||
  fail "music.flac differs from a capture's music.wav"
# No frame ever written, no file left.
"$vesk" --capture "$work/never.wav" --frames 100-200 --seconds 1 </dev/null >/dev/null 2>&1
[ $? -eq 1 ] && [ ! -e "$work/never.wav" ] || fail "a sound file with no frames: status or file left"

finish "sizes, qualities and the sound track alone are what they promise"
