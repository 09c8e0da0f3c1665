/*
 * Keeps the orders of units as goals in owned queues and writes them to and reads them from an
 * archive. A queue deletes the goals it holds and tells each one its owner on entry. Loading
 * clears the queue, reads a type byte per goal, has CreateUnitGoal make an empty goal through the
 * maker table, and lets that goal read its own fields. Makers must therefore be registered before
 * a load, and ResolveUnitReferences must run after it to set the attack flag again. New goals draw
 * from one shared serial counter, and goal times and queue timers read the simulation clock.
 */
#include "halvenmoor/orders/ZVUnitGoal.h"

#include <array>
#include <utility>

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

uint32_t sGoalSerial = 0;

namespace {

// The table is a local static, so it exists by the first registration even when that comes from
// another static's initialisation. Its 256 entries cover every uint8_t, so a type needs no range
// check.
std::array<ZVGoalMaker, 256>& Makers()
{
    static std::array<ZVGoalMaker, 256> makers{};
    return makers;
}

bool AlwaysTrue(ZVComplexUnit*, ZVUnitGoal*) { return true; }

} // namespace

ZVUnitGoal::ZVUnitGoal(uint8_t type, bool commanded)
    : mType(type), mCreationTime(ZVGetSimulationClock().mNowMs), mSerial(++sGoalSerial),
      mIsCommanded(commanded ? 1 : 0), mIsAttack(IsAttackType(type) ? 1 : 0)
{
}

void ZVUnitGoal::GetDestination(ZVComplexUnit* unit, GE3DPoint& point)
{
    // The target point is filled in first because the group is handed that same point. Without a
    // unit, or outside a ZVActiveGroup, the plain target stands.
    GetTargetPoint(point);
    if (unit == nullptr) return;
    if (auto* group = dynamic_cast<ZVActiveGroup*>(unit->GetActiveGroup())) group->SetMemberDestination(*unit, point);
}

// The order of these calls is the saved layout, for reading and writing alike. The type is absent
// because the queue stores it ahead of the body. Retry count and validity are not visited, so a
// loaded goal keeps the values its maker gave it.
long ZVUnitGoal::VisitFields(ZVArchive& a, uint32_t, uint32_t)
{
    a.U32("Resume State", mResumeState);
    a.Bool("Commanded", mIsCommanded);
    a.U32("Serial", mSerial);
    a.Bool("Path Done", mPathDone);
    a.U32("Last Update", mLastUpdateTime);
    a.U32("Creation Time", mCreationTime);
    return a.Result();
}

long ZVUnitGoal::Load(uint32_t major, uint32_t minor, ZVArchive& in) { return VisitFields(in, major, minor); }

long ZVUnitGoal::Save(uint32_t major, uint32_t minor, ZVArchive& out) { return VisitFields(out, major, minor); }

long ZVUnitGoal::ResolveUnitReferences(uint32_t, uint32_t)
{
    // The flag is not saved and CreateUnitGoal clears it, so it is derived here from the type: 2,
    // 3 and 11 give 1.
    mIsAttack = IsAttackType(mType) ? 1 : 0;
    return 0;
}

namespace {
uint32_t sUnitsLetGo = 0;
} // namespace

uint32_t ZVUnitGoal::GetUnitsLetGoCount() { return sUnitsLetGo; }

void ZVUnitGoal::CountUnitLetGo() { ++sUnitsLetGo; }

void ZVUnitGoal::Begin(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    unit->SetState(int32_t(GetInitialState()));
    unit->RunStateHandler();
}

ZVUnitGoal::ConditionTest ZVUnitGoal::FindConditionTest(uint32_t code)
{
    return code == kzvStateUnitFacingNotRequired ? &AlwaysTrue : nullptr;
}

void ZVRegisterGoalType(uint8_t type, ZVGoalMaker maker) { Makers()[type] = maker; }

