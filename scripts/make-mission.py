#!/usr/bin/env python3
"""Writes data/scenes/mission.json: the mission map every mission level plays on. A valley of
fields and roads ringed by wooded hills; a town at the crossroads (houses with doorways, inner
stairs and upper windows, a roof with a parapet, a depot yard), a walled compound west and one
east, a checkpoint on the south road, a helipad, and a drop zone in the southern fields.

Five levels, each with its own start, its own group (its soldiers in squads, its patrol routes
and its car) and its four statements; levels 0 and 2 start with the flight and the parachute
drop. Groups grow in number and skill: 3, 5, 7, 10 and 14 soldiers, from sleepy sentries that
react slowly and shoot wide to squads that share sightings, fire three at a time and throw
grenades. Run from the repository root after changing the layout; the scene file is committed."""
import importlib.util
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load(name):
    found = importlib.util.spec_from_file_location(name.replace("-", "_"), os.path.join(ROOT, "scripts", name + ".py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


kit = load("make-kit")
ui = load("make-mission-test")
inst = kit.inst
ROAD = 8.0
CROSS_Z = 24.0  # the east-west road's centre line; the north-south road runs along x = 0


def r3(v):
    return [round(x, 3) for x in v]


def group(name, children, position=(0, 0, 0)):
    return {"name": name, "transform": {"position": r3(position)}, "children": children}


# --- the ground ------------------------------------------------------------------------------

def terrain():
    """Generated hills round a level valley of 115 m radius at the world origin, woods on the
    slopes, the far ring beyond (the engine makes heights, layers and trees from the seed)."""
    size = 640
    return {"name": "Terrain", "layer": "Ground", "transform": {"position": [-size / 2, 0, -size / 2]},
            "components": [
                {"type": "Terrain", "fields": {"size": [size, 120, size], "heightmapResolution": 129,
                                               "generateSeed": 11, "hillHeight": 55, "hillSize": 150,
                                               "flatCentre": [0.5, 0.5], "flatRadius": 118,
                                               "generateTrees": 1400}},
                {"type": "TerrainCollider"},
                {"type": "MeshRenderer", "fields": {"color": [1, 1, 1, 1], "castShadows": False}},
                {"type": "TerrainRenderer"}]}


def roads():
    kids = [inst("KitRoadCross", "Cross", [0, 0, CROSS_Z])]
    for k in range(-15, 10):
        z = CROSS_Z + k * ROAD
        if k != 0:
            kids.append(inst("KitRoad", "North%d" % k, [0, 0, z]))
    for k in range(-12, 13):
        if k != 0:
            kids.append(inst("KitRoad", "East%d" % k, [k * ROAD, 0, CROSS_Z], [0, 90, 0]))
    # Pavements along the main street through the town only.
    for k in range(-2, 4):
        if k == 0:
            continue
        z = CROSS_Z + k * ROAD
        kids.append(inst("KitSidewalk", "WalkW%d" % k, [-5.0, 0, z]))
        kids.append(inst("KitSidewalk", "WalkE%d" % k, [5.0, 0, z], [0, 180, 0]))
    for i, (x, z) in enumerate(((5.5, 5.5 + CROSS_Z), (-5.5, -5.5 + CROSS_Z), (5.5, 44), (-5.5, 4),
                                (-5.5, 60), (5.5, -12))):
        kids.append(inst("KitLampPost", "Lamp%d" % i, [x, 0, z], [0, 90 if x < 0 else -90, 0]))
    return group("Roads", kids)


# --- buildings -------------------------------------------------------------------------------

def house(name, origin, nx, nz, storeys, finish, fronts, yaw=0, roof="flat", inner_stairs=False,
          roof_stairs=False):
    """A kit house (make-kit's building) turned by yaw about its corner. With inner_stairs the
    first module's upper floor is left open over a flight up from the ground floor."""
    b = kit.building(name, origin, nx, nz, storeys, finish, fronts, roof=roof, stairs=roof_stairs)
    if inner_stairs and storeys > 1:
        for k in range(1, storeys):
            b["children"] = [c for c in b["children"] if c["name"] != "Floor%d_0_0" % k]
            # Along the left wall of module (0, 0), rising toward the back.
            b["children"].append(inst("KitStairs", "InnerStairs%d" % k, [0.8, (k - 1) * kit.H, 2.0]))
    if yaw:
        b["transform"]["rotation"] = [0, yaw, 0]
    return b


def town():
    """The town round the crossroads: four corners of houses, a depot yard, cover in the streets."""
    z = CROSS_Z
    kids = [
        # North-east: a two-storey brick block, inner stairs, windows over both streets.
        house("BrickBlock", [8, 0, z + 8], 3, 2, 2, "Brick", ["WDW", "WWW"], inner_stairs=True),
        # Its neighbour: a one-storey shop with stairs up its side to a parapet roof.
        house("Shop", [26, 0, z + 8], 2, 2, 1, "Plaster", ["DW"], roof_stairs=True),
        # North-west: the town hall, two storeys, door to the main street (its front turned west).
        house("TownHall", [-8, 0, z + 8], 3, 3, 2, "Brick", ["WDW", "WWW"], yaw=-90, inner_stairs=True),
        # South-west: two gabled houses facing the cross street.
        house("GableA", [-8, 0, z - 8], 2, 2, 1, "Plaster", ["WD"], yaw=180, roof="gable"),
        house("GableB", [-20, 0, z - 8], 2, 2, 1, "Plaster", ["DW"], yaw=180, roof="gable"),
        # South-east: a plaster tower of two storeys on the corner.
        house("Tower", [16, 0, z - 8], 2, 2, 2, "Plaster", ["DW", "WW"], yaw=180, inner_stairs=True),
    ]
    # The depot: fenced containers east of the tower.
    yard = []
    for i in range(5):
        yard.append(inst("KitFence", "FenceN%d" % i, [22 + i * 4, 0, z - 8]))
        yard.append(inst("KitFence", "FenceS%d" % i, [22 + i * 4, 0, z - 30]))
    for i in range(5):
        if i != 2:
            yard.append(inst("KitFence", "FenceE%d" % i, [40, 0, z - 11 - i * 4], [0, 90, 0]))
    yard += [inst("KitContainerRed", "ContainerA", [28, 0, z - 20]),
             inst("KitContainerBlue", "ContainerB", [33, 0, z - 18], [0, 12, 0]),
             inst("KitContainerRed", "ContainerC", [28, 2.62, z - 20], [0, -5, 0]),
             inst("KitCrate", "Crate0", [24, 0, z - 13]), inst("KitCrate", "Crate1", [25.1, 0, z - 13.2], [0, 20, 0]),
             inst("KitCrateSmall", "Crate2", [24.5, 1.0, z - 13.1], [0, 35, 0]),
             inst("KitBarrelRed", "Barrel0", [37, 0, z - 26]), inst("KitBarrelBlue", "Barrel1", [37.7, 0, z - 25.6])]
    kids.append(group("Depot", yard))
    # Cover in the streets: sandbag posts at the crossing, a burnt-out line of crates.
    street = [inst("KitSandbags", "BagsNE", [6.5, 0.15, z + 5.5], [0, 45, 0]),
              inst("KitSandbags", "BagsSW", [-6.5, 0.15, z - 5.5], [0, 45, 0]),
              inst("KitSandbags", "BagsN", [-1.5, 0, z + 14]), inst("KitSandbags", "BagsN2", [1.5, 0, z + 14]),
              inst("KitCrate", "StreetCrate0", [-12, 0, z + 2.5]), inst("KitCrate", "StreetCrate1", [12, 0, z - 2.5]),
              inst("KitBarrelRed", "StreetBarrel", [2.8, 0, z + 30]),
              inst("KitCrate", "StreetCrate2", [-2.8, 0, z + 36], [0, 15, 0])]
    kids.append(group("Street", street))
    # North of the town: a container park along the main road.
    park = [inst("KitContainerBlue", "ParkA", [-12, 0, z + 44], [0, 90, 0]),
            inst("KitContainerRed", "ParkB", [-12, 0, z + 52], [0, 90, 0]),
            inst("KitContainerRed", "ParkC", [12, 0, z + 48], [0, 80, 0]),
            inst("KitContainerBlue", "ParkD", [14, 2.62, z + 48], [0, 85, 0]),
            inst("KitContainerBlue", "ParkE", [14, 0, z + 48], [0, 90, 0]),
            inst("KitSandbags", "ParkBags0", [-6, 0, z + 60]), inst("KitSandbags", "ParkBags1", [6, 0, z + 62], [0, 20, 0]),
            inst("KitCrate", "ParkCrate0", [8, 0, z + 40]), inst("KitCrate", "ParkCrate1", [-8, 0, z + 66])]
    kids.append(group("ContainerPark", park))
    return group("Town", kids)


def compound(name, centre, nx, nz, gate_side, finish, inside):
    """A walled yard of nx x nz wall modules round centre, a gate of two modules on gate_side
    ("N", "S", "E", "W"), and what stands inside (positions relative to the centre)."""
    cx, cz = centre
    hx, hz = nx * 2.0, nz * 2.0
    wall = "KitWall" + finish
    kids = []
    for i in range(nx):
        x = -hx + 2 + i * 4
        gate = i in (nx // 2 - 1, nx // 2)
        if not (gate and gate_side == "S"):
            kids.append(inst(wall, "S%d" % i, [x, 0, -hz]))
        if not (gate and gate_side == "N"):
            kids.append(inst(wall, "N%d" % i, [x, 0, hz]))
    for j in range(nz):
        z = -hz + 2 + j * 4
        gate = j in (nz // 2 - 1, nz // 2)
        if not (gate and gate_side == "W"):
            kids.append(inst(wall, "W%d" % j, [-hx, 0, z], [0, 90, 0]))
        if not (gate and gate_side == "E"):
            kids.append(inst(wall, "E%d" % j, [hx, 0, z], [0, 90, 0]))
    for c, (x, z) in enumerate(((-hx, -hz), (hx, -hz), (-hx, hz), (hx, hz))):
        kids.append(inst("KitWallCorner", "Corner%d" % c, [x, 0, z]))
    kids += inside
    return group(name, kids, (cx, 0, cz))


def west_compound():
    inside = [house("Barracks", [-14, 0, 2], 2, 2, 1, "Plaster", ["WD"], roof="gable"),
              inst("KitContainerRed", "Container", [8, 0, 2]),
              inst("KitSandbags", "Bags0", [-2, 0, 5]), inst("KitSandbags", "Bags1", [2.5, 0, 5.5], [0, -15, 0]),
              inst("KitSandbags", "Bags2", [4, 0, -6], [0, 90, 0]),
              inst("KitCrate", "Crate0", [-4, 0, -3]), inst("KitCrate", "Crate1", [-3, 0, -3.2], [0, 25, 0]),
              inst("KitCrateSmall", "Crate2", [-3.5, 1.0, -3.1]),
              inst("KitBarrelBlue", "Barrel0", [10, 0, -8]), inst("KitBarrelRed", "Barrel1", [10.7, 0, -8.3])]
    return compound("WestCompound", (-68, -6), 8, 6, "N", "Brick", inside)


def east_compound():
    inside = [house("Bunkhouse", [4, 0, 2], 2, 2, 2, "Brick", ["DW", "WW"], inner_stairs=True),
              inst("KitContainerBlue", "Container0", [-9, 0, 4], [0, 90, 0]),
              inst("KitContainerRed", "Container1", [-9, 2.62, 4], [0, 92, 0]),
              inst("KitSandbags", "Bags0", [-2, 0, -5]), inst("KitSandbags", "Bags1", [2, 0, -5.5], [0, 10, 0]),
              inst("KitSandbags", "Bags2", [-11, 0, -6], [0, 90, 0]),
              inst("KitCrate", "Crate0", [6, 0, -6]), inst("KitCrate", "Crate1", [7, 0, -6.2], [0, 20, 0]),
              inst("KitCrateSmall", "Crate2", [6.5, 1.0, -6.1])]
    return compound("EastCompound", (68, 56), 8, 6, "S", "Plaster", inside)


def checkpoint():
    """The outpost on the south road: a bag wall across the road the sentries watch the town
    from, a guard hut and a barrier of crates."""
    kids = []
    for i, x in enumerate((-6, -4, -2, 0, 2, 4, 6)):
        kids.append(inst("KitSandbags", "Line%d" % i, [x, 0, BAG_LINE_Z]))
    kids += [inst("KitSandbags", "Flank0", [-9, 0, -33], [0, 70, 0]),
             inst("KitSandbags", "Flank1", [9, 0, -32], [0, -60, 0]),
             inst("KitCrate", "Box0", [-5, 0, -24]), inst("KitCrate", "Box1", [5.5, 0, -25], [0, 30, 0]),
             house("GuardHut", [10, 0, -38], 1, 1, 1, "Plaster", ["D"], yaw=-90)]
    return group("Checkpoint", kids)


def helipad():
    x, z = HELI[0], HELI[2]
    kids = [{"name": "Pad", "transform": {"position": [0, 0.03, 0], "scale": [14, 0.06, 14]},
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.5, 0.5, 0.52, 1],
                                                                "texture": "concrete", "textureScale": 4}},
                            {"type": "BoxCollider"}]}]
    for i, (px, pz, sx, sz) in enumerate(((-1.6, 0, 0.6, 5), (1.6, 0, 0.6, 5), (0, 0, 2.6, 0.6))):
        kids.append({"name": "H%d" % i, "transform": {"position": [px, 0.065, pz], "scale": [sx, 0.01, sz]},
                     "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [0.95, 0.85, 0.2, 1],
                                                                        "castShadows": False}}]})
    for i in range(4):
        a = i * math.pi / 2 + math.pi / 4
        kids.append({"name": "Light%d" % i, "transform": {"position": r3([6.6 * math.cos(a), 0.15, 6.6 * math.sin(a)]),
                                                           "scale": [0.3, 0.3, 0.3]},
                     "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "color": [1, 0.4, 0.2, 1],
                                                                        "emission": [1, 0.35, 0.1]}}]})
    kids.append(inst("KitContainerBlue", "Store", [-10, 0, 3], [0, 0, 0]))
    return group("Helipad", kids, (x, 0, z))


