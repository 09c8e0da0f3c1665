// The bodies of the selection messages and of the orders that make a
// player's units act. Every body acts on the sender's own living units
// only (a peer may name any unit id): foreign, dead or missing units are
// left out, and an order with nothing left to act on changes nothing.
// Orders given to several units go through moving groups, one per
// movement category, so that every machine splits and orders them alike.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVOrderSupport.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUPackUnpack.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVFormation.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using namespace zvorders;

// ---- selection ----------------------------------------------------------

void SelectUnit(ZVMessage& message, ZVMessageCall& call)
{
    call.mSender.SelectUnitByID(static_cast<ZVMSelectUnit&>(message).mUnitID, 1, 1, &call.mWorld);
}

void ToggleUnit(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* unit = FindLiving(call.mWorld, static_cast<ZVMAddUnitToSelectedGroup&>(message).mUnitID);
    if (orders != nullptr && unit != nullptr) orders->ToggleInSelection(unit);
}

void AlwaysAddUnit(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* unit = FindLiving(call.mWorld, static_cast<ZVMAlwaysAddUnitToSelectedGroup&>(message).mUnitID);
    if (orders != nullptr && unit != nullptr) orders->AddToSelection(unit);
}

void RemoveUnit(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* unit = FindUnit(call.mWorld, static_cast<ZVMRemoveUnitFromSelectedGroup&>(message).mUnitID);
    if (orders != nullptr && unit != nullptr) orders->Deselect(unit);
}

void UnselectAll(ZVMessage&, ZVMessageCall& call) { call.mSender.UnselectAll(); }

// Units of a list that pass filter B (with the filter set: classes that a
// drag rectangle selects).
bool PassesFilter(const ZVComplexUnit& unit, uint8_t filterB)
{
    return filterB == 0 || (unit.GetClass() != nullptr && unit.GetClass()->CanBeSelectedInRectangle(false));
}

void SelectList(ZVMessage& message, ZVMessageCall& call)
{
    auto& list = static_cast<ZVMSelectUnits&>(message);
    const std::vector<uint32_t>& ids = list.GetUnitIDs();
    if (ids.empty()) return;
    const bool own = (ids.front() >> 24) == call.mSenderNumber;
    const uint8_t type = message.GetType();
    if (type == kzvmtSelectUnits) {
        // A list led by another player's unit only looks at that unit.
        if (!own)
            call.mSender.SelectUnitByID(ids.front(), 1, 1, &call.mWorld);
        else
            call.mSender.SelectUnits(ids, list.mFilterA, list.mFilterB);
        return;
    }
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || !own) return;
    for (uint32_t id : ids) {
        ZVComplexUnit* unit = FindLiving(call.mWorld, id);
        if (unit == nullptr || !PassesFilter(*unit, list.mFilterB)) continue;
        if (type == kzvmtAddAndRemoveUnitsFromSelectedGroup)
            orders->ToggleInSelection(unit);
        else
            orders->AddToSelection(unit);
    }
}

void SelectTheseUnits(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    orders->UnselectAll();
    for (uint32_t id : static_cast<ZVMSelectTheseUnits&>(message).mUnitIDs)
        orders->AddToSelection(FindLiving(call.mWorld, id));
}

void SwapSelectedUnits(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || orders->GetSelection().GetUnitCount() < 2) return;
    call.mSender.SwapSelectedUnits(static_cast<int32_t>(static_cast<ZVMSwapSelectedUnits&>(message).mUnitClassID));
}

void EnterShiftMode(ZVMessage&, ZVMessageCall& call)
{
    if (ZVPlayerOrders* orders = OrdersOf(call)) orders->mShiftMode = true;
}

void ExitShiftMode(ZVMessage&, ZVMessageCall& call)
{
    if (ZVPlayerOrders* orders = OrdersOf(call)) orders->mShiftMode = false;
}

// ---- movement -----------------------------------------------------------

// The destination of a move: a finite point whose tile is on the map, or
// else the closest tile of the terrain; at ground level.
bool MoveTarget(const ZVWorld& world, float& x, float& y, float& z)
{
    const RTSMap* map = world.GetMap();
    if (map == nullptr || map->GetWidth() == 0 || !std::isfinite(x) || !std::isfinite(y)) return false;
    z = 0.0f;
    const float last = static_cast<float>(map->GetWidth());
    const int32_t tx = Round(std::clamp(x, -1.0f, last)), ty = Round(std::clamp(y, -1.0f, last));
    if (tx >= 0 && ty >= 0 && map->GetTileAt(static_cast<unsigned long>(tx), static_cast<unsigned long>(ty)) != nullptr)
        return true;
    long cx = 0, cy = 0;
    if (map->GetTileAtPoint(GE3DPoint(x, y, 0.0f), cx, cy) == nullptr) return false;
    x = static_cast<float>(cx);
    y = static_cast<float>(cy);
    return true;
}

