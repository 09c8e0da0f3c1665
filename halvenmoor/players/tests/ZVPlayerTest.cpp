#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "corvane/util/ESChecksum.h"
#include "corvane/util/U2DSparseArrayPointContainer.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "tools/datakit/DKKit.h"

using namespace techtest;

namespace {

// Epoch 0: A 1005 (200 food, 1 s), B 1010 (200 food, 1 s; A or its twin
// 1011 suffices, so it may wait in the queue behind A), C 1020 (needs B,
// the same way), a unit 1030 (population cost 1).
std::vector<ZVTechEpoch> QueueEpochs()
{
    auto epochs = Epochs();
    ZVTechRecord a = Tech(1005);
    ZVTechRecord b = Tech(1010, 0, {1005, 1011});
    ZVTechRecord c = Tech(1020, 0, {1010, 1011});
    for (ZVTechRecord* r : {&a, &b, &c}) {
        r->SetInt(140, 200);
        r->SetInt(144, 1000);
    }
    b.mBlock[264] = c.mBlock[264] = 1;
    ZVTechRecord unit = Tech(1030);
    unit.mBlock[172] = 1;
    unit.SetInt(164, 30);
    unit.SetInt(140, 10);
    // 1060 and 1070 need each other (damaged data).
    epochs[0].mNodes = {a, b, c, unit, Tech(1011), Tech(1060, 0, {1070}), Tech(1070, 0, {1060})};
    DeriveDependents(epochs);
    return epochs;
}

struct PlayerTest : ::testing::Test {
    Services mServices;
    ZVTechTree mTemplate;
    std::unique_ptr<ZVPlayer> mPlayer;
    void SetUp() override
    {
        ASSERT_EQ(mTemplate.LoadDatabase(QueueEpochs()), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        mPlayer = std::make_unique<ZVPlayer>("one", 1);
        mPlayer->Initialise(mTemplate);
        mPlayer->mTechTree->SetEpochRange(0, 13);
        mPlayer->mTechTree->Initialise(false, true, true, false);
        mPlayer->SetResource(2, 500);
    }
    bool Researched(int32_t id) { return mPlayer->mTechTree->GetNode(id)->mResearched != 0; }
};

TEST_F(PlayerTest, QueuedResearchFinishesInOrderAndIsPaidExactly)
{
    ASSERT_TRUE(mPlayer->QueueResearch(1005));
    ASSERT_TRUE(mPlayer->QueueResearch(1010));
    EXPECT_FALSE(mPlayer->QueueResearch(1005)); // already queued: its may-queue mark is clear
    EXPECT_EQ(mPlayer->GetResource(2), 100);
    EXPECT_FALSE(mPlayer->QueueResearch(1020)); // 100 food left
    EXPECT_EQ(mPlayer->GetResource(2), 100);
    int32_t done = 0, total = 0;
    ASSERT_TRUE(mPlayer->GetResearchTimes(1010, done, total));
    EXPECT_EQ(total, 1000);
    for (int tick = 1; tick <= 20; ++tick) {
        mPlayer->Update();
        EXPECT_EQ(Researched(1005), tick >= 10) << tick;
        EXPECT_EQ(Researched(1010), tick >= 20) << tick;
    }
    EXPECT_TRUE(mPlayer->mResearchQueue.empty());
    EXPECT_EQ(mPlayer->GetResource(2), 100);
    EXPECT_EQ(mPlayer->mStatistics.GetStatistic(kzvStatTechnologiesResearched), 3u); // epoch 0 too
}

TEST_F(PlayerTest, RemovingResearchRefundsItAndDropsWhatNeedsIt)
{
    ASSERT_TRUE(mPlayer->QueueResearch(1005));
    ASSERT_TRUE(mPlayer->QueueResearch(1010));
    mPlayer->RemoveResearchAndReorder(1005);
    EXPECT_TRUE(mPlayer->mResearchQueue.empty());
    EXPECT_EQ(mPlayer->GetResource(2), 500);
    EXPECT_EQ(mPlayer->mTechTree->GetNode(1005)->mMayQueue, 1);
    EXPECT_EQ(mPlayer->mTechTree->GetNode(1010)->mMayQueue, 1);
    mPlayer->RemoveResearch(4242); // not queued: nothing
    EXPECT_EQ(mPlayer->GetResource(2), 500);
}

TEST_F(PlayerTest, TheQueueIsOrderedByPrerequisites)
{
    mPlayer->mResearchQueue = {{1, 1020}, {1, 1005}, {1, 1010}};
    mPlayer->OrderResearchQueue();
    std::vector<int32_t> ids;
    for (const ZVPResearchNode& entry : mPlayer->mResearchQueue) ids.push_back(entry.mTechID);
    EXPECT_EQ(ids, (std::vector<int32_t>{1005, 1010, 1020}));
    // Entries that require each other end the sort instead of moving for ever.
    mPlayer->mResearchQueue = {{1, 1060}, {1, 1070}, {1, 1005}};
    mPlayer->OrderResearchQueue();
    EXPECT_EQ(mPlayer->mResearchQueue.size(), 3u);
}

TEST_F(PlayerTest, ChecksumAndCountedItems)
{
    mPlayer->mResources = {0, 0, 100, 50, 0, 0, 0};
    mPlayer->mPopulation = 12;
    ESChecksum checksum(true);
    mPlayer->GetChecksum(checksum);
    ASSERT_FALSE(checksum.GetEntries().empty());
    EXPECT_EQ(checksum.GetEntries().back().GetChecksum(), 162u);
    mPlayer->AddCountedItem(1005);
    mPlayer->AddCountedItem(1005);
    ASSERT_EQ(mPlayer->mCountedItems.size(), 1u);
    EXPECT_EQ(mPlayer->mCountedItems[0].mCount, 1u);
    mPlayer->AddCountedItem(1005);
    for (int use = 0; use < 2; ++use) {
        mPlayer->DecrementCountedItem(1005);
        EXPECT_EQ(mPlayer->mCountedItems.size(), 1u);
    }
    mPlayer->DecrementCountedItem(1005);
    EXPECT_TRUE(mPlayer->mCountedItems.empty());
}

// --- the sample data ------------------------------------------------------

struct SampleTree : ::testing::Test {
    Services mServices;
    ZVTechTree mTemplate;
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        DKFiles files;
        std::string error;
        ASSERT_TRUE(DKBuildFiles(std::string(source) + "/data", files, error)) << error;
        std::vector<ZVTechEpoch> epochs;
        std::vector<ZVEvent> events;
        std::vector<ZVEffectRecord> effects;
        ASSERT_EQ(ZVParseTechTree(files.at("db\\dbtechtree.dat"), epochs, error, "tree"), 0) << error;
        ASSERT_EQ(ZVParseEvents(files.at("db\\dbevents.dat"), events, error, "events"), 0) << error;
        ASSERT_EQ(ZVParseEffects(files.at("db\\dbeffects.dat"), effects, error, "effects"), 0) << error;
        gTechTables.SetEffectTables(events, effects);
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        ZVSetTechTreeTemplate(&mTemplate);
    }
    void TearDown() override { gTechTables.Clear(); }
};

// One machine's players, started at epoch 5 with plenty to spend.
struct Machine {
    std::vector<std::unique_ptr<ZVPlayer>> mPlayers;
    Machine(const ZVTechTree& source)
    {
        for (uint32_t n = 1; n <= 2; ++n) {
            auto player = std::make_unique<ZVPlayer>(n == 1 ? "one" : "two", n);
            player->Initialise(source);
            player->mTechTree->mCivilisation = int32_t(n);
            player->mTechTree->SetEpochRange(5, 13);
            player->mTechTree->Initialise(false, true, true, false);
            for (int32_t r = 2; r <= 6; ++r) player->SetStartingResource(r, 5000);
            mPlayers.push_back(std::move(player));
        }
    }
    uint32_t Checksum()
    {
        ESChecksum checksum(false);
        for (auto& player : mPlayers) player->GetChecksum(checksum);
        return uint32_t(checksum.GetTotalChecksum());
    }
};

TEST_F(SampleTree, TwoMachinesTakeTwoPlayersFromEpochFiveToEightAlike)
{
    Machine first(mTemplate), second(mTemplate);
    // The orders of both players, by tick: advances, a building the second
    // advance needs and some technologies.
    const std::map<int, std::vector<std::pair<uint32_t, int32_t>>> orders = {
        {1, {{1, 6190}, {2, 6111}, {2, 6150}}},
        {2, {{2, 6190}, {1, 6111}}},
        {700, {{1, 7190}, {2, 7150}, {2, 7190}}},
        {1600, {{1, 8190}, {2, 8190}}},
        {2300, {{1, 9150}}},
    };
    for (int tick = 1; tick <= 2800; ++tick) {
        for (Machine* machine : {&first, &second}) {
            const auto found = orders.find(tick);
            if (found != orders.end()) {
                for (const auto& [number, id] : found->second)
                    EXPECT_TRUE(machine->mPlayers[number - 1]->QueueResearch(id)) << tick << " " << id;
            }
            for (auto& player : machine->mPlayers) player->Update();
        }
        ASSERT_EQ(first.Checksum(), second.Checksum()) << tick;
    }
    for (auto& player : first.mPlayers) {
        EXPECT_EQ(player->mTechTree->mCurrentEpoch, 8) << player->GetPlayerNumber();
        EXPECT_EQ(player->mStatistics.GetStatistic(kzvStatEpoch), 8u);
        EXPECT_TRUE(player->mResearchQueue.empty());
    }
    // Advances 400 + 600 + 800 food, the improvements and units as priced.
    EXPECT_EQ(first.mPlayers[0]->GetResource(2), 5000 - 400 - 600 - 800 - 200);
    EXPECT_EQ(first.mPlayers[1]->GetResource(3), 5000 - 125 - 50 - 150);
    EXPECT_TRUE(first.mPlayers[0]->mTechTree->GetNode(9150)->mResearched);
    EXPECT_FALSE(first.mPlayers[1]->mTechTree->GetNode(9150)->mResearched);
    // The same value from every compiler and machine (GCC and Clang builds
    // agree on it). The players' values saved from 2.33 weigh in by name:
    // each player adds its default behaviour 9, the bits of mRateC 1.0 and
    // its special-unit limit 1 to the 5761923 of the tree (the sample's with
    // the seer's abilities, one a power of the calamity table, the shrine's
    // seer, the town bell's two commands, the tower reinforcement, the
    // captain's war cry, noble charge, rally and shared spirit, the walls
    // and gates of the later epochs, and the repair, garrison, unload, rally
    // point, heal and convert commands) and resources.
    EXPECT_EQ(first.Checksum(), 5761923u + 2u * (9u + 0x3F800000u + 1u));
}

TEST_F(SampleTree, ARebuiltTreeKeepsItsStateUnlessItKeepsTheTemplates)
{
    Machine machine(mTemplate);
    ZVPlayer& one = *machine.mPlayers[0];
    ASSERT_TRUE(one.QueueResearch(6190));
    ASSERT_TRUE(one.QueueResearch(6111));
    for (int tick = 0; tick < 800 && !one.mResearchQueue.empty(); ++tick) one.Update();
    ASSERT_TRUE(one.mResearchQueue.empty());
    ASSERT_EQ(one.mTechTree->mCurrentEpoch, 6);
    ASSERT_TRUE(one.mTechTree->GetNode(6111)->mResearched);
    one.mTechTree->SetEpochRange(5, 12);
    const ZVTechTree* before = one.mTechTree.get();

    one.RebuildTechTree(0);
    ZVTechTree& rebuilt = *one.mTechTree;
    EXPECT_EQ(&rebuilt, before); // rebuilt in place
    EXPECT_EQ(rebuilt.mCivilisation, 1);
    EXPECT_EQ(rebuilt.mStartEpoch, 5);
    EXPECT_EQ(rebuilt.mEndEpoch, 12);
    EXPECT_EQ(rebuilt.mCurrentEpoch, 6);
    EXPECT_TRUE(rebuilt.GetNode(6111)->mResearched);
    EXPECT_TRUE(rebuilt.GetNode(6190)->mResearched);
    EXPECT_EQ(rebuilt.GetPlayerNumber(), 1u);

    // Keeping the template's states: nothing researched past the start.
    one.RebuildTechTree(1);
    EXPECT_EQ(one.mTechTree->mCivilisation, 1);
    EXPECT_EQ(one.mTechTree->mStartEpoch, 5);
    EXPECT_EQ(one.mTechTree->mEndEpoch, 12);
    EXPECT_FALSE(one.mTechTree->GetNode(6111)->mResearched);
    // And the player goes on researching.
    EXPECT_TRUE(one.QueueResearch(6111));
}

TEST_F(SampleTree, SampleNodesCarryTheirPrices)
{
    PlayerTree player(mTemplate);
    player.mTree.SetEpochRange(5, 13);
    player.mTree.Initialise(false, true, true, false);
    const std::tuple<int32_t, int32_t, int32_t> prices[] = {
        {6101, 2, 50}, {6102, 3, 20}, {6104, 5, 40}, {6116, 4, 100}, {6190, 2, 400}, {6190, 5, 100}};
    for (const auto& [id, resource, cost] : prices) {
        const ZVTechTreeNode* node = player.mTree.GetNode(id);
        ASSERT_NE(node, nullptr) << id;
        EXPECT_EQ(node->GetCost(resource, 0, 1.0f), cost) << id;
    }
    EXPECT_TRUE(player.mTree.GetNode(6101)->CanResearch());
    EXPECT_FALSE(player.mTree.GetNode(7101)->CanResearch());
    EXPECT_EQ(player.mTree.GetNode(6101)->GetResearchTime(), 12000);
}

} // namespace

