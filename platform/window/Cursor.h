#pragma once
// The system's own mouse cursor: where it is on the desktop.

#include <cstdint>

namespace platform::window {

// The cursor's position in desktop pixels; false when no video runs (then
// there is no cursor to ask).
bool GetDesktopCursorPosition(int32_t& x, int32_t& y);

} // namespace platform::window
