/*
 * Builds the editor's map page and turns its input into queued actions that create a map or change
 * the current map's environment. Checking a mode button hides the mode-dependent controls and then
 * shows those of the new mode, so the controls of different modes can share the same places. The
 * create button reads the boxes of the checked mode and queues a blank-map or random-map action.
 * Events and undo may run after the page has closed, so several of them look up the open page
 * again. The page owns its controls and removes them from the form when it is destroyed.
 */
#include "halvenmoor/editor/ZVUIFSEMap.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVUIFileComboBox.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

// May be null; ZVSETerrainName then falls back to the title in the terrain table.
extern UResourceFile* gDBResource;

namespace {

// Appended to the startup directory and "data\\", so it carries its own trailing backslash.
constexpr const char* kEnvironmentFolder = "environments\\";
constexpr const char* kEnvironmentExtension = ".env";
constexpr const char* kElevationExtension = ".dat";

// Texts of the page.
enum : long {
    kSecondDimensionText = 20001,
    kMapTypeText = 20002,
    kBlankModeText = 20005,
    kDrawnSeedModeText = 20006,
    kTypedSeedModeText = 20007,
    kDefaultTerrainText = 20008,
    kCreateMapText = 20012,
    kFirstDimensionText = 20013,
    kSeasonCaptionText = 20574,
    // First of four consecutive ids, 29025 to 29028, which the constructor reads by adding the
    // list line.
    kFirstSeasonText = 29025,
    // First of five consecutive ids, 29700 to 29704, one for each line of the random-map size
    // list.
    kFirstSizeText = 29700,
    kElevationCaptionText = 30482,
    kWaterCutoffText = 30483,
    kWaterDepthText = 30484,
    kLandHeightText = 30485,
    kLandCutoffText = 30486,
    kRandomMapSizeText = 30613,
    kKeepScenarioText = 31289,
    kEnvironmentText = 31295,
    kApplyEnvironmentText = 31296,
    kElevationHelpText = 11006,
    kWaterCutoffHelpText = 11007,
    kLandHeightHelpText = 11008,
    kLandCutoffHelpText = 11009,
    kWaterDepthHelpText = 11010,
};

// Every control the mode switch hides first.
constexpr unsigned long kModeControls[] = {
    kzvSEMDefaultTerrainLabel, kzvSEMDefaultTerrain,  kzvSEMMapStyleLabel,       kzvSEMMapStyle,
    kzvSEMSeedValue,           kzvSEMSeed,            kzvSEMFirstDimension,      kzvSEMSecondDimension,
    kzvSEMFirstDimensionLabel, kzvSEMSecondDimensionLabel, kzvSEMRandomMapSize,  kzvSEMRandomMapSizeLabel,
    kzvSEMElevationFile,       kzvSEMElevationFileLabel,   kzvSEMWaterCutoffLabel, kzvSEMWaterDepthLabel,
    kzvSEMLandCutoffLabel,     kzvSEMLandHeightLabel,      kzvSEMLandCutoff,       kzvSEMLandHeight,
    kzvSEMWaterDepth,          kzvSEMWaterCutoff,          kzvSEMSeason,           kzvSEMEnvironment,
    kzvSEMEnvironmentLabel,    kzvSEMApplyEnvironment,
};
// These also stand in kModeControls, so a mode switch hides them first; UpdateElevationControls
// brings them back when blank mode has an elevation file chosen.
constexpr unsigned long kScalingControls[] = {kzvSEMLandCutoffLabel, kzvSEMLandHeightLabel, kzvSEMLandCutoff,
                                              kzvSEMLandHeight,      kzvSEMWaterCutoffLabel, kzvSEMWaterDepthLabel,
                                              kzvSEMWaterDepth,      kzvSEMWaterCutoff};

// Turns a position and size into inclusive corners: At(130, 452, 74, 16) gives 130, 452, 203, 467.
GERectangle At(long x, long y, long width, long height) { return GERectangle(x, y, x + width - 1, y + height - 1); }

// Makes a sort key, byte by byte. The cast to unsigned char matters because std::tolower is
// undefined for negative values other than EOF, which a plain char above 127 can become.
std::string Lower(const UWideString& text)
{
    std::string s(static_cast<const char*>(text));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A file list at a control index of the form's own (the toolkit's file box
// takes index 0, which the form has given out already).
class IndexedFileBox : public ZVUIFileComboBox {
public:
    // The list's lines take the style's font (without one they are a pixel
    // high and no pointer picks them).
    IndexedFileBox(FSPath* path, const UWideString& pattern, unsigned long id, const UIStyledText* style,
                   const GE2DPoint& at, unsigned long width, UIForm* form, unsigned long index)
        : ZVUIFileComboBox(path, pattern, id, style, at, width, 120, form)
    {
        // Replaced while still constructing, so the box has its final index before Add passes it
        // to the form.
        mIndex = uint32_t(index);
    }
};

// The caller holds a reference to the returned path and gives it up with Dereference once the file
// box has been built.
FSPath* FolderPath(const UWideString& directory)
{
    auto* path = new FSPath();
    FSFileSpec folder;
    folder.SetVolume(gStartupVolume);
    folder.SetDirectory(directory);
    path->AddDirectory(folder, true);
    return path;
}

} // namespace

// Pairs each lowered name with its table position, sorts by name and keeps the positions. With
// "Sand", "grass" and "Dirt" at positions 0, 1 and 2, all flagged, the result is 2, 1, 0. Entries
// that can't be read or lack the editor flag are left out, so a line in the result is not a table
// position.
std::vector<uint32_t> ZVSEEditorTerrains()
{
    std::vector<std::pair<std::string, uint32_t>> named;
    for (size_t i = 0; i < ZVTerrainTable::GetCount(); ++i) {
        ZVTerrainEntry entry;
        if (!ZVTerrainTable::GetTerrain(i, entry) || !entry.mEditorFlag) continue;
        named.emplace_back(Lower(ZVSETerrainName(uint32_t(i))), uint32_t(i));
    }
    // Compares names alone; the stable sort is what keeps equal names in table order.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> positions;
    positions.reserve(named.size());
    for (const auto& n : named) positions.push_back(n.second);
    return positions;
}

UWideString ZVSETerrainName(uint32_t position)
{
    UWideString name;
    // An empty text counts as no text, so the terrain still gets its table title.
    if (gDBResource != nullptr && ZVTerrainTable::GetName(position, *gDBResource, name) && name.GetLength() != 0)
        return name;
    ZVTerrainEntry entry;
    // A position without a terrain gives an empty name.
    if (!ZVTerrainTable::GetTerrain(position, entry)) return UWideString();
    return UWideString(entry.mName.c_str());
}

// ---- the mode buttons and the create button ------------------------------------------

UIRBMap::UIRBMap(ZVUIFSEMap* page, unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
                 bool checked)
    : UIRadioButton(id, rectangle, form, index, 0, 0, false, checked, false, 0), mPage(page)
{
}

// The order matters. The base call comes first because ShowModeControls asks the blank button
// whether it is checked. Hiding comes before showing because both work on the same controls, and
// the reverse order would leave the new mode's controls hidden.
void UIRBMap::Check()
{
    UIRadioButton::Check();
    HideMapControls();
    if (mPage != nullptr) mPage->ShowModeControls(GetId());
}

void UIRBMap::HideMapControls()
{
    UIForm* form = GetForm();
    if (form == nullptr) return;
    // Looks the ids up on the form and skips those it doesn't find. The mode buttons, the create
    // button and the keep-scenario box are not in the list, so they stay visible in every mode.
    for (unsigned long id : kModeControls)
        if (UIControl* control = form->GetControlById(id)) control->SetDisplayMode(0);
}

UIBMap::UIBMap(ZVUIFSEMap* page, unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index)
    : UIButton(id, nullptr, nullptr, nullptr, rectangle, form, index, 0, 0, 0, false), mPage(page)
{
}

// The base button finishes its own release handling before the map is queued, and its result is
// passed on unchanged.
long UIBMap::MouseLButtonUp()
{
    const long result = UIButton::MouseLButtonUp();
    if (mPage != nullptr) mPage->CreateMap();
    return result;
}

// ---- events and the environment action ----------------------------------------------

// The manager runs queued events later, when the raising control may be
// gone with its form: these find the page and its boxes on the editor
// that is open now instead of trusting the entity.
namespace {

// Page 0 is expected to be the map page. The result is null when no editor is open or that page
// has another type, so callers must test it.
ZVUIFSEMap* OpenMapPage()
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    return editor != nullptr ? dynamic_cast<ZVUIFSEMap*>(editor->GetPage(0)) : nullptr;
}

} // namespace

