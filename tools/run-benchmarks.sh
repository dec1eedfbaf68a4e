#!/bin/sh
# Runs every benchmark executable in a build directory.
# Usage: tools/run-benchmarks.sh BUILD_DIR
set -e
build=${1:-build-bench}
for bench in "$build"/bench_*; do
    [ -x "$bench" ] || continue
    echo "== ${bench##*/}"
    LC_ALL=C "$bench" --benchmark_counters_tabular=true
done
