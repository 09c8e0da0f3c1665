#pragma once
// A goal is one order a unit carries out (move, attack, build, gather,
// board, unload, garrison, explore, cast, heal). Every goal class derives
// from ZVUnitGoal; a unit keeps its goals in goal queues
// (ZVGoalQueueContainer), and the goal at the front of queue 0 is the one
// the unit executes.
//
// Saved form of a goal body: the base part (resume state u32, commanded u8,
// serial u32, path-done u8, last update u32, creation time u32: 18 bytes),
// then the class's own fields. A goal lists its fields once, in VisitFields,
// which serves save, load, size and checksum alike; a class that adds fields
// overrides it and visits the base's first.
//
// The factory remakes goals by type code while a game loads. The goal
// classes register their restore makers with ZVRegisterGoalType; a type with
// no maker gives no goal.

#include <cstdint>
#include <cstdio>
#include <deque>

#include "corvane/graphics/GE3DPoint.h"

class UWideString;
class ZVArchive;
class ZVComplexUnit;

// Goal type codes.
enum : uint8_t {
    kzvGoalLocation = 1,
    kzvGoalAttackUnit = 2,
    kzvGoalAttackGround = 3,
    kzvGoalBuildRepair = 4,
    kzvGoalGather = 6,
    kzvGoalLoadTransport = 7,
    kzvGoalUnloadTransport = 8,
    kzvGoalNone = 9, // a saved entry with no body and no goal
    kzvGoalExplore = 10,
    kzvGoalCastCalamity = 11,
    kzvGoalLoadGarrison = 12,
    kzvGoalHealUnit = 15,
};

// Unit state codes the goal contract names.
enum : uint32_t {
    kzvStateIdle = 5000,
    kzvStatePrepareToMove = 8000,
    kzvStateUnitFacingNotRequired = 9014,
};

// The serial counter: every goal construction increments it and keeps the
// new value; never saved.
extern uint32_t sGoalSerial;

class ZVUnitGoal {
public:
    using ConditionTest = bool (*)(ZVComplexUnit* unit, ZVUnitGoal* goal);

    ZVUnitGoal(uint8_t type, bool commanded);
    ZVUnitGoal(const ZVUnitGoal&) = default;
    ZVUnitGoal& operator=(const ZVUnitGoal&) = delete;
    virtual ~ZVUnitGoal() = default;

    virtual void AddUnit(ZVComplexUnit*) {}
    // GetTargetPoint; a member of an active group also records it there.
    virtual void GetDestination(ZVComplexUnit* unit, GE3DPoint& point);
    virtual bool IsValid() const { return mIsValid != 0; }
    virtual ZVUnitGoal* Clone() const = 0;
    virtual void DumpOOSInformation(std::FILE*) const {}
    // The goal's own fields summed as raw 32-bit patterns.
    virtual uint32_t GetChecksum() const { return 0; }
    virtual void AppendShortDescription(UWideString&) const {}
    virtual void AppendDescription(UWideString&) const {}
    virtual bool IsLoadGoal() const { return false; }
    virtual bool IsSameAs(const ZVComplexUnit* unit, const ZVComplexUnit* other, const ZVUnitGoal* otherGoal) const = 0;
    virtual void GetTargetPoint(GE3DPoint& point) const = 0;
    virtual uint32_t GetMaxRetries() const { return 3; }
    virtual uint32_t GetInitialState() const { return 0; }
    virtual uint32_t GetLastUpdateTime() const { return mLastUpdateTime; }
    virtual uint32_t GetCreationTime() const { return mCreationTime; }
    virtual void SetUnit(ZVComplexUnit*) {}
    virtual void PerformState(ZVComplexUnit*) {}
    // Reads the fields (the type byte was read by the queue).
    virtual long Load(uint32_t major, uint32_t minor, ZVArchive& in);
    virtual void UpdateValidity(ZVComplexUnit*) {}
    virtual void End(ZVComplexUnit*) {}
    // After a load: saved unit ids back to references (3 when a needed unit
    // is gone); the base sets the attack flag from the type.
    virtual long ResolveUnitReferences(uint32_t major, uint32_t minor);
    // Sets the unit's state to the initial one and runs its class's handler.
    virtual void Begin(ZVComplexUnit* unit);
    virtual long Save(uint32_t major, uint32_t minor, ZVArchive& out);
    virtual void SetRetryCount(uint32_t count) { mRetryCount = count; }
    virtual void SetLastUpdateTime(uint32_t ms) { mLastUpdateTime = ms; }
    virtual ConditionTest GetConditionTest(uint32_t code) const { return FindConditionTest(code); }
    virtual void OnRemovedFromQueue(ZVComplexUnit*) {}
    // The path manager has delivered a path into the unit's waypoints.
    virtual void OnPathArrived(ZVComplexUnit*) {}
    // A unit is replaced by another: the goal moves its references.
    virtual void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool flag) = 0;
    virtual bool CanStart(ZVComplexUnit* unit) = 0;
    virtual void DoWork(ZVComplexUnit*) {}

    // Behind the contract's slots: what the queue and the unit ask of every
    // goal. A move goal answers the two flags; build/repair and gather goals
    // name their work site.
    virtual bool IsAutoWaypoint() const { return false; }
    virtual bool IsPatrolPoint() const { return false; }
    virtual ZVComplexUnit* GetWorkTarget() const { return nullptr; }
    // A unit the goal needs has left the game (or, for a goal that must name
    // one, it names none), so a game loaded from a save would not find it and
    // would drop the goal: the goal lets go of what that unresolved goal
    // would not hold and answers true, and its holder drops it as the load
    // does (a unit clears the goal's queue, a queued state change its order,
    // a moving group its goal). False otherwise.
    virtual bool LetGoIfUnitOutOfGame() { return false; }
    // How many goals have so far come to name none of a unit they must name,
    // or been given a unit already out of the game (it only grows; a change
    // tells the step to look for them).
    static uint32_t GetUnitsLetGoCount();
    static void CountUnitLetGo();
    // A unit reference of the goal is replaced; carrier is the goal's unit.
    virtual void ReplaceUnitReference(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, ZVComplexUnit* carrier)
    {
        (void)carrier;
        ReplaceUnit(oldUnit, newUnit, false);
    }
    // Every field, in saved order; subclasses visit the base's first.
    virtual long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor);

    static ConditionTest FindConditionTest(uint32_t code);

    uint8_t GetType() const { return mType; }
    uint32_t GetResumeState() const { return mResumeState; }
    void SetResumeState(uint32_t state) { mResumeState = state; }
    uint32_t GetSerial() const { return mSerial; }
    uint32_t GetRetryCount() const { return mRetryCount; }
    bool IsCommanded() const { return mIsCommanded != 0; }
    bool IsPathDone() const { return mPathDone != 0; }
    void SetPathDone(bool done) { mPathDone = done ? 1 : 0; }
    bool IsAttack() const { return mIsAttack != 0; }
    static bool IsAttackType(uint8_t type) { return type == 2 || type == 3 || type == 11; }

