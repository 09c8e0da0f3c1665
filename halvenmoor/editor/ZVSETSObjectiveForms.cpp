#include "halvenmoor/editor/ZVSETSObjectiveForms.h"

#include <utility>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace {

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
    Step mStep;
};

template <class Step>
void Queue(Step step)
{
    if (gUserInterface == nullptr) return;
    auto* action = new ObjectiveAction<Step>(std::move(step));
    gUserInterface->AddAction(action);
    action->Dereference();
}

uint32_t ObjectiveCount()
{
    const ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr ? static_cast<uint32_t>(m->mMediaStrings.mObjectives.size()) : 0;
}

void RemoveAll(UIForm& form, std::initializer_list<UIControl*> controls)
{
    for (UIControl* c : controls) {
        zvsets::Unbind(c, {1008});
        form.RemoveControl(c, 0);
        delete c;
    }
}

} // namespace

// ---- the list ----------------------------------------------------------------

ZVSETSObjectiveListForm::ZVSETSObjectiveListForm(UIManager* manager, UIFont* font, const UIStyledText* style)
    : UIForm(8, 1, manager, kFormId, false)
{
    SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    std::vector<UWideString> none;
    mList = new UILBString(1, none, style, true, GERectangle(200L, 100L, 599L, 349L), this, 1, 0, 0, 0);
    mList->SetBgOpacity(0.4f);
    AddControl(mList, 0);
    const long captions[] = {30508, 30510, 31286, 30228, 33908, 33909};
    for (size_t i = 0; i < mButtons.size(); ++i) {
        const long left = 200 + long(i) * 68;
        mButtons[i] = new UIButton(2 + i, nullptr, nullptr, nullptr, GERectangle(left, 360L, left + 63, 385L), this,
                                   2 + i, 0, 0, 0, false);
        mButtons[i]->SetText(ZVSETSText(captions[i]), nullptr);
        AddControl(mButtons[i], 0);
    }
    mChange = std::make_unique<ZVSETSObjectiveChangeForm>(manager, font, *this);
    // Add: a new objective (flagged, no texts) at the end, then its form.
    zvsets::Bind(GetButton(2), {1008}, [this](UIForm*, UIControl*) {
        mCurrent = ObjectiveCount();
        const uint32_t added = mCurrent;
        Queue([this, added] {
            if (ZVScenarioManager* m = ZVSETSManager()) {
                ZVSMObjective objective;
                objective.mFlag = 1;
                m->AddObjective(objective);
            }
            OpenChange(added);
        });
    });
    zvsets::Bind(GetButton(3), {1008}, [this](UIForm*, UIControl*) {
        uint32_t line = 0;
        if (!Selected(line)) return;
        mCurrent = line;
        OpenChange(line);
    });
    zvsets::Bind(GetButton(4), {1008}, [this](UIForm*, UIControl*) {
        uint32_t line = 0;
        if (!Selected(line)) return;
        mCurrent = line + 1 == mList->GetNumLines() && line > 0 ? line - 1 : line;
        Queue([this, line] {
            if (ZVScenarioManager* m = ZVSETSManager()) m->RemoveObjective(line);
            Refresh();
        });
    });
    zvsets::Bind(GetButton(5), {1008}, [this](UIForm*, UIControl*) {
        if (mOnClose) mOnClose();
        if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    });
    // Up and down: the objective moves with its effects' references.
    zvsets::Bind(GetButton(6), {1008}, [this](UIForm*, UIControl*) {
        uint32_t line = 0;
        if (!Selected(line) || line == 0) return;
        mCurrent = line - 1;
        Queue([this, line] {
            if (ZVScenarioManager* m = ZVSETSManager()) m->MoveObjectiveUp(line);
            Refresh();
        });
    });
    zvsets::Bind(GetButton(7), {1008}, [this](UIForm*, UIControl*) {
        uint32_t line = 0;
        if (!Selected(line) || line + 1 >= mList->GetNumLines()) return;
        mCurrent = line + 1;
        Queue([this, line] {
            if (ZVScenarioManager* m = ZVSETSManager()) m->MoveObjectiveDown(line);
            Refresh();
        });
    });
    if (UIEntityGroup* group = GetEntityGroup(0)) group->Enable();
}

