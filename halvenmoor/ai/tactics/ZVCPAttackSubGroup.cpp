/*
 * Keeps the member list of one attack sub-group of a computer player, together with its orders to
 * the group and its saved state. Units enter through AddUnit or, for a personnel request,
 * AbsorbRequestedUnits, and the tactics factory wraps each in a member object. An added unit, or a
 * removal that leaves members behind, ends in Refresh, which works out ranking, terrain, abilities
 * and statistics from the list again. The sub-group reaches its surroundings through the callbacks
 * in mPeers, each tested before its call, and names itself in orders by mSerial. Visit serves
 * saving, loading, checksum and dump alike; after a load RepairPointers must run before the
 * members can be used.
 */
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"

#include <algorithm>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The first save minor whose sub-groups carry their targets and route
// search state after the record.
constexpr uint32_t kSubGroupTailMinor = 50;
// The first save minor whose sub-groups keep a running or finished route
// search.
constexpr uint32_t kSubGroupRouteMinor = 51;
// The first version whose record carries the statistics.
constexpr uint32_t kSubGroupStatsMinor = 51;
// The first version whose record carries the time a gathering sub-group
// stops waiting for its members.
constexpr uint32_t kSubGroupDeadlineMinor = 56;
// The armour type whose hits the sub-group notes.
constexpr size_t kSpecialArmourType = 44;
// The mode a sub-group gathering its members is in, and the one it
// retreats in.
constexpr int32_t kModeGathering = 1001;
constexpr int32_t kModeRetreating = 3004;
constexpr int32_t kStateMove = 8000;


// Writes the three mode words of a unit. The removal paths pass kzvcpNoSubGroupMode with two
// zeros, so a unit that leaves carries nothing of the sub-group's mode with it.
void SetUnitModes(ZVComplexUnit& unit, int32_t mode, uint32_t b, uint32_t c)
{
    if (unit.mWordBN != mode) unit.mWordBN = mode;
    if (unit.mWordBI != b) unit.mWordBI = b;
    if (unit.mWordBJ != c) unit.mWordBJ = c;
}

// Reads or writes one target list as a count and three 32-bit values per entry, hence the 12 bytes
// given to Count. A refused count leaves the list as it was; a failure further on keeps just the
// entries read whole before it.
void VisitTargets(ZVArchive& a, const char* name, std::vector<ZVCPASTargetUnit>& targets)
{
    uint32_t count = uint32_t(targets.size());
    if (!a.Count(name, count, kzvcpMaxSubGroupTargets, 12)) return;
    if (a.IsReading()) targets.clear();
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        // A read starts from an empty entry because targets was cleared above and targets[i] does
        // not exist yet.
        ZVCPASTargetUnit t = a.IsReading() ? ZVCPASTargetUnit{} : targets[i];
        a.U32("mTargets.mUnitID", t.mUnitID);
        a.I32("mTargets.mNeighbourCount", t.mNeighbourCount);
        a.I32("mTargets.mAttackerCount", t.mAttackerCount);
        if (a.IsReading() && !a.Failed()) targets.push_back(t);
    }
}

} // namespace

// The class kinds a loaded member's unit may have. RepairPointers drops a member whose kind is not
// listed, so a new fighting kind has to be added here or its units leave their sub-groups on every
// load.
bool ZVCPIsFightingClassKind(int32_t kind)
{
    switch (kind) {
    case 3: case 4: case 5: case 7: case 8: case 10: case 13: case 14: case 15: case 16: case 17: case 18:
    case 21: case 23: case 26: case 27: case 28:
        return true;
    default:
        return false;
    }
}

void ZVCPRecountSubGroupOfUnit(ZVComplexUnit& unit)
{
    // The cast gives null for a missing owner as well as for one that is not a ZVPlayer, so both
    // end at the test below, as does a player without a computer player.
    auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
    ZVComputerPlayer* computer = owner != nullptr ? owner->GetComputerPlayer() : nullptr;
    if (computer == nullptr) return;
    if (ZVCPAttackSubGroup* s = computer->GetCombatManager().GetAttackCommander().FindSubGroupOfUnit(&unit))
        s->RecountHealerStats();
}

ZVCPAttackSubGroup::ZVCPAttackSubGroup(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode)
    : mKindCode(kindCode), mPlayer(player), mGroup(group)
{
    // The serial is the id that PostOrder puts in each order, so it has to be unique among the
    // player's sub-groups. A read replaces it with the saved one. Without a player it keeps its
    // default.
    if (mPlayer != nullptr) mSerial = mPlayer->GetCombatManager().TakeSubGroupID();
}

