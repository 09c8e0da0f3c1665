#pragma once
// Process-wide objects and switches the world reads or resets, defined with
// the game's other globals (halvenmoor/shell/ZVGlobals.cpp). The services of
// later subsystems are pointers that stay null until those subsystems make
// them; the world tests each before use.

#include <atomic>
#include <cstdint>

class GEViewport;
class ZVGraphics;
class ZVMiniMap;
class ZVMusicManager;
class ZVUnitPicker;
class ZVUserInterface;

// The main viewport of the game screen.
extern GEViewport gMainViewport;

// The simulation's game-rate factor (1.0: normal).
extern float gGameRateFactor;
// Set once the local player has been defeated.
extern std::atomic<uint8_t> gLocalPlayerDefeated;
// The sight adjustment of the display.
extern float gSightAdjustment;

// Services of later subsystems: null until they exist.
extern ZVMiniMap* gMiniMap;
extern ZVUnitPicker* gUnitPicker;
extern ZVUserInterface* gUserInterface;
extern ZVGraphics* gGraphicsThread;
extern ZVMusicManager* gMusicManager;
