/*
 * Answers questions about units from their class data, the tiles around them, and the map and
 * hooks that other code installs. Map and hooks are fetched anew on each call, so nothing is
 * cached and a newly installed hook counts from the next question. The work, gather and melee
 * tests differ in the sizes and factor they choose, but all of them end in
 * ZVUUIsWithinContactDistance; melee then adds a height test. The flight path at the end is plain
 * geometry over launch point, yaw, unit id and goal.
 */
#include "halvenmoor/orders/ZVUUTargeting.h"

#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
// 1.42 x 0.05: the slack every contact test allows.
constexpr float kContactSlack = 1.42f * 0.05f;

ZVMap* Map() { return ZVGetUnitServices().mMap; }

float Size(const ZVUnitClass* c) { return c != nullptr ? c->GetRadius() : 0.0f; }

bool InSet(const ZVUnitClass& c, uint32_t set)
{
    const ZVTargetingHooks& hooks = ZVGetTargetingHooks();
    return hooks.mInUnitSet != nullptr && hooks.mInUnitSet(c, set);
}

// Classes that stand on walls (archers on a rampart).
constexpr uint32_t kWallStanderFlag = 450;

bool IsWallPiece(const ZVUnitClass* c) { return c != nullptr && c->mKind != 25 && !c->IsNotWallPart(); }

uint32_t Stance(const RTSPlayer* of, uint32_t number)
{
    const ZVTargetingHooks& hooks = ZVGetTargetingHooks();
    return hooks.mStance != nullptr ? hooks.mStance(of, number) : 0;
}

// A negative coordinate reaches the map as a huge unsigned number. Callers must be ready for null,
// which is also the answer while no map is installed.
RTSTile* TileAt(int32_t x, int32_t y)
{
    ZVMap* map = Map();
    if (map == nullptr) return nullptr;
    return map->GetTileAt((unsigned long)(uint32_t)x, (unsigned long)(uint32_t)y);
}

// The tiles of a unit's square footprint, its own tile first.
template <class Visit>
bool AnyFootprintTile(const ZVComplexUnit& unit, Visit visit)
{
    // A missing class or a tile size below 2 counts as one tile. The footprint grows towards
    // higher x and y: size 3 at (10, 20) covers (10, 20) to (12, 22). Null tiles are skipped, and
    // the walk stops at the first tile the visitor accepts.
    const int32_t side = unit.GetClass() != nullptr && unit.GetClass()->mTileSize > 1 ? unit.GetClass()->mTileSize : 1;
    for (int32_t dy = 0; dy < side; ++dy)
        for (int32_t dx = 0; dx < side; ++dx)
            if (RTSTile* tile = TileAt(unit.GetTileX() + dx, unit.GetTileY() + dy); tile != nullptr && visit(*tile))
                return true;
    return false;
}

float SquaredDistance2D(float ax, float ay, float bx, float by)
{
    const float dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

float Cos(float x) { return x == 0.0f ? 1.0f : UMCosFullFunction(x); }
float Sin(float x) { return UMCosFullFunction(kHalfPi - x); }

} // namespace

ZVTargetingHooks& ZVGetTargetingHooks()
{
    static ZVTargetingHooks hooks;
    return hooks;
}

// Weapon type 60 is judged by the to-hit table alone, every other attacker by the class's kind;
// set 357 is barred to both. A null attacker, or one without a class, takes the second path.
bool ZVUUIsValidTargetClass(const ZVComplexUnit* attacker, const ZVUnitClass* target)
{
    if (target == nullptr || !target->IsTargetable()) return false;
    const ZVUnitClass* a = attacker != nullptr ? attacker->GetClass() : nullptr;
    const int32_t armour = target->mUnitType;
    if (a != nullptr && a->mDamageType == 60) {
        const ZVTargetingHooks& hooks = ZVGetTargetingHooks();
        // Without the table the factor is 0, so a type 60 weapon then finds no valid target at
        // all.
        const float factor = hooks.mWeaponToHit != nullptr ? hooks.mWeaponToHit(armour, 60) : 0.0f;
        if (!(factor > 0.0f)) return false;
    } else {
        const int32_t k = target->mKind;
        // These four kinds are refused unless their unit type is 55.
        if ((k == 9 || k == 11 || k == 12 || k == 20) && armour != 55) return false;
    }
    return !InSet(*target, 357);
}

