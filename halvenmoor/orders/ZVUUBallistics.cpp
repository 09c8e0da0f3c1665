/*
 * Computes launch speeds and angles, spline points, headings, hull depths, meeting points and the
 * volume, pan and pitch of sounds. The launch angle and the projectile form of the intercept point
 * both build on the launch speed, so a change to that formula shifts where shots go and where they
 * are aimed. Headings are in radians, with 0 along +Y and positive turns toward -X. Several
 * functions return early without writing their output, while others preset a fallback first, so
 * callers need to know which kind they use.
 */
#include "halvenmoor/orders/ZVUUBallistics.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kQuarterPi = 0.78539819f;

// The class's acceleration acts as the downward pull in the launch formulas, so it affects both
// the speed and the angle of a shot.
float Gravity(const ZVUnitClass& c) { return c.mAcceleration; }

// Tests one bit of the movement domain, so a class that has other domains besides air still counts
// as flying.
bool Flies(const ZVComplexUnit* u)
{
    return u != nullptr && u->GetClass() != nullptr && (u->GetClass()->mMovementDomain & kzvDomainAir) != 0;
}

float TerrainAt(const GETerrainMesh& mesh, float x, float y, bool& valid)
{
    // The height 0 returned for an invalid point is only a filler; the caller has to look at the
    // flag, as 0 is also a real height.
    valid = mesh.GetIsValidMeshZPoint(x, y);
    return valid ? mesh.GetMeshZ(x, y) : 0.0f;
}

} // namespace

float ZVUUGetProjectileLaunchSpeed(const ZVUnitClass& projectile, float distance)
{
    if (projectile.mKind == 11) return projectile.mMaxVelocity;
    const float c = UMCosFullFunction(kQuarterPi);
    // The speed that carries a shot launched at 45 degrees exactly the given distance over level
    // ground. The divisor is 1 up to rounding, so the square of the speed is gravity times
    // distance: gravity 10 and distance 10 give speed 10.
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
    // The speed comes from the unit's full range, not from the distance to this target; nearer
    // targets are hit by changing the angle alone.
    const float v = ZVUUGetProjectileLaunchSpeed(projectile, unit.GetRange());
    // The fallback of 45 degrees stays in place on each false return below.
    outAngle = kQuarterPi;
    // A zero (or not finite) speed would make A infinite or NaN, and a NaN
    // discriminant passes a plain "disc < 0" test.
    if (!(v > 0.0f) || !std::isfinite(v)) return false;
    // With t the tangent of the launch angle, the path meets the target where a * t^2 + d * t + (a
    // - h) = 0. For speed 10, gravity 10, d = 6 and h = 0, a is -1.8 and the discriminant 23.04,
    // so the tangents are 1/3 and 3: a flat shot of about 18 degrees and a high one of about 72.
    const float a = -(d * d * g) / (2.0f * v * v);
    const float disc = d * d - 4.0f * a * (a - h);
    // A negative discriminant means the target is out of reach at this speed. The test on a keeps
    // the divisions below from dividing by zero, as with a target straight above or without
    // gravity.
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
    // The high arc is taken only by a class that shoots high, and not against a flying target;
    // both arcs pass through the same point.
    outAngle = (Flies(target) || !lobs) ? low : high;
    return true;
}

