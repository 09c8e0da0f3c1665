/*
 * Runs the screens that save, load, delete and describe saved games, scenarios and recordings. An
 * event takes the picked line or typed name, adds an extension to get the file name, and leaves
 * the file work to the functions held by ZVGetSaveServices. Overwrite, password and delete
 * questions are answered later: the event parks its data in a file-level pointer, opens the box
 * and returns, and the callback takes the data back out and finishes. Whether the editor is open
 * and whether a game runs decide folder, extension and form throughout. ZVEnterSaveLoadRows enters
 * the factories that make these events for the forms' buttons.
 */
#include "halvenmoor/screens/ZVUISaveLoad.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVGameFolders.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// While this is true, ZVUIESLESaveFile ignores its button, so a second press cannot start another
// save. RunSave sets it; opening the save screen or activating its form clears it.
bool sSaveInProgress = false;

// These three are string numbers. ZVCheckSaveName returns the first two as its refusals, and the
// third is the question asked when the file already exists.
inline constexpr long kEmptyNameString = 10015;
inline constexpr long kBadNameString = 10049;
inline constexpr long kOverwriteString = 10051;

// A save waiting for the overwrite question's answer.
struct PendingSave {
    // A trailing part of the path is expected here, such as "Saved Games\"; folder and file are
    // handed over separately and not joined in this code.
    UWideString folder;
    // The name with its extension, as queueSave and the fileExists test want it: name "Duel" and
    // extension ".zvs" give "Duel.zvs".
    UWideString file;
    // The bare name and the extension are kept apart as well, because saveEverywhere takes them as
    // two arguments.
    UWideString name;
    UWideString extension;
    // True for a game running outside the editor; it sends the save through saveEverywhere instead
    // of queueSave.
    bool everywhere = false;
};

// Carries out a save whose name has been checked and whose overwriting, if there was anything to
// overwrite, has been agreed to. Called directly by ZVUIESLESaveFile for a new file and by
// OverwriteYes for an existing one.
void RunSave(const PendingSave& save)
{
    ZVSaveServices& services = ZVGetSaveServices();
    if (save.everywhere) {
        // The flag goes up only if the call reports success. After a failure it stays down, so the
        // player can press the save button again at once.
        if (services.saveEverywhere && services.saveEverywhere(save.folder, save.name, save.extension))
            ZVSetSaveInProgress(true);
        return;
    }
    // With no queue function nothing was started, so the flag must not be raised: it would block
    // later saves with nothing under way.
    if (!services.queueSave) return;
    services.queueSave(save.folder, save.file);
    ZVSetSaveInProgress(true);
}

// The one save the overwrite question holds (a box closed without an answer
// leaves it until the next question replaces it).
std::unique_ptr<PendingSave> sPendingSave;

void OverwriteYes(void*)
{
    // Moving the save out empties the slot before the save runs, so a repeated call finds null and
    // does nothing, and the save is freed when this function ends.
    std::unique_ptr<PendingSave> save = std::move(sPendingSave);
    if (save) RunSave(*save);
}

void OverwriteNo(void*) { sPendingSave.reset(); }

} // namespace

namespace {

// String numbers: the message for a button pressed with no line picked, the password question and
// the refusal of a wrong password.
inline constexpr long kNothingSelected = 10080;
inline constexpr long kPasswordQuestion = 10069;
inline constexpr long kWrongPassword = 30413;

// The load waiting for its password (one reference) and the password.
ZVUIESLELoadFile* sPendingLoad = nullptr;
// Set together with sPendingLoad and emptied once an answer has been compared, so the password
// does not stay in memory after the question.
UWideString sPendingPassword;

// Lower-cases the letters A to Z and leaves other bytes as they are, whatever the locale. A null
// pointer gives an empty string.
std::string Lower(const char* text)
{
    std::string out = text != nullptr ? text : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The answer to the password box opened by ZVUIESLELoadFile::ProcessEvent; typed is read as a C
// string. It takes over the reference held by sPendingLoad and gives it back at the end, whether
// the password matched or not.
void PasswordTyped(void* typed)
{
    ZVUIESLELoadFile* load = sPendingLoad;
    // The slot is cleared before anything else runs, so the reference now belongs to this call
    // alone and cannot be released twice.
    sPendingLoad = nullptr;
    if (load == nullptr) return;
    const UWideString text(static_cast<const char*>(typed));
    if (ZVPasswordMatches(text, sPendingPassword)) {
        load->Load();
    } else {
        ZVShowMessage(ZVScreenText(kWrongPassword));
    }
    sPendingPassword = UWideString();
    // Must stay last: Load reads the picked name, folder and extension from the event's members,
    // and this may be the release that destroys it.
    load->Dereference();
}

// A file screen's list (control 4): the folder's files of the extension,
// the last one used selected (else the first).
void FillFileList(UIForm* form, const UWideString& folder, const UWideString& extension, const UWideString& last)
{
    ZVFillFileList(form, folder, extension, last);
}

} // namespace

// Rebuilds the list from scratch, then selects a line so that the load and information buttons
// have something to work on. The last used name wins, the first line is the fallback, and an empty
// folder leaves no selection. A form without the list control is left alone.
void ZVFillFileList(UIForm* form, const UWideString& folder, const UWideString& extension, const UWideString& last)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvSaveFileList) : nullptr);
    if (list == nullptr) return;
    list->DeleteAllEntries();
    ZVSaveServices& services = ZVGetSaveServices();
    if (services.listFiles)
        for (const UWideString& name : services.listFiles(folder, extension)) list->AppendLine(name);
    unsigned long line = 0;
    // FindString writes the index of the match into line, which is why line can be used for the
    // selection right after a true result.
    if (list->FindString(last, line, false)) {
        list->ChangeSelectionIndex(line, false, true);
    } else if (list->GetLineCount() != 0) {
        list->ChangeSelectionIndex(0, false, true);
    }
}

