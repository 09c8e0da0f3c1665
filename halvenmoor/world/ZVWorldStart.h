#pragma once
// What the world's game start tells, and asks of, the parts of the program
// around it: the loading screen's progress and message line, the
// communications object (machines in the session, the local player's name
// and index), and the session that binds the simulation to the new world.
// Every hook is optional; a headless start runs without any. None of them
// decides a simulation result.

#include <atomic>
#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"

class ZVComplexUnit;
class ZVWorld;

struct ZVWorldStartHooks {
    // A loading fraction from 0 to 1.
    std::function<void(float progress)> mPostLoadProgress;
    // The in-game message line ("Game initialized.", "Game loaded. ...").
    std::function<void(const UWideString& text)> mReportGameState;
    // Machines in the session (unset: one).
    std::function<uint32_t()> mGetMachineCount;
    // The local player's name in a networked game (false: none known).
    std::function<bool(UWideString& name)> mGetLocalPlayerName;
    // The communications object learns the local player's index.
    std::function<void(uint32_t index)> mSetLocalPlayer;
    // The world holds the new game's map and players (before the start
    // operations of step 23 run): services bound to them follow.
    std::function<void(ZVWorld& world)> mWorldInstalled;
    // The simulation's game-started byte is set and its tick counter cleared.
    std::function<void()> mSimulationStarted;
    // Whether the game's weather runs: the weather setting is on and the
    // communications object does not forbid it (unset: no weather).
    std::function<bool()> mWeatherAllowed;
    // A new game's finished buildings (walls aside) each take a start delay
    // of minus 0 to 1000 ms, drawn from the simulation's generator in player
    // and unit order; the unit code that staggers them receives it here.
    std::function<void(ZVComplexUnit& building, int32_t delay)> mStartDelay;

    // While a game runs (ZVWorldSession.cpp): whether this machine is the
    // running host; the host pauses or resumes the session on behalf of its
    // own slot; the interface learns the paused state.
    std::function<bool(bool& paused)> mIsRunningHost;
    std::function<void(bool pause)> mPauseSession;
    std::function<void(bool paused)> mPostSetGamePaused;
    // More than one machine plays the game (unset: one).
    std::function<bool()> mIsNetworkSession;
    // The communications object's slot for the new local player.
    std::function<void(uint8_t slot)> mSetLocalSlot;
};
ZVWorldStartHooks& ZVGetWorldStartHooks();

// Set once a started game's players are in the world, and once the whole
// start is done (cleared while a game starts).
extern std::atomic<uint8_t> gPlayersInstalled;
extern std::atomic<uint8_t> gGameReady;

// The string id of the computer players' name.
inline constexpr long kzvComputerPlayerNameText = 30241;

// The unit classes whose upgrades every player of a game shares.
inline constexpr int32_t kzvSharedUnitClasses[9] = {310, 306, 307, 360, 717, 1941, 327, 42, 1732};
// The sound objects a running game keeps loaded.
inline constexpr int32_t kzvGameSoundObjects[5] = {1158, 1159, 962, 1298, 1301};
