/*
 * Runs the editor page that lists a scenario's triggers, conditions, effects, objects, areas and
 * camera paths and lets the user edit them. The screen holds the shared controls, while one tab
 * object per kind turns the selected line into a record of the scenario manager. Control events
 * find the screen through the form and call one operation on it. Most operations that change the
 * list write the boxes into the old record, change the manager's data, refill the list, select a
 * line and show its entry. That order matters, because the boxes, mSelection and mHasEntry must
 * speak of the same entry whenever edits are written back.
 */
#include "halvenmoor/editor/ZVSETriggerScreen.h"

#include <algorithm>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSEComponentUsage.h"
#include "halvenmoor/editor/ZVSETSArea.h"
#include "halvenmoor/editor/ZVSETSCamera.h"
#include "halvenmoor/editor/ZVSETSCondition.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSObject.h"
#include "halvenmoor/editor/ZVSETSTrigger.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVUserInterface* gUserInterface;

// One row per kind, in the order of the kzvTS constants and of TabFactories: the number of
// built-in entries the tab skips, the id of its button, the text id of its caption and the entity
// group of its controls. A row out of order would pair a tab with another kind's button and
// offset.
const std::array<ZVSETSKindRow, kzvTSKindCount> kzvTSKindTable = {{
    {0, 2000, 30299, 9},
    {ZVScenarioManager::kBuiltInConditions, 2001, 30300, 12},
    {ZVScenarioManager::kBuiltInEffects, 2002, 30301, 13},
    {ZVScenarioManager::kBuiltInObjects, 2003, 30302, 10},
    {ZVScenarioManager::kBuiltInAreas, 2004, 30303, 11},
    {0, 2005, 30304, 15},
}};

ZVScenarioManager* ZVSETSManager() { return gWorld.GetScenarioManager(); }

// Gives null when the form is null, is no scenario editor, or holds no trigger screen at this
// page, so callers test the result instead of the form.
ZVSETriggerScreen* ZVSEGetTriggerScreen(UIForm* form)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(form);
    return editor != nullptr ? dynamic_cast<ZVSETriggerScreen*>(editor->GetPage(kzvTSPage)) : nullptr;
}

ZVSETriggerScreen* ZVSEGetTriggerScreen() { return ZVSEGetTriggerScreen(ZVGetScenarioEditor()); }

// ---- muting ------------------------------------------------------------------

ZVSETSMute::ZVSETSMute(UIControl* control, std::initializer_list<unsigned long> kinds) : mControl(control)
{
    // mEvents stays empty for a null control, which keeps the destructor from touching the
    // pointer.
    if (mControl == nullptr) return;
    for (unsigned long kind : kinds) {
        UIEvent* event = mControl->GetTriggerEvent(kind);
        // A reference of our own keeps the event alive while the control's slot is empty; without
        // it, clearing the slot could destroy the event before it is put back.
        if (event != nullptr) event->Reference();
        // An empty slot is stored too. A mute nested in another for the same kind therefore saves
        // null and restores null, and the outer one puts the real event back.
        mEvents.emplace_back(kind, event);
        mControl->SetTriggerEvent(kind, nullptr);
    }
}

// The event goes back into its slot before our reference is dropped, so it is held throughout. The
// control has to outlive the mute.
ZVSETSMute::~ZVSETSMute()
{
    for (auto& [kind, event] : mEvents) {
        mControl->SetTriggerEvent(kind, event);
        if (event != nullptr) event->Dereference();
    }
}

// ---- the tab base ------------------------------------------------------------

uint32_t ZVSETSBaseObject::GetOffset() const { return mKind < kzvTSKindCount ? kzvTSKindTable[mKind].mOffset : 0; }

bool ZVSETSBaseObject::HasRecord() const { return RecordName() != nullptr; }

UWideString ZVSETSBaseObject::GetEntryName() const
{
    const UWideString* name = RecordName();
    return name != nullptr ? *name : UWideString();
}

// The result points into the manager's own record, so writing through it changes the scenario.
// Fetch it again after a sort, move, insertion or deletion instead of keeping it. It is null when
// there is no manager, no record at the index or no such kind.
UWideString* ZVSETSBaseObject::RecordName() const
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return nullptr;
    const uint32_t i = GetManagerIndex();
    switch (mKind) {
    case kzvTSTrigger: return m->GetTrigger(i) != nullptr ? &m->GetTrigger(i)->mName : nullptr;
    case kzvTSCondition: return m->GetCondition(i) != nullptr ? &m->GetCondition(i)->mName : nullptr;
    case kzvTSEffect: return m->GetEffect(i) != nullptr ? &m->GetEffect(i)->mName : nullptr;
    case kzvTSObject: return m->GetObject(i) != nullptr ? &m->GetObject(i)->mName : nullptr;
    case kzvTSArea: return m->GetArea(i) != nullptr ? &m->GetArea(i)->mName : nullptr;
    case kzvTSCamera: return m->GetCameraPath(i) != nullptr ? &m->GetCameraPath(i)->mName : nullptr;
    default: return nullptr;
    }
}

// Objects and camera paths have no second text and give null. ShowEntry then leaves the text box
// hidden, as Activate set it, and ApplyEntry writes the name alone.
UWideString* ZVSETSBaseObject::RecordText() const
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return nullptr;
    const uint32_t i = GetManagerIndex();
    switch (mKind) {
    case kzvTSTrigger: return m->GetTrigger(i) != nullptr ? &m->GetTrigger(i)->mSecondText : nullptr;
    case kzvTSCondition: return m->GetCondition(i) != nullptr ? &m->GetCondition(i)->mSecondText : nullptr;
    // An effect's second text is its description, never its message.
    case kzvTSEffect: return m->GetEffect(i) != nullptr ? &m->GetEffect(i)->mDescription : nullptr;
    case kzvTSArea: return m->GetArea(i) != nullptr ? &m->GetArea(i)->mSecondText : nullptr;
    default: return nullptr;
    }
}

