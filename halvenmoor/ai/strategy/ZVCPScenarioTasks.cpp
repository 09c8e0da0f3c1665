// The scenario's attack and defend tasks of a computer player's combat
// manager.

#include <algorithm>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Ids come in with two spellings of "no unit", 0 and this value. UnitOf gives null for both, and
// AddTask takes both as a wish for an area task.
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;

// The cast also gives null for a unit that is not a ZVComplexUnit, so callers need one null test
// for a missing id, an id no longer found and a unit of another kind.
ZVComplexUnit* UnitOf(uint32_t id)
{
    return id == 0 || id == kNoUnit ? nullptr : dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
}

ZVAIArea* RegionOf(uint32_t id) { return id == 0 ? nullptr : gAIContinentManager.FindArea(id); }

// Continent 0 stands for no restriction, so the unit's tile is looked up only for a real continent
// number.
bool StandsOnContinent(const ZVComplexUnit& unit, uint16_t continent)
{
    return continent == 0 || gAIContinentManager.FindRegionIDAt(unit.GetTileX(), unit.GetTileY()) == continent;
}

// A rectangle area with the tiles asked for, on the continent (0: any) or
// with a tile on it.
bool AreaQualifies(const ZVAIArea& area, bool land, bool sea, uint16_t continent)
{
    const auto* rect = dynamic_cast<const ZVAIRectangleArea*>(&area);
    if (rect == nullptr || area.GetKind() != kzvAreaRectangle) return false;
    // One tile of a wanted sort is enough: with land and sea both asked for, an area of 1 land
    // tile and no water passes. With neither asked for, no area does.
    if (!((land && rect->mLandTiles >= 1) || (sea && rect->mWaterTiles >= 1))) return false;
    if (continent == 0 || rect->mContinentID == continent) return true;
    // The one width bounds both axes here and in OnMap, so the map is taken as square.
    const long width = gAIContinentManager.GetWidth();
    // An area whose main continent is another one still qualifies through a single tile. Both ends
    // of the rectangle are included, and y runs upwards from bottom to top. Tiles off the map are
    // skipped before the lookup.
    for (long x = rect->mRectangle.left; x <= rect->mRectangle.right; ++x)
        for (long y = rect->mRectangle.bottom; y <= rect->mRectangle.top; ++y)
            if (x >= 0 && y >= 0 && x < width && y < width && gAIContinentManager.FindRegionIDAt(x, y) == continent)
                return true;
    return false;
}

bool OnMap(const U2DPoint<long>& p)
{
    const long width = gAIContinentManager.GetWidth();
    return p.x >= 0 && p.y >= 0 && p.x < width && p.y < width;
}

} // namespace

// A real unit id makes a unit task and the area id is then ignored; otherwise the area id makes an
// area task. A full list drops the request silently. Equal tasks are not merged, so a target added
// twice has two entries in PickTask's draw.
void ZVCPCombatManager::AddTask(std::vector<ZVCPAGTask>& list, uint32_t unitID, uint32_t regionID)
{
    if (list.size() >= kzvcpMaxTasks) return;
    ZVCPAGTask task;
    ZVComplexUnit* unit = UnitOf(unitID);
    if (unitID == 0 || unitID == kNoUnit) {
        if (regionID == 0) return;
        // Without an enemy the task has no target player (0).
        const ZVPlayer* enemy = ZVCPIntelligence::PickRandomEnemyPlayer(mPlayer);
        task.mTargetPlayer = enemy != nullptr ? enemy->GetPlayerIndex() : 0;
        task.mCode = 1;
        // The area may not be found; the task then keeps the id with kind 0, and the next Purge
        // drops it.
        const ZVAIArea* region = RegionOf(regionID);
        task.mLocation.mRegionID = regionID;
        task.mLocation.mRegionKind = region != nullptr ? region->GetKind() : 0;
        task.mLocation.SetPointFromRegion();
    } else {
        if (unit != nullptr && unit->GetOwner() != nullptr) {
            task.mTargetPlayer = unit->GetOwner()->GetPlayerIndex();
            if (unit->GetOwner() == &mPlayer) task.mCode = 1;
        }
        task.mTargetUnitID = unit != nullptr ? unit->GetID() : 0;
        // The code is still 0 when the target belongs to somebody else, has no owner or was not
        // found. The player's own unit has code 1 by now.
        if (task.mCode == 0) task.mCode = 7;
    }
    task.mSubCode = 2;
    list.push_back(task);
}

