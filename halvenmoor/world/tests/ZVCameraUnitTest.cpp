// The camera with units and the map's borders: following a unit, riding
// with it, looking from it, and the scroll's stop at the edge of the map.
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// Multiplies degrees to give radians, the unit of the angles here.
constexpr float kDegrees = 0.017453292f;

// The answer of the visibility hook for whatever unit is asked about. The hook is a plain function
// pointer, so a test changes the answer through this global; SetUp puts it back to true.
bool gSeen = true;
bool SeenByLocal(const RTSUnit&) { return gSeen; }

// A flat map of 16 tiles a side, the local player 1 and another player 2.
class ZVCameraUnitTest : public maptest::MapTest {
protected:
    void SetUp() override
    {
        maptest::MapTest::SetUp();
        // Handed to gWorld on the next line; mMap is only a way to reach it and is not deleted
        // here.
        mMap = new ZVMap(16, 16, 3, maptest::kMeadow);
        gWorld.SetMap(mMap);
        // Starts at 1 so that the player number is also the index; mPlayers[0] stays null, and
        // Unit must not be called with 0.
        for (uint32_t i = 1; i < 3; ++i) {
            mPlayers[i] = new ZVPlayer(UWideString("p"), i);
            gWorld.SetPlayer(i, mPlayers[i]);
        }
        mLocalBefore = gWorld.mLocalPlayer;
        gWorld.mLocalPlayer = 1;
        gSeen = true;
        // The hook is static, so it applies to every camera until TearDown clears it.
        ZVCameraControl::sIsVisibleToLocalPlayer = SeenByLocal;
    }
    void TearDown() override
    {
        // Units go first, while the players they belong to and the map they stand on still exist.
        // The cameras are locals of the test bodies and are already gone by now.
        for (ZVComplexUnit* unit : mUnits) unit->ReleaseReference();
        ZVCameraControl::sIsVisibleToLocalPlayer = nullptr;
        gWorld.mLocalPlayer = mLocalBefore;
        for (uint32_t i = 1; i < 3; ++i) {
            gWorld.SetPlayer(i, nullptr);  // deletes the player
        }
        gWorld.SetMap(nullptr);
        maptest::MapTest::TearDown();
    }

    // A live unit of a player at a tile, its model location at (x, y, z)
    // turned by yaw and pitch.
    ZVComplexUnit* Unit(uint32_t player, int32_t tileX, int32_t tileY, float z = 0.0f, float yaw = 0.0f,
                        float pitch = 0.0f)
    {
        ZVComplexUnit* unit = ZVComplexUnit::CreateBlank();
        unit->SetOwner(mPlayers[player]);
        // Any value above 0 makes the unit live; a unit with 0 hit points is dropped by a tracking
        // camera at its next update.
        unit->mHitPoints = 10;
        Place(*unit, tileX, tileY, z);
        GETransformation location;
        location.SetOrientationYPR(yaw, pitch, 0.0f);
        location.SetPosition(float(tileX), float(tileY), z);
        // Replaces the whole location, including the position that Place has just written, so the
        // position is set again in the new one.
        unit->mLocation = location;
        mUnits.push_back(unit);
        return unit;
    }
    static void Place(ZVComplexUnit& unit, int32_t tileX, int32_t tileY, float z)
    {
        // The tile and the model location are moved together. Without a model the camera follows
        // the tile, while riding and the view from a unit use the location, so the two must agree.
        unit.SetTilePosition(tileX, tileY);
        unit.mLocation.SetPosition(float(tileX), float(tileY), z);
    }
    // A map point well inside the borders.
    GEVector Middle() const
    {
        // Takes the first tile more than 3 units from every border, so that short steps from it
        // stay on the map. The map is square, which is why the width limits both loops. Cells
        // without a tile are skipped.
        for (unsigned long y = 0; y < mMap->GetWidth(); ++y)
            for (unsigned long x = 0; x < mMap->GetWidth(); ++x)
                if (mMap->GetTileAt(x, y) != nullptr && Inside(GEVector(float(x), float(y), 0.0f)) > 3.0f) {
                    return GEVector(float(x), float(y), 0.0f);
                }
        return GEVector(0.0f, 0.0f, 0.0f);
    }
    // The smallest distance inside the map's four border planes (negative
    // outside).
    float Inside(const GEVector& p) const
    {
        const GETerrainMesh* mesh = mMap->GetTerrainMesh();
        // The least of the four distances decides: a point is inside only if it lies on the
        // positive side of all four planes. Height is left out by testing at z = 0.
        float least = 1e30f;
        for (const GE3DPlane* plane :
             {&mesh->GetFrontPlane(), &mesh->GetBackPlane(), &mesh->GetLeftPlane(), &mesh->GetRightPlane()})
            least = std::min(least, plane->GetSignedDistance(GE3DPoint(p.GetX(), p.GetY(), 0.0f)));
        return least;
    }
    static void Settle(ZVCameraControl& camera, float seconds)
    {
        // Short updates rather than one long one, because the camera looks at the unit again in
        // each update; 2 seconds make about 100 of them.
        for (int i = 0; i < int(seconds / 0.02f); ++i) camera.Update(0.02f);
    }

