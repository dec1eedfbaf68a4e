#!/bin/sh
# Screenshots of the shipped pages as users see them: the gateway (run from a
# scratch program directory, serving html/) over a small scanned catalogue,
# photographed by headless Chromium at a desktop and a phone window size.
#
# usage: tools/screenshot-pages.sh [BUILD_DIR] [OUT_DIR]
#   BUILD_DIR  holds httpgate and catalogue (default: build)
#   OUT_DIR    receives the PNG files (default: a new directory under /tmp)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$(mktemp -d /tmp/gate-screens-XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/gate-pages-XXXXXX)
gate_pid=
cleanup() {
    [ -n "$gate_pid" ] && kill "$gate_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A small tree with names and texts worth finding.
tree=$work/tree
mkdir -p "$tree/Projects/Budget 2024" "$tree/Projects/Website relaunch" "$tree/Letters" \
    "$tree/Photos/Holiday 2023" "$tree/Reports"
printf 'Budget plan for 2024.\nThe travel budget grows by 4 %%; hardware stays at the level of 2023.\nQuarterly budget reviews start in April.\n' \
    >"$tree/Projects/Budget 2024/budget-plan.txt"
printf 'Notes from the budget meeting: the committee approved the budget for the website relaunch and asked for a cost review <before> June.\n' \
    >"$tree/Projects/Budget 2024/meeting notes.txt"
printf '<html><head><title>Relaunch</title></head><body><h1>Website relaunch</h1><p>Design, budget &amp; schedule of the new site.</p></body></html>\n' \
    >"$tree/Projects/Website relaunch/overview.html"
printf 'Dear Ms Lindqvist,\nthank you for the offer. The budget does not allow a second printer this year.\n' \
    >"$tree/Letters/printer-offer-reply.txt"
printf 'Annual report 2023: revenue, costs and the budget outlook for the coming year.\n' \
    >"$tree/Reports/annual report 2023.txt"
printf 'Expenses by month, travel and budget lines.\n' >"$tree/Reports/expenses.csv"
: >"$tree/Photos/Holiday 2023/beach.jpg"
: >"$tree/Photos/Holiday 2023/budget-hotel.jpg"
mkdir -p "$work/index"
"$build/catalogue" scan --quiet --name "Office archive" --type "Hard disk" \
    "$tree" "$work/index/office" >/dev/null

# The gateway reads HTTPGATE.INI from its own directory.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/gate"
cp "$build/httpgate" "$work/gate/httpgate"
cat >"$work/gate/HTTPGATE.INI" <<INI
[CONFIG]
HTTP_PORT=$port
HTML_DIR=$root/html
INDEX_DIR=$work/index
DISPLAY_COUNT=4
INI
"$work/gate/httpgate" </dev/null >"$work/gate.log" 2>&1 &
gate_pid=$!
base=http://127.0.0.1:$port
tries=0
until curl -s -o /dev/null "$base/index.html"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ]; then
        echo "the gateway did not answer; its log:" >&2
        cat "$work/gate.log" >&2
        exit 1
    fi
    sleep 0.1
done

flags='searchdir=checked&searchfilename=checked&searchfilecontent=checked'
shoot() { # NAME URL
    for size in 1280,900 390,844; do
        chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
            --window-size="$size" --screenshot="$out/$1-${size%%,*}.png" "$2" >/dev/null 2>&1
    done
}
shoot start "$base/index.html"
shoot result "$base/Result.html?querytext=budget&extension=&$flags&startitem=0"
shoot result-page2 "$base/Result.html?querytext=budget&extension=&$flags&startitem=4"
shoot no-result "$base/Result.html?querytext=zebra&extension=&$flags&startitem=0"
echo "$out"
ls "$out"
