// The bodies of the orders that use special powers: a calamity cast by the
// player (spending a stored charge) or by the selected casters (spending
// mana, at once or after walking into range), and the immediate one-shots.
// A cast counts in its caster's owner's statistics; a charge spent or a
// one-shot run counts as a civilisation power used.
// The player named by a one-shot must be the sender (the execution checks
// ask it) and must hold a charge of the technology; a one-shot that does
// not run keeps its charge.

#include <cmath>
#include <cstdint>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUUManaUpdate.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kNoTarget = 0xFFFFFFFFu;
constexpr int32_t kStatePrepareToMove = 8000;
// Calamity 5 may be cast at a dead target.
constexpr uint32_t kCastsAtTheDead = 5;
// Calamity 106 and these nodes are cast at once, wherever the caster is.
constexpr uint32_t kCastAtOnceCalamity = 106;
constexpr uint32_t kCastAtOnceNodes[] = {1808, 1728, 1807};
enum : int32_t { kTargetGlobal = 1, kTargetLocation = 2, kTargetUnit = 3 };
// Two nodes whose instant cast is paid from mana their caster's fellows
// share: the first by the classes of a civilisation power's unit set, the
// second by the caster's own class. Each needs its owner's power flag.
constexpr uint32_t kSetSharedManaNode = 1962;
constexpr uint32_t kSetSharedManaPower = 68;
constexpr uint32_t kSetSharedManaFlag = 30;
constexpr uint32_t kClassSharedManaNode = 1958;
constexpr uint32_t kClassSharedManaFlag = 27;

// What an instant cast that started costs, and whom: the caster alone
// pays, except for the two shared-mana nodes, which change nobody's mana
// unless the owner holds their power.
void PayForInstantCast(ZVComplexUnit& caster, uint32_t node, int32_t cost)
{
    const int32_t rest = caster.mAbilityPoints - cost;
    const auto* owner = dynamic_cast<const ZVPlayer*>(caster.GetOwner());
    if (node == kSetSharedManaNode) {
        ZVCivPowerRecord power;
        if (owner == nullptr || !owner->HasAbilityFlag(kSetSharedManaFlag) ||
            !ZVCivPowersManager::GetPower(int32_t(kSetSharedManaPower), power) || power.mEnabled != 1)
            return;
        ZVUUManaUpdate share(*owner, rest);
        gUnitSetManager.ForEachUnitClassInSet(uint32_t(power.mUnitSetID), share);
    } else if (node == kClassSharedManaNode) {
        if (owner == nullptr || !owner->HasAbilityFlag(kClassSharedManaFlag) || caster.GetClass() == nullptr) return;
        ZVUnitList fellows;
        ZVUUFindPlayerUnitsOfClass(caster.GetClass()->mId, *owner, fellows, true, false);
        for (ZVComplexUnit* fellow : fellows)
            fellow->mAbilityPoints = fellow->mAbilityPoints > cost ? fellow->mAbilityPoints - cost : 0;
    } else {
        caster.mAbilityPoints = rest;
    }
}

bool CastTestPasses(const ZVCalamityClass& calamity, const ZVComplexUnit& caster, int32_t x, int32_t y,
                    const ZVComplexUnit* target)
{
    const auto test = ZVGetAutoCastServices().mCanCastAt;
    return test != nullptr && test(calamity, caster, x, y, target) == 0;
}

// Whether the first goal of the unit's first queue that is no automatic
// waypoint is a cast.
bool IsBusyCasting(const ZVComplexUnit& unit)
{
    const ZVGoalQueueContainer* queue = const_cast<ZVComplexUnit&>(unit).GetGoalQueue(0);
    if (queue == nullptr) return false;
    for (const ZVUnitGoal* goal : queue->GetGoals())
        if (goal != nullptr && !goal->IsAutoWaypoint()) return goal->GetType() == kzvGoalCastCalamity;
    return false;
}

