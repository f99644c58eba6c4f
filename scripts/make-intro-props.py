#!/usr/bin/env python3
"""Writes the props of the intro flight: the transport plane, a high-wing four-engine aircraft
built from primitives with a cabin inside (floor, walls, benches, ribs, red jump lights) and the
rear ramp lowered, so the flight can be filmed from inside as well as from outside; and the drop
zone marker (a ring on the ground with a smoke flare) that the flight comes to.

Run from the repository root after changing them: scripts/make-intro-props.py
The files it writes are committed. Sizes are metres; +z is the nose, y = 0 the fuselage's axis.
"""

import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

BODY = [0.36, 0.4, 0.34]      # olive drab
BODY_DARK = [0.26, 0.29, 0.25]
BELLY = [0.44, 0.46, 0.44]
GLASS = [0.1, 0.14, 0.18]
CABIN = [0.3, 0.31, 0.29]
CABIN_FLOOR = [0.2, 0.2, 0.19]
BENCH = [0.55, 0.42, 0.26]
STRAP = [0.62, 0.1, 0.08]


def part(name, shape, position, scale, color, rotation=None, texture=None, texture_scale=1.0, **extra):
    p = {"name": name, "shape": shape, "position": position, "scale": scale, "color": color}
    if rotation:
        p["rotation"] = rotation
    if texture:
        p["texture"] = texture
        p["textureScale"] = texture_scale
    p.update(extra)
    return p


def plane():
    parts = [
        # outside
        part("fuselage", "box", [0, 0, 0], [3.4, 3.4, 20.0], BODY, texture="painted_metal", texture_scale=2.0),
        part("belly", "box", [0, -1.55, 1.0], [3.2, 0.5, 18.0], BELLY),
        part("nose", "sphere", [0, -0.1, 10.2], [3.4, 3.3, 5.0], BODY),
        part("cockpit_glass", "box", [0, 0.95, 11.0], [2.6, 0.7, 2.2], GLASS, rotation=[-18, 0, 0]),
        part("tail_boom", "box", [0, 0.9, -12.8], [2.8, 1.8, 6.0], BODY, rotation=[-8, 0, 0],
             texture="painted_metal", texture_scale=2.0),
        part("fin", "box", [0, 4.4, -15.0], [0.35, 6.0, 4.2], BODY_DARK, rotation=[-14, 0, 0]),
        part("stabiliser", "box", [0, 1.9, -15.2], [12.0, 0.25, 2.8], BODY_DARK),
        part("wing", "box", [0, 1.95, 2.0], [34.0, 0.5, 3.8], BODY, texture="painted_metal", texture_scale=2.0),
        part("wing_root", "box", [0, 1.7, 2.0], [3.6, 0.6, 4.4], BODY_DARK),
        part("sponson_left", "box", [-1.9, -1.1, 0.5], [0.9, 1.2, 7.0], BODY_DARK),
        part("sponson_right", "box", [1.9, -1.1, 0.5], [0.9, 1.2, 7.0], BODY_DARK),
        # the ramp, lowered: hinged at the fuselage's rear floor, sloping down and back
        part("ramp", "box", [0, -2.2, -11.3], [2.9, 0.15, 3.2], BODY_DARK, rotation=[-28, 0, 0]),
        part("ramp_top", "box", [0, 1.65, -10.4], [3.0, 0.15, 1.6], BODY_DARK),
    ]
    for i, x in enumerate([-11.0, -5.6, 5.6, 11.0]):
        parts += [
            part(f"engine{i}", "cylinder", [x, 1.35, 3.9], [1.2, 2.1, 1.2], BODY_DARK, rotation=[90, 0, 0]),
            part(f"spinner{i}", "cone", [x, 1.35, 6.3], [0.6, 0.7, 0.6], [0.2, 0.2, 0.2], rotation=[90, 0, 0]),
            # the turning blades, seen as a blurred disc
            part(f"prop{i}", "cylinder", [x, 1.35, 6.0], [4.0, 0.04, 4.0], [0.12, 0.12, 0.12, 0.35], rotation=[90, 0, 0],
                 blend="transparent"),
        ]
    # inside: faces that look inward, so the cabin reads from a camera within it
    parts += [
        part("cabin_floor", "box", [0, -1.45, -0.5], [3.0, 0.1, 19.0], CABIN_FLOOR, texture="corrugated", texture_scale=0.5),
        part("cabin_ceiling", "box", [0, 1.5, -0.5], [3.0, 0.1, 19.0], CABIN),
        part("cabin_left", "box", [-1.5, 0, -0.5], [0.1, 3.0, 19.0], CABIN, texture="corrugated", texture_scale=0.6),
        part("cabin_right", "box", [1.5, 0, -0.5], [0.1, 3.0, 19.0], CABIN, texture="corrugated", texture_scale=0.6),
        part("cabin_front", "box", [0, 0, 9.0], [3.0, 3.0, 0.1], CABIN_FLOOR),
        part("bench_left", "box", [-1.15, -0.9, 0.0], [0.55, 0.12, 14.0], BENCH, texture="planks", texture_scale=0.5),
        part("bench_right", "box", [1.15, -0.9, 0.0], [0.55, 0.12, 14.0], BENCH, texture="planks", texture_scale=0.5),
        part("cable", "cylinder", [0.6, 1.2, -0.5], [0.05, 9.5, 0.05], [0.7, 0.7, 0.68], rotation=[90, 0, 0]),
    ]
    for i in range(9):
        z = -8.0 + i * 2.0
        parts += [
            part(f"rib{i}", "box", [0, 1.38, z], [2.9, 0.14, 0.16], BODY_DARK),
            part(f"strap_left{i}", "box", [-1.4, 0.1, z + 1.0], [0.04, 1.6, 0.08], STRAP),
            part(f"strap_right{i}", "box", [1.4, 0.1, z + 1.0], [0.04, 1.6, 0.08], STRAP),
        ]
    for i, z in enumerate([-9.2, 8.6]):
        parts.append(part(f"jump_light{i}", "box", [0, 1.25, z], [0.5, 0.18, 0.1], [1.0, 0.15, 0.1],
                          emission=[3.0, 0.3, 0.2], unlit=True))
    return {"parts": parts}