// Units are let go without a mode reset or a return to the pool. An owner that wants them back has
// to call Disband or ReturnMembersToPool first.
ZVCPAttackSubGroup::~ZVCPAttackSubGroup()
{
    // Whatever is still held (a sub-group that was never disbanded).
    DropAllMembers(false);
    ReleasePathRequest();
}

// ---- membership ----

ZVCPAttackSubGroupUnit* ZVCPAttackSubGroup::FindMember(const ZVComplexUnit* unit) const
{
    // A member can be without a unit, as between a load and its repair. Without this test a null
    // argument would match such a member.
    if (unit == nullptr) return nullptr;
    for (ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetUnit() == unit) return m;
    return nullptr;
}

void ZVCPAttackSubGroup::AddUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    // A unit is held by one member at most; the removal methods rely on it and stop at the first
    // match. Adding it again only refreshes.
    if (ContainsUnit(unit)) {
        Refresh();
        return;
    }
    // Null means that the factory has no member object for this unit. The list is still untouched
    // then, and the unit gets no order.
    ZVCPAttackSubGroupUnit* member = CreateTacticsObjectFor(unit, this, false);
    if (member == nullptr) return;
    member->OnAttached();
    // The hold set by SetHold applies to later arrivals too, not just to the members present at
    // that call.
    if (mHoldMembers != 0) member->mHold = 1;
    mMembers.push_back(member);
    RankMembers();
    // A unit that nothing carries is its own carrier and can walk to the others by itself. A
    // carried unit gets no walking goal; only a flier with a valid task on the map is sent off
    // below.
    const ZVComplexUnit& carrier = ZVCPICarrierOf(*unit);
    if (&carrier == unit) {
        // The new member joins where the sub-group stands (where it
        // retreats to while retreating).
        U2DPoint<long> to;
        if (mMode == kModeRetreating && zvcpsg::TileExists(mStagingLocation.mPoint))
            to = mStagingLocation.mPoint;
        else
            GetPosition(to, true, false);
        auto* goal = new ZVUGLocation(float(to.x), float(to.y), 0.0f, false, false, false, 0.0f, false, 0, false,
                                      false, false);
        // GiveGoal takes over the goal when it accepts it. When it refuses, the goal still belongs
        // to this method and has to be deleted here.
        if (!GiveGoal(unit, goal, 0, kStateMove)) delete goal;
    } else if (unit->GetClass() != nullptr && (unit->GetClass()->mMovementDomain & kzvDomainAir) != 0 && mTask.mValid &&
               zvcpsg::TileExists(mTask.mLocation.mPoint)) {
        // A carried flier takes off for the task.
        MoveUnitTo(member, mTask.mLocation, 1);
    }
    Refresh();
}

// Cuts the member's links to its target, its partner and this sub-group, but leaves it in mMembers
// with its reference. The caller still has to take it out of the list, or put another in its slot,
// and drop that reference.
void ZVCPAttackSubGroup::ReleaseMember(ZVCPAttackSubGroupUnit& member)
{
    member.ClearTarget();
    member.SetPartner(nullptr);
    member.ReleaseSubGroup();
}

// Takes the member at a valid index out of the list and drops the list's reference. Call
// ReleaseMember first, since this does not cut the member's own links.
void ZVCPAttackSubGroup::EraseMember(size_t index)
{
    ZVCPAttackSubGroupUnit* member = mMembers[index];
    mMembers.erase(mMembers.begin() + std::ptrdiff_t(index));
    // Another member's partner reference on it goes first, so the pair
    // holds no cycle once the member is out.
    for (ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetPartner() == member) m->SetPartner(nullptr);
    // This may be the last reference, so the member must not be touched after it. Indexes past the
    // erased one have moved down by one.
    member->Dereference();
}

// Finds the member by its unit's id and returns whether there was one. The mode words are reset
// first, while the member still holds its unit. An emptied sub-group is not refreshed, as it has
// no members left to work anything out from.
bool ZVCPAttackSubGroup::RemoveUnitByID(uint32_t unitID)
{
    for (size_t i = 0; i < mMembers.size(); ++i) {
        ZVCPAttackSubGroupUnit* member = mMembers[i];
        if (member->GetUnit() == nullptr || member->GetUnit()->GetID() != unitID) continue;
        SetUnitModes(*member->GetUnit(), kzvcpNoSubGroupMode, 0, 0);
        ClearMemberTarget(*member);
        ReleaseMember(*member);
        EraseMember(i);
        if (!mMembers.empty()) Refresh();
        return true;
    }
    return false;
}

bool ZVCPAttackSubGroup::RemoveUnit(ZVComplexUnit* unit) { return unit != nullptr && RemoveUnitByID(unit->GetID()); }

