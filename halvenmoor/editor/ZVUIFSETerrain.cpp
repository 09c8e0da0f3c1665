/*
 * Builds the terrain page's controls and keeps the chosen terrain's media loaded through the
 * form's worker while the page is active. A new choice in the list raises an event whose handler
 * calls SelectTerrain; that gives back the load the page holds before it asks for the next.
 * Activate starts from the list's current line and Deactivate gives the load back, so the two must
 * pair up. The list works in line numbers and the worker in table positions, with mTerrainTypes
 * translating from one to the other.
 */
#include "halvenmoor/editor/ZVUIFSETerrain.h"

#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSELoadThread.h"
#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/editor/ZVUIFSEPaint.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVMediaTables.h"

namespace {

enum : long { kTerrainModeText = 20508, kClearModeText = 20510, kTerrainLabelText = 20511 };

} // namespace

ZVUIFSETRBPaintType::ZVUIFSETRBPaintType(ZVUIFSETerrain* page, unsigned long id, const GERectangle& rectangle,
                                         UIForm* form, unsigned long index, bool checked)
    : UIRadioButton(id, rectangle, form, index, 0, 0, false, checked, false, 0), mPage(page)
{
}

void ZVUIFSETRBPaintType::Check()
{
    UIRadioButton::Check();
    // Button 200 passes true and shows the list controls; button 202 passes false and hides them.
    if (mPage != nullptr) mPage->ShowTerrainControls(GetId() == kzvSETTerrainMode);
}

long ZVUIETerrainTypeChange::ProcessEvent(UIForm*, UIEntity*)
{
    // Queued events may outlive the page's form: only the open editor's.
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    // The stored pointer is merely compared until it matches the open editor's page 2; the page is
    // not read before that.
    if (mPage == nullptr || editor == nullptr || editor->GetPage(2) != mPage) return 0;
    unsigned long line = 0;
    if (mPage->GetList()->GetCurrentSelection(line) == 0) mPage->SelectTerrain(int32_t(line));
    return 0;
}

// Registers the control with the form under this page's group and records it in mControls, the
// list from which the destructor removes and deletes.
template <class T>
T* ZVUIFSETerrain::Add(T* control)
{
    mForm->AddControl(control, mGroup);
    mControls.push_back(control);
    return control;
}

ZVUIFSETerrain::ZVUIFSETerrain(ZVAScroll* scroll, ZVSEBrushPanel* brushPanel, unsigned long& counter,
                               ZVUIFScenarioEditor* form, UIFont* font, uint32_t group)
    : ZVUIFSEMainGroup(form, group)
{
    mTerrainTypes = ZVSEEditorTerrains();
    mSelectedTerrain = mTerrainTypes.empty() ? -1 : 0;
    mPaintType[0] = Add(new ZVUIFSETRBPaintType(this, kzvSETTerrainMode, GERectangle(115L, 453L, 239L, 468L), form,
                                                counter++, true));
    mPaintType[1] = Add(new ZVUIFSETRBPaintType(this, kzvSETClearMode, GERectangle(115L, 473L, 239L, 488L), form,
                                                counter++, false));
    mPaintType[0]->SetText(ZVScreenText(kTerrainModeText), GetTextStyle());
    mPaintType[1]->SetText(ZVScreenText(kClearModeText), GetTextStyle());
    for (auto* button : mPaintType) button->SetBgOpacity(0.4f);
    mTerrainTypeLabel = Add(new UITextLabel(font, kzvSETTerrainLabel, GERectangle(250L, 453L, 449L, 468L), form, 0,
                                            counter++, 0, 0, 0));
    mTerrainTypeLabel->SetText(ZVScreenText(kTerrainLabelText));
    mTerrainTypeLabel->SetBgOpacity(0.4f);
    std::vector<UWideString> names;
    for (uint32_t position : mTerrainTypes) names.push_back(ZVSETerrainName(position));
    mTerrainType = Add(new ZVSEUITerrainTypeLB(kzvSETTerrainList, names, GetTextStyle(), GERectangle(250L, 474L, 449L, 558L), form,
                                               counter++, 2));
    mTerrainType->SetBgOpacity(0.4f);
    // The first line is chosen before the change event is attached below, so this choice does not
    // go through ZVUIETerrainTypeChange.
    if (!mTerrainTypes.empty()) mTerrainType->ChangeSelectionIndex(0, false, true);
    auto* change = new ZVUIETerrainTypeChange(this);
    mTerrainType->SetTriggerEvent(kzvTriggerSelectionChanged, change);
    change->Dereference();
    // The paint control covers the same 800 by 438 area that the form's Open gives the world view.
    mPaintControl = Add(new ZVUIFSETerrainPaint(scroll, brushPanel, kzvSETPaint, GE2DPoint(0.0f, 0.0f), 800, 438, form,
                                                counter++, this));
}

