/*
 * Answers the questions fighting units ask: what is in sight, where to flee, whether a shot lands,
 * which part of a target to hit and who is engaged with a unit. Units are found in two ways, by
 * walking the world's linked list outward from the unit or by reading the unit lists of nearby
 * tiles. The flee point builds on the enemies collected from tiles; the reach test joins the
 * current goal's aim point, the weapon node and the hooked reach values. The map, the simulation
 * clock and the hook tables are shared state read afresh on each call. Without a map tile lookups
 * give null, which callers treat as no tile.
 */
#include "halvenmoor/orders/ZVUUCombatHelpers.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

const RTSTile* TileAt(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    // Negative coordinates must be refused before the cast, which would wrap them to huge unsigned
    // indices.
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

// Tiles are centred on whole coordinates: 3.4 gives 3 and 3.5 gives 4. The floor matters below
// zero, where -0.6 gives -1, which TileAt refuses; a bare cast would give tile 0.
int32_t TileOf(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }

// Only the stance held by the first unit's owner counts, so the answer can differ when the
// arguments are swapped. A unit without an owner is hostile to nobody, while an owner that is no
// ZVPlayer has no stance to ask and is hostile to every other player.
bool IsHostile(const ZVComplexUnit& unit, const ZVComplexUnit& other)
{
    const RTSPlayer* a = unit.GetOwner();
    const RTSPlayer* b = other.GetOwner();
    if (a == nullptr || b == nullptr || a == b) return false;
    const auto* player = dynamic_cast<const ZVPlayer*>(a);
    return player == nullptr || player->GetStance(b->GetPlayerNumber()) != 0;
}

// The heading from one unit to another: 0 along +y, growing toward -x.
float Heading(const ZVComplexUnit& from, const ZVComplexUnit& to)
{
    const float dx = to.GetPosition3D().GetX() - from.GetPosition3D().GetX();
    const float dy = to.GetPosition3D().GetY() - from.GetPosition3D().GetY();
    return UMArcTan2(-dx, dy);
}

// The result is the squared distance, which is enough to compare two distances; take the root
// before using it as a length.
float Distance2D(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    const float dx = a.GetPosition3D().GetX() - b.GetPosition3D().GetX();
    const float dy = a.GetPosition3D().GetY() - b.GetPosition3D().GetY();
    return dx * dx + dy * dy;
}

int32_t ForcedAttackCount(const ZVComplexUnit& unit)
{
    const ZVUUTargetAroundTileHooks& hooks = ZVGetTargetAroundTileHooks();
    return hooks.mForceAttackCount != nullptr ? hooks.mForceAttackCount(unit) : 0;
}

// The world and tile lists hold base units, so each entry is narrowed here. Null comes back for a
// null entry or one without a complex unit, and callers skip it.
ZVComplexUnit* FullUnitOf(RTSUnit* entry)
{
    auto* simple = dynamic_cast<ZVUnit*>(entry);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

// The defaults are set before the hook runs, so a value the hook leaves alone keeps its default.
ZVReachValues ReachValuesOf(const ZVComplexUnit& unit)
{
    ZVReachValues v;
    if (const auto values = ZVGetReachHooks().mValues) values(unit, v);
    return v;
}

// A missing record or a scale of 0 or less counts as 1, so the fallback muzzle height never
// collapses to the ground.
float StatsScale(const ZVComplexUnit& unit)
{
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    return stats != nullptr && stats->mUnitScale > 0.0f ? stats->mUnitScale : 1.0f;
}

// What the order aims at: the target unit's position, or the ground point.
bool AimOf(const ZVComplexUnit& unit, GE3DPoint& aim, const ZVComplexUnit*& target)
{
    const ZVUnitGoal* g = unit.GetCurrentGoal();
    // Cleared first, so that for a ground attack the caller sees a null target and skips its test
    // for a moving one.
    target = nullptr;
    if (g == nullptr) return false;
    if (g->GetType() == kzvGoalAttackUnit) {
        target = g->GetWorkTarget();
        if (target == nullptr) return false;
        aim = target->GetPosition3D();
        return true;
    }
    if (g->GetType() != kzvGoalAttackGround) return false;
    g->GetTargetPoint(aim);
    return true;
}

} // namespace

bool ZVUUGetWeaponNodePosition(const ZVComplexUnit& unit, GE3DPoint& out)
{
    int32_t turret = -1;
    if (ZVUnitClass::GetClassWeaponNode(unit, out, turret)) return true;
    const float scale = StatsScale(unit);
    // The offset is in the unit's own frame, so it tilts and turns with the unit. The point is
    // filled in on this path too; the false result only tells that it is not a real weapon node.
    unit.mLocation.Apply(GE3DPoint(0.0f, 0.0f, 0.5f * scale), out);
    return false;
}

ZVReachHooks& ZVGetReachHooks()
{
    static ZVReachHooks hooks;
    return hooks;
}

float ZVUUGetAttackReachAllowance(const ZVComplexUnit& unit)
{
    // For example, speed 5, lead 2000, crew 5 under a cap of 8 and hit radius 1.7 give 1 + 2 - 0.5
    // = 2.5. The crew is halved as an integer, so 5 counts as 2, and the larger of the two crew
    // figures is used before the cap.
    const ZVReachValues v = ReachValuesOf(unit);
    uint32_t crew = std::max(v.mCrewSize, v.mCrewMembers);
    if (crew >= v.mCrewCap) crew = v.mCrewCap;
    const float excess = v.mHitRadius > 1.2f ? v.mHitRadius - 1.2f : 0.0f;
    return unit.GetMaxVelocity() * float(v.mLead) * 0.0001f + float(crew / 2) - excess;
}

bool ZVUUCanProjectileReachTarget(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    GE3DPoint aim;
    const ZVComplexUnit* target = nullptr;
    if (c == nullptr || stats == nullptr || c->mProjectileClass == nullptr || !AimOf(unit, aim, target)) return false;
    GE3DPoint launch;
    ZVUUGetWeaponNodePosition(unit, launch);
    const ZVReachValues values = ReachValuesOf(unit);

    // The tolerance t starts as the hit radius. Against a moving target a radius above 0.5 is
    // halved when the crew cap is 1, so 0.8 becomes 0.4, while against a standing target or the
    // ground it stays 0.8. A radius of 0 becomes 0.25, since an exact hit would hardly ever be
    // met.
    float t = values.mHitRadius;
    if (target != nullptr && std::fabs(target->mVelocity) > 0.0001f && t > 0.5f && values.mCrewCap == 1)
        t *= 0.5f;
    else if (t == 0.0f)
        t = 0.25f;

    GE3DPoint d;
    unit.mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), d);
    // A unit facing upward is treated as firing level; only a downward tilt enters the flight.
    const float dz = std::min(d.GetZ(), 0.0f);
    const float g = c->mProjectileClass->mAcceleration;
    const float v = stats->mLaunchSpeed;
    // (g / 2) T^2 - dz v T + (aim z - launch z) = 0; without gravity the
    // shot has no flight to solve.
    const float a = g * 0.5f, b = -dz * v, k = aim.GetZ() - launch.GetZ();
    if (!(a != 0.0f) || !std::isfinite(a) || !std::isfinite(b)) return false;
    const float disc = b * b - 4.0f * a * k;
    // Written as a negated comparison so that a NaN is refused along with a negative discriminant,
    // which means the shot never passes the aim's height.
    if (!(disc >= 0.0f)) return false;
    const float root = std::sqrt(disc);
    // The later crossing is the landing. With gravity 10, a level shot and an aim 5 below the
    // muzzle, a = 5, b = 0 and k = -5, so the roots are 1 and -1 and the flight lasts 1.
    const float time = std::max((-b + root) / (2.0f * a), (-b - root) / (2.0f * a));
    if (c->mClassFlags.Test(411) || c->mClassFlags.Test(32)) t += ZVUUGetAttackReachAllowance(unit);

    const float yaw = UMArcTan2(-d.GetX(), d.GetY());
    // The arc cosine measures from straight down, so a quarter turn is taken off to make level 0.
    // With dz = -0.6 the pitch is about -0.64 and its cosine 0.8, the share of the speed that
    // carries the shot forward.
    const float pitch = UMArcCos(-dz) - kHalfPi;
    const float ahead = UMCosFullFunction(pitch) * time * v;
    // The engine's tables keep the flight alike on every machine.
    const float x = launch.GetX() - UMCosFullFunction(kHalfPi - yaw) * ahead;
    const float y = launch.GetY() + UMCosFullFunction(yaw) * ahead;
    const float z = launch.GetZ() + dz * time * v - g * time * time * 0.5f;
    const float ex = x - aim.GetX(), ey = y - aim.GetY(), ez = z - aim.GetZ();
    return ex * ex + ey * ey + ez * ez <= t * t;
}

