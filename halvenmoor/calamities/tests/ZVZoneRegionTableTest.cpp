// The zone region table: cells of the grid, zones entering and leaving the
// cells of their tile rectangle as they are added, moved and removed,
// queries of one cell, and the references the cells hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneRegionTable.h"

namespace {

// A zone whose tile rectangle a test sets directly.
class RectZone : public ZVZUnitAttribute {
public:
    RectZone(uint32_t id, int32_t left, int32_t bottom, int32_t right, int32_t top, uint32_t owner = 1)
        : ZVZUnitAttribute(id, kzvZoneCapturableUnits, nullptr, owner)
    {
        SetTiles(left, bottom, right, top);
    }
    void SetTiles(int32_t left, int32_t bottom, int32_t right, int32_t top)
    {
        PlaceShapeOnTiles(left, bottom, right, top);
    }
};

// Holds the test's own reference of each zone and checks it is the last.
struct Zones {
    std::vector<RectZone*> all;
    RectZone* Make(uint32_t id, int32_t l, int32_t b, int32_t r, int32_t t, uint32_t owner = 1)
    {
        all.push_back(new RectZone(id, l, b, r, t, owner));
        return all.back();
    }
    ~Zones()
    {
        for (RectZone* z : all) {
            EXPECT_EQ(z->GetReferenceCount(), 1u) << "zone " << z->GetZoneID();
            z->Dereference();
        }
    }
};

size_t Count(const std::vector<ZVZoneBase*>& list, const ZVZoneBase* zone)
{
    return size_t(std::count(list.begin(), list.end(), zone));
}

class AcceptType : public ZVZFOZoneGathererBase {
public:
    explicit AcceptType(uint32_t owner) : mOwner(owner) {}
    bool Accept(ZVZoneBase* zone) override
    {
        const bool ok = zone->GetOwningPlayerID() == mOwner;
        if (ok) mFound = true;
        return ok;
    }
    uint32_t mOwner;
};

} // namespace

TEST(ZVZoneRegionTable, GridOfCeilWidthOverCellSize)
{
    struct Case {
        uint32_t width;
        int32_t cell;
        uint32_t cells;
    };
    for (const Case c : {Case{200, 3, 67}, Case{201, 3, 67}, Case{202, 3, 68}, Case{0, 3, 0}, Case{10, 0, 10}}) {
        ZVZoneRegionTable table(c.width, c.cell);
        EXPECT_EQ(table.GetWidth(), c.cells) << c.width << "/" << c.cell;
        EXPECT_EQ(table.GetHeight(), c.cells);
    }
    ZVZoneRegionTable table(200, 3);
    EXPECT_NE(table.GetRegion(0, 0), nullptr);
    EXPECT_NE(table.GetRegion(66, 66), nullptr);
    EXPECT_EQ(table.GetRegion(67, 0), nullptr);
    EXPECT_EQ(table.GetRegion(0, 67), nullptr);
    EXPECT_EQ(table.GetRegion(-1, 0), nullptr);
    EXPECT_EQ(table.GetRegion(0, -1), nullptr);
    EXPECT_NE(table.GetRegion(1, 2), table.GetRegion(2, 1));
}

