#pragma once
// The morale calamity: a second after the cast its target unit is marked
// for the rest of the calamity's time as hardened (it takes a tenth less
// damage) or shaken (it takes six tenths more). The unit keeps the two
// counters its damage rule reads; this kind raises one and lowers it again
// at the end, only once the mark was applied. A unit object replaced
// meanwhile takes the mark with it. The target must be placed and of a
// class in the unit set the record names (offset 228).

#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCMorale : public ZVUnitCalamityClass {
public:
    static constexpr float kApplyDelayMs = 1000.0f;

    ZVCalamityClass* Clone() const override { return new ZVCCMorale(*this); }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    void InitializeCalamity(ZVCalamity& calamity) override;
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* unit) const override;

    // 1: the mark hardens (byte 205); 0: it shakes.
    bool mHardens = false;

private:
    void ApplyMark(ZVComplexUnit* unit) const;
    void RemoveMark(ZVComplexUnit* unit) const;
};
