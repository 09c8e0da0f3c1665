/*
 * Runs the trigger screen's tab for scripted camera paths: the scenario's camera objects, the
 * chosen path's list of them, a spiral generator, playback, and placing cameras with the mouse on
 * the map. Buttons and mouse steps mostly queue a CameraEdit, which changes the scenario when the
 * action queue runs it and then calls AfterCameraChange to refill both lists. mNamedLine ties the
 * name box to one line of the manager's camera list, so a typed name must be committed before that
 * line or the list changes. Handlers and queued edits find the tab afresh instead of keeping a
 * pointer to it.
 */
#include "halvenmoor/editor/ZVSETSCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSECameraFlight.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSEffectKinds.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace zvsets;

namespace {

// The group number passed to screen.Own with every control the constructor builds.
constexpr uint32_t kGroup = 15;

// Null when no trigger screen is up or it holds no camera tab, so every caller tests the result.
ZVSETSCamera* CameraTab()
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen();
    return screen != nullptr ? dynamic_cast<ZVSETSCamera*>(screen->GetTab(kzvTSCamera)) : nullptr;
}

// For control handlers, which are handed their form: the tab is found on that form's own trigger
// screen.
ZVSETSCamera* CameraTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSCamera*>(screen->GetTab(kzvTSCamera)) : nullptr;
}

// A camera object that is there: a unit with its full record and hit points.
ZVComplexUnit* LiveCamera(uint32_t id)
{
    // Null also stands for an id that is no ZVUnit. This does not test that the unit is one of the
    // scenario's cameras; callers that need that look the id up in mGlobalCameras as well.
    auto* unit = dynamic_cast<ZVUnit*>(gWorld.GetUnit(id));
    if (unit == nullptr || unit->GetComplexUnit() == nullptr || unit->mHitPoints <= 0.0f) return nullptr;
    return unit->GetComplexUnit();
}

// A change of the cameras, run from the action queue; the tab (looked up
// when it runs: the page may be gone) is refilled after it.
class CameraEdit : public ZVAction {
public:
    // The change returns the line to select in the camera list afterwards: 0 or more for a line,
    // -1 for none, -2 to keep the present one.
    CameraEdit(std::function<int64_t(ZVScenarioManager&)> change) : ZVAction(false), mChange(std::move(change)) {}
    long Execute() override
    {
        ZVScenarioManager* m = ZVSETSManager();
        if (m == nullptr) return 0;
        // The change must run before the tab is looked up and refilled, since the refill reads the
        // manager's new state. With the page closed the change still takes effect and only the
        // refill is left out.
        const int64_t line = mChange(*m);
        if (ZVSETSCamera* tab = CameraTab()) tab->AfterCameraChange(line);
        return 0;
    }

private:
    std::function<int64_t(ZVScenarioManager&)> mChange;
};

// Takes over the caller's reference: it is given up right after the action is added, so callers
// pass a fresh `new` and do not touch the action again.
void Queue(ZVAction* action)
{
    ZVActionQueue::Add(action);
    action->Dereference();
}

// False leaves `line` as the caller set it. CreateCamera counts on that: its 0 stands when nothing
// is selected.
bool Selected(const UILBString* list, uint32_t& line)
{
    unsigned long l = 0;
    if (list == nullptr || list->GetCurrentSelection(l) != 0) return false;
    line = uint32_t(l);
    return true;
}

// The fallback covers an empty box and text that does not begin with a number. Text after a number
// is ignored, so "12x" gives 12.
float Number(const UIEditBox* box, float fallback)
{
    const UWideString text = ZVSETSEditLine(box);
    const char* s = static_cast<const char*>(text);
    if (s == nullptr || *s == '\0') return fallback;
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    return end != s ? v : fallback;
}

// Whole seconds and two padded digits: 1234 gives "12.34" and 5 gives "0.05". ParseDuration reads
// the same form back.
UWideString Seconds(uint32_t hundredths)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u", hundredths / 100, hundredths % 100);
    return UWideString(text);
}

} // namespace

std::unique_ptr<ZVSETSBaseObject> ZVSETSCamera::Create(ZVSETriggerScreen& screen, uint32_t)
{
    return std::make_unique<ZVSETSCamera>(screen);
}

