// The formation choice sends its message and changes no group itself.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UIEntityGroup.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/screens/ZVUIInGameCommands.h"

namespace {

// Follows a formation choice from the form's event to its two effects, a message sent and the
// formation panel closed. The first test replaces both callbacks and checks what they receive; the
// second replaces only the sending and lets the default closing act on a real panel. The callbacks
// are shared by the whole program and capture locals of the tests, so each test resets them before
// it ends.
class InGameCommandsTest : public ScreenFixture {};

TEST_F(InGameCommandsTest, AFormationTravelsAsAMessageOnly)
{
    std::vector<uint32_t> sent;
    int closed = 0;
    ZVGetInGameCommandServices().send = [&](const ZVMessage& m) {
        auto* change = dynamic_cast<const ZVMChangeFormation*>(&m);
        // In a lambda a fatal assertion returns from the lambda only, which is enough to keep the
        // next lines from using a null pointer.
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->mOption, 1);
        sent.push_back(change->mKind);
    };
    ZVGetInGameCommandServices().closeFormationPanel = [&] { ++closed; };
    UIForm* form = AddForm(kzvFormInGame);
    // The kind is the id less 241, so 241 gives 0 and 248 gives 7. All eight are fired before the
    // loop runs once, and their order must hold.
    for (unsigned long id = 241; id <= 248; ++id) Fire(form, id);
    Cycles(1);
    EXPECT_EQ(sent, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(closed, 8);
    // A kind the message cannot carry sends nothing.
    UIEvent* odd = new ZVUIEFormationChange(8);
    odd->ProcessEvent(form, nullptr);
    odd->Dereference();
    EXPECT_EQ(sent.size(), 8u);
    ZVGetInGameCommandServices() = ZVInGameCommandServices();
}

TEST_F(InGameCommandsTest, AChosenFormationClosesTheInGameFormsFormationPanel)
{
    ZVGetInGameCommandServices().send = [](const ZVMessage&) {};
    auto* inGame = new UIForm(16, 12, manager, kzvFormInGame, false);
    manager->AddForm(inGame);
    // The panel belongs to the form registered here as the manager's in-game form, and that same
    // form must be the one invalidated.
    manager->mInGameForm = inGame;
    UIEntityGroup* panel = inGame->GetEntityGroup(kzvFormationPanel.mGroup);
    ASSERT_NE(panel, nullptr);
    panel->Enable();
    ASSERT_TRUE(panel->GetIsEnabled());
    std::vector<UIForm*> invalidated;
    // A copy of the whole set is kept, because the replaced callback captures a local vector and
    // must not outlive it.
    ZVHUDServices hud = ZVGetHUDServices();
    ZVGetHUDServices().invalidateForm = [&](UIForm* form) { invalidated.push_back(form); };
    Fire(inGame, 243);
    Cycles(1);
    EXPECT_FALSE(panel->GetIsEnabled());
    EXPECT_EQ(invalidated, (std::vector<UIForm*>{inGame}));
    ZVGetHUDServices() = hud;
    manager->mInGameForm = nullptr;
    ZVGetInGameCommandServices() = ZVInGameCommandServices();
}

} // namespace
