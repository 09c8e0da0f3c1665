#pragma once
// The scenario's objectives edited from the objective effect: a list form
// (the list box, add, edit, remove, close, up and down: controls 1 to 7)
// and a form for one objective (its name 1, help 3, OK 4 and flag 5). Every
// change of the list runs as an action of the interface's queue, after the
// click that asked for it; the objective effects follow it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "corvane/ui/UIForm.h"

class UIButton;
class UICheckBox;
class UIEditBox;
class UIFont;
class UILBString;
class UIStyledText;

class ZVSETSObjectiveChangeForm;

class ZVSETSObjectiveListForm : public UIForm {
public:
    static constexpr unsigned long kFormId = 31;
    ZVSETSObjectiveListForm(UIManager* manager, UIFont* font, const UIStyledText* style);
    ~ZVSETSObjectiveListForm() override;

    // Opened from the effect: the list from its first line; onClose runs
    // when the form is left (the effect shows the new list).
    using UIForm::Open;
    void Open(std::function<void()> onClose);
    // The list again, the current objective selected.
    void Refresh();

    UILBString* GetList() const { return mList; }
    UIButton* GetButton(size_t control) const { return mButtons[control - 2]; }
    ZVSETSObjectiveChangeForm* GetChangeForm() const { return mChange.get(); }
    uint32_t GetCurrent() const { return mCurrent; }

private:
    bool Selected(uint32_t& line) const;
    void OpenChange(uint32_t objective);

    UILBString* mList = nullptr;
    std::array<UIButton*, 6> mButtons{};
    std::unique_ptr<ZVSETSObjectiveChangeForm> mChange;
    std::function<void()> mOnClose;
    uint32_t mCurrent = 0;
};

class ZVSETSObjectiveChangeForm : public UIForm {
public:
    static constexpr unsigned long kFormId = 32;
    ZVSETSObjectiveChangeForm(UIManager* manager, UIFont* font, ZVSETSObjectiveListForm& list);
    ~ZVSETSObjectiveChangeForm() override;

    // Shows objective i of the scenario; OK writes the controls into it.
    using UIForm::Open;
    void Open(uint32_t objective);

    UIEditBox* GetName() const { return mName; }
    UIEditBox* GetHelp() const { return mHelp; }
    UICheckBox* GetFlag() const { return mFlag; }
    UIButton* GetOk() const { return mOk; }

private:
    ZVSETSObjectiveListForm& mListForm;
    UIEditBox* mName = nullptr;
    UIEditBox* mHelp = nullptr;
    UICheckBox* mFlag = nullptr;
    UIButton* mOk = nullptr;
    uint32_t mObjective = 0;
};