protected:
    friend ZVUnitGoal* CreateUnitGoal(uint8_t type);

    uint8_t mIsValid = 1;
    uint8_t mType = 0;
    uint32_t mResumeState = kzvStateIdle;
    uint32_t mLastUpdateTime = 0;
    uint32_t mCreationTime = 0;
    uint32_t mSerial = 0;
    uint32_t mRetryCount = 0;
    uint8_t mIsCommanded = 0;
    uint8_t mPathDone = 0;
    uint8_t mIsAttack = 0;
};

// A maker of a default goal of one type (the class's restore constructor).
using ZVGoalMaker = ZVUnitGoal* (*)();
// Registers the maker of a type (a later one replaces an earlier); null
// removes it.
void ZVRegisterGoalType(uint8_t type, ZVGoalMaker maker);
// A default goal of the type with the serial counter left unchanged and the
// attack flag clear, or null for a type without a class.
ZVUnitGoal* CreateUnitGoal(uint8_t type);

// Saved goals a queue may hold (a larger count is refused before reading).
inline constexpr uint32_t kzvMaxSavedGoals = 4096;
// The result of a queue record that names a type without a class.
inline constexpr long kzvUnknownGoalType = 9;

class ZVGoalQueueContainer {
public:
    explicit ZVGoalQueueContainer(ZVComplexUnit* owner = nullptr) : mOwner(owner) {}
    ZVGoalQueueContainer(const ZVGoalQueueContainer& other);
    ZVGoalQueueContainer& operator=(const ZVGoalQueueContainer& other);
    ZVGoalQueueContainer(ZVGoalQueueContainer&& other) noexcept;
    ZVGoalQueueContainer& operator=(ZVGoalQueueContainer&& other) noexcept;
    virtual ~ZVGoalQueueContainer();

    // Before position i, or at the back when i is not less than the size.
    void InsertAt(size_t i, ZVUnitGoal* goal);
    void PushFront(ZVUnitGoal* goal) { InsertAt(0, goal); }
    void PushBack(ZVUnitGoal* goal) { InsertAt(mGoals.size(), goal); }
    void RemoveFront();
    void RemoveBack();
    // Every goal told and deleted; the timer reset.
    void Clear();
    // Deletes every goal without telling them.
    void DeleteAll();
    uint32_t CountNonWaypointGoals() const;
    // Whether the owner's player queues its orders (its shift mode is on).
    bool IsOwnerInShiftMode() const;

    void AddTime(uint32_t ms);
    uint32_t GetRemainingTime() const;
    void ClearIfExpired();
    void ResetTimer()
    {
        mTimerStart = 0;
        mTimerDuration = 0;
        mTimerActive = 0;
    }
    bool IsTimerActive() const { return mTimerActive != 0; }
    uint32_t GetTimerStart() const { return mTimerStart; }
    uint32_t GetTimerDuration() const { return mTimerDuration; }

    // The saved form: u32 count, per goal a type byte and its body, then
    // timer start u32, duration u32, active u8. Load clears first; a goal
    // that fails to read is deleted and its result returned; an unknown
    // type fails the load.
    long Load(uint32_t major, uint32_t minor, ZVArchive& in);
    long Save(uint32_t major, uint32_t minor, ZVArchive& out);
    // The goals' checksums and the timer, as one visit of the same order.
    long VisitForChecksum(ZVArchive& a, uint32_t major, uint32_t minor);

    bool IsEmpty() const { return mGoals.empty(); }
    size_t GetSize() const { return mGoals.size(); }
    ZVUnitGoal* GetFront() const { return mGoals.empty() ? nullptr : mGoals.front(); }
    ZVUnitGoal* GetAt(size_t i) const { return i < mGoals.size() ? mGoals[i] : nullptr; }
    const std::deque<ZVUnitGoal*>& GetGoals() const { return mGoals; }
    ZVComplexUnit* GetOwner() const { return mOwner; }
    void SetOwner(ZVComplexUnit* owner) { mOwner = owner; }

private:
    void CopyFrom(const ZVGoalQueueContainer& other);

    std::deque<ZVUnitGoal*> mGoals;
    ZVComplexUnit* mOwner = nullptr;
    uint32_t mTimerStart = 0;
    uint32_t mTimerDuration = 0;
    uint8_t mTimerActive = 0;
};
