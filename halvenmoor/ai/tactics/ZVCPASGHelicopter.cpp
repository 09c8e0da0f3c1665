/*
 * Gives the helicopter group its own versions of the steps it doesn't share with land troops:
 * splitting, targets, route weights and the cliff chance. PlanRoute fills a zeroed weight array
 * through GetRouteCostWeights, copies the passability table and hands both to the inherited route
 * request with a helicopter planner. One maker serves both helicopter kinds.
 */
#include "halvenmoor/ai/tactics/ZVCPASGHelicopter.h"

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGTargetScreens.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/pathing/ZVAIGPGLandPlanners.h"
#include "halvenmoor/pathing/ZVPathManager.h"

namespace {

constexpr float kCliffFactor = 1.15f;

} // namespace

void ZVCPASGHelicopter::GetRouteCostWeights(const U2DPoint<long>&, const U2DPoint<long>&, float weights[kWeightCount])
{
    for (int i = 0; i < kWeightCount; ++i) weights[i] = 0.0f;
}

void ZVCPASGHelicopter::SelectUnitsToSplit(std::vector<ZVComplexUnit*>& out)
{
    ZVCPAttackSubGroup::ChooseSplitUnits(out);
    // The base's choice is called directly, so the land group's transport rules don't apply. With
    // 3 of 3 chosen, 2 go; with 1 of 1, the list ends empty.
    if (!out.empty() && out.size() >= mMembers.size()) out.pop_back();
}

float ZVCPASGHelicopter::GetGuardCliffChance() const
{
    return GetPlayer() != nullptr ? GetPlayer()->GetParameters().mGuardCliffLandPercentChance * kCliffFactor : 0.0f;
}

void ZVCPASGHelicopter::AbsorbRequestedUnits()
{
    ZVCPASGLand::AbsorbRequestedUnits();
    Refresh();
}

void ZVCPASGHelicopter::GatherTargets(const U2DRectangle<long>& r, int32_t allPlayers)
{
    std::vector<ZVComplexUnit*> found;
    ZVCPASGHelicopterTargetScreen screen(*this);
    screen.mAllPlayers = allPlayers != 0;
    screen.Collect(r, found, true);
    // Targets are appended to those already listed, so the reserve counts both.
    mPrimaryTargets.reserve(mPrimaryTargets.size() + found.size());
    for (size_t i = found.size(); i-- > 0;) mPrimaryTargets.push_back({found[i]->GetID(), 0, 0});
}

void ZVCPASGHelicopter::PlanRoute(const U2DPoint<long>& from, const U2DPoint<long>& to)
{
    float W[kWeightCount] = {};
    GetRouteCostWeights(from, to, W);
    uint8_t kinds[ZVAutoPathRequest::kKindCount] = {};
    // The copy stops at the shorter table; kinds beyond it stay 0.
    for (size_t k = 0; k < mPassability.size() && k < size_t(ZVAutoPathRequest::kKindCount); ++k)
        kinds[k] = mPassability[k];
    StartRouteRequest(from, to, kinds,
                      new ZVAIGPGModifierHelicopterAttackSubGroupRoutePlanner(PlannerPlayer(), RouteTargetPlayer(), W));
}

void ZVCPRegisterHelicopterSubGroups()
{
    for (int32_t kind : {kzvcpSubGroupHelicopter, kzvcpSubGroupSecondHelicopter})
        ZVCPSetSubGroupMaker(kind, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
            return static_cast<ZVCPAttackSubGroup*>(new ZVCPASGHelicopter(p, g, k));
        });
}
