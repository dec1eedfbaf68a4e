#!/usr/bin/env python3
"""Search speed side by side: `catalogue search` against plocate and SQLite FTS5.

For each split of a synthetic catalogue (`catalogue synth`, indexes x documents)
the same stored paths are given to plocate and to two FTS5 tables (word and
trigram tokenizers). Every query kind is run by every tool in turn, round after
round, so load from elsewhere falls on all of them alike; each process is started
and waited for directly (no shell), and its wall time is taken around the wait.
Printed: medians in milliseconds ("alone": ours searching with one thread) and
ours / peer ratios (lower is better; "-" where a peer cannot express the query);
then, listing every row of the common word, the median time and the peak memory
(taken through GNU time, see peak_memory).

Usage: bench/search-bench.py BUILD_DIR [RUNS]
  GATE_BENCH_SPLITS   splits to run, e.g. "100x10000 1000x1000" (default: all four)
  GATE_BENCH_DATA     where the catalogues and databases are kept between runs
"""

import collections
import os
import re
import shutil
import sqlite3
import statistics
import sys
import tempfile
import time

SPLITS = ["10x100000", "100x10000", "1000x1000", "300x10000"]


def run(argv):
    """Wall milliseconds and peak resident KiB of one process, output discarded."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                        (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, _, usage = os.wait4(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e6
    os.close(devnull)
    return elapsed, usage.ru_maxrss


def peak_memory(argv):
    """Peak resident KiB of one process, taken by GNU time: a process spawned from
    this script starts with the script's own pages counted in its peak (vfork and
    fork both carry the parent's resident size into the child's high-water mark),
    which would hide the tool's own figure under the script's."""
    gnu_time = shutil.which("time", path="/usr/bin:/bin")
    if not gnu_time:
        return run(argv)[1]
    with tempfile.NamedTemporaryFile(mode="r") as out:
        run([gnu_time, "-f", "%M", "-o", out.name] + argv)
        return int(out.read().split()[-1])


def prepare(catalogue, data, split):
    indexes, documents = split.split("x")
    folder = os.path.join(data, split)
    if os.path.exists(os.path.join(folder, "ready")):
        return folder
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    paths = os.path.join(folder, "paths.txt")
    print(f"search-bench: writing {split} into {folder}", file=sys.stderr)
    os.spawnvp(os.P_WAIT, catalogue, [catalogue, "synth", "--indexes", indexes, "--documents",
                                      documents, "--paths", paths, os.path.join(folder, "root")])
    plocate_build = shutil.which("plocate-build") or shutil.which("plocate-build", path="/usr/sbin")
    if plocate_build:
        os.spawnv(os.P_WAIT, plocate_build,
                  [plocate_build, "-p", "-l", "no", paths, os.path.join(folder, "plocate.db")])
    db = sqlite3.connect(os.path.join(folder, "fts.db"))
    db.execute("CREATE VIRTUAL TABLE words USING fts5(path)")
    db.execute("CREATE VIRTUAL TABLE grams USING fts5(path, tokenize='trigram')")
    with open(paths, encoding="utf-8", errors="replace") as f:
        rows = [(line.rstrip("\n"),) for line in f]
    db.executemany("INSERT INTO words VALUES (?)", rows)
    db.executemany("INSERT INTO grams VALUES (?)", rows)
    db.commit()
    db.close()
    open(os.path.join(folder, "ready"), "w").close()
    return folder


def pick_words(paths):
    """Query words chosen from the catalogue itself: common, rare, fragments, extension."""
    words = collections.Counter()
    extensions = collections.Counter()
    with open(paths, encoding="utf-8", errors="replace") as f:
        for line in f:
            lowered = line.strip().lower()
            words.update(set(re.findall(r"[a-z]{4,}", lowered)))
            dot = lowered.rfind(".")
            if dot > lowered.rfind("/") and dot > 0:
                extensions[lowered[dot + 1:]] += 1
    ranked = words.most_common()
    common, second = ranked[0][0], ranked[1][0]
    rare = [w for w, n in ranked if 5 <= n <= 20 and len(w) >= 6][:2]
    if len(rare) < 2:
        rare = [w for w, _ in ranked[-2:]]
    fragments = collections.Counter()
    for w, n in ranked:
        for i in range(1, len(w) - 3):
            fragments[w[i:i + 4]] += n
    common_fragment = fragments.most_common(1)[0][0]
    # The fragment inside the rare word that fewest paths hold.
    rare_fragment = min((rare[0][i:i + 4] for i in range(1, len(rare[0]) - 3)),
                        key=lambda g: fragments[g])
    extension = extensions.most_common(3)[-1][0] if extensions else "txt"
    return dict(common=common, second=second, rare=rare[0], rare2=rare[1],
                common_fragment=common_fragment, rare_fragment=rare_fragment,
                extension=extension)


def query_table(w):
    """(kind, our arguments, plocate arguments or None, FTS5 table and MATCH or None)."""
    return [
        ("common word", [w["common"]], [w["common"]], ("words", f'{w["common"]}*')),
        ("rare word", [w["rare"]], [w["rare"]], ("words", f'{w["rare"]}*')),
        ("absent word", ["qqzxwvu"], ["qqzxwvu"], ("words", "qqzxwvu*")),
        ("AND", [w["common"], w["second"]], [w["common"], w["second"]],
         ("words", f'{w["common"]}* AND {w["second"]}*')),
        ("OR of rare", [w["rare"], "OR", w["rare2"]], None,
         ("words", f'{w["rare"]}* OR {w["rare2"]}*')),
        ("NOT", [w["second"], "NOT", w["common"]], None,
         ("words", f'{w["second"]}* NOT {w["common"]}*')),
        ("level 0", ["--level", "0", w["common"]], None, ("words", w["common"])),
        ("level 3 rare", ["--level", "3", w["rare_fragment"]], [w["rare_fragment"]],
         ("grams", f'"{w["rare_fragment"]}"')),
        ("level 3 common", ["--level", "3", w["common_fragment"]], [w["common_fragment"]],
         ("grams", f'"{w["common_fragment"]}"')),
        ("extension", [f'[EXTENSION {w["extension"]}]', w["common"]],
         ["--regex", rf'\.{w["extension"]}$'],
         ("words", f'{w["common"]}* AND "{w["extension"]}"')),
    ]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    catalogue = os.path.abspath(os.path.join(build, "catalogue"))
    if not os.access(catalogue, os.X_OK):
        sys.exit(f"search-bench: {catalogue} is missing")
    data = os.environ.get("GATE_BENCH_DATA",
                          os.path.join(os.environ.get("TMPDIR", "/tmp"), "gate-bench-search2"))
    splits = os.environ.get("GATE_BENCH_SPLITS", " ".join(SPLITS)).split()
    plocate = shutil.which("plocate")
    sqlite = shutil.which("sqlite3")
    print("Medians of interleaved whole-process runs, ms; ratio = ours / peer.")
    for split in splits:
        folder = prepare(catalogue, data, split)
        words = pick_words(os.path.join(folder, "paths.txt"))
        root = os.path.join(folder, "root")
        print(f"\n== {split} (indexes x documents); words: {words}")
        print(f'{"kind":<16}{"ours":>9}{"alone":>9}{"plocate":>9}{"fts5":>9}{"/plocate":>10}'
              f'{"/fts5":>8}')
        for kind, ours, loc, fts in query_table(words):
            # Options go before the index root; after it every argument is query text.
            options, query = [], list(ours)
            while query and query[0].startswith("--"):
                options, query = options + query[:2], query[2:]
            search = [catalogue, "search", "--limit", "1000"] + options
            tools = {"ours": search + [root] + query,
                     "alone": search + ["--threads", "1", root] + query}
            if plocate and loc and os.path.exists(os.path.join(folder, "plocate.db")):
                tools["plocate"] = [plocate, "-d", os.path.join(folder, "plocate.db"), "-i",
                                    "-l", "1000"] + loc
            if sqlite and fts:
                table, match = fts
                tools["fts5"] = [sqlite, os.path.join(folder, "fts.db"),
                                 f"SELECT path FROM {table} WHERE {table} MATCH '{match}' LIMIT 1000;"]
            times = {name: [] for name in tools}
            for argv in tools.values():
                run(argv)  # warm-up
            for _ in range(runs):
                for name, argv in tools.items():
                    times[name].append(run(argv)[0])
            med = {name: statistics.median(t) for name, t in times.items()}

            def cell(name):
                return f"{med[name]:9.2f}" if name in med else f'{"-":>9}'

            def ratio(name, width):
                return f"{med['ours'] / med[name]:{width}.2f}" if name in med else f'{"-":>{width}}'

            print(f"{kind:<16}{cell('ours')}{cell('alone')}{cell('plocate')}{cell('fts5')}"
                  f"{ratio('plocate', 10)}{ratio('fts5', 8)}")
        # Peak memory listing every row of the common word, without a limit.
        all_rows = {"ours": [catalogue, "search", "--limit", "100000000", root, words["common"]]}
        if plocate and os.path.exists(os.path.join(folder, "plocate.db")):
            all_rows["plocate"] = [plocate, "-d", os.path.join(folder, "plocate.db"), "-i",
                                   words["common"]]
        all_times = collections.defaultdict(list)
        run(all_rows["ours"])  # warm-up
        for _ in range(max(3, runs // 3)):
            for name, argv in all_rows.items():
                all_times[name].append(run(argv)[0])
        print(f"all rows of '{words['common']}': " + "; ".join(
            f"{name} {statistics.median(all_times[name]):.0f} ms, "
            f"{peak_memory(argv) / 1024:.1f} MiB" for name, argv in all_rows.items()))


if __name__ == "__main__":
    main()
