#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "platform/rmap/TWGenerator.h"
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

    // One attempt; a digest of the starts and resources placed (0 when a
    // step fails).
    static uint64_t Attempt(const char* script, uint32_t tiles, uint32_t players, uint32_t seed)
    {
        ZVRMAttributes record;
        record.mUnitData = names_->mUnitData;
        record.mTerrainInfos = names_->mTerrainInfos;
        record.mCliffInfos = names_->mCliffInfos;
        record.SeedGenerators(seed);
        record.mPlayerCount = players;
        record.mMapSizeClass = static_cast<uint32_t>(ZVRMMapSizeClass(tiles));
        record.mScriptFolder.SetVolume(gStartupVolume);
        record.mScriptFolder.SetDirectory(gStartupDirectory + "Data\\Random Map Scripts\\");
        std::vector<std::string> messages;
        if (TWSetRandomMapValues(record, UWideString(script), &messages) != 0) {
            ADD_FAILURE() << script << ": " << (messages.empty() ? "" : messages[0]);
            return 0;
        }
        const uint32_t w = tiles + 1;
        ZVRMAllocateGrids(record, w, nullptr);
        const int half = int(w) / 2;
        ZVRMCreateValidMap(record, w, [&](uint32_t x, uint32_t y) { return std::abs(int(x) - half) + std::abs(int(y) - half) <= half; });
        if (TWGeneratePlayerPositions(record) != 0 || TWCreateLandWaterMap(record) != 0 ||
            TWGenerateResources(record) != 0 || TWCreateTrees(record) != 0)
            return 0;
        uint64_t digest = 1469598103934665603ull;
        auto mix = [&](uint32_t v) {
            for (int b = 0; b < 4; ++b) digest = (digest ^ ((v >> (8 * b)) & 0xFF)) * 1099511628211ull;
        };
        auto bits = [](float f) {
            uint32_t u;
            std::memcpy(&u, &f, sizeof u);
            return u;
        };
        for (const ZVRMPlayer& p : record.mPlayers) {
            mix(p.mPlayerIndex);
            mix(uint32_t(p.mStartTileX));
            mix(uint32_t(p.mStartTileY));
        }
        for (const ZVRMResource& r : record.mResources) {
            mix(r.mKind);
            mix(r.mVariant);
            mix(bits(r.mX));
            mix(bits(r.mY));
        }
        return digest == 0 ? 1 : digest;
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
        {"Islands", 160, 16, 2, 0xf1bf5779875eb5abull},
        {"Continental", 48, 2, 3, 0x8408725584e7a256ull},
        {"Islands", 106, 8, 4, 0x843c9b62110abbf6ull},
    };
    for (const Row& row : rows) {
        const uint64_t digest = Attempt(row.script, row.tiles, row.players, row.seed);
        SCOPED_TRACE(std::string(row.script) + " " + std::to_string(row.tiles) + " " + std::to_string(row.players));
        EXPECT_EQ(digest, row.digest);
    }
}

} // namespace
