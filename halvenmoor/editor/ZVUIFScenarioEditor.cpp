/*
 * Runs the scenario editor's form: it builds the pages and their buttons, switches between them,
 * and passes frames and input to the current page. A page button posts a message whose handler
 * calls SwitchPage under the interface and world locks; SwitchPage leaves the old page, shows or
 * hides the world and activates the new one. Loads, saves and tests go to a worker thread that
 * Open creates and LeaveEditor lets go, while mInputBlocked holds back keys and mouse. The table
 * rows, the control groups and the hot-key list are tied together by number and order, so a change
 * in one often needs a change in another.
 */
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/thread/TSThread.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIInput.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/editor/ZVSELoadThread.h"
#include "halvenmoor/editor/ZVSEAutoBattle.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVSEUIMiniMap.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVSEInstructions.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVSEUndoRedo.h"
#include "halvenmoor/hud/ZVUICameraEvents.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/editor/ZVUIFSEElevation.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/editor/ZVUIFSETerrain.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"

// May be null; the code here tests it before each use and falls back to a direct call or does
// nothing.
extern ZVUserInterface* gUserInterface;

namespace {

ZVUIFSEMainGroup* MapPage(const ZVSEPageContext& context)
{
    return new ZVUIFSEMap(*context.mControlCounter, context.mForm, context.mFont, context.mGroup);
}

// The brush panel and the scroll action are handed over as plain pointers, so both must exist
// before the page is made and outlast it.
ZVUIFSEMainGroup* ElevationPage(const ZVSEPageContext& context)
{
    return new ZVUIFSEElevation(context.mForm->GetScrollAction(), context.mForm->GetBrushPanel(),
                                *context.mControlCounter, context.mForm, context.mFont, context.mGroup);
}

ZVUIFSEMainGroup* TerrainPage(const ZVSEPageContext& context)
{
    return new ZVUIFSETerrain(context.mForm->GetScrollAction(), context.mForm->GetBrushPanel(),
                              *context.mControlCounter, context.mForm, context.mFont, context.mGroup);
}

// Toolkit modifier codes.
constexpr unsigned long kCtrl = 224, kShift = 225, kAlt = 226, kNone = 32767;
// Says which of a hot key's three event slots its event fills; see byWhen in RegisterHotKeys.
enum : uint8_t { kOnPress = 0, kWhileHeld = 1, kOnRelease = 2 };

// The key numbers of the hot keys.
constexpr unsigned long kKeySemicolon = 0x27, kKeySlash = 0x35, kKeyT = 0x14, kKeyRightBracket = 0x1B,
                        kKeyLeftBracket = 0x1A, kKeyGrave = 0x29, kKeyHome = 0xC7, kKeyUp = 0xC8, kKeyDown = 0xD0,
                        kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyS = 0x1F, kKeyL = 0x26, kKeyB = 0x30, kKeyC = 0x2E;

// The main menu, where leaving the editor leads.
constexpr unsigned long kFrontEndForm = 12;


// The text becomes the button's help string, not a caption on its face.
void SetButtonText(UIButton* button, long id)
{
    if (button == nullptr) return;
    button->SetHelpString(ZVScreenText(id));
}

} // namespace

// mCurrentPage is an index into this table, while mPage names the slot in mPages. The elevation
// and terrain rows use groups 2 and 3, the two groups ZVSEBrushPanel adds its controls to, and
// CopyData tests for rows 1 and 2; moving these rows means changing those places too.
const std::array<ZVSEPageRow, kzvSEPageCount> kSEPageTable = {{
    {0, 8506, 0, 50, 32, 50, 1, false, false, MapPage},
    {1, 8507, 128, 50, 160, 50, 2, false, true, ElevationPage},
    {2, 8508, 64, 50, 96, 50, 3, false, true, TerrainPage},
    {3, 8509, 0, 82, 32, 82, 6, false, false, ZVSECreateUnitPage},
    {4, 8510, 192, 50, 224, 50, 14, false, false, ZVSECreateTriggerScreen},
    {5, 7009, 64, 82, 96, 82, 4, true, false, ZVSECreatePlayerPage},
    {6, 8515, 128, 82, 160, 82, 7, true, false, ZVSECreateInstructionsPage},
}};

// Each button is 30 wide and the left edges are 35 apart, which leaves gaps of 5: the first runs
// from 415 to 445 and the next starts at 450.
const std::array<ZVSEFileButtonRow, 6> kSEFileButtonTable = {{
    {kzvSEQuickLoadButton, 415, 567, 128, 114, 160, 114, 8512},
    {kzvSEQuickSaveButton, 450, 567, 0, 196, 32, 196, 8513},
    {kzvSESaveButton, 485, 567, 64, 114, 96, 114, 7001},
    {kzvSELoadButton, 520, 567, 0, 114, 32, 114, 7000},
    {kzvSETestButton, 555, 567, 64, 196, 96, 196, 8514},
    {kzvSEExitButton, 590, 567, 128, 196, 160, 196, 8511},
}};

// RegisterHotKeys walks these 40 rows by position and pairs each with an event, so a row added,
// removed or moved here needs the same change there. The list is built once, on the first call.
const std::vector<ZVSEHotKeyRow>& ZVUIFScenarioEditor::GetHotKeyRows()
{
    static const std::vector<ZVSEHotKeyRow> rows = [] {
        std::vector<ZVSEHotKeyRow> r;
        r.push_back({kKeySemicolon, kNone, kNone, kNone, kOnRelease, false});
        r.push_back({kKeySlash, kNone, kNone, kNone, kOnRelease, false});
        // Keys 0x02 to 0x09 with Ctrl stand for players 1 to 8, and the next loop's Alt rows for 9
        // to 16: Ctrl with 0x05 is player 4, Alt with 0x05 player 12.
        for (unsigned long k = 0x02; k <= 0x09; ++k) r.push_back({k, kCtrl, kNone, kNone, kOnRelease, false});
        for (unsigned long k = 0x02; k <= 0x09; ++k) r.push_back({k, kAlt, kNone, kNone, kOnRelease, false});
        r.push_back({kKeyT, kShift, kNone, kNone, kOnRelease, false});
        r.push_back({kKeyT, kCtrl, kNone, kNone, kOnRelease, false});
        r.push_back({kKeyRightBracket, kNone, kNone, kNone, kWhileHeld, false});
        r.push_back({kKeyLeftBracket, kNone, kNone, kNone, kWhileHeld, false});
        r.push_back({kKeyRightBracket, kCtrl, kNone, kNone, kWhileHeld, false});
        r.push_back({kKeyLeftBracket, kCtrl, kNone, kNone, kWhileHeld, false});
        r.push_back({kKeyGrave, kNone, kNone, kNone, kOnPress, false}); // with while held and on release
        r.push_back({kKeyHome, kNone, kNone, kNone, kOnRelease, false});
        r.push_back({kKeyRightBracket, kShift, kNone, kNone, kWhileHeld, false});
        r.push_back({kKeyLeftBracket, kShift, kNone, kNone, kWhileHeld, false});
        // These four rows take scroll numbers 0 to 3 in the order up, down, left, right; the Ctrl
        // rows after them take 4 to 7.
        for (unsigned long k : {kKeyUp, kKeyDown, kKeyLeft, kKeyRight})
            r.push_back({k, kNone, kNone, kNone, kWhileHeld, false});
        for (unsigned long k : {kKeyUp, kKeyDown, kKeyLeft, kKeyRight})
            r.push_back({k, kCtrl, kNone, kNone, kWhileHeld, false});
        r.push_back({kKeyS, kCtrl, kNone, kNone, kOnRelease, true});
        r.push_back({kKeyL, kCtrl, kNone, kNone, kOnRelease, true});
        r.push_back({kKeyB, kCtrl, kShift, kAlt, kOnPress, true});
        r.push_back({kKeyC, kAlt, kNone, kNone, kOnPress, true});
        return r;
    }();
    return rows;
}

