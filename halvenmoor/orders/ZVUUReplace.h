#pragma once
// One unit put in another's place: a unit of a new class for a player made
// where the old one stands, taking over what survives the change (place,
// hit points and timers in proportion, goals, production, cargo), entering
// the world's unit list, the old unit leaving through its owner's removal
// queue, and the new owner's selection and groups following.

#include <cstdint>

class ZVComplexUnit;
class ZVUnitClass;

// The new unit, or null (nothing changes) when the old unit is missing or
// already leaving, the class is missing, or the number names no player of
// the world (the old owner's own number always does).
// A flagship replaced by a class that is no ship loses the flagship mark
// (and its owner counts one flagship less).
ZVComplexUnit* ZVUUReplaceUnit(ZVComplexUnit* old, uint32_t playerNumber, ZVUnitClass* newClass);

// Whether the class's special-ability block is a ship's (kind 26).
bool ZVUUIsShipClass(const ZVUnitClass* unitClass);
// Whether the unit could be made its player's flagship: a ship whose class
// belongs to the unit set its ship block names (block offset 132) and that
// is no flagship yet.
bool ZVUUIsFlagshipCandidate(const ZVComplexUnit* unit);

// The text shown when a unit cannot become a flagship.
inline constexpr int32_t kzvTextNoFlagshipCandidate = 8632;

// Makes the ship its player's flagship: a candidate whose class names an
// alternative (flagship) class is replaced by a unit of that class, which
// stops, shows the flagship effect, is set down on the terrain, carries the
// flagship mark (unit flag 15) and adds one to its player's flagship count.
// 0 on success; kzvTextNoFlagshipCandidate, with nothing changed, otherwise.
int32_t ZVUUDesignateFlagship(ZVComplexUnit* unit);

class ZVPlayer;

// Swaps a build item in the production of the player's producers of the
// class: every unit of each class the class's technology node lists as a
// producer (and of a producer's alternative class) has `oldItem`, its
// class's technology, replaced by `newItem` in its current job and queue
// (100000 removes it). A dead producer about to be replaced hands the swap
// to the unit taking its place.
void ZVUUReplaceTechnologyInUnits(ZVPlayer& player, const ZVUnitClass& unitClass, int32_t newItem);

// The units on the tiles x..x+size-1, y..y+size-1 (tiles off the map give
// nothing). Clear: ambient units (other than class 1781) lose what could be
// gathered from them, die and leave through their owner's removal queue.
// Rot: dead animals standing in the world start rotting and can no longer
// be gathered. Both answer false, as their callers expect.
bool ZVUUClearAmbientUnitsInSquare(int32_t tileX, int32_t tileY, int32_t size);
bool ZVUURotDeadUnitsInSquare(int32_t tileX, int32_t tileY, int32_t size);
