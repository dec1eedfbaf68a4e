#!/bin/sh
# HTTP load: the gateway against nginx, side by side, with wrk on 127.0.0.1
# (Connection: close, 64 connections, 10 s per run).
#   - the start page from both servers (same file, same directory), in rounds that
#     alternate the servers (gateway, nginx, gateway, ...), medians reported, with the
#     CPU time per request of the server and of wrk (both share the processors);
#   - a result page of the gateway: a common word over a synthetic catalogue;
#   - the gateway's peak resident memory (VmHWM) under that load;
#   - a normal client's latency (4 connections) while 300 and 1000 slow clients hold
#     connections open, each sending a byte a second (perl opens them from 127.0.1.x,
#     30 per address, under the per-address limit).
# Usage: bench/http-load.sh [BUILD_DIR]     (default: build; needs httpgate and catalogue)
# Environment: INDEXES (100) and DOCUMENTS (10000) size the catalogue, DURATION (10s),
# CONNECTIONS (64; a list such as "16 64" runs each), THREADS (2) shape wrk; ROUNDS (1)
# the start page runs per server and connection count; RESULT_PAGE (1; 0 skips its
# run); INDEX_CACHE_MB (the gateway's default when unset); LOGENABLED (0; 1 has the gateway write its log file, as nginx writes its
# access log); SLOW_CLIENTS ("300 1000") the slow runs.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
indexes=${INDEXES:-100}
documents=${DOCUMENTS:-10000}
duration=${DURATION:-10s}
connection_counts=${CONNECTIONS:-64}
threads=${THREADS:-2}
rounds=${ROUNDS:-1}
result_page=${RESULT_PAGE:-1}
log_enabled=${LOGENABLED:-0}
slow_counts=${SLOW_CLIENTS-300 1000}

for tool in wrk nginx curl perl; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || {
        echo "http-load: $tool is not installed" >&2
        exit 1
    }
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)
for program in httpgate catalogue; do
    [ -x "$build/$program" ] || { echo "http-load: $build/$program is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/http-load-XXXXXX")
# nginx started by root serves as nobody, which must be able to read the pages.
chmod 755 "$work"
gate_pid=""
nginx_pid=""
cleanup() {
    [ -n "$gate_pid" ] && kill "$gate_pid" 2>/dev/null && wait "$gate_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The first port from $1 on that no IPv4 socket uses.
free_port() {
    port=$1
    while grep -qi ":$(printf '%04X' "$port") " /proc/net/tcp; do port=$((port + 1)); done
    echo "$port"
}

# Waits until `url` answers, for up to 20 s.
wait_for() {
    i=0
    while ! curl -sf -o /dev/null "$1"; do
        i=$((i + 1))
        [ "$i" -ge 200 ] && { echo "http-load: no answer from $1" >&2; exit 1; }
        sleep 0.1
    done
}

# CPU time (clock ticks, user and system) the processes $@ and their children
# have used so far.
cpu_ticks() {
    for pid in "$@" $(for parent in "$@"; do pgrep -P "$parent"; done); do
        awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null
    done | awk '{ t += $1 } END { print t + 0 }'
}

# CPU time (microseconds, user and system) of this shell's finished children so far
# (`times` itself runs in this shell: in a pipe or $(...) it would see none).
children_cpu() {
    times >"$work/times"
    awk 'NR == 2 {
        t = 0
        for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] }
        printf "%.0f", t * 1000000 }' "$work/times"
}

