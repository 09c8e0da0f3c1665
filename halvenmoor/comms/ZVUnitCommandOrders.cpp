// The bodies of the orders that send the sender's selection exploring, on
// patrol routes, back to an airport or to heal a unit, and of the orders
// that change what units and unit classes do on their own: auto-cast,
// improvements, default behaviours and the artillery barrage.

#include <cstdint>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVOrderSupport.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/orders/ZVUUPackUnpack.h"
#include "halvenmoor/orders/ZVUUPatrolRoute.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using namespace zvorders;

constexpr int32_t kStateTaxi = 1002;
constexpr int32_t kStateContinueToTaxi = 1003;
// Unit flag 11: the unit keeps up an artillery barrage.
constexpr uint32_t kFlagBarrage = 11;

// ---- movement -------------------------------------------------------------

// Explorers are the members that can walk off on their own (and the
// airports, which send their aircraft).
void Explore(ZVMessage&, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    OrderByCategory(*orders, 1, 10, 0, [&](ZVActiveGroup& group) {
        group.RemoveUnfitMembers(true);
        group.RemoveNonExplorers();
        if (group.GetUnitCount() == 0) return;
        group.SetGoal(new ZVUGExplore(true), false);
        group.SetAction(kzvActionExplore);
        group.IssueGoal();
        Acknowledge(call, group);
    });
}

// The route of a unit's goals; the towns' patrol points are not kept by
// this game, so a town route is empty.
void JoinPatrolRoute(ZVMessage& message, ZVMessageCall& call)
{
    auto& join = static_cast<ZVMJoinPatrolRoute&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || join.mTown != 0) return;
    ZVComplexUnit* source = FindUnit(call.mWorld, join.mSourceID);
    if (source == nullptr) return;
    const std::vector<ZVRouteTile> route = ZVUUGetGoalRoute(*source, 0);
    if (route.empty()) return;
    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get())
        if (KindOf(*unit) != kKindMobileBuilding) ZVUUJoinPatrolRoute(*unit, route, 0);
}

void ReturnToBase(ZVMessage& message, ZVMessageCall& call)
{
    auto& back = static_cast<ZVMReturnToBase&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* airport = FindUnit(call.mWorld, back.mAirportID);
    if (orders == nullptr || airport == nullptr) return;
    OrderedUnits units(*orders);
    ZVComplexUnit* last = nullptr;
    for (ZVComplexUnit* unit : units.Get()) {
        const int32_t state = unit->GetStateCode();
        if (KindOf(*unit) != kKindAirplane || state == kStateTaxi || state == kStateContinueToTaxi ||
            unit->mFlightTime <= 0)
            continue;
        unit->mRefC.Set(airport);
        if (back.mKeepFlying == 0) unit->mFlightTime = 0;
        last = unit;
    }
    if (last != nullptr) AcknowledgeUnit(call, *last);
}

// The flagship: a player has at most one. Of the sender's own selected
// ships that could become one, the soundest (the earlier on equal hit
// points) is made the flagship; a refusal is told to the sender.
constexpr long kTextHasFlagship = 8631;

void DesignateFlagShip(ZVMessage&, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || orders->GetSelection().GetUnitCount() == 0) {
        TellSender(call, kzvTextNoFlagshipCandidate);
        return;
    }
    if (call.mSender.mFlagshipCount > 0) {
        TellSender(call, kTextHasFlagship);
        return;
    }
    ZVComplexUnit* chosen = nullptr;
    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get())
        if (ZVUUIsFlagshipCandidate(unit) && (chosen == nullptr || unit->mHitPoints > chosen->mHitPoints))
            chosen = unit;
    const int32_t text = chosen != nullptr ? ZVUUDesignateFlagship(chosen) : kzvTextNoFlagshipCandidate;
    if (text != 0) TellSender(call, text);
}

// ---- combat and healing -----------------------------------------------------

constexpr long kTextNoRoomToUnpack = 10067;

// The selection's units of the class (0: every class) switch form; a unit
// that found no room to unpack is reported to the sender alone.
void PackUnpack(ZVMessage& message, ZVMessageCall& call)
{
    auto& pack = static_cast<ZVMPackUnpack&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    if (!ZVUUPackUnpackUnit(&orders->GetSelection(), static_cast<int32_t>(pack.mUnitClassID), pack.mPack != 0 ? 1 : 0))
        TellSender(call, kTextNoRoomToUnpack);
}

// The class whose units blow themselves up by attacking one of their own.
constexpr int32_t kSelfDestroyingClass = 1570;

