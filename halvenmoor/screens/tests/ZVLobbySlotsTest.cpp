// The lobby's rows: type list modes and entries, ping texts, colours, and
// the row events' messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ScreenFixture.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbySlots.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

// The expected modes come from the combination of facts in a row, not from one field. The host's
// view of another human is mode 2 in a network game, and clearing just the first fact turns the
// same row into mode 1.
TEST(LobbyRows, TypeListModes)
{
    // The rows are filled by position, so the order of ZVLobbyRowFacts' fields is part of this
    // table. Swapping two of its bool fields would still compile and would test other rows than
    // the remarks say.
    const struct {
        ZVLobbyRowFacts row;
        uint32_t mode;
    } cases[] = {
        {{true, true, 0, true, 1, false}, 3},   // the own row
        {{true, true, 0, false, 1, false}, 2},  // the host sees another human
        {{false, true, 0, false, 1, false}, 1}, // a client sees him
        {{true, true, 0, false, 0, false}, 1},  // a computer in a network game
        {{true, false, 0, false, 0, false}, 6}, // alone
        {{true, true, 1, false, 1, false}, 5},  // a scenario's human place
        {{true, true, 1, false, 3, false}, 4},
        {{false, true, 1, false, 3, false}, 1},
        {{true, true, 1, false, 0, true}, 1},   // computer-only: the default
    };
    for (const auto& c : cases) EXPECT_EQ(ZVLobbyTypeListMode(c.row), c.mode);
    EXPECT_EQ(ZVLobbyTypeEntries(2), (std::vector<long>{0, 30240, 30241, 30242}));
    EXPECT_EQ(ZVLobbyTypeEntries(6), (std::vector<long>{30241, 30242}));
    // A mode without a list gives an empty vector, so a caller must be ready for no lines.
    EXPECT_TRUE(ZVLobbyTypeEntries(7).empty());
}

TEST(LobbyRows, PingsAndColours)
{
    EXPECT_EQ(ZVLobbyPingText(0.0f), "/r0/g255/b0#0");
    // The number is cut down to a multiple of 25, not rounded to the nearest one: 124.9 holds four
    // whole steps and shows 100.
    EXPECT_EQ(ZVLobbyPingText(124.9f), "/r0/g255/b0#100");
    EXPECT_EQ(ZVLobbyPingText(500.0f), "/r0/g255/b0#500");
    // The colour is chosen from the ping before it is cut. 500 and 501 both show 500, yet the
    // first is green and the second yellow.
    EXPECT_EQ(ZVLobbyPingText(501.0f), "/r255/g255/b0#500");
    // 1049 / 25 is 41.96, so 41 steps remain and 41 * 25 = 1025 is shown.
    EXPECT_EQ(ZVLobbyPingText(1049.0f), "/r255/g0/b0#1025");
    // Colours run from 0 to 7 and wrap at both ends: 7 steps forward to 0, and 0 steps back to 7.
    EXPECT_EQ(ZVLobbyNextColour(7, true), 0u);
    EXPECT_EQ(ZVLobbyNextColour(0, false), 7u);
    EXPECT_EQ(ZVLobbyNextColour(3, true), 4u);
}

