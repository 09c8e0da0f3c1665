#pragma once
// What the scenario shows on the local machine: a dialogue message box
// opened or closed, the camera moved to a speaker. The simulation decides
// everything before it asks; the display changes nothing the simulation
// reads. Installed once by the game's wiring; every entry may be null.

#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"

struct ZVSMDialogMessage;
class ZVSMEffect;

struct ZVSMDisplay {
    // The number of the local player (none: -1), to pick what it sees.
    std::function<int32_t()> localPlayer;
    std::function<void(const ZVSMDialogMessage&)> showDialog;
    std::function<void()> closeDialog;
    // The camera moves to the speaker unit (portrait 0: behind it).
    std::function<void(uint32_t unit, int32_t portrait)> lookAtSpeaker;
    // The local player's camera fades in or out over the milliseconds.
    std::function<void(uint32_t ms)> fadeIn;
    std::function<void(uint32_t ms)> fadeOut;
    // The objectives panel shows the local player's objectives again.
    std::function<void()> refreshObjectives;
    // The minimap draws itself again (what the local player sees changed).
    std::function<void()> rebuildMiniMap;
    // A cinematic starts (the letterbox closes over the milliseconds) or
    // has finished (the camera returns to the view area, the letterbox
    // opens).
    std::function<void(uint32_t transitionMs)> enterCinematic;
    // The cinematic ends: the letterbox starts to open over the
    // milliseconds (the simulation finishes it when they have passed).
    std::function<void(uint32_t transitionMs)> cinematicEnding;
    std::function<void(uint32_t viewArea)> leaveCinematic;
    // A View effect moves the local player's camera (its path, camera units,
    // area or subjects as the effect names them).
    std::function<void(const ZVSMEffect& view)> playView;
    // A chat line from the scenario, shown for the milliseconds.
    std::function<void(const UWideString& text, uint32_t ms)> chatLine;
    // The scenario's texts changed: its information button blinks.
    std::function<void()> textsChanged;
    // A question waits for the local player's answer.
    std::function<void()> questionAsked;
};

ZVSMDisplay& ZVGetScenarioDisplay();
