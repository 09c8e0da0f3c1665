// The Object family's two ordering kinds: one object's units set on another
// object's units, and one object's units sent to an area. Both order the
// units directly on the simulation thread, through groups made for each
// player, without game messages; only the area's target tile is drawn.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVUGAttachToUnit.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kOffMapTile = -10000;
constexpr int32_t kFacingMarkerClass = 1781;
constexpr int32_t kStateTakeoff = 1000, kStateCircle = 1008;
constexpr int32_t kStateOffMap = 8025, kStatePickedUpLoadableUnits = 12003, kStateTurnToFaceHealee = 16002;
constexpr uint32_t kPlayerLists = 16;
// Actions from 10 on cast calamity action - 9.
constexpr uint32_t kFirstCalamityAction = 10, kCalamityActionBase = 9;
constexpr int32_t kMobileBuildingKind = 31;
// Class flags of the places that take resources brought in.
constexpr uint32_t kDropoffFlagA = 39, kDropoffFlagB = 40;

ZVUnit* UnitOf(ZVScenarioManager& manager, uint32_t id) { return dynamic_cast<ZVUnit*>(manager.GetWorld().GetUnit(id)); }

ZVComplexUnit* FullUnitOf(ZVScenarioManager& manager, uint32_t id)
{
    ZVUnit* u = UnitOf(manager, id);
    return u != nullptr ? u->GetComplexUnit() : nullptr;
}

bool IsGone(int32_t state) { return state == 6001 || state == 6002 || state == 6003 || state == 6004; }

int32_t OwnerNumber(const ZVUnit& unit)
{
    return unit.GetOwner() != nullptr ? int32_t(unit.GetOwner()->GetPlayerNumber()) : -1;
}

bool IsAirplane(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->mKind == 3; }

bool Flies(const ZVUnitClass* c) { return c != nullptr && (c->GetMovementDomainMask() & kzvDomainAir) != 0; }

// A living full unit the scenario may order: not rotting or dead, and held
// hidden or placed by the scenario.
bool IsScenarioUnit(const ZVComplexUnit& unit)
{
    return unit.mHitPoints > 0 && !IsGone(unit.GetStateCode()) &&
           (unit.mScenarioHidden != 0 || unit.mPlacedByScenario != 0);
}

// The scenario takes the unit over: its owner leaves it to the scenario, it
// is no longer held hidden, and it counts as placed by the scenario.
void TakeOver(ZVComplexUnit& unit)
{
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner())) owner->MarkScenarioControlled(unit);
    else unit.mScenarioControlled = 1;
    unit.SetHidden(false);
    unit.mPlacedByScenario = 1;
}

void Start(ZVComplexUnit& unit, int32_t state)
{
    unit.SetState(state);
    unit.RunStateHandler();
}

// The goal replaces the unit's orders, or with queue goes behind a current
// one; a replacing goal starts in the state.
void Give(ZVComplexUnit& unit, ZVUnitGoal* goal, bool queue, int32_t state)
{
    if (queue && unit.GetCurrentGoal() != nullptr) {
        unit.AppendGoal(goal, 0);
        return;
    }
    unit.AssignGoal(goal, false, 0);
    Start(unit, state);
}

// A group of the player's units, kept in the player's list of moving groups.
ZVActiveGroup* MakeGroup(ZVPlayer& player, const std::vector<ZVComplexUnit*>& units)
{
    auto* group = new ZVActiveGroup(&player);
    player.GetOrders().AdoptGroup(group);
    for (ZVComplexUnit* unit : units) group->TakeUnit(unit, true);
    return group;
}

// Where a move goes and how it ends facing.
struct MoveTarget {
    float x = 0.0f, y = 0.0f;
    bool face = false;
    float heading = 0.0f;
};

