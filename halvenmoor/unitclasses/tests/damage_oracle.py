#!/usr/bin/env python3
"""An independent model of one hit's damage, in single precision.

It draws a seeded table of hits (types, attack, armour, heights, friendly
fire, alerts, herds, bonus bytes, squads, unfinished targets, submerged
targets, difficulty), works out the hit points each one must take away with
every step rounded to binary32, writes the table and runs the real code over
it (the DamageOracle test of the unit-class tests), which must match every
row exactly.

usage: damage_oracle.py TEST_PROGRAM [CASES] [SEED]
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


K = f32(0.40824828)
HIT_POINTS = 1000000


def percent(p):
    return f32(f32(float(p)) * f32(0.01))


def elevation(c):
    if c['akind'] not in (5, 6) or not c['flag12']:
        return 1.0
    d = f32(c['sz'] - c['tz'])
    if d >= f32(c['c53'] * K):
        return f32(c['c55'] + 0.0)
    if d <= f32(-c['c54'] * K):
        return c['c56']
    return 1.0


def shaped(c, factor, attack, armour, m, friendly_factor=None):
    dmg = f32(f32(factor * attack) - armour)
    if m > 1.0:
        dmg = max(f32(m * dmg), f32(dmg + 1.0))
    elif m < 1.0:
        dmg = min(f32(m * dmg), f32(dmg - 1.0))
    if friendly_factor is not None:
        dmg = f32(dmg * friendly_factor)
    r = math.floor(f32(dmg + 0.5))
    return r if r >= 1 else 1


def taken(c, d):
    """The target's and the attacker's modifiers on the way in."""
    if c['incomplete'] and c['set94']:
        d = math.floor(f32(d * c['c94']))
    if c['tkind'] in (2, 3, 4):
        d = math.floor(f32(f32(d * c['tf1']) + 0.5))
    if c['mult'] > 0.0:
        d = math.floor(f32(d * c['mult']))
    if c['submerged'] and c['tkind'] != 0:
        d = math.floor(f32(d * c['tf2']))
    if c['computer'] and d > 0:
        g = 1.0
        if c['uses']:
            g = {1: c['c91'], 2: c['c92']}.get(c['level'], c['c90'])
        d = max(1, math.floor(f32(d * g)))
    return max(0, min(d, HIT_POINTS))


def expected(c):
    factor = f32(percent(c['fam']) * percent(c['tohit']))
    m = elevation(c)
    if c['mode'] == 'splash':
        # The target stands one tile east of the centre, at its own height.
        dz = f32(c['tz'] - c['sz'])
        if f32(1.0 + f32(dz * dz)) > f32(c['radius'] * c['radius']):
            return 0
        if factor <= 0.0:
            return 0
        if c['friendly'] and not c['ff'] > 0.0:
            return 0
        d = shaped(c, factor, c['attack'], c['armour'], m, c['ff'] if c['friendly'] else None)
        return taken(c, d)
    if c['attack'] <= 0.0 or factor <= 0.0:
        return 0
    d = shaped(c, factor, c['attack'], c['armour'], m)
    if c['friendly']:
        if c['alerted']:
            pass
        elif c['herd']:
            d = math.ceil(f32(f32(float(d)) * f32(0.1)))
        else:
            d = 0
    F = c['af']
    if c['bonusA']:
        d = math.ceil(f32(d * F))
    if c['bonusB']:
        d = math.floor(f32(d * F))
    if c['members'] > 1:
        d = math.floor(f32(f32(d * F) / c['members']))
    return taken(c, d)


def base_case():
    return dict(mode='hit', fam=100, tohit=100, unittype=0, ammo=0, tdt=0, adt=0, attack=10.0, armour=0.0,
                sz=0.0, tz=0.0, c53=1.0, c54=1.0, c55=1.25, c56=0.8, flag12=0, akind=5, friendly=0,
                alerted=0, herd=0, bonusA=0, bonusB=0, af=1.0, members=0, incomplete=0, set94=0, c94=1.0,
                tkind=0, tf1=1.0, tf2=1.0, mult=0.0, submerged=0, computer=0, uses=0, level=0, c90=1.0,
                c91=1.0, c92=1.0, ff=0.0, radius=2.0)


def named_cases():
    rows = []
    c = base_case(); c.update(armour=f32(9.7)); rows.append(c)                   # 0.3 left: 1
    c = base_case(); c.update(mode='splash', fam=0); rows.append(c)             # immune to splash too
    for attack in (13.0, 30.0):                                                 # 1.2 on 3 and 20
        c = base_case(); c.update(attack=attack, armour=10.0, sz=2.0, flag12=1, c55=f32(1.2)); rows.append(c)
    c = base_case(); c.update(friendly=1, herd=1, attack=33.0); rows.append(c)  # 3.3 rounded up
    c = base_case(); c.update(mode='splash', attack=0.0); rows.append(c)        # attack 0 splash hurts 1
    return rows


def drawn_cases(rng, n):
    rows = []
    for _ in range(n):
        c = base_case()
        c['mode'] = rng.choice(['hit', 'hit', 'splash'])
        c['fam'] = 0 if rng.random() < 0.08 else rng.randint(1, 200)
        c['tohit'] = 0 if rng.random() < 0.05 else rng.randint(1, 150)
        c['unittype'] = rng.randint(0, 80)
        c['ammo'] = rng.randint(0, 75)
        c['tdt'] = rng.randint(0, 5)
        c['adt'] = rng.randint(0, 5)
        c['attack'] = f32(rng.randint(0, 60) + rng.choice([0.0, 0.25, 0.5, 0.7, 0.1]))
        c['armour'] = f32(rng.randint(0, 80) / rng.choice([4.0, 10.0]))
        c['sz'] = f32(rng.randint(-6, 6) * 0.25)
        c['tz'] = f32(rng.randint(-6, 6) * 0.25)
        c['c53'] = f32(rng.uniform(0.5, 1.5))
        c['c54'] = f32(rng.uniform(0.5, 1.5))
        c['c55'] = f32(rng.uniform(1.0, 1.5))
        c['c56'] = f32(rng.uniform(0.5, 1.0))
        c['flag12'] = int(rng.random() < 0.6)
        c['akind'] = rng.choice([5, 5, 6, 2])
        c['friendly'] = int(rng.random() < 0.3)
        c['alerted'] = int(rng.random() < 0.3)
        c['herd'] = int(rng.random() < 0.3)
        c['bonusA'] = int(rng.random() < 0.2)
        c['bonusB'] = int(rng.random() < 0.2)
        c['af'] = f32(rng.uniform(0.5, 2.0))
        c['members'] = rng.choice([0, 0, 1, 2, 3, 4])
        c['incomplete'] = int(rng.random() < 0.3)
        c['set94'] = int(rng.random() < 0.5)
        c['c94'] = f32(rng.uniform(0.25, 1.0))
        c['tkind'] = rng.choice([0, 0, 2, 3, 1])
        c['tf1'] = f32(rng.uniform(0.5, 1.5))
        c['tf2'] = f32(rng.uniform(0.5, 2.0))
        c['mult'] = 0.0 if rng.random() < 0.6 else f32(rng.uniform(0.5, 2.0))
        c['submerged'] = int(rng.random() < 0.2)
        c['computer'] = int(rng.random() < 0.3)
        c['uses'] = int(rng.random() < 0.6)
        c['level'] = rng.randint(0, 2)
        c['c90'] = f32(rng.uniform(0.5, 2.0))
        c['c91'] = f32(rng.uniform(0.5, 2.0))
        c['c92'] = f32(rng.uniform(0.5, 2.0))
        c['ff'] = 0.0 if rng.random() < 0.4 else f32(rng.uniform(0.25, 1.0))
        c['radius'] = f32(rng.uniform(2.0, 3.0))
        rows.append(c)
    return rows


def line(c):
    return ' '.join('%s=%s' % (k, repr(v) if isinstance(v, float) else v) for k, v in c.items())


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 600
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261219
    rows = named_cases() + drawn_cases(random.Random(seed), count)
    # The named cases hold what the model must give on its own.
    assert [expected(r) for r in rows[:6]] == [1, 0, 4, 24, 4, 1], [expected(r) for r in rows[:6]]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'hits.txt')
        with open(path, 'w') as out:
            for r in rows:
                r['expected'] = expected(r)
                out.write(line(r) + '\n')
        env = dict(os.environ, ZV_DAMAGE_ORACLE_CASES=path)
        result = subprocess.run([program, '--gtest_filter=DamageOracle.*'], env=env)
        return result.returncode


if __name__ == '__main__':
    sys.exit(main())
