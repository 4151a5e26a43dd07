#!/usr/bin/env python3
"""Writes assets/scenes/gameplay_1.json ("GamePlay 1") from the level table, assets/levels.json.

Every level is an inactive root under "Levels" with its ground, walls, cover,
player spawn point, enemies and objective; LevelManager activates the chosen
one. Run it again after changing the table: the scene file is generated.

    python3 scripts/make_gameplay_scene.py [--assets DIR]   # reads and writes under DIR (default assets/)
    python3 scripts/make_gameplay_scene.py --check          # exit 1 if the scene is out of step
"""
import json
import random
import sys
from pathlib import Path

import level_layouts
import level_table
import make_weapon_meshes
import play_controls
import settings_page

ROOT = Path(__file__).resolve().parent.parent

# ---- the levels --------------------------------------------------------------
# They come from assets/levels.json (see scripts/level_table.py and docs/levels.md).
# kind: "count"    kill every NPC (EnemyLeft)
#       "survive"  last out the countdown against waves of zombies (Timers)
#       "waves"    kill every NPC while waves of zombies keep coming
#       "arena"    the deathmatch: last out the countdown, NPCs respawn
ASSETS = level_table.assets_dir(sys.argv, ROOT / "assets")
OUT = ASSETS / "scenes" / "gameplay_1.json"
TABLE = level_table.load(ASSETS)
LEVELS = level_table.all_levels(TABLE)

W, H = 1280, 720  # UI layout size


# ---- small builders -------------------------------------------------------------
def obj(name, position=None, children=None, components=None, **extra):
    o = {"name": name}
    o.update(extra)
    if position is not None:
        o["position"] = position
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def box(name, position, size, material, walkable=False, **extra):
    return obj(name, position, scale=list(size), components=[
        {"type": "MeshRenderer", "mesh": "cube", "materials": [material]},
        {"type": "BoxCollider", "walkable": walkable}], **extra)


def rect(w, h, pivot=None):
    r = {"type": "RectTransform", "width": w, "height": h}
    if pivot:
        r["pivotX"], r["pivotY"] = pivot
    return r


def image(color, raycast=True):
    return {"type": "Image", "color": color, "raycastTarget": raycast}


def text(value, size=24, color=(1, 1, 1), align=4):
    return {"type": "Text", "text": value, "fontSize": size, "color": list(color), "alignment": align}


def label(name, position, value, w=400, h=40, size=24, color=(1, 1, 1), align=4, **extra):
    return obj(name, position, components=[rect(w, h), text(value, size, color, align)], **extra)


# Every button clicks as it is pressed, ahead of its own bindings (UiSounds is always active, under
# any panel).
CLICK = {"target": "UiSounds", "component": "SoundManager", "operation": "Click"}


def button(name, position, caption, bindings, w=220, h=56, color=(0.15, 0.35, 0.6, 0.95), **extra):
    return obj(name, position, components=[rect(w, h), image(list(color)), {"type": "Button", "onClick": [CLICK] + bindings}],
               children=[label("Label", [0, 0, 0], caption, w, h, 22)], **extra)


def call(target, component, operation, argument=None):
    b = {"target": target, "component": component, "operation": operation}
    if argument is not None:
        b["argument"] = argument
    return b


def panel(name, title, children, active=False, color=(0.05, 0.06, 0.08, 0.88), back=None, covers=False):
    """A full-screen panel: four layout sizes across, so it shades and blocks a window of any shape. A panel
    that can open over another one (`covers`) is opaque: the one below, still shown, is hidden behind it
    (the canvas draws later siblings on top and gives them the pointer first) and is there again when
    this one closes. `back` names its button that Escape or pad B presses."""
    if covers:
        color = tuple(color[:3]) + (1.0,)
    extra = [{"type": "UiBack", "button": "Canvas/%s/%s" % (name, back)}] if back else []
    return obj(name, [W / 2, H / 2, 0], active=active, components=[rect(4 * W, 4 * H), image(list(color))] + extra,
               children=[label("Title", [0, 180, 0], title, 800, 80, 48)] + children)


GM = "Manager"


def gm(op):
    return call(GM, "GameManager", op)


# ---- one level -----------------------------------------------------------------------
# What each NPC sounds like: its attack (a shot, a swipe) and its fall.
NPC_SOUNDS = {"NpcShooter": {"attackSound": "shot_pistol", "deathSound": "soldier_death"},
              "NpcZombie": {"attackSound": "axe_swing", "deathSound": "zombie_death"}}


def piece_box(p):
    """One box of a layout piece: its mesh and material, a collider the size of it, its top no floor."""
    name, position, size, material, mesh = p
    return obj(name, position, scale=size, components=[
        {"type": "MeshRenderer", "mesh": mesh, "materials": [material]},
        {"type": "BoxCollider", "walkable": False}])


def layout_of(spec, wall):
    """The level's kind of place and its pieces; a row's piece over a place kept free is one line."""
    where = "/arena/layout" if spec is TABLE["arena"] else f"/levels/{TABLE['levels'].index(spec)}/layout"
    mode = level_table.mode_of(TABLE, spec)
    try:
        return level_layouts.build(spec["layout"], mode["name"] if mode else None, wall, where)
    except level_layouts.LayoutError as e:
        sys.exit(f"{level_table.table_label(ASSETS)}: {e}")