// ---- the page buttons --------------------------------------------------------

ZVUIFSEMainButton::ZVUIFSEMainButton(ZVUIFScenarioEditor* form, uint32_t row, unsigned long index, GEBitmap* normal,
                                     GEBitmap* checked)
    : UIRadioButton(kzvSEFirstPageButton + row,
                    GERectangle(static_cast<long>(row * 44), 567L, static_cast<long>(row * 44 + 30), 597L), form,
                    index, 0, 0, true, false, false, 0),
      mEditor(form), mRow(row), mNormal(normal), mChecked(checked)
{
    // Buttons are 30 wide at steps of 44, so row 6, the last, spans x 264 to 294. Either bitmap
    // may be null when the button sheet did not load.
    SetCustomDrawn(true);
    if (mNormal != nullptr) SetNormalBitmap(mNormal);
    if (mChecked != nullptr) SetPressedBitmap(mChecked);
}

ZVUIFSEMainButton::~ZVUIFSEMainButton() = default;

// Puts the checked picture in both the normal and the pressed slot, so the current page's button
// looks the same whether or not the mouse holds it down.
void ZVUIFSEMainButton::ShowChecked()
{
    if (mChecked == nullptr) return;
    SetNormalBitmap(mChecked);
    SetPressedBitmap(mChecked);
}

// The switch is posted rather than made here, because it needs the interface's copy lock and the
// world's write lock, which the message handler takes. The picture changes at once, before the
// page does. With no interface the switch is made directly.
void ZVUIFSEMainButton::Check()
{
    UIRadioButton::Check();
    const uint32_t group = kSEPageTable[mRow].mGroup;
    if (gUserInterface != nullptr)
        gUserInterface->PostSelectEditorPage(group, mRow);
    else if (mEditor != nullptr)
        mEditor->SwitchPage(group, mRow);
    ShowChecked();
}

// Switches before returning and takes no locks itself. The constructor and LeaveEditor use it
// because the steps after it count on the map page being current.
void ZVUIFSEMainButton::CheckAndSwitch()
{
    UIRadioButton::Check();
    if (mEditor != nullptr) mEditor->SwitchPage(kSEPageTable[mRow].mGroup, mRow);
    ShowChecked();
}

// Undoes ShowChecked by putting the two pictures back in their own slots.
void ZVUIFSEMainButton::UnCheck()
{
    UIRadioButton::UnCheck();
    if (mNormal != nullptr) SetNormalBitmap(mNormal);
    if (mChecked != nullptr) SetPressedBitmap(mChecked);
}

// ---- the brush panel ---------------------------------------------------------

ZVUIFSERBBrush::ZVUIFSERBBrush(ZVSEBrushPanel* panel, uint32_t value, unsigned long id, const GERectangle& rectangle,
                               UIForm* form, unsigned long index, bool checked)
    : UIRadioButton(id, rectangle, form, index, 0, 0, false, checked, false, 0), mPanel(panel), mValue(value)
{
}

void ZVUIFSERBBrush::Check()
{
    // The size is set before the base class's check, so whatever the check sets off already finds
    // the new size.
    if (mPanel != nullptr) mPanel->SetSize(mValue);
    UIRadioButton::Check();
}

ZVSEBrushPanel::ZVSEBrushPanel(unsigned long& counter, const GE2DPoint& location, ZVUIFScenarioEditor* form,
                               UIFont* font)
    : mForm(form)
{
    const long x = static_cast<long>(location.GetX()), y = static_cast<long>(location.GetY());
    const long line = 16;
    // The running counter serves as both the label's id and its index, hence the separate
    // increment after it.
    mLabel = new UITextLabel(font, counter, GERectangle(x, y, x + 99, y + line - 1), form, 0, counter, 0, 0, 0);
    ++counter;
    mLabel->SetText(ZVScreenText(20500));
    mLabel->SetBgOpacity(0.4f);
    // The panel's controls are in both groups, so one panel serves the elevation and the terrain
    // page. The destructor has to take them out of both before deleting them.
    form->AddControl(mLabel, 2);
    form->AddControl(mLabel, 3);
    for (uint32_t i = 0; i < mButtons.size(); ++i) {
        // With the panel at y 448 the label takes 448 to 463, button 0 runs from 464 to 483 and
        // button 1 starts at 484.
        const long top = y + line + static_cast<long>(i) * 20;
        auto* button = new ZVUIFSERBBrush(this, i, kzvSEFirstBrushButton + i, GERectangle(x, top, x + 99, top + 19),
                                          form, counter, i == 0);
        ++counter;
        button->SetText(ZVScreenText(20501 + static_cast<long>(i)), form->GetTextStyle());
        form->AddControl(button, 2);
        form->AddControl(button, 3);
        mButtons[i] = button;
    }
    mSize = 0;
}

ZVSEBrushPanel::~ZVSEBrushPanel()
{
    for (ZVUIFSERBBrush*& button : mButtons) {
        if (button == nullptr) continue;
        mForm->RemoveControl(button, 2);
        mForm->RemoveControl(button, 3);
        delete button;
        button = nullptr;
    }
    if (mLabel != nullptr) {
        mForm->RemoveControl(mLabel, 2);
        mForm->RemoveControl(mLabel, 3);
        delete mLabel;
    }
}

void ZVSEBrushPanel::SetSize(uint32_t size)
{
    // Choosing the same size again leaves the flag as it was; SetCenter clears it once the edges
    // match the size.
    if (size != mSize) mChanged = true;
    mSize = size;
}

// Sets the brush edges around a point, with top as the larger y. The size is a whole number, so
// opposite edges round the same way and lie twice the size apart. A centre of (10.4, 20.6) with
// size 1 gives left 9, right 11, top 22 and bottom 20; size 0 gives a rectangle without extent.
void ZVSEBrushPanel::SetCenter(float x, float y)
{
    const float size = static_cast<float>(mSize);
    const auto round = [](float v) { return std::floor(v + 0.5f); };
    mLeft = round(x - size);
    mRight = round(x + size);
    mTop = round(y + size);
    mBottom = round(y - size);
    mChanged = false;
}

// ---- the form ----------------------------------------------------------------