void ZVCPCombatManager::AddAttackTask(uint32_t unitID, uint32_t regionID) { AddTask(mRecord.mAttackTasks, unitID, regionID); }
void ZVCPCombatManager::AddDefendTask(uint32_t unitID, uint32_t regionID) { AddTask(mRecord.mDefendTasks, unitID, regionID); }

namespace {

// A task stays while either target holds: its area is still found, or its unit is found with at
// least 1 hit point.
void Purge(std::vector<ZVCPAGTask>& list)
{
    // Walking from the back keeps the indices still to be visited valid after an erase.
    for (std::size_t i = list.size(); i-- > 0;) {
        const ZVCPAGTask& t = list[i];
        const ZVComplexUnit* unit = UnitOf(t.mTargetUnitID);
        if (RegionOf(t.mLocation.mRegionID) == nullptr && (unit == nullptr || unit->mHitPoints < 1))
            list.erase(list.begin() + std::ptrdiff_t(i));
    }
}

} // namespace

void ZVCPCombatManager::PurgeAttackTasks() { Purge(mRecord.mAttackTasks); }
void ZVCPCombatManager::PurgeDefendTasks() { Purge(mRecord.mDefendTasks); }

// Draws one of the tasks that fit and copies it to out with a fresh location. With no fitting task
// out is untouched, but it has already been written when the last map test returns false. The land
// and sea flags matter to area tasks only.
bool ZVCPCombatManager::PickTask(std::vector<ZVCPAGTask>& list, ZVCPAGTask& out, bool land, bool sea,
                                 uint16_t continent)
{
    // The purge has to come before the candidates are gathered, as they are pointers into this
    // list and an erase would leave them dangling.
    Purge(list);
    std::vector<const ZVCPAGTask*> candidates;
    for (auto t = list.rbegin(); t != list.rend(); ++t) {
        const ZVComplexUnit* unit = UnitOf(t->mTargetUnitID);
        if (unit != nullptr && unit->mHitPoints >= 1) {
            if (StandsOnContinent(*unit, continent)) candidates.push_back(&*t);
            // A living unit decides alone: when it stands on the wrong continent, the task's area
            // is not tried instead.
            continue;
        }
        const ZVAIArea* region = RegionOf(t->mLocation.mRegionID);
        if (region != nullptr && AreaQualifies(*region, land, sea, continent)) candidates.push_back(&*t);
    }
    if (candidates.empty()) return false;
    const int32_t n = int32_t(candidates.size());
    // Three candidates draw 0 to 2. Index 0 is the newest task, since the list was walked from the
    // back, and it is the one taken when no generator is installed.
    const int32_t index = std::clamp(ZVGetComputerPlayerServices().RandomBetween(0, n - 1), 0, n - 1);
    out = *candidates[std::size_t(index)];
    if (const ZVComplexUnit* unit = UnitOf(out.mTargetUnitID); unit != nullptr) {
        // The unit may have moved since the task was added, so its present tile is used.
        out.mLocation = ZVCPILocation(U2DPoint<long>(unit->GetTileX(), unit->GetTileY()));
    } else {
        out.mLocation.mPoint = U2DPoint<long>(0, 0);
        if (!OnMap(out.mLocation.mPoint)) out.mLocation.EnsureOnMap();
    }
    return OnMap(out.mLocation.mPoint) &&
           gAIContinentManager.FindContinentAt(out.mLocation.mPoint.x, out.mLocation.mPoint.y) != nullptr;
}

bool ZVCPCombatManager::PickAttackTask(ZVCPAGTask& out, bool land, bool sea, uint16_t continent)
{
    return PickTask(mRecord.mAttackTasks, out, land, sea, continent);
}

