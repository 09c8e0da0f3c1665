/*
 * Sorts units one at a time into broad groups and adds up their attack. The groups are tried in a
 * fixed order and the first match takes the unit, so the movement domain outweighs being a
 * building, and that outweighs the citizen kinds and the class flags.
 */
#include "halvenmoor/ai/tactics/ZVCPASGTargetCensus.h"

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kLandCitizenKind = 6;
constexpr int32_t kSeaCitizenKind = 22;
constexpr int32_t kBuildingTechKind = 4;

} // namespace

void ZVCPASGTargetCensus::AddUnit(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return;
    const uint32_t family = ZVCPIClassFacts::AIFamily(*c);
    if ((c->mMovementDomain & kzvDomainAir) != 0) {
        ++mAirCount;
        // A unit of family 33 raises all three air counts, one of family 14 the first two.
        if (family == 14 || family == 33) ++mAirFamily14Or33Count;
        if (family == 33) ++mAirFamily33Count;
    } else if ((c->mMovementDomain & kzvDomainWater) != 0) {
        ++mNavalCount;
        if (c->mUnitType == 7) ++mNavalArmour7Count;
    } else if (c->IsBuilding()) {
        ++mBuildingCount;
        auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
        const ZVTechTreeNode* node =
            owner != nullptr && owner->GetTechTree() != nullptr ? owner->GetTechTree()->GetNode(c->mTechNodeId) : nullptr;
        // Without a ZVPlayer owner, a tech tree or node data the building keeps its place in
        // mBuildingCount and just misses this narrower count.
        if (node != nullptr && node->mData != nullptr && node->Data().mKind == kBuildingTechKind)
            ++mCategory4BuildingCount;
    } else if (c->mKind == kLandCitizenKind || c->mKind == kSeaCitizenKind) {
        ++mCitizenCount;
        ++mGroundCount;
    } else if (c->mClassFlags.Test(27)) {
        ++mAttributeBit27Count;
    } else if (c->mClassFlags.Test(2) || c->mClassFlags.Test(3)) {
        ++mGroundCount;
    }
    // Reached by each unit that has a class, also one that matched no group. A range of exactly 1
    // does not count as ranged.
    mTotalAttack += unit.GetAttack();
    if (unit.GetRange() > 1.0f) ++mRangedCount;
    // No unit carries a contagion's affliction flags yet.
}

void ZVCPASGTargetCensus::Visit(ZVArchive& a)
{
    a.F32("mTargetCensus.mTotalAttack", mTotalAttack);
    // All eleven counts go under one name, so just their order tells them apart.
    for (uint32_t* count : {&mBuildingCount, &mCategory4BuildingCount, &mGroundCount, &mAttributeBit27Count,
                            &mNavalCount, &mAirCount, &mAirFamily14Or33Count, &mAirFamily33Count, &mCitizenCount,
                            &mNavalArmour7Count, &mRangedCount})
        a.U32("mTargetCensus.mCount", *count);
    a.Bool("mTargetCensus.mHasAfflictedUnit", mHasAfflictedUnit);
}
