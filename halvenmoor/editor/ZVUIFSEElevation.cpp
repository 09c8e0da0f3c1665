/*
 * Builds and runs the editor page on which terrain height is painted and the map's cliff terrain
 * is picked. The constructor creates the controls and attaches two events: one swaps the visible
 * level controls when a tool is checked, the other passes a new list selection to ChooseCliff,
 * which loads media through the form's worker thread and queues an undoable action. Both events
 * look up the open page before they touch anything. Two members tie this together: mCliffs maps
 * list lines to cliff table positions, and mLoadedTerrain remembers the one terrain whose media
 * must be given back. Media is loaded only between Activate and Deactivate.
 */
#include "halvenmoor/editor/ZVUIFSEElevation.h"

#include <cstdio>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/editor/ZVSELoadThread.h"
#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"
#include "halvenmoor/editor/ZVUIFSEPaint.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gDBResource;

namespace {

enum : long {
    kFineToolText = 30465,
    kCoarseToolText = 30466,
    kSmoothToolText = 30467,
    kDragToolText = 30496,
    kLevelCaption1Text = 20018,
    kLevelCaption2Text = 20019,
    kCliffCaptionText = 30503,
};

// The width is fixed and the bottom edge is inclusive: a length of 66 at y 481 gives a bottom of
// 546.
GERectangle Slider(const GE2DPoint& at, unsigned long length)
{
    return GERectangle(at.GetX(), at.GetY(), at.GetX() + 19.0f, at.GetY() + float(length) - 1.0f);
}

// Null when there is no editor, or when its page 1 is missing or of another type, so callers must
// test the result.
ZVUIFSEElevation* OpenElevationPage()
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    return editor != nullptr ? dynamic_cast<ZVUIFSEElevation*>(editor->GetPage(1)) : nullptr;
}

} // namespace

// ---- sliders and events ------------------------------------------------------------

ZVUIFSEESElevation::ZVUIFSEESElevation(unsigned long id, const GE2DPoint& at, unsigned long length, UIForm* form,
                                       unsigned long index)
    : UISlider(id, Slider(at, length), kVertical, form, index, 2, 2)
{
}

void ZVUIFSEESElevation::ChangeRange(unsigned long value)
{
    // With the range 0 to 64 this is 64 - value - 24: value 0 shows 40, 40 shows 0 and 64 shows
    // -24, all within int8_t. An unchanged value leaves the label alone.
    if (long(value) != GetCurrentRangeValue())
        ZVUIFSEElevation::ShowLevel(GetForm(), long(int8_t(GetMaxRange() - long(value) - 24)));
    UISlider::ChangeRange(value);
}

ZVUIFSEESCoarse::ZVUIFSEESCoarse(unsigned long id, const GE2DPoint& at, unsigned long length, UIForm* form,
                                 unsigned long index)
    : UISlider(id, Slider(at, length), kVertical, form, index, 2, 2)
{
}

void ZVUIFSEESCoarse::ChangeRange(unsigned long value)
{
    // One step is four fine units: value 0 shows 40, 10 shows 0 and 16 shows -24, the same span as
    // the fine slider.
    ZVUIFSEElevation::ShowLevel(GetForm(), long(value) * -4 + 40);
    UISlider::ChangeRange(value);
}

long ZVUIEElevationTool::ProcessEvent(UIForm*, UIEntity* entity)
{
    // The button raising a checked event may be gone with its form by now:
    // the open page reads its own buttons.
    ZVUIFSEElevation* page = OpenElevationPage();
    if (page == nullptr) return 0;
    for (unsigned long id : {kzvSEEFineTool, kzvSEECoarseTool, kzvSEESmoothTool, kzvSEEDragTool}) {
        auto* button = dynamic_cast<UIRadioButton*>(page->GetControl(id));
        // The entity is only compared by address, never dereferenced, so a button that no longer
        // exists simply matches nothing.
        if (button != nullptr && button->GetIsChecked() && static_cast<UIEntity*>(button) == entity)
            page->ShowTool(id);
    }
    return 0;
}

