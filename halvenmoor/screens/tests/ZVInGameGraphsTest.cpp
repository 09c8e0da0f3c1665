// The in-game graphs: the army graph of military units, the economy graph
// switched between resources and citizens by its toggle, lines that reach
// the present drawn from copies of the statistics, the legend, the close.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIStatusBar.h"
#include "halvenmoor/hud/ZVUIPGSLineGraph.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/screens/ZVUIInGameGraphs.h"

namespace {

class InGameGraphsTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({31213, 31214, 31225, 31233, 31234}));
        savedTime = gPlayerServices.mGameTime;
        gPlayerServices.mGameTime = [this] { return now; };
        ZVSetEconomyGraphShowsCitizens(false);
        const char* names[] = {"Anna", "Bert"};
        for (int p = 0; p < 2; ++p) {
            ZVInGameGraphPlayer player;
            player.mName = names[p];
            player.mColor = GEColor(p == 0 ? 1.0f : 0.0f, 0.5f, 0.25f);
            for (uint32_t statistic : {13u, 14u, 25u}) {
                auto& series = player.mStatistics.mSeries[statistic];
                series.mSamples = {{0, 0}, {static_cast<uint32_t>(10 * (p + 1)), 5000}};
                series.mMaximum = static_cast<uint32_t>(10 * (p + 1));
            }
            players.push_back(player);
        }
        ZVGetInGameGraphServices().players = [this] { return players; };
        form = AddForm(kzvFormInGame, 432);
        graph = Put(form, 0,
                    new ZVUIPGSLineGraph(kzvInGameGraphControl, GERectangle(0L, 0L, 400L, 300L), form,
                                         kzvInGameGraphControl, 0, 0));
        AddButton(form, kzvInGameGraphEconomyToggle);
        AddButton(form, kzvInGameGraphClose);
        for (unsigned long row = 0; row < kzvInGameGraphLegendRows; ++row) {
            const unsigned long square = kzvInGameGraphFirstSquare + row;
            Put(form, 0, new UIStatusBar(square, GERectangle(0L, 0L, 10L, 10L), form, square, 0, 0, 0));
            AddLabel(form, kzvInGameGraphFirstName + row);
        }
        for (unsigned long index = kzvInGameGraphControl; index < kzvInGameGraphFirstName + kzvInGameGraphLegendRows;
             ++index)
            form->GetControl(index)->SetDisplayMode(0);
    }
    void TearDown() override
    {
        ZVGetInGameGraphServices() = ZVInGameGraphServices();
        ZVSetEconomyGraphShowsCitizens(false);
        gPlayerServices.mGameTime = savedTime;
        ScreenFixture::TearDown();
    }
    // As the simulation's one-shot technologies post it: no form.
    void Post(UIEvent* event)
    {
        ui->PostExecuteAction(event, nullptr);
        event->Dereference();
        Cycles(1);
    }
    // A click of the economy toggle: its bound event, from the control.
    void ClickToggle()
    {
        UIControl* toggle = form->GetControl(kzvInGameGraphEconomyToggle);
        UIEvent* event = toggle->GetTriggerEvent(kzvTriggerReleased);
        ASSERT_NE(event, nullptr);
        manager->AddEventToTrigger(event, form, toggle);
        Cycles(1);
    }
    unsigned long Shown(unsigned long index) { return form->GetControl(index)->GetDisplayMode(); }

    std::function<uint32_t()> savedTime;
    uint32_t now = 9000;
    std::vector<ZVInGameGraphPlayer> players;
    UIForm* form = nullptr;
    ZVUIPGSLineGraph* graph = nullptr;
};