// A maker must construct exactly one goal, since one step of the counter is taken back. With the
// counter at 41, construction makes it 42, the decrement restores 41, and the goal holds 41 until
// Load overwrites it. Null comes back for an unregistered type or a maker that yields nothing,
// with the counter untouched here. The caller owns the result.
ZVUnitGoal* CreateUnitGoal(uint8_t type)
{
    const ZVGoalMaker maker = Makers()[type];
    if (maker == nullptr) return nullptr;
    ZVUnitGoal* goal = maker();
    if (goal == nullptr) return nullptr;
    // Restoring goals uses up no serial numbers; the load gives the saved one.
    --sGoalSerial;
    goal->mSerial = sGoalSerial;
    goal->mIsAttack = 0;
    goal->mIsCommanded = 0;
    return goal;
}

// ---- the queue ----

ZVGoalQueueContainer::ZVGoalQueueContainer(const ZVGoalQueueContainer& other) : mOwner(other.mOwner)
{
    CopyFrom(other);
}

ZVGoalQueueContainer& ZVGoalQueueContainer::operator=(const ZVGoalQueueContainer& other)
{
    if (this == &other) return *this;
    // Clear runs before the owner changes so the old goals hear of their removal with the old
    // owner. CopyFrom comes last because it gives the clones mOwner.
    Clear();
    mOwner = other.mOwner;
    CopyFrom(other);
    return *this;
}

ZVGoalQueueContainer::ZVGoalQueueContainer(ZVGoalQueueContainer&& other) noexcept
    : mGoals(std::move(other.mGoals)), mOwner(other.mOwner), mTimerStart(other.mTimerStart),
      mTimerDuration(other.mTimerDuration), mTimerActive(other.mTimerActive)
{
    // A moved-from deque has unspecified contents. Emptying it makes sure the source's destructor
    // cannot delete goals that now belong here.
    other.mGoals.clear();
}

ZVGoalQueueContainer& ZVGoalQueueContainer::operator=(ZVGoalQueueContainer&& other) noexcept
{
    if (this == &other) return *this;
    DeleteAll();
    mGoals = std::move(other.mGoals);
    other.mGoals.clear();
    mOwner = other.mOwner;
    mTimerStart = other.mTimerStart;
    mTimerDuration = other.mTimerDuration;
    mTimerActive = other.mTimerActive;
    return *this;
}

ZVGoalQueueContainer::~ZVGoalQueueContainer() { Clear(); }

// Appends clones, so callers start with an empty queue and mOwner already set. A goal whose Clone
// gives null is left out, and the copy may then be shorter than its source.
void ZVGoalQueueContainer::CopyFrom(const ZVGoalQueueContainer& other)
{
    for (ZVUnitGoal* goal : other.mGoals) {
        ZVUnitGoal* clone = goal->Clone();
        if (clone == nullptr) continue;
        clone->SetUnit(mOwner);
        mGoals.push_back(clone);
    }
    mTimerStart = other.mTimerStart;
    mTimerDuration = other.mTimerDuration;
    mTimerActive = other.mTimerActive;
}

// The queue takes ownership and later deletes the goal, so it must come from new and sit in no
// other queue. Null is ignored.
void ZVGoalQueueContainer::InsertAt(size_t i, ZVUnitGoal* goal)
{
    if (goal == nullptr) return;
    if (i < mGoals.size())
        mGoals.insert(mGoals.begin() + std::ptrdiff_t(i), goal);
    else
        mGoals.push_back(goal);
    goal->SetUnit(mOwner);
}

void ZVGoalQueueContainer::RemoveFront()
{
    if (mGoals.empty()) return;
    ZVUnitGoal* goal = mGoals.front();
    // The goal is told while it is still in the queue and alive; only then is it taken out and
    // deleted.
    goal->OnRemovedFromQueue(mOwner);
    mGoals.pop_front();
    delete goal;
}

void ZVGoalQueueContainer::RemoveBack()
{
    if (mGoals.empty()) return;
    ZVUnitGoal* goal = mGoals.back();
    goal->OnRemovedFromQueue(mOwner);
    mGoals.pop_back();
    delete goal;
}

void ZVGoalQueueContainer::Clear()
{
    // All goals are told before the first is deleted. OnRemovedFromQueue must not add or remove
    // goals in this queue, as that would invalidate the loop's iterators.
    for (ZVUnitGoal* goal : mGoals) goal->OnRemovedFromQueue(mOwner);
    DeleteAll();
    ResetTimer();
}

