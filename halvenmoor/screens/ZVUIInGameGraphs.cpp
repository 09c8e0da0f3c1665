/*
 * Opens, fills and closes the graph panel on the in-game form. An opening event finds that form,
 * fetches copies of the players through the service and hands them to the fill function, which
 * draws the lines, sets the legend rows and binds the close button. The economy toggle is handled
 * outside that function, since the other graphs share the panel without it. The choice between
 * citizens and resources is kept in one file-wide flag, so it outlasts the events and the closing
 * of the panel.
 */
#include "halvenmoor/screens/ZVUIInGameGraphs.h"

#include <string>
#include <utility>

#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVUIPGSLineGraph.h"
#include "halvenmoor/screens/ZVScreenEvents.h"

namespace {

// The economy graph starts on the resources.
bool sEconomyShowsCitizens = false;

// The in-game form an event acts on: its own form when that is the in-game
// form, else the manager's.
UIForm* InGameForm(UIForm* form)
{
    if (form != nullptr && form->GetFormID() == kzvFormInGame) return form;
    return ZVGetForm(kzvFormInGame);
}

void Show(UIForm& form, unsigned long index, bool shown)
{
    if (UIControl* control = form.GetControl(index)) control->SetDisplayMode(shown ? 1 : 0);
}

UWideString Joined(long first, long second)
{
    // The two texts are joined with one space, as narrow strings, and widened at the end.
    const std::string text = std::string(static_cast<const char*>(ZVScreenText(first))) + " " +
                             static_cast<const char*>(ZVScreenText(second));
    return UWideString(text.c_str());
}

std::vector<ZVInGameGraphPlayer> Players()
{
    const ZVInGameGraphServices& services = ZVGetInGameGraphServices();
    // Without a service the list is empty: the panel still opens, with no lines and every legend
    // row hidden.
    return services.players ? services.players() : std::vector<ZVInGameGraphPlayer>{};
}

void ShowGraph(UIForm* form, uint32_t statistic, bool economy)
{
    UIForm* inGame = InGameForm(form);
    if (inGame == nullptr) return;
    ZVShowInGameGraph(*inGame, statistic, Players());
    // Set at each opening, so an army graph opened over the economy graph hides the toggle again.
    Show(*inGame, kzvInGameGraphEconomyToggle, economy);
    if (economy) ZVBindControlTrigger(inGame, kzvInGameGraphEconomyToggle, kzvTriggerReleased, new ZVUIEIGShowInGameEconomyGraph);
}

} // namespace

ZVInGameGraphServices& ZVGetInGameGraphServices()
{
    static ZVInGameGraphServices services;
    return services;
}

bool ZVGetEconomyGraphShowsCitizens() { return sEconomyShowsCitizens; }
void ZVSetEconomyGraphShowsCitizens(bool citizens) { sEconomyShowsCitizens = citizens; }