// Sets up a host's network lobby with slot 0 as the local human, slot 2 as a joined human and slot
// 3 left at its defaults. The tests run the row events on real list controls and read the outcome
// from two places, the messages collected in sent and the rows in gGameOptions.
class LobbyRowEventsTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({10006}));
        // gGameOptions is a global that outlives the test, so it is copied before the first change
        // and put back in TearDown.
        saved = gGameOptions;
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            for (auto& r : gGameOptions.mPlayerOptions) r = ZVPlayerOptions();
            gGameOptions.mPlayerOptions[0].mPlayerType = 1;
            gGameOptions.mPlayerOptions[0].mLocalFlag = 1;
            gGameOptions.mPlayerOptions[2].mPlayerType = 1; // a joined human
            gGameOptions.mMultiplayer = true;
        }
        // The service table is global too and this lambda holds the fixture's address, so TearDown
        // must replace it before the fixture is gone.
        ZVGetLobbyServices().sendGuaranteed = [this](const ZVMessage& m) {
            auto* info = dynamic_cast<const ZVMPlayerInformation*>(&m);
            // A failed ASSERT leaves just this lambda, which is enough to keep the null pointer
            // from being read below.
            ASSERT_NE(info, nullptr);
            sent.push_back({info->mItemID, info->mSlot, info->mValue});
        };
        lobby = AddForm(kzvFormLobby, 280);
        // Four lines are enough because the highest line the tests choose is 3. The texts
        // themselves are not checked, only the line numbers matter.
        std::vector<UWideString> entries = {UWideString("a"), UWideString("b"), UWideString("c"), UWideString("d")};
        // The position in lists is not the slot: lists[0] is slot 0, lists[1] is slot 2 and
        // lists[2] is slot 3. The change events get no slot of their own, so each list carries it
        // in its control number, the first number plus the slot.
        for (unsigned long slot : {0ul, 2ul, 3ul}) {
            lists.push_back(Put(lobby, 0, new UILBString(kzvLobbyFirstTypeList + slot, entries, &style, false,
                                                         GERectangle(0L, 0L, 50L, 50L), lobby,
                                                         kzvLobbyFirstTypeList + slot, 0, 0, 1)));
        }
        team = Put(lobby, 0, new UILBString(kzvLobbyFirstTeamList + 3, entries, &style, false, GERectangle(0L, 0L, 50L, 50L),
                                            lobby, kzvLobbyFirstTeamList + 3, 0, 0, 1));
        manager->Push(lobby, false);
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        ZVGetLobbyServices() = ZVLobbyServices();
        ScreenFixture::TearDown();
    }
    // Selects a line and runs the event by hand. It takes over the event: Dereference gives up the
    // reference that came with new, so a caller passes a fresh event and does not touch it
    // afterwards.
    void Choose(UILBString* list, unsigned long line, UIEvent* event)
    {
        list->ChangeSelectionIndex(line, false, false);
        event->ProcessEvent(lobby, list);
        event->Dereference();
    }
    // One ZVMPlayerInformation as sent. In these tests item 0 is a type, 2 a colour and 3 a team.
    // The defaulted comparison lets whole vectors be compared in one check.
    struct Sent {
        uint32_t item, slot, value;
        bool operator==(const Sent&) const = default;
    };

    ZVGameOptions saved;
    // The lists are given its address, so it is a member and not a local of SetUp.
    UIStyledText style;
    UIForm* lobby = nullptr;
    std::vector<UILBString*> lists;
    UILBString* team = nullptr;
    std::vector<Sent> sent;
};

TEST_F(LobbyRowEventsTest, TheHostChangesAnOpenSlotAndAsksBeforeRemovingAHuman)
{
    Choose(lists[2], 1, new ZVUIELEChangePlayerType); // slot 3: computer
    EXPECT_EQ(sent, (std::vector<Sent>{{0, 3, 0}}));
    // A type change is written to the host's own record at once, along with the message. A team
    // change is not, as the next test shows.
    EXPECT_EQ(gGameOptions.mPlayerOptions[3].mPlayerType, 0u);
    // The record already says 0, so the event finds no difference and sends no second message.
    // Without that check each repeated choice would go out again.
    Choose(lists[2], 1, new ZVUIELEChangePlayerType); // the same again: nothing
    EXPECT_EQ(sent.size(), 1u);
    Choose(lists[1], 2, new ZVUIELEChangePlayerType); // slot 2's human to computer: asked
    Cycles(3);
    // While the question is open, neither a message has gone out nor the record changed. Both have
    // to wait for the answer.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(gGameOptions.mPlayerOptions[2].mPlayerType, 1u);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LabelText(box->GetMessageLabel()), "text 10006");
    box->GetNoButton()->ButtonUp();
    Cycles(3);
    Choose(lists[0], 1, new ZVUIELEChangePlayerType); // the own row: observer
    EXPECT_EQ(sent.back(), (Sent{0, 0, 2}));
}

TEST_F(LobbyRowEventsTest, TeamAndColourTravelAsMessages)
{
    Choose(team, 3, new ZVUIELEChangeTeam);
    EXPECT_EQ(sent.back(), (Sent{3, 3, 3}));
    EXPECT_EQ(gGameOptions.mPlayerOptions[3].mTeam, 0u); // only when executed
    UIButton* colour = AddButton(lobby, kzvLobbyFirstColour + 3);
    // Both events start from colour 7 and are bound to one button. Running next goes from 7 to 0
    // and moves previous to 0 as well, so previous then sends 7. Had it kept its own 7, it would
    // have stepped back to 6.
    auto* next = new ZVUIELEChangeColor(true, 7);
    auto* previous = new ZVUIELEChangeColor(false, 7);
    ZVBindTrigger(colour, kzvTriggerReleased, next);
    ZVBindTrigger(colour, 1014, previous);
    next->ProcessEvent(lobby, colour);
    EXPECT_EQ(sent.back(), (Sent{2, 3, 0}));
    EXPECT_EQ(previous->GetColour(), 0u);
    previous->ProcessEvent(lobby, colour);
    EXPECT_EQ(sent.back(), (Sent{2, 3, 7}));
}

} // namespace

#include "corvane/ui/UICheckBox.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"

