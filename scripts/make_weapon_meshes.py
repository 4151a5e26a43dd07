#!/usr/bin/env python3
"""Writes the low-poly models of the framework's weapons (run from anywhere):

  assets/meshes/arms_<gun>_<finish>.obj   one mesh per gun and finish (metal, steel, polymer, wood, olive)
  assets/materials/arms_<finish>.json     the finishes
  assets/pictures/weapon_<gun>.json       a picture scene per gun: the model, a camera framed on it, a light
  assets/pictures/pictures.json           the list the picture tool draws, with each picture's size

The pictures themselves (assets/sprites/weapon_<gun>.png) are drawn from those scenes by the game's own
renderer: build/weapon_pictures (app/tools/weapon_pictures.cpp), which ctest runs with --check.

Each gun is built from convex solids (boxes, slanted blocks, prisms, lathes) in metres: +z is the barrel's
way, +y up, +x the gun's right; the origin is where the hand holds it. Each part's triangles are wound so that
cross(b - a, c - a) points out of it, as the built-in primitives are. The scene generator imports MODELS for
the meshes of each gun, where it is held and where its muzzle is.

    python3 scripts/make_weapon_meshes.py [--assets DIR]
    python3 scripts/make_weapon_meshes.py --check      # exit 1 if a written file is out of step
"""
import json
import math
import sys
from pathlib import Path

import level_table

FINISHES = {  # name -> colour
    "metal": [0.25, 0.26, 0.29, 1],     # blued and anodised receivers
    "steel": [0.46, 0.48, 0.5, 1],     # barrels, bolts, levers, pins
    "polymer": [0.13, 0.13, 0.14, 1],    # grips, stocks, handguards
    "wood": [0.52, 0.3, 0.14, 1],      # the AK-47's furniture, the shotgun's stock and pump
    "olive": [0.3, 0.36, 0.2, 1],      # the grenade's body
}


# ---- solids -----------------------------------------------------------------------
class Part:
    def __init__(self, finish, verts, faces):
        self.finish, self.verts, self.faces = finish, verts, faces


def hexa(finish, corners):
    """A convex block from its eight corners: the four of one end (around), then the four of the other
    in the same order."""
    faces = [(0, 1, 2), (0, 2, 3), (4, 6, 5), (4, 7, 6)]
    for i in range(4):
        j = (i + 1) % 4
        faces += [(i, j, 4 + j), (i, 4 + j, 4 + i)]
    return Part(finish, corners, faces)


def box(finish, x0, x1, y0, y1, z0, z1):
    return hexa(finish, [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
                         (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)])


def block(finish, half_width, back, front):
    """A block slanted in the y-z plane: `back` and `front` are (y0, y1, z) of its two ends."""
    (by0, by1, bz), (fy0, fy1, fz) = back, front
    w = half_width
    return hexa(finish, [(-w, by0, bz), (w, by0, bz), (w, by1, bz), (-w, by1, bz),
                         (-w, fy0, fz), (w, fy0, fz), (w, fy1, fz), (-w, fy1, fz)])


def slab(finish, half_width, top, bottom):
    """A block slanted downward (grips, magazines): `top` and `bottom` are (z0, z1, y) of its two ends."""
    (tz0, tz1, ty), (bz0, bz1, by) = top, bottom
    w = half_width
    return hexa(finish, [(-w, ty, tz0), (w, ty, tz0), (w, ty, tz1), (-w, ty, tz1),
                         (-w, by, bz0), (w, by, bz0), (w, by, bz1), (-w, by, bz1)])


def prism(finish, y, z0, z1, r0, r1=None, sides=8, x=0.0):
    """A tube along z (barrels, scopes), r0 at z0 and r1 at z1."""
    r1 = r0 if r1 is None else r1
    verts = []
    for z, r in ((z0, r0), (z1, r1)):
        for i in range(sides):
            a = 2 * math.pi * (i + 0.5) / sides
            verts.append((x + r * math.cos(a), y + r * math.sin(a), z))
    verts += [(x, y, z0), (x, y, z1)]
    faces = []
    for i in range(sides):
        j = (i + 1) % sides
        faces += [(i, j, sides + j), (i, sides + j, sides + i), (2 * sides, j, i), (2 * sides + 1, sides + i, sides + j)]
    return Part(finish, verts, faces)


