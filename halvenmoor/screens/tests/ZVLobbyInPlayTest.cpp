// The lobby as it is played: its rows and options panel made of the kinds
// the tables give them (drop-down boxes, a two-click colour button, labels
// and check boxes). A change goes out as its message; when the message runs
// (as every machine runs it) the lobby is told and its controls show it.
#include <gtest/gtest.h>

#include <variant>

#include "ScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVLobbyLists.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/screens/ZVUILobbySlots.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVPlayWiring.h"

namespace {

struct Info {
    uint32_t item, slot, value;
    bool operator==(const Info&) const = default;
};
struct Option {
    uint32_t id, value;
    bool operator==(const Option&) const = default;
};
using Sent = std::variant<Info, Option>;

class LobbyInPlayTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({7211, 7212, 29700, 29701, 29702, 29703, 29704, 30150, 30151, 30152, 30153, 30154, 30159, 30240,
                     30241, 30242, 30250, 30656, 30657, 31254, 31713, 31258, 31259, 31260, 31717, 40000, 40001, 40002}));
        // Civilisation record 0 (every epoch) and two of the epochs 5 to 9.
        std::vector<ZVTableRecord> civilisations;
        for (int32_t name : {40000, 40001, 40002}) {
            ZVTableRecord r(ZVFindTableInfo(39)->mLayout);
            r.SetInt(208, name);
            r.SetInt(212, 5);
            r.SetInt(216, name == 40000 ? 10 : 9);
            civilisations.push_back(r);
        }
        ZVGetTable(39)->Assign(civilisations);
        // Eight colours, colour c's red c / 10.
        std::vector<ZVTableRecord> colours;
        for (int c = 0; c < 8; ++c) {
            ZVTableRecord r(ZVFindTableInfo(10)->mLayout);
            r.SetFloat(108, static_cast<float>(c) / 10.0f);
            colours.push_back(r);
        }
        ZVGetTable(10)->Assign(colours);
        saved = gGameOptions;
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            for (auto& r : gGameOptions.mPlayerOptions) r = ZVPlayerOptions();
            auto& slots = gGameOptions.mPlayerOptions;
            slots[0].mPlayerType = 1;
            slots[0].mPlayerName = "Host";
            slots[0].mLocalFlag = 1;
            slots[1].mPlayerType = 0;
            slots[1].mColor = 1;
            slots[2].mPlayerType = 1;
            slots[2].mPlayerName = "Guest";
            slots[2].mColor = 2;
            for (size_t i = 0; i < 3; ++i) slots[i].mCivilization = 1;
            gGameOptions.mMultiplayer = true;
            gGameOptions.mGameKind = 0;
            gGameOptions.mMapSize = 1;
            gGameOptions.mStartingEpoch = 6;
            gGameOptions.mEndingEpoch = 8;
            gGameOptions.mGameSpeed = 1;
            gGameOptions.mRevealMap = false;
        }
        ZVGetLobbyServices().isHost = [this] { return host; };
        ZVGetLobbyServices().sendGuaranteed = [this](const ZVMessage& m) {
            if (auto* i = dynamic_cast<const ZVMPlayerInformation*>(&m)) sent.emplace_back(Info{i->mItemID, i->mSlot, i->mValue});
            if (auto* o = dynamic_cast<const ZVMGameOptions*>(&m)) sent.emplace_back(Option{o->mOptionID, o->mValue});
        };
        ZVRegisterLobbyHandlers(*ui);
        lobby = AddForm(kzvFormLobby, 280);
        for (unsigned long slot = 0; slot < 3; ++slot) {
            Combo(kzvLobbyFirstTypeList + slot);
            AddLabel(lobby, kzvLobbyFirstTypeLabel + slot);
            Combo(kzvLobbyFirstTeamList + slot);
            AddLabel(lobby, kzvLobbyFirstTeamLabel + slot);
            Put(lobby, 0, new UIDualButton(kzvLobbyFirstColour + slot, nullptr, nullptr, nullptr, GERectangle(0L, 0L, 20L, 20L),
                                           lobby, kzvLobbyFirstColour + slot, 0, 0));
            AddLabel(lobby, kzvLobbyFirstSwatch + slot);
            Combo(kzvLobbyFirstCivilisationList + slot);
            AddLabel(lobby, kzvLobbyFirstCivilisationLabel + slot);
        }
        for (auto [list, label] : {std::pair{kzvLobbyMapSizeList, kzvLobbyMapSizeLabel},
                                   std::pair{kzvLobbyStartingEpochList, kzvLobbyStartingEpochLabel},
                                   std::pair{kzvLobbyEndingEpochList, kzvLobbyEndingEpochLabel},
                                   std::pair{kzvLobbyGameSpeedList, kzvLobbyGameSpeedLabel}}) {
            Combo(list);
            AddLabel(lobby, label);
        }
        Put(lobby, 0, new UICheckBox(kzvLobbyRevealBox, GERectangle(0L, 0L, 10L, 10L), lobby, kzvLobbyRevealBox, 0, 0, false, 0));
        manager->Push(lobby, false);
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        ZVGetLobbyServices() = ZVLobbyServices();
        ZVLobbyStopCountdown();
        ZVClearAllTables();
        ScreenFixture::TearDown();
    }
    UIComboBox* Combo(unsigned long index)
    {
        std::vector<UWideString> none;
        return Put(lobby, 0, new UIComboBox(index, 1, none, &style, GERectangle(0L, 0L, 50L, 10L), 30, lobby, index, 0, 0, 0, 0));
    }
    void Open(ZVUIELEActivate::Role role)
    {
        host = role != ZVUIELEActivate::kClient;
        UIEvent* open = new ZVUIELEActivate(role);
        open->ProcessEvent(lobby, nullptr);
        open->Dereference();
    }
    UIControl* At(unsigned long index) { return lobby->GetControl(index); }
    UIComboBox* ComboAt(unsigned long index) { return dynamic_cast<UIComboBox*>(At(index)); }
    bool Shown(unsigned long index) { return At(index)->GetDisplayMode() == 1; }
    static unsigned long Selected(UIControl* list)
    {
        unsigned long line = 99;
        return ZVLobbyListSelection(list, line) ? line : 99;
    }
    // The controls' events run as the interface updates.
    void Act() { Cycles(1); }
    // Every message sent so far runs as on every machine; the lobby then
    // hears of it through the interface's messages.
    void RunSent()
    {
        Cycles(1);
        std::vector<Sent> pending;
        pending.swap(sent);
        for (const Sent& s : pending) {
            if (auto* i = std::get_if<Info>(&s)) {
                ZVMPlayerInformation m(i->value, i->item, 0.0f, i->slot);
                ZVExecutePreGameInput(m);
            } else {
                const auto& o = std::get<Option>(s);
                ZVMGameOptions m(o.id, o.value);
                ZVExecutePreGameInput(m);
            }
        }
        Cycles(2);
    }

    ZVGameOptions saved;
    UIStyledText style;
    UIForm* lobby = nullptr;
    bool host = true;
    std::vector<Sent> sent;
};

