#!/bin/sh
# Starts or stops the persistent wine server of the prefix in WINEPREFIX.
# Usage: wine-server.sh start|stop WINE WINESERVER
set -eu
action=$1 wine=$2 wineserver=$3
case "$action" in
  start)
    # Replace any server of this prefix: the one that test discovery started
    # would end by itself within seconds, one left by an interrupted run never.
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w
    "$wineserver" -p </dev/null >/dev/null 2>&1
    # Booting here starts the background processes with their output on
    # /dev/null (and makes the prefix, the first time).
    "$wine" wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true  # none running is fine
    "$wineserver" -w
    ;;
  *)
    echo "usage: $0 start|stop WINE WINESERVER" >&2
    exit 64
    ;;
esac