// The handlers bound here capture no `this`; each finds the tab through the form it is given. That
// way a late event meets a null check and not a tab that is gone.
ZVSETSCamera::ZVSETSCamera(ZVSETriggerScreen& screen) : ZVSETSBaseObject(&screen, kzvTSCamera)
{
    UIForm* form = screen.GetForm();
    UIFont* font = screen.GetFont();
    // Each control built below goes through here, which gives it the tab's opacity and enters it
    // in the tab's group on the screen.
    const auto own = [&](UIControl* c) {
        c->SetBgOpacity(0.4f);
        screen.Own(c, kGroup);
        return c;
    };
    // Rectangles include their right edge, hence the -1: x 329 and width 120 span 329 to 448, and
    // the next column can begin at 453 without touching it.
    const auto label = [&](unsigned long id, long text, long x, long y, long width) {
        auto* l = new UITextLabel(font, id, GERectangle(x, y, x + width - 1, y + 18), form, 0, screen.NextIndex(), 0,
                                  0, 0);
        l->SetText(ZVSETSText(text));
        own(l);
        return l;
    };
    // A null `initial` leaves the box empty for ShowEntry or AfterCameraChange to fill; the
    // generator's boxes start with a usable number.
    const auto edit = [&](unsigned long id, unsigned long chars, long x, long y, long width, const char* initial) {
        auto* e = new UIEditBox(id, font, chars, false, GERectangle(x, y, x + width - 1, y + 18), form,
                                screen.NextIndex(), 0, 0, false, false, false);
        if (initial != nullptr) e->SetText(UWideString(initial));
        own(e);
        return e;
    };
    // The step is a member function of the tab, called on whichever tab the form holds at the time
    // of the press.
    const auto button = [&](unsigned long id, long text, long x, long y, long width, void (ZVSETSCamera::*step)()) {
        auto* b = new UIButton(id, nullptr, nullptr, nullptr, GERectangle(x, y, x + width - 1, y + 18), form,
                               screen.NextIndex(), 0, 0, 0, false);
        b->SetText(ZVSETSText(text), nullptr);
        own(b);
        Bind(b, {1008}, [step](UIForm* f, UIControl*) {
            if (ZVSETSCamera* tab = CameraTab(f)) (tab->*step)();
        });
        return b;
    };

    // The path's playing time and the generator (shown with a path).
    mDurationLabel = label(2604, 30369, 329, 336, 120);
    mDurationEditBox = edit(2605, 6, 453, 336, 60, nullptr);
    // The duration box is left out of mPathControls on purpose: whether it shows depends on the
    // radio buttons, which ShowSoundTime decides.
    mPathControls = {mDurationLabel};
    // The time typed, or taken from a sound's length.
    mSpecifyTimeRadio = new UIRadioButton(2640, GERectangle(329L, 358L, 448L, 376L), form, screen.NextIndex(), 0, 0,
                                          false, true, false, 0);
    mSpecifyTimeRadio->SetText(ZVSETSText(30518), nullptr);
    own(mSpecifyTimeRadio);
    mSoundTimeRadio = new UIRadioButton(2641, GERectangle(453L, 358L, 578L, 376L), form, screen.NextIndex(), 0, 0,
                                        false, false, false, 0);
    mSoundTimeRadio->SetText(ZVSETSText(30517), nullptr);
    own(mSoundTimeRadio);
    // One index is used up without a control, which moves the index of each control built after it
    // up by one.
    screen.NextIndex();
    mPathControls.push_back(mSpecifyTimeRadio);
    mPathControls.push_back(mSoundTimeRadio);
    Bind(mSpecifyTimeRadio, {1001}, [](UIForm* f, UIControl*) {
        if (ZVSETSCamera* tab = CameraTab(f)) tab->ShowSoundTime(false);
    });
    Bind(mSoundTimeRadio, {1001}, [](UIForm* f, UIControl*) {
        if (ZVSETSCamera* tab = CameraTab(f)) tab->ShowSoundTime(true);
    });
    // Lies exactly where the duration box does, at 453, 336; ShowSoundTime shows one of the two
    // and hides the other.
    mSoundTimeLabel = label(2642, 30369, 453, 336, 120);
    {
        // The list starts empty. ShowEntry fills it with the sound files each time a path is
        // shown.
        std::vector<UWideString> none;
        mSoundCombo = new UIComboBox(kzvSESoundFileComboBox, 1, none, screen.GetTextStyle(),
                                     GERectangle(329L, 379L, 578L, 397L), 200, form, screen.NextIndex(), 0, 0, 0, 0);
        mSoundCombo->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
        own(mSoundCombo);
        Bind(mSoundCombo, {1003}, [](UIForm* f, UIControl*) {
            if (ZVSETSCamera* tab = CameraTab(f)) tab->ShowSoundLength();
        });
    }
    // Whether the map shows the scenario's camera paths: the scenario's
    // flag, written by a queued action (the flag is the world's).
    mShowPathsCheckBox = new UICheckBox(2609, GERectangle(329L, 400L, 578L, 417L), form, screen.NextIndex(), 0, 0,
                                        false, 0);
    mShowPathsCheckBox->SetText(ZVSETSText(13018), nullptr);
    own(mShowPathsCheckBox);
    mPathControls.push_back(mShowPathsCheckBox);
    // Bound to two events with one handler, which reads the box's state instead of telling the
    // events apart.
    Bind(mShowPathsCheckBox, {1001, 1002}, [](UIForm* f, UIControl* c) {
        auto* box = dynamic_cast<UICheckBox*>(c);
        if (box == nullptr || CameraTab(f) == nullptr) return;
        const uint8_t shown = box->GetIsChecked() ? 1 : 0;
        // The new state is captured by value, so the action writes what the box showed at the
        // click even if the page closes before it runs.
        Queue(new CameraEdit([shown](ZVScenarioManager& manager) -> int64_t {
            manager.mShowCameraPaths = shown;
            return -2;
        }));
    });
    // One row of the generator: a label, its edit box, the starting text, and the member that
    // receives the box.
    struct Box {
        unsigned long labelId, boxId;
        long text;
        const char* initial;
        UIEditBox** box;
    };
    // GetSpiralInput reads these boxes by member, so the rows may be reordered here without
    // changing what the generator gets.
    const Box boxes[] = {
        {2626, 2623, 13026, "1.00", &mStartHeightEditBox}, {2628, 2624, 13027, "2.00", &mStartRadiusEditBox},
        {2629, 2631, 30500, "1.00", &mEndHeightEditBox},   {2630, 2632, 30397, "2.00", &mEndRadiusEditBox},
        {2635, 2637, 13030, "10", &mCameraCountEditBox},   {2634, 2638, 13033, "1.00", &mTurnsEditBox},
        {2633, 2636, 13032, "0.00", &mTargetHeightEditBox},
    };
    // Two pixels above the block's usual top, so that the check box (19 high
    // whatever it is given) clears the minimap below it.
    long y = 308;
    // Seven rows of 18 pixels start at 308, the last at 416, and leave y at 434 for the row with
    // the direction box and the button.
    for (const Box& b : boxes) {
        mPathControls.push_back(label(b.labelId, b.text, 589, y, 140));
        *b.box = edit(b.boxId, 6, 733, y, 60, b.initial);
        mPathControls.push_back(*b.box);
        y += 18;
    }
    // The direction and the button share the last row, which ends where the
    // minimap and the camera blocks begin.
    mReverseCheckBox = new UICheckBox(2639, GERectangle(589L, y, 688L, y + 17), form, screen.NextIndex(), 0, 0, false, 0);
    mReverseCheckBox->SetText(ZVSETSText(13029), nullptr);
    own(mReverseCheckBox);
    mPathControls.push_back(mReverseCheckBox);
    mGenerateButton = button(2627, 13025, 692, y, 97, &ZVSETSCamera::GenerateSpiral);
    mPathControls.push_back(mGenerateButton);

    // The path's cameras.
    label(2602, 13012, 4, 448, 275);
    std::vector<UWideString> none;
    mPathCameraList = new UILBString(2603, none, screen.GetTextStyle(), true, GERectangle(4L, 468L, 278L, 557L), form,
                                     screen.NextIndex(), 0, 0, 0);
    own(mPathCameraList);
    // The page and file buttons take the row below the lists: the path's
    // buttons stand in the column between the two lists, giving the chosen
    // camera object to the path or taking one away.
    button(2614, 30366, 282, 468, 90, &ZVSETSCamera::AddCamera);
    button(2615, 20539, 282, 488, 90, &ZVSETSCamera::RemoveCamera);
    button(2611, 13009, 282, 508, 90, &ZVSETSCamera::PlayPath);

    // Every camera object, with its Make and Delete buttons on the title's
    // row, left of the generator's last row.
    label(2600, 13011, 375, 448, 100);
    mGlobalCameraList = new UILBString(2601, none, screen.GetTextStyle(), true, GERectangle(375L, 468L, 644L, 527L),
                                       form, screen.NextIndex(), 0, 0, 0);
    own(mGlobalCameraList);
    // By the time this runs the list already has the new line selected, while mNamedLine and the
    // name box still belong to the old one.
    Bind(mGlobalCameraList, {1003}, [](UIForm* f, UIControl*) {
        ZVSETSCamera* tab = CameraTab(f);
        if (tab == nullptr) return;
        // The name typed for the camera shown before stays with it.
        tab->CommitCameraName();
        // Moves mNamedLine and the name box to the newly selected line. It must follow the commit,
        // which needs the old line, and precede the editor's selection, which uses the new one.
        tab->AfterCameraChange(-2);
        tab->SelectShownCameraInEditor();
    });
    // Up and down move the selected camera in the scenario's order.
    {
        auto* up = new UIButton(2620, nullptr, nullptr, nullptr, GERectangle(282L, 528L, 325L, 546L), form,
                                screen.NextIndex(), 0, 0, 0, false);
        up->SetText(ZVSETSText(60500), nullptr);
        own(up);
        Bind(up, {1008}, [](UIForm* f, UIControl*) {
            if (ZVSETSCamera* tab = CameraTab(f)) tab->MoveCamera(true);
        });
        auto* down = new UIButton(2621, nullptr, nullptr, nullptr, GERectangle(328L, 528L, 371L, 546L), form,
                                  screen.NextIndex(), 0, 0, 0, false);
        down->SetText(ZVSETSText(60501), nullptr);
        own(down);
        Bind(down, {1008}, [](UIForm* f, UIControl*) {
            if (ZVSETSCamera* tab = CameraTab(f)) tab->MoveCamera(false);
        });
        // Up, down and the order of their names: in the column left of the
        // list (the minimap holds the corner right of it), below the path's.
        button(2622, 60525, 282, 548, 90, &ZVSETSCamera::SortCameras);
    }
    mCameraNameEditBox = edit(2607, 28, 375, 530, 178, nullptr);
    Bind(mCameraNameEditBox, {1009}, [](UIForm* f, UIControl*) {
        if (ZVSETSCamera* tab = CameraTab(f)) tab->CommitCameraName();
    });
    button(2612, 13017, 477, 448, 54, &ZVSETSCamera::CreateCamera);
    button(2613, 30306, 533, 448, 54, &ZVSETSCamera::DeleteCamera);
    button(2616, 13021, 557, 530, 88, &ZVSETSCamera::AdjustCamera);
}

