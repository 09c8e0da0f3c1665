/*
 * Builds the page's controls and carries values between them and gWorld. The constructor makes the
 * header labels, rows, tabs, technology section, settings panel and diplomacy grid, and the
 * destructor takes them down again. Activate and Refresh lead to Reload, which reads the world
 * into the controls; Deactivate and ApplyChanges lead to Apply, which writes them back. mTab and
 * mPlayerCount decide what is visible, so they must be set before ShowRows and ShowHeaders run.
 */
#include "halvenmoor/editor/ZVSEPlayerScreen.h"

#include <algorithm>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/editor/ZVSEPlayerRow.h"
#include "halvenmoor/editor/ZVSEPlayerTech.h"
#include "halvenmoor/editor/ZVSESettingsPanel.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Tabs 0 to 2 share the rows' group and differ in which of its controls are displayed; tabs 3 and
// 4 have a group each, switched as a whole by ShowTab.
constexpr uint32_t kRowsGroup = 4, kTechGroup = 5, kSettingsGroup = 8;

std::vector<UWideString>& NoLines()
{
    static std::vector<UWideString> none;
    return none;
}

// A group the form does not know is skipped without notice.
void SetGroup(UIForm* form, uint32_t group, bool enabled)
{
    if (UIEntityGroup* g = form->GetEntityGroup(group)) {
        if (enabled)
            g->Enable();
        else
            g->Disable();
    }
}

} // namespace

long ZVSEAChangeWorldPlayerCount::Execute()
{
    // The limit is applied when the action runs, so GetCount still gives the number asked for. A
    // count of 1 becomes 3 slots, which is player 0 and two players; 40 becomes 17.
    gWorld.mScenarioPlayerCount = std::clamp<uint32_t>(mCount, 3, kzvSEMaxPlayers + 1);
    return 0;
}

// ---- the controls ------------------------------------------------------------------

ZVSEUIBDiplomacy::ZVSEUIBDiplomacy(unsigned long id, const GE2DPoint& at, UIForm* form, unsigned long index,
                                   const Pictures* pictures)
    : UIButton(id, nullptr, nullptr, nullptr,
               GERectangle(static_cast<long>(at.GetX()), static_cast<long>(at.GetY()),
                           static_cast<long>(at.GetX()) + 22, static_cast<long>(at.GetY()) + 22),
               form, index, 0, 0, 0, false),
      mPictures(pictures)
{
    // Going through SetState, rather than relying on mState's initial value, also gives a new cell
    // its help text and pictures.
    SetState(1);
}

// Any state but 0 becomes 1, so mState can index the two-entry picture table. Without a table the
// cell keeps its state and help text and has no pictures set.
void ZVSEUIBDiplomacy::SetState(uint32_t state)
{
    mState = state == 0 ? 0 : 1;
    SetHelpString(ZVScreenText(mState == 0 ? 8600 : 8601));
    if (mPictures != nullptr) {
        const StatePictures& shown = (*mPictures)[mState];
        SetNormalBitmap(shown.mNormal);
        // There is no picture of its own for focus, so a focused cell looks like a normal one.
        SetFocusedBitmap(shown.mNormal);
        SetPressedBitmap(shown.mPressed);
    }
    SetDirty(true);
}

void ZVSEUIBDiplomacy::ButtonUp()
{
    // The new state is set before the base class handles the click, so anything it triggers reads
    // the new value. The form's help string is updated as well, because SetState has just replaced
    // the cell's text.
    SetState(mState == 0 ? 1 : 0);
    if (mForm != nullptr) mForm->UpdateHelpString();
    UIButton::ButtonUp();
}

ZVSECBMaxPlayer::ZVSECBMaxPlayer(ZVSEPlayerScreen* page, const GERectangle& rectangle, UIForm* form,
                                 unsigned long index)
    : UIComboBox(kzvSEPPlayerCount, 1, NoLines(), page != nullptr ? page->GetTextStyle() : nullptr, rectangle, 400,
                 form, index, 0, 0, 0, 0),
      mPage(page)
{
    // The page's text style draws the box's line (a box made without one
    // shows no number); the chosen line of its list is blue.
    SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
    const UWideString players = ZVScreenText(20518);
    for (uint32_t n = 2; n <= kzvSEMaxPlayers; ++n) {
        UWideString line;
        sprintf(line, "%u %s", n, static_cast<const char*>(players));
        AppendLine(line);
    }
}

