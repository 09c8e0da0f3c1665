#pragma once
// The attack goals: ZVUGAttackGround (type 3) fires at a ground point,
// ZVUGAttackUnit (type 2) attacks one unit and follows it. Both start in
// CheckRange and begin in InitialAttackState; the class's attack states aim,
// fire and reload, the goals give the firing destination and answer the
// attack conditions of the scripts.
//
// Every live attack-unit goal counts once for the player it was counted for
// and once on its target: a player's combat state is 2 while it has attack
// goals, 1 after the last one went. The goal records the player it counted,
// so a goal whose attacker changes or goes away still undoes its own count;
// no count falls below 0.
//
// Saved bodies after the base part. Attack ground: point (3 f32). Attack
// unit: target id u32, attacker id u32 (0xFFFFFFFF for none), last target
// tile (2 i32), marked-target u8, target's destination (3 f32), and from
// saved games 2.30 on the goal's own destination (3 f32).

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUnitGoal.h"

class RTSPlayer;

// Attack condition codes the goals answer.
enum : uint32_t {
    kzvConditionEnemyUnitDestroyed = 2003,
    kzvConditionUnitInWeaponRange = 2013,
    kzvConditionUnitNotOnMap = 2022,
    kzvConditionEnemyUnitLeftLOS = 2023,
    kzvConditionReadyToFireAgain = 2031,
    kzvConditionAttackerIsRangedUnit = 2033,
    kzvConditionEnemyUnitMoved = 2034,
    kzvConditionCeaseFire = 2036,
    kzvConditionLocationInWeaponRange = 2054,
    kzvConditionEnemyUnitHasNotMovedOneTile = 2056,
    kzvConditionAttackerIsMeleeUnit = 2064,
    kzvConditionEnemyUnitReachable = 5005,
    kzvConditionArrivedAtLocation = 8001,
    kzvConditionEnemyUnitMoving = 2025,
    kzvConditionFacingEnemyUnit = 2027,
    kzvConditionEnemyUnitInsideFiringArch = 2028,
    kzvConditionEnemyIsBuilding = 2038,
    kzvConditionTargetIsNotDefensiveBuilding = 2046,
    kzvConditionEnemyUnitInLOS = 5015,
    kzvConditionShouldRepositionForCombat = 1010,
    kzvConditionEnemyUnitNoLongerVisible = 2026,
    kzvConditionUnitOnTileBorderingTarget = 2032,
    kzvConditionBlockedByWall = 2042,
    kzvConditionTargetIsSpecialEnemy = 2055,
    kzvConditionIsNotMovingToBetterStrafePosition = 2060,
    kzvConditionIsInGoodStrafePosition = 2061,
    kzvConditionHasEnoughRangeForGoodStrafeAttack = 2062,
    kzvConditionHasNotEnoughRangeForGoodStrafeAttack = 2063,
    kzvConditionNextWaypointShouldFaceEnemyUnit = 2066,
    kzvConditionShouldAttackNewUnitDueToCollision = 2067,
    kzvConditionShouldTransferToMoveInRangeGoal = 2070,
    kzvConditionTargetsCurrentGoalPositionHasChanged = 2071,
};

enum : uint32_t {
    kzvStateInitialAttackState = 2016,
    kzvStateCheckRange = 2013,
    kzvStateMoveOutOfMinimumRange = 8023,
};

// A player's attack bookkeeping: live attack-unit goals and the combat state
// (0 never fought, 1 not fighting now, 2 fighting).
struct ZVCombatCounts {
    uint32_t mAttackGoals = 0;
    uint32_t mCombatState = 0;
};
ZVCombatCounts& ZVGetCombatCounts(const RTSPlayer* player);
// The unit a goal is aimed at: an attack-unit goal's target, else the
// goal's work target (null for none).
ZVComplexUnit* ZVGetGoalTargetUnit(const ZVUnitGoal* goal);
// The unit's reload counter (installed by the combat code; 0 without).
using ZVReloadCounterReader = int32_t (*)(const ZVComplexUnit& unit);
void ZVSetReloadCounterReader(ZVReloadCounterReader reader);
void ZVResetCombatCounts();

class ZVUGAttackGround : public ZVUnitGoal {
public:
    ZVUGAttackGround() : ZVUnitGoal(kzvGoalAttackGround, false) {}
    ZVUGAttackGround(const GE3DPoint& point, bool commanded) : ZVUnitGoal(kzvGoalAttackGround, commanded), mPoint(point)
    {
    }