// The caster walks into range and casts: the goal replaces its queue.
void GiveWalkingCast(ZVComplexUnit& caster, ZVComplexUnit* target, const GE3DPoint& point, uint32_t node,
                     uint32_t type, ZVActiveGroup& group)
{
    caster.AssignGoal(new ZVUGCastCalamity(&caster, target, point, node, true, type), false, 0);
    caster.SetState(kStatePrepareToMove);
    caster.RunStateHandler();
    group.AddUnit(&caster);
}

// A player's own cast: no caster, one stored charge spent whatever the
// calamity did.
void CastAsPlayer(const ZVCalamityClass& calamity, ZVMCastCalamity& cast, ZVMessageCall& call, ZVComplexUnit* target,
                  int32_t tileX, int32_t tileY)
{
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const auto node = static_cast<int32_t>(cast.mNodeID);
    if (manager.CanCastWithoutCaster(calamity, target, tileX, tileY, call.mSenderNumber) != 0) return;
    if (!call.mSender.HasCountedItem(node)) return;
    const GE3DPoint point(cast.mPoint[0], cast.mPoint[1], cast.mPoint[2]);
    bool started = false;
    switch (calamity.mTargetKind) {
    case kTargetGlobal: started = manager.CastGlobalCalamity(calamity.mType, kNoTarget, call.mSenderNumber); break;
    case kTargetLocation:
        started = manager.CastLocationCalamity(calamity.mType, kNoTarget, point, call.mSenderNumber);
        break;
    case kTargetUnit:
        started = manager.CastUnitCalamity(calamity.mType, kNoTarget, cast.mTargetID, call.mSenderNumber);
        break;
    default: break;
    }
    call.mSender.DecrementCountedItem(node);
    call.mSender.mStatistics.IncreaseStatistic(kzvStatPowersUsed, 1);
    // Told as a computer player's is, when it started, at the tile it
    // strikes (a target unit's own).
    const bool atUnit = calamity.mTargetKind == kTargetUnit && target != nullptr;
    if (started)
        call.mSender.AnnounceSpentCharge(node, calamity.mTimedAnnouncement ? calamity.mDuration : 0.0f,
                                         calamity.mTargetKind != kTargetGlobal, atUnit ? target->GetTileX() : tileX,
                                         atUnit ? target->GetTileY() : tileY);
}

// The selected casters cast: the first that qualifies, or every one when
// the calamity says so; each casts at once or walks into range.
void CastBySelection(const ZVCalamityClass& calamity, const ZVTechTreeNode& node, ZVMCastCalamity& cast,
                     ZVPlayerOrders& orders, ZVComplexUnit* target, int32_t tileX, int32_t tileY,
                     ZVActiveGroup& group)
{
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const ZVSelectedGroup& selection = orders.GetSelection();
    const size_t count = selection.GetUnitCount();
    GE3DPoint point(cast.mPoint[0], cast.mPoint[1], cast.mPoint[2]);
    bool atOnceNode = calamity.mType == kCastAtOnceCalamity;
    for (uint32_t n : kCastAtOnceNodes) atOnceNode = atOnceNode || cast.mNodeID == n;
    bool goOn = true;
    for (size_t i = 0; i < count && i < selection.GetUnitCount() && goOn; ++i) {
        ZVComplexUnit* member = selection.GetUnit(i);
        if (member == nullptr || !orders.IsOrderable(member)) continue;
        if (calamity.mCentreOnCaster) target = nullptr;
        if (count != 1 && IsBusyCasting(*member)) continue;
        if (member->mHitPoints <= 0 || !CastTestPasses(calamity, *member, tileX, tileY, target)) continue;
        const ZVUnitClass* unitClass = member->GetClass();
        const bool listed = (unitClass != nullptr && node.ListsUnitClass(unitClass->mId)) ||
                            (member->GetStats() != nullptr && member->GetStats()->CanCastCalamity(int32_t(cast.mNodeID)));
        if (!listed || member->mAbilityPoints < calamity.mCost) continue;
        const bool building = unitClass != nullptr && unitClass->IsBuilding();
        if (calamity.mTargetKind != kTargetGlobal && !atOnceNode && !building) {
            GiveWalkingCast(*member, target, point, cast.mNodeID, calamity.mType, group);
        } else {
            const uint32_t owner = member->GetOwner() != nullptr ? member->GetOwner()->GetPlayerNumber() : 0;
            bool started = false;
            switch (calamity.mTargetKind) {
            case kTargetGlobal: started = manager.CastGlobalCalamity(calamity.mType, member->GetID(), owner); break;
            case kTargetLocation:
                if (calamity.mEveryCaster) point = member->GetPosition3D();
                started = manager.CastLocationCalamity(calamity.mType, member->GetID(), point, owner);
                break;
            case kTargetUnit:
                started = manager.CastUnitCalamity(calamity.mType, member->GetID(),
                                                   target != nullptr ? target->GetID() : kNoTarget, owner);
                break;
            default: break;
            }
            if (auto* player = dynamic_cast<ZVPlayer*>(member->GetOwner()))
                player->mStatistics.IncreaseStatistic(kzvStatCalamitiesCast, 1);
            if (started) PayForInstantCast(*member, cast.mNodeID, calamity.mCost);
        }
        goOn = calamity.mEveryCaster;
    }
}

