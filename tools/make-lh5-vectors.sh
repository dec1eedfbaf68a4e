#!/bin/sh
# Makes the independent -lh5- test vectors in tests/data/lh5/: for each input, an
# archive made by jlha (Debian jlha-utils, needs Java), the raw -lh5- stream cut out
# of it (NAME.lh5) and the original bytes (NAME.out). Run by hand; the vectors are
# committed. Also keeps small archives of the first input with header levels 0, 1
# and 2 (few-lN.lzh) for the archive reader's tests. Needs python3; checks each archive with lhasa when it is installed.
#
# jlha stores a member with -lh0- when packing would not make it smaller, and has no
# option against that: an empty input, a few plain bytes and truly random bytes come
# out stored, so those inputs are replaced by a short repetitive one and by random
# bytes of a skewed distribution that packs a little. Vectors that still come out
# stored are reported and left out.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/data/lh5"

if ! command -v jlha >/dev/null 2>&1; then
    echo "make-lh5-vectors: jlha not found; install jlha-utils (and a Java runtime)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Inputs, all deterministic.
python3 - "$work" <<'PY'
import random, struct, sys
work = sys.argv[1]

def save(name, data):
    with open(f"{work}/{name}", "wb") as f:
        f.write(data)

save("few", b"abababababababababababab")

rng = random.Random(1)
words = ("index catalogue disk volume file folder search query keyword document extract "
         "result page server gateway window archive block stream table code length "
         "the a of and to in is for on with by at from as").split()
lines = []
size = 0
while size < 120_000:
    n = rng.randint(4, 16)
    line = " ".join(rng.choice(words) for _ in range(n)).capitalize() + rng.choice(".,;:!?") + "\n"
    lines.append(line)
    size += len(line)
save("text", "".join(lines).encode())

rng = random.Random(2)
runs = bytearray()
while len(runs) < 300_000:
    runs += bytes([rng.randrange(256)]) * rng.randint(1, 2000)
save("runs", bytes(runs))

# Literals only, with long and short codes: a skewed byte distribution.
rng = random.Random(3)
weights = [1.0 / (1 + i) ** 1.2 for i in range(256)]
save("skewed", bytes(rng.choices(range(256), weights=weights, k=65_536)))

# Matches at distances up to the window's end (8191 bytes back) and units that
# repeat just out of its reach.
rng = random.Random(4)
far = bytearray()
for unit in (8185, 8190, 8191, 8192, 8200):
    block = rng.randbytes(unit)
    far += block * 3
save("far", bytes(far))

# Mixed binary: text, random bytes, runs, integer tables and copies of earlier
# stretches from near and far.
rng = random.Random(5)
mixed = bytearray()
while len(mixed) < 2 * 1024 * 1024:
    kind = rng.randrange(5)
    if kind == 0:
        mixed += " ".join(rng.choice(words) for _ in range(rng.randint(20, 400))).encode()
    elif kind == 1:
        mixed += rng.randbytes(rng.randint(16, 4096))
    elif kind == 2:
        mixed += bytes([rng.randrange(256)]) * rng.randint(3, 3000)
    elif kind == 3:
        base = rng.randrange(1 << 20)
        for i in range(rng.randint(16, 1024)):
            mixed += struct.pack("<I", base + i * rng.randint(1, 9))
    elif mixed:
        length = rng.randint(3, 600)
        start = max(0, len(mixed) - rng.randint(length, 9000))
        mixed += mixed[start:start + length]
save("mixed", bytes(mixed[:2 * 1024 * 1024]))
PY

# Cuts the first member's raw stream out of an archive (header levels 0, 1, 2).
cut() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
a = open(sys.argv[1], "rb").read()
level = a[20]
method = a[2:7].decode("latin-1")
packed, original = struct.unpack_from("<II", a, 7)
if level in (0, 1):
    start = 2 + a[0]
    if level == 1:
        ext = struct.unpack_from("<H", a, start - 2)[0]
        while ext:
            start += ext
            packed -= ext
            ext = struct.unpack_from("<H", a, start - 2)[0]
elif level == 2:
    start = struct.unpack_from("<H", a, 0)[0]
else:
    sys.exit(f"header level {level} not handled")
print(method)
open(sys.argv[2], "wb").write(a[start:start + packed])
PY
}

total=0
for name in few text runs skewed far mixed; do
    rm -f "$work/$name.lzh"
    (cd "$work" && jlha c2o5q "$name.lzh" "$name" >/dev/null)
    method=$(cut "$work/$name.lzh" "$work/$name.lh5")
    if [ "$method" != "-lh5-" ]; then
        echo "make-lh5-vectors: $name stored as $method by jlha; left out" >&2
        continue
    fi
    if command -v lhasa >/dev/null 2>&1; then
        (cd "$work" && lhasa -t "$name.lzh" >/dev/null) || {
            echo "make-lh5-vectors: lhasa rejects $name.lzh" >&2
            exit 1
        }
    fi
    cp "$work/$name.lh5" "$out/$name.lh5"
    cp "$work/$name" "$out/$name.out"
    echo "$name: $(wc -c <"$work/$name") bytes -> $(wc -c <"$work/$name.lh5") packed"
done

for level in 0 1 2; do
    rm -f "$work/few-l$level.lzh"
    (cd "$work" && jlha "c${level}o5q" "few-l$level.lzh" few >/dev/null)
    cp "$work/few-l$level.lzh" "$out/"
done
