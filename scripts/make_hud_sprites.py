#!/usr/bin/env python3
"""Draws the HUD's feedback sprites into assets/sprites (white on clear, tinted in the scenes):
hit_marker, head_marker, arrow_up/right/down/left and vignette. Run from anywhere; the output is
committed, so this is only needed to change one.
"""
import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "assets" / "sprites"


def write_png(name, w, h, alpha):
    """`alpha(x, y)` in 0..1 for each pixel (y down); the colour is white."""
    rows = b""
    for y in range(h):
        row = bytearray(b"\0")
        for x in range(w):
            a = max(0, min(255, int(round(alpha(x + 0.5, y + 0.5) * 255))))
            row += bytes((255, 255, 255, a))
        rows += bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    (OUT / f"{name}.png").write_bytes(png)


def soft(d, half):
    """1 inside a stroke of half-width `half`, with a one-pixel soft edge."""
    return max(0.0, min(1.0, half + 0.5 - d))


def cross(size, gap, half, ring=None):
    c = size / 2

    def a(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        v = 0.0
        if gap < r < c - 1:
            v = max(soft(abs(dx - dy) / math.sqrt(2), half), soft(abs(dx + dy) / math.sqrt(2), half))
        if ring:
            v = max(v, soft(abs(r - ring), half * 0.6))
        return v
    return a


def chevron(w, h, half, direction):
    """A chevron pointing up in a w x h box, turned to `direction`."""
    def up(x, y):
        # Two strokes from the bottom corners to the top middle.
        px, py = x, y
        best = 1e9
        for (x0, y0, x1, y1) in ((half + 1, h - half - 1, w / 2, half + 1), (w - half - 1, h - half - 1, w / 2, half + 1)):
            vx, vy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((px - x0) * vx + (py - y0) * vy) / (vx * vx + vy * vy)))
            best = min(best, math.hypot(px - (x0 + t * vx), py - (y0 + t * vy)))
        return soft(best, half)
    if direction == "up":
        return w, h, up
    if direction == "down":
        return w, h, lambda x, y: up(x, h - y)
    if direction == "right":
        return h, w, lambda x, y: up(y, h - x)
    return h, w, lambda x, y: up(y, x)


def vignette(w, h):
    def a(x, y):
        dx, dy = (x / w - 0.5) * 2, (y / h - 0.5) * 2
        r = math.hypot(dx, dy) / math.sqrt(2)
        t = max(0.0, min(1.0, (r - 0.45) / 0.55))
        return t * t * (3 - 2 * t)
    return a


write_png("hit_marker", 48, 48, cross(48, 7, 2.2))
write_png("head_marker", 80, 80, cross(80, 12, 3.2, ring=30))
for d in ("up", "right", "down", "left"):
    w, h, f = chevron(64, 28, 4, d)
    write_png(f"arrow_{d}", w, h, f)
write_png("vignette", 320, 180, vignette(320, 180))
