#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "platform/rmap/TWGenerator.h"
#include "platform/rmap/tests/SampleAttempt.h"
#include "tools/brindle/RMULoad.h"

namespace {

// The sample scripts of the program folder over every map size and player
// count, with the names the sample tables give.
class SampleMatrix : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* game = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(game, nullptr);
        FSInitialize(UWideString(game));
        names_ = new ZVRMAttributes;
        RMULoadUnitNames(*names_);
        RMULoadTerrainNames(*names_);
        RMULoadCliffTerrainNames(*names_);
    }
    static void TearDownTestSuite() { delete names_; }

    static uint64_t Attempt(const char* script, uint32_t tiles, uint32_t players, uint32_t seed,
                            const std::vector<std::vector<uint32_t>>& teams = {}, TWSampleStarts* starts = nullptr)
    {
        std::string message;
        const uint64_t digest = TWSampleAttempt(*names_, script, tiles, players, seed, message, teams, starts);
        if (!message.empty()) ADD_FAILURE() << script << ": " << message;
        return digest;
    }

    static ZVRMAttributes* names_;
};

ZVRMAttributes* SampleMatrix::names_ = nullptr;

TEST_F(SampleMatrix, EveryScriptSizeAndPlayerCountGivesAMap)
{
    for (const char* script : {"Continental", "Islands"}) {
        for (uint32_t tiles : {48u, 58u, 76u, 106u, 160u}) {
            for (uint32_t players = 1; players <= 16; ++players) {
                SCOPED_TRACE(std::string(script) + " " + std::to_string(tiles) + " " + std::to_string(players));
                const uint64_t first = Attempt(script, tiles, players, 1000 + players);
                EXPECT_NE(first, 0u);
                EXPECT_EQ(Attempt(script, tiles, players, 1000 + players), first);
            }
        }
    }
}

TEST_F(SampleMatrix, DigestsArePinned)
{
    struct Row {
        const char* script;
        uint32_t tiles, players, seed;
        uint64_t digest;
    };
    const Row rows[] = {
        {"Continental", 76, 4, 1, 0x0540ef1eb1e1e12bull},
        {"Islands", 160, 16, 2, 0xa8a93c51ab5ae9e5ull},
        {"Continental", 48, 2, 3, 0x8408725584e7a256ull},
        {"Islands", 106, 8, 4, 0x7e411666badd1775ull},
    };
    for (const Row& row : rows) {
        const uint64_t digest = Attempt(row.script, row.tiles, row.players, row.seed);
        SCOPED_TRACE(std::string(row.script) + " " + std::to_string(row.tiles) + " " + std::to_string(row.players));
        EXPECT_EQ(digest, row.digest);
    }
}

// Whether every team's members stand side by side around the centre: in the
// order of their angles, each team is one unbroken run (the circle closes).
bool TeamsSideBySide(const TWSampleStarts& starts, const std::vector<std::vector<uint32_t>>& teams)
{
    std::vector<std::pair<float, uint32_t>> around;
    for (const ZVRMPlayer& p : starts.mPlayers)
        around.push_back({std::atan2(p.mStartY - starts.mCenterY, p.mStartX - starts.mCenterX), p.mPlayerIndex});
    std::stable_sort(around.begin(), around.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const size_t n = around.size();
    for (const std::vector<uint32_t>& team : teams) {
        if (team.size() < 2 || team.size() >= n) continue;
        auto member = [&](size_t i) {
            return std::find(team.begin(), team.end(), around[i % n].second) != team.end();
        };
        // The runs of members: entering a run is a member after a non-member.
        size_t runs = 0;
        for (size_t i = 0; i < n; ++i) runs += member(i) && !member(i + n - 1) ? 1 : 0;
        if (runs != 1) return false;
    }
    return true;
}

TEST_F(SampleMatrix, TeamLayoutsGiveMapsWithTeamsSideBySide)
{
    using Teams = std::vector<std::vector<uint32_t>>;
    struct Layout {
        uint32_t players;
        Teams teams;
    };
    const Layout layouts[] = {
        {4, {{1, 3}, {2, 4}}},
        {6, {{1, 2, 3}, {4, 5, 6}}},
        {7, {{1, 4, 7}, {2, 5}, {3, 6}}},
        {8, {{1, 3, 5, 7}, {2, 4, 6, 8}}},
        {16, {{1, 9}, {2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {7, 15}, {8, 16}}},
        {5, {{2, 5}}}, // three players in no team
    };
    for (const char* script : {"Continental", "Islands"}) {
        for (uint32_t tiles : {48u, 76u, 160u}) {
            for (const Layout& layout : layouts) {
                SCOPED_TRACE(std::string(script) + " " + std::to_string(tiles) + " " + std::to_string(layout.players));
                TWSampleStarts starts;
                const uint64_t first = Attempt(script, tiles, layout.players, 77 + tiles, layout.teams, &starts);
                ASSERT_NE(first, 0u);
                EXPECT_EQ(Attempt(script, tiles, layout.players, 77 + tiles, layout.teams), first);
                ASSERT_EQ(starts.mPlayers.size(), layout.players);
                EXPECT_TRUE(TeamsSideBySide(starts, layout.teams));
                for (size_t i = 0; i < starts.mPlayers.size(); ++i)
                    for (size_t j = i + 1; j < starts.mPlayers.size(); ++j) {
                        const float dx = starts.mPlayers[i].mStartX - starts.mPlayers[j].mStartX;
                        const float dy = starts.mPlayers[i].mStartY - starts.mPlayers[j].mStartY;
                        EXPECT_GE(dx * dx + dy * dy, kTWMinimumStartDistance * kTWMinimumStartDistance);
                    }
            }
        }
    }
}

} // namespace
