// The bodies of the airport orders: the standing commands an airport gives
// the aircraft it sends out (one goal queue per command kind, some of them
// timed), their clearing, an airplane scrambled to a tile at once, and the
// paratrooper air strike.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <initializer_list>
#include <memory>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVOrderSupport.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUAirStrike.h"
#include "halvenmoor/orders/ZVUUPatrolRoute.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using namespace zvorders;

constexpr int32_t kStateAirportOpen = 13000;
constexpr int32_t kKindSeaAirfield = 21;
constexpr int32_t kCategorySeaAirfield = 2;
constexpr uint32_t kCommandTimerMs = 60000;
constexpr uint32_t kScrambleDelayMs = 1000;
// The command kind that fills three queues with its own copies.
constexpr uint32_t kKindAllQueues = 15;

// The queues of a command kind (in the order they are stopped and timed),
// whether they are timed, and whether the kind may attack a seen enemy.
struct CommandKind {
    uint32_t mKind;
    std::initializer_list<uint32_t> mQueues;
    bool mTimed;
    bool mAttacks;
};
const CommandKind kCommandKinds[] = {
    {8, {1}, false, true},  {9, {2}, false, false}, {10, {3}, false, false},
    {12, {3}, true, false}, {13, {2}, true, false}, {14, {1}, true, true},
    {15, {3, 2, 1}, true, true}, {25, {4}, false, false},
};

const CommandKind* FindCommandKind(uint32_t kind)
{
    for (const CommandKind& k : kCommandKinds)
        if (k.mKind == kind) return &k;
    return nullptr;
}

ZVUnitGoal* PointGoal(float x, float y)
{
    return new ZVUGLocation(x, y, 0.0f, true, true, false, 0.0f, false, 0, false, false, false);
}

// The route of one of the player's units that patrols (queue 0 holds its
// patrol points) with a point on the tile, the first such unit in the
// player's list; empty when none does.
std::vector<ZVRouteTile> FindPatrolRouteAtTile(ZVPlayer& player, int32_t tileX, int32_t tileY)
{
    for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        ZVGoalQueueContainer* queue = unit != nullptr && unit->IsAlive() ? unit->GetGoalQueue(0) : nullptr;
        if (queue == nullptr || queue->GetFront() == nullptr || !queue->GetFront()->IsPatrolPoint()) continue;
        std::vector<ZVRouteTile> route = ZVUUGetGoalRoute(*unit, 0);
        if (std::find(route.begin(), route.end(), ZVRouteTile{tileX, tileY}) != route.end()) return route;
    }
    return {};
}

void SetAirportCommand(ZVMessage& message, ZVMessageCall& call)
{
    auto& command = static_cast<ZVMSetAirportCommand&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    ZVComplexUnit* first = orders->GetSelection().GetFirstUnit();
    const CommandKind* kind = FindCommandKind(command.mKind);
    std::unique_ptr<ZVUnitGoal> goal;
    std::vector<ZVRouteTile> route;
    if (command.mTargetID == kNoTarget) {
        // On a waypoint of an own patrolling unit the airports take its route.
        route = FindPatrolRouteAtTile(call.mSender, static_cast<int32_t>(std::floor(command.mX + 0.5f)),
                                      static_cast<int32_t>(std::floor(command.mY + 0.5f)));
        if (route.empty()) goal.reset(PointGoal(command.mX, command.mY));
    } else if (ZVComplexUnit* target = FindUnit(call.mWorld, command.mTargetID)) {
        auto* targetOwner = dynamic_cast<ZVPlayer*>(target->GetOwner());
        const bool enemy = target->IsAlive() && targetOwner != nullptr && targetOwner != &call.mSender &&
                           targetOwner->GetStance(call.mSenderNumber) != 0 &&
                           ZVUUIsUnitVisibleToPlayer(*target, &call.mSender, 1);
        const bool attackable = kind != nullptr && kind->mAttacks && target->GetClass() != nullptr &&
                                (kind->mKind == kKindAllQueues || target->GetClass()->IsTargetable());
        if (enemy && attackable && orders->IsOrderable(first))
            goal = std::make_unique<ZVUGAttackUnit>(first, target, true);
        else
            goal.reset(PointGoal(command.mX, command.mY));
    }
    // A route serves the single-queue kinds only: with one alone, kind 15
    // queues nothing.
    const bool useRoute = goal == nullptr && !route.empty() && kind != nullptr && kind->mQueues.size() == 1;
    if ((goal != nullptr || useRoute) && kind != nullptr) {
        OrderedUnits units(*orders);
        for (ZVComplexUnit* airport : units.Get()) {
            if (!IsAirport(*airport)) continue;
            if (command.mAppend == 0)
                for (uint32_t q : kind->mQueues) StopGoalQueue(*airport, q);
            for (uint32_t q : kind->mQueues) {
                if (useRoute)
                    ZVUUJoinPatrolRoute(*airport, route, q);
                else
                    airport->AppendGoal(goal->Clone(), q);
            }
            if (!kind->mTimed) continue;
            for (uint32_t q : kind->mQueues)
                if (ZVGoalQueueContainer* queue = airport->GetGoalQueue(q)) {
                    queue->ResetTimer();
                    queue->AddTime(kCommandTimerMs);
                }
        }
    }
    if (first != nullptr && orders->IsOrderable(first)) AcknowledgeUnit(call, *first);
}

