// Airplanes: the entry actions of the flight states, the cargo a bomber
// draws and the landing request that retries through its owner once a tick.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UMFastMath.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPMAirplane.h"
#include "halvenmoor/simulation/ZVPhysicsModelMath.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kStateSearchForSecondaryTarget = 1017;
constexpr int32_t kStateRequestLanding = 1021;
// A secondary target is sought within this many times the weapon's range.
constexpr float kSecondaryTargetReach = 3.0f;
// The behaviour record's engage-enemies byte.
constexpr size_t kEngageEnemiesByte = 5;

constexpr int32_t kStateTakeoff = 1000;
constexpr uint32_t kStateFindUnexploredArea = 11002;
constexpr int32_t kStateCircle = 1008;
// Stands for "no contact recorded yet". States 2013, 2024 and 8000 store the plane's position only
// while the heading has this value; circling and a landing request put it back so that the next
// contact is recorded afresh.
constexpr int32_t kUnsetHeading = -10000;
// Fly to the front waypoint; circle with the centre on the local +x side.
constexpr int32_t kOrderFlyToWaypoint = 5;
// The left circle is this value plus 1. ComputeTravelHeight tests for the orders 0 and 1 by number
// to tell a circle from a straight leg, so the two must stay in step.
constexpr int32_t kOrderCircleRight = 0;
constexpr int32_t kAnimationFly = 13;
constexpr int32_t kStatusBombingRun = 26;
// Class flag 9 keeps an attack-ground order through a circle; flag 32
// marks a carrier of passengers (no ammunition, no bomb bay).
constexpr uint32_t kFlagKeepsGroundAttack = 9;
// Tested wherever ammunition or the bomb bay would be reset, so that a carrier keeps its own
// values there.
constexpr uint32_t kFlagPassengers = 32;
constexpr int32_t kBombBayMs = 5000;
// An emergency takeoff needs this many waypoints left to fly on.
constexpr size_t kEmergencyWaypoints = 4;

void SetAction(ZVComplexUnit& u, int32_t action)
{
    if (u.mCurrentPhysicsAction != action) u.mCurrentPhysicsAction = action;
}

void SetOrder(ZVComplexUnit& u, int32_t order)
{
    if (u.mCurrentPhysicsOrder != order) u.mCurrentPhysicsOrder = order;
}

// The leg is flown anew.
void Settle(ZVComplexUnit& u)
{
    if (u.mReachedWaypoint != 0) u.mReachedWaypoint = 0;
}

// A unit without hit points is left alone, so that a plane already dying does not die a second
// time.
void Kill(ZVComplexUnit& u)
{
    if (u.mHitPoints > 0) u.Die(true, false, false, false, 0);
}

// A draw of the lock-step generator in [0, 1).
double Draw()
{
    // The clock's generator comes first and that of the unit services second. With neither the
    // draw is 0.0, and RandomCircle then gives the right-hand circle.
    URandom* random = ZVGetSimulationClock().mRandom != nullptr ? ZVGetSimulationClock().mRandom : ZVGetUnitServices().mRandom;
    return random != nullptr ? random->Generate() : 0.0;
}

// The circling side: right or left at even odds.
int32_t RandomCircle() { return Draw() >= 0.5 ? kOrderCircleRight + 1 : kOrderCircleRight; }

// The control is looked up by the category of the plane's class. The result is null for an owner
// that is not a ZVPlayer and for a unit without a class, so callers test it before use.
ZVAirTrafficControl* ControlOf(const ZVComplexUnit& u)
{
    const auto* owner = dynamic_cast<const ZVPlayer*>(u.GetOwner());
    return owner != nullptr && u.GetClass() != nullptr ? owner->GetAirTrafficControl(u.GetClass()->mCategory) : nullptr;
}

ZVComplexUnit* FirstAirport(const ZVComplexUnit& u)
{
    const ZVAirTrafficControl* control = ControlOf(u);
    return control != nullptr && !control->GetAirports().empty() ? control->GetAirports().front().mUnit : nullptr;
}

// The front waypoint, once the leg to it is flown.
bool LegFlown(const ZVComplexUnit& u, GE3DPoint& front) { return u.GetFrontWaypoint(front) == 0 && u.mReachedWaypoint != 0; }

// The ground under a point: its tile's height, 0 over water and off the map.
float GroundUnder(float x, float y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    // Negative tiles are turned away before the cast to unsigned, which would make huge indices of
    // them.
    const int32_t tx = ZVComplexUnit::TileOf(x), ty = ZVComplexUnit::TileOf(y);
    if (map == nullptr || tx < 0 || ty < 0) return 0.0f;
    const RTSTile* tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty);
    return tile != nullptr ? std::max(tile->GetElevation(), 0.0f) : 0.0f;
}

// The drops one run makes: the class's count, and for a plane of chosen
// cargo (unit set 418) at most the cargo it took on, which its ammunition
// counts. A bomber carries no cargo list, and its run is its drops alone.
constexpr uint32_t kSetChosenCargo = 418;
// For a class with 4 drops and a plane with 2 rounds of ammunition this gives 2 inside the unit
// set and 4 outside it. Negative counts are read as 0.
int32_t DropsPerRun(const ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr) return 0;
    const int32_t drops = std::max(c->mDropsPerBombingRun, 0);
    return c->IsInUnitSet(kSetChosenCargo) ? std::min(drops, std::max(u.mAmmunition, 0)) : drops;
}

// The unit's own behaviour record takes precedence and the class's record stands in when it has
// none. A raised alert counter makes the plane engage whatever the record says.
bool EngagesEnemies(const ZVComplexUnit& u)
{
    const ZVUnitBehaviorEntry* behaviour = u.mBehavior;
    if (behaviour == nullptr && u.GetClass() != nullptr) behaviour = &u.GetClass()->mBehaviour;
    return (behaviour != nullptr && behaviour->mFlags[kEngageEnemiesByte] != 0) || u.mCombat.mAlertCounter != 0;
}

} // namespace

// Draws random candidates until not even the lightest would fit. With weights 3 and 5 and a
// capacity of 10, drawing 5 and then 3 uses 8; 8 + 3 = 11 is over the capacity, so the loop ends
// with two items. The same class may be drawn more than once.
std::vector<int32_t> ZVUCAirplane::ChooseCargo(const std::vector<std::pair<int32_t, int32_t>>& candidates,
                                               int32_t capacity)
{
    std::vector<int32_t> cargo;
    if (candidates.empty()) return cargo;
    int32_t lightest = candidates.front().second;
    for (const auto& c : candidates) lightest = std::min(lightest, c.second);
    // A weightless candidate would never fill the hold.
    if (lightest <= 0) return cargo;
    URandom* random = ZVGetUnitServices().mRandom;
    int64_t used = 0;
    // A draw too heavy for the space left adds nothing but still counts, so the limit on draws
    // ends a run of unlucky picks.
    for (uint32_t draws = 0; used + lightest < capacity && draws < kMaxCargoDraws; ++draws) {
        const int32_t last = int32_t(candidates.size()) - 1;
        // Without a generator the first candidate is picked each time. The clamp keeps the index
        // inside the list whatever the generator returns.
        const int32_t pick = random != nullptr ? ZVUURandomIntegerBetween(0, last, *random) : 0;
        const auto& c = candidates[size_t(std::clamp(pick, 0, last))];
        if (used + c.second <= capacity) {
            cargo.push_back(c.first);
            used += c.second;
        }
    }
    return cargo;
}

// Without the weight hook the candidates weigh 0, the draw above then returns an empty hold, and
// the ammunition becomes 0. The ammunition is the number of items taken, which DropsPerRun later
// reads as the upper limit of a run.
std::vector<int32_t> ZVUCAirplane::ChooseCargo(ZVComplexUnit& unit, const ZVUnitClass& payload, int32_t capacity) const
{
    const auto weight = ZVGetEconomyServices().mCargoWeight;
    std::vector<std::pair<int32_t, int32_t>> candidates;
    for (const ZVUnitClass* c : payload.mRelatedClasses)
        if (c != nullptr) candidates.emplace_back(c->mId, weight != nullptr ? weight(unit.GetOwner(), *c) : 0);
    std::vector<int32_t> cargo = ChooseCargo(candidates, capacity);
    unit.mAmmunition = int32_t(cargo.size());
    return cargo;
}

// Entered through state 1017 when ShouldStopFlying finds the attack's target lost. It tries three
// things in turn: another enemy for the same attack order, a flight to the old target's tile, and
// an empty goal queue.
void ZVUCAirplane::SearchForSecondaryTarget(ZVComplexUnit& u) const
{
    u.mCurrentPhysicsAction = 6;
    auto* attack = dynamic_cast<ZVUGAttackUnit*>(u.GetCurrentGoal());
    if (attack == nullptr || attack->GetType() != kzvGoalAttackUnit) return;
    if (ZVComplexUnit* target = attack->GetTarget()) {
        const bool onMap = target->GetTileX() != krtsNoTile && target->GetTileY() != krtsNoTile;
        // A target that has left the map has no tile to search around, so the plane's own tile is
        // used.
        const int32_t x = onMap ? target->GetTileX() : u.GetTileX(), y = onMap ? target->GetTileY() : u.GetTileY();
        ZVComplexUnit* next = FindEnemyNear(u, x, y, kSecondaryTargetReach);
        // The attack order itself is kept and given the new target, so it remains commanded or not
        // as before. An enemy found by a plane that does not engage is passed over.
        if (next != nullptr && EngagesEnemies(u)) {
            attack->SetTarget(next);
            return;
        }
        if (onMap) {
            // A flight to where the target was, in the attack order's place.
            auto* move = new ZVUGLocation(float(x), float(y), mCruiseHeight, attack->IsCommanded(), true, false, 0.0f,
                                          false, 0, false, false, false);
            u.AssignGoal(move, false, 0);
            // The state is changed together with the order, because the plane is still in the
            // search state, which has no use for a move.
            GoToState(u, move->GetInitialState());
            return;
        }
    }
    // Reached when the order has no target, or when the target is off the map and no other enemy
    // was taken.
    u.ClearGoalQueue(0);
}

