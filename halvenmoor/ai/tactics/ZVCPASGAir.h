#pragma once
// The air attack sub-group: the computer player's aeroplanes. Aircraft fly
// for a limited time and live in airfields or carriers: a location is in
// reach when it lies within 90 % of what an aircraft flies from its base in
// its flight time, an aircraft inside its base (docked) is first put into
// its take-off state when it is sent, and aircraft not yet refuelled are
// left to their base's own orders. Bombers and fighters may take a liking
// to some kinds of target. It thinks every three seconds.

#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"

class ZVCPASGAir : public ZVCPAttackSubGroup {
public:
    ZVCPASGAir(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode = kzvcpSubGroupAir)
        : ZVCPAttackSubGroup(player, group, kindCode)
    {
    }

    // The base's, then every member counts as ordered.
    void StartTask(const ZVCPAGTask& task) override;
    // The target (its container when inside one) for one aircraft: a
    // docked aeroplane is put into its take-off state first; a busy or
    // limited aircraft that is not refuelled is left alone.
    void AttackTarget(ZVCPAttackSubGroupUnit& member, ZVComplexUnit* target, const U2DPoint<long>& back,
                      bool convert) override;
    // Accepts aircraft inside a base; counts nothing against the
    // commander's order budget.
    bool GiveGoal(ZVComplexUnit* unit, class ZVUnitGoal* goal, int32_t queueMode, int32_t state) override;
    // Every aircraft flies to the location (resolved from its region when
    // off the map).
    void SetStagingLocation(const ZVCPILocation& location) override;
    void GoToStagingLocation() override;
    // One aircraft flies to the location.
    void MoveAircraftTo(ZVCPAttackSubGroupUnit* member, const ZVCPILocation& location, bool option);
    // Aircraft fly straight to the task.
    void PlanKindMove() override;
    void ReturnMembersToPool() override;
    void PostReadyOrder() override;
    void GatherTargets(const U2DRectangle<long>& rectangle, int32_t argument) override;
    void SetShortDelay(uint32_t now) override;
    void SetMode(int32_t mode, uint32_t now) override;
    bool TestCondition(int32_t code, uint32_t now) override;
    bool ConsiderSplit() override { return false; }
    void RetreatToNearestTown() override {}
    // The target player's influence at the task location.
    bool IsAttackTaskValid(uint32_t now) override;
    // The re-check of patrols: every 15 to 180 seconds, a 65 % chance to
    // go on for sub-kind 1.
    bool IsPatrolTaskValid(uint32_t now) override;
    // Home is where the aircraft are.
    bool GatherAtPosition() override;
    // The base's, and the sight widens to the largest line of sight of the
    // aircraft taken in, scaled as the target player's intelligence
    // record scales sight ranges.
    void AbsorbRequestedUnits() override;
    // Gives bombers and fighters their random likings.
    void UpdateKindState() override { AssignPrejudices(); }

    float GetGuardChokePointsChance() const;
    float GetGuardAnythingForeignContinentChance() const { return 1.0f; }
    float GetGuardTownChance() const;

    bool CanReachLocation(const ZVCPILocation& location) const;
    int32_t CountUnitsInReach(const ZVCPILocation& location) const;
    bool IsAnyUnitInReach(const ZVCPILocation& location) const { return CountUnitsInReach(location) != 0; }
    bool IsAnyUnitOffMap() const;
    // The input locations (from the last) the target player holds
    // influence at and some aircraft reaches.
    void FilterReachableLocations(const std::vector<ZVCPILocation>& in, std::vector<ZVCPILocation>& out) const;
    void AdvanceToTask(uint32_t now);
    void ResetForIdle();
    // Counts the members able to attack each primary target; whether any.
    bool MatchTargetsToUnits(bool keepGoing, bool oneIsEnough, bool drop);
    void AssignPrejudices();
    size_t CountTargets() const { return mPrimaryTargets.size(); }

    // The aircraft sits in its airfield or carrier.
    static bool IsDocked(const ZVComplexUnit& unit);
    // Not docked, and its flight time full (or it has none).
    static bool IsReady(const ZVComplexUnit& unit);
};

// Installs the air kind's maker (2) in the sub-group factory.
void ZVCPRegisterAirSubGroups();
