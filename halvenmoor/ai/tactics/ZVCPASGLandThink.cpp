// The land sub-group's decision table: its think, its conditions and the
// entry steps of its modes.

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"

#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using zvcpland::DistanceSquared;
using zvcpland::TileExists;

// Added to now at the end of a think. A think that began in mode 2000 adds the shorter interval
// instead, so a group waiting for its route looks again sooner.
constexpr uint32_t kThinkInterval = 2500;
constexpr uint32_t kRouteThinkInterval = 500;
// Compared with squared tile distances, so it stands for 8 tiles. The comparison in
// IsAwayFromTaskLocation is strict: an offset of (8,0) gives 64 and still counts as there, (8,1)
// gives 65 and counts as away.
constexpr long kAwayDistanceSquared = 64;
constexpr double kCastChance = 0.65;

float Draw() { return float(ZVGetComputerPlayerServices().RandomUnit()); }

} // namespace

void ZVCPASGLand::SetShortDelay(uint32_t now)
{
    // The members' scoring reads each table value once in this think.
    const ZVCPTableReadScope tables;
    // A group read while its route search ran takes that search back when
    // it came back with the game, else asks for the route again.
    TakeBackRoute(true);
    // The flag is cleared before the mode is set, so the restart happens once. Mode 1004 is then
    // handled by the switch below in this same think, and if 1002 and 1013 hold it goes on to
    // 2000, whose entry step plans the route anew. An empty group just drops the flag.
    if (mRouteWasPending != 0) {
        mRouteWasPending = 0;
        if (!mMembers.empty()) SetMode(1004, now);
    }
    // Kept because E() changes mMode inside the switch, while the interval at the end depends on
    // the mode the think began in.
    const int32_t started = mMode;
    // Mode 2002 scans in each think without waiting for the timer. Modes 2006 and 3004 and an
    // empty group do not scan at all and only prune the targets they already have.
    if ((now >= mNextScanTime || mMode == 2002) && !mMembers.empty() && mMode != 2006 && mMode != 3004)
        ScanForTargets(1);
    else
        PruneTargets();
    UpdateMembers(now);
    UseSpecialSupport(now);
    // Some conditions do work as well as answer: 1004 processes the route result, 1007 plans an
    // attack point, 4009 plans loading and 4010 chooses an unload point. The order of the tests
    // below therefore matters, and so does the short-circuiting of && and ||. Moving a test
    // changes what gets planned.
    const auto C = [this, now](int32_t code) { return TestCondition(code, now); };
    const auto E = [this, now](int32_t code) { SetMode(code, now); };
    const auto Arrival = [this, now] { return AdvanceTask(now); };
    // E() runs the entry step of the new mode at once, but the case is already chosen, so the new
    // mode's own tests wait for the next think.
    switch (mMode) {
    case 0:
        if (!C(1015)) E(1000);
        else if (C(1008)) E(3000);
        else if (C(1018)) E(1004);
        else if (C(3009)) E(6007);
        else if (C(1002)) Arrival();
        else E(0);
        break;
    case 1000:
        if (C(1021)) E(1002);
        else if (C(1000)) E(1001);
        break;
    case 1001:
        if (!C(1015)) E(6007);
        else if (C(1020)) E(0);
        else {
            // Set before condition 1001 is asked, so the value is in place when the base class
            // handles that code.
            mSplitMode = 10;
            if (C(1001)) E(0);
        }
        break;
    // No test here leaves this mode. The group stays in it until something outside this switch
    // sets another one.
    case 1002: break;
    case 1004:
        if (!C(1002) || !C(1013)) E(0);
        else E(2000);
        break;
    case 1006: E(0); break;
    case 1007:
        if (!C(1002) && !C(4004)) E(0);
        if (!C(4005) || C(5004)) E(0);
        else E(2005);
        break;
    case 2000:
        // A transport takes precedence over the route. If no test is true the mode stays 2000 and
        // the route result is asked for again after 500 instead of 2500.
        if (C(4005)) E(8000);
        else if (!C(1002)) E(0);
        else if (C(1004)) E(2003);
        else if (C(1008)) E(3000);
        break;
    case 2001:
        // When AdvanceTask answers true nothing more is tested, so a mode it may have set is not
        // overwritten by the tests below.
        if (Arrival()) break;
        if (C(1008)) E(3000);
        else if (!C(1002)) E(0);
        else if (C(5006) && C(1007)) E(2002);
        else if (C(1006)) E(C(1007) ? 2002 : 2003);
        else if (C(3009)) E(6007);
        break;
    case 2002:
        if (!C(1007)) E(0);
        else if (Arrival()) break;
        else if (!C(5002) || !C(5007)) E(0);
        break;
    case 2003:
        if (Arrival()) break;
        // The entry step of 2003 has already taken a route point into the staging location. A
        // usable one makes 1005 true and the group marches in 2001; with the route used up 1005 is
        // false and the group ends in 2004.
        if (C(1008)) E(3000);
        else if (!C(1002)) E(0);
        else if (C(1005)) E(2001);
        else if (C(3009)) E(6007);
        else E(2004);
        break;
    case 2004:
        if (C(4005)) E(8000);
        else if (Arrival()) break;
        else if (C(1008)) E(3000);
        else {
            // The answer is not used; the test refreshes the task's flag.
            C(1002);
            E(0);
        }
        break;
    case 2005:
        // E(2005) from within 2005 is not idle: it runs PrepareTransport again after 4009 has
        // planned more loading. Members that do not fit send the group to 1007 to regroup.
        if (!C(4005)) E(0);
        else if (!C(1002) && !C(4004)) E(0);
        else if (!C(4007)) E(1007);
        else if (C(4000)) E(2006);
        else if (C(5006) && C(1007)) E(2002);
        else if (C(4009)) E(2005);
        else if (C(1008)) E(3003);
        break;
    case 2006:
        if (C(4002)) E(0);
        else if (C(4010) || C(5001)) E(2007);
        else if (C(4000) || C(4002)) break;
        else E(9002);
        break;
    case 2007:
        // With 5 members, 5 aboard goes back to 2006 and hands out the unload point again, 0
        // aboard means the landing is over and returns to 0, and 3 aboard goes to 9002 to deal
        // with the rest.
        if (C(4000)) E(2006);
        else if (C(4002)) E(0);
        else E(9002);
        break;
    case 3000:
        if (!C(1008)) E(0);
        else if (C(1023)) E(3004);
        break;
    case 3003:
        if (!C(4005)) E(0);
        else if (!C(1008)) E(2005);
        else if (!C(1002)) E(0);
        else if (C(4009)) E(2005);
        break;
    case 3004:
        if (C(1006)) E(0);
        break;
    case 6000:
        if (C(1008)) E(3000);
        else E(0);
        break;
    case 6002:
        if (C(1008)) E(3000);
        else if (!C(1002)) E(0);
        else if (C(3010)) E(6008);
        break;
    case 6006:
        if (C(1008)) E(3000);
        else if (!C(1002)) E(0);
        else if (C(1018)) E(1004);
        break;
    case 6007:
        if (C(1003)) E(1002);
        else if (C(1008)) E(3000);
        break;
    case 6008:
        if (C(1002)) E(6002);
        else E(0);
        break;
    case 8000:
        if (!C(4005)) E(0);
        else if (C(4008)) E(2005);
        else if (C(1008)) E(3003);
        else if (!C(1002)) E(0);
        break;
    case 9001:
        if (!C(5003)) E(0);
        break;
    case 9002:
        if (C(4002)) E(0);
        else E(2006);
        break;
    case 10000:
        if (C(1008)) E(3000);
        else if (C(3011)) E(0);
        break;
    default: E(0); break;
    }
    mShortDelayEnd = now + (started == 2000 ? kRouteThinkInterval : kThinkInterval);
}

