#pragma once
// The hurricane, aimed at a location: a carrier unit of the row's class is
// made at the target on the first update and the storm follows it. Every
// strike interval the enemy units around the carrier may be struck (each
// with the row's hit chance, drawn from the lock-step generator) and take
// the interval's damage. Id 4 reaches submerged boats but not those at the
// surface; ids 39, 42 and 102 the reverse; other ids strike nothing. When
// its time has run the carrier is killed.
//
// The meteorology calamity is a hurricane whose carrier also carries an
// area-effect zone (the row's template), so that the zone's weather travels
// with it.
//
// A row whose strike interval (184) is 0 builds no class.

#include <cstdint>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCHurricane : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 4;

    ZVCalamityClass* Clone() const override { return new ZVCCHurricane(*this); }
    // Record: reach (float 100), carrier class (176), damage an interval
    // (180), interval (184, ms), map margin (188), hit chance in percent
    // (192), water targets only (flag 205).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    const char* RefuseRecord(const ZVCalamityTableRecord& record) const override;
    bool Start(ZVCalamity&) override { return true; }
    void Finish(ZVCalamity& calamity) override;
    float GetAreaRadius() const override { return 2.0f * mRadius; }
    void InitializeCalamity(ZVCalamity& calamity) override { calamity.mIntegerPlaceHolder1 = 0; }
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override
    {
        calamity.ReplaceUnit(oldUnit, newUnit);
    }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    // The storm is heard while its carrier exists.
    void RestoreMedia(ZVCalamity& calamity) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x,
                       int32_t y) const override;

    // The strike on one unit within reach of the carrier.
    virtual void StrikeUnit(ZVCalamity& calamity, ZVComplexUnit& unit, const ZVComplexUnit& carrier,
                            int32_t damage) const;
    // The carrier at the target, as the calamity's target unit; false when
    // none could be made (it is tried again on the next update).
    virtual bool CreateCarrier(ZVCalamity& calamity);
    // Whether the storm of this id may strike the unit (by where it is).
    bool StrikesUnitOfId(const ZVComplexUnit& unit) const;

    float mRadius = 0.0f;
    float mHitChance = 0.0f;
    int32_t mDamagePerInterval = 0;
    uint32_t mDamageInterval = 0;
    uint32_t mMapMargin = 0;
    int32_t mUnitClassId = 0;
    bool mWaterOnly = false;
};

class ZVCCMeteorology : public ZVCCHurricane {
public:
    static constexpr int32_t kKind = 24;

    ZVCalamityClass* Clone() const override { return new ZVCCMeteorology(*this); }
    // Record: the area-effect template (192), then the hurricane's values.
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    // The carrier takes the template's zone (a loaded game's carrier takes
    // back the one it carries).
    void TargetUnitChanged(ZVCalamity& calamity) override;
    void Restore(ZVCalamity& calamity) override;
    float GetAreaRadius() const override;
    void Finish(ZVCalamity& calamity) override;
    bool CreateCarrier(ZVCalamity& calamity) override;

    int32_t mAreaEffectTemplateId = -1;
};
