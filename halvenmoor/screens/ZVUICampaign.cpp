/*
 * Lets the player pick a campaign and one of its scenarios, and hands that scenario to the
 * briefing form as a campaign game. A button or the custom chooser records the choice in the
 * manager attached to the selection form and then posts that form; its open event reads the choice
 * back, so the state must be set before the form is posted. The handlers keep no opened campaign
 * between events: they reopen the archive by name through a shared table of service functions. Two
 * file-level flags stop a refusal from repeating when its message closes. After a won scenario,
 * the same helpers find the next one, mount the archive again and prepare its briefing.
 */
#include "halvenmoor/screens/ZVUICampaign.h"

#include <algorithm>
#include <string>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVUIBMapBackground.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/screens/ZVLobbyLists.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/screens/ZVUISinglePlayer.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Stands in for a description that is empty or whose campaign could not be opened.
constexpr long kNoTextString = 7124;
constexpr long kCompletedMark = 31807;
constexpr long kNoCustomCampaigns = 7175;
// The built-in campaigns' archive checksums, in the order of their names.
constexpr long kExpectedChecksums = 50;
// The position in this array is the difficulty level: the list is filled in this order and the
// selected line, 0 to 2, is stored as the level.
constexpr long kDifficultyNames[3] = {30269, 30248, 30270};
// Kept in lower case and four characters long: the chooser lowers a file's last four characters
// before comparing, and cuts off exactly four to get the name.
constexpr const char* kCampaignExtension = ".vkd";

// A form's open event runs again whenever the form shows again, as when a
// message over it closes: a refused campaign is not tried again (and its
// message not shown again) until a campaign is chosen anew.
bool sSelectionRefused = false;
// Set when the chooser finds no custom campaign to list, and cleared by the button that opens the
// chooser.
bool sChooserRefused = false;

// The single-player screen's texts of the built-in campaigns, read as it
// opens.
UWideString sBuiltInDescription[3];
// Filled at the same index as the built-in names, and read by the built-in buttons that were bound
// without the own-texts flag.
UWideString sBuiltInRequiredCiv[3];

// Takes the length explicitly, so the copy does not depend on a terminating zero.
std::string Narrow(const UWideString& text) { return std::string(static_cast<const char*>(text), text.GetTCHARLength()); }

// Falls back to the global manager when the form is null or belongs to none; that one can be null
// too, so callers that use the result directly test it.
UIManager* ManagerOf(UIForm* form) { return form != nullptr && form->GetManager() != nullptr ? form->GetManager() : gUIManager; }

// The 3D menu scene behind the campaign scenario selection: one per
// built-in campaign, one for every other campaign.
constexpr unsigned long kSceneBackground = 150;
// Parallel to ZVCampaign::kBuiltInNames: SceneOf uses one index for both, so a change of order in
// one needs the same change in the other.
constexpr const char* kBuiltInScenes[3] = {"3DUI_Tarvel", "3DUI_VESSIK", "3DUI_Ostrum"};
constexpr const char* kOtherCampaignScene = "3DUI_NOTmain";

void ShowScene(UIForm* selection, const char* scene)
{
    if (selection == nullptr) return;
    // The cast gives null both when the form has no such background and when it is of another
    // type; either way the scene is left alone.
    if (auto* background = dynamic_cast<ZVUIB3DScene*>(selection->GetBackgroundByID(kSceneBackground)))
        background->ChangeScene(UWideString(scene));
}

// Compares both names in lower case, so a built-in campaign gets its own scene however its name is
// capitalised.
const char* SceneOf(const UWideString& campaign)
{
    for (size_t i = 0; i < 3; ++i)
        if (ZVLowerCase(campaign) == ZVLowerCase(UWideString(ZVCampaign::kBuiltInNames[i]))) return kBuiltInScenes[i];
    return kOtherCampaignScene;
}

// The campaign's own picture over the campaign scenario selection.
constexpr unsigned long kPictureBackground = static_cast<uint32_t>(-2); // ids are 32 bits