def level(spec):
    n, layout = spec["number"], spec["layout"]
    rng = random.Random(layout["seed"])
    mode = level_table.mode_of(TABLE, spec)
    ground, wall = (mode["ground"], mode["wall"]) if mode else (layout["ground"], layout["wall"])
    half = layout["half"]
    root = f"Levels/Level {n}"
    children = [
        box("Ground", [0, -0.5, 0], [half * 2, 1, half * 2], ground, walkable=True),
        box("Wall N", [0, 1.5, half + 0.5], [half * 2 + 2, 3, 1], wall),
        box("Wall S", [0, 1.5, -half - 0.5], [half * 2 + 2, 3, 1], wall),
        box("Wall E", [half + 0.5, 1.5, 0], [1, 3, half * 2], wall),
        box("Wall W", [-half - 0.5, 1.5, 0], [1, 3, half * 2], wall),
        obj("PlayerSpawn", [0, 1.1, -half + 3]),
    ]
    # The place: the layout's pieces (scripts/level_layouts.py), each a group of boxes.
    _, groups = layout_of(spec, wall)
    children.append(obj("Layout", children=[
        obj(name, children=[piece_box(p) for p in parts]) for name, parts in groups]))
    # Ammunition boxes near the spawn and on the flanks.
    for i, (x, z) in enumerate(level_layouts.ammo_places(half)):
        children.append({"template": "AmmoBox", "name": f"Ammo {i + 1}", "position": [x, 0.3, z]})

    # NPCs, facing the spawn side.
    npcs = []
    shooters = spec["enemies"]["shooters"]
    count = shooters + spec["enemies"]["zombies"]
    for i in range(count):
        kind = "NpcShooter" if i < shooters else "NpcZombie"
        x = round(-half + 4 + (2 * half - 8) * ((i + 0.5) / max(count, 1)) + rng.uniform(-1, 1), 2)
        z = round(rng.uniform(2, half - 4), 2)
        x, z = level_layouts.free_spot(groups, x, z, half, rng)  # on open ground, not in a wall or a truck
        npcs.append({"template": kind, "name": f"Enemy {i + 1}", "position": [x, 0, z], "rotation": [0, 180, 0]})
        fields = dict(NPC_SOUNDS[kind])
        if mode and mode["remains"]:  # its death leaves smoke and a mark on the ground
            fields["leavesRemains"] = True
        npcs[-1]["overrides"] = [{"component": kind, "fields": fields}]
    children += npcs

    # Wave spawn points along the far wall.
    points = []
    objective_of = spec["objective"]
    waves = objective_of["waves"]["first"] if "waves" in objective_of else 0
    if waves:
        for i, (x, z) in enumerate(level_layouts.spawn_point_places(half, waves)):
            points.append(obj(f"Point {i + 1}", [x, 0, z]))
        children.append(obj("SpawnPoints", children=points))

    objective = []
    if spec["kind"] in ("count", "waves"):
        objective.append({"type": "EnemyLeft", "enterTotalEnimes": objective_of["enemies"],
                          "finalEnemyShowText": "Canvas/GamePlay/EnemiesLeft"})
    if spec["kind"] in ("survive", "arena"):
        objective.append({"type": "Timers", "Timess": "Canvas/GamePlay/Countdown", "timess": objective_of["seconds"],
                          "timerPanel": "Canvas/GamePlay/Countdown"})
    if waves:
        objective.append({"type": "ZombiesManager",
                          "Zombie": "DeathmatchNpc" if spec["kind"] == "arena" else "Zombie",
                          "SpawnPoints": [f"{root}/SpawnPoints/Point {i + 1}" for i in range(waves)],
                          "tzZombieCount": waves, "wait_before_spawn_zombie": objective_of["waves"]["every"]})
    # What ends the level, told at its start: a banner, then a line that stays (texts from the table).
    objective.append({"type": "LevelObjective", "title": f"LEVEL {n} - {mode['title'] if mode else 'DEATHMATCH'}",
                      "objective": level_table.objective_text(spec), "briefing": spec["briefing"],
                      "banner": "Canvas/GamePlay/ObjectiveBanner",
                      "bannerTitle": "Canvas/GamePlay/ObjectiveBanner/Title",
                      "bannerText": "Canvas/GamePlay/ObjectiveBanner/Text",
                      "objectiveLine": "Canvas/GamePlay/Objective", "briefingText": "Canvas/Mission/Text",
                      "bannerSeconds": 4})
    t = level_table.threat_of(TABLE, n)
    if t:  # the numbers its enemies fight with, placed and spawned alike
        objective.append({"type": "EnemyThreat", "shooterDamage": t["damage"], "shooterAccuracy": t["accuracy"],
                          "shooterRange": t["range"], "reactionTime": t["reaction"], "biteDamage": t["bite"],
                          "zombieSpeed": t["zombie_speed"]})
    children.append(obj("Objective", components=objective))
    return obj(f"Level {n}", active=False, children=children)


# ---- the player ---------------------------------------------------------------------------
def weapon(name, active, **fields):
    comp = {"type": "FpsWeapon", "weaponName": name, "shotSound": "pistol_shot" if name == "Pistol" else "rifle_shot",
            "reloadSound": "reload", "emptySound": "dry_fire", "muzzleFlash": f"Player/Eyes/{name}/Muzzle/Flash"}
    comp.update(fields)
    return obj(name, held_at(name), active=active, components=[comp], children=weapon_model(name),
               rotation=make_weapon_meshes.HELD_TURN)


# ---- the weapons' models (scripts/make_weapon_meshes.py) -----------------------------------------
def held_at(name):
    """Where the weapon of this name sits in front of the eyes."""
    return make_weapon_meshes.MODELS[name][1]


