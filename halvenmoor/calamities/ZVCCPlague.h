#pragma once
// The plague: aimed at a unit, which becomes the first member of the
// calamity's contagion group as the calamity is made. The group's functor
// damages its members step by step (resources lose their amount instead)
// and spreads the plague once a second to units nearby, hostile ones too.
// The group ends with the calamity's time.

#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"

class ZVCCPlague : public ZVUnitCalamityClass {
public:
    static constexpr int32_t kKind = 7;

    ZVCalamityClass* Clone() const override { return new ZVCCPlague(*this); }
    // Record: spread radius (float 100), chance a second (float 104), damage
    // a step (180), step time (184), most infections (188).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    ZVContagionFunctor* GetContagionFunctor() const override { return mContagionFunctor.Get(); }
    void InitializeCalamity(ZVCalamity& calamity) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override
    {
        EndEffectsAndSounds(calamity, true);
        DestroyContagionGroup(calamity);
    }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* unit) const override;
    bool IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const override;

    ZVFunctorSlot<ZVPlagueFunctor> mContagionFunctor;
};

// Whether the calamity's contagion group holds the unit.
bool ZVContagionGroupHolds(const ZVCalamity& calamity, const ZVComplexUnit& unit);
