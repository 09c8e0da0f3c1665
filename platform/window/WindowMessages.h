#pragma once
// Window messages of the main thread, made from SDL events. The pump that
// this installs (PSSetMessageHooks) reads SDL's queue on the thread that owns
// video, hands every event to the pump's listeners and turns the window
// events into window messages posted to that thread: focus and application
// activation, minimise and restore, close, and Alt+Tab / Alt+Esc as system
// keys. The dispatcher hands each window message to the window procedure.
// Typed text and compositions do not come this way: the text translator of
// the event pump carries them. System hot keys and the screen saver need
// nothing here (the screen saver is kept off while a procedure is installed).

#include <cstdint>

#include "platform/window/EventPump.h"

union SDL_Event;

namespace platform::window {

// The window message numbers the game's procedure knows.
enum : uint32_t {
    kMsgDestroy = 0x0002,
    kMsgSize = 0x0005,
    kMsgActivate = 0x0006,
    kMsgClose = 0x0010,
    kMsgActivateApp = 0x001C,
    kMsgSysKeyDown = 0x0104,
    kMsgSysCommand = 0x0112,
    kMsgHotKey = 0x0312,
};

// The first parameter of kMsgSize.
enum : uintptr_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };
// The first parameter of kMsgActivate: 0 inactive, 1 active.
// Virtual key codes of the system keys.
enum : uintptr_t { kKeyTab = 0x09, kKeyEscape = 0x1B };
// The second parameter's flag of a system key held with Alt.
inline constexpr intptr_t kAltHeldFlag = intptr_t(1) << 29;

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t first, intptr_t second);

// Installs the pump and the dispatcher for the calling thread's messages
// (null removes both, and lets the screen saver run again).
void InstallWindowProcedure(WindowProcedure procedure);

// The window messages one event makes, in order; false when it makes none.
// At most four messages.
struct WindowMessage {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t first = 0;
    intptr_t second = 0;
};
unsigned TranslateEvent(const SDL_Event& event, WindowMessage out[4]);

void MinimizeWindow(WindowHandle window);

} // namespace platform::window
