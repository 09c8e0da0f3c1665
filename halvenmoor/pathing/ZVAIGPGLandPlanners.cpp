#include "halvenmoor/pathing/ZVAIGPGLandPlanners.h"

#include <cmath>
#include <vector>

#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr std::int32_t kWaterKinds[] = {2, 7, 8, 9, 10, 11};
constexpr std::int32_t kWallKind = 13;
constexpr std::int32_t kGateKind = 14;

bool IsWaterKind(std::int32_t kind)
{
    for (std::int32_t k : kWaterKinds)
        if (k == kind) return true;
    return false;
}

// The step scaled by a weight; a weight of exactly 1.0 leaves it.
double Scaled(double cost, float weight) { return weight == 1.0f ? cost : cost * double(weight); }

} // namespace

ZVAIGPGModifierLandAttackSubGroupRoutePlanner::ZVAIGPGModifierLandAttackSubGroupRoutePlanner(
    std::int32_t player, std::int32_t targetPlayer, std::uint16_t startRegion, std::uint16_t endRegion,
    bool restricted, const float weights[kFactorCount])
    : ZVAIGPGModiferUseInfluenceCostsBase(player, targetPlayer, weights), mStartRegion(startRegion),
      mEndRegion(endRegion), mRestricted(restricted ? 1 : 0)
{
}

std::uint32_t ZVAIGPGModifierLandAttackSubGroupRoutePlanner::StepCost(const ZVAIPathSubSector& from,
                                                                      const ZVAIPathSubSector& to)
{
    const ZVAIPathSector* a = from.mSector;
    const ZVAIPathSector* b = to.mSector;
    if (a == nullptr || b == nullptr || a->mXIndex == b->mXIndex || a->mYIndex == b->mYIndex) return 10;
    return 14;
}

std::uint32_t ZVAIGPGModifierLandAttackSubGroupRoutePlanner::GetEdgeCost(const ZVAIPathSubSector* from,
                                                                          const ZVAIPathSubSector* to)
{
    if (from == nullptr || to == nullptr) return 10;
    double cost = double(ZVAIAStarPathGraphGoal::SectorStepCost(*from, *to));
    if (to->mKind == 4)
        cost = Scaled(cost, mCostFactors[0]);
    else if (IsWaterKind(to->mKind))
        cost = Scaled(cost, mCostFactors[1]);
    else if (to->mKind == 3)
        cost = Scaled(cost, mCostFactors[5]);
    if (to->mKind == kGateKind) cost += double(kGateCost) * double(mCostFactors[2]);
    if (to->mKind == kWallKind) {
        std::uint32_t wall = kHostileWallCost;
        if (const ZVAITerrainView* map = gPathManager.GetTerrainView())
            if (const ZVComplexUnit* piece = to->GetBlockingUnit(*map))
                if (piece->GetOwner() != nullptr && std::int32_t(piece->GetOwner()->GetPlayerNumber()) == mPlayerNumber)
                    wall = kOwnWallCost;
        cost += double(wall) * double(mCostFactors[3]);
    }
    if (mTargetPlayerNumber >= 0 && mCostFactors[4] != 0.0f) {
        const std::uint32_t influence = GetInfluenceCost(from, to, false) - 1;
        cost += double(influence) * double(kInfluenceFactor) * double(mCostFactors[4]);
    }
    if (!(cost >= 1.0)) return 1;
    if (cost > 4.0e9) return 4000000000u;
    return std::uint32_t(std::lround(cost));
}

std::uint32_t ZVAIGPGModifierLandWallAvoider::GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to)
{
    if (from == nullptr || to == nullptr) return 10;
    std::uint32_t cost = StepCost(*from, *to);
    if (to->mKind == kWallKind) cost *= 2;
    std::vector<ZVAIPathSubSector::Pair> pairs;
    to->GetLinks(from->mID, pairs);
    const auto crossable = [this](const ZVAIPathSubSector* s) {
        return s != nullptr && (mGoal == nullptr || mGoal->IsKindAllowed(s->mKind));
    };
    for (const ZVAIPathSubSector::Pair& p : pairs) {
        const bool firstWall = p.first != nullptr && p.first->mKind == kWallKind;
        const bool secondWall = p.second != nullptr && p.second->mKind == kWallKind;
        if ((firstWall && (secondWall || !crossable(p.second))) || (secondWall && !crossable(p.first))) {
            cost *= 2;
            break;
        }
    }
    return cost;
}
