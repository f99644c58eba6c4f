#!/usr/bin/env python3
"""Writes data/scenes/skirmish.json: a walled compound with cover (walls, crates, sandbags,
containers, a house with a doorway and windows) held by two squads of soldiers on patrol.
Run from the repository root after changing the layout; the scene file is committed."""
import json

objects = []
training = json.load(open("data/scenes/training.json"))
env = [o for o in training["objects"] if o.get("name") == "Environment"][0]
objects.append(env)
objects.append({"name": "Sun", "transform": {"rotation": [48, -30, 0]},
                "components": [{"type": "Light", "fields": {"type": "Directional", "intensity": 1.1,
                                                            "shadows": True, "color": [1, 0.96, 0.88, 1]}}]})
objects.append({"name": "Ground", "layer": "Ground", "transform": {"position": [0, -0.5, 0], "scale": [140, 1, 140]},
                "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.45, 0.47, 0.33, 1]}},
                               {"type": "BoxCollider"}]})
objects.append({"name": "Navigation", "components": [{"type": "NavMeshSettings", "fields": {"agentRadius": 0.4, "agentHeight": 1.8}}]})

def piece(template, name, x, z, yaw=0, y=0):
    return {"template": template, "name": name, "transform": {"position": [x, y, z], "rotation": [0, yaw, 0]}}

# The compound: 40 x 36 m, walls of 4 m pieces with gaps to get in by.
walls = []
for i, x in enumerate(range(-18, 22, 4)):
    if x in (-2, 2):
        continue  # the south gate
    walls.append(piece("KitWallBrick", f"South{i}", x, -8))
    if x not in (10,):
        walls.append(piece("KitWallBrick", f"North{i}", x, 28))
for i, z in enumerate(range(-6, 30, 4)):
    if z == 10:
        continue  # side gaps
    walls.append(piece("KitWallPlaster", f"West{i}", -20, z, 90))
    walls.append(piece("KitWallPlaster", f"East{i}", 20, z, 90))
objects.append({"name": "Walls", "children": walls})

# The house: 8 x 8 m (two by two modules) in the compound's north-east, door to the south,
# windows on the south and west.
house = []
hx, hz = 10, 18
for i, (dx, kind) in enumerate([(-2, "KitWallBrickWindow"), (2, "KitWallBrickDoor")]):
    house.append(piece(kind, f"HouseSouth{i}", hx + dx, hz - 4))
    house.append(piece("KitWallBrick", f"HouseNorth{i}", hx + dx, hz + 4))
for i, dz in enumerate([-2, 2]):
    house.append(piece("KitWallBrickWindow", f"HouseWest{i}", hx - 4, hz + dz, 90))
    house.append(piece("KitWallBrick", f"HouseEast{i}", hx + 4, hz + dz, 90))
for i, (cx, cz) in enumerate([(-4, -4), (4, -4), (-4, 4), (4, 4)]):
    house.append(piece("KitWallCorner", f"HouseCorner{i}", hx + cx, hz + cz))
for i, (dx, dz) in enumerate([(-2, -2), (2, -2), (-2, 2), (2, 2)]):
    house.append(piece("KitFloor", f"HouseFloor{i}", hx + dx, hz + dz, y=0.05))
    house.append(piece("KitRoofFlat", f"HouseRoof{i}", hx + dx, hz + dz, y=3.24))
objects.append({"name": "House", "children": house})

# Cover in the yard, each with a cover point on the side away from the gate... and one toward it.
props = []
cover = []
def crate(name, x, z, yaw=0, small=False):
    props.append(piece("KitCrateSmall" if small else "KitCrate", name, x, z, yaw))
def bags(name, x, z, yaw=0):
    props.append(piece("KitSandbags", name, x, z, yaw))
def point(name, x, z, yaw, low):
    cover.append({"name": name, "transform": {"position": [x, 0, z], "rotation": [0, yaw, 0]},
                  "components": [{"type": "CoverPoint", "fields": {"low": low}}]})
bags("Bags0", -8, 4)
point("BehindBags0", -8, 4.75, 180, True)
bags("Bags1", 4, 2, 0)
point("BehindBags1", 4, 2.75, 180, True)
crate("Crate0", -3, 10)
crate("Crate1", -2, 10)
crate("Crate2", -2.5, 10, 0, True)
point("BehindCrate0", -2.5, 11, 180, True)
crate("Crate3", 14, 6)
crate("Crate4", 14, 7)
point("BehindCrate3", 14, 8.0, 180, True)
props.append(piece("KitContainerRed", "Container0", -13, 18, 90))
point("BehindContainer0", -13, 20.0, 180, False)
props.append(piece("KitContainerBlue", "Container1", 0, 22, 0))
point("BehindContainer1W", -1.9, 22, 90, False)
bags("Bags2", -14, -2, 90)
point("BehindBags2", -13.25, -2, -90, True)
props.append(piece("KitBarrelRed", "Barrel0", 6, 9))
props.append(piece("KitBarrelBlue", "Barrel1", 6.7, 9.3))
# Outside: some cover for the player on the way in.
bags("BagsOut0", -6, -16)
crate("CrateOut0", 7, -18)
crate("CrateOut1", 8, -18, 20)
props.append(piece("KitRock", "Rock0", -16, -22))
props.append(piece("KitRock", "Rock1", 18, -26, 40))
objects.append({"name": "Props", "children": props})
objects.append({"name": "CoverPoints", "children": cover})

