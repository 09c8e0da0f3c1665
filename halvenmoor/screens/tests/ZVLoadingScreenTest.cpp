// The loading screen: bars grouped by team, emblems, the "/tr" loading text
// and the settings summary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ScreenFixture.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/screens/ZVUILoadingScreen.h"

namespace {

std::array<ZVPlayerOptions, kzvMaxPlayers> Slots(std::initializer_list<std::pair<uint32_t, uint32_t>> typeAndTeam)
{
    std::array<ZVPlayerOptions, kzvMaxPlayers> slots;
    for (auto& s : slots) s.mPlayerType = 4;
    size_t i = 0;
    for (const auto& [type, team] : typeAndTeam) {
        slots[i].mPlayerType = type;
        slots[i].mTeam = team;
        ++i;
    }
    return slots;
}

TEST(LoadingScreen, BarsFollowTeams)
{
    // Two teams of two humans and one human without a team.
    auto bars = ZVPlaceLoadingBars(Slots({{1, 1}, {1, 2}, {1, 1}, {1, 2}, {1, 0}}));
    EXPECT_EQ(bars[0], 4); // team 1 (odd): the right column, bar 40
    EXPECT_EQ(bars[2], 5);
    EXPECT_EQ(bars[1], 0); // team 2 (even): the left column, bar 36
    EXPECT_EQ(bars[3], 1);
    EXPECT_EQ(bars[4], 2); // the teamless human: the next free left bar, 38
    // Two humans on team 2 and five computers on team 1.
    bars = ZVPlaceLoadingBars(Slots({{1, 2}, {1, 2}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}));
    EXPECT_EQ((std::vector<int32_t>(bars.begin() + 2, bars.begin() + 7)), (std::vector<int32_t>{4, 5, 6, 7, 0}));
    EXPECT_EQ(bars[0], 1);
    EXPECT_EQ(bars[1], 2);
    // Open and closed slots get no bar; a ninth player finds none; a team
    // number from the wire of any size is only a key.
    bars = ZVPlaceLoadingBars(Slots({{3, 0}, {0, 4000000000u}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}));
    EXPECT_EQ(bars[0], -1);
    EXPECT_EQ(std::count(bars.begin(), bars.end(), -1), 16 - 8);
}

TEST(LoadingScreen, EmblemBands)
{
    const int32_t expected[] = {0, -1, -1, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, -1, -1};
    for (uint32_t civ = 0; civ < 15; ++civ) EXPECT_EQ(ZVLoadingEmblemBand(civ), expected[civ]) << civ;
}

TEST(LoadingScreen, LoadingTextPlacement)
{
    ZVLoadingText text = ZVParseLoadingText("/tr100#900#50#650#Hold the pass");
    EXPECT_EQ(text.mLeft, 100);
    EXPECT_EQ(text.mRight, 900);
    EXPECT_EQ(text.mTop, 50);
    EXPECT_EQ(text.mBottom, 650);
    EXPECT_EQ(text.mText, "Hold the pass");
    text = ZVParseLoadingText("/tr100#900#50#Three only");
    EXPECT_EQ(text.mLeft, 0);
    EXPECT_EQ(text.mRight, 1600);
    EXPECT_EQ(text.mBottom, 1200);
    EXPECT_EQ(text.mText, "Three only");
    text = ZVParseLoadingText("/tr1##2#3#4#a#b");
    EXPECT_EQ(text.mRight, 2); // the empty field is skipped
    EXPECT_EQ(text.mText, "a#b");
    EXPECT_EQ(ZVParseLoadingText("plain").mText, "plain");
}

class LoadingSummaryTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({20002, 31715, 34750, 20515, 30150, 30159, 30613, 29702, 30277, 31700, 31254, 30279, 32749, 32755}));
    }
};

