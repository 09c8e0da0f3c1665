// The post-game summary's time line: Next Graph shows its graph on the
// control, the player boxes show with their rows and start checked, a box
// hides or shows its player's series in every graph, the close empties the
// graphs; the Misc tab's explored share of the map.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "halvenmoor/hud/ZVUIPGSLineGraph.h"
#include "halvenmoor/screens/ZVUIPostGame.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/world/ZVGameSummary.h"

namespace {

TEST(PostGameExplored, ShareOfTheMapIsTruncatedAndBounded)
{
    const struct {
        uint32_t explored, tiles;
        int32_t percent;
    } cases[] = {{0, 0, 0}, {10, 0, 0}, {0, 400, 0}, {100, 400, 25}, {399, 400, 99}, {1, 3, 33},
                 {400, 400, 100}, {900, 400, 100}, {4000000000u, 4000000000u, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(ZVPGSExploredPercent(c.explored, c.tiles), c.percent) << c.explored << " of " << c.tiles;
}

TEST(PostGameExplored, TextsUseTheCurrentValueOfEachShownPlayer)
{
    ZVGameSummary summary;
    summary.mRecords.resize(3);
    summary.mMapTileCount = 144 * 144;
    summary.mRecords[1].mStatistics.SetStatistic(24, 5184); // a quarter
    summary.mRecords[2].mStatistics.SetStatistic(24, 9000);
    summary.mRecords[2].mStatistics.SetStatistic(24, 207);  // less than 1%
    const std::vector<UWideString> texts = ZVPGSExploredTexts(summary);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(static_cast<const char*>(texts[0]), "25%");
    EXPECT_STREQ(static_cast<const char*>(texts[1]), "0%");
}

class PostGameTimeLineTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({31232, 31281, 31233, 31234}));
        saved = gRegistrySettings.mLastPostGameStatsPage;
        summary.mRecords.resize(3);
        const char* names[] = {"nature", "Anna", "Bert"};
        for (size_t p = 0; p < 3; ++p) {
            ZVPostGamePlayerRecord& record = summary.mRecords[p];
            record.mDisplayName = names[p];
            record.mQuitState = p == 1 ? 1 : 2;
            for (uint32_t statistic = 1; statistic < kzvStatisticGraphs; ++statistic) {
                auto& series = const_cast<ZVPStatisticSeries&>(record.mStatistics.GetSeries(statistic));
                series.mSamples = {{0, 0}, {static_cast<uint32_t>(p + statistic), 1000}};
                series.mMaximum = static_cast<uint32_t>(p + statistic);
            }
        }
        summary.mLocalRecord = 1;
        ZVGetPostGameServices().summary = [this] { return &summary; };
        form = AddForm(kzvFormPostGame, 1532);
        graph = Put(form, 0, new ZVUIPGSLineGraph(0, GERectangle(0L, 0L, 400L, 300L), form, 0, 0, 0));
        for (unsigned long row = 1; row <= 3; ++row) {
            AddLabel(form, row);
            const unsigned long index = kzvPostGameFirstPlayerBox + row - 1;
            Put(form, index, new UICheckBox(index, GERectangle(0L, 0L, 10L, 10L), form, index, 0, 0, false, 0));
        }
    }
    void TearDown() override
    {
        gRegistrySettings.mLastPostGameStatsPage = saved;
        ZVGetPostGameServices() = ZVPostGameServices();
        ScreenFixture::TearDown();
    }
    void Run(UIEvent* event)
    {
        ASSERT_NE(event, nullptr);
        event->ProcessEvent(form, nullptr);
        event->Dereference();
    }
    void Open() { Run(manager->CreateFormEvent(13)); }
    UICheckBox* Box(unsigned long row)
    {
        return static_cast<UICheckBox*>(form->GetControl(kzvPostGameFirstPlayerBox + row - 1));
    }
    // Whether series s is enabled in every statistic graph and the shown one.
    void ExpectSeriesEnabled(uint32_t series, bool enabled)
    {
        for (uint32_t statistic = 1; statistic < kzvStatisticGraphs; ++statistic) {
            const UGraph* g = graph->GetStatisticGraph(statistic);
            ASSERT_LT(series, g->GetSeriesCount()) << statistic;
            EXPECT_EQ(g->GetSeries(series).GetIsEnabled(), enabled) << statistic;
        }
        ASSERT_LT(series, graph->GetGraph().GetSeriesCount());
        EXPECT_EQ(graph->GetGraph().GetSeries(series).GetIsEnabled(), enabled);
    }

