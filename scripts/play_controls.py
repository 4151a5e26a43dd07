"""The eleven on-screen controls of play, where they sit on a 1280 x 720 screen and how big they are.
The level's play panel, its layout editor and the main menu's layout editor are all built from this one
table (scripts/make_gameplay_scene.py, scripts/make_main_menu.py), so a control is dragged in either editor
at the place and size it has in play.

    name: the control's name (its drag and restore components are name + "_Drag" / "_Drop")
    caption: its label in the layout editors
    x, y: its centre, pixels from the bottom left; w, h: its size, pixels
"""

CONTROLS = [  # name, caption, x, y, w, h
    ("Fire", "FIRE", 1150, 110, 180, 90), ("Zoom", "AIM", 970, 110, 90, 90),
    ("GunChange", "SWAP", 1150, 340, 180, 56), ("GunPickup", "TAKE", 970, 300, 70, 70),
    ("GunDrop", "DROP", 970, 380, 70, 70), ("Jump", "JUMP", 130, 110, 160, 70),
    ("Movement", "MOVE", 200, 260, 200, 200), ("Reload", "R", 970, 210, 70, 70),
    ("Run", "RUN", 330, 110, 70, 70), ("Crouch", "C", 430, 110, 70, 70),
    ("Gernade", "G", 1150, 270, 180, 56),
]

PLACE = {c[0]: c[2:] for c in CONTROLS}  # name -> (x, y, w, h)
