#pragma once
// The special-operations unit: a military magician that counts as badly
// hurt at half its hit points, keeps away only as any member does, and
// plants building bombs: on a wonder when the targets hold one (the
// farthest castable first), else on the best-rated building, with more
// weight in the enemy's most valuable town. After one bomb order the
// sub-group's fourth shared timer holds every bomb of the sub-group for the
// owner's cool-down.

#include <cstdint>

#include "halvenmoor/ai/tactics/ZVCPASGUPAnalyzers.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"

inline constexpr uint32_t kzvcpBehaviourSpecialOps = 12;

class ZVCPASGUSpecialOps : public ZVCPASGUMilitaryMagician {
public:
    ZVCPASGUSpecialOps(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    // 6: down to half its hit points and under attack; others as the
    // military magician.
    bool TestCondition(int32_t code, uint32_t now) override;
    // Any member's rule (no caster's keeping away).
    bool IsEnergyUnitUnderAttack() override { return ZVCPAttackSubGroupUnit::IsEnergyUnitUnderAttack(); }
    bool IsWoundedUnderAttack(float threshold) const override
    {
        return ZVCPAttackSubGroupUnit::IsWoundedUnderAttack(threshold);
    }
    // Calamities 1 and 25 (the calamity taken from the power's node when
    // 0): the building bomb; others as the military magician's factory.
    ZVCPASGUProphetCalamityAnalyzerBase* CreateCalamityAnalyzer(uint32_t powerNodeID, uint32_t calamityID) override;
};

// The special-operations unit's screens of buildings and wonders.
class ZVCPASGUSOPCTargetIsUnitSetScreenOnlyBuildings : public ZVCPASGUPCTargetIsUnitSetScreenOnlyBuildings {
public:
    using ZVCPASGUPCTargetIsUnitSetScreenOnlyBuildings::ZVCPASGUPCTargetIsUnitSetScreenOnlyBuildings;
};
class ZVCPASGUSOPCTargetIsUnitSetScreenOnlyWonders : public ZVCPASGUPCTargetIsUnitSetScreenOnlyWonders {
public:
    using ZVCPASGUPCTargetIsUnitSetScreenOnlyWonders::ZVCPASGUPCTargetIsUnitSetScreenOnlyWonders;
};

class ZVCPASGUProphetCalamityAnalyzerBuildingBomb : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    // Built on the fourth shared timer with the owner's long cool-down.
    ZVCPASGUProphetCalamityAnalyzerBuildingBomb(ZVCPASGUProphet* caster, uint32_t powerID, uint32_t calamityID);
    // A building among the targets (and, with fewer targets than units,
    // at least one target or the caster hurt below 35 %).
    bool ShouldEvaluate() override;
    float Evaluate() override;
    // The target (wonders first, the farthest first; else the best-rated
    // castable building) becomes the aim; best is its rating (0 with none).
    virtual ZVComplexUnit* FindBestEnemy(float& best);
    virtual float ScoreEnemy(const ZVCPASTargetUnit* record);

    // The least total a bomb is worth casting at.
    float mThreshold = 0.5f;
};
