#!/usr/bin/env bash
# The real krel on its own Xvfb display, as the window system sees it: the
# main window, both file dialogs, the message box and the error box appear
# with their exact titles (nothing appended to them) and the program's icon;
# closing the main window ends the program with exit status 0.
# Usage: window_under_xvfb.sh KREL DRIVE_HELPER
set -euo pipefail
krel=$1 drive=$2
work=$(mktemp -d)
xvfb_pid="" krel_pid=""
cleanup() {
  [ -n "$krel_pid" ] && kill "$krel_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

"$krel" &
krel_pid=$!
# Enter opens the open dialog, where a missing file is named; Alt+S opens the
# save dialog; a click on "?" (at 26,352 in the window) shows the About text;
# Alt+C checks the missing file, which brings up the error box.
"$drive" 20 \
  window=Krel \
  key=Return "window=Original subtitle file" type=/nonexistent/missing.sub key=Return unmapped \
  window=Krel key=alt+s "window=New subtitle file" key=Escape unmapped \
  window=Krel click=26,352 new=Krel key=Escape unmapped \
  window=Krel key=alt+c new=Krel key=Return unmapped \
  window=Krel close

# The program must end by itself, and with 0.
for _ in $(seq 100); do kill -0 "$krel_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$krel_pid" 2>/dev/null; then
  echo "krel is still running 10 s after its window was closed"
  exit 1
fi
status=0
wait "$krel_pid" || status=$?
krel_pid=""
echo "krel ended with exit status $status"
[ "$status" -eq 0 ]
