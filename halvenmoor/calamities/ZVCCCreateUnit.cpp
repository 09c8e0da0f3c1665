/*
 * Creates a finished unit at the target location and clears other units off the ground it takes.
 * Update makes it on the first pass that finds no target unit, then only counts time.
 * CreateCalamityUnit stores the new unit as that target unit, which keeps a second from being
 * made. PushUnitsOffSite then tries, for each unit that may be pushed, a later waypoint outside
 * the site, and failing that a free tile of the ring around it.
 */
#include "halvenmoor/calamities/ZVCCCreateUnit.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcalamity::TileAt;

void MoveUnitTo(ZVComplexUnit& unit, float x, float y, float z)
{
    // A copy of the whole transformation, so that only the position changes and the unit keeps its
    // facing.
    GETransformation where = unit.mLocation;
    where.SetPosition(x, y, z);
    unit.SetTransformation(where, true);
}

} // namespace

// The loop does not stop at the first free tile: the last one in the list wins, so callers must
// put the preferred tiles at the end. When none is free it returns false and the unit is not
// moved.
bool ZVCCCreateUnit::MoveToLastFreeTile(ZVComplexUnit& unit, const ZVTileList& tiles)
{
    const ZVTilePoint* spot = nullptr;
    for (const ZVTilePoint& t : tiles) {
        ZVUnitList there;
        if (TileAt(t.x, t.y) == nullptr || ZVUUCollectUnitsOnTile(t.x, t.y, there, true) != 0 ||
            !ZVUUCanUnitEnterTile(t.x, t.y, &unit))
            continue;
        spot = &t;
    }
    if (spot == nullptr) return false;
    // No null check is needed here, since a spot is only taken once TileAt has given a tile for
    // it.
    MoveUnitTo(unit, float(spot->x), float(spot->y), TileAt(spot->x, spot->y)->GetElevation());
    return true;
}

// Tells which units may be shoved aside. The listed class kinds never are, and kind 1 only if its
// class has a speed, so one that cannot move stays where it is.
bool ZVCCCreateUnit::IsPushable(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (unit.mHitPoints <= 0 || c == nullptr) return false;
    switch (c->mKind) {
    case 0: case 2: case 3: case 9: case 10: case 11: case 12: case 19: case 20: case 24: case 25: case 29: case 30:
        return false;
    case 1: return c->mMaxVelocity != 0.0f;
    default: return true;
    }
}

void ZVCCCreateUnit::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mUnitClassId = record.mUnitClass;
    DropSoundRowsZero();
}

int32_t ZVCCCreateUnit::Update(ZVCalamity& calamity, float dt)
{
    calamity.mElapsedTime += dt;
    // Creation comes before the time check, so even a calamity whose first step uses up its time
    // gets its unit. A failed creation is tried again at the next update.
    if (calamity.GetTargetUnit() == nullptr) CreateCalamityUnit(calamity);
    return calamity.mElapsedTime >= mDurationMs ? kzvCalamityFinished : 0;
}

bool ZVCCCreateUnit::CreateCalamityUnit(ZVCalamity& calamity) const
{
    const GE3DPoint& at = calamity.mTargetLocation;
    // Rounds to the nearest tile, halves upwards: 12.4 gives 12 and 12.5 gives 13. The floor
    // matters below zero, where a bare cast would turn -0.1 into 0 and not -1.
    const int32_t x = int32_t(std::floor(at.GetX() + 0.5f)), y = int32_t(std::floor(at.GetY() + 0.5f));
    // The unit belongs to player 0, not to the casting player.
    ZVComplexUnit* unit = ZVUUCreateUnit(gWorld.GetPlayer(0), mUnitClassId, x, y, false, 0.0f);
    if (unit == nullptr) return false;
    unit->mConstructionComplete = 1;
    unit->SetHitPoints(unit->GetMaxHitPoints(), true);
    unit->CreateEvent(kAppearEvent, 0, nullptr, false, false);
    if (unit->GetClass() != nullptr) PushUnitsOffSite(*unit->GetClass(), x, y, unit);
    calamity.SetTargetUnit(unit);
    // Heard by the casting player alone.
    ZVCalamity::PlaySoundOnce(SoundObject(0), nullptr, ZVCalamity::PlayerBit(calamity.mPlayerNumber));
    return true;
}

void ZVCCCreateUnit::PushUnitsOffSite(const ZVUnitClass& unitClass, int32_t x, int32_t y, const ZVComplexUnit* made)
{
    // An even size has no middle tile, so the extra one lies on the low side. Around x = 10, size
    // 3 covers 9 to 11 and size 4 covers 8 to 11. A size below 1 counts as 1.
    const int32_t s = std::max(1, unitClass.mTileSize), h = s / 2, e = s % 2 == 0 ? 1 : 0;
    const int32_t x0 = x - h, y0 = y - h, x1 = x + h - e, y1 = y + h - e;
    auto inside = [&](float px, float py) {
        const int32_t tx = int32_t(std::floor(px + 0.5f)), ty = int32_t(std::floor(py + 0.5f));
        return tx >= x0 && tx <= x1 && ty >= y0 && ty <= y1;
    };
    ZVTileList site;
    for (int32_t i = x0; i <= x1; ++i)
        for (int32_t j = y0; j <= y1; ++j) site.emplace_back(i, j);
    ZVUnitList units;
    // Gathered before anything moves, and each unit once even if it stands on several tiles of the
    // site.
    ZVUUCollectUnitsOnTilesUnique(site, units);
    // The ring, farthest from the far corner first: the unit ends on the
    // last free tile, the nearest.
    ZVTileList ring;
    ZVUUAppendTilesAroundSquareWithCorners(true, x0, y0, s, ring, false);
    // The corner with the highest x and lowest y. For a size 3 site around (10, 10) it is (11, 9),
    // so ring tile (12, 9) at distance 1 sorts after (8, 9) at distance 9 and is preferred.
    const int32_t rx = x0 + s - 1, ry = y0;
    auto distance = [&](const ZVTilePoint& t) { return int64_t(t.x - rx) * (t.x - rx) + int64_t(t.y - ry) * (t.y - ry); };
    std::stable_sort(ring.begin(), ring.end(),
                     [&](const ZVTilePoint& a, const ZVTilePoint& b) { return distance(a) > distance(b); });
    for (ZVComplexUnit* unit : units) {
        if (unit == made || !IsPushable(*unit)) continue;
        bool moved = false;
        while (!unit->mWaypoints.empty()) {
            // The waypoint at hand is dropped untried. The unit is then put straight onto the
            // first later one outside the site and keeps the rest of its path.
            unit->PopWaypoint();
            if (unit->mWaypoints.empty()) break;
            const GE3DPoint next = unit->mWaypoints.front().mPoint;
            if (inside(next.GetX(), next.GetY())) continue;
            MoveUnitTo(*unit, next.GetX(), next.GetY(), next.GetZ());
            moved = true;
            break;
        }
        if (moved) continue;
        // A unit with no free ring tile stays on the site, and its state is left alone.
        if (!MoveToLastFreeTile(*unit, ring)) continue;
        unit->ClearWaypoints();
        unit->SetState(5000);
    }
}
