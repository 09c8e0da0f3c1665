// What the unit drawing reads of a game in real play: the picker's facts
// (the local player, the editor, the frame's time), the plate names' font
// and form, and the hover pick of the frame's gathering; the hooks installed
// and taken out again. With the scenario editor open its frames draw and
// pick its camera objects, which play leaves out.

#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETMVisibleRegion.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "halvenmoor/hud/tests/ZVWorldInputFixture.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVPlayWiringUnits.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

TEST(PlayWiringUnits, ThePickerSeesTheLocalPlayerAndTheEditorAndTheHooksComeAndGo)
{
    ASSERT_TRUE(gWorld.SetPlayerCount(2));
    auto* local = new ZVPlayer("local", 1);
    ASSERT_TRUE(gWorld.SetPlayer(1, local));
    const uint32_t localBefore = gWorld.mLocalPlayer;
    gWorld.mLocalPlayer = 1;

    ZVInstallUnitDrawing();
    ASSERT_TRUE(ZVUnitPicker::sGameFacts);
    EXPECT_TRUE(ZVROUnits::sTextWidth);
    EXPECT_TRUE(ZVROUnits::sDrawName);
    ASSERT_TRUE(ZVGetRenderListServices().mGatherFrame);
    // The editor is open while its form's flag is set; the units' own
    // editor switch, which the program leaves clear, is not asked.
    for (const bool editor : {false, true}) {
        gInScenarioEditor = editor;
        ZVUPGameFacts facts;
        facts.mFrameStartTime = 77;
        ZVUnitPicker::sGameFacts(facts);
        EXPECT_EQ(facts.mLocalPlayer, local);
        EXPECT_EQ(facts.mScenarioEditor, editor);
        EXPECT_EQ(facts.mDisplayWidth, 1024.0f) << "no window: the picker's default";
        EXPECT_EQ(facts.mFrameStartTime, 77u) << "no graphics thread: as it was";
    }
    gInScenarioEditor = false;

    // Without the in-game form there is nothing to hover and no plate
    // name to write (and neither fails).
    ZVRenderListFrame frame;
    ZVRenderListContext context;
    ZVSetSelectionCircleStyle(2); // the toggle key's
    ZVGetRenderListServices().mGatherFrame(frame, context);
    EXPECT_EQ(context.mHoveredUnit, nullptr);
    EXPECT_EQ(frame.mSelectionRadiusMode, 2u);
    ZVUnitFrameFacts unitFacts;
    ZVROUnits::sFrameFacts(unitFacts);
    EXPECT_EQ(unitFacts.mSelectionRadiusMode, 2u);
    ZVSetSelectionCircleStyle(0);
    // The frame's facts of the settings, the camera and the local player.
    EXPECT_FALSE(frame.mEditor);
    EXPECT_FALSE(frame.mFogOff);
    EXPECT_FALSE(frame.mAltOnly);
    EXPECT_EQ(frame.mTrackedUnit, nullptr);
    local->mPopulation = 12;
    ZVMap::SetFogOfWarEnabled(false);
    gInScenarioEditor = true;
    gWorld.mCameraControl.mPlayingPath = 1;
    ZVRenderListFrame second;
    ZVRenderListContext secondContext;
    ZVGetRenderListServices().mGatherFrame(second, secondContext);
    EXPECT_EQ(second.mPopulation, 12u);
    EXPECT_TRUE(second.mFogOff);
    EXPECT_TRUE(second.mEditor);
    EXPECT_TRUE(second.mCameraPathPlaying);
    EXPECT_FALSE(second.mMarkerDisplay) << "no scenario: no markers";
    gWorld.mCameraControl.mPlayingPath = 0;
    // The unit layer's facts of the editor: its markers show while its
    // scenario's switch is on, in the editor alone; a path playing hides
    // them.
    gWorld.SetScenarioManager(new ZVScenarioManager);
    struct Case {
        bool editor;
        uint8_t shown;
        uint8_t playing;
        bool markers;
    };
    for (const Case& c : {Case{true, 1, 0, true}, Case{true, 0, 0, false}, Case{false, 1, 0, false},
                          Case{true, 1, 1, true}}) {
        gInScenarioEditor = c.editor;
        gWorld.GetScenarioManager()->mShowCameraPaths = c.shown;
        gWorld.mCameraControl.mPlayingPath = c.playing;
        ZVUnitFrameFacts editorFacts;
        ZVROUnits::sFrameFacts(editorFacts);
        ZVRenderListFrame listFrame;
        ZVRenderListContext listContext;
        ZVGetRenderListServices().mGatherFrame(listFrame, listContext);
        EXPECT_EQ(editorFacts.mEditor, c.editor);
        EXPECT_EQ(editorFacts.mMarkerDisplay, c.markers) << c.editor << int(c.shown);
        EXPECT_EQ(listFrame.mMarkerDisplay, c.markers) << c.editor << int(c.shown);
        EXPECT_EQ(editorFacts.mCameraPathPlaying, c.playing != 0);
        EXPECT_TRUE(editorFacts.mCameraPath.empty()) << "no trigger screen: no path chosen";
    }
    gWorld.SetScenarioManager(nullptr);
    gWorld.mCameraControl.mPlayingPath = 0;
    gInScenarioEditor = false;
    ZVMap::SetFogOfWarEnabled(true);
    EXPECT_EQ(ZVROUnits::sTextWidth(UWideString("Enemy"), 12), 0.0f) << "no fonts made";
    ZVROUnits::sDrawName(UWideString("Enemy"), 10.0f, 10.0f, GEColor(1.0f, 1.0f, 1.0f), 12);

    ZVRemoveUnitDrawing();
    EXPECT_FALSE(ZVUnitPicker::sGameFacts);
    EXPECT_FALSE(ZVROUnits::sTextWidth);
    EXPECT_FALSE(ZVROUnits::sDrawName);
    ZVGetRenderListServices() = ZVRenderListServices();

    gWorld.mLocalPlayer = localBefore;
    gWorld.SetPlayer(1, nullptr);
    gWorld.SetPlayerCount(0);
}