ZVSETSCamera::~ZVSETSCamera() = default;

// Lets code outside the tab ask which path is shown. `index` is written only when the result is
// true.
bool ZVSETSChosenCameraPath(uint32_t& index)
{
    const ZVSETSCamera* tab = CameraTab();
    if (tab == nullptr || !tab->mHasEntry) return false;
    index = tab->mSelection;
    return true;
}

// Looked up by index at each call and not kept, as paths can be deleted between calls. Null
// without a manager or a shown entry.
ZVSMCameraPath* ZVSETSCamera::GetPath() const
{
    ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr && mHasEntry ? m->GetCameraPath(mSelection) : nullptr;
}

// The lines stand in the order of the manager's mGlobalCameras, and the rest of the tab uses a
// line number as an index into it. The refill drops the selection, so AfterCameraChange puts it
// back.
void ZVSETSCamera::FillGlobalCameraList()
{
    // Selection events are muted for the refill; otherwise the list's handler could commit a name
    // and start another refill from inside this one.
    ZVSETSMute mute(mGlobalCameraList, {1003});
    mGlobalCameraList->DeleteAllEntries();
    if (ZVScenarioManager* m = ZVSETSManager()) mGlobalCameraList->AppendStringArray(m->GetGlobalCameraNames());
}

// Besides filling the list this writes to the path: dead cameras are taken out first, so that list
// lines and mUnits indices agree.
void ZVSETSCamera::FillPathCameraList()
{
    ZVSETSMute mute(mPathCameraList, {1003});
    mPathCameraList->DeleteAllEntries();
    ZVScenarioManager* m = ZVSETSManager();
    ZVSMCameraPath* path = GetPath();
    if (m == nullptr || path == nullptr) return;
    // Cameras that are gone leave the path.
    for (uint32_t k = 0; k < path->mUnits.size();) {
        // After a removal k stays, because the next camera has moved into its place. Stepping on
        // would leave that one untested.
        if (LiveCamera(path->mUnits[k]) == nullptr)
            path->RemoveUnit(*m, k);
        else
            ++k;
    }
    std::vector<UWideString> names;
    for (uint32_t id : path->mUnits) {
        UWideString name;
        // No null test is needed: the loop above has just dropped every id for which LiveCamera
        // gives null.
        LiveCamera(id)->GetDisplayName(name, true);
        names.push_back(name.GetLength() != 0 ? name : UWideString(" "));
    }
    mPathCameraList->AppendStringArray(names);
}

// Brings the tab back in line with the manager after a change: both lists, mNamedLine and the name
// box. Text typed but not committed is overwritten here, so callers that want to keep it call
// CommitCameraName first.
void ZVSETSCamera::AfterCameraChange(int64_t globalLine)
{
    // Both selections are read before the refills below, which clear them.
    uint32_t pathLine = 0;
    const bool hadPathLine = Selected(mPathCameraList, pathLine);
    uint32_t current = 0;
    const bool hadGlobal = Selected(mGlobalCameraList, current);
    // -2: keep the global line as it is.
    if (globalLine == -2) globalLine = hadGlobal ? int64_t(current) : -1;
    FillGlobalCameraList();
    const unsigned long count = mGlobalCameraList->GetNumLines();
    // Stays -1 when no line is asked for or the list is empty; a name commit then does nothing.
    mNamedLine = -1;
    if (globalLine >= 0 && count > 0) {
        const unsigned long line = std::min<unsigned long>(static_cast<unsigned long>(globalLine), count - 1);
        ZVSETSMute mute(mGlobalCameraList, {1003});
        mGlobalCameraList->ChangeSelectionIndex(line, false, true);
        mNamedLine = int64_t(line);
    }
    // The name box holds the selected camera's own name.
    UWideString name;
    if (ZVScenarioManager* m = ZVSETSManager(); m != nullptr && mNamedLine >= 0)
        if (ZVComplexUnit* u = LiveCamera(m->mGlobalCameras[size_t(mNamedLine)]); u != nullptr && u->mCustomName != nullptr)
            name = *u->mCustomName;
    // A camera without a custom name leaves the box empty, even though its list line may show a
    // display name.
    mCameraNameEditBox->SetText(name);
    FillPathCameraList();
    const unsigned long pathCount = mPathCameraList->GetNumLines();
    // The path list keeps its line too, moved up to the last one if the list became shorter.
    if (hadPathLine && pathCount > 0)
        mPathCameraList->ChangeSelectionIndex(std::min<unsigned long>(pathLine, pathCount - 1), false, true);
}

// Queues up to three actions that must run in this order: the typed name, the sort, then the
// editor's selection.
void ZVSETSCamera::SortCameras()
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    uint32_t g = 0;
    const bool hadSelection = Selected(mGlobalCameraList, g);
    // The name typed for the shown camera stays with it and counts in the
    // order (its change is queued first).
    CommitCameraName();
    Queue(new CameraEdit([hadSelection](ZVScenarioManager& manager) -> int64_t {
        manager.SortGlobalCameras();
        // With a selection the first camera of the new order gets selected; the old one is not
        // followed to its new place.
        return hadSelection ? 0 : -1;
    }));
    if (!hadSelection) return;
    // A separate action, because mNamedLine gets its new value only when the sort's own refill has
    // run, after its change returned.
    Queue(new CameraEdit([](ZVScenarioManager&) -> int64_t {
        if (ZVSETSCamera* tab = CameraTab()) tab->SelectShownCameraInEditor();
        return -2;
    }));
}

// Makes the editor's unit selection match the camera in the name box. The old selection is cleared
// even when no camera is shown.
void ZVSETSCamera::SelectShownCameraInEditor()
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    ZVScenarioManager* m = ZVSETSManager();
    if (editor == nullptr) return;
    editor->ZVClearSelectedUnits();
    // The sign is tested before the cast: -1 as a size_t would be a huge index.
    if (m == nullptr || mNamedLine < 0 || size_t(mNamedLine) >= m->mGlobalCameras.size()) return;
    const uint32_t id = m->mGlobalCameras[size_t(mNamedLine)];
    if (LiveCamera(id) != nullptr) editor->AddSelectedUnit(gWorld.GetUnit(id));
}

