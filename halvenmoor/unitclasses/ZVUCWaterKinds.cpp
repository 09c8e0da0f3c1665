// Where the land, naval and submerged kinds differ from the base class:
// where a new unit is put, when a ship or submarine counts as arrived, how
// a submarine's path is thinned and a swimming animal's depths are drawn,
// and when a sinking ship or submarine has finished dying.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

using U = ZVComplexUnit;
using G = ZVUnitGoal;

const ZVMap* Map() { return ZVGetUnitServices().mMap; }

// Gives 0 when there is no map, so callers then measure against a ground height of zero.
float MeshHeight(float x, float y)
{
    const ZVMap* map = Map();
    return map != nullptr ? map->GetTerrainMesh()->GetMeshZ(x, y) : 0.0f;
}

float TileHeight(const U& u)
{
    GE3DPoint p(0, 0, 0);
    const ZVMap* map = Map();
    // The sign checks come before the casts, since a negative tile number cast to unsigned long
    // would become a huge index. No map, a negative tile or a failed lookup all give 0.
    if (map != nullptr && u.GetTileX() >= 0 && u.GetTileY() >= 0 &&
        map->GetTilePoint((unsigned long)u.GetTileX(), (unsigned long)u.GetTileY(), p))
        return p.GetZ();
    return 0.0f;
}

// Each call advances the shared generator, so adding, dropping or reordering calls changes every
// later draw. Without a generator the result is always 0.
float Draw()
{
    URandom* random = ZVGetUnitServices().mRandom;
    return random != nullptr ? float(random->Generate()) : 0.0f;
}

// Writes the height to both mLocation and mPosition, which would disagree if only one were set; x
// and y stay as they were.
void SetHeight(U& u, float z)
{
    GETransformation t = u.mLocation;
    GE3DPoint p;
    t.GetPosition(p);
    t.SetPosition(p.GetX(), p.GetY(), z);
    u.mLocation = t;
    u.mPosition = GE3DPoint(u.mPosition.GetX(), u.mPosition.GetY(), z);
}

// The type is overwritten even with 0, but the amount is replaced only when the class has a
// resource type.
void TakeClassResource(ZVUnit& unit, const ZVUnitClass& c)
{
    unit.mResourceType = c.mResourceType;
    if (c.mResourceType != 0) unit.mResourceAmount = c.mResourceAmount;
}

bool FrontWaypointOnOwnTile(const U& u)
{
    GE3DPoint w;
    // A nonzero result means no waypoint was obtained, so w must not be used.
    if (u.GetFrontWaypoint(w) != 0) return false;
    return ZVComplexUnit::TileOf(w.GetX()) == u.GetTileX() && ZVComplexUnit::TileOf(w.GetY()) == u.GetTileY();
}

// More than one order queued and the current one a move.
bool MovingOnToMore(const U& u)
{
    const ZVGoalQueueContainer* q = const_cast<U&>(u).GetGoalQueue(0);
    const G* goal = u.GetCurrentGoal();
    return q != nullptr && q->GetGoals().size() > 1 && goal != nullptr && goal->GetType() == kzvGoalLocation;
}

void StopSinking(U& u)
{
    u.mCurrentPhysicsAction = 2;
    u.mAngularVelocity = GEOrientation(0.0f, 0.0f, 0.0f);
    u.SetVelocity(0.0f);
    u.ClearWaypoints();
}

} // namespace

// ---- new units ----

void ZVUCLand::InitializeNewUnit(ZVComplexUnit& unit)
{
    ZVUnitClass::InitializeNewUnit(unit);
    const RTSTile* tile = unit.GetTile();
    // Only a negative mSubmergeHeight on these two terrain kinds changes the placement; other land
    // units stay where the base class put them.
    if (mSubmergeHeight < 0.0f && Map() != nullptr && tile != nullptr &&
        (tile->GetTerrainKind() == 1 || tile->GetTerrainKind() == 10)) {
        // Wading: level at the class's depth, still facing its way.
        const float yaw = unit.mOrientation.GetYaw();
        // Saved before the orientation is rewritten and put back afterwards, so only pitch, roll
        // and height end up changed.
        const GE3DPoint at = unit.mLocation.GetPosition();
        unit.mLocation.SetOrientationYPR(yaw, 0.0f, 0.0f);
        unit.mLocation.SetPosition(at);
        SetHeight(unit, mSubmergeHeight);
        unit.mOrientation = GEOrientation(yaw, 0.0f, 0.0f);
    }
    // Land units take the class resource only when player 0 owns them, whereas naval units take it
    // for any owner.
    if (unit.GetOwner() != nullptr && unit.GetOwner()->GetPlayerNumber() == 0) TakeClassResource(unit, *this);
}

