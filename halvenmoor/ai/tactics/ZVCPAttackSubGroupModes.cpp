// The attack sub-group's modes, conditions and task progress, and its
// position.

#include <algorithm>
#include <cmath>
#include <map>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"

using namespace zvcpsg;

namespace {

// Runs the state machine of one attack sub-group. StartTask stores a task and enters mode 0,
// SetMode performs what a mode does on entry, and AdvanceTask moves to the follow-up mode once the
// current task counts as done. ValidateTask and TestCondition answer questions about the same
// mTask, and ValidateTask also clears its mValid flag. Most of these checks measure from
// GetPosition, which caches a point taken from the members. The limit here is a squared distance,
// so 64 means 8 tiles.
constexpr long kArrivalDistanceSquared = 64;

// The rounded world position of a unit.
U2DPoint<long> Rounded(const ZVComplexUnit& unit)
{
    float x = 0.0f, y = 0.0f;
    unit.GetPosition2D(x, y);
    // Floor after adding 0.5 also rounds negatives to the nearest tile: -2.7 gives -3, where a
    // plain cast would cut it to -2.
    return U2DPoint<long>(long(std::floor(x + 0.5f)), long(std::floor(y + 0.5f)));
}

} // namespace

// Replaces the current task and restarts the mode logic. mTask is valid when this returns, because
// an invalid task is turned into a hold at the assembly point. The mode 0 entered at the end
// therefore does not call mChooseNextTask again.
void ZVCPAttackSubGroup::StartTask(const ZVCPAGTask& task)
{
    mTask = task;
    if (!mTask.mValid) {
        mTask.mCode = kzvcpTaskHold;
        mTask.mLocation = mAssemblyPoint;
        mTask.mValid = 1;
    }
    // A parameter of exactly 0 means the task sets no aggression of its own, so one is drawn.
    if (mTask.mParameter == 0.0f)
        RollAggression();
    else
        mAggression = mTask.mParameter;
    // Mode 2006 is not interrupted by a new task, and an empty group keeps its mode. In both cases
    // the task is still stored.
    if (!mMembers.empty() && mMode != 2006) SetMode(0, Now());
}

// Stores the mode, runs its entry action and then passes the mode on to the members. Modes without
// an action here, such as 3000, go through the default branch and are checked against
// ZVCPIsKnownSubGroupMode. An unlisted number still lands in mMode, but the members receive
// kzvcpNoSubGroupMode instead.
void ZVCPAttackSubGroup::SetMode(int32_t mode, uint32_t now)
{
    mMode = mode;
    bool known = true;
    switch (mode) {
    case 0:
        if (!mMembers.empty() && !mTask.mValid && mChooseNextTask) mChooseNextTask(*this);
        break;
    case 1001:
        AbsorbRequestedUnits();
        mAssemblyDeadline = now + 30000;
        break;
    case 1002: PostReadyOrder(); break;
    case 1006: PostRegroupOrders(true); break;
    case 1022:
    case 10000: MoveToTaskLocation(false); break;
    case 2001: GoToStagingLocation(); break;
    case 3004:
        RetreatToNearestTown();
        ClearTargets();
        break;
    case 6002: StepContinentTask(now); break;
    case 6006: FollowTaskTarget(now); break;
    case 6007: GatherAtAssemblyPoint(); break;
    case 6008:
        // Must come before SetStagingLocation, because it may move mTask.mLocation.mPoint to the
        // continent's centre and the members should be sent to that new point.
        RecentreOnContinent();
        SetStagingLocation(mTask.mLocation);
        break;
    default: known = ZVCPIsKnownSubGroupMode(mode); break;
    }
    SetMembersMode(known ? mode : kzvcpNoSubGroupMode);
}

// A mode added to SetMode with its own case counts as known there without this list. A mode that
// has no entry action must be added here, or the members will not be given it.
bool ZVCPIsKnownSubGroupMode(int32_t mode)
{
    switch (mode) {
    case 0: case 1000: case 1001: case 1002: case 1006: case 1022: case 2001: case 3000: case 3004: case 4000:
    case 4001: case 5000: case 6000: case 6001: case 6002: case 6003: case 6005: case 6006: case 6007: case 6008:
    case 10000: case 10001: case 10002: case 10003:
        return true;
    default:
        return false;
    }
}

