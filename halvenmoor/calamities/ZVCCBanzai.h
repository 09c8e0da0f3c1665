#pragma once
// The banzai: a global calamity that acts on its caster. For most of its
// time the caster's weapon countdowns run faster and it moves faster; for
// the last share of the time it is exhausted and slower than before. A
// banzai cast on a unit already under one sends the running one back to
// its first phase and is itself refused.
//
// The bonuses and penalties are kept to whole steps of 2^-20 so that
// taking them off leaves the unit's factors exactly as they were. A caster
// replaced by a unit of another owner ends the banzai at the replacement
// (nothing was given to that unit).

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCBanzai : public ZVGlobalCalamityClass {
public:
    static constexpr int32_t kKind = 21;
    // The caster's status bit while a banzai holds it, and the event its
    // exhaustion shows.
    static constexpr uint32_t kBanzaiFlag = 16;
    static constexpr uint32_t kExhaustedEffect = 163;

    ZVCalamityClass* Clone() const override { return new ZVCCBanzai(*this); }
    // Record: the exhausted share of the time (float 100), the first
    // phase's rate and speed bonuses (104, 108), the second phase's rate and
    // speed penalties (112, 116).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    bool IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const override;
    void InitializeCalamity(ZVCalamity& calamity) override;
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target) const;

    // False: the cast only restarted another banzai.
    bool ApplyToUnit(ZVCalamity& calamity, ZVComplexUnit& unit, bool replacing) const;
    void RemoveFromUnit(ZVCalamity& calamity, ZVComplexUnit& unit) const;
    // A running banzai of this class goes back to its first phase (its own
    // class's values come off and go on again, so they never drift).
    void Restart(ZVCalamity& calamity) const;
    static bool InFirstPhase(const ZVCalamity& calamity) { return calamity.mIntegerPlaceHolder1 == -1; }

    int32_t mDurationMilliseconds = 0;
    float mExhaustionFraction = 0.0f;
    float mFirstRateBonus = 0.0f;
    float mFirstSpeedBonus = 0.0f;
    float mSecondRatePenalty = 0.0f;
    float mSecondSpeedPenalty = 0.0f;
};
