// Scenario objects over real units of the world: owners, classes, counts
// and the filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"

namespace {

// Fixture with one class of each kind the object filter tells apart. Player 1 is owner code 7 and
// player 2 is code 8 throughout, that is 6 plus the player's number.
class ObjectUnitsTest : public ScenarioUnitsFixture {
protected:
    void SetUp() override
    {
        ScenarioUnitsFixture::SetUp();
        mSoldier = Class(20, 5);
        // Flag 8 is what an object without a class filter asks of a class: the soldier and scout
        // have it and are counted, while the tree lacks it and is left out.
        mSoldier->mClassFlags.Set(8);
        mScout = Class(21, 5);
        mScout->mClassFlags.Set(8);
        // Epoch 2 puts the scout into class group 3, so that group finds one unit and its
        // exclusion leaves the four soldiers.
        mScout->mEpoch = 2;
        mArrow = Class(22, 9);  // a projectile: never held
        mArrow->mClassFlags.Set(8);
        // The tree is still found when an object excludes another class: "every class but 21"
        // gives four soldiers plus this tree, which makes 5.
        mTree = Class(23, 1);   // no flag 8
    }
    // Appends an unresolved object that the scenario owns. The reference stays valid when later
    // calls grow the list, because the list holds pointers and the object itself does not move.
    ZVSMObject& Object()
    {
        scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
        ZVSMObject& o = *scenario->mObjects.back();
        o.mResolved = 0;
        // Counts are held as text; 100 is well above the number of units placed here, so nothing
        // is cut unless a case sets its own maximum.
        o.mMaximumCount = "100";
        return o;
    }
    // Resolves the object against the current world and returns the number of ids it then lists.
    size_t Count(ZVSMObject& o)
    {
        o.UpdateUnits(*scenario, false, false);
        return o.mUnits.size();
    }

