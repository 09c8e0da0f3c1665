#!/usr/bin/env python3
"""A model of the computer player's parameter set-up, independent of the game.

  cp_model.py table        the behaviour table's file (count, 56-byte records)
  cp_model.py civtable     the civilisation table's file (count, 196-byte records)
  cp_model.py expect C     dump lines the set-up must give for column C
  cp_model.py sliders E M H   for sliders 0 to 10: the increasing and the
                           decreasing reading of the three points (numpy)
  cp_model.py sum FILE C   the parameters' sum of the dump lines in FILE
                           (column C)
"""
import math
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


# attribute: (first, second, real)
RECORDS = {
    1: (3, 9, 0.0), 4: (2, 3, 4.7), 5: (1, 2, 3.9), 7: (140, 75, 0.0), 12: (55, 33, 0.0),
    14: (1000, 0, 0.0), 22: (0, 0, 0.37), 30: (2, 0, 5.5), 41: (7, 0, 12.2), 48: (0, 0, 2.5),
    67: (0, 0, 97.5), 88: (4, 3, 2.2), 95: (3, 9, 1.75), 105: (137, 7, 0.0), 107: (120, 85, 97.0),
    119: (0, 0, 33.3), 122: (130, 100, 80.0), 142: (20, 15, 10.5),
}
# attribute: {column: (multiplier, override)}
MODIFIERS = {
    4: {5: (1.0, 2.9)}, 30: {5: (1.5, -1.0)}, 41: {6: (1.0, 0.0)}, 67: {5: (0.9, -1.0)},
    105: {5: (1.5, -1.0)}, 119: {5: (2.0, -1.0)},
}
# Column pairs of the civilisation record: columns 3, 4, 5, 10, 6, 7, 8, 11.
PAIR_COLUMNS = [3, 4, 5, 10, 6, 7, 8, 11]

# name: (kind, attribute, value, conversion); value 0 first, 1 second, 2 real;
# conversion: '' plain, 'p' percent before, 'P' percent after, 'm' minutes
# after, 'M' minutes before, 'r' the root.
PARAMETERS = [
    ('AttackDelayStartingMinimum', 'i', 1, 0, ''), ('AttackDelayStartingMaximum', 'i', 1, 1, ''),
    ('AllyTimerEasy', 'i', 4, 0, 'm'), ('AllyTimerMedium', 'i', 4, 1, 'm'), ('AllyTimerHard', 'i', 4, 2, 'm'),
    ('ShipsToMaintainHard', 'i', 5, 2, ''), ('AttackFrequencyLevelOfDifficultyHardModifier', 'i', 7, 1, ''),
    ('StrengthFormulaSoldiers', 'f', 12, 0, 'p'), ('StrengthFormulaCitizens', 'f', 12, 1, 'p'),
    ('ResourceToDropoffMaximumDistance', 'i', 14, 0, 'r'), ('AttackFrequencyGameLengthModifier', 'f', 22, 2, ''),
    ('TargetBarracksCount', 'i', 30, 0, ''), ('MaximumBarracksCount', 'i', 30, 2, ''),
    ('TargetFarmCount', 'i', 41, 0, ''), ('MaximumFarmCount', 'i', 41, 2, ''),
    ('MaxRetaliationRangeSquared', 'f', 48, 2, 's'), ('AICostPercentage', 'f', 67, 2, ''),
    ('DefenseTimerHard', 'i', 88, 2, 'm'), ('TargetTowerCount', 'i', 95, 0, ''),
    ('MaximumTowerCount', 'i', 95, 1, ''), ('TowerBuildingModifier', 'f', 95, 2, ''),
    ('DeathMatchAttackForceSizeBonusMultiplier', 'f', 105, 0, 'p'),
    ('DeathMatchAttackForceSizeBonusEndTimeInMilliseconds', 'i', 105, 1, 'M'),
    ('EpochCatchUpModifierEasy', 'f', 107, 0, 'p'), ('EpochCatchUpModifierDeathMatch', 'f', 107, 2, 'p'),
    ('MaxSiegePercentForAttackGroup', 'f', 119, 2, 'P'),
    ('DeathMatchAttackFrequencyModifierHard', 'f', 122, 2, 'p'),
    ('ResignationPercentEasy', 'f', 142, 0, ''), ('ResignationPercentHard', 'f', 142, 2, ''),
]


def table():
    out = struct.pack('<I', len(RECORDS))
    for attribute, (first, second, real) in sorted(RECORDS.items()):
        words = [0] * 14
        record = bytearray(struct.pack('<14I', *words))
        struct.pack_into('<I', record, 4, attribute)
        struct.pack_into('<i', record, 16, first)
        struct.pack_into('<i', record, 28, second)
        struct.pack_into('<f', record, 48, real)
        out += bytes(record)
    return out