// Enforces just the upper limit while the user types: "450" turns into 400, but "5" stays, since
// it may be the start of "50". The lower limit waits until ReadDimension runs at creation.
long ZVUIFSEMChangeDimension::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUIFSEMap* page = OpenMapPage();
    if (page == nullptr) return 0;
    for (unsigned long id : {kzvSEMFirstDimension, kzvSEMSecondDimension}) {
        auto* box = dynamic_cast<UIEditBox*>(page->GetControl(id));
        if (box == nullptr) continue;
        const auto value = static_cast<unsigned long>(std::atoi(box->GetText(0)));
        // If setting the text raises the event again, the value is by then no longer above the
        // limit, so the correction doesn't repeat.
        if (value > kzvSEMaxMapSide) box->SetText(static_cast<unsigned long>(kzvSEMaxMapSide));
    }
    return 0;
}

long ZVUIFSEEMapType::ProcessEvent(UIForm*, UIEntity*)
{
    // The stored page is compared with the open one before it is used; an event left over from a
    // closed page does nothing.
    if (mPage == nullptr || OpenMapPage() != mPage) return 0;
    mPage->UpdateElevationControls(mPage->GetElevationLine() > 0);
    return 0;
}

long ZVUIFSEEMChangeEnvironment::ProcessEvent(UIForm*, UIEntity*)
{
    unsigned long line = 0;
    // The line number serves just to tell that something is selected; the name queued below is
    // read from the box's text label.
    if (mEnvironmentBox == nullptr || mEnvironmentBox->GetCurrentSelection(line) != 0) return 0;
    UWideString name;
    if (UITextLabel* label = mEnvironmentBox->GetTextLabel()) label->GetText(name, 0);
    auto* action = new ZVAChangeEnvironment(name);
    ZVActionQueue::Add(action);
    // Gives up the creator's reference after the action has been handed to the queue.
    action->Dereference();
    return 0;
}

