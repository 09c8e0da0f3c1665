#pragma once
// The value record that travels with every request for an attack group:
// the units the group must contain, how its total splits between air, sea
// and land, the counts that gives, and the kind of attack.

#include <cstdint>
#include <memory>
#include <vector>

class ZVCPIntelligencePlayerFile;

// One unit the group must contain: its requirement kind (mKind: 0 counter
// units, 1 units of defending groups, 2 special units, 3 predefined units, 5
// civilisation-power units) and what the unit selector reads of it: the
// bounds of a random count (-1 none), the units asked for, and for kind 3 a
// unit kind (32 any), class (0 none) or AI family (0 none).
class ZVCPUnitRequirement {
public:
    ZVCPUnitRequirement() = default;
    ZVCPUnitRequirement(int32_t kind, int32_t classOrFamily) : mKind(kind), mClassOrFamily(classOrFamily) {}
    ZVCPUnitRequirement(const ZVCPUnitRequirement&) = default;
    ZVCPUnitRequirement& operator=(const ZVCPUnitRequirement&) = default;
    virtual ~ZVCPUnitRequirement() = default;
    bool operator==(const ZVCPUnitRequirement& o) const
    {
        return mKind == o.mKind && mClassOrFamily == o.mClassOrFamily && mMinimumCount == o.mMinimumCount &&
               mMaximumCount == o.mMaximumCount && mCount == o.mCount && mCountCopy == o.mCountCopy &&
               mUnitKind == o.mUnitKind && mUnitClassID == o.mUnitClassID && mWord7 == o.mWord7 &&
               mFamily == o.mFamily;
    }

    int32_t mKind = 0;
    int32_t mClassOrFamily = 0;
    int32_t mMinimumCount = -1;
    int32_t mMaximumCount = -1;
    int32_t mCount = 0;
    int32_t mCountCopy = 0;
    int32_t mUnitKind = 32;
    int32_t mUnitClassID = 0;
    int32_t mWord7 = 23;
    int32_t mFamily = 0;
};

class ZVCPCombatStrategy {
public:
    ZVCPCombatStrategy() = default;
    ZVCPCombatStrategy(const ZVCPCombatStrategy&) = default;
    ZVCPCombatStrategy& operator=(const ZVCPCombatStrategy&) = default;
    virtual ~ZVCPCombatStrategy() = default;

    void Reset() { *this = ZVCPCombatStrategy(); }
    std::unique_ptr<ZVCPCombatStrategy> Clone() const { return std::make_unique<ZVCPCombatStrategy>(*this); }
    void AddRequirement(const ZVCPUnitRequirement& r) { mRequirements.push_back(r); }
    // The unit total split by the weights that count against the opponent's
    // population limit; remainders (and everything, when no weight counts)
    // go to land.
    void DistributeUnitCounts(const ZVCPIntelligencePlayerFile& file);
    // The same against a population limit given directly.
    void DistributeUnitCounts(int32_t populationLimit);

    std::vector<ZVCPUnitRequirement> mRequirements;
    float mAirWeight = 0.0f;
    float mSeaWeight = 0.0f;
    float mLandWeight = 0.0f;
    uint32_t mWordA = 0;
    uint16_t mWordB = 0;
    int32_t mUnitTotal = 0;
    int32_t mUnitTotalUpper = 0;
    int32_t mAirCount = 0;
    int32_t mSeaCount = 0;
    int32_t mLandCount = 0;
    int32_t mKindCode = 0;
    uint8_t mFlag = 1;
};
