#!/usr/bin/env python3
"""Where a box placed at a scene's tag point lands on the screen, by numpy.

Arguments: eye x y z, target x y z, horizontal field of view in degrees,
width, height, box min x y z, box max x y z (placed as it is). Prints the
pixel rectangle the box covers: left top right bottom (inclusive pixels
whose centres fall inside the projected corners' bounds).

The camera looks from the eye at the target without roll: camera space has
x to the right, y forward and z up. A camera point (x, y, z) lands at
pixel x = x / (y tan(fov / 2)) * width / 2 + width / 2 and pixel y =
height / 2 - z * aspect / (y tan(fov / 2)) * height / 2.
"""
import sys

import numpy as np


def main(argv):
    v = [float(a) for a in argv[1:]]
    eye, target = np.array(v[0:3]), np.array(v[3:6])
    fov = np.radians(v[6])
    width, height = v[7], v[8]
    lo, hi = np.array(v[9:12]), np.array(v[12:15])
    forward = target - eye
    forward /= np.linalg.norm(forward)
    right = np.cross(forward, np.array([0.0, 0.0, 1.0]))
    right /= np.linalg.norm(right)
    up = np.cross(right, forward)
    corners = np.array([[x, y, z] for x in (lo[0], hi[0]) for y in (lo[1], hi[1]) for z in (lo[2], hi[2])])
    d = corners - eye
    cx, cy, cz = d @ right, d @ forward, d @ up
    t = np.tan(fov / 2.0)
    aspect = width / height
    px = cx / (cy * t) * (width / 2.0) + width / 2.0
    py = height / 2.0 - cz * aspect / (cy * t) * (height / 2.0)
    # Pixels whose centres lie inside the bounds.
    left = int(np.ceil(px.min() - 0.5))
    rightmost = int(np.floor(px.max() - 0.5))
    top = int(np.ceil(py.min() - 0.5))
    bottom = int(np.floor(py.max() - 0.5))
    print(left, top, rightmost, bottom)


if __name__ == "__main__":
    main(sys.argv)
