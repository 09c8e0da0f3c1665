#pragma once
// The editor's trigger page: six tabs (triggers, conditions, effects,
// objects, areas, camera paths), one shared list of the current tab's
// components with New, Duplicate, Delete, priority and sort buttons, a name
// box and a second text box. Each tab is a ZVSETSBaseObject; the screen
// keeps exactly one current and drives it through the base's operations.
//
// A component's line in the list is its index in the scenario manager's
// list minus the built-in entries of its kind: the list never shows them and
// no list operation here reaches them.
//
// Everything runs on the user-interface thread inside event handling.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"

class UIButton;
class UIControl;
class UIEditBox;
class UIEvent;
class UILBString;
class UITextLabel;
class UIStyledText;
class ZVScenarioManager;
class ZVSETriggerScreen;
class ZVSETSComponentUsageForm;

// The component kinds, which are also the tab indices.
inline constexpr uint32_t kzvTSTrigger = 0, kzvTSCondition = 1, kzvTSEffect = 2, kzvTSObject = 3, kzvTSArea = 4,
                          kzvTSCamera = 5, kzvTSKindCount = 6;

// One row per kind: built-in entries hidden in front of the list, the tab
// button's id, its caption and the control group of the tab's controls.
struct ZVSETSKindRow {
    uint32_t mOffset;
    unsigned long mButton;
    long mCaption;
    uint32_t mGroup;
};
extern const std::array<ZVSETSKindRow, kzvTSKindCount> kzvTSKindTable;

// Control ids of the page.
enum : unsigned long {
    kzvTSFirstTabButton = 2000,
    kzvTSNewButton = 2006,
    kzvTSDuplicateButton = 2007,
    kzvTSDeleteButton = 2008,
    kzvTSIncPriorityButton = 2009,
    kzvTSDecPriorityButton = 2010,
    kzvTSEntryList = 2011,
    kzvTSNameEditBox = 2012,
    kzvTSNameLabel = 2013,
    kzvTSSortButton = 2014,
    kzvTSShowIDsCheckBox = 2015,
    kzvTSTextLabel = 2402,
    kzvTSTextEditBox = 2403,
};
inline constexpr uint32_t kzvTSPageGroup = 14;
inline constexpr uint32_t kzvTSPage = 4;

// The scenario manager the screen edits (the world's; null without one).
ZVScenarioManager* ZVSETSManager();
// The trigger page of the editor form the UI manager holds (null when the
// editor is not open or the page is another).
ZVSETriggerScreen* ZVSEGetTriggerScreen();
ZVSETriggerScreen* ZVSEGetTriggerScreen(UIForm* form);

// Takes trigger events off a control for the life of the object and puts
// them back at its end, so that what it changes queues no handler.
class ZVSETSMute {
public:
    ZVSETSMute(UIControl* control, std::initializer_list<unsigned long> kinds);
    ~ZVSETSMute();
    ZVSETSMute(const ZVSETSMute&) = delete;
    ZVSETSMute& operator=(const ZVSETSMute&) = delete;

private:
    UIControl* mControl;
    std::vector<std::pair<unsigned long, UIEvent*>> mEvents;
};

// The tab-editor base. The list operations act on the manager entry at
// mSelection + the kind's offset; a tab without its own editor has names
// and list operations only.
class ZVSETSBaseObject {
public:
    ZVSETSBaseObject(ZVSETriggerScreen* screen, uint32_t kind) : mScreen(screen), mKind(kind) {}
    ZVSETSBaseObject(const ZVSETSBaseObject&) = delete;
    ZVSETSBaseObject& operator=(const ZVSETSBaseObject&) = delete;
    virtual ~ZVSETSBaseObject() = default;

