#pragma once
// The sea attack sub-group: the computer player's warships. Ships stay on
// water: a location is in reach when it lies in the water area the first
// ship sails, a patrol task is taken only on water, a target on the coast
// counts as reached within 30 tiles, and ships of AI family 21 split off
// from the others. It thinks at every update of its group.

#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"

class ZVCPASGSea : public ZVCPAttackSubGroup {
public:
    ZVCPASGSea(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode = kzvcpSubGroupSea)
        : ZVCPAttackSubGroup(player, group, kindCode)
    {
    }

    // Units into the first list, also into the second when a gate; walls
    // into the second only.
    void GatherTargets(const U2DRectangle<long>& rectangle, int32_t argument) override;
    // Ships find their way by their own paths: they sail to the task.
    void PlanKindMove() override;
    void SetShortDelay(uint32_t now) override;
    void SetMode(int32_t mode, uint32_t now) override;
    bool TestCondition(int32_t code, uint32_t now) override;
    void GoToStagingLocation() override;
    void MoveToTaskLocation(bool) override;
    bool HasArrived(uint32_t now) override;
    bool IsAttackLegDone(uint32_t now) override;
    // The task re-check of patrols: every 5 to 35 seconds, a 35 % chance to
    // go on for sub-kinds 0 and 1.
    bool IsPatrolTaskValid(uint32_t now) override;
    // A unit-attack task: while the target lives, and for sub-kinds other
    // than 3 until its following deadline.
    bool IsTaskTargetAlive(uint32_t now) const override;

    // Both target lists together.
    size_t CountTargets() const { return mPrimaryTargets.size() + mSecondaryTargets.size(); }
    bool CanReachLocation(const ZVCPILocation& location) const;
    bool AcceptsTask(const ZVCPAGTask& task) const override;
    int32_t CountAIFamily21Units() const;
    bool ShouldSplit() const;
    bool ConsiderSplit() override { return ShouldSplit(); }
    void SelectUnitsToSplit(std::vector<ZVComplexUnit*>& out) const;
    void ChooseSplitUnits(std::vector<ZVComplexUnit*>& out) override { SelectUnitsToSplit(out); }
    // Reached: the same path sub-sector, within 8 tiles, settled beside it,
    // or within 30 tiles of a location on terrain the ships cannot enter.
    bool HasArrivedAtLocation(const ZVCPILocation& location);
};

// The submarines: a sea sub-group whose boats take buildings as targets
// only when one of them can damage surface targets (row 3 of the damage
// table), every target a primary one.
class ZVCPASGSubmarine : public ZVCPASGSea {
public:
    ZVCPASGSubmarine(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode = kzvcpSubGroupSubmarine)
        : ZVCPASGSea(player, group, kindCode)
    {
    }
    void GatherTargets(const U2DRectangle<long>& rectangle, int32_t argument) override;
    // The base's, then the surface flag again.
    void Refresh() override;
    void Disband() override;
    // The flag follows from the members' weapons: a reload derives it
    // again instead of reading it.
    long RepairPointers() override;
    // From the last member to the first until one's weapon harms row 3.
    bool UpdateCanHitSurface();
    bool CanHitSurface() const { return mCanHitSurface != 0; }

private:
    uint8_t mCanHitSurface = 0;
};

// Installs the sea kinds' makers (1 and 7) and the submarines' (6) in the
// sub-group factory.
void ZVCPRegisterSeaSubGroups();
