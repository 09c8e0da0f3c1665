/*
 * Carries out orders for a group of units by turning one goal into goals for the members. A caller
 * fills the group, trims it with the Remove and SplitOff methods, hands over a goal and an action,
 * and then calls IssueGoal, which clones the goal per member or builds one goal per formation
 * place. Members that do not fit an order may go into a second group, which gets its own order and
 * is entered in the new-group list. The common speeds depend on who is a member, so they are
 * recomputed when members join or leave. A finished group waits in the disband list until
 * ZVDisbandQueuedGroups empties it.
 */
#include "halvenmoor/orders/ZVActiveGroup.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <utility>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVFormation.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

// The four limits start at zero, so a unit with neither stats nor a class counts as one that
// cannot move or turn.
struct Speeds {
    float velocity = 0, acceleration = 0, angularVelocity = 0, angularAcceleration = 0;
};

// Takes the four figures as a set: once the unit has upgrade stats, the class values are not
// looked at, even where a stat is zero.
Speeds OwnSpeeds(const ZVComplexUnit& unit)
{
    Speeds s;
    if (const ZVUnitClassUpgrade* stats = unit.GetStats()) {
        s.velocity = stats->mMaxVelocity;
        s.acceleration = stats->mAcceleration;
        s.angularVelocity = stats->mMaxAngularVelocity;
        s.angularAcceleration = stats->mAngularAcceleration;
    } else if (const ZVUnitClass* c = unit.GetClass()) {
        s.velocity = c->mMaxVelocity;
        s.acceleration = c->mAcceleration;
        s.angularVelocity = c->mMaxAngularVelocity;
        s.angularAcceleration = c->mAngularAcceleration;
    }
    return s;
}

// Gives 0 instead of dividing by zero, so a unit without acceleration has a finite inverse: 4
// gives 0.25, while 0 and -2 give 0.
float Inverse(float v) { return v > 0.0f ? 1.0f / v : 0.0f; }

// A unit without a class yields -1, which matches none of the class ids compared with it, such as
// 1365.
int32_t ObjectType(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr ? unit.GetClass()->mId : -1; }

// Class id 746 counts here whatever its kind flag says.
bool IsPriest(const ZVUnitClass& c) { return c.mIsPriestKind != 0 || c.mId == 746; }

// Leaves the square root out, so a limit compared with the result must be squared too: the 64 in
// IssueMoveGoal stands for a distance of 8.
float SquaredDistance3(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = a.GetX() - b.GetX(), dy = a.GetY() - b.GetY(), dz = a.GetZ() - b.GetZ();
    return dx * dx + dy * dy + dz * dz;
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int32_t Round(float v) { return int32_t(std::floor(v + 0.5f)); }

// The state of an airport that launches its aircraft, and the class role
// of an aircraft carrier (its type code).
constexpr int32_t kStateAirportOpen = 13000;
constexpr int32_t kRoleCarrier = 15;

// An airport-like building that has the four queues of the aircraft it
// launches (a building of that category without them launches nothing).
bool LaunchesAircraft(const ZVComplexUnit& unit)
{
    // Five queues are asked for because queue 0 is the building's own and the launch queues are 1
    // to 4.
    return unit.GetClass() != nullptr && unit.GetClass()->IsBuildingOfCategory1() && unit.GetGoalQueueCount() >= 5;
}

// Ends and drops the goals of one queue.
void StopQueue(ZVComplexUnit& unit, uint32_t queue)
{
    ZVGoalQueueContainer* q = unit.GetGoalQueue(queue);
    if (q == nullptr) return;
    // Just the front goal is ended; those behind it are dropped without an End. It must still be
    // in the queue for this, so the clear comes after, and the goal pointers are refreshed last,
    // when the queue is already empty.
    if (ZVUnitGoal* front = q->GetFront()) front->End(&unit);
    q->Clear();
    unit.RefreshGoalPointers();
}

// The goal replaces the queue's goals, or (queued order on a busy unit)
// goes behind them. True when the unit's state should be set.
bool Deliver(ZVComplexUnit& unit, ZVUnitGoal* goal, bool queueOrder, uint32_t queue = 0)
{
    // The busy test looks at the unit's current goal and not at the given queue, so a queued order
    // to an idle unit takes the replacing path and starts at once. Either way the goal passes to
    // the unit, and a caller must not delete it afterwards.
    if (queueOrder && unit.GetCurrentGoal() != nullptr) {
        unit.AppendGoal(goal, queue);
        return false;
    }
    unit.ClearGoalQueue(queue);
    StopQueue(unit, queue);
    unit.AssignGoal(goal, false, queue);
    return true;
}

// The unload goal a member of an unload group gets: a transport carrying
// units unloads at the tile of its place (a building at its own tile) when
// its class unloads there; null for any other member, which moves instead.
ZVUGUnloadTransport* UnloadGoalFor(ZVComplexUnit& unit, const GE3DPoint& place)
{
    // The cast fails for a class that is no transport and for a missing class alike, so one test
    // covers both. The place is rounded to the nearest tile, for example (12.6, 7.4) to (13, 7).
    // The returned goal belongs to the caller until it is delivered.
    const auto* c = dynamic_cast<const ZVUCTransport*>(unit.GetClass());
    if (c == nullptr || unit.mCargo.empty()) return nullptr;
    int32_t x = int32_t(std::floor(place.GetX() + 0.5f)), y = int32_t(std::floor(place.GetY() + 0.5f));
    if (c->IsBuilding()) {
        x = unit.GetTileX();
        y = unit.GetTileY();
    }
    if (!c->CanUnloadAtTile(unit, x, y)) return nullptr;
    return new ZVUGUnloadTransport(&unit, x, y, true);
}

// Each entry carries a reference taken in QueueForDisband, which ZVDisbandQueuedGroups gives back
// after emptying the group.
std::vector<ZVActiveGroup*> gDisbandList;

float ReadWorldConstant(size_t index) { return ZVWorldTable::GetFloat(index); }
// UpdateCommonSpeeds reads the speed cap factor through this pointer. It must not be null, which
// is why the setter below puts the table reader back when it is handed a null.
ZVWorldConstantReader gWorldConstants = &ReadWorldConstant;

// Hands the group out as a bare pointer, good for telling whether two units share a group. A null
// unit, a unit without a group and a group of another type all give null, so two null results do
// not mean a shared group.
const void* GroupOf(const ZVComplexUnit* unit)
{
    return unit != nullptr ? dynamic_cast<const ZVActiveGroup*>(unit->GetActiveGroup()) : nullptr;
}

// The group's action stays at the final repath afterwards. IssueGoal sets mFinalPathDone on the
// way, so when several members ask for this in turn, the later calls issue no further move while
// that flag is set.
void FinalRepath(ZVComplexUnit* unit)
{
    auto* group = unit != nullptr ? dynamic_cast<ZVActiveGroup*>(unit->GetActiveGroup()) : nullptr;
    if (group == nullptr) return;
    group->SetAction(kzvActionFinalRepath);
    group->IssueGoal();
}

} // namespace

std::vector<ZVActiveGroup*>& ZVGetDisbandList() { return gDisbandList; }

void ZVSetGroupWorldConstantReader(ZVWorldConstantReader reader)
{
    gWorldConstants = reader != nullptr ? reader : &ReadWorldConstant;
}

void ZVDisbandQueuedGroups()
{
    std::vector<ZVActiveGroup*> queued;
    // The list is swapped out before the loop. A group queued while members leave lands in the
    // emptied global list and waits for the next call, instead of growing the vector being walked.
    queued.swap(gDisbandList);
    for (ZVActiveGroup* group : queued) {
        group->RemoveAllUnits();
        // Gives back the list's reference, which may be the last one, so the group must not be
        // touched after this.
        group->Dereference();
    }
}

namespace {

// Returns false and leaves speeds untouched when the unit's group is missing, is of another type
// or is not matching speeds. On true the four values are the group's, even for a member that is
// faster by itself.
bool CommonSpeedsOf(const ZVComplexUnit& unit, ZVComplexUnit::CommonSpeeds& speeds)
{
    const auto* group = dynamic_cast<const ZVActiveGroup*>(unit.GetActiveGroup());
    if (group == nullptr || !group->IsMatchingSpeeds()) return false;
    speeds.mMaxVelocity = group->GetCommonMaxVelocity();
    speeds.mAcceleration = group->GetCommonAcceleration();
    speeds.mMaxAngularVelocity = group->GetCommonMaxAngularVelocity();
    speeds.mAngularAcceleration = group->GetCommonAngularAcceleration();
    return true;
}

} // namespace

// Move goals and units reach the group code through these function pointers, so matched speeds and
// the final repath work by way of the hooks only once this has run.
void ZVInstallActiveGroupHooks()
{
    ZVGetMoveGoalHooks().mGroupOf = &GroupOf;
    ZVGetMoveGoalHooks().mGroupFinalRepath = &FinalRepath;
    ZVComplexUnit::sCommonSpeeds = &CommonSpeedsOf;
}

// Slower units come first. Two units that share one stats record are ordered by hit points
// instead, the weaker first: with 40 and 90 points the one with 40 leads.
bool ZVAGIncreasingVelocityUnitSorter::operator()(const ZVComplexUnit* a, const ZVComplexUnit* b) const
{
    if (a->GetStats() != nullptr && a->GetStats() == b->GetStats()) return a->mHitPoints < b->mHitPoints;
    return a->GetMaxVelocity() < b->GetMaxVelocity();
}

// Nearer units come first. Comparing squares gives the same order as comparing distances, and
// IssueSpecialUnitAttack uses it to find the member closest to the target.
bool ZVAGIncreasingDistanceUnitSorter::operator()(const ZVComplexUnit* a, const ZVComplexUnit* b) const
{
    return SquaredDistance3(a->GetPosition3D(), mPoint) < SquaredDistance3(b->GetPosition3D(), mPoint);
}

// ---- the group ----

ZVActiveGroup::ZVActiveGroup(RTSPlayer* owner) : ZVGroup(owner) { UpdateCommonSpeeds(); }

// The base's RemoveAllUnits is named explicitly because this class's own version takes and drops a
// reference, which must not happen to a group that is already being destroyed. A goal still held
// belongs to the group and goes with it.
ZVActiveGroup::~ZVActiveGroup()
{
    // No member points here any more (each would hold a reference).
    ZVGroup::RemoveAllUnits();
    delete mGoal;
    mGoal = nullptr;
}