// Answers a numbered condition; an unknown code is false. The argument is used as the current time
// by 1002 and 3011 and ignored by the others.
bool ZVCPAttackSubGroup::TestCondition(int32_t code, uint32_t argument)
{
    const bool valid = mTask.mValid != 0;
    switch (code) {
    case 0: return true;
    case 1000: return IsUnitRequestDone();
    case 1001: return HasAssembled();
    // Not a pure question: ValidateTask can clear mTask.mValid and set a new wander time.
    case 1002: return ValidateTask(argument);
    case 1008: return GetPrimaryTargetCount() > 0;
    case 1013:
    case 1015: return !mMembers.empty();
    case 3003: return valid && mTask.mCode == kzvcpTaskAttackUnit && mTask.mTargetUnitID != 0;
    case 3007: return valid && (mTask.mCode == 1 || mTask.mCode == 10 || mTask.mCode == 11);
    case 3009: return mMembers.empty() || (valid && mTask.mCode == kzvcpTaskHold);
    case 3011: return !IsAttackTaskValid(argument);
    default: return false;
    }
}

// Checks whether the current task is done and, if so, enters the mode that follows it. With code
// 1, for example, HasArrived turning true leads to SetMode(6002), which runs StepContinentTask.
// Returns true exactly when a mode was entered.
bool ZVCPAttackSubGroup::AdvanceTask(uint32_t now)
{
    bool done = false;
    int32_t next = 0;
    switch (mTask.mCode) {
    case 1: case 10: case 11: done = HasArrived(now); next = 6002; break;
    case 2: done = IsAttackLegDone(now); next = 10000; break;
    case 3: done = IsKind3TaskDone(now); next = 6000; break;
    case 4: done = IsKind4TaskDone(now); next = 6003; break;
    case 5: done = IsKind5TaskDone(now); next = 6005; break;
    case 7: case 12: done = HasReachedTaskTarget(now); next = 6006; break;
    // Code 8 has nothing to reach: a valid task is enough, so every such call enters 6007 and
    // gathers the members again.
    case 8: done = mTask.mValid != 0; next = 6007; break;
    default: return false;
    }
    if (!done) return false;
    SetMode(next, now);
    return true;
}

// Runs the check that belongs to the task's code and writes the answer back to mTask.mValid. Codes
// without a check stay valid. A task that is already invalid is not tested again; StartTask is
// what puts a valid one in place.
bool ZVCPAttackSubGroup::ValidateTask(uint32_t now)
{
    if (!mTask.mValid) return false;
    bool valid = true;
    switch (mTask.mCode) {
    case 1: case 10: case 11: valid = IsPatrolTaskValid(now); break;
    case 2: valid = IsAttackTaskValid(now); break;
    case 4: valid = IsKind4TaskValid(now); break;
    case 5: valid = IsKind5TaskValid(now); break;
    case 7: case 12: valid = IsTaskTargetAlive(now); break;
    default: break;
    }
    mTask.mValid = valid ? 1 : 0;
    return valid;
}

bool ZVCPAttackSubGroup::HasArrived(uint32_t)
{
    const int32_t k = mTask.mCode;
    // A route with points left means the group is still under way, however near the task it
    // stands.
    if ((k != 1 && k != 10 && k != 11) || !mTask.mValid || mMode == 3000 || !mRoute.empty()) return false;
    ZVCPILocation here;
    GetLocation(here);
    if (DistanceSquared(here.mPoint, mTask.mLocation.mPoint) <= kArrivalDistanceSquared || mMode == 2004)
        return mMode != 6002;
    return false;
}

