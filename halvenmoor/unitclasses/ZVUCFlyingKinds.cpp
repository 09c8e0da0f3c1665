// Helicopters and the priest kinds: travel heights over the ground and what
// stands on it, the hovering states, the move preparation towards a goal's
// hover point, new units lifted to their travel height, and the priests'
// few rules of their own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

using U = ZVComplexUnit;
using G = ZVUnitGoal;

// Upper limit on the travel height worked out in GetRawTravelHeight. It is applied last, after
// ground, clearance and units, so a corner at 10 with a clearance of 3 gives 12 and not 13.
constexpr float kMaxTravelHeight = 12.0f;
constexpr int32_t kHoverAnimation = 13;

// Hooks filled in through ZVGetPriestServices. Either may be null, so
// ZVUCLandPriest::InitializeNewUnit tests each one before calling it.
ZVPriestServices gPriests;

// May be null. Callers test the result and each has its own fallback for having no map.
const ZVMap* Map() { return ZVGetUnitServices().mMap; }

void Hover(U& u) { u.SetAnimation(kHoverAnimation, -1, 0, false); }

// Height above which a flyer clears the other unit. A complex unit reaches from its location up by
// its scaled diameter plus a margin of 0.2: at height 2 with an outer radius of 1 and a scale of
// 1.5 that is 2 + 3 + 0.2 = 5.2. Units without a complex unit count only when their class is wood,
// and otherwise give 0, which raises nothing.
float TopOf(const ZVUnit& other)
{
    const ZVUnitClass* c = other.GetClass();
    const U* full = other.GetComplexUnit();
    if (full != nullptr) {
        const float size = c != nullptr ? 2.0f * c->mOuterRadius * full->mModelScale : 0.0f;
        return full->mLocation.GetZ() + size + 0.2f;
    }
    return c != nullptr && c->mIsWood != 0 ? 0.95f : 0.0f;
}

// Puts a new unit at the height its own class gives for the spot it stands on. The present height
// goes in as the point height, so the unit is not lowered, except by the upper limit. Call it
// after the base initialization, on a unit whose location is already set.
void LiftToTravelHeight(const ZVUnitClass& c, U& unit)
{
    const float h = c.GetTravelHeight(&unit, unit.mLocation.GetX(), unit.mLocation.GetY(), unit.mLocation.GetZ(), false);
    GETransformation t = unit.mLocation;
    GE3DPoint p;
    t.GetPosition(p);
    t.SetPosition(p.GetX(), p.GetY(), h);
    unit.SetTransformation(t, true);
    if (unit.mCruiseAltitude != h) unit.mCruiseAltitude = h;
}

// Shared start of a flight for helicopters and helicopter priests. Old waypoints go before the
// target is looked up, so a unit without a goal is left hovering with an empty path, and condition
// 8000, which asks for waypoints, then fails.
void BeginFlight(U& u, bool turnFirst)
{
    u.mCurrentPhysicsAction = 6;
    u.ClearWaypoints();
    GE3DPoint target;
    if (!ZVUCHelicopter::GetFlightTarget(u, target)) {
        Hover(u);
        return;
    }
    if (turnFirst) {
        // The unit is stopped and swung round in one step. The offset is counted in whole tiles,
        // so a target inside the unit's own tile gives 0 for both parts. Pitch is kept and roll is
        // levelled.
        u.SetVelocity(0.0f);
        const float dx = float(ZVComplexUnit::TileOf(target.GetX()) - u.GetTileX());
        const float dy = float(ZVComplexUnit::TileOf(target.GetY()) - u.GetTileY());
        const float yaw = UMArcTan2(-dx, dy);
        u.SetOrientation(GEOrientation(yaw, u.mOrientation.GetPitch(), 0.0f), true);
    }
    u.AddWaypoint(target, true);
    Hover(u);
}

} // namespace

ZVPriestServices& ZVGetPriestServices() { return gPriests; }

// ---- travel height ----

