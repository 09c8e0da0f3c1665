#!/usr/bin/python3
# The camera path's curve as scipy's cubic Hermite spline: knots at 0, 1, ...
# (one per waypoint), tangents (P(i+1) - P(i-1)) / 2 at the inner knots.
# Reads "x y z" lines (the waypoints) from the file named first and writes,
# to the file named second, the curve at i + s for every inner segment i and
# s = 0, 1/16, ..., 1, one "x y z" line each. Exits 77 without scipy.
import sys

try:
    import numpy as np
    from scipy.interpolate import CubicHermiteSpline
except ImportError:
    sys.exit(77)

with open(sys.argv[1]) as f:
    points = np.array([[float(v) for v in line.split()] for line in f if line.strip()], dtype=np.float64)
n = len(points)
knots = np.arange(n, dtype=np.float64)
tangents = np.zeros_like(points)
tangents[1:-1] = (points[2:] - points[:-2]) / 2.0
# The end knots' tangents are never read by an inner segment.
tangents[0] = points[1] - points[0]
tangents[-1] = points[-1] - points[-2]
curve = CubicHermiteSpline(knots, points, tangents, axis=0)
with open(sys.argv[2], "w") as out:
    for i in range(1, n - 2):
        for k in range(17):
            p = curve(i + k / 16.0)
            out.write("%.12g %.12g %.12g\n" % tuple(p))