def drop_marker():
    flat = {"unlit": True, "castShadows": False}
    smoke = {"blend": "transparent", "castShadows": False}
    return {"parts": [
        part("ring", "cylinder", [0, 0.06, 0], [26, 0.06, 26], [0.95, 0.93, 0.88], **flat),
        part("field", "cylinder", [0, 0.08, 0], [21, 0.06, 21], [0.86, 0.36, 0.1], **flat),
        part("cross_a", "box", [0, 0.11, 0], [18, 0.04, 2.2], [0.95, 0.93, 0.88], **flat),
        part("cross_b", "box", [0, 0.11, 0], [2.2, 0.04, 18], [0.95, 0.93, 0.88], **flat),
        part("flare", "cylinder", [9, 0.4, 9], [0.6, 0.4, 0.6], [1, 0.3, 0.1], emission=[4, 1, 0.3], unlit=True),
        # the flare's smoke, thinning and drifting as it rises
        part("smoke_low", "cylinder", [9, 6, 9], [3.2, 6, 3.2], [0.95, 0.45, 0.2, 0.42], **smoke),
        part("smoke_mid", "cylinder", [10.5, 18, 10], [5.5, 7, 5.5], [0.92, 0.5, 0.28, 0.28], **smoke),
        part("smoke_high", "cylinder", [13, 32, 11.5], [8.5, 8, 8.5], [0.9, 0.58, 0.4, 0.16], **smoke),
    ]}


def write(path, data):
    with open(os.path.join(ROOT, path), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    write("data/models/drop_marker.json", drop_marker())
    write("data/templates/DropMarker.json",
          {"name": "DropMarker", "components": [{"type": "MeshRenderer", "fields": {"mesh": "drop_marker"}}]})
    write("data/models/transport_plane.json", plane())
    write("data/templates/TransportPlane.json",
          {"name": "TransportPlane", "components": [{"type": "MeshRenderer", "fields": {"mesh": "transport_plane"}}]})


if __name__ == "__main__":
    main()
