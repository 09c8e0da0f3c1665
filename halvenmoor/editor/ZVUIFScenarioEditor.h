#pragma once
// The scenario editor's one form: the lower control panel, seven pages (map,
// elevation, terrain, units, triggers, players, instructions) with the row
// of page buttons that switches between them, the six file buttons, the
// minimap, the brush-size panel, the undo and redo buttons, the current
// player's combo box, the status and help labels. While a page that shows
// the world is current the upper part of the screen is the live map;
// full-screen pages hide the world.
//
// Everything here runs on the user-interface thread. Input goes to the
// current page first, then to the toolkit; while the worker thread runs a
// load (mInputBlocked) every handler returns at once. A page switch that a
// page button asks for is posted to the user-interface thread (message 1057)
// and runs under the UI manager's lock and the world write lock.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"

class GEBitmap;
class GETexture;
class UIFullBackground;
class RTSUnit;
class UIButton;
class UIComboBox;
class UIManager;
class UITextLabel;
class ZVAScroll;
class ZVSEAQuickSaveLoad;
class ZVSELoadThread;
class ZVUIFScenarioEditor;
class ZVUIFSERBBrush;
class ZVUIFSEUndo;
class ZVUIFSERedo;
class ZVUserInterface;
class ZVSEUIMiniMap;
class TMPoll;

// Control ids of the form.
enum : unsigned long {
    kzvSEUndoButton = 0,
    kzvSERedoButton = 1,
    kzvSEFirstBrushButton = 2,
    kzvSEStatusLabel = 9,
    kzvSELoadButton = 10,
    kzvSESaveButton = 11,
    kzvSEQuickLoadButton = 12,
    kzvSEQuickSaveButton = 13,
    kzvSETestButton = 14,
    kzvSEExitButton = 15,
    kzvSEHelpLabel = 16,
    kzvSEInterfaceCheckBox = 18,
    kzvSESoundFileComboBox = 19,
    kzvSEFirstPageButton = 220,
    kzvSEPlayerComboBox = 329,
};

inline constexpr uint32_t kzvSEPageCount = 7;
inline constexpr unsigned long kzvSEFormID = 1000;
inline constexpr unsigned long kzvSEControlCapacity = 3000;
inline constexpr unsigned long kzvSEGroupCount = 16;

// One row of the page table: the row is also the place of its page button.
struct ZVSEPageRow {
    uint32_t mPage;
    unsigned long mHelpText;
    uint16_t mNormalU, mNormalV, mCheckedU, mCheckedV;
    uint32_t mGroup;
    bool mFullScreen;
    bool mBrushPanel;
    ZVUIFSEMainGroup* (*mCreate)(const ZVSEPageContext& context);
};
extern const std::array<ZVSEPageRow, kzvSEPageCount> kSEPageTable;

// One row of the file-button table (31 x 31 buttons).
struct ZVSEFileButtonRow {
    unsigned long mId;
    long mLeft, mTop;
    uint16_t mNormalU, mNormalV, mPressedU, mPressedV;
    unsigned long mHelpText;
};
extern const std::array<ZVSEFileButtonRow, 6> kSEFileButtonTable;

// A hot key of the form: key number, up to three modifiers (the toolkit's
// 224 Control, 225 Shift, 226 Alt; 32767 none), when it fires (0 on press,
// 1 while held, 2 on release) and whether it also acts while a control has
// the keyboard.
struct ZVSEHotKeyRow {
    unsigned long mKey;
    unsigned long mModifier1, mModifier2, mModifier3;
    uint8_t mWhen;
    bool mFinal;
};

// A page button: a radio button showing its cell of the button texture.
class ZVUIFSEMainButton : public UIRadioButton {
public:
    ZVUIFSEMainButton(ZVUIFScenarioEditor* form, uint32_t row, unsigned long index, GEBitmap* normal,
                      GEBitmap* checked);
    ~ZVUIFSEMainButton() override;
    // The base check, then the page switch (posted when the user-interface
    // object exists, at once otherwise).
    void Check() override;
    // The same, always switching at once.
    void CheckAndSwitch();
    void UnCheck() override;
    uint32_t GetRow() const { return mRow; }

private:
    void ShowChecked();
    ZVUIFScenarioEditor* mEditor;
    uint32_t mRow;
    GEBitmap* mNormal;
    GEBitmap* mChecked;
};