// Gives the test for a condition code of the flight states; codes not listed go to the base class.
// The tests ask about the unit handed to them and keep nothing themselves. Code 8016 is more than
// a question: ShouldStopFlying also requests the next state.
ZVUnitClass::ConditionTest ZVUCAirplane::GetAirplaneConditionTest(uint32_t code)
{
    switch (code) {
    case 1003: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        const ZVComplexUnit* airport = ZVHomeAirport(*u);
        return airport == nullptr || airport->mHitPoints <= 0;
    };
    case 1004: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u->GetCurrentGoal());
        const ZVComplexUnit* target = attack != nullptr && attack->GetType() == kzvGoalAttackUnit ? attack->GetTarget() : nullptr;
        return target != nullptr && target->mHitPoints > 0;
    };
    case 1000: return [](ZVComplexUnit* u, ZVUnitGoal*) { // flight time alarm: out of time in the air
        // A plane counts as airborne when its height differs at all from its tile's, with 0
        // standing in where there is no tile. On the ground the alarm stays silent even with no
        // flight time left.
        const RTSTile* tile = u->GetTile();
        return u->mPosition.GetZ() != (tile != nullptr ? tile->GetElevation() : 0.0f) && u->mFlightTime == 0;
    };
    case 1001: return [](ZVComplexUnit* u, ZVUnitGoal*) { return u->mClearanceGranted != 0; };
    case 1002: return [](ZVComplexUnit*, ZVUnitGoal*) { return true; };
    case 1007: return [](ZVComplexUnit* u, ZVUnitGoal*) { // the runway airport moved off the order's point
        const ZVComplexUnit* airport = ZVHomeAirport(*u);
        const ZVUnitGoal* goal = u->GetCurrentGoal();
        if (airport == nullptr || airport->GetClass() == nullptr || airport->GetClass()->mCategory != 2) return false;
        if (goal == nullptr || goal->GetType() != kzvGoalLocation) return false;
        GE3DPoint start, end, to;
        // RunwayLanding writes the deck's start into the move order, so a gap between the two
        // means the airport has moved since. The limit is a squared distance: 0.35 is about 0.59
        // in a straight line.
        ZVPMAirplane::GetDeck(*airport, start, end);
        goal->GetTargetPoint(to);
        const float dx = start.GetX() - to.GetX(), dy = start.GetY() - to.GetY(), dz = start.GetZ() - to.GetZ();
        return dx * dx + dy * dy + dz * dz > 0.35f;
    };
    // True while a request of either kind is registered for the plane; without a control there can
    // be none.
    case 1008: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        const ZVAirTrafficControl* control = ControlOf(*u);
        return control != nullptr && (control->HasRequest(u, true) || control->HasRequest(u, false));
    };
    // Compares for equality with the count DropBomb raises. Takeoff and state 2037 set that count
    // back to 0; without this the next run would start with the old drops. A class with no drops
    // meets the test at once.
    case 2068: return [](ZVComplexUnit* u, ZVUnitGoal*) { return u->mDropCounter == DropsPerRun(*u); };
    case 6000: return [](ZVComplexUnit* u, ZVUnitGoal*) { return u->mVelocity == 0.0f; };
    case 8000: return [](ZVComplexUnit* u, ZVUnitGoal*) { return !u->mWaypoints.empty(); };
    case 8016: return ShouldStopFlying;
    case 8017: return [](ZVComplexUnit*, ZVUnitGoal*) { return false; };
    case 9008: case 9009: case 9010: case 9011: case 9012: return WaypointHeightTest(code);
    default: return ZVUnitClass::GetConditionTest(int32_t(code));
    }
}

namespace {

// The change is handed to the owner's deferred list, not made here, so the plane is still in its
// old state when the caller goes on. Without the hook nothing is requested, though the callers
// still report true.
void RequestState(ZVComplexUnit& u, int32_t code)
{
    if (const auto defer = ZVGetCombatServices().mDeferStateChange) defer(u.GetOwner(), u, code, nullptr);
}

// On with the flight: the next leg once this one is flown, or the landing
// request when the plane is out of time in the air.
bool FlyOnOrLand(ZVComplexUnit& u)
{
    const RTSTile* tile = u.GetTile();
    // Grounded means exactly at the tile's height. A grounded plane goes on with its legs even
    // when its flight time has run out.
    const bool grounded = u.mPosition.GetZ() == (tile != nullptr ? tile->GetElevation() : 0.0f);
    if (grounded || u.mFlightTime > 0) {
        if (u.mReachedWaypoint == 0) return false;
        // State 1007 drops the waypoint just flown, which brings the next leg to the front.
        RequestState(u, 1007);
        return true;
    }
    RequestState(u, kStateRequestLanding);
    return true;
}

// Whether the plane is lined up on its target: a unit that does not fly
// always is; a flyer needs the target in range, a way still to fly, and a
// heading within 1.335177 of the target's bearing.
bool FacesTarget(ZVComplexUnit& u, ZVComplexUnit& target)
{
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr || (c->mMovementDomain & kzvDomainAir) == 0) return true;
    const float range = u.GetRange();
    // The squares are compared to avoid a root. A flyer with no waypoints left is refused here,
    // and ShouldStopFlying then sends it to state 2013.
    if (ZVUUGetDistanceToTargetSquared(u, target) > range * range || u.mWaypoints.empty()) return false;
    const float dx = target.mPosition.GetX() - u.mPosition.GetX(), dy = target.mPosition.GetY() - u.mPosition.GetY();
    // The difference is wrapped to between -pi and pi before it is compared, or nearly equal
    // headings on either side of the seam would look far apart: a bearing of 3.0 and a yaw of -3.0
    // differ by 6.0, which wraps to about -0.283 and passes. The limit is about 76.5 degrees to
    // either side.
    float turn = UMArcTan2(-dx, dy) - u.mOrientation.GetYaw();
    constexpr float kPi = 3.14159265f;
    while (turn > kPi) turn -= 2.0f * kPi;
    while (turn < -kPi) turn += 2.0f * kPi;
    return std::fabs(turn) < 1.335177f;
}

// A target without a tile, such as one off the map, counts as gone even while it has hit points.
bool TargetGone(const ZVComplexUnit* target)
{
    return target == nullptr || target->mHitPoints < 1 || target->GetTileX() == krtsNoTile ||
           target->GetTileY() == krtsNoTile;
}

} // namespace

// Goes through the reasons to break off a leg in order of precedence and returns at the first that
// applies, so one call requests at most one state. Casting comes first, then a target that moved,
// a new target on the way, a lost target, firing, and an attack with no route left. What remains
// is ordinary flight, left to FlyOnOrLand.
bool ZVUCAirplane::ShouldStopFlying(ZVComplexUnit* u, ZVUnitGoal* goal)
{
    ZVUnitClass* c = u->GetClass();
    auto* attack = goal != nullptr && goal->GetType() == kzvGoalAttackUnit ? dynamic_cast<ZVUGAttackUnit*>(goal) : nullptr;
    // A caster in reach casts.
    if (const auto* cast = dynamic_cast<const ZVUGCastCalamity*>(goal);
        cast != nullptr && goal->GetType() == kzvGoalCastCalamity && cast->IsInCastingRange(*u)) {
        RequestState(*u, 2030);
        return true;
    }
    // A target that moved off the tile the attack last saw it on, while the
    // plane is lined up on it: the range is checked anew.
    if (attack != nullptr && attack->GetTarget() != nullptr) {
        ZVComplexUnit& t = *attack->GetTarget();
        // The value -10000 means the attack has not yet noted a tile, so there is nothing to have
        // moved from.
        const bool left = attack->mLastTargetTileX != -10000 &&
                          (t.GetTileX() != attack->mLastTargetTileX || t.GetTileY() != attack->mLastTargetTileY);
        if (left && FacesTarget(*u, t)) {
            RequestState(*u, 2013);
            return true;
        }
    }
    // A target met on the way: an attack-move, or an order of the plane's
    // own while it engages.
    const bool looks = c->IsAttackMoving(*u, true) || (goal != nullptr && !goal->IsCommanded() && EngagesEnemies(*u));
    // AcquireTarget is reached only when the plane is looking for enemies, so a commanded order
    // that is no attack-move is not diverted by it.
    if (looks && c->AcquireTarget(*u, u->GetCurrentGoal())) {
        RequestState(*u, 2013);
        return true;
    }
    if (attack == nullptr) return FlyOnOrLand(*u);
    ZVComplexUnit* target = attack->GetTarget();
    // The target's owner is compared on each call, so a target that has become friendly in the
    // meantime is given up like a dead one.
    if (TargetGone(target) || !attack->IsValid() || ZVIsFriendly(u->GetOwner(), target->GetOwner())) {
        RequestState(*u, kStateSearchForSecondaryTarget);
        return true;
    }
    // In reach and lined up: face it and fire.
    const float range = u->GetRange();
    // Status flag 9 of the unit counts as in reach without a distance test here; FacesTarget still
    // measures the range for a flyer. It is not the class flag of the same number, which concerns
    // attack-ground orders.
    const bool inReach = (u->GetAttack() > 0.0f && ZVUUGetDistanceToTargetSquared(*u, *target) <= range * range) ||
                         u->mFlags.Test(9);
    if (inReach && FacesTarget(*u, *target)) {
        RequestState(*u, 2012);
        return true;
    }
    // The target still stands but there is no leg left to fly, so the range is checked anew
    // instead of waiting for a waypoint that cannot come.
    if (u->mWaypoints.empty()) {
        RequestState(*u, 2013);
        return true;
    }
    return FlyOnOrLand(*u);
}