void ZVSETSBaseObject::SortEntries()
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    switch (mKind) {
    case kzvTSTrigger: m->SortTriggers(); break;
    case kzvTSCondition: m->SortConditions(); break;
    case kzvTSEffect: m->SortEffects(); break;
    case kzvTSObject: m->SortObjects(); break;
    case kzvTSArea: m->SortAreas(); break;
    case kzvTSCamera: m->SortCameraPaths(); break;
    default: break;
    }
}

// The index is read while mSelection still stands on the entry to be moved. DecreasePriority makes
// sure that a line follows and advances mSelection afterwards.
void ZVSETSBaseObject::MoveEntryDown()
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    const uint32_t i = GetManagerIndex();
    switch (mKind) {
    case kzvTSTrigger: m->MoveTriggerDown(i); break;
    case kzvTSCondition: m->MoveConditionDown(i); break;
    case kzvTSEffect: m->MoveEffectDown(i); break;
    case kzvTSObject: m->MoveObjectDown(i); break;
    case kzvTSArea: m->MoveAreaDown(i); break;
    case kzvTSCamera: m->MoveCameraPathDown(i); break;
    default: break;
    }
}

// As with moving down, the caller excludes the first line and lowers mSelection after this call,
// not before it.
void ZVSETSBaseObject::MoveEntryUp()
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    const uint32_t i = GetManagerIndex();
    switch (mKind) {
    case kzvTSTrigger: m->MoveTriggerUp(i); break;
    case kzvTSCondition: m->MoveConditionUp(i); break;
    case kzvTSEffect: m->MoveEffectUp(i); break;
    case kzvTSObject: m->MoveObjectUp(i); break;
    case kzvTSArea: m->MoveAreaUp(i); break;
    case kzvTSCamera: m->MoveCameraPathUp(i); break;
    default: break;
    }
}

void ZVSETSBaseObject::DeleteEntry()
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    const uint32_t i = GetManagerIndex();
    switch (mKind) {
    case kzvTSTrigger: m->DeleteTrigger(i); break;
    case kzvTSCondition: m->DeleteCondition(i); break;
    case kzvTSEffect: m->DeleteEffect(i); break;
    case kzvTSObject: m->DeleteObject(i); break;
    case kzvTSArea: m->DeleteArea(i); break;
    case kzvTSCamera: m->DeleteCameraPath(i); break;
    default: break;
    }
}

void ZVSETSBaseObject::DuplicateEntry()
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    const uint32_t i = GetManagerIndex();
    switch (mKind) {
    case kzvTSTrigger: m->DuplicateTrigger(i); break;
    case kzvTSCondition: m->DuplicateCondition(i); break;
    case kzvTSEffect: m->DuplicateEffect(i); break;
    case kzvTSObject: m->DuplicateObject(i); break;
    case kzvTSArea: m->DuplicateArea(i); break;
    default: break;
    }
}

// The position counts in the manager's whole array, built-in entries included: with the entry at
// index 20 selected, the new one goes in at 21. It depends on mHasEntry from before the list is
// refilled, so the screen calls this ahead of FillEntryList.
void ZVSETSBaseObject::NewEntry()
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    // Right after the selection, or the first entry after the built-in ones
    // of an empty list.
    const uint32_t p = mHasEntry ? GetManagerIndex() + 1 : GetOffset();
    switch (mKind) {
    case kzvTSTrigger: m->NewTrigger(p); break;
    case kzvTSCondition: m->NewCondition(p); break;
    case kzvTSEffect: m->NewEffect(p); break;
    case kzvTSObject: m->NewObject(p); break;
    case kzvTSArea: m->NewArea(p); break;
    case kzvTSCamera: m->NewCameraPath(p); break;
    default: break;
    }
}

void ZVSETSBaseObject::GetEntryNames(std::vector<UWideString>& out) const
{
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    std::vector<UWideString> names;
    switch (mKind) {
    case kzvTSTrigger: names = m->GetTriggerNames(); break;
    case kzvTSCondition: names = m->GetConditionNames(); break;
    case kzvTSEffect: names = m->GetEffectNames(); break;
    case kzvTSObject: names = m->GetObjectNames(); break;
    case kzvTSArea: names = m->GetAreaNames(); break;
    case kzvTSCamera: names = m->GetCameraPathNames(); break;
    default: break;
    }
    out.insert(out.end(), names.begin(), names.end());
}

// Has to run before ShowEntry: it hides the text box, and ShowEntry brings the box back for a
// record with a second text. In the other order the box would stay hidden.
void ZVSETSBaseObject::Activate()
{
    if (mScreen == nullptr) return;
    mScreen->HideTextBox();
    mScreen->HideSortButton();
    mScreen->ShowShowIDsCheckBox();
}

// A missing record empties the name box, so no earlier name stays in view. The text box is filled
// before it is shown.
void ZVSETSBaseObject::ShowEntry()
{
    if (mScreen == nullptr) return;
    const UWideString* name = RecordName();
    if (mScreen->GetNameEditBox() != nullptr) mScreen->GetNameEditBox()->SetText(name != nullptr ? *name : UWideString());
    if (const UWideString* text = RecordText()) {
        if (mScreen->GetTextEditBox() != nullptr) mScreen->GetTextEditBox()->SetText(*text);
        mScreen->ShowTextBox();
    }
}

// Overwrites the record with whatever the boxes hold, so they must be showing this very entry. The
// screen's ApplyChanges guards this with mHasEntry.
void ZVSETSBaseObject::ApplyEntry()
{
    if (mScreen == nullptr) return;
    if (UWideString* name = RecordName(); name != nullptr && mScreen->GetNameEditBox() != nullptr)
        *name = ZVSETSEditLine(mScreen->GetNameEditBox());
    if (UWideString* text = RecordText(); text != nullptr && mScreen->GetTextEditBox() != nullptr)
        *text = ZVSETSEditText(mScreen->GetTextEditBox());
}

// ---- tabs without an editor of their own ------------------------------------

namespace {
// A tab whose editor another part of the editor supplies: it lists nothing
// and changes nothing.
class EmptyTab : public ZVSETSBaseObject {
public:
    using ZVSETSBaseObject::ZVSETSBaseObject;
    void SortEntries() override {}
    void MoveEntryDown() override {}
    void MoveEntryUp() override {}
    void DeleteEntry() override {}
    void DuplicateEntry() override {}
    void NewEntry() override {}
    // With no names added, FillEntryList leaves mHasEntry false and the tab's group disabled, so
    // the screen's entry operations stop early for such a tab.
    void GetEntryNames(std::vector<UWideString>&) const override {}
    void ApplyEntry() override {}
    void ShowEntry() override {}
};
} // namespace

