/*
 * Checks how ZVCollectVisibleEffects picks effects out of a grid of map cells and files them in a
 * render list, and how the list orders, draws and lets go of them. A test places effects in cells,
 * describes the visible tiles row by row, and runs the collection, which updates each effect it
 * picks and asks it to file itself. Lifetime is the common thread: the table holds no reference,
 * the test holds one, and the collection adds one for each filed effect. An effect reports its id
 * when its last reference goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/graphics/GETMVisibleRegion.h"
#include "halvenmoor/effects/ZVEffect.h"
#include "halvenmoor/render/ZVVisibleEffects.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// An effect that counts its updates and post-render draws, can refuse to be
// filed, and reports its end.
class TestEffect : public ZVEffect {
public:
    TestEffect(int id, std::vector<int>* ended, uint32_t key = 0, unsigned map = 0)
        : mId(id), mEnded(ended), mMap(map)
    {
        SetRenderKey(key);
    }
    void Update(uint32_t time) override
    {
        ++mUpdates;
        mLastTime = time;
    }
    // Returns 0 when filed and 1 when not. A refusing effect returns before it touches the list,
    // as if the list had no place for it.
    long AddToRenderList(ZVEffectsRenderList& list) override
    {
        if (mRefuse) return 1;
        return list.Add(mMap, GetRenderKey(), this) ? 0 : 1;
    }
    void DrawPostRender() override { ++mDraws; }

    int mId;
    std::vector<int>* mEnded;
    unsigned mMap;
    int mUpdates = 0;
    int mDraws = 0;
    uint32_t mLastTime = 0;
    bool mRefuse = false;

protected:
    // Being protected, this keeps tests from deleting an effect or putting one on the stack; it
    // ends through Release. The vector behind mEnded has to outlive the effect.
    ~TestEffect() override
    {
        if (mEnded != nullptr) mEnded->push_back(mId);
    }
};

GETMVisibleRow Row(int32_t y, int32_t first, int32_t last)
{
    GETMVisibleRow row;
    row.mY = y;
    // Both ends are included, so Row(0, 0, 9) has ten tiles, and a first above last gives an empty
    // row.
    for (int32_t x = first; x <= last; ++x) row.AddTile(GETMVisibleTileData(0.0f, 1.0f, x));
    return row;
}

// A 40 x 40 map's effects table: 4 x 4 cells of 10 x 10 tiles.
struct EffectsFixture : ::testing::Test {
    EffectsFixture() : table(40, ZVMap::kEffectRegionSize) {}
    ~EffectsFixture() override
    {
        // Runs before the members are destroyed, so effects that end here can still write to the
        // ended vector.
        list.Clear();
        for (TestEffect* e : owned) e->Release();
    }
    // Takes cell coordinates from 0 to 3, not tiles: cell (1, 1) covers tiles 10 to 19 both ways.
    // The id is the position in owned, so the first effect placed has id 0.
    TestEffect* Place(long cellX, long cellY, uint32_t mode = 0, int32_t owner = 0, uint32_t key = 0)
    {
        auto* e = new TestEffect(int(owned.size()), &ended, key);
        e->SetVisibilityMode(mode);
        e->SetOwner(owner);
        table.GetRegionAt(U2DPoint<long>(cellX, cellY))->push_back(e);
        owned.push_back(e);
        return e;
    }

    ZVEffectsTable table;
    ZVEffectsRenderList list;
    std::vector<TestEffect*> owned;
    std::vector<int> ended;
};

TEST_F(EffectsFixture, EffectUnderSeveralRowsAndAPartlyVisibleCellIsCollectedOnce)
{
    TestEffect* e = Place(1, 1);
    TestEffect* outside = Place(3, 3);
    GETMVisibleRegion region;
    // Rows 12 to 18 all fall into cell row 1; the columns only touch cell
    // column 1 at its edge (tile 10) in one row and widely in another.
    for (int32_t y = 12; y <= 18; ++y) region.AddRow(Row(y, y == 12 ? 5 : 8, y == 12 ? 10 : 15));

    // All seven rows reach cell (1, 1), so a collection that visited cells once per row would
    // update the effect seven times.
    ZVCollectVisibleEffects(region, table, 1, 777, list);
    EXPECT_EQ(e->mUpdates, 1);
    EXPECT_EQ(e->mLastTime, 777u);
    EXPECT_EQ(outside->mUpdates, 0);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(e->GetReferenceCount(), 2u); // ours and the list's
}

TEST_F(EffectsFixture, VisibilityModesFromATable)
{
    struct Case {
        uint32_t mode;
        int32_t owner;
        bool collected;
    };
    const Case cases[] = {
        {0, 5, true},  // everyone
        {1, 2, true},  // the local player's own
        {1, 3, false}, // another player's own
        {2, 2, false}, // any other mode
    };
    GETMVisibleRegion region;
    region.AddRow(Row(0, 0, 9));
    for (const Case& c : cases) {
        TestEffect* e = Place(0, 0, c.mode, c.owner);
        // The third argument makes player 2 the local one, which is why owner 2 sees its mode 1
        // effect and owner 3 does not.
        ZVCollectVisibleEffects(region, table, 2, 1, list);
        EXPECT_EQ(e->mUpdates, c.collected ? 1 : 0) << c.mode << " " << c.owner;
        EXPECT_EQ(list.GetCount(), c.collected ? 1u : 0u) << c.mode << " " << c.owner;
        // Both the cell and the list are emptied, or this case's effect would be collected again
        // in the next one. The effect itself lives on in owned.
        table.GetRegionAt(U2DPoint<long>(0, 0))->clear();
        list.Clear();
    }
}

TEST_F(EffectsFixture, SpansBeyondTheGridAddNothing)
{
    // The corner cell is the one that would be hit by mistake if row 4 or columns 4 to 6 were
    // pulled back to the last valid index, 3.
    Place(3, 3);
    GETMVisibleRegion region;
    region.AddRow(Row(45, 0, 39)); // cell row 4: below the grid
    region.AddRow(Row(35, 40, 60)); // cell columns 4 to 6: right of it
    ZVCollectVisibleEffects(region, table, 0, 1, list);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(owned[0]->mUpdates, 0);
}

TEST_F(EffectsFixture, RefusedEffectIsUpdatedButHoldsNoListReference)
{
    TestEffect* e = Place(0, 0);
    e->mRefuse = true;
    GETMVisibleRegion region;
    region.AddRow(Row(3, 3, 3));
    ZVCollectVisibleEffects(region, table, 0, 1, list);
    EXPECT_EQ(e->mUpdates, 1);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(e->GetReferenceCount(), 1u);
}

TEST_F(EffectsFixture, NextCollectionReleasesTheListsReferencesAndEndsEffectsOnlyTheListHeld)
{
    TestEffect* e = Place(0, 0);
    GETMVisibleRegion region;
    region.AddRow(Row(3, 3, 3));
    ZVCollectVisibleEffects(region, table, 0, 1, list);
    // The map lets go of the effect while the list still holds it.
    table.GetRegionAt(U2DPoint<long>(0, 0))->clear();
    // The reference is released by hand on the next line, so the fixture must not release it a
    // second time.
    owned.clear();
    e->Release();
    EXPECT_TRUE(ended.empty());
    // The collection empties the list before filling it. That drops the last reference and ends
    // the effect, so e must not be used after this.
    ZVCollectVisibleEffects(region, table, 0, 2, list);
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(ZVEffectsRenderList, KeysOrderTheQueuesAndOverlaysDrawAfterwards)
{
    std::vector<int> ended;
    auto* a = new TestEffect(1, &ended, 7, ZVEffectsRenderList::kOverlayMap);
    auto* b = new TestEffect(2, &ended, 3, ZVEffectsRenderList::kOverlayMap);
    auto* c = new TestEffect(3, &ended, 3, 0);
    ZVEffectsRenderList list;
    for (TestEffect* e : {a, b, c}) {
        ASSERT_EQ(e->AddToRenderList(list), 0);
        // Filing does not take a reference, but Clear releases one per entry. The loop adds it by
        // hand, as the collection otherwise does.
        e->Reference();
    }
    // kMapCount is one past the last map, so the list refuses and the effect stays filed just
    // once.
    EXPECT_FALSE(list.Add(ZVEffectsRenderList::kMapCount, 0, a));
    const auto& overlays = list.GetMap(ZVEffectsRenderList::kOverlayMap);
    ASSERT_EQ(overlays.size(), 2u);
    // The effect with key 3 was added after the one with key 7 and still comes first.
    EXPECT_EQ(overlays.begin()->first, 3u);
    list.DrawPostRender();
    EXPECT_EQ(a->mDraws, 1);
    EXPECT_EQ(b->mDraws, 1);
    // This effect was filed in map 0, and the post-render pass draws the overlay map.
    EXPECT_EQ(c->mDraws, 0);
    for (TestEffect* e : {a, b, c}) e->Release();
    EXPECT_TRUE(ended.empty());
    list.Clear();
    EXPECT_EQ(ended.size(), 3u);
}

} // namespace
