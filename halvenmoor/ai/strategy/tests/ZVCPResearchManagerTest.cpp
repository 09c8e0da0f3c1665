/*
 * Exercises the manager that decides what a computer player researches. A requested technology
 * waits in a list for its epoch until an update finds a finished, idle building that teaches it
 * and the player can pay; it then moves to that building's production queue. A timer also adds
 * random requests when spending on them is allowed. The remaining tests cover the saved record,
 * the dump and the checksum, which must agree between a manager and its loaded copy. Times are
 * passed to Update by hand, so each test controls its own clock.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPResearchManager.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/units/ZVArchive.h"

using namespace census;

namespace {

class ResearchManager : public Census {
protected:
    ZVCPResearchManager& Research() { return mPlayer->GetResearchManager(); }
    // VisitRecord serves both directions: given a writer it fills the bytes, given a reader it
    // restores the manager from them.
    std::vector<uint8_t> Saved()
    {
        std::vector<uint8_t> bytes;
        ZVArchive writer = ZVArchive::Writer(bytes);
        Research().VisitRecord(writer);
        EXPECT_EQ(writer.Result(), 0);
        return bytes;
    }
    // A finished building of the class, idle.
    ZVComplexUnit* Building(int32_t classId)
    {
        ZVComplexUnit* b = Add(classId);
        b->mConstructionComplete = 1;
        // State 5000 counts as idle; the tests use 4000 for a busy building.
        b->SetState(5000);
        return b;
    }
};

std::string Dump(const ZVCPResearchManager& research)
{
    return PrintedText([&](std::FILE* out) { research.WriteOutOfSynchDump(out); });
}

} // namespace

TEST_F(ResearchManager, OnlyTechnologiesAProducingBuildingTeachesAreUseful)
{
    struct Case {
        int32_t id;
        bool useful;
    };
    const Case cases[] = {
        {kDrillNode, true},     // taught at the barracks
        {kAdvanceNode, true},   // an advance always is
        {kCraftNode, false},    // only citizens learn it
        {kCitizenNode, false},  // it makes a unit
        {0, false},             // no technology
        {424242, false},        // not in the tree
    };
    // The id is printed on failure because the rows have no names.
    for (const Case& c : cases) EXPECT_EQ(Research().IsUsefulTech(c.id), c.useful) << c.id;
}

TEST_F(ResearchManager, ARequestOrdersItsMissingProducerAndAnAdvanceGoesFirst)
{
    Research().Update(1);
    Research().RequestResearch(kDrillNode);
    Research().RequestResearch(kAdvanceNode);
    Research().RequestResearch(kCraftNode);
    // The drill was asked for before the advance but stands behind it. The craft leaves no entry,
    // since no building teaches it.
    EXPECT_EQ(Research().GetRequests(0), (std::vector<int32_t>{kAdvanceNode, kDrillNode}));
    EXPECT_TRUE(mPlayer->GetBuildManager().IsClassQueued(kBarracks)) << "the barracks that teaches the drill";
    EXPECT_FALSE(Research().HasRequestsBeyondCurrentEpoch());
}

TEST_F(ResearchManager, ARequestStartsAtAFreeFinishedProducerOnePerUpdate)
{
    // Each update removes one obstacle. At 10 the money is there but the barracks is unfinished,
    // at 20 it is finished but 10 is too little, and at 30 both conditions hold.
    mPlayer->SetResource(2, 100);
    ZVComplexUnit* barracks = Building(kBarracks);
    barracks->mConstructionComplete = 0;
    Research().RequestResearch(kDrillNode);
    Research().Update(10);
    EXPECT_EQ(Research().GetRequests(0), std::vector<int32_t>{kDrillNode}) << "an unfinished barracks teaches nothing";

    barracks->mConstructionComplete = 1;
    mPlayer->SetResource(2, 10);
    Research().Update(20);
    EXPECT_EQ(Research().GetRequests(0), std::vector<int32_t>{kDrillNode}) << "nor one the player cannot pay";

    mPlayer->SetResource(2, 100);
    Research().Update(30);
    EXPECT_TRUE(Research().GetRequests(0).empty());
    // Starting the research moves it from the request list to the barracks' queue and takes the
    // price of 30, leaving 70 of the 100.
    ASSERT_EQ(barracks->mProductionQueue.size(), 1u);
    EXPECT_EQ(barracks->mProductionQueue[0].mItemId, uint32_t(kDrillNode));
    EXPECT_EQ(mPlayer->GetResource(2), 70);
}

TEST_F(ResearchManager, OfSeveralProducersOnlyAnIdleOneIsAsked)
{
    // Enough money from the start, so the wait below can come only from the busy buildings.
    mPlayer->SetResource(2, 100);
    ZVComplexUnit* a = Building(kBarracks);
    ZVComplexUnit* b = Building(kBarracks);
    a->SetState(4000);
    b->SetState(4000);
    Research().RequestResearch(kDrillNode);
    Research().Update(10);
    EXPECT_EQ(Research().GetRequests(0).size(), 1u) << "both busy: the request waits";
    b->SetState(5000);
    Research().Update(20);
    EXPECT_TRUE(Research().GetRequests(0).empty());
    // The first barracks is still busy and must be passed over, not given the order because it
    // comes first.
    EXPECT_TRUE(a->mProductionQueue.empty());
    EXPECT_EQ(b->mProductionQueue.size(), 1u);
}

TEST_F(ResearchManager, TheNextRandomTimeFollowsTheDifficultyModifiers)
{
    struct Case {
        int32_t level, frequency, easy, hard;
        uint32_t next;
    };
    // The frequency is in seconds and the modifiers are percentages. Level 0 applies the easy one
    // (100 x 50% = 50 s), level 2 the hard one (100 x 200% = 200 s), and level 1 neither. Rounding
    // happens in whole seconds before the change to milliseconds: 3 x 50% is 1.5 s, which becomes
    // 2 s, or 2000.
    const Case cases[] = {
        {0, 100, 50, 200, 1000 + 50000}, // easy: half
        {1, 100, 50, 200, 1000 + 100000},
        {2, 100, 50, 200, 1000 + 200000},
        {2, 3, 50, 50, 1000 + 2000},     // 1.5 s rounds up
        {1, 0, 50, 200, 1000},           // no frequency: due at once
    };
    for (const Case& c : cases) {
        ZVCPParameters& p = mPlayer->GetParameters();
        p.mDifficultyLevel = c.level;
        p.mRandomResearchFrequency = c.frequency;
        p.mRandomResearchLevelOfDifficultyEasyModifier = c.easy;
        p.mRandomResearchLevelOfDifficultyHardModifier = c.hard;
        Research().SetNextRandomResearchTime(1000);
        EXPECT_EQ(Research().GetNextRandomTime(), c.next) << c.level << " " << c.frequency;
    }
}

TEST_F(ResearchManager, TheFirstUpdateSetsTheTimeAndRandomResearchPicksWhatAProducerTeaches)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mDifficultyLevel = 1;
    p.mRandomResearchFrequency = 10;
    Building(kBarracks);
    Research().Update(500);
    // The first update starts the timer without picking anything: 500 plus 10 s is 10500.
    EXPECT_EQ(Research().GetNextRandomTime(), 10500u);
    EXPECT_EQ(Research().GetCurrentEpoch(), 0);
    EXPECT_EQ(Research().GetCurrentEpochTechs(), (std::vector<int32_t>{kDrillNode, kAdvanceNode}));

    // Not allowed to spend: nothing is picked when the time comes.
    Research().Update(10501);
    EXPECT_TRUE(Research().GetRequests(0).empty());
    // The timer restarts even though nothing was picked, and it counts from the update's own time,
    // 10501, not from the 10500 that was due.
    EXPECT_EQ(Research().GetNextRandomTime(), 20501u);
    Research().SetCanSpendForRandomTechResearch(true);
    Research().Update(20502);
    // The epoch lists two technologies, but the one building standing is a barracks, which teaches
    // the drill, so the random pick has a single candidate.
    EXPECT_EQ(Research().GetRequests(0), std::vector<int32_t>{kDrillNode});
}

TEST_F(ResearchManager, TheRecordReadsBackWholeAndBadRecordsAreRefusedOrTrimmed)
{
    Research().Update(100);
    Research().RequestResearch(kDrillNode);
    Research().SetCanSpendForRandomTechResearch(true);
    const std::vector<uint8_t> bytes = Saved();
    ZVCPResearchManager loaded(*mPlayer);
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.VisitRecord(reader);
    ASSERT_EQ(reader.Result(), 0);
    EXPECT_EQ(loaded.GetChecksum(), Research().GetChecksum());
    // The checksum adds its values up, so two swapped fields could leave it unchanged. The dump
    // prints them by name and in order, and would show the swap.
    EXPECT_EQ(Dump(loaded), Dump(Research()));

    // Every shorter length, including 0, must be refused with result 9. A new manager for each cut
    // keeps one failed read from affecting the next.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVCPResearchManager partial(*mPlayer);
        ZVArchive r = ZVArchive::Reader(bytes.data(), cut);
        partial.VisitRecord(r);
        EXPECT_EQ(r.Result(), 9) << cut;
    }

    // Ids of technologies the tree lacks, or that make units, go; an epoch
    // outside the tree refuses.
    Research().Clear();
    // A record written by hand in the order VisitRecord reads it: the count and ids of the current
    // epoch's technologies, 14 request lists (empty here), the next random time, the current epoch
    // and two one-byte flags. A change to the saved layout has to be repeated here.
    std::vector<uint8_t> odd;
    ZVArchive w = ZVArchive::Writer(odd);
    uint32_t three = 3, none = 0, time = 0, bad = 14;
    int32_t ids[] = {kDrillNode, kCitizenNode, 424242};
    w.U32("n", three);
    for (int32_t& id : ids) w.I32("id", id);
    for (int e = 0; e < 14; ++e) w.U32("n", none);
    w.U32("t", time);
    // Remembers where the epoch field begins, so that it can be overwritten below without building
    // the record again.
    const size_t epochAt = odd.size();
    w.U32("e", time);
    uint8_t flag = 0;
    w.U8("f", flag);
    w.U8("f", flag);
    ZVCPResearchManager trimmed(*mPlayer);
    ZVArchive t = ZVArchive::Reader(odd.data(), odd.size());
    trimmed.VisitRecord(t);
    ASSERT_EQ(t.Result(), 0);
    EXPECT_EQ(trimmed.GetCurrentEpochTechs(), std::vector<int32_t>{kDrillNode});
    // The 14 request lists belong to epochs 0 to 13, so 14 is the first value outside. Nothing
    // else in the record changes, which leaves the epoch as the one cause of the refusal.
    std::memcpy(odd.data() + epochAt, &bad, 4);
    ZVCPResearchManager refused(*mPlayer);
    ZVArchive r = ZVArchive::Reader(odd.data(), odd.size());
    refused.VisitRecord(r);
    EXPECT_EQ(r.Result(), 9);
}

TEST_F(ResearchManager, DumpAndChecksumFollowTheState)
{
    // With no frequency the next random time equals the time of the update, which makes the 7 in
    // the expected text predictable.
    mPlayer->GetParameters().mRandomResearchFrequency = 0;
    Research().Update(7);
    Research().RequestResearch(kAdvanceNode);
    const std::string expected =
        "OUT OF SYNCH DUMP: CurrentEpochTechs Loop 0:        1008\n"
        "OUT OF SYNCH DUMP: CurrentEpochTechs Loop 1:        1009\n"
        "OUT OF SYNCH DUMP: CurrentEpochTechs Loop 0 Inner Loop 0:        1009\n"
        "OUT OF SYNCH DUMP: NextRandomTime:        7\n"
        "OUT OF SYNCH DUMP: CurrentEpoch:        0\n"
        "OUT OF SYNCH DUMP: InitializationDone:        1\n"
        "OUT OF SYNCH DUMP: CanSpendForRandomTechResearch:        0\n";
    // The text is compared character by character, spacing included. The line with an inner loop
    // is the request for epoch 0, the advance (1009), printed under the same label as the
    // technologies.
    EXPECT_EQ(Dump(Research()), expected);
    // The two technologies, the requested advance, 1 for the finished initialization, 0 for the
    // values that are zero, and the time 7 make 3034.
    EXPECT_EQ(Research().GetChecksum(), 1008u + 1009 + 1009 + 1 + 0 + 7);
    // A new ESChecksum for each call, so both totals start from the same point and can be
    // compared.
    auto sum = [this] {
        ESChecksum checksum(true);
        mPlayer->GetChecksum(checksum);
        return checksum.GetTotalChecksum();
    };
    const auto before = sum();
    // Nothing but this flag changes between the two sums, so a different total shows that the
    // player's checksum takes in the research manager.
    Research().SetCanSpendForRandomTechResearch(true);
    EXPECT_NE(sum(), before) << "the player's checksum holds the research manager's";
}
