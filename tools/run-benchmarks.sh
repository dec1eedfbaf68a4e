#!/bin/sh
# Runs every benchmark of a build directory: the Google Benchmark executables, then
# the scripts under bench/ that measure whole programs against their peers.
# Usage: tools/run-benchmarks.sh BUILD_DIR
set -e
build=${1:-build-bench}
for bench in "$build"/bench_*; do
    [ -x "$bench" ] || continue
    echo "== ${bench##*/}"
    LC_ALL=C "$bench" --benchmark_counters_tabular=true
done
for script in "$(dirname "$0")"/../bench/*.sh "$(dirname "$0")"/../bench/*.py; do
    [ -x "$script" ] || continue
    echo "== ${script##*/}"
    "$script" "$build"
done
