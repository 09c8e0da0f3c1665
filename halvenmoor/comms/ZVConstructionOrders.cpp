// The bodies of the construction orders: placing a building and putting
// the selected citizens to work on it, laying a wall line, setting a gate
// into a wall, repairing, locking gates, and the production a player orders
// in its selected buildings. Every body acts on the sender's own living
// units only and draws its random numbers from the simulation's generator,
// so every machine builds the same thing in the same tick.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVWorkOrders.h"
#include "halvenmoor/comms/ZVOrderSupport.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUUWalls.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kStateIdle = 5000;
// The civilisation's farm class (define 39) and the fixed farm class: new
// ones get their free farms handed out to the builders.
constexpr uint32_t kFarmDefine = 39;
constexpr int32_t kFarmClass = 698;

ZVPlayerOrders* OrdersOf(ZVMessageCall& call) { return call.mExecution.GetPlayerOrders(call.mSenderNumber); }

ZVComplexUnit* FindUnit(const ZVWorld& world, uint32_t id)
{
    return dynamic_cast<ZVComplexUnit*>(world.GetUnit(id));
}

// The tile of a coordinate: rounded to the nearest, halves up.
int32_t TileOf(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }


void Acknowledge(ZVMessageCall& call, ZVActiveGroup& group) { ZVAcknowledgeWorkOrder(call, group); }

// A builders' group: every orderable member of the selection, in formation
// order, in the player's list of moving groups from the start (the list
// holds it also when it ends empty).
ZVActiveGroup* StartBuildersGroup(ZVPlayerOrders& orders)
{
    ZVGroup* source = orders.MakeOrderableSource();
    auto* group = new ZVActiveGroup(orders.GetOwner());
    group->AssignUnits(*source, 0, 0, kzvGoalBuildRepair);
    source->RemoveAllUnits();
    source->Dereference();
    orders.AdoptGroup(group);
    return group;
}

// The group keeps the citizens that the node lets build; the others that
// can move walk to the place as a group of their own.
void KeepBuildersOf(ZVPlayerOrders& orders, ZVActiveGroup& group, int32_t nodeId, int32_t tx, int32_t ty)
{
    group.SplitOffNonBuilders(nodeId, tx, ty);
    orders.AdoptNewGroups();
}

// The widest building footprint, in tiles: a building standing this far
// before a site's corner may still reach into it.

std::vector<ZVComplexUnit*> MembersOf(const ZVGroup& group)
{
    std::vector<ZVComplexUnit*> members;
    for (size_t i = 0; i < group.GetUnitCount(); ++i) members.push_back(group.GetUnit(i));
    return members;
}

// The builder starts on the building now: it leaves what it does (a
// building it was working on goes back into its list) and goes idle, from
// where its list sends it on.
void StartOnFirstBuilding(ZVComplexUnit& unit)
{
    if (auto* build = dynamic_cast<ZVUGBuildRepair*>(unit.GetCurrentGoal())) unit.QueueBuilding(build->GetWorkTarget());
    unit.StopAllGoals();
    unit.SetState(kStateIdle);
    unit.RunStateHandler();
}

// ---- the orders ---------------------------------------------------------

