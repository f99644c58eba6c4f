#!/usr/bin/env python3
"""Writes data/scenes/menu.json: the main menu (scene 0). A forward base at dusk behind the panels
(the camera drifts slowly round it), a lit showroom where the six guns turn on a stand for the
shop, and the seven panels of MainmenuManager on one canvas that keeps its height (720 units) and
widens with the screen: everything sits inside the middle 960 units, so 4:3 shows it all and 21:9
only adds backdrop at the sides."""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MANAGER = "MainMenu"

# Colours of the menu: dark slate panels, a warm orange for what starts play, sand for text.
PANEL = [0.07, 0.08, 0.1, 0.82]
CARD = [0.12, 0.14, 0.17, 0.92]
ACCENT = [0.96, 0.52, 0.12, 1]
ACCENT_DARK = [0.55, 0.28, 0.06, 1]
SAND = [1, 0.93, 0.78, 1]
DIM = [0.7, 0.72, 0.75, 1]
GOLD = [1, 0.8, 0.25, 1]
CASH = [0.55, 0.95, 0.5, 1]

# The titles of the mission map's five levels (data/scenes/mission.json) and their briefings.
LEVELS = [
    ("CHECKPOINT", "Drop south of the town, drive up the road\\nand clear the checkpoint."),
    ("WEST COMPOUND", "The west compound stores their ammunition.\\nClear it and get out."),
    ("NIGHT DROP", "A night drop east of the town:\\nthe east compound is held by two squads."),
    ("NORTH ROAD", "They hold the north road and the depot.\\nTen soldiers; watch the stacked containers."),
    ("GARRISON", "The whole garrison is in the town:\\nwindows, roofs and the depot. Fourteen soldiers."),
]

GUNS = [
    # name, model, damage, rate, range, ammo (0..1 bars)
    ("M9 SIDEARM", "gun_pistol", 0.35, 0.45, 0.35, 0.3),
    ("VIPER SMG", "gun_smg", 0.3, 0.9, 0.35, 0.6),
    ("AR-7 ASSAULT RIFLE", "gun_rifle", 0.55, 0.7, 0.65, 0.6),
    ("BREACHER SHOTGUN", "gun_shotgun", 0.9, 0.2, 0.2, 0.35),
    ("LONGSHOT SNIPER", "gun_sniper", 1.0, 0.1, 1.0, 0.2),
    ("HAMMER LMG", "gun_lmg", 0.6, 0.85, 0.7, 1.0),
]


def rect(amin, amax, pivot, pos, size):
    return {"type": "UIRect", "fields": {"anchorMin": amin, "anchorMax": amax, "pivot": pivot,
                                         "anchoredPosition": pos, "sizeDelta": size}}


def at(anchor, pos, size, pivot=None):
    """A fixed-size element at an anchor point (x, y in 0..1 of the parent)."""
    return rect(anchor, anchor, pivot or anchor, pos, size)


def fill(inset=0):
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-2 * inset, -2 * inset])


def obj(name, components, children=None, active=True, transform=None):
    o = {"name": name, "components": components}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    if transform:
        o["transform"] = transform
    return o


def text(name, value, size, r=None, align="MiddleCenter", color=SAND, bold=False, active=True):
    return obj(name, [r or fill(), {"type": "UIText", "fields": {
        "text": value, "fontSize": size, "alignment": align, "color": color, "bold": bold}}], active=active)


def image(name, color, r=None, children=None, active=True, catch=False):
    return obj(name, [r or fill(), {"type": "UIImage", "fields": {"color": color, "raycastTarget": catch}}],
               children, active)


def button(name, label, r, method, color=CARD, size=24, argument=None, interactable=True, children=None,
           label_color=SAND, active=True, cancel=False):
    fields = {"target": MANAGER, "method": method, "interactable": interactable,
              "normalColor": [1, 1, 1, 1], "pressedColor": [0.75, 0.75, 0.75, 1],
              "disabledColor": [0.45, 0.45, 0.45, 1]}
    if argument is not None:
        fields["argument"] = str(argument)
    if cancel:
        fields["cancel"] = True
    kids = list(children or [])
    if label is not None:
        kids.append(text("Label", label, size, color=label_color, bold=True))
    return obj(name, [r, {"type": "UIImage", "fields": {"color": color}}, {"type": "UIButton", "fields": fields}],
               kids, active)