ZVUIFScenarioEditor::ZVUIFScenarioEditor(UIManager* manager)
    : UIForm(kzvSEControlCapacity, kzvSEGroupCount, manager, kzvSEFormID, false)
{
    // The form's rectangles include their last row and column: 0 to 799 is 800 wide.
    SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    mPanelRect = GERectangle(0L, 438L, 799L, 599L);
    mFont = ZVGetFont(ZVFontFace::Sans, false, 10);
    mTextStyle = std::make_unique<UIStyledText>(mFont);
    mTextStyle->SetFgColor(GEColor(254.0f / 255.0f, 247.0f / 255.0f, 32.0f / 255.0f));
    // One counter numbers the controls in the order they are made. It goes by reference through
    // the brush panel, the pages and the buttons, so that no index is given twice.
    unsigned long counter = 0;
    mScrollAction = new ZVAScroll();
    mScrollAction->SetEdges(0.0f, 0.0f, 799.0f, 599.0f);
    mPollTimer = std::make_unique<TMPoll>(500, 0, true);

    // The minimap, shown with the world.
    mMiniMap = new ZVSEUIMiniMap(this, GERectangle(662L, 454L, 795L, 587L), counter++);
    AddControl(mMiniMap, 0);
    mMiniMap->SetDisplayMode(0);
    // Controls in this list belong to the form, which removes them from group 0 and deletes them
    // in reverse order.
    mOwnedControls.push_back(mMiniMap);

    mPlayerComboBox = nullptr;
    {
        std::vector<UWideString> lines;
        mPlayerComboBox = new UIComboBox(kzvSEPlayerComboBox, 1, lines, mTextStyle.get(), GERectangle(0L, 0L, 139L, 19L), 400,
                                         this, counter++, 0, 0, 0, 0);
        auto* newPlayer = new ZVUIENewPlayer;
        mPlayerComboBox->SetTriggerEvent(kzvTriggerSelectionChanged, newPlayer);
        newPlayer->Dereference();
        AddControl(mPlayerComboBox, 0);
        mPlayerComboBox->SetDisplayMode(0);
        mOwnedControls.push_back(mPlayerComboBox);
    }
    mStatusLabel = new UITextLabel(mFont, kzvSEStatusLabel, GERectangle(500L, 0L, 799L, 15L), this, 0, counter++, 0,
                                   0, 0);
    mStatusLabel->SetBgOpacity(0.4f);
    AddControl(mStatusLabel, 0);
    mStatusLabel->SetDisplayMode(0);
    mOwnedControls.push_back(mStatusLabel);
    mHelpLabel = new UITextLabel(mFont, kzvSEHelpLabel, GERectangle(0L, 0L, 599L, 15L), this, 2, counter++, 0, 0, 0);
    AddControl(mHelpLabel, 0);
    mHelpLabel->SetDisplayMode(0);
    SetHelpTextLabel(mHelpLabel);
    mOwnedControls.push_back(mHelpLabel);

    // The pages come before their buttons, since the CheckAndSwitch at the end of this constructor
    // activates a page that must already be in mPages.
    CreatePages(counter);
    CreateMainButtons(counter);
    CreateFileButtons(counter);

    mInterfaceCheckBox = new UICheckBox(kzvSEInterfaceCheckBox, GERectangle(625L, 580L, 644L, 599L), this, counter++, 0,
                                        0, false, 0);
    mInterfaceCheckBox->SetCheckedWithoutEventTrigger(true);
    mInterfaceCheckBox->SetHelpString(ZVScreenText(8538));
    AddControl(mInterfaceCheckBox, 0);
    mInterfaceCheckBox->SetDisplayMode(0);
    mOwnedControls.push_back(mInterfaceCheckBox);
    if (UIEntityGroup* group0 = GetEntityGroup(0)) group0->Enable();

    auto* wheel = new ZVUIEWheelZoom;
    SetMouseWheelMoveEvent(wheel);
    wheel->Dereference();
    // One event serves both the press and the release of the middle button.
    auto* grab = new ZVUIEGrabScroll(mScrollAction);
    SetMouseMiddleButtonPressedEvent(grab);
    SetMouseMiddleButtonUnpressedEvent(grab);
    grab->Dereference();

    // The map page is current from the start.
    mCurrentGroup = kSEPageTable[0].mGroup;
    // Set before the switch, so SwitchPage compares row 0 with row 0 and neither shows nor hides
    // the world while the form is still being built.
    mCurrentPage = 0;
    if (mMainButtons[0] != nullptr) mMainButtons[0]->CheckAndSwitch();
    if (gUserInterface != nullptr) RegisterMessageHandlers(*gUserInterface);
}

ZVUIFScenarioEditor::~ZVUIFScenarioEditor()
{
    // A worker still running (the program quits with the editor open) ends
    // without a follow-up; it is waited for, bounded, as it reads this form.
    if (mWorkerThread != nullptr) {
        mWorkerThread->Abandon();
        mWorkerThread = nullptr;
        // Waits at most 2000 rounds, so a worker that does not end cannot hold up the program for
        // good.
        for (int i = 0; i < 2000 && ZVSELoadThread::GetLiveCount() != 0; ++i) TSThread::Yield(1);
    }
    // Has to run while the pages exist, because it asks the unit page to let go of the unit it
    // shows.
    ZVClearSelectedUnits();
    SetMouseWheelMoveEvent(nullptr);
    SetMouseMiddleButtonPressedEvent(nullptr);
    SetMouseMiddleButtonUnpressedEvent(nullptr);
    RemoveAllHotKeys();
    for (ZVUIFSEMainButton*& button : mMainButtons) {
        if (button == nullptr) continue;
        RemoveControl(button, 0);
        delete button;
        button = nullptr;
    }
    // The pages go before the brush panel and the scroll action, as the elevation and terrain
    // pages were built with pointers to both.
    for (ZVUIFSEMainGroup*& page : mPages) {
        delete page;
        page = nullptr;
    }
    delete mBrushPanel;
    mBrushPanel = nullptr;
    for (UIButton*& button : mFileButtons) {
        if (button == nullptr) continue;
        RemoveControl(button, 0);
        delete button;
        button = nullptr;
    }
    if (mUndoButton != nullptr) {
        RemoveControl(mUndoButton, 0);
        delete mUndoButton;
    }
    if (mRedoButton != nullptr) {
        RemoveControl(mRedoButton, 0);
        delete mRedoButton;
    }
    for (auto it = mOwnedControls.rbegin(); it != mOwnedControls.rend(); ++it) {
        RemoveControl(*it, 0);
        delete *it;
    }
    SetHelpTextLabel(nullptr);
    // These are the references Cell left in mCells. They are dropped after the buttons that show
    // the pictures are gone.
    for (GEBitmap* bitmap : mCells)
        if (bitmap != nullptr) bitmap->Dereference();
    if (mQuickAction != nullptr) mQuickAction->Dereference();
    if (mPanelBitmap != nullptr) mPanelBitmap->Dereference();
    if (mFullBackground != nullptr) mFullBackground->UnloadBackground();
    delete mFullBackground;
    if (mScrollAction != nullptr) mScrollAction->Dereference();
}

