/*
 * Carries out attacks on a unit and on a point of the ground. The unit's state handling asks
 * GetConditionTest for a plain function by condition code, and that function casts the goal back
 * to its type and judges unit and target; PerformState acts on the state the unit is in, and
 * GetDestination decides where it should go. An attack on a unit holds counted references to its
 * target and adds to combat counts shared by all attacks of a player, so what CountFor adds
 * Uncount must give back. Registration at start-up also hands the move goals their hooks into the
 * attack.
 */
#include "halvenmoor/orders/ZVUGAttackUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "corvane/util/UWideString.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The checksums add raw bit patterns, so two positions that differ only in the last bit of a float
// still give different sums. The copy through memcpy is the defined way to read those bits.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

void AppendText(UWideString& text, const char* line) { text = text + line; }

std::map<const RTSPlayer*, ZVCombatCounts>& Counts()
{
    // Built at the first call, so code run by static initialisers elsewhere can use it whatever
    // the order of initialisation.
    static std::map<const RTSPlayer*, ZVCombatCounts> counts;
    return counts;
}

void RecordDestination(ZVComplexUnit* unit, const GE3DPoint& point)
{
    if (unit == nullptr) return;
    // Only an active group keeps destinations for its members. For a unit in no group, or in
    // another kind, the cast gives null and nothing is recorded.
    if (auto* group = dynamic_cast<ZVActiveGroup*>(unit->GetActiveGroup())) group->SetMemberDestination(*unit, point);
}

float SquaredDistance(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    float ax = 0, ay = 0, bx = 0, by = 0;
    a.GetPosition2D(ax, ay);
    b.GetPosition2D(bx, by);
    // Left squared to save the root, so callers must compare it with a squared range or sight.
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

bool InRangeOfPoint(const ZVComplexUnit& unit, const GE3DPoint& p)
{
    float x = 0, y = 0;
    unit.GetPosition2D(x, y);
    const float range = unit.GetRange();
    // The aimed-at point is rounded to the nearest whole coordinate while the unit's position is
    // taken as it is: a point at x 12.6 is measured from 13, one at 12.4 from 12.
    const float dx = x - std::floor(p.GetX() + 0.5f), dy = y - std::floor(p.GetY() + 0.5f);
    return dx * dx + dy * dy <= range * range;
}

ZVReloadCounterReader gReloadCounter = nullptr;
// Without an installed reader the counter reads 0, which the attack on the ground takes as ready
// to fire.
int32_t ReloadCounter(const ZVComplexUnit& unit) { return gReloadCounter != nullptr ? gReloadCounter(unit) : 0; }

// Gives null for a null goal and for a goal of another type, and the conditions below rely on that
// instead of checking the type themselves.
ZVUGAttackUnit* AttackOf(ZVUnitGoal* goal) { return dynamic_cast<ZVUGAttackUnit*>(goal); }

// ---- attack-ground conditions ----

bool GroundReady(ZVComplexUnit* unit, ZVUnitGoal*) { return unit != nullptr && ReloadCounter(*unit) <= 0; }
bool Ranged(ZVComplexUnit* unit, ZVUnitGoal*) { return unit != nullptr && unit->GetRange() > 1.0f; }
bool Melee(ZVComplexUnit* unit, ZVUnitGoal*) { return unit != nullptr && unit->GetRange() <= 1.0f; }
bool LocationInRange(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    GE3DPoint p(0, 0, 0);
    if (unit == nullptr || goal == nullptr) return false;
    goal->GetTargetPoint(p);
    return InRangeOfPoint(*unit, p);
}
bool ArrivedAtLocation(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    if (unit == nullptr || goal == nullptr) return false;
    GE3DPoint p(0, 0, 0);
    goal->GetTargetPoint(p);
    const GE3DPoint& at = unit->GetPosition3D();
    const float dx = at.GetX() - p.GetX(), dy = at.GetY() - p.GetY(), dz = at.GetZ() - p.GetZ();
    // The limit applies to the squared distance over all three axes, so 0.05 means within about
    // 0.22 of the point, with height counted in.
    return dx * dx + dy * dy + dz * dz < 0.05f;
}

// ---- attack-unit conditions ----

bool TargetDestroyed(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    // Having no target counts as destroyed, so an attack that has lost its unit ends instead of
    // waiting.
    if (t == nullptr) return true;
    // A target that still has hit points but no tile is treated as destroyed as well.
    return t->mHitPoints < 1 || t->GetTileX() == krtsNoTile;
}
bool TargetInRange(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGAttackUnit* a = AttackOf(goal);
    ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    return unit != nullptr && t != nullptr && unit->IsInAttackRange(*t, false);
}
bool TargetNotOnMap(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    // A target held inside another unit is off the map too, whatever tile it reports.
    return t == nullptr || t->GetTileX() == krtsNoTile || t->mHolder.Get() != nullptr;
}
bool TargetLeftSight(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    if (unit == nullptr || t == nullptr) return true;
    const float sight = unit->GetLineOfSight();
    // When the unit sees at least as far as it shoots, its own sight decides: with a sight of 8, a
    // target is lost once the squared distance exceeds 64. A unit that shoots farther than it sees
    // depends on the visibility service instead, and without that service its target never leaves
    // sight.
    if (unit->GetRange() <= sight) return SquaredDistance(*unit, *t) > sight * sight;
    const ZVTargetSearchServices& s = ZVGetTargetSearchServices();
    return s.mIsVisible != nullptr && !s.mIsVisible(*unit, *t);
}
bool UnitReady(ZVComplexUnit* unit, ZVUnitGoal*)
{
    if (unit == nullptr) return false;
    const ZVUnitClassUpgrade* stats = unit->GetStats();
    const int32_t reload = stats != nullptr ? stats->mReloadTime : 0;
    return ReloadCounter(*unit) >= reload;
}
bool TargetMoved(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    if (t == nullptr) return false;
    // The stored tile is the one noted when the target was set or GetDestination last ran, so this
    // asks whether the target has left its tile since the last course was worked out.
    return t->GetTileX() != a->mLastTargetTileX || t->GetTileY() != a->mLastTargetTileY;
}
// The unit is turned toward its target: by the class's facing test, within
// its firing arch when wide.
bool FacesTarget(ZVComplexUnit* unit, ZVUnitGoal* goal, bool wide)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    return unit != nullptr && t != nullptr && unit->GetClass() != nullptr &&
           unit->GetClass()->IsFacingUnit(*unit, *t, wide);
}
bool FacingTarget(ZVComplexUnit* unit, ZVUnitGoal* goal) { return FacesTarget(unit, goal, false); }
bool TargetInsideFiringArch(ZVComplexUnit* unit, ZVUnitGoal* goal) { return FacesTarget(unit, goal, true); }
bool TargetMoving(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    // Movement alone is not enough: a moving target that is still inside the firing arch does not
    // count here.
    return t != nullptr && t->mVelocity > 0.0f && !FacesTarget(unit, goal, true);
}
bool TargetIsBuilding(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    return t != nullptr && t->GetClass() != nullptr && t->GetClass()->mCategory == 3;
}
// A target that fights only at arm's length and cannot move.
bool TargetIsNotDefensiveBuilding(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    return t != nullptr && ZVUUIsMeleeUnit(*t) && t->GetMaxVelocity() == 0.0f;
}
bool EnemyInSight(ZVComplexUnit* unit, ZVUnitGoal*) { return unit != nullptr && ZVUUIsEnemyInLineOfSight(*unit); }
bool TargetStayed(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    // This is more than the negation of TargetMoved, which is also false when there is no target;
    // a missing target must not pass as one that stayed.
    return a != nullptr && a->GetTarget() != nullptr && !TargetMoved(unit, goal);
}
bool CeaseFire(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVUGAttackUnit* a = AttackOf(goal);
    const ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    if (unit == nullptr || t == nullptr) return true;
    const ZVTargetSearchServices& s = ZVGetTargetSearchServices();
    // Without a hostility service every unit of another owner is an enemy; units of the same owner
    // never are.
    const bool hostile = t->GetOwner() != unit->GetOwner() &&
                         (s.mIsHostile == nullptr || s.mIsHostile(unit->GetOwner(), t->GetOwner()));
    return !hostile;
}
bool Reachable(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGAttackUnit* a = AttackOf(goal);
    ZVComplexUnit* t = a != nullptr ? a->GetTarget() : nullptr;
    if (unit == nullptr || t == nullptr) return false;
    const ZVTargetSearchServices& s = ZVGetTargetSearchServices();
    const bool reach = s.mCanReachFiringPosition == nullptr || s.mCanReachFiringPosition(*unit, *t);
    // The retry count bounds the pursuit: 25 still passes and 26 does not. PerformState sets it
    // back to 0 when an attack starts, so only tries since the last attack are counted.
    return reach && a->GetRetryCount() < 26;
}

