/*
 * Checks how a computer player's census keeps its units, its open requests and its count of units
 * in training. Units enter through the fixture's Add, which gives them to the player and so to the
 * census; RequestUnits records a wish, Update moves it into the production queues of listed
 * buildings, and a unit's arrival lowers the training count. The fixture's player, demand map,
 * building orders and affordable amount are shared by the steps of a test, so tests that loop over
 * cases must reset them before the next case. The later tests take the same state through saving,
 * dumping, checksums, the loss of a producer and a waiting epoch advance.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPResearchManager.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace census;

namespace {

std::string Dump(const ZVCPUnitManager& units)
{
    // The dump goes to a C stream, so the lambda is run against one whose output comes back as a
    // string that can be compared whole.
    return PrintedText([&](std::FILE* out) { units.WriteOutOfSynchDump(out); });
}

// The requests come in by non-const reference because VisitRequests serves both directions: the
// same call fills them when the archive is a reader.
std::vector<uint8_t> Saved(ZVCPUnitManager::Requests& requests)
{
    std::vector<uint8_t> bytes;
    ZVArchive writer = ZVArchive::Writer(bytes);
    ZVCPUnitManager::VisitRequests(writer, requests);
    // EXPECT and not ASSERT, since a fatal gtest assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(writer.Result(), 0);
    return bytes;
}

} // namespace

TEST_F(Census, ListsUnitsByTypeOnceEachAndLetsThemGo)
{
    ZVComplexUnit* a = Add(kCitizen);
    ZVComplexUnit* b = Add(kCitizen);
    Add(kTownCentre);
    Add(kArrow); // shots stay out
    EXPECT_EQ(Units().GetUnitCount(kCitizen), 2u);
    EXPECT_EQ(Units().GetUnitCount(kTownCentre), 1u);
    // A type with nothing listed gives a null pointer and not an empty list, so callers must check
    // before they dereference.
    EXPECT_EQ(Units().GetUnits(kArrow), nullptr);
    Units().AddUnit(*a); // already listed
    EXPECT_EQ(Units().GetUnitCount(kCitizen), 2u);
    EXPECT_EQ(Units().GetCitizenCount(), 2);

    Units().RemoveUnit(*a);
    ASSERT_EQ(Units().GetUnitCount(kCitizen), 1u);
    EXPECT_EQ(Units().GetUnits(kCitizen)->front(), b);
    Units().RemoveUnit(*a); // not listed: nothing
    EXPECT_EQ(Units().GetUnitCount(kCitizen), 1u);

    // Rebuilt from the player's units, in the order they came, living only.
    Units().ClearUnits();
    // ClearUnits empties the census alone. The units still belong to the player, which is what
    // lets the rebuild below find them again.
    EXPECT_EQ(Units().GetUnitCount(kCitizen), 0u);
    b->mHitPoints = 0;
    Units().RebuildUnitLists();
    // The citizen counted here is `a`: RemoveUnit took it out of the census but not away from the
    // player, so the rebuild lists it again, while `b` with 0 hit points is passed over.
    EXPECT_EQ(Units().GetUnitCount(kCitizen), 1u) << "the dead one is not listed";
    EXPECT_EQ(Units().GetUnitCount(kTownCentre), 1u);

    // An emptied list goes, as a rebuilt census has none.
    Units().RemoveUnit(*Units().GetUnits(kTownCentre)->front());
    EXPECT_EQ(Units().GetUnits(kTownCentre), nullptr);
}

// The player's own list keeps its units in id buckets (a 129th unit goes
// after the first), but the census keeps them in the order they came; the
// lists rebuilt after a load are that order again, so the citizens are
// handed their work as in the unbroken game.
TEST_F(Census, RebuiltListsKeepTheOrderTheUnitsCameInPastTheFirstHundredAndTwentyEight)
{
    std::vector<ZVComplexUnit*> came;
    for (int32_t i = 0; i < 140; ++i) came.push_back(Add(kCitizen));
    // Guards the point of the test: if the player's list had the census order, a rebuild that
    // simply walked it would pass without proving anything.
    ASSERT_NE(mPlayer->GetFirstUnit()->GetNextInPlayer(), came[1]) << "the player's list is not the census order";
    const auto listed = [this] {
        // The list is looked up on each call because clearing and rebuilding may replace it, and
        // copied to a vector so that it compares with `came`. The pointer is null when no citizen
        // is listed, so this needs at least one.
        const ZVCPUnitList& list = *Units().GetUnits(kCitizen);
        return std::vector<ZVComplexUnit*>(list.begin(), list.end());
    };
    ASSERT_EQ(listed(), came);
    Units().ClearUnits();
    Units().RebuildUnitLists();
    EXPECT_EQ(listed(), came);
}

TEST_F(Census, BuildingsAreListedNearestToTheBaseFirst)
{
    // The base lives in these two locals, which the lambdas below read and write in place of the
    // real peers. -10000 means that no base has been set.
    int32_t baseX = -10000, baseY = -10000;
    Units().GetPeers().mBaseLocation = [&](int32_t& x, int32_t& y) { x = baseX, y = baseY; };
    Units().GetPeers().mSetBaseLocation = [&](int32_t x, int32_t y) { baseX = x, baseY = y; };
    ZVComplexUnit* far = Add(kHouse, 30, 30); // no base yet: at the back, and a building sets none
    EXPECT_EQ(baseX, -10000);
    Add(kCitizen, 10, 10); // the first non-building sets the base
    EXPECT_EQ(baseX, 10);
    // From the base at (10, 10) the houses lie 2 tiles away for `near`, 10 for `middle` and 10 for
    // `tie`. Equal distances keep the order of arrival, so a new building goes behind those as
    // near as itself.
    ZVComplexUnit* near = Add(kHouse, 12, 10);
    ZVComplexUnit* middle = Add(kHouse, 20, 10);
    ZVComplexUnit* tie = Add(kHouse, 10, 20); // as far as `middle`: after it
    // `far` was listed before there was a base, and still ends up last as the nearer houses are
    // put in front of it.
    const ZVCPUnitList& houses = *Units().GetUnits(kHouse);
    EXPECT_EQ(std::vector<ZVComplexUnit*>(houses.begin(), houses.end()),
              (std::vector<ZVComplexUnit*>{near, middle, tie, far}));
}

TEST_F(Census, RequestsMergeByTypeInTheirEpochListAndCountWhatWasAsked)
{
    Add(kTownCentre);
    Units().RequestUnits(kCitizen, 3, 7, 2);
    // Merging adds the counts, 3 + 2 = 5, and discards the second call's town 9 and continent 4.
    // The town and continent of a merged request are therefore those of the first caller.
    Units().RequestUnits(kCitizen, 2, 9, 4); // merged: town and continent stay
    const auto& requests = Units().GetRequests();
    ASSERT_EQ(requests.mStorageUnitTypes[0].size(), 1u);
    const ZVCPStorageUnitType& r = requests.mStorageUnitTypes[0].front();
    EXPECT_EQ(r.mCount, 5u);
    EXPECT_EQ(r.mTownID, 7u);
    EXPECT_EQ(r.mContinentID, 2u);
    // The counter of the type, the total and the demand on the tech tree node must move together
    // with the request's count; here they all reach 5.
    EXPECT_EQ(requests.mQueuedUnitCounters.at(kCitizen), 5);
    EXPECT_EQ(requests.mTotalUnitsQueued, 5);
    EXPECT_EQ(mDemand[kCitizenNode], 5);
    EXPECT_TRUE(Units().IsStorageUnitType(kCitizen));
    EXPECT_FALSE(Units().IsStorageUnitType(kSoldier));
    EXPECT_EQ(Units().CountCitizensOrdered(), 5);
    // This index picks the list within mStorageUnitTypes. A type without a node gives -1, so it
    // must be tested before it is used as an index.
    EXPECT_EQ(Units().GetEpochIndex(kCitizen), 0);
    EXPECT_EQ(Units().GetEpochIndex(kFishing), -1) << "no node";
}

// The computer player's hero count is its census's: the heroes (AI family
// 27) it lists and those it has asked for, as the caller asks; the player's
// own counters of special units play no part.
TEST_F(Census, TheHeroCountIsOfListedAndRequestedHeroes)
{
    // Changing the family of the soldier's class turns soldiers into heroes for this test, while
    // citizens keep their own family and must stay out of the count.
    ZVGetUnitClass(kSoldier)->mUnitType = 27;
    Add(kTownCentre);
    Add(kSoldier);
    Add(kSoldier);
    Add(kCitizen);
    Units().RequestUnits(kSoldier, 3, 0, 0);
    Units().RequestUnits(kCitizen, 2, 0, 0);
    // 7 and 9 can't be made to look like any of the expected counts, so reading the player's
    // counters by mistake would show.
    mPlayer->mProductionCountA = 7;
    mPlayer->mProductionCountB = 9;
    const ZVPlayer& player = *mPlayer;
    // The first flag takes in the listed heroes, 2, and the second the requested ones, 3. Together
    // they give 5, and with neither set the answer is 0.
    EXPECT_EQ(player.GetHeroCount(true, false), 2);
    EXPECT_EQ(player.GetHeroCount(false, true), 3);
    EXPECT_EQ(player.GetHeroCount(true, true), 5);
    EXPECT_EQ(player.GetHeroCount(false, false), 0);
    // A human player counts its own.
    const ZVPlayer human(UWideString("human"), 3);
    EXPECT_EQ(human.GetHeroCount(true, true), 0);
}

TEST_F(Census, AMissingProducerIsOrderedInsteadOfQueueing)
{
    struct Case {
        const char* what;
        bool barracksAvailable;
        bool queued;
        std::vector<BuildingRequest> ordered;
    };
    const Case cases[] = {
        {"the producer can be built", true, true, {{kBarracks, 0, false}}},
        {"the producer cannot be built yet", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases run on one player, so the requests and the recorded building orders of the
        // case before must go first, or they would be counted again.
        Units().Clear();
        mBuildingRequests.clear();
        Node(kBarracksNode)->mAvailable = c.barracksAvailable ? 1 : 0;
        // With no barracks listed, the outcome hangs on whether one can be built. If so, one
        // barracks is ordered for the two soldiers and the request of 2 is kept; if not, nothing
        // is ordered and the request is dropped.
        Units().RequestUnits(kSoldier, 2, 0, 0);
        EXPECT_EQ(Units().IsStorageUnitType(kSoldier), c.queued);
        EXPECT_EQ(mBuildingRequests, c.ordered);
        EXPECT_EQ(Units().GetRequests().mTotalUnitsQueued, c.queued ? 2 : 0);
    }
    // A building the citizens raise goes to the build manager, one by one.
    Add(kCitizen);
    mBuildingRequests.clear();
    Units().RequestUnits(kHouse, 2, 0, 0);
    EXPECT_EQ(mBuildingRequests, (std::vector<BuildingRequest>{{kHouse, 1, false}, {kHouse, 1, false}}));
    EXPECT_FALSE(Units().IsStorageUnitType(kHouse));
}

TEST_F(Census, CancelWithdrawsRequestsThenQueuedItemsAndGivesBackTheirDemand)
{
    ZVComplexUnit* centre = Add(kTownCentre);
    Units().RequestUnits(kCitizen, 3, 0, 0);
    Units().RequestUnits(kSoldier, 1, 0, 0);
    EXPECT_TRUE(Units().CancelUnits(kCitizen, 2, 0, 0));
    EXPECT_EQ(Units().GetRequests().mStorageUnitTypes[0].front().mCount, 1u);
    EXPECT_EQ(Units().GetRequests().mQueuedUnitCounters.at(kCitizen), 1);
    EXPECT_EQ(mDemand[kCitizenNode], 1);
    // Town and continent must match as well as the type: the remaining request is for town 0, so
    // asking for town 5 finds nothing and leaves it in place.
    EXPECT_FALSE(Units().CancelUnits(kCitizen, 1, 5, 0)) << "another town's request is not touched";
    EXPECT_TRUE(Units().IsStorageUnitType(kCitizen));

    // Two already handed to the centre: the request goes whole, then one
    // queued item.
    mPlayer->SetResource(2, 1000);
    // These items go straight into the queue and not through RequestUnits, so they add nothing to
    // the demand, and the training count has to be set by hand below.
    centre->QueueProductionItem(kCitizenNode, false, false);
    centre->QueueProductionItem(kCitizenNode, false, false);
    Units().SetTotalUnitsInTraining(2);
    // One request and two queued items stand at this point. Cancelling 2 takes the request first
    // and then one item, which leaves one in the queue and lowers the count in training from 2 to
    // 1.
    EXPECT_TRUE(Units().CancelUnits(kCitizen, 2, 0, 0));
    EXPECT_FALSE(Units().IsStorageUnitType(kCitizen));
    EXPECT_EQ(centre->mProductionQueue.size(), 1u);
    EXPECT_EQ(Units().GetTotalUnitsInTraining(), 1);
    EXPECT_EQ(Units().GetRequests().mTotalUnitsQueued, 1) << "the soldier";
    // The demand was 1, from the request alone. Withdrawing the request makes it 0, and cancelling
    // the item, whose demand was never added here, makes it -1.
    EXPECT_EQ(mDemand[kCitizenNode], -1) << "the queued item's demand went as well";
    Units().SetTotalUnitsInTraining(0);
    // False although the last queued item is withdrawn, since that is one of the five asked for.
    // The training count already stands at 0 and is held there.
    EXPECT_FALSE(Units().CancelUnits(kCitizen, 5, 0, 0));
    EXPECT_TRUE(centre->mProductionQueue.empty());
    EXPECT_EQ(Units().GetTotalUnitsInTraining(), 0) << "never below 0";
}

TEST_F(Census, TheTrainingPassTopsCitizensUpAndHandsRequestsToTheShortestQueues)
{
    mPlayer->mBasePopulationLimit = 10;
    // Half of a limit of 10 is a target of 5 citizens. One exists, so the pass has 4 to train.
    mPlayer->GetParameters().mCitizenTargetCountPopLimitPercentage = 0.5f;
    mPlayer->SetResource(2, 10000);
    ZVComplexUnit* busy = Add(kTownCentre);
    ZVComplexUnit* idle = Add(kTownCentre);
    // One item in this queue makes the lengths differ from the start: `busy` has 1 and `idle` has
    // 0.
    busy->QueueProductionItem(kHouseNode, false, false);
    Add(kCitizen);
    EXPECT_EQ(Units().GetDesiredCitizenCount(), 5);
    EXPECT_FALSE(Units().IsInProduction(kCitizen));

    Units().Update(mTime);
    // Four more citizens wanted, handed out in turn from the shorter queue.
    EXPECT_FALSE(Units().IsStorageUnitType(kCitizen));
    // The four go to idle, busy, idle, busy. The queues run from 0 and 1 to 1 and 1, 1 and 2, 2
    // and 2, and end at 2 and 3, the house being one of the three.
    EXPECT_EQ(idle->mProductionQueue.size(), 2u);
    EXPECT_EQ(busy->mProductionQueue.size(), 3u);
    EXPECT_EQ(Units().GetTotalUnitsInTraining(), 4);
    EXPECT_EQ(Units().GetRequests().mTotalUnitsQueued, 0);
    EXPECT_EQ(Units().GetRequests().mQueuedUnitCounters.at(kCitizen), 0);
    EXPECT_TRUE(Units().IsInProduction(kCitizen));
    // They are in production now: no second top-up.
    Units().Update(mTime);
    // The citizens in production count towards the target: 1 living and 4 in training make 5, so
    // the pass asks for no more.
    EXPECT_FALSE(Units().IsStorageUnitType(kCitizen));
    EXPECT_EQ(idle->mProductionQueue.size(), 2u);

    // A trained unit's arrival ends its time in training.
    Add(kCitizen);
    EXPECT_EQ(Units().GetTotalUnitsInTraining(), 3);
}

TEST_F(Census, WithoutRoomOrMoneyTheRequestWaits)
{
    struct Case {
        const char* what;
        int32_t limit, affordable;
        uint32_t queued, left;
    };
    // Soldiers take two places each.
    const Case cases[] = {
        {"room and money for all", 10, 100, 3, 0},
        {"money for one at a time", 10, 1, 1, 2},
        {"room for one soldier only", 3, 100, 1, 2},
        {"room for none", 1, 100, 0, 3},
        {"no money", 10, 0, 0, 3},
    };
    ZVComplexUnit* barracks = Add(kBarracks);
    mPlayer->SetResource(2, 10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clear drops the barracks from the census along with the requests, so the lists must be
        // rebuilt before Update, which needs a listed producer to hand the soldiers to.
        Units().Clear();
        Units().RebuildUnitLists();
        // The queue belongs to the building and not to the census, so Clear leaves it and it has
        // to be emptied separately.
        barracks->mProductionQueue.clear();
        // Three soldiers need 6 places. A limit of 10 holds them, a limit of 3 holds one because a
        // second would need 4, and a limit of 1 holds none.
        mPlayer->mBasePopulationLimit = c.limit;
        mAffordable = c.affordable;
        Units().SetCanSpendForCitizenMaintenance(false);
        Units().RequestUnits(kSoldier, 3, 0, 0);
        Units().Update(mTime);
        EXPECT_EQ(barracks->mProductionQueue.size(), c.queued);
        const auto& list = Units().GetRequests().mStorageUnitTypes[0];
        // A request handed over in full is erased, so an empty list reads as 0 left. What is
        // queued and what is left add up to the 3 asked for in each case.
        EXPECT_EQ(list.empty() ? 0u : list.front().mCount, c.left);
        EXPECT_EQ(Units().GetTotalUnitsInTraining(), int32_t(c.queued));
    }
}

TEST_F(Census, ForEachUnitShowsListsThenRequestsThenWhatBuildingsProduce)
{
    Add(kCitizen);
    Add(kCitizen);
    ZVComplexUnit* centre = Add(kTownCentre);
    Units().RequestUnits(kCitizen, 3, 0, 0);
    // The item in work is held apart from the queue behind it, and the census must show both, so a
    // citizen is put in each.
    centre->mProductionItemId = kCitizenNode;
    centre->mProductionQueue.push_back(ZVProductionItem{uint32_t(kCitizenNode), {}});
    centre->mProductionQueue.push_back(ZVProductionItem{uint32_t(kSoldierNode), {}});
    centre->mProductionQueue.push_back(ZVProductionItem{99999u, {}}); // no such item: not shown

    ZVCPUGatherCitizenUnitsCount both(mPlayer.get(), true, true);
    Units().ForEachUnit(both);
    EXPECT_EQ(both.mUnitCount, 2);
    EXPECT_EQ(both.mPendingCount, 3 + 2) << "the request, the current item and one queued citizen";

    // The soldier in the centre's queue is the one found: none is listed and none is requested.
    ZVCPUGatherSpecialUnitsCount soldiers(mPlayer.get(), false, true, kSoldier, 0);
    Units().ForEachUnit(soldiers);
    EXPECT_EQ(soldiers.GetTotal(), 1);

    ZVCPUGatherUnitsOfTypeAndTownAndContinent where(kCitizen);
    Units().RequestUnits(kCitizen, 1, 0, 0);
    // The second request merged into the first, which keeps town 0, so the town is written
    // directly to give the request a place the producing building doesn't share.
    Units().GetRequests().mStorageUnitTypes[0].front().mTownID = 4;
    Units().ForEachUnit(where);
    // The visitor keeps the place of the last match. It meets the request with town 4 first and
    // then the producing centre, whose town 0 replaces it.
    EXPECT_EQ(where.mTownID, 0u) << "the producing building comes after the requests";
    // With the centre producing nothing, the request is the last match and its town 4 stands.
    centre->mProductionItemId = kzvNoProduction;
    centre->mProductionQueue.clear();
    ZVCPUGatherUnitsOfTypeAndTownAndContinent requested(kCitizen);
    Units().ForEachUnit(requested);
    EXPECT_EQ(requested.mTownID, 4u);
}

TEST_F(Census, AvailableCitizensAndReassignableBuilders)
{
    ZVComplexUnit* free = Add(kCitizen);
    ZVComplexUnit* dead = Add(kCitizen);
    ZVComplexUnit* held = Add(kCitizen);
    ZVComplexUnit* away = Add(kCitizen);
    // Each of the three other citizens fails for one reason alone, being dead, held or off the
    // map, so a lost check would let exactly that one through.
    dead->mHitPoints = 0;
    held->mHeld = 1;
    away->SetTilePosition(-10000, -10000);
    std::vector<ZVComplexUnit*> available;
    Units().GetAvailableCitizens(available);
    EXPECT_EQ(available, std::vector<ZVComplexUnit*>{free});
    EXPECT_EQ(Units().FindReassignableBuilder(), nullptr) << "nobody is building";

    ZVComplexUnit* site = Add(kHouse);
    ZVComplexUnit* unfinished = nullptr;
    // A house from Add counts as finished, so there is nothing to find until its construction flag
    // is cleared.
    EXPECT_FALSE(Units().FindUnfinishedUnit(kHouse, unfinished));
    site->mConstructionComplete = 0;
    EXPECT_TRUE(Units().FindUnfinishedUnit(kHouse, unfinished));
    EXPECT_EQ(unfinished, site);
}

TEST_F(Census, RequestsSurviveASaveAndBadRecordsAreRefusedOrTrimmed)
{
    Add(kTownCentre);
    Units().RequestUnits(kCitizen, 3, 7, 2);
    Units().RequestUnits(kSoldier, 1, 0, 0);
    Units().SetCanSpendForCitizenMaintenance(false);
    std::vector<uint8_t> bytes = Saved(Units().GetRequests());

    ZVCPUnitManager::Requests loaded;
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    ZVCPUnitManager::VisitRequests(reader, loaded);
    ASSERT_EQ(reader.Result(), 0);
    // Saving the loaded requests again and comparing the bytes covers whatever the record holds,
    // without naming the fields one by one.
    EXPECT_EQ(Saved(loaded), bytes);
    EXPECT_EQ(loaded.mCanSpendForCitizenMaintenance, 0);

    // Every cut refuses.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // A fresh target for each length, so nothing read from one cut can carry over to the next.
        // Length 0, an empty record, must be refused too.
        ZVCPUnitManager::Requests partial;
        ZVArchive r = ZVArchive::Reader(bytes.data(), cut);
        ZVCPUnitManager::VisitRequests(r, partial);
        EXPECT_EQ(r.Result(), 9) << cut;
    }

    // A request of a type without a node, or of 300 units or more, is dropped.
    ZVCPUnitManager::Requests odd = Units().GetRequests();
    // Written straight into the lists because RequestUnits would merge or refuse such entries. The
    // save keeps them; it is the reading that sorts them out.
    odd.mStorageUnitTypes[0].push_back({kFishing, 1, 0, 0});
    odd.mStorageUnitTypes[0].push_back({kSoldier, 300, 0, 0});
    odd.mStorageUnitTypes[1].push_back({5000, 1, 0, 0});
    bytes = Saved(odd);
    ZVArchive trimmed = ZVArchive::Reader(bytes.data(), bytes.size());
    ZVCPUnitManager::VisitRequests(trimmed, loaded);
    ASSERT_EQ(trimmed.Result(), 0);
    // The citizen and soldier requests remain. `loaded` already held these two from the first
    // read, so a size of 2 also shows that reading replaces the old requests and does not add to
    // them.
    EXPECT_EQ(loaded.mStorageUnitTypes[0].size(), 2u);
    EXPECT_TRUE(loaded.mStorageUnitTypes[1].empty());

    // A count no record can hold refuses before anything is made.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F};
    ZVArchive big = ZVArchive::Reader(huge.data(), huge.size());
    ZVCPUnitManager::VisitRequests(big, loaded);
    EXPECT_EQ(big.Result(), 9);
}

TEST_F(Census, DumpAndChecksumFollowTheState)
{
    ZVComplexUnit* citizen = Add(kCitizen);
    Add(kTownCentre);
    Units().RequestUnits(kCitizen, 2, 3, 1);
    // The text is compared whole, so the spacing and the order count: listed units by type, then
    // the requests of each epoch list, the counters, the totals and the spending flag.
    const std::string expected =
        "OUT OF SYNCH DUMP:  Units - Object Type:        32\n"
        "OUT OF SYNCH DUMP:  Units - Unit ID:        " + std::to_string(citizen->GetID()) + "\n"
        "OUT OF SYNCH DUMP:  Units - Object Type:        40\n"
        "OUT OF SYNCH DUMP:  Units - Unit ID:        " + std::to_string(Units().GetUnits(kTownCentre)->front()->GetID()) + "\n"
        "OUT OF SYNCH DUMP:  Storage Unit Type Loop 0 Object Type:        32\n"
        "OUT OF SYNCH DUMP:  Storage Unit Type Loop 0 Count:        2\n"
        "OUT OF SYNCH DUMP:  Storage Unit Type Loop 0 Town ID:        3\n"
        "OUT OF SYNCH DUMP:  Storage Unit Type Loop 0 Continent ID:        1\n"
        "OUT OF SYNCH DUMP:  Queued Unit Counter: Object Type 32 Value 2\n"
        "OUT OF SYNCH DUMP:  Total Units Queued: 2\n"
        "OUT OF SYNCH DUMP:  Total Units In Training:  0\n"
        "OUT OF SYNCH DUMP:  Can Spend For Citizen Maintenance: 1\n";
    EXPECT_EQ(Dump(Units()), expected);

    auto sum = [this] {
        // A new checksum object for each call, as one used again would carry the earlier sum along
        // and differ without any change of state.
        ESChecksum checksum(true);
        mPlayer->GetChecksum(checksum);
        return checksum.GetTotalChecksum();
    };
    const auto before = sum();
    EXPECT_EQ(sum(), before);
    Units().SetTotalUnitsInTraining(1);
    EXPECT_NE(sum(), before) << "units in training are summed";
    // Put back to 0 so that the new request is the sole difference from the state `before` was
    // taken in.
    Units().SetTotalUnitsInTraining(0);
    Units().RequestUnits(kCitizen, 1, 0, 0);
    EXPECT_NE(sum(), before);
}

TEST_F(Census, TheComputerPlayersRecordHoldsTheRequestsFromTheirVersionOn)
{
    Add(kTownCentre);
    Units().RequestUnits(kCitizen, 3, 7, 2);
    const std::vector<uint8_t> current = SavePlayer(kzvComputerPlayerCensusMinor);
    const std::vector<uint8_t> older = SavePlayer(kzvComputerPlayerCensusMinor - 1);
    // The newer version adds the requests and nothing else, so the two records differ in length by
    // exactly the saved requests.
    EXPECT_EQ(current.size() - older.size(), Saved(Units().GetRequests()).size());

    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        size_t cut; // bytes left off the end
        uint32_t minor;
        long result;
        bool requestsBack;
    };
    const Case cases[] = {
        {"the current record", &current, 0, kzvComputerPlayerCensusMinor, 0, true},
        {"an older record: no requests", &older, 0, kzvComputerPlayerCensusMinor - 1, 0, false},
        {"a record cut in its requests", &current, 3, kzvComputerPlayerCensusMinor, kzvArchiveBadData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player for each case, so that a request found after loading can only have come
        // from the record. The cut record must leave none behind, not even a part of them.
        auto loaded = std::make_unique<ZVComputerPlayer>(UWideString("cp"), 2);
        loaded->Initialise(mTemplate);
        EXPECT_EQ(LoadPlayer(*loaded, *c.bytes, c.bytes->size() - c.cut, c.minor), c.result);
        EXPECT_EQ(loaded->GetUnitManager().IsStorageUnitType(kCitizen), c.requestsBack);
        EXPECT_EQ(loaded->GetUnitManager().GetRequests().mTotalUnitsQueued, c.requestsBack ? 3 : 0);
    }
}

TEST_F(Census, ALostProducerAsksForItsOrdersAgainUnlessAPersonTakesThePlayerOver)
{
    mPlayer->SetResource(2, 10000);
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "taken over" : "lost");
        // Lets go of the centres and requests of the first round; otherwise they would be in the
        // counts of the second.
        Units().Clear();
        ZVComplexUnit* centre = Add(kTownCentre);
        centre->QueueProductionItem(kCitizenNode, false, false);
        centre->QueueProductionItem(kCitizenNode, false, false);
        Add(kTownCentre); // the other centre takes the requests
        // The flag is global, so it is set just for the departure and put back at once, before
        // anything else can see it.
        gWorld.mReplacingPlayer = replacing ? 1 : 0;
        mPlayer->OnUnitDeparted(*centre, 1, 0, 0xFFFFFFFFu);
        gWorld.mReplacingPlayer = 0;
        EXPECT_EQ(Units().IsStorageUnitType(kCitizen), !replacing);
        EXPECT_EQ(Units().GetUnitCount(kTownCentre), replacing ? 0u : 1u) << "a taken-over census lets go of all";
        if (!replacing) {
            // The two citizens queued in the lost centre come back as one request for 2.
            EXPECT_EQ(Units().GetRequests().mStorageUnitTypes[0].front().mCount, 2u);
        }
    }
}

// While an epoch advance waits for its price, ordinary training leaves that
// price in stock: else each unit trained takes the food as it comes in and
// the advance is never paid. The reserve holds only while the advance is
// under way and waiting; what lies above it may still be spent.
TEST_F(Census, WhileAnEpochAdvanceWaitsForItsPriceTrainingLeavesItInStock)
{
    // The price is changed on a copy that then takes the place of the node's data, so other
    // holders of the shared data keep the old price.
    auto advance = std::make_shared<ZVTechTreeNodeData>(Node(kAdvanceNode)->Data());
    advance->mCosts[2] = 400;
    Node(kAdvanceNode)->mData = advance;
    ZVComplexUnit* barracks = Add(kBarracks);
    mPlayer->mBasePopulationLimit = 20;
    struct Case {
        const char* what;
        bool underWay, waiting;
        int32_t food;
        uint32_t queued;
    };
    // Soldiers cost 60 food each; three are asked for.
    const Case cases[] = {
        {"no advance under way", false, true, 420, 3},
        {"under way, its request gone (taken or dropped)", true, false, 420, 3},
        {"waiting, food for the advance only", true, true, 420, 0},
        {"waiting, food for it and one soldier more", true, true, 460, 1},
        {"waiting, food for it and all three", true, true, 580, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Units().Clear();
        Units().RebuildUnitLists();
        mPlayer->GetResearchManager().Clear();
        if (c.waiting) mPlayer->GetResearchManager().RequestResearch(kAdvanceNode);
        // Checks the setup: under way and waiting are held by different managers, and the reserve
        // applies when both are true.
        ASSERT_EQ(mPlayer->GetResearchManager().GetWaitingEpochAdvance(), c.waiting ? kAdvanceNode : 0);
        mPlayer->GetCivilizationManager().SetMeetingResourceRequirements(c.underWay);
        barracks->mProductionQueue.clear();
        // With the reserve of 400 in force, 420 leaves 20 to spend, too little for a soldier at
        // 60; 460 leaves 60 for one, and 580 leaves 180 for three. Without the reserve, 420 pays
        // for all three.
        mPlayer->SetResource(2, c.food);
        Units().SetCanSpendForCitizenMaintenance(false);
        Units().RequestUnits(kSoldier, 3, 0, 0);
        Units().Update(mTime);
        EXPECT_EQ(barracks->mProductionQueue.size(), c.queued);
        if (c.underWay && c.waiting) {
            EXPECT_GE(mPlayer->GetResource(2), 400);
        }
    }
}
