/*
 * Works out where an attacker stands off from its target, whether walls or high ground stop a line
 * between two tiles, and how a unit is put at a new place. Both line checks share one walk: each
 * hands WalkLine a test for a single tile, and that test compares a height with the wall or ground
 * there through ZVUUIsTileWallAbove. The map is read from the shared unit services, and a missing
 * map counts as having no tiles. Results leave through reference parameters as well as the return
 * value.
 */
#include "halvenmoor/orders/ZVUUAttackGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

GE3DPoint ZVUUStandoffPoint(const GE3DPoint& from, const GE3DPoint& target, float range)
{
    const float dx = from.GetX() - target.GetX();
    const float dy = from.GetY() - target.GetY();
    const float dz = from.GetZ() - target.GetZ();
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negated test so that a NaN length is caught too; it would slip past "length <=
    // 0".
    if (!(length > 0.0f) || !std::isfinite(length)) return from;
    // From (10, 0, 0) to a target at the origin with range 5 the scale is 0.45 and the point (4.5,
    // 0, 0). From distance 2 the scale is 2.25 and the point is the same, now farther out than the
    // unit itself.
    const float scale = 0.9f * range / length;
    return GE3DPoint(target.GetX() + dx * scale, target.GetY() + dy * scale, target.GetZ() + dz * scale);
}

void ZVUUGetAttackStandoffPoint(const ZVComplexUnit& unit, const GE3DPoint& target, GE3DPoint& out)
{
    GE3DPoint position;
    unit.GetPosition(position);
    out = ZVUUStandoffPoint(position, target, unit.GetRange());
}

bool ZVUUGetCalamityStandoffPoint(const ZVComplexUnit& unit, GE3DPoint& out)
{
    const auto* goal = dynamic_cast<const ZVUGCastCalamity*>(unit.GetCurrentGoal());
    if (goal == nullptr) return false;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(goal->GetCalamityType());
    const GE3DPoint target = goal->GetTarget() != nullptr ? goal->GetTarget()->GetPosition3D() : goal->GetPoint();
    GE3DPoint position;
    unit.GetPosition(position);
    // Without a calamity class the range is 0, so the scale is 0 and the point is the target point
    // itself.
    out = ZVUUStandoffPoint(position, target, c != nullptr ? c->mRange : 0.0f);
    return true;
}

namespace {

constexpr uint32_t kWallFlag = 26;
constexpr uint32_t kNeverBlockedFlag = 33;
// The height of a wall or gate whose model gives none.
constexpr float kDefaultWallHeight = 1.2f;

RTSTile* MapTile(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    // Negative coordinates are turned away before the cast, which would wrap them to huge unsigned
    // values.
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

float HitPointShare(const ZVComplexUnit& unit)
{
    const int32_t most = unit.GetMaxHitPoints();
    return most > 0 ? float(unit.mHitPoints) / float(most) : 1.0f;
}

// A diagonal step from (px, py) to (nx, ny) is blocked when both corner
// tiles are; (x, y) becomes the first corner when it is.
template <typename Blocked>
bool CornersBlocked(int32_t px, int32_t py, int32_t nx, int32_t ny, Blocked blocked, int32_t& x, int32_t& y)
{
    // Both corners are tested even when the first is open, because the callers' tests also note
    // the wall they come across.
    const bool first = blocked(nx, py);
    const bool second = blocked(px, ny);
    x = first && second ? nx : px;
    y = first && second ? py : ny;
    return first && second;
}

// The thin line from the first tile to the second, each step tested; the
// last step to the second tile only through its corners.
template <typename Blocked>
bool WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Blocked blocked, int32_t& x, int32_t& y)
{
    // The test is given the step's index in this line and whether the tile is a corner, so a
    // caller can use a different height for each step. The last step to the second tile passes
    // line.size() as its index.
    ZVTileList line;
    ZVUUCollectTilesOnLine(x0, y0, x1, y1, line, false, true);
    int32_t px = x0, py = y0;
    x = x0;
    y = y0;
    for (size_t i = 0; i < line.size(); ++i) {
        const ZVTilePoint& t = line[i];
        if (std::abs(t.x - px) == 1 && std::abs(t.y - py) == 1) {
            if (CornersBlocked(px, py, t.x, t.y, [&](int32_t cx, int32_t cy) { return blocked(cx, cy, i, true); }, x,
                               y))
                return true;
        }
        // Set before the test, so that a blocking tile is the one reported.
        x = t.x;
        y = t.y;
        if (blocked(t.x, t.y, i, false)) return true;
        px = t.x;
        py = t.y;
    }
    if (std::abs(x1 - px) == 1 && std::abs(y1 - py) == 1)
        return CornersBlocked(px, py, x1, y1,
                              [&](int32_t cx, int32_t cy) { return blocked(cx, cy, line.size(), true); }, x, y);
    return false;
}

} // namespace

