/*
 * Checks the life of a single unit: its blank state, printed descriptions, hash key, saved form,
 * list links, tile pointer and reference count. TestUnit gives access to the unit, and its Make
 * returns an initialized one on the heap, which Destroy takes apart in the required order.
 * WorldOrder turns the linked list behind a header into a vector so that whole orders can be
 * compared. The closing death tests pin down two rules of order the other tests follow: Remove
 * needs a valid unit, and ReleaseWorldLink an invalid one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"

namespace {

std::vector<unsigned char> Bytes(const FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(file.GetData());
    return std::vector<unsigned char>(data, data + length);
}

std::vector<RTSUnit*> WorldOrder(const RTSDummyUnit& header)
{
    // Walks from the header along the next pointers; an empty list gives an empty vector.
    std::vector<RTSUnit*> order;
    for (RTSUnit* unit = header.mFirst; unit != nullptr; unit = unit->GetNextInWorld()) order.push_back(unit);
    return order;
}

// Remove ends the program on a unit that is not valid, so validity is asked first. Releasing the
// last reference then destroys the unit, and the pointer must not be used again.
void Destroy(RTSUnit* unit)
{
    if (unit->GetIsValid()) unit->Remove();
    unit->ReleaseReference();
}

}  // namespace

TEST(RTSUnit, NewUnitIsBlankOffTheMapAndWithoutId)
{
    TestUnit unit;
    EXPECT_TRUE(unit.GetIsBlank());
    EXPECT_FALSE(unit.GetIsValid());
    EXPECT_EQ(unit.GetReferenceCount(), 1u);
    EXPECT_EQ(unit.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(unit.GetTile(), nullptr);
    EXPECT_EQ(unit.GetWorldLink(), nullptr);

    UWideString shortText = "> ";
    unit.AppendShortDescription(shortText);
    // The text is appended, so what was there stays in front. An unset id of 0xFFFFFFFF prints as
    // 16777215, its low 24 bits, and -10000 is the coordinate of a unit off the map.
    EXPECT_STREQ(shortText, "> uid 16777215, at -10000,-10000:");
    UWideString text;
    unit.AppendDescription(text);
    EXPECT_STREQ(text, "UnitID:16777215\nTile:(-10000,-10000)\n");
}

TEST(RTSUnit, DescriptionsPrintOnlyTheCounterOfTheId)
{
    TestUnit unit;
    // The top byte, 3, is left out of the text; the low 24 bits, 0x2A, print as 42.
    unit.SetID(0x0300002Au);
    unit.SetTilePosition(7, 12);
    UWideString text;
    unit.AppendShortDescription(text);
    EXPECT_STREQ(text, "uid 42, at 7,12:");
}

TEST(RTSUnit, InitializeMakesValidUnitWithWorldLinkOnlyWhenAsked)
{
    TestUnit* linked = TestUnit::Make(1, 2, true);
    EXPECT_TRUE(linked->GetIsValid());
    EXPECT_FALSE(linked->GetIsBlank());
    ASSERT_NE(linked->GetWorldLink(), nullptr);
    // Having a link node only makes the unit able to join a world list; it is not in one yet.
    EXPECT_FALSE(linked->IsInWorldList());
    TestUnit* plain = TestUnit::Make(1, 2, false);
    EXPECT_EQ(plain->GetWorldLink(), nullptr);
    Destroy(linked);
    Destroy(plain);
}

TEST(RTSUnit, HashKeyWrapsAt32Bits)
{
    TestUnit unit;
    unit.SetID(0x10000003u);
    unit.SetTilePosition(5, 9);
    // The key is (id * 16 + y) * 16 + x. Here id * 16 wraps to 48, plus 9 is 57, times 16 plus 5
    // is 917.
    EXPECT_EQ(unit.GetHashKey(), ((0x10000003u * 16u + 9u) * 16u) + 5u);
    unit.SetTilePosition(-10000, -10000);
    // Worked out in 64 bits and cut to 32 at the end, which shows that negative coordinates wrap
    // in the same way.
    EXPECT_EQ(unit.GetHashKey(), static_cast<uint32_t>(((0x10000003ull * 16 - 10000) * 16 - 10000) & 0xFFFFFFFFu));
}

TEST(RTSUnit, SavedFormIsNineteenBytesWithTransientFlagAsZero)
{
    TestUnit unit;
    unit.SetTilePosition(-3, 70000);
    unit.SetID(0x01020304u);
    unit.SetIsQueuedForRemoval(true);
    unit.SetTransientFlag(true);
    unit.SetSavedValue(0xA1B2C3D4u);
    unit.Initialize(false);  // valid; Initialize resets, so set the fields again
    unit.SetTilePosition(-3, 70000);
    unit.SetID(0x01020304u);
    unit.SetIsQueuedForRemoval(true);
    unit.SetTransientFlag(true);
    unit.SetSavedValue(0xA1B2C3D4u);

    FSMemoryFile file;
    ASSERT_EQ(unit.Save(1, 0, file), 0);
    // Low byte first: x -3, y 70000 (0x11170) and the id take four bytes each. Then come one byte
    // each for queued, transient and valid, and four for the saved value: 12 + 3 + 4 = 19. The
    // transient byte is 0 although the flag was set.
    const std::vector<unsigned char> expected = {0xFD, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00, 0x04, 0x03,
                                                 0x02, 0x01, 0x01, 0x00, 0x01, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(Bytes(file), expected);

    // Saving leaves the position at the end, so it goes back to the start before loading.
    file.SetPosition(0, 0, false);
    TestUnit loaded;
    // Set beforehand to show that Load clears the flag instead of leaving it alone.
    loaded.SetTransientFlag(true);
    ASSERT_EQ(loaded.Load(1, 0, file), 0);
    EXPECT_EQ(loaded.GetTileX(), -3);
    EXPECT_EQ(loaded.GetTileY(), 70000);
    EXPECT_EQ(loaded.GetID(), 0x01020304u);
    EXPECT_TRUE(loaded.GetIsQueuedForRemoval());
    EXPECT_FALSE(loaded.GetTransientFlag());
    EXPECT_TRUE(loaded.GetIsValid());
    EXPECT_EQ(loaded.GetSavedValue(), 0xA1B2C3D4u);
    loaded.Remove();
    unit.Remove();
}

TEST(RTSUnit, TruncatedLoadReturnsTheFileCodeAndKeepsWhatWasRead)
{
    const unsigned char record[] = {0x05, 0, 0, 0, 0x06, 0, 0, 0, 0x07, 0, 0, 0, 1, 1, 0, 9, 9, 9, 9};
    // Tries each length from 0 to 18 bytes of the 19-byte record, so the end of the data falls
    // inside or just before each field.
    for (unsigned long cut = 0; cut < sizeof(record); ++cut) {
        char* block = FSMemoryFile::AllocateBlock(sizeof(record));
        std::memcpy(block, record, cut);
        FSMemoryFile file(block, cut, 64, true);
        TestUnit unit;
        unit.SetTransientFlag(true);
        EXPECT_NE(unit.Load(1, 0, file), 0) << cut;
        EXPECT_FALSE(unit.GetTransientFlag());
        // A field changes only when all of its bytes are there: x needs 4 and the id 12, otherwise
        // the blank values stay. The transient flag is off even at cut 0, and also when its byte,
        // which is 1 here, was read.
        EXPECT_EQ(unit.GetTileX(), cut >= 4 ? 5 : -10000) << cut;
        EXPECT_EQ(unit.GetID(), cut >= 12 ? 7u : 0xFFFFFFFFu) << cut;
        EXPECT_FALSE(unit.GetIsValid()) << cut;  // the valid byte is 0 in this record
    }
}

TEST(RTSUnit, PlayerListInsertAndRemoveJoinNeighbours)
{
    TestUnit a, b, c;
    b.InsertIntoPlayerListAfter(&a);
    // Inserting after a puts c between a and b, so both neighbours have to be joined to it.
    c.InsertIntoPlayerListAfter(&a);  // a, c, b
    EXPECT_EQ(a.GetNextInPlayer(), &c);
    EXPECT_EQ(c.GetNextInPlayer(), &b);
    EXPECT_EQ(b.GetPreviousInPlayer(), &c);
    c.RemoveFromPlayerList();
    EXPECT_EQ(a.GetNextInPlayer(), &b);
    EXPECT_EQ(b.GetPreviousInPlayer(), &a);
    EXPECT_EQ(c.GetNextInPlayer(), nullptr);
    EXPECT_EQ(c.GetPreviousInPlayer(), nullptr);
    b.InsertIntoPlayerListAfter(nullptr);  // unlinks, no predecessor
    EXPECT_EQ(a.GetNextInPlayer(), nullptr);
    EXPECT_EQ(b.GetPreviousInPlayer(), nullptr);
}

TEST(RTSUnit, WorldListInsertsAfterHeaderOrUnitAndRemovesEveryPosition)
{
    RTSDummyUnit header;
    TestUnit* a = TestUnit::Make();
    TestUnit* b = TestUnit::Make();
    TestUnit* c = TestUnit::Make();
    // Inserting after the header puts a unit at the front, so c and then a gives a, c. Inserting b
    // after a then completes a, b, c.
    c->InsertIntoWorldListAfter(header);
    a->InsertIntoWorldListAfter(header);
    b->InsertIntoWorldListAfter(*a);
    EXPECT_EQ(WorldOrder(header), (std::vector<RTSUnit*>{a, b, c}));
    EXPECT_TRUE(a->IsFirstInWorld());
    EXPECT_FALSE(c->IsFirstInWorld());
    EXPECT_EQ(c->GetPreviousInWorld(), b);
    // The first unit reports no previous unit; the header is not returned as one.
    EXPECT_EQ(a->GetPreviousInWorld(), nullptr);

    a->RemoveFromWorldList();  // the first: the header points at the second
    EXPECT_EQ(header.mFirst, b);
    EXPECT_TRUE(b->IsFirstInWorld());
    EXPECT_FALSE(a->IsInWorldList());
    EXPECT_NE(a->GetWorldLink(), nullptr);  // the node stays allocated

    a->InsertIntoWorldListAfter(*c);  // at the end
    EXPECT_EQ(WorldOrder(header), (std::vector<RTSUnit*>{b, c, a}));
    c->InsertIntoWorldListAfter(header);  // moving: unlinks first
    EXPECT_EQ(WorldOrder(header), (std::vector<RTSUnit*>{c, b, a}));
    EXPECT_EQ(b->GetPreviousInWorld(), c);
    a->RemoveFromWorldList();  // the last
    EXPECT_EQ(b->GetNextInWorld(), nullptr);
    EXPECT_EQ(WorldOrder(header), (std::vector<RTSUnit*>{c, b}));
    Destroy(a);
    Destroy(b);
    Destroy(c);
    // Destroying units that are still listed unlinks them, so the header ends up empty.
    EXPECT_EQ(header.mFirst, nullptr);
}

TEST(RTSUnit, RepairTilePointerFollowsCoordinatesOnTheMap)
{
    // A 3 x 3 map whose centre tile is missing.
    alignas(8) char storage[9] = {};
    // The tiles are mere addresses inside storage: they are compared but not read as tiles.
    RTSTile* tiles[9];
    for (int i = 0; i < 9; ++i) tiles[i] = reinterpret_cast<RTSTile*>(&storage[i]);
    tiles[4] = nullptr;
    struct Case {
        int32_t x, y;
        int32_t expectX, expectY;
        int tile;  // index, or -1 for none
    };
    // A tile's index is y * 3 + x, so (2,1) gives 5. For (3,0) the formula would give 3, a real
    // tile of the next row, which is why x needs its own limit.
    const Case cases[] = {
        {2, 1, 2, 1, 5},           {0, 0, 0, 0, 0},
        {3, 0, -10000, -10000, -1},  // x equal to the side length
        {0, 3, -10000, -10000, -1},  {1, 1, -10000, -10000, -1},  // missing tile
        {-1, 0, -10000, -10000, -1}, {-10000, -10000, -10000, -10000, -1},
        {-10000, 2, -10000, -10000, -1},
    };
    for (const Case& c : cases) {
        TestUnit unit;
        // Starts on a real tile, so the cases without one show that the old pointer is cleared.
        unit.SetTile(tiles[0]);
        unit.SetTilePosition(c.x, c.y);
        unit.RepairTilePointer(3, tiles);
        EXPECT_EQ(unit.GetTileX(), c.expectX) << c.x << "," << c.y;
        EXPECT_EQ(unit.GetTileY(), c.expectY) << c.x << "," << c.y;
        EXPECT_EQ(unit.GetTile(), c.tile < 0 ? nullptr : tiles[c.tile]) << c.x << "," << c.y;
    }
}

TEST(RTSUnit, ReleaseReferenceCountsDownThenHandsTheLastToTheUnit)
{
    TestUnit::sLastReferences = 0;
    // Taken before the unit exists, so that the final comparison proves its destruction, whatever
    // other units are alive.
    const int alive = TestUnit::sAlive;
    TestUnit* unit = new TestUnit();
    unit->Reference();
    // The count goes from 2 to 1, which does not yet call on the unit; only the next release, from
    // 1, does.
    unit->ReleaseReference();
    EXPECT_EQ(TestUnit::sLastReferences, 0);
    EXPECT_EQ(unit->GetReferenceCount(), 1u);
    unit->ReleaseReference();
    EXPECT_EQ(TestUnit::sLastReferences, 1);
    EXPECT_EQ(TestUnit::sAlive, alive);
}

TEST(RTSUnit, ReleaseWorldLinkMakesTheUnitBlankAgain)
{
    TestUnit* unit = TestUnit::Make();
    // The link may be released only once the unit is no longer valid, so Remove comes first.
    unit->Remove();
    unit->ReleaseWorldLink();
    EXPECT_EQ(unit->GetWorldLink(), nullptr);
    EXPECT_TRUE(unit->GetIsBlank());
    unit->ReleaseReference();
}

TEST(RTSUnitDeathTest, BrokenInvariantsEndTheProgramWithTheirPlace)
{
    // This style runs the test binary anew for each death check instead of only forking, which is
    // more reliable if threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The unit was never initialized, so it is not valid and Remove must end the program. The
    // pattern is a regular expression matched against the error output, hence the escaped
    // parentheses.
    EXPECT_DEATH(
        {
            TestUnit unit;
            unit.Remove();
        },
        "RTS Engine/Units/RTSUnit \\(76\\) : Verification failure \\(this->mIsValid == true\\)");
    // Make returns a valid unit, and its link may not be released in that state.
    EXPECT_DEATH(
        {
            TestUnit* unit = TestUnit::Make();
            unit->ReleaseWorldLink();
        },
        "RTS Engine/Units/RTSUnit \\(115\\) : Verification failure \\(this->mIsValid == false\\)");
}
