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

. "$(dirname "$0")/../ui/xvfb.sh"
start_xvfb "$work" 1280x800x24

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

wait_for_end "$timing_pid" krel-timing
timing_pid=""
cmp "$work/shifted.sub" "$work/expected.sub"
echo "the saved file is krel-cli shift's, byte for byte"