// Writes the name box to the camera at mNamedLine, which is not necessarily the selected line. It
// only queues the write, so the unit still has its old name when this returns.
void ZVSETSCamera::CommitCameraName()
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr || mNamedLine < 0 || size_t(mNamedLine) >= m->mGlobalCameras.size()) return;
    const uint32_t id = m->mGlobalCameras[size_t(mNamedLine)];
    const UWideString typed = ZVSETSEditLine(mCameraNameEditBox);
    ZVComplexUnit* u = LiveCamera(id);
    // A camera that is gone keeps no name; an unchanged name queues nothing.
    if (u == nullptr || (u->mCustomName != nullptr && *u->mCustomName == typed)) return;
    // Holds the camera's id and the text, not the line, so a sort, move or deletion that comes
    // first cannot put the name on another camera.
    Queue(new CameraEdit([id, typed](ZVScenarioManager&) -> int64_t {
        if (ZVComplexUnit* camera = LiveCamera(id)) {
            // The old name is freed before its pointer is replaced; deleting null does nothing, so
            // a camera without a name needs no case of its own.
            delete camera->mCustomName;
            camera->mCustomName = new UWideString(typed);
        }
        return -2;
    }));
}

void ZVSETSCamera::CreateCamera()
{
    uint32_t g = 0;
    if (Selected(mGlobalCameraList, g)) CommitCameraName();
    const uint32_t position = g + 1;
    Queue(new CameraEdit([position](ZVScenarioManager& m) -> int64_t {
        // A negative result means no camera was made, so the selection is kept. In an empty list
        // place 1 is past the end after the append, and the selected line becomes 0.
        if (m.CreateGlobalCamera(position) < 0) return -2;
        // The new camera's line; past the end it was appended.
        return position < m.mGlobalCameras.size() ? int64_t(position) : int64_t(m.mGlobalCameras.size() - 1);
    }));
}

// Takes the camera out of the whole scenario, where RemoveCamera takes it out of the shown path
// only.
void ZVSETSCamera::DeleteCamera()
{
    uint32_t g = 0;
    if (!Selected(mGlobalCameraList, g)) return;
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr || g >= m->mGlobalCameras.size()) return;
    const uint32_t id = m->mGlobalCameras[g];
    // The name box lets go of the camera at once, so no later commit queues a name for it.
    mNamedLine = -1;
    Queue(new CameraEdit([id, g](ZVScenarioManager& manager) -> int64_t {
        // By the id: the line may have moved since the press.
        const auto it = std::find(manager.mGlobalCameras.begin(), manager.mGlobalCameras.end(), id);
        if (it == manager.mGlobalCameras.end()) return -2;
        // The editor's selection lets go of the unit before it goes.
        if (auto* editor = ZVGetScenarioEditor(); editor != nullptr)
            if (RTSUnit* unit = gWorld.GetUnit(id)) editor->RemoveSelectedUnit(unit);
        manager.RemoveGlobalCamera(uint32_t(it - manager.mGlobalCameras.begin()));
        // Line g now holds the camera that followed the deleted one; if it was the last,
        // AfterCameraChange moves g up by one.
        return manager.mGlobalCameras.empty() ? -1 : int64_t(g);
    }));
}

// Acts at once, not through the queue, since only the path's list of ids changes and no unit. A
// camera may stand in a path more than once, as no duplicate is refused.
void ZVSETSCamera::AddCamera()
{
    ZVScenarioManager* m = ZVSETSManager();
    ZVSMCameraPath* path = GetPath();
    uint32_t g = 0;
    if (m == nullptr || path == nullptr || !Selected(mGlobalCameraList, g) || g >= m->mGlobalCameras.size()) return;
    const uint32_t id = m->mGlobalCameras[g];
    if (LiveCamera(id) == nullptr) return;
    uint32_t s = 0;
    const uint32_t at = Selected(mPathCameraList, s) ? std::min<uint32_t>(s + 1, uint32_t(path->mUnits.size())) : 0;
    path->mUnits.insert(path->mUnits.begin() + long(at), id);
    // The path's lengths depend on its cameras and must be worked out again after each insertion.
    path->ComputeLengths(*m);
    FillPathCameraList();
    mPathCameraList->ChangeSelectionIndex(at, false, true);
}

void ZVSETSCamera::RemoveCamera()
{
    ZVScenarioManager* m = ZVSETSManager();
    ZVSMCameraPath* path = GetPath();
    uint32_t s = 0;
    if (m == nullptr || path == nullptr || !Selected(mPathCameraList, s) || s >= path->mUnits.size()) return;
    path->RemoveUnit(*m, s);
    FillPathCameraList();
    const unsigned long count = mPathCameraList->GetNumLines();
    // Selects the camera that moved into the gap, or the new last one, so repeated presses work
    // down the path.
    if (count > 0) mPathCameraList->ChangeSelectionIndex(std::min<unsigned long>(s, count - 1), false, true);
}

// Changes the order at once. The first camera cannot go up nor the last one down; both presses do
// nothing.
void ZVSETSCamera::MoveCamera(bool up)
{
    ZVScenarioManager* m = ZVSETSManager();
    uint32_t g = 0;
    if (m == nullptr || !Selected(mGlobalCameraList, g) || g >= m->mGlobalCameras.size()) return;
    if (up ? g == 0 : g + 1 >= m->mGlobalCameras.size()) return;
    // The queued name carries the camera's id, so the move below does not misplace it. The refill
    // at the end shows the old name until that action has run and refilled the tab again.
    CommitCameraName();
    if (up)
        m->MoveGlobalCameraUp(g);
    else
        m->MoveGlobalCameraDown(g);
    // The selection follows the moved camera to its new line.
    AfterCameraChange(up ? int64_t(g) - 1 : int64_t(g) + 1);
}

namespace {

// Does nothing when no path plays, so the view is left alone in that case.
void StopFlight()
{
    ZVCameraControl& camera = gWorld.mCameraControl;
    if (camera.mPlayingPath != 0) {
        camera.SkipToPathEnd();
        camera.SetZoomStyle(2);
    }
}

} // namespace

// One button starts and stops: a press during a flight ends it and starts no other.
void ZVSETSCamera::PlayPath()
{
    Queue(new CameraEdit([](ZVScenarioManager& manager) -> int64_t {
        ZVCameraControl& camera = gWorld.mCameraControl;
        if (camera.mPlayingPath != 0) {
            StopFlight();
            // Cleared along with the flight; otherwise UpdateMouse would take it for one that
            // ended by itself and move the view.
            sPathPlaying = false;
            return -2;
        }
        // What the tab shows is the path's first.
        auto* editor = ZVGetScenarioEditor();
        // Must come before the flight starts, because ApplyEntry ends a running flight.
        if (editor != nullptr) editor->ApplyCurrentPage();
        // Looked up only after the page was applied, so that the path flown is the one the tab
        // holds then.
        ZVSETSCamera* tab = CameraTab();
        const ZVSMCameraPath* path = tab != nullptr ? tab->GetPath() : nullptr;
        if (path == nullptr || path->mUnits.empty()) return -2;
        (void)manager;
        ZVSEFlyCameraPath(camera, *path);
        // Taken from the camera control and not just set, as the flight may not have started.
        sPathPlaying = camera.mPlayingPath != 0;
        return -2;
    }));
}

