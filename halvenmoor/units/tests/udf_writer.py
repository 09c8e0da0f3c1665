#!/usr/bin/env python3
"""Writes unit descriptor files of every version (0 to 22) with the struct
module, and beside each the values a reader must give for it.

Usage: udf_writer.py OUTPUT_FOLDER

For version v it writes OUTPUT_FOLDER/vV.udf and OUTPUT_FOLDER/vV.expect.
The expectation lists one "key value" line per value, in the order the
descriptor test prints them. The layout and the reader's rules (defaults,
names taken over from animation 0, the shared shadow texture of old
versions, the 500 ms transition of versions 8 to 14, the attachment tables)
are written out here on their own, from the format's description, so that
the test compares two separate readings of it.
"""
import os
import struct
import sys

ANIMATIONS = 34


def text(s):
    data = s.encode("utf-8")
    # The engine's saved form: byte count (text and two zero bytes), the
    # text, two zero bytes.
    return struct.pack("<I", len(data) + 2) + data + b"\0\0"


def u8(v):
    return struct.pack("<B", v)


def u32(v):
    return struct.pack("<I", v)


def f32(v):
    return struct.pack("<f", v)


def fmt_float(v):
    # Round through a 32-bit float, as the file holds it.
    return "%.6g" % struct.unpack("<f", struct.pack("<f", v))[0]


