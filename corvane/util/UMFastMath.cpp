/*
 * Turns angles into table indices for cosines, and gets tangent, arc cosine and the arctangents
 * from the two tables or a short series. The helpers ending in Unrounded return double, so that a
 * caller can subtract from pi or change the sign before the one final rounding to float. The
 * precision and rounding functions keep no state here and work through the PS calls.
 */
#include "corvane/util/UMFastMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <xmmintrin.h>

#include "platform/sync/PSFloatMode.h"

namespace {

constexpr float kCosineScale = 2607.5945f;  // 16384 / (2 pi)
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kThird = 0.33333334f;
constexpr float kFifth = 0.2f;
constexpr float kSeventh = 0.14285715f;
constexpr float kArcCosineLimit = 0.9995f;  // above it the table is too coarse
constexpr float kArcCosineScale = 32768.0f;
constexpr float kLargest = 3.4028235e38f;

// The kum values go to the PS calls and come back without translation, so both sets must stay
// equal.
static_assert(kumFPPrecision24 == kpsPrecision24 && kumFPPrecision53 == kpsPrecision53 &&
              kumFPPrecision64 == kpsPrecision64 && kumFPPrecisionMask == kpsPrecisionMask);
static_assert(kumFPRoundNearest == kpsRoundNearest && kumFPRoundDown == kpsRoundDown &&
              kumFPRoundUp == kpsRoundUp && kumFPRoundTowardZero == kpsRoundTowardZero &&
              kumFPRoundingMask == kpsRoundingMask);

constexpr unsigned kCosineHalfTurn = 8192;  // index of pi
constexpr unsigned kCosineTurnMask = 0x3FFF;  // 16384 entries to a full turn

// Folds a whole, non-negative index onto the half turn the table covers.
float CosineEntry(uint32_t k)
{
    if (k < kCosineHalfTurn) return gUMCosineTable[k];
    const uint32_t m = k & kCosineTurnMask;
    // The second half turn mirrors the first, since cos(2 pi - a) = cos a: index 12288, three
    // quarters of a turn, reads entry 4096.
    return m <= kCosineHalfTurn ? gUMCosineTable[m] : gUMCosineTable[16384 - m];
}

// The series arctan t = t - t^3/3 + t^5/5 - t^7/7 with the roundings fixed.
double ArcTanSeries(double t)
{
    // Only t2, tf and s are rounded to float; t3 and p5 stay double. Regrouping terms or dropping
    // a cast changes the low bits.
    const float t2 = static_cast<float>(t * t);
    const float tf = static_cast<float>(t);
    const double t3 = t * t2;
    const float s = static_cast<float>(tf - kThird * t3);
    const double p5 = t3 * t2;
    return (s + kFifth * p5) - (t2 * p5) * kSeventh;
}

// The arc cosine before its final rounding, so that callers combine the
// unrounded value as the rest of the arithmetic does.
double ArcCosUnrounded(float x)
{
    if (std::isnan(x)) return kPi;
    if (x > 0.0f && x < kArcCosineLimit) {
        const float scaled = kArcCosineScale * x;
        const auto k = static_cast<uint32_t>(std::floor(static_cast<double>(scaled) + 0.5));
        return gUMArcCosineTable[k];
    }
    // Near 1 this uses arccos x = arctan(sqrt(1 - x^2) / x), whose argument is at most about 0.032
    // here, small enough for four terms.
    if (x >= kArcCosineLimit && x < 1.0f) {
        const double xd = x;
        return ArcTanSeries(std::sqrt(1.0 - xd * xd) / xd);
    }
    if (x >= 1.0f) return 0.0;
    if (x == 0.0f) return kHalfPi;
    // Negative x uses arccos x = pi - arccos(-x). The clamp makes -3 act as -1, giving pi. The
    // mirrored value is positive, so the recursion goes one level deep.
    const float mirrored = -std::fmax(x, -1.0f);
    return kPi - ArcCosUnrounded(mirrored);
}

double ArcTanUnrounded(float x)
{
    if (x > 0.0f && x < 1.0f) {
        // The same four terms as ArcTanSeries with other roundings: x2 and x3 are floats and the
        // partial sum stays double, so the two are not interchangeable bit for bit.
        const double xx = static_cast<double>(x) * x;
        const float x2 = static_cast<float>(xx);
        const float x3 = static_cast<float>(xx * x);
        const double x2x3 = static_cast<double>(x2) * x3;
        return ((x - kThird * static_cast<double>(x3)) + kFifth * x2x3) - (x2 * x2x3) * kSeventh;
    }
    if (x > 1.0f) {
        const float y = static_cast<float>(1.0 / x);
        return std::isfinite(y) ? kHalfPi - ArcTanUnrounded(y) : kHalfPi;
    }
    if (x < -1.0f) {
        const float y = static_cast<float>(-1.0 / x);
        return std::isfinite(y) ? ArcTanUnrounded(y) - kHalfPi : -kHalfPi;
    }
    if (x >= -1.0f && x < 0.0f) return -ArcTanUnrounded(-x);
    if (x == 0.0f) return 0.0;
    if (x == 1.0f) return kQuarterPi;
    return x;  // NaN
}

}  // namespace

