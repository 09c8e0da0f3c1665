// A mother and her young hold each other (her list of young, its mother):
// a game that ends with both alive lets go of them all the same.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

namespace {

constexpr int32_t kDeer = 10;

class HeadlessHerdFamily : public HeadlessSampleGame {};

} // namespace

TEST_F(HeadlessHerdFamily, AGameEndingWithAMotherAndHerYoungAliveLetsGoOfBoth)
{
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ASSERT_NE(nature, nullptr);
    const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
    ASSERT_FALSE(centres.empty());
    const int32_t x = centres.front()->GetTileX() - 16, y = centres.front()->GetTileY() + 10;
    ZVComplexUnit* mother = Place(nature, kDeer, x, y);
    ZVComplexUnit* young = Place(nature, kDeer, x + 1, y);
    ASSERT_NE(mother, nullptr);
    ASSERT_NE(young, nullptr);
    // As a birth links them.
    young->Reference();
    mother->mYoung.push_back(young);
    young->mMother.Set(mother);
    RunUntil([] { return false; }, 20);
    // Held here past the end, to look at what the end left of the family.
    mother->Reference();
    young->Reference();
    End();
    EXPECT_TRUE(mother->mYoung.empty());
    EXPECT_EQ(young->mMother.Get(), nullptr);
    young->ReleaseReference();
    mother->ReleaseReference();
}
