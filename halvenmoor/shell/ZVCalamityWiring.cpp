/*
 * Connects the calamity class table, the world's rubble amounts and the calamity model data to
 * function slots that the production, auto-cast, mining and calamity services and the message
 * execution hold. ZVInstallCalamityHooks fills the slots and ZVRemoveCalamityHooks empties those
 * of the shared services. NodeCalamity is the common step: both the auto-cast slot and the
 * execution slot go through it to turn a tech tree node into a calamity type.
 */
#include "halvenmoor/shell/ZVCalamityWiring.h"

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/shell/ZVCalamityModelData.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The node sub-kind of a power that starts a calamity.
constexpr int32_t kCalamityNodeSubKind = 41;

// The calamity a node of the player's tree starts.
bool NodeCalamity(const ZVPlayer* player, int32_t nodeId, uint32_t& type)
{
    // The cast only serves to reach the tree through a const player; nothing is changed here. A
    // null player gives a null tree, and so false below.
    ZVTechTree* tree = player != nullptr ? const_cast<ZVPlayer*>(player)->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(nodeId) : nullptr;
    if (node == nullptr || node->mData == nullptr || node->Data().mSubKind != kCalamityNodeSubKind) return false;
    const int32_t id = node->Data().mItemValue;
    // A negative id must be refused before the cast, which would turn -1 into 4294967295. The type
    // is written only once the class is known to exist, so on false the caller's value stays as it
    // was.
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
    // An owner that is null or not a ZVPlayer becomes a null pointer here, which NodeCalamity
    // answers with false.
    return NodeCalamity(dynamic_cast<const ZVPlayer*>(caster.GetOwner()), techId, type);
}

int32_t CanCastAt(const ZVCalamityClass& calamity, const ZVComplexUnit& caster, int32_t x, int32_t y,
                  const ZVComplexUnit* target)
{
    return calamity.CanCast(&caster, x, y, true, true, true, target, nullptr);
}

// A mine's deposit under rubble yields nothing until its rubble is worked
// off: the world keeps the amount by unit id.
int32_t RubbleOf(const ZVComplexUnit& deposit) { return gWorld.GetRubbleAmount(&deposit); }
void SetRubbleOf(ZVComplexUnit& deposit, int32_t amount) { gWorld.SetRubbleAmount(&deposit, amount); }

} // namespace

void ZVInstallCalamityHooks(ZVWorldExecution& execution)
{
    ZVGetProductionServices().mAbilityKind = &AbilityKind;
    ZVGetAutoCastServices().mAbilityCalamityType = &AbilityCalamityType;
    ZVGetAutoCastServices().mCanCastAt = &CanCastAt;
    ZVGetMiningServices().mGetUnitEntry = &RubbleOf;
    ZVGetMiningServices().mSetUnitEntry = &SetRubbleOf;
    ZVGetCalamityServices().mGetModelData = &ZVGetCalamityModelData;
    execution.mNodeCalamityType = [](const ZVPlayer& player, int32_t nodeId, uint32_t& type) {
        return NodeCalamity(&player, nodeId, type);
    };
}

void ZVRemoveCalamityHooks()
{
    ZVGetProductionServices().mAbilityKind = nullptr;
    ZVGetAutoCastServices().mAbilityCalamityType = nullptr;
    ZVGetAutoCastServices().mCanCastAt = nullptr;
    ZVGetMiningServices().mGetUnitEntry = nullptr;
    ZVGetMiningServices().mSetUnitEntry = nullptr;
    ZVGetCalamityServices().mGetModelData = nullptr;
    // Comes after the model data slot is emptied, so a call through that slot cannot fill the
    // cache of effect times again.
    ZVForgetCalamityModelData();
}
