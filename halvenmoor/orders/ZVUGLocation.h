#pragma once
// The move goal (type 1): sends a unit to a point. One class serves plain
// moves, attack-moves, patrol points, the automatic waypoints that path
// following puts in front of an order, moves into range ahead of a queued
// attack, retaliation moves and the moves other goals push in front of
// themselves. The unit class's move states and the movement model do the
// walking; the goal gives the destination and its flags, starts the unit,
// answers three script conditions and takes part in group movement.
//
// Saved body after the base part: point (3 f32), forced u8, yaw f32, face
// u8, auto waypoint u8, group movement u8, patrol u8, moving into range u8,
// retaliation u8 (the last only in games of version 2.6 or later). The
// group path state is not saved.

#include <cstdint>

#include "halvenmoor/orders/ZVUnitGoal.h"

// Script condition codes the goal answers.
enum : uint32_t {
    kzvConditionArrivedAtPoint = 8001,
    kzvConditionHasMovedIntoAttackRange = 8014,
    kzvConditionCompletedUnitFacing = 9015,
    kzvConditionCheckRangeShouldFaceEnemyUnit = 2065,
};

// Unit state codes the goal sets.
enum : uint32_t {
    kzvStateGroupFinalRepath = 7002,
    kzvStateTurnToUnitFacing = 9006,
};

// What the move goal needs of the active groups and the attack goals,
// installed by the code that owns them; without them a unit is in no group
// and an attack goal behind a move has no target.
struct ZVMoveGoalHooks {
    // The unit's active group (any identity), or null.
    const void* (*mGroupOf)(const ZVComplexUnit* unit) = nullptr;
    // State 7002: the unit's group takes the state and re-issues its goal.
    void (*mGroupFinalRepath)(ZVComplexUnit* unit) = nullptr;
    // The target of an attack-unit goal, or null.
    ZVComplexUnit* (*mAttackTarget)(const ZVUnitGoal* attack) = nullptr;
    // Whether an attack goal's target is dead or off the map.
    bool (*mAttackTargetGone)(const ZVUnitGoal* attack) = nullptr;
    // The tile the attack goal last knew its target on.
    void (*mAttackTargetTile)(const ZVUnitGoal* attack, int32_t& x, int32_t& y) = nullptr;
    // The unit's next target-search time is reset (an attack-move looks for
    // enemies at once).
    void (*mResetTargetSearch)(ZVComplexUnit* unit) = nullptr;
};
ZVMoveGoalHooks& ZVGetMoveGoalHooks();

class ZVUGLocation : public ZVUnitGoal {
public:
    // The restore form of the goal factory: everything 0.
    ZVUGLocation();
    ZVUGLocation(float x, float y, float z, bool commanded, bool forcedMove, bool shouldFace, float yaw,
                 bool autoWaypoint, uint8_t groupPathState, bool patrol, bool movingIntoRange, bool retaliation);
    ZVUGLocation(const GE3DPoint& point, bool commanded, bool forcedMove, bool shouldFace, float yaw,
                 bool autoWaypoint, uint8_t groupPathState, bool patrol, bool movingIntoRange, bool retaliation);

    ZVUnitGoal* Clone() const override;
    void GetTargetPoint(GE3DPoint& point) const override { point = mPoint; }
    uint32_t GetInitialState() const override { return kzvStatePrepareToMove; }
    bool IsSameAs(const ZVComplexUnit* unit, const ZVComplexUnit* other, const ZVUnitGoal* otherGoal) const override;
    void Begin(ZVComplexUnit* unit) override;
    void PerformState(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    void ReplaceUnit(ZVComplexUnit*, ZVComplexUnit*, bool) override {}
    bool CanStart(ZVComplexUnit*) override { return true; }
    uint32_t GetChecksum() const override;
    void DumpOOSInformation(std::FILE* out) const override;
    void AppendShortDescription(UWideString& text) const override;
    void AppendDescription(UWideString& text) const override;
    bool IsAutoWaypoint() const override { return mIsAutoWaypoint != 0; }
    bool IsPatrolPoint() const override { return mIsPatrol != 0; }
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    // The three condition tests.
    // The unit walked its prepared path to its end.
    static bool HasArrived(ZVComplexUnit* unit, ZVUnitGoal* goal);
    static bool IsFacingNotRequired(ZVComplexUnit* unit, ZVUnitGoal* goal);
    static bool HasCompletedFacing(ZVComplexUnit* unit, ZVUnitGoal* goal);
    static bool HasMovedIntoAttackRange(ZVComplexUnit* unit, ZVUnitGoal* goal);

    static ZVUnitGoal* MakeDefault() { return new ZVUGLocation(); }
    // Registers the restore maker with the goal factory.
    static void Register();

    GE3DPoint mPoint{0, 0, 0};
    float mYaw = 0;
    uint8_t mIsForcedMove = 0;
    uint8_t mShouldFace = 0;
    uint8_t mIsAutoWaypoint = 0;
    uint8_t mUseGroupMovement = 0;
    uint8_t mGroupPathState = 0;
    uint8_t mIsPatrol = 0;
    uint8_t mIsMovingIntoRange = 0;
    uint8_t mIsRetaliation = 0;
};
