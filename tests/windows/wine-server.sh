#!/bin/sh
# Starts or stops the persistent wine server of the prefix in WINEPREFIX.
# Usage: wine-server.sh start|stop WINE WINESERVER
set -eu
action=$1 wine=$2 wineserver=$3
case "$action" in
  start)
    # Replace any server of this prefix: the one that test discovery started
    # would end by itself within seconds, one left by an interrupted run never.
    # A program still booting a new prefix for test discovery can start a
    # server again right after the kill; then -p refuses, and we go again.
    # Booting starts the background processes with their output on
    # /dev/null (and makes the prefix, the first time).
    # The server starts only in an existing prefix folder; booting fills it.
    mkdir -p "$WINEPREFIX"
    tries=0
    until "$wineserver" -k </dev/null >/dev/null 2>&1; "$wineserver" -w
          "$wineserver" -p </dev/null >/dev/null 2>&1 &&
          "$wine" wineboot </dev/null >/dev/null 2>&1; do
      tries=$((tries + 1))
      if [ "$tries" -ge 30 ]; then
        echo "wine-server.sh: no persistent wine server after $tries tries" >&2
        exit 1
      fi
      sleep 1
    done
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
