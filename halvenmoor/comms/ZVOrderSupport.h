#pragma once
// What the bodies of the unit orders share: finding the units a message
// names, the sender's orderable selection, the group-order procedure (one
// moving group per movement category) and the order acknowledgement. Every
// body acts on the sender's own living units only; a peer may name any id.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/units/ZVComplexUnit.h"

class ZVUnitGoal;

namespace zvorders {

// The number of movement categories of the group orders.
inline constexpr uint32_t kCategories = 14;
inline constexpr int32_t kStateIdle = 5000;
inline constexpr int32_t kStatePrepareToMove = 8000;
inline constexpr int32_t kStateTakeoff = 1000;
inline constexpr int32_t kStatePickedUpLoadableUnits = 12003;
// Unit kinds the orders test.
inline constexpr int32_t kKindAirplane = 3;
inline constexpr int32_t kKindMobileBuilding = 31;
inline constexpr uint32_t kNoTarget = 0xFFFFFFFFu;

ZVComplexUnit* FindUnit(const ZVWorld& world, uint32_t id);
// The unit when it is alive.
ZVComplexUnit* FindLiving(const ZVWorld& world, uint32_t id);
inline ZVPlayerOrders* OrdersOf(ZVMessageCall& call) { return call.mExecution.GetPlayerOrders(call.mSenderNumber); }
inline int32_t Round(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }
bool IsBuilding(const ZVComplexUnit& unit);
int32_t KindOf(const ZVComplexUnit& unit);
// An airport: a building of category 1.
bool IsAirport(const ZVComplexUnit& unit);
// Whether the unit's class moves at all.
bool CanMove(const ZVComplexUnit& unit);

// The sender's own living members of the selection, in order (each with a
// reference held while a body works on them).
class OrderedUnits {
public:
    explicit OrderedUnits(const ZVPlayerOrders& orders);
    ~OrderedUnits();
    OrderedUnits(const OrderedUnits&) = delete;
    OrderedUnits& operator=(const OrderedUnits&) = delete;
    const std::vector<ZVComplexUnit*>& Get() const { return mUnits; }

private:
    std::vector<ZVComplexUnit*> mUnits;
};

// A random member answers the order: the draw happens on every machine;
// only the local machine lets it be heard.
void Acknowledge(ZVMessageCall& call, ZVActiveGroup& group);
// One unit answers, with no draw.
void AcknowledgeUnit(ZVMessageCall& call, ZVComplexUnit& unit);
// A system chat line of a string id, on the sender's own machine only.
void TellSender(ZVMessageCall& call, long textId);

// Ends and deletes every goal of one goal queue.
void StopGoalQueue(ZVComplexUnit& unit, uint32_t queue);
// The first goal of the unit's queue 0 that is no automatic waypoint
// becomes its first real goal (none, type 0, when there is none).
ZVUnitGoal* FindFirstRealGoal(ZVComplexUnit& unit);
// The goal becomes the unit's only goal of queue 0, with a new state, and
// the class's state handler runs.
void StartGoal(ZVComplexUnit& unit, ZVUnitGoal* goal, int32_t state);

// The group-order procedure: one moving group per movement category with
// the selection's orderable members of that category; `order` gives each
// non-empty group its goal. The player's list takes every group made
// (split-offs among them).
template <class Order>
void OrderByCategory(ZVPlayerOrders& orders, int32_t sortMode, uint8_t goalType, uint32_t skippedCategory, Order order)
{
    ZVGroup* source = orders.MakeOrderableSource();
    if (source->GetUnitCount() > 0) {
        for (uint32_t category = 1; category <= kCategories; ++category) {
            if (category == skippedCategory) continue;
            auto* group = new ZVActiveGroup(orders.GetOwner());
            group->AssignUnits(*source, sortMode, category, goalType);
            if (group->GetUnitCount() == 0) {
                group->Dereference();
                continue;
            }
            orders.AdoptGroup(group);
            order(*group);
            orders.AdoptNewGroups();
        }
    }
    source->RemoveAllUnits();
    source->Dereference();
}

// The in-game form draws itself again.
void PostInvalidateMainGame();

} // namespace zvorders
