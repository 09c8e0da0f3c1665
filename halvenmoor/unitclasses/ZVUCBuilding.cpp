// Buildings: placement facing, states, conditions and the per-tick work;
// walls and gates: gate sites, placing a gate and the doors' motion.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/calamities/ZVCCVolcano.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

using U = ZVComplexUnit;
using G = ZVUnitGoal;

constexpr float kPi = 3.14159265f;
// This id stands for "no aircraft chosen" in mNextLaunchId. Entering state 13000 stores it,
// LaunchAirplane puts it back when it has finished with an aircraft, and condition 13003 tests for
// it.
constexpr uint32_t kNoLaunch = 0xFFFFFFFFu;
constexpr int32_t kStateIdle = 5000;
constexpr int32_t kStateDying = 6000;
// ZVUCGate::EnterState recognises the door states by the range from kStateOpen to kStateClosing,
// so these four codes must stay consecutive, with those two at the ends.
constexpr int32_t kStateOpen = 15000;
constexpr int32_t kStateClosed = 15001;
constexpr int32_t kStateOpening = 15002;
constexpr int32_t kStateClosing = 15003;

ZVMap* Map() { return ZVGetUnitServices().mMap; }

// The goal's type is checked before the static_cast, so a unit busy with some other goal yields
// null, just as an idle one does. The attack returned may still have no target, which callers test
// separately.
ZVUGAttackUnit* CurrentAttack(const U& u)
{
    ZVUnitGoal* g = u.GetCurrentGoal();
    return g != nullptr && g->GetType() == kzvGoalAttackUnit ? static_cast<ZVUGAttackUnit*>(g) : nullptr;
}

// The callback returns false to stop the walk. The next node is read after the callback returns,
// so a callback must not take the unit off its tile; PlaceGate first collects the walls and
// replaces them afterwards for that reason. Negative coordinates are turned away before the cast
// to unsigned long, which would make them huge.
template <class F>
void ForEachUnitOnTile(int32_t x, int32_t y, F&& f)
{
    ZVMap* map = Map();
    if (map == nullptr || x < 0 || y < 0) return;
    RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
    if (tile == nullptr) return;
    for (RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext)
        if (auto* u = dynamic_cast<U*>(n->mUnit)) {
            if (!f(*u)) return;
        }
}

// Kind 25, the kind PlaceGate demands of a gate class, is shut out even when flag 26 is set, so a
// part of a finished gate never counts as wall for a new one.
bool IsWallSegment(const U& u)
{
    const ZVUnitClass* c = u.GetClass();
    return c != nullptr && c->mClassFlags.Test(26) && c->mKind != 25;
}

// The result is the squared distance on the ground plane; height plays no part. Limits compared
// with it must be meant for a squared value.
float Distance2D2(const U& a, const U& b)
{
    const float dx = a.mLocation.GetX() - b.mLocation.GetX(), dy = a.mLocation.GetY() - b.mLocation.GetY();
    return dx * dx + dy * dy;
}

// The terrain height snapped to the elevation grid.
float SnappedGroundHeight(float x, float y)
{
    GE3DPoint p(x, y, 0.0f);
    if (ZVMap* map = Map()) map->SnapPointToTerrain(p);
    const double step = 0.288675, base = 0.408248;
    // Adding 0.5 before the floor rounds to the nearest step, halves upwards. A height of 1.0 is
    // about 2.05 steps above the base, so it becomes 2 steps, or 0.985598.
    return float(std::floor((double(p.GetZ()) - base) / step + 0.5) * step + base);
}

} // namespace

// ---- buildings ----

float ZVUCBuilding::SnapPlacementAngle(float a) const
{
    // Walls and gates take no facing from an angle. The end parts of a gate are turned by
    // OrientPart from the line's direction instead.
    if (mClassFlags.Test(26) || mKind == 25) return 0.0f;
    return SnapToQuarterTurn(a);
}

// Each range leaves out its lower bound and takes in its upper one: exactly pi/4 gives 0, while
// exactly -pi/4 gives -pi/2. Angles at or below -3pi/4 fall through to the last return and give
// pi, so a half turn has one value whichever side it comes from. The angle is not wrapped first,
// so it must already lie between -pi and pi.
float ZVUCBuilding::SnapToQuarterTurn(float a)
{
    if (a > -kPi / 4 && a <= kPi / 4) return 0.0f;
    if (a > kPi / 4 && a <= 3 * kPi / 4) return kPi / 2;
    if (a > 3 * kPi / 4) return kPi;
    if (a > -3 * kPi / 4 && a <= -kPi / 4) return -kPi / 2;
    return kPi;
}

float ZVUCBuilding::GetFacingTowardsMapCentre(const ZVUnitClass& c, int32_t x, int32_t y, uint32_t width)
{
    const int32_t half = int32_t(width / 2);
    // The middle tile has no direction to face and takes angle 0. With an odd width such as 101
    // the tile is (50, 50) but the centre is 50.5, so without this test the building would turn to
    // a leftover half-tile diagonal.
    if (x == half && y == half) return c.SnapPlacementAngle(0.0f);
    // One centre value serves both axes, so the map is taken to be as high as it is wide.
    const float centre = float(width) * 0.5f;
    float vx = centre - float(x), vy = centre - float(y);
    const float length = std::sqrt(vx * vx + vy * vy);
    if (length > 0.0f) {
        vx /= length;
        vy /= length;
    }
    return c.SnapPlacementAngle(UMArcTan2(-vx, vy));
}

void ZVUCBuilding::InitializeNewUnit(ZVComplexUnit& u)
{
    // The full unit's start may turn or move it: the building keeps the
    // placement and the facing it was made with. The facing is the one its
    // road gave it, not one read back from the transformation: that reading
    // takes a building turned past a quarter turn for one rolled over.
    // It is not marked unfinished here: its owner takes it in before the
    // road that made it finishes it or leaves it a site, and a site joins
    // no town, so a building finished at once would stay out of its town
    // until a load. The roads that lay sites mark them unfinished.
    const GETransformation kept = u.mLocation;
    const GEOrientation facing = u.mOrientation;
    ZVUnitClass::InitializeNewUnit(u);
    u.mResourceType = mResourceType;
    // A class with no resource type leaves the amount as the base initialisation set it.
    if (mResourceType != 0) u.mResourceAmount = mResourceAmount;
    u.mCombat.mHealTimer = 1000;
    u.SetOrientation(facing, true);
    // The transformation is put back last, so nothing that SetOrientation did to mLocation
    // survives.
    u.mLocation = kept;
}