def dressing():
    """Bushes, rocks and fences in the fields so the valley is not a bare plate."""
    kids = []
    spots = [(-30, -70), (-46, -92), (22, -88), (40, -64), (-58, -40), (58, -30), (-90, 30), (84, 10),
             (-40, 70), (44, 96), (-80, -80), (92, -70), (-100, 60), (24, 76), (-60, 48), (66, 96)]
    for i, (x, z) in enumerate(spots):
        kids.append(inst("KitBush", "Bush%d" % i, [x, 0, z], [0, i * 47 % 360, 0]))
        kids.append(inst("KitBush", "BushB%d" % i, [x + 1.8, 0, z + 0.9], [0, i * 83 % 360, 0]))
        if i % 2 == 0:
            kids.append(inst("KitRock", "Rock%d" % i, [x - 2.5, 0, z - 1.5], [0, i * 61 % 360, 0]))
    # A field fence along the south road.
    for i in range(10):
        kids.append(inst("KitFence", "FieldFenceW%d" % i, [-12, 0, -104 + i * 4], [0, 90, 0]))
        kids.append(inst("KitFence", "FieldFenceE%d" % i, [12, 0, -104 + i * 4], [0, 90, 0]))
    return group("Dressing", kids)


# --- soldiers --------------------------------------------------------------------------------