// The attack leg ends when no search is pending, the route is used up, the group is near the task
// tile, the target player still has influence in that tile's cell, and that tile lies on the
// continent where most members are.
bool ZVCPAttackSubGroup::IsAttackLegDone(uint32_t)
{
    if (mTask.mCode != kzvcpTaskAttackLocation || !mTask.mValid || IsPathRequestPending() || !mRoute.empty())
        return false;
    ZVCPILocation here;
    GetLocation(here);
    if (DistanceSquared(here.mPoint, mTask.mLocation.mPoint) > kArrivalDistanceSquared && mMode != 2004) return false;
    if (!TargetInfluenceAt(mTask.mLocation.mPoint, 0)) return false;
    const ZVAIContinent* c = gAIContinentManager.GetContinentAt(mTask.mLocation.mPoint.x, mTask.mLocation.mPoint.y);
    return c != nullptr && c->GetContinentID() == GetMostCommonContinent();
}

// Works in influence cells, not tiles: the tile is divided by kCellSize, and reach counts cells. A
// reach of 2 sums the block from cx - 2 to cx + 2 and cy - 2 to cy + 2. Without a target player or
// a table the answer is false.
bool ZVCPAttackSubGroup::TargetInfluenceAt(const U2DPoint<long>& tile, long reach) const
{
    if (mTask.mTargetPlayer == 0 || gInfluenceTable == nullptr) return false;
    const long size = ZVInfluenceTable::kCellSize;
    const long cx = tile.x / size, cy = tile.y / size;
    if (reach == 0) return gInfluenceTable->GetInfluence(mTask.mTargetPlayer, cx, cy) != 0;
    const U2DRectangle<long> cells(cy + reach, cx - reach, cx + reach, cy - reach);
    return gInfluenceTable->SumInfluenceInRect(mTask.mTargetPlayer, cells) != 0;
}

bool ZVCPAttackSubGroup::IsPathRequestPending() const
{
    // A loaded state of 1 stands for a search that ResumePathRequest has still to restart, so it
    // counts as pending although mPathRequest is null.
    return mLoadedPathState == 1 || (mPathRequest != nullptr && !mPathRequest->mDone);
}

bool ZVCPAttackSubGroup::HasReachedTaskTarget(uint32_t)
{
    // Only a finished route search reaches the target; none runs in the base.
    return false;
}

bool ZVCPAttackSubGroup::IsAttackTaskValid(uint32_t)
{
    const U2DPoint<long>& task = mTask.mLocation.mPoint;
    bool v = TargetInfluenceAt(task, 0);
    // Around the cell when the target player holds none in it.
    if (!v && mTask.mTargetPlayer != 0 && task.x != krtsNoTile) v = TargetInfluenceAt(task, 2);
    U2DPoint<long> p;
    GetPositionPoint(p);
    const bool onMap = TileExists(p);
    const ZVAIPathSubSector* here = onMap ? gAIContinentManager.GetPathSubSectorAt(p.x, p.y) : nullptr;
    // The null test matters: two off-map lookups would otherwise compare equal and count as the
    // same place.
    const bool sameSubSector = here != nullptr && here == gAIContinentManager.GetPathSubSectorAt(task.x, task.y);
    const bool atTask = onMap && (DistanceSquared(p, task) <= kArrivalDistanceSquared || sameSubSector);
    // Influence found near the task matters only when the task's own tile does not exist; an
    // existing tile is enough by itself.
    if (!v && !TileExists(task)) return false;
    // Arrived and nothing is left to fight there.
    if (mPrimaryTargets.empty() && atTask) return false;
    // The kinds' kept member count that also ends the task is theirs.
    return true;
}

// A patrol stays valid while the group is still on its way or its wander time has not passed.
// After that the code decides: 10 needs an existing tile, 11 a living target unit, and the rest a
// random draw.
bool ZVCPAttackSubGroup::IsPatrolTaskValid(uint32_t now)
{
    // A task that names a continent by ID ends once the manager no longer knows that continent.
    if (mTask.mLocation.mRegionKind == kzvAreaContinent && mTask.mLocation.mRegionID != 0 &&
        gAIContinentManager.GetContinent(mTask.mLocation.mRegionID) == nullptr)
        return false;
    if (!IsOnSameSubSectorAs(mTask.mLocation) || now <= mNextWanderTime) return true;
    switch (mTask.mCode) {
    case 10:
        return TileExists(mTask.mLocation.mPoint);
    case 11: {
        mNextWanderTime = now + uint32_t(DrawBetween(10000, 120000));
        const ZVComplexUnit* target = mTask.GetTargetUnit();
        return target != nullptr && target->mHitPoints > 0;
    }
    default: {
        const float r = Draw();
        // With mSubCode 0, a draw of 0.3 keeps the patrol and sets a new wander time, while 0.8
        // ends it. A sub-code other than 0 or 1 keeps it whatever the draw.
        if (r <= 0.5f || (mTask.mSubCode != 0 && mTask.mSubCode != 1)) {
            mNextWanderTime = now + uint32_t(DrawBetween(10000, 120000));
            return true;
        }
        return false;
    }
    }
}