void ZVSECBMaxPlayer::ChangeSelection()
{
    unsigned long line = 0;
    if (mPage != nullptr && !mPage->GetReloading() && GetCurrentSelection(line) == 0)
        mPage->SetPlayerCount(static_cast<uint32_t>(line) + 2);
    UIComboBox::ChangeSelection();
}

ZVSETab::ZVSETab(ZVSEPlayerScreen* page, unsigned long id, uint32_t tab, const GERectangle& rectangle, UIForm* form,
                 unsigned long index, bool checked)
    : UIRadioButton(id, rectangle, form, index, 0, 0, true, checked, false, 0), mPage(page), mTab(tab)
{
}

// The page switches its groups before the button takes its checked state, so ShowTab works from
// the tab number passed to it and must not ask the buttons which one is checked.
void ZVSETab::Check()
{
    if (mPage != nullptr) mPage->ShowTab(mTab);
    UIRadioButton::Check();
}

// ---- the page ----------------------------------------------------------------------

template <class T>
T* ZVSEPlayerScreen::Own(T* control, uint32_t group)
{
    mForm->AddControl(control, group);
    mControls.emplace_back(control, group);
    return control;
}

// Numbers the pairs row by row without gaps. Pairs from row i onward number (16 - i) * (17 - i) /
// 2, and taking that from 120 gives the row's first index: row 1 starts at 0, row 2 at 120 - 105 =
// 15, and pair (2, 4) is 15 + 1 = 16. The last pair, (15, 16), is 119. The 16 and 17 stand for
// kzvSEMaxPlayers and one more, so they must change with it. Equal, reversed or out-of-range
// players give -1.
int32_t ZVSEPlayerScreen::PairIndex(uint32_t i, uint32_t j)
{
    if (i < 1 || j <= i || j > kzvSEMaxPlayers) return -1;
    const int32_t first = int32_t(kzvSEPairCount) - int32_t((16 - i) * (17 - i) / 2);
    return first + int32_t(j - i - 1);
}

ZVSEUIBDiplomacy* ZVSEPlayerScreen::GetCell(uint32_t i, uint32_t j) const
{
    const int32_t index = PairIndex(i, j);
    return index >= 0 ? mCells[size_t(index)] : nullptr;
}

// Player 0 gives null although row 0 exists, since that row is the template and not a player.
UIEditBox* ZVSEPlayerScreen::GetNameBox(uint32_t player) const
{
    return player >= 1 && player <= kzvSEMaxPlayers && mRows[player] ? mRows[player]->GetNameBox() : nullptr;
}

ZVSEPSSetPlayers::ZVSEPSSetPlayers(ZVSEPlayerScreen* page, const GERectangle& rectangle, UIForm* form,
                                   unsigned long index)
    : UIButton(kzvSEPSetPlayers, nullptr, nullptr, nullptr, rectangle, form, index, 0, 0, 0, false), mPage(page)
{
}

void ZVSEPSSetPlayers::ButtonUp()
{
    if (mPage != nullptr) mPage->CopyFirstRowToPlayers();
    UIButton::ButtonUp();
}