ZVSETSObjectiveListForm::~ZVSETSObjectiveListForm()
{
    RemoveAll(*this, {mButtons[0], mButtons[1], mButtons[2], mButtons[3], mButtons[4], mButtons[5], mList});
}

void ZVSETSObjectiveListForm::Open(std::function<void()> onClose)
{
    mOnClose = std::move(onClose);
    mCurrent = 0;
    Refresh();
}

void ZVSETSObjectiveListForm::Refresh()
{
    mList->DeleteAllEntries();
    if (const ZVScenarioManager* m = ZVSETSManager())
        for (const ZVSMObjective& objective : m->mMediaStrings.mObjectives) {
            // A name that makes no line still takes its line.
            mList->AppendLine(objective.mName.GetLength() != 0 ? objective.mName : UWideString(" "));
            if (objective.mFlag == 1) zvsets::ColourLine(mList, mList->GetNumLines() - 1, zvsets::kFlaggedObjectiveColour);
        }
    if (mCurrent >= mList->GetNumLines()) mCurrent = 0;
    if (mList->GetNumLines() > 0) mList->ChangeSelectionIndex(mCurrent, false, true);
}

bool ZVSETSObjectiveListForm::Selected(uint32_t& line) const
{
    unsigned long at = 0;
    if (mList->GetCurrentSelection(at) != 0 || at >= mList->GetNumLines()) return false;
    line = static_cast<uint32_t>(at);
    return true;
}

void ZVSETSObjectiveListForm::OpenChange(uint32_t objective)
{
    mChange->Open(objective);
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(mChange.get(), true);
}

// ---- one objective -------------------------------------------------------------

ZVSETSObjectiveChangeForm::ZVSETSObjectiveChangeForm(UIManager* manager, UIFont* font, ZVSETSObjectiveListForm& list)
    : UIForm(6, 1, manager, kFormId, false), mListForm(list)
{
    SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    mName = new UIEditBox(1, font, 255, false, GERectangle(200L, 150L, 599L, 169L), this, 1, 0, 0, false, false, false);
    mHelp = new UIEditBox(3, font, 1024, false, GERectangle(200L, 180L, 599L, 279L), this, 3, 0, 0, true, false, false);
    mOk = new UIButton(4, nullptr, nullptr, nullptr, GERectangle(375L, 320L, 425L, 345L), this, 4, 0, 0, 0, false);
    mOk->SetText(ZVSETSText(30228), nullptr);
    mFlag = new UICheckBox(5, GERectangle(200L, 290L, 399L, 309L), this, 5, 0, 0, false, 0);
    for (UIControl* c : {static_cast<UIControl*>(mName), static_cast<UIControl*>(mHelp),
                         static_cast<UIControl*>(mOk), static_cast<UIControl*>(mFlag)}) {
        c->SetBgOpacity(0.4f);
        AddControl(c, 0);
    }
    zvsets::Bind(mOk, {1008}, [this](UIForm*, UIControl*) {
        ZVSMObjective objective;
        objective.mName = ZVSETSEditText(mName);
        objective.mHelp = ZVSETSEditText(mHelp);
        objective.mFlag = mFlag->GetIsChecked() ? 1 : 0;
        const uint32_t index = mObjective;
        Queue([this, objective, index] {
            if (ZVScenarioManager* m = ZVSETSManager()) m->ChangeObjective(objective, index);
            mListForm.Refresh();
        });
        if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    });
    if (UIEntityGroup* group = GetEntityGroup(0)) group->Enable();
}

ZVSETSObjectiveChangeForm::~ZVSETSObjectiveChangeForm() { RemoveAll(*this, {mOk, mFlag, mHelp, mName}); }

void ZVSETSObjectiveChangeForm::Open(uint32_t objective)
{
    mObjective = objective;
    const ZVScenarioManager* m = ZVSETSManager();
    const ZVSMObjective* shown =
        m != nullptr && objective < m->mMediaStrings.mObjectives.size() ? &m->mMediaStrings.mObjectives[objective] : nullptr;
    mName->SetText(shown != nullptr ? shown->mName : UWideString());
    mHelp->SetText(shown != nullptr ? shown->mHelp : UWideString());
    mFlag->SetCheckedWithoutEventTrigger(shown != nullptr && shown->mFlag == 1);
}
