/*
 * Lets the player pick a scenario, shows its briefing (picture, movie, narration and text pages)
 * and starts it, and reopens the same briefing during a game. The load button reads the picked
 * file and fills a briefing manager attached to the briefing form, then posts the start event,
 * which fills the global game options and has the game hosted. Opening the briefing posts a chain
 * of events: movie, then narration, then the first text page, each posted by the one before it.
 * Two flags on the manager, one for viewing during a game and one for restarting in place, change
 * which of these steps run and where the back button leads; closing the form clears both. Outside
 * work goes through optional service functions, and the last function enters the events under
 * their control and form numbers.
 */
#include "halvenmoor/screens/ZVUIScenarioLoad.h"

#include <algorithm>
#include <cctype>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVUIBMapBackground.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The form that cancel on the load screen swaps to. While it is null, cancel pops the load screen
// instead.
UIForm* sReturnForm = nullptr;
// Handle of the narration now playing, or -1 for none. It is kept outside the events because each
// event is a separate object, and the one that stops the sound is not the one that started it.
long sNarration = -1;

inline constexpr long kUnreadable = 7153;
inline constexpr long kPasswordProtected = 10070;
inline constexpr long kBriefingTitle = 7075;
inline constexpr long kHistoryTitle = 7076;
inline constexpr long kHintsTitle = 7077;
// Folder that picture names are searched in and stored with. The list and the delete button use
// the next constant, which names the folder with "data\" in front.
inline constexpr const char* kScenarioFolder = "Scenarios\\";
inline constexpr const char* kScenarioListFolder = "data\\Scenarios\\";

// Cuts at the last dot, so "Hill.v2.scn" gives "Hill.v2", and a name without a dot comes back
// whole. Pass a name without its folder, since a dot in a folder name would be cut at too.
std::string WithoutExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// letters outside ASCII can have in a plain char.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A media file the texts name, through the data search path: its path, or
// (relative) its name in the data search path.
std::string FindMedia(const UWideString& name, const char* folder, std::initializer_list<const char*> extensions,
                      bool relative = false)
{
    // The extensions are tried in the order given and the first file found wins. An empty name, an
    // unset search service or a name that is not a plain file name gives an empty string, which
    // the rest of the code reads as "no such media". With name "Hill", folder "Scenarios\" and
    // ".jpg" found, the relative form returns "Scenarios\Hill.jpg" rather than the path the search
    // reported.
    const auto& services = ZVGetScenarioServices();
    if (name.GetLength() == 0 || !services.findFile) return {};
    for (const char* extension : extensions) {
        const std::string file = std::string(static_cast<const char*>(name)) + extension;
        if (!ZVIsPlainFileName(file.c_str())) return {};
        std::string found = services.findFile(std::string(folder) + file);
        if (!found.empty()) return relative ? std::string(folder) + file : found;
    }
    return {};
}

// Queues an event and gives up the caller's reference to it, so callers pass a freshly made event
// and must not touch it afterwards. Without a user interface the event is simply released.
void Post(UIEvent* event)
{
    if (gUserInterface != nullptr) gUserInterface->PostExecuteAction(event, nullptr);
    event->Dereference();
}

// Handlers may run without a form, so those that change the briefing fall back to the catalogue's
// briefing form.
UIForm* BriefingForm(UIForm* form) { return form != nullptr ? form : ZVGetForm(kzvFormBriefing); }

void Show(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* control = form != nullptr ? form->GetControl(index) : nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

void ShowBackground(UIForm* form, unsigned long id, bool shown)
{
    if (UIBackground* background = form != nullptr ? form->GetBackgroundByID(id) : nullptr)
        background->SetVisibility(shown);
}

// Does nothing when no picture is up. The picture is unloaded while the form still holds it, then
// taken off the form.
void RemovePicture(UIForm* form)
{
    UIBackground* picture = form != nullptr ? form->GetBackgroundByID(kzvBriefingPictureBackground) : nullptr;
    if (picture == nullptr) return;
    picture->UnloadBackground();
    form->RemoveBackground(picture);
}

void StopNarration()
{
    // The check makes repeated calls harmless, and the handle is forgotten even when no stop
    // service is set.
    if (sNarration == -1) return;
    if (ZVGetScenarioServices().stopNarration) ZVGetScenarioServices().stopNarration(sNarration);
    sNarration = -1;
}

} // namespace

