// The bodies of the rally orders: what the units a producer makes do once
// they are made (their rally goals, kept in goal queue 1 of the producers,
// or queues 1 and 2 of an airport), and the airports' rally timers. The
// producer named must be the sender's (the execution checks ask it); the
// goals go to the sender's selected producers of the same rally kind.

#include <cstdint>
#include <memory>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVOrderSupport.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using namespace zvorders;

constexpr uint32_t kRallyQueue = 1;
constexpr uint32_t kAirportRallyQueues[] = {1, 2};
// Clearing an airport's rally point also empties queues 3 and 4, which setting a new goal leaves
// alone.
constexpr uint32_t kAirportClearedQueues[] = {1, 2, 3, 4};
// Resource holders of this class category are gathered from wherever they
// stand.
constexpr int32_t kCategoryResource = 18;
// Class flags of the buildings whose sites builders are sent to.
constexpr uint32_t kFlagFarmSite = 53;
constexpr uint32_t kFlagFarmGrower = 55;
constexpr int32_t kKindCitizen = 6;
constexpr int32_t kKindCitizenB = 22;
constexpr uint32_t kAirportTimerMs = 60000;

bool IsCitizen(const ZVComplexUnit& unit)
{
    const int32_t kind = KindOf(unit);
    return kind == kKindCitizen || kind == kKindCitizenB;
}

// Hands back a raw new goal that the caller owns; ChooseRally gives it straight to the choice's
// unique_ptr.
ZVUnitGoal* PointGoal(float x, float y)
{
    return new ZVUGLocation(x, y, 0.0f, true, true, false, 0.0f, false, 0, false, false, false);
}

// What the rally point names: a goal for the units made, the clearing of
// the rally point, or nothing.
struct RallyChoice {
    // With no goal here and mClears false the order changes nothing: SetRallyGoal returns before
    // it touches a queue.
    std::unique_ptr<ZVUnitGoal> mGoal;
    bool mClears = false;
};

// The tests run in order and the first that fits decides: no target, a resource, another player's
// unit, an own site or damaged building, the producer itself, then whatever else the owner has. An
// id that names no unit, or a unit without a class, gives the empty choice instead of falling back
// to the point.
RallyChoice ChooseRally(ZVMessageCall& call, ZVComplexUnit& producer, const ZVMSetRallyGoal& rally)
{
    RallyChoice choice;
    if (rally.mTargetID == kNoTarget) {
        choice.mGoal.reset(PointGoal(rally.mX, rally.mY));
        return choice;
    }
    ZVComplexUnit* target = FindUnit(call.mWorld, rally.mTargetID);
    if (target == nullptr || target->GetClass() == nullptr) return choice;
    const ZVUnitClass& c = *target->GetClass();
    RTSPlayer* owner = producer.GetOwner();
    const bool airplane = KindOf(producer) == kKindAirplane;
    const bool placed = target->GetTile() != nullptr;
    // A citizen with a resource amount is gathered from only once it is dead. Other targets
    // qualify whoever owns them when they are of the resource category or stand on no tile; the
    // rest must be complete and belong to the producer's owner. An airplane producer skips this
    // branch.
    if (!airplane && target->mResourceAmount > 0 && (!IsCitizen(*target) || !target->IsAlive()) &&
        (c.mCategory == kCategoryResource || !placed ||
         (target->mConstructionComplete != 0 && target->GetOwner() == owner))) {
        choice.mGoal = std::make_unique<ZVUGGather>(target, nullptr, true, false);
        return choice;
    }
    auto* targetOwner = dynamic_cast<ZVPlayer*>(target->GetOwner());
    if (target->GetOwner() != owner) {
        // The stance asked for is the target owner's toward the producer's owner, and 0 means no
        // enemy. A foreign target that is dead, not visible, not a valid target class or not an
        // enemy becomes a plain point goal.
        const bool enemy = targetOwner != nullptr && owner != nullptr && targetOwner->GetStance(owner->GetPlayerNumber()) != 0;
        if (enemy && target->IsAlive() && ZVUUIsUnitVisibleToPlayer(*target, owner, 1) &&
            ZVUUIsValidTargetClass(&producer, &c))
            choice.mGoal = std::make_unique<ZVUGAttackUnit>(&producer, target, true);
        else
            choice.mGoal.reset(PointGoal(rally.mX, rally.mY));
        return choice;
    }
    // Tested before the producer itself, so a damaged building named as its own rally point gives
    // a repair goal and does not clear the rally point.
    if (c.mClassFlags.Test(kFlagFarmSite) || c.mClassFlags.Test(kFlagFarmGrower) ||
        (c.IsBuilding() && target->mHitPoints < target->GetMaxHitPoints())) {
        choice.mGoal = std::make_unique<ZVUGBuildRepair>(owner, target, true);
        return choice;
    }
    if (target == &producer) {
        choice.mClears = true;
        return choice;
    }
    choice.mGoal.reset(PointGoal(rally.mX, rally.mY));
    return choice;
}

