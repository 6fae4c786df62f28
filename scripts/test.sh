#!/usr/bin/env bash
# Builds and runs the whole test suite three times: a normal build, one
# under AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded
# tests under ThreadSanitizer. Benchmarks are built (not run) in the first.
#
# Usage: bash scripts/test.sh            (from the project root)
# Build trees go to build/ci-*. Their debug information is line tables only
# (-g1): enough for file and line in sanitizer reports and backtraces, and
# a third less compile time than full debug information. The ASan tree is
# optimised at -O1, the level AddressSanitizer is usually run at, which
# compiles faster again.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
line_tables="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
run_ctest() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure --timeout 600 -j"$jobs" "$@"
}

echo "=== normal build: tests, benchmarks, packaging ==="
cmake -S . -B build/ci-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$line_tables"
cmake --build build/ci-release -j"$jobs"
run_ctest build/ci-release

echo "=== AddressSanitizer + UndefinedBehaviorSanitizer ==="
cmake -S . -B build/ci-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DSORREL_SANITIZE=address -DSORREL_BUILD_BENCH=OFF
cmake --build build/ci-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest build/ci-asan

echo "=== ThreadSanitizer (threaded tests) ==="
cmake -S . -B build/ci-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$line_tables" \
    -DSORREL_SANITIZE=thread -DSORREL_BUILD_BENCH=OFF -DSORREL_BUILD_TOOLS=OFF
cmake --build build/ci-tsan -j"$jobs" --target sorrel_threaded_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest build/ci-tsan -L threaded

echo "=== all test runs passed ==="
