// The continent screens of a transport request: the ocean between two
// land continents, on a map of three lands and two seas side by side.

#include <gtest/gtest.h>

#include "halvenmoor/ai/tactics/ZVAIFOContinentScreens.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"

namespace {

class ContinentScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Land x 0-9, sea 10-15, land 16-25, sea 26-31, land 32-47.
        for (long y = 0; y < kSide; ++y)
            for (long x = 0; x < kSide; ++x)
                if ((x >= 10 && x <= 15) || (x >= 26 && x <= 31)) mField.Water(x, y);
        // The manager is global, so an analysis left by an earlier test is cleared first, and the
        // water has to be laid before the analysis reads the field.
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
    }
    void TearDown() override { gAIContinentManager.Clear(); }
    // Row 5 stands for the whole column, because the bands run the full height of the map; x must
    // lie on a continent, since the result is not checked for null.
    static uint16_t At(long x) { return gAIContinentManager.GetContinentAt(x, 5)->GetContinentID(); }

    static constexpr long kSide = 48;
    pathtest::Field mField{kSide};
};

TEST_F(ContinentScreens, TheCrossingOceanBordersBothLands)
{
    const uint16_t west = At(2), middle = At(20), east = At(40), firstSea = At(12), secondSea = At(28);
    // If both seas had one id, the cases could not tell the right crossing from the wrong one.
    ASSERT_NE(firstSea, secondSea);
    // The last case wants 0 because no single sea touches both the west and the east land.
    struct Case {
        uint16_t a, b, want;
    } cases[] = {{west, middle, firstSea}, {middle, east, secondSea}, {east, middle, secondSea}, {west, east, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ZVCPFindCrossingOcean(gAIContinentManager, c.a, c.b), c.want) << c.a << " " << c.b;

    const ZVAIFOContinentScreenContinentsShareAdjacentOceanContinentID screen(gAIContinentManager, west, middle);
    EXPECT_TRUE(screen.AcceptContinent(west));
    EXPECT_TRUE(screen.AcceptContinent(middle));
    EXPECT_TRUE(screen.AcceptContinent(firstSea));
    EXPECT_FALSE(screen.AcceptContinent(secondSea)) << "it borders only one of them";
    EXPECT_FALSE(screen.AcceptContinent(east)) << "a land is no ocean";
    // 0 is also the answer for no crossing ocean; the base screen turns it down and accepts a
    // value such as 3.
    EXPECT_FALSE(ZVAIFOContinentScreenBase().AcceptContinent(0));
    EXPECT_FALSE(ZVAIFOContinentScreenBase().AcceptValue(0));
    EXPECT_TRUE(ZVAIFOContinentScreenBase().AcceptValue(3));
}

} // namespace