void ClearQueues(ZVComplexUnit& unit, std::initializer_list<uint32_t> queues)
{
    for (uint32_t q : queues)
        if (ZVGoalQueueContainer* queue = unit.GetGoalQueue(q)) queue->Clear();
}

// The owner's air traffic control for the airport's class category (its
// waiting aircraft are released with its ClearAirportCommands) (the
// airfields at sea have their own).
ZVAirTrafficControl* AirTrafficControlOf(const ZVComplexUnit& airport)
{
    auto* owner = dynamic_cast<ZVPlayer*>(airport.GetOwner());
    const ZVUnitClass* c = airport.GetClass();
    if (owner == nullptr || c == nullptr) return nullptr;
    return owner->mAirTrafficControls[c->mCategory == kCategorySeaAirfield ? 1 : 0].get();
}

void ClearAirportCommands(ZVMessage&, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get()) {
        const ZVUnitClass* c = unit->GetClass();
        const bool seaAirfield = KindOf(*unit) == kKindSeaAirfield && c != nullptr && c->mCategory == kCategorySeaAirfield;
        if (IsAirport(*unit) || seaAirfield) {
            if (seaAirfield)
                ClearQueues(*unit, {0, 1});
            else
                ClearQueues(*unit, {0, 1, 2, 3, 4});
            unit->RefreshGoalPointers();
            unit->SetState(kStateAirportOpen);
            unit->RunStateHandler();
            if (ZVAirTrafficControl* control = AirTrafficControlOf(*unit)) control->ClearAirportCommands(unit, 0);
        } else if (KindOf(*unit) == kKindAirplane) {
            ClearQueues(*unit, {1});
        } else {
            ClearQueues(*unit, {0});
            unit->RefreshGoalPointers();
            unit->SetState(kStateIdle);
            unit->RunStateHandler();
        }
        unit->RefreshGoalPointers();
        FindFirstRealGoal(*unit);
    }
}

void ScrambleAircraft(ZVMessage& message, ZVMessageCall& call)
{
    auto& scramble = static_cast<ZVMScrambleAircraft&>(message);
    ZVComplexUnit* airplane = FindUnit(call.mWorld, scramble.mAirplaneID);
    if (airplane == nullptr || KindOf(*airplane) != kKindAirplane) return;
    auto* goal = new ZVUGLocation(float(scramble.mTileX), float(scramble.mTileY), 0.0f, false, false, false, 0.0f,
                                  false, 0, false, false, false);
    StopGoalQueue(*airplane, 0);
    StopGoalQueue(*airplane, 1);
    ZVUnitGoal* copy = goal->Clone();
    airplane->AppendGoal(goal, 0);
    airplane->AppendGoal(copy, 1);
    if (ZVGoalQueueContainer* queue = airplane->GetGoalQueue(1)) queue->AddTime(kScrambleDelayMs);
}

// Only the sender's own launcher strikes.
void ParatrooperAirStrike(ZVMessage& message, ZVMessageCall& call)
{
    auto& strike = static_cast<ZVMParatrooperAirStrike&>(message);
    ZVComplexUnit* launcher = FindLiving(call.mWorld, strike.mUnitID);
    if (launcher != nullptr && launcher->GetOwner() != &call.mSender) launcher = nullptr;
    ZVUULaunchParatrooperAirStrike(call.mSender, launcher, strike.mX, strike.mY);
}

} // namespace

void ZVRegisterAirOrderHandlers()
{
    ZVSetMessageHandler(kzvmtSetAirportCommand, SetAirportCommand);
    ZVSetMessageHandler(kzvmtClearAirportCommands, ClearAirportCommands);
    ZVSetMessageHandler(kzvmtScrambleAircraft, ScrambleAircraft);
    ZVSetMessageHandler(kzvmtParatrooperAirStrike, ParatrooperAirStrike);
}
