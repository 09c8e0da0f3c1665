/*
 * Runs the editor's unit page, where a class is chosen from a filtered list and placed, and units
 * on the map are selected, moved, turned or deleted. Changes of owner, category, sorting or filter
 * rebuild the list; a chosen line starts a placement whose preview follows the mouse, the left
 * button committing and the right one cancelling. UpdateMouse serves one mode at a time, so a
 * band, a placement or a move takes the mouse before plain clicks do. Activate installs hooks that
 * point back into the page, and Deactivate and the destructor take them out again.
 */
#include "halvenmoor/editor/ZVSEUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSELoadThread.h"
#include "halvenmoor/editor/ZVSESelectedUnitPanel.h"
#include "halvenmoor/editor/ZVSETriggersOnly.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

constexpr uint32_t kListedFlag = 8;
constexpr uint32_t kCategoryCount = 6;
// Engine key numbers.
constexpr unsigned long kKeyDelete = 211, kKeyControl = 224, kKeyShift = 225, kKeyAlt = 226, kKeyComma = 51, kKeyPeriod = 52,
                        kKeySpace = 57;
// The map view while the page is current (the page's column is left of it).
constexpr long kViewLeft = 225, kViewBottom = 438;
// The page's sheet, "textures\\scenunit": the panel behind the column (its
// texels), and each type button's cells, unchecked and checked, 35 x 25.
constexpr float kPanelLeft = 256.0f, kPanelTop = 0.0f, kPanelRight = 481.0f, kPanelBottom = 438.0f;
constexpr uint16_t kTypeCellWidth = 35, kTypeCellHeight = 25;
// A row is one category, in the order of the type buttons: u and v of the unchecked cell, then u
// and v of the checked one.
constexpr uint16_t kTypeCells[6][4] = {{0, 146, 37, 146},  {74, 146, 111, 146}, {148, 146, 185, 146},
                                       {0, 171, 37, 171},  {74, 171, 111, 171}, {148, 171, 185, 171}};

// Radians by rotation state, an eighth of a turn less at each step. State 0 is pi/4 and state 4 is
// -3pi/4; state 5 is written as pi instead of -pi, and the values fall from there to pi/2 at state
// 7.
constexpr float kFacings[8] = {0.7853982f, 0.0f, -0.7853982f, -1.5707964f, -2.3561945f, 3.1415927f, 2.3561945f,
                               1.5707964f};

// The list boxes start empty (the toolkit only reads the lines given).
std::vector<UWideString>& NoLines()
{
    static std::vector<UWideString> none;
    return none;
}

UWideString NameOf(const ZVUnitClass& c)
{
    UWideString name;
    c.GetFullName(name);
    return name;
}

// The player of the form's player combo box (line + 1); 1 without a line.
uint32_t ComboPlayer(const ZVUIFScenarioEditor* form)
{
    UIComboBox* combo = form != nullptr ? form->GetPlayerComboBox() : nullptr;
    unsigned long index = 0;
    if (combo == nullptr || combo->GetCurrentSelection(index) != 0) return 1;
    return static_cast<uint32_t>(index) + 1;
}

// Rebuilds the unit list when a choice of the page changes.
class ZVUIFSEESortUnitList : public UIEvent {
public:
    // `playerRadio`: the event of the owner radio "player", which shows the
    // player's controls whatever the other radio still says.
    explicit ZVUIFSEESortUnitList(ZVSEUnit* page, bool force, bool playerRadio = false)
        : mPage(page), mForce(force), mPlayerRadio(playerRadio)
    {
    }
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        if (mPage == nullptr) return 0;
        mPage->UpdateUnitList(mForce, false);
        mPage->ShowOwnerControls(mPlayerRadio || mPage->OwnerMode() == 1);
        return 0;
    }

private:
    ZVSEUnit* mPage;
    // Set for the filter box, whose state is not among the values that UpdateUnitList compares
    // before it returns early; without it a click on the filter alone would leave the old list
    // standing.
    bool mForce;
    bool mPlayerRadio;
};

// A click on a line starts placing its type.
class ZVSEUPlaceUnit : public UIEvent {
public:
    explicit ZVSEUPlaceUnit(ZVSEUnit* page) : mPage(page) {}
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        if (mPage != nullptr) mPage->StartPlacement();
        return 0;
    }

private:
    ZVSEUnit* mPage;
};

// The civilisation box's change.
class ZVSEUChangeCiv : public UIEvent {
public:
    explicit ZVSEUChangeCiv(ZVSEUnit* page) : mPage(page) {}
    long ProcessEvent(UIForm*, UIEntity* entity) override
    {
        auto* box = dynamic_cast<UIComboBox*>(entity);
        unsigned long line = 0;
        if (mPage != nullptr && box != nullptr && box->GetCurrentSelection(line) == 0) mPage->ChangeCivilization(line);
        return 0;
    }

private:
    ZVSEUnit* mPage;
};

// The editor places where the class may stand, whatever the player has
// explored or may build.
bool EditorTileTest(const RTSPlayer* player, const ZVUnitClass& unitClass, int32_t x, int32_t y)
{
    // The address of this function also serves as a mark: Activate and RestoreTileTest compare it
    // with the installed test to learn whether the editor's is in place.
    return ZVUUIsTilePlaceable(player, unitClass.mId, x, y, true, 1, false);
}

void SetEvent(UIControl* control, unsigned long trigger, UIEvent* event)
{
    // Hands the event over: the creator's reference is dropped once the control has been given the
    // event, so callers can pass a new object straight in and forget it.
    control->SetTriggerEvent(trigger, event);
    event->Dereference();
}

} // namespace

// ---- the unit list ---------------------------------------------------------------

ZVUIFSELBUnitList::ZVUIFSELBUnitList(unsigned long id, const GERectangle& rectangle, UIForm* form,
                                     unsigned long index, const UIStyledText* text)
    : UILBString(id, NoLines(), text, false, rectangle, form, index, 0, 0, 0)
{
}

// The prefix shows what the list is sorted by. A class with id 12, mEpoch 3 and the name Archer
// reads "Archer" in mode 0, "4: Archer" in mode 1, where epochs count from one, and "12: Archer"
// in mode 2.
UWideString ZVUIFSELBUnitList::LineText(const ZVUnitClass& c, uint32_t sortMode)
{
    UWideString name = NameOf(c);
    // A line is never empty, so the list box keeps a line for every class.
    if (name.GetLength() == 0) sprintf(name, "#%d", c.mId);
    if (sortMode == 0) return name;
    UWideString text;
    sprintf(text, "%d: ", sortMode == 2 ? c.mId : c.mEpoch + 1);
    text += name;
    return text;
}

// A strict order: epoch or id decides first in modes 1 and 2, and the name breaks ties or decides
// alone. Two classes with equal keys and names sort before neither, so AddUnitClass puts the later
// one behind the earlier.
bool ZVUIFSELBUnitList::SortsBefore(const ZVUnitClass& a, const ZVUnitClass& b, uint32_t sortMode)
{
    if (sortMode == 1 && a.mEpoch != b.mEpoch) return a.mEpoch < b.mEpoch;
    if (sortMode == 2 && a.mId != b.mId) return a.mId < b.mId;
    const UWideString na = NameOf(a), nb = NameOf(b);
    return std::strcmp(static_cast<const char*>(na), static_cast<const char*>(nb)) < 0;
}

