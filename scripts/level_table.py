"""The level table, assets/levels.json, as the scene generators read it.

One row per level: its number, mode, kind, objective, enemies, briefing and
layout; the modes say how their panel, locks and grounds look; the arena is
the deathmatch level. The game reads the same file (match/level_table.cpp),
so a row added here is a level in the menu and in play once both scenes are
generated again. A broken table stops the generator with one line naming the
file and the place in it.
"""
import json
import sys
from pathlib import Path

import level_layouts

KINDS = ("count", "survive", "waves")
# What each kind's objective holds: (key, required).
OBJECTIVE = {
    "count": {"enemies": True},
    "waves": {"enemies": True, "waves": True},
    "survive": {"seconds": True, "waves": True},
    "arena": {"seconds": True, "waves": True},
}


# The "threat" list (optional): one entry per level, {"level": N, ...}, saying how hard its enemies fight; a
# level without one keeps its templates' numbers. Kept apart from the rows so it can be tuned on its own.
# Each entry's keys -> (kind, lowest, highest). damage and bite are hit points per hit (shooters, zombies), accuracy the chance a shot that
# reaches the player hurts it, range the metres shooters fire from, reaction the seconds from spotting the
# player to the first shot, zombie_speed the metres a second zombies walk.
THREAT = {
    "damage": ("int", 0, 100),
    "accuracy": ("num", 0, 1),
    "range": ("num", 1, 100),
    "reaction": ("num", 0, 10),
    "bite": ("int", 0, 100),
    "zombie_speed": ("num", 0.5, 10),
}


# A mode's "look" (and the arena's, "arena_look" beside "arena"): its sky, sun and fog, which the game sets when one of its levels
# starts (match/level_look.cpp). Colours are [r, g, b] from 0 to 1; the other keys -> (lowest, highest).
# sun_pitch is the sun's height over the horizon and sun_yaw the way it shines (0: towards +z), in degrees; fog_start
# and fog_end are metres from the eye (start below end); sun_size is the disc's radius in degrees.
LOOK_COLOURS = ("zenith", "horizon", "ground", "fog", "sun_color", "ambient")
LOOK_NUMBERS = {
    "sun_intensity": (0, 4),
    "sun_pitch": (1, 90),
    "sun_yaw": (-360, 360),
    "sun_size": (0, 30),
    "fog_start": (0, 1000),
    "fog_end": (1, 1000),
}


class TableError(Exception):
    pass


def _check_look(owner, where, key="look"):
    """The optional look of a mode or the arena; the same keys and bounds as match/level_table.cpp's."""
    if key not in owner:
        return
    look = _need(owner, key, "obj", where)
    where += "/" + key
    for key in LOOK_COLOURS:
        c = _need(look, key, "list", where)
        if len(c) != 3 or not all(isinstance(x, (int, float)) and not isinstance(x, bool) and 0 <= x <= 1 for x in c):
            raise TableError(f"{where}/{key}: expects [r, g, b] from 0 to 1, got {json.dumps(c)}")
    for key, (low, high) in LOOK_NUMBERS.items():
        v = _need(look, key, "num", where)
        if not low <= v <= high:
            raise TableError(f"{where}/{key}: expects {low} to {high}, got {json.dumps(v)}")
    if look["fog_start"] >= look["fog_end"]:
        raise TableError(f"{where}/fog_start: fog starts at {look['fog_start']} m, not before its end at {look['fog_end']} m")
    unknown = sorted(set(look) - set(LOOK_COLOURS) - set(LOOK_NUMBERS))
    if unknown:
        raise TableError(f"{where}: unknown key '{unknown[0]}'")


def assets_dir(argv, default):
    """The folder given by `--assets DIR` on the command line, else `default`."""
    if "--assets" in argv:
        i = argv.index("--assets")
        if i + 1 >= len(argv):
            sys.exit("--assets needs a folder")
        return Path(argv[i + 1]).resolve()
    return Path(default).resolve()