float ZVUCHelicopter::GetRawTravelHeight(const ZVUnitClass& c, const ZVUnit* unit, float x, float y,
                                         float pointHeight, bool includeUnits)
{
    // Takes the highest need along the straight line from the unit to (x, y), not just at its end,
    // so that a ridge in between is cleared too. The given point height is the lower bound and
    // kMaxTravelHeight the upper one. Without a map only these two count.
    const ZVMap* map = Map();
    float h = pointHeight;
    if (map == nullptr) return std::min(h, kMaxTravelHeight);
    const float clearance = c.mCruiseHeight;
    std::pair<int32_t, int32_t> from{ZVComplexUnit::TileOf(x), ZVComplexUnit::TileOf(y)};
    // With a unit the line starts at its position. Without one both ends are the same tile, and
    // only the destination is looked at.
    if (unit != nullptr) from = {ZVComplexUnit::TileOf(unit->GetPosition3D().GetX()), ZVComplexUnit::TileOf(unit->GetPosition3D().GetY())};
    const std::pair<int32_t, int32_t> to{ZVComplexUnit::TileOf(x), ZVComplexUnit::TileOf(y)};
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    for (const auto& [tx, ty] : ZVUCLandTransport::CollectTilesOnLine(from, to, 1.0f)) {
        if (tx < 0 || ty < 0) continue;
        const RTSTile* tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty);
        if (tile == nullptr) continue;
        // All four corners of the tile are sampled, since the mesh may slope across it. With a
        // clearance of 3, corners at 1, 1, 2 and 2.5 ask for a height of 5.5.
        for (int32_t cy = 0; cy <= 1; ++cy)
            for (int32_t cx = 0; cx <= 1; ++cx) h = std::max(h, mesh->GetMeshZ(float(tx + cx), float(ty + cy)) + clearance);
        if (!includeUnits) continue;
        for (const RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext) {
            const auto* other = static_cast<const ZVUnit*>(n->mUnit);
            // The flyer itself must not count, or it would climb over its own top at each call.
            if (other == nullptr || other == unit) continue;
            // Units of the air domain are no obstacle here; only what stands below is flown over.
            if (other->GetClass() != nullptr && (other->GetClass()->mMovementDomain & kzvDomainAir) != 0) continue;
            // The top is taken as it is, without the class's clearance, because TopOf brings its
            // own margin.
            h = std::max(h, TopOf(*other));
        }
    }
    return std::min(h, kMaxTravelHeight);
}

float ZVUCHelicopter::GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight, bool includeUnits) const
{
    const float h = GetRawTravelHeight(*this, unit, x, y, pointHeight, includeUnits);
    // Cruise height is a floor for helicopters, applied after the upper limit. Over a sea bed at
    // -2 with a cruise height of 3 the raw result can be as low as 1, and the helicopter still
    // flies at 3.
    return h > mCruiseHeight ? h : mCruiseHeight;
}

float ZVUCHelicopterPriest::GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight,
                                            bool includeUnits) const
{
    // No floor at cruise height here: the priest follows the raw height and may sink lower over
    // low ground than a helicopter would.
    return ZVUCHelicopter::GetRawTravelHeight(*this, unit, x, y, pointHeight, includeUnits);
}

// ---- states ----

