#include "halvenmoor/players/ZVUnitImprovement.h"

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

// The empty slot's marker.
constexpr int32_t kNoItem = 100000;

} // namespace

int32_t ZVImprovementUnitSet(const ZVTechTree* tree, int32_t itemId)
{
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(itemId) : nullptr;
    if (node == nullptr) return 0;
    const int32_t event = node->Data().mResearchEvent;
    ZVEvent list;
    if (event < 0 || !gTechTables.GetEvent(size_t(event), list) || list.mEffects.empty()) return 0;
    ZVEffectRecord target;
    if (list.mEffects.front() >= kzvEffectCount || !gTechTables.GetEffect(list.mEffects.front(), target)) return 0;
    const int32_t set = target.GetInt(ZVEffectField::kUnitSet);
    return set > 0 ? set : 0;
}

bool ZVMayTakeImprovement(const ZVComplexUnit& unit, int32_t unitSet)
{
    const ZVUnitClass* unitClass = unit.GetClass();
    ZVUnitClassUpgrade* stats = unit.GetStats();
    if (unitClass == nullptr || stats == nullptr || unit.mHitPoints <= 0) return false;
    if (unitClass->IsBuilding() && unit.mConstructionComplete == 0) return false;
    if (unitSet > 0 && !ZVIsUnitInUnitSet(uint32_t(unitClass->mId), uint32_t(unitSet))) return false;
    return stats->IsFinalUpgrade();
}

bool ZVGiveUnitImprovement(ZVPlayer& player, ZVComplexUnit& unit, int32_t itemId, int32_t slot)
{
    ZVTechTree* tree = player.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(itemId) : nullptr;
    if (node == nullptr || node->Data().mKind != kzvTechKindCounted || itemId == kNoItem) return false;
    if (unit.GetOwner() != &player || !player.HasCountedItem(itemId)) return false;
    if (!ZVMayTakeImprovement(unit, ZVImprovementUnitSet(tree, itemId))) return false;
    player.SetClassMedal(unit.GetClass()->mId, slot, itemId, &unit);
    player.DecrementCountedItem(itemId);
    return true;
}
