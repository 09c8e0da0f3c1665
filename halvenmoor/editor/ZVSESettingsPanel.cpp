/*
 * Builds the scenario-wide controls at the right of the player page and carries their values
 * between the controls and gWorld. The constructor makes the controls and registers them with the
 * page's form; Refresh loads them from the world and then keeps a snapshot of what they show in
 * mRead. Apply compares the controls with that snapshot and writes back what differs, so without a
 * Refresh before it the snapshot is invalid and the controls count as changed. Update runs while
 * the page is shown and touches labels only. The BoxFields table ties the check boxes to their
 * fields for construction, Refresh and Apply alike.
 */
#include "halvenmoor/editor/ZVSESettingsPanel.h"

#include <algorithm>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/editor/ZVSEPlayerRow.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

const GEColor kBlue(0.0f, 0.0f, 1.0f);
constexpr long kLeft = 600, kRight = 774, kLine = 16;
// The world constants the panel reads: the unit limit's range and default,
// the speeds, the computer players' bonus by level.
constexpr size_t kUnitLimitRange = 26, kUnitLimitDefault = 27, kSlowSpeeds = 81, kFastSpeeds = 82;
// A game variant record's name text.
constexpr size_t kVariantNamePosition = 59;

// One list is shared by the combo boxes and emptied on each call, so lines put into it through the
// reference do not reach the next box.
std::vector<UWideString>& NoLines()
{
    static std::vector<UWideString> none;
    none.clear();
    return none;
}

UWideString Number(long value)
{
    UWideString text;
    sprintf(text, "%ld", value);
    return text;
}

// The caption boxes' fields: a world byte and, for some, the game options'.
struct BoxField {
    // The id links a row to its check box, and the text is a screen text number. A row with a null
    // world pointer stands for bit 0 of the map's flags, and a null options pointer means that the
    // value has no copy in the game options.
    unsigned long id;
    long text;
    std::atomic<uint8_t>* world;
    bool ZVGameOptions::*options;
};

std::array<BoxField, 7> BoxFields()
{
    return {{
        {kzvSESPVictory, 30451, &gWorld.mVictoryAllowed, &ZVGameOptions::mVictoryAllowed},
        {kzvSESPLockTeams, 30452, &gWorld.mLockTeams, &ZVGameOptions::mLockTeams},
        {kzvSESPCheatCodes, 30453, &gWorld.mCheatCodesAllowed, &ZVGameOptions::mCheatCodes},
        {kzvSESPUpgradeButtons, 30454, &gWorld.mUpgradesEnabled, nullptr},
        {kzvSESPMapFlag, 30493, nullptr, nullptr},
        {kzvSESPExitConfirmation, 31292, &gWorld.mLeaveGameFlag, nullptr},
        {kzvSESPDiplomacyScreen, 31306, &gWorld.mDiplomacyEnabled, nullptr},
    }};
}

// Null when there is no map or the map is not a ZVMap; callers test for it.
ZVMap* WorldMap() { return dynamic_cast<ZVMap*>(gWorld.GetMap()); }

// The units each of the scenario's players gets (the label unchanged for
// a count that names no player).
void ShowUnitsPerPlayer(UITextLabel* label, long limit)
{
    // One slot is taken off the count, so 5 slots with a limit of 200 show 200 / 4 = 50. Fewer
    // than 2 slots would make the divisor zero or wrap below it. The division drops the remainder.
    const uint32_t slots = gWorld.mScenarioPlayerCount;
    if (label == nullptr || slots < 2) return;
    label->SetText(limit / static_cast<long>(slots - 1));
}

} // namespace

// Values up to 4 give level 0, 5 to 7 give 1 and the rest 2. Going back through
// ZVSEDifficultySliderFromLevel loses detail: slider 5 gives level 1, which comes back as 6. That
// is why the options store the slider value beside the level.
int32_t ZVSEDifficultyLevelFromSlider(int32_t slider) { return slider <= 4 ? 0 : slider <= 7 ? 1 : 2; }

int32_t ZVSEDifficultySliderFromLevel(int32_t level)
{
    switch (level) {
    case 0: return 3;
    case 1: return 6;
    case 2: return 9;
    default: return 1;
    }
}