// Removes many units with one Refresh at the end instead of one for each. Null entries and units
// that are not members are passed over.
void ZVCPAttackSubGroup::RemoveUnits(const std::vector<ZVComplexUnit*>& units)
{
    bool removed = false;
    for (size_t u = units.size(); u-- > 0;) {
        for (size_t i = 0; i < mMembers.size(); ++i) {
            ZVCPAttackSubGroupUnit* member = mMembers[i];
            if (units[u] == nullptr || member->GetUnit() != units[u]) continue;
            SetUnitModes(*member->GetUnit(), kzvcpNoSubGroupMode, 0, 0);
            ClearMemberTarget(*member);
            ReleaseMember(*member);
            EraseMember(i);
            removed = true;
            // The erase has shifted the list and a unit has one member at most, so the search for
            // this unit ends here.
            break;
        }
    }
    if (removed && !mMembers.empty()) Refresh();
}

// Puts newUnit in the place of oldUnit and returns whether oldUnit was a member. If the new unit
// calls for the same behaviour, the member stays and only swaps its unit, which keeps its target
// and partner links in this method. Otherwise a new member object takes over the same slot in the
// list.
bool ZVCPAttackSubGroup::ReplaceMemberUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    if (oldUnit == nullptr) return false;
    for (size_t i = mMembers.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* member = mMembers[i];
        if (member->GetUnit() != oldUnit) continue;
        // A unit that changed hands (a conversion) is no longer ours to
        // order: the member leaves as on removal.
        if (newUnit == nullptr || newUnit->GetOwner() != static_cast<RTSPlayer*>(mPlayer)) {
            SetUnitModes(*oldUnit, kzvcpNoSubGroupMode, 0, 0);
            ClearMemberTarget(*member);
            ReleaseMember(*member);
            EraseMember(i);
            if (!mMembers.empty()) Refresh();
            return true;
        }
        const uint32_t kind = GetTacticsType(newUnit->GetClass());
        // The probe is made without unit or sub-group, just to learn which behaviour kind the
        // factory gives for this tactics type. It never enters the list and is dropped as soon as
        // the kinds are compared.
        ZVCPAttackSubGroupUnit* probe = CreateTacticsObject(nullptr, nullptr, kind);
        const bool same = probe != nullptr && probe->mBehaviourKind == member->mBehaviourKind;
        if (probe != nullptr) probe->Dereference();
        if (same) {
            member->ReplaceUnit(newUnit);
            return true;
        }
        ZVCPAttackSubGroupUnit* replacement = CreateTacticsObject(newUnit, this, kind);
        if (replacement == nullptr) return true;
        ReleaseMember(*member);
        mMembers[i] = replacement;
        // Partners of the outgoing member let go of it before its reference is dropped, as in
        // EraseMember, so that no pair keeps it alive.
        for (ZVCPAttackSubGroupUnit* m : mMembers)
            if (m->GetPartner() == member) m->SetPartner(nullptr);
        member->Dereference();
        return true;
    }
    return false;
}

// Empties the list in two passes: first each member loses its target, partner, sub-group and unit,
// then the list's references go. With returnUnits the units also get their mode words reset and
// are handed to mReturnUnit. The destructor and a read pass false, which leaves the units' modes
// alone.
void ZVCPAttackSubGroup::DropAllMembers(bool returnUnits)
{
    for (size_t i = mMembers.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* member = mMembers[i];
        ZVComplexUnit* unit = member->GetUnit();
        // ReleaseUnit below may drop the member's hold on the unit. This extra reference keeps the
        // unit alive until its modes are written and mReturnUnit has had it.
        if (unit != nullptr) unit->Reference();
        ClearMemberTarget(*member);
        ReleaseMember(*member);
        member->ReleaseUnit();
        if (unit != nullptr) {
            if (returnUnits) {
                SetUnitModes(*unit, kzvcpNoSubGroupMode, 0, 0);
                if (mPeers.mReturnUnit) mPeers.mReturnUnit(*unit);
            }
            unit->ReleaseReference();
        }
    }
    // Members hold no partner now; the list's references go last.
    std::vector<ZVCPAttackSubGroupUnit*> members;
    // After the swap mMembers is already empty, so code run by a member's destruction finds no
    // half-released members in it.
    members.swap(mMembers);
    for (size_t i = members.size(); i-- > 0;) members[i]->Dereference();
}

void ZVCPAttackSubGroup::ReleaseAllMembers() { DropAllMembers(true); }