void ZVSetScenarioLoadReturnForm(UIForm* form) { sReturnForm = form; }
UIForm* ZVGetScenarioLoadReturnForm() { return sReturnForm; }
long ZVGetBriefingNarration() { return sNarration; }

// Assigning a fresh object puts every field back to its default, including fields added later.
void ZVUISCIFormManager::Reset() { *this = ZVUISCIFormManager(); }

UWideString ZVUISCIFormManager::GetText(ZVScenarioText which) const
{
    // A text the scenario lacks comes back as an empty string, so callers need only test the
    // length.
    const UWideString* text = mMediaStrings.GetText(uint32_t(which));
    return text != nullptr ? *text : UWideString();
}

bool ZVUISCIFormManager::HasBriefingMedia() const
{
    // Counts the three texts and the media files that were actually found. A movie that is named
    // but missing on disk does not count, because its path stayed empty in SetMedia.
    for (ZVScenarioText text : {kzvScenarioInstructions, kzvScenarioHints, kzvScenarioHistory})
        if (GetText(text).GetLength() != 0) return true;
    return !mPictureFile.empty() || !mMovieFile.empty() || !mSoundFile.empty();
}

void ZVUISCIFormManager::SetMedia(const ZVSMMediaStrings& media)
{
    // The strings must be stored first, since GetText reads them for the searches below. All three
    // paths are assigned each time, so media missing from this scenario clears what an earlier one
    // left.
    mMediaStrings = media;
    // The picture background finds its picture through the data search path.
    mPictureFile = FindMedia(GetText(kzvScenarioPicture), kScenarioFolder, {".jpg", ".tga"}, true);
    mMovieFile = FindMedia(GetText(kzvScenarioMovie), "Movies\\", {".bik"});
    mSoundFile = FindMedia(GetText(kzvScenarioNarration), "Sounds\\", {".mp3"});
}

ZVUISCIFormManager* ZVGetScenarioBriefingManager()
{
    // The manager is created on first use and lives on the briefing form, so its contents outlast
    // a single screen. A form manager of another type is replaced. The result is null when the
    // briefing form does not exist, and callers test for that.
    UIForm* form = ZVGetForm(kzvFormBriefing);
    if (form == nullptr) return nullptr;
    auto* manager = dynamic_cast<ZVUISCIFormManager*>(form->GetFormManager());
    if (manager == nullptr) {
        manager = new ZVUISCIFormManager;
        form->SetFormManager(manager);
    }
    return manager;
}

ZVScenarioServices& ZVGetScenarioServices()
{
    // One shared set that the program fills in through the returned reference. Callers test each
    // function before calling it, so an unset one skips its step.
    static ZVScenarioServices services;
    return services;
}

// ---- the scenario load screen ------------------------------------------------

long ZVUIESCLEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvScenarioList) : nullptr);
    if (list == nullptr) return 0;
    // Lines from an earlier opening would otherwise stay and show twice.
    list->DeleteAllEntries();
    ZVSaveServices& services = ZVGetSaveServices();
    if (services.listFiles)
        for (const UWideString& name : services.listFiles(UWideString(kScenarioListFolder), UWideString(kzvScenarioExtension)))
            list->AppendLine(name);
    unsigned long line = 0;
    // The last scenario used is selected when it is still listed, otherwise the first line. An
    // empty list is left without a selection, and the load button then does nothing.
    if (list->FindString(gRegistrySettings.mLastScenarioFile, line, false)) {
        list->ChangeSelectionIndex(line, false, true);
    } else if (list->GetLineCount() != 0) {
        list->ChangeSelectionIndex(0, false, true);
    }
    return 0;
}