// Moves the group to the point (forced for action 0); an idle airplane
// leader, or queueing, orders each member on its own.
void MoveGroup(ZVActiveGroup& group, const MoveTarget& to, bool forced, bool queue)
{
    group.RemoveUnfitMembers(false);
    ZVComplexUnit* first = group.GetFirstUnit();
    if (first == nullptr) return;
    auto goal = [&] { return new ZVUGLocation(to.x, to.y, 0.0f, true, forced, to.face, to.heading, false, 0, false, false, false); };
    if (IsAirplane(*first) && first->GetStateCode() == kzvStateIdle) {
        for (size_t i = 0; i < group.GetUnitCount(); ++i)
            if (ZVComplexUnit* m = group.GetUnit(i); m != nullptr && m->GetTileX() != kOffMapTile)
                Give(*m, goal(), queue, kStateTakeoff);
        return;
    }
    if (!queue) {
        group.ClearGoal();
        group.SetGoal(goal(), false);
        group.SetAction(kzvActionMove);
        group.IssueGoal();
        return;
    }
    for (size_t i = 0; i < group.GetUnitCount(); ++i)
        if (ZVComplexUnit* m = group.GetUnit(i)) Give(*m, goal(), true, kzvStatePrepareToMove);
}

// Each member patrols between its own tile and the point, keeping its
// offset from the group's centre.
void PatrolGroup(ZVActiveGroup& group, const MoveTarget& to, bool queue)
{
    group.RemoveUnfitMembers(false);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (!group.GetTileBounds(left, top, right, bottom, 0)) return;
    const float cx = float(left + right) * 0.5f, cy = float(top + bottom) * 0.5f;
    for (size_t i = 0; i < group.GetUnitCount(); ++i) {
        ZVComplexUnit* m = group.GetUnit(i);
        if (m == nullptr) continue;
        const float mx = float(m->GetTileX()), my = float(m->GetTileY());
        const bool keep = queue && m->GetCurrentGoal() != nullptr;
        if (!keep) m->StopAllGoals();
        m->AppendGoal(new ZVUGLocation(mx - cx + to.x, my - cy + to.y, 0.0f, false, false, to.face, to.heading, false, 0,
                                       true, false, false),
                      0);
        m->AppendGoal(new ZVUGLocation(mx, my, 0.0f, false, false, to.face, to.heading, false, 0, true, false, false), 0);
        if (!keep) Start(*m, kzvStatePrepareToMove);
    }
}

// Each member able to bombard the ground fires at the point.
void AttackGround(ZVActiveGroup& group, const GE3DPoint& point, bool queue)
{
    for (size_t i = 0; i < group.GetUnitCount(); ++i) {
        ZVComplexUnit* m = group.GetUnit(i);
        if (m == nullptr || m->GetClass() == nullptr || m->GetClass()->mCanAttackGround == 0) continue;
        Give(*m, new ZVUGAttackGround(point, true), queue, kzvStatePrepareToMove);
    }
}

// The group's transports placed by the scenario unload at the tile, or
// move there where their class cannot unload; other members leave the
// group without an order.
void UnloadAt(ZVActiveGroup& group, const MoveTarget& to, bool queue)
{
    for (size_t i = group.GetUnitCount(); i-- > 0;) {
        ZVComplexUnit* m = group.GetUnit(i);
        if (m == nullptr) continue;
        if (m->mPlacedByScenario == 0 || m->mHitPoints < 1 || dynamic_cast<const ZVUCTransport*>(m->GetClass()) == nullptr)
            group.RemoveUnit(m);
    }
    const int32_t x = int32_t(std::floor(to.x + 0.5f)), y = int32_t(std::floor(to.y + 0.5f));
    for (size_t i = 0; i < group.GetUnitCount(); ++i) {
        ZVComplexUnit* m = group.GetUnit(i);
        const auto* c = m != nullptr ? dynamic_cast<const ZVUCTransport*>(m->GetClass()) : nullptr;
        if (c == nullptr) continue;
        if (!c->CanUnloadAtTile(*m, x, y)) {
            Give(*m, new ZVUGLocation(to.x, to.y, 0.0f, true, true, false, 0.0f, false, 0, false, false, false), queue,
                 kzvStatePrepareToMove);
            continue;
        }
        auto* goal = new ZVUGUnloadTransport(m, x, y, true);
        if (queue && m->GetCurrentGoal() != nullptr) {
            m->AppendGoal(goal, 0);
            continue;
        }
        m->AssignGoal(goal, false, 0);
        goal->StartUnloading();
        Start(*m, kzvStatePrepareToMove);
    }
}