// Cancels the pending personnel request and gives the units back. The route, the route search and
// the targets stay, unlike in Disband.
void ZVCPAttackSubGroup::ReturnMembersToPool()
{
    // The id is cleared along with the request, so that neither a second call nor
    // AbsorbRequestedUnits uses a request that is gone.
    if (mUnitRequestID != kzvcpNoID) {
        if (mPeers.mRemoveRequest) mPeers.mRemoveRequest(mUnitRequestID);
        mUnitRequestID = kzvcpNoID;
    }
    DropAllMembers(true);
}

// Leaves the sub-group with no route, route search, members, targets or personnel request. The
// object itself stays; taking it out of its group is not done here.
void ZVCPAttackSubGroup::Disband()
{
    mRoute.clear();
    ReleasePathRequest();
    ReleaseAllMembers();
    ClearTargets();
    if (mUnitRequestID != kzvcpNoID) {
        if (mPeers.mRemoveRequest) mPeers.mRemoveRequest(mUnitRequestID);
        mUnitRequestID = kzvcpNoID;
    }
}

// Works out again what follows from the member list. Call it after a change of members; code that
// changes several, like RemoveUnits, calls it once at the end.
void ZVCPAttackSubGroup::Refresh()
{
    // Nothing while the world is being cleared.
    if (gWorld.mClearing.load() != 0) return;
    // A load repairs without refreshing, so no record is being read here.
    if (!zvcpsg::TileExists(mAssemblyPoint.mPoint)) GatherAtPosition();
    RankMembers();
    UpdateSplashFlag();
    UpdatePassability();
    UpdateKindState();
    UpdateCommonAbilities();
    RecountStats();
    // Partners are sought last, once the list is ranked and the sub-group's own values match the
    // present members.
    for (size_t i = mMembers.size(); i-- > 0;) mMembers[i]->TryFindPartner();
}

// Sorts the members by falling mValue and marks the first quarter, rounded up, as front line. With
// 5 members n = (5 + 3) / 4 = 2, so the two of highest value are marked. With a single member n =
// 1 is not below the size, so a lone unit gets no mark.
void ZVCPAttackSubGroup::RankMembers()
{
    // The stable sort keeps members of equal value in their former order. That order shows
    // outside, because Visit writes and sums the members in list order.
    std::stable_sort(mMembers.begin(), mMembers.end(),
                     [](const ZVCPAttackSubGroupUnit* a, const ZVCPAttackSubGroupUnit* b) { return a->mValue > b->mValue; });
    // This comes before the return for an empty list, as an empty sub-group has a flag value of
    // its own.
    UpdateSpecialClassFlag();
    if (mMembers.empty()) return;
    const size_t n = (mMembers.size() + 3) / 4;
    if (n > 0 && n < mMembers.size())
        for (size_t i = 0; i < n; ++i) mMembers[i]->mFrontLine = 1;
}

void ZVCPAttackSubGroup::UpdateSpecialClassFlag()
{
    // An empty sub-group counts as hitting the special armour type. Otherwise the flag starts at 0
    // and the loop stops at the first member whose ammunition has a non-zero factor against it.
    mHitsSpecialClass = mMembers.empty() ? 1 : 0;
    for (size_t i = mMembers.size(); i-- > 0 && mHitsSpecialClass == 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        // A negative ammunition type has to be skipped, since the cast to size_t below would turn
        // it into a huge table index.
        if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mAmmunitionType < 0) continue;
        if (ZVFamilyTable::Get(kSpecialArmourType, size_t(unit->GetClass()->mAmmunitionType)) != 0.0f)
            mHitsSpecialClass = 1;
    }
}

// Appends to out without clearing it, from the last member to the first, so the lowest ranked
// units come first after a ranking.
void ZVCPAttackSubGroup::CollectLiveMemberUnits(std::vector<ZVComplexUnit*>& out) const
{
    for (size_t i = mMembers.size(); i-- > 0;)
        if (!mMembers[i]->IsDisabled()) out.push_back(mMembers[i]->GetUnit());
}

int32_t ZVCPAttackSubGroup::CountActiveMembers() const
{
    return int32_t(std::count_if(mMembers.begin(), mMembers.end(),
                                 [](const ZVCPAttackSubGroupUnit* m) { return !m->IsDisabled(); }));
}

// Remembers the hold for members that join later and passes it to those whose unit still has hit
// points. A fallen member keeps the hold it had.
void ZVCPAttackSubGroup::SetHold(bool hold)
{
    mHoldMembers = hold ? 1 : 0;
    for (ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetUnit() != nullptr && m->GetUnit()->mHitPoints > 0) m->mHold = mHoldMembers;
}

// Changes only the first mode word of the units; the two others that SetUnitModes writes stay as
// they are.
void ZVCPAttackSubGroup::SetMembersMode(int32_t mode)
{
    for (ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetUnit() != nullptr && m->GetUnit()->mWordBN != mode) m->GetUnit()->mWordBN = mode;
}

