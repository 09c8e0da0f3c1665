/*
 * Runs a sub-group of ships: each update scans for targets or prunes the old ones, updates the
 * members, then takes a step in a table keyed by mMode. The table asks numbered conditions through
 * TestCondition and enters modes through SetMode, and both pass codes they do not handle to the
 * base class. GatherTargets fills the two target lists that condition 1008 counts, while the
 * arrival tests weigh the group's position against the task location. The submarine variant keeps
 * the table but gathers targets its own way, which relies on mCanHitSurface having been derived
 * from the current members. At the end the makers of both types are handed to the factory.
 */
#include "halvenmoor/ai/tactics/ZVCPASGSea.h"

#include <map>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGTargetScreens.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using zvcpland::DistanceSquared;
using zvcpland::TileExists;

constexpr uint32_t kWallClassFlag = 26;
constexpr int32_t kGateClassKind = 25;
constexpr uint32_t kSplittingFamily = 21;
// Squared tiles, as is the coast limit below: 64 is 8 tiles and 900 is 30 tiles.
constexpr long kNearSquared = 64;
constexpr long kCoastSquared = 900;
constexpr double kPatrolChance = 0.35;
// The damage table's row of surface targets.
constexpr size_t kSurfaceRow = 3;

float Draw() { return float(ZVGetComputerPlayerServices().RandomUnit()); }
int32_t DrawBetween(int32_t low, int32_t high) { return ZVGetComputerPlayerServices().RandomBetween(low, high); }

} // namespace

void ZVCPASGSea::GatherTargets(const U2DRectangle<long>& r, int32_t allPlayers)
{
    std::vector<ZVComplexUnit*> found;
    ZVCPASGSeaTargetScreen screen(*this);
    screen.mAllPlayers = allPlayers != 0;
    screen.mRow44 = zvcpland::CanDamageWallRow(*this);
    screen.Collect(r, found, true);
    mPrimaryTargets.reserve(mPrimaryTargets.size() + found.size());
    // Walks from the last find to the first, so finds a, b, c are appended as c, b, a. Code that
    // takes targets from the front of a list sees that order.
    for (size_t i = found.size(); i-- > 0;) {
        const ZVUnitClass* c = found[i]->GetClass();
        const ZVCPASTargetUnit t{found[i]->GetID(), 0, 0};
        if (c != nullptr && c->mClassFlags.Test(kWallClassFlag)) {
            mSecondaryTargets.push_back(t);
            continue;
        }
        mPrimaryTargets.push_back(t);
        // A gate stands in both lists, so CountTargets counts it twice. That does no harm to
        // condition 1008, which only asks for more than zero.
        if (c != nullptr && c->mKind == kGateClassKind) mSecondaryTargets.push_back(t);
    }
}

void ZVCPASGSea::PlanKindMove() { MoveToTaskLocation(false); }

void ZVCPASGSea::GoToStagingLocation()
{
    if (TileExists(mStagingLocation.mPoint)) zvcpland::MoveMembersTo(*this, mStagingLocation.mPoint);
}

void ZVCPASGSea::MoveToTaskLocation(bool)
{
    if (TileExists(mTask.mLocation.mPoint)) zvcpland::MoveMembersTo(*this, mTask.mLocation.mPoint);
}

// The first member speaks for the whole group, and a group without members can reach any place.
// The position is read from what ZVCPICarrierOf returns, not from the unit itself. Both places
// must lie in the same path area group.
bool ZVCPASGSea::CanReachLocation(const ZVCPILocation& location) const
{
    if (mMembers.empty()) return true;
    const ZVComplexUnit* first = mMembers.front()->GetUnit();
    if (first == nullptr) return false;
    const ZVComplexUnit& at = ZVCPICarrierOf(*first);
    return gAIContinentManager.GetPathAreaGroupAt(at.GetTileX(), at.GetTileY(), 1) ==
           gAIContinentManager.GetPathAreaGroupAt(location.mPoint.x, location.mPoint.y, 1);
}

bool ZVCPASGSea::AcceptsTask(const ZVCPAGTask& task) const
{
    if (!task.mValid) return false;
    // Only a go-to task is checked for its ground, and one whose location has no continent is
    // refused. Other valid tasks are accepted wherever they lie.
    if (task.mCode != kzvcpTaskGoTo) return true;
    const ZVAIContinent* c = gAIContinentManager.GetContinentAt(task.mLocation.mPoint.x, task.mLocation.mPoint.y);
    return c != nullptr && c->GetContinentKind() == 2;
}

