#!/usr/bin/env python3
"""Writes data/scenes/mission-test.json: a small flat level for trying the mission's chain quickly
(two levels, three soldiers, the car and the helicopter close together) with the level's panels
and the HUD."""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def rect(amin, amax, pivot, pos, size):
    return {"type": "UIRect", "fields": {"anchorMin": amin, "anchorMax": amax, "pivot": pivot,
                                         "anchoredPosition": pos, "sizeDelta": size}}


def fill():
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])


def text(name, value, size, align="MiddleCenter", color=(1, 1, 1, 1), r=None, active=True):
    o = {"name": name, "components": [r or fill(), {"type": "UIText", "fields": {
        "text": value, "fontSize": size, "alignment": align, "color": list(color)}}]}
    if not active:
        o["active"] = False
    return o


def image(name, color, r=None, active=True, children=None, extra=None):
    o = {"name": name, "components": [r or fill(), {"type": "UIImage", "fields": {"color": list(color),
                                                                                 "raycastTarget": False}}]}
    if extra:
        o["components"].append(extra)
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def caption(name, value, r, align="MiddleLeft"):
    """The small label over a HUD number, so a player knows what the number is."""
    return text(name, value, 14, align, (0.85, 0.88, 0.92, 0.85), r)


def touch_button(name, label, pos, button=None):
    comps = [rect([1, 0], [1, 0], [1, 0], pos, [120, 90]),
             {"type": "UIImage", "fields": {"color": [0.1, 0.1, 0.12, 0.45]}},
             {"type": "TouchButton", "fields": {"button": button}} if button else {"type": "TouchButton"}]
    return {"name": name, "components": comps,
            "children": [text("Label", label, 20, color=(1, 1, 1, 0.9))]}


def panel_button(name, label, pos, method):
    return {"name": name, "components": [
        rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], pos, [220, 56]),
        {"type": "UIImage", "fields": {"color": [0.12, 0.14, 0.18, 0.9]}},
        {"type": "UIButton", "fields": {"target": "LevelManager", "method": method}}],
        "children": [text("Label", label, 22, color=(1, 0.95, 0.7, 1))]}


def panel(name, title, buttons, active=False):
    # While a panel shows, the cursor is free for its buttons, and keys and the pad move a focus
    # over them.
    return {"name": name, "active": active, "components": [fill(), {"type": "UIImage", "fields": {
        "color": [0, 0, 0, 0.55]}}, {"type": "CursorFreeWhileShown"}], "children": [
        # Below the objective's pop-up, which may still show at the top.
        text("Title", title, 44, r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 125], [800, 60]),
             color=(1, 0.85, 0.3, 1)),
        text("Statement", "", 22, r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 62], [800, 64])),
    ] + buttons}


def level(name, kills, statements):
    return {"name": name, "components": [{"type": "Levels", "fields": {
        "EnemyKills": kills, "EnemyObj": "Enemies", "MissionStatements": statements,
        "FlyAnimation": False, "PlayerPos": "Start"}}]}


def soldier(name, x, z, yaw):
    return {"template": "SoldierRifleman", "name": name, "transform": {"position": [x, 0, z],
                                                                      "rotation": [0, yaw, 0]}}


