/*
 * Resolves a class's command item ids to tech tree nodes and compares the item values of ability
 * nodes with the listed kinds, stopping at the first match.
 */
#include "halvenmoor/orders/ZVGathererScreens.h"

#include <algorithm>

#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

bool ZVUnitClassGathererHasCalamityTypeScreen::Test(const ZVUnitClass& unitClass) const
{
    // Without a tree no class passes.
    if (mTree == nullptr) return false;
    for (size_t i = unitClass.mCommandItemIds.size(); i-- > 0;) {
        const ZVTechTreeNode* node = mTree->GetNode(unitClass.mCommandItemIds[i]);
        if (node == nullptr || node->mData == nullptr || node->Data().mKind != kzvTechKindAbility) continue;
        const uint32_t kind = uint32_t(node->Data().mItemValue);
        if (std::find(mCalamityKinds.begin(), mCalamityKinds.end(), kind) != mCalamityKinds.end()) return true;
    }
    return false;
}
