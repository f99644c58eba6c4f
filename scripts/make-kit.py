#!/usr/bin/env python3
"""Writes the building kit and the humanoid figures: composed models in data/models/ and the
templates that place them with matching colliders in data/templates/.

Run from the repository root after changing a piece: scripts/make-kit.py
The files it writes are committed, so a build needs no Python. Sizes are metres; every kit piece
stands on its pivot (y = 0 is the ground it stands on), see docs/kit.md.
"""

import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Surface names: a generated texture, its size on the ground in metres, and the part colour
# that tints it. Colour-only surfaces have no texture.
SURFACES = {
    "brick": ("brick", 1.2, [0.82, 0.52, 0.42]),
    "plaster": ("plaster", 2.0, [0.86, 0.82, 0.72]),
    "plaster_dark": ("plaster", 2.0, [0.62, 0.6, 0.56]),
    "concrete": ("concrete", 2.0, [0.72, 0.72, 0.7]),
    "wood": ("planks", 1.0, [0.72, 0.55, 0.36]),
    "wood_dark": ("planks", 1.0, [0.45, 0.33, 0.22]),
    "corrugated": ("corrugated", 1.0, [0.62, 0.64, 0.66]),
    "container_red": ("corrugated", 1.0, [0.66, 0.2, 0.14]),
    "container_blue": ("corrugated", 1.0, [0.18, 0.34, 0.58]),
    "metal_red": ("painted_metal", 1.0, [0.72, 0.16, 0.12]),
    "metal_blue": ("painted_metal", 1.0, [0.16, 0.32, 0.62]),
    "metal_grey": ("painted_metal", 1.0, [0.42, 0.44, 0.46]),
    "metal_dark": (None, 0, [0.16, 0.16, 0.17]),
    "asphalt": ("asphalt", 3.0, [1.0, 1.0, 1.0]),
    "marking": (None, 0, [0.92, 0.9, 0.82]),
    "kerb": ("concrete", 1.5, [0.66, 0.66, 0.64]),
    "sand": ("sandbag", 0.8, [0.74, 0.66, 0.48]),
    "glass": (None, 0, [0.16, 0.22, 0.28]),
    "frame": (None, 0, [0.92, 0.9, 0.86]),
    "rock": ("rock", 2.0, [1.0, 1.0, 1.0]),
    "leaves": ("leaves", 1.0, [1.0, 1.0, 1.0]),
    "lamp": (None, 0, [1.0, 0.95, 0.8]),
    # figure cloth and skin
    "camo": ("camo", 0.5, [1.0, 1.0, 1.0], [0.44, 0.46, 0.3]),
    "camo_dark": ("camo", 0.5, [0.75, 0.75, 0.72], [0.34, 0.36, 0.24]),
    "olive": (None, 0, [0.32, 0.36, 0.22]),
    "vest": (None, 0, [0.3, 0.31, 0.24]),
    "boots": (None, 0, [0.14, 0.12, 0.1]),
    "skin": (None, 0, [0.86, 0.66, 0.52]),
    "glove": (None, 0, [0.2, 0.19, 0.17]),
    "zombie_skin": (None, 0, [0.56, 0.66, 0.48]),
    "zombie_shirt": ("plaster", 0.8, [0.62, 0.34, 0.28]),
    "zombie_trousers": (None, 0, [0.28, 0.3, 0.36]),
    "zombie_eyes": (None, 0, [1.0, 0.9, 0.2]),
    "player_uniform": (None, 0, [0.3, 0.34, 0.4]),
    "player_trousers": (None, 0, [0.24, 0.27, 0.32]),
}

# False draws every surface in its colour alone (the fourth entry where a texture carries it).
USE_TEXTURES = True


def part(name, shape, position, scale, surface, rotation=None, emission=None, cast=True):
    p = {"name": name, "shape": shape, "position": [round(v, 4) for v in position],
         "scale": [round(v, 4) for v in scale]}
    if rotation:
        p["rotation"] = rotation
    tex, tex_scale, colour = SURFACES[surface][:3]
    if tex and not USE_TEXTURES and len(SURFACES[surface]) > 3:
        colour = SURFACES[surface][3]
    p["color"] = colour
    if tex and USE_TEXTURES:
        p["texture"] = tex
        p["textureScale"] = tex_scale
    if emission:
        p["emission"] = emission
    if not cast:
        p["castShadows"] = False
    return p


def box(name, lo, hi, surface, **kw):
    """An axis-aligned box between two corners."""
    centre = [(a + b) / 2 for a, b in zip(lo, hi)]
    size = [b - a for a, b in zip(lo, hi)]
    return part(name, "box", centre, size, surface, **kw)


def box_collider(lo, hi):
    centre = [round((a + b) / 2, 4) for a, b in zip(lo, hi)]
    size = [round(b - a, 4) for a, b in zip(lo, hi)]
    return {"type": "BoxCollider", "fields": {"center": centre, "size": size}}


def write_json(path, data):
    """One part, component or child per line: short to read and to diff."""
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(dump(data, 0) + "\n")