int32_t ZVCPASGSea::CountAIFamily21Units() const
{
    int32_t n = 0;
    for (const ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetUnit() != nullptr && m->GetUnit()->GetClass() != nullptr &&
            ZVCPIClassFacts::AIFamily(*m->GetUnit()->GetClass()) == kSplittingFamily)
            ++n;
    return n;
}

bool ZVCPASGSea::ShouldSplit() const
{
    const int32_t n = CountAIFamily21Units();
    // True only for a mixed group. With 5 members, 2 of family 21 call for a split, while 0 or 5
    // do not.
    return n != 0 && n != int32_t(mMembers.size());
}

void ZVCPASGSea::SelectUnitsToSplit(std::vector<ZVComplexUnit*>& out) const
{
    // The members' clusters are not told apart yet: the family and halving
    // rules decide.
    out.clear();
    // Rounded down: 5 members give 2, a single member gives 0, so a lone ship is not split off
    // from itself.
    const size_t half = mMembers.size() / 2;
    if (mMembers.size() > 1) {
        std::multimap<uint32_t, ZVComplexUnit*> byFamily;
        for (const ZVCPAttackSubGroupUnit* m : mMembers)
            if (m->GetUnit() != nullptr && m->GetUnit()->GetClass() != nullptr)
                byFamily.insert({ZVCPIClassFacts::AIFamily(*m->GetUnit()->GetClass()), m->GetUnit()});
        const auto range = byFamily.equal_range(kSplittingFamily);
        for (auto i = range.first; i != range.second; ++i) out.push_back(i->second);
        // If the whole group is of the splitting family, one unit is taken out again so that the
        // old group is not left empty. Three such ships give two to split.
        if (!out.empty() && out.size() == mMembers.size()) out.pop_back();
    }
    // Reached when no member is of the splitting family. The first half of the members goes
    // instead, picked from index half - 1 down to 0: of 5 members, number 1 and then number 0.
    if (out.empty() && mMembers.size() > half)
        for (size_t i = half; i-- > 0;) out.push_back(mMembers[i]->GetUnit());
}

// The tests run from the surest to the loosest, and each return relies on the earlier ones having
// failed. A group without a position has not arrived, but one whose position has no path
// sub-sector counts as arrived.
bool ZVCPASGSea::HasArrivedAtLocation(const ZVCPILocation& location)
{
    const ZVAIPathSubSector* there = gAIContinentManager.GetPathSubSectorAt(location.mPoint.x, location.mPoint.y);
    U2DPoint<long> here;
    if (!GetPosition(here, true, false)) return false;
    const ZVAIPathSubSector* at = gAIContinentManager.GetPathSubSectorAt(here.x, here.y);
    const long d2 = DistanceSquared(here, location.mPoint);
    if (at == nullptr || at == there || d2 <= kNearSquared) return true;
    if (there == nullptr) return true;
    // One sub-sector away and more than 8 tiles off, the answer depends on the ships having
    // settled, so a group still sailing is not stopped short.
    if (there->IsNeighbour(at)) return zvcpland::IsMostlyIdle(*this);
    // The kind is used as an index into mPassability, hence the check of both bounds. Where the
    // ships can enter the terrain they must come closer. Otherwise 30 tiles will do: a target 20
    // tiles inland gives 400 and counts as reached, one at 40 gives 1600 and does not.
    const bool sails = there->mKind >= 0 && size_t(there->mKind) < mPassability.size() &&
                       mPassability[size_t(there->mKind)] != 0;
    if (sails) return false;
    return d2 <= kCoastSquared;
}

bool ZVCPASGSea::HasArrived(uint32_t)
{
    const int32_t k = mTask.mCode;
    // A group that is fighting in mode 3000 or still has route points left has not arrived,
    // however near it is.
    if ((k != 1 && k != 10 && k != 11) || !mTask.mValid || mMode == 3000 || !mRoute.empty()) return false;
    return HasArrivedAtLocation(mTask.mLocation) && mMode != 6002;
}

bool ZVCPASGSea::IsAttackLegDone(uint32_t)
{
    if (mTask.mCode != kzvcpTaskAttackLocation || !mTask.mValid || !mRoute.empty()) return false;
    return HasArrivedAtLocation(mTask.mLocation);
}

