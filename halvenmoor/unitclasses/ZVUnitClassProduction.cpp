// Building production, construction and repair steps, and the release of a
// produced unit beside its producer.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"

// Drives what a building does each tick: counting down its production item, building itself up,
// healing, firing and rotting. A finished unit item goes to ProduceUnit, which loads the unit into
// its producer or places it beside it and hands it the rally goals; a nonzero result is a delay
// that goes back into the same countdown. Construction steps share one work cooldown per unit and
// write their time estimate into the production time field. The economy is reached through
// optional hooks in the one services object returned here, each tested before it is called.
ZVEconomyServices& ZVGetEconomyServices()
{
    static ZVEconomyServices services;
    return services;
}

namespace {

constexpr int32_t kStateIdle = 5000;
constexpr int32_t kStateDying = 6000;
constexpr int32_t kStateRotting = 6002;
constexpr int32_t kStateConverting = 2004;

// Halves round upward, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t Nearest(double x) { return int32_t(std::floor(x + 0.5)); }

// False without a hook, for the empty item id, or when the hook finds nothing. The caller must
// then leave the node's fields alone.
bool GetNode(const RTSPlayer* owner, int32_t id, ZVEconomyNode& out)
{
    const auto hook = ZVGetEconomyServices().mGetNode;
    return hook != nullptr && id != kzvNoProduction && hook(owner, id, out);
}

bool InstantBuild(const RTSPlayer* owner)
{
    const auto hook = ZVGetEconomyServices().mInstantBuild;
    return hook != nullptr && hook(owner);
}

// Both fields are cleared together: UpdateProducingBuilding starts the next queued item only when
// the time is 0 and the id is empty.
void ClearProductionItem(ZVComplexUnit& u)
{
    u.mProductionItemId = kzvNoProduction;
    u.mProductionTimeLeft = 0;
}

bool SelfBuilds(const ZVComplexUnit& u)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    return stats != nullptr && stats->mSelfBuild != 0;
}

// The larger of the two self-heal amounts of the unit's stats.
int32_t RegenerationAmount(const ZVComplexUnit& u)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    return stats != nullptr ? std::max(stats->mHealingPoints, stats->mRepairRate) : 0;
}

// The hint, which is the producer, reaches the hook but plays no part in the direct placement. The
// result may be null, and callers test it.
ZVComplexUnit* CreateFor(ZVUnitClass& c, const GETransformation& where, RTSPlayer* owner, ZVComplexUnit* hint)
{
    if (const auto hook = ZVGetEconomyServices().mCreateUnit) return hook(c, where, owner, hint);
    // Without the world's hook the unit goes straight to its owner and the map.
    GE3DPoint at;
    where.GetPosition(at);
    return ZVUUPlaceNewUnit(c, at, where.GetYaw(), owner);
}

} // namespace

int32_t ZVUnitClass::CountDownWorkCooldown(ZVComplexUnit& u, uint32_t tickMs)
{
    int32_t& cooldown = u.mCombat.mConversionAccumulator;
    if (cooldown < 1) return 0;
    // An empty tick still counts as 1 ms, so the cooldown always moves on. The value returned is
    // the tick's step and not what was left: a cooldown of 30 with a 50 ms tick ends at 0 and
    // returns 50.
    const int32_t step = tickMs == 0 ? 1 : int32_t(std::min<uint32_t>(tickMs, 0x7FFFFFFF));
    const int32_t left = cooldown - step;
    cooldown = left < 1 ? 0 : left;
    return step;
}

void ZVUnitClass::CountDownRotting(ZVComplexUnit& u, uint32_t tickMs)
{
    if (u.GetStateCode() != kStateRotting) return;
    // The subtraction is done in 64 bits because a tick is unsigned and may exceed what a signed
    // 32-bit time can hold.
    const int32_t left = std::max<int64_t>(0, int64_t(u.mRottingAwayTime) - int64_t(tickMs)) > 0x7FFFFFFF
                             ? 0x7FFFFFFF
                             : int32_t(std::max<int64_t>(0, int64_t(u.mRottingAwayTime) - int64_t(tickMs)));
    // The chain of parts (wall sections, gates) rots as one; a chain that
    // loops back is walked once.
    int guard = 0;
    // The parts take the time of the unit given, not their own minus the tick. Meeting a part
    // again writes the same value, so a loop in the chain does no harm before the limit of 64 ends
    // the walk.
    for (ZVComplexUnit* part = &u; part != nullptr && guard < 64; part = part->mLinkedChild.Get(), ++guard) {
        if (part->mRottingAwayTime != left) part->mCombat.mRottingTimeChanged = 1;
        part->mRottingAwayTime = left;
    }
}

