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

. "$(dirname "$0")/xvfb.sh"
start_xvfb "$work"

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
wait_for_end "$krel_pid" krel
krel_pid=""