// Tells whether a line carries the ".zvs" ending itself, in any letter case. "Duel.ZVS" does;
// "Duel" does not, nor does ".zvs" alone, since more than four characters are required.
bool ZVIsSavedGameLine(const UWideString& line)
{
    const std::string name(static_cast<const char*>(line));
    if (name.size() <= 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".zvs";
}

// True when the editor is open and no game is running in it, the one state in which the file
// screens mix scenarios and saved games. A true result also guarantees that gUIManager is not
// null; callers read its mEditingTarget on the strength of that.
bool ZVEditorFileScreens()
{
    const ZVSaveServices& services = ZVGetSaveServices();
    const bool gameRunning = services.gameRunning && services.gameRunning();
    return gUIManager != nullptr && gUIManager->mInEditor && !gameRunning;
}

// Scenarios are listed without their extension and saved games with it. That ending is how
// ZVIsSavedGameLine later tells the two kinds apart and picks the right folder, so it must stay on
// the line.
void ZVFillEditorLoadList(UIForm* form, const UWideString& last)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvSaveFileList) : nullptr);
    if (list == nullptr) return;
    // This call empties the list, so it has to come before the saved games are appended.
    ZVFillFileList(form, UWideString(kzvScenariosFolder), UWideString(".scn"), last);
    ZVSaveServices& services = ZVGetSaveServices();
    if (services.listFiles)
        for (const UWideString& name : services.listFiles(UWideString(kzvSavedGamesFolder), UWideString(".zvs")))
            list->AppendLine(UWideString((std::string(static_cast<const char*>(name)) + ".zvs").c_str()));
    unsigned long line = 0;
    // Searched again because the last file may be a saved game, which was not yet listed during
    // the first search. If there is no match, the selection made by the first fill stands.
    if (list->FindString(last, line, false)) list->ChangeSelectionIndex(line, false, true);
}

// One form serves both the lobby and the game, each with its own title and buttons. The two groups
// get opposite display modes, 1 for the group in use and 0 for the other, so switching back and
// forth leaves no stray control behind.
void ZVShowLoadFormFor(UIForm* form, bool lobby)
{
    if (form == nullptr) return;
    for (unsigned long index : {kzvLoadFormGameTitle, kzvLoadFormGameLoad, kzvLoadFormGameCancel})
        if (UIControl* control = form->GetControl(index)) control->SetDisplayMode(lobby ? 0 : 1);
    for (unsigned long index :
         {kzvLoadFormLobbyLoad, kzvLoadFormLobbyCancel, kzvLoadFormLobbyTitle, kzvLoadFormLobbyInformation})
        if (UIControl* control = form->GetControl(index)) control->SetDisplayMode(lobby ? 1 : 0);
    // Outside the lobby the list is left with no double-click event, so one bound for the lobby
    // does not act in the game's load screen.
    if (!lobby) ZVBindControlTrigger(form, kzvSaveFileList, kzvTriggerDoubleClick, nullptr);
}

namespace {

// The text label on the form that ZVUIESPLEGetInfo fills with the details of the picked file.
inline constexpr unsigned long kInformationBox = 8;
// The load screen's information button while the editor is open.
inline constexpr unsigned long kEditorInfoButton = 7;
inline constexpr long kMapTypeLabel = 34001;
inline constexpr long kScenarioMapType = 30244;
// This and the next two are bases to which a value is added. Map size 2 gives string 29702, epoch
// 3 gives 30148, and difficulty 1 to 10 gives 32750 to 32759.
inline constexpr long kMapSizeNames = 29700;
inline constexpr long kEpochNames = 30145;
inline constexpr long kDifficultyNames = 32749;
inline constexpr long kComputerPlayer = 34011;
inline constexpr long kCheatsLabel = 34012;
inline constexpr long kCheatsOn = 34008;
inline constexpr long kCheatsOff = 34009;
inline constexpr long kCheatsNote = 34010;
// The game-variant entry's field naming it.
inline constexpr size_t kVariantNamePosition = 59;

// Text looks up a numbered string; Literal is for wording that comes from a file's own options,
// such as a map or player name, and has no number.
std::string Text(long id) { return static_cast<const char*>(ZVScreenText(id)); }
std::string Literal(const UWideString& text) { return static_cast<const char*>(ZVLiteralText(text)); }

// The picked line of a file screen's list and its file, or false.
bool PickedFile(UIForm* form, const UWideString& extension, UWideString& file)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvSaveFileList) : nullptr);
    unsigned long line = 0;
    // GetCurrentSelection returns 0 when a line is selected and then fills in its index; another
    // result means there is no pick. In that case file is left unchanged.
    if (list == nullptr || list->GetCurrentSelection(line) != 0) return false;
    UWideString name;
    list->GetData(name, line);
    // The editor's load screen lists saved games by their whole file name.
    if (ZVIsSavedGameLine(name)) {
        file = name;
        return true;
    }
    // Ordinary lines lack the extension, so it is added here: "Duel" with ".zvs" becomes
    // "Duel.zvs".
    file = UWideString((std::string(static_cast<const char*>(name)) + static_cast<const char*>(extension)).c_str());
    return true;
}