// One stroke of work: settle the payment, raise the target's hit points, estimate the time left,
// then start the builder's cooldown. Builder and target may be the same unit, as when
// AdvanceSelfConstruction calls.
void ZVUnitClass::BuildOrRepairStep(ZVComplexUnit& builder, ZVComplexUnit& target, int32_t amount, bool paying)
{
    const ZVEconomyServices& es = ZVGetEconomyServices();
    RTSPlayer* owner = builder.GetOwner();
    const ZVUnitClass* tc = target.GetClass();
    ZVEconomyNode node;
    const bool hasNode = tc != nullptr && GetNode(owner, tc->mTechNodeId, node);
    const ZVUnitClassUpgrade* bstats = builder.GetStats();
    const int32_t workDelay = bstats != nullptr ? bstats->mWorkDelay : 1000;
    // Completion is read when the lambda runs, not when it is made. Work on a finished target
    // waits 5000 ms before the next stroke; work on an unfinished one waits the builder's own
    // delay, or 1000 without stats.
    auto setCooldown = [&] { builder.mCombat.mConversionAccumulator = target.mConstructionComplete ? 5000 : workDelay; };

    // The mark makes this charge happen once per target, even if its hit points are at 1 again on
    // a later stroke.
    if (tc != nullptr && tc->mClassFlags.Test(53) && target.mHitPoints == 1 && target.mEconomy.mFirstHitMark == 0) {
        target.mEconomy.mFirstHitMark = 1;
        if (es.mChargeConstruction != nullptr && tc != nullptr) es.mChargeConstruction(owner, tc->mTechNodeId, 1.0f);
    }
    if (paying) {
        // A refused payment raises nothing but still starts the cooldown, so the builder asks
        // again after the delay and not on the next tick.
        if (es.mPayConstruction != nullptr && !es.mPayConstruction(owner, target, builder, amount)) {
            setCooldown();
            return;
        }
    } else if (SelfBuilds(target) && &builder != &target) {
        // Unpaid work by another unit does not advance a target that builds itself; only its own
        // strokes get past this test.
        setCooldown();
        return;
    }
    const int32_t maximum = target.GetMaxHitPoints();
    // The sum is formed in 64 bits and capped: 950 + 100 of 1000 gives 1000.
    const int64_t raised = std::min<int64_t>(int64_t(target.mHitPoints) + amount, maximum);
    target.SetHitPoints(int32_t(raised), true);
    target.CreateEvent(17, 0, nullptr, false, false);
    // A target without hit points to build has nothing left to estimate: no
    // share is reported and the estimate is 0.
    if (paying && maximum > 0 && es.mChargeConstruction != nullptr && tc != nullptr)
        es.mChargeConstruction(owner, tc->mTechNodeId, float(amount) / float(maximum));
    const ZVUnitClassUpgrade* tstats = target.GetStats();
    const float speed = tstats != nullptr ? tstats->mConstructionSpeedFactor : 1.0f;
    // The estimate is the work value scaled by the share still missing. A work value of 60000 at
    // speed 0.5 with 250 of 1000 hit points done gives 60000 * 0.5 * 750 / 1000 = 22500. Hit
    // points were raised above, so this stroke is already counted.
    if (InstantBuild(owner))
        builder.mProductionTimeLeft = 1;
    else if (maximum <= 0 || !hasNode)
        builder.mProductionTimeLeft = 0;
    else
        builder.mProductionTimeLeft =
            Nearest(double(node.mWorkValue * speed * float(maximum - target.mHitPoints) / float(maximum)));
    setCooldown();
}

