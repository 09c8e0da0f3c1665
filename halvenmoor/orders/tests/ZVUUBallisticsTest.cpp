#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corvane/graphics/GEViewport.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/world/tests/SplineOracle.h"

namespace {

constexpr float kPi = 3.14159265f;
using Ballistics = ModelScene;

} // namespace

TEST_F(Ballistics, LaunchAngleClosedForms)
{
    ZVUnitClass* shell = Class(900, 9);
    shell->mAcceleration = 10.0f;
    ZVUnitClass* gun = Class(901, 2);
    gun->mRange = 10.0f;
    ZVComplexUnit* u = Unit(gun, GE3DPoint(mX, mY, 0.0f));
    const GE3DPoint from(0.0f, 0.0f, 0.0f);
    float angle = 0.0f;
    // Near the full range of a 45-degree shot the roots close on pi/4.
    EXPECT_TRUE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(9.9f, 0.0f, 0.0f), angle));
    EXPECT_NEAR(angle, 0.5f * std::asin(0.99f), 2e-3f);
    // Nearer, the low root: tan e from d = v^2 sin 2e / g.
    EXPECT_TRUE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(5.0f, 0.0f, 0.0f), angle));
    EXPECT_NEAR(angle, 0.5f * std::asin(0.5f), 1e-3f);
    // A lobbing class takes the high root.
    gun->mShootsHigh = 1;
    EXPECT_TRUE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(5.0f, 0.0f, 0.0f), angle));
    EXPECT_NEAR(angle, kPi / 2 - 0.5f * std::asin(0.5f), 1e-3f);
    // Out of reach, and without a launch speed (no gravity: the divisor is
    // 0 and the discriminant would be NaN): false with pi/4.
    EXPECT_FALSE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(12.0f, 0.0f, 0.0f), angle));
    EXPECT_EQ(angle, kPi / 4);
    shell->mAcceleration = 0.0f;
    angle = 0.0f;
    EXPECT_FALSE(ZVUUComputeLaunchAngle(*u, *shell, from, GE3DPoint(5.0f, 0.0f, 0.0f), angle));
    EXPECT_EQ(angle, kPi / 4);
}

TEST(SplinePath, CatmullRomThroughThePoints)
{
    const std::vector<GE3DPoint> p = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 2}};
    for (uint32_t i = 0; i + 1 < p.size(); ++i) {
        GE3DPoint a, b;
        ZVUUGetSplinePoint(p, 0.0f, i, a);
        ZVUUGetSplinePoint(p, 1.0f, i, b);
        EXPECT_NEAR(a.GetX(), p[i].GetX(), 1e-6f);
        EXPECT_NEAR(b.GetY(), p[i + 1].GetY(), 1e-6f);
        EXPECT_NEAR(b.GetZ(), p[i + 1].GetZ(), 1e-6f);
    }
    // The tangent at an inner point is (P[i+1] - P[i-1]) / 2: the halfway
    // point of segment 1 by the Hermite form.
    GE3DPoint mid;
    ZVUUGetSplinePoint(p, 0.5f, 1, mid);
    const float m1x = (p[2].GetX() - p[0].GetX()) * 0.5f, m2x = (p[3].GetX() - p[1].GetX()) * 0.5f;
    const float hermite = 0.5f * p[1].GetX() + 0.125f * m1x + 0.5f * p[2].GetX() - 0.125f * m2x;
    EXPECT_NEAR(mid.GetX(), hermite, 1e-5f);
    // Equally spaced points on a line measure their distance.
    const std::vector<GE3DPoint> line = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}};
    EXPECT_NEAR(ZVUUGetSplineLength(line, 0.05f, 1), 2.0f, 1e-4f);
    EXPECT_NEAR(ZVUUGetSplineLength(line, 0.0f, 1), 2.0f, 1e-4f); // a zero step takes the default
    // Fewer than two points leave the output alone.
    GE3DPoint untouched(7, 8, 9);
    ZVUUGetSplinePoint({{1, 1, 1}}, 0.5f, 0, untouched);
    EXPECT_EQ(untouched.GetX(), 7.0f);
    EXPECT_EQ(ZVUUGetSplineLength({}, 0.05f, 0), 0.0f);
}

