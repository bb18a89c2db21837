#!/usr/bin/env bash
# The real krel-timing on its own Xvfb display, driven by the keyboard alone:
# opened with a file on its command line, Ctrl+T, an offset, Enter,
# Ctrl+Shift+S, a path, Enter. The file it saves must be byte for byte the
# one krel-cli shift writes; the window's title follows the unsaved fixes,
# and closing it after the save ends the program with exit status 0.
# Usage: timing_under_xvfb.sh KREL_TIMING KREL_CLI DRIVE_HELPER
set -euo pipefail
timing=$1 cli=$2 drive=$3
work=$(mktemp -d /tmp/krel-timing-xvfb.XXXXXX)
xvfb_pid="" timing_pid=""
cleanup() {
  [ -n "$timing_pid" ] && kill "$timing_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf '{1}{1}25\r\n{250}{300}Hello\r\n{1001}{1100}World\r\n{1502}{1600}Bye\r\n' >"$work/film.sub"
"$cli" shift "$work/film.sub" "$work/expected.sub" 25 >/dev/null

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

"$timing" "$work/film.sub" &
timing_pid=$!
# The save dialog starts with the suggested film.fixed.sub selected in the
# original's folder; Ctrl+A and the path typed over it name another file.
"$drive" 20 \
  "window=film.sub — Krel Timing" \
  key=ctrl+t window=Shift type=25 key=Return unmapped \
  "window=film.sub* — Krel Timing" key=ctrl+shift+s \
  "window=Save Timing-Fixed Subtitle File" key=ctrl+a type="$work/shifted.sub" key=Return unmapped \
  "window=film.sub — Krel Timing" close

for _ in $(seq 100); do kill -0 "$timing_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$timing_pid" 2>/dev/null; then
  echo "krel-timing is still running 10 s after its window was closed"
  exit 1
fi
status=0
wait "$timing_pid" || status=$?
timing_pid=""
echo "krel-timing ended with exit status $status"
[ "$status" -eq 0 ]
cmp "$work/shifted.sub" "$work/expected.sub"
echo "the saved file is krel-cli shift's, byte for byte"
