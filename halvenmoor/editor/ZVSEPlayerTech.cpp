/*
 * Sorts the master tree's nodes into categories and shows the selected player's share of them in
 * two lists, available and disabled. BuildCategoryLists gathers the ids, RefreshTechLists filters
 * them by player and civilisation, and each list's Rebuild sorts them and writes the lines. A move
 * button queues an action that comes back through MoveLines, which changes the player's tree and
 * refills the lists. Update polls for a changed player, civilisation or epoch setting. Throughout,
 * a list's ids and lines must stay in the same order, since a line number is the only link to a
 * node.
 */
#include "halvenmoor/editor/ZVSEPlayerTech.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "corvane/graphics/GERhombus.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSEPlayerRow.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

const GEColor kBlue(0.0f, 0.0f, 1.0f);
constexpr int32_t kHeroCategory = 27;

std::vector<UWideString>& NoLines()
{
    static std::vector<UWideString> none;
    // Emptied on every call, so nothing left in the shared vector can reach the next control made
    // with it.
    none.clear();
    return none;
}

// Null for an empty slot and also for a player that is not a ZVPlayer.
ZVPlayer* PlayerOf(uint32_t p) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p)); }

// Also null while the section is under construction, because the page's pointer is set after the
// section's constructor has returned. Callers therefore test the result.
ZVSEPSTechSection* SectionOf(ZVSEPlayerScreen* page) { return page != nullptr ? page->GetTechSection() : nullptr; }

// An entry's name: its technology's, or its unit class's.
std::string NameOf(const ZVTechTreeNode& node, bool technologies)
{
    UWideString name;
    const ZVUnitClass* c = technologies ? nullptr : ZVGetUnitClass(node.Data().mUnitClass);
    if (c != nullptr)
        c->GetFullName(name);
    else
        name = ZVPlayerText(node.Data().mNameTextID);
    if (name.GetLength() == 0) return node.Data().mKeyName.empty() ? std::to_string(node.GetID()) : node.Data().mKeyName;
    return static_cast<const char*>(name);
}

} // namespace

// The result is the index of the category button and of the list in mNodes: 0 units, 1 buildings,
// 2 heroes, 3 nodes without a unit class. Buildings are tested first, so one with category 27
// still counts as a building.
uint32_t ZVSETechCategoryOf(int32_t unitClass)
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    if (unitClass < 0 || c == nullptr) return 3;
    if (c->IsBuilding()) return 1;
    return c->mCategory == kHeroCategory ? 2 : 0;
}

// ---- the list ------------------------------------------------------------------

ZVSEUITechListBox::ZVSEUITechListBox(ZVSEPlayerScreen* page, unsigned long id, const UIStyledText* style,
                                     const GERectangle& rectangle, UIForm* form, unsigned long index)
    : UILBString(id, NoLines(), style, true, rectangle, form, index, 3, 3, 0), mPage(page)
{
}

ZVSEUITechListBox::~ZVSEUITechListBox() = default;

