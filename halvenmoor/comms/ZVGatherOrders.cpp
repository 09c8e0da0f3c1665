// The bodies of the gathering and farming orders: the selected citizens
// gather a resource, deliver what they carry, work the free farms around a
// building, or go back to the place they last worked. Like every order they
// act on the sender's own living units only.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVWorkOrders.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUFarms.h"
#include "halvenmoor/orders/ZVUUUnitHelpers.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kStatePrepareToMove = 8000;
constexpr int32_t kStateMoveToWaitingArea = 4023;
constexpr int32_t kStateMoveToStorage = 8009;
constexpr int32_t kLandCitizenKind = 6, kNavalCitizenKind = 22;

ZVPlayerOrders* OrdersOf(ZVMessageCall& call) { return call.mExecution.GetPlayerOrders(call.mSenderNumber); }

ZVComplexUnit* FindUnit(const ZVWorld& world, uint32_t id)
{
    return dynamic_cast<ZVComplexUnit*>(world.GetUnit(id));
}

bool IsCitizen(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && (c->mKind == kLandCitizenKind || c->mKind == kNavalCitizenKind);
}

// A farm works for the citizen: its class grows crops.
bool IsFarm(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->mClassFlags.Test(53); }

// A moving group of every orderable member of the selection, in formation
// order, in the player's list from the start.
ZVActiveGroup* StartGatherersGroup(ZVPlayerOrders& orders)
{
    ZVGroup* source = orders.MakeOrderableSource();
    auto* group = new ZVActiveGroup(orders.GetOwner());
    group->AssignUnits(*source, 0, 0, kzvGoalGather);
    source->RemoveAllUnits();
    source->Dereference();
    orders.AdoptGroup(group);
    return group;
}

// Whether the storage takes the resource kind from the citizen: a living,
// finished drop-off of the citizen's player that takes that kind.
bool CanTakeResource(const ZVComplexUnit& storage, const ZVComplexUnit& citizen, int32_t kind)
{
    const ZVUnitClass* c = storage.GetClass();
    if (c == nullptr || storage.mHitPoints <= 0 || storage.mConstructionComplete == 0 ||
        storage.GetOwner() != citizen.GetOwner())
        return false;
    return c->mResourceType == 1 || (kind != 0 && c->mResourceType == kind);
}

