/*
 * Prices steps between path sub-sectors, decides which of them a route may enter, and tests single
 * tiles for a search that trees do not stop. The planner applies the goal's allowed kinds first; a
 * gate sub-sector outside them can still be entered when IsGateOpenFor finds it open for
 * mPlayerNumber. The pather works on tiles and leaves units other than trees and the mover to
 * IsPassableFor.
 */
#include "halvenmoor/pathing/ZVAIWallPlanningModifiers.h"

#include <vector>

#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {
constexpr std::int32_t kGateKind = 25;
constexpr std::int32_t kGateSubSectorKind = 14;
constexpr std::int32_t kGateShutState = 15001;
constexpr std::uint32_t kOpenTerrainClass = 10;
} // namespace

// A map set on the planner wins over the path manager's view. Both may be null, so callers check
// the result.
const ZVAITerrainView* ZVAIGPGModifierComputerPlayerWallPlanner::Map() const
{
    return mMap != nullptr ? mMap : gPathManager.GetTerrainView();
}

// Costs are 1 inside a sector, 10 to a sector in the same row or column and 14 across a corner,
// about 10 times the square root of 2. From indices (3,4) to (4,5) costs 14, to (4,4) 10. A
// missing sector on one side counts as a straight step.
std::uint32_t ZVAIGPGModifierComputerPlayerWallPlanner::GetEdgeCost(const ZVAIPathSubSector* from,
                                                                   const ZVAIPathSubSector* to)
{
    const ZVAIPathSector* a = from != nullptr ? from->mSector : nullptr;
    const ZVAIPathSector* b = to != nullptr ? to->mSector : nullptr;
    if (a == b) return 1;
    if (a == nullptr || b == nullptr) return 10;
    if (a->mXIndex == b->mXIndex) return 10;
    return a->mYIndex != b->mYIndex ? 14 : 10;
}

bool ZVAIGPGModifierComputerPlayerWallPlanner::IsSubSectorAllowed(const ZVAIPathSubSector* to,
                                                                  const ZVAIPathSubSector* from)
{
    if (to == nullptr) return false;
    if (mGoal == nullptr) return true;
    // If the goal allows the gate kind itself, the route enters by kinds alone and the gate's
    // state is not looked at.
    if (mGoal->IsKindAllowed(to->mKind)) return mGoal->CanEnterByKinds(to, from);
    if (to->mKind != kGateSubSectorKind || !IsGateOpenFor(to, mPlayerNumber)) return false;
    // An open gate is entered as an allowed kind: across a corner only
    // when a flanking sub-sector is of an allowed kind.
    if (from == nullptr || from == to) return true;
    std::vector<ZVAIPathSubSector::Pair> pairs;
    to->GetLinks(from->mID, pairs);
    if (pairs.empty()) return true;
    for (const ZVAIPathSubSector::Pair& p : pairs)
        if ((p.first != nullptr && mGoal->IsKindAllowed(p.first->mKind)) ||
            (p.second != nullptr && mGoal->IsKindAllowed(p.second->mKind)))
            return true;
    return false;
}

bool ZVAIGPGModifierComputerPlayerWallPlanner::IsGateOpenFor(const ZVAIPathSubSector* subSector,
                                                            std::int32_t player) const
{
    const ZVAITerrainView* map = Map();
    if (subSector == nullptr || map == nullptr) return true;
    const ZVComplexUnit* gate = nullptr;
    // Tiles are read from last to first, and the signed counter ends the loop cleanly on an empty
    // list, which then answers closed.
    for (long k = static_cast<long>(subSector->mTiles.Size()); k-- > 0;) {
        const U2DPoint<long> p = subSector->mTiles[k];
        if (p.x < 0 || p.y < 0) continue;
        const auto x = static_cast<std::uint32_t>(p.x), y = static_cast<std::uint32_t>(p.y);
        if (!map->HasTile(x, y)) continue;
        map->ForEachUnitOnTile(x, y, [&gate](const ZVComplexUnit& unit) {
            if (unit.GetClass() == nullptr || unit.GetClass()->mKind != kGateKind) return true;
            gate = &unit;
            return false;
        });
        // A tile without a gate, or with a destroyed one, answers open at once.
        if (gate == nullptr || gate->mHitPoints < 1) return true;
        const auto* owner = dynamic_cast<const ZVPlayer*>(gate->GetOwner());
        const bool own = owner != nullptr && static_cast<std::int32_t>(owner->GetPlayerNumber()) == player;
        // Stance 0 towards the player counts as friendly; the sign test keeps a negative player
        // from being cast to a huge index.
        const bool friendly = owner != nullptr && player >= 0 && owner->GetStance(static_cast<std::uint32_t>(player)) == 0;
        if (own || friendly) return gate->GetStateCode() != kGateShutState && gate->mGateLocked == 0;
        // An enemy's intact gate: the answer stays closed.
    }
    return false;
}

bool ZVAIGPGModifierComputerPlayerWallPather::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (mMap == nullptr || !mMap->HasTile(x, y) || mMap->IsEdgeTile(x, y)) return false;
    // Terrain type 10 skips PassesEdgeAndTerrain, which has to approve every other type.
    if (mMap->GetTerrainType(x, y) != kOpenTerrainClass && !PassesEdgeAndTerrain(x, y)) return false;
    const ZVComplexUnit* mover = GetMover();
    return mMap->ForEachUnitOnTile(x, y, [mover](const ZVComplexUnit& unit) {
        const ZVUnitClass* c = unit.GetClass();
        if (&unit == mover || (c != nullptr && c->mIsWood != 0)) return true;
        return unit.IsPassableFor(mover);
    });
}
