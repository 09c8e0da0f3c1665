/*
 * Reads the program's command line and starts what it asks for: hosting or joining a game,
 * converting saved games, loading one, or the main menu. The line is cut at "-" into pieces, and
 * MatchWord finds the word each piece begins with. ZVCheckCommandLine makes a light pass that only
 * decides on the intro movies and sets two switches, while ZVProcessCommandLine parses in full and
 * runs the matching entry of ZVCommandLineActions. Those entries must be filled beforehand, as an
 * empty one is skipped.
 */
#include "halvenmoor/shell/ZVCommandLine.h"

#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVStartupManager.h"

namespace {

bool sLoadGameSwitch = false;
bool sNetworkStart = false;

// The values are indices into kWords, so both lists must change together.
enum Word { kScenarioEditor, kHost, kPlayerName, kAccountId, kPassword, kJoin, kConvert, kLoad, kWordCount };

// In the order a piece is tested: the first that matches decides.
const char* const kWords[kWordCount] = {
    "scenarioeditor", "hostgame", "playername", "pid", "pass", "joinbyip", "update_saved_games", "loadgame",
};

int MatchWord(const UWideString& piece)
{
    for (int i = 0; i < kWordCount; ++i)
        if (ZVCommandLineWordMatches(piece, kWords[i])) return i;
    return -1;
}

} // namespace

// Tests only the beginning of the piece, so "PASSWORD" matches "pass" as well. Only the piece is
// lowered; the word must be given in lower case.
bool ZVCommandLineWordMatches(const UWideString& piece, const char* word)
{
    const char* text = piece;
    const size_t length = std::strlen(word);
    if (piece.GetTCHARLength() < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != word[i]) return false;
    return true;
}

bool ZVCommandLineArgument(const UWideString& piece, UWideString& argument)
{
    std::vector<UWideString> parts;
    piece.Tokenize("\"", parts);
    // A piece that begins with a quote has no word part before it.
    const bool leadingQuote = piece.GetTCHARLength() > 0 && static_cast<const char*>(piece)[0] == '"';
    // For playername "Ann" the parts are the word and Ann, so the argument is part 1; for a piece
    // that is just "Ann" it is part 0.
    const size_t index = leadingQuote ? 0 : 1;
    if (parts.size() <= index) return false;
    argument = parts[index];
    return true;
}

ZVCommandLineWords ZVParseCommandLine(const UWideString& commandLine)
{
    ZVCommandLineWords words;
    std::vector<UWideString> pieces;
    commandLine.Tokenize("-", pieces);
    for (const UWideString& piece : pieces) {
        UWideString argument;
        const bool hasArgument = ZVCommandLineArgument(piece, argument);
        // Each command overwrites the kind, so the last one stands, but the count lets
        // ZVProcessCommandLine act only when there was exactly one. A host, join or load word
        // without a usable argument is not counted.
        auto command = [&](int32_t kind) {
            ++words.mCommandCount;
            words.mCommandKind = kind;
        };
        switch (MatchWord(piece)) {
        case kScenarioEditor: words.mScenarioEditor = true; break;
        case kHost:
            if (hasArgument) {
                words.mGameName = argument;
                command(kzvCommandHost);
            }
            break;
        case kPlayerName: if (hasArgument) words.mPlayerName = argument; break;
        case kAccountId: if (hasArgument) words.mAccountId = argument; break;
        case kPassword: if (hasArgument) words.mPassword = argument; break;
        case kJoin:
            if (hasArgument) {
                words.mAddress = argument;
                command(kzvCommandJoin);
            }
            break;
        case kConvert: command(kzvCommandConvert); break;
        case kLoad:
            // The name is looked up below "Saved Games\": one plain component.
            if (hasArgument && ZVIsPlainOutsideName(argument)) {
                words.mFileName = argument;
                command(kzvCommandLoad);
            }
            break;
        default: break;
        }
    }
    return words;
}

// The result is always true; what the caller learns is in playIntroMovies and the two switches.
// The switches are only turned on here, never off, so an earlier setting survives a line without
// these words.
bool ZVCheckCommandLine(const UWideString& commandLine, bool& playIntroMovies)
{
    playIntroMovies = true;
    std::vector<UWideString> pieces;
    commandLine.Tokenize("-", pieces);
    for (const UWideString& piece : pieces) {
        UWideString argument;
        switch (MatchWord(piece)) {
        case kHost:
        case kJoin:
            playIntroMovies = false;
            sNetworkStart = true;
            break;
        case kScenarioEditor: playIntroMovies = false; break;
        case kLoad:
            playIntroMovies = false;
            // Only the presence of an argument counts here; the name itself is read and checked in
            // ZVParseCommandLine. A load word without one still turns the movies off.
            if (ZVCommandLineArgument(piece, argument)) sLoadGameSwitch = true;
            break;
        default: break;
        }
    }
    return true;
}

