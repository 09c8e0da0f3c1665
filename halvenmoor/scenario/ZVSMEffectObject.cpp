// The Object family's kinds that act on the units of one scenario object
// (the target object): freeze and unfreeze, kill and remove, a new owner,
// the units' own names and a scripted animation.

#include <algorithm>

#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

ZVUnit* UnitOf(ZVScenarioManager& manager, uint32_t id) { return dynamic_cast<ZVUnit*>(manager.GetWorld().GetUnit(id)); }

ZVComplexUnit* FullUnitOf(ZVScenarioManager& manager, uint32_t id)
{
    ZVUnit* u = UnitOf(manager, id);
    return u != nullptr ? u->GetComplexUnit() : nullptr;
}

// The object's units as freezing and killing read them: refreshed unless
// the object is resolved, when it is dynamic or holds none.
std::vector<uint32_t> CurrentUnits(ZVScenarioManager& manager, ZVSMObject& object)
{
    std::vector<uint32_t> ids;
    object.GetUnits(ids);
    if (object.mResolved == 0 && (object.mDynamic != 0 || ids.empty())) {
        object.UpdateUnits(manager, false, true);
        object.GetUnits(ids);
    }
    return ids;
}

// The unit stands still: its goals stopped, an airplane circling, any
// other unit idle.
void StandStill(ZVComplexUnit& unit)
{
    unit.StopAllGoals();
    const ZVUnitClass* c = unit.GetClass();
    unit.SetState(c != nullptr && c->mKind == 3 ? 1008 : 5000);
}

bool IsAirUnit(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && (c->GetMovementDomainMask() & kzvDomainAir) != 0;
}

} // namespace

void ZVSMEffect::ExecuteObjectKind(ZVScenarioManager& manager, ZVSMObject* target, ZVSMObject*, ZVSMArea*)
{
    // The attribute kinds may name a unit of their own instead.
    if (target == nullptr && mObjectKind != kSetObjectAttribute && mObjectKind != kSetObjectClassAttribute) return;
    switch (mObjectKind) {
    case kFreeze:
    case kUnfreeze: {
        const bool freeze = mObjectKind == kFreeze;
        ZVSMAnimationManager* animations = manager.mAnimationManager.get();
        for (uint32_t id : CurrentUnits(manager, *target)) {
            ZVComplexUnit* unit = FullUnitOf(manager, id);
            if (unit == nullptr || unit->mHitPoints < 1 || IsAirUnit(*unit)) continue;
            // An animated unit takes the state once its animation lets it go.
            if (animations != nullptr && animations->IsUnitAnimated(id)) animations->mUnits[id].mWasFrozen = freeze ? 1 : 0;
            else if (freeze) unit->Freeze();
            else unit->Unfreeze();
        }
        break;
    }
    case kKill:
    case kRemove: {
        const bool kill = mObjectKind == kKill;
        for (uint32_t id : CurrentUnits(manager, *target)) {
            ZVUnit* unit = UnitOf(manager, id);
            if (unit == nullptr || unit->mHitPoints <= 0) continue;
            unit->Die(kill, !kill, false, false, 0);
            if (unit->GetComplexUnit() == nullptr && unit->GetOwner() != nullptr && !unit->GetIsQueuedForRemoval())
                unit->GetOwner()->QueueUnitRemoval(*unit, false);
        }
        break;
    }
    case kSetObjectOwner: {
        target->UpdateUnits(manager, false, true);
        std::vector<uint32_t> ids;
        target->GetUnits(ids);
        std::vector<ZVComplexUnit*> units;
        for (uint32_t id : ids) {
            ZVComplexUnit* unit = FullUnitOf(manager, id);
            if (unit != nullptr && unit->mHitPoints >= 1 && unit->mHolder.Get() == nullptr) units.push_back(unit);
        }
        // Units of classes without flag 53 first; each group by id, highest
        // first.
        auto last = [](const ZVComplexUnit* u) { return u->GetClass() != nullptr && u->GetClass()->mClassFlags.Test(53); };
        std::stable_sort(units.begin(), units.end(), [&](const ZVComplexUnit* a, const ZVComplexUnit* b) {
            if (last(a) != last(b)) return !last(a);
            return a->GetID() > b->GetID();
        });
        std::vector<uint32_t> order;
        for (const ZVComplexUnit* u : units) order.push_back(u->GetID());
        for (uint32_t id : order) {
            ZVComplexUnit* unit = FullUnitOf(manager, id);
            if (unit == nullptr || unit->mHitPoints < 1) continue;
            const int32_t owner = manager.GetPlayersOfSelector(mNewOwner, nullptr, true);
            if (owner > 0) ZVUUConvertUnit(unit, uint32_t(owner), false, 0, 0);
        }
        break;
    }
    case kSetObjectName: SetObjectClassName(manager, *target); break;
    case kSetObjectUnitName: {
        target->UpdateUnits(manager, false, true);
        std::vector<uint32_t> ids;
        target->GetUnits(ids);
        const UWideString name = manager.ExpandMarkers(mNewName);
        for (uint32_t id : ids) {
            ZVComplexUnit* unit = FullUnitOf(manager, id);
            if (unit == nullptr || unit->mHitPoints <= 0) continue;
            delete unit->mCustomName;
            unit->mCustomName = new UWideString(name);
            // Whether the name shows (19) and in which style (24).
            if (mOption5 != 0) unit->mFlags.Set(19);
            else unit->mFlags.Clear(19);
            if (mOption4 == 1) unit->mFlags.Set(24);
            else unit->mFlags.Clear(24);
        }
        break;
    }
    case kReplaceObject: {
        target->UpdateUnits(manager, false, true);
        ZVUnitClass* unitClass = ZVGetUnitClass(int32_t(mUnitClass));
        if (unitClass == nullptr) break;
        std::vector<uint32_t> ids;
        target->GetUnits(ids);
        for (uint32_t id : ids) {
            ZVComplexUnit* unit = FullUnitOf(manager, id);
            if (unit == nullptr || unit->mHitPoints <= 0 || unit->GetOwner() == nullptr) continue;
            StandStill(*unit);
            if (ZVComplexUnit* made = ZVUUReplaceUnit(unit, unit->GetOwner()->GetPlayerNumber(), unitClass)) StandStill(*made);
        }
        break;
    }
    case kCreateObject: CreateObjects(manager); break;
    case kObjectToObject: OrderObjectToObject(manager); break;
    case kObjectToArea: OrderObjectToArea(manager); break;
    case kSetObjectStance: SetObjectStance(manager, *target); break;
    case kSetMedal: SetMedal(manager, *target); break;
    case kSetObjectAttribute:
    case kSetObjectClassAttribute: SetObjectAttribute(manager, target); break;
    case kSetHeading: SetHeading(manager, *target); break;
    case kSetAnimation:
        if (manager.mAnimationManager != nullptr) manager.mAnimationManager->PlayAnimation(target, mMediaName, mAnimationSteps);
        break;
    default: break;
    }
}

