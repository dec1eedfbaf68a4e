#!/usr/bin/env python3
"""Draws html/logo.png, the mark of the search pages: a magnifying glass over a
catalogued disc, 64 x 64 RGBA, anti-aliased by 4 x 4 supersampling. Standard
library only, so it runs anywhere the project builds."""

import math
import struct
import sys
import zlib

SIZE = 64
SAMPLES = 4

DISC = (29, 78, 216)       # #1d4ed8
DISC_RING = (219, 234, 254)  # #dbeafe
GLASS = (15, 23, 42)       # #0f172a
LENS = (255, 255, 255)


def colour_at(x, y):
    """Colour and coverage (0 or 1) of one sample point, topmost shape first."""
    # Handle of the glass: a thick segment from the lens rim to the lower right.
    hx0, hy0, hx1, hy1, hw = 40.5, 40.5, 57.0, 57.0, 5.0
    dx, dy = hx1 - hx0, hy1 - hy0
    t = max(0.0, min(1.0, ((x - hx0) * dx + (y - hy0) * dy) / (dx * dx + dy * dy)))
    if math.hypot(x - (hx0 + t * dx), y - (hy0 + t * dy)) <= hw / 2 + 0.6:
        return GLASS
    # Lens: a rim around a light glass.
    lr = math.hypot(x - 32.0, y - 32.0)
    if lr <= 13.0:
        return LENS if lr <= 10.0 else GLASS
    # The disc behind, with a thin inner track and a hub.
    dr = math.hypot(x - 26.0, y - 26.0)
    if dr <= 24.0:
        if 17.5 <= dr <= 18.5:
            return DISC_RING
        return DISC
    return None


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // (SAMPLES * SAMPLES)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "html/logo.png")