bool ZVUUIsEnemyInLineOfSight(const ZVComplexUnit& unit)
{
    // The scan time is only read here; until it is reached the answer is false even with an enemy
    // beside the unit.
    if (ZVGetSimulationClock().mNowMs < unit.mCombat.mNextTargetScan) return false;
    const float sight = unit.GetLineOfSight();
    const float sight2 = sight * sight;
    // Because the list is ordered by tile x, the first entry past this column limit ends its
    // direction: nothing further along can be nearer in x. With a sight of 6 the limit is 100, so
    // an entry 10 columns away is still tested and one 11 away stops the walk. The four extra
    // columns leave room for wide units whose own tile lies beyond the sight but whose nearest
    // tile does not.
    const float columns2 = (sight + 4.0f) * (sight + 4.0f);
    const bool forced = ForcedAttackCount(unit) > 0;
    const RTSPlayer* owner = unit.GetOwner();
    auto beyond = [&](const RTSUnit& entry) {
        const float dx = float(entry.GetTileX()) - float(unit.GetTileX());
        return dx * dx > columns2;
    };
    auto counts = [&](ZVComplexUnit& c) {
        if (&c == &unit) return false;
        if (!forced && !IsHostile(unit, c)) return false;
        if (c.GetOwner() == nullptr || c.GetOwner()->GetPlayerNumber() == 0) return false;
        // A building site starts with 1 hit point, so a freshly placed one does not count as an
        // enemy here.
        if (!ZVUUIsValidTargetClass(&unit, c.GetClass()) || c.mHitPoints <= 1) return false;
        if (!ZVUUIsUnitVisibleToPlayer(c, owner, 1)) return false;
        int32_t x = 0, y = 0;
        // The tile distance is compared with the squared sight, so both sides must stay squared.
        return float(unit.GetDistanceToUnit(c, x, y)) <= sight2;
    };
    RTSUnit* forward = unit.GetNextInWorld();
    RTSUnit* backward = unit.GetPreviousInWorld();
    while (forward != nullptr || backward != nullptr) {
        if (forward != nullptr) {
            if (beyond(*forward)) {
                forward = nullptr;
            } else {
                if (ZVComplexUnit* c = FullUnitOf(forward); c != nullptr && counts(*c)) return true;
                forward = forward->GetNextInWorld();
            }
        }
        if (backward != nullptr) {
            if (beyond(*backward)) {
                backward = nullptr;
            } else {
                if (ZVComplexUnit* c = FullUnitOf(backward); c != nullptr && counts(*c)) return true;
                backward = backward->GetPreviousInWorld();
            }
        }
    }
    return false;
}