// The caller owns one reference to the texture returned. Null means there is no texture manager,
// the load failed or the texture has no size, so callers can divide by its width and height.
GETexture* ZVUIFScenarioEditor::LoadSheet(const char* name)
{
    if (gTextureManager == nullptr) return nullptr;
    GETextureDescription description;
    description.mUseMIPMaps = false;
    GETexture* texture = gTextureManager->LoadTexture(UWideString(name), description, true);
    // A texture without a surface is as good as none.
    if (texture != nullptr && (texture->GetWidth() == 0 || texture->GetHeight() == 0)) {
        texture->Dereference();
        texture = nullptr;
    }
    return texture;
}

// Cuts one picture out of a sheet by turning pixels into fractions of the sheet's size. On a sheet
// 256 wide, a cell at u 64 that is 32 wide runs from 0.25 to 0.375 and gets an x scale of 0.125.
// The caller owns the bitmap's first reference.
GEBitmap* ZVUIFScenarioEditor::SheetCell(GETexture* sheet, uint16_t u, uint16_t v, uint16_t width, uint16_t height)
{
    if (sheet == nullptr) return nullptr;
    const auto w = static_cast<float>(sheet->GetWidth()), h = static_cast<float>(sheet->GetHeight());
    auto* bitmap = new GEBitmap;
    bitmap->SetTexture(sheet);
    const float right = static_cast<float>(u + width), bottom = static_cast<float>(v + height);
    bitmap->SetTextureCoordinates(GETextureCoordinate(u / w, v / h), GETextureCoordinate(right / w, v / h),
                                  GETextureCoordinate(u / w, bottom / h), GETextureCoordinate(right / w, bottom / h));
    bitmap->SetXYScale(width / w, height / h);
    bitmap->ComputeRotation();
    return bitmap;
}

// Asks for the sheet anew on each call and gives its reference back once the bitmap is made. The
// bitmap is recorded in mCells for the destructor, so callers must not release it. Null when the
// sheet is missing.
GEBitmap* ZVUIFScenarioEditor::Cell(uint16_t u, uint16_t v, uint16_t size)
{
    GETexture* texture = LoadSheet("textures\\SE Buttons");
    if (texture == nullptr) return nullptr;
    GEBitmap* bitmap = SheetCell(texture, u, v, size, size);
    texture->Dereference();
    mCells.push_back(bitmap);
    return bitmap;
}

const UIStyledText* ZVUIFSEMainGroup::GetTextStyle() const { return mForm != nullptr ? mForm->GetTextStyle() : nullptr; }

ZVUIFSEMainGroup* ZVUIFScenarioEditor::CreatePage(uint32_t page, unsigned long& counter)
{
    // Looks the page up by its mPage value, not by row index, so the rows can be reordered. A page
    // without a row or a factory gives null, which the form's users of pages test for.
    const auto row = std::find_if(kSEPageTable.begin(), kSEPageTable.end(),
                                  [page](const ZVSEPageRow& r) { return r.mPage == page; });
    if (row == kSEPageTable.end() || row->mCreate == nullptr) return nullptr;
    ZVSEPageContext context;
    context.mForm = this;
    // Passed as a pointer so that the page's controls move the form's own counter on.
    context.mControlCounter = &counter;
    context.mFont = mFont;
    context.mGroup = row->mGroup;
    return row->mCreate(context);
}

void ZVUIFScenarioEditor::CreatePages(unsigned long& counter)
{
    // Made before the pages, whose factories fetch it through GetBrushPanel.
    mBrushPanel = new ZVSEBrushPanel(counter, GE2DPoint(5.0f, 448.0f), this, mFont);
    // Undo and Redo sit in the bottom row, in the gap between the page
    // buttons (to x 294) and the file buttons (from x 415), and below the
    // camera tab's lowest row (to y 578): in the brush panel's column or
    // over the pages' lists they would cover, or be covered by, what the
    // player clicks there.
    mUndoButton = new ZVUIFSEUndo(kzvSEUndoButton, GE2DPoint(299.0f, 579.0f), 56, 20, this, counter++);
    mUndoButton->SetText(ZVScreenText(20506), GetTextStyle());
    AddControl(mUndoButton, 0);
    // Undo spans 299 to 355 and Redo 357 to 413, so the pair ends 2 short of the file buttons at
    // 415.
    mRedoButton = new ZVUIFSERedo(kzvSERedoButton, GE2DPoint(357.0f, 579.0f), 56, 20, this, counter++);
    mRedoButton->SetText(ZVScreenText(20507), GetTextStyle());
    AddControl(mRedoButton, 0);
    // Sized before the loop, whose guard checks each page number against this size. A page that
    // could not be made stays null.
    mPages.assign(kzvSEPageCount, nullptr);
    for (const ZVSEPageRow& row : kSEPageTable)
        if (row.mPage < mPages.size()) mPages[row.mPage] = CreatePage(row.mPage, counter);
}

void ZVUIFScenarioEditor::CreateMainButtons(unsigned long& counter)
{
    for (uint32_t row = 0; row < kzvSEPageCount; ++row) {
        const ZVSEPageRow& r = kSEPageTable[row];
        auto* button = new ZVUIFSEMainButton(this, row, counter++, Cell(r.mNormalU, r.mNormalV),
                                             Cell(r.mCheckedU, r.mCheckedV));
        SetButtonText(button, static_cast<long>(r.mHelpText));
        AddControl(button, 0);
        mMainButtons[row] = button;
    }
}

void ZVUIFScenarioEditor::CreateFileButtons(unsigned long& counter)
{
    // One quick save and load action is offered to the event of each file button; the form holds a
    // reference to it until its destructor.
    mQuickAction = new ZVSEAQuickSaveLoad(UWideString(".scn"));
    for (size_t i = 0; i < kSEFileButtonTable.size(); ++i) {
        const ZVSEFileButtonRow& r = kSEFileButtonTable[i];
        auto* button = new UIButton(r.mId, Cell(r.mNormalU, r.mNormalV), nullptr, Cell(r.mPressedU, r.mPressedV),
                                    GERectangle(r.mLeft, r.mTop, r.mLeft + 30, r.mTop + 30), this, counter++, 0, 0, 0,
                                    false);
        SetButtonText(button, static_cast<long>(r.mHelpText));
        UIEvent* event = ZVSEMakeFileButtonEvent(r.mId, mQuickAction);
        // A button whose id has no event is still shown, with nothing attached to its release.
        if (event != nullptr) {
            button->SetTriggerEvent(kzvTriggerReleased, event);
            event->Dereference();
        }
        AddControl(button, 0);
        mFileButtons[i] = button;
    }
}

UIButton* ZVUIFScenarioEditor::GetFileButton(unsigned long id) const
{
    // Empty slots are skipped, so the search also works while the buttons are still being made.
    for (UIButton* button : mFileButtons)
        if (button != nullptr && button->GetId() == id) return button;
    return nullptr;
}