def route(name, points):
    return {"name": name, "children": [{"name": "P%d" % i, "transform": {"position": [x, 0, z]}}
                                        for i, (x, z) in enumerate(points)]}


def cover(name, x, z, yaw, low):
    return {"name": name, "transform": {"position": [x, 0, z], "rotation": [0, yaw, 0]},
            "components": [{"type": "CoverPoint", "fields": {"low": low}}]}


def soldier(level, squad, name, x, z, yaw, grenadier=False, route_name=None, n=0, extra=None):
    o = {"template": "SoldierGrenadier" if grenadier else "SoldierRifleman", "name": name,
         "transform": {"position": [x, 0, z], "rotation": [0, yaw, 0]},
         "components": [{"type": "OffScreenTarget", "fields": {"kind": 0}}]}
    fields = dict(extra or {})
    if route_name:
        fields["patrolRoute"] = ["Group%d/Routes/%s/P%d" % (level, route_name, i) for i in range(n)]
    if fields:
        o["overrides"] = {"": {"SoldierAgent": fields}}
    return o


def squad(name, skill, members):
    return {"name": name, "components": [{"type": "SoldierSquad", "fields": skill}], "children": members}


def car(position, yaw=0):
    return {"template": "Car", "name": "Car", "transform": {"position": r3(position), "rotation": [0, yaw, 0]},
            "overrides": {"": {"UseVehicleNew2": {"PlayerObject": "Player"}}}}