ZVComplexUnit* TargetOf(ZVUnitGoal* goal)
{
    ZVUGAttackUnit* a = AttackOf(goal);
    return a != nullptr ? a->GetTarget() : nullptr;
}

// A fixed-wing flyer: it cannot hover and turn in place, so it attacks in
// strafing runs and has to come round again when it overshoots.
bool IsStrafingFlyer(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && (c->mMovementDomain & kzvDomainAir) != 0 && !c->IsHelicopter();
}

// The angle (0 to pi) between the unit's forward direction and the line
// from tile (x0, y0) to tile (x1, y1); 0 when the tiles coincide.
float HeadingOffset(const ZVComplexUnit& unit, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    GEVector forward(0, 0, 0);
    // The unit's own y axis is its forward direction; its location matrix turns that axis into
    // world directions.
    unit.mLocation.Apply(GEVector(0.0f, 1.0f, 0.0f), forward);
    const float fx = forward.GetX(), fy = forward.GetY();
    const float tx = float(x1 - x0), ty = float(y1 - y0);
    const float lf = fx * fx + fy * fy, lt = tx * tx + ty * ty;
    // Written as a negated comparison so that a NaN length is caught along with 0 before the
    // division.
    if (!(lf > 0.0f) || !(lt > 0.0f)) return 0.0f;
    const float cosine = (fx * tx + fy * ty) / std::sqrt(lf * lt);
    // Rounding can push the cosine of two parallel directions slightly past 1, for which acos
    // would give NaN; hence the clamp.
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

// In radians, about 76.5 degrees. A flyer heading along y with its target straight along x is off
// by about 1.571 and so counts as turned away, unless the target lies in its firing arch.
constexpr float kStrafeTurn = 1.335177f;

float SquaredTileDistance(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    // Measured between whole tiles, not exact positions, so two units on one tile are at distance
    // 0.
    const float dx = float(a.GetTileX() - b.GetTileX()), dy = float(a.GetTileY() - b.GetTileY());
    return dx * dx + dy * dy;
}

// The in-range attack test: the unit may attack the target and has it in
// reach while the extra condition holds, or watches its health and keeps on.
bool CanHitTarget(ZVComplexUnit& unit, const ZVComplexUnit& target, bool extra)
{
    const ZVUnitClass* c = unit.GetClass();
    const bool may = (c != nullptr && c->mId == 1385) || ZVUUCanTargetClass(&unit, target.GetClass());
    // When the extra condition is false, being in reach does not help: only flag 9 lets the test
    // pass. The attack goal clears that flag on its attacker both when it is made with one and
    // when it is destroyed.
    return may && ((extra && unit.IsInAttackRange(target, false)) || unit.mFlags.Test(9));
}

bool IsKind4(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->mKind == 4; }

// The heading of a flyer is off its target by a strafing turn or more and
// the target is outside its firing arch.
bool TurnedAwayFrom(const ZVComplexUnit& unit, const ZVComplexUnit& target)
{
    // The class is used without a null check, so callers must first have asked IsStrafingFlyer,
    // which is false for a unit without a class.
    return HeadingOffset(unit, unit.GetTileX(), unit.GetTileY(), target.GetTileX(), target.GetTileY()) >= kStrafeTurn &&
           !unit.GetClass()->IsFacingUnit(unit, target, true);
}

bool ShouldReposition(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGAttackUnit* a = AttackOf(goal);
    ZVComplexUnit* t = TargetOf(goal);
    // A flyer that still has waypoints is already on its way somewhere and is not sent round
    // again.
    if (unit == nullptr || t == nullptr || !IsStrafingFlyer(*unit) || !unit->mWaypoints.empty()) return false;
    // The limit is in squared tiles: a target 2 tiles off on both axes gives 8 and is near enough,
    // one 3 tiles off on a single axis gives 9 and is not.
    if (SquaredTileDistance(*unit, *t) > 8.0f || !TurnedAwayFrom(*unit, *t)) return false;
    // A target fighting it face to face is fought where it is.
    const auto* its = dynamic_cast<const ZVUGAttackUnit*>(t->GetFrontGoal(0));
    // Both halves are needed: the target's front goal must be an attack on this very unit, and the
    // target must be turned toward it, by heading or by firing arch.
    const bool faceToFace = its != nullptr && its->GetTarget() == unit && t->GetClass() != nullptr &&
                            (HeadingOffset(*t, t->GetTileX(), t->GetTileY(), unit->GetTileX(), unit->GetTileY()) <
                                 kStrafeTurn ||
                             t->GetClass()->IsFacingUnit(*t, *unit, true));
    if (faceToFace) return false;
    // This condition has a side effect. The flag it leaves on the goal makes the next
    // GetDestination with a unit choose a point straight ahead of the flyer, and that call clears
    // it again.
    a->mReposition = 1;
    return true;
}

// The unit's player no longer sees the target (or the top of the chain of
// parts it belongs to): while it is in reach that decides; otherwise a
// target that is seen, or still stands on its tile, is not lost.
bool TargetNoLongerVisible(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVComplexUnit* t = TargetOf(goal);
    if (unit == nullptr || t == nullptr) return true;
    const ZVComplexUnit* v = t;
    // The step limit ends the climb even if the parent links should form a ring.
    for (int guard = 0; guard < 64 && v->mLinkedParent.Get() != nullptr; ++guard) v = v->mLinkedParent.Get();
    const bool seen = ZVUUIsUnitVisibleToPlayer(*v, unit->GetOwner(), 1);
    // In reach, sight alone settles it; the search of the tile further down serves only targets
    // out of reach.
    if (TargetInRange(unit, goal)) return !seen;
    if (seen) return false;
    const RTSMap* map = gWorld.GetMap();
    const int32_t x = v->GetTileX(), y = v->GetTileY();
    // Negative coordinates are ruled out before the casts, since they would turn into huge
    // unsigned values.
    const RTSTile* tile = map != nullptr && x >= 0 && y >= 0 ? map->GetTileAt((unsigned long)x, (unsigned long)y)
                                                           : nullptr;
    for (RTSTUnitList* node = tile != nullptr ? tile->GetUnitList() : nullptr; node != nullptr; node = node->mNext) {
        // The tile's list can hold entries that are not of the wanted type, for which the cast
        // gives null. A match is made on the complex unit behind an entry, not on the entry
        // itself.
        const auto* simple = dynamic_cast<const ZVUnit*>(node->mUnit);
        if (simple != nullptr && simple->GetComplexUnit() == v) return false;
    }
    return true;
}

// A melee unit stands on its target's tile or on the ring of tiles around
// the target's footprint.
bool OnTileBorderingTarget(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    if (unit == nullptr || t == nullptr || unit->GetRange() != 1.0f || t->GetClass() == nullptr) return false;
    const int32_t x = unit->GetTileX(), y = unit->GetTileY();
    if (x == t->GetTileX() && y == t->GetTileY()) return true;
    std::vector<std::pair<int32_t, int32_t>> ring;
    // A target may cover several tiles, so its class supplies the border of the whole footprint;
    // comparing with the target's own tile would miss an attacker at the far side.
    t->GetClass()->GetFootprintBorderTiles(t->GetTileX(), t->GetTileY(), ring, false);
    return std::find(ring.begin(), ring.end(), std::make_pair(x, y)) != ring.end();
}

// A wall or high ground stands in the line of a direct shot.
bool BlockedByWall(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    // A class that shoots high is never blocked here, so the line of fire is not traced for it.
    if (unit == nullptr || t == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mShootsHigh != 0)
        return false;
    ZVUnit* wall = nullptr;
    int32_t x = 0, y = 0;
    // The block that is found and its tile are dropped; only the yes or no matters to the
    // condition.
    return ZVUUFindLineOfFireBlock(*unit, *t, wall, x, y);
}

// A closed gate part the attacker should trade for the part it can hit.
bool TargetIsSpecialEnemy(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    if (t == nullptr || t->GetClass() == nullptr || t->GetClass()->mKind != 25) return false;
    if (ZVUCGate::IsPassableGatePart(*t)) return false;
    const ZVComplexUnit* top = t;
    for (int guard = 0; guard < 64 && top->mLinkedParent.Get() != nullptr; ++guard) top = top->mLinkedParent.Get();
    return top->GetStateCode() != 15001;
}

bool NotMovingToBetterStrafePosition(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVComplexUnit* t = TargetOf(goal);
    // Units that do not strafe, and flyers without waypoints, answer true, so this condition never
    // holds them up.
    if (unit == nullptr || t == nullptr || !IsStrafingFlyer(*unit) || unit->mWaypoints.empty()) return true;
    // False only for a flyer under way that has its target in range but is turned away from it:
    // that one should finish its move first.
    return !(unit->IsInAttackRange(*t, false) && TurnedAwayFrom(*unit, *t));
}

bool InGoodStrafePosition(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    if (unit == nullptr || t == nullptr || !IsStrafingFlyer(*unit)) return true;
    return !TurnedAwayFrom(*unit, *t);
}

// Too close for a good run: within 0.85 of the range (squared tiles).
bool TooCloseForStrafe(const ZVComplexUnit& unit, const ZVComplexUnit& target)
{
    const float range = unit.GetRange();
    // The factor multiplies the squared range, not the range: with a range of 10 the limit is 85
    // squared tiles, so a target nearer than about 9.2 tiles is too close.
    return SquaredTileDistance(unit, target) < 0.85f * range * range;
}
bool EnoughRangeForStrafe(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    // A unit that does not strafe has no need of a run-up and always has enough range.
    if (unit == nullptr || t == nullptr || !IsStrafingFlyer(*unit)) return true;
    return !TooCloseForStrafe(*unit, *t);
}
bool NotEnoughRangeForStrafe(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    // The exact opposite of EnoughRangeForStrafe for every input, null included, so one and only
    // one of the two holds at any moment.
    return unit != nullptr && t != nullptr && IsStrafingFlyer(*unit) && TooCloseForStrafe(*unit, *t);
}

// The range check turns a ship (kind 4) toward its target once in reach
// (the move into range asks it too: a ship stops there).
bool CheckRangeShouldFace(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    // For a unit that is not of kind 4 the extra condition is false, so range plays no part and
    // flag 9 alone can make this true.
    return unit != nullptr && t != nullptr && CanHitTarget(*unit, *t, IsKind4(*unit));
}

bool NextWaypointShouldFace(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    if (unit == nullptr || t == nullptr) return false;
    // A unit of range 1 or less needs only to be in attack range; the targeting rules and flag 9
    // are consulted just for those that reach farther.
    if (unit->GetRange() <= 1.0f) return TargetInRange(unit, goal);
    return CanHitTarget(*unit, *t, IsKind4(*unit));
}

// A melee unit on an automatic attack that bumps into enemies switches to
// the nearest of them around it; between searches it waits a third of the
// class's search interval.
bool ShouldAttackNewUnitDueToCollision(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    ZVUGAttackUnit* a = AttackOf(goal);
    ZVComplexUnit* t = TargetOf(goal);
    // An attack given by command is never switched to another unit, however many enemies stand in
    // the way.
    if (unit == nullptr || a == nullptr || t == nullptr || !unit->mFlags.Test(20) || a->IsCommanded()) return false;
    const uint32_t now = ZVGetSimulationClock().mNowMs;
    // The waiting time is shared with the unit's automatic target scan, so whatever resets that
    // field also makes this search due.
    if (now < unit->mCombat.mNextTargetScan) return false;
    if (t->GetTileX() != krtsNoTile) {
        // The search is centred on the unit's own tile with a radius argument of 1, and it is left
        // out when the present target stands on no tile.
        ZVFOFindNewTargetInMeleeRangeForCollisionAttack screen(*unit, *t);
        const bool chained = t->GetClass() != nullptr && t->GetClass()->mClassFlags.Test(26);
        if (ZVUUFindNewTargetWithScreen(screen, *a, *unit, unit->GetTileX(), unit->GetTileY(), 1, chained, false))
            return true;
    }
    const ZVUnitClass* c = unit->GetClass();
    // Reached after a search without result, and also when none was made. An interval of 900 ms
    // gives a wait of 300 ms; a negative interval, or no class, gives none.
    unit->mCombat.mNextTargetScan = now + uint32_t(std::max(0, c != nullptr ? c->mTargetScanIntervalMs : 0) / 3);
    return false;
}

// A ground unit standing still within its range of a target it cannot hit
// from there (a wall, the ground) hands over to the move into range.
bool ShouldTransferToMoveInRange(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVComplexUnit* t = TargetOf(goal);
    if (unit == nullptr || t == nullptr || unit->GetClass() == nullptr) return false;
    const uint8_t domain = unit->GetClass()->mMovementDomain;
    // A unit with waypoints is already moving, one held by another cannot walk, and one with a top
    // speed of 0 never will; none of them can use the move into range.
    if (!unit->mWaypoints.empty() || unit->mHolder.Get() != nullptr || unit->GetMaxVelocity() == 0.0f) return false;
    // The air bit rules a unit out even when it also has the land bit.
    if ((domain & kzvDomainAir) != 0 || (domain & kzvDomainLand) == 0) return false;
    const float range = unit->GetRange();
    // The second test keeps short-ranged units out: a range of 1 squares to 1 and fails, a range
    // of 2 squares to 4 and passes.
    if (SquaredDistance(*unit, *t) > range * range || range * range < 3.0f) return false;
    // Reachable also checks the retry count, so a unit that keeps failing to find a firing place
    // stops being handed over.
    return Reachable(unit, goal) && !TargetInRange(unit, goal);
}

// Only a pursuing class follows its target's own destination; none of the
// classes here pursues, so the target's course never changes the attack.
bool TargetsGoalPositionChanged(ZVComplexUnit*, ZVUnitGoal*) { return false; }

ZVComplexUnit* TargetOfGoal(const ZVUnitGoal* goal)
{
    const auto* a = dynamic_cast<const ZVUGAttackUnit*>(goal);
    return a != nullptr ? a->GetTarget() : nullptr;
}

// TargetDestroyed only reads the goal, so casting the const away changes nothing; its first
// parameter is unused and may be null.
bool TargetGone(const ZVUnitGoal* goal) { return TargetDestroyed(nullptr, const_cast<ZVUnitGoal*>(goal)); }

void TargetTile(const ZVUnitGoal* goal, int32_t& x, int32_t& y)
{
    const auto* a = dynamic_cast<const ZVUGAttackUnit*>(goal);
    // For a goal that is no attack on a unit both coordinates come out as no tile, so the caller
    // always gets a defined answer.
    x = a != nullptr ? a->mLastTargetTileX : krtsNoTile;
    y = a != nullptr ? a->mLastTargetTileY : krtsNoTile;
}

// An attack-move looks for enemies at once: its unit's next automatic
// target scan is due now.
void ResetTargetSearch(ZVComplexUnit* unit)
{
    // A scan is due once the clock has reached this time, and 0 is reached at any clock value.
    if (unit != nullptr) unit->mCombat.mNextTargetScan = 0;
}

// A unit too near what it fires at steps away from it: along the heading
// from the aimed-at tile to its own, by its size rounded up and one tile
// more, from its own tile (stepped from the aimed-at tile, a unit farther
// than that step would walk nearer, or not at all); it moves there in front
// of the attack, which takes over again once the move is done.
void StepOutOfMinimumRange(ZVComplexUnit& unit, const GE3DPoint& from)
{
    const int32_t fromX = int32_t(std::floor(from.GetX() + 0.5f)), fromY = int32_t(std::floor(from.GetY() + 0.5f));
    // The order of the arguments matters: from the aimed-at tile to the unit's tile gives the way
    // out, the other order would send the unit toward its target.
    const int32_t direction = ZVUUGetDirectionCode(fromX, fromY, unit.GetTileX(), unit.GetTileY());
    const ZVUnitClass* c = unit.GetClass();
    // A radius of 1.5 rounds up to 2 and gives a step of 3 tiles; a unit without a class steps a
    // single tile.
    const int32_t step = int32_t(std::ceil(c != nullptr ? c->GetRadius() : 0.0f)) + 1;
    int32_t x = 0, y = 0;
    ZVUUStepTile(unit.GetTileX(), unit.GetTileY(), x, y, direction, step);
    unit.AssignGoal(new ZVUGLocation(float(x), float(y), 0.0f, true, true, false, 0.0f, false, 0, false, false, false),
                    true, 0);
    // The state is set before the handler is run, so the handler acts on the new front goal within
    // this call.
    unit.SetState(int32_t(kzvStatePrepareToMove));
    unit.RunStateHandler();
}

} // namespace

