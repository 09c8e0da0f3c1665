// The playback controls: pause and speeds with their blinking buttons, and
// the viewed player switched through the interface's action queue.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/network/NERecordPlayback.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

class ReplayTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({33002}));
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

} // namespace
