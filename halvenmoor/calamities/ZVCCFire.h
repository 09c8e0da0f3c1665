#pragma once
// Fire: aimed at a unit. Some fires (ids 62 and 88) burn a fuse of three
// seconds first; then the target ignites (it takes a share of its maximum
// hit points) and becomes the first member of the calamity's contagion
// group, whose functor burns its members step by step and spreads among
// friends near the calamity's target. Units carried inside another unit
// neither burn nor take damage. The fire runs on for its time even when
// nothing burns any more.

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"

class ZVCCFire : public ZVUnitCalamityClass {
public:
    static constexpr int32_t kKind = 10;
    static constexpr float kFuseMs = 3000.0f;

    ZVCalamityClass* Clone() const override { return new ZVCCFire(*this); }
    // Record: area radius and spread radius (float 100), chance a second
    // (float 104), ignition damage percent (184), damage a step (188), step
    // time (192).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    ZVContagionFunctor* GetContagionFunctor() const override { return mContagionFunctor.Get(); }
    void InitializeCalamity(ZVCalamity& calamity) override { calamity.mBoolPlaceHolder1 = 0; }
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    void Cancel(ZVCalamity& calamity) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;
    float GetAreaRadius() const override { return mFireRadius; }
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* unit) const override;
    bool IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const override;

    float mIgnitionDelay = 0.0f;
    float mFireRadius = 0.0f;
    ZVFunctorSlot<ZVFireFunctor> mContagionFunctor;
};
