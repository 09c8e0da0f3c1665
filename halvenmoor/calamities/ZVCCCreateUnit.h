#pragma once
// The create-unit calamity: aimed at a location, its first update makes a
// finished unit of the row's class on the target tile for player 0 (nature)
// and moves the units standing on the new unit's footprint off it (on to
// their next waypoint outside it, or on to the free tile of the ring around
// it nearest the footprint's far corner). The unit outlives the calamity.

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"

class ZVUnitClass;

class ZVCCCreateUnit : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 11;
    // The effect the new unit shows as it appears.
    static constexpr uint32_t kAppearEvent = 159;

    ZVCalamityClass* Clone() const override { return new ZVCCCreateUnit(*this); }
    // Record: the class of the unit (176).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity&) override { return true; }
    void ReplaceUnit(ZVCalamity&, ZVComplexUnit*, ZVComplexUnit*) override {}
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool CreateCalamityUnit(ZVCalamity& calamity) const;
    // Alive, and of a kind that may be pushed aside (a kind-1 class only
    // when it moves).
    static bool IsPushable(const ZVComplexUnit& unit);
    // The unit set down on the last tile of the list that is on the map,
    // empty and open to it; false, and the unit where it was, when none is.
    static bool MoveToLastFreeTile(ZVComplexUnit& unit, const ZVTileList& tiles);
    static void PushUnitsOffSite(const ZVUnitClass& unitClass, int32_t x, int32_t y, const ZVComplexUnit* made);

    int32_t mUnitClassId = 0;
};
