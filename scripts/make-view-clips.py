#!/usr/bin/env python3
"""Writes the first-person view clips and the parts they move.

Run from the repository root after changing a motion; the files are committed, so a build needs
no Python. What it writes:

- data/animations/<gun>_{draw,putaway,fire,empty,reload,idle}.json for the six guns, and the pump
  shotgun's shotgun_{open,insert,close}.json: clips of the gun template's own clip player, keying
  its "Model" (the whole gun: a draw that comes up from below, a kick that settles), the
  "Model/MagWell/Magazine" that leaves and comes back, the shotgun's "Model/PumpRail/Pump" and "Model/Shell".
- data/models/gun_<gun>_mag.json: each gun's magazine (or the machine gun's box) as a model of
  its own, cut out of the gun's model, so a clip can move it; the shotgun's pump and a shell.
- data/templates/<Gun>.json: the Model child gets those parts as children, the root a clip player
  with the clips, and WeaponScriptAnimations the clip names.
- data/models/knife_hand.json and data/animations/knife_stab.json, CameraKnife.json: the quick
  knife in a gloved hand and its stab, and the camera's dip with it.
- data/animations/body_*.json: the player's full-body locomotion clips on the FigurePlayer bones.

Motion is written as poses at times; between them the clip player blends linearly (rotations by
slerp), so every move is given an anticipation, an overshoot and a settle by its key times.
"""

import json
import math
import os

ANIM = "data/animations"
MODELS = "data/models"
TEMPLATES = "data/templates"


def write(path, doc, compact=True):
    with open(path, "w") as f:
        if compact:
            f.write(dump_compact(doc))
        else:
            json.dump(doc, f, indent=1)
        f.write("\n")


def r3(v):
    return [round(x, 4) for x in v]


def dump_compact(doc):
    # One track or key list per line: clips stay readable and their diffs small.
    lines = ["{"]
    items = list(doc.items())
    for i, (k, v) in enumerate(items):
        end = "," if i + 1 < len(items) else ""
        if k in ("tracks", "curves", "events", "parts") and isinstance(v, list):
            lines.append('  "%s": [' % k)
            for j, t in enumerate(v):
                lines.append("    " + json.dumps(t) + ("," if j + 1 < len(v) else ""))
            lines.append("  ]" + end)
        else:
            lines.append("  %s: %s%s" % (json.dumps(k), json.dumps(v), end))
    lines.append("}")
    return "\n".join(lines)


def track(path, poses):
    """poses: [(t, position or None, rotation or None)] -> position and rotation tracks."""
    if path.startswith("Model"):
        path = SWAY_PATH + "/" + path  # the gun's parts hang below its sway holders
    out = []
    pos = [[round(t, 4)] + r3(p) for t, p, _ in poses if p is not None]
    rot = [[round(t, 4)] + r3(r) for t, _, r in poses if r is not None]
    if pos:
        out.append({"path": path, "position": pos})
    if rot:
        out.append({"path": path, "rotation": rot})
    return out


def clip(name, length, tracks, wrap="once", events=None, layer=None):
    doc = {"name": name, "wrapMode": wrap, "length": round(length, 4)}
    if layer is not None:
        doc["layer"] = layer
    doc["tracks"] = tracks
    if events:
        doc["events"] = events
    write(os.path.join(ANIM, name + ".json"), doc)


REST = [0, 0, 0]
# Where a loaded shell rests: inside the receiver, out of sight.
SHELL_IN = [0, 0.005, 0.1]

# ---- guns -------------------------------------------------------------------------------------

# name, template, model, magazine part names cut out, size (scales how far things move), the
# draw and reload times of the template (clips at speed 1 last as long as the fire control waits),
# a fire clip short enough for the cadence, and the kick.
GUNS = [
    dict(key="pistol", template="Pistol", model="gun_pistol", mag=None, size=0.7, draw=0.5, reload=1.6,
         fire=0.14, kick=7, back=0.035),
    dict(key="smg", template="SubmachineGun", model="gun_smg", mag=["magazine"], size=0.85, draw=0.6, reload=2.2,
         fire=0.075, kick=2.2, back=0.018),
    dict(key="rifle", template="AssaultRifle", model="gun_rifle", mag=["magazine"], size=1.0, draw=0.8, reload=2.6,
         fire=0.075, kick=2.8, back=0.02),
    dict(key="shotgun", template="PumpShotgun", model="gun_shotgun", mag=None, size=1.1, draw=0.9, reload=None,
         fire=0.85, kick=11, back=0.06),
    dict(key="sniper", template="SniperRifle", model="gun_sniper", mag=["magazine"], size=1.15, draw=1.0, reload=2.8,
         fire=1.1, kick=9, back=0.05),
    dict(key="lmg", template="LightMachineGun", model="gun_lmg", mag=["box"], size=1.3, draw=1.2, reload=5.0,
         fire=0.085, kick=2.0, back=0.016),
]

