#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPResearchManager.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/ai/strategy/tests/EconomyFixture.h"
#include "halvenmoor/players/ZVTechTree.h"

namespace economy {
namespace {

class Civilization : public Economy {
protected:
    void SetUp() override
    {
        Economy::SetUp();
        if (HasFatalFailure()) return;
        mHuman->Initialise(mTemplate);
        ZVCPServices& services = ZVGetComputerPlayerServices();
        services.mRandomUnit = [this] { return mUnit; };
        services.mRandomBetween = [this](int32_t low, int32_t) {
            ++mDraws;
            return low;
        };
        ZVCPParameters& p = mPlayer->GetParameters();
        p.mEpochAdvanceFrequencyMinimum = 2;
        p.mEpochAdvanceFrequencyMaximum = 4;
        p.mEpochAdvanceFrequencyLevelOfDifficultyEasyModifier = 50;
        p.mEpochAdvanceFrequencyLevelOfDifficultyHardModifier = 200;
        p.mDifficultyLevel = 1;
        p.mDifficultySlider = 0;
    }
    void SetEpochs(int32_t own, int32_t human)
    {
        mPlayer->GetTechTree()->mCurrentEpoch = own;
        mHuman->GetTechTree()->mCurrentEpoch = human;
    }
    uint32_t NextAdvance() { return Civilization_().GetRecord().mNextEpochAdvanceTime; }
    ZVCPCivilizationManager& Civilization_() { return mPlayer->GetCivilizationManager(); }