void ZVUIFScenarioEditor::RegisterHotKeys()
{
    // Open runs this again after each load, so the old keys go first and none is registered twice.
    RemoveAllHotKeysForAGroup(0);
    const auto& rows = GetHotKeyRows();
    // Moves through the rows in step with the calls below; each call must use up exactly one row.
    size_t i = 0;
    const auto add = [this](const ZVSEHotKeyRow& row, UIEvent* press, UIEvent* held, UIEvent* release) {
        // The form takes the events' references.
        AddHotKey(row.mKey, row.mModifier1, row.mModifier2, row.mModifier3, press, held, release, nullptr, 0,
                  row.mFinal);
    };
    // Puts the event in the one slot the row's mWhen names and leaves the other two null.
    const auto byWhen = [&add](const ZVSEHotKeyRow& row, UIEvent* event) {
        add(row, row.mWhen == kOnPress ? event : nullptr, row.mWhen == kWhileHeld ? event : nullptr,
            row.mWhen == kOnRelease ? event : nullptr);
    };
    byWhen(rows[i++], new ZVUISEEFireButtonUpTrigger(kzvSEQuickSaveButton));
    byWhen(rows[i++], new ZVUISEEFireButtonUpTrigger(kzvSEQuickLoadButton));
    // Sixteen rows in one run: p 1 to 8 meet the Ctrl rows and 9 to 16 the Alt rows.
    for (uint32_t p = 1; p <= 16; ++p) byWhen(rows[i++], new ZVUISEEChangePlayerHotKey(p));
    byWhen(rows[i++], new ZVUISEEToggleTerrainDebug(true));
    byWhen(rows[i++], new ZVUISEEToggleTerrainDebug(false));
    // Modes 0 and 1 fall on the right and left bracket alone, 2 and 3 on the same keys with Ctrl.
    for (uint32_t mode = 0; mode < 4; ++mode) byWhen(rows[i++], new ZVUIEHotKeyZoom(mode));
    // This key fills all three slots, so it goes past byWhen and its row's mWhen is not used: the
    // press turns mouse movement off, holding rotates the camera and the release turns movement on
    // again.
    add(rows[i++], new ZVUIEDisableMouseMove, new ZVUIERotateCamera, new ZVUIEEnableMouseMove);
    byWhen(rows[i++], new ZVSEEReturnToHomeRotation);
    byWhen(rows[i++], new ZVUIEHotKeyFieldOfView(false));
    byWhen(rows[i++], new ZVUIEHotKeyFieldOfView(true));
    for (uint32_t d = 0; d < 8; ++d) byWhen(rows[i++], new ZVUIEKeyboardScroll(mScrollAction, d));
    // The triggers-only files, the battle generator and the letter-box
    // preview.
    for (uint32_t tool = 0; tool < 2; ++tool) byWhen(rows[i++], new ZVSEEReservedTool(tool));
    byWhen(rows[i++], new ZVUISEOpenAutoBattleGeneratorPopUpForm);
    byWhen(rows[i++], new ZVUISEToggleLetterBoxMode);
}

// ---- pages -------------------------------------------------------------------

ZVUIFSEMainGroup* ZVUIFScenarioEditor::GetCurrentPage() const
{
    // Goes from row to page number to page. Null for a row out of range or a page that was not
    // made, so each caller tests the result.
    return mCurrentPage < kzvSEPageCount ? GetPage(kSEPageTable[mCurrentPage].mPage) : nullptr;
}

void ZVUIFScenarioEditor::LeavePage()
{
    if (mBrushPanel != nullptr) mBrushPanel->SetVisible(false);
    // While mSwitching is set the page is not told it is being left; Open and the test branch of
    // LeaveEditor set it around their work.
    if (!mSwitching)
        if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->Deactivate();
    // The flag is cleared before the group is disabled, so leaving twice disables it once.
    if (mGroupEnabled) {
        mGroupEnabled = false;
        if (UIEntityGroup* group = GetEntityGroup(mCurrentGroup)) group->Disable();
    }
}

void ZVUIFScenarioEditor::SwitchPage(uint32_t group, uint32_t row)
{
    // A bad row or group changes nothing; the current page stays as it is.
    if (row >= kzvSEPageCount || group >= GetControlGroupCount()) return;
    // Has to come before mCurrentPage and mCurrentGroup change, because it uses both to find what
    // to deactivate and disable.
    LeavePage();
    // The world is shown or hidden only when the switch crosses between a world page and a
    // full-screen page. Going from one world page to another does neither and saves a redraw of
    // the whole screen.
    const bool wasWorld = IsWorldRow(mCurrentPage);
    const bool isWorld = IsWorldRow(row);
    if (wasWorld && !isWorld) HideWorld();
    if (!wasWorld && isWorld) ShowWorld();
    // Set after the comparison above and before GetCurrentPage below, which must find the new
    // page.
    mCurrentPage = row;
    if (UIEntityGroup* g = GetEntityGroup(group)) g->Enable();
    mCurrentGroup = group;
    mGroupEnabled = true;
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) {
        page->Activate();
        page->RestoreEntry();
    }
    // LeavePage hid the panel, so a page that uses brushes gets it back here, even when coming
    // from another such page.
    if (kSEPageTable[row].mBrushPanel && mBrushPanel != nullptr) mBrushPanel->SetVisible(true);
}

void ZVUIFScenarioEditor::ApplyCurrentPage()
{
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->ApplyChanges();
}

void ZVUIFScenarioEditor::RefreshCurrentPage()
{
    // Lifts the block set by the two load requests, whether or not there is a page to restore.
    mInputBlocked = false;
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->RestoreEntry();
}

void ZVUIFScenarioEditor::FinishReload()
{
    // Differs from RefreshCurrentPage in calling the page's Refresh instead of RestoreEntry.
    mInputBlocked = false;
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->Refresh();
}

void ZVUIFScenarioEditor::PrepareReload()
{
    // Nothing of the old world may outlive it in the editor: not the
    // selection, not a placement preview, not an undo step naming its units.
    ZVClearSelectedUnits();
    // The cast gives null when there is no unit page or it is of another type, and the step is
    // then skipped.
    if (auto* units = dynamic_cast<ZVSEUnit*>(GetUnitPage())) units->CancelPlacement();
    if (gUserInterface != nullptr) gUserInterface->ClearHistory();
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->PrepareReload();
}

void ZVUIFScenarioEditor::PostLoadRequest(UIEvent* event)
{
    if (event == nullptr) return;
    // Blocked before the request is posted, so no key or click can reach the form between the
    // request and the load. A null event returns earlier and blocks nothing.
    mInputBlocked = true;
    if (mWorkerThread != nullptr) {
        mWorkerThread->PostExecuteAction(event);
    } else if (gUserInterface != nullptr) {
        gUserInterface->PostExecuteAction(event, nullptr);
    }
}

void ZVUIFScenarioEditor::PostQuickLoadRequest(ZVAction* action)
{
    if (action == nullptr) return;
    mInputBlocked = true;
    // The worker takes the action when there is one; otherwise it goes straight to the action
    // queue.
    if (mWorkerThread != nullptr)
        mWorkerThread->PostQueueAction(action);
    else
        ZVActionQueue::Add(action);
}