// Selects the camera under the pointer in both the tab and the editor. A miss returns false and
// leaves both selections as they were.
bool ZVSETSCamera::PickOnMap(const GE2DPoint& point)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    ZVScenarioManager* m = ZVSETSManager();
    if (editor == nullptr || m == nullptr) return false;
    const GERectangle& view = editor->GetViewRectangle();
    // The left and top edges belong to the view, the right and bottom ones do not: in a view from
    // 0 to 800, x 799 is inside and 800 outside.
    if (point.GetX() < view.GetLeft() || point.GetX() >= view.GetRight() || point.GetY() < view.GetTop() ||
        point.GetY() >= view.GetBottom())
        return false;
    const ZVSEUnitRef picked = ZVSEUnit::PickUnit(point);
    RTSUnit* unit = picked.mId != 0 ? ZVSEFindUnit(picked) : nullptr;
    if (unit == nullptr) return false;
    // Any unit can be picked, but only one listed among the scenario's cameras counts.
    const auto it = std::find(m->mGlobalCameras.begin(), m->mGlobalCameras.end(), unit->GetID());
    if (it == m->mGlobalCameras.end() || LiveCamera(*it) == nullptr) return false;
    CommitCameraName();
    AfterCameraChange(int64_t(it - m->mGlobalCameras.begin()));
    editor->ZVClearSelectedUnits();
    editor->AddSelectedUnit(unit);
    return true;
}

namespace {

// False when the world view has no ground pick set or the pointer meets no ground; `ground` is not
// to be used then.
bool GroundUnder(const GE2DPoint& point, GE3DPoint& ground)
{
    const ZVUIWorldView& view = ZVGetWorldView();
    return view.pickGround && view.pickGround(point, ground);
}

bool InEditorView(const ZVUIFScenarioEditor& editor, const GE2DPoint& point)
{
    const GERectangle& view = editor.GetViewRectangle();
    return point.GetX() >= view.GetLeft() && point.GetX() < view.GetRight() && point.GetY() >= view.GetTop() &&
           point.GetY() < view.GetBottom();
}

// The paths through a camera have new lengths once it moved or turned.
void RecomputePathsThrough(ZVScenarioManager& manager, uint32_t id)
{
    // Each path is worked out once, even when the camera stands in it several times.
    for (const auto& path : manager.mCameraPaths)
        if (std::find(path->mUnits.begin(), path->mUnits.end(), id) != path->mUnits.end())
            path->ComputeLengths(manager);
}

// A camera may be put down over any tile of the map.
bool CameraTileTest(const RTSPlayer*, const ZVUnitClass&, int32_t x, int32_t y)
{
    // Without a map every tile passes. Negative coordinates are refused before the casts, which
    // would turn -1 into a very large tile number.
    const RTSMap* map = gWorld.GetMap();
    return map == nullptr ||
           (x >= 0 && y >= 0 && map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr);
}

} // namespace

// Ends a drag by dropping the camera at x, y or by cancelling, and puts the ghost unit's tile test
// back. Deactivate calls it without knowing whether a drag runs.
void ZVSETSCamera::EndDrag(bool drop, float x, float y)
{
    bool dropped = false;
    const auto* editor = dynamic_cast<const ZVUIFScenarioEditor*>(mScreen->GetForm());
    // The id is taken before the drop, while the dragged camera is still the editor's first
    // selected unit as BeginDrag left it.
    const uint32_t id =
        editor != nullptr && !editor->GetSelectedUnits().empty() ? editor->GetSelectedUnits().front()->GetID() : 0;
    if (drop)
        dropped = mMove.Drop(x, y);
    else
        mMove.CancelMove();
    // Still moving means the drop was refused: the drag goes on and needs the camera's tile test,
    // so nothing is put back yet.
    if (mMove.GetMoving()) return;
    // The saved test is put back only if ours is still the one in place; a test set by other code
    // in the meantime is kept.
    if (mTileTestSwapped && ZVGhostUnit::GetTileTest() == &CameraTileTest) ZVGhostUnit::SetTileTest(mSavedTileTest);
    mTileTestSwapped = false;
    mSavedTileTest = nullptr;
    if (dropped)
        Queue(new CameraEdit([id](ZVScenarioManager& manager) -> int64_t {
            RecomputePathsThrough(manager, id);
            return -2;
        }));
}

// Starts moving the camera under the pointer. PickOnMap comes first because it makes that camera
// the editor's selected unit, which is read back below.
bool ZVSETSCamera::BeginDrag(const GE2DPoint& point)
{
    GE3DPoint ground;
    if (!PickOnMap(point) || !GroundUnder(point, ground)) return false;
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    if (editor == nullptr || editor->GetSelectedUnits().empty()) return false;
    const auto* camera = dynamic_cast<const ZVUnit*>(editor->GetSelectedUnits().front());
    if (camera == nullptr || !mMove.BeginMove(ZVSERefOf(*camera), false)) return false;
    const GE3DPoint& at = camera->GetPosition3D();
    // The distance from the camera to the grabbed ground point is kept, so the camera does not
    // jump to the pointer: grabbed at 52 with the camera at 50, it stands at 58 when the pointer
    // reaches 60.
    mGrabX = ground.GetX() - at.GetX();
    mGrabY = ground.GetY() - at.GetY();
    // The old test is saved only once. Saving again while ours is in place would store
    // CameraTileTest itself and lose the real one.
    if (!mTileTestSwapped) {
        mSavedTileTest = ZVGhostUnit::GetTileTest();
        ZVGhostUnit::SetTileTest(&CameraTileTest);
        mTileTestSwapped = true;
    }
    // Starts at the camera's own place, so that a drop after a lift with no sideways motion has a
    // valid position.
    mGroundX = at.GetX();
    mGroundY = at.GetY();
    mLifting = false;
    mMove.Follow(at.GetX(), at.GetY());
    return true;
}

// Turns the editor's first selected unit if it is one of the scenario's cameras. The pointer need
// not be over it.
bool ZVSETSCamera::BeginTurn(const GE2DPoint& point)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    ZVScenarioManager* m = ZVSETSManager();
    if (editor == nullptr || m == nullptr || editor->GetSelectedUnits().empty()) return false;
    const uint32_t id = editor->GetSelectedUnits().front()->GetID();
    if (std::find(m->mGlobalCameras.begin(), m->mGlobalCameras.end(), id) == m->mGlobalCameras.end()) return false;
    const ZVComplexUnit* camera = LiveCamera(id);
    if (camera == nullptr) return false;
    mTurning = true;
    mTurnCamera = id;
    // The pitch is kept here through the whole turn, because the unit's own changes only when
    // queued actions run; adding to that could lose steps.
    mTurnPitch = camera->mOrientation.GetPitch();
    mTurnLast = point;
    return true;
}

// One step of a turn. With `tilt` the pointer's vertical motion changes the pitch, otherwise the
// camera is turned to face the ground point under the pointer.
void ZVSETSCamera::TurnTo(const GE2DPoint& point, bool tilt)
{
    const ZVComplexUnit* camera = LiveCamera(mTurnCamera);
    if (!mTurning || camera == nullptr) return;
    float yaw = camera->mOrientation.GetYaw();
    if (tilt) {
        // Each step measures the motion since the last one.
        mTurnPitch += (mTurnLast.GetY() - point.GetY()) * kTiltPerPixel;
    } else {
        GE3DPoint ground;
        if (!GroundUnder(point, ground)) return;
        const GE3DPoint& at = camera->GetPosition3D();
        const float dx = ground.GetX() - at.GetX(), dy = ground.GetY() - at.GetY();
        // A point right at the camera gives no direction, so the yaw is left as it is.
        if (dx == 0.0f && dy == 0.0f) return;
        // Yaw 0 looks along +y: a point at dx 0, dy 5 gives 0, and one at dx 5, dy 0 gives minus a
        // quarter turn.
        yaw = std::atan2(-dx, dy);
    }
    mTurnLast = point;
    const uint32_t id = mTurnCamera;
    const float pitch = mTurnPitch;
    Queue(new CameraEdit([id, yaw, pitch](ZVScenarioManager& manager) -> int64_t {
        ZVComplexUnit* unit = LiveCamera(id);
        if (unit == nullptr) return -2;
        // Starts from the unit's present location, so only the orientation changes and the
        // position stays. The roll is set to 0.
        GETransformation where = unit->mLocation;
        where.SetOrientationYPR(yaw, pitch, 0.0f);
        unit->SetTransformation(where, true);
        unit->SetOrientation(ZVSEOrientationOf(where), true);
        RecomputePathsThrough(manager, id);
        return -2;
    }));
}