void ZVUUCollectEnemiesInSight(const ZVComplexUnit& unit, std::vector<ZVComplexUnit*>& out)
{
    out.clear();
    const float sight = unit.GetLineOfSight();
    if (!(sight > 0.0f)) return;
    const float x = unit.GetPosition3D().GetX(), y = unit.GetPosition3D().GetY();
    ZVTileList tiles;
    // The search is one tile wider than the sight because a unit's position can lie off its tile's
    // centre; the exact circle is tested below.
    ZVUUCollectTilesInRadius(x, y, sight + 1.0f, tiles);
    for (const ZVTilePoint& t : tiles) {
        const RTSTile* tile = TileAt(t.x, t.y);
        if (tile == nullptr) continue;
        for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
            auto* simple = dynamic_cast<ZVUnit*>(node->mUnit);
            ZVComplexUnit* u = simple != nullptr ? simple->GetComplexUnit() : nullptr;
            if (u == nullptr || u->mHitPoints <= 0 || !IsHostile(unit, *u)) continue;
            // A unit can be listed on more than one tile, and a duplicate would show up as a gap
            // of zero width between headings in ZVUUFindFleePoint.
            if (std::find(out.begin(), out.end(), u) != out.end()) continue;
            const float dx = u->GetPosition3D().GetX() - x, dy = u->GetPosition3D().GetY() - y;
            if (dx * dx + dy * dy <= sight * sight) out.push_back(u);
        }
    }
}

