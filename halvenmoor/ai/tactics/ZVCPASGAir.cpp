/*
 * Runs an attack sub-group made of aircraft. SetShortDelay is the periodic step: it refreshes the
 * targets and members, then tests conditions for the current mode and moves to another mode, whose
 * entry action SetMode carries out. Flight orders pass through GiveGoal, which takes over a goal
 * or leaves it to the caller to delete. Docked, refuelling and airborne aircraft are told apart
 * first, because each takes orders differently. Reach is measured from the aircraft's base, not
 * from where it is flying.
 */
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/ai/tactics/ZVCPASGAir.h"

#include <algorithm>
#include <map>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGTargetScreens.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpsg::DistanceSquared;
using zvcpsg::Draw;
using zvcpsg::DrawBetween;
using zvcpsg::TileExists;

constexpr int32_t kAeroplaneKind = 3;
constexpr int32_t kHelicopterKind = 7;
// GiveGoal refuses a unit with this flag set, whatever the goal.
constexpr uint32_t kNoOrdersFlag = 26;
constexpr int32_t kStateTakeOff = 2016;
constexpr int32_t kStateFly = 1000;
constexpr int32_t kStateMove = 8000;
constexpr uint32_t kThinkInterval = 3000;
constexpr float kReachShare = 0.9f;
// A squared distance in tiles, so near means within 8 tiles: an offset of (5, 6) gives 61 and is
// near, (6, 6) gives 72 and is not.
constexpr long kNearSquared = 64;
constexpr int32_t kBomberType = 1;
constexpr int32_t kFighterType = 3;
constexpr double kPatrolChance = 0.65;

// The states in which an aircraft is taking off, landing or refuelling:
// its base's orders, not the sub-group's.
bool IsBusyState(int32_t code)
{
    // 1000 is also kStateFly, so an aeroplane sent off in that state is passed over by staging
    // moves for as long as its state code still reads 1000.
    switch (code) {
    case 1000: case 1002: case 1003: case 1012: case 1013: case 1014: case 1015: return true;
    default: return false;
    }
}

// Where the aircraft is kept: its container, else its home airfield.
const ZVComplexUnit* BaseOf(const ZVComplexUnit& unit)
{
    if (const ZVComplexUnit* holder = unit.mHolder.Get()) return holder;
    return ZVHomeAirport(unit);
}

// The flight-time limit from the owner's upgraded values (0: none).
int32_t FlightLimit(const ZVComplexUnit& unit)
{
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    // Missing stats give 0 as well, so such a unit is treated as having no limit.
    return stats != nullptr ? stats->mFlightTime : 0;
}

bool IsAeroplane(const ZVComplexUnit& unit)
{
    return unit.GetClass() != nullptr && unit.GetClass()->mKind == kAeroplaneKind;
}

bool OnMapTile(const ZVComplexUnit& unit)
{
    return unit.GetTileX() != krtsNoTile && TileExists(U2DPoint<long>(unit.GetTileX(), unit.GetTileY()));
}

// The location on a map tile, from its region when it is not on one.
bool ResolveOnMap(ZVCPILocation& location)
{
    // Rewrites its argument while trying to place it, which is why callers hand in a copy. The
    // region is the last resort, and false means that even this gave no existing tile.
    if (TileExists(location.mPoint) || location.EnsureOnMap()) return true;
    location.SetPointFromRegion();
    return TileExists(location.mPoint);
}

// The null test stands before the hit points are read, and callers rely on it: once this is false,
// GetUnit() can be used without another check.
bool IsGone(const ZVCPAttackSubGroupUnit& m) { return m.mHold != 0 || m.GetUnit() == nullptr || m.GetUnit()->mHitPoints <= 0; }