# Level 0: three sentries at the checkpoint, each alone at his post, watching the town and
# hearing little: shot from behind one by one they fall before the others turn.
SENTRY = {"hearingRadius": 6.0, "sightAngle": 110.0, "awarenessRate": 0.8}
SENTRIES = ((-4.5, -28, 0), (1.5, -26, 10), (6, -30, -15))
CAR0 = (0, 0.05, -84)
BAG_LINE_Z = -40.0
HELI = (-24, 0.34, -40.8)


def group0():
    skill = {"maxShooters": 1, "reactionScale": 1.8, "accuracyScale": 1.8, "shareRadius": 0.5}
    posts = [squad("Post%d" % i, skill, [soldier(0, i, "Sentry%d" % i, x, z, yaw, extra=SENTRY)])
             for i, (x, z, yaw) in enumerate(SENTRIES)]
    return {"name": "Group0", "active": False, "children": posts + [car(CAR0)]}


def group1():
    skill = {"maxShooters": 2, "reactionScale": 1.4, "accuracyScale": 1.4}
    base = -68, -6
    routes = {"name": "Routes", "children": [
        route("Yard", [(base[0] - 10, base[1] - 6), (base[0] + 12, base[1] - 6), (base[0] + 12, base[1] + 8),
                       (base[0] - 2, base[1] + 8)]),
        route("Outside", [(base[0] - 20, base[1] + 18), (base[0] + 20, base[1] + 18)])]}
    members = [soldier(1, 0, "Guard0", base[0] - 3, base[1] + 10, 0),
               soldier(1, 0, "Guard1", base[0] + 3, base[1] + 10, 0),
               soldier(1, 0, "Patrol0", base[0] - 10, base[1] - 6, 90, route_name="Yard", n=4),
               soldier(1, 0, "Patrol1", base[0] - 20, base[1] + 18, 90, route_name="Outside", n=2),
               soldier(1, 0, "Barracks", base[0] - 10, base[1] + 6, 45)]
    points = [cover("BagsCover", base[0] - 2, base[1] + 4.25, 0, True),
              cover("ContainerCover", base[0] + 8, base[1] - 1.4, 0, False),
              cover("CrateCover", base[0] - 3.5, base[1] - 4.2, 0, True)]
    return {"name": "Group1", "active": False, "children": [
        squad("Squad", skill, members), routes, group("Cover", points), car([-96, 0.05, -56])]}