void ZVUIFScenarioEditor::SetViewport(const GERectangle& rectangle, bool hide)
{
    mViewRectangle = rectangle;
    // The service hooks are optional; one that is not set is skipped, here and in the rest of the
    // form.
    if (ZVGetScenarioEditorServices().setGameViewRectangle) ZVGetScenarioEditorServices().setGameViewRectangle(rectangle);
    // Kept so that Open can set the viewport again with the interface hidden or shown as it was.
    mInterfaceHidden = hide;
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) {
        if (hide)
            page->HideControls();
        else
            page->ShowControls();
    }
}

// Moves the view alone: unlike SetViewport it neither records the hidden state nor touches the
// page's controls.
void ZVUIFScenarioEditor::SetViewRectangle(const GERectangle& rectangle)
{
    mViewRectangle = rectangle;
    if (ZVGetScenarioEditorServices().setGameViewRectangle) ZVGetScenarioEditorServices().setGameViewRectangle(rectangle);
}

void ZVUIFScenarioEditor::ChangeLoadText(const UWideString& text)
{
    if (mStatusLabel == nullptr) return;
    // An empty text hides the label and leaves its old text in place.
    if (text.GetLength() == 0) {
        mStatusLabel->SetDisplayMode(0);
        return;
    }
    mStatusLabel->SetText(text);
    mStatusLabel->SetDisplayMode(1);
}

void ZVUIFScenarioEditor::HideWorld()
{
    // GetBrushArea reads this flag, so the brush area disappears together with the world.
    mWorldHidden = true;
    ++mHideWorldCount;
    if (mMiniMap != nullptr) mMiniMap->SetDisplayMode(0);
    if (ZVGetScenarioEditorServices().hideWorld) ZVGetScenarioEditorServices().hideWorld();
    RedrawWhole();
}

void ZVUIFScenarioEditor::ShowWorld()
{
    mWorldHidden = false;
    if (ZVGetScenarioEditorServices().showWorld) ZVGetScenarioEditorServices().showWorld();
    if (mMiniMap != nullptr) mMiniMap->SetDisplayMode(1);
    RedrawWhole();
}

// The whole screen is drawn again, backgrounds first: what another form
// (the loading form) or another page left on the screen goes.
void ZVUIFScenarioEditor::RedrawWhole()
{
    // Before a manager exists there is nothing to redraw.
    if (GetManager() == nullptr) return;
    GetManager()->RedrawAll();
    SetAllControlsDirty(true);
}

void ZVUIFScenarioEditor::ConfinePointer(const GERectangle& area)
{
    // The area's right and bottom lie one past its last pixel: 0 to 800 becomes 0 to 799. The
    // pointer and the scroll action get the same edges; with a tighter limit on the pointer it
    // could not reach the edge where scrolling starts.
    const GERectangle inside(area.GetLeft(), area.GetTop(), area.GetRight() - 1.0f, area.GetBottom() - 1.0f);
    if (ZVGetScenarioEditorServices().confineMouse) ZVGetScenarioEditorServices().confineMouse(inside);
    if (mScrollAction != nullptr)
        mScrollAction->SetEdges(inside.GetLeft(), inside.GetTop(), inside.GetRight(), inside.GetBottom());
}

// The pointer is not set free but confined to the whole screen.
void ZVUIFScenarioEditor::ReleasePointer() { ConfinePointer(GetScreenRectangle()); }

GERectangle ZVUIFScenarioEditor::GetScreenRectangle() const
{
    const UIManager* manager = GetManager();
    // Without a manager, or while the window has no size, the screen counts as 800 by 600.
    if (manager == nullptr || manager->GetWindowWidth() == 0 || manager->GetWindowHeight() == 0)
        return GERectangle(0L, 0L, 800L, 600L);
    return GERectangle(0L, 0L, static_cast<long>(manager->GetWindowWidth()),
                       static_cast<long>(manager->GetWindowHeight()));
}

// ---- opening, closing and leaving ---------------------------------------------

void ZVUIFScenarioEditor::Open()
{
    mSwitching = true;
    mInputBlocked = false;
    auto& services = ZVGetScenarioEditorServices();
    if (services.returnToHomeRotation) services.returnToHomeRotation();
    ZVWorld::SetScenarioEditorMode(true);
    if (services.refreshForEditor) services.refreshForEditor();
    // A load closes and opens the form with the worker still running, so a new one is made only
    // when none is left, such as on the first opening or after LeaveEditor.
    if (mWorkerThread == nullptr) mWorkerThread = new ZVSELoadThread(this, 0);
    if (IsWorldRow(mCurrentPage))
        ShowWorld();
    else
        HideWorld();
    SetViewport(GERectangle(0L, 0L, 800L, 438L), mInterfaceHidden);
    // The view scrolls where the pointer meets the screen's edges.
    ReleasePointer();
    // The view looks at its point on the terrain as the map now stands: a
    // camera aimed before the map had its ground keeps a height a loaded
    // game would not give it.
    gWorld.mCameraControl.LookAt(gWorld.mCameraControl.GetLookAtPoint(), true, true);
    // SwitchPage does not run here, so the current page gets the same two calls, in the same
    // order, that a switch would make.
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) {
        page->Activate();
        page->RestoreEntry();
    }
    LoadBackgrounds();
    UIForm::Open();
    RedrawWhole();
    RegisterHotKeys();
    if (mHelpLabel != nullptr) mHelpLabel->SetDisplayMode(0);
    mSwitching = false;
    // An exit asked for earlier is queued last, when the form is fully open and mSwitching is off
    // again. Clearing the flag first keeps the next opening from leaving once more.
    if (mExitPending) {
        mExitPending = false;
        auto* exit = new ZVSEAExitScenario;
        ZVActionQueue::Add(exit);
        exit->Dereference();
    }
}

void ZVUIFScenarioEditor::Activate()
{
    // A load that ran replaced the world and opened the form again; a load
    // screen left without one has left nothing running, and the worker is
    // gone only while the editor is being left.
    if (mWorkerThread != nullptr) mInputBlocked = false;
    UIForm::Activate();
}

// Undoes what Open set up outside the form: editor mode, the pointer's area and the visible world.
// The worker is left alone, so it survives a close that a load makes.
void ZVUIFScenarioEditor::Close()
{
    ZVWorld::SetScenarioEditorMode(false);
    ReleasePointer();
    if (ZVGetScenarioEditorServices().hideWorld) ZVGetScenarioEditorServices().hideWorld();
    UIForm::Close();
}

