/*
 * Sends a citizen to a building and has it construct or repair the building there. Begin starts
 * the walk, PerformState acts on the worker's current state, and the tests handed out by
 * GetConditionTest report how the site stands, some of them changing the building as they do so.
 * DoWork adds hit points step by step until IsRepairDone finds the top building full. Workers on
 * the same building share its mWorkersAtWork count, which each goal raises once and must take back
 * once. mTarget may be a single part, so methods climb with TopOf when they need the whole
 * building. After a load, ResolveUnitReferences must run before the goal is usable.
 */
#include "halvenmoor/orders/ZVUGBuildRepair.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUUApproach.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUPlacementBlockers.h"
#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Stands in mTechID for a class without a technology node; ResolveUnitReferences answers 3 for a
// loaded goal that ends up with it.
constexpr uint32_t kNoTechnology = 100000;
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
constexpr int32_t kLandCitizenKind = 6, kNavalCitizenKind = 22;
// Class flag (second word) of the buildings where crops grow.
constexpr uint32_t kFarmFlag = 55;

ZVBuildRepairServices gServices;

ZVUGBuildRepair* Of(ZVUnitGoal* goal) { return dynamic_cast<ZVUGBuildRepair*>(goal); }

// The top of a building's parent chain.
ZVComplexUnit* TopOf(ZVComplexUnit* u)
{
    // The limit of 64 links ends the walk even if the parent links form a loop; the unit reached
    // by then is returned. A null unit gives null, so callers can pass an empty mTarget.
    for (int i = 0; i < 64 && u != nullptr && u->mLinkedParent.Get() != nullptr; ++i) u = u->mLinkedParent.Get();
    return u;
}

// The last part of a building's attached-part chain (the building itself
// without parts).
const ZVComplexUnit& LastPart(const ZVComplexUnit& building)
{
    const ZVComplexUnit* u = &building;
    for (int i = 0; i < 64 && u->mLinkedChild.Get() != nullptr; ++i) u = u->mLinkedChild.Get();
    return *u;
}

bool IsComplete(const ZVComplexUnit& u) { return u.mConstructionComplete != 0; }

// A site whose construction has not begun: placed, not complete, no more
// than the foundation's single hit point.
bool IsFoundation(const ZVComplexUnit& u) { return !IsComplete(u) && u.mHitPoints <= 1; }

GE3DPoint PositionOf(const ZVComplexUnit& u) { return GE3DPoint(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f); }

// Class flags of what a citizen does once its building stands.
constexpr uint32_t kWorkedFarmFlag = 53, kDropOffFlag = 39, kWallPieceFlag = 26;
// Unit flag: the building is not to be worked on by citizens.
constexpr uint32_t kNoBuildersFlag = 53;
// The gate wall's special builders: a marked wall section takes only its
// own builder class, and that class builds only such sections.
constexpr uint32_t kMarkedSectionFlag = 61, kSectionBuilderFlag = 61;
constexpr int32_t kSectionClass = 1365, kSectionBuilderClass = 1364;
constexpr float kNextSiteReach = 4.0f;
constexpr int32_t kStateMoveToResource = 8008;

int32_t ClassIdOf(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mId : -1; }

// The unfinished building of the worker's player within reach of the one
// just finished that the worker may take up next, in the world's order.
ZVComplexUnit* NextSiteNear(const ZVComplexUnit& worker, const ZVComplexUnit& finished)
{
    ZVUnitList near;
    ZVUUCollectUnitsInRadius(float(finished.GetTileX()), float(finished.GetTileY()), kNextSiteReach, near);
    // The flag numbers repeat between two separate sets: 61 here is a class flag, while 61 tested
    // on u->mFlags marks a single unit. The same holds for 53, which is the worked-farm flag on a
    // class and the no-builders flag on a unit.
    const bool sectionBuilder = worker.GetClass() != nullptr && worker.GetClass()->mClassFlags.Test(kSectionBuilderFlag);
    for (ZVComplexUnit* u : near) {
        if (u == nullptr || u == &finished || !u->IsAlive() || IsComplete(*u) || u->GetClass() == nullptr ||
            !u->GetClass()->IsBuilding() || u->mFlags.Test(kNoBuildersFlag) || u->GetOwner() != worker.GetOwner())
            continue;
        const int32_t id = ClassIdOf(*u);
        // A marked section is passed over unless the worker is of the section builder class. The
        // line after this one is the other half of the rule: a section builder passes over
        // everything but sections.
        if (id == kSectionClass && u->mFlags.Test(kMarkedSectionFlag) && ClassIdOf(worker) != kSectionBuilderClass)
            continue;
        if (sectionBuilder && id != kSectionClass) continue;
        return u;
    }
    return nullptr;
}

// Replaces the worker's order by `goal` and starts it in `state`.
void Reassign(ZVComplexUnit& worker, ZVUnitGoal* goal, int32_t state)
{
    // The worker's old goal is deleted by this, and that is often the goal whose method is
    // running. Callers must not touch their members afterwards. The state is set after the new
    // goal is in place, so the handler runs it for the new goal.
    worker.AssignGoal(goal, false, 0);
    worker.SetState(state);
    worker.RunStateHandler();
}

constexpr int32_t kGateKind = 25;
constexpr int32_t kStateGateClosed = 15001;
constexpr int32_t kStatePrepareToMove = 8000;