namespace {

TEST(Shuffle, EqualsAnInsideOutFisherYatesOnTheSameDraws)
{
    URandom generator(12345);
    std::vector<int32_t> draws;
    auto draw = [&](int32_t low, int32_t high) {
        const int32_t v = int32_t(U2DSparseArrayPointContainerListHeader::GetRandomIntegerBetween(generator, low, high));
        draws.push_back(v);
        return v;
    };
    std::vector<int32_t> source(40);
    for (size_t i = 0; i < source.size(); ++i) source[i] = int32_t(100 + i);
    std::vector<int32_t> shuffled = source;
    ZVShuffle(shuffled, draw);
    ASSERT_EQ(draws.size(), source.size() - 1);
    // The inside-out form builds the same permutation from the same draws.
    std::vector<int32_t> expected(source.size());
    expected[0] = source[0];
    for (size_t i = 1; i < source.size(); ++i) {
        const size_t j = size_t(draws[i - 1]);
        ASSERT_LE(j, i);
        expected[i] = expected[j];
        expected[j] = source[i];
    }
    EXPECT_EQ(shuffled, expected);
    EXPECT_NE(shuffled, source);
}

TEST_F(PlayerTest, GrantsHandOutTheShuffledListAndStopWithoutABuilding)
{
    uint32_t time = 0;
    gPlayerServices.mGameTime = [&time] { return time; };
    int32_t draws = 0;
    gPlayerServices.mRandomBetween = [&draws](int32_t, int32_t high) {
        ++draws;
        return high; // no swap: the list keeps its order
    };
    mPlayer->mGrantTechnologies = {1005, 1010, 1020};
    mPlayer->mGrantPeriod = 1000;
    mPlayer->mNextGrantTime = 0;
    // The three nodes are one kind of item: each grant is one more use.
    auto uses = [this] {
        uint32_t n = 0;
        for (const ZVPOneTimeUseTech& item : mPlayer->mCountedItems) n += item.mCount + 1;
        return n;
    };
    mPlayer->Update(); // the first grant hands out all three
    EXPECT_EQ(uses(), 3u);
    EXPECT_EQ(mPlayer->mNextGrantTime, 1000);
    EXPECT_EQ(draws, 2);
    time = 1000;
    mPlayer->Update(); // then one each period, from the back
    EXPECT_EQ(uses(), 4u);
    EXPECT_EQ(mPlayer->mPendingGrants, (std::vector<int32_t>{1005, 1010}));
    time = 1500;
    mPlayer->Update();
    EXPECT_EQ(mPlayer->mPendingGrants.size(), 2u);
    // An empty grant list stops the grants instead of taking from nothing.
    mPlayer->mGrantTechnologies.clear();
    mPlayer->mPendingGrants.clear();
    time = 2000;
    mPlayer->Update();
    EXPECT_EQ(mPlayer->mNextGrantTime, -1);
}

TEST_F(PlayerTest, MessagesExpireOldestFirst)
{
    gPlayerServices.mTickLength = [] { return 4000.0f; };
    mPlayer->AddOnScreenMessage("old", 0, 3000.0f);
    mPlayer->AddOnScreenMessage("new", 0, 9000.0f);
    mPlayer->Update();
    ASSERT_EQ(mPlayer->mTimedMessages.size(), 1u);
    EXPECT_EQ(std::string(mPlayer->mTimedMessages.front().mText), "new");
    EXPECT_EQ(mPlayer->mMessageHistory.size(), 2u);
    mPlayer->Update();
    mPlayer->Update();
    EXPECT_TRUE(mPlayer->mTimedMessages.empty());
    EXPECT_TRUE(mPlayer->mMessageHistory.empty());
}

} // namespace

#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

TEST_F(PlayerTest, CivilisationSpecificClassesFollowTheTree)
{
    // Classes 40, 41, 42 stand for 1005 (available), 1020 (not) and 1011;
    // class 43 is not in the class table.
    std::vector<ZVTableRecord> records;
    const std::pair<int32_t, int32_t> classes[] = {{40, 1020}, {41, 4242}, {42, 1005}};
    for (const auto& [id, tech] : classes) {
        records.push_back(MakeClassRecord(id, 5, "c" + std::to_string(id)));
        records.back().SetInt(900, tech);
    }
    std::vector<const ZVTableRecord*> pointers;
    for (const ZVTableRecord& r : records) pointers.push_back(&r);
    ASSERT_EQ(ZVLoadUnitClassesFrom(pointers, FixtureSources()), 3u);
    gPlayerServices.mUnitSetMembers = [](int32_t set) {
        if (set == 7) return std::vector<int32_t>{40, 41, 42, 43};
        if (set == 8) return std::vector<int32_t>{40, 43};
        return std::vector<int32_t>{};
    };
    gPlayerServices.mCivDefine = [](uint32_t define, int32_t civ, int32_t& set, int32_t& fixed) {
        if (civ != 4) return false;
        const std::map<uint32_t, std::pair<int32_t, int32_t>> defines = {
            {0, {7, -1}}, {3, {8, -1}}, {5, {0, 77}}, {6, {0, -1}}};
        const auto found = defines.find(define);
        if (found == defines.end()) return false;
        set = found->second.first;
        fixed = found->second.second;
        return true;
    };
    mPlayer->mTechTree->mCivilisation = 4;
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, 42},   // the first class of the set whose node may be researched
        {3, 41},   // none may: the built-in default
        {5, 77},   // a fixed class
        {6, 34},   // a negative fixed class: the default
        {2, 827},  // no entry
        {1, 0},    {17, 0}, {28, 37}, {29, 0}};
    for (const auto& [define, expected] : cases) EXPECT_EQ(mPlayer->GetCivSpecificUnitClassID(define), expected) << define;
    ZVReleaseUnitClasses();
}

} // namespace

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"

