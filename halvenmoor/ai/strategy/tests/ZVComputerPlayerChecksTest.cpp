// The checks a computer player answers otherwise than a person: research,
// price, batch size, a building's shot, the wonder it may build and the most
// buildings of a kind.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPBuildingCounts.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/players/ZVPlayer.h"

using namespace census;

namespace {

constexpr int32_t kWonder = 59;         // the wonder of civilisation 6
constexpr int32_t kWonderNode = 1011;   // makes it
constexpr int32_t kAbilityNode = 1012;  // an ability the citizens learn
constexpr int32_t kMissingNode = 1999;  // no node of the tree

class ComputerPlayerChecks : public Census {
protected:
    void AddTechnologies(std::vector<ZVTechEpoch>& epochs) override
    {
        ZVTechRecord wonder = techtest::Tech(kWonderNode, kzvTechKindUnique);
        wonder.SetInt(164, kWonder);
        wonder.mBlock[172] = 1;
        wonder.mOfferings = {uint32_t(kCitizen)};
        ZVTechRecord ability = techtest::Tech(kAbilityNode, kzvTechKindAbility);
        ability.SetInt(140, 500);
        ability.mOfferings = {uint32_t(kCitizen)};
        epochs[0].mNodes.push_back(wonder);
        epochs[0].mNodes.push_back(ability);
    }
    void SetUp() override
    {
        Census::SetUp();
        ZVTableRecord record = MakeClassRecord(kWonder, 2, "wonder");
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        ASSERT_NE(c, nullptr);
        c->mMaxHitPoints = 100;
        c->mTechNodeId = kWonderNode;
        ASSERT_TRUE(ZVRegisterUnitClass(c));
        c->Dereference();
        for (int32_t id : {kWonderNode, kAbilityNode}) Node(id)->SetAvailable(true);
        mHuman = std::make_unique<ZVPlayer>(UWideString("person"), 1);
        mHuman->Initialise(mTemplate);
        for (int32_t id : {kSoldierNode, kAbilityNode}) mHuman->GetTechTree()->GetNode(id)->SetAvailable(true);
    }
    void TearDown() override
    {
        mHuman.reset();
        Census::TearDown();
    }
    std::unique_ptr<ZVPlayer> mHuman;
};

} // namespace