void BuildUnit(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMBuildUnit&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVPlayer& player = call.mSender;
    ZVTechTree* tree = player.GetTechTree();
    if (orders == nullptr || tree == nullptr || orders->GetSelection().GetFirstUnit() == nullptr) return;
    if (!std::isfinite(order.mX) || !std::isfinite(order.mY) || !std::isfinite(order.mYaw)) return;
    const int32_t tx = TileOf(order.mX), ty = TileOf(order.mY);
    const int32_t nodeId = static_cast<int32_t>(order.mNodeID);
    ZVTechTreeNode* node = tree->GetNode(nodeId);
    // An order that names no node of the tree moves nobody.
    if (node == nullptr) return;

    ZVActiveGroup* group = StartBuildersGroup(*orders);
    KeepBuildersOf(*orders, *group, nodeId, tx, ty);
    if (group->GetUnitCount() == 0 || node == nullptr) return;
    ZVComplexUnit* first = group->GetUnit(0);
    const int32_t classId = node->Data().mUnitClass;
    ZVUnitClass* buildingClass = ZVGetUnitClass(classId);
    const int32_t firstClass = first->GetClass() != nullptr ? first->GetClass()->mId : 0;

    int32_t missing = 0;
    const bool canBuild = player.CanUseTechNode(nodeId, firstClass, 1, true, 3, false, true, nullptr, nullptr);
    // Every tile of the footprint passes the per-tile building test for the
    // player: explored, of the class's terrain, flat and free.
    if (canBuild && buildingClass != nullptr && ZVUUIsBuildingPlaceable(*buildingClass, &player, tx, ty)) {
        ZVComplexUnit* building = ZVUUCreateUnit(&player, classId, tx, ty, true, order.mYaw);
        if (building == nullptr) return;
        player.PayForTechnology(node, 0, 1.0f);
        // Paid as it is placed: its first hit point charges nothing.
        building->mEconomy.mFirstHitMark = 1;
        std::vector<ZVComplexUnit*> farms;
        if (classId == player.GetCivSpecificUnitClassID(kFarmDefine) || classId == kFarmClass)
            {
            farms = ZVUUListFreeFarmsAround(*building);
            ZVSortCloserFirst(farms, first->GetTileX(), first->GetTileY());
        }
        std::vector<ZVComplexUnit*> left;
        size_t builder = 0;
        for (size_t i = 0; i < group->GetUnitCount(); ++i, ++builder) {
            ZVComplexUnit* member = group->GetUnit(i);
            const size_t before = group->GetUnitCount();
            member->Reference();
            if (member->GetClass() != nullptr && node->ListsUnitClass(member->GetClass()->mId)) {
                const ZVUnitGoal* current = member->GetCurrentGoal();
                if (order.mQueue == 0 || (current != nullptr && current->GetType() == kzvGoalGather)) {
                    member->QueueBuildingFirst(building);
                    StartOnFirstBuilding(*member);
                } else {
                    member->QueueBuilding(building);
                }
                if (!farms.empty()) {
                    const size_t pick = builder < farms.size()
                                            ? builder
                                            : static_cast<size_t>(std::clamp<int32_t>(
                                                  call.mExecution.DrawBetween(0, int32_t(farms.size()) - 1), 0,
                                                  int32_t(farms.size()) - 1));
                    member->QueueBuilding(farms[pick]);
                }
            }
            if (group->GetUnitCount() != before) {
                // The member left the group on the way: it comes back below.
                left.push_back(member);
                --i;
            } else {
                member->ReleaseReference();
            }
        }
        for (ZVComplexUnit* member : left) {
            group->TakeUnit(member, true);
            member->ReleaseReference();
        }
        Acknowledge(call, *group);
        return;
    }
    // Refused: a failed placement is silent, a refused build is told
    // through the player's events.
    int32_t reason = 0;
    if (player.CanUseTechNode(nodeId, firstClass, 1, true, 3, false, true, &reason, &missing)) return;
    UWideString text = call.mExecution.Text(reason);
    player.mEvents.AddEvent(ZVShortResourceEventKind(missing), text, first->GetID(), false, 1);
}