namespace {

// One joining machine: its client, its simulation queue and its players.
// The simulation runs a physics tick's inputs (research orders of the
// sending slot's player), then updates every player once per tick.
class JoiningMachine : public ZVClientGame {
public:
    JoiningMachine(const ZVTechTree& source, uint8_t slot) : mPlayers(source), mClient(*this)
    {
        mClient.SetMySendToSlot(slot);
        mClient.SetAssignedSlot(slot);
    }
    ~JoiningMachine() override
    {
        for (NEMessage* m : mQueue) m->Dereference();
    }
    void AppendToQueue(NEMessage* message) override { mQueue.push_back(message); }
    // The simulation thread's turn: the queued ticks, each with its inputs.
    void RunQueue()
    {
        size_t i = 0;
        while (i < mQueue.size()) {
            auto* physics = dynamic_cast<NEMPhysicsTick*>(mQueue[i]);
            ASSERT_NE(physics, nullptr);
            const uint32_t inputs = physics->GetNumberOfPlayerInputs();
            for (uint32_t k = 0; k < inputs; ++k) {
                auto* order = dynamic_cast<ZVMResearchTechnology*>(mQueue[i + 1 + k]);
                ASSERT_NE(order, nullptr);
                const uint8_t from = order->GetOriginatingSlot();
                if (from >= 1 && from <= mPlayers.mPlayers.size())
                    mPlayers.mPlayers[from - 1]->QueueResearch(int32_t(order->mItemID));
            }
            for (uint8_t t = 0; t < physics->GetPhysicsTicksToPerform(); ++t) {
                for (auto& player : mPlayers.mPlayers) player->Update();
                mChecksums.push_back(mPlayers.Checksum());
            }
            i += 1 + inputs;
        }
        for (NEMessage* m : mQueue) m->Dereference();
        mQueue.clear();
    }
    Machine mPlayers;
    ZVClient mClient;
    std::vector<NEMessage*> mQueue;
    std::vector<uint32_t> mChecksums;
};

TEST_F(SampleTree, TwoClientsTakeTwoPlayersFromEpochFiveToEightWithEqualChecksums)
{
    NEMemoryNetwork network;
    long activation = -1;
    NEMemoryNetwork::CreateProtocol(activation);
    NEMessage::RegisterKnownMessages();
    ZVMessage::RegisterGameMessages();
    {
        JoiningMachine first(mTemplate, 1), second(mTemplate, 2);
        const std::map<uint32_t, std::vector<std::pair<uint8_t, int32_t>>> orders = {
            {1, {{1, 6190}, {2, 6111}, {2, 6150}}}, {2, {{2, 6190}, {1, 6111}}},
            {140, {{1, 7190}, {2, 7150}, {2, 7190}}}, {320, {{1, 8190}, {2, 8190}}}, {460, {{1, 9150}}}};
        // The host's ticks: five physics ticks each, the research orders of
        // the two players for all slots; every machine gets its own copy off
        // the wire.
        for (uint32_t ct = 1; ct <= 560; ++ct) {
            NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(ct, 5, 10, false, false));
            const auto found = orders.find(ct);
            if (found != orders.end())
                for (const auto& [slot, id] : found->second) {
                    auto* order = new ZVMResearchTechnology(0, uint32_t(id));
                    order->SetForSpecificSlot(255);
                    order->SetOriginatingSlot(slot);
                    ASSERT_EQ(tick->AddPlayerInput(order), 0);
                }
            unsigned char* bytes = nullptr;
            uint32_t size = 0;
            tick->ExportMessage(bytes, size);
            ASSERT_NE(bytes, nullptr);
            for (JoiningMachine* machine : {&first, &second}) {
                NEMessage* copy = NEMessage::ConvertMemoryToMessage(bytes, size);
                ASSERT_NE(copy, nullptr) << ct;
                machine->mClient.ProcessReceivedMessage(copy);
                copy->Dereference();
                machine->RunQueue();
            }
            delete[] bytes;
        }
        ASSERT_EQ(first.mChecksums.size(), 2800u);
        EXPECT_EQ(first.mChecksums, second.mChecksums);
        for (auto& player : first.mPlayers.mPlayers) EXPECT_EQ(player->mTechTree->mCurrentEpoch, 8);
        EXPECT_EQ(first.mClient.GetCurrentPhysicsTick(), 2800u);
    }
    NEDeleteAllProtocols();
}

} // namespace

#include "halvenmoor/world/ZVWorld.h"

namespace {

TEST_F(PlayerTest, EffectsWithoutAPlayerFindItInTheWorld)
{
    // The world owns its players: hand it one of its own.
    auto* player = new ZVPlayer("two", 2);
    player->Initialise(mTemplate);
    ASSERT_TRUE(gWorld.SetPlayerCount(3));
    ASSERT_TRUE(gWorld.SetPlayer(2, player));
    EXPECT_EQ(gPlayerServices.Player(2), player);
    EXPECT_EQ(gPlayerServices.Player(1), nullptr);
    EXPECT_EQ(gPlayerServices.Player(40), nullptr);
    EXPECT_FALSE(gPlayerServices.SaveLoadInProgress());
    {
        ZVWorld::SaveLoadScope saving(gWorld);
        EXPECT_TRUE(gPlayerServices.SaveLoadInProgress());
    }
    gWorld.SetPlayer(2, nullptr);
    gWorld.SetPlayerCount(0);
}

} // namespace

