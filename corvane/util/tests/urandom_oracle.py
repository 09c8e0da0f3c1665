#!/usr/bin/env python3
"""An independent recomputation of the engine's random generator with Python's
unbounded integers, exact fractions and IEEE doubles.

    urandom_oracle.py sequence SEED STEPS
        the generator's values after each of STEPS advances, one a line
    urandom_oracle.py integers SEED STEPS LOW HIGH
        STEPS whole numbers drawn from LOW to HIGH inclusive, one a line
    urandom_oracle.py fractal SEED N INITIAL ROUGHNESS
        the N x N diamond-square grid, row by row, each cell as the integer
        of its single-precision bits
"""
import math
import struct
import sys
from fractions import Fraction

A, C, M = 214013, 2531011, 2 ** 31


def values(seed, steps):
    x = seed % 2 ** 32 or 1
    for _ in range(steps):
        x = ((A * x + C) % 2 ** 32) % M
        yield x


def to_float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def whole(v, low, high):
    count = high + 1 - low
    if all(-2 ** 24 <= b <= 2 ** 24 for b in (low, high + 1)):
        # y = r * count + low in double precision, kept as a float, rounded half up.
        y = to_float32((v / M) * count + low)
        n = math.floor(y + 0.5)
    else:
        n = math.floor(Fraction(v, M) * count + low + Fraction(1, 2))
    return high if n == high + 1 else n


def fractal(seed, n, initial, roughness):
    draws = values(seed, n * n)
    grid = [[0.0] * n for _ in range(n)]
    grid[0][0] = to_float32(initial)
    roughness = to_float32(roughness)

    def generate(average, scale):
        r = next(draws) / M
        v = (roughness - r * (roughness + roughness)) * scale + average
        return 1.0 if v >= 1 else 0.0 if not v > 0 else to_float32(v)

    def average(*cells):
        total = 0.0
        for i, j in cells:
            total += grid[i % n][j % n]
        return to_float32(total * 0.25)

    s = n
    while s > 1:
        h = s // 2
        scale = to_float32(s / n)
        for j in range(0, n, s):
            for i in range(0, n, s):
                a = average((i, j), (i + s, j), (i, j + s), (i + s, j + s))
                grid[(i + h) % n][(j + h) % n] = generate(a, scale)
        for j in range(0, n, s):
            for i in range(0, n, s):
                a = average((i - h, j + h), (i, j + s), (i + h, j + h), (i, j))
                grid[i % n][(j + h) % n] = generate(a, scale)
                a = average((i + h, j - h), (i + s, j), (i, j), (i + h, j + h))
                grid[(i + h) % n][j % n] = generate(a, scale)
        s = h
    return [struct.unpack("<I", struct.pack("<f", v))[0] for row in grid for v in row]


def main():
    mode, seed, steps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    out = sys.stdout
    if mode == "sequence":
        out.write("".join(f"{v}\n" for v in values(seed, steps)))
    elif mode == "integers":
        low, high = int(sys.argv[4]), int(sys.argv[5])
        out.write("".join(f"{whole(v, low, high)}\n" for v in values(seed, steps)))
    elif mode == "fractal":
        n, initial, roughness = int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
        out.write("".join(f"{bits}\n" for bits in fractal(seed, n, initial, roughness)))
    else:
        sys.exit(f"unknown mode {mode}")


main()
