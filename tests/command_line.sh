#!/usr/bin/env bash
# The program from the outside: bad command lines, captures, exit statuses.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
scratch

expect_status() {  # expected status, then the arguments
  local expected=$1; shift
  "$vesk" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "vesk $* gave status $status, not $expected: $(cat "$work/err")"
}

# Bad command lines: status 2, one line on standard error, nothing started.
for args in "--bogus" "--scale" "--window --scale 0" "--window --scale x" "--fps -1" \
            "--capture $work/never --frames 9-3" "--capture $work/never --press 3:nokey" \
            "--frames 1-2" "--seconds 5" "--press 1:esc" "--capture $work/never --seconds abc" \
            "--start nowhere" "--capture $work/never --start -1" "--capture $work/never --vsync"; do
  # shellcheck disable=SC2086
  expect_status 2 $args
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "vesk $args: not one line on standard error"
  grep -q -- "--help" "$work/err" || fail "vesk $args: no hint to --help"
done
[ -e "$work/never" ] && fail "a rejected command line created its capture folder"
expect_status 0 --help
grep -q -- "--capture" "$work/out" || fail "--help does not list --capture"
expect_status 0 --version
grep -q '^vesk [0-9]' "$work/out" || fail "--version says: $(cat "$work/out")"
# The short forms say the very same as the long ones.
for pair in "-h --help" "-V --version"; do
  read -r short long <<<"$pair"
  "$vesk" "$short" >"$work/short-form" 2>&1
  status=$?
  "$vesk" "$long" >"$work/long-form" 2>&1
  [ "$status" -eq 0 ] && cmp -s "$work/short-form" "$work/long-form" ||
    fail "vesk $short: status $status, and not what $long says"
done

# No screen to show on: status 255 and a line saying why.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$vesk" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 255 ] || fail "without a display the status was $status, not 255"
grep -q "display" "$work/err" || fail "without a display nothing said why"
# The same when the window is first opened at a start point.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$vesk" --start title --silent >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 255 ] || fail "--start without a display: status $status, not 255"
grep -q "display" "$work/err" || fail "--start without a display: nothing said why"

# A capture folder that cannot be made or written: status 1.
touch "$work/file"
expect_status 1 --capture "$work/file/sub" --seconds 1
expect_status 1 --capture /proc/vesk-cannot-write --seconds 1

# The whole timeline, headless, ended by Escape at frame 700.
expect_status 0 --capture "$work/run" --seconds 200 --press 700:esc
count=$(find "$work/run" -name 'frame-*.png' | wc -l)
[ "$count" -eq 702 ] || fail "Escape at frame 700 should end after frame 701, got $count frames"
[ -f "$work/run/frame-00000.png" ] && [ -f "$work/run/frame-00701.png" ] || fail "frames misnumbered"

# --seconds alone ends the run; --frames writes only its range.
expect_status 0 --capture "$work/short" --seconds 2 --fps 30
count=$(find "$work/short" -name 'frame-*.png' | wc -l)
[ "$count" -eq 60 ] || fail "--seconds 2 --fps 30 wrote $count frames, not 60"
expect_status 0 --capture "$work/range" --frames 12-14 --scale 2
names=$(cd "$work/range" && ls | tr '\n' ' ')
[ "$names" = "frame-00012.png frame-00013.png frame-00014.png music.wav " ] || fail "--frames 12-14 wrote: $names"
if command -v pngtopnm >/dev/null; then
  size=$(pngtopnm "$work/range/frame-00012.png" | head -c 20 | sed -n 2p)
  [ "$size" = "1280 960" ] || fail "--scale 2 frame is $size"
fi

# The same options give the same bytes.
expect_status 0 --capture "$work/again" --frames 12-14 --scale 2
cmp -s "$work/range/frame-00013.png" "$work/again/frame-00013.png" || fail "two captures differ"
cmp -s "$work/range/music.wav" "$work/again/music.wav" || fail "two captures' music differs"

# --start: only the frames from the point on, numbered as in the whole show,
# each the very file a capture of that frame writes; the sound begins with
# them. From a start point --seconds is the length recorded.
expect_status 0 --capture "$work/from" --start title --seconds 10.5
first=$(cd "$work/from" && ls frame-*.png 2>/dev/null | head -n 1)
n=$(echo "$first" | sed -n 's/^frame-0*\([0-9][0-9]*\)\.png$/\1/p')
if [ -z "$n" ] || [ "$n" -lt 100 ]; then
  fail "--start title wrote from '$first'"
else
  count=$(find "$work/from" -name 'frame-*.png' | wc -l)
  [ "$count" -eq 630 ] || fail "--start title --seconds 10.5 wrote $count frames from $n"
  expect_status 0 --capture "$work/one" --frames "$n-$n"
  cmp -s "$work/from/$first" "$work/one/$first" || fail "--start title: $first differs"
  wav_bytes=$(stat -c %s "$work/from/music.wav")
  [ "$wav_bytes" -eq $((44 + 630 * 735 * 4)) ] ||
    fail "--start title: music.wav holds $wav_bytes bytes, not the sound of its frames"
fi
expect_status 0 --capture "$work/at" --start 10 --seconds 0.05 --silent
names=$(cd "$work/at" && ls | tr '\n' ' ')
[ "$names" = "frame-00600.png frame-00601.png frame-00602.png " ] || fail "--start 10 wrote: $names"

# Smaller faults, one line each: what the message says (a fixed string it
# must hold), and the status.
long_path=$work/file$(for _ in $(seq 10); do printf '/%0200d' 0; done)
mkdir -p "$work/folder.mp4"
while IFS='|' read -r name expected text args; do
  eval "set -- $args"
  "$vesk" "$@" >/dev/null 2>"$work/err"
  status=$?
  said=$(tr '\r' '\n' <"$work/err" | tail -n 1)
  [ "$status" -eq "$expected" ] || fail "$name: status $status, not $expected: $said"
  [ -z "$text" ] || grep -qF -- "$text" "$work/err" || fail "$name: does not say '$text': $said"
  [ "$(wc -l <"$work/err")" -le 1 ] || fail "$name: more than one line: $(head -c 300 "$work/err")"
done <<EOF
a start point after the end|1|ended at frame 599, before frame 1200:|--capture "\$work/late" --start 20 --press 598:esc --silent
a scene never reached|1|ended at frame 10, before the first frame of finale:|--capture "\$work/late" --start finale --frames 0-10 --silent
a hexadecimal start|2|'0x10'|--start 0x10
an exponent|2|'1e2'|--capture "\$work/late" --start 1e2
a start beyond an hour|2|up to 3600|--start 3601
a plain file as the folder|2|is a file, not a folder|--capture "\$work/file" --seconds 1
an existing folder named like a video|0|captured frames 0-1|--capture "\$work/folder.mp4" --frames 0-1 --silent
a long path keeps its reason|1|: Not a directory|--capture "\$long_path" --seconds 1
EOF
[ -f "$work/folder.mp4/frame-00001.png" ] || fail "the folder named like a video got no frames"
[ -e "$work/late" ] && fail "a capture that wrote nothing left $(ls "$work/late")"
tail -c 40 "$work/err" | grep -q "Not a directory" || fail "the long path's message does not end with its reason"

finish "all command-line checks passed"