// Whether a site of the class is kept free of units while it is built: a
// building whose ground is not walked on (farms are).
bool KeepsSiteFree(const ZVUnitClass* c) { return c != nullptr && c->IsBuilding() && !c->mClassFlags.Test(kWorkedFarmFlag); }

// The building and its attached parts (a looped chain is walked once).
std::vector<const ZVComplexUnit*> ChainOf(const ZVComplexUnit& top)
{
    // The result is never empty, as it begins with the given unit. Parts are followed downwards
    // only, so callers that want the whole building pass its top.
    std::vector<const ZVComplexUnit*> chain{&top};
    for (const ZVComplexUnit* u = top.mLinkedChild.Get(); u != nullptr && chain.size() < 64; u = u->mLinkedChild.Get()) {
        if (std::find(chain.begin(), chain.end(), u) != chain.end()) break;
        chain.push_back(u);
    }
    return chain;
}

// The units standing on the building's footprint that are not the
// building, one of its parts or one of the player's wall pieces.
std::vector<ZVComplexUnit*> OthersOnSite(const ZVComplexUnit& building, const RTSPlayer* player)
{
    // The building's own parts stand on the same tiles and would otherwise be reported as blocking
    // their own site.
    const std::vector<const ZVComplexUnit*> chain = ChainOf(building);
    ZVTileList tiles;
    ZVUUCollectOccupiedTiles(building, tiles);
    ZVUnitList standing;
    ZVUUCollectUnitsOnTilesUnique(tiles, standing);
    std::vector<ZVComplexUnit*> out;
    for (ZVComplexUnit* u : standing) {
        if (u == nullptr || std::find(chain.begin(), chain.end(), u) != chain.end()) continue;
        const ZVUnitClass* c = u->GetClass();
        // Wall pieces are left out only when they belong to the given player; those of other
        // players stay in the list and are judged like any other unit.
        if (c != nullptr && c->mClassFlags.Test(kWallPieceFlag) && u->GetOwner() == player) continue;
        out.push_back(u);
    }
    return out;
}

// Gives null when the player is not a ZVPlayer, has no technology tree, or the building has no
// class. The callers pass the result on as the price to look up.
const ZVTechTreeNode* ClassNode(const RTSPlayer* player, const ZVComplexUnit& building)
{
    const auto* p = dynamic_cast<const ZVPlayer*>(player);
    const ZVUnitClass* c = building.GetClass();
    return p != nullptr && p->mTechTree != nullptr && c != nullptr ? p->mTechTree->GetNode(c->mTechNodeId) : nullptr;
}

} // namespace

// Maps the resource a player is short of to the event kind of the report. Resource 3 gives 13, for
// example; 0, which means no resource was named, falls to the general kind 8.
int32_t ZVShortResourceEventKind(int32_t resource)
{
    switch (resource) {
    case 2: return 9;
    case 3: return 13;
    case 4: return 12;
    case 5: return 10;
    case 8: return 14;
    default: return 8;
    }
}

// Handed out by reference so that other code can install the services. Each may be null and then
// has a fallback: no instant building, a build time of 0 seconds, every building taken as paid,
// and no replanting orders sent.
ZVBuildRepairServices& ZVGetBuildRepairServices() { return gServices; }

// Works out how many hit points one worker adds in one step. The result is 0 only when nothing is
// missing; otherwise it lies between 1 and the missing points, so work always advances and never
// overshoots the maximum.
int32_t ZVUUComputeBuildIncrement(const ZVComplexUnit& builder, const ZVComplexUnit& building, float stepsPerSecond,
                                  bool atLeastOne)
{
    // Hit points, worker count and completion are read from the last attached part, the same unit
    // DoWork hands to the unit class for the step. A building without parts is its own last part.
    const ZVComplexUnit& r = LastPart(building);
    const int32_t h = r.GetMaxHitPoints();
    const int32_t missing = h - r.mHitPoints;
    if (missing <= 0) return 0;
    int32_t n = int32_t(r.mWorkersAtWork);
    if (atLeastOne && n < 2) n = std::max(n, 1);
    if (n < 1) n = 1;
    // Each further worker adds less. One worker gets 3/3 = 1, two get 3/4 = 0.75 each (1.5
    // together), four get 3/6 = 0.5 each (2 together); the total stays below 3 however many join.
    const float share = 3.0f / float(n + 2);
    const ZVUnitClassUpgrade* stats = builder.GetStats();
    int32_t inc;
    // Tested before completion, so instant building finishes repairs in one step as well as
    // construction.
    if (gServices.mInstantBuild != nullptr && gServices.mInstantBuild(builder.GetOwner())) {
        inc = missing;
    } else if (IsComplete(r)) {
        // The repair rate is a percentage of the maximum per step, rounded up twice. With 250 hit
        // points and rate 1, 2.5 becomes 3; for two workers 3 * 0.75 = 2.25 becomes 3 again. A
        // builder without stats has rate 0 and still repairs 1 point through the final clamp.
        const float percent = stats != nullptr ? float(stats->mRepairRate) : 0.0f;
        const float a = std::ceil(float(h) * percent * 0.01f);
        inc = int32_t(std::ceil(a * share));
    } else {
        // Construction spreads the maximum hit points over the steps of the build time. With 1000
        // points, 20 seconds, 10 steps a second and work rate 1, that is 1000 / 200 = 5 a step for
        // one worker; with two it is 3.75, rounded up to 4 each.
        const int32_t seconds = gServices.mBuildTimeSeconds != nullptr ? gServices.mBuildTimeSeconds(building) : 0;
        const float steps = stepsPerSecond * float(seconds);
        // No build time (or no step rate): the construction is done in one
        // step.
        if (!(steps > 0.0f) || !std::isfinite(steps)) return missing;
        const float rate = stats != nullptr ? float(stats->mWorkRate) : 1.0f;
        const float v = std::ceil(rate * float(h) / steps * share);
        // Compared as a float first, since converting a value too large for int32_t would be
        // undefined.
        inc = v < float(h) ? int32_t(v) : h;
    }
    return std::clamp(inc, 1, missing);
}