void ZVCPAttackSubGroup::ClearMemberTarget(ZVCPAttackSubGroupUnit& member) { member.ClearTarget(); }

bool ZVCPAttackSubGroup::IsFrontLineMember(const ZVComplexUnit* unit) const
{
    const ZVCPAttackSubGroupUnit* m = FindMember(unit);
    return m != nullptr && m->mFrontLine != 0;
}

// Takes over the units that the personnel gathered for the pending request, then ends the request.
// Unlike AddUnit it gives no unit a goal of its own: one GatherAtPosition after the loop serves
// them all. Without a pending request it does nothing.
void ZVCPAttackSubGroup::AbsorbRequestedUnits()
{
    if (mUnitRequestID == kzvcpNoID) return;
    if (mPeers.mTakeRequestedUnits)
        for (ZVComplexUnit* unit : mPeers.mTakeRequestedUnits(mUnitRequestID)) {
            if (!ContainsUnit(unit))
                if (ZVCPAttackSubGroupUnit* member = CreateTacticsObjectFor(unit, this, false)) {
                    member->OnAttached();
                    if (mHoldMembers != 0) member->mHold = 1;
                    mMembers.push_back(member);
                }
            // The units arrive with a reference each that now belongs to this loop. It is dropped
            // for a unit that was already a member or got no member object as well, or that unit
            // would never be freed.
            unit->ReleaseReference();
        }
    RankMembers();
    GatherAtPosition();
    // The request is removed only after its units have been taken, because mTakeRequestedUnits
    // looks them up by this id.
    if (mPeers.mRemoveRequest) mPeers.mRemoveRequest(mUnitRequestID);
    mUnitRequestID = kzvcpNoID;
    Refresh();
}

// Tells whether there is nothing left to wait for. One member is enough, even if the request is
// only partly filled. An empty sub-group waits until the fill fraction is exactly 1, and without
// the callback its pending request counts as not done.
bool ZVCPAttackSubGroup::IsUnitRequestDone() const
{
    if (!mMembers.empty() || mUnitRequestID == kzvcpNoID) return true;
    return mPeers.mRequestFillFraction && mPeers.mRequestFillFraction(mUnitRequestID) == 1.0f;
}

// ---- targets, task and timing ----

void ZVCPAttackSubGroup::ClearTargets()
{
    mPrimaryTargets.clear();
    mSecondaryTargets.clear();
}

// False without a target unit too, so a task that has only a location does not count as having a
// live target. The time argument is not used.
bool ZVCPAttackSubGroup::IsTaskTargetAlive(uint32_t) const
{
    const ZVComplexUnit* target = mTask.GetTargetUnit();
    return target != nullptr && target->mHitPoints > 0;
}

void ZVCPAttackSubGroup::ScheduleRandomDelay(uint32_t now)
{
    // Times are in milliseconds: with now at 100000 the delay ends between 103000 and 122000.
    mRandomDelayEnd = now + uint32_t(ZVGetComputerPlayerServices().RandomBetween(3000, 22000));
}

// Hands the group an order that names this sub-group by its serial. Without the callback the order
// is dropped silently, so callers cannot tell whether it was posted.
void ZVCPAttackSubGroup::PostOrder(uint32_t type, uint32_t word1)
{
    if (!mPeers.mPostOrder) return;
    ZVCPAGOrder order;
    order.mFirstSubGroupID = mSerial;
    order.mType = type;
    order.mWord1 = word1;
    order.mValid = 1;
    mPeers.mPostOrder(order);
}

void ZVCPAttackSubGroup::PostRegroupOrders(bool replan)
{
    // Order 2 goes out before order 7, and the group's queue keeps the order of posting.
    PostOrder(2);
    if (replan) PostOrder(7);
}

// Type 1 is one of the two order types that the group treats as a removal of the sub-group, so the
// sub-group should not count on outliving the group's next update once this is posted.
void ZVCPAttackSubGroup::PostReadyOrder() { PostOrder(1); }

// ---- saved state ----