// Whether a citizen of the group may gather from the target: a resource
// holding something to gather.
bool CanGather(const ZVActiveGroup& group, const ZVUnit& target)
{
    if (target.mResourceAmount < 1 || target.mResourceType < 2 || target.mResourceType > 6) return false;
    for (size_t i = 0; i < group.GetUnitCount(); ++i)
        if (const ZVComplexUnit* m = group.GetUnit(i); m != nullptr && m->GetClass() != nullptr)
            if (m->GetClass()->mKind == 6 || m->GetClass()->mKind == 22) return true;
    return false;
}

// The group's members, held while orders may take them out of it.
std::vector<ZVComplexUnit*> MembersOf(const ZVActiveGroup& group)
{
    std::vector<ZVComplexUnit*> members;
    for (size_t i = 0; i < group.GetUnitCount(); ++i)
        if (ZVComplexUnit* m = group.GetUnit(i)) members.push_back(m);
    return members;
}

// The group's own goal for every member, or with queue one goal each.
void GiveGroupGoal(ZVActiveGroup& group, const std::function<ZVUnitGoal*(ZVComplexUnit&)>& make, uint32_t action,
                   bool queue)
{
    if (!queue) {
        group.ClearGoal();
        group.SetGoal(make(*group.GetFirstUnit()), false);
        group.SetAction(action);
        group.IssueGoal();
        return;
    }
    for (ZVComplexUnit* m : MembersOf(group)) Give(*m, make(*m), true, int32_t(action));
}

// The unit may attach to the target: another unit of an owner not at war
// with its own, neither of them flying, the target living, neither a
// no-entry class (flag 26, type 22) nor a fixed building.
bool CanAttachTo(const ZVComplexUnit& unit, const ZVComplexUnit& target)
{
    return ZVUGAttachToUnit::MayAttach(unit, target);
}

// Farther than this (squared) from the target a unit walks beside it first.
constexpr float kAttachWalkDistanceSquared = 4.0f;

// The members are carried by the target from now on: each living one that
// is no fixed building goes into its cargo (whatever room it has left), off
// the map, and out of the group. One that stands beside the target boards at
// once, its orders dropped; one farther away walks to the nearest free tile
// of the ring around the target and boards when it arrives (its move and the
// order to board go into its queue, and are saved with it). They travel with
// the target and come out when it unloads, as any cargo does.
void AttachTo(ZVActiveGroup& group, ZVComplexUnit& target, const MoveTarget& facing)
{
    ZVTileList ring;
    for (ZVComplexUnit* m : MembersOf(group)) {
        const ZVUnitClass* c = m->GetClass();
        if (m->mHitPoints <= 0 || m == &target || c == nullptr || (c->IsBuilding() && c->mKind != kMobileBuildingKind))
            continue;
        // A unit already inside something (a building's garrison) stays there.
        if (m->mHolder.Get() != nullptr) continue;
        const float dx = m->mPosition.GetX() - target.mPosition.GetX();
        const float dy = m->mPosition.GetY() - target.mPosition.GetY();
        if (dx * dx + dy * dy <= kAttachWalkDistanceSquared) {
            m->StopAllGoals();
            if (ZVUGAttachToUnit::Attach(*m, target)) group.RemoveUnit(m);
            continue;
        }
        if (ring.empty()) {
            const int32_t size = target.GetClass() != nullptr ? target.GetClass()->mTileSize : 1;
            ZVUUCollectTilesAroundSquare(target.GetTileX() - 2, target.GetTileY() - 2, size + 4, ring);
            // Only tiles of the map.
            std::erase_if(ring, [](const ZVTilePoint& t) { return t.x < 0 || t.y < 0; });
            if (ring.empty()) continue;
        }
        // The nearest tile left, the first of equal ones.
        const int32_t mx = m->GetTileX(), my = m->GetTileY();
        auto nearest = ring.begin();
        int64_t best = -1;
        for (auto t = ring.begin(); t != ring.end(); ++t) {
            const int64_t ddx = int64_t(t->x) - mx, ddy = int64_t(t->y) - my;
            const int64_t d = ddx * ddx + ddy * ddy;
            if (best < 0 || d < best) {
                best = d;
                nearest = t;
            }
        }
        const ZVTilePoint tile = *nearest;
        ring.erase(nearest);
        m->ClearGoalQueue(0);
        m->AssignGoal(new ZVUGLocation(float(tile.x), float(tile.y), 0.0f, false, true, facing.face, facing.heading,
                                       false, 0, false, false, false),
                      false, 0);
        m->AppendGoal(new ZVUGAttachToUnit(target.GetID()), 0);
        Start(*m, int32_t(kzvStatePrepareToMove));
        group.RemoveUnit(m);
    }
}