// False both when the reading function is not set and when it fails; callers then give up without
// showing the options.
bool ReadOptions(const UWideString& folder, const UWideString& file, ZVGameOptions& options)
{
    const ZVSaveServices& services = ZVGetSaveServices();
    return services.readGameOptions && services.readGameOptions(folder, file, options);
}

} // namespace

// Builds the text describing a file, one line per property. The marked form is for the label on
// the load screen, the unmarked one for a message box. A map type with a positive string number is
// shown by that string, otherwise by its stored text.
UWideString ZVSavedGameInformation(const ZVGameOptions& o, bool marked, bool editorSession)
{
    // Indexed by game speed 0 to 3. A table is needed because the four string numbers do not
    // follow one another.
    static const long kSpeeds[] = {30656, 31254, 30657, 31713};
    std::string out;
    // Adds one line made of label, value and ending; marked text puts the value between "/co37#"
    // and "/fd". Label 0 means no label, as used for the player names.
    auto line = [&](long label, const std::string& value, const char* end = "\n") {
        const std::string head = label != 0 ? Text(label) : std::string();
        out += marked ? head + "/co37#" + value + "/fd" + end : head + value + end;
    };
    // The message box of the editor is the short version: it leaves out the epochs and stops
    // before the cheat setting and the players.
    const bool plainEditor = !marked && editorSession;
    // The map type: a scenario or a campaign's game on the load screen has none.
    if (marked && (o.mGameKind == 1 || o.mGameKind == 3))
        line(kMapTypeLabel, Text(kScenarioMapType));
    else
        line(kMapTypeLabel, o.mMapTypeStringID > 0 ? Text(o.mMapTypeStringID) : Literal(o.mMapType));
    line(34002, Text(kMapSizeNames + o.mMapSize));
    ZVGameVariantEntry variant;
    // The sign is tested first, so a negative variant number is never turned into a huge size_t
    // index. Without an entry the line keeps its label and shows no value.
    const bool haveVariant = o.mGameVariant >= 0 && ZVGameVariant::GetEntry(static_cast<size_t>(o.mGameVariant), variant);
    line(34003, haveVariant ? Text(variant.GetInt(kVariantNamePosition)) : std::string());
    if (!plainEditor) {
        line(34004, Text(kEpochNames + o.mStartingEpoch));
        line(34005, Text(kEpochNames + o.mEndingEpoch));
    }
    // Slider 1 reads string 32750 and slider 10 string 32759. A value outside 1 to 10 would land
    // on an unrelated string, so it leaves the value empty.
    line(34006, o.mDifficultySlider >= 1 && o.mDifficultySlider <= 10 ? Text(kDifficultyNames + o.mDifficultySlider)
                                                                      : std::string());
    // The range test keeps the index inside the four entries of kSpeeds; another speed leaves the
    // value empty.
    line(34007, o.mGameSpeed >= 0 && o.mGameSpeed < 4 ? Text(kSpeeds[o.mGameSpeed]) : std::string());
    if (plainEditor) return UWideString(out.c_str());
    line(kCheatsLabel, Text(o.mCheatCodes ? kCheatsOn : kCheatsOff), "\n\n");
    out += Text(kCheatsNote) + "\n";
    // Type 0 is shown as the computer player, and types 1 and 2 by their names. Records of another
    // type add no line.
    for (const ZVPlayerOptions& record : o.mPlayerOptions) {
        if (record.mPlayerType == 0) line(0, Text(kComputerPlayer));
        else if (record.mPlayerType == 1 || record.mPlayerType == 2) line(0, Literal(record.mPlayerName));
    }
    return UWideString(out.c_str());
}

// The information button's event: it describes the picked file in a message box, and says so when
// nothing is picked. The form passed in comes first, with the one given at construction as the
// fallback.
long ZVUIESLEGetInfo::ProcessEvent(UIForm* form, UIEntity*)
{
    UWideString file;
    if (!PickedFile(form != nullptr ? form : mForm, mExtension, file)) {
        ZVShowMessage(ZVScreenText(kNothingSelected));
        return 0;
    }
    ZVGameOptions options;
    // A file ending in ".zvs" is not enough to change folder, because outside the editor each
    // picked saved game ends that way and already has the right mFolder. In the editor's mixed
    // list that ending means the file is not among the scenarios.
    const UWideString folder = ZVIsSavedGameLine(file) && ZVEditorFileScreens() ? UWideString("Saved Games\\") : mFolder;
    if (!ReadOptions(folder, file, options)) return 0;
    const bool editor = gUIManager != nullptr && gUIManager->mInEditor;
    if (gUIManager != nullptr)
        gUIManager->OpenErrorForm(ZVSavedGameInformation(options, false, editor), 1, nullptr, nullptr, true, nullptr);
    return 0;
}