void ZVUCNaval::InitializeNewUnit(ZVComplexUnit& unit)
{
    ZVUnitClass::InitializeNewUnit(unit);
    SetHeight(unit, 0.0f);
    TakeClassResource(unit, *this);
}

void ZVUCNaval::AdjustTerrainPoint(GE3DPoint& p)
{
    if (p.GetZ() < 0.0f) p.SetZ(0.0f);
}

void ZVUCSubmergedNaval::AdjustTerrainPoint(GE3DPoint& p)
{
    const float floor = MeshHeight(p.GetX(), p.GetY());
    if (p.GetZ() < floor) p.SetZ(floor);
}

// ---- arrival ----

int32_t ZVUCNaval::HasReachedWaypoint(const ZVComplexUnit& u, float d) const
{
    if (u.mCollisionState == 8 || d <= 0.05f) return 1;
    if (!FrontWaypointOnOwnTile(u)) return 0;
    const float radius = u.mInnerCollisionRadius;
    // On the last waypoint with no further order, a ship of radius below 2 must come within 0.05.
    // With radius 1.5 and d 1.0 it has not arrived, but with another waypoint or order queued it
    // has. A ship of radius 2 or more may stop within its radius even at the end.
    if (u.mWaypoints.size() <= 1 && radius < 2.0f && !MovingOnToMore(u)) return 0;
    return d <= radius ? 1 : 0;
}

bool ZVUCSubmergedNaval::CanAttackUnit(const ZVComplexUnit& target) const
{
    constexpr size_t kAbilityFlagByte = 144;
    if (target.GetTile() == nullptr) return true;
    const ZVUnitClass* c = target.GetClass();
    // The target's submerged state matters only when its class has this ability byte set; a target
    // without a tile, class or ability table can be attacked.
    if (c == nullptr || !c->mSpecialAbility || (*c->mSpecialAbility)[kAbilityFlagByte] == 0) return true;
    return target.IsSubmerged();
}

int32_t ZVUCSubmergedNaval::HasReachedWaypoint(const ZVComplexUnit& u, float d) const
{
    if (u.mCollisionState == 8) return 1;
    // Unlike surface ships, a large radius gives no exemption at the final waypoint: without more
    // to do, the limit is 0.05.
    if (FrontWaypointOnOwnTile(u) && (u.mWaypoints.size() > 1 || MovingOnToMore(u)))
        return d <= u.mInnerCollisionRadius ? 1 : 0;
    return d <= 0.05f ? 1 : 0;
}

// ---- dying ----

void ZVUCNaval::BeginDying(ZVComplexUnit& u)
{
    StopSinking(u);
    PlayDeathAnimation(u);
}

void ZVUCSubmergedNaval::BeginDying(ZVComplexUnit& u)
{
    StopSinking(u);
    PlayDeathAnimation(u);
}

// ---- paths ----

void ZVUCSubmergedNaval::ThinPathByRadius(float radius, std::vector<GE3DPoint>& path)
{
    // Rounds the radius to the nearest whole step, at least 1 so that the modulo below never
    // divides by zero. Radius 2.6 gives 3, and a path of 8 points keeps indices 0, 3, 6 and 7. The
    // first and last points always survive.
    const int32_t k = std::max(1, int32_t(std::floor(radius + 0.5f)));
    std::vector<GE3DPoint> kept;
    for (size_t i = 0; i < path.size(); ++i)
        if (i == 0 || i + 1 == path.size() || i % size_t(k) == 0) kept.push_back(path[i]);
    path.swap(kept);
}

// Walks from the last point to the first, carrying z along from the unit's current height, so each
// depth is one step from the previous one before clamping. With m = -10, z = -1 and draws of 0.5,
// a non-diver's target is -4.55 and its step 0.34, giving z = -1.34.
void ZVUCSeaAnimal::ShapeDepthProfile(const ZVComplexUnit& u, std::vector<GE3DPoint>& path) const
{
    const bool diver = mId == 661;
    float z = u.mLocation.GetZ();
    for (size_t n = path.size(); n-- > 0;) {
        GE3DPoint& p = path[n];
        const float m = MeshHeight(p.GetX(), p.GetY());
        float target = (0.1f + 0.71f * Draw()) * m;
        if (target > -0.6f) target = -0.6f;
        // Replaces the capped target, so in shallow water a diver may aim above -0.6. The end
        // points are excluded, and the draws are skipped for them and for other animals.
        if (diver && n + 1 != path.size() && n != 0 && Draw() < 0.35f) target = (0.45f + 0.4f * Draw()) * m;
        const float step = diver ? 0.2f + 1.0f * Draw() : 0.2f + 0.28f * Draw();
        z = z < target ? z + step : z - step;
        z = std::min(z, diver ? -0.1f : -0.6f);
        // Applied after the ceiling so the bottom wins: over a mesh height of -0.3 the point ends
        // at -0.21, even though that is above -0.6.
        z = std::max(z, m + 0.09f);
        p.SetZ(z);
    }
}

