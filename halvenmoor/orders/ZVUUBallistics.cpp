#include "halvenmoor/orders/ZVUUBallistics.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kQuarterPi = 0.78539819f;

float Gravity(const ZVUnitClass& c) { return c.mAcceleration; }

bool Flies(const ZVComplexUnit* u)
{
    return u != nullptr && u->GetClass() != nullptr && (u->GetClass()->mMovementDomain & kzvDomainAir) != 0;
}

float TerrainAt(const GETerrainMesh& mesh, float x, float y, bool& valid)
{
    valid = mesh.GetIsValidMeshZPoint(x, y);
    return valid ? mesh.GetMeshZ(x, y) : 0.0f;
}

} // namespace

float ZVUUGetProjectileLaunchSpeed(const ZVUnitClass& projectile, float distance)
{
    if (projectile.mKind == 11) return projectile.mMaxVelocity;
    const float c = UMCosFullFunction(kQuarterPi);
    const float v2 = Gravity(projectile) * distance / (c * c + c * c);
    return v2 > 0.0f ? std::sqrt(v2) : 0.0f;
}

bool ZVUUComputeLaunchAngle(const ZVComplexUnit& unit, const ZVUnitClass& projectile, const GE3DPoint& from,
                            const GE3DPoint& to, float& outAngle)
{
    const float dx = to.GetX() - from.GetX(), dy = to.GetY() - from.GetY();
    const float d = std::sqrt(dx * dx + dy * dy);
    const float h = to.GetZ() - from.GetZ();
    const float g = Gravity(projectile);
    const float v = ZVUUGetProjectileLaunchSpeed(projectile, unit.GetRange());
    outAngle = kQuarterPi;
    // A zero (or not finite) speed would make A infinite or NaN, and a NaN
    // discriminant passes a plain "disc < 0" test.
    if (!(v > 0.0f) || !std::isfinite(v)) return false;
    const float a = -(d * d * g) / (2.0f * v * v);
    const float disc = d * d - 4.0f * a * (a - h);
    if (!(disc >= 0.0f) || a == 0.0f || !std::isfinite(a)) return false;
    const float root = std::sqrt(disc);
    const float t1 = (-d + root) / (2.0f * a), t2 = (-d - root) / (2.0f * a);
    const float e1 = std::atan(t1), e2 = std::atan(t2);
    const float low = std::min(e1, e2), high = std::max(e1, e2);
    const ZVComplexUnit* target = nullptr;
    if (const ZVUnitGoal* goal = unit.GetCurrentGoal();
        goal != nullptr && (goal->GetType() == kzvGoalAttackUnit || goal->GetType() == kzvGoalCastCalamity))
        target = goal->GetWorkTarget();
    const bool lobs = unit.GetClass() != nullptr && unit.GetClass()->mShootsHigh != 0;
    outAngle = (Flies(target) || !lobs) ? low : high;
    return true;
}

void ZVUUGetSplinePoint(const std::vector<GE3DPoint>& points, float u, uint32_t segment, GE3DPoint& out)
{
    const size_t n = points.size();
    if (n < 2) return;
    const size_t i = std::min<size_t>(segment, n - 1);
    const GE3DPoint& p0 = points[i == 0 ? 0 : i - 1];
    const GE3DPoint& p1 = points[i];
    const GE3DPoint& p2 = points[i + 1 < n ? i + 1 : i];
    const GE3DPoint& p3 = points[i + 2 < n ? i + 2 : (i + 1 < n ? i + 1 : i)];
    const float u2 = u * u, u3 = u2 * u;
    const auto axis = [&](float a0, float a1, float a2, float a3) {
        return 0.5f * (2.0f * a1 + (a2 - a0) * u + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * u2 +
                       (3.0f * a1 - a0 - 3.0f * a2 + a3) * u3);
    };
    out.SetXYZ(axis(p0.GetX(), p1.GetX(), p2.GetX(), p3.GetX()), axis(p0.GetY(), p1.GetY(), p2.GetY(), p3.GetY()),
               axis(p0.GetZ(), p1.GetZ(), p2.GetZ(), p3.GetZ()));
}

