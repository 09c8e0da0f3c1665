/*
 * Works out which tiles a unit covers or faces. The footprint depends on the unit: a gate takes
 * the squares of its whole linked chain, a category-1 building the rectangle out to its third tile
 * ahead, any other unit its plain square. The tiles ahead come from turning a forward offset by
 * the unit's heading. The line helpers take a run of tiles and thin it so that it steps diagonally
 * instead of round corners. Nothing is kept between calls.
 */
#include "halvenmoor/orders/ZVUUUnitTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Never below 1, so that a missing class or a size of 0 still covers a tile and the tiles ahead
// still move forward.
uint32_t SideOf(const ZVUnitClass* c) { return c != nullptr && c->mTileSize > 0 ? uint32_t(c->mTileSize) : 1u; }

bool IsOnMap(const ZVTilePoint& t)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    // Negative coordinates are turned away before the casts, which would make huge unsigned
    // numbers of them. Without a map every tile counts as off it.
    if (map == nullptr || t.x < 0 || t.y < 0) return false;
    return map->GetTileAt(static_cast<unsigned long>(t.x), static_cast<unsigned long>(t.y)) != nullptr;
}

// The frame is taken by value, so moving it to the tile's centre leaves the unit's own location
// alone. Forward is the frame's y axis: with no turn, side 4 and tile (10, 10), the points lie at
// y 14.5, 18.5 and 22.5 and give tiles (10, 14), (10, 18) and (10, 22).
void AheadOf(GETransformation frame, int32_t x, int32_t y, uint32_t side, ZVTileList& list)
{
    list.clear();
    frame.SetPosition(float(x) + 0.5f, float(y) + 0.5f, 0.0f);
    for (int k = 1; k <= 3; ++k) {
        GE3DPoint out;
        frame.Apply(GE3DPoint(0.0f, float(k) * float(side), 0.0f), out);
        // Floor, not a plain cast: -0.5 must become tile -1, where a cast would give 0.
        list.emplace_back(int32_t(std::floor(out.GetX())), int32_t(std::floor(out.GetY())));
    }
}

} // namespace

void ZVUUCollectClassSquareTiles(const ZVUnitClass& unitClass, int32_t x, int32_t y, bool clear, ZVTileList& list)
{
    ZVUUCollectSquareTiles(SideOf(&unitClass), x, y, clear, list);
}

void ZVUUCollectTilesAhead(const ZVComplexUnit& unit, ZVTileList& list)
{
    AheadOf(unit.mLocation, unit.GetTileX(), unit.GetTileY(), SideOf(unit.GetClass()), list);
}

void ZVUUCollectTilesAheadAt(const ZVUnitClass& unitClass, int32_t x, int32_t y, float yaw, ZVTileList& list)
{
    GETransformation frame;
    frame.SetOrientationYPR(yaw, 0.0f, 0.0f);
    AheadOf(frame, x, y, SideOf(&unitClass), list);
}

void ZVUUGetBuildingBoundingRect(const ZVComplexUnit& unit, int32_t& left, int32_t& right, int32_t& bottom,
                                 int32_t& top)
{
    const int32_t side = int32_t(SideOf(unit.GetClass()));
    ZVTileList ahead;
    ZVUUCollectTilesAhead(unit, ahead);
    // The list holds three tiles whatever the unit, so the last one exists.
    const ZVTilePoint far = ahead.back();
    left = std::min(unit.GetTileX(), far.x);
    bottom = std::min(unit.GetTileY(), far.y);
    // Both squares reach side - 1 tiles past their corner. A 2-wide building at (10, 10) facing
    // along y has its third tile at (10, 16), so the bounds are x 10..11 and y 10..17.
    right = std::max(unit.GetTileX(), far.x) + side - 1;
    top = std::max(unit.GetTileY(), far.y) + side - 1;
}

