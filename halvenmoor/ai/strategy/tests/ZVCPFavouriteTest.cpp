// A computer player chooses its land, sea and air favourites again when it
// reaches an epoch, among the fighting classes of that epoch it can make.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/players/ZVTechTree.h"

namespace {

using census::kArcher;
using census::kArcheryRange;
using census::kArcheryRangeNode;
using census::kArcherNode;
using census::kCitizen;
using census::kSoldier;
using census::kSoldierNode;

constexpr int32_t kSoldierFamily = 4, kArcherFamily = 7;

class Favourite : public census::Census {
protected:
    void SetUp() override
    {
        census::Census::SetUp();
        if (HasFatalFailure()) return;
        // Soldiers belong to the first epoch, archers to the second; both
        // walk on land.
        for (auto [id, family, epoch] : {std::tuple{kSoldier, kSoldierFamily, 0}, {kArcher, kArcherFamily, 1}}) {
            ZVUnitClass* c = ZVGetUnitClass(id);
            c->mUnitType = family;
            c->mEpoch = epoch;
            c->mMovementDomain = kzvDomainLand;
        }
        ZVGetComputerPlayerServices().mRandomBetween = [this](int32_t low, int32_t high) {
            mDraws.emplace_back(low, high);
            return high;
        };
    }
    bool Screens(const ZVUnitClass& c, int32_t epoch, int32_t window = 0, bool land = true)
    {
        ZVAIFOFavoriteUnitScreener screen(mPlayer.get(), false, land, false, epoch, window);
        return screen.Screen(c);
    }
    std::vector<std::pair<int32_t, int32_t>> mDraws;
};

TEST_F(Favourite, APlayerThatReachesAnEpochTakesItsLandFavouriteFromThatEpoch)
{
    const ZVCPParameters& p = mPlayer->GetParameters();
    ASSERT_EQ(p.mLandFavorite, 814);
    mPlayer->GetTechTree()->mCurrentEpoch = 1;
    mPlayer->OnTechnologyResearched(1);
    // The archers are the second epoch's only land fighters: one family of
    // one class, drawn family first. Sea and air find nothing and keep
    // their defaults; every choice is in the history.
    EXPECT_EQ(p.mLandFavorite, kArcher);
    EXPECT_EQ(p.mSeaFavorite, 828);
    EXPECT_EQ(p.mAirFavorite, 847);
    EXPECT_EQ(mDraws, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}}));
    EXPECT_EQ(mPlayer->GetFavoriteUnitHistory(),
              (std::vector<std::pair<uint32_t, int32_t>>{{uint32_t(kArcher), 1}, {828u, 1}, {847u, 1}}));
}

