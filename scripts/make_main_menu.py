#!/usr/bin/env python3
"""Writes the "MainMenu" scene (assets/scenes/main_menu.json), its templates
and its generated pictures. The scene is long and regular (a level button for
each row of assets/levels.json, shop cards, notices), so it is written from
this description; edit this file or the level table and run it again rather
than editing the JSON by hand.

    python3 scripts/make_main_menu.py [--assets DIR]   # writes under DIR (default assets/)
    python3 scripts/make_main_menu.py --check          # exit 1 if a written file is out of step
"""
import json
import math
import struct
import sys
import zlib
from pathlib import Path

import level_table
import make_figures
import play_controls
import settings_page

ROOT = str(level_table.assets_dir(sys.argv, Path(__file__).resolve().parent.parent / "assets"))
TABLE = level_table.load(ROOT)
OUTPUTS = []  # (path, text or bytes): everything this script writes, or compares with --check
W, H = 1280, 720  # layout size; the ad banner uses the same layout

# ---- colours ---------------------------------------------------------------
WHITE = [1, 1, 1, 1]
DIM = [0.75, 0.78, 0.82, 1]
DARK = [0.06, 0.07, 0.09, 1]
PANEL = [0.11, 0.13, 0.17, 1]
CARD = [0.17, 0.2, 0.26, 1]
ORANGE = [0.95, 0.55, 0.1, 1]
GREEN = [0.2, 0.66, 0.3, 1]
BLUE = [0.2, 0.45, 0.85, 1]
RED = [0.78, 0.2, 0.18, 1]
GREY = [0.32, 0.35, 0.4, 1]
GOLD = [1, 0.82, 0.2, 1]
SHADE = [0, 0, 0, 0.6]

MENU = "MenuManager"


def call(component, operation, argument=None, target=MENU):
    b = {"target": target, "component": component, "operation": operation}
    if argument is not None:
        b["argument"] = argument
    return b


def ui(op, arg=None):
    return call("MainMenuUI", op, arg)


def shop(op, arg=None):
    return call("DeductionMoney", op, arg)


def sel(op, arg=None):
    return call("LevelSelection", op, arg)


CLICK = ui("PlaySound")


def rect(w, h):
    return {"type": "RectTransform", "width": w, "height": h}


def image(color, sprite=None, raycast=True):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    return c


def label(name, text, x, y, w, h, size=22, color=WHITE, align=4, active=True):
    o = {"name": name, "position": [x, y, 0], "components": [
        rect(w, h), {"type": "Text", "text": text, "fontSize": size, "color": color, "alignment": align}]}
    if not active:
        o["active"] = False
    return o


def box(name, x, y, w, h, color, children=(), active=True, sprite=None, raycast=True, components=()):
    o = {"name": name, "position": [x, y, 0],
         "components": [rect(w, h), image(color, sprite, raycast)] + list(components)}
    if children:
        o["children"] = list(children)
    if not active:
        o["active"] = False
    return o


def group(name, x, y, children=(), active=True):
    o = {"name": name, "position": [x, y, 0]}
    if children:
        o["children"] = list(children)
    if not active:
        o["active"] = False
    return o


def button(name, text, x, y, w, h, color, calls, size=24, active=True, interactable=True,
           children=(), components=()):
    """A copy of the MenuButton template: a coloured plate with a label."""
    o = {"template": "MenuButton", "name": name, "position": [x, y, 0], "overrides": [
        {"component": "RectTransform", "fields": {"width": w, "height": h}},
        {"component": "Image", "fields": {"color": color}},
        {"component": "Button", "fields": {"onClick": calls, "interactable": interactable}},
        {"object": "Label", "component": "RectTransform", "fields": {"width": w, "height": h}},
        {"object": "Label", "component": "Text", "fields": {"text": text, "fontSize": size}},
    ]}
    if children:
        o["children"] = list(children)
    if components:
        o["components"] = list(components)
    if not active:
        o["active"] = False
    return o


def back(path):
    """Escape or pad B on a panel presses the button at `path`, its own way back."""
    return {"type": "UiBack", "button": "Canvas/" + path}


def dialog(name, x, y, w, h, color, children=(), active=True, components=()):
    """A dialog card over a full-screen shade: the shade is the dialog's own element (four layout sizes
    across, so it covers a window of any shape) and takes every press outside the card, so the panel
    below shows dimmed and nothing on it can be pressed while the dialog is open. The card is its first
    child; the dialog's own children keep their places (offsets from the centre)."""
    card = box("Card", 0, 0, w, h, color)
    return box(name, x, y, 4 * W, 4 * H, SHADE, children=[card] + list(children), active=active,
               components=list(components))


def panel_title(text, y=640):
    return label("Title", text, 0, y - 360, 900, 60, size=40, color=GOLD)


# ---- pictures ------------------------------------------------------------------
def write_png(name, size, pixel):
    rows = b""
    for y in range(size):
        rows += b"\x00"
        for x in range(size):
            rows += bytes(int(max(0, min(1, c)) * 255) for c in pixel(x / (size - 1), 1 - y / (size - 1)))
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    OUTPUTS.append((Path(ROOT, "sprites", name + ".png"), png))


def padlock(tint):
    def px(u, v):
        # Shackle: a ring above the body.
        d = math.hypot(u - 0.5, v - 0.62)
        if v > 0.62 and 0.17 < d < 0.26:
            return [0.85, 0.87, 0.9, 1]
        if 0.22 < u < 0.78 and 0.12 < v < 0.6:
            hole = math.hypot(u - 0.5, v - 0.4) < 0.07 or (0.47 < u < 0.53 and 0.22 < v < 0.4)
            return [0.1, 0.1, 0.12, 1] if hole else tint + [1]
        return [0, 0, 0, 0]
    return px


def disc(color, ring):
    def px(u, v):
        d = math.hypot(u - 0.5, v - 0.5)
        if d < 0.36:
            return color + [1]
        if d < 0.46:
            return ring + [1]
        return [0, 0, 0, 0]
    return px