// The brush-size panel of the elevation and terrain pages.
class ZVSEBrushPanel {
public:
    ZVSEBrushPanel(unsigned long& controlCounter, const GE2DPoint& location, ZVUIFScenarioEditor* form,
                   UIFont* font);
    ~ZVSEBrushPanel();
    ZVSEBrushPanel(const ZVSEBrushPanel&) = delete;
    ZVSEBrushPanel& operator=(const ZVSEBrushPanel&) = delete;
    // The brush rectangle around a tile: x - size to x + size and y - size
    // to y + size, each rounded to the nearest whole number (halves
    // upwards); top holds the larger y (top >= bottom, as areas and paint
    // rectangles keep it). Clears the changed flag.
    void SetCenter(float x, float y);
    float GetLeft() const { return mLeft; }
    float GetTop() const { return mTop; }
    float GetRight() const { return mRight; }
    float GetBottom() const { return mBottom; }
    uint32_t GetSize() const { return mSize; }
    void SetSize(uint32_t size);
    bool GetVisible() const { return mVisible; }
    void SetVisible(bool visible) { mVisible = visible; }
    bool GetChanged() const { return mChanged; }
    ZVUIFSERBBrush* GetButton(size_t i) const { return i < mButtons.size() ? mButtons[i] : nullptr; }
    UITextLabel* GetLabel() const { return mLabel; }

private:
    ZVUIFScenarioEditor* mForm;
    float mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
    std::array<ZVUIFSERBBrush*, 5> mButtons{};
    UITextLabel* mLabel = nullptr;
    uint32_t mSize = 0;
    bool mVisible = false;
    bool mChanged = false;
};

// A brush-size radio button: checking it sets the panel's size.
class ZVUIFSERBBrush : public UIRadioButton {
public:
    ZVUIFSERBBrush(ZVSEBrushPanel* panel, uint32_t value, unsigned long id, const GERectangle& rectangle,
                   UIForm* form, unsigned long index, bool checked);
    void Check() override;
    uint32_t GetValue() const { return mValue; }

private:
    ZVSEBrushPanel* mPanel;
    uint32_t mValue;
};

class ZVUIFScenarioEditor : public UIForm {
public:
    explicit ZVUIFScenarioEditor(UIManager* manager);
    ~ZVUIFScenarioEditor() override;

    long DrawBackground(const GERectangle& area) override;
    long UpdateKeyboard() override;
    long UpdateMouse() override;
    long UpdateTranslatedKey(const char* text, short count) override;
    void Close() override;
    long CopyData() override;
    void Open() override;
    // The form back on top of the stack after a screen over it (the load
    // screen, cancelled or refusing its file, or a message) takes input
    // again: no load runs while another form is on top.
    void Activate() override;