void RepairUnit(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMRepairUnit&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* target = FindUnit(call.mWorld, order.mUnitID);
    ZVTechTree* tree = call.mSender.GetTechTree();
    if (orders == nullptr || target == nullptr || tree == nullptr || orders->GetSelection().GetUnitCount() == 0)
        return;
    // The last unit of the attached-part chain is the one repaired (a
    // looped chain is walked once).
    ZVComplexUnit* building = target;
    std::vector<const ZVComplexUnit*> seen{building};
    while (ZVComplexUnit* next = building->mLinkedChild.Get()) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) break;
        seen.push_back(next);
        building = next;
    }
    if (building->mHitPoints <= 0 || building->GetClass() == nullptr) return;
    ZVActiveGroup* group = StartBuildersGroup(*orders);
    KeepBuildersOf(*orders, *group, building->GetClass()->mTechNodeId, building->GetTileX(), building->GetTileY());
    if (group->GetUnitCount() == 0) return;
    const std::vector<ZVComplexUnit*> members = MembersOf(*group);
    std::vector<ZVComplexUnit*> left;
    for (ZVComplexUnit* member : members) {
        if (order.mQueue != 0) {
            member->QueueBuilding(building);
            continue;
        }
        member->Reference();
        member->QueueBuildingFirst(building);
        member->SetState(kStateIdle);
        member->RunStateHandler();
        left.push_back(member);
    }
    for (ZVComplexUnit* member : left) {
        group->TakeUnit(member, true);
        member->ReleaseReference();
    }
    Acknowledge(call, *group);
}

void BuildWall(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMBuildWall&>(message);
    // Only the sender's own wall: the player named on the wire must be the
    // sender's.
    if (order.mPlayerNumber != call.mSenderNumber) return;
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVPlayer& player = call.mSender;
    ZVTechTree* tree = player.GetTechTree();
    if (orders == nullptr || tree == nullptr || orders->GetSelection().GetFirstUnit() == nullptr) return;
    for (float v : {order.mStartX, order.mStartY, order.mEndX, order.mEndY})
        if (!std::isfinite(v)) return;
    ZVTechTreeNode* node = tree->GetNode(static_cast<int32_t>(order.mNodeID));
    ZVUnitClass* wallClass = node != nullptr ? ZVGetUnitClass(node->Data().mUnitClass) : nullptr;
    ZVActiveGroup* group = StartBuildersGroup(*orders);
    group->KeepOnlyCitizens();
    for (size_t i = group->GetUnitCount(); i-- > 0;) {
        ZVComplexUnit* unit = group->GetUnit(i);
        if (node == nullptr || unit->GetClass() == nullptr || !node->ListsUnitClass(unit->GetClass()->mId))
            group->RemoveUnit(unit);
    }
    if (group->GetUnitCount() == 0 || wallClass == nullptr) return;
    std::vector<ZVComplexUnit*> pieces;
    ZVUUPlaceWall(GE3DPoint(order.mStartX, order.mStartY, 0.0f), GE3DPoint(order.mEndX, order.mEndY, 0.0f), *wallClass,
                  &player, true, 0, true, true, pieces);
    if (group->GetUnitCount() > 0) Acknowledge(call, *group);
    if (pieces.empty()) return;
    const std::vector<ZVComplexUnit*> members = MembersOf(*group);
    for (ZVComplexUnit* member : members) member->Reference();
    ZVUUDistributeWallBuilders(members, pieces);
    // A builder that left the group on the way comes back to it.
    for (ZVComplexUnit* member : members) {
        if (member->GetActiveGroup() != group) group->TakeUnit(member, true);
        member->ReleaseReference();
    }
}

void BuildGate(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMBuildGate&>(message);
    if (order.mPlayerNumber != call.mSenderNumber || !std::isfinite(order.mX) || !std::isfinite(order.mY)) return;
    const int32_t tx = TileOf(order.mX), ty = TileOf(order.mY);
    const auto direction = static_cast<int32_t>(std::min<uint32_t>(order.mWallLineID, 0x7FFFFFFF));
    if (!ZVUCGate::CanPlaceGateAt(tx, ty, direction, &call.mSender)) return;
    ZVUCGate::PlaceGate(tx, ty, order.mPlayerNumber, static_cast<int32_t>(order.mNodeID), direction);
}

void LockUnlock(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMLockUnlock&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    const uint8_t lock = order.mLock != 0 ? 1 : 0;
    const ZVSelectedGroup& selection = orders->GetSelection();
    const size_t count = selection.GetUnitCount();
    for (size_t i = 0; i < count; ++i) {
        ZVComplexUnit* gate = selection.GetUnit(i);
        if (!orders->IsOrderable(gate) || dynamic_cast<const ZVUCGate*>(gate->GetClass()) == nullptr) continue;
        ZVComplexUnit* second = gate->mLinkedChild.Get();
        ZVComplexUnit* third = second != nullptr ? second->mLinkedChild.Get() : nullptr;
        for (ZVComplexUnit* part : {gate, third, second})
            if (part != nullptr && part->mGateLocked != lock) part->mGateLocked = lock;
    }
}

