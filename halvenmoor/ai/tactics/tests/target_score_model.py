#!/usr/bin/env python3
"""A model of a sub-group member's target score and threat figure, in
single precision, written from the scoring rules alone.

Reads a file of lines, one pair of member and target each, of
whitespace-separated fields "name=value" (see FIELDS), and prints for each
line "score threat" with the score as the hexadecimal bits of its float.
Every float operation is rounded to single precision as it is made.
"""
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def trunc(x):
    return int(x)  # toward zero


def rows_of(v):
    return [[int(v["r%d_%d" % (r, i)]) for i in range(10)] for r in range(3)]


def threat(v, rows):
    rng = f32(float(v["urange"]))
    los = f32(float(v["ulos"]))
    k = 0 if rng <= 2.0 else (1 if f32(los + 0.5) >= rng else 2)
    row = rows[k]
    d = f32(float(int(v["dtile"])))
    if d == 0.0:
        d = 1.0
    s = 5
    if int(v["attacking"]):
        s = row[0] + 5
    if d <= f32(rng * rng):
        s += row[2]
    if f32(float(v["tattack"])) > f32(float(v["uattack"])):
        s += row[4]
    tspeed, uspeed = f32(float(v["tspeed"])), f32(float(v["uspeed"]))
    if tspeed > uspeed:
        s += row[3]
    if tspeed == 0.0:
        s += row[8]
    if not int(v["tbuilding"]):
        s += trunc(f32(float(row[7]) / d))
    s += trunc(f32(float(row[6]) * f32(float(v["ownhit"]))))
    return s


def matchup(v):
    ufam, tfam = int(v["ufam"]), int(v["tfam"])
    ucount = [int(v["uc%d" % i]) for i in range(3)]
    tcount = [int(v["tc%d" % i]) for i in range(3)]
    if tfam != 0 and tfam in ucount:
        return 0.0
    if ufam != 0 and ufam in tcount:
        return 1.0
    return 0.5


def score(v, rows):
    p = f32(float(v["p"]))
    ua = f32(float(v["uattack"]))
    if p <= 0.0 or ua == 0.0:
        return 0.0
    s = f32(9.0 * p)
    rng = f32(float(v["urange"]))
    los = f32(float(v["ulos"]))
    contact = int(v["ucontact"])
    k = 0 if contact else (1 if f32(los + 0.5) >= rng else 2)
    w = f32(float(rows[k][9]))
    if w > 0.0:
        t = threat(v, rows)
        s = f32(s + min(20.0, f32(f32(float(t) / f32(3.0 * w)) * 20.0)))
    d2 = f32(float(v["d2"]))
    reach = [256.0, 400.0, 576.0][k]
    q = min(1.0, f32(d2 / reach))
    s = f32(s + f32(20.0 * f32(1.0 - q)))
    tcost, ucost = int(v["tcost"]), int(v["ucost"])
    ratio = f32(float(tcost) / float(ucost)) if tcost > 0 and ucost > 0 else 0.0
    s = f32(s + f32(8.0 * min(1.0, f32(0.5 * ratio))))
    hp, most = int(v["hp"]), int(v["maxhp"])
    damage = f32(1.0 - min(1.0, f32(float(hp) / float(most)))) if most > 0 else 0.0
    s = f32(s + f32(8.0 * damage))
    ta = f32(float(v["tattack"]))
    if ua != 0.0 and ta != 0.0:
        s = f32(s + f32(9.0 * min(max(f32(ta / ua), f32(0.01)), 1.5)))
    m = matchup(v)
    vet = min(1.0, f32(float(int(v["kills"])) * f32(0.083333336)))
    s = f32(s + f32(f32(f32(12.0 * m) + f32(9.0 * m)) + vet))
    if int(v["tarea"]):
        s = f32(s + 5.0)
    if int(v["tconverts"]):
        s = f32(s + 10.0)
    if int(v["uarea"]):
        s = f32(s + 10.0)
    aimed = int(v["aimed"])
    if int(v["tbuilding"]) and 1 <= aimed <= 3:
        s = f32(s + f32(0.75 * abs(s)))
    s = f32(s + f32(5.0 * float(int(v["cargo"]))))
    if int(v["tfam"]) == 3:
        s = f32(s + 8.0)
    if int(v["ofplayer"]):
        s = f32(s + 10.0)
    if int(v["tminor"]):
        s = f32(s * 0.25)
    if int(v["tbuilding"]) and int(v["tbaseattack"]) == 0 and not (
            int(v["ufam"]) != 0 and int(v["ufam"]) in [int(v["tc%d" % i]) for i in range(3)]):
        if s >= 0.0:
            s = f32(s * f32(0.4))
        else:
            s = f32(s * f32(1.4))
    inrange = d2 <= f32(rng * rng)
    if inrange:
        s = f32(s * 2.5)
        if contact:
            s = f32(s * f32(1.1))
        elif s > 0.0:
            s = f32(s * (6.75 if int(v["ufam"]) == 10 else f32(1.4)))
    if s != 0.0 and aimed > 0:
        fc = f32(f32(0.068) * float(aimed))
        if fc != 0.0 and int(v["ufam"]) in (10, 20) and inrange:
            fc = f32(fc * 0.5)
        fc = min(fc, f32(0.98))
        s = f32(s * f32(1.0 - fc)) if s > 0.0 else f32(s * f32(1.0 + fc))
        if s == 0.0:
            s = 1.0
    return s


def main(path):
    with open(path) as handle:
        for line in handle:
            parts = line.split()
            if not parts:
                continue
            v = dict(part.split("=", 1) for part in parts)
            rows = rows_of(v)
            print("%08x %d" % (bits(score(v, rows)), threat(v, rows)))


if __name__ == "__main__":
    main(sys.argv[1])
