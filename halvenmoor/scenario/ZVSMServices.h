#pragma once
// What scenario effects ask of the game beyond the world and its players:
// the simulation's cycle time, the weather and ambient sound, the end of a
// scenario, and the computer players. Installed once by the game's wiring;
// every entry may be null, and an entry not installed does nothing. The
// simulation calls them at the same tick on every machine; the ones marked
// local change only what this machine shows or plays.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/util/UWideString.h"

class ZVSMEffect;
class ZVScenarioManager;

// The lines an auto battle's result reports, in order: each to the detailed
// or the simple result file, as a chat line and to the debug output. With
// new files both files start afresh with their headers.
struct ZVSMAutoBattleReport {
    bool mNewFiles = false;
    std::vector<std::pair<bool, std::string>> mLines; // (detailed, line)
};

struct ZVSMGameServices {
    // The simulation's cycle-time override: on with its value in ms, or off.
    std::function<void(bool on, float ms)> setCycleTime;
    // The world's weather object's precipitation switch.
    std::function<void(uint8_t on)> setPrecipitation;
    // Local: the ambient sounds on or off.
    std::function<void(uint8_t on)> setAmbientSounds;
    // The scenario ends with the outcome (1 won); the handler only posts.
    std::function<void(int32_t outcome)> endScenario;
    // A loaded game whose scenario had been won offers its end again (the
    // question its end posted went with the program that saved it); the
    // handler only posts.
    std::function<void(int32_t outcome)> offerEnd;
    // The game ended without the scenario's own end (an ordinary victory,
    // 1, or defeat, 2), inside the tick: the handler only posts or writes
    // the campaign's progress.
    std::function<void(int32_t outcome)> gameEnded;
    // A sound file plays once (an empty name stops every one started so).
    std::function<void(const UWideString& name)> playSound;
    // Local: every one-shot sound stops (a cinematic's or a scenario's end).
    std::function<void()> stopSounds;
    // Local: the music plays a song, stops, or takes an action level or a
    // mood (the music manager's calls).
    std::function<void(uint32_t song)> playSong;
    std::function<void()> stopMusic;
    std::function<void(uint32_t level)> setMusicAction;
    std::function<void(uint32_t mood)> setMusicMood;
    // Local: a visual effect of the named class starts on a unit (beside
    // the second unit, 0xFFFFFFFF none; at the unit model's attach list and
    // point, -1 none) or at a point, for the seconds; or every running one
    // of the class on one of the units, or at one of the tiles, ends.
    std::function<void(const UWideString& effectClass, uint32_t unit, uint32_t second, float seconds,
                       int32_t attachList, int32_t attachPoint)>
        startUnitEffect;
    std::function<void(const UWideString& effectClass, float x, float y, float z, float seconds)> startPointEffect;
    std::function<void(const UWideString& effectClass, const std::vector<uint32_t>& units)> stopUnitEffects;
    std::function<void(const UWideString& effectClass, const std::vector<std::pair<int32_t, int32_t>>& tiles)>
        stopPointEffects;
    // Writes an auto battle's report (the result files and chat lines).
    std::function<void(const ZVSMAutoBattleReport& report)> reportAutoBattle;
};

ZVSMGameServices& ZVGetScenarioGameServices();

// The computer players as scenario effects reach them.
struct ZVSMComputerPlayers {
    // A player's computer player works or rests.
    std::function<void(int32_t player, bool active)> setActive;
    // Its difficulty level (0 to 2): false when the player has none.
    std::function<bool(int32_t player, int32_t& level)> getDifficultyLevel;
    // Sets its difficulty level and the matching difficulty slider value.
    std::function<void(int32_t player, int32_t level, int32_t slider)> setDifficulty;
    // An AI-family effect, as the scenario executes it.
    std::function<void(const ZVSMEffect& effect, ZVScenarioManager& manager)> execute;
};

ZVSMComputerPlayers& ZVGetScenarioComputerPlayers();
