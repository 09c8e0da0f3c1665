// The repair pass: a computer player's damaged buildings each take the
// nearest free citizen.
#include <gtest/gtest.h>

#include "halvenmoor/ai/strategy/tests/EconomyFixture.h"
#include "halvenmoor/orders/ZVUnitGoal.h"

namespace economy {
namespace {

// The repair pass: each damaged building the nearest available citizen,
// one building a citizen.
class Repairs : public Economy {
protected:
    ZVComplexUnit* Building(int32_t classId, int32_t x, int32_t hitPoints)
    {
        ZVComplexUnit* b = Add(classId, float(x), 10.0f);
        b->mConstructionComplete = 1;
        b->mHitPoints = hitPoints;
        return b;
    }
    static const ZVComplexUnit* RepairTargetOf(const ZVComplexUnit& unit)
    {
        const ZVUnitGoal* goal = unit.GetCurrentGoal();
        return goal != nullptr && goal->GetType() == kzvGoalBuildRepair ? goal->GetWorkTarget() : nullptr;
    }
};

TEST_F(Repairs, EachDamagedBuildingTakesTheNearestFreeCitizenOneACitizen)
{
    ZVGetUnitClass(census::kHouse)->mClassFlags.Resize(64, false);
    ZVGetUnitClass(census::kBarracks)->mClassFlags.Resize(64, false);
    // Hit points out of 100: below 80 is mended.
    // Two citizens, three damaged buildings: the last waits for the next
    // pass; the healthy house is left alone.
    ZVComplexUnit* near = Building(census::kHouse, 10, 79);
    Building(census::kHouse, 12, 80);
    ZVComplexUnit* far = Building(census::kBarracks, 40, 10);
    Building(census::kHouse, 60, 50);
    ZVComplexUnit* nearCitizen = Add(census::kCitizen, 11.0f, 10.0f);
    ZVComplexUnit* farCitizen = Add(census::kCitizen, 38.0f, 10.0f);
    Civilization().UpdateRepairs();
    EXPECT_EQ(RepairTargetOf(*nearCitizen), near);
    EXPECT_EQ(RepairTargetOf(*farCitizen), far);

    // A wall part with one hit point left, and a class marked as never
    // repaired, are left alone too.
    NewPlayer();
    ZVGetUnitClass(census::kHouse)->mClassFlags.Set(26);
    ZVGetUnitClass(census::kBarracks)->mClassFlags.Set(53);
    Building(census::kHouse, 10, 1);
    Building(census::kBarracks, 12, 10);
    ZVComplexUnit* idle = Add(census::kCitizen, 11.0f, 10.0f);
    Civilization().UpdateRepairs();
    EXPECT_EQ(RepairTargetOf(*idle), nullptr);
    ZVGetUnitClass(census::kHouse)->mClassFlags.Clear(26);
    ZVGetUnitClass(census::kBarracks)->mClassFlags.Clear(53);
}

} // namespace
} // namespace economy