void PathTo(ZVMessage& message, ZVMessageCall& call)
{
    auto& path = static_cast<ZVMPathTo&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || orders->GetSelection().GetUnitCount() == 0 || !std::isfinite(path.mYaw)) return;
    float x = path.mX, y = path.mY, z = 0.0f;
    if (!MoveTarget(call.mWorld, x, y, z)) return;
    path.mX = x;
    path.mY = y;
    OrderByCategory(*orders, 0, kzvGoalLocation, 0, [&](ZVActiveGroup& group) {
        group.RemoveUnfitMembers(path.mKeepMobileBuildings != 0);
        if (group.GetUnitCount() == 0) return;
        auto* goal = new ZVUGLocation(x, y, z, true, path.mForcedMove != 0, path.mShouldFace != 0, path.mYaw, false,
                                      0, path.mPatrol != 0, false, false);
        goal->mUseGroupMovement = path.mGroupMovement != 0 ? 1 : 0;
        group.SetGoal(goal, path.mQueue != 0);
        group.SetAction(kzvActionMove);
        group.IssueGoal();
        Acknowledge(call, group);
    });
}

// Whether the unit is somewhere up the chain of units the leader follows
// (a looped chain is walked once).
bool IsInFollowChain(const ZVComplexUnit& leader, const ZVComplexUnit& unit)
{
    std::vector<const ZVComplexUnit*> seen;
    for (const ZVComplexUnit* u = ZVFollowedLeader(leader); u != nullptr; u = ZVFollowedLeader(*u)) {
        if (u == &unit) return true;
        if (std::find(seen.begin(), seen.end(), u) != seen.end()) return false;
        seen.push_back(u);
    }
    return false;
}

// The sender's units follow the leader (anyone's living unit) as a moving
// group, with the following behaviour; a unit the leader itself follows,
// directly or through others, stays out so that no ring of followers forms.
void FollowUnit(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* leader = FindLiving(call.mWorld, static_cast<ZVMFollowUnit&>(message).mUnitID);
    if (orders == nullptr || leader == nullptr) return;
    OrderedUnits units(*orders);
    std::vector<ZVComplexUnit*> followers;
    for (ZVComplexUnit* unit : units.Get()) {
        if (unit == leader || IsBuilding(*unit) || IsInFollowChain(*leader, *unit)) continue;
        unit->mBehaviorIndex = 2;
        followers.push_back(unit);
    }
    if (followers.empty()) return;
    auto* group = new ZVActiveGroup(orders->GetOwner());
    orders->AdoptGroup(group);
    for (ZVComplexUnit* unit : followers) group->TakeUnit(unit, true);
    group->FollowUnit(*leader);
    // The group's move cleared the followed units: follow again.
    for (ZVComplexUnit* unit : followers) unit->SetFollowedUnit(leader);
    orders->AdoptNewGroups();
}

void HaltSelectedGroup(ZVMessage&, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get()) {
        unit->ClearGoalQueue(0);
        unit->SetState(kStateIdle);
        unit->RunStateHandler();
    }
}

// Airplanes taking off or in the air keep flying.
bool IsFlyingState(int32_t state)
{
    return state == 1000 || (state >= 1002 && state <= 1005) || (state >= 1007 && state <= 1022);
}

void StopActiveGroup(ZVMessage&, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get()) {
        const ZVUnitClass* c = unit->GetClass();
        if (c != nullptr && c->mKind == 3) {
            unit->StopAllGoals();
            unit->ClearGoalQueue(0);
            if (!IsFlyingState(unit->GetStateCode())) {
                unit->AssignGoal(new ZVUGLocation(float(unit->GetTileX()), float(unit->GetTileY()), 0.0f, false, true,
                                                  false, 0.0f, false, 0, false, false, false),
                                 false, 0);
                unit->SetState(kStatePrepareToMove);
            }
            unit->RunStateHandler();
            continue;
        }
        unit->Stop();
        unit->SetState(kStateIdle);
        unit->RunStateHandler();
    }
}