long ZVAChangeEnvironment::Execute()
{
    // Reset on each run, because Reverse relies on it to know whether this run changed a map.
    mHadMap = false;
    if (ZVMap* map = gWorld.GetGameMap()) {
        mHadMap = true;
        // The old name has to be taken before the new one is set, or undo would have nothing to
        // return to.
        mPreviousName = map->GetEnvironmentName();
        map->SetEnvironmentName(mEnvironmentName);
    }
    const ZVWorldPresentationHooks& hooks = ZVGetWorldPresentationHooks();
    if (hooks.mRequestFrameReset) hooks.mRequestFrameReset();
    return 0;
}

// Restores the name only if Execute found a map; otherwise mPreviousName was not filled by that
// run. The frame reset is requested either way, and an open map page gets its list selection moved
// back to the map's environment.
long ZVAChangeEnvironment::Reverse()
{
    if (ZVMap* map = gWorld.GetGameMap(); map != nullptr && mHadMap) map->SetEnvironmentName(mPreviousName);
    const ZVWorldPresentationHooks& hooks = ZVGetWorldPresentationHooks();
    if (hooks.mRequestFrameReset) hooks.mRequestFrameReset();
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor())
        if (auto* page = dynamic_cast<ZVUIFSEMap*>(editor->GetPage(0))) page->SelectCurrentEnvironment();
    return 0;
}

// ---- the page ---------------------------------------------------------------------------

template <class T>
T* ZVUIFSEMap::Add(T* control)
{
    // Registering with the form and recording in mControls belong together: the destructor
    // unregisters and deletes exactly what is recorded here, and GetControl searches the same
    // list.
    mForm->AddControl(control, mGroup);
    mControls.push_back(control);
    return control;
}