namespace {

class UpgradeSources : public FixtureSources {
public:
    bool GetUpgradeEntry(int32_t index, ZVUCUpgradeEntry& out) const override
    {
        if (index != 0) return false;
        out = ZVUCUpgradeEntry();
        out.mPairs[9] = {1.0f, 20.0f}; // hit points: cost factor 1, gain 20
        out.mValue = 2;                // highest level
        return true;
    }
};

struct ImprovementTest : PlayerTest {
    void SetUp() override
    {
        PlayerTest::SetUp();
        ZVTableRecord record = MakeClassRecord(50, 5, "Pikeman");
        record.SetInt(120, 100);
        record.SetInt(580, 0);
        record.SetInt(900, 1005); // priced as 1005: 200 food
        const ZVTableRecord* records[] = {&record};
        ASSERT_EQ(ZVLoadUnitClassesFrom({records[0]}, UpgradeSources()), 1u);
        mPlayer->CreateUnitClassUpgrades();
        gPlayerServices.mWorldInteger = [](size_t entry, int which) {
            if (entry == 47) return 4;            // the most improvement weight a class takes
            if (entry == 57 + 9) return which == 0 ? 3000 : 0; // a second level starts at once
            return 0;
        };
        mPlayer->SetResource(2, 1000);
    }
    void TearDown() override
    {
        mPlayer->mUnitClassUpgrades.clear();
        ZVReleaseUnitClasses();
    }
};

// The power technology adds its event's one effect value, rounded half up,
// to the power of the classes of the effect's unit set that have power; an
// event of two effects, or another technology with the same event, adds
// nothing.
TEST_F(ImprovementTest, ThePowerTechnologyRaisesThePowerOfItsSetsClassesThatHavePower)
{
    ZVTechTree powerTemplate;
    auto epochs = QueueEpochs();
    ZVTechRecord power = Tech(kzvPowerTechnology);
    power.SetInt(116, 12);
    ZVTechRecord other = Tech(1080);
    other.SetInt(116, 12);
    epochs[size_t(ZVGetEpochOfID(kzvPowerTechnology))].mNodes.push_back(power);
    epochs[0].mNodes.push_back(other);
    ASSERT_EQ(powerTemplate.LoadDatabase(epochs), 0);
    mPlayer->Initialise(powerTemplate);
    mPlayer->mTechTree->SetEpochRange(0, 13);
    mPlayer->mTechTree->Initialise(false, true, true, false);
    ZVSetTechTreeTemplate(&mTemplate);
    ASSERT_NE(mPlayer->mTechTree->GetNode(kzvPowerTechnology), nullptr);
    ASSERT_EQ(mPlayer->mTechTree->GetNode(kzvPowerTechnology)->Data().mResearchEvent, 12);
    const ZVTableRecord pikeman = MakeClassRecord(50, 5, "Pikeman"), priest = MakeClassRecord(51, 5, "Priest"),
                        wall = MakeClassRecord(52, 5, "Wall");
    ASSERT_EQ(ZVLoadUnitClassesFrom({&pikeman, &priest, &wall}, UpgradeSources()), 3u);
    mPlayer->CreateUnitClassUpgrades();
    gPlayerServices.mUnitSetMembers = [](int32_t set) {
        return set == 7 ? std::vector<int32_t>{51, 52} : std::vector<int32_t>{};
    };
    std::vector<ZVEvent> events(1500);
    std::vector<ZVEffectRecord> effects(2000);
    effects[4].SetFloat(ZVEffectField::kValue, 2.5f);
    effects[4].SetInt(ZVEffectField::kUnitSet, 7);
    struct Case {
        const char* what;
        int32_t technology;
        std::vector<uint32_t> eventEffects;
        int32_t priestPower;
    } const cases[] = {
        {"one effect", kzvPowerTechnology, {4}, 13},
        {"two effects", kzvPowerTechnology, {4, 4}, 10},
        {"another technology", 1080, {4}, 10},
        {"an effect past the table", kzvPowerTechnology, {2000}, 10},
    };
    ASSERT_EQ(gPlayerServices.UnitSetMembers(7), (std::vector<int32_t>{51, 52}));
    for (const Case& c : cases) {
        events[12].mEffects = c.eventEffects;
        gTechTables.SetEffectTables(events, effects);
        mPlayer->GetUnitClassUpgrade(50)->mMaxMana = 10; // not in the set
        mPlayer->GetUnitClassUpgrade(51)->mMaxMana = 10;
        mPlayer->GetUnitClassUpgrade(52)->mMaxMana = 0;  // no power
        mPlayer->OnTechnologyResearched(c.technology);
        EXPECT_EQ(mPlayer->GetUnitClassUpgrade(51)->mMaxMana, c.priestPower) << c.what;
        EXPECT_EQ(mPlayer->GetUnitClassUpgrade(52)->mMaxMana, 0) << c.what;
        EXPECT_EQ(mPlayer->GetUnitClassUpgrade(50)->mMaxMana, 10) << c.what;
    }
    gTechTables.Clear();
    gPlayerServices.mUnitSetMembers = nullptr;
    mPlayer->Initialise(mTemplate); // the local template goes first
}

TEST_F(ImprovementTest, QueuedImprovementsArePaidByLevelLimitedAndCountedDown)
{
    ASSERT_TRUE(mPlayer->QueueImprovement(50, 9, false, false));
    EXPECT_EQ(mPlayer->GetResource(2), 800);
    EXPECT_EQ(mPlayer->GetImprovementLevel(50, 9), 2);
    ASSERT_TRUE(mPlayer->QueueImprovement(50, 9, false, false));
    EXPECT_EQ(mPlayer->GetResource(2), 400); // the second level costs twice
    int32_t reason = 0;
    EXPECT_FALSE(mPlayer->CanImproveUnitClass(50, 9, &reason));
    EXPECT_EQ(reason, 10060);
    EXPECT_FALSE(mPlayer->QueueImprovement(50, 9, false, false));
    EXPECT_EQ(mPlayer->GetImprovementLevel(51, 9), -1);
    EXPECT_EQ(mPlayer->GetImprovementLevel(50, 12), 1);
    ZVUnitClassUpgrade* values = mPlayer->GetUnitClassUpgrade(50);
    const int32_t before = values->mMaxHitPoints;
    // The first starts at the next update and lasts 3 s.
    for (int tick = 0; tick < 31; ++tick) mPlayer->Update();
    EXPECT_EQ(values->mImprovement.GetLevel(9), 2);
    EXPECT_GT(values->mMaxHitPoints, before);
    // The second started as the first finished; its time of 0 is taken as
    // 1 ms (0 would read as not started), so the next update finishes it.
    EXPECT_FLOAT_EQ(mPlayer->mQueuedImprovements.at(50).mCountdown, 1.0f);
    mPlayer->Update();
    EXPECT_EQ(values->mImprovement.GetLevel(9), 3);
    EXPECT_TRUE(mPlayer->mQueuedImprovements.empty());
    EXPECT_EQ(mPlayer->GetResource(2), 400);
}

TEST_F(ImprovementTest, RemovingAQueuedImprovementRefundsItsLevel)
{
    ASSERT_TRUE(mPlayer->QueueImprovement(50, 9, false, false));
    mPlayer->RemoveQueuedImprovement(50, 9, true); // a queue of one: nothing
    EXPECT_EQ(mPlayer->GetResource(2), 800);
    ASSERT_TRUE(mPlayer->QueueImprovement(50, 9, false, false));
    EXPECT_EQ(mPlayer->GetResource(2), 400);
    mPlayer->RemoveQueuedImprovement(50, 9, true);
    EXPECT_EQ(mPlayer->GetResource(2), 800);
    mPlayer->RemoveQueuedImprovement(50, 9, false);
    EXPECT_EQ(mPlayer->GetResource(2), 1000);
    EXPECT_TRUE(mPlayer->mQueuedImprovements.empty());
}

TEST_F(ImprovementTest, PriceLimitsAndMovedQueues)
{
    int32_t reason = 0;
    EXPECT_TRUE(mPlayer->CanAffordImprovement(1005, 1.0f, &reason));
    EXPECT_FALSE(mPlayer->CanAffordImprovement(1005, 10.0f, &reason));
    EXPECT_EQ(reason, kzvTextCannotAfford);
    // Short of the price is not a limit; the weight cap and a class without
    // a node are.
    mPlayer->SetResource(2, 0);
    EXPECT_FALSE(mPlayer->IsImprovementLimitReached(50, 9));
    EXPECT_TRUE(mPlayer->IsImprovementLimitReached(51, 9));
    mPlayer->SetResource(2, 1000);
    ASSERT_TRUE(mPlayer->QueueImprovement(50, 9, false, false));
    ASSERT_TRUE(mPlayer->QueueImprovement(50, 9, false, false));
    EXPECT_TRUE(mPlayer->IsImprovementLimitReached(50, 9));

    mPlayer->mQueuedImprovements.at(50).mCountdown = 1500.0f;
    mPlayer->MoveImprovementQueue(50, 77);
    EXPECT_EQ(mPlayer->mQueuedImprovements.count(50), 0u);
    EXPECT_FLOAT_EQ(mPlayer->mQueuedImprovements.at(77).mCountdown, 1500.0f);
    EXPECT_EQ(mPlayer->mQueuedImprovements.at(77).mKinds, (std::vector<int32_t>{9, 9}));
    mPlayer->MoveImprovementQueue(50, 78); // nothing queued there: nothing moves
    EXPECT_EQ(mPlayer->mQueuedImprovements.count(78), 0u);
    mPlayer->mQueuedImprovements.clear();
}

TEST_F(ImprovementTest, PopulationRoomKeepsTheAllowanceOfOne)
{
    ZVGetUnitClass(50)->mPopulation = 1;
    mPlayer->GetUnitClassUpgrade(50)->mPopulation = 2;
    gPlayerServices.mWorldInteger = [](size_t, int) { return 0; };
    mPlayer->mBasePopulationLimit = 10;
    mPlayer->mPopulation = 9;
    EXPECT_TRUE(mPlayer->HasPopulationRoomFor(50)); // 9 + 2 <= 10 + 1
    mPlayer->mPopulation = 10;
    EXPECT_FALSE(mPlayer->HasPopulationRoomFor(50));
    ZVGetUnitClass(50)->mPopulation = 0; // outside the population
    EXPECT_TRUE(mPlayer->HasPopulationRoomFor(50));
}

// The cap reads the population cost of the player's upgraded copy of the
// class the node makes.
TEST_F(ImprovementTest, ThePopulationCapRefusesUnits)
{
    mPlayer->mUnitClassUpgrades.clear();
    ZVReleaseUnitClasses();
    ZVTableRecord unit = MakeClassRecord(30, 5, "Scout");
    ASSERT_EQ(ZVLoadUnitClassesFrom({&unit}, UpgradeSources()), 1u);
    mPlayer->CreateUnitClassUpgrades();
    ZVGetUnitClass(30)->mPopulation = 1;
    mPlayer->GetUnitClassUpgrade(30)->mPopulation = 1;
    gPlayerServices.mWorldInteger = [](size_t, int) { return 0; };
    mPlayer->SetResource(2, 500);
    mPlayer->mBasePopulationLimit = 5;
    mPlayer->mPopulation = 6; // at the limit plus the allowance of one
    int32_t reason = 0, missing = 0;
    EXPECT_FALSE(mPlayer->CanUseTechNode(1030, 0, 1, true, 3, false, true, &reason, &missing));
    EXPECT_EQ(reason, kzvTextPopulationCap);
    EXPECT_EQ(missing, 8);
    EXPECT_FALSE(mPlayer->QueueResearch(1030));
    EXPECT_EQ(mPlayer->GetResource(2), 500);
    // An upgrade that makes the unit cost two leaves no room at the limit.
    mPlayer->mPopulation = 5;
    mPlayer->GetUnitClassUpgrade(30)->mPopulation = 2;
    EXPECT_FALSE(mPlayer->CanUseTechNode(1030, 0, 1, true, 3, false, true, &reason, &missing));
    mPlayer->GetUnitClassUpgrade(30)->mPopulation = 1;
    EXPECT_TRUE(mPlayer->QueueResearch(1030));
    EXPECT_EQ(mPlayer->GetResource(2), 490);
    // Short of the price: the unit text.
    mPlayer->SetResource(2, 5);
    EXPECT_FALSE(mPlayer->CanUseTechNode(1030, 0, 1, true, 3, false, false, &reason, &missing));
    EXPECT_EQ(reason, kzvTextCannotAfford);
    EXPECT_EQ(missing, 2);
}

TEST_F(PlayerTest, NoBuildZonesKeepTheirFirstRule)
{
    mPlayer->AddNoBuildZoneValue(1, 0); // closed to everyone
    mPlayer->AddNoBuildZoneValue(1, 5);
    EXPECT_TRUE(mPlayer->mNoBuildZones.at(1).empty());
    mPlayer->AddNoBuildZoneValue(2, 5);
    mPlayer->AddNoBuildZoneValue(2, 5);
    mPlayer->AddNoBuildZoneValue(2, 6);
    EXPECT_EQ(mPlayer->mNoBuildZones.at(2), (std::vector<uint32_t>{5, 6}));
    mPlayer->AddNoBuildZoneValue(2, -1);
    EXPECT_TRUE(mPlayer->mNoBuildZones.at(2).empty());

    mPlayer->mNoBuildZones = {{3, {7}}, {4, {}}};
    // Area 3 holds x < 10, area 4 holds x >= 20; object 7 is any unit.
    gPlayerServices.mScenarioAreaHolds = [](uint32_t area, int32_t x, int32_t) {
        return (area == 3 && x < 10) || (area == 4 && x >= 20);
    };
    bool matches = false;
    gPlayerServices.mScenarioObjectIs = [&matches](int32_t object, const RTSUnit*) { return object == 7 && matches; };
    const RTSUnit* someUnit = reinterpret_cast<const RTSUnit*>(&matches); // only passed through
    EXPECT_TRUE(mPlayer->IsInNoBuildZone(nullptr, 5, 0));
    EXPECT_FALSE(mPlayer->IsInNoBuildZone(someUnit, 5, 0));
    matches = true;
    EXPECT_TRUE(mPlayer->IsInNoBuildZone(someUnit, 5, 0));
    EXPECT_FALSE(mPlayer->IsInNoBuildZone(someUnit, 15, 0));
    EXPECT_TRUE(mPlayer->IsInNoBuildZone(someUnit, 25, 0)); // an empty list: everyone
}

TEST_F(PlayerTest, ANoBuildZoneOpensWhenItsLastValueGoesOrAtOnceWithZero)
{
    struct Case {
        uint32_t area;
        int32_t value;
        std::map<uint32_t, std::vector<uint32_t>> left;
    };
    const Case cases[] = {
        {9, 5, {{1, {5, 6}}, {2, {}}}},  // no such area
        {1, 7, {{1, {5, 6}}, {2, {}}}},  // no such value
        {1, 5, {{1, {6}}, {2, {}}}},
        {1, 6, {{2, {}}}},               // the last value takes the area
        {2, 4, {{2, {}}}},               // closed to everyone: no value to take
        {2, 0, {}},                      // 0 opens it at once
    };
    mPlayer->mNoBuildZones = {{1, {5, 6}}, {2, {}}};
    for (const Case& c : cases) {
        mPlayer->RemoveNoBuildZoneValue(c.area, c.value);
        EXPECT_EQ(mPlayer->mNoBuildZones, c.left) << c.area << " " << c.value;
    }
    mPlayer->mNoBuildZones = {{3, {5, 6}}};
    mPlayer->RemoveNoBuildZoneValue(3, 0);
    EXPECT_TRUE(mPlayer->mNoBuildZones.empty());
}

TEST_F(PlayerTest, EpochLimitsAndRequirements)
{
    gPlayerServices.mWorldInteger = [](size_t entry, int) { return entry == 95 ? 2 : entry == 96 ? 3 : 0; };
    ZVTechTree& tree = *mPlayer->mTechTree;
    tree.mStartEpoch = 5;
    tree.mEndEpoch = 13;
    tree.mCurrentEpoch = 6;
    EXPECT_FALSE(mPlayer->HasReachedEpochLimit());
    tree.mCurrentEpoch = 7;
    EXPECT_TRUE(mPlayer->HasReachedEpochLimit());
    EXPECT_FALSE(mPlayer->HasReachedEpochLimitB());
    tree.mEndEpoch = 5;
    tree.mCurrentEpoch = 5;
    EXPECT_TRUE(mPlayer->HasReachedEpochLimitB()); // a game of one epoch

    mPlayer->mAbilityFlags.Set(59);
    gPlayerServices.mCivDefine = [](uint32_t define, int32_t, int32_t& set, int32_t& fixed) {
        set = 0;
        fixed = define == 28 ? 12 : -3;
        return define <= 28;
    };
    const std::pair<int32_t, bool> cases[] = {{59, true}, {58, false}, {60, false}, {999, false}, {1028, true},
                                              {1027, false}, {1029, false}, {10000, false}, {-1, false}};
    for (const auto& [id, met] : cases) EXPECT_EQ(mPlayer->IsRequirementMet(id), met) << id;
}

TEST_F(PlayerTest, DamageFromAnEnemyMeansWarButNatureNever)
{
    mPlayer->SetDiplomaticStance(2, 1);
    mPlayer->SetDiplomaticStance(3, 0);
    mPlayer->AddDamageFromPlayer(0, 5, 0);
    EXPECT_EQ(mPlayer->mStateCode, 0u);
    mPlayer->AddDamageFromPlayer(3, 5, 0); // an ally
    EXPECT_EQ(mPlayer->mStateCode, 0u);
    mPlayer->AddDamageFromPlayer(2, 7, 0);
    EXPECT_EQ(mPlayer->mStateCode, 2u);
    EXPECT_EQ(mPlayer->mDamageFromPlayer[2], 7);
    mPlayer->AddDamageFromPlayer(40, 7, 0); // no such player: nothing
    mPlayer->mProductionCountA = 2;
    mPlayer->mProductionCountB = 3;
    EXPECT_EQ(mPlayer->GetProductionCount(true, true), 5);
    EXPECT_EQ(mPlayer->GetProductionCount(false, true), 3);
    EXPECT_EQ(mPlayer->GetProductionCount(true, false), 2);
}

TEST_F(ImprovementTest, TakingAMovementKindUnsticksThePlayersUnitsFirst)
{
    GETransformation at;
    ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(50), at, mPlayer.get(), 1);
    mPlayer->AddUnit(*unit, false);
    ZVUnitClassUpgrade* values = mPlayer->GetUnitClassUpgrade(50);
    std::vector<std::pair<int, uint32_t>> calls; // (which, mask at the call)
    gPlayerServices.mUnstickFromTrees = [&](RTSUnit& u) {
        EXPECT_EQ(&u, unit);
        calls.push_back({14, values->mMovementMask});
    };
    gPlayerServices.mUnstickFromCliffs = [&](RTSUnit&) { calls.push_back({9, values->mMovementMask}); };
    auto record = [](int32_t bit, float v) {
        ZVEffectRecord r;
        r.SetInt(ZVEffectField::kKind, 2);
        r.SetInt(ZVEffectField::kAttribute, 42);
        r.SetInt(ZVEffectField::kPathBit, bit);
        r.SetFloat(ZVEffectField::kValue, v);
        return r;
    };
    values->mMovementMask = (1u << 14) | (1u << 9) | (1u << 3);
    mPlayer->ApplyClassAttribute(record(14, 0.0f), 50, false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 14);
    EXPECT_NE(calls[0].second & (1u << 14), 0u); // the units moved while the kind was held
    EXPECT_EQ(values->mMovementMask, (1u << 9) | (1u << 3));
    // A kind already gone, another kind, a bit out of range: no moves.
    mPlayer->ApplyClassAttribute(record(14, 0.0f), 50, false);
    mPlayer->ApplyClassAttribute(record(3, 0.0f), 50, false);
    mPlayer->ApplyClassAttribute(record(17, 0.0f), 50, false);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(values->mMovementMask, 1u << 9);
    // Undoing a grant of the cliffs takes them away the same way.
    mPlayer->ApplyClassAttribute(record(9, 1.0f), 50, true);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, 9);
    EXPECT_EQ(values->mMovementMask, 0u);
    unit->ReleaseReference();
}

