#include "halvenmoor/hud/ZVHUDImprovementQueue.h"

#include <cstdint>

#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"

void ZVDescribeImprovementQueue(const ZVComplexUnit& unit, const RTSPlayer* localPlayer, ZVHUDStatusSubject& out)
{
    out.mQueuesImprovements = false;
    out.mQueuedImprovement = kzvNoImprovement;
    out.mQueuedImprovementKnown = false;
    const ZVUnitClass* unitClass = unit.GetClass();
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    // Buildings queue improvements; one still going up, or fallen, shows
    // no queue, and neither does another player's.
    if (unitClass == nullptr || owner == nullptr || !unitClass->IsBuilding()) return;
    if (owner != localPlayer || unit.mConstructionComplete == 0 || unit.mHitPoints <= 0) return;
    out.mQueuesImprovements = true;
    const ZVUnitClassUpgrade* upgrade = owner->GetUnitClassUpgrade(unitClass->mId);
    if (upgrade == nullptr || upgrade->mUpgradeSlots.empty()) return;
    // A slot read from a saved game and not applied yet is kept negated.
    const int64_t stored = upgrade->mUpgradeSlots.front();
    const int64_t first = stored < 0 ? -stored : stored;
    if (first == kzvNoImprovement || first > INT32_MAX) return;
    out.mQueuedImprovement = static_cast<int32_t>(first);
    const ZVTechTree* tree = owner->mTechTree.get();
    out.mQueuedImprovementKnown = tree != nullptr && tree->GetNode(out.mQueuedImprovement) != nullptr;
}
