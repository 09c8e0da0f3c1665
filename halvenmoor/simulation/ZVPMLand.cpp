/*
 * Moves ground units one simulation step at a time. A handler works out a yaw and a speed,
 * MoveForward turns them into a trial position that KeepOnGround admits, slides or refuses, and
 * TiltToTerrain leans the body to the slope before location and orientation are written back to
 * the unit. While no force objects act, the roll stored in the unit's orientation is the negative
 * of the roll in its transformation, so code that passes between the two must flip the sign. The
 * end of the code fills and empties the table of movement models.
 */
#include "halvenmoor/simulation/ZVPMLand.h"

#include <cmath>
#include <cstdlib>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPMBuilding.h"
#include "halvenmoor/simulation/ZVPMAirAnimal.h"
#include "halvenmoor/simulation/ZVPMAirplane.h"
#include "halvenmoor/simulation/ZVPMHelicopter.h"
#include "halvenmoor/simulation/ZVPMHovercraft.h"
#include "halvenmoor/simulation/ZVPMMissile.h"
#include "halvenmoor/simulation/ZVPMNaval.h"
#include "halvenmoor/simulation/ZVPMProjectile.h"
#include "halvenmoor/simulation/ZVPMSeaAnimal.h"
#include "halvenmoor/simulation/ZVPMSubmergedNaval.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Shared by all units of this model and null until SetSplashHook is called, so it is tested before
// use.
ZVPMLand::SplashHook gSplash = nullptr;

const ZVSimulationClock& Clock() { return ZVGetSimulationClock(); }
ZVMap* Map() { return ZVGetUnitServices().mMap; }

// The tile at (x, y) of the grid, none outside it (compared unsigned, so
// -1 is outside too).
RTSTile* GridTile(const ZVMap* map, int32_t x, int32_t y)
{
    if (map == nullptr) return nullptr;
    return map->GetTileAt((unsigned long)(uint32_t)x, (unsigned long)(uint32_t)y);
}

// Callers take only a negative height as that of a swimmer; the 0 given without a class therefore
// switches the floating code off.
float SubmergedHeight(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mSubmergeHeight : 0.0f; }

void SetAnimationIfDifferent(ZVComplexUnit& u, int32_t kind)
{
    if (u.mAnimation != kind) u.SetAnimation(kind, -1, 0, false);
}

} // namespace

void ZVPMLand::SetSplashHook(SplashHook hook) { gSplash = hook; }

bool ZVPMLand::HasReachedWaypoint(const ZVComplexUnit& u, float d)
{
    // The class may settle the question itself: a negative answer leaves it to the rules below, 0
    // means not reached and a positive value means reached.
    if (const ZVUnitClass* c = u.GetClass()) {
        const int32_t own = c->HasReachedWaypoint(u, d);
        if (own >= 0) return own != 0;
    }
    // An occupied destination counts as arrival at whatever distance, or the unit would go on
    // pushing towards a place it cannot take.
    if (u.mCollisionState == kzvCollisionDestinationOccupied) return true;
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    // A waypoint is only passed through when another follows it or the goal is exploring. The last
    // one needs a distance under 0.05 instead of the wider class radius.
    const bool intermediate = u.mWaypoints.size() >= 2 || (goal != nullptr && goal->GetType() == kzvGoalExplore);
    if (!intermediate) return d < 0.05f;
    const float radius = u.GetClass() != nullptr ? u.GetClass()->mWaypointRadius : 0.0f;
    // UpdateFollowPath hands in 0 for distances under 0.05, so a class with a radius of 0 still
    // gets past this test on arrival.
    if (d > radius) return false;
    if (d < 0.05f) return true;
    if (u.mWaypoints.empty()) return false;
    // Inside the radius the unit must also share the waypoint's tile. With a radius of 1.5 and a
    // distance of 0.8, a unit on the neighbouring tile has not arrived yet.
    const GE3DPoint& w = u.mWaypoints.front().mPoint;
    return ZVComplexUnit::TileOf(w.GetX()) == u.GetTileX() && ZVComplexUnit::TileOf(w.GetY()) == u.GetTileY();
}

