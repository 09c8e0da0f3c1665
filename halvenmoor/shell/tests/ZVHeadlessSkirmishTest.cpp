// A seeded skirmish of two armies in a headless game on the built data: ten
// spearmen, ten archers and four horsemen a side, of the sample classes and
// their behaviour scripts, standing idle in sight of each other on open
// ground, so that their own target scans start the fight. The same seed
// fights the same battle (every tick's checksum and the survivors), a game
// saved at tick 300 and loaded goes on with the same checksums, and with
// ZV_HEADLESS_SKIRMISH_LOG set every tick's checksum is written there, so
// that two processes can be compared (headless_skirmish_twice.py).
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

constexpr int32_t kSpearmanClass = 20, kArcherClass = 21, kHorsemanClass = 22;
constexpr uint32_t kSavedAt = 300, kMostTicks = 1500;

class HeadlessSkirmish : public HeadlessSampleGameGivingUnitsBack {
protected:
    using Armies = std::array<std::vector<uint32_t>, 2>;
    struct Battle {
        std::vector<uint32_t> mSums;     // every tick's checksum
        std::array<int32_t, 2> mStanding{}; // survivors of each side
    };

    // The two towns on the second size of map (58 tiles a side) and the two
    // armies on open ground beside the player's town centre: each side's
    // horsemen, archers and spearmen in rows ten tiles wide, the spearmen in
    // front, three open rows between the fronts. The first archer of the
    // player's side falls just outside the map's playable diamond, where the
    // grid has no tile: it is made off the map. Gives the ids of each side's
    // units.
    Armies Begin(uint32_t seed)
    {
        Armies ids;
        BeginTwoTowns(seed, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
        if (::testing::Test::HasFatalFailure()) return ids;
        int32_t x = 0, y = 0;
        Ground(x, y);
        if (::testing::Test::HasFatalFailure()) return ids;
        const struct Row {
            int32_t classId, count, offset;
        } rows[] = {{kHorsemanClass, 4, 0}, {kArcherClass, 10, 1}, {kSpearmanClass, 10, 2}};
        for (int side = 0; side < 2; ++side)
            for (const Row& row : rows)
                for (int32_t i = 0; i < row.count; ++i) {
                    // The second side mirrors the first across the gap.
                    const int32_t ty = side == 0 ? y + row.offset : y + 8 - row.offset;
                    const int32_t tx = x + i + (row.count < 10 ? 3 : 0);
                    ZVComplexUnit* u = Place(side == 0 ? mPlayer : mEnemy, row.classId, tx, ty);
                    EXPECT_NE(u, nullptr) << "side " << side << " class " << row.classId << " at " << tx << ", " << ty;
                    if (u != nullptr) ids[size_t(side)].push_back(u->GetID());
                }
        return ids;
    }
    static std::array<int32_t, 2> Standing(const Armies& ids)
    {
        std::array<int32_t, 2> standing{};
        for (size_t side = 0; side < 2; ++side)
            for (uint32_t id : ids[side]) {
                auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
                if (u != nullptr && u->mHitPoints > 0 && !u->GetIsQueuedForRemoval()) ++standing[side];
            }
        return standing;
    }
    // How many of the units stand off the map.
    static int32_t OffTheMap(const Armies& ids)
    {
        int32_t off = 0;
        for (const auto& side : ids)
            for (uint32_t id : side) {
                auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
                if (u != nullptr && u->GetTileX() == krtsNoTile && u->GetTile() == nullptr) ++off;
            }
        return off;
    }
    static bool Over(const Armies& ids)
    {
        const std::array<int32_t, 2> s = Standing(ids);
        return s[0] == 0 || s[1] == 0;
    }
    // Ticks until one side has no one standing or the most ticks have run.
    std::vector<uint32_t> Fight(const Armies& ids, uint32_t ticks)
    {
        return RunUntil([&] { return Over(ids); }, ticks);
    }
    static void Append(std::vector<uint32_t>& to, const std::vector<uint32_t>& more)
    {
        to.insert(to.end(), more.begin(), more.end());
    }
};

} // namespace

TEST_F(HeadlessSkirmish, TheSameSeedFightsTheSameBattleAndASaveGoesOnAsTheUnbrokenRun)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    // The first run is saved at tick 300 and fights on to the end.
    Battle first;
    Armies ids = Begin(4242);
    ASSERT_EQ(ids[0].size(), 24u);
    ASSERT_EQ(ids[1].size(), 24u);
    const int32_t offTheMap = OffTheMap(ids);
    EXPECT_GE(offTheMap, 1) << "the armies no longer reach past the playable diamond";
    first.mSums = RunUntil([] { return false; }, kSavedAt);
    ASSERT_FALSE(Over(ids)) << "the battle was over before the save";
    const std::array<int32_t, 2> beforeSave = Standing(ids);
    ASSERT_EQ(ZVSaveGame(UWideString("skirmish.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    Append(first.mSums, Fight(ids, kMostTicks - kSavedAt));
    first.mStanding = Standing(ids);
    End();
    EXPECT_TRUE(Over(ids) || first.mSums.size() == kMostTicks);
    // There was a fight: both sides lost soldiers, and some fell only after
    // the save.
    EXPECT_LT(first.mStanding[0], 24);
    EXPECT_LT(first.mStanding[1], 24);
    EXPECT_LT(first.mStanding[0] + first.mStanding[1], beforeSave[0] + beforeSave[1]);

    // The second run, unsaved, steps alike.
    Battle second;
    ids = Begin(4242);
    second.mSums = Fight(ids, kMostTicks);
    second.mStanding = Standing(ids);
    End();
    EXPECT_EQ(second.mSums, first.mSums) << Parting(second.mSums, first.mSums);
    EXPECT_EQ(second.mStanding, first.mStanding);

    // The loaded game goes on from tick 300 with the first run's checksums.
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("skirmish.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(Standing(ids), beforeSave);
    EXPECT_EQ(OffTheMap(ids), offTheMap);
    const std::vector<uint32_t> resumed = Fight(ids, uint32_t(first.mSums.size()) - kSavedAt);
    const std::vector<uint32_t> rest(first.mSums.begin() + kSavedAt, first.mSums.end());
    EXPECT_EQ(resumed, rest) << Parting(resumed, rest);
    EXPECT_EQ(Standing(ids), first.mStanding);
    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();

    if (const char* path = std::getenv("ZV_HEADLESS_SKIRMISH_LOG")) {
        std::FILE* out = std::fopen(path, "w");
        ASSERT_NE(out, nullptr);
        for (size_t i = 0; i < first.mSums.size(); ++i) std::fprintf(out, "tick %zu checksum %08x\n", i, first.mSums[i]);
        std::fprintf(out, "survivors %d %d\n", first.mStanding[0], first.mStanding[1]);
        std::fclose(out);
    }
    std::printf("skirmish: %zu ticks, %d and %d standing of 24\n", first.mSums.size(), first.mStanding[0],
                first.mStanding[1]);
}
