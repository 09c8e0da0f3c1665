/*
 * Fills the loading form when its event runs. ProcessEvent ends online reporting, then, under one
 * read lock on the game options, enables an entity group, sets up the player bars and writes the
 * settings summary. The bars come from ZVPlaceLoadingBars, which sorts slots into teams, humans
 * without a team and observers and has Place claim a free bar for each. The emblem lookup and the
 * loading text parser stand apart: they work on their arguments alone and the event does not call
 * them.
 */
#include "halvenmoor/screens/ZVUILoadingScreen.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVScreenEvents.h"

namespace {

// Returns an owned copy, so callers hold no pointer into ZVScreenText's result.
std::string Text(long id) { return static_cast<const char*>(ZVScreenText(id)); }

// Claims the lowest free bar of the preferred column, or of the other column once that one is
// full. With all eight taken, the slot's entry is left as it was.
void Place(std::array<int32_t, kzvMaxPlayers>& bars, std::array<bool, 8>& used, size_t slot, bool leftFirst)
{
    const int first = leftFirst ? 0 : 4;
    for (int column = 0; column < 2; ++column) {
        // The modulo wraps the second pass: starting from the right, the columns begin at 4, then
        // 8 % 8 = 0.
        const int start = (first + 4 * column) % 8;
        for (int bar = start; bar < start + 4; ++bar) {
            if (!used[static_cast<size_t>(bar)]) {
                used[static_cast<size_t>(bar)] = true;
                bars[slot] = bar;
                return;
            }
        }
    }
}

} // namespace

int32_t ZVLoadingEmblemBand(uint32_t civilisation)
{
    switch (civilisation) {
    case 0: return 0;
    case 3: return 1;
    case 4: return 2;
    case 6: return 3;
    case 5: return 4;
    default: break;
    }
    // 7 to 12 map to bands 5 to 10; 1, 2 and anything above 12 have no band.
    return civilisation >= 7 && civilisation <= 12 ? static_cast<int32_t>(civilisation) - 2 : -1;
}

// "/tr100#700#50#400#Hello" gives left 100, right 700, top 50, bottom 400 and the text "Hello".
// Without the prefix the whole string is text.
ZVLoadingText ZVParseLoadingText(const std::string& text)
{
    ZVLoadingText result;
    if (text.compare(0, 3, "/tr") != 0) {
        result.mText = text;
        return result;
    }
    std::vector<int32_t> numbers;
    size_t at = 3;
    size_t textStart = 3;
    while (numbers.size() < 4) {
        const size_t end = text.find('#', at);
        if (end == std::string::npos) break;
        // An empty field, as in "##", is skipped and does not count towards the four.
        if (end > at) numbers.push_back(static_cast<int32_t>(std::atoi(text.substr(at, end - at).c_str())));
        at = end + 1;
        textStart = at;
    }
    // All four or none: a partial set leaves the default rectangle, though its fields are still
    // cut from the text.
    if (numbers.size() == 4) {
        result.mLeft = numbers[0];
        result.mRight = numbers[1];
        result.mTop = numbers[2];
        result.mBottom = numbers[3];
    }
    result.mText = text.substr(textStart);
    return result;
}

// Example: slots 0 and 1 in team 1 get bars 4 and 5, slot 2 in team 2 gets bar 0; humans without a
// team in slots 3 and 4 then get bars 6 and 1.
std::array<int32_t, kzvMaxPlayers> ZVPlaceLoadingBars(const std::array<ZVPlayerOptions, kzvMaxPlayers>& slots)
{
    std::array<int32_t, kzvMaxPlayers> bars;
    bars.fill(-1);
    std::map<uint32_t, std::vector<size_t>> groups; // by team, ascending
    std::vector<size_t> ungrouped;
    std::vector<size_t> observers;
    for (size_t slot = 0; slot < kzvMaxPlayers; ++slot) {
        const ZVPlayerOptions& r = slots[slot];
        if (r.mPlayerType == 2) {
            observers.push_back(slot);
        } else if (r.mPlayerType == 1 && (r.mTeam == 0 || r.mTeam == 5)) {
            // Inserting at the front puts the later slots first, so slot 4 is placed before slot
            // 3.
            ungrouped.insert(ungrouped.begin(), slot);
        } else if (r.mPlayerType == 1 || r.mPlayerType == 0) {
            // Type 0 slots stay grouped even with team 0 or 5; types other than 0, 1 and 2 get no
            // bar.
            groups[r.mTeam].push_back(slot);
        }
    }
    ungrouped.insert(ungrouped.end(), observers.begin(), observers.end());
    std::array<bool, 8> used{};
    for (const auto& [team, members] : groups)
        for (size_t slot : members) Place(bars, used, slot, team % 2 == 0);
    // The parity is that of the position in the joined list, so observers carry on the alternation
    // where the humans stopped.
    for (size_t i = 0; i < ungrouped.size(); ++i) Place(bars, used, ungrouped[i], i % 2 == 0);
    return bars;
}

