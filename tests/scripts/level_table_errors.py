#!/usr/bin/env python3
"""The generators' reading of a broken level table: one line naming the file and the place, exit 1, nothing
written. Each case breaks a copy of assets/levels.json in one way."""
import copy
import json
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TABLE = json.loads((ROOT / "assets" / "levels.json").read_text())


def broken(change):
    t = copy.deepcopy(TABLE)
    change(t)
    return t


CASES = [
    ("missing field", broken(lambda t: t["levels"][3].pop("kind")), "/levels/3: missing 'kind'"),
    ("wrong type", broken(lambda t: t["levels"][1].update(number="2")), '/levels/1/number: expects int, got "2"'),
    ("duplicate number", broken(lambda t: t["levels"][5].update(number=5)), "/levels/5/number: level 5 is also /levels/4"),
    ("unknown mode", broken(lambda t: t["levels"][0].update(mode="Elite")), "/levels/0/mode: unknown mode 'Elite'"),
    ("gap", broken(lambda t: t["levels"].pop(11)), "/levels: no level 12"),
    ("objective against the enemies placed", broken(lambda t: t["levels"][0]["objective"].update(enemies=4)),
     "/levels/0/objective/enemies: 4 to kill, but 3 placed"),
    ("first-mode level without its information text", broken(lambda t: t["levels"][2].pop("info")),
     "/levels/2: missing 'info'"),
    ("threat for a level not in the table", broken(lambda t: t["threat"][4].update(level=40)),
     "/threat/4/level: no level 40 in the table"),
    ("threat given twice", broken(lambda t: t["threat"][1].update(level=1)), "/threat/1/level: level 1 is also /threat/0"),
    ("threat missing a key", broken(lambda t: t["threat"][0].pop("bite")), "/threat/0: missing 'bite'"),
    ("threat out of its range", broken(lambda t: t["threat"][2].update(accuracy=1.5)),
     "/threat/2/accuracy: expects 0 to 1, got 1.5"),
    ("threat of the wrong type", broken(lambda t: t["threat"][3].update(damage=2.5)),
     "/threat/3/damage: expects int, got 2.5"),
    ("threat not a list", broken(lambda t: t.update(threat={"level": 1})), "/threat: expects list"),
    ("look missing a colour", broken(lambda t: t["modes"][1]["look"].pop("zenith")), "/modes/1/look: missing 'zenith'"),
    ("look's fog ending before it starts", broken(lambda t: t["modes"][2]["look"].update(fog_end=10)),
     "/modes/2/look/fog_start: fog starts at 14 m, not before its end at 10 m"),
    ("arena's look out of its range", broken(lambda t: t["arena_look"].update(sun_pitch=120)),
     "/arena_look/sun_pitch: expects 1 to 90, got 120"),
    ("unknown kind of place", broken(lambda t: t["levels"][4]["layout"].update(kind="castle")),
     "/levels/4/layout/kind: unknown kind of place 'castle'"),
    ("unknown layout piece", broken(lambda t: t["levels"][0]["layout"].update(pieces=[{"piece": "moat", "at": [0, 0]}])),
     "/levels/0/layout/pieces/0/piece: unknown piece 'moat'"),
    ("layout piece without its place", broken(lambda t: t["levels"][6]["layout"].update(pieces=[{"piece": "tower"}])),
     "/levels/6/layout/pieces/0/at: expects [x, z]"),
    ("layout piece of the wrong shape", broken(lambda t: t["levels"][1]["layout"].update(
        pieces=[{"piece": "compound", "at": [5, 5], "size": [6]}])), "/levels/1/layout/pieces/0/size: unexpected value"),
    ("layout piece on the player's start", broken(lambda t: t["arena"]["layout"].update(
        pieces=[{"piece": "truck", "at": [0, -19]}])), "/arena/layout/pieces/0: covers the player's start"),
    ("ground too small for a layout", broken(lambda t: t["levels"][2]["layout"].update(half=6)),
     "/levels/2/layout/half: expects 12 to 40 metres, got 6"),
    ("not JSON", "{", "line 1"),
]


def main():
    failures = 0
    for name, table, expected in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            (Path(tmp) / "scenes").mkdir()
            (Path(tmp) / "levels.json").write_text(table if isinstance(table, str) else json.dumps(table))
            for script in ("make_gameplay_scene.py", "make_main_menu.py"):
                r = subprocess.run([sys.executable, ROOT / "scripts" / script, "--assets", tmp],
                                   capture_output=True, text=True)
                lines = r.stderr.strip().splitlines()
                ok = (r.returncode == 1 and len(lines) == 1 and "levels.json: " in lines[0]
                      and expected in lines[0] and not any((Path(tmp) / "scenes").iterdir()))
                if not ok:
                    failures += 1
                    print(f"FAILED {name} ({script}): exit {r.returncode}, said {r.stderr.strip()!r}, "
                          f"expected {expected!r}")
    if failures:
        sys.exit(1)
    print(f"{len(CASES)} broken tables, each refused by both generators with one line")


if __name__ == "__main__":
    main()
