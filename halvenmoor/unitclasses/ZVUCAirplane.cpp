// Airplanes: the entry actions of the flight states, the cargo a bomber
// draws and the landing request that retries through its owner once a tick.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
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
constexpr int32_t kStateCircle = 1008;
constexpr int32_t kUnsetHeading = -10000;
// Fly to the front waypoint; circle with the centre on the local +x side.
constexpr int32_t kOrderFlyToWaypoint = 5;
constexpr int32_t kOrderCircleRight = 0;
constexpr int32_t kAnimationFly = 13;
constexpr int32_t kStatusBombingRun = 26;
// Class flag 9 keeps an attack-ground order through a circle; flag 32
// marks a carrier of passengers (no ammunition, no bomb bay).
constexpr uint32_t kFlagKeepsGroundAttack = 9;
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

void Kill(ZVComplexUnit& u)
{
    if (u.mHitPoints > 0) u.Die(true, false, false, false, 0);
}

// A draw of the lock-step generator in [0, 1).
double Draw()
{
    URandom* random = ZVGetSimulationClock().mRandom != nullptr ? ZVGetSimulationClock().mRandom : ZVGetUnitServices().mRandom;
    return random != nullptr ? random->Generate() : 0.0;
}

// The circling side: right or left at even odds.
int32_t RandomCircle() { return Draw() >= 0.5 ? kOrderCircleRight + 1 : kOrderCircleRight; }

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

bool EngagesEnemies(const ZVComplexUnit& u)
{
    const ZVUnitBehaviorEntry* behaviour = u.mBehavior;
    if (behaviour == nullptr && u.GetClass() != nullptr) behaviour = &u.GetClass()->mBehaviour;
    return (behaviour != nullptr && behaviour->mFlags[kEngageEnemiesByte] != 0) || u.mCombat.mAlertCounter != 0;
}

} // namespace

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
    for (uint32_t draws = 0; used + lightest < capacity && draws < kMaxCargoDraws; ++draws) {
        const int32_t last = int32_t(candidates.size()) - 1;
        const int32_t pick = random != nullptr ? ZVUURandomIntegerBetween(0, last, *random) : 0;
        const auto& c = candidates[size_t(std::clamp(pick, 0, last))];
        if (used + c.second <= capacity) {
            cargo.push_back(c.first);
            used += c.second;
        }
    }
    return cargo;
}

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

void ZVUCAirplane::SearchForSecondaryTarget(ZVComplexUnit& u) const
{
    u.mCurrentPhysicsAction = 6;
    auto* attack = dynamic_cast<ZVUGAttackUnit*>(u.GetCurrentGoal());
    if (attack == nullptr || attack->GetType() != kzvGoalAttackUnit) return;
    if (ZVComplexUnit* target = attack->GetTarget()) {
        const bool onMap = target->GetTileX() != krtsNoTile && target->GetTileY() != krtsNoTile;
        const int32_t x = onMap ? target->GetTileX() : u.GetTileX(), y = onMap ? target->GetTileY() : u.GetTileY();
        ZVComplexUnit* next = FindEnemyNear(u, x, y, kSecondaryTargetReach);
        if (next != nullptr && EngagesEnemies(u)) {
            attack->SetTarget(next);
            return;
        }
        if (onMap) {
            // A flight to where the target was, in the attack order's place.
            auto* move = new ZVUGLocation(float(x), float(y), mCruiseHeight, attack->IsCommanded(), true, false, 0.0f,
                                          false, 0, false, false, false);
            u.AssignGoal(move, false, 0);
            GoToState(u, move->GetInitialState());
            return;
        }
    }
    u.ClearGoalQueue(0);
}

ZVUnitClass::ConditionTest ZVUCAirplane::GetAirplaneConditionTest(uint32_t code)
{
    switch (code) {
    case 1003: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        const ZVComplexUnit* airport = u->mRefC.Get();
        return airport == nullptr || airport->mHitPoints <= 0;
    };
    case 1004: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u->GetCurrentGoal());
        const ZVComplexUnit* target = attack != nullptr && attack->GetType() == kzvGoalAttackUnit ? attack->GetTarget() : nullptr;
        return target != nullptr && target->mHitPoints > 0;
    };
    default: return ZVUnitClass::GetConditionTest(int32_t(code));
    }
}

void ZVUCAirplane::InitializeNewUnit(ZVComplexUnit& u)
{
    ZVUnitClass::InitializeNewUnit(u);
    if (auto* owner = dynamic_cast<ZVPlayer*>(u.GetOwner())) owner->CountAircraftWeight(u, 1);
    if (u.mCruiseAltitude < 0.0f) u.mCruiseAltitude = 0.0f;
}