// Asking for a player who has no entry creates one. The reference stays good while other players
// are added, but not past ZVResetCombatCounts, which empties the map.
ZVCombatCounts& ZVGetCombatCounts(const RTSPlayer* player) { return Counts()[player]; }
void ZVSetReloadCounterReader(ZVReloadCounterReader reader) { gReloadCounter = reader; }
void ZVResetCombatCounts() { Counts().clear(); }

// ---- attack ground ----

void ZVUGAttackGround::GetDestination(ZVComplexUnit* unit, GE3DPoint& point)
{
    // A unit already in range is given its own position as destination, so it fires from where it
    // stands instead of walking to the point.
    point = unit != nullptr && InRangeOfPoint(*unit, mPoint) ? unit->GetPosition3D() : mPoint;
    RecordDestination(unit, point);
}

bool ZVUGAttackGround::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = dynamic_cast<const ZVUGAttackGround*>(other);
    // The coordinates are compared exactly, so a point a fraction of a tile away makes a different
    // attack. The attacking unit is not part of the comparison.
    return o != nullptr && o->mPoint.GetX() == mPoint.GetX() && o->mPoint.GetY() == mPoint.GetY() &&
           o->mPoint.GetZ() == mPoint.GetZ();
}

void ZVUGAttackGround::Begin(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    unit->SetState(int32_t(kzvStateInitialAttackState));
    unit->RunStateHandler();
}