uint32_t ZVSESpeedLineOf(float speed)
{
    if (ZVWorldTable::GetFloat(kSlowSpeeds) >= speed) return 0;
    if (ZVWorldTable::GetSecondFloat(kSlowSpeeds) >= speed) return 1;
    if (ZVWorldTable::GetFloat(kFastSpeeds) >= speed) return 2;
    return 3;
}

float ZVSESpeedOfLine(uint32_t line)
{
    switch (line) {
    case 0: return ZVWorldTable::GetFloat(kSlowSpeeds);
    case 1: return ZVWorldTable::GetSecondFloat(kSlowSpeeds);
    case 2: return ZVWorldTable::GetFloat(kFastSpeeds);
    default: return ZVWorldTable::GetSecondFloat(kFastSpeeds);
    }
}

template <class T>
T* ZVSEPSSettingsPanel::Own(T* control)
{
    // The form gets the control for display, but the panel stays its owner: mControls is the list
    // that the destructor removes and deletes from.
    mPage->GetForm()->AddControl(control, mGroup);
    mControls.push_back(control);
    return control;
}

ZVSEPSSettingsPanel::ZVSEPSSettingsPanel(ZVSEPlayerScreen* page, unsigned long& counter, UIFont* font, uint32_t group)
    : mPage(page), mGroup(group)
{
    // The three helpers below take their indexes from the caller's counter by reference, so it
    // ends up past the panel's controls and the caller can go on numbering from there.
    UIForm* form = page->GetForm();
    const UIStyledText* style = page->GetTextStyle();
    const auto label = [&](unsigned long id, long left, long top, long right, long text) {
        auto* l = Own(new UITextLabel(font, id, GERectangle(left, top, right, top + kLine - 1), form, 0, counter++, 0, 0, 0));
        l->SetBgOpacity(0.4f);
        if (text != 0) l->SetText(ZVScreenText(text));
        return l;
    };
    const auto slider = [&](unsigned long id, long left, long top, long right, long low, long high) {
        auto* s = Own(new UISlider(id, GERectangle(left, top, right, top + 18), UISlider::kHorizontal, form, counter++, 0, 0));
        s->SetRange(static_cast<unsigned long>(low), static_cast<unsigned long>(high));
        s->SetPageSize(1);
        return s;
    };
    const auto combo = [&](unsigned long id, long top) {
        auto* c = Own(new UIComboBox(id, 1, NoLines(), style, GERectangle(kLeft, top, kRight, top + 18), 400, form,
                                     counter++, 0, 0, 0, 0));
        c->SetListBoxSelectedBgColor(kBlue);
        return c;
    };
    label(kzvSESPGridTitle, 7, 50, 561, 30480)->SetAlignment(2);
    label(kzvSESPSettingsTitle, kLeft, 50, kRight, 30237)->SetAlignment(2);
    // y runs down the column, and each step depends on the height of the row before it. The
    // difficulty caption lies at 100, its slider at 117 and the speed caption at 141. The boxes
    // start at 326 and the seventh ends at 464, so an added row moves all that follows it.
    long y = 100;
    mDifficultyCaption = label(kzvSESPDifficultyCaption, kLeft, y, kRight, 31714);
    y += kLine + 1;
    mDifficulty = slider(kzvSESPDifficultySlider, kLeft, y, kRight, 1, 10);
    y += 19 + 5;
    label(kzvSESPSpeedCaption, kLeft, y, kRight, 31700);
    y += kLine + 1;
    mSpeed = combo(kzvSESPSpeedCombo, y);
    // speedLine counts lines with and without a text, so a missing text is replaced by the line's
    // own position: if the third is empty, it reads "3".
    long speedLine = 0;
    for (long text : {30656L, 31254L, 30657L, 31713L}) {
        UWideString line = ZVScreenText(text);
        if (line.GetLength() == 0) line = Number(++speedLine);
        else ++speedLine;
        mSpeed->AppendLine(line);
    }
    mSpeed->SetCurrentSelection(0);
    y += 19 + 5;
    label(kzvSESPVariantCaption, kLeft, y, kRight, 31715);
    y += kLine + 1;
    mVariant = combo(kzvSESPVariantCombo, y);
    // A line is added even for a record that cannot be read or has no name. The line number is
    // stored as the game variant, so leaving one out would shift the numbers of those after it.
    for (size_t v = 0; v < ZVGameVariant::GetCount(); ++v) {
        ZVGameVariantEntry entry;
        const bool known = ZVGameVariant::GetEntry(v, entry);
        UWideString line = known ? ZVScreenText(entry.GetInt(kVariantNamePosition)) : UWideString();
        mVariant->AppendLine(line.GetLength() != 0 ? line : Number(long(v) + 1));
    }
    mVariant->SetCurrentSelection(0);
    y += 19 + 5;
    label(kzvSESPUnitLimitCaption, kLeft, y, kRight, 30448);
    y += kLine + 1;
    const long limit = ZVWorldTable::GetInteger(kUnitLimitDefault);
    // The upper end is raised to the lower one if the table gives a smaller value, so the range is
    // never reversed.
    mUnitLimit = slider(kzvSESPUnitLimitSlider, kLeft, y, 724, ZVWorldTable::GetInteger(kUnitLimitRange),
                        std::max(ZVWorldTable::GetInteger(kUnitLimitRange),
                                 ZVWorldTable::GetIntegerUpperBound(kUnitLimitRange)));
    mUnitLimitValue = label(kzvSESPUnitLimit, 725, y, kRight, 0);
    mUnitLimitValue->SetText(limit);
    mUnitLimit->SetCurrentRangeValue(limit);
    y += 19 + 5;
    label(kzvSESPUnitsPerPlayerCaption, kLeft, y, kLeft + 124, 30449);
    mUnitsPerPlayer = label(kzvSESPUnitsPerPlayer, kLeft + 125, y, kRight, 0);
    // A starting value for two players. The first Update replaces it if the world has at least two
    // player slots.
    mUnitsPerPlayer->SetText(limit / 2);
    y += kLine + 5;
    label(kzvSESPWondersCaption, kLeft, y, kRight, 30450);
    y += kLine + 1;
    mWonders = slider(kzvSESPWondersSlider, kLeft, y, kLeft + 123, 0, 6);
    mWondersValue = label(kzvSESPWonders, kLeft + 125, y, kRight, 0);
    mWonders->SetCurrentRangeValue(3);
    mWondersValue->SetText(3L);
    y += 19 + 5;
    for (const BoxField& field : BoxFields()) {
        auto* box = Own(new UICheckBox(field.id, GERectangle(kLeft, y, kRight, y + 18), form, counter++, 0, 0, true, 0));
        box->SetText(ZVScreenText(field.text), style);
        mBoxes.emplace_back(field.id, box);
        y += 19 + 1;
    }
    // The panel's group alone shows and hides it (enabled on its tab only);
    // the grid's cells follow the player count.
}

