#include "halvenmoor/shell/ZVGameSessionOrders.h"

#include <cstdint>

#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/network/NEWire.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUUPlacementBlockers.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameSessionCombatHooks.h"
#include "halvenmoor/shell/ZVGameSessionWorkHooks.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr size_t kGarrisonUpgradeEpochsEntry = 96;

ZVWorld* gOrdersWorld = nullptr;

NESynchronousCommunications* Communications()
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    return session != nullptr ? session->GetServices().GetCommunications() : nullptr;
}

void SendReplantFarms(uint32_t unitId)
{
    if (NESynchronousCommunications* communications = Communications())
        communications->ProcessLocalUserInput(new ZVMReplantFarms(unitId), kneSlotAll);
}

// The player's stance entry for the player number: 0 at peace; a player
// is at peace with itself, and a number its table does not hold reads as
// enemy (as the combat rules read it).
uint32_t Stance(const RTSPlayer* of, uint32_t number)
{
    const auto* player = dynamic_cast<const ZVPlayer*>(of);
    if (player == nullptr || player->GetPlayerNumber() == number) return 0;
    return player->GetStance(number) != 0 ? static_cast<uint32_t>(player->GetStance(number)) : 0u;
}

bool InUnitSet(const ZVUnitClass& unitClass, uint32_t set) { return unitClass.IsInUnitSet(set); }

// The weapon-to-hit table's factor; nothing outside it.
float WeaponToHit(int32_t armourType, int32_t weaponType)
{
    if (armourType < 0 || weaponType < 0) return 0.0f;
    return ZVFamilyTable::Get(static_cast<size_t>(armourType), static_cast<size_t>(weaponType));
}

const ZVUnitClass* ClassOf(int32_t classId) { return ZVGetUnitClass(classId); }

uint32_t PlayerCount() { return gOrdersWorld != nullptr ? gOrdersWorld->GetPlayerCount() : 0; }

RTSPlayer* PlayerAt(uint32_t number)
{
    return gOrdersWorld != nullptr && number <= krtsMaxPlayerIndex
               ? gOrdersWorld->FindPlayerByNumber(static_cast<int8_t>(number))
               : nullptr;
}

// A unit's activity for the placement rule: the code its orders set (0
// while it neither works at a resource nor waits there or for a transport).
// A unit that cannot move never makes room, so it always counts as busy: an
// idle building of another player would otherwise not be in the way.
uint32_t Activity(const ZVComplexUnit& unit)
{
    if (!(unit.GetMaxVelocity() > 0.0f)) return 1;
    return uint32_t(unit.mActivityCode);
}

// What a garrisoned building of the node turns into: the node's research
// event names the upgrade through its first effect, whose second class is
// the class upgraded to. 0 when the node, the event, the effect or the class
// is missing.
uint32_t GarrisonUpgradeClass(int32_t nodeId)
{
    const ZVTechTree* tree = ZVGetTechTreeTemplate();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(nodeId) : nullptr;
    if (node == nullptr || node->mData == nullptr) return 0;
    const int32_t eventId = node->Data().mResearchEvent;
    ZVEvent event;
    if (eventId < 0 || size_t(eventId) >= kzvEventCount || !gTechTables.GetEvent(size_t(eventId), event) ||
        event.mEffects.empty())
        return 0;
    ZVEffectRecord effect;
    const uint32_t effectId = event.mEffects.front();
    if (effectId >= kzvEffectCount || !gTechTables.GetEffect(effectId, effect)) return 0;
    const int32_t upgrade = effect.GetInt(ZVEffectField::kSecondClass);
    return upgrade > 0 ? uint32_t(upgrade) : 0u;
}

// The epochs a player's tree must be past its start before a garrison may
// upgrade its building: the world table's value 96.
int32_t EpochsBeforeGarrisonUpgrade() { return gPlayerServices.WorldInteger(kGarrisonUpgradeEpochsEntry, 0); }

} // namespace

bool ZVGivesOrdersHere(const RTSPlayer* player)
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    const auto* own = dynamic_cast<const ZVPlayer*>(player);
    if (session == nullptr || own == nullptr || !own->IsHuman()) return false;
    NESynchronousCommunications* communications = session->GetServices().GetCommunications();
    if (communications == nullptr) return false;
    const auto* host = dynamic_cast<const ZVServer*>(communications);
    if (host != nullptr && host->GetIsHostPlayingBack()) return false;
    ZVWorld& world = session->GetWorld();
    return world.mLocalPlayer < world.GetPlayerCount() && world.GetPlayer(world.mLocalPlayer) == player;
}

void ZVInstallOrderHooks(ZVWorld& world)
{
    gOrdersWorld = &world;
    ZVBuildRepairServices& build = ZVGetBuildRepairServices();
    build.mControlsPlayer = &ZVGivesOrdersHere;
    build.mSendReplantFarms = &SendReplantFarms;
    ZVTargetingHooks& targeting = ZVGetTargetingHooks();
    targeting.mStance = &Stance;
    targeting.mInUnitSet = &InUnitSet;
    targeting.mWeaponToHit = &WeaponToHit;
    ZVPlacementBlockHooks& blocking = ZVGetPlacementBlockHooks();
    blocking.mActivity = &Activity;
    blocking.mClassOf = &ClassOf;
    blocking.mPlayerCount = &PlayerCount;
    blocking.mPlayerAt = &PlayerAt;
    ZVGarrisonRules& garrison = ZVUGLoadGarrison::GetRules();
    garrison.mUpgradeClassForNode = &GarrisonUpgradeClass;
    garrison.mEpochsBeforeUpgrade = &EpochsBeforeGarrisonUpgrade;
    ZVInstallCombatOrderHooks(world);
    ZVInstallWorkOrderHooks(world);
}

void ZVRemoveOrderHooks()
{
    ZVBuildRepairServices& build = ZVGetBuildRepairServices();
    build.mControlsPlayer = nullptr;
    build.mSendReplantFarms = nullptr;
    ZVTargetingHooks& targeting = ZVGetTargetingHooks();
    targeting.mStance = nullptr;
    targeting.mInUnitSet = nullptr;
    targeting.mWeaponToHit = nullptr;
    ZVPlacementBlockHooks& blocking = ZVGetPlacementBlockHooks();
    blocking.mActivity = nullptr;
    blocking.mClassOf = nullptr;
    blocking.mPlayerCount = nullptr;
    blocking.mPlayerAt = nullptr;
    ZVGarrisonRules& garrison = ZVUGLoadGarrison::GetRules();
    garrison.mUpgradeClassForNode = nullptr;
    garrison.mEpochsBeforeUpgrade = nullptr;
    ZVRemoveCombatOrderHooks();
    ZVRemoveWorkOrderHooks();
    gOrdersWorld = nullptr;
}
