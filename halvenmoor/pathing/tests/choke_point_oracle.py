#!/usr/bin/env python3
"""An independent model of the choke-point detection, in numpy.

It runs the fixture maps of the choke-point test (ZVAIChokePoints.Detection*
of the pathing tests), which write, for every tile of every case, what the
label rule reads (continent id, kind and serial, the tile's forest kind, its
forest's serial and size) and the flags the detection left, then every choke
point (number, continent, labels, tiles). The model labels the obstacles,
runs the averaging passes, floods the flagged tiles 8-connected in the same
scan order and must find the same flags, tile sets, labels and continents.

usage: choke_point_oracle.py TEST_PROGRAM
"""
import os
import subprocess
import sys
import tempfile
from collections import deque

import numpy as np

MARK = 54
LARGE_FOREST = 7
LAND, NINE = 1, 3


def parse(path):
    cases = []
    case = None
    with open(path) as f:
        for line in f:
            part = line.split()
            if not part:
                continue
            if part[0] == 'case':
                w = int(part[2])
                case = {'name': part[1], 'w': w, 'iterations': int(part[3]),
                        'tile': np.zeros((w, w, 6), dtype=np.int64),
                        'flags': np.zeros((w, w), dtype=np.int64), 'chokes': []}
            elif part[0] == 'tile':
                x, y = int(part[1]), int(part[2])
                values = [int(v) for v in part[3:]]
                case['tile'][x, y, :] = values[:6]
                case['flags'][x, y] = values[6]
            elif part[0] == 'choke':
                labels = sorted(int(v[1:]) for v in part[3:] if v.startswith('L'))
                tiles = sorted(tuple(int(c) for c in v.split(',')) for v in part[3:] if ',' in v)
                case['chokes'].append({'number': int(part[1]), 'continent': int(part[2]),
                                       'labels': labels, 'tiles': tiles})
            elif part[0] == 'end':
                cases.append(case)
    return cases


def label_tiles(tile):
    """marks and labels of the obstacle tiles."""
    cid, kind, cserial, fkind, fserial, fsize = (tile[..., i] for i in range(6))
    w = tile.shape[0]
    marks = np.zeros((w, w), dtype=np.int64)
    labels = np.zeros((w, w), dtype=np.int64)
    for x in range(w):
        for y in range(w):
            if cid[x, y] == 0:
                continue
            if kind[x, y] not in (LAND, NINE):
                marks[x, y], labels[x, y] = MARK, cserial[x, y]
            elif 1 <= fkind[x, y] <= 3:
                marks[x, y] = MARK
                if fserial[x, y] != 0:
                    labels[x, y] = fserial[x, y] if fsize[x, y] >= LARGE_FOREST else 0
                else:
                    labels[x, y] = cserial[x, y]
    return marks, labels


def diffuse(a, b, labels, flags, first):
    w = a.shape[0]
    new_flags = flags.copy()
    for x in range(1, w - 1):
        for y in range(1, w - 1):
            if b[x, y] == MARK:
                continue
            block = a[x - 1:x + 2, y - 1:y + 2]
            counted = np.ones_like(block, dtype=bool) if first else block != MARK
            total = int(block[counted].sum())
            count = int(counted.sum())
            remembered = 0
            for nx in range(x - 1, x + 2):
                for ny in range(y - 1, y + 2):
                    if not counted[nx - x + 1, ny - y + 1] or a[nx, ny] == 0:
                        continue
                    remembered = labels[nx, ny]
                    own = labels[x, y]
                    if remembered and own and (flags[nx, ny] or remembered != own):
                        new_flags[x, y] = 1
            if total != 0 and labels[x, y] == 0:
                labels[x, y] = remembered
            b[x, y] = total // count if count else 0
    flags[:, :] = new_flags


def model(case):
    w = case['w']
    marks, labels = label_tiles(case['tile'])
    flags = np.zeros((w, w), dtype=np.int64)
    a = marks.copy()
    for i in range(case['iterations'] - 1):
        b = marks.copy()
        diffuse(a, b, labels, flags, i == 0)
        a = b
    owner = np.zeros((w, w), dtype=np.int64)
    chokes = []
    for x in range(w - 1, -1, -1):
        for y in range(w - 1, -1, -1):
            if not flags[x, y] or marks[x, y] == MARK or owner[x, y]:
                continue
            number = len(chokes) + 1
            owner[x, y] = number
            queue, tiles = deque([(x, y)]), []
            while queue:
                cx, cy = queue.popleft()
                tiles.append((cx, cy))
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        nx, ny = cx + dx, cy + dy
                        if 0 <= nx < w and 0 <= ny < w and flags[nx, ny] and marks[nx, ny] != MARK and not owner[nx, ny]:
                            owner[nx, ny] = number
                            queue.append((nx, ny))
            chokes.append({'number': number, 'tiles': sorted(tiles),
                           'labels': sorted({int(labels[t]) for t in tiles}),
                           'continents': {int(case['tile'][t][0]) for t in tiles}})
    return flags, chokes


def compare(case):
    faults = []
    flags, chokes = model(case)
    if not np.array_equal(flags, case['flags']):
        diff = np.argwhere(flags != case['flags'])
        faults.append('flags differ at %s' % [tuple(int(v) for v in d) for d in diff[:8]])
    if len(chokes) != len(case['chokes']):
        faults.append('%d choke points, the model finds %d' % (len(case['chokes']), len(chokes)))
    for got, want in zip(case['chokes'], chokes):
        if got['number'] != want['number'] or got['tiles'] != want['tiles']:
            faults.append('choke %d: tiles %s, the model %s' % (got['number'], got['tiles'], want['tiles']))
        if got['labels'] != want['labels']:
            faults.append('choke %d: labels %s, the model %s' % (got['number'], got['labels'], want['labels']))
        if got['continent'] not in want['continents']:
            faults.append('choke %d: continent %d not among %s' % (got['number'], got['continent'], want['continents']))
    return faults


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'chokes.txt')
        env = dict(os.environ, ZV_CHOKE_ORACLE_OUT=path)
        result = subprocess.run([sys.argv[1], '--gtest_filter=ZVAIChokePoints.DetectionOnFixtureMaps'], env=env)
        if result.returncode != 0:
            return result.returncode
        cases = parse(path)
    if not cases:
        print('no cases written')
        return 1
    failed = 0
    for case in cases:
        faults = compare(case)
        for f in faults:
            print('%s: %s' % (case['name'], f))
        failed += 1 if faults else 0
    print('%d passed, %d failed' % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