// ---- shared steps ----

void ZVPMLand::TiltToTerrain(ZVComplexUnit& u, GETransformation& t, float yaw, float rate, Water water, bool decay,
                             float& outPitch, float& outRoll, bool& outInWater)
{
    const ZVUnitClass* c = u.GetClass();
    // The largest change of angle in this step: a rate of 2 with a step of 0.05 s allows 0.1.
    const float step = rate * Clock().mStepSeconds;
    const float storedPitch = u.mOrientation.GetPitch();
    const float storedRoll = u.mOrientation.GetRoll();
    outInWater = false;
    // While force objects act on the unit, its stored pitch and roll stand and the terrain is not
    // consulted; outInWater stays false even for a swimmer.
    if (!u.mForceObjects.IsEmpty()) {
        outPitch = storedPitch;
        outRoll = storedRoll;
        return;
    }
    // Ignore turns both axes on whatever the class says and also skips the water test, so a dying
    // unit settles on the slope beneath it.
    const bool pitchFlag = water == Water::Ignore || (c != nullptr && c->mFollowsTerrainPitch != 0);
    const bool rollFlag = water == Water::Ignore || (c != nullptr && c->mFollowsTerrainRoll != 0);
    // Class flag 57 makes the roll take its new value at once, while the pitch is still limited by
    // the step.
    const bool immediate = c != nullptr && c->mClassFlags.Test(57);
    float pitch = 0.0f, roll = 0.0f;
    if (pitchFlag || rollFlag) {
        const bool inWater = water == Water::AtHeight   ? IsAtSubmergedHeight(u)
                             : water == Water::Submerged ? u.IsSubmerged()
                                                         : false;
        outInWater = inWater;
        if (inWater) {
            // Without decay a unit in the water gets pitch and roll of 0 at once; with it they run
            // back to level step by step.
            if (decay) {
                if (pitchFlag) pitch = StepAngleTowards(u, storedPitch, 0.0f, step, true);
                if (rollFlag) roll = immediate ? 0.0f : StepAngleTowards(u, -storedRoll, 0.0f, step, true);
            }
        } else if (ZVMap* map = Map()) {
            // The slopes are sampled with the yaw alone, so the present tilt does not disturb
            // them. This overwrites the orientation in t, and the caller has to set the full one
            // afterwards.
            t.SetOrientationYPR(yaw, 0.0f, 0.0f);
            // The map's roll query supplies the body's pitch and its pitch query the roll; pairing
            // them by name would tilt the body about the wrong axis.
            const float along = map->GetTerrainRollAt(t, 0.65f);
            const float across = map->GetTerrainPitchAt(t, 0.65f);
            if (pitchFlag) pitch = StepAngleTowards(u, storedPitch, along, step, true);
            // The stored roll is negated to bring it to the sign of the terrain value before
            // stepping.
            if (rollFlag) roll = immediate ? across : StepAngleTowards(u, -storedRoll, across, step, true);
        }
    }
    outPitch = pitch;
    outRoll = roll;
}

// Forward is the local y axis: a speed of 2 over 0.05 s moves the unit 0.1 along its yaw. The
// terrain height is read only after admission, because sliding can change x and y. A step that
// slid may still come back as admitted.
GE3DPoint ZVPMLand::MoveForward(ZVComplexUnit& u, float speed, float yaw, bool& outAdmitted)
{
    GETransformation turn;
    turn.SetOrientationYPR(yaw, 0.0f, 0.0f);
    GEVector move;
    turn.Apply(GEVector(0.0f, speed * Clock().mStepSeconds, 0.0f), move);
    move = GEVector(move.GetX(), move.GetY(), 0.0f);
    GE3DPoint p(u.mLocation.GetX() + move.GetX(), u.mLocation.GetY() + move.GetY(), 0.0f);
    outAdmitted = KeepOnGround(u, move, p, yaw);
    if (ZVMap* map = Map()) map->SnapPointToTerrain(p);
    return p;
}