void ZVUUGetSplinePoint(const std::vector<GE3DPoint>& points, float u, uint32_t segment, GE3DPoint& out)
{
    const size_t n = points.size();
    if (n < 2) return;
    // A segment past the end is pulled back to the last point. The neighbours missing at either
    // end are replaced by the nearest point there is, so the curve still starts at the first point
    // and ends at the last.
    const size_t i = std::min<size_t>(segment, n - 1);
    const GE3DPoint& p0 = points[i == 0 ? 0 : i - 1];
    const GE3DPoint& p1 = points[i];
    const GE3DPoint& p2 = points[i + 1 < n ? i + 1 : i];
    const GE3DPoint& p3 = points[i + 2 < n ? i + 2 : (i + 1 < n ? i + 1 : i)];
    const float u2 = u * u, u3 = u2 * u;
    // A Catmull-Rom curve on one axis: u = 0 gives p1 and u = 1 gives p2, while p0 and p3 only
    // shape the bend between them.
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
    // The negated x matches the way a yaw is turned into a direction elsewhere here, (-sin, cos):
    // a target straight toward +Y has heading 0.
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
    // Compares headings as lines without a front or back, so opposite directions count as equal:
    // 3.0 against 0.0 gives about 0.14. Both headings are expected within -pi/2 to pi/2 or
    // otherwise no more than pi apart.
    const float d = std::fabs(a - b);
    return d <= kPi * 0.5f ? d : std::fabs(kPi - d);
}

float ZVUUGetMaxTerrainHeightUnderHull(const ZVComplexUnit& unit)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return 0.0f;
    const GETerrainMesh& mesh = *map->GetTerrainMesh();
    // The samples lie at the centre and half this reach ahead and behind: a radius of 2 gives a
    // reach of 3 and samples 1.5 away.
    const float reach = (unit.GetClass() != nullptr ? unit.GetClass()->GetRadius() : 0.0f) + 1.0f;
    GE3DPoint forward;
    unit.mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), forward);
    const float x = unit.mLocation.GetX(), y = unit.mLocation.GetY();
    float best = 0.0f;
    bool any = false;
    for (const float k : {0.0f, 0.5f, -0.5f}) {
        bool valid = false;
        const float z = TerrainAt(mesh, x + forward.GetX() * reach * k, y + forward.GetY() * reach * k, valid);
        // The first valid sample is taken whatever its height, so that ground below 0 is not lost
        // against the starting value. With no valid sample the answer is 0.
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
    // Fraction 0 asks for the full cruise depth and 1 for the surface at height 0: depth 2 and
    // fraction 0.25 give -1.5.
    const float wanted = -(1.0f - fraction) * depth;
    float z = position.GetZ();
    // With room above the ground the hull moves toward the wanted depth by at most 0.005 a call
    // and stops exactly on it. Otherwise the ground sets the depth: with the highest ground at -1
    // the floor is -0.8, and a hull wanted at -1.5 is held there instead.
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

namespace {

bool TileExists(const GE3DPoint& p)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    long x = 0, y = 0;
    // Without a map no point exists, so the callers keep the target's own position.
    return map != nullptr && map->GetTileAtPoint(p, x, y) != nullptr;
}

// Normalised, or zero when shorter than 0.0001 on every axis.
GE3DPoint Unit3(float x, float y, float z)
{
    if (std::fabs(x) < 1e-4f && std::fabs(y) < 1e-4f && std::fabs(z) < 1e-4f) return GE3DPoint(0.0f, 0.0f, 0.0f);
    const float l = std::sqrt(x * x + y * y + z * z);
    return GE3DPoint(x / l, y / l, z / l);
}

} // namespace

bool ZVUUSolveInterceptTime(float shot, float target, float cosine, float distance, float& outTime)
{
    if (!(distance > 0.0f)) return false;
    // From the law of cosines, with the shot's path, the target's path and the distance as the
    // three sides. Shot speed 5, target speed 3, cosine 0 and distance 8 give 16 * t^2 = 64, so t
    // = 2: the shot has covered 10 and the target 6.
    const float a = shot == target ? 0.0f : shot * shot - target * target;
    float t1 = 0.0f, t2 = 0.0f;
    if (!UMQuadraticEquation(a, 2.0f * cosine * target * distance, -distance * distance, t1, t2)) return false;
    // An infinite or NaN root is turned into a negative one, which the tests below reject. The
    // first root that is not negative is taken, without comparing it with the other.
    if (!std::isfinite(t1)) t1 = -1.0f;
    if (!std::isfinite(t2)) t2 = -1.0f;
    if (t1 >= 0.0f) {
        outTime = t1;
        return true;
    }
    if (t2 >= 0.0f) {
        outTime = t2;
        return true;
    }
    return false;
}