def weapon_model(name):
    """The weapon's model, a renderer per finish, and its Muzzle: the point at the barrel's end (the
    grenade's: where it leaves the hand) that flashes and shots can start from. The flash sits on the
    muzzle, shown for a moment at each shot (the weapon keeps it, nothing is made per shot)."""
    _, _, muzzle = make_weapon_meshes.MODELS[name]
    parts = [obj(finish.capitalize(), [0, 0, 0], components=[
        {"type": "MeshRenderer", "mesh": mesh, "materials": [f"arms_{finish}"]}])
        for mesh, finish in make_weapon_meshes.meshes_of(name)]
    flash = obj("Flash", [0, 0, 0.06], scale=[0.09, 0.09, 0.12], active=False,
                components=[{"type": "MeshRenderer", "mesh": "cube", "materials": ["weapon_flash"]}])
    return parts + [obj("Muzzle", muzzle, children=[flash])]


def player():
    guns = [
        # The AK-47 is everyone's from the start (the menu shows it always owned); every other gun is the
        # player's only once bought, through its saved key.
        weapon("Ak47", True, haveWeapon=True, ammo=180, damage=32, fireInterval=0.1, range=80, magazineSize=30,
               reloadTime=2.0),
        weapon("Pistol", False, ammo=90, damage=30, fireInterval=0.3, range=60,
               magazineSize=12, reloadTime=1.2),
        weapon("M416", False, ammo=180, damage=25, fireInterval=0.12, range=90, magazineSize=30, reloadTime=1.8),
        weapon("Mp5", False, ammo=200, damage=18, fireInterval=0.08, range=60, magazineSize=30,
               reloadTime=1.6),
        weapon("ShotGun", False, ammo=48, damage=16, fireInterval=0.8, range=25, pellets=8, spread=6,
               magazineSize=6, reloadTime=2.4),
        weapon("Sniper", False, ammo=30, damage=120, fireInterval=1.2, range=200, magazineSize=5,
               reloadTime=2.5),
        obj("Grenade", held_at("Grenade"), active=False, rotation=make_weapon_meshes.HELD_TURN, components=[
            {"type": "FpsWeapon", "weaponName": "Grenade", "haveWeapon": True, "ammo": 0, "isGrenade": True,
             "fireInterval": 0.8, "grenadeTemplate": "HandGrenade", "throwSpeed": 14}],
            children=weapon_model("Grenade")),
    ]
    eyes = obj("Eyes", [0, 0.65, 0], components=[
        {"type": "Camera", "fieldOfView": 65, "farClipPlane": 300},
        {"type": "AudioListener"}], children=guns)
    return obj("Player", [0, 1.1, -16], tag="Player", components=[
        {"type": "CharacterController", "height": 1.8, "radius": 0.4},
        {"type": "FpsPlayer", "hitPoints": 100, "eyes": "Player/Eyes",
         "weapons": [f"Player/Eyes/{g}" for g in ("Ak47", "Pistol", "M416", "Mp5", "ShotGun", "Sniper")],
         "grenade": "Player/Eyes/Grenade", "healthKitText": "Canvas/GamePlay/HealthKits/Count",
         "healthText": "Canvas/GamePlay/Health/Count", "healthPanel": "Canvas/HealthPanel",
         "droppedWeapon": "WeaponOnGround", "ammoText": "Canvas/GamePlay/Ammo/Count",
         "feedback": "Canvas/GamePlay/Feedback", "deathSound": "player_death"}],
        children=[eyes])


# ---- the panels ----------------------------------------------------------------------------------
def sprite(name, w, h, position, color):
    return obj(name, position, active=False, components=[
        rect(w, h), {"type": "Image", "sprite": name.lower(), "color": list(color), "raycastTarget": False}])


def feedback():
    """The HUD's answer to hits and blows (HitFeedback): first among the play panel's children, so the red edge
    lies under every counter and button."""
    f = "Canvas/GamePlay/Feedback"
    edge = obj("Vignette", [0, 0, 0], active=False, components=[
        rect(W, H), {"type": "Image", "sprite": "vignette", "color": [0.75, 0.02, 0.02, 0], "raycastTarget": False}])
    arrows = [obj(f"Arrow {side}", position, active=False, components=[
        rect(w, h), {"type": "Image", "sprite": f"arrow_{sprite_name}", "color": [1, 0.2, 0.15, 0], "raycastTarget": False}])
        for side, sprite_name, position, w, h in (
            ("Front", "up", [0, 110, 0], 64, 28), ("Right", "right", [110, 0, 0], 28, 64),
            ("Back", "down", [0, -110, 0], 64, 28), ("Left", "left", [-110, 0, 0], 28, 64))]
    return obj("Feedback", [W / 2, H / 2, 0], components=[
        {"type": "AudioSource", "playOnAwake": False, "volume": 0.8},
        {"type": "HitFeedback", "hitMarker": f"{f}/Hit_Marker", "headMarker": f"{f}/Head_Marker",
         "arrows": [f"{f}/Arrow {s}" for s in ("Front", "Right", "Back", "Left")], "vignette": f"{f}/Vignette",
         "killLine": f"{f}/KillLine", "hitSound": "hit_marker", "headSound": "hit_head", "killSound": "kill_confirm",
         "hurtSound": "player_hurt"}], children=[
        edge,
        sprite("Hit_Marker", 30, 30, [0, 0, 0], (1, 1, 1, 0)),
        sprite("Head_Marker", 56, 56, [0, 0, 0], (1, 0.25, 0.15, 0)),
        *arrows,
        label("KillLine", [0, -150, 0], "", 520, 34, 24, (1, 0.92, 0.75), active=False)])