void ZVUnitClass::AdvanceSelfConstruction(ZVComplexUnit& u, uint32_t tickMs)
{
    // A unit at 0 hit points doesn't rebuild itself, and a disguised one makes no progress.
    if (!SelfBuilds(u) || u.mConstructionComplete != 0 || u.IsDisguised() || u.mHitPoints < 1) return;
    const ZVEconomyServices& es = ZVGetEconomyServices();
    // Without the hook the class's work rate is used, at least 1, so that construction can still
    // reach its end.
    const int32_t amount = es.mConstructionAmount != nullptr ? es.mConstructionAmount(u, u) : std::max(mWorkRate, 1);
    if (u.mHitPoints == 1 && amount >= 1 && es.mChargeConstruction != nullptr)
        es.mChargeConstruction(u.GetOwner(), mTechNodeId, 0.0f);
    // Counting down before the test lets a cooldown that runs out in this tick allow a stroke in
    // the same tick. BuildOrRepairStep then starts it anew.
    CountDownWorkCooldown(u, tickMs);
    if (u.mCombat.mConversionAccumulator == 0) BuildOrRepairStep(u, u, amount, false);
    // Checked after the stroke, so the last one completes the building at once. With a hook,
    // setting the completion flag is left to the hook.
    if (u.mHitPoints >= u.GetMaxHitPoints() && u.mConstructionComplete == 0) {
        if (es.mCompleteConstruction != nullptr)
            es.mCompleteConstruction(u, u);
        else
            u.mConstructionComplete = 1;
    }
}

void ZVUnitClass::UpdateProducingBuilding(ZVComplexUnit& u, uint32_t tickMs)
{
    const ZVEconomyServices& es = ZVGetEconomyServices();
    RTSPlayer* owner = u.GetOwner();
    // The completion test matters because BuildOrRepairStep keeps its estimate in this same time
    // field; an unfinished building's estimate must not be counted down as production.
    if (u.mProductionTimeLeft > 0 && u.mConstructionComplete != 0 && !ZVGetCombatServices().mPaused) {
        ZVEconomyNode node;
        const bool hasNode = GetNode(owner, u.mProductionItemId, node);
        int32_t step = tickMs == 0 ? 1 : int32_t(std::min<uint32_t>(tickMs, 0x7FFFFFFF));
        // When the owner's population is blocked, a unit item stands still with its remaining time
        // kept, while research goes on.
        if (es.mPopulationBlock != nullptr && es.mPopulationBlock(owner) > 0 && hasNode && node.mIsUnitItem) step = 0;
        const int32_t timeLeft = u.mProductionTimeLeft;
        int32_t left = timeLeft - step;
        const float factor = es.mProductionSpeedFactor != nullptr ? es.mProductionSpeedFactor(u) : 1.0f;
        // A negative factor shrinks the remaining time itself. With factor -1, 1000 left and a
        // step of 100, left is 900, k is 900 / 2 = 450, and the new time is 450 * 900 / 1000 =
        // 405.
        if (factor < 0.0f) {
            const int32_t k = Nearest(double(-float(left) / (factor - 1.0f)));
            left = Nearest(double(k) * double(left) / double(timeLeft));
        }
        u.mProductionTimeLeft = left;
        // Forcing the time below zero sends the item into the finishing branch on this very tick.
        if (InstantBuild(owner) && left >= 0) left = -1;
        if (left > 0) {
            u.mProductionTimeLeft = left;
        } else {
            u.mProductionTimeLeft = 0;
            // An item whose node can't be found is dropped, which frees the queue for the next
            // one.
            if (!hasNode) {
                ClearProductionItem(u);
            } else if (node.mIsUnitItem) {
                ZVUnitClass* produced = ZVGetUnitClass(node.mClassId);
                // A finished building item keeps its id with its time at 0. Since the id stays
                // set, the queue below doesn't start another item meanwhile.
                if (produced != nullptr && !produced->IsBuilding()) {
                    // On failure the item stays and the delay becomes its remaining time, so the
                    // countdown above brings it back here for another try.
                    const uint32_t retry = ProduceUnit(u, *produced, false, true);
                    if (retry != 0)
                        u.mProductionTimeLeft = int32_t(std::min<uint32_t>(retry, 0x7FFFFFFF));
                    else
                        ClearProductionItem(u);
                }
            } else {
                // The id is needed for the call, so the item is cleared afterwards.
                if (es.mResearch != nullptr) es.mResearch(owner, u.mProductionItemId, node.mKind == 2, u);
                ClearProductionItem(u);
            }
        }
    }
    AdvanceSelfConstruction(u, tickMs);
    if (u.mConstructionComplete != 0 && mCompletedClass == nullptr) {
        // This runs after the production block, so an item finished in this tick lets the next one
        // start without losing a tick.
        if (u.mProductionTimeLeft == 0) {
            if (u.mProductionItemId == kzvNoProduction && !u.mProductionQueue.empty()) u.StartNextProductionItem();
        }
        HealCarriedUnits(u, tickMs);
        if (RegenerationAmount(u) > 0 && (u.GetStateCode() == kStateIdle || IsBuilding())) RegenerateHitPoints(u, tickMs);
        RegenerateMana(u, tickMs);
        // Class 507 fades its growth rate up while an item is set or the stock timer is 0, and
        // down otherwise.
        if (mId == 507) {
            const bool up = u.mProductionItemId != kzvNoProduction || u.mEconomy.mStockTimer == 0;
            u.mGrowthRate = StepFade(u.mGrowthRate, up);
        }
    }
    CountDownRotting(u, tickMs);
}