ZVUGBuildRepair::ZVUGBuildRepair() : ZVUnitGoal(kzvGoalBuildRepair, false) {}

// Aimed at a part, the goal takes the whole building. SetTarget has to come first, because the
// class data and the repair flag are read from mTarget. The flag is settled here: a building that
// stands on the map and is complete is repaired, anything else is built, and it stays a build
// order after the building is finished.
ZVUGBuildRepair::ZVUGBuildRepair(RTSPlayer* player, ZVComplexUnit* building, bool commanded)
    : ZVUnitGoal(kzvGoalBuildRepair, commanded), mPlayer(player)
{
    SetTarget(TopOf(building));
    TakeClassData();
    mIsRepair = mTarget != nullptr && mTarget->GetTile() != nullptr && IsComplete(*mTarget) ? 1 : 0;
}

ZVUGBuildRepair::~ZVUGBuildRepair()
{
    if (mTarget != nullptr) {
        // The worker's share in the count is taken back before the reference is released, as the
        // building may not outlive that reference.
        if (mWorkerCounted != 0 && mTarget->mWorkersAtWork > 0) --mTarget->mWorkersAtWork;
        mTarget->ReleaseReference();
    }
    mTarget = nullptr;
}

void ZVUGBuildRepair::SetTarget(ZVComplexUnit* building)
{
    // Given no unit, or one already out of the game, the goal goes at the
    // next look.
    if (building == nullptr || !building->GetIsValid()) CountUnitLetGo();
    // The new building is referenced before the old one is released, so setting the same building
    // again cannot drop its last reference in between.
    if (building != nullptr) building->Reference();
    if (mTarget != nullptr) mTarget->ReleaseReference();
    mTarget = building;
}

void ZVUGBuildRepair::TakeClassData()
{
    // Copies what the goal needs from the building's class. Must run after SetTarget. Without a
    // target the class values are reset, but mLocation and mCenter keep their last values, which
    // GetDestination and ConvertToLocationGoal can still use.
    mTargetClass = mTarget != nullptr ? mTarget->GetClass() : nullptr;
    mTargetType = mTargetClass != nullptr ? uint32_t(mTargetClass->mId) : 0;
    mTechID = mTargetClass != nullptr && mTargetClass->mTechNodeId > 0 ? uint32_t(mTargetClass->mTechNodeId)
                                                                         : kNoTechnology;
    mScale = mTargetClass != nullptr ? mTargetClass->mTileSize : 0;
    if (mTarget != nullptr) {
        mLocation = PositionOf(*mTarget);
        // The unit's position is the low corner of its footprint, so half the side is added on
        // each axis: a building of side 2 at (10, 10) has its centre at (11, 11).
        mCenter = GE3DPoint(mLocation.GetX() + float(mScale) * 0.5f, mLocation.GetY() + float(mScale) * 0.5f, 0.0f);
    }
}

void ZVUGBuildRepair::Begin(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    unit->SetState(mTarget != nullptr ? int32_t(kzvStateMoveToRepairSite) : int32_t(kzvStateIdle));
    unit->RunStateHandler();
}

void ZVUGBuildRepair::GetDestination(ZVComplexUnit* unit, GE3DPoint& point)
{
    if (unit == nullptr) return;
    if (mTarget == nullptr) {
        // An x of 0 or less means no location was ever taken, and the worker is told to stay where
        // it stands.
        point = mLocation.GetX() > 0.0f ? mLocation : unit->GetPosition3D();
        return;
    }
    GE3DPoint spot;
    // The location stays the building's: it is not saved, and a loaded
    // goal takes it from the building again.
    if (ZVUUFindWorkApproachPoint(*unit, *mTarget, spot)) {
        point = spot;
    } else {
        // With no approach point free, the worker's own position is the destination, so it does
        // not walk off to a stale spot.
        point = unit->GetPosition3D();
    }
    // A worker moving in an active group has its destination recorded there too, so that the
    // group's idea of it agrees with the goal's.
    if (auto* group = dynamic_cast<ZVActiveGroup*>(unit->GetActiveGroup())) group->SetMemberDestination(*unit, point);
}

bool ZVUGBuildRepair::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = dynamic_cast<const ZVUGBuildRepair*>(other);
    // Whether the order builds or repairs is not compared: two orders of one player on one
    // building count as the same.
    return o != nullptr && o->mPlayer == mPlayer && o->mTarget == mTarget;
}