// The base class alone serves as a tab with a list, a name and, where the kind has one, a second
// text.
std::unique_ptr<ZVSETSBaseObject> ZVSETSMakeListTab(ZVSETriggerScreen& screen, uint32_t kind)
{
    return std::make_unique<ZVSETSBaseObject>(&screen, kind);
}

std::unique_ptr<ZVSETSBaseObject> ZVSETSMakeEmptyTab(ZVSETriggerScreen& screen, uint32_t kind)
{
    return std::make_unique<EmptyTab>(&screen, kind);
}

// ---- the scenario combo box --------------------------------------------------

ZVSETSEScenarioComboBox::ZVSETSEScenarioComboBox(uint32_t ownerTab, uint32_t kind, unsigned long id,
                                                 std::vector<UWideString>& lines, const UIStyledText* text,
                                                 const GE2DPoint& topLeft, float width, unsigned long listHeight,
                                                 UIForm* form, unsigned long index)
    : UIComboBox(id, 1, lines, text,
                 GERectangle(topLeft.GetX(), topLeft.GetY(), topLeft.GetX() + width - 1.0f, topLeft.GetY() + 18.0f),
                 listHeight, form, index, 0, 0, 0, 0),
      mKind(kind), mOwnerTab(ownerTab)
{
}

// The base class changes the selection first, so that a default name built by the owning tab
// already sees the new line. An owner of kzvTSKindCount or above means that no tab is to be told.
void ZVSETSEScenarioComboBox::ChangeSelection()
{
    UIComboBox::ChangeSelection();
    if (mOwnerTab >= kzvTSKindCount) return;
    if (ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(GetForm()))
        if (ZVSETSBaseObject* tab = screen->GetTab(mOwnerTab)) tab->UpdateDefaultName();
}

// Events of kind 1003 are muted until the return, so that emptying and refilling the box does not
// look like a choice made by the user. Conditions, effects, objects and areas use the lists with
// the built-in entries, so here, unlike in a tab, a line equals the index in the manager. Without
// a manager the box is left empty.
void ZVSETSEScenarioComboBox::Fill()
{
    ZVSETSMute mute(this, {1003});
    DeleteAllEntries();
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr) return;
    std::vector<UWideString> lines;
    switch (mKind) {
    case kzvTSTrigger: lines = m->GetTriggerNames(); break;
    case kzvTSCondition: lines = m->GetAllConditionNames(); break;
    case kzvTSEffect: lines = m->GetAllEffectNames(); break;
    case kzvTSObject: lines = m->GetAllObjectNames(); break;
    case kzvTSArea: lines = m->GetAllAreaNames(); break;
    case kzvTSCamera: lines = m->GetCameraPathNames(); break;
    default: break;
    }
    AppendStringArray(lines);
}

// Selects a line without raising the change event and tells whether the value could be shown. With
// 5 lines, a value of 7 returns false and leaves nothing selected.
bool ZVSETSEScenarioComboBox::ShowLine(uint32_t line)
{
    ZVSETSMute mute(this, {1003});
    if (line >= GetListBox()->GetNumLines()) {
        // Nothing can show the value: no line stays selected.
        unsigned long current = 0;
        // A result of 0 means that a line is selected. The selection is dropped by rebuilding the
        // list, and the lines are copied out first because DeleteAllEntries would lose them.
        if (GetCurrentSelection(current) == 0) {
            std::vector<UWideString> lines;
            GetListBox()->GetDataArray(lines);
            DeleteAllEntries();
            AppendStringArray(lines);
        }
        return false;
    }
    SetCurrentSelection(line);
    return true;
}

// On false the caller's variable is untouched: either nothing is selected or the index lies past
// the last line.
bool ZVSETSEScenarioComboBox::GetLine(uint32_t& line) const
{
    unsigned long index = 0;
    if (GetCurrentSelection(index) != 0 || index >= GetListBox()->GetNumLines()) return false;
    line = static_cast<uint32_t>(index);
    return true;
}

// Translates a line of a combo box, which counts built-in entries, into a tab and a line of that
// tab, which does not. It returns false, with the outputs unchanged, for an entry that no tab
// lists.
bool ZVSETSEScenarioComboBox::JumpTarget(const ZVScenarioManager& manager, uint32_t kind, uint32_t line,
                                         uint32_t& tab, uint32_t& tabLine)
{
    switch (kind) {
    case kzvTSTrigger:
        tab = kzvTSTrigger;
        tabLine = line;
        return true;
    case kzvTSCondition: {
        const uint32_t f = manager.GetObjectConditionBlockStart();
        if (f > 0 && f < manager.mConditions.size() && line >= f) {
            tab = kzvTSObject;
            tabLine = line - f;
            return true;
        }
        // Built-in conditions have no line in the condition tab, so there is nowhere to jump;
        // testing first also keeps the unsigned subtraction below from wrapping around.
        if (line < ZVScenarioManager::kBuiltInConditions) return false;
        tab = kzvTSCondition;
        tabLine = line - ZVScenarioManager::kBuiltInConditions;
        return true;
    }
    case kzvTSEffect:
    case kzvTSObject:
    case kzvTSArea: {
        const uint32_t offset = kzvTSKindTable[kind].mOffset;
        if (line < offset) return false;
        tab = kind;
        tabLine = line - offset;
        return true;
    }
    case kzvTSCamera:
        tab = kzvTSCamera;
        tabLine = line;
        return true;
    default: return false;
    }
}

// A right click jumps to the component the box has selected, not to a line under the pointer.
// Nothing happens when no line is selected or the entry is a built-in one.
long ZVSETSEScenarioComboBox::MouseRButtonUp()
{
    uint32_t line = 0, tab = 0, tabLine = 0;
    ZVScenarioManager* m = ZVSETSManager();
    if (m == nullptr || !GetLine(line) || !JumpTarget(*m, mKind, line, tab, tabLine)) return 0;
    ZVSEJumpToComponent(tab, tabLine);
    return 0;
}