// Creates the controls in order, each taking the next index from the caller's counter, so
// inserting one shifts the indices of those after it. The mode switch runs last, when the controls
// it touches exist.
ZVUIFSEMap::ZVUIFSEMap(unsigned long& counter, ZVUIFScenarioEditor* form, UIFont* font, uint32_t group)
    : ZVUIFSEMainGroup(form, group)
{
    // Filled before the default-terrain list is built, which takes its lines from it.
    mTerrainTypes = ZVSEEditorTerrains();
    const auto label = [&](unsigned long id, const GERectangle& r, long text) {
        auto* l = Add(new UITextLabel(font, id, r, form, 0, counter++, 0, 0, 0));
        l->SetText(ZVScreenText(text));
        l->SetBgOpacity(0.4f);
        return l;
    };
    // A help id of 0 means that the box gets no help text.
    const auto edit = [&](unsigned long id, const GERectangle& r, unsigned long chars, const char* text, long help) {
        auto* e = Add(new UIEditBox(id, font, chars, true, r, form, counter++, 0, 0, false, false, false));
        e->SetText(UWideString(text));
        e->SetBgOpacity(0.4f);
        if (help != 0) e->SetHelpString(ZVScreenText(help));
        return e;
    };
    // Selects the first line when there is one. An empty list stays without a selection, and
    // CreateMap tests for that case with terrains and random-map types.
    const auto combo = [&](unsigned long id, const GERectangle& r, std::vector<UWideString> lines) {
        auto* c = Add(new UIComboBox(id, 1, lines, GetTextStyle(), r, 120, form, counter++, 0, 0, 0, 0));
        c->SetBgOpacity(0.4f);
        if (!lines.empty()) c->SetCurrentSelection(0);
        return c;
    };

    // The sizes, the map type and the default terrain.
    label(kzvSEMFirstDimensionLabel, At(130, 452, 74, 16), kFirstDimensionText);
    label(kzvSEMSecondDimensionLabel, At(210, 452, 74, 16), kSecondDimensionText);
    // Places the two boxes side by side, at x 130 and 210. Three characters allow up to 999, so
    // the change event is needed to hold the value to the limit.
    for (int i = 0; i < 2; ++i) {
        mDimension[i] = edit(i == 0 ? kzvSEMFirstDimension : kzvSEMSecondDimension, At(130 + 80 * i, 470, 74, 18), 3,
                             "100", 0);
        auto* change = new ZVUIFSEMChangeDimension;
        mDimension[i]->SetTriggerEvent(kzvTriggerTextChanged, change);
        change->Dereference();
    }
    label(kzvSEMDefaultTerrainLabel, At(130, 492, 154, 16), kDefaultTerrainText);
    // Starts at the same point as the first dimension label; the mode switch keeps the two from
    // showing together.
    label(kzvSEMMapStyleLabel, At(130, 452, 154, 16), kMapTypeText);
    {
        std::vector<UWideString> lines;
        for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i) lines.push_back(ZVRandomMap::GetMapTypeDisplayName(i));
        mMapStyle = combo(kzvSEMMapStyle, At(130, 470, 154, 19), lines);
    }
    {
        std::vector<UWideString> lines;
        // Lines are added in the order of mTerrainTypes, so a selected line is also an index into
        // that vector.
        for (uint32_t position : mTerrainTypes) lines.push_back(ZVSETerrainName(position));
        mDefaultTerrain = combo(kzvSEMDefaultTerrain, At(130, 510, 154, 19), lines);
    }
    mSeed = edit(kzvSEMSeed, At(45, 520, 60, 18), 6, "HE0", 0);
    // Shares its corner with the seed box: the label shows a drawn seed, the box takes a typed
    // one, and ShowModeControls shows one of them.
    mSeedValue = label(kzvSEMSeedValue, At(45, 520, 60, 16), 0);
    mSeedValue->SetText(UWideString("0"));

    // The three modes, one radio group (adjacent indices).
    mMap[0] = Add(new UIRBMap(this, kzvSEMBlankMode, At(25, 452, 100, 18), form, counter++, true));
    mMap[1] = Add(new UIRBMap(this, kzvSEMDrawnSeedMode, At(25, 472, 100, 18), form, counter++, false));
    mMap[2] = Add(new UIRBMap(this, kzvSEMTypedSeedMode, At(25, 492, 100, 18), form, counter++, false));
    const long modeTexts[3] = {kBlankModeText, kDrawnSeedModeText, kTypedSeedModeText};
    for (int i = 0; i < 3; ++i) {
        mMap[i]->SetText(ZVScreenText(modeTexts[i]), GetTextStyle());
        mMap[i]->SetBgOpacity(0.4f);
    }
    auto* create = Add(new UIBMap(this, kzvSEMCreateMap, At(25, 545, 100, 20), form, counter++));
    create->SetText(ZVScreenText(kCreateMapText), GetTextStyle());

    label(kzvSEMRandomMapSizeLabel, At(130, 492, 154, 16), kRandomMapSizeText);
    {
        std::vector<UWideString> lines;
        for (long i = 0; i < 5; ++i) lines.push_back(ZVScreenText(kFirstSizeText + i));
        mRandomMapSize = combo(kzvSEMRandomMapSize, At(130, 510, 154, 19), lines);
    }
    mElevationFileLabel = label(kzvSEMElevationFileLabel, At(300, 452, 150, 16), kElevationCaptionText);
    {
        FSPath* path = FolderPath(ZVSEElevationFolder());
        mElevationFile = Add(new IndexedFileBox(path, UWideString("*") + kElevationExtension, kzvSEMElevationFile,
                                                GetTextStyle(), GE2DPoint(300.0f, 470.0f), 150, form, counter++));
        path->Dereference();
        mElevationFile->SetHelpString(ZVScreenText(kElevationHelpText));
        mElevationFile->SetBgOpacity(0.4f);
        auto* type = new ZVUIFSEEMapType(this);
        mElevationFile->SetTriggerEvent(kzvTriggerSelectionChanged, type);
        type->Dereference();
    }
    mKeepScenario = Add(new UICheckBox(kzvSEMKeepScenario, At(300, 545, 150, 20), form, counter++, 0, 0, false, 0));
    mKeepScenario->SetText(ZVScreenText(kKeepScenarioText), GetTextStyle());
    mKeepScenario->SetBgOpacity(0.4f);
    {
        std::vector<UWideString> lines;
        // CreateMap passes the selected line less one, so these four lines stand for the values -1
        // to 2.
        for (long i = 0; i < 4; ++i) lines.push_back(ZVScreenText(kFirstSeasonText + i));
        mMapSeasonType = combo(kzvSEMSeason, At(300, 470, 150, 19), lines);
    }
    label(kzvSEMWaterDepthLabel, At(460, 452, 80, 16), kWaterDepthText);
    mWaterDepth = edit(kzvSEMWaterDepth, At(545, 452, 50, 18), 6, "0", kWaterDepthHelpText);
    label(kzvSEMWaterCutoffLabel, At(460, 472, 80, 16), kWaterCutoffText);
    mWaterCutoff = edit(kzvSEMWaterCutoff, At(545, 472, 50, 18), 6, "0", kWaterCutoffHelpText);
    label(kzvSEMLandHeightLabel, At(460, 492, 80, 16), kLandHeightText);
    mLandHeight = edit(kzvSEMLandHeight, At(545, 492, 50, 18), 6, "0", kLandHeightHelpText);
    label(kzvSEMLandCutoffLabel, At(460, 512, 80, 16), kLandCutoffText);
    mLandCutoff = edit(kzvSEMLandCutoff, At(545, 512, 50, 18), 6, "0", kLandCutoffHelpText);
    label(kzvSEMEnvironmentLabel, At(610, 452, 150, 16), kEnvironmentText);
    {
        FSPath* path = FolderPath(gStartupDirectory + "data\\" + kEnvironmentFolder);
        mEnvironment = Add(new IndexedFileBox(path, UWideString("*") + kEnvironmentExtension, kzvSEMEnvironment,
                                              GetTextStyle(), GE2DPoint(610.0f, 470.0f), 150, form, counter++));
        path->Dereference();
        mEnvironment->SetBgOpacity(0.4f);
    }
    auto* apply = Add(new UIButton(kzvSEMApplyEnvironment, nullptr, nullptr, nullptr, At(610, 495, 100, 20), form,
                                   counter++, 0, 0, 0, false));
    apply->SetText(ZVScreenText(kApplyEnvironmentText), GetTextStyle());
    {
        auto* change = new ZVUIFSEEMChangeEnvironment(mEnvironment);
        apply->SetTriggerEvent(kzvTriggerReleased, change);
        change->Dereference();
    }

    for (unsigned long id : {kzvSEMSeedValue, kzvSEMSeed, kzvSEMMapStyle, kzvSEMMapStyleLabel, kzvSEMRandomMapSize,
                             kzvSEMRandomMapSizeLabel, kzvSEMSeason})
        SetShown(id, false);
    UpdateElevationControls(false);
    // Runs the full mode switch once to bring the page into blank mode. It uses the elevation
    // label and list, so it must come after they are created.
    mMap[0]->Check();
}