bool ZVUGBuildRepair::CanStart(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    return c != nullptr && (c->mKind == kLandCitizenKind || c->mKind == kNavalCitizenKind);
}

void ZVUGBuildRepair::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool)
{
    // Only the target matters to this goal, so replacements of other units are ignored. A null
    // newUnit leaves the goal without a building, and it is let go like one given none.
    if (oldUnit == nullptr || oldUnit != mTarget) return;
    SetTarget(newUnit);
}

long ZVUGBuildRepair::ResolveUnitReferences(uint32_t major, uint32_t minor)
{
    ZVUnitGoal::ResolveUnitReferences(major, minor);
    const auto find = ZVGetGroupPathServices().mFindUnit;
    ZVComplexUnit* target = mSavedTargetId != kNoUnit && find != nullptr ? find(mSavedTargetId) : nullptr;
    SetTarget(target);
    if (target == nullptr) return 3;
    // The player, location, centre and class data are not saved; they are taken from the building
    // found by its id. The player therefore becomes the building's owner. Result 3 means that the
    // building was not found or has no technology node.
    mPlayer = target->GetOwner();
    TakeClassData();
    return mTechID == kNoTechnology ? 3 : 0;
}

bool ZVUGBuildRepair::LetGoIfUnitOutOfGame()
{
    // A goal that names no building goes too, as a load drops it.
    if (mTarget != nullptr && mTarget->GetIsValid()) return false;
    // Drops the reference at once instead of waiting for the goal to be deleted.
    if (mTarget != nullptr) SetTarget(nullptr);
    return true;
}

int32_t ZVUGBuildRepair::ComputeWork(ZVComplexUnit& unit, bool probe)
{
    if (mTarget == nullptr) return 0;
    const int32_t w = ZVUUComputeBuildIncrement(unit, *mTarget, ZVGetSimulationClock().mStepRate, false);
    // A probe only measures. The affordability test and the shortage report use it, and they must
    // not mark the worker as counted or use up the first-step adjustment.
    if (probe) return w;
    if (mWorkerCounted == 0) {
        mWorkerCounted = 1;
        mFirstTickAdjusted = 0;
        mFirstTickAmount = w;
        return w;
    }
    if (mFirstTickAdjusted == 0) {
        mFirstTickAdjusted = 1;
        // The first step was measured before this worker counted; the
        // second makes up the difference.
        const ZVComplexUnit& r = LastPart(*mTarget);
        // The first two steps together come to twice the present rate. If the first gave 5 and the
        // rate is now 4, this one gives 2 * 4 - 5 = 3, making 8. The clamp keeps a large first
        // step from turning this one negative.
        return std::clamp(2 * w - mFirstTickAmount, 0, std::max(r.GetMaxHitPoints() - r.mHitPoints, 0));
    }
    return w;
}

void ZVUGBuildRepair::DoWork(ZVComplexUnit* unit)
{
    if (unit == nullptr || mTarget == nullptr || ZVGetSimulationClock().mSuspendGoalUpdates != 0) return;
    ZVComplexUnit* top = TopOf(mTarget);
    // A destroyed or already full building takes no work, and this returns before the worker is
    // counted on it.
    if (top->mHitPoints <= 0 || top->mHitPoints >= top->GetMaxHitPoints()) return;
    // Has to come before ComputeWork, which sets mWorkerCounted. Afterwards this test would fail
    // and the count would never rise, though the goal would still lower it at its end.
    if (mWorkerCounted == 0) ++mTarget->mWorkersAtWork;
    const int32_t w = ComputeWork(*unit, false);
    ZVComplexUnit& r = const_cast<ZVComplexUnit&>(LastPart(*top));
    // The unit class applies the step: construction progress, or a repair
    // whose share of the building's price the owner pays (a repair the owner
    // cannot pay for adds nothing).
    ZVUnitClass::BuildOrRepairStep(*unit, r, w, mIsRepair != 0);
}

// More than a test: the first worker to find the building full also completes it. Completion
// happens once, since later calls see it complete, but each worker still goes through the part
// below to give up its own place.
bool ZVUGBuildRepair::IsRepairDone(ZVComplexUnit& unit)
{
    ZVComplexUnit* top = TopOf(mTarget);
    if (top == nullptr || top->mHitPoints <= 0 || top->mHitPoints < top->GetMaxHitPoints()) return false;
    if (!IsComplete(*top)) {
        top->SetConstructionComplete();
        // The owner learns of its new building (housing, power, the ground).
        if (auto* owner = dynamic_cast<ZVPlayer*>(top->GetOwner())) owner->OnPowerBuildingCompleted(*top);
    }
    // Done only while this is the worker's current goal. The flag is cleared together with the
    // count, so the destructor does not lower the count a second time.
    if (unit.GetFrontGoal(0) == this) {
        for (ZVComplexUnit* part = top->mLinkedChild.Get(); part != nullptr; part = part->mLinkedChild.Get())
            part->mHitPoints = part->GetMaxHitPoints();
        if (mWorkerCounted != 0 && mTarget->mWorkersAtWork > 0) --mTarget->mWorkersAtWork;
        mWorkerCounted = 0;
    }
    return true;
}

