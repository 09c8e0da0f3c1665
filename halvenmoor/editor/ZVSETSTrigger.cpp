/*
 * Builds and runs the tab that edits one trigger: its settings, its condition lines and its effect
 * lines. ShowEntry copies the selected trigger into the controls and notes what they showed;
 * ApplyEntry writes back what differs. One set of controls serves all lines of a list, and the
 * list's mLastSelection says which line they belong to, so the line being left is stored before
 * another is shown. Picks of a name, the not box and the delay first change just the list's
 * display, while operators, inserts, deletes and moves reach the record at once.
 */
#include "halvenmoor/editor/ZVSETSTrigger.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVUILBCondition.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

// An event of the trigger tab: calls one operation of tab 0.
template <void (ZVSETSTrigger::*Operation)()>
class TabEvent : public UIEvent {
public:
    // The event holds no pointer to the tab. It finds the screen from the form and the tab from
    // the screen each time it fires, and does nothing when either is absent.
    long ProcessEvent(UIForm* form, UIEntity*) override
    {
        ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
        if (auto* tab = screen != nullptr ? dynamic_cast<ZVSETSTrigger*>(screen->GetTab(kzvTSTrigger)) : nullptr)
            (tab->*Operation)();
        return 0;
    }
};

template <void (ZVSETSTrigger::*Operation)()>
void Bind(UIControl* control, std::initializer_list<unsigned long> kinds)
{
    auto* event = new TabEvent<Operation>;
    for (unsigned long kind : kinds) control->SetTriggerEvent(kind, event);
    // Gives up the creator's own reference. It has to follow the loop, or the event could be freed
    // before the control has taken it for every kind.
    event->Dereference();
}

constexpr uint32_t kGroup = 9;
// Times 100 this is 4294967200, just below the uint32_t limit of 4294967295, so a delay in
// hundredths of a second fits its field.
constexpr double kMaxSeconds = 42949672.0;
const char* const kMissing = "----";

bool Checked(const UICheckBox* box) { return box != nullptr && box->GetIsChecked(); }