void ZVSMEffect::SetObjectClassName(ZVScenarioManager& manager, ZVSMObject& object)
{
    // An object that finds its units anew is asked again; one that holds a
    // list keeps it.
    const bool tested = object.mAreaTest != ZVSMObject::kNoTest || object.mNearnessTest != ZVSMObject::kNoTest ||
                        object.mAttributeTest != ZVSMObject::kNoTest || object.mVisibilityTest != ZVSMObject::kNoTest ||
                        object.mStateTest != ZVSMObject::kNoTest || object.mSelectionTest != ZVSMObject::kNoTest;
    if (object.mResolved != 0 || object.mSourceObject != 0 || tested) object.UpdateUnits(manager, false, true);
    std::vector<uint32_t> ids;
    object.GetUnits(ids);
    const UWideString name = manager.ExpandMarkers(mNewName);
    auto rename = [&](RTSPlayer* owner, int32_t classId) {
        auto* player = dynamic_cast<ZVPlayer*>(owner);
        if (ZVUnitClassUpgrade* record = player != nullptr ? player->GetUnitClassUpgrade(classId) : nullptr)
            record->mCustomName = name;
    };
    if (!ids.empty()) {
        // The name of each unit's class as its owner knows it.
        for (uint32_t id : ids) {
            ZVUnit* unit = UnitOf(manager, id);
            if (unit == nullptr || unit->mHitPoints <= 0 || unit->GetClass() == nullptr) continue;
            rename(unit->GetOwner(), int32_t(unit->GetClass()->mId));
        }
    } else {
        // No units: the class the object stands for, for each of its players.
        std::vector<int32_t> players;
        manager.GetPlayersOfSelector(object.mOwners, &players, true);
        for (int32_t p : players) {
            const int32_t c = object.ChooseUnitClass(manager);
            if (c >= 0 && p >= 0) rename(manager.GetWorld().GetPlayer(uint32_t(p)), c);
        }
    }
}