void ZVUUComputeInterceptPoint(const ZVComplexUnit* attacker, const ZVComplexUnit* target, GE3DPoint& out,
                               bool useProjectile)
{
    if (target == nullptr) return;
    const GE3DPoint at = target->mLocation.GetPosition();
    // The target's present position is the answer for each early return from here on; only a null
    // target leaves the caller's point untouched.
    out = at;
    if (Flies(target)) {
        // One second ahead along the heading turned by half the turn rate.
        const float yaw = target->mOrientation.GetYaw() + 0.5f * target->mAngularVelocity.GetYaw();
        const float speed = target->GetMaxVelocity();
        const GE3DPoint ahead(at.GetX() - std::sin(yaw) * speed, at.GetY() + std::cos(yaw) * speed, at.GetZ());
        if (TileExists(ahead)) out = ahead;
        return;
    }
    GE3DPoint next;
    // A flying target has been dealt with above and needs no attacker. On the ground the course is
    // a straight line to the front waypoint; when there is none to read, the target's position
    // stands.
    if (attacker == nullptr || target->GetFrontWaypoint(next) != 0) return;
    const GE3DPoint from = attacker->mLocation.GetPosition();
    float shot = attacker->GetMaxVelocity(), speed = target->GetMaxVelocity();
    const ZVUnitClass* projectile = attacker->GetClass() != nullptr ? attacker->GetClass()->mProjectileClass : nullptr;
    if (useProjectile && projectile != nullptr) {
        // The factor 0.75 on both speeds cancels out: the meeting time grows by as much as the
        // speed shrinks, so the point stays the same. What moves the point is the launch speed
        // taking the place of the attacker's own velocity.
        shot = 0.75f * ZVUUGetProjectileLaunchSpeed(*projectile, attacker->GetRange());
        speed *= 0.75f;
    }
    const float cx = next.GetX() - at.GetX(), cy = next.GetY() - at.GetY(), cz = next.GetZ() - at.GetZ();
    const float course = std::sqrt(cx * cx + cy * cy + cz * cz);
    const float lx = from.GetX() - at.GetX(), ly = from.GetY() - at.GetY(), lz = from.GetZ() - at.GetZ();
    const float distance = std::sqrt(lx * lx + ly * ly + lz * lz);
    // Both lengths are divisors below, and a zero one would leave the cosine undefined.
    if (!(course > 0.0f) || !(distance > 0.0f)) return;
    // The angle at the target between its course and the line back to the
    // attacker: the law of cosines gives the meeting time.
    const float cosine = (cx * lx + cy * ly + cz * lz) / (course * distance);
    float t = 0.0f;
    if (!ZVUUSolveInterceptTime(shot, speed, cosine, distance, t)) return;
    // The share of the way to the waypoint covered by the meeting time: speed 2, time 3 and a
    // course of 12 give 0.5. A share above 1 puts the point beyond the waypoint on the same
    // straight line.
    const float k = speed * t / course;
    const GE3DPoint meet(at.GetX() + cx * k, at.GetY() + cy * k, at.GetZ() + cz * k);
    if (TileExists(meet)) out = meet;
}

float ZVUUDopplerFactor(float speed, float cosine)
{
    // The speed as a fraction of 20, which acts as the speed of sound; 0.0025 below is the square
    // of the same factor, so the two must change together. At speed 4 the factor is about 1.40
    // straight toward the listener and about 0.86 straight away.
    const float b = speed * 0.05f;
    const float under = 1.0f - speed * speed * 0.0025f;
    const float inner = 1.0f - b * cosine;
    // Past the speeds the formula holds for (b at or above 1, or a source
    // so fast toward the listener that the divisor reaches 0 and the pitch
    // would turn infinite or negative) the pitch is left as it is.
    if (!(under > 0.0f) || !(inner > 0.0f)) return 1.0f;
    const float divisor = 1.0f - b * (b + cosine) / inner;
    if (!(divisor > 0.0f) || !std::isfinite(divisor)) return 1.0f;
    const float factor = std::sqrt(under) / divisor;
    return std::isfinite(factor) ? factor : 1.0f;
}