TEST(Headings, BetweenPointsAndTiles)
{
    const struct {
        float bx, by, heading;
    } cases[] = {{0, 1, 0.0f}, {-1, 0, kPi / 2}, {1, 0, -kPi / 2}, {0, -1, kPi}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ZVUUHeadingTo(GE3DPoint(0, 0, 0), GE3DPoint(c.bx, c.by, 0)), UMArcTan2(-c.bx, c.by), 1e-6f);
        EXPECT_NEAR(std::fabs(ZVUUHeadingTo(GE3DPoint(0, 0, 0), GE3DPoint(c.bx, c.by, 0))), std::fabs(c.heading), 2e-3f);
        EXPECT_EQ(ZVUUHeadingToTile(0, 0, int32_t(c.bx), int32_t(c.by)), UMArcTan2(-c.bx, c.by));
    }
    EXPECT_EQ(ZVUUAxisHeadingDifference(0.0f, kPi), 0.0f);
    EXPECT_NEAR(ZVUUAxisHeadingDifference(0.2f, 0.5f), 0.3f, 1e-6f);
    EXPECT_NEAR(ZVUUAxisHeadingDifference(0.0f, 2.0f), kPi - 2.0f, 1e-6f);
}

TEST(SplinePath, InnerSegmentsEqualScipysCubicHermiteSpline)
{
    using spline_oracle::Oracle;
    for (uint32_t seed : {4041u, 20261228u}) {
        SCOPED_TRACE(seed);
        const std::vector<spline_oracle::Point> points = spline_oracle::SeededPoints(8, seed);
        std::vector<spline_oracle::Point> expected;
        const Oracle ran = spline_oracle::RunOracle(points, expected, "flight_spline");
        if (ran == Oracle::kNoScipy) GTEST_SKIP() << "python3-scipy is not installed";
        ASSERT_EQ(ran, Oracle::kRan);
        ASSERT_EQ(expected.size(), (points.size() - 3) * 17);
        std::vector<GE3DPoint> path;
        for (const auto& p : points) path.emplace_back(p[0], p[1], p[2]);
        size_t k = 0;
        for (uint32_t seg = 1; seg + 2 < path.size(); ++seg)
            for (int step = 0; step <= 16; ++step, ++k) {
                GE3DPoint ours;
                ZVUUGetSplinePoint(path, float(step) / 16.0f, seg, ours);
                const float mine[3] = {ours.GetX(), ours.GetY(), ours.GetZ()};
                for (size_t axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(mine[axis], expected[k][axis], 2e-4 * std::fmax(1.0, std::fabs(expected[k][axis])))
                        << "segment " << seg << " step " << step << " axis " << axis;
            }
    }
}

TEST(Intercept, MeetingTimesOfTheCourseTriangle)
{
    const struct {
        float shot, target, cosine, distance;
        bool found;
        float time;
    } cases[] = {
        {2.0f, 1.0f, 0.0f, 3.0f, true, 3.0f / std::sqrt(3.0f)}, // course square to the line of sight
        {1.0f, 1.0f, 0.0f, 2.0f, false, 0.0f},                   // equal speeds, square course: never meets
        {1.0f, 1.0f, 1.0f, 2.0f, true, 1.0f},                    // equal speeds, coming straight on
        {1.0f, 2.0f, -1.0f, 5.0f, false, 0.0f},                  // faster and running away
        {3.0f, 0.0f, 0.5f, 6.0f, true, 2.0f},                    // standing target
        {3.0f, 1.0f, 0.5f, 0.0f, false, 0.0f},                   // on top of it
    };
    for (const auto& c : cases) {
        float t = -7.0f;
        const bool found = ZVUUSolveInterceptTime(c.shot, c.target, c.cosine, c.distance, t);
        EXPECT_EQ(found, c.found) << c.shot << " " << c.target << " " << c.cosine;
        if (found && c.found) {
            EXPECT_NEAR(t, c.time, 1e-4f);
        }
        if (!found) {
            EXPECT_EQ(t, -7.0f);
        }
    }
}

TEST_F(Ballistics, InterceptAimsWhereTheShotMeetsAMovingTarget)
{
    ZVUnitClass* walker = Class(910, 2);
    walker->mMaxVelocity = 1.0f;
    ZVUnitClass* archer = Class(911, 2);
    archer->mMaxVelocity = 2.0f;
    ZVComplexUnit* target = Unit(walker, GE3DPoint(mX, mY + 6.0f, 0.0f));
    ZVComplexUnit* shooter = Unit(archer, GE3DPoint(mX, mY, 0.0f));
    const GE3DPoint standing = target->mLocation.GetPosition();
    GE3DPoint aim(0, 0, 0);
    // Standing still (no waypoint), and without an attacker: its position.
    ZVUUComputeInterceptPoint(shooter, target, aim, false);
    EXPECT_EQ(aim.GetX(), standing.GetX());
    EXPECT_EQ(aim.GetY(), standing.GetY());
    aim = GE3DPoint(0, 0, 0);
    ZVUUComputeInterceptPoint(nullptr, target, aim, false);
    EXPECT_EQ(aim.GetY(), standing.GetY());
    // Walking across the line of sight: the shooter's path and the target's
    // take the same time to the aim point.
    ASSERT_TRUE(target->AddWaypoint(GE3DPoint(mX + 8.0f, mY + 6.0f, 0.0f), true));
    const float vs = shooter->GetMaxVelocity(), vt = target->GetMaxVelocity();
    ASSERT_GT(vs, vt);
    ASSERT_GT(vt, 0.0f);
    ZVUUComputeInterceptPoint(shooter, target, aim, false);
    EXPECT_GT(aim.GetX(), standing.GetX());
    EXPECT_NEAR(aim.GetY(), standing.GetY(), 1e-4f);
    const float shotTime = Distance2D(aim, shooter->mLocation.GetPosition()) / vs;
    const float walkTime = Distance2D(aim, standing) / vt;
    EXPECT_NEAR(shotTime, walkTime, 1e-3f);
    // No target writes nothing.
    GE3DPoint untouched(1, 2, 3);
    ZVUUComputeInterceptPoint(shooter, nullptr, untouched, false);
    EXPECT_EQ(untouched.GetX(), 1.0f);
}

TEST(PositionalSound, PanVolumeAndDepthFades)
{
    const struct {
        float nx, ny, depth, distance2, maxVolume, volume, pan;
    } cases[] = {
        {0.2f, 0.0f, 10.0f, 100.0f, 1.0f, 1.0f, 0.0f},     // middle quarter: no pan
        {-0.25f, 0.0f, 10.0f, 100.0f, 1.0f, 1.0f, 0.0f},   // on the dead zone's edge
        {1.0f, 0.0f, 10.0f, 100.0f, 1.0f, 1.0f, 1.0f},     // right edge: full right
        {-0.625f, 0.0f, 10.0f, 100.0f, 1.0f, 1.0f, -0.5f}, // halfway left
        {1.1f, 0.0f, 10.0f, 100.0f, 1.0f, 0.6f, 1.0f},     // past the edge, far: fades
        {1.1f, 0.0f, 10.0f, 16.0f, 1.0f, 1.0f, 1.0f},      // near the listener: no edge fade
        {0.0f, 1.3f, 10.0f, 100.0f, 1.0f, 0.0f, 0.0f},     // far above the screen
        {0.0f, 0.0f, 31.0f, 100.0f, 1.0f, 0.5f, 0.0f},     // far fade from 27 to 35
        {0.0f, 0.0f, 36.0f, 100.0f, 1.0f, 0.0f, 0.0f},
        {0.5f, 0.0f, -2.0f, 100.0f, 1.0f, 0.5f, -1.0f / 3.0f}, // behind: mirrored and fading
        {0.0f, 0.0f, -4.0f, 100.0f, 1.0f, 0.0f, 0.0f},         // 4 behind: silent
        {0.0f, 0.0f, -9.0f, 100.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 10.0f, 100.0f, 0.3f, 0.3f, 0.0f}, // never above the caller's maximum
    };
    for (const auto& c : cases) {
        float volume = -1.0f, pan = -9.0f, pitch = 0.0f;
        ZVUUSoundFromNormalized(c.nx, c.ny, c.depth, c.distance2, c.maxVolume, volume, pan, pitch);
        EXPECT_NEAR(volume, c.volume, 1e-5f) << c.nx << " " << c.ny << " " << c.depth;
        EXPECT_NEAR(pan, c.pan, 1e-5f) << c.nx << " " << c.ny << " " << c.depth;
        EXPECT_EQ(pitch, 1.0f);
        EXPECT_LE(volume, c.maxVolume);
    }
}

TEST_F(Ballistics, SoundsOffTheViewOrUnseenAreSilent)
{
    GEViewport viewport(GERectangle(GE2DPoint(0, 0), GE2DPoint(640, 480)), GETransformation(), 1.0f, 100.0f, 1.0f);
    GETransformation camera;
    camera.SetPosition(GE3DPoint(mX, mY - 10.0f, 0.0f)); // looking along +y
    viewport.SetCamera(camera);
    ZVLocalSoundView view;
    view.mViewport = &viewport;
    view.mListener = camera.GetPosition();
    float volume = 0, pan = 0, pitch = 0;
    ZVUUProjectPointForLocalView(view, 1.0f, GE3DPoint(mX, mY, 0.0f), volume, pan, pitch);
    EXPECT_NEAR(volume, 1.0f, 1e-5f);
    EXPECT_NEAR(pan, 0.0f, 1e-5f);
    // Unseen by the local player, off the map, or with no view: silent.
    view.mTileVisible = [](long, long) { return false; };
    ZVUUProjectPointForLocalView(view, 1.0f, GE3DPoint(mX, mY, 0.0f), volume, pan, pitch);
    EXPECT_EQ(volume, 0.0f);
    view.mTileVisible = nullptr;
    ZVUUProjectPointForLocalView(view, 1.0f, GE3DPoint(-500.0f, -500.0f, 0.0f), volume, pan, pitch);
    EXPECT_EQ(volume, 0.0f);
    ZVUUProjectPointForLocalView(ZVLocalSoundView{}, 1.0f, GE3DPoint(mX, mY, 0.0f), volume, pan, pitch);
    EXPECT_EQ(volume, 0.0f);
    EXPECT_EQ(pitch, 1.0f);
}

TEST_F(Ballistics, DopplerRisesTowardTheListenerAndFallsAway)
{
    ZVUnitClass* plane = Class(920, 3);
    ZVComplexUnit* u = Unit(plane, GE3DPoint(mX, mY, 5.0f)); // heading +y
    const GE3DPoint ahead(mX, mY + 20.0f, 5.0f), behind(mX, mY - 20.0f, 5.0f);
    float factor = -1.0f;
    // Standing still, or a base of 0: nothing written.
    ZVUUGetDopplerFactor(*u, ahead, 1.0f, factor);
    EXPECT_EQ(factor, -1.0f);
    u->mVelocity = 2.0f;
    ZVUUGetDopplerFactor(*u, ahead, 0.0f, factor);
    EXPECT_EQ(factor, -1.0f);
    // b = 0.1 straight on: sqrt(1 - 0.01) / (1 - 0.1 x 1.1 / 0.9).
    ZVUUGetDopplerFactor(*u, ahead, 1.0f, factor);
    EXPECT_NEAR(factor, std::sqrt(0.99f) / (1.0f - 0.11f / 0.9f), 1e-4f);
    EXPECT_GT(factor, 1.0f);
    ZVUUGetDopplerFactor(*u, behind, 1.0f, factor);
    EXPECT_NEAR(factor, std::sqrt(0.99f) / (1.0f + 0.09f / 1.1f), 1e-4f);
    EXPECT_LT(factor, 1.0f);
    // So fast that the formula's divisor reaches 0 or below: no shift, never
    // an infinite or negative pitch.
    for (const float speed : {8.3f, 15.0f, 20.0f, 40.0f}) {
        const float f = ZVUUDopplerFactor(speed, 1.0f);
        EXPECT_TRUE(std::isfinite(f) && f > 0.0f) << speed;
    }
    EXPECT_EQ(ZVUUDopplerFactor(20.0f, 1.0f), 1.0f);
}

TEST_F(Ballistics, TileBoundsOfUnitsByTheirTerrain)
{
    ZVUnitClass* boat = Class(930, 2);
    ZVUnitClass* cart = Class(931, 2);
    ZVComplexUnit* a = Unit(cart, GE3DPoint(mX, mY, 0.0f));
    ZVComplexUnit* b = Unit(boat, GE3DPoint(mX + 5.0f, mY + 2.0f, 0.0f));
    mUpgrades.back()->mMovementMask = 1u << 1; // crosses terrain type 1
    ZVComplexUnit* c = Unit(cart, GE3DPoint(mX - 3.0f, mY + 7.0f, 0.0f));
    for (ZVComplexUnit* u : {a, b, c}) u->SetTilePosition(int32_t(u->mLocation.GetX()), int32_t(u->mLocation.GetY()));
    const int32_t x = a->GetTileX(), y = a->GetTileY();
    const struct {
        int32_t mode, minX, minY, maxX, maxY;
    } cases[] = {{0, x - 3, y, x + 5, y + 7}, {1, x - 3, y, x, y + 7}, {2, x, y, x + 5, y + 2}};
    for (const auto& k : cases) {
        ZVTileBounds r;
        ASSERT_TRUE(ZVUUGetUnitsTileBounds({a, b, c}, r, k.mode));
        EXPECT_EQ(r.mMinX, k.minX) << k.mode;
        EXPECT_EQ(r.mMinY, k.minY) << k.mode;
        EXPECT_EQ(r.mMaxX, k.maxX) << k.mode;
        EXPECT_EQ(r.mMaxY, k.maxY) << k.mode;
    }
    ZVTileBounds kept{1, 2, 3, 4};
    EXPECT_FALSE(ZVUUGetUnitsTileBounds({}, kept, 0));
    EXPECT_EQ(kept.mMaxY, 4);
}
