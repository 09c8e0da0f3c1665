#pragma once
// The helicopter attack sub-group: helicopters fight as land troops do and
// keep the land sub-group's decision table and route following, but they
// fly: they reach every location, are never outnumbered, weigh no terrain,
// plan with the helicopter route planner, keep every route point and aim
// at every enemy around them (walls included) as primary targets.

#include "halvenmoor/ai/tactics/ZVCPASGLand.h"

class ZVCPASGHelicopter : public ZVCPASGLand {
public:
    ZVCPASGHelicopter(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode = kzvcpSubGroupHelicopter)
        : ZVCPASGLand(player, group, kindCode)
    {
    }

    bool IsOutnumbered() const override { return false; }
    // Every helicopter attacks, carried or not.
    void AttackTarget(ZVCPAttackSubGroupUnit& member, ZVComplexUnit* target, const U2DPoint<long>& back,
                      bool convert) override
    {
        ZVCPAttackSubGroup::AttackTarget(member, target, back, convert);
    }
    void GetRouteCostWeights(const U2DPoint<long>& from, const U2DPoint<long>& to,
                             float weights[kWeightCount]) override;
    // The base's choice, never every helicopter.
    void SelectUnitsToSplit(std::vector<ZVComplexUnit*>& out) override;
    // Helicopters never ask to split on their own.
    bool ConsiderSplit() override { return false; }
    // The land cliff chance x 1.15.
    float GetGuardCliffChance() const override;
    float GetGuardAnythingForeignContinentChance() const override { return 1.0f; }
    bool CanReachLocation(const ZVCPILocation&) const override { return true; }
    void AbsorbRequestedUnits() override;
    void GatherTargets(const U2DRectangle<long>& rectangle, int32_t argument) override;
    void PlanRoute(const U2DPoint<long>& from, const U2DPoint<long>& to) override;
    void SimplifyRoute() override {}
};

// Installs the helicopter kinds' makers (5 and 8) in the sub-group factory.
void ZVCPRegisterHelicopterSubGroups();
