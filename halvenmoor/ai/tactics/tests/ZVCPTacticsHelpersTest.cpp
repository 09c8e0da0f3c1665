// The shared tactics helpers: the central point, the units of a tile
// rectangle and the order of enemy entries.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kSoldier;
using census::kTownCentre;
using P = U2DPoint<long>;

TEST(ComputerPlayerTacticsHelpers, TheCentralPointIsTheTruncatedMeanOrTheNearestPoint)
{
    struct Case {
        std::vector<P> points;
        bool snap;
        P want;
    } cases[] = {
        {{}, false, P(0, 0)},
        {{}, true, P(0, 0)},
        {{P(0, 0), P(3, 0)}, false, P(1, 0)},
        {{P(0, 0), P(3, 0)}, true, P(0, 0)},
        {{P(3, 0), P(0, 0)}, true, P(0, 0)},
        // Equal distances: the lowest index.
        {{P(2, 0), P(0, 0)}, true, P(2, 0)},
        {{P(-3, -1), P(0, 0)}, false, P(-1, 0)},
        {{P(1, 1), P(2, 2), P(3, 3)}, true, P(2, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVCPFindCentralPoint(c.points, c.snap), c.want) << c.points.size() << " " << c.snap;
}

class Helpers : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        ZVGetUnitGrid().Reset(48, 48, 4);
    }
    void TearDown() override
    {
        ZVGetUnitGrid().Clear();
        Tactics::TearDown();
    }
    ZVComplexUnit* Placed(int32_t classId, float x, float y)
    {
        ZVComplexUnit* u = Add(classId, x, y);
        ZVGetUnitGrid().RemoveUnitEverywhere(*u);
        ZVGetUnitGrid().AddUnit(*u);
        return u;
    }
};

TEST_F(Helpers, ALargeUnitOverlappingTheRectangleIsGatheredOnceWhenAsked)
{
    ZVGetUnitClass(kTownCentre)->mTileSize = 3;
    // Its tile lies one tile left of the rectangle; its square (x 2 to 4,
    // y 10 to 12) meets four cells of four tiles.
    ZVComplexUnit* centre = Placed(kTownCentre, 2.0f, 10.0f);
    ZVComplexUnit* inside = Placed(kSoldier, 5.0f, 10.0f);
    Placed(kSoldier, 20.0f, 10.0f);
    const U2DRectangle<long> r(12, 3, 8, 8);
    std::vector<ZVComplexUnit*> once;
    EXPECT_EQ(ZVCPGatherUnitsInRectangle(r, once, nullptr, true), 2u);
    EXPECT_EQ(std::count(once.begin(), once.end(), centre), 1);
    EXPECT_EQ(std::count(once.begin(), once.end(), inside), 1);
    EXPECT_TRUE(std::is_sorted(once.begin(), once.end(),
                               [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); }));
    std::vector<ZVComplexUnit*> every;
    ZVCPGatherUnitsInRectangle(r, every, nullptr, false);
    EXPECT_EQ(std::count(every.begin(), every.end(), centre), 4) << "once for each cell that lists it";
    std::vector<ZVComplexUnit*> filtered;
    EXPECT_EQ(ZVCPGatherUnitsInRectangle(r, filtered, [](const ZVComplexUnit& u) { return u.GetClass()->mTileSize < 2; },
                                         true),
              1u);
}

TEST_F(Helpers, EnemyEntriesGoByNeighboursThenFarthestFirst)
{
    const uint32_t a = Add(kSoldier, 2.0f, 2.0f)->GetID();
    const uint32_t b = Add(kSoldier, 9.0f, 2.0f)->GetID();
    const uint32_t c = Add(kSoldier, 5.0f, 2.0f)->GetID();
    std::vector<ZVCPASTargetUnit> entries{{a, 1, 0}, {b, 1, 0}, {c, 3, 0}, {a, 1, 7}};
    ZVCPSortEnemyEntries(entries, P(2, 2));
    std::vector<uint32_t> ids;
    for (const ZVCPASTargetUnit& e : entries) ids.push_back(e.mUnitID);
    EXPECT_EQ(ids, (std::vector<uint32_t>{c, b, a, a}));
    EXPECT_EQ(entries[2].mAttackerCount, 0) << "equal entries keep their order";
}

} // namespace
} // namespace tactics