ZVUIFSETerrain::~ZVUIFSETerrain()
{
    ReleaseLoaded();
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mForm->RemoveControl(*it, mGroup);
        delete *it;
    }
}

UIControl* ZVUIFSETerrain::GetControl(unsigned long id) const
{
    for (UIControl* control : mControls)
        if (control->GetId() == id) return control;
    return nullptr;
}

void ZVUIFSETerrain::ShowTerrainControls(bool shown)
{
    // An id without a control on this page is skipped.
    for (unsigned long id : {kzvSETTerrainLabel, kzvSETTerrainList, kzvSETPreview})
        if (UIControl* control = GetControl(id)) control->SetDisplayMode(shown ? 1 : 0);
}

// A missing terrain button counts as clearing, in line with GetChosenTerrain, which then names no
// terrain.
bool ZVUIFSETerrain::IsClearing() const { return mPaintType[0] == nullptr || !mPaintType[0]->GetIsChecked(); }

bool ZVUIFSETerrain::GetChosenTerrain(uint32_t& terrain) const
{
    if (mPaintType[0] == nullptr || !mPaintType[0]->GetIsChecked()) return false;
    unsigned long line = 0;
    if (mTerrainType->GetCurrentSelection(line) != 0 || line >= mTerrainTypes.size()) return false;
    terrain = mTerrainTypes[line];
    return true;
}

void ZVUIFSETerrain::ReleaseLoaded()
{
    if (mLoadedTerrain < 0) return;
    if (ZVSELoadThread* worker = mForm != nullptr ? mForm->GetWorkerThread() : nullptr)
        worker->PostUnloadTerrainType(uint32_t(mLoadedTerrain));
    // Reset even when there was no worker to tell, so a second call posts nothing.
    mLoadedTerrain = -1;
}

void ZVUIFSETerrain::SelectTerrain(int32_t line)
{
    ReleaseLoaded();
    if (line < 0 || size_t(line) >= mTerrainTypes.size()) {
        mSelectedTerrain = -1;
        return;
    }
    mSelectedTerrain = line;
    // An inactive page just remembers the line; Activate comes back here to load it.
    if (!mActive) return;
    ZVSELoadThread* worker = mForm != nullptr ? mForm->GetWorkerThread() : nullptr;
    // The position is recorded only when the request was accepted, so ReleaseLoaded does not give
    // back a load that was refused.
    if (worker != nullptr && worker->PostLoadTerrainType(mTerrainTypes[size_t(line)]) == 0)
        mLoadedTerrain = mTerrainTypes[size_t(line)];
}

void ZVUIFSETerrain::Activate()
{
    ZVUIFSEMainGroup::Activate();
    mActive = true;
    // The swatches load once on the screen's textures (the table keeps them
    // until the screen's terrain goes); each line holds its own reference.
    ZVTerrainTable::LoadListBoxTextures();
    for (size_t i = 0; i < mTerrainTypes.size(); ++i)
        mTerrainType->SetEntryTexture(ZVTerrainTable::GetListBoxTexture(mTerrainTypes[i]), (unsigned long)i);
    unsigned long line = 0;
    SelectTerrain(mTerrainType->GetCurrentSelection(line) == 0 ? int32_t(line) : -1);
}

long ZVUIFSETerrain::UpdateKeyboard()
{
    // A result of 1 makes the form skip its own handling of the keys.
    return mTerrainType != nullptr && mTerrainType->TakeKeys() ? 1 : 0;
}

void ZVUIFSETerrain::Deactivate()
{
    ZVUIFSEMainGroup::Deactivate();
    mActive = false;
    // A stroke still under way ends with the page.
    if (mPaintControl != nullptr) mPaintControl->EndStroke();
    ReleaseLoaded();
    mTerrainType->ClearEntryTextures();
}
