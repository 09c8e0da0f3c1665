#!/usr/bin/python3
# The waypoint fractions of a camera path, in single precision: each
# segment's length is the sum of the distances between 20 samples of the
# uniform Catmull-Rom curve (t = 0, 0.05, ... summed in 32 bits while
# t <= 1; neighbours clamped: the first segment's P0 is P1, the last
# segment's P3 is P1), the first sample measured from the previous
# segment's last (from the first point at the start). A waypoint's fraction
# is the lengths up to it over the total. Every operation is rounded to 32
# bits. Reads "x y z" lines from the file named first; writes one fraction a
# line to the file named second.
import math
import struct
import sys


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def curve(p0, p1, p2, p3, t):
    t2 = mul(t, t)
    t3 = mul(t2, t)
    a = mul(2.0, p1)
    b = mul(sub(p2, p0), t)
    c = mul(sub(add(sub(mul(2.0, p0), mul(5.0, p1)), mul(4.0, p2)), p3), t2)
    d = mul(add(sub(add(-p0, mul(3.0, p1)), mul(3.0, p2)), p3), t3)
    return mul(0.5, add(add(add(a, b), c), d))


with open(sys.argv[1]) as f:
    points = [[f32(float(v)) for v in line.split()] for line in f if line.strip()]
n = len(points)
step = f32(0.05)
lengths = [0.0]
total = 0.0
previous = points[0]
for i in range(n - 1):
    p0 = points[i - 1] if i > 0 else points[i]
    p1 = points[i]
    p2 = points[i + 1]
    p3 = points[i + 2] if i + 2 < n else points[i]
    length = 0.0
    t = 0.0
    while t <= 1.0:
        q = [curve(p0[k], p1[k], p2[k], p3[k], t) for k in range(3)]
        dx, dy, dz = (sub(q[k], previous[k]) for k in range(3))
        distance = f32(math.sqrt(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz))))
        length = add(length, distance)
        total = add(total, distance)
        previous = q
        t = add(t, step)
    lengths.append(length)
with open(sys.argv[2], "w") as out:
    reached = 0.0
    for length in lengths:
        reached = add(reached, length)
        out.write("%.9g\n" % (f32(reached / total) if total > 0.0 else 0.0))