// Epoch texts run on from 30145 (epoch 3 gives 30148), except epoch 10, which uses 30159. The
// caller keeps the options from changing meanwhile.
std::string ZVLoadingSummary(const ZVGameOptions& o)
{
    auto line = [](long label, const std::string& value) { return Text(label) + ":/ar" + value + "\n/al"; };
    static const long speeds[] = {30656, 31254, 30657, 31713};
    std::string out;
    // The map type's name came with the options: it shows literally.
    out += line(20002, static_cast<const char*>(ZVLiteralText(o.mMapType)));
    out += line(31715, Text(o.mGameVariant == 2 ? 34751 : 34750));
    // The epoch's and the difficulty's names follow their first texts.
    out += line(20515, Text(o.mStartingEpoch == 10 ? 30159 : 30145 + o.mStartingEpoch));
    out += line(30613, Text(29700 + o.mMapSize));
    out += line(30277, std::to_string(o.mUnitLimit));
    // A speed outside 0 to 3 leaves the value blank instead of indexing past the table.
    out += line(31700, o.mGameSpeed >= 0 && o.mGameSpeed < 4 ? Text(speeds[o.mGameSpeed]) : std::string());
    out += line(30279, Text(32749 + o.mDifficultySlider));
    return out;
}

long ZVUIESSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // An online game that loads is no longer reported (outside the
    // options' lock, which comes after the online object's).
    const bool online = ZVWithOnline([&](ZVGameSpy* service) { service->EndGameReporting(); });
    // Held until the return, so the bars and the summary describe the same settings.
    ZVReadHold hold(gGameOptions.GetLock());
    if (UIEntityGroup* group = form->GetEntityGroup(0)) group->Enable();
    if (gGameOptions.mGameKind == 0 && mSeveralHumans) {
        const auto bars = ZVPlaceLoadingBars(gGameOptions.mPlayerOptions);
        for (size_t slot = 0; slot < kzvMaxPlayers; ++slot) {
            if (bars[slot] < 0) continue;
            const ZVPlayerOptions& r = gGameOptions.mPlayerOptions[slot];
            // Online, a human's bar carries the player's online number.
            auto* number = dynamic_cast<UITextLabel*>(
                form->GetControl(kzvLoadingFirstBarNumber + static_cast<unsigned long>(bars[slot])));
            if (online && r.mPlayerType != 0 && number != nullptr) {
                number->SetText(UWideString(std::to_string(r.mSessionValue).c_str()));
                number->SetDisplayMode(1);
            }
            // Bar and number controls run in parallel: bar 6 is control 42, its number control 61.
            auto* bar = dynamic_cast<UIStatusBar*>(form->GetControl(kzvLoadingFirstBar + static_cast<unsigned long>(bars[slot])));
            if (bar == nullptr) continue;
            bar->SetDisplayMode(1);
            // Type 0 slots show as finished at once; the others start from zero.
            bar->SetCurrentRangeValue(r.mPlayerType == 0 ? 100 : 0);
        }
    }
    if (auto* summary = dynamic_cast<UITextLabel*>(form->GetControl(kzvLoadingSummary))) {
        summary->SetText(UWideString(ZVLoadingSummary(gGameOptions).c_str()));
        summary->SetDisplayMode(1);
    }
    return 0;
}