void ZVUIFSELBUnitList::AddUnitClass(int32_t classId)
{
    const ZVUnitClass* c = ZVGetUnitClass(classId);
    if (c == nullptr) return;
    // Keeps the list sorted by insertion: the new class goes before the first one that sorts after
    // it, or at the end if there is none. The list box's lines, mClassIds and mTexts must stay
    // parallel, so the same position is used for all three.
    size_t at = mClassIds.size();
    for (size_t i = 0; i < mClassIds.size(); ++i) {
        const ZVUnitClass* other = ZVGetUnitClass(mClassIds[i]);
        if (other != nullptr && SortsBefore(*c, *other, mSortMode)) {
            at = i;
            break;
        }
    }
    const UWideString text = LineText(*c, mSortMode);
    InsertLine(text, static_cast<unsigned long>(at));
    mClassIds.insert(mClassIds.begin() + static_cast<std::ptrdiff_t>(at), classId);
    mTexts.insert(mTexts.begin() + static_cast<std::ptrdiff_t>(at), text);
    if (mChosen >= static_cast<long>(at)) ++mChosen;
}

void ZVUIFSELBUnitList::Clear()
{
    DeleteAllEntries();
    mClassIds.clear();
    mTexts.clear();
    mChosen = -1;
}

void ZVUIFSELBUnitList::ChangeSelectionIndex(unsigned long index, bool fireEvent, bool adjustScrollBar)
{
    // Recorded before the base class runs, so an event it fires already finds the new class
    // through GetChosenClass. An index past the end leaves the recorded choice alone.
    if (index < mClassIds.size()) mChosen = static_cast<long>(index);
    UILBString::ChangeSelectionIndex(index, fireEvent, adjustScrollBar);
}

int32_t ZVUIFSELBUnitList::GetChosenClass() const
{
    // Returns -1 when nothing is chosen, the value StartPlacement and UpdateUnitList test for.
    if (mChosen < 0 || static_cast<size_t>(mChosen) >= mClassIds.size()) return -1;
    return mClassIds[static_cast<size_t>(mChosen)];
}

bool ZVUIFSELBUnitList::ChooseClass(int32_t classId)
{
    for (size_t i = 0; i < mClassIds.size(); ++i)
        if (mClassIds[i] == classId) {
            // Fires no event, since choosing a class while the list is rebuilt must not start a
            // placement as a click would.
            ChangeSelectionIndex(static_cast<unsigned long>(i), false, true);
            return true;
        }
    return false;
}

// ---- the type buttons and the facing button --------------------------------------

ZVUIFSEBUnitType::ZVUIFSEBUnitType(ZVSEUnit* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                                   unsigned long index, bool checked)
    : UIRadioButton(id, rectangle, form, index, 0, 0, true, checked, false, 0), mPage(page)
{
}

void ZVUIFSEBUnitType::Check()
{
    // The category is stored first because UpdateUnitList, called below, and Passes both read it.
    // Button ids run upward from kzvSEUFirstType, so the third button gives category 2.
    gSEUnitCategory = static_cast<uint32_t>(GetId() - kzvSEUFirstType);
    UIRadioButton::Check();
    if (mPage != nullptr) mPage->UpdateUnitList(false, false);
}

ZVUIFSEBRotation::ZVUIFSEBRotation(ZVSEUnit* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                                   unsigned long index)
    : UIButton(id, nullptr, nullptr, nullptr, rectangle, form, index, 0, 0, 0, false), mPage(page)
{
}

float ZVUIFSEBRotation::FacingOfState(uint32_t state) { return kFacings[state % 8]; }

float ZVUIFSEBRotation::GetFacing() const { return FacingOfState(mState); }

long ZVUIFSEBRotation::MouseLButtonDown()
{
    // A press only notes the direction; the turn is made by Apply at the release. The right button
    // and the comma and period keys follow the same pattern with their own direction.
    mStep = 1;
    return UIButton::MouseLButtonDown();
}

void ZVUIFSEBRotation::ButtonUp()
{
    UIButton::ButtonUp();
    Apply();
}

long ZVUIFSEBRotation::MouseRButtonDown()
{
    mStep = -1;
    return 0;
}

long ZVUIFSEBRotation::MouseRButtonUp()
{
    Apply();
    return 0;
}

void ZVUIFSEBRotation::ReadKeys()
{
    if (UIControlKey(kKeyComma)->JustPressed()) mStep = -1;
    if (UIControlKey(kKeyPeriod)->JustPressed()) mStep = 1;
    // The release of either key applies the direction noted at the last press, whichever of the
    // two keys that was.
    if (UIControlKey(kKeyComma)->JustUnpressed() || UIControlKey(kKeyPeriod)->JustUnpressed()) Apply();
}

void ZVUIFSEBRotation::Step(int32_t step)
{
    mStep = step;
    Apply();
}

void ZVUIFSEBRotation::Apply()
{
    // Zero means that no press was noted, so a release without one turns nothing. Apply sets it
    // back to zero, which makes one press worth one turn.
    if (mStep == 0) return;
    // The added 8 keeps the sum from going negative before the remainder is taken: state 0 with
    // step -1 gives 7, and state 7 with step 1 gives 0.
    mState = static_cast<uint32_t>((static_cast<int32_t>(mState) + mStep + 8) % 8);
    mStep = 0;
    SetDirty(true);
    if (mPage == nullptr) return;
    if (mPage->GetPlacing())
        mPage->StartPlacement(); // the preview again, at the new facing
    else
        ZVSEARotateUnits::RotateTo(GetFacing());
}

// ---- the page ----------------------------------------------------------------------

template <class T>
T* ZVSEUnit::Own(T* control)
{
    // The control enters the form's group and the page's own list; the destructor walks that list
    // backwards to remove and delete what was made here.
    mForm->AddControl(control, mGroup);
    mControls.push_back(control);
    return control;
}

