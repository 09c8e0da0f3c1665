#pragma once
// The scenario's objectives edited from the objective effect, in two forms
// of the interface's form table: the list form (31: the list box 1, add 2,
// edit 3, remove 4, close 5, up 6 and down 7) and the form of one objective
// (32: its name 1, help 3, OK 4 and flag 5). The table builds their
// controls each time a form opens; these classes wire them as it opens and
// read them while it is up. Every change of the list runs as an action of
// the interface's queue, after the click that asked for it; the objective
// effects follow it.

#include <cstdint>
#include <functional>
#include <memory>

class UIButton;
class UICheckBox;
class UIEditBox;
class UIForm;
class UILBString;
class UIManager;

class ZVSETSObjectiveChangeForm;

class ZVSETSObjectiveListForm {
public:
    static constexpr unsigned long kFormId = 31;
    explicit ZVSETSObjectiveListForm(UIManager* manager);
    ~ZVSETSObjectiveListForm();
    ZVSETSObjectiveListForm(const ZVSETSObjectiveListForm&) = delete;
    ZVSETSObjectiveListForm& operator=(const ZVSETSObjectiveListForm&) = delete;

    // The table's form; null when the data has none.
    UIForm* GetForm() const;
    // Readies the form's next opening (its list from the first line);
    // onClose runs when the form is left (the effect shows the new list).
    // False, and nothing readied, when the data has no such form.
    bool Prepare(std::function<void()> onClose);
    // The list again, the current objective selected (nothing while the
    // form is not up).
    void Refresh();

    // The form's controls while it is up; null otherwise.
    UILBString* GetList() const;
    UIButton* GetButton(unsigned long control) const;
    ZVSETSObjectiveChangeForm* GetChangeForm() const { return mChange.get(); }
    uint32_t GetCurrent() const { return mCurrent; }

private:
    void Wire(UIForm* form);
    bool Selected(uint32_t& line) const;
    void OpenChange(uint32_t objective);
    void Leave();

    UIManager* mManager = nullptr;
    std::unique_ptr<ZVSETSObjectiveChangeForm> mChange;
    std::function<void()> mOnClose;
    uint32_t mCurrent = 0;
};

class ZVSETSObjectiveChangeForm {
public:
    static constexpr unsigned long kFormId = 32;
    ZVSETSObjectiveChangeForm(UIManager* manager, ZVSETSObjectiveListForm& list);
    ~ZVSETSObjectiveChangeForm();
    ZVSETSObjectiveChangeForm(const ZVSETSObjectiveChangeForm&) = delete;
    ZVSETSObjectiveChangeForm& operator=(const ZVSETSObjectiveChangeForm&) = delete;

    UIForm* GetForm() const;
    // Readies the next opening for objective i of the scenario: the form
    // shows it as it opens, and OK writes the controls into it.
    bool Prepare(uint32_t objective);

    // The form's controls while it is up; null otherwise.
    UIEditBox* GetName() const;
    UIEditBox* GetHelp() const;
    UICheckBox* GetFlag() const;
    UIButton* GetOk() const;

private:
    void Wire(UIForm* form, uint32_t objective);

    UIManager* mManager = nullptr;
    ZVSETSObjectiveListForm& mListForm;
};