bool ZVCPASGSea::IsPatrolTaskValid(uint32_t now)
{
    // Until the deadline has passed the task stands without any check, so a dead target in a code
    // 11 task is noticed only at the next re-check.
    if (now <= mNextWanderTime) return true;
    switch (mTask.mCode) {
    case 10:
        if (!TileExists(mTask.mLocation.mPoint)) return false;
        mNextWanderTime = now + uint32_t(DrawBetween(5000, 35000));
        return true;
    case 11: {
        mNextWanderTime = now + uint32_t(DrawBetween(5000, 35000));
        const ZVComplexUnit* target = mTask.GetTargetUnit();
        return target != nullptr && target->mHitPoints > 0;
    }
    default:
        // The draw stands first, so a random number is used up at each of these re-checks, even
        // for sub-codes that go on in any case. Swapping the two tests would shift the later
        // draws.
        if (double(Draw()) <= kPatrolChance || (mTask.mSubCode != 0 && mTask.mSubCode != 1)) {
            mNextWanderTime = now + uint32_t(DrawBetween(5000, 35000));
            return true;
        }
        // The deadline is not moved on a refusal, so asking again draws again, each time with a
        // new 35 % chance.
        return false;
    }
}

bool ZVCPASGSea::IsTaskTargetAlive(uint32_t now) const
{
    const ZVComplexUnit* target = mTask.GetTargetUnit();
    if (target == nullptr || target->mHitPoints <= 0) return false;
    // A fresh unit-attack task stays valid until its following deadline.
    return mTask.mSubCode == 3 || now <= mLastFollowTime;
}

bool ZVCPASGSea::TestCondition(int32_t code, uint32_t now)
{
    switch (code) {
    case 1003: {
        if (mMembers.empty()) return true;
        U2DPoint<long> here;
        GetPosition(here, true, false);
        return DistanceSquared(here, mAssemblyPoint.mPoint) <= kNearSquared;
    }
    case 1006: return zvcpland::IsMostlyIdle(*this);
    // Either list is enough: walls alone, which stand only in the second, also send the group into
    // battle.
    case 1008: return CountTargets() > 0;
    case 1018: {
        U2DPoint<long> here;
        // An invalid task or an unknown position counts as not away, so the distance is not taken
        // from an unset point.
        return mTask.mValid && GetPosition(here, true, false) &&
               DistanceSquared(here, mTask.mLocation.mPoint) > kNearSquared;
    }
    case 1020: return !mMembers.empty() && ShouldSplit();
    case 1021: {
        const uint32_t id = GetUnitRequestID();
        return id != kzvcpNoID && !(GetPeers().mRequestExists && GetPeers().mRequestExists(id));
    }
    case 3004: return false;
    case 3010: {
        const ZVComplexUnit* target = mTask.GetTargetUnit();
        return target == nullptr || DistanceSquared(U2DPoint<long>(target->GetTileX(), target->GetTileY()),
                                                    mTask.mLocation.mPoint) > kNearSquared;
    }
    default: return ZVCPAttackSubGroup::TestCondition(code, now);
    }
}

void ZVCPASGSea::SetMode(int32_t mode, uint32_t now)
{
    switch (mode) {
    case 2001:
        mMode = mode;
        // Copied before GoToStagingLocation, which reads the staging location to give the move
        // orders.
        mStagingLocation = mTask.mLocation;
        GoToStagingLocation();
        break;
    case 5000: mMode = mode; break;
    case 6000:
        mMode = mode;
        ScheduleRandomDelay(now);
        break;
    case 6003:
    case 6004:
        mMode = mode;
        MoveToTaskLocation(false);
        break;
    default: ZVCPAttackSubGroup::SetMode(mode, now); return;
    }
    // As a reload writes it into the members' units.
    SetMembersMode(ZVCPIsKnownSubGroupMode(mMode) ? mMode : kzvcpNoSubGroupMode);
}

