#!/usr/bin/env python3
"""An independent model of the tree-clump layout, in single precision.

It lays out the clumps of twenty seeds on each of five grids (every step
of the layout rounded to binary32 where the game computes in floats),
writes the grids and the tiles it placed, and runs the real code over them
(the ClumpModel test of the calamity tests), which must place the same
tiles in the same order.

usage: clumps_model.py TEST_PROGRAM SOURCE_DIR
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


TWO_PI = f32(6.2831855)
PI = f32(3.1415927)
HALF_PI = f32(1.5707964)
COS_SCALE = f32(2607.5945)
WALK = f32(1.99999)
MODULUS = 2 ** 31
TABLE = []


def load_table(source):
    text = open(os.path.join(source, 'corvane/util/UMFastMathTables.cpp')).read()
    body = text[text.index('gUMCosineTable[8193]'):]
    body = body[body.index('{') + 1:body.index('}')]
    for v in re.findall(r'-?\d+\.\d+(?:e[-+]?\d+)?', body):
        TABLE.append(f32(float(v)))
    assert len(TABLE) == 8193


def ucos(x):
    a = abs(f32(COS_SCALE * x))
    if math.isinf(a) or math.isnan(a):
        return float('nan')
    k = int(math.floor(a + 0.5))
    if k < 8192:
        return TABLE[k]
    m = k % 16384
    return TABLE[m] if m <= 8192 else TABLE[16384 - m]


def cos_(a):
    return 1.0 if a == 0.0 else ucos(a)


def sin_(a):
    return ucos(f32(HALF_PI - a))


def tile(c):
    return int(math.floor(f32(c + f32(0.5))))


def normalise(x, y):
    length = f32(math.sqrt(f32(f32(x * x) + f32(y * y))))
    if length == 0.0:
        return x, y
    return f32(x / length), f32(y / length)


class Random:
    def __init__(self, seed):
        self.k = (seed & 0xFFFFFFFF) or 1

    def next(self):
        self.k = ((214013 * self.k + 2531011) & 0xFFFFFFFF) % MODULUS
        return self.k

    def generate(self):
        return self.next() / MODULUS


class Angles:
    def __init__(self, random):
        self.r = random
        self.v = f32(random.next() / MODULUS)
        self.s = f32(random.next() / MODULUS)
        self.n = 0

    def next(self):
        if self.n == 300:
            self.n = 0
            self.s = f32(self.r.generate())
            self.v = f32(self.r.generate())
            return self.v
        self.n += 1
        self.v = f32(self.v + self.s)
        return self.v


class Layout:
    def __init__(self, seed, width, height, plantable, blocked, spread, clumps, per, radius):
        self.dr = Random(seed)
        self.fr = Random(seed)
        self.w, self.h = width, height
        self.allowed = plantable
        self.occ = [row[:] for row in blocked]
        self.spread = spread
        self.count = clumps
        self.radii = [radius] * clumps
        self.centres = [(0.0, 0.0)] * clumps
        self.counts = [0] * clumps
        self.targets = [per] * clumps
        self.frontier = []
        self.cur = 0
        self.direction = (0.0, 0.0)
        self.planted = []

    def cell(self, grid, x, y):
        return grid[y][x] if 0 <= x < self.w and 0 <= y < self.h else 0

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h and self.cell(self.allowed, x, y) != 0

    def free(self, x, y):
        return self.inside(x, y) and self.cell(self.occ, x, y) == 0

    def occupied(self, x, y):
        return self.inside(x, y) and self.cell(self.occ, x, y) != 0

    def plantable(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h and self.allowed[y][x] != 0 and self.free(x, y)

    def has_free(self, x, y):
        return self.free(x, y + 1) or self.free(x, y - 1) or self.free(x + 1, y) or self.free(x - 1, y)

    def radius(self, i):
        return float(self.radii[i]) if i < len(self.radii) else 0.0

    def choose(self):
        if self.cur >= len(self.centres):
            return False
        cx, cy = self.centres[self.cur]
        length = f32(self.radius(self.cur) + 1.0)
        angles = Angles(self.dr)
        for _ in range(100):
            theta = f32(f32(angles.next() * TWO_PI) - PI)
            dx, dy = f32(length * cos_(theta)), f32(length * sin_(theta))
            self.direction = (dx, dy)
            x, y = tile(f32(cx + dx)), tile(f32(cy + dy))
            if self.plantable(x, y) and self.has_free(x, y):
                self.direction = normalise(dx, dy)
                return True
        return False

    def mark(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.occ[y][x] = 1
        self.planted.append((x, y))
        self.counts[self.cur] += 1
        if self.has_free(x, y):
            self.frontier.append((x, y))
        for n in ((x, y + 1), (x, y - 1), (x + 1, y), (x - 1, y)):
            if self.occupied(*n) and not self.has_free(*n):
                self.frontier = [e for e in self.frontier if e != n]

    def place(self, p):
        x, y = tile(p[0]), tile(p[1])
        if not self.plantable(x, y):
            return False
        self.frontier = []
        self.centres[self.cur] = p
        self.mark(x, y)
        return True

    def grow(self):
        if not self.frontier:
            return False
        n = len(self.frontier)
        i = int(math.floor(self.fr.generate() * n + 0.5))
        if i >= n:
            i = n - 1
        d = int(math.floor(self.fr.generate() * 4.0 + 0.5))
        if d == 4:
            d = 3
        ex, ey = self.frontier[i]
        steps = ((0, 1), (1, 0), (0, -1), (-1, 0))
        for _ in range(4):
            nx, ny = ex + steps[d][0], ey + steps[d][1]
            if self.plantable(nx, ny):
                self.mark(nx, ny)
                return True
            d = (d + 1) % 4
        del self.frontier[i]
        return False

    def next_centre(self):
        if self.cur + 1 >= len(self.centres):
            return False
        cx, cy = self.centres[self.cur]
        r = self.radius(self.cur)
        dx, dy = f32(self.direction[0] * r), f32(self.direction[1] * r)
        self.direction = (dx, dy)
        angles = Angles(self.dr)
        for _ in range(100):
            theta = f32(f32(f32(angles.next() * TWO_PI) - PI) * self.spread)
            cs, sn = cos_(theta), sin_(theta)
            tx = f32(f32(dx * cs) - f32(dy * sn))
            ty = f32(f32(dx * sn) + f32(dy * cs))
            x, y = tile(abs(f32(cx + tx))), tile(abs(f32(cy + ty)))
            sx, sy = normalise(tx, ty)
            sx, sy = f32(sx * WALK), f32(sy * WALK)
            stx = sty = 0
            if abs(sx) <= abs(sy):
                sty = tile(sy)
            else:
                stx = tile(sx)
            for _ in range(50):
                if (x < 0 and stx < 0) or (y < 0 and sty < 0) or (x > self.w and stx > 0) or (y > self.h and sty > 0):
                    break
                if self.plantable(x, y) and self.has_free(x, y):
                    self.centres[self.cur + 1] = (float(x), float(y))
                    self.direction = normalise(tx, ty)
                    return True
                x += stx
                y += sty
        return False

    def split(self):
        c = self.cur
        self.centres.append((0.0, 0.0))
        self.counts.append(0)
        self.targets.append(self.targets[c] - self.counts[c])
        self.radii.append(self.radii[c] if c < len(self.radii) else 0)
        self.count += 1
        self.targets[c] = self.counts[c]

    def step(self):
        if self.cur >= self.count:
            return False
        c = self.cur
        if self.counts[c] == 0 and self.targets[c] != 0:
            if not self.place(self.centres[c]):
                self.cur = self.count
            return True
        if self.counts[c] == self.targets[c]:
            if c + 1 >= self.count:
                self.cur = self.count
                return True
            for _ in range(100):
                if self.next_centre():
                    self.cur += 1
                    return True
                self.choose()
            self.cur = self.count
            return True
        if self.frontier:
            for _ in range(100):
                if self.grow():
                    return True
            self.cur = self.count
            return True
        self.split()
        return True


def lay_out(seed, width, height, plantable, blocked, spread, clumps, total):
    clumps = min(clumps, total)
    per = total // clumps if clumps else 0
    radius = int(math.floor(f32(f32(math.sqrt(float(per))) + f32(0.5))))
    layout = Layout(seed, width, height, plantable, blocked, spread, clumps, per, radius)
    if clumps:
        layout.centres[0] = (float(width // 2), float(height // 2))
    layout.choose()
    for _ in range(1000):
        if sum(layout.counts) >= total:
            break
        layout.step()
    return layout.planted


def grids(width, height, kind, rng):
    plant = [[1] * width for _ in range(height)]
    block = [[0] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if kind == 'holes' and rng.next() % 5 == 0:
                plant[y][x] = 0
            if kind == 'river' and abs(x - y - 4) <= 1:
                plant[y][x] = 0
            if kind == 'blocked' and rng.next() % 7 == 0 and (x, y) != (width // 2, height // 2):
                block[y][x] = 1
            if kind == 'walled' and (x == width // 2 + 2 or y == height // 2 + 2):
                plant[y][x] = 0
    return plant, block


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, source = sys.argv[1], sys.argv[2]
    load_table(source)
    shapes = [(12, 12, 'open', f32(0.5), 3, 12), (20, 14, 'holes', f32(0.3), 4, 40),
              (16, 16, 'river', f32(0.8), 2, 30), (24, 24, 'blocked', f32(0.0), 5, 60),
              (10, 18, 'walled', f32(1.0), 3, 90)]
    lines = []
    rng = Random(20270101)
    for width, height, kind, spread, clumps, total in shapes:
        plant, block = grids(width, height, kind, rng)
        for seed in range(20):
            s = 1 + seed * 7919
            tiles = lay_out(s, width, height, plant, block, spread, clumps, total)
            lines.append('case %d %d %d %r %d %d %s' % (s, width, height, spread, clumps, total, kind))
            lines.append('plantable ' + ''.join(str(c) for row in plant for c in row))
            lines.append('blocked ' + ''.join(str(c) for row in block for c in row))
            lines.append('expect %d %s' % (len(tiles), ' '.join('%d %d' % t for t in tiles)))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'clumps.txt')
        with open(path, 'w') as out:
            out.write('\n'.join(lines) + '\n')
        env = dict(os.environ, ZV_CLUMP_MODEL_CASES=path)
        result = subprocess.run([program, '--gtest_filter=ClumpModel.*'], env=env)
        return result.returncode


if __name__ == '__main__':
    sys.exit(main())
