#pragma once
// The save and load screens (forms 3 and 4, and the saved-game load screen,
// form 13): one family of events carrying the extension and folder they
// work on (saved games ".zvs" in "Saved Games\", scenarios ".scn" in
// "Scenarios\").

#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class ZVGameOptions;

// Controls of the save form.
inline constexpr unsigned long kzvSaveFileList = 4;
inline constexpr unsigned long kzvSaveNameBox = 5;

// Set when a save has been handed on, cleared when the save form opens or
// is activated; while it is set the save button does nothing.
bool ZVGetSaveInProgress();
void ZVSetSaveInProgress(bool inProgress);

// The string that refuses a typed save name (10015 empty, 10049 not a plain
// name: a separator, a colon, "..", a control character or too long), or 0.
long ZVCheckSaveName(const UWideString& name);

// What saving needs of the game (set by the program; unset, nothing saves).
struct ZVSaveServices {
    // Whether a file of that name (folder + name + extension) exists.
    std::function<bool(const UWideString& folder, const UWideString& file)> fileExists;
    // Outside a game or in the editor: queues the save of the game or the
    // scenario to the file on the interface thread.
    std::function<void(const UWideString& folder, const UWideString& file)> queueSave;
    // During a game: the host asks every machine to save; false when this
    // machine does not host (nothing sent).
    std::function<bool(const UWideString& folder, const UWideString& name, const UWideString& extension)> saveEverywhere;
    // Whether a game runs.
    std::function<bool()> gameRunning;
    // A scenario's password (empty: none); the load of a file in place.
    std::function<UWideString(const UWideString& folder, const UWideString& file)> scenarioPassword;
    std::function<void(const UWideString& folder, const UWideString& file)> loadGame;
    // Checks a saved game or recording (false with the text to show).
    std::function<bool(const UWideString& folder, const UWideString& file, UWideString& why)> checkFile;
    // Replaces the communications object with a host of this machine that
    // starts loading the file (a saved game, game type 2; a recording, 5).
    std::function<void(const UWideString& file, int32_t gameType)> hostLoadedGame;
    // The names (without extension) of the folder's files of an extension.
    std::function<std::vector<UWideString>(const UWideString& folder, const UWideString& extension)> listFiles;
    // A network session (the load screen offers nothing then); the host's
    // pause of everyone while a file screen is open.
    std::function<bool()> networkSession;
    std::function<void()> pauseForFileScreen;
    // Deletes the folder's file (name and extension); false when it could
    // not.
    std::function<bool(const UWideString& folder, const UWideString& file)> deleteFile;
    // The game options of a saved game's or scenario's header (false when
    // the file cannot be found or its header read).
    std::function<bool(const UWideString& folder, const UWideString& file, ZVGameOptions& options)> readGameOptions;
};
ZVSaveServices& ZVGetSaveServices();

// The save button: checks the typed name, asks before overwriting, saves.
class ZVUIESLESaveFile : public UIEvent {
public:
    ZVUIESLESaveFile(const UWideString& extension, const UWideString& folder, UIForm* form)
        : mExtension(extension), mFolder(folder), mForm(form)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    const UWideString& GetExtension() const { return mExtension; }
    const UWideString& GetFolder() const { return mFolder; }

private:
    UWideString mExtension;
    UWideString mFolder;
    UIForm* mForm;
};

// Whether a typed password opens a scenario: the same text, or the same in
// other letter cases.
bool ZVPasswordMatches(const UWideString& typed, const UWideString& password);

// The load button of the load form: the selected file (list control 4),
// after the password question for a scenario that has one.
class ZVUIESLELoadFile : public UIEvent {
public:
    ZVUIESLELoadFile(const UWideString& extension, const UWideString& folder, UIForm* form, bool askPassword)
        : mExtension(extension), mFolder(folder), mForm(form), mAskPassword(askPassword)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    // Loads the file picked (after a matching password).
    void Load();

private:
    UWideString mExtension;
    UWideString mFolder;
    UWideString mPicked;
    // Where the press found the picked file (a saved game's line of the
    // editor's load screen names its file whole).
    UWideString mLoadExtension;
    UWideString mLoadFolder;
    UIForm* mForm;
    bool mAskPassword;
};

// The saved-game load screen's (form 13) and the replay screen's (form 43)
// start button: the selected file checked, the set-up options reset to the
// settings' with the game type and the file's name, then a host of this
// machine loads it.
class ZVUIESPLELoadFile : public UIEvent {
public:
    ZVUIESPLELoadFile(const UWideString& extension, const UWideString& folder, int32_t gameType)
        : mExtension(extension), mFolder(folder), mGameType(gameType)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UWideString mExtension;
    UWideString mFolder;
    int32_t mGameType;
};