// Compares the front waypoint's height with the ground under it (9008 equal, 9009 above) or with
// the plane's own height (9010 higher, 9011 the same, 9012 lower). The default branch serves 9012,
// the one remaining code the caller passes.
ZVUnitClass::ConditionTest ZVUCAirplane::WaypointHeightTest(uint32_t code)
{
    // Each needs a front waypoint; the runway plane's "same" and "lower"
    // only count waypoints, the others wait for the leg to be flown.
    switch (code) {
    case 9008: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        GE3DPoint f;
        // LegFlown also fills the point, so it has to stand first: the comparison to its right
        // reads what it wrote.
        return LegFlown(*u, f) && f.GetZ() == GroundUnder(f.GetX(), f.GetY());
    };
    case 9009: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        GE3DPoint f;
        return LegFlown(*u, f) && f.GetZ() > GroundUnder(f.GetX(), f.GetY());
    };
    case 9010: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        GE3DPoint f;
        return LegFlown(*u, f) && f.GetZ() > u->mPosition.GetZ();
    };
    case 9011: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        GE3DPoint f;
        if (u->GetFrontWaypoint(f) != 0) return false;
        // For the runway plane "same" holds when the front waypoint is the last one left.
        if (u->GetClass()->mCategory == 2) return u->mWaypoints.size() < 2;
        return LegFlown(*u, f) && f.GetZ() == u->mPosition.GetZ();
    };
    default: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        GE3DPoint f;
        if (u->GetFrontWaypoint(f) != 0) return false;
        if (u->GetClass()->mCategory == 2) return true;
        return LegFlown(*u, f) && f.GetZ() < u->mPosition.GetZ();
    };
    }
}

void ZVUCAirplane::InitializeNewUnit(ZVComplexUnit& u)
{
    ZVUnitClass::InitializeNewUnit(u);
    // The plane's weight is counted with the owner here, once, at its creation. An owner that is
    // not a ZVPlayer keeps no such count.
    if (auto* owner = dynamic_cast<ZVPlayer*>(u.GetOwner())) owner->CountAircraftWeight(u, 1);
    if (u.mCruiseAltitude < 0.0f) u.mCruiseAltitude = 0.0f;
}

// Sets the cruise altitude for the leg to the front waypoint, so it is called after the route has
// been laid. With no waypoint the altitude stays as it was.
void ZVUCAirplane::ReAim(ZVComplexUnit& u) const
{
    GE3DPoint front;
    if (u.GetFrontWaypoint(front) != 0) return;
    const float h = GetTravelHeight(&u, front.GetX(), front.GetY(), front.GetZ(), false);
    if (u.mCruiseAltitude != h) u.mCruiseAltitude = h;
}

// Starts a flight in one of three ways: a plane without an airport adopts one and flies out from
// where it is, a plane of category 2 takes the runway, and the rest rise from their airport. The
// drop count, flight time and ammunition are then renewed for the new flight.
void ZVUCAirplane::Takeoff(ZVComplexUnit& u)
{
    SetOrder(u, kOrderFlyToWaypoint);
    if (u.mDropCounter != 0) u.mDropCounter = 0;
    // A plane needs an airport to come back to; when its owner's control has none, it dies here.
    if (ZVHomeAirport(u) == nullptr) {
        const ZVAirTrafficControl* control = ControlOf(u);
        if (control == nullptr || control->GetAirports().empty()) {
            Kill(u);
            return;
        }
        // A plane held by a carrier belongs to it when the carrier is an
        // airport of the control; any other to the control's first airport.
        ZVComplexUnit* airport = control->GetAirports().front().mUnit;
        if (ZVComplexUnit* carrier = u.mHolder.Get())
            for (const auto& a : control->GetAirports())
                if (a.mUnit == carrier) airport = carrier;
        u.SetHomeAirport(airport);
        // The plane is not at the airport it has just adopted, so it leaves along its own frame
        // and from the height of the tile below it.
        FlyOutFrom(u, u.mLocation, 0.0f, true);
    } else if (mCategory == 2) {
        RunwayTakeoff(u);
    } else {
        // Straight up from the airport, facing its way.
        const ZVComplexUnit& airport = *ZVHomeAirport(u);
        FlyOutFrom(u, airport.mLocation, 0.1f, false);
    }
    if (ZVHomeAirport(u) == nullptr) return;
    // The unit's current upgrade values take precedence over those of the class.
    const ZVUnitClassUpgrade* stats = u.GetStats();
    const int32_t flight = stats != nullptr ? stats->mFlightTime : mFlightTimeMs;
    if (u.mFlightTime != flight) u.mFlightTime = flight;
    if (!mClassFlags.Test(kFlagPassengers) && u.mAmmunition != mAmmunition) u.mAmmunition = mAmmunition;
    u.SetAnimation(kAnimationFly, -1, 0, false);
    ReAim(u);
}

// Lays two points ahead on the frame's axis, 3 and 7 out, and then the leg to the order. With
// tileHeight set, the height of the plane's tile replaces the first height passed in.
void ZVUCAirplane::FlyOutFrom(ZVComplexUnit& u, const GETransformation& frame, float firstHeight, bool tileHeight) const
{
    u.ClearWaypoints();
    GE3DPoint near, far;
    frame.Apply(GE3DPoint(0.0f, 3.0f, 0.0f), near);
    frame.Apply(GE3DPoint(0.0f, 7.0f, 0.0f), far);
    float ground = 0.0f;
    if (tileHeight) {
        if (const RTSTile* tile = u.GetTile()) ground = std::max(tile->GetElevation(), 0.0f);
        firstHeight = ground;
    }
    AddWaypointAtHeight(u, near.GetX(), near.GetY(), firstHeight, true);
    // The second point lies at three quarters of the cruise height but not below the ground: a
    // cruise height of 4 gives 3.0, and over ground at 3.5 it gives 3.5.
    AddWaypointAtHeight(u, far.GetX(), far.GetY(), std::max(0.75f * mCruiseHeight, ground), true);
    AddGoalLeg(u, far);
}

// Goes on from the last point of the climb to where the order leads. Orders of other types, and an
// attack whose target is gone, add no leg and leave the climb as the whole route.
void ZVUCAirplane::AddGoalLeg(ZVComplexUnit& u, const GE3DPoint& far) const
{
    // The leg on to the order's point, at cruise height.
    GE3DPoint end;
    ZVUnitGoal* goal = u.GetCurrentGoal();
    if (goal == nullptr) return;
    switch (goal->GetType()) {
    case kzvGoalLocation:
    case kzvGoalAttackGround:
    case kzvGoalExplore: goal->GetTargetPoint(end); break;
    case kzvGoalAttackUnit: {
        ZVComplexUnit* t = ZVGetGoalTargetUnit(goal);
        if (t == nullptr) return;
        end = t->GetPosition3D();
        // A plane with a payload heads for where it aims on the target.
        if (const auto aim = ZVGetWeaponServices().mGetAimPoint; aim != nullptr && mProjectileClass != nullptr)
            aim(u, t, end, false);
        break;
    }
    default: return;
    }
    // An explore order without a chosen point yet chooses one now, as the
    // search state of the order does; the take-off state is then the
    // plane's again.
    if (goal->GetType() == kzvGoalExplore && end.GetX() <= 0.5f && end.GetY() <= 0.5f) {
        u.SetState(kStateFindUnexploredArea);
        goal->PerformState(&u);
        // Performing the search state may replace or end the order, so the pointer is compared
        // with the current goal before it is used again.
        const bool kept = u.GetCurrentGoal() == goal;
        if (kept) goal->GetTargetPoint(end);
        // The search was run under a borrowed state code. A category 2 plane gets here from 1003,
        // because RunwayTakeoff adds no goal leg in state 1000; the others come from the take-off
        // state itself.
        u.SetState(mCategory == 2 ? 1003u : uint32_t(kStateTakeoff));
        // Still none: no leg into the map's corner.
        if (!kept || (end.GetX() <= 0.5f && end.GetY() <= 0.5f)) return;
    }
    AddWaypointsAlongLine(u, far.GetX(), far.GetY(), GE3DPoint(end.GetX(), end.GetY(), mCruiseHeight), true, false);
}