long ZVUIECliffTerrainTypeChange::ProcessEvent(UIForm*, UIEntity*)
{
    // mPage is a plain pointer that does not keep the page alive. It is compared with the open
    // page first and used only when they are the same.
    if (mPage == nullptr || OpenElevationPage() != mPage) return 0;
    auto* list = dynamic_cast<ZVSEUITerrainTypeLB*>(mPage->GetControl(kzvSEECliffList));
    unsigned long line = 0;
    if (list != nullptr && list->GetCurrentSelection(line) == 0) mPage->ChooseCliff(int32_t(line));
    return 0;
}

long ZVSEAChangeCliffTerrain::Execute()
{
    ZVMap* map = gWorld.GetGameMap();
    mHadMap = map != nullptr;
    if (map == nullptr) return 0;
    // Read on every Execute, before the map changes, so Reverse restores the value that the latest
    // run replaced.
    mPrevious = map->GetCliffTerrain();
    map->SetCliffTerrain(mCliff);
    return 0;
}

long ZVSEAChangeCliffTerrain::Reverse()
{
    // Does nothing if Execute found no map, because mPrevious would then hold no terrain taken
    // from a map.
    if (ZVMap* map = gWorld.GetGameMap(); map != nullptr && mHadMap) map->SetCliffTerrain(mPrevious);
    return 0;
}

// ---- the page ---------------------------------------------------------------------

template <class T>
T* ZVUIFSEElevation::Add(T* control)
{
    // Every control goes through here, so the form and mControls stay in step; the destructor
    // relies on that list to remove and delete them.
    mForm->AddControl(control, mGroup);
    mControls.push_back(control);
    return control;
}

