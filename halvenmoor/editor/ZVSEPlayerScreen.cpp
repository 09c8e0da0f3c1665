#include "halvenmoor/editor/ZVSEPlayerScreen.h"

#include <algorithm>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kRowsGroup = 4, kSettingsGroup = 8;
constexpr unsigned long kNameLength = 32;

std::vector<UWideString>& NoLines()
{
    static std::vector<UWideString> none;
    return none;
}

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
    SetState(1);
}

void ZVSEUIBDiplomacy::SetState(uint32_t state)
{
    mState = state == 0 ? 0 : 1;
    SetHelpString(ZVScreenText(mState == 0 ? 8600 : 8601));
    if (mPictures != nullptr) {
        const StatePictures& shown = (*mPictures)[mState];
        SetNormalBitmap(shown.mNormal);
        SetFocusedBitmap(shown.mNormal);
        SetPressedBitmap(shown.mPressed);
    }
    SetDirty(true);
}

void ZVSEUIBDiplomacy::ButtonUp()
{
    SetState(mState == 0 ? 1 : 0);
    if (mForm != nullptr) mForm->UpdateHelpString();
    UIButton::ButtonUp();
}

ZVSECBMaxPlayer::ZVSECBMaxPlayer(ZVSEPlayerScreen* page, const GERectangle& rectangle, UIForm* form,
                                 unsigned long index)
    : UIComboBox(kzvSEPPlayerCount, 1, NoLines(), nullptr, rectangle, 400, form,
                 index, 0, 0, 0, 0),
      mPage(page)
{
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

ZVSEPlayerScreen::ZVSEPlayerScreen(const ZVSEPageContext& context) : ZVUIFSEMainGroup(context.mForm, context.mGroup)
{
    unsigned long& counter = *context.mControlCounter;
    UIForm* form = mForm;
    // The two tabs are one radio set of their own: the controls around them
    // are no radio buttons.
    const unsigned long tabIds[2] = {kzvSEPTabPlayers, kzvSEPTabSettings};
    for (uint32_t t = 0; t < 2; ++t) {
        const long left = 150 * static_cast<long>(t);
        mTabs[t] = Own(new ZVSETab(this, tabIds[t], t, GERectangle(left, 0L, left + 148, 23L), form, counter++, t == 0),
                       kRowsGroup);
        form->AddControl(mTabs[t], kSettingsGroup);
    }
    mTabs[0]->SetText(ZVScreenText(20519), GetTextStyle());
    mTabs[1]->SetText(ZVScreenText(20546), GetTextStyle());
    mCountBox = Own(new ZVSECBMaxPlayer(this, GERectangle(5L, 47L, 129L, 66L), form, counter++), kRowsGroup);
    for (uint32_t p = 1; p <= kzvSEMaxPlayers; ++p) {
        const long top = 130 + 26 * static_cast<long>(p - 1);
        mNames[p - 1] = Own(new UIEditBox(kzvSEPFirstName + p, context.mFont, kNameLength, false,
                                          GERectangle(145L, top, 319L, top + 21), form, counter++, 0, 0, false, false,
                                          false),
                            kRowsGroup);
    }
    unsigned long cellId = kzvSEPFirstCell;
    // The cells' pictures, 23 x 23 from the editor's button texture: a
    // state's cell, then pressed beside it.
    for (uint16_t state = 0; state < 2; ++state) {
        const auto x0 = static_cast<uint16_t>(46 * state);
        mDiplomacyPictures[state].mNormal = context.mForm->Cell(x0, 230, 23);
        mDiplomacyPictures[state].mPressed = context.mForm->Cell(static_cast<uint16_t>(x0 + 23), 230, 23);
    }
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i)
        for (uint32_t j = i + 1; j <= kzvSEMaxPlayers; ++j) {
            const GE2DPoint at(static_cast<float>(25 * (j - 1) + 162), static_cast<float>(25 * (i - 1) + 125));
            mCells[size_t(PairIndex(i, j))] =
                Own(new ZVSEUIBDiplomacy(cellId++, at, form, counter++, &mDiplomacyPictures), kSettingsGroup);
        }
    ShowRows();
}

ZVSEPlayerScreen::~ZVSEPlayerScreen()
{
    for (ZVSETab* tab : mTabs)
        if (tab != nullptr) mForm->RemoveControl(tab, kSettingsGroup);
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mForm->RemoveControl(it->first, it->second);
        delete it->first;
    }
}