def control_button(name, control, caption, bindings, color=(0.15, 0.35, 0.6, 0.95)):
    """A play panel button that is one of the on-screen controls: at its place and size in the shared table."""
    x, y, w, h = play_controls.PLACE[control]
    return button(name, [x, y, 0], caption, bindings, w, h, color)


def hud():
    def counter(name, position, caption, color):
        return obj(name, position, components=[rect(200, 44), image(list(color), False)], children=[
            label("Caption", [-40, 0, 0], caption, 120, 44, 20),
            label("Count", [60, 0, 0], "0", 80, 44, 26)])

    popups = [label(f"Kill {i + 1}", [W / 2, H / 2 + 90, 0], word, 500, 60, 40, (1, 0.85, 0.2), active=False,
                    components_extra=None) for i, word in enumerate(["ENEMY DOWN +", "KILL +", "TARGET DOWN +"])]
    for p in popups:
        p.pop("components_extra", None)
        p["components"].append({"type": "textscript", "txtimage": f"Canvas/GamePlay/{p['name']}", "timew8": 1.2,
                                "parent": f"Canvas/GamePlay/{p['name']}"})
    head = label("HeadShot", [W / 2, H / 2 + 150, 0], "HEAD SHOT!", 500, 60, 44, (1, 0.3, 0.2), active=False)
    head["components"].append({"type": "textscript", "txtimage": "Canvas/GamePlay/HeadShot", "timew8": 1.5,
                               "parent": "Canvas/GamePlay/HeadShot"})
    return obj("GamePlay", [0, 0, 0], children=[
        feedback(),
        obj("Crosshair", [W / 2, H / 2, 0], children=[
            obj("Across", [0, 0, 0], components=[rect(22, 3), image([1, 1, 1, 0.9], False)]),
            obj("Up", [0, 0, 0], components=[rect(3, 22), image([1, 1, 1, 0.9], False)])]),
        counter("Health", [120, H - 90, 0], "HP", (0.6, 0.1, 0.1, 0.7)),
        counter("HealthKits", [120, H - 140, 0], "Kits", (0.1, 0.4, 0.1, 0.7)),
        counter("Grenades", [120, H - 190, 0], "Nades", (0.3, 0.3, 0.1, 0.7)),
        counter("Coins", [W - 120, H - 90, 0], "Coins", (0.5, 0.4, 0.0, 0.7)),
        # Rounds of the drawn weapon: "in the magazine / carried".
        obj("Ammo", [W - 140, H - 290, 0], components=[rect(240, 44), image([0.3, 0.3, 0.3, 0.7], False)], children=[
            label("Caption", [-70, 0, 0], "Ammo", 100, 44, 20),
            label("Count", [40, 0, 0], "-", 150, 44, 26)]),
        label("EnemiesLeft", [W / 2, H - 80, 0], "", 300, 50, 34, (1, 0.9, 0.9)),
        label("Countdown", [W / 2, H - 130, 0], "", 300, 50, 34, (0.9, 0.95, 1)),
        # The level's goal (LevelObjective): a banner at the start, then this line under the counters.
        label("Objective", [W / 2, H - 172, 0], "", 600, 30, 22, (1, 0.9, 0.55), active=False),
        obj("ObjectiveBanner", [W / 2, H / 2 + 100, 0], active=False,
            components=[rect(760, 120), image([0, 0, 0, 0.55], False)], children=[
                label("Title", [0, 30, 0], "", 740, 36, 24, (1, 0.82, 0.2)),
                label("Text", [0, -18, 0], "", 740, 56, 44)]),
        button("Pause", [W - 80, H - 150, 0], "II", [gm("btn_pause")], 80, 56),
        button("Briefing", [W - 80, H - 215, 0], "?", [call("Manager", "MissionUI", "btnOpenBriefing")], 80, 56),
        button("HealthKit", [W - 130, 200, 0], "Health kit", [call("Player", "FpsPlayer", "UseHealthKit")], 180, 56),
        control_button("ThrowGrenade", "Gernade", "Grenade", [call("Player", "FpsPlayer", "ThrowGrenade")]),
        control_button("SwitchWeapon", "GunChange", "Weapon", [call("Player", "FpsPlayer", "NextWeapon")]),
        control_button("Fire", "Fire", "FIRE", [call("Player", "FpsPlayer", "Fire")], (0.6, 0.15, 0.1, 0.9)),
        control_button("Jump", "Jump", "Jump", [call("Player", "FpsPlayer", "Jump")]),
    ] + popups + [head])


# Where each HUD piece stays on a window of another shape than the layout: (anchorX, anchorY) of the screen.
HUD_ANCHORS = {"Health": (0, 1), "HealthKits": (0, 1), "Grenades": (0, 1), "Coins": (1, 1), "Ammo": (1, 1),
               "Pause": (1, 1), "Briefing": (1, 1), "EnemiesLeft": (0.5, 1), "Countdown": (0.5, 1),
               "HealthKit": (1, 0)}


def anchor_hud(play):
    for o in play["children"]:
        if o["name"] in HUD_ANCHORS:
            r = next(c for c in o["components"] if c["type"] == "RectTransform")
            r["anchorX"], r["anchorY"] = HUD_ANCHORS[o["name"]]
    return play


