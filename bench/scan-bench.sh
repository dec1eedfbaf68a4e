#!/bin/sh
# Scan throughput and peak memory of `catalogue scan`, beside plocate's updatedb
# (names only) and recollindex (contents), on a generated tree of text files, a
# generated tree of documents, and /usr/share.
#
# Usage: bench/scan-bench.sh [BUILD_DIR]      (a Release build holding `catalogue`)
# Environment:
#   WORK=/tmp/gate-scan-bench  where the tree, indexes and databases go
#   FILES=200000               files of the generated tree (the same tree for the
#                              same FILES and SEED; made once, then reused)
#   SEED=1
#   RUNS=3                     runs per tool and tree; the median is reported
#   RECOLL_RUNS=1              runs of recollindex (slow)
#   DOCS=3000                  files of the generated document tree: PDFs, Word and
#                              OpenDocument texts, zip and tar.gz archives of text
#                              files, tagged MP3s, JPEGs with EXIF
#   TREES="generated documents /usr/share"  (empty: only make the generated trees)
#
# On the document tree both programs read everything (recoll's own filters for
# PDF, office files, archives, music and photos: poppler-utils, python3-lxml,
# python3-mutagen, libimage-exiftool-perl), and a table of words from frequent to
# rare compares the files each finds by content (an archive member counts as its
# archive; recoll gets the words capitalised, which turns its stemming off).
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
DOCS=${DOCS:-3000}
TREES=${TREES-"generated documents /usr/share"}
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

docs="$WORK/docs-$DOCS-$SEED"
generate_documents() {
    rm -rf "$docs.part"
    python3 - "$docs.part" "$DOCS" "$SEED" <<'PYTHON'
import io, os, random, struct, sys, tarfile, zipfile
root, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
onsets = 'b c d f g h j k l m n p r s t v w z br ch cl dr fl gr kr pl sh st th tr'.split()
vowels = 'a e i o u a e o ai ea ou io y'.split()
words, seen = [], set()
while len(words) < 5000:
    w = ''.join((rng.choice(onsets) if s or rng.random() < 0.8 else '') + rng.choice(vowels)
                for s in range(1 + rng.randrange(3)))
    if 4 <= len(w) <= 12 and w not in seen:
        seen.add(w); words.append(w)
weights = [1 / (k + 1) for k in range(len(words))]
def text(n): return ' '.join(rng.choices(words, weights, k=n))
def name(): return '_'.join(rng.choices(words, k=1 + rng.randrange(2)))

def pdf(lines):
    body = 'BT /F1 11 Tf 40 760 Td 14 TL ' + ' '.join('(%s) \'' % l for l in lines) + ' ET'
    objs = ['<< /Type /Catalog /Pages 2 0 R >>', '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R '
            '/Resources << /Font << /F1 5 0 R >> >> >>',
            '<< /Length %d >>\nstream\n%s\nendstream' % (len(body), body),
            '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']
    out, offs = '%PDF-1.4\n', []
    for i, o in enumerate(objs):
        offs.append(len(out)); out += '%d 0 obj\n%s\nendobj\n' % (i + 1, o)
    x = len(out)
    out += 'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    out += ''.join('%010d 00000 n \n' % o for o in offs)
    out += 'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)
    return out.encode()

def zipped(members):
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
        for n, c in members: z.writestr(n, c)
    return b.getvalue()

def docx(paras):
    xml = ('<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/'
           'wordprocessingml/2006/main"><w:body>' + ''.join('<w:p><w:r><w:t>%s</w:t></w:r></w:p>' % p for p in paras)
           + '</w:body></w:document>')
    types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
             'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
             'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override '
             'PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
            'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
            'officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    return zipped([('[Content_Types].xml', types), ('_rels/.rels', rels), ('word/document.xml', xml)])

def odt(paras):
    xml = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:'
           'opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'office:version="1.2"><office:body><office:text>'
           + ''.join('<text:p>%s</text:p>' % p for p in paras) + '</office:text></office:body></office:document-content>')
    manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:'
                'opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry '
                'manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>')
    meta = ('<?xml version="1.0" encoding="UTF-8"?><office:document-meta xmlns:office="urn:oasis:names:tc:'
            'opendocument:xmlns:office:1.0" office:version="1.2"><office:meta/></office:document-meta>')
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w') as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text')
        z.writestr('content.xml', xml, zipfile.ZIP_DEFLATED)
        z.writestr('meta.xml', meta, zipfile.ZIP_DEFLATED)
        z.writestr('META-INF/manifest.xml', manifest, zipfile.ZIP_DEFLATED)
    return b.getvalue()