TEST_F(LoadingSummaryTest, SevenRightAlignedLines)
{
    ZVGameOptions options;
    options.mMapType = "Isles";
    options.mGameVariant = 0;
    options.mStartingEpoch = 5;
    options.mMapSize = 2;
    options.mUnitLimit = 200;
    options.mGameSpeed = 1;
    options.mDifficultySlider = 6;
    EXPECT_EQ(ZVLoadingSummary(options),
              "text 20002:/arIsles\n/al"
              "text 31715:/artext 34750\n/al"
              "text 20515:/artext 30150\n/al"
              "text 30613:/artext 29702\n/al"
              "text 30277:/ar200\n/al"
              "text 31700:/artext 31254\n/al"
              "text 30279:/artext 32755\n/al");
}

// The epoch's and the difficulty's lines name them by their texts (the
// first text plus the number), epoch 10 by its own; a map type from the
// options shows literally.
TEST_F(LoadingSummaryTest, TheEpochAndDifficultyAreTextsByNumber)
{
    struct Case {
        int32_t epoch, slider;
        const char* epochText;
        const char* difficultyText;
    };
    for (const Case& c : {Case{5, 6, "text 30150", "text 32755"}, Case{10, 0, "text 30159", "text 32749"}}) {
        ZVGameOptions options;
        options.mMapType = "/t[x]Isles";
        options.mStartingEpoch = c.epoch;
        options.mDifficultySlider = c.slider;
        const std::string summary = ZVLoadingSummary(options);
        EXPECT_NE(summary.find(std::string("text 20515:/ar") + c.epochText + "\n"), std::string::npos) << summary;
        EXPECT_NE(summary.find(std::string("text 30279:/ar") + c.difficultyText + "\n"), std::string::npos) << summary;
        EXPECT_NE(summary.find("text 20002:/ar//t[x]Isles\n"), std::string::npos) << summary;
    }
}

// Online, each human's bar carries the player's online number; a
// computer's never does, and offline no number shows.
TEST_F(LoadingSummaryTest, OnlineAHumansBarShowsItsOnlineNumber)
{
    const ZVGameOptions saved = gGameOptions;
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions = Slots({{1, 2}, {1, 2}, {0, 1}});
        gGameOptions.mPlayerOptions[0].mSessionValue = 4711;
        gGameOptions.mPlayerOptions[1].mSessionValue = 12;
        gGameOptions.mPlayerOptions[2].mSessionValue = 9;
        gGameOptions.mGameKind = 0;
    }
    const auto bars = ZVPlaceLoadingBars(gGameOptions.mPlayerOptions);
    auto number = [&](size_t slot) { return kzvLoadingFirstBarNumber + static_cast<unsigned long>(bars[slot]); };
    UIForm* loading = AddForm(kzvFormLoading, 72);
    for (unsigned long i = 0; i < 8; ++i) AddLabel(loading, kzvLoadingFirstBarNumber + i)->SetDisplayMode(0);
    ZVUIESSEOpen open(true);
    open.ProcessEvent(loading, nullptr);
    for (size_t slot = 0; slot < 3; ++slot) EXPECT_EQ(loading->GetControl(number(slot))->GetDisplayMode(), 0u) << slot;

    char pattern[] = "/tmp/loading-number-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("CORVANE_REGISTRY_DIR", pattern, 1);
    ZVGameSpySettings settings;
    settings.ignoreListKey = "Software\\Test\\Loading Number Ignorees";
    ASSERT_TRUE(ZVGameSpy::Create(settings));
    open.ProcessEvent(loading, nullptr);
    EXPECT_EQ(LabelText(loading->GetControl(number(0))), "4711");
    EXPECT_EQ(LabelText(loading->GetControl(number(1))), "12");
    EXPECT_EQ(loading->GetControl(number(1))->GetDisplayMode(), 1u);
    EXPECT_EQ(loading->GetControl(number(2))->GetDisplayMode(), 0u) << "a computer";
    ZVGameSpy::Destroy();
    unsetenv("CORVANE_REGISTRY_DIR");
    std::filesystem::remove_all(pattern);
    ZVWriteHold hold(gGameOptions.GetLock());
    gGameOptions = saved;
}

} // namespace