void ZVUGBuildRepair::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    switch (unit->GetStateCode()) {
    case kzvStateRepairBuilding:
        unit->mWorkTarget.Set(mTarget);
        unit->SetAnimation(1, -1, 1, false);
        // A worker that arrives carrying a load this building accepts delivers it before starting
        // work.
        if (mTarget != nullptr && ZVUUIsDropOffForLoad(*mTarget, *unit)) ZVUUDropOffResources(*unit, *mTarget);
        unit->ClearWaypoints();
        unit->SetVelocity(0.0f);
        break;
    case kzvStateWaitForBuildSiteToClear:
        unit->SetVelocity(0.0f);
        unit->SetAnimation(7, -1, 1, false);
        // Runs while the worker waits, so units that are still in the way are asked again to
        // leave.
        if (!IsBuildSiteFree(*unit)) ClearBuildSite();
        break;
    case kzvStateDropoffResourcesAfterConstruction:
        if (mTarget != nullptr) ZVUUDropOffResources(*unit, *mTarget);
        break;
    // These two states can replace the worker's order and so delete this goal; they return at
    // once, and no code that uses members may be added after them.
    case kzvStateTaskSmartCitizen: TaskSmartCitizen(*unit); return; // this goal may be gone
    case kzvStateConvertToLocationGoal: ConvertToLocationGoal(*unit); return; // this goal is gone
    case kzvStateInsufficientResources:
        unit->SetVelocity(0.0f);
        unit->SetAnimation(7, -1, 1, false);
        ReportInsufficientResources(*unit);
        break;
    case kzvStateChangeTargetForSpecialRepair: ChangeTargetForSpecialRepair(*unit); break;
    default: break;
    }
}

void ZVUGBuildRepair::TaskSmartCitizen(ZVComplexUnit& unit)
{
    ZVComplexUnit* building = TopOf(mTarget);
    // Only a finished, living building leads to follow-up work; a worker whose building was lost
    // keeps its present order.
    if (building == nullptr || !building->IsAlive() || !IsComplete(*building) || building->GetClass() == nullptr)
        return;
    const ZVUnitClass& c = *building->GetClass();
    // Every branch below ends here: a new order deletes this goal.
    if (c.mClassFlags.Test(kWorkedFarmFlag)) {
        // One worker per farm: only the first builder to get here becomes its gatherer, and others
        // are given nothing new. This test precedes the drop-off one, so a class with both flags
        // gets a gatherer.
        if (gWorld.GetGathererCount(building) == 0)
            Reassign(unit, new ZVUGGather(building, nullptr, false, false), kStateMoveToResource);
        return;
    }
    if (c.mClassFlags.Test(kFarmFlag) || c.mClassFlags.Test(kDropOffFlag)) {
        if (ZVUUIsDropOffForLoad(*building, unit)) ZVUUDropOffResources(unit, *building);
        return;
    }
    // A wall piece's builder goes on along the line it was given.
    if (c.mClassFlags.Test(kWallPieceFlag)) return;
    // The follow-up order is not a commanded one. It is for the worker's own player and starts
    // with the walk, just as Begin would.
    if (ZVComplexUnit* next = NextSiteNear(unit, *building))
        Reassign(unit, new ZVUGBuildRepair(unit.GetOwner(), next, false), kzvStateMoveToRepairSite);
}

bool ZVUGBuildRepair::IsBuildSiteFree(const ZVComplexUnit&) const
{
    const ZVComplexUnit* building = TopOf(mTarget);
    // Nothing has to be cleared for a repair, for a building that citizens do not work on, or for
    // a class whose ground is walked on.
    if (mIsRepair != 0 || building == nullptr || building->mFlags.Test(kNoBuildersFlag) ||
        !KeepsSiteFree(building->GetClass()))
        return true;
    const int32_t classId = ClassIdOf(*building);
    // Any verdict but 0 means the unit is in the way for now. IsBuildSiteValid is less strict and
    // gives the site up only for verdict 2, so a unit with another non-zero verdict makes the
    // worker wait.
    for (const ZVComplexUnit* other : OthersOnSite(*building, mPlayer))
        if (ZVUUGetPlacementBlockVerdict(*other, mPlayer, classId, false, false) != 0) return false;
    return true;
}

void ZVUGBuildRepair::ClearBuildSite()
{
    ZVComplexUnit* building = TopOf(mTarget);
    if (building == nullptr || building->mFlags.Test(kNoBuildersFlag) || !KeepsSiteFree(building->GetClass())) return;
    for (ZVComplexUnit* other : OthersOnSite(*building, mPlayer))
        other->MakeRoom(mPlayer, building->GetClass(), building->GetTileX(), building->GetTileY(), false);
}

bool ZVUGBuildRepair::IsBuildSiteClear(ZVComplexUnit& unit)
{
    // A failed check already asks the units to leave, so repeating the test is what gets the site
    // cleared.
    if (!IsBuildSiteFree(unit)) {
        ClearBuildSite();
        return false;
    }
    ZVComplexUnit* building = TopOf(mTarget);
    if (mTarget != nullptr && IsFoundation(*mTarget) && mTarget->IsAlive()) {
        // Construction begins: the site and its parts are no longer bare
        // foundations.
        for (const ZVComplexUnit* part : ChainOf(*building)) {
            auto* p = const_cast<ZVComplexUnit*>(part);
            // Two hit points are the mark of a begun site: IsFoundation turns false, the refund in
            // ConvertToLocationGoal no longer applies, and IsBuildSiteValid rejects other sites
            // that overlap this one. Parts at 0 are left alone, and a part whose maximum is 1
            // stays at 1.
            if (IsFoundation(*p) && p->mHitPoints > 0) p->SetHitPoints(std::min(2, p->GetMaxHitPoints()), true);
        }
        // Covers a target that the walk from the top did not reach, as ChainOf stops after 64
        // parts or at a loop.
        if (IsFoundation(*mTarget)) mTarget->SetHitPoints(std::min(2, mTarget->GetMaxHitPoints()), true);
    }
    return true;
}

