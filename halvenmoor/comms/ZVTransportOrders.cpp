// The bodies of the transport orders: the sender's units board one of its
// transports, its loaded transports unload at a tile, and a carrier lets a
// unit (or all its cargo) out at once. The transport and the carrier must
// be the sender's (the execution checks ask it); the units that board are
// taken from the sender's own living units only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVOrderSupport.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using namespace zvorders;

// Units of this set that cannot board wait a little way off the meeting
// tile instead of on it.
constexpr uint32_t kWaitAsideSet = 311;
constexpr float kWaitAsideDistance = 4.0f;
// The unit-define index of the carrier that empties at once.
constexpr uint32_t kInstantCarrierDefine = 28;
constexpr int32_t kTextCannotUnloadHere = 31803;
constexpr int32_t kLocatedEventKind = 2;

const ZVUCTransport* TransportClassOf(const ZVComplexUnit& unit)
{
    return dynamic_cast<const ZVUCTransport*>(unit.GetClass());
}

bool IsLoadedCarrier(const ZVComplexUnit& unit) { return TransportClassOf(unit) != nullptr && !unit.mCargo.empty(); }

void AddLocatedEvent(ZVMessageCall& call, int32_t textId, int32_t tileX, int32_t tileY)
{
    if (ZVGetTransportServices().mAddLocatedEvent != nullptr)
        ZVGetTransportServices().mAddLocatedEvent(&call.mSender, kLocatedEventKind, textId, tileX, tileY);
}

// A unit may be told to board: it is no building and no mobile building.
bool MayBoard(const ZVComplexUnit& unit) { return !IsBuilding(unit) && KindOf(unit) != kKindMobileBuilding; }

void AddOnce(std::vector<ZVComplexUnit*>& list, ZVComplexUnit* unit)
{
    if (std::find(list.begin(), list.end(), unit) == list.end()) list.push_back(unit);
}

// The unit boards (it stops following anyone), and so do its followers of
// the same owner.
void AddWithFollowers(std::vector<ZVComplexUnit*>& list, ZVComplexUnit* unit, const ZVPlayerOrders& orders)
{
    AddOnce(list, unit);
    unit->SetFollowedUnit(nullptr);
    for (ZVComplexUnit* follower : unit->mFollowers)
        if (orders.IsOrderable(follower) && MayBoard(*follower)) AddOnce(list, follower);
}

// Refused units of the wait-aside set go, per movement category, to a point
// short of the meeting tile; groups already that close stay.
void SendAside(ZVPlayerOrders& orders, const std::vector<ZVComplexUnit*>& units, int32_t tileX, int32_t tileY)
{
    auto* source = new ZVGroup(orders.GetOwner());
    for (ZVComplexUnit* unit : units) source->ZVGroup::AddUnit(unit);
    for (uint32_t category = 1; category <= kCategories; ++category) {
        auto* group = new ZVActiveGroup(orders.GetOwner());
        group->AssignUnits(*source, 0, category, 1);
        group->RemoveUnfitMembers(true);
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        if (group->GetUnitCount() == 0 || !group->GetTileBounds(left, top, right, bottom, 0)) {
            group->Dereference();
            continue;
        }
        const float px = float(left + right) * 0.5f, py = float(top + bottom) * 0.5f;
        const float vx = float(tileX) - px, vy = float(tileY) - py;
        const float length = std::sqrt(vx * vx + vy * vy);
        if (length <= kWaitAsideDistance) {
            group->RemoveAllUnits();
            group->Dereference();
            continue;
        }
        const float t = 1.0f - kWaitAsideDistance / length;
        orders.AdoptGroup(group);
        group->SetGoal(new ZVUGLocation(px + vx * t, py + vy * t, 0.0f, true, true, false, 0.0f, false, 0, false, false,
                                        false),
                       false);
        group->SetAction(kzvActionMove);
        group->IssueGoal();
        orders.AdoptNewGroups();
    }
    source->RemoveAllUnits();
    source->Dereference();
}

