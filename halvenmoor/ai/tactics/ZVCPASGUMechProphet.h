#pragma once
// The mechanical caster: a caster that fights when it casts nothing, tests
// keeping away before the validity of its cast, and knows six powers of its
// own besides the caster's: time warp (the most valuable enemy out of the
// fight), teleport (a strong friend of the sub-group next to a valuable
// enemy), nano virus and inferno (the least crowded splash target),
// anti-matter storm (the enemies' centre) and shield battery (a friend the
// enemies are attacking).
//
// Every one of the six clears its rejected mark when it rates, and a total
// below its threshold gives up the aim (target and friend), is stored as 0
// and marks the analyzer rejected.

#include <cstdint>

#include "halvenmoor/ai/tactics/ZVCPASGUPAnalyzers.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"

inline constexpr uint32_t kzvcpBehaviourMechProphet = 10;

// The calamities of the mechanical caster's own powers.
inline constexpr uint32_t kzvcpShieldBatteryCalamity = 13;
inline constexpr uint32_t kzvcpTimeWarpCalamity = 15;
inline constexpr uint32_t kzvcpTeleportCalamity = 16;
inline constexpr uint32_t kzvcpInfernoCalamity = 17;
inline constexpr uint32_t kzvcpAntiMatterStormCalamity = 18;
inline constexpr uint32_t kzvcpNanoVirusCalamity = 19;

class ZVCPASGUMechProphet : public ZVCPASGUProphet {
public:
    ZVCPASGUMechProphet(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    void AttackBestTarget(uint32_t now) override { TryCastOrFight(now); }
    void Think(uint32_t now) override;
    // The six own powers (the calamity taken from the power's node when 0);
    // every other calamity as the caster's factory.
    ZVCPASGUProphetCalamityAnalyzerBase* CreateCalamityAnalyzer(uint32_t powerNodeID, uint32_t calamityID) override;
    // A cast when one is decided, else the ordinary attack for a class that
    // can attack (has the attack state).
    bool TryCastOrFight(uint32_t now);
};

// The enemy counters the mechanical powers read, over the sub-group's
// primary targets (air classes count in none of the first row):
// row 0: buildings, wonders, citizens and other non-building classes
// without flag 27 that carry flag 2 or 3, ground units, sea units;
// row 1: ground units, ranged units, units of flag 27, air units, citizens.
struct ZVCPASGUMPEnemyCounters {
    uint32_t mRows[2][5] = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
};
ZVCPASGUMPEnemyCounters ZVCPCountMechEnemies(const ZVCPAttackSubGroup& s);

// The best-scored enemy of the base screen (with the power's target set
// when asked) becomes the aim (tile and unit); its score is the result (0
// with none).
class ZVCPASGUProphetCalamityAnalyzerEnemyPickBase : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    ZVCPASGUProphetCalamityAnalyzerEnemyPickBase(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID,
                                                  bool useUnitSet, float threshold)
        : ZVCPASGUProphetCalamityAnalyzerBase(caster, powerID, calamityID), mThreshold(threshold),
          mUseUnitSet(useUnitSet)
    {
    }
    ZVComplexUnit* FindTarget() override;
    virtual float FindBestEnemy();
    // The rating of an enemy; 0 where the power cannot be cast at it.
    virtual float ScoreEnemy(const ZVComplexUnit& unit) = 0;

    // The least total worth casting.
    float mThreshold;

protected:
    bool mUseUnitSet;
};

class ZVCPASGUProphetCalamityAnalyzerTimeWarp : public ZVCPASGUProphetCalamityAnalyzerEnemyPickBase {
public:
    ZVCPASGUProphetCalamityAnalyzerTimeWarp(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerEnemyPickBase(caster, powerID, calamityID, true, 0.5f)
    {
    }
    // More than two enemies, or no more units than enemies.
    bool ShouldEvaluate() override;
    float Evaluate() override;
    float ScoreEnemy(const ZVComplexUnit& unit) override;
};

// What the teleport and the shield battery share: an enemy, then a friend
// of the sub-group for it; a passing total makes the friend the target
// (the aim's tile stays the enemy's).
class ZVCPASGUProphetCalamityAnalyzerFriendPickBase : public ZVCPASGUProphetCalamityAnalyzerEnemyPickBase {
public:
    using ZVCPASGUProphetCalamityAnalyzerEnemyPickBase::ZVCPASGUProphetCalamityAnalyzerEnemyPickBase;
    void Reset() override;
    // The best-scored candidate friend becomes the friend; its score is
    // the result (0 without a target or a candidate).
    virtual float FindBestFriend();
    virtual bool IsFriendCandidate(const ZVComplexUnit& friendUnit, const ZVCPAttackSubGroupUnit& member) = 0;
    virtual float ScoreFriend(const ZVComplexUnit& friendUnit) = 0;
    ZVComplexUnit* GetFriendUnit() const;