# One wrk run with $connections connections against the server of the processes
# given after the URL; prints "requests/s p99 cpu wrk-cpu p50", p99 and p50 as wrk writes them (e.g.
# 3.21ms), cpu the server's CPU time per answered request in microseconds, wrk-cpu
# wrk's own. Client and servers share the machine's processors. wrk
# counts a read error for every response that ends with its connection (the
# gateway sends no Content-Length), and then opens a second connection that it
# closes unused: the gateway serves two connections per request wrk counts. So
# only connect, write and time-out errors and non-2xx answers are reported.
load() {
    url=$1
    shift
    before=$(cpu_ticks "$@")
    children_cpu >"$work/cpu.before"
    out=$(wrk -t"$threads" -c"$connections" -d"$duration" --latency -H "Connection: close" "$url")
    children_cpu >"$work/cpu.after"
    wrk_before=$(cat "$work/cpu.before") wrk_after=$(cat "$work/cpu.after")
    after=$(cpu_ticks "$@")
    rate=$(echo "$out" | awk '/^Requests\/sec:/ { print $2 }')
    p99=$(echo "$out" | awk '$1 == "99%" { print $2 }')
    p50=$(echo "$out" | awk '$1 == "50%" { print $2 }')
    cpu=$(echo "$out" | awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" '
        / requests in / { printf "%.1f", t * 1000000 / hz / $1 }')
    wrk_cpu=$(echo "$out" | awk -v t=$((wrk_after - wrk_before)) '
        / requests in / { printf "%.1f", t / $1 }')
    errors=$(echo "$out" | awk '
        /Socket errors:/ { gsub(",", ""); if ($4 + $8 + $10 > 0) printf "connect %s, write %s, timeout %s; ", $4, $8, $10 }
        /Non-2xx/ { printf "%s non-2xx; ", $NF }')
    [ -n "$errors" ] && echo "  ($url: $errors)" >&2
    echo "$rate $p99 $cpu $wrk_cpu $p50"
}

# wrk's latency text (850.00us, 3.21ms, 1.02s) in milliseconds.
to_ms() {
    awk -v t="$1" 'BEGIN {
        if (t ~ /us$/) v = substr(t, 1, length(t) - 2) / 1000;
        else if (t ~ /ms$/) v = substr(t, 1, length(t) - 2);
        else if (t ~ /m$/) v = substr(t, 1, length(t) - 1) * 60000;
        else v = substr(t, 1, length(t) - 1) * 1000;
        printf "%.2f", v }'
}

# The median of the numbers given as arguments.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Holds $2 connections to port $1 open for $3 seconds, each sending an unfinished
# request line and then a byte a second.
slow_clients() {
    perl -MIO::Socket::INET -e '
        $SIG{PIPE} = "IGNORE";
        my ($port, $count, $seconds) = @ARGV;
        my @held;
        for my $i (0 .. $count - 1) {
            my $c = IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $port,
                LocalAddr => "127.0.1." . (1 + int($i / 30)), Proto => "tcp") or next;
            $c->autoflush(1);
            print $c "GET /index.html HTTP/1.1\r\n";
            push @held, $c;
        }
        print STDERR scalar(@held), " slow clients connected\n";
        my $end = time + $seconds;
        while (time < $end) { print $_ "X" for @held; sleep 1; }
    ' "$1" "$2" "$3"
}

# The gateway's program directory: the binary, the shipped pages, a catalogue.
gate="$work/gate"
mkdir -p "$gate"
cp "$build/httpgate" "$gate/"
cp -r "$root/html" "$gate/html"
echo "catalogue: $indexes indexes of $documents documents ..." >&2
"$build/catalogue" synth --indexes "$indexes" --documents "$documents" \
    --paths "$work/paths.txt" "$gate/INDEX" >/dev/null
# The most frequent keyword of the stored paths (3 to 15 letters; no operator words).
word=$(tr 'A-Z' 'a-z' <"$work/paths.txt" | tr -cs 'a-z0-9' '\n' |
    awk 'length($0) >= 3 && length($0) <= 15 && $0 !~ /[0-9]/ && $0 != "and" && $0 != "or" && $0 != "not"' |
    sort | uniq -c | sort -k1,1nr -k2 | awk 'NR == 1 { print $2 }')

gate_port=$(free_port $((20000 + $$ % 20000)))
# wrk's connections all come from 127.0.0.1: the per-address limit (32 by default)
# would close most of them unanswered and count as read errors.
printf '[CONFIG]\nHTTP_PORT=%s\nHTML_DIR=./html\nINDEX_DIR=./INDEX\nMAX_CONNECTIONS_PER_ADDRESS=4096\nLOGENABLED=%s\n' \
    "$gate_port" "$log_enabled" >"$gate/HTTPGATE.INI"
[ -n "${INDEX_CACHE_MB:-}" ] && echo "INDEX_CACHE_MB=$INDEX_CACHE_MB" >>"$gate/HTTPGATE.INI"
"$gate/httpgate" </dev/null >/dev/null &
gate_pid=$!

nginx_port=$(free_port $((gate_port + 1)))
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log $work/nginx/access.log;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    types { text/html html; image/png png; }
    server {
        listen 127.0.0.1:$nginx_port;
        root $gate/html;
    }
}
CONF
"$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" -g 'daemon off;' &
nginx_pid=$!

gate_url="http://127.0.0.1:$gate_port"
result_url="$gate_url/Result.html?querytext=$word&searchfilename=checked&searchfilecontent=checked&searchdir=checked"
wait_for "$gate_url/index.html"
wait_for "http://127.0.0.1:$nginx_port/index.html"
curl -s -o /dev/null "$result_url"  # reads the catalogue into the OS cache once