// ---- tile admission ----

bool ZVPMLand::KeepOnGround(ZVComplexUnit& u, const GEVector& move, GE3DPoint& point, float yaw)
{
    // The point comes in with the move already added, so a refusal means subtracting the move
    // again. Up to three positions are tried: the full step, y alone, then x alone.
    ZVMap* map = Map();
    float x = point.GetX(), y = point.GetY();
    int32_t tx = ZVComplexUnit::TileOf(x), ty = ZVComplexUnit::TileOf(y);
    RTSTile* tile = GridTile(map, tx, ty);
    // Off the grid, or without a map, the step is undone. Past this point the map is known to
    // exist.
    if (tile == nullptr) {
        point.SetXYZ(x - move.GetX(), y - move.GetY(), point.GetZ());
        return false;
    }
    const ZVUnitClass* c = u.GetClass();
    const int32_t ox = u.GetTileX(), oy = u.GetTileY();
    // These start off the map, so that a unit without waypoints has no destination tile to be
    // blocked on.
    int32_t wx = krtsOffMap, wy = krtsOffMap;
    if (!u.mWaypoints.empty()) {
        wx = ZVComplexUnit::TileOf(u.mWaypoints.front().mPoint.GetX());
        wy = ZVComplexUnit::TileOf(u.mWaypoints.front().mPoint.GetY());
    }
    bool testedUnit = false, slid = false;
    ZVComplexUnit* lastTested = nullptr;
    // From (10, 10) with a move of (0.6, 0.8) the first try is (10.6, 10.8), the second (10, 10.8)
    // and the third (10.6, 10). If that is refused too, the unit stays at (10, 10).
    for (int attempt = 0;; ++attempt) {
        bool refused = false;
        // Movement within the unit's own tile is not tested, so a unit standing on a tile that
        // would refuse it can still move about there and leave.
        if (tx != ox || ty != oy) {
            if ((c != nullptr && !c->CanTraverseTerrainType(&u, int32_t(tile->GetTerrainKind()))) ||
                map->GetTerrainMesh()->GetIsEdgeTile(tx, ty))
                refused = true;
            // A tile already refused for its terrain skips the unit list, which leaves lastTested
            // as it was.
            for (RTSTUnitList* node = refused ? nullptr : tile->GetUnitList(); node != nullptr; node = node->mNext) {
                auto* simple = dynamic_cast<ZVUnit*>(node->mUnit);
                ZVComplexUnit* other = simple != nullptr ? simple->GetComplexUnit() : nullptr;
                if (other == nullptr || other == &u) continue;
                testedUnit = true;
                lastTested = other;
                // A building still under construction does not refuse the tile, even when it is
                // not passable for this unit.
                const bool site = other->GetClass() != nullptr && other->GetClass()->IsBuilding() &&
                                  other->mConstructionComplete == 0;
                if (!other->IsPassableFor(&u) && !site) {
                    refused = true;
                    break;
                }
            }
            // A diagonal step needs at least one of the two corner tiles to be open. From (4, 4)
            // to (5, 5) it is refused when neither (5, 4) nor (4, 5) can be entered, which stops
            // units slipping between two touching obstacles.
            if (!refused && tx != ox && ty != oy && !ZVUUCanUnitEnterTile(tx, oy, &u) &&
                !ZVUUCanUnitEnterTile(ox, ty, &u))
                refused = true;
        }
        if (!refused) break;
        // A refusal on the front waypoint's own tile, once a unit has been met, ends the step as
        // blocked by that unit instead of sliding around the destination.
        if (testedUnit && tx == wx && ty == wy) {
            u.SetBlockingUnit(lastTested);
            if (u.mCollisionState != kzvCollisionBlocked) u.mCollisionState = kzvCollisionBlocked;
            point.SetXYZ(x - move.GetX(), y - move.GetY(), point.GetZ());
            return false;
        }
        slid = true;
        if (attempt == 0) {
            x -= move.GetX();
        } else if (attempt == 1) {
            x += move.GetX();
            y -= move.GetY();
        } else {
            x -= move.GetX();
            point.SetXYZ(x, y, point.GetZ());
            // Despite its name this sums milliseconds, not events: three hindered steps of 50 ms
            // add 150.
            u.mCollisionResolutionCount += Clock().mStepMilliseconds;
            return false;
        }
        point.SetXYZ(x, y, point.GetZ());
        tx = ZVComplexUnit::TileOf(x);
        ty = ZVComplexUnit::TileOf(y);
        tile = GridTile(map, tx, ty);
        if (tile == nullptr) {
            u.mCollisionResolutionCount += Clock().mStepMilliseconds;
            return false;
        }
    }
    // The base check sees the final point after any slide. A slide that succeeds still adds its
    // time to the collision count.
    const bool result = ZVPhysicsModel::KeepOnGround(u, move, point, yaw);
    if (slid) u.mCollisionResolutionCount += Clock().mStepMilliseconds;
    return result;
}