def lathe(finish, profile, sides=10):
    """A solid turned about y from (radius, y) pairs, bottom to top; closed at both ends."""
    verts = []
    for r, y in profile:
        for i in range(sides):
            a = 2 * math.pi * i / sides
            verts.append((r * math.cos(a), y, r * math.sin(a)))
    n = len(profile)
    bottom, top = len(verts), len(verts) + 1
    verts += [(0, profile[0][1], 0), (0, profile[-1][1], 0)]
    faces = []
    for k in range(n - 1):
        for i in range(sides):
            j = (i + 1) % sides
            a, b, c, d = k * sides + i, k * sides + j, (k + 1) * sides + j, (k + 1) * sides + i
            faces += [(a, b, c), (a, c, d)]
    for i in range(sides):
        j = (i + 1) % sides
        faces += [(bottom, j, i), (top, (n - 1) * sides + i, (n - 1) * sides + j)]
    return Part(finish, verts, faces)


def curved_magazine(finish, half_width, top_z, top_y, length, depth, bend, segments=4):
    """A magazine that curves forward as it goes down: `segments` blocks along an arc that turns by `bend`
    degrees over `length` metres; `depth` is its front-to-back size."""
    parts, frames = [], []
    z, y, a = top_z, top_y, 0.0
    step = length / segments
    for s in range(segments + 1):
        # Each end is a line across the magazine, square to the way it runs.
        dz, dy = math.sin(math.radians(a)), -math.cos(math.radians(a))
        nz, ny = -dy, dz  # forward normal of the running direction
        frames.append(((z, y), (z + nz * depth, y + ny * depth)))
        a += bend / segments
        z, y = z + dz * step, y + dy * step
    w = half_width
    for (b0, f0), (b1, f1) in zip(frames, frames[1:]):
        parts.append(hexa(finish, [(-w, b0[1], b0[0]), (w, b0[1], b0[0]), (w, f0[1], f0[0]), (-w, f0[1], f0[0]),
                                   (-w, b1[1], b1[0]), (w, b1[1], b1[0]), (w, f1[1], f1[0]), (-w, f1[1], f1[0])]))
    return parts


def rail(finish, y, z0, z1, half_width=0.011, teeth=10):
    """A top rail: a flat bar with cross teeth."""
    parts = [box(finish, -half_width, half_width, y, y + 0.008, z0, z1)]
    pitch = (z1 - z0) / teeth
    for i in range(teeth):
        z = z0 + pitch * (i + 0.25)
        parts.append(box(finish, -half_width - 0.002, half_width + 0.002, y + 0.008, y + 0.014, z, z + pitch * 0.5))
    return parts


# ---- the guns ---------------------------------------------------------------------------
def pistol():
    return [
        box("steel", -0.013, 0.013, 0.016, 0.048, -0.07, 0.125),   # slide
        box("metal", -0.005, 0.005, 0.048, 0.054, -0.07, -0.06),    # rear sight
        box("metal", -0.003, 0.003, 0.048, 0.055, 0.112, 0.12),     # front sight
        box("polymer", -0.012, 0.012, -0.004, 0.016, -0.055, 0.11),  # frame and dust cover
        slab("polymer", 0.014, (-0.06, -0.012, -0.004), (-0.085, -0.04, -0.115)),  # grip, raked back
        box("polymer", -0.007, 0.007, -0.032, -0.026, -0.012, 0.03),  # trigger guard
        box("polymer", -0.007, 0.007, -0.032, -0.004, 0.024, 0.03),
        box("metal", -0.003, 0.003, -0.024, -0.004, 0.0, 0.006),    # trigger
        prism("metal", 0.034, 0.125, 0.129, 0.006),                 # barrel crown
    ]