TEST_F(LobbyInPlayTest, TheHostsRowsAndPanelAreEditableWhereTheyAreHis)
{
    Open(ZVUIELEActivate::kHost);
    // The own row: team, colour and civilisation to change; its type label
    // only for another machine's list. A computer's team and civilisation
    // are the host's, its colour no one's; another human's row shows labels.
    for (unsigned long first : {kzvLobbyFirstTeamList, kzvLobbyFirstColour, kzvLobbyFirstCivilisationList})
        EXPECT_TRUE(Shown(first + 0)) << first;
    EXPECT_TRUE(Shown(kzvLobbyFirstTeamList + 1));
    EXPECT_TRUE(Shown(kzvLobbyFirstCivilisationList + 1));
    EXPECT_FALSE(Shown(kzvLobbyFirstColour + 1));
    EXPECT_FALSE(Shown(kzvLobbyFirstSwatch + 1));
    EXPECT_TRUE(Shown(kzvLobbyFirstTeamLabel + 2));
    EXPECT_TRUE(Shown(kzvLobbyFirstSwatch + 2));
    EXPECT_FALSE(Shown(kzvLobbyFirstTeamList + 2));
    // The host chooses the other rows' types: open, computer, closed after
    // the guest's name.
    EXPECT_TRUE(Shown(kzvLobbyFirstTypeList + 2));
    EXPECT_EQ(ZVLobbyListCount(At(kzvLobbyFirstTypeList + 2)), 4u);
    EXPECT_EQ(static_cast<const char*>(ZVLobbyListText(At(kzvLobbyFirstTypeList + 2), 0)), std::string("Guest"));
    EXPECT_EQ(Selected(At(kzvLobbyFirstTypeList + 2)), 0u);
    EXPECT_EQ(Selected(At(kzvLobbyFirstTypeList + 1)), 1u); // computer
    // The panel: the held values selected, the lists shown.
    EXPECT_EQ(Selected(At(kzvLobbyMapSizeList)), 1u);
    EXPECT_EQ(Selected(At(kzvLobbyStartingEpochList)), 1u);
    EXPECT_EQ(ZVLobbyListCount(At(kzvLobbyEndingEpochList)), 4u); // epochs 6 to 9
    EXPECT_EQ(Selected(At(kzvLobbyEndingEpochList)), 2u);
    EXPECT_EQ(ZVLobbyListCount(At(kzvLobbyFirstTeamList + 0)), 6u);
    for (unsigned long list : {kzvLobbyMapSizeList, kzvLobbyStartingEpochList, kzvLobbyGameSpeedList})
        EXPECT_TRUE(Shown(list)) << list;
    EXPECT_FALSE(Shown(kzvLobbyMapSizeLabel));
    EXPECT_TRUE(dynamic_cast<UICheckBox*>(At(kzvLobbyRevealBox))->GetEnabled());
    EXPECT_TRUE(sent.empty()) << "showing the lobby sends nothing";
}