// Besides the base class's work, finds the visible lines related to the selected one and prepares
// a blue mark for each. DrawPolygons draws these marks until the next call.
long ZVSEUITechListBox::CopyData()
{
    const long result = UILBString::CopyData();
    // Cleared before the early returns, so a lost selection or an emptied list leaves no old marks
    // behind.
    mRelated.clear();
    mMarks.clear();
    const unsigned long n = GetNumLines();
    if (result != 0 || n == 0 || !mHasSelection || mCurrentSelection >= mIds.size()) return result;
    // The slider's value is the first visible line; a negative one counts as 0. A list without a
    // scroll bar has all its lines in view.
    const unsigned long first =
        mScrollBar ? static_cast<unsigned long>(std::max(0L, mScrollBar->GetSlider()->GetCurrentRangeValue())) : 0;
    const unsigned long end = mScrollBar ? std::min<unsigned long>(first + mNumberLinesDisplayed, n) : n;
    ZVSEPSTechSection* section = SectionOf(mPage);
    ZVPlayer* player = section != nullptr ? PlayerOf(section->GetSelectedPlayer()) : nullptr;
    const ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const int32_t selectedId = mIds[mCurrentSelection];
    const ZVTechTreeNode* selected = tree != nullptr ? tree->GetNode(selectedId) : nullptr;
    if (selected == nullptr) return result;
    const bool available = GetId() == kzvSEPTAvailable;
    for (unsigned long i = first; i < end && i < mIds.size(); ++i) {
        if (i == mCurrentSelection) continue;
        const ZVTechTreeNode* node = tree->GetNode(mIds[i]);
        if (node == nullptr) continue;
        // The two lists look in opposite directions. In the available list a line is marked if it
        // needs the selected technology, so it shows what depends on the choice; in the disabled
        // list, if the selected technology needs it.
        const bool related = available ? node->RequiresTechnology(selectedId) : selected->RequiresTechnology(mIds[i]);
        if (!related) continue;
        mRelated.push_back(static_cast<uint32_t>(i - first));
        auto mark = std::make_unique<GERhombus>();
        const float top = mCopyTextRectangle.GetTop() + static_cast<float>((i - first) * GetLineHeight());
        mark->SetRectangle(GERectangle(mCopyTextRectangle.GetLeft(), top, mCopyTextRectangle.GetRight(),
                                       top + static_cast<float>(GetLineHeight()) - 1.0f));
        mark->SetColor(kBlue);
        mMarks.push_back(std::move(mark));
    }
    return result;
}

// Uses the marks already prepared, so drawing needs no look-up in the tree.
long ZVSEUITechListBox::DrawPolygons()
{
    long result = UILBString::DrawPolygons();
    if (mForm != nullptr)
        for (const auto& mark : mMarks) result = mForm->Draw(*mark, !GetIsNotAffectedByTransition());
    return result;
}

// Ids and lines go together; clearing one alone would let a line number point at the wrong id.
void ZVSEUITechListBox::Clear()
{
    mIds.clear();
    DeleteAllEntries();
}

long ZVSEUITechListBox::Selected() const
{
    unsigned long line = 0;
    // A selection beyond the last line counts as none, so callers can use a result of 0 or more as
    // an index.
    return GetCurrentSelection(line) == 0 && line < GetLineCount() ? static_cast<long>(line) : -1;
}

