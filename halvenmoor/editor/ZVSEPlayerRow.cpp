/*
 * Builds the controls of one editor row, fills them from a player, its tech tree and its options
 * entry, and writes the author's edits back. Refresh loads the controls and then records in mRead
 * what they show; Apply, ApplyComputer and ApplyEpochs compare against that record, so they belong
 * after a Refresh of the same player. The combos call back into the row when a choice changes, and
 * quiet selection suppresses that while code refills them. List lines stand for epochs and
 * civilisations by position only, so a list and the epoch it was filled for must change together.
 */
#include "halvenmoor/editor/ZVSEPlayerRow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEPlayerTech.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/hud/ZVUIBColor.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

const GEColor kBlue(0.0f, 0.0f, 1.0f);

// Hands out a modifiable empty list that outlives the call. Clearing it first keeps lines put into
// it through an earlier reference from reaching the next combo.
std::vector<UWideString>& NoLines()
{
    static std::vector<UWideString> none;
    none.clear();
    return none;
}

// The cast gives null for a null pointer or an object of another type, so callers must test the
// result.
ZVPlayer* PlayerOf(uint32_t p) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p)); }

ZVComputerPlayer* ComputerOf(ZVPlayer* player) { return player != nullptr ? player->GetComputerPlayer() : nullptr; }

// A line of a list: the text, or the number where the strings lack it (a
// list box takes no empty line).
UWideString TextOr(long id, long number)
{
    UWideString text = ZVScreenText(id);
    if (text.GetLength() == 0) sprintf(text, "%ld", number);
    return text;
}

// Epoch 7 asks for string 30152 and falls back to "7".
UWideString EpochName(int32_t epoch) { return TextOr(30145 + epoch, epoch); }

// The behaviour switches the boxes edit, left to right.
uint8_t& Switch(ZVCPParameters& p, uint32_t k)
{
    // Returns a reference, so one mapping serves both reading in RefreshComputer and writing in
    // ApplyComputer. The numbers are positions in mBehaviour and kBehaviourLeft; reordering the
    // cases would tie boxes to other switches. An index of 7 or more lands on the last switch.
    switch (k) {
    case 0: return p.mActiveComputerPlayer;
    case 1: return p.mDropoffBonusApplies;
    case 2: return p.mTimedAttacksEnabled;
    case 3: return p.mDefenseEnabled;
    case 4: return p.mBuildRepairEnabled;
    case 5: return p.mExplorationEnabled;
    case 6: return p.mIgnoreHumanPlayers;
    default: return p.mGatheringEnabled;
    }
}

// Lefts are 50 apart for boxes 18 wide; the last ends at 550, clear of the citizen slider at 570.
// A count raised without a new entry here would put the extra box at 0.
constexpr long kBehaviourLeft[kzvSEBehaviourCount] = {182, 232, 282, 332, 382, 432, 482, 532};

} // namespace

unsigned long ZVSELineCount(const UIComboBox* combo)
{
    // A missing combo or list counts as zero lines, which makes Selected() report -1.
    return combo != nullptr && combo->GetListBox() != nullptr ? combo->GetListBox()->GetLineCount() : 0;
}

std::vector<int32_t> ZVSECivilizationIdsFor(int32_t epoch)
{
    // The set drops duplicates and sorts by number, so the same epoch gives the same order on a
    // later call. GetChosenCivilization depends on that to turn a line back into a number.
    std::set<int32_t> ids;
    ZVCollectCivilizationIds(epoch, ids, false);
    return std::vector<int32_t>(ids.begin(), ids.end());
}

