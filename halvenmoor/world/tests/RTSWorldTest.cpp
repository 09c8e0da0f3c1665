/*
 * The tests run RTSWorld with stub players and units and check its unit list sorted by tile x,
 * lookup by id, the player table, the split of the unit limit, checksums and the camera. Create
 * enters a unit in two queues, one in its player and one in the world, and Pass then works off
 * both, players first. Populate fills the player table before it sets the count. The world takes
 * over the players given to SetPlayer when it accepts them and destroys them when they are
 * replaced or when it is cleared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/units/tests/TestUnits.h"

namespace {

// Fills in the world's hooks with just enough behaviour for the list tests: linking goes straight
// to LinkUnitSorted, camera changes are counted, and game speed has no effect.
class TestWorld : public RTSWorld {
public:
    // Clear runs here, while virtual calls still reach the overrides of this class; from a base
    // destructor they no longer would.
    ~TestWorld() override { Clear(); }
    void RelinkUnit(RTSUnit& unit) override
    {
        // The neighbour is read before the unit is unlinked, because its links tell its old place
        // only while it is in the list. The previous unit is preferred and the next one stands in
        // when there is none; a unit alone in the list gives a null hint.
        RTSUnit* hint = unit.GetPreviousInWorld() != nullptr ? unit.GetPreviousInWorld() : unit.GetNextInWorld();
        unit.RemoveFromWorldList();
        LinkUnitSorted(unit, hint);
    }
    void OnCameraTransformationChanged(const GETransformation&) override { ++mCameraChanges; }
    void LinkNewUnits() override
    {
        // Units are linked in queue order, which decides who comes first among equal x. The queue
        // itself is left as it is: emptying it and dropping its references is expected of
        // ProcessNewUnits.
        for (const NewUnit& entry : mNewUnits) LinkUnitSorted(*entry.mUnit, entry.mHint);
    }
    void ApplyGameSpeed() override {}

    using RTSWorld::LinkUnitSorted;
    int mCameraChanges = 0;
};

// A player that counts its destructions.
class CountedPlayer : public TestPlayer {
public:
    // The number given here need not be the table index under which the player is placed later.
    CountedPlayer(uint32_t number, int* destroyed) : TestPlayer("p", number), mDestroyed(destroyed) {}
    ~CountedPlayer() override
    {
        // The counter belongs to the test and must outlive the world; a null one leaves the player
        // uncounted.
        if (mDestroyed != nullptr) ++*mDestroyed;
    }
    int* mDestroyed;
};

// Reads the list through its forward links, so a unit that was queued but not yet linked does not
// show up.
std::vector<int32_t> Xs(const RTSWorld& world)
{
    std::vector<int32_t> xs;
    for (RTSUnit* unit = world.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        xs.push_back(unit->GetTileX());
    }
    return xs;
}

// Gives the units themselves, to tell apart those that share an x.
std::vector<RTSUnit*> Order(const RTSWorld& world)
{
    std::vector<RTSUnit*> order;
    for (RTSUnit* unit = world.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) order.push_back(unit);
    return order;
}

// A world of count entries, each with a player of its index.
void Populate(TestWorld& world, uint32_t count)
{
    // The table is filled first, since SetPlayerCount updates the players in its range at once.
    for (uint32_t i = 0; i < count; ++i) world.SetPlayer(i, new TestPlayer("p", i));
    world.SetPlayerCount(count);
}

// The index must hold a player, and one derived from TestPlayer: the cast is unchecked and an
// empty entry would be dereferenced.
TestPlayer& PlayerAt(TestWorld& world, uint32_t index) { return *static_cast<TestPlayer*>(world.GetPlayer(index)); }

// A unit of the player at tile x, queued in the world and pending in the player.
TestUnit* Create(TestWorld& world, uint32_t index, int32_t x, RTSUnit* hint = nullptr)
{
    // Both queues below hold a reference, so a fresh unit stands at 2 until Pass has run.
    TestUnit* unit = TestUnit::Make(x, 0, true);
    PlayerAt(world, index).AppendPendingUnit(*unit);
    world.QueueNewUnit(*unit, hint);
    return unit;
}

void Pass(TestWorld& world)
{
    for (uint32_t i = 0; i < world.GetPlayerCount(); ++i) {
        // Entries within the count may be empty, as entry 1 is in the id test.
        if (world.GetPlayer(i) != nullptr) world.GetPlayer(i)->AddPendingUnits(false, true);
    }
    world.ProcessNewUnits();
}

}  // namespace

TEST(RTSWorld, Construction)
{
    TestWorld world;
    EXPECT_NE(world.GetLock(), nullptr);
    EXPECT_EQ(world.GetMap(), nullptr);
    EXPECT_EQ(world.GetFirstUnit(), nullptr);
    EXPECT_EQ(world.GetPlayerCount(), 0u);
    EXPECT_FLOAT_EQ(world.GetGameSpeed(), 1.0f);
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) EXPECT_EQ(world.GetPlayer(i), nullptr);
}

TEST(RTSWorld, GetUnitOfEmptyOutOfRangeAndRemovedIdsIsNull)
{
    TestWorld world;
    world.SetPlayer(0, new TestPlayer("nature", 0));
    world.SetPlayer(2, new TestPlayer("p2", 2));
    world.SetPlayerCount(3);  // entry 1 stays empty
    TestUnit* unit = Create(world, 2, 4);
    Pass(world);
    // The top byte of an id is the player's table index and the rest numbers the units from 0, so
    // the first unit of player 2 is 0x02000000.
    EXPECT_EQ(world.GetUnit(0x02000000u), unit);
    EXPECT_EQ(unit->GetReferenceCount(), 1u);  // GetUnit adds no reference
    EXPECT_EQ(world.GetUnit(0x01000000u), nullptr);  // in range, no player
    EXPECT_EQ(world.GetUnit(0x03000000u), nullptr);  // top byte equals the count
    EXPECT_EQ(world.GetUnit(0xFF000000u), nullptr);
    EXPECT_EQ(world.GetUnit(0x02000001u), nullptr);  // unknown id
    PlayerAt(world, 2).QueueUnitRemoval(*unit, false);
    PlayerAt(world, 2).RemoveQueuedUnits();
    EXPECT_EQ(world.GetUnit(0x02000000u), nullptr);
    EXPECT_EQ(world.GetFirstUnit(), nullptr);  // removal left the world list
}

TEST(RTSWorld, SortedInsertionPutsLaterUnitsFirstAmongEqualX)
{
    TestWorld world;
    Populate(world, 2);
    // Without hints a unit goes before those of equal x: 5, then 3 5, then 3 5' 5 with the later
    // unit in front, then 3 5' 5 9.
    TestUnit* five = Create(world, 1, 5);
    Create(world, 1, 3);
    TestUnit* laterFive = Create(world, 1, 5);
    Create(world, 1, 9);
    Pass(world);
    EXPECT_EQ(Xs(world), (std::vector<int32_t>{3, 5, 5, 9}));
    EXPECT_EQ(Order(world)[1], laterFive);
    EXPECT_EQ(Order(world)[2], five);
}

TEST(RTSWorld, HintsStartTheWalkNearTheirPlace)
{
    TestWorld world;
    Populate(world, 2);
    TestUnit* two = Create(world, 1, 2);
    TestUnit* four = Create(world, 1, 4);
    TestUnit* six = Create(world, 1, 6);
    TestUnit* eight = Create(world, 1, 8);
    Pass(world);
    struct Case {
        RTSUnit* hint;
        int32_t x;
        std::vector<int32_t> expect;
        int position;  // of the new unit
    };
    // Each case starts from 2, 4, 6, 8. With a hint the new unit lands behind a unit of equal x,
    // the reverse of insertion without one.
    const Case cases[] = {
        {four, 4, {2, 4, 4, 6, 8}, 2},  // equal: right after the hint
        {eight, 5, {2, 4, 5, 6, 8}, 2},  // greater: walk back
        {eight, 1, {1, 2, 4, 6, 8}, 0},  // greater: back to the header
        {eight, 6, {2, 4, 6, 6, 8}, 3},  // greater: stops at an equal x, goes after it
        {two, 7, {2, 4, 6, 7, 8}, 3},   // smaller: walk forward
        {two, 9, {2, 4, 6, 8, 9}, 4},   // smaller: to the end
        {six, 6, {2, 4, 6, 6, 8}, 3},
    };
    for (const Case& c : cases) {
        TestUnit* unit = Create(world, 1, c.x, c.hint);
        Pass(world);
        EXPECT_EQ(Xs(world), c.expect) << c.x;
        EXPECT_EQ(Order(world)[c.position], unit) << c.x;
        // The unit is taken out again so that the next case finds the four units alone.
        PlayerAt(world, 1).QueueUnitRemoval(*unit, false);
        PlayerAt(world, 1).RemoveQueuedUnits();
    }
}

TEST(RTSWorld, RelinkRestoresTheOrderAfterAMove)
{
    TestWorld world;
    Populate(world, 2);
    std::vector<TestUnit*> units;
    for (int32_t x : {1, 3, 5, 7, 9}) units.push_back(Create(world, 1, x));
    Pass(world);
    // The position changes first and the list is mended after, as RelinkUnit sorts by the x the
    // unit has now.
    units[0]->SetTilePosition(8, 0);
    world.RelinkUnit(*units[0]);
    EXPECT_EQ(Xs(world), (std::vector<int32_t>{3, 5, 7, 8, 9}));
    units[4]->SetTilePosition(0, 0);
    // The list is 3, 5, 7, 8, 9 here, so the hint is the unit at 8 and the walk goes back past
    // every other unit to the front.
    world.RelinkUnit(*units[4]);
    EXPECT_EQ(Xs(world), (std::vector<int32_t>{0, 3, 5, 7, 8}));
    EXPECT_TRUE(units[4]->IsFirstInWorld());
    units[2]->SetTilePosition(5, 0);  // unchanged x
    world.RelinkUnit(*units[2]);
    EXPECT_EQ(Xs(world), (std::vector<int32_t>{0, 3, 5, 7, 8}));
}

TEST(RTSWorld, ProcessNewUnitsDropsOnlyTheQueueReference)
{
    TestWorld world;
    Populate(world, 2);
    TestUnit* unit = Create(world, 1, 0);
    EXPECT_EQ(unit->GetReferenceCount(), 2u);  // pending in the player, queued in the world
    EXPECT_EQ(world.GetNewUnits().size(), 1u);
    Pass(world);
    EXPECT_EQ(unit->GetReferenceCount(), 1u);  // the player's
    EXPECT_TRUE(world.GetNewUnits().empty());
    EXPECT_TRUE(unit->IsInWorldList());
}

TEST(RTSWorld, UpdatePlayersSharesTheLimitAmongPlayersStillPlaying)
{
    struct Case {
        uint32_t count;
        uint32_t limit;
        std::vector<bool> playing;  // of entries 1..count-1
        uint32_t share;
        int updates;  // per player
    };
    // The share is the limit divided by the players still playing, rounded down and without
    // nature: 10 over 3 gives 3, 10 over 2 gives 5. With nobody playing it is 0 rather than a
    // division by zero.
    const Case cases[] = {
        {4, 10, {true, true, true}, 3, 1},
        {4, 10, {true, false, true}, 5, 1},
        {4, 10, {false, false, false}, 0, 1},
        {1, 10, {}, 0, 0},
        {0, 10, {}, 0, 0},
    };
    for (const Case& c : cases) {
        TestWorld world;
        // Set before the count, because the share is worked out when the count is set.
        world.SetGameUnitLimit(c.limit);
        for (uint32_t i = 0; i < c.count; ++i) {
            auto* player = new TestPlayer("p", i);
            // Nature has no entry in the list, so player i reads place i - 1.
            if (i > 0) player->mStillPlaying = c.playing[i - 1];
            world.SetPlayer(i, player);
        }
        world.SetPlayerCount(c.count);  // calls UpdatePlayers(true)
        EXPECT_EQ(world.GetUnitLimitPerPlayer(), c.share) << c.count;
        for (uint32_t i = 1; i < c.count; ++i) EXPECT_EQ(PlayerAt(world, i).mUpdates, c.updates);
        if (c.count > 0) {
            EXPECT_EQ(PlayerAt(world, 0).mUpdates, 0);  // nature is not called
        }
        world.UpdatePlayers(false);
        // With false the players get no further update call, so the counts stay where
        // SetPlayerCount left them.
        for (uint32_t i = 1; i < c.count; ++i) EXPECT_EQ(PlayerAt(world, i).mUpdates, c.updates);
    }
}

TEST(RTSWorld, SetPlayerReplacesDestroysAndRefusesOutsideTheTable)
{
    TestWorld world;
    int destroyed = 0;
    auto* first = new CountedPlayer(1, &destroyed);
    EXPECT_TRUE(world.SetPlayer(1, first));
    EXPECT_TRUE(world.SetPlayer(1, first));  // the same pointer: nothing happens
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(world.GetPlayer(1), first);
    auto* second = new CountedPlayer(5, &destroyed);
    EXPECT_TRUE(world.SetPlayer(1, second));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(second->GetPlayerIndex(), 1u);  // placed: its ids carry the index
    EXPECT_EQ(second->GetPlayerNumber(), 5u);

    // Index 16 is the last of the table. A refused player stays with the caller, which is why the
    // test deletes it itself.
    auto* outside = new CountedPlayer(17, &destroyed);
    EXPECT_FALSE(world.SetPlayer(17, outside));
    EXPECT_EQ(destroyed, 1);
    delete outside;
    EXPECT_TRUE(world.SetPlayer(16, new CountedPlayer(16, &destroyed)));

    EXPECT_TRUE(world.SetPlayerCount(17));
    // A refused count leaves the old one of 17 in force.
    EXPECT_FALSE(world.SetPlayerCount(18));
    EXPECT_EQ(world.GetPlayerCount(), 17u);
    world.Clear();
    // The four are the first player on replacement, the refused one deleted above, and the two
    // that Clear destroys at indices 1 and 16.
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(world.GetPlayerCount(), 0u);
    EXPECT_EQ(world.GetPlayer(1), nullptr);
}

TEST(RTSWorld, FindPlayerIndexGivesTheLastMatchOrNone)
{
    TestWorld world;
    Populate(world, 3);
    EXPECT_EQ(world.FindPlayerIndex(world.GetPlayer(2)), 2u);
    // Carries the number of player 1, yet is not found: the search compares pointers, not numbers.
    TestPlayer stranger("s", 1);
    EXPECT_EQ(world.FindPlayerIndex(&stranger), 0xFFFFFFFFu);
    EXPECT_EQ(world.FindPlayerIndex(nullptr), 0xFFFFFFFFu);
    // The search stops at the count, so a player still in the table is no longer found once the
    // count is 0.
    world.SetPlayerCount(0);
    EXPECT_EQ(world.FindPlayerIndex(world.GetPlayer(2)), 0xFFFFFFFFu);
}

TEST(RTSWorld, ChecksumAddsPlayersThenTheCount)
{
    TestWorld world;
    Populate(world, 3);
    ESChecksum checksum(true);
    world.GetChecksum(checksum);
    const auto& entries = checksum.GetEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_STREQ(entries.back().GetDescription(), "RTSWorld");
    EXPECT_EQ(entries.back().GetChecksum(), 3u);
    int players = 0;
    for (const auto& entry : entries) players += entry.GetDescription() == "RTSPlayer" ? 1 : 0;
    EXPECT_EQ(players, 3);
}

// The sum of the first slots alone is that of a world of those slots (a
// file of fewer players than its world sums what it holds); a count above
// the world's is the world's.
TEST(RTSWorld, TheChecksumOfTheFirstSlotsIsThatOfAWorldOfThemAlone)
{
    TestWorld three, five;
    Populate(three, 3);
    Populate(five, 5);
    // Starts a new checksum for each call, so that no sum carries over into the next comparison.
    const auto sum = [](TestWorld& world, uint32_t slots) {
        ESChecksum checksum(true);
        world.GetChecksum(checksum, slots);
        return checksum;
    };
    ESChecksum whole(true), whole5(true);
    three.GetChecksum(whole);
    five.GetChecksum(whole5);
    std::vector<UWideString> differences;
    EXPECT_TRUE(sum(five, 3).Compare(whole, differences));
    EXPECT_EQ(sum(five, 3).GetTotalChecksum(), whole.GetTotalChecksum());
    // Guards the equality above: it would prove nothing if players 3 and 4 left the sum unchanged.
    EXPECT_NE(whole5.GetTotalChecksum(), whole.GetTotalChecksum());
    EXPECT_EQ(sum(five, 9).GetTotalChecksum(), whole5.GetTotalChecksum());
    EXPECT_EQ(sum(five, 9).GetEntries().back().GetChecksum(), 5u);
}

TEST(RTSWorld, ResetPlayersAndMapKeepsThePlayers)
{
    TestWorld world;
    Populate(world, 3);
    world.ResetPlayersAndMap();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(PlayerAt(world, i).mCleared, 1);
    EXPECT_EQ(world.GetPlayerCount(), 3u);
}

TEST(RTSWorld, IdentityCameraLooksAlongY)
{
    TestWorld world;
    GETransformation identity;
    world.SetCameraTransformation(identity);
    // The hook is called once, before SetCameraTransformation returns.
    EXPECT_EQ(world.mCameraChanges, 1);
    const GEVector& direction = world.GetCameraLine().GetDirection();
    EXPECT_FLOAT_EQ(direction.GetX(), 0.0f);
    EXPECT_FLOAT_EQ(direction.GetY(), 1.0f);
    EXPECT_FLOAT_EQ(direction.GetZ(), 0.0f);
    EXPECT_NEAR(world.GetCameraYaw(), 0.0f, 1e-6f);
    EXPECT_NEAR(world.GetCameraPitch(), 0.0f, 1e-3f);
}

TEST(RTSWorld, ClearLeavesNoPlayerAndNoUnit)
{
    // The count is shared by all tests of the program, so it is compared with its value at the
    // start and not with 0.
    const int alive = TestUnit::sAlive;
    {
        TestWorld world;
        Populate(world, 3);
        // A limit other than 0, so that its reset by Clear can be seen.
        world.SetGameUnitLimit(50);
        // Even x go to player 1 and odd x to player 2, ten units each, so the list interleaves
        // units of two owners.
        for (int32_t x = 0; x < 20; ++x) Create(world, 1 + static_cast<uint32_t>(x) % 2, x);
        Pass(world);
        EXPECT_EQ(Xs(world).size(), 20u);
        world.Clear();
        EXPECT_EQ(world.GetFirstUnit(), nullptr);
        EXPECT_EQ(world.GetGameUnitLimit(), 0u);
        EXPECT_EQ(world.GetUnitLimitPerPlayer(), 0u);
        EXPECT_EQ(TestUnit::sAlive, alive);
    }
    // The destructor clears the world a second time, which must not free anything twice.
    EXPECT_EQ(TestUnit::sAlive, alive);
}
