/*
 * Advances a linear congruential state and scales it to fractions or whole numbers. Each Generate
 * call makes exactly one step, so the number of earlier calls fixes what the next one draws.
 */
#include "corvane/util/URandom.h"

#include <cmath>

URandom::URandom() : URandom(1)
{
}

URandom::URandom(unsigned long seed)
{
    SetSeed(seed);
}

void URandom::SetSeed(unsigned long seed)
{
    mA = kMultiplier;
    mM = kModulus;
    mC = kIncrement;
    mKCurrent = static_cast<uint32_t>(seed);
    if (mKCurrent == 0) mKCurrent = 1;
}

// Wrapping at 2^32 does no harm, since 2^31 divides it. Seed 1 gives 214013 + 2531011 = 2745024.
unsigned long URandom::NextInSeries()
{
    // 32-bit arithmetic with wrap-around, then the modulus.
    mKCurrent = (mA * mKCurrent + mC) % mM;
    return mKCurrent;
}

double URandom::Generate()
{
    const uint32_t value = static_cast<uint32_t>(NextInSeries());
    return static_cast<double>(value) / static_cast<double>(mM);
}

double URandom::Generate(float low, float high)
{
    return Generate() * (static_cast<double>(high) - low) + low;
}

namespace {

// Every whole number of magnitude up to 2^24 is a float.
constexpr __int128 kFloatExactLimit = 1 << 24;

// floor(n / d) for d > 0.
__int128 FloorDivide(__int128 n, __int128 d)
{
    // Division truncates toward zero, so -7 / 2 gives -3 and is lowered to -4. Negative n arises
    // when high + 1 < low.
    __int128 q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}

}  // namespace

long URandomIntegers::Generate(long low, long high)
{
    const double r = URandom::Generate();
    const __int128 top = static_cast<__int128>(high) + 1;  // never wraps
    const __int128 count = top - low;
    __int128 result;
    if (low >= -kFloatExactLimit && low <= kFloatExactLimit && top >= -kFloatExactLimit &&
        top <= kFloatExactLimit) {
        const float y = static_cast<float>(r * static_cast<double>(count) + static_cast<double>(low));
        result = static_cast<__int128>(std::floor(static_cast<double>(y) + 0.5));
    } else {
        // low + floor(value / m * count + 1/2), in integers: no rounding at all.
        const __int128 m = GetM();
        // Generate has already advanced the state, so this is the same draw as r.
        const __int128 scaled = static_cast<__int128>(GetKCurrent()) * count;
        result = low + FloorDivide(2 * scaled + m, 2 * m);
    }
    // From 1 to 6, r = 0.95 gives y = 6.7, which rounds to 7 and becomes 6.
    if (result == top) result = high;
    return static_cast<long>(result);
}