ZVUIFSEElevation::ZVUIFSEElevation(ZVAScroll* scroll, ZVSEBrushPanel* brushPanel, unsigned long& counter,
                                   ZVUIFScenarioEditor* form, UIFont* font, uint32_t group)
    : ZVUIFSEMainGroup(form, group)
{
    mPaintElevation = Add(new ZVUIFSEPaintElevation(scroll, brushPanel, kzvSEEPaint, GE2DPoint(0.0f, 0.0f), 800, 438,
                                                    form, counter++));
    auto* tool = new ZVUIEElevationTool;
    const struct {
        unsigned long id;
        long text;
    } tools[] = {{kzvSEEFineTool, kFineToolText},
                 {kzvSEECoarseTool, kCoarseToolText},
                 {kzvSEESmoothTool, kSmoothToolText},
                 {kzvSEEDragTool, kDragToolText}};
    long y = 448;
    for (const auto& t : tools) {
        auto* button = Add(new UIRadioButton(t.id, GERectangle(130L, y, 268L, y + 17), form, counter++, 0, 0, false,
                                             t.id == kzvSEEFineTool, false, 0));
        button->SetText(ZVScreenText(t.text), GetTextStyle());
        button->SetBgOpacity(0.4f);
        button->SetTriggerEvent(kzvTriggerChecked, tool);
        if (t.id == kzvSEEDragTool) mHeightDragButton = button;
        y += 20;
    }
    // Drops the constructor's own reference, after all four buttons have been given the shared
    // event.
    tool->Dereference();
    const auto label = [&](unsigned long id, const GERectangle& r, long text) {
        auto* l = Add(new UITextLabel(font, id, r, form, 0, counter++, 0, 0, 0));
        if (text != 0) l->SetText(ZVScreenText(text));
        l->SetBgOpacity(0.4f);
        return l;
    };
    label(kzvSEELevelLabel1, GERectangle(280L, 448L, 338L, 463L), kLevelCaption1Text);
    label(kzvSEELevelLabel2, GERectangle(280L, 464L, 338L, 479L), kLevelCaption2Text);
    label(kzvSEELevelValue, GERectangle(297L, 549L, 340L, 564L), 0);
    auto* fine = Add(new ZVUIFSEESElevation(kzvSEEFineSlider, GE2DPoint(297.0f, 481.0f), 66, form, counter++));
    fine->SetRange(0, 64);
    fine->SetPageSize(1);
    fine->SetCurrentRangeValue(40);
    label(kzvSEECliffLabel, GERectangle(353L, 448L, 551L, 463L), kCliffCaptionText);
    std::vector<UWideString> names;
    for (size_t i = 0; i < ZVCliffTerrainTable::GetCount(); ++i) {
        if (!ZVCliffTerrainTable::Exists(i) || !ZVCliffTerrainTable::GetEditorFlag(i)) continue;
        UWideString name;
        ZVCliffTerrainTable::GetName(i, gDBResource, name);
        names.push_back(name);
        mCliffs.push_back(uint32_t(i));
    }
    mCliffTerrainType = Add(new ZVSEUITerrainTypeLB(kzvSEECliffList, names, GetTextStyle(), GERectangle(353L, 469L, 551L, 552L), form,
                                                    counter++, 2));
    mCliffTerrainType->SetBgOpacity(0.4f);
    // Selected before the trigger event is attached, so building the page does not queue a cliff
    // terrain change.
    if (!mCliffs.empty()) mCliffTerrainType->ChangeSelectionIndex(0, false, true);
    auto* change = new ZVUIECliffTerrainTypeChange(this);
    mCliffTerrainType->SetTriggerEvent(kzvTriggerSelectionChanged, change);
    change->Dereference();
    // Takes the same place as the fine slider and starts hidden, since the fine tool is the one
    // checked at first. Its value 10 and the fine slider's 40 both mean level 0.
    auto* coarse = Add(new ZVUIFSEESCoarse(kzvSEECoarseSlider, GE2DPoint(297.0f, 481.0f), 66, form, counter++));
    coarse->SetRange(0, 16);
    coarse->SetPageSize(1);
    coarse->SetCurrentRangeValue(10);
    coarse->SetDisplayMode(0);
    ShowLevel(form, 64 - fine->GetCurrentRangeValue() - 24);
}

ZVUIFSEElevation::~ZVUIFSEElevation()
{
    ReleaseCliffMedia();
    // Takes controls down in reverse order of creation, each one leaving the form before it is
    // deleted.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mForm->RemoveControl(*it, mGroup);
        delete *it;
    }
}

UIControl* ZVUIFSEElevation::GetControl(unsigned long id) const
{
    for (UIControl* control : mControls)
        if (control->GetId() == id) return control;
    return nullptr;
}

// Static, so that the sliders can call it with just their form. A null form or a missing label is
// ignored.
void ZVUIFSEElevation::ShowLevel(UIForm* form, long level)
{
    UIControl* control = form != nullptr ? form->GetControlById(kzvSEELevelValue) : nullptr;
    if (auto* label = dynamic_cast<UITextLabel*>(control)) label->SetText(level);
}

void ZVUIFSEElevation::ShowTool(unsigned long toolId)
{
    const auto show = [this](unsigned long id, bool shown) {
        if (UIControl* control = GetControl(id)) control->SetDisplayMode(shown ? 1 : 0);
    };
    const bool fine = toolId == kzvSEEFineTool, coarse = toolId == kzvSEECoarseTool;
    show(kzvSEEFineSlider, fine);
    show(kzvSEECoarseSlider, coarse);
    for (unsigned long id : {kzvSEELevelLabel1, kzvSEELevelLabel2, kzvSEELevelValue}) show(id, fine || coarse);
    // Each slider keeps its own value while hidden, so the shared label is rewritten from the one
    // now shown: fine at 30 gives 10, coarse at 8 gives 8. The other two tools show neither slider
    // nor label.
    if (fine)
        if (auto* s = dynamic_cast<UISlider*>(GetControl(kzvSEEFineSlider))) ShowLevel(mForm, 40 - s->GetCurrentRangeValue());
    if (coarse)
        if (auto* s = dynamic_cast<UISlider*>(GetControl(kzvSEECoarseSlider)))
            ShowLevel(mForm, 40 - 4 * s->GetCurrentRangeValue());
}