// Ends editing in one of two ways. For the front end it goes to the map page and has the worker or
// the interface post the exit; for a test it settles the current edits first and then asks for the
// test. Both ways end with the worker let go and input blocked.
void ZVUIFScenarioEditor::LeaveEditor(bool forTestPlay)
{
    auto& services = ZVGetScenarioEditorServices();
    if (services.returnToHomeRotation) services.returnToHomeRotation();
    if (!forTestPlay) {
        // Switching away deactivates the current page before the worker is told to exit. The
        // terrain page then posts its unload request, which has to be in ahead of the exit.
        if (mMainButtons[0] != nullptr) mMainButtons[0]->CheckAndSwitch();
        if (mWorkerThread != nullptr)
            mWorkerThread->PostExit();
        else if (gUserInterface != nullptr)
            gUserInterface->PostLeaveScenarioEditor();
    } else {
        mSwitching = true;
        // Unsaved entries go into the world before the test is requested, or the test would run
        // without them. The selection and any placement preview are dropped next, so neither goes
        // along into play.
        ApplyCurrentPage();
        ZVClearSelectedUnits();
        if (auto* units = dynamic_cast<ZVSEUnit*>(GetUnitPage())) units->CancelPlacement();
        if (services.prepareForTestPlay) services.prepareForTestPlay();
        // Target 1 is tested as a scenario, any other as a game; with no manager it is a game.
        const bool scenario = gUIManager != nullptr && gUIManager->mEditingTarget == 1;
        if (mWorkerThread != nullptr) {
            if (scenario)
                mWorkerThread->PostTestScenario();
            else
                mWorkerThread->PostTestGame();
        } else if (gUserInterface != nullptr) {
            if (scenario)
                gUserInterface->PostSaveAndTestScenario();
            else
                gUserInterface->PostTestScenario();
        }
        mSwitching = false;
    }
    // Just the pointer is dropped; the worker finishes its posted work by itself. With it null the
    // destructor does not wait, Activate keeps input blocked and a later Open makes a new worker.
    mWorkerThread = nullptr;
    mInputBlocked = true;
}

// ---- per frame and input ---------------------------------------------------------

long ZVUIFScenarioEditor::CopyData()
{
    if (mScrollAction != nullptr) mScrollAction->BeginFrame();
    // The minimap is marked for redrawing at the poll timer's pace instead of on each frame.
    if (mPollTimer != nullptr && mPollTimer->Poll() != 0 && mMiniMap != nullptr) mMiniMap->SetDirty(true);
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->Update();
    // No frame is drawn while the copy step runs: what the last frame drew
    // of a wall or gate preview is done with.
    if (auto* units = dynamic_cast<ZVSEUnit*>(GetUnitPage())) units->ReleaseEndedMedia();
    // A captured mouse normally stops edge scrolling, so dragging a control does not move the
    // view. Rows 1 and 2, elevation and terrain, are the exception: a paint stroke holds the mouse
    // and may go on past the edge of the view.
    if (mScrollAction != nullptr && IsWorldRow(mCurrentPage) &&
        (!GetIsMouseCaptured() || mCurrentPage == 1 || mCurrentPage == 2))
        mScrollAction->ScrollAtEdge(GetMouseLocation());
    return UIForm::CopyData();
}

void ZVUIFScenarioEditor::LoadBackgrounds()
{
    UIDisplay* display = GetManager() != nullptr ? GetManager()->GetDisplay() : nullptr;
    if (display == nullptr) return;
    // Each picture is made once and kept. If the panel's texture is not found the pointer stays
    // null, and the next Open tries again.
    if (mPanelBitmap == nullptr) {
        if (GETexture* texture = display->GetTexture("textures\\scenpart")) {
            texture->SetPlainStageZero();
            mPanelBitmap = new GEBitmap();
            mPanelBitmap->SetTexture(texture);
        }
    }
    if (mFullBackground == nullptr) {
        mFullBackground = new UIFullBackground(UWideString("textures\\Scenfull"), 4, 3, this, 800, 600);
        mFullBackground->LoadBackground(GETextureDescription());
    }
}

// Every frame's dirty part of the form is painted over: the lower panel's
// picture under the world pages' controls, the full picture under the
// full-screen pages (nothing of a form shown before stays behind them).
void ZVUIFScenarioEditor::DrawPanelPicture(const GERectangle& place, const GERectangle& area,
                                           const GERectangle& texturePart)
{
    UIDisplay* display = GetManager() != nullptr ? GetManager()->GetDisplay() : nullptr;
    if (display == nullptr || mPanelBitmap == nullptr || mPanelBitmap->GetTexture() == nullptr) return;
    GERectangle part;
    // Just the overlap of the panel and the dirty area is drawn; without one there is nothing to
    // do.
    if (!place.And(area, part)) return;
    // The overlap is measured against the whole panel, so a partial repaint shows the matching
    // piece of the picture and not the picture squeezed into the piece.
    mPanelBitmap->ComputeStretchedCoordsAndScale(place, part, texturePart);
    mPanelBitmap->SetLocation(GE2DPoint(part.GetLeft(), part.GetTop()));
    mPanelBitmap->ComputeRotation();
    display->DrawBitmap(mPanelBitmap);
}

long ZVUIFScenarioEditor::DrawBackground(const GERectangle& area)
{
    long result = 0;
    // The letter-box preview shows the world alone.
    if (gSELetterBoxMode) return 0;
    if (IsWorldRow(mCurrentPage)) {
        if (mPanelBitmap != nullptr) {
            const GERectangle& form = GetRectangle();
            // The 1 is added because the bottom edge is inclusive. A form from 0 to 599 gives
            // scale 1 and a panel top of 438; one from 0 to 1199 gives scale 2 and a top of 876.
            const float scaleY = (form.GetBottom() - form.GetTop() + 1.0f) / 600.0f;
            const GERectangle panel(form.GetLeft(), form.GetTop() + 438.0f * scaleY, form.GetRight(), form.GetBottom());
            DrawPanelPicture(panel, area,
                             GERectangle(0.0f, 0.0f, mPanelBitmap->GetBaseWidth(), mPanelBitmap->GetBaseHeight()));
        }
    } else if (mFullBackground != nullptr) {
        result = mFullBackground->DrawBackground(area);
    }
    // The page draws after the picture, or the picture would cover it.
    if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->DrawBackground(area);
    return result;
}

long ZVUIFScenarioEditor::UpdateKeyboard()
{
    if (mInputBlocked) return 0;
    // With no control holding the keyboard the page comes first, and a result other than 0 means
    // it used the keys, so the form does not act on them too.
    if (!GetIsKeyboardCaptured())
        if (ZVUIFSEMainGroup* page = GetCurrentPage())
            if (page->UpdateKeyboard() != 0) return 0;
    return UIForm::UpdateKeyboard();
}

long ZVUIFScenarioEditor::UpdateTranslatedKey(const char* text, short count)
{
    if (mInputBlocked) return 0;
    if (!GetIsKeyboardCaptured())
        if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->UpdateTranslatedKey(text, count);
    return UIForm::UpdateTranslatedKey(text, count);
}