// A container that moves goes to the meeting tile; one that stands picks
// its loads up where it is.
int32_t ContainerState(const ZVComplexUnit& container)
{
    return container.GetMaxVelocity() > 0.0f ? int32_t(kzvStatePrepareToMove) : kStatePickedUpLoadableUnits;
}

// The members the scenario placed go into the building's garrison (joining
// one being filled); a garrison the building cannot take gives no order.
void Garrison(ZVActiveGroup& group, ZVComplexUnit& building, bool queue)
{
    group.KeepPlacedCitizens(building.GetTileX(), building.GetTileY());
    std::vector<ZVComplexUnit*> entering;
    for (ZVComplexUnit* m : MembersOf(group))
        if (m != &building) entering.push_back(m);
    if (entering.empty()) return;
    auto* current = dynamic_cast<ZVUGLoadGarrison*>(building.GetCurrentGoal());
    ZVUGLoadGarrison* order = current;
    if (current != nullptr) {
        for (ZVComplexUnit* m : entering) current->AddUnit(m);
    } else {
        order = new ZVUGLoadGarrison(&building, entering, true);
        if (!order->IsGarrisonValid()) {
            delete order;
            return;
        }
        Give(building, order, queue, ContainerState(building));
    }
    if (!order->IsGarrisonValid()) return;
    for (ZVComplexUnit* m : entering) Give(*m, order->Clone(), queue, kzvStatePrepareToMove);
}

// The members that may board the transport do; the others wait at its
// meeting tile. False when none may board (the group then moves).
bool Board(ZVActiveGroup& group, ZVComplexUnit& transport, const MoveTarget& facing, bool queue)
{
    const auto* carrier = dynamic_cast<const ZVUCTransport*>(transport.GetClass());
    std::vector<ZVComplexUnit*> boarding, refused;
    for (ZVComplexUnit* m : MembersOf(group)) {
        if (m == &transport) continue;
        const bool free = m->mHolder.Get() == nullptr || m->mHolder.Get() == m;
        (free && m->GetMaxVelocity() > 0.0f ? boarding : refused).push_back(m);
    }
    for (ZVComplexUnit* m : boarding) m->Reference();
    std::vector<ZVComplexUnit*> held = boarding;
    carrier->FilterLoadableUnits(boarding, transport, refused);
    struct Release {
        std::vector<ZVComplexUnit*>& units;
        ~Release()
        {
            for (ZVComplexUnit* u : units) u->ReleaseReference();
        }
    } release{held};
    if (boarding.empty()) return false;
    // The boarding units leave the group before their orders: what they
    // ask of the path search is then theirs alone, and the group keeps
    // only those that wait.
    for (ZVComplexUnit* m : boarding) group.RemoveUnit(m);
    auto* current = dynamic_cast<ZVUGLoadTransport*>(transport.GetCurrentGoal());
    ZVUGLoadTransport* order = current;
    if (current != nullptr) {
        for (ZVComplexUnit* m : boarding) current->AddUnit(m);
    } else {
        order = new ZVUGLoadTransport(&transport, boarding, true);
        Give(transport, order, queue, ContainerState(transport));
    }
    const float meetX = float(order->GetContainerRendezvous().x), meetY = float(order->GetContainerRendezvous().y);
    for (ZVComplexUnit* m : boarding) Give(*m, order->Clone(), queue, kzvStatePrepareToMove);
    // The refused members wait at the meeting tile as a group of their own.
    std::vector<ZVComplexUnit*> waiting;
    for (ZVComplexUnit* m : refused)
        if (m != &transport && std::find(held.begin(), held.end(), m) != held.end()) waiting.push_back(m);
    for (ZVComplexUnit* m : MembersOf(group))
        if (std::find(waiting.begin(), waiting.end(), m) == waiting.end()) group.RemoveUnit(m);
    if (group.GetUnitCount() == 0) return true;
    MoveTarget meet = facing;
    meet.x = meetX;
    meet.y = meetY;
    group.RemoveUnfitMembers(false);
    if (group.GetFirstUnit() == nullptr) return true;
    auto move = [&](ZVComplexUnit&) {
        return new ZVUGLocation(meet.x, meet.y, 0.0f, true, true, meet.face, meet.heading, false, 0, false, false,
                                false);
    };
    GiveGroupGoal(group, move, kzvActionMove, queue);
    return true;
}