bool ZVUUFindFleePoint(const ZVComplexUnit& unit, float& outX, float& outY)
{
    std::vector<ZVComplexUnit*> enemies;
    ZVUUCollectEnemiesInSight(unit, enemies);
    if (enemies.empty()) return false;
    const float r = std::floor(unit.GetLineOfSight() + 0.5f);
    if (enemies.size() >= 2) {
        // A stable sort keeps enemies with equal headings in tile order, so the same situation
        // gives the same flee point.
        ZVStableMergeSort(enemies, [&unit](const ZVComplexUnit* a, const ZVComplexUnit* b) {
            return Heading(unit, *a) < Heading(unit, *b);
        });
        size_t widest = 0;
        // Starting below zero lets the first pair win even when all enemies share one heading.
        // Later pairs must be strictly wider.
        float gap = -1.0f;
        for (size_t i = 0; i + 1 < enemies.size(); ++i) {
            const float g = Heading(unit, *enemies[i + 1]) - Heading(unit, *enemies[i]);
            if (g > gap) {
                gap = g;
                widest = i;
            }
        }
        const ZVComplexUnit& a = *enemies[widest];
        const ZVComplexUnit& b = *enemies[widest + 1];
        const float heading = Heading(unit, a) + gap * 0.5f;
        const float ax = a.GetPosition3D().GetX(), ay = a.GetPosition3D().GetY();
        const float bx = b.GetPosition3D().GetX(), by = b.GetPosition3D().GetY();
        if (ax != bx || ay != by) {
            const float mx = (ax + bx) * 0.5f, my = (ay + by) * 0.5f;
            const float d2 = (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
            const float r2 = (r + 1.0f) * (r + 1.0f);
            float x = mx, y = my;
            // Enemies closer together than the rounded sight plus 1 leave no room between them, so
            // the point is pushed out along the middle heading. From a unit at (0, 0) with sight 9
            // and enemies at (3, 4) and (-3, 4), the midpoint is (0, 4), d2 is 36, r2 is 100, and
            // the push of 8 gives (0, 12).
            if (d2 < r2) {
                const float push = std::sqrt(r2 - d2);
                x = mx - push * std::sin(heading);
                y = my + push * std::cos(heading);
            }
            // A point off the map is not final; control falls through to the single step below.
            if (TileAt(TileOf(x), TileOf(y)) != nullptr) {
                outX = x;
                outY = y;
                return true;
            }
        }
    }
    // A step straight away from the first enemy.
    const ZVComplexUnit& first = *enemies.front();
    const int32_t toward = ZVUUGetDirectionCode(unit.GetTileX(), unit.GetTileY(), first.GetTileX(), first.GetTileY());
    const int32_t away = ZVUURotateDirection(toward, 4, true);
    const float sight = unit.GetLineOfSight();
    // Half the sight, rounded: a sight of 9 gives 5 steps.
    const int32_t n = int32_t(std::floor((sight > 0.0f ? sight * 0.5f : 1.0f) + 0.5f));
    float x = 0, y = 0;
    ZVUUStepWorldPoint(float(unit.GetTileX()), float(unit.GetTileY()), x, y, away, n);
    // The point is written even when the result is false, so callers must test the result before
    // using it.
    outX = x;
    outY = y;
    return TileAt(TileOf(x), TileOf(y)) != nullptr;
}

ZVComplexUnit* ZVUUChooseTargetPart(const ZVComplexUnit& attacker, ZVComplexUnit& target)
{
    std::vector<const ZVComplexUnit*> seen{&target};
    ZVComplexUnit* part = &target;
    // Goes down the child links to the last part, remembering visited parts so that a loop ends
    // the descent. The list is then cleared, because the climb back passes the same parts.
    while (ZVComplexUnit* next = part->mLinkedChild.Get()) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) break;
        seen.push_back(next);
        part = next;
    }
    seen.clear();
    ZVComplexUnit* best = nullptr;
    float bestDistance = 0.0f;
    for (; part != nullptr; part = part->mLinkedParent.Get()) {
        if (std::find(seen.begin(), seen.end(), part) != seen.end()) break;
        seen.push_back(part);
        // A dead part is skipped as a candidate, but the climb goes on through it to its parents.
        if (part->mHitPoints <= 0) continue;
        // A part its class keeps from attacks and work (an open gate's
        // door) is passed over.
        const ZVUUTargetAroundTileHooks& hooks = ZVGetTargetAroundTileHooks();
        if (hooks.mIsUntargetablePart != nullptr && part->GetClass() != nullptr &&
            hooks.mIsUntargetablePart(*part->GetClass(), *part))
            continue;
        const float d = Distance2D(*part, attacker);
        if (best == nullptr || d < bestDistance) {
            best = part;
            bestDistance = d;
        }
    }
    return best;
}