namespace {

// The header labels of the rows: id, text, left, top, width and the views
// (bit v for view v) that show them.
struct HeaderRow {
    unsigned long id;
    long text, left, top, width;
    uint8_t views;
};
// Views is a bit mask: 7 is binary 111 and shows the label on tabs 0, 1 and 2, while 4 shows it on
// tab 2 alone. The constructor fills mHeaders in this order, and ShowHeaders pairs the two by
// index, so neither may be reordered alone.
constexpr HeaderRow kHeaders[] = {
    {302, 30252, 325, 25, 289, 1},  {347, 20512, 5, 25, 124, 7},   {303, 30116, 325, 50, 54, 1},
    {304, 30117, 380, 50, 54, 1},   {305, 30118, 435, 50, 54, 1},  {306, 30119, 490, 50, 54, 1},
    {307, 30120, 545, 50, 54, 0},   {315, 20515, 325, 50, 174, 2}, {363, 20548, 505, 50, 174, 2},
    {318, 20524, 145, 50, 174, 2},  {319, 20523, 145, 50, 174, 1}, {369, 20556, 158, 50, 74, 4},
    {370, 20557, 208, 25, 74, 4},   {371, 20558, 258, 50, 74, 4},  {372, 20559, 308, 25, 74, 4},
    {373, 20560, 358, 50, 74, 4},   {374, 20561, 408, 25, 74, 4},  {375, 20562, 458, 50, 74, 4},
    {376, 20563, 508, 25, 74, 4},   {377, 20564, 570, 50, 174, 4}, {323, 20517, 5, 74, 99, 7},
};

// The tabs: id, text and the tab they show.
struct TabRow {
    unsigned long id;
    long text;
    uint32_t tab;
};
// The entry's position is its index in mTabs. The players' tab has to stay first, because the
// constructor checks entry 0 and Activate returns to it.
constexpr TabRow kTabs[] = {
    {kzvSEPTabPlayers, 20519, 0},
    {kzvSEPTabCivilizations, 20520, 1},
    {kzvSEPTabBehaviour, 20565, 2},
    {kzvSEPTabTechnologies, 20521, 3},
    {kzvSEPTabSettings, 20546, 4},
};

} // namespace

ZVSEPlayerScreen::ZVSEPlayerScreen(const ZVSEPageContext& context) : ZVUIFSEMainGroup(context.mForm, context.mGroup)
{
    // A reference into the caller's counter: each control made here advances it, so the caller
    // goes on from the next free index.
    unsigned long& counter = *context.mControlCounter;
    UIForm* form = mForm;
    for (const HeaderRow& h : kHeaders) {
        auto* label = Own(new UITextLabel(context.mFont, h.id, GERectangle(h.left, h.top, h.left + h.width, h.top + 15),
                                          form, 0, counter++, 0, 0, 0),
                          kRowsGroup);
        label->SetAlignment(2);
        label->SetBgOpacity(0.4f);
        label->SetText(ZVScreenText(h.text));
        mHeaders.emplace_back(h.id, label);
    }
    mCountBox = Own(new ZVSECBMaxPlayer(this, GERectangle(5L, 47L, 129L, 66L), form, counter++), kRowsGroup);
    Own(new ZVSEPSSetPlayers(this, GERectangle(5L, 92L, 104L, 115L), form, counter++), kRowsGroup)
        ->SetText(ZVScreenText(20522), GetTextStyle());
    // The rows' controls take ids from 500 on; the name boxes keep 400 + player.
    unsigned long rowId = 500;
    for (uint32_t p = 0; p <= kzvSEMaxPlayers; ++p) {
        // The template row stands apart at 74; player 1 starts at 130 and each later player 26
        // lower, which puts player 16 at 520.
        const long top = p == 0 ? 74 : 130 + 26 * static_cast<long>(p - 1);
        mRows[p] = std::make_unique<ZVSEPSPlayerRow>(this, rowId, counter, top, context.mFont, p, p == 0, kRowsGroup);
    }
    // The tabs are one radio set of their own, in every group of the page.
    long left = 0;
    for (size_t t = 0; t < mTabs.size(); ++t) {
        mTabs[t] = Own(new ZVSETab(this, kTabs[t].id, kTabs[t].tab, GERectangle(left, 0L, left + 148, 23L), form,
                                   counter++, t == 0),
                       kRowsGroup);
        // Own has put the tab in the rows' group already. It joins the other two groups as well,
        // so that the tabs stay reachable when the rows' group is disabled.
        form->AddControl(mTabs[t], kTechGroup);
        form->AddControl(mTabs[t], kSettingsGroup);
        mTabs[t]->SetText(ZVScreenText(kTabs[t].text), GetTextStyle());
        left += 150;
    }
    mTech = std::make_unique<ZVSEPSTechSection>(this, counter, context.mFont, kTechGroup);
    mSettings = std::make_unique<ZVSEPSSettingsPanel>(this, counter, context.mFont, kSettingsGroup);
    // The grid's labels take the ids before the cells': the numbers over
    // the columns 2 to 16, then for rows 1 to 15 a number and a name (the
    // number until a refresh reads the player's name).
    unsigned long gridId = kzvSEPFirstCell - 3 * (kzvSEMaxPlayers - 1);
    const auto gridLabel = [&](long left, long top, long right, uint32_t number, unsigned long alignment) {
        auto* label = Own(new UITextLabel(context.mFont, gridId++, GERectangle(left, top, right, top + 22), form, 0,
                                          counter++, 0, 0, 0),
                          kSettingsGroup);
        label->SetAlignment(alignment);
        label->SetBgOpacity(0.4f);
        label->SetText(static_cast<long>(number));
        return label;
    };
    for (uint32_t j = 2; j <= kzvSEMaxPlayers; ++j) {
        // The same formula places the cells below, so a number stands over its column: 187 for
        // player 2, 212 for player 3. The pitch of 25 leaves a gap of 3 between items 22 wide.
        const long left = 25 * static_cast<long>(j - 1) + 162;
        mGridColumns[j] = gridLabel(left, 100, left + 22, j, 2);
    }
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i) {
        const long top = 25 * static_cast<long>(i - 1) + 125;
        mGridRowNumbers[i] = gridLabel(137, top, 159, i, 2);
        mGridRowNames[i] = gridLabel(7, top, 131, i, 1);
    }
    unsigned long cellId = kzvSEPFirstCell;
    // The cells' pictures, 23 x 23 from the editor's button texture: a
    // state's cell, then pressed beside it.
    for (uint16_t state = 0; state < 2; ++state) {
        // State 0 takes the cells at x 0 and 23, state 1 those at 46 and 69. The table must be
        // filled before the cells are made, because each cell's constructor reads it through
        // SetState.
        const auto x0 = static_cast<uint16_t>(46 * state);
        mDiplomacyPictures[state].mNormal = context.mForm->Cell(x0, 230, 23);
        mDiplomacyPictures[state].mPressed = context.mForm->Cell(static_cast<uint16_t>(x0 + 23), 230, 23);
    }
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i)
        for (uint32_t j = i + 1; j <= kzvSEMaxPlayers; ++j) {
            const GE2DPoint at(static_cast<float>(25 * (j - 1) + 162), static_cast<float>(25 * (i - 1) + 125));
            // The loops run in PairIndex order, so a cell's id is 1245 plus its pair index: (1, 2)
            // has 1245 and (2, 3) has 1260.
            mCells[size_t(PairIndex(i, j))] =
                Own(new ZVSEUIBDiplomacy(cellId++, at, form, counter++, &mDiplomacyPictures), kSettingsGroup);
        }
    // Both calls go through controls without a null check, so they come after all of them have
    // been made.
    ShowRows();
    ShowHeaders();
}