float HitFactor(const ZVComplexUnit& unit, size_t row)
{
    const ZVUnitClass* c = unit.GetClass();
    // A negative ammunition type must stop here, since the cast to size_t below would turn it into
    // a huge column index.
    if (c == nullptr || c->mAmmunitionType < 0) return 0.0f;
    return ZVFamilyTable::Get(row, size_t(c->mAmmunitionType));
}

ZVUnitGoal* MoveGoal(const U2DPoint<long>& p, bool option)
{
    // The new goal belongs to the caller until GiveGoal returns true.
    return new ZVUGLocation(float(p.x), float(p.y), 0.0f, true, option, false, 0.0f, false, 0, false, false, false);
}

} // namespace

bool ZVCPASGAir::IsDocked(const ZVComplexUnit& unit)
{
    // Applies to aeroplanes alone: a helicopter that is off the map does not count as docked.
    return IsAeroplane(unit) && !OnMapTile(unit);
}

bool ZVCPASGAir::IsReady(const ZVComplexUnit& unit)
{
    if (IsDocked(unit)) return false;
    const int32_t full = FlightLimit(unit);
    // With a limit of 60000, a flight time of 45000 is not ready and 60000 is. Without a limit,
    // being undocked is enough.
    return full <= 0 || unit.mFlightTime >= full;
}

void ZVCPASGAir::StartTask(const ZVCPAGTask& task)
{
    ZVCPAttackSubGroup::StartTask(task);
    // The flag goes to 1 whenever a task starts, is advanced to or ends in idling, and back to 0
    // when AttackTarget orders an aircraft that is already out.
    for (ZVCPAttackSubGroupUnit* m : mMembers) m->mSpareFlag = 1;
}

void ZVCPASGAir::AttackTarget(ZVCPAttackSubGroupUnit& member, ZVComplexUnit* target, const U2DPoint<long>&, bool)
{
    if (target == nullptr) return;
    // Both the member's recorded target and the goal use the unit that ZVCPICarrierOf returns, so
    // the tile used below is that unit's as well.
    ZVComplexUnit* effective = const_cast<ZVComplexUnit*>(&ZVCPICarrierOf(*target));
    ZVComplexUnit* unit = member.GetUnit();
    if (IsGone(member)) return;
    const bool docked = IsDocked(*unit);
    const bool ready = IsReady(*unit);
    member.ClearTarget();
    // Recorded before the test for held aircraft, so one that is still refuelling has its target
    // set even though it gets no goal this time.
    member.SetTarget(effective);
    ZVUnitGoal* goal = nullptr;
    int32_t state = kStateMove;
    if (docked) {
        member.mSpareFlag = 1;
        unit->SetState(kStateTakeOff);
        goal = new ZVUGAttackUnit(unit, effective, true);
        // Read back after SetState, so that GiveGoal sets the code the unit really holds now
        // instead of assuming that the requested one was kept.
        state = unit->GetStateCode();
    } else {
        // The air-command field is never set here: an aircraft with a
        // flight-time limit is left to its base until refuelled.
        const bool held = IsBusyState(unit->GetStateCode()) || unit->mFlags.Test(kNoOrdersFlag) ||
                          FlightLimit(*unit) > 0;
        // With a limit of 60000 and a flight time of 20000 the aircraft is held and not ready, so
        // it stays with its base; at 60000 it is ready and goes on. A ready unit with the
        // no-orders flag also passes here, but GiveGoal turns it down.
        if (held && !ready) return;
        member.mSpareFlag = 0;
        const uint32_t family = unit->GetClass() != nullptr ? ZVCPIClassFacts::AIFamily(*unit->GetClass()) : 0;
        // These two families get a move to the tile where the target stands at this moment, not a
        // goal bound to the target.
        if (family == 12 || family == 23)
            goal = MoveGoal(U2DPoint<long>(effective->GetTileX(), effective->GetTileY()), false);
        else
            goal = new ZVUGAttackUnit(unit, effective, true);
        state = ready && IsAeroplane(*unit) ? kStateFly : kStateMove;
    }
    // A refusal comes before the goal reaches any queue, so deleting it here cannot free a goal
    // that a unit still holds.
    if (!GiveGoal(unit, goal, 0, state)) delete goal;
}