ZVComplexUnit* ZVUUFindNearestEngagedUnit(ZVComplexUnit& unit)
{
    auto isShot = [](const ZVComplexUnit& u) { return u.GetClass() != nullptr && u.GetClass()->mIsProjectileKind != 0; };
    // A valid recorded attacker is returned at once, without comparing distances, which also
    // spares the walk over the whole list.
    if (ZVComplexUnit* attacker = unit.GetValidAttacker(); attacker != nullptr && !isShot(*attacker)) return attacker;
    ZVComplexUnit* best = nullptr;
    int64_t bestDistance = 0;
    auto consider = [&](RTSUnit* entry) {
        ZVComplexUnit* x = FullUnitOf(entry);
        if (x == nullptr || x == &unit || isShot(*x)) return;
        const ZVUnitGoal* goal = x->GetCurrentGoal();
        if (goal == nullptr || (goal->GetType() != kzvGoalAttackUnit && goal->GetType() != kzvGoalGather) ||
            goal->GetWorkTarget() != &unit)
            return;
        int32_t tx = 0, ty = 0;
        const int64_t d = unit.GetDistanceToUnit(*x, tx, ty);
        if (best == nullptr || d < bestDistance) {
            best = x;
            bestDistance = d;
        }
    };
    RTSUnit* forward = unit.GetNextInWorld();
    RTSUnit* backward = unit.GetPreviousInWorld();
    // Unlike the enemy search, this walk has no column limit, so without a recorded attacker each
    // call visits every unit in the list. Forward goes first in each round and therefore wins a
    // tie at equal distance.
    while (forward != nullptr || backward != nullptr) {
        if (forward != nullptr) {
            consider(forward);
            forward = forward->GetNextInWorld();
        }
        if (backward != nullptr) {
            consider(backward);
            backward = backward->GetPreviousInWorld();
        }
    }
    return best;
}

bool ZVUUCanUnitMoveOntoTile(int32_t x, int32_t y, const ZVComplexUnit& unit)
{
    if (!ZVUUCanUnitEnterTile(x, y, &unit)) return false;
    const RTSTile* tile = TileAt(x, y);
    if (tile == nullptr) return false;
    constexpr int32_t kIdle = 5000;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        const ZVComplexUnit* other = FullUnitOf(node->mUnit);
        if (other == nullptr || other == &unit || other->GetClass() == nullptr) continue;
        if (other->GetClass()->GetRadius() < 1.0f) continue;
        // The null test keeps two units without any group from passing as members of the same one.
        if (unit.GetActiveGroup() != nullptr && other->GetActiveGroup() == unit.GetActiveGroup()) continue;
        if (other->GetStateCode() == kIdle || other->IsAttackingInPlace()) return false;
    }
    return true;
}

bool ZVUUGetAreaEffectZoneRect(const RTSPlayer* player, const ZVComplexUnit& unit, int32_t (&out)[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    bool found = false;
    // Runs from the newest entry to the oldest and overwrites the result on each match, so the
    // lowest index wins; stopping at the first match would give a different zone.
    for (size_t i = unit.mZonesAffectedBy.size(); i-- > 0;) {
        const auto* zone = dynamic_cast<const ZVZoneAreaEffect*>(unit.mZonesAffectedBy[i]);
        if (zone == nullptr || zone->GetSourceUnit() == nullptr || zone->GetSourceUnit()->GetOwner() != player)
            continue;
        const ZVTileRectangle shape = zone->GetTileRectangle();
        // The corners may come in either order. Left 7, right 3, top 2 and bottom 9 give 3, 9, 7,
        // 2.
        out[0] = std::min(shape.left, shape.right);
        out[2] = std::max(shape.left, shape.right);
        out[1] = std::max(shape.top, shape.bottom);
        out[3] = std::min(shape.top, shape.bottom);
        found = true;
    }
    return found;
}
