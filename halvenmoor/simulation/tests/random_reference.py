#!/usr/bin/env python3
"""Reference values of the lock-step generator, written independently of the
C++ code: the linear congruential sequence and the whole-number rule with its
single-precision rounding. Prints the tables the generator test embeds."""
import math
import struct

A, C, M = 214013, 2531011, 2 ** 31


def step(seed):
    return ((A * seed + C) % 2 ** 32) % M


def to_f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def between(seed, low, high):
    seed = step(seed)
    r = seed / M
    n = high + 1 - low
    if max(abs(low), abs(high + 1)) <= 2 ** 24:
        k = math.floor(to_f32(r * n + low) + 0.5)
    else:
        k = low + (2 * seed * n + M) // (2 * M)
    return seed, (high if k == high + 1 else k)


def seed_before(value):
    """The seed whose next value is exactly `value`."""
    inverse = pow(A, -1, 2 ** 32)
    return ((value - C) * inverse) % 2 ** 32


def permute(items, seed):
    """The standard shuffle: i = 1..n-1 swaps with a draw from 0..i."""
    s = seed if seed != 0 else 1
    items = list(items)
    for i in range(1, len(items)):
        s, j = between(s, 0, i)
        items[i], items[j] = items[j], items[i]
    return items


if __name__ == "__main__":
    print("permute 0..9, seed 0:", permute(range(10), 0))
    print("permute 0..9, seed 200:", permute(range(10), 200))
    s = 1
    print("sequence from 1:", end="")
    for _ in range(8):
        s = step(s)
        print(f" {s}u,", end="")
    print()
    quarter = M // 4
    for name, value in (("below", quarter - 1), ("at", quarter)):
        print(name, "quarter seed", seed_before(value))
    for seed, low, high in ((1, 5, 5), (1, 0, 1), (seed_before(quarter - 256), 0, 1), (seed_before(quarter - 1), 0, 1), (seed_before(quarter), 0, 1),
                            (1, 0, 2 ** 31 - 1), (12345, -100, 100), (777, 0, 2 ** 31 - 1), (99, -2 ** 31, 2 ** 31 - 1)):
        print(f"{{{seed}u, {low}, {high}, {between(seed, low, high)[1]}, {between(seed, low, high)[0]}u}},")
