#pragma once
// The program's start and stop: the entry routine, the fixed order in which
// every service comes up on the main thread (each step that starts a thread
// or a service registers its own stop as it starts, so a late failure stops
// everything started before it), and the shutdown in reverse.
//
// Two profiles: the full one (window, display, sound, interface loop) and the
// headless one for the test programs, which runs every step that needs no
// window. Steps whose subsystems are built elsewhere go through named seams.

#include <functional>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"

class GEModelManager;
class RTSUnitManager;

enum class ZVStartupProfile { Full, Headless };

// Named seams for the subsystems that join the start later. Unset seams are
// skipped (their step succeeds) except where noted.
struct ZVStartupSeams {
    std::function<void()> createRenderTechniques;        // render techniques (before the graphics)
    std::function<bool()> initializeGraphics;            // window and display; false: error 10093
    std::function<bool()> initializeSounds;              // task 48's work; false: error 10094
    std::function<void()> createScreenObjects;           // video mode, input, fonts, render objects
    std::function<void()> allocatePhysicalModels;        // task 47's model part
    std::function<void(bool skip)> playIntroMovies;      // after a successful start
    std::function<long(const UWideString&)> runInterfaceLoop; // 0 when the loop ended normally
};

void ZVSetStartupProfile(ZVStartupProfile profile);
ZVStartupProfile ZVGetStartupProfile();
ZVStartupSeams& ZVGetStartupSeams();

// The names of the start-up steps in their order (for diagnostics and the
// tests' failure injection).
const std::vector<std::string>& ZVGetStartupStepNames();
// Makes the named step fail (empty: none). Only for tests.
void ZVInjectStartupFailure(const std::string& stepName);

// Brings every service up in order. False: errorText holds the message to
// show (empty when the failure has none) and every step that ran has its
// stop registered with the shutdown list.
bool ZVInitialize(UWideString& errorText);
// The game's own part of shutting down after the interface loop ended.
void ZVShutdown();
// The entry: start, run the interface loop (headless: the remaining start-up
// tasks), stop. 0, or 1 when the start failed: then a message names what
// failed (a message box, or standard error when headless or without a
// display).
int ZVRunProgram(const UWideString& commandLine);

extern RTSUnitManager* gUnitManager;
