#!/usr/bin/env python3
"""Writes an effect class file of one version with struct, from the layouts
of every version, and prints what a reader must make of it.

  edf_fixture.py VERSION file [NAME=VALUE ...]    the file's bytes (a root
                                                 with one child)
  edf_fixture.py VERSION expect [NAME=VALUE ...]  lines "Name v0 v1 ..." for
                                                 the root, then
                                                 "child.AlwaysInView N"
NAME=VALUE replaces the value written for a field (comma-separated numbers
for records) or for one of the converted bytes (billboard, blend, geometry,
S, O2, O1).
"""
import struct
import sys

# name: (kind, default) ; kinds: s text, o 3 f32, ai 5 u32, af 4 f32 + u32,
# rf 2 f32, ri 2 u32, c 3 f32, f f32, u u32, b flag, x byte with a rule
DEFAULTS = {
    "Title": ("s", "New"), "ModelName": ("s", ""), "SoundName": ("s", ""), "TextureName": ("s", ""),
    "Orientation": ("o", (0.0, 0.0, 0.0)),
    "EmitInterval": ("ai", (100, 100, 0, 0, 0)), "EmitCount": ("ai", (1, 1, 0, 0, 0)),
    "EmitSpeed": ("af", (2.0, 2.0, 0.0, 0.0, 0)), "OffsetX": ("af", (0.0, 0.0, 0.0, 0.0, 0)),
    "OffsetY": ("af", (0.0, 0.0, 0.0, 0.0, 0)), "OffsetZ": ("af", (0.0, 0.0, 0.0, 0.0, 0)),
    "OffsetSpin": ("af", (0.0, 0.0, 0.0, 0.0, 0)), "Spin": ("af", (0.0, 0.0, 0.0, 0.0, 0)),
    "Size": ("af", (0.5, 0.5, 0.0, 0.0, 0)), "Opacity": ("af", (1.0, 0.0, 0.0, 0.0, 1)),
    "StartColor": ("c", (1.0, 1.0, 1.0)), "EndColor": ("c", (1.0, 1.0, 1.0)),
    "StartVariation": ("f", 0.0), "EndVariation": ("f", 0.0),
    "StartColorSource": ("u", 0), "EndColorSource": ("u", 0), "ColorCurve": ("u", 0),
    "WindPush": ("rf", (0.0, 0.0)), "Bounce": ("rf", (1.0, 0.0)), "ShakeAmplitude": ("rf", (0.0, 0.0)),
    "ShakeRadius": ("rf", (0.0, 0.0)), "Drag": ("rf", (0.0, 0.0)), "GroundHeight": ("rf", (0.0, 0.0)),
    "Gravity": ("rf", (0.0, 0.0)),
    "StartDelay": ("ri", (0, 0)), "Lifetime": ("ri", (1000, 0)), "FirstEmitDelay": ("ri", (0, 0)),
    "Spread": ("f", 0.0), "HealthThreshold": ("f", 0.5), "FrameTime": ("u", 100),
    "CrowdThreshold": ("u", 0), "BlendMode": ("u", 0), "OrientationMode": ("u", 0), "GeometryKind": ("u", 0),
    "BillboardMode": ("u", 2), "UpdateKind": ("u", 0), "Placement": ("u", 0), "DetailLevel": ("u", 1),
    "Priority": ("u", 2), "TileLimit": ("b", 0), "DistanceDetail": ("b", 1), "AlwaysVisible": ("b", 0),
    "AnimateModel": ("b", 0), "HitsUnit": ("b", 0), "HitsGround": ("b", 0), "AbsoluteSpin": ("b", 0),
    "DepthWrite": ("b", 1), "EmitOnImpact": ("b", 0), "Emitter": ("b", 0), "EndOnUnit": ("b", 0),
    "EndOnGround": ("b", 0), "EndWithUnit": ("b", 0), "EndWhenHealed": ("b", 0),
    "DistanceScaledEmission": ("b", 0), "MovingGeometry": ("b", 1), "LoopingSound": ("b", 0),
    "CountsOnUnit": ("b", 0), "ReservedFlag": ("b", 0), "Optional": ("b", 0), "SetMarker": ("b", 0),
    "Endless": ("b", 0), "IgnoreView": ("b", 0), "AlwaysInView": ("b", 0), "EmitUnseen": ("b", 0),
    "InterpolateFrames": ("b", 1), "FollowGround": ("b", 0), "PlaySound": ("b", 0), "Attached": ("b", 0),
    "DrawModel": ("b", 0), "Visible": ("b", 1), "DrawWhileSwitchedA": ("b", 1),
    "DrawWhileSwitchedB": ("b", 1), "IgnoreUnitView": ("b", 0),
}