bool ZVCPASGAir::GiveGoal(ZVComplexUnit* unit, ZVUnitGoal* goal, int32_t queueMode, int32_t state)
{
    // The refusals all come before the unit is changed: on false its goals and state are as they
    // were, and the caller still owns the goal.
    if (unit == nullptr || goal == nullptr || unit->mHitPoints < 1 || !unit->GetIsValid() ||
        unit->mFlags.Test(kNoOrdersFlag))
        return false;
    // A unit without a tile can take a goal only while something holds it, such as an aircraft
    // inside its base.
    if (unit->GetTileX() == krtsNoTile && unit->mHolder.Get() == nullptr) return false;
    if (queueMode == 0)
        unit->AssignGoal(goal, false, 0);
    else
        unit->AppendGoal(goal, 0);
    unit->SetState(state);
    // Runs last, so that the handler finds both the new goal and the new state in place.
    unit->RunStateHandler();
    return true;
}

void ZVCPASGAir::SetStagingLocation(const ZVCPILocation& location)
{
    // The location is stored as given, before it is resolved, so it is remembered even when no map
    // tile can be found and nobody is sent.
    mStagingLocation = location;
    ZVCPILocation to = location;
    if (!ResolveOnMap(to)) return;
    // False only for a valid task whose sub-kind is not 3: a valid task of sub-kind 1 gives false,
    // while sub-kind 3 or no valid task gives true.
    const bool option = !(mTask.mValid && mTask.mSubCode != 3);
    for (size_t i = mMembers.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* m = mMembers[i];
        if (IsGone(*m)) continue;
        ZVComplexUnit* unit = m->GetUnit();
        int32_t state = kStateMove;
        // A docked aeroplane with the no-orders flag falls to the other branch, where the same
        // flag makes the loop skip it before its state is touched.
        if (IsDocked(*unit) && !unit->mFlags.Test(kNoOrdersFlag)) {
            unit->SetState(kStateMove);
            state = unit->GetStateCode();
        } else {
            if (IsBusyState(unit->GetStateCode()) || unit->mFlags.Test(kNoOrdersFlag)) continue;
            // Only an aeroplane with its full flight time gets the fly state; helicopters and
            // aeroplanes short of it get the plain move state.
            state = IsAeroplane(*unit) && IsReady(*unit) ? kStateFly : kStateMove;
        }
        ZVUnitGoal* goal = MoveGoal(to.mPoint, option);
        if (!GiveGoal(unit, goal, 0, state)) delete goal;
    }
}

void ZVCPASGAir::MoveAircraftTo(ZVCPAttackSubGroupUnit* member, const ZVCPILocation& location, bool option)
{
    // Sends one member without changing the stored staging location. Dead units are not filtered
    // here but refused by GiveGoal, after which the goal is deleted.
    ZVCPILocation to = location;
    if (member == nullptr || !ResolveOnMap(to) || member->GetUnit() == nullptr) return;
    ZVComplexUnit* unit = member->GetUnit();
    int32_t state = kStateMove;
    if (IsDocked(*unit)) {
        unit->SetState(kStateMove);
        state = unit->GetStateCode();
    } else {
        if (IsBusyState(unit->GetStateCode())) return;
        state = IsAeroplane(*unit) && IsReady(*unit) ? kStateFly : kStateMove;
    }
    ZVUnitGoal* goal = MoveGoal(to.mPoint, option);
    if (!GiveGoal(unit, goal, 0, state)) delete goal;
}

void ZVCPASGAir::GoToStagingLocation()
{
    // Sends the members again to the location already stored; nothing happens until one with an
    // existing tile has been set.
    if (TileExists(mStagingLocation.mPoint)) SetStagingLocation(mStagingLocation);
}