// The self-destroying class's members attack their group's first member
// (the class of movement category 11); the group is never kept.
void SelfDestruct(ZVMessage&, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    ZVGroup* source = orders->MakeOrderableSource();
    auto* group = new ZVActiveGroup(orders->GetOwner());
    group->AssignUnits(*source, 0, 11, 3);
    if (ZVComplexUnit* first = group->GetFirstUnit()) {
        group->SetGoal(new ZVUGAttackUnit(nullptr, first, false), false);
        group->SetAction(kzvActionAttackUnit);
        group->IssueGoal();
    }
    group->RemoveAllUnits();
    group->Dereference();
    source->RemoveAllUnits();
    source->Dereference();
    ZVComplexUnit* first = orders->GetSelection().GetFirstUnit();
    if (first == nullptr) return;
    // The members that destroy themselves die; the self-destroying class's
    // own units went through their attack above.
    first->Reference();
    std::vector<ZVComplexUnit*> dying;
    const ZVSelectedGroup& selection = orders->GetSelection();
    for (size_t i = 0; i < selection.GetUnitCount(); ++i) {
        ZVComplexUnit* unit = selection.GetUnit(i);
        const ZVUnitClass* c = unit->GetClass();
        if (!orders->IsOrderable(unit) || unit->mHitPoints <= 0 || c == nullptr) continue;
        if (c->mSelfDestructClassId <= 0 || c->mId == kSelfDestroyingClass) continue;
        unit->Reference();
        dying.push_back(unit);
    }
    for (ZVComplexUnit* unit : dying) {
        unit->Die(true, false, false, false, 0);
        unit->ReleaseReference();
    }
    AcknowledgeUnit(call, *first);
    first->ReleaseReference();
}

void CancelArtilleryBarrage(ZVMessage& message, ZVMessageCall& call)
{
    if (ZVComplexUnit* unit = FindUnit(call.mWorld, static_cast<ZVMCancelArtilleryBarage&>(message).mUnitID))
        unit->mFlags.Clear(kFlagBarrage);
}

void HealUnit(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* patient = FindUnit(call.mWorld, static_cast<ZVMHealUnit&>(message).mUnitID);
    if (orders == nullptr || patient == nullptr) return;
    patient->Reference();
    OrderByCategory(*orders, 1, 15, 0, [&](ZVActiveGroup& group) {
        group.SetGoal(new ZVUGHealUnit(patient, true), false);
        group.SetAction(kzvActionHeal);
        group.IssueGoal();
        Acknowledge(call, group);
    });
    patient->ReleaseReference();
}

// Every active computer player hostile to the named player attacks it, the
// last in the player table first; with the allies flag its friends (the
// computer player itself among them) come to its support, last first too.
void AttackPlayers(ZVMessage& message, ZVMessageCall& call)
{
    auto& attack = static_cast<ZVMAttackPlayers&>(message);
    auto* target = dynamic_cast<ZVPlayer*>(call.mWorld.GetPlayer(attack.mPlayerNumber));
    if (target == nullptr) return;
    std::vector<uint32_t> friendly, hostile;
    for (uint32_t n = 1; n < call.mWorld.GetPlayerCount(); ++n) {
        if (!call.mExecution.GetIsActiveComputerPlayer(n)) continue;
        (n == attack.mPlayerNumber || target->GetStance(n) == 0 ? friendly : hostile).push_back(n);
    }
    if (!call.mExecution.mComputerPlayerCombat) return;
    for (auto n = hostile.rbegin(); n != hostile.rend(); ++n)
        call.mExecution.mComputerPlayerCombat(*n, attack.mPlayerNumber, false);
    if (attack.mAlliesToo == 0) return;
    for (auto n = friendly.rbegin(); n != friendly.rend(); ++n)
        call.mExecution.mComputerPlayerCombat(*n, attack.mPlayerNumber, true);
}

// ---- behaviour --------------------------------------------------------------

// How many entries of the unit's command list are the ability.
size_t CountAbility(const ZVComplexUnit& unit, int32_t ability)
{
    const ZVUnitClass* c = unit.GetClass();
    size_t count = 0;
    for (size_t i = 0; c != nullptr && i < c->GetNumberOfTechTreeNodeIDs(); ++i)
        if (c->GetTechTreeNodeID(i) == ability) ++count;
    return count;
}

// The first member offering the ability decides for the whole selection:
// its auto-cast on switches everyone's off, else everyone's on.
void ToggleAutoCast(ZVMessage& message, ZVMessageCall& call)
{
    const auto ability = static_cast<int32_t>(static_cast<ZVMToggleAutoCast&>(message).mUnitID);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    OrderedUnits units(*orders);
    const ZVComplexUnit* decider = nullptr;
    for (const ZVComplexUnit* unit : units.Get())
        if (CountAbility(*unit, ability) > 0) {
            decider = unit;
            break;
        }
    if (decider == nullptr) return;
    const bool on = decider->IsAutoCastEnabled(ability);
    for (ZVComplexUnit* unit : units.Get())
        for (size_t n = CountAbility(*unit, ability); n > 0; --n) {
            if (on)
                unit->DisableAutoCast(ability);
            else
                unit->EnableAutoCast(ability);
        }
    PostInvalidateMainGame();
}