// ---- events ------------------------------------------------------------------

namespace {

// An event of the page: finds the screen on the editor form and calls one
// operation of it.
template <void (ZVSETriggerScreen::*Operation)()>
class ScreenEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity*) override
    {
        if (ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form)) (screen->*Operation)();
        return 0;
    }
};

class ShowTabEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override
    {
        // The id of the clicked button is what tells ShowTab which tab is wanted, so one event
        // class serves all the tab buttons.
        auto* control = dynamic_cast<UIControl*>(entity);
        ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
        if (screen != nullptr && control != nullptr) screen->ShowTab(control->GetId(), true);
        return 0;
    }
};

// Takes over the creator's reference: the control holds its own after SetTriggerEvent, and the one
// from new is dropped. The event then lives as long as the control keeps it, so each call needs a
// freshly made event.
void Bind(UIControl* control, unsigned long kind, UIEvent* event)
{
    control->SetTriggerEvent(kind, event);
    event->Dereference();
}

} // namespace

// ---- the screen --------------------------------------------------------------

std::array<ZVSETriggerScreen::TabFactory, kzvTSKindCount>& ZVSETriggerScreen::TabFactories()
{
    // Built on first use and returned by reference, so an entry can be replaced before a screen is
    // constructed. The order must follow the kinds; a null entry makes CreateTab fall back to an
    // empty tab.
    static std::array<TabFactory, kzvTSKindCount> factories = {
        ZVSETSTrigger::Create, ZVSETSCondition::Create, ZVSETSEffect::Create, ZVSETSObject::Create,
        ZVSETSArea::Create,    ZVSETSCamera::Create,
    };
    return factories;
}

// The order of construction counts: the text style comes first because Own hands it to buttons,
// then the page's controls, then the tabs, which receive this screen. Positions are given for a
// page of 800 by 600. Without a counter in the context, the screen numbers its controls with its
// own spare one.
ZVSETriggerScreen::ZVSETriggerScreen(const ZVSEPageContext& context)
    : ZVUIFSEMainGroup(context.mForm, context.mGroup), mPageRect(0L, 280L, 799L, 438L),
      mCounter(context.mControlCounter != nullptr ? context.mControlCounter : &mSpareCounter),
      mFont(context.mFont != nullptr ? context.mFont : ZVGetFont(ZVFontFace::Sans, false, 10))
{
    mTextStyle = std::make_unique<UIStyledText>(mFont);
    mTextStyle->SetFgColor(GEColor(254.0f / 255.0f, 247.0f / 255.0f, 32.0f / 255.0f));
    mUsageForm = std::make_unique<ZVSETSComponentUsageForm>(mForm != nullptr ? mForm->GetManager() : nullptr,
                                                            mTextStyle.get());
    UIForm* form = mForm;
    // The tab buttons.
    for (uint32_t k = 0; k < kzvTSKindCount; ++k) {
        // Buttons are set 54 apart: the first spans 4 to 56, the second starts at 58, and the
        // sixth spans 274 to 326.
        const long left = 4 + 54 * static_cast<long>(k);
        auto* button = new UIRadioButton(kzvTSKindTable[k].mButton, GERectangle(left, 290L, left + 52, 308L), form,
                                         NextIndex(), 0, 0, false, k == 0, false, 0);
        button->SetText(ZVSETSText(kzvTSKindTable[k].mCaption), nullptr);
        Bind(button, 1001, new ShowTabEvent);
        Own(button, kzvTSPageGroup);
        mTabButtons[k] = button;
    }
    std::vector<UWideString> none;
    mEntryList = new UILBString(kzvTSEntryList, none, GetTextStyle(), true, GERectangle(4L, 312L, 303L, 416L), form,
                                NextIndex(), 0, 0, 0);
    mEntryList->SetBgOpacity(0.4f);
    Bind(mEntryList, 1003, new ScreenEvent<&ZVSETriggerScreen::SelectEntry>);
    Bind(mEntryList, 1004, new ScreenEvent<&ZVSETriggerScreen::ShowUsages>);
    Own(mEntryList, kzvTSPageGroup);

    // Makes the three buttons of the bottom row, which differ in id, caption, left edge and event.
    // Bind consumes the event's reference, so an event must not be passed twice.
    const auto textButton = [&](unsigned long id, long text, long left, UIEvent* event) {
        auto* b = new UIButton(id, nullptr, nullptr, nullptr, GERectangle(left, 418L, left + 88, 436L), form,
                               NextIndex(), 0, 0, 0, false);
        b->SetText(ZVSETSText(text), nullptr);
        Bind(b, 1008, event);
        Own(b, kzvTSPageGroup);
        return b;
    };
    mNewButton = textButton(kzvTSNewButton, 13024, 4, new ScreenEvent<&ZVSETriggerScreen::NewEntry>);
    mDuplicateButton = textButton(kzvTSDuplicateButton, 30305, 104, new ScreenEvent<&ZVSETriggerScreen::DuplicateEntry>);
    mDeleteButton = textButton(kzvTSDeleteButton, 30306, 204, new ScreenEvent<&ZVSETriggerScreen::DeleteEntry>);

    // The kind is a parameter because the two priority buttons answer to 1007 and the sort button
    // to 1008.
    const auto smallButton = [&](unsigned long id, long top, unsigned long kind, UIEvent* event) {
        auto* b = new UIButton(id, nullptr, nullptr, nullptr, GERectangle(305L, top, 324L, top + 19), form,
                               NextIndex(), 0, 0, 0, false);
        Bind(b, kind, event);
        Own(b, kzvTSPageGroup);
        return b;
    };
    mSortButton = smallButton(kzvTSSortButton, 312, 1008, new ScreenEvent<&ZVSETriggerScreen::SortEntries>);
    mIncPriorityButton =
        smallButton(kzvTSIncPriorityButton, 333, 1007, new ScreenEvent<&ZVSETriggerScreen::IncreasePriority>);
    mDecPriorityButton =
        smallButton(kzvTSDecPriorityButton, 354, 1007, new ScreenEvent<&ZVSETriggerScreen::DecreasePriority>);
    mShowIDsCheckBox = new ZVSETSShowIDsCheckBox(kzvTSShowIDsCheckBox, GERectangle(305L, 375L, 324L, 394L), form,
                                                 NextIndex(), 0, 0, false, 0);
    Bind(mShowIDsCheckBox, 1008, new ScreenEvent<&ZVSETriggerScreen::ToggleShowIDs>);
    Own(mShowIDsCheckBox, kzvTSPageGroup);

    mNameLabel = new UITextLabel(mFont, kzvTSNameLabel, GERectangle(329L, 290L, 578L, 306L), form, 0, NextIndex(), 0,
                                 0, 0);
    mNameLabel->SetText(ZVSETSText(30307));
    Own(mNameLabel, kzvTSPageGroup);
    mNameEditBox = new UIEditBox(kzvTSNameEditBox, mFont, 64, false, GERectangle(329L, 312L, 578L, 334L), form,
                                 NextIndex(), 0, 0, false, false, false);
    Bind(mNameEditBox, 1009, new ScreenEvent<&ZVSETriggerScreen::SelectName>);
    Own(mNameEditBox, kzvTSPageGroup);
    mTextLabel = new UITextLabel(mFont, kzvTSTextLabel, GERectangle(589L, 290L, 799L, 306L), form, 0, NextIndex(), 0,
                                 0, 0);
    mTextLabel->SetText(ZVSETSText(30376));
    Own(mTextLabel, kzvTSPageGroup);
    mTextEditBox = new UIEditBox(kzvTSTextEditBox, mFont, 1024, false, GERectangle(589L, 311L, 799L, 408L), form,
                                 NextIndex(), 0, 0, true, false, false);
    Own(mTextEditBox, kzvTSPageGroup);
    // These four start hidden, as no line is selected yet. UpdateEntryDisplay shows the name
    // controls for a selected line, and a tab's ShowEntry shows the text box when the entry has a
    // second text.
    for (UIControl* c : {static_cast<UIControl*>(mNameLabel), static_cast<UIControl*>(mNameEditBox),
                         static_cast<UIControl*>(mTextLabel), static_cast<UIControl*>(mTextEditBox)})
        c->SetDisplayMode(0);
    // Reaches the controls owned so far, before the tabs are made; a control that a tab adds later
    // does not get this opacity here.
    for (auto& [control, group] : mOwned) {
        (void)group;
        control->SetBgOpacity(0.4f);
    }

    // Tabs come last, when the controls, font and text style they may ask the screen for exist.
    // The groups are disabled after that, so that controls the tabs have put into them are covered
    // too.
    for (uint32_t k = 0; k < kzvTSKindCount; ++k) mTabs[k] = CreateTab(k);
    DisableTabGroups();
    // Must agree with the radio button created checked above, the one for k == 0.
    mCurrentGroup = kzvTSKindTable[0].mGroup;
    mCurrentTab = 0;
}