void ZVCPAttackSubGroup::Visit(ZVArchive& a, uint32_t major, uint32_t minor)
{
    uint32_t count = uint32_t(mMembers.size());
    // A member takes at least its kind word and its record's fixed part.
    if (!a.Count("mMembers-Size", count, kzvcpMaxSubGroupMembers, 4 + 79)) return;
    if (a.IsReading()) {
        // The members held before the read go without being returned, as the record replaces them.
        DropAllMembers(false);
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t kind = 0;
            // The kind stands before the member's own record because it decides which object is
            // made, and that object then reads its own fields.
            a.U32("mMembers.mBehaviourKind", kind);
            if (a.Failed()) return;
            if (kind > kzvcpMaxBehaviourKind) {
                a.Fail();
                return;
            }
            ZVCPAttackSubGroupUnit* member = CreateTacticsObject(nullptr, this, kind);
            if (member == nullptr) {
                a.Fail();
                return;
            }
            // The member enters the list before its checks, so that a refused read leaves it owned
            // by the list and it is freed with the rest.
            mMembers.push_back(member);
            // If the factory made an object of another kind than asked, its Visit could read
            // fields that the record does not hold.
            if (member->mBehaviourKind != kind) {
                a.Fail();
                return;
            }
            member->Visit(a, major, minor);
        }
    } else {
        for (ZVCPAttackSubGroupUnit* member : mMembers) {
            uint32_t kind = member->mBehaviourKind;
            a.U32("mMembers.mBehaviourKind", kind);
            member->Visit(a, major, minor);
        }
    }
    if (a.Failed()) return;
    // This count is used only when writing; on a read Count replaces it with the saved one. Each
    // route point takes 12 bytes, three 32-bit values.
    count = uint32_t(mRoute.size());
    if (!a.Count("mRoute-Size", count, kzvcpMaxRoutePoints, 12)) return;
    if (a.IsReading()) mRoute.clear();
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        ZVCPASGRoutePoint p = a.IsReading() ? ZVCPASGRoutePoint{} : mRoute[i];
        a.I32("mRoute.mX", p.mX);
        a.I32("mRoute.mY", p.mY);
        a.I32("mRoute.mKind", p.mKind);
        if (a.IsReading() && !a.Failed()) mRoute.push_back(p);
    }
    // The bounds go through 32-bit locals because the width of long differs between platforms and
    // the record's must not.
    int32_t left = int32_t(mBounds.left), bottom = int32_t(mBounds.bottom), right = int32_t(mBounds.right),
            top = int32_t(mBounds.top);
    a.I32("mBounds.mLeft", left);
    a.I32("mBounds.mBottom", bottom);
    a.I32("mBounds.mRight", right);
    a.I32("mBounds.mTop", top);
    if (a.IsReading()) {
        mBounds.left = left;
        mBounds.bottom = bottom;
        mBounds.right = right;
        mBounds.top = top;
    }
    mStagingLocation.Visit(a);
    mAssemblyPoint.Visit(a);
    mTask.VisitGroupRecord(a);
    a.U32("mUnitRequest", mUnitRequestID);
    a.I32("mScanRadius", mScanRadius);
    a.F32("mAggression", mAggression, {0.0f, 1.0f});
    a.U32("mSerial", mSerial);
    a.U32("mNextScanTime", mNextScanTime);
    a.U32("mShortDelayEnd", mShortDelayEnd);
    a.U32("mKindTime", mKindTime);
    a.U32("mRandomDelayEnd", mRandomDelayEnd);
    a.U32("mLastFollowTime", mLastFollowTime);
    a.U32("mNextTaskRefresh", mNextTaskRefresh);
    a.U32("mNextWanderTime", mNextWanderTime);
    a.I32("mSplitCount", mSplitCount);
    a.I32("mMode", mMode);
    int32_t kindCode = mKindCode;
    a.I32("mKindCode", kindCode);
    // The kind is fixed when the sub-group is made, so the record can only confirm it. A different
    // kind means that the record belongs to another sort of sub-group, and the read fails.
    if (a.IsReading() && kindCode != mKindCode) a.Fail();
    for (uint8_t& flag : mKindFlags) a.U8("mKindFlags", flag);
    a.Bool("mHoldMembers", mHoldMembers);
    a.I32("mKindState", mKindState);
    a.I32("mSplitMode", mSplitMode);
    a.U32("mSupportBlockedUntil", mSupportBlockedUntil);
    a.I32("mKindCounter", mKindCounter);
    a.U8("mKindFlagE", mKindFlagE);
    // The minor number counts only within major 2, so a version 3.0 passes although its minor is
    // 0. The version tests below work the same way.
    if (major > 2 || (major == 2 && minor >= kzvcpKindValuesMinor)) {
        uint32_t values = uint32_t(mKindValues.size());
        if (!a.Count("mKindValues-Size", values, kzvcpMaxKindValues, 4)) return;
        // The saved count may differ from the size of the array. Surplus values are read and
        // dropped, which keeps the later fields in place, and missing ones become 0: a count of 3
        // for an array of 5 clears slots 3 and 4.
        for (uint32_t i = 0; i < values && !a.Failed(); ++i) {
            uint32_t v = i < mKindValues.size() ? mKindValues[i] : 0;
            a.U32("mKindValues", v);
            if (i < mKindValues.size()) mKindValues[i] = v;
        }
        if (a.IsReading() && values < mKindValues.size())
            for (size_t i = values; i < mKindValues.size(); ++i) mKindValues[i] = 0;
    } else if (a.IsReading()) {
        mKindValues.fill(0);
    }
    // The statistics from 2.51; an older record counts them again when its
    // members are repaired.
    if (major > 2 || (major == 2 && minor >= kSubGroupStatsMinor)) {
        if (a.Failed()) return;
        mStats.Visit(a);
        if (a.IsReading()) mStatsFromOlderRecord = 0;
    } else if (a.IsReading()) {
        mStats = ZVCPASGStats{};
        // The count has to wait, since it needs the members' units and those are only there after
        // RepairUnits. The flag tells RepairPointers to do it.
        mStatsFromOlderRecord = 1;
    }
    if (major > 2 || (major == 2 && minor >= kSubGroupTailMinor)) {
        // From this version on the record also holds the state word of the route search. In a 2.50
        // record that word is there but has to be 0, as VisitPathRequest checks.
        VisitTargets(a, "mPrimaryTargets-Size", mPrimaryTargets);
        VisitTargets(a, "mSecondaryTargets-Size", mSecondaryTargets);
        mTargetCensus.Visit(a);
        VisitPathRequest(a, major, minor);
    }
    if (major > 2 || (major == 2 && minor >= kSubGroupRouteMinor)) {
        for (uint32_t& timer : mCastTimers) a.U32("mCastTimers", timer);
    } else if (a.IsReading()) {
        mCastTimers.fill(0);
    }
    // The gathering's deadline from 2.56; an older record's gathering group
    // is given ten seconds from the load by the repair.
    if (major > 2 || (major == 2 && minor >= kSubGroupDeadlineMinor)) {
        a.U32("mAssemblyDeadline", mAssemblyDeadline);
    } else if (a.IsReading()) {
        mAssemblyDeadline = 0;
    }
    // The position kept for five seconds, from 2.73, so that a reloaded
    // sub-group measures its members' bounds when the unbroken one does
    // (an older record's non-land sub-group measures them at once).
    if (major > 2 || (major == 2 && minor >= kzvcpSubGroupPositionMinor)) {
        int32_t x = int32_t(mCachedPosition.x), y = int32_t(mCachedPosition.y);
        a.I32("mCachedPosition.mX", x);
        a.I32("mCachedPosition.mY", y);
        if (a.IsReading()) mCachedPosition = U2DPoint<long>(x, y);
        a.U32("mPositionExpiry", mPositionExpiry);
    }
}