// ---- conditions ----

void ZVUCNaval::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    constexpr int32_t kFishClass = 315;
    if (mId != kFishClass) {
        UpdateNavalUnit(u, tickMs, true);
        return;
    }
    // The fish's resource rots one unit each full 4000 ms (the remainder is
    // kept); rotting away counts down.
    const int32_t state = u.GetStateCode();
    if (state == 6001) {
        u.mCombat.mRotTime += int32_t(tickMs);
        // A total of 9500 ms removes 2 units and leaves 1500 ms for later updates; the amount
        // never drops below 0.
        if (u.mCombat.mRotTime >= 4000) {
            u.mResourceAmount = std::max(0, u.mResourceAmount - u.mCombat.mRotTime / 4000);
            u.mCombat.mRotTime %= 4000;
        }
        u.mCombat.mRottingTimeChanged = 1;
    } else if (state == 6002 && u.mRottingAwayTime > 0) {
        u.mRottingAwayTime = std::max(0, u.mRottingAwayTime - int32_t(tickMs));
        u.mCombat.mRottingTimeChanged = 1;
    }
}

ZVUnitClass::ConditionTest ZVUCNaval::GetNavalConditionTest(uint32_t code)
{
    if (code == 6000)
        return [](U* u, G*) {
            // The hull's box: as tall as the class's outer diameter at the
            // unit's scale, its bottom at the unit's height.
            const ZVUnitClass* c = u->GetClass();
            const float size = c != nullptr && c->mOuterRadius > 0.0f ? 2.0f * c->mOuterRadius * u->mModelScale : 1.0f;
            // With outer radius 2 and scale 1 the size is 4, so the test passes once the unit is
            // more than 1 below its tile's height.
            return u->mLocation.GetZ() < TileHeight(*u) - 0.25f * size;
        };
    return ZVUnitClass::GetConditionTest(int32_t(code));
}

ZVUnitClass::ConditionTest ZVUCNavalPriest::GetNavalPriestConditionTest(uint32_t code)
{
    if (code == 6000)
        return [](U* u, G*) {
            const ZVUnitClass* c = u->GetClass();
            const float size = c != nullptr && c->mOuterRadius > 0.0f ? 2.0f * c->mOuterRadius * u->mModelScale : 1.0f;
            // Measured against height 0 instead of the tile, and needs the whole box under: a size
            // of 4 passes only below -4. Other codes go through the naval lookup.
            return u->mLocation.GetZ() + size < 0.0f;
        };
    return GetNavalConditionTest(code);
}

ZVUnitClass::ConditionTest ZVUCSubmergedNaval::GetSubmergedConditionTest(uint32_t code)
{
    // True once the unit's origin is strictly below the mesh at its own x and y; hull size plays
    // no part.
    if (code == 6000)
        return [](U* u, G*) { return MeshHeight(u->mLocation.GetX(), u->mLocation.GetY()) > u->mLocation.GetZ(); };
    return ZVUnitClass::GetConditionTest(int32_t(code));
}

void ZVRegisterWaterKindConditions()
{
    const ZVConditionFinder naval = [](uint32_t code) -> ZVConditionTest { return ZVUCNaval::GetNavalConditionTest(code); };
    const ZVConditionFinder submerged = [](uint32_t code) -> ZVConditionTest {
        return ZVUCSubmergedNaval::GetSubmergedConditionTest(code);
    };
    ZVSetKindConditionFinder(4, naval);
    // A transport ship answers as a ship (it sinks as one).
    ZVSetKindConditionFinder(18, naval);
    ZVSetKindConditionFinder(14, [](uint32_t code) -> ZVConditionTest {
        return ZVUCNavalPriest::GetNavalPriestConditionTest(code);
    });
    ZVSetKindConditionFinder(10, submerged);
    ZVSetKindConditionFinder(27, submerged);
}