# The pistol has no magazine part: its grip hides one, whose base shows under it.
PISTOL_MAG = [
    {"name": "body", "shape": "box", "position": [0, 0.045, 0], "scale": [0.024, 0.1, 0.036],
     "color": [0.1, 0.1, 0.11, 1]},
    {"name": "base", "shape": "box", "position": [0, -0.004, 0], "scale": [0.03, 0.012, 0.046],
     "color": [0.13, 0.13, 0.14, 1]},
]
PISTOL_MAG_PIVOT = ([0, -0.105, -0.027], [14, 0, 0])


def split_parts(model, names):
    """Cuts the named parts out of a gun model into <model>_mag; returns (pivot, rotation)."""
    path = os.path.join(MODELS, model + ".json")
    mag_path = os.path.join(MODELS, model + "_mag.json")
    doc = json.load(open(path))
    cut = [p for p in doc["parts"] if p["name"] in names]
    if not cut:  # already cut: read the pivot back from the template's Magazine child
        return None
    doc["parts"] = [p for p in doc["parts"] if p["name"] not in names]
    pivot = cut[0]["position"]
    rot = cut[0].get("rotation", [0, 0, 0])
    parts = []
    for p in cut:
        q = dict(p)
        q["position"] = r3([a - b for a, b in zip(p["position"], pivot)])
        if "rotation" in q:
            del q["rotation"]  # the Magazine object carries the first part's turn
        parts.append(q)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    write(mag_path, {"parts": parts})
    return pivot, rot