namespace {

// Runs the activation event directly and then uses the events it has bound to the controls. The
// option events are not created here, so a missing binding shows up as a null trigger event.
TEST_F(LobbyRowEventsTest, TheHostsActivationBindsRowsAndOptionsWhichSendTheirValues)
{
    std::vector<UWideString> sizes = {"0", "1", "2", "3", "4"};
    std::vector<UWideString> epochs = {"5", "6", "7", "8", "9"};
    auto* size = Put(lobby, 0, new UILBString(177, sizes, &style, false,
                                              GERectangle(0L, 0L, 50L, 50L), lobby, 177, 0, 0, 1));
    auto* epoch = Put(lobby, 0, new UILBString(183, epochs, &style, false,
                                               GERectangle(0L, 0L, 50L, 50L), lobby, 183, 0, 0, 1));
    auto* reveal = Put(lobby, 0, new UICheckBox(215, GERectangle(0L, 0L, 10L, 10L), lobby, 215, 0, 0, false, 0));
    std::vector<std::pair<uint32_t, uint32_t>> options;
    // Replaces the fixture's recorder, which would fail on a message other than
    // ZVMPlayerInformation. This one skips other kinds and keeps pairs of option and value.
    ZVGetLobbyServices().sendGuaranteed = [&](const ZVMessage& m) {
        if (auto* o = dynamic_cast<const ZVMGameOptions*>(&m)) options.emplace_back(o->mOptionID, o->mValue);
    };
    UIEvent* open = new ZVUIELEActivate(ZVUIELEActivate::kHost);
    open->ProcessEvent(lobby, nullptr);
    open->Dereference();
    ASSERT_NE(lists[1]->GetTriggerEvent(kzvTriggerSelectionChanged), nullptr); // another row's type (host)
    ASSERT_NE(lists[0]->GetTriggerEvent(kzvTriggerSelectionChanged), nullptr); // the own row
    size->ChangeSelectionIndex(3, false, false);
    size->GetTriggerEvent(kzvTriggerSelectionChanged)->ProcessEvent(lobby, size);
    epoch->ChangeSelectionIndex(2, false, false);
    epoch->GetTriggerEvent(kzvTriggerSelectionChanged)->ProcessEvent(lobby, epoch);
    // The box is checked without firing its event, so the call below is the one that sends.
    // Otherwise {13, 1} could appear twice.
    reveal->SetCheckedWithoutEventTrigger(true);
    reveal->GetTriggerEvent(kzvTriggerChecked)->ProcessEvent(lobby, reveal);
    // The pairs stand in the order the events ran: size, epoch, reveal. The checked box travels as
    // 1.
    EXPECT_EQ(options, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {4, 7}, {13, 1}}));
    // A client binds its own row only.
    UIEvent* client = new ZVUIELEActivate(ZVUIELEActivate::kClient);
    // The host's activation has left its event on this list. It is cleared first, because the
    // check below could not tell that leftover from a binding made by the client.
    lists[1]->SetTriggerEvent(kzvTriggerSelectionChanged, nullptr);
    client->ProcessEvent(lobby, nullptr);
    client->Dereference();
    EXPECT_EQ(lists[1]->GetTriggerEvent(kzvTriggerSelectionChanged), nullptr);
}

} // namespace

namespace {

// Fills the rows with one example of each display case: two humans, a computer in slot 2, type 4
// in slot 3, and slot 4 onwards at the defaults, apart from slot 9.
class LobbyRowDisplayTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({7211, 7212, 30240, 30241, 30242}));
        saved = gGameOptions;
        // Held until SetUp returns, since the rest of it does nothing but write to the options.
        ZVWriteHold hold(gGameOptions.GetLock());
        for (auto& r : gGameOptions.mPlayerOptions) r = ZVPlayerOptions();
        gGameOptions.mGameKind = 0;
        auto& slots = gGameOptions.mPlayerOptions;
        slots[0].mPlayerType = 1;
        // The slash is there because label texts use it to start markup. The row must show it
        // doubled, as "An//na", to have it read as a plain character.
        slots[0].mPlayerName = "An/na";
        slots[0].mTeam = 5;
        slots[1].mPlayerType = 1;
        slots[1].mPlayerName = "Bert";
        slots[1].mPing = 612.0f;
        slots[1].mTeam = 2;
        slots[2].mPlayerType = 0;
        slots[3].mPlayerType = 4;
        // A filled slot beyond the eighth row. It shows that such a row is hidden for its position
        // and not for being empty.
        slots[9].mPlayerType = 0;
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        ScreenFixture::TearDown();
    }
    ZVGameOptions saved;
};

