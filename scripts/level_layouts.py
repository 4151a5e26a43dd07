"""The places the levels are fought in: a level row's "layout" turned into boxes.

A layout names its `kind` (the place: a yard, a checkpoint, a fuel depot, ruins, a convoy ...), which
picks a recipe of pieces scaled to the level's `half` and varied by its `seed`; a row may add its own
`pieces`, and `cover` loose crates and sandbags are strewn over what is left. Every piece is made of
boxes of the shared meshes ("cube", "lp_cylinder", "lp_rock") and materials (the mode's wall, "crate",
"lp_metal", ...), so identical ones draw together and the mode's textures land on them.

Pieces keep off the places a level needs free (`clear_zones`): the player's start and the way out of
it, the ammunition boxes and the wave spawn points along the far wall. A recipe piece that would land
there is left out (a small ground has room for fewer); a row's own piece that does is one line naming
the row.

Used by scripts/make_gameplay_scene.py and tests/scripts/level_layouts.py.
"""
import random

# The kinds of place and the mode each is typical of (a row without a kind gets its mode's first).
KINDS = {
    "EliteMission": ["yard", "checkpoint", "barracks", "depot", "patrol", "tower", "stronghold"],
    "RoyaleBattle": ["ruins", "village", "farm"],
    "CombatField": ["trenches", "convoy", "factory"],
    None: ["arena"],
}
ALL_KINDS = [k for kinds in KINDS.values() for k in kinds]

# What a piece needs besides its "piece" and "at" ([x, z], metres): (key, kind, default).
PIECES = {
    "wall": [("to", "list", None), ("height", "num", 3.0), ("gaps", "list", [])],
    "compound": [("size", "list", None), ("doors", "list", ["S"]), ("height", "num", 3.0), ("roof", "bool", False)],
    "sandbags": [("length", "num", 3.0), ("along", "str", "x")],
    "crates": [("count", "int", 2), ("size", "num", 1.3)],
    "barrels": [("count", "int", 3)],
    "tank": [("size", "num", 3.0)],
    "truck": [("along", "str", "z")],
    "jeep": [("along", "str", "z")],
    "container": [("along", "str", "x"), ("stack", "int", 1)],
    "tower": [("height", "num", 7.0), ("mast", "bool", False)],
    "pillar": [("height", "num", 4.0)],
    "rubble": [("count", "int", 3)],
}
DOOR = 3.6  # a doorway or a wall's gap: two abreast, and the navigation mesh's agents pass with room


class LayoutError(Exception):
    pass


# ---- boxes --------------------------------------------------------------------------------------------
# A part: (name, [x, y, z] centre, [sx, sy, sz] size, material, mesh). Everything is axis-aligned, so a
# part's footprint is its centre and size on the ground.
def part(name, x, y, z, sx, sy, sz, material, mesh="cube"):
    return (name, [round(x, 2), round(y, 2), round(z, 2)], [round(sx, 2), round(sy, 2), round(sz, 2)], material, mesh)


def footprint(p, grow=0.0):
    _, c, s, _, _ = p
    return (c[0] - s[0] / 2 - grow, c[2] - s[2] / 2 - grow, c[0] + s[0] / 2 + grow, c[2] + s[2] / 2 + grow)


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def wall_parts(name, x0, z0, x1, z1, height, gaps, material, thick=0.5):
    """An axis-aligned wall from (x0, z0) to (x1, z1), open at each gap ([offset from its start, width])."""
    along_x = abs(x1 - x0) >= abs(z1 - z0)
    a0, a1 = (min(x0, x1), max(x0, x1)) if along_x else (min(z0, z1), max(z0, z1))
    cuts, at = [], a0
    for off, width in sorted(gaps):
        lo, hi = a0 + off - width / 2, a0 + off + width / 2
        if lo > at:
            cuts.append((at, lo))
        at = max(at, hi)
    if a1 > at:
        cuts.append((at, a1))
    parts = []
    for i, (lo, hi) in enumerate(c for c in cuts if c[1] - c[0] > 0.3):
        mid, length = (lo + hi) / 2, hi - lo
        if along_x:
            parts.append(part(f"{name} {i + 1}", mid, height / 2, z0, length, height, thick, material))
        else:
            parts.append(part(f"{name} {i + 1}", x0, height / 2, mid, thick, height, length, material))
    return parts