def gun_clips(g):
    k, s = g["key"], g["size"]
    names = {}
    # Draw: from low and turned away, up past the rest pose a little, settling.
    d = g["draw"]
    low = [0.03 * s, -0.3 * s, -0.06]
    clip(k + "_draw", d,
         track("Model", [(0, low, [38, -14, 22]),
                         (0.45 * d, [0.01, -0.06 * s, -0.01], [8, -4, 6]),
                         (0.75 * d, [0, 0.008, 0.004], [-3, 1, -1]),
                         (d, REST, REST)]))
    names["drawAnim"] = k + "_draw"
    # Put away (played at speed 2): dips out of view, turning the muzzle down.
    clip(k + "_putaway", 0.5,
         track("Model", [(0, REST, REST), (0.12, [0, 0.01, 0], [-4, 0, 0]),
                         (0.5, [0.04 * s, -0.34 * s, -0.08], [42, -12, 24])]))
    names["drawReturnAnim"] = k + "_putaway"
    # Fire: a hard kick back and up in a frame or two, a small overshoot forward, settled.
    f, kick, back = g["fire"], g["kick"], g["back"]
    if k == "shotgun":
        # Kick, then the pump racked back and forward while the gun comes down.
        tr = track("Model", [(0, REST, REST), (0.035, [0, 0.01, -back], [-kick, 1.5, 1]),
                             (0.16, [0, 0.003, -0.012], [-3, 0.5, 0]), (0.28, [0, -0.01, 0.004], [2, 0, -4]),
                             (0.6, [0, -0.012, 0], [2, 0, -5]), (f, REST, REST)])
        tr += track("Model/PumpRail/Pump", [(0, REST, None), (0.3, REST, None), (0.45, [0, 0, -0.085], None),
                                   (0.62, REST, None)])
    else:
        tr = track("Model", [(0, REST, REST), (min(0.03, f * 0.3), [0, 0.004 * s, -back], [-kick, 0.4, 0.3]),
                             (f * 0.65, [0, 0, 0.004], [kick * 0.12, 0, 0]), (f, REST, REST)])
        if k == "pistol":
            # The slide is the whole gun's top: the kick reads through the muzzle climb.
            pass
    clip(k + "_fire", f, tr)
    names["fireAnim"] = k + "_fire"
    # Empty: the trigger finds nothing; a small twitch.
    clip(k + "_empty", 0.18,
         track("Model", [(0, REST, REST), (0.04, [0, 0, -0.004], [-1.2, 0, 0]), (0.18, REST, REST)]))
    names["fireEmptyAnim"] = k + "_empty"
    # Idle: breathing, a slow loop.
    clip(k + "_idle", 3.0,
         track("Model", [(0, REST, REST), (1.5, [0, -0.004, 0.001], [0.6, 0.2, 0]), (3.0, REST, REST)]),
         wrap="loop")
    names["idleAnim"] = k + "_idle"
    if g["reload"]:
        r = g["reload"]
        # Turned in toward the centre, muzzle up and rolled, so the magazine well faces the eye.
        tilt = [-14, -22, -58]
        dip = [-0.07, 0.07, 0.06]
        tr = track("Model", [(0, REST, REST), (0.12 * r, dip, tilt), (0.3 * r, dip, tilt),
                             (0.33 * r, [-0.07, 0.062, 0.06], [-11, -22, -61]),  # the pull
                             (0.62 * r, dip, tilt), (0.7 * r, [-0.07, 0.078, 0.064], [-17, -22, -57]),  # seated
                             (0.76 * r, dip, tilt), (0.9 * r, [0, 0.006, 0], [-2, 1, 2]), (r, REST, REST)])
        out = [0, -0.26 * s, 0.02]
        tr += track("Model/MagWell/Magazine", [(0, REST, REST), (0.3 * r, REST, REST),
                                       (0.4 * r, out, [25, 0, 10]),
                                       (0.48 * r, [0.02, -0.5 * s, 0.02], [40, 0, 20]),  # gone, a new one below
                                       (0.52 * r, [0.02, -0.32 * s, 0], [20, 0, -8]),
                                       (0.64 * r, [0, -0.03, 0], [4, 0, 0]),
                                       (0.7 * r, [0, 0.004, 0], REST), (0.76 * r, REST, REST)])
        clip(k + "_reload", r, tr)
        names["reloadAnim"] = k + "_reload"
    else:
        # The shotgun: open (0.8 s before the first shell), one shell a 0.9 s, close (at speed 2).
        open_pose = ([0.03, -0.03, 0.02], [-8, -10, -38])
        clip("shotgun_open", 0.8,
             track("Model", [(0, REST, REST), (0.35, [0.035, -0.035, 0.02], [-10, -11, -41]),
                             (0.8, open_pose[0], open_pose[1])]))
        # A shell comes up from below the port into the tube, pushed in by the thumb.
        clip("shotgun_insert", 0.6,
             track("Model/Shell", [(0, [0.05, -0.16, 0.0], [0, 0, 60]), (0.18, [0.015, -0.05, 0.03], [0, 0, 25]),
                                   (0.3, [0, -0.022, 0.045], REST), (0.42, SHELL_IN, REST),
                                   (0.6, SHELL_IN, REST)])
             + track("Model", [(0, open_pose[0], open_pose[1]),
                               (0.36, [0.03, -0.028, 0.024], [-7, -10, -37]),
                               (0.6, open_pose[0], open_pose[1])]))
        # Closing on its own layer over the idle: back to rest, then the pump racked (the sound
        # comes 0.2 s after it starts, at speed 2 the key at 0.4).
        clip("shotgun_close", 1.2,
             track("Model", [(0, open_pose[0], open_pose[1]), (0.35, [0, 0.006, 0], [-2, 1, 2]),
                             (0.5, REST, REST), (0.62, [0, -0.008, 0.005], [3, 0, -3]), (0.95, REST, REST),
                             (1.2, REST, REST)])
             + track("Model/PumpRail/Pump", [(0, REST, None), (0.4, REST, None), (0.6, [0, 0, -0.085], None),
                                    (0.85, REST, None), (1.2, REST, None)]))
        names.update(startReload="shotgun_open", insertBullet="shotgun_insert", endReload="shotgun_close")
    return names


