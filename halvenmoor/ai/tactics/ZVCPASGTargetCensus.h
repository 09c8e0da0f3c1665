#pragma once
// The census of the enemy units on a sub-group's primary target list: their
// summed attack and how many of each broad kind there are. Rebuilt with
// every scan.

#include <cstdint>

class ZVArchive;
class ZVComplexUnit;

struct ZVCPASGTargetCensus {
    float mTotalAttack = 0.0f;
    uint32_t mBuildingCount = 0;
    uint32_t mCategory4BuildingCount = 0;
    uint32_t mGroundCount = 0;
    uint32_t mAttributeBit27Count = 0;
    uint32_t mNavalCount = 0;
    uint32_t mAirCount = 0;
    uint32_t mAirFamily14Or33Count = 0;
    uint32_t mAirFamily33Count = 0;
    uint32_t mCitizenCount = 0;
    uint32_t mNavalArmour7Count = 0;
    uint32_t mRangedCount = 0;
    uint8_t mHasAfflictedUnit = 0;

    void Reset() { *this = ZVCPASGTargetCensus(); }
    // Counts the unit in exactly one of air, water, building, citizen or
    // attribute group, and in the attack sum and the ranged count.
    void AddUnit(const ZVComplexUnit& unit);
    // The fields in record order (a sub-group's record carries them so that
    // a loaded sub-group holds the census of its last scan).
    void Visit(ZVArchive& a);
    bool operator==(const ZVCPASGTargetCensus&) const = default;
};
