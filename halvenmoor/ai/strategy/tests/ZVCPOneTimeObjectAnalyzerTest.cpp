/*
 * Tests the computer player's one-time power analyzers through their life: the factory turns a
 * kind into a configured analyzer, scores and rest times decide what it looks at, an archive
 * carries it over a save, and a medal finally reaches a unit class. The first fixture builds
 * analyzers straight from the factory with the difficulty slider at 6. The second adds a held
 * medal charge, some soldiers and a scout, and lets the special-powers manager create and run the
 * analyzer itself. A loaded analyzer needs RepairAfterLoad after Visit before its held unit can be
 * used.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPMilitaryAidPackage.h"
#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVUnit.h"

using namespace military;

// The anchors low, mid and high belong to sliders 3, 6 and 9, with straight lines between them:
// slider 7 over (1.0, 0.5, 0.2) gives 0.5 - 0.3 / 3 = 0.4.
TEST(ComputerPlayerAnalyzers, TheDifficultyFactorRisesOrFallsWithTheSlider)
{
    // Outside the anchors the end value is scaled, and the direction of the anchors gives the
    // sign. Below 3 each step changes low by a fifth: slider 1 gives 0.35 x 0.6 when rising and
    // 1.0 x 1.4 when falling. Above 9 each step changes high by a quarter: slider 12 gives 1.1 x
    // 1.75 = 1.925, slider 10 falling 0.2 x 0.75 = 0.15. Slider 0 breaks the line and gives 0,
    // where the slope alone would give 0.35 x 0.4.
    struct Case {
        uint32_t slider;
        float low, mid, high, factor;
    } cases[] = {{0, 0.35f, 0.85f, 1.1f, 0.0f},   {1, 0.35f, 0.85f, 1.1f, 0.35f * 0.6f},
                 {3, 0.35f, 0.85f, 1.1f, 0.35f},  {6, 0.35f, 0.85f, 1.1f, 0.85f},
                 {9, 0.35f, 0.85f, 1.1f, 1.1f},   {12, 0.35f, 0.85f, 1.1f, 1.925f},
                 {5, 0.5f, 0.5f, 0.5f, 0.5f},     {1, 1.0f, 0.5f, 0.25f, 1.4f},
                 {7, 1.0f, 0.5f, 0.2f, 0.4f},     {10, 1.0f, 0.5f, 0.2f, 0.15f}};
    for (const Case& c : cases)
        EXPECT_NEAR(ZVCPOTOInterpolate(c.slider, c.low, c.mid, c.high), c.factor, 1e-5f)
            << c.slider << " (" << c.low << ", " << c.mid << ", " << c.high << ")";
}

namespace {

class Analyzers : public Military {
protected:
    void SetUp() override
    {
        Military::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the check keeps
        // the next line from using a player that may not have been built.
        if (HasFatalFailure()) return;
        // At 6 the interpolation returns its middle anchor, which is where the factor 0.85 in the
        // expectations comes from.
        mPlayer->GetParameters().mDifficultySlider = 6;
    }
    // The node id is derived from the kind, so kind 38 holds node 5038 and two kinds never share
    // one. The medal test relies on this id as the analyzer's own medal.
    std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> Make(int32_t kind)
    {
        return ZVCPCreateOneTimeObjectAnalyzer(*mPlayer, kind, 5000 + uint32_t(kind), 700);
    }
};

} // namespace

TEST_F(Analyzers, TheCreationTableConfiguresEachKind)
{
    mPlayer->GetParameters().mDifficultySlider = 6;
    using F = ZVCPOTOFamily;
    // The columns after the family are the expected flags for attack sub-groups, for aid packages
    // and for waiting on the global timer, compared in that order below.
    struct Case {
        int32_t kind;
        const char* name;
        F family;
        uint8_t subGroups, packages, gate;
    } cases[] = {{0, "ZVCPOTOEmpty", F::Empty, 0, 0, 1},
                 {1, "ZVCPOTOArson", F::Calamity, 1, 0, 0},
                 {2, "ZVCPOTOAddTraitToUnitAnalyzerBase", F::AddTrait, 0, 0, 0},
                 {6, "ZVCPOTOBlight", F::Calamity, 0, 0, 0},
                 {9, "ZVCPOTODiplomaticTies", F::ActionMessage, 0, 1, 0},
                 {18, "ZVCPOTORebellion", F::Calamity, 1, 1, 0},
                 {19, "ZVCPOTOResupply", F::ActionMessage, 1, 1, 0},
                 {22, "ZVCPOTOThunderstorm", F::Calamity, 1, 1, 0},
                 {25, "ZVCPOTOEmpty", F::Empty, 0, 0, 1},
                 {32, "ZVCPOTOBerserker", F::Calamity, 1, 0, 0},
                 {33, "ZVCPOTOMeteorology", F::CalamityWithCaster, 0, 1, 0},
                 {36, "ZVCPOTOMineCollapse", F::Calamity, 0, 0, 1},
                 {37, "ZVCPOTOStealTechnology", F::StealTechnology, 1, 1, 0},
                 {38, "ZVCPOTOMedalAnalyzerBase", F::Medal, 0, 0, 0},
                 {42, "ZVCPOTOProspecting", F::Calamity, 0, 0, 1}};
    for (const Case& c : cases) {
        auto a = Make(c.kind);
        ASSERT_NE(a, nullptr) << c.kind;
        EXPECT_STREQ(ZVCPOTOAnalyzerName(c.kind), c.name) << c.kind;
        EXPECT_EQ(a->GetFamily(), c.family) << c.kind;
        EXPECT_EQ(a->mConsidersAttackSubGroups, c.subGroups) << c.kind;
        EXPECT_EQ(a->mConsidersAidPackages, c.packages) << c.kind;
        EXPECT_EQ(a->mWaitsForGlobalTimer, c.gate) << c.kind;
        EXPECT_EQ(a->mNextAnalysisTime, 0u) << "the manager draws it: " << c.kind;
        // Kind 0 keeps the neutral factor 1. Kind 25 is empty too but still gets 0.85, so the
        // exception belongs to the kind and not to the family.
        EXPECT_NEAR(a->mDifficultyFactor, c.kind == 0 ? 1.0f : 0.85f, 1e-6f) << c.kind;
    }
    // Favourites and chances of the trait and medal kinds.
    auto* sea = dynamic_cast<ZVCPOTOAddTraitToUnitAnalyzerBase*>(Make(14).release());
    // The release above gives up the smart pointer's ownership, so the test deletes the object
    // itself once its fields are read.
    ASSERT_NE(sea, nullptr);
    EXPECT_EQ(sea->mUseAirFavorite, 0);
    EXPECT_EQ(sea->mUseSeaFavorite, 1);
    // The chance is compared exactly: it is stored as configured, without the difficulty factor
    // applied to it.
    EXPECT_EQ(sea->mGathererChance, 0.55f);
    delete sea;
    auto* land = dynamic_cast<ZVCPOTOAddTraitToUnitAnalyzerBase*>(Make(8).release());
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->mUseSeaFavorite, 0);
    delete land;
    auto* medal = dynamic_cast<ZVCPOTOMedalAnalyzerBase*>(Make(38).release());
    ASSERT_NE(medal, nullptr);
    EXPECT_EQ(medal->mFavoriteChance, 0.29f);
    delete medal;
    // Kinds run from 0 to 42. One step outside on either side yields null and not an empty
    // analyzer, so a caller must check the result.
    EXPECT_EQ(Make(-1), nullptr);
    EXPECT_EQ(Make(43), nullptr);
}

TEST_F(Analyzers, AKindAboveThePlayersSliderBecomesAnEmptyOneAndTheFactoryDrawsNothing)
{
    // Slider 2 is below what kind 22 asks for but is enough for kind 18. The refused kind still
    // yields an object, one of the empty family with both of its target flags off.
    mPlayer->GetParameters().mDifficultySlider = 2;
    auto storm = Make(22);
    EXPECT_EQ(storm->GetFamily(), ZVCPOTOFamily::Empty);
    EXPECT_EQ(storm->mConsidersAttackSubGroups, 0);
    EXPECT_EQ(storm->mConsidersAidPackages, 0);
    EXPECT_EQ(Make(18)->GetFamily(), ZVCPOTOFamily::Calamity) << "no minimum";

    std::vector<std::pair<int32_t, int32_t>> draws;
    // The recorder goes in after the two analyzers above are made, so it watches only the creation
    // of kinds 41 and 1.
    ZVGetComputerPlayerServices().mRandomBetween = [&draws](int32_t low, int32_t high) {
        draws.emplace_back(low, high);
        return high;
    };
    EXPECT_EQ(Make(41)->mNextAnalysisTime, 0u);
    EXPECT_EQ(Make(1)->mNextAnalysisTime, 0u);
    EXPECT_TRUE(draws.empty()) << "the special-powers manager draws the first analysis";
}

TEST_F(Analyzers, ArmiesScoreByStrengthAndNearness)
{
    auto a = Make(22);
    ZVCPIArmy army;
    // Strength weighs 0.35 and nearness 0.65. A cost of 1000 is a fifth of full strength, 0.2 x
    // 0.35 = 0.07, and an attack of 500 adds as much again. Strength stops at 1, so a cost of 6000
    // earns no more than the full 0.35. Nearness falls linearly with the squared distance: 100
    // leaves 1 - 100 / 400 = 0.75, and from 400 on it is 0 and does not turn negative, as the case
    // at 900 shows.
    struct Case {
        int32_t cost;
        float attack, distance, score;
    } cases[] = {{6000, 0.0f, 0.0f, 1.0f},
                 {1000, 0.0f, 0.0f, 0.07f + 0.65f},
                 {1000, 500.0f, 100.0f, 0.14f + 0.75f * 0.65f},
                 {6000, 0.0f, 400.0f, 0.35f},
                 {6000, 0.0f, 900.0f, 0.35f}};
    for (const Case& c : cases) {
        army.mTotalCost = c.cost;
        army.mTotalAttack = c.attack;
        ZVCPOTOArmyWrapper w;
        w.mArmy = &army;
        w.mAnalyzer = a.get();
        w.mDistanceSquared = c.distance;
        w.UpdateScore();
        EXPECT_NEAR(w.mScore, c.score, 1e-5f) << c.cost << " at " << c.distance;
    }
    // A wrapper without an army scores 0 and does not follow the null pointer.
    ZVCPOTOArmyWrapper none;
    none.mAnalyzer = a.get();
    none.UpdateScore();
    EXPECT_EQ(none.mScore, 0.0f);
}

TEST_F(Analyzers, ARestingSubGroupOrPackageWaitsItsTime)
{
    auto a = Make(22);
    a->mSubGroupRestUntil[4] = 5000;
    // The stored time is the first moment at which the sub-group is accepted again: 4999 is
    // refused and 5000 passes. A sub-group without an entry, such as 5, has no rest to wait for,
    // while id 0 is refused whatever the time.
    EXPECT_FALSE(a->AcceptsSubGroup(4, 4999));
    EXPECT_TRUE(a->AcceptsSubGroup(4, 5000));
    EXPECT_TRUE(a->AcceptsSubGroup(5, 0));
    EXPECT_FALSE(a->AcceptsSubGroup(0, 0)) << "no sub-group";
    ZVCPMilitaryAidPackage package(nullptr);
    package.mTownID = 9;
    // Packages rest under the id of their town, in a map separate from that of the sub-groups.
    a->mAidPackageRestUntil[9] = 100;
    EXPECT_FALSE(a->AcceptsTarget(&package, 99));
    EXPECT_TRUE(a->AcceptsTarget(&package, 100));
    EXPECT_FALSE(Make(1)->AcceptsTarget(&package, 100)) << "arson looks at sub-groups only";
    // A negative score passes unscaled; the factor 0.85 would have turned it into -0.425 and so
    // made it look better.
    EXPECT_EQ(a->ApplyDifficultyFactor(-0.5f), -0.5f);
}

TEST_F(Analyzers, AMedalTakesTheFreeSlotOnlyWhileSlotZeroIsEmptyAndTheMedalIsNotWorn)
{
    auto made = Make(38);
    auto* medal = dynamic_cast<ZVCPOTOMedalAnalyzerBase*>(made.get());
    ASSERT_NE(medal, nullptr);
    const int32_t own = int32_t(medal->mNodeID);
    // Slots are compared by magnitude, so -100000 is empty like 100000, and -5038 in the second
    // slot counts as this medal already worn. A filled slot 0 refuses the medal even when slot 1
    // is empty, and the result is then -1.
    struct Case {
        std::array<int32_t, 2> slots;
        int32_t slot;
    } cases[] = {{{100000, 100000}, 0}, {{100000, 7}, 0}, {{-100000, 3}, 0},
                 {{7, 100000}, -1},     {{100000, own}, -1}, {{100000, -own}, -1}};
    for (Case& c : cases) {
        // The call overwrites negative entries with their magnitudes, so it works on a copy and
        // the failure message still prints the slots as the case gave them.
        std::array<int32_t, 2> slots = c.slots;
        EXPECT_EQ(medal->FindFreeMedalSlot(slots), c.slot) << c.slots[0] << ", " << c.slots[1];
        EXPECT_GE(slots[0], 0);
        EXPECT_GE(slots[1], 0);
    }
}

// A held unit (a target, a caster, a medal's wearer) that has died or left
// the game: the analyzer reads, saves and sums it as one written, read and
// repaired does (a loaded game finds a dead unit still in the game, and
// none that has left).
TEST_F(Analyzers, AHeldUnitThatDiedOrLeftTheGameReadsAndSumsAsTheLoadedOne)
{
    struct Case {
        int32_t kind;
        bool ours, leaves;
    } cases[] = {{22, false, false}, {22, false, true}, {33, true, false}, {33, true, true}, {38, true, true}};
    // The unit sits in a different member for each family. The medal and caster types are asked
    // first, and the last cast is by reference, so a kind that fits none of them throws instead of
    // giving a null to follow.
    const auto heldOf = [](ZVCPOneTimeObjectAnalyzerBase& a) -> ZVCPOTOHeldUnit& {
        if (auto* medal = dynamic_cast<ZVCPOTOMedalAnalyzerBase*>(&a)) return medal->mTargetUnit;
        if (auto* caster = dynamic_cast<ZVCPOTOCalamityBasedAnalyzerWithCaster*>(&a)) return caster->mCaster;
        return dynamic_cast<ZVCPOTOCalamityBasedAnalyzer&>(a).mTargetUnit;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.leaves ? ", left the game" : ", dead"));
        ZVComplexUnit* unit = c.ours ? Add(kScout) : AddEnemy(kScout, 3, 3);
        auto a = Make(c.kind);
        // The unit is taken while it is alive and loses its hit points afterwards, so the analyzer
        // meets the death as it would in play, already holding the unit.
        heldOf(*a).Set(unit);
        unit->mHitPoints = 0;
        if (c.leaves) {
            auto* owner = dynamic_cast<ZVPlayer*>(unit->GetOwner());
            ASSERT_NE(owner, nullptr);
            // Leaving takes two steps, the queue and then its processing. The validity check
            // afterwards makes sure this case does not quietly repeat the one of a merely dead
            // unit.
            owner->QueueUnitRemoval(*unit, false);
            owner->RemoveQueuedUnits();
            ASSERT_FALSE(unit->GetIsValid());
        }
        // Death alone does not empty the hold: a dead unit is still returned until it has left the
        // game.
        EXPECT_EQ(heldOf(*a).Get(), c.leaves ? nullptr : unit);
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        a->Visit(w);
        ASSERT_EQ(w.Result(), 0);
        auto loaded = Make(c.kind);
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        loaded->Visit(r);
        ASSERT_EQ(r.Result(), 0);
        loaded->RepairAfterLoad();
        EXPECT_EQ(heldOf(*loaded).Get(), heldOf(*a).Get());
        // Equal checksums are required besides equal units, since a hold on a departed unit could
        // read as null on both sides and still be summed differently.
        EXPECT_EQ(loaded->GetChecksum(), a->GetChecksum());
        heldOf(*a).Set(nullptr);
        heldOf(*loaded).Set(nullptr);
    }
}

TEST_F(Analyzers, TheChangingFieldsComeBackAndAForeignCasterOrMedalTargetIsDropped)
{
    ZVComplexUnit* mine = Add(kScout);
    ZVComplexUnit* theirs = AddEnemy(kScout, 3, 3);
    // A caster (33) or a medal's wearer (38) must belong to the player and is dropped otherwise,
    // while the target of a plain calamity (22) may be an enemy's unit.
    struct Case {
        int32_t kind;
        ZVComplexUnit* unit;
        bool kept;
    } cases[] = {{22, theirs, true}, {33, mine, true}, {33, theirs, false}, {38, mine, true}, {38, theirs, false}};
    for (const Case& c : cases) {
        auto a = Make(c.kind);
        a->mNextAnalysisTime = 50;
        a->mSubGroupRestUntil = {{1, 10}, {4, 40}};
        a->mScore = 0.75f;
        ZVCPOTOHeldUnit* held = nullptr;
        if (auto* medal = dynamic_cast<ZVCPOTOMedalAnalyzerBase*>(a.get()); medal != nullptr) {
            held = &medal->mTargetUnit;
            medal->mMedalSlot = 1;
        } else if (auto* caster = dynamic_cast<ZVCPOTOCalamityBasedAnalyzerWithCaster*>(a.get()); caster != nullptr) {
            held = &caster->mCaster;
        } else {
            held = &dynamic_cast<ZVCPOTOCalamityBasedAnalyzer*>(a.get())->mTargetUnit;
        }
        held->Set(c.unit);
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        a->Visit(w);
        ASSERT_EQ(w.Result(), 0);
        // The hold, the rest times and the score are wiped before reading into the same analyzer,
        // so their values below can only come from the archive.
        held->Set(nullptr);
        a->mSubGroupRestUntil.clear();
        a->mScore = 0.0f;
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        a->Visit(r);
        ASSERT_EQ(r.Result(), 0) << c.kind;
        // Reading must consume exactly what writing produced; bytes left over would shift whatever
        // follows in a larger save.
        EXPECT_EQ(r.GetRemaining(), 0u);
        EXPECT_EQ(held->Get(), nullptr) << "an id until the repair";
        a->RepairAfterLoad();
        EXPECT_EQ(held->Get(), c.kept ? c.unit : nullptr) << c.kind;
        EXPECT_EQ(a->mSubGroupRestUntil.size(), 2u);
        EXPECT_EQ(a->mScore, 0.75f);
        EXPECT_EQ(a->mNextAnalysisTime, 50u);
        // An oversized rest count is refused.
        std::vector<uint8_t> bad = bytes;
        // The archive begins with the count of the sub-group rest times, so overwriting the first
        // four bytes with one more than the limit forges that count alone. Reading must then
        // report bad data.
        const uint32_t huge = kzvcpOTOMaxRestEntries + 1;
        std::memcpy(bad.data(), &huge, 4);
        ZVArchive rb = ZVArchive::Reader(bad.data(), bad.size());
        a->Visit(rb);
        EXPECT_EQ(rb.Result(), kzvArchiveBadData) << c.kind;
        held->Set(nullptr);
    }
}

namespace {

// The player's medals: the census's craft becomes an improvement for one
// unit class that the player holds once; the player has soldiers (its
// most numerous fighting class) and a scout that does not fight.
class Medals : public Analyzers {
protected:
    static constexpr int32_t kMedal = census::kCraftNode;
    void SetUp() override
    {
        Analyzers::SetUp();
        if (HasFatalFailure()) return;
        ZVTechTreeNode* node = Node(kMedal);
        ASSERT_NE(node, nullptr);
        // The node is given a changed copy of its data, so the shared original is not edited in
        // place.
        auto data = std::make_shared<ZVTechTreeNodeData>(node->Data());
        data->mKind = kzvTechKindCounted;
        data->mSubKind = 51;
        node->mData = data;
        mPlayer->mCountedItems.push_back({kMedal, 0});
        // The units wear their owner's copy of their class, as in a game.
        mSavedUpgrade = ZVGetUnitServices().mGetUpgrade;
        // Upgrade records are looked up through the unit's owner, so a medal set on the player's
        // record is what its units wear. An owner that is not a ZVPlayer has no record and yields
        // null.
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer* owner, int32_t classId) -> ZVUnitClassUpgrade* {
            auto* player = dynamic_cast<ZVPlayer*>(owner);
            return player != nullptr ? player->GetUnitClassUpgrade(classId) : nullptr;
        };
        // The soldiers' AI family makes a favourite group of them.
        ZVGetUnitClass(census::kSoldier)->mUnitType = 4;
        for (int i = 0; i < 3; ++i) Add(census::kSoldier, 5.0f + float(i), 5.0f);
        Add(kScout, 9.0f, 9.0f);
        // With the sea and air favourites at 0, the land favourite is the only one that names a
        // class.
        mPlayer->GetParameters().mLandFavorite = census::kSoldier;
        mPlayer->GetParameters().mSeaFavorite = 0;
        mPlayer->GetParameters().mAirFavorite = 0;
        mTime = 1000;
    }
    // The lookup is a shared service that outlives the test, so the saved one is put back.
    void TearDown() override
    {
        Analyzers::TearDown();
        ZVGetUnitServices().mGetUpgrade = mSavedUpgrade;
    }
    // A missing record or a slot past the end gives -1, which is no medal, so checks that a class
    // does not wear the medal also hold for a class without a record.
    int32_t Slot(int32_t classId, size_t slot) const
    {
        const ZVUnitClassUpgrade* record = mPlayer->GetUnitClassUpgrade(classId);
        return record != nullptr && slot < record->mUpgradeSlots.size() ? record->mUpgradeSlots[slot] : -1;
    }
    // Every draw returns the same number, which makes the choice among the ways to find a class
    // repeatable.
    void Draw(double g) { ZVGetComputerPlayerServices().mRandomUnit = [g] { return g; }; }
    decltype(ZVUnitServices::mGetUpgrade) mSavedUpgrade;
};

} // namespace

// The special-powers manager makes a medal analyzer for the held
// improvement; its periodic step finds the soldiers by either way (the
// favourite, the most numerous class, the favourite groups) and gives the
// soldiers' class the medal in its free slot, spending the use.
TEST_F(Medals, AHeldImprovementGoesToAClassOfThePlayersOwnOnItsOwn)
{
    struct Case {
        const char* way;
        double draw;
    } cases[] = {{"the favourite", 0.0}, {"the most numerous class", 0.4}, {"the favourite groups", 0.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // The first pass uses the SetUp the framework already ran. Later passes must tear down
        // first: a second SetUp on its own could save the fixture's own lookup as the one to
        // restore.
        if (&c != cases) {
            // Each way starts from the fixture's game afresh.
            TearDown();
            ASSERT_NO_FATAL_FAILURE(SetUp());
        }
        ASSERT_EQ(Slot(census::kSoldier, 0), kzvEmptyTechSlot);
        Draw(c.draw);
        ZVCPSpecialPowersManager& manager = mPlayer->GetSpecialPowersManager();
        // A single update is enough for the whole path: the analyzer is made, finds the class,
        // gives the medal and is removed.
        manager.Update(mTime);
        EXPECT_EQ(Slot(census::kSoldier, 0), kMedal) << "the soldiers wear the medal";
        EXPECT_NE(Slot(kScout, 0), kMedal) << "the scout does not fight";
        EXPECT_FALSE(mPlayer->HasCountedItem(kMedal)) << "the use is spent";
        EXPECT_TRUE(manager.GetCountedAnalyzers().empty()) << "the used analyzer goes";
    }
}

// No class takes the medal while the soldiers' first slot holds another
// one: the use is kept and looked at again after the recheck interval.
TEST_F(Medals, AClassWearingAnotherMedalIsPassedAndTheUseKept)
{
    // The favourite is still the soldiers' class, so the draw of 0.0 leads to a class whose slot 0
    // is taken.
    mPlayer->SetClassMedal(census::kSoldier, 0, census::kDrillNode, nullptr);
    ASSERT_EQ(Slot(census::kSoldier, 0), census::kDrillNode);
    Draw(0.0);
    ZVCPSpecialPowersManager& manager = mPlayer->GetSpecialPowersManager();
    manager.Update(mTime);
    EXPECT_TRUE(mPlayer->HasCountedItem(kMedal));
    // This check must stop the test on failure, because the next line takes the front of the list.
    // The recheck is then due at 1000 + 45000 = 46000.
    ASSERT_EQ(manager.GetCountedAnalyzers().size(), 1u);
    EXPECT_EQ(manager.GetCountedAnalyzers().front()->mNextAnalysisTime, mTime + 45000u);
    EXPECT_NE(Slot(kScout, 0), kMedal);
}