ZVSEUnit::ZVSEUnit(const ZVSEPageContext& context) : ZVUIFSEMainGroup(context.mForm, context.mGroup)
{
    // A reference to the caller's counter, passed on to the selected unit panel at the end. Each
    // control takes the next index, so the order in which controls are created fixes their
    // indexes, and moving a block moves the indexes with it.
    unsigned long& counter = *context.mControlCounter;
    UIForm* form = mForm;
    mLabel = Own(new UITextLabel(context.mFont, kzvSEUPageLabel, GERectangle(145L, 30L, 224L, 45L), form, 0,
                                 counter++, 0, 0, 0));
    mLabel->SetText(ZVScreenText(20541));
    // Each radio set is a run of neighbouring controls.
    mOwnerWorld = Own(new UIRadioButton(kzvSEUOwnerWorld, GERectangle(0L, 30L, 139L, 49L), form, counter++, 0, 0,
                                        false, false, false, 0));
    mOwnerWorld->SetText(ZVScreenText(20553), GetTextStyle());
    mOwnerPlayer = Own(new UIRadioButton(kzvSEUOwnerPlayer, GERectangle(0L, 50L, 139L, 69L), form, counter++, 0, 0,
                                         false, true, false, 0));
    mOwnerPlayer->SetText(ZVScreenText(20518), GetTextStyle());
    for (UIRadioButton* owner : {mOwnerWorld, mOwnerPlayer})
        SetEvent(owner, 1001, new ZVUIFSEESortUnitList(this, false, owner == mOwnerPlayer));
    mCivilizationBox = Own(new UIComboBox(kzvSEUCivilization, 1, NoLines(), GetTextStyle(), GERectangle(0L, 72L, 139L, 91L),
                                          200, form, counter++, 0, 0, 0, 0));
    SetEvent(mCivilizationBox, 1003, new ZVSEUChangeCiv(this));
    mCivFilter = Own(new UICheckBox(kzvSEUCivFilter, GERectangle(0L, 95L, 139L, 108L), form, counter++, 0, 0, false,
                                    0));
    // Checked without an event, since the unit list that an event would rebuild is made only
    // further down.
    mCivFilter->SetCheckedWithoutEventTrigger(true);
    mCivFilter->SetText(ZVScreenText(30675), GetTextStyle());
    SetEvent(mCivFilter, 1001, new ZVUIFSEESortUnitList(this, true));
    SetEvent(mCivFilter, 1002, new ZVUIFSEESortUnitList(this, true));
    // The page's sheet: the column's panel and the type buttons' cells.
    GETexture* sheet = ZVUIFScenarioEditor::LoadSheet("textures\\scenunit");
    if (sheet != nullptr) {
        mBackground = new GEBitmap;
        mBackground->SetTexture(sheet);
    }
    static constexpr long kHelp[kCategoryCount] = {8501, 8505, 8502, 8504, 8503, 8500};
    for (uint32_t i = 0; i < kCategoryCount; ++i) {
        // Below the filter box, whose box and label are 20 pixels high.
        const long left = static_cast<long>(i) * 37, top = 115;
        auto* button = Own(new ZVUIFSEBUnitType(this, kzvSEUFirstType + i, GERectangle(left, top, left + 34, top + 24),
                                                form, counter++, i == 0));
        button->SetHelpString(ZVScreenText(kHelp[i]));
        const uint16_t* cells = kTypeCells[i];
        const auto cell = [&](uint16_t u, uint16_t v) {
            return ZVUIFScenarioEditor::SheetCell(sheet, u, v, kTypeCellWidth, kTypeCellHeight);
        };
        GEBitmap* unchecked = cell(cells[0], cells[1]);
        GEBitmap* checked = cell(cells[2], cells[3]);
        // Pictures are set only when both cells could be cut from the sheet; with one missing, the
        // button gets none.
        if (unchecked != nullptr && checked != nullptr) {
            // A press shows the checked cell at once.
            button->SetUpUncheckedBitmap(unchecked);
            button->SetDownUncheckedBitmap(checked);
            button->SetUpCheckedBitmap(checked);
            button->SetDownCheckedBitmap(checked);
        }
        for (GEBitmap* cell : {unchecked, checked})
            if (cell != nullptr) cell->Dereference();
        mTypeButtons.push_back(button);
    }
    if (sheet != nullptr) sheet->Dereference();
    // Matches the first type button, which is built checked and so has not passed through Check,
    // where the category is otherwise set.
    gSEUnitCategory = 0;
    mUnitList = Own(
        new ZVUIFSELBUnitList(kzvSEUUnitList, GERectangle(0L, 140L, 211L, 437L), form, counter++, GetTextStyle()));
    // A click on a line, or Enter, starts placing its type.
    SetEvent(mUnitList, 1008, new ZVSEUPlaceUnit(this));
    SetEvent(mUnitList, 1009, new ZVSEUPlaceUnit(this));
    static constexpr long kSortText[3] = {20536, 20537, 20538};
    for (uint32_t i = 0; i < 3; ++i) {
        const long top = 50 + static_cast<long>(i) * 20;
        // The button's place in this array is its sort mode, as SortMode returns it: name 0, then
        // 1 and 2. Sorting by name starts out checked.
        mSortButtons[i] = Own(new UIRadioButton(kzvSEUSortByName + i, GERectangle(145L, top, 224L, top + 19), form,
                                                counter++, 0, 0, false, i == 0, false, 0));
        mSortButtons[i]->SetText(ZVScreenText(kSortText[i]), GetTextStyle());
        SetEvent(mSortButtons[i], 1001, new ZVUIFSEESortUnitList(this, false));
    }
    mRotation = Own(new ZVUIFSEBRotation(this, kzvSEURotation, GERectangle(500L, 465L, 549L, 514L), form, counter++));
    // The cargo of the selection, in the lower panel, and its remove button.
    mCargoLabel = Own(new UITextLabel(context.mFont, kzvSEUCargoLabel, GERectangle(260L, 445L, 484L, 460L), form, 0,
                                      counter++, 0, 0, 0));
    mCargoLabel->SetText(ZVScreenText(20540));
    mCargoList = Own(new UILBString(kzvSEUCargoList, NoLines(), GetTextStyle(), false,
                                    GERectangle(260L, 465L, 484L, 563L), form, counter++, 0, 0, 0));
    mRemoveCargo = Own(new UIButton(kzvSEURemoveCargo, nullptr, nullptr, nullptr, GERectangle(386L, 539L, 485L, 563L),
                                    form, counter++, 0, 0, 0, false));
    mRemoveCargo->SetText(ZVScreenText(20539), GetTextStyle());
    mRemoveCargo->SetBgOpacity(0.4f);
    SetEvent(mRemoveCargo, kzvTriggerReleased, new ZVUIEFunction([this](UIForm*, UIEntity*) -> long {
                 RemoveChosenCargo();
                 return 0;
             }));
    RefreshCargoList();
    mPanel = new ZVSESelectedUnitPanel(mForm, mGroup, counter, context.mFont);
}

ZVSEUnit::~ZVSEUnit()
{
    // Comes first because ending a wall or gate adds to the ended media, which the next call then
    // gives back. The other way round, the media of a placement still running would stay acquired.
    CancelPlacement();
    ReleaseEndedMedia();
    // The function installed by Activate captures this page, so it must not outlast it.
    ZVSELoadThread::sCreatePlacementPreview = nullptr;
    RestoreTileTest();
    delete mPanel;
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        // Taken out of the form before it is deleted, so the form is not left with a pointer to a
        // dead control.
        mForm->RemoveControl(*it, mGroup);
        delete *it;
    }
    if (mBackground != nullptr) mBackground->Dereference();
}

uint32_t ZVSEUnit::SortMode() const
{
    for (uint32_t i = 0; i < 3; ++i)
        if (mSortButtons[i] != nullptr && mSortButtons[i]->GetIsChecked()) return i;
    return 3;
}

uint32_t ZVSEUnit::OwnerMode() const
{
    // The world's button is asked first, so it wins while both are checked for a moment during a
    // change. The result 2 means that neither is checked, and Passes then lists nothing.
    if (mOwnerWorld != nullptr && mOwnerWorld->GetIsChecked()) return 0;
    if (mOwnerPlayer != nullptr && mOwnerPlayer->GetIsChecked()) return 1;
    return 2;
}

// The world is player 0. In any other mode the number comes from the player box, which gives at
// least 1.
uint32_t ZVSEUnit::GetOwnerNumber() const { return OwnerMode() == 0 ? 0 : ComboPlayer(mForm); }