void ZVUnitClass::UpdateBuilding(ZVComplexUnit& u, uint32_t tickMs)
{
    uint32_t steps = 0;
    // Taken before AdvanceAnimation changes the frame. While the building is unfinished no
    // animation runs, and steps stays 0 for the attack call below.
    const uint32_t frameBefore = u.mGraphicsFrame;
    if (u.mConstructionComplete != 0) {
        AimTurrets(u, tickMs);
        RegenerateMana(u, tickMs);
        CountDownCooldown(u, tickMs);
        steps = AdvanceAnimation(u, tickMs);
    }
    // Self-healing works in the idle state alone; in any other state the last heal amount is reset
    // so that no old value remains.
    if (RegenerationAmount(u) != 0) {
        if (u.GetStateCode() == kStateIdle) {
            RegenerateHitPoints(u, tickMs);
        } else {
            u.mCombat.mLastHealAmount = 0;
        }
    }
    if (u.GetStats() != nullptr && u.GetStats()->mRepairRate != 0 && !u.mCargo.empty()) HealCarriedUnits(u, tickMs);
    switch (u.GetStateCode()) {
    case 2001: case 2002: case 2011: case 2021: FireAttackAtAnimationFrame(u, steps, frameBefore); break;
    case kStateConverting: AttemptConversion(u, tickMs); break;
    default: break;
    }
    if (u.mConstructionComplete == 0) AdvanceSelfConstruction(u, tickMs);
    (void)kStateDying;
    CountDownRotting(u, tickMs);
}

// The narrow tick for a building that just fires: cooldown, animation and attack, with no healing,
// mana or turrets. An unfinished or destroyed building does nothing here.
void ZVUnitClass::UpdateBuildingAttack(ZVComplexUnit& u, uint32_t tickMs)
{
    if (u.mConstructionComplete == 0 || u.mHitPoints < 1) return;
    const uint32_t frameBefore = u.mGraphicsFrame;
    CountDownCooldown(u, tickMs);
    const uint32_t steps = AdvanceAnimation(u, tickMs);
    switch (u.GetStateCode()) {
    case 2001: case 2002: case 2011: case 2021: FireAttackAtAnimationFrame(u, steps, frameBefore); break;
    default: break;
    }
}