def dump(v, depth):
    pad = "  " * depth
    flat = json.dumps(v, separators=(", ", ": "))
    if isinstance(v, dict):
        if "children" not in v and (len(flat) <= 160 or depth >= 3):
            return flat
        items = [pad + "  " + json.dumps(k) + ": " + dump(x, depth + 1) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(v, list):
        if all(not isinstance(x, (dict, list)) for x in v) or len(flat) <= 100:
            return flat
        items = [pad + "  " + dump(x, depth + 1) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return flat


MODELS = {}
TEMPLATES = {}


def kit_piece(name, model, parts, colliders, extra_components=None, children=None):
    """A template: one renderer of the composed model and its colliders on the root."""
    MODELS[model] = parts
    comps = [{"type": "MeshRenderer", "fields": {"mesh": model}}] + colliders + (extra_components or [])
    t = {"name": name, "components": comps}
    if children:
        t["children"] = children
    TEMPLATES[name] = t


# ---------------------------------------------------------------- walls
W, H, T = 4.0, 3.0, 0.25  # module width, storey height, wall thickness


def wall_parts(surface, opening):
    """Boxes of one 4 m wall module with an optional window or doorway, and its solid boxes."""
    h = T / 2
    solids = []
    if opening is None:
        solids.append(([-W / 2, 0, -h], [W / 2, H, h]))
    else:
        ow, bottom, top = opening
        solids.append(([-W / 2, 0, -h], [-ow / 2, H, h]))
        solids.append(([ow / 2, 0, -h], [W / 2, H, h]))
        solids.append(([-ow / 2, top, -h], [ow / 2, H, h]))
        if bottom > 0:
            solids.append(([-ow / 2, 0, -h], [ow / 2, bottom, h]))
    parts = [box("wall%d" % i, lo, hi, surface) for i, (lo, hi) in enumerate(solids)]
    # A darker base course, so walls meet the ground with a line instead of fading into it.
    parts.append(box("base", [-W / 2 - 0.01, 0, -h - 0.02], [W / 2 + 0.01, 0.3, h + 0.02], "concrete"))
    if opening is not None:
        ow, bottom, top = opening
        f = 0.06
        parts.append(box("frameL", [-ow / 2 - f, bottom, -h - 0.03], [-ow / 2, top, h + 0.03], "frame"))
        parts.append(box("frameR", [ow / 2, bottom, -h - 0.03], [ow / 2 + f, top, h + 0.03], "frame"))
        parts.append(box("lintel", [-ow / 2 - f, top, -h - 0.03], [ow / 2 + f, top + f, h + 0.03], "frame"))
        if bottom > 0:
            parts.append(box("sill", [-ow / 2 - 0.1, bottom - 0.05, -h - 0.08], [ow / 2 + 0.1, bottom, h + 0.08],
                             "frame"))
            # Glass set back in the opening: dark, so a window reads as a window from afar. It has
            # no collider: bullets and grenades pass, as through a broken pane.
            parts.append(box("glass", [-ow / 2, bottom, -0.01], [ow / 2, top, 0.01], "glass"))
            parts.append(box("mullion", [-0.03, bottom, -0.03], [0.03, top, 0.03], "frame"))
    return parts, solids


WINDOW = (1.2, 0.9, 2.1)
DOOR = (1.2, 0.0, 2.2)
for finish, surface in (("Brick", "brick"), ("Plaster", "plaster")):
    for kind, opening in (("", None), ("Window", WINDOW), ("Door", DOOR)):
        parts, solids = wall_parts(surface, opening)
        kit_piece("KitWall%s%s" % (finish, kind), "kit_wall_%s%s" % (surface, ("_" + kind.lower()) if kind else ""),
                  parts, [box_collider(lo, hi) for lo, hi in solids])

# A corner post that covers the joint where two walls meet at a right angle.
kit_piece("KitWallCorner", "kit_wall_corner",
          [box("post", [-0.2, 0, -0.2], [0.2, H, 0.2], "concrete")],
          [box_collider([-0.2, 0, -0.2], [0.2, H, 0.2])])

# ---------------------------------------------------------------- floors, stairs, roofs
kit_piece("KitFloor", "kit_floor",
          [box("slab", [-W / 2, -0.2, -W / 2], [W / 2, 0, W / 2], "concrete")],
          [box_collider([-W / 2, -0.2, -W / 2], [W / 2, 0, W / 2])])

STEPS, RUN, WIDTH = 15, 4.0, 1.2
stairs = []
for i in range(STEPS):
    z0 = -RUN / 2 + i * RUN / STEPS
    stairs.append(box("step%d" % i, [-WIDTH / 2, 0, z0], [WIDTH / 2, (i + 1) * H / STEPS, z0 + RUN / STEPS],
                      "concrete"))
stairs.append(box("railL", [-WIDTH / 2 - 0.05, 1.0, -RUN / 2], [-WIDTH / 2, 1.05, RUN / 2], "metal_dark"))
# The walkable surface is one ramp along the steps' noses: the mover climbs it smoothly
# (37 degrees, under its 45 degree limit) and bodies do not catch on the steps.
slope = (H ** 2 + RUN ** 2) ** 0.5
import math  # noqa: E402

angle = -math.degrees(math.atan2(H, RUN))
TEMPLATES_STAIR_RAMP = {"name": "Ramp", "transform": {"position": [0, H / 2 - 0.1, 0], "rotation": [round(angle, 3), 0, 0]},
                        "components": [{"type": "BoxCollider", "fields": {"size": [WIDTH, 0.2, round(slope, 4)]}}]}
kit_piece("KitStairs", "kit_stairs", stairs, [], children=[TEMPLATES_STAIR_RAMP])

kit_piece("KitRoofFlat", "kit_roof_flat",
          [box("slab", [-W / 2, -0.2, -W / 2], [W / 2, 0.02, W / 2], "concrete"),
           box("tar", [-W / 2 + 0.01, 0.02, -W / 2 + 0.01], [W / 2 - 0.01, 0.04, W / 2 - 0.01], "asphalt")],
          [box_collider([-W / 2, -0.2, -W / 2], [W / 2, 0.04, W / 2])])
# The low wall around a flat roof's edge, one per 4 m of edge; stands on the roof (y = 0).
kit_piece("KitParapet", "kit_parapet",
          [box("wall", [-W / 2, 0, -0.1], [W / 2, 0.6, 0.1], "plaster_dark"),
           box("cap", [-W / 2, 0.6, -0.14], [W / 2, 0.66, 0.14], "concrete")],
          [box_collider([-W / 2, 0, -0.14], [W / 2, 0.66, 0.14])])

# A gable roof over one 4 x 4 module: two corrugated sheets meeting at a ridge 1.5 m up.
rise, half = 1.5, W / 2 + 0.3
pitch = math.degrees(math.atan2(rise, half))
sheet = math.hypot(rise, half)
gable = []
sides = []
for sgn, nm in ((-1, "L"), (1, "R")):
    pos = [sgn * half / 2, rise / 2 + 0.05, 0]
    rot = [0, 0, round(sgn * -pitch, 3)]
    gable.append(part("sheet" + nm, "box", pos, [sheet, 0.06, W + 0.4], "corrugated", rotation=rot))
    sides.append({"name": "Sheet" + nm, "transform": {"position": pos, "rotation": rot},
                  "components": [{"type": "BoxCollider", "fields": {"size": [round(sheet, 4), 0.06, W + 0.4]}}]})
gable.append(part("ridge", "box", [0, rise + 0.06, 0], [0.2, 0.1, W + 0.45], "metal_dark"))
for z, nm in ((-W / 2 + 0.06, "front"), (W / 2 - 0.06, "back")):
    # the gable ends: a triangle of plaster built from stacked boxes
    for k in range(5):
        y0 = k * rise / 5
        wdt = 2 * half * (1 - (k + 0.5) / 5) - 0.3
        gable.append(box("%s%d" % (nm, k), [-wdt / 2, y0, z - 0.06], [wdt / 2, y0 + rise / 5, z + 0.06], "plaster"))
kit_piece("KitRoofGable", "kit_roof_gable", gable, [], children=sides)

# ---------------------------------------------------------------- yard pieces
fence = []
for i, x in enumerate((-2.0, 0.0, 2.0)):
    fence.append(box("post%d" % i, [x - 0.06, 0, -0.06], [x + 0.06, 1.3, 0.06], "wood_dark"))
for i, y in enumerate((0.35, 0.95)):
    fence.append(box("rail%d" % i, [-2.0, y, 0.06], [2.0, y + 0.12, 0.1], "wood_dark"))
for i in range(16):
    x = -1.875 + i * 0.25
    fence.append(box("board%d" % i, [x - 0.1, 0.05, 0.1], [x + 0.1, 1.2, 0.13], "wood"))
kit_piece("KitFence", "kit_fence", fence, [box_collider([-2.0, 0, -0.06], [2.0, 1.3, 0.13])])

bags = []
for row in range(3):
    y = 0.14 + row * 0.24
    off = 0.25 if row % 2 else 0.0
    n = 4 if row % 2 == 0 else 3
    for i in range(n):
        x = -0.75 + off + i * 0.5
        bags.append(part("bag%d_%d" % (row, i), "cylinder", [x, y, 0], [0.26, 0.24, 0.5], "sand",
                         rotation=[0, 0, 90]))
for i in range(3):
    bags.append(part("cap%d" % i, "cylinder", [-0.5 + i * 0.5, 0.86, 0], [0.2, 0.22, 0.44], "sand",
                     rotation=[0, 0, 90]))
kit_piece("KitSandbags", "kit_sandbags", bags, [box_collider([-1.0, 0, -0.25], [1.0, 0.95, 0.25])])


def crate_parts(size, surface, edge_surface):
    s = size / 2
    e = 0.06
    parts = [box("body", [-s + 0.01, 0.01, -s + 0.01], [s - 0.01, size - 0.01, s - 0.01], surface)]
    # the edge battens that make a crate read as a crate
    for i, (x, z) in enumerate(((-s, -s), (s - e, -s), (-s, s - e), (s - e, s - e))):
        parts.append(box("post%d" % i, [x, 0, z], [x + e, size, z + e], edge_surface))
    for i, y in enumerate((0, size - e)):
        parts.append(box("railF%d" % i, [-s, y, -s - 0.01], [s, y + e, -s + e], edge_surface))
        parts.append(box("railB%d" % i, [-s, y, s - e], [s, y + e, s + 0.01], edge_surface))
        parts.append(box("railL%d" % i, [-s - 0.01, y, -s], [-s + e, y + e, s], edge_surface))
        parts.append(box("railR%d" % i, [s - e, y, -s], [s + 0.01, y + e, s], edge_surface))
    parts.append(box("braceF", [-0.04, 0.05, -s - 0.015], [0.04, size - 0.05, -s + 0.01], edge_surface,
                     rotation=None))
    return parts


kit_piece("KitCrate", "kit_crate", crate_parts(1.0, "wood", "wood_dark"), [box_collider([-0.5, 0, -0.5], [0.5, 1.0, 0.5])])
kit_piece("KitCrateSmall", "kit_crate_small", crate_parts(0.6, "wood", "wood_dark"),
          [box_collider([-0.3, 0, -0.3], [0.3, 0.6, 0.3])])
# Loose crates can be pushed and knocked over.
TEMPLATES_LOOSE = dict(TEMPLATES["KitCrateSmall"])
TEMPLATES_LOOSE = {"name": "KitCrateLoose", "components": TEMPLATES["KitCrateSmall"]["components"] +
                   [{"type": "Rigidbody", "fields": {"mass": 15}}]}
TEMPLATES["KitCrateLoose"] = TEMPLATES_LOOSE

for colour, surface in (("Red", "metal_red"), ("Blue", "metal_blue")):
    barrel = [part("drum", "cylinder", [0, 0.45, 0], [0.58, 0.45, 0.58], surface),
              part("ring0", "cylinder", [0, 0.3, 0], [0.6, 0.02, 0.6], "metal_dark"),
              part("ring1", "cylinder", [0, 0.62, 0], [0.6, 0.02, 0.6], "metal_dark"),
              part("lid", "cylinder", [0, 0.905, 0], [0.52, 0.01, 0.52], "metal_grey")]
    kit_piece("KitBarrel" + colour, "kit_barrel_" + colour.lower(), barrel,
              [{"type": "CapsuleCollider", "fields": {"center": [0, 0.45, 0], "radius": 0.3, "height": 0.9}}])

for colour, surface in (("Red", "container_red"), ("Blue", "container_blue")):
    L, Wd, Hc = 6.1, 2.44, 2.6
    cont = [box("shell", [-Wd / 2, 0.1, -L / 2], [Wd / 2, Hc, L / 2], surface)]
    for i, (x, z) in enumerate(((-1, -1), (1, -1), (-1, 1), (1, 1))):
        cx, cz = x * (Wd / 2 - 0.08), z * (L / 2 - 0.08)
        cont.append(box("corner%d" % i, [cx - 0.1, 0, cz - 0.1], [cx + 0.1, Hc + 0.02, cz + 0.1], "metal_dark"))
    cont.append(box("doorSeam", [-0.02, 0.15, L / 2], [0.02, Hc - 0.05, L / 2 + 0.02], "metal_dark"))
    for i, x in enumerate((-0.6, -0.3, 0.3, 0.6)):
        cont.append(box("bar%d" % i, [x - 0.02, 0.2, L / 2], [x + 0.02, Hc - 0.1, L / 2 + 0.04], "metal_grey"))
    kit_piece("KitContainer" + colour, "kit_container_" + colour.lower(), cont,
              [box_collider([-Wd / 2, 0, -L / 2], [Wd / 2, Hc + 0.02, L / 2])])

# ---------------------------------------------------------------- road kit (8 m modules)
R = 8.0
road = [box("asphalt", [-R / 2, -0.1, -R / 2], [R / 2, 0.02, R / 2], "asphalt")]
for i, z in enumerate((-3.0, 1.0)):
    road.append(box("dash%d" % i, [-0.08, 0.02, z], [0.08, 0.025, z + 2.0], "marking", cast=False))
for i, x in enumerate((-3.6, 3.6)):
    road.append(box("edge%d" % i, [x - 0.06, 0.02, -R / 2], [x + 0.06, 0.025, R / 2], "marking", cast=False))
kit_piece("KitRoad", "kit_road", road, [box_collider([-R / 2, -0.1, -R / 2], [R / 2, 0.02, R / 2])])

cross = [box("asphalt", [-R / 2, -0.1, -R / 2], [R / 2, 0.02, R / 2], "asphalt")]
for i in range(6):
    x = -3.0 + i * 1.2
    cross.append(box("zebra%d" % i, [x - 0.3, 0.02, -R / 2 + 0.3], [x + 0.3, 0.025, -R / 2 + 1.8], "marking",
                     cast=False))
kit_piece("KitRoadCross", "kit_road_cross", cross, [box_collider([-R / 2, -0.1, -R / 2], [R / 2, 0.02, R / 2])])

walk = [box("pavement", [-1.0, -0.1, -R / 2], [1.0, 0.15, R / 2], "concrete"),
        box("kerb", [-1.0, -0.1, -R / 2], [-0.85, 0.17, R / 2], "kerb")]
kit_piece("KitSidewalk", "kit_sidewalk", walk, [box_collider([-1.0, -0.1, -R / 2], [1.0, 0.17, R / 2])])

lamp = [part("pole", "cylinder", [0, 2.5, 0], [0.14, 2.5, 0.14], "metal_grey"),
        part("foot", "cylinder", [0, 0.2, 0], [0.3, 0.2, 0.3], "metal_dark"),
        box("arm", [-0.05, 4.9, 0], [0.05, 5.0, 1.2], "metal_grey"),
        box("head", [-0.18, 4.78, 0.9], [0.18, 4.95, 1.5], "metal_dark"),
        box("bulb", [-0.14, 4.76, 0.95], [0.14, 4.79, 1.45], "lamp", emission=[0.9, 0.8, 0.55], cast=False)]
kit_piece("KitLampPost", "kit_lamp_post", lamp,
          [{"type": "CapsuleCollider", "fields": {"center": [0, 2.5, 0], "radius": 0.12, "height": 5.0}}])

# ---------------------------------------------------------------- rocks and bushes (level dressing)
kit_piece("KitRock", "kit_rock",
          [part("a", "box", [0, 0.35, 0], [1.4, 0.9, 1.1], "rock", rotation=[8, 20, 6]),
           part("b", "box", [0.5, 0.25, 0.3], [0.8, 0.6, 0.9], "rock", rotation=[-10, 55, 12]),
           part("c", "box", [-0.4, 0.2, -0.35], [0.7, 0.5, 0.6], "rock", rotation=[14, -30, -8])],
          [box_collider([-0.8, 0, -0.7], [0.9, 0.8, 0.8])])
kit_piece("KitBush", "kit_bush",
          [part("a", "sphere", [0, 0.45, 0], [1.2, 0.9, 1.1], "leaves"),
           part("b", "sphere", [0.45, 0.35, 0.2], [0.8, 0.7, 0.8], "leaves"),
           part("c", "sphere", [-0.4, 0.3, -0.2], [0.7, 0.6, 0.7], "leaves")], [])

# ---------------------------------------------------------------- humanoid figures
# Bones (one object each; clips and ragdolls address them by these paths):
#   Hips, Hips/Spine, Hips/Spine/Head,
#   Hips/Spine/UpperArmL, .../UpperArmL/LowerArmL, .../LowerArmL/HandL (and R),
#   Hips/UpperLegL, Hips/UpperLegL/LowerLegL, .../LowerLegL/FootL (and R).
# Each bone's pivot is its joint; its parts hang from it in the rest pose (arms down, 1.8 m tall,
# feet on y = 0 of the figure's root, facing +z).
BONES = [
    # name, parent, pivot in parent, box of the part (lo, hi) in the bone's frame, mass, joint
    ("Hips", None, [0, 0.95, 0], ([-0.17, -0.1, -0.1], [0.17, 0.08, 0.1]), 12, None),
    ("Spine", "Hips", [0, 0.05, 0], ([-0.2, 0.0, -0.11], [0.2, 0.5, 0.11]), 18, ("cone", [0, 1, 0], 30, 30, 20)),
    ("Head", "Spine", [0, 0.52, 0], ([-0.1, 0.0, -0.11], [0.1, 0.26, 0.11]), 5, ("cone", [0, 1, 0], 40, 40, 45)),
    ("UpperArmL", "Spine", [-0.265, 0.46, 0], ([-0.055, -0.3, -0.055], [0.055, 0.02, 0.055]), 3,
     ("cone", [0, -1, 0], 80, 80, 40)),
    ("LowerArmL", "UpperArmL", [0, -0.3, 0], ([-0.045, -0.27, -0.045], [0.045, 0.0, 0.045]), 2,
     ("hinge", [1, 0, 0], -140, 5)),
    ("HandL", "LowerArmL", [0, -0.27, 0], ([-0.04, -0.11, -0.03], [0.04, 0.0, 0.03]), 0, None),
    ("UpperArmR", "Spine", [0.265, 0.46, 0], ([-0.055, -0.3, -0.055], [0.055, 0.02, 0.055]), 3,
     ("cone", [0, -1, 0], 80, 80, 40)),
    ("LowerArmR", "UpperArmR", [0, -0.3, 0], ([-0.045, -0.27, -0.045], [0.045, 0.0, 0.045]), 2,
     ("hinge", [1, 0, 0], -140, 5)),
    ("HandR", "LowerArmR", [0, -0.27, 0], ([-0.04, -0.11, -0.03], [0.04, 0.0, 0.03]), 0, None),
    ("UpperLegL", "Hips", [-0.1, -0.05, 0], ([-0.08, -0.42, -0.085], [0.08, 0.02, 0.085]), 9,
     ("cone", [0, -1, 0], 70, 40, 20)),
    ("LowerLegL", "UpperLegL", [0, -0.42, 0], ([-0.065, -0.4, -0.07], [0.065, 0.0, 0.07]), 5,
     ("hinge", [1, 0, 0], -5, 140)),
    ("FootL", "LowerLegL", [0, -0.4, 0], ([-0.065, -0.08, -0.08], [0.065, 0.0, 0.2]), 0, None),
    ("UpperLegR", "Hips", [0.1, -0.05, 0], ([-0.08, -0.42, -0.085], [0.08, 0.02, 0.085]), 9,
     ("cone", [0, -1, 0], 70, 40, 20)),
    ("LowerLegR", "UpperLegR", [0, -0.42, 0], ([-0.065, -0.4, -0.07], [0.065, 0.0, 0.07]), 5,
     ("hinge", [1, 0, 0], -5, 140)),
    ("FootR", "LowerLegR", [0, -0.4, 0], ([-0.065, -0.08, -0.08], [0.065, 0.0, 0.2]), 0, None),
]
BONE = {b[0]: b for b in BONES}


def bone_path(name):
    parts = []
    while name:
        parts.append(name)
        name = BONE[name][1]
    return "/".join(reversed(parts))


# Per variant: the surface of each bone and the extra parts that make it read at 50 m.
VARIANTS = {
    "Soldier": {"Hips": "camo_dark", "Spine": "camo", "Head": "skin", "UpperArm": "camo", "LowerArm": "camo",
                "Hand": "glove", "UpperLeg": "camo_dark", "LowerLeg": "camo_dark", "Foot": "boots"},
    "Zombie": {"Hips": "zombie_trousers", "Spine": "zombie_shirt", "Head": "zombie_skin", "UpperArm": "zombie_shirt",
               "LowerArm": "zombie_skin", "Hand": "zombie_skin", "UpperLeg": "zombie_trousers",
               "LowerLeg": "zombie_trousers", "Foot": "boots"},
    "Player": {"Hips": "player_trousers", "Spine": "player_uniform", "Head": "skin", "UpperArm": "player_uniform",
               "LowerArm": "player_uniform", "Hand": "glove", "UpperLeg": "player_trousers",
               "LowerLeg": "player_trousers", "Foot": "boots"},
}


def kind(bone):
    return bone[:-1] if bone[-1] in "LR" and bone not in ("Hips",) else bone


def bone_parts(variant, bone):
    lo, hi = BONE[bone][3]
    surface = VARIANTS[variant][kind(bone)]
    if bone == "Head":
        parts = [part("head", "sphere", [0, 0.13, 0], [0.21, 0.26, 0.23], surface),
                 box("neck", [-0.05, -0.03, -0.05], [0.05, 0.04, 0.05], surface)]
        if variant == "Soldier":
            parts.append(part("helmet", "sphere", [0, 0.2, -0.005], [0.27, 0.19, 0.29], "olive"))
            parts.append(box("brim", [-0.13, 0.16, -0.15], [0.13, 0.18, 0.14], "olive"))
        elif variant == "Zombie":
            parts.append(box("eyeL", [-0.065, 0.15, 0.095], [-0.025, 0.17, 0.115], "zombie_eyes",
                             emission=[0.5, 0.4, 0.05]))
            parts.append(box("eyeR", [0.025, 0.15, 0.095], [0.065, 0.17, 0.115], "zombie_eyes",
                             emission=[0.5, 0.4, 0.05]))
        else:
            parts.append(part("cap", "sphere", [0, 0.19, 0], [0.23, 0.16, 0.25], "player_trousers"))
        return parts
    parts = [box(bone.lower(), lo, hi, surface)]
    if bone == "Spine" and variant == "Soldier":
        parts.append(box("vest", [-0.21, 0.12, -0.125], [0.21, 0.46, 0.125], "vest"))
        parts.append(box("pouches", [-0.16, 0.14, 0.12], [0.16, 0.24, 0.16], "olive"))
        parts.append(box("pack", [-0.15, 0.12, -0.2], [0.15, 0.44, -0.11], "olive"))
    if bone == "Hips":
        parts.append(box("belt", [-0.175, 0.03, -0.105], [0.175, 0.08, 0.105],
                         "boots" if variant != "Zombie" else "zombie_trousers"))
    if bone == "Spine" and variant == "Player":
        parts.append(box("vest", [-0.205, 0.14, -0.118], [0.205, 0.44, 0.118], "vest"))
    return parts


def figure(variant, ragdoll):
    """The bone hierarchy as objects. Live figures carry a static hit box per bone (the player's
    body carries none: the player's own mover is its collision); ragdolls carry a body per bone
    (hands and feet join their forearm's and shin's) and a joint to the parent bone's body."""
    def body_of(b):
        while BONE[b][4] == 0:
            b = BONE[b][1]
        return b

    def make(name):
        _, parent, pivot, (lo, hi), mass, joint = BONE[name]
        model = "figure_%s_%s" % (variant.lower(), kind(name).lower())
        MODELS[model] = bone_parts(variant, name)
        comps = [{"type": "MeshRenderer", "fields": {"mesh": model}}]
        if ragdoll and mass > 0:
            comps.append({"type": "Rigidbody", "fields": {"mass": mass, "angularDrag": 0.6, "drag": 0.05}})
        if ragdoll or variant != "Player":
            comps.append(box_collider(lo, hi))
        if ragdoll and joint is not None:
            target = bone_path(body_of(parent))
            if joint[0] == "cone":
                comps.append({"type": "ConeTwistJoint", "fields": {
                    "connectedBody": target, "anchor": [0, 0, 0], "twistAxis": joint[1],
                    "swing1": joint[2], "swing2": joint[3], "twist": joint[4]}})
            else:
                comps.append({"type": "HingeJoint", "fields": {
                    "connectedBody": target, "anchor": [0, 0, 0], "axis": joint[1], "useLimits": True,
                    "minAngle": joint[2], "maxAngle": joint[3]}})
        obj = {"name": name, "transform": {"position": pivot}, "components": comps}
        kids = [make(b[0]) for b in BONES if b[1] == name]
        if kids:
            obj["children"] = kids
        return obj

    name = ("Ragdoll" if ragdoll else "Figure") + variant
    TEMPLATES[name] = {"name": name, "children": [make("Hips")]}


for v in VARIANTS:
    figure(v, False)
    figure(v, True)


# ---------------------------------------------------------------- layouts built from the kit
def inst(template, name, position, rotation=None):
    t = {"position": [round(v, 3) for v in position]}
    if rotation:
        t["rotation"] = rotation
    return {"template": template, "name": name, "transform": t}


def building(name, origin, nx, nz, storeys, finish, fronts, roof="flat", stairs=False):
    """A house of nx x nz modules of 4 m from its corner at origin: walls per storey (fronts[k]
    is the front row of storey k, one letter per module: W window, D door, - plain), floors,
    a roof and corner posts."""
    kids = []
    w = "KitWall" + finish
    letters = {"W": w + "Window", "D": w + "Door", "-": w}
    for k in range(storeys):
        y = k * H
        front = fronts[min(k, len(fronts) - 1)]
        for i in range(nx):
            kids.append(inst(letters[front[i % len(front)]], "Front%d_%d" % (k, i), [(i + 0.5) * W, y, 0]))
            kids.append(inst(letters["W" if i % 2 == 0 else "-"], "Back%d_%d" % (k, i),
                             [(i + 0.5) * W, y, nz * W], [0, 180, 0]))
        for j in range(nz):
            kids.append(inst(letters["W" if (j + k) % 2 == 0 else "-"], "Left%d_%d" % (k, j),
                             [0, y, (j + 0.5) * W], [0, 90, 0]))
            kids.append(inst(letters["-" if (j + k) % 2 == 0 else "W"], "Right%d_%d" % (k, j),
                             [nx * W, y, (j + 0.5) * W], [0, -90, 0]))
        for i in range(nx):
            for j in range(nz):
                kids.append(inst("KitFloor", "Floor%d_%d_%d" % (k, i, j), [(i + 0.5) * W, y + 0.05, (j + 0.5) * W]))
    for c, (x, z) in enumerate(((0, 0), (nx * W, 0), (0, nz * W), (nx * W, nz * W))):
        for k in range(storeys):
            kids.append(inst("KitWallCorner", "Corner%d_%d" % (k, c), [x, k * H, z]))
    top = storeys * H
    if roof == "flat":
        for i in range(nx):
            for j in range(nz):
                kids.append(inst("KitRoofFlat", "Roof%d_%d" % (i, j), [(i + 0.5) * W, top, (j + 0.5) * W]))
        for i in range(nx):
            kids.append(inst("KitParapet", "ParapetF%d" % i, [(i + 0.5) * W, top, 0.1]))
            kids.append(inst("KitParapet", "ParapetB%d" % i, [(i + 0.5) * W, top, nz * W - 0.1]))
        for j in range(nz):
            kids.append(inst("KitParapet", "ParapetL%d" % j, [0.1, top, (j + 0.5) * W], [0, 90, 0]))
            kids.append(inst("KitParapet", "ParapetR%d" % j, [nx * W - 0.1, top, (j + 0.5) * W], [0, 90, 0]))
    else:
        for i in range(nx):
            for j in range(nz):
                kids.append(inst("KitRoofGable", "Roof%d_%d" % (i, j), [(i + 0.5) * W, top, (j + 0.5) * W]))
    if stairs:
        # outside, up the left wall to the roof
        for k in range(storeys):
            kids.append(inst("KitStairs", "Stairs%d" % k, [-0.85, k * H, (k % 2) * 0 + 2.0 + k * 4.0]))
    return {"name": name, "transform": {"position": [round(v, 3) for v in origin]}, "children": kids}


def town_block(name, origin):
    """A crossroads with four corners: a two-storey brick block, a row of gabled plaster houses,
    a plaster house with stairs to its roof, and a fenced container yard; lamp posts, sandbag
    posts, crates and barrels. About 64 x 64 m around the origin."""
    kids = [inst("KitRoadCross", "Cross", [0, 0, 0])]
    for d in range(1, 4):
        kids.append(inst("KitRoad", "RoadN%d" % d, [0, 0, d * R]))
        kids.append(inst("KitRoad", "RoadS%d" % d, [0, 0, -d * R]))
        kids.append(inst("KitRoad", "RoadE%d" % d, [d * R, 0, 0], [0, 90, 0]))
        kids.append(inst("KitRoad", "RoadW%d" % d, [-d * R, 0, 0], [0, 90, 0]))
        for s, x in (("L", -R / 2 - 1.0), ("R", R / 2 + 1.0)):
            kids.append(inst("KitSidewalk", "Walk%sN%d" % (s, d), [x, 0, d * R], [0, 180, 0] if s == "R" else None))
            kids.append(inst("KitSidewalk", "Walk%sS%d" % (s, d), [x, 0, -d * R], [0, 180, 0] if s == "R" else None))
    for i, (x, z) in enumerate(((5.5, 5.5), (-5.5, 5.5), (5.5, -5.5), (-5.5, -5.5), (5.5, 20), (-5.5, -20))):
        kids.append(inst("KitLampPost", "Lamp%d" % i, [x, 0, z], [0, 90 if x < 0 else -90, 0]))
    kids.append(building("BrickBlock", [7, 0, 7], 3, 2, 2, "Brick", ["WDW", "WWW"]))
    kids.append(building("GableHouseA", [-11, 0, 7], 1, 2, 1, "Plaster", ["D"], roof="gable"))
    kids.append(building("GableHouseB", [-11, 0, 17], 1, 2, 1, "Plaster", ["W"], roof="gable"))
    kids.append(building("RoofHouse", [-15, 0, -15], 2, 2, 1, "Plaster", ["WD"], stairs=True))
    yard = []
    for i in range(4):
        yard.append(inst("KitFence", "FenceS%d" % i, [9 + i * 4, 0, -7]))
        yard.append(inst("KitFence", "FenceE%d" % i, [25, 0, -9 - i * 4], [0, 90, 0]))
    yard.append(inst("KitContainerRed", "ContainerA", [20, 0, -18]))
    yard.append(inst("KitContainerBlue", "ContainerB", [16.5, 0, -19], [0, 8, 0]))
    yard.append(inst("KitContainerRed", "ContainerC", [20, 2.62, -18], [0, -4, 0]))
    for i, (x, z) in enumerate(((10, -12), (11.1, -12.2), (10.5, -13.3))):
        yard.append(inst("KitCrate", "Crate%d" % i, [x, 0, z], [0, i * 17, 0]))
    yard.append(inst("KitCrateSmall", "CrateTop", [10.5, 1.0, -12.4], [0, 30, 0]))
    for i, (x, z, c) in enumerate(((13, -9, "Red"), (13.7, -9.3, "Blue"), (13.3, -10, "Red"))):
        yard.append(inst("KitBarrel" + c, "Barrel%d" % i, [x, 0, z]))
    for i, (x, z, r) in enumerate(((7.5, -4.8, 0), (9.5, -4.8, 0), (4.8, -9.5, 90))):
        yard.append(inst("KitSandbags", "Sandbags%d" % i, [x, 0.15, z], [0, r, 0]))
    kids.append({"name": "Yard", "children": yard})
    return {"name": name, "transform": {"position": [round(v, 3) for v in origin]}, "children": kids}


def environment(fog_start=60, fog_end=150):
    return [
        {"name": "Environment", "components": [{"type": "RenderEnvironment", "fields": {
            "ambientColor": [0.36, 0.39, 0.46, 1], "skyTopColor": [0.2, 0.4, 0.78, 1],
            "skyHorizonColor": [0.74, 0.82, 0.9, 1], "skyBottomColor": [0.35, 0.33, 0.3, 1],
            "fogMode": "Linear", "fogColor": [0.74, 0.82, 0.9, 1], "fogStart": fog_start, "fogEnd": fog_end,
            "clouds": True}}]},
        {"name": "Sun", "transform": {"rotation": [45, -35, 0]}, "components": [{"type": "Light", "fields": {
            "type": "Directional", "intensity": 1.1, "shadows": True, "color": [1, 0.96, 0.88, 1]}}]},
        terrain(),
    ]


def terrain(size=1024, seed=7, hills=40, flat=70, trees=2000, centre=(0.5, 0.5)):
    """Generated hills around a level area at the terrain's centre (the world origin), with woods,
    its far ring out to the horizon, and texture layers blended by its own weights."""
    return {"name": "Terrain", "layer": "Ground",
            "transform": {"position": [-size * centre[0], 0, -size * centre[1]]},
            "components": [
                {"type": "Terrain", "fields": {"size": [size, 120, size], "heightmapResolution": 129,
                                               "generateSeed": seed, "hillHeight": hills, "hillSize": 160,
                                               "flatCentre": list(centre), "flatRadius": flat,
                                               "generateTrees": trees}},
                {"type": "TerrainCollider"},
                {"type": "MeshRenderer", "fields": {"color": [1, 1, 1, 1], "castShadows": False}},
                {"type": "TerrainRenderer"}]}


def camera(position, rotation, far=150):
    return {"name": "Camera", "tag": "MainCamera", "transform": {"position": position, "rotation": rotation},
            "components": [{"type": "Camera", "fields": {"fieldOfView": 60, "nearClipPlane": 0.1,
                                                         "farClipPlane": far}}]}


def kit_scene():
    """Every kit piece in a row and the town block: the place to look at the kit."""
    objs = environment() + [camera([-4, 4.5, -27], [8, 22, 0])]
    objs.append(town_block("TownBlock", [0, 0, 0]))
    return {"name": "town", "objects": objs}


def figures_scene():
    """Figures at 10, 25 and 50 m from a standing eye, for judging how they read."""
    objs = environment() + [camera([0, 1.7, 0], [2, 0, 0])]
    row = []
    for d, centre in ((10, -2.6), (25, 0.4), (50, 7.0)):
        for k, v in enumerate(("Soldier", "Zombie", "Player")):
            row.append(inst("Figure" + v, "%s%d" % (v, d), [centre + (k - 1) * 1.0, 0, d], [0, 180 + (k - 1) * 25, 0]))
    objs.append({"name": "Figures", "children": row})
    return {"name": "figures", "objects": objs}


def bench_scene():
    """dropzone-bench render --world: the generated terrain with 2,000 trees, the town block and 30
    figures, seen from a street at standing height with the ground missions' far clip."""
    objs = environment() + [camera([-2.5, 1.7, -30], [4, 8, 0])]
    objs.append(town_block("TownBlock", [0, 0, 0]))
    figures = []
    for i in range(30):
        kind = "FigureSoldier" if i % 3 else "FigureZombie"
        row, col = divmod(i, 6)
        x = -3.0 + col * 1.3 + (row % 2) * 0.6
        z = -16.0 + row * 7.0
        figures.append(inst(kind, "%s%d" % (kind[6:], i), [x, 0.02, z], [0, 180 + (col - 3) * 20, 0]))
    objs.append({"name": "Figures", "children": figures})
    return {"name": "benchworld", "objects": objs}


def dress_training():
    """The training level as the showroom, edited in place so the course (and whatever else is
    added to it) stays as it is: generated hills and woods instead of the flat box, the course's
    pieces in concrete, brick and painted metal, clouds and haze, and a town corner and a row of
    figures beside the course. Run again after a change; it replaces only what it added."""
    path = os.path.join(ROOT, "data/scenes/training.json")
    scene = json.load(open(path))
    objs = scene["objects"]
    byname = {o.get("name"): o for o in objs}

    env = byname["Environment"]["components"][0]["fields"]
    env.update({"clouds": True, "backgroundFogEnd": 1800, "fogStart": 70, "fogEnd": 220,
                "skyTopColor": [0.2, 0.4, 0.78, 1], "skyHorizonColor": [0.74, 0.82, 0.9, 1],
                "fogColor": [0.74, 0.82, 0.9, 1], "ambientColor": [0.36, 0.39, 0.46, 1]})

    ground = terrain(size=1024, seed=11, hills=50, flat=125, trees=1800)
    ground["name"] = "Ground"
    objs[objs.index(byname["Ground"])] = ground

    def look(obj, texture, scale, colour):
        for c in obj.get("components", []):
            if c["type"] == "MeshRenderer":
                c.setdefault("fields", {}).update({"texture": texture, "textureScale": scale, "color": colour})

    for group, texture, scale, colour in (("Ramps", "concrete", 2.0, [0.85, 0.83, 0.78, 1]),
                                          ("Steps", "brick", 1.2, [0.8, 0.5, 0.4, 1]),
                                          ("Tunnel", "concrete", 2.0, [0.7, 0.72, 0.74, 1]),
                                          ("CrawlSpace", "corrugated", 1.0, [0.62, 0.3, 0.2, 1])):
        for child in byname[group].get("children", []):
            look(child, texture, scale, colour)
    for child in byname["Tower"].get("children", []) + byname.get("JumpTower", {}).get("children", []):
        name = child.get("name", "")
        if name.startswith("Lift"):
            continue  # the pads keep their signal colours
        if name.startswith("Band"):
            look(child, "painted_metal", 1.0, [0.85, 0.55, 0.1, 1])
        elif name == "Board":
            look(child, "planks", 1.0, [0.75, 0.6, 0.4, 1])
        else:
            look(child, "concrete", 2.5, [0.82, 0.8, 0.76, 1])

    showroom = {"name": "Showroom", "children": [
        town_block("TownCorner", [78, 0, 30]),
        {"name": "FigureRow", "children": [
            inst("FigureSoldier", "Soldier10", [-3, 0, 10], [0, 200, 0]),
            inst("FigureZombie", "Zombie25", [-6, 0, 25], [0, 170, 0]),
            inst("FigurePlayer", "Player50", [-9, 0, 50], [0, 190, 0]),
            inst("FigureSoldier", "Soldier50", [-7.5, 0, 50], [0, 160, 0])]},
        {"name": "Yard", "children": [
            inst("KitSandbags", "BagsA", [-24, 0, -4], [0, 90, 0]),
            inst("KitSandbags", "BagsB", [-24, 0, -6.2], [0, 90, 0]),
            inst("KitCrate", "CrateA", [-27, 0, -8]),
            inst("KitCrateSmall", "CrateB", [-27.2, 1.0, -8.1], [0, 25, 0]),
            inst("KitBarrelRed", "BarrelA", [-28.5, 0, -6]),
            inst("KitBarrelBlue", "BarrelB", [-29.2, 0, -6.8]),
            inst("KitContainerBlue", "Container", [-34, 0, -12], [0, 90, 0]),
            inst("KitLampPost", "Lamp", [-22, 0, 2], [0, -90, 0]),
            inst("KitRock", "RockA", [48, 0, -30], [0, 30, 0]),
            inst("KitRock", "RockB", [-55, 0, 30], [0, 140, 0]),
            inst("KitBush", "BushA", [45, 0, -26]),
            inst("KitBush", "BushB", [-50, 0, 34])]}]}
    objs[:] = [o for o in objs if o.get("name") != "Showroom"]
    objs.insert(objs.index(byname["Player"]), showroom)
    with open(path, "w") as f:
        f.write(json.dumps(scene, indent=1, ensure_ascii=False) + "\n")


def main():
    for name, parts in sorted(MODELS.items()):
        write_json("data/models/%s.json" % name, {"parts": parts})
    for name, t in sorted(TEMPLATES.items()):
        write_json("data/templates/%s.json" % name, t)
    write_json("data/scenes/town.json", kit_scene())
    write_json("data/scenes/figures.json", figures_scene())
    write_json("data/scenes/benchworld.json", bench_scene())
    dress_training()
    print("wrote %d models and %d templates" % (len(MODELS), len(TEMPLATES)), file=sys.stderr)


if __name__ == "__main__":
    main()