def canvas():
    back_row = lambda y: [button("MainMenu", [-250, y, 0], "Main menu", [gm("btn_MainMenu")]),
                          button("Replay", [0, y, 0], "Replay", [gm("btn_Replay")])]
    return obj("Canvas", [0, 0, 0], components=[{"type": "Canvas", "sortingOrder": 10, "referenceWidth": W,
                                                  "referenceHeight": H}], children=[
        anchor_hud(hud()),
        panel("Pause", "Paused", [button("Resume", [0, 60, 0], "Resume", [gm("btn_resume")]),
                                  button("Settings", [0, -10, 0], "Settings", [gm("SettingOn")])] + back_row(-80),
              back="Resume"),
        panel("Settings", "Settings", [
            button("SoundOn", [-130, 60, 0], "Sound on", [gm("SoundOn")]),
            button("SoundOff", [130, 60, 0], "Sound off", [gm("SoundOff")]),
            button("Customize", [0, -10, 0], "Controls", [gm("CustomizationOn")]),
            button("Back", [0, -80, 0], "Back", [gm("SetingBack")])], back="Back", covers=True),
        panel("Customization", "Control layout", [
            label("Note", [0, 110, 0], "Drag the on-screen controls to where you want them.", 900, 50, 26),
            button("Save", [0, -80, 0], "Save", [gm("CustomizationSave")])], back="Save", covers=True),
        panel("LevelComplete", "", [
            label("levelcom", [0, 100, 0], "LEVEL COMPLETE", 800, 80, 56, (0.6, 1, 0.6)),
            label("gamecom", [0, 100, 0], "ALL LEVELS DONE!", 800, 80, 56, (1, 0.9, 0.4), active=False),
            button("Next", [250, -80, 0], "Next", [gm("btn_Next")])] + back_row(-80),
              color=(0.04, 0.12, 0.06, 0.9), covers=True),
        panel("GameOver", "GAME OVER", back_row(-80) + [
            button("Skip", [250, -80, 0], "Skip level",
                   [gm("LevelSkip"), call("Canvas/GameOver", "VideoNotice", "Watch")]),
            video_notice_label()], color=(0.2, 0.03, 0.03, 0.9), covers=True),
        panel("BulletsZero", "Out of ammunition", [
            button("WatchForAmmo", [0, 40, 0], "Watch video: 250", [gm("GiveAmmoAfterAdd"), gm("IncreaseAmmo")], 300),
            button("Resume", [0, -40, 0], "Play on", [gm("ResumeToPlay")], 300)], back="Resume"),
        panel("HealthPanel", "Low health!", [
            button("UseKit", [0, 60, 0], "Use a health kit", [call("Player", "FpsPlayer", "UseHealthKit")], 300),
            button("Video", [0, -10, 0], "Watch video", [call("Player", "FpsPlayer", "WatchVideoHealth"),
                                                          call("Canvas/HealthPanel", "VideoNotice", "Watch")], 300),
            button("Resume", [0, -80, 0], "Fight on", [call("Player", "FpsPlayer", "HealthPanelResume")], 300),
            video_notice_label()], color=(0.25, 0.05, 0.05, 0.85), back="Resume"),
        panel("Mission", "Briefing", [
            # Text: the level's own briefing, put there by its LevelObjective.
            label("Text", [0, 60, 0], "", 1100, 50, 30),
            label("More", [0, 10, 0], "Counting levels: take out every enemy. Survival levels: last out the "
                  "countdown.", 1100, 50, 24, (0.8, 0.85, 0.9)),
            button("Close", [0, -80, 0], "Close", [call("Manager", "MissionUI", "btnCloseBriefing")])], back="Close"),
        panel("AdsNotAvailable", "Adverts are not available", [
            label("Why", [0, 40, 0], "No internet connection.", 800, 50, 26),
            button("Ok", [0, -80, 0], "OK", [gm("AdsNotAvai")])], color=(0.1, 0.1, 0.1, 0.92), back="Ok", covers=True),
    ])


# What a video asked for on an end or health panel comes to, since its completion grants nothing there.
VIDEO_NOTICES = {
    "GameOver": {"offline": "", "notReady": "No video is ready yet: try again in a moment.",
                 "closedEarly": "The video was closed early: the level is not skipped.",
                 "watched": "A video does not skip the level: replay it or go to the main menu."},
    "HealthPanel": {"offline": "No internet connection: no video to watch.", "notReady": "No video is ready yet: try again in a moment.",
                    "closedEarly": "The video was closed early: it gives nothing.",
                    "watched": "A video gives no health: use a kit or fight on."},
}


def video_notice_label():
    return label("VideoNotice", [0, -160, 0], "", 1000, 40, 24, (1, 0.9, 0.5), active=False)


def add_video_notices(sc):
    ui = next(o for o in sc["objects"] if o["name"] == "Canvas")
    for name, texts in VIDEO_NOTICES.items():
        child(ui, name).setdefault("components", []).append(
            dict({"type": "VideoNotice", "notice": f"Canvas/{name}/VideoNotice",
                  "noticeText": f"Canvas/{name}/VideoNotice"}, **texts, seconds=4))
    return sc


def missions():
    return [spec["briefing"] for spec in LEVELS]


