/*
 * Checks how a player keeps its units: the ids it gives, the buckets and the linked list, the
 * removal queue, the checksum, and saving and loading. Most tests create units through Spawn,
 * which runs them through the pending list into the player's list, and then read the list back
 * with ListOrder or ListIDs. Bytes and FileOf turn a saved file into an editable byte vector and
 * back, for the tests of damaged files. TestUnit::sAlive is shared by the tests, so they compare
 * it with a value taken earlier, not with zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEPackColor.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/units/tests/TestUnits.h"

namespace {

std::vector<RTSUnit*> ListOrder(const RTSPlayer& player)
{
    std::vector<RTSUnit*> order;
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        order.push_back(unit);
    }
    return order;
}

// Ids let the lists of two players be compared, such as a saved one and its loaded copy, whose
// units are different objects.
std::vector<uint32_t> ListIDs(const RTSPlayer& player)
{
    std::vector<uint32_t> ids;
    for (RTSUnit* unit : ListOrder(player)) ids.push_back(unit->GetID());
    return ids;
}

// Creates a unit for the player and runs the pending-changes pass.
TestUnit* Spawn(TestPlayer& player, int32_t x = 0)
{
    TestUnit* unit = TestUnit::Make(x, 0, false);
    player.AppendPendingUnit(*unit);
    player.AddPendingUnits(false, true);
    return unit;
}

std::vector<unsigned char> Bytes(const FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(file.GetData());
    return std::vector<unsigned char>(data, data + length);
}

std::unique_ptr<FSMemoryFile> FileOf(const std::vector<unsigned char>& bytes, size_t count)
{
    // A count of 0 still allocates one byte, but the file is given length 0; the first cut in
    // EveryCutOfASavedPlayerFailsWithoutLeaking needs this.
    char* block = FSMemoryFile::AllocateBlock(count > 0 ? count : 1);
    if (count > 0) std::memcpy(block, bytes.data(), count);
    return std::make_unique<FSMemoryFile>(block, count, 64, true);
}

}  // namespace

TEST(RTSPlayer, ConstructionDefaults)
{
    TestPlayer nature;
    EXPECT_EQ(nature.GetPlayerNumber(), 0u);
    EXPECT_FALSE(nature.GetIsActive());
    EXPECT_EQ(nature.GetControllingSlot(), 255);
    EXPECT_EQ(nature.GetColor(), GEColor(1.0f, 1.0f, 1.0f));
    // The packed colour is 0 at construction although the colour is white; the save test expects
    // it to match the colour after a load.
    EXPECT_EQ(nature.GetPackedColor(), 0u);
    TestPlayer named("Ada", 4);
    EXPECT_STREQ(named.GetName(), "Ada");
    EXPECT_EQ(named.GetPlayerNumber(), 4u);
    EXPECT_EQ(named.GetPlayerIndex(), 4u);
    EXPECT_TRUE(named.GetIsActive());
    EXPECT_EQ(named.GetUnitCount(), 0u);
}

TEST(RTSPlayer, FirstUnitOpensItsBucketAndIdsCarryTheTableIndex)
{
    TestPlayer player("p", 3);
    TestUnit* unit = Spawn(player);
    // The table index fills the top 8 bits of an id and the counter the lower 24: index 3 with
    // counter 0 gives 0x03000000.
    EXPECT_EQ(unit->GetID(), 0x03000000u);
    EXPECT_EQ(player.GetFirstUnit(), unit);
    EXPECT_EQ(player.GetLastUnit(), unit);
    EXPECT_EQ(player.GetBucket(0).mFirst, unit);
    EXPECT_EQ(player.GetBucket(0).mCount, 1u);
    EXPECT_EQ(unit->GetOwner(), &player);
    EXPECT_EQ(unit->GetReferenceCount(), 1u);  // the player's, the pending one dropped
    EXPECT_EQ(player.GetPendingUnitCount(), 0u);
    EXPECT_EQ(player.FindUnit(0x03000000u), unit);
    // Counter 0x80 is 128, which shares bucket 0 with the unit of counter 0, so the lookup has to
    // compare whole ids and not just find a filled bucket.
    EXPECT_EQ(player.FindUnit(0x03000080u), nullptr);

    // A player placed at another table index keeps its number but gives ids
    // of its index.
    TestPlayer moved("m", 5);
    moved.SetPlayerIndex(2);
    EXPECT_EQ(Spawn(moved)->GetID(), 0x02000000u);
    EXPECT_EQ(moved.GetPlayerNumber(), 5u);
}

TEST(RTSPlayer, BucketsKeepTheirUnitsTogether)
{
    TestPlayer player("p", 1);
    std::vector<TestUnit*> units;
    for (int i = 0; i < 130; ++i) units.push_back(Spawn(player));
    // Counters 0..129: 128 and 129 join the runs of buckets 0 and 1, directly
    // after each bucket's first unit.
    const std::vector<RTSUnit*> order = ListOrder(player);
    ASSERT_EQ(order.size(), 130u);
    EXPECT_EQ(order[0], units[0]);
    EXPECT_EQ(order[1], units[128]);
    EXPECT_EQ(order[2], units[1]);
    EXPECT_EQ(order[3], units[129]);
    EXPECT_EQ(order[4], units[2]);
    // The last unit is the end of the list, not the newest unit: 128 and 129 were put into earlier
    // runs, so 127 keeps the end.
    EXPECT_EQ(player.GetLastUnit(), units[127]);
    EXPECT_EQ(player.GetBucket(0).mCount, 2u);
    for (TestUnit* unit : units) EXPECT_EQ(player.FindUnit(unit->GetID()), unit);

    // A third in bucket 0 goes right after the bucket's first.
    player.SetNextUnitID(256);
    TestUnit* third = Spawn(player);
    EXPECT_EQ(ListOrder(player)[1], third);
    EXPECT_EQ(player.GetBucket(0).mFirst, units[0]);
}

TEST(RTSPlayer, UnitJoiningTheLastRunBecomesTheLastUnit)
{
    TestPlayer player("p", 1);
    TestUnit* a = Spawn(player);
    player.SetNextUnitID(128);
    // Counter 128 falls in bucket 0 behind a. That run is also the end of the list, so the last
    // unit has to move along with the insertion.
    TestUnit* b = Spawn(player);
    EXPECT_EQ(player.GetLastUnit(), b);
    EXPECT_EQ(ListOrder(player), (std::vector<RTSUnit*>{a, b}));
}

TEST(RTSPlayer, CounterWrapsAfterTheLastOfTwentyFourBits)
{
    TestPlayer player("p", 2);
    // This is the highest 24-bit counter. One more without a wrap would carry into the index byte
    // and give 0x03000000, an id of index 3.
    player.SetNextUnitID(0xFFFFFF);
    EXPECT_EQ(Spawn(player)->GetID(), 0x02FFFFFFu);
    EXPECT_EQ(player.GetNextUnitID(), 0u);
    EXPECT_EQ(Spawn(player)->GetID(), 0x02000000u);
}

TEST(RTSPlayer, RemovalFixesBucketsEndsAndCallsBackInOrder)
{
    TestPlayer player("p", 1);
    // Bucket 0: a, b, c (ids 0, 128, 256); bucket 5: d.
    TestUnit* a = Spawn(player);
    player.SetNextUnitID(5);
    TestUnit* d = Spawn(player);
    player.SetNextUnitID(128);
    TestUnit* b = Spawn(player);
    player.SetNextUnitID(256);
    TestUnit* c = Spawn(player);
    // Each newcomer goes right after its bucket's first unit: b gives a, b and then c gives a, c,
    // b. Bucket 5's run stays behind them.
    ASSERT_EQ(ListOrder(player), (std::vector<RTSUnit*>{a, c, b, d}));
    const int alive = TestUnit::sAlive;

    player.QueueUnitRemoval(*a, false);  // the first of a bucket of three
    player.QueueUnitRemoval(*a, false);  // queued once only
    EXPECT_EQ(player.GetRemovalQueueSize(), 1u);
    player.RemoveQueuedUnits();
    // The next unit in the run, c, takes over as the bucket's first and, as a also headed the
    // whole list, as the list's first.
    EXPECT_EQ(player.GetBucket(0).mFirst, c);
    EXPECT_EQ(player.GetBucket(0).mCount, 2u);
    EXPECT_EQ(player.GetFirstUnit(), c);
    EXPECT_EQ(player.GetUnitCount(), 3u);
    EXPECT_EQ(TestUnit::sAlive, alive - 1);
    // 16777216 is 0x01000000, the id of a. The pass is logged once, after the unit's own two
    // calls.
    EXPECT_EQ(player.mLog, (std::vector<std::string>{"removing 16777216", "removed 16777216", "pass"}));

    player.QueueUnitRemoval(*d, false);  // the only unit of its bucket, and the last unit
    player.RemoveQueuedUnits();
    EXPECT_EQ(player.GetBucket(5).mFirst, nullptr);
    EXPECT_EQ(player.GetBucket(5).mCount, 0u);
    // With d gone from the end, the last unit falls back to b, the end of bucket 0's run.
    EXPECT_EQ(player.GetLastUnit(), b);
    EXPECT_EQ(player.FindUnit(0x01000005u), nullptr);
    EXPECT_EQ(player.GetRemovalQueueSize(), 0u);
}

TEST(RTSPlayer, UnitQueuedDuringThePassIsRemovedInTheSamePass)
{
    TestPlayer player("p", 1);
    TestUnit* a = Spawn(player);
    TestUnit* b = Spawn(player);
    // Has b queued while a is being removed, so the pass must go on until the queue is empty and
    // not stop at the length it started with.
    player.mQueueOnRemoving = b;
    player.QueueUnitRemoval(*a, false);
    player.RemoveQueuedUnits();
    EXPECT_EQ(player.GetUnitCount(), 0u);
    EXPECT_EQ(player.GetFirstUnit(), nullptr);
    EXPECT_EQ(player.GetLastUnit(), nullptr);
    EXPECT_EQ(player.mLog.back(), "pass");
    // The late arrival must not start a pass of its own: one call logs one pass, however many
    // units it removes.
    EXPECT_EQ(std::count(player.mLog.begin(), player.mLog.end(), std::string("pass")), 1);
}

TEST(RTSPlayer, ForceQueuesALoadedFlagOnce)
{
    TestPlayer player("p", 1);
    TestUnit* a = Spawn(player);
    a->SetIsQueuedForRemoval(true);  // restored by a load, not in the queue
    player.QueueUnitRemoval(*a, false);
    // The unforced call takes the flag to mean that the unit is queued already and adds nothing,
    // so a unit flagged by a load needs the forced call.
    EXPECT_EQ(player.GetRemovalQueueSize(), 0u);
    player.QueueUnitRemoval(*a, true);
    EXPECT_EQ(player.GetRemovalQueueSize(), 1u);
    player.RemoveQueuedUnits();
    EXPECT_EQ(player.GetUnitCount(), 0u);
}

TEST(RTSPlayer, ChecksumAddsNameThenTheTwoEntries)
{
    TestPlayer player("p", 2);
    player.SetNextUnitID(35);
    for (int i = 0; i < 5; ++i) Spawn(player);
    ASSERT_EQ(player.GetNextUnitID(), 40u);
    ESChecksum checksum(true);
    player.GetChecksum(checksum);
    const auto& entries = checksum.GetEntries();
    // Counted from the end, so that entries added earlier, such as the name's, do not shift the
    // two under test.
    ASSERT_GE(entries.size(), 2u);
    const ESChecksumEntry& hash = entries[entries.size() - 2];
    const ESChecksumEntry& own = entries[entries.size() - 1];
    EXPECT_STREQ(hash.GetDescription(), "RTSPlayer-HashChecksum");
    EXPECT_EQ(hash.GetChecksum(), 0u);
    EXPECT_STREQ(own.GetDescription(), "RTSPlayer");
    EXPECT_EQ(own.GetChecksum(), 65u);
}

TEST(RTSPlayer, SaveWritesEachRunFirstThenBackwardsAndLoadRebuildsIt)
{
    TestPlayer player("Saver", 1);
    player.SetColor(GEColor(1.0f, 0.5f, 0.0f));
    player.SetControllingSlot(3);
    TestUnit* a = Spawn(player, 10);
    player.SetNextUnitID(128);
    TestUnit* b = Spawn(player, 11);
    player.SetNextUnitID(256);
    TestUnit* c = Spawn(player, 12);
    // List order of bucket 0 is a, c, b; the save writes a, b, c.
    ASSERT_EQ(ListOrder(player), (std::vector<RTSUnit*>{a, c, b}));
    FSMemoryFile file;
    ASSERT_EQ(player.Save(1, 0, file), 0);
    // Loading puts each later unit right after its run's first, which reverses them. Reading a, b,
    // c gives a, b and then a, c, b, the order before the save; writing in list order would swap b
    // and c.
    EXPECT_EQ(player.mSaved, (std::vector<uint32_t>{a->GetID(), b->GetID(), c->GetID()}));

    // Saving leaves the position at the end of the file, so it is rewound before the load.
    file.SetPosition(0, 0, false);
    TestPlayer loaded("", 1);
    ASSERT_EQ(loaded.Load(1, 0, file), 0);
    EXPECT_STREQ(loaded.GetName(), "Saver");
    EXPECT_EQ(loaded.GetControllingSlot(), 3);
    // The counter is restored from the file: c took 256, so the next is 257.
    EXPECT_EQ(loaded.GetNextUnitID(), 257u);
    // The shade is 0.6 of each channel of the saved colour: 1.0, 0.5, 0.0 becomes 0.6, 0.3, 0.0.
    EXPECT_EQ(loaded.GetShadeColor(), GEColor(0.6f, 0.3f, 0.0f));
    EXPECT_EQ(loaded.GetPackedColor(), GEPackColor(0, GEColor(1.0f, 0.5f, 0.0f), 1.0f));
    EXPECT_TRUE(loaded.GetLoadIndexKept());
    EXPECT_EQ(loaded.GetUnitCount(), 0u);  // rebuilt as the units are added
    loaded.AddPendingUnits(true, false);
    EXPECT_EQ(ListIDs(loaded), ListIDs(player));
    EXPECT_EQ(loaded.GetUnitCount(), 3u);
    EXPECT_EQ(loaded.GetLoadIndexSize(), 3u);
    RTSUnit* first = loaded.GetFirstUnit();
    EXPECT_EQ(first->GetReferenceCount(), 3u);  // list, pending, load index
    // After a load the pending list and the load index still hold their references. Each of these
    // calls drops one, taking the count from 3 to 1, the list's own.
    loaded.ReleasePendingUnits();
    loaded.ReleaseLoadIndex();
    EXPECT_EQ(first->GetReferenceCount(), 1u);
    EXPECT_FALSE(loaded.GetLoadIndexKept());

    FSMemoryFile again;
    ASSERT_EQ(loaded.Save(1, 0, again), 0);
    // Equal bytes show that a load loses nothing the save writes, the order of the units included.
    EXPECT_EQ(Bytes(again), Bytes(file));
}

TEST(RTSPlayer, LoadRefusesARecordOfAnotherPlace)
{
    TestPlayer other("x", 2);
    Spawn(other);
    FSMemoryFile otherFile;
    ASSERT_EQ(other.Save(1, 0, otherFile), 0);
    otherFile.SetPosition(0, 0, false);
    TestPlayer intoOne("", 1);
    EXPECT_EQ(intoOne.Load(1, 0, otherFile), krtsPlayerRecordMismatch);
    EXPECT_EQ(intoOne.GetPlayerNumber(), 1u);  // ids stay in its own range

    // Number 17 cannot be loaded anywhere, not even into a player placed there.
    TestPlayer seventeen("x", 17);
    FSMemoryFile bigFile;
    ASSERT_EQ(seventeen.Save(1, 0, bigFile), 0);
    bigFile.SetPosition(0, 0, false);
    TestPlayer into17("", 17);
    EXPECT_EQ(into17.Load(1, 0, bigFile), krtsPlayerRecordMismatch);

    // A counter beyond 24 bits would give ids of another index.
    TestPlayer wide("x", 1);
    FSMemoryFile wideFile;
    ASSERT_EQ(wide.Save(1, 0, wideFile), 0);
    std::vector<unsigned char> bytes = Bytes(wideFile);
    // The counter is stored low byte first from offset 2, so this turns 0 into 0x01000000, the
    // first value that needs more than 24 bits.
    bytes[2 + 3] = 0x01;  // the counter's top byte
    auto widened = FileOf(bytes, bytes.size());
    TestPlayer intoWide("", 1);
    EXPECT_EQ(intoWide.Load(1, 0, *widened), krtsPlayerRecordMismatch);
    // The refused counter must not have been taken over.
    EXPECT_EQ(intoWide.GetNextUnitID(), 0u);

    // A unit record whose id carries another index.
    TestPlayer one("x", 1);
    TestUnit* unit = Spawn(one);
    unit->SetID(0x02000000u);
    FSMemoryFile unitFile;
    ASSERT_EQ(one.Save(1, 0, unitFile), 0);
    // Only the saved record is meant to carry index 2; the live unit gets its own id back once the
    // file is written.
    unit->SetID(0x01000000u);
    unitFile.SetPosition(0, 0, false);
    TestPlayer loaded("", 1);
    EXPECT_EQ(loaded.Load(1, 0, unitFile), krtsPlayerRecordMismatch);
}

TEST(RTSPlayer, EveryCutOfASavedPlayerFailsWithoutLeaking)
{
    TestPlayer player("Cut", 1);
    Spawn(player);
    // Puts the second unit into bucket 0 as well, so that some cuts fall inside a run of several
    // units.
    player.SetNextUnitID(128);
    Spawn(player);
    FSMemoryFile file;
    ASSERT_EQ(player.Save(1, 0, file), 0);
    const std::vector<unsigned char> bytes = Bytes(file);
    const int alive = TestUnit::sAlive;
    // Tries each length from 0 to one byte short of the whole file, so every load here has to
    // fail.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        auto truncated = FileOf(bytes, cut);
        {
            // The inner scope destroys the player before the units are counted, so units read
            // ahead of the cut must be gone by then, whether the failed load or the destructor
            // released them.
            TestPlayer loaded("", 1);
            EXPECT_NE(loaded.Load(1, 0, *truncated), 0) << cut;
        }
        EXPECT_EQ(TestUnit::sAlive, alive) << cut;
    }
    // A huge bucket count ends at the end of the file.
    std::vector<unsigned char> huge = bytes;
    // The fixed fields ahead of the name take 23 bytes, and 4 more follow it. The next line
    // confirms the offset, since the only filled bucket holds 2 units.
    const size_t firstBucket = 1 + 1 + 4 + 4 + 1 + 12 + player.GetName().GetBytesUsedToSave() + 4;
    ASSERT_EQ(huge[firstBucket], 2);
    // Changes only the top byte, so the count goes from 2 to 0x7F000002, far more units than the
    // file has data for.
    huge[firstBucket + 3] = 0x7F;
    auto file2 = FileOf(huge, huge.size());
    TestPlayer loaded("", 1);
    EXPECT_NE(loaded.Load(1, 0, *file2), 0);
}

TEST(RTSPlayer, DestructionReleasesListedPendingAndIndexedUnits)
{
    const int alive = TestUnit::sAlive;
    {
        TestPlayer player("p", 1);
        Spawn(player);
        Spawn(player);
        // This unit never goes through AddPendingUnits, so it is still only pending when the
        // player is destroyed, while the other two are in the list.
        player.AppendPendingUnit(*TestUnit::Make(0, 0, false));
    }
    EXPECT_EQ(TestUnit::sAlive, alive);
}