// Takes the ids collected in mIds, drops those the player's tree does not have, sorts the rest and
// writes ids and lines again in the new order. Without a player or tree the list ends up empty.
void ZVSEUITechListBox::Rebuild(const ZVPlayer* player, bool byEpoch, bool technologies)
{
    const ZVTechTree* tree = player != nullptr ? const_cast<ZVPlayer*>(player)->GetTechTree() : nullptr;
    struct Entry {
        int32_t id, epoch;
        std::string name;
    };
    std::vector<Entry> entries;
    for (int32_t id : mIds) {
        const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
        if (node == nullptr) continue;
        entries.push_back({id, ZVGetEpochOfID(id), NameOf(*node, technologies)});
    }
    // Equal keys keep the tree's order, so that a refill shows the same.
    std::stable_sort(entries.begin(), entries.end(), [byEpoch](const Entry& a, const Entry& b) {
        if (byEpoch && a.epoch != b.epoch) return a.epoch < b.epoch;
        // Compares bytes, so capitals sort before small letters. Equal names return false both
        // ways, as the sort requires.
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    DeleteAllEntries();
    mIds.clear();
    for (const Entry& e : entries) {
        mIds.push_back(e.id);
        // Epochs count from 0 inside and from 1 on screen: epoch 2 shows as "3: " before the name.
        // This prefix plays no part in the sorting.
        const std::string line = byEpoch ? std::to_string(e.epoch + 1) + ": " + e.name : e.name;
        AppendLine(UWideString(line.c_str()));
    }
}

// ---- the controls -----------------------------------------------------------------

ZVSERBUnitTypes::ZVSERBUnitTypes(ZVSEPlayerScreen* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                                 unsigned long index, bool checked)
    : UIRadioButton(id, rectangle, form, index, 0, 0, true, checked, false, 0), mPage(page)
{
}

void ZVSERBUnitTypes::Check()
{
    // The button must be checked first, because RefreshTechLists asks GetCategory, which looks for
    // the checked button.
    UIRadioButton::Check();
    if (ZVSEPSTechSection* section = SectionOf(mPage)) {
        section->RefreshTechLists();
        section->RefreshCivilizationCombo();
    }
}

ZVSEBSelect::ZVSEBSelect(ZVSEPlayerScreen* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                         unsigned long index)
    : UIButton(id, nullptr, nullptr, nullptr, rectangle, form, index, 0, 0, 0, false), mPage(page)
{
}

// A steady clock, so a change of the system time neither stalls nor speeds up the repeat. Being a
// std::function, it can be replaced by another source of milliseconds.
std::function<uint64_t()> ZVSEMoveRepeat::sClock = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
};
bool ZVSEMoveRepeat::sDelayRunning = false, ZVSEMoveRepeat::sRateRunning = false;
uint64_t ZVSEMoveRepeat::sDelayMark = 0, ZVSEMoveRepeat::sRateMark = 0;

// True at most once per poll, however many periods have passed. With a mark of 1000, a period of
// 100 and the time at 1250, the mark moves to 1200, and the next true comes at 1300 rather than
// 1350.
bool ZVSEMoveRepeat::Elapsed(bool& running, uint64_t& mark, uint64_t period)
{
    if (!running) return false;
    const uint64_t now = sClock();
    if (now < mark + period) return false;
    // Whole periods counted, none lost between polls.
    mark += (now - mark) / period * period;
    return true;
}

// Decides whether a press or a poll moves a line. The first call returns true and starts the
// delay, later calls return false until kDelay has passed, and then the rate takes over with one
// true per kRate. The state is static and so common to all buttons, and each call may change it.
bool ZVSEMoveRepeat::Step()
{
    if (sDelayRunning) {
        if (!Elapsed(sDelayRunning, sDelayMark, kDelay)) return false;
        sDelayRunning = false;
        sRateRunning = true;
        sRateMark = sClock();
        return true;
    }
    if (!sRateRunning) {
        sDelayRunning = true;
        sDelayMark = sClock();
        return true;
    }
    return Elapsed(sRateRunning, sRateMark, kRate);
}

// Ends the repeat phase alone; Reset drops a running delay as well.
void ZVSEMoveRepeat::Release() { sRateRunning = false; }

void ZVSEMoveRepeat::Reset() { sDelayRunning = sRateRunning = false; }

// The one-line buttons act on press and repeat while held; the others act once, on release.
bool ZVSEBSelect::Single() const { return GetId() == kzvSEPTDisableOne || GetId() == kzvSEPTEnableOne; }

void ZVSEBSelect::ButtonDown()
{
    // Single must be tested before Step, because Step changes the shared timing and the other
    // buttons must not use up a turn.
    if (Single() && ZVSEMoveRepeat::Step())
        if (ZVSEPSTechSection* section = SectionOf(mPage)) section->QueueMove(GetId());
    UIButton::ButtonDown();
}

// Called from the section's Update for every move button, pressed or not. The test for being down
// comes before Step, so idle buttons leave the timing alone.
void ZVSEBSelect::Held()
{
    if (Single() && GetIsButtonDown() && ZVSEMoveRepeat::Step())
        if (ZVSEPSTechSection* section = SectionOf(mPage)) section->QueueMove(GetId());
}

void ZVSEBSelect::ButtonUp()
{
    if (!Single())
        if (ZVSEPSTechSection* section = SectionOf(mPage)) section->QueueMove(GetId());
    ZVSEMoveRepeat::Release();
    UIButton::ButtonUp();
}

ZVSEPCivCombo::ZVSEPCivCombo(ZVSEPlayerScreen* page, const UIStyledText* style, const GERectangle& rectangle,
                             UIForm* form, unsigned long index)
    : UIComboBox(kzvSEPTCivilization, 1, NoLines(), style, rectangle, 400, form, index, 0, 0, 0, 0), mPage(page)
{
    SetListBoxSelectedBgColor(kBlue);
}

// Selects a line without queueing a change of civilisation; ChangeSelection checks the flag after
// its base class call.
void ZVSEPCivCombo::SelectQuietly(unsigned long line)
{
    mQuiet = true;
    SetCurrentSelection(line);
    mQuiet = false;
}

void ZVSEPCivCombo::ChangeSelection()
{
    UIComboBox::ChangeSelection();
    ZVSEPSTechSection* section = SectionOf(mPage);
    if (mQuiet || section == nullptr) return;
    unsigned long line = 0;
    if (GetCurrentSelection(line) != 0) return;
    // The list is worked out again from the row's start epoch, the same source
    // RefreshCivilizationCombo fills from, so line k of the box stands for entry k here.
    const uint32_t player = section->GetSelectedPlayer();
    // The list the box was filled with; a line beyond it names nothing.
    const std::vector<int32_t> ids = ZVSECivilizationIdsFor(mPage->GetSelectedPlayerStartEpoch());
    if (line >= ids.size()) return;
    auto* change = new ZVSEAChangeCiv(player, ids[line]);
    ZVActionQueue::Add(change);
    change->Dereference();
}

// The page is looked up when the action runs, not kept from when it was queued, since it may be
// gone by then. In that case nothing moves, mMoved stays false, and the action still returns 0.
long ZVSEATechTree::Execute()
{
    mMoved = false;
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    auto* page = editor != nullptr ? dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(5)) : nullptr;
    if (ZVSEPSTechSection* section = SectionOf(page)) mMoved = section->MoveLines(mFromAvailable, mFirst, mLast, mPlayer);
    return 0;
}