// Lays the whole descent in one go: to the airport, out along its axis, back in ever lower, and
// down onto its tile. A plane without an airport is left with an empty route and its old order.
void ZVUCAirplane::LandVertically(ZVComplexUnit& u) const
{
    u.ClearWaypoints();
    const ZVComplexUnit* airport = ZVHomeAirport(u);
    if (airport == nullptr) return;
    const ZVUnitClassUpgrade* stats = u.GetStats();
    const float r = GetTurningRadius(u.GetMaxVelocity(), stats != nullptr ? stats->mMaxAngularVelocity : 0.0f);
    // The approach: out along the airport's axis far enough to turn in.
    constexpr float kTan30 = 0.57735026f;
    // For a turning radius of 2 this is 3 / 0.577 + 3, about 8.2, so the outer point lies about
    // 15.2 ahead of the airport.
    const float approach = 1.5f * r / kTan30 + 1.5f * r;
    const GETransformation& f = airport->mLocation;
    auto along = [&f](float y) {
        GE3DPoint p;
        f.Apply(GE3DPoint(0.0f, y, 0.0f), p);
        return p;
    };
    const GE3DPoint gate = along(7.0f), outer = along(approach + 7.0f);
    AddWaypointsAlongLine(u, u.mPosition.GetX(), u.mPosition.GetY(), gate, true, false);
    AddWaypointsAlongLine(u, gate.GetX(), gate.GetY(), outer, true, false);
    // The way back in, by distance from the airport and height. With a radius of 2 and a cruise
    // height of 4 the plane passes 10 out at 2.0 and 7 out at 0.6, then stays at 0.1 over the last
    // four points, the last of them 0.75 behind the centre.
    const struct {
        float y, h;
        bool exact;
    } steps[] = {{1.5f * r + 7.0f, 0.5f * mCruiseHeight, false}, {7.0f, 0.15f * mCruiseHeight, false},
                 {3.0f, 0.1f, false}, {1.0f, 0.1f, false}, {0.0f, 0.1f, true}, {-0.75f, 0.1f, true}};
    for (const auto& step : steps) {
        const GE3DPoint p = along(step.y);
        AddWaypointAtHeight(u, p.GetX(), p.GetY(), step.h, !step.exact);
    }
    // Then down onto the airport's tile.
    const float x = airport->mPosition.GetX(), y = airport->mPosition.GetY();
    float ground = 0.0f;
    // Adding a half before the floor rounds to the nearest tile, so 12.6 gives tile 13. Without a
    // map or a tile the order ends at height 0.
    if (const ZVMap* map = ZVGetUnitServices().mMap)
        if (const RTSTile* tile = map->GetTileAt((unsigned long)std::floor(x + 0.5f), (unsigned long)std::floor(y + 0.5f)))
            ground = tile->GetElevation();
    auto* move = new ZVUGLocation(x, y, ground, false, true, false, 0.0f, false, 0, false, false, false);
    // An explore order is not cleared away: the landing is assigned over it. For other orders, or
    // none, the queue is emptied before the landing is appended.
    const ZVUnitGoal* current = u.GetCurrentGoal();
    if (current != nullptr && current->GetType() == kzvGoalExplore) {
        u.AssignGoal(move, true, 0);
    } else {
        u.ClearGoalQueue(0);
        u.AppendGoal(move, 0);
    }
}

void ZVUCAirplane::ReturnToIdle(ZVComplexUnit& u)
{
    // An airplane in the air never stands idle: it circles.
    const bool idle = u.GetStateCode() == int32_t(kzvStateIdle);
    // The state is entered in the same call, so the circling order and its height are in place on
    // return.
    u.SetState(idle ? int32_t(kzvStateIdle) : kStateCircle);
    EnterState(u);
}

// Carries out what a state does on being entered: sets action and order, lays or shortens the
// route, and changes the orders. States not listed go to the base class. Each case returns except
// the landing request, which breaks out of the switch to the code below it.
void ZVUCAirplane::EnterState(ZVComplexUnit& u)
{
    const ZVEconomyServices& economy = ZVGetEconomyServices();
    switch (u.GetStateCode()) {
    case kStateTakeoff: Takeoff(u); return;
    // The mark of a flown leg is cleared here; left standing, it would make the next test take the
    // new leg for flown already.
    case 1002: case 1004: case 1006: case 1012: // taxi, climb, fly, descend
        SetAction(u, 0);
        SetOrder(u, kOrderFlyToWaypoint);
        Settle(u);
        return;
    case 1003: // continue to taxi
        if (mCategory == 2) {
            // Without clearance nothing is changed, so the plane stays as it is and this state has
            // to be entered again once clearance is given.
            if (u.mClearanceGranted != 1) return;
            RunwayTakeoff(u);
            SetAction(u, 0);
            SetOrder(u, kOrderFlyToWaypoint);
            Settle(u);
            return;
        }
        [[fallthrough]];
    case 1005: case 1007: case 1013: case 1015: case 1020: // continue to climb, fly, descend, brake, wait
        SetOrder(u, kOrderFlyToWaypoint);
        // The front waypoint has been flown, and removing it makes the one behind it the next leg.
        u.PopWaypoint();
        return;
    case kStateCircle: {
        SetAction(u, 0);
        Settle(u);
        // Circling ends the current order, with two exceptions: an explore order, and an
        // attack-ground order of a class that carries flag 9.
        if (const ZVUnitGoal* goal = u.GetCurrentGoal(); goal != nullptr && goal->GetType() != kzvGoalExplore &&
            !(goal->GetType() == kzvGoalAttackGround && mClassFlags.Test(kFlagKeepsGroundAttack)))
            u.ClearGoalQueue(0);
        // The order must be set before the height is asked for: ComputeTravelHeight reads it to
        // decide whether to examine the circle or a straight line. With the old order it would
        // look at the wrong tiles.
        SetOrder(u, RandomCircle());
        const float h = GetTravelHeight(&u, u.mPosition.GetX(), u.mPosition.GetY(), u.mPosition.GetZ(), false);
        if (u.mCruiseAltitude != h) u.mCruiseAltitude = h;
        u.mCombat.mInitialContactHeading = float(kUnsetHeading);
        return;
    }
    case 1011: case 1019: // land, recalculate the landing
        // Category 1 comes down vertically and the others use the runway. State 1011 lays the full
        // approach, while 1019 lets RunwayLanding leave out the parts a low plane no longer needs.
        if (mCategory == 1)
            LandVertically(u);
        else
            RunwayLanding(u, u.GetStateCode() == 1011);
        SetAction(u, 0);
        SetOrder(u, kOrderFlyToWaypoint);
        u.SetAnimation(kAnimationFly, -1, 0, false);
        ReAim(u);
        return;
    case 1014: // brake
        // In this state RunwayLanding lays the roll-out to the end of the deck instead of an
        // approach.
        if (mCategory == 2) RunwayLanding(u, false);
        SetAction(u, 0);
        SetOrder(u, kOrderFlyToWaypoint);
        Settle(u);
        return;
    case 1009: // wait for landing clearance
        SetAction(u, 0);
        Settle(u);
        return;
    case 1010: { // holding pattern over the airport
        SetAction(u, 0);
        // A plane that has lost its airport takes the first one of its control, and dies when
        // there is none.
        if (ZVHomeAirport(u) == nullptr) {
            ZVComplexUnit* first = FirstAirport(u);
            if (first == nullptr) {
                Kill(u);
                return;
            }
            u.SetHomeAirport(first);
        }
        const ZVComplexUnit& airport = *ZVHomeAirport(u);
        u.ClearWaypoints();
        // The circle is reached at cruise height, over a point 1.5 tiles past the airport's tile
        // coordinates on both axes.
        const GE3DPoint over(float(airport.GetTileX()) + 1.5f, float(airport.GetTileY()) + 1.5f, mCruiseHeight);
        AddWaypointsAlongLine(u, u.mPosition.GetX(), u.mPosition.GetY(), over, true, false);
        SetOrder(u, RandomCircle());
        if (u.mBoarded != 0) u.mBoarded = 0;
        ReAim(u);
        return;
    }
    case 1016: { // emergency takeoff
        SetAction(u, 0);
        // Both conditions must hold: four or more waypoints still to fly and an airport with room.
        // Otherwise the plane is lost.
        ZVComplexUnit* airport = economy.mFindAirportWithRoom != nullptr ? economy.mFindAirportWithRoom(u) : nullptr;
        if (u.mWaypoints.size() < kEmergencyWaypoints || airport == nullptr) {
            Kill(u);
            return;
        }
        if (economy.mSetAirport != nullptr) economy.mSetAirport(u, airport);
        u.SetState(kStateRequestLanding);
        // Runs the landing request at the end of this method straight away, with the new airport
        // already set.
        EnterState(u);
        return;
    }
    case kStateSearchForSecondaryTarget: SearchForSecondaryTarget(u); return;
    case 1018: { // board the airport
        SetAction(u, 6);
        ZVComplexUnit* airport = ZVHomeAirport(u);
        if (airport == nullptr) return;
        // The reference keeps the airport alive through the steps below, the last of which cuts
        // the plane's own link to it. Nothing returns between here and the release, so the two
        // stay paired.
        airport->Reference();
        // The plane's requests are withdrawn while it still has its home airport and before it
        // goes aboard; a request left behind would be for a plane that has already landed.
        if (economy.mCancelRequests != nullptr) economy.mCancelRequests(u.GetOwner(), mCategory, u);
        airport->LoadUnit(&u, true, true);
        u.SetHomeAirport(nullptr);
        if (u.mBoarded != 1) u.mBoarded = 1;
        if (u.mCruiseAltitude != 0.0f) u.mCruiseAltitude = 0.0f;
        airport->ReleaseReference();
        return;
    }
    case kStateRequestLanding: break;
    case 1022: // circle the air traffic controller
        SetAction(u, 0);
        // The side is fixed here, so no draw is taken from the lock-step generator.
        SetOrder(u, kOrderCircleRight);
        Settle(u);
        return;
    case 2001: case 2012: // attack, face the enemy
        SetOrder(u, kOrderFlyToWaypoint);
        ZVUnitClass::EnterState(u);
        return;
    case 2013: case 2024: // check range, follow the enemy: where it met the enemy
        // The first contact is kept: entering these states again during the same fight does not
        // overwrite it.
        if (u.mCombat.mInitialContactHeading == float(kUnsetHeading)) {
            u.mCombat.mInitialContact[0] = u.mPosition.GetX();
            u.mCombat.mInitialContact[1] = u.mPosition.GetY();
            u.mCombat.mInitialContact[2] = u.mPosition.GetZ();
            u.mCombat.mInitialContactHeading = 0.0f;
        }
        return;
    case 2016: // the first attack state: at least cruise height
        if (u.mCruiseAltitude < mCruiseHeight) u.mCruiseAltitude = mCruiseHeight;
        ZVUnitClass::EnterState(u);
        return;
    case 1023: SendOffMap(u); return;
    case 2035: // a drop of the bombing run
        // The drop is counted and the order turned into an attack on the ground before the base
        // class acts on the state.
        DropBomb(u);
        ZVUnitClass::EnterState(u);
        return;
    case 2036: return; // loading a bomb
    case 6000: BeginCrash(u); return;
    case 8000: PrepareToMove(u); return;
    case 6002: // rotting, on land
        if (const RTSTile* tile = u.GetTile(); tile != nullptr && tile->GetElevation() >= 0.0f)
            u.CreateEvent(4, 0, nullptr, false, false);
        return;
    case 2037: // the bombing run is over
        // With the count at 0 the test for a finished run can measure the next one. The bay's
        // countdown starts at 5000 ms, except for passenger carriers, which have no bay.
        if (u.mDropCounter != 0) u.mDropCounter = 0;
        u.mFlags.Clear(kStatusBombingRun);
        if (!mClassFlags.Test(kFlagPassengers) && u.mBombBayCountdown != kBombBayMs) u.mBombBayCountdown = kBombBayMs;
        return;
    default: ZVUnitClass::EnterState(u); return;
    }
    const ZVEconomyServices& es = ZVGetEconomyServices();
    u.CreateEvent(148, 0, nullptr, false, false);
    u.mFlags.Clear(26);
    // A result of 0 means the request is queued. Without the hook a non-zero value stands in, so
    // the request counts as refused and another airport is sought.
    const long queued = es.mRequestLanding != nullptr ? es.mRequestLanding(u) : 9;
    if (queued != 0) {
        ZVComplexUnit* airport = es.mFindAirportWithRoom != nullptr ? es.mFindAirportWithRoom(u) : nullptr;
        // Refused at home and with no room elsewhere, the plane has nowhere to land and dies,
        // unless it has no hit points already.
        if (airport == nullptr) {
            if (u.mHitPoints > 0) u.Die(true, false, false, false, 0);
            return;
        }
        if (es.mSetAirport != nullptr) es.mSetAirport(u, airport);
        // The new request goes in through the owner's deferred change, so a
        // request refused again is retried once a tick, never in a loop.
        if (const auto defer = ZVGetCombatServices().mDeferStateChange) defer(u.GetOwner(), u, kStateRequestLanding, nullptr);
    }
    // Set after a queued request and after one that will be retried, so the contact point of the
    // old fight is forgotten in both cases.
    u.mCombat.mInitialContactHeading = -10000.0f;
}