TEST_F(ImprovementTest, ASharePaysItsPartOfTheClassPrice)
{
    // 200 food for a whole unit of 100 hit points; 1000 food in stock.
    GETransformation at;
    ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(50), at, mPlayer.get(), 1);
    ASSERT_EQ(unit->GetMaxHitPoints(), 100);
    struct Case {
        uint32_t amount;
        bool affordable;
    };
    for (const Case c : {Case{0, true}, Case{100, true}, Case{500, true}, Case{501, false}, Case{4000000000u, false}}) {
        int32_t missing = 0;
        EXPECT_EQ(mPlayer->CanAffordShare(*unit, unit, c.amount, &missing), c.affordable) << c.amount;
        EXPECT_EQ(missing, c.affordable ? 0 : 2) << c.amount;
    }
    // A unit whose class has no node pays nothing and is refused.
    const int32_t node = unit->GetClass()->mTechNodeId;
    unit->GetClass()->mTechNodeId = kzvNoTechnology;
    EXPECT_FALSE(mPlayer->CanAffordShare(*unit, nullptr, 1, nullptr));
    unit->GetClass()->mTechNodeId = node;
    unit->ReleaseReference();
}

TEST_F(ImprovementTest, TheCivilisationsNodeSetClassAndCitizen)
{
    const int32_t node = ZVGetUnitClass(50)->mTechNodeId;
    ZVTechTreeNode* own = mPlayer->mTechTree->GetNode(node);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(mPlayer->GetCivilizationNode(), nullptr); // no record
    gPlayerServices.mCivilisationRecord = [node](int32_t, int32_t& out, std::vector<int32_t>&) {
        out = node;
        return true;
    };
    EXPECT_EQ(mPlayer->GetCivilizationNode(), own);
    EXPECT_EQ(mPlayer->GetCivilizationUnitSetID(), 0); // the node names no civilisation
    auto data = std::make_shared<ZVTechTreeNodeData>(own->Data());
    data->mCivilisation = 4;
    own->mData = data;
    EXPECT_EQ(mPlayer->GetCivilizationUnitSetID(), 232);
    gPlayerServices.mUnitSetMembers = [](int32_t set) { return set == 232 ? std::vector<int32_t>{50} : std::vector<int32_t>{}; };
    own->mAvailable = 1;
    ASSERT_TRUE(own->CanResearch());
    EXPECT_EQ(mPlayer->GetCivilizationUnitClass(), 50);
    // Not offered now: a researched and granted member serves.
    own->mResearched = 1;
    own->mCivilisationGranted = 1;
    EXPECT_FALSE(own->CanResearch());
    EXPECT_EQ(mPlayer->GetCivilizationUnitClass(), 50);
    own->mCivilisationGranted = 0;
    own->mAvailable = 0;
    EXPECT_EQ(mPlayer->GetCivilizationUnitClass(), 0);

    // The granted node among a node's offering classes.
    ZVTechTreeNode offered;
    auto offers = std::make_shared<ZVTechTreeNodeData>();
    offers->mOfferingClasses = {51, 50};
    offered.mData = offers;
    own->mCivilisationGranted = 0;
    EXPECT_EQ(mPlayer->FindGrantedNode(offered), nullptr);
    own->mCivilisationGranted = 1;
    EXPECT_EQ(mPlayer->FindGrantedNode(offered), own);

    // The citizen's movement kinds; a negative citizen class reads as 0.
    int32_t citizen = -3;
    gPlayerServices.mCivDefine = [&citizen](uint32_t define, int32_t, int32_t& set, int32_t& fixed) {
        set = 0;
        fixed = citizen;
        return define == 0;
    };
    EXPECT_EQ(mPlayer->GetCitizenMovementFlags(), 0);
    citizen = 50;
    mPlayer->GetUnitClassUpgrade(50)->mMovementMask = 1u | (1u << 9);
    EXPECT_EQ(mPlayer->GetCitizenMovementFlags(), 5);
    mPlayer->GetUnitClassUpgrade(50)->mMovementMask = 2u;
    EXPECT_EQ(mPlayer->GetCitizenMovementFlags(), 2);
}