bool ZVSEUnit::Passes(const ZVUnitClass& c, uint32_t ownerMode, bool filter, uint32_t player) const
{
    if (!c.mClassFlags.Test(kListedFlag)) return false;
    if (ownerMode == 2) return false;
    // An optional hook: without one, ownership rules out no class. Its second argument is true
    // when the world is to own the unit.
    if (sPlaceableBy != nullptr && !sPlaceableBy(c, ownerMode == 0)) return false;
    if (ZVSEUnitCategory(c) != gSEUnitCategory) return false;
    if (filter) {
        // The class must be in the player's technology tree.
        auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player));
        ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
        if (tree == nullptr || tree->GetNode(c.mTechNodeId) == nullptr) return false;
    }
    return true;
}

void ZVSEUnit::UpdateUnitList(bool force, bool keep)
{
    const uint32_t category = gSEUnitCategory, sortMode = SortMode(), ownerMode = OwnerMode();
    // Filter and player are not compared here, so a caller that knows one of them has changed must
    // pass force. Without force, a repeated event with the same category, sorting and owner costs
    // nothing and leaves the choice alone.
    if (!force && category == mLastCategory && sortMode == mLastSortMode && ownerMode == mLastOwnerMode) return;
    const bool filter = ownerMode != 0 && mCivFilter != nullptr && mCivFilter->GetIsChecked();
    const uint32_t player = ComboPlayer(mForm);
    if (!keep || filter != mLastFilter || player != mLastPlayer || force) {
        // Read before Clear, which resets the choice to -1.
        const int32_t remembered = mUnitList->GetChosenClass();
        mLastFilter = filter;
        mLastPlayer = player;
        // Set before the classes are added, because AddUnitClass sorts and words each line by it.
        mUnitList->SetSortMode(sortMode);
        mUnitList->Clear();
        for (size_t id = 0; id < gUnitClassTable.size(); ++id) {
            const ZVUnitClass* c = gUnitClassTable[id];
            if (c != nullptr && Passes(*c, ownerMode, filter, player)) mUnitList->AddUnitClass(static_cast<int32_t>(id));
        }
        // The first line is the fallback choice; the remembered class, if it is still listed,
        // replaces it just below.
        if (!mUnitList->GetClassIds().empty()) mUnitList->ChangeSelectionIndex(0, false, true);
        // Counts as found when nothing was remembered, so filling the list for the first time
        // cancels no placement.
        bool found = remembered < 0 || mUnitList->ChooseClass(remembered);
        // Under the filter, the remembered class may be missing because the player's civilisation
        // has another class in its stead. That class is then chosen, so a change of player keeps
        // the matching unit selected.
        if (!found && remembered >= 0 && filter)
            if (auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player)))
                if (const ZVUnitClass* c = ZVGetUnitClass(remembered))
                    if (const ZVUnitClass* other = c->GetClassForCivilization(owner->GetTechTree() != nullptr ? owner->GetTechTree()->mCivilisation : 13))
                        found = mUnitList->ChooseClass(other->mId);
        // The class being placed is no longer on offer, so its preview must not stay under the
        // mouse.
        if (!found) CancelPlacement();
    }
    mLastCategory = category;
    mLastSortMode = sortMode;
    mLastOwnerMode = ownerMode;
}

void ZVSEUnit::CreatePreview(int32_t classId, uint32_t player)
{
    RTSPlayer* owner = gWorld.GetPlayer(player);
    ZVUnitClass* c = ZVGetUnitClass(classId);
    // The worker may call this after the choice was made, so player and class are looked up again
    // and nothing is shown if either is gone.
    if (owner == nullptr || c == nullptr) return;
    gWorld.GetGhosts().Create(classId, owner, GetFacing(), false);
}

void ZVSEUnit::StartPlacement()
{
    const int32_t classId = mUnitList->GetChosenClass();
    if (classId < 0) return;
    // Ends the placement before this one first: its ghosts, wall marks and media are found through
    // state that is overwritten below.
    CancelPlacement();
    const uint32_t player = GetOwnerNumber();
    const ZVUnitClass* c = ZVGetUnitClass(classId);
    if (c == nullptr || gWorld.GetPlayer(player) == nullptr) return;
    // Asked again here, since the list shows what was allowed when it was last built.
    if (sPlaceableBy != nullptr && !sPlaceableBy(*c, player == 0)) return;
    // Set before any ghost exists. The worker may make the preview later, and CancelPlacement
    // clears the ghosts only while this is set.
    mPlacing = true;
    // A wall lays lines and a gate goes into one: each has its own preview.
    if (player != 0 && (ZVSEIsWallClass(*c, player) || ZVSEIsGateClass(*c))) {
        BeginWallOrGate(*c, player);
        return;
    }
    // Without a worker thread, or while no preview function is installed, the preview is made at
    // once on this thread.
    ZVSELoadThread* worker = mForm->GetWorkerThread();
    if (worker != nullptr && ZVSELoadThread::sCreatePlacementPreview) {
        // The worker loads the class's media, then makes the preview.
        worker->PostLoadUnitClass(classId, player);
    } else {
        CreatePreview(classId, player);
    }
}

void ZVSEUnit::BeginWallOrGate(const ZVUnitClass& c, uint32_t player)
{
    // Set here as well, because LiftGate comes in without going through StartPlacement.
    mPlacing = true;
    mWallMode = !ZVSEIsGateClass(c);
    mGateMode = !mWallMode;
    mWallStarted = mGateLifted = false;
    mPlacedClass = c.mId;
    mPlacedPlayer = player;
    // No tile has this position, so the next tile under the mouse counts as new and its preview is
    // drawn.
    mShownX = mShownY = -99;
    mGateLine = 0;
    // Paired with the entry that EndWallAndGate makes for ReleaseEndedMedia: one acquisition here,
    // one release there.
    if (auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player))) owner->AcquireUnitClassMedia(c.mId);
    if (mGateMode) {
        // The player's walls show where a gate fits.
        mGateWallClass = ZVSEGateWallClass(c, player);
        if (mGateWallClass >= 0)
            if (const RTSPlayer* owner = gWorld.GetPlayer(player)) ZVUCGate::MarkGateSites(*owner, mGateWallClass);
    }
}

bool ZVSEUnit::LiftGate(const ZVSEUnitRef& part)
{
    const auto* unit = dynamic_cast<const ZVUnit*>(ZVSEFindUnit(part));
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    // The world's own units are never placed as walls or gates.
    if (c == nullptr || !ZVSEIsGateClass(*c) || part.mPlayer == 0 || gWorld.GetPlayer(part.mPlayer) == nullptr)
        return false;
    // Must precede BeginWallOrGate, which overwrites the player and classes needed to clear an
    // earlier gate's marks. If the queue then refuses, the earlier placement is over all the same,
    // and the false result lets UpdateMouse begin a move instead.
    CancelPlacement();
    if (!ZVSEALiftGate::Queue(part)) return false;
    BeginWallOrGate(*c, part.mPlayer);
    // Set after BeginWallOrGate, which clears it. UpdateGateMouse then ignores the rest of the
    // double click.
    mGateLifted = true;
    return true;
}