def scene():
    n = len(LEVELS)
    manager = obj("Manager", components=[
        {"type": "LevelManager", "Levels": [f"Levels/Level {i}" for i in range(1, n + 1)], "Player": "Player",
         "respawnPlayer": True, "playerSpawns": [f"Levels/Level {i}/PlayerSpawn" for i in range(1, n + 1)]},
        {"type": "GameManager", "pnLevelComplete": "Canvas/LevelComplete", "pnGamePlay": "Canvas/GamePlay",
         "pnGameOver": "Canvas/GameOver", "pnPause": "Canvas/Pause", "nextButton": "Canvas/LevelComplete/Next",
         "Bullets": "Canvas/BulletsZero/WatchForAmmo", "levelManager": "Manager",
         "levelcom": "Canvas/LevelComplete/levelcom", "gamecom": "Canvas/LevelComplete/gamecom",
         "PistolGun": "Player/Eyes/Pistol", "M416Gun": "Player/Eyes/M416", "Mp5Gun": "Player/Eyes/Mp5",
         "ShotGun": "Player/Eyes/ShotGun", "SniperGun": "Player/Eyes/Sniper", "Grenade": "Player/Eyes/Grenade",
         "TotalGrenadeLeft": "Canvas/GamePlay/Grenades/Count", "Music": "LevelMusic",
         "settingPanel": "Canvas/Settings", "customizationPanel": "Canvas/Customization",
         "AdsNotAvailable": "Canvas/AdsNotAvailable", "BulletsZeroPanel": "Canvas/BulletsZero"},
        {"type": "ScoreScript", "scoreobjects": [f"Canvas/GamePlay/Kill {i}" for i in (1, 2, 3)],
         "textScore": "Canvas/GamePlay/Coins/Count", "HeadShot": "Canvas/GamePlay/HeadShot"},
        {"type": "MissionUI", "txtMission": "Canvas/Mission/Text", "panelMission": "Canvas/Mission",
         "missions": missions()},
    ])
    # "Music" is the object kept from the splash scene; this one is the level's.
    music = obj("LevelMusic", components=[{"type": "AudioSource", "clip": "music_loop", "loop": True, "volume": 0.35,
                                      "playOnAwake": True}])
    sun = obj("Sun", rotation=[50, 35, 0], components=[{"type": "Light", "intensity": 1.0}])
    return {"name": "GamePlay 1", "objects": [
        sun, sky(), obj("Levels", children=[level(s) for s in LEVELS]),
        player(), manager, music, impacts(), canvas(),
        obj("UiSounds", components=[{"type": "AudioSource", "playOnAwake": False, "volume": 0.7},
                                    {"type": "SoundManager", "clickSound": "ui_click"}])]}


def sky():
    """The scene's sky and fog, as the first mode looks; LevelManager gives them (and the sun) the look of the
    mode of the level it starts (levels.json's "look")."""
    look = TABLE["modes"][0].get("look")
    if not look:
        return obj("Sky", components=[{"type": "Sky"}])
    return obj("Sky", components=[{
        "type": "Sky", "zenithColor": look["zenith"] + [1], "horizonColor": look["horizon"] + [1],
        "groundColor": look["ground"] + [1], "sunColor": look["sun_color"] + [1], "sunSize": look["sun_size"],
        "fogColor": look["fog"] + [1], "fogStart": look["fog_start"], "fogEnd": look["fog_end"]}])


# Where shots land: four ready effects of each kind, moved and replayed (FpsImpacts).
IMPACT_KINDS = {"flesh": "Impact_Blood", "ground": "Impact_Dirt", "wall": "Impact_Stone"}


def impacts():
    fields = {kind: [f"Impacts/{kind} {i}" for i in range(1, 5)] for kind in IMPACT_KINDS}
    return obj("Impacts", components=[dict({"type": "FpsImpacts"}, **fields)], children=[
        {"template": t, "name": f"{kind} {i}", "position": [0, -50, 0]}
        for kind, t in IMPACT_KINDS.items() for i in range(1, 5)])


# ---- on-screen controls and their saved layout ---------------------------------------------------
# The controls, their places and sizes: scripts/play_controls.py (the main menu's editor uses the same table).
# The player operation of each (None: no touch handler yet; the keyboard plays it). Fire, Jump, GunChange
# and Gernade are the play panel's own buttons.
PLAY_CONTROLS = play_controls.CONTROLS
PLAY_OPS = {"Fire": "Fire", "GunChange": "NextWeapon", "Jump": "Jump", "Gernade": "ThrowGrenade"}
# Controls the play panel already has under another name.
PLAY_BUTTON_NAMES = {"GunChange": "SwitchWeapon", "Gernade": "ThrowGrenade"}


def child(o, name):
    return next(c for c in o["children"] if c["name"] == name)


def add_layout_controls(sc):
    """Each play control gets its restore component; the match's customisation panel gets a
    draggable copy of each, at the same place on screen, saving where it is dropped."""
    ui = next(o for o in sc["objects"] if o["name"] == "Canvas")
    play, custom = child(ui, "GamePlay"), child(ui, "Customization")
    names = {c["name"] for c in play["children"]}
    for name, caption, x, y, w, h in PLAY_CONTROLS:
        own = PLAY_BUTTON_NAMES.get(name, name)
        if own not in names:
            op = PLAY_OPS.get(name)
            bindings = [call("Player", "FpsPlayer", op)] if op else []
            play["children"].append(button(own, [x, y, 0], caption, bindings, w, h, (0.15, 0.35, 0.6, 0.6)))
        control = child(play, own)
        control["components"].append({"type": name + "_Drop", name: f"Canvas/GamePlay/{own}"})
        custom["children"].append(obj(name, [x - W / 2, y - H / 2, 0], components=[
            rect(w, h), image([1, 1, 1, 0.25]), {"type": name + "_Drag", name: f"Canvas/Customization/{name}"}],
            children=[label("Label", [0, 0, 0], caption, w, h, 18)]))
    # A grid under everything to line the controls up, and the button that puts them all back.
    custom["children"].insert(0, obj("Grid", [0, 0, 0], components=[
        {"type": "LayoutGrid", "snapLabel": "Canvas/Customization/Snap/Label"}]))
    custom["components"].append({"type": "LayoutReset"})
    custom["children"] += [
        button("ResetLayout", [0, -150, 0], "Reset layout", [call("Canvas/Customization", "LayoutReset", "ResetLayout")]),
        button("Snap", [0, -220, 0], "SNAP: OFF", [call("Canvas/Customization/Grid", "LayoutGrid", "ToggleSnap")])]
    return sc