    ZVMap* mMap = nullptr;
    ZVPlayer* mPlayers[3] = {};
    std::vector<ZVComplexUnit*> mUnits;
    uint32_t mLocalBefore = 0;
};

}  // namespace

TEST_F(ZVCameraUnitTest, StepsStopJustInsideTheFirstBorderTheyCross)
{
    ZVCameraControl camera;
    const GEVector from = Middle();
    ASSERT_GT(Inside(from), 3.0f);
    struct Case {
        float dx, dy;
        bool clipped;
    };
    // The first step is shorter than the margin of 3 and must pass; the others are far longer than
    // the map and cross a border to each side, some of them two borders, where the nearer one has
    // to win.
    const Case cases[] = {
        {0.5f, 0.25f, false}, {200.0f, 7.0f, true},   {-200.0f, 3.0f, true}, {5.0f, 200.0f, true},
        {-3.0f, -200.0f, true}, {150.0f, 140.0f, true}, {-90.0f, 300.0f, true},
    };
    for (const Case& c : cases) {
        const GEVector to(from.GetX() + c.dx, from.GetY() + c.dy, 0.0f);
        const GEVector end = camera.ClipToMapBorders(from, to);
        if (!c.clipped) {
            // Exact comparison: a step that meets no border is returned untouched, not recomputed.
            EXPECT_EQ(end.GetX(), to.GetX());
            EXPECT_EQ(end.GetY(), to.GetY());
            continue;
        }
        // On the step, on the inner side of the border it met, 0.0001 from it.
        EXPECT_NEAR(Inside(end), 0.0001f, 2e-5f) << c.dx << "," << c.dy;
        // The cross product of the way taken and the way asked for, divided by the length of the
        // latter below, is the distance of the end point from the line of the step. Zero means
        // that the step was shortened without sliding sideways.
        const float cross = (end.GetX() - from.GetX()) * c.dy - (end.GetY() - from.GetY()) * c.dx;
        EXPECT_NEAR(cross / std::hypot(c.dx, c.dy), 0.0f, 1e-3f) << c.dx << "," << c.dy;
        EXPECT_LT(std::hypot(end.GetX() - from.GetX(), end.GetY() - from.GetY()), std::hypot(c.dx, c.dy));
    }
    // A point outside is moved onto the border.
    GEVector outside(from.GetX() + 300.0f, from.GetY() - 40.0f, 0.0f);
    // Changes the point in place. Unlike clipping it has no starting point to go back towards, so
    // only being on the map is checked, with a little room for rounding.
    camera.KeepInsideMapBorders(outside);
    EXPECT_GE(Inside(outside), -1e-3f);
}

TEST_F(ZVCameraUnitTest, ScrollingAgainstTheEdgeKeepsTheFocusOnTheMap)
{
    ZVCameraControl camera;
    camera.LookAt(Middle(), true, true);
    camera.MarkDirty();
    camera.Update(0.0f);
    // Pushes on in one direction long after the border is reached. The focus target is checked
    // after each push, so a single step over the edge is caught even if a later one would pull it
    // back.
    for (int i = 0; i < 40; ++i) {
        camera.Scroll(3.0f, 0.5f);
        camera.Update(0.05f);
        EXPECT_GE(Inside(camera.mToFocus), 0.0f) << i;
    }
    // The focus must also have arrived at the border; otherwise a scroll that did nothing would
    // pass the loop above.
    EXPECT_LT(Inside(camera.mToFocus), 0.01f);
}

