/*
 * Plays waypoint paths on a camera and checks their timing, their curve and the state they leave
 * behind. AddPathWaypoint collects waypoints, StartPath locks the camera against other requests,
 * and each Update advances mProgress, moves mWaypointIndex on to the waypoint being approached and
 * places the camera on a Catmull-Rom curve. When the path ends, the waypoints are dropped and the
 * lock is lifted. The curve and the orientation glide are also compared with independent formulas,
 * the latter only where Eigen is available.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/world/ZVCameraControl.h"

#ifdef WORLD_TESTS_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

namespace {

// The time is a position in path progress, from 0 to 1, not in seconds. As y is always twice x,
// the curve in y has to be twice the curve in x, which gives a second check for free.
ZVCCScriptWaypoint Waypoint(float x, float time, float speed)
{
    ZVCCScriptWaypoint w;
    w.mFocus = GEVector(x, 2.0f * x, 1.0f);
    w.mTime = time;
    w.mSpeed = speed;
    w.mFieldOfView = 1.0f;
    return w;
}

// These tests have no map, so the terrain clearance is off and the waypoints' own heights count.
struct PathCamera : ZVCameraControl {
    PathCamera() { mKeepAboveTerrain = 0; }
};

}  // namespace

TEST(ZVCameraPath, EmptyPathEndsAtOnceAndUnlocksTheCamera)
{
    PathCamera camera;
    // Without waypoints the path is over as soon as it starts. If the lock stayed on, the SetZoom
    // below would be refused and the zoom would keep its old value.
    camera.StartPath();
    EXPECT_EQ(camera.mPlayingPath, 0);
    camera.SetZoom(0.2f);
    EXPECT_FLOAT_EQ(camera.mZoom, 0.2f);
}

TEST(ZVCameraPath, PlayingPathRefusesWaypointsAndRequests)
{
    PathCamera camera;
    ASSERT_EQ(camera.AddPathWaypoint(Waypoint(0.0f, 0.0f, 1.0f)), 0u);
    ASSERT_EQ(camera.AddPathWaypoint(Waypoint(10.0f, 1.0f, 1.0f)), 0u);
    camera.StartPath();
    ASSERT_EQ(camera.mPlayingPath, 1);
    // Result 5 is the refusal while a path plays, 0 is success. The size check makes sure that the
    // refused waypoint was not stored all the same.
    EXPECT_EQ(camera.AddPathWaypoint(Waypoint(20.0f, 1.0f, 1.0f)), 5u);
    EXPECT_EQ(camera.mPathWaypoints.size(), 2u);
    camera.SetZoom(0.2f);
    camera.LookAt(GEVector(50.0f, 50.0f, 0.0f), true, false);
    // 0.5 is the zoom the camera started with, so the request for 0.2 left no trace.
    EXPECT_FLOAT_EQ(camera.mZoom, 0.5f);
    EXPECT_NE(camera.mToFocus.GetX(), 50.0f);
    camera.MarkDirty();
    EXPECT_EQ(camera.mDirty, 0);
    // A reset ends the path first.
    camera.ResetView();
    EXPECT_EQ(camera.mPlayingPath, 0);
    EXPECT_TRUE(camera.mPathWaypoints.empty());
}

TEST(ZVCameraPath, SpeedIsPathProgressPerSecond)
{
    PathCamera camera;
    camera.AddPathWaypoint(Waypoint(0.0f, 0.0f, 1.0f));
    // The speed of the waypoint being approached applies: a quarter of the path per second, so the
    // stretch from 0 to 1 takes 4 s.
    camera.AddPathWaypoint(Waypoint(8.0f, 1.0f, 0.25f));
    camera.StartPath();
    int steps = 0;
    // Run outside the count, because the waypoint at time 0 has its own speed of 1. The 0.001 it
    // may add to the progress is well within the tolerance below.
    camera.Update(0.001f);  // passes the first waypoint at time 0
    ASSERT_EQ(camera.mWaypointIndex, 1);
    while (camera.mPlayingPath != 0 && steps < 100000) {
        camera.Update(0.001f);
        ++steps;
    }
    EXPECT_NEAR(steps * 0.001f, 4.0f, 0.01f);
    EXPECT_NEAR(camera.mTransformation.GetX(), 8.0f, 1e-3f);
    EXPECT_TRUE(camera.mPathWaypoints.empty());
}

TEST(ZVCameraPath, LargeStepLandsOnTheRightSegment)
{
    PathCamera camera;
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i) camera.AddPathWaypoint(Waypoint(10.0f * i, times[i], 1.0f));
    camera.StartPath();
    // At speed 1 this single step reaches progress 0.6 and passes the waypoints at 0, 0.25 and 0.5
    // together. Index 3 is then the one still ahead, so Update has to skip as many as the step
    // covers.
    camera.Update(0.6f);
    ASSERT_EQ(camera.mWaypointIndex, 3);
    EXPECT_FLOAT_EQ(camera.mProgress, 0.6f);
    // s = (0.6 - 0.5) / (1 - 0.5); control points 10, 20, 30, 30.
    const float expected = ZVCameraControl::CatmullRom(10.0f, 20.0f, 30.0f, 30.0f, 0.2f);
    // With these control points the curve gives x = 22.16, slightly more than the 22 of a straight
    // line, and so y = 44.32.
    EXPECT_NEAR(camera.mTransformation.GetX(), expected, 1e-4f);
    EXPECT_NEAR(camera.mTransformation.GetY(), 2.0f * expected, 1e-4f);
}

TEST(ZVCameraPath, WaypointsAtTheSameTimeGiveNoGap)
{
    PathCamera camera;
    camera.AddPathWaypoint(Waypoint(0.0f, 0.0f, 1.0f));
    camera.AddPathWaypoint(Waypoint(5.0f, 0.5f, 1.0f));
    // Shares time 0.5 with the waypoint before it, so the segment between them has no length in
    // time. Dividing by that length would put an infinity or NaN into the position, which the loop
    // looks for at each step.
    camera.AddPathWaypoint(Waypoint(9.0f, 0.5f, 1.0f));
    camera.AddPathWaypoint(Waypoint(12.0f, 1.0f, 1.0f));
    camera.StartPath();
    camera.Update(0.001f);
    // The path needs about 1000 of these steps; the limit of 2000 leaves room and still ends the
    // loop if the path never does.
    for (int i = 0; i < 2000 && camera.mPlayingPath != 0; ++i) {
        camera.Update(0.001f);
        ASSERT_TRUE(std::isfinite(camera.mTransformation.GetX())) << i;
    }
    EXPECT_EQ(camera.mPlayingPath, 0);
}

TEST(ZVCameraPath, EndTurnsToTheLastLookAtPoint)
{
    PathCamera camera;
    camera.AddPathWaypoint(Waypoint(0.0f, 0.0f, 1.0f));
    ZVCCScriptWaypoint last = Waypoint(10.0f, 1.0f, 1.0f);
    last.mLookAt = GEVector(10.0f, 30.0f, 1.0f);  // level, straight along +y from the focus (10, 20, 1)
    camera.AddPathWaypoint(last);
    camera.StartPath();
    camera.Update(0.001f);
    // Skipping has to leave the same state as playing to the end: lock off, waypoints gone, and
    // From equal to To so that no turn is left to glide.
    camera.SkipToPathEnd();
    EXPECT_EQ(camera.mPlayingPath, 0);
    EXPECT_TRUE(camera.mPathWaypoints.empty());
    EXPECT_TRUE(camera.mFromOrientation == camera.mToOrientation);
    GETransformation aim;
    camera.mToOrientation.ConvertTo(aim);
    EXPECT_NEAR(aim.GetYaw(), 0.0f, 1e-4f);
    EXPECT_NEAR(aim.GetPitch(), 0.0f, 1e-4f);
}

// Uniform Catmull-Rom equals the cubic Hermite curve with tangents
// (P(i+1) - P(i-1)) / 2 at each knot.
TEST(ZVCameraPath, SplineMatchesHermiteWithCentralTangents)
{
    const float p[] = {-3.0f, 1.0f, 4.0f, 0.5f, 7.0f};
    // A segment needs a neighbour on both sides, so only segments 1 and 2 of the five points
    // qualify.
    for (int seg = 1; seg + 2 < 5; ++seg) {
        // For segment 1 the tangents are (4 - (-3)) / 2 = 3.5 and (0.5 - 1) / 2 = -0.25.
        const double m1 = (p[seg + 1] - p[seg - 1]) * 0.5, m2 = (p[seg + 2] - p[seg]) * 0.5;
        // Steps of 1/8 are exact in binary, so the loop really reaches s = 1 and tests both knots.
        for (double s = 0.0; s <= 1.0; s += 0.125) {
            const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
            const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
            const double hermite = h00 * p[seg] + h10 * m1 + h01 * p[seg + 1] + h11 * m2;
            EXPECT_NEAR(ZVCameraControl::CatmullRom(p[seg - 1], p[seg], p[seg + 1], p[seg + 2], float(s)), hermite,
                        1e-5)
                << seg << " " << s;
        }
    }
}

#ifdef WORLD_TESTS_HAVE_EIGEN
TEST(ZVCameraPath, OrientationGlideMatchesEigenSlerp)
{
    PathCamera camera;
    GETransformation from, to;
    from.SetOrientationYPR(0.3f, -0.2f, 0.0f);
    to.SetOrientationYPR(1.9f, -0.9f, 0.1f);
    // The two ends are set directly and InterpolateState is called with a chosen s, so neither a
    // request nor an update is involved.
    camera.mFromOrientation = GEQuaternion(from);
    camera.mToOrientation = GEQuaternion(to);
    const GEQuaternion& a = camera.mFromOrientation;
    const GEQuaternion& b = camera.mToOrientation;
    // Eigen's constructor takes w first, whatever order it stores the parts in.
    const Eigen::Quaterniond ea(a.GetW(), a.GetX(), a.GetY(), a.GetZ());
    const Eigen::Quaterniond eb(b.GetW(), b.GetX(), b.GetY(), b.GetZ());
    for (float s : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        GEQuaternion look, orientation;
        GEVector offset, focus;
        camera.InterpolateState(s, look, orientation, offset, focus);
        const Eigen::Quaterniond e = ea.slerp(s, eb);
        // q and -q are the same rotation.
        const double sign = (e.w() * orientation.GetW() + e.x() * orientation.GetX() + e.y() * orientation.GetY() +
                             e.z() * orientation.GetZ()) < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(orientation.GetW(), sign * e.w(), 2e-3) << s;
        EXPECT_NEAR(orientation.GetX(), sign * e.x(), 2e-3) << s;
        EXPECT_NEAR(orientation.GetY(), sign * e.y(), 2e-3) << s;
        EXPECT_NEAR(orientation.GetZ(), sign * e.z(), 2e-3) << s;
    }
}
#endif