    // Makes the row current with that control group.
    void SwitchPage(uint32_t group, uint32_t row);
    void LeavePage();
    ZVUIFSEMainGroup* GetCurrentPage() const;
    ZVUIFSEMainGroup* GetPage(uint32_t page) const { return page < mPages.size() ? mPages[page] : nullptr; }
    ZVUIFSEMainGroup* GetUnitPage() const { return GetPage(3); }
    // The page factory: null for a number outside 0 to 6.
    ZVUIFSEMainGroup* CreatePage(uint32_t page, unsigned long& controlCounter);
    void ApplyCurrentPage();
    void RefreshCurrentPage();
    void FinishReload();
    void PrepareReload();
    // Blocks input and has the worker run the event after the world's
    // pending deletions (a load) or queue the action (a quick load).
    void PostLoadRequest(UIEvent* event);
    void PostQuickLoadRequest(class ZVAction* action);
    // Ends the editing run: for test play (true) or for good.
    void LeaveEditor(bool forTestPlay);
    void SetViewport(const GERectangle& rectangle, bool hide);
    // The game view's rectangle in the 800 x 600 frame, as last set.
    const GERectangle& GetViewRectangle() const { return mViewRectangle; }
    // The map's area highlight: a tile rectangle (left, bottom = smaller x,
    // y; right, top = larger) and whether it is shown.
    void SetAreaHighlightRectangle(const GERectangle& tiles) { mAreaHighlight = tiles; }
    void SetAreaHighlightVisible(bool visible) { mAreaHighlightVisible = visible; }
    const GERectangle& GetAreaHighlightRectangle() const { return mAreaHighlight; }
    bool GetAreaHighlightVisible() const { return mAreaHighlightVisible; }
    // The brush area the map's terrain draws: the area highlight as whole
    // tiles, left, smaller y, right, larger y, while it is shown on a world
    // page of the open editor; false otherwise (area left untouched).
    bool GetBrushArea(float area[4]) const;
    // The status label's text; an empty text hides it.
    void ChangeLoadText(const UWideString& text);
    void SetLoadText(const UWideString& text) { ChangeLoadText(text); }
    void HideWorld();
    // The panel and full-screen pictures, from the display's textures.
    void LoadBackgrounds();
    // The lower panel's picture stretched over a place of the form (screen
    // pixels), the part of its texture given, drawn where the place meets
    // the area; nothing without the picture or a display.
    void DrawPanelPicture(const GERectangle& place, const GERectangle& area, const GERectangle& texturePart);
    void RedrawWhole();
    void ShowWorld();
    void RegisterHotKeys();

    // The editor's unit selection (each entry holds a reference).
    void AddSelectedUnit(RTSUnit* unit);
    void RemoveSelectedUnit(RTSUnit* unit);
    void RemoveFirstSelectedUnit();
    void ZVClearSelectedUnits();
    const std::vector<RTSUnit*>& GetSelectedUnits() const { return mSelectedUnits; }
    uint32_t GetSelectedCarrierCount() const { return mSelectedCarrierCount; }

    uint32_t GetCurrentRow() const { return mCurrentPage; }
    uint32_t GetCurrentGroup() const { return mCurrentGroup; }
    bool GetInputBlocked() const { return mInputBlocked; }
    bool GetWorldHidden() const { return mWorldHidden; }
    uint32_t GetHideWorldCount() const { return mHideWorldCount; }
    bool GetMouseLook() const { return mMouseLook; }
    bool GetInterfaceHidden() const { return mInterfaceHidden; }
    bool GetExitPending() const { return mExitPending; }
    void SetExitPending(bool pending) { mExitPending = pending; }
    ZVSELoadThread* GetWorkerThread() const { return mWorkerThread; }
    ZVSEBrushPanel* GetBrushPanel() const { return mBrushPanel; }
    ZVAScroll* GetScrollAction() const { return mScrollAction; }
    // The pointer kept inside a rectangle of the screen, and the view
    // scrolled when it reaches that rectangle's edges (its right and bottom
    // one pixel inside). ReleasePointer gives back the whole screen.
    void ConfinePointer(const GERectangle& area);
    // The game view alone moved (the page's controls stay as they are).
    void SetViewRectangle(const GERectangle& rectangle);
    void ReleasePointer();
    // The whole screen (the window's size; 800 x 600 without a display).
    GERectangle GetScreenRectangle() const;
    // The form's minimap (shown with the world), null before construction ends.
    ZVSEUIMiniMap* GetMiniMap() const { return mMiniMap; }
    UIComboBox* GetPlayerComboBox() const { return mPlayerComboBox; }
    UITextLabel* GetStatusLabel() const { return mStatusLabel; }
    ZVUIFSEMainButton* GetMainButton(uint32_t row) const { return row < mMainButtons.size() ? mMainButtons[row] : nullptr; }
    UIButton* GetFileButton(unsigned long id) const;
    ZVSEAQuickSaveLoad* GetQuickAction() const { return mQuickAction; }
    // The font and the text style of the editor's own controls (their
    // captions are drawn with them).
    UIFont* GetFont() const { return mFont; }
    const UIStyledText* GetTextStyle() const { return mTextStyle.get(); }
    // The hot keys the form registers, with their events in table order.
    static const std::vector<ZVSEHotKeyRow>& GetHotKeyRows();
    // The mouse buttons' state the mouse look reads (the toolkit's devices
    // by default; tests set it).
    static inline bool (*sBothMouseButtonsHeld)() = nullptr;