def m416():
    parts = [
        box("metal", -0.02, 0.02, 0.0, 0.058, -0.16, 0.2),          # receiver
        box("metal", -0.024, 0.024, -0.004, 0.056, 0.2, 0.42),      # handguard
        prism("steel", 0.028, 0.42, 0.55, 0.009),                   # barrel
        prism("metal", 0.028, 0.55, 0.615, 0.013, sides=6),         # flash hider
        box("metal", -0.004, 0.004, 0.056, 0.09, 0.395, 0.41),      # front sight post
        box("metal", -0.01, 0.01, 0.072, 0.092, -0.12, -0.09),      # rear sight
        prism("polymer", 0.036, -0.31, -0.16, 0.014),               # buffer tube
        block("polymer", 0.021, (-0.085, 0.06, -0.4), (-0.02, 0.055, -0.27)),  # stock
        box("polymer", -0.019, 0.019, -0.025, 0.052, -0.3, -0.27),  # stock's cheek end
        slab("polymer", 0.015, (-0.095, -0.06, 0.0), (-0.125, -0.085, -0.1)),  # pistol grip
        box("metal", -0.008, 0.008, -0.03, -0.024, -0.06, -0.005),  # trigger guard
        box("polymer", -0.016, 0.016, -0.012, 0.0, -0.02, 0.075),   # magazine well
    ]
    parts += rail("metal", 0.058, -0.15, 0.42, teeth=14)
    parts += curved_magazine("metal", 0.012, -0.012, -0.012, 0.17, 0.065, 14, segments=3)
    return parts


def mp5():
    parts = [
        box("metal", -0.018, 0.018, 0.0, 0.05, -0.12, 0.14),        # receiver
        block("polymer", 0.023, (-0.02, 0.046, 0.12), (-0.01, 0.042, 0.27)),  # handguard, tapering
        prism("steel", 0.03, 0.27, 0.33, 0.009),                    # barrel
        prism("metal", 0.03, 0.3, 0.315, 0.014, sides=6),           # barrel collar
        box("metal", -0.006, 0.006, 0.05, 0.085, 0.23, 0.25),       # front sight hood
        prism("metal", 0.07, -0.1, -0.07, 0.012),                   # drum rear sight
        box("metal", -0.006, 0.006, 0.05, 0.062, -0.1, -0.07),
        box("metal", -0.009, 0.009, 0.05, 0.058, 0.04, 0.1),        # cocking tube
        slab("polymer", 0.016, (-0.075, -0.035, 0.0), (-0.1, -0.06, -0.11)),  # pistol grip
        box("polymer", -0.009, 0.009, -0.03, -0.024, -0.04, 0.01),  # trigger guard
        # Retracted stock: two rails and a butt plate.
        box("steel", 0.014, 0.02, 0.012, 0.022, -0.28, -0.12),
        box("steel", -0.02, -0.014, 0.012, 0.022, -0.28, -0.12),
        box("metal", -0.024, 0.024, -0.04, 0.05, -0.3, -0.28),
    ]
    parts += curved_magazine("metal", 0.011, 0.02, 0.0, 0.15, 0.04, 32, segments=4)
    return parts


def shotgun():
    return [
        box("metal", -0.021, 0.021, 0.0, 0.062, -0.12, 0.14),       # receiver
        prism("steel", 0.048, 0.14, 0.74, 0.011),                   # barrel
        prism("metal", 0.018, 0.14, 0.66, 0.01),                    # magazine tube
        box("metal", -0.003, 0.003, 0.059, 0.066, 0.725, 0.735),    # bead sight
        prism("metal", 0.033, 0.655, 0.68, 0.012, sides=6),         # barrel band
        box("wood", -0.026, 0.026, -0.006, 0.036, 0.26, 0.47),      # pump
        box("wood", -0.027, 0.027, 0.004, 0.012, 0.28, 0.45),       # pump grooves
        box("wood", -0.027, 0.027, 0.02, 0.028, 0.28, 0.45),
        block("wood", 0.02, (-0.11, 0.044, -0.44), (-0.045, 0.05, -0.12)),  # stock
        box("polymer", -0.024, 0.024, -0.115, 0.044, -0.455, -0.44),  # recoil pad
        box("metal", -0.008, 0.008, -0.03, -0.024, -0.1, -0.03),    # trigger guard
        box("metal", -0.008, 0.008, -0.03, 0.0, -0.036, -0.03),
    ]