def layout(v):
    """The node record of version v as a list of names; lower-case names are
    converted bytes; CHILDREN marks the child count and records."""
    f = ["Title", "ModelName"] + (["SoundName"] if v >= 11 else []) + ["TextureName", "Orientation"]
    f += ["EmitInterval", "EmitCount", "OffsetX"]
    if v >= 9:
        f += ["OffsetY", "OffsetZ", "OffsetSpin", "Spin"]
    else:
        f += ["OffsetSpin"]
    f += ["EmitSpeed", "Size", "Opacity", "WindPush", "Bounce"]
    if v >= 8:
        f += ["ShakeAmplitude", "ShakeRadius"]
    f += ["Drag", "Gravity"] + (["GroundHeight"] if v >= 6 else [])
    f += ["StartDelay", "Lifetime", "FirstEmitDelay", "StartColor", "EndColor", "StartVariation", "EndVariation"]
    if v >= 6:
        f += ["StartColorSource", "EndColorSource"]
    f += ["ColorCurve"]
    if v >= 10:
        f += ["AnimateModel", "InterpolateFrames", "FrameTime"]
    f += ["Spread", "HealthThreshold"]
    if v >= 2:
        f += ["BlendMode"]
    if v >= 3:
        f += ["OrientationMode"]
    if v <= 2:
        f += ["billboard"]
    flags = ["HitsUnit", "HitsGround"]
    if v >= 24:
        flags += ["DepthWrite"]
    if v >= 3:
        flags += ["EmitOnImpact"]
    flags += ["Emitter", "EndOnUnit", "EndOnGround"]
    if v >= 28:
        flags += ["AbsoluteSpin"]
    flags += ["EndWithUnit", "EndWhenHealed"]
    f += flags
    if v == 0:
        f += ["blend", "S", "spare", "Attached", "spare", "O2", "O1", "Visible"]
    elif v == 1:
        f += ["blend", "geometry", "S", "spare", "Attached", "spare", "O2", "O1", "Visible"]
    elif v == 2:
        f += ["geometry", "S", "spare", "Attached", "O2", "O1", "Visible"]
    else:
        f += ["BillboardMode" if v >= 17 else "billboard"]
        if v <= 6:
            f += ["geometry"]
        if v >= 5:
            f += ["Endless"]
        if v <= 8:
            f += ["spare"]
        f += ["Attached"] + (["DrawModel"] if v >= 4 else []) + ["Visible"]
        if v >= 5:
            f += ["IgnoreUnitView"]
        if v >= 11:
            f += ["PlaySound"]
        if v >= 6:
            f += ["FollowGround"]
        if v >= 7:
            f += ["AlwaysVisible", "GeometryKind"]
        if v >= 13:
            f += ["LoopingSound"]
        if v >= 18:
            f += ["Optional"]
        if v >= 19:
            f += ["Placement"]
        if v >= 20:
            f += ["DistanceDetail"]
        if v >= 21:
            f += ["MovingGeometry"]
        if v >= 12:
            f += ["IgnoreView", "AlwaysInView", "UpdateKind"]
        if v >= 14:
            f += ["EmitUnseen"]
    f += ["CHILDREN"]
    if v >= 15:
        f += ["CountsOnUnit"]
    if v >= 16:
        f += ["ReservedFlag"]
    if v >= 22:
        f += ["DetailLevel"]
    if v >= 23:
        f += ["DrawWhileSwitchedA", "DrawWhileSwitchedB"]
    if v >= 25:
        f += ["Priority", "TileLimit", "CrowdThreshold"]
    if v >= 26:
        f += ["SetMarker"]
    if v >= 27:
        f += ["DistanceScaledEmission"]
    return f


NAMES = sorted(DEFAULTS)


OVERRIDES = {}