void ZVCPASGAir::PlanKindMove()
{
    if (mTask.mValid) SetStagingLocation(mTask.mLocation);
}

void ZVCPASGAir::ReturnMembersToPool()
{
    // Goals are stopped before the base class takes the members back, as the loop needs them still
    // listed. The holder or home airfield is stopped too, so that it does not go on with an order
    // meant for the aircraft.
    for (size_t i = mMembers.size(); i-- > 0;) {
        ZVComplexUnit* unit = mMembers[i]->GetUnit();
        if (unit == nullptr) continue;
        unit->StopAllGoals();
        if (ZVComplexUnit* base = const_cast<ZVComplexUnit*>(BaseOf(*unit))) base->StopAllGoals();
    }
    ZVCPAttackSubGroup::ReturnMembersToPool();
}

void ZVCPASGAir::PostReadyOrder()
{
    for (ZVCPAttackSubGroupUnit* m : mMembers) {
        if (IsGone(*m)) continue;
        ZVComplexUnit* unit = m->GetUnit();
        // The container's queue is emptied along with the aircraft's own, before the base class
        // posts the order.
        if (ZVComplexUnit* holder = unit->mHolder.Get()) holder->ClearGoalQueue(0);
        unit->ClearGoalQueue(0);
    }
    ZVCPAttackSubGroup::PostReadyOrder();
}

void ZVCPASGAir::AbsorbRequestedUnits()
{
    // The ids present beforehand are noted so that newcomers can be told from old members after
    // the base class has added them. They are sorted because the binary search below depends on
    // it.
    std::vector<uint32_t> before;
    before.reserve(mMembers.size());
    for (const ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetUnit() != nullptr) before.push_back(m->GetUnit()->GetID());
    std::sort(before.begin(), before.end());
    ZVCPAttackSubGroup::AbsorbRequestedUnits();

    const ZVCPAttackGroup* group = GetGroup();
    ZVComputerPlayer* player = GetPlayer();
    if (group == nullptr || player == nullptr) return;
    const uint32_t target = group->mTask.mTargetPlayer;
    // Player 0 means no target, and the upper bound keeps a stale number away from GetPlayer.
    // Without a target player the units are still absorbed, but the scan radius stays as it was.
    auto* targetPlayer = target != 0 && target < gWorld.GetPlayerCount() ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(target))
                                                                         : nullptr;
    if (targetPlayer == nullptr) return;
    const ZVCPIntelligencePlayerFile* file = player->GetCombatManager().GetIntelligence().GetPlayerFile(targetPlayer);
    if (file == nullptr) return;
    float range = float(mScanRadius);
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* unit = m->GetUnit();
        if (unit == nullptr || std::binary_search(before.begin(), before.end(), unit->GetID())) continue;
        // Newcomers can widen the radius but never narrow it. With a radius of 12, a scaled sight
        // of 15.5 gives 15 after the cast, and one of 9 leaves 12.
        range = std::max(range, file->ScaleByDifficulty(unit->GetLineOfSight()));
    }
    mScanRadius = int32_t(range);
}

void ZVCPASGAir::GatherTargets(const U2DRectangle<long>& r, int32_t allPlayers)
{
    std::vector<ZVComplexUnit*> found;
    ZVCPASGAirTargetScreen screen(*this);
    screen.mAllPlayers = allPlayers != 0;
    screen.Collect(r, found, true);
    mPrimaryTargets.reserve(mPrimaryTargets.size() + found.size());
    // Targets are kept as ids, to be looked up when used, so a unit that vanishes leaves no
    // dangling pointer. They are added to the existing list, last found first, with no attackers
    // counted yet.
    for (size_t i = found.size(); i-- > 0;) mPrimaryTargets.push_back({found[i]->GetID(), 0, 0});
}

float ZVCPASGAir::GetGuardChokePointsChance() const
{
    return GetPlayer() != nullptr ? GetPlayer()->GetParameters().mGuardChokePointsAirPercentChance : 0.0f;
}