// The improvement is queued for the unit's owner, who pays for it; a
// refusal is told on the owner's machine.
void ImproveUnit(ZVMessage& message, ZVMessageCall& call)
{
    auto& improve = static_cast<ZVMImproveUnit&>(message);
    ZVComplexUnit* unit = FindLiving(call.mWorld, improve.mUnitID);
    auto* owner = unit != nullptr ? dynamic_cast<ZVPlayer*>(unit->GetOwner()) : nullptr;
    if (owner == nullptr || unit->GetClass() == nullptr) return;
    const int32_t unitClass = unit->GetClass()->mId;
    const auto kind = static_cast<int32_t>(improve.mImprovement);
    int32_t reason = 0;
    if (owner->CanImproveUnitClass(unitClass, kind, &reason)) {
        owner->QueueImprovement(unitClass, kind, false, false);
        PostInvalidateMainGame();
        return;
    }
    if (!call.mExecution.GetIsLocalPlayer(static_cast<int>(owner->GetPlayerNumber()))) return;
    if (call.mExecution.mPlaySound) call.mExecution.mPlaySound(1159);
    if (reason != 0 && call.mExecution.mShowSystemLine) {
        const UWideString text = call.mExecution.Text(reason);
        if (text.GetLength() != 0) call.mExecution.mShowSystemLine(text);
    }
}

// Asked once for every selected unit of the named unit's class.
void RemoveImprovement(ZVMessage& message, ZVMessageCall& call)
{
    auto& remove = static_cast<ZVMRemoveImprovement&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    const ZVComplexUnit* named = FindLiving(call.mWorld, remove.mUnitID);
    if (orders == nullptr || named == nullptr || named->GetClass() == nullptr) return;
    const int32_t unitClass = named->GetClass()->mId;
    const auto kind = static_cast<int32_t>(remove.mImprovement);
    OrderedUnits units(*orders);
    for (const ZVComplexUnit* unit : units.Get()) {
        if (unit->GetClass() != named->GetClass()) continue;
        const int32_t queued = call.mSender.CountQueuedImprovements(unitClass, kind);
        call.mSender.RemoveQueuedImprovement(unitClass, kind, queued != 0);
        PostInvalidateMainGame();
    }
}

void StealImprovement(ZVMessage& message, ZVMessageCall& call)
{
    auto& steal = static_cast<ZVMStealImprovement&>(message);
    ZVUUStealImprovement(steal.mUnitID, static_cast<int32_t>(steal.mImprovement), call.mSender, true);
}

// A living unit's sweat-shop mode (its event effect 94) and its super-siege
// mode (status 53) switch on or off.
void ToggleSweatShop(ZVMessage& message, ZVMessageCall& call)
{
    if (ZVComplexUnit* unit = FindLiving(call.mWorld, static_cast<ZVMToggleSweatShop&>(message).mUnitID))
        unit->ToggleEventEffect94();
}

void ToggleSuperSiege(ZVMessage& message, ZVMessageCall& call)
{
    if (ZVComplexUnit* unit = FindLiving(call.mWorld, static_cast<ZVMToggleSuperSiege&>(message).mUnitID))
        unit->ToggleCivPowerBonus();
}

// Every machine records the player's default; a client answers the host's
// message with its own so that every machine knows every player's.
void DefaultUnitBehavior(ZVMessage& message, ZVMessageCall& call)
{
    auto& behavior = static_cast<ZVMDefaultUnitBehavior&>(message);
    auto* player = dynamic_cast<ZVPlayer*>(call.mWorld.GetPlayer(behavior.mPlayerNumber));
    if (player == nullptr || behavior.mBehavior >= kzvUnitBehaviors) return;
    player->mDefaultBehavior = behavior.mBehavior;
    if (behavior.mAnswer != 0 && call.mExecution.mAnswerDefaultBehavior) call.mExecution.mAnswerDefaultBehavior();
}

} // namespace

void ZVRegisterUnitCommandHandlers()
{
    ZVSetMessageHandler(kzvmtExplore, Explore);
    ZVSetMessageHandler(kzvmtJoinPatrolRoute, JoinPatrolRoute);
    ZVSetMessageHandler(kzvmtReturnToBase, ReturnToBase);
    ZVSetMessageHandler(kzvmtDesignateFlagShip, DesignateFlagShip);
    ZVSetMessageHandler(kzvmtCancelArtilleryBarage, CancelArtilleryBarrage);
    ZVSetMessageHandler(kzvmtSelfDestruct, SelfDestruct);
    ZVSetMessageHandler(kzvmtPackUnpack, PackUnpack);
    ZVSetMessageHandler(kzvmtAttackPlayers, AttackPlayers);
    ZVSetMessageHandler(kzvmtHealUnit, HealUnit);
    ZVSetMessageHandler(kzvmtToggleAutoCast, ToggleAutoCast);
    ZVSetMessageHandler(kzvmtImproveUnit, ImproveUnit);
    ZVSetMessageHandler(kzvmtRemoveImprovement, RemoveImprovement);
    ZVSetMessageHandler(kzvmtStealImprovement, StealImprovement);
    ZVSetMessageHandler(kzvmtToggleSweatShop, ToggleSweatShop);
    ZVSetMessageHandler(kzvmtToggleSuperSiege, ToggleSuperSiege);
    ZVSetMessageHandler(kzvmtDefaultUnitBehavior, DefaultUnitBehavior);
}