TEST_F(LobbyRowDisplayTest, RowsShowTypesTeamsAndPingsAndOnlyEightRows)
{
    UIForm* lobby = AddForm(kzvFormLobby, 280);
    // Labels exist for all sixteen slots, so the rows past the eighth can be checked as hidden
    // instead of missing.
    for (unsigned long slot = 0; slot < 16; ++slot) {
        AddLabel(lobby, kzvLobbyFirstTypeLabel + slot);
        AddLabel(lobby, kzvLobbyFirstTeamLabel + slot);
        AddLabel(lobby, kzvLobbyFirstPing + slot);
    }
    ZVLobbyRefreshRows(lobby);
    const char* types[] = {"An//na", "Bert", "text 30241", "text 30242", "text 30240"};
    for (unsigned long slot = 0; slot < 5; ++slot)
        EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyFirstTypeLabel + slot)), types[slot]) << slot;
    // Team 5 is shown by string 7211 and team 0 by string 7212, while team 2 is shown as its
    // number.
    EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyFirstTeamLabel + 0)), "text 7211");
    EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyFirstTeamLabel + 1)), "2");
    // 612 holds 24 steps of 25, which gives 600, and lies above 500, which gives yellow.
    EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyFirstPing + 1)), "/r255/g255/b0#600");
    EXPECT_EQ(lobby->GetControl(kzvLobbyFirstPing + 2)->GetDisplayMode(), 0u);
    EXPECT_EQ(lobby->GetControl(kzvLobbyFirstTypeLabel + 9)->GetDisplayMode(), 0u);
    EXPECT_EQ(lobby->GetControl(kzvLobbyFirstTypeLabel + 7)->GetDisplayMode(), 1u);
    // A row's change arrives as message 1078 (slot, kind).
    ZVRegisterLobbyHandlers(*ui);
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[1].mTeam = 0;
    }
    // The post names slot 1 and kind 3, the team. The label changes when Cycles handles the post,
    // and by then the write hold above has ended.
    ui->Post(kzvuiLobbyRefreshSlot, 1, 3);
    Cycles(1);
    EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyFirstTeamLabel + 1)), "text 7212");
}

// Players' rows show their online numbers, only while an online service
// exists and the lobby shows; a computer's row never does.
TEST_F(LobbyRowDisplayTest, PlayersRowsShowTheirOnlineNumbersOnlyOnline)
{
    UIForm* lobby = AddForm(kzvFormLobby, 280);
    for (unsigned long slot = 0; slot < 16; ++slot) AddLabel(lobby, kzvLobbyFirstNumber + slot);
    manager->Push(lobby, false);
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[0].mSessionValue = 31;
        gGameOptions.mPlayerOptions[1].mSessionValue = 4711;
        // The computer gets a number too, so its hidden label below is due to its type and not to
        // a zero.
        gGameOptions.mPlayerOptions[2].mSessionValue = 9;
    }
    auto shown = [&](unsigned long slot) { return lobby->GetControl(kzvLobbyFirstNumber + slot)->GetDisplayMode() == 1; };
    ZVLobbyRefreshRows(lobby);
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));

    char pattern[] = "/tmp/lobby-number-XXXXXX";
    // mkdtemp writes the folder's real name into the array, which is why pattern is an array and
    // why it can be removed by the same name at the end.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("CORVANE_REGISTRY_DIR", pattern, 1);
    ZVGameSpySettings settings;
    settings.ignoreListKey = "Software\\Test\\Lobby Number Ignorees";
    // The returned access ends with this statement, but the service goes on existing until
    // Destroy. The refresh below relies on that.
    ASSERT_TRUE(ZVGameSpy::Create(settings));
    ZVLobbyRefreshRows(lobby);
    const bool expected[] = {true, true, false, false, false};
    for (unsigned long slot = 0; slot < 5; ++slot) EXPECT_EQ(shown(slot), expected[slot]) << slot;
    EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyFirstNumber + 0)), "31");
    EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyFirstNumber + 1)), "4711");
    // A number that arrives is drawn by its kind (8) alone.
    ZVRegisterLobbyHandlers(*ui);
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[1].mSessionValue = 12;
    }
    ui->Post(kzvuiLobbyRefreshSlot, 1, kzvLobbyRefreshNumber);
    Cycles(1);
    EXPECT_EQ(LabelText(lobby->GetControl(kzvLobbyFirstNumber + 1)), "12");
    ZVGameSpy::Destroy();
    // Destroy does not redraw the rows by itself in this test. The refresh hides the numbers again
    // because the service is gone.
    ZVLobbyRefreshRows(lobby);
    EXPECT_FALSE(shown(1));
    unsetenv("CORVANE_REGISTRY_DIR");
    std::filesystem::remove_all(pattern);
}

} // namespace

