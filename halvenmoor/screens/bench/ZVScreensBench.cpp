// A full lobby redraw (sixteen rows, every field) and the post-game
// summary's report list for eight players with thirty statistics of 10,000
// samples each.
#include <benchmark/benchmark.h>

#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/screens/ZVUILobbySlots.h"
#include "halvenmoor/screens/ZVUIPostGame.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVGameSummary.h"

namespace {

// Only the ZVLobbyRefreshRows loop is timed; building the form, filling the options and the
// clean-up fall outside it. The values written to the global gGameOptions stay there afterwards.
void LobbyRedraw(benchmark::State& state)
{
    ZVUIManager manager(nullptr, nullptr, 2, 32, nullptr, 0);
    UIForm form(280, 1, &manager, 26, false);
    std::vector<UITextLabel*> labels;
    // Three labels for each of 16 slots make 48; slot 5's are numbered 5 past each of the three
    // first indices.
    for (unsigned long slot = 0; slot < 16; ++slot)
        for (unsigned long first : {kzvLobbyFirstTypeLabel, kzvLobbyFirstTeamLabel, kzvLobbyFirstPing}) {
            auto* label = new UITextLabel(nullptr, first + slot, GERectangle(0L, 0L, 100L, 20L), &form, 0, first + slot, 0, 0, 0);
            form.AddControl(label, 0);
            labels.push_back(label);
        }
    for (size_t i = 0; i < kzvMaxPlayers; ++i) {
        // Indices 0, 3, 6 and so on get type 1 and the rest 0, so the refresh meets both values.
        gGameOptions.mPlayerOptions[i].mPlayerType = i % 3 == 0 ? 1 : 0;
        gGameOptions.mPlayerOptions[i].mPlayerName = "Player/Name";
        gGameOptions.mPlayerOptions[i].mPing = 120.0f + static_cast<float>(i);
    }
    for (auto _ : state) ZVLobbyRefreshRows(&form);
    // Each label leaves the form before it is deleted, because the form outlives this loop and
    // would otherwise hold dangling pointers.
    for (UITextLabel* label : labels) {
        form.RemoveControl(label, 0);
        delete label;
    }
}
BENCHMARK(LobbyRedraw)->Unit(benchmark::kMicrosecond);

void PostGameReportList(benchmark::State& state)
{
    ZVGameSummary summary;
    summary.mRecords.resize(9);
    for (size_t p = 0; p < summary.mRecords.size(); ++p) {
        summary.mRecords[p].mDisplayName = "Player";
        summary.mRecords[p].mHuman = p % 2;
        auto& statistics = summary.mRecords[p].mStatistics;
        for (uint32_t s = 1; s <= 30; ++s) {
            // GetSeries gives a const reference, so the cast is needed to fill the series in
            // place.
            auto& series = const_cast<ZVPStatisticSeries&>(statistics.GetSeries(s));
            series.mSamples.resize(10000);
            // The first value cycles through 0 to 96 and the second climbs by 100, ending at
            // 999,900.
            for (uint32_t i = 0; i < 10000; ++i) series.mSamples[i] = {i % 97, i * 100};
            // Matches the largest i % 97, and must change with that modulus.
            series.mMaximum = 96;
        }
    }
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping results nothing else reads.
        benchmark::DoNotOptimize(ZVPGSMakePlayerStats(summary));
        benchmark::DoNotOptimize(ZVPGSComputeEpochRange(summary));
    }
}
BENCHMARK(PostGameReportList)->Unit(benchmark::kMicrosecond);

} // namespace