# Patrol routes: empty waypoint objects.
def route(name, points):
    return {"name": name, "children": [{"name": f"{name}{i}", "transform": {"position": [x, 0, z]}}
                                        for i, (x, z) in enumerate(points)]}
routes = [route("Yard", [(-10, 0), (10, 0), (10, 10), (-10, 10)]),
          route("Gate", [(-6, -4), (6, -4)]),
          route("Back", [(-12, 24), (4, 25), (16, 25)]),
          route("HouseWalk", [(12, 12), (16, 16), (12, 12), (5, 14)])]
objects.append({"name": "Routes", "children": routes})

def soldier(template, name, x, z, yaw, route_name=None, n=0, extra=None):
    o = {"template": template, "name": name, "transform": {"position": [x, 0, z], "rotation": [0, yaw, 0]}}
    fields = {}
    if route_name:
        fields["patrolRoute"] = [f"Routes/{route_name}/{route_name}{i}" for i in range(n)]
    if extra:
        fields.update(extra)
    if fields:
        o["overrides"] = {"": {"SoldierAgent": fields}}
    return o

objects.append({"name": "Alpha", "components": [{"type": "SoldierSquad", "fields": {"maxShooters": 2}}],
                "children": [soldier("SoldierRifleman", "Rifleman1", -10, 0, 90, "Yard", 4),
                             soldier("SoldierRifleman", "Rifleman2", 0, -4, 180, "Gate", 2),
                             soldier("SoldierGrenadier", "Grenadier1", -8, 6, 180)]})
objects.append({"name": "Bravo", "components": [{"type": "SoldierSquad", "fields": {"maxShooters": 2}}],
                "children": [soldier("SoldierRifleman", "Rifleman3", -12, 24, 90, "Back", 3),
                             soldier("SoldierRifleman", "Rifleman4", 12, 12, 0, "HouseWalk", 4),
                             soldier("SoldierGrenadier", "Grenadier2", 8, 20, 180)]})

# The skirmish is fought with the training rifle: the rig's inventory holds empty hands only.
objects.append({"template": "Player", "name": "Player", "transform": {"position": [0, 1.1, -34]},
                "components": [{"type": "TrainingRifle", "fields": {"shotSound": "gun_rifle"}}],
                "overrides": {"MouseControl/kickGO/CameraHolder/MainCamera/Inventory": {
                    "WeaponsPlayer": {"selectWepSlot2": 0}, "WeaponControllerScript": {"GunsIndexs": [0]}}}})

canvas = [o for o in training["objects"] if o.get("name") == "Canvas"][0]
canvas = json.loads(json.dumps(canvas))
for ch in canvas["children"]:
    if ch["name"] == "Help":
        for c in ch["components"]:
            if c["type"] == "UIText":
                c["fields"]["text"] = ("Six soldiers hold the compound. WASD / stick move, mouse look, left button / FIRE shoots, "
                                       "C crouch, Z prone, Shift sprint; R restarts after a death")
def button(name, x, y, label):
    return {"name": name, "components": [
        {"type": "UIRect", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "anchoredPosition": [x, y], "sizeDelta": [120, 90]}},
        {"type": "UIImage", "fields": {"color": [0.5, 0.1, 0.08, 0.5]}}, {"type": "TouchButton"}],
        "children": [{"name": "Label", "components": [
            {"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}},
            {"type": "UIText", "fields": {"text": label, "fontSize": 20, "alignment": "MiddleCenter", "color": [1, 1, 1, 0.9]}}]}]}
touch = [o for o in training["objects"] if o.get("name") == "TouchControls"]
touch = json.loads(json.dumps(touch[0])) if touch else canvas
touch["children"].append(button("FireButton", -60, 300, "FIRE"))
canvas["children"].append({"name": "SoldiersLeft", "components": [
    {"type": "UIRect", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-24, -20], "sizeDelta": [420, 40]}},
    {"type": "UIText", "fields": {"text": "", "fontSize": 26, "alignment": "UpperRight", "color": [1, 0.92, 0.7, 1]}},
    {"type": "SoldiersLeftText"}]})
canvas["children"].append({"name": "Crosshair", "components": [
    {"type": "UIRect", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [40, 40]}},
    {"type": "UIText", "fields": {"text": "+", "fontSize": 28, "alignment": "MiddleCenter", "color": [1, 1, 1, 0.85]}}]})
objects.append(canvas)
if touch is not canvas:
    objects.append(touch)

scene = {"name": "skirmish", "objects": objects}
with open("data/scenes/skirmish.json", "w") as f:
    f.write("{\n  \"name\": \"skirmish\",\n  \"objects\": [\n")
    f.write(",\n".join("    " + json.dumps(o) for o in objects))
    f.write("\n  ]\n}\n")