// Each common value is the members' average, but at most mSpeedCapFactor times the lowest value
// among them. Velocities 2, 4 and 6 average 4; with a factor of 1.5 the cap is 3, so the group
// moves at 3. A member with velocity 0 brings the common velocity down to 0.
void ZVActiveGroup::UpdateCommonSpeeds()
{
    mSpeedCapFactor = gWorldConstants(49);
    const size_t n = GetUnitCount();
    // An empty group keeps the values it had last, and the average below never divides by zero.
    if (n == 0) return;
    // The lowest values start at FLT_MAX so that the first member's figures replace them.
    Speeds sum, low{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    for (size_t i = 0; i < n; ++i) {
        const Speeds s = OwnSpeeds(*GetUnit(i));
        sum.velocity += s.velocity;
        sum.acceleration += s.acceleration;
        sum.angularVelocity += s.angularVelocity;
        sum.angularAcceleration += s.angularAcceleration;
        low.velocity = std::min(low.velocity, s.velocity);
        low.acceleration = std::min(low.acceleration, s.acceleration);
        low.angularVelocity = std::min(low.angularVelocity, s.angularVelocity);
        low.angularAcceleration = std::min(low.angularAcceleration, s.angularAcceleration);
    }
    const float count = float(n);
    const auto common = [this, count](float total, float least) {
        const float average = total / count;
        const float cap = mSpeedCapFactor * least;
        return cap < average ? cap : average;
    };
    mCommonMaxVelocity = common(sum.velocity, low.velocity);
    mCommonAcceleration = common(sum.acceleration, low.acceleration);
    mCommonMaxAngularVelocity = common(sum.angularVelocity, low.angularVelocity);
    mCommonAngularAcceleration = common(sum.angularAcceleration, low.angularAcceleration);
    // The inverses are taken from the finished common values, so they must be renewed together
    // with them.
    mCommonInverseAcceleration = Inverse(mCommonAcceleration);
    mCommonInverseAngularAcceleration = Inverse(mCommonAngularAcceleration);
}

// While speeds are matched the unit's own figure plays no part, so a fast and a slow member get
// the same answer. The five getters that follow keep to the same rule.
float ZVActiveGroup::GetMaxVelocityOf(const ZVComplexUnit& unit) const
{
    return mMatchSpeeds != 0 ? mCommonMaxVelocity : OwnSpeeds(unit).velocity;
}
float ZVActiveGroup::GetAccelerationOf(const ZVComplexUnit& unit) const
{
    return mMatchSpeeds != 0 ? mCommonAcceleration : OwnSpeeds(unit).acceleration;
}
float ZVActiveGroup::GetMaxAngularVelocityOf(const ZVComplexUnit& unit) const
{
    return mMatchSpeeds != 0 ? mCommonMaxAngularVelocity : OwnSpeeds(unit).angularVelocity;
}
float ZVActiveGroup::GetAngularAccelerationOf(const ZVComplexUnit& unit) const
{
    return mMatchSpeeds != 0 ? mCommonAngularAcceleration : OwnSpeeds(unit).angularAcceleration;
}
// Without matched speeds the inverse is worked out on the spot; a unit that cannot accelerate
// gives 0 here.
float ZVActiveGroup::GetInverseAccelerationOf(const ZVComplexUnit& unit) const
{
    return mMatchSpeeds != 0 ? mCommonInverseAcceleration : Inverse(OwnSpeeds(unit).acceleration);
}
float ZVActiveGroup::GetInverseAngularAccelerationOf(const ZVComplexUnit& unit) const
{
    return mMatchSpeeds != 0 ? mCommonInverseAngularAcceleration : Inverse(OwnSpeeds(unit).angularAcceleration);
}

// Decides whether a unit belongs to a category for a given kind of goal. Categories 0 to 4 sort by
// how the unit moves, 13 takes priests, and the others take one class id each and stay empty
// unless the goal is an attack. Class 1463 shows the split: on water it is in category 3 for a
// move, but an attack puts it in category 10 instead.
bool ZVActiveGroup::AcceptsUnit(const ZVComplexUnit& unit, uint32_t category, uint8_t goalType)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return false;
    const bool attack = goalType == kzvGoalAttackUnit || goalType == kzvGoalAttackGround;
    const int32_t type = c->mId;
    const uint8_t moves = c->mMovementDomain;
    switch (category) {
    case 0: return true;
    // In an attack 1561 is turned away here because category 6 takes it.
    case 1: return (moves & kzvDomainAir) != 0 && !(attack && type == 1561);
    case 2:
        // A building passes even when its class has no land domain.
        if ((moves & kzvDomainLand) == 0 && !c->IsBuilding()) return false;
        return !(attack && (IsPriest(*c) || type == 779 || type == 1393 || type == 797 || type == 1514 ||
                            type == 1055));
    // Kind 10 is left out because category 4 takes it; between them the two cover what moves on
    // water.
    case 3: return (moves & kzvDomainWater) != 0 && c->mKind != 10 && !(attack && type == 1463);
    case 4: return (moves & kzvDomainWater) != 0 && c->mKind == 10;
    case 5: return attack && type == 779;
    case 6: return attack && type == 1561;
    case 7: return attack && type == 1393;
    case 8: return attack && type == 797;
    case 9: return attack && type == 1514;
    case 10: return attack && type == 1463;
    case 11: return attack && type == 1570;
    case 12: return attack && type == 1055;
    // Holds for any goal type, unlike its neighbours; 779 is kept out even when it is a priest,
    // since category 5 has it for attacks.
    case 13: return IsPriest(*c) && type != 779;
    case 14: return attack && type == 749;
    default: return false;
    }
}

// Rebuilds the group from scratch out of the members of source that are alive and fit the
// category. The old goal and members go first, so source must be a different group from this one.
void ZVActiveGroup::AssignUnits(const ZVGroup& source, int32_t sortMode, uint32_t category, uint8_t goalType)
{
    const size_t n = source.GetUnitCount();
    delete mGoal;
    mGoal = nullptr;
    RemoveAllUnits();
    mAction = 5000;
    // Categories 3 and 4, the ones on water, get a new formation of their own instead of sharing
    // the source's.
    if (category == 3 || category == 4) {
        ZVFormation* line = ZVFormation::Create(0);
        SetFormation(line);
        // The reference that came with Create is given back once the group has the formation.
        if (line != nullptr) line->Dereference();
    } else {
        SetFormation(source.GetFormation());
    }
    for (size_t i = 0; i < n; ++i) {
        ZVComplexUnit* unit = source.GetUnit(i);
        if (unit == nullptr || !unit->GetIsValid() || unit->mHitPoints <= 0 || ObjectType(*unit) == 1365 ||
            !AcceptsUnit(*unit, category, goalType))
            continue;
        // The unit leaves its old group before it joins, because RemoveUnit clears the unit's
        // active-group pointer when that pointer still names the old group, and also withdraws its
        // destination and path request there.
        if (ZVGroup* other = unit->GetActiveGroup(); other != nullptr && other != this) other->RemoveUnit(unit);
        unit->SetActiveGroup(this);
        ZVGroup::AddUnit(unit);
        unit->SetFollowedUnit(nullptr);
    }
    // Done once for the whole intake rather than per unit. A sort mode other than 0 or 1 leaves
    // the members in the order of the source.
    UpdateCommonSpeeds();
    if (sortMode == 0) SortMembersForFormation(ZVSGFormationSorter());
    else if (sortMode == 1) SortMembersByVelocity();
    mCategory = category;
}

// Refuses a null or dead unit, one without a class and class 1365, and says nothing to the caller
// about it. With leaveCurrentGroup false the earlier group's member list is left alone although
// the unit's active-group pointer now names this group, so the caller must settle that itself.
void ZVActiveGroup::TakeUnit(ZVComplexUnit* unit, bool leaveCurrentGroup)
{
    if (unit == nullptr || unit->mHitPoints < 1 || unit->GetClass() == nullptr || ObjectType(*unit) == 1365) return;
    if (leaveCurrentGroup) {
        if (ZVGroup* other = unit->GetActiveGroup(); other != nullptr && other != this) other->RemoveUnit(unit);
    }
    unit->SetActiveGroup(this);
    ZVGroup::AddUnit(unit);
    UpdateCommonSpeeds();
}

bool ZVActiveGroup::RemoveUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr) return false;
    // The group may hold its last references through its members.
    Reference();
    unit->Reference();
    const bool removed = ZVGroup::RemoveUnit(unit);
    // The pointer is cleared only if it still names this group; a unit that another group has
    // already taken keeps its new one.
    if (unit->GetActiveGroup() == this) unit->SetActiveGroup(nullptr);
    // A destination left behind would go on blocking its place in IsDestinationClaimed.
    mMemberDestinations.erase(unit->GetID());
    UpdateCommonSpeeds();
    // A shared path request lives as long as somebody waits for it. If units 7 and 9 wait,
    // removing 7 leaves the search running for 9; removing 9 as well empties the list and cancels
    // the request.
    if (ZVGroupPathRequest* request = FindPathRequestForUnit(unit)) {
        auto& ids = request->mUnitIds;
        ids.erase(std::remove(ids.begin(), ids.end(), unit->GetID()), ids.end());
        if (ids.empty()) {
            for (const auto& [id, pending] : mPendingPathRequests)
                if (pending == request) {
                    // The loop is left straight away, since cancelling may change the map being
                    // walked.
                    CancelPathRequest(id);
                    break;
                }
        }
    }
    unit->ReleaseReference();
    Dereference();
    return removed;
}

void ZVActiveGroup::RemoveAllUnits()
{
    Reference();
    // Walks a copy of the list, so that nothing done while the pointers are cleared can disturb
    // the loop. The reference taken above keeps the group alive until the speeds have been
    // updated, even if its members held the last ones.
    for (ZVComplexUnit* unit : std::vector<ZVComplexUnit*>(mUnits))
        if (unit->GetActiveGroup() == this) unit->SetActiveGroup(nullptr);
    ZVGroup::RemoveAllUnits();
    UpdateCommonSpeeds();
    Dereference();
}

void ZVActiveGroup::RemoveInvalidUnits()
{
    Reference();
    // The index moves on only when a member stays; after a removal the next member slides into the
    // same position.
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* unit = GetUnit(i);
        if (!unit->GetIsValid() || unit->mHitPoints <= 0) RemoveUnit(unit);
        else ++i;
    }
    // Requests that were pending at the time of a save are asked again here by unit id. The list
    // is swapped out first, so each is asked once. Ids that no longer lead to a member are
    // skipped, and without a goal RequestPathsForUnits asks nothing.
    if (!mPathsToAskAgain.empty()) {
        std::vector<std::vector<uint32_t>> asks;
        asks.swap(mPathsToAskAgain);
        const auto& find = ZVGetGroupPathServices().mFindUnit;
        for (const auto& ids : asks) {
            std::vector<ZVComplexUnit*> units;
            for (auto it = ids.rbegin(); it != ids.rend(); ++it)
                if (ZVComplexUnit* u = find != nullptr ? find(*it) : nullptr; u != nullptr && ContainsUnit(u))
                    units.push_back(u);
            RequestPathsForUnits(units);
        }
    }
    // A group with a search still pending is not disbanded in this call even when it has no
    // members; its requests are looked at first.
    if (!mPendingPathRequests.empty()) ProcessCompletedPathRequests();
    else if (GetUnitCount() == 0) QueueForDisband();
    Dereference();
}

// Takes ownership of the goal but does not delete the one before it, so a caller with an old goal
// must free that first, as FollowUnit does. Speed matching is decided here as well: it is on just
// for a location goal whose mUseGroupMovement is already set at this moment.
void ZVActiveGroup::SetGoal(ZVUnitGoal* goal, bool queue)
{
    mGoal = goal;
    mQueueOrder = queue ? 1 : 0;
    const auto* move = goal != nullptr && goal->GetType() == kzvGoalLocation ? dynamic_cast<ZVUGLocation*>(goal)
                                                                              : nullptr;
    mMatchSpeeds = move != nullptr && move->mUseGroupMovement != 0 ? 1 : 0;
}

void ZVActiveGroup::ClearGoal()
{
    delete mGoal;
    mGoal = nullptr;
}

// The goal is dropped in any case, even when the group is registered already. Registration itself
// happens once, and the reference taken for it goes with the group to the player's orders.
void ZVActiveGroup::RegisterWithPlayer()
{
    ClearGoal();
    auto* player = dynamic_cast<ZVPlayer*>(mOwner);
    if (mRegistered || player == nullptr) return;
    mRegistered = true;
    Reference();
    player->GetOrders().AdoptGroup(this);
}