def gun_template(g, names, pivot):
    path = os.path.join(TEMPLATES, g["template"] + ".json")
    doc = json.load(open(path))
    clips = [v for k, v in names.items() if k in ("drawAnim", "drawReturnAnim", "fireAnim", "fireEmptyAnim",
                                                 "idleAnim", "reloadAnim", "startReload", "insertBullet",
                                                 "endReload")]
    comps = doc["components"]
    comps[:] = [c for c in comps if c["type"] != "Animation"]
    comps.insert(2, {"type": "Animation", "fields": {"clips": clips, "playAutomatically": False}})
    for c in comps:
        if c["type"] == "WeaponScriptAnimations":
            c["fields"].update(names)
            c["fields"]["drawAnimSpeed"] = 1
            c["fields"]["drawReturnSpeed"] = 2
            c["fields"]["reloadAnimSpeed"] = 1
    holder = sway_chain(doc)
    model = next(ch for ch in holder["children"] if ch["name"] == "Model")
    renderer = next(c for c in model["components"] if c["type"] == "MeshRenderer")["fields"]
    kids = {ch["name"]: ch for ch in model.get("children", [])}

    def part(name, mesh, position, rotation=None, mount=None):
        # A moving part hangs from a fixed mount at its place on the gun, so its clips key
        # offsets from rest (zero) whatever the gun.
        o = {"name": name, "layer": "Weapon"}
        t = {"position": r3(position)}
        if rotation and any(rotation):
            t["rotation"] = rotation
        o["components"] = [{"type": "MeshRenderer", "fields": {
            "mesh": mesh, "castShadows": False, "receiveShadows": False,
            "emission": renderer.get("emission", [0.09, 0.09, 0.09])}}]
        if mount:
            kids[mount] = {"name": mount, "transform": t, "children": [o]}
            kids.pop(name, None)
        else:
            o["transform"] = t
            kids[name] = o

    if g["key"] == "shotgun":
        part("Pump", "gun_shotgun_pump", pivot[0], pivot[1], mount="PumpRail")
        part("Shell", "shotgun_shell", SHELL_IN)
    else:
        part("Magazine", g["model"] + "_mag", pivot[0], pivot[1], mount="MagWell")
    model["children"] = list(kids.values())
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


# The view model sways on three holders of its own inside the gun, outermost first, so neither the
# fire control (which moves the gun's root between hip and sights) nor the clips (which move the
# Model) fight them; everything seen of the gun hangs below the last. The bullet point stays on the
# root: the sway is for the eye, and rounds leave along the sights whatever the model does.
SWAY = [
    ("SwayDelay", {"type": "WeaponOnDelay"}),
    ("SwayTilt", {"type": "TiltWeapon2New", "fields": {"on": True, "tiltAngle": 2}}),
    ("SwaySide", {"type": "TiltWeaponSidewaysNew", "fields": {"tiltAngle": 4}}),
]
SWAY_PATH = "/".join(name for name, _ in SWAY)
SEEN = ["Model", "MuzzleFlash", "MuzzleLight", "SmokePoint", "ShellPort"]


def sway_chain(doc):
    """Returns the innermost sway holder of a gun template, making the chain on the first run."""
    name = doc["name"]
    node = doc
    for holder, component in SWAY:
        found = next((ch for ch in node.get("children", []) if ch["name"] == holder), None)
        if not found:
            found = {"name": holder, "components": [component], "children": []}
            node.setdefault("children", []).append(found)
        node = found
    moved = [ch for ch in doc["children"] if ch["name"] in SEEN]
    if moved:
        doc["children"] = [ch for ch in doc["children"] if ch["name"] not in SEEN]
        node["children"] = moved + node["children"]
        # The fire control's references to the parts follow them.
        for c in doc["components"]:
            for k, v in c.get("fields", {}).items():
                if isinstance(v, str) and v.startswith(name + "/") and v.split("/")[1] in SEEN:
                    c["fields"][k] = name + "/" + SWAY_PATH + v[len(name):]
    return node


def magazine_pivot(g):
    if g["key"] == "pistol":
        mag = os.path.join(MODELS, "gun_pistol_mag.json")
        write(mag, {"parts": PISTOL_MAG})
        return PISTOL_MAG_PIVOT
    if g["key"] == "shotgun":
        cut = split_parts(g["model"], ["pump"])
        if cut:
            os.replace(os.path.join(MODELS, "gun_shotgun_mag.json"), os.path.join(MODELS, "gun_shotgun_pump.json"))
        write(os.path.join(MODELS, "shotgun_shell.json"), {"parts": [
            {"name": "hull", "shape": "cylinder", "position": [0, 0, 0.006], "rotation": [90, 0, 0],
             "scale": [0.019, 0.024, 0.019], "color": [0.72, 0.12, 0.1, 1]},
            {"name": "brass", "shape": "cylinder", "position": [0, 0, -0.02], "rotation": [90, 0, 0],
             "scale": [0.02, 0.006, 0.02], "color": [0.78, 0.62, 0.3, 1]}]})
        return cut or existing_pivot(g, "Pump")
    return split_parts(g["model"], g["mag"]) or existing_pivot(g, "Magazine")