    ZVUnitClass *mSoldier = nullptr, *mScout = nullptr, *mArrow = nullptr, *mTree = nullptr;
};

// Player 1 has four soldiers, a scout, an arrow and a tree, and player 2 has three soldiers. With
// no filter that gives 4 + 1 = 5 for player 1 and 3 for player 2.
TEST_F(ObjectUnitsTest, OwnersClassesAndCountsChooseTheUnits)
{
    for (int i = 0; i < 4; ++i) Unit(1, mSoldier, float(i), 0.0f);
    Unit(1, mScout, 0.0f, 3.0f);
    Unit(1, mArrow, 1.0f, 3.0f);
    Unit(1, mTree, 2.0f, 3.0f);
    for (int i = 0; i < 3; ++i) Unit(2, mSoldier, float(i), 8.0f);
    struct Case {
        const char* what;
        uint32_t owners, unitClass, group;
        // Each exclude flag inverts its own filter: owner code 7 with excludeOwners set leaves
        // player 2's three soldiers.
        uint8_t excludeOwners, excludeClass, excludeGroup;
        // Falling short of the minimum empties the whole list: three units against a minimum of 4
        // give 0, not 3. Exceeding the maximum only trims it, so five units against 2 give 2.
        const char* minimum;
        const char* maximum;
        size_t count;
    } cases[] = {
        {"player 1, every held class", 7, 0, 0, 0, 0, 0, "1", "100", 5},
        {"player 2", 8, 0, 0, 0, 0, 0, "1", "100", 3},
        {"every player but 1", 7, 0, 0, 1, 0, 0, "1", "100", 3},
        {"one class", 7, 21, 0, 0, 0, 0, "1", "100", 1},
        {"every class but one (projectiles never)", 7, 21, 0, 0, 1, 0, "1", "100", 5},
        {"epoch group 3", 7, 0, 3, 0, 0, 0, "1", "100", 1},
        {"not epoch group 3", 7, 0, 3, 0, 0, 1, "1", "100", 4},
        {"too few for the minimum", 8, 0, 0, 0, 0, 0, "4", "100", 0},
        {"a negative minimum empties", 8, 0, 0, 0, 0, 0, "-1", "100", 0},
        {"cut to the maximum", 7, 0, 0, 0, 0, 0, "1", "2", 2},
        {"a negative maximum cuts nothing", 7, 0, 0, 0, 0, 0, "1", "-1", 5},
    };
    for (const Case& c : cases) {
        // A new object per case, so no resolved state or list carries over from the case before.
        ZVSMObject& o = Object();
        o.mOwners = c.owners;
        o.mUnitClass = c.unitClass;
        o.mClassGroup = c.group;
        o.mExcludeOwners = c.excludeOwners;
        o.mExcludeClass = c.excludeClass;
        o.mExcludeGroup = c.excludeGroup;
        o.mMinimumCount = c.minimum;
        o.mMaximumCount = c.maximum;
        EXPECT_EQ(Count(o), c.count) << c.what;
    }
}

// Runs one filter at a time over the same four units. The first unit lies inside the area and away
// from the enemy, the second outside it and beside the enemy, so each test and its opposite pick
// different units.
TEST_F(ObjectUnitsTest, FiltersKeepTheUnitsThatPass)
{
    ZVComplexUnit* a = Unit(1, mSoldier, 2.0f, 2.0f);
    ZVComplexUnit* b = Unit(1, mSoldier, 6.0f, 6.0f);
    ZVComplexUnit* dead = Unit(1, mSoldier, 3.0f, 2.0f);
    // Zero hit points make the unit dead. It stands inside the area, so the "inside" case also
    // shows that passing the area test does not bring a dead unit back.
    dead->mHitPoints = 0;
    ZVComplexUnit* enemy = Unit(2, mSoldier, 7.0f, 6.0f);
    // Area 2: a rectangle around the first unit (the fixture's origin is 20).
    scenario->mAreas.push_back(std::make_unique<ZVSMArea>());
    // Positions given to Unit are offset by the origin: the first unit stands at (22, 22), inside
    // the rectangle, and the second at (26, 26), outside it.
    scenario->mAreas.back()->SetRectangle(20.0f, 20.0f, 24.0f, 24.0f);
    // Object 1: the enemy, for the nearness tests.
    ZVSMObject& enemies = Object();
    // UpdateUnits is not called on this object here, so the nearness test has to find the enemy's
    // units itself.
    enemies.mOwners = 8;
    struct Case {
        const char* what;
        uint32_t areaTest, nearnessTest, nearnessMode, stateCode;
        std::vector<ZVComplexUnit*> units;
    } cases[] = {
        {"alive only", 0, 0, 0, 0, {a, b}},
        {"dead kept by state 6001", 0, 0, 0, 6001, {a, b, dead}},
        {"inside the area", 1, 0, 0, 0, {a}},
        {"outside the area", 2, 0, 0, 0, {b}},
        {"next to the enemy", 0, 1, 2, 0, {b}},
        {"not next to the enemy", 0, 2, 2, 0, {a}},
    };
    for (const Case& c : cases) {
        ZVSMObject& o = Object();
        o.mOwners = 7;
        o.mAreaTest = c.areaTest;
        // The area and the related object are set in every case but count only when their test is
        // not 0: "alive only" keeps the second unit although it is outside area 2.
        o.mArea = 2;
        o.mNearnessTest = c.nearnessTest;
        o.mNearnessMode = c.nearnessMode;
        o.mRelatedObject = 1;
        o.mStateCode = c.stateCode;
        o.UpdateUnits(*scenario, false, false);
        std::vector<uint32_t> expected;
        for (ZVComplexUnit* u : c.units) expected.push_back(u->GetID());
        std::vector<uint32_t> got = o.mUnits;
        // Both lists are sorted because the order in which units are found is not what is being
        // checked.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.what;
    }
    // A fixed object resolves once and then only reports.
    ZVSMObject& fixed = Object();
    fixed.mOwners = 8;
    // With mDynamic at 0 the first update fixes the list. After the enemy dies the update returns
    // false yet keeps the id, so a list that is not empty does not mean that the object still
    // holds living units.
    fixed.mDynamic = 0;
    EXPECT_TRUE(fixed.UpdateUnits(*scenario, false, false));
    EXPECT_EQ(fixed.mResolved, 1u);
    enemy->mHitPoints = 0;
    EXPECT_FALSE(fixed.UpdateUnits(*scenario, false, false));
    EXPECT_EQ(fixed.mUnits, (std::vector<uint32_t>{enemy->GetID()})) << "the dead id stays listed";
}

TEST_F(ObjectUnitsTest, TheAnywhereAreaHoldsUnitsOnTheMapAndTheOffMapAreaTheRest)
{
    ZVComplexUnit* a = Unit(1, mSoldier, 2.0f, 2.0f);
    // Areas 0 and 1 are the built-in off-map and anywhere areas, which is why the first area a
    // test adds has index 2.
    ZVSMArea& off = *scenario->GetArea(0);
    ZVSMArea& anywhere = *scenario->GetArea(1);
    EXPECT_TRUE(anywhere.ContainsUnit(*scenario, a));
    EXPECT_FALSE(off.ContainsUnit(*scenario, a));
    EXPECT_FALSE(anywhere.ContainsUnit(*scenario, nullptr));
}

} // namespace

