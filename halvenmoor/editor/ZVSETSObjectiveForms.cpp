/*
 * Wires the two objective forms whenever they open and turns their clicks into changes of the
 * scenario's objectives. Prepare only installs an open event; Wire then finds the controls and
 * binds the handlers. Add, remove, up and down note in mCurrent the line to select afterwards and
 * queue a step, which changes the manager's list. Refresh rebuilds the list box from that list and
 * selects mCurrent again. A list line and an objective's index are the same number throughout, so
 * a line read from the box can be handed straight to the manager.
 */
#include "halvenmoor/editor/ZVSETSObjectiveForms.h"

#include <utility>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace {

// The list form's controls by their place in the form.
constexpr unsigned long kList = 1, kAdd = 2, kEdit = 3, kRemove = 4, kClose = 5, kUp = 6, kDown = 7;
// The objective form's.
constexpr unsigned long kName = 1, kHelp = 3, kOk = 4, kFlag = 5;
// Enter and the keypad's Enter leave the list form.
constexpr unsigned long kEnterKeys[] = {28, 156};
// Wire registers the Enter keys with this value and Forget computes the key to remove from it, so
// both must go on using the same one.
constexpr unsigned long kNoModifier = 32767;
// Holding up or down moves on after a second, then every quarter second.
constexpr unsigned long kRepeatDelay = 1000, kRepeatEvery = 250;

// A change of the objective list, run from the interface's queue.
template <class Step>
class ObjectiveAction : public ZVAction {
public:
    explicit ObjectiveAction(Step step) : ZVAction(false), mStep(std::move(step)) {}
    long Execute() override
    {
        mStep();
        return 0;
    }

private:
    // Held by value: the line or edited objective a step captured must outlive the click handler
    // that queued it.
    Step mStep;
};

// Hands a step to the interface's queue. Without an interface the step is dropped, not run on the
// spot.
template <class Step>
void Queue(Step step)
{
    if (gUserInterface == nullptr) return;
    auto* action = new ObjectiveAction<Step>(std::move(step));
    gUserInterface->AddAction(action);
    // Gives up the reference held since the action was created, so the action must not be used
    // here after this.
    action->Dereference();
}

uint32_t ObjectiveCount()
{
    const ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr ? static_cast<uint32_t>(m->mMediaStrings.mObjectives.size()) : 0;
}

// Null for a missing form, an empty position or a control of another type, so callers need just
// one test.
template <class T>
T* ControlOf(UIForm* form, unsigned long position)
{
    return form != nullptr ? dynamic_cast<T*>(form->GetControl(position)) : nullptr;
}

template <class Handler>
void SetOpenEvent(UIForm* form, Handler handler)
{
    UIEvent* event = zvsets::MakeEvent(std::move(handler));
    form->SetFormOpenEvent(event);
    event->Dereference();
}

// What a form was given, taken back before its wiring's owner goes.
void Forget(UIManager* manager, unsigned long id)
{
    // Serves both forms, hence positions 0 to 7 and both event codes: 1007 is bound on up and
    // down, 1008 on the other buttons. The handlers capture their owner, so they must go before it
    // does.
    UIForm* form = manager != nullptr ? manager->GetFormByID(id) : nullptr;
    if (form == nullptr) return;
    form->SetFormOpenEvent(nullptr);
    form->SetFormActivateEvent(nullptr);
    for (UIControl* c : {form->GetControl(0), form->GetControl(1), form->GetControl(2), form->GetControl(3),
                         form->GetControl(4), form->GetControl(5), form->GetControl(6), form->GetControl(7)})
        if (c != nullptr) zvsets::Unbind(c, {1007, 1008});
    for (unsigned long key : kEnterKeys)
        form->RemoveHotKey(UIInputKey(0, UIKeyboardDevice::ComputeModifierState(kNoModifier), uint8_t(key)), 0);
}

} // namespace

// ---- the list ----------------------------------------------------------------

ZVSETSObjectiveListForm::ZVSETSObjectiveListForm(UIManager* manager)
    : mManager(manager), mChange(std::make_unique<ZVSETSObjectiveChangeForm>(manager, *this))
{
}

// This body clears form 31 first; mChange is destroyed after it and clears form 32 the same way.
// Both look their form up through the manager, which must therefore still exist.
ZVSETSObjectiveListForm::~ZVSETSObjectiveListForm() { Forget(mManager, kFormId); }

UIForm* ZVSETSObjectiveListForm::GetForm() const { return mManager != nullptr ? mManager->GetFormByID(kFormId) : nullptr; }

UILBString* ZVSETSObjectiveListForm::GetList() const { return ControlOf<UILBString>(GetForm(), kList); }

// Answers for positions 2 to 7 only; 1 is the list box and gives null.
UIButton* ZVSETSObjectiveListForm::GetButton(unsigned long control) const
{
    return control >= kAdd && control <= kDown ? ControlOf<UIButton>(GetForm(), control) : nullptr;
}