void ZVUUGetDopplerFactor(const ZVComplexUnit& unit, const GE3DPoint& listener, float base, float& outFactor)
{
    const float speed = unit.mVelocity;
    // The base is only tested, not multiplied in. A unit at rest or a base that is not positive
    // leaves the caller's factor as it was.
    if (!(base > 0.0f) || !(speed > 0.0f)) return;
    const GE3DPoint p = unit.mLocation.GetPosition();
    const GE3DPoint d = Unit3(listener.GetX() - p.GetX(), listener.GetY() - p.GetY(), listener.GetZ() - p.GetZ());
    GE3DPoint forward;
    unit.mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), forward);
    const GE3DPoint f = Unit3(forward.GetX(), forward.GetY(), forward.GetZ());
    // The cosine is 1 when the unit heads straight for the listener and -1 when it heads away. A
    // listener at the unit's own position gives a zero direction and so a cosine of 0.
    const float c = d.GetX() * f.GetX() + d.GetY() * f.GetY() + d.GetZ() * f.GetZ();
    outFactor = ZVUUDopplerFactor(speed, c);
}

ZVLocalSoundView& ZVGetLocalSoundView()
{
    static ZVLocalSoundView view;
    return view;
}

void ZVUUSoundFromNormalized(float nx, float ny, float depth, float listenerDistanceSquared, float maxVolume,
                             float& volume, float& pan, float& pitch)
{
    constexpr float kDeadZone = 0.25f, kEdgeScale = 4.0f, kRearFade = 4.0f, kRearScale = 0.25f;
    float px = depth < 0.0f ? -nx : nx;
    pan = 0.0f;
    if (px < -kDeadZone || px > kDeadZone)
        pan = std::clamp((std::fabs(px) - kDeadZone) * (1.0f / (1.0f - kDeadZone)) * (px < 0.0f ? -1.0f : 1.0f),
                         -1.0f, 1.0f);
    float v = 1.0f;
    // Fades a point beyond the screen's edge, with the worse axis deciding: 1.1 gives 0.6, and
    // from 1.25 on it is silent. Within 5 units of the listener this fade is left out.
    if (listenerDistanceSquared > 25.0f) {
        float vx = 1.0f, vy = 1.0f;
        if (std::fabs(nx) > 1.0f) vx = 1.0f - (std::fabs(nx) - 1.0f) * kEdgeScale;
        if (std::fabs(ny) > 1.0f) vy = 1.0f - (std::fabs(ny) - 1.0f) * kEdgeScale;
        v = std::min(vx, vy);
    }
    // Runs from full volume at depth 27 to silence at 35, with 0.5 at 31. Behind the camera the
    // fade is shorter: half volume at 2 behind and none from 4 on.
    if (depth >= 27.0f) v = std::min(v, (35.0f - depth) * 0.125f);
    if (depth < 0.0f) v = std::min(v, std::fabs(depth) <= kRearFade ? 1.0f - kRearScale * std::fabs(depth) : 0.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    // The maximum caps the volume and does not scale it: 0.8 under a maximum of 0.5 becomes 0.5,
    // while 0.3 stays 0.3.
    volume = std::min(v, maxVolume);
    // Catches a negative maximum, and a NaN that the clamp lets through.
    if (!(volume > 0.0f)) volume = 0.0f;
    pitch = 1.0f;
}

void ZVUUProjectPointForLocalView(const ZVLocalSoundView& view, float maxVolume, const GE3DPoint& point,
                                  float& volume, float& pan, float& pitch)
{
    // Silence is preset, so a missing viewport or map, a point off the map or a tile that is not
    // visible needs no further handling by the caller.
    volume = 0.0f;
    pan = 0.0f;
    pitch = 1.0f;
    const ZVMap* map = ZVGetUnitServices().mMap;
    long x = 0, y = 0;
    if (view.mViewport == nullptr || map == nullptr || map->GetTileAtPoint(point, x, y) == nullptr) return;
    // The visibility test is optional; while none is set, each tile on the map counts as visible.
    if (view.mTileVisible && !view.mTileVisible(x, y)) return;
    GE3DPoint camera, normalized;
    view.mViewport->GetCameraInverse().Apply(point, camera);
    float w = 0.0f;
    view.mViewport->ConvertCameraToNormalized(camera, normalized, w);
    const float dx = point.GetX() - view.mListener.GetX(), dy = point.GetY() - view.mListener.GetY(),
                dz = point.GetZ() - view.mListener.GetZ();
    // The depth is the camera-space y, since the camera looks along that axis; x and y come from
    // the normalized point.
    ZVUUSoundFromNormalized(normalized.GetX(), normalized.GetY(), camera.GetY(), dx * dx + dy * dy + dz * dz,
                            maxVolume, volume, pan, pitch);
}

void ZVUUProjectPointForLocalView(float maxVolume, const GE3DPoint& point, float& volume, float& pan, float& pitch)
{
    ZVUUProjectPointForLocalView(ZVGetLocalSoundView(), maxVolume, point, volume, pan, pitch);
}

void ZVUUGetUnitBoxCorners(const GETransformation& transformation, const ZVComplexUnit& unit,
                           std::vector<GE3DPoint>& out)
{
    const GEModel* model = unit.mModel;
    // Nothing is added without a model or frames, so the caller cannot count on eight new points.
    // The list is not cleared either; corners of several units can be gathered in one list.
    if (model == nullptr || model->GetFrameCount() == 0) return;
    const GEBoundingBox& box = model->GetBoundingBox(0);
    const GE3DPoint& a = box.GetBottomLeftFront();
    const GE3DPoint& b = box.GetTopRightBack();
    const float s = unit.mModelScale;
    for (uint32_t k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k choose the side on x, y and z: k = 5 takes the far x, the near y
        // and the far z. The scale is applied before the transformation, so it does not stretch
        // the unit's position.
        const GE3DPoint corner(((k & 1) ? b.GetX() : a.GetX()) * s, ((k & 2) ? b.GetY() : a.GetY()) * s,
                               ((k & 4) ? b.GetZ() : a.GetZ()) * s);
        GE3DPoint placed;
        transformation.Apply(corner, placed);
        out.push_back(placed);
    }
}

bool ZVUUGetUnitsTileBounds(const std::vector<const ZVComplexUnit*>& units, ZVTileBounds& bounds, int32_t mode)
{
    const ZVComplexUnit* first = nullptr;
    for (const ZVComplexUnit* u : units)
        if (u != nullptr) {
            first = u;
            break;
        }
    // Without a single unit the bounds are left untouched.
    if (first == nullptr) return false;
    // The first unit starts the bounds whatever the mode, so they always hold at least one real
    // tile.
    bounds.mMinX = bounds.mMaxX = first->GetTileX();
    bounds.mMinY = bounds.mMaxY = first->GetTileY();
    for (const ZVComplexUnit* u : units) {
        if (u == nullptr || u == first) continue;
        const ZVUnitClass* c = u->GetClass();
        const bool crosses = c != nullptr && c->CanTraverseTerrainType(u, 1);
        // Mode 1 leaves out units that can cross terrain type 1, mode 2 those that cannot, and
        // other values take both. A unit without a class counts as not crossing.
        if ((mode == 1 && crosses) || (mode == 2 && !crosses)) continue;
        bounds.mMinX = std::min(bounds.mMinX, u->GetTileX());
        bounds.mMaxX = std::max(bounds.mMaxX, u->GetTileX());
        bounds.mMinY = std::min(bounds.mMinY, u->GetTileY());
        bounds.mMaxY = std::max(bounds.mMaxY, u->GetTileY());
    }
    return true;
}