TEST_F(InGameGraphsTest, TheArmyGraphDrawsEveryPlayersMilitaryUnitsUpToNow)
{
    Post(new ZVUIEIGShowInGameArmyGraph);
    EXPECT_EQ(graph->GetCurrentStatistic(), kzvArmyGraphStatistic);
    EXPECT_EQ(Shown(kzvInGameGraphControl), 1u);
    EXPECT_EQ(Shown(kzvInGameGraphEconomyToggle), 0u);
    EXPECT_EQ(Shown(kzvInGameGraphClose), 1u);
    const UGraph& shown = graph->GetGraph();
    EXPECT_STREQ(static_cast<const char*>(shown.GetTitle()), "text 31213 text 31233");
    ASSERT_EQ(shown.GetSeriesCount(), 2u);
    for (uint32_t p = 0; p < 2; ++p) {
        const UGraphSeries& series = shown.GetSeries(p);
        ASSERT_EQ(series.GetDataPointCount(), 3u);
        // A sample of the value the player has now, at the present time.
        EXPECT_EQ(series.GetDataPoint(2).x, 9000);
        EXPECT_EQ(series.GetDataPoint(2).y, static_cast<int32_t>(10 * (p + 1)));
    }
    // Drawn from copies: the players' own series are as they were.
    EXPECT_EQ(players[0].mStatistics.GetSeries(13).mSamples.size(), 2u);
    // The legend: a square in each player's colour and the names; the
    // rows without a player stay hidden.
    EXPECT_EQ(LabelText(form->GetControl(kzvInGameGraphFirstName)), "Anna");
    EXPECT_EQ(LabelText(form->GetControl(kzvInGameGraphFirstName + 1)), "Bert");
    for (unsigned long row = 0; row < kzvInGameGraphLegendRows; ++row) {
        EXPECT_EQ(Shown(kzvInGameGraphFirstSquare + row), row < 2 ? 1u : 0u) << row;
        EXPECT_EQ(Shown(kzvInGameGraphFirstName + row), row < 2 ? 1u : 0u) << row;
    }
}

TEST_F(InGameGraphsTest, TheToggleAlternatesResourcesAndCitizensAndOtherOpeningsKeepTheChoice)
{
    Post(new ZVUIEIGShowInGameEconomyGraph);
    EXPECT_EQ(graph->GetCurrentStatistic(), kzvResourceGraphStatistic);
    EXPECT_EQ(Shown(kzvInGameGraphEconomyToggle), 1u);
    std::vector<uint32_t> shown;
    for (int i = 0; i < 3; ++i) {
        ClickToggle();
        shown.push_back(graph->GetCurrentStatistic());
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{kzvCitizenGraphStatistic, kzvResourceGraphStatistic, kzvCitizenGraphStatistic}));
    // Opened again without a click: still the citizens.
    Post(new ZVUIEIGShowInGameEconomyGraph);
    EXPECT_EQ(graph->GetCurrentStatistic(), kzvCitizenGraphStatistic);
    EXPECT_STREQ(static_cast<const char*>(graph->GetGraph().GetTitle()), "text 31214 text 31233");
    // The army graph in between hides the toggle.
    Post(new ZVUIEIGShowInGameArmyGraph);
    EXPECT_EQ(Shown(kzvInGameGraphEconomyToggle), 0u);
}

TEST_F(InGameGraphsTest, OnePlayerGivesOneLineAndOneLegendRowAndCloseHidesThePanel)
{
    players.resize(1);
    Post(new ZVUIEIGShowInGameArmyGraph);
    EXPECT_EQ(graph->GetGraph().GetSeriesCount(), 1u);
    EXPECT_EQ(Shown(kzvInGameGraphFirstSquare), 1u);
    EXPECT_EQ(Shown(kzvInGameGraphFirstSquare + 1), 0u);
    // A second opening draws the lines again rather than adding to them.
    Post(new ZVUIEIGShowInGameArmyGraph);
    EXPECT_EQ(graph->GetGraph().GetSeriesCount(), 1u);
    UIControl* close = form->GetControl(kzvInGameGraphClose);
    manager->AddEventToTrigger(close->GetTriggerEvent(kzvTriggerReleased), form, close);
    Cycles(1);
    for (unsigned long index : {kzvInGameGraphControl, kzvInGameGraphClose, kzvInGameGraphFirstSquare,
                                kzvInGameGraphFirstName})
        EXPECT_EQ(Shown(index), 0u) << index;
    EXPECT_FALSE(form->GetEntityGroup(kzvInGameGraphGroup) != nullptr &&
                 form->GetEntityGroup(kzvInGameGraphGroup)->GetIsEnabled());
}

} // namespace