// ---- the section ------------------------------------------------------------------

template <class T>
T* ZVSEPSTechSection::Own(T* control)
{
    mPage->GetForm()->AddControl(control, mGroup);
    mControls.push_back(control);
    return control;
}

ZVSEPSTechSection::ZVSEPSTechSection(ZVSEPlayerScreen* page, unsigned long& counter, UIFont* font, uint32_t group)
    : mPage(page), mGroup(group)
{
    UIForm* form = page->GetForm();
    const UIStyledText* style = page->GetTextStyle();
    struct LabelRow {
        unsigned long id;
        long text, left, top, width;
    };
    constexpr LabelRow kLabels[] = {
        {325, 20523, 5, 50, 139}, {326, 20530, 5, 200, 139}, {327, 20528, 245, 50, 249}, {328, 20529, 545, 50, 249}};
    for (const LabelRow& l : kLabels) {
        auto* label = Own(new UITextLabel(font, l.id, GERectangle(l.left, l.top, l.left + l.width, l.top + 15), form, 0,
                                          counter++, 0, 0, 0));
        label->SetAlignment(l.id == 325 || l.id == 326 ? 1 : 2);
        label->SetBgOpacity(0.4f);
        label->SetText(ZVScreenText(l.text));
    }
    long top = 220;
    // The index k is the category number that ZVSETechCategoryOf returns, and the button texts
    // follow in the same order. The first button starts out checked.
    for (uint32_t k = 0; k < mCategories.size(); ++k) {
        mCategories[k] = Own(new ZVSERBUnitTypes(page, kzvSEPTFirstCategory + k, GERectangle(5L, top, 144L, top + 23),
                                                 form, counter++, k == 0));
        mCategories[k]->SetText(ZVScreenText(20531 + static_cast<long>(k)), style);
        top += 26;
    }
    mAvailable = Own(new ZVSEUITechListBox(page, kzvSEPTAvailable, style, GERectangle(245L, 74L, 494L, 523L), form, counter++));
    const char* kMoveTexts[] = {">", "<", ">>", "<<"};
    for (uint32_t k = 0; k < mMoves.size(); ++k) {
        const long y = 240 + 31 * static_cast<long>(k);
        // The ids run on from kzvSEPTDisableOne in the order of kMoveTexts. Single and QueueMove
        // tell the buttons apart by id, so the two orders must agree.
        mMoves[k] = Own(new ZVSEBSelect(page, kzvSEPTDisableOne + k, GERectangle(500L, y, 538L, y + 23), form, counter++));
        mMoves[k]->SetText(UWideString(kMoveTexts[k]), style);
    }
    mDisabled = Own(new ZVSEUITechListBox(page, kzvSEPTDisabled, style, GERectangle(545L, 74L, 794L, 523L), form, counter++));
    mShowEpochs = Own(new UICheckBox(kzvSEPTShowEpochs, GERectangle(5L, 370L, 153L, 388L), form, counter++, 0, 0, true, 0));
    mShowEpochs->SetText(ZVScreenText(20547), style);
    // The section's group alone shows and hides it: enabled on its tab
    // only, it shows every control made here.
    mCivilization = Own(new ZVSEPCivCombo(page, style, GERectangle(5L, 96L, 143L, 114L), form, counter++));
}

