#!/usr/bin/env python3
"""Draws the surface textures into assets/textures: sand, concrete, wood, metal and grass.

Each is 128 x 128, tiles seamlessly (its noise repeats on the picture's own
period) and covers one metre: the mesh shader takes texture space in metres
along the object's axes. They are light and nearly grey, so a material's
colour still sets the hue (the same concrete is sandstone on a desert wall and
grey stone on another); the contrast is what makes a surface read as its kind.

    make_textures.py           write the pictures
    make_textures.py --check   exit 1 when a picture on disk is not what this draws
"""
import math
import struct
import sys
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "assets" / "textures"
SIZE = 128


def _hash(x, y, seed):
    """A repeatable number in [0, 1) for a lattice point (no library random: the same on every Python)."""
    h = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFFFF) / float(0x1000000)


def _smooth(t):
    return t * t * (3 - 2 * t)


def value_noise(u, v, cells_x, cells_y, seed):
    """Smooth noise at (u, v) in [0, 1)^2 on a lattice that wraps: it tiles."""
    x, y = u * cells_x, v * cells_y
    x0, y0 = int(math.floor(x)), int(math.floor(y))
    fx, fy = _smooth(x - x0), _smooth(y - y0)
    x1, y1 = (x0 + 1) % cells_x, (y0 + 1) % cells_y
    x0, y0 = x0 % cells_x, y0 % cells_y
    a, b = _hash(x0, y0, seed), _hash(x1, y0, seed)
    c, d = _hash(x0, y1, seed), _hash(x1, y1, seed)
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy


def fractal(u, v, base, octaves, seed, stretch=(1, 1)):
    """Octaves of noise from `base` cells up, each twice as fine and half as strong; about 0..1."""
    total, weight, amp = 0.0, 0.0, 1.0
    for o in range(octaves):
        n = base << o
        total += amp * value_noise(u, v, n * stretch[0], n * stretch[1], seed + o * 101)
        weight += amp
        amp *= 0.5
    return total / weight


def grain(x, y, seed):
    """Per-pixel speckle, -0.5..0.5."""
    return _hash(x, y, seed) - 0.5


def sand(x, y):
    u, v = x / SIZE, y / SIZE
    # Soft dunes of light and shade, wind ripples across them, and grains.
    dunes = fractal(u, v, 2, 4, 11)
    ripple = math.sin(2 * math.pi * (4 * v + 1 * u) + 3.0 * fractal(u, v, 2, 2, 17))
    g = 0.9 + 0.14 * (dunes - 0.5) + 0.035 * ripple + 0.09 * grain(x, y, 13)
    return (g * 1.02, g, g * 0.95)


def concrete(x, y):
    u, v = x / SIZE, y / SIZE
    # Cast blocks of half a metre: mottled faces, darker seams, pits.
    mottle = fractal(u, v, 4, 4, 21)
    g = 0.88 + 0.16 * (mottle - 0.5) + 0.06 * grain(x, y, 23)
    bx, by = x % (SIZE // 2), (y + (SIZE // 4 if x >= SIZE // 2 else 0)) % (SIZE // 2)
    seam = min(bx, SIZE // 2 - 1 - bx, by, SIZE // 2 - 1 - by)
    if seam < 1:
        g *= 0.68
    elif seam < 2:
        g *= 0.84
    if _hash(x, y, 27) > 0.985:
        g *= 0.72
    return (g, g, g * 1.01)


def wood(x, y):
    u, v = x / SIZE, y / SIZE
    # Four planks a metre long, each its own shade, grain along them, gaps between.
    plank = y * 4 // SIZE
    py = (y % (SIZE // 4)) / (SIZE // 4)
    shade = 0.9 + 0.12 * (_hash(plank, 0, 31) - 0.5)
    rings = math.sin(2 * math.pi * (py * 3 + 2.5 * fractal(u, v, 2, 3, 33 + plank, (1, 4))) + plank)
    streak = fractal(u, v, 4, 3, 37, (1, 8)) - 0.5
    g = shade + 0.07 * rings + 0.12 * streak + 0.03 * grain(x, y, 39)
    edge = min(y % (SIZE // 4), SIZE // 4 - 1 - y % (SIZE // 4))
    if edge < 1:
        g *= 0.55
    # Two nails at each end of each plank.
    cy = plank * (SIZE // 4) + SIZE // 8
    for cx in (5, SIZE - 6):
        if (x - cx) ** 2 + (y - cy) ** 2 <= 2:
            g = 0.45
    return (g * 1.04, g, g * 0.9)


def metal(x, y):
    u, v = x / SIZE, y / SIZE
    # Brushed sheet: fine streaks one way, a few dents, panel seams a metre apart, rivets along them.
    brushed = fractal(u, v, 2, 5, 41, (1, 16)) - 0.5
    dents = fractal(u, v, 3, 3, 43) - 0.5
    g = 0.86 + 0.1 * brushed + 0.08 * dents + 0.025 * grain(x, y, 47)
    edge = min(x, SIZE - 1 - x, y, SIZE - 1 - y)
    if edge < 1:
        g *= 0.6
    elif edge < 2:
        g *= 1.08
    for cx, cy in ((6, 6), (SIZE - 7, 6), (6, SIZE - 7), (SIZE - 7, SIZE - 7),
                   (SIZE // 2, 6), (SIZE // 2, SIZE - 7), (6, SIZE // 2), (SIZE - 7, SIZE // 2)):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if d <= 4:
            g = 1.0 if (x - cx) + (y - cy) < 0 else 0.62
    return (g * 0.98, g, g * 1.03)


def grass(x, y):
    u, v = x / SIZE, y / SIZE
    # Patches of lighter and darker growth, blades as fine upright streaks.
    patches = fractal(u, v, 2, 3, 51)
    blades = fractal(u, v, 8, 2, 53, (4, 1)) - 0.5
    g = 0.88 + 0.16 * (patches - 0.5) + 0.12 * blades + 0.08 * grain(x, y, 57)
    return (g * 0.96, g, g * 0.9)


TEXTURES = {"sand": sand, "concrete": concrete, "wood": wood, "metal": metal, "grass": grass}


def pixels(draw):
    """Rows of RGB bytes, top row first."""
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            row += bytes(max(0, min(255, int(round(c * 255)))) for c in draw(x, y))
        rows.append(bytes(row))
    return rows


def png(rows):
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def read_rows(data):
    """The RGB rows of a PNG this script wrote (filter 0, one IDAT); None for anything else."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, idat, head = 8, b"", None
    while at + 8 <= len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    if head != (SIZE, SIZE, 8, 2, 0, 0, 0):
        return None
    try:
        raw = zlib.decompress(idat)
    except zlib.error:
        return None
    stride = SIZE * 3 + 1
    if len(raw) != stride * SIZE or any(raw[i * stride] != 0 for i in range(SIZE)):
        return None
    return [raw[i * stride + 1:(i + 1) * stride] for i in range(SIZE)]


def main(argv):
    check = "--check" in argv
    stale = []
    for name, draw in TEXTURES.items():
        rows = pixels(draw)
        file = OUT / f"{name}.png"
        if check:
            # Pixels, not bytes: another zlib may pack the same picture differently.
            if not file.is_file() or read_rows(file.read_bytes()) != rows:
                stale.append(str(file))
        else:
            OUT.mkdir(parents=True, exist_ok=True)
            file.write_bytes(png(rows))
    if stale:
        print("out of step with scripts/make_textures.py (run it to draw them again): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