void ZVSEUnit::CancelPlacement()
{
    // The ghosts are cleared only if a placement is running, so this test has to come before
    // mPlacing is reset. A move in progress is cancelled further down, so callers need not know
    // which mode the page is in.
    if (mPlacing) gWorld.GetGhosts().Clear();
    EndWallAndGate();
    mPlacing = false;
    mMove.CancelMove();
}

void ZVSEUnit::EndWallAndGate()
{
    // Ordinary placements set neither mode, so nothing is noted for them and a second call does
    // nothing.
    if (!mWallMode && !mGateMode) return;
    if (mGateMode && mGateWallClass >= 0)
        if (const RTSPlayer* owner = gWorld.GetPlayer(mPlacedPlayer)) ZVUCGate::ResetWallLines(*owner, mGateWallClass);
    // The media is only put on a list here and given back by ReleaseEndedMedia. The player's
    // address is kept beside the number so that the release can tell whether the number still
    // means the same object.
    if (const RTSPlayer* owner = gWorld.GetPlayer(mPlacedPlayer); owner != nullptr && mPlacedClass >= 0)
        mEndedMedia.push_back({mPlacedPlayer, owner, mPlacedClass});
    mWallMode = mGateMode = mWallStarted = mGateLifted = false;
    mPlacedClass = mGateWallClass = -1;
    mGateLine = 0;
}

void ZVSEUnit::ReleaseEndedMedia()
{
    std::vector<EndedMedia> ended;
    // Emptied before the first release, so an entry is handled once even if the list is used again
    // meanwhile.
    ended.swap(mEndedMedia);
    for (const EndedMedia& media : ended)
        if (auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(media.player)); owner != nullptr && owner == media.owner)
            owner->ReleaseUnitClassMedia(media.classId);
}

bool ZVSEUnit::TileUnder(const GE2DPoint& point, int32_t& x, int32_t& y) const
{
    GE3DPoint ground;
    const ZVUIWorldView& view = ZVGetWorldView();
    if (!view.pickGround || !view.pickGround(point, ground)) return false;
    // Tiles are centred on whole coordinates: 4.4 gives tile 4 and 4.6 gives 5. The floor matters
    // below zero, where -0.7 becomes -1 and is refused, while a bare cast would turn it into tile
    // 0.
    x = static_cast<int32_t>(std::floor(ground.GetX() + 0.5f));
    y = static_cast<int32_t>(std::floor(ground.GetY() + 0.5f));
    // The map the units stand on (the world's).
    const ZVMap* map = ZVGetUnitServices().mMap;
    // The signs are tested before the casts to unsigned, which would turn -1 into a huge index.
    return map != nullptr && x >= 0 && y >= 0 &&
           map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr;
}

void ZVSEUnit::ShowWallOrGate(const GE2DPoint& point)
{
    int32_t x = 0, y = 0;
    // The preview is rebuilt only when the mouse reaches another tile. Code that needs it drawn
    // again on the same tile sets the shown position back to -99.
    if (!TileUnder(point, x, y) || (x == mShownX && y == mShownY)) return;
    mShownX = x;
    mShownY = y;
    if (mWallMode) {
        // From the line's start (before it is set, the tile itself).
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        ZVSEShowWallLine(mWallStarted ? mWallStartX : fx, mWallStarted ? mWallStartY : fy, fx, fy, mPlacedClass,
                         mPlacedPlayer);
        return;
    }
    // Kept for UpdateGateMouse, which places the gate by this tile and line. A line of 0 means
    // that no gate fits here, so the preview goes and a press places nothing.
    mGateX = x;
    mGateY = y;
    mGateLine = ZVSEGateLineAt(x, y, mPlacedPlayer);
    if (mGateLine != 0)
        ZVSEShowGate(mPlacedClass, mPlacedPlayer, x, y, mGateLine);
    else
        gWorld.GetGhosts().Clear();
}

void ZVSEUnit::UpdateWallMouse(const GE2DPoint& point)
{
    const UIMouseInput left(UIMouseInput::kLeftButton), right(UIMouseInput::kRightButton);
    int32_t x = 0, y = 0;
    const bool onMap = TileUnder(point, x, y);
    // Looked at before the left button, so a cancel wins over a press in the same round, and it
    // works off the map too.
    if (right->JustUnpressed()) {
        CancelPlacement();
        return;
    }
    // A press off the map starts no line, and the release that follows then queues nothing.
    if (left->JustPressed() && onMap) {
        mWallStarted = true;
        mWallStartX = static_cast<float>(x);
        mWallStartY = static_cast<float>(y);
        // Forces a fresh preview from the new start, even when the press is on the tile already
        // shown.
        mShownX = mShownY = -99;
    }
    ShowWallOrGate(point);
    // The release ends the line where the mouse is (on the map; else at
    // the last tile the preview showed, or the start).
    if (left->JustUnpressed() && mWallStarted) {
        const bool shown = mShownX >= 0 && mShownY >= 0;
        const float endX = onMap ? static_cast<float>(x) : shown ? static_cast<float>(mShownX) : mWallStartX;
        const float endY = onMap ? static_cast<float>(y) : shown ? static_cast<float>(mShownY) : mWallStartY;
        ZVSEAPlaceWall::Queue(mWallStartX, mWallStartY, endX, endY, mPlacedPlayer, mPlacedClass);
        // Only this line is over: wall mode stays on, and the next press starts another line of
        // the same class.
        mWallStarted = false;
        mShownX = mShownY = -99;
        gWorld.GetGhosts().Clear();
    }
}

void ZVSEUnit::UpdateGateMouse(const GE2DPoint& point)
{
    const UIMouseInput left(UIMouseInput::kLeftButton), right(UIMouseInput::kRightButton);
    if (right->JustUnpressed()) {
        CancelPlacement();
        return;
    }
    ShowWallOrGate(point);
    // Presses are ignored until a round in which the button is up and reports no press or release.
    // By then the double click is over, and the next press may place the gate.
    if (mGateLifted) {
        // The double press that lifted the gate places nothing.
        if (left->GetValue() == 0 && !left->JustPressed() && !left->JustDoublePressed() && !left->JustUnpressed())
            mGateLifted = false;
        return;
    }
    if (!left->JustPressed() || mGateLine == 0) return;
    // The action takes the gate's technology node instead of its class id, or -1 when the class
    // can no longer be found.
    ZVSEAPlaceGate::Queue(mGateX, mGateY, mPlacedPlayer, ZVGetUnitClass(mPlacedClass) != nullptr
                                                             ? ZVGetUnitClass(mPlacedClass)->mTechNodeId
                                                             : -1,
                          mGateLine);
    // The walls change: the next gate's site is looked for again.
    mShownX = mShownY = -99;
    mGateLine = 0;
    gWorld.GetGhosts().Clear();
}

ZVSEUnitRef ZVSEUnit::PickUnit(const GE2DPoint& point)
{
    // An installed hook replaces the picker altogether.
    if (sPickUnit != nullptr) return sPickUnit(point);
    // Id 0 stands for no unit, which is how UpdateMouse reads the result.
    ZVSEUnitRef none{0, 0};
    if (gUnitPicker == nullptr) return none;
    static const ZVUPCPSMouseOver scheme;
    // Forced: the picker's cached pick is of whatever point it was last
    // refreshed at (up to 200 ms of frames ago), not necessarily this one.
    ZVUnit* unit = gUnitPicker->GetPickedUnit(point, false, false, scheme, true);
    if (unit == nullptr) return none;
    // The unit's reference by player and id is taken before the pick is released; the pointer is
    // not used after that.
    const ZVSEUnitRef ref = ZVSERefOf(*unit);
    gUnitPicker->ReleasePick(unit);
    return ref;
}

