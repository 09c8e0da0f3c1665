/*
 * Checks the media bookkeeping of unit classes and several of their plain queries against
 * hand-worked values. The first two tests load four linked records into the shared class table,
 * then let a counting player log what classes 10 and 13, or an upgrade of class 10, take and give
 * back. The query tests need no such player: they build their own records or call static
 * functions. Class and table contents are shared state, so a test that loads them also empties
 * them before the next one runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// Counts every use it is asked to take or give back.
class CountingPlayer : public ZVUpgradePlayer {
public:
    // Net uses per id: a take adds one, a release subtracts one, so a release too many shows as -1
    // instead of vanishing. Reading an absent id with operator[] inserts a 0, which AllZero
    // accepts.
    std::map<int32_t, int32_t> mClasses, mEffects, mButtons, mCalamities;
    std::vector<std::string> mOrder;
    bool mHuman = true;

    void AcquireUnitClassMedia(int32_t id) override { ++mClasses[id], mOrder.push_back("c" + std::to_string(id)); }
    // A release logs the same text as the matching take. That lets the two phases be compared as
    // equal lists; a different prefix here would break the order check.
    void ReleaseUnitClassMedia(int32_t id) override { --mClasses[id], mOrder.push_back("c" + std::to_string(id)); }
    void AcquireGraphicEffect(int32_t id) override { ++mEffects[id], mOrder.push_back("e" + std::to_string(id)); }
    void ReleaseGraphicEffect(int32_t id) override { --mEffects[id], mOrder.push_back("e" + std::to_string(id)); }
    void LoadNodeButton(int32_t id) override { ++mButtons[id]; }
    void ReleaseNodeButton(int32_t id) override { --mButtons[id]; }
    void ApplyNodeCalamity(int32_t id) override { ++mCalamities[id]; }
    void RemoveNodeCalamity(int32_t id) override { --mCalamities[id]; }
    bool HasTechTree() const override { return true; }
    bool IsHuman() const override { return mHuman; }
    bool GetTechNode(int32_t id, int32_t& kind, int32_t& effect) const override
    {
        kind = effect = 0;
        // Only 700 and 701 are in this tree. The class record also names 999, for which the answer
        // is false, so no button may be loaded for it.
        return id == 700 || id == 701;
    }
    // The type decides what a node costs the player: 701 answers 5 and is counted as a calamity,
    // 700 answers 1 and is counted as a button.
    int32_t GetNodeObjectType(int32_t id) const override { return id == 701 ? 5 : 1; }
    static bool AllZero(const std::map<int32_t, int32_t>& counts)
    {
        for (const auto& [id, n] : counts)
            if (n != 0) return false;
        return true;
    }
};

class ClassMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        FixtureSources sources;
        sources.mSetCount = 400;
        sources.mSets[389] = {10}; // class flag 55
        ZVTableRecord priest = MakeClassRecord(10, 13, "Priest");
        priest.SetInt(920, 2); // converts
        // Fields 224 and 968 both name class 11, which is why that class is expected to be taken
        // twice, while 820 names class 12 once.
        priest.SetInt(224, 11);
        priest.SetInt(820, 12);
        priest.SetInt(968, 11);
        priest.SetInt(896, 3);
        priest.SetInt(1136, 700);
        priest.SetInt(1140, 701);
        priest.SetInt(1144, 999);
        ZVTableRecord hall = MakeClassRecord(13, 2, "Hall");
        hall.SetInt(848, 1);
        hall.SetInt(920, 1);
        mRecords = {priest, MakeClassRecord(11, 9, "Bolt"), MakeClassRecord(12, 0, "Bones"), hall};
        std::vector<const ZVTableRecord*> pointers;
        // Pointers are collected only after mRecords is complete, because a vector that grows may
        // move its elements and leave earlier pointers dangling.
        for (const auto& r : mRecords) pointers.push_back(&r);
        ASSERT_EQ(ZVLoadUnitClassesFrom(pointers, sources), 4u);
    }
    void TearDown() override { ZVReleaseUnitClasses(); }
    std::vector<ZVTableRecord> mRecords;
};

} // namespace

TEST_F(ClassMedia, AcquireThenReleaseGivesBackEveryUseInTheSameOrder)
{
    for (bool human : {true, false}) {
        CountingPlayer player;
        player.mHuman = human;
        for (int32_t id : {10, 13}) {
            const ZVUnitClass& c = *ZVGetUnitClass(id);
            c.AcquireCommandItemsForPlayer(player);
            c.AcquireMediaForPlayer(player);
            // The counter sits in the shared class and changes even through a const reference. It
            // has to be back at 0 after the releases, or the pass for the computer player would
            // find 2 here.
            EXPECT_EQ(c.mMediaAcquired, 1);
        }
        const ZVUnitClass& priest = *ZVGetUnitClass(10);
        EXPECT_EQ(player.mClasses[1601], 1); // the flag-55 classes
        EXPECT_EQ(player.mClasses[11], 2);   // projectile and related
        EXPECT_EQ(player.mClasses[12], 1);   // remains
        EXPECT_EQ(player.mEffects[94], 2);   // both convert
        EXPECT_EQ(player.mEffects[247], 2);  // and neither moves
        EXPECT_EQ(player.mClasses[240], 1);  // the category-1 building
        EXPECT_EQ(player.mEffects[213], 1);
        EXPECT_EQ(player.mButtons[700], human ? 1 : 0);
        EXPECT_EQ(player.mCalamities[701], 1); // for computer players too
        // Uses count instead of operator[], so it proves that 999 was never touched, not merely
        // that its uses cancel out.
        EXPECT_EQ(player.mButtons.count(999), 0u); // the tree does not know it
        const std::vector<std::string> acquired(player.mOrder.begin(), player.mOrder.end());
        player.mOrder.clear();
        for (int32_t id : {10, 13}) {
            const ZVUnitClass& c = *ZVGetUnitClass(id);
            c.ReleaseCommandItemsForPlayer(player);
            c.ReleaseMediaForPlayer(player);
            EXPECT_EQ(c.mMediaAcquired, 0);
        }
        EXPECT_EQ(player.mOrder, acquired); // item for item, in the same order
        EXPECT_TRUE(CountingPlayer::AllZero(player.mClasses));
        EXPECT_TRUE(CountingPlayer::AllZero(player.mEffects));
        EXPECT_TRUE(CountingPlayer::AllZero(player.mButtons));
        EXPECT_TRUE(CountingPlayer::AllZero(player.mCalamities));
        (void)priest;
    }
}

// Activations nest: the second one adds no use of class 12, the first Deactivate keeps it, and
// only the second gives the media back. The button of node 700 is then checked through the
// separate pair AcquireData and ReleaseData.
TEST_F(ClassMedia, AnUpgradeTakesTheClassMediaOnceForItsPlayer)
{
    CountingPlayer player;
    ZVUnitClassUpgrade upgrade(*ZVGetUnitClass(10));
    upgrade.Activate(player, 127);
    upgrade.Activate(player, 127);
    EXPECT_EQ(player.mClasses[12], 1);
    upgrade.Deactivate(player);
    EXPECT_EQ(player.mClasses[12], 1);
    upgrade.Deactivate(player);
    EXPECT_TRUE(CountingPlayer::AllZero(player.mClasses));
    EXPECT_TRUE(CountingPlayer::AllZero(player.mEffects));
    upgrade.AcquireData(player);
    EXPECT_EQ(player.mButtons[700], 1);
    upgrade.ReleaseData(player);
    EXPECT_TRUE(CountingPlayer::AllZero(player.mButtons));
}

TEST(UnitClassQueries, JitterRallyModesAndBorders)
{
    struct Jitter {
        int32_t x, y;
        float ex, ey, angle;
    };
    for (const Jitter j : {Jitter{0, 7, -0.25f, 6.75f, 0.0f}, Jitter{2, 3, 1.75f, 3.25f, 1.5707964f * 2 + 0.17453294f * 6},
                           Jitter{-1, 1, -1.25f, 0.75f, 0.0f}}) {
        float x = 0, y = 0, angle = 0;
        ZVUnitClass::GetTilePlacementJitter(j.x, j.y, x, y, angle);
        // The product is taken unsigned, so a negative tile wraps: -1 times 1 gives 4294967295,
        // which is divisible by 3, and x moves by -0.25 to -1.25. Tile 2,3 gives 6, again
        // remainder 0, hence 1.75; its angle is two quarter turns plus six steps of ten degrees,
        // 240 degrees in all.
        const uint32_t h = uint32_t(j.x) * uint32_t(j.y);
        EXPECT_FLOAT_EQ(x, float(j.x) + (float(h % 3) - 1) * 0.25f) << j.x << "," << j.y;
        if (j.x >= 0) {
            EXPECT_FLOAT_EQ(x, j.ex);
            EXPECT_FLOAT_EQ(y, j.ey);
            EXPECT_FLOAT_EQ(angle, j.angle);
        }
    }
    FixtureSources sources;
    ZVTableRecord hut = MakeClassRecord(50, 2, "Hut");
    hut.SetInt(408, 3);
    ZVUnitClass* c = ZVCreateUnitClass(hut, sources);
    std::vector<std::pair<int32_t, int32_t>> border;
    c->GetFootprintBorderTiles(10, 10, border, false);
    EXPECT_EQ(border.size(), 16u); // a 5 x 5 ring around the 3 x 3 footprint
    EXPECT_EQ(c->GetRallyPointMode(), 2);
    c->mCategory = 1;
    EXPECT_EQ(c->GetRallyPointMode(), 5);
    c->Dereference();
}

TEST(UnitClassQueries, PathRulesFollowTerrainAndWaterMode)
{
    struct Case {
        int32_t kind;
        uint8_t land, water, shallow;
        int32_t waterMode;
        std::array<uint8_t, 12> flags; // flags 0 to 11
    };
    // The three rows of kind 4 share their terrain bytes and differ only in water mode, which
    // changes flags 8 to 11 alone: all set in mode 0, only 9 and 11 in mode 1, none in mode 2.
    // Kind 7 has every terrain byte at 0 and still gets every flag.
    const Case cases[] = {
        {5, 1, 0, 1, 0, {0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
        {4, 0, 1, 1, 0, {0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        {4, 0, 1, 1, 1, {0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1}},
        {4, 0, 1, 1, 2, {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {7, 0, 0, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, // flies: everything
    };
    FixtureSources sources;
    for (const Case& c : cases) {
        ZVTableRecord r = MakeClassRecord(60, c.kind, "Mover");
        r.SetByte(744, c.land);
        r.SetByte(745, c.water);
        r.SetByte(756, c.shallow);
        r.SetInt(124, c.waterMode);
        std::vector<const ZVTableRecord*> one{&r};
        ZVLoadUnitClassesFrom(one, sources);
        ZVPathTerrainRules rules;
        ZVGetUnitClass(60)->GetPathTerrainRules(nullptr, rules);
        for (size_t f = 0; f < 12; ++f) EXPECT_EQ(rules.mFlags[f], c.flags[f]) << c.kind << " mode " << c.waterMode << " flag " << f;
        // Each case reuses id 60, so the table is emptied before the next record is loaded.
        ZVReleaseUnitClasses();
    }
}

TEST(UnitClassQueries, FadeStepsStayWithinZeroAndOne)
{
    // One step is 0.01. From 0.995 upwards it would reach 1.005 and from 0.005 downwards -0.005,
    // so both results are held at the border.
    EXPECT_FLOAT_EQ(ZVUnitClass::StepFade(0.995f, true), 1.0f);
    EXPECT_FLOAT_EQ(ZVUnitClass::StepFade(0.005f, false), 0.0f);
    EXPECT_FLOAT_EQ(ZVUnitClass::StepFade(0.5f, true), 0.51f);
}

// Categories lie 8 bytes apart, 1 at 108 and 3 at 124, and category 0 searches them all. With
// firstOnly the search from the end passes row 11, which holds class 21, and stops at row 9 before
// it reaches row 7.
TEST(UnitClassQueries, CivilisationDefinesAreFoundLastFirst)
{
    ZVTableRecord a(ZVTableLayout{0, 216});
    a.SetInt(4, 7);
    a.SetInt(108, 20); // category 1 holds class 20
    ZVTableRecord b(ZVTableLayout{0, 216});
    b.SetInt(4, 9);
    b.SetInt(124, 20); // category 3
    ZVTableRecord c(ZVTableLayout{0, 216});
    c.SetInt(4, 11);
    c.SetInt(124, 21);
    ZVGetTable(40)->Assign({a, b, c});
    struct Case {
        int32_t category;
        bool firstOnly;
        std::set<int32_t> ids;
    };
    for (const Case& k : {Case{0, false, {7, 9}}, Case{0, true, {9}}, Case{1, false, {7}}, Case{3, false, {9}},
                          Case{12, false, {}}, Case{5, false, {}}}) {
        std::set<int32_t> ids;
        ZVFindCivSpecificUnitDefines(20, ids, k.category, k.firstOnly);
        EXPECT_EQ(ids, k.ids) << k.category << (k.firstOnly ? " first" : "");
    }
    std::set<int32_t> none;
    ZVFindCivSpecificUnitDefines(0, none, 0, false); // class 0 is in none
    EXPECT_TRUE(none.empty());
    // Table 40 is shared by the whole process, so its rows are removed for the tests that follow.
    ZVGetTable(40)->Clear();
}
