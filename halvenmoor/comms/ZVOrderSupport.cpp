/*
 * Helpers that carry out player orders on units: they resolve ids to units, pin the orderable part
 * of a selection, change goal queues and give the sender feedback. Lookups and class queries
 * answer null, false or 0 when a unit or its class is absent, so callers can test the result
 * directly. Feedback goes through optional hooks of the execution context, and a missing hook is
 * either skipped or replaced by the sender's player object.
 */
#include "halvenmoor/comms/ZVOrderSupport.h"

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVWorld.h"

namespace zvorders {

// Null both for an id the world does not find and for a unit that is not a ZVComplexUnit.
ZVComplexUnit* FindUnit(const ZVWorld& world, uint32_t id) { return dynamic_cast<ZVComplexUnit*>(world.GetUnit(id)); }

ZVComplexUnit* FindLiving(const ZVWorld& world, uint32_t id)
{
    ZVComplexUnit* unit = FindUnit(world, id);
    return unit != nullptr && unit->IsAlive() ? unit : nullptr;
}

bool IsBuilding(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->IsBuilding(); }

int32_t KindOf(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr ? unit.GetClass()->mKind : 0; }

bool IsAirport(const ZVComplexUnit& unit)
{
    return unit.GetClass() != nullptr && unit.GetClass()->IsBuildingOfCategory1();
}

bool CanMove(const ZVComplexUnit& unit) { return unit.GetMaxVelocity() > 0.0f; }

// Each unit kept here holds one reference until the destructor releases it, so the list does not
// depend on the selection staying unchanged.
OrderedUnits::OrderedUnits(const ZVPlayerOrders& orders)
{
    const ZVSelectedGroup& selection = orders.GetSelection();
    for (size_t i = 0; i < selection.GetUnitCount(); ++i) {
        ZVComplexUnit* unit = selection.GetUnit(i);
        if (!orders.IsOrderable(unit)) continue;
        unit->Reference();
        mUnits.push_back(unit);
    }
}

OrderedUnits::~OrderedUnits()
{
    for (ZVComplexUnit* unit : mUnits) unit->ReleaseReference();
}

void Acknowledge(ZVMessageCall& call, ZVActiveGroup& group)
{
    // An empty group returns before the draw, so it takes no number from the context. With 3 units
    // the draw is asked for 0 to 2, and the clamp keeps the index in that range.
    const size_t count = group.GetUnitCount();
    if (count == 0) return;
    const int32_t r = call.mExecution.DrawBetween(0, static_cast<int32_t>(count) - 1);
    ZVComplexUnit* unit = group.GetUnit(static_cast<size_t>(std::clamp<int32_t>(r, 0, int32_t(count) - 1)));
    if (unit != nullptr) AcknowledgeUnit(call, *unit);
}

void AcknowledgeUnit(ZVMessageCall& call, ZVComplexUnit& unit)
{
    if (call.mExecution.mAcknowledgeOrder) {
        call.mExecution.mAcknowledgeOrder(call.mSenderNumber, unit);
        return;
    }
    // Without a hook the sender's player answers (only its own machine
    // lets it be heard).
    const RTSWorld& world = call.mExecution.GetWorld();
    for (uint32_t i = 0; i < world.GetPlayerCount(); ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(world.GetPlayer(i));
        // Matched by player number, not by the index i.
        if (player != nullptr && player->GetPlayerNumber() == call.mSenderNumber) {
            player->AcknowledgeOrder(unit);
            return;
        }
    }
}

void TellSender(ZVMessageCall& call, long textId)
{
    if (!call.mExecution.GetIsLocalPlayer(static_cast<int>(call.mSenderNumber))) return;
    if (call.mExecution.mShowSystemLine) call.mExecution.mShowSystemLine(call.mExecution.Text(textId));
}

void StopGoalQueue(ZVComplexUnit& unit, uint32_t queue)
{
    ZVGoalQueueContainer* q = unit.GetGoalQueue(queue);
    if (q == nullptr) return;
    // The front goal is ended while still queued; those behind it are dropped without End.
    if (ZVUnitGoal* front = q->GetFront()) front->End(&unit);
    q->Clear();
    unit.RefreshGoalPointers();
}

ZVUnitGoal* FindFirstRealGoal(ZVComplexUnit& unit)
{
    // Cleared first, so a queue that is missing or holds only auto waypoints leaves null and type
    // 0, not an earlier result.
    unit.mFirstRealGoal = nullptr;
    unit.mFirstRealGoalType = 0;
    if (ZVGoalQueueContainer* q = unit.GetGoalQueue(0))
        for (ZVUnitGoal* goal : q->GetGoals())
            if (!goal->IsAutoWaypoint()) {
                unit.mFirstRealGoal = goal;
                unit.mFirstRealGoalType = goal->GetType();
                break;
            }
    return unit.mFirstRealGoal;
}

void StartGoal(ZVComplexUnit& unit, ZVUnitGoal* goal, int32_t state)
{
    // Goal and state are both set before the handler runs, because it runs at once.
    unit.AssignGoal(goal, false, 0);
    unit.SetState(state);
    unit.RunStateHandler();
}

void PostInvalidateMainGame()
{
    if (ZVGetGroupInterfaceHooks().mPostInvalidateMainGame != nullptr)
        ZVGetGroupInterfaceHooks().mPostInvalidateMainGame();
}

} // namespace zvorders