def value_for(name):
    """A value for each stored field that differs from its default."""
    kind, default = DEFAULTS[name]
    if name in OVERRIDES:
        return OVERRIDES[name]
    i = NAMES.index(name)
    if name == "ModelName":
        return "flag_pole"
    if kind == "s":
        return name.lower() + "_x"
    if kind == "b":
        return 1 - default
    if kind == "u":
        return {"CrowdThreshold": 20000, "Priority": 4}.get(name, 1000 + i)
    if kind == "f":
        return i + 0.25
    if kind in ("o", "c"):
        return tuple(i + 0.125 * (k + 1) for k in range(3))
    if kind == "af":
        return (i + 0.5, i + 1.5, 0.25, 0.75, 3)
    if kind == "ai":
        return (200 + i, 300 + i, 10, 20, 2)
    if kind == "rf":
        return (i + 0.5, 0.25)
    if kind == "ri":
        return (100 + i, 40)
    raise ValueError(name)


BYTES = {"billboard": 1, "blend": 1, "geometry": 1, "S": 1, "spare": 7, "O2": 0, "O1": 1}


def node(v, children):
    out = b""
    for name in layout(v):
        if name == "CHILDREN":
            out += struct.pack("<I", len(children)) + b"".join(children)
            continue
        if name in BYTES:
            out += struct.pack("<B", BYTES[name])
            continue
        kind, _ = DEFAULTS[name]
        val = value_for(name)
        if kind == "s":
            data = val.encode()
            out += struct.pack("<I", len(data)) + data
        elif kind == "b":
            out += struct.pack("<B", val)
        elif kind == "u":
            out += struct.pack("<I", val)
        elif kind == "f":
            out += struct.pack("<f", val)
        elif kind in ("o", "c"):
            out += struct.pack("<3f", *val)
        elif kind == "af":
            out += struct.pack("<4fI", *val)
        elif kind == "ai":
            out += struct.pack("<5I", *val)
        elif kind == "rf":
            out += struct.pack("<2f", *val)
        elif kind == "ri":
            out += struct.pack("<2I", *val)
    return out


def expected(v):
    stored = set(layout(v))
    exp = {}
    for name, (kind, default) in DEFAULTS.items():
        exp[name] = value_for(name) if name in stored else default
    if v <= 20:
        exp["MovingGeometry"] = value_for("MovingGeometry") if "MovingGeometry" in stored else 0
    if v <= 3:
        model = value_for("ModelName")
        exp["DrawModel"] = 1 if model and model != "Default_Plane" else 0
        if not exp["DrawModel"]:
            exp["ModelName"] = ""
    if "billboard" in stored:
        exp["BillboardMode"] = 2 if BYTES["billboard"] else 0
    if "blend" in stored:
        exp["BlendMode"] = 1
    if "geometry" in stored:
        exp["GeometryKind"] = 2
    if v <= 2:
        if value_for("Emitter"):
            exp["OrientationMode"] = 2 if BYTES["O2"] else (1 if BYTES["O1"] else 0)
        else:
            exp["OrientationMode"] = 0
            if BYTES["S"]:
                exp["Spread"] = 1.0
    lines = []
    for name in sorted(exp):
        if name == "IgnoreView" and v < 12:
            continue  # set from the tree's duration
        kind, _ = DEFAULTS[name]
        val = exp[name]
        if kind == "s":
            lines.append("%s %s" % (name, val if val else "-"))
        else:
            vals = val if isinstance(val, tuple) else (val,)
            lines.append(name + " " + " ".join(repr(float(x)) for x in vals))
    if v <= 11:
        child_view = 1 if value_for("Attached") else 0
    else:
        child_view = value_for("AlwaysInView")
    lines.append("child.AlwaysInView %d" % child_view)
    return "\n".join(lines) + "\n"


def parse_overrides(words):
    for word in words:
        name, text = word.split("=", 1)
        if name in BYTES:
            BYTES[name] = int(text)
            continue
        kind, _ = DEFAULTS[name]
        if kind == "s":
            OVERRIDES[name] = text
        elif kind in ("b", "u"):
            OVERRIDES[name] = int(text)
        elif kind == "f":
            OVERRIDES[name] = float(text)
        else:
            parts = text.split(",")
            ints = {"ai": 5, "ri": 2}
            if kind in ints:
                OVERRIDES[name] = tuple(int(x) for x in parts)
            elif kind == "af":
                OVERRIDES[name] = tuple(float(x) for x in parts[:4]) + (int(parts[4]),)
            else:
                OVERRIDES[name] = tuple(float(x) for x in parts)


def main():
    v = int(sys.argv[1])
    parse_overrides(sys.argv[3:])
    if sys.argv[2] == "file":
        child = node(v, [])
        sys.stdout.buffer.write(struct.pack("<II", 0x52545345, v) + node(v, [child]))
    else:
        sys.stdout.write(expected(v))


main()