// Needs a non-null form. Run again for another campaign, it first undoes what the previous run
// did, so a campaign without a picture ends up with the 3D scene visible.
void ShowPicture(UIForm* form, const UWideString& image)
{
    UIManager* manager = form->GetManager();
    // Paired with the unlock at the end. There is no return between the two; one added there would
    // leave drawing locked.
    if (manager != nullptr) manager->LockDraw();
    // Another campaign's picture goes, and the scene shows again, before
    // this campaign's own is looked for.
    if (UIBackground* old = form->GetBackgroundByID(kPictureBackground)) {
        old->UnloadBackground();
        form->RemoveBackground(old);
    }
    if (UIBackground* scene = form->GetBackgroundByID(kSceneBackground)) scene->SetVisibility(true);
    const std::string name = std::string("Scenarios\\") + ZVCampaign::kMemberPrefix + Narrow(image);
    // A service may be unset, and calling an empty std::function throws, so it is tested before
    // the call.
    const auto& exists = ZVGetCampaignScreenServices().dataFileExists;
    // The archive names its picture: one plain file name, else none.
    if (image.GetLength() != 0 && ZVIsPlainFileName(Narrow(image).c_str()) && exists && exists(name)) {
        auto* picture = new ZVUIBMapBackground(kPictureBackground, UWideString(name.c_str()), UILayoutUtility(), form, 0, true);
        form->AddBackground(picture);
        picture->LoadBackground();
        // The scene is hidden only once a picture has taken its place; otherwise it stays as made
        // visible above.
        if (UIBackground* scene = form->GetBackgroundByID(kSceneBackground)) scene->SetVisibility(false);
    }
    if (manager != nullptr) manager->UnlockDraw();
}

void PopTop(void*)
{
    // The pop is posted to the user interface rather than done here, inside the event or message
    // callback that asks for it.
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
}

// The refusal of a campaign or a scenario: the text, a line break and the
// quoted name; the form goes when the message closes.
void Refuse(const UWideString& name)
{
    ZVShowMessage(ZVScreenText(ZVCampaign::kCannotOpen) + "\n\"" + name + "\"", &PopTop);
}

// Does nothing for a null form, a missing control or a control that is not a text label.
void SetLabel(UIForm* form, unsigned long index, const UWideString& text)
{
    if (auto* label = dynamic_cast<UITextLabel*>(form != nullptr ? form->GetControl(index) : nullptr)) {
        label->SetText(UWideString());
        label->SetText(ZVLiteralText(text));
    }
}

UIControl* Control(UIForm* form, unsigned long index) { return form != nullptr ? form->GetControl(index) : nullptr; }

// The same choice, title first and file name otherwise, is made for the lines of the scenario
// list, so the briefing names a scenario as the list showed it.
UWideString DisplayName(const ZVCampaignScenario& s) { return s.mTitle.GetLength() > 0 ? s.mTitle : s.mFile; }

// The scenario's file in the scenario archive: prefix, name, extension.
UWideString MemberFile(const UWideString& file)
{
    return UWideString(ZVCampaign::kMemberPrefix) + file + kzvScenarioExtension;
}

// The media texts of a campaign scenario name their sound and picture as
// members of the campaign's archive.
ZVSMMediaStrings CampaignMedia(const ZVSMMediaStrings& media)
{
    // Works on a copy, so the caller's media keeps its bare member names. Empty names stay empty;
    // with the prefix added they would look like a real member.
    ZVSMMediaStrings copy = media;
    for (UWideString* text : {&copy.mSound, &copy.mPicture})
        if (text->GetLength() > 0) *text = UWideString(ZVCampaign::kMemberPrefix) + *text;
    return copy;
}

// Returns 0 on success, otherwise a text id. The name comes from the archive, so it must pass the
// plain-name test before the service builds a path from it.
long ReadCampaignScenario(const UWideString& file, ZVGameOptions& options, ZVSMMediaStrings& media, std::string& path)
{
    const auto& read = ZVGetCampaignScreenServices().readScenario;
    if (!ZVIsPlainFileName(file) || !read) return ZVCampaign::kCannotOpen;
    return read(file, options, media, path);
}

// Hands the scenario to the briefing as a campaign game.
void PrepareBriefing(const UWideString& campaign, const ZVCampaign& opened, size_t index, const ZVSMMediaStrings& media,
                     int32_t difficulty)
{
    // The index must already be checked against the scenario list, since it is used below without
    // a range test. Without a briefing manager nothing is prepared.
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (briefing == nullptr) return;
    briefing->SetMedia(CampaignMedia(media));
    briefing->mScenarioFile = Narrow(MemberFile(opened.mScenarios[index].mFile));
    briefing->mCampaignGame = true;
    briefing->mCampaignName = campaign;
    briefing->mCampaignScenarioName = DisplayName(opened.mScenarios[index]);
    // Scenario numbers count from 1 while the index counts from 0: the first scenario, index 0, is
    // number 1.
    briefing->mCampaignScenarioNumber = static_cast<int32_t>(index + 1);
    briefing->mCampaignDifficulty = difficulty;
}

