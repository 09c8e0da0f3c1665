// A unit blocked on its way: a melee fighter close to its target first
// looks for a nearer enemy or steps once to the less crowded side; any
// other unit plans a short route around the obstacle at once and joins it
// to the rest of its waypoints. Two failed short routes in a row idle it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kStateIdle = 5000;
constexpr int32_t kStateFindNewResource = 4006;
constexpr int32_t kWoodResource = 3;
constexpr int32_t kBoundedWindow = 50;
constexpr int32_t kBlockedSide = std::numeric_limits<int32_t>::max();

ZVTilePoint TileOf(const GE3DPoint& p) { return ZVUUTileOfPoint(p.GetX(), p.GetY()); }

const RTSTile* TileAt(ZVTilePoint t)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || t.x < 0 || t.y < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(t.x), static_cast<unsigned long>(t.y));
}

int32_t UnitsOn(ZVTilePoint t)
{
    int32_t n = 0;
    if (const RTSTile* tile = TileAt(t))
        for (const RTSTUnitList* node = tile->GetUnitList(); node != nullptr && n < 1000000; node = node->mNext) ++n;
    return n;
}

// A tile is obstructed for the unit when the unit may not enter it.
bool IsTileObstructed(const ZVComplexUnit& unit, ZVTilePoint t) { return !ZVUUCanUnitEnterTile(t.x, t.y, &unit); }

// A step onto the tile is barred: the unit may not enter it, or it is a
// diagonal neighbour of the unit's tile with both corner tiles obstructed.
bool IsStepBarred(const ZVComplexUnit& unit, ZVTilePoint t)
{
    if (!ZVUUCanUnitEnterTile(t.x, t.y, &unit)) return true;
    const ZVTilePoint own(unit.GetTileX(), unit.GetTileY());
    if (std::abs(t.x - own.x) != 1 || std::abs(t.y - own.y) != 1) return false;
    return IsTileObstructed(unit, ZVTilePoint(t.x, own.y)) && IsTileObstructed(unit, ZVTilePoint(own.x, t.y));
}

// The side's count: blocked, or the units standing on its two tiles.
int32_t SideCount(const ZVComplexUnit& unit, const GE3DPoint& first, const GE3DPoint& second)
{
    const ZVTilePoint a = TileOf(first), b = TileOf(second);
    if (IsStepBarred(unit, a) || IsStepBarred(unit, b)) return kBlockedSide;
    return UnitsOn(a) + UnitsOn(b);
}

GE3DPoint Offset(const GE3DPoint& p, float dx, float dy) { return GE3DPoint(p.GetX() + dx, p.GetY() + dy, p.GetZ()); }

float DistanceSquared3D(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = a.GetX() - b.GetX(), dy = a.GetY() - b.GetY(), dz = a.GetZ() - b.GetZ();
    return dx * dx + dy * dy + dz * dz;
}

void AddPassTile(ZVComplexUnit& unit, ZVTilePoint t) { unit.mPassTiles.emplace_back(t.x, t.y); }

// The first unit on the tile that refuses to let the unit pass.
ZVComplexUnit* RefusingUnitOn(const ZVComplexUnit& unit, const RTSTile& tile)
{
    for (RTSTUnitList* node = tile.GetUnitList(); node != nullptr; node = node->mNext) {
        auto* simple = dynamic_cast<ZVUnit*>(node->mUnit);
        ZVComplexUnit* other = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (other != nullptr && other != &unit && !other->IsPassableFor(&unit)) return other;
    }
    return nullptr;
}

} // namespace