float ZVCPASGAir::GetGuardTownChance() const
{
    return GetPlayer() != nullptr ? GetPlayer()->GetParameters().mGuardTownAirPercentChance : 0.0f;
}

// True as soon as one member can make the trip. It is also true with no members or with a location
// that has no tile, since then there is nothing to measure.
bool ZVCPASGAir::CanReachLocation(const ZVCPILocation& location) const
{
    ZVCPILocation to = location;
    if (mMembers.empty() || !ResolveOnMap(to)) return true;
    for (size_t i = mMembers.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        // A helicopter settles the question without any look at distance or flight time.
        if (unit->GetClass()->mKind == kHelicopterKind) return true;
        const int32_t limit = FlightLimit(*unit);
        const float speed = unit->GetMaxVelocity();
        // A member that cannot be measured is skipped, so if none can be, the answer is false.
        if (limit < 1 || speed <= 0.0f) continue;
        const ZVComplexUnit* base = BaseOf(*unit);
        if (base == nullptr || base->GetTileX() == krtsNoTile) continue;
        // Whole seconds of flight.
        const float reach = float(limit / 1000) * speed * kReachShare;
        const long d2 = DistanceSquared(U2DPoint<long>(base->GetTileX(), base->GetTileY()), to.mPoint);
        // A limit of 60500 counts as 60 seconds; at speed 2 the reach is 60 * 2 * 0.9 = 108 tiles,
        // so a base 100 tiles away passes with 10000 against 11664.
        if (float(d2) <= reach * reach) return true;
    }
    return false;
}

int32_t ZVCPASGAir::CountUnitsInReach(const ZVCPILocation& location) const
{
    // Starts from the full number and takes away those shown to be too far. Members without a
    // unit, base, limit or speed therefore stay counted, unlike in CanReachLocation, which skips
    // them.
    int32_t n = int32_t(mMembers.size());
    for (size_t i = mMembers.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        if (unit == nullptr) continue;
        const ZVComplexUnit* base = BaseOf(*unit);
        const int32_t limit = FlightLimit(*unit);
        const float speed = unit->GetMaxVelocity();
        if (base == nullptr || base->GetTileX() == krtsNoTile || limit <= 0 || speed <= 0.0f) continue;
        // Fractions of a second count here: a limit of 1500 at speed 2 gives a reach of 2.7 tiles.
        const float reach = float(limit) * 0.001f * speed * kReachShare;
        const long d2 = DistanceSquared(U2DPoint<long>(base->GetTileX(), base->GetTileY()), location.mPoint);
        // A distance exactly equal to the reach is out here, whereas CanReachLocation accepts it.
        if (float(d2) >= reach * reach) --n;
    }
    return n;
}

bool ZVCPASGAir::IsAnyUnitOffMap() const
{
    for (size_t i = mMembers.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        // Holds for any kind of aircraft, so a carried helicopter counts here although IsDocked
        // would not report it.
        if (unit != nullptr && !OnMapTile(*unit)) return true;
    }
    return false;
}

void ZVCPASGAir::FilterReachableLocations(const std::vector<ZVCPILocation>& in, std::vector<ZVCPILocation>& out) const
{
    // Emptied before the input is read, so the two arguments must be different vectors. The
    // accepted locations come out in reverse order.
    out.clear();
    out.reserve(in.size());
    for (size_t i = in.size(); i-- > 0;)
        if (TargetInfluenceAt(in[i].mPoint, 0) && IsAnyUnitInReach(in[i])) out.push_back(in[i]);
}

void ZVCPASGAir::AdvanceToTask(uint32_t now)
{
    for (ZVCPAttackSubGroupUnit* m : mMembers) {
        // The attack timers start from the same moment for the whole sub-group, before the members
        // are sent off.
        m->mAttackTimer = now;
        m->mSpareFlag = 1;
    }
    if (mTask.mValid) SetStagingLocation(mTask.mLocation);
}