def interface(touch_root="LevelCanvas"):
    """The HUD, the vehicle HUD, the level's panels and touch controls, and the HUD manager: what
    every mission level scene carries, as a list of root objects. With another touch_root the
    on-foot and vehicle controls go on a touch canvas of that name under the level canvas, hidden
    while the player uses keys, mouse or a pad (the panels stay on the level canvas)."""
    on_foot = {"name": "OnFoot", "components": [fill()], "children": [
        {"name": "LookArea", "components": [rect([0.5, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]),
                                            {"type": "UIImage", "fields": {"color": [1, 1, 1, 0]}},
                                            {"type": "TouchJoystick", "fields": {"stick": "Look", "mode": "Drag"}}]},
        {"name": "Joystick", "components": [rect([0, 0], [0, 0], [0.5, 0.5], [150, 150], [200, 200]),
                                            {"type": "UIImage", "fields": {"color": [1, 1, 1, 0.15]}},
                                            {"type": "TouchJoystick", "fields": {
                                                "stick": "Joystick", "knob": touch_root + "/OnFoot/Joystick/Knob"}}],
         "children": [image("Knob", (1, 1, 1, 0.4), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [80, 80]))]},
        touch_button("JumpButton", "JUMP", [-200, 60]),
        touch_button("FireButton", "FIRE", [-60, 170]),
        touch_button("UseButton", "USE", [-60, 60]),
        touch_button("CrouchButton", "CROUCH", [-340, 60]),
        touch_button("ZoomButton", "ZOOM", [-200, 170]),
        touch_button("GrenadeButton", "GRENADE", [-340, 170]),
        touch_button("MeleeButton", "KNIFE", [-480, 60]),
        # The driving set that CarControls shows in place of the on-foot buttons: the stick steers
        # and drives, GAS and BRAKE are full throttle and the handbrake; USE (kept) gets out.
        {"name": "Steering", "components": [fill()], "children": [
            {"name": "Steer", "components": [rect([0, 0], [0, 0], [0.5, 0.5], [150, 150], [200, 200]),
                                             {"type": "UIImage", "fields": {"color": [1, 1, 1, 0.15]}},
                                             {"type": "TouchJoystick", "fields": {
                                                 "stick": "Joystick", "knob": touch_root + "/OnFoot/Steering/Steer/Knob"}}],
             "children": [image("Knob", (1, 1, 1, 0.4), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [80, 80]))]},
            touch_button("ThrottleButton", "GAS", [-60, 170]),
            touch_button("HandbrakeButton", "BRAKE", [-200, 170]),
        ]},
        {"name": "PauseButton", "components": [rect([1, 1], [1, 1], [1, 1], [-20, -20], [90, 50]),
                                               {"type": "UIImage", "fields": {"color": [0.1, 0.1, 0.12, 0.6]}},
                                               {"type": "UIButton", "fields": {"target": "LevelManager",
                                                                               "method": "PauseButton"}}],
         "children": [text("Label", "II", 24)]},
    ]}
    on_foot["children"][-2]["active"] = False  # steering shows only in a vehicle
    vehicle_panel = {"name": "VehiclePanel", "active": False, "components": [fill()], "children": [
        {"name": "Steer", "components": [rect([0, 0], [0, 0], [0.5, 0.5], [150, 150], [200, 200]),
                                         {"type": "UIImage", "fields": {"color": [1, 1, 1, 0.15]}},
                                         {"type": "TouchJoystick", "fields": {"stick": "Joystick"}}]},
        touch_button("ThrottleButton", "GAS", [-60, 170]),
        touch_button("HandbrakeButton", "BRAKE", [-200, 170]),
        touch_button("UseButton", "EXIT", [-60, 60]),
        touch_button("DescendButton", "DOWN", [-200, 60]),
    ]}
    level_canvas = {"name": "LevelCanvas", "components": [{"type": "Canvas", "fields": {
        "referenceResolution": [1280, 720], "sortOrder": 5}}], "children": [
        # Drawn in this order: the controls and the objective below the end-of-level fade, and the
        # panels above it (the failed and completed panels show on the faded screen).
        image("MissionPopup", (0, 0, 0, 0.6), r=rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -90], [640, 70]),
              active=False, children=[text("MissionText", "", 24, color=(1, 0.92, 0.55, 1))]),
        image("Hint", (1, 0.8, 0.2, 0.5), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [130, 100]),
              active=False),
        image("Fade", (1, 1, 1, 0)),
        panel("PausePanel", "PAUSED", [panel_button("Resume", "RESUME", [0, -10], "PauseButton"),
                                       panel_button("Restart", "RESTART", [0, -80], "RestartButton"),
                                       panel_button("Home", "HOME", [0, -150], "HomeButton")]),
        panel("FailedPanel", "MISSION FAILED", [panel_button("Restart", "RESTART", [0, -10], "RestartButton"),
                                                panel_button("Home", "HOME", [0, -80], "HomeButton")]),
        panel("CompletedPanel", "MISSION COMPLETE", [panel_button("Next", "NEXT", [0, -10], "NextButton"),
                                                     panel_button("Restart", "RESTART", [0, -80], "RestartButton"),
                                                     panel_button("RateUs", "RATE US", [0, -150], "RateUsButton")]),
    ]}
    if touch_root == "LevelCanvas":
        level_canvas["children"][0:0] = [on_foot, vehicle_panel]
        touch = []
    else:
        # Below the level canvas, so the end-of-level fade covers it too.
        touch = [{"name": touch_root, "components": [{"type": "Canvas", "fields": {
            "referenceResolution": [1280, 720], "sortOrder": 4}}, {"type": "TouchCanvas"}],
            "children": [on_foot, vehicle_panel]}]
    hud_canvas = {"name": "HUDCanvas", "components": [{"type": "Canvas", "fields": {
        "referenceResolution": [1280, 720]}}], "children": [
        image("Damage", (0.7, 0.04, 0.02, 0), extra=None),  # tinted red; the HUD sets its opacity
        {"name": "RootCross", "components": [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [40, 40])],
         "children": [image("CrossH", (1, 1, 1, 0.8), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [18, 2])),
                      image("CrossV", (1, 1, 1, 0.8), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [2, 18]))]},
        image("HitCross", (1, 1, 1, 0), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [28, 28])),
        image("ReadoutBack", (0.04, 0.06, 0.09, 0.4), r=rect([0, 1], [0, 1], [0, 1], [14, -10], [190, 128])),
        caption("HealthLabel", "HEALTH", rect([0, 1], [0, 1], [0, 1], [24, -14], [160, 18])),
        text("Health", "", 30, "MiddleLeft", (0.6, 1, 0.6, 1), rect([0, 1], [0, 1], [0, 1], [24, -30], [160, 36])),
        caption("ScoreLabel", "SCORE", rect([0, 1], [0, 1], [0, 1], [24, -70], [160, 18])),
        text("Score", "", 24, "MiddleLeft", (1, 1, 0.7, 1), rect([0, 1], [0, 1], [0, 1], [24, -86], [160, 30])),
        text("FrameRate", "", 14, "MiddleLeft", (0.8, 0.8, 0.8, 1), rect([0, 1], [0, 1], [0, 1], [24, -142], [160, 20])),
        image("KillsBack", (0.04, 0.06, 0.09, 0.4), r=rect([1, 1], [1, 1], [1, 1], [-124, -10], [130, 66])),
        caption("KillsLabel", "KILLS LEFT", rect([1, 1], [1, 1], [1, 1], [-134, -14], [120, 18]), "MiddleRight"),
        text("Kills", "", 30, "MiddleRight", (1, 0.7, 0.6, 1), rect([1, 1], [1, 1], [1, 1], [-134, -30], [120, 40])),
        # Above the touch buttons' top row (which ends 260 up), so a thumb never hides the rounds.
        image("AmmoBack", (0.04, 0.06, 0.09, 0.4), r=rect([1, 0], [1, 0], [1, 0], [-30, 276], [150, 66])),
        caption("AmmoLabel", "AMMO", rect([1, 0], [1, 0], [1, 0], [-40, 320], [130, 18]), "MiddleRight"),
        text("Ammo", "", 26, "MiddleRight", (1, 1, 1, 1), rect([1, 0], [1, 0], [1, 0], [-40, 280], [130, 40])),
        # The slots' weapon names over the rounds (the drawn one bright).
        text("WeaponFirst", "", 18, "MiddleRight", (1, 0.95, 0.6, 1), rect([1, 0], [1, 0], [1, 0], [-40, 380], [260, 30])),
        text("WeaponSecond", "", 18, "MiddleRight", (0.85, 0.85, 0.85, 1), rect([1, 0], [1, 0], [1, 0], [-40, 350], [260, 30])),
        text("WeaponInfo", "", 20, "MiddleCenter", (1, 1, 1, 1), rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 120], [600, 60])),
        image("UseKey", (0, 0, 0, 0.5), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, -70], [220, 40]), active=False,
              children=[text("Label", "[E]  Get in", 20, color=(1, 0.95, 0.6, 1))]),
        {"name": "OffScree", "components": [fill(), {"type": "OffScreenIndicator", "fields": {
            "arrows": ["HUDCanvas/OffScree/EnemyArrow", "HUDCanvas/OffScree/CarArrow", "HUDCanvas/OffScree/HeliArrow"],
            "edgeMargin": 34}}],
         "children": [image("EnemyArrow", (1, 0.2, 0.15, 0.85), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [30, 30]),
                            active=False),
                      image("CarArrow", (1, 0.55, 0.1, 0.85), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [56, 30]),
                            active=False, children=[text("Label", "CAR", 16, color=(0, 0, 0, 1))]),
                      image("HeliArrow", (0.3, 0.9, 0.35, 0.85), r=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [56, 30]),
                            active=False, children=[text("Label", "HELI", 16, color=(0, 0, 0, 1))])]},
    ]}
    vehicle_canvas = {"name": "VehicleCanvas", "components": [{"type": "Canvas", "fields": {
        "referenceResolution": [1280, 720]}, "enabled": False}], "children": [
        image("GaugeBack", (0.04, 0.06, 0.09, 0.45), r=rect([1, 1], [1, 1], [1, 1], [-124, -10], [200, 104])),
        caption("SpeedLabel", "SPEED", rect([1, 1], [1, 1], [1, 1], [-134, -14], [180, 18]), "MiddleRight"),
        text("Speed", "", 32, "MiddleRight", (1, 1, 1, 1), rect([1, 1], [1, 1], [1, 1], [-134, -30], [180, 40])),
        text("Fuel", "", 20, "MiddleRight", (1, 0.85, 0.45, 1), rect([1, 1], [1, 1], [1, 1], [-134, -72], [180, 30])),
    ]}
    hud = {"name": "HUD", "components": [{"type": "HUDManager", "fields": {
        "DamageReciver": "HUDCanvas/Damage", "Ammo": "HUDCanvas/Ammo", "RootCross": "HUDCanvas/RootCross",
        "hitCross": "HUDCanvas/HitCross", "WeaponInfo_Text": "HUDCanvas/WeaponInfo",
        "HUD_Main": "HUDCanvas", "HUD_Vehicle": "VehicleCanvas", "UseKey": "HUDCanvas/UseKey",
        "FadeTexture": "LevelCanvas/Fade", "Health": "HUDCanvas/Health", "FrameRate": "HUDCanvas/FrameRate",
        "KMH": "VehicleCanvas/Speed", "Score": "HUDCanvas/Score", "KillsLeft": "HUDCanvas/Kills",
        "WeaponName_First": "HUDCanvas/WeaponFirst", "WeaponName_Second": "HUDCanvas/WeaponSecond",
        "Fuel": "VehicleCanvas/Fuel",
        "showFrameRate": 1}}]}
    return [hud_canvas, vehicle_canvas, level_canvas] + touch + [hud]


