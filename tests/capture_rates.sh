#!/usr/bin/env bash
# Videos record at every rate --fps takes, with and without sound: each ends
# with status 0 and holds the frames asked for at that rate, its sound as
# long as its picture. (Above some 80 frames a second ffmpeg once waited for
# sound that only came with more picture, and the capture gave up.)
set -u
vesk=$1
command -v ffprobe >/dev/null || { echo "needs ffprobe (tools/deps.sh test installs it)"; exit 1; }
. "$(dirname "$0")/lib.sh"
scratch

# rate|seconds|container
while IFS='|' read -r fps seconds extension; do
  for sound in with without; do
    video=$work/r$fps-$sound.$extension
    flags=()
    [ "$sound" = without ] && flags=(--silent)
    # A capture that stalls fails within seconds, not after half a minute.
    VESK_ENCODER_TIMEOUT=20 "$vesk" --capture "$video" --seconds "$seconds" --fps "$fps" "${flags[@]}" \
      </dev/null >/dev/null 2>"$work/err"
    status=$?
    name="$fps fps .$extension $sound sound"
    [ "$status" -eq 0 ] || { fail "$name: status $status: $(tr '\r' '\n' <"$work/err" | tail -n 1)"; continue; }
    frames=$(awk -v f="$fps" -v s="$seconds" 'BEGIN { n = f * s; print (n == int(n)) ? n : int(n) + 1 }')
    probe=$(ffprobe -v error -count_frames -show_entries \
            stream=codec_type,r_frame_rate,nb_read_frames,duration,sample_rate -of csv=p=0 "$video" </dev/null)
    picture=$(echo "$probe" | awk -F, '$1 == "video"')
    audio=$(echo "$probe" | awk -F, '$1 == "audio"')
    [ "$(echo "$picture" | cut -d, -f2)" = "$fps/1" ] || fail "$name: the rate is $(echo "$picture" | cut -d, -f2)"
    [ "$(echo "$picture" | cut -d, -f4)" = "$frames" ] ||
      fail "$name: $(echo "$picture" | cut -d, -f4) frames, not $frames"
    length=$(echo "$picture" | cut -d, -f3)
    # Matroska and WebM give no stream durations: the frame count stands for
    # the picture's length there.
    case $length in N/A|"") length=$(awk -v n="$frames" -v f="$fps" 'BEGIN { print n / f }') ;; esac
    awk -v v="$length" -v n="$frames" -v f="$fps" 'BEGIN { d = v - n / f; exit !(d < 1e-6 && d > -1e-6) }' ||
      fail "$name: the picture lasts $length s, not $frames / $fps"
    if [ "$sound" = with ]; then
      [ -n "$audio" ] || { fail "$name: no sound track"; continue; }
      # The sound track's length as the container states it (MP4 trims the
      # encoder's padding by its edit list), or else as many samples as
      # decode, at the track's own rate.
      heard=$(echo "$audio" | cut -d, -f4)
      case $heard in
        N/A|"")
          samples=$(ffmpeg -nostdin -v error -i "$video" -map 0:a -f s16le -ac 1 - | wc -c)
          heard=$(awk -v s="$((samples / 2))" -v r="$(echo "$audio" | cut -d, -f2)" 'BEGIN { print s / r }') ;;
      esac
      awk -v a="$heard" -v n="$frames" -v f="$fps" \
        'BEGIN { d = a - n / f; if (d < 0) d = -d; exit !(d <= 1e-3) }' ||
        fail "$name: the sound lasts $heard s, the picture $frames / $fps s"
    else
      [ -z "$audio" ] || fail "$name: a sound track in a silent capture"
    fi
  done
done <<EOF
24|2|mp4
30|2|mp4
60|1|mp4
90|1|mp4
120|1|mp4
144|1|mp4
240|1|mp4
1000|0.5|mp4
144|0.5|webm
120|1|mkv
EOF

finish "videos record at every rate, their sound as long as their picture"
