/*
 * Keeps two activity bits in one atomic byte shared by all callers; a message changes at most one
 * bit, and the answer is true only while both are set.
 */
#include "halvenmoor/hud/ZVWindowActivation.h"

#include <atomic>

namespace {

constexpr uint8_t kWindowActive = 1;
constexpr uint8_t kApplicationActive = 2;
std::atomic<uint8_t> sActivation{kWindowActive | kApplicationActive};

} // namespace

bool ZVTrackWindowActivation(uint32_t message, uintptr_t first, intptr_t& result)
{
    uint8_t bits = sActivation.load();
    if (message == 6) {
        // The high half is dropped, so 0x00010001 still reads as state 1.
        const uintptr_t state = first & 0xFFFF;
        bits = (state == 1 || state == 2) ? (bits | kWindowActive) : (bits & ~kWindowActive);
        result = 0;
    } else if (message == 28) {
        bits = first == 1 ? (bits | kApplicationActive) : (bits & ~kApplicationActive);
        result = 0;
    }
    sActivation.store(bits);
    return bits == (kWindowActive | kApplicationActive);
}

void ZVResetWindowActivation() { sActivation.store(kWindowActive | kApplicationActive); }
