#!/bin/sh
# Scan throughput and peak memory of `catalogue scan`, beside plocate's updatedb
# (names only) and recollindex (contents), on a generated tree and on /usr/share.
#
# Usage: bench/scan-bench.sh [BUILD_DIR]      (a Release build holding `catalogue`)
# Environment:
#   WORK=/tmp/gate-scan-bench  where the tree, indexes and databases go
#   FILES=200000               files of the generated tree (the same tree for the
#                              same FILES and SEED; made once, then reused)
#   SEED=1
#   RUNS=3                     runs per tool and tree; the median is reported
#   RECOLL_RUNS=1              runs of recollindex (slow)
#   TREES="generated /usr/share"  (empty: only make the generated tree)
#
# Every tool starts from nothing on every run (no incremental update) and the
# page cache is warmed first, so the runs measure walking and indexing, not the
# disk. Rates: entries (files and directories) per second, and MiB per second of
# the bytes of all regular files in the tree. Peak memory is the maximum resident
# set size from /usr/bin/time.
set -eu

build=${1:-build-scan-rel}
catalogue=$(cd "$build" && pwd)/catalogue
WORK=${WORK:-/tmp/gate-scan-bench}
FILES=${FILES:-200000}
SEED=${SEED:-1}
RUNS=${RUNS:-3}
RECOLL_RUNS=${RECOLL_RUNS:-1}
TREES=${TREES-"generated /usr/share"}
RECOLL_SKIPPED="*.jpg *.jpeg *.png *.gif *.ico *.bin *.dat *.zip *.gz *.xz *.bz2"

[ -x "$catalogue" ] || { echo "no $catalogue: build it first" >&2; exit 1; }
for tool in /usr/bin/time updatedb recollindex perl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
mkdir -p "$WORK"
tree="$WORK/tree2-$FILES-$SEED"

# The generated tree: about FILES / 50 leaf directories three levels deep (about
# sqrt(FILES / 500) directories at the top, 10 in each of them, and as many as at
# the top in each of those), 50 files each. 55 % plain text, 10 % HTML, 10 % C source, 5 % Markdown (slices of
# a Zipf-distributed text of made-up words, 256 B to 8 KiB, log-uniform), 20 %
# binary (random bytes, 1 to 16 KiB). Perl's rand is its own drand48, the same
# on every platform, so a seed always gives the same tree.
generate() {
    rm -rf "$tree.part"
    perl - "$tree.part" "$FILES" "$SEED" <<'PERL'
use strict;
use warnings;
my ($root, $files, $seed) = @ARGV;
srand($seed);
my @onsets = qw(b c d f g h j k l m n p r s t v w z br ch cl dr fl gr kr pl sh st th tr);
my @vowels = qw(a e i o u a e o ai ea ou io y);
my @codas = ('', '', '', '', qw(n r s l m x));
my (%seen, @words);
while (@words < 30000) {
    my $w = '';
    my $syllables = 1 + int(rand(4));
    for my $s (1 .. $syllables) {
        $w .= $onsets[rand @onsets] if $s > 1 || rand() < 0.8;
        $w .= $vowels[rand @vowels];
        $w .= $codas[rand @codas] if rand() < 0.3;
    }
    next if length($w) < 3 || length($w) > 12 || $seen{$w}++;
    push @words, $w;
}
my @cumulative;
my $total = 0;
for my $k (0 .. $#words) { $total += 1 / ($k + 1); push @cumulative, $total; }
sub word {
    my $x = rand() * $total;
    my ($lo, $hi) = (0, $#cumulative);
    while ($lo < $hi) {
        my $mid = ($lo + $hi) >> 1;
        if ($cumulative[$mid] < $x) { $lo = $mid + 1 } else { $hi = $mid }
    }
    return $words[$lo];
}
my $text = '';
while (length($text) < 8 << 20) {
    my @sentence = map { word() } 1 .. 4 + int(rand(14));
    $sentence[0] = ucfirst $sentence[0];
    $text .= join(' ', @sentence) . (rand() < 0.15 ? ".\n\n" : '. ');
}
my $noise = join '', map { chr(int(rand(256))) } 1 .. 1 << 20;
sub slice {
    my ($pool, $length) = @_;
    return substr($pool, int(rand(length($pool) - $length)), $length);
}
sub name {
    my @parts = map { word() } 1 .. 1 + int(rand(3));
    $parts[0] = ucfirst $parts[0] if rand() < 0.3;
    my @joins = (' ', '_', '-', '');
    my $join = $joins[rand @joins];
    my $name = join($join eq '' ? '_' : $join, @parts);
    $name .= ' ' . (1990 + int(rand(35))) if rand() < 0.2;
    return $name;
}
my $leaves = int(($files + 49) / 50);
my $top = int(sqrt($leaves / 10)) + 1;
my ($made, @dirs) = (0);
OUTER: for my $a (1 .. $top) {
    my $first = sprintf('%s %02d', name(), $a);
    for my $b (1 .. 10) {
        my $second = sprintf('%s/%s-%02d', $first, name(), $b);
        for my $c (1 .. $top) {
            last OUTER if @dirs >= $leaves;
            push @dirs, sprintf('%s/%s_%02d', $second, name(), $c);
        }
    }
}
for my $i (0 .. $#dirs) {
    my $dir = "$root/$dirs[$i]";
    system('mkdir', '-p', $dir) == 0 or die "mkdir $dir";
    my $count = $i < $#dirs ? 50 : $files - 50 * $#dirs;
    for my $f (1 .. $count) {
        my $kind = rand();
        my $length = int(exp(log(256) + rand() * (log(8192) - log(256))));
        my ($ext, $body);
        if ($kind < 0.55) {
            ($ext, $body) = ('txt', slice($text, $length));
        } elsif ($kind < 0.65) {
            my $title = join ' ', map { word() } 1 .. 3;
            my $para = slice($text, $length);
            $para =~ s/\n\n/<\/p>\n<p>/g;
            ($ext, $body) = ('html', "<!DOCTYPE html>\n<html lang=\"en\"><head><title>$title</title>"
                . "<style>p { margin: 0 }</style></head>\n<body><h1>$title</h1>\n<p>$para</p>\n"
                . "</body></html>\n");
        } elsif ($kind < 0.75) {
            my $fn = word();
            ($ext, $body) = ('c', "/* " . slice($text, $length) . " */\n#include <stdio.h>\n\n"
                . "int ${fn}_main(int argc, char **argv) {\n    printf(\"%d\\n\", argc);\n"
                . "    return 0;\n}\n");
        } elsif ($kind < 0.80) {
            ($ext, $body) = ('md', '# ' . word() . "\n\n" . slice($text, $length));
        } else {
            my @exts = qw(bin jpg dat zip);
            $ext = $exts[rand @exts];
            $body = slice($noise, 1024 + int(rand(15 * 1024)));
        }
        my $path = sprintf('%s/%s %03d.%s', $dir, name(), $f, $ext);
        open(my $out, '>:raw', $path) or die "$path: $!";
        print $out $body;
        close($out);
        $made++;
    }
}
print STDERR "generated $made files in ", scalar(@dirs), " leaf directories\n";
PERL
    mv "$tree.part" "$tree"
}
[ -d "$tree" ] || generate

# One timed run: "seconds peak-KiB" on stdout.
timed() {
    /usr/bin/time -f '%e %M' -o "$WORK/time.out" "$@" >/dev/null 2>"$WORK/stderr.out" || {
        echo "failed: $*" >&2
        cat "$WORK/stderr.out" >&2
        exit 1
    }
    cat "$WORK/time.out"
}

# The median of RUNS (or $2) runs of a command: "seconds peak-KiB".
median() {
    runs=$1
    shift
    i=0
    : >"$WORK/runs.out"
    while [ "$i" -lt "$runs" ]; do
        eval "$PREPARE"
        timed "$@" >>"$WORK/runs.out"
        i=$((i + 1))
    done
    sort -n "$WORK/runs.out" | awk '{ t[NR] = $1; m[NR] = $2 } END {
        k = int((NR + 1) / 2); print t[k], m[k] }'
}

row() {  # tool seconds kib entries bytes
    awk -v tool="$1" -v s="$2" -v kib="$3" -v n="$4" -v b="$5" 'BEGIN {
        printf "  %-30s %8.2f s %10.0f entries/s %8.1f MiB/s %8.1f MiB peak\n",
            tool, s, n / s, b / 1048576 / s, kib / 1024 }'
}