bool ZVUCBuilding::AcquireTarget(ZVComplexUnit& u, ZVUnitGoal* goal)
{
    // An unfinished building takes no targets, even when a goal is offered. Condition 5004 holds
    // to the same rule.
    if (u.mConstructionComplete == 0) return false;
    return ZVUnitClass::AcquireTarget(u, goal);
}

// Rings are searched outwards from radius 1 to 19, so the given tile itself is left out and a
// building on a nearer ring wins over one further away. Within a ring the collector's order
// decides. Null means that no live building of a valid target class stood on those rings.
ZVComplexUnit* ZVUCBuilding::FindSecondaryTarget(int32_t x, int32_t y)
{
    ZVTileList ring;
    for (int32_t r = 1; r <= 19; ++r) {
        ZVUUCollectTileRing(x, y, r, ring);
        for (const ZVTilePoint& t : ring) {
            U* found = nullptr;
            ForEachUnitOnTile(t.x, t.y, [&](U& u) {
                const ZVUnitClass* c = u.GetClass();
                if (c != nullptr && c->IsBuilding() && u.mHitPoints >= 1 && ZVUUIsValidTargetClass(nullptr, c)) {
                    found = &u;
                    return false;
                }
                return true;
            });
            if (found != nullptr) return found;
        }
    }
    return nullptr;
}

void ZVUCBuilding::EnterState(ZVComplexUnit& u) { EnterBuildingState(*this, u); }

// The class comes in as a parameter so that the fortress can share these rules. The calls are
// qualified as c.ZVUnitClass::EnterState to reach the base version directly; a virtual call would
// come back through the class's own EnterState into this function without end.
void ZVUCBuilding::EnterBuildingState(ZVUnitClass& c, ZVComplexUnit& u)
{
    switch (u.GetStateCode()) {
    // States 13000 to 13002 work with the condition tests of the same numbers. Entering 13000
    // forgets the last choice and its test picks an aircraft; entering 13001 asks for the runway
    // and its test waits for clearance; entering 13002 launches. Condition 13003 then sees that
    // the choice is gone.
    case 13000: u.mEconomy.mNextLaunchId = kNoLaunch; return;
    case 13001:
        // The aircraft chosen to go asks its control for the runway; the
        // clearance the control gives is what the script waits for.
        if (u.mEconomy.mNextLaunchId != kNoLaunch)
            if (U* aircraft = u.GetCargoUnitById(u.mEconomy.mNextLaunchId))
                if (const auto request = ZVGetEconomyServices().mRequestTakeoff) request(u, *aircraft);
        return;
    case 13002: LaunchAirplane(u); return;
    case 2011: return;
    case 1017:
        if (ZVUGAttackUnit* attack = CurrentAttack(u); attack != nullptr && attack->GetTarget() != nullptr) {
            const ZVComplexUnit* t = attack->GetTarget();
            // The search starts around the present target's tile, not around the attacker. When it
            // finds nothing, the attack keeps the target it has.
            if (ZVComplexUnit* other = FindSecondaryTarget(t->GetTileX(), t->GetTileY())) attack->SetTarget(other);
        }
        return;
    case kStateDying:
        u.mResourceAmount = 0;
        // Dying climbs the links: each parent gets the state and runs its own class's entry, which
        // in turn reaches its parent. The loss of a gate's middle part therefore brings down the
        // other four, since the middle is the last link of the chain.
        if (ZVComplexUnit* parent = u.mLinkedParent.Get(); parent != nullptr && parent->GetClass() != nullptr) {
            parent->SetState(kStateDying);
            parent->GetClass()->EnterState(*parent);
        }
        c.ZVUnitClass::EnterState(u);
        return;
    case 6001:
        u.mResourceAmount = 0;
        c.ZVUnitClass::EnterState(u);
        return;
    case 8000:
        if (c.mTypeCode == 15) c.ZVUnitClass::EnterState(u);
        return;
    default: c.ZVUnitClass::EnterState(u); return;
    }
}

void ZVUCBuilding::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    CountDownCargoEjection(u, tickMs);
    // Class 507 counts as unarmed here although it may carry an attack, so the separate weapon
    // step at the end is not run for it.
    const bool armed = mAttack != 0 && mId != 507;
    // A dying building sinks into the ground, whatever it is (an armed one
    // or a tower left standing would never finish dying: it would stay its
    // owner's unit for good, and a town centre so left could never be
    // raised again).
    if (u.mCurrentPhysicsAction == 2 && mMovementModel != nullptr && u.GetTile() != nullptr) mMovementModel->Update(u);
    // One of three paths runs each tick. Classes in the set go through UpdateBuilding alone; armed
    // class 366 merely counts its cooldown down and produces nothing; the others run the producing
    // step, followed by the weapon step when armed.
    if (mInUnitSet108 != 0) {
        UpdateBuilding(u, tickMs);
    } else if (armed && mId == 366) {
        CountDownCooldown(u, tickMs);
    } else {
        UpdateProducingBuilding(u, tickMs);
        // An armed building that produces keeps its weapon going too: without
        // this step its reload never ends and its shots never leave.
        if (armed) UpdateBuildingAttack(u, tickMs);
    }
}

bool ZVUCBuilding::IsTakeoffClearanceGranted(ZVComplexUnit& u)
{
    const uint32_t id = u.mEconomy.mNextLaunchId;
    if (id == kNoLaunch) return false;
    if (const U* aircraft = u.GetCargoUnitById(id)) {
        if (aircraft->mClearanceGranted != 0) return true;
        // The control may have cleared a different aircraft in the hold. The choice then moves to
        // that one, and this call still answers false; with 7 chosen and 9 cleared, id 9 is stored
        // and the next call finds it cleared and answers true.
        for (const U* other : u.mCargo)
            if (other->mClearanceGranted != 0) {
                u.mEconomy.mNextLaunchId = other->GetID();
                break;
            }
        return false;
    }
    // The aircraft left the hold: its request goes, and the reference the
    // lookup gave is handed back.
    u.mEconomy.mNextLaunchId = kNoLaunch;
    const ZVEconomyServices& es = ZVGetEconomyServices();
    if (es.mGetUnit != nullptr)
        if (U* gone = es.mGetUnit(id)) {
            if (es.mCancelRequests != nullptr && u.GetClass() != nullptr)
                es.mCancelRequests(u.GetOwner(), u.GetClass()->mCategory, *gone);
            gone->ReleaseReference();
        }
    return false;
}