// Adds set 464 to the classes already refused. A null target falls through to the second test,
// which rejects it.
bool ZVUUCanTargetClass(const ZVComplexUnit* attacker, const ZVUnitClass* target)
{
    if (target != nullptr && InSet(*target, 464)) return false;
    return ZVUUIsValidTargetClass(attacker, target);
}

// The stance asked for is the owner's towards the player, the reverse of the one
// ZVUUIsUnitVisibleToPlayer reads. Stance 0 hides nothing, so a unit is not stealthed from those
// its owner is at peace with.
bool ZVUUIsUnitStealthedFrom(const ZVComplexUnit& unit, const RTSPlayer* player)
{
    if (!unit.GetIsValid() || unit.mStealthed == 0 || player == nullptr || unit.GetOwner() == player) return false;
    return Stance(unit.GetOwner(), player->GetPlayerNumber()) != 0;
}

// The early exits come before the stealth test and therefore override it: no map, no player, a
// player exempt from the visibility rules, or a matching vision mode each show even a hidden unit.
bool ZVUUIsUnitVisibleToPlayer(const ZVComplexUnit& unit, const RTSPlayer* player, int32_t mode)
{
    const ZVTargetingHooks& hooks = ZVGetTargetingHooks();
    if (Map() == nullptr || player == nullptr) return true;
    if (hooks.mFollowsVisibilityRules != nullptr && !hooks.mFollowsVisibilityRules(player)) return true;
    const RTSPlayer* owner = unit.GetOwner();
    // The special vision modes: every enemy unit, or every enemy building.
    if (const auto* viewer = dynamic_cast<const ZVPlayer*>(player);
        viewer != nullptr && owner != nullptr && owner != player && Stance(player, owner->GetPlayerNumber()) == 1) {
        if (viewer->HasVisionMode(ZVPlayer::kEnemyUnitsVision)) return true;
        if (viewer->HasVisionMode(ZVPlayer::kEnemyBuildingsVision) && unit.GetClass() != nullptr &&
            unit.GetClass()->IsBuilding())
            return true;
    }
    // A unit counts as hidden only if it both can hide and is hiding now, and the viewer's stance
    // to its owner is not 0. The vision modes above are narrower: they need stance 1 exactly.
    const bool stealth = hooks.mStealthLevel != nullptr && hooks.mStealthLevel(unit) > 0 && unit.mStealthed != 0 &&
                         owner != player && owner != nullptr && Stance(player, owner->GetPlayerNumber()) != 0;
    const uint32_t slot = RTSPlayerSlot(player);
    // A tile is in sight from a count of 2 upwards. For a hidden unit the top four bits of the
    // cell must also be non-zero, and revealing the map does not replace them.
    auto passes = [&](const RTSTile& tile, bool seenTest) {
        const uint16_t cell = tile.GetCell(slot);
        const uint16_t count = cell & RTSTile::kCounterMask;
        const bool seen = seenTest ? (count >= 2 || player->GetRevealMap()) : count >= 2;
        if (!seen) return false;
        return !stealth || (cell >> 12) > 0;
    };
    const ZVUnitClass* c = unit.GetClass();
    const bool small = c == nullptr || (c->mTileSize <= 1 && c->mKind != 25);
    if (small) {
        const RTSTile* tile = TileAt(unit.GetTileX(), unit.GetTileY());
        return tile != nullptr && passes(*tile, mode == 1);
    }
    // One passing tile is enough, so a large unit shows as soon as any part of its footprint does.
    return AnyFootprintTile(unit, [&](const RTSTile& tile) { return passes(tile, mode != 0); });
}

// With no map or no player the answer is no, where ZVUUIsUnitVisibleToPlayer says yes.
bool ZVUUIsUnitOnExploredTile(const ZVComplexUnit& unit, const RTSPlayer* player)
{
    if (Map() == nullptr || player == nullptr) return false;
    const uint32_t slot = RTSPlayerSlot(player);
    // A count of 1 is enough here while sight needs 2, so a tile at 1 is explored but not in view.
    auto explored = [&](const RTSTile& tile) { return player->GetRevealMap() || tile.GetVisibilityCount(slot) >= 1; };
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || c->mTileSize <= 1) return unit.GetTile() != nullptr && explored(*unit.GetTile());
    return AnyFootprintTile(unit, explored);
}

bool ZVUUIsWalledIn(const ZVComplexUnit& unit)
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const RTSTile* tile = TileAt(unit.GetTileX() + dx, unit.GetTileY() + dy);
            // A missing neighbour counts as open, so a unit at the edge of the map is never walled
            // in.
            if (tile == nullptr) return false;
            bool wall = false;
            for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr && !wall; node = node->mNext) {
                const auto* simple = dynamic_cast<const ZVUnit*>(node->mUnit);
                wall = simple != nullptr && IsWallPiece(simple->GetClass());
            }
            if (!wall) return false;
        }
    return true;
}

