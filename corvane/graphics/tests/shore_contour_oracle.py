#!/usr/bin/python3
"""Compares a mesh's shore segments with matplotlib's tricontour at level 0.

Reads a file of lines:
  G x0 y0 n              a square block of n x n cells from (x0, y0)
  H x y z                the height of a grid point of the block
  S ax ay bx by          a shore segment of the mesh
Each cell (x, y) is split along its diagonal from (x, y) to (x + 1, y + 1).
Prints: the number of tricontour pieces, how many of them are mesh segments
(either way round), the mesh segments that are no tricontour piece, and how
many of those do not lie in a cell whose five edges are crossed four times
(the cells where the mesh joins crossings of its two triangles)."""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.tri as mtri  # noqa: E402
import numpy as np  # noqa: E402

heights, segments, block = {}, [], None
for line in open(sys.argv[1]):
    f = line.split()
    if not f:
        continue
    if f[0] == "G":
        block = (int(f[1]), int(f[2]), int(f[3]))
    elif f[0] == "H":
        heights[(int(f[1]), int(f[2]))] = float(f[3])
    elif f[0] == "S":
        segments.append(tuple(float(v) for v in f[1:5]))

x0, y0, n = block
index, xs, ys, zs = {}, [], [], []
for y in range(y0, y0 + n + 1):
    for x in range(x0, x0 + n + 1):
        index[(x, y)] = len(xs)
        xs.append(x)
        ys.append(y)
        zs.append(heights[(x, y)])
triangles = []
for y in range(y0, y0 + n):
    for x in range(x0, x0 + n):
        a, b, c, d = index[(x, y)], index[(x, y + 1)], index[(x + 1, y + 1)], index[(x + 1, y)]
        triangles.append([a, b, c])
        triangles.append([a, c, d])
tri = mtri.Triangulation(np.array(xs, float), np.array(ys, float), np.array(triangles))
lines = plt.tricontour(tri, np.array(zs, float), levels=[0.0]).allsegs[0]
pieces = []
for polyline in lines:
    for i in range(len(polyline) - 1):
        pieces.append((polyline[i][0], polyline[i][1], polyline[i + 1][0], polyline[i + 1][1]))


def same(p, s, tol=1e-4):
    forward = max(abs(p[0] - s[0]), abs(p[1] - s[1]), abs(p[2] - s[2]), abs(p[3] - s[3]))
    backward = max(abs(p[0] - s[2]), abs(p[1] - s[3]), abs(p[2] - s[0]), abs(p[3] - s[1]))
    return min(forward, backward) < tol


def crossings(x, y):
    z = lambda px, py: heights[(px, py)]
    edges = [((x, y), (x, y + 1)), ((x, y + 1), (x + 1, y + 1)), ((x + 1, y + 1), (x, y)),
             ((x + 1, y + 1), (x + 1, y)), ((x + 1, y), (x, y))]
    return sum(1 for a, b in edges if (z(*a) >= 0) != (z(*b) >= 0))


matched = sum(1 for p in pieces if any(same(p, s) for s in segments))
extra = [s for s in segments if not any(same(p, s) for p in pieces)]
unexplained = 0
for s in extra:
    cx, cy = int(np.floor((s[0] + s[2]) / 2)), int(np.floor((s[1] + s[3]) / 2))
    if crossings(cx, cy) != 4:
        unexplained += 1
print(len(pieces), matched, len(extra), unexplained)