// The goal goes at once, while the members stay until the list is worked off. The flag keeps the
// group from entering the list a second time.
void ZVActiveGroup::QueueForDisband()
{
    delete mGoal;
    mGoal = nullptr;
    if (mQueuedForDisband) return;
    mQueuedForDisband = true;
    Reference();
    gDisbandList.push_back(this);
}

// Sorts the units into containers and asks for one path per container, from the tile of its first
// unit to the goal's tile, instead of one path per unit. A goal at (12.6, 7.4) means tile (13, 7).
// True says that there were containers to ask for, not that a path was found.
bool ZVActiveGroup::RequestPathsForUnits(const std::vector<ZVComplexUnit*>& units)
{
    if (units.empty() || mGoal == nullptr) return false;
    GE3DPoint g(0, 0, 0);
    mGoal->GetTargetPoint(g);
    const int32_t gx = Round(g.GetX()), gy = Round(g.GetY());
    std::vector<ZVGroupPathRequestSortingContainer> boxes;
    ZVSortUnitsIntoPathContainers(units, boxes, 10.0f, true);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        // The start tile is read from the first unit, so a container must never be empty here.
        const ZVComplexUnit* first = it->mUnits.front();
        RequestGroupPath(first->GetTileX(), first->GetTileY(), gx, gy, *it);
    }
    return !boxes.empty();
}

void ZVActiveGroup::SetMemberDestination(const ZVComplexUnit& unit, const GE3DPoint& point)
{
    mMemberDestinations[unit.GetID()] = point;
}

// A point is taken when another member's destination equals it or lies closer than half that
// member's class radius. With a radius of 2 the limit is 1: a point 0.9 away is taken, one exactly
// 1 away is free. The given unit's own entry is skipped; with a null unit all entries count.
bool ZVActiveGroup::IsDestinationClaimed(const GE3DPoint& p, const ZVComplexUnit* unit) const
{
    const auto& find = ZVGetGroupPathServices().mFindUnit;
    for (const auto& [id, d] : mMemberDestinations) {
        if (unit != nullptr && id == unit->GetID()) continue;
        // The exact match comes before the lookup, so it also counts for a member that can no
        // longer be found.
        if (d.GetX() == p.GetX() && d.GetY() == p.GetY() && d.GetZ() == p.GetZ()) return true;
        const ZVComplexUnit* w = find != nullptr ? find(id) : nullptr;
        if (w == nullptr || w->GetClass() == nullptr) continue;
        const float half = w->GetClass()->GetRadius() * 0.5f;
        const float dx = d.GetX() - p.GetX(), dy = d.GetY() - p.GetY();
        if (half * half > dx * dx + dy * dy) return true;
    }
    return false;
}

// Answers true on the first of three tests that fits: the same point, the same cell of kCellSize
// tiles after rounding, or a member that stands within twice its line of sight of the point. The
// last one measures from where the member is now, not from its destination.
bool ZVActiveGroup::IsNearMemberDestination(const GE3DPoint& p) const
{
    const auto& find = ZVGetGroupPathServices().mFindUnit;
    const auto cell = [](float v) { return Round(v) / kCellSize; };
    for (const auto& [id, d] : mMemberDestinations) {
        if (d.GetX() == p.GetX() && d.GetY() == p.GetY() && d.GetZ() == p.GetZ()) return true;
        if (cell(d.GetX()) == cell(p.GetX()) && cell(d.GetY()) == cell(p.GetY())) return true;
        const ZVComplexUnit* w = find != nullptr ? find(id) : nullptr;
        if (w == nullptr) continue;
        // A line of sight of 6 reaches 12, so a point 11 away counts (121 against 144). A member
        // without stats has a reach of 0.
        const float sight = 2.0f * (w->GetStats() != nullptr ? w->GetStats()->mLineOfSight : 0.0f);
        if (SquaredDistance3(w->GetPosition3D(), p) <= sight * sight) return true;
    }
    return false;
}

// Mode 1 leaves out members that can cross terrain type 1, mode 2 those that cannot; other modes
// take all that have a class. The first member seeds the box whatever the mode. For an empty group
// it returns false and leaves the four outputs as they were.
bool ZVActiveGroup::GetTileBounds(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, int32_t mode) const
{
    if (GetUnitCount() == 0) return false;
    const ZVComplexUnit* first = GetUnit(0);
    left = right = first->GetTileX();
    top = bottom = first->GetTileY();
    for (size_t i = 1; i < GetUnitCount(); ++i) {
        const ZVComplexUnit* u = GetUnit(i);
        const ZVUnitClass* c = u->GetClass();
        if (c == nullptr) continue;
        if (mode == 1 && c->CanTraverseTerrainType(u, 1)) continue;
        if (mode == 2 && !c->CanTraverseTerrainType(u, 1)) continue;
        left = std::min(left, u->GetTileX());
        right = std::max(right, u->GetTileX());
        top = std::min(top, u->GetTileY());
        bottom = std::max(bottom, u->GetTileY());
    }
    return true;
}

void ZVActiveGroup::ClearMemberBuildQueues()
{
    for (size_t i = 0; i < GetUnitCount(); ++i) GetUnit(i)->ReleaseBuilderQueue();
}

void ZVActiveGroup::SortMembersByVelocity() { ZVStableMergeSort(mUnits, ZVAGIncreasingVelocityUnitSorter()); }

// ---- orders ----

void ZVActiveGroup::GiveCloneTo(ZVComplexUnit& unit)
{
    // The group keeps its goal as the pattern, and the member gets a copy that is bound to it
    // before delivery. mGoal must not be null here.
    ZVUnitGoal* goal = mGoal->Clone();
    goal->SetUnit(&unit);
    GiveGoalTo(unit, goal);
}

// A goal that went behind others changes neither the unit's state nor runs its handler. An initial
// state of 0 means the goal asks for no state of its own, and the unit's present state is kept
// while the handler still runs.
void ZVActiveGroup::GiveGoalTo(ZVComplexUnit& unit, ZVUnitGoal* goal)
{
    if (!Deliver(unit, goal, mQueueOrder != 0)) return;
    // The unit starts the goal in the goal's first state.
    if (const uint32_t first = goal->GetInitialState(); first != 0) unit.SetState(int32_t(first));
    unit.RunStateHandler();
}

void ZVActiveGroup::GiveCloneToMembers()
{
    if (mGoal == nullptr) return;
    // Giving a goal runs the unit's state handler, which may change the group's member list, so
    // the loop works on a copy.
    const std::vector<ZVComplexUnit*> members = mUnits;
    const bool attack = mAction == kzvActionAttackUnit;
    ZVComplexUnit* target = attack ? ZVGetGoalTargetUnit(mGoal) : nullptr;
    for (ZVComplexUnit* u : members) {
        if (attack)
            IssueAttackUnitToMember(*u, *mGoal, target);
        else if (mAction == kzvActionAttackLocation)
            IssueAttackGroundToMember(*u);
        else if (mAction == kzvActionExplore)
            IssueExploreToMember(*u);
        else if (mAction == kzvActionGather || mAction == kzvActionDropoff)
            IssueGatherToMember(*u);
        else if (mAction == kzvActionHeal)
            IssueHealToMember(*u);
        else
            GiveCloneTo(*u);
        // A holder whose class lets its passengers fight (class flag 42)
        // has those of unit set 407 join its attack on a unit.
        const ZVUnitClass* c = u->GetClass();
        // Passengers are served after their holder, and only for an attack on a unit; an attack on
        // a location leaves them where they are.
        if (!attack || c == nullptr || !c->mClassFlags.Test(42) || u->mCargo.empty()) continue;
        // Copied for the same reason as the member list: an order may change who is aboard.
        const std::vector<ZVComplexUnit*> held = u->mCargo;
        for (ZVComplexUnit* h : held)
            if (h != nullptr && h->mHitPoints > 0 && h->GetClass() != nullptr && h->GetClass()->IsInUnitSet(407))
                IssueAttackUnitToMember(*h, *mGoal, target);
    }
}

namespace {

constexpr int32_t kStateTakeoff = 1000;
// Unit flag 26: an airplane holds its heading on a bombing run.
constexpr uint32_t kFlagBombingRun = 26;
// The class that always attacks the ground under its target.
constexpr int32_t kGroundOnlyAttacker = 797;

ZVUnitGoal* CloneFor(const ZVUnitGoal& goal, ZVComplexUnit& unit)
{
    ZVUnitGoal* copy = goal.Clone();
    copy->SetUnit(&unit);
    return copy;
}

// An airplane stands on the ground: it does not move, or it is as high as
// the ground of its tile.
bool IsLanded(const ZVComplexUnit& unit)
{
    if (unit.mVelocity == 0.0f) return true;
    const RTSTile* tile = unit.GetTile();
    return tile != nullptr && unit.GetPosition3D().GetZ() == tile->GetElevation();
}

// The ground under the target: its position at the terrain's height there,
// not below 0.
GE3DPoint GroundUnder(const ZVComplexUnit& target)
{
    GE3DPoint p = target.GetPosition3D();
    // The height stays 0 when there is no map, no mesh or no valid mesh point at the target.
    // Ground at -3 is raised to 0 as well.
    float z = 0.0f;
    if (const ZVMap* map = ZVGetUnitServices().mMap; map != nullptr && map->GetTerrainMesh() != nullptr &&
                                                      map->GetTerrainMesh()->GetIsValidMeshZPoint(p.GetX(), p.GetY()))
        z = map->GetTerrainMesh()->GetMeshZ(p.GetX(), p.GetY());
    p.SetZ(z < 0.0f ? 0.0f : z);
    return p;
}

// A based airplane keeps an order in its first two queues until its base
// launches it (unless the order is queued behind its own).
void GiveToBasedAirplane(ZVComplexUnit& u, const ZVUnitGoal& goal, bool keepOwn)
{
    if (!keepOwn) {
        StopQueue(u, 0);
        StopQueue(u, 1);
    }
    // Each queue gets its own clone, because a goal handed to a queue belongs to it and cannot sit
    // in two. With keepOwn the new order lines up behind those already there.
    u.AppendGoal(CloneFor(goal, u), 0);
    u.AppendGoal(CloneFor(goal, u), 1);
    if (ZVGoalQueueContainer* q1 = u.GetGoalQueue(1)) q1->AddTime(1);
}

bool IsBasedAirplane(const ZVComplexUnit& u)
{
    return u.GetClass() != nullptr && u.GetClass()->mKind == 3 && u.mHolder.Get() != nullptr;
}

} // namespace

// A member that cannot attack the ground gets nothing and stays in the group. A based airplane
// keeps its earlier orders only if this one is queued and it has a current goal.
void ZVActiveGroup::IssueAttackGroundToMember(ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr || c->mCanAttackGround == 0 || mGoal == nullptr) return;
    if (IsBasedAirplane(u))
        GiveToBasedAirplane(u, *mGoal, mQueueOrder != 0 && u.GetCurrentGoal() != nullptr);
    else
        GiveCloneTo(u);
}

