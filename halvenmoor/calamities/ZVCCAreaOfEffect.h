#pragma once
// The area-of-effect calamities, aimed at a location.
//
// The one-time kind puts, once, every qualifying unit of its area into the
// calamity's contagion group, whose functor does the calamity id's one
// thing to each unit as it joins and undoes it as it leaves (when the
// calamity ends). Some ids act through the caster as well: id 65 speeds
// the caster up and down again over the calamity's time and strikes the
// units around it a quarter of the way through; id 100 makes a unit at the
// target and strikes the area once that unit has fallen; id 43 strikes a
// unit of the caster's own at once.
//
// The continuous kind keeps its group up to date for its whole time: for
// ids 56, 57 and 107 a carrier unit made at the target drifts with the
// wind, units that come within its radius join and units that leave it are
// dropped; id 40 stays at the target and only gains units.
//
// A row whose values would divide by zero or whose square spans more than
// 256 tiles builds no class (RefuseRecord names why).

#include <cstdint>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"

class ZVContagionHelper;

class ZVCCOneTimeAreaOfEffect : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 17;
    // The event the unit struck by id 43 shows.
    static constexpr uint32_t kStrikeEvent = 45;
    // The caster's flag while id 65 speeds it up.
    static constexpr uint32_t kSpeedUpFlag = 6;

    ZVCalamityClass* Clone() const override { return new ZVCCOneTimeAreaOfEffect(*this); }
    // Record: first value (float 100), radius (float 108), second value
    // (float 112), unit class (176), half-size n (180), calamity value (184).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    const char* RefuseRecord(const ZVCalamityTableRecord& record) const override;
    bool Start(ZVCalamity& calamity) override;
    bool GetRecordsAffliction() const override { return mType != 79; }
    void Finish(ZVCalamity& calamity) override;
    float GetAreaRadius() const override;
    ZVContagionFunctor* GetContagionFunctor() const override { return mContagionFunctor.Get(); }
    bool IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const override;
    bool ChecksTargetRelation() const override;
    void InitializeCalamity(ZVCalamity& calamity) override
    {
        calamity.mBoolPlaceHolder1 = 0;
        calamity.mBoolPlaceHolder2 = 0;
    }
    void ReplaceUnit(ZVCalamity&, ZVComplexUnit*, ZVComplexUnit*) override {}
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x,
                       int32_t y) const override;

    // The map's tiles of the square of half-size n around the point's tile
    // (without those where an immunity holds for the calamity's player when
    // the row is blocked by immunity).
    void CollectAffectedTiles(const ZVCalamity& calamity, const GE3DPoint& point, uint32_t halfSize,
                              ZVTileList& tiles) const;
    // The units of the id's area of radius r around the point.
    void CollectAffectedUnits(const ZVCalamity& calamity, const GE3DPoint& point, float r, ZVUnitList& units) const;
    // The one application: the qualifying units join the group.
    void ApplyToArea(ZVCalamity& calamity) const;
    // Whether the unit's owner is one the calamity takes in.
    bool AcceptsOwner(const ZVCalamity& calamity, const ZVComplexUnit& unit) const;
    // The unit's class is in the row's unit set and may be targeted.
    bool QualifiesClass(const ZVComplexUnit& unit) const;
    // Members not in the list leave (not for id 40), then qualifying units
    // of the list join.
    void UpdateAffectedUnits(ZVContagionHelper& helper, const ZVUnitList& units) const;

    float mPrimaryValue = 0.0f;
    float mAreaRadius = 0.0f;
    float mSecondaryValue = 0.0f;
    int32_t mApplyDelay = 0; // ms
    int32_t mCalamityValue = 0;
    uint32_t mHalfSizeInTiles = 0;
    int32_t mUnitClassId = 0;
    ZVFunctorSlot<ZVAEOneTimeFunctor> mContagionFunctor;

protected:
    static ZVContagionHelper* HelperOf(const ZVCalamity& calamity);
    // A finished unit of the class for the calamity's player at the point.
    ZVComplexUnit* MakeUnitAt(const ZVCalamity& calamity, const GE3DPoint& point) const;
    void ApplyCasterSpeed(ZVCalamity& calamity) const;
    // The sweep: a shot of the caster at a random point of every tile of
    // the square, in shuffled order. The barrage: shots at points of a grid
    // over the area, as many as the first value (rounded), shuffled.
    void FireSweep(ZVCalamity& calamity, ZVComplexUnit& caster) const;
    void FireBarrage(ZVCalamity& calamity, ZVComplexUnit& caster) const;
};

class ZVCCContinuousAreaOfEffect : public ZVCCOneTimeAreaOfEffect {
public:
    static constexpr int32_t kKind = 16;
    // Map units the carrier drifts a millisecond for a wind of 1.
    static constexpr float kDriftRate = 0.000125f;

    ZVCalamityClass* Clone() const override { return new ZVCCContinuousAreaOfEffect(*this); }
    // Record: first value of id 40 (float 100), radius (float 108), carrier
    // class (176), calamity value (184), second value (188), damage scaled
    // by attack (flag 204).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    const char* RefuseRecord(const ZVCalamityTableRecord& record) const override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    float GetAreaRadius() const override { return mContinuousRadius; }
    ZVContagionFunctor* GetContagionFunctor() const override
    {
        return mType == 40 ? static_cast<ZVContagionFunctor*>(mContagionFunctor.Get()) : mAreaFunctor.Get();
    }
    void InitializeCalamity(ZVCalamity&) override {}
    int32_t Update(ZVCalamity& calamity, float dt) override;
    // Whether the id's area is carried by a drifting unit.
    bool HasCarrier() const { return mType == 56 || mType == 57 || mType == 107; }
    // The carrier moves with the wind for dt ms.
    static void DriftWithWind(ZVComplexUnit& carrier, float dt);

    float mContinuousRadius = 0.0f;
    ZVFunctorSlot<ZVAreaEffectFunctor> mAreaFunctor;
};