void ZVGoalQueueContainer::DeleteAll()
{
    // One at a time off the front: the queue keeps its storage.
    while (!mGoals.empty()) {
        ZVUnitGoal* goal = mGoals.front();
        mGoals.pop_front();
        delete goal;
    }
}

uint32_t ZVGoalQueueContainer::CountNonWaypointGoals() const
{
    uint32_t count = 0;
    for (const ZVUnitGoal* goal : mGoals)
        if (!goal->IsAutoWaypoint()) ++count;
    return count;
}

bool ZVGoalQueueContainer::IsOwnerInShiftMode() const
{
    const auto* player = mOwner != nullptr ? dynamic_cast<const ZVPlayer*>(mOwner->GetOwner()) : nullptr;
    return player != nullptr && player->HasOrders() && player->GetOrders().mShiftMode;
}

// The first call starts the timer and later ones only lengthen it. Started at 1000 with 500 and
// later given 300, it ends at 1800 whenever the second call came.
void ZVGoalQueueContainer::AddTime(uint32_t ms)
{
    if (mTimerActive == 0) {
        mTimerActive = 1;
        mTimerStart = ZVGetSimulationClock().mNowMs;
    }
    mTimerDuration += ms;
}

uint32_t ZVGoalQueueContainer::GetRemainingTime() const
{
    if (mTimerActive == 0) return 0;
    const uint32_t now = ZVGetSimulationClock().mNowMs;
    const uint32_t end = mTimerStart + mTimerDuration;
    // The comparison keeps the unsigned subtraction from wrapping. With start 1000 and duration
    // 500, 300 remain at 1200 and 0 from 1500 on.
    return end > now ? end - now : 0;
}

void ZVGoalQueueContainer::ClearIfExpired()
{
    if (ZVGetSimulationClock().mNowMs >= mTimerStart + mTimerDuration) Clear();
}

long ZVGoalQueueContainer::Save(uint32_t major, uint32_t minor, ZVArchive& out)
{
    uint32_t count = uint32_t(mGoals.size());
    out.U32("Goal Count", count);
    for (ZVUnitGoal* goal : mGoals) {
        uint8_t type = goal->GetType();
        out.U8("Goal Type", type);
        if (const long result = goal->Save(major, minor, out); result != 0) return result;
    }
    out.U32("Timer Start", mTimerStart);
    out.U32("Timer Duration", mTimerDuration);
    out.Bool("Timer Active", mTimerActive);
    return out.Result();
}

long ZVGoalQueueContainer::Load(uint32_t major, uint32_t minor, ZVArchive& in)
{
    Clear();
    uint32_t count = 0;
    // Every entry takes at least its type byte.
    if (!in.Count("Goal Count", count, kzvMaxSavedGoals, 1)) return in.Result();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        in.U8("Goal Type", type);
        if (in.Failed()) return in.Result();
        // This type has no body to read, so the loop goes straight on to the next entry. The queue
        // can thus end up with fewer goals than the saved count.
        if (type == kzvGoalNone) continue;
        ZVUnitGoal* goal = CreateUnitGoal(type);
        // Without a goal the length of the body is unknown, so reading cannot go on. Goals read
        // earlier stay in the queue, and the timer stays reset from Clear.
        if (goal == nullptr) return kzvUnknownGoalType;
        if (const long result = goal->Load(major, minor, in); result != 0) {
            delete goal;
            return result;
        }
        mGoals.push_back(goal);
        goal->SetUnit(mOwner);
    }
    in.U32("Timer Start", mTimerStart);
    in.U32("Timer Duration", mTimerDuration);
    in.Bool("Timer Active", mTimerActive);
    return in.Result();
}

long ZVGoalQueueContainer::VisitForChecksum(ZVArchive& a, uint32_t major, uint32_t minor)
{
    // An archive in reading mode replaces the queue's contents, because Load clears first.
    if (a.IsReading()) return Load(major, minor, a);
    return Save(major, minor, a);
}
