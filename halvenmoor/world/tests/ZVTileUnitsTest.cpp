// Unit lists on tiles: pooled nodes holding one reference each, removal from
// head and middle, clearing, and re-seating when the ground moves.

#include <vector>

#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/tests/MapFixture.h"

using namespace maptest;

namespace {

class SeatingMap : public ZVMap {
public:
    using ZVMap::ZVMap;
    void ReseatUnit(RTSUnit* unit) override { mSeated.push_back(unit); }
    std::vector<RTSUnit*> mSeated;
};

} // namespace

TEST_F(MapTest, TileListsHoldOneReferencePerNode)
{
    ZVMap map(10, 10, 2, kMeadow);
    RTSTile* tile = map.GetTileAt(10, 10);
    TestUnit* a = TestUnit::Make(10, 10, false);
    TestUnit* b = TestUnit::Make(10, 10, false);
    TestUnit* c = TestUnit::Make(10, 10, false);
    const uint32_t live = ZVTUnitList::GetPool().GetLiveCount();
    for (TestUnit* u : {a, b, c}) tile->AddUnit(u);
    EXPECT_EQ(ZVTUnitList::GetPool().GetLiveCount(), live + 3);
    EXPECT_EQ(a->GetReferenceCount(), 2u);
    // Newest first.
    EXPECT_EQ(tile->GetUnitList()->mUnit, c);
    EXPECT_EQ(tile->GetUnitList()->mNext->mUnit, b);
    tile->RemoveUnit(b); // middle
    EXPECT_FALSE(tile->ContainsUnit(b));
    EXPECT_EQ(b->GetReferenceCount(), 1u);
    tile->RemoveUnit(c); // head
    EXPECT_EQ(tile->GetUnitList()->mUnit, a);
    tile->RemoveUnit(b); // not there: nothing happens
    EXPECT_TRUE(tile->ContainsUnit(a));
    tile->AddUnit(b);
    tile->ClearUnits();
    EXPECT_EQ(tile->GetUnitList(), nullptr);
    EXPECT_EQ(ZVTUnitList::GetPool().GetLiveCount(), live);
    for (TestUnit* u : {a, b, c}) {
        EXPECT_EQ(u->GetReferenceCount(), 1u);
        u->ReleaseReference();
    }
}