// ---- the handlers ----

void ZVPMLand::UpdateFollowPath(ZVComplexUnit& u)
{
    GETransformation t = u.mLocation;
    GE3DPoint current(t.GetX(), t.GetY(), 0.0f);
    GE3DPoint waypoint;
    // A nonzero result means there is no waypoint to follow, and the unit is left untouched.
    if (u.GetFrontWaypoint(waypoint) != 0) return;
    waypoint.SetZ(0.0f);
    const float dx = waypoint.GetX() - current.GetX(), dy = waypoint.GetY() - current.GetY();
    float d = std::sqrt(dx * dx + dy * dy);
    // Distances this small become exactly 0, which the arrival test relies on.
    if (d < 0.05f) d = 0.0f;

    float turn = 0.0f, yawVelocity = 0.0f, yaw = 0.0f;
    SteerTowardsPoint(u, current, waypoint, turn, yawVelocity, yaw, false, false);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    const float v = ComputeForwardSpeed(u, d, turn);

    const float h = SubmergedHeight(u);
    // A submerged unit shows 6 while moving and 2 at rest. Once out of the water, a swimmer class
    // still showing either of them is switched to 13; other animations are left alone.
    if (u.IsSubmerged())
        SetAnimationIfDifferent(u, v > 0.0f ? 6 : 2);
    else if (h < 0.0f && (u.mAnimation == 6 || u.mAnimation == 2))
        u.SetAnimation(13, -1, 0, false);

    // When the speed equals the distance left and more waypoints follow, the stored speed is not
    // lowered. With 0.4 left and a velocity of 2 the move uses 0.4, but the unit keeps 2 and does
    // not brake at every corner.
    if (!(v == d && u.mWaypoints.size() >= 2 && u.mVelocity >= v)) u.SetVelocity(v);

    bool admitted = false;
    GE3DPoint p = MoveForward(u, v, yaw, admitted);
    if (h < 0.0f && p.GetZ() <= h) {
        // The splash belongs to the step that crosses from above the floating height; afterwards
        // the unit sits at that height and the test fails.
        if (u.mLocation.GetZ() > h && gSplash != nullptr) gSplash(u, p);
        p.SetZ(h);
    }
    t.SetPosition(p);
    float pitch = 0.0f, roll = 0.0f;
    bool inWater = false;
    // The tilt rate has a floor of 35 percent of top speed, 1.4 for a maximum of 4, so a nearly
    // halted unit still adjusts to the slope.
    const float rate = std::max(v, 0.35f * u.GetMaxVelocity());
    TiltToTerrain(u, t, yaw, rate, Water::AtHeight, true, pitch, roll, inWater);
    // A swimmer whose step was refused is levelled at once rather than by decay.
    if (!admitted && inWater) pitch = roll = 0.0f;
    t.SetOrientationYPR(yaw, pitch, roll);
    if (u.mForceObjects.IsEmpty())
        u.SetOrientation(GEOrientation(yaw, pitch, ZVPMWrapAngle(-roll)), true);
    else
        u.SetOrientation(GEOrientation(yaw, u.mOrientation.GetPitch(), u.mOrientation.GetRoll()), true);
    t.SetPosition(p);
    // The distance was measured before this step's move, so arrival is noticed on the step after
    // the unit gets there.
    const uint8_t reached = HasReachedWaypoint(u, d) ? 1 : 0;
    if (reached != u.mReachedWaypoint) u.mReachedWaypoint = reached;
    u.SetTransformation(t, true);
    ApplyWobble(u, GEOrientation(yaw, pitch, roll));
}