// The living citizens of the group who may build the building repair it
// before anything else; the others walk to it.
void Repair(ZVPlayer& player, ZVActiveGroup& group, ZVComplexUnit& building)
{
    group.SplitOffNonBuilders(building.GetClass()->mTechNodeId, building.GetTileX(), building.GetTileY());
    player.GetOrders().AdoptNewGroups();
    for (ZVComplexUnit* m : MembersOf(group)) {
        m->StopAllGoals();
        m->QueueBuilding(&building);
        Start(*m, kzvStateIdle);
    }
}

// The power nodes of the player's tree that start the calamity and that the
// player holds, in tree order.
std::vector<const ZVTechTreeNode*> PowerNodes(ZVPlayer& player, uint32_t calamity)
{
    std::vector<const ZVTechTreeNode*> nodes;
    ZVTechTree* tree = player.GetTechTree();
    if (tree == nullptr) return nodes;
    std::vector<int32_t> ids;
    tree->GetAllNodes(ids);
    for (int32_t id : ids) {
        const ZVTechTreeNode* node = tree->GetNode(id);
        if (node == nullptr || node->mData == nullptr || !node->ListsCalamity(int32_t(calamity))) continue;
        if (node->mResearched != 0 || node->IsAvailable()) nodes.push_back(node);
    }
    return nodes;
}

// The first of the nodes that lists the caster's class, or none.
const ZVTechTreeNode* PowerFor(const std::vector<const ZVTechTreeNode*>& nodes, const ZVComplexUnit& caster)
{
    if (caster.GetClass() == nullptr) return nullptr;
    for (const ZVTechTreeNode* node : nodes)
        if (node->ListsUnitClass(caster.GetClass()->mId)) return node;
    return nullptr;
}

// The cast test the order's own range walk comes after: the range is not
// asked, the caster walks into it.
bool MayCast(const ZVCalamityClass& calamity, const ZVComplexUnit& caster, int32_t x, int32_t y,
             const ZVComplexUnit* target)
{
    return calamity.CanCast(&caster, x, y, true, true, false, target, nullptr) == kzvCastAllowed;
}

// Each member that may cast the unit calamity on the target and holds a
// power for it walks into range and casts.
void CastOnUnit(ZVPlayer& player, ZVActiveGroup& group, ZVComplexUnit* target, uint32_t type, bool queue)
{
    const ZVCalamityClass* calamity = ZVCalamityManager::GetSingleton().GetCalamityClass(type);
    if (target == nullptr || calamity == nullptr || calamity->GetTargetType() != kzvCalamityTargetUnit) return;
    if (dynamic_cast<const ZVUnitCalamityClass*>(calamity) == nullptr) return;
    const std::vector<const ZVTechTreeNode*> nodes = PowerNodes(player, type);
    for (ZVComplexUnit* m : MembersOf(group)) {
        if (!MayCast(*calamity, *m, target->GetTileX(), target->GetTileY(), target)) continue;
        const ZVTechTreeNode* node = PowerFor(nodes, *m);
        if (node == nullptr) continue;
        Give(*m,
             new ZVUGCastCalamity(m, target, target->GetTileX(), target->GetTileY(), uint32_t(node->GetID()), true,
                                  type),
             queue, kzvStatePrepareToMove);
    }
}

// Each member that may cast the location calamity at the tile and holds a
// power for it casts there, or where it stands for a calamity centred on
// its caster.
void CastAtTile(ZVPlayer& player, ZVActiveGroup& group, const MoveTarget& to, uint32_t type, bool queue)
{
    group.RemoveUnfitMembers(false);
    const ZVCalamityClass* calamity = ZVCalamityManager::GetSingleton().GetCalamityClass(type);
    if (calamity == nullptr || calamity->GetTargetType() != kzvCalamityTargetLocation) return;
    if (dynamic_cast<const ZVLocationCalamityClass*>(calamity) == nullptr) return;
    const std::vector<const ZVTechTreeNode*> nodes = PowerNodes(player, type);
    const int32_t x = int32_t(std::floor(std::fabs(to.x) + 0.5f)), y = int32_t(std::floor(std::fabs(to.y) + 0.5f));
    for (ZVComplexUnit* m : MembersOf(group)) {
        if (!MayCast(*calamity, *m, x, y, nullptr)) continue;
        const ZVTechTreeNode* node = PowerFor(nodes, *m);
        if (node == nullptr) continue;
        const uint32_t tech = uint32_t(node->GetID());
        if (calamity->mCentreOnCaster) {
            GE3DPoint at;
            m->GetPosition(at);
            Give(*m, new ZVUGCastCalamity(m, nullptr, at, tech, true, type), queue, kzvStateCastCalamity);
        } else {
            Give(*m, new ZVUGCastCalamity(m, nullptr, x, y, tech, true, type), queue, kzvStatePrepareToMove);
        }
    }
}