void ZVActiveGroup::IssueExploreToMember(ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr || mGoal == nullptr || ZVGroupUnitKind(u) == 31) return;
    // An explore order replaces a based airplane's waiting orders, queued or not.
    if (IsBasedAirplane(u)) {
        GiveToBasedAirplane(u, *mGoal, false);
        return;
    }
    // Such a building without launch queues can neither go anywhere nor send anything, so it gets
    // no order.
    if (c->IsBuildingOfCategory1() && !LaunchesAircraft(u)) return;
    // The takeoff state is set here directly, not through GiveGoalTo, which would start the
    // airplane in the goal's own first state. The reference keeps the unit valid while its handler
    // runs.
    if (c->mKind == 3 && IsLanded(u)) {
        // A landed airplane takes off to explore.
        u.Reference();
        u.ClearGoalQueue(0);
        u.AssignGoal(CloneFor(*mGoal, u), false, 0);
        u.SetState(kStateTakeoff);
        u.RunStateHandler();
        u.ReleaseReference();
        return;
    }
    if (!c->IsBuildingOfCategory1()) {
        GiveCloneTo(u);
        return;
    }
    // An airport sends its aircraft out from its own tile, queue by queue.
    u.Reference();
    for (uint32_t q : {3u, 2u, 4u, 1u}) {
        if (u.GetGoalQueue(q) == nullptr) continue;
        u.ClearGoalQueue(q);
        StopQueue(u, q);
        ZVUnitGoal* copy = CloneFor(*mGoal, u);
        // The clone's target tile is replaced by the building's tile; the group's own goal is not
        // touched.
        if (auto* explore = dynamic_cast<ZVUGExplore*>(copy)) explore->SetTile({u.GetTileX(), u.GetTileY()});
        u.AssignGoal(copy, false, q);
    }
    // Set once after the loop, so the handler finds the launch queues already filled.
    u.SetState(kStateAirportOpen);
    u.RunStateHandler();
    u.ReleaseReference();
}

// Sorts members into those that can do the work and those that merely walk there. A goal that is
// no gather goal is passed on as a plain clone. The walk goes through GiveGoalTo, so it respects a
// queued order like the real one does.
void ZVActiveGroup::IssueGatherToMember(ZVComplexUnit& u)
{
    const auto* g = dynamic_cast<const ZVUGGather*>(mGoal);
    if (g == nullptr) {
        GiveCloneTo(u);
        return;
    }
    const bool queued = mQueueOrder != 0 && u.GetCurrentGoal() != nullptr;
    const auto* current = dynamic_cast<const ZVUGGather*>(u.GetCurrentGoal());
    // Where a member goes that cannot carry the order out.
    auto walk = [&](int32_t x, int32_t y) {
        auto* move = new ZVUGLocation(float(x), float(y), 0.0f, true, true, false, 0.0f, false, 0, false, false, false);
        move->SetUnit(&u);
        GiveGoalTo(u, move);
    };
    if (mAction == kzvActionGather) {
        const ZVUnit* resource = g->GetResource();
        if (resource == nullptr) return;
        const auto reach = ZVGetGatherServices().mCanReach;
        // Without a reach service the way is taken to be open, and the member gets the gather
        // goal.
        if (reach != nullptr && !reach(u, resource->GetTileX(), resource->GetTileY())) {
            // No way leads there: the member walks toward it instead.
            walk(resource->GetTileX(), resource->GetTileY());
            return;
        }
        // A citizen already at work on that very resource keeps at it.
        if (current != nullptr && current->GetResource() == resource) return;
        GiveCloneTo(u);
        return;
    }
    // A drop-off: a member that carries a load the storage takes delivers
    // it; any other walks next to the storage.
    const ZVComplexUnit* storage = g->GetStorage();
    if (storage == nullptr) return;
    const ZVUnitClass* sc = storage->GetClass();
    // A member whose current goal is gathering counts as carrying even when it has nothing on it
    // yet.
    const bool carries = u.mResourceAmount > 0 || current != nullptr;
    // A storage with resource type 1 takes any load; otherwise the types must be equal. A member
    // carrying type 4 can deliver to a storage of type 4 or 1, but walks to one of type 3.
    const bool takes = sc != nullptr && (sc->mResourceType == 1 || sc->mResourceType == u.mResourceType);
    // A queued drop-off is given without looking at the load, since what the member holds when its
    // turn comes is not known now.
    if (queued || (carries && takes)) {
        GiveCloneTo(u);
        return;
    }
    int32_t x = storage->GetTileX(), y = storage->GetTileY();
    // For a storage larger than one tile the walk leads to the storage tile nearest to the member
    // instead of the storage's own tile. If that tile is off the map, the storage's own tile is
    // used after all.
    if (sc != nullptr && sc->mTileSize > 1) {
        int32_t nx = 0, ny = 0;
        u.GetDistanceToUnit(*storage, nx, ny);
        const ZVMap* map = ZVGetUnitServices().mMap;
        if (map != nullptr && nx >= 0 && ny >= 0 && map->GetTileAt((unsigned long)nx, (unsigned long)ny) != nullptr) {
            x = nx;
            y = ny;
        }
    }
    walk(x, y);
}

void ZVActiveGroup::IssueHealToMember(ZVComplexUnit& u)
{
    auto* g = dynamic_cast<ZVUGHealUnit*>(mGoal);
    ZVComplexUnit* healee = g != nullptr ? g->GetHealee() : nullptr;
    if (healee == nullptr) return;
    if (IsBasedAirplane(u)) {
        // A based aircraft flies to the healee when its base launches it.
        StopQueue(u, 0);
        StopQueue(u, 1);
        // The position is read now and put into plain location goals, so the aircraft heads for
        // where the healee stands at the time of the order.
        const GE3DPoint& p = healee->GetPosition3D();
        for (uint32_t q = 0; q < 2; ++q)
            u.AppendGoal(new ZVUGLocation(p, false, true, false, 0.0f, false, 0, false, false, false), q);
        if (ZVGoalQueueContainer* q1 = u.GetGoalQueue(1)) q1->AddTime(1);
        return;
    }
    // A member that may not heal the healee keeps what it does.
    if (!g->CanStart(&u)) return;
    GiveCloneTo(u);
}

// Picks the way an attack is carried out by what the member is; the first branch that fits wins,
// so the order of the tests matters. A based airplane is looked for before a landed one, because
// one sitting in its base may pass both tests and must wait for its launch. The reference is held
// throughout, as the state handlers may drop others.
void ZVActiveGroup::IssueAttackUnitToMember(ZVComplexUnit& u, const ZVUnitGoal& goal, ZVComplexUnit* target)
{
    const ZVUnitClass* c = u.GetClass();
    // An airplane on a bombing run is left alone: it gets neither a new nor a queued order.
    if (c == nullptr || u.mFlags.Test(kFlagBombingRun)) return;
    const bool queue = mQueueOrder != 0;
    const bool busy = u.GetCurrentGoal() != nullptr;
    u.Reference();
    if (LaunchesAircraft(u)) {
        // The airport's four launch queues take the order.
        for (uint32_t q = 1; q <= 4; ++q) {
            if (u.GetGoalQueue(q) == nullptr) continue;
            // Queuing is judged for each launch queue by itself: where one is empty, the goal
            // becomes its front goal even though the order is a queued one.
            if (queue && u.GetFrontGoal(q) != nullptr) {
                u.AppendGoal(CloneFor(goal, u), q);
            } else {
                if (!queue) {
                    u.ClearGoalQueue(q);
                    StopQueue(u, q);
                }
                u.AssignGoal(CloneFor(goal, u), false, q);
            }
        }
        // A queued order leaves the building's state alone, so whatever it is doing goes on.
        if (!queue) {
            u.SetState(kStateAirportOpen);
            u.RunStateHandler();
        }
    } else if (c->mKind == 3 && u.mHolder.Get() != nullptr) {
        // A based airplane keeps the order in its first two queues until
        // it is launched.
        GiveToBasedAirplane(u, goal, queue && busy);
    } else if (c->mKind == 3 && IsLanded(u)) {
        // In the air the same airplane would reach the last branch. On the ground it needs the
        // takeoff state first, unless the order merely lines up behind its current goal.
        if (queue && busy) {
            u.AppendGoal(CloneFor(goal, u), 0);
        } else {
            StopQueue(u, 0);
            u.AssignGoal(CloneFor(goal, u), false, 0);
            u.SetState(kStateTakeoff);
            u.RunStateHandler();
        }
    } else if (c->mTypeCode == kRoleCarrier && u.GetGoalQueue(1) != nullptr) {
        // A carrier hands the order to the aircraft it launches.
        if (queue && u.GetFrontGoal(1) != nullptr) {
            // Queue 1 holds what the carrier's aircraft do; the ship's own goals in queue 0 stay
            // as they are.
            u.AppendGoal(CloneFor(goal, u), 1);
        } else {
            StopQueue(u, 1);
            u.AssignGoal(CloneFor(goal, u), false, 1);
            u.SetState(kStateAirportOpen);
            u.RunStateHandler();
        }
    } else if ((u.mCivPowerBonus != 0 || c->mId == kGroundOnlyAttacker) && target != nullptr) {
        // In super-siege mode the unit bombards the ground under the target.
        auto* ground = new ZVUGAttackGround(GroundUnder(*target), goal.IsCommanded());
        // The ground point was worked out when the order was given, so a target that walks off is
        // not followed.
        if (queue && busy) {
            u.AppendGoal(ground, 0);
        } else {
            u.AssignGoal(ground, false, 0);
            u.SetState(int32_t(kzvStatePrepareToMove));
            u.RunStateHandler();
        }
    } else {
        // Any other unit: the attack goal's own tests decide.
        ZVUnitGoal* copy = CloneFor(goal, u);
        // The mark is meant for the one member that IssueSpecialUnitAttack picks, so a clone
        // handed out here must not bring it along from the group's goal.
        if (auto* attack = dynamic_cast<ZVUGAttackUnit*>(copy)) attack->mIsMarkedTarget = 0;
        GiveGoalTo(u, copy);
    }
    u.ReleaseReference();
}

namespace {

// How a special group carries out an attack: the goal its chosen member
// gets (by the goal type that tells a member already busy with such an
// order), the calamity and technology of a cast, and whether the cast test
// asks the first member.
struct ZVSpecialAttackRow {
    uint32_t mCategory;
    uint8_t mGoalType;      // 11 cast, 3 attack ground, 2 attack unit, 0 the member dies
    uint32_t mCalamityType; // 0 none
    uint32_t mTechId;
};
// There is one row for each of the categories 5 to 14 that AcceptsUnit tells apart. For instance
// category 9 casts calamity 5 with technology 1982, while category 11 has goal type 0 and its
// member dies instead of getting a goal. A new special category needs a row here, or
// IssueSpecialUnitAttack gives it no order.
constexpr ZVSpecialAttackRow kSpecialAttacks[] = {
    {5, kzvGoalCastCalamity, 36, 1013}, {6, kzvGoalCastCalamity, 78, 1504}, {7, kzvGoalCastCalamity, 76, 1811},
    {8, kzvGoalAttackGround, 0, 0},     {9, kzvGoalCastCalamity, 5, 1982},  {10, kzvGoalCastCalamity, 12, 1984},
    {11, 0, 0, 0},                      {12, kzvGoalAttackUnit, 0, 0},      {13, kzvGoalAttackUnit, 0, 0},
    {14, kzvGoalCastCalamity, 27, 27},
};

const ZVSpecialAttackRow* SpecialAttackOf(uint32_t category)
{
    for (const ZVSpecialAttackRow& row : kSpecialAttacks)
        if (row.mCategory == category) return &row;
    return nullptr;
}

// Looks at the unit's first real goal. Goal type 0 never counts as busy, so members of category 11
// are not passed over for it.
bool BusyWith(const ZVComplexUnit& unit, uint8_t goalType)
{
    const ZVUnitGoal* first = unit.GetFirstRealGoal();
    return first != nullptr && goalType != 0 && first->GetType() == goalType;
}

// Stops the unit's first queue and starts it on the goal.
void StartGoal(ZVComplexUnit& unit, ZVUnitGoal* goal)
{
    StopQueue(unit, 0);
    unit.AssignGoal(goal, false, 0);
    unit.SetState(int32_t(kzvStatePrepareToMove));
    unit.RunStateHandler();
}

} // namespace

