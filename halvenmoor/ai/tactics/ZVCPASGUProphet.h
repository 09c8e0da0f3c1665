#pragma once
// The caster member: in place of fighting it lets one analyzer per power of
// its class rate the situation and casts the best-rated power (a running
// cast is replaced only by a power rated more than 2.59 times as high),
// steps away from the point of its own cast, and keeps away from enemies
// it cannot hurt.
//
// The analyzers themselves live in ZVCPASGUPAnalyzers.h.

#include <cstdint>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"

class ZVCalamityClass;
class ZVUGCastCalamity;
class ZVUnitSet;

inline constexpr uint32_t kzvcpBehaviourProphet = 8;

class ZVCPASGUProphet;

// What one power of a caster would do now: where (tile and unit) and how
// well (score); its cost, cool-down and the sub-group's shared timer it
// uses (0 none, 1 to 4). The target unit is held by id and looked up again
// when used, so a unit that left the game is simply not found.
class ZVCPASGUProphetCalamityAnalyzerBase {
public:
    // A calamity id of 0 takes the id the power's node records.
    ZVCPASGUProphetCalamityAnalyzerBase(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID);
    virtual ~ZVCPASGUProphetCalamityAnalyzerBase() = default;

    virtual bool PrepareSelfCast() { return false; }
    // The value times the caster's mana over the cost, within 0.25 to 2.
    virtual float ScaleByMana(float value) const;
    // Mana enough and the shared timer passed.
    virtual bool CanCastNow() const;
    virtual void Reset();
    // The nearest screened target (no aim set).
    virtual ZVComplexUnit* FindTarget();
    virtual bool ShouldEvaluate() { return true; }
    virtual bool AcceptsTargetUnit(const ZVComplexUnit&) const { return true; }
    // Rates the situation into the score, the aim tile and the target unit.
    virtual float Evaluate() = 0;
    virtual void Refresh() {}
    // The power is available to the owner (true without a node).
    virtual bool IsPowerAvailable() const;

    // The caster's unit, sub-group and the calamity's cast test at the unit
    // (at its tile, aimed at it).
    ZVComplexUnit* GetCasterUnit() const;
    ZVCPAttackSubGroup* GetSubGroup() const;
    bool IsCastableAt(const ZVComplexUnit& unit) const;
    bool IsCastableAtTile(int32_t x, int32_t y, const ZVComplexUnit* target) const;
    // The class is a member of the power's target set (every class without one).
    bool IsInTargetSet(const ZVComplexUnit& unit) const;
    // Aims at the unit (or clears the aim's unit with null).
    void SetTargetUnit(const ZVComplexUnit* unit);
    ZVComplexUnit* GetTargetUnit() const;
    void ReleaseTargetUnit() { mTargetUnitID = 0; }

    int32_t mTargetTileX = 0;
    int32_t mTargetTileY = 0;
    ZVCPASGUProphet* mCaster = nullptr;
    const ZVCalamityClass* mCalamityClass = nullptr;
    const ZVUnitSet* mTargetUnitSet = nullptr;
    uint32_t mPowerID = 0;
    uint32_t mCalamityID = 0;
    float mScore = 0.0f;
    int32_t mPowerCost = 0;
    uint32_t mCooldown = 0;
    uint32_t mCooldownSlot = 0;
    uint8_t mRejected = 0;
    uint8_t mNoUnitTarget = 0;
    uint8_t mOwnTargetTest = 0;
    uint32_t mTargetUnitID = 0;
};

