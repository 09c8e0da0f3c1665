// The Object family's two ordering kinds: one object's units set on another
// object's units, and one object's units sent to an area. Both order the
// units directly on the simulation thread, through groups made for each
// player, without game messages; only the area's target tile is drawn.

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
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
constexpr int32_t kStateTakeoff = 1000, kStateCircle = 1008, kStateAttackEnemyUnit = 2001, kStateGather = 4004;
constexpr int32_t kStateOffMap = 8025, kStateTurnToFaceHealee = 16002;
constexpr uint32_t kPlayerLists = 16;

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
    unit.mScenarioControlled = 1;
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
            // Calamities cast by the scenario's orders are not given yet.
            if (action >= 10) continue;
            bool move = action == 1 || action == 2;
            if (!move) {
                ZVComplexUnit* full = target->GetComplexUnit();
                const int32_t targetOwner = OwnerNumber(*target);
                const bool enemy = targetOwner != int32_t(p) && target->GetOwner() != nullptr &&
                                   ZVComplexUnit::IsOwnerHostile(player, target->GetOwner()) &&
                                   first->GetClass() != nullptr && first->GetClass()->mKind != 22;
                if (CanGather(*group, *target)) {
                    auto gather = [&] { return new ZVUGGather(target, nullptr, true, false); };
                    if (!queue) {
                        group->ClearGoal();
                        group->SetGoal(gather(), false);
                        group->SetAction(kzvActionGather);
                        group->IssueGoal();
                    } else {
                        for (size_t i = 0; i < group->GetUnitCount(); ++i)
                            if (ZVComplexUnit* m = group->GetUnit(i)) Give(*m, gather(), true, kStateGather);
                    }
                    continue;
                }
                if (enemy && full != nullptr && (action == 0 || action == 6)) {
                    if (!queue) {
                        group->ClearGoal();
                        group->SetGoal(new ZVUGAttackUnit(first, full, true), false);
                        group->SetAction(kzvActionAttackUnit);
                        group->IssueGoal();
                    } else {
                        for (size_t i = 0; i < group->GetUnitCount(); ++i)
                            if (ZVComplexUnit* m = group->GetUnit(i))
                                Give(*m, new ZVUGAttackUnit(m, full, true), true, kStateAttackEnemyUnit);
                    }
                    continue;
                }
                // Healing is tried before the work on own units (an enemy
                // target has ended the tests with the move by now).
                if (!enemy && full != nullptr && ZVUUCanHealUnit(*first, *full)) {
                    for (size_t i = 0; i < group->GetUnitCount(); ++i) {
                        ZVComplexUnit* m = group->GetUnit(i);
                        if (m == nullptr || !ZVUUCanHealUnit(*m, *full)) continue;
                        if (!queue || m->GetCurrentGoal() == nullptr) m->StopAllGoals();
                        Give(*m, new ZVUGHealUnit(full, true), queue, kStateTurnToFaceHealee);
                    }
                    continue;
                }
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
    }
}