ZVSETriggerScreen::~ZVSETriggerScreen()
{
    // Tabs go first, while the screen's controls still exist. The controls follow in reverse order
    // of creation, each taken off the form before it is deleted so that the form keeps no dangling
    // pointer.
    for (auto& tab : mTabs) tab.reset();
    for (auto it = mOwned.rbegin(); it != mOwned.rend(); ++it) {
        if (mForm != nullptr) mForm->RemoveControl(it->first, it->second);
        delete it->first;
    }
}

std::unique_ptr<ZVSETSBaseObject> ZVSETriggerScreen::CreateTab(uint32_t kind)
{
    TabFactory factory = TabFactories()[kind];
    return factory != nullptr ? factory(*this, kind) : ZVSETSMakeEmptyTab(*this, kind);
}

// The screen takes ownership: the destructor removes and deletes the control, so nobody else may
// delete it. A null control is ignored.
void ZVSETriggerScreen::Own(UIControl* control, uint32_t group)
{
    if (control == nullptr) return;
    // Buttons, check boxes and radio buttons get their texts with no style
    // of their own: they take the page's font and colour, or their texts
    // would have no font to be drawn in.
    if (auto* button = dynamic_cast<UIButton*>(control)) button->SetFallbackTextStyle(*mTextStyle);
    if (mForm != nullptr) mForm->AddControl(control, group);
    // The group is kept with the control because RemoveControl needs the same one again.
    mOwned.emplace_back(control, group);
}

// Returns the first match in order of creation, so two owned controls with one id would leave the
// later one out of reach.
UIControl* ZVSETriggerScreen::GetControl(unsigned long id) const
{
    for (const auto& [control, group] : mOwned) {
        (void)group;
        if (control->GetId() == id) return control;
    }
    return nullptr;
}

namespace {
// A null form or an unknown group is passed over in silence, which spares the callers their own
// checks.
void SetGroup(UIForm* form, uint32_t group, bool enabled)
{
    if (form == nullptr) return;
    if (UIEntityGroup* g = form->GetEntityGroup(group)) {
        if (enabled)
            g->Enable();
        else
            g->Disable();
    }
}
void SetShown(UIControl* control, bool shown)
{
    if (control != nullptr) control->SetDisplayMode(shown ? 1 : 0);
}
} // namespace

void ZVSETriggerScreen::DisableTabGroups()
{
    for (const ZVSETSKindRow& row : kzvTSKindTable) SetGroup(mForm, row.mGroup, false);
}

uint32_t ZVSETriggerScreen::LineCount() const { return static_cast<uint32_t>(mEntryList->GetNumLines()); }

// A line past the end is ignored, so callers may pass 0 for an empty list.
void ZVSETriggerScreen::SelectLine(uint32_t line, bool scroll)
{
    if (line < LineCount()) mEntryList->ChangeSelectionIndex(line, false, scroll);
}

