#pragma once
// The order an attack group walks its player's towns in: by region id, then
// by town cost, both unsigned. Walked from the last entry, the costliest
// town of a region comes first. Sorts with it use std::stable_sort, so
// towns of equal region and cost keep their list order.

#include <cstdint>

class ZVTown;

struct ZVTownOrder {
    static bool Before(uint16_t regionA, uint32_t costA, uint16_t regionB, uint32_t costB)
    {
        return regionA != regionB ? regionA < regionB : costA < costB;
    }
    bool operator()(const ZVTown* a, const ZVTown* b) const;
};