def archive(members, kind):
    if kind == 'zip': return zipped(members)
    b = io.BytesIO()
    with tarfile.open(fileobj=b, mode='w:gz') as t:
        for n, c in members:
            c = c.encode(); i = tarfile.TarInfo(n); i.size = len(c); i.mtime = 1600000000
            t.addfile(i, io.BytesIO(c))
    return b.getvalue()

def syncsafe(n): return bytes([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f])
def mp3(title, artist, album, year):
    def frame(fid, t):
        body = b'\x03' + t.encode()
        return fid + struct.pack('>I', len(body)) + b'\0\0' + body
    frames = frame(b'TIT2', title) + frame(b'TPE1', artist) + frame(b'TALB', album) + frame(b'TDRC', str(year))
    audio = (b'\xff\xfb\x90\x00' + b'\0' * 413) * (40 + rng.randrange(200))
    return b'ID3\x04\x00\x00' + syncsafe(len(frames)) + frames + audio

def jpeg(title, make, model, taken):
    fields = [(0x010e, title.encode()), (0x010f, make.encode()), (0x0110, model.encode())]
    count0 = len(fields) + 1
    dataat = 8 + 2 + 12 * count0 + 4
    data, t = b'', b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', count0)
    for tag, v in fields:
        v += b'\0'
        t += struct.pack('<HHI', tag, 2, len(v))
        if len(v) <= 4: t += v.ljust(4, b'\0')
        else:
            t += struct.pack('<I', dataat + len(data)); data += v
            if len(data) % 2: data += b'\0'
    exifat = dataat + len(data)
    t += struct.pack('<HHII', 0x8769, 4, 1, exifat) + struct.pack('<I', 0)
    v = taken.encode() + b'\0'
    ex = struct.pack('<H', 1) + struct.pack('<HHII', 0x9003, 2, len(v), exifat + 18) + struct.pack('<I', 0) + v
    seg = b'Exif\0\0' + t + data + ex
    pixels = bytes(rng.randrange(256) for _ in range(2000 + rng.randrange(30000)))
    return b'\xff\xd8\xff\xe1' + struct.pack('>H', len(seg) + 2) + seg + pixels + b'\xff\xd9'

made = 0
dirs = max(1, count // 40)
for i in range(count):
    d = os.path.join(root, 'folder%03d' % (i % dirs))
    os.makedirs(d, exist_ok=True)
    k = rng.random()
    base = os.path.join(d, '%s %04d' % (name(), i))
    paras = [text(8 + rng.randrange(40)) for _ in range(2 + rng.randrange(30))]
    if k < 0.30:
        lines = [text(10) for _ in range(10 + rng.randrange(40))]
        path, data = base + '.pdf', pdf(lines)
    elif k < 0.50:
        path, data = base + '.docx', docx(paras)
    elif k < 0.65:
        path, data = base + '.odt', odt(paras)
    elif k < 0.80:
        kind = rng.choice(['zip', 'tar.gz'])
        members = [('%s/%s.txt' % (name(), name()), text(50 + rng.randrange(400))) for _ in range(1 + rng.randrange(6))]
        path, data = base + '.' + kind, archive(members, kind)
    elif k < 0.90:
        path, data = base + '.mp3', mp3(text(3), text(2), text(2), 1960 + rng.randrange(60))
    else:
        path, data = base + '.jpg', jpeg(text(4), rng.choice(['Canon', 'NIKON', 'Fujifilm']),
                                         text(1), '20%02d:%02d:%02d 12:00:00' % (rng.randrange(25), 1 + rng.randrange(12), 1 + rng.randrange(28)))
    with open(path, 'wb') as f: f.write(data)
    made += 1
# The words the comparison looks up: from the frequent to the rare.
with open(os.path.join(root, '..', os.path.basename(root) + '.words'), 'w') as f:
    f.write('\n'.join(words[k] for k in (0, 3, 10, 30, 100, 300, 1000, 2000, 3000, 4000)) + '\n')
print('generated %d documents in %d directories' % (made, dirs), file=sys.stderr)
PYTHON
    mv "$docs.part" "$docs"
    mv "$docs.part.words" "$docs.words"
}
[ -d "$docs" ] || generate_documents