def manager(levels, statements, touch_root="LevelCanvas"):
    """The level's LevelManager with its table (the Levels records as children) and the level
    statements; touch_root as given to interface()."""
    f = touch_root + "/OnFoot/"
    return {"name": "LevelManager", "components": [{"type": "LevelManager", "fields": {
        "m_levels": ["LevelManager/" + lv["name"] for lv in levels],
        "m_Player": "Player", "m_HeliObj": "Helicopter", "m_Droplocation": "DropZone",
        "m_LevelPanels": ["LevelCanvas/PausePanel", "LevelCanvas/FailedPanel", "LevelCanvas/CompletedPanel",
                          touch_root + "/OnFoot", touch_root + "/VehiclePanel"],
        "Anim": "LevelCanvas/Hint", "JumpButton": f + "JumpButton", "GrenadeButton": f + "GrenadeButton",
        "MeleeButton": f + "MeleeButton", "FireButton": f + "FireButton", "ZoomButton": f + "ZoomButton",
        "CrouchButton": f + "CrouchButton", "JoystickButton": f + "Joystick", "AmmoTextother": "HUDCanvas/Ammo",
        "SteeringButton": f + "Steering", "OffScree": "HUDCanvas/OffScree",
        "MissionPanel": "LevelCanvas/MissionPopup/MissionText",
        "PauseTextStatement": "LevelCanvas/PausePanel/Statement",
        "FailTextStatement": "LevelCanvas/FailedPanel/Statement",
        "CompleteTextStatement": "LevelCanvas/CompletedPanel/Statement",
        "LevelStatements": statements}}],
        "children": levels}


