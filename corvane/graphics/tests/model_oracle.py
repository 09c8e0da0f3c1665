#!/usr/bin/env python3
"""Independent versions of the model computations, written with numpy.

Reads a mesh from the file named by the first argument:
    V T E
    V lines "x y z u v"        (vertex positions and texture coordinates)
    T lines "a b c"            (triangles, vertex indices)
    E lines "u w"              (directed edges whose collapse cost is wanted)
and writes to the file named by the second argument, one line per vertex:
    "nx ny nz sx sy sz tx ty tz"
the area-weighted normal sum (the cross products of the triangle edges,
unnormalised), and the sums of the per-triangle derivatives dP/du and dP/dv
(each triangle solved as a 2 x 2 system; triangles whose texture mapping has
a determinant within 1e-4 of 0 add nothing); then one line per edge with the
progressive-mesh collapse cost of u towards w: the edge length times the
largest, over the triangles around u, of the smallest, over the triangles
holding the edge, of (1 - n_f . n_s) / 2, where a border vertex, an edge
held by no triangle or by three or more, or an edge whose (at most two)
triangle normals sum to below 0.001 in every component costs the full
length. Triangle normals for the costs are normalise((p1 - p2) x (p0 - p1)).
"""
import sys

import numpy as np


def read_mesh(path):
    with open(path) as f:
        words = f.read().split()
    v, t, e = (int(w) for w in words[:3])
    at = 3
    verts = np.array(words[at:at + 5 * v], dtype=np.float64).reshape(v, 5)
    at += 5 * v
    tris = np.array(words[at:at + 3 * t], dtype=np.int64).reshape(t, 3)
    at += 3 * t
    edges = np.array(words[at:at + 2 * e], dtype=np.int64).reshape(e, 2)
    return verts[:, :3], verts[:, 3:], tris, edges


def normal_sums(p, tris):
    a, b, c = p[tris[:, 0]], p[tris[:, 1]], p[tris[:, 2]]
    face = np.cross(b - a, c - a)
    sums = np.zeros_like(p)
    for k in range(3):
        np.add.at(sums, tris[:, k], face)
    return sums


def tangent_sums(p, uv, tris):
    s_sum = np.zeros_like(p)
    t_sum = np.zeros_like(p)
    for tri in tris:
        p0, p1, p2 = p[tri]
        d1, d2 = uv[tri[1]] - uv[tri[0]], uv[tri[2]] - uv[tri[0]]
        m = np.array([d1, d2])
        if abs(np.linalg.det(m)) <= 1e-4:
            continue
        # [p1 - p0; p2 - p0] = m @ [dP/du; dP/dv]
        dpdu, dpdv = np.linalg.solve(m, np.array([p1 - p0, p2 - p0]))
        for vtx in tri:
            s_sum[vtx] += dpdu
            t_sum[vtx] += dpdv
    return s_sum, t_sum


def collapse_costs(p, tris, edges):
    n = np.cross(p[tris[:, 1]] - p[tris[:, 2]], p[tris[:, 0]] - p[tris[:, 1]])
    n /= np.linalg.norm(n, axis=1)[:, None]
    holding = [set() for _ in range(len(p))]
    for i, tri in enumerate(tris):
        for vtx in tri:
            holding[vtx].add(i)

    def on_border(u):
        neighbours = set(tris[list(holding[u])].ravel()) - {u}
        return any(len(holding[u] & holding[w]) == 1 for w in neighbours)

    costs = []
    for u, w in edges:
        length = np.linalg.norm(p[u] - p[w])
        around = sorted(holding[u])
        sides = sorted(holding[u] & holding[w])
        if not sides or len(sides) > 2 or on_border(u):
            curvature = 1.0
        else:
            dots = n[around] @ n[sides].T
            curvature = float(np.max(np.min((1.0 - dots) * 0.5, axis=1)))
            if np.all(n[sides].sum(axis=0) < 0.001):
                curvature = 1.0
        costs.append(length * curvature)
    return costs


def main():
    p, uv, tris, edges = read_mesh(sys.argv[1])
    normals = normal_sums(p, tris)
    s_sum, t_sum = tangent_sums(p, uv, tris)
    costs = collapse_costs(p, tris, edges)
    with open(sys.argv[2], "w") as out:
        for row in np.hstack([normals, s_sum, t_sum]):
            out.write(" ".join(repr(float(x)) for x in row) + "\n")
        for c in costs:
            out.write(repr(float(c)) + "\n")


if __name__ == "__main__":
    main()