// Turns towards the goal while braking. Without a goal the target is the unit's own position,
// which gives no direction, and the turning simply dies away.
void ZVPMLand::UpdateFaceTarget(ZVComplexUnit& u)
{
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    GE3DPoint target(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f);
    if (goal != nullptr) {
        ZVComplexUnit* unit = nullptr;
        // The attack hook is asked first; if it is not installed or returns no unit, the goal's
        // own target point is used.
        if (goal->GetType() == kzvGoalAttackUnit && ZVGetMoveGoalHooks().mAttackTarget != nullptr)
            unit = ZVGetMoveGoalHooks().mAttackTarget(goal);
        if (unit != nullptr)
            target = GE3DPoint(unit->mLocation.GetX(), unit->mLocation.GetY(), 0.0f);
        else
            goal->GetTargetPoint(target);
        target.SetZ(0.0f);
    }
    const GE3DPoint current(u.mLocation.GetX(), u.mLocation.GetY(), 0.0f);
    const float dx = target.GetX() - current.GetX(), dy = target.GetY() - current.GetY();
    float yawVelocity = 0.0f, yaw = 0.0f, turn = 0.0f;
    // Compared squared: within 0.01 of the target the direction means nothing, so no steering is
    // attempted.
    if (dx * dx + dy * dy < 0.0001f)
        DecayYawVelocity(u, yawVelocity, yaw);
    else
        SteerTowardsPoint(u, current, target, turn, yawVelocity, yaw, true, false);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    // At velocity 1 and acceleration 2, a step of 0.05 s leaves 0.9; the clamp keeps braking from
    // turning into reversing.
    float v = u.mVelocity - GetAcceleration(u) * Clock().mStepSeconds;
    if (v < 0.0f) v = 0.0f;
    u.SetVelocity(v);

    bool admitted = false;
    GE3DPoint p = MoveForward(u, v, yaw, admitted);
    const float h = SubmergedHeight(u);
    if (h < 0.0f && p.GetZ() < h) p.SetZ(h);
    GETransformation t = u.mLocation;
    t.SetPosition(p);
    float pitch = 0.0f, roll = 0.0f;
    bool inWater = false;
    TiltToTerrain(u, t, yaw, std::max(v, 0.35f * u.GetMaxVelocity()), Water::Submerged, false, pitch, roll, inWater);
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(p);
    u.SetTransformation(t, true);
    if (u.mForceObjects.IsEmpty())
        u.SetOrientation(GEOrientation(yaw, pitch, ZVPMWrapAngle(-roll)), true);
    else
        u.SetOrientation(GEOrientation(yaw, u.mOrientation.GetPitch(), u.mOrientation.GetRoll()), true);
    ApplyWobble(u, u.mOrientation);
}