    virtual void SortEntries();
    virtual void Update() {}
    virtual void MoveEntryDown();
    virtual void DeleteEntry();
    virtual void Deactivate() {}
    virtual void DuplicateEntry();
    virtual void GetEntryNames(std::vector<UWideString>& out) const;
    virtual void Activate();
    // Writes the controls into the record; a record shown read-only is
    // never written.
    virtual void ApplyEntry();
    virtual void HideControls() {}
    virtual void ShowEntry();
    virtual void MoveEntryUp();
    virtual void NewEntry();
    virtual void ShowControls() {}
    virtual long UpdateKeyboard() { return 0; }
    virtual long UpdateMouse(const GE2DPoint&) { return 0; }
    virtual void UpdateDefaultName() {}

    uint32_t GetKind() const { return mKind; }
    uint32_t GetOffset() const;
    uint32_t GetManagerIndex() const { return mSelection + GetOffset(); }
    // Whether the entry's name and second text lie in the record.
    bool HasRecord() const;
    // The selected record's own name (empty without one).
    UWideString GetEntryName() const;
    ZVSETriggerScreen* GetScreen() const { return mScreen; }

    uint32_t mSelection = 0;
    bool mHasEntry = false;

protected:
    // The record's name and second text (null for a kind without one).
    UWideString* RecordName() const;
    UWideString* RecordText() const;
    ZVSETriggerScreen* mScreen;
    uint32_t mKind;
};

// A combo box whose line n is component n of a kind (every component from
// manager index 0). A right-click jumps to the component of its line.
class ZVSETSEScenarioComboBox : public UIComboBox {
public:
    ZVSETSEScenarioComboBox(uint32_t ownerTab, uint32_t kind, unsigned long id, std::vector<UWideString>& lines,
                            const UIStyledText* text, const GE2DPoint& topLeft, float width,
                            unsigned long listHeight, UIForm* form, unsigned long index);
    void ChangeSelection() override;
    long MouseRButtonUp() override;
    // Refills the lines with every component of the kind; no line is selected.
    void Fill();
    // Selects a line without events; false (no line selected) past the list.
    bool ShowLine(uint32_t line);
    // The selected line; false without one.
    bool GetLine(uint32_t& line) const;
    // The tab and line a jump from combo line L of this kind goes to;
    // false for a line that jumps nowhere.
    static bool JumpTarget(const ZVScenarioManager& manager, uint32_t kind, uint32_t line, uint32_t& tab,
                           uint32_t& tabLine);

    uint32_t mKind;
    uint32_t mOwnerTab;
};

class ZVSETSShowIDsCheckBox : public UICheckBox {
public:
    using UICheckBox::UICheckBox;
};

class ZVSETriggerScreen : public ZVUIFSEMainGroup {
public:
    explicit ZVSETriggerScreen(const ZVSEPageContext& context);
    ~ZVSETriggerScreen() override;

    void Update() override;
    void Deactivate() override;
    long DrawBackground(const GERectangle& area) override;
    void HideControls() override;
    void RestoreEntry() override;
    void Activate() override;
    void ApplyChanges() override;
    void ShowControls() override;
    void Refresh() override;
    void PrepareReload() override {}
    long UpdateMouse(const GE2DPoint& point) override;
    long UpdateKeyboard() override;
    virtual void HideTextBox();
    virtual void HideSortButton();
    virtual void HideShowIDsCheckBox();
    virtual void ShowTextBox();
    virtual void ShowSortButton();
    virtual void ShowShowIDsCheckBox();
    virtual void UpdateDefaultName();

    void ShowTab(unsigned long buttonId, bool applyFirst);
    void SelectEntry();
    void NewEntry();
    void DuplicateEntry();
    void DeleteEntry();
    void IncreasePriority();
    void DecreasePriority();
    void SortEntries();
    void SelectName();
    void ToggleShowIDs();
    void UpdateEntryDisplay();
    void FillEntryList();
    // The list's names again (a default name changed), the selected line
    // kept, without the selection's event.
    void RefreshEntryNames();
    void DisableTabGroups();
    UWideString GetSelectedName() const;
    // The usage search for the selected entry (the list's double click):
    // the usage form lists what refers to it and is pushed.
    void ShowUsages();
    ZVSETSComponentUsageForm* GetUsageForm() const { return mUsageForm.get(); }
    // Opens tab kind with its line selected (the line is clamped to the
    // list), committing the tab shown now.
    void GoToComponent(uint32_t kind, uint32_t line);