namespace {

// Whether a person, not a computer player, owns the unit.
bool OwnedByAPerson(const ZVComplexUnit& u)
{
    // A unit with no owner, or one whose owner is not a ZVPlayer, fails the cast and is treated
    // like a computer player's unit.
    const auto* player = dynamic_cast<const ZVPlayer*>(u.GetOwner());
    return player != nullptr && player->IsHuman();
}

} // namespace

// This is used as a condition test, yet it acts: it stores the chosen id and may clear the
// aircraft's active goals. The first fit aircraft in cargo order wins. On false the stored id is
// untouched, so it stays at kNoLaunch from the entry into state 13000.
bool ZVUCBuilding::SelectNextAirplaneToLaunch(ZVComplexUnit& u)
{
    for (U* aircraft : u.mCargo) {
        // Damaged aircraft stay in.
        if (aircraft->mHitPoints < aircraft->GetMaxHitPoints()) continue;
        // Queue 1 of the aircraft holds its own orders, while queue 0 is the list LaunchAirplane
        // appends to. Queue 0 is emptied here so that old goals do not run ahead of those orders.
        ZVGoalQueueContainer* own = aircraft->GetGoalQueue(1);
        if (own != nullptr && own->GetSize() > 0) {
            aircraft->ClearGoalQueue(0);
            u.mEconomy.mNextLaunchId = aircraft->GetID();
            return true;
        }
        if (aircraft->GetCurrentGoal() != nullptr || u.GetFrontGoal(RoleQueue(*aircraft)) != nullptr) {
            u.mEconomy.mNextLaunchId = aircraft->GetID();
            // A player's aircraft flies the field's standing orders, not
            // what it was doing when it came in (its landing's move).
            if (aircraft->GetCurrentGoal() != nullptr && OwnedByAPerson(*aircraft)) {
                aircraft->ClearGoalQueue(0);
                aircraft->RefreshGoalPointers();
            }
            return true;
        }
    }
    return false;
}

// The number returned picks a queue of the airfield, not of the aircraft. Unit type 5 uses queue
// 1, type 20 uses 4 or 2 depending on flag 32, and everything else, a missing class included, uses
// 3. Selection and launch both call this, so that the queue which made an aircraft eligible is the
// one its orders come from.
uint32_t ZVUCBuilding::RoleQueue(const ZVComplexUnit& aircraft)
{
    const ZVUnitClass* c = aircraft.GetClass();
    if (c == nullptr) return 3;
    if (c->mUnitType == 5) return 1;
    if (c->mUnitType == 20) return c->mClassFlags.Test(32) ? 4 : 2;
    return 3;
}

void ZVUCBuilding::LaunchAirplane(ZVComplexUnit& u)
{
    const uint32_t id = u.mEconomy.mNextLaunchId;
    if (id == kNoLaunch || !u.GetIsValid()) return;
    U* aircraft = u.GetCargoUnitById(id);
    if (aircraft == nullptr) {
        u.mEconomy.mNextLaunchId = kNoLaunch;
        return;
    }
    // Its orders: its own (queue 1) when it has some; else the field's
    // standing orders for its kind of aircraft (a computer player's
    // aircraft keeps a goal of its own); with none it stays in.
    ZVGoalQueueContainer* own = aircraft->GetGoalQueue(1);
    // Orders are gathered as clones, because the queues keep their own goals. The airfield's
    // standing orders in particular must remain for the next aircraft.
    std::vector<ZVUnitGoal*> orders;
    if (own != nullptr && !own->IsEmpty()) {
        for (const ZVUnitGoal* g : own->GetGoals()) orders.push_back(g->Clone());
    } else {
        const bool human = OwnedByAPerson(*aircraft);
        const ZVGoalQueueContainer* list = u.GetGoalQueue(RoleQueue(*aircraft));
        const bool listed = list != nullptr && !list->IsEmpty();
        if ((!listed || !human) && aircraft->GetCurrentGoal() == nullptr) {
            // It asks no more to take off.
            const ZVEconomyServices& es = ZVGetEconomyServices();
            if (es.mCancelRequests != nullptr && aircraft->GetClass() != nullptr)
                es.mCancelRequests(aircraft->GetOwner(), aircraft->GetClass()->mCategory, *aircraft);
            // Forgetting the choice makes condition 13003 true, so the launch counts as over even
            // though the aircraft stayed in.
            u.mEconomy.mNextLaunchId = kNoLaunch;
            return;
        }
        if (listed && (human || aircraft->GetCurrentGoal() == nullptr)) {
            aircraft->StopAllGoals();
            for (const ZVUnitGoal* g : list->GetGoals()) orders.push_back(g->Clone());
        }
    }
    for (ZVUnitGoal* g : orders)
        if (g != nullptr) aircraft->AppendGoal(g, 0);
    aircraft->RefreshGoalPointers();
    // The reference keeps the aircraft alive while it leaves the hold, because its airport, state
    // and state entry are still to be set afterwards.
    aircraft->Reference();
    // The unloading call is given copies, so the airfield's own placement cannot be changed
    // through them.
    GETransformation at = u.mLocation;
    GEOrientation facing = u.mOrientation;
    // Unloading goes by position in the cargo, so the index is looked up first. The loop must end
    // straight after the call, as the list it walks has then changed.
    for (size_t i = 0; i < u.mCargo.size(); ++i)
        if (u.mCargo[i] == aircraft) {
            u.UnloadCargoUnit(i, at, facing);
            break;
        }
    const ZVEconomyServices& es = ZVGetEconomyServices();
    if (es.mSetAirport != nullptr) es.mSetAirport(*aircraft, &u);
    aircraft->SetState(1000);
    if (aircraft->GetClass() != nullptr) aircraft->GetClass()->EnterState(*aircraft);
    aircraft->ReleaseReference();
    u.mEconomy.mNextLaunchId = kNoLaunch;
}

bool ZVUCBuilding::ChooseVolcanoTarget(ZVComplexUnit& u)
{
    // The volcano calamity is part of the game's data wherever a volcano
    // stands; a game without it leaves the volcano idle rather than end.
    ZVCCVolcano* volcano = nullptr;
    if (!ZVCalamityManager::GetSingleton().FindCalamityClass(ZVCCVolcano::kKind, volcano)) return false;
    GE3DPoint at;
    volcano->PickLavaTarget(u.GetPosition3D(), at);
    // The new goal is handed to the unit and no pointer to it is kept. As this runs inside
    // condition 2030, every successful evaluation of that test gives the volcano another attack.
    u.AssignGoal(new ZVUGAttackGround(at, false), false, 0);
    return true;
}

