#!/usr/bin/env bash
# Compares what two builds answer for the same catalogues: the hit lines of
# `catalogue search` and the bytes of the gateway's pages, for a table of
# queries over the demo tree and a synthetic catalogue. Meant for changes that
# must not change behaviour (refactors, speed work).
#
#   tools/compare-outputs.sh [BASE_REVISION]      (default: HEAD)
#   NEW_BUILD_DIR=DIR: take httpgate and catalogue from DIR instead of building
#
# The base revision is built in a worktree under build-compare/ (kept for the next
# run); the working tree is built in build/ (`make build`). Both sides search the same index directories, written
# by the base's catalogue tool, and fill the base's templates, so only the search
# and page code differ. Times are masked. Exit status 0 when everything matches;
# otherwise the differences are printed and the status is 1.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
base_rev=${1:-HEAD}
work=$(mktemp -d /tmp/compare-outputs.XXXXXX)
# The base build is kept in build-compare/ and reused while the revision is the same.
base_dir=$root/build-compare
gate_pids=()
cleanup() {
    for pid in "${gate_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

say() { printf 'compare: %s\n' "$*"; }

base_commit=$(git -C "$root" rev-parse --verify "$base_rev^{commit}")
if [ "$(cat "$base_dir/commit" 2>/dev/null)" != "$base_commit" ]; then
    say "building $base_rev in build-compare/"
    git -C "$root" worktree remove --force "$base_dir/src" >/dev/null 2>&1 || true
    rm -rf "$base_dir"
    mkdir -p "$base_dir"
    git -C "$root" worktree add --detach "$base_dir/src" "$base_commit" >/dev/null 2>&1
    cmake -S "$base_dir/src" -B "$base_dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DGATE_TESTS=OFF >/dev/null
    ninja -C "$base_dir/build" httpgate catalogue >/dev/null
    echo "$base_commit" >"$base_dir/commit"
fi
if [ -n "${NEW_BUILD_DIR:-}" ]; then
    new_bin=$(cd "$NEW_BUILD_DIR" && pwd)
else
    say "building the working tree"
    make --no-print-directory build >/dev/null
    new_bin=$root/build
fi

base_bin=$base_dir/build

say "writing the catalogues"
mkdir -p "$work/INDEX"
"$base_bin/catalogue" scan --quiet "$root/demo" "$work/INDEX/demo" --name "Sample drive" >/dev/null
"$base_bin/catalogue" synth --indexes 20 --documents 2000 --seed 7 "$work/INDEX" >/dev/null

# One query per line: catalogue search arguments after INDEX_ROOT is inserted.
search_queries=(
    "tomato" "garden" "tom" "tomato OR plum" "greenhouse NOT tomato" "+garden +tomato"
    "--level 0 garden" "--level 1 gar" "--level 3 rden" "--case Garden" "--kinds f menu"
    "--kinds d content" "--kinds c saffron" "--limit 5 the" "[EXTENSION txt] the"
    "[FILE SIZE>1KB] the" "[FILE DATE>1.1.2000] the" "a?c" "nothingatallhere" "the AND and"
)
page_queries=(
    "Result.html?querytext=tomato&searchdir=on&searchfilename=on&searchfilecontent=on"
    "Result.html?querytext=garden&searchfilecontent=on&page=2"
    "Result.html?querytext=tomato+OR+plum"
    "Result.html?querytext=the&searchfilename=on&extension=txt"
    "Result.html?querytext=tom&casesensitive=on"
    "Result.html?querytext=%3Cb%3E"
    "Result.html?querytext="
    "index.html"
)

run_searches() {
    local bin=$1 out=$2
    : >"$out"
    for q in "${search_queries[@]}"; do
        local args=()
        read -r -a args <<<"$q"
        local options=() words=()
        while ((${#args[@]})); do
            case ${args[0]} in
            --level | --limit | --kinds) options+=("${args[0]}" "${args[1]}"); args=("${args[@]:2}") ;;
            --case) options+=(--case); args=("${args[@]:1}") ;;
            *) words=("${args[@]}"); break ;;
            esac
        done
        printf '### %s\n' "$q" >>"$out"
        "$bin/catalogue" search "${options[@]}" "$work/INDEX" "${words[@]}" >>"$out" 2>&1 || true
    done
    # The time taken differs from run to run.
    sed -i -E 's/[0-9]+(\.[0-9]+)? (ms|s|seconds)\b/TIME/g' "$out"
}

serve_pages() {
    local bin=$1 out=$2 port=$3
    local dir=$work/gate-$port
    mkdir -p "$dir"
    cp "$bin/httpgate" "$dir/"
    cp -R "$base_dir/src/html" "$dir/html"
    cat >"$dir/HTTPGATE.INI" <<EOF
[CONFIG]
HTTP_PORT=$port
HTML_DIR=./html
INDEX_DIR=$work/INDEX
LOGENABLED=0
BOLD_CONTENT=1
MAX_CONTENT_LENGTH=300
IPFENABLED=0
EOF
    (cd "$dir" && exec ./httpgate MIN </dev/null >"$dir/console.txt" 2>&1) &
    gate_pids+=($!)
    for _ in $(seq 50); do
        curl -s -o /dev/null "http://127.0.0.1:$port/" && break
        sleep 0.1
    done
    : >"$out"
    for p in "${page_queries[@]}"; do
        printf '### %s\n' "$p" >>"$out"
        curl -s "http://127.0.0.1:$port/$p" >>"$out" || true
        printf '\n' >>"$out"
    done
    sed -i -E 's/[0-9]+\.[0-9]+ seconds/TIME seconds/g' "$out"
}

say "searching with both builds"
run_searches "$base_bin" "$work/base-search.txt"
run_searches "$new_bin" "$work/new-search.txt"
serve_pages "$base_bin" "$work/base-pages.txt" 18931
serve_pages "$new_bin" "$work/new-pages.txt" 18932

status=0
for kind in search pages; do
    if diff -u "$work/base-$kind.txt" "$work/new-$kind.txt" >"$work/$kind.diff"; then
        say "$kind: identical ($(grep -c '^###' "$work/base-$kind.txt") cases)"
    else
        say "$kind: DIFFERENT"
        head -200 "$work/$kind.diff"
        status=1
    fi
done
exit $status
