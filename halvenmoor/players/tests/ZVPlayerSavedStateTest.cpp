/*
 * Builds a small world of three players, saves them to a memory file, loads the bytes into new
 * players and compares the two. Equality is judged by a checksum over players and units, by single
 * fields, and by a second save that must give the same bytes. Older records are made by saving
 * with a lower minor version or by cutting later fields out of a current record; damaged ones by
 * cutting or patching bytes, and their load must return non-zero. The fixtures share global state
 * (world table, class table, service hooks, continent manager), which set-up fills and tear-down
 * empties. Loading takes two steps in order: Load for the players of the file, then RepairPointers
 * for them, since saved references can name another player.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <limits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerPowers.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/pathing/tests/PathField.h"

using namespace techtest;

namespace {

constexpr uint32_t kMajor = 2;
// The version SaveAll and LoadAll use. Moving groups, towns, chat recipients and the other later
// fields are not in a 2.23 record, so their tests pass a minor of their own.
constexpr uint32_t kMinor = 23;

// Replaces the first epoch's nodes with three technologies. Node 1005 gets values of its own
// because Populate queues it; the 200 is what the round-trip test finds missing from resource 2
// afterwards (500 set, 300 read back).
std::vector<ZVTechEpoch> SmallEpochs()
{
    auto epochs = Epochs();
    ZVTechRecord a = Tech(1005);
    a.SetInt(140, 200);
    a.SetInt(144, 1000);
    epochs[0].mNodes = {a, Tech(1006), Tech(1007)};
    // Run after the nodes are replaced, so that what it derives fits the three new nodes and not
    // the ones they displaced.
    DeriveDependents(epochs);
    return epochs;
}

// Three players in the world's table (indexes 1 to 3), a full-unit class
// (10) and a simple-unit class (11) in the class table.
class SavedPlayers : public ::testing::Test {
protected:
    // The order matters: the tech template comes before the players initialised from it, the
    // classes before any unit made from them, and the world's player count before the players are
    // put in their places.
    void SetUp() override
    {
        ASSERT_EQ(mTemplate.LoadDatabase(SmallEpochs()), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        ZVTableRecord soldier = MakeClassRecord(10, 5, "soldier");
        ZVTableRecord tree = MakeClassRecord(11, 0, "tree");
        ZVTableRecord temple = MakeClassRecord(12, 2, "temple");
        for (ZVTableRecord* record : {&soldier, &tree, &temple}) {
            ZVUnitClass* c = ZVCreateUnitClass(*record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // Gives up the creator's reference once the class is registered; the lookups just
            // below still find the class through the table.
            c->Dereference();
        }
        // Add picks the kind of unit to create by this flag, and the tests count on class 10
        // giving complex units and class 11 simple ones, so a change in the class kinds stops here
        // and not in a puzzling later failure.
        ASSERT_NE(ZVGetUnitClass(10)->mHasMovementModel, 0u);
        ASSERT_EQ(ZVGetUnitClass(11)->mHasMovementModel, 0u);
        // Four places, because the players use indexes 1 to 3 and index 0 stays without one.
        ASSERT_TRUE(gWorld.SetPlayerCount(4));
        // Units read their class values from their owner.
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer* owner, int32_t classId) -> ZVUnitClassUpgrade* {
            auto* player = dynamic_cast<ZVPlayer*>(owner);
            return player != nullptr ? player->GetUnitClassUpgrade(classId) : nullptr;
        };
        mPlayers = MakePlayers();
    }
    // Takes the players out of the world before the classes are released, since their units still
    // refer to those classes. The service hooks are globals and would otherwise carry over into
    // the next test.
    void TearDown() override
    {
        for (uint32_t i = 1; i <= 3; ++i) gWorld.SetPlayer(i, nullptr);
        gWorld.SetPlayerCount(0);
        ZVGetUnitServices().mGetUpgrade = nullptr;
        ZVGetPowerServices() = ZVPowerServices{};
        ZVReleaseUnitClasses();
    }

    // Used for the first players and again by FreshPlayers, so loaded players start from the same
    // state as the saved ones did. The world owns them; the returned pointers go stale as soon as
    // their places in the world are cleared.
    std::vector<ZVPlayer*> MakePlayers()
    {
        std::vector<ZVPlayer*> players;
        for (uint32_t n = 1; n <= 3; ++n) {
            auto* player = new ZVPlayer(UWideString("player"), n); // the world's
            player->Initialise(mTemplate);
            player->mTechTree->SetEpochRange(0, 13);
            player->mTechTree->Initialise(false, true, true, false);
            gWorld.SetPlayer(n, player);
            players.push_back(player);
        }
        return players;
    }
    // A unit of the player on tile (x, y); the player holds its reference.
    ZVUnit* Add(ZVPlayer& player, int32_t classId, int32_t x, int32_t y)
    {
        ZVUnitClass* c = ZVGetUnitClass(classId);
        ZVUnit* unit = nullptr;
        // The class decides the type of the unit, and callers rely on it: a dynamic_cast to
        // ZVComplexUnit succeeds for class 10 and gives null for class 11.
        if (c->mHasMovementModel != 0) {
            GETransformation at;
            at.SetPosition(float(x), float(y), 0.0f);
            unit = ZVComplexUnit::Create(c, at, &player, 1);
        } else {
            unit = ZVUnit::CreateSimpleUnit(c, float(x), float(y), &player);
        }
        unit->SetTilePosition(x, y);
        player.AddUnit(*unit, false);
        // Drops the reference the creation gave, leaving the player's. The returned pointer is
        // borrowed and holds good while the player keeps the unit.
        unit->ReleaseReference();
        return unit;
    }
    // Forty units, an alliance of 1 and 2, queued research, counted items,
    // messages, unit and player references, an off-map record and tribute.
    void Populate()
    {
        // Deals the units out in turn: i % 3 gives player 1 fourteen units (0, 3, ... 39) and the
        // others thirteen each. Every fourth one (3, 7, ... 39) is a tree, so there are ten trees
        // and thirty soldiers, numbers that later tests check.
        for (int i = 0; i < 40; ++i) {
            ZVPlayer& owner = *mPlayers[size_t(i % 3)];
            ZVUnit* u = Add(owner, i % 4 == 3 ? 11 : 10, 5 + i, 7 + i % 5);
            // Hit points run from 50 to 89, different for each unit and below the class maximum of
            // 100, so units loaded in the wrong order or with swapped values change the checksum.
            u->mHitPoints = 50 + i;
            // As every loaded unit has it: the cargo word is never negative.
            if (auto* full = dynamic_cast<ZVComplexUnit*>(u)) full->mWordBM = 0;
        }
        ZVPlayer& one = *mPlayers[0];
        ZVPlayer& two = *mPlayers[1];
        // Stances are held per player, so the alliance is set from both sides. Player 3 is left
        // alone, and the round-trip test checks that its stance towards player 1 is still 1.
        one.SetDiplomaticStance(2, 0);
        two.SetDiplomaticStance(1, 0);
        one.SetResource(2, 500);
        // Follows the resource being set, because queueing takes its price from it: 500 goes down
        // to 300.
        ASSERT_TRUE(one.QueueResearch(1005));
        // Overwrites the time left so that the saved value is one that queueing the technology
        // again would not give by itself.
        one.mResearchQueue[0].mRemaining = 400.0f;
        one.mCountedItems.push_back({1006, 3});
        one.AddOnScreenMessage(UWideString("hello"), 4, 2500.0f);
        one.mHeldTribute = {1, 2, 3, 4, 5, 6, 7};
        one.mMatchValues[0] = 9;
        one.mCivilizationName = UWideString("civ");
        one.mNoBuildZones[4] = {1, 2};
        one.mPreloadGroups = {{10, 11}};
        RTSUnit* first = one.GetFirstUnit();
        // The power unit list holds a counted reference, so one is taken before the pointer goes
        // in; a test that empties the list by hand has to release it again.
        first->Reference();
        one.mPowerUnits.push_back(first);
        // Uses the unit after the first, so a loader that mixed up the two references would be
        // noticed.
        one.AddOffMapRecord(first->GetNextInPlayer());
        // A pointer to another player: after a load it has to mean the new player 2, which can be
        // settled only when the whole table has been loaded.
        one.mBuildingViewers.push_back(&two);
        one.mSelection->AddUnit(dynamic_cast<ZVComplexUnit*>(first));
    }

    // Writes the records one after another into one file, with nothing between them. LoadAll has
    // to read the players in the same order, and each Load must stop exactly at the end of its own
    // record.
    std::vector<uint8_t> SaveAll(std::vector<ZVPlayer*>& players)
    {
        FSMemoryFile file;
        for (auto& player : players) EXPECT_EQ(player->Save(kMajor, kMinor, file), 0);
        return Bytes(file);
    }
    // Returns the first non-zero result and then skips the repair of pointers, so players from a
    // failed load must not be used as if they were complete.
    long LoadAll(std::vector<ZVPlayer*>& players, const std::vector<uint8_t>& bytes)
    {
        MemoryFile file(bytes);
        for (auto& player : players)
            if (const long result = player->Load(kMajor, kMinor, *file); result != 0) return result;
        // A loop of its own, after the last player is read: player 1's record can name player 2 or
        // its units, which do not exist yet while player 1 is being loaded.
        for (auto& player : players) player->RepairPointers(kMajor, kMinor);
        return 0;
    }
    // Folds the values into one number that depends on their order: the entries 1, 2 give 1 * 31 +
    // 2 = 33, while 2, 1 give 63. The arithmetic is unsigned, so wrapping round is well defined
    // and both sides wrap alike.
    static uint32_t Checksum(std::vector<ZVPlayer*>& players)
    {
        uint32_t sum = 0;
        for (auto& player : players) {
            // Built with true here, where the single entries are read; the tests that look at the
            // total alone build it with false.
            ESChecksum checksum(true);
            player->GetChecksum(checksum);
            for (const auto& entry : checksum.GetEntries()) sum = sum * 31u + uint32_t(entry.GetChecksum());
            // Goes through the units as well, adding id and hit points to each unit's own
            // checksum, so the order of the unit list counts too.
            for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                sum = sum * 31u + static_cast<ZVUnit*>(u)->ComputeChecksum(0xFFFFFFFFu) + u->GetID() + uint32_t(static_cast<ZVUnit*>(u)->mHitPoints);
        }
        return sum;
    }
    // The loaded game's players take the world's places (the saved ones go).
    std::vector<ZVPlayer*> FreshPlayers()
    {
        for (uint32_t i = 1; i <= 3; ++i) gWorld.SetPlayer(i, nullptr);
        mPlayers = MakePlayers();
        return mPlayers;
    }

    Services mServices;
    FixtureSources mSources;
    // Handed to the game by address in SetUp and used to initialise the players' own trees, so it
    // lives as long as the fixture.
    ZVTechTree mTemplate;
    // Borrowed pointers to the world's current players; index 0 is player 1. Whoever puts another
    // player in the world has to update this as well.
    std::vector<ZVPlayer*> mPlayers;
};

// Equal checksums show that the state came back; the equal second save also covers stored fields
// that the checksum leaves out.
TEST_F(SavedPlayers, ThreePlayersRoundTripWithEqualChecksumsAndAnIdenticalSecondSave)
{
    Populate();
    const uint32_t before = Checksum(mPlayers);
    const std::vector<uint8_t> first = SaveAll(mPlayers);
    // Kept as an id because the unit itself is gone once FreshPlayers has run; the loaded unit is
    // found again by the same id.
    const uint32_t firstUnitId = mPlayers[0]->GetFirstUnit()->GetID();

    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAll(loaded, first), 0);
    EXPECT_EQ(Checksum(loaded), before);
    const std::vector<uint8_t> second = SaveAll(loaded);
    // Must be an ASSERT before the comparison below: std::mismatch with three iterators trusts the
    // second range to be at least as long as the first.
    ASSERT_EQ(second.size(), first.size());
    // Compares the position of the first difference with the length, so a failure prints the byte
    // offset at which the two saves part.
    EXPECT_EQ(std::mismatch(first.begin(), first.end(), second.begin()).first - first.begin(), long(first.size()));

    ZVPlayer& one = *loaded[0];
    EXPECT_EQ(one.GetUnitCount(), 14u);
    EXPECT_EQ(loaded[1]->GetUnitCount(), 13u);
    EXPECT_EQ(one.GetStance(2), 0);
    EXPECT_EQ(loaded[1]->GetStance(1), 0);
    EXPECT_EQ(loaded[2]->GetStance(1), 1);
    ASSERT_EQ(one.mResearchQueue.size(), 1u);
    EXPECT_EQ(one.mResearchQueue[0].mTechID, 1005);
    EXPECT_FLOAT_EQ(one.mResearchQueue[0].mRemaining, 400.0f);
    // The technology is in the loaded queue, so the loaded tree must not offer it for queueing
    // again.
    EXPECT_EQ(one.mTechTree->GetNode(1005)->mMayQueue, 0);
    ASSERT_EQ(one.mCountedItems.size(), 1u);
    EXPECT_EQ(one.mCountedItems[0].mCount, 3u);
    ASSERT_EQ(one.mTimedMessages.size(), 1u);
    EXPECT_EQ(one.mTimedMessages[0].mText, UWideString("hello"));
    EXPECT_EQ(one.mHeldTribute[6], 7);
    EXPECT_EQ(one.GetResource(2), 300);
    ASSERT_EQ(one.mPowerUnits.size(), 1u);
    EXPECT_EQ(one.mPowerUnits[0]->GetID(), firstUnitId);
    ASSERT_EQ(one.mUnitsOffMap.size(), 1u);
    // The expected unit is found through the loaded player's own list, which checks that the
    // record points to the new unit and that the list kept its order.
    EXPECT_EQ(one.mUnitsOffMap[0]->GetUnit(), one.FindUnit(firstUnitId)->GetNextInPlayer());
    ASSERT_EQ(one.mBuildingViewers.size(), 1u);
    EXPECT_EQ(one.mBuildingViewers[0], loaded[1]);
    EXPECT_EQ(one.mNoBuildZones.at(4), (std::vector<uint32_t>{1, 2}));
}

TEST_F(SavedPlayers, OlderVersionsLeaveOutTheirLaterFields)
{
    // The record ends: preload groups (2.10 on), the power-kind-7 count
    // (2.11 on), the tribute (2.23 on), the end marker. An older record is
    // the current one without the later fields.
    ZVPlayer& one = *mPlayers[0];
    // An empty list still writes its four-byte count, which gives the tail of the record a fixed
    // size for the cuts below.
    one.mPreloadGroups.clear();
    one.mPowerKind7Count = 5;
    one.mHeldTribute = {1, 2, 3, 4, 5, 6, 7};
    FSMemoryFile file;
    ASSERT_EQ(one.Save(kMajor, kMinor, file), 0);
    const std::vector<uint8_t> current = Bytes(file);
    const std::vector<uint8_t> marker(current.end() - 4, current.end());
    struct Case {
        uint32_t minor;
        size_t dropped; // bytes before the marker left out
        uint32_t count;
        int32_t tribute;
    };
    // The dropped bytes add up from the back of the record: seven tribute words are 28, the
    // power-kind-7 count is 4 and the empty group list is 4. So 2.9 lacks 36 bytes, 2.10 lacks 32,
    // 2.11 and 2.22 lack 28, and 2.23 lacks none.
    for (const Case c : {Case{9, 4 + 4 + 28, 0, 0}, Case{10, 4 + 28, 0, 0}, Case{11, 28, 5, 0}, Case{22, 28, 5, 0},
                         Case{23, 0, 5, 1}}) {
        // Cuts the fields and the marker off together and then puts the marker back, since the
        // load has to find it right after the last field of that version.
        std::vector<uint8_t> bytes(current.begin(), current.end() - 4 - long(c.dropped));
        bytes.insert(bytes.end(), marker.begin(), marker.end());
        auto fresh = std::make_unique<ZVPlayer>(UWideString("again"), 1);
        fresh->Initialise(mTemplate);
        MemoryFile in(bytes);
        ASSERT_EQ(fresh->Load(2, c.minor, *in), 0) << c.minor;
        int32_t position = 0;
        (*in).GetPosition(position);
        // A result of 0 alone would not show a loader that stops early; the position proves that
        // it read the record up to its last byte.
        EXPECT_EQ(size_t(position), bytes.size()) << c.minor;
        EXPECT_EQ(fresh->mPowerKind7Count, c.count) << c.minor;
        EXPECT_EQ(fresh->mHeldTribute[0], c.tribute) << c.minor;
    }
}

// Puts two references into player 1's lists that must not survive a load, next to the good one
// from Populate, which must.
TEST_F(SavedPlayers, ReferencesToOtherPlayersUnitsAndVanishedUnitsAreDropped)
{
    Populate();
    ZVPlayer& one = *mPlayers[0];
    RTSUnit* foreign = mPlayers[1]->GetFirstUnit();
    // The list needs a reference of its own here too, although the unit belongs to player 2.
    foreign->Reference();
    one.mWatchedUnits.push_back(foreign);
    RTSUnit* offMap = one.GetLastUnit();
    // Moves the unit to tile (-10000, -10000) before saving; it is still in the player's unit
    // list, yet the reference to it is expected to be gone after the load.
    offMap->SetTilePosition(-10000, -10000);
    offMap->Reference();
    one.mUnitsC.push_back(offMap);
    const std::vector<uint8_t> bytes = SaveAll(mPlayers);
    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAll(loaded, bytes), 0);
    EXPECT_TRUE(loaded[0]->mWatchedUnits.empty());
    EXPECT_TRUE(loaded[0]->mUnitsC.empty());
    // The valid power unit is still there, so the loader drops single references and not whole
    // lists.
    EXPECT_EQ(loaded[0]->mPowerUnits.size(), 1u);
}

TEST_F(SavedPlayers, UnitsOfAMissingClassAreReadAndDropped)
{
    Populate();
    const std::vector<uint8_t> bytes = SaveAll(mPlayers);
    // The tree class is gone when the game is loaded again.
    ZVUnitClass* treeClass = gUnitClassTable[11];
    // Takes only the table's entry away and keeps the pointer. The records of the ten trees are
    // still in the file, and the loader has to read past them to reach the units behind.
    gUnitClassTable[11] = nullptr;
    auto loaded = FreshPlayers();
    // An EXPECT on purpose: an ASSERT would leave the test before the class is back in the table,
    // and tear-down would then miss it.
    EXPECT_EQ(LoadAll(loaded, bytes), 0);
    gUnitClassTable[11] = treeClass;
    // Forty units less the ten trees.
    EXPECT_EQ(loaded[0]->GetUnitCount() + loaded[1]->GetUnitCount() + loaded[2]->GetUnitCount(), 30u);
    for (auto& player : loaded)
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            EXPECT_EQ(static_cast<ZVUnit*>(u)->GetClass(), ZVGetUnitClass(10));
}

// A refused load has to undo what it had already read, so the lists are checked after each cut as
// well as the result.
TEST_F(SavedPlayers, EveryCutOfTheRecordIsRefusedAndLeavesNoUnits)
{
    Populate();
    FSMemoryFile file;
    ASSERT_EQ(mPlayers[0]->Save(kMajor, kMinor, file), 0);
    const std::vector<uint8_t> bytes = Bytes(file);
    // Tries every length up to 64 bytes and then takes growing steps: 2 at 64, 11 at 640, 101 at
    // 6400. That keeps long records quick to test, and the full length, which would load, is not
    // among the cuts.
    for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 64) {
        // These players are not in the world's table; the unique_ptr owns them, and they are gone
        // before the next cut.
        auto fresh = std::make_unique<ZVPlayer>(UWideString("cut"), 1);
        fresh->Initialise(mTemplate);
        MemoryFile in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_NE(fresh->Load(kMajor, kMinor, *in), 0) << cut;
        EXPECT_EQ(fresh->GetUnitCount(), 0u) << cut;
        EXPECT_EQ(fresh->GetPendingUnitCount(), 0u) << cut;
        EXPECT_TRUE(fresh->mPowerUnits.empty()) << cut;
    }
}

// Writes four awkward words over each position in the player's own part of the record. A load may
// accept the result, since many values are merely unusual, but a refused one must leave no units
// and no off-map records.
TEST_F(SavedPlayers, HugeAndBadWordsInThePlayersFieldsNeverCrashOrLeaveHalfARecord)
{
    Populate();
    ZVPlayer& one = *mPlayers[0];
    FSMemoryFile file;
    ASSERT_EQ(one.Save(kMajor, kMinor, file), 0);
    const std::vector<uint8_t> bytes = Bytes(file);
    // The player's own fields follow the match values, the class upgrades
    // and the engine's record with the units (whose records are their own).
    size_t own = 48;
    for (const auto& upgrade : one.mUnitClassUpgrades) {
        if (upgrade == nullptr) continue;
        FSMemoryFile part;
        ASSERT_EQ(upgrade->Save(part), 0);
        // Four bytes stand in front of each upgrade's own record; empty slots are taken to write
        // nothing.
        own += 4 + Bytes(part).size();
    }
    FSMemoryFile engine;
    // The qualified name calls the base class's Save without virtual dispatch, which yields the
    // engine's part alone.
    ASSERT_EQ(one.RTSPlayer::Save(kMajor, kMinor, engine), 0);
    own += Bytes(engine).size();
    ASSERT_LT(own, bytes.size());
    size_t refused = 0;
    // Moves on by single bytes, as the record also holds one-byte fields and its words need not
    // lie on multiples of four.
    for (size_t at = own; at + 4 <= bytes.size(); ++at) {
        // As signed numbers these are -1, the largest positive value, 16777216 and 256: a negative
        // count, two sizes far beyond the record and one that is only moderately wrong.
        for (uint32_t word : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x01000000u, 0x00000100u}) {
            std::vector<uint8_t> bad = bytes;
            // Lowest byte first, so 0x00000100 is written as 00 01 00 00.
            for (int b = 0; b < 4; ++b) bad[at + size_t(b)] = uint8_t(word >> (8 * b));
            auto fresh = std::make_unique<ZVPlayer>(UWideString("bad"), 1);
            fresh->Initialise(mTemplate);
            MemoryFile in(bad);
            if (fresh->Load(kMajor, kMinor, *in) != 0) {
                ++refused;
                EXPECT_EQ(fresh->GetUnitCount(), 0u) << at;
                EXPECT_EQ(fresh->GetPendingUnitCount(), 0u) << at;
                EXPECT_TRUE(fresh->mUnitsOffMap.empty()) << at;
            }
        }
    }
    // Guards the checks inside the loop, which run for refused records only and would prove
    // nothing if every load succeeded.
    EXPECT_GT(refused, 0u);
}

TEST_F(SavedPlayers, LosingThePowerBuildingAfterALoadWithdrawsRegenerationAsInTheUnbrokenRun)
{
    // The temple regenerates the units of set 5.
    ZVGetPowerServices().mTraits = [](const ZVUnitClass& c) {
        return c.mId == 12 ? ZVPowerTraits{6, 5, 0} : ZVPowerTraits{};
    };
    Populate();
    ZVPlayer& one = *mPlayers[0];
    // The soldier Populate lists grants nothing: only the temple is a power unit.
    one.mPowerUnits.front()->ReleaseReference();
    one.mPowerUnits.clear();
    one.AddPowerUnit(Add(one, 12, 30, 30), false);
    ASSERT_EQ(one.mRegenerationEnabled, 1);
    ASSERT_EQ(one.mRegeneratingClasses, 5);
    // The temple is remembered by id because the same removal runs on the saved player and on the
    // loaded one, where it is a different object.
    const uint32_t templeId = one.mPowerUnits.back()->GetID();
    const std::vector<uint8_t> bytes = SaveAll(mPlayers);

    // Removes the temple and returns the power fields as one tuple, so the two games can be
    // compared in a single step.
    auto lose = [&](ZVPlayer& player) {
        player.RemovePowerUnit(player.FindUnit(templeId));
        return std::make_tuple(player.mRegenerationEnabled, player.mRegeneratingClasses, player.mActivePowerKinds,
                               player.mPowerClassCounts.size(), player.mPowerUnits.size());
    };
    // Comes after the save, so the bytes still hold the temple while this game goes on without it
    // and supplies the expected outcome.
    const auto unbroken = lose(one);
    EXPECT_EQ(std::get<0>(unbroken), 0);
    EXPECT_TRUE(std::get<2>(unbroken).empty());

    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAll(loaded, bytes), 0);
    ZVPlayer& again = *loaded[0];
    EXPECT_EQ(again.mRegenerationEnabled, 1);
    EXPECT_EQ(again.mRegeneratingClasses, 5);
    EXPECT_EQ(again.mPowerClassCounts.at(12), 1);
    EXPECT_EQ(again.mActivePowerKinds, std::vector<int32_t>{6}); // nothing granted twice
    EXPECT_EQ(lose(again), unbroken);
}

// Game time starts from another value after a load, so the grant has to keep its distance from now
// and not its absolute time.
TEST_F(SavedPlayers, TheNextGrantStaysTheSameTimeAheadAfterALoad)
{
    Populate();
    uint32_t now = 20000;
    // The clock reads the local variable by reference, so changing it below moves the game time
    // for the code under test.
    gPlayerServices.mGameTime = [&now] { return now; };
    ZVPlayer& one = *mPlayers[0];
    // Saved 5000 ahead of the clock (25000 - 20000); loaded at 3000, it must therefore become
    // 8000.
    one.mNextGrantTime = 25000;
    mPlayers[1]->mNextGrantTime = 30000; // no power unit: none after the load
    const std::vector<uint8_t> bytes = SaveAll(mPlayers);
    now = 3000;
    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAll(loaded, bytes), 0);
    EXPECT_EQ(loaded[0]->mNextGrantTime, 8000);
    EXPECT_EQ(loaded[1]->mNextGrantTime, -1);
    EXPECT_EQ(loaded[2]->mNextGrantTime, -1);
}

} // namespace

namespace {

// These counts are kept as units arrive and depart, so a loader that lists units without counting
// them, or counts them twice, shows up here.
TEST_F(SavedPlayers, TheUnitCountsComeBackWithTheUnitsAfterALoad)
{
    Populate();
    std::vector<int32_t> keeping, population;
    for (ZVPlayer* p : mPlayers) {
        keeping.push_back(p->CountUnitsKeepingInGame());
        population.push_back(p->mPopulation);
    }
    // Rules out a comparison of zero with zero.
    EXPECT_GT(keeping[0], 0);
    const std::vector<uint8_t> bytes = SaveAll(mPlayers);
    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAll(loaded, bytes), 0);
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i]->CountUnitsKeepingInGame(), keeping[i]) << i;
        EXPECT_EQ(loaded[i]->mPopulation, population[i]) << i;
    }
    // A loaded unit departs like any other.
    auto* full = dynamic_cast<ZVComplexUnit*>(loaded[0]->GetFirstUnit());
    ASSERT_NE(full, nullptr);
    // Asked before the unit dies, because its state afterwards no longer tells whether it had been
    // counted.
    const bool kept = ZVPlayer::KeepsOwnerInGame(*full);
    full->Die(true, false, false, false, krtsNoUnitID);
    EXPECT_EQ(loaded[0]->CountUnitsKeepingInGame(), keeping[0] - (kept ? 1 : 0));
}

} // namespace

// A moving group is part of its player's record from 2.29 on: it comes back
// with its members in order, its order, action, speeds and destinations;
// an older record holds no group, and every cut of a record with one is
// refused without leaving a group or a unit behind.
TEST_F(SavedPlayers, AMovingGroupComesBackWithItsOrderSpeedsAndDestinations)
{
    constexpr uint32_t kGroupMinor = 29;
    Populate();
    ZVPlayer& one = *mPlayers[0];
    std::vector<ZVComplexUnit*> members;
    // Takes the first three complex units; trees fail the cast and are passed over.
    for (RTSUnit* u = one.GetFirstUnit(); u != nullptr && members.size() < 3; u = u->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(u)) members.push_back(full);
    ASSERT_EQ(members.size(), 3u);
    auto* group = new ZVActiveGroup(&one);
    // Adds them from last to first. The order the group ends up with is read from the group itself
    // below, and that is what the loaded group is compared with.
    for (auto it = members.rbegin(); it != members.rend(); ++it) group->TakeUnit(*it, false);
    auto* goal = new ZVUGLocation(GE3DPoint(30.5f, 12.0f, 0.0f), true, false, true, 1.5f, false, 0, false, false, false);
    goal->mUseGroupMovement = 1;
    group->SetGoal(goal, true);
    group->SetAction(kzvActionMove);
    group->SetMemberDestination(*members[1], GE3DPoint(29.0f, 11.0f, 0.25f));
    group->SetMemberDestination(*members[2], GE3DPoint(31.0f, 13.0f, 0.0f));
    one.GetOrders().AdoptGroup(group);
    ASSERT_TRUE(group->IsMatchingSpeeds());
    // Read from the group, not written out by hand, so an entry the group may hold for its first
    // member is compared along with the two set above.
    const std::map<uint32_t, GE3DPoint> destinations = group->GetMemberDestinations();
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < group->GetUnitCount(); ++i) ids.push_back(group->GetUnit(i)->GetID());

    // Saves whatever players mPlayers holds at the time of the call: the original ones here, the
    // loaded ones when it is called again inside the loop.
    auto save = [&](uint32_t minor) {
        FSMemoryFile file;
        for (ZVPlayer* player : mPlayers) EXPECT_EQ(player->Save(kMajor, minor, file), 0);
        return Bytes(file);
    };
    const std::vector<uint8_t> current = save(kGroupMinor);
    // Both versions are saved before the loop, since its first FreshPlayers takes away the players
    // and the group with them. The common speed is read in advance for the same reason.
    const std::vector<uint8_t> older = save(28);
    FSMemoryFile file;
    ASSERT_EQ(mPlayers[0]->Save(kMajor, kGroupMinor, file), 0);
    const std::vector<uint8_t> record = Bytes(file);
    const float common = group->GetCommonMaxVelocity();

    for (const auto& [minor, bytes] : {std::pair{kGroupMinor, current}, std::pair{28u, older}}) {
        SCOPED_TRACE(minor);
        auto loaded = FreshPlayers();
        MemoryFile in(bytes);
        for (ZVPlayer* player : loaded) ASSERT_EQ(player->Load(kMajor, minor, *in), 0);
        for (ZVPlayer* player : loaded) player->RepairPointers(kMajor, minor);
        ZVPlayerOrders& orders = loaded[0]->GetOrders();
        // For the older record the test ends here: it loads without error and simply has no group.
        if (minor < kGroupMinor) {
            EXPECT_EQ(orders.GetActiveGroupCount(), 0u);
            continue;
        }
        ASSERT_EQ(orders.GetActiveGroupCount(), 1u);
        const ZVActiveGroup* back = orders.GetActiveGroup(0);
        std::vector<uint32_t> backIds;
        for (size_t i = 0; i < back->GetUnitCount(); ++i) {
            backIds.push_back(back->GetUnit(i)->GetID());
            // The link has to hold in both directions; a unit that does not know its group would
            // act on its own.
            EXPECT_EQ(back->GetUnit(i)->GetActiveGroup(), back) << i;
        }
        EXPECT_EQ(backIds, ids);
        EXPECT_EQ(back->GetAction(), uint32_t(kzvActionMove));
        EXPECT_TRUE(back->IsMatchingSpeeds());
        EXPECT_TRUE(back->IsQueueOrder());
        EXPECT_FALSE(back->IsFinalPathDone());
        // Compared exactly, as the value should come back bit for bit and not be worked out anew
        // from the members.
        EXPECT_EQ(back->GetCommonMaxVelocity(), common);
        ASSERT_NE(back->GetGoal(), nullptr);
        ASSERT_EQ(back->GetGoal()->GetType(), kzvGoalLocation);
        GE3DPoint target(0, 0, 0);
        back->GetGoal()->GetTargetPoint(target);
        EXPECT_EQ(target.GetX(), 30.5f);
        EXPECT_EQ(target.GetY(), 12.0f);
        EXPECT_TRUE(back->GetGoal()->IsCommanded());
        ASSERT_EQ(back->GetMemberDestinations().size(), destinations.size());
        for (const auto& [id, point] : destinations) {
            const GE3DPoint& got = back->GetMemberDestinations().at(id);
            EXPECT_EQ(got.GetX(), point.GetX());
            EXPECT_EQ(got.GetZ(), point.GetZ());
        }
        EXPECT_EQ(save(kGroupMinor), current) << "a second save is the same";
    }

    for (size_t cut = 0; cut < record.size(); cut += 1 + cut / 64) {
        auto fresh = std::make_unique<ZVPlayer>(UWideString("cut"), 1);
        fresh->Initialise(mTemplate);
        MemoryFile in(std::vector<uint8_t>(record.begin(), record.begin() + long(cut)));
        EXPECT_NE(fresh->Load(kMajor, kGroupMinor, *in), 0) << cut;
        EXPECT_EQ(fresh->GetOrders().GetActiveGroupCount(), 0u) << cut;
        EXPECT_EQ(fresh->GetUnitCount(), 0u) << cut;
    }
}

// A group registered with its player joins the player's moving groups once,
// without its goal; the list holds a reference of its own.
TEST_F(SavedPlayers, AGroupRegistersWithItsPlayerOnce)
{
    ZVPlayer& one = *mPlayers[0];
    auto* group = new ZVActiveGroup(&one);
    group->SetGoal(new ZVUGLocation(GE3DPoint(3.0f, 4.0f, 0.0f), true, false, false, 0.0f, false, 0, false, false, false),
                   false);
    // The second round must change nothing: the group is still listed once, and the reference
    // count after the loop shows that no further reference was taken.
    for (int call = 0; call < 2; ++call) {
        group->RegisterWithPlayer();
        EXPECT_TRUE(group->IsRegistered());
        EXPECT_EQ(group->GetGoal(), nullptr);
        ASSERT_EQ(one.GetOrders().GetActiveGroupCount(), 1u) << call;
        EXPECT_EQ(one.GetOrders().GetActiveGroup(0), group);
    }
    // One reference from the creation and one from the player's list; a second registration that
    // was not recognised would make it three.
    EXPECT_EQ(group->GetReferenceCount(), 2u);
    group->SetGoal(new ZVUGLocation(GE3DPoint(1.0f, 1.0f, 0.0f), true, false, false, 0.0f, false, 0, false, false, false),
                   false);
    group->ClearGoal();
    EXPECT_EQ(group->GetGoal(), nullptr);
    // Gives up the test's own reference. The group lives on through the player's, which is why it
    // can still be asked for its count.
    group->Dereference();
    EXPECT_EQ(group->GetReferenceCount(), 1u) << "the player's";
}

// ---- towns and herds in the player's record ----

// Player 1's three temples make a town, player 3's soldiers a herd (the
// soldier stands in for an animal class here), on an analysed 64-tile map.
class SavedTownsAndHerds : public SavedPlayers {
protected:
    static constexpr uint32_t kTownsMinor = 30;
    void SetUp() override
    {
        // Comes first because the lines below change class 10, which the base set-up registers.
        // The class is made anew for each test, so the changed type code does not carry over.
        SavedPlayers::SetUp();
        for (long i = 0; i < 64 * 64; ++i) mTiles.push_back(std::make_unique<ZVTile>());
        // A second array of plain pointers in the same order, because RepairTilePointer wants an
        // array of RTSTile pointers while mTiles owns the tiles.
        for (auto& t : mTiles) mTilePointers.push_back(t.get());
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        ZVGetUnitClass(10)->mTypeCode = 17;
        ZVHerdAnimalRecord soldier;
        soldier.mUnitClassId = 10;
        soldier.mHerdSize = {4, 4};
        ZVHerdAnimalTable::Set({soldier});
    }
    // Towns and herds refer to units, so they are cleared while the players still have them; the
    // base tear-down, which removes the players, comes last.
    void TearDown() override
    {
        for (ZVPlayer* p : mPlayers) {
            p->ClearTowns();
            p->ClearHerds();
        }
        ZVHerdAnimalTable::Clear();
        gAIContinentManager.Clear();
        SavedPlayers::TearDown();
    }
    void PopulateTownsAndHerds()
    {
        for (long x : {5, 7, 9}) OnTile(Add(*mPlayers[0], 12, int32_t(x), 7));
        // Gives the soldiers 50, 51 and 52 hit points, so the herd's leader can be recognised by
        // its value after a load.
        for (long x : {20, 21, 22}) OnTile(Add(*mPlayers[2], 10, int32_t(x), 20))->mHitPoints = int32_t(30 + x);
        for (ZVPlayer* p : mPlayers) p->AssignTownsAndHerdsAtStart();
        // Herds are nature's at the start; a player's own animals join as they come.
        for (RTSUnit* u = mPlayers[2]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            mPlayers[2]->AddAnimalToHerd(*static_cast<ZVComplexUnit*>(u));
        ASSERT_EQ(mPlayers[0]->mTowns.size(), 1u);
        ASSERT_EQ(mPlayers[2]->mHerds.size(), 1u);
    }
    ZVUnit* OnTile(ZVUnit* unit)
    {
        // Sets the unit's tile from its tile position, on a map 64 tiles wide; the position must
        // therefore lie within 0 to 63 both ways.
        unit->RepairTilePointer(64, mTilePointers.data());
        return unit;
    }
    // Like SaveAll, but for a chosen minor version and for any list of players, so one player's
    // record can be saved by itself and compared.
    std::vector<uint8_t> SaveAllAs(std::vector<ZVPlayer*>& players, uint32_t minor)
    {
        FSMemoryFile file;
        for (auto& player : players) EXPECT_EQ(player->Save(kMajor, minor, file), 0);
        return Bytes(file);
    }
    long LoadAllAs(std::vector<ZVPlayer*>& players, const std::vector<uint8_t>& bytes, uint32_t minor)
    {
        MemoryFile file(bytes);
        for (auto& player : players)
            if (const long result = player->Load(kMajor, minor, *file); result != 0) return result;
        for (auto& player : players) player->RepairPointers(kMajor, minor);
        return 0;
    }
    // Writes the town straight into a byte vector, without the player around it, so a difference
    // can be traced to the town itself.
    static std::vector<uint8_t> TownRecord(ZVTown& town)
    {
        std::vector<uint8_t> bytes;
        ZVArchive a = ZVArchive::Writer(bytes);
        EXPECT_EQ(town.Save(kMajor, kTownsMinor, a), 0);
        return bytes;
    }
    static uint32_t SyncValues(const std::vector<ZVPlayer*>& players)
    {
        uint32_t sum = 0;
        for (const ZVPlayer* p : players) sum = sum * 31u + p->GetSyncValue(0);
        return sum;
    }

    pathtest::Field mField{64};
    std::vector<std::unique_ptr<ZVTile>> mTiles;
    std::vector<RTSTile*> mTilePointers;
};

TEST_F(SavedTownsAndHerds, TownsAndHerdsRoundTripWithEqualChecksumsAndAnIdenticalSecondSave)
{
    PopulateTownsAndHerds();
    const uint32_t before = Checksum(mPlayers);
    const uint32_t sync = SyncValues(mPlayers);
    const int32_t townId = mPlayers[0]->mTowns[0]->GetTownID();
    // All the expected records are taken here, before FreshPlayers removes the game they come
    // from.
    const std::vector<uint8_t> first = SaveAllAs(mPlayers, kTownsMinor);
    // The records a second save compares: the building owner's and the
    // herd's player whole, the town itself, and the whole file.
    std::vector<ZVPlayer*> buildingOwner{mPlayers[0]};
    const std::vector<uint8_t> buildingRecord = SaveAllAs(buildingOwner, kTownsMinor);
    std::vector<ZVPlayer*> herdOwner{mPlayers[2]};
    const std::vector<uint8_t> herdRecord = SaveAllAs(herdOwner, kTownsMinor);
    const std::vector<uint8_t> townRecord = TownRecord(*mPlayers[0]->mTowns[0]);

    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAllAs(loaded, first, kTownsMinor), 0);
    EXPECT_EQ(Checksum(loaded), before);
    EXPECT_EQ(SyncValues(loaded), sync);
    ASSERT_EQ(loaded[0]->mTowns.size(), 1u);
    // The lookup by id must lead to the very town in the list, which shows that the index was
    // built again for the loaded objects.
    EXPECT_EQ(loaded[0]->GetTownByID(townId), loaded[0]->mTowns[0].get());
    EXPECT_EQ(loaded[0]->mTownIndex.size(), 1u);
    EXPECT_EQ(loaded[0]->mTowns[0]->GetBuildingCount(), 3u);
    ASSERT_EQ(loaded[2]->mHerds.size(), 1u);
    const ZVHerd& herd = *loaded[2]->mHerds[0];
    EXPECT_EQ(herd.GetAnimals().size(), 3u);
    ASSERT_NE(herd.GetLeader(), nullptr);
    // 30 + 22: the soldier placed on x = 22.
    EXPECT_EQ(herd.GetLeader()->mHitPoints, 52);
    for (const ZVComplexUnit* animal : herd.GetAnimals()) EXPECT_EQ(animal->GetOwner(), loaded[2]);
    std::vector<ZVPlayer*> loadedHerdOwner{loaded[2]};
    EXPECT_EQ(SaveAllAs(loadedHerdOwner, kTownsMinor), herdRecord);
    EXPECT_EQ(TownRecord(*loaded[0]->mTowns[0]), townRecord);
    std::vector<ZVPlayer*> loadedBuildingOwner{loaded[0]};
    EXPECT_EQ(SaveAllAs(loadedBuildingOwner, kTownsMinor), buildingRecord);
    EXPECT_EQ(SaveAllAs(loaded, kTownsMinor), first);
    // The start-up assignment after the load finds everything in place.
    for (ZVPlayer* p : loaded) p->AssignTownsAndHerdsAtStart();
    EXPECT_EQ(SyncValues(loaded), sync);
}

// A loaded game repairs its players before the map is analysed again: the
// herd keeps the region it was saved with, and saves the same record again.
TEST_F(SavedTownsAndHerds, AHerdRepairedBeforeTheMapIsAnalysedKeepsItsSavedRegion)
{
    PopulateTownsAndHerds();
    const uint16_t region = mPlayers[2]->mHerds[0]->GetPrimaryContinent();
    // With a region of 0 the comparison after the load could succeed without anything having been
    // kept.
    ASSERT_NE(region, 0u);
    std::vector<ZVPlayer*> herdOwner{mPlayers[2]};
    const std::vector<uint8_t> saved = SaveAllAs(herdOwner, kTownsMinor);
    const std::vector<uint8_t> first = SaveAllAs(mPlayers, kTownsMinor);
    // Emptied before the load, so the repair cannot look the region up from the map and has to
    // take it from the record.
    gAIContinentManager.Clear();
    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAllAs(loaded, first, kTownsMinor), 0);
    ASSERT_EQ(loaded[2]->mHerds.size(), 1u);
    EXPECT_EQ(loaded[2]->mHerds[0]->GetPrimaryContinent(), region);
    std::vector<ZVPlayer*> loadedHerdOwner{loaded[2]};
    EXPECT_EQ(SaveAllAs(loadedHerdOwner, kTownsMinor), saved);
}

// A herd's leader that leaves it (dies) leaves the herd without one until
// its members change; a game saved then goes on with no leader after the
// load, not with one chosen afresh, so the checksums stay the unbroken
// game's.
TEST_F(SavedTownsAndHerds, AHerdSavedWithoutItsLeaderLoadsWithoutOne)
{
    ZVHerdAnimalRecord soldier;
    soldier.mUnitClassId = 10;
    soldier.mHerdSize = {4, 4};
    soldier.mHasLeader = 1;
    // Replaces the table from the set-up before the herd is formed, as this test needs a herd that
    // starts with a leader.
    ZVHerdAnimalTable::Set({soldier});
    PopulateTownsAndHerds();
    ZVHerd& herd = *mPlayers[2]->mHerds[0];
    ASSERT_NE(herd.GetLeader(), nullptr);
    ASSERT_TRUE(herd.RemoveAnimal(*herd.GetLeader()));
    ASSERT_EQ(herd.GetLeader(), nullptr);
    ASSERT_EQ(herd.GetAnimals().size(), 2u);
    // Taken after the leader has left, so the loaded game is measured against the herd as it was
    // saved.
    const uint32_t before = Checksum(mPlayers);
    const uint32_t sync = SyncValues(mPlayers);
    const std::vector<uint8_t> saved = SaveAllAs(mPlayers, kTownsMinor);

    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAllAs(loaded, saved, kTownsMinor), 0);
    ASSERT_EQ(loaded[2]->mHerds.size(), 1u);
    EXPECT_EQ(loaded[2]->mHerds[0]->GetLeader(), nullptr);
    EXPECT_EQ(Checksum(loaded), before);
    EXPECT_EQ(SyncValues(loaded), sync);
    EXPECT_EQ(SaveAllAs(loaded, kTownsMinor), saved);
}

// A herd's region is where its members stood when it was last set: members
// that walked off since leave it behind, and the loaded herd keeps it (a new
// animal is measured against it). A record of the version before takes the
// tiles the members stand on; a saved tile off any map is refused.
TEST_F(SavedTownsAndHerds, AHerdKeepsTheRegionItWasSavedWithAndAnOlderRecordTakesItsMembersTiles)
{
    PopulateTownsAndHerds();
    ZVHerd& herd = *mPlayers[2]->mHerds[0];
    // Puts the rectangle and the tile count in one array, in the order left, bottom, right, top,
    // count, so that a single comparison covers the region.
    const auto bounds = [](const ZVHerd& h) {
        const U2DRectangle<long>& b = h.GetBounds();
        return std::array<long, 5>{b.left, b.bottom, b.right, b.top, long(h.GetTileCount())};
    };
    const std::array<long, 5> joined = bounds(herd);
    ASSERT_EQ(joined, (std::array<long, 5>{20, 20, 22, 20, 3}));
    // Each animal goes ten tiles along x and to row 30. The region saved stays 20 to 22 in row 20,
    // while the animals' own tiles now give 30 to 32 in row 30, so the two versions can be told
    // apart.
    for (ZVComplexUnit* animal : herd.GetAnimals()) animal->SetTilePosition(animal->GetTileX() + 10, 30);
    ASSERT_EQ(bounds(herd), joined) << "the region stays where they joined";
    // The herd's record ends with its region's last tile.
    std::vector<uint8_t> record;
    ZVArchive out = ZVArchive::Writer(record);
    ASSERT_EQ(herd.Save(kMajor, kzvHerdRegionMinor, out), 0);
    // The saves are made while this table is filled, before the loop replaces the players.
    const struct {
        uint32_t minor;
        std::array<long, 5> region;
        std::vector<uint8_t> saved;
    } cases[] = {{kzvHerdRegionMinor, joined, SaveAllAs(mPlayers, kzvHerdRegionMinor)},
                 {kzvHerdRegionMinor - 1, {30, 30, 32, 30, 3}, SaveAllAs(mPlayers, kzvHerdRegionMinor - 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE("saved as 2." + std::to_string(c.minor));
        auto loaded = FreshPlayers();
        ASSERT_EQ(LoadAllAs(loaded, c.saved, c.minor), 0);
        ASSERT_EQ(loaded[2]->mHerds.size(), 1u);
        EXPECT_EQ(bounds(*loaded[2]->mHerds[0]), c.region);
        EXPECT_EQ(SaveAllAs(loaded, c.minor), c.saved);
    }

    ASSERT_GE(record.size(), 8u);
    // The first value lies exactly on the limit, which is thus already out of range; the second is
    // -1 when read as a signed number.
    for (const uint32_t y : {uint32_t(kzvMaxHerdTileCoordinate), 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = record;
        for (size_t i = 0; i < 4; ++i) bad[bad.size() - 4 + i] = uint8_t(y >> (8 * i));
        ZVHerd fresh;
        ZVArchive in = ZVArchive::Reader(bad.data(), bad.size());
        EXPECT_NE(fresh.Load(kMajor, kzvHerdRegionMinor, in), 0) << "tile y " << y;
    }
    // The unpatched record must load, which shows that the refusals above come from the changed
    // coordinate and not from reading a herd by itself.
    ZVHerd fresh;
    ZVArchive in = ZVArchive::Reader(record.data(), record.size());
    EXPECT_EQ(fresh.Load(kMajor, kzvHerdRegionMinor, in), 0) << "the record as saved";
}

// Players 1 and 3 allied as a game's start allies a team (players 1 and 2
// are allies by diplomacy only): after a load 1 and 3 are each other's team
// players again and see through each other's units; player 2 stays outside.
TEST_F(SavedTownsAndHerds, AlliesOfTheStartAreATeamSharingTheirSightAfterALoad)
{
    Populate();
    // The pairs are indexes, so this is player 1 towards player 3 and back; the team needs the
    // stance from both sides.
    for (auto [a, b] : {std::pair{0, 2}, std::pair{2, 0}}) mPlayers[size_t(a)]->SetStance(mPlayers[size_t(b)], 0, 1);
    ASSERT_EQ(mPlayers[0]->mTeamPlayers, std::vector<ZVPlayer*>{mPlayers[2]}) << "the start makes them a team";
    ASSERT_EQ(mPlayers[0]->mVisionSharers, std::vector<ZVPlayer*>{mPlayers[2]});
    // A game of the version before keeps no team: the players allied both
    // ways make one again (the diplomacy's allies too).
    const std::vector<uint8_t> older = SaveAllAs(mPlayers, kzvHerdRegionMinor - 1);
    const std::vector<uint8_t> saved = SaveAllAs(mPlayers, kzvSaveVersionMinor);
    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAllAs(loaded, older, kzvHerdRegionMinor - 1), 0);
    // Player 2 counts as well here: Populate allied it with player 1 both ways, and an older
    // record does not tell that alliance from the team's.
    EXPECT_EQ(loaded[0]->mTeamPlayers, (std::vector<ZVPlayer*>{loaded[1], loaded[2]}));
    loaded = FreshPlayers();
    ASSERT_EQ(LoadAllAs(loaded, saved, kzvSaveVersionMinor), 0);
    for (auto [a, b] : {std::pair{0, 2}, std::pair{2, 0}}) {
        SCOPED_TRACE("player " + std::to_string(a + 1));
        EXPECT_EQ(loaded[size_t(a)]->mTeamPlayers, std::vector<ZVPlayer*>{loaded[size_t(b)]});
        EXPECT_EQ(loaded[size_t(a)]->mVisionSharers, std::vector<ZVPlayer*>{loaded[size_t(b)]});
    }
    // Still allied with player 1 by stance, yet outside the team: the newer record restores the
    // team as saved and does not work it out from the stances.
    EXPECT_TRUE(loaded[1]->mTeamPlayers.empty());
    EXPECT_TRUE(loaded[1]->mVisionSharers.empty());
    EXPECT_EQ(SaveAllAs(loaded, kzvSaveVersionMinor), saved);
}

TEST_F(SavedTownsAndHerds, EveryCutOfARecordWithTownsAndHerdsIsRefusedAndLeavesNothing)
{
    PopulateTownsAndHerds();
    // Index 0 is the player with the town and index 2 the one with the herd, so between them the
    // cuts run through both kinds of record.
    for (size_t index : {0u, 2u}) {
        FSMemoryFile file;
        ASSERT_EQ(mPlayers[index]->Save(kMajor, kTownsMinor, file), 0);
        const std::vector<uint8_t> bytes = Bytes(file);
        for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 64) {
            auto fresh = std::make_unique<ZVPlayer>(UWideString("cut"), uint32_t(index + 1));
            fresh->Initialise(mTemplate);
            MemoryFile in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
            EXPECT_NE(fresh->Load(kMajor, kTownsMinor, *in), 0) << cut;
            EXPECT_EQ(fresh->GetUnitCount(), 0u) << cut;
            EXPECT_TRUE(fresh->mTowns.empty()) << cut;
            EXPECT_TRUE(fresh->mHerds.empty()) << cut;
        }
    }
}

TEST_F(SavedTownsAndHerds, AnOlderRecordLoadsWithoutTownsOrHerdsAndTheStartMakesThemAgain)
{
    PopulateTownsAndHerds();
    const std::vector<uint8_t> older = SaveAllAs(mPlayers, 29);
    auto loaded = FreshPlayers();
    ASSERT_EQ(LoadAllAs(loaded, older, 29), 0);
    for (const ZVPlayer* p : loaded) {
        EXPECT_TRUE(p->mTowns.empty());
        EXPECT_TRUE(p->mHerds.empty());
    }
    for (ZVPlayer* p : loaded)
        for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) OnTile(static_cast<ZVUnit*>(u));
    for (ZVPlayer* p : loaded) p->AssignTownsAndHerdsAtStart();
    EXPECT_EQ(loaded[0]->mTowns.size(), 1u);
    EXPECT_EQ(loaded[0]->mTowns[0]->GetBuildingCount(), 3u);
}

TEST_F(SavedTownsAndHerds, TwoTownsWithOneIdAreRefused)
{
    PopulateTownsAndHerds();
    ZVPlayer& one = *mPlayers[0];
    // A second town under the first one's id.
    auto twin = std::make_unique<ZVTown>(&one, one.mTowns[0]->GetTownID());
    // Saving accepts the duplicate id, so the check lies with the load: two towns under one id
    // could not both be found through the index.
    one.mTowns.push_back(std::move(twin));
    FSMemoryFile file;
    ASSERT_EQ(one.Save(kMajor, kTownsMinor, file), 0);
    auto fresh = std::make_unique<ZVPlayer>(UWideString("twin"), 1);
    fresh->Initialise(mTemplate);
    MemoryFile in(Bytes(file));
    EXPECT_NE(fresh->Load(kMajor, kTownsMinor, *in), 0);
    EXPECT_EQ(fresh->GetUnitCount(), 0u);
}

namespace {

// The custom chat target's chosen players travel with the player from
// 2.31 on; an older game loads with none chosen; a chosen entry reads back
// as chosen whatever non-zero byte the file holds.
TEST_F(SavedPlayers, TheChosenChatRecipientsTravelWithThePlayerFrom231)
{
    constexpr uint32_t kChatMinor = 31;
    ZVPlayer& one = *mPlayers[0];
    one.mChatRecipients[3] = 1;
    one.mChatRecipients[5] = 1;
    auto save = [](ZVPlayer& player, uint32_t minor) {
        FSMemoryFile file;
        EXPECT_EQ(player.Save(kMajor, minor, file), 0);
        return Bytes(file);
    };
    // Also checks that the record was read to its end, so it suits whole records only; the cut one
    // below is loaded directly.
    auto load = [](const std::vector<uint8_t>& bytes, uint32_t minor, ZVPlayer& into) {
        MemoryFile in(bytes);
        const long result = into.Load(kMajor, minor, *in);
        int32_t position = 0;
        (*in).GetPosition(position);
        EXPECT_EQ(size_t(position), bytes.size()) << minor;
        return result;
    };
    const std::vector<uint8_t> current = save(one, kChatMinor);
    const std::vector<uint8_t> older = save(one, 30);
    // One byte for each of the sixteen entries.
    EXPECT_EQ(current.size(), older.size() + 16);

    auto fresh = std::make_unique<ZVPlayer>(UWideString("again"), 1);
    fresh->Initialise(mTemplate);
    ASSERT_EQ(load(current, kChatMinor, *fresh), 0);
    EXPECT_EQ(fresh->mChatRecipients, one.mChatRecipients);
    EXPECT_EQ(save(*fresh, kChatMinor), current);

    // A 2.30 game: nobody is chosen, even over a player that had a choice.
    ASSERT_EQ(load(older, 30, *fresh), 0);
    EXPECT_EQ(fresh->mChatRecipients, (std::array<uint8_t, 16>{}));

    // The sixteen bytes sit before the end marker: a stray value counts as
    // chosen, and a record cut inside them is refused.
    std::vector<uint8_t> odd = current;
    // Counted from the end: 4 bytes of marker, 16 of recipients, then forward to entry 7. The 0xC3
    // must read back as plain 1.
    odd[odd.size() - 4 - 16 + 7] = 0xC3;
    ASSERT_EQ(load(odd, kChatMinor, *fresh), 0);
    EXPECT_EQ(fresh->mChatRecipients[7], 1);
    // Leaves out the marker and the last eight of the sixteen bytes, so the record ends in the
    // middle of the block.
    const std::vector<uint8_t> cut(current.begin(), current.end() - 4 - 8);
    auto other = std::make_unique<ZVPlayer>(UWideString("cut"), 1);
    other->Initialise(mTemplate);
    MemoryFile in(cut);
    EXPECT_NE(other->Load(kMajor, kChatMinor, *in), 0);
}

// The unit class of interest travels with the player from 2.65 (four bytes
// before the end marker); an older game's players have none, and an id past
// the class table loads as none.
TEST_F(SavedPlayers, TheUnitClassOfInterestTravelsWithThePlayerFrom265)
{
    ZVPlayer& one = *mPlayers[0];
    EXPECT_EQ(one.mUnitClassOfInterest, kzvNoClassOfInterest);
    one.mUnitClassOfInterest = 77;
    auto save = [](ZVPlayer& player, uint32_t minor) {
        FSMemoryFile file;
        EXPECT_EQ(player.Save(kMajor, minor, file), 0);
        return Bytes(file);
    };
    auto load = [](const std::vector<uint8_t>& bytes, uint32_t minor, ZVPlayer& into) {
        MemoryFile in(bytes);
        return into.Load(kMajor, minor, *in);
    };
    const std::vector<uint8_t> current = save(one, kzvClassOfInterestMinor);
    const std::vector<uint8_t> older = save(one, 64);
    EXPECT_EQ(current.size(), older.size() + 4);
    struct Case {
        const char* name;
        uint32_t minor;
        uint32_t stored;  // written into the record's four bytes (current records)
        uint32_t loaded;
    };
    const Case cases[] = {
        {"a 2.65 game", kzvClassOfInterestMinor, 77, 77},
        {"none saved", kzvClassOfInterestMinor, kzvNoClassOfInterest, kzvNoClassOfInterest},
        {"an id past the table", kzvClassOfInterestMinor, 5000, kzvNoClassOfInterest},
        {"a 2.64 game", 64, 0, kzvNoClassOfInterest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.minor == 64 ? older : current;
        // The value is the last word before the four-byte marker, so it starts eight bytes from
        // the end; it is written lowest byte first. The older record has no such word and is left
        // as it is, its stored column unused.
        if (c.minor != 64)
            for (size_t i = 0; i < 4; ++i) bytes[bytes.size() - 8 + i] = uint8_t(c.stored >> (8 * i));
        auto fresh = std::make_unique<ZVPlayer>(UWideString("again"), 1);
        fresh->Initialise(mTemplate);
        // A value unlike any expected result, so a load that left the field untouched would be
        // caught, above all for the older game.
        fresh->mUnitClassOfInterest = 12;
        ASSERT_EQ(load(bytes, c.minor, *fresh), 0);
        EXPECT_EQ(fresh->mUnitClassOfInterest, c.loaded);
    }
}

// The values added in 2.33 travel with the player, weigh in its checksum by
// name and show in its out-of-synch dump; an older game loads with a new
// player's values.
TEST_F(SavedPlayers, TheValuesAddedIn233TravelWithThePlayerAndShowInTheChecksumAndDump)
{
    constexpr uint32_t kAddedMinor = 33;
    ZVPlayer& one = *mPlayers[0];
    // These values differ from the ones a new player starts with (9, 1.0 and 1 for the first
    // three), so a field that was not loaded shows.
    one.mDefaultBehavior = 4;
    one.mRateC = 0.5f;
    one.mTechNodeMode = 3;
    one.mDamageFromPlayer[2] = 70;
    one.mClassTemplates = {10, 12};
    one.mSlotValue = 7;
    one.mComputerValueB = 11;
    one.mSpareFlagC = 1;
    auto save = [](ZVPlayer& player, uint32_t minor) {
        FSMemoryFile file;
        EXPECT_EQ(player.Save(kMajor, minor, file), 0);
        return Bytes(file);
    };
    auto load = [this](const std::vector<uint8_t>& bytes, uint32_t minor) {
        auto fresh = std::make_unique<ZVPlayer>(UWideString("again"), 1);
        fresh->Initialise(mTemplate);
        MemoryFile in(bytes);
        EXPECT_EQ(fresh->Load(kMajor, minor, *in), 0) << minor;
        return fresh;
    };
    const std::vector<uint8_t> current = save(one, kAddedMinor);
    const std::vector<uint8_t> older = save(one, 31);
    // Eight words and three bytes, 17 damage words, a count and two ids.
    EXPECT_EQ(current.size(), older.size() + 4 * 8 + 3 + 17 * 4 + 4 + 2 * 4);

    auto back = load(current, kAddedMinor);
    EXPECT_EQ(back->mDefaultBehavior, 4u);
    EXPECT_EQ(back->mRateC, 0.5f);
    EXPECT_EQ(back->mTechNodeMode, 3);
    EXPECT_EQ(back->mDamageFromPlayer, one.mDamageFromPlayer);
    EXPECT_EQ(back->mClassTemplates, one.mClassTemplates);
    EXPECT_EQ(back->mSlotValue, 7u);
    EXPECT_EQ(back->mComputerValueB, 11u);
    EXPECT_EQ(back->mSpareFlagC, 1);
    EXPECT_EQ(save(*back, kAddedMinor), current);

    // A 2.31 game: the values a new player has.
    auto old = load(older, 31);
    EXPECT_EQ(old->mDefaultBehavior, 9u);
    EXPECT_EQ(old->mTechNodeMode, 1);
    EXPECT_EQ(old->mRateC, 1.0f);
    EXPECT_TRUE(old->mClassTemplates.empty());
    EXPECT_EQ(old->mDamageFromPlayer, (std::array<int32_t, 17>{}));

    // Each value weighs in the checksum under its name.
    auto entry = [](ZVPlayer& player, const char* name) {
        ESChecksum checksum(true);
        player.GetChecksum(checksum);
        int64_t value = -1;
        for (const auto& e : checksum.GetEntries())
            if (std::string(static_cast<const char*>(e.GetDescription())) == name) value = int64_t(e.GetChecksum());
        return value;
    };
    EXPECT_EQ(entry(one, "mTechNodeMode"), 3);
    EXPECT_EQ(entry(one, "mDefaultBehavior"), 4);
    ESChecksum before(false), after(false);
    one.GetChecksum(before);
    // Changed only now, after both saves and the comparisons with the loaded player. The total
    // rises by exactly the 1 that was added.
    one.mDamageFromPlayer[5] = 1;
    one.GetChecksum(after);
    EXPECT_EQ(after.GetTotalChecksum() - before.GetTotalChecksum(), 1u);

    std::string dump;
    {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        one.DumpOutOfSync(out, 0);
        // The stream must be closed before the text is used, as open_memstream settles the buffer
        // and size only on a flush or close. The buffer is then the caller's to free.
        std::fclose(out);
        dump.assign(text, size);
        std::free(text);
    }
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  mTechNodeMode:         3\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  mSlotValue:         7\n"), std::string::npos);

    // Class templates outside the class table are dropped; a count beyond
    // the table, or a record cut inside the block, is refused.
    std::vector<uint8_t> odd = current;
    // Twelve bytes from the end: two four-byte ids and the marker. The id 10 becomes 0x2001, and
    // 12 behind it must still be kept.
    const size_t firstId = odd.size() - 4 - 8;
    odd[firstId] = 0x01;
    odd[firstId + 1] = 0x20; // 8193
    EXPECT_EQ(load(odd, kAddedMinor)->mClassTemplates, std::vector<int32_t>{12});
    std::vector<uint8_t> huge = current;
    // Sets the highest byte of the count in front of the ids, turning 2 into 0x7F000002, far more
    // than the class table holds.
    huge[firstId - 4 + 3] = 0x7F;
    auto refused = std::make_unique<ZVPlayer>(UWideString("huge"), 1);
    refused->Initialise(mTemplate);
    MemoryFile hugeIn(huge);
    EXPECT_NE(refused->Load(kMajor, kAddedMinor, *hugeIn), 0);
    // The block starts where the older record has its marker, four bytes before that record's end,
    // and these cuts walk through its 115 bytes in steps of seven.
    for (size_t cut = older.size() - 4; cut < current.size() - 4; cut += 7) {
        const std::vector<uint8_t> part(current.begin(), current.begin() + long(cut));
        auto other = std::make_unique<ZVPlayer>(UWideString("cut"), 1);
        other->Initialise(mTemplate);
        MemoryFile in(part);
        EXPECT_NE(other->Load(kMajor, kAddedMinor, *in), 0) << cut;
    }
}

// The instant-conversion count rises and falls with the effects and never
// goes below 0; the elevation bonus adds up and ignores what is no number.
TEST_F(SavedPlayers, TheInstantConversionCountAndTheElevationBonusFollowTheirEffects)
{
    ZVPlayer& one = *mPlayers[0];
    EXPECT_EQ(one.GetInstantConversionCount(), 0);
    one.BeginInstantConversion();
    one.BeginInstantConversion();
    EXPECT_EQ(one.GetInstantConversionCount(), 2);
    one.EndInstantConversion();
    one.EndInstantConversion();
    // One more end than there were beginnings: the count must stay at 0, or the next effect to
    // begin would seem not to hold.
    one.EndInstantConversion();
    EXPECT_EQ(one.GetInstantConversionCount(), 0);
    EXPECT_EQ(one.GetElevationBonus(), 0.0f);
    one.AddElevationBonus(0.25f);
    // Adding this would turn the whole sum into NaN for good, and the 0.5 below would not be
    // reached.
    one.AddElevationBonus(std::numeric_limits<float>::quiet_NaN());
    one.AddElevationBonus(0.25f);
    EXPECT_EQ(one.GetElevationBonus(), 0.5f);
    // Both travel in the record the game already kept.
    one.BeginInstantConversion();
    FSMemoryFile file;
    ASSERT_EQ(one.Save(kMajor, 33, file), 0);
    auto fresh = std::make_unique<ZVPlayer>(UWideString("again"), 1);
    fresh->Initialise(mTemplate);
    MemoryFile in(Bytes(file));
    ASSERT_EQ(fresh->Load(kMajor, 33, *in), 0);
    EXPECT_EQ(fresh->GetInstantConversionCount(), 1);
    EXPECT_EQ(fresh->GetElevationBonus(), 0.5f);
}

} // namespace

TEST_F(SavedPlayers, VisionModesAreCountedAndTravelWithThePlayerFrom250)
{
    ZVPlayer& one = *mPlayers[0];
    // Each mode holds while its count is above 0; a removal below 0 and a
    // mode beyond the table change nothing.
    struct Step {
        bool add;
        uint32_t mode;
        bool holds5, holds7;
    };
    // Mode 5 counts 1, 2, 1, then 0 at the fifth step, and the sixth tries to go below it. Mode 7
    // is added at the fourth step and removed at the last; 99 lies beyond the table and touches
    // neither.
    const Step steps[] = {
        {true, 5, true, false},  {true, 5, true, false},  {false, 5, true, false}, {true, 7, true, true},
        {false, 5, false, true}, {false, 5, false, true}, {true, 99, false, true},  {false, 7, false, false},
    };
    for (const Step& s : steps) {
        if (s.add)
            one.AddVisionMode(s.mode);
        else
            one.RemoveVisionMode(s.mode);
        EXPECT_EQ(one.HasVisionMode(5), s.holds5) << (s.add ? "add " : "remove ") << s.mode;
        EXPECT_EQ(one.HasVisionMode(7), s.holds7) << (s.add ? "add " : "remove ") << s.mode;
    }
    // An unsigned count that had gone below 0 would now be huge, and the mode would hold for ever.
    EXPECT_EQ(one.GetVisionModeCount(5), 0u);

    one.AddVisionMode(5);
    one.AddVisionMode(5);
    one.AddVisionMode(7);
    // Counts at this point are two for mode 5 and one for mode 7, three in all; the totals below
    // follow from that: with is one more than without, and none is two less.
    ESChecksum with(false), without(false);
    one.GetChecksum(with);
    auto save = [](ZVPlayer& player, uint32_t minor) {
        FSMemoryFile file;
        EXPECT_EQ(player.Save(kMajor, minor, file), 0);
        return Bytes(file);
    };
    auto load = [this](const std::vector<uint8_t>& bytes, uint32_t minor, long expected) {
        auto fresh = std::make_unique<ZVPlayer>(UWideString("again"), 1);
        fresh->Initialise(mTemplate);
        MemoryFile in(bytes);
        EXPECT_EQ(fresh->Load(kMajor, minor, *in) != 0, expected != 0) << minor;
        return fresh;
    };
    const std::vector<uint8_t> current = save(one, 50);
    const std::vector<uint8_t> older = save(one, 49);
    EXPECT_EQ(current.size(), older.size() + 8 * 4) << "eight counts";
    auto back = load(current, 50, 0);
    EXPECT_EQ(back->GetVisionModeCount(5), 2u);
    EXPECT_EQ(back->GetVisionModeCount(7), 1u);
    EXPECT_EQ(save(*back, 50), current);
    auto old = load(older, 49, 0);
    EXPECT_FALSE(old->HasVisionMode(5));
    EXPECT_FALSE(old->HasVisionMode(7));
    // The counts weigh in the checksum, and nothing while none holds.
    one.RemoveVisionMode(5);
    one.GetChecksum(without);
    EXPECT_EQ(with.GetTotalChecksum() - without.GetTotalChecksum(), 1u);
    one.RemoveVisionMode(5);
    one.RemoveVisionMode(7);
    ESChecksum none(false);
    one.GetChecksum(none);
    EXPECT_EQ(none.GetTotalChecksum(), without.GetTotalChecksum() - 2u);
}

// From 2.53 the record keeps what a recount of the listed units would not
// find: a body whose departure ran (it does not arrive again, and its
// removal takes nothing from the counts a second time) and a unit whose
// keep-in-game mark differs from what its hit points give now. The loaded
// game's recounts keep them until its start is over; an older record takes
// every listed unit as arrived; a mark beyond the three is refused.
TEST_F(SavedPlayers, TheArrivalExceptionsTravelWithThePlayerFrom253)
{
    Populate();
    ZVPlayer& one = *mPlayers[0];
    std::vector<ZVComplexUnit*> soldiers;
    for (RTSUnit* u = one.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(u); full != nullptr && full->GetClass()->mId == 10)
            soldiers.push_back(full);
    ASSERT_GE(soldiers.size(), 2u);
    ASSERT_TRUE(ZVPlayer::KeepsOwnerInGame(*soldiers[0]));
    // Ids, because the soldiers go with the player at the first load, while the checks go on with
    // the loaded units.
    const uint32_t body = soldiers[0]->GetID(), spent = soldiers[1]->GetID();
    soldiers[0]->Die(true, false, false, false, krtsNoUnitID);
    // Brought to no hit points without dying: still arrived, still keeping.
    soldiers[1]->SetHitPoints(0, false);
    ASSERT_FALSE(one.HasArrived(body));
    ASSERT_TRUE(one.HasArrived(spent));
    // Just the units that a plain recount would get wrong are listed, in the order of the unit
    // list; ordinary arrived units have no entry.
    EXPECT_EQ(one.GetArrivalExceptions(),
              (std::vector<std::pair<uint32_t, uint8_t>>{{body, ZVPlayer::kArrivalDeparted},
                                                         {spent, ZVPlayer::kArrivalKeeping}}));
    const int32_t keeping = one.CountUnitsKeepingInGame(), population = one.mPopulation;

    auto save = [](ZVPlayer& player, uint32_t minor) {
        FSMemoryFile file;
        EXPECT_EQ(player.Save(kMajor, minor, file), 0);
        return Bytes(file);
    };
    // Replaces player 1 in the world and in mPlayers, also when the load is refused, so the caller
    // can inspect what was left. References to the earlier player 1 are dead after this call;
    // players 2 and 3 stay.
    auto load = [this](const std::vector<uint8_t>& bytes, uint32_t minor) {
        gWorld.SetPlayer(1, nullptr);
        auto* fresh = new ZVPlayer(UWideString("again"), 1); // the world's
        fresh->Initialise(mTemplate);
        gWorld.SetPlayer(1, fresh);
        MemoryFile in(bytes);
        const long result = fresh->Load(kMajor, minor, *in);
        if (result == 0) fresh->RepairPointers(kMajor, minor);
        mPlayers[0] = fresh;
        return result;
    };
    const std::vector<uint8_t> current = save(one, 53), older = save(one, 52);
    // An entry takes five bytes, a four-byte id and a one-byte mark; anything above ten is the
    // count.
    EXPECT_GT(current.size(), older.size() + 2 * 5) << "two entries and their count";
    ESChecksum before(false);
    one.GetChecksum(before);

    ASSERT_EQ(load(current, 53), 0);
    ZVPlayer& back = *mPlayers[0];
    EXPECT_FALSE(back.HasArrived(body));
    EXPECT_TRUE(back.HasArrived(spent));
    EXPECT_EQ(back.CountUnitsKeepingInGame(), keeping);
    EXPECT_EQ(back.mPopulation, population);
    // The start's recount keeps them; after the start they go by the units.
    back.RecountPopulation();
    EXPECT_EQ(back.CountUnitsKeepingInGame(), keeping);
    ESChecksum after(false);
    back.GetChecksum(after);
    EXPECT_EQ(after.GetTotalChecksum(), before.GetTotalChecksum());
    EXPECT_EQ(save(back, 53), current);
    // From here on the marks no longer stand in for the units' state, so the next recount drops
    // the spent unit, which has no hit points left.
    back.FinishStartOfGame();
    back.RecountPopulation();
    EXPECT_FALSE(back.HasArrived(body)) << "a later recount leaves the body out too";
    EXPECT_EQ(back.CountUnitsKeepingInGame(), keeping - 1) << "the spent unit as its hit points give";
    // The body goes: the counts stay.
    RTSUnit* gone = back.FindUnit(body);
    ASSERT_NE(gone, nullptr);
    // Read after the recount, as the removal has to be measured against these values and not
    // against the saved ones.
    const int32_t now = back.mPopulation, keepingNow = back.CountUnitsKeepingInGame();
    back.QueueUnitRemoval(*gone, false);
    back.RemoveQueuedUnits();
    EXPECT_EQ(back.mPopulation, now);
    EXPECT_EQ(back.CountUnitsKeepingInGame(), keepingNow);

    // An older record: every listed unit arrived.
    ASSERT_EQ(load(older, 52), 0);
    EXPECT_TRUE(mPlayers[0]->HasArrived(body));
    EXPECT_TRUE(mPlayers[0]->HasArrived(spent));

    // A mark beyond the three (the last entry, near the record's end): the
    // record is refused.
    std::vector<uint8_t> bad = current;
    bool patched = false;
    // Searches backwards, since the same id also stands earlier in the record with the unit
    // itself. Starting five bytes from the end keeps the mark at i + 4 inside the buffer, and
    // memcpy allows for words at odd offsets.
    for (size_t i = bad.size() - 4; i-- > 0 && !patched;) {
        uint32_t word = 0;
        std::memcpy(&word, &bad[i], 4);
        if (word == spent && bad[i + 4] == ZVPlayer::kArrivalKeeping) {
            // The marks in use end at 2, so 3 is the first value the loader must refuse.
            bad[i + 4] = 3;
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    EXPECT_NE(load(bad, 53), 0);
    EXPECT_EQ(mPlayers[0]->GetFirstUnit(), nullptr) << "nothing of the refused record stays";
}

TEST_F(SavedPlayers, TheQueuedUnitStateChangesTravelWithThePlayerFrom257)
{
    constexpr uint32_t kCurrent = 57, kOlder = 56;
    ZVUGLocation::Register();
    Populate();
    ZVPlayer& one = *mPlayers[0];
    std::vector<ZVComplexUnit*> soldiers;
    for (RTSUnit* u = one.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(u); full != nullptr && full->GetClass()->mId == 10)
            soldiers.push_back(full);
    ASSERT_GE(soldiers.size(), 2u);
    const uint32_t walker = soldiers[0]->GetID(), noticed = soldiers[1]->GetID();
    ESChecksum none(false);
    one.GetChecksum(none);
    // The three changes differ in shape: one with a unit, a state and an order, one with just a
    // unit, and one with no unit at all, so a null unit has to survive the record too.
    auto* order = new ZVUGLocation(GE3DPoint(21.5f, 9.0f, 0.0f), true, false, false, 0.0f, false, 0, false, false, false);
    one.AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kSetState, soldiers[0],
                                              int32_t(kzvStatePrepareToMove), 0, order, 1, 7));
    one.AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kNotify, soldiers[1], 0));
    one.AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kRethink, nullptr, 0));
    ESChecksum before(false);
    one.GetChecksum(before);
    EXPECT_NE(before.GetTotalChecksum(), none.GetTotalChecksum()) << "the checksum sees the waiting changes";

    auto save = [](ZVPlayer& player, uint32_t minor) {
        FSMemoryFile file;
        EXPECT_EQ(player.Save(kMajor, minor, file), 0);
        return Bytes(file);
    };
    auto load = [this](const std::vector<uint8_t>& bytes, uint32_t minor) {
        gWorld.SetPlayer(1, nullptr);
        auto* fresh = new ZVPlayer(UWideString("again"), 1); // the world's
        fresh->Initialise(mTemplate);
        gWorld.SetPlayer(1, fresh);
        MemoryFile in(bytes);
        const long result = fresh->Load(kMajor, minor, *in);
        if (result == 0) fresh->RepairPointers(kMajor, minor);
        mPlayers[0] = fresh;
        return result;
    };
    const std::vector<uint8_t> current = save(one, kCurrent), older = save(one, kOlder);
    // An entry is at least nineteen bytes long: its kind is at offset 0, its unit at 4, the notice
    // flag at 17 and the order's type at 18. The order's own data and the count come on top of the
    // 57.
    EXPECT_GT(current.size(), older.size() + 3 * 19) << "three entries and their count";

    ASSERT_EQ(load(current, kCurrent), 0);
    ZVPlayer& back = *mPlayers[0];
    ASSERT_EQ(back.mUnitStateChanges.size(), 3u);
    const ZVPUnitStateChange& go = back.mUnitStateChanges[0];
    ASSERT_NE(go.GetUnit(), nullptr);
    EXPECT_EQ(go.GetUnit()->GetID(), walker);
    // Compared by address: the id alone would also match a change that still pointed at a unit of
    // the earlier player.
    EXPECT_EQ(go.GetUnit(), back.FindUnit(walker)) << "the unit is the loaded one";
    EXPECT_EQ(go.mState, int32_t(kzvStatePrepareToMove));
    EXPECT_EQ(go.mGoalFlag, 1);
    EXPECT_EQ(go.mGoalValue, 7);
    ASSERT_NE(go.mGoal, nullptr);
    ASSERT_EQ(go.mGoal->GetType(), kzvGoalLocation);
    GE3DPoint point;
    go.mGoal->GetTargetPoint(point);
    EXPECT_FLOAT_EQ(point.GetX(), 21.5f);
    EXPECT_FLOAT_EQ(point.GetY(), 9.0f);
    ASSERT_NE(back.mUnitStateChanges[1].GetUnit(), nullptr);
    EXPECT_EQ(back.mUnitStateChanges[1].GetUnit()->GetID(), noticed);
    EXPECT_EQ(back.mUnitStateChanges[1].mKind, int32_t(ZVPUnitStateChange::kNotify));
    EXPECT_EQ(back.mUnitStateChanges[2].GetUnit(), nullptr);
    EXPECT_EQ(back.mUnitStateChanges[2].mKind, int32_t(ZVPUnitStateChange::kRethink));
    ESChecksum after(false);
    back.GetChecksum(after);
    EXPECT_EQ(after.GetTotalChecksum(), before.GetTotalChecksum());
    EXPECT_EQ(save(back, kCurrent), current);
    // The out-of-sync dump shows each waiting change's fields by name.
    std::string dump;
    {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        back.DumpOutOfSync(out, 0);
        std::fclose(out);
        dump.assign(text, size);
        std::free(text);
    }
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  Unit State Change state:      8000\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  Unit State Change goalValue:         7\n"), std::string::npos);

    // An older record: nothing waits.
    ASSERT_EQ(load(older, kOlder), 0);
    EXPECT_TRUE(mPlayers[0]->mUnitStateChanges.empty());

    // Damaged entries are refused and leave nothing of the record: the
    // words of the first two entries (kind, unit) found near the end.
    auto find = [&](int32_t kind, uint32_t id) -> size_t {
        for (size_t i = current.size() - 8; i-- > 0;) {
            uint32_t k = 0, u = 0;
            std::memcpy(&k, &current[i], 4);
            std::memcpy(&u, &current[i + 4], 4);
            if (k == uint32_t(kind) && u == id) return i;
        }
        return current.size();
    };
    const size_t first = find(ZVPUnitStateChange::kSetState, walker);
    const size_t second = find(ZVPUnitStateChange::kNotify, noticed);
    ASSERT_LT(first, current.size());
    ASSERT_LT(second, current.size());
    // Player 2 is not replaced by the loads here, so its unit is a real one; it must be refused
    // because it belongs to another player, not because it is unknown.
    const uint32_t othersUnit = mPlayers[1]->GetFirstUnit()->GetID();
    struct Case {
        const char* what;
        size_t at;
        uint32_t word;
        bool byte;
    };
    // Offsets count from the start of the entry: + 4 is the unit, + 17 the flag and + 18 the order
    // type. The last two are single bytes, so the byte column keeps the patch from spilling into
    // the fields behind them.
    const Case cases[] = {
        {"a kind beyond the four", second, 5, false},
        {"a kind of none", second, 0, false},
        {"a unit of another player's numbering", second + 4, othersUnit, false},
        {"a unit the player never had", second + 4, (1u << 24) | 0xABCDEu, false},
        {"an order of a type without a class", first + 18, 200, true},
        {"a notice flag beyond one", first + 17, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the good record again for each case, so one damaged field at a time is what
        // causes the refusal.
        std::vector<uint8_t> bad = current;
        if (c.byte)
            bad[c.at] = uint8_t(c.word);
        else
            std::memcpy(&bad[c.at], &c.word, 4);
        EXPECT_NE(load(bad, kCurrent), 0);
        EXPECT_EQ(mPlayers[0]->GetFirstUnit(), nullptr) << "nothing of the refused record stays";
        EXPECT_TRUE(mPlayers[0]->mUnitStateChanges.empty());
    }
}
