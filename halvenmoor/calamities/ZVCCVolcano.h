#pragma once
// The volcano, aimed at a free patch of land: the ground erupts (the
// effects of its unit class's model data 4 and 2) and, once the eruption's
// effect has run its course, the volcano unit rises there, the units
// standing on its footprint pushed out to the nearest free tile of the ring
// around it. The volcano unit throws its lava at points this class picks,
// between the row's two radii from where it stands. When the row's time is
// over the volcano closes (model data 4 and 7) and its unit goes.
//
// Its state is the running calamity's own: the ground height it stands at
// (mHeight), its unit (the target unit) and its time (mElapsedTime).
//
// The unit class's footprint (s tiles), model scale (c) and model data come
// from the class of the row (offset 176), looked up as the calamity needs
// it: without that class the cast is refused.

#include <cstdint>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVUnitClass;

class ZVCCVolcano : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 9;
    // The keys of the volcano class's model data: the eruption's smoke, the
    // eruption (its effect's time is the eruption's) and the closing.
    static constexpr uint32_t kSmokeKey = 4, kEruptionKey = 2, kClosingKey = 7;
    // A lava throw tries this many points for one on the map, then takes
    // the centre.
    static constexpr int kMostLavaTries = 64;

    ZVCalamityClass* Clone() const override { return new ZVCCVolcano(*this); }
    // Record: the volcano's unit class (176), the least and the largest
    // throw distance (192, 196).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    void RestoreMedia(ZVCalamity& calamity) override;
    void PrepareCast(ZVComplexUnit* caster, int32_t x, int32_t y) override;
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override
    {
        calamity.ReplaceUnit(oldUnit, newUnit);
    }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    // (x, y) is the target point's tile: the footprint of s x s tiles
    // around it must be on the map, off the mesh's edge and placeable for
    // the player (the caster's owner, else player 0).
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x,
                       int32_t y) const override;

    // Where a lava throw from the centre lands: a point at a random angle
    // and a distance between the two radii whose tile is on the map, its
    // height the tile's; after kMostLavaTries misses, the centre itself.
    void PickLavaTarget(const GE3DPoint& center, GE3DPoint& out) const;

    // The footprint's reference tile and lowest tile height for a point
    // (the ceiling of the point for an even footprint, else its nearest
    // tile); false when no tile of it is on the map.
    static bool LowestFootprintHeight(int32_t size, float x, float y, float& out);
    // The units on the footprint of the class at tile (tx, ty) that may be
    // pushed go to the nearest free tile of the ring around it; the others
    // stay.
    static void PushUnitsOutOfFootprint(const ZVUnitClass& unitClass, int32_t tx, int32_t ty,
                                        const ZVComplexUnit* volcano);

    const ZVUnitClass* VolcanoClass() const;
    // The eruption's time (ms): the key-2 effect's, 0 without one.
    uint32_t EruptionTimeMs() const;
    bool CreateVolcanoUnit(ZVCalamity& calamity) const;

    int32_t mUnitClassId = 0;
    float mInnerRadius = 0.0f;
    float mOuterRadius = 0.0f;
};
