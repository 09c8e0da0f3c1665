#include "halvenmoor/orders/ZVUUWorkOrders.h"

#include <algorithm>
#include <initializer_list>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUBonusUnits.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

bool In(int32_t id, std::initializer_list<int32_t> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The bit must be below 32, as a wider shift of a 32-bit word is undefined.
bool Bit(uint32_t word, uint32_t bit) { return ((word >> bit) & 1u) != 0; }

} // namespace

ZVOneShotInterface& ZVGetOneShotInterface()
{
    static ZVOneShotInterface hooks;
    return hooks;
}

// Returns false only for a null player or an id without an effect; true does not mean that
// anything changed, for example when no anchor unit was found. The local flag gates sounds and
// graphs, not the changes to units and resources.
bool ZVUUExecuteImmediateOneShot(int32_t technologyId, RTSPlayer* player, ZVPlayerResources* resources, bool local)
{
    const ZVOneShotEffect effect = ZVUUGetOneShotEffect(technologyId);
    if (player == nullptr || effect == ZVOneShotEffect::None) return false;
    const ZVOneShotInterface& hooks = ZVGetOneShotInterface();
    switch (effect) {
    case ZVOneShotEffect::ResourcePooling:
        if (resources != nullptr) ZVUUPoolResources(*resources);
        break;
    case ZVOneShotEffect::FullHeal:
        // Buildings are left out, but units without a tile are healed too, unlike in the two walks
        // further down, which skip them.
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* unit = dynamic_cast<ZVComplexUnit*>(u);
            if (unit == nullptr || !unit->IsAlive() || unit->GetClass() == nullptr || unit->GetClass()->IsBuilding())
                continue;
            unit->mHitPoints = unit->GetMaxHitPoints();
        }
        if (local && hooks.mPlaySound != nullptr) hooks.mPlaySound(1169);
        break;
    case ZVOneShotEffect::BonusUnits:
        if (auto* game = dynamic_cast<ZVPlayer*>(player); game != nullptr && hooks.mBonusAnchorClass != nullptr) {
            // A negative id from the hook becomes class 0.
            const int32_t anchorClass = std::max(0, hooks.mBonusAnchorClass(*player));
            ZVUnitList anchors;
            ZVUUFindPlayerUnitsOfClass(anchorClass, *player, anchors, false, true);
            // Without an anchor there is no place to spawn near, so the units, the effect and the
            // sound are all left out.
            if (anchors.empty()) break;
            ZVComplexUnit& anchor = *anchors.front();
            ZVUUSpawnBonusUnitsNear(*game, anchor.GetTileX(), anchor.GetTileY(), true);
            if (hooks.mEventEffects != nullptr) hooks.mEventEffects(anchor, 136);
            if (local && hooks.mPlaySound != nullptr) hooks.mPlaySound(1298);
        }
        break;
    case ZVOneShotEffect::EconomyGraph:
    case ZVOneShotEffect::ArmyGraph:
        if (local && hooks.mShowGraph != nullptr) hooks.mShowGraph(effect);
        break;
    case ZVOneShotEffect::ProductionCheck: {
        bool dropped = false;
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* unit = dynamic_cast<ZVComplexUnit*>(u);
            if (unit == nullptr || !unit->IsAlive() || unit->GetTile() == nullptr) continue;
            // The call stands left of the || on purpose: with dropped first, the walk would stop
            // calling it after the first unit that dropped something.
            dropped = unit->DropUnbuildableProduction() || dropped;
        }
        // One refresh after the walk, however many units changed, and not tied to the local flag.
        if (dropped && hooks.mRefreshGameScreen != nullptr) hooks.mRefreshGameScreen();
        break;
    }
    case ZVOneShotEffect::StatRefresh:
        if (auto* game = dynamic_cast<ZVPlayer*>(player)) {
            for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                auto* unit = dynamic_cast<ZVComplexUnit*>(u);
                if (unit == nullptr || !unit->IsAlive() || unit->GetTile() == nullptr || unit->GetClass() == nullptr ||
                    unit->GetClass()->IsBuilding())
                    continue;
                // A unit whose class has no upgrade entry keeps its stats but still gets the event
                // effect.
                if (ZVUnitClassUpgrade* stats = game->GetUnitClassUpgrade(unit->GetClass()->mId)) unit->SetStats(stats);
                if (hooks.mEventEffects != nullptr) hooks.mEventEffects(*unit, 155);
            }
        }
        if (local && hooks.mPlaySound != nullptr) hooks.mPlaySound(1301);
        break;
    default:
        break;
    }
    return true;
}

