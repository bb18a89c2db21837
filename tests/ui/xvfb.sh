# Sourced by the scripts that run a real window program under Xvfb.
# start_xvfb WORK [SCREEN]: starts Xvfb on a free display with a screen of
# SCREEN (1024x768x24), notes its process in xvfb_pid and exports DISPLAY for
# it; its log goes to WORK.
# wait_for_end PID NAME: waits up to 10 s for the program to end by itself,
# then fails unless it ended with exit status 0.

start_xvfb() {
  local work=$1 screen=${2:-1024x768x24}
  # Xvfb picks a free display itself and writes its number once it is ready.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; return 1; }
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

wait_for_end() {
  local pid=$1 name=$2 status=0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name is still running 10 s after its window was closed"
    return 1
  fi
  wait "$pid" || status=$?
  echo "$name ended with exit status $status"
  [ "$status" -eq 0 ]
}