// Lets one member make the attack, the nearest that has enough ability points and is not at it
// already, and walks the others into range. With no such member the others still walk; if the
// attack is impossible nobody moves. In all cases the group ends up empty, as the members go on by
// themselves.
void ZVActiveGroup::IssueSpecialUnitAttack(ZVComplexUnit* target, const GE3DPoint& point)
{
    Reference();
    int32_t tileX = 0, tileY = 0;
    GE3DPoint p = point;
    if (target != nullptr) {
        tileX = target->GetTileX();
        tileY = target->GetTileY();
        // With a target unit the given point is ignored, and the target's tile at height 0 takes
        // its place.
        p = GE3DPoint(float(tileX), float(tileY), 0.0f);
    } else {
        tileX = Round(point.GetX());
        tileY = Round(point.GetY());
    }
    const ZVSpecialAttackRow* row = SpecialAttackOf(mCategory);
    bool possible = row != nullptr && GetUnitCount() > 0;
    int32_t required = 0;
    if (possible && row->mCalamityType != 0) {
        // The cast must be possible at the tile; the first member stands
        // in as the caster of the test.
        const ZVCalamityClass* calamity = ZVCalamityManager::GetSingleton().GetCalamityClass(row->mCalamityType);
        const auto canCast = ZVGetAutoCastServices().mCanCastAt;
        // The service answers 0 when the cast is possible. A missing service or an unknown
        // calamity counts as impossible.
        possible = calamity != nullptr && canCast != nullptr &&
                   canCast(*calamity, *GetUnit(0), tileX, tileY, target) == 0;
        if (possible) required = calamity->GetManaCost();
    }
    // These two attack a unit and have nothing to do for a mere place.
    if (possible && (mCategory == 12 || mCategory == 13) && target == nullptr) possible = false;
    if (possible && mCategory == 8) required = ZVUnitClass::GetCappedUpgradeValue(*GetUnit(0));

    if (possible) {
        std::vector<ZVComplexUnit*> candidates;
        for (ZVComplexUnit* m : mUnits) {
            // In category 13 the need is looked up for each member, as it may differ between them;
            // elsewhere one figure holds for the whole group. With a need of 50 a member with 60
            // points qualifies and one with 40 does not. A need of 0 admits everyone, busy or not.
            const int32_t need = mCategory == 13 ? ZVUnitClass::GetCappedUpgradeValue(*m) : required;
            if (need == 0 || (m->mAbilityPoints >= need && !BusyWith(*m, row->mGoalType))) candidates.push_back(m);
        }
        if (!candidates.empty()) {
            ZVStableMergeSort(candidates, ZVAGIncreasingDistanceUnitSorter{p});
            ZVComplexUnit* chosen = candidates.front();
            ZVUnitGoal* goal = nullptr;
            if (row->mGoalType == kzvGoalCastCalamity) {
                goal = new ZVUGCastCalamity(chosen, target, tileX, tileY, row->mTechId, true, row->mCalamityType);
            } else if (mCategory == 8) {
                goal = new ZVUGAttackGround(p, true);
            } else if (mCategory == 12 || mCategory == 13) {
                auto* attack = new ZVUGAttackUnit(chosen, target, true);
                attack->mIsMarkedTarget = mCategory == 13 ? 1 : 0;
                goal = attack;
            }
            if (goal != nullptr) {
                chosen->Reference();
                StartGoal(*chosen, goal);
                // The chosen member leaves the group so that the walk below does not replace the
                // goal it has just been given. The reference around this keeps it valid in
                // between.
                RemoveUnit(chosen);
                chosen->ReleaseReference();
            } else {
                // The member destroys itself on its target; the others
                // have nothing left to do.
                RemoveAllUnits();
                chosen->Die(true, false, false, false, 0);
            }
        }
        // The others walk until the target tile is just in their range.
        const std::vector<ZVComplexUnit*> rest = mUnits;
        // Starting a goal may change the group's member list, hence the copy. After a member has
        // destroyed itself the group is already empty and this loop does nothing.
        for (ZVComplexUnit* m : rest) {
            const GE3DPoint& s = m->GetPosition3D();
            const float dx = float(tileX) - s.GetX(), dy = float(tileY) - s.GetY();
            const float range = m->GetRange();
            if (range >= std::sqrt(dx * dx + dy * dy) || BusyWith(*m, row->mGoalType)) continue;
            const float vx = p.GetX() - s.GetX(), vy = p.GetY() - s.GetY(), vz = p.GetZ() - s.GetZ();
            const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
            // A member standing exactly on the point has no direction to walk in, and dividing by
            // its length of 0 is avoided.
            if (!(length > 0.0f)) continue;
            // The share of the way to go so that the range covers the rest. From (0, 0) to (10, 0)
            // with range 4 it is 0.6: the member stops at (6, 0), 4 short of the target.
            const float t = 1.0f - range / length;
            const GE3DPoint to(s.GetX() + vx * t, s.GetY() + vy * t, s.GetZ() + vz * t);
            StartGoal(*m, new ZVUGLocation(to, true, true, false, 0.0f, false, 0, false, false, false));
        }
    }
    RemoveAllUnits();
    Dereference();
}

// Acts on the goal and action that were set before the call. Dropping members may release the last
// references to the group, so it holds one for the whole call, which the early return has to give
// back too.
void ZVActiveGroup::IssueGoal()
{
    Reference();
    if (mAction != kzvActionDisband) {
        // Members without hit points get no order and leave; with nobody
        // left the group keeps its goal and action.
        for (size_t i = GetUnitCount(); i-- > 0;)
            if (ZVComplexUnit* u = GetUnit(i); u != nullptr && u->mHitPoints <= 0) RemoveUnit(u);
        if (GetUnitCount() == 0) {
            Dereference();
            return;
        }
    }
    switch (mAction) {
    case kzvActionDisband: QueueForDisband(); break;
    case kzvActionFinalRepath:
        // The move is issued again only while the flag is 0, and the flag is set whether or not
        // there was a location goal to issue.
        if (mFinalPathDone == 0 && mGoal != nullptr && mGoal->GetType() == kzvGoalLocation) IssueMoveGoal();
        mFinalPathDone = 1;
        break;
    case kzvActionMove: IssueMoveGoal(); break;
    case kzvActionUnload:
        // SetGoal switches matching on for location goals alone, so an unload order has to do it
        // here for its members to travel together.
        mMatchSpeeds = 1;
        IssueMoveGoal();
        break;
    case kzvActionAttackUnit:
    case kzvActionAttackLocation:
        // The self-destroying kind (11) is ordered by its own command,
        // whose members attack as any other group's; priests (13) each
        // work on the target, as their conversion needs no mana here.
        if (mCategory >= 5 && mCategory <= 12 && mCategory != 11 && mGoal != nullptr) {
            ZVComplexUnit* target = mAction == kzvActionAttackUnit ? ZVGetGoalTargetUnit(mGoal) : nullptr;
            GE3DPoint p(0, 0, 0);
            // A target unit gives the point; without one, or when the order is for a location, the
            // goal supplies it.
            if (target != nullptr)
                p = target->GetPosition3D();
            else
                mGoal->GetTargetPoint(p);
            IssueSpecialUnitAttack(target, p);
        } else {
            GiveCloneToMembers();
        }
        // The group's attack keeps no attacker: each clone has its own.
        if (auto* attack = dynamic_cast<ZVUGAttackUnit*>(mGoal); attack != nullptr && mAction == kzvActionAttackUnit)
            attack->SetUnit(nullptr);
        break;
    case kzvActionGather:
    case kzvActionDropoff:
    case kzvActionExplore:
    case kzvActionHeal: GiveCloneToMembers(); break;
    default: break;
    }
    Dereference();
}

namespace {

// The tile (x, y) of the map when it exists and is no edge tile of the
// terrain mesh; null otherwise.
const RTSTile* InnerTile(const ZVMap& map, int32_t x, int32_t y)
{
    // Negative values must be caught before the conversion, where -1 would turn into a huge
    // unsigned number. Once a tile is found the map's terrain mesh is used without a test, so it
    // must exist.
    if (x < 0 || y < 0) return nullptr;
    const RTSTile* tile = map.GetTileAt((unsigned long)x, (unsigned long)y);
    return tile != nullptr && !map.GetTerrainMesh()->GetIsEdgeTile(x, y) ? tile : nullptr;
}

bool Crosses(const ZVComplexUnit& unit, const RTSTile& tile)
{
    const ZVUnitClass* c = unit.GetClass();
    return c == nullptr || c->CanTraverseTerrainType(&unit, int32_t(tile.GetTerrainKind()));
}

// The formation lays its places out without looking at the ground. A member
// whose place lies on ground of a terrain it cannot cross (a ship's place on
// the shore, a soldier's in a lake) would stop at the water's edge, short of
// it and crowding the others there: it takes instead the nearest tile centre,
// within eight rings, of a terrain it crosses that no other place of the
// group lies on. Without one it keeps its place. A place off the map or on
// its edge is left to the path as before, and whether the member can get to
// its new place is its path's question, as for any place.
constexpr int32_t kPlaceSearchRings = 8;

// Works on the list in place, moving x and y of a place and leaving its height and facing alone.
// It has to run after units and places have been paired, since whether a place will do depends on
// the unit that takes it.
void MovePlacesOntoTheirGround(std::vector<ZVGroupPlace>& places)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return;
    std::set<std::pair<int32_t, int32_t>> taken;
    // Holds the tiles of the places at the start, including those given up further on, so a tile
    // that one member abandons is not handed to another.
    for (const ZVGroupPlace& place : places) taken.insert({Round(place.mX), Round(place.mY)});
    ZVTileList ring;
    for (ZVGroupPlace& place : places) {
        const ZVComplexUnit* u = place.mUnit;
        const int32_t px = Round(place.mX), py = Round(place.mY);
        const RTSTile* here = InnerTile(*map, px, py);
        if (u == nullptr || u->GetClass() == nullptr || u->GetTileX() < 0 || here == nullptr || Crosses(*u, *here))
            continue;
        bool found = false;
        int32_t bx = 0, by = 0;
        // Goes outwards and stops at the first ring with a usable tile. Within the ring the
        // distance is measured from the unrounded place: for x = 10.4 the tile at 11 (0.36) beats
        // the one at 9 (1.96) in the same row.
        for (int32_t r = 1; r <= kPlaceSearchRings && !found; ++r) {
            ZVUUCollectTileRing(px, py, r, ring);
            float best = FLT_MAX;
            for (const ZVTilePoint& t : ring) {
                const RTSTile* tile = InnerTile(*map, t.x, t.y);
                if (tile == nullptr || taken.count({t.x, t.y}) != 0 || !Crosses(*u, *tile)) continue;
                const float dx = float(t.x) - place.mX, dy = float(t.y) - place.mY;
                if (const float d = dx * dx + dy * dy; d < best) {
                    best = d;
                    bx = t.x;
                    by = t.y;
                    found = true;
                }
            }
        }
        if (!found) continue;
        place.mX = float(bx);
        place.mY = float(by);
        // Claimed at once, so the next member in the loop cannot be sent to the same tile.
        taken.insert({bx, by});
    }
}

} // namespace

