#!/usr/bin/env bash
# Every pixel format on a real screen: under a virtual X server the window
# shows the loading frame through each of the eight converters on SDL's
# renderer, and through the window's own surface at 1x, at 2x and full screen
# at 2.25x; a screenshot of the whole window matches the frame buffer, scaled
# as the window scales it, in every bit the format keeps and with black bars
# around (the bar that fills in its well aside, which must show the bar's own
# colour). A window made another size on the surface path shows it at the
# new size.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs xvfb-run xdotool xwd xwdtopnm pngtopnm pamcut pamdepth od
scratch

# What the frame buffer holds: the loading frame as the start-up presents it,
# one line of 640 x 3 channel values per row.
"$vesk" --capture "$work/frame" --frames 0-0 >/dev/null 2>&1 || { echo "capture failed"; exit 1; }
pngtopnm "$work/frame/frame-00000.png" | tail -c $((640 * 480 * 3)) | od -An -v -tu1 -w1920 \
  >"$work/expected"

inner=$(mktemp -p "$work")
cat >"$inner" <<'INNER'
set -u
vesk=$1 work=$2 lib=$3
. "$lib"

# Bits kept of red, green and blue.
bits_of() {
  case $1 in
    *32|*24|default) echo "8 8 8" ;;
    *565) echo "5 6 5" ;;
    *555) echo "5 5 5" ;;
  esac
}

# The window's picture as one line of channel values per row, read from the
# screen itself (GL windows may have a visual of their own that a screenshot
# of the window alone decodes wrongly). Sets width and height. Fails when the
# window is gone.
screenshot() {  # window, output
  local X="" Y="" WIDTH="" HEIGHT=""
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null |
          grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ] || return 1
  width=$WIDTH height=$HEIGHT
  xwd -silent -root | xwdtopnm 2>/dev/null | pamcut "$X" "$Y" "$WIDTH" "$HEIGHT" |
    pamdepth 255 | tail -c $((WIDTH * HEIGHT * 3)) | od -An -v -tu1 -w$((WIDTH * 3)) >"$2"
  [ "$(wc -l <"$2")" -eq "$HEIGHT" ]
}

# Where the 640 x 480 picture lies in a width x height window: the largest
# size of its aspect that fits (rounded down), centred. Window pixel i shows
# source pixel floor((i + 1/2) x 640 / picture width), and likewise in rows.
placement='
  function place(w, h) {
    if (w * 480 <= h * 640) { pw = w; ph = int(w * 480 / 640) }
    else { ph = h; pw = int(h * 640 / 480) }
    px = int((w - pw) / 2); py = int((h - ph) / 2)
  }'

# True once the bar has begun to fill: its first column (source pixel 32, 440)
# is no longer black.
bar_shows() {  # screenshot
  awk -v w="$width" -v h="$height" "$placement"'
    BEGIN { place(w, h); X = px + int((32 + 0.5) * pw / 640); Y = py + int((440 + 0.5) * ph / 480) }
    NR == Y + 1 { exit ($(3 * X + 1) + $(3 * X + 2) + $(3 * X + 3) > 0) ? 0 : 1 }' "$1"
}

# Compares a screenshot with the frame buffer, channel by channel in the bits
# the format keeps: every window pixel inside the picture shows its source
# pixel, every one outside is black. The bar may have begun to fill: inside
# its well a pixel may also be the bar's colour. Prints the first
# differences; fails on any.
compare() {  # screenshot, bits of red green blue
  awk -v w="$width" -v h="$height" -v bits="$2" "$placement"'
    BEGIN { place(w, h); split(bits, b, " "); for (c = 1; c <= 3; c++) step[c] = 2 ^ (8 - b[c])
            bar[1] = 0; bar[2] = 192; bar[3] = 192; bad = 0; shown = -1 }
    NR == FNR { expected[NR - 1] = $0; next }
    {
      y = FNR - 1
      inside_rows = y >= py && y < py + ph
      if (inside_rows) {
        sy = int((2 * (y - py) + 1) * 480 / (2 * ph))
        if (sy != shown) { split(expected[sy], e, " "); shown = sy }
      }
      for (x = 0; x < w; x++) {
        if (!inside_rows || x < px || x >= px + pw) {
          if ($(3 * x + 1) + $(3 * x + 2) + $(3 * x + 3) != 0 && ++bad <= 5) {
            printf "(%d,%d) outside the picture: %d %d %d\n", x, y, $(3*x+1), $(3*x+2), $(3*x+3)
          }
          continue
        }
        sx = int((2 * (x - px) + 1) * 640 / (2 * pw))
        same = 1; in_bar = 1
        for (c = 1; c <= 3; c++) {
          got = int($(3 * x + c) / step[c])
          if (got != int(e[3 * sx + c] / step[c])) same = 0
          if (got != int(bar[c] / step[c])) in_bar = 0
        }
        if (!same && in_bar && sx >= 32 && sx <= 607 && sy >= 434 && sy <= 445) same = 1
        if (!same && ++bad <= 5) {
          printf "(%d,%d) from (%d,%d): frame %d %d %d, screen %d %d %d\n", x, y, sx, sy,
                 e[3*sx+1], e[3*sx+2], e[3*sx+3], $(3*x+1), $(3*x+2), $(3*x+3)
        }
      }
    }
    END { if (FNR != h) { print "screenshot has " FNR " rows, not " h; bad++ }
          if (bad > 0) { print bad " pixels differ"; exit 1 } }' "$work/expected" "$1"
}