// The in-game form's band being drawn: the units its release would select
// are the frame's lasso candidates, and nothing is hovered meanwhile.
class PlayWiringUnitsBand : public worldinput::WorldInputFixture {
protected:
    void SetUp() override
    {
        WorldInputFixture::SetUp();
        mSavedManager = gUIManager;
        gUIManager = &manager;
        manager.mInGameForm = form.get();
        ZVInstallUnitDrawing();
    }
    void TearDown() override
    {
        ZVRemoveUnitDrawing();
        ZVGetRenderListServices() = ZVRenderListServices();
        manager.mInGameForm = nullptr;
        gUIManager = mSavedManager;
        WorldInputFixture::TearDown();
    }
    ZVRenderListFrame Gather()
    {
        ZVRenderListFrame frame;
        ZVRenderListContext context;
        ZVGetRenderListServices().mGatherFrame(frame, context);
        EXPECT_EQ(context.mHoveredUnit, nullptr);
        return frame;
    }
    ZVUIManager* mSavedManager = nullptr;
};

TEST_F(PlayWiringUnitsBand, TheUnitsTheBandWouldSelectAreDrawnAsSelectedWhileItIsDrawn)
{
    scene.inBand = {(1u << 24) | 3, (1u << 24) | 4};
    EXPECT_TRUE(Gather().mLassoCandidates.empty()) << "no band";
    Press(Left(), {100, 100});
    Frame({160, 140});
    ASSERT_TRUE(band->GetBand().mActive);
    EXPECT_EQ(Gather().mLassoCandidates, scene.inBand);
    EXPECT_EQ(scene.lastClassFilter, kzvNoClassFilter);
    // In the editor no band of the game's form counts.
    gInScenarioEditor = true;
    EXPECT_TRUE(Gather().mLassoCandidates.empty());
    gInScenarioEditor = false;
    // Released: over at once, before the control's own copy step marks the
    // band ended (a frame without the interface's layer never runs it).
    Release(Left(), {160, 140});
    Pass();
    EXPECT_TRUE(band->GetBand().mActive);
    EXPECT_TRUE(Gather().mLassoCandidates.empty()) << "released";
}

TEST_F(PlayWiringUnitsBand, AltAloneShowsEveryVisibleUnitsBar)
{
    constexpr unsigned long kAlt = 226, kShift = 225;
    EXPECT_FALSE(Gather().mAltOnly);
    HoldKey(kAlt, true);
    Frame({300, 300});
    EXPECT_TRUE(Gather().mAltOnly);
    HoldKey(kShift, true);
    Frame({300, 300});
    EXPECT_FALSE(Gather().mAltOnly) << "Alt with Shift";
    HoldKey(kShift, false);
    HoldKey(kAlt, false);
    Frame({300, 300});
    EXPECT_FALSE(Gather().mAltOnly);
}

