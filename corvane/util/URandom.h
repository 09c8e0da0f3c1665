#pragma once
// The engine's pseudo-random generator: a linear congruential generator with
// fixed constants, so that every machine seeded alike draws the same values.
// The simulation's one generator is a URandom; nothing simulated draws from
// anything else.

#include <cstdint>

class URandom {
public:
    static constexpr uint32_t kMultiplier = 214013;
    static constexpr uint32_t kModulus = 0x80000000u;  // 2^31
    static constexpr uint32_t kIncrement = 2531011;

    URandom();  // seed 1
    explicit URandom(unsigned long seed);

    // Back to the initial constants with the seed as current value (a seed
    // of 0 acts as 1). Only the low 32 bits of the seed count.
    void SetSeed(unsigned long seed);

    // Advances and returns the new current value (below the modulus).
    unsigned long NextInSeries();

    // Advances and returns the new current value divided by the modulus, in
    // [0, 1). The quotient is exact in double precision and is handed back
    // unrounded: a caller that stores it in a float rounds it there, one
    // that computes with it first keeps every bit (as the simulation does).
    double Generate();
    // Generate() * (high - low) + low, formed in double precision.
    double Generate(float low, float high);

    unsigned long GetKCurrent() const { return mKCurrent; }
    unsigned long GetSeed() const { return mKCurrent; }
    unsigned long GetA() const { return mA; }
    unsigned long GetM() const { return mM; }
    unsigned long GetC() const { return mC; }

private:
    uint32_t mKCurrent;
    uint32_t mA;
    uint32_t mM;
    uint32_t mC;
};

// Whole numbers in a range, drawn from the same sequence (seed 1 unless set).
class URandomIntegers : public URandom {
public:
    URandomIntegers() : URandom(1) {}
    explicit URandomIntegers(unsigned long seed) : URandom(seed) {}

    double Generate() { return URandom::Generate(); }

    // A whole number from low to high inclusive, one draw. The draw r in
    // [0, 1) is scaled to y = r * (high + 1 - low) + low and rounded half up,
    // so low and high come out about half as often as each value between
    // them; a result of high + 1 becomes high. While every whole number from
    // low to high + 1 is exact in single precision (|bound| <= 2^24), y is
    // rounded to single precision first, as it always has been. Wider ranges
    // are computed exactly, so the result never leaves [low, high]. When high
    // < low the same formula gives a value from high + 1 to low.
    long Generate(long low, long high);
};
