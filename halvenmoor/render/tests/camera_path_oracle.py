#!/usr/bin/python3
# Catmull-Rom curves through a list of points, in matrix form with numpy:
# reads "x y z" lines from stdin, prints 21 points per segment (end points
# repeated at both ends of the path), one "x y z" line each.
import sys

import numpy as np

points = np.array([[float(v) for v in line.split()] for line in sys.stdin if line.strip()], dtype=np.float64)
k = len(points)
basis = 0.5 * np.array([[0, 2, 0, 0], [-1, 0, 1, 0], [2, -5, 4, -1], [-1, 3, -3, 1]], dtype=np.float64)
t = np.linspace(0.0, 1.0, 21)
powers = np.stack([np.ones_like(t), t, t * t, t * t * t], axis=1)
for s in range(k - 1):
    idx = [max(s - 1, 0), s, s + 1, s + 2 if s < k - 2 else s + 1]
    control = points[idx]
    curve = powers @ basis @ control
    for p in curve:
        print("%.9g %.9g %.9g" % tuple(p))