void ZVCPASGAir::ResetForIdle()
{
    const bool pending = GetUnitRequestID() != kzvcpNoID;
    // Comes before the check of the task, so that requested units join even when a valid task
    // keeps the members' targets from being cleared.
    if (pending) AbsorbRequestedUnits();
    if (mTask.mValid) return;
    for (size_t i = mMembers.size(); i-- > 0;) {
        mMembers[i]->ClearTarget();
        mMembers[i]->mAttackTimer = 0;
        mMembers[i]->mSpareFlag = 1;
    }
}

bool ZVCPASGAir::MatchTargetsToUnits(bool keepGoing, bool oneIsEnough, bool drop)
{
    bool found = false;
    for (size_t i = mPrimaryTargets.size(); i-- > 0;) {
        // Without keepGoing the walk, which runs from the last target to the first, ends at the
        // first target that some member can attack.
        if (found && !keepGoing) break;
        ZVCPASTargetUnit& t = mPrimaryTargets[i];
        t.mAttackerCount = 0;
        const ZVComplexUnit* target = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(t.mUnitID));
        if (target == nullptr) continue;
        for (size_t j = mMembers.size(); j-- > 0;) {
            if (found && oneIsEnough) break;
            if (mMembers[j]->CanAttackTarget(*target, true, false)) {
                ++t.mAttackerCount;
                found = true;
            }
        }
    }
    // Dropping needs keepGoing, because after an early stop the targets not reached would still
    // carry counts from an earlier call.
    if (keepGoing && drop)
        for (size_t i = mPrimaryTargets.size(); i-- > 0;)
            if (mPrimaryTargets[i].mAttackerCount == 0) {
                // The last entry fills the gap. Walking from the end means that the entry moved
                // here has already been checked, but the list does not keep its order.
                mPrimaryTargets[i] = mPrimaryTargets.back();
                mPrimaryTargets.pop_back();
            }
    return found;
}

void ZVCPASGAir::AssignPrejudices()
{
    const ZVCPAttackSubGroupUnitPrejudice a(0, 0, 36), b(0, 0, 13), c(0, 0, 14);
    // Drawn once per call and shared by the whole sub-group: a draw of 0.5 makes the chances 0.275
    // for bombers and 0.525 for fighters.
    const float r1 = 0.15f + (0.4f - 0.15f) * Draw();
    const float r2 = 0.35f + (0.7f - 0.35f) * Draw();
    std::vector<ZVCPAttackSubGroupUnit*> bombers, fighters;
    for (size_t i = mMembers.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* m = mMembers[i];
        // Cleared before the member is judged, so one that is then skipped does not keep
        // prejudices from an earlier call.
        m->mPrejudices.clear();
        const ZVComplexUnit* unit = m->GetUnit();
        if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mIsTransportKind != 0) continue;
        const uint32_t type = GetTacticsType(unit->GetClass());
        if (type == kBomberType) bombers.push_back(m);
        else if (type == kFighterType) fighters.push_back(m);
    }
    // The lists hold the members last first; each is walked from its end.
    for (size_t i = bombers.size(); i-- > 0;) {
        const ZVComplexUnit& unit = *bombers[i]->GetUnit();
        // The hit factor is tested first, so a unit that cannot qualify uses up no random number;
        // swapping the tests would shift the draws that follow. A bomber can receive both
        // prejudices.
        if (HitFactor(unit, 36) > 0.0f && Draw() <= 0.1f) bombers[i]->mPrejudices.push_back(a);
        if (HitFactor(unit, 32) > 0.0f && Draw() <= r1) bombers[i]->mPrejudices.push_back(b);
    }
    for (size_t i = fighters.size(); i-- > 0;) {
        const ZVComplexUnit& unit = *fighters[i]->GetUnit();
        if (HitFactor(unit, 20) > 0.0f && Draw() <= r2) fighters[i]->mPrejudices.push_back(c);
    }
}