def sniper():
    return [
        box("metal", -0.018, 0.018, 0.0, 0.046, -0.12, 0.16),       # receiver
        prism("steel", 0.025, 0.16, 0.8, 0.012, 0.009),             # barrel, tapering
        prism("metal", 0.025, 0.8, 0.86, 0.016, sides=6),           # muzzle brake
        block("polymer", 0.024, (-0.035, 0.018, 0.0), (-0.02, 0.016, 0.5)),  # forend under the barrel
        block("polymer", 0.022, (-0.13, 0.045, -0.52), (-0.04, 0.02, -0.2)),  # butt
        box("polymer", -0.02, 0.02, -0.04, 0.02, -0.2, 0.0),        # action bed
        box("polymer", -0.018, 0.018, 0.02, 0.07, -0.46, -0.3),     # cheek rest
        box("metal", -0.024, 0.024, -0.135, 0.048, -0.535, -0.52),  # butt plate
        slab("polymer", 0.016, (-0.2, -0.16, -0.04), (-0.22, -0.18, -0.12)),  # grip
        box("metal", -0.008, 0.008, -0.06, -0.054, -0.16, -0.08),   # trigger guard
        box("metal", -0.012, 0.012, -0.08, -0.04, -0.04, 0.05),     # magazine
        # The scope: tube, objective bell, eyepiece, two rings.
        prism("metal", 0.094, -0.1, 0.2, 0.016),
        prism("metal", 0.094, 0.2, 0.3, 0.018, 0.026),
        prism("metal", 0.094, -0.17, -0.1, 0.021, 0.017),
        prism("steel", 0.094, 0.29, 0.3, 0.022),
        box("metal", -0.01, 0.01, 0.046, 0.078, -0.07, -0.05),
        box("metal", -0.01, 0.01, 0.046, 0.078, 0.12, 0.14),
        prism("metal", 0.11, 0.03, 0.05, 0.007, sides=6),           # turret
        # Bolt handle out to the right, with its knob.
        box("steel", 0.018, 0.05, 0.026, 0.034, -0.09, -0.08),
        prism("steel", 0.03, -0.1, -0.07, 0.008, sides=6, x=0.056),
    ]


def ak47():
    parts = [
        box("metal", -0.019, 0.019, 0.0, 0.052, -0.15, 0.18),       # receiver
        box("metal", -0.017, 0.017, 0.052, 0.062, -0.14, 0.1),      # dust cover
        box("metal", -0.012, 0.012, 0.052, 0.072, 0.12, 0.17),      # rear sight block
        box("wood", -0.024, 0.024, -0.004, 0.04, 0.18, 0.39),       # lower handguard
        prism("wood", 0.058, 0.18, 0.37, 0.013),                    # gas tube cover
        box("metal", -0.014, 0.014, 0.015, 0.07, 0.37, 0.41),       # gas block
        prism("steel", 0.03, 0.39, 0.61, 0.009),                    # barrel
        prism("metal", 0.03, 0.61, 0.64, 0.012, sides=6),           # muzzle nut
        box("metal", -0.004, 0.004, 0.03, 0.078, 0.565, 0.585),     # front sight post
        prism("steel", 0.06, 0.37, 0.56, 0.005, sides=6),           # gas tube out front
        block("wood", 0.021, (-0.11, 0.0, -0.55), (-0.01, 0.045, -0.15)),  # stock, dropping to the heel
        box("metal", -0.023, 0.023, -0.115, 0.004, -0.565, -0.55),  # butt plate
        slab("wood", 0.015, (-0.1, -0.065, 0.0), (-0.125, -0.09, -0.1)),  # pistol grip
        box("metal", -0.008, 0.008, -0.028, -0.022, -0.06, 0.0),    # trigger guard
        box("steel", 0.019, 0.026, 0.03, 0.04, -0.05, 0.06),        # charging handle
    ]
    parts += curved_magazine("metal", 0.013, 0.0, 0.0, 0.2, 0.062, 34, segments=4)
    return parts