void ZVPMLand::UpdateStopping(ZVComplexUnit& u)
{
    float yawVelocity = 0.0f, yaw = 0.0f;
    DecayYawVelocity(u, yawVelocity, yaw);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    float v = 0.0f;
    if (u.mVelocity > 0.0f) {
        v = u.mVelocity - GetAcceleration(u) * Clock().mStepSeconds;
        if (v < 0.0f) v = 0.0f;
        if (v > u.GetMaxVelocity()) v = u.GetMaxVelocity();
    }
    u.SetVelocity(v);
    // Move and tilt are skipped only when both the turning and the speed have ended; the wobble
    // still runs so that a resting unit keeps it.
    if (yawVelocity == 0.0f && v == 0.0f) {
        if (u.IsSubmerged() && u.mAnimation != 2) u.SetAnimation(2, -1, 0, false);
        ApplyWobble(u, u.mOrientation);
        return;
    }
    bool admitted = false;
    GE3DPoint p = MoveForward(u, v, yaw, admitted);
    const float h = SubmergedHeight(u);
    if (h < 0.0f && p.GetZ() < h) {
        p.SetZ(h);
        if (u.mAnimation != 2) u.SetAnimation(2, -1, 0, false);
    }
    GETransformation t = u.mLocation;
    t.SetPosition(p);
    float pitch = 0.0f, roll = 0.0f;
    bool inWater = false;
    TiltToTerrain(u, t, yaw, v, Water::Submerged, false, pitch, roll, inWater);
    t.SetOrientationYPR(yaw, pitch, roll);
    t.SetPosition(p);
    if (u.mForceObjects.IsEmpty())
        u.SetOrientation(GEOrientation(yaw, pitch, ZVPMWrapAngle(-roll)), true);
    else
        u.SetOrientation(GEOrientation(yaw, u.mOrientation.GetPitch(), u.mOrientation.GetRoll()), true);
    u.SetTransformation(t, true);
    ApplyWobble(u, u.mOrientation);
}

void ZVPMLand::UpdateTurnToFacing(ZVComplexUnit& u)
{
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    // Only a location goal carries a final yaw, so with another goal the unit is left as it is.
    if (goal == nullptr || goal->GetType() != kzvGoalLocation) return;
    const auto* move = dynamic_cast<const ZVUGLocation*>(goal);
    if (move == nullptr) return;
    // Remaining speed is braked off first; the turn to the final yaw begins from a standstill.
    if (u.mVelocity != 0.0f) {
        UpdateStopping(u);
        return;
    }
    float delta = 0.0f, yawVelocity = 0.0f, yaw = 0.0f;
    StepYaw(u, u.mOrientation.GetYaw(), move->mYaw, delta, yawVelocity, yaw, false, false);
    u.mAngularVelocity = GEOrientation(yawVelocity, 0.0f, 0.0f);
    GETransformation t = u.mLocation;
    float pitch = 0.0f, roll = 0.0f;
    bool inWater = false;
    // With no forward speed the tilt rate comes from the turning speed, and the slopes are read at
    // the yaw held before this turn.
    TiltToTerrain(u, t, u.mOrientation.GetYaw(), std::fabs(yawVelocity), Water::Submerged, false, pitch, roll, inWater);
    if (u.mForceObjects.IsEmpty()) {
        t.SetOrientationYPR(yaw, pitch, roll);
        u.SetOrientation(GEOrientation(yaw, pitch, ZVPMWrapAngle(-roll)), true);
    } else {
        // The kept roll changes sign here because it goes from the stored orientation into the
        // transformation.
        t.SetOrientationYPR(yaw, u.mOrientation.GetPitch(), -u.mOrientation.GetRoll());
        u.SetOrientation(GEOrientation(yaw, u.mOrientation.GetPitch(), u.mOrientation.GetRoll()), true);
    }
    u.SetTransformation(t, true);
    ApplyWobble(u, u.mOrientation);
}