TEST_F(ImprovementTest, SpecialUnitsAreLimitedAndAUniqueBuildingStandsOnce)
{
    mPlayer->mUnitClassUpgrades.clear();
    ZVReleaseUnitClasses();
    ZVTableRecord special = MakeClassRecord(30, 5, "Champion");
    ASSERT_EQ(ZVLoadUnitClassesFrom({&special}, UpgradeSources()), 1u);
    ZVGetUnitClass(30)->mCategory = 27;
    int32_t reason = 0;
    auto usable = [&](int32_t mode) {
        reason = 0;
        return mPlayer->CanUseTechNode(1030, 0, 1, false, mode, false, false, &reason, nullptr);
    };
    EXPECT_TRUE(usable(3));
    mPlayer->mProductionCountB = 1; // one being made
    EXPECT_FALSE(usable(3));
    EXPECT_EQ(reason, kzvTextSpecialUnitLimit);
    EXPECT_FALSE(usable(1));
    EXPECT_TRUE(usable(2)); // counts only those that exist
    EXPECT_TRUE(usable(0)); // no limit asked
    mPlayer->mTechNodeMode = 2;
    EXPECT_TRUE(usable(3));
    mPlayer->mProductionCountB = 0;

    // As a unique building: refused while one stands.
    ZVTechTreeNode* node = mPlayer->mTechTree->GetNode(1030);
    auto data = std::make_shared<ZVTechTreeNodeData>(node->Data());
    data->mKind = kzvTechKindUnique;
    node->mData = data;
    mPlayer->mTechTree->mMinEpochsForUnique = 0; // offered from the start epoch
    EXPECT_TRUE(usable(3));
    GETransformation at;
    ZVComplexUnit* standing = ZVComplexUnit::Create(ZVGetUnitClass(30), at, mPlayer.get(), 1);
    mPlayer->AddUnit(*standing, false);
    standing->mHitPoints = 10;
    int32_t missing = 5;
    EXPECT_FALSE(mPlayer->CanUseTechNode(1030, 0, 1, false, 3, false, false, &reason, &missing));
    EXPECT_EQ(reason, kzvTextUniqueBuildingExists);
    EXPECT_EQ(missing, 0);
    standing->ReleaseReference();
}

// A herd that notes when it thought and can be told when to think next
// and what state it is in.
class NotedHerd : public ZVHerd {
public:
    NotedHerd(std::vector<std::pair<int, uint32_t>>& log, int name) : mLog(log), mName(name) {}
    void Think(uint32_t gameTime) override { mLog.emplace_back(mName, gameTime); }
    void Set(uint32_t next, uint8_t roams, int32_t state)
    {
        mNextThinkTime = next;
        mRoams = roams;
        mState = state;
    }
    void Adopt(ZVComplexUnit& unit) { InsertAnimal(unit); }
    std::vector<std::pair<int, uint32_t>>& mLog;
    int mName;
};

TEST_F(ImprovementTest, HerdsThinkWhenDueTheLastFirstAndAHerdLeavingLetsItsAnimalsGo)
{
    std::vector<std::pair<int, uint32_t>> log;
    uint32_t now = 1000;
    gPlayerServices.mGameTime = [&now] { return now; };
    std::vector<NotedHerd*> herds;
    for (int name = 0; name < 4; ++name) {
        auto herd = std::make_unique<NotedHerd>(log, name);
        herds.push_back(herd.get());
        mPlayer->mHerds.push_back(std::move(herd));
    }
    herds[0]->Set(1000, 1, 0); // due now
    herds[1]->Set(1001, 1, 0); // not yet
    herds[2]->Set(0, 0, 0);    // does not roam
    herds[3]->Set(500, 1, 0);  // overdue
    mPlayer->Update();
    EXPECT_EQ(log, (std::vector<std::pair<int, uint32_t>>{{3, 1000}, {0, 1000}}));

    // A herd leaving the map: its animals leave the world, the herd stays.
    GETransformation at;
    ZVComplexUnit* a = ZVComplexUnit::Create(ZVGetUnitClass(50), at, mPlayer.get(), 1);
    ZVComplexUnit* b = ZVComplexUnit::Create(ZVGetUnitClass(50), at, mPlayer.get(), 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    herds[1]->Adopt(*a);
    herds[1]->Adopt(*b);
    herds[1]->Set(5000, 1, kzvHerdStateLeavingMap);
    log.clear();
    now = 2000;
    mPlayer->Update();
    EXPECT_FALSE(a->GetIsValid());
    EXPECT_FALSE(b->GetIsValid());
    EXPECT_EQ(mPlayer->mHerds.size(), 4u);
    EXPECT_EQ(log, (std::vector<std::pair<int, uint32_t>>{{3, 2000}, {0, 2000}}));
    mPlayer->mHerds.clear(); // the herds give their references back
    a->ReleaseReference();
    b->ReleaseReference();
    gPlayerServices.mGameTime = nullptr;
}

TEST_F(ImprovementTest, TheClassOfDefineFourStandsOnceExceptForCivilisationThree)
{
    mPlayer->mUnitClassUpgrades.clear();
    ZVReleaseUnitClasses();
    ZVTableRecord temple = MakeClassRecord(30, 5, "Temple");
    ASSERT_EQ(ZVLoadUnitClassesFrom({&temple}, UpgradeSources()), 1u);
    int32_t defineFour = 30;
    gPlayerServices.mCivDefine = [&defineFour](uint32_t define, int32_t, int32_t& set, int32_t& fixed) {
        set = 0;
        fixed = define == 4 ? defineFour : -1;
        return define == 4;
    };
    auto usable = [&](int32_t* reason, int32_t* missing) {
        return mPlayer->CanUseTechNode(1030, 0, 1, false, 3, false, false, reason, missing);
    };
    EXPECT_TRUE(usable(nullptr, nullptr)); // none stands yet
    GETransformation at;
    ZVComplexUnit* standing = ZVComplexUnit::Create(ZVGetUnitClass(30), at, mPlayer.get(), 1);
    mPlayer->AddUnit(*standing, false);
    standing->mHitPoints = 10;
    struct Case {
        int32_t civilisation, defineFour;
        bool usable;
    };
    const Case cases[] = {{1, 30, false}, {3, 30, true}, {11, 30, false}, {1, 31, true}};
    for (const Case& c : cases) {
        mPlayer->mTechTree->mCivilisation = c.civilisation;
        defineFour = c.defineFour;
        int32_t reason = -7, missing = 5;
        EXPECT_EQ(usable(&reason, &missing), c.usable) << c.civilisation << " " << c.defineFour;
        if (!c.usable) {
            EXPECT_EQ(reason, -7); // no reason text
            EXPECT_EQ(missing, 0);
        }
    }
    standing->ReleaseReference();
    gPlayerServices.mCivDefine = nullptr;
}

} // namespace

