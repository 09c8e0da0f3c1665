#!/usr/bin/env python3
"""Checks the triangles of a ground patch against shapely.

Reads a file of lines:
  S cx cy ux uy h        the square: centre, unit axis U, half side h
  C x0 y0                (optional) only the part with x >= x0 and y >= y0
  T x1 y1 x2 y2 x3 y3    one triangle of the patch, seen from above
and prints "area A expected E difference D overlap O": the area of the
union of the triangles, the area of the (cut) square, the area of their
symmetric difference, and the summed triangle areas minus the union's
(non-zero when triangles overlap).
"""
import sys

from shapely.geometry import Polygon, box
from shapely.ops import unary_union


def main(path):
    square = None
    cut = None
    triangles = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            values = [float(v) for v in parts[1:]]
            if parts[0] == "S":
                cx, cy, ux, uy, h = values
                vx, vy = -uy, ux
                square = Polygon([(cx + su * h * ux + sv * h * vx, cy + su * h * uy + sv * h * vy)
                                  for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1))])
            elif parts[0] == "C":
                cut = box(values[0], values[1], 1.0e6, 1.0e6)
            elif parts[0] == "T":
                t = Polygon([(values[0], values[1]), (values[2], values[3]), (values[4], values[5])])
                if t.area > 0.0:
                    triangles.append(t)
    expected = square if cut is None else square.intersection(cut)
    union = unary_union(triangles) if triangles else Polygon()
    summed = sum(t.area for t in triangles)
    print("area %.9f expected %.9f difference %.9f overlap %.9f"
          % (union.area, expected.area, union.symmetric_difference(expected).area, summed - union.area))


if __name__ == "__main__":
    main(sys.argv[1])
