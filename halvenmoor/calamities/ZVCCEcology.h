#pragma once
// Ecology, aimed at a location: on its first update a forest is laid out
// in clumps inside the row's rectangle around the target (the tree-clump
// layout, drawn from the lock-step generator), one tree of nature stands on
// each chosen tile, and the trees join the calamity's contagion group, whose
// functor lets them grow for the rest of the calamity: ring by ring from
// the target outwards, each over the growth time. Trees take the kinds of
// the trees nature already owns (1408 and 1409 when it owns none).
//
// A row whose clump count (196) is 0 or whose rectangle spans more than 256
// tiles builds no class.

#include <cstdint>
#include <vector>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVClumps.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"

class ZVContagionHelper;

// The growth of the ecology calamity's trees.
class ZVEcologyFunctor : public ZVContagionFunctor {
public:
    // The trees' resource states.
    static constexpr int32_t kGrown = 0, kPlanted = 1, kGrowing = 2;
    static constexpr uint32_t kGrowthEvent = 28;

    ZVEcologyFunctor(uint32_t growthTime, uint32_t ringCount) : mGrowthTime(growthTime), mRingCount(ringCount) {}
    void Update(float dt, ZVCalamity& calamity) override { (void)TakeSteps(calamity, dt, mGrowthTime); }
    void ApplyToUnit(ZVComplexUnit&, ZVCalamity&) override {}
    void RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void UpdateUnit(ZVComplexUnit& unit, float dt, ZVCalamity& calamity) override;
    // The ring of the tile (the inner rings grow first).
    uint32_t RingOf(int32_t dx, int32_t dy) const;

    uint32_t mGrowthTime;
    uint32_t mRingCount;
};

class ZVCCEcology : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 2;
    static constexpr int32_t kFallbackTreeA = 1408, kFallbackTreeB = 1409;
    static constexpr uint32_t kFallbackTerrain = 3;

    ZVCalamityClass* Clone() const override { return new ZVCCEcology(*this); }
    // Record: clump density (float 100), least and most trees (180, 184),
    // height and width (188, 192), clumps (196).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    const char* RefuseRecord(const ZVCalamityTableRecord& record) const override;
    bool Start(ZVCalamity& calamity) override
    {
        calamity.StartEffects(mEffectRow);
        return true;
    }
    void Finish(ZVCalamity& calamity) override
    {
        EndEffectsAndSounds(calamity, true);
        DestroyContagionGroup(calamity);
    }
    // The growing forest is heard at its ground.
    void RestoreMedia(ZVCalamity& calamity) override { calamity.PlayFirstSound(SoundObject(0), true); }
    float GetAreaRadius() const override { return float(std::max(mForestHeight, mForestWidth)) + 1.0f; }
    ZVContagionFunctor* GetContagionFunctor() const override { return mSpreadFunctor.Get(); }
    void InitializeCalamity(ZVCalamity& calamity) override;
    void ReplaceUnit(ZVCalamity&, ZVComplexUnit*, ZVComplexUnit*) override {}
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x,
                       int32_t y) const override;

    // Units a forest may grow over (or that are gone): not of a class kept
    // out of forests.
    static bool IsUnitAllowed(const ZVComplexUnit& unit);
    // A tile of the square of half-size n around (x, y) is missing or water.
    static bool IsNearWater(int32_t x, int32_t y, int32_t n);
    // The trees planted: the clumps' tiles, each a tree of nature.
    void SeedForest(ZVCalamity& calamity) const;
    // The tile lists the layout works on, from the calamity's corner.
    void PrepareGrids(const ZVCalamity& calamity, ZVClumpGrid& plantable, ZVClumpGrid& blocked) const;
    static void CollectTreeKinds(std::vector<int32_t>& kinds, std::vector<uint32_t>& terrains);
    // A living unit that walks the land (it moves, and is no building):
    // the forest may grow over its ground, and it is let through the trees.
    static bool IsLandWalker(const ZVComplexUnit& unit);
    // The land walkers on the tile that are not forest walkers already
    // take the forest-walking byte and the among-trees status bit.
    static void MarkForestWalkers(int32_t x, int32_t y);
    static constexpr uint32_t kAmongTreesFlag = 3;

    int32_t mMinTrees = 0, mMaxTrees = 0;
    uint32_t mForestHeight = 0, mForestWidth = 0, mClumpCount = 0;
    float mClumpDensity = 0.0f;
    ZVFunctorSlot<ZVEcologyFunctor> mSpreadFunctor;
};
