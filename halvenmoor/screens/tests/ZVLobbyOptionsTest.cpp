// The lobby's options panel: a list entry or a check box already in force
// sends nothing, so that a refresh setting a control fires no message.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/tables/ZVGameOptions.h"

namespace {

// Sets list lines and check boxes on a small lobby form and records which option messages the
// bound handlers send. SetUp writes known values into gGameOptions, and each handler is expected
// to compare the control with them before it sends. The stubbed service stores id and value
// without running the message, so the options keep their starting values throughout a test.
class LobbyOptionsTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        saved = gGameOptions;
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions.mMapSize = 2;
            gGameOptions.mGameSpeed = 1;
            gGameOptions.mStartingEpoch = 6;
            gGameOptions.mEndingEpoch = 8;
            gGameOptions.mRevealMap = true;
            // The death-match box goes with this value: at 0 unchecking the box changes nothing,
            // while checking it sends {3, 1}.
            gGameOptions.mStartingResources = 0;
        }
        ZVGetLobbyServices().sendGuaranteed = [this](const ZVMessage& m) {
            if (auto* o = dynamic_cast<const ZVMGameOptions*>(&m)) sent.emplace_back(o->mOptionID, o->mValue);
        };
        lobby = AddForm(kzvFormLobby, 280);
        // Each entry's text equals its line number; the handlers get a line, not a text.
        std::vector<UWideString> entries = {"0", "1", "2", "3", "4"};
        size = Put(lobby, 0, new UILBString(177, entries, &style, false, GERectangle(0L, 0L, 50L, 50L), lobby, 177, 0, 0, 1));
        speed = Put(lobby, 0, new UILBString(209, entries, &style, false, GERectangle(0L, 0L, 50L, 50L), lobby, 209, 0, 0, 1));
        ending = Put(lobby, 0, new UILBString(185, entries, &style, false, GERectangle(0L, 0L, 50L, 50L), lobby, 185, 0, 0, 1));
        reveal = Put(lobby, 0, new UICheckBox(215, GERectangle(0L, 0L, 10L, 10L), lobby, 215, 0, 0, false, 0));
        deathMatch = Put(lobby, 0, new UICheckBox(190, GERectangle(0L, 0L, 10L, 10L), lobby, 190, 0, 0, false, 0));
        // Has to follow the five controls, because Choose and Check use the bound events without a
        // null check.
        ZVLobbyBindOptionEvents(lobby);
        manager->Push(lobby, false);
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        // The stub writes to this fixture's sent, so it must not outlive the fixture.
        ZVGetLobbyServices() = ZVLobbyServices();
        ScreenFixture::TearDown();
    }
    void Choose(UILBString* list, unsigned long line)
    {
        list->ChangeSelectionIndex(line, false, false);
        list->GetTriggerEvent(kzvTriggerSelectionChanged)->ProcessEvent(lobby, list);
    }
    void Check(UICheckBox* box, bool checked)
    {
        // Set silently, so that the handler runs exactly once, through the next line.
        box->SetCheckedWithoutEventTrigger(checked);
        box->GetTriggerEvent(checked ? kzvTriggerChecked : kzvTriggerUnchecked)->ProcessEvent(lobby, box);
    }

    ZVGameOptions saved;
    UIStyledText style;
    UIForm* lobby = nullptr;
    UILBString* size = nullptr;
    UILBString* speed = nullptr;
    UILBString* ending = nullptr;
    UICheckBox* reveal = nullptr;
    UICheckBox* deathMatch = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> sent;
};

TEST_F(LobbyOptionsTest, TheEntryAlreadyInForceSendsNothing)
{
    using Sent = std::vector<std::pair<uint32_t, uint32_t>>;
    // The held values chosen again: map size 2, speed 1, ending epoch 8
    // (line 2 from starting epoch 6), reveal map on, no death match.
    Choose(size, 2);
    Choose(speed, 1);
    Choose(ending, 2);
    Check(reveal, true);
    Check(deathMatch, false);
    // All five handlers ran, yet none sent anything.
    EXPECT_EQ(sent, Sent{});
    // Other values go out as messages; the options change only when the
    // message is executed.
    Choose(size, 4);
    Choose(speed, 0);
    Choose(ending, 3);
    Check(reveal, false);
    Check(deathMatch, true);
    EXPECT_EQ(sent, (Sent{{1, 4}, {10, 0}, {5, 9}, {13, 0}, {3, 1}}));
    EXPECT_EQ(gGameOptions.mMapSize, 2);
}

} // namespace