def title(value, y=-40):
    return text("Title", value, 40, at([0.5, 1], [0, y], [900, 56], [0.5, 1]), color=SAND, bold=True)


def panel(name, children, shade=0.0, active=False):
    comps = [rect([0, 0], [1, 1], [0.5, 0.5], [0, -42], [0, -84])]  # below the top bar
    if shade > 0:
        comps.append({"type": "UIImage", "fields": {"color": [0.02, 0.03, 0.04, shade], "raycastTarget": False}})
    return obj(name, comps, children, active)


def top_bar():
    left = [button("BackButton", "< BACK", at([0, 0.5], [16, 0], [110, 56], [0, 0.5]), "TopBarBackBtn",
                   size=22, cancel=True),
            button("HomeButton", "HOME", at([0, 0.5], [136, 0], [110, 56], [0, 0.5]), "TopBarHomeBtn", size=22)]
    money = [
        image("CashPill", [0, 0, 0, 0.55], at([0, 0.5], [262, 0], [170, 46], [0, 0.5]), children=[
            text("Sign", "$", 28, at([0, 0.5], [10, 0], [30, 40], [0, 0.5]), color=CASH, bold=True),
            text("TotalCash", "0", 26, at([0, 0.5], [42, 0], [120, 40], [0, 0.5]), "MiddleLeft", CASH, True)]),
        image("GoldPill", [0, 0, 0, 0.55], at([0, 0.5], [442, 0], [130, 46], [0, 0.5]), children=[
            image("Coin", GOLD, at([0, 0.5], [12, 0], [24, 24], [0, 0.5])),
            text("TotalGold", "0", 26, at([0, 0.5], [46, 0], [80, 40], [0, 0.5]), "MiddleLeft", GOLD, True)]),
    ]
    right = [button("GunsButton", "GUNS", at([1, 0.5], [-262, 0], [110, 56], [1, 0.5]), "TopBarGunsBtn", size=22),
             button("SettingsButton", "SETTINGS", at([1, 0.5], [-128, 0], [126, 56], [1, 0.5]), "TopBarSettingBtn",
                    size=20),
             button("RateUsButton", "RATE", at([1, 0.5], [-16, 0], [104, 56], [1, 0.5]), "TopBarRateUsBtn",
                    size=22, color=ACCENT_DARK)]
    # The bar spans the screen; its controls stay in the middle 960 units (the 4:3 width).
    inner = obj("Inner", [rect([0.5, 0], [0.5, 1], [0.5, 0.5], [0, 0], [960, 0])], left + money + right)
    return image("TopBar", [0.03, 0.04, 0.05, 0.88], rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 84]), [
        image("Stripe", ACCENT, rect([0, 0], [1, 0], [0.5, 0], [0, 0], [0, 3])), inner], catch=True)


def home_panel():
    return panel("HomePanel", [
        text("Logo", "DROPZONE", 84, at([0.5, 0.5], [-440, 170], [620, 100], [0, 0.5]), "MiddleLeft", SAND, True),
        text("Tagline", "SPECIAL OPS  //  AIRBORNE", 24, at([0.5, 0.5], [-436, 105], [620, 34], [0, 0.5]),
             "MiddleLeft", ACCENT, True),
        button("PlayButton", "PLAY", at([0.5, 0.5], [-440, -10], [340, 96], [0, 0.5]), "MainMenuPlayButton",
               color=ACCENT, size=44, label_color=[0.1, 0.06, 0.02, 1]),
        button("ShopButton", "GUN SHOP", at([0.5, 0.5], [-440, -130], [165, 64], [0, 0.5]), "ModeGunsButton"),
        button("OptionsButton", "SETTINGS", at([0.5, 0.5], [-265, -130], [165, 64], [0, 0.5]), "ModeSettingButton"),
        text("Hint", "Arrows or stick to choose  -  Enter or A to press  -  Esc or B to go back", 18,
             at([0.5, 0], [0, 26], [900, 28], [0.5, 0]), color=DIM),
    ], shade=0.0, active=True)


