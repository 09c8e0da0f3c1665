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