TEST(ZVZoneRegionTable, ZonesAreListedInTheCellsOfTheirTileRectangle)
{
    Zones z;
    ZVZoneRegionTable table(30, 3);
    RectZone* negative = z.Make(1, -2, -2, -1, -1); // tiles -2..-1 truncate into cell 0
    RectZone* wide = z.Make(2, 2, 0, 7, 2);         // cells 0..2 along x
    RectZone* outside = z.Make(3, 40, 40, 50, 50);  // beyond the grid
    RectZone* empty = z.Make(5, 0, 0, -1, -1); // no shape: in no cell, though -1 / 3 is 0
    RectZone* manual = z.Make(4, 0, 0, 0, 0);
    manual->mAutomaticAddRemoveUnit = 0;
    for (RectZone* zone : z.all) table.AddZone(zone);

    const ZVZoneRegion* origin = table.GetRegion(0, 0);
    EXPECT_EQ(Count(origin->GetZones(), negative), 1u);
    EXPECT_EQ(Count(origin->GetZones(), wide), 1u);
    EXPECT_EQ(Count(origin->GetZones(), manual), 1u);
    EXPECT_EQ(Count(origin->GetAutomaticZones(), manual), 0u);
    EXPECT_EQ(Count(origin->GetAutomaticZones(), wide), 1u);
    EXPECT_EQ(Count(table.GetRegion(2, 0)->GetZones(), wide), 1u);
    EXPECT_EQ(Count(table.GetRegion(3, 0)->GetZones(), wide), 0u);
    EXPECT_EQ(Count(table.GetRegion(1, 1)->GetZones(), wide), 0u);
    EXPECT_EQ(outside->GetReferenceCount(), 1u);
    EXPECT_EQ(empty->GetReferenceCount(), 1u);
    EXPECT_EQ(wide->GetReferenceCount(), 1u + 3u * 2u); // three cells, both lists

    // A zone added twice is there twice and goes with two removals.
    table.AddZone(negative);
    EXPECT_EQ(Count(origin->GetZones(), negative), 2u);
    table.RemoveZone(negative);
    EXPECT_EQ(Count(origin->GetZones(), negative), 1u);
    table.RemoveZone(negative);
    EXPECT_EQ(Count(origin->GetZones(), negative), 0u);
    EXPECT_EQ(negative->GetReferenceCount(), 1u);
    table.RemoveZone(negative); // absent: nothing changes
    EXPECT_EQ(negative->GetReferenceCount(), 1u);
    // The table lets go of what it still lists when destroyed (checked by Zones).
}

TEST(ZVZoneRegionTable, MovingAZoneTouchesOnlyTheCellsItLeavesOrEnters)
{
    Zones z;
    ZVZoneRegionTable table(30, 3);
    RectZone* a = z.Make(1, 0, 0, 1, 1);
    RectZone* b = z.Make(2, 0, 0, 2, 2);
    table.AddZone(a);
    table.AddZone(b);
    const std::vector<ZVZoneBase*> before = table.GetRegion(0, 0)->GetZones();

    // Within the same cell: no list changes, not even its order.
    ZVTileRectangle old = a->GetTileRectangle();
    a->SetTiles(1, 1, 2, 2);
    table.MoveZone(old, a);
    EXPECT_EQ(table.GetRegion(0, 0)->GetZones(), before);

    // Overlapping move: cells 0..1 -> 1..2 along x.
    old = a->GetTileRectangle();
    a->SetTiles(1, 0, 5, 2);
    table.MoveZone(old, a);
    old = a->GetTileRectangle();
    a->SetTiles(3, 0, 8, 2);
    table.MoveZone(old, a);
    EXPECT_EQ(Count(table.GetRegion(0, 0)->GetZones(), a), 0u);
    EXPECT_EQ(Count(table.GetRegion(1, 0)->GetZones(), a), 1u);
    EXPECT_EQ(Count(table.GetRegion(2, 0)->GetZones(), a), 1u);
    EXPECT_EQ(Count(table.GetRegion(0, 0)->GetZones(), b), 1u);

    // Far move.
    old = a->GetTileRectangle();
    a->SetTiles(20, 20, 20, 20);
    table.MoveZone(old, a);
    EXPECT_EQ(Count(table.GetRegion(1, 0)->GetZones(), a), 0u);
    EXPECT_EQ(Count(table.GetRegion(6, 6)->GetZones(), a), 1u);
    EXPECT_EQ(a->GetReferenceCount(), 3u);
}

TEST(ZVZoneRegionTable, GatheringAtAPoint)
{
    Zones z;
    ZVZoneRegionTable table(30, 3);
    RectZone* first = z.Make(5, 0, 0, 4, 4);
    RectZone* second = z.Make(3, 1, 1, 2, 2);
    RectZone* other = z.Make(9, 0, 0, 0, 0, 2);
    for (RectZone* zone : z.all) table.AddZone(zone);

    ZVZFOZoneGathererBase all;
    std::vector<ZVZoneBase*> result;
    // The cell is the tile's (tile 2, 2 is in cell 0, 0): last entry first,
    // the cell keeping its zones by rising id whatever the order of entry.
    EXPECT_EQ(table.GatherZonesAtPoint(2, 2, all, result, false, false), 3u);
    EXPECT_EQ(result, (std::vector<ZVZoneBase*>{other, first, second}));
    // Asked again with sorting: the ids once each, ascending.
    EXPECT_EQ(table.GatherZonesAtPoint(2, 2, all, result, true, false), 3u);
    EXPECT_EQ(result, (std::vector<ZVZoneBase*>{second, first, other}));

    AcceptType owner1(1);
    result.clear();
    EXPECT_EQ(table.GatherZonesAtPoint(0, 0, owner1, result, false, true), 1u);
    EXPECT_EQ(result.front(), first);

    result.clear();
    EXPECT_EQ(table.GatherZonesAtPoint(-1, -4, all, result, false, false), 0u); // cell (0, -1)
    EXPECT_EQ(table.GatherZonesAtPoint(31, 0, all, result, false, false), 0u);
    EXPECT_EQ(second->GetReferenceCount(), 3u); // the query holds no references
}