// Works in stages: based aircraft and followers are taken out, the rest are given places, each
// member gets a goal for its place, and finally paths are asked for. Members that cannot walk the
// path themselves, such as airports, pass the order on and leave the group at the end.
void ZVActiveGroup::IssueMoveGoal()
{
    auto* move = mGoal != nullptr && mGoal->GetType() == kzvGoalLocation ? dynamic_cast<ZVUGLocation*>(mGoal)
                                                                          : nullptr;
    GE3DPoint p(0, 0, 0);
    if (mGoal != nullptr) mGoal->GetTargetPoint(p);
    // leaders holds the units set aside to follow another one; each entry carries a reference that
    // has to be released on every way out. queuedNow collects members whose goal starts at once
    // although the order is a queued one, as these need a path now.
    std::vector<ZVComplexUnit*> leaders, queuedNow;
    uint32_t idle = 0;

    // First pass: based aircraft get the order through their base; in an
    // attack-move, units of set 397 follow the first member instead.
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        const ZVUnitClass* c = u->GetClass();
        if (c != nullptr && c->mKind == 3 && u->mHolder.Get() != nullptr) {
            if (!(mQueueOrder != 0 && u->GetCurrentGoal() != nullptr)) {
                StopQueue(*u, 0);
                StopQueue(*u, 1);
            }
            const bool commanded = mGoal != nullptr && mGoal->IsCommanded();
            // An order that is no location goal counts as a forced move.
            const bool forced = move != nullptr ? move->mIsForcedMove != 0 : true;
            for (uint32_t q = 0; q < 2; ++q)
                u->AppendGoal(new ZVUGLocation(p, commanded, forced, false, 0.0f, false, 0, false, false, false), q);
            if (ZVGoalQueueContainer* q1 = u->GetGoalQueue(1)) q1->AddTime(1);
            // The aircraft acts by itself once launched, so it leaves the group. The index is not
            // advanced, because the next member now has this position.
            RemoveUnit(u);
            continue;
        }
        if (move != nullptr && c != nullptr && move->mIsForcedMove == 0 && c->IsInUnitSet(397)) {
            u->Reference();
            leaders.push_back(u);
            RemoveUnit(u);
            continue;
        }
        ++i;
    }
    // When every member left was set aside there is nobody to follow. They come back into the
    // group, and the order becomes a forced move, so they walk like ordinary members.
    if (!leaders.empty() && GetUnitCount() == 0) {
        for (ZVComplexUnit* u : leaders) {
            AddUnit(u);
            u->ReleaseReference();
        }
        leaders.clear();
        if (move != nullptr) move->mIsForcedMove = 1;
    }
    if (GetUnitCount() == 0) {
        for (ZVComplexUnit* u : leaders) u->ReleaseReference();
        return;
    }

    // An unload order faces the members from the first member's tile
    // towards the unload tile.
    const auto* unload = mGoal != nullptr && mGoal->GetType() == kzvGoalUnloadTransport
                             ? dynamic_cast<const ZVUGUnloadTransport*>(mGoal)
                             : nullptr;
    const bool facing = move != nullptr || unload != nullptr;
    float f = move != nullptr ? move->mYaw : 0.0f;
    if (unload != nullptr)
        f = ZVUUHeadingToTile(GetUnit(0)->GetTileX(), GetUnit(0)->GetTileY(), unload->GetUnloadTile().x,
                              unload->GetUnloadTile().y);
    if (mFormation != nullptr) {
        // The formation may be shared with a group split off from this one, so position and
        // heading are written right before it is arranged. Without a facing the heading from
        // before stays in force.
        mFormation->mPosition = p;
        if (facing) {
            mFormation->mHeading = f;
            mFormation->mOrientation.SetOrientationYPR(f, 0.0f, 0.0f);
        }
    }
    std::vector<ZVGroupPlace> places;
    if (mFormation != nullptr) {
        std::vector<ZVFormationUnit> shape;
        for (size_t i = 0; i < GetUnitCount(); ++i) shape.push_back(ZVMakeFormationUnit(*GetUnit(i)));
        std::vector<ZVFormationEndPoint> ends;
        mFormation->Arrange(shape, ends, false);
        for (size_t i = 0; i < ends.size() && i < GetUnitCount(); ++i)
            places.push_back(ZVGroupPlace{ends[i].mPosition.GetX(), ends[i].mPosition.GetY(),
                                          ends[i].mPosition.GetZ(), GetUnit(i), ends[i].mFacing});
    }
    // Without a formation every member goes to the point itself.
    if (places.size() != GetUnitCount()) {
        // Also reached when the formation returned fewer end points than there are members; a
        // partial result is thrown away rather than mixed.
        places.clear();
        for (size_t i = 0; i < GetUnitCount(); ++i)
            places.push_back(ZVGroupPlace{p.GetX(), p.GetY(), p.GetZ(), GetUnit(i), f});
    }
    // From here on places[i].mUnit tells who goes to place i; GetUnit(i) may be somebody else.
    AssignUnitsToPlaces(places);
    // An unload order keeps the formation's places as they are.
    if (move != nullptr) MovePlacesOntoTheirGround(places);

    const size_t n = GetUnitCount();
    // A lone member has no others to line up with, and one already within 8 of its place (64
    // squared) is nearly there; either way the final repath is marked as done.
    if (n < 2) mFinalPathDone = 1;
    // These leave only after the loop, so the count and the numbering of places stay fixed while
    // goals are handed out.
    std::vector<ZVComplexUnit*> takenOut;
    for (size_t i = 0; i < n && i < places.size(); ++i) {
        ZVComplexUnit* u = places[i].mUnit;
        const GE3DPoint q(places[i].mX, places[i].mY, places[i].mZ);
        if (SquaredDistance3(u->GetPosition3D(), q) <= 64.0f) mFinalPathDone = 1;
        u->mFormationPlaceIndex = uint32_t(i);
        if (facing) {
            u->mFormationFacing = f;
            u->mFlags.Set(17);
        } else {
            u->mFormationFacing = 0.0f;
            u->mFlags.Clear(17);
        }
        // Divides the places into four equal stretches, numbered 0 to 3: with 8 members places 0
        // and 1 give 0, 2 and 3 give 1, and 6 and 7 give 3.
        u->mFormationQuarter = uint32_t(float(i) / float(n) * 4.0f);
        if (u->GetCurrentGoal() == nullptr) ++idle;

        ZVUGLocation* m = nullptr;
        ZVUnitGoal* given = nullptr;
        if (move != nullptr) {
            m = new ZVUGLocation(q, move->IsCommanded(), move->mIsForcedMove != 0, move->mShouldFace != 0,
                                 places[i].mFacing, false, 1, move->mIsPatrol != 0, false, false);
        } else if (ZVUGUnloadTransport* own = unload != nullptr ? UnloadGoalFor(*u, q) : nullptr) {
            // A loaded transport unloads at its own place (a building where
            // it stands); its passengers walk on where the order sends them.
            own->SetPassengerTarget(unload->GetPassengerTarget().x, unload->GetPassengerTarget().y);
            given = own;
        } else {
            m = new ZVUGLocation(q, false, true, false, 0.0f, false, 1, false, false, false);
        }
        if (given == nullptr) given = m;
        // A goal that has to wait behind others is taken off the group path. One that starts now
        // is marked as having its path, because the request for the group follows at the end of
        // the method.
        if (mQueueOrder != 0 && u->GetCurrentGoal() != nullptr) {
            if (m != nullptr) m->mGroupPathState = 0;
        } else {
            given->SetPathDone(true);
            if (mQueueOrder != 0) queuedNow.push_back(u);
        }
        // The goal was never handed over, so it has to be deleted here.
        if (u->GetClass() != nullptr && u->GetClass()->IsBuildingOfCategory1() && !LaunchesAircraft(*u)) {
            delete given;
            takenOut.push_back(u);
            continue;
        }
        if (LaunchesAircraft(*u)) {
            // An airport sends the order out with its aircraft, from each
            // of its four launch queues.
            for (uint32_t q = 1; q <= 4; ++q) {
                if (u->GetGoalQueue(q) == nullptr) continue;
                // The launch queues get clones, and the pattern itself is deleted after the loop.
                ZVUnitGoal* copy = given->Clone();
                if (mQueueOrder == 0) {
                    u->ClearGoalQueue(q);
                    StopQueue(*u, q);
                } else if (u->GetFrontGoal(q) != nullptr) {
                    // A queue that already has a goal keeps it in front and takes the copy behind;
                    // an empty one falls through and starts with the copy.
                    u->AppendGoal(copy, q);
                    continue;
                }
                u->AssignGoal(copy, false, q);
            }
            delete given;
            if (mQueueOrder == 0) {
                u->SetState(kStateAirportOpen);
                u->RunStateHandler();
            }
            takenOut.push_back(u);
            continue;
        }
        if (u->GetClass() != nullptr && u->GetClass()->mTypeCode == kRoleCarrier &&
            u->GetGoalQueue(1) != nullptr) {
            // A carrier ordered over land sends its aircraft; over water it
            // sails there itself.
            GE3DPoint t(0, 0, 0);
            given->GetTargetPoint(t);
            const ZVMap* map = ZVGetUnitServices().mMap;
            const RTSTile* tile = map != nullptr ? map->GetTileAt((unsigned long)std::floor(std::fabs(t.GetX()) + 0.5f),
                                                                  (unsigned long)std::floor(std::fabs(t.GetY()) + 0.5f))
                                                 : nullptr;
            // Height 0 already counts as land. A missing tile counts as water, so the ship is sent
            // itself.
            const bool land = tile != nullptr && tile->GetElevation() >= 0.0f;
            const uint32_t queue = land ? 1 : 0;
            const int32_t state = land ? kStateAirportOpen : int32_t(kzvStatePrepareToMove);
            bool enter = true;
            if (mQueueOrder != 0) {
                // Has to be asked before the goal is appended, since afterwards the queue has a
                // front goal in any case. Only a goal that landed in an empty queue puts the ship
                // into its new state.
                enter = u->GetFrontGoal(queue) == nullptr;
                u->AppendGoal(given, queue);
            } else {
                if (queue == 0) u->ClearGoalQueue(0);
                StopQueue(*u, queue);
                u->AssignGoal(given, false, queue);
            }
            if (enter) {
                u->SetState(state);
                u->RunStateHandler();
            }
            // The first member to get its goal is the one they follow. Their references are
            // released and the list is emptied, so later members find nobody to take over.
            for (ZVComplexUnit* follower : leaders) follower->SetFollowedUnit(u);
            for (ZVComplexUnit* follower : leaders) follower->ReleaseReference();
            leaders.clear();
            continue;
        }
        // A patrol does not wait behind a goal of another kind: the first queue is stopped for it.
        // If the current goal is a patrol point already, the queue is kept and a queued point can
        // join the route.
        if (move != nullptr && move->mIsPatrol != 0 && u->GetCurrentGoal() != nullptr &&
            !u->GetCurrentGoal()->IsPatrolPoint()) {
            StopQueue(*u, 0);
            queuedNow.push_back(u);
            ++idle;
        }
        if (Deliver(*u, given, mQueueOrder != 0)) {
            const bool airplane = u->GetClass() != nullptr && u->GetClass()->mKind == 3;
            // An idle airplane begins with 1000, the value of kStateTakeoff; other units prepare
            // to move.
            u->SetState(airplane && u->GetStateCode() == int32_t(kzvStateIdle) ? 1000 : int32_t(kzvStatePrepareToMove));
            u->RunStateHandler();
        }
        for (ZVComplexUnit* follower : leaders) follower->SetFollowedUnit(u);
        for (ZVComplexUnit* follower : leaders) follower->ReleaseReference();
        leaders.clear();
    }
    // Followers are still here if each member served was taken out or none got this far; their
    // references are released all the same.
    for (ZVComplexUnit* u : leaders) u->ReleaseReference();
    for (ZVComplexUnit* u : takenOut) RemoveUnit(u);
    if (move != nullptr && move->mIsPatrol != 0) return;
    // With a replacing order the whole group needs paths. With a queued one it is just the members
    // that start at once; the others still have earlier goals to finish.
    if (mQueueOrder == 0) RequestPathsForAllMembers();
    else if (idle > 0 && !queuedNow.empty()) RequestPathsForUnits(queuedNow);
}

