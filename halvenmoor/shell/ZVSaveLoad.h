#pragma once
// The entry points through which the game saves and loads: the save and
// load menus, in-game commands, the automatic save, the quick load, the
// recorded game's header. Each waits for the save/load thread to be idle
// first, and a failure leaves its text in gLoadSaveErrorMessage (and its
// string id in gLoadSaveErrorId). Saves never delete the old file: it is
// replaced whole once the new one is written.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVGameFolders.h" // kzvSavedGamesFolder, kzvScenariosFolder

class FSFile;
class FSFileSpec;
class FSMemoryFile;
class ZVGameOptions;
class ZVGameState;
class ZVPSaveGameHeader;
class ZVPlayerOptions;

// The string ids of the recording and lobby checks.
inline constexpr long kzvslRecordingOtherVersion = 33112;
inline constexpr long kzvslRecordingScenarioMissing = 55444;
inline constexpr long kzvslTooManyPlayers = 10034;
inline constexpr long kzvslPlayerNotInSave = 10037;
inline constexpr long kzvslPlayersMissing = 10038;
inline constexpr long kzvslTooFewOpenSlots = 10039;
inline constexpr long kzvslScenarioPlayersWrong = 10040;

// The most bytes a recording's version text may have.
inline constexpr uint32_t kzvMaxVersionTextBytes = 256;

// The last game loaded: its file name and date line.
extern UWideString gLastLoadedGameName;
extern UWideString gLastLoadedGameDate;

// The capture holds the world's read lock, unless the caller holds the
// world already (worldHeld: the simulation's save between its ticks runs
// under the step's write lock, which a read lock of the same thread would
// wait for forever).
long ZVSaveGame(const UWideString& fileName, uint32_t stamp, bool quiet, UWideString folder, bool synchronous,
                bool worldHeld = false);
long ZVLoadGame(const UWideString& fileName, bool inGame, bool quiet, UWideString folder, bool notify);
long ZVQuickLoadGame(FSFileSpec& file, bool inGame, bool quiet, bool resumeRendering);

// Captures the game (header and chunks) into the body and hands it to the
// save/load thread for outputPath; takes no lock (the caller holds the
// world's read lock). The body is the save's in every case.
long ZVSaveGameToFile(const UWideString& name, uint32_t stamp, FSMemoryFile* body, const std::string& outputPath,
                      bool synchronous);
// The file's name and native path: a new body, then ZVSaveGameToFile;
// string 10050 on failure.
long ZVWriteSavedGame(FSFileSpec& file, uint32_t stamp, bool synchronous);
// Names the file in the start-up folder's folder. Reading: opens it (7152).
// Writing: checks it can be replaced (10048 for an existing file that may
// not be written, 10049 when the folder does not exist); nothing is
// deleted or created until the save is written whole.
long ZVOpenSaveFile(FSFileSpec& file, bool forReading, const UWideString& fileName, const UWideString& folder);

// Mode 0: saves and a menu load's first step; mode 1: the end of a load.
// The sound is muted between the two; a save's end refreshes the local
// selection; a load of mode 1 that is not quiet shows the host's loading
// form and then hands back the main game form.
long ZVBeginSaveLoad(int mode, bool quiet);
long ZVEndSaveLoad(int mode, bool quiet);

// Not in game: the file into the given state. In game: the global state is
// cleared and filled, then the world takes the loaded game over. 0, 9 for a
// file that could not be read, 7 for a campaign game locked by a password.
long ZVLoadGameFromFile(FSFile& file, bool inGame, ZVGameState& state);
long ZVFindFileInDataPath(const UWideString& fileName, const UWideString& folder, FSFileSpec& out);
// asctime of the local time, "Date/time failed." when the clock cannot be
// read; oneLine cuts it at the first newline.
UWideString ZVGetDateTimeText(bool oneLine);

// A recorded game's leading value, version text and the saved game of its
// starting state: true when it was made by this version and (for a
// scenario game) the scenario exists. The file is left after the version
// text, where the saved game starts.
bool ZVLoadGameFileHeader(FSFileSpec& file, UWideString& message, uint32_t& leadingValue);

// A saved game or scenario of the data path (folder below "data\\", one
// plain file name) as a network lobby reads it: 0 with its header, 10019
// when it is not found, 10036 when it cannot be read or its last four bytes
// differ from the header's recorded value.
long ZVReadLobbyGameFile(const UWideString& folder, const UWideString& file, ZVPSaveGameHeader& header,
                         FSFileSpec& found);

// True when the lobby's players fit the saved game's 16 entries; messages
// say why not.
bool ZVCheckSavedGamePlayers(const ZVPlayerOptions* savedEntries, const ZVGameOptions& lobby, bool finalCount,
                             std::vector<UWideString>& messages, uint32_t slotLimit);

// Named seams for subsystems that come later.
struct ZVSaveLoadOperationSeams {
    float (*getMasterVolume)() = nullptr;
    void (*setMasterVolume)(float) = nullptr;
    // The world takes over the loaded game (reset, then start from the
    // state). Unset: the state keeps it.
    long (*startLoadedGame)(ZVGameState&) = nullptr;
    void (*resumeRendering)() = nullptr;
    // Whether this machine hosts a game of several machines (unset: no).
    bool (*isHost)() = nullptr;
    // The host shows the loading form while a game loads and hands the
    // main game form back to the interface after it.
    void (*showLoadingForm)() = nullptr;
    void (*showMainGameForm)() = nullptr;
    // The local player's selection drops what a save left invalid.
    void (*refreshSelection)() = nullptr;
};
ZVSaveLoadOperationSeams& ZVGetSaveLoadOperationSeams();