def mode_card(name, label, sub, x, method, color):
    return button(name, None, at([0.5, 0.5], [x, -10], [280, 320]), method, color=CARD, children=[
        image("Band", color, rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 10])),
        text("Name", label, 34, at([0.5, 0.5], [0, 40], [260, 50]), bold=True),
        text("Sub", sub, 19, at([0.5, 0.5], [0, -30], [250, 80]), color=DIM)])


def mode_panel():
    return panel("ModePanel", [
        title("SELECT MODE"),
        mode_card("CampaignCard", "CAMPAIGN", "Five missions behind\nenemy lines", -300, "ModeCompaignButton", ACCENT),
        mode_card("GunsCard", "GUN SHOP", "Buy and equip\nyour weapons", 0, "ModeGunsButton", GOLD),
        mode_card("SettingsCard", "SETTINGS", "Sound and\nsensitivity", 300, "ModeSettingButton", [0.4, 0.6, 0.9, 1]),
    ], shade=0.35)


def level_card(i, name):
    col, row = i % 3, i // 3
    x, y = -300 + col * 300, 95 - row * 215
    locked = i > 0
    # The lock is the card's first child and stays clear of the other parts, which draw after it.
    lock = obj("Lock", [at([1, 1], [-14, -14], [110, 96], [1, 1])], [
        image("Shackle", [0.8, 0.8, 0.83, 1], at([0.5, 1], [0, -4], [34, 30], [0.5, 1])),
        image("ShackleHole", [0.16, 0.17, 0.2, 1], at([0.5, 1], [0, -10], [20, 26], [0.5, 1])),
        image("Body", [0.92, 0.92, 0.95, 1], at([0.5, 1], [0, -30], [52, 38], [0.5, 1])),
        image("Keyhole", [0.16, 0.17, 0.2, 1], at([0.5, 1], [0, -42], [8, 14], [0.5, 1])),
        text("Text", "LOCKED", 16, at([0.5, 0], [0, 0], [110, 22], [0.5, 0]), color=DIM, bold=True)],
        active=locked)
    tint = [0.16 + 0.05 * i, 0.2 + 0.02 * i, 0.24 - 0.02 * i, 0.95]
    return button(name, None, at([0.5, 0.5], [x, y], [280, 195]), "SpecficLevelBtn", argument=i, color=tint,
                  interactable=not locked, children=[
                      lock,
                      image("Band", ACCENT, rect([0, 0], [1, 0], [0.5, 0], [0, 0], [0, 6])),
                      text("Number", "%02d" % (i + 1), 44, at([0, 1], [16, -12], [100, 52], [0, 1]), "MiddleLeft",
                           ACCENT, True),
                      text("Name", name, 26, at([0, 0], [16, 22], [250, 40], [0, 0]), "MiddleLeft", bold=True)])


def level_panel():
    cards = [level_card(i, name) for i, (name, _) in enumerate(LEVELS)]
    # The list's last entry closes it; the unlocking never touches it.
    cards.append(obj("ComingSoon", [at([0.5, 0.5], [300, -120], [280, 195]),
                                    {"type": "UIImage", "fields": {"color": [0.1, 0.11, 0.13, 0.7]}}], [
        text("Text", "MORE MISSIONS\nCOMING SOON", 22, color=DIM, bold=True)]))
    return panel("LevelPanel", [title("SELECT MISSION"), obj("Levels", [fill()], cards)], shade=0.45)


def briefing_panel():
    return panel("BriefingPanel", [
        image("Sheet", PANEL, at([0.5, 0.5], [0, -10], [820, 470]), children=[
            image("Band", ACCENT, rect([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 8])),
            text("Caption", "MISSION BRIEFING", 20, at([0, 1], [36, -30], [400, 30], [0, 1]), "MiddleLeft", ACCENT,
                 True),
            text("MissionText", "", 46, at([0, 1], [36, -66], [740, 60], [0, 1]), "MiddleLeft", SAND, True),
            text("MissionObjectiveText", "", 26, at([0, 1], [36, -150], [740, 170], [0, 1]), "UpperLeft", DIM),
            button("StartButton", "START MISSION", at([0.5, 0], [0, 36], [360, 80], [0.5, 0]), "StatementPlayBtn",
                   color=ACCENT, size=32, label_color=[0.1, 0.06, 0.02, 1])])], shade=0.45)