def existing_pivot(g, name):
    doc = json.load(open(os.path.join(TEMPLATES, g["template"] + ".json")))
    model = next(ch for ch in sway_chain(doc)["children"] if ch["name"] == "Model")
    for ch in model.get("children", []):
        if ch["name"] == name or [c["name"] for c in ch.get("children", [])] == [name]:
            t = ch.get("transform", {})
            return t.get("position", [0, 0, 0]), t.get("rotation", [0, 0, 0])
    return None


# ---- the knife --------------------------------------------------------------------------------

def knife():
    sleeve = [0.13, 0.14, 0.12, 1]
    glove = [0.09, 0.08, 0.07, 1]
    steel = [0.62, 0.64, 0.67, 1]
    write(os.path.join(MODELS, "knife_hand.json"), {"parts": [
        {"name": "sleeve", "shape": "box", "position": [0, -0.005, -0.2], "scale": [0.075, 0.08, 0.3], "color": sleeve},
        {"name": "cuff", "shape": "box", "position": [0, -0.005, -0.05], "scale": [0.068, 0.072, 0.03], "color": glove},
        {"name": "hand", "shape": "box", "position": [0, 0, 0.0], "scale": [0.058, 0.07, 0.085], "color": glove},
        {"name": "thumb", "shape": "box", "position": [-0.03, 0.018, 0.02], "rotation": [0, -25, 0],
         "scale": [0.02, 0.022, 0.05], "color": glove},
        {"name": "handle", "shape": "cylinder", "position": [0, 0.0, 0.045], "rotation": [90, 0, 0],
         "scale": [0.024, 0.06, 0.024], "color": [0.08, 0.07, 0.06, 1]},
        {"name": "guard", "shape": "box", "position": [0, 0.0, 0.082], "scale": [0.018, 0.05, 0.008],
         "color": [0.3, 0.3, 0.32, 1]},
        {"name": "blade", "shape": "box", "position": [0, 0.004, 0.15], "scale": [0.005, 0.03, 0.13],
         "color": steel},
        {"name": "edge", "shape": "box", "position": [0, -0.008, 0.15], "scale": [0.003, 0.008, 0.13],
         "color": [0.85, 0.86, 0.88, 1]},
        {"name": "point", "shape": "box", "position": [0, 0.006, 0.222], "rotation": [-35, 0, 0],
         "scale": [0.005, 0.022, 0.035], "color": steel},
    ]})
    # The hands' stab (played at speed 3: 0.9 s of clip is the 0.3 s window): drawn back low on
    # the right, driven forward and across toward the centre, held, pulled back.
    rest = [0.2, -0.34, 0.2]
    clip("knife_stab", 1.2,
         track("", [(0, [0.26, -0.42, 0.12], [25, -20, 30]),
                    (0.15, [0.22, -0.3, 0.16], [10, -25, 40]),        # wound up
                    (0.36, [0.05, -0.17, 0.48], [-2, -8, 8]),          # the thrust
                    (0.48, [0.02, -0.15, 0.54], [-4, -4, 2]),          # full reach
                    (0.66, [0.04, -0.17, 0.5], [-2, -6, 6]),
                    (0.9, [0.14, -0.26, 0.28], [12, -16, 22]),
                    (1.2, rest, [20, -18, 28])]))
    # The camera ducks into the thrust and turns a little with it, on a layer over its idle sway.
    clip("CameraKnife", 0.55,
         track("", [(0, REST, REST), (0.1, [0, -0.01, 0.02], [2.5, -2, 0.6]),
                    (0.22, [0, -0.015, 0.03], [3.5, -3, 0.8]), (0.55, REST, REST)]),
         layer=1)


# ---- the player's body ------------------------------------------------------------------------

