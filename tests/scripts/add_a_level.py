#!/usr/bin/env python3
"""A row added to the level table is a level in the menu and in play.

On a copy of the assets folder: add level 26 to the third mode in levels.json,
see --check report both scenes out of step, generate them again, then play the
copy headless: the level's button is on the mode's panel and opens by its
reached-level mark, choosing it loads it, its objective is set up from the row
and shown at its start, its briefing passes the briefing test, its enemies fight
with its threat entry's numbers, and the next-level button writes the mode's
flag and the level's mark.

    add_a_level.py FPS_BINARY
"""
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPTS = ROOT / "scripts"

NEW_LEVEL = {
    "number": 26, "mode": "CombatField", "kind": "waves",
    "objective": {"enemies": 3, "waves": {"first": 2, "every": 7}},
    "enemies": {"shooters": 2, "zombies": 1},
    "briefing": "Level 26: take out all 3 enemies at the quarry while the dead keep coming.",
    "layout": {"half": 18, "cover": 6, "seed": 2026},
    "mark": True,
}

NEW_THREAT = {"level": 26, "damage": 6, "accuracy": 0.5, "range": 22, "reaction": 0.7, "bite": 11, "zombie_speed": 3.5}

PANEL = "Canvas/MissionsPanel/CombatFieldPanel"
SCENARIO = {
    "description": "Level 26, added to the table, is on the third mode's panel and plays as its row says.",
    "scene": "MainMenu",
    "prefs": {"level26": 1},
    "steps": [
        {"frames": 2},
        {"click": "Canvas/MainmenuPanel/Play"},
        {"click": "Canvas/MissionsPanel/CombatTab"},
        {"frames": 1},
        {"expect_active": PANEL + "/Level26", "in_hierarchy": True},
        {"expect_field": PANEL + "/Level26/Number", "component": "Text", "field": "text", "equals": "26"},
        {"print": "its mark opens the mode up to it; level 25 is the arena and has no button"},
        {"expect_field": PANEL + "/Level26", "component": "Button", "field": "interactable", "equals": True},
        {"expect_field": PANEL + "/Level24", "component": "Button", "field": "interactable", "equals": True},
        {"expect_gone": PANEL + "/Level25"},
        {"expect_field": "Canvas/MissionsPanel/EliteMissionPanel/Level2", "component": "Button",
         "field": "interactable", "equals": False},
        {"click": PANEL + "/Level26"},
        {"frames": 1},
        {"expect_active": "Canvas/MissionsPanel/StartMission/Card/Missions/Mission26", "self": True},
        {"expect_field": "Canvas/MissionsPanel/StartMission/Card/Missions/Mission26/Goal", "component": "Text",
         "field": "text", "equals": "Survive the waves: kill 3"},
        {"expect_pref": "level", "equals": 26},
        {"click": "Canvas/MissionsPanel/StartMission/Card/Start"},
        {"seconds": 3.2},
        {"expect_scene": "GamePlay 1"},
        {"frames": 2},
        {"expect_log": "level 26"},
        {"expect_active": "Levels/Level 26", "self": True},
        {"expect_active": "Levels/Level 25", "self": False},
        {"print": "its objective: three NPCs to kill, waves of two every 7 s"},
        {"expect_field": "Levels/Level 26/Objective", "component": "EnemyLeft", "field": "myenemiesleft",
         "equals": 3},
        {"expect_field": "Canvas/GamePlay/EnemiesLeft", "component": "Text", "field": "text", "equals": "3/3"},
        {"print": "it says so as it starts, and its briefing is its own"},
        {"expect_field": "Canvas/GamePlay/ObjectiveBanner/Title", "component": "Text", "field": "text",
         "equals": "LEVEL 26 - COMBAT FIELD"},
        {"expect_field": "Canvas/GamePlay/ObjectiveBanner/Text", "component": "Text", "field": "text",
         "equals": "Survive the waves: kill 3"},
        {"expect_field": "Canvas/Mission/Text", "component": "Text", "field": "text", "equals": NEW_LEVEL["briefing"]},
        {"expect_field": "Levels/Level 26/Objective", "component": "ZombiesManager", "field": "CountEnemiesGenerate",
         "equals": 2},
        {"expect_field": "Levels/Level 26/Objective", "component": "ZombiesManager",
         "field": "wait_before_spawn_zombie", "equals": 7},
        {"expect_field": "Levels/Level 26/Enemy 3", "component": "NpcZombie", "field": "leavesRemains",
         "equals": True},
        {"print": "its threat: on the Objective, and taken by the NPCs it placed"},
        {"expect_field": "Levels/Level 26/Objective", "component": "EnemyThreat", "field": "shooterRange", "equals": 22},
        {"expect_field": "Levels/Level 26/Enemy 1", "component": "NpcShooter", "field": "attackDamage", "equals": 6},
        {"expect_field": "Levels/Level 26/Enemy 1", "component": "NpcShooter", "field": "reactionTime", "equals": 0.7},
        {"expect_field": "Levels/Level 26/Enemy 3", "component": "NpcZombie", "field": "attackDamage", "equals": 11},
        {"expect_field": "Levels/Level 26/Enemy 3", "component": "NpcZombie", "field": "speed", "equals": 3.5},
        {"print": "the last level: next keeps it and routes back to its mode"},
        {"call": "Manager", "component": "GameManager", "operation": "btn_Next"},
        {"frames": 1},
        {"expect_pref": "level", "equals": 26},
        {"expect_pref": "CombatFieldPanel", "equals": 1},
        {"expect_pref": "level26", "equals": 1},
        {"expect_scene": "MainMenu"},
    ],
}


def run(*args, expect=0):
    r = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    if r.returncode != expect:
        sys.stdout.write(r.stdout)
        sys.stderr.write(r.stderr)
        sys.exit(f"FAILED: {' '.join(str(a) for a in args)} exited {r.returncode}, expected {expect}")
    return r


def main():
    fps = Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory(prefix="add_a_level_") as tmp:
        assets = Path(tmp) / "assets"
        shutil.copytree(ROOT / "assets", assets)
        table = json.loads((assets / "levels.json").read_text())
        table["levels"].append(NEW_LEVEL)
        table["threat"].append(NEW_THREAT)
        (assets / "levels.json").write_text(json.dumps(table, indent=1) + "\n")

        for script in ("make_gameplay_scene.py", "make_main_menu.py"):
            r = run(sys.executable, SCRIPTS / script, "--assets", assets, "--check", expect=1)
            if "out of step" not in r.stderr:
                sys.exit(f"FAILED: {script} --check said {r.stderr.strip()!r}")
            run(sys.executable, SCRIPTS / script, "--assets", assets)
            run(sys.executable, SCRIPTS / script, "--assets", assets, "--check")

        # Its briefing names what ends it, as every row's must.
        run(sys.executable, Path(__file__).parent / "level_briefings.py", "--assets", assets)

        scenario = Path(tmp) / "add_a_level.json"
        scenario.write_text(json.dumps(SCENARIO, indent=1))
        r = run(fps, "--headless", "--assets", assets, "--scenario", scenario)
        sys.stdout.write(r.stdout)


if __name__ == "__main__":
    main()