// Ignores case. When no scenario matches, the result is the number of scenarios, so callers must
// test it before using it as an index.
size_t FindScenario(const ZVCampaign& campaign, const UWideString& file)
{
    for (size_t i = 0; i < campaign.mScenarios.size(); ++i)
        if (ZVLowerCase(campaign.mScenarios[i].mFile) == ZVLowerCase(file)) return i;
    return campaign.mScenarios.size();
}

// The scenario of the selection's line (lines follow the campaign's order).
bool SelectedScenario(UIForm* form, const ZVCampaign& campaign, size_t& index)
{
    // The line is used directly as the scenario's index. The range test covers a list that no
    // longer matches the campaign just opened, and index is left untouched on failure.
    unsigned long line = 0;
    if (!ZVLobbyListSelection(Control(form, kzvCampaignScenarioList), line) || line >= campaign.mScenarios.size())
        return false;
    index = line;
    return true;
}

} // namespace

// The manager lives on the form rather than in a static, so the choice lasts from one opening of
// the form to the next. A form manager of another type is replaced by a new one of this type.
ZVCampaignFormManager* ZVGetCampaignFormManager()
{
    UIForm* form = ZVGetForm(kzvFormCampaignScenarios);
    if (form == nullptr) return nullptr;
    auto* manager = dynamic_cast<ZVCampaignFormManager*>(form->GetFormManager());
    if (manager == nullptr) {
        manager = new ZVCampaignFormManager;
        form->SetFormManager(manager);
    }
    return manager;
}

// One table for the whole program, made at the first call. Its functions start out empty, which is
// why the callers test them before use.
ZVCampaignScreenServices& ZVGetCampaignScreenServices()
{
    static ZVCampaignScreenServices services;
    return services;
}

// The error is preset, so a bad name, a missing service or an archive that is not found reports
// the cannot-open text; ZVCampaign::Open may put in its own. It means something only when the
// result is false. The archive path is written on success alone.
bool ZVOpenCampaign(const UWideString& name, ZVCampaign& campaign, uint32_t& error, std::string* archivePath)
{
    error = ZVCampaign::kCannotOpen;
    const auto& find = ZVGetCampaignScreenServices().findArchive;
    if (!ZVIsPlainFileName(name) || !find) return false;
    const std::string path = find(name);
    if (path.empty()) return false;
    UWideString missing;
    if (!campaign.Open(path, error, missing)) return false;
    if (archivePath != nullptr) *archivePath = path;
    return true;
}

std::vector<UWideString> ZVCampaignScenarioLines(const std::vector<UWideString>& titles,
                                                 const std::vector<UWideString>& files,
                                                 const std::vector<UWideString>& completed, bool allScenarios,
                                                 const UWideString& mark, unsigned long& selected)
{
    std::vector<UWideString> lines;
    selected = 0;
    // Titles and files are read in pairs, so the shorter list sets the limit and no index runs
    // past either.
    const size_t count = std::min(titles.size(), files.size());
    auto shown = [&](size_t i) { return titles[i].GetLength() > 0 ? titles[i] : files[i]; };
    auto isCompleted = [&](const UWideString& name) {
        return std::find(completed.begin(), completed.end(), name) != completed.end();
    };
    const UWideString marked = UWideString(" ") + mark;
    if (allScenarios) {
        bool chosen = false;
        for (size_t i = 0; i < count; ++i) {
            const UWideString text = shown(i);
            lines.push_back(isCompleted(text) || isCompleted(files[i]) ? text + marked : text);
            if (!chosen && !isCompleted(text)) {
                selected = static_cast<unsigned long>(i);
                chosen = true;
            }
        }
        if (!chosen && !lines.empty()) selected = static_cast<unsigned long>(lines.size() - 1);
        return lines;
    }
    // One more than the completed count, capped at the campaign's length: 5 scenarios with 2
    // completed list 3 lines, and with 5 completed min(6, 5) gives 5. A player without progress
    // sees just the first.
    const size_t reached = std::min(completed.size() + 1, count);
    for (size_t i = 0; i < reached; ++i) {
        bool known = false;
        if (i < completed.size())
            for (size_t k = 0; k < count && !known; ++k) known = completed[i] == shown(k);
        // The mark goes on line i when the completed entry at i names some scenario of the
        // campaign. The line past the completed ones has no such entry and stays unmarked.
        lines.push_back(known ? shown(i) + marked : shown(i));
    }
    // The last line listed is the furthest scenario reached, so the list opens on the next one to
    // play. An empty list leaves the selection at 0.
    if (!lines.empty()) selected = static_cast<unsigned long>(lines.size() - 1);
    return lines;
}

