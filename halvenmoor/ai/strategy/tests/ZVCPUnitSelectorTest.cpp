// The unit selector on the military fixture: soldiers (AI family 10) and
// archers (AI family 11) that counter each other, against an enemy of 6
// soldiers and 4 archers. Draws come from a script, so each test pins both
// the answer and the draws that led to it.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"

namespace {

using census::kArcher;
using census::kSoldier;
constexpr uint32_t kSoldierFamily = 10, kArcherFamily = 11;
// A newer soldier of the same family (epoch 2) and a transport of it.
constexpr int32_t kVeteran = 70, kRaft = 71;

// Both random services are replaced by scripts: integer draws answer from mInts, unit draws from
// mUnits, front first, and each call is logged in mDraws before its answer is found. A script that
// runs dry answers with the lower bound, or with 0.0 for a unit draw, so a test need script no
// more than the draws it cares about.
class Selector : public military::Military {
protected:
    void SetUp() override
    {
        military::Military::SetUp();
        if (HasFatalFailure()) return;
        // Each class names the other's family as its first counter, so soldiers answer archers and
        // archers answer soldiers. The two zeros leave the remaining counter slots empty.
        for (auto [id, family, counter] : {std::tuple{kSoldier, kSoldierFamily, kArcherFamily},
                                           std::tuple{kArcher, kArcherFamily, kSoldierFamily}}) {
            ZVUnitClass* c = ZVGetUnitClass(id);
            c->mUnitType = int32_t(family);
            c->mCounterFamilies = {int32_t(counter), 0, 0};
            c->mClassFlags.Set(5);
        }
        ZVCPServices& services = ZVGetComputerPlayerServices();
        // The range is logged as well as the draw, as in "I2,6", so a test also notices when the
        // selector starts to choose from a list of another length. The lambda holds this fixture
        // and must not be called once the fixture is gone.
        services.mRandomBetween = [this](int32_t lo, int32_t hi) {
            mDraws.push_back("I" + std::to_string(lo) + "," + std::to_string(hi));
            int32_t v = lo;
            if (!mInts.empty()) {
                v = mInts.front();
                mInts.pop_front();
            }
            // A scripted value outside the asked range fails the test but is still returned, so a
            // script that no longer fits the draws shows up here first, with the range in the
            // message.
            EXPECT_TRUE(v >= lo && v <= hi) << v << " outside " << lo << ".." << hi;
            return v;
        };
        services.mRandomUnit = [this] {
            mDraws.push_back("U");
            double v = 0.0;
            if (!mUnits.empty()) {
                v = mUnits.front();
                mUnits.pop_front();
            }
            return v;
        };
        mSelector = std::make_unique<ZVCPUnitSelector>(*mPlayer);
        // With a force of 10 this share gives the six counter picks of the pinned test, and the
        // other four places go to the standard class.
        mPlayer->GetParameters().mAttackGroupPercentageToBeRPSUnits = 0.6f;
        // A favourite of 0 means none, so land classes are drawn. A class ID here would take the
        // domain without a draw.
        mPlayer->GetParameters().mLandFavorite = 0;
    }
    void TearDown() override
    {
        // The selector was built on *mPlayer, so it goes before the base class tears the player
        // down.
        mSelector.reset();
        military::Military::TearDown();
    }

    // Both player pointers are borrowed from the fixture, so a group must not outlive the test.
    // Tests that call single steps pass a size of 0 and set the counts themselves after
    // PrepareCandidates.
    ZVCPUnitSelectionGroup Group(int32_t kind, int32_t size)
    {
        ZVCPUnitSelectionGroup g;
        g.mPlayer = mPlayer.get();
        g.mTargetPlayer = mEnemy.get();
        g.mStrategy.mKindCode = kind;
        g.mStrategy.mUnitTotal = size;
        g.mStrategy.mFlag = 1;
        return g;
    }
    void AddEnemyArmy()
    {
        // Soldiers stand in row 20 and archers in row 22, each on a tile of its own. The order of
        // adding matters to the pinned test, which depends on how the selector walks the enemy's
        // units.
        for (int i = 0; i < 6; ++i) AddEnemy(kSoldier, 20 + i, 20);
        for (int i = 0; i < 4; ++i) AddEnemy(kArcher, 20 + i, 22);
    }
    // Units of the player offered as defending-group units.
    void OfferDefenders(const std::vector<ZVComplexUnit*>& units)
    {
        // The list is copied into the lambda, so the caller's vector may change later. The
        // selector passes its own filter as accept, and units it turns down never reach the list.
        mSelector->GetPeers().mDefendingGroupUnits = [units](const auto& accept, std::vector<ZVComplexUnit*>& out) {
            for (ZVComplexUnit* u : units)
                if (accept(*u)) out.push_back(u);
        };
    }