ZVSEPSSettingsPanel::~ZVSEPSSettingsPanel()
{
    // The page and its form must still exist here. Each control leaves the form before it is
    // deleted, so that the form keeps no pointer to freed memory.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        mPage->GetForm()->RemoveControl(*it, mGroup);
        delete *it;
    }
}

void ZVSEPSSettingsPanel::Update()
{
    // The labels follow their sliders (no slider events: a queued event
    // would outlive a page deleted before the interface runs it).
    const long difficulty = mDifficulty->GetCurrentRangeValue();
    // mShown holds the values last written to the labels, so the texts are rebuilt on a change and
    // not in every frame. It starts at -1, which lies outside the difficulty range, so the first
    // call fills the caption.
    if (difficulty != mShown[0]) {
        mShown[0] = difficulty;
        const std::string caption = static_cast<const char*>(ZVScreenText(32910));
        // The text number follows the slider: 1 picks 32750 and 10 picks 32759.
        mDifficultyCaption->SetText(
            UWideString((caption + static_cast<const char*>(ZVScreenText(32749 + difficulty))).c_str()));
    }
    const long limit = mUnitLimit->GetCurrentRangeValue();
    // The player count is compared too, since it changes the share of each player without the
    // slider moving.
    if (limit != mShown[1] || gWorld.mScenarioPlayerCount != mShownSlots) {
        mShown[1] = limit;
        mShownSlots = gWorld.mScenarioPlayerCount;
        mUnitLimitValue->SetText(limit);
        ShowUnitsPerPlayer(mUnitsPerPlayer, limit);
    }
    const long wonders = mWonders->GetCurrentRangeValue();
    if (wonders != mShown[2]) {
        mShown[2] = wonders;
        mWondersValue->SetText(wonders);
    }
}