void ZVCPAttackSubGroup::StepContinentTask(uint32_t now)
{
    ZVCPILocation here;
    GetLocation(here);
    // One tile off on both axes still counts as being there, diagonals included. The wander time
    // is then left alone, so IsPatrolTaskValid can see it run out.
    if (std::abs(here.mPoint.x - mTask.mLocation.mPoint.x) <= 1 && std::abs(here.mPoint.y - mTask.mLocation.mPoint.y) <= 1)
        return;
    SetStagingLocation(mTask.mLocation);
    mNextWanderTime = now + uint32_t(DrawBetween(10000, 120000));
}

bool ZVCPAttackSubGroup::RecentreOnContinent()
{
    if (!mTask.mValid || mTask.mLocation.mRegionID == 0) return false;
    if (gAIContinentManager.GetContinent(mTask.mLocation.mRegionID) == nullptr) return false;
    // The ID was looked up just above, so the centre is asked for a continent that exists. The
    // task point changes only if that centre is a real tile.
    const U2DPoint<long> centre = gAIContinentManager.GetContinentCentre(uint16_t(mTask.mLocation.mRegionID));
    if (TileExists(centre)) {
        mTask.mLocation.mPoint = centre;
        mNextWanderTime = Now() + uint32_t(DrawBetween(6000, 35000));
    }
    return false;
}

void ZVCPAttackSubGroup::ScheduleTaskRefresh(uint32_t now)
{
    if (!mTask.mValid) return;
    mNextTaskRefresh = now + uint32_t(DrawBetween(30000, 90000));
    SetStagingLocation(mTask.mLocation);
}

void ZVCPAttackSubGroup::FollowTaskTarget(uint32_t now)
{
    mLastFollowTime = now + uint32_t(DrawBetween(15000, 70000));
    // Works on a copy, so following a moving target leaves mTask.mLocation as it was. If the
    // target is gone, the copy still holds the task's own location.
    ZVCPILocation location = mTask.mLocation;
    if (const ZVComplexUnit* target = mTask.GetTargetUnit()) {
        const ZVComplexUnit& at = ZVCPICarrierOf(*target);
        location.mPoint = at.GetTileX() == krtsNoTile ? Rounded(at) : U2DPoint<long>(at.GetTileX(), at.GetTileY());
    }
    SetStagingLocation(location);
}

// Draws in three bands: up to 0.42 a high value, below 0.75 a middle range, otherwise a low one. A
// draw of 0.5 picks k between 1 and 10, and k = 4 gives 0.4.
float ZVCPAttackSubGroup::RollAggression()
{
    const float r = Draw();
    int32_t k;
    if (r <= 0.42f)
        k = DrawBetween(8, 11);
    else if (r < 0.75f)
        k = DrawBetween(1, 10);
    else
        k = DrawBetween(1, 3);
    // A k of 11 would give 1.1 and is capped at 1.0.
    mAggression = std::clamp(float(k) * 0.1f, 0.01f, 1.0f);
    return mAggression;
}

