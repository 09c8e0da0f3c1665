// The playback controls: pause and speeds with their blinking buttons, and
// the viewed player switched through the interface's action queue.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

class ReplayTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({33002, 33110, 33111}));
        form = AddForm(kzvFormInGame, 320);
        for (unsigned long i = kzvReplayRestart; i <= kzvReplayFast; ++i)
            Put(form, i, new UIBlinkingButton(i, nullptr, nullptr, nullptr, GERectangle(0L, 0L, 10L, 10L), form, i, 0, 0, 250));
        ZVReplayServices& services = ZVGetReplayServices();
        services.isPaused = [this] { return paused; };
        services.setPaused = [this](bool p) { paused = p; };
        services.speedMode = [this] { return mode; };
        services.setSpeedMode = [this](uint32_t m) {
            mode = m;
            ++timerChanges;
        };
        services.wakePlayback = [this] { ++wakes; };
    }
    void TearDown() override
    {
        ZVGetReplayServices() = ZVReplayServices();
        ScreenFixture::TearDown();
    }
    unsigned long Blinking()
    {
        unsigned long found = 0;
        for (unsigned long i = kzvReplayRestart; i <= kzvReplayFast; ++i)
            if (static_cast<UIBlinkingButton*>(form->GetControl(i))->GetIsBlinking()) found = found == 0 ? i : 1;
        return found;
    }
    void Run(UIEvent* event)
    {
        event->ProcessEvent(form, nullptr);
        event->Dereference();
    }

    UIForm* form = nullptr;
    bool paused = false;
    uint32_t mode = 1;
    int timerChanges = 0;
    int wakes = 0;
};

TEST_F(ReplayTest, PausingTwiceReturnsToTheButtonOfTheSpeed)
{
    mode = 2;
    Run(new ZVUIERRGEPauseButtonPressed);
    EXPECT_TRUE(paused);
    EXPECT_EQ(Blinking(), kzvReplayPause);
    Run(new ZVUIERRGEPauseButtonPressed);
    EXPECT_FALSE(paused);
    EXPECT_EQ(Blinking(), kzvReplayFast);
}

TEST_F(ReplayTest, TheSameSpeedLeavesTheTimerButClearsAPauseAndWakes)
{
    paused = true;
    Run(new ZVUIERRGESpeedButtonPressed(1));
    EXPECT_FALSE(paused);
    EXPECT_EQ(timerChanges, 0);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(Blinking(), kzvReplayNormal);
    Run(new ZVUIERRGESpeedButtonPressed(0));
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(timerChanges, 1);
    EXPECT_EQ(Blinking(), kzvReplaySlow);
}

TEST_F(ReplayTest, TheViewedPlayerChangesThroughTheActionQueue)
{
    ASSERT_TRUE(gWorld.SetPlayerCount(3));
    gWorld.mLocalPlayer = 1;
    std::vector<uint32_t> made;
    ZVGetReplayServices().makeLocal = [&](uint32_t p) { made.push_back(p); };
    ZVGetReplayServices().canView = [](uint32_t p) { return p != 0; };
    EXPECT_TRUE(ZVReplaySelectPlayer(1)); // already viewed: nothing
    EXPECT_TRUE(ZVReplaySelectPlayer(7)); // no such player: nothing
    EXPECT_EQ(ui->GetActionCount(), 0u);
    EXPECT_TRUE(ZVReplaySelectPlayer(2));
    EXPECT_TRUE(made.empty()); // not before the queue runs
    EXPECT_EQ(ui->GetActionCount(), 1u);
    Cycles(1);
    EXPECT_EQ(made, (std::vector<uint32_t>{2}));
    EXPECT_FALSE(ZVReplaySelectPlayer(0));
    Cycles(3);
    EXPECT_EQ(made.size(), 1u);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 33002");
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    gWorld.SetPlayerCount(0);
    gWorld.mLocalPlayer = 0;
}

// Over the engine's playback the buttons pause it and change its speed;
// the remembered speed is the starting one.
TEST_F(ReplayTest, TheButtonsWorkTheEnginesPlayback)
{
    NERecordPlayback playback([](NEMessage*, void*) {}, nullptr);
    const uint32_t remembered = ZVGetReplaySettings().mSpeed;
    const struct {
        uint32_t speed, mode;
    } starts[] = {{1, 0}, {2, 1}, {3, 2}, {0, 1}, {9, 1}};
    for (const auto& c : starts) {
        ZVGetReplaySettings().mSpeed = c.speed;
        ZVInstallPlaybackControls(playback);
        EXPECT_EQ(ZVGetReplayServices().speedMode(), c.mode) << c.speed;
    }
    ZVGetReplaySettings().mSpeed = remembered;
    Run(new ZVUIERRGEPauseButtonPressed);
    EXPECT_TRUE(playback.GetIsPaused());
    EXPECT_EQ(Blinking(), kzvReplayPause);
    Run(new ZVUIERRGESpeedButtonPressed(2));
    EXPECT_FALSE(playback.GetIsPaused());
    EXPECT_EQ(ZVGetReplayServices().speedMode(), 2u);
    EXPECT_EQ(Blinking(), kzvReplayFast);
    Run(new ZVUIERRGEPauseButtonPressed);
    Run(new ZVUIERRGEPauseButtonPressed);
    EXPECT_FALSE(playback.GetIsPaused());
    EXPECT_EQ(Blinking(), kzvReplayFast);
}