// A file screen's delete button: with a line of the list (control 4, or
// the one given) selected, asks string 10013; its OK deletes that file of
// the folder and its line. Nothing selected shows string 10080. A listed
// name that is not one plain file name is never deleted.
class ZVUIESLEDeleteFile : public UIEvent {
public:
    ZVUIESLEDeleteFile(const UWideString& extension, const UWideString& folder, unsigned long list = kzvSaveFileList)
        : mExtension(extension), mFolder(folder), mList(list)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UWideString mExtension;
    UWideString mFolder;
    unsigned long mList;
};

// The saved-game load screen (form 13) opens (form event 11): its list
// shows the saved games, the last one used selected.
inline constexpr uint32_t kzvSavedGameLoadOpenEvent = 11;
class ZVUIESPLEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The replay screen (form 43) opens (form event 21): its list shows the
// recorded games (".zvr" in the saved-games folder), the first selected; the
// information box is hidden.
inline constexpr uint32_t kzvReplayScreenOpenEvent = 21;
inline constexpr unsigned long kzvFileInformationBox = 8;
class ZVUIERRGEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// What a saved game's header tells of it, one line each: the map type, the
// map size, the game variant, the starting and ending epochs, the
// difficulty, the game speed, the cheat codes (then a blank line and a
// note), then a line per player (computers by string 34011, humans by name;
// open and closed records none). Texts from the file show literally.
// `marked`: the saved-game load screen's form (each line the label, the
// value in colour 37, the font back; a scenario or a campaign's game names
// no map type). Otherwise plain lines, and an editor session leaves out the
// epochs, the cheat codes and the players.
UWideString ZVSavedGameInformation(const ZVGameOptions& options, bool marked, bool editorSession);

// A file screen's information: the selected file's header as text. The
// plain one shows it in the message box (nothing selected: string 10080);
// the load screen's puts it into the form's text box (control 8), nothing
// when nothing is selected. A file whose header cannot be read shows
// nothing.
class ZVUIESLEGetInfo : public UIEvent {
public:
    ZVUIESLEGetInfo(const UWideString& extension, const UWideString& folder, UIForm* form)
        : mExtension(extension), mFolder(folder), mForm(form)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UWideString mExtension;
    UWideString mFolder;
    UIForm* mForm;
};
class ZVUIESPLEGetInfo : public UIEvent {
public:
    ZVUIESPLEGetInfo(const UWideString& extension, const UWideString& folder, UIForm* form)
        : mExtension(extension), mFolder(folder), mForm(form)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UWideString mExtension;
    UWideString mFolder;
    UIForm* mForm;
};

// Checks a saved game or recording of the folder before a game starts from
// it: false, with the check's text shown, when it cannot start.
bool ZVCheckFileToStart(const UWideString& folder, const UWideString& file);
// The set-up options reset to the settings' with the game type (2 a saved
// game, 5 a recording) and the file's name, then a host of this machine
// loads the file.
void ZVStartFileGame(const UWideString& file, int32_t gameType);

// The in-game menu's save and load buttons: the file screen in place of
// the menu, its list filled from the folder with the last name selected.
class ZVUIESLScreen : public UIEvent {
public:
    ZVUIESLScreen(bool save, const UWideString& extension, const UWideString& folder)
        : mSave(save), mExtension(extension), mFolder(folder)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mSave;
    UWideString mExtension;
    UWideString mFolder;
};

// The save form's activate event: a new save may start.
class ZVUIESLEActivateForm : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The save form's list selection (id 20): the picked name into the name box.
class ZVUIESLDisplayNewFile : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The save form's cancel: pops the top form.
class ZVUIESLECancelSave : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

void ZVEnterSaveLoadRows();

// A file screen's list (control 4) filled with the folder's files of the
// extension, the last one used selected (else the first line).
void ZVFillFileList(UIForm* form, const UWideString& folder, const UWideString& extension, const UWideString& last);

// The scenario editor's file screens (the editor open, no game running).
// Its load screen lists the scenarios by name and then the saved games by
// their whole file name ("name.zvs"), so either kind may be opened; the
// last one used is selected.
bool ZVEditorFileScreens();
bool ZVIsSavedGameLine(const UWideString& line);
void ZVFillEditorLoadList(UIForm* form, const UWideString& last);

// The load form (form 4) serves the in-game menu and the network lobby.
// Each shows its own title and buttons and hides the other's; the lobby's
// double click on the list is dropped for the in-game screen.
inline constexpr unsigned long kzvLoadFormGameTitle = 0;
inline constexpr unsigned long kzvLoadFormGameLoad = 13;
inline constexpr unsigned long kzvLoadFormGameCancel = 15;
inline constexpr unsigned long kzvLoadFormLobbyLoad = 1;
inline constexpr unsigned long kzvLoadFormLobbyCancel = 2;
inline constexpr unsigned long kzvLoadFormLobbyTitle = 6;
inline constexpr unsigned long kzvLoadFormLobbyInformation = 8;
void ZVShowLoadFormFor(UIForm* form, bool lobby);
