// Which kinds of class produce (their current item may be cancelled): the
// building kinds, the naval buildings among them although they are no
// buildings for the building test, and the fortresses and towers that
// train units; nothing else, and none with class flag 53.
#include <gtest/gtest.h>

#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

class ProductionBuildingKinds : public CombatFixture {};

TEST_F(ProductionBuildingKinds, TheBuildingKindsProduceUnlessFlag53SaysOtherwise)
{
    struct Case {
        const char* what;
        int32_t kind;
        bool produces;
    };
    const Case cases[] = {
        {"a building", 2, true},        {"a naval building", 21, true}, {"a mining building", 24, true},
        {"a gate", 25, true},           {"a mobile building", 31, true}, {"a fortress", 29, true},
        {"a tower transport", 30, true}, {"a land unit", 5, false},      {"a citizen", 6, false},
        {"a land transport", 16, false}, {"a ship", 4, false},
    };
    int32_t id = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVUnitClass* unitClass = MakeClass(id++, c.kind);
        ASSERT_NE(unitClass, nullptr);
        EXPECT_EQ(unitClass->IsProductionBuilding(), c.produces);
        unitClass->mClassFlags.Set(53);
        EXPECT_FALSE(unitClass->IsProductionBuilding());
    }
}

} // namespace