// The tabs leave their two extra groups first, since mControls records just the rows' group for
// them and the last loop deletes them. Then the parts that hold controls of their own go, and
// after them the page's controls, newest first.
ZVSEPlayerScreen::~ZVSEPlayerScreen()
{
    for (ZVSETab* tab : mTabs)
        if (tab != nullptr) {
            mForm->RemoveControl(tab, kTechGroup);
            mForm->RemoveControl(tab, kSettingsGroup);
        }
    mSettings.reset();
    mTech.reset();
    for (auto& row : mRows) row.reset();
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mForm->RemoveControl(it->first, it->second);
        delete it->first;
    }
}

void ZVSEPlayerScreen::ShowHeaders()
{
    const bool rows = mTab <= 2;
    // The shift is done before the mask. On tabs 3 and 4 the first test already settles the matter
    // and each label is hidden.
    for (size_t h = 0; h < mHeaders.size(); ++h)
        mHeaders[h].second->SetDisplayMode(rows && (kHeaders[h].views >> mTab & 1u) != 0 ? 1 : 0);
}

// Sets display modes from mPlayerCount and mTab. The grid follows the count on every tab, while
// its group decides whether it is seen at all. With 4 players it shows columns 2 to 4, rows 1 to 3
// and the six cells among them.
void ZVSEPlayerScreen::ShowRows()
{
    // The template row shows with the players; the rows above the count hide.
    for (uint32_t p = 0; p <= kzvSEMaxPlayers; ++p) {
        if (p <= mPlayerCount && mTab <= 2)
            mRows[p]->Show(mTab, p);
        else
            mRows[p]->HideAll();
    }
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i)
        for (uint32_t j = i + 1; j <= kzvSEMaxPlayers; ++j) GetCell(i, j)->SetDisplayMode(j <= mPlayerCount ? 1 : 0);
    // A column for every player but the first, a row for every player but
    // the last.
    for (uint32_t j = 2; j <= kzvSEMaxPlayers; ++j) mGridColumns[j]->SetDisplayMode(j <= mPlayerCount ? 1 : 0);
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i) {
        mGridRowNumbers[i]->SetDisplayMode(i < mPlayerCount ? 1 : 0);
        mGridRowNames[i]->SetDisplayMode(i < mPlayerCount ? 1 : 0);
    }
}

