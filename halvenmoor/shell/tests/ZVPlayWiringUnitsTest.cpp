// What the unit drawing reads of a game in real play: the picker's facts
// (the local player, the editor, the frame's time), the plate names' font
// and form, and the hover pick of the frame's gathering; the hooks installed
// and taken out again.

#include <gtest/gtest.h>

#include "halvenmoor/hud/tests/ZVWorldInputFixture.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/shell/ZVPlayWiringUnits.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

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
    for (const bool editor : {false, true}) {
        ZVGetUnitServices().mEditorMode = editor;
        ZVUPGameFacts facts;
        facts.mFrameStartTime = 77;
        ZVUnitPicker::sGameFacts(facts);
        EXPECT_EQ(facts.mLocalPlayer, local);
        EXPECT_EQ(facts.mScenarioEditor, editor);
        EXPECT_EQ(facts.mDisplayWidth, 1024.0f) << "no window: the picker's default";
        EXPECT_EQ(facts.mFrameStartTime, 77u) << "no graphics thread: as it was";
    }
    ZVGetUnitServices().mEditorMode = false;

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
    ZVGetUnitServices().mEditorMode = true;
    gWorld.mCameraControl.mPlayingPath = 1;
    ZVRenderListFrame second;
    ZVRenderListContext secondContext;
    ZVGetRenderListServices().mGatherFrame(second, secondContext);
    EXPECT_EQ(second.mPopulation, 12u);
    EXPECT_TRUE(second.mFogOff);
    EXPECT_TRUE(second.mEditor);
    EXPECT_TRUE(second.mCameraPathPlaying);
    gWorld.mCameraControl.mPlayingPath = 0;
    ZVGetUnitServices().mEditorMode = false;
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
    ZVGetUnitServices().mEditorMode = true;
    EXPECT_TRUE(Gather().mLassoCandidates.empty());
    ZVGetUnitServices().mEditorMode = false;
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

} // namespace
