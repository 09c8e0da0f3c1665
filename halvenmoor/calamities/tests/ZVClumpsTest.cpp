// The tree-clump layout: its edge cases, and the tiles it places compared
// with an independent model's (clumps_model.py writes them and runs the
// ClumpModel test over them).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/calamities/ZVClumps.h"

namespace {

ZVClumpContext OpenContext(uint32_t width, uint32_t height, uint32_t seed = 7)
{
    ZVClumpContext context;
    context.mDirectionRandom.SetSeed(seed);
    context.mFrontierRandom.SetSeed(seed);
    context.mWidth = width;
    context.mHeight = height;
    context.mSize = std::max(width, height);
    context.mPlantable = ZVClumpGrid(width, height);
    context.mBlocked = ZVClumpGrid(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) context.mPlantable.Set(int32_t(x), int32_t(y), 1);
    return context;
}

} // namespace

// A blocked centre ends the layout at the first step; a clump walled in
// after 3 of its 6 tiles closes at 3 and a new clump of the rest (3, same
// radius) is appended, whose tiles the placed count includes; the frontier
// pick of a 0.9 draw among 3 is the last entry.
TEST(Clumps, TheLayoutsEdgeCases)
{
    {
        ZVClumpContext context = OpenContext(8, 8);
        context.mBlocked.Set(4, 4, 1);
        context.mClumpRadii = {1, 1};
        ZVInGameTreeClumps clumps(context, context.mBlocked, 0.5f, 2, 4, 8, 8, context.mClumpRadii);
        clumps.Initialize({4.0f, 4.0f});
        EXPECT_TRUE(clumps.Step());
        EXPECT_TRUE(clumps.IsFinished()) << "its centre is taken";
        EXPECT_FALSE(clumps.Step());
        EXPECT_TRUE(clumps.mPlantedTiles.empty());
    }
    {
        // Only three tiles free in a row: (1, 1), (2, 1), (3, 1).
        ZVClumpContext context = OpenContext(6, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x) context.mPlantable.Set(x, y, y == 1 && x >= 1 && x <= 3 ? 1 : 0);
        context.mClumpRadii = {2};
        ZVInGameTreeClumps clumps(context, context.mBlocked, 0.5f, 1, 6, 4, 6, context.mClumpRadii);
        clumps.Initialize({2.0f, 1.0f});
        for (int i = 0; i < 20 && clumps.mClumpCount == 1; ++i) clumps.Step();
        ASSERT_EQ(clumps.mClumpCount, 2u) << "split";
        EXPECT_EQ(clumps.mClumpTargets[0], 3u);
        EXPECT_EQ(clumps.mClumpCounts[0], 3u);
        EXPECT_EQ(clumps.mClumpTargets[1], 3u);
        EXPECT_EQ(context.mClumpRadii.size(), 2u);
        EXPECT_EQ(context.mClumpRadii[1], 2u);
        EXPECT_EQ(clumps.GetPlacedCount(), 3u);
    }
    EXPECT_EQ(ZVClumps::FrontierIndex(0.9, 3), 2u);
    EXPECT_EQ(ZVClumps::FrontierIndex(0.0, 3), 0u);
    EXPECT_EQ(ZVClumps::FrontierIndex(0.5, 3), 2u);
}

// With a spread of 0 the next centre lies straight along the last
// direction; a search that starts at negative coordinates is mirrored.
TEST(Clumps, AZeroSpreadSeeksStraightOnAndNegativeStartsAreMirrored)
{
    ZVClumpContext context = OpenContext(30, 30);
    context.mClumpRadii = {3, 3};
    ZVInGameTreeClumps clumps(context, context.mBlocked, 0.0f, 2, 1, 30, 30, context.mClumpRadii);
    clumps.Initialize({10.0f, 10.0f});
    ASSERT_TRUE(clumps.Step()); // the first clump's one tile
    clumps.mDirection = GEVector(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(clumps.FindNextCenter());
    EXPECT_EQ(clumps.mClumpCenters[1].x, 13.0f);
    EXPECT_EQ(clumps.mClumpCenters[1].y, 10.0f);

    clumps.mClumpCenters[0] = {-5.0f, 2.0f};
    clumps.mDirection = GEVector(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(clumps.FindNextCenter());
    EXPECT_EQ(clumps.mClumpCenters[1].x, 5.0f) << "|-5| stands for -5";
}

// Fewer trees than clumps: every tree is a clump of one (the clump count
// is the tree count), so all of them are planted.
TEST(Clumps, FewerTreesThanClumpsPlantEveryTree)
{
    const ZVClumpContext open = OpenContext(12, 12);
    struct Case {
        uint32_t clumps, trees;
    };
    for (const Case c : {Case{5, 3}, Case{4, 1}, Case{2, 2}, Case{9, 0}}) {
        const std::vector<ZVClumpTile> tiles =
            ZVLayOutTreeClumps(3, 12, 12, open.mPlantable, open.mBlocked, 0.5f, c.clumps, c.trees);
        EXPECT_EQ(tiles.size(), size_t(c.trees)) << c.clumps << " clumps, " << c.trees << " trees";
    }
}

// The layouts of the model's table: the same tiles in the same order.
TEST(ClumpModel, EveryLayoutOfTheModelsTableMatches)
{
    const char* path = std::getenv("ZV_CLUMP_MODEL_CASES");
    if (path == nullptr) GTEST_SKIP() << "run by clumps_model.py";
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream head(line);
        std::string word, kind;
        uint32_t seed = 0, width = 0, height = 0, clumps = 0, total = 0;
        double spread = 0.0;
        head >> word >> seed >> width >> height >> spread >> clumps >> total >> kind;
        ASSERT_EQ(word, "case");
        std::string plantLine, blockLine, expectLine;
        ASSERT_TRUE(std::getline(in, plantLine) && std::getline(in, blockLine) && std::getline(in, expectLine));
        ZVClumpGrid plant(width, height), block(width, height);
        const std::string cells = plantLine.substr(10), blocked = blockLine.substr(8);
        ASSERT_EQ(cells.size(), size_t(width) * height);
        for (uint32_t i = 0; i < cells.size(); ++i) {
            plant.Set(int32_t(i % width), int32_t(i / width), uint8_t(cells[i] - '0'));
            block.Set(int32_t(i % width), int32_t(i / width), uint8_t(blocked[i] - '0'));
        }
        std::istringstream expect(expectLine);
        size_t n = 0;
        expect >> word >> n;
        std::vector<ZVClumpTile> want(n);
        for (ZVClumpTile& t : want) expect >> t.x >> t.y;
        const std::vector<ZVClumpTile> got =
            ZVLayOutTreeClumps(seed, width, height, plant, block, float(spread), clumps, total);
        ASSERT_EQ(got.size(), want.size()) << kind << " seed " << seed;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(got[i] == want[i]) << kind << " seed " << seed << " tile " << i << ": (" << got[i].x << ", "
                                           << got[i].y << ") against (" << want[i].x << ", " << want[i].y << ")";
        ++cases;
    }
    EXPECT_EQ(cases, 100);
}