// Finds one point that stands for the whole group and keeps it for 5000 clock units unless forced.
// The result is a member's own position, not an average, so it is a place where a unit really is.
// The assembly point is the fallback.
bool ZVCPAttackSubGroup::GetPosition(U2DPoint<long>& out, bool, bool force)
{
    const uint32_t now = Now();
    if (mMembers.empty() || (!force && now < mPositionExpiry)) {
        if (mCachedPosition == U2DPoint<long>()) {
            out = mAssemblyPoint.mPoint;
            mBounds = U2DRectangle<long>(out);
            mCachedPosition = out;
            return false;
        }
        out = mCachedPosition;
        return true;
    }
    std::vector<U2DPoint<long>> candidates;
    bool first = true;
    // The first pass skips disabled members. The second takes them too, but runs only if the first
    // found nobody.
    for (int pass = 0; pass < 2 && candidates.empty(); ++pass)
        for (size_t i = mMembers.size(); i-- > 0;) {
            const ZVCPAttackSubGroupUnit* m = mMembers[i];
            if (m->GetUnit() == nullptr || (pass == 0 && m->IsDisabled())) continue;
            const ZVComplexUnit& at = ZVCPICarrierOf(*m->GetUnit());
            U2DPoint<long> p(at.GetTileX(), at.GetTileY());
            if (at.GetTileX() != krtsNoTile) {
                if (first) {
                    mBounds = U2DRectangle<long>(p);
                    first = false;
                } else {
                    mBounds.left = std::min(mBounds.left, p.x);
                    mBounds.right = std::max(mBounds.right, p.x);
                    mBounds.bottom = std::min(mBounds.bottom, p.y);
                    mBounds.top = std::max(mBounds.top, p.y);
                }
            } else {
                float x = 0.0f, y = 0.0f;
                at.GetPosition2D(x, y);
                // A unit off the map whose position is still 0, 0 is treated as not placed and
                // skipped.
                if (x == 0.0f && y == 0.0f) continue;
                p = Rounded(at);
            }
            candidates.push_back(p);
        }
    bool fromMembers = false;
    if (!candidates.empty()) {
        // Only a position taken from members renews the cache time; the assembly point fallback
        // does not.
        mPositionExpiry = now + 5000;
        const U2DPoint<long> c(mBounds.left + (mBounds.right - mBounds.left) / 2,
                               mBounds.bottom + (mBounds.top - mBounds.bottom) / 2);
        // Candidates were added from the last member to the first, so the search starts at the
        // lowest index, and the strict comparison lets it win ties. With x bounds 10 and 20 the
        // centre is 15; members at either end are both 25 away squared, and the earlier one is
        // taken.
        out = candidates.back();
        long best = DistanceSquared(out, c);
        for (size_t i = candidates.size() - 1; i-- > 0 && best != 0;) {
            const long d = DistanceSquared(candidates[i], c);
            if (d < best) {
                best = d;
                out = candidates[i];
            }
        }
        fromMembers = true;
    } else {
        out = mAssemblyPoint.mPoint;
        mBounds = U2DRectangle<long>(out);
    }
    mCachedPosition = out;
    return fromMembers;
}

void ZVCPAttackSubGroup::GetLocation(ZVCPILocation& out)
{
    out.Clear();
    U2DPoint<long> p;
    if (GetPosition(p, true, false)) out.mPoint = p;
}

void ZVCPAttackSubGroup::GetPositionPoint(U2DPoint<long>& out)
{
    // Unlike GetPosition, hands back a default point instead of the assembly point when the call
    // reports failure.
    if (!GetPosition(out, true, false)) out = U2DPoint<long>();
}

uint32_t ZVCPAttackSubGroup::GetMostCommonContinent() const
{
    std::map<uint32_t, int32_t> counts;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        if (m->GetUnit() == nullptr) continue;
        const ZVComplexUnit& at = ZVCPICarrierOf(*m->GetUnit());
        if (const ZVAIContinent* c = gAIContinentManager.GetContinentAt(at.GetTileX(), at.GetTileY()))
            if (c->GetContinentID() != 0) ++counts[c->GetContinentID()];
    }
    uint32_t best = 0;
    int32_t most = 0;
    // The map is ordered by ID and the comparison is strict, so a tie goes to the lowest ID: two
    // members on 3 and two on 7 give 3. The result is 0 when no member is on a numbered continent.
    for (const auto& [id, n] : counts)
        if (n > most) {
            most = n;
            best = id;
        }
    return best;
}
