// The civilization manager's repair pass: the player's damaged buildings
// (the priority list first) each get the nearest available citizen that can
// walk there, one building a citizen a pass.
#include <algorithm>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr uint32_t kDefineDock = 11;
// Buildings at this share of their hit points or more are left alone.
constexpr float kRepairBelow = 0.8f;
// Classes never repaired, whatever their state.
constexpr int32_t kNeverRepairedA = 366, kNeverRepairedB = 1365;
constexpr uint32_t kFlagNotRepaired = 53, kFlagWallPart = 26;
constexpr int32_t kKindGate = 25;
constexpr int32_t kStatePrepareToMove = 8000;

int64_t SquaredDistance(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    const int64_t dx = int64_t(a.GetTileX()) - b.GetTileX(), dy = int64_t(a.GetTileY()) - b.GetTileY();
    return dx * dx + dy * dy;
}

// Whether the citizen's continent is the building's or joined to it for
// the movement flags; a map without an analysis joins everything.
bool CanReach(const ZVComplexUnit& citizen, const ZVComplexUnit& building, uint32_t mask)
{
    const uint16_t a = gAIContinentManager.GetRegionIDAt(citizen.GetTileX(), citizen.GetTileY());
    const uint16_t b = gAIContinentManager.GetRegionIDAt(building.GetTileX(), building.GetTileY());
    if (a == 0 || b == 0 || a == b) return true;
    return gAIContinentManager.AreContinentsConnected(a, b, mask);
}

// A citizen of the player already building or repairing the unit.
bool HasRepairer(const std::vector<ZVComplexUnit*>& citizens, const ZVComplexUnit& building)
{
    return std::any_of(citizens.begin(), citizens.end(), [&building](const ZVComplexUnit* c) {
        const ZVUnitGoal* goal = c->GetCurrentGoal();
        return goal != nullptr && goal->GetType() == kzvGoalBuildRepair && goal->GetWorkTarget() == &building;
    });
}

} // namespace

bool ZVCPCivilizationManager::IsRepairCandidate(const ZVComplexUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || !c->IsBuilding() || !unit.GetIsValid() || unit.mHitPoints <= 0) return false;
    if (unit.mConstructionComplete == 0 && unit.mLinkedChild.Get() != nullptr) return false;
    const int32_t maximum = unit.GetMaxHitPoints();
    if (maximum <= 0 || !(float(unit.mHitPoints) / float(maximum) < kRepairBelow)) return false;
    if (unit.mLinkedParent.Get() != nullptr || c->mId == kNeverRepairedA || c->mId == kNeverRepairedB) return false;
    if (c->mClassFlags.Test(kFlagNotRepaired) || (c->mClassFlags.Test(kFlagWallPart) && unit.mHitPoints <= 1))
        return false;
    const ZVComputerPlayer& player = mOwner;
    if (player.GetBuildManager().IsBadBuildLocation({unit.GetTileX(), unit.GetTileY()})) return false;
    // The threat map the gatherers keep away from.
    const auto& threatened = mResourceManager->GetPeers().mIsTileThreatened;
    return !(threatened && threatened(unit.GetTileX(), unit.GetTileY()));
}

void ZVCPCivilizationManager::UpdateRepairs()
{
    ZVComputerPlayer& player = mOwner;
    ZVCPUnitManager& census = player.GetUnitManager();
    std::vector<ZVComplexUnit*> citizens;
    census.GetCitizens(citizens);
    std::vector<ZVComplexUnit*> damaged = mPriorityRepairList;
    for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        if (unit == nullptr || std::find(damaged.begin(), damaged.end(), unit) != damaged.end() || !IsRepairCandidate(*unit))
            continue;
        if (unit->mConstructionComplete == 0 && HasRepairer(citizens, *unit)) continue;
        damaged.push_back(unit);
    }
    if (damaged.empty()) return;
    std::vector<ZVComplexUnit*> available;
    census.GetAvailableCitizens(available);
    const uint32_t mask = uint32_t(player.GetCitizenMovementFlags());
    const int32_t dock = player.GetCivSpecificUnitClassID(kDefineDock);
    for (ZVComplexUnit* b : damaged) {
        if (available.empty()) break;
        std::stable_sort(available.begin(), available.end(), [b](const ZVComplexUnit* x, const ZVComplexUnit* y) {
            return SquaredDistance(*x, *b) < SquaredDistance(*y, *b);
        });
        const bool isDock = b->GetClass() != nullptr && b->GetClass()->mId == dock;
        auto found = isDock ? available.begin()
                            : std::find_if(available.begin(), available.end(),
                                           [b, mask](const ZVComplexUnit* c) { return CanReach(*c, *b, mask); });
        if (found == available.end()) continue;
        ZVComplexUnit* citizen = *found;
        available.erase(found);
        // A gate is mended from the nearer of its root and its first part.
        ZVComplexUnit* target = b;
        ZVComplexUnit* part = b->mLinkedChild.Get();
        if (b->GetClass()->mKind == kKindGate && b->mLinkedParent.Get() == nullptr && part != nullptr &&
            SquaredDistance(*part, *citizen) < SquaredDistance(*b, *citizen))
            target = part;
        citizen->AssignGoal(new ZVUGBuildRepair(citizen->GetOwner(), target, true), false, 0);
        citizen->SetState(kStatePrepareToMove);
        citizen->RunStateHandler();
        mPriorityRepairList.erase(std::remove(mPriorityRepairList.begin(), mPriorityRepairList.end(), b),
                                  mPriorityRepairList.end());
    }
}