def main():
    env = {"name": "Environment", "components": [{"type": "RenderEnvironment", "fields": {
        "ambientColor": [0.35, 0.38, 0.45, 1], "skyTopColor": [0.22, 0.42, 0.78, 1],
        "skyHorizonColor": [0.72, 0.8, 0.9, 1], "skyBottomColor": [0.35, 0.33, 0.3, 1],
        "fogMode": "Linear", "fogColor": [0.72, 0.8, 0.9, 1], "fogStart": 60, "fogEnd": 220}}]}
    sun = {"name": "Sun", "transform": {"rotation": [48, -30, 0]}, "components": [{"type": "Light", "fields": {
        "type": "Directional", "intensity": 1.1, "shadows": True, "color": [1, 0.96, 0.88, 1]}}]}
    ground = {"name": "Ground", "layer": "Ground", "transform": {"position": [0, -0.5, 0], "scale": [160, 1, 160]},
              "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.42, 0.48, 0.3, 1],
                                                                 "receiveShadows": True}},
                             {"type": "BoxCollider"}]}
    nav = {"name": "Navigation", "components": [{"type": "NavMeshSettings", "fields": {
        "agentRadius": 0.4, "agentHeight": 1.8}}]}
    start = {"name": "Start", "transform": {"position": [0, 1.1, -10]}}
    pad = {"name": "Helipad", "transform": {"position": [14, 0.005, 8], "scale": [10, 0.01, 10]},
           "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.25, 0.25, 0.27, 1]}}]}
    enemies = {"name": "Enemies", "active": False, "components": [{"type": "SoldierSquad", "fields": {
        "maxShooters": 2}}], "children": [soldier("Soldier1", -6, 18, 180), soldier("Soldier2", 0, 22, 180),
                                         soldier("Soldier3", 6, 18, 180)]}
    car = {"template": "Car", "name": "Car", "transform": {"position": [-4, 0.05, -8]},
           "overrides": {"": {"UseVehicleNew2": {"PlayerObject": "Player"}}}}
    heli = {"template": "Helicopter", "name": "Helicopter", "transform": {"position": [14, 0.31, 8]}}
    # The rig carries the inventory: the assault rifle in slot 0, the pistol in slot 1.
    player = {"template": "Player", "name": "Player", "transform": {"position": [0, 1.1, -10]}}

    ui = interface()
    levels = [
        level("Level0", 2, ["Open your parachute", "Get into the car", "Kill 2 soldiers",
                            "Get to the helicopter"]),
        level("Level1", 3, ["Open your parachute", "Get into the car", "Kill 3 soldiers",
                            "Reach the helicopter\\nand fly out"]),
    ]
    manager_obj = manager(levels, ["Test drop: take the car,\\nclear the yard, fly out.",
                                      "Second run: the same yard,\\nthree soldiers this time."])
    # Ground levels start on foot: the parachute objective is met.
    for lv in levels:
        lv["components"][0]["fields"]["Parashot"] = True
    drop = {"name": "DropZone", "transform": {"position": [0, 0, 0]}}
    score = {"template": "ScoreManager", "name": "ScoreManager",
             "overrides": {"ScoreCanvas": {"GameObject": {"active": False}}}}
    scene = {"name": "mission-test", "objects": [env, sun, ground, nav, start, drop, pad, enemies, car, heli, player,
                                                 score] + ui + [manager_obj]}
    with open(os.path.join(ROOT, "data/scenes/mission-test.json"), "w") as out:
        json.dump(scene, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
