#!/bin/sh
# Search speed side by side: `catalogue search` against plocate and SQLite FTS5
# over the same million paths (catalogue synth --indexes 100 --documents 10000).
# Each figure is the median wall time of whole processes, so start-up counts for
# every tool alike.
# Usage: bench/search-bench.sh BUILD_DIR [RUNS]
set -eu
build=${1:-build-bench}
runs=${2:-21}
catalogue="$build/catalogue"
data=${GATE_BENCH_DATA:-${TMPDIR:-/tmp}/gate-bench-search}
[ -x "$catalogue" ] || { echo "search-bench: $catalogue is missing" >&2; exit 1; }

# The catalogue and the peers' databases are made once and reused.
if [ ! -f "$data/ready" ]; then
    rm -rf "$data"
    mkdir -p "$data"
    echo "search-bench: writing the benchmark catalogue into $data" >&2
    "$catalogue" synth --indexes 100 --documents 10000 --paths "$data/paths.txt" "$data/root" >&2
    if command -v plocate-build >/dev/null 2>&1 || [ -x /usr/sbin/plocate-build ]; then
        PATH="$PATH:/usr/sbin" plocate-build -p -l no "$data/paths.txt" "$data/plocate.db"
    fi
    if command -v sqlite3 >/dev/null 2>&1; then
        sqlite3 "$data/fts.db" <<SQL
CREATE VIRTUAL TABLE paths USING fts5(path);
.mode line
.import $data/paths.txt paths
SQL
    fi
    touch "$data/ready"
fi

# Median wall time in milliseconds of running "$@" $runs times (one warm-up run).
median_ms() {
    "$@" >/dev/null 2>&1 || true
    i=0
    while [ $i -lt "$runs" ]; do
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        t1=$(date +%s%N)
        echo $(( (t1 - t0) / 1000 ))
        i=$((i + 1))
    done | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] / 1000 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'
}

ours() { "$catalogue" search --limit 1000 "$data/root" "$@"; }
plocate_q() { plocate -d "$data/plocate.db" -i -l 1000 "$@"; }
fts_q() { sqlite3 "$data/fts.db" "SELECT path FROM paths WHERE paths MATCH '$1' LIMIT 1000;"; }

# The query kinds: a common word, a rare word, an absent word, a two-word AND.
# Our default level matches prefixes, so FTS5 is asked for prefixes too.
printf '%-10s %-22s %10s %10s %10s %8s %8s\n' kind query ours_ms plocate_ms fts5_ms /plocate /fts5
for item in "common:Krio" "rare:Fekena" "absent:Qqzxwvu" "and:Krio Kras"; do
    kind=${item%%:*}
    query=${item#*:}
    # shellcheck disable=SC2086
    a=$(median_ms ours $query)
    p=-
    if [ -f "$data/plocate.db" ]; then
        # shellcheck disable=SC2086
        p=$(median_ms plocate_q $query)
    fi
    f=-
    if [ -f "$data/fts.db" ]; then
        f=$(median_ms fts_q "$(echo "$query" | sed 's/\([^ ]*\)/\1*/g')")
    fi
    printf '%-10s %-22s %10s %10s %10s %8s %8s\n' "$kind" "$query" "$a" "$p" "$f" \
        "$(ratio "$a" "$p")" "$(ratio "$a" "$f")"
done