// Rebuilds the list from the records and leaves mSelection alone. The old selection is lost with
// the lines, so a caller has to read it beforehand and select a line again afterwards.
void ZVSETriggerScreen::FillEntryList()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    mEntryList->DeleteAllEntries();
    if (tab == nullptr) return;
    tab->mHasEntry = false;
    std::vector<UWideString> names;
    tab->GetEntryNames(names);
    // A name that makes no line (an empty one) still takes its line.
    for (UWideString& name : names)
        if (name.GetLength() == 0) name = UWideString(" ");
    mEntryList->AppendStringArray(names);
    // Here mHasEntry becomes true because lines exist, although none is selected yet. A caller
    // whose boxes do not match the entry at mSelection must clear it again, as DeleteEntry does.
    if (LineCount() > 0) {
        SetGroup(mForm, mCurrentGroup, true);
        tab->mHasEntry = true;
    } else {
        SetGroup(mForm, mCurrentGroup, false);
    }
}

// Shows changed names while keeping the line and the scroll position. It does nothing without a
// selected line, and it reads the names from the records, so an edit still in the name box does
// not appear.
void ZVSETriggerScreen::RefreshEntryNames()
{
    unsigned long line = 0;
    if (mEntryList->GetCurrentSelection(line) != 0) return;
    ZVSETSMute mute(mEntryList, {1003});
    const bool had = GetCurrentTab()->mHasEntry;
    FillEntryList();
    // FillEntryList sets the flag for any filled list; this keeps it false if it was false before.
    GetCurrentTab()->mHasEntry = had && GetCurrentTab()->mHasEntry;
    mEntryList->ChangeSelectionIndex(line, false, false);
}

// Writes the boxes into the record of the current entry. It has to run before mSelection, the
// current tab or the order of the entries changes, or the edits would land in another record.
void ZVSETriggerScreen::ApplyChanges()
{
    ZVUIFSEMainGroup::ApplyChanges();
    ZVSETSBaseObject* tab = GetCurrentTab();
    if (tab != nullptr && tab->mHasEntry) tab->ApplyEntry();
}

// Brings the tab's state and the controls into line with the list box, whose selection decides.
// Call it once the list is filled and a line selected.
void ZVSETriggerScreen::UpdateEntryDisplay()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    if (ZVScenarioManager* m = ZVSETSManager())
        mShowIDsCheckBox->SetCheckedWithoutEventTrigger(m->mShowSerialNumbers != 0);
    unsigned long line = 0;
    const bool selected = mEntryList->GetCurrentSelection(line) == 0;
    for (UIControl* c : {static_cast<UIControl*>(mNameEditBox), static_cast<UIControl*>(mNameLabel),
                         static_cast<UIControl*>(mDeleteButton), static_cast<UIControl*>(mDuplicateButton)})
        SetShown(c, selected);
    if (tab == nullptr) return;
    if (selected) {
        tab->mSelection = static_cast<uint32_t>(line);
        tab->mHasEntry = true;
        SetGroup(mForm, mCurrentGroup, true);
        tab->ShowEntry();
    } else {
        tab->mHasEntry = false;
        SetGroup(mForm, mCurrentGroup, false);
        // ShowEntry does not run on this path, so nothing else would remove the text box of the
        // previous entry.
        HideTextBox();
    }
}

// An id that belongs to no tab button shows the current tab again. Pass false for applyFirst when
// edits are already stored and mSelection has been moved: applying once more would write the boxes
// into the newly chosen entry if it is on the same tab.
void ZVSETriggerScreen::ShowTab(unsigned long buttonId, bool applyFirst)
{
    if (applyFirst) ApplyChanges();
    // The old tab is switched off while mCurrentTab and mCurrentGroup still name it.
    SetGroup(mForm, mCurrentGroup, false);
    if (ZVSETSBaseObject* tab = GetCurrentTab()) tab->Deactivate();
    HideTextBox();
    for (uint32_t k = 0; k < kzvTSKindCount; ++k)
        if (kzvTSKindTable[k].mButton == buttonId) {
            mCurrentTab = k;
            mCurrentGroup = kzvTSKindTable[k].mGroup;
        }
    for (uint32_t k = 0; k < kzvTSKindCount; ++k) {
        // Checking and unchecking by code must not raise the buttons' events, or ShowTabEvent
        // would call back into this method.
        ZVSETSMute mute(mTabButtons[k], {1001, 1002});
        if (k == mCurrentTab)
            mTabButtons[k]->Check();
        else
            mTabButtons[k]->UnCheck();
    }
    ZVSETSBaseObject* tab = GetCurrentTab();
    const uint32_t selection = tab->mSelection;
    FillEntryList();
    // The tab returns to its remembered line if that still exists, else to the last one: a
    // remembered 7 in a list of 5 lines becomes 4. An empty list resets the selection to 0.
    if (tab->mHasEntry && selection < LineCount()) {
        tab->mSelection = selection;
        SelectLine(selection, true);
    } else if (LineCount() > 0) {
        tab->mSelection = LineCount() - 1;
        SelectLine(tab->mSelection, true);
    } else {
        tab->mHasEntry = false;
        tab->mSelection = 0;
    }
    tab->Activate();
    UpdateEntryDisplay();
}

// Handles a new choice in the list. If the list reports no selection, the last line is taken, and
// an empty list just clears the tab's state.
void ZVSETriggerScreen::SelectEntry()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    unsigned long line = 0;
    if (mEntryList->GetCurrentSelection(line) != 0) {
        if (LineCount() == 0) {
            tab->mSelection = 0;
            tab->mHasEntry = false;
            return;
        }
        line = LineCount() - 1;
    }
    // The boxes still show the previous entry, and mSelection still names it, so its edits are
    // stored before the next line replaces it. The refill that follows lets the list show a name
    // edited there.
    ApplyChanges();
    tab->mSelection = static_cast<uint32_t>(line);
    FillEntryList();
    SelectLine(tab->mSelection, false);
    UpdateEntryDisplay();
}

void ZVSETriggerScreen::NewEntry()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    ApplyChanges();
    tab->NewEntry();
    const uint32_t line = tab->mHasEntry ? tab->mSelection + 1 : 0;
    FillEntryList();
    SelectLine(std::min(line, LineCount() > 0 ? LineCount() - 1 : 0), true);
    UpdateEntryDisplay();
}