// The page changes at once and the world later, when the queued action runs, so until then
// mPlayerCount and the world's count may differ. The action gets n + 1 because the world counts
// player 0 too.
void ZVSEPlayerScreen::SetPlayerCount(uint32_t n)
{
    n = std::clamp<uint32_t>(n, 2, kzvSEMaxPlayers);
    mPlayerCount = n;
    ShowRows();
    FillPlayerBox(n, true);
    mSettings->SetPlayerCount(n);
    auto* change = new ZVSEAChangeWorldPlayerCount(n + 1);
    ZVActionQueue::Add(change);
    change->Dereference();
}

void ZVSEPlayerScreen::FillPlayerBox(uint32_t n, bool notify)
{
    // The editor's player box lists the players; its choice stays within them.
    if (UIComboBox* players = mForm->GetPlayerComboBox()) {
        unsigned long chosen = 0;
        if (players->GetCurrentSelection(chosen) != 0) chosen = 0;
        if (chosen >= n) chosen = n - 1;
        players->DeleteAllEntries();
        const UWideString first = ZVScreenText(20552), other = ZVScreenText(20523);
        for (uint32_t i = 1; i <= n; ++i) {
            UWideString line;
            if (i == 1 && first.GetLength() != 0)
                line = first;
            else if (other.GetLength() != 0)
                sprintf(line, "%s %u", static_cast<const char*>(other), i);
            else
                sprintf(line, "%u", i); // a list takes no empty line
            players->AppendLine(line);
        }
        // Without notice, the box's own event is off while it selects.
        UIEvent* event = notify ? nullptr : players->GetTriggerEvent(kzvTriggerSelectionChanged);
        if (event != nullptr) {
            // Our own reference keeps the event alive while the box does not hold it; it is
            // dropped once the box has the event back.
            event->Reference();
            players->SetTriggerEvent(kzvTriggerSelectionChanged, nullptr);
        }
        players->SetCurrentSelection(chosen);
        if (event != nullptr) {
            players->SetTriggerEvent(kzvTriggerSelectionChanged, event);
            event->Dereference();
        }
    }
}

void ZVSEPlayerScreen::ShowTab(uint32_t tab)
{
    // An unknown tab leaves the page as it is. mTab is set before anything else because ShowRows
    // and ShowHeaders read it.
    if (tab > 4) return;
    mTab = tab;
    SetGroup(mForm, kRowsGroup, tab <= 2);
    SetGroup(mForm, kTechGroup, tab == 3);
    SetGroup(mForm, kSettingsGroup, tab == 4);
    // The editor's player box picks the player of the technology lists.
    if (UIComboBox* players = mForm->GetPlayerComboBox()) {
        if (tab == 3) players->SetLocation(GE2DPoint(5.0f, 74.0f));
        players->SetDisplayMode(tab == 3 ? 1 : 0);
    }
    ShowRows();
    ShowHeaders();
    if (tab == 3) {
        // The civilisations offered depend on the start epoch in the player's row, which may have
        // been edited on another tab, so both lists are filled anew each time this tab opens.
        mTech->RefreshCivilizationCombo();
        mTech->RefreshTechLists();
    }
}

// Reads the epoch from the row's control, not from the world, so an edit counts before it is
// applied. A player outside 1 to 16 gives the first epoch.
int32_t ZVSEPlayerScreen::GetSelectedPlayerStartEpoch() const
{
    const uint32_t p = mTech->GetSelectedPlayer();
    return p >= 1 && p <= kzvSEMaxPlayers ? mRows[p]->GetStartEpoch() : kzvSEFirstEpoch;
}

void ZVSEPlayerScreen::MarkPlayerForRebuild(uint32_t player, uint8_t epochChanged)
{
    if (player > kzvSEMaxPlayers) return;
    mPendingRebuild[player][0] = 1;
    // The epoch flag can be raised but not lowered: a mark with 1 followed by one with 0 leaves 1,
    // so a technology move does not cancel an earlier epoch change.
    if (mPendingRebuild[player][1] == 0) mPendingRebuild[player][1] = epochChanged != 0 ? 1 : 0;
}