// Whatever order the units come onto a tile in, the list holds them by
// falling id: a loaded game, which enters them in another order, walks the
// same list. Units of one id keep the newest first.
TEST_F(MapTest, ATilesListFollowsTheIdsNotTheOrderOfArrival)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> arrivals;
        std::vector<uint32_t> listed;
    };
    const Case cases[] = {
        {"rising ids", {0x02000005, 0x02000006, 0x02000007}, {0x02000007, 0x02000006, 0x02000005}},
        {"falling ids", {0x02000007, 0x02000006, 0x02000005}, {0x02000007, 0x02000006, 0x02000005}},
        {"mixed, players apart", {0x02000006, 0x01000025, 0x02000007, 0x02000005},
         {0x02000007, 0x02000006, 0x02000005, 0x01000025}},
        {"one unit", {0x01000001}, {0x01000001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVMap map(10, 10, 2, kMeadow);
        RTSTile* tile = map.GetTileAt(10, 10);
        std::vector<TestUnit*> units;
        for (uint32_t id : c.arrivals) {
            units.push_back(TestUnit::Make(10, 10, false));
            units.back()->SetID(id);
            tile->AddUnit(units.back());
        }
        std::vector<uint32_t> listed;
        for (const RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext) listed.push_back(n->mUnit->GetID());
        EXPECT_EQ(listed, c.listed);
        // One taken out and put back comes to the same place.
        tile->RemoveUnit(units.front());
        tile->AddUnit(units.front());
        listed.clear();
        for (const RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext) listed.push_back(n->mUnit->GetID());
        EXPECT_EQ(listed, c.listed);
        tile->ClearUnits();
        for (TestUnit* u : units) u->ReleaseReference();
    }
}

TEST_F(MapTest, DestroyingAMapGivesTheUnitsTheirReferencesBack)
{
    TestUnit* unit = TestUnit::Make(10, 10, false);
    {
        ZVMap map(10, 10, 2, kMeadow);
        map.GetTileAt(10, 10)->AddUnit(unit);
        map.GetTileAt(11, 10)->AddUnit(unit);
        EXPECT_EQ(unit->GetReferenceCount(), 3u);
    }
    EXPECT_EQ(unit->GetReferenceCount(), 1u);
    unit->ReleaseReference();
}

TEST_F(MapTest, UnitsAreReseatedWhereTheGroundMoves)
{
    SeatingMap map(20, 20, 2, kMeadow);
    TestUnit* near = TestUnit::Make(20, 20, false);
    TestUnit* far = TestUnit::Make(26, 26, false);
    map.GetTileAt(20, 20)->AddUnit(near);
    map.GetTileAt(26, 26)->AddUnit(far);
    long x0 = 20, x1 = 20, y1 = 20, y0 = 20;
    map.SetElevation(x0, x1, y1, y0, 1.0f, 0.0f, 0.5f, 1.0f, true);
    EXPECT_NE(std::count(map.mSeated.begin(), map.mSeated.end(), near), 0);
    EXPECT_EQ(std::count(map.mSeated.begin(), map.mSeated.end(), far), 0);
    map.GetTileAt(20, 20)->ClearUnits();
    map.GetTileAt(26, 26)->ClearUnits();
    for (TestUnit* u : {near, far}) {
        u->ReleaseReference();
    }
}

// A unit inside a holder is placed again by its class's rule, and only
// while it has hit points; a unit on the ground stands on the new height.
TEST_F(MapTest, HeldUnitsArePlacedByTheirClassesRule)
{
    ZVMap map(10, 10, 2, kMeadow);
    ZVComplexUnit* holder = ZVComplexUnit::CreateBlank();
    ZVComplexUnit* held = ZVComplexUnit::CreateBlank();
    held->mHolder.Set(holder);
    static std::vector<ZVComplexUnit*> placed;
    placed.clear();
    ZVMap::sReplaceContainedUnit = [](ZVComplexUnit& unit) { placed.push_back(&unit); };
    for (const int32_t hitPoints : {10, 0}) {
        held->mHitPoints = hitPoints;
        map.ReseatUnit(held);
    }
    EXPECT_EQ(placed, std::vector<ZVComplexUnit*>{held}) << "asked once, while it had hit points";
    ZVMap::sReplaceContainedUnit = nullptr;
    held->mHitPoints = 10;
    map.ReseatUnit(held);  // no rule: it stays with its holder
    EXPECT_EQ(placed.size(), 1u);
    map.ReseatUnit(holder);
    EXPECT_EQ(placed.size(), 1u) << "a unit on the ground is not asked";
    held->mHolder.Set(nullptr);
    held->ReleaseReference();
    holder->ReleaseReference();
}

TEST(ZVTUnitList, PoolHasTheGameSizes)
{
    UMemoryPool<ZVTUnitList>& pool = ZVTUnitList::GetPool();
    EXPECT_EQ(pool.GetBlockSize(), 512u);
    EXPECT_EQ(pool.GetMaximumBlocks(), 150u);
    EXPECT_GE(pool.GetBlockCount(), 1u);
}

TEST_F(MapTest, APlayersSightUsesTheCellOfItsTableIndex)
{
    ZVMap map(10, 10, 4, kMeadow);
    TestPlayer player(UWideString("P"), 9); // its number is not its slot
    player.SetPlayerIndex(3);
    RTSTile* tile = map.GetTileAt(10, 10);
    tile->AddSight(&player);
    tile->AddSight(&player);
    EXPECT_EQ(tile->GetVisibilityCount(3), 3);
    tile->RemoveSight(&player);
    EXPECT_EQ(tile->GetVisibilityCount(3), 2);
    tile->SetVisibilityCount(1, &player);
    EXPECT_EQ(tile->GetVisibilityCount(3), 1);
    for (uint32_t other : {0u, 1u, 2u}) EXPECT_EQ(tile->GetVisibilityCount(other), 0) << other;
}