// ---- the crash, the bombing run, leaving the map, the move preparation ----

namespace {

constexpr int32_t kActionDying = 2;
constexpr int32_t kStateFly = 1006;
// A unit this close (squared, in x and y) to the plane counts for its height.
constexpr float kNearUnitSquared = 6.25f;
// Caps both results of ComputeTravelHeight, including the one returned when there is no map.
constexpr float kMaxTravelHeight = 12.0f;
// A plane leaving the map heads this far out from the map's corner.
constexpr float kOffMapReach = 1000.0f;
// This is 1000 seconds. A plane with flight time left is not sent to request a landing, which
// would turn it back on its way out.
constexpr int32_t kOffMapFlightMs = 1000000;

// A unit without upgrade values has a rate of 0, and ComputeTravelHeight then examines a straight
// line even for a circling order.
float TurnRate(const ZVComplexUnit& u)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    return stats != nullptr ? stats->mMaxAngularVelocity : 0.0f;
}

float TurningRadius(const ZVComplexUnit& u) { return ZVUCAirplane::GetTurningRadius(u.GetMaxVelocity(), TurnRate(u)); }

// The aim point on a target (its position without the weapon hook).
GE3DPoint AimPointOn(ZVComplexUnit& u, ZVComplexUnit* target, bool special = false)
{
    // With no target the result is the unit's own position, and the hook is not asked.
    GE3DPoint point = target != nullptr ? target->GetPosition3D() : u.GetPosition3D();
    if (const auto aim = ZVGetWeaponServices().mGetAimPoint; aim != nullptr && target != nullptr) aim(u, target, point, special);
    return point;
}

bool TileExists(float x, float y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    const int32_t tx = ZVComplexUnit::TileOf(x), ty = ZVComplexUnit::TileOf(y);
    return map != nullptr && tx >= 0 && ty >= 0 && map->GetTileAt((unsigned long)tx, (unsigned long)ty) != nullptr;
}

} // namespace

// Starts the fall: the route is dropped and the spin is taken from the turn the plane was in when
// it was hit. A movement model other than ZVPMAirplane gives a spin of 0.
void ZVUCAirplane::BeginCrash(ZVComplexUnit& u) const
{
    SetAction(u, kActionDying);
    PlayDeathAnimation(u);
    u.ClearWaypoints();
    const float yaw = u.mAngularVelocity.GetYaw();
    auto* model = dynamic_cast<ZVPMAirplane*>(mMovementModel);
    const float spin = model != nullptr ? model->GetCrashSpinRate(u, yaw) : 0.0f;
    if (u.mCrashSpinRate != spin) u.mCrashSpinRate = spin;
    // The yaw rate is used for the roll as well, so a plane that was turning rolls as it falls;
    // the pitch rate is kept.
    u.mAngularVelocity = GEOrientation(yaw, u.mAngularVelocity.GetPitch(), yaw);
}

// The first drop fixes the run on a point of the ground: the order becomes an attack on the place
// aimed at. Later drops find that order in place and leave it, so the run does not follow a target
// that moves off.
void ZVUCAirplane::DropBomb(ZVComplexUnit& u) const
{
    SetOrder(u, kOrderFlyToWaypoint);
    u.mFlags.Set(kStatusBombingRun);
    ZVUnitGoal* goal = u.GetCurrentGoal();
    if (goal != nullptr && goal->GetType() != kzvGoalAttackGround) {
        // The special aim of the class's current values (its elevated aim).
        const bool special = u.GetStats() != nullptr && u.GetStats()->mSecondAttackHold != 0;
        const GE3DPoint aim = AimPointOn(u, ZVGetGoalTargetUnit(goal), special);
        u.AssignGoal(new ZVUGAttackGround(aim, goal->IsCommanded()), true, 0);
    }
    if (mClassFlags.Test(kFlagPassengers) && u.mBoarded != 0) u.mBoarded = 0;
    // Raised once for each drop; the test of code 2068 ends the run when it equals DropsPerRun.
    ++u.mDropCounter;
}

void ZVUCAirplane::SendOffMap(ZVComplexUnit& u) const
{
    // Straight away from the map's corner, to a point past its edge.
    float dx = u.mPosition.GetX(), dy = u.mPosition.GetY();
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0001f) {
        // The position is scaled to a length of 1000 from the corner: a plane at (30, 40) is 50
        // away and heads for (600, 800).
        dx = dx / length * kOffMapReach;
        dy = dy / length * kOffMapReach;
    } else {
        // In the corner itself there is no direction to scale, so the diagonal is used, about 707
        // on both axes.
        dx = dy = kOffMapReach * 0.70710678f;
    }
    // Should the map reach as far as that point, the plane heads for (-10000, -10000), which no
    // tile can have.
    const GE3DPoint target = TileExists(dx, dy) ? GE3DPoint(-10000.0f, -10000.0f, 0.0f) : GE3DPoint(dx, dy, 0.0f);
    // Handed to nature, so that no player steers it back; a plane nature
    // already owns flies off itself.
    ZVComplexUnit* plane = ZVUUConvertUnit(&u, 0, false, 1, 0);
    // The conversion may hand back another unit, so everything from here on is done to that one
    // and not to u.
    if (plane == nullptr) plane = &u;
    plane->mFlightTime = kOffMapFlightMs;
    auto* move = new ZVUGLocation(target, true, true, false, 0.0f, false, 0, false, false, false);
    // The move and the state are set before the class is told to enter it, so its entry action
    // works on the new order.
    plane->AssignGoal(move, false, 0);
    plane->SetState(kStateFly);
    if (ZVUnitClass* c = plane->GetClass()) c->EnterState(*plane);
}