def grenade():
    body = lathe("olive", [(0.018, -0.045), (0.03, -0.036), (0.035, -0.015), (0.034, 0.01), (0.028, 0.028),
                           (0.016, 0.038)])
    parts = [
        body,
        prism("metal", 0.046, -0.012, 0.012, 0.013, sides=8),  # the fuze, across
        box("metal", -0.01, 0.01, 0.036, 0.05, -0.01, 0.01),
        # The lever, from the fuze over the shoulder and down the side.
        hexa("steel", [(0.01, 0.05, -0.008), (0.01, 0.056, -0.008), (0.01, 0.056, 0.008), (0.01, 0.05, 0.008),
                       (0.03, 0.036, -0.008), (0.034, 0.04, -0.008), (0.034, 0.04, 0.008), (0.03, 0.036, 0.008)]),
        hexa("steel", [(0.03, 0.036, -0.008), (0.034, 0.04, -0.008), (0.034, 0.04, 0.008), (0.03, 0.036, 0.008),
                       (0.035, -0.02, -0.007), (0.039, -0.02, -0.007), (0.039, -0.02, 0.007), (0.035, -0.02, 0.007)]),
        # The pin through the fuze and its pull ring, out to the left.
        box("steel", -0.03, -0.01, 0.044, 0.048, -0.002, 0.002),
    ]
    for i in range(8):
        a0, a1 = 2 * math.pi * i / 8, 2 * math.pi * (i + 1) / 8
        c = (-0.043, 0.046)
        r = 0.013
        p0 = (c[0] + r * math.cos(a0), c[1] + r * math.sin(a0))
        p1 = (c[0] + r * math.cos(a1), c[1] + r * math.sin(a1))
        t = 0.002
        parts.append(hexa("steel", [(p0[0], p0[1] - t, -t), (p0[0], p0[1] + t, -t), (p0[0], p0[1] + t, t),
                                    (p0[0], p0[1] - t, t), (p1[0], p1[1] - t, -t), (p1[0], p1[1] + t, -t),
                                    (p1[0], p1[1] + t, t), (p1[0], p1[1] - t, t)]))
    return parts


# name -> (gun object under Player/Eyes, parts, held at (eye space), muzzle (model space))
# Held low on the right, the grip a little ahead of the eye, turned in a touch so the muzzle points
# toward the middle of the view; the stock reaches back past the camera's near plane, out of sight.
HELD_TURN = [0, -4, 0]
MODELS = {
    "Ak47": (ak47, [0.17, -0.19, 0.52], [0, 0.03, 0.64]),
    "Pistol": (pistol, [0.14, -0.14, 0.42], [0, 0.034, 0.13]),
    "M416": (m416, [0.17, -0.19, 0.52], [0, 0.028, 0.615]),
    "Mp5": (mp5, [0.16, -0.18, 0.46], [0, 0.03, 0.33]),
    "ShotGun": (shotgun, [0.17, -0.2, 0.48], [0, 0.048, 0.74]),
    "Sniper": (sniper, [0.17, -0.21, 0.5], [0, 0.025, 0.86]),
    "Grenade": (grenade, [0.18, -0.15, 0.4], [0, 0.06, 0]),
}


def slug(gun):
    return gun.lower()


def meshes_of(gun):
    """[(mesh name, finish)] of a gun, in FINISHES order: one renderer each."""
    used = {p.finish for p in MODELS[gun][0]()}
    return [(f"arms_{slug(gun)}_{f}", f) for f in FINISHES if f in used]


def picture_name(gun):
    return f"weapon_{slug(gun)}"


def obj_text(name, parts):
    lines = [f"# {name}: generated by scripts/make_weapon_meshes.py"]
    faces, base = [], 0
    for p in parts:
        centre = [sum(v[i] for v in p.verts) / len(p.verts) for i in range(3)]
        for v in p.verts:
            lines.append("v {:.4f} {:.4f} {:.4f}".format(*v))
        for a, b, c in p.faces:
            pa, pb, pc = p.verts[a], p.verts[b], p.verts[c]
            u = [pb[i] - pa[i] for i in range(3)]
            w = [pc[i] - pa[i] for i in range(3)]
            n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
            out = sum(n[i] * ((pa[i] + pb[i] + pc[i]) / 3 - centre[i]) for i in range(3)) > 0
            faces.append((a, b, c) if out else (a, c, b))
            faces[-1] = tuple(k + base + 1 for k in faces[-1])
        base += len(p.verts)
    lines += ["f %d %d %d" % f for f in faces]
    return "\n".join(lines) + "\n"


# ---- picture scenes -------------------------------------------------------------------
# Seen from the right and a little above, muzzle to the right, through a long lens so it looks
# almost flat, as a catalogue shows it.
PICTURE_SIZE = {"Grenade": (192, 192)}
GUN_PICTURE = (512, 192)
FOV = 18.0