    double mUnit = 0.5;
    int32_t mDraws = 0;
};

TEST_F(Civilization, TheNextAdvanceIsDrawnFromTheFrequencyByDifficultyAndLead)
{
    struct Case {
        const char* what;
        int32_t level, slider, minimum, maximum, own, human;
        uint32_t delay;
    } cases[] = {
        // Level with the human, medium: 3 minutes.
        {"medium", 1, 0, 2, 4, 0, 0, 180000},
        {"easy halves", 0, 0, 2, 4, 0, 0, 90000},
        {"hard doubles", 2, 0, 2, 4, 0, 0, 360000},
        {"the first slider step level with the leader", 1, 1, 2, 4, 0, 0, 18000000},
        {"the first slider step behind the leader", 1, 1, 2, 4, 0, 1, 180000},
        {"a negative product counts as its size", 1, 0, -4, -2, 0, 0, 180000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVCPParameters& p = mPlayer->GetParameters();
        p.mDifficultyLevel = c.level;
        p.mDifficultySlider = c.slider;
        p.mEpochAdvanceFrequencyMinimum = c.minimum;
        p.mEpochAdvanceFrequencyMaximum = c.maximum;
        SetEpochs(c.own, c.human);
        Civilization_().GetRecord().mSetNextEpochAdvanceTime = 1;
        Civilization_().SetNextEpochAdvanceTime(1000, false);
        EXPECT_EQ(NextAdvance(), 1000u + c.delay);
        EXPECT_EQ(Civilization_().GetRecord().mSetNextEpochAdvanceTime, 0);
    }
    Civilization_().SetNextEpochAdvanceTime(4321, true);
    EXPECT_EQ(NextAdvance(), 4321u);
}

TEST_F(Civilization, TheHighestHumanEpochKeepsTheFirstLeader)
{
    ZVPlayer* leader = nullptr;
    SetEpochs(0, 2);
    EXPECT_EQ(Civilization_().GetHighestHumanEpoch(&leader), 2);
    EXPECT_EQ(leader, mHuman);
    EXPECT_TRUE(Civilization_().IsBehindHumanPlayer(nullptr));
    // A second human at the same epoch does not take the lead.
    auto* second = new ZVPlayer(UWideString("second"), 3);
    second->Initialise(mTemplate);
    second->GetTechTree()->mCurrentEpoch = 2;
    gWorld.SetPlayer(3, second);
    gWorld.SetPlayerCount(4);
    leader = nullptr;
    EXPECT_EQ(Civilization_().GetHighestHumanEpoch(&leader), 2);
    EXPECT_EQ(leader, mHuman);
    // Without humans (or with one slot) the highest epoch is 0.
    mHuman->SetHuman(false);
    second->SetHuman(false);
    EXPECT_EQ(Civilization_().GetHighestHumanEpoch(nullptr), 0);
    EXPECT_FALSE(Civilization_().IsBehindHumanPlayer(nullptr));
}

TEST_F(Civilization, AnAdvanceWaitsForItsTimeTheEndEpochAndTheLeadingHuman)
{
    std::vector<int32_t> researched;
    Civilization_().GetPeers().mResearchTechnology = [&researched](int32_t id) { researched.push_back(id); };
    ZVCPCivilizationManager::Record& r = Civilization_().GetRecord();
    // Before its time: nothing.
    SetEpochs(0, 0);
    r.mNextEpochAdvanceTime = 5000;
    r.mMeetingSOLRequirements = 1;
    Civilization_().AttemptEpochAdvance(4999);
    EXPECT_EQ(r.mMeetingSOLRequirements, 1);
    // At the end epoch: nothing.
    SetEpochs(mPlayer->GetTechTree()->mEndEpoch, 13);
    Civilization_().AttemptEpochAdvance(6000);
    EXPECT_EQ(NextAdvance(), 5000u);
    // Ahead of every human: tried again a minute later, without a draw.
    SetEpochs(1, 0);
    Civilization_().AttemptEpochAdvance(6000);
    EXPECT_EQ(NextAdvance(), 66000u);
    EXPECT_EQ(r.mMeetingSOLRequirements, 0);
    EXPECT_EQ(mDraws, 0);
    EXPECT_TRUE(researched.empty());
    // Ignoring humans, with no epoch technology on offer: tried again too.
    Node(census::kAdvanceNode)->SetAvailable(false);
    mPlayer->GetParameters().mIgnoreHumanPlayers = 1;
    Civilization_().AttemptEpochAdvance(66000);
    EXPECT_EQ(NextAdvance(), 126000u);
    EXPECT_EQ(r.mMeetingResourceRequirements, 0);
}

// The tech tree offers the advance of every epoch in the game's range; only
// the current epoch's can be taught now. One of a later epoch, handed on,
// would wait in its epoch's queue and hold every further attempt back.
TEST_F(Civilization, AnAdvanceIsChosenAmongTheCurrentEpochsOnly)
{
    constexpr int32_t kLaterAdvance = 2009;
    ZVTechTree* tree = mPlayer->GetTechTree();
    ASSERT_GE(tree->mEndEpoch, 2);
    auto later = std::make_unique<ZVTechTreeNode>();
    ZVTechRecord record = techtest::Tech(kLaterAdvance, kzvTechKindAdvance);
    record.mOfferings = {census::kTownCentre};
    later->LoadRecord(record, tree, false);
    later->mAvailable = 1;
    tree->GetEpoch(1).mNodes[kLaterAdvance] = std::move(later);
    ASSERT_TRUE(Node(kLaterAdvance)->IsAvailable());

    std::vector<int32_t> researched;
    Civilization_().GetPeers().mResearchTechnology = [&researched](int32_t id) { researched.push_back(id); };
    // Every draw takes the last candidate.
    ZVGetComputerPlayerServices().mRandomBetween = [](int32_t, int32_t high) { return high; };
    ZVCPCivilizationManager::Record& r = Civilization_().GetRecord();
    SetEpochs(0, 0);
    r.mNextEpochAdvanceTime = 0;
    Civilization_().AttemptEpochAdvance(1000);
    EXPECT_EQ(researched, std::vector<int32_t>{census::kAdvanceNode});
    EXPECT_EQ(r.mMeetingResourceRequirements, 1);

    // With the current epoch's advance gone, the later one is no choice:
    // tried again a minute later.
    researched.clear();
    r.mMeetingResourceRequirements = 0;
    Node(census::kAdvanceNode)->SetAvailable(false);
    Civilization_().AttemptEpochAdvance(2000);
    EXPECT_TRUE(researched.empty());
    EXPECT_EQ(r.mMeetingResourceRequirements, 0);
    EXPECT_EQ(NextAdvance(), 62000u);
}

// The advance under way ends when the next epoch is reached: the gate opens
// again and a new time is drawn at the next update; an advance given up
// for want of a town centre does the same.
TEST_F(Civilization, ReachingTheNextEpochOpensTheGateForTheFollowingAdvance)
{
    ZVTechTree* tree = mPlayer->GetTechTree();
    ZVCPCivilizationManager::Record& r = Civilization_().GetRecord();
    SetEpochs(0, 0);
    r.mMeetingResourceRequirements = 1;
    r.mSetNextEpochAdvanceTime = 0;
    tree->GetEpoch(1).mAvailable = 1;
    tree->ResearchTechnology(1, nullptr);
    ASSERT_EQ(tree->mCurrentEpoch, 1);
    EXPECT_EQ(r.mMeetingResourceRequirements, 0);
    EXPECT_EQ(r.mSetNextEpochAdvanceTime, 1);

    // A technology that is no epoch leaves the advance alone.
    r.mMeetingResourceRequirements = 1;
    r.mSetNextEpochAdvanceTime = 0;
    mPlayer->OnTechnologyResearched(census::kDrillNode);
    EXPECT_EQ(r.mMeetingResourceRequirements, 1);

    // The research manager giving the advance up.
    ZVCPResearchManagerPeers& research = mPlayer->GetResearchManager().GetPeers();
    ASSERT_TRUE(research.mAbandonEpochAdvance);
    research.mAbandonEpochAdvance();
    EXPECT_EQ(r.mMeetingResourceRequirements, 0);
    EXPECT_EQ(r.mSetNextEpochAdvanceTime, 1);
}

// A loaded tree replays its researched epochs as the loaded world installs
// its players: the advance under way, and its time, are the loaded
// records' and stay as they are.
TEST_F(Civilization, ALoadedTreesReplayLeavesTheAdvanceUnderWayAlone)
{
    ZVTechTree* tree = mPlayer->GetTechTree();
    ZVCPCivilizationManager::Record& r = Civilization_().GetRecord();
    SetEpochs(0, 0);
    r.mMeetingResourceRequirements = 1;
    r.mSetNextEpochAdvanceTime = 0;
    r.mNextEpochAdvanceTime = 123456;
    tree->mLoaded = 1;
    mPlayer->PrepareTechTreeForGame(tree->mCivilisation, 0, 0);
    EXPECT_FALSE(mPlayer->IsReplayingLoadedTree());
    EXPECT_EQ(r.mMeetingResourceRequirements, 1);
    EXPECT_EQ(r.mSetNextEpochAdvanceTime, 0);
    EXPECT_EQ(r.mNextEpochAdvanceTime, 123456u);
}

TEST_F(Civilization, TheFirstUpdatePlansWoodGoldAndCitizensAndOnlySchedulesTheSettlementCheck)
{
    mPlayer->GetParameters().mCitizenTargetCountPopLimitPercentage = 1.0f;
    const int32_t target = Units().GetDesiredCitizenCount();
    mTime = 2000;
    Civilization_().Update(mTime);
    const ZVCPResourceManager& r = Resources();
    EXPECT_EQ(r.GetNeed(3), 1000);
    EXPECT_EQ(r.GetNeed(5), 1000);
    EXPECT_EQ(r.GetNeed(2), 50 * target);
    const ZVCPCivilizationManager::Record& rec = Civilization_().GetRecord();
    EXPECT_EQ(rec.mInitializationDone, 1);
    EXPECT_EQ(rec.mSetNextEpochAdvanceTime, 0);
    // No building check in the opening.
    EXPECT_EQ(rec.mCanSpendForCivBuildingMaintenance, 0);
    EXPECT_EQ(Civilization_().GetNextRepairCheckTime(), 2000u + 31000u);
}

TEST_F(Civilization, TheDumpAndTheSumCoverTheRecord)
{
    ZVCPCivilizationManager& c = Civilization_();
    c.GetBuildingMap()[41] = 2;
    c.GetRecord().mNextEpochAdvanceTime = 700;
    c.GetRecord().mCanSpendForMorale = 1;
    const std::string dump = PrintedText([&](std::FILE* out) { c.DumpOutOfSync(out); });
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  BuildingMap Type 41:        2\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  NextEpochAdvanceTime:        700\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  CanSpendForMorale:        1\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  ResourceNeeds Loop 6:        0\n"), std::string::npos);
    const uint32_t before = c.GetChecksum();
    c.GetBuildingMap()[41] = 3;
    EXPECT_EQ(c.GetChecksum(), before + 1);
    c.GetRecord().mCanSpendForMorale = 0;
    EXPECT_EQ(c.GetChecksum(), before);
}

} // namespace
} // namespace economy