bool ZVUGBuildRepair::IsBuildSiteValid(const ZVComplexUnit&) const
{
    const ZVComplexUnit* building = TopOf(mTarget);
    if (mIsRepair != 0 || building == nullptr) return true;
    const int32_t classId = ClassIdOf(*building);
    for (const ZVComplexUnit* other : OthersOnSite(*building, mPlayer)) {
        const ZVUnitClass* c = other->GetClass();
        // Two foundations may overlap while neither has been started. The first to get past 1 hit
        // point wins, and from then on the other is no longer valid.
        const bool begunSite = c != nullptr && c->IsBuilding() && !IsComplete(*other) && other->mHitPoints > 1;
        if (begunSite || ZVUUGetPlacementBlockVerdict(*other, mPlayer, classId, false, false) == 2) return false;
    }
    return true;
}

void ZVUGBuildRepair::ConvertToLocationGoal(ZVComplexUnit& unit)
{
    ZVComplexUnit* building = TopOf(mTarget);
    // Copied into a local, because the building may die and this goal is deleted before the worker
    // sets out.
    GE3DPoint to = mLocation;
    if (!(to.GetX() > 0.0f) && building != nullptr) to = PositionOf(*building);
    if (building != nullptr && building->IsAlive() && IsFoundation(*building)) {
        // Nothing was built yet: the site goes and its price comes back.
        if (auto* player = dynamic_cast<ZVPlayer*>(mPlayer)) player->AddObjectCost(ClassNode(player, *building), 0, 1.0f);
        building->Die(true, false, false, true, 0);
    }
    Reassign(unit, new ZVUGLocation(to, false, true, false, 0.0f, false, 0, false, false, false), kStatePrepareToMove);
}

void ZVUGBuildRepair::ReportInsufficientResources(ZVComplexUnit& unit)
{
    auto* player = dynamic_cast<ZVPlayer*>(mPlayer);
    ZVComplexUnit* building = TopOf(mTarget);
    if (player == nullptr || building == nullptr) return;
    // Stays 0 if the check names no resource, and the report then uses the general event kind.
    int32_t missing = 0;
    int32_t text = kzvTextCannotAfford;
    if (mIsRepair == 0) {
        player->CanAfford(ClassNode(player, *building), 0, 1.0f, 1, &missing);
    } else {
        text = kzvTextCannotAffordRepair;
        // Asks for the price of the next repair step only, not of the whole repair.
        player->CanAffordShare(*building, &unit, uint32_t(std::max(ComputeWork(unit, true), 0)), &missing);
    }
    // One report per building while it stands unpaid.
    player->mEvents.AddEventByTextID(ZVShortResourceEventKind(missing), text, building->GetID(), false, 1);
}

void ZVUGBuildRepair::ChangeTargetForSpecialRepair(ZVComplexUnit& unit)
{
    if (mTarget == nullptr || mTarget->GetClass() == nullptr || mTarget->GetClass()->mKind != kGateKind) return;
    ZVComplexUnit* part = ZVUUChooseTargetPart(unit, *mTarget);
    // ReplaceUnit ignores any unit but the target, hence mTarget as the first argument. From here
    // on the goal holds one part of the gate, and RepairIsSpecialUnit answers false, so no second
    // part is chosen.
    if (part != nullptr && part != mTarget) ReplaceUnit(mTarget, part, false);
}

bool ZVUGBuildRepair::BuildSiteClear(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGBuildRepair* g = Of(goal);
    return g != nullptr && unit != nullptr && g->mTarget != nullptr && g->IsBuildSiteClear(*unit);
}

bool ZVUGBuildRepair::BuildSiteValid(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVUGBuildRepair* g = Of(goal);
    return g != nullptr && unit != nullptr && g->IsBuildSiteValid(*unit);
}

bool ZVUGBuildRepair::BuildingNotPaidFor(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGBuildRepair* g = Of(goal);
    if (g == nullptr || g->mTarget == nullptr) return false;
    // Without the service a building counts as paid for.
    if (gServices.mIsPaidFor == nullptr || gServices.mIsPaidFor(*g->mTarget)) return false;
    const ZVComplexUnit* building = TopOf(g->mTarget);
    const auto* owner = dynamic_cast<const ZVPlayer*>(building->GetOwner());
    // True only if the owner cannot pay now. An unpaid building whose owner has the means answers
    // false, so work is not held up.
    return owner != nullptr && !owner->CanAfford(ClassNode(owner, *building), 0, 1.0f, 1, nullptr);
}