// Reaches the form through the page, so the page has to destroy the section while its form is
// still there.
ZVSEPSTechSection::~ZVSEPSTechSection()
{
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mPage->GetForm()->RemoveControl(*it, mGroup);
        delete *it;
    }
}

UIButton* ZVSEPSTechSection::GetMoveButton(unsigned long id) const
{
    for (ZVSEBSelect* b : mMoves)
        if (b != nullptr && b->GetId() == id) return b;
    return nullptr;
}

uint32_t ZVSEPSTechSection::GetSelectedPlayer() const
{
    UIComboBox* combo = mPage->GetForm()->GetPlayerComboBox();
    unsigned long line = 0;
    if (combo == nullptr || combo->GetCurrentSelection(line) != 0) return 1;
    return static_cast<uint32_t>(line) + 1;
}

uint32_t ZVSEPSTechSection::GetCategory() const
{
    for (uint32_t k = 0; k < mCategories.size(); ++k)
        if (mCategories[k]->GetIsChecked()) return k;
    return 3;
}

// Splits the master tree once for all players. What a player's civilisation may have is left to
// RefreshTechLists, so a change of player does not need this step again.
void ZVSEPSTechSection::BuildCategoryLists()
{
    for (auto& list : mNodes) list.clear();
    const ZVTechTree* master = ZVGetTechTreeTemplate();
    if (master != nullptr) {
        std::vector<int32_t> ids;
        master->GetAllNodes(ids);
        for (int32_t id : ids) {
            const ZVTechTreeNode* node = master->GetNode(id);
            // A node without data cannot be placed in a category, so it is left out before Data()
            // is used.
            if (node == nullptr || node->mData == nullptr) continue;
            mNodes[ZVSETechCategoryOf(node->Data().mUnitClass)].push_back(id);
        }
    }
    RefreshTechLists();
}

void ZVSEPSTechSection::RefreshTechLists()
{
    const uint32_t p = GetSelectedPlayer();
    ZVPlayer* player = PlayerOf(p);
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    mAvailable->Clear();
    mDisabled->Clear();
    // Noted even when there is no tree, with -1 as civilisation; otherwise Update would see a
    // difference and refill on every call.
    mFilledPlayer = p;
    mFilledCivilization = tree != nullptr ? tree->mCivilisation : -1;
    if (tree == nullptr) return;
    // The ids come from the master tree but are looked up in the player's own, whose
    // mScenEditorObsoleted flag picks the list. Until Rebuild runs below, they are in tree order.
    for (int32_t id : mNodes[GetCategory()]) {
        const ZVTechTreeNode* node = tree->GetNode(id);
        // Only what the player's civilisation may have.
        if (node == nullptr || node->mData == nullptr || !node->IsOpenToCivilisation(tree->mCivilisation)) continue;
        (node->mScenEditorObsoleted != 0 ? mDisabled : mAvailable)->AddTechnology(id);
    }
    const bool technologies = GetCategory() == 3;
    mAvailable->Rebuild(player, mShowEpochs->GetIsChecked(), technologies);
    mDisabled->Rebuild(player, mShowEpochs->GetIsChecked(), technologies);
    mShownEpochs = mShowEpochs->GetIsChecked();
}