bool ZVUUIsTileWallAbove(int32_t x, int32_t y, float height, ZVUnit*& wall, bool wallsOnly)
{
    wall = nullptr;
    const RTSTile* tile = MapTile(x, y);
    if (tile == nullptr) return false;
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(x, y, units, true);
    ZVComplexUnit* found = nullptr;
    for (ZVComplexUnit* u : units) {
        const ZVUnitClass* c = u->GetClass();
        if (c == nullptr || !c->mClassFlags.Test(kWallFlag) || u->IsPassableFor(nullptr)) continue;
        found = u;
        break;
    }
    const float ground = tile->GetElevation();
    if (found == nullptr) return !wallsOnly && ground > height;
    wall = found;
    float wallHeight = 1.0f;
    if (!wallsOnly) {
        wallHeight = kDefaultWallHeight;
        // On ground 2.0 an unfinished wall with half its hit points reaches 2.0 + 0.6: it blocks a
        // line at height 2.5 but not one at 2.7.
        if (found->mConstructionComplete == 0) wallHeight *= HitPointShare(*found);
    }
    return ground + wallHeight > height;
}

bool ZVUUFindWallBetweenTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ZVUnit*& wall, int32_t& x, int32_t& y)
{
    wall = nullptr;
    x = y = 0;
    const RTSTile* first = MapTile(x0, y0);
    if (first == nullptr || MapTile(x1, y1) == nullptr) return false;
    // The whole line is judged at the first tile's ground height. With that at 3.0, a wall
    // standing on ground 2.0 only reaches 3.0, which is not above it, and does not block.
    const float height = first->GetElevation();
    auto blocked = [&](int32_t tx, int32_t ty, size_t, bool) {
        ZVUnit* found = nullptr;
        const bool above = ZVUUIsTileWallAbove(tx, ty, height, found, true);
        // Noted even when the wall is too low to block, so the caller can get a wall together with
        // the answer false.
        if (found != nullptr) wall = found;
        return above;
    };
    return WalkLine(x0, y0, x1, y1, blocked, x, y);
}

