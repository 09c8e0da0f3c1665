#pragma once
// The start of the program on screen: fills the start-up seams of the full
// profile with the display, the sound, the screen objects (input, the UI
// manager over the rasterizer, fonts, default render state), the intro
// movies and the user-interface thread's loop, and stops them again at the
// end. The headless profile keeps its stand-ins.

#include <functional>

#include "corvane/util/UWideString.h"

class RTSGraphics;
class UIManager;

// The form the front end opens with: the main menu, else (a data set
// without one) the first form of the forms table.
inline constexpr unsigned long kzvMainMenuFormID = 12;

// Makes the graphics thread over the chosen rasterizer and screen and the UI
// manager (the game frame replaces the plain front-end one).
extern std::function<RTSGraphics*(UIManager* manager)> gMakeGraphicsThread;
// Creates the game frame's render objects (terrain, shadows, units, water,
// effects) once the screen is up; unset: none.
extern std::function<void()> gCreateRenderObjects;

// The interface's display takes the game window's size (after a change of
// the display mode, before the forms are laid out again). Without a display
// nothing happens.
void ZVFollowWindowSize();
// Fills the seams of ZVGetStartupSeams(). Call before ZVRunProgram.
void ZVInstallScreenSeams();
// The id of the form the front end opens with in the loaded tables.
unsigned long ZVFirstFrontEndForm(const UIManager& manager);

// The host and join words' starts: the main menu, the multiplayer screen
// over it, the player's name stored in the settings (all written), and the
// interface's action queue hosting the named game (or joining the address)
// as the multiplayer screen's own buttons would.
void ZVHostGameFromCommandLine(const UWideString& playerName, const UWideString& gameName);
void ZVJoinGameByAddress(const UWideString& playerName, const UWideString& address);