// A result of 0 (not built in) or 1 (no usable number) turns the comparison off, because the
// refresh compares only against values above 1.
uint32_t ZVExpectedCampaignChecksum(const UWideString& campaign)
{
    for (size_t i = 0; i < 3; ++i) {
        if (ZVLowerCase(campaign) != ZVLowerCase(UWideString(ZVCampaign::kBuiltInNames[i]))) continue;
        bool found = false;
        const std::string text = Narrow(ZVScreenText(kExpectedChecksums + long(i), &found));
        // These tests come before the conversion because std::stoull throws on text without digits
        // or on a value too large for it; at most ten digits always fit.
        if (!found || text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) return 1;
        const unsigned long long value = std::stoull(text);
        // Ten digits can still exceed 32 bits: 4294967296 becomes 1, while 4294967295 is returned
        // as it is.
        return value > 0xFFFFFFFFull ? 1u : uint32_t(value);
    }
    return 0;
}

// Fills both lists from the state kept by the form's manager. The order matters: open, checksum,
// mount, then picture, progress and lines, since each step relies on the one before it.
bool ZVRefreshCampaignSelection(UIForm* form, uint32_t expected, bool picture)
{
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    if (form == nullptr || state == nullptr) return false;
    // The program is ending (its campaign services are gone) while the forms
    // over the selection close: nothing to show, and no refusal to leave
    // behind.
    if (!ZVGetCampaignScreenServices().findArchive) return false;
    UIControl* list = Control(form, kzvCampaignScenarioList);
    UIControl* difficulty = Control(form, kzvCampaignDifficulty);
    // Emptied before anything can fail, so a refused campaign does not leave another campaign's
    // scenarios on show; the scenario handler returns early on an empty list.
    ZVLobbyListFill(list, {});
    std::vector<UWideString> names;
    for (long id : kDifficultyNames) names.push_back(ZVScreenText(id));
    ZVLobbyListFill(difficulty, names);
    ZVCampaign campaign;
    uint32_t error = 0;
    std::string path;
    if (!ZVOpenCampaign(state->mCampaignName, campaign, error, &path)) {
        // Set before the message goes up, because closing the message runs the form's open event
        // again and that event tests this flag.
        sSelectionRefused = true;
        Refuse(state->mCampaignName);
        return false;
    }
    // The checksum names the player's progress; a built-in campaign whose
    // file is not the one it shipped as is refused.
    const bool summed = ZVComputeFileChecksum(path, state->mCampaignChecksum);
    const auto& mount = ZVGetCampaignScreenServices().mountArchive;
    // Evaluated left to right, so the archive is mounted only after its checksum was computed and
    // accepted.
    if (!summed || (expected > 1 && state->mCampaignChecksum != expected) || !mount || !mount(path)) {
        sSelectionRefused = true;
        Refuse(state->mCampaignName);
        return false;
    }
    // Comes after the mount because the picture is a member of the campaign's archive and is
    // looked up on the data path.
    if (picture) ShowPicture(form, campaign.mBackgroundImage);
    ZVCampaignProgress progress;
    std::vector<UWideString> completed;
    const auto& load = ZVGetCampaignScreenServices().loadProgress;
    // Progress that cannot be read is no failure: the completed list stays empty and the campaign
    // starts at its first scenario.
    if (load && load(state->mCampaignName, state->mCampaignChecksum, progress)) progress.GetCompletedScenarios(completed);
    std::vector<UWideString> titles, files;
    for (const ZVCampaignScenario& s : campaign.mScenarios) {
        titles.push_back(s.mTitle);
        files.push_back(s.mFile);
    }
    unsigned long selected = 0;
    ZVLobbyListFill(list, ZVCampaignScenarioLines(titles, files, completed, state->mAllScenarios,
                                                  ZVScreenText(kCompletedMark), selected));
    ZVLobbyListSelectQuietly(list, selected);
    // The stored level is clamped to the three lines of the difficulty list before it becomes a
    // line number.
    ZVLobbyListSelectQuietly(difficulty, static_cast<unsigned long>(std::clamp(state->mDifficultyLevel, 0, 2)));
    return true;
}