bool ZVUGBuildRepair::CannotAffordRepair(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGBuildRepair* g = Of(goal);
    // Construction never answers true here; its price is dealt with by BuildingNotPaidFor.
    if (g == nullptr || unit == nullptr || g->mIsRepair == 0 || g->mTarget == nullptr) return false;
    const auto* player = dynamic_cast<const ZVPlayer*>(unit->GetOwner());
    if (player == nullptr) return false;
    const int32_t w = g->ComputeWork(*unit, true);
    return !player->CanAffordShare(*TopOf(g->mTarget), unit, uint32_t(std::max(w, 0)), nullptr);
}

bool ZVUGBuildRepair::RepairIsSpecialUnit(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGBuildRepair* g = Of(goal);
    const ZVComplexUnit* t = g != nullptr ? g->mTarget : nullptr;
    if (t == nullptr || t->GetClass() == nullptr || t->GetClass()->mKind != kGateKind) return false;
    // Only the whole gate: once the worker has its part, it mends that.
    const ZVComplexUnit* top = TopOf(const_cast<ZVComplexUnit*>(t));
    // All four must hold: the target is the top of its chain, it has parts, it is not itself a
    // passable part, and the gate is not in the closed state. A closed gate is therefore mended as
    // a whole.
    return top == t && t->mLinkedChild.Get() != nullptr && !ZVUCGate::IsPassableGatePart(*t) &&
           top->GetStateCode() != kStateGateClosed;
}

bool ZVUGBuildRepair::BuildingDestroyed(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGBuildRepair* g = Of(goal);
    // A goal without a building counts as destroyed here and as repaired in BuildingRepaired, so
    // neither test leaves a worker waiting for a building that is gone.
    return g == nullptr || g->mTarget == nullptr || g->mTarget->mHitPoints <= 0;
}

bool ZVUGBuildRepair::BuildingRepaired(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGBuildRepair* g = Of(goal);
    if (g == nullptr || g->mTarget == nullptr || unit == nullptr) return true;
    return g->IsRepairDone(*unit);
}

bool ZVUGBuildRepair::BuildSiteVisible(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGBuildRepair* g = Of(goal);
    if (g == nullptr || g->mTarget == nullptr || unit == nullptr) return false;
    const float dx = unit->mLocation.GetX() - g->mCenter.GetX(), dy = unit->mLocation.GetY() - g->mCenter.GetY();
    const float sight = unit->GetLineOfSight();
    // The building's size is added to the squared sight, not to the sight itself. With sight 4 and
    // side 2 the limit is 16 + 2 = 18, a distance of about 4.24 tiles.
    const bool visible = dx * dx + dy * dy <= sight * sight + float(g->mScale);
    // The farm's replanting is an order: only the machine that gives the
    // builder's player its orders sends it (every machine runs this test).
    if (visible && g->mTargetClass != nullptr && g->mTargetClass->mClassFlags.Test(kFarmFlag) &&
        IsFoundation(*g->mTarget) && gServices.mSendReplantFarms != nullptr && gServices.mControlsPlayer != nullptr &&
        gServices.mControlsPlayer(unit->GetOwner()))
        gServices.mSendReplantFarms(g->mTarget->GetID());
    return visible;
}

bool ZVUGBuildRepair::GoalIsBuild(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGBuildRepair* g = Of(goal);
    // A farm counts as building even when it is complete and the goal is marked as a repair.
    return g != nullptr && (g->mIsRepair == 0 ||
                            (g->mTargetClass != nullptr && g->mTargetClass->mClassFlags.Test(kFarmFlag)));
}

bool ZVUGBuildRepair::BetterRepairSiteFound(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGBuildRepair* g = Of(goal);
    // Answers true at most four times for a goal, which ends the search for a better spot. Without
    // a unit the attempt still counts.
    if (g == nullptr || g->mSiteAttempts >= 4) return false;
    if (unit != nullptr) {
        GE3DPoint p;
        // The point itself is dropped. The call matters for its side effect, a fresh destination
        // for the worker in its active group.
        g->GetDestination(unit, p);
    }
    ++g->mSiteAttempts;
    return true;
}

// The worker stands on a tile of the ring around the building's footprint
// (or on the footprint).
bool BesideFootprint(const ZVComplexUnit& unit, const ZVComplexUnit& building)
{
    const ZVUnitClass* c = building.GetClass();
    const int32_t side = c != nullptr ? std::max(c->mTileSize, 1) : 1;
    const int32_t x = unit.GetTileX(), y = unit.GetTileY();
    const int32_t bx = building.GetTileX(), by = building.GetTileY();
    // The building's tile is the low corner of its footprint. With side 2 at (10, 10) the
    // footprint is tiles 10 to 11, and x and y from 9 to 12 are accepted, corners included.
    return x >= bx - 1 && x <= bx + side && y >= by - 1 && y <= by + side;
}

bool ZVUGBuildRepair::RepairSiteInRange(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVUGBuildRepair* g = Of(goal);
    // A target that is moving is never in range, however close it is.
    if (g == nullptr || g->mTarget == nullptr || unit == nullptr || g->mTarget->mVelocity != 0.0f) return false;
    if (ZVUUIsWithinWorkReach(*unit, *g->mTarget)) return true;
    // A building is worked from the tiles around its footprint, a
    // one-tile building's diagonal neighbours among them (they lie beyond
    // the contact reach).
    const ZVUnitClass* c = g->mTarget->GetClass();
    // Fewer than two waypoints means the walk is as good as over; a worker merely passing the
    // building on a longer path does not stop here.
    return c != nullptr && (c->mTileSize > 1 || c->IsBuilding()) && unit->mWaypoints.size() < 2 &&
           BesideFootprint(*unit, *g->mTarget);
}