void ChangeFormation(ZVMessage& message, ZVMessageCall& call)
{
    auto& change = static_cast<ZVMChangeFormation&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    OrderedUnits units(*orders);
    const std::vector<ZVComplexUnit*>& members = units.Get();
    if (members.empty()) return;
    ZVFormation* formation = ZVFormation::Create(change.mKind);
    if (formation == nullptr) return;
    formation->mOption = change.mOption;
    orders->GetSelection().SetFormation(formation);
    formation->Dereference();

    float facing = 0.0f, sumX = 0.0f, sumY = 0.0f, headings = 0.0f;
    bool same = false;
    const ZVComplexUnit* placeZero = nullptr;
    uint32_t placeZeroCount = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        const ZVComplexUnit* unit = members[i];
        if (unit->mFlags.Test(17) && ((i == 0 && !same) || unit->mFormationFacing == facing)) {
            facing = unit->mFormationFacing;
            same = true;
        } else {
            same = false;
        }
        sumX += unit->GetPosition3D().GetX();
        sumY += unit->GetPosition3D().GetY();
        headings += unit->mHeading;
        if (unit->mFormationPlaceIndex == 0) {
            ++placeZeroCount;
            placeZero = unit;
        }
    }
    const float count = static_cast<float>(members.size());
    float centreX = sumX / count, centreY = sumY / count;
    if (placeZeroCount == 1) {
        centreX = placeZero->GetPosition3D().GetX();
        centreY = placeZero->GetPosition3D().GetY();
    }
    const float yaw = same ? facing : headings / count;
    ZVMPathTo move(centreX, centreY, 1, 1, yaw, 1, 0, 0, 0);
    move.SetOriginatingSlot(message.GetOriginatingSlot());
    PathTo(move, call);
}

// ---- combat -------------------------------------------------------------