float UMCosFullFunction(float x)
{
    const float a = std::fabs(kCosineScale * x);
    // Also catches a finite x so large that the scaled product overflows to infinity.
    if (!std::isfinite(a)) return std::numeric_limits<float>::quiet_NaN();
    const double k = std::floor(static_cast<double>(a) + 0.5);
    if (k < kCosineHalfTurn) return gUMCosineTable[static_cast<uint32_t>(k)];
    // Only the position within the turn matters; the remainder is exact.
    return CosineEntry(static_cast<uint32_t>(std::fmod(k, 16384.0)));
}

float UMFastCosFullFunction(float x)
{
    const float a = kCosineScale * x;
    // cvtss2si: the current rounding mode, 0x80000000 for NaN and overflow.
    const auto k = static_cast<uint32_t>(_mm_cvtss_si32(_mm_set_ss(a)));
    // A negative x gives a negative index, which the mask in CosineEntry still places correctly
    // because 16384 divides 2^32: -1 becomes 16383 and reads entry 1. The 0x80000000 result masks
    // to 0 and reads entry 0.
    return CosineEntry(k);
}

// Uses tan x = cos(pi/2 - x) / cos x. A NaN cosine passes the test against 0, so a non-finite x
// returns NaN.
float UMTan(float x)
{
    const float c = x == 0.0f ? 1.0f : UMCosFullFunction(x);
    if (c != 0.0f) {
        const float complement = static_cast<float>(static_cast<double>(kHalfPi) - x);
        return static_cast<float>(static_cast<double>(UMCosFullFunction(complement)) / c);
    }
    const bool positive = (x >= 0.0f && x < kHalfPi) || (x >= -kPi && x <= -kHalfPi);
    return positive ? kLargest : -kLargest;
}

float UMArcCos(float x)
{
    return static_cast<float>(ArcCosUnrounded(x));
}

float UMArcTan(float x)
{
    return static_cast<float>(ArcTanUnrounded(x));
}

float UMArcTan2(float y, float x)
{
    if (x == 0.0f) return y >= 0.0f ? kHalfPi : -kHalfPi;
    const double yd = y;
    const double xd = x;
    // Squares of floats neither overflow nor vanish in double, so the divisor is not 0 for a
    // non-zero x. With y = x = -1 the cosine is about -0.7071, r is 3 pi/4 and the result -3 pi/4.
    const float cosine = static_cast<float>(xd / std::sqrt(yd * yd + xd * xd));
    const double r = ArcCosUnrounded(cosine);
    return static_cast<float>(y >= 0.0f ? r : -r);
}

bool UMQuadraticEquation(float a, float b, float c, float& root1, float& root2)
{
    if (a == 0.0f) {
        if (b == 0.0f) return false;
        root1 = root2 = static_cast<float>(-static_cast<double>(c) / b);
        return true;
    }
    const double bd = b;
    const double d = bd * bd - (static_cast<double>(a) * c) * 4.0;
    // No real root: a negative (or NaN) discriminant is a failure, not two NaNs.
    if (!(d >= 0.0)) return false;
    const double root = std::sqrt(d);
    const float two = a + a;
    // For t^2 - 3t + 2 this gives root1 = 2 and root2 = 1; a negative a reverses the order, root1
    // then being the smaller.
    root1 = static_cast<float>((root - bd) / two);
    root2 = static_cast<float>((static_cast<double>(-b) - root) / two);
    return true;
}

float UMFastMath::Sqrt(float x)
{
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

void UMFastMath::BuildSqrtTable()
{
}

unsigned long UMGetFloatingPointPrecision()
{
    const uint32_t precision = PSGetFloatControl() & kpsPrecisionMask;
    if (precision & kumFPPrecision24) return kumFPPrecision24;  // also both bits (reserved)
    return precision & kumFPPrecision53 ? kumFPPrecision53 : kumFPPrecision64;
}

void UMSetFloatingPointPrecision(unsigned long precision)
{
    PSSetFloatControl(static_cast<uint32_t>(precision), kpsPrecisionMask);
}

unsigned long UMGetFloatingPointRoundingMode()
{
    return PSGetFloatControl() & kpsRoundingMask;
}

void UMSetFloatingPointRoundingMode(unsigned long mode)
{
    PSSetFloatControl(static_cast<uint32_t>(mode), kpsRoundingMask);
}

// Writes a field only where it differs, so a thread whose mode was left alone makes no control
// write.
void UMRestoreFloatingPointMode()
{
    if (UMGetFloatingPointPrecision() != kumFPPrecision53) UMSetFloatingPointPrecision(kumFPPrecision53);
    if (UMGetFloatingPointRoundingMode() != kumFPRoundNearest) UMSetFloatingPointRoundingMode(kumFPRoundNearest);
}