def build(v):
    out = bytearray()
    out += u32(0x52545355) + u32(v)
    name = "desc_v%d" % v
    out += text(name)

    media_count = 14 if v < 2 else 16
    timing_count = 14 if v < 2 else 18
    if v >= 2:
        out += u32(media_count)

    # Expected media: model, main, shadow, bump, fourth, fifth, alpha.
    media = [["", "", "", "", "", "", 0] for _ in range(ANIMATIONS)]
    slots = [
        (0, 0, lambda a: not (a % 3 == 2) and not (v == 5 and a == 0), "model_%d"),
        (1, 0, lambda a: a % 2 == 0, "tex_%d"),
        (2, 19, lambda a: a % 2 == 0, "shadow_%d"),
        (3, 3, lambda a: a % 4 == 0, "bump_%d"),
        (4, 5, lambda a: a % 5 == 0, "fourth_%d"),
        (5, 6, lambda a: a == 0, "fifth_%d"),
    ]
    for a in range(media_count):
        for index, since, present, pattern in slots:
            if v < since:
                continue
            if present(a):
                value = pattern % a
                out += u8(1) + text(value)
            else:
                value = media[0][index]
                out += u8(0)
            media[a][index] = value
        media[a][6] = a % 2
        out += u8(a % 2)

    effects = [
        # name, event, extra, frame, tag, group, scale, filter, condition
        ("fx_a", 0, 7, 3, "tag_a", 1, 1.5, 2, 9),
        ("fx_b", 29, 0, 0, "", 2, 0.5, 0x7FFFFFFF, 0x7FFFFFFF),
        ("fx_c", 0, 0, 60000, "tag_c", 1, 1.0, 5, 0x7FFFFFFF),
    ]
    out += u32(len(effects))
    for e in effects:
        out += text(e[0]) + u32(e[1]) + u32(e[2]) + u32(e[3]) + text(e[4]) + u32(e[5]) + f32(e[6])
        if v >= 11:
            out += u32(e[7]) + u32(e[8])
    if v < 11:
        effects = [e[:7] + (0x7FFFFFFF, 0x7FFFFFFF) for e in effects]

    sounds = [("snd_a", 0, 9, 1), ("snd_b", 0, 9, 1), ("snd_c", 0, 9, 2), ("snd_d", 98, 0, 1)]
    out += u32(len(sounds))
    for s in sounds:
        out += text(s[0]) + u32(s[1]) + u32(s[2]) + u32(s[3])

    if v <= 19:
        out += text("junk")
    if v <= 18:
        out += text("shared_shadow")
        for a in range(ANIMATIONS):
            media[a][2] = "shared_shadow"

    # Timing: first, last, duration, pause, loops, halvable, C, D, transition.
    timing = []
    for a in range(ANIMATIONS):
        timing.append([0, 0, 100, 0, 0 if a in (4, 16, 17) else 1, 1, 0, 1, 300])
    if v >= 2:
        out += u32(timing_count)
    for a in range(timing_count):
        t = [a * 2, a * 2 + a % 3, 50 + a, a, a % 2, 1 - a % 2, a % 3, 0, 500 if a == 1 else 200 + a]
        out += u32(t[0]) + u32(t[1]) + u32(t[2]) + u32(t[3]) + u8(t[4]) + u8(t[5])
        timing[a][:6] = t[:6]
        if v >= 2:
            out += u8(t[6])
            timing[a][6] = t[6]
        if v >= 7:
            out += u8(t[7])
            timing[a][7] = t[7]
        if v >= 8:
            out += u32(t[8])
            timing[a][8] = 300 if (t[8] == 500 and v <= 14) else t[8]

    r = {
        "alphaTest": 0.25, "detailSwitch": 0.0, "alphaDamage": 0, "decalDamage": 0, "tree": 0,
        "volumetricShadow": 1, "alwaysBlended": 0, "modelScale": 1.0, "secondPass": 1,
        "burnScale": 2.5, "burnRate": 1.0 / 1500.0, "burnPeriod": 1500, "rotStyle": 1,
        "copyMarker": 0, "detailScheme": 1, "textureCap": 2,
    }
    out += f32(9.5) + f32(0.25)
    if v == 0:
        out += u32(77)
    if v >= 1:
        out += f32(12.5) + f32(3.5) + f32(4.5)
        r["detailSwitch"] = 12.5
    if v >= 5:
        out += u8(1) + u8(0)
        r["alphaDamage"] = 1
    if v >= 6:
        out += u8(1)
        r["tree"] = 1
    if 9 <= v <= 16:
        out += u8(5)
    if v >= 14:
        out += u8(0)
        r["volumetricShadow"] = 0
    if v >= 16:
        out += u8(1)
        r["alwaysBlended"] = 1
    if v >= 18:
        out += f32(2.0)
        r["modelScale"] = 2.0
    if v >= 21:
        out += u8(0)
        r["secondPass"] = 0
    if v >= 10:
        out += f32(3.0) + f32(0.125) + u32(800)
        r.update(burnScale=3.0, burnRate=0.125, burnPeriod=800)
    if v >= 12:
        out += u32(2)
        r["rotStyle"] = 2
    if v >= 13:
        out += u8(1)
        r["copyMarker"] = 1
    if v >= 20:
        out += u32(0)
        r["detailScheme"] = 0
    if v >= 22:
        out += u32(5)
        r["textureCap"] = 5

    # Versions 0 to 3: animations 14 to 33 take animation 0's media but its
    # shadow texture.
    if v <= 3:
        for a in range(14, ANIMATIONS):
            shadow = media[a][2]
            media[a] = list(media[0])
            media[a][2] = shadow

    # Derived tables.
    size = max(t[1] for t in timing)
    size = size + 1 if size > 0 else 0
    first_by_frame = {}
    first_by_event = {}
    for n, e in enumerate(effects):
        if e[5] != 1:
            continue
        if e[1] != 0:
            first_by_event.setdefault(e[1], []).append(n)
        elif e[3] < size:
            first_by_frame.setdefault(e[3], []).append(n)
    sound_frames = {}
    for group_is_first in (True, False):
        for n, s in enumerate(sounds):
            if (s[3] == 1) != group_is_first or s[1] != 0 or s[2] >= size:
                continue
            sound_frames.setdefault(s[2], [])
            sound_frames[s[2]].append(n)

    def has_frames(a):
        return timing[a][1] != timing[a][0]

    choices0 = [0] + [a for a in (14, 15) if has_frames(a)]
    choices21 = [a for a in (21, 22, 23) if has_frames(a)]
    choices4 = [4] + [a for a in (16, 17) if has_frames(a)]
    follow4 = [5] + [{16: 18, 17: 19}[a] for a in (16, 17) if has_frames(a)]

    lines = ["name %s" % name, "version %d" % v]
    for a in range(ANIMATIONS):
        m = media[a]
        t = timing[a]
        lines.append("media %d %s|%s|%s|%s|%s|%s %d" % (a, m[0], m[1], m[2], m[3], m[4], m[5], m[6]))
        lines.append("timing %d %d %d %d %d %d %d %d %d %d" % tuple([a] + t))
        frame_sound = -1
        for k in range(t[0], t[1] + 1):
            if k in sound_frames and k == 9:
                frame_sound = sound_frames[k][-1]
        lines.append("sound9 %d %d" % (a, frame_sound))
    for n, e in enumerate(effects):
        lines.append("effect %d %s %d %d %d %s %d %s %d %d" % (n, e[0], e[1], e[2], e[3], e[4], e[5],
                                                                 fmt_float(e[6]), e[7], e[8]))
    for n, s in enumerate(sounds):
        lines.append("sound %d %s %d %d %d" % (n, s[0], s[1], s[2], s[3]))
    lines.append("frameTable %d" % size)
    lines.append("effectsAtFrame3 %s" % ",".join(str(n) for n in first_by_frame.get(3, [])))
    lines.append("effectsAtEvent29 %s" % ",".join(str(n) for n in first_by_event.get(29, [])))
    lines.append("choices0 %s" % ",".join(map(str, choices0)))
    lines.append("choices21 %s" % ",".join(map(str, choices21)))
    lines.append("choices4 %s" % ",".join(map(str, choices4)))
    lines.append("follow4 %s" % ",".join(map(str, follow4)))
    lines.append("obsolete 0 0 0")
    for key in ("alphaTest", "detailSwitch", "modelScale", "burnScale", "burnRate"):
        lines.append("%s %s" % (key, fmt_float(r[key])))
    for key in ("alphaDamage", "decalDamage", "tree", "volumetricShadow", "alwaysBlended", "secondPass",
                "burnPeriod", "rotStyle", "copyMarker", "detailScheme", "textureCap"):
        lines.append("%s %d" % (key, r[key]))
    return bytes(out), "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for v in range(23):
        data, expect = build(v)
        with open(os.path.join(folder, "v%d.udf" % v), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "v%d.expect" % v), "w") as f:
            f.write(expect)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