bool ZVCPASGAir::IsAttackTaskValid(uint32_t) { return TargetInfluenceAt(mTask.mLocation.mPoint, 0); }

bool ZVCPASGAir::IsPatrolTaskValid(uint32_t now)
{
    // The task is taken as valid until the drawn time has passed, so the checks below run only now
    // and then and not at every update.
    if (now <= mNextWanderTime) return true;
    switch (mTask.mCode) {
    case 10: {
        const U2DPoint<long>& p = mTask.mLocation.mPoint;
        if (!TileExists(p) || gInfluenceTable == nullptr || GetPlayer() == nullptr) return false;
        const long size = ZVInfluenceTable::kCellSize;
        const long cx = p.x / size, cy = p.y / size;
        // Influence is kept per cell, so the tile is first divided down to its cell; the rectangle
        // then reaches two cells from it each way.
        const U2DRectangle<long> cells(cy + 2, cx - 2, cx + 2, cy - 2);
        const uint32_t me = static_cast<const RTSPlayer*>(GetPlayer())->GetPlayerNumber();
        // With no enemy influence around the location there is nothing left to patrol for, and the
        // time for the next check is left alone.
        if (gInfluenceTable->GetEnemyInfluenceInRect(me, cells, false) == 0) return false;
        mNextWanderTime = now + uint32_t(DrawBetween(15000, 180000));
        return true;
    }
    case 11: {
        mNextWanderTime = now + uint32_t(DrawBetween(15000, 180000));
        const ZVComplexUnit* target = mTask.GetTargetUnit();
        return target != nullptr && target->mHitPoints > 0;
    }
    default:
        // Only sub-kind 1 can end by chance, when the draw is above 0.65; other sub-kinds are
        // renewed at each check. The draw comes first, so a random number is used in either case.
        if (double(Draw()) <= kPatrolChance || mTask.mSubCode != 1) {
            mNextWanderTime = now + uint32_t(DrawBetween(15000, 180000));
            return true;
        }
        return false;
    }
}

bool ZVCPASGAir::GatherAtPosition()
{
    U2DPoint<long> here;
    GetPosition(here, true, false);
    // The current position becomes the home that condition 1003 later measures the way back
    // against.
    mAssemblyPoint.mPoint = here;
    return true;
}

bool ZVCPASGAir::TestCondition(int32_t code, uint32_t now)
{
    switch (code) {
    case 1000: return IsUnitRequestDone();
    case 1002:
    case 2000:
    case 2003: return ValidateTask(now);
    case 2001: return CountTargets() == 0;
    case 2002: return !ValidateTask(now);
    case 1003: {
        // Back home: beside the assembly point, or no aircraft left.
        if (mMembers.empty()) return true;
        U2DPoint<long> here;
        GetPosition(here, true, false);
        return DistanceSquared(here, mAssemblyPoint.mPoint) <= kNearSquared;
    }
    case 1018: {
        U2DPoint<long> here;
        // GetPosition must succeed before its result is compared, so a sub-group without a
        // position does not count as being away from its task.
        return mTask.mValid && GetPosition(here, true, false) &&
               DistanceSquared(here, mTask.mLocation.mPoint) > kNearSquared;
    }
    case 1021: {
        const uint32_t id = GetUnitRequestID();
        // A request is held but no longer known. If no mRequestExists function is set, a held
        // request counts as gone too.
        return id != kzvcpNoID && !(GetPeers().mRequestExists && GetPeers().mRequestExists(id));
    }
    case 3004: return false;
    case 3010: {
        const ZVComplexUnit* target = mTask.GetTargetUnit();
        // A target that has vanished, or strayed more than 8 tiles from the task's location, makes
        // the planned route out of date.
        return target == nullptr || DistanceSquared(U2DPoint<long>(target->GetTileX(), target->GetTileY()),
                                                    mTask.mLocation.mPoint) > kNearSquared;
    }
    default: return ZVCPAttackSubGroup::TestCondition(code, now);
    }
}