# ---- first-run hint over the play controls ----------------------------------------------------------
HINT_CAPTIONS = {"Fire": "Fire", "Zoom": "Aim", "GunChange": "Next weapon", "GunPickup": "Take a weapon",
                 "GunDrop": "Drop the weapon", "Jump": "Jump", "Movement": "Move", "Reload": "Reload", "Run": "Run",
                 "Crouch": "Crouch", "Gernade": "Throw a grenade"}


def add_controls_hint(sc):
    """An overlay over the play panel's controls, shown the first time a level is played: a callout over each
    on-screen control (it follows the control to its saved place) and a line saying a tap carries on. It
    lets every press through, so the tap that dismisses it also plays."""
    # In the play panel, on top of its controls: it goes with the panel when a pause or an end panel
    # takes its place, and comes back with it.
    play = child(next(o for o in sc["objects"] if o["name"] == "Canvas"), "GamePlay")
    controls, callouts = [], []
    for name, _, _, _, w, h in PLAY_CONTROLS:
        controls.append("Canvas/GamePlay/" + PLAY_BUTTON_NAMES.get(name, name))
        caption = label("Caption", [0, h / 2 + 16, 0], HINT_CAPTIONS[name], 200, 28, 20, (1, 0.9, 0.5))
        caption["components"][0]["keepOnScreen"] = True  # above a control at the top edge too
        callouts.append(obj(name, [0, 0, 0], components=[rect(w, h), image([1, 0.82, 0.2, 0.3], False)],
                            children=[caption]))
    # Four layout sizes across, so it shades a screen of any shape.
    play["children"].append(obj("ControlsHint", [W / 2, H / 2, 0], components=[
        rect(4 * W, 4 * H), image([0, 0, 0, 0.35], False),
        {"type": "ControlsHint", "controls": controls,
         "callouts": [f"Canvas/GamePlay/ControlsHint/{c['name']}" for c in callouts]}],
        children=[label("Title", [0, 120, 0], "YOUR CONTROLS", 700, 60, 40, (1, 0.82, 0.2)),
                  label("Note", [0, 70, 0], "Tap anywhere to play.", 900, 40, 24),
                  label("Layout", [0, 30, 0], "Pause > Settings > Controls moves them.", 900, 36, 20,
                        (0.8, 0.85, 0.9))] + callouts))
    return sc


# ---- touch play ----------------------------------------------------------------------------------------
# What each play control holds while a finger is on it: the framework player's own key, so a finger does
# exactly what the key does (Movement is the pad: W A S D). Fire, Jump, GunChange and Gernade act on a tap
# through their click bindings.
PLAY_TOUCH_KEYS = {"Zoom": "Fire2", "GunPickup": "f", "GunDrop": "t", "Reload": "r", "Run": "left shift",
                   "Crouch": "c"}


def add_touch_controls(sc):
    """The touch package's controls on the play panel: a key button on each control above, the movement pad,
    and a look area over the right of the screen, under every button (a finger there turns the view)."""
    ui = next(o for o in sc["objects"] if o["name"] == "Canvas")
    play = child(ui, "GamePlay")
    for name, key in PLAY_TOUCH_KEYS.items():
        child(play, name)["components"].append({"type": "TouchButton", "key": key})
    child(play, "Movement")["components"].append({"type": "TouchPad", "deadZone": 0.25})
    play["children"].insert(0, obj("LookArea", [W * 0.68, H / 2, 0], components=[
        rect(W * 0.64, H), {"type": "TouchLook", "sensitivity": 0.15}]))
    # Keyboard and mouse play keeps a clear screen: the controls, the look area and the hint that explains
    # them show only in touch play (the HUD texts stay in both).
    touch_only = ["LookArea", "ControlsHint"] + [PLAY_BUTTON_NAMES.get(c[0], c[0]) for c in PLAY_CONTROLS]
    play.setdefault("components", []).extend(
        {"type": "TouchPlayOnly", "controls": f"Canvas/GamePlay/{name}"} for name in touch_only)
    return sc


# ---- voice lines ------------------------------------------------------------------------------------------
# Level 1's radio lines: (clip, seconds after the previous line; the first counts from the level's start).
# PlayVoice's chain always runs through all seven lines, so all seven are set (a missing one would stop
# the chain with a missing-reference line); the last four come while the fight goes on.
LEVEL1_VOICE = [("voice_2", 2.0), ("voice_4", 5.0), ("voice_5", 4.0), ("voice_6", 8.0), ("voice_3", 10.0),
                ("voice_7", 12.0), ("voice_5", 14.0)]


def add_voice_lines(sc):
    """A PlayVoice in level 1 that switches its inactive lines on one after another; each line's
    AudioSource plays as it wakes."""
    levels = next(o for o in sc["objects"] if o["name"] == "Levels")
    level1 = child(levels, "Level 1")
    voice = {"type": "PlayVoice"}
    lines = []
    for i, (clip, wait) in enumerate(LEVEL1_VOICE, 1):
        voice[f"Sound{i}"] = f"Levels/Level 1/Voice/Line {i}"
        voice[f"waitForSound{i}"] = wait
        lines.append(obj(f"Line {i}", active=False, components=[
            {"type": "AudioSource", "clip": clip, "volume": 0.9, "playOnAwake": True}]))
    level1["children"].append(obj("Voice", components=[voice], children=lines))
    return sc