// Writes the details into the form's own label instead of a box. It also runs as the selection
// changes, so having no pick is no error here and passes without a message.
long ZVUIESPLEGetInfo::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* screen = form != nullptr ? form : mForm;
    UWideString file;
    if (!PickedFile(screen, mExtension, file)) return 0;
    ZVGameOptions options;
    if (!ReadOptions(mFolder, file, options)) return 0;
    // PickedFile returns false for a null form, so screen is known to be valid by this point.
    auto* box = dynamic_cast<UITextLabel*>(screen->GetControl(kInformationBox));
    if (box == nullptr) return 0;
    box->DeleteArray();
    box->SetText(ZVSavedGameInformation(options, true, gUIManager != nullptr && gUIManager->mInEditor));
    return 0;
}

// Opens the saved-game load screen. The selection event is bound before the list is filled, so it
// is already in place when the fill selects a line.
long ZVUIESPLEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    const bool inEditor = gUIManager != nullptr && gUIManager->mInEditor;
    // A file picked shows what its header tells.
    ZVBindControlTrigger(form, kzvSaveFileList, kzvTriggerSelectionChanged,
                         new ZVUIESPLEGetInfo(".zvs", "Saved Games\\", form));
    FillFileList(form, UWideString(kzvSavedGamesFolder), UWideString(".zvs"),
                 inEditor ? gRegistrySettings.mLastScenarioFile : gRegistrySettings.mLastGameFile);
    return 0;
}

long ZVUIERRGEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    // The screen tells nothing about the recording picked.
    if (UIControl* text = form != nullptr ? form->GetControl(kzvFileInformationBox) : nullptr) text->SetDisplayMode(0);
    // Recordings lie in the same folder as saved games, and the ".zvr" extension is what separates
    // them.
    FillFileList(form, UWideString(kzvSavedGamesFolder), UWideString(".zvr"), UWideString());
    return 0;
}

// Letter case does not matter for A to Z: typing "castle" matches "CASTLE". Other characters must
// be the same byte for byte.
bool ZVPasswordMatches(const UWideString& typed, const UWideString& password)
{
    if (std::string(static_cast<const char*>(typed)) == static_cast<const char*>(password)) return true;
    return Lower(typed) == Lower(password);
}

// Works out which file to load, then either loads it at once or asks for its password first. The
// choice is stored in members and not in locals, because with a question the loading happens in a
// later call from PasswordTyped.
long ZVUIESLELoadFile::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* source = form != nullptr ? form : mForm;
    auto* list = dynamic_cast<UILBString*>(source != nullptr ? source->GetControl(kzvSaveFileList) : nullptr);
    unsigned long line = 0;
    if (list == nullptr || list->GetCurrentSelection(line) != 0) {
        ZVShowMessage(ZVScreenText(kNothingSelected));
        return 0;
    }
    list->GetData(mPicked, line);
    // A saved game's line of the editor's load screen names its file whole:
    // it loads from the saved games, with no password to ask.
    mLoadExtension = mExtension;
    mLoadFolder = mFolder;
    // A local copy, so that waiving the password for one saved game does not change the event for
    // its next use.
    bool askPassword = mAskPassword;
    if (ZVIsSavedGameLine(mPicked) && ZVEditorFileScreens()) {
        // The line already ends in ".zvs"; an empty extension keeps Load from building
        // "Duel.zvs.scn".
        mLoadExtension = UWideString();
        mLoadFolder = UWideString("Saved Games\\");
        askPassword = false;
    }
    ZVSaveServices& services = ZVGetSaveServices();
    const UWideString file(
        (std::string(static_cast<const char*>(mPicked)) + static_cast<const char*>(mLoadExtension)).c_str());
    // A file that has disappeared since the list was filled ends the request here, before a
    // password is asked.
    if (!services.fileExists || !services.fileExists(mLoadFolder, file)) return 0;
    if (askPassword && services.scenarioPassword) {
        const UWideString password = services.scenarioPassword(mLoadFolder, file);
        // An empty password means the scenario is not protected, and loading goes straight on.
        if (password.GetLength() != 0 && gUIManager != nullptr) {
            if (sPendingLoad != nullptr) sPendingLoad->Dereference();
            // The reference keeps this event alive while the box is open, even if its button lets
            // go of it. sPendingLoad owns it and PasswordTyped gives it back.
            Reference();
            sPendingLoad = this;
            sPendingPassword = password;
            gUIManager->OpenErrorFormTextInput(ZVScreenText(kPasswordQuestion), 2, PasswordTyped, true);
            return 0;
        }
    }
    Load();
    return 0;
}