def group2():
    skill = {"maxShooters": 2, "reactionScale": 1.2, "accuracyScale": 1.25}
    bx, bz = 68, 56
    routes = {"name": "Routes", "children": [
        route("Gate", [(bx - 6, bz - 16), (bx + 6, bz - 16)]),
        route("Yard", [(bx - 10, bz - 7), (bx + 8, bz - 8), (bx + 10, bz + 9), (bx - 4, bz + 10)]),
        route("Road", [(bx - 30, CROSS_Z), (bx + 10, CROSS_Z)])]}
    a = [soldier(2, 0, "Gate0", bx - 6, bz - 16, 180, route_name="Gate", n=2),
         soldier(2, 0, "Gate1", bx + 2, bz - 13, 180),
         soldier(2, 0, "Road0", bx - 30, CROSS_Z, 90, route_name="Road", n=2),
         soldier(2, 0, "Bags0", bx, bz - 3, 180)]
    b = [soldier(2, 1, "Yard0", bx - 10, bz - 7, 90, route_name="Yard", n=4),
         soldier(2, 1, "Window0", bx + 6, bz + 6, 180, grenadier=True),
         soldier(2, 1, "Container0", bx - 6, bz + 6, 180)]
    points = [cover("BagsCover", bx, bz - 4.25, 180, True), cover("CrateCover", bx + 6.5, bz - 5.2, 180, True),
              cover("ContainerCover", bx - 7.4, bz + 1, 180, False)]
    return {"name": "Group2", "active": False, "children": [
        squad("SquadA", skill, a), squad("SquadB", skill, b), routes, group("Cover", points),
        car([96, 0.05, 4])]}


def group3():
    skill = {"maxShooters": 2, "reactionScale": 1.0, "accuracyScale": 1.0}
    z = CROSS_Z
    routes = {"name": "Routes", "children": [
        route("Park", [(-6, z + 42), (6, z + 42), (6, z + 64), (-6, z + 64)]),
        route("Street", [(-2, z + 10), (-2, z + 36)]),
        route("Depot", [(24, z - 16), (36, z - 16), (36, z - 28), (24, z - 28)])]}
    a = [soldier(3, 0, "Park0", -6, z + 42, 0, route_name="Park", n=4),
         soldier(3, 0, "Park1", 8, z + 58, 180),
         soldier(3, 0, "Park2", -9, z + 60, 160, grenadier=True),
         soldier(3, 0, "Park3", 2, z + 66, 200),
         soldier(3, 0, "Street0", -2, z + 10, 0, route_name="Street", n=2)]
    b = [soldier(3, 1, "Hall0", -14, z + 16, 90),
         soldier(3, 1, "Block0", 14, z + 12, 180),
         soldier(3, 1, "Depot0", 24, z - 16, 90, route_name="Depot", n=4),
         soldier(3, 1, "Depot1", 31, z - 24, 0, grenadier=True),
         soldier(3, 1, "Shop0", 30, z + 6, 180)]
    points = [cover("ParkBags", -6, z + 60.75, 180, True), cover("ParkContainer", -10.6, z + 48, 90, False),
              cover("StreetBags", 0, z + 13.25, 0, True), cover("DepotCrates", 24.5, z - 14, 180, True)]
    return {"name": "Group3", "active": False, "children": [
        squad("SquadNorth", skill, a), squad("SquadTown", skill, b), routes, group("Cover", points),
        car([56, 0.05, 96], -90)]}


