#!/usr/bin/env bash
# Runs the viewer on a recording inside an X server without a screen (the
# caller starts it, e.g. with xvfb-run), waits while it plays, and saves a
# screenshot of the screen as PNG.
#
# Usage: viewer_screenshot.sh VIEWER RECORDING WORKDIR SHOT.png
set -euo pipefail
viewer=$1
rec=$2
workdir=$3
shot=$4
log="$workdir/viewer.log"

cd "$workdir"
"$viewer" "$rec" 2>"$log" &
pid=$!
stop() {
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
trap stop EXIT

# The window appears once the pipelines are up; then let frames play.
for _ in $(seq 100); do
    if xdotool search --name '^HALDEN ToF Viewer$' >/dev/null 2>&1; then
        break
    fi
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
sleep 3
# Without a window manager every window opens at (0, 0): the RAW window
# moves beside the main window.
for win in $(xdotool search --name '^RAW Images$' 2>/dev/null); do
    xdotool windowmove "$win" 1620 0
done
sleep 1
import -window root "$shot"