def medkit(u, v):
    if 0.1 < u < 0.9 and 0.15 < v < 0.85:
        if (0.42 < u < 0.58 and 0.28 < v < 0.72) or (0.26 < u < 0.74 and 0.42 < v < 0.58):
            return [0.85, 0.1, 0.1, 1]
        return [0.95, 0.95, 0.95, 1]
    return [0, 0, 0, 0]


def grenade(u, v):
    if math.hypot(u - 0.5, (v - 0.42) * 0.9) < 0.3:
        return [0.25, 0.45, 0.2, 1] if (int(u * 8) + int(v * 8)) % 2 else [0.3, 0.52, 0.24, 1]
    if 0.42 < u < 0.62 and 0.7 < v < 0.85:
        return [0.6, 0.6, 0.62, 1]
    return [0, 0, 0, 0]


def chest(u, v):
    if 0.1 < u < 0.9 and 0.15 < v < 0.75:
        if 0.45 < u < 0.55 and 0.38 < v < 0.52:
            return [1, 0.85, 0.2, 1]
        if abs(v - 0.5) < 0.03:
            return [0.35, 0.2, 0.08, 1]
        return [0.62, 0.38, 0.16, 1] if int(u * 10) % 3 else [0.5, 0.3, 0.12, 1]
    return [0, 0, 0, 0]


def bullets(u, v):
    for cx in (0.3, 0.5, 0.7):
        if abs(u - cx) < 0.07 and 0.15 < v < 0.65:
            return [0.8, 0.62, 0.2, 1]
        if math.hypot((u - cx) / 0.07, (v - 0.65) / 0.18) < 1 and v >= 0.65:
            return [0.72, 0.45, 0.25, 1]
    return [0, 0, 0, 0]


def make_pictures():
    write_png("lock", 64, padlock([0.55, 0.58, 0.62]))
    write_png("lock_elite", 64, padlock([0.95, 0.55, 0.1]))
    write_png("lock_royale", 64, padlock([0.25, 0.5, 0.9]))
    write_png("lock_combat", 64, padlock([0.8, 0.22, 0.2]))
    write_png("coin", 64, disc([1, 0.8, 0.15], [0.85, 0.6, 0.05]))
    write_png("medkit", 64, medkit)
    write_png("grenade", 64, grenade)
    write_png("chest", 64, chest)
    write_png("bullets", 64, bullets)


# ---- materials and 3D figures --------------------------------------------------------
MATERIALS = {
    "menu_floor": [0.22, 0.24, 0.2, 1], "menu_wall": [0.3, 0.28, 0.26, 1], "menu_crate": [0.55, 0.4, 0.22, 1],
    "menu_skin": [0.86, 0.68, 0.52, 1], "menu_boots": [0.12, 0.1, 0.08, 1], "menu_gun": [0.15, 0.15, 0.16, 1],
    "menu_green_hole": [0.2, 0.95, 0.35, 1],
    "soldier_olive": [0.33, 0.4, 0.22, 1], "soldier_desert": [0.7, 0.6, 0.4, 1], "soldier_urban": [0.35, 0.38, 0.45, 1],
    "soldier_red": [0.6, 0.15, 0.12, 1], "soldier_black": [0.12, 0.12, 0.14, 1],
}
SOLDIERS = ["soldier_olive", "soldier_desert", "soldier_urban", "soldier_red", "soldier_black"]


def make_materials():
    for name, color in MATERIALS.items():
        OUTPUTS.append((Path(ROOT, "materials", name + ".json"), json.dumps({"color": color}) + "\n"))


def part(name, mesh, pos, scale, material, rotation=None):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "mesh": mesh, "materials": [material]}]}
    if rotation:
        o["rotation"] = rotation
    return o


def soldier(name, index, pos, active=True, yaw=180):
    o = {"template": "MenuSoldier", "name": name, "position": pos, "rotation": [0, yaw, 0], "overrides": []}
    mat = SOLDIERS[index]
    for p in make_figures.UNIFORM_PARTS:  # the figure itself comes from scripts/make_figures.py
        o["overrides"].append({"object": p, "component": "MeshRenderer", "fields": {"materials": [mat]}})
    if not active:
        o["active"] = False
    return o


# ---- the panels ----------------------------------------------------------------------
def anchored(o, ax, ay):
    """Keeps `o` at its distance from the screen point (ax, ay) (fractions of the width and height) on a
    window of another shape than the layout, so the menu's corners stay in the window's corners."""
    for ov in o.get("overrides", []):
        if ov["component"] == "RectTransform" and "object" not in ov:
            ov["fields"].update({"anchorX": ax, "anchorY": ay})
            return o
    next(c for c in o["components"] if c["type"] == "RectTransform").update({"anchorX": ax, "anchorY": ay})
    return o


def top_bar():
    def count(name, sprite, x, text_name):
        return box(name, x, 0, 130, 44, [0, 0, 0, 0.55], raycast=False, children=[
            box("Icon", -44, 0, 36, 36, WHITE, sprite=sprite, raycast=False),
            label(text_name, "0", 18, 0, 84, 40, size=22, color=WHITE, align=3)])
    return group("TopBar", 0, 688, [anchored(c, 1, 1) for c in (
        count("Coins", "coin", 880, "TotalCoins"), count("Health", "medkit", 1020, "TotalHealth"),
        count("Grenades", "grenade", 1160, "TotalGrenades"))])