void ZVCPAttackSubGroup::VisitPathRequest(ZVArchive& a, uint32_t major, uint32_t minor)
{
    // 0: none, 1: running (its arguments), 2: finished (its waypoints). A
    // record before the route searches were kept holds 0.
    const bool kept = major > 2 || (major == 2 && minor >= kSubGroupRouteMinor);
    // A search that was read back as running but not started again has no request object;
    // mLoadedPathState then stands in for it. Such a sub-group still writes and sums state 1 with
    // its arguments, instead of losing the search in a second save.
    uint32_t state = !kept ? 0 : mPathRequest == nullptr ? mLoadedPathState : mPathRequest->mDone ? 2 : 1;
    a.U32("mPathRequestState", state);
    if (a.IsReading() && (state > 2 || (!kept && state != 0))) a.Fail();
    if (a.Failed() || state == 0) {
        // A failed state word drops the present search just as a state of 0 does.
        if (a.IsReading()) ReleasePathRequest();
        return;
    }
    if (state == 1) {
        int32_t sx = int32_t(mPathStart.x), sy = int32_t(mPathStart.y);
        int32_t dx = int32_t(mPathDestination.x), dy = int32_t(mPathDestination.y);
        a.I32("mPathRequest.mStartX", sx);
        a.I32("mPathRequest.mStartY", sy);
        a.I32("mPathRequest.mDestinationX", dx);
        a.I32("mPathRequest.mDestinationY", dy);
        a.I32("mPathRequest.mCap", mPathCap);
        a.Bool("mPathRequest.mImmediate", mPathImmediate);
        // From here on only a good read goes on, so a record that breaks off among the arguments
        // leaves the present search in place.
        if (!a.IsReading() || a.Failed()) return;
        ReleasePathRequest();
        mPathStart = U2DPoint<long>(sx, sy);
        mPathDestination = U2DPoint<long>(dx, dy);
        // Only the arguments of a running search are saved, not its progress. This mark records
        // that a search is still owed; it is not started here.
        mLoadedPathState = 1;
        return;
    }
    static const std::vector<U2DPoint<long>> kNone;
    const std::vector<U2DPoint<long>>& route = mPathRequest != nullptr ? mPathRequest->mRoute : kNone;
    uint32_t count = uint32_t(route.size());
    if (!a.Count("mPathRequest.mRoute-Size", count, kzvcpMaxRoutePoints, 8)) return;
    // The waypoints are gathered in a local list first, so a read that fails midway does not touch
    // the present search.
    std::vector<U2DPoint<long>> read;
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        int32_t x = a.IsReading() ? 0 : int32_t(route[i].x), y = a.IsReading() ? 0 : int32_t(route[i].y);
        a.I32("mPathRequest.mRoute.mX", x);
        a.I32("mPathRequest.mRoute.mY", y);
        if (a.IsReading()) read.push_back(U2DPoint<long>(x, y));
    }
    if (!a.IsReading() || a.Failed()) return;
    // A finished search is made again as it ended.
    ReleasePathRequest();
    mPathRequest = new ZVAutoPathRequest();
    // Marked as done from the start, so the next save sees state 2 and writes these waypoints
    // again.
    mPathRequest->mDone = true;
    mPathRequest->mRoute = std::move(read);
}

