#!/usr/bin/env python3
"""The include rules of the source tree, checked on every build's tests.

  1. Nothing includes another area's `internal/` header: an area's internals
     are for the files under the folder that holds that internal/ folder.
  2. The packages (packages/) never include game code, and the engine
     (platform/) never includes a package.
  3. Game folders never include a backend's headers (Bullet, Recast/Detour,
     SDL, OpenGL, SQLite, ImGui, stb): they see the engine's own types.
  4. platform/ never includes a game header.
  5. No two areas include each other. The pairs that do today are listed in
     KNOWN_TWO_WAY below, to go; a new pair fails, and so does a listed pair
     that no longer includes both ways (take it off the list).

An area is a folder of platform/ (platform/core, platform/physics, ...), a
folder of packages/ (packages/fps, ...), a game folder, bot/ or app/. Run with no argument from anywhere; --self-test plants
one fault of each kind in a scratch tree and checks that each is caught.
"""
import os
import re
import sys
import tempfile

GAME_DIRS = ["state", "match", "menu", "controls", "player", "weapons", "enemies", "effects", "audio", "items", "bot"]
SCANNED = ["platform", "packages", "app"] + GAME_DIRS

# Backend headers, by the first part of the include path (or the whole name).
BACKEND = re.compile(
    r"^(bt\w*\.h|LinearMath/|BulletCollision/|BulletDynamics/|BulletSoftBody/|Bullet3\w*/|"
    r"Recast\w*\.h|Detour\w*\.h|DebugDraw\.h|SDL\w*\.h|SDL2/|epoxy/|GL/|GLES\w*/|sqlite3\.h|"
    r"imgui\w*\.h|backends/imgui|stb_\w*\.h|stb/)")

# Two-way pairs allowed for now, to go: (area, area, sorted). None are left;
# a pair added here is a debt with its reason beside it.
KNOWN_TWO_WAY = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def area_of(rel):
    parts = rel.split("/")
    if parts[0] in ("platform", "packages") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    if parts[0] in GAME_DIRS or parts[0] == "app":
        return parts[0]
    return None


def is_game(rel):
    return rel.split("/")[0] in GAME_DIRS


def is_package(rel):
    return rel.startswith("packages/")


def sources(root):
    for top in SCANNED:
        base = os.path.join(root, top)
        for dirpath, _, files in os.walk(base):
            for f in sorted(files):
                if f.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")


def check(root, known=KNOWN_TWO_WAY):
    faults = []
    edges = {}  # (from area, to area) -> first "file:line" seen
    for rel in sorted(sources(root)):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
            for n, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, path = m.group(1) == '"', m.group(2)
                where = f"{rel}:{n}: includes {path}"
                if "/internal/" in path or path.startswith("internal/"):
                    owner = path.split("internal/")[0]
                    if not rel.startswith(owner):
                        faults.append(f"{where}: another area's internal header")
                if not quoted or BACKEND.match(path):
                    if is_game(rel) and BACKEND.match(path):
                        faults.append(f"{where}: game code never includes a backend header")
                    continue
                if is_package(rel) and is_game(path):
                    faults.append(f"{where}: a package never includes game code")
                elif rel.startswith("platform/") and is_package(path):
                    faults.append(f"{where}: the engine never includes a package")
                elif rel.startswith("platform/") and is_game(path):
                    faults.append(f"{where}: platform/ never includes a game header")
                a, b = area_of(rel), area_of(path)
                if a and b and a != b:
                    edges.setdefault((a, b), f"{rel}:{n}")
    pairs = {tuple(sorted((a, b))) for (a, b) in edges if (b, a) in edges}
    for a, b in sorted(pairs - known):
        faults.append(f"{a} and {b} include each other ({edges[(a, b)]}, {edges[(b, a)]}): "
                      "one of them must stop")
    for a, b in sorted(known - pairs):
        faults.append(f"{a} and {b} no longer include each other: take the pair off KNOWN_TWO_WAY "
                      f"in {os.path.relpath(__file__)}")
    return faults


def self_test():
    # One planted fault per rule; a clean tree passes.
    cases = {
        "clean": ({"platform/core/a.h": "", "match/b.cpp": '#include "platform/core/a.h"\n'}, None),
        "internal": ({"platform/physics/internal/w.h": "", "match/b.cpp": '#include "platform/physics/internal/w.h"\n'},
                     "another area's internal header"),
        "own internal": ({"platform/physics/internal/w.h": "",
                          "platform/physics/p.cpp": '#include "platform/physics/internal/w.h"\n'}, None),
        "package": ({"match/m.h": "", "packages/fps/f.cpp": '#include "match/m.h"\n'},
                    "a package never includes game code"),
        "engine": ({"packages/ads/a.h": "", "platform/scenario/s.cpp": '#include "packages/ads/a.h"\n'},
                   "the engine never includes a package"),
        "backend": ({"weapons/w.cpp": "#include <btBulletDynamicsCommon.h>\n"},
                    "game code never includes a backend header"),
        "sdl": ({"menu/w.cpp": "#include <SDL.h>\n"}, "game code never includes a backend header"),
        "platform": ({"state/s.h": "", "platform/scene/s.cpp": '#include "state/s.h"\n'},
                     "platform/ never includes a game header"),
        "pair": ({"match/a.h": '#include "menu/b.h"\n', "menu/b.h": '#include "match/a.h"\n'}, "include each other"),
        "stale": ({"platform/core/a.h": ""}, "no longer include each other"),
    }
    failed = 0
    for name, (files, expect) in cases.items():
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w") as fh:
                    fh.write(text)
            known = {("platform/core", "platform/x")} if name == "stale" else set()
            faults = check(root, known)
            ok = (not faults) if expect is None else (len(faults) == 1 and expect in faults[0])
            if not ok:
                failed += 1
                print(f"self-test {name}: expected {expect or 'no fault'}, got {faults}")
    print("include rules self-test:", "FAILED" if failed else f"all {len(cases)} cases caught")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))))
    faults = check(root)
    for f in faults:
        print(f)
    if not faults:
        print(f"include rules hold ({len(KNOWN_TWO_WAY)} known two-way pairs to go)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