TEST_F(LobbyInPlayTest, ARowsTeamColourAndCivilisationGoOutAndComeBackShown)
{
    Open(ZVUIELEActivate::kHost);
    ComboAt(kzvLobbyFirstTeamList + 0)->SetCurrentSelection(3);
    At(kzvLobbyFirstColour + 0)->FireTriggerEvent(kzvTriggerReleased);
    ComboAt(kzvLobbyFirstCivilisationList + 0)->SetCurrentSelection(2);
    ComboAt(kzvLobbyFirstTeamList + 1)->SetCurrentSelection(4); // the computer's
    Act();
    EXPECT_EQ(sent, (std::vector<Sent>{Info{3, 0, 3}, Info{2, 0, 1}, Info{7, 0, 2}, Info{3, 1, 4}}));
    EXPECT_EQ(LabelText(At(kzvLobbyFirstCivilisationLabel + 0)), "text 40002");
    RunSent();
    EXPECT_TRUE(sent.empty()) << "the refreshes send nothing again";
    EXPECT_EQ(gGameOptions.mPlayerOptions[0].mTeam, 3u);
    EXPECT_EQ(gGameOptions.mPlayerOptions[0].mColor, 1u);
    EXPECT_EQ(gGameOptions.mPlayerOptions[0].mCivilization, 2u);
    EXPECT_EQ(LabelText(At(kzvLobbyFirstTeamLabel + 0)), "3");
    EXPECT_EQ(Selected(At(kzvLobbyFirstTeamList + 0)), 3u);
    EXPECT_EQ(LabelText(At(kzvLobbyFirstTeamLabel + 1)), "4");
    GEColor colour;
    At(kzvLobbyFirstColour + 0)->GetBgColor(colour);
    EXPECT_FLOAT_EQ(colour.GetRed(), 0.1f);
    At(kzvLobbyFirstSwatch + 0)->GetBgColor(colour);
    EXPECT_FLOAT_EQ(colour.GetRed(), 0.1f);
    EXPECT_EQ(Selected(At(kzvLobbyFirstCivilisationList + 0)), 2u);
    // The right click goes back from the colour shown.
    At(kzvLobbyFirstColour + 0)->FireTriggerEvent(kzvTriggerRightReleased);
    Act();
    EXPECT_EQ(sent, (std::vector<Sent>{Info{2, 0, 0}}));
}