void ZVUUCollectUnitFootprintTiles(const ZVComplexUnit& unit, ZVTileList& list, bool clear, bool plainSquare)
{
    if (clear) list.clear();
    const ZVUnitClass* c = unit.GetClass();
    if (c != nullptr && c->mKind == 25) {
        // A gate: its chain, root first (bounded against a looped chain).
        const ZVComplexUnit* part = &unit;
        // Climbs to the root first, so that any part of the gate gives the same tiles in the same
        // order.
        for (uint32_t steps = 0; part->mLinkedParent.Get() != nullptr && steps < 1000; ++steps)
            part = part->mLinkedParent.Get();
        for (uint32_t steps = 0; part != nullptr && steps < 1000; ++steps) {
            // Adds without clearing, as clearing here would drop the tiles of the parts before.
            ZVUUCollectSquareTiles(SideOf(part->GetClass()), part->GetTileX(), part->GetTileY(), false, list);
            part = part->mLinkedChild.Get();
        }
        return;
    }
    if (c != nullptr && c->IsBuildingOfCategory1() && !plainSquare) {
        int32_t left = 0, right = 0, bottom = 0, top = 0;
        ZVUUGetBuildingBoundingRect(unit, left, right, bottom, top);
        for (int32_t i = left; i <= right; ++i)
            for (int32_t j = bottom; j <= top; ++j) list.emplace_back(i, j);
        return;
    }
    ZVUUCollectSquareTiles(SideOf(c), unit.GetTileX(), unit.GetTileY(), false, list);
}

void ZVUUCollectOccupiedTiles(const ZVComplexUnit& unit, ZVTileList& list)
{
    ZVUUCollectUnitFootprintTiles(unit, list, true, false);
}

void ZVUUCleanTileList(ZVTileList& list)
{
    // Off-map tiles go first, so that the corner test below compares only tiles that stay.
    list.erase(std::remove_if(list.begin(), list.end(), [](const ZVTilePoint& t) { return !IsOnMap(t); }), list.end());
    ZVTileList kept;
    kept.reserve(list.size());
    // Compares the last tile kept with the next one in the list, not with the direct predecessor.
    // The staircase (0,0) (1,0) (1,1) (2,1) (2,2) becomes (0,0) (1,1) (2,2). The first and last
    // tiles always stay.
    for (size_t i = 0; i < list.size(); ++i) {
        // The middle of three is a corner when the outer two touch diagonally.
        if (!kept.empty() && i + 1 < list.size()) {
            const ZVTilePoint& a = kept.back();
            const ZVTilePoint& c = list[i + 1];
            if (std::abs(c.x - a.x) == 1 && std::abs(c.y - a.y) == 1) continue;
        }
        kept.push_back(list[i]);
    }
    list.swap(kept);
}

void ZVUUCollectThinLineTiles(const ZVTilePoint& from, const ZVTilePoint& to, ZVTileList& list)
{
    list.clear();
    // This way out skips the cleaning, so the single tile is given back even when it lies off the
    // map.
    if (from == to) {
        list.push_back(from);
        return;
    }
    ZVUUCollectTilesOnLine(from.x, from.y, to.x, to.y, list, true, true);
    ZVUUCleanTileList(list);
    ZVUURemoveRepeatedTiles(list, ZVTilePoint(1000, 1000));
}

void ZVUUCollectTilesWithMargin(const ZVComplexUnit& unit, ZVTileList& list, float margin)
{
    if (unit.GetTileX() == -10000 || unit.GetTileY() == -10000) return;
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return;
    // The margin plays no part for these larger footprints.
    if (c->mTileSize >= 2) {
        ZVUUCollectUnitFootprintTiles(unit, list, false, false);
        return;
    }
    const float reach = c->GetRadius() + margin;
    GE3DPoint position;
    unit.GetPosition(position);
    if ((c->mMovementDomain & kzvDomainWater) != 0) {
        // Long hulls: the tiles along the facing, half the reach either way.
        GEVector facing;
        unit.mLocation.Apply(GEVector(0.0f, 1.0f, 0.0f), facing);
        facing.Normalize();
        // The facing has length 1 here, so the line's vector is as long as the reach. The points
        // at 0.5 and -0.5 then span one reach in all: a reach of 2 goes 1 forward and 1 back.
        const GE3DLine line(position, GEVector(facing.GetX() * reach, facing.GetY() * reach, facing.GetZ() * reach));
        GE3DPoint a, b;
        line.GetPointAt(0.5f, a);
        line.GetPointAt(-0.5f, b);
        const ZVTilePoint ta = ZVUUTileOfPoint(a.GetX(), a.GetY()), tb = ZVUUTileOfPoint(b.GetX(), b.GetY());
        if (ta == tb) {
            // A run from a tile to itself is that one tile.
            list.push_back(ta);
            return;
        }
        // Gathered apart and then appended, so the tiles the caller already had stay in front.
        ZVTileList run;
        ZVUUCollectTilesOnLine(ta.x, ta.y, tb.x, tb.y, run, true, false);
        list.insert(list.end(), run.begin(), run.end());
        return;
    }
    ZVUUCollectTilesInRadius(position.GetX(), position.GetY(), reach, list);
}
