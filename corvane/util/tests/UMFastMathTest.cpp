/*
 * Checks table-driven trigonometry, a quadratic solver and the control of floating-point rounding
 * and precision. The tables are first compared with values recomputed from the standard library,
 * and later tests then use their entries as expected results. Accuracy tests derive their
 * tolerances from the table step or the series length. The last tests change processor control
 * registers, so they run in a fixture that restores them, and they return to nearest rounding
 * before comparing computed results.
 */
#include "corvane/util/UMFastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <xmmintrin.h>

namespace {

// Both constants are the nearest floats and lie slightly above the true pi and pi/2, which decides
// the side on which the tangent and cosine cases fall.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kLargest = 3.4028235e38f;

// The six-decimal form of a single-precision value, read back.
float SixDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return std::strtof(text, nullptr);
}

TEST(UMFastMathTables, EntriesFollowTheirDefinition)
{
    // Pi is rounded to single precision first and then widened, so the table angles derive from
    // the float value. Using the double directly could shift an angle by a rounding step.
    const double pi32 = static_cast<float>(std::numbers::pi);
    for (unsigned i = 0; i < kumCosineTableSize; ++i) {
        const auto angle = static_cast<float>(i * 2 * pi32 / 16384);
        // Entry 4096 is computed as about -4.4e-8, which prints as -0.000000 and reads back as
        // negative zero. That compares equal to 0.0f, so the sign does not matter here.
        ASSERT_EQ(gUMCosineTable[i], SixDecimals(static_cast<float>(std::cos(static_cast<double>(angle)))))
            << "cosine entry " << i;
    }
    for (unsigned i = 0; i < kumArcCosineTableSize; ++i) {
        ASSERT_EQ(gUMArcCosineTable[i], SixDecimals(static_cast<float>(std::acos(i / 32768.0))))
            << "arc-cosine entry " << i;
    }
}

TEST(UMFastMathTables, KnownEntries)
{
    EXPECT_EQ(gUMCosineTable[0], 1.0f);
    EXPECT_EQ(gUMCosineTable[2], 1.0f);
    // The angle of entry 3 is about 0.00115, whose cosine 0.99999934 rounds to 0.999999. Entry 2
    // gives 0.9999997, which rounds to 1.
    EXPECT_EQ(gUMCosineTable[3], 0.999999f);
    EXPECT_EQ(gUMCosineTable[4096], 0.0f);
    EXPECT_EQ(gUMCosineTable[8192], -1.0f);
    EXPECT_EQ(gUMArcCosineTable[0], 1.570796f);
    EXPECT_EQ(gUMArcCosineTable[32768], 0.0f);
}