// ---- production in buildings ----------------------------------------------

// Classes that stand for each other in a selection of producers.
bool SameProducerClass(int32_t a, int32_t b)
{
    const auto twin = [](int32_t c) {
        if (c == 480) return 32;
        if (c == 41) return 35;
        return c;
    };
    return twin(a) == twin(b);
}

int32_t QueueLength(const ZVComplexUnit& unit)
{
    return static_cast<int32_t>(unit.mProductionQueue.size()) + (unit.mProductionItemId != kzvNoProduction ? 1 : 0);
}

// Items that one building makes (units, advances and the like): the
// producer with the shortest queue takes them; other items go to every
// qualifying producer.
bool IsOneBuildingItem(int32_t kind) { return kind == 0 || kind == 2 || kind == 7 || kind == 8; }

// The civilisation powers whose items replace what a building makes.
constexpr int32_t kReplacingPowers[] = {51, 77};

bool TiedToPower(const ZVTechTreeNodeData& item, int32_t powerId)
{
    ZVCivPowerRecord power;
    return item.mKind == kzvTechKindRepeatable && ZVCivPowersManager::GetPower(powerId, power) &&
           item.ListsItemValue(power.mTechnologyID);
}

} // namespace

ZVOneShotEffect ZVGraphOfResearchItem(const ZVTechTreeNodeData& item)
{
    if (TiedToPower(item, kzvArmyGraphPower)) return ZVOneShotEffect::ArmyGraph;
    if (TiedToPower(item, kzvEconomyGraphPower)) return ZVOneShotEffect::EconomyGraph;
    return ZVOneShotEffect::None;
}

ZVResearchItemUse ZVUseOfResearchItem(const ZVTechTreeNodeData& item, bool specialUnitLimitLifted)
{
    ZVResearchItemUse use;
    const ZVUnitClass* made = item.HasFlag(0) ? ZVGetUnitClass(item.mUnitClass) : nullptr;
    if (made != nullptr && made->mCategory == kzvSpecialUnitCategory) {
        // A special unit is made in one building while its limit holds.
        use.mOneBuilding = !specialUnitLimitLifted;
        return use;
    }
    use.mOneBuilding = IsOneBuildingItem(item.mKind);
    for (int32_t power : kReplacingPowers)
        if (TiedToPower(item, power)) use.mReplacing = true;
    if (item.mSubKind == kzvModeSwitchOnCode || item.mSubKind == kzvModeSwitchOffCode) use.mModeSwitch = item.mSubKind;
    // The first command that fits.
    if (TiedToPower(item, kzvCommandModePower))
        use.mCommand = ZVResearchUnitCommand::CommandMode;
    else if (TiedToPower(item, kzvSecondCommandPower))
        use.mCommand = ZVResearchUnitCommand::SecondCommand;
    else if (TiedToPower(item, kzvSpecialModePower))
        use.mCommand = ZVResearchUnitCommand::SpecialMode;
    else if (item.mSubKind == kzvWorkingModeCode)
        use.mCommand = ZVResearchUnitCommand::WorkingMode;
    else if (item.mSubKind == kzvManaZoneCode)
        use.mCommand = ZVResearchUnitCommand::ManaZone;
    return use;
}