// Goes through the controls in reverse order of creation and takes each off the form before
// deleting it, so that the form is not left with a pointer to a deleted control.
ZVUIFSEMap::~ZVUIFSEMap()
{
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mForm->RemoveControl(*it, mGroup);
        delete *it;
    }
}

// Searches this page's controls alone and returns null for an unknown id, which SetShown quietly
// ignores.
UIControl* ZVUIFSEMap::GetControl(unsigned long id) const
{
    for (UIControl* control : mControls)
        if (control->GetId() == id) return control;
    return nullptr;
}

void ZVUIFSEMap::SetShown(unsigned long id, bool shown)
{
    if (UIControl* control = GetControl(id)) control->SetDisplayMode(shown ? 1 : 0);
}

void ZVUIFSEMap::Activate()
{
    ZVUIFSEMainGroup::Activate();
    // Filled from the folder, not chosen: the selection event stays off.
    auto* type = new ZVUIFSEEMapType(this);
    mElevationFile->SetTriggerEvent(kzvTriggerSelectionChanged, nullptr);
    mElevationFile->Refresh(true);
    // Puts the event back once the refresh is over, so the user's own choices update the scaling
    // boxes again.
    mElevationFile->SetTriggerEvent(kzvTriggerSelectionChanged, type);
    type->Dereference();
    // The map or its environment may have changed while another page was in front.
    SelectCurrentEnvironment();
    // The refreshed list may have lost the chosen file.
    if (mMap[0]->GetIsChecked()) UpdateElevationControls(GetElevationLine() > 0);
}