bool ZVUnitClass::TrySideStep(ZVComplexUnit& unit, ZVUnitGoal& current, ZVUGAttackUnit& real, const GE3DPoint& target)
{
    unit.ClearWaypoints();
    // A nearer enemy within reach is taken in place of the old target.
    if (ZVComplexUnit* old = real.GetTarget(); old != nullptr) {
        const bool wall = old->GetClass() != nullptr && old->GetClass()->mClassFlags.Test(26);
        if (wall || !current.IsCommanded()) {
            unit.RememberUnreachable(*old);
            const ZVFOFindNewTargetInMeleeRange screen(unit, *old);
            if (ZVUUFindNewTargetWithScreen(screen, real, unit, unit.GetTileX(), unit.GetTileY(), 1, wall, true)) {
                real.mSideStepCount = 0;
                return true;
            }
        }
    }
    unit.SetApproachUnit(nullptr);
    const float r = std::min(GetRadius(), 0.5f);
    const GE3DPoint& s = unit.GetPosition3D();
    const float px = -(target.GetY() - s.GetY()), py = target.GetX() - s.GetX();
    const float length = std::sqrt(px * px + py * py);
    // Standing on the target point there is no side to step to.
    if (!(length > 0.0f)) {
        real.mSideStepCount = 1;
        return false;
    }
    const float nx = px / length * 2.0f * r, ny = py / length * 2.0f * r;
    const int32_t left = SideCount(unit, Offset(s, nx, ny), Offset(target, nx, ny));
    const int32_t right = SideCount(unit, Offset(s, -nx, -ny), Offset(target, -nx, -ny));
    float sign = 0.0f;
    if (right < left && right != kBlockedSide) {
        sign = -1.0f;
    } else if (left != kBlockedSide) {
        sign = 1.0f;
    }
    if (sign == 0.0f) {
        // Both sides blocked: the goal counts as side-stepped and the unit
        // plans a short route instead.
        real.mSideStepCount = 1;
        return false;
    }
    unit.AddWaypoint(Offset(s, sign * nx, sign * ny), true);
    unit.AddWaypoint(Offset(target, sign * nx, sign * ny), true);
    current.SetRetryCount(current.GetRetryCount() + 8);
    real.mSideStepCount += 1;
    return true;
}

void ZVUnitClass::RepathAroundObstacle(ZVComplexUnit& unit)
{
    ZVUnitGoal* current = unit.GetCurrentGoal();
    ZVUnitGoal* realGoal = unit.mFirstRealGoal;
    if (current != nullptr && current->GetType() == kzvGoalAttackUnit && !current->IsCommanded()) unit.mFlags.Set(20);
    GE3DPoint target(0.0f, 0.0f, 0.0f);
    if (current != nullptr) current->GetTargetPoint(target);

    // The melee side-step. The count is reset only when another condition
    // fails, so a goal steps aside at most once until it takes a new target.
    auto* real = realGoal != nullptr && realGoal->GetType() == kzvGoalAttackUnit ? dynamic_cast<ZVUGAttackUnit*>(realGoal)
                                                                                 : nullptr;
    if (real != nullptr) {
        const float reach = 2.0f * GetRadius() + 5.0f;
        const bool applicable = current != nullptr && mIsFightingUnit != 0 && unit.mVelocity > 0.0f &&
                                target.GetX() > 0.1f && DistanceSquared3D(unit.GetPosition3D(), target) < reach * reach;
        if (!applicable) {
            real->mSideStepCount = 0;
        } else if (real->mSideStepCount == 0 && TrySideStep(unit, *current, *real, target)) {
            return;
        }
    }

    // The short route: toward the first waypoint, or the goal's route point.
    const bool water = (mMovementDomain & kzvDomainWater) != 0;
    GE3DPoint q = unit.GetPosition3D();
    if (!unit.mWaypoints.empty() && (!water || unit.mWaypoints.size() >= 3)) {
        q = unit.mWaypoints.front().mPoint;
    } else if (current != nullptr) {
        current->GetDestination(&unit, q);
    }
    const ZVTilePoint own(unit.GetTileX(), unit.GetTileY());
    const ZVTilePoint qTile = TileOf(q);
    if (qTile == own) {
        unit.mArrivedAtTarget = 1;
        unit.SetApproachUnit(nullptr);
        unit.mLocalPathStatus = 8;
        return;
    }

    unit.mPassTiles.clear();
    size_t k = 0;
    if (!unit.mWaypoints.empty()) {
        if ((mMovementDomain & (kzvDomainAir | kzvDomainWater)) != 0) {
            k = unit.mWaypoints.size() - 1;
            for (size_t i = 0; i < unit.mWaypoints.size(); ++i)
                if (DistanceSquared3D(unit.mWaypoints[i].mPoint, unit.GetPosition3D()) >= 36.0f) {
                    k = i;
                    break;
                }
        } else {
            k = std::min<size_t>(unit.mWaypoints.size() - 1, 7);
        }
    }
    if (ZVComplexUnit* around = unit.mApproachUnit.Get()) {
        const ZVUnitClass* ac = around->GetClass();
        if (ac != nullptr && ac->GetRadius() >= 2.0f) {
            ZVTileList covered;
            ZVUUCollectUnitFootprintTiles(*around, covered, true, false);
            for (const ZVTilePoint& t : covered) AddPassTile(unit, t);
        } else {
            AddPassTile(unit, ZVTilePoint(around->GetTileX(), around->GetTileY()));
        }
    }
    unit.SetApproachUnit(nullptr);

    // The tiles of the straight way (signed tile coordinates: a tile left of
    // or below the map stays off it).
    ZVTileList line;
    ZVUUCollectTilesOnLine(own.x, own.y, qTile.x, qTile.y, line, true, true);
    if (std::abs(qTile.x - own.x) == 1 && std::abs(qTile.y - own.y) == 1) {
        line.emplace_back(qTile.x, own.y);
        line.emplace_back(own.x, qTile.y);
    }
    if (unit.mWaypoints.size() > 1) line.push_back(TileOf(unit.mWaypoints.front().mPoint));
    const GE3DPoint searchTarget = unit.mWaypoints.empty() ? unit.GetPosition3D() : unit.mWaypoints[k].mPoint;
    const ZVTilePoint searchTile = TileOf(searchTarget);
    for (const ZVTilePoint& t : line)
        if (!(t == searchTile)) AddPassTile(unit, t);

    std::vector<GE3DPoint> path;
    if (const auto find = ZVGetCombatServices().mFindBoundedPath)
        find(unit, water, own.x, own.y, searchTile.x, searchTile.y, kBoundedWindow, path);

    if (path.size() >= 2 && TileOf(path.back()) == searchTile) {
        path.back() = searchTarget;
        const size_t first = TileOf(path.front()) == own ? 1 : 0;
        ZVPathManager::ExtendPathWithWaypoints(path, unit.mWaypoints);
        unit.ClearWaypoints();
        for (size_t i = first; i < path.size(); ++i) unit.AddWaypoint(path[i], true);
        unit.mArrivedAtTarget = 0;
        unit.mLocalPathStatus = 1;
        return;
    }
    if (!path.empty() && unit.mWaypoints.size() >= 2 &&
        TileOf(unit.mWaypoints[unit.mWaypoints.size() - 2].mPoint) == searchTile) {
        ZVPathManager::ExtendPathWithWaypoints(path, unit.mWaypoints);
        unit.ClearWaypoints();
        for (const GE3DPoint& p : path) unit.AddWaypoint(p, true);
        unit.mArrivedAtTarget = 0;
        unit.mLocalPathStatus = 1;
        return;
    }
    if (unit.mLocalPathStatus != 2) {
        unit.mLocalPathStatus = 2;
        return;
    }
    // The second failure in a row: the unit gives up the way.
    unit.SetApproachUnit(nullptr);
    unit.mVelocity = 0.0f;
    bool wood = false;
    if (const auto* gather = dynamic_cast<const ZVUGGather*>(current))
        if (const ZVUnit* resource = gather->GetResource(); resource != nullptr && resource->GetClass() != nullptr)
            wood = resource->GetClass()->mResourceType == kWoodResource;
    GoToState(unit, wood ? kStateFindNewResource : kStateIdle);
    unit.mLocalPathStatus = 0;
}

