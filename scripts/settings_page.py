"""The player's "LOOK & KEYS" page: look sensitivity (touch, mouse, gamepad), invert Y, field of view,
control opacity and size, and the key and gamepad bindings. The main menu's and the match's generators
both place it (scripts/make_main_menu.py, scripts/make_gameplay_scene.py) and open it from their settings
panels; its behaviour is controls/player_settings_page.*.

    add_page(scene, canvas_name, manager_name, settings_panel_path)
"""

W, H = 1280, 720

# Rows in the order of the PlayerSettingsPage fields; the bindings follow engine::Action.
SETTINGS = [("LookTouch", "Touch look", "StepLookTouch"), ("LookMouse", "Mouse look", "StepLookMouse"),
            ("LookGamepad", "Gamepad look", "StepLookGamepad"), ("FieldOfView", "Field of view", "StepFieldOfView"),
            ("ControlOpacity", "Control opacity", "StepControlOpacity"),
            ("ControlSize", "Control size", "StepControlSize")]
ACTIONS = [("Forward", "Move forward", False), ("Back", "Move back", False), ("Left", "Move left", False),
           ("Right", "Move right", False), ("Jump", "Jump", True), ("Run", "Run", True), ("Crouch", "Crouch", True),
           ("Fire", "Fire", True), ("Aim", "Aim", True), ("Reload", "Reload", True), ("Use", "Use / pick up", True),
           ("Grenade", "Grenade", True), ("Switch", "Switch weapon / view", True),
           ("PickUp", "Pick up weapon", True), ("Drop", "Drop weapon", True)]

PAGE = "PlayerSettings"
BG = [0.07, 0.08, 0.11, 0.97]
ROW = [0.14, 0.16, 0.21, 1]
BLUE = [0.2, 0.45, 0.85, 1]
GREY = [0.32, 0.35, 0.4, 1]
GREEN = [0.2, 0.66, 0.3, 1]
GOLD = [1, 0.82, 0.2, 1]
DIM = [0.75, 0.78, 0.82, 1]
WHITE = [1, 1, 1, 1]


def _rect(w, h):
    return {"type": "RectTransform", "width": w, "height": h}


def _label(name, x, y, w, h, text, size=20, color=WHITE, align=4, active=True):
    o = {"name": name, "position": [x, y, 0], "components": [
        _rect(w, h), {"type": "Text", "text": text, "fontSize": size, "color": color, "alignment": align}]}
    if not active:
        o["active"] = False
    return o


def _button(name, x, y, w, h, caption, bindings, color=BLUE, size=20):
    return {"name": name, "position": [x, y, 0], "components": [
        _rect(w, h), {"type": "Image", "color": color}, {"type": "Button", "onClick": bindings}],
        "children": [_label("Label", 0, 0, w, h, caption, size)]}


def _call(target, operation, argument=None):
    b = {"target": target, "component": "PlayerSettingsPage", "operation": operation}
    if argument is not None:
        b["argument"] = argument
    return b