void ZVUCAirplane::ReAim(ZVComplexUnit& u) const
{
    GE3DPoint front;
    if (u.GetFrontWaypoint(front) != 0) return;
    const float h = GetTravelHeight(&u, front.GetX(), front.GetY(), front.GetZ(), false);
    if (u.mCruiseAltitude != h) u.mCruiseAltitude = h;
}

void ZVUCAirplane::Takeoff(ZVComplexUnit& u)
{
    SetOrder(u, kOrderFlyToWaypoint);
    if (u.mRefC.Get() == nullptr) {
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
        FlyOutFrom(u, u.mLocation, 0.0f, true);
    } else {
        // Straight up from the airport, facing its way.
        const ZVComplexUnit& airport = *u.mRefC.Get();
        FlyOutFrom(u, airport.mLocation, 0.1f, false);
    }
    if (u.mRefC.Get() == nullptr) return;
    const ZVUnitClassUpgrade* stats = u.GetStats();
    const int32_t flight = stats != nullptr ? stats->mFlightTime : mFlightTimeMs;
    if (u.mFlightTime != flight) u.mFlightTime = flight;
    if (!mClassFlags.Test(kFlagPassengers) && u.mAmmunition != mAmmunition) u.mAmmunition = mAmmunition;
    u.SetAnimation(kAnimationFly, -1, 0, false);
    ReAim(u);
}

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
    AddWaypointAtHeight(u, far.GetX(), far.GetY(), std::max(0.75f * mCruiseHeight, ground), true);
    // The leg on to the order's point, at cruise height.
    GE3DPoint end;
    ZVUnitGoal* goal = u.GetCurrentGoal();
    if (goal == nullptr) return;
    switch (goal->GetType()) {
    case kzvGoalLocation:
    case kzvGoalAttackGround:
    case kzvGoalExplore: goal->GetTargetPoint(end); break;
    case kzvGoalAttackUnit: {
        const ZVComplexUnit* t = ZVGetGoalTargetUnit(goal);
        if (t == nullptr) return;
        end = t->GetPosition3D();
        break;
    }
    default: return;
    }
    // An explore order without a chosen point yet has no leg.
    if (goal->GetType() == kzvGoalExplore && end.GetX() <= 0.5f && end.GetY() <= 0.5f) return;
    AddWaypointsAlongLine(u, far.GetX(), far.GetY(), GE3DPoint(end.GetX(), end.GetY(), mCruiseHeight), true, false);
}

void ZVUCAirplane::LandVertically(ZVComplexUnit& u) const
{
    u.ClearWaypoints();
    const ZVComplexUnit* airport = u.mRefC.Get();
    if (airport == nullptr) return;
    const ZVUnitClassUpgrade* stats = u.GetStats();
    const float r = GetTurningRadius(u.GetMaxVelocity(), stats != nullptr ? stats->mMaxAngularVelocity : 0.0f);
    // The approach: out along the airport's axis far enough to turn in.
    constexpr float kTan30 = 0.57735026f;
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
    if (const ZVMap* map = ZVGetUnitServices().mMap)
        if (const RTSTile* tile = map->GetTileAt((unsigned long)std::floor(x + 0.5f), (unsigned long)std::floor(y + 0.5f)))
            ground = tile->GetElevation();
    auto* move = new ZVUGLocation(x, y, ground, false, true, false, 0.0f, false, 0, false, false, false);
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
    u.SetState(idle ? int32_t(kzvStateIdle) : kStateCircle);
    EnterState(u);
}

