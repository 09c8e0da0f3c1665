// The graph items of the research order: an ability item tied to
// civilisation power 62 opens the army graph, one tied to power 61 the
// economy graph, only on the sender's machine.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/comms/ZVWorkOrders.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVDatabaseTable.h"

namespace {

class ResearchGraph : public ::testing::Test {
protected:
    // Power 61 names technology 9401, power 62 technology 9402.
    void SetUp() override
    {
        std::vector<ZVTableRecord> powers(25, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        powers[23].SetInt(4, kzvEconomyGraphPower);
        powers[23].SetInt(20, 9401);
        powers[24].SetInt(4, kzvArmyGraphPower);
        powers[24].SetInt(20, 9402);
        ZVGetTable(34)->Assign(powers);
    }
    void TearDown() override { ZVGetTable(34)->Assign({}); }
};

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
    ZVGetTable(34)->Assign(powers);
    ZVTechTreeNodeData item;
    item.mKind = kzvTechKindRepeatable;
    EXPECT_EQ(ZVGraphOfResearchItem(item), ZVOneShotEffect::None);
}

} // namespace