long ZVUIFScenarioEditor::UpdateMouse()
{
    if (mInputBlocked) return 0;
    if (!GetIsMouseCaptured())
        if (ZVUIFSEMainGroup* page = GetCurrentPage()) page->UpdateMouse(GetMouseLocation());
    const long result = UIForm::UpdateMouse();
    bool both = false;
    // When set, this hook takes the place of reading the two buttons from the input device.
    if (sBothMouseButtonsHeld != nullptr) {
        both = sBothMouseButtonsHeld();
    } else {
        const UIMouseInput left(UIMouseInput::kLeftButton), right(UIMouseInput::kRightButton);
        both = left->GetValue() != 0 && right->GetValue() != 0;
    }
    if (both) {
        // Both captures end before the camera takes over, so a control being dragged or typed into
        // does not go on receiving input while the view turns.
        if (UIControl* keyboard = GetKeyboardCaptured()) keyboard->ReleaseCapturedKeyboard();
        if (UIControl* mouse = GetMouseCaptured()) mouse->ReleaseCapturedMouse();
        ReleasePointer();
        // The event lives on the stack and is run directly, once for each update while both
        // buttons are down.
        ZVUIEMouseLookCamera look;
        look.ProcessEvent(this, nullptr);
        mMouseLook = true;
    } else if (mMouseLook) {
        // Runs once after the buttons are let go and has the controls drawn again.
        mMouseLook = false;
        SetAllControlsDirty(true);
    }
    return result;
}

// ---- selection ---------------------------------------------------------------------

void ZVUIFScenarioEditor::AddSelectedUnit(RTSUnit* unit)
{
    if (unit == nullptr) return;
    // A unit is listed at most once, so each entry stands for exactly one reference.
    if (std::find(mSelectedUnits.begin(), mSelectedUnits.end(), unit) != mSelectedUnits.end()) return;
    unit->Reference();
    mSelectedUnits.push_back(unit);
}

void ZVUIFScenarioEditor::RemoveSelectedUnit(RTSUnit* unit)
{
    const auto it = std::find(mSelectedUnits.begin(), mSelectedUnits.end(), unit);
    // A unit that is not in the list is left alone; releasing it would give back a reference the
    // selection does not hold.
    if (it == mSelectedUnits.end()) return;
    mSelectedUnits.erase(it);
    // A unit the world has let go of goes back to its pool with the last
    // reference (a unit's release, never a plain delete).
    unit->ReleaseReference();
}

void ZVUIFScenarioEditor::RemoveFirstSelectedUnit()
{
    // The front pointer is passed by value, so erasing its entry inside the call does not affect
    // it.
    if (!mSelectedUnits.empty()) RemoveSelectedUnit(mSelectedUnits.front());
}

void ZVUIFScenarioEditor::ZVClearSelectedUnits()
{
    // One release for each entry matches the one reference AddSelectedUnit took.
    for (RTSUnit* unit : mSelectedUnits) unit->ReleaseReference();
    mSelectedUnits.clear();
    mSelectedCarrierCount = 0;
    // The unit panel's portrait holds the unit it shows: it goes with the
    // selection.
    if (auto* units = dynamic_cast<ZVSEUnit*>(GetUnitPage())) units->ForgetShownUnit();
}

// ---- messages ------------------------------------------------------------------------

void ZVUIFScenarioEditor::RegisterMessageHandlers(ZVUserInterface& ui)
{
    // Looks the editor up when the message runs instead of capturing the form, as a message may
    // still be waiting after the form is gone. Parameter 1 is the group and parameter 2 the row,
    // as Check posts them.
    ui.RegisterHandler(kzvuiSelectEditorPage, [](ZVUserInterface& self, const ZVUIMessage& message) {
        ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
        if (editor == nullptr) return;
        UIManager* manager = self.GetUIManager();
        // The interface lock is taken before the world lock and released after it. Code that needs
        // both must keep this order, or two threads could each wait for the other.
        if (manager != nullptr) manager->LockUIForCopyData();
        TSReadWriteLock* lock = gWorld.GetLock();
        if (lock != nullptr) lock->WriteLock();
        editor->SwitchPage(static_cast<uint32_t>(message.mParameter1), static_cast<uint32_t>(message.mParameter2));
        if (lock != nullptr) lock->WriteUnlock();
        if (manager != nullptr) manager->UnlockUIForCopyData();
    });
    // The worker's follow-ups: leave for the front end, test a scenario
    // from its test file, test a saved game from the world as it is.
    ui.RegisterHandler(kzvuiLeaveScenarioEditor, [](ZVUserInterface& self, const ZVUIMessage&) {
        ZVWorld::SetScenarioEditorMode(false);
        if (gUIManager != nullptr) gUIManager->mInEditor = false;
        // The next game's units count their sight again (the editor's world
        // goes with the editor).
        ZVWorld::SetSightSwitch(true);
        // The next game loads as a game again.
        self.mInEditor = false;
        if (ZVGetScenarioEditorServices().leaveToFrontEnd)
            ZVGetScenarioEditorServices().leaveToFrontEnd();
        else
            self.LeaveGame(kFrontEndForm);
    });
    ui.RegisterHandler(kzvuiSaveAndTestScenario, [](ZVUserInterface&, const ZVUIMessage&) {
        if (ZVGetScenarioEditorServices().startTestPlay) ZVGetScenarioEditorServices().startTestPlay(ZVSETestFilePath());
    });
    ui.RegisterHandler(kzvuiEditorFileJob, [](ZVUserInterface&, const ZVUIMessage& message) {
        // The parameter carries the job as a pointer together with one reference, which this
        // handler drops at the end.
        auto* job = reinterpret_cast<ZVSEAUnlockedJob*>(message.mParameter1);
        if (job == nullptr) return;
        // The job runs first, then the rendering it held back resumes; the job is released last
        // because both calls still need it.
        job->RunUnlocked();
        job->ResumeAllHeldRendering();
        job->Dereference();
    });
    ui.RegisterHandler(kzvuiTestScenario, [](ZVUserInterface&, const ZVUIMessage&) {
        if (ZVGetScenarioEditorServices().startTestPlay) ZVGetScenarioEditorServices().startTestPlay(UWideString());
    });
}

bool ZVUIFScenarioEditor::GetBrushArea(float area[4]) const
{
    // There is no area unless the editor is on, the highlight is visible, a world page is current
    // and the world is shown.
    if (!gInScenarioEditor || !mAreaHighlightVisible || !IsWorldRow(mCurrentPage) || mWorldHidden) return false;
    const float x1 = mAreaHighlight.GetLeft(), x2 = mAreaHighlight.GetRight();
    const float y1 = mAreaHighlight.GetBottom(), y2 = mAreaHighlight.GetTop();
    // An infinite or undefined edge would survive the ordering below, so it is turned away here
    // and the caller's array stays untouched.
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) return false;
    // Written as smallest x, smallest y, largest x, largest y, whichever way round the highlight
    // lies: left 12, right 8, bottom 18 and top 22 give 8, 18, 12, 22.
    area[0] = std::min(x1, x2);
    area[1] = std::min(y1, y2);
    area[2] = std::max(x1, x2);
    area[3] = std::max(y1, y2);
    return true;
}

ZVUIFScenarioEditor* ZVGetScenarioEditor()
{
    // Null when there is no manager, no editor form, or a form of another type in its place, so
    // callers must test the result.
    return gUIManager != nullptr ? dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm) : nullptr;
}
