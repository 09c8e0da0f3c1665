// What the file screens tell of a saved game: the header's options as lines
// of text, in the load screen's coloured form and the plain message's,
// shown when a file is picked; nothing picked or a header that cannot be
// read shows no information.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ScreenFixture.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

// The options of a saved game: a random map of size 2, the second variant,
// epochs 6 to 9, difficulty 4, speed 2, cheats on; a computer, two humans
// and an open record.
ZVGameOptions Saved()
{
    ZVGameOptions o;
    o.mGameKind = 2;
    o.mMapType = UWideString("Highlands/2");
    o.mMapTypeStringID = 0;
    o.mMapSize = 2;
    o.mGameVariant = 1;
    o.mStartingEpoch = 6;
    o.mEndingEpoch = 9;
    o.mDifficultySlider = 4;
    o.mGameSpeed = 2;
    o.mCheatCodes = true;
    for (ZVPlayerOptions& record : o.mPlayerOptions) record.mPlayerType = 4;
    o.mPlayerOptions[0].mPlayerType = 1;
    o.mPlayerOptions[0].mPlayerName = UWideString("Anna");
    o.mPlayerOptions[1].mPlayerType = 0;
    o.mPlayerOptions[2].mPlayerType = 3;
    o.mPlayerOptions[2].mPlayerName = UWideString("Open");
    o.mPlayerOptions[3].mPlayerType = 2;
    o.mPlayerOptions[3].mPlayerName = UWideString("Bo/b");
    return o;
}

class SavedGameInfoTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({10080, 29702, 30151, 30154, 30244, 30657, 31002, 32753, 34001, 34002, 34003, 34004, 34005, 34006,
                     34007, 34008, 34009, 34010, 34011, 34012, 31099}));
        // Two game variants, named by strings 31002 and (absent) 31003.
        std::vector<ZVTableRecord> variants(2, ZVTableRecord(ZVFindTableInfo(31)->mLayout));
        variants[0].SetInt(220, 31003);
        variants[1].SetInt(220, 31002);
        ZVGetTable(31)->Assign(variants);
        files["Saved Games\\anna.zvs"] = Saved();
        ZVSaveServices& s = ZVGetSaveServices();
        s.readGameOptions = [this](const UWideString& folder, const UWideString& file, ZVGameOptions& options) {
            ++reads;
            auto found = files.find(std::string(static_cast<const char*>(folder)) + static_cast<const char*>(file));
            if (found == files.end()) return false;
            options = found->second;
            return true;
        };
        screen = AddForm(13, 10);
        list = Put(screen, kzvSaveFileList,
                   new UILBString(kzvSaveFileList, none, &style, false, GERectangle(0L, 0L, 100L, 100L), screen,
                                  kzvSaveFileList, 0, 0, 1));
        box = AddLabel(screen, 8);
        list->AppendLine(UWideString("anna"));
        list->AppendLine(UWideString("unreadable"));
    }
    void TearDown() override
    {
        ZVGetSaveServices() = ZVSaveServices();
        ZVClearAllTables();
        ScreenFixture::TearDown();
    }
    void Pick(unsigned long line) { list->ChangeSelectionIndex(line, false, false); }

    UIStyledText style;
    std::vector<UWideString> none;
    std::map<std::string, ZVGameOptions> files;
    int reads = 0;
    UIForm* screen = nullptr;
    UILBString* list = nullptr;
    UITextLabel* box = nullptr;
};

TEST_F(SavedGameInfoTest, TheLoadScreensLinesColourEachValueAndNameEachPlayerLiterally)
{
    const std::string expected = "text 34001/co37#Highlands//2/fd\n"
                                 "text 34002/co37#text 29702/fd\n"
                                 "text 34003/co37#text 31002/fd\n"
                                 "text 34004/co37#text 30151/fd\n"
                                 "text 34005/co37#text 30154/fd\n"
                                 "text 34006/co37#text 32753/fd\n"
                                 "text 34007/co37#text 30657/fd\n"
                                 "text 34012/co37#text 34008/fd\n\n"
                                 "text 34010\n"
                                 "/co37#Anna/fd\n"
                                 "/co37#text 34011/fd\n"
                                 "/co37#Bo//b/fd\n";
    EXPECT_EQ(std::string(ZVSavedGameInformation(Saved(), true, false)), expected);
}