void LoadTransport(ZVMessage& message, ZVMessageCall& call)
{
    auto& load = static_cast<ZVMLoadTransport&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* transport = FindLiving(call.mWorld, load.mTransportID);
    if (orders == nullptr || transport == nullptr || transport->GetTile() == nullptr) return;
    const ZVUCTransport* carrier = TransportClassOf(*transport);
    if (carrier == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    auto* goal = dynamic_cast<ZVUGLoadTransport*>(transport->GetFirstRealGoal());

    OrderedUnits selection(*orders);
    std::vector<ZVComplexUnit*> boarding, already;
    const auto consider = [&](ZVComplexUnit* unit) {
        if (goal != nullptr && goal->IsListed(unit))
            AddOnce(already, unit);
        else if (unit != transport)
            AddWithFollowers(boarding, unit, *orders);
    };
    if (load.mUnitID == kNoTarget) {
        for (ZVComplexUnit* unit : selection.Get())
            if (MayBoard(*unit)) consider(unit);
    } else {
        ZVComplexUnit* unit = FindLiving(call.mWorld, load.mUnitID);
        if (unit != nullptr && orders->IsOrderable(unit) && MayBoard(*unit)) consider(unit);
    }
    // Held while the goals are handed out (the filter moves some to the
    // refused list).
    const std::vector<ZVComplexUnit*> held = boarding;
    for (ZVComplexUnit* unit : held) unit->Reference();

    std::vector<ZVComplexUnit*> rejected;
    carrier->FilterLoadableUnits(boarding, *transport, rejected);
    int32_t meetX = transport->GetTileX(), meetY = transport->GetTileY();
    if (!boarding.empty()) {
        if (goal != nullptr) {
            for (ZVComplexUnit* unit : boarding) goal->AddUnit(unit);
        } else {
            goal = new ZVUGLoadTransport(transport, boarding, true);
            StartGoal(*transport, goal, CanMove(*transport) ? kStatePrepareToMove : kStatePickedUpLoadableUnits);
        }
        meetX = goal->GetContainerRendezvous().x;
        meetY = goal->GetContainerRendezvous().y;
        for (ZVComplexUnit* unit : boarding) StartGoal(*unit, goal->Clone(), kStatePrepareToMove);
    }
    if (!already.empty() && goal != nullptr) {
        for (ZVComplexUnit* unit : already) {
            const ZVUnitGoal* first = unit->GetFirstRealGoal();
            if (first == nullptr || first->GetType() != kzvGoalLoadTransport)
                StartGoal(*unit, goal->Clone(), kStatePrepareToMove);
        }
        if (CanMove(*transport)) {
            transport->SetState(kStatePrepareToMove);
            transport->RunStateHandler();
        }
    }
    if (!rejected.empty()) {
        std::vector<ZVComplexUnit*> aside, walk;
        for (ZVComplexUnit* unit : rejected) {
            const ZVUnitClass* c = unit->GetClass();
            (c != nullptr && c->IsInUnitSet(kWaitAsideSet) ? aside : walk).push_back(unit);
        }
        orders->MoveByCategory(walk, float(meetX), float(meetY), true);
        if (!aside.empty()) SendAside(*orders, aside, meetX, meetY);
    }
    for (ZVComplexUnit* unit : held) unit->ReleaseReference();
    AcknowledgeUnit(call, *transport);
}

// Members that are no transports leave the group; those that can move go
// to the tile as a moving group of their own, which is acknowledged.
void SplitOffNonTransports(ZVMessageCall& call, ZVPlayerOrders& orders, ZVActiveGroup& group, int32_t tileX,
                           int32_t tileY)
{
    const size_t before = ZVGetNewGroupList().size();
    group.SplitOffNonTransports(tileX, tileY);
    const std::vector<ZVActiveGroup*>& made = ZVGetNewGroupList();
    for (size_t i = before; i < made.size(); ++i) Acknowledge(call, *made[i]);
    orders.AdoptNewGroups();
}

void UnloadTransport(ZVMessage& message, ZVMessageCall& call)
{
    auto& unload = static_cast<ZVMUnloadTransport&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    const int32_t x = unload.mTileX, y = unload.mTileY;
    OrderByCategory(*orders, 1, 8, 0, [&](ZVActiveGroup& group) {
        SplitOffNonTransports(call, *orders, group, x, y);
        ZVComplexUnit* first = group.GetFirstUnit();
        if (first == nullptr) return;
        ZVComplexUnit* carrier = first;
        for (size_t i = 0; i < group.GetUnitCount(); ++i) {
            carrier = group.GetUnit(i);
            if (IsLoadedCarrier(*carrier)) break;
        }
        const bool loaded = IsLoadedCarrier(*carrier);
        if (loaded && TransportClassOf(*carrier)->CanUnloadAtTile(*carrier, x, y)) {
            // The passengers are put down where each transport can land
            // them; from there they walk on to the tile the order named.
            auto* goal = new ZVUGUnloadTransport(carrier, x, y, true);
            goal->SetPassengerTarget(x, y);
            group.SetGoal(goal, false);
            group.SetAction(kzvActionUnload);
            group.IssueGoal();
        } else {
            if (loaded) AddLocatedEvent(call, kTextCannotUnloadHere, x, y);
            group.SetGoal(
                new ZVUGLocation(float(x), float(y), 0.0f, false, true, false, 0.0f, false, 0, false, false, false),
                false);
            group.SetAction(kzvActionMove);
            group.IssueGoal();
        }
        AcknowledgeUnit(call, *carrier);
    });
}

void ImmediateCargoUnload(ZVMessage& message, ZVMessageCall& call)
{
    auto& unload = static_cast<ZVMImmediateCargoUnload&>(message);
    if (unload.mAll != 0) {
        ZVPlayerOrders* orders = OrdersOf(call);
        if (orders == nullptr) return;
        const int32_t carrierClass = call.mSender.GetCivSpecificUnitClassID(kInstantCarrierDefine);
        OrderedUnits units(*orders);
        for (ZVComplexUnit* unit : units.Get()) {
            const ZVUCTransport* c = TransportClassOf(*unit);
            if (c != nullptr && c->mId == carrierClass && !unit->mCargo.empty())
                c->UnloadAll(*unit, unit->GetTileX(), unit->GetTileY());
        }
        return;
    }
    ZVComplexUnit* carrier = FindLiving(call.mWorld, unload.mCarrierID);
    if (carrier == nullptr) return;
    bool placed = false;
    const ZVUnitClass* carrierClass = carrier->GetClass();
    if (carrierClass != nullptr && carrierClass->mClassFlags.Test(kzvSharedGarrisonFlag)) {
        // The carrier stands for the sender's shared garrison: the unit
        // comes out here from whichever garrison building holds it.
        const std::vector<RTSUnit*>& shared = call.mSender.GetSharedGarrison();
        auto held = std::find_if(shared.begin(), shared.end(),
                                 [&](const RTSUnit* unit) { return unit->GetID() == unload.mCargoID; });
        if (held == shared.end()) return;
        auto* cargo = dynamic_cast<ZVComplexUnit*>(*held);
        placed = cargo != nullptr && call.mSender.ReleaseFromFortress(*carrier, *cargo);
    } else {
        if (carrier->mCargo.empty()) return;
        ZVComplexUnit* cargo = carrier->GetCargoUnitById(unload.mCargoID);
        if (cargo == nullptr) return;
        placed = carrier->UnloadCargoUnitByPointer(cargo);
    }
    if (placed) return;
    const ZVUCTransport* c = TransportClassOf(*carrier);
    AddLocatedEvent(call, c != nullptr ? c->GetUnloadBlockedTextID() : 0, carrier->GetTileX(), carrier->GetTileY());
}

constexpr int32_t kTextGarrisonRefused = 31802;

// The selection's units that may garrison go into the sender's building
// (joining a garrison already being filled); the others walk to the
// building. A building that takes no garrison now is reported at its tile.
// No unit answers a garrison order.
void LoadGarrison(ZVMessage& message, ZVMessageCall& call)
{
    auto& load = static_cast<ZVMLoadGarrison&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* building = FindLiving(call.mWorld, load.mBuildingID);
    if (orders == nullptr || building == nullptr || building->GetTile() == nullptr) return;
    const ZVUnitClass* c = building->GetClass();
    if (orders->GetSelection().GetUnitCount() == 0 || c == nullptr || c->mGarrisonCapacity <= 0) return;
    OrderedUnits selection(*orders);
    std::vector<ZVComplexUnit*> entering, walking;
    for (ZVComplexUnit* unit : selection.Get()) {
        if (unit == building) continue;
        (ZVUGLoadGarrison::MayGarrison(*unit) ? entering : walking).push_back(unit);
    }
    if (!entering.empty()) {
        auto* current = dynamic_cast<ZVUGLoadGarrison*>(building->GetCurrentGoal());
        ZVUGLoadGarrison* goal = current;
        if (current != nullptr) {
            for (ZVComplexUnit* unit : entering) current->AddUnit(unit);
        } else {
            goal = new ZVUGLoadGarrison(building, entering, false);
            if (goal->IsGarrisonValid())
                StartGoal(*building, goal, CanMove(*building) ? kStatePrepareToMove : kStatePickedUpLoadableUnits);
        }
        if (goal->IsGarrisonValid()) {
            for (ZVComplexUnit* unit : entering) StartGoal(*unit, goal->Clone(), kStatePrepareToMove);
        } else {
            AddLocatedEvent(call, kTextGarrisonRefused, building->GetTileX(), building->GetTileY());
            if (goal != current) delete goal;
        }
    }
    orders->MoveByCategory(walking, float(building->GetTileX()), float(building->GetTileY()), true);
}

} // namespace

void ZVRegisterTransportHandlers()
{
    ZVSetMessageHandler(kzvmtLoadTransport, LoadTransport);
    ZVSetMessageHandler(kzvmtUnloadTransport, UnloadTransport);
    ZVSetMessageHandler(kzvmtImmediateCargoUnload, ImmediateCargoUnload);
    ZVSetMessageHandler(kzvmtLoadGarrison, LoadGarrison);
}