void ZVUCAirplane::EnterState(ZVComplexUnit& u)
{
    const ZVEconomyServices& economy = ZVGetEconomyServices();
    switch (u.GetStateCode()) {
    case kStateTakeoff: Takeoff(u); return;
    case 1002: case 1004: case 1006: case 1012: // taxi, climb, fly, descend
        SetAction(u, 0);
        SetOrder(u, kOrderFlyToWaypoint);
        Settle(u);
        return;
    case 1003: // continue to taxi
        if (mCategory == 2) {
            if (u.mClearanceGranted != 1) return;
            SetAction(u, 0);
            SetOrder(u, kOrderFlyToWaypoint);
            Settle(u);
            return;
        }
        [[fallthrough]];
    case 1005: case 1007: case 1013: case 1015: case 1020: // continue to climb, fly, descend, brake, wait
        SetOrder(u, kOrderFlyToWaypoint);
        u.PopWaypoint();
        return;
    case kStateCircle: {
        SetAction(u, 0);
        Settle(u);
        if (const ZVUnitGoal* goal = u.GetCurrentGoal(); goal != nullptr && goal->GetType() != kzvGoalExplore &&
            !(goal->GetType() == kzvGoalAttackGround && mClassFlags.Test(kFlagKeepsGroundAttack)))
            u.ClearGoalQueue(0);
        SetOrder(u, RandomCircle());
        const float h = GetTravelHeight(&u, u.mPosition.GetX(), u.mPosition.GetY(), u.mPosition.GetZ(), false);
        if (u.mCruiseAltitude != h) u.mCruiseAltitude = h;
        u.mCombat.mInitialContactHeading = float(kUnsetHeading);
        return;
    }
    case 1011: case 1019: // land, recalculate the landing
        // The runway approach of category 2 is not flown yet: such a plane
        // keeps its waypoints.
        if (mCategory == 1) LandVertically(u);
        SetAction(u, 0);
        SetOrder(u, kOrderFlyToWaypoint);
        u.SetAnimation(kAnimationFly, -1, 0, false);
        ReAim(u);
        return;
    case 1014: // brake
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
        if (u.mRefC.Get() == nullptr) {
            ZVComplexUnit* first = FirstAirport(u);
            if (first == nullptr) {
                Kill(u);
                return;
            }
            u.SetHomeAirport(first);
        }
        const ZVComplexUnit& airport = *u.mRefC.Get();
        u.ClearWaypoints();
        const GE3DPoint over(float(airport.GetTileX()) + 1.5f, float(airport.GetTileY()) + 1.5f, mCruiseHeight);
        AddWaypointsAlongLine(u, u.mPosition.GetX(), u.mPosition.GetY(), over, true, false);
        SetOrder(u, RandomCircle());
        ReAim(u);
        return;
    }
    case 1016: { // emergency takeoff
        SetAction(u, 0);
        ZVComplexUnit* airport = economy.mFindAirportWithRoom != nullptr ? economy.mFindAirportWithRoom(u) : nullptr;
        if (u.mWaypoints.size() < kEmergencyWaypoints || airport == nullptr) {
            Kill(u);
            return;
        }
        if (economy.mSetAirport != nullptr) economy.mSetAirport(u, airport);
        u.SetState(kStateRequestLanding);
        EnterState(u);
        return;
    }
    case kStateSearchForSecondaryTarget: SearchForSecondaryTarget(u); return;
    case 1018: { // board the airport
        SetAction(u, 6);
        ZVComplexUnit* airport = u.mRefC.Get();
        if (airport == nullptr) return;
        airport->Reference();
        if (economy.mCancelRequests != nullptr) economy.mCancelRequests(u.GetOwner(), mCategory, u);
        airport->LoadUnit(&u, true, true);
        u.SetHomeAirport(nullptr);
        if (u.mCruiseAltitude != 0.0f) u.mCruiseAltitude = 0.0f;
        airport->ReleaseReference();
        return;
    }
    case kStateRequestLanding: break;
    case 1022: // circle the air traffic controller
        SetAction(u, 0);
        SetOrder(u, kOrderCircleRight);
        Settle(u);
        return;
    case 2001: case 2012: // attack, face the enemy
        SetOrder(u, kOrderFlyToWaypoint);
        ZVUnitClass::EnterState(u);
        return;
    case 2013: case 2024: // check range, follow the enemy: where it met the enemy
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
    case 2036: return; // loading a bomb
    case 6002: // rotting, on land
        if (const RTSTile* tile = u.GetTile(); tile != nullptr && tile->GetElevation() >= 0.0f)
            u.CreateEvent(4, 0, nullptr, false, false);
        return;
    case 2037: // the bombing run is over
        u.mFlags.Clear(kStatusBombingRun);
        if (!mClassFlags.Test(kFlagPassengers) && u.mBombBayCountdown != kBombBayMs) u.mBombBayCountdown = kBombBayMs;
        return;
    default: ZVUnitClass::EnterState(u); return;
    }
    const ZVEconomyServices& es = ZVGetEconomyServices();
    u.CreateEvent(148, 0, nullptr, false, false);
    u.mFlags.Clear(26);
    const long queued = es.mRequestLanding != nullptr ? es.mRequestLanding(u) : 9;
    if (queued != 0) {
        ZVComplexUnit* airport = es.mFindAirportWithRoom != nullptr ? es.mFindAirportWithRoom(u) : nullptr;
        if (airport == nullptr) {
            if (u.mHitPoints > 0) u.Die(true, false, false, false, 0);
            return;
        }
        if (es.mSetAirport != nullptr) es.mSetAirport(u, airport);
        // The new request goes in through the owner's deferred change, so a
        // request refused again is retried once a tick, never in a loop.
        if (const auto defer = ZVGetCombatServices().mDeferStateChange) defer(u.GetOwner(), u, kStateRequestLanding, nullptr);
    }
    u.mCombat.mInitialContactHeading = -10000.0f;
}