void ZVPMLand::UpdateDying(ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    const RTSTile* tile = GridTile(Map(), u.GetTileX(), u.GetTileY());
    // Only classes with flag 54 sink, and only over deep water; other dying units stay where they
    // are and settle on the ground.
    if (c != nullptr && c->mClassFlags.Test(54) && tile != nullptr && tile->GetTerrainKind() == krtsKindDeepWater) {
        UpdateSinking(u);
        return;
    }
    u.SetVelocity(0.0f);
    u.mAngularVelocity = GEOrientation(0.0f, 0.0f, 0.0f);
    // While force objects act, the body's place and tilt are left to them; speed and turning have
    // already been cleared.
    if (!u.mForceObjects.IsEmpty()) return;
    GETransformation t = u.mLocation;
    const float yaw = u.mOrientation.GetYaw();
    float rate = u.GetMaxVelocity();
    // A unit with a top speed of 0 would get a tilt step of 0 and never settle, hence the fallback
    // rate.
    if (rate == 0.0f) rate = 0.605f;
    float pitch = 0.0f, roll = 0.0f;
    bool inWater = false;
    TiltToTerrain(u, t, yaw, rate, Water::Ignore, false, pitch, roll, inWater);
    t.SetOrientationYPR(yaw, pitch, roll);
    if (u.IsSubmerged()) t.SetZ(-0.05f);
    u.SetTransformation(t, true);
    u.SetOrientation(GEOrientation(yaw, pitch, ZVPMWrapAngle(-roll)), true);
}

void ZVPMLand::UpdateSinking(ZVComplexUnit& u) { ZVPMNaval::Sink(*this, u); }

void ZVPMLand::TurnAfterCollision(ZVComplexUnit& u)
{
    ZVPhysicsModel::TurnAfterCollision(u);
    const float h = SubmergedHeight(u);
    // Checked after the base has dealt with the collision, so a swimmer left too low is lifted
    // back to its floating height.
    if (h < 0.0f && u.mLocation.GetZ() < h) {
        GETransformation t = u.mLocation;
        t.SetZ(h);
        u.SetTransformation(t, true);
    }
}

// ---- the models of start-up ----

void AllocatePhysicalModels(float collisionDamageDistance)
{
    // The table owns its models. Emptying it first lets this be called again without leaking the
    // earlier set.
    FreePhysicalModels();
    ZVSetMovementModel(ZVMovementModelId::Land, new ZVPMLand());
    ZVSetMovementModel(ZVMovementModelId::Naval, new ZVPMNaval());
    ZVSetMovementModel(ZVMovementModelId::SubmergedNaval, new ZVPMSubmergedNaval());
    ZVSetMovementModel(ZVMovementModelId::Projectile, new ZVPMProjectile());
    ZVSetMovementModel(ZVMovementModelId::Building, new ZVPMBuilding());
    ZVSetMovementModel(ZVMovementModelId::Missile, new ZVPMMissile());
    ZVSetMovementModel(ZVMovementModelId::Hovercraft, new ZVPMHovercraft());
    ZVSetMovementModel(ZVMovementModelId::Helicopter, new ZVPMHelicopter());
    ZVSetMovementModel(ZVMovementModelId::SeaAnimal, new ZVPMSeaAnimal());
    ZVSetMovementModel(ZVMovementModelId::Airplane, new ZVPMAirplane());
    ZVSetMovementModel(ZVMovementModelId::AirAnimal, new ZVPMAirAnimal());
    ZVPhysicsModel::sCollisionDamageDistance = collisionDamageDistance;
}

void FreePhysicalModels()
{
    for (int32_t i = 0; i < kzvMovementModelCount; ++i) {
        const auto id = ZVMovementModelId(i);
        delete ZVGetMovementModel(id);
        // Clearing the slot keeps a second call from deleting the same model twice; deleting an
        // empty slot does nothing.
        ZVSetMovementModel(id, nullptr);
    }
}