// Lays a new route from where the plane is to where its order leads, dropping the old route and
// the mark of a bombing run. Without an order it adds no waypoints and just sets the action, the
// order and the flying animation.
void ZVUCAirplane::PrepareToMove(ZVComplexUnit& u)
{
    SetAction(u, 0);
    SetOrder(u, kOrderFlyToWaypoint);
    u.ClearWaypoints();
    u.mFlags.Clear(kStatusBombingRun);
    if (u.mCombat.mInitialContactHeading == float(kUnsetHeading)) {
        u.mCombat.mInitialContact[0] = u.mPosition.GetX();
        u.mCombat.mInitialContact[1] = u.mPosition.GetY();
        u.mCombat.mInitialContact[2] = u.mPosition.GetZ();
        u.mCombat.mInitialContactHeading = 0.0f;
    }
    ZVUnitGoal* goal = u.GetCurrentGoal();
    if (goal != nullptr) {
        GE3DPoint p;
        if (goal->GetType() == kzvGoalAttackUnit) {
            auto* attack = dynamic_cast<ZVUGAttackUnit*>(goal);
            ZVComplexUnit* target = ZVGetGoalTargetUnit(goal);
            p = AimPointOn(u, target);
            if (attack != nullptr && attack->mReposition != 0) {
                // The goal clears its re-aim mark as it gives the point.
                goal->GetDestination(&u, p);
            } else if (target != nullptr) {
                const bool moving = target->mVelocity < -0.0001f || target->mVelocity > 0.0001f;
                const float dx = u.mPosition.GetX() - p.GetX(), dy = u.mPosition.GetY() - p.GetY();
                const float dz = u.mPosition.GetZ() - p.GetZ();
                const float range = u.GetRange();
                // A target on the move and out of range is met where the order says it should be
                // met. One that stands still or is already in range is flown at directly, at its
                // aim point.
                if (moving && dx * dx + dy * dy + dz * dz > range * range) goal->GetDestination(&u, p);
            }
        } else {
            goal->GetDestination(&u, p);
            // An explore order names a place on the ground plan, so its height is replaced by the
            // cruise height.
            if (goal->GetType() == kzvGoalExplore) p = GE3DPoint(p.GetX(), p.GetY(), mCruiseHeight);
        }
        AddWaypointsAlongLine(u, u.mPosition.GetX(), u.mPosition.GetY(), p, true, false);
    }
    // A plane low and far from its first waypoint climbs out ahead first.
    GE3DPoint front;
    const float z = u.mPosition.GetZ();
    // This applies below 72.5 percent of the cruise height. A class with a cruise height of 0 is
    // left out, which also keeps the division below from dividing by 0.
    if (mCruiseHeight != 0.0f && u.GetFrontWaypoint(front) == 0 && z < 0.725f * mCruiseHeight) {
        const float dx = front.GetX() - u.mPosition.GetX(), dy = front.GetY() - u.mPosition.GetY();
        const float dz = front.GetZ() - z;
        // The limit is a squared distance, 8.5 in a straight line. For a nearer waypoint the plane
        // climbs on the way.
        if (dx * dx + dy * dy + dz * dz > 72.25f) {
            GE3DPoint ahead;
            // The lower the plane, the further ahead the climb point lies: with a cruise height of
            // 4, a plane at height 1 gets 0.75 * 5 + 1.5 = 5.25, and one at height 0 gets 6.5.
            u.mLocation.Apply(GE3DPoint(0.0f, (1.0f - z / mCruiseHeight) * 5.0f + 1.5f, 0.0f), ahead);
            const float raised = std::max(ahead.GetZ(), mCruiseHeight);
            // Units standing near count for this height, unlike in the call that sets the cruise
            // altitude, because the plane starts low among them.
            const float h = GetTravelHeight(&u, ahead.GetX(), ahead.GetY(), raised, true);
            // A climb point off the map is left out, and the plane then heads straight for its
            // first waypoint.
            if (TileExists(ahead.GetX(), ahead.GetY())) u.InsertWaypointFront(GE3DPoint(ahead.GetX(), ahead.GetY(), h));
        }
    }
    u.SetAnimation(kAnimationFly, -1, 0, false);
    ReAim(u);
}

float ZVUCAirplane::GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits) const
{
    return ComputeTravelHeight(unit, x, y, pointHeight, includeUnits, false);
}

// Finds the height that clears the ground the plane will pass over. The clearance the point has
// over its own tile is added to each tile corner on the way, and the highest sum wins: a point at
// 4 over ground at 1 has a clearance of 3, so a corner at 2.5 on the way raises the result to 5.5.
float ZVUCAirplane::ComputeTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits,
                                        bool everyGroundUnit) const
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    float h = pointHeight;
    if (map == nullptr || map->GetTerrainMesh() == nullptr) return std::min(h, kMaxTravelHeight);
    // Over water, or without a tile, the point's whole height is the clearance; taking off a
    // negative elevation would make it too large.
    float clearance = pointHeight;
    if (const int32_t tx = ZVComplexUnit::TileOf(x), ty = ZVComplexUnit::TileOf(y); tx >= 0 && ty >= 0)
        if (const RTSTile* tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty); tile != nullptr && tile->GetElevation() >= 0.0f)
            clearance = pointHeight - tile->GetElevation();
    const ZVComplexUnit* full = unit != nullptr ? unit->GetComplexUnit() : nullptr;
    const GE3DPoint at = unit != nullptr ? unit->GetPosition3D() : GE3DPoint(x, y, pointHeight);
    ZVTileList tiles;
    const int32_t order = full != nullptr ? full->mCurrentPhysicsOrder : kOrderFlyToWaypoint;
    const float turnRate = full != nullptr ? TurnRate(*full) : 0.0f;
    // A circling plane needs the tiles around its circle, not those towards the point. The turn
    // rate must be above 0, because the radius divides by it.
    if ((order == 0 || order == 1) && full != nullptr && turnRate > 0.0f) {
        // The circle being flown: its centre lies the turning radius out on
        // the side the plane turns to.
        const float r = full->GetMaxVelocity() / turnRate;
        GE3DPoint centre;
        full->mLocation.Apply(GE3DPoint(order == 0 ? r : -r, 0.0f, 0.0f), centre);
        // The area reaches 2 beyond the circle, so the ground just outside the path counts too.
        ZVUUCollectTilesInRadius(centre.GetX(), centre.GetY(), 2.0f + r, tiles);
    } else {
        const ZVTilePoint from = ZVUUTileOfPoint(at.GetX(), at.GetY()), to = ZVUUTileOfPoint(x, y);
        ZVUUCollectTilesOnLine(from.x, from.y, to.x, to.y, tiles, true, false);
    }
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    for (const ZVTilePoint& t : tiles) {
        if (t.x < 0 || t.y < 0) continue;
        const RTSTile* tile = map->GetTileAt((unsigned long)t.x, (unsigned long)t.y);
        if (tile == nullptr) continue;
        // The four corners of the tile are read, since a slope can be higher at one of them than
        // at the others.
        for (int32_t cy = 0; cy <= 1; ++cy)
            for (int32_t cx = 0; cx <= 1; ++cx)
                h = std::max(h, mesh->GetMeshZ(float(t.x + cx), float(t.y + cy)) + clearance);
        if (!includeUnits) continue;
        for (const RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext) {
            const auto* other = dynamic_cast<const ZVUnit*>(n->mUnit);
            // The unit itself is left out, or it would push its own height up.
            if (other == nullptr || other == unit || (full != nullptr && other->GetComplexUnit() == full)) continue;
            float top = 0.0f;
            // With everyGroundUnit set, flyers are passed over and the other units on the tiles
            // count however far off they are. Without it, flyers count too, but a full unit must
            // be within 2.5 of the plane.
            if (everyGroundUnit && other->GetClass() != nullptr && (other->GetClass()->mMovementDomain & kzvDomainAir) != 0)
                continue;
            if (const ZVComplexUnit* o = other->GetComplexUnit()) {
                const float dx = o->mPosition.GetX() - at.GetX(), dy = o->mPosition.GetY() - at.GetY();
                if (!everyGroundUnit && dx * dx + dy * dy > kNearUnitSquared) continue;
                // A margin of 0.2 above the unit's top keeps the plane from touching it.
                top = o->mLocation.GetZ() + o->GetVerticalExtent(true) + 0.2f;
            } else if (other->GetClass() != nullptr && other->GetClass()->mIsWood != 0) {
                top = 0.95f;
            }
            h = std::max(h, top);
        }
    }
    return std::min(h, kMaxTravelHeight);
}

// Returns -1 without a waypoint, 1 when it is reached and 0 when it is not, so a caller must not
// take any non-zero result for reached. Heights are left out of the measure.
int32_t ZVUCAirplane::HasReachedWaypoint(const ZVComplexUnit& u, float distance) const
{
    GE3DPoint front;
    if (u.GetFrontWaypoint(front) != 0) return -1;
    const float dx = front.GetX() - u.mPosition.GetX(), dy = front.GetY() - u.mPosition.GetY();
    const float d2 = dx * dx + dy * dy;
    if (u.GetStateCode() == 1014) {
        // While braking the plane must come within 0.5 of the point. The last waypoint of a plane
        // not of category 2 is judged by the distance passed in, and more tightly, at 0.05.
        if (u.mWaypoints.size() > 1 || mCategory == 2) return d2 <= 0.25f ? 1 : 0;
        return distance <= 0.05f ? 1 : 0;
    }
    // The squared distance against the turning radius itself.
    return d2 <= TurningRadius(u) ? 1 : 0;
}