class ZVCPASGUProphet : public ZVCPAttackSubGroupUnit {
public:
    ZVCPASGUProphet(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    ~ZVCPASGUProphet() override;

    // In place of attacking: the cast driver.
    void AttackBestTarget(uint32_t now) override { TryCastCalamity(now); }
    // 300 casts (and gets a deadline 10 to 20 seconds on); others as the
    // base.
    void SetAction(uint32_t code, uint32_t now) override;
    // 1: the current cast is still valid; others as the base.
    bool TestCondition(int32_t code, uint32_t now) override;
    void Think(uint32_t now) override;
    // Some analyzer could use its power on the unit, else the base answer.
    bool CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const override;
    bool IsEnergyUnitUnderAttack() override;

    // The analyzers again from the class's powers (only when none are held).
    virtual void BuildAnalyzers();
    // The analyzer of a power, or null for a calamity it does not know.
    virtual ZVCPASGUProphetCalamityAnalyzerBase* CreateCalamityAnalyzer(uint32_t powerNodeID, uint32_t calamityID);
    // The goal (the current goal when null) is a cast its class still
    // allows at its tile.
    virtual bool IsCastStillValid(const ZVUGCastCalamity* goal) const;
    // Away from the point of its own cast: 4 to 12 tiles, 13 tries to
    // land in the path-area group it stands in.
    virtual void Scatter();
    // Whether it decided on a cast (true even when the goal was refused).
    bool TryCastCalamity(uint32_t now);

    // Takes the analyzer (owned).
    void AddAnalyzer(ZVCPASGUProphetCalamityAnalyzerBase* analyzer) { mAnalyzers.push_back(analyzer); }
    const std::vector<ZVCPASGUProphetCalamityAnalyzerBase*>& GetAnalyzers() const { return mAnalyzers; }

    // The analyzers' changing fields in list order: calamity id, score, aim
    // tile, target unit id and rejected flag. A read keeps them until the
    // analyzers are built again, which take them when the calamity ids
    // match in order (a kept list is written back as it was read).
    void VisitKindRecord(ZVArchive& a) override;

    struct AnalyzerRecord {
        uint32_t mCalamityID = 0;
        float mScore = 0.0f;
        int32_t mTargetTileX = 0;
        int32_t mTargetTileY = 0;
        uint32_t mTargetUnitID = 0;
        uint8_t mRejected = 0;
    };

protected:
    std::vector<ZVCPASGUProphetCalamityAnalyzerBase*> mAnalyzers;
    std::vector<AnalyzerRecord> mLoadedAnalyzers;
};

// The post-calamity flight of a computer player's unit: when one of its
// attack sub-groups holds the unit with caster tactics, the caster
// scatters away from its cast. True when that gave the unit an order (its
// state left the flight); false leaves it to go idle.
bool ZVCPScatterCaster(ZVComplexUnit& unit);

// Caps of a caster's saved analyzers.
inline constexpr uint32_t kzvcpMaxAnalyzers = 256;

inline constexpr uint32_t kzvcpBehaviourHero = 9;
inline constexpr uint32_t kzvcpBehaviourMilitaryMagician = 14;

// A caster that fights when it casts nothing, and keeps away early when
// badly hurt with an enemy that can hurt it near.
class ZVCPASGUHero : public ZVCPASGUProphet {
public:
    ZVCPASGUHero(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    void AttackBestTarget(uint32_t now) override { TryCastOrFight(now); }
    bool IsWoundedUnderAttack(float threshold) const override;
    // 1: a running cast still valid, else the target alive.
    bool TestCondition(int32_t code, uint32_t now) override;
    bool IsEnergyUnitUnderAttack() override { return IsThreatenedWhileHurt(); }
    // A cast when one is decided, else the ordinary attack for a class that
    // can attack (has the attack state).
    bool TryCastOrFight(uint32_t now);
    // Below a quarter of its hit points with an enemy near that can hurt
    // it (within 7 tiles, or twice its range in squared tiles).
    bool IsThreatenedWhileHurt() const;
};

// A caster that casts or fights with the base's retreat and support
// states.
class ZVCPASGUMilitaryMagician : public ZVCPASGUProphet {
public:
    ZVCPASGUMilitaryMagician(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    void AttackBestTarget(uint32_t now) override { TryCastOrFight(now); }
    // 1: a valid cast or a live target; others as the prophet.
    bool TestCondition(int32_t code, uint32_t now) override;
    void Think(uint32_t now) override;
    bool TryCastOrFight(uint32_t now);
};
