/*
 * Pins down the name tables for unit conditions and states: their row counts, the lookup from name
 * to code, and the lookup from code back to name. The tests share these tables, and a name lookup
 * fills them, so tests that start from a code make such a lookup first.
 */
#include <gtest/gtest.h>

#include <string>

#include "halvenmoor/orders/ZVUnitStateNames.h"

namespace {

TEST(UnitStateNames, TablesHaveEveryRow)
{
    EXPECT_EQ(ZVGetConditionNameCount(), 275u);
    EXPECT_EQ(ZVGetStateNameCount(), 181u);
}

TEST(UnitStateNames, Lookups)
{
    struct Case {
        const char* name;
        uint32_t condition, state;
    };
    // A code can have several names: condition 12007 answers to two here, and GarrisonUpgrade has
    // a code in both tables. A name missing from a table yields 0, the same as Invalid.
    const Case cases[] = {
        {"GarrisonUpgrade", 12007, 12007},
        {"LoadableUnitLoaded", 12007, 0},
        {"ArrivedAtStorage", 4004, 0},
        {"GatherResource", 0, 4004},
        {"Fly", 0, 1006},
        {"Idle", 0, 5000},
        {"idle", 0, 0},  // names are case-sensitive
        {"Invalid", 0, 0},
        {"NoSuchName", 0, 0},
        {"ShouldAttackNewUnitDueToCollision", 2067, 0},
        {"CanISeeEnemy", 20002, 0},
        {"TurnToFaceHealee", 0, 16002},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVGetConditionCode(c.name), c.condition) << c.name;
        EXPECT_EQ(ZVGetStateCode(c.name), c.state) << c.name;
    }
}

TEST(UnitStateNames, NamesOfCodes)
{
    ZVGetStateCode("Idle");  // fills the tables
    EXPECT_EQ(std::string(static_cast<const char*>(ZVUnitAction::GetStateName(5000))), "Idle");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVUnitAction::GetStateName(15001))), "Closed");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVUnitAction::GetStateName(6006))), "");
    // A later row with a name already entered changes nothing.
    ZVRegisterStateName("Idle", 777);
    EXPECT_EQ(ZVGetStateCode("Idle"), 5000u);
}

// The plain-text names the leaked-unit report prints agree with the table.
TEST(UnitStateNames, PlainNamesOfCodes)
{
    for (const int32_t code : {5000, 15001, 16002, 4004}) {
        ZVGetStateCode("Idle");
        // Stops the test on null, because building a std::string from a null pointer is undefined.
        ASSERT_NE(ZVGetStateCodeName(code), nullptr) << code;
        EXPECT_EQ(std::string(ZVGetStateCodeName(code)),
                  std::string(static_cast<const char*>(ZVUnitAction::GetStateName(uint32_t(code)))));
    }
    // A code without a name gives null here, but an empty string from GetStateName.
    EXPECT_EQ(ZVGetStateCodeName(6006), nullptr);
    EXPECT_EQ(ZVGetStateCodeName(-1), nullptr);
    EXPECT_EQ(std::string(ZVGetStateCodeName(0)), "Invalid");
}

}  // namespace