// Binds the triggers at each opening, ahead of the refusal test, so the form has its handlers even
// when the campaign is not read again.
long ZVUIECSSEFormOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    if (ZVCampaignFormManager* state = ZVGetCampaignFormManager()) ShowScene(form, SceneOf(state->mCampaignName));
    ZVBindFormActivateEvent(form, new ZVUIECSSEActivateEvent);
    ZVBindControlTrigger(form, kzvCampaignList, kzvTriggerSelectionChanged, new ZVUIECSSESelectCampaign);
    ZVBindControlTrigger(form, kzvCampaignScenarioList, kzvTriggerSelectionChanged, new ZVUIECSSESelectScenario);
    ZVBindControlTrigger(form, kzvCampaignDifficulty, kzvTriggerSelectionChanged, new ZVUIECSSESelectDifficultyLevel);
    ZVBindControlTrigger(form, kzvCampaignStart, kzvTriggerReleased, new ZVUIECSSEStartScenario);
    ZVBindControlTrigger(form, kzvCampaignBack, kzvTriggerReleased, new ZVUIECSSEBack);
    for (unsigned long index : {kzvCampaignDifficulty, 5ul})
        if (UIControl* control = form->GetControl(index)) control->SetDisplayMode(1);
    if (sSelectionRefused) return 0;
    // The scenario handler is run directly once the list is filled, so the description and the
    // stored title match the line selected by the refresh.
    if (ZVRefreshCampaignSelection(form, ZVExpectedCampaignChecksum(ZVGetCampaignFormManager()->mCampaignName), true))
        ZVUIECSSESelectScenario().ProcessEvent(form, nullptr);
    return 0;
}

// Counterpart of the start handler, which disables the controls: when the form becomes active
// again they can be used once more.
long ZVUIECSSEActivateEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr) form->SetAllControlsEnabled();
    return 0;
}

// Passes 0 as the expected checksum, so a campaign picked from this list is not compared with a
// shipped one, and the picture flag stays off.
long ZVUIECSSESelectCampaign::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    unsigned long line = 0;
    UIControl* list = Control(form, kzvCampaignList);
    if (state == nullptr || !ZVLobbyListSelection(list, line)) return 0;
    state->mCampaignName = ZVLobbyListText(list, line);
    ZVRefreshCampaignSelection(form, 0);
    return 0;
}

// Failures here are silent and keep the earlier description and title; the message is left to the
// start handler, which reads the same scenario again.
long ZVUIECSSESelectScenario::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    if (state == nullptr || ZVLobbyListCount(Control(form, kzvCampaignScenarioList)) == 0) return 0;
    ZVCampaign campaign;
    uint32_t error = 0;
    size_t index = 0;
    if (!ZVOpenCampaign(state->mCampaignName, campaign, error) || !SelectedScenario(form, campaign, index)) return 0;
    ZVGameOptions options;
    ZVSMMediaStrings media;
    std::string path;
    if (ReadCampaignScenario(campaign.mScenarios[index].mFile, options, media, path) != 0) return 0;
    SetLabel(form, kzvCampaignDescription,
             media.mInstructions.GetLength() > 0 ? media.mInstructions : ZVScreenText(kNoTextString));
    state->mScenarioTitle = DisplayName(campaign.mScenarios[index]);
    return 0;
}

long ZVUIECSSESelectDifficultyLevel::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    unsigned long line = 0;
    if (state == nullptr || !ZVLobbyListSelection(Control(form, kzvCampaignDifficulty), line)) return 0;
    state->mDifficultyLevel = static_cast<int32_t>(std::min(line, 2ul));
    // Copied to the registry settings as well, so the choice is held outside this form's state
    // too.
    gRegistrySettings.mDifficultyLevel = state->mDifficultyLevel;
    return 0;
}

// Opens the campaign and reads the scenario's header anew, so both are checked at the moment of
// starting and not only when the line was selected.
long ZVUIECSSEStartScenario::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    if (form == nullptr || state == nullptr) return 0;
    // Disabled first, so the controls take no further input while the posted start or the refusal
    // is pending.
    form->SetAllControlsDisabled();
    ZVCampaign campaign;
    uint32_t error = 0;
    size_t index = 0;
    if (!ZVOpenCampaign(state->mCampaignName, campaign, error)) {
        Refuse(state->mCampaignName);
        return 0;
    }
    if (!SelectedScenario(form, campaign, index)) {
        // This exit leaves the form up with no message and nothing posted, so the controls must be
        // given back here.
        form->SetAllControlsEnabled();
        return 0;
    }
    ZVGameOptions options;
    ZVSMMediaStrings media;
    std::string path;
    // A reference into the campaign opened above, valid only as long as that local object lives.
    const UWideString& file = campaign.mScenarios[index].mFile;
    if (ReadCampaignScenario(file, options, media, path) != 0) {
        Refuse(MemberFile(file));
        return 0;
    }
    // Must come before the start action is posted, since the briefing has to hold the scenario by
    // the time the action runs.
    PrepareBriefing(state->mCampaignName, campaign, index, media, state->mDifficultyLevel);
    auto* start = new ZVUIESIEStart;
    if (gUserInterface != nullptr) gUserInterface->PostExecuteAction(start, nullptr);
    // Gives up this function's own reference once the action has been handed over; the pointer
    // must not be used after this.
    start->Dereference();
    return 0;
}

