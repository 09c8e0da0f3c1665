// Route planners on the sub-sector graph: the enemy avoidance's costs and a
// route that leaves the side of a lake where enemies stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "halvenmoor/pathing/ZVAIGraphPathGoalModifiers.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/tests/PathField.h"

namespace {

using pathtest::Field;
using P = pathtest::P;

// Runs route planners over an analysed field with a lake in the middle, and checks both whole
// routes and single step costs. SetUp analyses the field and hands the view and the analysis to
// the path manager, which LowestY then asks for a route from one shore to the other. The influence
// table starts empty; tests add units to it and attach it to a planner, so costs change as units
// are added.
class Planners : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lake fills x 14 to 33 and y 8 to 41, leaving a strip at y 0 to 7 and another at y 42
        // to 47.
        for (long x = 14; x < 34; ++x)
            for (long y = 8; y < 42; ++y) mField.Water(x, y);
        mAnalysis.AnalyzeTerrainOnly(mField);
        mAnalysis.Analyze(mField);
        // Kinds not named here keep the 0 from the member's initialiser.
        mLand[kzvPathOpenLand] = mLand[kzvPathShallow] = mLand[kzvPathShallowShore] = mLand[kzvPathShallowNearShore] = 1;
        mManager.SetTerrainView(&mField);
        mManager.SetAnalysis(&mAnalysis);
        // Any two different numbers are enemies, player 0 included.
        mTable.SetEnemyTest([](std::uint32_t a, std::uint32_t b) { return a != b; });
    }
    // The route's smallest y: below the lake or above it.
    long LowestY(ZVAIGraphPathGoalModifierBase* planner)
    {
        ZVAutoPathRequest* r = mManager.CreateAutoPathRequest(1, P(5, 25), P(42, 25), mLand, -1, true, planner);
        EXPECT_TRUE(r->mDone);
        // Larger than any y on the 48-tile field, so the first route point replaces it.
        long lowest = 1000;
        for (const P& c : r->mRoute) lowest = std::min(lowest, c.y);
        EXPECT_FALSE(r->mRoute.empty());
        r->Dereference();
        return lowest;
    }

    Field mField{48};
    ZVAIContinentManager mAnalysis;
    std::uint8_t mLand[ZVAutoPathRequest::kKindCount] = {};
    ZVPathManager mManager;
    ZVInfluenceTable mTable{48, 3};
};

TEST_F(Planners, EnemyAvoidanceLeavesTheGuardedSideOfTheLake)
{
    // Either side may be the plain route's choice; the test notes which and guards that one.
    const bool south = LowestY(nullptr) < 8;
    // Enemies (player 2) along the side the plain route takes.
    for (long x = 0; x < 48; x += 9) mTable.Add(2, 100, x, south ? 2 : 46);
    auto* avoid = new ZVAIGPModifierEnemyAvoidance(1);
    avoid->SetInfluenceTable(&mTable);
    const long lowest = LowestY(avoid);
    EXPECT_EQ(lowest < 8, !south) << "the route goes round the other side";
    avoid->Dereference();
}

TEST_F(Planners, EnemyAvoidanceCosts)
{
    auto* avoid = new ZVAIGPModifierEnemyAvoidance(1);
    avoid->SetInfluenceTable(&mTable);
    const ZVAIPathSubSector* a = mAnalysis.GetPathSubSectorAt(2, 2);
    ASSERT_NE(a, nullptr);
    // Neighbours of a by sector position.
    const ZVAIPathSubSector* straight = nullptr;
    const ZVAIPathSubSector* diagonal = nullptr;
    for (const ZVAIPathSubSector* n : a->mNeighbours) {
        // A neighbour in a's own sector matches on both x and y and would be taken for a straight
        // step.
        if (n->mSector == a->mSector) continue;
        const bool sameX = n->mSector->mXIndex == a->mSector->mXIndex, sameY = n->mSector->mYIndex == a->mSector->mYIndex;
        if ((sameX || sameY) && straight == nullptr) straight = n;
        if (!sameX && !sameY && diagonal == nullptr) diagonal = n;
    }
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(avoid->GetEdgeCost(a, a), 1u);
    EXPECT_EQ(avoid->GetEdgeCost(a, straight), 10u);
    // A missing diagonal neighbour only skips this check, while a missing straight one ends the
    // test, since later steps read it.
    if (diagonal != nullptr) {
        EXPECT_EQ(avoid->GetEdgeCost(a, diagonal), 14u);
    }
    // Added only after the plain cost of 10 was read. The amount 5 does not appear in the new
    // cost; the surcharge is a constant.
    mTable.Add(0, 5, straight->mCentre.x, straight->mCentre.y);  // player 0 counts for avoidance
    EXPECT_EQ(avoid->GetEdgeCost(a, straight), 10u + ZVAIGPModifierEnemyAvoidance::kEnemySurcharge);
    mTable.Add(1, 50, 40, 40);  // the planner's own units never count
    EXPECT_EQ(avoid->GetInfluenceCost(a, mAnalysis.GetPathSubSectorAt(40, 40), true), 1u);
    avoid->Dereference();

    auto* target = new ZVAIGPGModiferUseInfluenceCostsBase(1, 2);
    target->SetInfluenceTable(&mTable);
    // Player 1's 50 already stands on this spot and must not count: 1 + 7 = 8, not 58.
    mTable.Add(2, 7, 40, 40);
    EXPECT_EQ(target->GetInfluenceCost(a, mAnalysis.GetPathSubSectorAt(40, 40), false), 8u);
    target->Dereference();
    auto* none = new ZVAIGPGModiferUseInfluenceCostsBase(1, -1);
    none->SetInfluenceTable(&mTable);
    EXPECT_EQ(none->GetInfluenceCost(a, mAnalysis.GetPathSubSectorAt(40, 40), false), 1u) << "no target player reads 0";
    none->Dereference();
}

} // namespace