// A camera object (a full unit of a class play neither draws nor targets,
// class flag 29) standing in the air over a tile in view, in frames
// gathered as the game gathers them: listed and picked where it stands
// while the scenario editor is open, and left out of both once it is
// closed.
TEST(PlayWiringUnits, TheOpenEditorsFramesDrawAndPickItsCameraObjects)
{
    // The map's tiles form a diamond: a tile with the tiles around it.
    ZVMap map{64, 64, 4, 0};
    int32_t x = -1, y = -1;
    for (int32_t ty = 2; ty < 62 && x < 0; ++ty)
        for (int32_t tx = 2; tx < 62 && x < 0; ++tx) {
            bool all = true;
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx) all = all && map.GetTileAt(tx + dx, ty + dy) != nullptr;
            if (all) x = tx, y = ty;
        }
    ASSERT_GE(x, 0);
    FixtureSources sources;
    ZVUnitClass* cameraClass = ZVCreateUnitClass(MakeClassRecord(359, 0, "camera"), sources);
    cameraClass->mClassFlags.Set(29);
    TestPlayer nature(UWideString("nature"), 0);
    GEModelManager models{nullptr};
    GEModel* cube = GEModelTest::MakeCube(models, 1);
    GETransformation at;
    at.SetPosition(float(x) + 0.5f, float(y) + 0.5f, 6.0f);
    ZVComplexUnit* camera = ZVComplexUnit::Create(cameraClass, at, &nature, 1);
    camera->SetID(7);
    camera->SetTilePosition(x, y);
    camera->mHitPoints = 1;
    camera->mLocation = at;
    camera->mModel = cube;
    map.GetTileAt(x, y)->AddUnit(camera);
    GETMVisibleRegion region;
    for (int32_t row = y - 2; row <= y + 2; ++row) {
        GETMVisibleRow r;
        r.mY = row;
        for (int32_t column = x - 2; column <= x + 2; ++column) r.AddTile(GETMVisibleTileData(-100.0f, 100.0f, column));
        region.AddRow(r);
    }
    // The view from above and behind the camera object.
    const GEViewport savedViewport = gFrameViewport;
    GETransformation eye;
    eye.MakeLookAtTransform(GE3DPoint(float(x) + 0.5f, float(y) - 20.0f, 30.0f), at.GetPosition());
    gFrameViewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    gFrameViewport.SetFieldOfView(1.0f);
    gFrameViewport.SetFrontClippingDistance(1.0f);
    gFrameViewport.SetRearClippingDistance(500.0f);
    gFrameViewport.SetCamera(eye);
    GE2DPoint pixel;
    gFrameViewport.ConvertWorldToPixel(GE3DPoint(float(x) + 0.5f, float(y) + 0.5f, 6.5f), pixel);
    ZVInstallUnitDrawing();
    ZVCreateDepthLists();
    ASSERT_NE(gUnitPicker, nullptr);
    gUnitPicker->SetIsInactive(false);
    ZVRenderListHooks hooks;
    ZVUnitRenderLists& lists = ZVGetUnitRenderLists();
    const auto drawnAndPicked = [&](bool editorOpen, bool& listed) {
        gInScenarioEditor = editorOpen;
        ZVRenderListFrame frame;
        ZVRenderListContext context;
        ZVGetRenderListServices().mGatherFrame(frame, context);
        EXPECT_EQ(frame.mEditor, editorOpen);
        EXPECT_EQ(frame.mPicker, gUnitPicker);
        frame.mRegion = &region;
        frame.mMap = &map;
        // Two frames a second apart: a unit seen anew fades in first.
        for (const uint32_t time : {10000u, 11000u}) {
            frame.mFrameTime = time;
            lists.ReleaseRecords();
            lists.ResetFrame();
            lists.Build(frame, hooks, context);
        }
        listed = false;
        for (uint32_t i = 0; i < lists.GetUnitCount(); ++i)
            if (ZVGetUnitRecords()[i].mUnitID == camera->GetID()) {
                listed = true;
                // The editor's markers carry their name plates while its
                // scenario shows them.
                EXPECT_EQ(ZVGetUnitRecords()[i].mHighlightMode, editorOpen ? 1u : 0u);
            }
        static const ZVUPCPSMouseOver scheme;
        ZVUnit* picked = gUnitPicker->PickUnitAt(pixel, false, scheme);
        const bool found = picked == camera;
        if (picked != nullptr) picked->ReleaseReference();
        return found;
    };
    gWorld.SetScenarioManager(new ZVScenarioManager);
    bool listed = false;
    EXPECT_TRUE(drawnAndPicked(true, listed)) << "the editor open";
    EXPECT_TRUE(listed);
    EXPECT_FALSE(drawnAndPicked(false, listed)) << "in play";
    EXPECT_FALSE(listed);

    gWorld.SetScenarioManager(nullptr);
    gInScenarioEditor = false;
    lists.ReleaseRecords();
    lists.ResetFrame();
    ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
    ZVDeleteDepthLists();
    ZVGetFrameRecordVectors().Clear();
    gUnitPicker->ClearCandidates();
    gUnitPicker->ReleaseCachedPicks();
    gUnitPicker->SetIsInactive(true);
    ZVRemoveUnitDrawing();
    ZVGetRenderListServices() = ZVRenderListServices();
    gFrameViewport = savedViewport;
    map.GetTileAt(x, y)->ClearUnits();
    camera->ReleaseReference();
    cameraClass->Dereference();
    cube->Dereference();
}

