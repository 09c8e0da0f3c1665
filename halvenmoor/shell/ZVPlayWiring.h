#pragma once
// The wiring of real play on screen: what joins the screens, the
// communications object of a game played on this machine, the data
// pre-loading thread, the interface thread and the simulation, so that a
// player gets from the main menu through the game-setup lobby and the
// loading screen into the game and back.
//
// A game on this machine alone is hosted by a local host (no other machine
// may join: it is not published). Its lobby messages, the start and the two
// loading answers travel through the host's ticks as in a network game; the
// host machine runs them as it receives them (the lobby's messages before
// the game, the orders in the simulation).

#include <cstdint>
#include <functional>
#include <string>

#include "corvane/util/UWideString.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"

class NEMessage;
class ZVGameOptions;
class ZVMFullGameOptions;
class ZVPlayerOptions;
class ZVUserInterface;
class ZVUIFMainGame;

// Interface thread messages of the wiring.
inline constexpr uint32_t kzvuiGameStarted = 1120;
inline constexpr uint32_t kzvuiLeaveToMainMenu = 1121;
// A saved game picked on the in-game load screen (the file name, freed by
// the handler).
inline constexpr uint32_t kzvuiLoadSavedGameInGame = 1122;
// The text that begins a recorded game's file name.
inline constexpr long kzvRecordingNameString = 30681;

// The rows of the screens' events; before the forms are built.
void ZVEnterPlayRows();

// Installs the services and handlers of real play on the interface (after
// the graphics thread and the session of play exist).
void ZVInstallPlayWiring(ZVUserInterface& ui);
// Takes them out again and ends the communications object.
void ZVRemovePlayWiring();

// The lobby messages and loading steps of the host machine, before the game
// starts (the host's pre-game seam): the start (loading begins), the main
// screen request (the loaded game shows), one option (96), all options
// (169), one field of a player-setup record (170) and the countdown's tick
// (with its first-tick flag) and cancel.
void ZVExecutePreGameInput(NEMessage& message);
// One field of a player-setup record by its item id (others: nothing).
void ZVApplyPlayerInformation(ZVPlayerOptions& record, uint32_t item, uint32_t value, float floatValue);
// Every option a full-options message carries.
void ZVApplyFullGameOptions(ZVGameOptions& options, const ZVMFullGameOptions& message);
// The random-map type a saved game of the data path ("Saved Games\\", one
// plain file name) was played on; empty when the file cannot be read whole
// or its map type names no random-map type.
UWideString ZVSavedGameMapType(const UWideString& file);
// The options' saved-game random-map type, which the lobby's map picture
// shows, as this machine's copy of the file named by their map type text
// gives it (empty for another game type or without the file). The full
// options carry no such field: a joined machine learns it when the options
// arrive and again when the file has arrived. Takes the options' locks.
void ZVLearnSavedMapType(ZVGameOptions& options);

// The pseudo map types and their draw are the random-map seam's
// (ZVRandomMapStart.h), which this wiring installs with its options.

// An optional trace of what a player sees of the game (form changes, the
// local player's resources, the world checksum), one line each; written to
// the file named by the environment variable HALVENMOOR_PLAY_TRACE. It is
// meant for the tests that play the program; empty when not set.
void ZVPlayTrace(const std::string& line);
// Whether that trace is written (what only the trace reports is counted
// only then).
bool ZVPlayTracing();

// The in-game form, or null while none is made.
ZVUIFMainGame* ZVPlayInGameForm();
