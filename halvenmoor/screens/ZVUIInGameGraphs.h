#pragma once
// The in-game form's graph panel: one statistic of every player drawn over
// game time, with a legend of the players' colours and names. The army graph
// shows the military units; the economy graph the resources or, switched by
// its toggle button, the citizens. The panel draws copies of the players'
// statistics: the world's own series are never touched from here.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"

// The panel's entity group and controls on the in-game form.
inline constexpr unsigned long kzvInGameGraphGroup = 7;
inline constexpr unsigned long kzvInGameGraphControl = 161;
inline constexpr unsigned long kzvInGameGraphEconomyToggle = 162;
inline constexpr unsigned long kzvInGameGraphClose = 163;
// Legend row r (0 to 7): its colour square and its name.
inline constexpr unsigned long kzvInGameGraphFirstSquare = 164;
inline constexpr unsigned long kzvInGameGraphFirstName = 172;
inline constexpr unsigned long kzvInGameGraphLegendRows = 8;
// The statistics the graphs show.
inline constexpr uint32_t kzvArmyGraphStatistic = 13;
inline constexpr uint32_t kzvCitizenGraphStatistic = 14;
inline constexpr uint32_t kzvResourceGraphStatistic = 25;

// One line of the graph.
struct ZVInGameGraphPlayer {
    UWideString mName;
    GEColor mColor;
    ZVPlayerStatistics mStatistics;
};

struct ZVInGameGraphServices {
    // Players 1 to the player count minus 1, in order, with copies of their
    // statistics (read under the world's read lock).
    std::function<std::vector<ZVInGameGraphPlayer>()> players;
};
ZVInGameGraphServices& ZVGetInGameGraphServices();

// Fills the panel with statistic s of the players and shows it: each line
// gets a sample of the statistic's current value so that it reaches the
// present; titles from the statistic's name; one legend row per player
// (at most eight).
void ZVShowInGameGraph(UIForm& form, uint32_t statistic, std::vector<ZVInGameGraphPlayer> players);
// Hides the panel.
void ZVCloseInGameGraph(UIForm& form);
// The economy graph's choice (flipped by each click of its toggle): citizens
// when set, resources when clear (at the start).
bool ZVGetEconomyGraphShowsCitizens();
void ZVSetEconomyGraphShowsCitizens(bool citizens);

// The in-game graph of one statistic. Posted events come without a form:
// the in-game form is used.
class ZVUIEIGShowInGameGraph : public UIEvent {
public:
    explicit ZVUIEIGShowInGameGraph(uint32_t statistic) : mStatistic(statistic) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetStatistic() const { return mStatistic; }

private:
    uint32_t mStatistic;
};
// The military units; no economy toggle.
class ZVUIEIGShowInGameArmyGraph : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Resources or citizens; a click of the toggle (an event from a control)
// switches between them, any other opening keeps the last choice.
class ZVUIEIGShowInGameEconomyGraph : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The panel's close button.
class ZVUIEIGCloseInGameGraph : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
