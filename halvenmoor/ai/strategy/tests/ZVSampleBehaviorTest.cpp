#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <cstring>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "tools/datakit/DKKit.h"

namespace {

// The behaviour and civilisation tables of the sample data, as the kit
// builds them and the game loads them.
void LoadTable(int32_t task, const std::vector<uint8_t>& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    FSMemoryFile file(block, bytes.size(), 64, true);
    ASSERT_EQ(ZVGetTable(task)->Load(file), 0) << task;
}

class SampleBehavior : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        DKFiles files;
        std::string error;
        ASSERT_TRUE(DKBuildFiles(std::string(source) + "/data", files, error)) << error;
        LoadTable(26, files.at("db\\dbcpbehavior.dat"));
        LoadTable(52, files.at("DB\\dbcivspecai.dat"));
    }
    void TearDown() override { ZVClearAllTables(); }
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

// Every parameter that is compared with a draw from 0 to 1 or multiplies a
// count as a share lies between 0 and 1 for every civilisation: a value
// written as a percentage (30 for 30 %) would make each such draw pass and
// each such share multiply the count it takes a part of.
TEST_F(SampleBehavior, EveryChanceAndShareLiesBetweenZeroAndOne)
{
    ZVComputerPlayer player(UWideString("cp"), 2);
    const ZVCPParameters& p = player.GetParameters();
    for (int32_t civilization = 0; civilization < 12; ++civilization) {
        player.SetUpParameters(civilization);
        const std::pair<const char*, float> shares[] = {
            {"CitizenTargetCountPopLimitPercentage", p.mCitizenTargetCountPopLimitPercentage},
            {"MaxMilitaryUnitsOnDefensePercent", p.mMaxMilitaryUnitsOnDefensePercent},
            {"ChanceDefendingBuildUpTroopsWillBeTownGuard", p.mChanceDefendingBuildUpTroopsWillBeTownGuard},
            {"AttackGroupPercentageToBeRPSUnits", p.mAttackGroupPercentageToBeRPSUnits},
            {"AttackGroupPercentageToBeRPSUnitsOnIslands", p.mAttackGroupPercentageToBeRPSUnitsOnIslands},
            {"AttackGroupUseSpecialRPSUnitsPercentage", p.mAttackGroupUseSpecialRPSUnitsPercentage},
            {"AIUnitChoosingAirUnitsDifferencePercent", p.mAIUnitChoosingAirUnitsDifferencePercent},
            {"AIUnitChoosingSeaUnitsDifferencePercent", p.mAIUnitChoosingSeaUnitsDifferencePercent},
            {"MaxSiegePercentForAttackGroup", p.mMaxSiegePercentForAttackGroup},
            {"GuardAnythingLandPercentChanceForeignContinent", p.mGuardAnythingLandPercentChanceForeignContinent},
            {"GuardChokePointsAirPercentChance", p.mGuardChokePointsAirPercentChance},
            {"GuardChokePointsLandPercentChance", p.mGuardChokePointsLandPercentChance},
            {"GuardCliffLandPercentChance", p.mGuardCliffLandPercentChance},
            {"GuardPlaceholder1AirPercentChance", p.mGuardPlaceholder1AirPercentChance},
            {"GuardPlaceholder1SeaPercentChance", p.mGuardPlaceholder1SeaPercentChance},
            {"GuardPlaceholder2AirPercentChance", p.mGuardPlaceholder2AirPercentChance},
            {"GuardPlaceholder2LandPercentChance", p.mGuardPlaceholder2LandPercentChance},
            {"GuardPlaceholder2SeaPercentChance", p.mGuardPlaceholder2SeaPercentChance},
            {"GuardPlaceholder3AirPercentChance", p.mGuardPlaceholder3AirPercentChance},
            {"GuardPlaceholder3LandPercentChance", p.mGuardPlaceholder3LandPercentChance},
            {"GuardPlaceholder3SeaPercentChance", p.mGuardPlaceholder3SeaPercentChance},
            {"GuardPlaceholder4LandPercentChance", p.mGuardPlaceholder4LandPercentChance},
            {"GuardTownAirPercentChance", p.mGuardTownAirPercentChance},
            {"GuardTownLandPercentChance", p.mGuardTownLandPercentChance},
            {"GuardWaterwayChokePointsSeaPercentChance", p.mGuardWaterwayChokePointsSeaPercentChance},
            // A town's jeopardy runs from 0 to 1: a threshold above 1 would
            // leave every town undefended.
            {"MinimumJeopardyLevelOfTown", p.mMinimumJeopardyLevelOfTown},
        };
        for (const auto& [name, value] : shares) {
            EXPECT_GE(value, 0.0f) << name << ", civilisation " << civilization;
            EXPECT_LE(value, 1.0f) << name << ", civilisation " << civilization;
        }
    }
    // The defence allowance's share and the build-up draw's threshold as the
    // sample gives them.
    EXPECT_FLOAT_EQ(p.mMaxMilitaryUnitsOnDefensePercent, 0.3f);
    EXPECT_FLOAT_EQ(p.mChanceDefendingBuildUpTroopsWillBeTownGuard, 0.3f);
}