// Most of these tests merely read, but 2030, 13000 and 13001 change the unit when they run, so
// they must not be evaluated just to look. Codes without a case go to the tests common to all
// units.
ZVUnitClass::ConditionTest ZVUCBuilding::GetBuildingConditionTest(uint32_t code)
{
    switch (code) {
    case 1004: return [](U* u, G*) {
        const ZVUGAttackUnit* a = CurrentAttack(*u);
        return a != nullptr && a->GetTarget() != nullptr && a->GetTarget()->mHitPoints > 0;
    };
    case 5004: return [](U* u, G* g) {
        if (u->mConstructionComplete == 0) return false;
        const ConditionTest base = ZVUnitClass::GetConditionTest(5004);
        return base != nullptr && base(u, g);
    };
    case 2030: return [](U* u, G*) { return ChooseVolcanoTarget(*u); };
    // The height falls while Update runs the movement model on a dying building. Without that step
    // this test would not come true and the building would never finish dying.
    case 6000: return [](U* u, G*) { return u->mLocation.GetZ() < -2.0f; };
    case 13000: return [](U* u, G*) { return SelectNextAirplaneToLaunch(*u); };
    case 13001: return [](U* u, G*) { return IsTakeoffClearanceGranted(*u); };
    case 13002: return [](U*, G*) { return true; };
    case 13003: return [](U* u, G*) { return u->mEconomy.mNextLaunchId == kNoLaunch; };
    default: return ZVUnitClass::GetConditionTest(int32_t(code));
    }
}

// ---- walls and gates ----

std::vector<std::pair<int32_t, int32_t>> ZVUCGate::CollectGateLineTiles(int32_t x, int32_t y, int32_t direction)
{
    int32_t dx = 0, dy = 0;
    switch (direction) {
    case 1: dx = 1; break;
    case 2: dy = 1; break;
    case 3: dx = -1, dy = 1; break;
    case 4: dx = 1, dy = 1; break;
    default: return {};
    }
    std::vector<std::pair<int32_t, int32_t>> tiles;
    for (int32_t i = -2; i <= 2; ++i) tiles.emplace_back(x + i * dx, y + i * dy);
    return tiles;
}