    ZVUnitGoal* Clone() const override { return new ZVUGAttackGround(mPoint, IsCommanded()); }
    void GetDestination(ZVComplexUnit* unit, GE3DPoint& point) override;
    void GetTargetPoint(GE3DPoint& point) const override { point = mPoint; }
    uint32_t GetInitialState() const override { return kzvStateCheckRange; }
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    void Begin(ZVComplexUnit* unit) override;
    void PerformState(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    void ReplaceUnit(ZVComplexUnit*, ZVComplexUnit*, bool) override {}
    bool CanStart(ZVComplexUnit* unit) override;
    uint32_t GetChecksum() const override;
    void DumpOOSInformation(std::FILE* out) const override;
    void AppendShortDescription(UWideString& text) const override;
    void AppendDescription(UWideString& text) const override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    static ZVUnitGoal* MakeDefault() { return new ZVUGAttackGround(); }

    GE3DPoint mPoint{0, 0, 0};
};

class ZVUGAttackUnit : public ZVUnitGoal {
public:
    // The restore form: no attacker, no target, nothing counted.
    ZVUGAttackUnit();
    ZVUGAttackUnit(ZVComplexUnit* attacker, ZVComplexUnit* target, bool commanded);
    ~ZVUGAttackUnit() override;

    ZVUnitGoal* Clone() const override;
    void GetDestination(ZVComplexUnit* unit, GE3DPoint& point) override;
    void GetTargetPoint(GE3DPoint& point) const override { point = mDestination; }
    uint32_t GetInitialState() const override { return kzvStateCheckRange; }
    uint32_t GetMaxRetries() const override { return mRetryCount + 1; }
    void SetRetryCount(uint32_t count) override;
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    void Begin(ZVComplexUnit* unit) override;
    // A goal made without an attacker (a group's order) counts when it gets
    // its unit; a goal that counted keeps its count.
    void SetUnit(ZVComplexUnit* unit) override;
    void PerformState(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool flag) override;
    bool CanStart(ZVComplexUnit* unit) override;
    long ResolveUnitReferences(uint32_t major, uint32_t minor) override;
    // A target out of the game, or none: the goal forgets its attacker (a
    // loaded goal whose target is not found has none) and goes.
    bool LetGoIfUnitOutOfGame() override;
    uint32_t GetChecksum() const override;
    void DumpOOSInformation(std::FILE* out) const override;
    void AppendShortDescription(UWideString& text) const override;
    void AppendDescription(UWideString& text) const override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    void SetTarget(ZVComplexUnit* target);
    ZVComplexUnit* GetTarget() const { return mTarget; }
    // The unit the attack works on is its target (what the unit classes'
    // conditions, conversion and aiming read).
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    ZVComplexUnit* GetAttacker() const { return mAttacker; }
    const GE3DPoint& GetCurrentDestination() const { return mDestination; }
    void SetCurrentDestination(const GE3DPoint& point) { mDestination = point; }

    static ZVUnitGoal* MakeDefault() { return new ZVUGAttackUnit(); }
    // Both attack goals with the goal factory, and their target readers.
    static void Register();

    GE3DPoint mDestination{0, 0, 0};
    GE3DPoint mTargetDestination{0, 0, 0};
    int32_t mLastTargetTileX = -10000, mLastTargetTileY = -10000;
    uint32_t mTargetSearchCount = 0;
    uint8_t mIsMarkedTarget = 0;
    uint8_t mReposition = 0;
    // Side-steps made around a crowd since the goal last took a target (a
    // goal side-steps at most once until it is retargeted).
    int32_t mSideStepCount = 0;

private:
    void CountFor(ZVComplexUnit* attacker);
    void Uncount();

    ZVComplexUnit* mAttacker = nullptr; // no reference
    ZVComplexUnit* mTarget = nullptr;   // one reference
    // The player whose attack-goal count this goal raised, and whether the
    // target's attacker count was raised.
    const RTSPlayer* mCountedPlayer = nullptr;
    ZVComplexUnit* mCountedTarget = nullptr; // one reference while counted
    uint32_t mSavedTargetId = 0xFFFFFFFF, mSavedAttackerId = 0xFFFFFFFF;
    // The destination came from the saved game (2.30 on); older games take
    // the target's tile when the references are resolved.
    bool mDestinationLoaded = false;
};