void ZVSEUnit::OnPlayerChanged()
{
    UpdateUnitList(true, true);
    // The list update has already ended the placement if the new player has no such class. One
    // that still runs is started again so that its preview belongs to the new player.
    if (mPlacing) StartPlacement();
    FillCivilizationCombo();
}

void ZVSEUnit::FillCivilizationCombo()
{
    mCivilizationIds.clear();
    if (mCivilizationBox == nullptr) return;
    mCivilizationBox->DeleteAllEntries();
    auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(ComboPlayer(mForm)));
    const ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
    if (tree == nullptr) return;
    // A set, so ids come out once each and in rising order. mCivilizationIds is filled in step
    // with the box, which lets ChangeCivilization turn a line number straight into an id.
    std::set<int32_t> ids;
    ZVCollectCivilizationIds(tree->mCurrentEpoch, ids, false);
    unsigned long current = 0;
    for (int32_t id : ids) {
        // The name of the first choice that stands for the civilisation.
        UWideString name;
        for (size_t i = 0; i < ZVTessalineCivilizationTable::GetCount() && name.GetLength() == 0; ++i) {
            ZVCivilizationChoice choice;
            if (ZVTessalineCivilizationTable::GetByIndex(i, choice) && choice.mCivilization == id)
                name = ZVScreenText(choice.mNameStringId);
        }
        if (name.GetLength() == 0) sprintf(name, "%d", id);
        // Taken before the id is added, so it is the number of the line about to be appended.
        if (id == tree->mCivilisation) current = static_cast<unsigned long>(mCivilizationIds.size());
        mCivilizationIds.push_back(id);
        mCivilizationBox->AppendLine(name);
    }
    // Showing the player's own civilisation is no change of it.
    UIEvent* change = mCivilizationBox->GetTriggerEvent(1003);
    // The extra reference keeps the event alive while the box does not hold it, and is given back
    // once the box has it again.
    if (change != nullptr) change->Reference();
    mCivilizationBox->SetTriggerEvent(1003, nullptr);
    if (!mCivilizationIds.empty()) mCivilizationBox->SetCurrentSelection(current);
    mCivilizationBox->SetTriggerEvent(1003, change);
    if (change != nullptr) change->Dereference();
}

bool ZVSEUnit::ChangeCivilization(unsigned long line)
{
    // The world as owner has no player whose civilisation could be changed, so nothing is queued
    // for it.
    if (line >= mCivilizationIds.size() || OwnerMode() == 0) return false;
    auto* change = new ZVSEAChangeCiv(ComboPlayer(mForm), mCivilizationIds[line]);
    ZVActionQueue::Add(change);
    change->Dereference();
    return true;
}

float ZVSEUnit::GetFacing() const { return mRotation != nullptr ? mRotation->GetFacing() : kFacings[0]; }

bool ZVSEUnit::CommitPlacement(const ZVSEUnitRef& container)
{
    // A commit leaves the placement running, so further presses put down more of the same class
    // until it is cancelled.
    if (!mPlacing) return false;
    return ZVSEAPlaceUnit::CommitGhosts(gWorld.GetGhosts(), GetOwnerNumber(), container);
}

void ZVSEUnit::Update()
{
    MovePreview(mForm->GetMouseLocation());
    ShowSelection();
    RefreshCargoList();
}

void ZVSEUnit::RefreshCargoList()
{
    if (mCargoList == nullptr) return;
    struct Line {
        std::string name;
        ZVSEUnitRef unit;
    };
    std::vector<Line> lines;
    bool carrier = false;
    for (RTSUnit* unit : mForm->GetSelectedUnits()) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        const ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (full == nullptr) continue;
        // A carrier with room shows the cargo controls even while it is empty; one that holds
        // units shows them whatever its capacity says.
        if (full->GetClass() != nullptr && full->GetClass()->mGarrisonCapacity > 0) carrier = true;
        for (const ZVComplexUnit* held : full->mCargo) {
            if (held == nullptr || held->GetClass() == nullptr) continue;
            lines.push_back({std::string(static_cast<const char*>(NameOf(*held->GetClass()))), ZVSERefOf(*held)});
            carrier = true;
        }
    }
    // Stable, so units of the same name keep the order in which their carriers hold them.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.name < b.name; });
    std::vector<ZVSEUnitRef> cargo;
    for (const Line& line : lines) cargo.push_back(line.unit);
    // Update calls this again and again, so the display mode is set only when the answer changes.
    if (carrier != mCargoShown) {
        mCargoShown = carrier;
        for (UIControl* control : {static_cast<UIControl*>(mCargoLabel), static_cast<UIControl*>(mCargoList),
                                   static_cast<UIControl*>(mRemoveCargo)})
            if (control != nullptr) control->SetDisplayMode(carrier ? 1 : 0);
    }
    // Compares unit references, not names. An unchanged cargo leaves the box alone, along with the
    // line the user has chosen in it.
    if (cargo == mCargo) return;
    // The chosen line stays chosen (the last one when the list got shorter).
    unsigned long chosen = 0;
    const bool hadChoice = mCargoList->GetCurrentSelection(chosen) == 0;
    mCargo = std::move(cargo);
    mCargoList->DeleteAllEntries();
    for (const Line& line : lines) mCargoList->AppendLine(UWideString(line.name.c_str()));
    if (!mCargo.empty())
        mCargoList->ChangeSelectionIndex(std::min<unsigned long>(hadChoice ? chosen : 0, mCargo.size() - 1), false,
                                         true);
}

bool ZVSEUnit::RemoveChosenCargo()
{
    unsigned long line = 0;
    // Line and cargo index agree because RefreshCargoList fills both from the same sorted lines;
    // the range is tested before the unit is looked up.
    if (mCargoList == nullptr || mCargoList->GetCurrentSelection(line) != 0 || line >= mCargo.size()) return false;
    return ZVSEADeleteUnit::QueueForUnit(mCargo[line]);
}

void ZVSEUnit::ShowSelection()
{
    const auto& selected = mForm->GetSelectedUnits();
    // The panel shows a unit only when it is the whole selection; with none or several selected it
    // is given null.
    if (mPanel != nullptr) mPanel->Show(selected.size() == 1 ? selected.front() : nullptr);
}

void ZVSEUnit::ForgetShownUnit()
{
    if (mPanel != nullptr) mPanel->Forget();
}

namespace {

bool GroundAt(const GE2DPoint& point, GE3DPoint& ground)
{
    const ZVUIWorldView& view = ZVGetWorldView();
    return view.pickGround && view.pickGround(point, ground);
}

} // namespace

void ZVSEUnit::MovePreview(const GE2DPoint& point)
{
    GE3DPoint ground;
    // With no ground under the pointer, the preview stays where it last was.
    if (!GroundAt(point, ground)) return;
    if (mPlacing && (mWallMode || mGateMode)) {
        ShowWallOrGate(point);
        return;
    }
    if (mPlacing) gWorld.GetGhosts().UpdateAll(ground.GetX(), ground.GetY());
    if (mMove.GetMoving()) mMove.Follow(ground.GetX(), ground.GetY());
}

