#pragma once
// The calamity that hands its caster a goal at the target location: for
// table id 76 an attack on the ground there (behind the goals it has
// queued); any other id only lasts its duration. Its first float parameter
// is the area the interface shows (for id 76 the half diagonal of the
// square of that half side).

#include <array>

#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCUnitGoalAtLocation : public ZVLocationCalamityClass {
public:
    static constexpr uint32_t kGroundAttackId = 76;

    ZVCalamityClass* Clone() const override { return new ZVCCUnitGoalAtLocation(*this); }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    float GetAreaRadius() const override;
    bool Start(ZVCalamity& calamity) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;
    // Its sounds stop.
    void Finish(ZVCalamity& calamity) override;

    std::array<float, 5> mFloatValues{};
};