namespace {

// A replacing item takes a building only once the unit it makes is gone:
// the unit in work of a living producer stops (refunded) and the producer
// goes idle; the item is queued when nothing is left in the queue.
void QueueReplacing(ZVComplexUnit& member, ZVTechTree& tree, int32_t itemId)
{
    if (member.mProductionItemId != kzvNoProduction && member.mHitPoints > 0) {
        const ZVTechTreeNode* work = tree.GetNode(member.mProductionItemId);
        if (work != nullptr && work->Data().HasFlag(0)) {
            member.CancelCurrentProductionItem();
            member.SetState(kStateIdle);
            member.RunStateHandler();
        }
    }
    if (QueueLength(member) == 0) member.QueueProductionItem(itemId, false, true);
}

// Whether the civilisation's house define covers the unit's class.
bool SwitchesMode(const ZVComplexUnit& unit)
{
    if (unit.GetClass() == nullptr) return false;
    std::set<int32_t> defines;
    ZVFindCivSpecificUnitDefines(unit.GetClass()->mId, defines, 0, false);
    return defines.count(kzvModeSwitchDefine) != 0;
}

// The working mode the command gives: the one fewer of the units have; on
// a tie, the first selected unit's mode changes over to all.
uint8_t NewWorkingMode(const std::vector<ZVComplexUnit*>& members, const ZVSelectedGroup& selection)
{
    size_t on = 0;
    for (const ZVComplexUnit* member : members)
        if (member->mModes.mWorkingMode != 0) ++on;
    const size_t off = members.size() - on;
    if (on != off) return off > on ? 1 : 0;
    const ZVComplexUnit* first = selection.GetUnitCount() > 0 ? selection.GetUnit(0) : nullptr;
    return first != nullptr ? first->mModes.mWorkingMode : 0;
}

// The unit the command mode is told about: the target of the unit's
// current order, else its work target.
ZVComplexUnit* CurrentTarget(ZVComplexUnit& unit)
{
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    ZVComplexUnit* target = goal != nullptr ? goal->GetWorkTarget() : nullptr;
    return target != nullptr ? target : ZVWorkTarget(unit);
}

// A unit command on one member; false when the member takes the item the
// general way instead (a mana-paid zone already active).
bool RunUnitCommand(ZVResearchUnitCommand command, ZVComplexUnit& member, uint8_t workingMode)
{
    switch (command) {
    case ZVResearchUnitCommand::CommandMode:
        member.ToggleEventEffect94(member.mEventEffectOn == 0 ? CurrentTarget(member) : nullptr);
        return true;
    case ZVResearchUnitCommand::SecondCommand: member.ToggleCivPowerBonus(); return true;
    case ZVResearchUnitCommand::SpecialMode: {
        ZVCivPowerRecord power;
        if (ZVCivPowersManager::GetPower(kzvSpecialModePower, power)) member.ToggleSpecialMode(power.mValue3);
        return true;
    }
    case ZVResearchUnitCommand::WorkingMode: member.SetWorkingMode(workingMode); return true;
    case ZVResearchUnitCommand::ManaZone:
        if (member.mSpeedBoost != 0) return false;
        member.SetSpeedBoost(true);
        return true;
    case ZVResearchUnitCommand::None: break;
    }
    return false;
}

void ResearchTechnology(ZVMessage& message, ZVMessageCall& call)
{
    auto& order = static_cast<ZVMResearchTechnology&>(message);
    ZVPlayer& player = call.mSender;
    ZVTechTree* tree = player.GetTechTree();
    ZVComplexUnit* building = FindUnit(call.mWorld, order.mUnitID);
    const int32_t itemId = static_cast<int32_t>(order.mItemID);
    ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(itemId) : nullptr;
    if (building == nullptr || building->mHitPoints <= 0) {
        // No building to work in: research the player runs itself.
        if (node != nullptr && !node->Data().HasFlag(0)) player.QueueResearch(itemId);
        return;
    }
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || node == nullptr || building->GetClass() == nullptr) return;
    const bool local = call.mExecution.GetIsLocalPlayer(static_cast<int>(call.mSenderNumber));
    const ZVResearchItemUse use = ZVUseOfResearchItem(node->Data(), ZVGetProductionServices().mNoSpecialUnitLimit);
    const ZVSelectedGroup& selection = orders->GetSelection();
    if (use.mModeSwitch != 0) {
        // The switch is heard on the sender's machine; the selected units
        // of the house define switch; nothing is queued. The switch is the
        // town bell of the town's building: on, it calls the citizens near
        // it in; off, it lets everyone out and the citizens go back to
        // work. A building still under construction only keeps the mode.
        if (local && call.mExecution.mPlaySound)
            call.mExecution.mPlaySound(use.mModeSwitch == kzvModeSwitchOnCode ? kzvModeSwitchOnSound
                                                                              : kzvModeSwitchOffSound);
        const bool on = use.mModeSwitch == kzvModeSwitchOnCode;
        std::vector<ZVComplexUnit*> switching;
        for (size_t i = 0; i < selection.GetUnitCount(); ++i) {
            ZVComplexUnit* member = selection.GetUnit(i);
            if (orders->IsOrderable(member) && SwitchesMode(*member)) switching.push_back(member);
        }
        // The bell moves units and may change the selection: the members
        // are held while it rings.
        for (ZVComplexUnit* member : switching) member->Reference();
        for (ZVComplexUnit* member : switching) {
            member->SetModeOn(on);
            if (member->mHitPoints > 0 && member->mConstructionComplete != 0) member->RingTownBell(on);
        }
        for (ZVComplexUnit* member : switching) member->ReleaseReference();
        zvorders::PostInvalidateMainGame();
        return;
    }
    // The graph items only open a graph on the sender's own screen: no
    // machine's simulation changes.
    if (const ZVOneShotEffect graph = ZVGraphOfResearchItem(node->Data()); graph != ZVOneShotEffect::None) {
        const ZVOneShotInterface& hooks = ZVGetOneShotInterface();
        if (local && hooks.mShowGraph != nullptr) hooks.mShowGraph(graph);
        return;
    }
    if (node->Data().mKind == kzvTechKindCounted && order.mTarget != kzvNoUnit) {
        // An improvement aimed at the unit: it goes into the unit's class
        // for the sender, once the sender holds the item and the unit may
        // take it. A computer player's own building aimed at that makes the
        // item makes one more. A computer player that does not hold the
        // item buys it where it is made (the unit aimed at when it makes
        // it, else a building that offers it), and the charge that this
        // purchase's research brings goes to the unit's class.
        const int32_t slot = static_cast<int32_t>(order.mTarget);
        const bool given = ZVGiveUnitImprovement(player, *building, itemId, slot);
        if (given) zvorders::PostInvalidateMainGame();
        if (player.IsHuman() || building->GetOwner() != &player) return;
        if (!given && !player.HasCountedItem(itemId)) {
            if (ZVBuyAimedImprovement(player, *building, itemId, slot)) zvorders::PostInvalidateMainGame();
        } else if (ZVFindImprovementMaker(player, *building, itemId) == building) {
            building->QueueProductionItem(itemId, false, true);
            zvorders::PostInvalidateMainGame();
        }
        return;
    }
    const int32_t buildingClass = building->GetClass()->mId;
    const int repeats = order.mFiveTimes != 0 ? 5 : 1;
    std::vector<ZVComplexUnit*> members;
    for (size_t i = 0; i < selection.GetUnitCount(); ++i) {
        ZVComplexUnit* member = selection.GetUnit(i);
        if (orders->IsOrderable(member) && member->mHitPoints > 0 && member->mConstructionComplete != 0 &&
            member->GetClass() != nullptr && SameProducerClass(member->GetClass()->mId, buildingClass))
            members.push_back(member);
    }
    const uint8_t workingMode =
        use.mCommand == ZVResearchUnitCommand::WorkingMode ? NewWorkingMode(members, selection) : 0;
    // A computer player names the building it wants: that building makes a
    // one-building item unless a selected one has a shorter queue. A human
    // player's item goes to a selected building only.
    const auto* owner = dynamic_cast<const ZVPlayer*>(building->GetOwner());
    ZVComplexUnit* chosen = use.mOneBuilding && owner != nullptr && !owner->IsHuman() ? building : nullptr;
    int32_t best = 10000;
    bool queued = false;
    for (ZVComplexUnit* member : members) {
        if (RunUnitCommand(use.mCommand, *member, workingMode)) {
            zvorders::PostInvalidateMainGame();
            continue;
        }
        for (int r = 0; r < repeats; ++r) {
            if (use.mOneBuilding) {
                const int32_t length = QueueLength(*member);
                if (length < best) {
                    best = length;
                    chosen = member;
                }
            } else if (use.mReplacing) {
                QueueReplacing(*member, *tree, itemId);
                queued = true;
            } else {
                member->QueueProductionItem(itemId, false, true);
                queued = true;
            }
        }
    }
    if (chosen != nullptr) {
        for (int r = 0; r < repeats; ++r) {
            if (use.mReplacing)
                QueueReplacing(*chosen, *tree, itemId);
            else
                chosen->QueueProductionItem(itemId, false, true);
        }
        queued = true;
    }
    if (queued) zvorders::PostInvalidateMainGame();
}