# Waits for the bar's first step, so that the picture holds a colour whose
# channels differ, then compares. The frame before the fade-out must match. A
# few looks are allowed, in case a shot caught the screen mid-update.
look() {  # name, size the window must have, format
  local name=$1 size=$2 format=$3
  matched=0 looks=0
  rm -f "$work/differences"
  for _ in $(seq 80); do
    sleep 0.25
    # SDL may replace the first window it makes when the renderer needs a
    # window of another kind: the newest is the show's.
    window=$(show_window '^Vesk$')
    [ -n "$window" ] && screenshot "$window" "$work/shot" || continue
    bar_shows "$work/shot" || continue
    if [ "${width}x$height" != "$size" ]; then
      echo "the window is ${width}x$height, not $size" >"$work/last"
    elif compare "$work/shot" "$(bits_of "$format")" >"$work/last"; then
      matched=1; break
    fi
    [ -e "$work/differences" ] || mv "$work/last" "$work/differences"
    looks=$((looks + 1))
    [ "$looks" -ge 3 ] && break
  done
  if [ "$matched" -eq 1 ]; then
    echo "$name: the screen shows the frame buffer (${width}x$height)"
  else
    fail "$name: the screen never showed the frame buffer with the bar begun"
    cat "$work/differences" 2>/dev/null
  fi
}

# Whether the program has OpenGL loaded: the window's surface needs none.
uses_opengl() { grep -q -E 'libGL|_dri\.so' "/proc/$1/maps" 2>/dev/null; }

# One run: a name, the size the window must have, the path (surface, texture
# or any), the format's bit name, then the options. With resize_to set, the
# window is made that size as soon as it shows.
resize_to=""
run() {
  local name=$1 size=$2 path=$3 format=$4
  shift 4
  "$vesk" "$@" & pid=$!
  window=$(wait_window "$pid" '^Vesk$')
  if [ -z "$window" ]; then
    fail "$name: no window appeared"
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
  fi
  # Where asked, the window is made another size as soon as it shows.
  if [ -n "$resize_to" ]; then
    xdotool windowsize "$window" ${resize_to/x/ } 2>/dev/null
    size=$resize_to
  fi
  look "$name" "$size" "$format"
  case $path in
    surface) uses_opengl "$pid" && fail "$name: OpenGL is loaded, so not the surface path" ;;
    texture) uses_opengl "$pid" || fail "$name: no OpenGL loaded, so not SDL's renderer" ;;
  esac
  window=$(show_window '^Vesk$')
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key Escape
  ends_within "$pid" 100 || { fail "$name: still running after Escape"; kill "$pid"; }
  wait "$pid"; status=$?
  [ "$status" -eq 0 ] || fail "$name: exit status $status"
}

# SDL's renderer with a streaming texture in each format. "default" is the
# renderer's own choice (a 32-bit format here, whose top byte SDL would take
# for alpha).
for format in default rgb32 bgr32 rgb24 bgr24 rgb565 bgr565 rgb555 bgr555; do
  chosen=(--format "$format")
  [ "$format" = default ] && chosen=()
  run "texture $format" 640x480 texture "$format" --window --scale 1 --renderer gpu "${chosen[@]}"
done
# The window's own surface (this screen's is rgb32): at 1x, at 2x, full screen
# on 1920 x 1080 (2.25 times, bars left and right), and as the automatic
# choice where OpenGL draws in software. A format the surface does not have
# goes to the texture.
run "surface 1x" 640x480 surface rgb32 --window --scale 1 --renderer surface
# A window made another size gets its surface afresh: 1000 x 600 shows the
# picture 1.25 times, 800 x 600 with bars left and right.
resize_to=1000x600
run "surface resized" 640x480 surface rgb32 --window --scale 1 --renderer surface
resize_to=""
run "surface 2x" 1280x960 surface rgb32 --window --scale 2 --renderer surface
run "surface full screen" 1920x1080 surface rgb32 --renderer surface
run "automatic 1x" 640x480 any rgb32 --window --scale 1
run "surface asked, rgb565 given" 640x480 texture rgb565 --window --scale 1 --renderer surface \
  --format rgb565
finish "every path and format shows the frame buffer"
INNER
# -noreset: the server must not restart between two runs, when for a moment no
# client is connected.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$inner" "$vesk" "$work" "$(dirname "$0")/lib.sh"