// Gives the unit a goal at the building, either behind its present goals or at once. The guards
// come before the goal is allocated, so an early return leaves nothing behind.
void ZVUUSendToWork(ZVComplexUnit* building, ZVComplexUnit* unit, bool queue)
{
    if (building == nullptr || unit == nullptr || unit->GetClass() == nullptr) return;
    constexpr uint8_t kMovesOnWater = 4;
    // A mask test: a unit that can move on water is refused even if it also has other movement
    // bits.
    if ((unit->GetClass()->mMovementDomain & kMovesOnWater) != 0) return;
    constexpr int32_t kStateGatherAtBuilding = 8008, kStateBuildOrRepair = 8017;
    // Only a finished building at full hit points is worked at; a finished one at 300 of 500 gets
    // a build-or-repair goal instead.
    const bool worked = building->mConstructionComplete != 0 && building->mHitPoints >= building->GetMaxHitPoints();
    ZVUnitGoal* goal = worked ? static_cast<ZVUnitGoal*>(new ZVUGGather(building, nullptr, true, false))
                              : static_cast<ZVUnitGoal*>(new ZVUGBuildRepair(building->GetOwner(), building, true));
    // A queued goal leaves the unit's state alone, so what it is doing now goes on.
    if (queue) {
        unit->AppendGoal(goal, 0);
        return;
    }
    unit->AssignGoal(goal, false, 0);
    // Chosen by the same test as the goal, so that state and goal agree by the time the handler
    // runs.
    unit->SetState(worked ? kStateGatherAtBuilding : kStateBuildOrRepair);
    unit->RunStateHandler();
}

// The lists share no id, so the order of the tests does not matter; an id added to two lists would
// take the first effect. Unlisted ids give None, which makes ZVUUExecuteImmediateOneShot return
// false.
ZVOneShotEffect ZVUUGetOneShotEffect(int32_t id)
{
    if (In(id, {6918, 7325, 8147, 8201, 8211, 8217, 10183})) return ZVOneShotEffect::ResourcePooling;
    if (In(id, {6903, 7259, 8185, 9508, 10184})) return ZVOneShotEffect::ProductionCheck;
    if (In(id, {6365, 7217, 8156, 9518, 10220})) return ZVOneShotEffect::BonusUnits;
    if (In(id, {6430, 8187, 9496, 9661, 10216, 10333})) return ZVOneShotEffect::StatRefresh;
    if (In(id, {6366, 6388, 6524, 6533, 7231, 7234, 7273, 7276, 8159, 8196, 8197, 8203, 9409, 9621, 9624, 9628,
                9631, 10226, 10306, 10309, 10314, 10323}))
        return ZVOneShotEffect::FullHeal;
    if (In(id, {9487, 10211})) return ZVOneShotEffect::EconomyGraph;
    if (id == 9415) return ZVOneShotEffect::ArmyGraph;
    return ZVOneShotEffect::None;
}

void ZVUUPoolResources(ZVPlayerResources& r)
{
    // Summed in 64 bits, as several large 32-bit amounts could overflow an int32_t.
    int64_t sum = 0;
    for (int32_t n = 2; n <= 6; ++n) sum += r.GetResource(n);
    // The division drops the remainder: a sum of 1003 gives a share of 250.
    const auto share = int32_t(sum / 4);
    for (int32_t n = 2; n <= 5; ++n) r.SetResource(n, share);
}

// The list names the kinds that are refused, so a kind not mentioned here counts as affectable.
// Kind 1 depends on its class: it passes only with a maximum velocity other than 0. Dead units and
// units without a class fail.
bool ZVUUIsAffectableUnitKind(const ZVComplexUnit& u)
{
    if (u.mHitPoints < 1) return false;
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr) return false;
    if (In(c->mKind, {0, 2, 3, 9, 10, 11, 12, 19, 20, 24, 25, 29, 30})) return false;
    if (c->mKind == 1) return c->mMaxVelocity != 0.0f;
    return true;
}

