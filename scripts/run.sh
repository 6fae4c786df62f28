#!/usr/bin/env bash
# The main job: builds the project, writes a synthetic sample recording and
# plays it through a playback pipeline with the sorrel tool.
#
# Usage: bash scripts/run.sh [directory for the recording]   (default: samples/)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs" --target sorrel
out=${1:-samples}
mkdir -p "$out"
rec=$(build/release/tools/sorrel/sorrel sample "$out")
build/release/tools/sorrel/sorrel info "$rec"
build/release/tools/sorrel/sorrel play "$rec"