// Selects one camera at most, the first in the order UnitsInRectangle gives them. A band without a
// camera clears the selection in the list and in the editor.
bool ZVSETSCamera::SelectInBand(const GERectangle& rectangle)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    ZVScenarioManager* m = ZVSETSManager();
    if (editor == nullptr || m == nullptr) return false;
    // Both outcomes below refill the name box, so what was typed has to be queued first.
    CommitCameraName();
    for (const uint32_t id : ZVSEUnit::UnitsInRectangle(rectangle)) {
        const auto it = std::find(m->mGlobalCameras.begin(), m->mGlobalCameras.end(), id);
        RTSUnit* unit = gWorld.GetUnit(id);
        if (it == m->mGlobalCameras.end() || unit == nullptr || LiveCamera(id) == nullptr) continue;
        AfterCameraChange(int64_t(it - m->mGlobalCameras.begin()));
        editor->ZVClearSelectedUnits();
        editor->AddSelectedUnit(unit);
        return true;
    }
    AfterCameraChange(-1);
    mGlobalCameraList->ClearSelection();
    editor->ZVClearSelectedUnits();
    return false;
}

// Draws mDrawn, the very rectangle UpdateMouse marked as dirty, so the lines stay inside the area
// being redrawn.
void ZVSETSCamera::DrawBand(UIForm& form)
{
    if (!mBanding || !mBand.mActive || !mBand.mVisible) return;
    const size_t count = mBand.BuildLines(mBand.mDrawn);
    for (size_t i = 0; i < count; ++i) form.Draw(mBand.GetLine(i), false);
}

// One step of the mouse, with the modes tested in turn: a band, a moving camera, a turn, and last
// a new press inside the view. A mode in progress takes the step before any new one can begin.
long ZVSETSCamera::UpdateMouse(const GE2DPoint& point)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    const UIMouseInput left(UIMouseInput::kLeftButton), right(UIMouseInput::kRightButton);
    const bool inView = editor != nullptr && InEditorView(*editor, point);
    GE3DPoint ground;
    if (mBanding && editor != nullptr) {
        const GERectangle& view = editor->GetViewRectangle();
        // The rectangle drawn last is kept so that it is marked dirty along with the new one;
        // without that the old lines would stay on the screen.
        const GERectangle before = mBand.mDrawn;
        const bool moved = mBand.MoveCorner(point, view);
        const float dx = mBand.mCorner.GetX() - mBand.mStart.GetX(), dy = mBand.mCorner.GetY() - mBand.mStart.GetY();
        // Measured in a straight line: 3 across and 4 down count as 5. Once active the band stays
        // so, even if the pointer comes back to its start.
        if (!mBand.mActive && std::sqrt(dx * dx + dy * dy) >= kzvBandThreshold) mBand.mActive = true;
        UIManager* manager = editor->GetManager();
        if (mBand.mActive && moved) {
            mBand.mDrawn = mBand.Spanned();
            mBand.mVisible = true;
            if (manager != nullptr)
                for (const GERectangle& r : {before, mBand.mDrawn}) manager->AddDirtyRectangle(r, editor);
        }
        // The band goes on until the button is up or was let go in this step.
        if (left->GetValue() != 0 && !left->JustUnpressed()) return 0;
        // A press that never became a band leaves the selection PickOnMap made.
        if (mBand.mActive) SelectInBand(mBand.Spanned());
        // Marked once more before the flags are cleared, so that the redraw wipes the band.
        if (mBand.mVisible && manager != nullptr) manager->AddDirtyRectangle(mBand.mDrawn, editor);
        mBanding = false;
        mBand.mActive = mBand.mVisible = false;
        // A new press in the same step goes on to the cases below instead of being lost.
        if (!left->JustPressed() && !left->JustDoublePressed()) return 0;
    }
    if (mMove.GetMoving()) {
        const bool control = UIControlKey(224).GetIsHeld();
        // Lifting starts from the present point, so the first step adds no height.
        if (control && !mLifting) {
            mLifting = true;
            mLiftLast = point;
        } else if (!control && mLifting) {
            // The camera stays where it is and keeps its new distance to
            // the pointer, which moved while lifting.
            mLifting = false;
            if (GroundUnder(point, ground)) {
                // With this distance the next Follow gives mGroundX and mGroundY again. Camera at
                // 58 and pointer now at 70 makes it 12, and 70 - 12 is 58.
                mGrabX = ground.GetX() - mGroundX;
                mGrabY = ground.GetY() - mGroundY;
            }
        }
        if (mLifting) {
            // Each step measures the motion since the last one; upwards lifts.
            mMove.RaiseAnchor((mLiftLast.GetY() - point.GetY()) * kLiftPerPixel);
            mLiftLast = point;
        }
        const bool onGround = GroundUnder(point, ground);
        // While lifting, or with no ground under the pointer, the camera keeps its last place.
        if (onGround && !mLifting) {
            mGroundX = ground.GetX() - mGrabX;
            mGroundY = ground.GetY() - mGrabY;
            mMove.Follow(mGroundX, mGroundY);
        }
        // A press puts the camera down where it follows (while lifting,
        // where the lift began).
        if (inView && onGround && left->JustPressed()) {
            // If the drop is refused the drag goes on, and a control key still held begins a new
            // lift from the present point.
            mLifting = false;
            EndDrag(true, mGroundX, mGroundY);
        } else if (right->JustUnpressed()) {
            mLifting = false;
            EndDrag(false, 0.0f, 0.0f);
        }
    } else if (mTurning) {
        // The turn lasts while the right button is held. The control key is read at each step, so
        // tilting and turning can alternate within one turn.
        if (right->GetValue() == 0 || right->JustUnpressed())
            mTurning = false;
        else
            TurnTo(point, UIControlKey(224).GetIsHeld());
    } else if (inView) {
        // Tested before the single press, so a double press starts a drag and not another band.
        if (left->JustDoublePressed()) {
            BeginDrag(point);
        } else if (left->JustPressed()) {
            PickOnMap(point);
            // Held and dragged, the press becomes a band.
            mBanding = true;
            mBand.mStart = mBand.mCorner = ZVUIRoundPoint(point);
            mBand.mActive = mBand.mVisible = false;
            // The dirty rectangle starts as a single point, with nothing drawn before it.
            mBand.mDrawn = GERectangle(mBand.mStart, mBand.mStart);
        } else if (right->JustPressed())
            BeginTurn(point);
    }
    // A flight seen to have ended leaves the view at the path's last camera.
    if (sPathPlaying && gWorld.mCameraControl.mPlayingPath == 0) {
        // Cleared at once, so the view is moved a single time and the user can move it freely
        // afterwards.
        sPathPlaying = false;
        ZVSMCameraPath* path = GetPath();
        if (path != nullptr && !path->mUnits.empty())
            if (ZVComplexUnit* last = LiveCamera(path->mUnits.back())) {
                const GE3DPoint& p = last->GetPosition3D();
                gWorld.mCameraControl.LookAt(GEVector(p.GetX(), p.GetY(), p.GetZ()), true, false);
            }
    }
    return 0;
}