// Returns 0 when the unit has been produced, otherwise the milliseconds to wait before trying
// again. The tests for population, room and placement come before the unit is created, so a
// refusal there leaves no unit to remove.
uint32_t ZVUnitClass::ProduceUnit(ZVComplexUnit& producer, ZVUnitClass& produced, bool collectBlockers,
                                  bool checkPopulation)
{
    (void)collectBlockers;
    const ZVEconomyServices& es = ZVGetEconomyServices();
    RTSPlayer* owner = producer.GetOwner();
    ZVEconomyNode node;
    const bool hasNode = GetNode(owner, produced.mTechNodeId, node);
    const uint32_t t = hasNode ? uint32_t(std::max(node.mProductionTimeMs, 0)) : 0;
    // The wait is the shorter of the item's own production time and the limit: an item of 3000 ms
    // with a limit of 5000 tries again after 3000. Without a node the limit stands.
    auto retry = [&](uint32_t limit) { return hasNode ? std::min(t, limit) : limit; };

    // The population: the class's allowance and the player's cap.
    const ZVUnitClassUpgrade* stats = ZVGetUnitServices().mGetUpgrade != nullptr ? ZVGetUnitServices().mGetUpgrade(owner, produced.mId) : nullptr;
    // The owner's upgraded figure takes precedence over the class's own.
    const int32_t p = stats != nullptr ? stats->mPopulation : produced.GetPopulation();
    if (checkPopulation && p > 0 && es.mGetPopulation != nullptr && es.mGetPopulationCap != nullptr) {
        // Summed in 64 bits so that large caps can't overflow. Reaching the cap is allowed: with a
        // cap of 50, 47 + 3 fits and 48 + 3 is refused.
        const int64_t cap = int64_t(es.mGetClassAllowance != nullptr ? es.mGetClassAllowance(owner, produced.mId) : 0) +
                            es.mGetPopulationCap(owner, false);
        if (int64_t(es.mGetPopulation(owner)) + p > cap) {
            if (es.mAddPlayerEvent != nullptr && es.mGetPopulationCap(owner, true) > es.mGetPopulationCap(owner, false))
                es.mAddPlayerEvent(owner, 14, 10059, producer);
            return retry(5000);
        }
    }
    GETransformation offMap;
    // Units that go straight into their producer are created at this place off the map, so they
    // never stand on a tile before LoadUnit takes them.
    offMap.SetPosition(-10000.0f, -10000.0f, 0.0f);
    const int32_t need = std::max(produced.mOccupancy, 0);
    if (produced.mKind == 3 && !ZVIsProjectileKind(produced.mKind)) {
        // Too little room delays the item by at most a second, against five for the other
        // failures, and tells the player why nothing appears.
        if (need > producer.mFreeCapacity) {
            if (es.mAddPlayerEvent != nullptr) es.mAddPlayerEvent(owner, 18, 10091, producer);
            return retry(1000);
        }
        ZVComplexUnit* unit = CreateFor(produced, offMap, owner, &producer);
        if (unit == nullptr) return retry(5000);
        producer.LoadUnit(unit, true, true);
        return 0;
    }
    if (ZVIsProjectileKind(produced.mKind)) {
        if (uint32_t(need) > uint32_t(producer.mFreeCapacity)) return retry(1000);
        ++producer.mEconomy.mStockCount;
        producer.mEconomy.mStockTimer = 0;
        ZVComplexUnit* unit = CreateFor(produced, offMap, owner, &producer);
        if (unit == nullptr) return retry(5000);
        producer.LoadUnit(unit, true, true);
        return 0;
    }
    // The rally point: the first goal of the rally queue.
    const ZVUnitClass* pc = producer.GetClass();
    // The queue must be chosen by the same rule as in ApplyRallyGoals, or the unit would be placed
    // toward one rally point and sent to another.
    const uint32_t rallyQueue = GetRallyQueue(producer, produced);
    GE3DPoint rally(0, 0, 0);
    bool hasRally = false;
    if (ZVUnitGoal* goal = producer.GetFrontGoal(rallyQueue)) {
        // For a category 1 building the rally counts only when its goal is an attack with a living
        // reference to its target. Other goals there still fill in the point, but hasRally stays
        // false for the placement search.
        if (pc == nullptr || !pc->IsBuildingOfCategory1()) {
            goal->GetTargetPoint(rally);
            hasRally = true;
        } else if (goal->GetType() == kzvGoalAttackUnit) {
            if (ZVComplexUnit* target = static_cast<ZVUGAttackUnit*>(goal)->GetTarget()) {
                target->GetPosition(rally);
                hasRally = true;
            }
        } else {
            goal->GetTargetPoint(rally);
        }
    }
    GETransformation where;
    if (es.mFindPlacement == nullptr || !es.mFindPlacement(producer, produced, rally, hasRally, where))
        return retry(5000);
    ZVComplexUnit* unit = CreateFor(produced, where, owner, &producer);
    if (unit == nullptr) return retry(5000);
    // Ships and helicopters are turned to the yaw found with the place by an explicit call; other
    // units keep the facing they were created with.
    if ((produced.mMovementDomain & kzvDomainWater) != 0 || produced.IsHelicopter()) {
        const float yaw = where.GetYaw();
        GEOrientation facing;
        facing.SetYaw(yaw);
        unit->SetOrientation(facing, false);
    }
    ApplyRallyGoals(producer, *unit);
    return 0;
}

