#include <gtest/gtest.h>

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

    static uint64_t Attempt(const char* script, uint32_t tiles, uint32_t players, uint32_t seed)
    {
        std::string message;
        const uint64_t digest = TWSampleAttempt(*names_, script, tiles, players, seed, message);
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

} // namespace