bool ZVUCHelicopter::GetFlightTarget(const ZVComplexUnit& u, GE3DPoint& out)
{
    // Returns false only when there is no goal, and out is then left untouched. In the other cases
    // out starts as the goal's own point and is changed for attacks, calamities and exploring.
    const G* goal = u.GetCurrentGoal();
    if (goal == nullptr) return false;
    goal->GetTargetPoint(out);
    const uint8_t type = goal->GetType();
    if (type == kzvGoalAttackUnit || type == kzvGoalCastCalamity) {
        GE3DPoint aim = out;
        if (type == kzvGoalAttackUnit) {
            const U* target = goal->GetWorkTarget();
            // An attack without a work target falls back on the goal's own point, with no hover
            // distance taken off.
            if (target == nullptr) return true;
            aim = target->GetPosition3D();
        }
        // The hover point: 0.9 of the range from the aim point, towards the
        // unit.
        const GE3DPoint& at = u.GetPosition3D();
        float dx = at.GetX() - aim.GetX(), dy = at.GetY() - aim.GetY(), dz = at.GetZ() - aim.GetZ();
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0.0f) {
            // Scales the offset to 0.9 of the range: with a range of 10 and a distance of 20 the
            // factor is 9 / 20 = 0.45, which leaves the unit 9 away. A unit that is already closer
            // gets a point farther out. At length 0 there is no direction, so the hover point is
            // the aim point itself.
            const float reach = 0.9f * u.GetRange() / length;
            dx *= reach;
            dy *= reach;
            dz *= reach;
        }
        out = GE3DPoint(aim.GetX() + dx, aim.GetY() + dy, aim.GetZ() + dz);
    }
    // Exploring replaces the height of the goal's point with the cruise height.
    if (type == kzvGoalExplore && u.GetClass() != nullptr) out.SetZ(u.GetClass()->mCruiseHeight);
    return true;
}

void ZVUCHelicopter::EnterState(ZVComplexUnit& u)
{
    switch (u.GetStateCode()) {
    case 5000:
        // The base call comes first, so that the hover animation is the one that remains.
        ZVUnitClass::EnterState(u);
        Hover(u);
        break;
    case 6000:
        // The base class is not called for this state. Clearing the waypoints keeps a dying
        // helicopter from following its old path.
        u.mCurrentPhysicsAction = 2;
        PlayDeathAnimation(u);
        u.ClearWaypoints();
        break;
    case 8000: PrepareToMove(u); break;
    case 10006:
        u.mCurrentPhysicsAction = 4;
        Hover(u);
        break;
    default: ZVUnitClass::EnterState(u); break;
    }
}

// Only the class with id 1561 stops and turns to its target before it sets off; the others start
// with the heading they have.
void ZVUCHelicopter::PrepareToMove(ZVComplexUnit& u) { BeginFlight(u, mId == 1561); }

void ZVUCHelicopter::RepathAroundObstacle(ZVComplexUnit& u)
{
    const ZVMap* map = Map();
    const int32_t x = ZVComplexUnit::TileOf(u.mLocation.GetX()), y = ZVComplexUnit::TileOf(u.mLocation.GetY());
    // Off the map there is no tile to search from, so the path is left as it is.
    if (map == nullptr || x < 0 || y < 0 || map->GetTileAt((unsigned long)x, (unsigned long)y) == nullptr) return;
    ZVUnitClass::RepathAroundObstacle(u);
}

void ZVUCHelicopter::InitializeNewUnit(ZVComplexUnit& unit)
{
    // The base initialization has to run first, since the lift reads and then replaces the unit's
    // location.
    ZVUnitClass::InitializeNewUnit(unit);
    LiftToTravelHeight(*this, unit);
    if (unit.mCrashSpinRate != 0.0f) unit.mCrashSpinRate = 0.0f;
}

ZVUnitClass::ConditionTest ZVUCHelicopter::GetHelicopterConditionTest(uint32_t code)
{
    switch (code) {
    case 6000:
        // Passes once the unit has sunk strictly below the terrain mesh. Without a map the ground
        // counts as 0.
        return [](U* u, G*) {
            const ZVMap* map = Map();
            const float ground =
                map != nullptr ? map->GetTerrainMesh()->GetMeshZ(u->mLocation.GetX(), u->mLocation.GetY()) : 0.0f;
            return ground > u->mLocation.GetZ();
        };
    // Depends on PrepareToMove having laid a path: a flight without a goal leaves none, and the
    // test fails.
    case 8000: return [](U* u, G*) { return !u->mWaypoints.empty(); };
    default: return ZVUnitClass::GetConditionTest(int32_t(code));
    }
}