// Without its building the player's own research of the item stops. With a
// living building, every selected living building of its class gives the
// item up: five times with the five-times flag; otherwise, once built, the
// whole queue goes (the cancel-all flag) or the item once.
void RemoveTechnology(ZVMessage& message, ZVMessageCall& call)
{
    auto& removal = static_cast<ZVMRemoveTechnology&>(message);
    const int32_t itemId = static_cast<int32_t>(removal.mItemID);
    const ZVComplexUnit* building = FindUnit(call.mWorld, removal.mUnitID);
    if (building == nullptr) {
        ZVTechTree* tree = call.mSender.GetTechTree();
        const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(itemId) : nullptr;
        if (node != nullptr && !node->Data().HasFlag(0)) call.mSender.RemoveResearch(itemId);
        return;
    }
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || !building->IsAlive() || building->GetClass() == nullptr) return;
    zvorders::OrderedUnits units(*orders);
    for (ZVComplexUnit* member : units.Get()) {
        if (!member->IsAlive() || member->GetClass() != building->GetClass()) continue;
        if (removal.mFiveTimes != 0) {
            for (int i = 0; i < 5; ++i) member->CancelQueuedItemsOfTechnology(itemId, false, true);
        } else if (member->mConstructionComplete != 0) {
            if (removal.mCancelAll != 0) {
                member->CancelProductionQueue();
                if (member->mProductionItemId != kzvNoProduction) member->CancelCurrentProductionItem();
            } else {
                member->CancelQueuedItemsOfTechnology(itemId, false, true);
            }
        }
    }
    zvorders::PostInvalidateMainGame();
}

} // namespace

