#pragma once
// The input system: one keyboard and one mouse, created by ISInitialize and
// destroyed by the engine's shutdown.
#include <cstdint>

#include "corvane/error/ESError.h"

class GEWindow;
class ISKeyboard;
class ISMouse;
class UResourceFile;

extern ISKeyboard* gISKeyboard;
extern ISMouse* gISMouse;
// Two mouse presses closer together than this (milliseconds) are a double
// press. The keyboard keeps a delay of its own.
extern uint32_t gDoublePressTimeDelta;

// Creates both devices (suspended) for the window: 0 when both exist, 1 when
// anything failed (a device that could be made is made all the same). Key
// names come from "keyboard.txt", else from the strings nameBase ..
// nameBase + 123 of `names` (may be null), else the built-in names.
long ISInitialize(ESInstanceHandle instance, GEWindow* window, UResourceFile* names, uint32_t nameBase,
                  uint32_t doublePressMs);
void ISSetDoublePressTimeDelta(uint32_t ms);
// What the engine's shutdown runs: suspends, releases and deletes the devices.
void ISShutdown(bool normal);