void ZVUCHelicopterPriest::EnterState(ZVComplexUnit& u)
{
    switch (u.GetStateCode()) {
    case 5000:
        ZVUnitClass::EnterState(u);
        Hover(u);
        break;
    case 6000:
        // Unlike a helicopter, the priest plays no death animation here and keeps the hover one.
        u.mCurrentPhysicsAction = 2;
        Hover(u);
        u.ClearWaypoints();
        break;
    case 8000: PrepareToMove(u); break;
    case 10006:
        u.mCurrentPhysicsAction = 4;
        Hover(u);
        break;
    default: ZVUnitClass::EnterState(u); break;
    }
}

void ZVUCHelicopterPriest::PrepareToMove(ZVComplexUnit& u) { BeginFlight(u, false); }

void ZVUCHelicopterPriest::InitializeNewUnit(ZVComplexUnit& unit)
{
    ZVUnitClass::InitializeNewUnit(unit);
    LiftToTravelHeight(*this, unit);
}

// ---- helicopter transports ----

float ZVUCHelicopterTransport::GetTravelHeight(const ZVUnit* unit, float x, float y, float pointHeight,
                                               bool includeUnits) const
{
    // As with the priest, the cruise height is no floor, which lets a transport come down low.
    return ZVUCHelicopter::GetRawTravelHeight(*this, unit, x, y, pointHeight, includeUnits);
}

void ZVUCHelicopterTransport::GetViewPlacementClamped(const ZVUnit& unit, float baseVolume, float& volume, float& pan,
                                                      float& pitch) const
{
    ZVUnitClass::GetViewPlacementClamped(unit, baseVolume, volume, pan, pitch);
    // Doppler is applied on top of the volume and pitch left by the base call, so the order
    // matters. Units without a complex unit keep the base values.
    if (const U* full = unit.GetComplexUnit())
        ZVUUGetDopplerFactor(*full, ZVGetLocalSoundView().mListener, volume, pitch);
}

void ZVUCHelicopterTransport::EnterState(ZVComplexUnit& u)
{
    switch (u.GetStateCode()) {
    case 5000:
        ZVUnitClass::EnterState(u);
        Hover(u);
        break;
    case 6000:
        u.mCurrentPhysicsAction = 2;
        // Sets animation 4 directly instead of going through PlayDeathAnimation as the helicopter
        // does.
        u.SetAnimation(4, -1, 0, false);
        u.ClearWaypoints();
        break;
    case 8000: PrepareToMove(u); break;
    case 10006:
        u.mCurrentPhysicsAction = 4;
        Hover(u);
        break;
    default: ZVUnitClass::EnterState(u); break;
    }
}

void ZVUCHelicopterTransport::InitializeNewUnit(ZVComplexUnit& unit)
{
    ZVUCTransport::InitializeNewUnit(unit);
    LiftToTravelHeight(*this, unit);
}

bool ZVUCHelicopterTransport::CanUnloadAtTile(const ZVComplexUnit& transport, int32_t x, int32_t y) const
{
    const ZVMap* map = Map();
    const RTSTile* tile =
        map != nullptr && x >= 0 && y >= 0 ? map->GetTileAt((unsigned long)x, (unsigned long)y) : nullptr;
    // Tiles off the map and terrain kinds 1 and 9 are refused outright. Elsewhere the general
    // transport rule still has the last word.
    if (tile == nullptr || tile->GetTerrainKind() == 1 || tile->GetTerrainKind() == 9) return false;
    return ZVUCTransport::CanUnloadAtTile(transport, x, y);
}

