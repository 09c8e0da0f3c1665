// The graph items of the research order: an ability item tied to
// civilisation power 62 opens the army graph, one tied to power 61 the
// economy graph, only on the sender's machine. And how the order spreads
// the other items over the selected buildings.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/comms/ZVWorkOrders.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVProduction.h"

namespace {

// The research functions take no table as an argument and read the shared table 34, so SetUp fills
// it and TearDown empties it; rows left behind would reach the tests that run later.
class ResearchGraph : public ::testing::Test {
protected:
    // Power 61 names technology 9401, power 62 technology 9402.
    void SetUp() override
    {
        // Power p stands in row p - 38, which puts 61 in row 23 and 62 in row 24 and needs 25
        // rows. The field at 4 holds the power's number, the field at 20 its technology.
        std::vector<ZVTableRecord> powers(25, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        powers[23].SetInt(4, kzvEconomyGraphPower);
        powers[23].SetInt(20, 9401);
        powers[24].SetInt(4, kzvArmyGraphPower);
        powers[24].SetInt(20, 9402);
        ZVGetTable(34)->Assign(powers);
    }
    void TearDown() override { ZVGetTable(34)->Assign({}); }
};

// A match counts in the first word as well as in the last. With {9401, 9402, 0, 0} the army graph
// wins although the economy's technology comes first, so the powers are ranked and not the words.
// The kind must fit too: 9402 on a kzvTechKindUnique item opens nothing.
TEST_F(ResearchGraph, AnAbilityItemListingAPowersTechnologyOpensItsGraph)
{
    struct Case {
        const char* what;
        int32_t kind;
        int32_t words[4];
        ZVOneShotEffect graph;
    };
    const Case cases[] = {
        {"the army power in the first word", kzvTechKindRepeatable, {9402, 0, 0, 0}, ZVOneShotEffect::ArmyGraph},
        {"the economy power in the last word", kzvTechKindRepeatable, {0, 0, 0, 9401}, ZVOneShotEffect::EconomyGraph},
        {"both: the army graph", kzvTechKindRepeatable, {9401, 9402, 0, 0}, ZVOneShotEffect::ArmyGraph},
        {"another technology", kzvTechKindRepeatable, {9403, 0, 0, 0}, ZVOneShotEffect::None},
        {"not an ability item", kzvTechKindUnique, {9402, 0, 0, 0}, ZVOneShotEffect::None},
        {"empty words", kzvTechKindRepeatable, {0, 0, 0, 0}, ZVOneShotEffect::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVTechTreeNodeData item;
        item.mKind = c.kind;
        item.mBlock228 = c.words[0];
        item.mBlock232 = c.words[1];
        item.mBlock236 = c.words[2];
        item.mBlock240 = c.words[3];
        EXPECT_EQ(ZVGraphOfResearchItem(item), c.graph);
    }
}

TEST_F(ResearchGraph, APowerThatNamesNoTechnologyTiesNothing)
{
    // Power 62's technology 0 must not match the empty words of every item.
    std::vector<ZVTableRecord> powers(25, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
    powers[24].SetInt(4, kzvArmyGraphPower);
    // Assign replaces the fixture's rows, so 9402 is gone and power 62 is left with its number
    // alone.
    ZVGetTable(34)->Assign(powers);
    ZVTechTreeNodeData item;
    item.mKind = kzvTechKindRepeatable;
    EXPECT_EQ(ZVGraphOfResearchItem(item), ZVOneShotEffect::None);
}

// Power 51 names technology 9451, power 77 technology 9477; class 1700 is
// a special unit (category 27), class 1701 an ordinary one.
class ResearchItemUse : public ::testing::Test {
protected:
    // Each technology is 9400 plus its power, so power 51 gives 9451 in row 13. Power 81 falls in
    // row 43, hence the 44 rows.
    void SetUp() override
    {
        std::vector<ZVTableRecord> powers(44, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        for (int32_t power : {51, 67, 77, 78, 81}) {
            powers[size_t(power - 38)].SetInt(4, power);
            powers[size_t(power - 38)].SetInt(20, 9400 + power);
        }
        ZVGetTable(34)->Assign(powers);
        for (int32_t id : {1700, 1701}) {
            ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 2, "unit" + std::to_string(id)), mSources);
            ASSERT_NE(c, nullptr);
            // The category is what sets the two classes apart for the cases: 1700 becomes a
            // special unit, 1701 does not.
            c->mCategory = id == 1700 ? kzvSpecialUnitCategory : 3;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // Gives up the reference held since the class was created; the registered class
            // remains until TearDown calls ZVReleaseUnitClasses.
            c->Dereference();
        }
    }
    void TearDown() override
    {
        ZVGetTable(34)->Assign({});
        ZVReleaseUnitClasses();
    }
    // As a member it outlives the classes created with it, since TearDown releases them before the
    // fixture is destroyed.
    FixtureSources mSources;
};

// For a special unit the class decides before kind, power and code. Class 1700 with technology
// 9451 and code 49 gives one building and neither replacing nor a mode switch. Its limit is then
// the only thing that counts: with the limit lifted, kind 0 gives no single building, although the
// same kind does for class 1701. For the other items a replacing power needs the ability kind, and
// a mode switch is reported as its own code, 49 or 50.
TEST_F(ResearchItemUse, OneBuildingReplacingAndModeSwitchItemsByKindPowerAndCode)
{
    struct Case {
        const char* what;
        int32_t kind, unitClass, word, code;
        bool lifted;
        ZVResearchItemUse use;
    };
    const Case cases[] = {
        {"a unit of an ordinary class", 0, 1701, 0, 0, false, {true, false, 0}},
        {"an improvement (kind 1)", 1, 0, 0, 0, false, {false, false, 0}},
        {"an epoch advance", kzvTechKindAdvance, 0, 0, 0, false, {true, false, 0}},
        {"an upgrade", kzvTechKindUpgrade, 0, 0, 0, false, {true, false, 0}},
        {"a counted item", kzvTechKindCounted, 0, 0, 0, false, {true, false, 0}},
        {"a special unit of an item kind shared out", 1, 1700, 0, 0, false, {true, false, 0}},
        {"a special unit without its limit", 0, 1700, 0, 0, true, {false, false, 0}},
        {"a special unit is never a mode switch", 3, 1700, 9451, 49, false, {true, false, 0}},
        {"tied to power 51", kzvTechKindRepeatable, 0, 9451, 0, false, {false, true, 0}},
        {"tied to power 77", kzvTechKindRepeatable, 0, 9477, 0, false, {false, true, 0}},
        {"a power's technology on an item of another kind", kzvTechKindUnique, 0, 9451, 0, false, {false, false, 0}},
        {"the mode switched on", kzvTechKindRepeatable, 0, 0, kzvModeSwitchOnCode, false, {false, false, 49}},
        {"the mode switched off", kzvTechKindRepeatable, 0, 0, kzvModeSwitchOffCode, false, {false, false, 50}},
        {"another secondary code", kzvTechKindRepeatable, 0, 0, 48, false, {false, false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVTechTreeNodeData item;
        item.mKind = c.kind;
        item.mUnitClass = c.unitClass;
        if (c.unitClass != 0) item.mFlags |= 1u; // the item makes a unit
        // The technology goes into the third of the item's four words, a place the graph cases
        // leave empty.
        item.mBlock236 = c.word;
        item.mSubKind = c.code;
        const ZVResearchItemUse use = ZVUseOfResearchItem(item, c.lifted);
        // The command is not compared here. Code 48, which is no mode switch in these cases, gives
        // WorkingMode in the test of the unit commands.
        EXPECT_EQ(use.mOneBuilding, c.use.mOneBuilding);
        EXPECT_EQ(use.mReplacing, c.use.mReplacing);
        EXPECT_EQ(use.mModeSwitch, c.use.mModeSwitch);
    }
}

} // namespace

// The unit commands: an ability item tied to power 67, 78 or 81, or an item
// of secondary code 48 or 57; a power comes before a code, and the special
// units and the other kinds command nothing.
TEST_F(ResearchItemUse, UnitCommandsByPowerAndCode)
{
    using C = ZVResearchUnitCommand;
    struct Case {
        const char* what;
        int32_t kind, unitClass, word, code;
        C command;
        bool oneBuilding;
    };
    // Powers and codes treat the kind differently: technology 9467 commands nothing on a
    // kzvTechKindUnique item, while code 57 still gives ManaZone on a unit item of kind 0. When
    // both are present the power wins, so 9481 with code 48 gives SpecialMode. Technology 9451
    // belongs to a replacing power and gives no command. Class 1700 gets none even with a fitting
    // power and a fitting code.
    const Case cases[] = {
        {"power 67", kzvTechKindRepeatable, 0, 9467, 0, C::CommandMode, false},
        {"power 78", kzvTechKindRepeatable, 0, 9478, 0, C::SecondCommand, false},
        {"power 81", kzvTechKindRepeatable, 0, 9481, 0, C::SpecialMode, false},
        {"code 48", kzvTechKindRepeatable, 0, 0, kzvWorkingModeCode, C::WorkingMode, false},
        {"code 57", kzvTechKindRepeatable, 0, 0, kzvManaZoneCode, C::ManaZone, false},
        {"code 57 on a unit item", 0, 1701, 0, kzvManaZoneCode, C::ManaZone, true},
        {"a power before a code", kzvTechKindRepeatable, 0, 9481, kzvWorkingModeCode, C::SpecialMode, false},
        {"power 67's technology on another kind", kzvTechKindUnique, 0, 9467, 0, C::None, false},
        {"a replacing item", kzvTechKindRepeatable, 0, 9451, 0, C::None, false},
        {"a special unit", 0, 1700, 9467, kzvWorkingModeCode, C::None, true},
        {"another code", kzvTechKindRepeatable, 0, 0, 47, C::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVTechTreeNodeData item;
        item.mKind = c.kind;
        item.mUnitClass = c.unitClass;
        if (c.unitClass != 0) item.mFlags |= 1u;
        item.mBlock236 = c.word;
        item.mSubKind = c.code;
        // The limit is not lifted here, so the special unit has to report one building even though
        // it commands nothing.
        const ZVResearchItemUse use = ZVUseOfResearchItem(item, false);
        EXPECT_EQ(use.mCommand, c.command);
        // The single building is decided apart from the command: the unit item with code 57 has
        // both, the ability items have a command alone.
        EXPECT_EQ(use.mOneBuilding, c.oneBuilding);
    }
}
