#pragma once
// The loading screen (form 23): shown while a game loads; player bars
// grouped by team, a summary of the settings and, for scenarios, the
// scenario's loading text placed where the text asks.

#include <array>
#include <cstdint>
#include <string>

#include "corvane/ui/UIEvent.h"
#include "halvenmoor/tables/ZVGameOptions.h"

// The band of the civilisation emblems strip for a civilisation, or -1.
int32_t ZVLoadingEmblemBand(uint32_t civilisation);

// A loading text: "/tr" then up to four numbers, each ended by "#" (left,
// right, top, bottom in a 1600 x 1200 layout), then the text. With fewer
// than four numbers the text covers the whole layout.
struct ZVLoadingText {
    int32_t mLeft = 0;
    int32_t mRight = 1600;
    int32_t mTop = 0;
    int32_t mBottom = 1200;
    std::string mText;
};
ZVLoadingText ZVParseLoadingText(const std::string& text);

// The bar (0 to 3 the left column, 4 to 7 the right) of each slot of a new
// random-map game, -1 for none: teams in ascending order, even teams filling
// the left column first and odd teams the right, humans without a team and
// observers afterwards alternating from the left.
std::array<int32_t, kzvMaxPlayers> ZVPlaceLoadingBars(const std::array<ZVPlayerOptions, kzvMaxPlayers>& slots);

// Controls of form 23.
inline constexpr unsigned long kzvLoadingFirstBar = 36;       // 36 to 43
inline constexpr unsigned long kzvLoadingFirstBarNumber = 55; // 55 to 62
inline constexpr unsigned long kzvLoadingScenarioText = 52;
inline constexpr unsigned long kzvLoadingSummary = 71;

// The settings summary: seven lines of label, ":/ar", value, "\n", "/al".
std::string ZVLoadingSummary(const ZVGameOptions& options);

class ZVUIESSEOpen : public UIEvent {
public:
    explicit ZVUIESSEOpen(bool humansOnSeveralMachines) : mSeveralHumans(humansOnSeveralMachines) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mSeveralHumans;
};