    std::unique_ptr<ZVCPUnitSelector> mSelector;
    // This script is shared by all integer draws, whatever their purpose, so adding or moving one
    // draw in the selector shifts the meaning of each later number.
    std::deque<int32_t> mInts;
    std::deque<double> mUnits;
    std::vector<std::string> mDraws;
};

TEST_F(Selector, CounterForceAgainstSoldiersAndArchersIsPinned)
{
    AddEnemyArmy();
    // Twenty releasable units leave room for the full force of 10, which is why mUnitTotal is
    // still 10 at the end.
    mSelector->GetPeers().mReleasableUnits = [](int32_t) { return 20; };
    ZVCPUnitSelectionGroup g = Group(0, 10);
    g.mStrategy.AddRequirement(ZVCPUnitRequirement(0, 0));
    // k = 4, no swap, six picks from D, then the standard class.
    mInts = {4, 1, 0, 5, 3, 2, 1, 4, 1};
    mSelector->SelectUnits(g);
    // D = 3 archers then 3 soldiers (the list is walked from its end).
    const uint32_t a = kArcher, s = kSoldier;
    // The picks 0, 5, 3, 2, 1, 4 index D = {a, a, a, s, s, s} and give a, s, s, a, a, s. The last
    // scripted 1 chooses the archer as the standard class, and that one draw fills the remaining
    // four places.
    EXPECT_EQ(g.mSelectedClassIDs, (std::vector<uint32_t>{a, s, s, a, a, s, a, a, a, a}));
    // The log starts with a unit draw that has no script and so answers 0.0. Then come the draw
    // for k, the swap, six picks from the six entries of D, and one choice between the two land
    // classes.
    EXPECT_EQ(mDraws, (std::vector<std::string>{"U", "I2,6", "I0,1", "I0,5", "I0,5", "I0,5", "I0,5", "I0,5", "I0,5",
                                                "I0,1"}));
    EXPECT_EQ(g.mStrategy.mUnitTotal, 10);
    EXPECT_EQ(g.mStrategy.mLandCount, 0);
    EXPECT_TRUE(g.mBuildableClasses.empty());
}

TEST_F(Selector, EmptyTargetListAddsNoCounterUnits)
{
    mSelector->GetPeers().mReleasableUnits = [](int32_t) { return 20; };
    ZVCPUnitSelectionGroup g = Group(0, 6);
    g.mStrategy.mFlag = 0;
    g.mStrategy.AddRequirement(ZVCPUnitRequirement(0, 0));
    mSelector->SelectUnits(g);
    EXPECT_TRUE(g.mSelectedClassIDs.empty());
    // With no enemy units to counter and the flag at 0, no class is chosen and all six places stay
    // open as land units.
    EXPECT_EQ(g.mStrategy.mLandCount, 6);
}

TEST_F(Selector, NewestEpochOfAFamilyStaysWithItsTransports)
{
    // Each row holds the ID, the epoch and whether the class is a transport. The raft gets the
    // older epoch on purpose, so that nothing but its transport mark can keep it in the list.
    for (auto [id, epoch, transport] : {std::tuple{kVeteran, 2, 0}, std::tuple{kRaft, 1, 1}}) {
        ZVTableRecord record = MakeClassRecord(id, 5, "class");
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        c->mTechNodeId = census::kSoldierNode;
        c->mUnitType = int32_t(kSoldierFamily);
        c->mEpoch = epoch;
        c->mIsTransportKind = uint8_t(transport);
        ASSERT_TRUE(ZVRegisterUnitClass(c));
        // The reference from creation is given up after registration has succeeded, because until
        // then it is what keeps the class alive.
        c->Dereference();
    }
    ZVGetUnitClass(kSoldier)->mEpoch = 1;
    ZVCPUnitSelectionGroup g = Group(3, 0);
    mSelector->PrepareCandidates(g);
    // The plain soldier of epoch 1 gives way to the veteran of epoch 2. The raft is of epoch 1 too
    // but stays, and the archers' family is judged apart from the soldiers'.
    EXPECT_EQ(g.mBuildableClasses[kSoldierFamily], (std::vector<uint32_t>{uint32_t(kVeteran), uint32_t(kRaft)}));
    EXPECT_EQ(g.mBuildableClasses[kArcherFamily], (std::vector<uint32_t>{uint32_t(kArcher)}));
}

TEST_F(Selector, NoRoomShrinksTheForceToTheDefendingUnits)
{
    std::vector<ZVComplexUnit*> defenders;
    for (int i = 0; i < 5; ++i) defenders.push_back(Add(kSoldier, 5.0f + float(i), 5.0f));
    OfferDefenders(defenders);
    ZVCPUnitSelectionGroup g = Group(0, 12);
    g.mStrategy.AddRequirement(ZVCPUnitRequirement(0, 0));
    g.mStrategy.AddRequirement(ZVCPUnitRequirement(2, 0));
    mSelector->PrepareCandidates(g);
    ASSERT_EQ(g.mDefendingUnits.size(), 5u);
    // ComputeForceSize counts on the defenders that PrepareCandidates gathered, so the two must
    // run in this order. No releasable units are set up here, so those five are all the force can
    // have.
    mSelector->ComputeForceSize(g);
    EXPECT_EQ(g.mStrategy.mUnitTotal, 5);
    EXPECT_EQ(g.mStrategy.mUnitTotalUpper, 5);
    EXPECT_EQ(g.mStrategy.mFlag, 0);
    // The wish for 12 units with requirements of kinds 0 and 2 is replaced by a single requirement
    // of kind 1 for the five defenders. Nothing is left that would ask for units to be trained.
    ASSERT_EQ(g.mStrategy.mRequirements.size(), 1u);
    EXPECT_EQ(g.mStrategy.mRequirements[0].mRequirementKind, 1);
    EXPECT_EQ(g.mStrategy.mRequirements[0].mCount, 5);
    // Tests that gather defenders pair PrepareCandidates with this call before the fixture goes.
    mSelector->ReleaseCandidates(g);
}

TEST_F(Selector, SeededUnitsAreNeverGatheredAgain)
{
    std::vector<ZVComplexUnit*> defenders = {Add(kSoldier), Add(kArcher), Add(kSoldier)};
    OfferDefenders(defenders);
    // A unit in an attack sub-group on its way is not offered.
    mSelector->GetPeers().mSubGroupOfUnit = [&](const ZVComplexUnit& u, ZVCPSubGroupFacts& f) {
        // The lookup returns true for all three units, so belonging to a sub-group is not what
        // shuts a unit out: state 2006 is, and state 0 is not.
        f.mState = &u == defenders[2] ? 2006 : 0;
        return true;
    };
    ZVCPUnitSelectionGroup g = Group(0, 0);
    g.mSelectedUnitIDs = {defenders[0]->GetID()};
    mSelector->PrepareCandidates(g);
    // The first unit is already among the selected IDs and the third is on its way, which leaves
    // the archer. Offering the first again would count one unit twice in the same force.
    EXPECT_EQ(g.mDefendingUnits, (std::vector<ZVComplexUnit*>{defenders[1]}));
    mSelector->ReleaseCandidates(g);
}

TEST_F(Selector, KindOneTakesTwelveOfFifteenDefenders)
{
    std::vector<ZVComplexUnit*> defenders;
    for (int i = 0; i < 15; ++i) defenders.push_back(Add(kSoldier, 5.0f + float(i), 5.0f));
    OfferDefenders(defenders);
    ZVCPUnitSelectionGroup g = Group(4, 0);
    mSelector->PrepareCandidates(g);
    // The counts are set by hand after the candidates are gathered, so this checks the taking
    // alone. The land count is larger than the requirement to show that it falls by the units
    // taken and is not simply cleared.
    g.mStrategy.mLandCount = 20;
    g.mStrategy.mUnitTotalUpper = 12;
    ZVCPUnitRequirement r(1, 0);
    r.mCount = 12;
    mSelector->TakeFromDefendingGroups(g, r);
    // Each unit taken lowers three counters by one and leaves the candidate list: the requirement
    // and the upper total go from 12 to 0, land from 20 to 8, and the list from 15 to 3.
    EXPECT_EQ(g.mSelectedUnitIDs.size(), 12u);
    EXPECT_EQ(r.mCount, 0);
    EXPECT_EQ(g.mStrategy.mUnitTotalUpper, 0);
    EXPECT_EQ(g.mStrategy.mLandCount, 8);
    EXPECT_EQ(g.mDefendingUnits.size(), 3u);
    mSelector->ReleaseCandidates(g);
}

TEST_F(Selector, DomainSharesTable)
{
    // The draws column counts integer and unit draws together. An airPercent of -1 stands for no
    // fixed percentage.
    struct Case {
        const char* name;
        float air, sea, land;
        int32_t epoch, airPercent;
        float wantAir, wantSea, wantLand;
        size_t draws;
    };
    const Case cases[] = {
        // Shares that add up to exactly 100 stay; only counts follow.
        {"exact hundred", 30.0f, 30.0f, 40.0f, 9, -1, 30.0f, 30.0f, 40.0f, 0},
        // A fixed air percentage at epoch 8 draws nothing for air.
        {"fixed air", 0.0f, 0.0f, 0.0f, 8, 40, 0.4f, 0.0f, 0.6f, 0},
        // Before epoch 8 the air share is the strategy's; no water: no sea.
        {"early epoch", 0.25f, 0.0f, 0.0f, 3, 40, 0.25f, 0.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each row, or the draws of one row would be counted against the
        // next.
        mDraws.clear();
        mPlayer->GetTechTree()->mCurrentEpoch = c.epoch;
        mPlayer->GetParameters().mMilitaryAirPercent = c.airPercent;
        ZVCPUnitSelectionGroup g = Group(0, 10);
        g.mStrategy.mAirWeight = c.air;
        g.mStrategy.mSeaWeight = c.sea;
        g.mStrategy.mLandWeight = c.land;
        mSelector->ComputeDomainShares(g);
        EXPECT_FLOAT_EQ(g.mStrategy.mAirWeight, c.wantAir);
        EXPECT_FLOAT_EQ(g.mStrategy.mSeaWeight, c.wantSea);
        EXPECT_FLOAT_EQ(g.mStrategy.mLandWeight, c.wantLand);
        EXPECT_EQ(mDraws.size(), c.draws);
        // The counts must add up to the force size even where the shares do not add up to one. In
        // the last row air 0.25 and land 1.0 make 1.25, yet ten units are handed out.
        EXPECT_EQ(g.mStrategy.mAirCount + g.mStrategy.mSeaCount + g.mStrategy.mLandCount, 10);
    }
}

TEST_F(Selector, CountsWithoutClassesMoveToLand)
{
    ZVCPUnitSelectionGroup g = Group(0, 0);
    mSelector->PrepareCandidates(g);
    g.mStrategy.mSeaCount = 4;
    g.mStrategy.mAirCount = 2;
    g.mStrategy.mLandCount = 3;
    // A share does not help a domain without classes: sea has half the weight here and still loses
    // its four units.
    g.mStrategy.mSeaWeight = 0.5f;
    mSelector->RebalanceDomains(g);
    // Land is the only candidate (it has classes, but no share): none is,
    // so land gets the pool of sea and air on top of its own.
    EXPECT_EQ(g.mStrategy.mSeaCount, 0);
    EXPECT_EQ(g.mStrategy.mAirCount, 0);
    EXPECT_EQ(g.mStrategy.mLandCount, 9);
    // With a land share the land candidate takes it, by the one shuffle.
    g.mStrategy.mSeaCount = 4;
    g.mStrategy.mLandCount = 3;
    g.mStrategy.mLandWeight = 0.5f;
    mSelector->RebalanceDomains(g);
    // The call before left air at 0, so the pool is the four sea units, and 3 + 4 = 7.
    EXPECT_EQ(g.mStrategy.mLandCount, 7);
    // No class at all: land's own count goes into the pool once, not twice.
    g.mBuildableClasses.clear();
    g.mStrategy.mSeaCount = 4;
    g.mStrategy.mAirCount = 2;
    g.mStrategy.mLandCount = 3;
    mSelector->RebalanceDomains(g);
    // 4 + 2 + 3 = 9, while counting land's own units twice would give 12.
    EXPECT_EQ(g.mStrategy.mLandCount, 9);
}

TEST_F(Selector, FavouriteClassTakesTheWholeDomain)
{
    mPlayer->GetParameters().mLandFavorite = kArcher;
    ZVCPUnitSelectionGroup g = Group(0, 0);
    mSelector->PrepareCandidates(g);
    g.mStrategy.mLandCount = 5;
    mSelector->FillWithStandardUnits(g);
    EXPECT_EQ(g.mSelectedClassIDs, std::vector<uint32_t>(5, uint32_t(kArcher)));
    // A favourite skips the choice between classes, so not even one draw is made for the five
    // places. An extra draw here would shift the later ones in a scripted game.
    EXPECT_TRUE(mDraws.empty());
}

TEST_F(Selector, PredefinedClassAndKindRequirements)
{
    ZVCPUnitSelectionGroup g = Group(3, 0);
    mSelector->PrepareCandidates(g);
    g.mStrategy.mUnitTotalUpper = 3;
    g.mStrategy.mLandCount = 3;
    ZVCPUnitRequirement byClass(3, 0);
    byClass.mUnitClassID = kArcher;
    mSelector->AllocateAlreadyDefinedUnits(g, byClass);
    EXPECT_EQ(g.mSelectedClassIDs, std::vector<uint32_t>(3, uint32_t(kArcher)));
    // The requirement carries no count of its own here: the upper total of 3 decides how many
    // archers are added, and both counters end at 0.
    EXPECT_EQ(g.mStrategy.mUnitTotalUpper, 0);
    EXPECT_EQ(g.mStrategy.mLandCount, 0);
    // A kind with an idle unit takes it before it draws.
    g.mSelectedClassIDs.clear();
    g.mStrategy.mUnitTotalUpper = 2;
    g.mAvailablePersonnel.Add(uint32_t(kSoldier));
    ZVCPUnitRequirement byKind(3, 0);
    byKind.mUnitKind = 5;
    mSelector->AllocateAlreadyDefinedUnits(g, byKind);
    EXPECT_EQ(g.mSelectedClassIDs, (std::vector<uint32_t>{uint32_t(kSoldier), uint32_t(kSoldier)}));
    // The first of the two soldiers is the idle one and costs no draw. The second is drawn from
    // two classes, and the empty script answers 0, which is the soldier again.
    EXPECT_EQ(mDraws, (std::vector<std::string>{"I0,1"}));
}

// ---------------------------------------------------------------------------
// Special units

TEST_F(Selector, SpecialCategoryLimitsTable)
{
    // In the limits the second value is the chance, the fourth the fixed count and the fifth the
    // absolute cap, where 0 means no cap. A wantLandAfter of -1 is intended: one unit is added
    // though no land unit was wanted.
    struct Case {
        const char* name;
        ZVCPUnitCategoryLimits limits;
        int32_t landCount;
        int32_t existing;
        std::vector<int32_t> ints;
        double chanceDraw;
        size_t wantAdded;
        int32_t wantLandAfter;
    };
    const Case cases[] = {
        // Everything 0 but the chance: exactly one, even with nothing wanted.
        {"all zero", {0.0f, 1.0f, 0.0f, 0, 0}, 0, 0, {}, 0.5, 1, -1},
        // Chance 0 passes only with a draw of exactly 0.
        {"chance zero draw zero", {0.0f, 0.0f, 0.0f, 0, 0}, 3, 0, {}, 0.0, 1, 2},
        {"chance zero", {0.0f, 0.0f, 0.0f, 0, 0}, 3, 0, {}, 0.1, 0, 3},
        // A fixed count of 4 with 10 land units wanted: n in 1..4.
        {"fixed count", {0.0f, 1.0f, 0.0f, 4, 0}, 10, 0, {4}, 0.5, 4, 6},
        // An absolute cap of 5 with 3 existing allows 2 more.
        {"cap", {0.0f, 1.0f, 0.0f, 4, 5}, 10, 3, {4}, 0.5, 2, 8},
        {"cap reached", {0.0f, 1.0f, 0.0f, 4, 3}, 10, 3, {4}, 0.5, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZVComplexUnit*> existing;
        for (int32_t i = 0; i < c.existing; ++i) existing.push_back(Add(kArcher));
        // Assigning replaces what the row before left unused, so each row starts with its own
        // script.
        mInts.assign(c.ints.begin(), c.ints.end());
        mUnits = {c.chanceDraw};
        ZVCPUnitSelectionGroup g = Group(0, 0);
        mSelector->PrepareCandidates(g);
        g.mStrategy.mLandCount = c.landCount;
        ZVCPUnitRequirement r(2, 0);
        ZVCPUSSpecialUnitSelector special;
        special.Configure(g, c.limits, r, uint32_t(kArcher));
        special.Select();
        // In the cap row the draw asks for 4, but 5 - 3 leaves room for 2, so land goes from 10 to
        // 8. With a cap of 3 nothing is added and land stays at 10.
        EXPECT_EQ(g.mSelectedClassIDs.size(), c.wantAdded);
        EXPECT_EQ(g.mStrategy.mLandCount, c.wantLandAfter);
        // The archers must go before the next row, since the cap counts them: the last row would
        // otherwise start with six existing units and not three.
        for (ZVComplexUnit* u : existing) {
            mPlayer->QueueUnitRemoval(*u, false);
        }
        mPlayer->RemoveQueuedUnits();
    }
}

TEST_F(Selector, SpecialUnitsComeFromDefendersFirst)
{
    std::vector<ZVComplexUnit*> defenders = {Add(kArcher), Add(kSoldier), Add(kArcher)};
    OfferDefenders(defenders);
    ZVCPUnitSelectionGroup g = Group(0, 0);
    mSelector->PrepareCandidates(g);
    g.mStrategy.mLandCount = 4;
    ZVCPUnitRequirement r(2, 0);
    ZVCPUSSpecialUnitSelector special;
    const ZVCPUnitCategoryLimits limits{0.0f, 1.0f, 0.0f, 3, 0};
    special.Configure(g, limits, r, uint32_t(kArcher));
    // The fixed count of 3 allows 1 to 3 units, and the script takes all three. Two defenders and
    // one trained archer lower land from 4 to 1.
    mInts = {3};
    special.Select();
    // Two archers of the defenders, last first, each lowering the count by
    // one; the third is trained.
    EXPECT_EQ(g.mSelectedUnitIDs, (std::vector<uint32_t>{defenders[2]->GetID(), defenders[0]->GetID()}));
    EXPECT_EQ(g.mSelectedClassIDs, (std::vector<uint32_t>{uint32_t(kArcher)}));
    EXPECT_EQ(g.mStrategy.mLandCount, 1);
    mSelector->ReleaseCandidates(g);
}

TEST_F(Selector, KindThreeNeverGetsSpecialUnits)
{
    mSelector->GetPeers().mCivSpecificClass = [](int32_t, int32_t, bool) { return kArcher; };
    // Chance 1 with no fixed count and no cap means one unit for each row that applies, so the
    // number of classes added counts the rows.
    for (size_t i = 0; i < kzvcpSpecialUnitKinds; ++i)
        mPlayer->GetParameters().mSpecialUnitInformation[i] = {0.0f, 1.0f, 0.0f, 0, 0};
    ZVCPUnitSelectionGroup g = Group(3, 0);
    mSelector->PrepareCandidates(g);
    g.mStrategy.mLandCount = 5;
    ZVCPUnitRequirement r(2, 0);
    mSelector->SelectSpecialUnits(g, r);
    EXPECT_TRUE(g.mSelectedClassIDs.empty());
    // Kind 0 with archers of attack use: the seven rows that need only a
    // class each add one.
    g.mStrategy.mKindCode = 0;
    mSelector->SelectSpecialUnits(g, r);
    // Seven are added though the land count was 5, because limits of this form add one unit
    // whatever the land count is, as in the all zero row of the limits table.
    EXPECT_EQ(g.mSelectedClassIDs.size(), 7u);
}

TEST(ZVByteFlags, InitSetAndClear)
{
    struct Case {
        uint8_t bits;
        bool value;
        uint8_t bytes;
    };
    // The byte count rounds up: 8 bits fit in one byte, 9 need a second, and 16 fill two exactly.
    for (const Case& c : {Case{8, true, 1}, Case{9, false, 2}, Case{16, true, 2}, Case{1, true, 1}}) {
        ZVByteFlags f;
        f.Init(c.bits, c.value);
        EXPECT_EQ(f.GetByteCount(), c.bytes);
        for (uint32_t n = 0; n < c.bits; ++n) EXPECT_EQ(f.TestBit(n), c.value) << n;
        // Clearing is checked before bit 0 is set, because with a single bit both calls touch the
        // same one.
        f.ClearBit(c.bits - 1);
        EXPECT_FALSE(f.TestBit(c.bits - 1));
        f.SetBit(0);
        EXPECT_TRUE(f.TestBit(0));
    }
}

TEST(ZVAIFOPAvailablePersonnelGatherer, TakeCountsDown)
{
    ZVAIFOPAvailablePersonnelGatherer p;
    p.Add(7, 2);
    EXPECT_EQ(p.Take(7), 7u);
    EXPECT_EQ(p.Take(7), 7u);
    // An empty stock answers 0, so 0 cannot serve as a class ID here, and taking again does not
    // push the count below zero.
    EXPECT_EQ(p.Take(7), 0u);
    EXPECT_FALSE(p.Has(7));
}

} // namespace