void ZVRegisterConstructionOrderHandlers()
{
    ZVSetMessageHandler(kzvmtBuildUnit, BuildUnit);
    ZVSetMessageHandler(kzvmtRepairUnit, RepairUnit);
    ZVSetMessageHandler(kzvmtBuildWall, BuildWall);
    ZVSetMessageHandler(kzvmtBuildGate, BuildGate);
    ZVSetMessageHandler(kzvmtLockUnlock, LockUnlock);
    ZVSetMessageHandler(kzvmtResearchTechnology, ResearchTechnology);
    ZVSetMessageHandler(kzvmtRemoveTechnology, RemoveTechnology);
}

void ZVAcknowledgeWorkOrder(ZVMessageCall& call, ZVActiveGroup& group) { zvorders::Acknowledge(call, group); }

void ZVSortCloserFirst(std::vector<ZVComplexUnit*>& units, int32_t tileX, int32_t tileY)
{
    const auto distance = [tileX, tileY](const ZVComplexUnit* u) {
        const int64_t dx = int64_t(u->GetTileX()) - tileX, dy = int64_t(u->GetTileY()) - tileY;
        return dx * dx + dy * dy;
    };
    std::stable_sort(units.begin(), units.end(), [&](const ZVComplexUnit* a, const ZVComplexUnit* b) {
        const bool ca = a->mConstructionComplete != 0, cb = b->mConstructionComplete != 0;
        if (ca != cb) return ca;
        return distance(a) < distance(b);
    });
}