TEST_F(LobbyInPlayTest, AnOptionGoesOutAndThePanelShowsItWhenItRuns)
{
    Open(ZVUIELEActivate::kHost);
    ComboAt(kzvLobbyMapSizeList)->SetCurrentSelection(3);
    Act();
    EXPECT_EQ(sent, (std::vector<Sent>{Option{1, 3}}));
    RunSent();
    EXPECT_EQ(gGameOptions.mMapSize, 3);
    EXPECT_EQ(LabelText(At(kzvLobbyMapSizeLabel)), "text 29703");
    EXPECT_EQ(Selected(At(kzvLobbyMapSizeList)), 3u);
    // A start after the end takes the end along; the ending list then holds
    // the epochs from the start on.
    ComboAt(kzvLobbyStartingEpochList)->SetCurrentSelection(4);
    Act();
    EXPECT_EQ(sent, (std::vector<Sent>{Option{4, 9}, Option{5, 9}}));
    RunSent();
    EXPECT_EQ(gGameOptions.mEndingEpoch, 9);
    EXPECT_EQ(ZVLobbyListCount(At(kzvLobbyEndingEpochList)), 1u);
    EXPECT_EQ(Selected(At(kzvLobbyEndingEpochList)), 0u);
    EXPECT_EQ(LabelText(At(kzvLobbyEndingEpochLabel)), "text 30154");
    // Epoch 10: every end again, and no civilisation to choose.
    ComboAt(kzvLobbyStartingEpochList)->SetCurrentSelection(5);
    RunSent();
    EXPECT_EQ(ZVLobbyListCount(At(kzvLobbyEndingEpochList)), 5u);
    EXPECT_FALSE(Shown(kzvLobbyFirstCivilisationList + 0));
    EXPECT_EQ(LabelText(At(kzvLobbyFirstCivilisationLabel + 0)), "text 40000");
    // A box: sent, shown at once, and the same again when it runs.
    auto* reveal = dynamic_cast<UICheckBox*>(At(kzvLobbyRevealBox));
    reveal->SetCheckedWithoutEventTrigger(true);
    reveal->FireTriggerEvent(kzvTriggerChecked);
    Act();
    EXPECT_EQ(sent, (std::vector<Sent>{Option{13, 1}}));
    RunSent();
    EXPECT_TRUE(gGameOptions.mRevealMap);
    EXPECT_TRUE(reveal->GetIsChecked());
    EXPECT_TRUE(sent.empty());
}