    uint32_t mFriendUnitID = 0;

protected:
    // r drawn in [low, low + span); the enemy pick, then the friend pick.
    float EvaluatePair(float low, float span, float friendWeight);
};

class ZVCPASGUProphetCalamityAnalyzerTeleport : public ZVCPASGUProphetCalamityAnalyzerFriendPickBase {
public:
    ZVCPASGUProphetCalamityAnalyzerTeleport(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerFriendPickBase(caster, powerID, calamityID, false, 0.8f)
    {
    }
    bool ShouldEvaluate() override;
    float Evaluate() override;
    float ScoreEnemy(const ZVComplexUnit& unit) override;
    // A living, placed, visible unit that can hurt the target, is not yet
    // within its reach of it, is bold (first trait 0.5 or more), no close
    // fighter (flag 23) nor family 27, has an attack and may stand by it.
    bool IsFriendCandidate(const ZVComplexUnit& friendUnit, const ZVCPAttackSubGroupUnit& member) override;
    float ScoreFriend(const ZVComplexUnit& friendUnit) override;
    // The friend may stand on the aim's tile, or a place is found around
    // it within the calamity's radius.
    bool CanPlaceNear(const ZVComplexUnit& friendUnit) const;
};

class ZVCPASGUProphetCalamityAnalyzerShieldBattery : public ZVCPASGUProphetCalamityAnalyzerFriendPickBase {
public:
    ZVCPASGUProphetCalamityAnalyzerShieldBattery(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerFriendPickBase(caster, powerID, calamityID, false, 0.05f)
    {
    }
    float Evaluate() override;
    float ScoreEnemy(const ZVComplexUnit& unit) override;
    bool IsFriendCandidate(const ZVComplexUnit& friendUnit, const ZVCPAttackSubGroupUnit& member) override;
    float ScoreFriend(const ZVComplexUnit& friendUnit) override;
};

// The nano virus and the inferno: the least crowded splash target first
// (then, with none, the nearest ranged or special unit).
class ZVCPASGUProphetCalamityAnalyzerSplashPickBase : public ZVCPASGUProphetAreaAnalyzerBase {
public:
    ZVCPASGUProphetCalamityAnalyzerSplashPickBase(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID,
                                                   float threshold)
        : ZVCPASGUProphetAreaAnalyzerBase(caster, powerID, calamityID), mThreshold(threshold)
    {
    }
    ZVComplexUnit* FindTarget() override;
    bool ShouldEvaluateKind() override { return true; }

    float mThreshold;
};

class ZVCPASGUProphetCalamityAnalyzerNanoVirus : public ZVCPASGUProphetCalamityAnalyzerSplashPickBase {
public:
    ZVCPASGUProphetCalamityAnalyzerNanoVirus(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerSplashPickBase(caster, powerID, calamityID, 0.35f)
    {
    }
    bool ShouldEvaluate() override;
    float Evaluate() override;
};

class ZVCPASGUProphetCalamityAnalyzerInferno : public ZVCPASGUProphetCalamityAnalyzerSplashPickBase {
public:
    ZVCPASGUProphetCalamityAnalyzerInferno(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID)
        : ZVCPASGUProphetCalamityAnalyzerSplashPickBase(caster, powerID, calamityID, 0.45f)
    {
    }
    bool ShouldEvaluate() override;
    float Evaluate() override;
};

class ZVCPASGUProphetCalamityAnalyzerAntiMatterStorm : public ZVCPASGUProphetAreaAnalyzerBase {
public:
    using ZVCPASGUProphetAreaAnalyzerBase::ZVCPASGUProphetAreaAnalyzerBase;
    bool ShouldEvaluate() override;
    bool ShouldEvaluateKind() override { return true; }
    float Evaluate() override;
    // The candidate nearest the enemies' centre when castable there, else
    // the first castable from the end.
    ZVComplexUnit* FindTarget() override;

    float mThreshold = 0.5f;
};

// The analyzer of one of the six calamities, or null for another one or
// one the calamity manager does not know (0: the power's node names it).
ZVCPASGUProphetCalamityAnalyzerBase* ZVCPCreateMechProphetAnalyzer(ZVCPASGUProphet* caster, uint32_t powerID,
                                                                  uint32_t calamityID);
