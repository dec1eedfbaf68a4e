#!/usr/bin/env bash
# The demo: catalogues the sample tree demo/ (and /usr/share/doc when it exists)
# into a program directory of its own, then starts the gateway there.
#
#   DEMO_PORT=NNNN     port to serve on (default 8080)
#   DEMO_BUILD_DIR=DIR build directory holding httpgate and catalogue (default
#                      build; `make build` is run when it is the default and
#                      a binary is missing). The program directory is DIR/demo.
#
# Run through `make demo`. The gateway runs in the foreground: the full-screen
# console on a terminal, headless otherwise; Ctrl+C (SIGINT) or SIGTERM ends it.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)

port=${DEMO_PORT:-8080}
build=${DEMO_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
program_dir="$build/demo"

say() { printf 'demo: %s\n' "$*"; }
fail() { printf 'demo: %s\n' "$*" >&2; exit 1; }

if ! [[ "$port" =~ ^[0-9]+$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
    fail "DEMO_PORT must be a port number from 1 to 65535, not '$port'"
fi
port=$((10#$port))

# Something already listening on the port: the gateway would fail to bind.
port_in_use() {
    if command -v ss >/dev/null 2>&1; then
        [ -n "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]
    else
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
    fi
}
if port_in_use "$port"; then
    fail "port $port is already in use (another program, or a demo still running)." \
        "Stop it, or choose another port: DEMO_PORT=$((port == 65535 ? 8081 : port + 1)) make demo"
fi

if [ ! -x "$build/httpgate" ] || [ ! -x "$build/catalogue" ]; then
    [ "$build" = "$root/build" ] || fail "$build/httpgate or $build/catalogue is missing; build it first"
    make --no-print-directory build
fi

# Program directory: the gateway reads HTTPGATE.INI from its own directory.
mkdir -p "$program_dir/INDEX"
cp -f "$build/httpgate" "$program_dir/httpgate.new"
mv -f "$program_dir/httpgate.new" "$program_dir/httpgate"
rm -rf "$program_dir/html.new"
cp -R "$root/html" "$program_dir/html.new"
rm -rf "$program_dir/html"
mv "$program_dir/html.new" "$program_dir/html"

cat >"$program_dir/HTTPGATE.INI" <<EOF
; Written by tools/demo.sh at every run; edit a copy, not this file.
[CONFIG]
HTTP_PORT=$port
HTML_DIR=./html
INDEX_DIR=./INDEX
LOGENABLED=1
LOGFILE=./HTTPGATE.LOG
USE_BLANK=1
MAX_CONTENT_LENGTH=500
BOLD_CONTENT=1
EXTRACT_CONTEXT=1
MAX_LISTED_COUNT=1000
DISPLAY_COUNT=20
SEARCH_LEVEL=2
SEARCH_LEVEL_AUTO=1
IPFENABLED=0
ENABLECACHE=0
EOF

# Each scan replaces its index atomically, so a rescan on every run is safe.
scan_options=()
[ -t 1 ] || scan_options+=(--quiet)
scan() {
    local source=$1 name=$2
    shift 2
    say "cataloguing $source"
    "$build/catalogue" scan "${scan_options[@]}" "$@" "$source" "$program_dir/INDEX/$name"
}
scan "$root/demo" demo --name "Sample drive" \
    --description "The sample shared drive shipped with the gateway"
if [ -d /usr/share/doc ]; then
    scan /usr/share/doc usr-share-doc --name "System documentation" \
        --description "/usr/share/doc on this machine" ||
        say "/usr/share/doc could not be catalogued; the demo goes on without it"
else
    rm -rf "$program_dir/INDEX/usr-share-doc"
fi

echo
say "Open http://localhost:$port/"
for address in $(hostname -I 2>/dev/null || true); do
    case "$address" in
        *:*) say "  or   http://[$address]:$port/" ;;
        *) say "  or   http://$address:$port/" ;;
    esac
done
say "Try: tomato, invoice, kernel, harbour AND lighthouse, budget NOT 2023, [EXTENSION html]"
if [ -t 0 ] && [ -t 1 ]; then
    # The console takes the whole screen: leave time to copy the address.
    say "The console starts in 5 seconds (Enter: now); F10 or X exits it."
    read -r -t 5 || true
    cd "$program_dir"
    exec ./httpgate
fi
say "Starting the gateway headless; Ctrl+C or SIGTERM stops it."
cd "$program_dir"
exec ./httpgate MIN
