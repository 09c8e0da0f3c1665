/*
 * Lists the tiles of one ring around a wanted spot, puts the two smallest rings into a fixed
 * walking order, and drops tiles on or beyond the map's edge. The wall test is handed to the tile
 * collector as the rule for closed corners.
 */
#include "halvenmoor/orders/ZVUUPlacementRings.h"

#include <array>

#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kReferenceClass = 52;

bool HoldsWall(int32_t x, int32_t y)
{
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(x, y, units, true);
    for (const ZVComplexUnit* u : units) {
        const ZVUnitClass* c = u->GetClass();
        if (c != nullptr && c->mClassFlags.Test(26) && u->mHitPoints >= 1) return true;
    }
    return false;
}

// Off the map, or on its edge (a neighbour missing).
bool OffMapOrEdge(const ZVTilePoint& t)
{
    // Without a map every tile counts as off it, so the ring comes out empty.
    const ZVMap* map = ZVGetUnitServices().mMap;
    auto exists = [map](int32_t x, int32_t y) {
        return map != nullptr && x >= 0 && y >= 0 &&
               map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr;
    };
    return !exists(t.x, t.y) || !exists(t.x + 1, t.y) || !exists(t.x - 1, t.y) || !exists(t.x, t.y + 1) ||
           !exists(t.x, t.y - 1);
}

} // namespace

bool ZVUUAreBothTilesWalled(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return HoldsWall(x1, y1) && HoldsWall(x2, y2);
}

void ZVUUCollectPlacementRing(int32_t x, int32_t y, int32_t footprint, int32_t ring, bool walledCorners,
                              ZVTileList& list)
{
    list.clear();
    if (ring <= 0) {
        list.emplace_back(x, y);
    } else {
        // A footprint of 1 at ring 1 gives side 1 and 8 tiles around it; a footprint of 2 gives
        // side 2 and 12 tiles.
        const int32_t side = footprint - 2 + 2 * ring;
        ZVUUAppendTilesAroundRectWithCorners(walledCorners, x - ring + 1, y - ring + 1, side, side, list, false,
                                             &ZVUUAreBothTilesWalled);
        if (list.size() == 12) {
            static constexpr std::array<size_t, 12> kOrder{4, 6, 10, 1, 3, 11, 7, 5, 9, 2, 0, 8};
            ZVTileList walked;
            for (size_t i : kOrder) walked.push_back(list[i]);
            list.swap(walked);
        } else if (list.size() == 8) {
            static constexpr std::array<size_t, 9> kOrder{8, 2, 6, 1, 7, 3, 5, 0, 4};
            // The spot is appended as index 8, which the order above puts first.
            list.emplace_back(x, y);
            ZVTileList walked;
            for (size_t i : kOrder) walked.push_back(list[i]);
            list.swap(walked);
        }
    }
    // Comes last because the orders above index a full ring of 8 or 12.
    ZVUURemoveEdgeTiles(list, &OffMapOrEdge);
}

int32_t ZVUUGetReferenceClassRingSize(int32_t& size)
{
    const ZVUnitClass* reference = ZVGetUnitClass(kReferenceClass);
    size = reference != nullptr ? reference->mTileSize : 0;
    // A side of 5 gives 24; a missing class gives size 0 and so 8.
    return size <= 3 ? 8 : size * size - 1;
}
