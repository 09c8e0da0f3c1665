/*
 * Google Test cases that pin down how the computer player's defence commander weighs threats,
 * files aid packages, watches alarms and launches banzai attacks. A shared fixture sets up two
 * hostile players and a square town, and the cases then fill in intelligence files, parameters and
 * peer callbacks by hand before calling one commander method with a chosen game time in
 * milliseconds. The callbacks stand between the commander and the rest of the game, so the cases
 * can record what it orders. The record cases write a commander to bytes, read them into a second
 * commander and call RepairPointers, in that order, because reading alone does not settle the
 * packages and released sub-groups.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/units/ZVArchive.h"

using namespace military;

// The expected orders fix the exact permutation, not just that the elements are mixed: four
// elements give d c a b with seed 0 but c d a b with seed 1. One element and an empty vector must
// come back unchanged.
TEST(ComputerPlayerScramble, ReordersAsItsWorkedExamples)
{
    struct Case {
        std::vector<char> in;
        uint32_t seed;
        std::vector<char> out;
    } cases[] = {{{'a', 'b', 'c', 'd'}, 0, {'d', 'c', 'a', 'b'}},
                 {{'a', 'b', 'c', 'd'}, 1, {'c', 'd', 'a', 'b'}},
                 {{'a', 'b', 'c'}, 0, {'b', 'a', 'c'}},
                 {{'a'}, 1, {'a'}},
                 {{}, 0, {}}};
    for (Case& c : cases) {
        std::vector<char> v = c.in;
        ZVCPOTOScrambleVector(v, c.seed);
        // A vector of char prints poorly, so the input is turned into a string for the failure
        // message.
        EXPECT_EQ(v, c.out) << std::string(c.in.begin(), c.in.end()) << " seed " << c.seed;
    }
}

namespace {

// The computer player is number 2 and the enemy number 3, which is why those figures turn up in
// the expected results below.
class Defense : public Military {
protected:
    void SetUp() override
    {
        Military::SetUp();
        // A fatal failure inside the base SetUp returns only from that function, so without this
        // check the lines below would go on to use players that may not have been made.
        if (HasFatalFailure()) return;
        // The computer player and the enemy regard each other as enemies.
        mPlayer->SetDiplomaticStance(3, 1);
        mEnemy->SetDiplomaticStance(2, 1);
        // A town of 11 x 11 tiles from (20, 20) to (30, 30).
        mTown = std::make_unique<ZVTown>(mPlayer.get(), 1);
        std::vector<U2DPoint<long>> tiles;
        for (long x = 20; x <= 30; ++x)
            for (long y = 20; y <= 30; ++y) tiles.emplace_back(x, y);
        mTown->AddTiles(tiles, true);
        // The distances in the cases are counted from this hull. A fatal failure in SetUp keeps
        // the test body from running, so no case works with a town whose hull is missing.
        ASSERT_TRUE(mTown->GetHull().Contains(U2DPoint<long>(25, 25)));
        // The callback reads mGroups at each call, not now, so a test may fill or replace the list
        // after SetUp and the commander sees the new one.
        Commander().GetPeers().mListTaskSubGroups = [this](std::vector<ZVCPDefenseSubGroup>& out) { out = mGroups; };
    }
    void TearDown() override
    {
        // The town was built with a raw pointer to the player, so it is destroyed before the base
        // fixture takes down its own state.
        mTown.reset();
        Military::TearDown();
    }
    ZVCPDefenseCommander& Commander() { return *mPlayer->GetCombatManager().GetDefenseCommander(); }
    // What the computer player knows about p. Passing the computer player itself gives the file it
    // keeps on its own forces, which the jeopardy cases use for the owner's strength.
    ZVCPIntelligencePlayerFile& File(ZVPlayer& p) { return *mPlayer->GetCombatManager().GetIntelligence().GetPlayerFile(&p); }
    // An army of the cost standing on one tile.
    static void AddArmy(ZVCPIntelligencePlayerFile& file, long x, long y, int32_t cost)
    {
        // The army has a tile and a cost but no units, so the cost set here is the only weight the
        // test gives it. The file owns the army, and clearing mArmies destroys it.
        auto army = std::make_unique<ZVCPIArmy>();
        army->AddTiles({U2DPoint<long>(x, y)}, true);
        army->mTotalCost = cost;
        file.mArmies.push_back(std::move(army));
    }

    std::unique_ptr<ZVTown> mTown;
    std::vector<ZVCPDefenseSubGroup> mGroups;
};

} // namespace

TEST_F(Defense, TheThreatRadiusGrowsWithTheDifficulty)
{
    // The radius is kept squared: 225, 900 and 3025 are 15, 30 and 55 tiles. Level 5 gives the
    // same as level 2, so higher levels do not widen it further.
    const std::pair<int32_t, float> cases[] = {{0, 225.0f}, {1, 900.0f}, {2, 3025.0f}, {5, 3025.0f}};
    for (const auto& [level, radius] : cases) {
        mPlayer->GetParameters().mDifficultyLevel = level;
        EXPECT_EQ(Commander().GetThreatRadiusSquared(), radius) << level;
    }
}

TEST_F(Defense, AnEnemyArmyWeighsMoreAtTheEdgeOfTheRadiusThanAtTheTown)
{
    mPlayer->GetParameters().mDifficultyLevel = 1; // R = 900: 30 tiles
    // The owner's strength of 40 makes the jeopardy J / 40.
    File(*mPlayer).mLandCost = 40;
    // The expected figures fit the army's cost plus the whole part of its share d / R, with d the
    // squared distance to the hull. At 27 tiles d is 729, and 729 / 900 of 10 is 8.1, so 10 + 8 =
    // 18. At 29 tiles d is 841, which gives 9.3 and so 19. An army inside counts double, and at
    // exactly R it already counts nothing.
    struct Case {
        const char* what;
        long x, y;
        float jeopardy;
    } cases[] = {{"just outside (d = 0)", 31, 25, 10.0f / 40.0f},
                 {"inside the hull", 25, 25, 20.0f / 40.0f},
                 {"at 0.81 R (27 tiles)", 57, 25, 18.0f / 40.0f},
                 {"at 0.93 R (29 tiles)", 59, 25, 19.0f / 40.0f},
                 {"at R (30 tiles)", 60, 25, 0.0f},
                 {"beyond R", 80, 25, 0.0f}};
    for (const Case& c : cases) {
        // Armies left from the case before would add to the jeopardy of this one.
        File(*mEnemy).mArmies.clear();
        AddArmy(File(*mEnemy), c.x, c.y, 10);
        uint32_t enemy = 0;
        EXPECT_FLOAT_EQ(Commander().ComputeTownJeopardy(*mTown, enemy), c.jeopardy) << c.what;
        // The enemy's number is reported even in the two cases where the army is too far away to
        // add any jeopardy.
        EXPECT_EQ(enemy, 3u) << c.what;
    }
    // An owner without strength but under threat is in full jeopardy; an own
    // army near the town takes some of the threat away.
    File(*mEnemy).mArmies.clear();
    AddArmy(File(*mEnemy), 31, 25, 10);
    // A strength of 0 cannot serve as the divisor, so this case has a fixed answer of 1 instead of
    // J / 0.
    File(*mPlayer).mLandCost = 0;
    uint32_t enemy = 0;
    EXPECT_EQ(Commander().ComputeTownJeopardy(*mTown, enemy), 1.0f);
    File(*mPlayer).mLandCost = 40;
    // The own army is measured against 225 although the threat radius is 900 at this level. 100 /
    // 225 of 10 is 4.4, cut to 4, and the divisor stays 40 because mLandCost is set apart from the
    // armies.
    AddArmy(File(*mPlayer), 40, 25, 10); // 10 tiles out: d = 100, 100 / 225 of 10
    EXPECT_FLOAT_EQ(Commander().ComputeTownJeopardy(*mTown, enemy), (10.0f - 4.0f) / 40.0f);
}

TEST_F(Defense, ThreatPointsLieOnTheHullNearestTheArmiesTheStrongestFirst)
{
    mPlayer->GetParameters().mDifficultyLevel = 1;
    File(*mPlayer).mLandCost = 40;
    AddArmy(File(*mEnemy), 40, 25, 10); // east, 10 tiles: t = 1
    // d is 15 x 15 = 225, and 225 / 900 of 30 is 7.5, cut to 7. The eastern army gets 100 / 900 of
    // 10, which is 1.1 and so 1.
    AddArmy(File(*mEnemy), 25, 45, 30); // south, 15 tiles: t = 7
    AddArmy(File(*mEnemy), 25, 25, 4);  // inside: 1.5 x 4
    ZVCPThreatPointMap points;
    std::vector<ZVCPDefenseThreatPoint> top;
    std::vector<ZVCPDefenseArmyRecord> armies;
    uint32_t enemy = 0;
    // The last two arguments are optional outputs: the jeopardy cases above leave them out, while
    // here they collect the threat points and a record of each army that counted.
    Commander().ComputeTownJeopardy(*mTown, enemy, &points, &armies);
    EXPECT_EQ(armies.size(), 3u);
    int32_t total = 0;
    for (const auto& [at, p] : points) {
        total += p.mEnemyWeight;
        EXPECT_EQ(p.mEnemyPlayerNumber, 3u);
        EXPECT_EQ(p.mOwnerPlayerNumber, 2u);
        // Every key is a vertex of the town's hull.
        const auto& hull = mTown->GetHull().GetPoints();
        EXPECT_NE(std::find(hull.begin(), hull.end(), at), hull.end());
    }
    // The sum is checked rather than the number of points, since armies nearest to the same vertex
    // would share one entry.
    EXPECT_EQ(total, 1 + 7 + 6);
}

TEST_F(Defense, TheDefenceAllowanceIsTheShareOfTheCapNotYetCommitted)
{
    mPlayer->GetParameters().mMaxMilitaryUnitsOnDefensePercent = 0.5f;
    // With the citizen share at 0 the expected figures take half of the whole population limit, 50
    // of 100.
    mPlayer->GetParameters().mCitizenTargetCountPopLimitPercentage = 0.0f;
    struct Case {
        int32_t limit, committed, allowance;
    } cases[] = {{100, 25, 25}, {100, 50, 0}, {100, 70, 0}, {0, 12, 12}, {100, 0, 50}};
    // A limit of 100 gives a cap of 50, so 25 committed leave 25, and 70 committed give 0 rather
    // than -20. With a limit of 0 the result is 12, the same as the committed figure. If the 40 of
    // the second group counted, the first row would give 0 instead of 25.
    for (const Case& c : cases) {
        mPlayer->mBasePopulationLimit = c.limit;
        // Transports count nothing.
        mGroups = {{1, 0, 0, 0, 0, 1, 0, c.committed}, {2, 3, 0, 0, 0, 1, 0, 40}};
        EXPECT_EQ(Commander().GetDefenseUnitAllowance(), c.allowance) << c.limit << " " << c.committed;
    }
}

TEST_F(Defense, EarlyModeEndsForGoodAndSwitchesOffTheUpdateComesBackAfterEightSeconds)
{
    ZVCPDefenseCommander& dc = Commander();
    // The first update time is already set before any call to Update.
    EXPECT_EQ(dc.mNextUpdateTime, (2u + 5u) * 1000u);
    dc.mGuardTroopsEnabled = 0;
    mPlayer->GetParameters().mDifficultySlider = 7;
    // This call comes before the 7000 set above and still moves the next update time, so Update
    // itself does not wait for that time; whoever calls it must.
    dc.Update(1000);
    EXPECT_EQ(dc.mEarlyMode, 1);
    EXPECT_EQ(dc.mNextUpdateTime, 1000u + kzvcpDefenseInterval);
    dc.Update(600000);
    EXPECT_EQ(dc.mEarlyMode, 0);
    // This is the largest 32-bit time, so no later game time can pass it and the check stays off.
    EXPECT_EQ(dc.mEarlyRushCheckTime, 0xFFFFFFFFu);
    dc.Update(700000);
    EXPECT_EQ(dc.mEarlyMode, 0) << "never set again";
}

TEST_F(Defense, APackageAtRestWithoutSubGroupsDoesNotTickAndOneWithoutTownLetsGo)
{
    ZVCPMilitaryAidPackage calm(mPlayer.get());
    calm.mAidedPlayer = mPlayer.get();
    calm.mExpiryTime = 50000;
    calm.mNextUpdateTime = 123;
    // The package is its own object, but its Tick is tested with the commander's early mode off.
    Commander().mEarlyMode = 0;
    calm.Tick(1000);
    // The value 123 is long past at time 1000, so an unchanged figure shows that Tick left early
    // and did not schedule itself again.
    EXPECT_EQ(calm.mNextUpdateTime, 123u);

    // Its town is gone: released, threat and expiry back to 0.
    calm.mThreatLevel = 0.7f;
    // 60000 is past the expiry of 50000. The package is finished but still gets a next update
    // time, 35 seconds on.
    calm.Tick(60000);
    EXPECT_EQ(calm.mThreatLevel, 0.0f);
    EXPECT_EQ(calm.mExpiryTime, 0u);
    EXPECT_EQ(calm.mNextUpdateTime, 60000u + 35000u);
    EXPECT_TRUE(calm.IsDone());
}

// ---- the record ----

namespace {

std::vector<uint8_t> Bytes(ZVCPDefenseCommander& dc) { return RecordBytes(dc); }
// The result is an archive error code: 0 means the record was read, and kzvArchiveBadData that it
// was refused.
long Read(ZVCPDefenseCommander& dc, const std::vector<uint8_t>& bytes) { return ReadRecord(dc, bytes); }

} // namespace

TEST_F(Defense, ARecordOfPackagesComesBackAndTheDroppedOnesReleaseTheirSubGroups)
{
    // Released sub-groups are looked up and get task sub-code 1, flag 0.
    std::vector<std::pair<uint32_t, uint32_t>> tasks;
    ZVCPDefensePeers& peers = Commander().GetPeers();
    peers.mFindSubGroup = [](uint32_t id, ZVCPDefenseSubGroup& out) {
        out.mID = id;
        return id < 100;
    };
    peers.mSetSubGroupTask = [&tasks](uint32_t id, uint32_t subCode, uint8_t flag) {
        // Sub-code and flag are packed into one number to compare them in a single pair: sub-code
        // 1 with flag 0 gives 10.
        tasks.emplace_back(id, subCode * 10 + flag);
    };
    ZVCPDefenseCommander& dc = Commander();
    dc.mAlarms.push_back({U2DPoint<long>(4, 5), 0x02000007u, 11, 12, 13});
    dc.mNextBanzaiCheckTime = 4444;
    dc.mEarlyRushCheckTime = 5555;
    // An older record left out a package of a town the aided player did
    // not hold (its mark 0, no body) and listed its sub-groups as released.
    dc.mReleasedSubGroupIDs = {7, 8};
    std::vector<uint8_t> bytes = Bytes(dc);
    dc.mReleasedSubGroupIDs.clear();
    ASSERT_EQ(bytes[5], 0u) << "no package";
    // The package count starts at byte 5, after the four bytes of the update time and one of the
    // switch, with its lowest byte first. Setting that byte to 1 announces one package, and the 0
    // put in at byte 9, right after the count, is its mark.
    bytes[5] = 1;
    bytes.insert(bytes.begin() + 9, uint8_t(0));

    ZVCPDefenseCommander loaded(*mPlayer, false);
    // A commander made for loading needs the same callbacks before RepairPointers, which looks up
    // the sub-groups and gives them their tasks.
    loaded.GetPeers() = peers;
    ASSERT_EQ(Read(loaded, bytes), 0);
    // The package without a body is skipped, yet the fields after it are still read at the right
    // place, as the ids, alarm and times below show.
    EXPECT_TRUE(loaded.mLoadedAidPackages.empty());
    EXPECT_EQ(loaded.mReleasedSubGroupIDs, (std::vector<uint32_t>{7, 8}));
    ASSERT_EQ(loaded.mAlarms.size(), 1u);
    EXPECT_EQ(loaded.mAlarms[0].mUnitID, 0x02000007u);
    EXPECT_EQ(loaded.mNextBanzaiCheckTime, 4444u);
    EXPECT_EQ(loaded.mEarlyRushCheckTime, 5555u);
    EXPECT_EQ(loaded.mNextUpdateTime, dc.mNextUpdateTime);
    tasks.clear();
    EXPECT_EQ(loaded.RepairPointers(), 0);
    // Reading only keeps the ids; RepairPointers releases them, from the back of the list, so 8
    // comes before 7, and then empties the list.
    EXPECT_EQ(tasks, (std::vector<std::pair<uint32_t, uint32_t>>{{8, 10}, {7, 10}}));
    EXPECT_TRUE(loaded.mReleasedSubGroupIDs.empty());
    EXPECT_EQ(PrintedText([&](std::FILE* out) { loaded.WriteOutOfSynchDump(out); }).empty(), false);
    dc.ClearAidPackages();
}

TEST_F(Defense, APackageSavedWithoutItsTownWaitsInTheLoadedGameForItsTickAsInTheUnbrokenOne)
{
    std::vector<std::pair<uint32_t, uint32_t>> tasks;
    ZVCPDefensePeers& peers = Commander().GetPeers();
    peers.mFindSubGroup = [](uint32_t id, ZVCPDefenseSubGroup& out) {
        out.mID = id;
        return id < 100;
    };
    peers.mSetSubGroupTask = [&tasks](uint32_t id, uint32_t subCode, uint8_t flag) {
        tasks.emplace_back(id, subCode * 10 + flag);
    };
    ZVCPDefenseCommander& dc = Commander();
    // Town 9 is gone; the package still serves it with sub-groups 7 and 8
    // until its tick at 70000.
    auto lost = std::make_unique<ZVCPMilitaryAidPackage>(mPlayer.get());
    lost->mTownID = 9;
    lost->mAidedPlayer = mPlayer.get();
    lost->mSubGroupIDs = {7, 8};
    lost->mThreatLevel = 0.5f;
    lost->mState = 1;
    lost->mNextUpdateTime = 70000;
    lost->mExpiryTime = 65000;
    // The commander takes over the package here, and lost is empty afterwards.
    ASSERT_TRUE(dc.FilePackage(std::move(lost)));
    const std::vector<uint8_t> bytes = Bytes(dc);

    ZVCPDefenseCommander loaded(*mPlayer, false);
    loaded.GetPeers() = peers;
    ASSERT_EQ(Read(loaded, bytes), 0);
    EXPECT_EQ(loaded.RepairPointers(), 0);
    // RepairPointers must not end the package early: if the loaded game released 7 and 8 now and
    // the running game only at 70000, the two would drift apart.
    EXPECT_TRUE(tasks.empty()) << "the load lets go of no sub-group";
    ZVCPMilitaryAidPackage* back = loaded.GetAidPackage(9);
    ASSERT_NE(back, nullptr) << "filed under its town's id";
    EXPECT_EQ(back->mSubGroupIDs, (std::vector<uint32_t>{7, 8}));
    // The pointer cannot be saved as such; RepairPointers has to set it again for the loaded
    // package.
    EXPECT_EQ(back->mAidedPlayer, mPlayer.get());
    // The loaded record (and so the checksum and the dump) is the saved one.
    EXPECT_EQ(Bytes(loaded), bytes);

    // At the tick both let go of the sub-groups alike and end the package.
    for (ZVCPDefenseCommander* c : {&dc, &loaded}) {
        tasks.clear();
        c->UpdatePackages(70000);
        // A package that ends gives its sub-groups sub-code 0, in list order, unlike the released
        // ids of a record, which get sub-code 1 from the back.
        EXPECT_EQ(tasks, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 0}, {8, 0}}));
        c->UpdatePackages(70001);
        EXPECT_EQ(c->GetAidPackage(9), nullptr);
    }
    EXPECT_EQ(Bytes(loaded), Bytes(dc));
    loaded.ClearAidPackages();
    dc.ClearAidPackages();
}

TEST_F(Defense, ALoadedPackageKeepsTheIdsOfSubGroupsGoneBeforeTheSaveUntilItsTick)
{
    // Sub-group 5 exists; 1 and 2 broke up before the save, which the
    // package learns at its next tick.
    ZVCPDefensePeers& peers = Commander().GetPeers();
    peers.mFindSubGroup = [](uint32_t id, ZVCPDefenseSubGroup& out) {
        out.mID = id;
        return id == 5;
    };
    mPlayer->mTowns.push_back(std::make_unique<ZVTown>(mPlayer.get(), 4));
    ZVTown& town = *mPlayer->mTowns.back();
    town.SetTiles({U2DPoint<long>(40, 40), U2DPoint<long>(44, 40), U2DPoint<long>(42, 44)});
    ZVCPDefenseCommander& dc = Commander();
    auto package = std::make_unique<ZVCPMilitaryAidPackage>(mPlayer.get());
    package->mTownID = 4;
    package->mAidedPlayer = mPlayer.get();
    package->mSubGroupIDs = {2, 5, 1};
    package->mNextUpdateTime = 90000;
    ASSERT_TRUE(dc.FilePackage(std::move(package)));
    const std::vector<uint8_t> bytes = Bytes(dc);

    ZVCPDefenseCommander loaded(*mPlayer, false);
    loaded.GetPeers() = peers;
    ASSERT_EQ(Read(loaded, bytes), 0);
    EXPECT_EQ(loaded.RepairPointers(), 0);
    ZVCPMilitaryAidPackage* back = loaded.GetAidPackage(4);
    ASSERT_NE(back, nullptr);
    // The order counts as well as the ids, because the list is written to the record as it stands
    // and the bytes are compared next.
    EXPECT_EQ(back->mSubGroupIDs, (std::vector<uint32_t>{2, 5, 1}));
    // The loaded record (and so the checksum) is the saved one.
    EXPECT_EQ(Bytes(loaded), bytes);
    // The tick lets go of the lost ones in both alike.
    back->DropLostSubGroups();
    dc.GetAidPackage(4)->DropLostSubGroups();
    EXPECT_EQ(back->mSubGroupIDs, std::vector<uint32_t>{5});
    EXPECT_EQ(Bytes(loaded), Bytes(dc));
    // Both commanders give up their packages before the town those packages serve is removed from
    // the player.
    loaded.ClearAidPackages();
    dc.ClearAidPackages();
    mPlayer->mTowns.pop_back();
}

TEST_F(Defense, LoadedPackagesOfNoPlayerOrASecondOfOneTownAreDropped)
{
    ZVCPDefenseCommander& dc = Commander();
    std::vector<uint32_t> released;
    dc.GetPeers().mFindSubGroup = [](uint32_t id, ZVCPDefenseSubGroup& out) {
        out.mID = id;
        return true;
    };
    dc.GetPeers().mSetSubGroupTask = [&released](uint32_t id, uint32_t, uint8_t) { released.push_back(id); };
    struct Case {
        const char* what;
        uint32_t aided;
    } cases[] = {{"nature", 0}, {"beyond the players", 9}, {"an empty slot", 1}};
    for (const Case& c : cases) {
        released.clear();
        auto package = std::make_unique<ZVCPMilitaryAidPackage>(mPlayer.get());
        package->mAidedPlayerNumber = c.aided;
        package->mSubGroupIDs = {5};
        package->mEnemyPlayerNumber = 3;
        // The package is put straight where reading a record leaves it, so RepairPointers has to
        // turn the bare player number into a player. None of the three numbers leads to one, and
        // the package's sub-group 5 must be released, not lost with it.
        dc.mLoadedAidPackages.push_back(std::move(package));
        dc.RepairPointers();
        EXPECT_TRUE(dc.GetAidPackages().empty()) << c.what;
        EXPECT_EQ(released, std::vector<uint32_t>{5}) << c.what;
    }
}

TEST_F(Defense, TheRecordRefusesOversizedCountsAndShortInput)
{
    ZVCPDefenseCommander& dc = Commander();
    dc.mAlarms.resize(2);
    const std::vector<uint8_t> good = Bytes(dc);
    // mNextUpdateTime, the switch, no package, the build-up time, no
    // released id, the naval time, then the alarm count.
    const size_t alarms = 4 + 1 + 4 + 4 + 4 + 4;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        size_t cut;
    } cases[] = {{"packages beyond their cap", 5, kzvcpMaxAidPackages + 1, 0},
                 {"released ids beyond the bytes", 13, 1000, 0},
                 {"alarms beyond their cap", alarms, kzvcpMaxDefenseAlarms + 1, 0},
                 {"cut short", 0, 0, 3}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        if (c.cut != 0)
            b.resize(b.size() - c.cut);
        else
            for (int i = 0; i < 4; ++i) b[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
        ZVCPDefenseCommander loaded(*mPlayer, false);
        EXPECT_EQ(Read(loaded, b), kzvArchiveBadData) << c.what;
    }
    ZVCPDefenseCommander loaded(*mPlayer, false);
    // The unchanged record must still load, which shows that the refusals above come from the
    // changed bytes alone.
    EXPECT_EQ(Read(loaded, good), 0);
    EXPECT_EQ(Bytes(loaded), good);
}

// ---- alarms ----

TEST_F(Defense, AnAlarmEndsWhenItsShelterIsTooHurtOrBesiegedByFourOrUnthreatened)
{
    struct Case {
        const char* what;
        int32_t hitPoints, attackers, others;
        uint32_t endTime;
        // Only enemies with an attack goal on the shelter count towards the four. In the second
        // row 3 attackers and 1 bystander make four hostiles near, and the alarm stays; in the
        // third all 4 attack, and it ends. With 60 hit points even four attackers do not end it,
        // while at 25 a single bystander's presence does not keep it.
        bool kept;
    } cases[] = {{"healthy", 60, 4, 0, 99999, true},
                 {"hurt, 3 attackers", 40, 3, 1, 99999, true},
                 {"hurt, 4 attackers", 40, 4, 0, 99999, false},
                 {"badly hurt", 25, 0, 1, 99999, false},
                 {"no hostile near", 60, 0, 0, 99999, false},
                 {"its time is over", 60, 1, 0, 1000, false}};
    for (const Case& c : cases) {
        ZVComplexUnit* shelter = Add(kTower, 10.0f, 10.0f);
        shelter->mHitPoints = c.hitPoints;
        shelter->mTownBellRung = 1;
        shelter->AssignGoal(new ZVUGLocation(12.0f, 12.0f, 0.0f, false, false, false, 0.0f, false, 0, false, false,
                                             false),
                            false, 0);
        std::vector<ZVComplexUnit*> enemies;
        for (int i = 0; i < c.attackers + c.others; ++i) {
            ZVComplexUnit* e = AddEnemy(census::kSoldier, 14 + i, 10);
            e->mAttackBonus = 1.0f; // an attack figure of its own
            if (i < c.attackers) e->AssignGoal(new ZVUGAttackUnit(e, shelter, true), false, 0);
            enemies.push_back(e);
        }
        // Far away soldiers do not count.
        enemies.push_back(AddEnemy(census::kSoldier, 60, 60));
        enemies.back()->mAttackBonus = 1.0f;
        Commander().mAlarms = {{U2DPoint<long>(10, 10), shelter->GetID(), 0, 0, c.endTime}};
        Commander().UpdateAlarms(5000);
        EXPECT_EQ(Commander().mAlarms.size(), c.kept ? 1u : 0u) << c.what;
        // The bell goes with the alarm: UpdateAlarms clears it when it drops the alarm and leaves
        // it rung otherwise.
        EXPECT_EQ(shelter->mTownBellRung, c.kept ? 1 : 0) << c.what;
        if (c.kept) {
            EXPECT_EQ(Commander().mAlarms[0].mNextCheckTime, 5000u + kzvcpAlarmCheckInterval);
            Commander().UpdateAlarms(5000 + kzvcpAlarmCheckInterval) ;
        }
        // The units stay in the world after the case, so each drops its goal and is left with no
        // hit points. Living soldiers from an earlier row would otherwise stand near the next
        // shelter and spoil the row with no hostile near.
        for (ZVComplexUnit* e : enemies) e->Stop();
        shelter->Stop();
        shelter->mHitPoints = 0;
        for (ZVComplexUnit* e : enemies) e->mHitPoints = 0;
        Commander().mAlarms.clear();
    }
}

TEST_F(Defense, ABanzaiAttackWaitsForTheFirstAttackAndFewBuildings)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mAttackDelayStartingMaximum = 2;
    p.mBuildingsForBonzaiAttack = 1;
    std::vector<uint32_t> attacked;
    // The callback notes the target player instead of building a group, so the list shows when an
    // attack was ordered and on whom.
    mPlayer->GetCombatManager().GetPeers().mCreateAttackGroup = [&attacked](const ZVCPAGTask& t,
                                                                           const ZVCPCombatStrategy&, int32_t) {
        attacked.push_back(t.mTargetPlayer);
    };
    AddEnemy(census::kSoldier, 40, 40);
    Commander().UpdateBanzaiAttack(1000);
    // The first call only sets the timer: a starting delay of 2 minutes gives 120000, whatever the
    // time of the call.
    EXPECT_EQ(Commander().mNextBanzaiCheckTime, 120000u) << "first set from the starting delay";
    Commander().UpdateBanzaiAttack(200000);
    EXPECT_TRUE(attacked.empty()) << "no first attack yet";
    p.mFirstAttackComplete = 1;
    // The same time as before now launches the attack, so the call that was held back did not put
    // off the next check. After a launch the next one is 300 seconds later.
    Commander().UpdateBanzaiAttack(200000);
    EXPECT_EQ(Commander().mNextBanzaiCheckTime, 200000u + 300000u);
    EXPECT_EQ(attacked, std::vector<uint32_t>{3u});
}

// A banzai attack sends the player's living land citizens on the map after
// its attack group: each to the target's tile, one that can fight on a move
// that lets it fight, one that cannot on a forced move; a dead citizen and
// the player's other units stay as they were.
TEST_F(Defense, ABanzaiAttackMarchesTheCitizensOnTheTarget)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mAttackDelayStartingMaximum = 2;
    p.mBuildingsForBonzaiAttack = 1;
    p.mFirstAttackComplete = 1;
    // The empty callback gives no orders, so a goal found on a unit below comes from the march
    // itself.
    mPlayer->GetCombatManager().GetPeers().mCreateAttackGroup = [](const ZVCPAGTask&, const ZVCPCombatStrategy&,
                                                                   int32_t) {};
    // The two coordinates differ so that a swap of x and y in the march would show.
    AddEnemy(census::kSoldier, 40, 41);
    ZVComplexUnit* fighter = Add(census::kCitizen, 10.0f, 10.0f);
    fighter->mAttackBonus = 3.0f;
    ZVComplexUnit* unarmed = Add(census::kCitizen, 12.0f, 10.0f);
    ZVComplexUnit* dead = Add(census::kCitizen, 14.0f, 10.0f);
    dead->mHitPoints = 0;
    ZVComplexUnit* soldier = Add(census::kSoldier, 16.0f, 10.0f);
    // The split between fighting and unarmed citizens rests on GetAttack, so the test stops here
    // if the unit data no longer give one of each kind.
    ASSERT_GT(fighter->GetAttack(), 0.0f);
    ASSERT_LE(unarmed->GetAttack(), 0.0f);
    Commander().UpdateBanzaiAttack(1000);
    Commander().UpdateBanzaiAttack(200000);
    ASSERT_EQ(Commander().mNextBanzaiCheckTime, 200000u + 300000u) << "the banzai attack was launched";
    const struct {
        const char* what;
        ZVComplexUnit* unit;
        uint8_t forced;
    } marching[] = {{"the citizen that fights", fighter, 0}, {"the citizen that cannot", unarmed, 1}};
    for (const auto& c : marching) {
        const auto* goal = dynamic_cast<const ZVUGLocation*>(c.unit->GetCurrentGoal());
        // The cast gives null both for a unit without a goal and for one with another kind of
        // goal, so this covers both before goal is used.
        ASSERT_NE(goal, nullptr) << c.what;
        EXPECT_EQ(goal->mPoint.GetX(), 40.0f) << c.what;
        EXPECT_EQ(goal->mPoint.GetY(), 41.0f) << c.what;
        EXPECT_EQ(goal->mIsForcedMove, c.forced) << c.what;
    }
    EXPECT_EQ(dead->GetCurrentGoal(), nullptr);
    EXPECT_EQ(soldier->GetCurrentGoal(), nullptr) << "only citizens march";
}