def _need(o, key, kind, where):
    if not isinstance(o, dict):
        raise TableError(f"{where}: expects an object")
    if key not in o:
        raise TableError(f"{where}: missing '{key}'")
    v = o[key]
    ok = {"int": isinstance(v, int) and not isinstance(v, bool), "str": isinstance(v, str),
          "num": isinstance(v, (int, float)) and not isinstance(v, bool),
          "bool": isinstance(v, bool), "obj": isinstance(v, dict), "list": isinstance(v, list)}[kind]
    if not ok:
        raise TableError(f"{where}/{key}: expects {kind}, got {json.dumps(v)}")
    return v


def _check_row(row, where, mode_names, arena):
    _need(row, "number", "int", where)
    kind = _need(row, "kind", "str", where)
    if arena:
        if kind != "arena":
            raise TableError(f"{where}/kind: the arena's kind is \"arena\", got \"{kind}\"")
    else:
        mode = _need(row, "mode", "str", where)
        if mode not in mode_names:
            raise TableError(f"{where}/mode: unknown mode '{mode}' (modes: {', '.join(mode_names)})")
        if kind not in KINDS:
            raise TableError(f"{where}/kind: unknown kind '{kind}' (kinds: {', '.join(KINDS)})")
    objective = _need(row, "objective", "obj", where)
    for key, required in OBJECTIVE[kind].items():
        if required:
            _need(objective, key, "obj" if key == "waves" else "int", where + "/objective")
    if "waves" in objective:
        for key in ("first", "every"):
            _need(objective["waves"], key, "int", where + "/objective/waves")
    enemies = _need(row, "enemies", "obj", where)
    placed = _need(enemies, "shooters", "int", where + "/enemies") + _need(enemies, "zombies", "int",
                                                                          where + "/enemies")
    if "enemies" in objective and objective["enemies"] != placed:
        raise TableError(f"{where}/objective/enemies: {objective['enemies']} to kill, but {placed} placed")
    _need(row, "briefing", "str", where)
    layout = _need(row, "layout", "obj", where)
    for key in ("half", "cover", "seed"):
        _need(layout, key, "int", where + "/layout")
    if arena:
        _need(layout, "ground", "str", where + "/layout")
        _need(layout, "wall", "str", where + "/layout")
    if not 12 <= layout["half"] <= 40:
        raise TableError(f"{where}/layout/half: expects 12 to 40 metres, got {layout['half']}")
    if "kind" in layout and layout["kind"] not in level_layouts.ALL_KINDS:
        raise TableError(f"{where}/layout/kind: unknown kind of place '{layout['kind']}' "
                         f"(kinds: {', '.join(level_layouts.ALL_KINDS)})")
    for i, piece in enumerate(_need(layout, "pieces", "list", where + "/layout") if "pieces" in layout else []):
        level_layouts.check_piece(piece, f"{where}/layout/pieces/{i}", _fail)
        hit = level_layouts.blocked(level_layouts.build_piece("", level_layouts.with_defaults(piece), ""), layout["half"])
        if hit:
            raise TableError(f"{where}/layout/pieces/{i}: covers {hit[1]}")
    if "mark" in row:
        _need(row, "mark", "bool", where)
    if "info" in row:
        _need(row, "info", "str", where)


def _fail(message):
    raise TableError(message)


def table_label(assets):
    """How a message names the table of `assets`."""
    path = Path(assets) / "levels.json"
    return path.name if not path.is_absolute() else str(path)


def _check_threat(table, seen):
    given = {}
    for i, entry in enumerate(_need(table, "threat", "list", "") if "threat" in table else []):
        where = f"/threat/{i}"
        n = _need(entry, "level", "int", where)
        if n not in seen:
            raise TableError(f"{where}/level: no level {n} in the table")
        if n in given:
            raise TableError(f"{where}/level: level {n} is also {given[n]}")
        given[n] = where
        for key, (kind, low, high) in THREAT.items():
            v = _need(entry, key, kind, where)
            if not low <= v <= high:
                raise TableError(f"{where}/{key}: expects {low} to {high}, got {json.dumps(v)}")


def threat_of(table, number):
    """The threat entry of level `number`, or None."""
    return next((t for t in table.get("threat", []) if t["level"] == number), None)