void ZVShowInGameGraph(UIForm& form, uint32_t statistic, std::vector<ZVInGameGraphPlayer> players)
{
    // Statistic 0 and numbers from kzvStatisticGraphs up return before any control is touched, so
    // the panel stays as it was.
    if (statistic == 0 || statistic >= kzvStatisticGraphs) return;
    auto* graph = dynamic_cast<ZVUIPGSLineGraph*>(form.GetControl(kzvInGameGraphControl));
    if (graph != nullptr) {
        UGraph shown;
        // The statistic's number picks its name: 13 gives text 31213, used with 31233 in the title
        // and alone as the Y label.
        shown.SetTitle(Joined(31200 + static_cast<long>(statistic), 31233));
        shown.SetYLabel(ZVScreenText(31200 + static_cast<long>(statistic)));
        shown.SetXLabel(ZVScreenText(31234));
        graph->SetStatisticGraph(shown, statistic);
        // Taken by reference because a sample is added to the series. The list itself was passed
        // by value, so the addition ends with this call.
        for (ZVInGameGraphPlayer& player : players) {
            // The line reaches the present: a sample of the value it has now.
            player.mStatistics.SetStatistic(statistic, player.mStatistics.GetStatistic(statistic));
            std::vector<std::pair<int32_t, int32_t>> samples;
            // Each pair holds the value first and the time second, both cut to whole numbers.
            for (const ZVPStatisticSample& sample : player.mStatistics.GetSeries(statistic).mSamples)
                samples.emplace_back(static_cast<int32_t>(sample.mValue), static_cast<int32_t>(sample.mTime));
            graph->AddStatisticSeries(samples, statistic, player.mColor.GetRed(), player.mColor.GetGreen(),
                                      player.mColor.GetBlue());
        }
        graph->ShowStatistic(statistic);
    }
    // Every row is visited, used or not: with three players, rows 3 to 7 are hidden, which removes
    // names left by an earlier opening. Players beyond the eighth get a line but no legend row.
    for (unsigned long row = 0; row < kzvInGameGraphLegendRows; ++row) {
        const bool used = row < players.size();
        if (auto* square = dynamic_cast<UIStatusBar*>(form.GetControl(kzvInGameGraphFirstSquare + row)); square && used) {
            square->SetRange(0, 1);
            // The value equals the top of the range 0 to 1, so the bar is full and shows as a
            // solid square of the player's colour.
            square->SetCurrentRangeValue(1);
            square->SetStatusBarColor(players[row].mColor);
            square->SetStatusBarOpacity(0.5f);
        }
        if (auto* name = dynamic_cast<UITextLabel*>(form.GetControl(kzvInGameGraphFirstName + row)); name && used)
            name->SetText(players[row].mName);
        Show(form, kzvInGameGraphFirstSquare + row, used);
        Show(form, kzvInGameGraphFirstName + row, used);
    }
    if (UIEntityGroup* group = form.GetEntityGroup(kzvInGameGraphGroup)) group->Enable();
    Show(form, kzvInGameGraphControl, true);
    Show(form, kzvInGameGraphClose, true);
    ZVBindControlTrigger(&form, kzvInGameGraphClose, kzvTriggerReleased, new ZVUIEIGCloseInGameGraph);
}

void ZVCloseInGameGraph(UIForm& form)
{
    // Hides everything an opening may have shown, the economy toggle included, whichever graph was
    // open.
    if (UIEntityGroup* group = form.GetEntityGroup(kzvInGameGraphGroup)) group->Disable();
    for (unsigned long index : {kzvInGameGraphControl, kzvInGameGraphEconomyToggle, kzvInGameGraphClose})
        Show(form, index, false);
    for (unsigned long row = 0; row < kzvInGameGraphLegendRows; ++row) {
        Show(form, kzvInGameGraphFirstSquare + row, false);
        Show(form, kzvInGameGraphFirstName + row, false);
    }
}

long ZVUIEIGShowInGameGraph::ProcessEvent(UIForm* form, UIEntity*)
{
    ShowGraph(form, mStatistic, false);
    return 0;
}

long ZVUIEIGShowInGameArmyGraph::ProcessEvent(UIForm* form, UIEntity*)
{
    ShowGraph(form, kzvArmyGraphStatistic, false);
    return 0;
}

long ZVUIEIGShowInGameEconomyGraph::ProcessEvent(UIForm* form, UIEntity* entity)
{
    // The flip comes before the drawing: from the start, the first click shows statistic 14 and
    // the next one 25. A null entity fails the cast and leaves the choice alone.
    if (dynamic_cast<UIControl*>(entity) != nullptr) sEconomyShowsCitizens = !sEconomyShowsCitizens;
    ShowGraph(form, sEconomyShowsCitizens ? kzvCitizenGraphStatistic : kzvResourceGraphStatistic, true);
    return 0;
}

long ZVUIEIGCloseInGameGraph::ProcessEvent(UIForm* form, UIEntity*)
{
    if (UIForm* inGame = InGameForm(form)) ZVCloseInGameGraph(*inGame);
    return 0;
}