// Needs mPicked, mLoadFolder and mLoadExtension as ProcessEvent left them. Afterwards it remembers
// the pick, so that the next list opens on it.
void ZVUIESLELoadFile::Load()
{
    ZVSaveServices& services = ZVGetSaveServices();
    const UWideString file(
        (std::string(static_cast<const char*>(mPicked)) + static_cast<const char*>(mLoadExtension)).c_str());
    if (services.loadGame) services.loadGame(mLoadFolder, file);
    const bool gameRunning = services.gameRunning && services.gameRunning();
    if (!gameRunning && gUIManager != nullptr && gUIManager->mInEditor) {
        // For a saved game opened in the editor the stored text includes ".zvs", which is the form
        // ZVFillEditorLoadList looks for in its list.
        gRegistrySettings.mLastScenarioFile = mPicked;
    } else {
        gRegistrySettings.mLastGameFile = mPicked;
    }
}

// Starts a new hosted session from a file, unlike ZVUIESLELoadFile, which goes through loadGame.
// Type 2 is used for saved games and type 5 for recordings.
long ZVUIESPLELoadFile::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvSaveFileList) : nullptr);
    unsigned long line = 0;
    if (list == nullptr || list->GetCurrentSelection(line) != 0) {
        ZVShowMessage(ZVScreenText(kNothingSelected));
        return 0;
    }
    UWideString picked;
    list->GetData(picked, line);
    const UWideString file((std::string(static_cast<const char*>(picked)) + static_cast<const char*>(mExtension)).c_str());
    // Checked before anything is stored, so a refused file changes neither the last game nor the
    // replay settings.
    if (!ZVCheckFileToStart(mFolder, file)) return 0;
    if (mGameType == 2) gRegistrySettings.mLastGameFile = picked;
    // A recording starts with the replay controls' start values (a restart
    // from the controls keeps what they were).
    if (mGameType == 5) ZVGetReplaySettings() = ZVReplaySettings();
    ZVStartFileGame(file, mGameType);
    return 0;
}

// The check fills why with the reason for a refusal, which is shown here; callers have only to
// stop on false. With no check function set, the file is refused.
bool ZVCheckFileToStart(const UWideString& folder, const UWideString& file)
{
    ZVSaveServices& services = ZVGetSaveServices();
    UWideString why;
    if (!services.checkFile || !services.checkFile(folder, file, why)) {
        ZVShowMessage(why);
        return false;
    }
    return true;
}

void ZVStartFileGame(const UWideString& file, int32_t gameType)
{
    {
        // The inner block ends the write lock before hostLoadedGame is called, so the hosting code
        // does not run with the options locked.
        ZVWriteHold hold(gGameOptions.GetLock());
        // The whole set is copied first and the kind and map are written over it afterwards; the
        // other way round, the copy would wipe both out.
        gGameOptions = gRegistrySettings.mGameOptions;
        gGameOptions.mGameKind = gameType;
        gGameOptions.mMapType = file;
    }
    ZVSaveServices& services = ZVGetSaveServices();
    if (services.hostLoadedGame) services.hostLoadedGame(file, gameType);
}

// Opens the save or the load screen over the game or the editor. It checks that the form exists
// before changing anything, then shows it, pauses, binds the events and fills the list last.
long ZVUIESLScreen::ProcessEvent(UIForm*, UIEntity*)
{
    ZVSaveServices& services = ZVGetSaveServices();
    // Loading is refused during a network session; saving goes ahead.
    if (!mSave && services.networkSession && services.networkSession()) return 0;
    UIManager* manager = gUIManager;
    UIForm* target = ZVGetForm(mSave ? kzvFormSaveLoad : kzvFormLoadList);
    if (manager == nullptr || target == nullptr) return 0;
    const bool inEditor = gUIManager->mInEditor;
    // The lobby's open event of the shared load form is not the in-game one.
    if (!mSave) ZVBindFormOpenEvent(target, nullptr);
    UIForm* current = manager->GetCurrentForm();
    if (!inEditor && current != nullptr && current->GetFormID() == kzvFormInGameMenu) {
        // Coming from the in-game menu, the screen takes the menu's place, so the menu is not
        // waiting underneath when the screen closes. From elsewhere it goes on top of the current
        // form.
        manager->SwapForm(target, true);
    } else {
        manager->Push(target, true);
    }
    if (services.pauseForFileScreen) services.pauseForFileScreen();
    // The load screen tells about the file picked (a scenario's on request
    // in the editor).
    if (!mSave) {
        ZVShowLoadFormFor(target, false);
        ZVBindControlTrigger(target, kzvSaveFileList, kzvTriggerSelectionChanged,
                             new ZVUIESPLEGetInfo(".zvs", "Saved Games\\", target));
        // The editor's button needs its own event, since it describes scenarios and answers in a
        // message box.
        if (inEditor)
            ZVBindControlTrigger(target, kEditorInfoButton, kzvTriggerReleased,
                                 new ZVUIESLEGetInfo(".scn", "Scenarios\\", target));
    }
    // The editor's load screen offers the scenarios and, after them, the
    // saved games (each by its whole file name): either may be edited.
    if (!mSave && ZVEditorFileScreens())
        ZVFillEditorLoadList(target, gRegistrySettings.mLastScenarioFile);
    else
        FillFileList(target, mFolder, mExtension,
                     inEditor ? gRegistrySettings.mLastScenarioFile : gRegistrySettings.mLastGameFile);
    // A flag left over from an earlier save would make the save button dead on the newly opened
    // screen.
    if (mSave) ZVSetSaveInProgress(false);
    return 0;
}