def rotate(v, pitch, yaw):
    """Left-handed, as the engine: pitch about x (positive looks down), then yaw about y."""
    x, y, z = v
    cp, sp = math.cos(math.radians(pitch)), math.sin(math.radians(pitch))
    y, z = y * cp - z * sp, y * sp + z * cp
    cy, sy = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    return (x * cy + z * sy, y, -x * sy + z * cy)


def picture_scene(gun):
    parts = MODELS[gun][0]()
    pts = [v for p in parts for v in p.verts]
    lo = [min(v[i] for v in pts) for i in range(3)]
    hi = [max(v[i] for v in pts) for i in range(3)]
    centre = [(lo[i] + hi[i]) / 2 for i in range(3)]
    w, h = PICTURE_SIZE.get(gun, GUN_PICTURE)
    pitch, yaw = (20.0, -60.0) if gun == "Grenade" else (12.0, -75.0)
    fwd, right, up = rotate((0, 0, 1), pitch, yaw), rotate((1, 0, 0), pitch, yaw), rotate((0, 1, 0), pitch, yaw)
    t = math.tan(math.radians(FOV / 2)) * 0.9  # a margin all round
    aspect = w / h
    # The nearest distance along the view that has every corner inside the frame.
    dist = 0.0
    for c in [(x, y, z) for x in (lo[0], hi[0]) for y in (lo[1], hi[1]) for z in (lo[2], hi[2])]:
        d = [c[i] - centre[i] for i in range(3)]
        depth = sum(d[i] * fwd[i] for i in range(3))
        sx = abs(sum(d[i] * right[i] for i in range(3)))
        sy = abs(sum(d[i] * up[i] for i in range(3)))
        dist = max(dist, sx / (t * aspect) - depth, sy / t - depth)
    eye = [round(centre[i] - fwd[i] * dist, 4) for i in range(3)]
    objects = [
        {"name": "Camera", "tag": "MainCamera", "position": eye, "rotation": [pitch, yaw, 0],
         "components": [{"type": "Camera", "fieldOfView": FOV, "nearClipPlane": round(dist * 0.5, 4),
                         "farClipPlane": round(dist * 4, 4)}]},
        {"name": "Light", "rotation": [40, -30, 0], "components": [
            {"type": "Light", "intensity": 1.15, "ambient": [0.42, 0.45, 0.52, 1], "shadows": False}]},
        {"name": gun, "children": [
            {"name": finish.capitalize(), "components": [
                {"type": "MeshRenderer", "mesh": mesh, "materials": [f"arms_{finish}"]}]}
            for mesh, finish in meshes_of(gun)]},
    ]
    return {"name": f"Picture {gun}", "objects": objects}


def outputs(assets):
    out = []
    for name, color in FINISHES.items():
        out.append((assets / "materials" / f"arms_{name}.json", json.dumps({"color": color}) + "\n"))
    for gun, (build, _, _) in MODELS.items():
        parts = build()
        for mesh, finish in meshes_of(gun):
            out.append((assets / "meshes" / f"{mesh}.obj", obj_text(mesh, [p for p in parts if p.finish == finish])))
        out.append((assets / "pictures" / f"{picture_name(gun)}.json", json.dumps(picture_scene(gun), indent=1) + "\n"))
    # What the picture tool draws: each scene into its sprite, at its size.
    pictures = [{"scene": f"{picture_name(g)}.json", "sprite": picture_name(g),
                 "width": PICTURE_SIZE.get(g, GUN_PICTURE)[0], "height": PICTURE_SIZE.get(g, GUN_PICTURE)[1]}
                for g in MODELS]
    out.append((assets / "pictures" / "pictures.json", json.dumps(pictures, indent=1) + "\n"))
    return out


def check_or_write(files, root):
    for path, text in files:
        if "--check" in sys.argv:
            try:
                same = path.read_text() == text
            except OSError:
                same = False
            if not same:
                sys.exit(f"{path.relative_to(root)} is out of step with scripts/make_weapon_meshes.py; run it again")
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)


if __name__ == "__main__":
    ASSETS = level_table.assets_dir(sys.argv, Path(__file__).resolve().parent.parent / "assets")
    check_or_write(outputs(ASSETS), ASSETS)
    if "--check" not in sys.argv:
        print(f"wrote the models of {len(MODELS)} weapons under {ASSETS}")