bool ZVGetLoadGameSwitch() { return sLoadGameSwitch; }
void ZVSetLoadGameSwitch(bool on) { sLoadGameSwitch = on; }
bool ZVGetCommandLineNetworkStart() { return sNetworkStart; }
void ZVSetCommandLineNetworkStart(bool on) { sNetworkStart = on; }

// Built at the first call and shared by every later one, so entries set through this reference are
// those the command line runs.
ZVCommandLineActions& ZVGetCommandLineActions()
{
    static ZVCommandLineActions actions;
    return actions;
}

// False comes back only after a conversion of saved games, where no menu is shown. All other ways
// return true, even when the action's entry is empty.
bool ZVProcessCommandLine(const UWideString& commandLine)
{
    const ZVCommandLineWords words = ZVParseCommandLine(commandLine);
    ZVCommandLineActions& actions = ZVGetCommandLineActions();
    if (words.mCommandCount == 1) {
        // A single command runs all start-up nodes here, before its action. The setting must be on
        // before RunAllNodes is called.
        gStartupManager.SetRunImmediately(true);
        gStartupManager.RunAllNodes();
        switch (words.mCommandKind) {
        case kzvCommandHost:
        case kzvCommandJoin: {
            const bool host = words.mCommandKind == kzvCommandHost;
            const UWideString& target = host ? words.mGameName : words.mAddress;
            // Hosting and joining need the target, player name, account and password together. If
            // one is empty, the break leads to the main menu below.
            if (target.GetLength() == 0 || words.mPlayerName.GetLength() == 0 || words.mAccountId.GetLength() == 0 ||
                words.mPassword.GetLength() == 0)
                break;
            // A new online object, holding the command line's account.
            ZVGameSpy::Destroy();
            // The access and its lock end with this block, so neither is held while the host or
            // join action runs.
            if (ZVGameSpy::Access online = ZVGameSpy::Create(ZVGameSpySettingsFrom(gRegistrySettings))) {
                std::lock_guard<std::recursive_mutex> own(online->Lock());
                online->SetLogonAccount(static_cast<const char*>(words.mAccountId), static_cast<const char*>(words.mPassword));
            }
            auto& action = host ? actions.hostGame : actions.joinGame;
            if (action) action(words);
            return true;
        }
        case kzvCommandConvert:
            if (actions.convertSavedGames) actions.convertSavedGames();
            return false;
        case kzvCommandLoad:
            if (actions.loadGame) actions.loadGame(words.mFileName);
            return true;
        default: break;
        }
    }
    // Reached without a command, with two or more, or with a host or join that lacks a value.
    gStartupManager.RunNode(48);
    if (actions.showMainMenu) actions.showMainMenu(words.mScenarioEditor);
    return true;
}

bool ZVLoadGameFromCommandLine(const UWideString& fileName,
                               const std::function<void(const UWideString& file)>& hostLoadedGame)
{
    bool found = false;
    if (ZVIsPlainOutsideName(fileName)) {
        FSFileSpec file;
        // The file is opened only to learn whether it exists (0 means it opened) and closed at
        // once. The name is tested again because a caller may pass one that did not come through
        // ZVParseCommandLine.
        found = ZVOpenSaveFile(file, true, fileName, UWideString(kzvSavedGamesFolder)) == 0;
        file.Close();
    }
    if (found) {
        {
            TSReadWriteLock* lock = gGameOptions.GetLock();
            if (lock != nullptr) lock->WriteLock();
            // The reset must come first, or it would wipe the game kind and map type set after it.
            // The write lock is given back before hostLoadedGame is called.
            gGameOptions.ResetToDefaults();
            gGameOptions.mGameKind = 2;
            gGameOptions.SetMapType(fileName);
            if (lock != nullptr) lock->WriteUnlock();
        }
        if (hostLoadedGame) hostLoadedGame(fileName);
    }
    ZVCommandLineActions& actions = ZVGetCommandLineActions();
    // The menu entry runs whether or not the file was found, and after the hosting when it was.
    if (actions.showMainMenu) actions.showMainMenu(false);
    return found;
}

// Accepts 1 to 64 characters without a slash, backslash, colon or two dots in a row, so the name
// cannot lead out of the folder it is joined to. "my.save" passes, "a..b" and "x/y" do not.
bool ZVIsPlainOutsideName(const UWideString& name)
{
    const char* text = name;
    const size_t length = name.GetTCHARLength();
    if (length == 0 || length > 64) return false;
    if (std::strpbrk(text, "\\/:") != nullptr) return false;
    return std::strstr(text, "..") == nullptr;
}
