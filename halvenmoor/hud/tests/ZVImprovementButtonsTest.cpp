// The improvement slot and the random-map entry on the toolkit's recording
// display, driven by SDL input through the engine's mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "halvenmoor/hud/ZVUIFMGImprovementButtons.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "ZVHUDTestSupport.h"

namespace {

// Drives the improvement slot and the random-map entry inside a real in-game form and checks what
// they show and which triggers they fire. A Note is an event that writes its mark into the test's
// log, and Trigger hangs one on a control with the trigger's kind as the mark, so the log reads as
// the kinds in the order they fired. The fixture opens the form with a replaced technology
// service. A test then adds its control, shows the form and sends mouse input.
struct Note : UIEvent {
    Note(std::vector<int>& log, int mark) : mLog(log), mMark(mark) {}
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        mLog.push_back(mMark);
        return 0;
    }
    std::vector<int>& mLog;
    int mMark;
};

// The control takes a reference of its own.
void Trigger(UIControl& control, unsigned long kind, std::vector<int>& log)
{
    // The new note starts with one reference, which is given back below once the control has its
    // own.
    auto* note = new Note(log, static_cast<int>(kind));
    control.SetTriggerEvent(kind, note);
    note->Dereference();
}

struct ButtonsFixture : uitest::ControlFixture {
    hudtest::Recorder record;
    uitest::Fonts fonts;
    std::unique_ptr<ZVUIFMainGame> game;

    // The in-game form as the buttons' form.
    void OpenGame()
    {
        // The manager has to exist before the form, which is built on it.
        Open();
        game = std::make_unique<ZVUIFMainGame>(manager.get(), 8, 12);
        game->SetRectangle(GERectangle(0, 0, 799, 599));
        game->GetEntityGroup(0)->Enable();
        // Only technology 5 exists here, with picture 1. For any other ID the view is reset and
        // returned as not existing, which is the case of an improvement without a node.
        ZVGetHUDServices().describeTechnology = [](int32_t id, ZVHUDTechnologyView& out) {
            out = ZVHUDTechnologyView();
            if (id != 5) return;
            out.mExists = true;
            out.mButtonIndex = 1;
            out.mHelpTextIds[0] = 77;
        };
    }
    void TearDown() override
    {
        // The order runs from the outside in: the form leaves the manager, the controls leave the
        // form, then the controls and the form are destroyed, and the display support goes last.
        if (manager) manager->PopAll();
        for (auto& c : owned) game->RemoveControl(c.get(), 0);
        owned.clear();
        game.reset();
        ControlFixture::TearDown();
    }
    void ShowGame()
    {
        manager->Push(game.get(), false);
        Step();
    }
};

TEST_F(ButtonsFixture, AnImprovementWithoutANodeHidesItsSlot)
{
    OpenGame();
    auto& slot = Make<ZVUIFMGUnitImprovementButton>(1, GERectangle(100, 100, 163, 163), game.get(), 0, nullptr);
    game->AddControl(&slot, 0);
    slot.SetImprovement(5);
    EXPECT_EQ(slot.GetImprovement(), 5);
    EXPECT_EQ(slot.GetButtonObject(), ZVButtonObjectMedia::Get(1));
    // The display mode is read only after CopyData: 1 for the slot that shows, 0 for the hidden
    // one.
    slot.CopyData();
    EXPECT_EQ(slot.GetDisplayMode(), 1u);
    EXPECT_FALSE(slot.GetIsDisabled());

    // Technology 9 is unknown to the service, so the slot falls back to the record for a missing
    // improvement and hides.
    slot.SetImprovement(9);
    EXPECT_EQ(slot.GetButtonObject(), ZVButtonObjectMedia::Get(kzvMissingImprovementRecord));
    slot.CopyData();
    EXPECT_EQ(slot.GetDisplayMode(), 0u);
}

TEST_F(ButtonsFixture, AnImprovementSlotActsOnlyWhileAUnitImprovementIsAimed)
{
    OpenGame();
    auto& slot = Make<ZVUIFMGUnitImprovementButton>(1, GERectangle(100, 100, 163, 163), game.get(), 0, nullptr);
    game->AddControl(&slot, 0);
    std::vector<int> log;
    Trigger(slot, 1007, log);
    slot.SetImprovement(5);
    ShowGame();
    MoveTo(120, 120);
    Left(true);
    EXPECT_EQ(game->GetMouseCaptured(), &slot) << "the press takes the mouse all the same";
    Left(false);
    EXPECT_TRUE(log.empty());

    // The same click at the same place now fires the trigger. Only the form's mode has changed.
    game->SetMode(kzvModeUnitImprovement);
    Left(true);
    Left(false);
    EXPECT_EQ(log, std::vector<int>{1007});
}

TEST_F(ButtonsFixture, ADoubleClickPicksTheMapTypeBeforeThePress)
{
    OpenGame();
    auto& entry = Make<ZVUIRandomMapButton>(2, GERectangle(200, 100, 263, 163), game.get(), 1);
    game->AddControl(&entry, 0);
    std::vector<int> log;
    // The two kinds tell the steps apart: 1004 for the double click and 1007 for the press that
    // follows it.
    Trigger(entry, 1004, log);
    Trigger(entry, 1007, log);
    entry.SetSelected(true);
    EXPECT_EQ(entry.GetSelected(), 1);
    ShowGame();
    entry.MouseLButtonDoublePressed();
    EXPECT_EQ(game->GetMouseCaptured(), &entry) << "then the ordinary press";
    // The log is checked only after a step of the manager.
    Step();
    EXPECT_EQ(log, (std::vector<int>{1004, 1007}));
}

} // namespace