// A cell's lists follow the zone ids, not the order the zones came in or
// left in: a loaded game, which enters them in another order, walks them
// alike.
TEST(ZVZoneRegionTable, ACellsOrderIsTheSameWhateverTheOrderOfEntry)
{
    Zones z;
    RectZone* a = z.Make(4, 0, 0, 2, 2);
    RectZone* b = z.Make(7, 0, 0, 2, 2);
    RectZone* c = z.Make(2, 0, 0, 2, 2);
    RectZone* d = z.Make(5, 0, 0, 2, 2);
    const std::vector<ZVZoneBase*> expected{c, a, d, b};
    for (const std::vector<RectZone*>& order :
         {std::vector<RectZone*>{a, b, c, d}, std::vector<RectZone*>{d, c, b, a}, std::vector<RectZone*>{b, d, a, c}}) {
        ZVZoneRegionTable table(30, 3);
        for (RectZone* zone : order) table.AddZone(zone);
        EXPECT_EQ(table.GetRegion(0, 0)->GetZones(), expected);
        EXPECT_EQ(table.GetRegion(0, 0)->GetAutomaticZones(), expected);
        // One taken out and put back comes to its place; the rest keep theirs.
        table.RemoveZone(a);
        EXPECT_EQ(table.GetRegion(0, 0)->GetZones(), (std::vector<ZVZoneBase*>{c, d, b}));
        table.AddZone(a);
        EXPECT_EQ(table.GetRegion(0, 0)->GetZones(), expected);
        for (RectZone* zone : order) table.RemoveZone(zone);
    }
}

TEST(ZVZoneRegionTable, CellsAgreeWithTheRectanglesAfterRandomMoves)
{
    Zones z;
    const int32_t cell = 3;
    ZVZoneRegionTable table(40, cell);
    uint32_t seed = 12345;
    auto next = [&seed](int32_t lo, int32_t hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + int32_t((seed >> 8) % uint32_t(hi - lo + 1));
    };
    auto randomise = [&](RectZone* zone) {
        const int32_t l = next(-6, 42), b = next(-6, 42);
        zone->SetTiles(l, b, l + next(0, 9), b + next(0, 9));
    };
    for (uint32_t id = 1; id <= 40; ++id) {
        RectZone* zone = z.Make(id, 0, 0, 0, 0);
        zone->mAutomaticAddRemoveUnit = uint8_t(id % 3 != 0);
        randomise(zone);
        table.AddZone(zone);
    }
    for (int round = 0; round < 300; ++round) {
        RectZone* zone = z.all[size_t(next(0, 39))];
        const ZVTileRectangle old = zone->GetTileRectangle();
        if (next(0, 1) == 0) {
            const int32_t dx = next(-3, 3), dy = next(-3, 3);
            zone->SetTiles(old.left + dx, old.bottom + dy, old.right + dx, old.top + dy);
        } else {
            randomise(zone);
        }
        table.MoveZone(old, zone);
    }
    for (int32_t x = 0; x < int32_t(table.GetWidth()); ++x)
        for (int32_t y = 0; y < int32_t(table.GetHeight()); ++y) {
            const ZVZoneRegion* region = table.GetRegion(x, y);
            for (RectZone* zone : z.all) {
                const ZVTileRectangle t = zone->GetTileRectangle();
                const ZVTileRectangle c(t.top / cell, t.left / cell, t.right / cell, t.bottom / cell);
                const size_t expected = c.Contains(x, y) ? 1u : 0u;
                ASSERT_EQ(Count(region->GetZones(), zone), expected) << "cell " << x << "," << y;
                ASSERT_EQ(Count(region->GetAutomaticZones(), zone), zone->mAutomaticAddRemoveUnit ? expected : 0u);
            }
        }
}