// ---- how a plane sounds ----

namespace {

constexpr float kSpeedOfSound = 20.0f;

// The direction, or nothing for a vector that is all but zero.
GE3DPoint Direction(const GE3DPoint& v)
{
    constexpr float kZero = 0.0001f;
    // A zero vector has no direction, and dividing by its length would give values that are not
    // numbers.
    if (std::fabs(v.GetX()) <= kZero && std::fabs(v.GetY()) <= kZero && std::fabs(v.GetZ()) <= kZero)
        return GE3DPoint(0.0f, 0.0f, 0.0f);
    const float length = std::sqrt(v.GetX() * v.GetX() + v.GetY() * v.GetY() + v.GetZ() * v.GetZ());
    return GE3DPoint(v.GetX() / length, v.GetY() / length, v.GetZ() / length);
}

void ApplyDoppler(const ZVUnit& unit, const float volume, float& pitch)
{
    const ZVComplexUnit* u = unit.GetComplexUnit();
    // A silent or standing unit, and a view without a listener, leave the pitch as it came in.
    if (u == nullptr || !(volume > 0.0f) || !(u->mVelocity > 0.0f)) return;
    GE3DPoint listener;
    if (!ZVSoundObjectMedia::GetListener(listener)) return;
    const GE3DPoint at = u->GetPosition3D();
    GE3DPoint ahead;
    u->mLocation.Apply(GE3DPoint(0.0f, 1.0f, 0.0f), ahead);
    const GE3DPoint toListener(listener.GetX() - at.GetX(), listener.GetY() - at.GetY(), listener.GetZ() - at.GetZ());
    // The heading is the difference between a point one ahead in the unit's frame and the unit
    // itself. Neither vector needs unit length here, as GetDopplerPitch normalizes both.
    const GE3DPoint heading(ahead.GetX() - at.GetX(), ahead.GetY() - at.GetY(), ahead.GetZ() - at.GetZ());
    pitch = ZVUCAirplane::GetDopplerPitch(toListener, heading, u->mVelocity, pitch);
}

} // namespace

// The result replaces the pitch and is not multiplied with it. At speed 4, s is 0.2: flying
// straight at the listener gives about 1.40, flying straight away about 0.86, and passing at a
// right angle about 1.02.
float ZVUCAirplane::GetDopplerPitch(const GE3DPoint& toListener, const GE3DPoint& heading, float v, float pitch)
{
    if (!(v > 0.0f)) return pitch;
    const GE3DPoint d = Direction(toListener), f = Direction(heading);
    const float c = d.GetX() * f.GetX() + d.GetY() * f.GetY() + d.GetZ() * f.GetZ();
    // The factors 0.05 here and 0.0025 below are 1/20 and 1/400, the speed of sound and its
    // square. They have to change together with kSpeedOfSound.
    const float s = 0.05f * v;
    // At the speed of sound and beyond the factor has no value (a root of
    // a negative number, or a division by nothing): the pitch stays.
    const float shrink = 1.0f - v * v * 0.0025f;
    const float closing = 1.0f - s * c;
    if (v >= kSpeedOfSound || !(shrink > 0.0f) || closing == 0.0f) return pitch;
    const float below = 1.0f - ((s + c) / closing) * s;
    const float factor = std::sqrt(shrink) / below;
    // A fast approach can make the divisor zero or negative even below the speed of sound: at
    // speed 10 straight at the listener it is -0.5. The incoming pitch is then kept.
    return std::isfinite(factor) && factor > 0.0f ? factor : pitch;
}

void ZVUCAirplane::GetViewPlacement(const ZVUnit& unit, float baseVolume, float& volume, float& pan, float& pitch) const
{
    ZVUnitClass::GetViewPlacement(unit, baseVolume, volume, pan, pitch);
    ApplyDoppler(unit, volume, pitch);
    // Falling, it grows louder and higher the nearer the ground it comes.
    const ZVComplexUnit* u = unit.GetComplexUnit();
    if (u == nullptr || u->GetStateCode() != 6000 || !(u->mCruiseAltitude > 0.0f)) return;
    // The share is 1 at cruise altitude and 0 at height 0. Halfway down, the pitch is multiplied
    // by 1.15 and the volume by 1.25; at the bottom by 1.3 and 1.5, with the volume held to 1 at
    // most.
    const float share = u->GetPosition3D().GetZ() / u->mCruiseAltitude;
    pitch *= 1.3f - 0.3f * share;
    volume = std::clamp(volume * (1.5f - 0.5f * share), 0.0f, 1.0f);
}

void ZVUCAirplane::GetViewPlacementClamped(const ZVUnit& unit, float baseVolume, float& volume, float& pan,
                                           float& pitch) const
{
    ZVUnitClass::GetViewPlacement(unit, baseVolume, volume, pan, pitch);
    volume = std::max(volume, 0.0f);
    // The base class's pitch is dropped, so what remains is the Doppler factor, or 1 when the unit
    // is silent or stands still. The change of sound in a fall is not applied here.
    pitch = 1.0f;
    ApplyDoppler(unit, volume, pitch);
}

// ---- runways ----

namespace {

constexpr float kTan30 = 0.57735026f;

// The point lies y units ahead on the frame's axis; a negative y gives one behind it.
GE3DPoint Along(const GETransformation& frame, float y)
{
    GE3DPoint p;
    frame.Apply(GE3DPoint(0.0f, y, 0.0f), p);
    return p;
}

// The airport's frame moved to a point of its runway.
GETransformation FrameAt(const ZVComplexUnit& airport, const GE3DPoint& at)
{
    GETransformation f = airport.mLocation;
    f.SetPosition(at.GetX(), at.GetY(), at.GetZ());
    return f;
}

} // namespace

// Works in two phases told apart by the state. In the take-off state the plane is put on the start
// of the deck and rolls to its end; entered later, from state 1003, it leaves the deck and takes
// up its order.
void ZVUCAirplane::RunwayTakeoff(ZVComplexUnit& u) const
{
    u.ClearWaypoints();
    const ZVComplexUnit* airport = ZVHomeAirport(u);
    if (airport == nullptr) return;
    GE3DPoint start, end;
    ZVPMAirplane::GetDeck(*airport, start, end);
    if (u.GetStateCode() == kStateTakeoff) {
        // On the runway's start, as it faces, drawn smaller the lower the
        // deck lies under its cruise height; then the roll to the end.
        GETransformation t = u.mLocation;
        t.SetPosition(start.GetX(), start.GetY(), start.GetZ());
        u.SetTransformation(t, true);
        const ZVUnitClassUpgrade* stats = u.GetStats();
        float scale = stats != nullptr && stats->mUnitScale > 0.0f ? stats->mUnitScale : (mUnitScale > 0.0f ? mUnitScale : 1.0f);
        // The scale runs from half size at height 0 to full size at cruise height: a deck at 1
        // under a cruise height of 4 gives 0.5 + 0.125 = 0.625.
        if (mCruiseHeight > 0.0f && start.GetZ() < mCruiseHeight) scale *= 0.5f + 0.5f * start.GetZ() / mCruiseHeight;
        if (u.mModelScale != scale) u.mModelScale = scale;
        AddRunwayRollWaypoint(u, end);
        return;
    }
    // Off the runway's end and up, then on to the order.
    const GE3DPoint off = Along(FrameAt(*airport, end), 10.0f);
    // The point lies 10 beyond the end of the deck at 70 percent of the cruise height, so the
    // climb begins in line with the runway before the plane turns towards its goal.
    AddWaypointAtHeight(u, off.GetX(), off.GetY(), 0.7f * mCruiseHeight, true);
    AddGoalLeg(u, off);
}

void ZVUCAirplane::AddRunwayRollWaypoint(ZVComplexUnit& u, const GE3DPoint& end) { u.AddWaypoint(end, true); }