# Files whose content holds each word of $docs.words, for both programs:
# "word ours recoll both".
compare_words() {  # index-root recoll-conf
    echo "  files found by content:      word      ours    recoll      both"
    while read -r word; do
        "$catalogue" search --level 0 --kinds c --limit 100000 "$1" "$word" |
            sed -n 's/^.....\([^|]*\)|.*/\1/p' |
            sed -E 's#(\.(zip|tar\.gz))/.*#\1#' | sort -u >"$WORK/ours.words"
        capital=$(printf '%s' "$word" | sed 's/^./\U&/')
        RECOLL_CONFDIR="$2" recollq -c "$2" -b -n 0-100000 "$capital" 2>/dev/null |
            sed -n 's#^file://##p' | sort -u >"$WORK/recoll.words"
        printf '  %30s %9d %9d %9d\n' "$word" "$(wc -l <"$WORK/ours.words")" \
            "$(wc -l <"$WORK/recoll.words")" \
            "$(comm -12 "$WORK/ours.words" "$WORK/recoll.words" | wc -l)"
    done <"$docs.words"
}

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
    skipped=$RECOLL_SKIPPED
    case "$name" in
        generated) dir=$tree ;;
        documents) dir=$docs skipped="" ;;
        *) dir=$name ;;
    esac
    [ -d "$dir" ] || { echo "no $dir, skipped" >&2; continue; }
    entries=$(find "$dir" \( -type f -o -type d \) 2>/dev/null | wc -l)
    bytes=$(find "$dir" -type f -printf '%s\n' 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
    find "$dir" -type f -readable -exec cat {} + >/dev/null 2>&1 || true  # warm the cache

    echo "== $dir: $entries files and directories, $(awk -v b="$bytes" 'BEGIN {
        printf "%.1f", b / 1048576 }') MiB in regular files"
    idx="$WORK/index"
    PREPARE="rm -rf '$idx' && mkdir -p '$idx'"
    set -- $(median "$RUNS" "$catalogue" scan --quiet --no-content "$dir" "$idx/names")
    ours_names_s=$1
    row "catalogue scan --no-content" "$1" "$2" "$entries" "$bytes"

    db="$WORK/plocate.db"
    PREPARE="rm -f '$db'"
    set -- $(median "$RUNS" updatedb -U "$dir" -o "$db" --require-visibility 0 \
        --prunepaths '' --prunefs '' --prunenames '' --prune-bind-mounts no)
    updatedb_s=$1
    row "updatedb (plocate)" "$1" "$2" "$entries" "$bytes"

    PREPARE="rm -rf '$idx' && mkdir -p '$idx'"
    set -- $(median "$RUNS" "$catalogue" scan --quiet "$dir" "$idx/content")
    ours_content_s=$1
    row "catalogue scan" "$1" "$2" "$entries" "$bytes"
    "$catalogue" scan "$dir" "$idx/content" | sed 's/^/    /'

    # recollindex skips the generated tree's files of random bytes (named as
    # images, archives, compressed and binary data), which would otherwise go
    # through its filters only to fail (on the document tree it reads all),
    # runs at the normal priority, as the scan does (its default is nice 19), and
    # gives up on a filter after 30 seconds rather than 20 minutes (some of its
    # helper scripts stall on /usr/share), and reads tar archives (off by default),
    # as the scan does.
    conf="$WORK/recoll"
    PREPARE="rm -rf '$conf' && mkdir -p '$conf' && printf 'topdirs = %s\nloglevel = 1\nidxniceprio = 0\nfiltermaxseconds = 30\nskippedNames+ = %s\n' '$dir' '$skipped' >'$conf/recoll.conf' && printf '[index]\napplication/x-tar = execm rcltar.py\n' >'$conf/mimeconf'"
    # Its filters are Python scripts run by `python3` from PATH: Debian's, which has
    # the modules they import (not a python3 of a version manager earlier in PATH).
    set -- $(PATH="/usr/bin:/bin:$PATH" RECOLL_CONFDIR="$conf" median "$RECOLL_RUNS" \
        recollindex -c "$conf" -z)
    recoll_s=$1
    row "recollindex" "$1" "$2" "$entries" "$bytes"

    ratio "names: updatedb time / catalogue time" "$updatedb_s" "$ours_names_s"
    ratio "content: recollindex time / catalogue time" "$recoll_s" "$ours_content_s"
    [ "$name" = documents ] && compare_words "$idx" "$conf"
done