bool ZVUUFindLineOfFireBlock(const ZVComplexUnit& attacker, const ZVComplexUnit& target, ZVUnit*& wall, int32_t& x,
                             int32_t& y, bool aimsAtPositions)
{
    wall = nullptr;
    x = y = 0;
    const ZVComplexUnit* from = attacker.mHolder.Get() != nullptr ? attacker.mHolder.Get() : &attacker;
    const int32_t x0 = from->GetTileX(), y0 = from->GetTileY();
    const int32_t x1 = target.GetTileX(), y1 = target.GetTileY();
    const ZVUnitClass* c = attacker.GetClass();
    if ((c != nullptr && c->mClassFlags.Test(kNeverBlockedFlag)) || std::abs(x1 - x0) + std::abs(y1 - y0) < 2 ||
        target.mHitPoints < 1)
        return false;
    GE3DPoint start, end;
    attacker.GetPosition(start);
    target.GetPosition(end);
    ZVTileList line;
    // Must be collected with the same arguments as in WalkLine: the indexes handed to the test
    // below refer to that walk, and the slope is spread over this line's length.
    ZVUUCollectTilesOnLine(x0, y0, x1, y1, line, false, true);
    const float n = float(line.size());
    // With 3 tiles between, a start height of 1 and an end height of 5, the slope is 1 and the
    // tiles are tested at heights 2, 3 and 4. The corners before the first tile are tested at 1.5.
    const float slope = aimsAtPositions || line.empty() ? 0.0f : (end.GetZ() - start.GetZ()) / (n + 1.0f);
    auto blocked = [&](int32_t tx, int32_t ty, size_t index, bool corner) {
        // Tile i (from 1) at start + i x slope; corners half a step lower.
        float height = start.GetZ() + float(index + 1) * slope;
        if (corner) height -= slope * 0.5f;
        // The corners of the last step use the height of the last tile on the line, without the
        // half step down.
        if (index >= line.size()) height = start.GetZ() + n * slope;
        ZVUnit* found = nullptr;
        const bool above = ZVUUIsTileWallAbove(tx, ty, height, found, aimsAtPositions);
        if (found != nullptr) wall = found;
        return above;
    };
    return WalkLine(x0, y0, x1, y1, blocked, x, y);
}

void ZVUUSetUnitTransformation(const GETransformation& transformation, ZVComplexUnit& unit, int32_t& tileX,
                               int32_t& tileY)
{
    const float x = transformation.GetX(), y = transformation.GetY();
    // A position that is no number, or beyond any map, leaves the unit where it is.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1.0e6f || std::fabs(y) > 1.0e6f) {
        tileX = unit.GetTileX();
        tileY = unit.GetTileY();
        return;
    }
    // Tiles are centred on whole coordinates: 3.4 belongs to tile 3 and 3.5 to tile 4.
    tileX = int32_t(std::floor(x + 0.5f));
    tileY = int32_t(std::floor(y + 0.5f));
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || MapTile(tileX, tileY) != nullptr) {
        unit.SetTransformation(transformation, true);
        return;
    }
    long cx = 0, cy = 0;
    map->GetTerrainMesh()->GetClosestTile(GE3DPoint(x, y, 0.0f), cx, cy);
    tileX = int32_t(cx);
    tileY = int32_t(cy);
    // The location is written directly here, and MoveOnMap then gets the closest tile along with
    // the position's own x and y.
    unit.mLocation = transformation;
    unit.MoveOnMap(tileX, tileY, x, y, -10000.0f, true);
}

ZVTagPointHooks& ZVGetTagPointHooks()
{
    static ZVTagPointHooks hooks;
    return hooks;
}

bool ZVUUGetTagPointWorldPosition(const ZVComplexUnit* unit, uint32_t key, uint32_t index, GE3DPoint& out)
{
    if (unit == nullptr) return false;
    // Filled in before the hook runs, so the caller has a usable point even when the answer is
    // false. A null unit leaves the point untouched.
    out = unit->GetPosition3D();
    const auto hook = ZVGetTagPointHooks().mTagPoint;
    return hook != nullptr && hook(*unit, key, index, out);
}

void ZVUUSinkUnfinishedBuilding(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || unit.mConstructionComplete != 0) return;
    const int32_t most = unit.GetMaxHitPoints();
    if (most <= 0) return;
    const float share = std::clamp(float(unit.mHitPoints) / float(most), 0.0f, 1.0f);
    const float height = c->mModelHeight * unit.mModelScale;
    GETransformation t = unit.mLocation;
    // At 25 of 100 hit points a model 4 high is lowered by 3. The drop is taken from the unit's
    // present height, not from the ground, so it adds to any earlier lowering still in the
    // location.
    t.SetPosition(t.GetX(), t.GetY(), t.GetZ() - (1.0f - share) * height);
    unit.SetTransformation(t, true);
}