ratio() {  # label a b
    awk -v label="$1" -v a="$2" -v b="$3" 'BEGIN { printf "  %-44s %.2f\n", label, a / b }'
}

for name in $TREES; do
    if [ "$name" = generated ]; then dir=$tree; else dir=$name; fi
    [ -d "$dir" ] || { echo "no $dir, skipped" >&2; continue; }
    entries=$(find "$dir" \( -type f -o -type d \) 2>/dev/null | wc -l)
    bytes=$(find "$dir" -type f -printf '%s\n' 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
    find "$dir" -type f -readable -exec cat {} + >/dev/null 2>&1 || true  # warm the cache

    echo "== $dir: $entries files and directories, $(awk -v b="$bytes" 'BEGIN {
        printf "%.1f", b / 1048576 }') MiB in regular files"
    idx="$WORK/index"
    PREPARE="rm -rf '$idx'"
    set -- $(median "$RUNS" "$catalogue" scan --quiet --no-content "$dir" "$idx/names")
    ours_names_s=$1
    row "catalogue scan --no-content" "$1" "$2" "$entries" "$bytes"

    db="$WORK/plocate.db"
    PREPARE="rm -f '$db'"
    set -- $(median "$RUNS" updatedb -U "$dir" -o "$db" --require-visibility 0 \
        --prunepaths '' --prunefs '' --prunenames '' --prune-bind-mounts no)
    updatedb_s=$1
    row "updatedb (plocate)" "$1" "$2" "$entries" "$bytes"

    PREPARE="rm -rf '$idx'"
    set -- $(median "$RUNS" "$catalogue" scan --quiet "$dir" "$idx/content")
    ours_content_s=$1
    row "catalogue scan" "$1" "$2" "$entries" "$bytes"
    "$catalogue" scan "$dir" "$idx/content" | sed 's/^/    /'

    # recollindex skips what the scan never reads either (images, archives,
    # compressed and binary data), which would otherwise go through its filters,
    # runs at the normal priority, as the scan does (its default is nice 19), and
    # gives up on a filter after 30 seconds rather than 20 minutes (some of its
    # helper scripts stall on /usr/share).
    conf="$WORK/recoll"
    PREPARE="rm -rf '$conf' && mkdir -p '$conf' && printf 'topdirs = %s\nloglevel = 1\nidxniceprio = 0\nfiltermaxseconds = 30\nskippedNames+ = %s\n' '$dir' '$RECOLL_SKIPPED' >'$conf/recoll.conf'"
    set -- $(RECOLL_CONFDIR="$conf" median "$RECOLL_RUNS" recollindex -c "$conf" -z)
    recoll_s=$1
    row "recollindex" "$1" "$2" "$entries" "$bytes"

    ratio "names: updatedb time / catalogue time" "$updatedb_s" "$ours_names_s"
    ratio "content: recollindex time / catalogue time" "$recoll_s" "$ours_content_s"
done