def group4():
    skill = {"maxShooters": 3, "reactionScale": 0.8, "accuracyScale": 0.85}
    z = CROSS_Z
    routes = {"name": "Routes", "children": [
        route("Cross", [(-8, z - 2), (8, z - 2), (8, z + 2), (-8, z + 2)]),
        route("Main", [(2, z - 30), (2, z + 30)]),
        route("West", [(-40, z - 2), (-12, z - 2)]),
        route("Depot", [(24, z - 16), (36, z - 28)])]}
    street = [soldier(4, 0, "Cross0", -8, z - 2, 90, route_name="Cross", n=4),
              soldier(4, 0, "Cross1", 6, z + 6, 225),
              soldier(4, 0, "Main0", 2, z - 30, 0, route_name="Main", n=2),
              soldier(4, 0, "West0", -40, z - 2, 90, route_name="West", n=2),
              soldier(4, 0, "BagsSW", -7.5, z - 7, 225, grenadier=True)]
    houses = [soldier(4, 1, "BlockUp0", 12, z + 10, 180, extra={"coverSearchRadius": 6}),  # upstairs window
              soldier(4, 1, "BlockUp1", 18, z + 10, 180, extra={"coverSearchRadius": 6}),
              soldier(4, 1, "BlockDoor", 14, z + 13, 180),
              soldier(4, 1, "HallDoor", -10, z + 14, 90),
              soldier(4, 1, "ShopRoof", 30, z + 12, 180, grenadier=True)]
    depot = [soldier(4, 2, "Depot0", 24, z - 16, 90, route_name="Depot", n=2),
             soldier(4, 2, "Depot1", 30, z - 24, 180),
             soldier(4, 2, "Tower0", 12, z - 12, 0),
             soldier(4, 2, "Gable0", -12, z - 12, 0, grenadier=True)]
    # The two upstairs soldiers stand on the first floor behind the windows.
    for s in houses[:2]:
        s["transform"]["position"][1] = 3.05
    houses[4]["transform"]["position"][1] = 3.0  # on the shop's roof
    points = [cover("CrossBagsNE", 6.5 + 0.6, z + 6.1, 225, True), cover("CrossBagsSW", -6.5 - 0.6, z - 6.1, 45, True),
              cover("StreetCrate0", -12, z + 1.7, 0, True), cover("StreetCrate1", 12, z - 1.7, 180, True),
              cover("DepotContainer", 28, z - 18.6, 180, False)]
    return {"name": "Group4", "active": False, "children": [
        squad("SquadStreet", skill, street), squad("SquadHouses", skill, houses), squad("SquadDepot", skill, depot),
        routes, group("Cover", points), car([-36, 0.05, -30])]}


# --- the levels ------------------------------------------------------------------------------

FLY_HEIGHT = 150.0
LEVELS = [
    # (kills, fly, start, drop, statements, level statement)
    (3, True, (0, FLY_HEIGHT, -150), (0, 0, -95),
     ["Open your parachute over the drop zone", "Get into the car", "Take out the 3 sentries\\nat the checkpoint",
      "Get to the helicopter\\non the pad"],
     "Drop south of the town, drive up the road\\nand clear the checkpoint."),
    (5, False, (-100, 1.1, -60), None,
     ["", "Take the car", "Clear the west compound:\\n5 soldiers", "Fly out from the helipad"],
     "The west compound stores their ammunition.\\nClear it and get out."),
    (7, True, (100, FLY_HEIGHT, -60), (100, 0, -5),
     ["Open your parachute", "Get into the car", "Storm the east compound:\\n7 soldiers",
      "Back to the helicopter"],
     "A night drop east of the town:\\nthe east compound is held by two squads."),
    (10, False, (60, 1.1, 100), None,
     ["", "Take the car", "Clear the container park\\nand the depot: 10 soldiers", "Get to the helicopter"],
     "They hold the north road and the depot.\\nTen soldiers; watch the stacked containers."),
    (14, False, (-40, 1.1, -30), None,
     ["", "Take the car", "Take the town back:\\n14 soldiers", "Reach the helicopter\\nand fly out"],
     "The whole garrison is in the town:\\nwindows, roofs and the depot. Fourteen soldiers."),
]


def levels():
    out, marks = [], []
    for i, (kills, fly, start, drop, statements, _) in enumerate(LEVELS):
        marks.append({"name": "Start%d" % i, "transform": {"position": r3(start)}})
        fields = {"EnemyKills": kills, "EnemyObj": "Group%d" % i, "MissionStatements": statements,
                  "FlyAnimation": fly, "PlayerPos": "Starts/Start%d" % i}
        if fly:
            marks.append({"name": "Drop%d" % i, "transform": {"position": r3(drop)}})
            fields["DropPos"] = "Starts/Drop%d" % i
        else:
            fields["Parashot"] = True  # a ground level starts on foot
        out.append({"name": "Level%d" % i, "components": [{"type": "Levels", "fields": fields}]})
    return out, {"name": "Starts", "children": marks}