void ZVUCHelicopterTransport::PrepareToMove(ZVComplexUnit& u)
{
    // Lays the path by goal type: to load or unload it ends 0.4 above the goal's point, otherwise
    // it ends at cruise height. The descent flag is worked out beforehand because
    // AddWaypointsAlongLine takes it for the whole line.
    u.mCurrentPhysicsAction = 6;
    u.ClearWaypoints();
    const G* goal = u.GetCurrentGoal();
    if (goal == nullptr) {
        Hover(u);
        return;
    }
    GE3DPoint p;
    goal->GetTargetPoint(p);
    const GE3DPoint at = u.mLocation.GetPosition();
    const uint8_t type = goal->GetType();
    const bool landing = type == kzvGoalLoadTransport || type == kzvGoalUnloadTransport;
    bool descent = false;
    if (type == kzvGoalLoadTransport) {
        // Down to its passengers.
        p.SetZ(p.GetZ() + 0.4f);
        descent = p.GetZ() < at.GetZ();
    } else if (type == kzvGoalUnloadTransport) {
        p.SetZ(p.GetZ() + 0.4f);
        const float dx = p.GetX() - at.GetX(), dy = p.GetY() - at.GetY();
        // A lower goal counts as a descent only within 5 units on the ground: an offset of 3 and 4
        // gives 25 and still qualifies. A higher goal always sets the flag. From farther off the
        // flight stays level and the drop is left to the last waypoint.
        descent = (p.GetZ() < at.GetZ() && dx * dx + dy * dy <= 25.0f) || p.GetZ() > at.GetZ();
    } else {
        p.SetZ(mCruiseHeight);
        descent = mCruiseHeight < at.GetZ();
    }
    AddWaypointsAlongLine(u, at.GetX(), at.GetY(), p, false, descent);
    if (landing) {
        // Waypoints were laid above the ground under them: to load and to
        // unload the flight keeps the line's own heights instead.
        // Set again, so that the lengths along the path follow.
        const ZVMap* map = Map();
        // The points are copied out first, because ClearWaypoints empties the very list being
        // read.
        std::vector<GE3DPoint> points;
        for (const ZVWaypoint& w : u.mWaypoints) {
            GE3DPoint q = w.mPoint;
            const int32_t tx = ZVComplexUnit::TileOf(q.GetX()), ty = ZVComplexUnit::TileOf(q.GetY());
            const RTSTile* tile =
                map != nullptr && tx >= 0 && ty >= 0 ? map->GetTileAt((unsigned long)tx, (unsigned long)ty) : nullptr;
            // Only elevations of 0 or more are taken off; over ground below that the waypoint
            // keeps its height.
            if (tile != nullptr && tile->GetElevation() >= 0.0f) q.SetZ(q.GetZ() - tile->GetElevation());
            points.push_back(q);
        }
        u.ClearWaypoints();
        for (const GE3DPoint& q : points) u.AddWaypoint(q, true);
        // A path laid without descent may end above the unloading point, so the point itself is
        // added as the last step.
        if (type == kzvGoalUnloadTransport && !descent) u.AddWaypoint(p, true);
    }
    Hover(u);
}

// ---- land priests ----

void ZVUCLandPriest::InitializeNewUnit(ZVComplexUnit& unit)
{
    ZVUCLand::InitializeNewUnit(unit);
    // Nothing further happens in the editor, or for a priest class whose conversion rate is 0.
    if (ZVGetEconomyServices().mEditorMode || mConversionRate == 0.0f) return;
    // Without the hook no owner counts as converting at once, so the unit is left as the base
    // class made it.
    if (gPriests.mConvertsAtOnce == nullptr || !gPriests.mConvertsAtOnce(unit.GetOwner())) return;
    if (gPriests.mJoinConversionContagions != nullptr) gPriests.mJoinConversionContagions(unit);
}

void ZVRegisterFlyingKindConditions()
{
    // Kinds 7, 17 and 26 share this finder, so a change to a helicopter test reaches all three.
    // Codes it does not know fall through to the general unit class.
    const ZVConditionFinder helicopter = [](uint32_t code) -> ZVConditionTest {
        return ZVUCHelicopter::GetHelicopterConditionTest(code);
    };
    ZVSetKindConditionFinder(7, helicopter);
    ZVSetKindConditionFinder(17, helicopter);
    ZVSetKindConditionFinder(26, helicopter);
    const ZVConditionFinder airplane = [](uint32_t code) -> ZVConditionTest {
        return ZVUCAirplane::GetAirplaneConditionTest(code);
    };
    ZVSetKindConditionFinder(3, airplane);
    ZVSetKindConditionFinder(28, airplane);
}