enum class WorkResult { kDone, kMove };

// The work the group may do on the target, tried in order: gather, attack
// an enemy, attach to it, heal it, and on its own units garrison,
// board, repair and bring resources. kMove when none applies.
WorkResult RunWorkTests(ZVPlayer& player, ZVActiveGroup& group, ZVUnit& target, uint32_t action, bool queue,
                        const MoveTarget& facing)
{
    ZVComplexUnit* first = group.GetFirstUnit();
    ZVComplexUnit* full = target.GetComplexUnit();
    const int32_t p = int32_t(player.GetPlayerNumber());
    const int32_t targetOwner = OwnerNumber(target);
    const int32_t tx = target.GetTileX(), ty = target.GetTileY();
    if (CanGather(group, target)) {
        group.KeepPlacedCitizens(tx, ty);
        if (group.GetFirstUnit() == nullptr) return WorkResult::kDone;
        GiveGroupGoal(group, [&](ZVComplexUnit&) { return new ZVUGGather(&target, nullptr, true, false); },
                      kzvActionGather, queue);
        return WorkResult::kDone;
    }
    const bool enemy = targetOwner != p && target.GetOwner() != nullptr &&
                       ZVComplexUnit::IsOwnerHostile(&player, target.GetOwner()) && first->GetClass() != nullptr &&
                       first->GetClass()->mKind != 22;
    if (enemy) {
        if ((action != 0 && action != 6) || full == nullptr) return WorkResult::kMove;
        GiveGroupGoal(group, [&](ZVComplexUnit& m) { return new ZVUGAttackUnit(&m, full, true); },
                      kzvActionAttackUnit, queue);
        return WorkResult::kDone;
    }
    if (full == nullptr) return WorkResult::kMove;
    if (action == 7 && CanAttachTo(*first, *full)) {
        AttachTo(group, *full, facing);
        return WorkResult::kDone;
    }
    // Healing is tried before the work on own units.
    if (ZVUUCanHealUnit(*first, *full)) {
        for (ZVComplexUnit* m : MembersOf(group)) {
            if (!ZVUUCanHealUnit(*m, *full)) continue;
            if (!queue || m->GetCurrentGoal() == nullptr) m->StopAllGoals();
            Give(*m, new ZVUGHealUnit(full, true), queue, kStateTurnToFaceHealee);
        }
        return WorkResult::kDone;
    }
    if (targetOwner != p) return WorkResult::kMove;
    const ZVUnitClass* c = full->GetClass();
    if (c == nullptr) return WorkResult::kMove;
    if (action == 5 && c->mGarrisonCapacity > 0) {
        Garrison(group, *full, queue);
        return WorkResult::kDone;
    }
    if (action == 3) {
        if (dynamic_cast<const ZVUCTransport*>(c) == nullptr) return WorkResult::kMove;
        return Board(group, *full, facing, queue) ? WorkResult::kDone : WorkResult::kMove;
    }
    if (c->IsBuilding() && full->mHitPoints < full->GetMaxHitPoints()) {
        Repair(player, group, *full);
        return WorkResult::kDone;
    }
    if (c->mClassFlags.Test(kDropoffFlagA) || c->mClassFlags.Test(kDropoffFlagB)) {
        group.KeepPlacedCitizens(tx, ty);
        if (group.GetFirstUnit() == nullptr) return WorkResult::kDone;
        GiveGroupGoal(group, [&](ZVComplexUnit&) { return new ZVUGGather(nullptr, full, true, false); },
                      kzvActionDropoff, queue);
        return WorkResult::kDone;
    }
    return WorkResult::kMove;
}

} // namespace