long ZVUIESCLELoadFile::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvScenarioList) : nullptr);
    unsigned long line = 0;
    // A nonzero result means no line is selected.
    if (list == nullptr || list->GetCurrentSelection(line) != 0) return 0;
    UWideString picked;
    list->GetData(picked, line);
    const UWideString file((std::string(static_cast<const char*>(picked)) + kzvScenarioExtension).c_str());
    ZVGameOptions options;
    ZVSMMediaStrings media;
    std::string path;
    const auto& services = ZVGetScenarioServices();
    // Zero means the file was read; any other value is the number of the string to show. Starting
    // from kUnreadable gives a refused name or an unset reader the same message as an unreadable
    // file.
    long read = kUnreadable;
    if (ZVIsPlainFileName(file) && services.readScenario) read = services.readScenario(file, options, media, path);
    if (read != 0) {
        ZVShowMessage(ZVScreenText(read));
        return 0;
    }
    // A scenario with a password is refused outright, without asking for it. This comes before the
    // game options and the briefing are touched, so a refusal leaves both as they were.
    if (options.mCampaignPassword.GetLength() != 0) {
        ZVShowMessage(ZVScreenText(kPasswordProtected));
        return 0;
    }
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mGameKind = 1;
    }
    // The start event reads the manager when it runs, so it must be filled before the post below.
    // The campaign flag is cleared because the manager may still hold a campaign's game.
    if (ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager()) {
        briefing->SetMedia(media);
        briefing->mScenarioFile = path.empty() ? std::string(static_cast<const char*>(file)) : path;
        briefing->mCampaignGame = false;
    }
    gRegistrySettings.mLastScenarioFile = picked;
    Post(new ZVUIESIEStart);
    return 0;
}

long ZVUIESCLECancel::ProcessEvent(UIForm*, UIEntity*)
{
    if (gUserInterface != nullptr) {
        if (UIForm* back = ZVGetScenarioLoadReturnForm()) {
            gUserInterface->PostSwapForm(back, true);
        } else {
            gUserInterface->PostPopForm(nullptr, true);
        }
    }
    // A restart flag left set would make the next start load the scenario in place instead of
    // hosting a new game.
    if (ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager()) briefing->mRestartInPlace = false;
    return 0;
}

// ---- the briefing ------------------------------------------------------------------

long ZVUIESIEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    sNarration = -1;
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (form == nullptr || briefing == nullptr) return 0;
    // The picture behind the controls; the same picture stays.
    const bool hasPicture = !briefing->mPictureFile.empty();
    if (hasPicture) {
        std::string name = Lower(briefing->mPictureFile);
        // SetMedia stores the picture with its folder already in front; the prefix covers a path
        // set without it. Both sides are compared in lower case, so "Scenarios\Hill.JPG" and
        // "scenarios\hill.jpg" count as the same picture and it is not loaded again.
        if (name.find(Lower(kScenarioFolder)) == std::string::npos) name = kScenarioFolder + name;
        auto* old = form->GetBackgroundByID(kzvBriefingPictureBackground);
        auto* full = dynamic_cast<UIBFull*>(old);
        if (full == nullptr || Lower(static_cast<const char*>(full->GetTextureFileName())) != name) {
            RemovePicture(form);
            auto* picture = new ZVUIBMapBackground(kzvBriefingPictureBackground, UWideString(name.c_str()),
                                                   UILayoutUtility(), form, 0, true);
            form->AddBackground(picture);
            picture->LoadBackground();
        }
    }
    ShowBackground(form, kzvBriefingCover, false);
    // The map button uncovers the picture, so it needs one. The movie button also serves a
    // scenario with only narration, which it plays again. The start button is hidden during a game
    // because the scenario is already running.
    Show(form, kzvBriefingMapButton, hasPicture);
    Show(form, kzvBriefingMovieButton, !briefing->mMovieFile.empty() || !briefing->mSoundFile.empty());
    Show(form, kzvBriefingStartButton, !briefing->mViewedDuringGame);
    if (!briefing->HasBriefingMedia()) {
        // Nothing to show: the scenario starts at the next update.
        if (UIManager* manager = form->GetManager()) {
            auto* start = new ZVUIESIEStart;
            manager->AddEventToTrigger(start, form, nullptr);
            start->Dereference();
        }
        return 0;
    }
    // A first showing goes through the movie and narration. During a game or on a restart the text
    // page comes up at once, and during a game it is scrolled to its end.
    if (!briefing->mViewedDuringGame && !briefing->mRestartInPlace) {
        Post(new ZVUIESIEMovie);
    } else {
        if (briefing->mViewedDuringGame) briefing->mScrollToEnd = true;
        Post(new ZVUIESIEBriefing);
    }
    return 0;
}

