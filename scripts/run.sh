#!/usr/bin/env bash
# The main job: builds the project, writes a synthetic sample recording (once;
# an existing one is reused), describes it and plays it through a playback
# pipeline with the sorrel tool, then shows it in the viewer HALDEN_ToF_Viewer.
#
# With a display the viewer opens its window and plays the recording until
# you close it. Without one (DISPLAY unset) it runs for a few seconds in a
# virtual X server, and a screenshot of its windows is saved and its path
# printed.
#
# Usage: bash scripts/run.sh [directory for the recording]   (default: samples/)
# The viewer's working directory is that directory: its settings
# (ViewerConfig.json) and window layout (imgui.ini) are kept there.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs" --target sorrel HALDEN_ToF_Viewer
out=${1:-samples}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rec=$(find "$out" -maxdepth 1 -type d -name 'Rec_*' -exec test -f '{}/RecInfo.json' ';' -print | sort | tail -n 1)
if [ -z "$rec" ]; then
    rec=$(build/release/tools/sorrel/sorrel sample "$out")
fi
build/release/tools/sorrel/sorrel info "$rec"
build/release/tools/sorrel/sorrel play "$rec"

viewer=$PWD/build/release/viewer/app/HALDEN_ToF_Viewer
if [ -n "${DISPLAY:-}" ]; then
    cd "$out"
    exec "$viewer" "$rec"
fi
shot="$out/viewer.png"
# Room for the main window (1612 x 600) and, beside it, the RAW window.
xvfb-run -a -s "-screen 0 2900x980x24" bash scripts/viewer_screenshot.sh "$viewer" "$rec" "$out" "$shot"
echo "$shot"
