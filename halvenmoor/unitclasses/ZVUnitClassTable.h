#pragma once
// The global unit-class table: every class by id (0 to 2048, null where no
// class has that id) and the list of registered ids in the order of the
// classes' display names. Filled once by start-up task 42 from the
// database-object records (task 2) and read, never changed, afterwards.
//
// The simulation walks gUnitClassTable in id order; gUnitClassIds is for
// what the player sees (its order follows the language's names).

#include <array>
#include <cstdint>
#include <vector>

#include "halvenmoor/unitclasses/ZVUnitClass.h"

class ZVTableRecord;

inline constexpr size_t kzvUnitClassTableSize = size_t(kzvMaxUnitClassId) + 1;

extern std::array<ZVUnitClass*, kzvUnitClassTableSize> gUnitClassTable;
extern std::vector<int32_t> gUnitClassIds;

// Stores the class under its id with one reference of the table's and
// appends the id; nothing for null, an id outside 0 to 2048 or an id already
// registered (false).
bool ZVRegisterUnitClass(ZVUnitClass* unitClass);

// Start-up task 42: builds every class from the loaded database-object
// records with the installed sources. Reports what it skips; never fails.
void ZVLoadUnitClasses();
// The same over given records (position = record index) and sources.
// Records that make no class are reported and skipped: enabled byte 0 or id
// -1 (silently), ids outside 0 to 2048, a second record with an id already
// loaded, kind codes above 31. Returns the number of classes made.
size_t ZVLoadUnitClassesFrom(const std::vector<const ZVTableRecord*>& records, const ZVUnitClassSources& sources);

// Releases every class and empties both lists (shutdown and tests).
void ZVReleaseUnitClasses();

// The class of an id, null outside 0 to 2048 or where none is loaded.
inline ZVUnitClass* ZVGetUnitClass(int32_t id)
{
    return id >= 0 && id <= kzvMaxUnitClassId ? gUnitClassTable[size_t(id)] : nullptr;
}
