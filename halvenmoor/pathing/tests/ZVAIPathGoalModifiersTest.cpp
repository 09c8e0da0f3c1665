// The tile path goal modifiers: sea tests and shore costs over an analysed
// map, the attack-range modifier's end nodes, walls that do not block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"
#include "halvenmoor/pathing/ZVPathManager.h"

namespace {

using P = U2DPoint<long>;

class Lake : public ZVAITerrainView {
public:
    // Water in the square [16, 48) x [16, 48) of a 64-tile map; edge tiles
    // on the outer ring.
    long GetWidth() const override { return 64; }
    bool HasTile(std::uint32_t x, std::uint32_t y) const override { return x < 64 && y < 64; }
    std::uint32_t GetTerrainType(std::uint32_t x, std::uint32_t y) const override
    {
        return x >= 16 && x < 48 && y >= 16 && y < 48 ? kzvTerrainWater : 3;
    }
    bool IsEdgeTile(std::uint32_t x, std::uint32_t y) const override { return x == 0 || y == 0 || x == 63 || y == 63; }
};

class Modifiers : public ::testing::Test {
protected:
    void SetUp() override
    {
        mAnalysis.AnalyzeTerrainOnly(mLake);
        mAnalysis.Analyze(mLake);
    }
    Lake mLake;
    ZVAIContinentManager mAnalysis;
};

TEST_F(Modifiers, SeaTestsAndShoreCosts)
{
    auto* sea = new ZVAIBPGModifierSea(&mLake, &mAnalysis);
    EXPECT_TRUE(sea->IsBoundedModifier());
    EXPECT_EQ(sea->GetTag(), kzvModifierTagSea);
    EXPECT_TRUE(sea->TestTile(30, 30, 0));
    EXPECT_FALSE(sea->TestTile(5, 5, 0)) << "land";
    EXPECT_FALSE(sea->TestTile(64, 30, 0)) << "off the map";

    // Tiles of the lake by their shore value: open water in the middle,
    // shore values near the banks.
    P zero(-1, -1), negative(-1, -1), positive(-1, -1);
    for (long x = 16; x < 48; ++x)
        for (long y = 16; y < 48; ++y) {
            const long v = mAnalysis.GetTerrainByteAt(x, y);
            P& slot = v == 0 ? zero : v < 0 ? negative : positive;
            if (slot.x < 0) slot = P(x, y);
        }
    ASSERT_GE(zero.x, 0);
    ASSERT_TRUE(negative.x >= 0 || positive.x >= 0) << "the banks carry shore values";
    for (const P& t : {zero, negative, positive}) {
        if (t.x < 0) continue;
        const long v = mAnalysis.GetTerrainByteAt(t.x, t.y);
        const auto x = std::uint32_t(t.x), y = std::uint32_t(t.y);
        EXPECT_EQ(sea->GetStepCost(x - 1, y, x, y), 10u + std::uint32_t(std::labs(v))) << t.x << "," << t.y;
        EXPECT_EQ(sea->GetStepCost(x - 1, y - 1, x, y), 14u + std::uint32_t(std::labs(v)));
        struct Mode {
            std::uint32_t mode;
            bool passes;
        } modes[] = {{0, true}, {2, v >= 0}, {3, v == 0}, {7, true}};
        for (const Mode& m : modes) {
            sea->SetShoreMode(m.mode);
            EXPECT_EQ(sea->TestTile(x, y, 0), m.passes) << "mode " << m.mode << " shore " << v;
        }
        sea->SetShoreMode(0);
    }
    // The tile search's sea modifier follows the same rules, untagged and
    // deaf to end tests; the bounded one accepts only a search run dry.
    auto* tileSea = new ZVAIPathGoalModifierSea(&mLake, &mAnalysis);
    EXPECT_FALSE(tileSea->IsBoundedModifier());
    EXPECT_EQ(tileSea->GetTag(), 0u);
    for (const P& t : {zero, negative, positive, P(5, 5), P(63, 30)}) {
        if (t.x < 0) continue;
        const auto x = std::uint32_t(t.x), y = std::uint32_t(t.y);
        EXPECT_EQ(tileSea->TestTile(x, y, 0), sea->TestTile(x, y, 0));
        EXPECT_EQ(tileSea->GetStepCost(x - 1, y - 1, x, y), sea->GetStepCost(x - 1, y - 1, x, y));
    }
    tileSea->Dereference();
    EXPECT_TRUE(sea->AcceptNode(false, 0, 0));
    EXPECT_FALSE(sea->AcceptNode(true, 30, 30));
    sea->Dereference();

    // Inside the destination rectangle the shore costs nothing.
    const P shore = negative.x >= 0 ? negative : positive;
    ZVPathBoundedMachine m(4, &mLake);
    auto* seaOnGoal = new ZVAIBPGModifierSea(&mLake, &mAnalysis);
    m.GetGoal().SetModifier(seaOnGoal);
    m.SetStart(P(30, 30));
    m.SetDestination(shore);
    m.GetGoal().SetBound(U2DRectangle<long>(63, 0, 63, 0));
    m.SetRevsPerUpdate(-1);
    m.SetTileCap(5);
    m.FindPath();
    EXPECT_EQ(seaOnGoal->GetStepCost(std::uint32_t(shore.x - 1), std::uint32_t(shore.y), std::uint32_t(shore.x),
                                     std::uint32_t(shore.y)),
              10u);
    seaOnGoal->Dereference();
}

TEST_F(Modifiers, AttackRangeEndsTheSearchInRange)
{
    auto* attack = new ZVAIBPGModifierEnemyIsAttackableByUnit(&mLake, &mAnalysis, nullptr, nullptr, 2.0f);
    EXPECT_EQ(attack->GetTag(), kzvModifierTagEnemyIsAttackable);
    ZVPathBoundedMachine m(4, &mLake);
    m.GetGoal().SetModifier(attack);
    m.GetGoal().mReferencePoint = P(5, 5);
    struct Case {
        bool node;
        P tile;
        bool accepted;
        P reference;
    } cases[] = {
        {false, P(40, 40), true, P(5, 5)},  // a search that ran dry
        {true, P(6, 6), true, P(6, 6)},     // 2 <= 4: moves the reference
        {true, P(9, 9), false, P(6, 6)},    // 18 > 4
        {true, P(8, 6), true, P(8, 6)},     // exactly 2 away
    };
    for (const Case& c : cases) {
        EXPECT_EQ(attack->AcceptNode(c.node, std::uint32_t(c.tile.x), std::uint32_t(c.tile.y)), c.accepted) << c.tile.x;
        EXPECT_EQ(m.GetGoal().mReferencePoint, c.reference) << c.tile.x;
    }
    attack->Dereference();

    // Through a search: it ends at the first tile within range 3 of the
    // destination instead of the destination itself.
    auto* inRange = new ZVAIBPGModifierEnemyIsAttackableByUnit(&mLake, &mAnalysis, nullptr, nullptr, 3.0f);
    ZVPathManager manager;
    std::vector<P> path;
    EXPECT_FALSE(manager.FindPathNow(mLake, P(3, 5), P(14, 5), path, 200, U2DRectangle<long>(), inRange));
    ASSERT_FALSE(path.empty());
    const double dx = double(path.front().x - 14), dy = double(path.front().y - 5);
    EXPECT_LE(dx * dx + dy * dy, 9.0);
    EXPECT_LT(path.size(), 11u) << "shorter than the whole way";
    inRange->Dereference();
}

TEST_F(Modifiers, WallsDoNotBlockTestsOnlyEdgeAndTerrain)
{
    auto* walls = new ZVAIBPGModifierWallsDoNotBlock(&mLake, &mAnalysis);
    EXPECT_EQ(walls->GetTag(), kzvModifierTagWallsDoNotBlock);
    EXPECT_TRUE(walls->TestTile(5, 5, 0));
    EXPECT_FALSE(walls->TestTile(0, 5, 0)) << "edge tile";
    EXPECT_FALSE(walls->TestTile(20, 20, 0)) << "water";
    EXPECT_EQ(walls->GetStepCost(5, 5, 6, 5), 10u);
    EXPECT_EQ(walls->GetStepCost(5, 5, 6, 6), 14u);
    walls->Dereference();
}

} // namespace
