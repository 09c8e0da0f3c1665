// The direct-unit-class calamity in a headless game on the sample data:
// the defection hands a share of the target owner's units of the target's
// class to the caster's player on its first update, at least one and at
// most all of them, and the same ones on two runs of one seed; ids 44 to
// 54 change the owner's class for good, through a save and a load too.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/calamities/ZVCCDirectUnitClass.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kDefection = 49;
constexpr int32_t kSpearman = 20;

class HeadlessDirectUnitClass : public HeadlessCalamityGame {
protected:
    // The enemy's spearmen in a row; the ids of the player's spearmen after
    // the defection of the share.
    std::vector<uint32_t> Defect(int32_t count, float share)
    {
        ZVCCDirectUnitClass* sample = nullptr;
        EXPECT_TRUE(Manager().FindCalamityClass(kDefection, sample));
        if (sample == nullptr) return {};
        sample->mFloatParameters[0] = share;
        std::vector<ZVComplexUnit*> enemies;
        for (int32_t i = 0; i < count; ++i) enemies.push_back(Place(mEnemy, kSpearman, 70 + i, 70));
        for (const ZVComplexUnit* u : enemies) EXPECT_NE(u, nullptr);
        EXPECT_TRUE(Manager().CastUnitCalamity(kDefection, kNone, enemies[0]->GetID(), 1));
        RunUntil([] { return false; }, 2);
        std::vector<uint32_t> theirs;
        for (const ZVComplexUnit* u : Units(mPlayer, kSpearman)) theirs.push_back(u->GetTileX());
        EXPECT_EQ(Units(mEnemy, kSpearman).size() + theirs.size(), size_t(count));
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
        return theirs;
    }
};

} // namespace

TEST_F(HeadlessDirectUnitClass, TheDefectionTakesItsShareAtLeastOneAndAtMostAll)
{
    struct Case {
        int32_t count;
        float share;
        size_t converted;
    };
    for (const Case c : {Case{7, 0.3f, 3}, Case{1, 0.3f, 1}, Case{4, 0.0f, 1}, Case{2, 1.5f, 2}}) {
        SCOPED_TRACE(c.count);
        BeginGame();
        EXPECT_EQ(Defect(c.count, c.share).size(), c.converted) << c.share;
        End();
    }
}

TEST_F(HeadlessDirectUnitClass, TheSameSeedTakesTheSameUnits)
{
    std::vector<std::multiset<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        BeginGame();
        const std::vector<uint32_t> tiles = Defect(7, 0.3f);
        runs.emplace_back(tiles.begin(), tiles.end());
        End();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

namespace {

constexpr int32_t kVillager = 2;

class HeadlessClassChanges : public HeadlessCalamityGame {
protected:
    // The sample defection's class made into the id, with its two floats.
    static void MakeKind(uint32_t id, float first, float second)
    {
        ZVCCDirectUnitClass* sample = nullptr;
        ASSERT_TRUE(Manager().FindCalamityClass(kDefection, sample));
        ZVCCDirectUnitClass kind(*sample);
        kind.mType = id;
        kind.mFloatParameters[0] = first;
        kind.mFloatParameters[1] = second;
        Manager().SetCalamityClass(kind);
    }
    static uint32_t PlayerSum(ZVPlayer* player)
    {
        ESChecksum sum(false);
        player->GetChecksum(sum);
        return uint32_t(sum.GetTotalChecksum());
    }
};

} // namespace

// Each id changes the target owner's upgrade of the target's class on the
// first update, and that change stays after the calamity's end; the
// caster's own class, the owner's other classes and the units' owners are
// left as they were, and the owner's checksum moves with the change.
TEST_F(HeadlessClassChanges, EachIdChangesTheOwnersClassForGood)
{
    struct Case {
        uint32_t id;
        bool applies;
    };
    const Case cases[] = {{44, true}, {45, false}, {46, true}, {47, true}, {48, true}, {50, true},
                          {51, true}, {52, true},  {53, false}, {54, true}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.id);
        BeginGame();
        MakeKind(c.id, 1.5f, 2.5f);
        std::vector<ZVComplexUnit*> enemies;
        for (int32_t i = 0; i < 3; ++i) enemies.push_back(Place(mEnemy, kSpearman, 70 + i, 70));
        ZVComplexUnit* own = Place(mPlayer, kSpearman, 60, 60);
        ASSERT_NE(own, nullptr);
        for (ZVComplexUnit* u : enemies) ASSERT_NE(u, nullptr);
        ZVUnitClassUpgrade* theirs = mEnemy->GetUnitClassUpgrade(kSpearman);
        ZVUnitClassUpgrade* ours = mPlayer->GetUnitClassUpgrade(kSpearman);
        ZVUnitClassUpgrade* villagers = mEnemy->GetUnitClassUpgrade(kVillager);
        ASSERT_NE(theirs, nullptr);
        const bool walkedForest = ZVCCDirectUnitClass::IsAppliedToUpgrade(52, theirs);
        const int32_t points = enemies[0]->GetMaxHitPoints();
        const uint32_t before = PlayerSum(mEnemy);
        ASSERT_TRUE(Manager().CastUnitCalamity(c.id, kNone, enemies[0]->GetID(), 1));
        RunUntil([] { return false; }, 2);
        EXPECT_EQ(ZVCCDirectUnitClass::IsAppliedToUpgrade(c.id, theirs), c.applies || (c.id == 52 && walkedForest));
        EXPECT_EQ(theirs->mClassChanges.IsEmpty(), !c.applies);
        EXPECT_EQ(PlayerSum(mEnemy) != before, c.applies) << "the checksum follows the change";
        EXPECT_TRUE(ours->mClassChanges.IsEmpty()) << "the caster's class";
        EXPECT_TRUE(villagers->mClassChanges.IsEmpty()) << "another class";
        EXPECT_EQ(Units(mEnemy, kSpearman).size(), 3u) << "nobody changes hands";
        if (c.id == 44) {
            EXPECT_EQ(theirs->mClassChanges.mValue44, 2.5f);
        }
        if (c.id == 51) {
            EXPECT_EQ(enemies[1]->GetMaxHitPoints(), int32_t(std::floor(points * 1.5 + 0.5)));
            EXPECT_EQ(own->GetMaxHitPoints(), points);
        }
        if (c.id == 52) {
            for (const ZVComplexUnit* u : enemies) EXPECT_EQ(u->mTraverseFlagA, 1);
            EXPECT_EQ(own->mTraverseFlagA, 0);
        }
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
        EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
        EXPECT_EQ(theirs->mClassChanges.IsEmpty(), !c.applies) << "never undone";
        End();
    }
}

