// The texts the computer players speak with, in the string table the
// program folder holds: the resignation question, the chat lines' prefix,
// the places the alarms name, each civilisation's chat lines and every
// wording of the alarms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPlayerInteractionManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/pathing/ZVAIArea.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kCivilisationTable = 39;

class ComputerPlayerTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(dir, nullptr);
        mFolder = dir;
        ASSERT_TRUE(fs::exists(mFolder / "Language.str")) << "the program folder is not staged (the program target)";
        mStrings = std::make_unique<UResourceFile>(FSFileSpec(UWideString((mFolder / "Language.dll").c_str())));
        // The sample's civilisations, as the game loads them.
        std::ifstream in(mFolder / "data" / "db" / "dbtessalinecivtable.dat", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        char* block = FSMemoryFile::AllocateBlock(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        FSMemoryFile file(block, bytes.size(), 64, true);
        ASSERT_EQ(ZVGetTable(kCivilisationTable)->Load(file), 0);
        for (size_t i = 0; i < ZVTessalineCivilizationTable::GetCount(); ++i) {
            ZVCivilizationChoice choice;
            ASSERT_TRUE(ZVTessalineCivilizationTable::GetByIndex(i, choice));
            mCivilisations.insert(choice.mCivilization);
        }
        ASSERT_GE(mCivilisations.size(), 2u);
    }
    void TearDown() override { ZVClearAllTables(); }

    // The text of the id; empty when the table lacks it.
    std::string Text(uint32_t id) const
    {
        UWideString text;
        if (mStrings->GetString(long(id), text) != 0) return std::string();
        return static_cast<const char*>(text);
    }

    fs::path mFolder;
    std::unique_ptr<UResourceFile> mStrings;
    std::set<int32_t> mCivilisations;
};

TEST_F(ComputerPlayerTexts, TheResignationQuestionsNameThePlayerOnce)
{
    for (const int32_t id : {kzvcpResignationQuestionString, kzvcpLastResignationQuestionString}) {
        SCOPED_TRACE(id);
        const std::string text = Text(uint32_t(id));
        ASSERT_FALSE(text.empty());
        const size_t at = text.find("%s");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find('%', at + 2), std::string::npos) << text;
    }
    EXPECT_NE(Text(uint32_t(kzvcpResignationQuestionString)), Text(uint32_t(kzvcpLastResignationQuestionString)));
}

// Every id the computer players' voice names: the prefix, the place of each
// region kind (and of none), every chat line for each of the sample's
// civilisations and all ten wordings of each alarm.
TEST_F(ComputerPlayerTexts, EveryTextOfTheVoiceIsInTheTable)
{
    std::vector<uint32_t> ids = {kzvcpChatPrefixString};
    for (uint32_t kind = 0; kind <= kzvAreaPathArea; ++kind) ids.push_back(kzvcpPlaceString + kind);
    for (const uint32_t base : {kzvcpWonderAttackString, kzvcpSupportAttackString, kzvcpLandResponseString,
                                kzvcpAirResponseString, kzvcpSeaResponseString, kzvcpNoResponseString,
                                kzvcpAnnouncedAttackString})
        for (const int32_t civilisation : mCivilisations) ids.push_back(base + uint32_t(civilisation));
    for (const uint32_t base : kzvcpAlarmStrings)
        for (uint32_t wording = 0; wording < kzvcpAlarmWordings; ++wording) ids.push_back(base + wording);
    for (const uint32_t id : ids) {
        const std::string text = Text(id);
        EXPECT_FALSE(text.empty()) << id;
        // A chat line is shown as it stands: nothing in it is a format.
        EXPECT_EQ(text.find('%'), std::string::npos) << id << ": " << text;
    }
    // The ranges of the wordings and of the civilisations' lines stay apart.
    std::set<uint32_t> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size());
}

} // namespace