    ZVSETSBaseObject* GetTab(uint32_t kind) const { return kind < mTabs.size() ? mTabs[kind].get() : nullptr; }
    ZVSETSBaseObject* GetCurrentTab() const { return GetTab(mCurrentTab); }
    uint32_t GetCurrentTabIndex() const { return mCurrentTab; }
    uint32_t GetCurrentTabGroup() const { return mCurrentGroup; }
    UIEditBox* GetNameEditBox() const { return mNameEditBox; }
    UIEditBox* GetTextEditBox() const { return mTextEditBox; }
    UILBString* GetEntryList() const { return mEntryList; }
    UIRadioButton* GetTabButton(uint32_t kind) const { return kind < mTabButtons.size() ? mTabButtons[kind] : nullptr; }
    UIControl* GetControl(unsigned long id) const;
    UIFont* GetFont() const { return mFont; }
    // The style of the page's lists and combo boxes: its font and text colour.
    const UIStyledText* GetTextStyle() const { return mTextStyle.get(); }
    // The next free control index of the form (tabs take theirs from it).
    unsigned long NextIndex() { return (*mCounter)++; }
    // Adds a control to a group of the form and to the screen's own
    // controls, which it deletes.
    void Own(UIControl* control, uint32_t group);

    // A tab's maker by kind; tests and later tabs replace an entry before
    // the editor is built.
    using TabFactory = std::unique_ptr<ZVSETSBaseObject> (*)(ZVSETriggerScreen& screen, uint32_t kind);
    static std::array<TabFactory, kzvTSKindCount>& TabFactories();

private:
    std::unique_ptr<ZVSETSBaseObject> CreateTab(uint32_t kind);
    // The page's rectangle on the form's screen (the editor's 800 x 600
    // frame scaled to the form).
    GERectangle PageOnScreen() const;
    void SelectLine(uint32_t line, bool scroll);
    uint32_t LineCount() const;

    std::unique_ptr<ZVSETSComponentUsageForm> mUsageForm;
    std::array<std::unique_ptr<ZVSETSBaseObject>, kzvTSKindCount> mTabs;
    GERectangle mPageRect;
    UIEditBox* mNameEditBox = nullptr;
    UITextLabel* mNameLabel = nullptr;
    UITextLabel* mTextLabel = nullptr;
    UIEditBox* mTextEditBox = nullptr;
    std::array<UIRadioButton*, kzvTSKindCount> mTabButtons{};
    ZVSETSShowIDsCheckBox* mShowIDsCheckBox = nullptr;
    UILBString* mEntryList = nullptr;
    UIButton* mNewButton = nullptr;
    UIButton* mDuplicateButton = nullptr;
    UIButton* mDeleteButton = nullptr;
    UIButton* mSortButton = nullptr;
    UIButton* mIncPriorityButton = nullptr;
    UIButton* mDecPriorityButton = nullptr;
    uint32_t mCurrentGroup = 9;
    uint32_t mCurrentTab = 0;
    unsigned long* mCounter;
    unsigned long mSpareCounter = 0;
    UIFont* mFont;
    std::unique_ptr<UIStyledText> mTextStyle;
    std::vector<std::pair<UIControl*, uint32_t>> mOwned;
};

// A tab of names and list operations only, and a tab that lists nothing
// (the slot of a tab whose editor is not part of this page yet).
std::unique_ptr<ZVSETSBaseObject> ZVSETSMakeListTab(ZVSETriggerScreen& screen, uint32_t kind);
std::unique_ptr<ZVSETSBaseObject> ZVSETSMakeEmptyTab(ZVSETriggerScreen& screen, uint32_t kind);

// The page factory's entry for the trigger page.
ZVUIFSEMainGroup* ZVSECreateTriggerScreen(const ZVSEPageContext& context);

// The jump to a component: tab kind, line (manager index - offset).
void ZVSEJumpToComponent(uint32_t kind, uint32_t line);