void ZVSMEffect::OrderObjectToObject(ZVScenarioManager& manager)
{
    ZVSMObject* actorsObject = manager.GetObject(mTargetObject);
    ZVSMObject* targetsObject = manager.GetObject(mSecondObject);
    if (actorsObject == nullptr || targetsObject == nullptr) return;
    actorsObject->UpdateUnits(manager, false, true);
    targetsObject->UpdateUnits(manager, false, true);
    std::vector<uint32_t> ids;
    actorsObject->GetUnits(ids);
    std::vector<ZVComplexUnit*> actors;
    for (uint32_t id : ids) {
        ZVComplexUnit* unit = FullUnitOf(manager, id);
        if (unit == nullptr || !IsScenarioUnit(*unit)) continue;
        const ZVComplexUnit* holder = unit->mHolder.Get();
        const bool inBuilding = holder != nullptr && holder != unit && holder->GetClass() != nullptr &&
                                holder->GetClass()->IsBuildingOfCategory1();
        if (unit->GetTileX() == kOffMapTile && !inBuilding) continue;
        TakeOver(*unit);
        actors.push_back(unit);
    }
    targetsObject->GetUnits(ids);
    std::vector<ZVUnit*> targets;
    MoveTarget facing;
    for (uint32_t id : ids) {
        ZVUnit* unit = UnitOf(manager, id);
        if (unit == nullptr) continue;
        targets.push_back(unit);
        if (!facing.face && unit->GetClass() != nullptr && unit->GetClass()->mId == kFacingMarkerClass) {
            facing.face = true;
            const ZVComplexUnit* full = unit->GetComplexUnit();
            facing.heading = full != nullptr ? full->mOrientation.GetYaw() : unit->mHeading;
        }
    }
    if (actors.empty() || targets.empty()) return;
    const size_t n = std::min(actors.size(), targets.size());
    const bool queue = mOption5 != 0;
    const uint32_t action = mDestination;
    for (size_t j = 0; j < n; ++j) {
        ZVUnit* target = targets[j];
        if (target->GetTileX() == kOffMapTile || target->GetTileY() == kOffMapTile) continue;
        // The share's actors by their owners' numbers, in order.
        std::vector<ZVComplexUnit*> byPlayer[kPlayerLists];
        for (size_t i = j; i < actors.size(); i += n) {
            const int32_t p = OwnerNumber(*actors[i]);
            if (p >= 0 && p < int32_t(kPlayerLists)) byPlayer[p].push_back(actors[i]);
        }
        MoveTarget to = facing;
        to.x = float(target->GetTileX());
        to.y = float(target->GetTileY());
        if (target->GetClass() != nullptr && target->GetClass()->mId == kFacingMarkerClass) target->GetPosition2D(to.x, to.y);
        for (uint32_t p = 0; p < kPlayerLists; ++p) {
            if (byPlayer[p].empty()) continue;
            auto* player = dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(p));
            if (player == nullptr || !player->HasOrders()) continue;
            for (ZVComplexUnit* m : byPlayer[p])
                if (Flies(m->GetClass()) && m->GetStateCode() == kzvStateIdle && m->mStats != nullptr)
                    m->mFlightTime = m->mStats->mFlightTime;
            ZVActiveGroup* group = MakeGroup(*player, byPlayer[p]);
            ZVComplexUnit* first = group->GetFirstUnit();
            if (first == nullptr) continue;
            if (action == 8) {
                GE3DPoint point;
                if (ZVComplexUnit* full = target->GetComplexUnit()) full->GetPosition(point);
                else point = GE3DPoint(to.x, to.y, 0.0f);
                AttackGround(*group, point, queue);
                continue;
            }
            bool move = action == 1 || action == 2;
            if (action >= kFirstCalamityAction) {
                CastOnUnit(*player, *group, target->GetComplexUnit(), action - kCalamityActionBase, queue);
                continue;
            }
            if (!move) {
                const WorkResult work = RunWorkTests(*player, *group, *target, action, queue, to);
                player->GetOrders().AdoptNewGroups();
                if (work == WorkResult::kDone) continue;
                // No work the group can do on the target: the moving actions
                // go to it, the others give no order.
                move = action == 0 || action == 3 || action == 4 || action == 5;
                if (!move) continue;
            }
            if (target->GetTileX() == kOffMapTile) continue;
            if (action == 1) PatrolGroup(*group, to, queue);
            else MoveGroup(*group, to, action == 0, queue);
        }
    }
}