// With an empty list the starting values would give -200 and pass, so the caller makes sure of its
// five segments first.
bool ZVUCGate::IsGateLineFlat(const std::vector<std::pair<int32_t, int32_t>>& tiles)
{
    ZVMap* map = Map();
    if (map == nullptr) return false;
    float lowest = 100.0f, highest = -100.0f;
    for (const auto& [x, y] : tiles) {
        if (x < 0 || y < 0 || map->GetTileAt((unsigned long)x, (unsigned long)y) == nullptr) return false;
        const long raised = map->CountRaisedCorners((unsigned long)x, (unsigned long)y);
        // A tile passes with no raised corner or with exactly two; one, three or four rule out the
        // whole line.
        if (raised != 0 && raised != 2) return false;
        const GETMVertex* v = map->GetTerrainMesh()->GetVertex((unsigned long)x, (unsigned long)y);
        const float h = v != nullptr ? v->mZ : -1.0f;
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    // Two steps of the 0.288675 elevation grid differ by 0.57735 and pass, while three differ by
    // 0.866025 and fail. A missing vertex was counted as -1, which makes the line fail beside
    // ground at ordinary heights above zero.
    return highest - lowest <= 0.6f;
}

// Segments are matched by exact class, so a line of mixed wall classes does not qualify, nor does
// one where part of the line is already a gate. Each must be complete, alive and of the same
// owner. The list is meaningful only when the result is true: if just the flatness test fails, it
// still holds the five segments.
bool ZVUCGate::CanPlaceGateAlong(const ZVComplexUnit& unit, int32_t direction, int32_t wallClassId,
                                 std::vector<ZVComplexUnit*>& out)
{
    out.clear();
    const auto tiles = CollectGateLineTiles(unit.GetTileX(), unit.GetTileY(), direction);
    for (const auto& [x, y] : tiles)
        ForEachUnitOnTile(x, y, [&](U& u) {
            if (u.GetClass() != nullptr && u.GetClass()->mId == wallClassId) out.push_back(&u);
            return true;
        });
    for (const U* u : out)
        if (u->mConstructionComplete == 0 || u->mHitPoints < 1 || u->GetOwner() != unit.GetOwner()) {
            out.clear();
            return false;
        }
    if (out.size() != 5) {
        out.clear();
        return false;
    }
    return IsGateLineFlat(tiles);
}

bool ZVUCGate::CanPlaceGateAt(int32_t x, int32_t y, int32_t direction, const RTSPlayer* player)
{
    U* wall = nullptr;
    ForEachUnitOnTile(x, y, [&](U& u) {
        if (IsWallSegment(u) && u.mHitPoints >= 1 && u.GetIsValid()) {
            wall = &u;
            return false;
        }
        return true;
    });
    if (wall == nullptr || wall->GetOwner() != player) return false;
    std::vector<ZVComplexUnit*> line;
    // The class of the wall found on the tile sets the class that the whole line must have.
    return CanPlaceGateAlong(*wall, direction, wall->GetClass()->mId, line);
}

ZVComplexUnit* ZVUCGate::GetMiddleUnit(const std::vector<ZVComplexUnit*>& units)
{
    if (units.empty()) return nullptr;
    size_t middle = units.size() / 2;
    // An even count takes the lower of the two middle units: four units give index 1, five give
    // index 2.
    if (units.size() % 2 == 0) --middle;
    return units[middle];
}

void ZVUCGate::ResetWallLines(const RTSPlayer& player, int32_t classId)
{
    ZVUnitList walls;
    ZVUUFindPlayerUnitsOfClass(classId, player, walls, false, false);
    for (U* wall : walls) wall->mGateSiteMark = ZVGateSiteMark{};
}

// Every wall of the class is tried as the centre of a line in each of the four directions. The old
// marks are cleared first, since a middle unit that is already marked is passed over further down.
void ZVUCGate::MarkGateSites(const RTSPlayer& player, int32_t wallClassId)
{
    ResetWallLines(player, wallClassId);
    ZVUnitList walls;
    ZVUUFindPlayerUnitsOfClass(wallClassId, player, walls, false, false);
    for (U* wall : walls) {
        int32_t passing = 0, first = 0;
        std::vector<ZVComplexUnit*> firstLine;
        for (int32_t direction = 1; direction <= 4; ++direction) {
            std::vector<ZVComplexUnit*> line;
            if (!CanPlaceGateAlong(*wall, direction, wallClassId, line)) continue;
            if (passing++ == 0) {
                first = direction;
                firstLine = std::move(line);
            }
        }
        // Only an odd number of passing directions marks a site. A crossing where directions 1 and
        // 2 both pass counts two and is skipped; where 1, 2 and 4 pass, the count is three and
        // direction 1, the first, is used.
        if (passing % 2 == 0) continue;
        U* middle = GetMiddleUnit(firstLine);
        if (middle == nullptr || middle->mGateSiteMark.mSite != 0) continue;
        middle->mGateSiteMark.mSite = 1;
        middle->mGateSiteMark.mDirection = first;
        middle->mGateSiteMark.mHighlight = GEColor(0.0f, 1.0f, 0.0f);
    }
}

// This reads the marks left by MarkGateSites, so it finds nothing until they have been made. The
// direction is left as it was when the answer is false.
bool ZVUCGate::FindWallAt(int32_t x, int32_t y, int32_t& direction)
{
    bool found = false;
    ForEachUnitOnTile(x, y, [&](U& u) {
        if (IsWallSegment(u) && u.mHitPoints >= 1 && u.GetIsValid() && u.mGateSiteMark.mSite != 0) {
            direction = u.mGateSiteMark.mDirection;
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

// Only the end parts 0 and 4 are turned; for the inner parts, or a bad direction, the
// transformation is left alone and animation 11 is returned. The end parts get animation 9 on
// straight lines and 10 on diagonals. The two yaw rows are half a turn apart, so the ends face
// opposite ways: for direction 3, part 0 gets pi/4 and part 4 gets -3pi/4.
int32_t ZVUCGate::OrientPart(GETransformation& t, int32_t direction, int32_t part)
{
    if (direction < 1 || direction > 4 || (part != 0 && part != 4)) return 11;
    static constexpr float kYaw[2][4] = {{-kPi / 2, 0.0f, kPi / 4, -kPi / 4},
                                          {kPi / 2, kPi, -3 * kPi / 4, 3 * kPi / 4}};
    GE3DPoint at;
    t.GetPosition(at);
    t.SetOrientationYPR(kYaw[part == 0 ? 0 : 1][direction - 1], 0.0f, 0.0f);
    // The position was read before the turn and is written back after it, so the part stays where
    // it stood whatever setting the orientation does to it.
    t.SetPosition(at);
    return direction <= 2 ? 9 : 10;
}

bool ZVUCGate::PlaceGate(int32_t x, int32_t y, uint32_t playerNumber, int32_t nodeId, int32_t direction)
{
    const ZVEconomyServices& es = ZVGetEconomyServices();
    if (direction < 1 || direction > 4 || es.mGetPlayer == nullptr || es.mGetNode == nullptr ||
        es.mReplaceUnit == nullptr)
        return false;
    RTSPlayer* player = es.mGetPlayer(playerNumber);
    if (player == nullptr) return false;
    // The editor places a gate whatever its owner's tree allows (the gate's
    // technology waits for a wall built in play), as it places any class.
    ZVEconomyNode node;
    if (!es.mGetNode(player, nodeId, node) || (!node.mAvailable && !es.mEditorMode)) return false;
    ZVUnitClass* gateClass = ZVGetUnitClass(node.mClassId);
    if (gateClass == nullptr || gateClass->mKind != 25) return false;
    if (!CanPlaceGateAt(x, y, direction, player)) return false;

    // The five segments in line order (the site test found exactly five).
    std::vector<U*> walls;
    for (const auto& [tx, ty] : CollectGateLineTiles(x, y, direction))
        ForEachUnitOnTile(tx, ty, [&](U& u) {
            if (IsWallSegment(u) && u.GetOwner() == player) walls.push_back(&u);
            return true;
        });
    // The site test counted units of one class, while this pass takes any wall segment of the
    // player, so the count is checked again before it is used to index the parts.
    if (walls.size() != 5) return false;
    static constexpr uint32_t kCorners[2][4] = {{48, 3, 49152, 12}, {12288, 768, 192, 3072}};
    float weakest = 1.0f;
    U* parts[5] = {};
    for (int32_t i = 0; i < 5; ++i) {
        U& wall = *walls[size_t(i)];
        const int32_t maximum = wall.GetMaxHitPoints();
        // The gate inherits the health of its worst segment. This must be read before the
        // replacement, after which the wall is no longer used. One segment at 300 of 400 gives
        // 0.75, so a gate with a maximum of 1000 starts at 750.
        if (maximum > 0) weakest = std::min(weakest, float(wall.mHitPoints) / float(maximum));
        U* part = es.mReplaceUnit(wall, *gateClass, player);
        if (part == nullptr) return false;
        parts[i] = part;
        GETransformation t = part->mLocation;
        const int32_t kind = OrientPart(t, direction, i);
        part->SetTransformation(t, true);
        part->SetAnimation(kind, -1, 0, false);
        part->mEconomy.mGateDirection = direction;
        if (i == 0 || i == 4) part->mEconomy.mWallCornerMask &= ~kCorners[i == 0 ? 0 : 1][direction - 1];
    }
    // The end posts stand at the lower of their two snapped ground heights.
    const float h = std::min(SnappedGroundHeight(parts[4]->mLocation.GetX(), parts[4]->mLocation.GetY()),
                             SnappedGroundHeight(parts[0]->mLocation.GetX(), parts[0]->mLocation.GetY()));
    for (U* post : {parts[4], parts[0]})
        post->SetPosition(GE3DPoint(post->mLocation.GetX(), post->mLocation.GetY(), h), true);
    // The chain runs 4, 0, 3, 1, 2, with post 4 as its root and the middle as its end. GetPart,
    // the state entry and the range tests all count on this order: going up from the middle they
    // meet door parts 1 and 3 before the posts.
    parts[4]->SetLinkedChild(parts[0]);
    parts[0]->SetLinkedChild(parts[3]);
    parts[3]->SetLinkedChild(parts[1]);
    parts[1]->SetLinkedChild(parts[2]);
    parts[2]->SetLinkedChild(nullptr);
    // Complete with its parts linked, the gate closes from its middle unit
    // (the door parts 3, 1 and 2); the end posts stand idle.
    parts[4]->SetState(kStateIdle);
    parts[0]->SetState(kStateIdle);
    for (int32_t i : {3, 1, 2}) parts[i]->mEconomy.mOpenFraction = 0.0f;
    // This has to follow the linking, because CloseAtMiddle ignores a unit without a linked parent
    // and its state entry reaches the other doors through those links.
    CloseAtMiddle(*parts[2]);
    parts[2]->SetHitPoints(int32_t(std::floor(double(float(parts[2]->GetMaxHitPoints()) * weakest) + 0.5)), true);
    if (es.mEditorMode && es.mApplyQueuedChanges != nullptr) es.mApplyQueuedChanges(player);
    return true;
}

// The unit passed in must be the middle one, as part 2 is simply returned as given. The rest are
// found by climbing to the root and coming down the chain 4, 0, 3, 1; a broken link gives null.
// The guard stops the climb after eight steps should the links ever form a loop.
ZVComplexUnit* ZVUCGate::GetPart(ZVComplexUnit& middle, int32_t part)
{
    U* root = &middle;
    for (int guard = 0; root->mLinkedParent.Get() != nullptr && guard < 8; ++guard) root = root->mLinkedParent.Get();
    U* p0 = root->mLinkedChild.Get();
    U* p3 = p0 != nullptr ? p0->mLinkedChild.Get() : nullptr;
    switch (part) {
    case 0: return p0;
    case 1: return p3 != nullptr ? p3->mLinkedChild.Get() : nullptr;
    case 2: return &middle;
    case 3: return p3;
    case 4: return root;
    default: return nullptr;
    }
}

ZVComplexUnit* ZVUCGate::GetLastPart(ZVComplexUnit& part)
{
    U* last = &part;
    for (int guard = 0; last->mLinkedChild.Get() != nullptr && guard < 8; ++guard) last = last->mLinkedChild.Get();
    return last;
}

void ZVUCGate::OnUnitReplaced(ZVComplexUnit& oldUnit, ZVComplexUnit& newUnit)
{
    const ZVEconomyServices& es = ZVGetEconomyServices();
    ZVUnitClass* newClass = newUnit.GetClass();
    RTSPlayer* owner = newUnit.GetOwner();
    if (es.mReplaceUnit == nullptr || newClass == nullptr || owner == nullptr) return;
    // Only the middle unit, with a parent and no child, sets off the exchange of the whole gate.
    // Its old links must still be in place at this moment, since the other parts are found through
    // them.
    if (oldUnit.mLinkedParent.Get() == nullptr || oldUnit.mLinkedChild.Get() != nullptr) return;
    // The old gate's parts, found before any of them changes.
    static constexpr int32_t kOthers[4] = {0, 1, 3, 4};
    U* old[5] = {};
    for (int32_t i : kOthers) {
        old[i] = GetPart(oldUnit, i);
        if (old[i] == nullptr || old[i] == &oldUnit) return;
        old[i]->Reference();
    }
    // A direction of 0 means that none has been set on the new unit, so the old gate's direction
    // is carried over.
    const int32_t direction =
        newUnit.mEconomy.mGateDirection != 0 ? newUnit.mEconomy.mGateDirection : oldUnit.mEconomy.mGateDirection;
    newUnit.mEconomy.mGateDirection = direction;
    const float open = oldUnit.mEconomy.mOpenFraction;
    U* made[5] = {};
    made[2] = &newUnit;
    for (int32_t i : kOthers) {
        U* part = es.mReplaceUnit(*old[i], *newClass, owner);
        if (part == nullptr) continue;
        made[i] = part;
        GETransformation t = part->mLocation;
        const int32_t kind = OrientPart(t, direction, i);
        part->SetTransformation(t, true);
        part->SetAnimation(kind, -1, 0, false);
        part->mEconomy.mGateDirection = direction;
        // The old part is read here after it has been replaced, which works because the reference
        // taken above is not given back until the loop is done.
        part->mEconomy.mWallCornerMask = old[i]->mEconomy.mWallCornerMask;
    }
    for (int32_t i : kOthers) old[i]->ReleaseReference();
    if (made[0] == nullptr || made[1] == nullptr || made[3] == nullptr || made[4] == nullptr) return;
    made[4]->SetLinkedChild(made[0]);
    made[0]->SetLinkedChild(made[3]);
    made[3]->SetLinkedChild(made[1]);
    made[1]->SetLinkedChild(&newUnit);
    made[4]->SetState(kStateIdle);
    made[0]->SetState(kStateIdle);
    const int32_t state = newUnit.GetStateCode();
    // Door parts 3 and 1 take over the middle's present state, so a gate exchanged while its doors
    // are moving goes on from there. SetState alone is used, so no door sound is played by this
    // step.
    made[3]->SetState(state);
    made[1]->SetState(state);
    // The middle unit and the posts carry how far the doors stand open.
    for (int32_t i : {2, 0, 4}) made[i]->mEconomy.mOpenFraction = open;
}

namespace {

// Scans the units near a door part from the last collected; the first that
// qualifies and is close to the part, its parent or its parent's parent.
template <class Q>
bool AnyCloseUnit(const U& part, Q&& qualifies)
{
    const auto collect = ZVGetEconomyServices().mCollectUnitsInRadius;
    if (collect == nullptr) return false;
    std::vector<U*> near;
    GE3DPoint at;
    part.GetPosition(at);
    collect(at, 2.5f, near);
    // For the middle part these are door parts 1 and 3, so one scan covers the whole opening
    // without the posts.
    const U* parent = part.mLinkedParent.Get();
    const U* grand = parent != nullptr ? parent->mLinkedParent.Get() : nullptr;
    for (auto it = near.rbegin(); it != near.rend(); ++it) {
        const U& u = **it;
        // The class is checked before the qualifying test runs, since the tests passed in use it
        // without looking for null.
        if (&u == &part || u.GetClass() == nullptr || !qualifies(u)) continue;
        // The limit is compared with squared distances: a class radius of 2 gives a limit of 2,
        // which is about 1.41 on the ground.
        const float reach = u.GetClass()->GetRadius() * 0.5f + 1.0f;
        if (Distance2D2(u, part) <= reach || (parent != nullptr && Distance2D2(u, *parent) <= reach) ||
            (grand != nullptr && Distance2D2(u, *grand) <= reach))
            return true;
    }
    return false;
}

bool InSpecialSet(const U& u)
{
    const auto test = ZVGetEconomyServices().mInSpecialUnitSet;
    return test != nullptr && test(*u.GetClass());
}

} // namespace

bool ZVUCGate::IsPassableGatePart(const ZVComplexUnit& part)
{
    const U* parent = part.mLinkedParent.Get();
    // Both posts have a child and stand at most one link below the top: part 4 has no parent, and
    // the parent of part 0 has none. Door part 3 is already two links down, so it is not taken for
    // a post.
    const bool endPost = part.mLinkedChild.Get() != nullptr &&
                         (parent == nullptr || parent->mLinkedParent.Get() == nullptr);
    if (endPost) return false;
    const U* last = &part;
    for (int guard = 0; last->mLinkedChild.Get() != nullptr && guard < 8; ++guard) last = last->mLinkedChild.Get();
    // The state is read at the end of the chain, the middle unit, which leads the doors. Anything
    // but fully closed lets units through, so a gate that is opening or closing is passable too.
    return last->GetStateCode() != kStateClosed;
}

bool ZVUCGate::IsUnitInOpeningRange(const ZVComplexUnit& part)
{
    const RTSPlayer* owner = part.GetOwner();
    return AnyCloseUnit(part, [&](const U& u) {
        if (u.mHitPoints <= 0) return false;
        // A friendly unit opens the gate only if it can move and travels on land, so friendly
        // buildings nearby do not hold it open. Other units count only when their class is in the
        // special set.
        if (ZVIsFriendly(owner, u.GetOwner()))
            return u.GetMaxVelocity() > 0.0f && (u.GetClass()->mMovementDomain & kzvDomainLand) != 0;
        return InSpecialSet(u);
    });
}

bool ZVUCGate::IsSpecialUnitInOpeningRange(const ZVComplexUnit& part)
{
    if (ZVGetEconomyServices().mInSpecialUnitSet == nullptr) return false;
    const RTSPlayer* owner = part.GetOwner();
    return AnyCloseUnit(part, [&](const U& u) {
        return InSpecialSet(u) && u.mHitPoints > 0 && u.GetOwner() != owner && ZVGetStance(u.GetOwner(), owner) != 0;
    });
}

// Comparing floats for equality works for 17000 and 17001 because Update stores whole tenths, and
// 10/10 and 0/10 are exact. Codes without a case here are answered by the building tests.
ZVUnitClass::ConditionTest ZVUCGate::GetGateConditionTest(uint32_t code)
{
    switch (code) {
    case 17000: return [](U* u, G*) { return u->mEconomy.mOpenFraction == 1.0f; };
    case 17001: return [](U* u, G*) { return u->mEconomy.mOpenFraction == 0.0f; };
    case 17002: return [](U* u, G*) { return IsUnitInOpeningRange(*u); };
    case 17003: return [](U* u, G*) { return !IsUnitInOpeningRange(*u); };
    case 17004: return [](U* u, G*) { return u->mGateLocked != 0; };
    case 17005: return [](U* u, G*) { return u->mGateLocked == 0; };
    case 17006: return [](U* u, G*) { return IsSpecialUnitInOpeningRange(*u); };
    case 17007: return [](U* u, G*) { return !IsSpecialUnitInOpeningRange(*u); };
    default: return GetBuildingConditionTest(code);
    }
}

void ZVUCGate::EnterState(ZVComplexUnit& u)
{
    const int32_t state = u.GetStateCode();
    if (state < kStateOpen || state > kStateClosing) {
        ZVUCBuilding::EnterState(u);
        return;
    }
    if ((state == kStateOpening || state == kStateClosing) && ZVGetEconomyServices().mPlaySound != nullptr)
        ZVGetEconomyServices().mPlaySound(481, u);
    // A change of door state at the middle is passed to parts 1 and 3 with SetState alone. Running
    // their state entry as well would repeat the sound and carry the state on to the posts, which
    // stay idle.
    if (U* parent = u.mLinkedParent.Get()) {
        parent->SetState(state);
        if (U* grand = parent->mLinkedParent.Get()) grand->SetState(state);
    }
}

// A unit that is not the linked middle of a gate is left unchanged. Called from InitializeNewUnit
// before any links exist, this does nothing, so PlaceGate calls it again once the chain is made.
void ZVUCGate::CloseAtMiddle(ZVComplexUnit& part)
{
    if (part.mLinkedParent.Get() == nullptr || part.mLinkedChild.Get() != nullptr) return;
    part.SetState(kStateClosed);
    // The gate's own state entry closes the door parts above the middle.
    if (ZVUnitClass* c = part.GetClass()) c->EnterState(part);
}

void ZVUCGate::InitializeNewUnit(ZVComplexUnit& u)
{
    ZVUCBuilding::InitializeNewUnit(u);
    CloseAtMiddle(u);
}

// For a gate, going back to idle means starting to close; Update then lowers the doors tick by
// tick.
void ZVUCGate::ReturnToIdle(ZVComplexUnit& u)
{
    u.SetState(kStateClosing);
    EnterState(u);
}

void ZVUCGate::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    const int32_t state = u.GetStateCode();
    if (u.mLinkedParent.Get() != nullptr && u.mLinkedChild.Get() == nullptr &&
        (state == kStateOpening || state == kStateClosing)) {
        // The door moves a tenth a tick, counted in whole tenths so that ten
        // ticks open or close it exactly.
        const int32_t tenths = int32_t(std::floor(double(u.mEconomy.mOpenFraction) * 10.0 + 0.5));
        // A stored 0.3 is read back as 3 tenths and becomes 4 when opening or 2 when closing; the
        // clamp holds it at the ends. Only the fraction changes here; leaving the moving state is
        // decided elsewhere, through conditions 17000 and 17001.
        const int32_t next = std::clamp(tenths + (state == kStateOpening ? 1 : -1), 0, 10);
        const float fraction = float(next) / 10.0f;
        u.mEconomy.mOpenFraction = fraction;
        if (U* p0 = GetPart(u, 0)) p0->mEconomy.mOpenFraction = fraction;
        if (U* p4 = GetPart(u, 4)) p4->mEconomy.mOpenFraction = fraction;
    }
    AdvanceSelfConstruction(u, tickMs);
    // Sinking and healing wait until construction is complete and no completed class is set. This
    // method does not call the building's Update, so the production, weapon and cargo steps found
    // there are not part of a gate's tick.
    if (u.mConstructionComplete != 0 && mCompletedClass == nullptr) {
        if (u.mCurrentPhysicsAction == 2 && mMovementModel != nullptr && u.GetTile() != nullptr)
            mMovementModel->Update(u);
        const ZVUnitClassUpgrade* stats = u.GetStats();
        if (stats != nullptr && std::max(stats->mHealingPoints, stats->mRepairRate) > 0) RegenerateHitPoints(u, tickMs);
    }
    CountDownRotting(u, tickMs);
}

// Each class kind is tied to the function that looks up its condition tests. A gate's lookup falls
// back to the building's and that one to the common tests, while kinds 29 and 30 share just code
// 6000 with buildings; asked for 13000, they get the common answer.
void ZVRegisterBuildingConditions()
{
    ZVSetKindConditionFinder(2, [](uint32_t code) -> ZVConditionTest { return ZVUCBuilding::GetBuildingConditionTest(code); });
    ZVSetKindConditionFinder(25, [](uint32_t code) -> ZVConditionTest { return ZVUCGate::GetGateConditionTest(code); });
    // Towers and fortresses finish dying as every building does, once sunk
    // into the ground; every other test is every unit's.
    const ZVConditionFinder standing = [](uint32_t code) -> ZVConditionTest {
        return code == 6000 ? ZVUCBuilding::GetBuildingConditionTest(code) : ZVUnitClass::GetConditionTest(int32_t(code));
    };
    ZVSetKindConditionFinder(29, standing);
    ZVSetKindConditionFinder(30, standing);
}

// ---- the fortress: a building that holds a garrison ----

float ZVUCFortress::SnapPlacementAngle(float angle) const { return ZVUCBuilding::SnapToQuarterTurn(angle); }

bool ZVUCFortress::AcquireTarget(ZVComplexUnit& u, ZVUnitGoal* goal)
{
    if (u.mConstructionComplete == 0) return false;
    return ZVUnitClass::AcquireTarget(u, goal);
}

void ZVUCFortress::EnterState(ZVComplexUnit& u) { ZVUCBuilding::EnterBuildingState(*this, u); }

void ZVUCFortress::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    CountDownCargoEjection(u, tickMs);
    // A fallen fortress (a town centre among them) sinks into the ground
    // under its movement model, as every transport does, until it is gone.
    if (u.mCurrentPhysicsAction == 2 && mMovementModel != nullptr && u.GetTile() != nullptr) mMovementModel->Update(u);
    UpdateProducingBuilding(u, tickMs);
    if (mAttack != 0) UpdateBuildingAttack(u, tickMs);
}

// ---- the shared garrison ----

namespace {

// Null comes back both for a holder without an owner and for an owner that is not a ZVPlayer; the
// callers test for it.
ZVPlayer* SharedGarrisonOwner(const ZVComplexUnit& holder) { return dynamic_cast<ZVPlayer*>(holder.GetOwner()); }

} // namespace

void ZVUCFortress::OnCargoRemoved(ZVComplexUnit& holder, ZVComplexUnit& unit) const
{
    // With a shared garrison the transport's own handling is skipped here, whereas the loading and
    // unloading handlers below run it in both cases.
    if (!SharesGarrison()) {
        ZVUCLandTransport::OnCargoRemoved(holder, unit);
        return;
    }
    if (ZVPlayer* owner = SharedGarrisonOwner(holder)) owner->RemoveFromSharedGarrison(unit);
}

void ZVUCFortress::OnUnitLoaded(ZVComplexUnit& holder, ZVComplexUnit& unit) const
{
    if (SharesGarrison())
        if (ZVPlayer* owner = SharedGarrisonOwner(holder)) owner->AddToSharedGarrison(unit);
    ZVUCLandTransport::OnUnitLoaded(holder, unit);
}

void ZVUCFortress::OnUnitUnloaded(ZVComplexUnit& holder, ZVComplexUnit& unit) const
{
    if (SharesGarrison())
        if (ZVPlayer* owner = SharedGarrisonOwner(holder)) owner->RemoveFromSharedGarrison(unit);
    ZVUCLandTransport::OnUnitUnloaded(holder, unit);
}

void ZVUCFortress::ReleaseCargo(ZVComplexUnit& holder) const
{
    ZVPlayer* owner = SharedGarrisonOwner(holder);
    if (!SharesGarrison() || owner == nullptr) {
        ZVUCLandTransport::ReleaseCargo(holder);
        return;
    }
    std::vector<ZVComplexUnit*> buildings;
    // A moved unit leaves the cargo: walk a held copy.
    std::vector<ZVComplexUnit*> cargo = holder.mCargo;
    for (ZVComplexUnit* unit : cargo) unit->Reference();
    // The holder is checked again for each unit, because an earlier move may already have taken it
    // out. Dead units are not moved. The result of a move is not needed, since a unit that found
    // no place is still in the cargo for the last step.
    for (ZVComplexUnit* unit : cargo)
        if (unit->mHolder.Get() == &holder && unit->mHitPoints > 0)
            owner->MoveToGarrisonBuilding(holder, *unit, buildings);
    for (ZVComplexUnit* unit : cargo) unit->ReleaseReference();
    // The rest comes out at the fortress.
    if (!holder.mCargo.empty()) ZVUCLandTransport::ReleaseCargo(holder);
}

// With a shared garrison the units go to other garrison buildings and the given tile is not used.
// Unlike ReleaseCargo, this leaves units without a place inside and returns how many remain: if
// four of six are moved, the result is 2.
size_t ZVUCFortress::UnloadAll(ZVComplexUnit& transport, int32_t tileX, int32_t tileY) const
{
    ZVPlayer* owner = SharedGarrisonOwner(transport);
    if (!SharesGarrison() || owner == nullptr) return ZVUCTransport::UnloadAll(transport, tileX, tileY);
    std::vector<ZVComplexUnit*> buildings;
    std::vector<ZVComplexUnit*> held = transport.mCargo;
    for (ZVComplexUnit* unit : held) unit->Reference();
    bool allPlaced = true;
    for (ZVComplexUnit* unit : held) {
        if (unit->mHolder.Get() != &transport || unit->mHitPoints <= 0) continue;
        if (!owner->MoveToGarrisonBuilding(transport, *unit, buildings)) allPlaced = false;
    }
    for (ZVComplexUnit* unit : held) unit->ReleaseReference();
    // One event is raised at the fortress however many units were refused. Units skipped as dead
    // or already gone do not cause it.
    if (const ZVTransportServices& services = ZVGetTransportServices(); !allPlaced && services.mAddLocatedEvent != nullptr)
        services.mAddLocatedEvent(owner, 2, GetUnloadBlockedTextID(), transport.GetTileX(), transport.GetTileY());
    return transport.mCargo.size();
}