float ZVUUGetSplineLength(const std::vector<GE3DPoint>& points, float step, uint32_t segment)
{
    if (points.size() < 2) return 0.0f;
    if (!(step > 0.0f) || !std::isfinite(step)) step = 0.05f;
    GE3DPoint previous;
    ZVUUGetSplinePoint(points, 0.0f, segment, previous);
    float length = 0.0f;
    // Samples by count, so that float steps cannot add up to one sample
    // more or less on another compiler.
    const int32_t samples = int32_t(std::floor(1.0f / step + 1e-4f));
    for (int32_t k = 1; k <= samples; ++k) {
        GE3DPoint p;
        ZVUUGetSplinePoint(points, float(k) * step, segment, p);
        const float dx = p.GetX() - previous.GetX(), dy = p.GetY() - previous.GetY(), dz = p.GetZ() - previous.GetZ();
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
        previous = p;
    }
    return length;
}

float ZVUUHeadingTo(const GE3DPoint& a, const GE3DPoint& b)
{
    return UMArcTan2(-(b.GetX() - a.GetX()), b.GetY() - a.GetY());
}

float ZVUUHeadingToTile(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    return UMArcTan2(-float(bx - ax), float(by - ay));
}

namespace {
float Wrapped(float h)
{
    if (h > kPi) h -= kPi;
    if (h < -kPi) h += kPi;
    return h;
}
} // namespace

float ZVUUHeadingBetweenUnits(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    return Wrapped(ZVUUHeadingTo(a.mLocation.GetPosition(), b.mLocation.GetPosition()));
}

float ZVUUHeadingBetweenUnitTiles(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    return Wrapped(ZVUUHeadingToTile(a.GetTileX(), a.GetTileY(), b.GetTileX(), b.GetTileY()));
}

float ZVUUAxisHeadingDifference(float a, float b)
{
    const float d = std::fabs(a - b);
    return d <= kPi * 0.5f ? d : std::fabs(kPi - d);
}

float ZVUUGetMaxTerrainHeightUnderHull(const ZVComplexUnit& unit)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return 0.0f;
    const GETerrainMesh& mesh = *map->GetTerrainMesh();
    const float reach = (unit.GetClass() != nullptr ? unit.GetClass()->GetRadius() : 0.0f) + 1.0f;
    GE3DPoint forward;
    unit.mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), forward);
    const float x = unit.mLocation.GetX(), y = unit.mLocation.GetY();
    float best = 0.0f;
    bool any = false;
    for (const float k : {0.0f, 0.5f, -0.5f}) {
        bool valid = false;
        const float z = TerrainAt(mesh, x + forward.GetX() * reach * k, y + forward.GetY() * reach * k, valid);
        if (valid && (!any || z > best)) {
            best = z;
            any = true;
        }
    }
    return best;
}

void ZVUUKeepSubmergedDepth(const ZVComplexUnit& unit, float fraction, GE3DPoint& position)
{
    const float depth = unit.GetClass() != nullptr ? unit.GetClass()->mCruiseHeight : 0.0f;
    const float floor = ZVUUGetMaxTerrainHeightUnderHull(unit) + 0.2f;
    const float wanted = -(1.0f - fraction) * depth;
    float z = position.GetZ();
    if (floor < wanted) {
        z = z < wanted ? std::min(z + 0.005f, wanted) : std::max(z - 0.005f, wanted);
    } else if (z > floor) {
        z = std::max(z - 0.005f, floor);
    } else {
        // From below: a step that reaches the floor ends on it, and a hull
        // deeper in the ground than one step is lifted onto it at once.
        z = floor;
    }
    position.SetZ(z);
}

void ZVUUZeroHeight(float, float, GE3DPoint& point) { point.SetZ(0.0f); }