// The set-up against an independent model (cp_model.py): its tables, and
// the dump lines it expects for a civilisation column.
std::string Model(const std::string& arguments)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string command = "/usr/bin/python3 '" + std::string(source != nullptr ? source : ".") +
                                "/halvenmoor/ai/strategy/tests/cp_model.py' " + arguments;
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::string Dump(ZVComputerPlayer& player) { return DumpOf(player); }

TEST(ModelBehavior, TheSetUpMatchesTheModelForEveryKindOfConversion)
{
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string table = Model("table"), civilizations = Model("civtable");
    ASSERT_FALSE(table.empty());
    LoadTable(26, std::vector<uint8_t>(table.begin(), table.end()));
    LoadTable(52, std::vector<uint8_t>(civilizations.begin(), civilizations.end()));
    ZVComputerPlayer player(UWideString("cp"), 1);
    for (int32_t column : {0, 3, 5, 6, 9, 11, 12}) {
        player.SetUpParameters(column);
        const std::string dump = Dump(player);
        std::istringstream expected(Model("expect " + std::to_string(column)));
        size_t count = 0;
        for (std::string line; std::getline(expected, line); ++count)
            EXPECT_NE(dump.find(line + "\n"), std::string::npos) << "column " << column << ": " << line;
        EXPECT_EQ(count, 29u);
    }
    ZVClearAllTables();
}


// The slider's reading of three points against numpy's broken line through
// them, every slider from 0 to 10, rising and falling points, in the real and
// the rounded form.
TEST(ModelBehavior, TheSlidersReadTheThreePointsAsNumpysBrokenLine)
{
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-numpy";
    struct Points {
        int32_t easy, medium, hard;
    };
    for (const Points& p : {Points{7, 19, 43}, Points{43, 19, 7}, Points{100, 100, 100}, Points{0, 12, 30}}) {
        SCOPED_TRACE(testing::Message() << p.easy << " " << p.medium << " " << p.hard);
        std::istringstream lines(Model("sliders " + std::to_string(p.easy) + " " + std::to_string(p.medium) + " " +
                                       std::to_string(p.hard)));
        size_t count = 0;
        std::string name;
        int32_t slider = 0, rounded = 0;
        double real = 0.0;
        while (lines >> name >> slider >> real >> rounded) {
            ++count;
            SCOPED_TRACE(testing::Message() << name << " " << slider);
            const bool up = name == "increasing";
            const float e = float(p.easy), m = float(p.medium), h = float(p.hard);
            const float got = up ? ZVComputerPlayer::InterpolateIncreasing(slider, e, m, h)
                                 : ZVComputerPlayer::InterpolateDecreasing(slider, e, m, h);
            EXPECT_NEAR(double(got), real, 1e-4 * std::max(1.0, std::fabs(real)));
            EXPECT_EQ(up ? ZVComputerPlayer::InterpolateIncreasing(slider, p.easy, p.medium, p.hard)
                         : ZVComputerPlayer::InterpolateDecreasing(slider, p.easy, p.medium, p.hard),
                      rounded);
        }
        EXPECT_EQ(count, 22u);
    }
}

// The parameters' checksum is the script's sum of the parameters' own dump
// lines (integers by their words, reals by their bits: the model's values
// where it has them, else the printed ones).
TEST(ModelBehavior, TheParametersChecksumIsTheScriptsSumOfTheirDump)
{
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string table = Model("table"), civilizations = Model("civtable");
    ASSERT_FALSE(table.empty());
    LoadTable(26, std::vector<uint8_t>(table.begin(), table.end()));
    LoadTable(52, std::vector<uint8_t>(civilizations.begin(), civilizations.end()));
    ZVComputerPlayer player(UWideString("cp"), 1);
    const std::string path = "cp_model_parameters.txt";
    for (int32_t column : {0, 5, 6}) {
        SCOPED_TRACE(column);
        player.SetUpParameters(column);
        const std::string dump = PrintedText([&](std::FILE* out) { player.DumpParameters(out); });
        ASSERT_GT(dump.size(), 1000u);
        if (std::FILE* file = std::fopen(path.c_str(), "w")) {
            std::fwrite(dump.data(), 1, dump.size(), file);
            std::fclose(file);
        }
        EXPECT_EQ(Model("sum " + path + " " + std::to_string(column)), std::to_string(player.GetOwnChecksum()) + "\n");
    }
    std::remove(path.c_str());
    ZVClearAllTables();
}

} // namespace