uint32_t ZVUnitClass::GetRallyQueue(const ZVComplexUnit& producer, const ZVUnitClass& produced)
{
    const ZVUnitClass* pc = producer.GetClass();
    // Units of type 16 use queue 2, except from a producer of class 65; all others use queue 1. A
    // producer without a class counts as not being 65.
    return produced.mUnitType == 16 && (pc == nullptr || pc->mId != 65) ? 2 : 1;
}

void ZVUnitClass::ApplyRallyGoals(ZVComplexUnit& producer, ZVComplexUnit& unit)
{
    // Goals the unit received on creation are dropped first, so the rally goals appended below
    // start from an empty list.
    unit.StopAllGoals();
    const ZVUnitClass* uc = unit.GetClass();
    ZVGoalQueueContainer* queue = uc != nullptr ? producer.GetGoalQueue(GetRallyQueue(producer, *uc)) : nullptr;
    // The loop walks a copy of the list, so changes to the producer's queue during the loop can't
    // invalidate it. The producer keeps its goals, and the unit gets clones.
    if (queue != nullptr)
        for (ZVUnitGoal* g : std::vector<ZVUnitGoal*>(queue->GetGoals().begin(), queue->GetGoals().end())) {
            ZVUnitGoal* n = nullptr;
            if (g->CanStart(&unit)) {
                if (g->GetType() == kzvGoalBuildRepair) {
                    // Building work goes into the unit's own building queue rather than its goal
                    // list. A goal whose site is gone is skipped.
                    if (ZVComplexUnit* site = g->GetWorkTarget()) unit.QueueBuilding(site);
                    continue;
                }
                n = g->Clone();
            }
            // Reached when the unit can't start the goal or Clone gives nothing: the unit then
            // walks to the goal's point instead of ignoring that stop.
            if (n == nullptr) {
                GE3DPoint to;
                g->GetTargetPoint(to);
                n = new ZVUGLocation(to, false, false, false, 0.0f, false, 0, false, false, false);
            }
            if (n->GetType() == kzvGoalAttackUnit) {
                const ZVComplexUnit* target = static_cast<ZVUGAttackUnit*>(n)->GetTarget();
                // A target that carries a resource and has no hit points left can't be attacked,
                // so the unit is sent to where it lies.
                if (target != nullptr && target->mHitPoints <= 0 && target->mResourceType != 0) {
                    GE3DPoint at;
                    target->GetPosition(at);
                    // The clone hasn't been handed to the unit yet, so it is deleted here before
                    // the replacement takes its pointer.
                    delete n;
                    n = new ZVUGLocation(at, false, false, false, 0.0f, false, 0, false, false, false);
                }
            }
            unit.AppendGoal(n, 0);
        }
    ZVUnitGoal* current = unit.GetCurrentGoal();
    // The state follows the first goal now in force, or idle when there is none or it names no
    // initial state. It must be set before EnterState, which acts on the unit in its new state.
    unit.SetState(current != nullptr && current->GetInitialState() != 0 ? int32_t(current->GetInitialState()) : kStateIdle);
    if (ZVUnitClass* c = unit.GetClass()) c->EnterState(unit);
}

bool ZVUnitClass::CanBoard(const ZVUnitClass& c) const
{
    // Each clause pairs a permission held by this class with a property of c, and one match is
    // enough. With only mCategoryBytes[1] set, kinds 16 and 30 are accepted and kind 17 is not.
    return (mCategoryBytes[0] != 0 && c.mKind == 17) || (mCategoryBytes[1] != 0 && (c.mKind == 16 || c.mKind == 30)) ||
           (mCategoryBytes[2] != 0 && c.mKind == 18) || (mCategoryBytes[3] != 0 && c.mKind == 29) ||
           (mCanBoardType15Containers != 0 && c.mTypeCode == 15) ||
           (mCanBoardCategory1Buildings != 0 && c.IsBuildingOfCategory1());
}