// The choice is made once, from the producer named in the message, and then applied to each
// selected unit whose class is the producer's or can rally to it. Every queue gets its own clone;
// the original stays with the choice and is deleted with it on return.
void SetRallyGoal(ZVMessage& message, ZVMessageCall& call)
{
    auto& rally = static_cast<ZVMSetRallyGoal&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* producer = FindLiving(call.mWorld, rally.mBuildingID);
    if (orders == nullptr || producer == nullptr || producer->GetClass() == nullptr ||
        producer->GetClass()->GetRallyPointMode() <= 1)
        return;
    const ZVUnitClass& producerClass = *producer->GetClass();
    const RallyChoice choice = ChooseRally(call, *producer, rally);
    ZVUnitGoal* goal = choice.mGoal.get();
    if (goal == nullptr && !choice.mClears) return;

    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get()) {
        const ZVUnitClass* c = unit->GetClass();
        if (c == nullptr || (c != &producerClass && !c->CanRallyTo(producerClass))) continue;
        if (IsAirport(*unit)) {
            if (rally.mAppend == 0) {
                if (choice.mClears)
                    for (uint32_t q : kAirportClearedQueues) StopGoalQueue(*unit, q);
                else
                    for (uint32_t q : kAirportRallyQueues) StopGoalQueue(*unit, q);
            }
            if (goal != nullptr)
                for (uint32_t q : kAirportRallyQueues) unit->AppendGoal(goal->Clone(), q);
        } else if (KindOf(*unit) == kKindAirplane) {
            // An airplane takes the goal twice: in queue 1 as its rally goal and in queue 0 as its
            // own order. That is why, unlike the other producers, it also gets a new state and its
            // state handler runs at once.
            if (rally.mAppend == 0) {
                StopGoalQueue(*unit, 0);
                StopGoalQueue(*unit, 1);
            }
            if (goal == nullptr) continue;
            unit->AppendGoal(goal->Clone(), 0);
            unit->AppendGoal(goal->Clone(), 1);
            if (unit->GetStateCode() == kStateIdle) {
                unit->mRefC.Set(unit->mHolder.Get());
                unit->SetState(kStateTakeoff);
            } else {
                unit->SetState(kStatePrepareToMove);
            }
            unit->RunStateHandler();
        } else {
            // A clear empties the queue even when the message asks to append.
            if (rally.mAppend == 0 || choice.mClears) StopGoalQueue(*unit, kRallyQueue);
            if (goal != nullptr) unit->AppendGoal(goal->Clone(), kRallyQueue);
        }
    }
    // The first selected unit answers for the whole order, whether or not it took a goal above.
    if (ZVComplexUnit* first = orders->GetSelection().GetFirstUnit(); first != nullptr && orders->IsOrderable(first))
        AcknowledgeUnit(call, *first);
}

// Adds 60000 ms to one rally queue of each selected airport, so two messages add 120000. Units of
// other kinds and airports whose queue is empty are passed over, and a queue number from
// kzvRallyQueues up changes nothing.
void IncrementRallyTimer(ZVMessage& message, ZVMessageCall& call)
{
    const uint32_t queue = static_cast<ZVMIncrementRallyTimer&>(message).mQueue;
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || queue >= kzvRallyQueues) return;
    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get()) {
        ZVGoalQueueContainer* goals = unit->GetGoalQueue(queue);
        if (IsAirport(*unit) && goals != nullptr && !goals->IsEmpty()) goals->AddTime(kAirportTimerMs);
    }
}

} // namespace

void ZVRegisterRallyHandlers()
{
    ZVSetMessageHandler(kzvmtSetRallyGoal, SetRallyGoal);
    ZVSetMessageHandler(kzvmtIncrementRallyTimer, IncrementRallyTimer);
}