bool ZVSEPlayerScreen::IsMarkedForRebuild(uint32_t player, uint8_t* epochChanged) const
{
    if (player > kzvSEMaxPlayers) return false;
    // The flag is written even when the player is not marked; for a player above 16 it is left
    // untouched.
    if (epochChanged != nullptr) *epochChanged = mPendingRebuild[player][1];
    return mPendingRebuild[player][0] != 0;
}

void ZVSEPlayerScreen::CopyFirstRowToPlayers()
{
    // Goes by the players present in the world, not by mPlayerCount, so a hidden row whose player
    // still exists is overwritten too.
    for (uint32_t p = 1; p <= kzvSEMaxPlayers; ++p)
        if (gWorld.GetPlayer(p) != nullptr) mRows[p]->CopyFrom(*mRows[0]);
}

void ZVSEPlayerScreen::SelectPlayerCivilization(uint32_t player)
{
    if (player >= 1 && player <= kzvSEMaxPlayers) mRows[player]->SelectPlayerCivilization(player);
}

void ZVSEPlayerScreen::Reload()
{
    // A count read from a file is kept within what the page can show, and
    // the world takes the count shown: what the page shows is what is saved
    // (an older file of one player shows two rows and so saves two).
    const uint32_t slots = std::clamp<uint32_t>(gWorld.mScenarioPlayerCount, 3, kzvSEMaxPlayers + 1);
    // From here on mPlayerCount leaves out player 0: 17 slots are 16 players.
    mPlayerCount = slots - 1;
    if (slots != gWorld.mScenarioPlayerCount) {
        auto* change = new ZVSEAChangeWorldPlayerCount(slots);
        ZVActionQueue::Add(change);
        change->Dereference();
    }
    ShowRows();
    // Showing the count read is no change of it.
    mReloading = true;
    if (mCountBox != nullptr) mCountBox->SetCurrentSelection(mPlayerCount - 2);
    mReloading = false;
    FillPlayerBox(mPlayerCount, false);
    mSettings->SetPlayerCount(mPlayerCount);
    for (uint32_t p = 0; p <= kzvSEMaxPlayers; ++p) {
        // Each name box is emptied first, so a slot without a player does not keep the name shown
        // before the reload.
        if (p >= 1) GetNameBox(p)->SetText(UWideString());
        if (p == 0 || gWorld.GetPlayer(p) != nullptr) mRows[p]->Refresh(p);
    }
    // The grid's rows are named by the players (by their numbers where a
    // slot is empty or a name is).
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i) {
        const RTSPlayer* player = gWorld.GetPlayer(i);
        if (player != nullptr && player->GetName().GetLength() != 0)
            mGridRowNames[i]->SetText(player->GetName());
        else
            mGridRowNames[i]->SetText(static_cast<long>(i));
    }
    // The rows' views depend on the players read (a human has no behaviour).
    ShowRows();
    // These follow the rows' refresh because the civilisation box takes its start epoch from the
    // selected player's row.
    mSettings->Refresh();
    mTech->BuildCategoryLists();
    mTech->RefreshCivilizationCombo();
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i)
        for (uint32_t j = i + 1; j <= kzvSEMaxPlayers; ++j) {
            // Stance 0 has to hold in both directions for the pair to show as allied. A one-sided
            // alliance shows as 1, and Apply then writes 1 both ways.
            const auto* a = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(i));
            const auto* b = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(j));
            // Empty slots show as enemies and are never read.
            const bool allied = a != nullptr && b != nullptr && a->GetStance(b->GetPlayerNumber()) == 0 &&
                                b->GetStance(a->GetPlayerNumber()) == 0;
            GetCell(i, j)->SetState(allied ? 0 : 1);
        }
}