void AttackUnit(ZVMessage& message, ZVMessageCall& call)
{
    auto& attack = static_cast<ZVMAttackUnit&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVComplexUnit* target = FindLiving(call.mWorld, attack.mTargetID);
    if (orders == nullptr || target == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    // Deployed units pack before they are given the attack.
    ZVUUPackDeployedUnits(call.mSenderNumber, &orders->GetSelection());
    ZVComplexUnit* first = orders->GetSelection().GetFirstUnit();
    if (!orders->IsOrderable(first) || first == target) first = nullptr;
    target->Reference();
    OrderByCategory(*orders, 1, kzvGoalAttackUnit, 11, [&](ZVActiveGroup& group) {
        // A unit never attacks itself.
        group.RemoveUnit(target);
        group.SplitOffNonAttackers(target, target->GetTileX(), target->GetTileY());
        if (group.GetUnitCount() == 0) return;
        auto* goal = new ZVUGAttackUnit(nullptr, target, true);
        goal->mIsMarkedTarget = attack.mSpecialAction;
        group.SetGoal(goal, attack.mQueue != 0);
        group.SetAction(kzvActionAttackUnit);
        group.IssueGoal();
        Acknowledge(call, group);
    });
    target->ReleaseReference();
}

void AttackUnits(ZVMessage& message, ZVMessageCall& call)
{
    auto& attack = static_cast<ZVMAttackUnits&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    OrderedUnits attackers(*orders);
    std::vector<ZVComplexUnit*> targets;
    const uint32_t count = std::min<uint32_t>(attack.mCount, kzvAttackTargets);
    for (uint32_t i = 0; i < count; ++i) {
        ZVComplexUnit* target = FindLiving(call.mWorld, attack.mTargets[i]);
        if (target != nullptr && !IsBuilding(*target) &&
            std::find(targets.begin(), targets.end(), target) == targets.end())
            targets.push_back(target);
    }
    if (attackers.Get().empty() || targets.empty()) return;

    float left = 0, top = 0, right = 0, bottom = 0;
    orders->GetSelection().GetBoundingRectangle(left, top, right, bottom);
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    const auto distance = [cx, cy](const ZVComplexUnit* u) {
        const float dx = u->GetPosition3D().GetX() - cx, dy = u->GetPosition3D().GetY() - cy;
        return dx * dx + dy * dy;
    };
    // Farthest first, nearest last; ties keep the list's order.
    ZVStableMergeSort(targets, [&](const ZVComplexUnit* a, const ZVComplexUnit* b) { return distance(a) > distance(b); });

    std::map<uint32_t, std::vector<ZVComplexUnit*>> lists;
    std::map<uint32_t, ZVComplexUnit*> byId;
    for (ZVComplexUnit* a : attackers.Get()) {
        lists[a->GetID()];
        byId[a->GetID()] = a;
    }
    if (attackers.Get().size() > targets.size()) {
        size_t cursor = 0;
        for (ZVComplexUnit* a : attackers.Get()) {
            lists[a->GetID()].push_back(targets[cursor]);
            cursor = (cursor + 1) % targets.size();
        }
    } else {
        const std::vector<ZVComplexUnit*> sorted = targets;
        std::vector<ZVComplexUnit*> left = targets;
        for (ZVComplexUnit* a : attackers.Get()) {
            if (left.empty()) break;
            lists[a->GetID()].push_back(left.back());
            left.pop_back();
        }
        while (!left.empty()) {
            for (auto& [id, list] : lists) {
                if (left.empty()) break;
                list.push_back(left.back());
                left.pop_back();
            }
        }
        // Then every other target in the sorted order: the targets are
        // distinct, so only the ones dealt above can be there already.
        for (auto& [id, list] : lists) {
            const size_t dealt = list.size();
            list.reserve(sorted.size());
            for (ZVComplexUnit* t : sorted)
                if (std::find(list.begin(), list.begin() + std::ptrdiff_t(dealt), t) == list.begin() + std::ptrdiff_t(dealt))
                    list.push_back(t);
        }
    }
    for (auto& [id, list] : lists) {
        ZVComplexUnit* a = byId[id];
        // Only the attack queue starts over: a producer keeps its other queues.
        if (attack.mQueue == 0) StopGoalQueue(*a, 0);
        // Appended in order; the goal pointers are brought up to date once.
        ZVGoalQueueContainer* queue = a->GetGoalQueue(0);
        for (ZVComplexUnit* t : list) {
            if (t == a) continue;
            if (queue != nullptr)
                queue->PushBack(new ZVUGAttackUnit(a, t, true));
            else
                a->AppendGoal(new ZVUGAttackUnit(a, t, true), 0);
        }
        a->RefreshGoalPointers();
        if (attack.mQueue == 0) {
            a->RefreshGoalPointers();
            a->SetState(kStatePrepareToMove);
            a->RunStateHandler();
        }
    }
}

void AttackGround(ZVMessage& message, ZVMessageCall& call)
{
    auto& attack = static_cast<ZVMAttackGround&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    float x = attack.mX, y = attack.mY, z = 0.0f;
    if (!MoveTarget(call.mWorld, x, y, z)) return;
    OrderByCategory(*orders, 0, kzvGoalAttackGround, 0, [&](ZVActiveGroup& group) {
        group.RemoveMembersUnableToAttackGround();
        if (group.GetUnitCount() == 0) return;
        group.SetGoal(new ZVUGAttackGround(GE3DPoint(x, y, z), true), false);
        group.SetAction(kzvActionAttackLocation);
        group.IssueGoal();
        Acknowledge(call, group);
    });
}

void KillUnit(ZVMessage& message, ZVMessageCall& call)
{
    auto& kill = static_cast<ZVMKillUnit&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr) return;
    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get()) {
        if (unit->IsAlive() && unit->CanOwnerDelete()) unit->Die(true, false, false, true, 0);
        if (kill.mAllSelected == 0) break;
    }
}

void SetUnitBehavior(ZVMessage& message, ZVMessageCall& call)
{
    auto& behavior = static_cast<ZVMSetUnitBehavior&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    if (orders == nullptr || behavior.mBehavior >= kzvUnitBehaviors) return;
    OrderedUnits units(*orders);
    for (ZVComplexUnit* unit : units.Get()) {
        unit->mBehaviorIndex = static_cast<int32_t>(behavior.mBehavior);
        if (behavior.mBehavior != 2) unit->SetFollowedUnit(nullptr);
    }
}

// ---- gifts and cheats -----------------------------------------------------

// Unit set 175: the classes a player may give away.
constexpr uint32_t kTributableSet = 175;