rss_idle=$(awk '/^VmRSS:/ { print $2 }' "/proc/$gate_pid/status")
start_rows=""
for connections in $connection_counts; do
    gate_rates="" gate_p99s="" gate_cpus="" gate_wrks="" nginx_rates="" nginx_p99s="" nginx_cpus="" nginx_wrks=""
    round=0
    while [ "$round" -lt "$rounds" ]; do
        set -- $(load "$gate_url/index.html" "$gate_pid")
        gate_rates="$gate_rates $1" gate_p99s="$gate_p99s $(to_ms "$2")" gate_cpus="$gate_cpus $3"
        gate_wrks="$gate_wrks $4"
        set -- $(load "http://127.0.0.1:$nginx_port/index.html" "$nginx_pid")
        nginx_rates="$nginx_rates $1" nginx_p99s="$nginx_p99s $(to_ms "$2")"
        nginx_cpus="$nginx_cpus $3" nginx_wrks="$nginx_wrks $4"
        round=$((round + 1))
    done
    gate_rate=$(median $gate_rates) nginx_rate=$(median $nginx_rates)
    start_rows="$start_rows$(printf '%-26s %14s %12s %14s %14s' "start page, gateway, c$connections" \
        "$gate_rate" "$(median $gate_p99s)ms" "$(median $gate_cpus)us" "$(median $gate_wrks)us")
$(printf '%-26s %14s %12s %14s %14s' "start page, nginx, c$connections" "$nginx_rate" \
        "$(median $nginx_p99s)ms" "$(median $nginx_cpus)us" "$(median $nginx_wrks)us")
$(awk -v g="$gate_rate" -v n="$nginx_rate" -v c="$connections" 'BEGIN {
        printf "start page rate at %d connections, gateway/nginx: %.2f (goal >= 1.0)", c, g / n }')
"
done
peak_start=$(awk '/^VmHWM:/ { print $2 }' "/proc/$gate_pid/status")
connections=$(echo "$connection_counts" | awk '{ print $NF }')
result_rate="-" result_p99="-" result_cpu="-" result_wrk="-" result_p50="-"
if [ "$result_page" != 0 ]; then
    set -- $(load "$result_url" "$gate_pid")
    result_rate=$1 result_p99=$2 result_cpu=$3 result_wrk=$4 result_p50=$5
fi
peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$gate_pid/status")
slow_results=""
for count in $slow_counts; do
    slow_clients "$gate_port" "$count" 12 &
    slow_pid=$!
    sleep 3
    out=$(wrk -t1 -c4 -d5s --latency -H "Connection: close" "$gate_url/index.html")
    slow_results="$slow_results$(printf '%-26s %14s %10s %10s' "start page, $count slow" \
        "$(echo "$out" | awk '/^Requests\/sec:/ { print $2 }')" \
        "$(echo "$out" | awk '$1 == "50%" { print $2 }')" \
        "$(echo "$out" | awk '$1 == "99%" { print $2 }')")
"
    wait "$slow_pid"
done
hits=$(curl -s "$result_url" | grep -o 'data-total="[^"]*"' | head -n 1)

echo
echo "HTTP load: wrk -t$threads -c($connection_counts) -d$duration, Connection: close, 127.0.0.1, $rounds round(s)"
echo "catalogue: $indexes x $documents documents; result page for \"$word\" ($hits)"
printf '%-26s %14s %12s %14s %14s\n' "" "requests/s" "p99" "CPU/request" "wrk CPU/req."
printf '%s' "$start_rows"
echo "(an answer ending at the close, without Content-Length, makes wrk open and drop one more"
echo " connection: the gateway serves two connections per request wrk counts, nginx one)"
printf '%-26s %14s %12s %14s %14s\n' "result page, gateway, c$connections" "$result_rate" \
    "$result_p99" "${result_cpu}us" "${result_wrk}us"
[ "$result_page" != 0 ] && awk -v a="$(to_ms "$result_p50")" -v b="$(to_ms "$result_p99")" 'BEGIN {
    printf "result page p50 %.2fms, p99/p50 %.1f (goal <= 5)\n", a, b / a }'
echo
echo "a normal client (wrk -t1 -c4 -d5s) while slow clients hold connections:"
printf '%-26s %14s %10s %10s\n' "" "requests/s" "p50" "p99"
printf '%s' "$slow_results"
awk -v p="$peak" -v s="$peak_start" -v i="$rss_idle" 'BEGIN {
    printf "gateway memory: %.1f MiB idle, peak (VmHWM) %.1f MiB after the start page runs, %.1f MiB after the result page runs (goal < 64 MiB)\n", i / 1024, s / 1024, p / 1024 }'
