#pragma once
// The floating-point control of the calling thread, in the control-word
// values the engine's maths functions use: precision 0x20000 (24 bits),
// 0x10000 (53 bits), 0 (64 bits), mask 0x30000; rounding 0 (to nearest),
// 0x100 (down), 0x200 (up), 0x300 (toward zero), mask 0x300.
//
// The precision is that of the x87 unit (long double and any x87 code); the
// rounding mode is set in both the x87 unit and SSE, where double and float
// arithmetic runs. Each thread has its own.

#include <cstdint>

inline constexpr uint32_t kpsPrecision24 = 0x20000;
inline constexpr uint32_t kpsPrecision53 = 0x10000;
inline constexpr uint32_t kpsPrecision64 = 0;
inline constexpr uint32_t kpsPrecisionMask = 0x30000;
inline constexpr uint32_t kpsRoundNearest = 0;
inline constexpr uint32_t kpsRoundDown = 0x100;
inline constexpr uint32_t kpsRoundUp = 0x200;
inline constexpr uint32_t kpsRoundTowardZero = 0x300;
inline constexpr uint32_t kpsRoundingMask = 0x300;

// The current precision and rounding bits (other bits are 0).
uint32_t PSGetFloatControl();
// Changes the bits of mask (only kpsPrecisionMask and kpsRoundingMask count)
// to those of value; returns the new control word. A precision value of
// 0x30000 selects 24 bits.
uint32_t PSSetFloatControl(uint32_t value, uint32_t mask);
