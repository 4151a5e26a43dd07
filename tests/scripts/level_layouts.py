#!/usr/bin/env python3
"""Every level of the generated gameplay scene stands in a place of its own that can be played: its
layout has pieces, none covers the player's start, an ammunition box, an enemy or a wave spawn point,
everything is on the ground, and a walker the size of the player gets from the start to every enemy and
spawn point. Each mode keeps to its own kinds of place, and no two levels are laid out alike."""
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import level_layouts  # noqa: E402

SCENE = json.loads((ROOT / "assets" / "scenes" / "gameplay_1.json").read_text())
TABLE = json.loads((ROOT / "assets" / "levels.json").read_text())
ROWS = {r["number"]: r for r in TABLE["levels"] + [TABLE["arena"]]}
MOST_BOXES = 90  # a level's layout draws in a handful of batches, but each box is an object to update
CELL, RADIUS = 0.5, 0.45  # the walk check's grid and the walker's half width


def child(o, name):
    return next((c for c in o.get("children", []) if c["name"] == name), None)


def boxes(layout):
    return [b for group in layout.get("children", []) for b in group.get("children", [])]


def foot(b, grow=0.0):
    (x, _, z), (sx, _, sz) = b["position"], b["scale"]
    return (x - sx / 2 - grow, z - sz / 2 - grow, x + sx / 2 + grow, z + sz / 2 + grow)


def inside(f, x, z):
    return f[0] < x < f[2] and f[1] < z < f[3]


def reachable(foots, half, start):
    """Cells a walker reaches from `start` over the ground, around the grown footprints."""
    n = int(2 * half / CELL)

    def free(i, k):
        x, z = -half + (i + 0.5) * CELL, -half + (k + 0.5) * CELL
        return abs(x) < half - RADIUS and abs(z) < half - RADIUS and not any(inside(f, x, z) for f in foots)
    cell = lambda x, z: (int((x + half) / CELL), int((z + half) / CELL))  # noqa: E731
    seen, todo = {cell(*start)}, [cell(*start)]
    while todo:
        i, k = todo.pop()
        for di, dk in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            c = (i + di, k + dk)
            if c not in seen and 0 <= c[0] < n and 0 <= c[1] < n and free(*c):
                seen.add(c)
                todo.append(c)
    return seen, cell


def faults_of(level, row):
    n, half = row["number"], row["layout"]["half"]
    layout = child(level, "Layout")
    if not layout or len(layout.get("children", [])) < 6:
        return [f"level {n}: its layout has fewer than 6 pieces"]
    bs = boxes(layout)
    out = []
    if len(bs) > MOST_BOXES:
        out.append(f"level {n}: {len(bs)} boxes in its layout, more than {MOST_BOXES}")
    spawn = child(level, "PlayerSpawn")["position"]
    keep = [("the player's start", spawn[0], spawn[2], 0.9)]
    keep += [(c["name"], c["position"][0], c["position"][2], 0.9) for c in level["children"]
             if c.get("template") in ("AmmoBox", "NpcShooter", "NpcZombie")]
    points = child(level, "SpawnPoints")
    keep += [("spawn " + p["name"], p["position"][0], p["position"][2], 0.9) for p in (points or {}).get("children", [])]
    for b in bs:
        f = foot(b)
        if f[0] < -half or f[1] < -half or f[2] > half or f[3] > half:
            out.append(f"level {n}: {b['name']} is off the ground")
        for what, x, z, r in keep:
            if inside(foot(b, r), x, z):
                out.append(f"level {n}: {b['name']} covers {what}")
    seen, cell = reachable([foot(b, RADIUS) for b in bs], half, (spawn[0], spawn[2]))
    for what, x, z, _ in keep[1:]:
        if cell(x, z) not in seen:
            out.append(f"level {n}: no way from the player's start to {what}")
    return out


def main():
    faults = []
    levels = child(next(o for o in SCENE["objects"] if o["name"] == "Levels"), None) or \
        next(o for o in SCENE["objects"] if o["name"] == "Levels")
    laid_out = {}
    for n, row in ROWS.items():
        level = child(levels, f"Level {n}")
        faults += faults_of(level, row)
        key = json.dumps(sorted((b["position"], b["scale"]) for b in boxes(child(level, "Layout") or {})))
        if key in laid_out:
            faults.append(f"level {n} is laid out as level {laid_out[key]} is")
        laid_out[key] = n
    # The mode shows in its place: each mode's levels are of its own kinds, and more than one of them.
    for mode in TABLE["modes"]:
        kinds = {r["layout"].get("kind", level_layouts.default_kind(mode["name"])) for r in TABLE["levels"]
                 if r["mode"] == mode["name"]}
        if not kinds <= set(level_layouts.KINDS[mode["name"]]):
            faults.append(f"mode {mode['name']}: kinds of another mode's places {sorted(kinds)}")
        if len(kinds) < 3:
            faults.append(f"mode {mode['name']}: only {len(kinds)} kinds of place")
    for f in faults:
        print("FAILED", f)
    print(f"{len(ROWS)} levels, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