bool ZVSETSObjectiveListForm::Prepare(std::function<void()> onClose)
{
    UIForm* form = GetForm();
    if (form == nullptr) return false;
    mOnClose = std::move(onClose);
    SetOpenEvent(form, [this](UIForm* opened, UIControl*) { Wire(opened != nullptr ? opened : GetForm()); });
    return true;
}

void ZVSETSObjectiveListForm::Wire(UIForm* form)
{
    if (form == nullptr) return;
    mCurrent = 0;
    // Add: a new objective (flagged, no texts) at the end, then its form.
    if (UIButton* add = GetButton(kAdd))
        zvsets::Bind(add, {1008}, [this](UIForm*, UIControl*) {
            // The count before adding is the index the new objective gets: with three objectives
            // (0 to 2) it is 3. The step carries its own copy, because mCurrent may change before
            // the step runs.
            mCurrent = ObjectiveCount();
            const uint32_t added = mCurrent;
            Queue([this, added] {
                if (ZVScenarioManager* m = ZVSETSManager()) {
                    ZVSMObjective objective;
                    objective.mFlag = 1;
                    m->AddObjective(objective);
                }
                // Opened from within the step, since the objective has to exist before its form is
                // asked to show it.
                OpenChange(added);
            });
        });
    if (UIButton* edit = GetButton(kEdit))
        zvsets::Bind(edit, {1008}, [this](UIForm*, UIControl*) {
            uint32_t line = 0;
            if (!Selected(line)) return;
            mCurrent = line;
            // Needs no queued step, as opening the form does not change the list.
            OpenChange(line);
        });
    if (UIButton* remove = GetButton(kRemove))
        zvsets::Bind(remove, {1008}, [this](UIForm*, UIControl*) {
            uint32_t line = 0;
            if (!Selected(line)) return;
            UILBString* list = GetList();
            // The selection stays on the same line, which the next objective moves into, unless
            // the last line goes. Of four lines, removing 1 keeps 1 and removing 3 selects 2;
            // removing a sole line leaves 0.
            mCurrent = list != nullptr && line + 1 == list->GetNumLines() && line > 0 ? line - 1 : line;
            Queue([this, line] {
                if (ZVScenarioManager* m = ZVSETSManager()) m->RemoveObjective(line);
                Refresh();
            });
        });
    if (UIButton* close = GetButton(kClose)) zvsets::Bind(close, {1008}, [this](UIForm*, UIControl*) { Leave(); });
    for (unsigned long key : kEnterKeys)
        form->AddHotKey(key, kNoModifier, kNoModifier, kNoModifier, nullptr, nullptr,
                        zvsets::MakeEvent([this](UIForm*, UIControl*) { Leave(); }), nullptr, 0, true);
    // Up and down, repeated while held: the objective moves with its
    // effects' references.
    if (UIButton* up = GetButton(kUp)) {
        up->SetAutoRepeatTimers(kRepeatDelay, kRepeatEvery);
        zvsets::Bind(up, {1007}, [this](UIForm*, UIControl*) {
            uint32_t line = 0;
            if (!Selected(line) || line == 0) return;
            mCurrent = line - 1;
            if (UILBString* list = GetList()) list->ChangeSelectionIndex(mCurrent, false, true);
            Queue([this, line] {
                if (ZVScenarioManager* m = ZVSETSManager()) m->MoveObjectiveUp(line);
                Refresh();
            });
        });
    }
    if (UIButton* down = GetButton(kDown)) {
        down->SetAutoRepeatTimers(kRepeatDelay, kRepeatEvery);
        zvsets::Bind(down, {1007}, [this](UIForm*, UIControl*) {
            uint32_t line = 0;
            UILBString* list = GetList();
            if (!Selected(line) || list == nullptr || line + 1 >= list->GetNumLines()) return;
            mCurrent = line + 1;
            list->ChangeSelectionIndex(mCurrent, false, true);
            Queue([this, line] {
                if (ZVScenarioManager* m = ZVSETSManager()) m->MoveObjectiveDown(line);
                Refresh();
            });
        });
    }
    // Whenever the list is the active form again (the objective's form
    // closed over it), it shows the list as it now is.
    UIEvent* activate = zvsets::MakeEvent([this](UIForm*, UIControl*) { Refresh(); });
    form->SetFormActivateEvent(activate);
    activate->Dereference();
    Refresh();
}

void ZVSETSObjectiveListForm::Leave()
{
    // The callback runs immediately, while the form is still up; the pop is only posted after it.
    if (mOnClose) mOnClose();
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
}

