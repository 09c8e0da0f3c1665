#pragma once
// The value record that travels with every request for an attack group:
// the units the group must contain, how its total splits between air, sea
// and land, the counts that gives, and the kind of attack.

#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAGTask.h"

class ZVCPIntelligencePlayerFile;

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
