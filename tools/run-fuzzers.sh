#!/bin/sh
# Runs every fuzz target in a build directory for a bounded time each.
# Usage: tools/run-fuzzers.sh BUILD_DIR SECONDS
set -e
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$build"/fuzz_*; do
    [ -x "$target" ] || continue
    name=${target##*/fuzz_}
    seeds="$root/tests/fuzz/corpus/$name"
    work="$build/corpus/$name"
    mkdir -p "$work"
    echo "== $name: $seconds s"
    if ! "$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$build/crash-$name-" "$work" "$seeds" 2>"$build/$name.log"; then
        echo "!! $name failed; see $build/$name.log" >&2
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$build/$name.log" || true
done
exit $status
