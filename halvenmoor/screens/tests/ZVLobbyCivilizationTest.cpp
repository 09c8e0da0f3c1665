// The lobby rows' civilisation: the list offers the starting epoch's
// civilisations with the slot's chosen, a choice is sent and kept, and from
// epoch 10 every player row names civilisation record 0.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbySlots.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"

namespace {

// The fixture writes to state that outlives a test: the global options, table 39 and the lobby
// services. TearDown therefore has to put back or clear whatever SetUp changes.
class LobbyCivilizationTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // Record 0 (any epoch), then three civilisations of the epochs 5-9,
        // 5-9 and 8-9; their names are the texts of the string table.
        Start(Texts({31717, 40000, 40001, 40002, 40003}));
        std::vector<ZVTableRecord> rows;
        // A record's number is its position in rows, and mCivilization and the sent value use that
        // number. The order of the add calls below therefore matters: 40000 must stay first to be
        // record 0.
        auto add = [&](int32_t name, int32_t first, int32_t last) {
            ZVTableRecord r(ZVFindTableInfo(39)->mLayout);
            r.SetInt(208, name);
            r.SetInt(212, first);
            r.SetInt(216, last);
            rows.push_back(r);
        };
        add(40000, 5, 10);
        add(40001, 5, 9);
        add(40002, 5, 9);
        add(40003, 8, 9);
        ZVGetTable(39)->Assign(rows);
        // The copy is taken before the first change, so TearDown can restore the options exactly.
        saved = gGameOptions;
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            for (auto& r : gGameOptions.mPlayerOptions) r = ZVPlayerOptions();
            gGameOptions.mGameKind = 0;
            gGameOptions.mStartingEpoch = 6;
            gGameOptions.mPlayerOptions[0].mPlayerType = 1;
            gGameOptions.mPlayerOptions[0].mLocalFlag = 1;
            gGameOptions.mPlayerOptions[0].mCivilization = 2;
            gGameOptions.mPlayerOptions[1].mPlayerType = 0;
            gGameOptions.mPlayerOptions[1].mCivilization = 3; // not offered at epoch 6
        }
        // Messages are only recorded, not run, so an option that changes in a test was written by
        // the lobby's own code. The function captures this fixture, so it must be replaced before
        // the fixture goes.
        ZVGetLobbyServices().sendGuaranteed = [this](const ZVMessage& m) {
            if (auto* info = dynamic_cast<const ZVMPlayerInformation*>(&m))
                sent.push_back({info->mItemID, info->mSlot, info->mValue});
        };
        lobby = AddForm(kzvFormLobby, 280);
        // Lists and labels are pushed in slot order, so lists[slot] and labels[slot] belong to the
        // same row.
        for (unsigned long slot : {0ul, 1ul}) {
            lists.push_back(Put(lobby, 0, new UILBString(kzvLobbyFirstCivilisationList + slot, none, &style, false,
                                                         GERectangle(0L, 0L, 50L, 50L), lobby,
                                                         kzvLobbyFirstCivilisationList + slot, 0, 0, 1)));
            labels.push_back(AddLabel(lobby, kzvLobbyFirstCivilisationLabel + slot));
        }
        manager->Push(lobby, false);
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        ZVGetLobbyServices() = ZVLobbyServices();
        ZVClearAllTables();
        ScreenFixture::TearDown();
    }
    void Show()
    {
        // The read hold lasts over both rows. Tests that change the options end their write hold
        // before calling this.
        ZVReadHold hold(gGameOptions.GetLock());
        for (uint32_t slot : {0u, 1u}) ZVLobbyShowCivilization(lobby, slot);
    }
    std::vector<std::string> Lines(UILBString* list)
    {
        std::vector<UWideString> data;
        list->GetDataArray(data);
        std::vector<std::string> out;
        for (const UWideString& line : data) out.emplace_back(static_cast<const char*>(line));
        return out;
    }
    static unsigned long Selected(UILBString* list)
    {
        // 99 lies past the end of these lists of at most three lines, so a failed read can't pass
        // for a real selection.
        unsigned long line = 99;
        return list->GetCurrentSelection(line) == 0 ? line : 99;
    }

    struct Sent {
        uint32_t item, slot, value;
        bool operator==(const Sent&) const = default;
    };
    ZVGameOptions saved;
    UIStyledText style;
    std::vector<UWideString> none;
    UIForm* lobby = nullptr;
    std::vector<UILBString*> lists;
    std::vector<UITextLabel*> labels;
    std::vector<Sent> sent;
};

TEST_F(LobbyCivilizationTest, TheListOffersTheEpochsCivilisationsWithTheSlotsChosen)
{
    Show();
    const std::vector<std::string> epochSix = {"text 40000", "text 40001", "text 40002"};
    EXPECT_EQ(Lines(lists[0]), epochSix);
    EXPECT_EQ(Selected(lists[0]), 2u);
    EXPECT_EQ(LabelText(labels[0]), "text 40002");
    // The slot's civilisation is not offered: entry 0 and the unknown text.
    EXPECT_EQ(Selected(lists[1]), 0u);
    EXPECT_EQ(LabelText(labels[1]), "text 31717");
    EXPECT_TRUE(sent.empty()) << "showing sends nothing";
}

TEST_F(LobbyCivilizationTest, AChoiceIsSentAndKeptAtOnce)
{
    // This binds the selection events, so it must run before the loop fetches them.
    ZVLobbyApplyRoles(lobby, true);
    Show();
    for (uint32_t slot : {0u, 1u}) {
        UILBString* list = lists[slot];
        ASSERT_NE(list->GetTriggerEvent(kzvTriggerSelectionChanged), nullptr);
        list->ChangeSelectionIndex(1, false, false);
        list->GetTriggerEvent(kzvTriggerSelectionChanged)->ProcessEvent(lobby, list);
        EXPECT_EQ(sent.back(), (Sent{7, slot, 1}));
        EXPECT_EQ(gGameOptions.mPlayerOptions[slot].mCivilization, 1u);
        EXPECT_EQ(LabelText(labels[slot]), "text 40001");
    }
    // Another human's row is not the host's to choose for.
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[1].mPlayerType = 1;
    }
    // The loop's two messages must go first, or the empty check below would fail. The event bound
    // while slot 1 was a computer is still in place, so the refusal happens when it runs.
    sent.clear();
    lists[1]->ChangeSelectionIndex(2, false, false);
    lists[1]->GetTriggerEvent(kzvTriggerSelectionChanged)->ProcessEvent(lobby, lists[1]);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(gGameOptions.mPlayerOptions[1].mCivilization, 1u);
    // A client binds only its own row's list.
    lists[1]->SetTriggerEvent(kzvTriggerSelectionChanged, nullptr);
    // The host's event was removed just above, so one found below could only come from this call.
    ZVLobbyApplyRoles(lobby, false);
    EXPECT_EQ(lists[1]->GetTriggerEvent(kzvTriggerSelectionChanged), nullptr);
}

TEST_F(LobbyCivilizationTest, FromEpochTenEveryPlayerRowNamesRecordZero)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mStartingEpoch = 10;
    }
    Show();
    // The slots hold civilisations 2 and 3, but both rows show record 0's name.
    EXPECT_EQ(LabelText(labels[0]), "text 40000");
    EXPECT_EQ(LabelText(labels[1]), "text 40000");
    // Record 0's range includes epoch 10, yet even it is not offered.
    EXPECT_TRUE(Lines(lists[0]).empty());
}

} // namespace
