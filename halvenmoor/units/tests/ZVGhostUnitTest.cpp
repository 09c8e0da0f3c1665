// Placement ghosts: snapping, the validity grid at the map's edge and for
// footprints larger than the grid, turning and the checked saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
// The lookup and tile test hooks are captureless lambdas, so what they need sits in globals.
TestPlayer* gGhostPlayer = nullptr;
int32_t gRefused = 0;

class GhostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mMap = std::make_unique<ZVMap>(32, 32, 2, 0);
        ZVGetUnitServices().mMap = mMap.get();
        mPlayer = std::make_unique<TestPlayer>(UWideString("p"), 1);
        gGhostPlayer = mPlayer.get();
        // Answers only for the number of the one player, so a saved number of 7 finds nobody.
        ZVGhostUnit::SetPlayerLookup([](uint32_t n) -> RTSPlayer* {
            return gGhostPlayer != nullptr && gGhostPlayer->GetPlayerNumber() == n ? gGhostPlayer : nullptr;
        });
    }
    void TearDown() override
    {
        // Releases the class table's reference and empties the slot, so the next test can register
        // the same ids afresh.
        for (int32_t id : mIds) {
            gUnitClassTable[size_t(id)]->Dereference();
            gUnitClassTable[size_t(id)] = nullptr;
        }
        gUnitClassIds.clear();
        // Both hooks are static and would otherwise stay installed for the next test.
        ZVGhostUnit::SetPlayerLookup(nullptr);
        ZVGhostUnit::SetTileTest(nullptr);
        gGhostPlayer = nullptr;
        ZVGetUnitServices() = ZVUnitServices();
    }
    ZVUnitClass* MakeClass(int32_t id, int32_t side)
    {
        ZVTableRecord record = MakeClassRecord(id, 2, "Ghost" + std::to_string(id));
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        // Replaces the size taken from the record, so a test can choose the footprint freely.
        c->mTileSize = side;
        c->mClassFlags.Resize(kzvClassFlagCount, false);
        ZVRegisterUnitClass(c);
        // Registering leaves a reference with the class table. Dropping the creation reference
        // makes that the only one, and the returned pointer stays good until TearDown.
        c->Dereference();
        mIds.push_back(id);
        return c;
    }
    // The first and last tiles of the map's row y (the map is a diamond).
    std::pair<int32_t, int32_t> RowExtent(int32_t y) const
    {
        // Both stay -1 when the row has no tile, which is why the caller checks first before using
        // the pair.
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < int32_t(mMap->GetWidth()); ++x)
            if (mMap->GetTileAt(x, y) != nullptr) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
    // The middle of the map, where every tile around exists.
    float Centre() const { return float(mMap->GetWidth() / 2); }
    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<TestPlayer> mPlayer;
    std::vector<int32_t> mIds;
};

TEST_F(GhostTest, EvenFootprintsSnapToTileCornersAndOddOnesToCentres)
{
    MakeClass(10, 2);
    MakeClass(11, 3);
    ZVGhostUnit two(10, mPlayer.get()), three(11, mPlayer.get());
    float x, y, z;
    const float c = Centre();
    two.SnapPoint(c + 0.2f, c - 0.3f, x, y, z);
    // c is a whole number, so c + 0.2 goes to the corner at c + 0.5 and c - 0.3 to the one at c -
    // 0.5. The odd footprint takes both to c.
    EXPECT_EQ(x, c + 0.5f);
    EXPECT_EQ(y, c - 0.5f);
    three.SnapPoint(c + 0.2f, c - 0.3f, x, y, z);
    EXPECT_EQ(x, c);
    EXPECT_EQ(y, c);
    // Even sides give side / 2 + 0.5, so 4 gives 2.5. Odd sides give (side - 1) / 2, so 5 gives 2,
    // except that side 1 gives 1.0 and not 0.
    const std::pair<int32_t, float> offsets[] = {{1, 1.0f}, {2, 1.5f}, {3, 1.0f}, {4, 2.5f}, {5, 2.0f}};
    for (const auto& [side, offset] : offsets) EXPECT_EQ(ZVGhostUnit::GetCentreOffset(side), offset) << side;
}

TEST_F(GhostTest, AThreeByThreeGhostHalfOffTheMapGetsTheRightGrid)
{
    MakeClass(11, 3);
    ZVGhostUnit ghost(11, mPlayer.get());
    const int32_t row = 16;
    const auto [first, last] = RowExtent(row);
    ASSERT_GE(first, 0);
    // Centred on the row's last tile: x0 = last - 1, so the columns last - 1
    // and last are on the map and last + 1 (counted) and last + 2 (the
    // extra column) are not.
    ghost.MoveTo(float(last), float(row));
    EXPECT_FALSE(ghost.IsValid());
    // A side of 3 fills 4 by 4 cells, one row and column more than the footprint. Cell i, j stands
    // for the tile i and j steps from the low corner.
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            const bool onMap = mMap->GetTileAt(last - 1 + i, row - 1 + j) != nullptr;
            EXPECT_EQ(ghost.GetCellValidity(i, j), onMap ? 1 : 0) << i << " " << j;
        }
    // Only the extra column off the map: still valid.
    ghost.MoveTo(float(last - 2), float(row));
    // The expected answer is worked out from the map, because the slanted edge can cut rows 15 and
    // 17 at other columns than row 16. Only the nine footprint tiles count, from last - 3 to last
    // - 1.
    bool innerOnMap = true;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) innerOnMap &= mMap->GetTileAt(last - 3 + i, row - 1 + j) != nullptr;
    EXPECT_EQ(ghost.IsValid(), innerOnMap);
}