TEST_F(SavedGameInfoTest, ThePlainLinesLeaveOutEpochsCheatsAndPlayersInTheEditor)
{
    ZVGameOptions o = Saved();
    o.mCheatCodes = false;
    o.mMapTypeStringID = 31099;
    o.mDifficultySlider = 0; // not 1 to 10: no value
    o.mGameSpeed = 4;        // no such speed: no value
    o.mGameKind = 1;         // a scenario keeps its map type in the plain form
    EXPECT_EQ(std::string(ZVSavedGameInformation(o, false, false)),
              "text 34001text 31099\ntext 34002text 29702\ntext 34003text 31002\ntext 34004text 30151\n"
              "text 34005text 30154\ntext 34006\ntext 34007\ntext 34012text 34009\n\ntext 34010\n"
              "Anna\ntext 34011\nBo//b\n");
    EXPECT_EQ(std::string(ZVSavedGameInformation(o, false, true)),
              "text 34001text 31099\ntext 34002text 29702\ntext 34003text 31002\ntext 34006\ntext 34007\n");
    // On the load screen a scenario or a campaign's game names no map type.
    for (int32_t kind : {1, 3}) {
        o.mGameKind = kind;
        const std::string text = static_cast<const char*>(ZVSavedGameInformation(o, true, false));
        EXPECT_EQ(text.substr(0, text.find('\n')), "text 34001/co37#text 30244/fd") << kind;
    }
}

TEST_F(SavedGameInfoTest, PickingAFileFillsTheLoadScreensBoxAndNothingPickedLeavesIt)
{
    ZVUIESPLEGetInfo info(".zvs", "Saved Games\\", screen);
    // Nothing picked (an empty list): nothing read, nothing shown.
    list->DeleteAllEntries();
    EXPECT_EQ(info.ProcessEvent(screen, nullptr), 0);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(LabelText(box), "");
    list->AppendLine(UWideString("anna"));
    list->AppendLine(UWideString("unreadable"));
    Pick(0);
    EXPECT_EQ(info.ProcessEvent(screen, nullptr), 0);
    EXPECT_EQ(LabelText(box), std::string(ZVSavedGameInformation(Saved(), true, false)));
    // A header that cannot be read leaves the box as it was, without a message.
    Pick(1);
    EXPECT_EQ(info.ProcessEvent(screen, nullptr), 0);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(LabelText(box), std::string(ZVSavedGameInformation(Saved(), true, false)));
    EXPECT_EQ(dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()), nullptr);
}

TEST_F(SavedGameInfoTest, ThePlainInformationIsAMessageAndNothingPickedSaysSo)
{
    manager->Push(screen, false);
    ZVUIESLEGetInfo info(".zvs", "Saved Games\\", screen);
    list->DeleteAllEntries();
    EXPECT_EQ(info.ProcessEvent(screen, nullptr), 0);
    Cycles(2);
    auto* message = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(LabelText(message->GetMessageLabel()), "text 10080");
    EXPECT_EQ(reads, 0);
    message->GetOkButton()->ButtonUp();
    Cycles(3);
    ASSERT_EQ(manager->GetCurrentForm(), screen);
    list->AppendLine(UWideString("anna"));
    Pick(0);
    EXPECT_EQ(info.ProcessEvent(screen, nullptr), 0);
    Cycles(2);
    message = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(LabelText(message->GetMessageLabel()), std::string(ZVSavedGameInformation(Saved(), false, false)));
    message->GetOkButton()->ButtonUp();
    Cycles(3);
}

// The file screens' rows: the load screen's list shows the information of
// the file picked; ids 258 and 259 make the load screen's information.
TEST_F(SavedGameInfoTest, TheLoadScreensListAndItsRowsGiveTheInformation)
{
    for (unsigned long id : {258ul, 259ul}) {
        UIEvent* event = manager->CreateControlEvent(screen, id);
        ASSERT_NE(event, nullptr) << id;
        EXPECT_NE(dynamic_cast<ZVUIESPLEGetInfo*>(event), nullptr) << id;
        event->Dereference();
    }
    ZVGetSaveServices().listFiles = [](const UWideString&, const UWideString&) {
        return std::vector<UWideString>{UWideString("anna"), UWideString("unreadable")};
    };
    ZVUIESPLEOpen open;
    EXPECT_EQ(open.ProcessEvent(screen, nullptr), 0);
    Pick(0);
    list->FireTriggerEvent(kzvTriggerSelectionChanged);
    Cycles(2);
    EXPECT_EQ(LabelText(box), std::string(ZVSavedGameInformation(Saved(), true, false)));
}

} // namespace