namespace {

// The condition is given only an object index and has to resolve that object itself, as no case
// calls UpdateUnits first. Falling short of the minimum counts as holding nothing.
TEST_F(ObjectUnitsTest, AnObjectConditionHoldsWhileItsObjectHoldsUnits)
{
    ZVComplexUnit* a = Unit(1, mSoldier, 2.0f, 2.0f);
    Unit(2, mSoldier, 6.0f, 6.0f);
    struct Case {
        const char* what;
        uint32_t owners;
        const char* minimum;
        bool result;
    } cases[] = {
        {"player 1's soldier", 7, "1", true},
        {"player 2's soldier", 8, "1", true},
        {"two wanted, one there", 7, "2", false},
        {"nobody's", 9, "1", false},
    };
    for (const Case& c : cases) {
        ZVSMObject& o = Object();
        o.mOwners = c.owners;
        o.mMinimumCount = c.minimum;
        ZVSMCondition condition;
        condition.mKind = ZVSMCondition::kObject;
        // Conditions name their object by index, so the object is looked up in the scenario's list
        // by its address.
        condition.mObject = scenario->GetObjectIndex(&o);
        EXPECT_EQ(condition.Evaluate(*scenario), c.result) << c.what;
    }
    ZVSMCondition missing;
    missing.mKind = ZVSMCondition::kObject;
    missing.mObject = 99;
    EXPECT_FALSE(missing.Evaluate(*scenario)) << "no such object";
    a->mHitPoints = 0;
    ZVSMCondition first;
    first.mKind = ZVSMCondition::kObject;
    // This is the object of the loop's first case, which held then. With its soldier dead the
    // evaluation must look again and not repeat the earlier answer.
    first.mObject = 1;
    EXPECT_FALSE(first.Evaluate(*scenario)) << "its only unit died";
}

} // namespace

namespace {

// An object's unit is near a tile in attack range when its weapon reaches
// the tile: a contact weapon must stand next to it whatever its range; any
// other weapon within its range.
TEST_F(ObjectUnitsTest, ATileIsInAttackRangeWhereTheUnitsWeaponReachesIt)
{
    ZVComplexUnit* fighter = Unit(1, mSoldier, 2.0f, 2.0f);
    // The assertion below shows that the bonus alone makes up the range of 3, so a tile 2 away is
    // within reach and one 4 away is not.
    fighter->GetStats()->mRangeBonus = 3.0f;
    ASSERT_EQ(fighter->GetRange(), 3.0f);
    ZVSMObject& o = Object();
    o.mOwners = 7;
    // The nearness check works on the units the object already lists, so they are resolved first.
    o.UpdateUnits(*scenario, false, false);
    ASSERT_EQ(o.mUnits, (std::vector<uint32_t>{fighter->GetID()}));
    struct Case {
        const char* what;
        int32_t dx;
        uint8_t contact;
        bool near;
    } cases[] = {
        {"two tiles away in range", 2, 0, true},
        {"four tiles away beyond range", 4, 0, false},
        {"a contact weapon two tiles away", 2, 1, false},
        {"a contact weapon on the next tile", 1, 1, true},
    };
    for (const Case& c : cases) {
        // The contact flag belongs to the class, not to the unit, so it changes every soldier at
        // once and is put back after the loop.
        mSoldier->mContactWeapon = c.contact;
        const float x = float(fighter->GetTileX() + c.dx), y = float(fighter->GetTileY());
        EXPECT_EQ(o.IsNearPoint(*scenario, x, y, 1, false), c.near) << c.what;
    }
    mSoldier->mContactWeapon = 0;
}

} // namespace