def loading_panel():
    # It covers the top bar too and catches every pointer while the level loads.
    return obj("LoadingPanel", [rect([0, 0], [1, 1], [0.5, 0.5], [0, 42], [0, 84]),
                                {"type": "UIImage", "fields": {"color": [0.02, 0.025, 0.03, 1]}}], [
        text("Text", "LOADING MISSION", 44, at([0.5, 0.5], [0, 40], [800, 60]), bold=True),
        image("Bar", [0.15, 0.16, 0.18, 1], at([0.5, 0.5], [0, -30], [600, 14]), children=[
            image("Fill", ACCENT, rect([0, 0], [0.7, 1], [0, 0.5], [0, 0], [0, 0]))]),
        text("Tip", "TIP: open your parachute early to steer onto the zone.", 22,
             at([0.5, 0.5], [0, -90], [900, 30]), color=DIM)], active=False)


def slider(name, label, y, method):
    base = "MenuCanvas/SettingsPanel/Sheet/" + name
    return obj(name, [at([0.5, 0.5], [0, y], [620, 90])], [
        text("Label", label, 26, at([0, 1], [0, 0], [300, 34], [0, 1]), "MiddleLeft", SAND, True),
        obj("Slider", [at([0.5, 0], [0, 18], [620, 34], [0.5, 0]),
                       {"type": "UIImage", "fields": {"color": [0.18, 0.19, 0.22, 1]}},
                       {"type": "UISlider", "fields": {"target": MANAGER, "method": method,
                                                       "fillRect": base + "/Slider/Fill",
                                                       "handleRect": base + "/Slider/Handle"}}], [
            image("Fill", ACCENT, rect([0, 0], [0, 1], [0, 0.5], [0, 0], [0, 0])),
            image("Handle", SAND, at([0, 0.5], [0, 0], [26, 46]))])])


def settings_panel():
    return panel("SettingsPanel", [
        title("SETTINGS"),
        image("Sheet", PANEL, at([0.5, 0.5], [0, -10], [760, 400]), children=[
            slider("Sound", "SOUND", 80, "OnSoundChange"),
            slider("Sensitivity", "LOOK SENSITIVITY", -40, "OnSenstivityChange"),
            text("Note", "Sound sets the volume of the whole game.", 18, at([0.5, 0], [0, 26], [700, 28], [0.5, 0]),
                 color=DIM)])], shade=0.45)


def stat_bar(name, value, y):
    return obj(name, [at([0, 1], [0, y], [300, 26], [0, 1])], [
        text("Label", name.upper(), 16, at([0, 0.5], [0, 0], [110, 24], [0, 0.5]), "MiddleLeft", DIM, True),
        image("Back", [0.2, 0.21, 0.24, 1], at([0, 0.5], [110, 0], [190, 10], [0, 0.5]), children=[
            image("Value", ACCENT, rect([0, 0], [value, 1], [0, 0.5], [0, 0], [0, 0]))])])


def shop_panel():
    status = []
    for i, (name, _, dmg, rate, rng, ammo) in enumerate(GUNS):
        status.append(obj("Status%d" % i, [at([0, 0.5], [40, 40], [320, 260], [0, 0.5])], [
            text("Index", "%d / %d" % (i + 1, len(GUNS)), 18, at([0, 1], [0, 0], [120, 26], [0, 1]), "MiddleLeft",
                 ACCENT, True),
            text("Name", name, 30, at([0, 1], [0, -30], [330, 70], [0, 1]), "UpperLeft", SAND, True),
            stat_bar("Damage", dmg, -110), stat_bar("Fire rate", rate, -140), stat_bar("Range", rng, -170),
            stat_bar("Ammo", ammo, -200)], active=(i == 0)))
    inner = obj("Inner", [rect([0.5, 0], [0.5, 1], [0.5, 0.5], [0, 0], [960, 0])], [
        text("Caption", "GUN SHOP", 22, at([0, 1], [40, -24], [300, 30], [0, 1]), "MiddleLeft", ACCENT, True),
        obj("Status", [fill()], status),
        button("PrevButton", "<", at([0.5, 0.5], [-50, 20], [70, 110]), "PreButton", size=48),
        button("NextButton", ">", at([0.5, 0.5], [420, 20], [70, 110]), "NextButton", size=48),
        button("SelectGunButton", "EQUIP", at([0.5, 0], [185, 30], [300, 80], [0.5, 0]), "SelectionOfGun",
               color=[0.2, 0.55, 0.3, 1], size=32),
        button("BuyGunButton", None, at([0.5, 0], [185, 30], [300, 80], [0.5, 0]), "BuyingOfGun",
               color=ACCENT, children=[text("Price", "1000/-", 32, color=[0.1, 0.06, 0.02, 1], bold=True)],
               active=False)])
    p = panel("ShopPanel", [inner])
    # The showroom's camera takes over while the shop is open.
    p["components"].append({"type": "PanelCompanion", "fields": {"showWith": ["ShopView"],
                                                                  "hideWith": ["BackdropRig"]}})
    return p