#include "halvenmoor/tables/ZVDatabaseTable.h"

namespace {

TEST(CivSpecificDefines, ThePlayerFindsTheDefinesHoldingAClassTheLastFirst)
{
    // Defines 0 to 3: class 7 is held by define 1 (civilisation 1) and
    // define 3 (civilisation 11); define 2 holds class 8.
    std::vector<ZVTableRecord> rows(4, ZVTableRecord(ZVFindTableInfo(40)->mLayout));
    for (size_t i = 0; i < rows.size(); ++i) rows[i].SetInt(4, int32_t(i));
    rows[1].SetInt(108, 7);      // civilisation 1's class
    rows[2].SetInt(116, 8);      // civilisation 2's class
    rows[3].SetInt(180, 7);      // civilisation 11's class
    ZVGetTable(40)->Assign(rows);
    std::vector<uint32_t> found{99};
    EXPECT_TRUE(ZVPlayer::FindCivSpecificUnitDefines(7, found, false));
    EXPECT_EQ(found, (std::vector<uint32_t>{99, 3, 1}));
    found.clear();
    EXPECT_TRUE(ZVPlayer::FindCivSpecificUnitDefines(7, found, true));
    EXPECT_EQ(found, std::vector<uint32_t>{3});
    found.clear();
    EXPECT_FALSE(ZVPlayer::FindCivSpecificUnitDefines(9, found, false));
    EXPECT_FALSE(ZVPlayer::FindCivSpecificUnitDefines(0, found, false)); // class 0 is in none
    EXPECT_FALSE(ZVPlayer::FindCivSpecificUnitDefines(5000, found, false));
    EXPECT_TRUE(found.empty());
    ZVClearAllTables();
}

// The table itself answers when no other source is set: civilisations 1 to
// 11 by their own group, a player with no civilisation (0) by the group all
// of them share; a map script's class stays where its civilisation names
// no class of its own.
TEST_F(PlayerTest, TheDefinesTableGivesTheClassesAndKeepsAScriptsClassWithoutOne)
{
    // Define 4: class 3 for every civilisation. Define 0: class 2, but
    // civilisation 5 has class 9. Define 6: class 27 for civilisation 2 only.
    std::vector<ZVTableRecord> rows(3, ZVTableRecord(ZVFindTableInfo(40)->mLayout));
    const uint32_t groups[11] = {108, 116, 124, 132, 140, 148, 156, 164, 172, 188, 180}; // civilisations 1 to 11
    rows[0].SetInt(4, 4);
    rows[1].SetInt(4, 0);
    rows[2].SetInt(4, 6);
    for (uint32_t at : groups) {
        rows[0].SetInt(at, 3);
        rows[1].SetInt(at, at == groups[4] ? 9 : 2);
    }
    rows[2].SetInt(groups[1], 27);
    ZVGetTable(40)->Assign(rows);
    gPlayerServices.mCivDefine = nullptr;
    struct Case {
        int32_t civilisation;
        uint32_t define;
        int32_t own, answer;
    };
    const Case cases[] = {
        {0, 4, 3, 3},    {1, 4, 3, 3},   {11, 4, 3, 3}, // alike for all: civilisation 0 too
        {1, 0, 2, 2},    {5, 0, 9, 9},   {0, 0, 0, 32}, // they differ: none for civilisation 0
        {2, 6, 27, 27},  {3, 6, 0, 34},  {0, 6, 0, 34}, // a class of 0 is none: the default
        {1, 2, 0, 827},                                 // no entry
    };
    for (const Case& c : cases) {
        mPlayer->mTechTree->mCivilisation = c.civilisation;
        EXPECT_EQ(mPlayer->GetOwnCivSpecificUnitClassID(c.define), c.own) << c.civilisation << " " << c.define;
        EXPECT_EQ(mPlayer->GetCivSpecificUnitClassID(c.define), c.answer) << c.civilisation << " " << c.define;
    }
    // Requirement 1000 + define: met by a group with a class.
    mPlayer->mTechTree->mCivilisation = 2;
    EXPECT_TRUE(mPlayer->IsRequirementMet(1006));
    mPlayer->mTechTree->mCivilisation = 3;
    EXPECT_FALSE(mPlayer->IsRequirementMet(1006));
    // The start units of a map script: the civilisation's own class of the
    // first define holding the script's class, else the script's class; a
    // class no define holds has no substitute here (0).
    struct Start {
        int32_t civilisation, scriptClass, placed;
    };
    const Start starts[] = {{0, 3, 3}, {5, 2, 9}, {0, 2, 2}, {3, 27, 27}, {2, 27, 27}, {1, 16, 0}};
    for (const Start& s : starts) {
        mPlayer->mTechTree->mCivilisation = s.civilisation;
        EXPECT_EQ(mPlayer->GetCivSpecificSubstitute(s.scriptClass), s.placed) << s.civilisation << " " << s.scriptClass;
    }
    ZVClearAllTables();
}

} // namespace