void ZVSEFillCivilizationCombo(UIComboBox* combo, int32_t epoch, int32_t civilization, bool keep)
{
    if (combo == nullptr) return;
    unsigned long line = 0;
    // GetCurrentSelection returns 0 on success. The old line must be read here, before the entries
    // are deleted.
    if (!keep || combo->GetCurrentSelection(line) != 0) line = 0;
    combo->DeleteAllEntries();
    const std::vector<int32_t> ids = ZVSECivilizationIdsFor(epoch);
    for (size_t i = 0; i < ids.size(); ++i) {
        UWideString name;
        // The number stands in as the name when no table row matches. A line is added either way,
        // so line i remains ids[i].
        sprintf(name, "%d", ids[i]);
        for (size_t r = 0; r < ZVTessalineCivilizationTable::GetCount(); ++r) {
            ZVCivilizationChoice choice;
            if (ZVTessalineCivilizationTable::GetByIndex(r, choice) && choice.mCivilization == ids[i]) {
                name = TextOr(choice.mNameStringId, ids[i]);
                break;
            }
        }
        combo->AppendLine(name);
        // A match on the requested number wins over the kept line.
        if (civilization != 0 && ids[i] == civilization) line = static_cast<unsigned long>(i);
    }
    if (line >= ids.size()) line = 0;
    // The two known combo types have a quiet selection that spares their owner a reaction. Another
    // combo type gets the ordinary selection, with whatever reaction it has.
    if (auto* quiet = dynamic_cast<ZVSERowComboBox*>(combo))
        quiet->SelectQuietly(line);
    else if (auto* tab = dynamic_cast<ZVSEPCivCombo*>(combo))
        tab->SelectQuietly(line);
    else
        combo->SetCurrentSelection(line);
}

// ---- the row's combos --------------------------------------------------------------

ZVSERowComboBox::ZVSERowComboBox(ZVSEPSPlayerRow* row, Role role, unsigned long id, const UIStyledText* style,
                                 const GERectangle& rectangle, UIForm* form, unsigned long index)
    : UIComboBox(id, 1, NoLines(), style, rectangle, 400, form, index, 0, 0, 0, 0),
      mRow(row), mRole(role)
{
    SetListBoxSelectedBgColor(kBlue);
}

// A new ending epoch has no reaction here; the row reads it later through GetEndEpoch. The base
// class handles the change even when the row is kept quiet.
void ZVSERowComboBox::ChangeSelection()
{
    UIComboBox::ChangeSelection();
    if (mQuiet || mRow == nullptr) return;
    if (mRole == kStartEpoch) mRow->StartEpochChanged();
    if (mRole == kCivilization) mRow->CivilizationChosen();
}

void ZVSERowComboBox::SelectQuietly(unsigned long line)
{
    // The flag covers only a ChangeSelection that runs inside SetCurrentSelection; one arriving
    // after the return would reach the row.
    mQuiet = true;
    SetCurrentSelection(line);
    mQuiet = false;
}

long ZVSERowComboBox::Selected() const
{
    unsigned long line = 0;
    // The line is also checked against the list's length, so an index left over from a longer list
    // counts as no selection.
    return GetCurrentSelection(line) == 0 && line < ZVSELineCount(this) ? static_cast<long>(line) : -1;
}

// ---- the row -----------------------------------------------------------------------

template <class T>
T* ZVSEPSPlayerRow::Own(T* control)
{
    // mControls is what HideAll and the destructor walk. A control created without passing through
    // here would be neither hidden nor deleted by the row.
    mForm->AddControl(control, mGroup);
    mControls.push_back(control);
    return control;
}