void ZVUGAttackGround::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    const int32_t state = unit->GetStateCode();
    if (state == int32_t(kzvStateMoveOutOfMinimumRange)) {
        StepOutOfMinimumRange(*unit, mPoint);
        return;
    }
    if (state != 2001 && state != 2002 && state != 2035) return;
    // The attack on the ground starts: the unit plays one of its attacks,
    // from the first frame when it already plays that kind, and its firing
    // frame throws the shot at the point; the reload counter starts full
    // (a counter still below 0 only just), so the goal waits a reload after
    // the shot.
    unit->ClearWaypoints();
    // An attack that gets under way wipes out earlier failed tries.
    SetRetryCount(0);
    if (const ZVUnitClass* c = unit->GetClass()) {
        const int32_t kind = c->ChooseAttackAnimationKind(*unit);
        unit->SetAnimation(kind, -1, 0, unit->mAnimation == kind);
    }
    const ZVUnitClassUpgrade* stats = unit->GetStats();
    // A counter of -1 becomes 1, while one of 0 or more becomes the reload time, or 0 for a unit
    // without stats.
    unit->mCombat.mReloadTimer = unit->mCombat.mReloadTimer < 0 ? 1 : stats != nullptr ? stats->mReloadTime : 0;
    unit->mCombat.mNextTargetScan = 0;
}