// Lays the approach to the deck's start or, in state 1014, the roll to its end, and then makes the
// move order agree with it. Without an airport or a deck the route stays empty and the orders are
// untouched.
void ZVUCAirplane::RunwayLanding(ZVComplexUnit& u, bool fromLand) const
{
    u.ClearWaypoints();
    const ZVComplexUnit* airport = ZVHomeAirport(u);
    if (airport == nullptr) return;
    GE3DPoint start, end;
    if (!ZVPMAirplane::GetDeck(*airport, start, end)) return;
    GE3DPoint t = start;
    if (u.GetStateCode() == 1014) {
        // The roll-out: to the runway's end, facing the airport's way.
        AddRunwayRollWaypoint(u, end);
        u.SetOrientation(GEOrientation(ZVPMForwardYaw(airport->mLocation), u.mOrientation.GetPitch(),
                                       u.mOrientation.GetRoll()),
                         true);
        t = end;
    } else {
        const float r = TurningRadius(u);
        // The room needed to turn onto the runway's line: for a turning radius of 2 it is about
        // 8.2.
        const float approach = 1.5f * r / kTan30 + 1.5f * r;
        const GETransformation f = FrameAt(*airport, start);
        GE3DPoint p = u.GetPosition3D();
        // The last point before the deck lies 30 percent of the way from the deck up to cruise
        // height: a deck at 1 and a cruise height of 4 give 1.9.
        const float h = start.GetZ() + 0.3f * (mCruiseHeight - start.GetZ());
        // Close behind the runway's start: out to it first, to turn in.
        const float bx = p.GetX() - (start.GetX() - approach), by = p.GetY() - start.GetY();
        if (bx * bx + by * by <= 2.5f * r) {
            const GE3DPoint over(start.GetX(), start.GetY(), 0.7f * mCruiseHeight);
            AddWaypointsAlongLine(u, p.GetX(), p.GetY(), over, true, false);
            // The legs below start from this point, and the height tests use its height instead of
            // the plane's own.
            p = over;
        }
        // On a recalculated landing a plane already below cruise height is spared the way out to
        // the far point, and one below the height of the near point goes straight for the deck.
        if (fromLand || p.GetZ() >= mCruiseHeight) {
            const GE3DPoint out = Along(f, -approach);
            AddWaypointsAlongLine(u, p.GetX(), p.GetY(), GE3DPoint(out.GetX(), out.GetY(), start.GetZ()), true, true);
        }
        if (fromLand || !(h > p.GetZ())) {
            const GE3DPoint in = Along(f, -1.5f * r);
            AddWaypointAtHeight(u, in.GetX(), in.GetY(), h, true);
        }
        AddWaypointAtHeight(u, start.GetX(), start.GetY(), start.GetZ(), true);
        AddWaypointAtHeight(u, airport->mPosition.GetX(), airport->mPosition.GetY(), airport->mPosition.GetZ(), true);
    }
    // The move order ends on the runway.
    if (auto* move = dynamic_cast<ZVUGLocation*>(u.GetCurrentGoal()); move != nullptr && move->GetType() == kzvGoalLocation) {
        // The order is moved in place, not replaced. On an approach its point is again the deck's
        // start, so the test for a moved airport turns false until the airport moves again.
        move->mPoint = t;
        return;
    }
    auto* move = new ZVUGLocation(t, false, true, false, 0.0f, false, 0, false, false, false);
    u.StopAllGoals();
    u.AppendGoal(move, 0);
}

// ---- flying animals ----

void ZVUCAirAnimal::GetViewPlacement(const ZVUnit& unit, float baseVolume, float& volume, float& pan, float& pitch) const
{
    ZVUnitClass::GetViewPlacement(unit, baseVolume, volume, pan, pitch);
    ApplyDoppler(unit, volume, pitch);
}

void ZVUCAirAnimal::InitializeNewUnit(ZVComplexUnit& u)
{
    // No air traffic control counts an animal.
    ZVUnitClass::InitializeNewUnit(u);
    // This one class starts at its cruise height; the others merely have a negative altitude
    // raised to 0.
    if (mId == kPerchingAnimal) {
        if (u.mCruiseAltitude != mCruiseHeight) u.mCruiseAltitude = mCruiseHeight;
    } else if (u.mCruiseAltitude < 0.0f) {
        u.mCruiseAltitude = 0.0f;
    }
}

float ZVUCAirAnimal::GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits) const
{
    // Animals keep above each ground unit on the tiles they cross, near or far, and take no
    // account of other flyers. A plane's call looks just at the units near it.
    return ComputeTravelHeight(unit, x, y, pointHeight, includeUnits, true);
}

int32_t ZVUCAirAnimal::HasReachedWaypoint(const ZVComplexUnit& u, float distance) const
{
    GE3DPoint front;
    if (u.GetFrontWaypoint(front) != 0) return -1;
    // The last waypoint of a braking animal is reached at a distance of exactly 0, where a plane
    // is content with 0.05.
    if (u.GetStateCode() == 1014 && u.mWaypoints.size() < 2 && mCategory != 2) return distance == 0.0f ? 1 : 0;
    const float dx = front.GetX() - u.mPosition.GetX(), dy = front.GetY() - u.mPosition.GetY();
    return dx * dx + dy * dy <= TurningRadius(u) ? 1 : 0;
}

// Cuts the flight into short legs instead of one long one. The length of a leg follows from the
// two speeds and is at least 2: a maximum velocity of 6 with a model speed of 4 gives 3.
void ZVUCAirAnimal::AddFlightWaypoints(ZVComplexUnit& u, const GE3DPoint& from, const GE3DPoint& to, bool flag) const
{
    const float top = mMovementModel != nullptr ? mMovementModel->GetMaximumSpeed(u) : 0.0f;
    float step = top > 0.0f ? 2.0f * u.GetMaxVelocity() / top : 0.0f;
    // The test for a finite number also catches an overflowing division, so the interpolation is
    // not given a useless step.
    if (!std::isfinite(step) || step < 2.0f) step = 2.0f;
    const float dx = to.GetX() - from.GetX(), dy = to.GetY() - from.GetY();
    // Start and end less than about 0.01 apart have no line to divide, so the end is added as it
    // is, with its own height.
    if (dx * dx + dy * dy <= 0.0001f) {
        u.AddWaypoint(to, flag);
        return;
    }
    std::vector<GE3DPoint> points;
    GE3DPoint(from.GetX(), from.GetY(), to.GetZ()).InterpolateTo(GE3DPoint(to.GetX(), to.GetY(), to.GetZ()), step, points);
    // The first interpolated point is left out, and the rest are put at cruise height whatever the
    // height of the end.
    for (size_t i = 1; i < points.size(); ++i) u.AddWaypoint(GE3DPoint(points[i].GetX(), points[i].GetY(), mCruiseHeight), flag);
}

// The entry actions of an animal, which has no airport, runway or clearance. It takes off from
// where it is, the landing states lay no approach of their own, and states not listed, the landing
// request among them, go to the base class.
void ZVUCAirAnimal::EnterState(ZVComplexUnit& u)
{
    switch (u.GetStateCode()) {
    case kStateTakeoff: {
        SetOrder(u, kOrderFlyToWaypoint);
        FlyOutFrom(u, u.mLocation, 0.0f, true);
        const ZVUnitClassUpgrade* stats = u.GetStats();
        const int32_t flight = stats != nullptr ? stats->mFlightTime : mFlightTimeMs;
        if (u.mFlightTime != flight) u.mFlightTime = flight;
        if (u.mAmmunition != mAmmunition) u.mAmmunition = mAmmunition;
        u.SetAnimation(kAnimationFly, -1, 0, false);
        ReAim(u);
        return;
    }
    case 1002: case 1004: case 1006: case 1012: case 1014:
        SetAction(u, 0);
        SetOrder(u, kOrderFlyToWaypoint);
        Settle(u);
        return;
    case 1003: case 1005: case 1007: case 1013: case 1015: case 1020:
        SetOrder(u, kOrderFlyToWaypoint);
        u.PopWaypoint();
        return;
    case kStateCircle: {
        SetAction(u, 0);
        Settle(u);
        // Unlike a plane, an animal gives up an attack-ground order here whatever its class flags.
        if (const ZVUnitGoal* goal = u.GetCurrentGoal(); goal != nullptr && goal->GetType() != kzvGoalExplore)
            u.ClearGoalQueue(0);
        SetOrder(u, RandomCircle());
        // The height is worked out from the cruise height and not from the present one, so an
        // animal that begins to circle low down climbs back. As with planes, the circling order
        // has to be set first.
        const float h = GetTravelHeight(&u, u.mPosition.GetX(), u.mPosition.GetY(), mCruiseHeight, false);
        if (u.mCruiseAltitude != h) u.mCruiseAltitude = h;
        return;
    }
    case 1011: case 1019:
        SetAction(u, 0);
        SetOrder(u, kOrderFlyToWaypoint);
        u.SetAnimation(kAnimationFly, -1, 0, false);
        ReAim(u);
        return;
    case 6000: BeginCrash(u); return;
    case 8000: PrepareToFly(u); return;
    default: ZVUnitClass::EnterState(u); return;
    }
}

// Does for an animal what PrepareToMove does for a plane, but without a contact point or a
// climb-out leg, and with the route cut into legs by AddFlightWaypoints.
void ZVUCAirAnimal::PrepareToFly(ZVComplexUnit& u) const
{
    SetAction(u, 0);
    SetOrder(u, kOrderFlyToWaypoint);
    u.ClearWaypoints();
    if (ZVUnitGoal* goal = u.GetCurrentGoal()) {
        GE3DPoint p;
        // The order's own destination is the default; the cases below replace it for a target in
        // range and for an explore order.
        goal->GetDestination(&u, p);
        if (goal->GetType() == kzvGoalAttackUnit) {
            // At the target itself once within reach of it.
            if (ZVComplexUnit* target = ZVGetGoalTargetUnit(goal)) {
                const GE3DPoint aim = AimPointOn(u, target);
                const float dx = u.mPosition.GetX() - aim.GetX(), dy = u.mPosition.GetY() - aim.GetY();
                const float dz = u.mPosition.GetZ() - aim.GetZ();
                const float range = u.GetRange();
                if (dx * dx + dy * dy + dz * dz <= range * range) p = aim;
            }
        } else if (goal->GetType() == kzvGoalExplore) {
            p = GE3DPoint(p.GetX(), p.GetY(), mCruiseHeight);
        }
        AddFlightWaypoints(u, u.GetPosition3D(), p, true);
    }
    u.SetAnimation(kAnimationFly, -1, 0, false);
    // Comes last because it reads the front waypoint, which the lines above have just laid.
    ReAim(u);
}