def main_panel():
    buttons = [
        button("Play", "PLAY", 190, 470, 300, 84, ORANGE, [CLICK, ui("EliteMissionPan")], size=38),
        button("Shop", "SHOP", 190, 380, 300, 64, BLUE, [CLICK, ui("ShopPan"), ui("CoinPan")]),
        button("Weapons", "WEAPONS", 190, 306, 300, 64, BLUE, [CLICK, ui("InventoryPan"), ui("Ak47Pan")]),
        button("Characters", "SOLDIERS", 190, 232, 300, 64, BLUE, [CLICK, ui("SelectTeamPan")]),
        button("DailyBonus", "DAILY BONUS", 190, 158, 300, 64, GREEN, [CLICK, ui("DailyBonusPan")]),
        button("Arena", "LOW POLY ARENA", 190, 84, 300, 64, RED,
               [CLICK, call("LoadSceneButton", "Load", target="Canvas/MainmenuPanel/Arena")],
               components=[{"type": "LoadSceneButton", "sceneName": "Low Poly Arena"}]),
    ]
    small = [("Settings", "SETTINGS", [CLICK, ui("SettingOn")]), ("Info", "HOW TO PLAY", [CLICK, ui("iInfoPanOn")]),
             ("NoAds", "NO ADS", [CLICK, ui("No_Ads_Panel")]), ("Rate", "RATE US", [ui("btn_rate_Now")]),
             ("MoreFun", "MORE GAMES", [ui("btn_More_Fun")]), ("Exit", "EXIT", [CLICK, ui("ExitPan")])]
    for b in buttons:
        anchored(b, 0, 0.5)  # the column keeps to the left edge
    for i, (name, text, calls) in enumerate(small):
        extra = []
        if name == "MoreFun":  # it opens no address: a short note says so, instead of nothing at all
            calls = calls + [call("ButtonNotice", "Show", target="Canvas/MainmenuPanel/MoreFun")]
            extra = [{"type": "ButtonNotice", "notice": "Canvas/MainmenuPanel/MoreFunNotice", "seconds": 3}]
        buttons.append(anchored(button(name, text, 560 + i * 122, 40, 114, 48, GREY, calls, size=16, components=extra),
                                1, 0))
    buttons.append(anchored(box("MoreFunNotice", 560 + 4 * 122, 100, 360, 50, PANEL, active=False, raycast=False,
                                children=[label("Text", "No other games to show yet.", 0, 0, 340, 40, size=18)]), 1, 0))
    return group("MainmenuPanel", 640, 360, [
        # Four layout heights tall: the column reaches the top and bottom of a window of any shape.
        anchored(box("Column", 190 - 640, 0, 380, 4 * H, [0, 0, 0, 0.35], raycast=False), 0, 0.5),
        anchored(label("GameTitle", "LAST OUTPOST", 300 - 640, 230, 520, 70, size=50, color=GOLD, align=3), 0, 0.5),
        anchored(label("Tagline", "hold the line against the horde", 300 - 640, 186, 520, 30, size=20, color=DIM,
                       align=3), 0, 0.5),
        ] + [dict(b, position=[b["position"][0] - 640, b["position"][1] - 360, 0]) for b in buttons])


# The 3D figures of the main menu and of the soldier carousel stand in the world, not on the canvas (the canvas
# scaler would move and scale them with the layout: at 960x720 the soldier was carried out of view); each
# stage comes and goes with its panel (ActiveWith on the World object).
def menu_stage():
    return {"name": "MenuStage", "children": [
        soldier("MainMenuCharacter%d" % (n + 1), n, [1.6, 0, 0], active=(n == 0), yaw=200) for n in range(5)]}


def team_stage():
    stage = {"name": "TeamStage", "active": False, "children": []}
    for n in range(5):
        stage["children"].append(soldier("Character%d" % (n + 1), n, [0, 0, 0], active=(n == 0)))
        hole = part("GreenHole%d" % (n + 1), "sphere", [0, 0.01, 0], [1.4, 0.02, 1.4], "menu_green_hole")
        if n:
            hole["active"] = False
        stage["children"].append(hole)
    return stage


