#!/usr/bin/env python3
"""What the game must read from the sample tables, worked out from their
readable sources alone (data/db/*.toml), without the data kit.

Prints one tab-separated line per value the game's table views give; the
test builds the same lines from the loaded tables and compares. Usage:
    table_sources.py SOURCE_FOLDER
"""
import sys
import tomllib

FOLDER = sys.argv[1] if len(sys.argv) > 1 else "."


def rows(name, by_position=True):
    """The rows of a table and the position each takes."""
    with open(f"{FOLDER}/data/db/{name}.toml", "rb") as f:
        document = tomllib.load(f)
    placed = []
    position = 0
    for row in document.get("row", []):
        if by_position and "index" in row:
            position = row["index"]
        placed.append((position, row))
        position += 1
    return placed


def positions(placed):
    return {row["name"]: position for position, row in placed}


def count(placed):
    return max((position + 1 for position, _ in placed), default=0)


def ints(row, key, width, default=0):
    values = list(row.get(key, []))
    return values + [default] * (width - len(values))


out = []

# Graphic objects by position: a record with a descriptor count of 0 is
# dropped; a position no row fills takes the defaults (count 1, no model).
graphics = rows("dbgraphics")
graphic_at = {position: row for position, row in graphics}
kept_graphics = set()
for position in range(count(graphics)):
    row = graphic_at.get(position, {})
    if row.get("descriptors", 1) == 0:
        continue
    kept_graphics.add(position)
    out.append(f"graphic\t{position}\t{row.get('model', '') or 'StandIn'}\t{row.get('visible', 1)}\t"
               f"{row.get('effect_kind', -1)}")
graphic_positions = positions(graphics)

# Graphic effects by position: only ids above 0 make an effect; links name
# rows of the same table.
effects = rows("dbgfxeffects")
effect_positions = positions(effects)
effect_count = count(effects)
for position, row in effects:
    if row.get("id", 0) <= 0:
        continue
    graphic = graphic_positions.get(row["graphic"], -1) if "graphic" in row else -1
    if graphic not in kept_graphics:
        graphic = -1

    def link(key):
        target = effect_positions[row[key]] if key in row else -1
        return target if 0 <= target < effect_count else -1

    parameters = " ".join(str(v) for v in ints(row, "parameters", 12))
    b, a, c = ints(row, "values_bac", 3)
    values = [a, b, c, row.get("value_d", 0)] + ints(row, "values_e", 3) + ints(row, "values_f", 3)
    values += [row.get("value_g", 0), row.get("value_i", 0)]
    # The flag bytes lie as flags 1, 2, 4, 5, 3.
    stored = ints(row, "flags", 5)
    flags = [stored[0], stored[1], stored[4], stored[2], stored[3]]
    out.append(f"effect\t{position}\t{row['id']}\t{row.get('effect_kind', 0)}\t{graphic}\t"
               f"{link('first_child')}\t{link('second_child')}\t{link('next')}\t{parameters}\t"
               f"{' '.join(str(v) for v in values)}\t{''.join(str(f) for f in flags)}")

# Sound objects by position: the name is the path after its first backslash;
# positions naming no sound are only counted.
sounds = rows("dbsounds")
sound_at = {position: row for position, row in sounds}
for position in range(count(sounds)):
    row = sound_at.get(position, {})
    path = row.get("path", "")
    name = path.split("\\", 1)[1] if "\\" in path else path
    if not name and not row.get("definition", ""):
        continue
    out.append(f"sound\t{position}\t{name}\t{row.get('definition', '')}\t"
               f"{row.get('volume_percent', 100) / 100:.2f}\t{row.get('play', 0)}")

out.append(f"soundcount\t{count(sounds)}")

