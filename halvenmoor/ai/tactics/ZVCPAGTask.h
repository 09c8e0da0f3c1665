#pragma once
// Three small value types that attack groups, the combat manager and the
// sub-groups pass around:
//   ZVCPAGTask: what a group or sub-group is to do (where, against which unit
//     and player, how);
//   ZVCPAGOrder: a request a sub-group posts to its group, carried out at the
//     group's next update;
//   ZVCPUnitRequirement: one requirement of a combat strategy for the unit
//     selector.
// References to units and sub-groups are kept as ids: a task or an order
// names its target by id and looks it up when it is used, so copies share
// nothing and a saved task needs no repair beyond its location.

#include <cstdint>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"

class ZVArchive;
class ZVComplexUnit;

// Task kinds the tactics read.
inline constexpr int32_t kzvcpTaskGoTo = 1;
inline constexpr int32_t kzvcpTaskAttackLocation = 2;
inline constexpr int32_t kzvcpTaskAttackUnit = 7;
inline constexpr int32_t kzvcpTaskHold = 8;

// The id a record writes for "no unit".
inline constexpr uint32_t kzvcpNoID = 0xFFFFFFFFu;

struct ZVCPAGTask {
    ZVCPILocation mLocation;
    // The target unit's id (0: none) and the target player's number (0: none).
    uint32_t mTargetUnitID = 0;
    uint32_t mTargetPlayer = 0;
    // The task kind (1 go to, 2 attack the location, 7 attack the unit, 8
    // hold; the combat manager also gives 10, 11, 12) and its sub-kind.
    int32_t mCode = 0;
    int32_t mSubCode = 0;
    uint8_t mFlag = 0;
    // An aggression override (0: none) and whether the task is in use.
    float mParameter = 0.0f;
    uint8_t mValid = 0;

    // The combat manager's form (location, unit, player, kind, sub-kind,
    // flag); a player number outside the table fails the read.
    void Visit(ZVArchive& a);
    // The form groups and sub-groups keep: location, unit id (-1 none),
    // player, aggression override, kind, sub-kind, valid, flag.
    void VisitGroupRecord(ZVArchive& a);
    // The target unit: the world's unit of the id, when it is one still on
    // the map's books; null otherwise.
    ZVComplexUnit* GetTargetUnit() const;
    void SetTargetUnit(const ZVComplexUnit* unit);

    bool operator==(const ZVCPAGTask& o) const
    {
        return mLocation == o.mLocation && mTargetUnitID == o.mTargetUnitID && mTargetPlayer == o.mTargetPlayer &&
               mCode == o.mCode && mSubCode == o.mSubCode && mFlag == o.mFlag && mParameter == o.mParameter &&
               mValid == o.mValid;
    }
};

// Order types (the group's table): 1 ready, 2 regroup, 3 merge into the
// second sub-group, 7 regroup and re-plan, 10 a unit left; the others are
// the group's own.
struct ZVCPAGOrder {
    ZVCPILocation mLocation;
    // The sub-groups named, by id (0: none).
    uint32_t mFirstSubGroupID = 0;
    uint32_t mSecondSubGroupID = 0;
    uint32_t mUnitID = kzvcpNoID;
    uint32_t mWord1 = 0;
    uint32_t mType = 0;
    uint32_t mWord2 = 0;
    uint32_t mEventCode = 0;
    // Cleared when a named sub-group goes, so that the order is skipped.
    uint8_t mValid = 0;

    // Location, first and second sub-group ids, unit id, word 1, type, event
    // code, valid, word 2. A type outside 0 to 10 fails the read.
    void Visit(ZVArchive& a);
    bool operator==(const ZVCPAGOrder& o) const
    {
        return mLocation == o.mLocation && mFirstSubGroupID == o.mFirstSubGroupID &&
               mSecondSubGroupID == o.mSecondSubGroupID && mUnitID == o.mUnitID && mWord1 == o.mWord1 &&
               mType == o.mType && mWord2 == o.mWord2 && mEventCode == o.mEventCode && mValid == o.mValid;
    }
};

// One unit the group must contain. Requirement kinds: 0 counter units, 1
// units of defending groups, 2 special units, 3 predefined units (a class,
// or a family), 5 civilisation-power units. Unit kind 32 means any.
class ZVCPUnitRequirement {
public:
    static constexpr int32_t kAnyUnitKind = 32;

    ZVCPUnitRequirement() = default;
    // A requirement of a kind for a class (or, with no class, a family).
    ZVCPUnitRequirement(int32_t requirementKind, int32_t classOrFamily)
        : mUnitClassID(classOrFamily), mRequirementKind(requirementKind) {}
    ZVCPUnitRequirement(const ZVCPUnitRequirement&) = default;
    ZVCPUnitRequirement& operator=(const ZVCPUnitRequirement&) = default;
    virtual ~ZVCPUnitRequirement() = default;
    bool operator==(const ZVCPUnitRequirement& o) const
    {
        return mMinimumCount == o.mMinimumCount && mMaximumCount == o.mMaximumCount && mCount == o.mCount &&
               mCountCopy == o.mCountCopy && mUnitKind == o.mUnitKind && mUnitClassID == o.mUnitClassID &&
               mWord7 == o.mWord7 && mFamily == o.mFamily && mRequirementKind == o.mRequirementKind;
    }

    int32_t mMinimumCount = -1;
    int32_t mMaximumCount = -1;
    int32_t mCount = 0;
    int32_t mCountCopy = 0;
    int32_t mUnitKind = kAnyUnitKind;
    int32_t mUnitClassID = 0;
    int32_t mWord7 = 23;
    int32_t mFamily = 0;
    int32_t mRequirementKind = 0;
};