def mission_screen():
    tabs, panels = [], []
    for i, mode in enumerate(TABLE["modes"]):
        name, tab, title, color = mode["panel"], mode["tab"], mode["title"], mode["color"]
        op = name.replace("Panel", "Pan")
        tabs.append(button(tab, title, -450 + i * 250, 200, 236, 56, color, [CLICK, ui(op)], size=20))
        grid = []
        rows = level_table.mode_levels(TABLE, mode["name"])
        # Two rows of four; a longer mode widens its rows to six before it starts a third.
        cols = min(6, max(4, (len(rows) + 1) // 2))
        step = min(220, 1000 // cols)
        for k, row in enumerate(rows):
            n = row["number"]
            grid.append({"template": "LevelButton", "name": "Level%d" % n,
                         "position": [-(cols - 1) * step // 2 + (k % cols) * step, 50 - (k // cols) * 170, 0],
                         "overrides": [
                             {"component": "Image", "fields": {"color": color}},
                             {"component": "Button", "fields": {"onClick": [CLICK, sel("btnSelectLevel", n)]}},
                             {"object": "Number", "component": "Text", "fields": {"text": str(n)}}]})
        panels.append(group(name, 0, 0, grid, active=(i == 0)))
    start = start_mission()
    return box("MissionsPanel", 640, 360, W, H, DARK, active=False, components=[back("MissionsPanel/Back")], children=[
        panel_title("SELECT MISSION")] + tabs + panels + [
        button("Arena", "DEATHMATCH ARENA", -450 + len(TABLE["modes"]) * 250 + 80, 200, 260, 56, GREEN,
               [CLICK, sel("TDMMode"), call("ButtonNotice", "Show", target="Canvas/MissionsPanel/Arena")], size=18,
               components=[{"type": "ButtonNotice", "notice": "Canvas/MissionsPanel/DeathmatchSign"}]),
        button("Back", "BACK", -540, -310, 160, 56, GREY, [CLICK, sel("btn_back")]),
        start, starting_sign("DeathmatchSign", "DEATHMATCH", "Starting the arena: survive %d s; the fallen come back."
                             % TABLE["arena"]["objective"]["seconds"])])


def starting_sign(name, title, text):
    """The sign over the mission screen while a level loads after its button's wait (the deathmatch button waits
    2 s, START 3 s): it says the press was taken, and it catches the pointer, so no other level or BACK can be
    chosen in the meantime."""
    return box(name, 0, 0, W, H, [0, 0, 0, 0.85], active=False, children=[
        label("Title", title, 0, 40, 900, 70, size=52, color=GOLD),
        label("Text", text, 0, -20, 1000, 40, size=24),
        label("Wait", "Starting...", 0, -70, 600, 36, size=22, color=DIM)])


def start_mission():
    missions, infos = [], []
    for row in sorted(TABLE["levels"], key=lambda r: r["number"]):
        n, mode = row["number"], level_table.mode_of(TABLE, row)
        missions.append(group("Mission%d" % n, 0, 0, [
            label("Name", "MISSION %d" % n, 0, 150, 600, 60, size=44, color=GOLD),
            label("Mode", mode["title"], 0, 104, 600, 36, size=22, color=DIM),
            # What ends the level, made from its kind and numbers, as the level's HUD says it.
            label("Goal", level_table.objective_text(row), 0, 60, 600, 40, size=30, color=WHITE)], active=False))
        if mode["info_panels"]:
            infos.append(group("Info%d" % n, 0, 0, [
                label("Text", row["info"], 0, 10, 640, 60, size=22, color=WHITE)], active=False))
    return box("StartMission", 0, 0, W, H, SHADE, active=False,
               components=[{"type": "Animator"}, back("MissionsPanel/StartMission/Card/Back")], children=[
        box("Card", 0, 0, 720, 460, PANEL, children=[group("Missions", 0, 0, missions), group("Infos", 0, 0, infos),
                         label("Reward", "Each kill pays 100 to 199 coins", 0, -40, 600, 36, size=20, color=DIM),
                         button("Start", "START", 120, -160, 220, 70, ORANGE,
                                [CLICK, sel("startDialog"), sel("playbutton"),
                                 call("ButtonNotice", "Show", target="Canvas/MissionsPanel/StartMission/Card/Start")],
                                size=30, components=[{"type": "ButtonNotice",
                                                      "notice": "Canvas/MissionsPanel/StartMission/Starting"}]),
                         button("Back", "BACK", -140, -160, 180, 70, GREY, [CLICK, sel("btn_back")])]),
        starting_sign("Starting", "GET READY", "The mission starts in a moment.")])


# BuyButton.ItemType, by number: what each pack button sells.
ITEM_TYPES = ["MedKit_2", "MedKit_3", "MedKit_4", "Grenades_2", "Grenades_3", "Grenades_4",
              "Bullets_200", "Bullets_300", "Bullets_400"]


def pack_card(name, sprite, title, price, x, item):
    return box(name, x, 20, 220, 260, CARD, children=[
        box("Icon", 0, 60, 90, 90, WHITE, sprite=sprite, raycast=False),
        label("What", title, 0, -20, 200, 40, size=24),
        button("Buy", "%d" % price, 0, -90, 180, 56, GREEN, [CLICK, shop("DeductCoin", price)],
               children=[box("Coin", -70, 0, 28, 28, WHITE, sprite="coin", raycast=False)],
               components=[{"type": "BuyButton", "itemtype": ITEM_TYPES.index(item), "DefaultText": "%d" % price}])])


def free_card(name, sprite, title, timer_type, press, watch, grant, notice, x):
    calls = [call(timer_type, press, target="Canvas/ShopPanel/%s/Free/Watch" % name), shop(watch), ui(grant)]
    if notice:
        calls.append(ui(notice))
    return box("Free", x, 20, 220, 260, [0.22, 0.18, 0.1, 1], children=[
        box("Icon", 0, 60, 90, 90, WHITE, sprite=sprite, raycast=False),
        label("What", title, 0, -20, 200, 40, size=22, color=GOLD),
        button("Watch", "WATCH ADS", 0, -90, 190, 56, ORANGE, calls, size=20, components=[
            {"type": timer_type, "chestTimer": "Canvas/ShopPanel/%s/Free/Watch/Label" % name}])])


def shop_panel():
    tabs = [("CoinTab", "COINS", "CoinPan"), ("HealthTab", "HEALTH", "HealthPan"),
            ("GrenadeTab", "GRENADES", "GrenadePan"), ("BulletsTab", "BULLETS", "BulletsPan")]
    tab_buttons = [button(n, t, -390 + i * 200, 200, 188, 56, BLUE, [CLICK, ui(op)], size=22)
                   for i, (n, t, op) in enumerate(tabs)]
    coin = group("CoinPanel", 0, 0, [
        free_card("CoinPanel", "coin", "+1000 COINS", "TimerCoin", "ButtonClick2", "WatchAddforCoin",
                  "OnClickBuyButton", "Thousndcoin", -130),
        box("Earn", 130, 20, 220, 260, CARD, children=[
            box("Icon", 0, 60, 90, 90, WHITE, sprite="chest", raycast=False),
            label("What", "MORE COINS", 0, -20, 200, 40, size=22),
            button("How", "HOW?", 0, -90, 180, 56, GREEN, [CLICK, ui("OnClickBuyCoinsBtn")])]),
        box("CoinOffer", 0, 0, 640, 380, PANEL, active=False, components=[back("ShopPanel/CoinPanel/CoinOffer/Cross")],
            children=[
            label("Title", "EARNING COINS", 0, 140, 600, 50, size=34, color=GOLD),
            label("Text", "Every kill in a mission pays 100 to 199 coins.\nA video pays 1000 coins every 4 hours.\n"
                  "The daily chest gives 100 coins, a health kit and a grenade.", 0, 10, 580, 180, size=22),
            button("Cross", "X", 280, 150, 56, 56, RED, [CLICK, ui("cross")])])])
    health = group("HealthPanel", 0, 0, [
        pack_card("Pack2", "medkit", "2 HEALTH KITS", 5000, -390, "MedKit_2"),
        pack_card("Pack3", "medkit", "3 HEALTH KITS", 7000, -130, "MedKit_3"),
        pack_card("Pack4", "medkit", "4 HEALTH KITS", 10000, 130, "MedKit_4"),
        free_card("HealthPanel", "medkit", "+1 HEALTH KIT", "TimerHealth", "ButtonClick", "WatchAddforHealth",
                  "OnClickBuyHealth", "OneHEALTH", 390)], active=False)
    grenades = group("GrenadePanel", 0, 0, [
        pack_card("Pack2", GRENADE_PICTURE, "2 GRENADES", 5000, -390, "Grenades_2"),
        pack_card("Pack3", GRENADE_PICTURE, "3 GRENADES", 7000, -130, "Grenades_3"),
        pack_card("Pack4", GRENADE_PICTURE, "4 GRENADES", 10000, 130, "Grenades_4"),
        free_card("GrenadePanel", GRENADE_PICTURE, "+1 GRENADE", "ButtonTimerScript", "ButtonClick", "WatchAddforGrendae",
                  "OnClickBuyGrenade", "OneGrenade", 390)], active=False)
    bullets = group("BulletsPanel", 0, 0, [
        pack_card("Pack200", "bullets", "200 BULLETS", 5000, -390, "Bullets_200"),
        pack_card("Pack300", "bullets", "300 BULLETS", 7000, -130, "Bullets_300"),
        pack_card("Pack400", "bullets", "400 BULLETS", 10000, 130, "Bullets_400"),
        free_card("BulletsPanel", "bullets", "+1 BULLET", "BulletTimer", "ButtonClick3", "WatchAddforBullets",
                  "OnClickBuyBullets", None, 390)], active=False)
    return box("ShopPanel", 640, 360, W, H, DARK, active=False, components=[back("ShopPanel/Close")], children=[
        panel_title("SHOP"), *tab_buttons, coin, health, grenades, bullets,
        button("Close", "BACK", -540, -310, 160, 56, GREY, [CLICK, ui("ShopBacktoMainMenuPan")])])


WEAPONS = [  # info panel, list label, buy field, equipped field, price, stats
    ("Ak47InfoPanel", "AK-47", None, None, 0, "Damage 32   Fire rate 600/min   Magazine 30"),
    ("MachineGunInfoPanel", "MACHINE GUN", "MachineBuy", "MachineEquiped", 5000,
     "Damage 22   Fire rate 900/min   Magazine 40"),
    ("PistolInfoPanel", "PISTOL", "PistolBuy", "PistolEquiped", 1000, "Damage 18   Fire rate 300/min   Magazine 12"),
    ("M416InfoPanel", "M416", "M416Buy", "M416Equiped", 4000, "Damage 28   Fire rate 750/min   Magazine 30"),
    ("ShotgunInfoPanel", "SHOTGUN", "ShotgunBuy", "ShotgunEquiped", 7000, "Damage 8 x 9   Fire rate 70/min   Shells 8"),
    ("SniperInfoPanel", "SNIPER", "SniperBuy", "SniperEquiped", 8000, "Damage 120   Fire rate 40/min   Magazine 5"),
]
INFO_OPS = ["Ak47Pan", "MachineGunPan", "PistolPan", "M416Pan", "ShotgunPan", "Sniper"]

# ---- the weapons' pictures ------------------------------------------------------------------
# Drawn from each weapon's model by the game's renderer (scripts/make_weapon_meshes.py writes the models
# and their picture scenes, build/weapon_pictures draws assets/sprites/weapon_*.png); 512 x 192 for the guns,
# 192 x 192 for the grenade.
WEAPON_PICTURES = {"Ak47InfoPanel": "weapon_ak47", "MachineGunInfoPanel": "weapon_mp5",
                   "PistolInfoPanel": "weapon_pistol", "M416InfoPanel": "weapon_m416",
                   "ShotgunInfoPanel": "weapon_shotgun", "SniperInfoPanel": "weapon_sniper"}
GRENADE_PICTURE = "weapon_grenade"


def weapon_picture(info):
    """The gun of a weapon information panel, between its name and its numbers."""
    return box("Gun", 0, 42, 480, 180, WHITE, sprite=WEAPON_PICTURES[info], raycast=False)



def inventory_panel():
    rows, infos = [], []
    for i, (info, title, buy, equipped, price, stats) in enumerate(WEAPONS):
        rows.append(button("Pick%d" % i, title, -440, 170 - i * 72, 280, 60, BLUE, [CLICK, ui(INFO_OPS[i])], size=22))
        kids = [label("Name", title, 0, 150, 600, 60, size=44, color=GOLD),
                weapon_picture(info),
                label("Stats", stats, 0, -60, 600, 40, size=22, color=DIM)]
        if buy:
            kids.append(button(buy, "BUY  %d" % price, 0, -150, 240, 64, GREEN, [CLICK, shop("DeductCoin", price)],
                               children=[box("Coin", -95, 0, 28, 28, WHITE, sprite="coin", raycast=False)]))
            kids.append(box(equipped, 0, -150, 240, 64, [0.1, 0.35, 0.15, 1], active=False, children=[
                label("Label", "EQUIPPED", 0, 0, 240, 64, size=24)]))
        else:
            kids.append(box("Owned", 0, -150, 240, 64, [0.1, 0.35, 0.15, 1], children=[
                label("Label", "EQUIPPED", 0, 0, 240, 64, size=24)]))
        infos.append(box(info, 180, -10, 700, 480, CARD, children=kids, active=(i == 0)))
    return box("InventoryPanel", 640, 360, W, H, DARK, active=False, components=[back("InventoryPanel/Back")],
               children=[
        panel_title("WEAPONS"), *rows, *infos,
        button("Back", "BACK", -540, -310, 160, 56, GREY, [CLICK, ui("BacktoMainMenuPan")])])


def select_team_panel():
    names = ["RANGER", "SCOUT", "TROOPER", "RAIDER", "SHADOW"]
    return box("SelectTeamPanel", 640, 360, W, H, [0, 0, 0, 0], active=False,
               components=[back("SelectTeamPanel/Back")], children=[
        panel_title("CHOOSE YOUR SOLDIER"),
        label("Names", " - ".join(names), 0, -230, 900, 40, size=22, color=DIM),
        button("Previous", "<", -330, 0, 90, 90, BLUE, [CLICK, ui("BackwardCharacterCheck", 1)], size=44),
        button("Next", ">", 330, 0, 90, 90, BLUE, [CLICK, ui("ForwareCharacterCheck", 1)], size=44),
        button("Select", "SELECT", 0, -290, 240, 64, ORANGE, [CLICK, ui("CharacterSelect")], size=28),
        button("Back", "BACK", -540, -310, 160, 56, GREY, [CLICK, ui("BacktoMainMenuPan")])])


def daily_bonus_panel():
    def chest_card(name, title, kind, wait, x, note):
        return box(name + "Card", x, 0, 300, 400, CARD, children=[
            label("Title", title, 0, 160, 280, 40, size=28, color=GOLD),
            box("Icon", 0, 40, 140, 140, WHITE, sprite="chest", raycast=False),
            label("Gift", "100 coins, 1 health kit, 1 grenade", 0, -60, 290, 40, size=15, color=DIM),
            button(name, "OPEN", 0, -130, 220, 64, GREEN,
                   [CLICK, call(kind, "ChestClick", target="Canvas/DaiyBonusPanel/%sCard/%s" % (name, name))],
                   components=[{"type": kind, "MsToWait": wait,
                                "ChestTimer": "Canvas/DaiyBonusPanel/%sCard/%s/Label" % (name, name)}]),
            label("Note", note, 0, -182, 280, 30, size=16, color=DIM)])
    return box("DaiyBonusPanel", 640, 360, W, H, DARK, active=False, components=[back("DaiyBonusPanel/Back")],
               children=[
        panel_title("DAILY BONUS"),
        chest_card("DailyChest", "DAILY CHEST", "DailyReward", 86400000, -180, "once a day"),
        chest_card("BonusChest", "WELCOME GIFT", "DailyReward1", 5000, 180, "once per visit"),
        button("Back", "BACK", -540, -310, 160, 56, GREY, [CLICK, ui("BacktoMainMenuPan")])])


def settings_panel():
    def quality(name, text, op, x, marker, on):
        return button(name, text, x, 100, 200, 60, BLUE, [CLICK, call("SetQualityLevel", op)], children=[
            box(marker, 0, -42, 160, 8, GOLD, raycast=False, active=on)])
    return dialog("settingPanel", 640, 360, 820, 560, PANEL, active=False, components=[back("settingPanel/Back")],
                  children=[
        label("Title", "SETTINGS", 0, 230, 600, 60, size=40, color=GOLD),
        label("QualityTitle", "GRAPHICS", 0, 165, 600, 36, size=24, color=DIM),
        quality("Low", "LOW", "LowQ", -220, "onl", False),
        quality("Medium", "MEDIUM", "MedQ", 0, "onm", False),
        quality("High", "HIGH", "HighQ", 220, "onh", True),
        label("MusicTitle", "MUSIC", 0, 10, 600, 36, size=24, color=DIM),
        button("MusicOn", "ON", -110, -50, 200, 60, GREEN, [CLICK, ui("SoundOn")]),
        button("MusicOff", "OFF", 110, -50, 200, 60, RED, [CLICK, ui("SoundOff")]),
        button("Controls", "CUSTOMISE CONTROLS", 0, -140, 360, 60, BLUE, [CLICK, ui("CustomizationOn")], size=22),
        button("Back", "BACK", 0, -230, 200, 60, GREY, [ui("SetingBack")])])


# The controls at their places and sizes in play (scripts/play_controls.py, shared with the level's editor).
CONTROLS = play_controls.CONTROLS


def customization_panel():
    controls = []
    for name, text, x, y, w, h in CONTROLS:
        path = "Canvas/customizationPanel/%s" % name
        controls.append(box(name, x - 640, y - 360, w, h, [1, 1, 1, 0.25], children=[
            label("Label", text, 0, 0, w, h, size=18)], components=[
            {"type": name + "_Drag", name: path}]))
    # The grid lines up the controls; it reaches every edge of the screen and lies under everything.
    grid = {"name": "Grid", "position": [0, 0, 0], "components": [
        {"type": "LayoutGrid", "snapLabel": "Canvas/customizationPanel/Snap/Label"}]}
    snap = call("LayoutGrid", "ToggleSnap", target="Canvas/customizationPanel/Grid")
    reset = call("LayoutReset", "ResetLayout", target="Canvas/customizationPanel")
    return box("customizationPanel", 640, 360, 4 * W, 4 * H, [0.05, 0.08, 0.12, 1], active=False, children=[
        grid,
        label("Title", "DRAG THE CONTROLS", 0, 180, 600, 50, size=32, color=GOLD),
        label("Hint", "put each one where your thumbs rest, then save", 0, 140, 600, 30, size=18, color=DIM),
        *controls,
        # In the middle column, clear of every control, as on the level's editor.
        button("Save", "SAVE", 0, -80, 200, 56, GREEN, [ui("CustomizationSave")]),
        button("ResetLayout", "RESET LAYOUT", 0, -150, 220, 50, GREY, [CLICK, reset], size=20),
        button("Snap", "SNAP: OFF", 0, -220, 220, 50, GREY, [CLICK, snap], size=20)],
        components=[{"type": "LayoutReset"}, back("customizationPanel/Save")])


# The keys follow the README's controls table; "Look & keys" rebinds them.
HOW_TO_PLAY = [
    ("KEYBOARD AND MOUSE", "W A S D move, the mouse looks (the game holds it while a level runs), left button fires,\n"
     "right button aims. Space jumps, Shift runs, C crouches, R reloads, G throws a grenade,\n"
     "H uses a health kit, 1-6 draw your weapons (Q steps through them), E uses or picks up,\n"
     "F takes a weapon, T drops it. Esc pauses and resumes."),
    ("GAMEPAD", "Left stick moves, right stick looks, right trigger fires, left trigger aims, A jumps,\n"
     "X reloads, B uses, right shoulder throws a grenade, left shoulder picks up a weapon,\n"
     "Back drops it, Start pauses and resumes."),
    ("TOUCH", "The MOVE pad walks, drag on the right half to look, tap FIRE, JUMP and the other buttons."),
    ("PROGRESS", "Kills pay coins: spend them in the shop on weapons, health kits, grenades and bullets.\n"
     "Finish a mission to open the next one."),
]


def info_panel():
    rows, y = [], 175
    for i, (head, text) in enumerate(HOW_TO_PLAY):
        lines = text.count("\n") + 1
        rows.append(label("Head%d" % (i + 1), head, 0, y, 1000, 26, size=18, color=GOLD))
        y -= 13 + lines * 12
        rows.append(label("Text" if i == 0 else "Text%d" % (i + 1), text, 0, y, 1000, lines * 24, size=17))
        y -= lines * 12 + 20
    return dialog("iInfoPanel", 640, 360, 1060, 600, PANEL, active=False, components=[back("iInfoPanel/Close")],
                  children=[
        label("Title", "HOW TO PLAY", 0, 250, 600, 60, size=40, color=GOLD)] + rows + [
        button("Close", "CLOSE", 0, -255, 200, 60, GREY, [CLICK, ui("iInfoPanOff")])])


def yes_no(name, title, text, yes, no, color):
    return dialog(name, 640, 360, 640, 360, PANEL, active=False, components=[back(name + "/No")], children=[
        label("Title", title, 0, 120, 600, 60, size=36, color=GOLD),
        label("Text", text, 0, 30, 580, 80, size=22),
        button("Yes", "YES", -120, -110, 200, 64, color, yes),
        button("No", "NO", 120, -110, 200, 64, GREY, no)])


def notices():
    items = [("ADSNotAvailable", "NO VIDEO RIGHT NOW", "Try again in a moment."),
             ("InternetNotConnected", "NO CONNECTION", "Connect to the internet and try again."),
             ("ThousandCoinsGets", "+1000 COINS", "Thanks for watching!"),
             ("OneHealthGets", "+1 HEALTH KIT", "Thanks for watching!"),
             ("OneGrenadeGets", "+1 GRENADE", "Thanks for watching!")]
    out = [dialog(name, 640, 380, 560, 260, PANEL, active=False, children=[
        label("Title", title, 0, 60, 520, 60, size=36, color=GOLD), label("Text", text, 0, 0, 520, 40, size=22)])
        for name, title, text in items]
    out.append(button("Backbt", "OK", 640, 290, 200, 60, GREEN, [CLICK, ui("backOffromPanel")], active=False))
    return out


def menu_fields():
    f = {"BtnClickClip": "beep", "storePageUrl": "https://lastoutpost.example/store"}
    top = ["MainmenuPanel", "ShopPanel", "InventoryPanel", "SelectTeamPanel", "DaiyBonusPanel", "MissionsPanel",
           "iInfoPanel", "settingPanel", "customizationPanel", "NoadsPanel", "ExitPanel", "ADSNotAvailable",
           "InternetNotConnected", "ThousandCoinsGets", "OneHealthGets", "OneGrenadeGets", "Backbt"]
    for t in top:
        f[t] = "Canvas/" + t
    for p in ("CoinPanel", "HealthPanel", "GrenadePanel", "BulletsPanel"):
        f[p] = "Canvas/ShopPanel/" + p
    f["CoinPanel1"] = f["coin11"] = "Canvas/ShopPanel/CoinPanel/CoinOffer"
    for m in ("EliteMissionPanel", "RoyaleBattlePanel", "CombatFieldPanel"):
        f[m] = "Canvas/MissionsPanel/" + m
    for info, _, buy, equipped, _, _ in WEAPONS:
        f[info] = "Canvas/InventoryPanel/" + info
        if buy:
            f[buy] = "Canvas/InventoryPanel/%s/%s" % (info, buy)
            f[equipped] = "Canvas/InventoryPanel/%s/%s" % (info, equipped)
    for t, c in (("TotalCoins", "Coins"), ("TotalHealth", "Health"), ("TotalGrenades", "Grenades")):
        f[t] = "Canvas/TopBar/%s/%s" % (c, t)
    f["Play"] = "Canvas/MainmenuPanel/Play"
    f["Music"] = "MenuMusic"
    for n in range(1, 6):
        f["GreenHole%d" % n] = "TeamStage/GreenHole%d" % n
        f["Character%d" % n] = "TeamStage/Character%d" % n
        f["MainMenuCharacter%d" % n] = "MenuStage/MainMenuCharacter%d" % n
    f["Watch3DoBjectsCamera"] = "MenuCamera"
    f["smoke"] = "Smoke"
    return f


def level_fields():
    # Index = level number - 1; a number with no button (the arena) is left empty.
    rows = {r["number"]: r for r in TABLE["levels"]}
    levels, locks, missions, infos = [], [], [], []
    for n in range(1, max(rows) + 1):
        mode = level_table.mode_of(TABLE, rows[n]) if n in rows else None
        levels.append("Canvas/MissionsPanel/%s/Level%d" % (mode["panel"], n) if mode else None)
        locks.append(mode["lock"] if mode else None)
        missions.append("Canvas/MissionsPanel/StartMission/Card/Missions/Mission%d" % n if mode else None)
    with_info = [n for n in sorted(rows) if level_table.mode_of(TABLE, rows[n])["info_panels"]]
    for n in range(1, max(with_info, default=0) + 1):
        infos.append("Canvas/MissionsPanel/StartMission/Card/Infos/Info%d" % n if n in with_info else None)
    return {"BtnClickClip": "beep", "levels": levels, "lockSprite": "lock", "multipleLocks": True,
            "multipleLockSprite": locks, "startmission": "Canvas/MissionsPanel/StartMission",
            "MissionsSelection": missions, "MissionsSelectionInfo": infos}


def scene():
    world = {"name": "World", "children": [
        part("Floor", "plane", [0, 0, 4], [3, 1, 3], "menu_floor"),
        part("BackWall", "cube", [0, 3, 12], [30, 6, 0.5], "menu_wall"),
        part("CrateA", "cube", [3.6, 0.5, 2.5], [1, 1, 1], "menu_crate", [0, 20, 0]),
        part("CrateB", "cube", [3.4, 1.5, 2.7], [0.9, 0.9, 0.9], "menu_crate", [0, -10, 0]),
        part("CrateC", "cube", [-3.5, 0.5, 5], [1, 1, 1], "menu_crate", [0, 40, 0]),
        part("Barrier", "cube", [0.5, 0.4, 6], [4, 0.8, 0.4], "menu_wall"),
    ], "components": [{"type": "ActiveWith", "target": "MenuStage", "panel": "Canvas/MainmenuPanel"},
                      {"type": "ActiveWith", "target": "TeamStage", "panel": "Canvas/SelectTeamPanel"}]}
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "referenceWidth": W, "referenceHeight": H}],
              "children": [main_panel(), mission_screen(), shop_panel(), inventory_panel(), select_team_panel(),
                           daily_bonus_panel(), settings_panel(), customization_panel(), info_panel(),
                           yes_no("NoadsPanel", "NO ADS", "Play without the video advert after a lost match?",
                                  [CLICK, ui("NoAds"), ui("BacktoMainMenuPan")], [CLICK, ui("BacktoMainMenuPan")],
                                  GREEN),
                           yes_no("ExitPanel", "QUIT", "Leave the outpost for now?", [ui("ExitYes")],
                                  [CLICK, ui("ExitNo")], RED),
                           top_bar()] + notices()}
    return {"name": "MainMenu", "objects": [
        {"name": "Music", "components": [{"type": "DontDestroyOnLoad"}]},
        {"name": "MenuMusic", "components": [
            {"type": "AudioSource", "clip": "music_loop", "loop": True, "volume": 0.4, "playOnAwake": True}]},
        {"name": "MenuCamera", "tag": "MainCamera", "position": [0, 1.5, -5], "rotation": [6, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 50}, {"type": "AudioListener"}]},
        world, menu_stage(), team_stage(),
        {"name": "Smoke", "position": [0, 0.1, 3], "components": [
            {"type": "ParticleSystem", "looping": True, "startLifetime": 6, "startSpeed": 0.25, "startSize": 1.6,
             "startColor": [0.6, 0.62, 0.65, 0.18], "maxParticles": 40, "emissionRate": 5,
             "gravityModifier": -0.01, "shapeAngle": 80}]},
        {"name": MENU, "components": [
            dict({"type": "MainMenuUI"}, **menu_fields()),
            {"type": "DeductionMoney", "GrenadesPanel": "Canvas/ShopPanel/GrenadePanel",
             "HealthPanel": "Canvas/ShopPanel/HealthPanel", "GunPanel": "Canvas/InventoryPanel",
             "BulletsPanel": "Canvas/ShopPanel/BulletsPanel"},
            dict({"type": "LevelSelection"}, **level_fields()),
            {"type": "SetQualityLevel", "onl": "Canvas/settingPanel/Low/onl", "onm": "Canvas/settingPanel/Medium/onm",
             "onh": "Canvas/settingPanel/High/onh"}]},
        canvas]}