void ZVUIFSEElevation::ReleaseCliffMedia()
{
    if (mLoadedTerrain < 0) return;
    if (ZVSELoadThread* worker = mForm != nullptr ? mForm->GetWorkerThread() : nullptr)
        worker->PostUnloadTerrainType(uint32_t(mLoadedTerrain));
    // Cleared so that a second call, for example from the destructor after Deactivate, posts no
    // second unload.
    mLoadedTerrain = -1;
}

void ZVUIFSEElevation::LoadCliffMedia(int32_t line)
{
    // Released before any check, so an inactive page or an invalid line ends up holding no media.
    ReleaseCliffMedia();
    if (!mActive || line < 0 || size_t(line) >= mCliffs.size()) return;
    uint32_t first = 0, last = 0;
    if (!ZVCliffTerrainTable::GetTerrains(mCliffs[size_t(line)], first, last)) return;
    ZVSELoadThread* worker = mForm != nullptr ? mForm->GetWorkerThread() : nullptr;
    // Remembered only if the request was accepted (0), so an unload is posted only for a load that
    // was. Just the first terrain of the cliff's range is loaded.
    if (worker != nullptr && worker->PostLoadTerrainType(first) == 0) mLoadedTerrain = first;
}

void ZVUIFSEElevation::ChooseCliff(int32_t line)
{
    // Checks the line itself and loads nothing while the page is inactive; the action below is
    // queued for a valid line either way.
    LoadCliffMedia(line);
    if (line < 0 || size_t(line) >= mCliffs.size()) return;
    auto* action = new ZVSEAChangeCliffTerrain(mCliffs[size_t(line)]);
    ZVActionQueue::Add(action);
    action->Dereference();
}

void ZVUIFSEElevation::Activate()
{
    ZVUIFSEMainGroup::Activate();
    // Must be set before LoadCliffMedia is called below, which loads nothing while this is false.
    mActive = true;
    // Each cliff shows its first terrain's swatch.
    ZVTerrainTable::LoadListBoxTextures();
    for (size_t n = 0; n < mCliffs.size(); ++n) {
        uint32_t first = 0, last = 0;
        GETexture* texture = nullptr;
        // A cliff without terrains keeps the null texture, which is still passed on so that the
        // line's entry is set.
        if (ZVCliffTerrainTable::GetTerrains(mCliffs[n], first, last)) texture = ZVTerrainTable::GetListBoxTexture(first);
        mCliffTerrainType->SetEntryTexture(texture, (unsigned long)n);
    }
    unsigned long line = 0;
    // Loads media for the line already selected without going through ChooseCliff, so opening the
    // page adds no action.
    if (mCliffTerrainType->GetCurrentSelection(line) == 0) LoadCliffMedia(int32_t(line));
    if (mHeightDragButton != nullptr) mHeightDragButton->SetDisplayMode(0);
}

long ZVUIFSEElevation::UpdateKeyboard()
{
    return mCliffTerrainType != nullptr && mCliffTerrainType->TakeKeys() ? 1 : 0;
}

void ZVUIFSEElevation::Deactivate()
{
    ZVUIFSEMainGroup::Deactivate();
    mActive = false;
    // Ends the paint control's stroke, so none carries on once the page is left.
    if (mPaintElevation != nullptr) mPaintElevation->EndStroke();
    ReleaseCliffMedia();
    // Undoes the swatches set by Activate, which sets them again on the next visit.
    mCliffTerrainType->ClearEntryTextures();
}