// The sender's living selected units that may be given change hands; each
// kind of refusal is told once, and the count given at the end.
void TributeUnit(ZVMessage& message, ZVMessageCall& call)
{
    auto& gift = static_cast<ZVMTributeUnit&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    auto* recipient = dynamic_cast<ZVPlayer*>(call.mWorld.GetPlayer(gift.mRecipient));
    if (orders == nullptr || recipient == nullptr || recipient == &call.mSender || gift.mRecipient == 0) return;
    OrderedUnits units(*orders);
    bool notTributable = false, refused = false;
    uint32_t given = 0;
    for (ZVComplexUnit* unit : units.Get()) {
        const ZVUnitClass* c = unit->GetClass();
        if (c == nullptr || !c->IsInUnitSet(kTributableSet)) {
            notTributable = true;
            continue;
        }
        if (!call.mExecution.mGiveUnit || !call.mExecution.mGiveUnit(*unit, gift.mRecipient)) {
            refused = true;
            continue;
        }
        ++given;
    }
    if (!call.mExecution.GetIsLocalPlayer(static_cast<int>(call.mSenderNumber))) return;
    const auto line = [&call](long id) {
        if (call.mExecution.mShowSystemLine) call.mExecution.mShowSystemLine(call.mExecution.Text(id));
    };
    if (notTributable) line(6505);
    if (refused) line(6504);
    if (given > 0) line(6506);
    if (call.mExecution.mPlaySound) call.mExecution.mPlaySound(1159);
}

// The class a unit-placing cheat makes: class 2049 stands for the sender's
// unit class of interest; null when the id names no class.
ZVUnitClass* HackedClass(uint32_t classId, const ZVPlayer& sender)
{
    const uint32_t id = classId == kzvNoClassOfInterest ? sender.mUnitClassOfInterest : classId;
    return id <= uint32_t(kzvMaxUnitClassId) ? ZVGetUnitClass(static_cast<int32_t>(id)) : nullptr;
}

// A unit made at once for a player (a cheat), through its class's placement
// as every unit made in play: a class with a footprint at its tile, only
// where all its corner tiles are on the map, its site levelled; any other
// on the terrain facing pi. Nature's classes (scenery, resources, animals)
// are made for nature whoever is named. It plays its creation effects,
// joins its owner's new units and the world's queue, and has its class's
// start; a building stands built, any other unit with its full mana.
void HackANewUnit(ZVMessage& message, ZVMessageCall& call)
{
    auto& hack = static_cast<ZVMHackANewUnit&>(message);
    ZVUnitClass* c = HackedClass(hack.mUnitClassID, call.mSender);
    if (c == nullptr) return;
    const uint8_t ownerNumber = c->BelongsToNature() ? 0 : hack.mOwner;
    RTSPlayer* owner = call.mWorld.GetPlayer(ownerNumber);
    auto* map = dynamic_cast<ZVMap*>(call.mWorld.GetMap());
    if (c == nullptr || owner == nullptr || map == nullptr || !std::isfinite(hack.mX) || !std::isfinite(hack.mY))
        return;
    const int32_t half = std::max(c->mTileSize, 1) / 2;
    if (half > 0) {
        for (int32_t dy : {-half, half})
            for (int32_t dx : {-half, half}) {
                const int32_t x = Round(hack.mX + float(dx)), y = Round(hack.mY + float(dy));
                if (x < 0 || y < 0 ||
                    map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) == nullptr)
                    return;
            }
    }
    constexpr float kFacing = 3.1415927f;
    ZVUnit* made = nullptr;
    if (half > 0) {
        made = c->CreateUnit(Round(hack.mX), Round(hack.mY), ownerNumber, false, nullptr, kFacing);
    } else {
        GE3DPoint point(hack.mX, hack.mY, 0.0f);
        map->SnapPointToTerrain(point);
        const int32_t tx = Round(point.GetX()), ty = Round(point.GetY());
        if (tx < 0 || ty < 0 ||
            map->GetTileAt(static_cast<unsigned long>(tx), static_cast<unsigned long>(ty)) == nullptr)
            return;
        GETransformation at;
        at.SetOrientationYPR(kFacing, 0.0f, 0.0f);
        at.SetPosition(point.GetX(), point.GetY(), point.GetZ());
        made = c->CreateUnitAtTransformation(at, ownerNumber, false, nullptr);
    }
    ZVComplexUnit* unit = made != nullptr ? made->GetComplexUnit() : nullptr;
    if (unit == nullptr) return;
    if (c->IsBuilding() || half > 0) {
        unit->SetConstructionComplete(1, false);
    } else if (const ZVUnitClassUpgrade* stats = unit->GetStats(); stats != nullptr) {
        unit->mAbilityPoints = stats->mMaxMana;
    }
    unit->mAttackerCount = 0;
}

