/*
 * Checks that the float control word really changes arithmetic, by dividing 1 by 3 under each
 * setting and comparing results. One third has no exact binary form, so every precision and
 * rounding direction leaves a visible trace in it. Each test first saves the thread's control
 * word, which is restored on leaving the scope.
 */
#include <gtest/gtest.h>

#include "platform/sync/PSFloatMode.h"

namespace {

// Restores the thread's control word when a test ends.
struct SavedFloatControl {
    uint32_t word = PSGetFloatControl();
    ~SavedFloatControl() { PSSetFloatControl(word, kpsPrecisionMask | kpsRoundingMask); }
};

// The volatile operands keep the compiler from folding the quotient at build time, so the division
// runs under the mode in force.
template <typename T> T Third()
{
    volatile T one = 1, three = 3;
    return one / three;
}

} // namespace

TEST(PSFloatMode, PrecisionGovernsTheX87Unit)
{
    SavedFloatControl saved;
    // The set and read values differ only in the last case: setting all precision bits reads back
    // as 24-bit precision.
    struct Case {
        uint32_t set;
        uint32_t read;
        long double third; // 1/3 rounded to that many bits
    } cases[] = {
        {kpsPrecision24, kpsPrecision24, static_cast<long double>(1.0f / 3.0f)},
        {kpsPrecision53, kpsPrecision53, static_cast<long double>(1.0 / 3.0)},
        {kpsPrecision64, kpsPrecision64, 1.0L / 3.0L},
        {kpsPrecisionMask, kpsPrecision24, static_cast<long double>(1.0f / 3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(PSSetFloatControl(c.set, kpsPrecisionMask) & kpsPrecisionMask, c.read);
        EXPECT_EQ(PSGetFloatControl() & kpsPrecisionMask, c.read);
        EXPECT_EQ(Third<long double>(), c.third);
    }
}

TEST(PSFloatMode, RoundingGovernsSseAndKeepsThePrecision)
{
    SavedFloatControl saved;
    PSSetFloatControl(kpsPrecision53, kpsPrecisionMask);
    PSSetFloatControl(kpsRoundNearest, kpsRoundingMask);
    const double nearest = Third<double>();
    const float nearestFloat = Third<float>();

    PSSetFloatControl(kpsRoundDown, kpsRoundingMask);
    // Compares the whole word, which shows that changing the rounding left the 53-bit precision in
    // place.
    EXPECT_EQ(PSGetFloatControl(), kpsPrecision53 | kpsRoundDown);
    const double down = Third<double>();
    const float downFloat = Third<float>();
    PSSetFloatControl(kpsRoundUp, kpsRoundingMask);
    const double up = Third<double>();
    const float upFloat = Third<float>();
    PSSetFloatControl(kpsRoundTowardZero, kpsRoundingMask);
    const double towardZero = Third<double>();
    EXPECT_EQ(PSGetFloatControl() & kpsRoundingMask, kpsRoundTowardZero);
    PSSetFloatControl(kpsRoundNearest, kpsRoundingMask);

    EXPECT_LT(down, up);
    // For a positive quotient, rounding toward zero and rounding down agree.
    EXPECT_EQ(towardZero, down);
    EXPECT_TRUE(nearest == down || nearest == up);
    EXPECT_LT(downFloat, upFloat);
    EXPECT_TRUE(nearestFloat == downFloat || nearestFloat == upFloat);
    EXPECT_EQ(Third<double>(), nearest);
}