void GatherResource(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMGatherResource&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    // Trees, mines and bushes are simple units, animals full ones.
    auto* resource = dynamic_cast<ZVUnit*>(call.mWorld.GetUnit(order.mUnitID));
    if (orders == nullptr || resource == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    if (resource->mResourceAmount <= 0 || ZVUUIsOnMiningBuilding(*resource)) return;
    ZVActiveGroup* group = StartGatherersGroup(*orders);
    group->SetQueueOrder(order.mQueue != 0);
    group->SplitOffNonGatherers(*resource);
    orders->AdoptNewGroups();
    if (group->GetUnitCount() == 0) return;
    if (order.mQueue == 0) {
        group->ClearMemberBuildQueues();
        group->ClearGoal();
    }
    group->SetGoal(new ZVUGGather(resource, nullptr, true, false), order.mQueue != 0);
    group->SetAction(kzvActionGather);
    group->IssueGoal();
    ZVAcknowledgeWorkOrder(call, *group);
}

void DropoffResource(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMDropoffResource&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* site = FindUnit(call.mWorld, order.mUnitID);
    if (orders == nullptr || site == nullptr || site->mHitPoints <= 0 || orders->GetSelection().GetUnitCount() == 0)
        return;
    ZVActiveGroup* group = StartGatherersGroup(*orders);
    group->SplitOffNonCitizens(site->GetTileX(), site->GetTileY());
    orders->AdoptNewGroups();
    if (group->GetUnitCount() == 0) return;
    group->SetGoal(new ZVUGGather(nullptr, site, true, false), false);
    group->SetAction(kzvActionDropoff);
    group->IssueGoal();
    ZVAcknowledgeWorkOrder(call, *group);
}

// The farm the citizen works now: its order is a gather goal on a farm.
ZVComplexUnit* WorkedFarm(const ZVComplexUnit& unit)
{
    const auto* gather = dynamic_cast<const ZVUGGather*>(unit.GetFirstRealGoal());
    ZVComplexUnit* farm = gather != nullptr && gather->GetResource() != nullptr ? gather->GetResource()->GetComplexUnit() : nullptr;
    return farm != nullptr && farm->mHitPoints > 0 && IsFarm(*farm) ? farm : nullptr;
}

void SmartFarmers(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMSmartFarmers&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* building = FindUnit(call.mWorld, order.mUnitID);
    if (orders == nullptr || building == nullptr || building->mHitPoints <= 0 ||
        orders->GetSelection().GetUnitCount() == 0)
        return;
    ZVActiveGroup* group = StartGatherersGroup(*orders);
    group->KeepOnlyCitizens();
    const size_t n = group->GetUnitCount();
    std::vector<ZVComplexUnit*> free;
    if (n > 0) free = ZVUUListFreeFarmsAround(*building);
    std::vector<ZVComplexUnit*> members;
    for (size_t i = 0; i < n; ++i) members.push_back(group->GetUnit(i));
    for (ZVComplexUnit* member : members) {
        member->Reference();
        // A farm that belongs to no farm-growing building counts as none.
        ZVComplexUnit* farm = WorkedFarm(*member);
        std::vector<ZVComplexUnit*> around;
        if (farm != nullptr && !ZVUUScanSurroundingTiles(*farm, around)) farm = nullptr;
        if (farm != nullptr) {
            const bool targetsFarm = std::find(around.begin(), around.end(), building) != around.end();
            if (targetsFarm && CanTakeResource(*building, *member, member->mResourceType)) {
                // A farm of the target's: the farmer leaves its place there,
                // brings what it carries to the target and comes back to the
                // farm its goal still holds.
                auto* gather = dynamic_cast<ZVUGGather*>(member->GetFirstRealGoal());
                gather->SetStorage(building);
                member->SetGatherPlace(nullptr);
                member->SetState(kStateMoveToStorage);
                member->RunStateHandler();
            } else {
                ZVUUSendToFarm(*farm, *member, order.mQueue != 0);
            }
        } else if (!free.empty()) {
            ZVSortCloserFirst(free, member->GetTileX(), member->GetTileY());
            ZVComplexUnit* farm = free.front();
            free.erase(free.begin());
            ZVUUSendToFarm(*farm, *member, order.mQueue != 0);
        } else if (member->mResourceAmount > 0 && CanTakeResource(*building, *member, member->mResourceType)) {
            member->AssignGoal(new ZVUGGather(nullptr, building, true, false), false, 0);
            member->SetState(kStateMoveToStorage);
            member->RunStateHandler();
        } else {
            member->AssignGoal(new ZVUGLocation(float(building->GetTileX()), float(building->GetTileY()), 0.0f, true,
                                                true, false, 0.0f, false, 0, false, false, false),
                               false, 0);
            member->SetState(kStatePrepareToMove);
            member->RunStateHandler();
        }
        member->ReleaseReference();
    }
    ZVAcknowledgeWorkOrder(call, *group);
}

// The goal that takes the citizen back to where it worked: a building that
// still wants work is built or repaired, a resource that holds something is
// gathered; none for anything else.
ZVUnitGoal* MakeWorkGoal(ZVComplexUnit& unit, ZVComplexUnit& place)
{
    if (place.mHitPoints <= 0 && place.mResourceAmount <= 0) return nullptr;
    const ZVUnitClass* c = place.GetClass();
    if (c == nullptr) return nullptr;
    if (c->IsBuilding() && !IsFarm(place)) {
        if (place.mConstructionComplete != 0 && place.mHitPoints >= place.GetMaxHitPoints()) return nullptr;
        return new ZVUGBuildRepair(unit.GetOwner(), &place, true);
    }
    if (place.mResourceAmount > 0) return new ZVUGGather(&place, nullptr, true, false);
    return nullptr;
}

void ReturnToWork(ZVMessage&, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    const ZVSelectedGroup& selection = orders->GetSelection();
    std::vector<ZVComplexUnit*> members;
    for (size_t i = 0; i < selection.GetUnitCount(); ++i) {
        ZVComplexUnit* unit = selection.GetUnit(i);
        if (orders->IsOrderable(unit) && IsCitizen(*unit)) members.push_back(unit);
    }
    for (ZVComplexUnit* member : members) {
        ZVComplexUnit* place = ZVLastWorkSite(*member);
        if (place == nullptr) continue;
        ZVUnitGoal* goal = MakeWorkGoal(*member, *place);
        if (goal == nullptr) continue;
        const uint8_t type = goal->GetType();
        member->AssignGoal(goal, false, 0);
        if (type == kzvGoalBuildRepair) member->SetState(kStatePrepareToMove);
        else if (type == kzvGoalGather) member->SetState(kStateMoveToWaitingArea);
        member->RunStateHandler();
    }
}

// A farm-growing building: its class has the farm-growing flag.
bool GrowsFarms(const ZVComplexUnit& unit)
{
    return unit.GetClass() != nullptr && unit.GetClass()->mClassFlags.Test(55);
}

// The command a selected farm-growing building offers for replanting.
constexpr uint32_t kReplantCommand = 19;

// New farms around the named farm-growing building for its owner, or
// around every finished one of the sender's selection.
void ReplantFarms(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMReplantFarms&>(message);
    if (order.mUnitID != kzvNoUnit) {
        ZVComplexUnit* building = FindUnit(call.mWorld, order.mUnitID);
        auto* owner = building != nullptr ? dynamic_cast<ZVPlayer*>(building->GetOwner()) : nullptr;
        if (owner == nullptr || building->GetTile() == nullptr || !GrowsFarms(*building)) return;
        ZVUUReplantFarmsAround(*building, *owner, nullptr);
        call.mExecution.ApplyPendingChanges();
        return;
    }
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    ZVSelectedGroup& selection = orders->GetSelection();
    ZVComplexUnit* offering = selection.FindUnitForCommand(kReplantCommand);
    if (offering == nullptr || !GrowsFarms(*offering)) return;
    std::vector<ZVComplexUnit*> members;
    for (size_t i = 0; i < selection.GetUnitCount(); ++i) {
        ZVComplexUnit* unit = selection.GetUnit(i);
        if (orders->IsOrderable(unit) && GrowsFarms(*unit) && unit->mConstructionComplete != 0)
            members.push_back(unit);
    }
    std::vector<ZVComplexUnit*> planted;
    for (ZVComplexUnit* member : members) ZVUUReplantFarmsAround(*member, call.mSender, &planted);
    call.mExecution.ApplyPendingChanges();
}

} // namespace

void ZVRegisterGatherOrderHandlers()
{
    ZVSetMessageHandler(kzvmtGatherResource, GatherResource);
    ZVSetMessageHandler(kzvmtDropoffResource, DropoffResource);
    ZVSetMessageHandler(kzvmtSmartFarmers, SmartFarmers);
    ZVSetMessageHandler(kzvmtReturnToWork, ReturnToWork);
    ZVSetMessageHandler(kzvmtReplantFarms, ReplantFarms);
}
