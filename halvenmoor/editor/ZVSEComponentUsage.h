#pragma once
// Where a component is used: every trigger, condition, effect and object
// whose record refers to the searched one, listed in a small pushed form
// whose lines jump to the referring component.

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIListBox.h"
#include "corvane/util/UWideString.h"

class UITextLabel;
class UIStyledText;
class ZVScenarioManager;
class ZVSETSRowTexts;

struct ZVSETSUIComponentData {
    UWideString mName;
    uint32_t mKind = 0;  // the trigger page's tab index
    uint32_t mLine = 0;  // the line in that tab's list
};

// The records that refer to component `index` (a manager index) of a kind,
// grouped by kind (triggers, conditions, effects, objects) and in manager
// order within a kind. A hit on a built-in entry is not listed.
std::vector<ZVSETSUIComponentData> ZVSETSFindUsages(const ZVScenarioManager& manager, uint32_t kind,
                                                    uint32_t index);

class ZVSETSUIComponentListBox : public UIListBox<ZVSETSUIComponentData> {
public:
    ZVSETSUIComponentListBox(unsigned long id, const UIStyledText* style, const GERectangle& rect, UIForm* form,
                             unsigned long index);
    ~ZVSETSUIComponentListBox() override;
    long CopyData() override;
    long DrawTextA() override;
    long MouseLButtonUp() override;
    long MouseRButtonUp() override;
    // What line i shows: the kind's caption, a colon and the quoted name.
    static UWideString LineText(const ZVSETSUIComponentData& data);
    // Jumps to the selected line's component (nothing without one).
    void JumpToSelection();

private:
    std::unique_ptr<ZVSETSRowTexts> mTexts;
};

class ZVSETSCUOK : public UIButton {
public:
    using UIButton::UIButton;
    long MouseLButtonUp() override;
};

class ZVSETSComponentUsageForm : public UIForm {
public:
    static constexpr unsigned long kFormId = 4;
    explicit ZVSETSComponentUsageForm(UIManager* manager, const UIStyledText* style);
    ~ZVSETSComponentUsageForm() override;
    // Fills the form for a component (its name, kind and manager index).
    void FindUsages(const UWideString& name, uint32_t kind, uint32_t index);
    ZVSETSUIComponentListBox* GetList() const { return mList; }
    UWideString GetTitle() const;

private:
    ZVSETSUIComponentListBox* mList = nullptr;
    ZVSETSCUOK* mOkButton = nullptr;
    UITextLabel* mTitle = nullptr;
    UWideString mName;
    uint32_t mKind = 0;
    uint32_t mIndex = 0;
};