TEST_F(GhostTest, AFootprintLargerThanTheGridWritesNothingOutsideAndIsRefused)
{
    MakeClass(12, 12);
    ZVGhostUnit ghost(12, mPlayer.get());
    const float c = Centre();
    ghost.MoveTo(c, c);
    EXPECT_FALSE(ghost.IsValid());
    // The 13th row and column are outside the grid; the grid's own cells
    // are written (the middle of the map has every tile).
    EXPECT_EQ(ghost.GetCellValidity(0, 0), 1);
    EXPECT_EQ(ghost.GetCellValidity(11, 11), 1);
    // With the extra row and column, side 11 needs 12 by 12 cells, which is the largest footprint
    // that still fits the grid.
    MakeClass(13, 11);
    ZVGhostUnit eleven(13, mPlayer.get());
    eleven.MoveTo(c, c);
    EXPECT_TRUE(eleven.IsValid());
}

TEST_F(GhostTest, RefusedTilesCountOnlyInsideTheFootprint)
{
    MakeClass(11, 3);
    // Refuses the single tile c + 1, c + 1; the test below compares both coordinates with this one
    // number.
    gRefused = int32_t(Centre()) + 1;
    ZVGhostUnit::SetTileTest([](const RTSPlayer*, const ZVUnitClass&, int32_t x, int32_t y) {
        return !(x == gRefused && y == gRefused);
    });
    ZVGhostUnit ghost(11, mPlayer.get());
    const float c = Centre();
    ghost.MoveTo(c, c); // footprint c - 1 .. c + 1
    EXPECT_FALSE(ghost.IsValid());
    ghost.MoveTo(c - 1, c - 1); // c + 1 is the extra row and column
    EXPECT_TRUE(ghost.IsValid());
    // The low corner is now c - 2, so cell 3, 3 is the refused tile. It is marked 0 in the grid
    // without making the ghost invalid.
    EXPECT_EQ(ghost.GetCellValidity(3, 3), 0);
}

TEST_F(GhostTest, AQuarterTurnPastPiComesBackAtMinusHalfPi)
{
    MakeClass(10, 2);
    ZVGhostList list;
    ZVGhostUnit& ghost = list.Create(10, mPlayer.get(), 0.0f, false);
    ghost.SetHeading(3 * kPi / 4);
    list.RotateAll();
    // 3/4 pi plus a quarter turn is 5/4 pi, which is past pi. The heading is then set to minus
    // half pi, not to the -3/4 pi that taking off a full turn would give.
    EXPECT_FLOAT_EQ(ghost.GetHeading(), -kPi / 2);
    list.RotateAll();
    EXPECT_FLOAT_EQ(ghost.GetHeading(), 0.0f);
    list.RotateAll();
    EXPECT_FLOAT_EQ(ghost.GetHeading(), kPi / 2);
    list.Create(10, mPlayer.get(), 0.0f, true);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.UpdateAll(Centre(), Centre()), 0u);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(GhostTest, ASavedGhostComesBackOnlyWithALoadedClassAndAPlayerOfTheWorld)
{
    MakeClass(10, 2);
    struct Case {
        uint32_t classId, player;
        long result;
    };
    // Only the first pair has both a registered class and a known player. In the others one or
    // both are unknown, and the load answers 9.
    const Case cases[] = {{10, 1, 0}, {99, 1, 9}, {5000, 1, 9}, {10, 7, 9}, {0xFFFFFFFFu, 0xFFFFFFFFu, 9}};
    for (const Case& c : cases) {
        FSMemoryFile file;
        file.Write(c.classId);
        file.Write(c.player);
        file.SetPosition(0, 0, false);
        // Starts with a valid class and player, so finding null after a failed load shows that the
        // load cleared them.
        ZVGhostUnit ghost(10, mPlayer.get());
        EXPECT_EQ(ghost.Load(2, 24, file), c.result) << c.classId << " " << c.player;
        EXPECT_EQ(ghost.GetClass() != nullptr, c.result == 0);
        EXPECT_EQ(ghost.GetPlayer() != nullptr, c.result == 0);
    }
    // A short file is an error too.
    FSMemoryFile shortFile;
    // Holds the class id but ends before the player number.
    shortFile.Write(uint32_t(10));
    shortFile.SetPosition(0, 0, false);
    ZVGhostUnit ghost(10, mPlayer.get());
    EXPECT_NE(ghost.Load(2, 24, shortFile), 0);

    // Saved and loaded alike.
    FSMemoryFile round;
    ZVGhostUnit saved(10, mPlayer.get());
    ASSERT_EQ(saved.Save(2, 24, round), 0);
    round.SetPosition(0, 0, false);
    // Starts with an unregistered class and no player, so the matching pointers below can only
    // come from the record.
    ZVGhostUnit loaded(99, nullptr);
    ASSERT_EQ(loaded.Load(2, 24, round), 0);
    EXPECT_EQ(loaded.GetClass(), saved.GetClass());
    EXPECT_EQ(loaded.GetPlayer(), mPlayer.get());
}

} // namespace
