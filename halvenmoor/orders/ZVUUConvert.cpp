#include "halvenmoor/orders/ZVUUConvert.h"

#include <algorithm>
#include <vector>

#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kStatUnitsConverted = 5;
constexpr uint32_t kStatBuildingsLost = 1;
constexpr uint32_t kStatUnitsLost = 4;

// The old owner's living units of class flag 53 whose footprint meets the
// unit's tile grown by two tiles on every side (clamped at 0).
std::vector<ZVComplexUnit*> CollectFollowers(const ZVComplexUnit& unit, ZVPlayer& owner)
{
    std::vector<ZVComplexUnit*> found;
    const int32_t x0 = std::max(0, unit.GetTileX() - 2), y0 = std::max(0, unit.GetTileY() - 2);
    const int32_t x1 = unit.GetTileX() + 2, y1 = unit.GetTileY() + 2;
    for (RTSUnit* other = owner.GetFirstUnit(); other != nullptr; other = other->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(other);
        if (full == nullptr || full == &unit || full->mHitPoints <= 0 || full->GetClass() == nullptr) continue;
        if (!full->GetClass()->mClassFlags.Test(53)) continue;
        const int32_t side = std::max(1, full->GetClass()->mTileSize);
        const int32_t fx = full->GetTileX(), fy = full->GetTileY();
        if (fx + side - 1 < x0 || fx > x1 || fy + side - 1 < y0 || fy > y1) continue;
        if (std::find(found.begin(), found.end(), full) == found.end()) found.push_back(full);
    }
    return found;
}

bool IsBuildingKind(int32_t kind) { return kind == 2 || kind == 19 || kind == 24 || kind == 25 || kind == 29; }

} // namespace