BONES = ["Hips", "Hips/Spine", "Hips/Spine/Head",
         "Hips/Spine/UpperArmL", "Hips/Spine/UpperArmL/LowerArmL",
         "Hips/Spine/UpperArmR", "Hips/Spine/UpperArmR/LowerArmR",
         "Hips/UpperLegL", "Hips/UpperLegL/LowerLegL", "Hips/UpperLegL/LowerLegL/FootL",
         "Hips/UpperLegR", "Hips/UpperLegR/LowerLegR", "Hips/UpperLegR/LowerLegR/FootR"]
HIPS = [0, 0.95, 0]
SHORT = {"hips": "Hips", "spine": "Hips/Spine", "head": "Hips/Spine/Head",
         "armL": "Hips/Spine/UpperArmL", "foreL": "Hips/Spine/UpperArmL/LowerArmL",
         "armR": "Hips/Spine/UpperArmR", "foreR": "Hips/Spine/UpperArmR/LowerArmR",
         "legL": "Hips/UpperLegL", "kneeL": "Hips/UpperLegL/LowerLegL", "footL": "Hips/UpperLegL/LowerLegL/FootL",
         "legR": "Hips/UpperLegR", "kneeR": "Hips/UpperLegR/LowerLegR", "footR": "Hips/UpperLegR/LowerLegR/FootR"}
# Arms hang a little out from the body at rest.
ARMS = {"armL": [0, 0, -6], "armR": [0, 0, 6], "foreL": [-12, 0, 0], "foreR": [-12, 0, 0]}


def body_clip(name, length, keys, wrap="loop"):
    """keys: [(t, {bone: euler, "pos": hips position})]; every bone is keyed in every clip, so the
    legs' twist after the pose never stacks up on a bone no clip wrote."""
    tracks = [{"path": "Hips", "position": [[round(t, 4)] + r3(k.get("pos", HIPS)) for t, k in keys]}]
    for bone in BONES:
        short = next(k for k, v in SHORT.items() if v == bone)
        tracks.append({"path": bone, "rotation": [[round(t, 4)] + r3(k.get(short, ARMS.get(short, REST)))
                                                  for t, k in keys]})
    clip(name, length, tracks, wrap=wrap)


def gait(phase, stride, knee, bob, lean=0.0, side=False, back=False, crouch=0.0, arms=1.0):
    """A pose at one phase (0..1) of a two-step cycle: legs swing opposite, the knee of the leg
    coming forward bends, the hips dip at each footfall, the arms swing against the legs."""
    a = math.cos(2 * math.pi * phase)
    b = math.sin(2 * math.pi * phase)
    if back:
        b = -b
    k = {}
    if side:
        # Sideways: the legs open and close about the body's forward axis.
        k["legL"] = [-crouch, 0, stride * max(0.0, a) * -1]
        k["legR"] = [-crouch, 0, stride * max(0.0, -a)]
        k["kneeL"] = [crouch * 1.6 + knee * max(0.0, b), 0, 0]
        k["kneeR"] = [crouch * 1.6 + knee * max(0.0, -b), 0, 0]
    else:
        k["legL"] = [-crouch - stride * a, 0, 0]
        k["legR"] = [-crouch + stride * a, 0, 0]
        # The leg swinging forward lifts its foot: the knee bends in that half of the cycle.
        k["kneeL"] = [crouch * 1.6 + knee * max(0.0, b), 0, 0]
        k["kneeR"] = [crouch * 1.6 + knee * max(0.0, -b), 0, 0]
    k["footL"] = [-crouch * 0.6, 0, 0]
    k["footR"] = [-crouch * 0.6, 0, 0]
    k["pos"] = [0, 0.95 - crouch / 180.0 * 0.9 - bob * abs(math.sin(2 * math.pi * phase)), 0]
    k["spine"] = [lean + crouch * 0.3, 0, 0]
    k["head"] = [-lean * 0.5, 0, 0]
    k["armL"] = [stride * 0.6 * a * arms, 0, -6]
    k["armR"] = [-stride * 0.6 * a * arms, 0, 6]
    k["foreL"] = [-20, 0, 0]
    k["foreR"] = [-20, 0, 0]
    return k


def cycle(name, length, steps=8, **g):
    body_clip(name, length, [(length * i / steps, gait(i / steps, **g)) for i in range(steps + 1)])


