#!/usr/bin/env python3
"""Every level's briefing (and the menu's information text where a level has one) says what ends that level:
it names its kind's numbers (the enemies to kill, the seconds to last) and nothing of another kind, and the
goal line the HUD and the menu show is made from the same numbers. A briefing that promised "hold the gate" on
a kill level, or "sweep the barracks" on a survival level, fails here.

    level_briefings.py [--assets DIR]   # the table of DIR/levels.json (default assets/)
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import level_table  # noqa: E402

KILL = ("take out", "kill")
LAST = ("survive", "hold")
# kind: (the objective's number it must name, words one of which it must say, words it must not say)
RULES = {
    "count": ("enemies", [KILL], ("second", "survive", "hold", "wave", "keep coming")),
    "waves": ("enemies", [KILL, ("wave", "keep coming")], ("second", "survive", "hold")),
    "survive": ("seconds", [LAST, ("wave",)], ("take out", "kill")),
    "arena": ("seconds", [LAST], ("take out", "kill")),
}


def faults(row):
    """What is wrong with the texts of one row; empty when they are true to it."""
    number_key, needs, never = RULES[row["kind"]]
    number = row["objective"][number_key]
    out = []
    for field in ("briefing", "info"):
        if field not in row:
            continue
        text = row[field].lower()
        where = f"level {row['number']} ({row['kind']}) {field} {row[field]!r}"
        if not re.search(rf"(?<!\d){number}(?!\d)", text):
            out.append(f"{where}: does not name its {number} {number_key}")
        for words in needs:
            if not any(w in text for w in words):
                out.append(f"{where}: says none of {', '.join(words)}")
        for w in never:
            if w in text:
                out.append(f"{where}: says '{w}', which is not how a {row['kind']} level ends")
    goal = level_table.objective_text(row)
    if str(number) not in goal:
        out.append(f"level {row['number']}: goal line {goal!r} does not name {number}")
    return out


# The goal line of each kind, as the HUD banner and the menu's mission card show it.
GOALS = [
    ({"number": 1, "kind": "count", "objective": {"enemies": 3}}, "Kill 3 enemies"),
    ({"number": 1, "kind": "count", "objective": {"enemies": 1}}, "Kill 1 enemy"),
    ({"number": 3, "kind": "survive", "objective": {"seconds": 60}}, "Survive 60 s"),
    ({"number": 5, "kind": "waves", "objective": {"enemies": 8}}, "Survive the waves: kill 8"),
    ({"number": 25, "kind": "arena", "objective": {"seconds": 120}}, "Deathmatch: survive 120 s"),
]

# Texts that must fail, so the rules above are seen to catch what they are for.
WRONG = [
    {"number": 2, "kind": "count", "objective": {"enemies": 5}, "briefing": "Level 2: take out all 5 enemies.",
     "info": "Hold the gate until the dead stop coming."},
    {"number": 3, "kind": "survive", "objective": {"seconds": 60},
     "briefing": "Level 3: survive 60 seconds of zombie waves.", "info": "Sweep the barracks room by room."},
    {"number": 7, "kind": "survive", "objective": {"seconds": 90}, "briefing": "Level 7: survive 60 seconds of waves."},
    {"number": 8, "kind": "waves", "objective": {"enemies": 6}, "briefing": "Level 8: take out all 6 enemies."},
    {"number": 9, "kind": "count", "objective": {"enemies": 7}, "briefing": "Level 9: take out all 17 enemies."},
]


def main():
    assets = level_table.assets_dir(sys.argv, ROOT / "assets")
    table = level_table.load(assets)
    problems = [f for row in level_table.all_levels(table) for f in faults(row)]
    for row, goal in GOALS:
        if level_table.objective_text(row) != goal:
            problems.append(f"goal of {row}: {level_table.objective_text(row)!r}, expected {goal!r}")
    for row in WRONG:
        if not faults(row):
            problems.append(f"level {row['number']}'s wrong texts passed the briefing rules")
    for p in problems:
        print("FAILED", p)
    if problems:
        sys.exit(1)
    print(f"{len(level_table.all_levels(table))} levels: every briefing names what ends its level")


if __name__ == "__main__":
    main()