bool ZVGetSaveInProgress() { return sSaveInProgress; }
void ZVSetSaveInProgress(bool inProgress) { sSaveInProgress = inProgress; }

// Returns 0 for a usable name, else the number of the string explaining the refusal: 10015 for an
// empty name and 10049 for one that is not a plain file name. Empty is tested first to get its own
// message.
long ZVCheckSaveName(const UWideString& name)
{
    if (name.GetLength() == 0) return kEmptyNameString;
    return ZVIsPlainFileName(name) ? 0 : kBadNameString;
}

// One table shared by the whole program, created on first use. Its functions may be unset, so each
// is tested before it is called.
ZVSaveServices& ZVGetSaveServices()
{
    static ZVSaveServices services;
    return services;
}

// Checks the name, decides where the save belongs and either runs it or asks about overwriting. A
// missing name box leaves the name empty, which is then refused like an empty entry.
long ZVUIESLESaveFile::ProcessEvent(UIForm* form, UIEntity*)
{
    if (ZVGetSaveInProgress()) return 0;
    UIForm* source = form != nullptr ? form : mForm;
    UWideString name;
    if (auto* box = dynamic_cast<UIEditBox*>(source != nullptr ? source->GetControl(kzvSaveNameBox) : nullptr))
        box->GetAllText(name);
    if (const long refusal = ZVCheckSaveName(name); refusal != 0) {
        ZVShowMessage(ZVScreenText(refusal));
        return 0;
    }
    ZVSaveServices& services = ZVGetSaveServices();
    const bool inEditor = gUIManager != nullptr && gUIManager->mInEditor;
    const bool gameRunning = services.gameRunning && services.gameRunning();
    // The editor saves a saved game it works on as a saved game again.
    const bool savedGame = ZVEditorFileScreens() && gUIManager->mEditingTarget != 1;
    const UWideString extension = savedGame ? UWideString(".zvs") : mExtension;
    auto save = std::make_unique<PendingSave>();
    save->name = name;
    save->extension = extension;
    save->file = UWideString((std::string(static_cast<const char*>(name)) + static_cast<const char*>(extension)).c_str());
    // Three outcomes follow. A game outside the editor is saved everywhere under the saved-games
    // folder; a saved game being edited is queued to that same folder as ".zvs"; anything else is
    // queued to mFolder with mExtension.
    save->everywhere = gameRunning && !inEditor;
    // Saved games of a running game go to the saved-games folder.
    save->folder = save->everywhere || savedGame ? UWideString(kzvSavedGamesFolder) : mFolder;
    if (services.fileExists && services.fileExists(save->folder, save->file)) {
        // Without a manager the question cannot be put, and the existing file is left as it is
        // instead of being overwritten unasked.
        if (gUIManager != nullptr) {
            // Ownership moves to the file-level slot before the box opens, so the answer finds it
            // there; a save still waiting from an earlier question is dropped.
            sPendingSave = std::move(save);
            gUIManager->OpenErrorFormEx(ZVScreenText(kOverwriteString), 2, nullptr, OverwriteYes, OverwriteNo, nullptr,
                                        nullptr);
        }
        return 0;
    }
    RunSave(*save);
    return 0;
}

// Lets the player save again each time the form becomes active.
long ZVUIESLEActivateForm::ProcessEvent(UIForm*, UIEntity*)
{
    ZVSetSaveInProgress(false);
    return 0;
}

// Posts the closing of the form to the interface instead of popping it inside its own button's
// event.
long ZVUIESLECancelSave::ProcessEvent(UIForm*, UIEntity*)
{
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

namespace {

inline constexpr long kDeleteQuestion = 10013;

// The delete waiting for the question's answer: the list and the file.
struct PendingDelete {
    UIForm* form = nullptr;
    UWideString folder;
    // Kept without the extension, because it serves twice: joined with the extension as the file
    // to delete, and alone as the text to find in the list.
    UWideString name;
    UWideString extension;
    // The list control to update; ZVUIESLEDeleteFile passes its own mList, since not every screen
    // need use the same control.
    unsigned long list = kzvSaveFileList;
};
std::unique_ptr<PendingDelete> sPendingDelete;

// Deletes the file first and touches the list only if that worked, so a file that could not be
// deleted stays visible.
void DeleteYes(void*)
{
    std::unique_ptr<PendingDelete> pending = std::move(sPendingDelete);
    if (!pending) return;
    ZVSaveServices& services = ZVGetSaveServices();
    const UWideString file(
        (std::string(static_cast<const char*>(pending->name)) + static_cast<const char*>(pending->extension)).c_str());
    if (!services.deleteFile || !services.deleteFile(pending->folder, file)) return;
    // The line goes when the form still lists that name.
    auto* list = dynamic_cast<UILBString*>(pending->form != nullptr ? pending->form->GetControl(pending->list) : nullptr);
    unsigned long line = 0;
    // The line is looked up again by name, since its index may have changed while the question was
    // open.
    if (list != nullptr && list->FindString(pending->name, line, false)) {
        list->DeleteLine(line);
        // The selection stays at the same index, or moves to the new last line. With five lines,
        // deleting index 4 leaves four and selects min(4, 3) = 3; deleting index 1 keeps 1, now
        // the following file. The count is tested first because 0 - 1 would wrap round in unsigned
        // arithmetic.
        if (list->GetLineCount() != 0) list->ChangeSelectionIndex(std::min(line, list->GetLineCount() - 1), false, true);
    }
}

void DeleteNo(void*) { sPendingDelete.reset(); }

} // namespace

// Puts the picked line's name into the name box, ready to be saved over or altered. With nothing
// picked, what the player typed stays.
long ZVUIESLDisplayNewFile::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvSaveFileList) : nullptr);
    auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvSaveNameBox) : nullptr);
    unsigned long line = 0;
    if (list == nullptr || box == nullptr || list->GetCurrentSelection(line) != 0) return 0;
    UWideString name;
    list->GetData(name, line);
    box->SetText(name);
    return 0;
}