void ZVSMEffect::OrderObjectToArea(ZVScenarioManager& manager)
{
    ZVSMObject* object = manager.GetObject(mTargetObject);
    ZVSMArea* area = manager.GetArea(mTargetArea);
    if (object == nullptr || area == nullptr) return;
    const bool offMap = area->IsOffMap(), anywhere = area->IsAnywhere();
    MoveTarget to;
    if (!offMap && !anywhere) {
        std::vector<ZVSMTile> tiles;
        area->GetTiles(manager, tiles);
        if (tiles.empty()) return;
        const int32_t k = manager.DrawBetween(0, int32_t(tiles.size()) - 1);
        const ZVSMTile tile = tiles[size_t(std::clamp(k, 0, int32_t(tiles.size()) - 1))];
        to.x = float(tile.x);
        to.y = float(tile.y);
    }
    object->UpdateUnits(manager, false, true);
    std::vector<uint32_t> ids;
    object->GetUnits(ids);
    std::vector<ZVComplexUnit*> byPlayer[kPlayerLists];
    for (uint32_t id : ids) {
        ZVComplexUnit* unit = FullUnitOf(manager, id);
        if (unit == nullptr || !IsScenarioUnit(*unit)) continue;
        const ZVComplexUnit* holder = unit->mHolder.Get();
        if (holder != nullptr && holder != unit) continue;
        TakeOver(*unit);
        const bool onMap = unit->GetTileX() != kOffMapTile && unit->GetTileY() != kOffMapTile;
        if (offMap) {
            // Off the map, remembering where it stood.
            if (onMap) {
                unit->GetPosition(unit->mRememberedPosition);
                unit->TakeOffMap(false);
            }
            Start(*unit, kStateOffMap);
            unit->mFlags.Clear(11);
            continue;
        }
        if (!onMap) {
            // Onto the map: where it stood with the anywhere area, else a
            // free tile of the area by the object's placement rule.
            GE3DPoint at = unit->mRememberedPosition;
            if (!anywhere) {
                const uint32_t areaTest = object->mAreaTest, areaIndex = object->mArea, nearness = object->mNearnessTest;
                object->mAreaTest = ZVSMObject::kInside;
                object->mArea = mTargetArea;
                object->mNearnessTest = ZVSMObject::kNoTest;
                float x = 0.0f, y = 0.0f;
                const bool found = unit->GetClass() != nullptr &&
                                   object->FindPlacement(manager, int32_t(unit->GetClass()->mId), x, y, true);
                object->mAreaTest = areaTest;
                object->mArea = areaIndex;
                object->mNearnessTest = nearness;
                if (!found) continue;
                at = GE3DPoint(std::floor(x + 0.5f), std::floor(y + 0.5f), 0.0f);
            }
            unit->SetPosition(at, true);
            unit->PlaceOnTerrain(at);
            const bool circling = IsAirplane(*unit) && unit->mFlightTime != 0;
            Start(*unit, circling ? kStateCircle : int32_t(kzvStateIdle));
            continue;
        }
        const int32_t p = OwnerNumber(*unit);
        if (p >= 0 && p < int32_t(kPlayerLists)) byPlayer[p].push_back(unit);
    }
    if (offMap || anywhere) return;
    const bool queue = mOption5 != 0;
    const uint32_t action = mDestination;
    for (uint32_t p = 0; p < kPlayerLists; ++p) {
        if (byPlayer[p].empty()) continue;
        auto* player = dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(p));
        if (player == nullptr || !player->HasOrders()) continue;
        ZVActiveGroup* group = MakeGroup(*player, byPlayer[p]);
        if (group->GetFirstUnit() == nullptr) continue;
        if (action == 0 || action == 2) MoveGroup(*group, to, action == 0, queue);
        else if (action == 1) PatrolGroup(*group, to, queue);
        else if (action == 4) UnloadAt(*group, to, queue);
        else if (action == 8) AttackGround(*group, GE3DPoint(to.x, to.y, 0.05f), queue);
        else if (action >= kFirstCalamityAction) CastAtTile(*player, *group, to, action - kCalamityActionBase, queue);
    }
}
