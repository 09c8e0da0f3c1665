#pragma once
// Floats that come from outside (a saved game, a scenario, a table file, a
// packet) are checked once, where they are read: a value that is not finite,
// or that lies outside the range its field can take, is refused with the
// readers' bad-data code (9), the same on every machine, and the field keeps
// the value it had. Nothing later has to guard a cast or a product against a
// damaged file.

#include <cfloat>
#include <cmath>

#include "corvane/file/FSFile.h"

inline constexpr long kfsFloatOutOfRange = 9;

struct FSFloatRange {
    float mLow = -FLT_MAX;
    float mHigh = FLT_MAX;

    // False for NaN and the infinities whatever the bounds.
    bool Holds(float value) const { return std::isfinite(value) && value >= mLow && value <= mHigh; }
};

// Any finite value: the least a read float must be.
inline constexpr FSFloatRange kfsAnyFiniteFloat{};

// 0 when the value is within the range, kfsFloatOutOfRange when not.
inline long FSCheckFloat(float value, FSFloatRange range) { return range.Holds(value) ? 0 : kfsFloatOutOfRange; }

// Reads a float and checks it: 0, the read's own code, or kfsFloatOutOfRange
// (the value is then left as it was).
inline long FSReadFloat(FSFile& file, float& value, FSFloatRange range = kfsAnyFiniteFloat)
{
    float read = 0.0f;
    long result = file.Read(read);
    if (result == 0) result = FSCheckFloat(read, range);
    if (result == 0) value = read;
    return result;
}