// The tests are plain functions that hold no state; unit and goal are passed in at each call.
// Codes not listed here are answered by the base goal.
ZVUnitGoal::ConditionTest ZVUGAttackGround::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kzvConditionReadyToFireAgain: return &GroundReady;
    case kzvConditionAttackerIsRangedUnit: return &Ranged;
    case kzvConditionLocationInWeaponRange: return &LocationInRange;
    case kzvConditionArrivedAtLocation: return &ArrivedAtLocation;
    default: return ZVUnitGoal::GetConditionTest(code);
    }
}

bool ZVUGAttackGround::CanStart(ZVComplexUnit* unit)
{
    // Only the class's attack value counts at this stage; range is left to the conditions, since a
    // unit may still have to walk closer.
    return unit != nullptr && unit->GetClass() != nullptr && unit->GetClass()->mAttack > 0;
}

// The sum is unsigned, so an overflow wraps round in a defined way and equal points always give
// equal sums.
uint32_t ZVUGAttackGround::GetChecksum() const { return Bits(mPoint.GetX()) + Bits(mPoint.GetY()) + Bits(mPoint.GetZ()); }

void ZVUGAttackGround::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "OUT OF SYNCH DUMP:  Attack Ground Location(%6.6f, %6.6f, %6.6f)\n", double(mPoint.GetX()),
                 double(mPoint.GetY()), double(mPoint.GetZ()));
}

void ZVUGAttackGround::AppendShortDescription(UWideString& text) const
{
    char line[96];
    std::snprintf(line, sizeof line, " attack grnd %.2f,%.2f:", double(mPoint.GetX()), double(mPoint.GetY()));
    AppendText(text, line);
}

void ZVUGAttackGround::AppendDescription(UWideString& text) const
{
    char line[96];
    std::snprintf(line, sizeof line, "Attack Ground %.2f,%.2f\n", double(mPoint.GetX()), double(mPoint.GetY()));
    AppendText(text, line);
}

long ZVUGAttackGround::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    if (const long result = ZVUnitGoal::VisitFields(a, major, minor); result != 0) return result;
    // Reading and writing share this code: the values pass through locals, which the archive fills
    // on a load and leaves as they are on a save. The order of the three calls is the saved
    // layout.
    float x = mPoint.GetX(), y = mPoint.GetY(), z = mPoint.GetZ();
    a.F32("Point X", x);
    a.F32("Point Y", y);
    a.F32("Point Z", z);
    mPoint.SetXYZ(x, y, z);
    return a.Result();
}

// ---- attack unit ----

ZVComplexUnit* ZVGetGoalTargetUnit(const ZVUnitGoal* goal)
{
    if (goal == nullptr) return nullptr;
    // An attack is asked for its target directly; any other goal answers through its work target.
    if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(goal)) return attack->GetTarget();
    return goal->GetWorkTarget();
}

// Used for loading: the goal begins without target, attacker or counts. VisitFields then brings in
// the ids, and ResolveUnitReferences turns them into units and does the counting.
ZVUGAttackUnit::ZVUGAttackUnit() : ZVUnitGoal(kzvGoalAttackUnit, false) {}

// The target is held by a counted reference, the attacker by a bare pointer. ReplaceUnit must
// therefore be told when the attacker is exchanged, or the destructor would touch a unit that is
// gone.
ZVUGAttackUnit::ZVUGAttackUnit(ZVComplexUnit* attacker, ZVComplexUnit* target, bool commanded)
    : ZVUnitGoal(kzvGoalAttackUnit, commanded), mAttacker(attacker)
{
    if (target != nullptr && target->GetIsValid()) {
        mTarget = target;
        mTarget->Reference();
        mLastTargetTileX = target->GetTileX();
        mLastTargetTileY = target->GetTileY();
        // The front goal of the target tells where the target itself is heading; a target without
        // goals leaves the member at its initial value.
        if (const ZVUnitGoal* front = target->GetFrontGoal(0)) front->GetTargetPoint(mTargetDestination);
        mDestination = GE3DPoint(float(target->GetTileX()), float(target->GetTileY()), 0.0f);
    }
    // An attack made on no unit in the game is dropped at the next look.
    if (mTarget == nullptr) CountUnitLetGo();
    // Has to follow the taking of the target, because CountFor does nothing while there is none.
    CountFor(attacker);
    if (attacker != nullptr) attacker->mFlags.Clear(9);
}

ZVUGAttackUnit::~ZVUGAttackUnit()
{
    // The counted unit has a reference of its own, apart from the one released below, since the
    // two may be different units after SetTarget.
    Uncount();
    if (mAttacker != nullptr) mAttacker->mFlags.Clear(9);
    if (mTarget != nullptr) mTarget->ReleaseReference();
    mTarget = nullptr;
}