UICheckBox* ZVSEPSSettingsPanel::GetBox(unsigned long id) const
{
    for (const auto& [boxId, box] : mBoxes)
        if (boxId == id) return box;
    return nullptr;
}

void ZVSEPSSettingsPanel::SetPlayerCount(uint32_t n)
{
    // Here n is the divisor itself, without the slot that ShowUnitsPerPlayer takes off. A count of
    // 0 leaves the label as it was.
    if (n >= 1) mUnitsPerPlayer->SetText(mUnitLimit->GetCurrentRangeValue() / static_cast<long>(n));
}

void ZVSEPSSettingsPanel::Refresh()
{
    const ZVGameOptions& options = gWorld.mGameOptions;
    mUnitLimit->SetCurrentRangeValue(static_cast<long>(gWorld.GetGameUnitLimit()));
    // The label is filled from the slider and not from the world, so the two agree even if the
    // slider holds another value than it was given.
    mUnitLimitValue->SetText(mUnitLimit->GetCurrentRangeValue());
    ShowUnitsPerPlayer(mUnitsPerPlayer, mUnitLimit->GetCurrentRangeValue());
    mWonders->SetCurrentRangeValue(static_cast<long>(gWorld.mWondersForVictory));
    mWondersValue->SetText(mWonders->GetCurrentRangeValue());
    for (const BoxField& field : BoxFields()) {
        // A map flag box stays unchecked when there is no map to ask.
        bool checked = false;
        if (field.world != nullptr)
            checked = field.world->load() != 0;
        else if (const ZVMap* map = WorldMap())
            checked = (map->GetMapFlags() & 1u) != 0;
        GetBox(field.id)->SetCheckedWithoutEventTrigger(checked);
    }
    mSpeed->SetCurrentSelection(ZVSESpeedLineOf(gWorld.GetGameSpeed()));
    const auto variant = static_cast<unsigned long>(std::max(options.mGameVariant, 0));
    mVariant->SetCurrentSelection(variant < ZVSELineCount(mVariant) ? variant : 0);
    // A stored value outside 1 to 10 counts as not set and the level decides: stored 0 with level
    // 2 shows 9.
    const int32_t stored = options.mDifficultySlider;
    mDifficulty->SetCurrentRangeValue(stored >= 1 && stored <= 10 ? stored
                                                                  : ZVSEDifficultySliderFromLevel(options.mDifficultyLevel));
    // The snapshot has to come last and is read from the controls, because Apply compares against
    // what they show. Taken from the world, a value that a control shows differently would look
    // like an edit.
    mRead = Read{};
    mRead.mValid = true;
    mRead.mDifficulty = mDifficulty->GetCurrentRangeValue();
    mRead.mUnitLimit = mUnitLimit->GetCurrentRangeValue();
    mRead.mWonders = mWonders->GetCurrentRangeValue();
    unsigned long line = 0;
    // GetCurrentSelection returns 0 when it has filled in the line. Without a selection -1 is
    // kept, which no line equals, so a later choice counts as a change.
    mRead.mSpeed = mSpeed->GetCurrentSelection(line) == 0 ? static_cast<long>(line) : -1;
    mRead.mVariant = mVariant->GetCurrentSelection(line) == 0 ? static_cast<long>(line) : -1;
    for (const auto& [id, box] : mBoxes) mRead.mBoxes.emplace_back(id, box->GetIsChecked());
}

bool ZVSEPSSettingsPanel::Changed(long now, long read) const { return !mRead.mValid || now != read; }