def civtable():
    out = struct.pack('<I', len(MODIFIERS))
    for attribute, columns in sorted(MODIFIERS.items()):
        record = bytearray(196)
        struct.pack_into('<i', record, 108, attribute)
        for i, column in enumerate(PAIR_COLUMNS):
            multiplier, override = columns.get(column, (1.0, -1.0))
            struct.pack_into('<ff', record, 112 + 8 * i, multiplier, override)
        out += bytes(record)
    return out


def modifier(attribute, column):
    if column < 3 or column > 11:
        return None
    if column == 9:
        column = 5
    return MODIFIERS.get(attribute, {}).get(column, (1.0, -1.0))


def modify_real(attribute, column, value):
    m = modifier(attribute, column)
    if m is None:
        return value
    multiplier, override = f32(m[0]), f32(m[1])
    if override != f32(-1.0):
        return override
    return value if multiplier == 1.0 else f32(value * multiplier)


def modify_int(attribute, column, value):
    m = modifier(attribute, column)
    if m is None:
        return value
    multiplier, override = f32(m[0]), f32(m[1])
    if override != f32(-1.0):
        return int(math.trunc(override))
    return value if multiplier == 1.0 else int(math.trunc(f32(f32(value) * multiplier)))


# Further reals of the table's records, for the sum alone.
SUMMED = [
    ('EpochCatchUpModifierHard', 'f', 107, 1, 'p'), ('DeathMatchAttackFrequencyModifierEasy', 'f', 122, 0, 'p'),
    ('ResignationPercentMedium', 'f', 142, 1, ''),
]


def expect(column, exact=None, parameters=PARAMETERS):
    lines = []
    for name, kind, attribute, which, conversion in parameters:
        first, second, real = RECORDS[attribute]
        raw = (first, second, f32(real))[which]
        if conversion == 's':
            raw = f32(raw * raw)
        if kind == 'i':
            value = raw if which < 2 else int(math.trunc(raw))
            if conversion == 'M':
                value *= 60000
            value = modify_int(attribute, column, value)
            if conversion == 'm':
                value *= 60000
            if conversion == 'r':
                value = int(math.floor(math.sqrt(max(0, value)) + 0.5))
            lines.append('OUT OF SYNCH DUMP: %s: %d' % (name, value))
        else:
            value = f32(raw)
            if conversion == 'p':
                value = f32(value * f32(0.01))
            value = modify_real(attribute, column, value)
            if conversion == 'P':
                value = f32(value * f32(0.01))
            lines.append('OUT OF SYNCH DUMP: %s: %6.6f' % (name, value))
            if exact is not None:
                exact[name] = value
    return '\n'.join(lines) + '\n'


def sliders(easy, medium, hard):
    """Sliders 1 to 10 lie on one broken line through the three points: 1 to
    3 climb to the easy value from 60 % of it (increasing) or fall to it from
    140 % (decreasing), 3, 6 and 9 are the points, and 10 takes a quarter more
    (or less) of the hard value; slider 0 reads 0."""
    import numpy
    lines = []
    for name, low, high in (('increasing', 0.6, 1.25), ('decreasing', 1.4, 0.75)):
        xs = numpy.array([1.0, 3.0, 6.0, 9.0, 10.0])
        ys = numpy.array([low * easy, easy, medium, hard, high * hard], dtype=numpy.float64)
        values = numpy.interp(numpy.arange(0, 11, dtype=numpy.float64), xs, ys)
        values[0] = 0.0
        for s, v in enumerate(values):
            rounded = int(numpy.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)
            lines.append('%s %d %.6f %d' % (name, s, v, rounded))
    return '\n'.join(lines) + '\n'


def checksum(path, column):
    """The sum the game takes of its parameters, from their dump lines: each
    integer as its 32-bit word, each real as its single-precision bits: the
    model's own value where it models the parameter (six decimals do not
    hold every bit of a scaled value), else the printed one."""
    exact = {}
    expect(column, exact, PARAMETERS + SUMMED)
    total = 0
    with open(path) as dump:
        for line in dump:
            if not line.startswith('OUT OF SYNCH DUMP: '):
                continue
            name, text = line[len('OUT OF SYNCH DUMP: '):].rsplit(': ', 1)
            text = text.strip()
            if '.' in text:
                value = exact.get(name, float(text))
                total += struct.unpack('<I', struct.pack('<f', value))[0]
            else:
                total += int(text) & 0xFFFFFFFF
    return '%d\n' % (total & 0xFFFFFFFF)


def main():
    if sys.argv[1] == 'sliders':
        sys.stdout.write(sliders(*(float(a) for a in sys.argv[2:5])))
        return
    if sys.argv[1] == 'sum':
        sys.stdout.write(checksum(sys.argv[2], int(sys.argv[3])))
        return
    if sys.argv[1] == 'table':
        sys.stdout.buffer.write(table())
    elif sys.argv[1] == 'civtable':
        sys.stdout.buffer.write(civtable())
    else:
        sys.stdout.write(expect(int(sys.argv[2])))


if __name__ == '__main__':
    main()