    // The 1057 handler: SwitchPage under the UI manager's lock and the
    // world write lock, on the form the UI manager holds.
    static void RegisterMessageHandlers(ZVUserInterface& ui);

    // A size by size cell of the editor's button texture at texel (u, v),
    // kept by the form (its users hold their own references); null without
    // the texture.
    // An editor texture by name, unmipmapped; null without a texture manager
    // or when it loads without a surface.
    static GETexture* LoadSheet(const char* name);
    // A cell of a sheet, drawn at its own size (the caller holds the
    // bitmap; null without a sheet).
    static GEBitmap* SheetCell(GETexture* sheet, uint16_t u, uint16_t v, uint16_t width, uint16_t height);
    GEBitmap* Cell(uint16_t u, uint16_t v, uint16_t size = 32);

private:
    void CreatePages(unsigned long& counter);
    void CreateMainButtons(unsigned long& counter);
    void CreateFileButtons(unsigned long& counter);
    bool IsWorldRow(uint32_t row) const { return row < kzvSEPageCount && !kSEPageTable[row].mFullScreen; }

    UIFont* mFont = nullptr;
    std::unique_ptr<UIStyledText> mTextStyle;
    std::array<ZVUIFSEMainButton*, kzvSEPageCount> mMainButtons{};
    std::vector<ZVUIFSEMainGroup*> mPages;
    std::vector<RTSUnit*> mSelectedUnits;
    std::vector<UIControl*> mOwnedControls;
    std::vector<GEBitmap*> mCells;
    uint32_t mSelectedCarrierCount = 0;
    ZVSELoadThread* mWorkerThread = nullptr;
    UITextLabel* mStatusLabel = nullptr;
    UITextLabel* mHelpLabel = nullptr;
    UIComboBox* mPlayerComboBox = nullptr;
    ZVSEUIMiniMap* mMiniMap = nullptr;
    // Marks the minimap for drawing every 500 ms.
    std::unique_ptr<TMPoll> mPollTimer;
    UICheckBox* mInterfaceCheckBox = nullptr;
    ZVUIFSEUndo* mUndoButton = nullptr;
    ZVUIFSERedo* mRedoButton = nullptr;
    ZVSEBrushPanel* mBrushPanel = nullptr;
    ZVAScroll* mScrollAction = nullptr;
    ZVSEAQuickSaveLoad* mQuickAction = nullptr;
    std::array<UIButton*, 6> mFileButtons{};
    GERectangle mPanelRect;
    GERectangle mViewRectangle{0L, 0L, 800L, 438L};
    GERectangle mAreaHighlight;
    bool mAreaHighlightVisible = false;
    // The lower panel's picture behind the world pages' controls, and the
    // picture behind the full-screen pages (both loaded on opening).
    GEBitmap* mPanelBitmap = nullptr;
    UIFullBackground* mFullBackground = nullptr;
    uint32_t mCurrentGroup = 0;
    uint32_t mCurrentPage = 0;
    uint32_t mHideWorldCount = 0;
    bool mGroupEnabled = false;
    bool mSwitching = false;
    bool mInputBlocked = false;
    bool mInterfaceHidden = false;
    bool mExitPending = false;
    bool mMouseLook = false;
    bool mWorldHidden = false;
};

// The editor form the UI manager holds (null when there is none or the
// manager holds another kind of form).
ZVUIFScenarioEditor* ZVGetScenarioEditor();