TEST(UMFastMath, CosineCases)
{
    EXPECT_EQ(UMCosFullFunction(0.0f), 1.0f);
    EXPECT_EQ(UMCosFullFunction(kPi), -1.0f);
    EXPECT_EQ(UMCosFullFunction(2 * kPi), 1.0f);  // index 16384 folds to 0
    EXPECT_EQ(UMCosFullFunction(3 * kPi), -1.0f);
    EXPECT_EQ(UMCosFullFunction(1e30f), 1.0f) << "far arguments fold onto the turn";
    EXPECT_EQ(UMCosFullFunction(-1e30f), 1.0f);
    EXPECT_TRUE(std::isnan(UMCosFullFunction(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(UMCosFullFunction(std::numeric_limits<float>::quiet_NaN())));
    // An argument whose scaled value is exactly 2.5: rounded half up to
    // entry 3, but to even (entry 2) by the fast conversion.
    float tie = 2.5f / 2607.5945f;
    while (2607.5945f * tie < 2.5f) tie = std::nextafter(tie, 1.0f);
    while (2607.5945f * tie > 2.5f) tie = std::nextafter(tie, 0.0f);
    // The scale maps a full turn to 16384 steps. Float products are rounded and could step past
    // 2.5, so the exact tie is confirmed before the two rounding rules are compared.
    ASSERT_EQ(2607.5945f * tie, 2.5f);
    EXPECT_EQ(UMCosFullFunction(tie), gUMCosineTable[3]);
    EXPECT_EQ(UMFastCosFullFunction(tie), gUMCosineTable[2]);
    EXPECT_EQ(UMFastCosFullFunction(-0.001f), 0.999999f);  // index -3 folds to 16381, then 3
}

TEST(UMFastMath, CosineIsEvenAndCloseToTheLibrary)
{
    // Covers -24.6 to 24.6 radians, almost four turns each way. Half a table step is pi/16384,
    // about 1.92e-4, and the cosine's slope is at most 1, so 2.5e-4 leaves room for rounding.
    for (int step = -20000; step <= 20000; ++step) {
        const float x = step * 0.00123f;
        ASSERT_EQ(UMCosFullFunction(-x), UMCosFullFunction(x)) << x;
        ASSERT_NEAR(UMCosFullFunction(x), std::cos(x), 2.5e-4) << x;
        ASSERT_NEAR(UMFastCosFullFunction(x), std::cos(x), 2.5e-4) << x;
    }
}

TEST(UMFastMath, TangentCases)
{
    EXPECT_EQ(UMTan(kHalfPi), -kLargest);  // index 4096, cosine 0, x >= pi/2
    // The next float below still lands on entry 4096 with cosine 0, so only the comparison with
    // pi/2 tells the two signs apart.
    EXPECT_EQ(UMTan(std::nextafter(kHalfPi, 0.0f)), kLargest);
    EXPECT_EQ(UMTan(-kHalfPi), kLargest);
    EXPECT_EQ(UMTan(0.0f), 0.0f);
    // The tolerance grows with the tangent's slope, 1 + tan². At -1.4 the slope is about 34.6,
    // which allows an error of about 0.069.
    for (float x : {-1.4f, -0.9f, -0.3f, 0.1f, 0.5236f, 1.0f, 1.3f})
        EXPECT_NEAR(UMTan(x), std::tan(x), 2e-3 * (1 + std::tan(x) * std::tan(x))) << x;
}

TEST(UMFastMath, ArcCosineCases)
{
    EXPECT_EQ(UMArcCos(1.0f), 0.0f);
    EXPECT_EQ(UMArcCos(0.0f), kHalfPi);
    EXPECT_EQ(UMArcCos(-2.0f), kPi);
    EXPECT_EQ(UMArcCos(2.0f), 0.0f);
    EXPECT_EQ(UMArcCos(-1.0f), kPi);
    // NaN gives the same result as arguments below -1, not NaN.
    EXPECT_EQ(UMArcCos(std::numeric_limits<float>::quiet_NaN()), kPi);
    EXPECT_EQ(UMArcCos(0.5f), gUMArcCosineTable[16384]);
    // The table is off by at most half a step times the slope; near 1 the
    // series takes over and is much closer.
    for (float x = -1.0f; x <= 1.0f; x += 1.0f / 4096) {
        // The slope of the arc cosine is 1/sqrt(1 - x²), infinite at both ends. The floor caps it
        // at about 31.6, so the tolerance stays finite at x = -1 and x = 1.
        const double slope = 1 / std::sqrt(std::fmax(1 - double(x) * x, 0.0009995));
        ASSERT_NEAR(UMArcCos(x), std::acos(x), 0.5 / 32768 * slope + 1e-6) << x;
    }
    for (float x = 0.9995f; x < 1.0f; x += 1e-6f) {
        ASSERT_NEAR(UMArcCos(x), std::acos(x), 2e-6) << x;
        ASSERT_NEAR(UMArcCos(-x), std::acos(-x), 2e-6) << x;
    }
}

TEST(UMFastMath, ArcTangentCases)
{
    // Four series terms at 1 would give 1 - 1/3 + 1/5 - 1/7 = 0.7238, so this exact pi/4 cannot
    // come from the series.
    EXPECT_EQ(UMArcTan(1.0f), 0.7853982f);
    EXPECT_EQ(UMArcTan(-1.0f), -0.7853982f);
    EXPECT_EQ(UMArcTan(0.0f), 0.0f);
    EXPECT_EQ(UMArcTan(std::numeric_limits<float>::infinity()), kHalfPi);
    EXPECT_EQ(UMArcTan(-std::numeric_limits<float>::infinity()), -kHalfPi);
    // Four terms of the series: about 0.06 off just below 1, close near 0.
    for (float x = -50.0f; x <= 50.0f; x += 0.0371f)
        ASSERT_NEAR(UMArcTan(x), std::atan(x), 0.065) << x;
    // The first term left out is x⁹/9, about 2.2e-4 at 0.5, well inside the tolerance.
    for (float x = -0.5f; x <= 0.5f; x += 0.01f)
        ASSERT_NEAR(UMArcTan(x), std::atan(x), 1e-3) << x;
}

TEST(UMFastMath, ArcTangent2Cases)
{
    EXPECT_EQ(UMArcTan2(1.0f, 0.0f), kHalfPi);
    EXPECT_EQ(UMArcTan2(-1.0f, 0.0f), -kHalfPi);
    EXPECT_EQ(UMArcTan2(0.0f, 0.0f), kHalfPi);
    EXPECT_EQ(UMArcTan2(0.0f, -1.0f), kPi);
    EXPECT_EQ(UMArcTan2(0.0f, 1.0f), 0.0f);
    // Squaring 3e38 overflows a float, so the length cannot be formed in single precision from the
    // plain squares.
    EXPECT_EQ(UMArcTan2(3e38f, 3e38f), UMArcTan2(1.0f, 1.0f)) << "no overflow in the length";
    for (int k = 0; k < 720; ++k) {
        // Half-degree steps, offset by a quarter degree, go round the whole circle without landing
        // on an axis.
        const double angle = -std::numbers::pi + (k + 0.5) * std::numbers::pi / 360;
        const auto y = static_cast<float>(7 * std::sin(angle));
        const auto x = static_cast<float>(7 * std::cos(angle));
        // The error follows the arc cosine's slope, which is 1/sin at this angle. The floor of
        // 0.0316 limits it near the x axis, as in the arc cosine test.
        const double sine = std::fmax(std::fabs(std::sin(angle)), 0.0316);
        ASSERT_NEAR(UMArcTan2(y, x), std::atan2(y, x), 0.5 / 32768 / sine + 2e-6) << angle;
    }
}

TEST(UMFastMath, QuadraticEquation)
{
    struct Case {
        float a, b, c;
        bool solved;
        float root1, root2;
    };
    // With a = 0 the equation is linear and both roots are -c/b, here -2. With a and b both 0
    // there is nothing to solve. In 1, -3, 2 the discriminant is 1, giving (3 + 1)/2 = 2 first and
    // then 1.
    const Case cases[] = {
        {0, 0, 5, false, 0, 0},
        {0, 2, 4, true, -2, -2},
        {1, -3, 2, true, 2, 1},
        {2, 0, -8, true, 2, -2},
        {1, 2, 1, true, -1, -1},
        {1, 0, 1, false, 0, 0},  // no real root
    };
    for (const Case& t : cases) {
        // 99 is not a root of any case, so finding it afterwards shows that an unsolved equation
        // leaves both outputs untouched.
        float r1 = 99, r2 = 99;
        EXPECT_EQ(UMQuadraticEquation(t.a, t.b, t.c, r1, r2), t.solved) << t.a << " " << t.b << " " << t.c;
        EXPECT_EQ(r1, t.solved ? t.root1 : 99) << t.a << " " << t.b << " " << t.c;
        EXPECT_EQ(r2, t.solved ? t.root2 : 99) << t.a << " " << t.b << " " << t.c;
    }
    EXPECT_EQ(UMFastMath::Sqrt(2.0f), std::sqrt(2.0f));
    UMFastMath::BuildSqrtTable();
}

// Saves and restores both control registers around each test.
class UMFloatingPointMode : public testing::Test {
protected:
    void SetUp() override
    {
        __asm__ volatile("fnstcw %0" : "=m"(mX87));
        mMxcsr = _mm_getcsr();
    }
    // Runs even after a failed ASSERT, so a changed mode does not leak into later tests on this
    // thread.
    void TearDown() override
    {
        __asm__ volatile("fldcw %0" : : "m"(mX87));
        _mm_setcsr(mMxcsr);
    }
    static uint16_t X87() { uint16_t w; __asm__ volatile("fnstcw %0" : "=m"(w)); return w; }

    uint16_t mX87 = 0;
    uint32_t mMxcsr = 0;
};

TEST_F(UMFloatingPointMode, PrecisionReachesTheX87Unit)
{
    struct Case {
        unsigned long set, get;
        uint16_t bits;   // the control word's precision field
        int keptBelow;   // 1 + 2^-k survives for k up to this
    };
    const Case cases[] = {
        {kumFPPrecision53, kumFPPrecision53, 0x200, 52},
        {kumFPPrecision24, kumFPPrecision24, 0x000, 23},
        {kumFPPrecision64, kumFPPrecision64, 0x300, 63},
        {0x30000, kumFPPrecision24, 0x000, 23},
    };
    for (const Case& t : cases) {
        // A rounding mode other than nearest is set first, so that a precision call overwriting
        // the rounding field would be noticed.
        UMSetFloatingPointRoundingMode(kumFPRoundUp);
        UMSetFloatingPointPrecision(t.set);
        EXPECT_EQ(UMGetFloatingPointRoundingMode(), kumFPRoundUp) << "precision leaves rounding alone";
        // Nearest rounding is needed for the sums below: rounding up would turn 1 plus any tiny
        // amount into the next larger value, and nothing would be lost.
        UMSetFloatingPointRoundingMode(kumFPRoundNearest);
        EXPECT_EQ(UMGetFloatingPointPrecision(), t.get) << std::hex << t.set;
        EXPECT_EQ(X87() & 0x300, t.bits) << std::hex << t.set;
        volatile long double one = 1.0L;
        volatile long double kept = std::ldexp(1.0L, -t.keptBelow);
        // Two powers below the last kept one is a quarter of the last place, so it is dropped
        // without a tie. With 53 bits, 2^-52 survives and 2^-54 vanishes.
        volatile long double lost = std::ldexp(1.0L, -t.keptBelow - 2);
        EXPECT_NE(one + kept, one) << std::hex << t.set;
        EXPECT_EQ(one + lost, one) << std::hex << t.set;
    }
}

TEST_F(UMFloatingPointMode, RoundingReachesBothUnits)
{
    // This float lies above 1/3 and its lower neighbour below it. Rounding down therefore gives
    // below for 1/3 but -above for -1/3, and the negative quotient separates down from toward
    // zero.
    const float above = 0.33333334f;  // the nearest float to 1/3
    const float below = std::nextafter(above, 0.0f);
    struct Case {
        unsigned long mode;
        float third, minusThird;
        long fastIndex;  // the index that 2.6 is converted to
    };
    const Case cases[] = {
        {kumFPRoundNearest, above, -above, 3},
        {kumFPRoundDown, below, -above, 2},
        {kumFPRoundUp, above, -below, 3},
        {kumFPRoundTowardZero, below, -below, 2},
    };
    long double x87Third[4];
    for (const Case& t : cases) {
        UMSetFloatingPointRoundingMode(t.mode);
        EXPECT_EQ(UMGetFloatingPointRoundingMode(), t.mode);
        EXPECT_EQ(static_cast<unsigned long>(X87() & 0xC00) >> 2, t.mode) << "x87 field";
        EXPECT_EQ(static_cast<unsigned long>(_mm_getcsr() & 0x6000) >> 5, t.mode) << "SSE field";
        // The volatile operands keep the compiler from folding the divisions at build time, when
        // the mode set above would have no effect.
        volatile float one = 1.0f, three = 3.0f, minusOne = -1.0f;
        const float third = one / three;
        const float minusThird = minusOne / three;
        volatile long double lone = 1.0L, lthree = 3.0L;
        // The checks above tie the modes to 0, 0x100, 0x200 and 0x300, so the shift gives indexes
        // 0 to 3 for nearest, down, up and toward zero.
        x87Third[t.mode >> 8] = lone / lthree;
        UMSetFloatingPointRoundingMode(kumFPRoundNearest);
        EXPECT_EQ(third, t.third) << std::hex << t.mode;
        EXPECT_EQ(minusThird, t.minusThird) << std::hex << t.mode;
        UMSetFloatingPointRoundingMode(t.mode);
        // 2.6 becomes index 2 or 3 depending on the mode, and those two entries differ (1 and
        // 0.999999), so the result reveals which way the conversion rounded.
        const float fast = UMFastCosFullFunction(2.6f / 2607.5945f);
        UMSetFloatingPointRoundingMode(kumFPRoundNearest);
        EXPECT_EQ(fast, gUMCosineTable[t.fastIndex]) << std::hex << t.mode;
    }
    EXPECT_LT(x87Third[1], x87Third[2]) << "down below up";
    EXPECT_EQ(x87Third[3], x87Third[1]) << "toward zero is down for a positive value";
    // Nearest must pick one of the two neighbours of 1/3, which are the results of rounding down
    // and up.
    EXPECT_TRUE(x87Third[0] == x87Third[1] || x87Third[0] == x87Third[2]);
}

}  // namespace