void Show(UIControl* control, bool shown)
{
    if (control != nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

// On false the caller's line is left as it was. StoreConditionLine and StoreEffectLine rely on
// this: they pass in the record's present entry and ignore the result, so an entry the combo can't
// show is kept.
bool ComboLine(const UIComboBox* combo, uint32_t& line)
{
    unsigned long index = 0;
    if (combo == nullptr || combo->GetCurrentSelection(index) != 0 || index >= combo->GetListBox()->GetNumLines())
        return false;
    line = static_cast<uint32_t>(index);
    return true;
}

// Selects a line without events, or leaves none selected past the list.
void ShowComboLine(UIComboBox* combo, uint32_t line)
{
    ZVSETSMute mute(combo, {1003});
    if (line < combo->GetListBox()->GetNumLines()) {
        combo->SetCurrentSelection(line);
        return;
    }
    // Emptying the list and putting the same lines back is what drops the old selection; otherwise
    // the combo would go on showing the entry of another line.
    std::vector<UWideString> lines;
    combo->GetListBox()->GetDataArray(lines);
    combo->DeleteAllEntries();
    combo->AppendStringArray(lines);
}

UWideString NumberText(uint32_t value) { return UWideString(std::to_string(value).c_str()); }

} // namespace

// Turns seconds into the stored hundredths, dropping the sign and rounding: 1.256 gives 126 and -2
// gives 200. StoreEffectLine uses it for the record.
uint32_t ZVSETSTrigger::DelayFromSeconds(double seconds)
{
    if (!std::isfinite(seconds)) seconds = 0.0;
    return ZVSETSClampRound(std::fabs(seconds) * 100.0, 0.0, kMaxSeconds * 100.0);
}

// Cuts where DelayFromSeconds rounds: 1.256 gives 125 here. ChangeDelay uses it for the list's
// delay column while the user types, and the record is not touched. The limit is applied before
// the multiplication, so the cast stays in range.
uint32_t ZVSETSTrigger::TypedDelayFromSeconds(double seconds)
{
    if (!std::isfinite(seconds)) return 0;
    const double hundredths = std::fmin(std::fabs(seconds), kMaxSeconds) * 100.0;
    return static_cast<uint32_t>(std::trunc(hundredths));
}

// A typed interval ends up between 500 and 999999, so an empty box, which reads as 0, gives 500.
// Intervals already in a record don't pass through here unless their text is edited.
uint32_t ZVSETSTrigger::IntervalFromTyped(double milliseconds)
{
    return ZVSETSClampRound(milliseconds, 500.0, 999999.0);
}

std::unique_ptr<ZVSETSBaseObject> ZVSETSTrigger::Create(ZVSETriggerScreen& screen, uint32_t)
{
    return std::make_unique<ZVSETSTrigger>(screen);
}

// Creates all controls at fixed places and binds their handlers. The order of creation matters
// because each control takes its index from NextIndex. The controls are handed to the screen
// through Own, and the defaulted destructor here deletes none of them.
ZVSETSTrigger::ZVSETSTrigger(ZVSETriggerScreen& screen) : ZVSETSBaseObject(&screen, kzvTSTrigger)
{
    UIFont* font = screen.GetFont();
    UIForm* form = screen.GetForm();
    const auto label = [&](unsigned long id, long text, const GERectangle& r) {
        auto* l = new UITextLabel(font, id, r, form, 0, screen.NextIndex(), 0, 0, 0);
        l->SetText(ZVSETSText(text));
        l->SetBgOpacity(0.4f);
        screen.Own(l, kGroup);
        return l;
    };
    const auto check = [&](unsigned long id, long text, const GERectangle& r) {
        auto* c = new UICheckBox(id, r, form, screen.NextIndex(), 0, 0, false, 0);
        c->SetText(ZVSETSText(text), nullptr);
        c->SetBgOpacity(0.4f);
        screen.Own(c, kGroup);
        return c;
    };
    const auto button = [&](unsigned long id, long text, const GERectangle& r) {
        auto* b = new UIButton(id, nullptr, nullptr, nullptr, r, form, screen.NextIndex(), 0, 0, 0, false);
        if (text != 0) b->SetText(ZVSETSText(text), nullptr);
        b->SetBgOpacity(0.4f);
        screen.Own(b, kGroup);
        return b;
    };
    const auto edit = [&](unsigned long id, bool numeric, bool decimals, const GERectangle& r) {
        auto* e = new UIEditBox(id, font, 6, numeric, r, form, screen.NextIndex(), 0, 0, false, false, decimals);
        e->SetBgOpacity(0.4f);
        screen.Own(e, kGroup);
        return e;
    };
    // The order carries meaning: ShowOperator selects line op - 1, so the first text stands for
    // operator 1 and the second for operator 2.
    std::vector<UWideString> operators = {ZVSETSText(30390), ZVSETSText(30391)};
    const auto operatorCombo = [&](unsigned long id, long left) {
        auto* c = new UIComboBox(id, 1, operators, screen.GetTextStyle(), GERectangle(left, 468L, left + 59, 487L), 400, form,
                                 screen.NextIndex(), 0, 0, 0, 0);
        c->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
        screen.Own(c, kGroup);
        return c;
    };
    // Both name combos start with this empty list; Activate fills them, since the names depend on
    // the scenario.
    std::vector<UWideString> none;

    // The condition block.
    mConditionsLabel = label(kzvTTConditionsLabel, 30386, GERectangle(0L, 448L, 69L, 467L));
    mNotCheckBox = check(kzvTTNotCheckBox, 30388, GERectangle(0L, 468L, 59L, 487L));
    // The handler reads the box's state itself, so one operation serves both event kinds.
    Bind<&ZVSETSTrigger::ChangeNot>(mNotCheckBox, {1001, 1002});
    mConditionComboBox = new ZVSETSTriggerUIComboBox(kzvTSCondition, kzvTTConditionCombo, none, screen.GetTextStyle(),
                                                     GE2DPoint(60.0f, 468.0f), 280.0f, 400, form, screen.NextIndex());
    mConditionComboBox->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
    screen.Own(mConditionComboBox, kGroup);
    Bind<&ZVSETSTrigger::ChangeConditionName>(mConditionComboBox, {1003});
    mConditionOperatorComboBox = operatorCombo(kzvTTConditionOperator, 340);
    Bind<&ZVSETSTrigger::ChangeConditionOperator>(mConditionOperatorComboBox, {1003});
    mConditionList = new ZVUILBCondition(kzvTTConditionList, screen.GetTextStyle(), GERectangle(60L, 489L, 339L, 563L), form,
                                         screen.NextIndex());
    mConditionList->SetBgOpacity(0.4f);
    screen.Own(mConditionList, kGroup);
    Bind<&ZVSETSTrigger::ChangeConditionLine>(mConditionList, {1003});
    mInsertConditionButton = button(kzvTTInsertCondition, 30501, GERectangle(0L, 518L, 54L, 537L));
    Bind<&ZVSETSTrigger::InsertCondition>(mInsertConditionButton, {1008});
    mDeleteConditionButton = button(kzvTTDeleteCondition, 30306, GERectangle(0L, 542L, 54L, 561L));
    Bind<&ZVSETSTrigger::DeleteCondition>(mDeleteConditionButton, {1008});
    mConditionUpButton = button(kzvTTConditionUp, 0, GERectangle(343L, 506L, 362L, 525L));
    Bind<&ZVSETSTrigger::MoveConditionUp>(mConditionUpButton, {1007});
    mConditionDownButton = button(kzvTTConditionDown, 0, GERectangle(343L, 526L, 362L, 545L));
    Bind<&ZVSETSTrigger::MoveConditionDown>(mConditionDownButton, {1007});

    // The effect block.
    mEffectsLabel = label(kzvTTEffectsLabel, 30387, GERectangle(400L, 448L, 469L, 467L));
    // This is the edit box made with decimals on: a delay is typed in seconds and stored in
    // hundredths, while the wait and interval boxes take whole numbers.
    mDelayEdit = edit(kzvTTDelayEdit, true, true, GERectangle(400L, 468L, 459L, 487L));
    Bind<&ZVSETSTrigger::ChangeDelay>(mDelayEdit, {1015});
    mEffectComboBox = new ZVSETSTriggerUIComboBox(kzvTSEffect, kzvTTEffectCombo, none, screen.GetTextStyle(),
                                                  GE2DPoint(460.0f, 468.0f), 280.0f, 400, form, screen.NextIndex());
    mEffectComboBox->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
    screen.Own(mEffectComboBox, kGroup);
    Bind<&ZVSETSTrigger::ChangeEffectName>(mEffectComboBox, {1003});
    mEffectOperatorComboBox = operatorCombo(kzvTTEffectOperator, 740);
    Bind<&ZVSETSTrigger::ChangeEffectOperator>(mEffectOperatorComboBox, {1003});
    mEffectList = new ZVUILBEffect(kzvTTEffectList, screen.GetTextStyle(), GERectangle(460L, 489L, 739L, 563L), form,
                                   screen.NextIndex());
    mEffectList->SetBgOpacity(0.4f);
    screen.Own(mEffectList, kGroup);
    Bind<&ZVSETSTrigger::ChangeEffectLine>(mEffectList, {1003});
    mInsertEffectButton = button(kzvTTInsertEffect, 30501, GERectangle(400L, 518L, 454L, 537L));
    Bind<&ZVSETSTrigger::InsertEffect>(mInsertEffectButton, {1008});
    mDeleteEffectButton = button(kzvTTDeleteEffect, 30306, GERectangle(400L, 542L, 454L, 561L));
    Bind<&ZVSETSTrigger::DeleteEffect>(mDeleteEffectButton, {1008});
    mEffectUpButton = button(kzvTTEffectUp, 0, GERectangle(743L, 506L, 762L, 525L));
    Bind<&ZVSETSTrigger::MoveEffectUp>(mEffectUpButton, {1007});
    mEffectDownButton = button(kzvTTEffectDown, 0, GERectangle(743L, 526L, 762L, 545L));
    Bind<&ZVSETSTrigger::MoveEffectDown>(mEffectDownButton, {1007});

    // The settings.
    mActiveCheckBox = check(kzvTTActiveCheckBox, 30393, GERectangle(329L, 342L, 453L, 361L));
    mLoopCheckBox = check(kzvTTLoopCheckBox, 30395, GERectangle(459L, 342L, 578L, 361L));
    mWaitCheckBox = check(kzvTTWaitCheckBox, 30394, GERectangle(329L, 367L, 578L, 386L));
    Bind<&ZVSETSTrigger::ShowWaitControls>(mWaitCheckBox, {1001, 1002});
    mWaitLabel = label(kzvTTWaitLabel, 30379, GERectangle(411L, 389L, 510L, 408L));
    mWaitEdit = edit(kzvTTWaitEdit, true, false, GERectangle(349L, 389L, 408L, 408L));
    mIntervalLabel = label(kzvTTIntervalLabel, 30683, GERectangle(329L, 414L, 478L, 433L));
    mIntervalEdit = edit(kzvTTIntervalEdit, true, false, GERectangle(489L, 414L, 548L, 433L));
    mCinematicCheckBox = check(kzvTTCinematicCheckBox, 31701, GERectangle(583L, 418L, 799L, 437L));
}

ZVSETSTrigger::~ZVSETSTrigger() = default;

// The trigger is looked up from mSelection on each call and no pointer is kept, so a replaced or
// removed trigger leaves nothing stale behind. The result is null without a manager, and the
// callers check for that.
ZVSMTrigger* ZVSETSTrigger::GetTrigger() const
{
    ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr ? m->GetTrigger(mSelection) : nullptr;
}

// Relies on line n of the combo being entry n, which Activate ensures. With ten lines, entry 9
// gives the last name and entry 10 gives the placeholder.
UWideString ZVSETSTrigger::EntryText(const UIComboBox* combo, uint32_t entry)
{
    UWideString text;
    if (entry < combo->GetListBox()->GetNumLines())
        combo->GetListBox()->GetData(text, entry);
    else
        text = UWideString(kMissing);
    return text;
}

void ZVSETSTrigger::ShowOperator(UIComboBox* combo, uint32_t op)
{
    ZVSETSMute mute(combo, {1003});
    if (op == 1 || op == 2) {
        ShowComboLine(combo, op - 1);
        return;
    }
    // The end of the list (and a value no line stands for): no line.
    ShowComboLine(combo, combo->GetListBox()->GetNumLines());
    // Only the combo's label is written, so operator 0 gets a visible text without adding a line
    // that could be picked.
    if (op == 0 && combo->GetTextLabel() != nullptr) combo->GetTextLabel()->SetText(ZVSETSText(30397));
}

void ZVSETSTrigger::Activate()
{
    ZVSETSBaseObject::Activate();
    // The names are fetched anew at each activation, so entries added or renamed meanwhile appear.
    // Clearing comes before the manager check, which leaves both combos empty when there is no
    // scenario manager.
    mConditionComboBox->DeleteAllEntries();
    mEffectComboBox->DeleteAllEntries();
    if (ZVScenarioManager* m = ZVSETSManager()) {
        ZVSETSMute c(mConditionComboBox, {1003});
        ZVSETSMute e(mEffectComboBox, {1003});
        std::vector<UWideString> conditions = m->GetAllConditionNames();
        std::vector<UWideString> effects = m->GetAllEffectNames();
        // An empty name still takes its line, so that line n stays entry n.
        for (auto* list : {&conditions, &effects})
            for (UWideString& name : *list)
                if (name.GetLength() == 0) name = UWideString(" ");
        mConditionComboBox->AppendStringArray(conditions);
        mEffectComboBox->AppendStringArray(effects);
    }
    // A trigger has no second text.
    mScreen->HideTextBox();
    // The effect list's delay column lies in the minimap's corner.
    zvsets::ShowEditorMiniMap(mEffectList, false);
}

// Undoes the hiding of the minimap in Activate, so each activation needs its matching call here.
void ZVSETSTrigger::Deactivate() { zvsets::ShowEditorMiniMap(mEffectList, true); }

void ZVSETSTrigger::ShowEntry()
{
    // Both lists stay muted to the end. Otherwise selecting a line below could run
    // ChangeConditionLine or ChangeEffectLine, which would store the controls of the trigger shown
    // before into this one.
    ZVSETSMute c(mConditionList, {1003});
    ZVSETSMute e(mEffectList, {1003});
    ZVSMTrigger* t = GetTrigger();
    // The lists are emptied before the null check, so that with no trigger selected no lines of
    // the previous one remain.
    mConditionList->DeleteAllEntries();
    mEffectList->DeleteAllEntries();
    if (t == nullptr) return;
    mScreen->HideTextBox();
    if (mScreen->GetNameEditBox() != nullptr) mScreen->GetNameEditBox()->SetText(t->mName);
    {
        ZVSETSMute w(mWaitCheckBox, {1001, 1002});
        mShown.mActive = t->mActive != 0;
        // The record has no separate wait flag: a hold time above 0 is what checks the box, and
        // ApplyEntry stores 0 when the box is off.
        mShown.mWait = t->mHoldTime > 0;
        mShown.mLoop = t->mLooping != 0;
        mShown.mCinematic = t->mCinematic != 0;
        mActiveCheckBox->SetCheckedWithoutEventTrigger(mShown.mActive);
        mWaitCheckBox->SetCheckedWithoutEventTrigger(mShown.mWait);
        mLoopCheckBox->SetCheckedWithoutEventTrigger(mShown.mLoop);
        mCinematicCheckBox->SetCheckedWithoutEventTrigger(mShown.mCinematic);
        // What the box holds (it keeps six characters) is what was shown.
        mWaitEdit->SetText(NumberText(t->mHoldTime));
        mShown.mWaitText = ZVSETSEditLine(mWaitEdit);
        const float interval = t->mCheckInterval;
        // The lower limit is 0 here and not the 500 of typed intervals, so a record holding 250 is
        // shown as 250 and keeps it while the text is untouched.
        mIntervalEdit->SetText(NumberText(ZVSETSClampRound(interval, 0.0, 4294967295.0)));
        mShown.mIntervalText = ZVSETSEditLine(mIntervalEdit);
    }
    // The wait box was set without raising its event, so its edit and label have to be brought
    // into line by a direct call.
    ShowWaitControls();
    for (const auto& w : t->mConditions)
        mConditionList->AppendLine({EntryText(mConditionComboBox, w->mCondition), w->mOperator, w->mNot});
    for (const auto& w : t->mEffects)
        mEffectList->AppendLine({EntryText(mEffectComboBox, w->mEffect), w->mOperator, w->mDelay});
    mConditionList->ChangeSelectionIndex(0, true, false);
    mConditionList->mLastSelection = 0;
    ShowConditionLine(0);
    mEffectList->ChangeSelectionIndex(0, true, false);
    mEffectList->mLastSelection = 0;
    ShowEffectLine(0);
}

// Writes the controls back to the trigger. The name is written whenever there is a name box; the
// settings are compared with what ShowEntry noted, so values the controls can't show exactly
// survive.
void ZVSETSTrigger::ApplyEntry()
{
    ZVSMTrigger* t = GetTrigger();
    if (t == nullptr) return;
    if (mScreen->GetNameEditBox() != nullptr) t->mName = ZVSETSEditLine(mScreen->GetNameEditBox());
    if (Checked(mActiveCheckBox) != mShown.mActive) t->mActive = Checked(mActiveCheckBox) ? 1 : 0;
    if (Checked(mLoopCheckBox) != mShown.mLoop) t->mLooping = Checked(mLoopCheckBox) ? 1 : 0;
    if (Checked(mCinematicCheckBox) != mShown.mCinematic) t->mCinematic = Checked(mCinematicCheckBox) ? 1 : 0;
    // The hold time is rewritten when either the box or the text changed. Switching the box off
    // gives 0, switching it on takes the number in the edit, and a hold time too long for the box
    // stays whole while both are untouched.
    const UWideString waitText = ZVSETSEditLine(mWaitEdit);
    if (Checked(mWaitCheckBox) != mShown.mWait || !(waitText == mShown.mWaitText))
        t->mHoldTime = Checked(mWaitCheckBox) ? ZVSETSClampRound(ZVSETSEditNumber(mWaitEdit), 0.0, 999999.0) : 0;
    // Comparing texts keeps the 500 minimum away from untouched records: 250 stays 250 if left
    // alone, but editing it to 300 stores 500.
    if (!(ZVSETSEditLine(mIntervalEdit) == mShown.mIntervalText))
        t->mCheckInterval = static_cast<float>(IntervalFromTyped(ZVSETSEditNumber(mIntervalEdit)));
    // What the controls hold now is what the record holds.
    mShown.mActive = Checked(mActiveCheckBox);
    mShown.mLoop = Checked(mLoopCheckBox);
    mShown.mCinematic = Checked(mCinematicCheckBox);
    mShown.mWait = Checked(mWaitCheckBox);
    mShown.mWaitText = waitText;
    mShown.mIntervalText = ZVSETSEditLine(mIntervalEdit);
    unsigned long line = 0;
    // Only the selected line can still have unstored edits, because leaving a line stores it.
    if (mConditionList->GetCurrentSelection(line) == 0) StoreConditionLine(static_cast<uint32_t>(line));
    if (mEffectList->GetCurrentSelection(line) == 0) StoreEffectLine(static_cast<uint32_t>(line));
}

// Hides the settings alone; the condition and effect blocks stay as they are.
void ZVSETSTrigger::HideControls()
{
    for (UIControl* c : {static_cast<UIControl*>(mWaitCheckBox), static_cast<UIControl*>(mLoopCheckBox),
                         static_cast<UIControl*>(mWaitEdit), static_cast<UIControl*>(mActiveCheckBox),
                         static_cast<UIControl*>(mWaitLabel), static_cast<UIControl*>(mCinematicCheckBox),
                         static_cast<UIControl*>(mIntervalEdit), static_cast<UIControl*>(mIntervalLabel)})
        Show(c, false);
}

// The wait edit and its label are left out of the loop because they depend on the wait box:
// ShowWaitControls brings them back only when it is checked.
void ZVSETSTrigger::ShowControls()
{
    ShowWaitControls();
    for (UIControl* c : {static_cast<UIControl*>(mWaitCheckBox), static_cast<UIControl*>(mLoopCheckBox),
                         static_cast<UIControl*>(mActiveCheckBox), static_cast<UIControl*>(mCinematicCheckBox),
                         static_cast<UIControl*>(mIntervalEdit), static_cast<UIControl*>(mIntervalLabel)})
        Show(c, true);
}

void ZVSETSTrigger::ShowWaitControls()
{
    Show(mWaitEdit, Checked(mWaitCheckBox));
    Show(mWaitLabel, Checked(mWaitCheckBox));
}

// ---- lines -------------------------------------------------------------------

void ZVSETSTrigger::ShowConditionLine(uint32_t i)
{
    ZVSMTrigger* t = GetTrigger();
    const ZVSMTConditionWrapper* w = t != nullptr ? t->GetConditionWrapper(i) : nullptr;
    if (w == nullptr) return;
    // Loading a line must not look like user input. With events on, the operator's handler would
    // write to the trigger and the list's handler would store half-loaded controls.
    ZVSETSMute o(mConditionOperatorComboBox, {1003});
    ZVSETSMute n(mNotCheckBox, {1001, 1002});
    ZVSETSMute l(mConditionList, {1003});
    ZVSETSMute c(mConditionComboBox, {1003});
    // A trigger was found, so the manager it came from exists and needs no check of its own here.
    const ZVSMCondition* condition = ZVSETSManager()->GetCondition(w->mCondition);
    mConditionList->SetLine(i, {condition != nullptr ? condition->mName : UWideString(kMissing), w->mOperator, w->mNot});
    ShowOperator(mConditionOperatorComboBox, w->mOperator);
    // Only 1 counts as negated. Any other value shows an unchecked box, and StoreConditionLine
    // keeps the byte as it is until the box is switched.
    mShownNot = w->mNot == 1;
    mNotCheckBox->SetCheckedWithoutEventTrigger(mShownNot);
    ShowComboLine(mConditionComboBox, w->mCondition);
}

void ZVSETSTrigger::ShowEffectLine(uint32_t i)
{
    ZVSMTrigger* t = GetTrigger();
    const ZVSMTEffectWrapper* w = t != nullptr ? t->GetEffectWrapper(i) : nullptr;
    if (w == nullptr) return;
    ZVSETSMute o(mEffectOperatorComboBox, {1003});
    ZVSETSMute d(mDelayEdit, {1015});
    ZVSETSMute l(mEffectList, {1003});
    ZVSETSMute c(mEffectComboBox, {1003});
    const ZVSMEffect* effect = ZVSETSManager()->GetEffect(w->mEffect);
    mEffectList->SetLine(i, {effect != nullptr ? effect->mName : UWideString(kMissing), w->mOperator, w->mDelay});
    ShowOperator(mEffectOperatorComboBox, w->mOperator);
    char text[32];
    // The record counts hundredths, so 150 is shown as 1.5. Large delays lose digits: 12345678 is
    // shown as 123457, and the text noted below is what lets StoreEffectLine keep the exact
    // number.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(w->mDelay) * 0.01);
    mDelayEdit->SetText(UWideString(text));
    mShownDelayText = ZVSETSEditLine(mDelayEdit);
    ShowComboLine(mEffectComboBox, w->mEffect);
}

// Moves the edit controls into line i of the record and the list. It must run while the controls
// still belong to that line; an index without a wrapper is ignored.
void ZVSETSTrigger::StoreConditionLine(uint32_t i)
{
    ZVSMTrigger* t = GetTrigger();
    ZVSMTConditionWrapper* w = t != nullptr ? t->GetConditionWrapper(i) : nullptr;
    if (w == nullptr) return;
    // Only a changed box or a picked line is written.
    uint8_t negate = w->mNot;
    if (Checked(mNotCheckBox) != mShownNot) negate = Checked(mNotCheckBox) ? 1 : 0;
    uint32_t condition = w->mCondition;
    ComboLine(mConditionComboBox, condition);
    // The operator is not passed along because ChangeConditionOperator has already stored it; the
    // list line below takes it back from the record.
    t->SetCondition(i, negate, condition);
    mShownNot = Checked(mNotCheckBox);
    mConditionList->SetLine(i, {EntryText(mConditionComboBox, condition), w->mOperator, negate});
}

void ZVSETSTrigger::StoreEffectLine(uint32_t i)
{
    ZVSMTrigger* t = GetTrigger();
    ZVSMTEffectWrapper* w = t != nullptr ? t->GetEffectWrapper(i) : nullptr;
    if (w == nullptr) return;
    uint32_t delay = w->mDelay;
    // The delay is converted only when its text differs from the one shown, so a shortened display
    // never rounds the record. Typing 1.256 stores 126.
    if (!(ZVSETSEditLine(mDelayEdit) == mShownDelayText)) delay = DelayFromSeconds(ZVSETSEditNumber(mDelayEdit));
    uint32_t effect = w->mEffect;
    ComboLine(mEffectComboBox, effect);
    t->SetEffect(i, delay, effect);
    // Noting the text again makes a second store of the same line leave the delay alone.
    mShownDelayText = ZVSETSEditLine(mDelayEdit);
    mEffectList->SetLine(i, {EntryText(mEffectComboBox, effect), w->mOperator, delay});
}

// ---- events ------------------------------------------------------------------

void ZVSETSTrigger::ChangeConditionName()
{
    unsigned long line = 0;
    if (mConditionList->GetCurrentSelection(line) != 0) return;
    // The line's data is copied and put back with one member changed, so its operator and negation
    // stay. The record gets the condition later, when StoreConditionLine runs on a change of line,
    // an insert, a move or ApplyEntry.
    ZVUILBCData data = *mConditionList->GetLine(line);
    data.mText = mConditionComboBox->GetShownText();
    mConditionList->SetLine(line, data);
}

void ZVSETSTrigger::ChangeEffectName()
{
    unsigned long line = 0;
    if (mEffectList->GetCurrentSelection(line) != 0) return;
    // As with condition names, this changes the display only; StoreEffectLine later takes the
    // entry from the combo's line, not from this text.
    ZVUILBEData data = *mEffectList->GetLine(line);
    data.mText = mEffectComboBox->GetShownText();
    mEffectList->SetLine(line, data);
}

void ZVSETSTrigger::ChangeNot()
{
    unsigned long line = 0;
    if (mConditionList->GetCurrentSelection(line) != 0) return;
    ZVUILBCData data = *mConditionList->GetLine(line);
    // The list shows the negation at once, while the record waits for StoreConditionLine, which
    // compares the box with mShownNot.
    data.mNot = Checked(mNotCheckBox) ? 1 : 0;
    mConditionList->SetLine(line, data);
}

void ZVSETSTrigger::ChangeDelay()
{
    unsigned long line = 0;
    if (mEffectList->GetCurrentSelection(line) != 0) return;
    ZVUILBEData data = *mEffectList->GetLine(line);
    // Runs on edits of the delay text, so a half-typed or empty text simply shows as the number
    // read so far, or 0.
    data.mDelay = TypedDelayFromSeconds(ZVSETSEditNumber(mDelayEdit));
    mEffectList->SetLine(line, data);
}

void ZVSETSTrigger::ChangeConditionOperator()
{
    unsigned long line = 0, pick = 0;
    ZVSMTrigger* t = GetTrigger();
    if (t == nullptr || mConditionList->GetCurrentSelection(line) != 0 ||
        mConditionOperatorComboBox->GetCurrentSelection(pick) != 0)
        return;
    const uint32_t op = OperatorFromComboLine(pick);
    ZVUILBCData data = *mConditionList->GetLine(line);
    data.mOperator = op;
    mConditionList->SetLine(line, data);
    // Unlike the other edits of a line, an operator goes straight to the record, because it can
    // change how many conditions the trigger has.
    t->SetConditionOperator(static_cast<uint32_t>(line), op);
    if (t->GetConditionCount() > mConditionList->GetNumLines()) {
        // The list's line count is also the index of the first condition the list lacks: with two
        // lines shown and three in the record, wrapper 2 is appended.
        const ZVSMTConditionWrapper* w = t->GetConditionWrapper(mConditionList->GetNumLines());
        const ZVSMCondition* c = ZVSETSManager()->GetCondition(w->mCondition);
        mConditionList->AppendLine({c != nullptr ? c->mName : UWideString(kMissing), w->mOperator, w->mNot});
        // The list is not muted here, so that selecting the new line can run ChangeConditionLine,
        // which stores the line being left and moves mLastSelection on.
        mConditionList->ChangeSelectionIndex(mConditionList->GetNumLines() - 1, true, true);
    }
}

void ZVSETSTrigger::ChangeEffectOperator()
{
    unsigned long line = 0, pick = 0;
    ZVSMTrigger* t = GetTrigger();
    if (t == nullptr || mEffectList->GetCurrentSelection(line) != 0 ||
        mEffectOperatorComboBox->GetCurrentSelection(pick) != 0)
        return;
    const uint32_t op = OperatorFromComboLine(pick);
    ZVUILBEData data = *mEffectList->GetLine(line);
    data.mOperator = op;
    mEffectList->SetLine(line, data);
    // Works as for conditions: the record is updated first, and its count then tells whether the
    // list needs another line.
    t->SetEffectOperator(static_cast<uint32_t>(line), op);
    if (t->GetEffectCount() > mEffectList->GetNumLines()) {
        const ZVSMTEffectWrapper* w = t->GetEffectWrapper(mEffectList->GetNumLines());
        const ZVSMEffect* e = ZVSETSManager()->GetEffect(w->mEffect);
        mEffectList->AppendLine({e != nullptr ? e->mName : UWideString(kMissing), w->mOperator, w->mDelay});
        mEffectList->ChangeSelectionIndex(mEffectList->GetNumLines() - 1, true, true);
    }
}

void ZVSETSTrigger::ChangeConditionLine()
{
    unsigned long line = 0;
    if (mConditionList->GetCurrentSelection(line) != 0) return;
    StoreConditionLine(mConditionList->mLastSelection);
    ShowConditionLine(static_cast<uint32_t>(line));
    mConditionList->mLastSelection = static_cast<uint32_t>(line);
}

void ZVSETSTrigger::ChangeEffectLine()
{
    unsigned long line = 0;
    if (mEffectList->GetCurrentSelection(line) != 0) return;
    // Same order as for conditions: store the line being left, load the picked one, then move the
    // marker.
    StoreEffectLine(mEffectList->mLastSelection);
    ShowEffectLine(static_cast<uint32_t>(line));
    mEffectList->mLastSelection = static_cast<uint32_t>(line);
}

void ZVSETSTrigger::InsertCondition()
{
    ZVSMTrigger* t = GetTrigger();
    if (t == nullptr) return;
    const uint32_t i = mConditionList->mLastSelection;
    // Pending edits are stored before the insert, because afterwards index i is the new condition
    // and the edited one has moved to i + 1.
    StoreConditionLine(i);
    t->InsertCondition(i);
    ZVSETSMute mute(mConditionList, {1003});
    // The blank line only keeps the list in step with the record; ShowConditionLine fills it from
    // the new wrapper. mLastSelection needs no change, as i is now the inserted line.
    mConditionList->InsertLine(ZVUILBCData{}, i);
    mConditionList->ChangeSelectionIndex(i, false, false);
    ShowConditionLine(i);
}

void ZVSETSTrigger::InsertEffect()
{
    ZVSMTrigger* t = GetTrigger();
    if (t == nullptr) return;
    const uint32_t i = mEffectList->mLastSelection;
    // The same rule as in InsertCondition: store at i while i is still the edited effect.
    StoreEffectLine(i);
    t->InsertEffect(i);
    ZVSETSMute mute(mEffectList, {1003});
    mEffectList->InsertLine(ZVUILBEData{}, i);
    mEffectList->ChangeSelectionIndex(i, false, false);
    ShowEffectLine(i);
}

void ZVSETSTrigger::DeleteCondition()
{
    ZVSMTrigger* t = GetTrigger();
    // The last remaining line can't be deleted, so the list keeps at least one line for the
    // controls to work on.
    if (t == nullptr || mConditionList->GetNumLines() <= 1) return;
    // A reference, so correcting it below also corrects the list's own marker. Edits still in the
    // controls are not stored, as they belong to the line being removed.
    uint32_t& last = mConditionList->mLastSelection;
    if (!t->DeleteCondition(last)) return;
    ZVSETSMute mute(mConditionList, {1003});
    mConditionList->DeleteLine(last);
    if (last >= mConditionList->GetNumLines()) last = static_cast<uint32_t>(mConditionList->GetNumLines() - 1);
    mConditionList->ChangeSelectionIndex(last, false, false);
    // The new last line's operator comes from the record.
    for (uint32_t i = 0; i < mConditionList->GetNumLines(); ++i)
        if (i != last) {
            ZVUILBCData data = *mConditionList->GetLine(i);
            data.mOperator = t->GetConditionWrapper(i)->mOperator;
            mConditionList->SetLine(i, data);
        }
    // The loop leaves out this line because the call refreshes its list entry and the edit
    // controls together.
    ShowConditionLine(last);
}

void ZVSETSTrigger::DeleteEffect()
{
    ZVSMTrigger* t = GetTrigger();
    if (t == nullptr || mEffectList->GetNumLines() <= 1) return;
    uint32_t& last = mEffectList->mLastSelection;
    // The record goes first, and when it refuses the list is left unchanged, so both keep the same
    // number of lines.
    if (!t->DeleteEffect(last)) return;
    ZVSETSMute mute(mEffectList, {1003});
    mEffectList->DeleteLine(last);
    if (last >= mEffectList->GetNumLines()) last = static_cast<uint32_t>(mEffectList->GetNumLines() - 1);
    mEffectList->ChangeSelectionIndex(last, false, false);
    // Removing an effect can change the operator of a neighbour in the record, so the operators of
    // the remaining lines are read again.
    for (uint32_t i = 0; i < mEffectList->GetNumLines(); ++i)
        if (i != last) {
            ZVUILBEData data = *mEffectList->GetLine(i);
            data.mOperator = t->GetEffectWrapper(i)->mOperator;
            mEffectList->SetLine(i, data);
        }
    ShowEffectLine(last);
}

void ZVSETSTrigger::MoveCondition(int step)
{
    ZVSMTrigger* t = GetTrigger();
    const uint32_t i = mConditionList->mLastSelection;
    const uint32_t n = static_cast<uint32_t>(mConditionList->GetNumLines());
    // The first line can't go up nor the last one down. Testing i + 1 against n also covers an
    // empty list, and these checks keep i - 1 from wrapping around below.
    if (t == nullptr || (step < 0 && i == 0) || (step > 0 && i + 1 >= n)) return;
    const uint32_t j = step < 0 ? i - 1 : i + 1;
    // The edits have to reach condition i before the swap, or they would land on the condition
    // that takes its place.
    StoreConditionLine(i);
    t->SwapConditions(i, j);
    mConditionList->SwapLines(i, j);
    // Reloads the line left behind from the record, as its operator may differ after the swap.
    // This also puts line i into the controls, so the call for j has to come last.
    ShowConditionLine(i);
    ZVSETSMute mute(mConditionList, {1003});
    mConditionList->ChangeSelectionIndex(j, false, true);
    // Set by hand since the muted list doesn't run ChangeConditionLine. The marker follows the
    // moved condition, so repeated clicks carry the same one further.
    mConditionList->mLastSelection = j;
    ShowConditionLine(j);
}

void ZVSETSTrigger::MoveEffect(int step)
{
    ZVSMTrigger* t = GetTrigger();
    const uint32_t i = mEffectList->mLastSelection;
    const uint32_t n = static_cast<uint32_t>(mEffectList->GetNumLines());
    if (t == nullptr || (step < 0 && i == 0) || (step > 0 && i + 1 >= n)) return;
    const uint32_t j = step < 0 ? i - 1 : i + 1;
    // As in MoveCondition, store first, then swap record and list alike, so that index i means the
    // same effect in both.
    StoreEffectLine(i);
    t->SwapEffects(i, j);
    mEffectList->SwapLines(i, j);
    ShowEffectLine(i);
    ZVSETSMute mute(mEffectList, {1003});
    mEffectList->ChangeSelectionIndex(j, false, true);
    mEffectList->mLastSelection = j;
    // Loaded last, so the controls end up holding the moved effect that mLastSelection now names.
    ShowEffectLine(j);
}

// A step of -1 moves a line towards index 0, the top of the list.
void ZVSETSTrigger::MoveConditionUp() { MoveCondition(-1); }
void ZVSETSTrigger::MoveConditionDown() { MoveCondition(1); }
void ZVSETSTrigger::MoveEffectUp() { MoveEffect(-1); }
void ZVSETSTrigger::MoveEffectDown() { MoveEffect(1); }