long ZVUIESIEMovie::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (briefing == nullptr) return 0;
    // Without a movie this step falls straight through to the narration, so the same event serves
    // both.
    if (!briefing->mMovieFile.empty()) {
        // The narration would talk over the movie; it starts again after it.
        StopNarration();
        const ZVScenarioServices& services = ZVGetScenarioServices();
        if (services.playMovie) services.playMovie(briefing->mMovieFile);
    }
    // Whether the movie played, was skipped or could not be played, the
    // briefing's buttons come on and its first page shows: nothing else
    // would ever enable them.
    Post(new ZVUIESIESoundOver);
    return 0;
}

long ZVUIESIESoundOver::ProcessEvent(UIForm* form, UIEntity*)
{
    // Pressing the movie button again would otherwise overwrite the handle of a narration still
    // playing, and nothing could stop that one any more.
    StopNarration();
    UIForm* briefingForm = BriefingForm(form);
    if (UIEntityGroup* group = briefingForm != nullptr ? briefingForm->GetEntityGroup(0) : nullptr) group->Enable();
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (briefing != nullptr && !briefing->mSoundFile.empty() && ZVGetScenarioServices().playNarration)
        sNarration = ZVGetScenarioServices().playNarration(briefing->mSoundFile);
    Post(new ZVUIESIEBriefing);
    return 0;
}

long ZVUIESIEPage::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* briefingForm = BriefingForm(form);
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (briefingForm == nullptr || briefing == nullptr) return 0;
    // One handler serves all the text pages: hints and history have their own titles, and any
    // other text gets the briefing title.
    const long title = mText == kzvScenarioHints ? kHintsTitle : mText == kzvScenarioHistory ? kHistoryTitle : kBriefingTitle;
    if (auto* label = dynamic_cast<UITextLabel*>(briefingForm->GetControl(kzvBriefingTitle))) {
        label->SetText(ZVScreenText(title));
        label->SetDisplayMode(1);
    }
    ShowBackground(briefingForm, kzvBriefingTextPanel, true);
    auto* box = dynamic_cast<UITextLabel*>(briefingForm->GetControl(kzvBriefingTextBox));
    if (box == nullptr) return 0;
    box->SetText(UWideString());
    box->SetText(briefing->GetText(mText));
    if (mText == kzvScenarioInstructions) {
        briefingForm->SetTabStop(kzvBriefingTextBox);
        if (briefing->mScrollToEnd && box->GetLineCount() != 0) {
            box->SetStartingDisplayLine(box->GetLineCount() - 1);
            briefing->mScrollToEnd = false;
        }
    }
    return 0;
}

long ZVUIESIEMap::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* briefingForm = BriefingForm(form);
    Show(briefingForm, kzvBriefingTitle, false);
    // The box is emptied rather than hidden, so a page event needs only to set its text again.
    if (auto* box = dynamic_cast<UITextLabel*>(briefingForm != nullptr ? briefingForm->GetControl(kzvBriefingTextBox) : nullptr))
        box->SetText(UWideString());
    ShowBackground(briefingForm, kzvBriefingTextPanel, false);
    return 0;
}