void ZVCPASGSea::SetShortDelay(uint32_t now)
{
    // The timer alone decides here: when the scan is not due, or the group is empty, the old
    // targets are only pruned.
    if (now < mNextScanTime || mMembers.empty())
        PruneTargets();
    else
        ScanForTargets(1);
    UpdateMembers(now);
    const auto C = [this, now](int32_t code) { return TestCondition(code, now); };
    const auto E = [this, now](int32_t code) { SetMode(code, now); };
    switch (mMode) {
    case 0:
        if (!C(1015)) {
            E(1000);
            break;
        }
        // Tested before the task is looked at, so a mixed group goes to 1006 before it gets new
        // sailing orders.
        if (C(1020)) {
            E(1006);
            break;
        }
        if (AdvanceTask(now)) break;
        if (mTask.mValid) {
            const int32_t k = mTask.mCode;
            // Stays -1 for task codes without a mode of their own, such as 3 or 9. Those fall
            // through to the target tests below, while the others leave for their mode first.
            int32_t next = -1;
            if (k == 7 || k == 12) next = 6006;
            else if (k == 1 || k == 10 || k == 11) next = 6002;
            else if (k == 2) next = 10000;
            else if (k == 4) next = 6003;
            else if (k == 5) next = 6005;
            else if (k == 8) next = 6007;
            if (next >= 0) {
                E(next);
                break;
            }
        }
        if (C(1008)) E(3000);
        else if (C(3009)) E(6007);
        else if (!C(1002)) E(0);
        break;
    case 1000:
        if (C(1021)) E(1002);
        else if (C(1000)) E(1001);
        break;
    case 1001:
        if (!C(1015)) E(6007);
        else if (C(1001)) E(0);
        break;
    case 1006: E(0); break;
    case 2001: break;
    case 3000:
        // The answer of AdvanceTask is not needed here. The call is made for what it does, and the
        // fight ends once both target lists are empty.
        if (C(1008)) AdvanceTask(now);
        else E(0);
        break;
    case 3004:
        if (C(1006)) E(0);
        break;
    case 6002:
        if (C(1008)) E(3000);
        else if (!C(1002)) E(0);
        else if (C(3010)) E(6008);
        break;
    case 6006:
        if (C(1008)) E(3000);
        else if (C(3004)) E(6006);
        else if (!C(1002)) E(0);
        break;
    case 6007:
        if (C(1003)) E(1002);
        else if (C(1008)) E(3000);
        break;
    case 6008:
        if (C(1002)) E(6002);
        else E(0);
        break;
    case 10000:
        if (C(1008)) E(3000);
        else if (C(3007)) E(6002);
        else if (C(3003)) E(6006);
        else if (C(3011)) E(0);
        break;
    // Also takes modes that only have an entry step. A task of code 4 enters 6003, which orders
    // the ships to sail, and the next think comes here and returns to 0, where the task is looked
    // at again.
    default: E(0); break;
    }
    // Every update of the group.
    mShortDelayEnd = now;
}

void ZVCPASGSubmarine::GatherTargets(const U2DRectangle<long>& r, int32_t allPlayers)
{
    std::vector<ZVComplexUnit*> found;
    ZVCPASGSeaTargetScreen screen(*this);
    screen.mAllPlayers = allPlayers != 0;
    screen.mSubmarineMode = true;
    // Takes the flag as last derived, so UpdateCanHitSurface must have run since the members last
    // changed.
    screen.mCanHitSurface = mCanHitSurface != 0;
    screen.mRow44 = zvcpland::CanDamageWallRow(*this);
    screen.Collect(r, found, true);
    mPrimaryTargets.reserve(mPrimaryTargets.size() + found.size());
    for (size_t i = found.size(); i-- > 0;) mPrimaryTargets.push_back({found[i]->GetID(), 0, 0});
}

bool ZVCPASGSubmarine::UpdateCanHitSurface()
{
    mCanHitSurface = 0;
    for (size_t i = mMembers.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        // A negative ammunition type means no table column. It has to be skipped before the cast
        // below, which would turn -1 into a huge index.
        if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mAmmunitionType < 0) continue;
        if (ZVFamilyTable::Get(kSurfaceRow, size_t(unit->GetClass()->mAmmunitionType)) != 0.0f) {
            mCanHitSurface = 1;
            break;
        }
    }
    return mCanHitSurface != 0;
}

void ZVCPASGSubmarine::Refresh()
{
    // The base goes first, so that the flag is derived from the members as the refresh leaves
    // them.
    ZVCPASGSea::Refresh();
    UpdateCanHitSurface();
}

void ZVCPASGSubmarine::Disband()
{
    mCanHitSurface = 0;
    ZVCPASGSea::Disband();
}

long ZVCPASGSubmarine::RepairPointers()
{
    // The members' units are read when the flag is derived, so their pointers have to be repaired
    // before that. The base's result is passed on unchanged.
    const long result = ZVCPASGSea::RepairPointers();
    UpdateCanHitSurface();
    return result;
}

void ZVCPRegisterSeaSubGroups()
{
    // One maker serves both kinds: it captures nothing and gets the kind as k, which it hands to
    // the constructor.
    for (int32_t kind : {kzvcpSubGroupSea, kzvcpSubGroupSecondSea})
        ZVCPSetSubGroupMaker(kind, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
            return static_cast<ZVCPAttackSubGroup*>(new ZVCPASGSea(p, g, k));
        });
    ZVCPSetSubGroupMaker(kzvcpSubGroupSubmarine, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
        return static_cast<ZVCPAttackSubGroup*>(new ZVCPASGSubmarine(p, g, k));
    });
}
