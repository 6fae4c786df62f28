#!/usr/bin/env bash
# Runs the viewer on a recording inside an X server without a screen, waits
# while it plays, and saves a screenshot of the screen as PNG. Without a
# DISPLAY it starts its own virtual X server (xvfb-run); otherwise the
# caller gives one (e.g. xvfb-run around it).
#
# Usage: viewer_screenshot.sh VIEWER RECORDING WORKDIR SHOT.png
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 2900x980x24" bash "$0" "$@"
fi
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

# The window appears once the pipelines are up, and shows something once
# its first frame is drawn (the software OpenGL compiles its shaders first):
# wait until the IR window's title bar (right of where the RAW window
# opens) is no longer black.
drawn=
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    if import -window root -crop 1x1+1300+8 txt:- 2>/dev/null | tail -n 1 | grep -qv '#000000'; then
        drawn=1
        break
    fi
    sleep 0.1
done
[ -n "$drawn" ] || { echo "the viewer drew nothing" >&2; exit 1; }
# Without a window manager every window opens at (0, 0): the RAW window
# moves beside the main window.
for win in $(xdotool search --name '^RAW Images$' 2>/dev/null); do
    xdotool windowmove "$win" 1620 0
done
# The picture is taken once the depth window shows colours (the sample
# lasts three seconds).
for _ in $(seq 100); do
    pixel=$(import -window root -crop 1x1+640+250 txt:- 2>/dev/null | tail -n 1)
    if [[ $pixel =~ \(([0-9]+),([0-9]+),([0-9]+)\) ]] &&
        { [ "${BASH_REMATCH[1]}" != "${BASH_REMATCH[2]}" ] || [ "${BASH_REMATCH[2]}" != "${BASH_REMATCH[3]}" ]; }; then
        break
    fi
    sleep 0.1
done
import -window root "$shot"