long ZVUIECSSEBack::ProcessEvent(UIForm*, UIEntity*)
{
    PopTop(nullptr);
    return 0;
}

// With push, the calling form stays beneath the selection, so Back returns to it. Without push the
// selection takes the caller's place, and Back leads to the form under that one.
void ZVOpenCampaignSelection(UIForm* from, const UWideString& name, const UWideString& description,
                             const UWideString& requiredCiv, bool allScenarios, bool push)
{
    UIForm* selection = ZVGetForm(ManagerOf(from), kzvFormCampaignScenarios);
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    if (selection == nullptr || state == nullptr) return;
    ShowScene(selection, SceneOf(name));
    state->mCampaignName = name;
    state->mCampaignDescription = description;
    state->mRequiredCivText = requiredCiv;
    state->mAllScenarios = allScenarios;
    // A fresh choice is allowed a fresh try, even for the campaign refused a moment ago.
    sSelectionRefused = false;
    ZVBindFormOpenEvent(selection, new ZVUIECSSEFormOpen);
    ZVBindFormCloseEvent(selection, new ZVUIECSSEFormClose);
    if (gUserInterface == nullptr) return;
    if (push)
        gUserInterface->PostPushForm(selection, true);
    else
        gUserInterface->PostSwapForm(selection, true);
}

// ---- the custom campaign chooser (form 34) --------------------------------

long ZVUIECCCEFormOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvCustomCampaignList, kzvTriggerSelectionChanged, new ZVUIECCCESelectCampaign);
    ZVBindControlTrigger(form, kzvCustomCampaignOk, kzvTriggerReleased, new ZVUIECCCEOk);
    ZVBindControlTrigger(form, kzvCustomCampaignCancel, kzvTriggerReleased, new ZVUIECCCECancel);
    // An earlier pass found nothing to list, and its message closes the chooser; searching again
    // would only put the message up a second time.
    if (sChooserRefused) return 0;
    UIControl* list = Control(form, kzvCustomCampaignList);
    std::vector<UWideString> names;
    const auto& listFiles = ZVGetCampaignScreenServices().listCampaignFiles;
    if (listFiles)
        for (const UWideString& file : listFiles()) {
            const std::string text = Narrow(file);
            // Accepts the extension in any case and requires a name before it: "Foo.VKD" gives
            // "Foo", while a file named just ".vkd" is skipped.
            if (text.size() <= 4 || Narrow(ZVLowerCase(UWideString(text.substr(text.size() - 4).c_str()))) != kCampaignExtension)
                continue;
            const UWideString name(text.substr(0, text.size() - 4).c_str());
            // Built-in campaigns sit in the same folder but have their own buttons, so they are
            // left out here.
            if (ZVIsPlainFileName(name) && !ZVCampaign::IsBuiltInCampaignName(name)) names.push_back(name);
        }
    ZVLobbyListFill(list, names);
    if (names.empty()) {
        sChooserRefused = true;
        ZVShowMessage(ZVScreenText(kNoCustomCampaigns), &PopTop);
        return 0;
    }
    ZVLobbyListSelectQuietly(list, 0);
    // Run directly to fill in the description of the first line.
    ZVUIECCCESelectCampaign().ProcessEvent(form, nullptr);
    return 0;
}

long ZVUIECCCESelectCampaign::ProcessEvent(UIForm* form, UIEntity*)
{
    UIControl* list = Control(form, kzvCustomCampaignList);
    unsigned long line = 0;
    if (!ZVLobbyListSelection(list, line)) return 0;
    ZVCampaign campaign;
    uint32_t error = 0;
    // The open is the condition, so it has finished before either branch reads the campaign or the
    // error: the label shows the description, or the text of the failure.
    SetLabel(form, kzvCustomCampaignDescription,
             ZVOpenCampaign(ZVLobbyListText(list, line), campaign, error) ? campaign.mCampaignDescription
                                                                          : ZVScreenText(long(error)));
    return 0;
}