// Finds out which file the picked line stands for and asks before deleting it; DeleteYes does the
// work. The lines below must pick folder and extension by the same rules as loading and saving, or
// the question would end up deleting a different file.
long ZVUIESLEDeleteFile::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(mList) : nullptr);
    unsigned long line = 0;
    if (list == nullptr || list->GetCurrentSelection(line) != 0) {
        ZVShowMessage(ZVScreenText(kNothingSelected));
        return 0;
    }
    UWideString name;
    list->GetData(name, line);
    // In the editor a saved game's line names its file whole, and the save
    // screen of a saved game lists saved games.
    UWideString extension = mExtension, folder = mFolder;
    // Only an event made for scenarios needs redirecting; one made for ".zvs" or ".zvr" already
    // has the right folder.
    if (ZVEditorFileScreens() && std::string(static_cast<const char*>(mExtension)) == ".scn") {
        if (ZVIsSavedGameLine(name)) {
            extension = UWideString();
            folder = UWideString("Saved Games\\");
        } else if (gUIManager->mEditingTarget != 1 && form->GetFormID() == kzvFormSaveLoad) {
            // Here the lines are saved games listed without their extension, so it has to be
            // supplied, unlike in the load screen's case above.
            extension = UWideString(".zvs");
            folder = UWideString("Saved Games\\");
        }
    }
    const std::string file = std::string(static_cast<const char*>(name)) + static_cast<const char*>(extension);
    // The name must be a plain file name, so that a line cannot lead the deletion out of its
    // folder.
    if (!ZVIsPlainFileName(file.c_str()) || gUIManager == nullptr) return 0;
    // The values are matched to the fields by position, so this order has to follow the order in
    // PendingDelete.
    sPendingDelete = std::make_unique<PendingDelete>(PendingDelete{form, folder, name, extension, mList});
    gUIManager->OpenErrorFormEx(ZVScreenText(kDeleteQuestion), 2, nullptr, DeleteYes, DeleteNo, nullptr, nullptr);
    return 0;
}