def menu_canvas():
    # Children in draw order: the panels, then the bar over them, then the loading cover over all.
    c = obj("MenuCanvas", [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720],
                                                         "matchWidthOrHeight": 1}},
                           {"type": "CursorFreeWhileShown"}],
            [home_panel(), mode_panel(), level_panel(), briefing_panel(), settings_panel(), shop_panel(),
             top_bar(), loading_panel()])
    return c


def mesh(name, model, pos, rot=(0, 0, 0), scale=(1, 1, 1), color=None, emission=None, children=None,
         shadows=True):
    fields = {"mesh": model, "castShadows": shadows}
    if color:
        fields["color"] = color
    if emission:
        fields["emission"] = emission
    return obj(name, [{"type": "MeshRenderer", "fields": fields}], children,
               transform={"position": list(pos), "rotation": list(rot), "scale": list(scale)})


def point_light(name, pos, color, intensity, rng):
    return obj(name, [{"type": "Light", "fields": {"type": "Point", "color": color, "intensity": intensity,
                                                    "range": rng}}], transform={"position": list(pos)})


def backdrop():
    """A forward base at dusk: a concrete pad with containers, crates, sandbags and lamps round a
    parked helicopter shape, seen by a camera that circles it slowly."""
    props = [
        mesh("Ground", "box", (0, -0.5, 0), scale=(300, 1, 300), color=[0.3, 0.33, 0.24, 1]),
        mesh("Pad", "box", (0, 0.01, 0), scale=(34, 0.04, 34), color=[0.42, 0.42, 0.41, 1]),
        mesh("PadRing", "cylinder", (0, 0.03, 0), scale=(12, 0.02, 12), color=[0.85, 0.62, 0.15, 1]),
        mesh("PadInner", "cylinder", (0, 0.04, 0), scale=(10.8, 0.02, 10.8), color=[0.4, 0.4, 0.39, 1]),
        mesh("PadH1", "box", (-1.6, 0.06, 0), scale=(0.6, 0.02, 4.5), color=[0.9, 0.9, 0.85, 1]),
        mesh("PadH2", "box", (1.6, 0.06, 0), scale=(0.6, 0.02, 4.5), color=[0.9, 0.9, 0.85, 1]),
        mesh("PadH3", "box", (0, 0.06, 0), scale=(2.6, 0.02, 0.6), color=[0.9, 0.9, 0.85, 1]),
    ]
    # The helicopter: body, tail, rotor and skids from primitives.
    heli = obj("Helicopter", [], [
        mesh("Body", "capsule", (0, 1.6, 0), (90, 0, 0), (2.2, 2.6, 2.0), [0.24, 0.3, 0.2, 1]),
        mesh("Glass", "sphere", (0, 1.8, 1.9), scale=(1.7, 1.4, 1.4), color=[0.15, 0.22, 0.28, 1],
             emission=[0.03, 0.05, 0.07]),
        mesh("Tail", "box", (0, 1.9, -4.2), scale=(0.45, 0.5, 5), color=[0.24, 0.3, 0.2, 1]),
        mesh("Fin", "box", (0, 2.6, -6.5), scale=(0.15, 1.4, 0.9), color=[0.22, 0.27, 0.18, 1]),
        mesh("Mast", "cylinder", (0, 3.0, 0), scale=(0.25, 0.3, 0.25), color=[0.15, 0.15, 0.16, 1]),
        obj("Rotor", [{"type": "MenuTurntable", "fields": {"degreesPerSecond": 25}}], [
            mesh("BladeA", "box", (0, 0, 0), scale=(11, 0.06, 0.4), color=[0.1, 0.1, 0.11, 1]),
            mesh("BladeB", "box", (0, 0, 0), scale=(0.4, 0.06, 11), color=[0.1, 0.1, 0.11, 1])],
            transform={"position": [0, 3.3, 0]}),
        mesh("SkidL", "box", (-1.1, 0.15, 0.2), scale=(0.12, 0.12, 4), color=[0.12, 0.12, 0.13, 1]),
        mesh("SkidR", "box", (1.1, 0.15, 0.2), scale=(0.12, 0.12, 4), color=[0.12, 0.12, 0.13, 1]),
    ], transform={"position": [0, 0, 0], "rotation": [0, 25, 0]})
    ring = []
    # Containers, crates, barrels and sandbags round the pad, so every side of the circle has cover.
    spots = [
        ("kit_container_blue", (-15, 0, 9), 90), ("kit_container_red", (-15, 2.6, 9), 90),
        ("kit_container_red", (16, 0, -6), 0), ("kit_container_blue", (12, 0, 15), 35),
        ("kit_container_blue", (-8, 0, -17), 10), ("kit_container_red", (6, 0, -19), -15),
        ("kit_crate", (-10, 0, 4), 15), ("kit_crate", (-10.5, 1.2, 4.2), 40), ("kit_crate_small", (-8.6, 0, 5.5), 0),
        ("kit_crate", (10, 0, 8), -20), ("kit_crate_small", (11.2, 0, 6.8), 10),
        ("kit_barrel_red", (9, 0, -9), 0), ("kit_barrel_blue", (9.9, 0, -8.3), 0), ("kit_barrel_red", (8.4, 0, -7.6), 0),
        ("kit_barrel_blue", (-12, 0, -7), 0), ("kit_barrel_red", (-12.8, 0, -6.2), 0),
        ("kit_sandbags", (-4, 0, 13), 0), ("kit_sandbags", (0, 0, 13.5), 0), ("kit_sandbags", (4, 0, 13), 0),
        ("kit_sandbags", (14, 0, 2), 90), ("kit_sandbags", (-14, 0, -1), 90),
        ("kit_lamp_post", (-12, 0, 12), 0), ("kit_lamp_post", (13, 0, -12), 0), ("kit_lamp_post", (-11, 0, -13), 0),
        ("kit_lamp_post", (12, 0, 12), 0),
        ("kit_rock", (-30, 0, 20), 30), ("kit_rock", (28, 0, 26), 80), ("kit_rock", (34, 0, -22), 10),
        ("kit_rock", (-26, 0, -30), 60),
        ("kit_fence", (-20, 0, 20), 0), ("kit_fence", (-16, 0, 20), 0), ("kit_fence", (18, 0, -20), 0),
        ("kit_bush", (-22, 0, 3), 0), ("kit_bush", (24, 0, 8), 0), ("kit_bush", (20, 0, 22), 0),
        ("kit_bush", (-18, 0, -22), 0),
    ]
    for n, (model, pos, yaw) in enumerate(spots):
        ring.append(mesh("%s_%d" % (model[4:], n), model, pos, (0, yaw, 0)))
    lights = [point_light("LampLight%d" % n, (x, 4.2, z), [1, 0.78, 0.45, 1], 1.6, 16)
              for n, (x, z) in enumerate([(-12, 12), (13, -12), (-11, -13), (12, 12)])]
    lights.append(point_light("PadLight", (0, 5, 0), [1, 0.85, 0.6, 1], 1.2, 18))
    rig = obj("BackdropRig", [{"type": "MenuTurntable", "fields": {"degreesPerSecond": 2.5}}], [
        obj("MenuCamera", [{"type": "Camera", "fields": {"fieldOfView": 50, "nearClipPlane": 0.3,
                                                         "farClipPlane": 400}}],
            transform={"position": [17, 6.5, -24], "rotation": [13, -35, 0]})])
    rig["children"][0]["tag"] = "MainCamera"
    return [obj("Base", [], props + [heli] + ring + lights), rig]