// A node the tree lacks and an ability pass a computer player's research test
// without a price; a person is refused both. Anything else is asked as a
// person's is (before, the computer player answered as a person).
TEST_F(ComputerPlayerChecks, TheResearchTestPassesAnAbilityAndAMissingNodeForTheComputerPlayerAlone)
{
    struct Case {
        int32_t node;
        bool computer, person;
    };
    const Case cases[] = {{kMissingNode, true, false}, {kAbilityNode, true, false}, {kSoldierNode, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        for (ZVPlayer* p : {static_cast<ZVPlayer*>(mPlayer.get()), mHuman.get()}) p->SetAllResources(0);
        int32_t reason = 0;
        EXPECT_EQ(mPlayer->CanUseTechNode(c.node, kCitizen, 1, true, 3, false, true, &reason, nullptr), c.computer);
        EXPECT_EQ(mHuman->CanUseTechNode(c.node, kCitizen, 1, true, 3, false, true, &reason, nullptr), c.person);
    }
    // With the food the soldier costs both may train one.
    for (ZVPlayer* p : {static_cast<ZVPlayer*>(mPlayer.get()), mHuman.get()}) {
        p->SetAllResources(1000);
        EXPECT_TRUE(p->CanUseTechNode(kSoldierNode, kBarracks, 1, true, 3, false, false, nullptr, nullptr));
    }
}

// An epoch record of the computer player's own tree is always affordable; a
// person in debt cannot pay even a price of nothing, nor can the computer
// player pay for anything else.
TEST_F(ComputerPlayerChecks, AnEpochRecordIsAffordableToTheComputerPlayerAlone)
{
    for (ZVPlayer* p : {static_cast<ZVPlayer*>(mPlayer.get()), mHuman.get()})
        for (int32_t r = 2; r <= 6; ++r) p->SetResource(r, -1);
    for (int32_t e : {0, 5, 13}) {
        SCOPED_TRACE(e);
        int32_t missing = 7;
        EXPECT_TRUE(mPlayer->CanAfford(mPlayer->GetTechTree()->GetNode(e), 0, 1.0f, 1, &missing));
        EXPECT_EQ(missing, 0);
        EXPECT_FALSE(mHuman->CanAfford(mHuman->GetTechTree()->GetNode(e), 0, 1.0f, 1, nullptr));
        // Another tree's epoch record is no record of the player's.
        EXPECT_FALSE(mPlayer->CanAfford(mHuman->GetTechTree()->GetNode(e), 0, 1.0f, 1, nullptr));
    }
    EXPECT_FALSE(mPlayer->CanAfford(Node(kSoldierNode), 0, 1.0f, 1, nullptr));
    EXPECT_FALSE(mPlayer->CheckCost(Node(kSoldierNode), 0, 1.0f, 1, nullptr));
}

TEST_F(ComputerPlayerChecks, CitizensAreTrainedFiftyAtATimeAndEveryOtherClassOne)
{
    EXPECT_EQ(mPlayer->GetClassBatchLimit(kCitizen), 50);
    for (int32_t c : {kSoldier, kHouse, kTownCentre, 0}) EXPECT_EQ(mPlayer->GetClassBatchLimit(c), 1) << c;
    for (int32_t c : {kCitizen, kSoldier}) EXPECT_EQ(mHuman->GetClassBatchLimit(c), 1) << c;
}

// An own building shooting at a living unit while above half its hit points
// fires only on a draw the difficulty sets; anything else may always shoot,
// and draws nothing.
TEST_F(ComputerPlayerChecks, ABuildingShootsOnADrawTheDifficultySets)
{
    int draws = 0;
    double unit = 0.5;
    ZVGetComputerPlayerServices().mRandomUnit = [&] {
        ++draws;
        return unit;
    };
    ZVComplexUnit* tower = Add(kTownCentre);
    ZVComplexUnit* target = Add(kSoldier, 7.0f, 7.0f);
    EXPECT_TRUE(mPlayer->MayStructureAttack(*tower, target)) << "no attack goal";
    EXPECT_EQ(draws, 0);
    tower->AssignGoal(new ZVUGAttackUnit(tower, target, true), false, 0);
    struct Case {
        int32_t level;
        double draw;
        bool fires;
    };
    const Case cases[] = {{0, 0.94, false}, {0, 0.95, true}, {1, 0.5, false}, {1, 0.75, true},
                          {2, 0.14, false}, {2, 0.15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.draw);
        mPlayer->SetDifficultyLevel(c.level);
        unit = c.draw;
        draws = 0;
        EXPECT_EQ(mPlayer->MayStructureAttack(*tower, target), c.fires);
        EXPECT_EQ(draws, 1);
    }
    mPlayer->SetDifficultyLevel(0);
    unit = 0.0;
    draws = 0;
    tower->mHitPoints = 50;
    EXPECT_TRUE(mPlayer->MayStructureAttack(*tower, target)) << "at half its hit points";
    tower->mHitPoints = 100;
    target->mHitPoints = 0;
    EXPECT_TRUE(mPlayer->MayStructureAttack(*tower, target)) << "a dead target";
    EXPECT_EQ(draws, 0);
    EXPECT_TRUE(mHuman->MayStructureAttack(*tower, target));
}

// The wonder the building check and the build manager ask for: only in epoch
// 9, by civilisation, while its node is available (before, nothing answered
// and no computer player ever asked for a wonder).
TEST_F(ComputerPlayerChecks, TheWonderOnOfferIsTheCivilisationsInEpochNine)
{
    ZVTechTree* tree = mPlayer->GetTechTree();
    const auto offered = [this] {
        const ZVCPCivilizationManagerPeers& peers = mPlayer->GetCivilizationManager().GetPeers();
        return peers.mGetAvailableWonderClassID ? peers.mGetAvailableWonderClassID() : 0u;
    };
    struct Case {
        int32_t epoch, civilisation;
        bool available;
        uint32_t wonder;
    };
    const Case cases[] = {{9, 6, true, uint32_t(kWonder)}, {8, 6, true, 0}, {10, 6, true, 0},
                          {9, 5, true, 0},                 {9, 6, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.epoch << " " << c.civilisation << " " << c.available);
        tree->mCurrentEpoch = c.epoch;
        tree->mCivilisation = c.civilisation;
        Node(kWonderNode)->SetAvailable(c.available);
        EXPECT_EQ(mPlayer->GetCivilizationManager().GetAvailableWonderClassID(), c.wonder);
        EXPECT_EQ(offered(), c.wonder);
    }
    // Civilisations 7, 8, 9 and 11 name classes this table lacks.
    Node(kWonderNode)->SetAvailable(true);
    tree->mCurrentEpoch = 9;
    for (int32_t civilisation : {7, 8, 9, 11}) {
        tree->mCivilisation = civilisation;
        EXPECT_EQ(mPlayer->GetCivilizationManager().GetAvailableWonderClassID(), 0u) << civilisation;
    }
}

// The most booby traps and missile bases the check orders: the entry of the
// kind (define 33, 32) when above 0, else the behaviour's; an entry under a
// class id is no kind's (before, the check read the behaviour alone).
TEST_F(ComputerPlayerChecks, TheMostBuildingsOfAKindAreTheKindsEntryOverTheBehaviours)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mMaximumBoobyTrapCount = 2;
    p.mMaximumMissileBaseCount = 4;
    std::map<int32_t, int32_t>& most = mPlayer->GetCivilizationManager().GetMaximumBuildingMap();
    const ZVCPBuildingCounts& counts = mPlayer->GetBuildingCounts();
    EXPECT_EQ(counts.GetMaximum(33), 2);
    EXPECT_EQ(counts.GetMaximum(32), 4);
    most[670] = 9;
    most[507] = 9;
    EXPECT_EQ(counts.GetMaximum(33), 2);
    EXPECT_EQ(counts.GetMaximum(32), 4);
    most[kzvcpBoobyTrapKind] = 5;
    most[kzvcpMissileBaseKind] = 7;
    EXPECT_EQ(counts.GetMaximum(33), 5);
    EXPECT_EQ(counts.GetMaximum(32), 7);
    most[kzvcpBoobyTrapKind] = 0;
    EXPECT_EQ(counts.GetMaximum(33), 2);
}

TEST_F(ComputerPlayerChecks, AUnitWithoutZonesHoldsNoKeyedRecord)
{
    const ZVComplexUnit* unit = Add(kSoldier);
    for (uint32_t key : {0u, 1u, 7u}) EXPECT_EQ(unit->FindKeyedRecord(key), nullptr) << key;
}