TEST_F(LobbyInPlayTest, AClientSeesThePanelAsLabelsAndChangesOnlyItsRow)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[0].mLocalFlag = 0;
        gGameOptions.mPlayerOptions[2].mLocalFlag = 1;
    }
    Open(ZVUIELEActivate::kClient);
    for (auto [list, label] : {std::pair{kzvLobbyMapSizeList, kzvLobbyMapSizeLabel},
                               std::pair{kzvLobbyStartingEpochList, kzvLobbyStartingEpochLabel},
                               std::pair{kzvLobbyGameSpeedList, kzvLobbyGameSpeedLabel}}) {
        EXPECT_FALSE(Shown(list)) << list;
        EXPECT_TRUE(Shown(label)) << label;
    }
    EXPECT_EQ(LabelText(At(kzvLobbyMapSizeLabel)), "text 29701");
    EXPECT_FALSE(dynamic_cast<UICheckBox*>(At(kzvLobbyRevealBox))->GetEnabled());
    EXPECT_TRUE(Shown(kzvLobbyFirstTeamList + 2));
    EXPECT_TRUE(Shown(kzvLobbyFirstTeamLabel + 1)); // the host's computer
    EXPECT_FALSE(Shown(kzvLobbyFirstTypeList + 1));
    EXPECT_TRUE(Shown(kzvLobbyFirstTypeList + 2)); // player or observer
    ComboAt(kzvLobbyFirstTeamList + 2)->SetCurrentSelection(2);
    Act();
    EXPECT_EQ(sent, (std::vector<Sent>{Info{3, 2, 2}}));
    // The countdown freezes the client's row.
    ZVLobbyCountdownTick(5, true);
    EXPECT_FALSE(Shown(kzvLobbyFirstTeamList + 2));
    EXPECT_TRUE(Shown(kzvLobbyFirstTeamLabel + 2));
    EXPECT_FALSE(Shown(kzvLobbyFirstTypeList + 2));
}

// A list entry whose text is missing keeps its place (the entries after it
// keep their values): a missing string shows its number, an empty name a dash.
TEST_F(LobbyInPlayTest, AnEntryWithoutTextKeepsItsPlace)
{
    UIControl* list = At(kzvLobbyMapSizeList);
    ZVLobbyListFill(list, {ZVLobbyEntryText(99999), ZVLobbyEntryText(UWideString()), ZVLobbyEntryText(29702)});
    ASSERT_EQ(ZVLobbyListCount(list), 3u);
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyListText(list, 0))), "99999");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyListText(list, 1))), "-");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyListText(list, 2))), "text 29702");
}

// What a row lets this machine change, by its slot's type and owner.
TEST(LobbyRowModes, ByTypeOwnerAndCountdown)
{
    const ZVGameOptions saved = gGameOptions;
    ZVLobbyStopCountdown();
    struct Case {
        uint32_t type;
        bool local;
        int32_t gameType;
        int32_t epoch;
        ZVLobbyRowModes modes;
    };
    constexpr uint32_t E = kzvLobbyRowEditable, L = kzvLobbyRowLabel, N = kzvLobbyRowNothing;
    const Case cases[] = {
        {1, true, 0, 6, {E, E, E, E}},   // the own row
        {1, false, 0, 6, {L, L, E, L}},  // another human
        {0, false, 0, 6, {E, N, L, E}},  // a computer (the host's)
        {0, false, 0, 10, {E, N, L, L}}, // epoch 10: no civilisation to choose
        {1, true, 2, 6, {L, L, E, L}},   // a saved game fixes all but the number
        {2, true, 0, 6, {N, N, N, N}},   // an observer
        {3, false, 0, 6, {N, N, N, N}},  // open
        {4, false, 0, 6, {N, N, N, N}},  // closed
    };
    for (const Case& c : cases) {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions.mPlayerOptions[3] = ZVPlayerOptions();
            gGameOptions.mPlayerOptions[3].mPlayerType = c.type;
            gGameOptions.mPlayerOptions[3].mLocalFlag = c.local ? 1 : 0;
            gGameOptions.mPlayerOptions[0].mKind5Flag = 0;
            gGameOptions.mGameKind = c.gameType;
            gGameOptions.mStartingEpoch = c.epoch;
        }
        ZVReadHold hold(gGameOptions.GetLock());
        EXPECT_EQ(ZVLobbyRowModesOf(3), c.modes) << c.type << " " << c.local << " " << c.gameType << " " << c.epoch;
    }
    ZVWriteHold hold(gGameOptions.GetLock());
    gGameOptions = saved;
}

} // namespace