// Shows controls but hides few, so it relies on HideMapControls having run just before. The label
// at the elevation list's place is shared: it is captioned for the elevation file in blank mode
// and for the season in the two random modes.
void ZVUIFSEMap::ShowModeControls(unsigned long checkedId)
{
    if (checkedId == kzvSEMBlankMode) {
        for (unsigned long id : {kzvSEMDefaultTerrainLabel, kzvSEMDefaultTerrain, kzvSEMFirstDimension,
                                 kzvSEMSecondDimension, kzvSEMFirstDimensionLabel, kzvSEMSecondDimensionLabel})
            SetShown(id, true);
        mElevationFileLabel->SetText(ZVScreenText(kElevationCaptionText));
        SetShown(kzvSEMElevationFileLabel, true);
        SetShown(kzvSEMElevationFile, true);
        // Has to follow the loop above, which shows the second dimension; with an elevation file
        // chosen this hides it again.
        UpdateElevationControls(GetElevationLine() > 0);
    } else {
        for (unsigned long id : {kzvSEMMapStyleLabel, kzvSEMMapStyle, kzvSEMRandomMapSize, kzvSEMRandomMapSizeLabel,
                                 kzvSEMSeason})
            SetShown(id, true);
        SetShown(checkedId == kzvSEMDrawnSeedMode ? kzvSEMSeedValue : kzvSEMSeed, true);
        mElevationFileLabel->SetText(ZVScreenText(kSeasonCaptionText));
        SetShown(kzvSEMElevationFileLabel, true);
        SetShown(kzvSEMElevationFile, false);
    }
    // HideMapControls hides these too, although they belong to every mode, so they are brought
    // back whichever button was checked.
    for (unsigned long id : {kzvSEMEnvironment, kzvSEMEnvironmentLabel, kzvSEMApplyEnvironment}) SetShown(id, true);
}

// The scaling boxes and the second dimension exclude each other. In blank mode a chosen file shows
// the former and no file shows the latter; in the random modes both are hidden, whatever the
// argument.
void ZVUIFSEMap::UpdateElevationControls(bool elevationChosen)
{
    const bool blank = mMap[0] != nullptr && mMap[0]->GetIsChecked();
    for (unsigned long id : kScalingControls) SetShown(id, blank && elevationChosen);
    SetShown(kzvSEMSecondDimension, blank && !elevationChosen);
    SetShown(kzvSEMSecondDimensionLabel, blank && !elevationChosen);
}

