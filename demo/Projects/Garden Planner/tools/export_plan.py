#!/usr/bin/env python3
"""Turn the text output of `gplan plan` into a printable HTML page for the
team's clipboard: one table per week, one row per task."""

import html
import re
import sys

WEEK = re.compile(r"^week (\d+)$")
TASK = re.compile(r"^\s+(sow|plant out|harden off|harvest|clear)\s+(\S+)\s+(\d+) x (.+)$")


def parse(lines):
    weeks = []
    for line in lines:
        line = line.rstrip("\n")
        m = WEEK.match(line)
        if m:
            weeks.append((int(m.group(1)), []))
            continue
        m = TASK.match(line)
        if m and weeks:
            kind, bed, count, plant = m.groups()
            weeks[-1][1].append((kind, bed, int(count), plant))
    return weeks


def render(weeks, title="Garden tasks"):
    out = [f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{html.escape(title)}</title>",
           "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 8px}</style>",
           "</head><body>", f"<h1>{html.escape(title)}</h1>"]
    for week, tasks in weeks:
        out.append(f"<h2>Week {week}</h2><table><tr><th>task</th><th>bed</th><th>plants</th><th>done</th></tr>")
        for kind, bed, count, plant in tasks:
            out.append(f"<tr><td>{html.escape(kind)}</td><td>{html.escape(bed)}</td>"
                       f"<td>{count} {html.escape(plant)}</td><td>&#9744;</td></tr>")
        out.append("</table>")
    out.append("</body></html>")
    return "\n".join(out)


def main(argv):
    source = open(argv[1], encoding="utf-8") if len(argv) > 1 else sys.stdin
    with source:
        print(render(parse(source)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
