#!/usr/bin/python3
"""Checks the shore strips of a terrain rebuild with shapely.

Reads a file of lines:
  S sx sy ex ey wx wy px py nx ny   a segment: start, end, water direction and
                                    the directions of its previous and next
                                    segments (0 0 when it has none)
  T ax ay bx by cx cy               a shore-line triangle, in x and y
Builds every segment's strip (0.2 to the land side, 0.3 to the water side,
cut square or mitred at its ends towards its neighbours) clipped to the
tiles its corners reach, and prints the areas of the union of the strips,
of the union of the triangles and of their symmetric difference."""

import math
import sys

from shapely.geometry import Polygon, box
from shapely.ops import unary_union


def norm(x, y):
    m = math.hypot(x, y)
    return (x / m, y / m) if m > 0 else (0.0, 0.0)


def half_plane(px, py, nx, ny, reach=1e4):
    """The side of the line through (px, py) that the normal points to."""
    tx, ty = -ny, nx
    a = (px + tx * reach, py + ty * reach)
    b = (px - tx * reach, py - ty * reach)
    return Polygon([a, b, (b[0] + nx * reach, b[1] + ny * reach), (a[0] + nx * reach, a[1] + ny * reach)])


strips, triangles = [], []
for line in open(sys.argv[1]):
    f = line.split()
    if not f:
        continue
    v = [float(t) for t in f[1:]]
    if f[0] == "T":
        triangles.append(Polygon([(v[0], v[1]), (v[2], v[3]), (v[4], v[5])]).buffer(0))
        continue
    sx, sy, ex, ey, wx, wy, px, py, qx, qy = v
    dx, dy = norm(ex - sx, ey - sy)
    wx, wy = norm(wx, wy)
    mx, my = (sx + ex) / 2, (sy + ey) / 2
    ds = (dx, dy)
    if (px, py) != (0.0, 0.0):
        ds = norm(dx + norm(px, py)[0], dy + norm(px, py)[1])
    ne = (-dx, -dy)
    if (qx, qy) != (0.0, 0.0):
        n = norm(ds[0] + norm(qx, qy)[0], ds[1] + norm(qx, qy)[1])
        ne = (-n[0], -n[1])
    region = half_plane(mx - 0.2 * wx, my - 0.2 * wy, wx, wy)
    region = region.intersection(half_plane(mx + 0.3 * wx, my + 0.3 * wy, -wx, -wy))
    region = region.intersection(half_plane(sx, sy, ds[0], ds[1]))
    region = region.intersection(half_plane(ex, ey, ne[0], ne[1]))
    xs = [sx - 0.2 * wx, sx + 0.3 * wx, ex - 0.2 * wx, ex + 0.3 * wx]
    ys = [sy - 0.2 * wy, sy + 0.3 * wy, ey - 0.2 * wy, ey + 0.3 * wy]
    tiles = box(math.floor(min(xs)), math.floor(min(ys)), math.floor(max(xs) + 0.5) + 1, math.floor(max(ys) + 0.5) + 1)
    strips.append(region.intersection(tiles))

expected = unary_union(strips)
got = unary_union(triangles)
print("%.9f %.9f %.9f" % (expected.area, got.area, expected.symmetric_difference(got).area))
