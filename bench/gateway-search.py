#!/usr/bin/env python3
"""Search requests to the gateway, one connection at a time: with the index cache
(INDEX_CACHE_MB=64) and without (INDEX_CACHE_MB=0), two gateways side by side,
requests interleaved; then the cached gateway alone, request after request
("alone": processor caches warm, as for one user searching). Each request is timed from connect to the server's close
(the whole answer read); medians of the runs after a warm-up request, and the
gateway's CPU time (user + system, all threads) per request over all runs.

Usage: bench/gateway-search.py BUILD_DIR [INDEX_ROOT [RUNS]]
Without INDEX_ROOT, `catalogue synth` writes one of INDEXES (1000) catalogues of
DOCUMENTS (300) documents each into a temporary directory.
Queries: a rare word, an absent word, a level 3 fragment and a common word, chosen
from the catalogue's own words when INDEX_ROOT has a paths.txt beside it (as
bench/search-bench.py makes), fixed words otherwise.
"""

import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
from collections import Counter
from pathlib import Path


def cpu_seconds(pid):
    """User plus system time of the process and its threads so far."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(port, target):
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(f"GET {target} HTTP/1.0\r\nHost: bench\r\n\r\n".encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    return time.perf_counter() - start, data


def start_gateway(build, html, index_root, cache_mb, level, work):
    program = Path(work) / f"gate-{cache_mb}-{level}"
    program.mkdir()
    shutil.copy(Path(build) / "httpgate", program / "httpgate")
    port = free_port()
    (program / "HTTPGATE.INI").write_text(
        "[CONFIG]\n"
        f"HTTP_PORT={port}\nHTML_DIR={html}\nINDEX_DIR={index_root}\n"
        f"INDEX_CACHE_MB={cache_mb}\nNAME_LOOKUPS=0\nSEARCH_LEVEL={level}\n")
    process = subprocess.Popen([str(program / "httpgate")], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        try:
            request(port, "/index.html")
            return process, port
        except OSError:
            time.sleep(0.1)
    process.kill()
    sys.exit(f"gateway-search: no answer on port {port}")


def words(index_root):
    paths = Path(index_root).parent / "paths.txt"
    if not paths.exists():
        return "report", "zebra", "ort", "file"
    counts = Counter()
    with paths.open(encoding="utf-8", errors="replace") as f:
        for line in f:
            for w in "".join(c.lower() if c.isalnum() else " " for c in line).split():
                if w.isalpha() and w not in ("and", "or", "not"):
                    counts[w] += 1
    ranked = counts.most_common()
    common = ranked[0][0]
    rare = next((w for w, n in ranked if 5 <= n <= 20 and len(w) >= 6), ranked[-1][0])
    fragment = min((rare[i:i + 4] for i in range(1, len(rare) - 3)),
                   key=lambda g: sum(1 for w, _ in ranked if g in w))
    return rare, "qqzxwvu", fragment, common


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    with tempfile.TemporaryDirectory() as synth:
        if len(sys.argv) > 2:
            index_root = os.path.abspath(sys.argv[2])
        else:
            index_root = os.path.join(synth, "root")
            indexes, documents = os.environ.get("INDEXES", "1000"), os.environ.get("DOCUMENTS", "300")
            print(f"catalogue: {indexes} indexes of {documents} documents ...", file=sys.stderr)
            subprocess.run([os.path.join(build, "catalogue"), "synth", "--indexes", indexes,
                            "--documents", documents, "--paths", os.path.join(synth, "paths.txt"),
                            index_root], check=True, stdout=subprocess.DEVNULL)
        measure(build, index_root, runs)


def measure(build, index_root, runs):
    root = Path(__file__).resolve().parent.parent
    rare, absent, fragment, common = words(index_root)
    queries = [("rare word", rare, 2), ("absent word", absent, 2),
               ("level 3 rare fragment", fragment, 3), ("common word", common, 2)]
    with tempfile.TemporaryDirectory() as work:
        print(f"{'query':34} {'cached ms':>10} {'direct ms':>10} {'ratio':>6} "
              f"{'cached CPU':>11} {'direct CPU':>11} {'alone ms':>9} {'alone CPU':>10}")
        for level in sorted({level for _, _, level in queries}):
            gates = {mb: start_gateway(build, root / "html", index_root, mb, level, work)
                     for mb in (64, 0)}
            try:
                for name, word, query_level in queries:
                    if query_level != level:
                        continue
                    target = ("/Result.html?" + urllib.parse.urlencode(
                        {"querytext": word, "searchfilename": "checked",
                         "searchfilecontent": "checked", "searchdir": "checked"}))
                    times = {mb: [] for mb in gates}
                    cpu = {mb: 0.0 for mb in gates}
                    for mb, (_, port) in gates.items():
                        request(port, target)  # warm-up: fills the cache
                    for _ in range(runs):
                        for mb, (process, port) in gates.items():
                            before = cpu_seconds(process.pid)
                            elapsed, _ = request(port, target)
                            cpu[mb] += cpu_seconds(process.pid) - before
                            times[mb].append(elapsed * 1000)
                    cached, direct = (statistics.median(times[mb]) for mb in (64, 0))
                    cached_cpu, direct_cpu = (cpu[mb] * 1000 / runs for mb in (64, 0))
                    # The cached gateway alone, request after request: interleaved,
                    # each of its requests follows the direct gateway's reading of
                    # every index, which leaves the processor caches cold.
                    process, port = gates[64]
                    alone = []
                    before = cpu_seconds(process.pid)
                    for _ in range(runs):
                        elapsed, _ = request(port, target)
                        alone.append(elapsed * 1000)
                    alone_cpu = (cpu_seconds(process.pid) - before) * 1000 / runs
                    print(f"{name + ' (' + word + ')':34} {cached:10.2f} {direct:10.2f} "
                          f"{cached / direct:6.2f} {cached_cpu:11.2f} {direct_cpu:11.2f} "
                          f"{statistics.median(alone):9.2f} {alone_cpu:10.2f}", flush=True)
            finally:
                for process, _ in gates.values():
                    process.terminate()
                    process.wait()


if __name__ == "__main__":
    main()