# ---- things to take ----------------------------------------------------------------------------------------
def add_items(sc):
    """Level 1 has a field dressing and a box of rounds to take: the player's view looks for them, the use
    key (E) or the on-screen use button takes them into the player's inventory (I shows it)."""
    objects = sc["objects"]
    objects.append(obj("Input", components=[{"type": "InputManager", "_useMobileInput": False}]))
    player_obj = next(o for o in objects if o["name"] == "Player")
    player_obj["components"] += [
        {"type": "Inventory", "slotCount": 4, "screen": "Canvas/InventoryScreen",
         "slotTexts": [f"Canvas/InventoryScreen/Slot {i}" for i in range(1, 5)]},
        {"type": "AmmoCheck", "neededAmmoName": "Rounds"},
        # Weapon pick-ups put the framework's weapons in the hands through it.
        {"type": "WeaponManager",
         "weapons": [f"Player/Eyes/{g}" for g in ("Ak47", "Pistol", "M416", "Mp5", "ShotGun", "Sniper")]}]
    # The use button starts hidden (keyboard play never shows it), so UseObjects is handed it here.
    child(player_obj, "Eyes")["components"] += [
        {"type": "UseObjects", "distance": 2.0, "useButton": "Canvas/UseButton"},
        {"type": "UseTooltip", "view": "Player/Eyes", "tooltip": "Canvas/ItemTooltip"}]
    ui = next(o for o in objects if o["name"] == "Canvas")
    # Just above the play panel, so the pause, settings and layout panels are drawn over them.
    above_play = next(i for i, o in enumerate(ui["children"]) if o["name"] == "GamePlay") + 1
    ui["children"][above_play:above_play] = [
        obj("UseCursor", [W / 2, H / 2 - 50, 0], components=[rect(320, 40)], children=[
            label("Label", [0, 0, 0], "", 320, 40, 24, (1, 0.95, 0.6))]),
        button("UseButton", [W - 310, 470, 0], "USE", [], 90, 70, active=False),
        obj("ItemTooltip", [W / 2, 200, 0], active=False, components=[rect(420, 110), image([0, 0, 0, 0.7], False),
                                                                      {"type": "Tooltip"}],
            children=[label("Text", [0, 0, 0], "", 400, 100, 22)]),
        obj("InventoryScreen", [W / 2, H / 2, 0], active=False, components=[rect(420, 260), image([0, 0, 0, 0.8])],
            children=[label("Title", [0, 100, 0], "CARRIED", 400, 40, 28)] +
            [label(f"Slot {i}", [0, 80 - 45 * i, 0], "", 400, 40, 22) for i in range(1, 5)]),
    ]
    level1 = child(next(o for o in objects if o["name"] == "Levels"), "Level 1")
    # Hovering at eye height straight ahead of the spawn point, the rounds behind the dressing; their
    # colliders are triggers, so they never block the way out of the spawn.
    for name, z, title, desc, kind, ammo in [
            ("Field Dressing", -15.6, "Field dressing", "Stops the bleeding.", 3, 0),
            ("Rounds", -15.2, "Rounds", "A box of 30 rounds.", 2, 30)]:
        level1["children"].append(obj(name, [0, 1.6, z], tag="Item", scale=[0.3, 0.3, 0.2], components=[
            {"type": "MeshRenderer", "mesh": "cube", "materials": ["gun_metal"]},
            {"type": "BoxCollider", "isTrigger": True},
            {"type": "Item", "id": 1 if kind == 3 else 2, "title": title, "description": desc,
             "itemType": kind, "ammo": ammo}]))
    # A rifle on a crate at the spawn's right hand: look down at it and use it, or pick it up (F).
    level1["children"] += [
        box("Weapon Crate", [1.4, 0.4, -17], [0.8, 0.8, 0.8], "crate"),
        {"template": "WeaponOnGround", "name": "Rifle On Crate", "position": [1.4, 0.93, -17], "rotation": [0, 20, 0],
         "overrides": [{"component": "WeaponPickup", "fields": {
             "weaponName": "M416", "description": "Assault rifle: 30 rounds a magazine."}}]}]
    return sc


# ---- the player's settings page ------------------------------------------------------------------------
def add_settings_page(sc):
    """The "Look & keys" page, opened from the match's settings panel (under Controls); the player's control
    opacity and size on the play controls, the use button and the layout panel's copies."""
    opener = settings_page.add_page(sc, "Canvas", "Manager", "Canvas/Settings")
    panel = settings_page.find(sc["objects"], "Canvas/Settings")
    child(panel, "Back")["position"] = [0, -150, 0]
    panel["children"].append(button("LookKeys", [0, -80, 0], "Look & keys", [opener]))
    controls = [f"Canvas/GamePlay/{PLAY_BUTTON_NAMES.get(c[0], c[0])}" for c in PLAY_CONTROLS]
    controls += ["Canvas/UseButton"] + [f"Canvas/Customization/{c[0]}" for c in PLAY_CONTROLS]
    settings_page.add_appearance(sc, "Manager", controls)
    return sc


if __name__ == "__main__":
    text_out = json.dumps(add_video_notices(add_settings_page(add_controls_hint(add_items(add_voice_lines(add_touch_controls(
        add_layout_controls(scene()))))))), indent=1)
    level_table.check_or_write([(OUT, text_out + "\n")], sys.argv, ASSETS)
    if "--check" not in sys.argv:
        print(f"wrote {OUT} ({len(LEVELS)} levels)")
