#pragma once
// The answers of a question effect, edited in form 36 of the interface's
// form table, pushed over the trigger page: four rows of an answer text
// and the effect it leads to. The rows are controls 4, 8, 12 and 16 (texts)
// and 5, 9, 13 and 17 (the effects); control 1 closes the form. The table
// builds the controls each time the form opens; this class fills and wires
// them as it opens and reads them while it is up.

#include <functional>
#include <vector>

#include "halvenmoor/scenario/ZVSMEffect.h"

class UIButton;
class UIComboBox;
class UIEditBox;
class UIForm;
class UIManager;
class ZVScenarioManager;

class ZVSETSQuestionForm {
public:
    static constexpr unsigned long kFormId = 36;
    static constexpr size_t kRows = 4;
    explicit ZVSETSQuestionForm(UIManager* manager);
    ~ZVSETSQuestionForm();
    ZVSETSQuestionForm(const ZVSETSQuestionForm&) = delete;
    ZVSETSQuestionForm& operator=(const ZVSETSQuestionForm&) = delete;

    // The table's form; null when the data has none.
    UIForm* GetForm() const;
    // Readies the form's next opening: it shows these answers in its rows
    // (the first four), each effect choice listing "none" and the
    // scenario's effects an answer may lead to. False, and nothing readied,
    // when the data has no such form.
    bool Prepare(const std::vector<ZVSMEAnswer>& answers);
    // The answers the rows now hold: the first four replaced by the rows
    // (an empty row too), any further ones kept. A row whose effect no line
    // shows keeps the effect it had (none for a new row). The answers as
    // given while the form is not up.
    std::vector<ZVSMEAnswer> Read(const std::vector<ZVSMEAnswer>& answers) const;
    // Run when the close button is released (the form still up).
    std::function<void()> mOnClose;

    // The form's controls while it is up; null otherwise.
    UIEditBox* GetText(size_t row) const;
    UIComboBox* GetEffect(size_t row) const;
    UIButton* GetCloseButton() const;

private:
    void Wire(UIForm* form, const std::vector<ZVSMEAnswer>& answers);

    UIManager* mManager = nullptr;
};