void ZVSEPSPlayerRow::SetShown(UIControl* control, bool shown)
{
    // Accepting null lets Show name the title, colour button and name box without asking whether
    // this is the template row, which has none of them.
    if (control != nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

// The references id and counter carry on from row to row. A player's row uses 20 ids and 21
// indices, the template 18 of both, so adding, removing or reordering controls shifts the numbers
// of those that follow.
ZVSEPSPlayerRow::ZVSEPSPlayerRow(ZVSEPlayerScreen* page, unsigned long& id, unsigned long& counter, long top,
                                 UIFont* font, uint32_t player, bool templateRow, uint32_t group)
    : mPage(page), mForm(page->GetForm()), mGroup(group), mPlayer(player), mTemplate(templateRow)
{
    const UIStyledText* style = page->GetTextStyle();
    if (!mTemplate) {
        mTitle = Own(new UITextLabel(font, 317, GERectangle(5L, top, 104L, top + 23), mForm, 0, counter++, 0, 0, 0));
        // The label itself has the fixed id 317, yet one running id is still used up for it.
        ++id;
        mTitle->SetAlignment(1);
        UWideString title;
        if (player == 1)
            title = ZVScreenText(20552);
        else
            sprintf(title, "%s %u", static_cast<const char*>(ZVScreenText(20523)), player);
        mTitle->SetText(title);
    }
    // The views share the same space: these boxes start at 325 like the starting-epoch combo, and
    // the name box at 145 like the civilisation combo. They must not be shown together.
    for (uint32_t k = 0; k < kzvSEResourceBoxes; ++k) {
        const long left = 325 + 55 * static_cast<long>(k);
        mResources[k] = Own(new UIEditBox(id++, font, 6, true, GERectangle(left, top, left + 54, top + 23), mForm,
                                          counter++, 0, 0, false, false, false));
        mResources[k]->SetBgOpacity(0.4f);
        mResources[k]->SetText(UWideString("1000"));
    }
    mEndEpoch = Own(new ZVSERowComboBox(this, ZVSERowComboBox::kEndEpoch, id++, style,
                                        GERectangle(505L, top, 678L, top + 19), mForm, counter++));
    mStartEpoch = Own(new ZVSERowComboBox(this, ZVSERowComboBox::kStartEpoch, id++, style,
                                          GERectangle(325L, top, 498L, top + 19), mForm, counter++));
    for (int32_t e = kzvSEFirstEpoch; e <= kzvSELastEpoch; ++e) {
        mStartEpoch->AppendLine(EpochName(e));
        mEndEpoch->AppendLine(EpochName(e));
    }
    // This has to be quiet: mCivilization is still null here, and StartEpochChanged would read
    // through it.
    mStartEpoch->SelectQuietly(0);
    // The template's end is the last epoch until a start is chosen.
    mEndEpoch->SelectQuietly(mTemplate ? static_cast<unsigned long>(kzvSELastEpoch - kzvSEFirstEpoch) : 0);
    mCivilization = Own(new ZVSERowComboBox(this, ZVSERowComboBox::kCivilization, id++, style,
                                            GERectangle(145L, top, 318L, top + 19), mForm, counter++));
    if (!mTemplate) {
        // The id comes from the player number, not the running counter, so it does not depend on
        // how many controls were made before.
        mNameBox = Own(new UIEditBox(kzvSEPFirstName + player, font, 50, false, GERectangle(145L, top, 319L, top + 21),
                                     mForm, counter++, 0, 0, false, false, false));
        mNameBox->SetBgOpacity(0.5f);
        // Player 3 starts on colour index 2. The test keeps player 0 from wrapping below zero.
        mColor = Own(new ZVUIBColor(static_cast<int32_t>(player > 0 ? player - 1 : 0), id++,
                                    GE2DPoint(110.0f, static_cast<float>(top)), mForm, counter++));
    }
    for (uint32_t k = 0; k < kzvSEBehaviourCount; ++k)
        mBehaviour[k] = Own(new UICheckBox(id++, GERectangle(kBehaviourLeft[k], top, kBehaviourLeft[k] + 18, top + 18),
                                           mForm, counter++, 0, 0, true, 0));
    mCitizenSlider =
        Own(new UISlider(id++, GERectangle(570L, top, 685L, top + 18), UISlider::kHorizontal, mForm, counter++, 0, 0));
    // The slider counts whole percent; the computer player's parameter holds the same value as a
    // fraction.
    mCitizenSlider->SetRange(0, 100);
    mCitizenSlider->SetPageSize(1);
    mCitizenLabel =
        Own(new UITextLabel(font, id++, GERectangle(690L, top, 738L, top + 18), mForm, 0, counter++, 0, 0, 0));
    mCitizenLabel->SetBgOpacity(0.5f);
    mCitizenLabel->SetText(UWideString("0"));
    // Nothing of the row is visible until Show picks a view.
    HideAll();
}

ZVSEPSPlayerRow::~ZVSEPSPlayerRow()
{
    // Controls leave the form before they are deleted, so the form keeps no pointer to a dead
    // control. The form must therefore still exist when the row is destroyed.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mForm->RemoveControl(*it, mGroup);
        delete *it;
    }
}

void ZVSEPSPlayerRow::Update()
{
    // The label follows the slider (no slider event: a queued event would
    // outlive a page deleted before the interface runs it).
    const long value = mCitizenSlider->GetCurrentRangeValue();
    // The text is rewritten only when the value moves. RefreshComputer and CopyFrom set the label
    // without touching mShownCitizens, so the next Update may write the same number once more.
    if (value != mShownCitizens) {
        mShownCitizens = value;
        mCitizenLabel->SetText(value);
    }
}

void ZVSEPSPlayerRow::HideAll()
{
    for (UIControl* control : mControls) control->SetDisplayMode(0);
}

void ZVSEPSPlayerRow::Show(uint32_t view, uint32_t player)
{
    HideAll();
    if (view > 2) return;
    SetShown(mTitle, true);
    SetShown(mColor, true);
    if (view == 0) {
        // The condition stops at k = 3, so the fifth box stays hidden, although Refresh, Apply and
        // CopyFrom treat it like the other four.
        for (uint32_t k = 0; k + 1 < kzvSEResourceBoxes; ++k) SetShown(mResources[k], true);
        SetShown(mNameBox, true);
        return;
    }
    if (view == 1) {
        SetShown(mCivilization, true);
        SetShown(mStartEpoch, true);
        SetShown(mEndEpoch, true);
        return;
    }
    // A player without a computer-player object has no behaviour to show
    // (the template row shows it, to be copied).
    ZVPlayer* owner = mTemplate ? nullptr : PlayerOf(player);
    // Only a player that was found but has no computer object stops here. When no player is found,
    // the behaviour controls show as they do for the template.
    if (owner != nullptr && ComputerOf(owner) == nullptr) return;
    for (UICheckBox* box : mBehaviour) SetShown(box, true);
    SetShown(mCitizenSlider, true);
    SetShown(mCitizenLabel, true);
}

int32_t ZVSEPSPlayerRow::GetStartEpoch() const
{
    const long line = mStartEpoch->Selected();
    return line >= 0 ? kzvSEFirstEpoch + static_cast<int32_t>(line) : kzvSEFirstEpoch;
}

int32_t ZVSEPSPlayerRow::GetEndEpoch() const
{
    const long line = mEndEpoch->Selected();
    if (line < 0) return GetStartEpoch();
    // The list runs from some first epoch to the last one.
    const int32_t first = kzvSELastEpoch + 1 - static_cast<int32_t>(ZVSELineCount(mEndEpoch));
    return first + static_cast<int32_t>(line);
}

int32_t ZVSEPSPlayerRow::GetChosenCivilization() const
{
    const long line = mCivilization->Selected();
    // The list is rebuilt for the epoch the combo was last filled with, not for the start now
    // selected. A line outside it gives 0, meaning no civilisation.
    const std::vector<int32_t> ids = ZVSECivilizationIdsFor(mCivilizationEpoch);
    return line >= 0 && static_cast<size_t>(line) < ids.size() ? ids[size_t(line)] : 0;
}

void ZVSEPSPlayerRow::FillEndEpochs(int32_t first, unsigned long line)
{
    mEndEpoch->DeleteAllEntries();
    for (int32_t e = first; e <= kzvSELastEpoch; ++e) mEndEpoch->AppendLine(EpochName(e));
    mEndEpoch->SelectQuietly(line);
}

void ZVSEPSPlayerRow::StartEpochChanged()
{
    const long startLine = mStartEpoch->Selected();
    if (startLine < 0) return;
    const int32_t start = kzvSEFirstEpoch + static_cast<int32_t>(startLine);
    const int32_t end = mEndEpoch->Selected() >= 0 ? GetEndEpoch() : start;
    FillEndEpochs(start, static_cast<unsigned long>(start <= end ? end - start : 0));
    // The civilisation shown stays when the new epoch offers it.
    FillCivilizations(start, GetChosenCivilization(), false);
    // The refill was quiet, so the change is queued by hand, even if the civilisation stayed the
    // same.
    CivilizationChosen();
}

void ZVSEPSPlayerRow::FillCivilizations(int32_t epoch, int32_t civilization, bool keep)
{
    // Filling the combo without recording the epoch would make GetChosenCivilization look the line
    // up in the wrong list.
    mCivilizationEpoch = epoch;
    ZVSEFillCivilizationCombo(mCivilization, epoch, civilization, keep);
}

void ZVSEPSPlayerRow::CivilizationChosen()
{
    // The civilisation is the line's in the list the combo was filled with.
    const int32_t civilization = GetChosenCivilization();
    if (mTemplate || civilization == 0) return;
    auto* change = new ZVSEAChangeCiv(mPlayer, civilization);
    ZVActionQueue::Add(change);
    // Gives up the reference held since new; the pointer must not be used after this.
    change->Dereference();
}

void ZVSEPSPlayerRow::Refresh(uint32_t p)
{
    // No player stands behind these rows, so only the civilisation list is refilled, keeping its
    // line where possible. mRead is left alone.
    if (mTemplate || p == 0) {
        FillCivilizations(GetStartEpoch(), 0, true);
        return;
    }
    ZVPlayer* player = PlayerOf(p);
    if (player == nullptr) return;
    ZVTechTree* tree = player->GetTechTree();
    mNameBox->SetText(player->GetName());
    for (uint32_t k = 0; k < kzvSEResourceBoxes; ++k) {
        UWideString text;
        // Box k holds resource k + 2, so the five boxes cover resources 2 to 6. Apply uses the
        // same offset.
        sprintf(text, "%d", player->GetResource(static_cast<int32_t>(k) + 2));
        mResources[k]->SetText(text);
    }
    // The colour the player has, by its place in the colour table; the
    // options entry's for a colour the table does not hold.
    int32_t color = -1;
    // Stops at the first exact match of the three components; a colour even slightly off a table
    // entry counts as not found.
    for (int32_t i = 0; i < ZVUIBColor::kColorCount && color < 0; ++i) {
        const GEColor c = ZVUIBColor::ColorOf(i), &own = player->GetColor();
        if (c.GetRed() == own.GetRed() && c.GetGreen() == own.GetGreen() && c.GetBlue() == own.GetBlue()) color = i;
    }
    if (color < 0 && p - 1 < gWorld.mGameOptions.mPlayerOptions.size())
        color = static_cast<int32_t>(gWorld.mGameOptions.mPlayerOptions[p - 1].mColor);
    // With neither a table match nor an options entry, color is still -1 and index 0 is shown.
    mColor->SetColorIndex(std::max(color, 0));
    RefreshComputer(player);
    // The record is taken from the controls after they are filled, not from the player, so Apply
    // compares like with like. Resetting it first leaves start, end and civilisation at -1 if the
    // player has no tree.
    mRead = Read{};
    mRead.mValid = true;
    mRead.mColor = mColor->GetColorIndex();
    mRead.mName = TextOf(mNameBox);
    for (uint32_t k = 0; k < kzvSEResourceBoxes; ++k) mRead.mResources[k] = TextOf(mResources[k]);
    mRead.mCitizens = mCitizenSlider->GetCurrentRangeValue();
    if (tree == nullptr) return;
    // The start's line (an epoch outside the list leaves the line), then
    // the civilisations and ends it offers, without a change queued.
    if (tree->mStartEpoch >= kzvSEFirstEpoch && tree->mStartEpoch <= kzvSELastEpoch)
        mStartEpoch->SelectQuietly(static_cast<unsigned long>(tree->mStartEpoch - kzvSEFirstEpoch));
    FillCivilizations(GetStartEpoch(), tree->mCivilisation, false);
    const int32_t current = tree->mCurrentEpoch;
    mEndEpoch->DeleteAllEntries();
    for (int32_t e = current; e <= kzvSELastEpoch; ++e) mEndEpoch->AppendLine(EpochName(e));
    mEndEpoch->SelectQuietly(current <= tree->mEndEpoch ? static_cast<unsigned long>(tree->mEndEpoch - current) : 0);
    // These come last because they are derived from the refilled lists.
    mRead.mStart = GetStartEpoch();
    mRead.mEnd = GetEndEpoch();
    mRead.mCivilization = GetChosenCivilization();
}

void ZVSEPSPlayerRow::RefreshComputer(ZVPlayer* player)
{
    // Without a computer player the boxes and the slider keep what they held before.
    if (ZVComputerPlayer* computer = ComputerOf(player)) {
        ZVCPParameters& parameters = computer->GetParameters();
        for (uint32_t k = 0; k < kzvSEBehaviourCount; ++k)
            mBehaviour[k]->SetCheckedWithoutEventTrigger(Switch(parameters, k) != 0);
        // The cast cuts off decimals, so the small addition makes a product such as 28.999998 come
        // out as 29 instead of 28.
        mCitizenSlider->SetCurrentRangeValue(
            static_cast<long>(parameters.mCitizenTargetCountPopLimitPercentage * 100.0f + 0.0001f));
        mCitizenLabel->SetText(mCitizenSlider->GetCurrentRangeValue());
    }
}

void ZVSEPSPlayerRow::Apply(uint32_t p)
{
    ZVPlayer* player = mTemplate ? nullptr : PlayerOf(p);
    if (player == nullptr) return;
    ZVTechTree* tree = player->GetTechTree();
    // What the author left as read is left as the player has it (a value
    // the controls cannot show exactly is not rounded to one they can).
    for (uint32_t k = 0; k < kzvSEResourceBoxes; ++k) {
        const std::string text = TextOf(mResources[k]);
        // An unread row writes its resources unconditionally. Text that does not start with a
        // number, including an emptied box, becomes 0. Apply does not renew mRead, so a second
        // Apply without a Refresh writes the same edits again.
        if (!mRead.mValid || text != mRead.mResources[k])
            player->SetResource(static_cast<int32_t>(k) + 2, std::atoi(text.c_str()));
    }
    if (mColor->GetColorIndex() != mRead.mColor) {
        const GEColor color = ZVUIBColor::ColorOf(mColor->GetColorIndex());
        const GEColor& old = player->GetColor();
        // The colours must be compared before SetColor, as old may refer to the player's own
        // colour. The page is told only when the colour really differs.
        if (old.GetRed() != color.GetRed() || old.GetGreen() != color.GetGreen() || old.GetBlue() != color.GetBlue())
            mPage->NoteColorChanged();
        player->SetColor(color);
    }
    const std::string name = TextOf(mNameBox);
    if (!mRead.mValid || name != mRead.mName) player->SetName(UWideString(name.c_str()));
    // Without an options entry the method ends here: resources, colour and name are already
    // written, civilisation and behaviour are not. A p of 0 wraps to the largest value and also
    // stops here.
    if (p - 1 >= gWorld.mGameOptions.mPlayerOptions.size()) return;
    ZVPlayerOptions entry = gWorld.mGameOptions.mPlayerOptions[p - 1];
    if (mColor->GetColorIndex() != mRead.mColor) entry.mColor = static_cast<uint32_t>(mColor->GetColorIndex());
    // The civilisation the list offered at its line (a line past the list
    // names none and changes nothing).
    const int32_t civilization = GetChosenCivilization();
    if (civilization != 0 && tree != nullptr && civilization != mRead.mCivilization) {
        // If the tree already holds the chosen number, only the options entry is updated. A choice
        // of 2 leaves the player's civilisation alone and is stored in the entry as 3.
        if (civilization != tree->mCivilisation && civilization >= 3)
            player->ChangeCivilization(civilization, 1, true, true);
        entry.mCivilization = static_cast<uint32_t>(civilization < 3 ? 3 : civilization);
    }
    ApplyComputer(p);
    // The whole copy goes back, so a change made to this entry during the calls above is
    // overwritten.
    gWorld.mGameOptions.mPlayerOptions[p - 1] = entry;
}

void ZVSEPSPlayerRow::ApplyComputer(uint32_t p)
{
    if (ZVComputerPlayer* computer = mTemplate ? nullptr : ComputerOf(PlayerOf(p))) {
        ZVCPParameters& parameters = computer->GetParameters();
        // Switch 0 goes through SetActive instead of being written into the parameters, which is
        // why the loop starts at 1.
        computer->SetActive(mBehaviour[0]->GetIsChecked());
        for (uint32_t k = 1; k < kzvSEBehaviourCount; ++k) Switch(parameters, k) = mBehaviour[k]->GetIsChecked() ? 1 : 0;
        // The fraction and its flag are touched only if the slider moved since the read; 45 is
        // stored as 0.45. In an unread row mCitizens is -1, which no slider position equals.
        if (mCitizenSlider->GetCurrentRangeValue() != mRead.mCitizens) {
            parameters.mCitizenTargetCountPopLimitPercentage =
                static_cast<float>(mCitizenSlider->GetCurrentRangeValue()) * 0.01f;
            parameters.mUsePercentageOnlyForCitizenCount = 1;
        }
    }
}

std::string ZVSEPSPlayerRow::TextOf(const UIEditBox* box)
{
    const char* text = box != nullptr ? box->GetText(0) : nullptr;
    // Null text becomes an empty string, so the comparisons with mRead need no null check.
    return text != nullptr ? text : "";
}

void ZVSEPSPlayerRow::ApplyEpochs(uint32_t p)
{
    ZVPlayer* player = mTemplate ? nullptr : PlayerOf(p);
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    if (tree == nullptr) return;
    const int32_t start = GetStartEpoch();
    // The end is never written below the start: start 8 with end 6 becomes 8 to 8.
    const int32_t end = std::max(start, GetEndEpoch());
    // A range left as read stays the tree's (it may lie outside the lists).
    if (start == mRead.mStart && GetEndEpoch() == mRead.mEnd) return;
    // The tree's current epoch decides about the rebuild, and it is read before SetEpochRange
    // works on the tree.
    if (start != tree->mCurrentEpoch) mPage->MarkPlayerForRebuild(p, 1);
    tree->SetEpochRange(start, end);
}

void ZVSEPSPlayerRow::CopyFrom(const ZVSEPSPlayerRow& other)
{
    // Copying a row onto itself would delete the ending-epoch lines before they are read. mRead is
    // not updated by a copy, so Apply sees copied values that differ from it as edits.
    if (&other == this) return;
    const auto shown = [](const UIControl* c) { return c != nullptr && c->GetDisplayMode() == 1; };
    // The colour is taken only if both rows have a button and this row's is visible. The template
    // has none, so copying from it leaves player colours alone.
    if (mColor != nullptr && other.mColor != nullptr && shown(mColor)) mColor->SetColorIndex(other.mColor->GetColorIndex());
    // The start first (its reaction rebuilds the ends and civilisations and
    // queues the civilisation), then the end and the civilisation copied.
    if (other.mStartEpoch->Selected() >= 0) mStartEpoch->SetCurrentSelection(static_cast<unsigned long>(other.mStartEpoch->Selected()));
    if (other.mEndEpoch->Selected() >= 0) {
        // The lines are copied as text because the source list may start at another epoch than its
        // start combo shows. The same length and line then give the same GetEndEpoch.
        mEndEpoch->DeleteAllEntries();
        for (unsigned long l = 0; l < ZVSELineCount(other.mEndEpoch); ++l) {
            UWideString text;
            if (UILBString* list = other.mEndEpoch->GetListBox()) list->GetData(text, l);
            mEndEpoch->AppendLine(text);
        }
        mEndEpoch->SelectQuietly(static_cast<unsigned long>(other.mEndEpoch->Selected()));
    }
    // Filling for the source's start epoch makes both lists agree line by line, so its line number
    // can be used below.
    FillCivilizations(other.GetStartEpoch(), 0, false);
    if (other.mCivilization->Selected() >= 0)
        mCivilization->SetCurrentSelection(static_cast<unsigned long>(other.mCivilization->Selected()));
    // The template has no name box, so players keep their names when it is the source.
    if (mNameBox != nullptr && other.mNameBox != nullptr) {
        const char* text = other.mNameBox->GetText(0);
        mNameBox->SetText(UWideString(text != nullptr ? text : ""));
    }
    for (uint32_t k = 0; k < kzvSEResourceBoxes; ++k) {
        const char* text = other.mResources[k]->GetText(0);
        mResources[k]->SetText(UWideString(text != nullptr ? text : ""));
    }
    for (uint32_t k = 0; k < kzvSEBehaviourCount; ++k)
        mBehaviour[k]->SetCheckedWithoutEventTrigger(other.mBehaviour[k]->GetIsChecked());
    mCitizenSlider->SetCurrentRangeValue(other.mCitizenSlider->GetCurrentRangeValue());
    mCitizenLabel->SetText(mCitizenSlider->GetCurrentRangeValue());
}

void ZVSEPSPlayerRow::SelectPlayerCivilization(uint32_t p)
{
    ZVPlayer* player = PlayerOf(p);
    const ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    // The list is the one for the row's start epoch. If it lacks the player's civilisation, or
    // there is no tree, the first line is selected.
    FillCivilizations(GetStartEpoch(), tree != nullptr ? tree->mCivilisation : 0, false);
}