// The boxes, the player combo and the record-controls button of a playback.
class ReplayControlsTest : public ReplayTest {
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        fog = Put(form, 0, new UICheckBox(kzvReplayShowFog, GERectangle(0L, 0L, 10L, 10L), form, kzvReplayShowFog, 0, 0,
                                          false, 0));
        loop = Put(form, 0,
                   new UICheckBox(kzvReplayLoop, GERectangle(0L, 0L, 10L, 10L), form, kzvReplayLoop, 0, 0, false, 0));
        std::vector<UWideString> lines = {UWideString("p1"), UWideString("p2"), UWideString("p3")};
        combo = Put(form, 0, new UIComboBox(kzvReplayPlayer, 1, lines, &style, GERectangle(0L, 0L, 50L, 10L), 30, form,
                                            kzvReplayPlayer, 0, 0, 0, 0));
        record = Put(form, 0, new UIBlinkingButton(kzvReplayRecordControls, nullptr, nullptr, nullptr,
                                                   GERectangle(0L, 0L, 10L, 10L), form, kzvReplayRecordControls, 0, 0,
                                                   250));
        remembered = ZVGetReplaySettings();
    }
    void TearDown() override
    {
        ZVGetReplaySettings() = remembered;
        ZVMap::SetFogOfWarShown(true);
        ZVMiniMap::sFogDisabled = false;
        ReplayTest::TearDown();
    }
    std::vector<unsigned long> Shown()
    {
        std::vector<unsigned long> shown;
        for (unsigned long i = kzvReplayRestart; i <= kzvReplayPlayer; ++i)
            if (UIControl* c = form->GetControl(i); c != nullptr && i != kzvReplayRecordControls && c->GetDisplayMode() != 0)
                shown.push_back(i);
        return shown;
    }

    UIStyledText style;
    UICheckBox* fog = nullptr;
    UICheckBox* loop = nullptr;
    UIComboBox* combo = nullptr;
    UIBlinkingButton* record = nullptr;
    ZVReplaySettings remembered;
};

// The first use of the blinking record-controls button binds the eight
// controls and shows them; later uses hide and show them without binding.
TEST_F(ReplayControlsTest, TheRecordControlsButtonBindsOnceThenToggles)
{
    const std::vector<unsigned long> eight = {309, 310, 311, 312, 313, 314, 315, 317};
    for (unsigned long i : eight) form->GetControl(i)->SetDisplayMode(0);
    record->SetIsBlinking(true);
    Run(new ZVUIEMGToggleRecordControls);
    EXPECT_FALSE(record->GetIsBlinking());
    EXPECT_EQ(Shown(), eight);
    for (unsigned long i : eight) {
        const unsigned long trigger = i == kzvReplayPlayer ? kzvTriggerSelectionChanged : kzvTriggerReleased;
        EXPECT_NE(form->GetControl(i)->GetTriggerEvent(trigger), nullptr) << i;
    }
    UIEvent* pause = form->GetControl(kzvReplayPause)->GetTriggerEvent(kzvTriggerReleased);
    Run(new ZVUIEMGToggleRecordControls);
    EXPECT_TRUE(Shown().empty());
    Run(new ZVUIEMGToggleRecordControls);
    EXPECT_EQ(Shown(), eight);
    EXPECT_EQ(form->GetControl(kzvReplayPause)->GetTriggerEvent(kzvTriggerReleased), pause); // not bound again
    // The bound pause button works the playback.
    pause->ProcessEvent(form, nullptr);
    EXPECT_TRUE(paused);
}

// The restart keeps the controls' state for the next playback, asks, and
// only its yes plays the recording again; the next playback's controls show
// what was kept.
TEST_F(ReplayControlsTest, TheRestartKeepsTheControlsStateAndAsksFirst)
{
    int restarts = 0;
    ZVGetReplayServices().restartRecording = [&] { ++restarts; };
    mode = 2;
    fog->SetCheckedWithoutEventTrigger(false);
    loop->SetCheckedWithoutEventTrigger(true);
    combo->SetCurrentSelection(2);
    for (bool yes : {false, true}) {
        Run(new ZVUIERRGERestartButtonPressed);
        Cycles(3);
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 33111");
        if (yes)
            box->GetOkButton()->ButtonUp();
        else
            box->GetNoButton()->ButtonUp();
        Cycles(3);
        EXPECT_EQ(restarts, yes ? 1 : 0);
    }
    const ZVReplaySettings& kept = ZVGetReplaySettings();
    EXPECT_EQ(kept.mSpeed, 3u);
    EXPECT_FALSE(kept.mShowFog);
    EXPECT_TRUE(kept.mLoop);
    EXPECT_EQ(kept.mViewedPlayer, 2u);
    EXPECT_TRUE(kept.mPlayerComboShown);

    // The next playback's form starts from them: the fast button blinks,
    // the boxes and the combo as kept, the fog of war hidden.
    fog->SetCheckedWithoutEventTrigger(true);
    loop->SetCheckedWithoutEventTrigger(false);
    combo->SetCurrentSelection(0);
    ZVApplyReplaySettings(form);
    EXPECT_EQ(Blinking(), kzvReplayFast);
    EXPECT_FALSE(fog->GetIsChecked());
    EXPECT_TRUE(loop->GetIsChecked());
    unsigned long line = 9;
    ASSERT_EQ(combo->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 2u);
    Cycles(1);
    EXPECT_FALSE(ZVMap::GetFogOfWarShown());
    EXPECT_TRUE(ZVMap::GetFogOfWarEnabled()) << "the simulation's sight counts go on";
}