void ZVSEPlayerScreen::Apply()
{
    // The epochs go in for players within the count, while the rows further down are applied for
    // each slot with a world player, even above the count.
    for (uint32_t p = 1; p <= mPlayerCount; ++p) mRows[p]->ApplyEpochs(p);
    // The difficulty first: a computer player's difficulty sets its
    // parameters again, and the rows' behaviour is the author's over them.
    mSettings->Apply();
    for (uint32_t p = 1; p <= kzvSEMaxPlayers; ++p)
        if (gWorld.GetPlayer(p) != nullptr) mRows[p]->Apply(p);
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i)
        for (uint32_t j = i + 1; j <= kzvSEMaxPlayers; ++j) {
            if (gWorld.GetPlayer(i) == nullptr || gWorld.GetPlayer(j) == nullptr) continue;
            const int32_t stance = static_cast<int32_t>(GetCell(i, j)->GetState());
            // A cell holds one value for the pair, so it is written in both directions to keep the
            // stances equal.
            gWorld.SetDiplomaticStance(i, j, stance);
            gWorld.SetDiplomaticStance(j, i, stance);
        }
    // The marks stay: every later Apply rebuilds those players again.
    for (uint32_t p = 0; p <= kzvSEMaxPlayers; ++p) {
        // A slot that is empty, or holds another kind of player, gives null and is passed over, as
        // is a player without a tree.
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p));
        if (player == nullptr || mPendingRebuild[p][0] == 0 || player->GetTechTree() == nullptr) continue;
        // The rebuild sets a computer player's parameters up anew: the
        // scenario's (the author's edits among them) are kept.
        ZVComputerPlayer* computer = player->GetComputerPlayer();
        std::unique_ptr<ZVCPParameters> kept;
        if (computer != nullptr) kept = std::make_unique<ZVCPParameters>(computer->GetParameters());
        player->RebuildTechTree(mPendingRebuild[p][1]);
        // The copy goes back only if the player still has the same computer player object after
        // the rebuild; a replaced one keeps the parameters it was set up with.
        if (computer != nullptr && player->GetComputerPlayer() == computer) computer->GetParameters() = *kept;
    }
    if (mColorChanged) {
        // One refresh serves any number of changed colours, and clearing the flag keeps later
        // calls from repeating it.
        mColorChanged = false;
        gWorld.RefreshForEditor();
    }
}

void ZVSEPlayerScreen::Activate()
{
    ZVUIFSEMainGroup::Activate();
    if (UIComboBox* players = mForm->GetPlayerComboBox()) {
        // The box's place and display mode must be saved before ShowTab moves or hides it, because
        // Deactivate puts these values back.
        mPlayerBoxPlace = players->GetRectangle();
        mPlayerBoxShown = players->GetDisplayMode();
    }
    mTab = 0;
    if (mTabs[0] != nullptr && !mTabs[0]->GetIsChecked()) mTabs[0]->Check();
    // Needed even after the Check above, which is skipped when the first tab is already checked.
    ShowTab(0);
    Reload();
}

void ZVSEPlayerScreen::Refresh()
{
    ZVUIFSEMainGroup::Refresh();
    Reload();
}

void ZVSEPlayerScreen::RestoreEntry()
{
    ZVUIFSEMainGroup::RestoreEntry();
    // Another player picked in the editor's player box.
    if (mTab == 3) {
        mTech->RefreshTechLists();
        mTech->RefreshCivilizationCombo();
    }
}

void ZVSEPlayerScreen::Update()
{
    ZVUIFSEMainGroup::Update();
    for (auto& row : mRows) row->Update();
    mSettings->Update();
    // The section's update repeats held move buttons and refills the lists, which matters just
    // while its tab is open.
    if (mTab == 3) mTech->Update();
}

void ZVSEPlayerScreen::Deactivate()
{
    ZVUIFSEMainGroup::Deactivate();
    SetGroup(mForm, kTechGroup, false);
    SetGroup(mForm, kSettingsGroup, false);
    // The editor's player box as the page found it.
    if (UIComboBox* players = mForm->GetPlayerComboBox()) {
        players->SetLocation(mPlayerBoxPlace.GetTopLeft());
        players->SetDisplayMode(mPlayerBoxShown);
    }
    // Leaving the page writes its values back, so there is no path here that discards the edits.
    Apply();
}

void ZVSEPlayerScreen::ApplyChanges()
{
    ZVUIFSEMainGroup::ApplyChanges();
    Apply();
}

ZVUIFSEMainGroup* ZVSECreatePlayerPage(const ZVSEPageContext& context) { return new ZVSEPlayerScreen(context); }