// The markers of a camera path as the editor previews it: in the path's
// order, each at its own camera transformation, an id naming no unit
// passed over; a marker not on the map yet stands where the first
// placement preview stands while that preview is a marker's. No marker
// keeps a point to look at.
TEST(PlayWiringUnits, ACameraPathsMarkersArePreviewedInOrderAndOneBeingPlacedAtItsPreview)
{
    FixtureSources sources;
    ZVUnitClass* markerClass = ZVCreateUnitClass(MakeClassRecord(359, 0, "camera"), sources);
    ZVUnitClass* houseClass = ZVCreateUnitClass(MakeClassRecord(12, 0, "house"), sources);
    ASSERT_TRUE(ZVRegisterUnitClass(markerClass));
    ASSERT_TRUE(ZVRegisterUnitClass(houseClass));
    markerClass->Dereference(); // the table's reference keeps them
    houseClass->Dereference();
    ASSERT_TRUE(gWorld.SetPlayerCount(1));
    auto* nature = new TestPlayer(UWideString("nature"), 0);
    ASSERT_TRUE(gWorld.SetPlayer(0, nature));
    ZVMap map{64, 64, 4, 0};
    RTSTile* tile = nullptr;
    for (uint32_t i = 0; i < 64 * 64 && tile == nullptr; ++i) tile = map.GetTileAt(i % 64, i / 64);
    ASSERT_NE(tile, nullptr);
    std::vector<ZVComplexUnit*> markers;
    for (const uint32_t id : {3u, 5u, 9u}) {
        GETransformation at;
        at.SetPosition(float(id), 2.0f * float(id), 10.0f);
        ZVComplexUnit* marker = ZVComplexUnit::Create(markerClass, at, nature, 1);
        marker->SetID(id);
        marker->mLocation = at;
        // Markers 3 and 9 stand on the map; 5 is being placed.
        if (id != 5) marker->SetTile(tile);
        nature->AddUnit(*marker, true);
        markers.push_back(marker);
    }
    ZVSMCameraPath path;
    path.mUnits = {9, 42, 5, 3};

    const auto xs = [](const std::vector<ZVCameraMarkerCopy>& copies) {
        std::vector<float> out;
        for (const ZVCameraMarkerCopy& c : copies) {
            out.push_back(c.mTransformation.GetX());
            EXPECT_EQ(c.mLookAt.GetX(), kzvNoLookAt);
        }
        return out;
    };
    EXPECT_EQ(xs(ZVCopyCameraPathMarkers(path, gWorld)), (std::vector<float>{9.0f, 5.0f, 3.0f}))
        << "no preview: each marker where it is";
    // A house's preview moves no marker; a marker's moves only the one
    // being placed.
    gWorld.GetGhosts().Create(12, nature, 0.0f, false);
    EXPECT_EQ(xs(ZVCopyCameraPathMarkers(path, gWorld)), (std::vector<float>{9.0f, 5.0f, 3.0f}));
    // (A new preview stands at the origin until the pointer moves it.)
    gWorld.GetGhosts().Create(359, nature, 0.0f, false);
    EXPECT_EQ(xs(ZVCopyCameraPathMarkers(path, gWorld)), (std::vector<float>{9.0f, 0.0f, 3.0f}));
    gWorld.GetGhosts().Create(12, nature, 0.0f, true);
    EXPECT_EQ(xs(ZVCopyCameraPathMarkers(path, gWorld)), (std::vector<float>{9.0f, 0.0f, 3.0f}))
        << "the first preview decides";

    gWorld.GetGhosts().Clear();
    for (ZVComplexUnit* marker : markers) marker->SetTile(nullptr);
    gWorld.SetPlayer(0, nullptr);
    gWorld.SetPlayerCount(0);
    ZVReleaseUnitClasses();
}

} // namespace
