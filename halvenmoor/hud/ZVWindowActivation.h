#pragma once
// Whether the game's window and application are both active, as the window
// activation (message 6) and application activation (message 28) messages
// last said. Both count as active at start.

#include <cstdint>

// Fed every window message: returns true when the window and the
// application are now both active. For the two activation messages the
// result word is set to 0.
bool ZVTrackWindowActivation(uint32_t message, uintptr_t first, intptr_t& result);
// Both active again (a new window).
void ZVResetWindowActivation();