namespace {

// --- diagnostics ------------------------------------------------------------

std::string Dump(const ZVPlayer& player)
{
    std::FILE* file = std::tmpfile();
    player.DumpOutOfSync(file, 7);
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(PlayerTest, TheTreeWeighsInTheSyncValueAndTheDumpListsItsNodes)
{
    ZVPlayer three("three", 3), five("five", 5);
    mPlayer->AddTeamPlayer(&three);
    mPlayer->AddTeamPlayer(&five);
    mPlayer->mCountedItems.push_back({1005, 2});
    std::vector<int32_t> ids;
    mPlayer->mTechTree->GetAllNodes(ids);
    ASSERT_GE(ids.size(), 7u);

    // Without the flag the tree adds nothing; a researched node adds two, an
    // available one, one.
    const uint32_t plain = mPlayer->GetSyncValue(0);
    const uint32_t tree = mPlayer->GetSyncValue(0x800);
    EXPECT_EQ(plain - mPlayer->mEvents.GetChecksum(), 3u * 1u + 5u * 2u + 1005u + 2u + mPlayer->mDefaultBehavior);
    ZVTechTreeNode* node = mPlayer->mTechTree->GetNode(1060);
    const uint8_t researched = node->mResearched, available = node->mAvailable;
    node->mResearched = 1;
    node->mAvailable = 0;
    EXPECT_EQ(mPlayer->GetSyncValue(0x800) - tree, (researched != 0 ? 0u : 2u) - (available != 0 ? 1u : 0u));
    EXPECT_EQ(mPlayer->GetSyncValue(0), plain);
    node->mResearched = researched;
    node->mAvailable = available;

    const std::string text = Dump(*mPlayer);
    EXPECT_NE(text.find("OUT OF SYNCH DUMP:  Allied Player      0 is player number:         3\n"
                        "OUT OF SYNCH DUMP:  Allied Player      1 is player number:         5\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("OUT OF SYNCH DUMP:  One Time Use Tech ID:      1005\n"
                        "OUT OF SYNCH DUMP:  One Time Use Count:         2\n\n"),
              std::string::npos);
    char nodes[64];
    std::snprintf(nodes, sizeof nodes, "Number of Nodes:    %6d\n", int(ids.size()));
    EXPECT_EQ(Count(text, nodes), 1u);
    EXPECT_EQ(Count(text, " is Researched:"), ids.size());
    EXPECT_EQ(Count(text, " is Available:"), ids.size());
    EXPECT_EQ(Count(text, "Selected Group Count: 0  "), 1u);
    EXPECT_EQ(Count(text, "Active Group Count: 0  "), 1u);
    char last[64];
    std::snprintf(last, sizeof last, "OUT OF SYNCH DUMP:  Default Behavior:    %6d\n", int(mPlayer->mDefaultBehavior));
    ASSERT_GE(text.size(), std::strlen(last));
    EXPECT_EQ(text.substr(text.size() - std::strlen(last)), last);
    mPlayer->RemoveTeamPlayer(&three);
    mPlayer->RemoveTeamPlayer(&five);
}

TEST_F(PlayerTest, TheMediaReportNamesThePlayerAndItsWarnings)
{
    mPlayer->mWarnings = {UWideString("no media for 7\n"), UWideString("no button for 8\n")};
    std::string report;
    mPlayer->WriteMediaReport(report);
    EXPECT_EQ(report, "Media Information For Player 1, The Players Name is one\n\n\n\n"
                      "\t\tMedia that might not have been loaded correctly:\n"
                      "\t\tno media for 7\n\t\tno button for 8\n");
}

// Attack reports: a victim of the player at (4, 5), attackers and a
// launcher of another player.
TEST_F(ImprovementTest, AttacksBecomeLocatedEventsFromWhereTheAttackerFires)
{
    ZVPPlayerEventList::InitializeEventPool();
    GETransformation at;
    ZVPlayer other("other", 2);
    auto make = [&](RTSPlayer* owner, int32_t x, int32_t y) {
        ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(50), at, owner, 1);
        u->SetTilePosition(x, y);
        return u;
    };
    ZVComplexUnit* victim = make(mPlayer.get(), 4, 5);
    ZVComplexUnit* archer = make(&other, 9, 9);
    ZVComplexUnit* launcher = make(&other, 20, 2);
    ZVComplexUnit* launched = make(&other, 12, 12);
    launched->mHolder.Set(launcher);
    ZVComplexUnit* offMap = make(mPlayer.get(), -10000, -10000);
    ZVComplexUnit* stray = make(&other, -3, 8); // fires from no tile of the map
    bool suppressed = false, marked = false;
    gPlayerServices.mEventsSuppressed = [&] { return suppressed; };
    gPlayerServices.mMarkedAttack = [&](const RTSUnit*, const RTSUnit&) { return marked; };
    struct Case {
        const char* what;
        RTSUnit* attacker;
        ZVComplexUnit* victim;
        bool suppress, mark;
        int32_t kind; // 0: no event
        ZVTilePosition from;
    };
    const Case cases[] = {
        {"no attacker", nullptr, victim, false, false, 1, {4, 5}},
        {"an archer", archer, victim, false, false, 1, {9, 9}},
        {"from a launcher", launched, victim, false, false, 1, {20, 2}},
        {"from off the map", stray, victim, false, false, 1, {4, 5}},
        {"marked", archer, victim, false, true, 17, {9, 9}},
        {"marked without attacker", nullptr, victim, false, true, 1, {4, 5}},
        {"suppressed", archer, victim, true, false, 0, {}},
        {"victim off the map", archer, offMap, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        mPlayer->mEvents.Clear();
        suppressed = c.suppress;
        marked = c.mark;
        mPlayer->ReportAttack(c.attacker, *c.victim);
        if (c.kind == 0) {
            EXPECT_TRUE(mPlayer->mEvents.mLocatedEvents.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(mPlayer->mEvents.mLocatedEvents.size(), 1u) << c.what;
        const ZVPPlayerEvent& e = *mPlayer->mEvents.mLocatedEvents.front();
        EXPECT_EQ(e.mType, c.kind) << c.what;
        EXPECT_EQ(e.mTile1, c.from) << c.what;
        EXPECT_EQ(e.mTile2, (ZVTilePosition{4, 5})) << c.what;
        EXPECT_EQ(e.mCallerFlag, 1) << c.what;
    }
    mPlayer->mEvents.Clear();
    gPlayerServices.mEventsSuppressed = nullptr;
    gPlayerServices.mMarkedAttack = nullptr;
    launched->mHolder.Set(nullptr);
    for (ZVComplexUnit* u : {victim, archer, launcher, launched, offMap, stray}) u->ReleaseReference();
    ZVPPlayerEventList::CleanupEventPool();
}

TEST_F(ImprovementTest, HeldUnitsDieAndTheResearchShownIsTheDisplayUnits)
{
    GETransformation at;
    ZVComplexUnit* holder = ZVComplexUnit::Create(ZVGetUnitClass(50), at, mPlayer.get(), 1);
    holder->mHitPoints = 100;
    std::vector<ZVComplexUnit*> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(ZVComplexUnit::Create(ZVGetUnitClass(50), at, mPlayer.get(), 1));
        held.back()->mHitPoints = 10;
        held.back()->Reference();
        holder->mCargo.push_back(held.back()); // the holder's reference
    }
    mPlayer->KillHeldUnits(*holder, nullptr);
    EXPECT_TRUE(holder->mCargo.empty());
    for (ZVComplexUnit* u : held) EXPECT_EQ(u->mHitPoints, 0);
    EXPECT_GT(holder->mHitPoints, 0);
    for (ZVComplexUnit* u : held) u->ReleaseReference();

    EXPECT_EQ(mPlayer->GetResearchDisplayProgress(), 0.0f);
    mPlayer->SetResearchDisplayUnit(holder);
    EXPECT_EQ(mPlayer->GetResearchDisplayProgress(), holder->GetProductionDoneFraction());
    mPlayer->SetResearchDisplayUnit(nullptr);
    holder->ReleaseReference();
}

} // namespace

namespace {

// Units a load could not restore: the outermost holder is doomed once; a
// living one dies, a dead one lets its cargo go; all are queued for removal.
TEST_F(ImprovementTest, MarkedUnitsGoOnceThroughTheirOutermostHolder)
{
    GETransformation at;
    auto make = [&](int32_t hitPoints) {
        ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(50), at, mPlayer.get(), 1);
        u->mHitPoints = hitPoints;
        mPlayer->AddUnit(*u, false);
        return u;
    };
    ZVComplexUnit* ship = make(100);
    ZVComplexUnit* wreck = make(0);
    ZVComplexUnit* rider = make(10);
    ZVComplexUnit* sailor = make(10);
    mPlayer->AddPendingUnits(false, true);
    // The rider sits in the ship, and the sailor in the wreck.
    rider->mHolder.Set(ship);
    rider->Reference();
    ship->mCargo.push_back(rider);
    sailor->mHolder.Set(wreck);
    sailor->Reference();
    wreck->mCargo.push_back(sailor);

    mPlayer->MarkForDestruction(*rider);
    mPlayer->MarkForDestruction(*ship);
    mPlayer->MarkForDestruction(*wreck);
    ASSERT_EQ(mPlayer->GetDoomedUnits(), (std::vector<RTSUnit*>{ship, wreck}));
    mPlayer->DestroyMarkedUnits();
    EXPECT_TRUE(mPlayer->GetDoomedUnits().empty());
    EXPECT_EQ(ship->mHitPoints, 0) << "the living holder died";
    EXPECT_EQ(rider->mHitPoints, 0) << "and its rider with it";
    EXPECT_EQ(sailor->mHitPoints, 10) << "the wreck's sailor is only let go";
    for (const ZVComplexUnit* u : {ship, wreck, sailor}) EXPECT_TRUE(u->GetIsQueuedForRemoval()) << u->GetID();
    EXPECT_EQ(mPlayer->FindActiveGroup(ship), nullptr);

    sailor->mHolder.Set(nullptr);
    for (ZVComplexUnit* u : wreck->mCargo) u->ReleaseReference();
    wreck->mCargo.clear();
    rider->mHolder.Set(nullptr);
    for (RTSUnit* u = mPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) mPlayer->QueueUnitRemoval(*u, false);
    mPlayer->RemoveQueuedUnits();
    for (ZVComplexUnit* u : {ship, wreck, rider, sailor}) u->ReleaseReference(); // the creation references
}

} // namespace

// A human player's advance past its starting epoch asks the music to choose
// again; a player who is not human asks nothing.
TEST_F(SampleTree, AHumanPlayersAdvanceAsksTheMusicToChooseAgain)
{
    std::vector<uint32_t> asked;
    gPlayerServices.mEpochMusic = [&asked](uint32_t player) { asked.push_back(player); };
    Machine machine(mTemplate);
    machine.mPlayers[0]->SetHuman(true);
    machine.mPlayers[1]->SetHuman(false);
    for (auto& player : machine.mPlayers) ASSERT_TRUE(player->QueueResearch(6190));
    for (int tick = 0; tick < 800 && !machine.mPlayers[1]->mResearchQueue.empty(); ++tick)
        for (auto& player : machine.mPlayers) player->Update();
    gPlayerServices.mEpochMusic = nullptr;
    for (auto& player : machine.mPlayers) EXPECT_EQ(player->mTechTree->mCurrentEpoch, 6);
    EXPECT_EQ(asked, std::vector<uint32_t>{1u});
}

#include "halvenmoor/tables/ZVGameSetupTables.h"

// A civilisation whose record has the housing byte lives within its
// houses' room plus the bonus; asked to ignore the cap, or of another
// civilisation, the limit is the plain one (doubled under flag 52 before
// the cap applies).
TEST_F(PlayerTest, AHousingCivilisationsLimitIsItsHousingUnlessTheCapIsIgnored)
{
    std::vector<ZVTableRecord> rows;
    for (uint8_t housing : {0, 1}) {
        ZVTableRecord r(ZVFindTableInfo(39)->mLayout);
        r.SetInt(4, int32_t(rows.size()));
        r.SetByte(340, housing);
        rows.push_back(r);
    }
    ZVGetTable(39)->Assign(rows);
    mPlayer->mBasePopulationLimit = 45;
    mPlayer->mValues.mPopulationBonusB = 5;
    mPlayer->mPopulationCapacity = 30;
    struct Case {
        int32_t civilisation;
        bool doubled;
        int32_t capped, ignored;
    } cases[] = {
        {1, false, 35, 50}, {0, false, 50, 50}, {1, true, 35, 99}, {7, false, 50, 50}, // 7: no record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "civilisation " << c.civilisation << (c.doubled ? " doubled" : ""));
        mPlayer->mTechTree->mCivilisation = c.civilisation;
        if (c.doubled) mPlayer->mAbilityFlags.Set(52);
        else mPlayer->mAbilityFlags.Clear(52);
        EXPECT_EQ(mPlayer->GetPopulationLimit(false), c.capped);
        EXPECT_EQ(mPlayer->GetPopulationLimit(true), c.ignored);
    }
    // More room than the plain limit leaves the plain limit.
    mPlayer->mAbilityFlags.Clear(52);
    mPlayer->mTechTree->mCivilisation = 1;
    mPlayer->mPopulationCapacity = 80;
    EXPECT_EQ(mPlayer->GetPopulationLimit(false), 50);
    ZVClearAllTables();
}