bool ZVUUIsWalledInOnWallTile(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || !c->mClassFlags.Test(kWallStanderFlag)) return false;
    const RTSTile* tile = TileAt(unit.GetTileX(), unit.GetTileY());
    bool onWall = false;
    for (RTSTUnitList* node = tile != nullptr ? tile->GetUnitList() : nullptr; node != nullptr && !onWall;
         node = node->mNext) {
        const auto* simple = dynamic_cast<const ZVUnit*>(node->mUnit);
        onWall = simple != nullptr && IsWallPiece(simple->GetClass());
    }
    // The unit's own tile is tested here because ZVUUIsWalledIn skips the centre.
    return onWall && ZVUUIsWalledIn(unit);
}

// Half the scaled sum of sizes is compared with the distance; squaring both sides avoids a root
// and gives the factor 4. Two sizes of 1 at factor 1.42 give a reach of 2.94, which admits squared
// distances below about 2.16: a diagonal neighbour (2) is in contact, a unit two tiles away (4) is
// not.
bool ZVUUIsWithinContactDistance(float squaredDistance, float sizeA, float sizeB, float factor)
{
    const float reach = (kContactSlack + sizeA + sizeB) * factor;
    return reach * reach > 4.0f * squaredDistance;
}

bool ZVUUIsWithinWorkReach(const ZVComplexUnit& worker, const ZVComplexUnit& target)
{
    const float a = Size(worker.GetClass());
    float b = Size(target.GetClass());
    // The target counts as at least 1 across, and as exactly 1 with class flag 26, even when its
    // radius is larger.
    if ((target.GetClass() != nullptr && target.GetClass()->mClassFlags.Test(26)) || b < 1.0f) b = 1.0f;
    const float d = SquaredDistance2D(worker.mLocation.GetX(), worker.mLocation.GetY(), target.mLocation.GetX(),
                                      target.mLocation.GetY());
    return ZVUUIsWithinContactDistance(d, a, b, 1.5f);
}

bool ZVUUIsWithinGatherReachAtDistance(float squaredDistance, const ZVComplexUnit& gatherer, const ZVUnit& target)
{
    const ZVUnitClass* gc = gatherer.GetClass();
    const ZVUnitClass* tc = target.GetClass();
    // The larger of the two sizes stands in for the target, so a big gatherer is counted twice:
    // sizes 2 and 1 are tested as 2 and 2. The wall override must follow, or the maximum would
    // undo it.
    float b = std::max(Size(gc), Size(tc));
    if (IsWallPiece(tc)) b = 1.0f;
    const float a = gc != nullptr && gc->mKind == 22 ? 1.0f : Size(gc);
    return ZVUUIsWithinContactDistance(squaredDistance, a, b, 1.42f);
}

// The gatherer supplies only its class here; its place is the point, so a caller can test a spot
// where the gatherer does not stand.
bool ZVUUIsPointWithinGatherReach(const GE3DPoint& point, const ZVComplexUnit& gatherer, const ZVUnit& target)
{
    float d;
    if (target.GetTileX() != krtsOffMap) {
        // A full unit stands where its transformation puts it, a simple
        // one at its position.
        const ZVComplexUnit* full = target.GetComplexUnit();
        const float x = full != nullptr ? full->mLocation.GetX() : target.mPosition.GetX();
        const float y = full != nullptr ? full->mLocation.GetY() : target.mPosition.GetY();
        d = SquaredDistance2D(point.GetX(), point.GetY(), x, y);
    } else {
        d = SquaredDistance2D(point.GetX(), point.GetY(), float(target.GetTileX()), float(target.GetTileY()));
    }
    return ZVUUIsWithinGatherReachAtDistance(d, gatherer, target);
}

bool ZVUUIsWithinGatherReach(const ZVComplexUnit& gatherer, const ZVUnit& target)
{
    return ZVUUIsPointWithinGatherReach(gatherer.mLocation.GetPosition(), gatherer, target);
}