// Sends the group to a point beside the leader, one outer radius along the leader's local x axis
// after a half turn. The turned copy serves only to place the target; the goal's facing is the
// leader's own yaw. A leader without a class has radius 0.
void ZVActiveGroup::FollowUnit(ZVComplexUnit& leader)
{
    if (GetUnitCount() == 0) return;
    const float yaw = leader.mLocation.GetYaw();
    GETransformation t = leader.mLocation;
    t.SetOrientationYPR(yaw + 3.1415927f, 0.0f, 0.0f);
    const float r = leader.GetClass() != nullptr ? leader.GetClass()->mOuterRadius : 0.0f;
    GE3DPoint target(0, 0, 0);
    t.Apply(GE3DPoint(r, 0.0f, 0.0f), target);
    auto* goal = new ZVUGLocation(target, false, true, true, yaw, false, 0, false, false, false);
    // Must be set before SetGoal, which reads it to decide whether the members' speeds are
    // matched.
    goal->mUseGroupMovement = 1;
    // SetGoal overwrites the pointer without freeing what it held.
    delete mGoal;
    SetGoal(goal, false);
    mAction = kzvActionMove;
    IssueGoal();
}

// ---- saved form ----

long ZVActiveGroup::Save(FSFile& file)
{
    // Adds a single field behind what the base class writes; Load has to read it at the same
    // position. The action, goal, speeds and destinations go through VisitMovingState instead.
    if (const long result = ZVGroup::Save(file); result != 0) return result;
    FSFieldWriter out(file);
    out(mFinalPathDone);
    return out.GetResult();
}

long ZVActiveGroup::Load(FSFile& file)
{
    if (const long result = ZVGroup::Load(file); result != 0) return result;
    FSFieldReader in(file);
    // Read into a local first, so a failed read leaves the group's flag as it was.
    uint8_t done = 0;
    in(done);
    if (in.GetResult() != 0) return in.GetResult();
    mFinalPathDone = done;
    return 0;
}

// The same code reads and writes, so the order of the calls is the saved form: a field moved or
// inserted here changes both directions at once. Errors gather in the archive and are checked
// before a value is relied on.
long ZVActiveGroup::VisitMovingState(ZVArchive& a, uint32_t major, uint32_t minor)
{
    const bool reading = a.IsReading();
    a.U32("Action", mAction);
    a.U32("Category", mCategory);
    a.Bool("Queue Order", mQueueOrder);
    a.Bool("Match Speeds", mMatchSpeeds);
    // ResolveLoadedUnits takes the seven values back by index, so the order here and there must
    // agree.
    float speeds[7] = {mCommonMaxVelocity,         mCommonAcceleration,
                       mCommonMaxAngularVelocity,  mCommonAngularAcceleration,
                       mCommonInverseAcceleration, mCommonInverseAngularAcceleration,
                       mSpeedCapFactor};
    for (float& v : speeds) a.F32("Common Speed", v);
    if (a.Failed()) return a.Result();
    if (reading) {
        // The speeds are set aside rather than applied, because members joining or leaving before
        // the load is finished make the group compute its own values.
        mHasLoadedSpeeds = true;
        std::copy(std::begin(speeds), std::end(speeds), mLoadedSpeeds);
    }

    uint8_t goalType = mGoal != nullptr ? mGoal->GetType() : uint8_t(kzvGoalNone);
    a.U8("Goal Type", goalType);
    if (a.Failed()) return a.Result();
    if (reading) {
        delete mGoal;
        mGoal = nullptr;
        if (goalType != kzvGoalNone) {
            // The new goal is stored in mGoal only after it has loaded completely. If its type is
            // unknown or its load fails, the group is left without a goal and the error is
            // returned.
            ZVUnitGoal* goal = CreateUnitGoal(goalType);
            if (goal == nullptr) return kzvUnknownGoalType;
            if (const long result = goal->Load(major, minor, a); result != 0) {
                delete goal;
                return result;
            }
            mGoal = goal;
        }
    } else if (mGoal != nullptr) {
        if (const long result = mGoal->Save(major, minor, a); result != 0) return result;
    }

    // The members' destinations: id and point, 16 bytes each.
    uint32_t count = uint32_t(mMemberDestinations.size());
    if (!a.Count("Destination Count", count, kzvMaxSavedGoals, 16)) return a.Result();
    if (reading) {
        mMemberDestinations.clear();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t id = 0;
            float x = 0, y = 0, z = 0;
            a.U32("Unit", id);
            a.F32("X", x);
            a.F32("Y", y);
            a.F32("Z", z);
            // An entry that was cut short by a read error is not stored.
            if (!a.Failed()) mMemberDestinations[id] = GE3DPoint(x, y, z);
        }
    } else {
        for (auto& [id, point] : mMemberDestinations) {
            uint32_t unit = id;
            float x = point.GetX(), y = point.GetY(), z = point.GetZ();
            a.U32("Unit", unit);
            a.F32("X", x);
            a.F32("Y", y);
            a.F32("Z", z);
        }
    }

    // The group paths still searched for: who waits for each (the search
    // itself is asked again after a load).
    std::vector<std::vector<uint32_t>> waiting;
    // Requests that a previous load left to be asked again are saved along with the pending ones,
    // so saving soon after loading loses none of them.
    if (!reading) {
        for (const auto& [id, request] : mPendingPathRequests) waiting.push_back(request->mUnitIds);
        for (const auto& ids : mPathsToAskAgain) waiting.push_back(ids);
    }
    count = uint32_t(waiting.size());
    if (!a.Count("Path Request Count", count, kzvMaxSavedGoals, 4)) return a.Result();
    // The lists are given their size first, so that the loop below can serve both directions.
    if (reading) waiting.assign(count, {});
    for (auto& ids : waiting) {
        uint32_t n = uint32_t(ids.size());
        if (!a.Count("Unit Count", n, kzvMaxSavedGoals, 4)) return a.Result();
        if (reading) ids.assign(n, 0);
        for (uint32_t& id : ids) a.U32("Unit", id);
    }
    // Replaces the old list only when everything was read. RemoveInvalidUnits then asks for these
    // paths.
    if (reading && !a.Failed()) mPathsToAskAgain = std::move(waiting);
    return a.Result();
}

long ZVActiveGroup::ResolveLoadedUnits(FSFile* file)
{
    // The base comes first, because taking the loaded members in may recompute the speeds, and the
    // saved ones put back below have to win. Its result is returned even when the goal has to be
    // dropped.
    const long result = ZVGroup::ResolveLoadedUnits(file);
    // The goal's units by id; an order whose target is gone is dropped.
    if (mGoal != nullptr && mGoal->ResolveUnitReferences(2, 22) != 0) {
        delete mGoal;
        mGoal = nullptr;
    }
    // The speeds as they were when saved, not as the members' stats give
    // them now (the group computes them only when its members change).
    if (mHasLoadedSpeeds) {
        // Cleared so that a further call does not bring the old speeds back over newer ones.
        mHasLoadedSpeeds = false;
        mCommonMaxVelocity = mLoadedSpeeds[0];
        mCommonAcceleration = mLoadedSpeeds[1];
        mCommonMaxAngularVelocity = mLoadedSpeeds[2];
        mCommonAngularAcceleration = mLoadedSpeeds[3];
        mCommonInverseAcceleration = mLoadedSpeeds[4];
        mCommonInverseAngularAcceleration = mLoadedSpeeds[5];
        mSpeedCapFactor = mLoadedSpeeds[6];
    }
    return result;
}

void ZVActiveGroup::DropGoalNeedingUnitsOutOfGame()
{
    if (mGoal == nullptr || !mGoal->LetGoIfUnitOutOfGame()) return;
    delete mGoal;
    mGoal = nullptr;
}

// ---- preparation ----

namespace {

// Collects the groups created by splitting. An entry takes over the reference its group was
// created with; a split group that ends up empty is dereferenced instead of being listed.
std::vector<ZVActiveGroup*> gNewGroups;

bool IsCitizenKind(const ZVComplexUnit& u) { return ZVGroupUnitKind(u) == 6 || ZVGroupUnitKind(u) == 22; }

// A living citizen whose class does not keep it out of economic work: the
// members a gather or farming order keeps in its group.
bool IsWorkingCitizen(const ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    return u.mHitPoints > 0 && c != nullptr && !c->mClassFlags.Test(61) && IsCitizenKind(u);
}

// Where a member sent to a tile goes: the tile, or, when a unit of more
// than one tile that the member may not pass stands there, the tile of
// that unit nearest to the member (the first such unit the tile lists
// whose nearest tile is on the map).
GE3DPoint SiteDestination(const ZVComplexUnit& member, int32_t x, int32_t y)
{
    GE3DPoint d(float(x), float(y), 0.0f);
    const ZVMap* map = ZVGetUnitServices().mMap;
    // A member that is on no tile has no distance to measure, so it is sent to the plain tile.
    if (map == nullptr || x < 0 || y < 0 || member.GetTileX() == krtsNoTile) return d;
    const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
    if (tile == nullptr) return d;
    for (const RTSTUnitList* e = tile->GetUnitList(); e != nullptr; e = e->mNext) {
        const auto* w = dynamic_cast<const ZVComplexUnit*>(e->mUnit);
        if (w == nullptr || w == &member || w->GetClass() == nullptr || w->GetClass()->mTileSize <= 1 ||
            w->IsPassableFor(&member))
            continue;
        int32_t nx = 0, ny = 0;
        member.GetDistanceToUnit(*w, nx, ny);
        if (nx < 0 || ny < 0 || map->GetTileAt((unsigned long)nx, (unsigned long)ny) == nullptr) continue;
        return GE3DPoint(float(nx), float(ny), 0.0f);
    }
    return d;
}

// Tells whether a member may stay for an attack. Class 1393 is settled first, so outside category
// 7 its attack value does not help it. The listed ids count although their attack may be 0.
bool IsCombatant(const ZVComplexUnit& u, uint32_t category)
{
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr) return false;
    const int32_t type = c->mId;
    if (type == 1393) return category == 7;
    if (u.GetAttack() != 0.0f) return true;
    for (int32_t special : {1385, 1463, 1561, 507, 182, 660, 957, 1503, 1502, 781, 615})
        if (type == special) return true;
    // Buildings of a category (airports among them) take attack orders for
    // what they launch.
    return c->mClassFlags.Test(42) || IsPriest(*c) || (c->IsBuilding() && c->mCategory != 0);
}

} // namespace

std::vector<ZVActiveGroup*>& ZVGetNewGroupList() { return gNewGroups; }

