#!/usr/bin/env python3
"""Checks the shipped scenes' screenshots for detail, and that the weapon panels differ.

    picture_detail.py DIR            check every scene_*.png in DIR
    picture_detail.py --self-test    check the checker on pictures made here

A picture passes with at least MIN_COLOURS distinct colours and no colour on more than a third
of its pixels (a scene that lost its textures or its lights, or a panel that never drew, fails
one or the other). The weapon panels (scene_weapon_*.png) must differ pairwise, as whole
pictures; with --weapon-pictures, also in the panel's picture of the weapon itself (the rectangle
WEAPON_PICTURE), which holds only once each weapon has a picture of its own.
"""
import struct
import sys
import tempfile
import zlib
from collections import Counter
from pathlib import Path

MIN_COLOURS = 1000
MAX_SHARE = 1 / 3
# The weapon's picture on a weapon panel, in pixels of a 1280 x 720 shot from the top left:
# the card's "Gun" box and its parts (scripts/make_main_menu.py, inventory_panel).
WEAPON_PICTURE = (595, 290, 1125, 400)  # left, top, right, bottom

# Pictures that fail today for content another change owns, with the reason, to go: a listed
# picture is reported and passes; one that passes again must be taken off the list.
KNOWN_FLAT = {
    **{f"scene_weapon_{i}.png": "the weapons page's plain backdrop (49%); goes when the menu's pages get a backdrop of their own"
       for i in range(1, 7)},
}


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, w = 8, b"", None
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return w, h, rows


def detail_faults(name, w, h, rows):
    counts = Counter(p for row in rows for p in row)
    faults = []
    if len(counts) < MIN_COLOURS:
        faults.append(f"{name}: {len(counts)} colours, fewer than {MIN_COLOURS}")
    colour, top = counts.most_common(1)[0]
    if top > MAX_SHARE * w * h:
        faults.append(f"{name}: colour {colour} covers {100 * top / (w * h):.0f}% of the picture, more than a third")
    return faults, len(counts), top / (w * h)


def crop(rows, box):
    l, t, r, b = box
    return [row[l:r] for row in rows[t:b]]


def check(folder, weapon_pictures=False, known=None):
    known = KNOWN_FLAT if known is None else known
    folder = Path(folder)
    shots = sorted(folder.glob("scene_*.png"))
    if not shots:
        return [f"{folder}: no scene_*.png pictures"]
    faults, weapons = [], {}
    for p in shots:
        w, h, rows = read_png(p)
        f, colours, share = detail_faults(p.name, w, h, rows)
        print(f"{p.name}: {colours} colours, the commonest on {100 * share:.0f}%")
        if p.name in known:
            if f:
                print(f"  known, to go: {known[p.name]}")
            else:
                faults.append(f"{p.name} passes now: take it off KNOWN_FLAT in {Path(__file__).name}")
        else:
            faults += f
        if p.name.startswith("scene_weapon_"):
            weapons[p.name] = rows
    names = sorted(weapons)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            if weapons[a] == weapons[b]:
                faults.append(f"{a} and {b} are the same picture")
            elif weapon_pictures and crop(weapons[a], WEAPON_PICTURE) == crop(weapons[b], WEAPON_PICTURE):
                faults.append(f"{a} and {b} show the same picture of the weapon")
    return faults


def write_png(path, w, h, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h))
    def chunk(k, d):
        return struct.pack(">I", len(d)) + k + d + struct.pack(">I", zlib.crc32(k + d) & 0xFFFFFFFF)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def self_test():
    busy = lambda x, y: ((x * 7) % 256, (y * 5) % 256, (x + y) % 256)
    cases = {
        "detailed": ({"scene_a.png": busy}, None),
        "flat": ({"scene_a.png": lambda x, y: (200, 180, 120)}, "fewer than"),
        "one colour over a third": ({"scene_a.png": lambda x, y: (0, 0, 0) if x < 60 else busy(x, y)},
                                    "more than a third"),
        "same weapons": ({"scene_weapon_1.png": busy, "scene_weapon_2.png": busy}, "are the same picture"),
        "listed passes": ({"scene_b.png": busy}, "take it off KNOWN_FLAT"),
    }
    bad = 0
    for name, (files, want) in cases.items():
        with tempfile.TemporaryDirectory() as d:
            for f, px in files.items():
                write_png(Path(d) / f, 160, 90, px)
            faults = check(d, known={"scene_b.png": "listed"} if name == "listed passes" else {})
            ok = (not faults) if want is None else any(want in f for f in faults)
            if not ok:
                bad += 1
                print(f"self-test {name}: expected {want or 'no fault'}, got {faults}")
    print("self-test", "failed" if bad else "passed")
    return 1 if bad else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    args = [a for a in argv[1:] if a != "--weapon-pictures"]
    if len(args) != 1:
        print(__doc__)
        return 2
    faults = check(args[0], "--weapon-pictures" in argv)
    for f in faults:
        print(f)
    print("pictures: " + ("FAILED" if faults else "ok"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