ZVComplexUnit* ZVUUConvertUnit(ZVComplexUnit* unit, uint32_t newOwnerNumber, bool countStatistics, uint8_t effect,
                               uint8_t defineEntry34)
{
    (void)effect;
    (void)defineEntry34;
    if (unit == nullptr || newOwnerNumber > krtsMaxPlayerIndex) return nullptr;
    auto* newOwner = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(newOwnerNumber)));
    auto* oldOwner = dynamic_cast<ZVPlayer*>(unit->GetOwner());
    if (newOwner == nullptr || oldOwner == nullptr || oldOwner == newOwner) return nullptr;
    ZVUnitClass* unitClass = unit->GetClass();
    // A gate changes hands whole, through its middle unit (the last part of
    // its chain), which brings the other parts along: a part above it is
    // converted so, and the new unit in its place is the result.
    if (dynamic_cast<const ZVUCGate*>(unitClass) != nullptr && unit->mLinkedChild.Get() != nullptr) {
        ZVComplexUnit* middle = ZVUCGate::GetLastPart(*unit);
        int32_t index = -1;
        for (int32_t i = 0; i < 5 && middle != unit; ++i)
            if (ZVUCGate::GetPart(*middle, i) == unit) index = i;
        if (index >= 0 && middle->GetOwner() == oldOwner && dynamic_cast<const ZVUCGate*>(middle->GetClass()) != nullptr &&
            !middle->GetIsQueuedForRemoval()) {
            ZVComplexUnit* madeMiddle = ZVUUConvertUnit(middle, newOwnerNumber, countStatistics, effect, defineEntry34);
            return madeMiddle != nullptr ? ZVUCGate::GetPart(*madeMiddle, index) : nullptr;
        }
    }
    const bool takesFollowers = unitClass != nullptr && unitClass->mClassFlags.Test(55);
    std::vector<ZVComplexUnit*> followers;
    if (takesFollowers) followers = CollectFollowers(*unit, *oldOwner);
    for (ZVComplexUnit* f : followers) f->Reference();

    // The old owner lets go of the unit.
    if (oldOwner->GetSelectedObject() == unit) oldOwner->SetSelectedObject(nullptr, false);
    if (oldOwner->mSelection != nullptr) oldOwner->mSelection->RemoveUnit(unit);
    for (ZVSavedGroup* group : oldOwner->mSavedGroups)
        if (group != nullptr && group->ContainsUnit(unit)) group->RemoveUnit(unit);

    const int32_t classId = unitClass != nullptr ? unitClass->mId : -1;
    newOwner->AcquireUnitClassMedia(classId);
    ZVComplexUnit* made =
        ZVComplexUnit::Create(unitClass, unit->mLocation, newOwner, ZVComplexUnit::GetGoalQueueCountFor(unitClass));
    newOwner->ReleaseUnitClassMedia(classId);
    if (made == nullptr) {
        for (ZVComplexUnit* f : followers) f->ReleaseReference();
        return nullptr;
    }
    made->SetTilePosition(unit->GetTileX(), unit->GetTileY());
    made->mHitPoints = unit->mHitPoints > 0 ? unit->mHitPoints : made->GetMaxHitPoints();
    made->StopAllGoals();
    made->mProductionQueue.clear();
    const bool building = unitClass != nullptr && unitClass->IsBuilding();
    if (!building || made->mConstructionComplete == 0) {
        const int32_t state = unitClass != nullptr && unitClass->mKind == 3 ? 1008 : 5000;
        if (made->GetStateCode() != state) made->SetState(state);
    } else if (dynamic_cast<const ZVUCGate*>(unitClass) != nullptr) {
        // A gate keeps its doors' state.
        if (made->GetStateCode() != unit->GetStateCode()) made->SetState(unit->GetStateCode());
    } else if (made->GetStateCode() != 5000) {
        made->SetState(5000);
    }
    newOwner->AddUnit(*made, false);
    // A converted airport serves, and a converted aircraft weighs, for its
    // new owner.
    newOwner->JoinAirTrafficControl(*made);
    newOwner->CountAircraftWeight(*made, 1);
    made->ReleaseReference();
    // The new unit stands on its tiles and joins the world's list beside the
    // old one, so the steps update it.
    if (const RTSTile* tile = made->GetTile(); tile != nullptr && unitClass != nullptr && !tile->ContainsUnit(made))
        unitClass->AddToTile(*made);
    // The new owner sees from it (the old owner's sight goes with the old
    // unit's removal).
    made->RevealAtOwnTile();
    gWorld.QueueNewUnit(*made, unit);
    gWorld.ProcessNewUnits();
    // The new unit takes the zones its class gives (a hero's aura, a radar,
    // a building's capturable zone) at once, as a loaded game gives them to
    // it; the old unit's go with the old unit.
    made->ReevaluateZones(true);
    // The old unit leaves without dying: what it holds comes out (or dies
    // with it) as when a holder is replaced, still its old owner's.
    unit->SettleCargo(true);
    oldOwner->QueueUnitRemoval(*unit, false);
    // The last part of a chain tells its class, which may bring the other
    // parts along (a gate's middle unit).
    if (unit->mLinkedChild.Get() == nullptr && unitClass != nullptr) unitClass->OnUnitReplaced(*unit, *made);

    if (countStatistics) {
        newOwner->mStatistics.IncreaseStatistic(kStatUnitsConverted, 1);
        ZVUnitStatisticFacts facts;
        if (unitClass != nullptr) {
            facts.mClassKind = unitClass->mKind;
            facts.mTypeCode = unitClass->mTypeCode;
            facts.mMoves = unitClass->mMovementDomain != 0;
        }
        facts.mInOwnerList = true;
        if (const uint32_t stat = ZVGetUnitStatisticID(facts); stat != 0) {
            oldOwner->mStatistics.DecreaseStatistic(stat, 1);
            newOwner->mStatistics.IncreaseStatistic(stat, 1);
        }
        const bool buildingKind = unitClass != nullptr && IsBuildingKind(unitClass->mKind);
        oldOwner->mStatistics.IncreaseStatistic(buildingKind ? kStatBuildingsLost : kStatUnitsLost, 1);
    }
    for (size_t i = followers.size(); i-- > 0;) {
        ZVComplexUnit* f = followers[i];
        if (f->mHitPoints > 0 && f->GetOwner() != newOwner && !f->GetIsQueuedForRemoval())
            ZVUUConvertUnit(f, newOwnerNumber, countStatistics, 1, 0);
        f->ReleaseReference();
    }
    return made;
}
