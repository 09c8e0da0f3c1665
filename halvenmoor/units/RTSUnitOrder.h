#pragma once
// The order of the lists that index where units stand (tiles, regions, grid
// cells). It depends on the unit ids alone: a loaded game enters its units in
// another order than the one they arrived in, and must walk the lists as the
// unbroken game does.

#include <algorithm>
#include <cstdint>

// Puts the unit into a list kept in rising id order, after any unit of the
// same id.
template <class List, class Unit>
void RTSInsertInIDOrder(List& list, Unit* unit)
{
    const uint32_t id = unit->GetID();
    list.insert(std::upper_bound(list.begin(), list.end(), id,
                                 [](uint32_t value, const Unit* other) { return value < other->GetID(); }),
                unit);
}
