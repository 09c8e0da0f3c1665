// The auto battle generator's scenario played headless on the sample data:
// the first match it makes starts by itself, its two armies are made in
// their squares, march on each other and fight, and when one side is gone
// the battle is measured and its lines appended to the two result files of
// the start-up folder, which a new series starts afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/editor/ZVSEAutoBattle.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVPlayWiringScenario.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

namespace {

constexpr int32_t kSpearman = 20;

class HeadlessAutoBattle : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        ui = std::make_unique<ZVUserInterface>();
        ZVInstallPlayWiringScenario(*ui);
    }
    void TearDown() override
    {
        ZVRemovePlayWiringScenario();
        ui.reset();
        HeadlessSampleGame::TearDown();
    }
    // A two-town game whose scenario the generator rewrote for the classes,
    // the start-up folder a scratch folder of the test's own.
    void Generate(const std::vector<ZVSEAutoBattleClass>& classes, const ZVSEAutoBattleSettings& settings)
    {
        UseScratchSaves();
        ASSERT_FALSE(HasFatalFailure());
        BeginTwoTowns(5150, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        ASSERT_FALSE(HasFatalFailure());
        // The series runs battle after battle: an army wiped out is no
        // player beaten, the scenario's triggers go on.
        gWorld.mVictoryAllowed = 0;
        ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        ASSERT_NE(scenario, nullptr);
        uint32_t width = 0, height = 0;
        ZVGetAutoBattleSources().mapSize(width, height);
        ASSERT_GT(width, 20u);
        const ZVSEAutoBattleResult made =
            ZVSEGenerateAutoBattle(*scenario, settings, classes, ZVGetAutoBattleSources().cost, width, height);
        ASSERT_GE(made.mCreated, 1u);
    }
    std::string Folder() const { return mFolder->Path() + "/"; }
    std::vector<std::string> Lines(const char* file) const
    {
        std::vector<std::string> out;
        std::ifstream in(Folder() + file);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The living units of the class each side has.
    static size_t Army(const ZVPlayer* player, int32_t classId) { return Units(player, classId).size(); }

    std::unique_ptr<ZVUserInterface> ui;
};

} // namespace

TEST_F(HeadlessAutoBattle, TheFirstMatchPlaysAndItsBattleIsWrittenToBothResultFiles)
{
    const HeadlessDescriptors descriptors(mPath);
    ZVSEAutoBattleSettings settings;
    settings.mBudget = 200;
    settings.mTimeLimit = 300;
    ASSERT_NO_FATAL_FAILURE(Generate({{kSpearman, UWideString("Spearman")}}, settings));
    // Left over from an earlier series: a new series starts both afresh.
    std::ofstream(Folder() + "AutoBattleGeneratorDetailed.txt") << "an earlier series\n";
    const uint32_t each = ZVGetAutoBattleSources().cost(1, kSpearman);
    ASSERT_GT(each, 0u);
    const size_t army = settings.mBudget / each;
    ASSERT_GE(army, 2u);

    // Both armies stand in their squares (the towns are gone).
    RunUntil([&] { return Army(mPlayer, kSpearman) == army && Army(mEnemy, kSpearman) == army; }, 200);
    ASSERT_EQ(Army(mPlayer, kSpearman), army);
    ASSERT_EQ(Army(mEnemy, kSpearman), army);
    EXPECT_TRUE(Units(mPlayer, kTownCentreClass).empty());
    EXPECT_TRUE(Units(mEnemy, kTownCentreClass).empty());
    // They meet and fight until the battle is recorded.
    RunUntil([&] { return !Lines("AutoBattleGeneratorSimple.txt").empty(); }, 6000);
    const std::vector<std::string> simple = Lines("AutoBattleGeneratorSimple.txt");
    const std::vector<std::string> detailed = Lines("AutoBattleGeneratorDetailed.txt");
    ASSERT_EQ(simple.size(), 3u) << "the header, the series' line and the empty line after it";
    EXPECT_EQ(simple[0], std::string("Auto Battle Generator Simple Results - Build # ") + kzvVersionText);
    EXPECT_EQ(simple[1].rfind("\"Spearman\" vs \"Spearman\": 1.000000 (", 0), 0u) << simple[1];
    EXPECT_EQ(simple[2], "");
    ASSERT_EQ(detailed.size(), 3u);
    EXPECT_EQ(detailed[0], std::string("Auto Battle Generator Detailed Results - Build # ") + kzvVersionText);
    const std::string n = std::to_string(army);
    EXPECT_EQ(detailed[1].rfind(n + " \"Spearman\" versus " + n + " \"Spearman\" took ", 0), 0u) << detailed[1];
    EXPECT_NE(detailed[1].find("% \"Spearman\" remainder"), std::string::npos) << detailed[1];
    // The clock ran from the first blow to the last.
    const size_t took = detailed[1].find(" took ");
    ASSERT_NE(took, std::string::npos);
    const int seconds = std::atoi(detailed[1].c_str() + took + 6);
    EXPECT_GE(seconds, 1) << detailed[1];
    EXPECT_LT(seconds, int(settings.mTimeLimit)) << detailed[1];
    EXPECT_EQ(detailed[2], "");
    // One side is gone; the one match of the series ends it.
    EXPECT_TRUE(Army(mPlayer, kSpearman) == 0 || Army(mEnemy, kSpearman) == 0);
    EXPECT_EQ(mPlayer->mMatchValues[1], 0u);
    EXPECT_EQ(mPlayer->mMatchValues[7], 0u) << "the next battle appends";
    EXPECT_EQ(gWorld.GetScenarioManager()->mCounter, nullptr);

    // The next battle of the series appends to what is there.
    ZVSMAutoBattleReport next;
    next.mLines = {{true, "the next battle\n"}};
    ZVGetScenarioGameServices().reportAutoBattle(next);
    const std::vector<std::string> appended = Lines("AutoBattleGeneratorDetailed.txt");
    ASSERT_EQ(appended.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(appended.begin(), appended.begin() + 3), detailed);
    EXPECT_EQ(appended[3], "the next battle");
    EXPECT_EQ(Lines("AutoBattleGeneratorSimple.txt"), simple);
}