    ZVGameSummary summary;
    UIForm* form = nullptr;
    ZVUIPGSLineGraph* graph = nullptr;
    int32_t saved = 1;
};

TEST_F(PostGameTimeLineTest, NextGraphShowsThirteenFourteenTwentyThreeOnTheControl)
{
    Open();
    EXPECT_EQ(graph->GetCurrentStatistic(), 23u);
    std::vector<uint32_t> shown;
    for (int i = 0; i < 4; ++i) {
        Run(manager->CreateControlEvent(form, 184));
        shown.push_back(graph->GetCurrentStatistic());
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{13, 14, 23, 13}));
    // What is shown is that statistic's graph, with both players' series.
    EXPECT_EQ(graph->GetGraph().GetSeriesCount(), 2u);
    EXPECT_EQ(graph->GetGraph().GetTitle(), graph->GetStatisticGraph(13)->GetTitle());
    // A new opening starts the cycle again from the combined graph.
    Open();
    Run(manager->CreateControlEvent(form, 184));
    EXPECT_EQ(graph->GetCurrentStatistic(), 13u);
}

TEST_F(PostGameTimeLineTest, BoxesShowWithTheirRowsAndUncheckingHidesThePlayersSeriesEverywhere)
{
    Open();
    for (unsigned long row = 1; row <= 3; ++row) {
        EXPECT_EQ(Box(row)->GetDisplayMode(), row <= 2 ? 1u : 0u) << row;
        EXPECT_TRUE(Box(row)->GetIsChecked()) << row;
    }
    Run(manager->CreateControlEvent(form, 169)); // row 2 unchecked
    ExpectSeriesEnabled(1, false);
    ExpectSeriesEnabled(0, true);
    Run(manager->CreateControlEvent(form, 153)); // row 2 checked
    ExpectSeriesEnabled(1, true);
    // A row without a player changes nothing.
    Run(manager->CreateControlEvent(form, 170));
    ExpectSeriesEnabled(0, true);
    ExpectSeriesEnabled(1, true);
    // A box left unchecked is checked again by the next opening, whose
    // series are all shown.
    Box(2)->SetCheckedWithoutEventTrigger(false);
    Run(manager->CreateControlEvent(form, 169));
    Open();
    EXPECT_TRUE(Box(2)->GetIsChecked());
    ExpectSeriesEnabled(1, true);
}

TEST_F(PostGameTimeLineTest, CloseEmptiesEveryStatisticGraphAndKeepsItsTexts)
{
    Open();
    EXPECT_EQ(graph->GetStatisticGraph(5)->GetSeriesCount(), 2u);
    const UWideString title = graph->GetStatisticGraph(5)->GetTitle();
    Run(manager->CreateFormEvent(14));
    for (uint32_t statistic = 1; statistic < kzvStatisticGraphs; ++statistic)
        EXPECT_EQ(graph->GetStatisticGraph(statistic)->GetSeriesCount(), 0u) << statistic;
    EXPECT_EQ(graph->GetStatisticGraph(5)->GetTitle(), title);
    // Opening again builds one series per player, not more.
    Open();
    EXPECT_EQ(graph->GetStatisticGraph(5)->GetSeriesCount(), 2u);
}

} // namespace