def add_settings_page(sc):
    """The LOOK & KEYS page, opened from the settings panel beside CUSTOMISE CONTROLS; the player's control
    opacity and size shown on the customisation panel's controls."""
    opener = settings_page.add_page(sc, "Canvas", MENU, "Canvas/settingPanel")
    panel = settings_page.find(sc["objects"], "Canvas/settingPanel")
    next(c for c in panel["children"] if c["name"] == "Controls")["position"][0] = -190
    panel["children"].append(button("LookKeys", "LOOK & KEYS", 190, -140, 360, 60, BLUE, [CLICK, opener], size=22))
    settings_page.add_appearance(sc, MENU, ["Canvas/customizationPanel/" + c[0] for c in CONTROLS])
    return sc


TEMPLATES = {
    "MenuButton": {"name": "MenuButton", "components": [
        rect(200, 60), image(BLUE), {"type": "Button"}], "children": [
        {"name": "Label", "components": [
            rect(200, 60), {"type": "Text", "text": "BUTTON", "fontSize": 24, "color": WHITE, "alignment": 4}]}]},
    "LevelButton": {"name": "LevelButton", "components": [
        rect(150, 140), image(ORANGE), {"type": "Button"}], "children": [
        {"name": "Number", "position": [0, 10, 0], "components": [
            rect(150, 100), {"type": "Text", "text": "1", "fontSize": 56, "color": WHITE, "alignment": 4}]},
        {"name": "Caption", "position": [0, -46, 0], "components": [
            rect(150, 30), {"type": "Text", "text": "MISSION", "fontSize": 16, "color": WHITE, "alignment": 4}]},
        {"name": "lock", "components": [rect(150, 140), image([0, 0, 0, 0.7], "lock", raycast=False)]}]},
}


def main():
    make_pictures()
    make_materials()
    for name, t in TEMPLATES.items():
        OUTPUTS.append((Path(ROOT, "templates", name + ".json"), json.dumps(t, indent=1) + "\n"))
    OUTPUTS.append((Path(ROOT, "scenes", "main_menu.json"), json.dumps(add_settings_page(scene()), indent=1) + "\n"))
    level_table.check_or_write(OUTPUTS, sys.argv, Path(ROOT))


if __name__ == "__main__":
    main()