def load(assets):
    """The table of `assets`/levels.json, checked; exits with one line on a broken one."""
    path = Path(assets) / "levels.json"
    label = path.name if not path.is_absolute() else str(path)
    try:
        table = json.loads(path.read_text())
        if not isinstance(table, dict):
            raise TableError("expects an object with \"modes\", \"levels\" and \"arena\"")
        modes = _need(table, "modes", "list", "")
        names = []
        for i, m in enumerate(modes):
            for key in ("name", "panel", "title", "tab", "lock", "ground", "wall"):
                _need(m, key, "str", f"/modes/{i}")
            _need(m, "color", "list", f"/modes/{i}")
            for key in ("openings", "info_panels", "remains"):
                _need(m, key, "bool", f"/modes/{i}")
            if m["name"] in names:
                raise TableError(f"/modes/{i}/name: mode '{m['name']}' given twice")
            _check_look(m, f"/modes/{i}")
            names.append(m["name"])
        rows = _need(table, "levels", "list", "")
        for i, row in enumerate(rows):
            _check_row(row, f"/levels/{i}", names, arena=False)
            if modes[names.index(row["mode"])]["info_panels"] and "info" not in row:
                raise TableError(f"/levels/{i}: missing 'info' (its mode shows an information panel)")
        _check_row(_need(table, "arena", "obj", ""), "/arena", names, arena=True)
        _check_look(table, "", "arena_look")
        seen = {}
        for where, row in [(f"/levels/{i}", r) for i, r in enumerate(rows)] + [("/arena", table["arena"])]:
            n = row["number"]
            if n in seen:
                raise TableError(f"{where}/number: level {n} is also {seen[n]}")
            seen[n] = where
        for n in range(1, len(seen) + 1):
            if n not in seen:
                raise TableError(f"/levels: no level {n}; levels are numbered 1 to {len(seen)} without a gap")
        for i, m in enumerate(modes):
            if not any(r["mode"] == m["name"] for r in rows):
                raise TableError(f"/modes/{i}: mode '{m['name']}' has no level")
        _check_threat(table, seen)
    except OSError as e:
        sys.exit(f"{label}: cannot read: {e.strerror}")
    except json.JSONDecodeError as e:
        sys.exit(f"{label}: line {e.lineno}: {e.msg}")
    except TableError as e:
        sys.exit(f"{label}: {e}")
    return table


def all_levels(table):
    """Every level, the arena included, in number order."""
    return sorted(table["levels"] + [table["arena"]], key=lambda r: r["number"])


def mode_levels(table, mode_name):
    """The levels of a mode, in number order."""
    return sorted((r for r in table["levels"] if r["mode"] == mode_name), key=lambda r: r["number"])


def objective_text(row):
    """The short goal shown at a level's start (the HUD's banner and line, the menu's mission card), made from
    the row's kind and numbers so it can never say something else than what ends the level."""
    o = row["objective"]
    if row["kind"] == "count":
        return f"Kill {o['enemies']} {'enemy' if o['enemies'] == 1 else 'enemies'}"
    if row["kind"] == "waves":
        return f"Survive the waves: kill {o['enemies']}"
    if row["kind"] == "survive":
        return f"Survive {o['seconds']} s"
    return f"Deathmatch: survive {o['seconds']} s"



def mode_of(table, row):
    """The mode a row belongs to; None for the arena."""
    return next((m for m in table["modes"] if m["name"] == row.get("mode")), None)


def check_or_write(outputs, argv, root):
    """Writes each (path, text or bytes) of `outputs`, or with `--check` compares them with the files and
    exits 1 naming the first file out of step with the table."""
    check = "--check" in argv
    for path, data in outputs:
        blob = data.encode() if isinstance(data, str) else data
        if check:
            try:
                same = path.read_bytes() == blob
            except OSError:
                same = False
            if not same:
                sys.exit(f"{path.relative_to(root)} is out of step with levels.json and the generator; "
                         f"run {Path(argv[0]).name} again")
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(blob)