void ZVUGAttackUnit::CountFor(ZVComplexUnit* attacker)
{
    if (attacker == nullptr || mTarget == nullptr) return;
    mTarget->mAttackerCount += 1;
    // Remembering the unit that was counted lets Uncount lower the right attacker count even if
    // the goal has been given another target in the meantime.
    mCountedTarget = mTarget;
    mCountedTarget->Reference();
    const ZVUnitClass* tc = mTarget->GetClass();
    // A target of this category still gets its attacker count raised, but does not bring the
    // attacker's owner into combat.
    if (tc != nullptr && tc->mCategory == 17) return;
    mCountedPlayer = attacker->GetOwner();
    ZVCombatCounts& counts = Counts()[mCountedPlayer];
    // Only the step from 0 to 1 changes the combat state: a player's first attack sets it to 2,
    // and a second one raises the count and leaves the state alone.
    if (counts.mAttackGoals++ == 0) counts.mCombatState = 2;
}

void ZVUGAttackUnit::Uncount()
{
    if (mCountedTarget != nullptr) {
        // The check keeps the count from falling below 0 if it was set back elsewhere.
        if (mCountedTarget->mAttackerCount > 0) mCountedTarget->mAttackerCount -= 1;
        mCountedTarget->ReleaseReference();
        mCountedTarget = nullptr;
    }
    if (mCountedPlayer != nullptr) {
        ZVCombatCounts& counts = Counts()[mCountedPlayer];
        // The last attack to go sets the state to 1. With two running, the first to end lowers the
        // count to 1 and changes nothing else.
        if (counts.mAttackGoals > 0 && --counts.mAttackGoals == 0) counts.mCombatState = 1;
        // Clearing both remembered pointers makes a second call harmless and lets SetUnit count
        // the goal anew.
        mCountedPlayer = nullptr;
    }
}

void ZVUGAttackUnit::SetUnit(ZVComplexUnit* unit)
{
    mAttacker = unit;
    // A goal that is already counted only takes over the new attacker. Counting it again would
    // raise numbers that Uncount lowers just once.
    if (mCountedTarget == nullptr && mCountedPlayer == nullptr) CountFor(unit);
}

ZVUnitGoal* ZVUGAttackUnit::Clone() const
{
    // Goes through the constructor and not a memberwise copy, so that the copy takes its own
    // references and counts; copied pointers would be released twice. The retry count and the
    // reposition flag are not carried over.
    auto* copy = new ZVUGAttackUnit(mAttacker, mTarget, IsCommanded());
    copy->mIsMarkedTarget = mIsMarkedTarget;
    return copy;
}

void ZVUGAttackUnit::SetTarget(ZVComplexUnit* target)
{
    // The new target is referenced before the old one is released. If both are the same unit and
    // this goal holds the last reference, the other order would destroy it in between.
    if (target != nullptr) target->Reference();
    if (mTarget != nullptr) mTarget->ReleaseReference();
    const bool hadTarget = mTarget != nullptr;
    mTarget = target;
    if (mTarget == nullptr) {
        // Reported only when a target is really given up; setting null on a goal that had none
        // changes no count.
        if (hadTarget) CountUnitLetGo();
        mLastTargetTileX = mLastTargetTileY = krtsNoTile;
        return;
    }
    mLastTargetTileX = mTarget->GetTileX();
    mLastTargetTileY = mTarget->GetTileY();
    if (const ZVUnitGoal* front = mTarget->GetFrontGoal(0)) front->GetTargetPoint(mTargetDestination);
}

void ZVUGAttackUnit::GetDestination(ZVComplexUnit* unit, GE3DPoint& point)
{
    // Without a target the last stored destination is handed back, and nothing is recorded with
    // the group.
    if (mTarget == nullptr) {
        point = mDestination;
        return;
    }
    if (mReposition != 0 && unit != nullptr) {
        // Cleared at once, so one request to come round again yields one such point.
        mReposition = 0;
        // A flyer with a range of 6 is sent 8.5 ahead along its present heading, past the target,
        // which leaves it room to turn for another run.
        const float range = unit->GetRange() + 2.5f;
        unit->mLocation.Apply(GE3DPoint(0.0f, range, 0.0f), point);
        const RTSMap* map = gWorld.GetMap();
        // The negated comparisons also catch NaN, and they come before the casts because a
        // negative float has no defined unsigned value. A point off the map is replaced by the
        // target's position.
        if (map == nullptr || !(point.GetX() >= 0.0f) || !(point.GetY() >= 0.0f) ||
            map->GetTileAt(static_cast<unsigned long>(point.GetX()), static_cast<unsigned long>(point.GetY())) ==
                nullptr)
            point = mTarget->GetPosition3D();
    } else if (unit == nullptr) {
        point = mTarget->GetPosition3D();
    } else if (mTarget->mVelocity > 0.0f) {
        // A moving target is met on its course; a standing one is
        // approached to a place the attacker reaches it from.
        point = mTarget->GetPosition3D();
        // The point goes in holding the target's position, which the call starts from.
        ZVUUComputeInterceptPoint(unit, mTarget, point, false);
    } else {
        point = mTarget->GetPosition3D();
        ZVUUComputeAttackApproachPoint(*unit, *mTarget, point);
    }
    SetCurrentDestination(point);
    // Noting the tile here is what lets TargetMoved tell later whether this course is out of date.
    mLastTargetTileX = mTarget->GetTileX();
    mLastTargetTileY = mTarget->GetTileY();
    RecordDestination(unit, point);
}

void ZVUGAttackUnit::SetRetryCount(uint32_t count)
{
    mRetryCount = count;
    // Only a reset to 0 clears the number of target searches too; counting a further retry leaves
    // it alone.
    if (count == 0) mTargetSearchCount = 0;
}

bool ZVUGAttackUnit::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = dynamic_cast<const ZVUGAttackUnit*>(other);
    // Whether the attack was commanded is not compared, so an automatic and an ordered attack by
    // one unit on the same target count as the same.
    return o != nullptr && o->mAttacker == mAttacker && o->mTarget == mTarget;
}

void ZVUGAttackUnit::Begin(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    unit->SetState(int32_t(kzvStateInitialAttackState));
    unit->RunStateHandler();
}

