// Transports and aircraft geometry: the meeting tile of a transport and its
// passenger, the line between them and the turning radius.
#include <gtest/gtest.h>

#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"

namespace {

TEST(TransportTest, TheMeetingEntryAlwaysLiesOnTheLine)
{
    struct Case {
        size_t n;
        float vt, vp;
        size_t expected;
    };
    const Case cases[] = {
        {10, 1.0f, 1.0f, 5}, // equal speeds meet halfway
        {10, 3.0f, 1.0f, 7},
        {10, 1.0f, 0.0f, 9}, // a passenger that stands still: the last tile
        {10, 0.0f, 2.0f, 0}, // a transport that stands still: the first
        {10, 0.0f, 0.0f, 0}, // neither moves
        {1, 5.0f, 0.0f, 0},
        {0, 1.0f, 1.0f, 0},
        {10, -1.0f, 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVUCLandTransport::GetRendezvousIndex(c.n, c.vt, c.vp), c.expected) << c.n << " " << c.vt << " " << c.vp;
}

TEST(TransportTest, TheLineRunsFromTheTransportsTileToThePassengers)
{
    using T = std::pair<int32_t, int32_t>;
    EXPECT_EQ(ZVUCLandTransport::CollectTilesOnLine({3, 3}, {3, 3}, 1.0f), (std::vector<T>{{3, 3}}));
    EXPECT_EQ(ZVUCLandTransport::CollectTilesOnLine({0, 0}, {4, 0}, 1.0f),
              (std::vector<T>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(ZVUCLandTransport::CollectTilesOnLine({2, 0}, {2, 3}, 1.0f), (std::vector<T>{{2, 0}, {2, 1}, {2, 2}, {2, 3}}));
    const auto diagonal = ZVUCLandTransport::CollectTilesOnLine({0, 0}, {5, 5}, 1.0f);
    EXPECT_EQ(diagonal.front(), T(0, 0));
    EXPECT_EQ(diagonal.back(), T(5, 5));
    for (size_t i = 1; i < diagonal.size(); ++i) EXPECT_NE(diagonal[i], diagonal[i - 1]);
}

TEST(TransportTest, AnAirplaneThatCannotTurnHasNoTurningRadius)
{
    EXPECT_EQ(ZVUCAirplane::GetTurningRadius(10.0f, 0.0f), 0.0f);
    EXPECT_EQ(ZVUCAirplane::GetTurningRadius(10.0f, -1.0f), 0.0f);
    EXPECT_EQ(ZVUCAirplane::GetTurningRadius(10.0f, 3.0f), 4.0f);
    EXPECT_EQ(ZVUCAirplane::GetTurningRadius(9.0f, 3.0f), 3.0f);
}

} // namespace