def build_piece(name, p, wall):
    """The parts of one piece (its keys checked and defaulted already)."""
    x, z = p["at"]
    kind = p["piece"]
    if kind == "wall":
        return wall_parts(name, x, z, p["to"][0], p["to"][1], p["height"], [(o, DOOR) for o in p["gaps"]], wall)
    if kind == "compound":
        w, d = p["size"]
        h, out = p["height"], []
        x0, x1, z0, z1 = x - w / 2, x + w / 2, z - d / 2, z + d / 2
        for side, (ax, az, bx, bz) in {"S": (x0, z0, x1, z0), "N": (x0, z1, x1, z1),
                                       "W": (x0, z0, x0, z1), "E": (x1, z0, x1, z1)}.items():
            length = w if side in "SN" else d
            gaps = [(length / 2, DOOR)] if side in p["doors"] else []
            out += wall_parts(f"{name} {side}", ax, az, bx, bz, h, gaps, wall)
        if p["roof"]:  # flat, a little over the walls; its top is no floor (the scene marks it so)
            out.append(part(f"{name} Roof", x, h + 0.15, z, w + 0.6, 0.3, d + 0.6, "lp_roof"))
        return out
    if kind == "sandbags":
        n = p["length"]
        sx, sz = (n, 0.9) if p["along"] == "x" else (0.9, n)
        return [part(name, x, 0.5, z, sx, 1.0, sz, "lp_dirt")]
    if kind == "crates":
        out = []
        big = p["size"]
        for i in range(p["count"]):
            s = big if i % 2 == 0 else big * 0.85
            out.append(part(f"{name} {i + 1}", x + (i % 2) * (big + 0.05), s / 2 + (big if i == 2 else 0), z, s, s, s,
                            "crate"))
        return out
    if kind == "barrels":
        return [part(f"{name} {i + 1}", x + (i % 3) * 0.75, 0.45, z + (i // 3) * 0.75, 0.6, 0.9, 0.6, "lp_roof",
                     "lp_cylinder") for i in range(p["count"])]
    if kind == "tank":  # a fuel tank on a plinth
        s = p["size"]
        return [part(f"{name} Plinth", x, 0.15, z, s + 0.6, 0.3, s + 0.6, wall),
                part(f"{name} Body", x, 0.3 + s * 0.6, z, s, s * 1.2, s, "lp_metal", "lp_cylinder")]
    if kind in ("truck", "jeep"):
        long_, wide, tall = (6.0, 2.4, 2.6) if kind == "truck" else (3.8, 1.8, 1.5)
        cab = 1.8 if kind == "truck" else 1.6
        if p["along"] == "z":
            return [part(f"{name} Body", x, tall * 0.35, z - cab / 2, wide, tall * 0.7, long_ - cab, "lp_metal"),
                    part(f"{name} Cab", x, tall / 2, z + (long_ - cab) / 2, wide, tall, cab, "lp_stone_dark")]
        return [part(f"{name} Body", x - cab / 2, tall * 0.35, z, long_ - cab, tall * 0.7, wide, "lp_metal"),
                part(f"{name} Cab", x + (long_ - cab) / 2, tall / 2, z, cab, tall, wide, "lp_stone_dark")]
    if kind == "container":
        sx, sz = (6.0, 2.4) if p["along"] == "x" else (2.4, 6.0)
        return [part(f"{name} {i + 1}", x, 1.3 + 2.6 * i, z, sx, 2.6, sz, "wall_metal" if i % 2 == 0 else "lp_cloth")
                for i in range(p["stack"])]
    if kind == "tower":  # a tall block with a platform on top (enemies stand at its foot)
        h = p["height"]
        out = [part(f"{name} Block", x, h / 2, z, 2.0, h, 2.0, wall),
               part(f"{name} Platform", x, h + 0.2, z, 3.6, 0.4, 3.6, "lp_wood_dark"),
               part(f"{name} Rail", x, h + 0.8, z, 3.6, 0.8, 0.2, "lp_wood")]
        if p["mast"]:
            out.append(part(f"{name} Mast", x, h + 0.4 + 4, z, 0.3, 8, 0.3, "lp_metal", "lp_cylinder"))
        return out
    if kind == "pillar":
        return [part(name, x, p["height"] / 2, z, 1.2, p["height"], 1.2, wall)]
    if kind == "rubble":
        return [part(f"{name} {i + 1}", x + (i % 2) * 1.1, 0.35, z + (i // 2) * 0.9, 1.2 - 0.2 * (i % 2), 0.7, 1.0,
                     "lp_stone", "lp_rock") for i in range(p["count"])]
    raise LayoutError(f"unknown piece '{kind}'")


# ---- what must stay free ---------------------------------------------------------------------------------
def ammo_places(half):
    return [(-4, -half + 5), (half - 4, 0), (-half + 4, half / 2)]


def spawn_point_places(half, waves):
    return [(round(-half + 3 + (2 * half - 6) * (i / max(waves - 1, 1)), 2), half - 2) for i in range(waves)]


def clear_zones(half):
    """(label, footprint) of the ground no piece may cover."""
    zones = [("the player's start", (-6, -half, 6, -half + 8)),
             ("the way out of the start", (-1.5, -half, 1.5, 0)),
             ("the wave spawn points", (-half, half - 4, half, half))]
    zones += [("an ammunition box", (x - 1.5, z - 1.5, x + 1.5, z + 1.5)) for x, z in ammo_places(half)]
    return zones


def blocked(parts, half):
    """The first zone a part covers, or the part outside the walls: (part name, what) or None."""
    for p in parts:
        f = footprint(p)
        if f[0] < -half or f[1] < -half or f[2] > half or f[3] > half:
            return p[0], "the ground's edge"
        for label, zone in clear_zones(half):
            if overlaps(f, zone):
                return p[0], label
    return None


# ---- the recipes -----------------------------------------------------------------------------------------
def recipe(kind, h, rng):
    """The pieces of a kind of place for a ground of half-side `h`; `rng` varies them a little."""
    j = lambda v=1.0: rng.uniform(-v, v)  # noqa: E731 (a jitter, metres)
    side = rng.choice([-1, 1])  # which flank the asymmetric things go to
    P = []
    add = P.append
    if kind == "yard":  # an outpost: a yard open to the approach between walls with gateways, a watchtower,
        # sandbags and stores (the first fight is seen across it)
        for sx in (-1, 1):
            add({"piece": "wall", "at": [sx * 0.62 * h, -0.1 * h], "to": [sx * 0.62 * h, 0.7 * h], "height": 2.2,
                 "gaps": [0.4 * h]})
        add({"piece": "tower", "at": [side * 0.45 * h, 0.55 * h], "height": 6})
        add({"piece": "sandbags", "at": [-0.2 * h + j(), 0.1 * h], "length": 3})
        add({"piece": "sandbags", "at": [0.22 * h + j(), 0.15 * h], "length": 3})
        # Big crates on the way in: cover for the player, and they screen the start from the yard's gunmen.
        for x, z in ((0.18, -0.53), (0.5, -0.5), (-0.3, -0.45), (-0.55, 0.12)):
            add({"piece": "crates", "at": [x * h, z * h], "count": 1, "size": 2.0})
        add({"piece": "crates", "at": [-side * 0.35 * h, 0.5 * h], "count": 3})
        add({"piece": "jeep", "at": [side * 0.6 * h, -0.35 * h + j()], "along": "z"})
        add({"piece": "barrels", "at": [-side * 0.7 * h, -0.2 * h], "count": 3})
    elif kind == "checkpoint":  # a wall across the road with a gate, guard posts and vehicles queued
        add({"piece": "wall", "at": [-h, 0.1 * h], "to": [h, 0.1 * h], "height": 3,
             "gaps": [h, 0.25 * h, 1.75 * h]})
        add({"piece": "tower", "at": [-3.2, 0.1 * h + 2.2], "height": 4.5})
        add({"piece": "tower", "at": [3.2, 0.1 * h + 2.2], "height": 4.5})
        add({"piece": "sandbags", "at": [-4.5, 0.1 * h - 3], "length": 3})
        add({"piece": "sandbags", "at": [4.5, 0.1 * h - 3], "length": 3})
        add({"piece": "truck", "at": [side * 5, -0.3 * h + j()], "along": "z"})
        add({"piece": "jeep", "at": [-side * 6, 0.55 * h], "along": "z"})
        add({"piece": "compound", "at": [side * 0.6 * h, 0.5 * h], "size": [6, 5], "doors": ["S"], "roof": True})
        add({"piece": "crates", "at": [-side * 0.55 * h, -0.25 * h], "count": 2})
    elif kind == "barracks":  # rows of long huts with doors, a yard between them
        for i, x in enumerate((-0.45 * h, 0.45 * h)):
            for k, z in enumerate((-0.15 * h, 0.4 * h)):
                add({"piece": "compound", "at": [x, z], "size": [0.5 * h, 5], "doors": ["N", "S"], "roof": True})
        add({"piece": "sandbags", "at": [-3.5, 0.12 * h], "length": 3, "along": "z"})
        add({"piece": "sandbags", "at": [3.5, 0.12 * h], "length": 3, "along": "z"})
        add({"piece": "crates", "at": [side * 3, 0.65 * h], "count": 2})
        add({"piece": "barrels", "at": [-side * 4, -0.35 * h], "count": 2})
    elif kind == "depot":  # fuel tanks in rows inside a fence, barrels and the trucks that fill there
        add({"piece": "wall", "at": [-0.75 * h, -0.1 * h], "to": [0.75 * h, -0.1 * h], "height": 2,
             "gaps": [0.75 * h, 0.2 * h, 1.3 * h]})
        for x in (-0.55 * h, -0.25 * h, 0.25 * h, 0.55 * h):
            add({"piece": "tank", "at": [x, 0.45 * h + j(0.5)], "size": 3.2})
        add({"piece": "tank", "at": [side * 0.55 * h, 0.15 * h], "size": 2.6})
        add({"piece": "barrels", "at": [-side * 0.5 * h, 0.12 * h], "count": 6})
        add({"piece": "truck", "at": [-0.6 * h, -0.4 * h + j()], "along": "z"})
        add({"piece": "truck", "at": [0.12 * h + 3, 0.2 * h], "along": "z"})
        add({"piece": "crates", "at": [side * 0.35 * h, -0.45 * h], "count": 3})
    elif kind == "patrol":  # open scrub on a track: scattered cover, rocks and a stopped patrol
        add({"piece": "jeep", "at": [-3.5, 0.05 * h], "along": "z"})
        add({"piece": "truck", "at": [3.6, 0.35 * h], "along": "z"})
        for x, z in ((-0.6, 0.25), (0.55, -0.1), (-0.3, -0.35), (0.4, 0.6), (-0.65, 0.6)):
            add({"piece": "rubble", "at": [x * h + j(), z * h + j()], "count": 3})
        add({"piece": "sandbags", "at": [0.2 * h, 0.25 * h], "length": 3})
        add({"piece": "sandbags", "at": [-0.25 * h, -0.1 * h], "length": 3})
    elif kind == "tower":  # the radio tower in its walled enclosure, a ring of sandbags and a hut
        add({"piece": "compound", "at": [0, 0.35 * h], "size": [12, 12], "doors": ["S", "N", "E", "W"], "height": 2})
        add({"piece": "tower", "at": [0, 0.35 * h], "height": 10, "mast": True})
        for dx, dz, along in ((-3.5, -3.2, "x"), (3.5, 3.2, "x"), (-3.2, 3.5, "z"), (3.2, -3.5, "z")):
            add({"piece": "sandbags", "at": [dx, 0.35 * h + dz], "length": 2.4, "along": along})
        add({"piece": "compound", "at": [side * 0.6 * h, 0.05 * h], "size": [5, 5], "doors": ["S"], "roof": True})
        add({"piece": "crates", "at": [-side * 0.55 * h, 0.0], "count": 3})
        add({"piece": "jeep", "at": [-side * 0.55 * h, 0.6 * h], "along": "x"})
    elif kind == "stronghold":  # the last stand: a fort of walls with corner towers, sandbags inside
        add({"piece": "compound", "at": [0, 0.3 * h], "size": [1.2 * h, 0.8 * h], "doors": ["S", "N", "E", "W"]})
        for sx in (-1, 1):
            add({"piece": "tower", "at": [sx * 0.6 * h, 0.3 * h - 0.4 * h], "height": 5})
            add({"piece": "sandbags", "at": [sx * 0.3 * h, 0.2 * h], "length": 3.5})
            add({"piece": "sandbags", "at": [sx * 0.2 * h, 0.45 * h], "length": 3, "along": "z"})
        add({"piece": "crates", "at": [side * 3.5, 0.55 * h], "count": 3})
        add({"piece": "barrels", "at": [-side * 0.7 * h, -0.35 * h], "count": 3})
    elif kind == "ruins":  # broken stone walls, fallen columns and rubble
        for i, (x, z, l, along) in enumerate(((-0.6, 0.0, 0.5, "x"), (0.3, 0.15, 0.5, "x"), (-0.35, 0.2, 0.4, "z"),
                                               (0.6, 0.3, 0.35, "z"), (-0.1, 0.65, 0.4, "x"))):
            x0, z0 = x * h + j(), z * h + j()
            to = [x0 + l * h, z0] if along == "x" else [x0, z0 + l * h]
            add({"piece": "wall", "at": [x0, z0], "to": to, "height": round(rng.uniform(1.6, 3.2), 1),
                 "gaps": [round(l * h * rng.uniform(0.35, 0.65), 1)]})
        for x, z in ((-0.3, 0.3), (0.15, 0.4), (0.45, -0.2), (-0.55, -0.3)):
            add({"piece": "pillar", "at": [x * h + j(), z * h + j()], "height": round(rng.uniform(2.0, 4.5), 1)})
        for x, z in ((0.3, -0.25), (-0.7, 0.35), (0.7, 0.15)):
            add({"piece": "rubble", "at": [x * h + j(), z * h + j()], "count": 4})
    elif kind == "village":  # houses with roofs and doors round a square, low walls, a cart
        for x, z, doors in ((-0.55, -0.1, ["E"]), (0.55, 0.0, ["W"]), (-0.45, 0.55, ["S"]), (0.5, 0.6, ["S", "W"])):
            add({"piece": "compound", "at": [x * h + j(0.5), z * h + j(0.5)], "size": [7, 6], "doors": doors,
                 "roof": True})
        add({"piece": "wall", "at": [-0.2 * h, 0.3 * h], "to": [0.2 * h, 0.3 * h], "height": 1.2,
             "gaps": [0.2 * h]})
        add({"piece": "pillar", "at": [side * 3, 0.15 * h], "height": 1.2})  # the well
        add({"piece": "crates", "at": [-side * 0.2 * h, -0.3 * h], "count": 2})
        add({"piece": "rubble", "at": [side * 0.3 * h, -0.4 * h], "count": 2})
    elif kind == "farm":  # a barn, a silo, field walls and bales
        add({"piece": "compound", "at": [side * 0.45 * h, 0.4 * h], "size": [10, 8], "doors": ["S", "N"],
             "height": 4, "roof": True})
        add({"piece": "tower", "at": [-side * 0.5 * h, 0.5 * h], "height": 8})  # the silo
        add({"piece": "wall", "at": [-0.72 * h, 0.05 * h], "to": [0.72 * h, 0.05 * h], "height": 1.2,
             "gaps": [0.25 * h, 0.72 * h, 1.2 * h]})
        add({"piece": "wall", "at": [-0.5 * h, -0.5 * h], "to": [-0.5 * h, 0.0], "height": 1.2, "gaps": [0.25 * h]})
        for x, z in ((0.3, -0.3), (-0.25, 0.3), (0.65, -0.1)):
            add({"piece": "crates", "at": [x * h + j(), z * h + j()], "count": 2})
        add({"piece": "truck", "at": [-side * 0.2 * h, 0.2 * h], "along": "x"})
    elif kind == "trenches":  # lines of sandbags across the field, bunkers and wrecks in the ash
        for k, z in enumerate((-0.15, 0.2, 0.5)):
            for x in (-0.65, -0.25, 0.25, 0.65):
                if (k + int(x > 0)) % 3 != 2:
                    add({"piece": "sandbags", "at": [x * h + j(0.8), z * h + j(0.8)], "length": 0.18 * h})
        add({"piece": "compound", "at": [side * 0.5 * h, 0.68 * h], "size": [6, 4], "doors": ["S"], "height": 3,
             "roof": True})
        add({"piece": "jeep", "at": [-side * 0.55 * h, -0.45 * h], "along": "x"})
        add({"piece": "rubble", "at": [0.1 * h + j(), 0.35 * h], "count": 4})
        add({"piece": "barrels", "at": [-side * 0.35 * h, 0.65 * h], "count": 3})
    elif kind == "convoy":  # a stopped column of trucks down one side of the road, a container, burnt cover
        for i, z in enumerate((-0.25, 0.05, 0.35, 0.62)):
            add({"piece": "truck" if i % 2 == 0 else "jeep", "at": [side * (0.4 * h + (i % 2) * 2.5) + j(0.4), z * h],
                 "along": "z"})
        add({"piece": "container", "at": [-side * 0.5 * h, 0.35 * h], "along": "z"})
        add({"piece": "rubble", "at": [-side * 0.3 * h, 0.0], "count": 3})
        add({"piece": "barrels", "at": [-side * 0.45 * h, -0.3 * h], "count": 3})
        add({"piece": "sandbags", "at": [0.1 * h, 0.25 * h], "length": 3})
    elif kind == "factory":  # sheds of metal walls, stacked containers, tanks and pipes
        add({"piece": "compound", "at": [-0.5 * h, 0.45 * h], "size": [10, 8], "doors": ["S", "E"], "height": 4,
             "roof": True})
        add({"piece": "compound", "at": [0.5 * h, -0.05 * h], "size": [8, 7], "doors": ["W", "N"], "height": 4})
        add({"piece": "container", "at": [0.45 * h, 0.6 * h], "along": "x", "stack": 2})
        add({"piece": "container", "at": [-0.5 * h, -0.15 * h], "along": "z"})
        add({"piece": "tank", "at": [-0.15 * h, 0.2 * h], "size": 3})
        add({"piece": "tower", "at": [0.15 * h + 2, 0.45 * h], "height": 9})  # the chimney
        add({"piece": "barrels", "at": [side * 0.25 * h, -0.35 * h], "count": 5})
    elif kind == "arena":  # a symmetric floor: pillars in a ring, boxes between, the rest strewn cover
        for x, z in ((-0.45, -0.2), (0.45, -0.2), (-0.45, 0.45), (0.45, 0.45), (0.0, 0.15), (-0.2, -0.05),
                     (0.2, -0.05), (-0.7, 0.15), (0.7, 0.15), (-0.2, 0.35), (0.2, 0.35)):
            add({"piece": "pillar", "at": [x * h, z * h], "height": 4})
        for sx in (-1, 1):
            add({"piece": "crates", "at": [sx * 0.2 * h - 0.7, 0.6 * h], "count": 2})
    else:
        raise LayoutError(f"unknown kind '{kind}'")
    return P


def default_kind(mode_name):
    return KINDS.get(mode_name, KINDS[None])[0]


# ---- checking and building a layout ----------------------------------------------------------------------
def check_piece(p, where, fail):
    """A row's piece: known, with its keys of the right kinds; `fail(message)` raises."""
    if not isinstance(p, dict):
        fail(f"{where}: expects an object")
    kind = p.get("piece")
    if kind not in PIECES:
        fail(f"{where}/piece: unknown piece {kind!r} (pieces: {', '.join(PIECES)})")
    at = p.get("at")
    if not (isinstance(at, list) and len(at) == 2 and all(isinstance(v, (int, float)) and not isinstance(v, bool)
                                                          for v in at)):
        fail(f"{where}/at: expects [x, z] in metres")
    for key, typ, default in PIECES[kind]:
        if key not in p:
            if default is None:
                fail(f"{where}: missing '{key}'")
            continue
        v = p[key]
        ok = {"num": isinstance(v, (int, float)) and not isinstance(v, bool) and v > 0,
              "int": isinstance(v, int) and not isinstance(v, bool) and 0 < v <= 8,
              "bool": isinstance(v, bool), "str": v in ("x", "z"), "list": isinstance(v, list)}[typ]
        if ok and key in ("to", "size"):
            ok = len(v) == 2 and all(isinstance(c, (int, float)) and not isinstance(c, bool) for c in v)
        if ok and key == "doors":
            ok = all(d in ("N", "S", "E", "W") for d in v)
        if ok and key == "gaps":
            ok = all(isinstance(c, (int, float)) and not isinstance(c, bool) for c in v)
        if not ok:
            fail(f"{where}/{key}: unexpected value {v!r}")


def with_defaults(p):
    q = dict(p)
    for key, _, default in PIECES[p["piece"]]:
        q.setdefault(key, default)
    return q


def build(layout, mode_name, wall, where="/layout"):
    """The layout's groups, [(group name, [parts])], set pieces first, then the loose cover. Raises
    LayoutError with the row's JSON path when one of the row's own pieces covers a place kept free."""
    half, rng = layout["half"], random.Random(layout["seed"])
    kind = layout.get("kind", default_kind(mode_name))
    counts, groups = {}, []

    def group_name(piece):
        counts[piece] = counts.get(piece, 0) + 1
        return f"{piece.capitalize()} {counts[piece]}"

    for i, p in enumerate(recipe(kind, half, rng)):
        name = group_name(p["piece"])
        parts = build_piece(name, with_defaults(p), wall)
        if not blocked(parts, half):  # on a small ground a recipe's piece may not fit: the place goes without it
            groups.append((name, parts))
    for i, p in enumerate(layout.get("pieces", [])):
        name = group_name(p["piece"])
        parts = build_piece(name, with_defaults(p), wall)
        hit = blocked(parts, half)
        if hit:
            raise LayoutError(f"{where}/pieces/{i}: covers {hit[1]}")
        groups.append((name, parts))
    # Loose cover where there is room: crates and sandbags a few metres from everything else.
    taken = [footprint(p, 1.8) for _, parts in groups for p in parts]
    for i in range(layout["cover"]):
        for _ in range(30):
            x, z = rng.uniform(-half + 3, half - 5), rng.uniform(-half + 9, half - 5)
            p = {"piece": "crates", "at": [x, z], "count": 1 + i % 2} if i % 3 else \
                {"piece": "sandbags", "at": [x, z], "length": 2.5, "along": rng.choice("xz")}
            name = f"Cover {i + 1}"
            parts = build_piece(name, with_defaults(p), wall)
            if not blocked(parts, half) and not any(overlaps(footprint(q), t) for q in parts for t in taken):
                groups.append((name, parts))
                taken += [footprint(q, 1.8) for q in parts]
                break
    return kind, groups


def free_spot(groups, x, z, half, rng, clearance=1.0):
    """(x, z) if it is clear of every part by `clearance`, else the nearest clear spot tried about it."""
    foots = [footprint(p, clearance) for _, parts in groups for p in parts]

    def clear(px, pz):
        return all(not (f[0] < px < f[2] and f[1] < pz < f[3]) for f in foots)
    if clear(x, z):
        return x, z
    for r in (1.5, 2.5, 3.5, 5.0, 7.0, 9.0):
        for k in range(12):
            dx, dz = rng.uniform(-r, r), rng.uniform(-r, r)
            px, pz = min(max(x + dx, -half + 2), half - 2), min(max(z + dz, 1.0), half - 4)
            if clear(px, pz):
                return round(px, 2), round(pz, 2)
    return x, z
