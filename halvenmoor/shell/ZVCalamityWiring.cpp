#include "halvenmoor/shell/ZVCalamityWiring.h"

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"

namespace {

// The node sub-kind of a power that starts a calamity.
constexpr int32_t kCalamityNodeSubKind = 41;

// The calamity a node of the player's tree starts.
bool NodeCalamity(const ZVPlayer* player, int32_t nodeId, uint32_t& type)
{
    ZVTechTree* tree = player != nullptr ? const_cast<ZVPlayer*>(player)->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(nodeId) : nullptr;
    if (node == nullptr || node->mData == nullptr || node->Data().mSubKind != kCalamityNodeSubKind) return false;
    const int32_t id = node->Data().mItemValue;
    if (id < 0 || ZVCalamityManager::GetSingleton().GetCalamityClass(uint32_t(id)) == nullptr) return false;
    type = uint32_t(id);
    return true;
}

bool AbilityKind(int32_t abilityId, int32_t& kind)
{
    if (abilityId < 0) return false;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(uint32_t(abilityId));
    if (c == nullptr) return false;
    kind = c->mKind;
    return true;
}

bool AbilityCalamityType(const ZVComplexUnit& caster, int32_t techId, uint32_t& type)
{
    return NodeCalamity(dynamic_cast<const ZVPlayer*>(caster.GetOwner()), techId, type);
}

int32_t CanCastAt(const ZVCalamityClass& calamity, const ZVComplexUnit& caster, int32_t x, int32_t y,
                  const ZVComplexUnit* target)
{
    return calamity.CanCast(&caster, x, y, true, true, true, target, nullptr);
}

} // namespace

void ZVInstallCalamityHooks(ZVWorldExecution& execution)
{
    ZVGetProductionServices().mAbilityKind = &AbilityKind;
    ZVGetAutoCastServices().mAbilityCalamityType = &AbilityCalamityType;
    ZVGetAutoCastServices().mCanCastAt = &CanCastAt;
    execution.mNodeCalamityType = [](const ZVPlayer& player, int32_t nodeId, uint32_t& type) {
        return NodeCalamity(&player, nodeId, type);
    };
}

void ZVRemoveCalamityHooks()
{
    ZVGetProductionServices().mAbilityKind = nullptr;
    ZVGetAutoCastServices().mAbilityCalamityType = nullptr;
    ZVGetAutoCastServices().mCanCastAt = nullptr;
}