// Puts the selected camera where the view stands, facing the same way.
void ZVSETSCamera::AdjustCamera()
{
    ZVScenarioManager* m = ZVSETSManager();
    uint32_t g = 0;
    if (m == nullptr || !Selected(mGlobalCameraList, g) || g >= m->mGlobalCameras.size()) return;
    const uint32_t id = m->mGlobalCameras[g];
    if (LiveCamera(id) == nullptr) return;
    Queue(new CameraEdit([id](ZVScenarioManager& manager) -> int64_t {
        ZVComplexUnit* camera = LiveCamera(id);
        if (camera == nullptr) return -2;
        // Read when the action runs, so it is the view of that moment and not of the button press.
        const GETransformation& view = gWorld.mCameraControl.mTransformation;
        const GEOrientation look = ZVSEOrientationOf(view);
        // Built anew from yaw, pitch and position, which leaves out any roll of the view.
        GETransformation where;
        where.SetOrientationYPR(look.GetYaw(), look.GetPitch(), 0.0f);
        where.SetPosition(view.GetPosition());
        camera->SetTransformation(where, true);
        camera->SetOrientation(ZVSEOrientationOf(where), true);
        // The paths through it have new lengths.
        for (const auto& path : manager.mCameraPaths)
            if (std::find(path->mUnits.begin(), path->mUnits.end(), id) != path->mUnits.end())
                path->ComputeLengths(manager);
        return -2;
    }));
}

// A box without a number keeps the default that ZVSESpiralInput gives its field.
ZVSESpiralInput ZVSETSCamera::GetSpiralInput() const
{
    ZVSESpiralInput in;
    in.mStartHeight = Number(mStartHeightEditBox, in.mStartHeight);
    in.mStartRadius = Number(mStartRadiusEditBox, in.mStartRadius);
    in.mEndHeight = Number(mEndHeightEditBox, in.mEndHeight);
    in.mEndRadius = Number(mEndRadiusEditBox, in.mEndRadius);
    in.mTurns = Number(mTurnsEditBox, in.mTurns);
    in.mTargetHeight = Number(mTargetHeightEditBox, in.mTargetHeight);
    // An empty count gives -1. The range is tested before the cast, since converting a float that
    // does not fit an int32_t is undefined; fractions are cut, so 10.7 gives 10.
    const float steps = Number(mCameraCountEditBox, -1.0f);
    // A count no spiral takes is refused by the generator.
    in.mSteps = std::isfinite(steps) && steps >= 0.0f && steps <= float(kzvSEMaxSpiralSteps) + 1.0f ? int32_t(steps) : -1;
    in.mReverse = mReverseCheckBox->GetIsChecked();
    return in;
}

// Needs a shown path and a selected unit, the first of which becomes the spiral's centre. Input
// that ZVSEIsSpiralInput refuses changes nothing.
void ZVSETSCamera::GenerateSpiral()
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    if (editor == nullptr || GetPath() == nullptr || editor->GetSelectedUnits().empty()) return;
    const ZVSESpiralInput input = GetSpiralInput();
    if (!ZVSEIsSpiralInput(input)) return;
    // The camera list is about to change, so the name box is untied from its line and no later
    // commit can hit another camera.
    mNamedLine = -1;
    // Taken before the selection is cleared, which would leave no unit to read it from.
    const ZVSEUnitRef centre = ZVSERefOf(*editor->GetSelectedUnits().front());
    // The spiral deletes the path's cameras, the centre perhaps among them:
    // the selection lets go of them first.
    editor->ZVClearSelectedUnits();
    Queue(new ZVSEAGenerateSpiral(mSelection, centre, input));
    // An edit that changes nothing: it runs after the generator and refills the lists with the new
    // cameras.
    Queue(new CameraEdit([](ZVScenarioManager&) -> int64_t { return -2; }));
}

// Seconds as text to hundredths: "2.5" gives 250. The tiny amount added before cutting makes up
// for binary fractions, as 0.29 * 100 comes out just below 29. On false `hundredths` is left
// untouched.
bool ZVSETSCamera::ParseDuration(const UWideString& text, uint32_t& hundredths)
{
    const char* s = static_cast<const char*>(text);
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // The upper limit keeps the product at 2147483600 at most, which fits the 32-bit result.
    if (end == s || !std::isfinite(v) || v < 0.0 || v > 21474836.0) return false;
    // Hundredths cut, not rounded: 2.999 is 299.
    hundredths = uint32_t(std::floor(v * 100.0 + 1e-6));
    return true;
}

void ZVSETSCamera::Activate()
{
    if (mScreen == nullptr) return;
    mScreen->HideTextBox();
    mScreen->ShowSortButton();
    mScreen->HideShowIDsCheckBox();
    Show(mScreen->GetControl(kzvTSDuplicateButton), false);
    AfterCameraChange(-2);
}

// The commit comes first, as it needs mNamedLine. Cancelling the drag also puts the ghost unit's
// tile test back, which would otherwise stay in force after the tab is left.
void ZVSETSCamera::Deactivate()
{
    CommitCameraName();
    mNamedLine = -1;
    EndDrag(false, 0.0f, 0.0f);
    mTurning = false;
    mBanding = false;
    mBand.mActive = mBand.mVisible = false;
}

// The duration box, the sound list and the length label are named apart because they are not in
// mPathControls.
void ZVSETSCamera::HideControls()
{
    for (UIControl* c : mPathControls) Show(c, false);
    HideAll({mDurationEditBox, mSoundCombo, mSoundTimeLabel});
}

void ZVSETSCamera::ShowControls()
{
    for (UIControl* c : mPathControls) Show(c, true);
    // Which of the time controls comes back follows from the radio button, so they are not all
    // shown together.
    ShowSoundTime(mSoundTimeRadio->GetIsChecked());
}

// Swaps the typed time for the sound list and its length. While the screen's controls are hidden
// it does nothing, so it cannot bring single controls back.
void ZVSETSCamera::ShowSoundTime(bool sound)
{
    if (mScreen != nullptr && mScreen->GetControlsHidden()) return;
    Show(mDurationEditBox, !sound);
    Show(mSoundCombo, sound);
    Show(mSoundTimeLabel, sound);
    if (sound) ShowSoundLength();
}

void ZVSETSCamera::ShowSoundLength()
{
    UWideString name;
    unsigned long line = 0;
    char text[32] = "0.0";
    if (mSoundCombo->GetCurrentSelection(line) == 0 && line > 0 && line < mSoundCombo->GetListBox()->GetNumLines()) {
        mSoundCombo->GetListBox()->GetData(name, line);
        // The length as a sound-timed path would play it.
        ZVSMCameraPath probe;
        probe.mUsesSound = 1;
        probe.mSoundName = name;
        uint32_t ms = 0;
        if (probe.GetSoundLengthMs(ms)) std::snprintf(text, sizeof text, "%0.2f", double(ms) * 0.001);
    }
    mSoundTimeLabel->SetText(UWideString(text));
}