bool ZVUUIsWithinMeleeReach(const ZVComplexUnit& attacker, const ZVComplexUnit& target, float squaredDistance)
{
    if (squaredDistance < 0.0f)
        squaredDistance = SquaredDistance2D(attacker.mLocation.GetX(), attacker.mLocation.GetY(),
                                            target.mLocation.GetX(), target.mLocation.GetY());
    float b = Size(target.GetClass());
    if (target.GetClass() != nullptr && target.GetClass()->mClassFlags.Test(26)) b = 1.0f;
    if (!ZVUUIsWithinContactDistance(squaredDistance, Size(attacker.GetClass()), b, 1.42f)) return false;
    // A target whose class checks heights must stand within the attacker's
    // own height above or below it.
    if (target.GetClass() == nullptr || target.GetClass()->mHeightCheck == 0) return true;
    const float rise = std::fabs(target.GetPosition3D().GetZ() - attacker.GetPosition3D().GetZ());
    return rise <= attacker.GetVerticalExtent(true);
}

// Both angles are folded into a quarter turn, and the size shrinks linearly with the result: 45
// degrees off the axis gives half, and from 81 degrees on the floor of a tenth holds.
float ZVUUGetExtentTowards(const ZVComplexUnit& unit, const ZVComplexUnit& other)
{
    GE3DPoint forward;
    unit.mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), forward);
    const float facing = UMArcTan2(-forward.GetX(), forward.GetY());
    const float dx = other.mLocation.GetX() - unit.mLocation.GetX();
    const float dy = other.mLocation.GetY() - unit.mLocation.GetY();
    // The signs are the reverse of those used for the facing, so a unit straight ahead comes out
    // half a turn off. The folding below treats front and back alike and cancels this.
    const float bearing = UMArcTan2(dx, -dy);
    float angle = std::fabs(facing - bearing);
    // The first fold takes the short way round the circle, the second maps the rear half onto the
    // front. They work only in this order.
    if (angle > kPi) angle = 2.0f * kPi - angle;
    if (angle > kHalfPi) angle = kPi - angle;
    float factor = 1.0f - angle * 2.0f / kPi;
    if (factor <= 0.1f) factor = 0.1f;
    return Size(unit.GetClass()) * factor;
}

void ZVUUBuildProjectileFlightPath(const ZVComplexUnit& projectile, std::vector<GE3DPoint>& points)
{
    const GE3DPoint launch = projectile.mProjectileStart;
    GE3DPoint target(0.0f, 0.0f, 0.0f);
    if (const ZVUnitGoal* goal = projectile.GetCurrentGoal(); goal != nullptr && goal->GetType() == kzvGoalAttackGround)
        goal->GetTargetPoint(target);
    // Each bend drops by a share of this height. For a drop of 10 onto height 0 the points lie at
    // 10, 9.5, 7, 2.5, 0.5 and -0.5.
    const float h = launch.GetZ() - target.GetZ();
    const float a = projectile.mOrientation.GetYaw();
    GE3DPoint p1(Cos(a) * 3.0f, Sin(a) * 3.0f, -0.05f * h);
    const uint32_t id = projectile.GetID();
    // The id alone sets the bend, in steps of 9 degrees from 0 to 72, so the same projectile gets
    // the same path each time. Id 13 is odd with k = 4: its second leg turns 36 degrees one way
    // and its third a further 90.
    const float k = float(id % 9u);
    float a2, a3;
    if ((id & 1u) != 0) {
        a2 = a - k * kHalfPi * 0.1f;
        a3 = a2 - kHalfPi;
    } else {
        a2 = a + k * kHalfPi * 0.1f;
        a3 = a2 + kHalfPi;
    }
    GE3DPoint p2(Cos(a2) * 0.75f, Sin(a2) * 1.5f, -0.25f * h);
    GE3DPoint p3(Cos(a3) * 1.5f, Sin(a3) * 0.75f, -0.45f * h);
    // The legs are offsets until here. Each is added to the point before it, so the three lines
    // must run in this order.
    p1.SetXYZ(launch.GetX() + p1.GetX(), launch.GetY() + p1.GetY(), launch.GetZ() + p1.GetZ());
    p2.SetXYZ(p1.GetX() + p2.GetX(), p1.GetY() + p2.GetY(), p1.GetZ() + p2.GetZ());
    p3.SetXYZ(p2.GetX() + p3.GetX(), p2.GetY() + p3.GetY(), p2.GetZ() + p3.GetZ());
    const GE3DPoint p4(target.GetX(), target.GetY(), p3.GetZ() - 0.2f * h);
    // The path ends half a unit below the target point. The height difference was taken earlier
    // and does not include this.
    target.SetZ(target.GetZ() - 0.5f);
    points.clear();
    points.insert(points.end(), {launch, p1, p2, p3, p4, target});
}