TEST_F(Favourite, TheDrawTakesAFamilyByItsOrderThenAClassOfIt)
{
    // Both classes in the first epoch, in two families: the groups are
    // ordered by family, so the last draw picks the archers' group.
    ZVGetUnitClass(kArcher)->mEpoch = 0;
    mPlayer->GetTechTree()->mCurrentEpoch = 0;
    mPlayer->ChooseLandFavorite();
    EXPECT_EQ(mPlayer->GetParameters().mLandFavorite, kArcher);
    ASSERT_EQ(mDraws.size(), 2u);
    EXPECT_EQ(mDraws[0], std::make_pair(0, 1));
    EXPECT_EQ(mDraws[1], std::make_pair(0, 0));
    // One family of both: the class draw spans the family's classes.
    ZVGetUnitClass(kArcher)->mUnitType = kSoldierFamily;
    mDraws.clear();
    mPlayer->ChooseLandFavorite();
    EXPECT_EQ(mDraws, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(mPlayer->GetParameters().mLandFavorite, kArcher);
}

TEST_F(Favourite, AReachedEpochWithoutALandFighterKeepsTheFavourite)
{
    mPlayer->GetTechTree()->mCurrentEpoch = 2;
    mPlayer->OnTechnologyResearched(2);
    EXPECT_EQ(mPlayer->GetParameters().mLandFavorite, 814);
    EXPECT_TRUE(mDraws.empty());
}

TEST_F(Favourite, TheScreenTakesOnlyWhatThePlayerCanMakeOfTheEpochAndDomain)
{
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    EXPECT_TRUE(Screens(archer, 1));
    struct Case {
        const char* what;
        int32_t epoch, window;
        bool land;
        bool expected;
    } cases[] = {{"a later epoch's class", 0, 5, true, false},
                 {"an earlier epoch's class outside the window", 2, 0, true, false},
                 {"an earlier epoch's class inside the window", 2, 1, true, true},
                 {"an epoch past the last screens for the first", 20, 0, true, false},
                 {"land not allowed", 1, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Screens(archer, c.epoch, c.window, c.land), c.expected);
    }
    // Epoch 20 screens for epoch 0, where the soldiers are.
    EXPECT_TRUE(Screens(*ZVGetUnitClass(kSoldier), 20));
    EXPECT_FALSE(Screens(*ZVGetUnitClass(kCitizen), 0, 13)) << "citizens are no favourites";

    struct Change {
        const char* what;
        void (*apply)(ZVUnitClass& c, ZVTechTreeNode& node);
    } changes[] = {
        {"no attack", [](ZVUnitClass& c, ZVTechTreeNode&) { c.mAttack = 0; }},
        {"no speed", [](ZVUnitClass& c, ZVTechTreeNode&) { c.mMaxVelocity = 0.0f; }},
        {"a hero", [](ZVUnitClass& c, ZVTechTreeNode&) { c.mUnitType = 27; }},
        {"a siege family", [](ZVUnitClass& c, ZVTechTreeNode&) { c.mUnitType = 13; }},
        {"a transport", [](ZVUnitClass& c, ZVTechTreeNode&) { c.mIsTransportKind = 1; }},
        {"category 22", [](ZVUnitClass& c, ZVTechTreeNode&) { c.mCategory = 22; }},
        {"class flag 28", [](ZVUnitClass& c, ZVTechTreeNode&) {
             if (c.mClassFlags.GetBitCount() <= 28) c.mClassFlags.Resize(29, false);
             c.mClassFlags.Set(28);
         }},
        {"its technology researched", [](ZVUnitClass&, ZVTechTreeNode& n) { n.mResearched = 1; }},
        {"its technology closed", [](ZVUnitClass&, ZVTechTreeNode& n) { n.SetAvailable(false); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const int32_t attack = archer.mAttack, family = archer.mUnitType, category = archer.mCategory;
        const float speed = archer.mMaxVelocity;
        const auto transport = archer.mIsTransportKind;
        ZVTechTreeNode& node = *Node(kArcherNode);
        const uint8_t researched = node.mResearched, available = node.mAvailable;
        change.apply(archer, node);
        EXPECT_FALSE(Screens(archer, 1));
        archer.mAttack = attack;
        archer.mMaxVelocity = speed;
        archer.mUnitType = family;
        archer.mIsTransportKind = transport;
        archer.mCategory = category;
        if (archer.mClassFlags.GetBitCount() > 28) archer.mClassFlags.Clear(28);
        node.mResearched = researched;
        node.mAvailable = available;
        EXPECT_TRUE(Screens(archer, 1));
    }
}

TEST_F(Favourite, AClassWhoseProducerIsNoLongerOfferedNeedsOneOfThePlayersProducers)
{
    // The archery range's own technology researched: the player makes
    // archers only where it has a range.
    Node(kArcheryRangeNode)->mResearched = 1;
    const ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    EXPECT_FALSE(Screens(archer, 1));
    Add(kArcheryRange, 8.0f, 8.0f);
    EXPECT_TRUE(Screens(archer, 1));
    (void)kSoldierNode;
}

// Upgrades of the second and third epochs and a plain technology of the
// second: reaching an epoch researches that epoch's upgrades alone.
constexpr int32_t kSecondUpgrade = 2001, kSecondCraft = 2002, kThirdUpgrade = 3001;

class EpochReached : public Favourite {
protected:
    void AddTechnologies(std::vector<ZVTechEpoch>& epochs) override
    {
        epochs[1].mNodes = {techtest::Tech(kSecondUpgrade, kzvTechKindUpgrade), techtest::Tech(kSecondCraft, 0)};
        epochs[2].mNodes = {techtest::Tech(kThirdUpgrade, kzvTechKindUpgrade)};
    }
    void SetUp() override
    {
        Favourite::SetUp();
        if (HasFatalFailure()) return;
        // Upgrades are open to the civilisations, not to a player of none.
        mPlayer->GetTechTree()->mCivilisation = 1;
        for (int32_t id : {kSecondUpgrade, kSecondCraft, kThirdUpgrade}) {
            ASSERT_NE(Node(id), nullptr);
            Node(id)->SetAvailable(true);
        }
    }
    void TearDown() override
    {
        ZVGetComputerPlayerScenarioControl() = ZVCPScenarioControl{};
        Favourite::TearDown();
    }
    void Reach(int32_t epoch)
    {
        mPlayer->GetTechTree()->mCurrentEpoch = epoch;
        mPlayer->OnTechnologyResearched(epoch);
    }
    std::vector<int> Researched()
    {
        std::vector<int> r;
        for (int32_t id : {kSecondUpgrade, kSecondCraft, kThirdUpgrade}) r.push_back(Node(id)->mResearched);
        return r;
    }
};

TEST_F(EpochReached, AReachedEpochResearchesItsUpgradesAndChoosesFavourites)
{
    Reach(1);
    EXPECT_EQ(Researched(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(mPlayer->GetParameters().mLandFavorite, kArcher);
    EXPECT_FALSE(mDraws.empty());
    Reach(2);
    EXPECT_EQ(Researched(), (std::vector<int>{1, 0, 1}));
}

TEST_F(EpochReached, UnderAScenariosControlOnlyTheUpgradesCome)
{
    ZVGetComputerPlayerScenarioControl().mControlled = 1;
    Reach(1);
    EXPECT_EQ(Researched(), (std::vector<int>{1, 0, 0}));
    // No favourites drawn, none of the epoch's plans made.
    EXPECT_EQ(mPlayer->GetParameters().mLandFavorite, 814);
    EXPECT_TRUE(mDraws.empty());
    EXPECT_TRUE(mPlayer->GetFavoriteUnitHistory().empty());
    // Released again, the next epoch brings its favourites as well.
    ZVGetComputerPlayerScenarioControl().mControlled = 0;
    Reach(2);
    EXPECT_EQ(Researched(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(mPlayer->GetFavoriteUnitHistory().size(), 3u);
}

TEST_F(EpochReached, AClearedWorldHoldsNoScenarioControl)
{
    ZVGetComputerPlayerScenarioControl() = ZVCPScenarioControl{1, 1};
    ZVArtificialIntelligence ai;
    ai.Clear();
    EXPECT_EQ(ZVGetComputerPlayerScenarioControl().mControlled, 0);
    EXPECT_EQ(ZVGetComputerPlayerScenarioControl().mKeepControl, 0);
}

} // namespace