bool ZVCPCombatManager::PickDefendTask(ZVCPAGTask& out, bool land, bool sea, uint16_t continent)
{
    return PickTask(mRecord.mDefendTasks, out, land, sea, continent);
}

// Removes the newest matching task only and tells whether there was one; an equal, older task
// needs another call. With release set, the matching peer is told about the id.
bool ZVCPCombatManager::RemoveTask(std::vector<ZVCPAGTask>& list, uint32_t id, bool byUnit, bool release)
{
    if (byUnit ? id == kNoUnit : id == 0) return false;
    for (std::size_t i = list.size(); i-- > 0;) {
        const ZVCPAGTask& t = list[i];
        // A match by unit also needs the unit to be found still, while areas are compared by id
        // alone.
        const bool match = byUnit ? UnitOf(t.mTargetUnitID) != nullptr && t.mTargetUnitID == id
                                  : t.mLocation.mRegionID == id;
        if (!match) continue;
        list.erase(list.begin() + std::ptrdiff_t(i));
        // The erase has ended the life of t, so the peers get the caller's id. They run when the
        // task is already off the list.
        if (release && byUnit && mPeers.mReleaseUnitTargets) mPeers.mReleaseUnitTargets(id);
        if (release && !byUnit && mPeers.mReleaseAreaTargets) mPeers.mReleaseAreaTargets(id);
        return true;
    }
    return false;
}

bool ZVCPCombatManager::RemoveDefendTaskByUnit(uint32_t unitID, bool release)
{
    return RemoveTask(mRecord.mDefendTasks, unitID, true, release);
}

bool ZVCPCombatManager::RemoveDefendTaskByArea(uint32_t regionID, bool release)
{
    return RemoveTask(mRecord.mDefendTasks, regionID, false, release);
}

bool ZVCPCombatManager::RemoveAttackTaskByUnit(uint32_t unitID, bool release)
{
    return RemoveTask(mRecord.mAttackTasks, unitID, true, release);
}

bool ZVCPCombatManager::RemoveAttackTaskByArea(uint32_t regionID, bool release)
{
    return RemoveTask(mRecord.mAttackTasks, regionID, false, release);
}

// The area is judged first, and the unit counts only when no area is found. An area that is not a
// town fits either side, and a town without a player fits only the friendly one.
bool ZVCPCombatManager::IsTaskTargetOnSide(uint32_t regionID, uint32_t unitID, bool hostile) const
{
    // Every stance other than 0 counts as hostile.
    const auto isEnemy = [this](const RTSPlayer* o) { return mPlayer.GetStance(o->GetPlayerIndex()) != 0; };
    if (const ZVAIArea* region = RegionOf(regionID); region != nullptr) {
        const auto* town = dynamic_cast<const ZVTown*>(region);
        if (town == nullptr) return true;
        const RTSPlayer* o = town->GetPlayer();
        if (o == nullptr) return !hostile;
        if (hostile) return o != &mPlayer && isEnemy(o);
        return o == &mPlayer || !isEnemy(o);
    }
    const ZVComplexUnit* unit = UnitOf(unitID);
    if (unit == nullptr || unit->GetOwner() == nullptr) return false;
    const RTSPlayer* o = unit->GetOwner();
    if (hostile) return o != &mPlayer && isEnemy(o);
    // Units of player 0 always pass as friendly. If the stance towards player 0 is not 0, such a
    // unit passes the hostile test as well.
    return o == &mPlayer || !isEnemy(o) || o->GetPlayerIndex() == 0;
}

bool ZVCPCombatManager::AcceptsScenarioTask(uint32_t regionID, uint32_t unitID, int32_t requestKind,
                                            bool hasRequirements, bool hasUnits) const
{
    if (!hasRequirements && !hasUnits) return false;
    // Request kind 1 wants a friendly target, every other kind a hostile one.
    return IsTaskTargetOnSide(regionID, unitID, requestKind != 1);
}