bool ZVSEPSSettingsPanel::BoxChanged(unsigned long id) const
{
    // With no snapshot, or for an id that it lacks, the box counts as changed and is written.
    if (!mRead.mValid) return true;
    for (const auto& [boxId, checked] : mRead.mBoxes)
        if (boxId == id) return checked != GetBox(id)->GetIsChecked();
    return true;
}

void ZVSEPSSettingsPanel::Apply()
{
    ZVGameOptions& options = gWorld.mGameOptions;
    // Only what the author changed since the panel was read is written: a
    // value the controls cannot show exactly stays as it is.
    const auto v = static_cast<int32_t>(mDifficulty->GetCurrentRangeValue());
    // The range test keeps an out-of-range slider value from reaching the options and the computer
    // players.
    const bool difficulty = v >= 1 && v <= 10 && Changed(v, mRead.mDifficulty);
    if (difficulty) {
        options.mDifficultySlider = v;
        options.mDifficultyLevel = ZVSEDifficultyLevelFromSlider(v);
    }
    // Player 0 is left out, and players without a computer player are passed over. This runs
    // before the test for player 0 below, so a difficulty change is stored even when that test
    // ends the method.
    for (uint32_t i = 1; i <= kzvSEMaxPlayers; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
        ZVComputerPlayer* computer = player != nullptr ? player->GetComputerPlayer() : nullptr;
        if (computer != nullptr && difficulty) computer->SetDifficultySlider(v);
    }
    // The rest is the scenario's own: only for a world that has one.
    if (gWorld.GetPlayer(0) == nullptr) return;
    if (Changed(mUnitLimit->GetCurrentRangeValue(), mRead.mUnitLimit)) {
        // Negative values become 0 before the cast, which would otherwise turn -1 into a huge
        // unsigned limit.
        const auto limit = static_cast<uint32_t>(std::max(0L, mUnitLimit->GetCurrentRangeValue()));
        gWorld.SetGameUnitLimit(limit);
        options.mUnitLimit = static_cast<int32_t>(limit);
    }
    if (Changed(mWonders->GetCurrentRangeValue(), mRead.mWonders)) {
        gWorld.mWondersForVictory = static_cast<uint32_t>(std::max(0L, mWonders->GetCurrentRangeValue()));
        options.mWondersForVictory = static_cast<int32_t>(gWorld.mWondersForVictory);
    }
    for (const BoxField& field : BoxFields()) {
        if (!BoxChanged(field.id)) continue;
        const bool checked = GetBox(field.id)->GetIsChecked();
        if (field.world != nullptr) {
            field.world->store(checked ? 1 : 0);
        } else if (ZVMap* map = WorldMap()) {
            // What the box shows is what the map holds, both ways.
            map->SetMapFlags(checked ? (map->GetMapFlags() | 1u) : (map->GetMapFlags() & ~1u));
        }
        if (field.options != nullptr) options.*field.options = checked;
    }
    unsigned long line = 0;
    // The bound matters because ZVSESpeedOfLine treats any line above 2 as the fastest speed. The
    // world gets the speed itself, the options the line number.
    if (mSpeed->GetCurrentSelection(line) == 0 && line < 4 && Changed(static_cast<long>(line), mRead.mSpeed)) {
        gWorld.SetGameSpeed(ZVSESpeedOfLine(static_cast<uint32_t>(line)));
        gWorld.ApplyGameSpeed();
        options.mGameSpeed = static_cast<int32_t>(line);
    }
    if (mVariant->GetCurrentSelection(line) == 0 && line < ZVSELineCount(mVariant) &&
        Changed(static_cast<long>(line), mRead.mVariant)) {
        // This compares with the old variant, so it must come before the assignment below. Players
        // 0 to kzvSEMaxPlayers are marked only when the number really differs.
        if (static_cast<int32_t>(line) != options.mGameVariant)
            for (uint32_t p = 0; p <= kzvSEMaxPlayers; ++p) mPage->MarkPlayerForRebuild(p, 0);
        options.mGameVariant = static_cast<int32_t>(line);
    }
}