def showroom():
    """Far from the base: a dark room with a lit stand on which the shown gun turns."""
    guns = []
    for i, (_, model, *_rest) in enumerate(GUNS):
        guns.append(obj("Gun%d" % i, [], [mesh("Model", model, (0, 0, 0), (0, 90, 0), (2.3, 2.3, 2.3),
                                                 emission=[0.06, 0.06, 0.06])], active=(i == 0)))
    room = [
        mesh("Floor", "box", (0, -0.5, 0), scale=(40, 1, 40), color=[0.09, 0.1, 0.12, 1]),
        mesh("Wall", "box", (0, 6, 9), scale=(40, 14, 1), color=[0.13, 0.14, 0.17, 1]),
        mesh("Plinth", "cylinder", (0, 0.22, 0), scale=(1.7, 0.22, 1.7), color=[0.16, 0.17, 0.2, 1]),
        mesh("PlinthRim", "cylinder", (0, 0.38, 0), scale=(1.78, 0.03, 1.78), color=[0.96, 0.52, 0.12, 1],
             emission=[0.35, 0.16, 0.03], shadows=False),
        obj("GunStand", [{"type": "MenuTurntable", "fields": {"degreesPerSecond": 35}}], guns,
            transform={"position": [0, 1.05, 0]}),
        point_light("KeyLight", (-2, 3.2, -2.5), [1, 0.92, 0.8, 1], 1.6, 9),
        point_light("RimLight", (2.5, 2.5, 2), [0.45, 0.6, 1, 1], 1.6, 8),
        point_light("FillLight", (0, 0.8, -3), [1, 0.7, 0.4, 1], 0.5, 6),
        obj("ShopCamera", [{"type": "Camera", "fields": {"fieldOfView": 38, "nearClipPlane": 0.1,
                                                         "farClipPlane": 80}}],
            transform={"position": [-1.15, 1.85, -4.6], "rotation": [7, 0, 0]}),
    ]
    room[-1]["tag"] = "MainCamera"
    return obj("ShopView", [], room, active=False, transform={"position": [300, 0, 0]})