def drop_zone():
    """The marker the flight drops the player toward: an orange cross of panels and a smoke pot."""
    kids = []
    for i, (sx, sz) in enumerate(((12, 1.4), (1.4, 12))):
        kids.append({"name": "Panel%d" % i, "transform": {"position": [0, 0.04, 0], "scale": [sx, 0.02, sz]},
                     "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [1, 0.45, 0.08, 1],
                                                                        "emission": [0.4, 0.15, 0],
                                                                        "castShadows": False}}]})
    kids.append({"name": "Pole", "transform": {"position": [7, 2, 0], "scale": [0.1, 4, 0.1]},
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder", "color": [0.8, 0.8, 0.8, 1]}}]})
    kids.append({"name": "Flag", "transform": {"position": [7.5, 3.6, 0], "scale": [1, 0.6, 0.04]},
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": [1, 0.45, 0.08, 1]}}]})
    return {"name": "DropZone", "transform": {"position": [0, 0, -95]}, "children": kids}


def main():
    # The haze ends at the far clip the level sets: 150 on the ground, 700 under the canopy, where
    # the town must show from the sky.
    env = kit.environment(fog_start=60, fog_end=700)
    env = [o for o in env if o["name"] != "Terrain"] + [terrain()]
    # Watershed regions, though they bake slower than monotone ones (once; the cache keeps the
    # mesh): monotone regions over these open fields come out as long slivers with gaps between
    # them, and paths across the valley went round by the hills.
    nav = {"name": "Navigation", "components": [{"type": "NavMeshSettings", "fields": {
        "agentRadius": 0.4, "agentHeight": 1.8, "fastPartition": False}}]}
    # Hidden until the last order; then the indicator's one arrow points at it (kind 2).
    heli = {"template": "Helicopter", "name": "Helicopter", "active": False,
            "transform": {"position": list(HELI), "rotation": [0, 90, 0]},
            "components": [{"type": "OffScreenTarget", "fields": {"kind": 2}}]}
    # Fought with the training rifle for now: the rig's inventory holds empty hands only.
    player = {"template": "Player", "name": "Player", "transform": {"position": [0, 1.1, -95]},
              "components": [{"type": "TrainingRifle", "fields": {"shotSound": "gun_rifle"}}],
              "overrides": {"MouseControl/kickGO/CameraHolder/MainCamera/Inventory": {
                  "WeaponsPlayer": {"selectWepSlot2": 0}, "WeaponControllerScript": {"GunsIndexs": [0]}}}}
    interface = ui.interface("TouchControls")
    table, starts = levels()
    manager = ui.manager(table, [lv[5] for lv in LEVELS], "TouchControls")
    manager["components"][0]["fields"]["movPath"] = "movies/intro-flight.mp4"
    # The score manager's own canvas stays off: the HUD shows the points.
    score = {"template": "ScoreManager", "name": "ScoreManager",
             "overrides": {"ScoreCanvas": {"GameObject": {"active": False}}}}
    objects = env + [nav, score, roads(), town(), west_compound(), east_compound(), checkpoint(), helipad(), dressing(),
                     starts, drop_zone(), group0(), group1(), group2(), group3(), group4(), heli, player] + interface + [manager]
    scene = {"name": "mission", "objects": objects}
    with open(os.path.join(ROOT, "data/scenes/mission.json"), "w") as out:
        out.write("{\n \"name\": \"mission\",\n \"objects\": [\n")
        out.write(",\n".join("  " + json.dumps(o, separators=(",", ":")) for o in objects))
        out.write("\n ]\n}\n")


# --- the level-0 playthrough ----------------------------------------------------------------

def playthrough():
    """The input that plays level 0 from the flight to the completed panel, as a player would:
    open the parachute, walk into the car's tail and look down at it to get in, drive up the
    south road and stop short of the checkpoint, get out, step left and walk up to the bag line
    (it stops the walk wherever the car stopped), shoot the three sentries from behind, turn west
    and walk into the helicopter's nose, get in and lift off. Mouse X turns 4 degrees per unit
    and frame, Mouse Y 2 degrees; the player walks 4 m/s. Written by make-mission.py from the
    map, so moving a sentry or the helicopter moves the aim and the walk with it."""
    tl = []

    def at(frame, key, value):
        tl.append({"frame": frame, key: value})

    at(0, "cursor", "locked")
    at(100, "press", ["Space"])  # a second and more of free fall: the canopy opens
    # Landed by frame ~920 on the road in front of the car: walk into its tail, look down at it.
    at(960, "axis", {"Vertical": 1.0})
    at(1000, "axis", {"Vertical": 1.0, "Mouse Y": -1.0})
    at(1010, "axis", {"Vertical": 1.0, "Mouse Y": 0.0})
    at(1110, "axis", {"Vertical": 0.0})
    at(1115, "press", ["E"])
    # Drive: two seconds of throttle up the road, then the brake to a stop.
    at(1125, "axis", {"Vertical": 1.0})
    at(1255, "axis", {"Vertical": -1.0})
    at(1355, "axis", {"Vertical": 0.0})
    at(1365, "hold", ["E"])  # held past the entry time: out of the car
    at(1405, "release", ["E"])
    # One step left of the car, the view level again, and up to the bag line.
    at(1425, "axis", {"Horizontal": -1.0})
    at(1485, "axis", {"Horizontal": 0.0, "Mouse Y": 1.0})
    at(1495, "axis", {"Mouse Y": 0.0, "Vertical": 1.0})
    at(2060, "axis", {"Vertical": 0.0})
    # Against the bags: eye at x = -4, 1.8 m up, the capsule's radius and skin short of them.
    eye = (-4.0, 1.8, BAG_LINE_Z - 0.25 - 0.58)
    yaw = pitch = 0.0
    frame = 2070
    shots = []
    for x, z, _ in SENTRIES:
        dx, dz = x - eye[0], z - eye[2]
        target_yaw = math.degrees(math.atan2(dx, dz))
        target_pitch = -math.degrees(math.atan2(eye[1] - 1.25, math.hypot(dx, dz)))  # the chest
        at(frame, "axis", {"Mouse X": round((target_yaw - yaw) / 40, 5), "Mouse Y": round((target_pitch - pitch) / 20, 5)})
        at(frame + 10, "axis", {"Mouse X": 0.0, "Mouse Y": 0.0})
        at(frame + 12, "hold", ["Fire1"])
        at(frame + 46, "release", ["Fire1"])
        shots.append(frame + 46)
        yaw, pitch = target_yaw, target_pitch
        frame += 50
    # The helicopter shows once the last falls: face west and walk into its nose.
    at(frame, "axis", {"Mouse X": round((-90 - yaw) / 40, 5), "Mouse Y": round(-pitch / 20, 5)})
    at(frame + 10, "axis", {"Mouse X": 0.0, "Mouse Y": 0.0, "Vertical": 1.0})
    at(frame + 370, "axis", {"Vertical": 0.0})
    at(frame + 380, "press", ["E"])
    enter = frame + 380
    end = enter + 480  # lift-off, one second, the five-second fade, the panel
    def probe(f, items):
        tl.append({"frame": f, "probe": [{"path": p, "component": c, "field": fld} for p, c, fld in items]})
    probe(200, [("LevelManager/Level0", "Levels", "Parashot"), ("Player", "PlayerController", "parachute")])
    probe(1000, [("Player", "PlayerController", "grounded"), ("Player", "Transform", "position")])
    probe(1130, [("LevelManager/Level0", "Levels", "GetinCar"), ("Group0/Car", "RaycastCar", "engineRunning")])
    probe(1420, [("Group0/Car", "Transform", "position"), ("Player", "Transform", "position")])
    probe(2060, [("Player", "Transform", "position")])
    for i, f in enumerate(shots):
        probe(f, [("Group0/Post%d/Sentry%d" % (i, i), "SoldierHealth", "health")])
    probe(shots[-1] + 2, [("HUDCanvas/OffScree", "OffScreenIndicator", "targetCount")])  # the helicopter's arrow
    probe(enter + 10, [("LevelManager/Level0", "Levels", "GetHeli")])
    probe(end - 1, [("LevelManager", "LevelManager", "m_EnemiesKilled"), ("#Player", "TrainingRifle", "hits"),
                    ("#Player", "HealthControllerPlayer", "hitPoints"), ("Helicopter/HeliBody", "Transform", "position"),
                    ("LevelManager", "LevelManager", "m_Completed"), ("LevelCanvas/CompletedPanel", "GameObject", "active"),
                    ("LevelCanvas/FailedPanel", "GameObject", "active")])
    tl.sort(key=lambda e: e["frame"])
    return {"scene": "data/scenes/mission.json", "seed": 1, "frames": end, "store": {"SelectedLevel": 0},
            "timeline": tl}


def pad_and_touch(s):
    """The same play with the pad's buttons (A opens the canopy, D-pad up is E, the right trigger
    fires) and the touch sticks (the on-foot stick walks, the driving set's stick drives); the
    look stays axis readings, as the pad's right stick or a drag on the look area give them."""
    names = {"Space": "pad.A", "E": "pad.DPadUp", "Fire1": "pad.RightTrigger"}
    walk, steer = "TouchControls/OnFoot/Joystick", "TouchControls/OnFoot/Steering/Steer"
    in_car = (1115, 1365)  # between getting in and getting out
    tl = []
    for e in s["timeline"]:
        e = dict(e)
        for k in ("press", "hold", "release"):
            if k in e:
                e[k] = [names.get(n, n) for n in e[k]]
        if "axis" in e:
            axes = dict(e["axis"])
            h, v = axes.pop("Horizontal", None), axes.pop("Vertical", None)
            if h is not None or v is not None:
                stick = steer if in_car[0] < e["frame"] < in_car[1] else walk
                tl.append({"frame": e["frame"], "touch": {"stick": stick, "value": [h or 0.0, v or 0.0]}})
            if axes:
                e["axis"] = axes
            else:
                del e["axis"]
        if len(e) > 1:
            tl.append(e)
    return dict(s, timeline=tl)


def write_scenario(name, s):
    path = os.path.join(ROOT, "tests/game/flow/scenarios", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write("{\n")
        for k in ("scene", "seed", "frames", "store"):
            out.write(" %s: %s,\n" % (json.dumps(k), json.dumps(s[k])))
        out.write(' "timeline": [\n')
        out.write(",\n".join("  " + json.dumps(e) for e in s["timeline"]))
        out.write("\n ]\n}\n")


def write_playthrough():
    s = playthrough()
    write_scenario("mission-level0.json", s)
    write_scenario("mission-level0-pad-touch.json", pad_and_touch(s))


if __name__ == "__main__":
    main()
    write_playthrough()