// Enters one factory per form event or control number. The factories look at the editor and game
// state when they are called and not while being registered, so an event reflects the state at the
// time it is made.
void ZVEnterSaveLoadRows()
{
    // The saved-game load screen fills its list as it opens.
    ZVEnterFormEvent(kzvSavedGameLoadOpenEvent, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIESPLEOpen; });
    // The save buttons: scenarios while the editor runs, saved games else;
    // the form is the in-game form during a game, else the editor's.
    for (uint32_t id : {14u, 18u, 19u}) {
        // The form passed to the event is a fallback for reading the name box when ProcessEvent is
        // called without a form.
        ZVEnterControlEvent(ZVUIEventTable::SaveAndLoad, id, [](UIForm*, unsigned long) -> UIEvent* {
            const bool inEditor = gUIManager != nullptr && gUIManager->mInEditor;
            const bool gameRunning = ZVGetSaveServices().gameRunning && ZVGetSaveServices().gameRunning();
            UIForm* form = gUIManager == nullptr ? nullptr
                           : gameRunning          ? gUIManager->mInGameForm
                                                  : gUIManager->mEditorForm;
            if (inEditor) return new ZVUIESLESaveFile(".scn", "data\\Scenarios\\", form);
            return new ZVUIESLESaveFile(".zvs", "", form);
        });
    }
    // The load buttons: scenarios with their password outside a game in the
    // editor, saved games else.
    for (uint32_t id : {13u, 17u}) {
        ZVEnterControlEvent(ZVUIEventTable::SaveAndLoad, id, [](UIForm*, unsigned long) -> UIEvent* {
            const bool inEditor = gUIManager != nullptr && gUIManager->mInEditor;
            const bool gameRunning = ZVGetSaveServices().gameRunning && ZVGetSaveServices().gameRunning();
            // Both conditions count: with a game running inside the editor, the button loads saved
            // games and asks no password. inEditor being true also means gUIManager can be read.
            if (inEditor && !gameRunning)
                return new ZVUIESLELoadFile(".scn", "Scenarios\\", gUIManager->mEditorForm, true);
            return new ZVUIESLELoadFile(".zvs", "Saved Games\\", gUIManager != nullptr ? gUIManager->mInGameForm : nullptr,
                                        false);
        });
    }
    // The 2 is the game type; it makes the event remember the file as the last game.
    for (uint32_t id : {41u, 42u})
        ZVEnterControlEvent(ZVUIEventTable::SavedGameLoad, id, [](UIForm*, unsigned long) -> UIEvent* {
            return new ZVUIESPLELoadFile(".zvs", "Saved Games\\", 2);
        });
    // The information of the file picked: the saved-game load screen's, and
    // the save and load screens' (none while the editor runs its game and no
    // game runs).
    ZVEnterControlEvent(ZVUIEventTable::SavedGameLoad, 258, [](UIForm* form, unsigned long) -> UIEvent* {
        return new ZVUIESPLEGetInfo(".zvs", "Saved Games\\", form);
    });
    ZVEnterControlEvent(ZVUIEventTable::SaveAndLoad, 259, [](UIForm* form, unsigned long) -> UIEvent* {
        const bool inEditor = gUIManager != nullptr && gUIManager->mInEditor;
        const bool gameRunning = ZVGetSaveServices().gameRunning && ZVGetSaveServices().gameRunning();
        // Returning null leaves the control without an event in this state; ZVUIESLScreen binds
        // the editor's own scenario information to its button.
        if (inEditor && !gameRunning) return nullptr;
        return new ZVUIESPLEGetInfo(".zvs", "Saved Games\\", form);
    });
    // Type 5 makes ZVUIESPLELoadFile reset the replay settings before the recording starts.
    for (uint32_t id : {253u, 254u})
        ZVEnterControlEvent(ZVUIEventTable::RecordedGameLoad, id, [](UIForm*, unsigned long) -> UIEvent* {
            return new ZVUIESPLELoadFile(".zvr", "Saved Games\\", 5);
        });
    // The delete buttons: the save and load screens' files (scenarios in
    // the editor), the saved-game load screen's and the replay screen's.
    for (uint32_t id : {11u, 12u})
        ZVEnterControlEvent(ZVUIEventTable::SaveAndLoad, id, [](UIForm*, unsigned long) -> UIEvent* {
            const bool inEditor = gUIManager != nullptr && gUIManager->mInEditor;
            const bool gameRunning = ZVGetSaveServices().gameRunning && ZVGetSaveServices().gameRunning();
            // A scenario event is right even though the list also holds saved games:
            // ZVUIESLEDeleteFile redirects those lines itself.
            if (inEditor && !gameRunning) return new ZVUIESLEDeleteFile(".scn", "Scenarios\\");
            return new ZVUIESLEDeleteFile(".zvs", "Saved Games\\");
        });
    ZVEnterControlEvent(ZVUIEventTable::SavedGameLoad, 44, [](UIForm*, unsigned long) -> UIEvent* {
        return new ZVUIESLEDeleteFile(".zvs", "Saved Games\\");
    });
    ZVEnterControlEvent(ZVUIEventTable::RecordedGameLoad, 256, [](UIForm*, unsigned long) -> UIEvent* {
        return new ZVUIESLEDeleteFile(".zvr", "Saved Games\\");
    });
    // The cancel buttons of the two screens pop them.
    ZVEnterControlEvent(ZVUIEventTable::SavedGameLoad, 43, [](UIForm*, unsigned long) -> UIEvent* {
        return new ZVUIEFunction([](UIForm* form, UIEntity*) -> long {
            if (form != nullptr && form->GetManager() != nullptr) form->GetManager()->Pop(true);
            return 0;
        });
    });
    ZVEnterControlEvent(ZVUIEventTable::RecordedGameLoad, 255, [](UIForm*, unsigned long) -> UIEvent* {
        return new ZVUIEFunction([](UIForm* form, UIEntity*) -> long {
            if (form != nullptr && form->GetManager() != nullptr) form->GetManager()->Pop(true);
            return 0;
        });
    });
    ZVEnterControlEvent(ZVUIEventTable::SaveAndLoad, 16,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIESLECancelSave; });
    ZVEnterControlEvent(ZVUIEventTable::SaveAndLoad, 20,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIESLDisplayNewFile; });
    // The load screen's cancel: back to the game (or the editor).
    ZVEnterControlEvent(ZVUIEventTable::SaveAndLoad, 15, [](UIForm*, unsigned long) -> UIEvent* {
        // Names the form to return to, chosen when the button is pressed, so a game started or
        // ended since the event was made is taken into account.
        return new ZVUIEFunction([](UIForm*, UIEntity*) -> long {
            const bool gameRunning = ZVGetSaveServices().gameRunning && ZVGetSaveServices().gameRunning();
            UIForm* back = gUIManager == nullptr ? nullptr
                           : gameRunning          ? gUIManager->mInGameForm
                                                  : gUIManager->mEditorForm;
            if (gUserInterface != nullptr) gUserInterface->PostPopForm(back, true);
            return 0;
        });
    });
    // The replay screen fills its list of recordings as it opens.
    ZVEnterFormEvent(kzvReplayScreenOpenEvent, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIERRGEOpen; });
}
