#include "corvane/util/UMFastMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <xmmintrin.h>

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

constexpr unsigned kCosineHalfTurn = 8192;  // index of pi
constexpr unsigned kCosineTurnMask = 0x3FFF;  // 16384 entries to a full turn

// Folds a whole, non-negative index onto the half turn the table covers.
float CosineEntry(uint32_t k)
{
    if (k < kCosineHalfTurn) return gUMCosineTable[k];
    const uint32_t m = k & kCosineTurnMask;
    return m <= kCosineHalfTurn ? gUMCosineTable[m] : gUMCosineTable[16384 - m];
}

// The series arctan t = t - t^3/3 + t^5/5 - t^7/7 with the roundings fixed.
double ArcTanSeries(double t)
{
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
    if (x >= kArcCosineLimit && x < 1.0f) {
        const double xd = x;
        return ArcTanSeries(std::sqrt(1.0 - xd * xd) / xd);
    }
    if (x >= 1.0f) return 0.0;
    if (x == 0.0f) return kHalfPi;
    const float mirrored = -std::fmax(x, -1.0f);
    return kPi - ArcCosUnrounded(mirrored);
}

double ArcTanUnrounded(float x)
{
    if (x > 0.0f && x < 1.0f) {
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

// The x87 control word: precision in bits 8-9 (00 = 24, 10 = 53, 11 = 64
// bits), rounding in bits 10-11. MXCSR keeps the rounding in bits 13-14; both
// units encode it alike (00 nearest, 01 down, 10 up, 11 toward zero).
constexpr uint16_t kX87PrecisionMask = 0x0300;
constexpr uint16_t kX87Precision24 = 0x0000;
constexpr uint16_t kX87Precision53 = 0x0200;
constexpr uint16_t kX87Precision64 = 0x0300;
constexpr unsigned kX87RoundingShift = 10;
constexpr uint16_t kX87RoundingMask = 0x0C00;
constexpr unsigned kMxcsrRoundingShift = 13;
constexpr uint32_t kMxcsrRoundingMask = 0x6000;

uint16_t ReadX87ControlWord()
{
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void WriteX87ControlWord(uint16_t word)
{
    __asm__ volatile("fldcw %0" : : "m"(word));
}

}  // namespace

float UMCosFullFunction(float x)
{
    const float a = std::fabs(kCosineScale * x);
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
    return CosineEntry(k);
}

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
    switch (ReadX87ControlWord() & kX87PrecisionMask) {
    case kX87Precision53:
        return kumFPPrecision53;
    case kX87Precision64:
        return kumFPPrecision64;
    default:  // 00, and the reserved 01, run at 24 bits
        return kumFPPrecision24;
    }
}

void UMSetFloatingPointPrecision(unsigned long precision)
{
    uint16_t bits;
    switch (precision & kumFPPrecisionMask) {
    case kumFPPrecision53:
        bits = kX87Precision53;
        break;
    case kumFPPrecision64:
        bits = kX87Precision64;
        break;
    default:  // 0x20000, and both bits set, read back as 24 bits
        bits = kX87Precision24;
        break;
    }
    const uint16_t word = ReadX87ControlWord();
    WriteX87ControlWord(static_cast<uint16_t>((word & ~kX87PrecisionMask) | bits));
}

unsigned long UMGetFloatingPointRoundingMode()
{
    // The SSE unit does the program's arithmetic; its mode is the one in force.
    const uint32_t csr = _mm_getcsr();
    return static_cast<unsigned long>((csr & kMxcsrRoundingMask) >> kMxcsrRoundingShift) << 8;
}

void UMSetFloatingPointRoundingMode(unsigned long mode)
{
    const auto rounding = static_cast<uint32_t>((mode & kumFPRoundingMask) >> 8);
    const uint16_t word = ReadX87ControlWord();
    WriteX87ControlWord(static_cast<uint16_t>((word & ~kX87RoundingMask) | (rounding << kX87RoundingShift)));
    _mm_setcsr((_mm_getcsr() & ~kMxcsrRoundingMask) | (rounding << kMxcsrRoundingShift));
}
