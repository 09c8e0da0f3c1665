#pragma once
// The engine's table trigonometry as the geometry code uses it. Sines are read
// as cosines of (pi/2 - a) so that every machine takes the same table entries;
// a cosine of an angle of exactly 0 is 1 without a lookup.

#include "corvane/util/UMFastMath.h"

inline constexpr float kGEHalfPi = 1.5707964f;
inline constexpr float kGEPi = 3.1415927f;
inline constexpr float kGETwoPi = 6.2831855f;

inline float GETableCos(float angle) { return angle == 0.0f ? 1.0f : UMCosFullFunction(angle); }

inline float GETableSin(float angle) { return UMCosFullFunction(kGEHalfPi - angle); }

inline float GEFastTableCos(float angle) { return angle == 0.0f ? 1.0f : UMFastCosFullFunction(angle); }

inline float GEFastTableSin(float angle) { return UMFastCosFullFunction(kGEHalfPi - angle); }