bool zvcpland::IsMostlyIdle(const ZVCPAttackSubGroup& s)
{
    // Groups of up to 4 must be idle to the last member; larger ones need 70 %. Of 5 members 4 are
    // needed, since 3/5 is 0.6; of 10, 7 are enough. A member without a unit counts in the size
    // but not as idle, so it holds a small group back. An empty group counts as idle.
    const auto& members = s.GetMembers();
    size_t idle = 0;
    for (const ZVCPAttackSubGroupUnit* m : members) {
        const ZVComplexUnit* u = m->GetUnit();
        if (u == nullptr) continue;
        const int32_t state = u->GetStateCode();
        // A unit with fewer than 7 waypoints left counts as idle although it may still be moving,
        // so the next step can begin before the last stretch is walked.
        if (u->mWaypoints.size() < 7 || state == 5000 || (state >= 9001 && state <= 9005)) ++idle;
    }
    if (members.size() > 4) return double(idle) / double(members.size()) >= 0.7;
    return idle == members.size();
}

bool ZVCPASGLand::IsMostlyIdle() const { return zvcpland::IsMostlyIdle(*this); }

bool ZVCPASGLand::IsAwayFromTaskLocation()
{
    if (!mTask.mValid) return false;
    U2DPoint<long> here;
    if (!GetPosition(here, true, false)) return false;
    return DistanceSquared(here, mTask.mLocation.mPoint) > kAwayDistanceSquared;
}

