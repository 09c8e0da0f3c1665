#pragma once
// A unit changing hands: a unit of the same class is made for the new owner
// in the old unit's place, the old owner lets go of the old unit (selection
// and hot-key groups) and queues it for removal, and the statistics follow.
// A unit whose class takes nearby units along (class flag 55) brings the old
// owner's units of class flag 53 within two tiles of it. A gate changes
// hands whole: whichever of its parts is converted, its middle unit is, and
// the gate's other parts follow it.

#include <cstdint>

class ZVComplexUnit;

// The new unit (for a gate's part, the new part in its place), or null when
// the number names no player or the unit already belongs to that player.
ZVComplexUnit* ZVUUConvertUnit(ZVComplexUnit* unit, uint32_t newOwnerNumber, bool countStatistics, uint8_t effect,
                               uint8_t defineEntry34);
