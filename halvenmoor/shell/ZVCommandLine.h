#pragma once
// The command words that start a game straight away instead of showing the
// main menu. The line is cut at every "-"; a piece matches a word when it
// begins with it (case ignored); a word's argument is the text between the
// piece's first two double quotes.
//
//   scenarioeditor            open the scenario editor over the main menu
//   hostgame "name"           host a network game (command 1)
//   playername / pid / pass   the player's name, account id and password
//   joinbyip "address"        join a network game (command 2)
//   update_saved_games        convert every saved game, then end (command 3)
//   loadgame "file"           load a saved game from "Saved Games\" (command 4)

#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"

enum ZVCommandKind : int32_t {
    kzvCommandNone = 0,
    kzvCommandHost = 1,
    kzvCommandJoin = 2,
    kzvCommandConvert = 3,
    kzvCommandLoad = 4,
};

struct ZVCommandLineWords {
    bool mScenarioEditor = false;
    UWideString mGameName;
    UWideString mPlayerName;
    UWideString mAccountId;
    UWideString mPassword;
    UWideString mAddress;
    UWideString mFileName;
    int32_t mCommandCount = 0; // command words given with their required argument
    int32_t mCommandKind = kzvCommandNone; // the last of them
};

bool ZVCommandLineWordMatches(const UWideString& piece, const char* word);
// The argument of a piece: true and the text between its first two quotes.
bool ZVCommandLineArgument(const UWideString& piece, UWideString& argument);
ZVCommandLineWords ZVParseCommandLine(const UWideString& commandLine);

// The pre-check before the start: decides the intro movies and the two
// switches the user interface reads when it is built. Always true.
bool ZVCheckCommandLine(const UWideString& commandLine, bool& playIntroMovies);
bool ZVGetLoadGameSwitch();
void ZVSetLoadGameSwitch(bool on);
// Set by the pre-check for a network start ("hostgame", "joinbyip"); the
// interface manager takes it over when it is built.
bool ZVGetCommandLineNetworkStart();
void ZVSetCommandLineNetworkStart(bool on);

// What applying the command line does, provided by the interface and the
// session code (unset entries do nothing).
struct ZVCommandLineActions {
    std::function<void(const ZVCommandLineWords&)> hostGame;
    std::function<void(const ZVCommandLineWords&)> joinGame;
    std::function<void()> convertSavedGames;
    std::function<void(const UWideString& fileName)> loadGame;
    std::function<void(bool scenarioEditor)> showMainMenu;
};
ZVCommandLineActions& ZVGetCommandLineActions();

// Applies the words after the start. False only after the conversion: the
// program then ends without entering the interface loop.
bool ZVProcessCommandLine(const UWideString& commandLine);

// The load word's start (its action in the program): a plain name of a
// file in the saved-games folder sets the game up to load it (the set-up
// options reset, game kind 2, the file as the map type) and `hostLoadedGame`
// starts a host of this machine alone loading it; any other name loads
// nothing. The main menu is shown in both cases. True when the file was found.
bool ZVLoadGameFromCommandLine(const UWideString& fileName,
                               const std::function<void(const UWideString& file)>& hostLoadedGame);

// A file or folder name that comes from outside (a command line, a message,
// a saved setting): one component of at most 64 bytes, without "\", "/",
// ":" or "..".
bool ZVIsPlainOutsideName(const UWideString& name);