std::vector<uint32_t> ZVSEUnit::UnitsInRectangle(const GERectangle& rectangle)
{
    if (sUnitsInRectangle != nullptr) return sUnitsInRectangle(rectangle);
    std::vector<uint32_t> ids;
    if (gUnitPicker != nullptr) gUnitPicker->GetUnitsInRectangle(rectangle, 0, ids, false);
    return ids;
}

void ZVSEUnit::SelectInBand(const GERectangle& rectangle, bool add, bool toggle)
{
    // Without either modifier the band replaces the selection, even when it holds no unit.
    if (!add && !toggle) mForm->ZVClearSelectedUnits();
    for (const uint32_t id : UnitsInRectangle(rectangle)) {
        RTSUnit* unit = gWorld.GetUnit(id);
        const auto* zv = dynamic_cast<const ZVUnit*>(unit);
        // Ids that no longer name a unit are passed over, and so are camera objects, which a
        // single click can still select.
        if (unit == nullptr || (zv != nullptr && zv->GetClass() != nullptr && zv->GetClass()->mId == kzvSECameraClass))
            continue;
        const auto& selected = mForm->GetSelectedUnits();
        const bool isSelected = std::find(selected.begin(), selected.end(), unit) != selected.end();
        // Add alone leaves selected units selected. With toggle, a band over A and B while A is
        // selected leaves only B.
        if (!isSelected)
            mForm->AddSelectedUnit(unit);
        else if (toggle)
            mForm->RemoveSelectedUnit(unit);
    }
}

long ZVSEUnit::DrawBackground(const GERectangle& area)
{
    // The column's panel first, under the page's controls: in the editor's
    // 800 x 600 frame, scaled to the form.
    UIDisplay* display = mForm->GetManager() != nullptr ? mForm->GetManager()->GetDisplay() : nullptr;
    if (display != nullptr && mBackground != nullptr && mBackground->GetTexture() != nullptr &&
        mBackgroundRect.GetRight() > mBackgroundRect.GetLeft()) {
        const GERectangle& frame = mForm->GetRectangle();
        // Edges are inclusive, hence the added and subtracted ones. A form from 0 to 1599 gives a
        // scale of 2, and a panel edge at 224 lands on (224 + 1) * 2 - 1 = 449, with no gap before
        // the map at 450.
        const float sx = (frame.GetRight() - frame.GetLeft() + 1.0f) / 800.0f;
        const float sy = (frame.GetBottom() - frame.GetTop() + 1.0f) / 600.0f;
        const GERectangle place(frame.GetLeft() + mBackgroundRect.GetLeft() * sx,
                                frame.GetTop() + mBackgroundRect.GetTop() * sy,
                                frame.GetLeft() + (mBackgroundRect.GetRight() + 1.0f) * sx - 1.0f,
                                frame.GetTop() + (mBackgroundRect.GetBottom() + 1.0f) * sy - 1.0f);
        GERectangle part;
        // The texture is stretched over the whole place while only the part inside the redrawn
        // area is painted, so a partial redraw lines up with what is already there.
        if (place.And(area, part)) {
            mBackground->ComputeStretchedCoordsAndScale(
                place, part, GERectangle(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom));
            mBackground->SetLocation(GE2DPoint(part.GetLeft(), part.GetTop()));
            mBackground->ComputeRotation();
            display->DrawBitmap(mBackground);
        }
    }
    if (!mBanding || !mBand.mActive || !mBand.mVisible) return 0;
    const size_t count = mBand.BuildLines(mBand.mDrawn);
    for (size_t i = 0; i < count; ++i) mForm->Draw(mBand.GetLine(i), false);
    return 0;
}

long ZVSEUnit::UpdateMouse(const GE2DPoint& point)
{
    // The point in the editor's 800 x 600 frame (the form may be larger).
    const GERectangle& frame = mForm->GetRectangle();
    // On a form 1600 wide the last pixel is 1599 and the factor is 0.5, so a pointer at x 500
    // counts as 250, inside a view that begins at 225. An empty frame falls back to 1.
    const float scaleX = frame.GetRight() > 0.0f ? 800.0f / (frame.GetRight() + 1.0f) : 1.0f;
    const float scaleY = frame.GetBottom() > 0.0f ? 600.0f / (frame.GetBottom() + 1.0f) : 1.0f;
    const UIMouseInput left(UIMouseInput::kLeftButton), right(UIMouseInput::kRightButton);
    if (mBanding) {
        // The band follows the pointer inside the map's part of the screen
        // and ends with the left button, wherever the pointer is then.
        const GERectangle view(static_cast<float>(kViewLeft) / scaleX, 0.0f, 800.0f / scaleX,
                               static_cast<float>(kViewBottom) / scaleY);
        // Kept so that the old outline is marked for redrawing along with the new one; otherwise
        // its lines would stay on the screen.
        const GERectangle before = mBand.mDrawn;
        const bool moved = mBand.MoveCorner(point, view);
        const float dx = mBand.mCorner.GetX() - mBand.mStart.GetX(), dy = mBand.mCorner.GetY() - mBand.mStart.GetY();
        // Once the drag has reached the threshold it stays a band, even if the pointer returns to
        // its start. A shorter drag remains the click that was handled at the press.
        if (!mBand.mActive && std::sqrt(dx * dx + dy * dy) >= kzvBandThreshold) mBand.mActive = true;
        if (mBand.mActive && moved) {
            mBand.mDrawn = mBand.Spanned();
            mBand.mVisible = true;
            for (const GERectangle& r : {before, mBand.mDrawn})
                if (UIManager* manager = mForm->GetManager()) manager->AddDirtyRectangle(r, mForm);
        }
        if (left->GetValue() == 0 || left->JustUnpressed()) {
            // Shift and Control are read at the release, so what counts is the keys held when the
            // band ends.
            if (mBand.mActive)
                SelectInBand(mBand.Spanned(), UIControlKey(kKeyShift).GetIsHeld(),
                             UIControlKey(kKeyControl).GetIsHeld());
            if (mBand.mVisible)
                if (UIManager* manager = mForm->GetManager()) manager->AddDirtyRectangle(mBand.mDrawn, mForm);
            mBanding = false;
            mBand.mActive = mBand.mVisible = false;
            // A new press in the same round is a click of its own.
            if (!left->JustPressed() && !left->JustDoublePressed()) return 0;
        } else {
            return 0;
        }
    }
    const bool inView = point.GetX() * scaleX >= static_cast<float>(kViewLeft) &&
                        point.GetY() * scaleY <= static_cast<float>(kViewBottom);
    // Presses outside the map's view belong to the page's controls. A running band was served
    // above, so it may end out here.
    if (!inView) return 0;
    // The previews follow the mouse (also where the frame's copy does not
    // run the page's update).
    if (mPlacing && mWallMode) {
        UpdateWallMouse(point);
        return 0;
    }
    if (mPlacing && mGateMode) {
        UpdateGateMouse(point);
        return 0;
    }
    if (mPlacing || mMove.GetMoving()) MovePreview(point);
    if (mPlacing) {
        if (left->JustPressed()) {
            // Over a unit that takes them, the new units go aboard.
            CommitPlacement(PickUnit(point));
        } else if (right->JustUnpressed()) {
            CancelPlacement();
        }
        // A running placement takes the whole round, so no press selects a unit or starts a band
        // until it is cancelled.
        return 0;
    }
    if (mMove.GetMoving()) {
        GE3DPoint ground;
        if (left->JustPressed() && GroundAt(point, ground))
            mMove.Drop(ground.GetX(), ground.GetY(), PickUnit(point));
        else if (right->JustUnpressed())
            mMove.CancelMove();
        return 0;
    }
    const ZVSEUnitRef picked = PickUnit(point);
    RTSUnit* unit = picked.mId != 0 ? ZVSEFindUnit(picked) : nullptr;
    if (left->JustDoublePressed()) {
        // A double click on a gate lifts it to be placed anew; on any other
        // unit it moves the selection (a copy with Alt).
        if (unit != nullptr && !LiftGate(picked)) {
            // The unit joins the selection before the move begins, because the move takes the
            // selected units along.
            mForm->AddSelectedUnit(unit);
            mMove.BeginMove(picked, UIControlKey(kKeyAlt).GetIsHeld());
        }
    } else if (left->JustPressed()) {
        // A click selects the unit under it (Shift adds or takes it away);
        // on open ground it clears the selection. With Control the press
        // only begins a band, whose units then change their selection.
        const bool shift = UIControlKey(kKeyShift).GetIsHeld();
        const auto& selected = mForm->GetSelectedUnits();
        // Worked out before the selection is cleared. It matters only with Shift held, and then
        // nothing is cleared.
        const bool isSelected = unit != nullptr && std::find(selected.begin(), selected.end(), unit) != selected.end();
        if (!UIControlKey(kKeyControl).GetIsHeld()) {
            if (!shift) mForm->ZVClearSelectedUnits();
            if (unit != nullptr && shift && isSelected)
                mForm->RemoveSelectedUnit(unit);
            else if (unit != nullptr)
                mForm->AddSelectedUnit(unit);
        }
        // Held and dragged, the press becomes a band.
        mBanding = true;
        // The press alone draws nothing: the band starts as a single point and turns visible only
        // after the drag passes the threshold.
        mBand.mStart = mBand.mCorner = ZVUIRoundPoint(point);
        mBand.mActive = mBand.mVisible = false;
        mBand.mDrawn = GERectangle(mBand.mStart, mBand.mStart);
    }
    return 0;
}