// Classes 1074 and 1451 count as one, in either order; other ids match only themselves.
bool ZVUUSameOrTwinClass(int32_t a, int32_t b)
{
    return a == b || (a == 1074 && b == 1451) || (a == 1451 && b == 1074);
}

// True when one of five bit pairs is set in both w and m: 8 with 11, 9 with 12, 10 with 13, 15
// with 14, 19 with 20. Bit 10 of v switches off the second and fourth pair: w = 0x200 and m =
// 0x1000 match with v = 0 but not with v = 0x400.
bool ZVUUClassMatchesCargoMask(uint32_t m, uint32_t w, uint32_t v)
{
    const bool v10 = Bit(v, 10);
    return (Bit(w, 8) && Bit(m, 11)) || (!v10 && Bit(w, 9) && Bit(m, 12)) || (Bit(w, 10) && Bit(m, 13)) ||
           (!v10 && Bit(w, 15) && Bit(m, 14)) || (Bit(w, 19) && Bit(m, 20));
}

bool ZVUUMayWorkAtTile(const ZVComplexUnit& unit, const ZVComplexUnit& target, int32_t tileX, int32_t tileY)
{
    const ZVUnitClass* c = target.GetClass();
    // The class is checked for null here because the next line calls through it.
    if (!unit.GetIsValid() || !target.GetIsValid() || c == nullptr || c->mIsGatherable == 0) return false;
    return target.mResourceAmount > 0 && c->IsPointOnFootprint(tileX, tileY, target);
}

// Building and repairing come before gathering: the player's own building at 80 of 100 hit points
// gets a repair goal even if it holds resources. A target of another owner can only be gathered
// from. The goal is new and not yet given to the unit; null means there is no work.
ZVUnitGoal* ZVUUCreateWorkGoal(ZVComplexUnit& unit, ZVComplexUnit& target)
{
    const ZVUnitClass* c = target.GetClass();
    if (target.GetOwner() == unit.GetOwner() && c != nullptr && c->IsBuilding() && target.mHitPoints >= 1 &&
        (target.mConstructionComplete == 0 || target.mHitPoints < target.GetMaxHitPoints()))
        return new ZVUGBuildRepair(unit.GetOwner(), &target, false);
    if (target.mResourceAmount > 0) return new ZVUGGather(&target, nullptr, false, false);
    return nullptr;
}

bool ZVUUCanWorkAt(const ZVComplexUnit& unit, const ZVComplexUnit& target)
{
    // The player's own unfinished site on the map qualifies without holding resources; other
    // targets must pass the gathering test on their own tile.
    if (target.GetOwner() == unit.GetOwner() && target.GetTile() != nullptr && target.mConstructionComplete == 0 &&
        target.mCompletionCounted != 0 && target.mHitPoints >= 1)
        return true;
    return ZVUUMayWorkAtTile(unit, target, target.GetTileX(), target.GetTileY());
}

// The first match wins: building category 1, then the civilisation's own class, then the tile
// size. A class of size 3 outside the first two cases uses 307, one of size 5 uses 360.
const ZVUnitClassUpgrade* ZVUUGetProxyClassUpgrade(const ZVPlayer& player, const ZVUnitClass& unitClass)
{
    constexpr int32_t kCategoryOneBuildingProxy = 717, kCivProxy = 1941;
    constexpr uint32_t kCivProxyDefine = 38;
    int32_t proxy = 360;
    if (unitClass.IsBuildingOfCategory1()) {
        proxy = kCategoryOneBuildingProxy;
    } else if (const int32_t civ = player.GetCivSpecificUnitClassID(kCivProxyDefine);
               civ != 0 && civ == unitClass.mId) {
        proxy = kCivProxy;
    } else {
        switch (unitClass.mTileSize) {
        case 1: proxy = 310; break;
        case 2: proxy = 306; break;
        case 3:
        case 4: proxy = 307; break;
        default: proxy = 360; break;
        }
    }
    return player.GetUnitClassUpgrade(proxy);
}

int32_t ZVUUGetProxyClassUpgradeValue(const ZVPlayer& player, const ZVUnitClass& unitClass)
{
    const ZVUnitClassUpgrade* values = ZVUUGetProxyClassUpgrade(player, unitClass);
    // The lookup may find no upgrade for the chosen class; -1 reports that.
    return values != nullptr ? values->mGraphicEffect : -1;
}