void ZVSEPlayerScreen::ShowRows()
{
    for (uint32_t p = 1; p <= kzvSEMaxPlayers; ++p) mNames[p - 1]->SetDisplayMode(p <= mPlayerCount ? 1 : 0);
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i)
        for (uint32_t j = i + 1; j <= kzvSEMaxPlayers; ++j) GetCell(i, j)->SetDisplayMode(j <= mPlayerCount ? 1 : 0);
}

void ZVSEPlayerScreen::SetPlayerCount(uint32_t n)
{
    n = std::clamp<uint32_t>(n, 2, kzvSEMaxPlayers);
    mPlayerCount = n;
    ShowRows();
    // The editor's player box lists the players; its choice stays within them.
    if (UIComboBox* players = mForm->GetPlayerComboBox()) {
        unsigned long chosen = 0;
        if (players->GetCurrentSelection(chosen) != 0) chosen = 0;
        if (chosen >= n) chosen = n - 1;
        players->DeleteAllEntries();
        const UWideString first = ZVScreenText(20552), other = ZVScreenText(20523);
        for (uint32_t i = 1; i <= n; ++i) {
            UWideString line;
            if (i == 1)
                line = first;
            else
                sprintf(line, "%s %u", static_cast<const char*>(other), i);
            players->AppendLine(line);
        }
        players->SetCurrentSelection(chosen);
    }
    auto* change = new ZVSEAChangeWorldPlayerCount(n + 1);
    ZVActionQueue::Add(change);
    change->Dereference();
}

void ZVSEPlayerScreen::ShowTab(uint32_t tab)
{
    if (tab > 1) return;
    mTab = tab;
    SetGroup(mForm, kRowsGroup, tab == 0);
    SetGroup(mForm, kSettingsGroup, tab == 1);
}

void ZVSEPlayerScreen::Reload()
{
    // A count read from a file is kept within what the page can show.
    const uint32_t slots = std::clamp<uint32_t>(gWorld.mScenarioPlayerCount, 3, kzvSEMaxPlayers + 1);
    mPlayerCount = slots - 1;
    ShowRows();
    // Showing the count read is no change of it.
    mReloading = true;
    if (mCountBox != nullptr) mCountBox->SetCurrentSelection(mPlayerCount - 2);
    mReloading = false;
    for (uint32_t p = 1; p <= kzvSEMaxPlayers; ++p) {
        const RTSPlayer* player = gWorld.GetPlayer(p);
        mNames[p - 1]->SetText(player != nullptr ? player->GetName() : UWideString());
    }
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i)
        for (uint32_t j = i + 1; j <= kzvSEMaxPlayers; ++j) {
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
    for (uint32_t p = 1; p <= mPlayerCount; ++p)
        if (RTSPlayer* player = gWorld.GetPlayer(p)) {
            const char* text = mNames[p - 1]->GetText(0);
            player->SetName(UWideString(text != nullptr ? text : ""));
        }
    for (uint32_t i = 1; i < kzvSEMaxPlayers; ++i)
        for (uint32_t j = i + 1; j <= kzvSEMaxPlayers; ++j) {
            if (gWorld.GetPlayer(i) == nullptr || gWorld.GetPlayer(j) == nullptr) continue;
            const int32_t stance = static_cast<int32_t>(GetCell(i, j)->GetState());
            gWorld.SetDiplomaticStance(i, j, stance);
            gWorld.SetDiplomaticStance(j, i, stance);
        }
}

void ZVSEPlayerScreen::Activate()
{
    ZVUIFSEMainGroup::Activate();
    if (mTabs[0] != nullptr && !mTabs[0]->GetIsChecked()) mTabs[0]->Check();
    ShowTab(0);
    Reload();
}

void ZVSEPlayerScreen::Refresh()
{
    ZVUIFSEMainGroup::Refresh();
    Reload();
}

void ZVSEPlayerScreen::Deactivate()
{
    ZVUIFSEMainGroup::Deactivate();
    SetGroup(mForm, kSettingsGroup, false);
    Apply();
}

void ZVSEPlayerScreen::ApplyChanges()
{
    ZVUIFSEMainGroup::ApplyChanges();
    Apply();
}

ZVUIFSEMainGroup* ZVSECreatePlayerPage(const ZVSEPageContext& context) { return new ZVSEPlayerScreen(context); }
