#pragma once
// Single-precision trigonometry from lookup tables and short series, a
// quadratic solver, and the controls of the floating-point unit's precision
// and rounding.
//
// Machines of one game must compute the same bits. Each function rounds to
// single precision exactly where its comment says "stored as a float"; every
// other step is done in double precision, which is what the simulation's
// threads select with UMSetFloatingPointPrecision(kumFPPrecision53). The
// build does all float and double arithmetic in SSE2 registers, so the
// precision setting only reaches code that uses long double (the x87 unit);
// the rounding mode reaches both.

// Precision values (the bits under kumFPPrecisionMask).
inline constexpr unsigned long kumFPPrecision24 = 0x20000;
inline constexpr unsigned long kumFPPrecision53 = 0x10000;
inline constexpr unsigned long kumFPPrecision64 = 0;
inline constexpr unsigned long kumFPPrecisionMask = 0x30000;

// Rounding values (the bits under kumFPRoundingMask).
inline constexpr unsigned long kumFPRoundNearest = 0;
inline constexpr unsigned long kumFPRoundDown = 0x100;
inline constexpr unsigned long kumFPRoundUp = 0x200;
inline constexpr unsigned long kumFPRoundTowardZero = 0x300;
inline constexpr unsigned long kumFPRoundingMask = 0x300;

// The lookup tables: entry i of the cosine table is cos(i * 2 * pi / 16384)
// for i = 0..8192, entry i of the arc-cosine table is acos(i / 32768) for
// i = 0..32768, both kept to six decimals.
inline constexpr unsigned kumCosineTableSize = 8193;
inline constexpr unsigned kumArcCosineTableSize = 32769;
extern const float gUMCosineTable[kumCosineTableSize];
extern const float gUMArcCosineTable[kumArcCosineTableSize];

// cos x from the table, the index being 16384 / (2 pi) * |x| rounded half up.
// A non-finite x gives a NaN.
float UMCosFullFunction(float x);
// cos x from the table, the index converted in the current rounding mode.
float UMFastCosFullFunction(float x);
// tan x from two cosine lookups; +-3.4028235e38 where the cosine entry is 0.
float UMTan(float x);
// arccos x, for x in [-1, 1] (values beyond are clamped); a NaN gives pi.
float UMArcCos(float x);
float UMArcTan(float x);
// The angle of (x, y), in (-pi, pi].
float UMArcTan2(float y, float x);
// Solves a t^2 + b t + c = 0. False when there is no real root (a = b = 0,
// or a negative discriminant); the roots are then left alone.
bool UMQuadraticEquation(float a, float b, float c, float& root1, float& root2);

class UMFastMath {
public:
    // The square root taken in double precision, rounded to a float.
    static float Sqrt(float x);
    // Nothing to build: Sqrt needs no table. Kept for the start-up sequence.
    static void BuildSqrtTable();
};

// Precision and rounding of the calling thread.
unsigned long UMGetFloatingPointPrecision();
void UMSetFloatingPointPrecision(unsigned long precision);
unsigned long UMGetFloatingPointRoundingMode();
void UMSetFloatingPointRoundingMode(unsigned long mode);
// Puts back 53-bit precision and rounding to nearest where code the thread
// called changed them (worker loops, after each message).
void UMRestoreFloatingPointMode();