def body():
    still = {"armL": [0, 0, -6], "armR": [0, 0, 6]}
    body_clip("body_idle", 3.0, [(0, dict(still)), (1.5, dict(still, spine=[1.2, 0, 0], pos=[0, 0.945, 0])),
                                 (3.0, dict(still))])
    cycle("body_walk_forward", 1.0, stride=24, knee=40, bob=0.03, lean=3)
    cycle("body_walk_back", 1.0, stride=18, knee=35, bob=0.025, back=True)
    cycle("body_strafe_left", 1.0, stride=14, knee=25, bob=0.02, side=True)
    cycle("body_strafe_right", 1.0, stride=14, knee=25, bob=0.02, side=True, back=True)
    cycle("body_run_forward", 0.66, stride=40, knee=75, bob=0.05, lean=12, arms=1.4)
    crouch = 60
    crouched = gait(0, stride=0, knee=0, bob=0, crouch=crouch)
    body_clip("body_crouch_idle", 2.0, [(0, crouched), (1.0, dict(crouched, spine=[crouch * 0.3 + 1.5, 0, 0])),
                                        (2.0, crouched)])
    cycle("body_crouch_forward", 1.2, stride=16, knee=20, bob=0.015, crouch=crouch)
    cycle("body_crouch_back", 1.2, stride=12, knee=18, bob=0.015, crouch=crouch, back=True)
    cycle("body_crouch_left", 1.2, stride=10, knee=15, bob=0.01, crouch=crouch, side=True)
    cycle("body_crouch_right", 1.2, stride=10, knee=15, bob=0.01, crouch=crouch, side=True, back=True)
    # Prone: face down along the facing, propped on the forearms.
    prone = {"pos": [0, 0.16, -0.1], "hips": [88, 0, 0], "spine": [-6, 0, 0], "head": [-60, 0, 0],
             "armL": [-150, 0, -20], "foreL": [-70, 0, 0], "armR": [-150, 0, 20], "foreR": [-70, 0, 0],
             "legL": [0, 0, -4], "legR": [0, 0, 4], "footL": [40, 0, 0], "footR": [40, 0, 0]}
    body_clip("body_prone_idle", 4.0, [(0, prone), (2.0, dict(prone, spine=[-8, 0, 0])), (4.0, prone)])
    # Jumps, sampled by vertical speed: the start is the take-off (rising fast), the end the reach
    # for the ground (falling fast).
    def air(tuck, reach, lean):
        return {"pos": [0, 0.95 + tuck * 0.002, 0], "spine": [lean, 0, 0],
                "legL": [-tuck, 0, 0], "kneeL": [tuck * 1.5, 0, 0], "legR": [-tuck * 0.6 - reach, 0, 0],
                "kneeR": [tuck * 1.2, 0, 0], "armL": [-30, 0, -25], "armR": [-30, 0, 25],
                "foreL": [-30, 0, 0], "foreR": [-30, 0, 0]}
    body_clip("body_jump_stand", 1.0, [(0, air(35, 0, 6)), (0.5, air(25, 0, 3)), (1.0, air(6, 12, -2))],
              wrap="clampforever")
    body_clip("body_jump_run", 1.0, [(0, air(55, -20, 14)), (0.5, air(35, -5, 8)), (1.0, air(10, 20, 0))],
              wrap="clampforever")
    # The upper body holding a gun at the shoulder (the shadow's aim, on the upper body only).
    aim = {"armR": [-75, 0, 20], "foreR": [-25, 0, 0], "armL": [-80, 0, -35], "foreL": [-55, 0, 0],
           "spine": [2, 0, 0]}
    body_clip("body_idle_aim", 2.0, [(0, aim), (1.0, dict(aim, spine=[3, 0, 0])), (2.0, aim)])
    # Turning on the spot: short lifts of one foot then the other.
    step = lambda l, r: {"legL": [-l, 0, 0], "kneeL": [l * 2, 0, 0], "legR": [-r, 0, 0], "kneeR": [r * 2, 0, 0],
                         "armL": [0, 0, -6], "armR": [0, 0, 6]}
    body_clip("body_turn", 0.8, [(0, step(0, 0)), (0.2, step(14, 0)), (0.4, step(0, 0)), (0.6, step(0, 14)),
                                 (0.8, step(0, 0))])


def main():
    for g in GUNS:
        pivot = magazine_pivot(g)
        names = gun_clips(g)
        gun_template(g, names, pivot)
    knife()
    body()


if __name__ == "__main__":
    main()