TEST_F(ZVCameraUnitTest, TrackingFollowsAMovingUnitAndLetsGoOfADeadOne)
{
    ZVCameraControl camera;
    const GEVector middle = Middle();
    ZVComplexUnit* unit = Unit(1, int32_t(middle.GetX()), int32_t(middle.GetY()));
    // The second argument, false, asks for following without riding, which is why mLookUnit stays
    // null.
    camera.TrackUnit(unit, false, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(camera.mTrackedUnit, unit);
    EXPECT_EQ(camera.mLookUnit, nullptr);
    Settle(camera, 2.0f);
    EXPECT_NEAR(camera.mToFocus.GetX(), middle.GetX(), 1e-3f);
    // No model: its tile, 0.3 above the ground.
    const float ground = mMap->GetTileAt((unsigned long)middle.GetX(), (unsigned long)middle.GetY())->GetElevation();
    // Following aims 0.3 above the ground, not at the 0.5 that LookAt uses as its clearance.
    EXPECT_NEAR(camera.mToFocus.GetZ(), ground + 0.3f, 1e-3f);
    // The unit walks on: the focus goes with it, step by step.
    float lastX = camera.mToFocus.GetX();
    for (int step = 1; step <= 3; ++step) {
        Place(*unit, int32_t(middle.GetX()) + step, int32_t(middle.GetY()) + step, 0.0f);
        Settle(camera, 1.5f);
        GEQuaternion look, orientation;
        GEVector offset, focus;
        // Reads the focus at the current progress. mToFocus would only show where the camera is
        // heading, not that it keeps up with the unit.
        camera.InterpolateState(camera.mProgress, look, orientation, offset, focus);
        EXPECT_NEAR(focus.GetX(), middle.GetX() + float(step), 0.05f) << step;
        EXPECT_NEAR(focus.GetY(), middle.GetY() + float(step), 0.05f) << step;
        EXPECT_GT(focus.GetX(), lastX);
        lastX = focus.GetX();
    }
    unit->mHitPoints = 0;
    // The loss is noticed in Update: the camera checks the unit again at each step and lets go of
    // it by itself.
    camera.Update(0.02f);
    EXPECT_EQ(camera.mTrackedUnit, nullptr);
}

TEST_F(ZVCameraUnitTest, OnlyOwnOrSeenUnitsAreFollowed)
{
    const GEVector middle = Middle();
    struct Case {
        uint32_t owner;
        bool seen;
        bool followed;
    };
    // An own unit is followed whether seen or not; another player's unit has to be visible to the
    // local player.
    const Case cases[] = {{1, false, true}, {2, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        ZVCameraControl camera;
        gSeen = c.seen;
        ZVComplexUnit* unit = Unit(c.owner, int32_t(middle.GetX()), int32_t(middle.GetY()));
        camera.TrackUnit(unit, false, 1.0f, 0.0f, 0.0f);
        EXPECT_EQ(camera.mTrackedUnit == unit, c.followed) << c.owner << " " << c.seen;
        if (!c.followed) {
            // A refused request must not move the target either, so the focus is still at its
            // initial 0.
            EXPECT_EQ(camera.mToFocus.GetX(), 0.0f);
        }
        camera.ReleaseTrackedUnit();
    }
    // An enemy that goes out of sight is dropped, except in the free style.
    for (uint32_t style : {0u, 3u}) {
        ZVCameraControl camera;
        gSeen = true;
        ZVComplexUnit* unit = Unit(2, int32_t(middle.GetX()), int32_t(middle.GetY()));
        camera.TrackUnit(unit, false, 1.0f, 0.0f, 0.0f);
        // Set after tracking has begun, while the unit is visible, so both styles start alike and
        // differ only in what happens once it goes out of sight.
        camera.mZoomStyle = style;
        gSeen = false;
        camera.Update(0.02f);
        EXPECT_EQ(camera.mTrackedUnit == unit, style == 3) << style;
        camera.ReleaseTrackedUnit();
    }
}

TEST_F(ZVCameraUnitTest, RidingTurnsWithTheUnitByTheOffsetsAndPitchesForTheZoom)
{
    const GEVector middle = Middle();
    struct Case {
        float unitYaw, yawOffset, zoom;
        bool restricted;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, false},
        {30.0f * kDegrees, 0.0f, 0.5f, false},
        {-60.0f * kDegrees, 20.0f * kDegrees, 0.25f, false},
        {90.0f * kDegrees, -10.0f * kDegrees, 0.8f, false},
        {30.0f * kDegrees, 0.0f, 1.0f, true},  // no riding under the wide-view restriction
    };
    for (const Case& c : cases) {
        ZVCameraControl camera;
        camera.mWideViewRestricted = c.restricted ? 1 : 0;
        // Set before TrackUnit, because the pitch of the ride is derived from the zoom and checked
        // against PitchForZoom.
        camera.mZoom = c.zoom;
        ZVComplexUnit* unit = Unit(1, int32_t(middle.GetX()), int32_t(middle.GetY()), 0.0f, c.unitYaw);
        camera.TrackUnit(unit, true, 0.0f, c.yawOffset, 0.0f);
        EXPECT_EQ(camera.mTrackedUnit, unit);
        // The restriction refuses only the riding: the unit is still tracked and the pitch still
        // fits the zoom, but the yaw stays 0 instead of following the unit.
        EXPECT_EQ(camera.mLookUnit == unit, !c.restricted);
        GETransformation target;
        camera.mToOrientation.ConvertTo(target);
        if (c.restricted) {
            EXPECT_NEAR(target.GetYaw(), 0.0f, 1e-3f);
        } else {
            // The yaws add up, so a unit at -60 degrees with an offset of 20 gives -40.
            // GetRideOrientation has to agree with the target that TrackUnit has set.
            EXPECT_NEAR(target.GetYaw(), c.unitYaw + c.yawOffset, 1e-3f) << c.unitYaw;
            GETransformation ride;
            camera.GetRideOrientation(*unit, c.zoom, ride);
            EXPECT_NEAR(ride.GetYaw(), c.unitYaw + c.yawOffset, 1e-3f);
        }
        EXPECT_NEAR(target.GetPitch(), camera.PitchForZoom(c.zoom), 1e-3f) << c.unitYaw;
        // The unit turns: the camera turns with it at the next updates.
        if (!c.restricted) {
            GETransformation turned;
            // Turns the unit by another 0.5 radians on the spot; the position is copied over
            // because the new location starts blank.
            turned.SetOrientationYPR(c.unitYaw + 0.5f, 0.0f, 0.0f);
            turned.SetPosition(unit->mLocation.GetX(), unit->mLocation.GetY(), 0.0f);
            unit->mLocation = turned;
            camera.Update(0.02f);
            camera.mToOrientation.ConvertTo(target);
            EXPECT_NEAR(target.GetYaw(), c.unitYaw + 0.5f + c.yawOffset, 1e-3f);
        }
        // Tracking and riding are held separately, so both are released before the camera goes out
        // of scope.
        camera.ReleaseTrackedUnit();
        camera.ReleaseLookUnit();
    }
}

TEST_F(ZVCameraUnitTest, ViewFromAUnitBacksOffFromTheGroundAhead)
{
    const GEVector middle = Middle();
    struct Case {
        float height, pitch;
        float zoom;  // expected
    };
    const float ground = mMap->GetTileAt((unsigned long)middle.GetX(), (unsigned long)middle.GetY())->GetElevation();
    const float down = 45.0f * kDegrees;
    // Length of the view ray down to 0.1 above the ground. With the ground at 0 that is 14.14 -
    // 0.14 = 14.0, and as a length of 21.56 corresponds to zoom 1, the zoom becomes about 0.65.
    const float hit = (10.0f - ground) / std::sin(down) - 0.1f / std::sin(down);
    const Case cases[] = {
        {10.0f, -down, hit / 21.56f},
        {10.0f, 20.0f * kDegrees, 1.0f},  // looking up counts as level: far away
        {40.0f, -80.0f * kDegrees, 1.0f}, // 40.6 to the ground: the zoom stops at 1
    };
    for (const Case& c : cases) {
        ZVCameraControl camera;
        // Otherwise the terrain clearance could lift the camera away from the unit's eye.
        camera.mKeepAboveTerrain = 0;
        ZVComplexUnit* unit = Unit(1, int32_t(middle.GetX()), int32_t(middle.GetY()), c.height, 0.3f, c.pitch);
        // No update follows: ViewFromUnit completes the motion itself, so the matrix can be read
        // at once.
        camera.ViewFromUnit(unit);
        EXPECT_NEAR(camera.mZoom, c.zoom, 1e-3f) << c.pitch;
        // The camera itself sits at the unit's eye, looking its way.
        EXPECT_NEAR(camera.mTransformation.GetX(), middle.GetX(), 1e-2f);
        EXPECT_NEAR(camera.mTransformation.GetY(), middle.GetY(), 1e-2f);
        EXPECT_NEAR(camera.mTransformation.GetZ(), c.height, 1e-2f);
        EXPECT_NEAR(camera.mTransformation.GetYaw(), 0.3f, 1e-3f);
        EXPECT_FLOAT_EQ(camera.mProgress, 1.0f);
    }
}

TEST_F(ZVCameraUnitTest, AResetViewLooksDownFromAbove)
{
    ZVCameraControl camera;
    const GEVector middle = Middle();
    const float ground = mMap->GetTileAt((unsigned long)middle.GetX(), (unsigned long)middle.GetY())->GetElevation();
    camera.ResetView();
    camera.LookAt(middle, true, true);
    // Ends the glide at the next update, so the matrix shows the final view and not a point on the
    // way.
    camera.MarkDirty();
    camera.Update(0.0f);
    // Zoom 1: the full distance back along a view 40 degrees below the horizon.
    const float distance = -10.54f;
    EXPECT_NEAR(camera.mToOffset.GetY(), distance, 1e-4f);
    EXPECT_NEAR(camera.mTransformation.GetPitch(), -40.0f * kDegrees, 1e-3f);
    // The offset is negative, so subtracting it raises the eye: 10.54 * sin 40 is about 6.78, and
    // with the clearance of 0.5 the eye is about 7.28 above the ground.
    EXPECT_NEAR(camera.mTransformation.GetZ(), ground + 0.5f - distance * std::sin(40.0f * kDegrees), 1e-2f);
    const float* m = camera.mTransformation.GetData();
    // At 40 degrees down this element is about -0.64; a positive value would mean a view tilted up
    // at the sky.
    EXPECT_LT(m[6], -0.6f);  // the view axis points down
    // A saved game keeps the point looked at, not the eye behind it.
    const GEVector look = camera.GetLookAtPoint();
    EXPECT_FLOAT_EQ(look.GetX(), middle.GetX());
    EXPECT_FLOAT_EQ(look.GetY(), middle.GetY());
    EXPECT_NEAR(look.GetZ(), ground + 0.5f, 1e-4f);
    // The eye is 10.54 * cos 40, about 8.1, behind the focus, so returning the eye's position by
    // mistake would fail here.
    EXPECT_GT(std::hypot(camera.mTransformation.GetX() - look.GetX(), camera.mTransformation.GetY() - look.GetY()), 5.0f);
}

TEST_F(ZVCameraUnitTest, TheGameViewportTakesTheFieldOfViewAndTheClippingDistances)
{
    // The viewport is global and Update writes to it, so a full copy is kept and put back at the
    // end. The checks in between don't abort the test, so the restoring line is reached even when
    // one fails.
    const GEViewport saved = gMainViewport;
    gMainViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    struct Case {
        uint32_t preset;
        bool nearAboveZoomFloor;  // the eye is above the height-10 plane
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        ZVCameraControl camera;
        camera.ResetView();
        camera.mViewPreset = c.preset;
        // Comes after the preset is chosen, because the offset is computed from the full-zoom
        // distance of the selected preset.
        camera.SetZoom(1.0f);
        camera.LookAt(Middle(), true, true);
        camera.MarkDirty();
        camera.Update(0.0f);
        // A second forced update starts with the camera already in place, so the viewport is
        // compared with settled clipping distances.
        camera.MarkDirty();
        camera.Update(0.0f);
        EXPECT_NEAR(gMainViewport.GetFieldOfView(), camera.mViewPresets[c.preset].mFieldOfView, 1e-6f);
        EXPECT_FLOAT_EQ(gMainViewport.GetRearClippingDistance(), camera.GetFarClip());
        EXPECT_FLOAT_EQ(gMainViewport.GetFrontClippingDistance(), camera.GetNearClip());
        // At full zoom the ground below the focus lies inside the view's depth.
        const float toFocus = std::fabs(camera.mToOffset.GetY());
        EXPECT_GT(camera.GetFarClip(), toFocus) << c.preset;
        if (c.nearAboveZoomFloor) {
            EXPECT_GT(camera.GetNearClip(), 1.0f);
            // The near plane may move out with the higher eye, but it has to stay in front of the
            // focus, or the point looked at would be cut away.
            EXPECT_LT(camera.GetNearClip(), toFocus);
        } else {
            EXPECT_FLOAT_EQ(camera.GetNearClip(), 1.0f);
        }
    }
    gMainViewport = saved;
}