long ZVSEUnit::UpdateKeyboard()
{
    // Space places the chosen type again (the form asks only while no
    // control has the keyboard).
    if (UIControlKey(kKeySpace)->JustPressed()) StartPlacement();
    // Shift is passed on with the request; the deletion covers the selection, not the unit under
    // the mouse.
    if (UIControlKey(kKeyDelete)->JustPressed())
        ZVSEADeleteUnit::QueueForSelection(UIControlKey(kKeyShift).GetIsHeld());
    if (mRotation != nullptr) mRotation->ReadKeys();
    return 0;
}

long ZVSEUnit::UpdateTranslatedKey(const char* text, short count)
{
    if (mUnitList != nullptr) mUnitList->UpdateTranslatedKey(text, count);
    return 0;
}

void ZVSEUnit::Activate()
{
    ZVUIFSEMainGroup::Activate();
    // The column that holds the page's controls, left of the map's view.
    mBackgroundRect = GERectangle(0L, 0L, kViewLeft - 1, kViewBottom - 1);
    // What the map's view left in the column goes: the whole form again.
    mForm->RedrawWhole();
    // The map gets the area right of the column, in the 800 x 600 frame. The same left and bottom
    // limits decide in UpdateMouse whether a press is on the map.
    if (ZVGetScenarioEditorServices().setGameViewRectangle)
        ZVGetScenarioEditorServices().setGameViewRectangle(GERectangle(kViewLeft, 0L, 800L, kViewBottom));
    // Lets the worker hand a loaded class back to this page for its preview. StartPlacement uses
    // the worker only while this is set.
    ZVSELoadThread::sCreatePlacementPreview = [this](ZVUIFScenarioEditor&, int32_t classId, uint32_t player) {
        CreatePreview(classId, player);
    };
    ShowOwnerControls(OwnerMode() == 1);
    FillCivilizationCombo();
    // Forced, because players, civilisations or the category may have changed while another page
    // was in front.
    UpdateUnitList(true, false);
    // The previews test the tiles as the editor places.
    if (ZVGhostUnit::GetTileTest() != &EditorTileTest) {
        mGameTileTest = ZVGhostUnit::GetTileTest();
        ZVGhostUnit::SetTileTest(&EditorTileTest);
    }
}

void ZVSEUnit::Deactivate()
{
    ZVUIFSEMainGroup::Deactivate();
    // Gives the map the full width again, as the column goes with the page.
    if (ZVGetScenarioEditorServices().setGameViewRectangle)
        ZVGetScenarioEditorServices().setGameViewRectangle(GERectangle(0L, 0L, 800L, kViewBottom));
    mForm->ZVClearSelectedUnits();
    CancelPlacement();
    // A band cut short here is dropped without selecting anything; left set, it would take the
    // mouse when the page comes back.
    mBanding = false;
    mBand.mActive = mBand.mVisible = false;
    ZVSELoadThread::sCreatePlacementPreview = nullptr;
    RestoreTileTest();
    // The player box is the unit page's; the other pages find the
    // civilisation box and the filter as they were made.
    if (UIComboBox* players = mForm->GetPlayerComboBox()) players->SetDisplayMode(0);
    if (mCivilizationBox != nullptr) mCivilizationBox->SetDisplayMode(1);
    if (mCivFilter != nullptr) mCivFilter->SetDisplayMode(1);
}

void ZVSEUnit::ShowOwnerControls(bool player)
{
    const unsigned long shown = player ? 1 : 0;
    if (UIComboBox* players = mForm->GetPlayerComboBox()) players->SetDisplayMode(shown);
    if (mCivilizationBox != nullptr) mCivilizationBox->SetDisplayMode(shown);
    if (mCivFilter != nullptr) mCivFilter->SetDisplayMode(shown);
}

void ZVSEUnit::RestoreTileTest()
{
    // Put back only while the editor's test is still the installed one, so a test that other code
    // has set since then is kept.
    if (ZVGhostUnit::GetTileTest() == &EditorTileTest) ZVGhostUnit::SetTileTest(mGameTileTest);
    mGameTileTest = nullptr;
}

void ZVSEUnit::RestoreEntry()
{
    ZVUIFSEMainGroup::RestoreEntry();
    // Restarts a running placement and fills the list and the civilisation box again, since both
    // are built from the player's technology tree.
    OnPlayerChanged();
}

void ZVSEUnit::PrepareReload()
{
    ZVUIFSEMainGroup::PrepareReload();
    // Ghosts, wall marks and a unit being moved are tied to the present world, so none of them is
    // carried through a reload.
    CancelPlacement();
}

ZVUIFSEMainGroup* ZVSECreateUnitPage(const ZVSEPageContext& context) { return new ZVSEUnit(context); }