void ZVCPASGAir::SetMode(int32_t mode, uint32_t now)
{
    switch (mode) {
    case 0:
        mMode = mode;
        // A new task is asked for only when there are members to do it and no valid task. If one
        // is chosen, ResetForIdle then leaves the members' targets alone.
        if (!mMembers.empty() && !mTask.mValid && mChooseNextTask) mChooseNextTask(*this);
        ResetForIdle();
        break;
    case 1000: mMode = mode; break;
    case 1002:
        mMode = mode;
        PostReadyOrder();
        break;
    case 4001:
        mMode = mode;
        AdvanceToTask(now);
        break;
    case 6002:
        mMode = mode;
        StepContinentTask(now);
        break;
    case 10000:
        mMode = mode;
        MoveToTaskLocationIfAway();
        break;
    // Other modes belong to the base class, and the return skips the call below for them.
    default: ZVCPAttackSubGroup::SetMode(mode, now); return;
    }
    // As a reload writes it into the members' units.
    SetMembersMode(mMode);
}

void ZVCPASGAir::SetShortDelay(uint32_t now)
{
    // Between scans the list is only pruned. This and UpdateMembers come before the mode tests so
    // that those judge the present targets and members.
    if (now < mNextScanTime || mMembers.empty())
        PruneTargets();
    else
        ScanForTargets(1);
    UpdateMembers(now);
    const auto C = [this, now](int32_t code) { return TestCondition(code, now); };
    const auto E = [this, now](int32_t code) { SetMode(code, now); };
    switch (mMode) {
    case 0:
        // The order of the tests sets their priority: missing units are requested first, the
        // task's own progress comes next, then handing back, then starting the task. If nothing
        // applies, idle is entered again, which gives another chance to choose a task.
        if (!C(1015)) E(1000);
        else if (AdvanceTask(now)) break;
        else if (C(3009)) E(1002);
        else if (C(1002)) E(4001);
        else E(0);
        break;
    case 1000:
        // A request that has vanished is tested before a finished one, since waiting on it would
        // never end.
        if (C(1021)) E(1002);
        else if (C(1000)) E(0);
        break;
    case 1006:
    case 3004: E(0); break;
    // The targets gone, the sub-group goes back to its task: it would stay
    // here for good otherwise.
    case 3000:
        if (!C(1008)) E(0);
        break;
    case 4001:
        // When AdvanceTask reports true the turn is over, and the task is not judged again until
        // the next update.
        if (AdvanceTask(now)) break;
        if (!C(1002)) E(0);
        break;
    case 6002:
        if (C(1008)) E(3000);
        else if (!C(1002)) E(0);
        else if (C(1008)) break;
        else if (C(3010)) E(6008);
        break;
    case 6006:
        if (C(3004)) E(6006);
        else if (!C(1002)) E(0);
        else if (C(1018)) E(4001);
        break;
    // Home again, the sub-group hands itself back.
    case 6007:
        if (C(1003)) E(1002);
        break;
    case 6008:
        if (C(1002)) E(6002);
        else E(0);
        break;
    case 10000:
        if (C(3011)) E(0);
        break;
    default: break;
    }
    // Counted from this update, so the end of the delay lies 3000 ahead of now whichever branch
    // was taken.
    mShortDelayEnd = now + kThinkInterval;
}

void ZVCPRegisterAirSubGroups()
{
    // Must run before air sub-groups are made by kind. The cast gives the lambda the base class
    // pointer as its return type, and the object is allocated with new for whoever calls the
    // maker.
    ZVCPSetSubGroupMaker(kzvcpSubGroupAir, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
        return static_cast<ZVCPAttackSubGroup*>(new ZVCPASGAir(p, g, k));
    });
}