void ZVSEPSTechSection::RefreshCivilizationCombo()
{
    // The selected civilisation comes from the player's tree, or is 0 without one, while the start
    // epoch that limits the choice comes from the row.
    const uint32_t p = GetSelectedPlayer();
    ZVPlayer* player = PlayerOf(p);
    const ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    // The names as the rows' boxes list them, the player's own selected
    // without a change queued.
    ZVSEFillCivilizationCombo(mCivilization, mPage->GetSelectedPlayerStartEpoch(),
                              tree != nullptr ? tree->mCivilisation : 0, false);
}

// Turns a button into a range of lines. A single move takes the selected line twice, a full move
// takes 0 to n - 1: twelve lines give 0 and 11. Without a selection, or with an empty list,
// nothing is queued.
void ZVSEPSTechSection::QueueMove(unsigned long button)
{
    const bool fromAvailable = button == kzvSEPTDisableOne || button == kzvSEPTDisableAll;
    const ZVSEUITechListBox* list = fromAvailable ? mAvailable : mDisabled;
    uint32_t first = 0, last = 0;
    if (button == kzvSEPTDisableOne || button == kzvSEPTEnableOne) {
        const long line = list->Selected();
        if (line < 0) return;
        first = last = static_cast<uint32_t>(line);
    } else {
        const unsigned long n = list->GetLineCount();
        if (n == 0) return;
        last = static_cast<uint32_t>(n - 1);
    }
    auto* move = new ZVSEATechTree(first, last, GetSelectedPlayer(), fromAvailable);
    ZVActionQueue::Add(move);
    move->Dereference();
}

bool ZVSEPSTechSection::MoveLines(bool fromAvailable, uint32_t first, uint32_t last, uint32_t p)
{
    ZVSEUITechListBox* list = fromAvailable ? mAvailable : mDisabled;
    ZVPlayer* player = PlayerOf(p);
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    // The range is the list's as it is now, and the list is this player's.
    if (tree == nullptr || p != mFilledPlayer || first > last || last >= list->GetIds().size()) return false;
    // The last line is part of the range, hence the + 1: first and last both 3 copy one id.
    const std::vector<int32_t> moved(list->GetIds().begin() + first, list->GetIds().begin() + last + 1);
    bool early = false;
    for (int32_t id : moved) {
        ZVTechTreeNode* node = tree->GetNode(id);
        if (node == nullptr) continue;
        node->SetScenEditorObsoleted(fromAvailable, true);
        // Nodes of the current epoch or earlier call for a rebuild of the tree, which Apply
        // carries out. Later nodes just have their flag changed. The 0 passed to the mark does not
        // withdraw an epoch rebuild asked for before.
        if (ZVGetEpochOfID(id) <= tree->mCurrentEpoch) early = true;
    }
    if (early) mPage->MarkPlayerForRebuild(p, 0);
    // Fills both lists from the changed flags, which is what makes the moved lines appear on the
    // other side.
    RefreshTechLists();
    return true;
}

void ZVSEPSTechSection::Update()
{
    // The held buttons come first. Their moves are queued, so the lists checked below are not
    // altered by this loop directly.
    for (ZVSEBSelect* button : mMoves) button->Held();
    const uint32_t p = GetSelectedPlayer();
    ZVPlayer* player = PlayerOf(p);
    const ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const int32_t civilization = tree != nullptr ? tree->mCivilisation : -1;
    // A civilisation picked in the box reaches the tree through a queued action, so the change is
    // noticed here by comparing with what the lists were filled for.
    if (p != mFilledPlayer || civilization != mFilledCivilization) {
        RefreshTechLists();
        RefreshCivilizationCombo();
    } else if (mShowEpochs->GetIsChecked() != mShownEpochs) {
        const bool technologies = GetCategory() == 3;
        // Only order and text change with the epoch setting, so the ids in the lists are sorted
        // again without filtering the tree anew.
        mAvailable->Rebuild(player, mShowEpochs->GetIsChecked(), technologies);
        mDisabled->Rebuild(player, mShowEpochs->GetIsChecked(), technologies);
        mShownEpochs = mShowEpochs->GetIsChecked();
    }
}