long ZVUIECCCEOk::ProcessEvent(UIForm* form, UIEntity*)
{
    UIControl* list = Control(form, kzvCustomCampaignList);
    unsigned long line = 0;
    if (!ZVLobbyListSelection(list, line)) return 0;
    const UWideString name = ZVLobbyListText(list, line);
    ZVCampaign campaign;
    uint32_t error = 0;
    // A failed open does not stop the change of form: the selection opens with empty texts, and
    // its own open event then refuses the campaign with a message.
    const bool opened = ZVOpenCampaign(name, campaign, error);
    // The chooser gives way to the selection of the chosen campaign.
    ZVOpenCampaignSelection(form, name, opened ? campaign.mCampaignDescription : UWideString(),
                            opened ? campaign.mRequiredCivName : UWideString(), false, false);
    return 0;
}

long ZVUIECCCECancel::ProcessEvent(UIForm*, UIEntity*)
{
    PopTop(nullptr);
    return 0;
}

// ---- the campaign buttons -------------------------------------------------

long ZVUIEBuiltInCampaign::ProcessEvent(UIForm* form, UIEntity*)
{
    // Guards the three-element arrays indexed below.
    if (mIndex >= 3) return 0;
    const UWideString name(ZVCampaign::kBuiltInNames[mIndex]);
    // With own texts the cached strings are passed over and empty ones handed on; the
    // pick-campaign rows are entered that way.
    ZVOpenCampaignSelection(form, name, mOwnTexts ? UWideString() : sBuiltInDescription[mIndex],
                            mOwnTexts ? UWideString() : sBuiltInRequiredCiv[mIndex], false, true);
    return 0;
}

long ZVUIESPECampaign::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* chooser = ZVGetForm(ManagerOf(form), kzvFormCustomCampaign);
    if (chooser == nullptr) return 0;
    // Cleared before the chooser is posted, so that its open event searches the folder again;
    // campaigns added since the last refusal are then found.
    sChooserRefused = false;
    ZVBindFormOpenEvent(chooser, new ZVUIECCCEFormOpen);
    ZVBindFormCloseEvent(chooser, new ZVUIECCCEFormClose);
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(chooser, true);
    if (mShowScene) ShowScene(ZVGetForm(ManagerOf(form), kzvFormCampaignScenarios), kOtherCampaignScene);
    return 0;
}

long ZVUIESPEPickCampaign::ProcessEvent(UIForm* form, UIEntity*)
{
    UIManager* manager = ManagerOf(form);
    UIForm* pick = ZVGetForm(manager, kzvFormPickCampaign);
    // Pushed on the manager at once, unlike the campaign forms, which are posted through the user
    // interface.
    if (manager != nullptr && pick != nullptr) manager->Push(pick, true);
    return 0;
}

long ZVUIEPCEBackToSinglePlayer::ProcessEvent(UIForm*, UIEntity*)
{
    PopTop(nullptr);
    // Back to the data path alone: no campaign's archive stays current.
    if (const auto& clear = ZVGetCampaignScreenServices().clearArchive) clear();
    return 0;
}

void ZVBindSinglePlayerCampaignButtons(UIForm* form)
{
    if (form == nullptr) return;
    // Reads all three built-in campaigns each time the screen opens. A campaign that cannot be
    // opened still gets its button bound; pressing it leads to the refusal on the selection form.
    for (size_t i = 0; i < 3; ++i) {
        ZVCampaign campaign;
        uint32_t error = 0;
        if (ZVOpenCampaign(UWideString(ZVCampaign::kBuiltInNames[i]), campaign, error)) {
            sBuiltInDescription[i] = campaign.mCampaignDescription;
            sBuiltInRequiredCiv[i] = campaign.mRequiredCivName;
        } else {
            sBuiltInDescription[i] = ZVScreenText(kNoTextString);
        }
        ZVBindControlTrigger(form, kzvSinglePlayerCampaignButtons[i], kzvTriggerReleased, new ZVUIEBuiltInCampaign(i, false));
    }
    if (UIControl* custom = form->GetControl(kzvSinglePlayerCustomCampaign)) custom->SetDisplayMode(1);
    ZVBindControlTrigger(form, kzvSinglePlayerPickCampaign, kzvTriggerReleased, new ZVUIESPEPickCampaign);
}

// ---- after a won campaign scenario ----------------------------------------

