#pragma once
// The artillery barrage, aimed at a location: its caster is in barrage
// mode (status bit 11) for the calamity's time, then hands over to the
// follow-up sweep (table id 79) at the same place. A caster that dies or
// leaves barrage mode (the cancel order clears the bit) ends it without the
// follow-up. A barrage needs a caster: without one it is refused.

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCArtilleryBarage : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 32;
    static constexpr uint32_t kBarrageFlag = 11;
    static constexpr uint32_t kFollowUpId = 79;

    ZVCalamityClass* Clone() const override { return new ZVCCArtilleryBarage(*this); }
    // Record: the barrage factor (float 100), handed to each calamity.
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    float GetAreaRadius() const override;
    // A loaded barrage puts its caster in barrage mode again.
    void Restore(ZVCalamity& calamity) override;
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override
    {
        calamity.ReplaceUnit(oldUnit, newUnit);
    }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x,
                       int32_t y) const override;

    float mBarrageFactor = 0.0f;
};
