/*
 * Puts a ZVCameraControl through requests and updates and checks the state it ends in. A request
 * such as StartMotion, SetZoom or LookAt sets the To state, Update advances mProgress towards 1
 * and writes mTransformation, so a typical test requests, updates and reads the result. Tests that
 * update without a map clear mKeepAboveTerrain so that heights stay as requested, while the
 * terrain fixture works on a map held by gWorld. Time is the seconds given to Update, except that
 * the end of a scroll is measured on mClock, replaced here by a fake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// Fields other than focus and speed keep the defaults of ZVCCScriptWaypoint. Speed 0 is passed
// only where mInstant or MarkDirty completes the motion, so no glide in these tests depends on a
// zero speed.
ZVCCScriptWaypoint FocusAt(float x, float y, float z, float speed = 1.0f)
{
    ZVCCScriptWaypoint state;
    state.mFocus = GEVector(x, y, z);
    state.mSpeed = speed;
    return state;
}

// Seconds of 1 ms updates until the motion ends.
float GlideSeconds(ZVCameraControl& camera)
{
    int steps = 0;
    // The cap of 100000 steps, 100 seconds of camera time, turns a motion that never ends into a
    // failed comparison instead of a hang. A camera already at progress 1 yields 0 seconds.
    while (camera.mProgress < 1.0f && steps < 100000) {
        camera.Update(0.001f);
        ++steps;
    }
    return steps * 0.001f;
}

// Milliseconds. It is a global because mClock takes a plain function, which can't carry state of
// its own; a test sets it before its first use, since the value survives from one test to the
// next.
uint32_t gFakeNow = 0;
uint32_t FakeClock() { return gFakeNow; }

}  // namespace

// The expected time is distance / (15 * speed), but at least 1 / 2.5 = 0.4 s. So 30 units take 2 s
// at speed 1 and 1 s at speed 2, while 1 unit, which would need only 0.067 s, is held to the
// floor.
TEST(ZVCameraControl, GlideDurationFollowsDistanceWithAFloor)
{
    struct Case {
        float distance;
        float speed;
        float seconds;
    };
    // 15 map units a second, never faster than 2.5 progress per second.
    const Case cases[] = {{1.0f, 1.0f, 0.4f}, {30.0f, 1.0f, 2.0f}, {60.0f, 1.0f, 4.0f}, {30.0f, 2.0f, 1.0f}};
    for (const Case& c : cases) {
        ZVCameraControl camera;
        camera.mKeepAboveTerrain = 0;
        // Progress 1 means that no motion is running, so StartMotion begins at the camera's
        // resting state and the distance is exactly the one in the table.
        camera.mProgress = 1.0f;
        camera.StartMotion(FocusAt(c.distance, 0.0f, 0.0f, c.speed));
        EXPECT_FLOAT_EQ(camera.mProgress, 0.0f);
        // The tolerance of two update steps absorbs the rounding that builds up when progress is
        // summed in 1 ms pieces.
        EXPECT_NEAR(GlideSeconds(camera), c.seconds, 0.002f) << c.distance;
        EXPECT_NEAR(camera.mTransformation.GetX(), c.distance, 1e-4f);
    }
}

TEST(ZVCameraControl, NewRequestDuringAGlideStartsFromTheInterpolatedState)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    camera.mProgress = 1.0f;
    camera.StartMotion(FocusAt(30.0f, 0.0f, 0.0f));
    // 30 units at 15 a second take 2 s, so 1000 updates of 1 ms reach progress 0.5 and x = 15.
    for (int i = 0; i < 1000; ++i) camera.Update(0.001f);  // half way
    const float x = camera.mTransformation.GetX();
    EXPECT_NEAR(x, 15.0f, 0.05f);
    camera.StartMotion(FocusAt(30.0f, 30.0f, 0.0f));
    EXPECT_NEAR(camera.mFromFocus.GetX(), x, 1e-4f);
    // A zero-length update rebuilds the matrix at progress 0 of the new glide. If that glide began
    // at the old start or the old target, x would jump to 0 or 30 here.
    camera.Update(0.0f);
    EXPECT_NEAR(camera.mTransformation.GetX(), x, 1e-4f);
    EXPECT_NEAR(camera.mTransformation.GetY(), 0.0f, 1e-4f);
}

TEST(ZVCameraControl, InstantStateAndMarkDirtyJumpToTheEnd)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    ZVCCScriptWaypoint state = FocusAt(5.0f, 6.0f, 7.0f, 0.0f);
    // With mInstant set, the next update finishes the motion even though no time passes and the
    // speed is 0.
    state.mInstant = 1;
    camera.StartMotion(state);
    camera.Update(0.0f);
    EXPECT_FLOAT_EQ(camera.mProgress, 1.0f);
    EXPECT_FLOAT_EQ(camera.mTransformation.GetZ(), 7.0f);

    camera.StartMotion(FocusAt(0.0f, 0.0f, 0.0f));
    // The flag is set by hand to show that MarkDirty is refused during a path. It is cleared again
    // before the next Update, because this camera has no waypoints to play.
    camera.mPlayingPath = 1;
    camera.MarkDirty();
    EXPECT_EQ(camera.mDirty, 0);
    camera.mPlayingPath = 0;
    // Now the call is accepted: the following update completes the glide from x = 5 to 0 in zero
    // time and clears mDirty, so the jump happens once.
    camera.MarkDirty();
    camera.Update(0.0f);
    EXPECT_FLOAT_EQ(camera.mTransformation.GetX(), 0.0f);
    EXPECT_EQ(camera.mDirty, 0);
}

TEST(ZVCameraControl, IdleUpdateChangesNothing)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    camera.StartMotion(FocusAt(3.0f, 0.0f, 0.0f));
    // Called only to run the glide to its end; the duration is not needed.
    GlideSeconds(camera);
    const GETransformation before = camera.mTransformation;
    camera.mToFocus = GEVector(50.0f, 50.0f, 50.0f);  // not a request: no motion
    camera.Update(0.5f);
    // The comparison is exact because a camera at rest must leave its matrix alone. Had Update
    // recalculated it, the new mToFocus would show up as 50 in the position.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(camera.mTransformation.GetData()[i], before.GetData()[i]);
}

TEST(ZVCameraControl, ScrollSettlesFiftyMillisecondsAfterTheLastStep)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    camera.mClock = FakeClock;
    gFakeNow = 1000;
    camera.StartMotion(FocusAt(30.0f, 0.0f, 0.0f));
    // A nonzero mScrollTime marks a scroll in progress and holds the time of its last step. The
    // fake clock starts at 1000, so the stamp can't be mistaken for the 0 that means no scroll.
    camera.mScrollTime = gFakeNow;
    for (int step = 0; step < 5; ++step) {  // a step every 40 ms keeps it going
        gFakeNow += 40;
        camera.Update(0.001f);
        EXPECT_LT(camera.mProgress, 1.0f);
        camera.mScrollTime = gFakeNow;
    }
    // Exactly 50 ms after the last step the glide still runs; the limit has to be exceeded, which
    // the extra millisecond below does.
    gFakeNow += 50;
    camera.Update(0.001f);
    EXPECT_LT(camera.mProgress, 1.0f);
    gFakeNow += 1;
    // No time is passed in, so the jump to progress 1 can come only from the clock. By elapsed
    // time alone the glide would have covered less than one percent of its way.
    camera.Update(0.0f);
    EXPECT_FLOAT_EQ(camera.mProgress, 1.0f);
    EXPECT_EQ(camera.mScrollTime, 0u);
    EXPECT_NEAR(camera.mTransformation.GetX(), 30.0f, 1e-4f);
}

TEST(ZVCameraControl, OffsetIsRotatedByTheOrientationAndLookTurnsInPlace)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    ZVCCScriptWaypoint state = FocusAt(10.0f, 20.0f, 0.0f, 0.0f);
    state.mOffset = GEVector(0.0f, -10.0f, 0.0f);
    state.mOrientation.SetOrientationYPR(1.5707963f, 0.0f, 0.0f);
    state.mInstant = 1;
    camera.StartMotion(state);
    camera.Update(0.0f);
    GEVector expected;
    // The expected offset comes from the orientation itself, so the test doesn't depend on which
    // way a positive yaw turns.
    state.mOrientation.Apply(state.mOffset, expected);
    // For a vector of length 10, |x| + |y| is 10 only when it lies along an axis, as it must after
    // a quarter turn; at 45 degrees the sum would be about 14.1.
    EXPECT_NEAR(std::fabs(expected.GetX()) + std::fabs(expected.GetY()), 10.0f, 1e-3f);
    EXPECT_NEAR(camera.mTransformation.GetX(), 10.0f + expected.GetX(), 1e-3f);
    EXPECT_NEAR(camera.mTransformation.GetY(), 20.0f + expected.GetY(), 1e-3f);
    const GETransformation plain = camera.mTransformation;

    // A look rotation turns the camera about its own position.
    state.mLook.SetOrientationYPR(0.5f, 0.0f, 0.0f);
    camera.StartMotion(state);
    camera.Update(0.0f);
    EXPECT_NEAR(camera.mTransformation.GetX(), plain.GetX(), 1e-4f);
    EXPECT_NEAR(camera.mTransformation.GetY(), plain.GetY(), 1e-4f);
    // One changed element is enough. Half a radian of extra yaw moves a cosine from 0 to about
    // 0.48 in size, far over the 0.1 threshold.
    bool turned = false;
    for (int i = 0; i < 12; ++i)
        if (std::fabs(camera.mTransformation.GetData()[i] - plain.GetData()[i]) > 0.1f) turned = true;
    EXPECT_TRUE(turned);
}

TEST(ZVCameraControl, ReleaseLookUnitClearsTheLookAndLevelsTheTarget)
{
    ZVCameraControl camera;
    camera.mLookAttached = 1;
    // Any point other than the marker will do: releasing has to overwrite x with -10000, the value
    // that stands for no look point.
    camera.mLookPoint = GEVector(4.0f, 4.0f, 0.0f);
    GETransformation rolled;
    // The roll of 0.4 is what has to disappear; yaw and pitch are nonzero so that a reset of the
    // whole orientation would be noticed.
    rolled.SetOrientationYPR(0.7f, -0.3f, 0.4f);
    camera.mToOrientation = GEQuaternion(rolled);
    camera.ReleaseLookUnit();
    EXPECT_EQ(camera.mLookAttached, 0);
    EXPECT_EQ(camera.mLookPoint.GetX(), -10000.0f);
    GETransformation level;
    camera.mToOrientation.ConvertTo(level);
    EXPECT_NEAR(level.GetRoll(), 0.0f, 1e-4f);
    EXPECT_NEAR(level.GetYaw(), rolled.GetYaw(), 1e-4f);
    EXPECT_NEAR(level.GetPitch(), rolled.GetPitch(), 1e-4f);
}

TEST(ZVCameraControl, FarClipShrinksAsTheCameraComesDown)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    camera.mZoom = 0.0f;
    camera.StartMotion(FocusAt(0.0f, 0.0f, 100.0f, 0.0f));
    // Needed because the requested speed is 0: the dirty mark makes the next update arrive at the
    // target height, from which the clipping distances follow.
    camera.MarkDirty();
    camera.Update(0.0f);
    EXPECT_FLOAT_EQ(camera.GetFarClip(), 26.29f);
    EXPECT_FLOAT_EQ(camera.GetNearClip(), 0.1f);
    camera.StartMotion(FocusAt(0.0f, 0.0f, 0.0f, 0.0f));
    camera.MarkDirty();
    // Assigned directly, since SetZoom would also replace the offset and pitch of the target. Zoom
    // 1 at height 0 gives a far distance of 26.29 * 0.6 = 15.774 and raises the near one from 0.1
    // to 1.
    camera.mZoom = 1.0f;
    camera.Update(0.0f);
    EXPECT_NEAR(camera.GetFarClip(), 26.29f * 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.GetNearClip(), 1.0f);
}

class ZVCameraTerrainTest : public maptest::MapTest {
protected:
    // The tests hand their map to gWorld and don't delete it themselves. It is taken out before
    // the base fixture cleans up, so the next test doesn't start with it.
    void TearDown() override
    {
        gWorld.SetMap(nullptr);
        maptest::MapTest::TearDown();
    }
};

TEST_F(ZVCameraTerrainTest, ClearanceOverWaterAndLandUnderAndAhead)
{
    ZVMap* map = new ZVMap(10, 10, 2, maptest::kMeadow);
    gWorld.SetMap(map);
    // GetTileAt can return null for a cell without a tile, so each tile is checked before its
    // elevation is set. The suffixes give the pairs one common type, which the initializer list
    // requires.
    for (const auto& [x, y] : {std::pair{10ul, 10ul}, std::pair{11ul, 10ul}, std::pair{11ul, 11ul}, std::pair{12ul, 10ul}, std::pair{12ul, 11ul}})
        ASSERT_NE(map->GetTileAt(x, y), nullptr) << x << "," << y;
    map->GetTileAt(10, 10)->SetElevation(2.0f);
    map->GetTileAt(11, 10)->SetElevation(-1.0f);  // water below the line
    map->GetTileAt(11, 11)->SetElevation(-1.0f);
    map->GetTileAt(12, 10)->SetElevation(0.0f);
    map->GetTileAt(12, 11)->SetElevation(4.0f);   // a hill just ahead of (12, 9.6)

    struct Case {
        float x, y, z;
        float height;
    };
    // The lowest allowed height is the ground, or the water line at 0 where the ground is lower,
    // plus 0.5. Land at 2 gives 2.5, a bottom at -1 gives 0.5, and the hill of 4 ahead gives 4.5.
    // A camera already higher is never pulled down.
    const Case cases[] = {
        {10.0f, 10.0f, 0.0f, 2.5f},   // raised above the land under it
        {10.0f, 10.0f, 9.0f, 9.0f},   // already high enough
        {11.0f, 10.0f, -3.0f, 0.5f},  // over water: the clearance above the line
        {12.0f, 9.6f, 1.0f, 4.5f},    // the hill ahead lifts it
        {12.0f, 9.0f, 1.0f, 1.0f},    // the hill is beyond the look-ahead
        {-500.0f, 3.0f, -2.0f, 0.5f}, // off the map
    };
    for (const Case& c : cases) {
        // mKeepAboveTerrain stays at its default here; the raised heights below depend on that
        // default being on.
        ZVCameraControl camera;
        ZVCCScriptWaypoint state = FocusAt(c.x, c.y, c.z, 0.0f);
        state.mInstant = 1;
        camera.StartMotion(state);
        camera.Update(0.0f);
        EXPECT_NEAR(camera.mTransformation.GetZ(), c.height, 1e-4f) << c.x << "," << c.y;
    }
    ZVCameraControl editor;
    // Zoom style 3 uses a clearance of 0.1 instead of 0.5, so the same land at 2 gives 2.1.
    editor.mZoomStyle = 3;
    ZVCCScriptWaypoint state = FocusAt(10.0f, 10.0f, 0.0f, 0.0f);
    state.mInstant = 1;
    editor.StartMotion(state);
    editor.Update(0.0f);
    EXPECT_NEAR(editor.mTransformation.GetZ(), 2.1f, 1e-4f);
}

TEST(ZVCameraRequests, WideViewRestrictionRaisesLowZooms)
{
    struct Case {
        float zoom;
        uint32_t style;
        bool editor;
        float stored;
    };
    // The restriction is a floor at 0.667: 0.5 is raised to it, while 0.7 and 1 pass unchanged.
    // Style 3 and the scenario editor are exempt and keep their low values.
    const Case cases[] = {{0.5f, 0, false, 0.667f}, {1.0f, 0, false, 1.0f}, {0.7f, 0, false, 0.7f},
                          {0.2f, 3, false, 0.2f},   {0.5f, 0, true, 0.5f}};
    for (const Case& c : cases) {
        ZVCameraControl camera;
        camera.mKeepAboveTerrain = 0;
        camera.mWideViewRestricted = 1;
        camera.mZoomStyle = c.style;
        // This flag is global, so it is set for the one call only and cleared before the check;
        // otherwise later cases and tests would run as if in the editor.
        gInScenarioEditor = c.editor;
        camera.SetZoom(c.zoom);
        gInScenarioEditor = false;
        EXPECT_FLOAT_EQ(camera.mZoom, c.stored) << c.zoom << " style " << c.style;
    }
    ZVCameraControl free;
    free.SetZoom(0.5f);
    EXPECT_FLOAT_EQ(free.mZoom, 0.5f);
}

TEST(ZVCameraRequests, ZoomSetsTheOffsetAndThePitch)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    camera.SetZoom(1.0f);
    GlideSeconds(camera);
    EXPECT_NEAR(camera.mToOffset.GetY(), -10.54f, 1e-4f);
    GETransformation orientation;
    camera.mToOrientation.ConvertTo(orientation);
    EXPECT_NEAR(std::fabs(orientation.GetPitch()), 40.0f * 0.017453292f, 1e-3f);
    // The target offset and pitch are read without an update, because SetZoom writes them at once
    // and only the glide towards them takes time.
    camera.SetZoom(0.0f);
    EXPECT_NEAR(camera.mToOffset.GetY(), 0.1f, 1e-5f);
    camera.mToOrientation.ConvertTo(orientation);
    EXPECT_NEAR(std::fabs(orientation.GetPitch()), 5.0f * 0.017453292f, 1e-3f);
}

TEST(ZVCameraRequests, PitchForZoomByStyle)
{
    const float deg = 0.017453292f;
    ZVCameraControl camera;
    camera.mPitchPreset = 1;  // -50 degrees at full zoom
    struct Case {
        uint32_t style;
        float zoom;
        float pitch;
    };
    // Style 0 is linear, -5 - 45 * zoom with this preset, so 0.5 gives -27.5. Style 3 is -35 *
    // zoom and changes sign with it. A style without a rule of its own, such as 7, gives 0.
    const Case cases[] = {{0, 0.0f, -5.0f * deg},  {0, 1.0f, -50.0f * deg}, {0, 0.5f, -27.5f * deg},
                          {1, 1.0f, -50.0f * deg}, {3, 1.0f, -35.0f * deg}, {3, -1.0f, 35.0f * deg},
                          {3, 0.0f, 0.0f},         {7, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        camera.mZoomStyle = c.style;
        EXPECT_NEAR(camera.PitchForZoom(c.zoom), c.pitch, 1e-4f) << c.style << " " << c.zoom;
    }
    camera.mZoomStyle = 1;
    // Style 1 bends the curve: at zoom 0.5 the factor is 1 - 0.5^0.3, about 0.188, which gives
    // about -13.4 degrees against the linear -27.5. Most of the tilt therefore comes close to full
    // zoom.
    EXPECT_NEAR(camera.PitchForZoom(0.5f), (-5.0f - 45.0f * (1.0f - std::pow(0.5f, 0.3f))) * deg, 1e-4f);
}

TEST(ZVCameraRequests, FieldOfViewOutsideItsRangeIsIgnored)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    // A copy, because SetFieldOfView changes the preset in place and the expected values are
    // computed from the old ones.
    const ZVCameraViewPreset before = camera.mViewPresets[0];
    camera.SetFieldOfView(24.0f);
    camera.SetFieldOfView(91.0f);
    EXPECT_EQ(camera.mViewPresets[0].mFieldOfView, before.mFieldOfView);
    EXPECT_EQ(camera.mViewPresets[0].mFullZoomDistance, before.mFullZoomDistance);

    camera.mZoom = 0.8f;
    camera.SetFieldOfView(60.0f);
    // The distance scales with the tangents of the half angles, so the view keeps its width at the
    // focus. Going from 55.06 to 60 degrees, for example, gives 0.521 / 0.577, about 0.90, and the
    // camera moves closer.
    const float ratio = std::tan(before.mFieldOfView * 0.5f) / std::tan(30.0f * 0.017453292f);
    EXPECT_NEAR(camera.mViewPresets[0].mFieldOfView, 60.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(camera.mViewPresets[0].mFullZoomDistance, before.mFullZoomDistance * ratio, 1e-4f);
    // The far distance follows by only half the change: a ratio of 0.90 scales it by 0.95.
    EXPECT_NEAR(camera.mViewPresets[0].mFarClipBase, before.mFarClipBase * (ratio + 1.0f) * 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.mZoom, 0.8f);
    EXPECT_NEAR(camera.mToOffset.GetY(), (before.mFullZoomDistance * ratio - 0.1f) * 0.8f + 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.mProgress, 1.0f);
}

TEST(ZVCameraRequests, ResetRestoresYawZoomAndZoomStyle)
{
    struct Case {
        bool restricted;
        bool editor;
        uint32_t style;
        uint32_t pitchPreset;
    };
    // A reset normally returns to mDefaultZoomStyle. The restriction and the editor both force
    // style 2, but only the restriction also selects pitch preset 2.
    const Case cases[] = {{false, false, 1, 0}, {true, false, 2, 2}, {false, true, 2, 0}};
    for (const Case& c : cases) {
        ZVCameraControl camera;
        camera.mKeepAboveTerrain = 0;
        camera.mWideViewRestricted = c.restricted ? 1 : 0;
        camera.mDefaultZoomStyle = 1;
        // Spoils the preset's angle so that the reset has something to restore. The selected
        // preset number, set to 1 next, has to survive: ResetView repairs the values but keeps the
        // choice.
        camera.mViewPresets[0].mFieldOfView = 1.0f;
        camera.mViewPreset = 1;
        camera.Rotate(1.0f, 0.0f);
        camera.SetZoom(0.3f);
        gInScenarioEditor = c.editor;
        camera.ResetView();
        gInScenarioEditor = false;
        GETransformation orientation;
        camera.mToOrientation.ConvertTo(orientation);
        EXPECT_NEAR(orientation.GetYaw(), 45.0f * 0.017453292f, 1e-4f);
        EXPECT_FLOAT_EQ(camera.mZoom, 1.0f);
        EXPECT_EQ(camera.mZoomStyle, c.style);
        EXPECT_EQ(camera.mPitchPreset, c.pitchPreset);
        EXPECT_EQ(camera.mViewPreset, 1u);
        EXPECT_NEAR(camera.mViewPresets[0].mFieldOfView, 55.06f * 0.017453292f, 1e-5f);
        EXPECT_FLOAT_EQ(camera.mProgress, 1.0f);
    }
}

TEST(ZVCameraRequests, EdgeScrollCoversAtMostAQuarterSecond)
{
    ZVCameraControl camera;
    camera.mKeepAboveTerrain = 0;
    camera.mZoom = 0.5f;  // speed factor 1
    // Units per second: 100 ms at the edge move the focus by 8 * 0.1 = 0.8.
    camera.mScrollSpeed = 8.0f;
    camera.mClock = FakeClock;
    gFakeNow = 500;
    // Rectangle top 600, left 0, right 800, bottom 0: the mouse at the right edge.
    camera.EdgeScroll(800.0f, 300.0f, 600.0f, 0.0f, 800.0f, 0.0f, 100, true);
    EXPECT_NEAR(std::fabs(camera.mToFocus.GetX()), 0.8f, 1e-4f);
    EXPECT_EQ(camera.mScrollTime, 500u);
    ZVCameraControl late;
    late.mKeepAboveTerrain = 0;
    late.mZoom = 0.5f;
    late.mScrollSpeed = 8.0f;
    // A frame of 5000 ms counts as 250 ms, so the focus moves 8 * 0.25 = 2 units and not 40. This
    // keeps a long stall from throwing the view across the map.
    late.EdgeScroll(800.0f, 300.0f, 600.0f, 0.0f, 800.0f, 0.0f, 5000, true);
    EXPECT_NEAR(std::fabs(late.mToFocus.GetX()), 2.0f, 1e-4f);
    // Inside the rectangle or disabled: nothing.
    ZVCameraControl idle;
    idle.EdgeScroll(400.0f, 300.0f, 600.0f, 0.0f, 800.0f, 0.0f, 100, true);
    idle.EdgeScroll(800.0f, 300.0f, 600.0f, 0.0f, 800.0f, 0.0f, 100, false);
    EXPECT_EQ(idle.mToFocus.GetX(), 0.0f);
    EXPECT_EQ(idle.mScrollTime, 0u);
}

TEST_F(ZVCameraTerrainTest, LookingAtWaterPutsTheFocusAtTheClearance)
{
    ZVMap* map = new ZVMap(10, 10, 2, maptest::kMeadow);
    gWorld.SetMap(map);
    map->GetTileAt(11, 10)->SetElevation(-1.0f);
    map->GetTileAt(10, 10)->SetElevation(2.0f);
    struct Case {
        float x, y;
        uint32_t style;
        float z;
    };
    // The height of 77 passed in has to be replaced by the ground, or the water line, plus the
    // clearance. Style 3 again uses 0.1, and a point off the map is treated like water.
    const Case cases[] = {{11.0f, 10.0f, 0, 0.5f}, {11.0f, 10.0f, 3, 0.1f}, {10.0f, 10.0f, 0, 2.5f},
                          {-500.0f, 0.0f, 0, 0.5f}};
    for (const Case& c : cases) {
        ZVCameraControl camera;
        camera.mZoomStyle = c.style;
        camera.LookAt(GEVector(c.x, c.y, 77.0f), true, true);
        EXPECT_NEAR(camera.mToFocus.GetZ(), c.z, 1e-5f) << c.x;
        EXPECT_NEAR(camera.mFromFocus.GetZ(), c.z, 1e-5f);  // at once
    }
    ZVCameraControl camera;
    // With both flags false the given height is kept and the From state stays where it was, so the
    // camera glides there instead of jumping.
    camera.LookAt(GEVector(11.0f, 10.0f, 3.0f), false, false);
    EXPECT_FLOAT_EQ(camera.mToFocus.GetZ(), 3.0f);
    EXPECT_FLOAT_EQ(camera.mFromFocus.GetZ(), 0.0f);
}
