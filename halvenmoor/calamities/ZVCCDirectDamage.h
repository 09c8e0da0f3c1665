#pragma once
// Two unit calamities that act once, when their time has run out: direct
// damage takes a share of the target's maximum hit points (a caster must be
// hostile to the target and alive); conversion hands the living target over
// to the casting player. While they charge the target shows the calamity's
// effect; either ends early when its caster or target dies.

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCDirectDamage : public ZVUnitCalamityClass {
public:
    static constexpr int32_t kKind = 19;

    ZVCalamityClass* Clone() const override { return new ZVCCDirectDamage(*this); }
    // Record: the damage in percent of the target's maximum (180).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* unit) const override;

    int32_t mDamagePercent = 0;
};

class ZVCCConversion : public ZVUnitCalamityClass {
public:
    static constexpr int32_t kKind = 6;

    ZVCalamityClass* Clone() const override { return new ZVCCConversion(*this); }
    bool Start(ZVCalamity& calamity) override;
    // Its charging sound stops.
    void Finish(ZVCalamity& calamity) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* unit) const override;
};