void ZVUIFSEMap::SelectCurrentEnvironment()
{
    ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr || mEnvironment == nullptr) return;
    unsigned long line = 0;
    const UILBString* list = mEnvironment->GetListBox();
    // Falls back to the first line when the map's environment is not in the list, so the list may
    // then show a name other than the map's.
    if (list == nullptr || !list->FindString(map->GetEnvironmentName(), line, false)) line = 0;
    mEnvironment->SetCurrentSelection(line);
}

// No box and no selection also give 0, so callers can treat every value above 0 as a chosen file.
unsigned long ZVUIFSEMap::GetElevationLine() const
{
    unsigned long line = 0;
    if (mElevationFile == nullptr || mElevationFile->GetCurrentSelection(line) != 0) return 0;
    return line;
}

// Writes the clamped number back, so the box shows the size that is really used. An empty box
// reads as 0 and becomes the minimum; "450" becomes 400.
uint32_t ZVUIFSEMap::ReadDimension(UIEditBox* box)
{
    const auto value = static_cast<unsigned long>(std::atoi(box->GetText(0)));
    const unsigned long clamped = std::clamp<unsigned long>(value, kzvSEMinMapSide, kzvSEMaxMapSide);
    box->SetText(clamped);
    return uint32_t(clamped);
}

// Starts a new generator for each draw, so the same start value gives the same seed again. That
// makes a fixed sSeedSource repeatable.
uint32_t ZVUIFSEMap::DrawSeed()
{
    URandomIntegers random;
    random.SetSeed(sSeedSource != nullptr ? sSeedSource() : TMGetTime());
    return uint32_t(random.Generate(0L, 1000000L));
}

// Reads the boxes at the moment of the click and hands their values to the action, so later edits
// on the page don't change those values.
void ZVUIFSEMap::CreateMap()
{
    const bool keep = mKeepScenario->GetIsChecked();
    if (mMap[0]->GetIsChecked()) {
        const uint32_t first = ReadDimension(mDimension[0]);
        const uint32_t second = ReadDimension(mDimension[1]);
        unsigned long line = 0;
        // Without a usable terrain nothing is queued, though the dimension boxes have already been
        // corrected.
        if (mDefaultTerrain->GetCurrentSelection(line) != 0 || line >= mTerrainTypes.size()) return;
        auto* action = new ZVSEACreateBlankMap(this, first, second, mTerrainTypes[line], keep);
        if (const unsigned long file = GetElevationLine(); file > 0) {
            const std::vector<UWideString> entries = mElevationFile->GetEntries();
            ZVSEElevationScale scale;
            scale.mLandCutoff = std::atoi(mLandCutoff->GetText(0));
            scale.mLandHeight = std::atoi(mLandHeight->GetText(0));
            scale.mWaterDepth = std::atoi(mWaterDepth->GetText(0));
            scale.mWaterCutoff = std::atoi(mWaterCutoff->GetText(0));
            // The selected line is used directly as an index into the entries, hence the bounds
            // check. The elevation must be set before the action goes into the queue.
            if (file < entries.size()) action->SetElevation(entries[file], scale);
        }
        ZVActionQueue::Add(action);
        action->Dereference();
        // A blank map also gets a new seed, which GetRandomSeed then returns; the seed label is
        // not changed.
        mRandomSeed = DrawSeed();
        return;
    }
    unsigned long size = 0, type = 0, season = 0;
    // A missing selection counts as the first line here, unlike a missing map type, which stops
    // the creation.
    if (mRandomMapSize->GetCurrentSelection(size) != 0) size = 0;
    if (mMapSeasonType->GetCurrentSelection(season) != 0) season = 0;
    if (mMap[1]->GetIsChecked()) {
        mRandomSeed = DrawSeed();
        mSeedValue->SetText(long(mRandomSeed));
    } else {
        // Text that doesn't start with a number gives seed 0.
        mRandomSeed = uint32_t(std::atoi(mSeed->GetText(0)));
    }
    // Without a random-map type there is nothing to create.
    if (mMapStyle->GetCurrentSelection(type) != 0) return;
    // The season is the list line less one: the first line passes -1, the third passes 1.
    auto* action = new ZVSEACreateRandomMap(this, uint32_t(size), uint32_t(type), int32_t(season) - 1, mRandomSeed,
                                            keep);
    ZVActionQueue::Add(action);
    action->Dereference();
}