// Leaving a playback keeps the controls' state; a looping one plays again
// at once, else the question offers to play again or go back to the menus.
TEST_F(ReplayControlsTest, LeavingAPlaybackLoopsOrAsksToPlayAgain)
{
    int restarts = 0;
    int backs = 0;
    ZVGetReplayServices().restartRecording = [&] { ++restarts; };
    ZVGetReplayServices().backToMenus = [&] { ++backs; };
    mode = 0;
    fog->SetCheckedWithoutEventTrigger(false);
    combo->SetCurrentSelection(1);
    loop->SetCheckedWithoutEventTrigger(true);
    Run(new ZVUIERRGELeavePlayback);
    Cycles(3);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()), nullptr) << "a loop asks nothing";
    EXPECT_EQ(ZVGetReplaySettings().mSpeed, 1u);
    EXPECT_FALSE(ZVGetReplaySettings().mShowFog);
    EXPECT_EQ(ZVGetReplaySettings().mViewedPlayer, 1u);
    EXPECT_TRUE(ZVGetReplaySettings().mLoop);

    loop->SetCheckedWithoutEventTrigger(false);
    for (bool again : {true, false}) {
        Run(new ZVUIERRGELeavePlayback);
        Cycles(3);
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 33110");
        if (again)
            box->GetOkButton()->ButtonUp();
        else
            box->GetNoButton()->ButtonUp();
        Cycles(3);
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(ZVGetReplaySettings().mLoop);
}

// A recording's end that arrives after its playback was left (its services
// gone with it) neither plays again nor asks.
TEST_F(ReplayControlsTest, AnEndAfterThePlaybackWasLeftAsksNothing)
{
    ZVGetReplayServices() = ZVReplayServices();
    for (bool looping : {true, false}) {
        loop->SetCheckedWithoutEventTrigger(looping);
        Run(new ZVUIERRGELeavePlayback);
        Cycles(3);
        EXPECT_EQ(dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()), nullptr) << looping;
    }
}

// The fog-of-war box switches the fog through the action queue: not at
// once, then on the map's view and the minimap alike; the simulation's
// fog (its sight counts) stays on.
TEST_F(ReplayControlsTest, TheFogBoxSwitchesTheFogThroughTheQueue)
{
    for (bool checked : {false, true, false}) {
        fog->SetCheckedWithoutEventTrigger(checked);
        const bool before = ZVMap::GetFogOfWarShown();
        Run(new ZVUIERRGEShowFOWUpdated);
        EXPECT_EQ(ZVMap::GetFogOfWarShown(), before);
        EXPECT_EQ(ui->GetActionCount(), 1u);
        Cycles(1);
        EXPECT_EQ(ZVMap::GetFogOfWarShown(), checked);
        EXPECT_TRUE(ZVMap::GetFogOfWarEnabled());
        EXPECT_EQ(ZVMiniMap::sFogDisabled, !checked);
    }
}

// The player combo: line n asks for player n + 1; a refused player puts the
// combo back on the viewed one.
TEST_F(ReplayControlsTest, ARefusedPlayerPutsTheComboBack)
{
    ASSERT_TRUE(gWorld.SetPlayerCount(4));
    gWorld.mLocalPlayer = 1;
    std::vector<uint32_t> made;
    ZVGetReplayServices().makeLocal = [&](uint32_t p) { made.push_back(p); };
    ZVGetReplayServices().canView = [](uint32_t p) { return p != 2; };
    combo->SetCurrentSelection(2); // player 3
    Run(new ZVUIERRGESelectPlayerUpdated);
    Cycles(1);
    EXPECT_EQ(made, (std::vector<uint32_t>{3}));
    combo->SetCurrentSelection(1); // player 2: refused
    Run(new ZVUIERRGESelectPlayerUpdated);
    unsigned long line = 9;
    ASSERT_EQ(combo->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 0u); // back on player 1, still the viewed one here
    Cycles(3);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 33002");
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(made.size(), 1u);
    gWorld.SetPlayerCount(0);
    gWorld.mLocalPlayer = 0;
}

} // namespace