bool ZVUGBuildRepair::RepairSiteNotInRange(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    // Not the plain opposite of RepairSiteInRange. While the worker still has a path or a move is
    // prepared both can be false, so a walk under way is not taken for a failed one.
    return unit != nullptr && unit->mWaypoints.size() < 2 && unit->mCombat.mMovePrepared == 0 &&
           !RepairSiteInRange(unit, goal);
}

ZVUnitGoal::ConditionTest ZVUGBuildRepair::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kzvConditionRepairSiteInRange: return &RepairSiteInRange;
    case kzvConditionRepairSiteNotInRange: return &RepairSiteNotInRange;
    case kzvConditionBuildingDestroyed: return &BuildingDestroyed;
    case kzvConditionBuildingRepaired: return &BuildingRepaired;
    case kzvConditionBuildSiteVisible: return &BuildSiteVisible;
    case kzvConditionGoalIsBuild: return &GoalIsBuild;
    case kzvConditionBuildSiteClear: return &BuildSiteClear;
    case kzvConditionBuildSiteValid: return &BuildSiteValid;
    case kzvConditionBuildingNotPaidFor: return &BuildingNotPaidFor;
    case kzvConditionCannotAffordRepair: return &CannotAffordRepair;
    case kzvConditionRepairIsSpecialUnit: return &RepairIsSpecialUnit;
    case kzvConditionBetterRepairSiteFound: return &BetterRepairSiteFound;
    case kzvConditionBuildingIsDropoffForMyResource:
        return [](ZVComplexUnit* u, ZVUnitGoal* g) {
            const ZVUGBuildRepair* b = Of(g);
            return u != nullptr && b != nullptr && b->mTarget != nullptr && ZVUUIsDropOffForLoad(*b->mTarget, *u);
        };
    default: return ZVUnitGoal::GetConditionTest(code);
    }
}

uint32_t ZVUGBuildRepair::GetChecksum() const
{
    // Floats are added by their bit patterns, so even a difference in the last bit changes the
    // sum. Unsigned addition wraps on overflow without harm.
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    uint32_t sum = bits(mLocation.GetX()) + bits(mLocation.GetY()) + bits(mLocation.GetZ()) + bits(mCenter.GetX()) +
                   bits(mCenter.GetY());
    sum += mPlayer != nullptr ? mPlayer->GetPlayerNumber() : 0;
    // A missing player or building adds 0. The address of an object must never enter the sum, as
    // it differs between machines.
    sum += mTarget != nullptr ? mTarget->GetID() : 0;
    sum += uint32_t(mIsRepair == 1) + uint32_t(mFirstTickAdjusted == 1) + uint32_t(mWorkerCounted == 1);
    sum += uint32_t(mFirstTickAmount) + uint32_t(mScale) + mTargetType + mTechID;
    return sum;
}

void ZVUGBuildRepair::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Target Location (%6.6f, %6.6f, %6.6f)\n",
                 double(mLocation.GetX()), double(mLocation.GetY()), double(mLocation.GetZ()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Target Center (%6.6f, %6.6f, %6.6f)\n",
                 double(mCenter.GetX()), double(mCenter.GetY()), double(mCenter.GetZ()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Player Number %d\n",
                 mPlayer != nullptr ? int(mPlayer->GetPlayerNumber()) : -1);
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Target Unit ID #%08x\n",
                 mTarget != nullptr ? mTarget->GetID() : kNoUnit);
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Target Type %d\n", int(mTargetType));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Target Tech Tree ID %d\n", int(mTechID));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Target Scale %d\n", int(mScale));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Amount added to First Tick %d\n", int(mFirstTickAmount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Construction Worker Count Incremented Flag Value %d\n",
                 int(mWorkerCounted));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair First Tick Adjustment Made Flag Value %d\n",
                 int(mFirstTickAdjusted));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGBuildRepair Is Repair Flag Value %d\n", int(mIsRepair));
}

long ZVUGBuildRepair::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    ZVUnitGoal::VisitFields(a, major, minor);
    // A goal without a building saves the no-unit id; its load resolves
    // with result 3.
    if (!a.IsReading()) mSavedTargetId = mTarget != nullptr ? mTarget->GetID() : kNoUnit;
    // The same calls read and write, so a field added, removed or moved here changes the layout of
    // saved games in both directions.
    a.U32("Target", mSavedTargetId);
    a.Bool("Worker Counted", mWorkerCounted);
    a.Bool("First Tick Adjusted", mFirstTickAdjusted);
    a.I32("First Tick Amount", mFirstTickAmount);
    a.Bool("Is Repair", mIsRepair);
    a.U32("Site Attempts", mSiteAttempts);
    // BetterRepairSiteFound never takes the count past 4, so a larger number cannot come from a
    // proper save and the load fails.
    if (a.IsReading() && mSiteAttempts > 4) a.Fail();
    return a.Result();
}

// Ties the goal's type code to MakeDefault, so that the factory can make an empty goal for a load
// to fill.
void ZVUGBuildRepair::Register() { ZVRegisterGoalType(kzvGoalBuildRepair, &ZVUGBuildRepair::MakeDefault); }
