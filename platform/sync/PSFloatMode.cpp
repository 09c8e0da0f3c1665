#include "platform/sync/PSFloatMode.h"

#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__)
#error "the floating-point control is written for x86"
#endif

namespace {

// x87 control word: precision control in bits 8-9 (00 24 bits, 10 53 bits,
// 11 64 bits), rounding control in bits 10-11. MXCSR: rounding in bits 13-14.
// Both rounding fields use 00 nearest, 01 down, 10 up, 11 toward zero, the
// same order as the control-word values above.
constexpr uint16_t kX87PrecisionBits = 0x0300;
constexpr uint16_t kX87RoundingBits = 0x0C00;
constexpr uint32_t kSseRoundingBits = 0x6000;

uint16_t ReadX87()
{
    uint16_t word;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

void WriteX87(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

uint32_t ReadSse()
{
    uint32_t word;
    __asm__ __volatile__("stmxcsr %0" : "=m"(word));
    return word;
}

void WriteSse(uint32_t word) { __asm__ __volatile__("ldmxcsr %0" : : "m"(word)); }

uint32_t PrecisionFromX87(uint16_t word)
{
    switch ((word & kX87PrecisionBits) >> 8) {
    case 0: return kpsPrecision24;
    case 2: return kpsPrecision53;
    case 3: return kpsPrecision64;
    default: return kpsPrecisionMask; // the reserved setting
    }
}

uint16_t X87FromPrecision(uint32_t precision)
{
    switch (precision & kpsPrecisionMask) {
    case kpsPrecision53: return 0x0200;
    case kpsPrecision64: return 0x0300;
    default: return 0x0000; // 24 bits, also for both bits set
    }
}

} // namespace

uint32_t PSGetFloatControl()
{
    const uint32_t rounding = ((ReadSse() & kSseRoundingBits) >> 13) << 8;
    return PrecisionFromX87(ReadX87()) | rounding;
}

uint32_t PSSetFloatControl(uint32_t value, uint32_t mask)
{
    mask &= kpsPrecisionMask | kpsRoundingMask;
    const uint32_t word = (PSGetFloatControl() & ~mask) | (value & mask);
    const uint32_t field = (word & kpsRoundingMask) >> 8;
    uint16_t x87 = ReadX87();
    x87 = uint16_t((x87 & ~(kX87PrecisionBits | kX87RoundingBits)) | X87FromPrecision(word) | (field << 10));
    WriteX87(x87);
    WriteSse((ReadSse() & ~kSseRoundingBits) | (field << 13));
    return PSGetFloatControl();
}
