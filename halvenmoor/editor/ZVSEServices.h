#pragma once
// What the scenario editor asks of the program around it: the game view,
// the world's render objects, the camera, the world's editing steps and
// the saved-game files. The program installs them once (the shell's play
// wiring); an unset entry is skipped and its question answers "failed".

#include <functional>
#include <string>

#include "corvane/graphics/GERectangle.h"
#include "corvane/util/UWideString.h"

struct ZVScenarioEditorServices {
    // The game view rectangle in the 800 x 600 frame (screen pixels while
    // the editor is open).
    std::function<void(const GERectangle& rectangle)> setGameViewRectangle;
    // The graphics thread draws only the plain background (hide) or the
    // game's render objects again (show).
    std::function<void()> hideWorld;
    std::function<void()> showWorld;
    // The pointer kept inside a rectangle of the screen (inclusive edges).
    std::function<void(const GERectangle& area)> confineMouse;
    // A rectangle of the screen cleared to black (the letter-box bands).
    std::function<void(const GERectangle& area)> clearToBlack;
    // The camera back to its home rotation.
    std::function<void()> returnToHomeRotation;
    // The terrain render object's debug display one mode back or forward,
    // then the terrain-analysis overlay rebuilt.
    std::function<void(bool back)> stepTerrainDebug;
    // The world made ready for editing (every unit, the calamities and the
    // local player refreshed) and for a test play (its unit tables).
    std::function<void()> refreshForEditor;
    std::function<void()> prepareForTestPlay;
    // Saved-game files, written whole (temporary file and rename) or not
    // at all: the folder is relative to the program folder ("" for the
    // program folder itself, else ending in "\"). False with the error text
    // on failure.
    std::function<bool(const UWideString& folder, const UWideString& name, UWideString& error)> saveGame;
    std::function<bool(const UWideString& folder, const UWideString& name, UWideString& error)> loadGame;
    // The start of test play in the edited world from the test file (with
    // an empty name: from the world as it is) and the return to the front
    // end after the editor is left (unset: the interface's own way back to
    // the main menu).
    // A file of the start-up folder replaced whole (written beside it, then
    // renamed over it) or not at all; unset, it is written in place.
    std::function<bool(const UWideString& name, const std::string& bytes)> replaceFile;
    // The world's render data let go before its map is replaced (a new
    // map) and made again for the new one; called with no lock held.
    std::function<void()> releaseWorldRendering;
    std::function<void()> initializeWorldRendering;
    std::function<void(const UWideString& testFile)> startTestPlay;
    std::function<void()> leaveToFrontEnd;
};

ZVScenarioEditorServices& ZVGetScenarioEditorServices();