bool ZVNextCampaignScenario(const ZVGameOptions& game, UWideString& next)
{
    ZVCampaign campaign;
    uint32_t error = 0;
    std::string path;
    if (!ZVOpenCampaign(game.mCampaignName, campaign, error, &path)) return false;
    uint32_t checksum = 0;
    ZVCampaignProgress progress;
    const auto& load = ZVGetCampaignScreenServices().loadProgress;
    // The progress is loaded only as a condition: without readable progress no next scenario is
    // offered. Its contents do not influence which one follows.
    if (!ZVComputeFileChecksum(path, checksum) || !load || !load(game.mCampaignName, checksum, progress)) return false;
    // The running scenario's file: prefix, name, extension.
    std::string file = Narrow(game.mCampaignScenarioFile);
    const std::string prefix = ZVCampaign::kMemberPrefix;
    // Only the file's side is lowered, so the match relies on the prefix itself being in lower
    // case. A file without the prefix keeps its whole name.
    if (file.size() >= prefix.size() && Narrow(ZVLowerCase(UWideString(file.substr(0, prefix.size()).c_str()))) == prefix)
        file = file.substr(prefix.size());
    // Cuts the last four characters, taken to be the extension, without looking at them: "Foo.scn"
    // becomes "Foo".
    if (file.size() > 4) file = file.substr(0, file.size() - 4);
    const size_t at = FindScenario(campaign, UWideString(file.c_str()));
    // One test covers two cases. With 3 scenarios, the last is at 2 and gives 3 >= 3; a file not
    // found gives 3, and 4 >= 3.
    if (at + 1 >= campaign.mScenarios.size()) return false;
    next = campaign.mScenarios[at + 1].mFile;
    return true;
}

// The conditions run in order: the open fills in the archive path that the mount then uses.
bool ZVMountCampaignArchive(const UWideString& campaign)
{
    ZVCampaign opened;
    uint32_t error = 0;
    std::string archive;
    const auto& mount = ZVGetCampaignScreenServices().mountArchive;
    return ZVOpenCampaign(campaign, opened, error, &archive) && mount && mount(archive);
}

bool ZVStartCampaignScenario(const UWideString& campaignName, const UWideString& file)
{
    ZVCampaign campaign;
    uint32_t error = 0;
    std::string archive;
    if (!ZVOpenCampaign(campaignName, campaign, error, &archive)) return false;
    // The ended game took the campaign's archive off the data path: the
    // next scenario is read from it again.
    const auto& mount = ZVGetCampaignScreenServices().mountArchive;
    // Has to precede the read of the scenario header, which looks in the mounted archive.
    if (!mount || !mount(archive)) return false;
    const size_t index = FindScenario(campaign, file);
    if (index >= campaign.mScenarios.size()) return false;
    ZVGameOptions options;
    ZVSMMediaStrings media;
    std::string path;
    if (ReadCampaignScenario(file, options, media, path) != 0) return false;
    ZVCampaignFormManager* state = ZVGetCampaignFormManager();
    if (state != nullptr) state->mScenarioTitle = DisplayName(campaign.mScenarios[index]);
    // Without a form manager the briefing gets difficulty level 0.
    PrepareBriefing(campaignName, campaign, index, media, state != nullptr ? state->mDifficultyLevel : 0);
    // Posted last, when the briefing is fully prepared, because leaving the game leads straight to
    // that form.
    if (gUserInterface != nullptr) gUserInterface->PostLeaveGame(kzvFormBriefing);
    return true;
}

namespace {

// Registers a factory for a control: the arguments are captured by value, as the factory runs long
// after this call has returned, and each run makes a new event.
template <class Event, class... Args>
void EnterRow(ZVUIEventTable table, uint32_t id, Args... args)
{
    ZVEnterControlEvent(table, id, [args...](UIForm*, unsigned long) -> UIEvent* { return new Event(args...); });
}

} // namespace

// Ties control ids to the events of the single-player and pick-campaign screens; the ids must
// agree with the controls on those forms.
void ZVEnterCampaignRows()
{
    EnterRow<ZVUIESPECampaign>(ZVUIEventTable::SinglePlayer, 35);
    EnterRow<ZVUIEPCEBackToSinglePlayer>(ZVUIEventTable::PickCampaign, 85);
    // Ids 86, 87 and 88 map to built-in campaigns 0, 1 and 2, with own texts on.
    for (uint32_t i = 0; i < 3; ++i) EnterRow<ZVUIEBuiltInCampaign>(ZVUIEventTable::PickCampaign, 86 + i, size_t(i), true);
    EnterRow<ZVUIEFunction>(ZVUIEventTable::PickCampaign, 89, ZVUIEFunction::Function());
    EnterRow<ZVUIESPELoadGame>(ZVUIEventTable::PickCampaign, 90);
    EnterRow<ZVUIEFunction>(ZVUIEventTable::PickCampaign, 93, ZVUIEFunction::Function());
    ZVEnterControlEvent(ZVUIEventTable::PickCampaign, 92, [](UIForm*, unsigned long) -> UIEvent* {
        // As the single-player screen's custom campaign, the scene left as it is.
        return new ZVUIESPECampaign(false);
    });
}
