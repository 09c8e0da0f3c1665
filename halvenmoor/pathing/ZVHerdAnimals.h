#pragma once
// The herds' animal table, made from the database's animal table.

#include <cstdint>

#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/tables/ZVUnitTables.h"

// What a herd reads of an animal: the herd size (values 1, 2), the
// acceptable distance in tiles (value 3), the movement margin in tiles
// (values 4, 5), the population limit (value 6), the herd kind (value 7:
// 1 land, 2 sea, 3 air), the newborn growth and the growth step in
// hundredths (values 10, 11); the reproduction, wander, boat-interest,
// growth, hunt-rest and hunt-search intervals (durations 1 and 2, 3 and 4,
// 5 and 6, 7, 8 and 9, 10 and 11); whether it reproduces, hunts and has a
// leader (flag bytes 6, 8, 9). The animals at index 11 and 10 chase boats
// and circle fishing boats.
ZVHerdAnimalRecord ZVMakeHerdAnimalRecord(const ZVAnimalEntry& animal, int32_t index);
// Installs the herds' animal table from the loaded animal table, record for
// record (a herd type is the index of its animal); an empty or missing
// table leaves no herd animals.
void ZVLoadHerdAnimalTable();