# Music in order, without the rows of id -1; all_levels sets every level.
for _, row in rows("dbmusic", by_position=False):
    if row.get("id", 0) == -1:
        continue
    stages = "".join(str(v) for v in ints(row, "stages", 14))
    levels = "1" * 11 if row.get("all_levels", 0) != 0 else "".join(str(v) for v in ints(row, "levels", 11))
    values = " ".join(str(v) for v in ints(row, "values", 4))
    out.append(f"music\t{row.get('id', 0)}\t{row.get('title', '')}\t{row.get('script', '')}\t{stages}\t{levels}\t"
               f"{values}")

# Effect names in order, those of id 0 or more.
for _, row in rows("dbnewgfxeffecttable", by_position=False):
    if row.get("id", 0) >= 0:
        out.append(f"effectname\t{row.get('effect_name', '')}")

# Unit classes: the record's position is its class id.
classes = {row["class_id"]: row for _, row in rows("dbobjects") if row.get("in_use", 0) != 0}
for class_id in sorted(classes):
    row = classes[class_id]
    graphic = effect_positions[row["graphic"]] if "graphic" in row else -1
    out.append(f"class\t{class_id}\t{row.get('internal_name', '')}\t{row.get('hit_points', 0)}\t"
               f"{row.get('line_of_sight', 0.0):.3f}\t{row.get('range', 0.0):.3f}\t"
               f"{row.get('maximum_velocity', 0.0):.3f}\t{row.get('unit_type', 0)}\t{row.get('tile_size', 1)}\t{graphic}")
    # How the class is drawn: its circle (-1 is the first) and eight flags.
    out.append(f"classlook\t{class_id}\t{max(row.get('selection_circle', 0), 0)}\t{row.get('elongated_circle', 0)}\t"
               f"{row.get('keep_circle_height', 0)}\t{row.get('silhouette', 0)}\t{row.get('separate_pass', 0)}\t"
               f"{row.get('reflects', 0)}\t{row.get('no_fade', 0)}\t{row.get('faces_camera', 0)}\t"
               f"{row.get('keep_at_high_detail', 0)}")

# Animals: the last row of a class names its kind and the class.
animals = {}
for _, row in rows("dbAnimals"):
    animals[row.get("class_id", 0)] = row.get("animal_kind", 0)
for class_id in sorted(animals):
    out.append(f"animal\t{class_id}\t{animals[class_id]}\t{int(class_id in classes)}")

# The family matrix (rows by position, 76 percentages, 100 unless given) and
# the weapon-to-hit matrix (exactly six rows of six, padded the same way).
family = rows("dbfamily")
family_at = {position: row for position, row in family}
for position in range(count(family)):
    row = family_at.get(position, {})
    out.append(f"family\t{position}\t{' '.join(str(v) for v in ints(row, 'percent', 76, 100))}")
to_hit = rows("dbweapontohit")
to_hit_at = {position: row for position, row in to_hit}
for position in range(6):
    row = to_hit_at.get(position, {})
    out.append(f"tohit\t{position}\t{' '.join(str(v) for v in ints(row, 'percent', 6, 100))}")

# Civilisation-specific defines: pair p holds civilisation 1 to 9, 11, 10.
CIVILISATION_OF_PAIR = [1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10]
defines = []
for _, row in rows("dbcivspecificunitdefines", by_position=False):
    pairs = ints(row, "pairs", 22)
    if any(pairs[1::2]):
        sys.exit("unit sets in the civilisation-specific defines need the unit-set table: not worked out here")
    by_civilisation = {CIVILISATION_OF_PAIR[p]: pairs[2 * p] for p in range(11)}
    defines.append((row.get("id", -1), by_civilisation))


def covers(by_civilisation, class_id, category):
    if class_id == 0:
        return False
    held = [by_civilisation[c] == class_id for c in range(1, 12)]
    if category == 0:
        return any(held)
    if category == 12:
        return all(held)
    return 1 <= category <= 11 and held[category - 1]


for class_id in sorted(set(classes) | {0, 2048}):
    for category in range(13):
        found = sorted({define_id for define_id, by_civ in defines if covers(by_civ, class_id, category)})
        if found:
            out.append(f"define\t{class_id}\t{category}\t{' '.join(str(i) for i in found)}")

print("\n".join(out))