// The sender looks at another unit class: every player's media of the old
// class are let go and those of the new one taken, so each player holds
// the class's media once for it.
void LoadUnitData(ZVMessage& message, ZVMessageCall& call)
{
    const uint32_t id = static_cast<ZVMLoadUnitData&>(message).mUnitClassID;
    ZVPlayer& sender = call.mSender;
    if (sender.mUnitClassOfInterest == id) return;
    const auto each = [&call](const auto& apply) {
        for (uint32_t number = 1; number < call.mWorld.GetPlayerCount() && number < krtsPlayerTableSize; ++number)
            if (auto* player = dynamic_cast<ZVPlayer*>(call.mWorld.GetPlayer(number))) apply(*player);
    };
    const uint32_t old = sender.mUnitClassOfInterest;
    if (old < kzvNoClassOfInterest && ZVGetUnitClass(static_cast<int32_t>(old)) != nullptr)
        each([old](ZVPlayer& p) { p.ReleaseUnitClassMedia(static_cast<int32_t>(old)); });
    // An id that names no class leaves the sender with none.
    const bool known = id < kzvNoClassOfInterest && ZVGetUnitClass(static_cast<int32_t>(id)) != nullptr;
    sender.mUnitClassOfInterest = known ? id : kzvNoClassOfInterest;
    if (known) each([id](ZVPlayer& p) { p.AcquireUnitClassMedia(static_cast<int32_t>(id)); });
}

// ---- scenario -----------------------------------------------------------

// A cinematic may be skipped while the game goes on.
void EndCinematic(ZVMessage&, ZVMessageCall& call)
{
    ZVScenarioManager* scenario = call.mWorld.GetScenarioManager();
    if (scenario != nullptr && scenario->mGameOverState == 0) scenario->EndCinematic();
}

// An answer counts only for a question asked of the sender and still open:
// every machine drops anything else alike.
void FireScenarioEffect(ZVMessage& message, ZVMessageCall& call)
{
    ZVScenarioManager* scenario = call.mWorld.GetScenarioManager();
    const uint32_t effect = static_cast<ZVMFireScenarioEffect&>(message).mEffect;
    if (scenario != nullptr && scenario->TakeAnswer(call.mSenderNumber, effect)) scenario->FireEffect(effect);
}

} // namespace

void ZVRegisterUnitOrderHandlers()
{
    ZVSetMessageHandler(kzvmtSelectUnit, SelectUnit);
    ZVSetMessageHandler(kzvmtAddUnitToSelectedGroup, ToggleUnit);
    ZVSetMessageHandler(kzvmtAlwaysAddUnitToSelectedGroup, AlwaysAddUnit);
    ZVSetMessageHandler(kzvmtRemoveUnitFromSelectedGroup, RemoveUnit);
    ZVSetMessageHandler(kzvmtUnselectAllUnits, UnselectAll);
    ZVSetMessageHandler(kzvmtSelectUnits, SelectList);
    ZVSetMessageHandler(kzvmtAddUnitsToSelectedGroup, SelectList);
    ZVSetMessageHandler(kzvmtAddAndRemoveUnitsFromSelectedGroup, SelectList);
    ZVSetMessageHandler(kzvmtSelectTheseUnits, SelectTheseUnits);
    ZVSetMessageHandler(kzvmtSwapSelectedUnits, SwapSelectedUnits);
    ZVSetMessageHandler(kzvmtEnterShiftMode, EnterShiftMode);
    ZVSetMessageHandler(kzvmtExitShiftMode, ExitShiftMode);

    ZVSetMessageHandler(kzvmtPathTo, PathTo);
    ZVSetMessageHandler(kzvmtFollowUnit, FollowUnit);
    ZVSetMessageHandler(kzvmtHaltSelectedGroup, HaltSelectedGroup);
    ZVSetMessageHandler(kzvmtStopActiveGroup, StopActiveGroup);
    ZVSetMessageHandler(kzvmtChangeFormation, ChangeFormation);

    ZVSetMessageHandler(kzvmtAttackUnit, AttackUnit);
    ZVSetMessageHandler(kzvmtAttackUnits, AttackUnits);
    ZVSetMessageHandler(kzvmtAttackGround, AttackGround);
    ZVSetMessageHandler(kzvmtKillUnit, KillUnit);
    ZVSetMessageHandler(kzvmtSetUnitBehavior, SetUnitBehavior);

    ZVSetMessageHandler(kzvmtTributeUnit, TributeUnit);
    ZVSetMessageHandler(kzvmtHackANewUnit, HackANewUnit);
    ZVSetMessageHandler(kzvmtLoadUnitData, LoadUnitData);
    ZVSetMessageHandler(kzvmtEndCinematic, EndCinematic);
    ZVSetMessageHandler(kzvmtFireScenarioEffect, FireScenarioEffect);
}