def page(manager):
    """The page's object tree (inactive) and the PlayerSettingsPage component's fields."""
    root = "%s/" % PAGE  # paths below are completed by add_page
    children = [_label("Title", 0, 265, 800, 50, "LOOK & KEYS", 36, GOLD),
                _label("LookTitle", -340, 215, 560, 32, "LOOK AND CONTROLS", 20, DIM)]
    fields = {"valueTexts": [], "keyTexts": [], "padTexts": []}

    rows = SETTINGS[:3] + [("InvertY", "Invert Y", None)] + SETTINGS[3:]
    for i, (name, caption, op) in enumerate(rows):
        y = 160 - i * 58
        row = [_label("Label", -130, 0, 260, 50, caption, 22, WHITE, 3)]
        if op:
            row += [_button("Down", 50, 0, 56, 48, "-", [_call(manager, op, -1)], GREY, 28),
                    _label("Value", 135, 0, 100, 48, "", 24),
                    _button("Up", 220, 0, 56, 48, "+", [_call(manager, op, 1)], GREY, 28)]
            fields["valueTexts"].append(root + name + "/Value")
        else:
            row += [_button("Toggle", 135, 0, 200, 48, "", [_call(manager, "ToggleInvertY")], GREY, 22)]
            fields["invertText"] = root + name + "/Toggle/Label"
        children.append({"name": name, "position": [-340, y, 0], "components": [
            _rect(560, 56), {"type": "Image", "color": ROW, "raycastTarget": False}], "children": row})

    children += [_label("ActionTitle", 150, 215, 260, 32, "ACTION", 20, DIM, 3),
                 _label("KeyTitle", 370, 215, 170, 32, "KEY", 20, DIM),
                 _label("PadTitle", 545, 215, 150, 32, "GAMEPAD", 20, DIM)]
    for i, (name, caption, pad) in enumerate(ACTIONS):
        y = 178 - i * 30
        row = [_label("Label", -180, 0, 260, 27, caption, 18, WHITE, 3),
               _button("Key", 40, 0, 170, 27, "", [_call(manager, "ListenKey", i)], BLUE, 16)]
        fields["keyTexts"].append(root + "Bind %s/Key/Label" % name)
        if pad:
            row.append(_button("Pad", 215, 0, 150, 27, "", [_call(manager, "ListenPad", i)], BLUE, 16))
            fields["padTexts"].append(root + "Bind %s/Pad/Label" % name)
        children.append({"name": "Bind %s" % name, "position": [330, y, 0], "children": row})

    children += [
        _label("Status", 0, -275, 1200, 30, "", 20, GOLD),
        _button("Defaults", -150, -322, 260, 48, "DEFAULT KEYS", [_call(manager, "DefaultBindings")], GREY),
        _button("Back", 150, -322, 200, 48, "BACK", [_call(manager, "Close")], GREEN),
        # Over everything while a rebinding waits: it takes the pointer, and its button cancels for touch.
        {"name": "Listen", "active": False, "components": [
            _rect(W, H), {"type": "Image", "color": [0, 0, 0, 0.8]}], "children": [
            _label("Text", 0, 40, 1000, 120, "", 30),
            _button("Cancel", 0, -80, 200, 56, "CANCEL", [_call(manager, "CancelListen")], GREY)]},
    ]
    fields["status"] = root + "Status"
    fields["listenPanel"] = root + "Listen"
    fields["listenText"] = root + "Listen/Text"
    obj = {"name": PAGE, "position": [W / 2, H / 2, 0], "active": False,
           "components": [_rect(W, H), {"type": "Image", "color": BG}], "children": children}
    return obj, fields


def find(objects, path):
    first, _, rest = path.partition("/")
    o = next(o for o in objects if o["name"] == first)
    return find(o.get("children", []), rest) if rest else o


def add_page(scene, canvas, manager, settings_panel):
    """Puts the page on top of `canvas`, its component on the `manager` object, and a button that opens it
    on the settings panel at `settings_panel` (a path), placed by the caller."""
    page_obj, fields = page(manager)
    find(scene["objects"], canvas).setdefault("children", []).append(page_obj)
    prefix = canvas + "/"
    # Escape or pad B leaves the page as its BACK button does.
    page_obj["components"].append({"type": "UiBack", "button": prefix + PAGE + "/Back"})
    component = {"type": "PlayerSettingsPage", "page": prefix + PAGE, "returnPanel": settings_panel}
    for key, value in fields.items():
        component[key] = [prefix + v for v in value] if isinstance(value, list) else prefix + value
    find(scene["objects"], manager)["components"].append(component)
    return _call(manager, "Open")


def open_button(name, x, y, w, h, bindings, size=22):
    """A plain button for a settings panel whose generator has no button style of its own."""
    return _button(name, x, y, w, h, "LOOK & KEYS", bindings, BLUE, size)


def _exists(objects, path):
    try:
        find(objects, path)
        return True
    except StopIteration:
        return False


def add_appearance(scene, manager, controls):
    """The player's control opacity and size on those of these on-screen controls (object paths) that the
    scene has."""
    present = [c for c in controls if _exists(scene["objects"], c)]
    find(scene["objects"], manager)["components"].append({"type": "ControlAppearance", "controls": present})