long ZVUIESIEBack::ProcessEvent(UIForm* form, UIEntity*)
{
    Show(BriefingForm(form), kzvBriefingTitle, false);
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (gUserInterface == nullptr || briefing == nullptr) return 0;
    // The order matters, since the campaign flag may be set along with one of the first two.
    // Viewing during a game pops back to what lay below, a restart returns to the in-game form, a
    // campaign pops to the form beneath, and a single scenario goes back to the load screen.
    if (briefing->mViewedDuringGame) {
        gUserInterface->PostPopForm(nullptr, true);
    } else if (briefing->mRestartInPlace) {
        if (gUIManager != nullptr && gUIManager->mInGameForm != nullptr) gUserInterface->PostSwapForm(gUIManager->mInGameForm, true);
    } else if (briefing->mCampaignGame) {
        gUserInterface->PostPopForm(nullptr, true);
    } else if (UIForm* load = ZVGetForm(kzvFormScenarioLoad)) {
        gUserInterface->PostSwapForm(load, true);
    }
    return 0;
}

long ZVUIESIEClose::ProcessEvent(UIForm* form, UIEntity*)
{
    // The briefing was read: the in-game form's notice stops.
    if (auto* inGame = dynamic_cast<ZVUIFMainGame*>(gUIManager != nullptr ? gUIManager->mInGameForm : nullptr))
        inGame->SetBriefingBlink(false);
    // Only the two mode flags are cleared here. The scenario file and campaign fields stay, so a
    // start event can still use them.
    if (ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager()) {
        briefing->mViewedDuringGame = false;
        briefing->mRestartInPlace = false;
    }
    StopNarration();
    // Opening the briefing again builds the picture anew from the manager's path.
    RemovePicture(BriefingForm(form));
    return 0;
}

long ZVUIESIEStart::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (briefing == nullptr || briefing->mScenarioFile.empty()) return 0;
    const ZVScenarioServices& services = ZVGetScenarioServices();
    // A restart reuses the running game's options, so nothing below may run for it. The flag is
    // good for one load.
    if (briefing->mRestartInPlace) {
        if (services.loadInPlace) services.loadInPlace(briefing->mScenarioFile);
        briefing->mRestartInPlace = false;
        return 0;
    }
    if (briefing->mViewedDuringGame) return 0;
    // Works on a copy, as the manager keeps the full path for a later restart.
    // "data\Scenarios\Hill.scn" becomes "Hill.scn", and either kind of slash ends the folder part.
    std::string name = briefing->mScenarioFile;
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        // This replaces every option with the player's settings, so it must come before the
        // assignments below, which would otherwise be lost.
        gGameOptions = gRegistrySettings.mGameOptions;
        gGameOptions.mGameKind = 1;
        gGameOptions.SetMapType(UWideString(name.c_str()));
        gGameOptions.mMultiplayer = false;
        if (briefing->mCampaignGame) {
            // A campaign's scenario, found in the campaign's archive.
            gGameOptions.mGameKind = 4;
            gGameOptions.mCampaignName = briefing->mCampaignName;
            gGameOptions.mCampaignScenarioName = briefing->mCampaignScenarioName;
            // Scenario numbers start at 1 here: 0 is raised to 1, while 3 stays 3.
            gGameOptions.mCampaignScenarioNumber = std::max(briefing->mCampaignScenarioNumber, 1);
            gGameOptions.mCampaignScenarioFile = UWideString(name.c_str());
            gGameOptions.mDifficultyLevel = briefing->mCampaignDifficulty;
        }
    }
    if (briefing->mCampaignGame) {
        // The scenario lies in the campaign's archive, which the game
        // before this one may have taken off the data path.
        ZVMountCampaignArchive(briefing->mCampaignName);
        if (services.hostScenario) services.hostScenario();
        return 0;
    }
    // Stored without the extension because the load screen looks for it among lines that have
    // none. A campaign's scenario returns before this and leaves the remembered name alone.
    gRegistrySettings.mLastScenarioFile = UWideString(WithoutExtension(name).c_str());
    if (services.hostScenario) services.hostScenario();
    return 0;
}

// ---- the briefing during a game --------------------------------------------------------

