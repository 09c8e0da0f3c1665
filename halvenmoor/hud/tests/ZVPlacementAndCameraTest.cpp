/*
 * Drives the world-input form through fixtures that replace the world, the devices and the message
 * channel, and checks what reaches each of them. The wall and gate tests feed clicks and frames in
 * and read back the messages sent, the ghosts asked for and the balance of media references. The
 * scroll tests open a pass with BeginFrame, add edge and key input to it and let Pass carry out
 * what was queued. The camera tests run events directly on a camera and compare its orientation,
 * distance or zoom with worked values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "halvenmoor/hud/ZVUICameraEvents.h"
#include "halvenmoor/hud/tests/ZVWorldInputFixture.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "halvenmoor/world/ZVCameraControl.h"

using namespace worldinput;

namespace {

// Walls and gates.

class PlacementTest : public WorldInputFixture {
protected:
    void SetUp() override
    {
        WorldInputFixture::SetUp();
        ZVUIPlacementWorld& world = ZVGetPlacementWorld();
        // Ten screen units make one tile and the cast drops the fraction, so {152, 153} is tile
        // (15, 15). It returns true for every point, so no click here misses the ground.
        world.tileUnder = [](const GE2DPoint& p, int32_t& x, int32_t& y) {
            x = static_cast<int32_t>(p.GetX() / 10);
            y = static_cast<int32_t>(p.GetY() / 10);
            return true;
        };
        // The line number encodes the tile, 40 + x, so a test can tell from a message which tile
        // was looked up: tile 12 gives 52. A wall exists only from wallFromX on.
        world.findWallAt = [this](uint32_t, int32_t x, int32_t, uint32_t& line) {
            line = 40 + x;
            return x >= wallFromX;
        };
        world.markWallLines = [this](uint32_t, uint32_t) { marked = true; };
        world.resetWallLines = [this](uint32_t, uint32_t) { marked = false; };
        // Taking and giving back share one counter, so media is the number of references still
        // held and 0 means that all were returned.
        world.acquireMedia = [this](uint32_t, uint32_t) { ++media; };
        world.releaseMedia = [this](uint32_t, uint32_t) { --media; };
        world.wallGhosts = [this](float sx, float sy, float ex, float ey, uint32_t, uint32_t) {
            ghosts.push_back({sx, sy, ex, ey});
        };
        // The fixed 7 differs from the 40 + x of findWallAt in these tests, which shows whether a
        // line number came from the ghost or from the tile.
        world.gateGhosts = [](uint32_t, uint32_t, const GE2DPoint&) { return 7u; };
        world.deleteGhosts = [this] { ++deletions; };
        world.selectionEmpty = [this] { return selectionEmpty; };
    }
    // The pass after the release lets the form handle the click before the caller looks at sent or
    // at the mode.
    void Click(GE2DPoint p)
    {
        Press(Left(), p);
        Release(Left(), p);
        Pass();
    }
    struct Ghost {
        float sx, sy, ex, ey;
    };
    std::vector<Ghost> ghosts;
    // At 1000 no tile the tests click on has a wall; a test that needs walls everywhere sets it to
    // 0.
    int32_t wallFromX = 1000;
    bool marked = false, selectionEmpty = false;
    int media = 0, deletions = 0;
};

TEST_F(PlacementTest, ThreeClicksGiveAOneTileWallThenTwoFromTheLastEnd)
{
    form->BeginWallPlacementWith(50, 60, 1);
    EXPECT_EQ(form->GetMode(), kzvModeBuildWall);
    EXPECT_EQ(media, 1);
    Click({100, 100});
    Click({150, 100});
    Click({150, 150});
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtBuildWall, kzvmtBuildWall, kzvmtBuildWall}));
    // The first click starts and ends on tile (10, 10). Each later wall starts where the one
    // before ended: (10, 10) to (15, 10), then (15, 10) to (15, 15).
    const float expected[3][4] = {{10, 10, 10, 10}, {10, 10, 15, 10}, {15, 10, 15, 15}};
    for (int i = 0; i < 3; ++i) {
        const auto& wall = sent[i].As<ZVMBuildWall>();
        EXPECT_EQ(wall.mStartX, expected[i][0]) << i;
        EXPECT_EQ(wall.mStartY, expected[i][1]) << i;
        EXPECT_EQ(wall.mEndX, expected[i][2]) << i;
        EXPECT_EQ(wall.mEndY, expected[i][3]) << i;
        EXPECT_EQ(wall.mNodeID, 50u);
        EXPECT_EQ(wall.mPlayerNumber, 1u);
    }
    // Moving within the last tile rebuilds nothing; another tile does.
    ghosts.clear();
    Frame({152, 153});
    EXPECT_TRUE(ghosts.empty());
    Frame({180, 150});
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts[0].sx, 15.0f);
    EXPECT_EQ(ghosts[0].ex, 18.0f);
    // The right button ends it and gives the media back.
    Press(Right(), {180, 150});
    Release(Right(), {180, 150});
    EXPECT_EQ(form->GetMode(), kzvModeNormal);
    EXPECT_EQ(media, 0);
    EXPECT_FALSE(form->mPointerFixed);
}

TEST_F(PlacementTest, DeselectingTheBuilderEndsWallPlacement)
{
    form->BeginWallPlacementWith(50, 60, 1);
    // The emptied selection is noticed by the next frame, so the mode is checked only after Frame
    // has run.
    selectionEmpty = true;
    Frame({300, 300});
    EXPECT_EQ(form->GetMode(), kzvModeNormal);
    EXPECT_GE(deletions, 1);
    EXPECT_EQ(media, 0);
}

// A wall placement left for another mode (a command, the cancel button)
// takes its ghost wall with it, so nothing of it stays in the world.
TEST_F(PlacementTest, LeavingWallPlacementForAnotherModeDeletesItsGhostWall)
{
    form->BeginWallPlacementWith(50, 60, 1);
    Click({100, 100});
    Frame({180, 100});
    ASSERT_FALSE(ghosts.empty());
    // Cleared so that the count of exactly one covers SetMode alone and not what the earlier click
    // and frame deleted.
    deletions = 0;
    form->SetMode(kzvModePatrol);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(media, 0);
}

TEST_F(PlacementTest, ReenteringGatePlacementKeepsTheWallLineMarks)
{
    form->BeginGatePlacementWith(70, 60, 80, 1);
    EXPECT_TRUE(marked);
    // Entering again has to reset the old marks before it sets the new ones. Marked is a single
    // flag here, so a reset that came last would leave it false.
    form->BeginGatePlacementWith(70, 60, 80, 1);
    EXPECT_TRUE(marked);
    EXPECT_EQ(media, 1); // one reference held, the first one given back
    EXPECT_EQ(form->GetGatePlacement().mWallLineID, 2u);
    form->SetMode(kzvModeNormal);
    EXPECT_FALSE(marked);
    EXPECT_EQ(media, 0);
}

TEST_F(PlacementTest, AGateGoesOnAWallLineOnlyAndOneClickEndsThePlacement)
{
    form->BeginGatePlacementWith(70, 60, 80, 1);
    Click({100, 100}); // no wall there
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->GetMode(), kzvModeNormal);
    EXPECT_FALSE(marked);

    wallFromX = 0;
    form->BeginGatePlacementWith(70, 60, 80, 1);
    Frame({120, 100});
    EXPECT_EQ(form->GetGatePlacement().mWallLineID, 7u); // the ghost's line
    // The message carries the line found under the click, 40 + 12 = 52, and not the 7 that the
    // ghost reported a frame earlier. Its x is 120 / 10 = 12.
    Click({120, 100});
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtBuildGate});
    const auto& gate = sent[0].As<ZVMBuildGate>();
    EXPECT_EQ(gate.mX, 12.0f);
    EXPECT_EQ(gate.mWallLineID, 52u);
    EXPECT_EQ(gate.mNodeID, 70u);
    EXPECT_EQ(form->GetMode(), kzvModeNormal);
}

// Scrolling.

class ScrollTest : public ClickFixture {
protected:
    // Speed 0.5 and zoom 1 fix the step, so a test can get the expected distance from ZVScrollStep
    // with the same arguments. The edges are the last valid columns and rows, 799 and 599, not the
    // screen's size.
    void SetUp() override
    {
        ClickFixture::SetUp();
        scroll->mCamera = &camera;
        scroll->SetEdges(0, 0, 799, 599);
        scroll->scrollSpeed = [] { return 0.5f; };
        scroll->pollPeriods = [this] { return periods; };
        scroll->mouseLocked = [this] { return locked; };
        scroll->redraw = [this] { ++redraws; };
        camera.mZoom = 1.0f;
    }
    void TearDown() override
    {
        // Gives up the fixture's own reference from new before the base is torn down.
        scroll->Dereference();
        ClickFixture::TearDown();
    }
    ZVCameraControl camera;
    ZVAScroll* scroll = new ZVAScroll;
    uint32_t periods = 1;
    bool locked = false;
    int redraws = 0;
};

// Copies the bit pattern so that results are compared exactly; EXPECT_FLOAT_EQ would let a
// difference of a few last places through.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(ScrollStep, MatchesSinglePrecisionArithmetic)
{
    // Each step rounded to single precision, as computed outside this code.
    EXPECT_EQ(Bits(ZVScrollStep(0.5f, 1.0f, 1)), 0x3d55e355u); // about 0.05222
    EXPECT_EQ(Bits(ZVScrollStep(0.5f, 1.0f, 20)), 0x3f85ae15u);
    EXPECT_EQ(Bits(ZVScrollStep(0.3f, 0.25f, 3)), 0x3d89b8bcu);
}

// The right edge adds s to x and key 0 adds s to y. Both calls queue an action, yet the pass
// redraws once, so the second action must not apply the sum again.
TEST_F(ScrollTest, EdgeAndKeyInOnePassMoveOnceByTheSum)
{
    const float s = ZVScrollStep(0.5f, 1.0f, 1);
    scroll->BeginFrame();
    EXPECT_TRUE(scroll->ScrollAtEdge(GE2DPoint(799, 300))); // the right edge column
    EXPECT_TRUE(scroll->ScrollByKey(0));
    EXPECT_EQ(scroll->GetDeltaX(), s);
    EXPECT_EQ(scroll->GetDeltaY(), s);
    EXPECT_EQ(ui->GetActionCount(), 2u);
    Pass();
    EXPECT_EQ(redraws, 1);
    // A corner scrolls diagonally; the middle of the screen not at all.
    scroll->BeginFrame();
    EXPECT_FALSE(scroll->ScrollAtEdge(GE2DPoint(400, 300)));
    // BeginFrame has cleared the sums, so the corner gives -s and s alone. The top edge counts as
    // positive y.
    EXPECT_TRUE(scroll->ScrollAtEdge(GE2DPoint(0, 0)));
    EXPECT_EQ(scroll->GetDeltaX(), -s);
    EXPECT_EQ(scroll->GetDeltaY(), s);
    // A locked mouse ignores the edge, keys still scroll.
    locked = true;
    scroll->BeginFrame();
    EXPECT_FALSE(scroll->ScrollAtEdge(GE2DPoint(0, 0)));
    EXPECT_TRUE(scroll->ScrollByKey(6));
    EXPECT_FLOAT_EQ(scroll->GetDeltaX(), -0.05f * s);
    EXPECT_TRUE(scroll->ScrollByKey(9)); // moves nothing, still queued
    Pass();
}

// The polled period count is capped, 40 becoming 20, and it is used only while scrolling goes on
// from one pass to the next. The first scroll after a pass without input counts as one period, so
// the time spent idle does not turn into a jump.
TEST_F(ScrollTest, AStallScrollsAsTwentyPeriodsAndAPauseRestartsWithOne)
{
    scroll->BeginFrame();
    scroll->ScrollByKey(3);
    EXPECT_EQ(scroll->GetPeriods(), 1u);
    periods = 40;
    scroll->BeginFrame();
    EXPECT_EQ(scroll->GetPeriods(), 20u);
    scroll->ScrollByKey(3);
    EXPECT_EQ(scroll->GetDeltaX(), ZVScrollStep(0.5f, 1.0f, 20));
    scroll->BeginFrame(); // no input in this pass
    scroll->BeginFrame();
    periods = 40;
    scroll->ScrollByKey(3);
    EXPECT_EQ(scroll->GetPeriods(), 1u);
    EXPECT_EQ(scroll->GetDeltaX(), ZVScrollStep(0.5f, 1.0f, 1));
    Pass();
}

// Camera events.

TEST(CameraSteps, ZoomFieldOfViewAndWheelFollowTheirLimits)
{
    EXPECT_FLOAT_EQ(ZVHotKeyZoom(0.5f, 4), 0.5f);
    // The key step depends on the zoom: 0.0035 at 0, 0.01 at 1 and cos(45 degrees) * 0.0065 +
    // 0.0035, about 0.0081, at 0.5. Key 0 lowers the zoom and key 1 raises it; key 3 moves a tenth
    // as far as key 1.
    EXPECT_NEAR(0.5f - ZVHotKeyZoom(0.5f, 0), std::cos(3.14159265f / 4) * 0.0065f + 0.0035f, 1e-6);
    EXPECT_NEAR(ZVHotKeyZoom(0.0f, 1), 0.0035f, 1e-7);
    EXPECT_NEAR(1.0f - ZVHotKeyZoom(1.0f, 0), 0.01f, 1e-6);
    EXPECT_NEAR(ZVHotKeyZoom(0.0f, 3), 0.00035f, 1e-7);
    // A step past either end stops on it exactly: 0.002 less at least 0.0035 would be negative and
    // gives 0.
    EXPECT_EQ(ZVHotKeyZoom(0.002f, 0), 0.0f);
    EXPECT_EQ(ZVHotKeyZoom(0.999f, 1), 1.0f);
    EXPECT_NEAR(ZVWheelZoom(0.5f, 2), 0.5f - 2 * 0.083333f, 1e-6);
    EXPECT_EQ(ZVWheelZoom(0.1f, 3), 0.0f);
    EXPECT_EQ(ZVWheelZoom(0.9f, -3), 1.0f);
    // 25.05 degrees narrowed gives 24.95, which the camera refuses.
    EXPECT_NEAR(ZVFieldOfViewStep(25.05f * 3.14159265f / 180.0f, true), 24.95f, 1e-4);
    float dx = 0, dy = 0;
    // Four across and two down give dx of about 0.3192 and dy of about -0.1596: the vertical sign
    // is turned round.
    ZVGrabScrollStep(0.5f, 1.0f, 4, 2, dx, dy);
    EXPECT_FLOAT_EQ(dx, 4 * 1.5f * 0.07f * 0.76f);
    EXPECT_FLOAT_EQ(dy, -2 * 0.76f * 1.5f * 0.07f);
}

class CameraEventTest : public WorldInputFixture {
protected:
    void SetUp() override
    {
        WorldInputFixture::SetUp();
        ZVUISetEventCamera(&camera);
        ZVGetWorldView().lockMouse = [this](bool on) { locks.push_back(on); };
    }
    void TearDown() override
    {
        // The events reach the camera through a shared pointer, and this camera dies with the
        // fixture, so the pointer is cleared first.
        ZVUISetEventCamera(nullptr);
        WorldInputFixture::TearDown();
    }
    ZVCameraControl camera;
    std::vector<bool> locks;
};

TEST_F(CameraEventTest, RotationAndMouseLockingActOnlyInTheFreeZoomStyle)
{
    devices.mouse.entities[0].value = 20;
    // Style 2 has to come last: locks keeps growing over the loop, and the styles before it expect
    // it to be empty.
    for (uint32_t style : {0u, 1u, 2u}) {
        camera.mZoomStyle = style;
        const GEQuaternion before = camera.mToOrientation;
        ZVUIERotateCamera rotate;
        rotate.ProcessEvent(form.get(), nullptr);
        ZVUIEDisableMouseMove disable;
        disable.ProcessEvent(form.get(), nullptr);
        const bool turned = std::memcmp(&before, &camera.mToOrientation, sizeof before) != 0;
        EXPECT_EQ(turned, style == 2) << style;
        EXPECT_EQ(locks.size(), style == 2 ? 1u : 0u) << style;
    }
    devices.mouse.entities[0].value = 0;
}

// The first call with the button down takes over the move event and locks the mouse, the second
// finds no movement and queues nothing, and the third, with the button up, restores the earlier
// event and unlocks.
TEST_F(CameraEventTest, AGrabWithoutMovementScrollsNothingAndGivesBackTheMoveEvent)
{
    auto* before = new Held;
    form->SetMouseMoveEvent(before->event);
    auto* grab = static_cast<ZVUIEGrabScroll*>(form->GetGrabScrollEvent());
    Entity& middle = devices.mouse.entities[5];
    middle.value = 1;
    grab->ProcessEvent(form.get(), nullptr);
    EXPECT_TRUE(grab->IsGrabbing());
    EXPECT_EQ(form->GetMouseMoveEvent(), grab);
    grab->ProcessEvent(form.get(), nullptr); // held, not moved
    middle.value = 0;
    grab->ProcessEvent(form.get(), nullptr);
    EXPECT_FALSE(grab->IsGrabbing());
    EXPECT_EQ(form->GetMouseMoveEvent(), before->event);
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(ui->GetActionCount(), 0u);
    // The form lets go of the event before its holder is deleted.
    form->SetMouseMoveEvent(nullptr);
    delete before;
}

} // namespace

#include "halvenmoor/players/ZVPPlayerEventList.h"

namespace {

// The visits run from the newest event to the oldest and then start over: 40, then past 30 to 10,
// then 40 again.
TEST(PlayerEventJump, TheCameraVisitsThePlacedEventsAndSkipsTheRest)
{
    ZVPPlayerEventList events;
    ZVCameraControl camera;
    ASSERT_TRUE(events.AddLocatedEvent({10, 12}, {10, 12}, 1, "", false, 0));
    ASSERT_TRUE(events.AddLocatedEvent({30, 31}, {30, 31}, 20, "", false, 0)); // never visited
    ASSERT_TRUE(events.AddLocatedEvent({40, 44}, {40, 44}, 2, "", false, 0));
    std::vector<float> visited;
    for (int i = 0; i < 3; ++i) {
        // Each visit uses a new action, so the place reached in the list has to be kept outside
        // it.
        auto* jump = new ZVAPlayerEvent;
        jump->mEvents = &events;
        jump->mCamera = &camera;
        jump->terrainHeight = [](int32_t x, int32_t) { return x * 0.1f; };
        jump->Execute();
        // Read before Dereference, which may destroy the action.
        visited.push_back(jump->mLookedAt[0]);
        if (i == 0) {
            EXPECT_FLOAT_EQ(jump->mLookedAt[2], 4.0f);
        }
        jump->Dereference();
    }
    EXPECT_EQ(visited, (std::vector<float>{40, 10, 40}));
    // An empty list sends the camera nowhere.
    ZVPPlayerEventList none;
    auto* jump = new ZVAPlayerEvent;
    jump->mEvents = &none;
    jump->mCamera = &camera;
    jump->Execute();
    EXPECT_EQ(jump->mLookedAt[0], -10000.0f);
    jump->Dereference();
}

} // namespace

// A game's camera (the far view preset, reset to the start view): the zoom
// keys and the wheel take it out beyond the start view, as far as the far
// preset's distance, and a zoom in from the start view brings it nearer.
TEST_F(CameraEventTest, TheZoomGoesOutBeyondTheStartViewAndInFromIt)
{
    // The start view's distance from its focus.
    const auto distance = [this] { return -camera.mToOffset.GetY(); };
    // Every case starts from the same view, so the zoom of one does not carry into the next. The
    // preset is chosen before ResetView applies it.
    const auto start = [this] {
        camera.mKeepAboveTerrain = 0;
        camera.mViewPreset = 1;
        camera.ResetView();
    };
    struct Case {
        const char* what;
        bool wheel;
        uint32_t key; // 1 out, 0 in
        long notch;   // the wheel's, negative out
        bool out;
    } cases[] = {{"zoom-out key", false, 1, 0, true},
                 {"zoom-in key", false, 0, 0, false},
                 {"wheel out", true, 0, -1, true},
                 {"wheel in", true, 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        const float startDistance = distance();
        EXPECT_NEAR(startDistance, 10.54f, 1e-3f) << "the start view is the near preset's full zoom";
        // Forty steps are enough for the key and for the wheel to reach the outer limit, so the
        // last check sees the limit itself.
        for (int step = 0; step < 40; ++step) {
            if (c.wheel) {
                devices.mouse.entities[2].value = c.notch;
                ZVUIEWheelZoom wheel;
                wheel.ProcessEvent(form.get(), nullptr);
            } else {
                ZVUIEHotKeyZoom key(c.key);
                key.ProcessEvent(form.get(), nullptr);
            }
            // The very first step must already move the right way; the distance after forty steps
            // would hide a first one that did nothing.
            if (step == 0) {
                if (c.out) {
                    EXPECT_GT(distance(), startDistance);
                } else {
                    EXPECT_LT(distance(), startDistance);
                }
            }
        }
        if (c.out) {
            EXPECT_NEAR(distance(), 21.56f, 1e-3f) << "as far as the far preset reaches";
        } else {
            EXPECT_LT(distance(), startDistance);
        }
    }
    devices.mouse.entities[2].value = 0;
}
