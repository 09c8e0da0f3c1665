#pragma once
// The game's main window procedure and the run of the interface loop.
//
// The procedure runs inside the loop's message drain, under the interface
// and message-queue locks: it only records deactivation and reactivation,
// and the loop suspends or resumes after the batch. Closing the window ends
// the loop through the system's quit message.

#include <cstdint>

#include "platform/window/WindowMessages.h"

intptr_t ZVMainWindowProcedure(platform::window::WindowHandle window, uint32_t message, uintptr_t first,
                               intptr_t second);
// Forgets the window's minimised and switched-away state (a new window).
void ZVResetMainWindowState();

// Runs the interface loop on the calling thread with the window procedure
// installed and the game's posts going to it; returns the loop's result.
long ZVRunUserInterface();
