/*
 * Turns positions into eight-way directions and back for a unit that has to get away, and searches
 * the units in its sight for what it should get away from. The octant functions share one step
 * table whose index is the octant, so its order must match the numbering. Both searches gather
 * their candidates through the same collector and read the world without changing it. No state is
 * kept between calls except in the generator passed in.
 */
#include "halvenmoor/orders/ZVUUOctants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kStep[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

// The remainder of a negative number is not positive in C++, so 8 is added before the second
// remainder: -4 stays -4, then becomes 4.
int32_t Wrap8(int32_t octant) { return ((octant % 8) + 8) % 8; }

} // namespace

int32_t ZVUUGetOctant(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
{
    // Widened before subtracting, because two 32-bit tiles can lie further apart than an int32_t
    // holds.
    const int64_t dx = int64_t(toX) - fromX, dy = int64_t(toY) - fromY;
    if (dx == 0 && dy == 0) return 0;
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    // An axis within 22.5 degrees (tan 22.5 ~ 5/12) is taken straight.
    int32_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    // Both tests cannot hold for differing tiles, so the step never becomes {0, 0}. An offset of
    // (12, 4) gives 48 < 60 and drops y, octant 0; (12, 5) gives 60 < 60, which fails, and stays
    // diagonal, octant 1.
    if (12 * ay < 5 * ax) sy = 0;
    if (12 * ax < 5 * ay) sx = 0;
    for (int32_t o = 0; o < 8; ++o)
        if (kStep[o][0] == sx && kStep[o][1] == sy) return o;
    return 0;
}

int32_t ZVUUTurnOctantAway(int32_t octant, bool spread, URandom& random)
{
    const int32_t s = spread ? 1 : 0;
    // Both draws come before any return, so the generator advances alike on every path; swapping
    // them would change the results. From octant 1, 5 steps lead to 6 in one sense and to -4,
    // wrapped to 4, in the other.
    const int32_t r = ZVUURandomIntegerBetween(0, 2 * s + 1, random) + 4 - s;
    const int32_t sense = ZVUURandomIntegerBetween(0, 1, random);
    if (r == 0) return Wrap8(octant);
    return Wrap8(sense != 0 ? octant + r % 8 : octant - r % 8);
}

GE3DPoint ZVUUStepPointByOctant(const GE3DPoint& point, int32_t octant, int32_t tiles)
{
    const int32_t o = Wrap8(octant);
    return GE3DPoint(point.GetX() + float(kStep[o][0] * tiles), point.GetY() + float(kStep[o][1] * tiles), point.GetZ());
}

ZVComplexUnit* ZVUUFindNearestThreat(ZVComplexUnit& unit)
{
    // A living attacker wins before sight, distance or ownership is looked at.
    if (ZVComplexUnit* attacker = ZVLastAttacker(unit); attacker != nullptr && attacker->mHitPoints > 0) return attacker;
    ZVUnitList near;
    const GE3DPoint& at = unit.GetPosition3D();
    ZVUUCollectUnitsInRadiusByTiles(at.GetX(), at.GetY(), unit.GetLineOfSight(), near);
    ZVComplexUnit* best = nullptr;
    int64_t bestDistance = 0;
    for (ZVComplexUnit* other : near) {
        if (other == nullptr || other == &unit || other->mHitPoints <= 0) continue;
        if (other->GetOwner() == unit.GetOwner() || ZVIsFriendly(other->GetOwner(), unit.GetOwner())) continue;
        const ZVUnitGoal* goal = other->GetCurrentGoal();
        if (ZVGetGoalTargetUnit(goal) != &unit) continue;
        const int64_t dx = int64_t(other->GetTileX()) - unit.GetTileX(), dy = int64_t(other->GetTileY()) - unit.GetTileY();
        const int64_t d = dx * dx + dy * dy;
        if (best == nullptr || d < bestDistance) {
            best = other;
            bestDistance = d;
        }
    }
    return best;
}

bool ZVUUFindSafeLocation(ZVComplexUnit& unit, GE3DPoint& out)
{
    const GE3DPoint& at = unit.GetPosition3D();
    const float sight = unit.GetLineOfSight();
    ZVUnitList near;
    ZVUUCollectUnitsInRadiusByTiles(at.GetX(), at.GetY(), sight, near);
    std::vector<double> angles;
    for (const ZVComplexUnit* other : near) {
        if (other == nullptr || other == &unit || other->mHitPoints <= 0 || !(other->GetAttack() > 0.0f)) continue;
        if (other->GetOwner() == unit.GetOwner() || ZVIsFriendly(unit.GetOwner(), other->GetOwner())) continue;
        const double dx = double(other->GetPosition3D().GetX()) - at.GetX();
        const double dy = double(other->GetPosition3D().GetY()) - at.GetY();
        // An enemy on the very same point has no direction, and atan2 would report it as due east.
        if (dx == 0.0 && dy == 0.0) continue;
        angles.push_back(std::atan2(dy, dx));
    }
    if (angles.empty()) return false;
    constexpr double kTwoPi = 6.283185307179586;
    double direction = angles.front() + kTwoPi / 2.0;
    if (angles.size() > 1) {
        std::sort(angles.begin(), angles.end());
        double widest = -1.0;
        for (size_t i = 0; i < angles.size(); ++i) {
            // The last angle is measured against the first one a full turn later, which closes the
            // circle. Enemies at 0 and 90 degrees leave gaps of 90 and 270, so the direction is 90
            // + 135 = 225 degrees.
            const double next = i + 1 < angles.size() ? angles[i + 1] : angles.front() + kTwoPi;
            if (next - angles[i] > widest) {
                widest = next - angles[i];
                direction = angles[i] + widest / 2.0;
            }
        }
    }
    const double distance = std::max(double(sight), 1.0);
    const float x = float(at.GetX() + distance * std::cos(direction));
    const float y = float(at.GetY() + distance * std::sin(direction));
    const ZVMap* map = ZVGetUnitServices().mMap;
    const int32_t tx = ZVComplexUnit::TileOf(x), ty = ZVComplexUnit::TileOf(y);
    // Negative tiles are refused before the cast to unsigned, and out is written only on success.
    if (map == nullptr || tx < 0 || ty < 0 || map->GetTileAt(static_cast<unsigned long>(tx), static_cast<unsigned long>(ty)) == nullptr)
        return false;
    out = GE3DPoint(x, y, 0.0f);
    return true;
}
