#pragma once
// What an attack sub-group knows of its own units at its last count: the
// sums of their attack, range, speed, class value and hit points, how many
// are engaged, and how many heal. The sub-group counts again whenever its
// members change; the casters alone are counted again after a caster
// changes.

#include <cstdint>
#include <vector>

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVCPAttackSubGroupUnit;

// The calamities whose casters the statistics count as healers.
inline constexpr int32_t kzvcpHealerCalamityA = 35;
inline constexpr int32_t kzvcpHealerCalamityB = 101;

struct ZVCPASGStats {
    float mAttackTotal = 0.0f;
    float mRangeTotal = 0.0f;
    float mSpeedTotal = 0.0f;
    int32_t mClassValueTotal = 0;
    int32_t mEngagedCount = 0;
    int32_t mHitPointsTotal = 0;
    int32_t mSpareA = 0;
    int32_t mMaxHitPointsTotal = 0;
    int32_t mUnitCount = 0;
    int32_t mSpareB = 0;
    int32_t mSpareC = 0;
    int32_t mFlag23Count = 0;
    int32_t mHealerCount = 0;

    // Every field from zero: the unit count is the list's length, and each
    // member's unit (from the last member to the first) is added.
    void Recount(const std::vector<ZVCPAttackSubGroupUnit*>& members);
    // Only the flag-23 and healer counts, from zero.
    void RecountHealers(const std::vector<ZVCPAttackSubGroupUnit*>& members);
    void Add(const ZVComplexUnit& unit);

    // Whether the unit heals: its class has flag 10 and calamity 35 or 101
    // affects it, or its main goal casts one of them.
    static bool IsHealer(const ZVComplexUnit& unit);

    // The thirteen fields in order (floats must be finite).
    void Visit(ZVArchive& a);
    void GetChecksum(ESChecksum& checksum);
    bool operator==(const ZVCPASGStats& o) const;

private:
    void AddHealerPart(const ZVComplexUnit& unit);
};