def manager():
    panels = ["HomePanel", "ModePanel", "LevelPanel", "BriefingPanel", "LoadingPanel", "SettingsPanel", "ShopPanel"]
    c = "MenuCanvas/"
    shop = c + "ShopPanel/Inner/"
    return obj(MANAGER, [{"type": "MainmenuManager", "fields": {
        "MainmenuPanels": [c + p for p in panels],
        "TotalCash": c + "TopBar/Inner/CashPill/TotalCash",
        "TotalGold": c + "TopBar/Inner/GoldPill/TotalGold",
        "LevelObj": c + "LevelPanel/Levels",
        "LevelStatements": [s for _, s in LEVELS],
        "MissionText": c + "BriefingPanel/Sheet/MissionText",
        "MissionObjectiveText": c + "BriefingPanel/Sheet/MissionObjectiveText",
        "SoundSlid": c + "SettingsPanel/Sheet/Sound/Slider",
        "SenstivitySlide": c + "SettingsPanel/Sheet/Sensitivity/Slider",
        "Guns": ["ShopView/GunStand/Gun%d" % i for i in range(len(GUNS))],
        "GunsStatus": [shop + "Status/Status%d" % i for i in range(len(GUNS))],
        "SelectGunButton": shop + "SelectGunButton",
        "BuyGunButton": shop + "BuyGunButton"}}])


def main():
    env = obj("Environment", [{"type": "RenderEnvironment", "fields": {
        "ambientColor": [0.3, 0.3, 0.38, 1], "skyTopColor": [0.12, 0.16, 0.34, 1],
        "skyHorizonColor": [0.95, 0.58, 0.32, 1], "skyBottomColor": [0.25, 0.2, 0.18, 1],
        "fogMode": "Linear", "fogColor": [0.7, 0.5, 0.36, 1], "fogStart": 40, "fogEnd": 240}}])
    sun = obj("Sun", [{"type": "Light", "fields": {"type": "Directional", "intensity": 1.0, "shadows": True,
                                                   "color": [1, 0.72, 0.48, 1]}}],
              transform={"rotation": [22, -55, 0]})
    scene = {"name": "menu", "objects": [env, sun] + backdrop() + [showroom(), menu_canvas(), manager()]}
    with open(os.path.join(ROOT, "data/scenes/menu.json"), "w") as out:
        json.dump(scene, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