void ZVSETSCamera::ShowEntry()
{
    ZVSETSBaseObject::ShowEntry();
    // Hidden again after the base's ShowEntry, as paths are not duplicated from this tab.
    Show(mScreen->GetControl(kzvTSDuplicateButton), false);
    ZVSMCameraPath* path = GetPath();
    if (path == nullptr) return;
    mDurationEditBox->SetText(Seconds(path->mDuration));
    Fill(mSoundCombo, ZVSETSFileLines("sounds\\", ".wav,.mp3"));
    unsigned long line = 0;
    if (path->mSoundName.GetLength() == 0 || !mSoundCombo->GetListBox()->FindString(path->mSoundName, line, true))
        line = 0;
    {
        ZVSETSMute mute(mSoundCombo, {1003});
        mSoundCombo->SetCurrentSelection(line);
    }
    {
        // Checking a radio button would run its handler; both are muted and ShowSoundTime is
        // called once below.
        ZVSETSMute specify(mSpecifyTimeRadio, {1001}), sound(mSoundTimeRadio, {1001});
        if (path->mUsesSound == 1)
            mSoundTimeRadio->Check();
        else
            mSpecifyTimeRadio->Check();
    }
    ShowSoundTime(path->mUsesSound == 1);
    // Set without an event, as the handler would queue a write of the value just read.
    if (ZVScenarioManager* m = ZVSETSManager()) mShowPathsCheckBox->SetCheckedWithoutEventTrigger(m->mShowCameraPaths != 0);
    FillPathCameraList();
}

// ---- deleting a path -----------------------------------------------------------------

void ZVSETSCamera::DeleteEntry()
{
    // A path that has cameras is not deleted here but only after the question is answered. An
    // empty path goes at once.
    ZVSMCameraPath* path = GetPath();
    // sDeletingCameraPath is set by DeleteAnswered, so that the deletion it starts does not ask a
    // second time.
    if (!sDeletingCameraPath && path != nullptr && !path->mUnits.empty() && gUIManager != nullptr) {
        // Yes: with its cameras; No: the path alone; Cancel: nothing.
        gUIManager->OpenErrorFormEx2(ZVSETSText(13031), 2, reinterpret_cast<void*>(uintptr_t(mSelection)),
                                     &ZVSETSCamera::DeletePathAndCameras, &ZVSETSCamera::DeletePathOnly, nullptr,
                                     nullptr, nullptr);
        return;
    }
    ZVSETSBaseObject::DeleteEntry();
}

// The path index travels through the dialog as a pointer value. It counts only if the tab is still
// current and still shows that path; otherwise null comes back and the answer has no effect.
ZVSETSCamera* ZVSETSCamera::TabShowingPath(void* pathIndex)
{
    ZVSETSCamera* tab = CameraTab();
    if (tab == nullptr || tab->mScreen == nullptr || !tab->mHasEntry ||
        tab->mSelection != uint32_t(reinterpret_cast<uintptr_t>(pathIndex)) || tab->GetPath() == nullptr ||
        tab->mScreen->GetCurrentTab() != tab)
        return nullptr;
    return tab;
}

void ZVSETSCamera::DeleteAnswered()
{
    // Set just for this call; left on, the next path would be deleted without a question.
    sDeletingCameraPath = true;
    mScreen->DeleteEntry();
    sDeletingCameraPath = false;
}

void ZVSETSCamera::DeletePathOnly(void* pathIndex)
{
    if (ZVSETSCamera* tab = TabShowingPath(pathIndex)) tab->DeleteAnswered();
}

void ZVSETSCamera::DeletePathAndCameras(void* pathIndex)
{
    // Tested here and again when the action runs, since the shown path can change in between.
    if (TabShowingPath(pathIndex) == nullptr) return;
    // The cameras are units: they go in an action, and the path with them.
    class DeleteWithCameras : public ZVAction {
    public:
        explicit DeleteWithCameras(void* index) : ZVAction(false), mIndex(index) {}
        long Execute() override
        {
            ZVSETSCamera* tab = TabShowingPath(mIndex);
            ZVScenarioManager* m = ZVSETSManager();
            if (tab == nullptr || m == nullptr) return 0;
            // A copy, because the path's own list may shrink while its cameras are removed.
            const std::vector<uint32_t> ids = tab->GetPath()->mUnits;
            const uint8_t shown = m->mShowCameraPaths;
            // The paths are not shown while their cameras go one by one. The scenario's own
            // setting is put back once the lists are refilled.
            m->mShowCameraPaths = 0;
            for (uint32_t id : ids) {
                // Looked up afresh for each id, as every removal shifts the lines. A camera that
                // stands in the path twice is not found the second time and is skipped.
                const auto it = std::find(m->mGlobalCameras.begin(), m->mGlobalCameras.end(), id);
                if (it == m->mGlobalCameras.end()) continue;
                // The editor's selection lets go of the unit before it goes.
                if (auto* editor = ZVGetScenarioEditor(); editor != nullptr)
                    if (RTSUnit* unit = gWorld.GetUnit(id)) editor->RemoveSelectedUnit(unit);
                m->RemoveGlobalCamera(uint32_t(it - m->mGlobalCameras.begin()));
            }
            // Refills the lists and drops the dead cameras from the path, before the path itself
            // is deleted.
            tab->AfterCameraChange(-2);
            m->mShowCameraPaths = shown;
            tab->DeleteAnswered();
            return 0;
        }

    private:
        void* mIndex;
    };
    Queue(new DeleteWithCameras(pathIndex));
}

// Writes the tab's controls to the shown path and renames the effects that play it.
void ZVSETSCamera::ApplyEntry()
{
    ZVSMCameraPath* path = GetPath();
    if (path == nullptr) return;
    ZVSETSBaseObject::ApplyEntry();
    uint32_t hundredths = 0;
    // Text that is no valid time leaves the path's old duration in place.
    if (ParseDuration(ZVSETSEditLine(mDurationEditBox), hundredths)) path->mDuration = hundredths;
    if (mSoundTimeRadio->GetIsChecked()) {
        path->mUsesSound = 1;
        // Line 0 stands for no sound.
        unsigned long line = 0;
        path->mSoundName = UWideString();
        if (mSoundCombo->GetCurrentSelection(line) == 0 && line > 0 && line < mSoundCombo->GetListBox()->GetNumLines())
            mSoundCombo->GetListBox()->GetData(path->mSoundName, line);
    } else {
        // The sound name is kept, so switching back to the sound finds it again.
        path->mUsesSound = 0;
    }
    // The path's play effect is named after it with its playing time.
    if (ZVScenarioManager* m = ZVSETSManager()) {
        char time[32];
        // A path named "Intro" of 1250 hundredths gives the effects the name "Intro<12.50>".
        std::snprintf(time, sizeof time, "<%0.2f>", double(path->GetDuration()) * 0.01);
        const UWideString name = path->mName + UWideString(time);
        // Effects refer to their path by index in mValueA, so every camera effect with this index
        // takes the name.
        for (const auto& e : m->mEffects)
            if (e->IsCameraEffect() && e->mValueA == mSelection) e->mName = name;
    }
    // Writing the path ends a flight of it.
    StopFlight();
    // Cleared with the flight, so UpdateMouse does not move the view to the last camera after the
    // path was written.
    sPathPlaying = false;
}