// Dead or unfinished members go whatever else they can do; the exception for ground attackers does
// not save them.
void ZVActiveGroup::RemoveNonCombatants(bool keepGroundAttackers)
{
    Reference();
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        const bool unable = u->mHitPoints <= 0 || u->mConstructionComplete == 0;
        const bool combatant = IsCombatant(*u, mCategory);
        // A non-combatant stays for an attack on the ground only when it
        // may attack the ground.
        const bool groundAttacker = keepGroundAttackers && u->GetClass() != nullptr &&
                                    u->GetClass()->mCanAttackGround != 0 && u->mDeployed == 0;
        if (unable || (!combatant && !groundAttacker)) RemoveUnit(u);
        else ++i;
    }
    Dereference();
}

// A deployed member is refused even if its class can attack the ground, and so is one without a
// class.
void ZVActiveGroup::RemoveMembersUnableToAttackGround()
{
    Reference();
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        const ZVUnitClass* c = u->GetClass();
        if (c != nullptr && c->mCanAttackGround != 0 && u->mDeployed == 0) ++i;
        else RemoveUnit(u);
    }
    Dereference();
}

// A member goes only if three things come together: its class lacks the either-form flag, it has
// another form to change into, and that form does not move on water. Members without a second form
// stay.
void ZVActiveGroup::RemoveNonExplorers()
{
    Reference();
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        const ZVUnitClass* c = u->GetClass();
        const ZVUnitClass* other = c != nullptr ? c->mPackUnpackClass : nullptr;
        if (c != nullptr && c->mExploresInEitherForm == 0 && other != nullptr &&
            (other->mMovementDomain & kzvDomainWater) == 0)
            RemoveUnit(u);
        else
            ++i;
    }
    Dereference();
}

void ZVActiveGroup::KeepOnlyCitizens()
{
    Reference();
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        if (u->mHitPoints > 0 && IsCitizenKind(*u)) ++i;
        else RemoveUnit(u);
    }
    Dereference();
}

void ZVActiveGroup::RemoveUnfitMembers(bool allowMobileBuildings)
{
    Reference();
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        const ZVUnitClass* c = u->GetClass();
        bool unfit = u->mHitPoints <= 0;
        // A member that cannot move is still kept when it is a building of category 1 or is
        // deployed.
        if (!unfit && u->GetMaxVelocity() == 0.0f && !(c != nullptr && c->IsBuildingOfCategory1()) &&
            u->mDeployed == 0)
            unfit = true;
        if (!unfit && !allowMobileBuildings && ZVGroupUnitKind(*u) == 31) unfit = true;
        // Of the units held inside another, just kind 3 stays, which takes its order through its
        // base.
        if (!unfit && u->mHolder.Get() != nullptr && ZVGroupUnitKind(*u) != 3) unfit = true;
        if (unfit) RemoveUnit(u);
        else ++i;
    }
    Dereference();
}

// The split group must have at least one member, as the heading is taken from the first one. It
// faces the point (x, y) but walks to destination, and these differ when a building covers the
// site. The queue setting of this group is passed on.
void ZVActiveGroup::SendSplitOff(ZVActiveGroup* split, float x, float y, const GE3DPoint& destination)
{
    split->SetFormation(mFormation);
    float fx = 0, fy = 0;
    split->GetUnit(0)->GetPosition2D(fx, fy);
    // The heading is built from the negated x difference and the y difference: from (10, 1) to
    // (13, 5) the arguments are -3 and 4.
    const float yaw = UMArcTan2(-(x - fx), y - fy);
    split->SetGoal(new ZVUGLocation(destination.GetX(), destination.GetY(), 0.0f, true, true, true, yaw, false, 0,
                                    false, false, false),
                   mQueueOrder != 0);
    split->SetAction(kzvActionMove);
    gNewGroups.push_back(split);
    split->IssueGoal();
}

// Members that can fight, but not this target, walk to the tile as a group of their own, while the
// attackers stay for the order. Those that cannot fight at all are removed beforehand and go
// nowhere.
void ZVActiveGroup::SplitOffNonAttackers(ZVComplexUnit* target, int32_t tileX, int32_t tileY)
{
    Reference();
    RemoveNonCombatants(false);
    ZVActiveGroup* split = nullptr;
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        const ZVUnitClass* c = u->GetClass();
        if (u->mHitPoints <= 0 || c == nullptr) {
            RemoveUnit(u);
            continue;
        }
        // Aircraft do not hunt ships of nature.
        const ZVUnitClass* tc = target != nullptr ? target->GetClass() : nullptr;
        const bool natureShip = target != nullptr && target->GetOwner() != nullptr &&
                                target->GetOwner()->GetPlayerNumber() == 0 &&
                                (c->mMovementDomain & kzvDomainAir) != 0 && tc != nullptr &&
                                (tc->mMovementDomain & kzvDomainWater) != 0;
        if (natureShip) {
            RemoveUnit(u);
            continue;
        }
        // A converter that may convert the target now attacks it (its attack
        // goal converts).
        const bool attacker = c->IsBuildingOfCategory1() || c->mClassFlags.Test(42) || c->mId == 1385 ||
                              c->mId == 1463 || (target != nullptr && u->GetAttack() > 0.0f) ||
                              (target != nullptr && ZVUUCanUseSpecialAttack(*u, target));
        // Without a target the attack value does not count: members stay only for their class or
        // as buildings of category 1, and the others walk.
        if (attacker) {
            ++i;
            continue;
        }
        // Between leaving one group and joining the next the unit may have no other holder, so a
        // reference bridges the gap.
        u->Reference();
        RemoveUnit(u);
        // A unit inside another leaves the group but cannot walk, so it joins no split group.
        if (u->mHolder.Get() == nullptr) {
            if (split == nullptr) split = new ZVActiveGroup(GetOwner());
            split->AddUnit(u);
        }
        u->ReleaseReference();
    }
    if (split != nullptr) {
        split->RemoveUnfitMembers(true);
        // When none of them can walk, the new group is let go before it is listed or given an
        // order.
        if (split->GetUnitCount() == 0) split->Dereference();
        else SendSplitOff(split, float(tileX), float(tileY));
    }
    Dereference();
}

// The members `keep` refuses leave the group; the living movers among them
// (not kind 31, unless `buildingsGoAlong`: a mobile building) walk to the
// site as a group of their own.
void ZVActiveGroup::SplitOffToSite(const std::function<bool(ZVComplexUnit&)>& keep, int32_t tileX, int32_t tileY,
                                   bool buildingsGoAlong)
{
    Reference();
    ZVActiveGroup* split = nullptr;
    GE3DPoint to(float(tileX), float(tileY), 0.0f);
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        if (keep(*u)) {
            ++i;
            continue;
        }
        u->Reference();
        RemoveUnit(u);
        if (u->mHitPoints > 0 && u->GetMaxVelocity() > 0.0f && (buildingsGoAlong || ZVGroupUnitKind(*u) != 31)) {
            if (split == nullptr) split = new ZVActiveGroup(GetOwner());
            split->AddUnit(u);
            // The split group has one destination, so the one worked out for the member added last
            // is used.
            to = SiteDestination(*u, tileX, tileY);
        }
        u->ReleaseReference();
    }
    if (split != nullptr) SendSplitOff(split, float(tileX), float(tileY), to);
    Dereference();
}

void ZVActiveGroup::SplitOffNonCitizens(int32_t tileX, int32_t tileY)
{
    SplitOffToSite([](ZVComplexUnit& u) { return IsWorkingCitizen(u); }, tileX, tileY, false);
}

void ZVActiveGroup::KeepPlacedCitizens(int32_t tileX, int32_t tileY)
{
    SplitOffToSite([](ZVComplexUnit& u) { return IsWorkingCitizen(u) && u.mPlacedByScenario != 0; }, tileX, tileY,
                   false);
}

// Keeps living citizens whose class the technology node lists as builders. If the player, the tree
// or the node is missing, nobody counts as a builder and the movers among the members are sent to
// the site.
void ZVActiveGroup::SplitOffNonBuilders(int32_t techNodeId, int32_t tileX, int32_t tileY)
{
    auto* player = dynamic_cast<ZVPlayer*>(GetOwner());
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(techNodeId) : nullptr;
    const ZVUnitClass* building = node != nullptr ? ZVGetUnitClass(node->Data().mUnitClass) : nullptr;
    const bool gate = building != nullptr && building->mKind == 25;
    auto keep = [&](ZVComplexUnit& u) {
        const ZVUnitClass* c = u.GetClass();
        // For a building of kind 25, citizens of kind 6 count as builders even when the node does
        // not list their class.
        const bool builds = c != nullptr && ((node != nullptr && node->ListsUnitClass(c->mId)) ||
                                             (gate && ZVGroupUnitKind(u) == 6));
        return u.mHitPoints > 0 && IsCitizenKind(u) && builds;
    };
    SplitOffToSite(keep, tileX, tileY, false);
}

// A transport stays whether or not it has anyone aboard. Mobile buildings may come along with the
// walkers here, unlike in the other splits.
void ZVActiveGroup::SplitOffNonTransports(int32_t tileX, int32_t tileY)
{
    auto keep = [](ZVComplexUnit& u) {
        const ZVUnitClass* c = u.GetClass();
        return u.mHitPoints > 0 && c != nullptr && c->mIsTransportKind != 0;
    };
    SplitOffToSite(keep, tileX, tileY, true);
}

// Working citizens stay to gather. Of the rest, those able to attack go hunting when the resource
// is a living target of unit type 17, and the remaining ones walk to it; hence up to two new
// groups.
void ZVActiveGroup::SplitOffNonGatherers(ZVUnit& resource)
{
    Reference();
    const ZVUnitClass* rc = resource.GetClass();
    ZVComplexUnit* prey = resource.GetComplexUnit();
    const bool hunted = rc != nullptr && rc->mUnitType == 17 && prey != nullptr;
    ZVActiveGroup* walkers = nullptr;
    ZVActiveGroup* hunters = nullptr;
    for (size_t i = 0; i < GetUnitCount();) {
        ZVComplexUnit* u = GetUnit(i);
        const ZVUnitClass* c = u->GetClass();
        if (IsWorkingCitizen(*u)) {
            ++i;
            continue;
        }
        u->Reference();
        RemoveUnit(u);
        bool goes = u->mHitPoints > 0 && c != nullptr && ZVGroupUnitKind(*u) != 31 && c->mUnitType != 60;
        // A member that cannot move is of use only if the resource is already within its attack
        // range.
        if (goes && u->GetMaxVelocity() <= 0.0f)
            goes = rc != nullptr && rc->mAnimalValue != 1000 && prey != nullptr && u->IsInAttackRange(*prey, false);
        if (goes) {
            // The prey itself may be a member and must not be told to attack itself. A holder
            // without an attack hunts when its passengers may fight.
            const bool hunts = hunted && prey != u &&
                               (u->GetAttack() > 0.0f || (!u->mCargo.empty() && c->mClassFlags.Test(42)));
            // A reference to the pointer, so the group is created on first need and stored in the
            // right variable.
            ZVActiveGroup*& into = hunts ? hunters : walkers;
            if (into == nullptr) into = new ZVActiveGroup(GetOwner());
            into->AddUnit(u);
        }
        u->ReleaseReference();
    }
    float x = 0.0f, y = 0.0f;
    resource.GetPosition2D(x, y);
    if (walkers != nullptr) SendSplitOff(walkers, x, y);
    if (hunters != nullptr) {
        // The goal names the first hunter merely as a start; IssueGoal then gives each hunter a
        // copy bound to itself.
        hunters->SetGoal(new ZVUGAttackUnit(hunters->GetUnit(0), prey, true), mQueueOrder != 0);
        hunters->SetAction(kzvActionAttackUnit);
        gNewGroups.push_back(hunters);
        hunters->IssueGoal();
    }
    Dereference();
}
