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
ZVComplexUnit* ZVUUReplaceUnit(ZVComplexUnit* old, uint32_t playerNumber, ZVUnitClass* newClass);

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