void ZVUGAttackUnit::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    if (unit->GetStateCode() == int32_t(kzvStateMoveOutOfMinimumRange)) {
        // The unit steps away from where the target stands now; with no target it stays put.
        if (mTarget != nullptr) StepOutOfMinimumRange(*unit, mTarget->GetPosition3D());
        return;
    }
    if (unit->GetStateCode() == 2001 || unit->GetStateCode() == 2012) unit->ClearWaypoints();
    if (unit->GetStateCode() != 2001) return;
    // Gives the unit its full allowance of tries in Reachable again.
    SetRetryCount(0);
    // The attack starts: the unit plays one of its attacks (the second or
    // finishing attack when they apply, else one drawn from its
    // descriptor's), from the first frame when it already plays that kind,
    // and its firing frame fires the shot; the reload counter starts full,
    // so the goal waits a reload after the shot.
    if (const ZVUnitClass* c = unit->GetClass()) {
        const int32_t kind = c->ChooseAttackAnimationKind(*unit);
        unit->SetAnimation(kind, -1, 0, unit->mAnimation == kind);
    }
    const ZVUnitClassUpgrade* stats = unit->GetStats();
    unit->mCombat.mReloadTimer = stats != nullptr ? stats->mReloadTime : 0;
    // Makes the next automatic scan due immediately, so the unit can react to other enemies once
    // the attack has begun.
    unit->mCombat.mNextTargetScan = 0;
}

ZVUnitGoal::ConditionTest ZVUGAttackUnit::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kzvConditionEnemyUnitDestroyed: return &TargetDestroyed;
    case kzvConditionUnitInWeaponRange: return &TargetInRange;
    case kzvConditionUnitNotOnMap: return &TargetNotOnMap;
    case kzvConditionEnemyUnitLeftLOS: return &TargetLeftSight;
    case kzvConditionReadyToFireAgain: return &UnitReady;
    case kzvConditionAttackerIsRangedUnit: return &Ranged;
    case kzvConditionEnemyUnitMoved: return &TargetMoved;
    case kzvConditionCeaseFire: return &CeaseFire;
    case kzvConditionEnemyUnitHasNotMovedOneTile: return &TargetStayed;
    case kzvConditionAttackerIsMeleeUnit: return &Melee;
    case kzvConditionEnemyUnitReachable: return &Reachable;
    case kzvConditionEnemyUnitMoving: return &TargetMoving;
    case kzvConditionFacingEnemyUnit: return &FacingTarget;
    case kzvConditionEnemyUnitInsideFiringArch: return &TargetInsideFiringArch;
    case kzvConditionEnemyIsBuilding: return &TargetIsBuilding;
    case kzvConditionTargetIsNotDefensiveBuilding: return &TargetIsNotDefensiveBuilding;
    case kzvConditionEnemyUnitInLOS: return &EnemyInSight;
    case kzvConditionShouldRepositionForCombat: return &ShouldReposition;
    case kzvConditionEnemyUnitNoLongerVisible: return &TargetNoLongerVisible;
    case kzvConditionUnitOnTileBorderingTarget: return &OnTileBorderingTarget;
    case kzvConditionBlockedByWall: return &BlockedByWall;
    case kzvConditionTargetIsSpecialEnemy: return &TargetIsSpecialEnemy;
    case kzvConditionIsNotMovingToBetterStrafePosition: return &NotMovingToBetterStrafePosition;
    case kzvConditionIsInGoodStrafePosition: return &InGoodStrafePosition;
    case kzvConditionHasEnoughRangeForGoodStrafeAttack: return &EnoughRangeForStrafe;
    case kzvConditionHasNotEnoughRangeForGoodStrafeAttack: return &NotEnoughRangeForStrafe;
    case kzvConditionCheckRangeShouldFaceEnemyUnit: return &CheckRangeShouldFace;
    case kzvConditionNextWaypointShouldFaceEnemyUnit: return &NextWaypointShouldFace;
    case kzvConditionShouldAttackNewUnitDueToCollision: return &ShouldAttackNewUnitDueToCollision;
    case kzvConditionShouldTransferToMoveInRangeGoal: return &ShouldTransferToMoveInRange;
    case kzvConditionTargetsCurrentGoalPositionHasChanged: return &TargetsGoalPositionChanged;
    default: return ZVUnitGoal::GetConditionTest(code);
    }
}

void ZVUGAttackUnit::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool)
{
    if (oldUnit == nullptr) return;
    if (oldUnit == mAttacker) {
        mAttacker = newUnit;
    } else if (oldUnit == mTarget) {
        // Goes through SetTarget to keep the references right. A null replacement leaves the goal
        // without a target, which TargetDestroyed reports at its next test.
        SetTarget(newUnit);
    }
}

bool ZVUGAttackUnit::CanStart(ZVComplexUnit* unit)
{
    if (unit == nullptr || mTarget == nullptr) return false;
    if (mTarget->GetOwner() == unit->GetOwner()) return false;
    const ZVTargetSearchServices& s = ZVGetTargetSearchServices();
    // Hostility and the hit factor are both optional services; where one is not installed, its
    // test is passed.
    if (s.mIsHostile != nullptr && !s.mIsHostile(unit->GetOwner(), mTarget->GetOwner())) return false;
    // A factor of 0 means the unit could never hit this target, so the attack is refused before
    // any walking is done.
    return s.mToHitFactor == nullptr || s.mToHitFactor(*unit, *mTarget) > 0.0f;
}

long ZVUGAttackUnit::ResolveUnitReferences(uint32_t major, uint32_t minor)
{
    ZVUnitGoal::ResolveUnitReferences(major, minor);
    // The saved ids can be turned into units only now, through the installed lookup; until then
    // the goal has no pointers.
    const auto find = ZVGetGroupPathServices().mFindUnit;
    ZVComplexUnit* target =
        mSavedTargetId != 0xFFFFFFFF && find != nullptr ? find(mSavedTargetId) : nullptr;
    if (target == nullptr) {
        // With the attacker cleared, the destructor leaves the flags of that unit alone when the
        // failed goal is thrown away.
        mAttacker = nullptr;
        return 3;
    }
    // SetTarget overwrites the tile with the target's present one, so the saved tile is kept aside
    // and put back, and TargetMoved goes on from where the saved game was. A saved tile of (0, 0)
    // is taken as not set, and the present tile stays.
    const int32_t savedX = mLastTargetTileX, savedY = mLastTargetTileY;
    SetTarget(target);
    if (!(savedX == 0 && savedY == 0)) {
        mLastTargetTileX = savedX;
        mLastTargetTileY = savedY;
    }
    // Saves that hold no destination get the target's tile, just as a newly made attack does.
    if (!mDestinationLoaded) mDestination = GE3DPoint(float(target->GetTileX()), float(target->GetTileY()), 0.0f);
    mAttacker = mSavedAttackerId != 0xFFFFFFFF && find != nullptr ? find(mSavedAttackerId) : nullptr;
    // The first counting of a loaded goal: it needs target and attacker both in place, and the
    // default constructor counted nothing.
    CountFor(mAttacker);
    return 0;
}