// Finishes a load in a fixed order: units, then partners, then what follows from the members'
// classes, then the request and the deadline. The result is always 0.
long ZVCPAttackSubGroup::RepairPointers()
{
    // Units first; a member whose unit is gone, not the player's or not a
    // fighting unit leaves (its partners let go of it first). A member that
    // fell and still lies in the world stays, as it stays in the game that
    // was saved until the sub-group's own step lets it go.
    for (size_t i = 0; i < mMembers.size();) {
        ZVCPAttackSubGroupUnit* member = mMembers[i];
        member->RepairUnits();
        ZVComplexUnit* unit = member->GetUnit();
        const bool keep = unit != nullptr &&
                          unit->GetOwner() == static_cast<RTSPlayer*>(mPlayer) && unit->GetClass() != nullptr &&
                          ZVCPIsFightingClassKind(unit->GetClass()->mKind);
        if (keep) {
            // What entering the mode wrote.
            const int32_t mode = ZVCPIsKnownSubGroupMode(mMode) ? mMode : kzvcpNoSubGroupMode;
            if (unit->mWordBN != mode) unit->mWordBN = mode;
            ++i;
            continue;
        }
        ReleaseMember(*member);
        member->ReleaseUnit();
        EraseMember(i);
    }
    // Then partners, among the members that stay.
    for (ZVCPAttackSubGroupUnit* member : mMembers) member->RepairPartner();
    for (ZVCPAttackSubGroupUnit* member : mMembers) member->OnAttached();
    // What the members' classes give is not kept in the record: every
    // change of the members worked it out again, so the members read back
    // give it as the saved game had it. Without it the next route search
    // would admit no terrain at all, and a group with splash attackers
    // would take up its targets without counting their neighbours. The
    // members keep their saved order (no ranking again).
    if (!mMembers.empty()) {
        UpdatePassability();
        UpdateSplashFlag();
        UpdateCommonAbilities();
        UpdateSpecialClassFlag();
    }
    if (mStatsFromOlderRecord != 0) {
        RecountStats();
        mStatsFromOlderRecord = 0;
    }
    // The saved id is kept only if the personnel still has such a request. A stale id would leave
    // an empty sub-group waiting for units that never come, as IsUnitRequestDone would not find it
    // filled.
    if (mUnitRequestID != kzvcpNoID && !(mPeers.mRequestExists && mPeers.mRequestExists(mUnitRequestID)))
        mUnitRequestID = kzvcpNoID;
    // A deadline of 0 stands for none saved. Loaded at game time 50000, a gathering sub-group
    // waits until 60000.
    if (mAssemblyDeadline == 0 && mMode == kModeGathering)
        mAssemblyDeadline = ZVGetComputerPlayerServices().GameTime() + 10000;
    return 0;
}

// Sums the record through the same Visit that saves it, at the current version. A field that Visit
// leaves out is therefore not compared between machines, and a change of the record changes the
// sum as well.
void ZVCPAttackSubGroup::GetChecksum(ESChecksum& checksum)
{
    ZVArchive summer = ZVArchive::Summer(checksum);
    Visit(summer, kzvSaveVersionMajor, kzvSaveVersionMinor);
}

void ZVCPAttackSubGroup::WriteOutOfSynchDump(std::FILE* out)
{
    // The dump prints the same fields in the same order as the checksum takes them, so two dumps
    // can be compared line by line to find the field that differs.
    ZVCPDumpFields(out, [this](ZVArchive& a) { Visit(a, kzvSaveVersionMajor, kzvSaveVersionMinor); });
}
