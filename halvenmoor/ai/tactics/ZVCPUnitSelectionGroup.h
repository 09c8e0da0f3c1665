#pragma once
// The request and answer of one unit selection: the attack group (or a land
// sub-group that needs transports) says what the attack is about (task,
// location, players, strategy, units already given) and the player's unit
// selector answers which units and which unit classes it chose. It lives on
// the stack of one request; nothing of it is saved.

#include <cstdint>
#include <map>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/tactics/ZVCPAGTask.h"

class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPIntelligencePlayerFile;
class ZVPlayer;

struct ZVCPUnitSelectionGroup {
    ZVCPUnitSelectionGroup() = default;
    ZVCPUnitSelectionGroup(ZVCPUnitSelectionGroup&&) = default;
    ZVCPUnitSelectionGroup& operator=(ZVCPUnitSelectionGroup&&) = default;
    virtual ~ZVCPUnitSelectionGroup() = default;

    // The answer: one class id per unit to train or take from the
    // personnel, and the ids of the existing units taken (the caller may
    // seed it: those are never taken again).
    std::vector<uint32_t> mSelectedClassIDs;
    std::vector<uint32_t> mSelectedUnitIDs;
    // AI family -> the classes of the family the player can produce now
    // (the selector's working storage).
    std::map<uint32_t, std::vector<uint32_t>> mBuildableClasses;
    // A copy of the attack task (its target unit by id).
    ZVCPAGTask mTask;
    ZVAIFOPAvailablePersonnelGatherer mAvailablePersonnel;
    // Units taken from the defending groups, one reference each while
    // listed.
    std::vector<ZVComplexUnit*> mDefendingUnits;
    // Where the attack goes (buildings asked for are placed at its point).
    ZVCPILocation mLocation{U2DPoint<long>(-10000, -10000)};
    ZVComputerPlayer* mPlayer = nullptr;
    ZVPlayer* mTargetPlayer = nullptr;
    ZVCPIntelligencePlayerFile* mTargetPlayerFile = nullptr;
    ZVCPIntelligencePlayerFile* mPlayerFile = nullptr;
    // The group's own copy of the strategy.
    ZVCPCombatStrategy mStrategy;
};