bool ZVUGAttackUnit::LetGoIfUnitOutOfGame()
{
    if (mTarget != nullptr && mTarget->GetIsValid()) return false;
    // Dropping the pointer first keeps the destructor from changing the attacker's flags, which
    // may by then belong to another attack.
    mAttacker = nullptr;
    return true;
}

uint32_t ZVUGAttackUnit::GetChecksum() const
{
    uint32_t sum = Bits(mDestination.GetX()) + Bits(mDestination.GetY()) + Bits(mDestination.GetZ());
    // Ids go into the sum, not pointers, since addresses differ from one machine to the next while
    // ids can be compared.
    sum += mAttacker != nullptr ? mAttacker->GetID() : 0;
    sum += mTarget != nullptr ? mTarget->GetID() : 0;
    return sum + uint32_t(mLastTargetTileX) + uint32_t(mLastTargetTileY);
}

void ZVUGAttackUnit::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "ZVUGAttackUnit::DumpOOSInformation - The Actual Destination is (%6.6f, %6.6f, %6.6f)\n",
                 double(mDestination.GetX()), double(mDestination.GetY()), double(mDestination.GetZ()));
    // The name is cast by hand because arguments of a variadic call are not converted to the type
    // that %s expects. A missing attacker or class prints an empty name.
    std::fprintf(out, "ZVUGAttackUnit::DumpOOSInformation - The attacking unit #%08x is a %s\n",
                 mAttacker != nullptr ? mAttacker->GetID() : 0xFFFFFFFFu,
                 mAttacker != nullptr && mAttacker->GetClass() != nullptr
                     ? static_cast<const char*>(mAttacker->GetClass()->GetName())
                     : "");
    std::fprintf(out, "ZVUGAttackUnit::DumpOOSInformation - The target unit #%08x\n",
                 mTarget != nullptr ? mTarget->GetID() : 0xFFFFFFFFu);
    std::fprintf(out, "ZVUGAttackUnit::DumpOOSInformation - The last known target X,Y(%d, %d)\n", mLastTargetTileX,
                 mLastTargetTileY);
    std::fprintf(out, "ZVUGAttackUnit::DumpOOSInformation - Compute Reposition:%s\n",
                 mReposition != 0 ? "true" : "false");
}

void ZVUGAttackUnit::AppendShortDescription(UWideString& text) const
{
    AppendText(text, "attack");
    if (mTarget == nullptr) return;
    char line[96];
    // The text shows only the low 24 bits of the id: 0x0100002A appears as 42.
    std::snprintf(line, sizeof line, " unit (uid %d, hp %d):", int(mTarget->GetID() & 0xFFFFFF), int(mTarget->mHitPoints));
    AppendText(text, line);
}

void ZVUGAttackUnit::AppendDescription(UWideString& text) const
{
    AppendText(text, "Attack\n");
    if (mTarget == nullptr) return;
    const int32_t most = mTarget->GetMaxHitPoints();
    char line[256];
    std::snprintf(line, sizeof line, "Target Unit: %s at (%d,%d)\nTarget Health: %d/%d (%.2f%%)\n",
                  mTarget->GetClass() != nullptr ? static_cast<const char*>(mTarget->GetClass()->GetName()) : "", int(mTarget->GetTileX()),
                  int(mTarget->GetTileY()), int(mTarget->mHitPoints), int(most),
                  most > 0 ? double(mTarget->mHitPoints) / double(most) : 0.0);
    AppendText(text, line);
}

long ZVUGAttackUnit::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    if (const long result = ZVUnitGoal::VisitFields(a, major, minor); result != 0) return result;
    if (!a.IsReading()) {
        // A target that has just fallen is still in the world and saved
        // with it: the goal keeps it, so that the loaded game, like the
        // unbroken one, sees it destroyed at its next test. One gone from
        // the world is not found at the load and the goal goes with its
        // queue, as it went in the unbroken game once the target left.
        mSavedTargetId = mTarget != nullptr ? mTarget->GetID() : 0xFFFFFFFFu;
        mSavedAttackerId = mAttacker != nullptr ? mAttacker->GetID() : 0xFFFFFFFFu;
    }
    // On a load only the ids arrive here; ResolveUnitReferences must run afterwards before the
    // goal has a target. The order of the calls is the saved layout and has to stay the same for
    // reading and writing.
    a.U32("Target", mSavedTargetId);
    a.U32("Attacker", mSavedAttackerId);
    a.I32("Last Target Tile X", mLastTargetTileX);
    a.I32("Last Target Tile Y", mLastTargetTileY);
    a.U8("Marked Target", mIsMarkedTarget);
    float x = mTargetDestination.GetX(), y = mTargetDestination.GetY(), z = mTargetDestination.GetZ();
    a.F32("Target Destination X", x);
    a.F32("Target Destination Y", y);
    a.F32("Target Destination Z", z);
    mTargetDestination.SetXYZ(x, y, z);
    // From 2.30 the destination goes with the goal (it is part of the
    // checksum): a loaded game goes on from the destination it had.
    if (major > 2 || (major == 2 && minor >= 30)) {
        float dx = mDestination.GetX(), dy = mDestination.GetY(), dz = mDestination.GetZ();
        a.F32("Destination X", dx);
        a.F32("Destination Y", dy);
        a.F32("Destination Z", dz);
        mDestination.SetXYZ(dx, dy, dz);
        // Tells ResolveUnitReferences to keep this destination and not replace it with the
        // target's tile.
        if (a.IsReading()) mDestinationLoaded = true;
    }
    return a.Result();
}

void ZVUGAttackUnit::Register()
{
    ZVRegisterGoalType(kzvGoalAttackUnit, &ZVUGAttackUnit::MakeDefault);
    ZVRegisterGoalType(kzvGoalAttackGround, &ZVUGAttackGround::MakeDefault);
    // Through these hooks other goals can ask about an attack without knowing its class. Each
    // function accepts any goal and has a defined answer for one that is no attack on a unit.
    ZVSetAttackTargetOf(&TargetOfGoal);
    ZVGetMoveGoalHooks().mAttackTarget = &TargetOfGoal;
    ZVGetMoveGoalHooks().mAttackTargetGone = &TargetGone;
    ZVGetMoveGoalHooks().mAttackTargetTile = &TargetTile;
    ZVGetMoveGoalHooks().mResetTargetSearch = &ResetTargetSearch;
}

namespace {
// The goal factory knows the attack goals from the start.
const bool sRegistered = (ZVUGAttackUnit::Register(), true);
} // namespace
