#!/usr/bin/env bash
# The whole show captured headless and ended by Escape in the finale: the
# fade-out runs to its end, the finale closes the display, status 0.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
scratch

# The finale is showing by frame 7000; Escape is tested in frame 7001, whose
# pass starts the 180-frame fade-out, so the last frame is 7181.
"$vesk" --capture "$work/end" --frames 7170-9000 --press 7000:esc 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || { echo "status $status: $(cat "$work/err")"; exit 1; }
names=$(cd "$work/end" && ls frame-*.png | head -n 1)-$(cd "$work/end" && ls frame-*.png | tail -n 1)
[ "$names" = "frame-07170.png-frame-07181.png" ] || { echo "frames written: $names"; exit 1; }
echo "Escape in the finale ended the capture after its fade-out, status 0"