// Rebuilds every line in the order of the manager's objectives. Skipping one would shift all later
// lines away from their indices.
void ZVSETSObjectiveListForm::Refresh()
{
    UILBString* list = GetList();
    if (list == nullptr) return;
    list->DeleteAllEntries();
    if (const ZVScenarioManager* m = ZVSETSManager())
        for (const ZVSMObjective& objective : m->mMediaStrings.mObjectives) {
            // A name that makes no line still takes its line.
            list->AppendLine(objective.mName.GetLength() != 0 ? objective.mName : UWideString(" "));
            if (objective.mFlag == 1) zvsets::ColourLine(list, list->GetNumLines() - 1, zvsets::kFlaggedObjectiveColour);
        }
    // A line past the end falls back to the first. An empty list also ends at 0, and then nothing
    // is selected.
    if (mCurrent >= list->GetNumLines()) mCurrent = 0;
    if (list->GetNumLines() > 0) list->ChangeSelectionIndex(mCurrent, false, true);
}

// True only when the box reports a selection (result 0) on an existing line. On false, line is
// left untouched, so a caller's initial 0 must not be read as the first line.
bool ZVSETSObjectiveListForm::Selected(uint32_t& line) const
{
    UILBString* list = GetList();
    unsigned long at = 0;
    if (list == nullptr || list->GetCurrentSelection(at) != 0 || at >= list->GetNumLines()) return false;
    line = static_cast<uint32_t>(at);
    return true;
}

// Prepare has to come before the push, because the open event it installs is what tells the form
// which objective to show.
void ZVSETSObjectiveListForm::OpenChange(uint32_t objective)
{
    if (!mChange->Prepare(objective)) return;
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(mChange->GetForm(), true);
}

// ---- one objective -------------------------------------------------------------

ZVSETSObjectiveChangeForm::ZVSETSObjectiveChangeForm(UIManager* manager, ZVSETSObjectiveListForm& list)
    : mManager(manager), mListForm(list)
{
}

ZVSETSObjectiveChangeForm::~ZVSETSObjectiveChangeForm() { Forget(mManager, kFormId); }

UIForm* ZVSETSObjectiveChangeForm::GetForm() const { return mManager != nullptr ? mManager->GetFormByID(kFormId) : nullptr; }

UIEditBox* ZVSETSObjectiveChangeForm::GetName() const { return ControlOf<UIEditBox>(GetForm(), kName); }
UIEditBox* ZVSETSObjectiveChangeForm::GetHelp() const { return ControlOf<UIEditBox>(GetForm(), kHelp); }
UICheckBox* ZVSETSObjectiveChangeForm::GetFlag() const { return ControlOf<UICheckBox>(GetForm(), kFlag); }
UIButton* ZVSETSObjectiveChangeForm::GetOk() const { return ControlOf<UIButton>(GetForm(), kOk); }

// Each call replaces the open event, and with it the objective index the next opening uses.
bool ZVSETSObjectiveChangeForm::Prepare(uint32_t objective)
{
    UIForm* form = GetForm();
    if (form == nullptr) return false;
    SetOpenEvent(form, [this, objective](UIForm* opened, UIControl*) { Wire(opened != nullptr ? opened : GetForm(), objective); });
    return true;
}

void ZVSETSObjectiveChangeForm::Wire(UIForm* form, uint32_t objective)
{
    if (form == nullptr) return;
    const ZVScenarioManager* m = ZVSETSManager();
    // An index past the list, or no manager, gives null, and the form then opens with empty texts
    // and the flag unchecked. The pointer serves only this filling; the OK handler keeps the index
    // instead, as the list may change meanwhile.
    const ZVSMObjective* shown =
        m != nullptr && objective < m->mMediaStrings.mObjectives.size() ? &m->mMediaStrings.mObjectives[objective] : nullptr;
    if (UIEditBox* help = GetHelp()) help->SetText(shown != nullptr ? shown->mHelp : UWideString());
    if (UIEditBox* name = GetName()) name->SetText(shown != nullptr ? shown->mName : UWideString());
    if (UICheckBox* flag = GetFlag()) flag->SetCheckedWithoutEventTrigger(shown != nullptr && shown->mFlag == 1);
    UIButton* ok = GetOk();
    if (ok == nullptr) return;
    // OK writes whatever the controls hold, an added objective left empty
    // too.
    zvsets::Bind(ok, {1008}, [this, objective](UIForm*, UIControl*) {
        // The controls are read during the click, before the posted pop takes the form down. The
        // step gets a finished copy and touches no control of this form.
        ZVSMObjective changed;
        if (UIEditBox* name = GetName()) changed.mName = ZVSETSEditText(name);
        if (UIEditBox* help = GetHelp()) changed.mHelp = ZVSETSEditText(help);
        UICheckBox* flag = GetFlag();
        changed.mFlag = flag != nullptr && flag->GetIsChecked() ? 1 : 0;
        Queue([this, changed, objective] {
            if (ZVScenarioManager* manager = ZVSETSManager()) manager->ChangeObjective(changed, objective);
            mListForm.Refresh();
        });
        if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    });
}
