#pragma once
// Leprosy: aimed at a location. On its first update every unit of the
// square of tiles of half-size n around the target (n = 0: the target's
// tile alone) whose class is in the row's unit set and whose owner the
// row's relation accepts joins the calamity's contagion group at once; it
// does not spread. Its functor damages the members step by step, but never
// below one hit point.

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"

class ZVCCLeprosy : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 8;

    ZVCalamityClass* Clone() const override { return new ZVCCLeprosy(*this); }
    // Record: half-size n (180), damage a step (184), step time (188).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    ZVContagionFunctor* GetContagionFunctor() const override { return mContagionFunctor.Get(); }
    void InitializeCalamity(ZVCalamity& calamity) override { calamity.mBoolPlaceHolder1 = 0; }
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override
    {
        EndEffectsAndSounds(calamity, false);
        DestroyContagionGroup(calamity);
    }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    float GetAreaRadius() const override { return float(mHalfSizeInTiles); }
    bool IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const override;

    uint32_t mHalfSizeInTiles = 0;
    ZVFunctorSlot<ZVLeprosyFunctor> mContagionFunctor;

private:
    void InfectArea(ZVCalamity& calamity) const;
};
