#pragma once
// Boiling oil, aimed at a location: its caster (a building) lets out a unit
// of the row's class that walks to the target. Once it is within reach of
// the target (0.2 tiles, or 1.4 when it heads for a building standing on
// the target tile) it pours: every unit around it of an owner the scald's
// row (table id 37) takes, and of the row's unit set, gets a scald cast by
// the oil unit, and the oil unit dies. Without a caster nothing is let out
// and the calamity only runs out its time.

#include <cstdint>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"

class ZVCCBoilingOil : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 22;
    // The unit calamity each victim of the pour gets.
    static constexpr uint32_t kBoilingOilDamageCalamityId = 37;
    static constexpr float kReach = 0.2f, kBuildingReach = 1.4f;

    ZVCalamityClass* Clone() const override { return new ZVCCBoilingOil(*this); }
    // Record: the pour's radius (float 100), the oil unit's class (176).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity&) override { return true; }
    // The pour, when the oil unit is within reach; it dies either way.
    void Finish(ZVCalamity& calamity) override;
    void ReplaceUnit(ZVCalamity&, ZVComplexUnit*, ZVComplexUnit*) override {}
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x,
                       int32_t y) const override;

    // The oil unit at the caster, as the calamity's target unit.
    bool SpawnOilUnit(ZVCalamity& calamity) const;
    // How near the oil unit must come (by whether it heads for a building).
    static float ReachOf(const ZVCalamity& calamity) { return calamity.mBoolPlaceHolder1 != 0 ? kBuildingReach : kReach; }
    // The units the pour scalds, in the order their scalds are queued.
    void CollectVictims(const ZVCalamity& calamity, const ZVComplexUnit& oil, int32_t relation, ZVUnitList& out) const;

    int32_t mUnitClassId = 0;
    float mSplashRadius = 0.0f;
};