bool ZVCPASGLand::TestCondition(int32_t code, uint32_t now)
{
    switch (code) {
    case 1003: {
        // An empty group counts as assembled, so mode 6007 can pass on to 1002 instead of waiting.
        if (mMembers.empty()) return true;
        U2DPoint<long> here;
        GetPosition(here, true, false);
        return DistanceSquared(here, mAssemblyPoint.mPoint) <= kAwayDistanceSquared;
    }
    case 1004: return ProcessRouteResult();
    case 1005: {
        // The route point just taken (the next route location) is a tile.
        const U2DPoint<long>& p = mStagingLocation.mPoint;
        return p != U2DPoint<long>() && p.x >= 0 && p.y >= 0 && p.x < gAIContinentManager.GetWidth() &&
               p.y < gAIContinentManager.GetWidth();
    }
    case 1006: return IsMostlyIdle();
    // The answer is turned round: 1007 is true when PlanAttackPoint returns false.
    case 1007: return !PlanAttackPoint();
    case 1018: return IsAwayFromTaskLocation();
    case 1019: return mRoute.empty();
    case 1020: return false;
    case 1021: {
        // mRequestExists may be unset. Then any request ID other than kzvcpNoID counts as
        // finished.
        const uint32_t id = GetUnitRequestID();
        return id != kzvcpNoID && !(GetPeers().mRequestExists && GetPeers().mRequestExists(id));
    }
    case 1023: return IsOutnumbered();
    case 3010: {
        const ZVComplexUnit* target = mTask.GetTargetUnit();
        return target == nullptr || DistanceSquared(U2DPoint<long>(target->GetTileX(), target->GetTileY()),
                                                    mTask.mLocation.mPoint) > kAwayDistanceSquared;
    }
    case 4000: return mTransport != nullptr && CountUnitsAboard() == int32_t(mMembers.size());
    case 4002: return CountUnitsAboard() == 0;
    case 4004: return CountUnitsAboard() > 0;
    // An outstanding request counts as having a transport, so the loading modes are kept while no
    // carrier has joined yet.
    case 4005: return mTransport != nullptr && (mTransport->CountActiveMembers() > 0 ||
                                                mTransport->GetUnitRequestID() != kzvcpNoID);
    case 4007: return DoRemainingUnitsFit();
    case 4008: return mTransport != nullptr && mTransport->IsUnitRequestDone();
    case 4009: return PlanLoading();
    case 4010: return ChooseUnloadPoint();
    case 5001: return IsTransportStandingLoaded();
    case 5002: return CheckAttackPoint();
    case 5003: {
        U2DPoint<long> here;
        return !GetPosition(here, true, false);
    }
    case 5004: return mTransport == nullptr;
    case 5006: return IsMostlyIdle();
    case 5007: return RecheckWall(now);
    default: return ZVCPAttackSubGroup::TestCondition(code, now);
    }
}

// Modes 0 and 3000 wrap the base's entry step, the listed land modes are entered here, and other
// codes go to the base. Only the listed ones reach SetMembersMode at the end.
void ZVCPASGLand::SetMode(int32_t mode, uint32_t now)
{
    switch (mode) {
    case 0:
        if (mTransport != nullptr) ReleaseTransport();
        ZVCPAttackSubGroup::SetMode(0, now);
        return;
    case 3000:
        ZVCPAttackSubGroup::SetMode(3000, now);
        // Asked right after the base's step, so an outnumbered group turns to 3004 at once instead
        // of fighting on until its next think.
        if (TestCondition(1023, now)) SetMode(3004, now);
        return;
    case 1004: case 1005: case 1006: case 1007: case 2000: case 2002: case 2003: case 2004: case 2005: case 2006:
    case 2007: case 3003: case 8000: case 9001: case 9002:
        // Set before the entry step runs, because a step such as the route planning may replace
        // it. That is also why the end of the method reads mMode and not mode.
        mMode = mode;
        break;
    default: ZVCPAttackSubGroup::SetMode(mode, now); return;
    }
    switch (mode) {
    case 1006: PostRegroupOrders(true); break;
    case 1007: PostRegroupOrders(false); break;
    case 2000: PlanRouteToTask(); break;
    case 2002: mSupportBlockedUntil = 0; break;
    case 2003:
        // Both places are cleared first, so an empty route leaves no old point behind for
        // condition 1005 to accept.
        mAttackPoint = U2DPoint<long>();
        mStagingLocation.Clear();
        if (!mRoute.empty()) {
            mStagingLocation.mPoint = U2DPoint<long>(mRoute.front().mX, mRoute.front().mY);
            mRoute.pop_front();
        }
        break;
    case 2004:
        if (mTask.mValid && (mTask.mCode == 2 || mTask.mCode == 5 || mTask.mCode == 10 || mTask.mCode == 13) &&
            double(Draw()) <= kCastChance)
            CastOnTargets();
        break;
    case 2005: PrepareTransport(); break;
    case 2006: HandUnloadPoint(now); break;
    case 8000: ScanForTargets(1); break;
    case 9002:
        mSplitMode = 11;
        PostRegroupOrders(false);
        break;
    default: break;
    }
    // The land modes the members' units do not carry leave them the
    // no-sub-group mode, as a reload writes it (the route planning may have
    // set the mode without an entry step).
    SetMembersMode(ZVCPIsKnownSubGroupMode(mMode) ? mMode : kzvcpNoSubGroupMode);
}