void CastCalamity(ZVMessage& message, ZVMessageCall& call)
{
    auto& cast = static_cast<ZVMCastCalamity&>(message);
    const auto tileX = static_cast<int32_t>(std::floor(cast.mPoint[0] + 0.5f));
    const auto tileY = static_cast<int32_t>(std::floor(cast.mPoint[1] + 0.5f));
    RTSUnit* named = cast.mTargetID != kNoTarget ? call.mWorld.GetUnit(cast.mTargetID) : nullptr;
    auto* target = dynamic_cast<ZVComplexUnit*>(named);
    ZVTechTree* tree = call.mSender.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(static_cast<int32_t>(cast.mNodeID)) : nullptr;
    uint32_t type = 0;
    if (node == nullptr || !call.mExecution.mNodeCalamityType ||
        !call.mExecution.mNodeCalamityType(call.mSender, static_cast<int32_t>(cast.mNodeID), type))
        return;
    // A dead unit as the target stops the order, but for the calamity that
    // raises the dead.
    if (target != nullptr && type != kCastsAtTheDead && target->mHitPoints <= 0) return;
    const ZVCalamityClass* calamity = ZVCalamityManager::GetSingleton().GetCalamityClass(type);
    ZVPlayerOrders* orders = call.mExecution.GetPlayerOrders(call.mSenderNumber);
    if (calamity == nullptr || orders == nullptr) return;
    if (node->Data().mKind == kzvTechKindCounted) {
        CastAsPlayer(*calamity, cast, call, target, tileX, tileY);
        return;
    }
    auto* group = new ZVActiveGroup(orders->GetOwner());
    CastBySelection(*calamity, *node, cast, *orders, target, tileX, tileY, *group);
    if (group->GetUnitCount() > 0)
        orders->AdoptGroup(group);
    else
        group->Dereference();
}

void ImmediateOneShot(ZVMessage& message, ZVMessageCall& call)
{
    auto& shot = static_cast<ZVMImmediateOneShot&>(message);
    auto* player = dynamic_cast<ZVPlayer*>(call.mWorld.GetPlayer(shot.mPlayerNumber));
    const auto node = static_cast<int32_t>(shot.mNodeID);
    if (player == nullptr || !player->HasCountedItem(node)) return;
    const bool local = call.mExecution.GetIsLocalPlayer(static_cast<int>(shot.mPlayerNumber));
    if (!ZVUUExecuteImmediateOneShot(node, player, player, local)) return;
    player->DecrementCountedItem(node);
    player->mStatistics.IncreaseStatistic(kzvStatPowersUsed, 1);
}

} // namespace

void ZVRegisterCalamityOrderHandlers()
{
    ZVSetMessageHandler(kzvmtCastCalamity, CastCalamity);
    ZVSetMessageHandler(kzvmtImmediateOneShot, ImmediateOneShot);
}