void ZVUnitClass::GetNextMoveWaypoint(ZVComplexUnit& unit)
{
    if ((mMovementDomain & kzvDomainLand) == 0 || unit.mWaypoints.size() < 2) return;
    const ZVTilePoint own(unit.GetTileX(), unit.GetTileY());
    const ZVTilePoint next = TileOf(unit.mWaypoints[1].mPoint);
    ZVComplexUnit* blocker = nullptr;
    if (const RTSTile* tile = TileAt(next)) blocker = RefusingUnitOn(unit, *tile);
    if (blocker == nullptr && std::abs(next.x - own.x) == 1 && std::abs(next.y - own.y) == 1) {
        // A diagonal step squeezes between its two side tiles.
        ZVComplexUnit* found = nullptr;
        int32_t blockedSides = 0;
        for (const ZVTilePoint side : {ZVTilePoint(own.x, next.y), ZVTilePoint(next.x, own.y)}) {
            const RTSTile* tile = TileAt(side);
            ZVComplexUnit* refusing = tile != nullptr ? RefusingUnitOn(unit, *tile) : nullptr;
            if (refusing != nullptr) found = refusing;
            if (tile == nullptr || refusing != nullptr) ++blockedSides;
        }
        if (blockedSides == 2) blocker = found;
    }
    if (blocker != nullptr) {
        unit.SetApproachUnit(blocker);
        unit.mLocalPathStatus = 2;
    }
    unit.PopWaypoint();
}