// A target replaced before the first update: the new unit's class takes
// the change.
TEST_F(HeadlessClassChanges, AReplacedTargetsNewUnitTakesTheChange)
{
    BeginGame();
    MakeKind(46, 0.0f, 0.0f);
    ZVComplexUnit* first = Place(mEnemy, kSpearman, 70, 70);
    ZVComplexUnit* second = Place(mEnemy, kVillager, 72, 70);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Manager().CastUnitCalamity(46, kNone, first->GetID(), 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    running->GetCalamityClass()->ReplaceUnit(*running, first, second);
    EXPECT_EQ(running->GetTargetUnit(), second);
    EXPECT_EQ(mEnemy->GetUnitClassUpgrade(kVillager)->mClassChanges.mFlag46, 1);
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
    EXPECT_EQ(mEnemy->GetUnitClassUpgrade(kSpearman)->mClassChanges.mFlag46, 0);
    End();
}

// Saved after the change and before the end: the loaded game holds the
// changed class (hit points and forest walking) and the civilisation
// attributes' values, and goes on checksum by
// checksum as the unbroken one.
TEST_F(HeadlessClassChanges, ASaveAfterTheChangeGoesOnAsTheUnbrokenGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    MakeKind(51, 1.5f, 0.0f);
    MakeKind(52, 0.0f, 0.0f);
    ZVComplexUnit* target = Place(mEnemy, kSpearman, 70, 70);
    ZVComplexUnit* other = Place(mEnemy, kSpearman, 72, 70);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);
    const uint32_t targetId = target->GetID(), otherId = other->GetID();
    const int32_t points = target->GetMaxHitPoints();
    ASSERT_TRUE(Manager().CastUnitCalamity(51, kNone, targetId, 1));
    ASSERT_TRUE(Manager().CastUnitCalamity(52, kNone, targetId, 1));
    RunUntil([] { return false; }, 3);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 2u);
    // The civilisation attributes' values go the same way.
    mEnemy->mCivUpgradeOffset = 1.25f;
    mEnemy->mPopulationBonusA = 7;
    mEnemy->GetUnitClassUpgrade(kVillager)->mClassChanges.mKind23Factor = 0.75f;
    ASSERT_EQ(ZVSaveGame(UWideString("classes.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 30);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("classes.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 2u);
    mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(mEnemy, nullptr);
    const ZVUnitClassUpgrade* theirs = mEnemy->GetUnitClassUpgrade(kSpearman);
    EXPECT_TRUE(ZVCCDirectUnitClass::IsAppliedToUpgrade(51, theirs));
    EXPECT_TRUE(ZVCCDirectUnitClass::IsAppliedToUpgrade(52, theirs));
    EXPECT_EQ(mEnemy->mCivUpgradeOffset, 1.25f);
    EXPECT_EQ(mEnemy->mPopulationBonusA, 7);
    EXPECT_EQ(mEnemy->GetUnitClassUpgrade(kVillager)->mClassChanges.mKind23Factor, 0.75f);
    auto* loadedOther = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(otherId));
    ASSERT_NE(loadedOther, nullptr);
    EXPECT_EQ(loadedOther->GetMaxHitPoints(), int32_t(std::floor(points * 1.5 + 0.5)));
    EXPECT_EQ(loadedOther->mTraverseFlagA, 1);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, 30);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
    EXPECT_FALSE(theirs->mClassChanges.IsEmpty());
    End();
}

// The sample's hardiness row (id 51): a cast at an enemy spearman gives the
// enemy's spearmen a quarter more hit points for good, and nobody else.
TEST_F(HeadlessClassChanges, TheSampleHardinessRaisesTheClasssHitPoints)
{
    BeginGame();
    ZVCCDirectUnitClass* hardiness = nullptr;
    ASSERT_TRUE(Manager().FindCalamityClass(51, hardiness));
    EXPECT_FLOAT_EQ(hardiness->mFloatParameters[0], 1.25f);
    ZVComplexUnit* target = Place(mEnemy, kSpearman, 70, 70);
    ZVComplexUnit* own = Place(mPlayer, kSpearman, 60, 60);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(own, nullptr);
    const int32_t points = target->GetMaxHitPoints();
    ASSERT_TRUE(Manager().CastUnitCalamity(51, kNone, target->GetID(), 1));
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
    EXPECT_EQ(target->GetMaxHitPoints(), int32_t(std::floor(points * 1.25 + 0.5)));
    EXPECT_EQ(own->GetMaxHitPoints(), points);
    End();
}
