/*
 * Gives citizens their farm orders and lays out new farms around a building. An order is picked
 * from the farm's condition, then either queued or started in the same call. Replanting walks the
 * eight neighbouring places and, for each, checks the ground, then the player's right to build,
 * then creates the farm and pays for it, in that order.
 */
#include "halvenmoor/orders/ZVUUFarms.h"

#include <algorithm>
#include <cstdint>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kStateMoveToResource = 8008;
constexpr int32_t kStateMoveToRepairSite = 8017;
// The civilisation's farm (the plot its citizens work).
constexpr uint32_t kFarmPlotDefine = 21;

bool IsCitizen(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && (c->mKind == 6 || c->mKind == 22);
}

} // namespace

void ZVUUSendToFarm(ZVComplexUnit& farm, ZVComplexUnit& unit, bool queue)
{
    if (!IsCitizen(unit)) return;
    // One flag picks both the goal and the state set below, so the two cannot disagree. A finished
    // but damaged farm counts as not ready and is repaired first.
    const bool ready = farm.mConstructionComplete != 0 && farm.mHitPoints >= farm.GetMaxHitPoints();
    ZVUnitGoal* goal = ready ? static_cast<ZVUnitGoal*>(new ZVUGGather(&farm, nullptr, true, false))
                             : static_cast<ZVUnitGoal*>(new ZVUGBuildRepair(unit.GetOwner(), &farm, true));
    // An idle citizen has nothing to wait behind, so even a queued order falls through and starts
    // at once.
    if (queue && unit.GetCurrentGoal() != nullptr) {
        unit.AppendGoal(goal, 0);
        return;
    }
    unit.AssignGoal(goal, false, 0);
    unit.SetState(ready ? kStateMoveToResource : kStateMoveToRepairSite);
    unit.RunStateHandler();
}

int ZVUUReplantFarmsAround(ZVComplexUnit& building, ZVPlayer& player, std::vector<ZVComplexUnit*>* planted, int most)
{
    const int32_t farmId = player.GetCivSpecificUnitClassID(kFarmPlotDefine);
    ZVUnitClass* farmClass = ZVGetUnitClass(farmId);
    ZVTechTree* tree = player.GetTechTree();
    const ZVUnitClass* own = building.GetClass();
    if (farmClass == nullptr || tree == nullptr || own == nullptr) return 0;
    const ZVTechTreeNode* node = tree->GetNode(farmClass->mTechNodeId);
    // Places are spaced by the building's size, not the farm's: a building of size 3 at (10, 10)
    // tries x and y of 7, 10 and 13.
    const int32_t side = std::max(own->mTileSize, 1);
    int count = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            if (count >= most) return count;
            const int32_t tx = building.GetTileX() + dx * side, ty = building.GetTileY() + dy * side;
            const int32_t plot = std::max(farmClass->mTileSize, 1);
            // A blocked place is only skipped, while a refusal by the check below ends the whole
            // run. That check is asked again for each place, as the farm before it has been paid
            // for.
            if (!ZVUUIsRectPlaceable(&player, farmId, tx, ty, plot, plot, false, 0, true)) continue;
            if (node == nullptr ||
                !player.CanUseTechNode(farmClass->mTechNodeId, own->mId, 1, true, 3, false, true, nullptr, nullptr))
                return count;
            ZVComplexUnit* farm = ZVUUCreateUnit(&player, farmId, tx, ty, true, 0.0f);
            // Payment comes after this test, so a farm that could not be created costs nothing.
            if (farm == nullptr) return count;
            player.PayForTechnology(node, 0, 1.0f);
            // Paid as it is planted: its first hit point charges nothing.
            farm->mEconomy.mFirstHitMark = 1;
            if (planted != nullptr) planted->push_back(farm);
            ++count;
        }
    return count;
}