// Edits are stored first, so that the copy contains them. The line after the original is then
// selected, capped at the last line.
void ZVSETriggerScreen::DuplicateEntry()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    if (!tab->mHasEntry) return;
    ApplyChanges();
    tab->DuplicateEntry();
    const uint32_t line = tab->mSelection + 1;
    FillEntryList();
    SelectLine(std::min(line, LineCount() > 0 ? LineCount() - 1 : 0), true);
    UpdateEntryDisplay();
}

void ZVSETriggerScreen::DeleteEntry()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    if (!tab->mHasEntry) return;
    // The deleted entry's edits are dropped.
    tab->DeleteEntry();
    const uint32_t line = tab->mSelection;
    FillEntryList();
    // FillEntryList has just set the flag, but the boxes still hold the deleted entry's texts.
    // Clearing it keeps them from being written into the entry that moved into its place;
    // UpdateEntryDisplay sets it again after the new selection.
    tab->mHasEntry = false;
    if (LineCount() > 0) SelectLine(std::min(line, LineCount() - 1), true);
    UpdateEntryDisplay();
}

void ZVSETriggerScreen::IncreasePriority()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    // The first line has nowhere to go, and lowering an unsigned 0 would wrap around.
    if (!tab->mHasEntry || tab->mSelection == 0) return;
    ApplyChanges();
    tab->MoveEntryUp();
    tab->mSelection -= 1;
    const uint32_t line = tab->mSelection;
    FillEntryList();
    SelectLine(line, true);
    UpdateEntryDisplay();
}

void ZVSETriggerScreen::DecreasePriority()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    // The last line stays put: with 5 lines and selection 4, 4 + 1 reaches the count.
    if (!tab->mHasEntry || tab->mSelection + 1 >= LineCount()) return;
    ApplyChanges();
    tab->MoveEntryDown();
    tab->mSelection += 1;
    const uint32_t line = tab->mSelection;
    FillEntryList();
    SelectLine(line, true);
    UpdateEntryDisplay();
}

// Selects the first line afterwards; the entry selected before the sort is not followed to its new
// place.
void ZVSETriggerScreen::SortEntries()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    if (!tab->mHasEntry) return;
    ApplyChanges();
    tab->SortEntries();
    tab->mSelection = 0;
    FillEntryList();
    SelectLine(0, true);
    UpdateEntryDisplay();
}

// Stores the edited name, shows it in the list without scrolling and fills the boxes again from
// the record. As that sets the name box's text anew, the caret is put at the end of the name last.
void ZVSETriggerScreen::SelectName()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    if (!tab->mHasEntry) return;
    const uint32_t line = tab->mSelection;
    ApplyChanges();
    FillEntryList();
    SelectLine(line, false);
    UpdateEntryDisplay();
    const unsigned long length = ZVSETSEditLine(mNameEditBox).GetLength();
    mNameEditBox->SetCaretLocation(length, 0);
}

void ZVSETriggerScreen::ToggleShowIDs()
{
    // Any value other than 0 counts as on and becomes 0. SelectEntry then stores the edits and
    // refills the list, so that it follows the flag.
    if (ZVScenarioManager* m = ZVSETSManager()) m->mShowSerialNumbers = m->mShowSerialNumbers != 0 ? 0 : 1;
    SelectEntry();
}

// Returns the text of the line as listed, which for an entry without a name is the single space
// put in by FillEntryList, or an empty string when nothing is selected.
UWideString ZVSETriggerScreen::GetSelectedName() const
{
    unsigned long line = 0;
    UWideString out;
    if (mEntryList->GetCurrentSelection(line) == 0) mEntryList->GetData(out, line);
    return out;
}

void ZVSETriggerScreen::ShowUsages()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    // Only a selected entry is searched for.
    if (tab == nullptr || !tab->mHasEntry || !tab->HasRecord()) return;
    // Stored first so that the search uses the name as it now stands in the box. The screen keeps
    // ownership of the usage form, and the interface gets a plain pointer.
    ApplyChanges();
    mUsageForm->FindUsages(tab->GetEntryName(), mCurrentTab, tab->GetManagerIndex());
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(mUsageForm.get(), false);
}

// Edits are stored under the old selection before the target's mSelection is overwritten, and
// ShowTab is then told not to apply them again. The list's 1003 event stays muted until the tab is
// shown. A line past the end leads to the last one.
void ZVSETriggerScreen::GoToComponent(uint32_t kind, uint32_t line)
{
    if (kind >= kzvTSKindCount) return;
    ApplyChanges();
    GetTab(kind)->mSelection = line;
    ZVSETSMute mute(mEntryList, {1003});
    ShowTab(kzvTSKindTable[kind].mButton, false);
}

void ZVSEJumpToComponent(uint32_t kind, uint32_t line)
{
    if (ZVSETriggerScreen* screen = ZVSEGetTriggerScreen()) screen->GoToComponent(kind, line);
}

// ---- page operations ---------------------------------------------------------

void ZVSETriggerScreen::Update()
{
    if (ZVSETSBaseObject* tab = GetCurrentTab()) tab->Update();
}

// Coming back to the page refills the list, since entries may have changed meanwhile, and keeps
// the remembered line or the last one left: 7 becomes 4 in a list of 5 lines.
void ZVSETriggerScreen::Activate()
{
    ZVUIFSEMainGroup::Activate();
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mForm);
    SetGroup(mForm, kzvTSPageGroup, true);
    SetGroup(mForm, mCurrentGroup, true);
    ZVSETSBaseObject* tab = GetCurrentTab();
    const uint32_t selection = tab->mSelection;
    const bool had = tab->mHasEntry;
    FillEntryList();
    if (had && tab->mHasEntry && selection < LineCount()) {
        tab->mSelection = selection;
        SelectLine(selection, true);
    } else if (LineCount() > 0) {
        tab->mSelection = std::min(selection, LineCount() - 1);
        SelectLine(tab->mSelection, true);
    }
    tab->Activate();
    UpdateEntryDisplay();
    // The map view is cut to the rows 0 to 279, because the page begins at row 280; Deactivate
    // gives it the rows down to 438 again.
    if (editor != nullptr) editor->SetViewport(GERectangle(0L, 0L, 800L, 279L), false);
}

