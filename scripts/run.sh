#!/usr/bin/env bash
# The main job: builds the project and drives a pipeline.
#
# For now (until recordings can be written and played) this runs the
# pipeline benchmark, which pushes frames from a synthetic camera through a
# pipeline of pass-through stages and prints throughput and latency.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs"
build/release/bench/pipeline/pipeline_bench --benchmark_filter='Latency|QueueHop'
