#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/shell/ZVDatabaseTable.h"
#include "tools/datakit/DKKit.h"

namespace {

// The behaviour and civilisation tables of the sample data, as the kit
// builds them and the game loads them.
class SampleBehavior : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        DKFiles files;
        std::string error;
        ASSERT_TRUE(DKBuildFiles(std::string(source) + "/data", files, error)) << error;
        Load(26, files.at("db\\dbcpbehavior.dat"));
        Load(52, files.at("DB\\dbcivspecai.dat"));
    }
    void TearDown() override { ZVClearAllTables(); }
    static void Load(int32_t task, const std::vector<uint8_t>& bytes)
    {
        char* block = FSMemoryFile::AllocateBlock(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        FSMemoryFile file(block, bytes.size(), 64, true);
        ASSERT_EQ(ZVGetTable(task)->Load(file), 0) << task;
    }
};

TEST_F(SampleBehavior, TheSampleRowsGiveEveryCivilisationItsParameters)
{
    ZVComputerPlayer player(UWideString("cp"), 2);
    const ZVCPParameters& p = player.GetParameters();
    // Row 14 holds a squared distance, row 48 a range the reader squares.
    EXPECT_EQ(p.mResourceToDropoffMaximumDistance, 20);
    EXPECT_FLOAT_EQ(p.mMaxRetaliationRangeSquared, 400.0f);
    EXPECT_EQ(p.mAttackDelayOverallMinimum, 10);
    EXPECT_EQ(p.mAllyTimerHard, 5 * 60000);
    EXPECT_FLOAT_EQ(p.mSpendingUpdateInterval, 30.0f);
    EXPECT_EQ(p.mSpendingAllowedDecisions, 2);
    EXPECT_EQ(p.mSpecialUnitInformation[13].mRoundedValue, 2);
    EXPECT_EQ(p.mTargetBarracksCount, 1);
    EXPECT_EQ(p.mResourceBonus, 50);
    // Civilisation 4 doubles the bonus; 5 keeps two barracks at most and at
    // least, 9 shares 5's column; the others keep the table's values.
    struct Case {
        int32_t civilization, bonus, barracks, maximumBarracks;
    };
    for (const Case c : {Case{0, 50, 1, 3}, Case{3, 50, 1, 3}, Case{4, 100, 1, 3}, Case{5, 50, 2, 2},
                         Case{9, 50, 2, 2}, Case{11, 50, 1, 3}}) {
        player.SetUpParameters(c.civilization);
        EXPECT_EQ(p.mResourceBonus, c.bonus) << c.civilization;
        EXPECT_EQ(p.mTargetBarracksCount, c.barracks) << c.civilization;
        EXPECT_EQ(p.mMaximumBarracksCount, c.maximumBarracks) << c.civilization;
    }
}

} // namespace