void ZVSETriggerScreen::Deactivate()
{
    ZVUIFSEMainGroup::Deactivate();
    if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mForm))
        editor->SetViewport(GERectangle(0L, 0L, 800L, 438L), false);
    // Edits are stored while the tab is still active, before it is told to leave and its controls
    // are disabled.
    ApplyChanges();
    if (ZVSETSBaseObject* tab = GetCurrentTab()) tab->Deactivate();
    DisableTabGroups();
    SetGroup(mForm, kzvTSPageGroup, false);
}

// Scales the page from 800 by 600 to the form's real size. Edges are inclusive, hence the + 1: a
// form from 0 to 1599 and 0 to 1199 gives a factor of 2, and the page spans 0 to 1598 across and
// 560 to 876 down.
GERectangle ZVSETriggerScreen::PageOnScreen() const
{
    if (mForm == nullptr) return mPageRect;
    const GERectangle& form = mForm->GetRectangle();
    const float scaleX = (form.GetRight() - form.GetLeft() + 1.0f) / 800.0f;
    const float scaleY = (form.GetBottom() - form.GetTop() + 1.0f) / 600.0f;
    return GERectangle(form.GetLeft() + mPageRect.GetLeft() * scaleX, form.GetTop() + mPageRect.GetTop() * scaleY,
                       form.GetLeft() + mPageRect.GetRight() * scaleX, form.GetTop() + mPageRect.GetBottom() * scaleY);
}

long ZVSETriggerScreen::DrawBackground(const GERectangle& area)
{
    // The page's own picture under its controls, where the view of the map
    // does not reach: what a control leaves when it is hidden (the tab left
    // behind, a row its tab hides) is painted over with it.
    if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mForm); editor != nullptr && !editor->GetInterfaceHidden())
        editor->DrawPanelPicture(PageOnScreen(), area, GERectangle(0.0f, 0.0f, 256.0f, 256.0f));
    // The camera tab's or the object tab's band over the map.
    if (mForm == nullptr) return 0;
    // The casts go by the tab's real class, so other tabs draw no band. The bands come after the
    // picture and are drawn even when the interface is hidden.
    if (auto* camera = dynamic_cast<ZVSETSCamera*>(GetCurrentTab())) camera->DrawBand(*mForm);
    if (auto* object = dynamic_cast<ZVSETSObject*>(GetCurrentTab())) object->DrawBand(*mForm);
    return 0;
}

void ZVSETriggerScreen::HideControls()
{
    ZVUIFSEMainGroup::HideControls();
    SetGroup(mForm, kzvTSPageGroup, false);
    if (ZVSETSBaseObject* tab = GetCurrentTab()) tab->HideControls();
}

void ZVSETriggerScreen::ShowControls()
{
    ZVUIFSEMainGroup::ShowControls();
    SetGroup(mForm, kzvTSPageGroup, true);
    if (ZVSETSBaseObject* tab = GetCurrentTab()) tab->ShowControls();
    // The view of the map has just left the page's part of the screen (or
    // is about to): the page is painted whole, on every surface, over what
    // the map left there.
    if (UIManager* manager = mForm != nullptr ? mForm->GetManager() : nullptr)
        manager->AddDirtyRectangle(PageOnScreen(), mForm);
}

// Shows the record again without calling ApplyChanges, so text typed but not yet stored is
// replaced. The list itself is not refilled.
void ZVSETriggerScreen::RestoreEntry()
{
    ZVUIFSEMainGroup::RestoreEntry();
    ZVSETSBaseObject* tab = GetCurrentTab();
    unsigned long line = 0;
    if (mEntryList->GetCurrentSelection(line) == 0) {
        tab->Activate();
        tab->ShowEntry();
    } else {
        tab->mHasEntry = false;
        tab->mSelection = 0;
    }
}

void ZVSETriggerScreen::Refresh()
{
    ZVUIFSEMainGroup::Refresh();
    unsigned long line = 0;
    // Read before FillEntryList, which drops the selection.
    const bool had = mEntryList->GetCurrentSelection(line) == 0;
    // The world was replaced: what the controls hold belongs to the old one,
    // and the tab's reference lists are filled again.
    ZVSETSBaseObject* tab = GetCurrentTab();
    tab->mHasEntry = false;
    FillEntryList();
    tab->Activate();
    // The same line number is selected again if it still exists, though it may now be another
    // entry. Otherwise nothing is selected, and UpdateEntryDisplay hides the entry's controls.
    if (had && line < LineCount()) {
        mEntryList->ChangeSelectionIndex(line, false, false);
        UpdateEntryDisplay();
    } else {
        UpdateEntryDisplay();
    }
}

// The tab sees the mouse only while it has an entry to work on; otherwise the result is 0, as it
// is for the keyboard below.
long ZVSETriggerScreen::UpdateMouse(const GE2DPoint& point)
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    return tab != nullptr && tab->mHasEntry ? tab->UpdateMouse(point) : 0;
}

long ZVSETriggerScreen::UpdateKeyboard()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    return tab != nullptr && tab->mHasEntry ? tab->UpdateKeyboard() : 0;
}

void ZVSETriggerScreen::UpdateDefaultName()
{
    ZVSETSBaseObject* tab = GetCurrentTab();
    if (tab != nullptr && tab->mHasEntry) tab->UpdateDefaultName();
}

void ZVSETriggerScreen::HideTextBox()
{
    SetShown(mTextLabel, false);
    SetShown(mTextEditBox, false);
}
void ZVSETriggerScreen::ShowTextBox()
{
    SetShown(mTextLabel, true);
    SetShown(mTextEditBox, true);
}
void ZVSETriggerScreen::HideSortButton() { SetShown(mSortButton, false); }
void ZVSETriggerScreen::ShowSortButton() { SetShown(mSortButton, true); }
void ZVSETriggerScreen::HideShowIDsCheckBox() { SetShown(mShowIDsCheckBox, false); }
void ZVSETriggerScreen::ShowShowIDsCheckBox() { SetShown(mShowIDsCheckBox, true); }

// The screen is handed over as a plain pointer from new, so the caller becomes its owner.
ZVUIFSEMainGroup* ZVSECreateTriggerScreen(const ZVSEPageContext& context) { return new ZVSETriggerScreen(context); }