bool ZVUIOpenScenarioBriefing()
{
    const ZVScenarioServices& services = ZVGetScenarioServices();
    // An unset service counts as no running session. The function returns false when nothing can
    // be shown: no session, no form or no briefing media.
    if (!services.sessionStarted || !services.sessionStarted()) return false;
    UIForm* form = ZVGetForm(kzvFormBriefing);
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (form == nullptr || briefing == nullptr) return false;
    ZVSMMediaStrings media;
    {
        // The lock is held just long enough to copy the strings, so the file searches in SetMedia
        // run without it. With no scenario loaded the strings stay empty and the media test below
        // ends the call.
        ZVReadHold hold(gWorld.GetLock());
        if (const ZVScenarioManager* scenario = gWorld.GetScenarioManager()) media = scenario->mMediaStrings;
    }
    briefing->SetMedia(media);
    if (!briefing->HasBriefingMedia()) return false;
    // Must be set before the form is posted, because the open event reads it to skip the movie and
    // hide the start button.
    briefing->mViewedDuringGame = true;
    if (services.pauseForDialog) services.pauseForDialog();
    if (gUserInterface == nullptr) return true;
    UIForm* current = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    // Opened from the in-game menu, the briefing takes the menu's place, so going back does not
    // land on the menu. From elsewhere it goes on top of the current form.
    if (current != nullptr && current->GetFormID() == kzvFormInGameMenu)
        gUserInterface->PostSwapForm(form, true);
    else
        gUserInterface->PostPushForm(form, true);
    gUserInterface->PostSetGamePaused(true);
    return true;
}

long ZVUIEMGDisplayScenarioIntro::ProcessEvent(UIForm*, UIEntity*)
{
    // The result is dropped: when there is nothing to show, the press has no effect.
    ZVUIOpenScenarioBriefing();
    return 0;
}

long ZVUIEMGOEGameBriefing::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUIOpenScenarioBriefing();
    return 0;
}

namespace {

// Enters a factory that makes a new event of the given type on each call, so the type must have a
// default constructor.
template <class Event>
void EnterIntro(uint32_t id)
{
    ZVEnterControlEvent(ZVUIEventTable::ScenarioIntro, id, [](UIForm*, unsigned long) -> UIEvent* { return new Event; });
}

} // namespace

void ZVEnterScenarioRows()
{
    // These rows are what connects the events above to the screens; an event without a row here is
    // not created through these tables by this function.
    ZVEnterFormEvent(kzvScenarioLoadOpenEvent, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIESCLEOpen; });
    ZVEnterFormEvent(kzvBriefingOpenEvent, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIESIEOpen; });
    ZVEnterFormEvent(kzvBriefingCloseEvent, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIESIEClose; });
    for (uint32_t id : {101u, 102u})
        ZVEnterControlEvent(ZVUIEventTable::ScenarioLoad, id, [](UIForm*, unsigned long) -> UIEvent* {
            return new ZVUIESCLELoadFile;
        });
    ZVEnterControlEvent(ZVUIEventTable::ScenarioLoad, 103,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIESCLECancel; });
    ZVEnterControlEvent(ZVUIEventTable::ScenarioLoad, 104, [](UIForm*, unsigned long) -> UIEvent* {
        // The list must be named because the delete event otherwise looks at control 4. The folder
        // is the one the open event lists, so the file deleted is the one shown.
        return new ZVUIESLEDeleteFile(UWideString(kzvScenarioExtension), UWideString(kScenarioListFolder), kzvScenarioList);
    });
    EnterIntro<ZVUIESIEBack>(94);
    EnterIntro<ZVUIESIEBriefing>(95);
    EnterIntro<ZVUIESIEHints>(96);
    EnterIntro<ZVUIESIEHistory>(97);
    EnterIntro<ZVUIESIEMap>(98);
    EnterIntro<ZVUIESIEMovie>(99);
    EnterIntro<ZVUIESIEStart>(100);
    for (uint32_t id : {122u, 212u})
        ZVEnterControlEvent(ZVUIEventTable::InGameCommands, id,
                            [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEMGDisplayScenarioIntro; });
    // Each button has a pair of numbers, the even one for the mouse entering and the next odd one
    // for it leaving. The loop runs from 124 and 125 to 136 and 137, seven pairs.
    for (uint32_t id = 124; id <= 137; id += 2) {
        EnterIntro<ZVUISIEMouseOverButton>(id);
        EnterIntro<ZVUISIEMouseOutButton>(id + 1);
    }
}
