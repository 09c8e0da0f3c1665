/*
 * Runs the player rows of the lobby: it turns clicks on a row into changes of that slot's record
 * in gGameOptions and draws the row back from the record. The event classes find the slot from the
 * control's index and send the change as a numbered item, some writing the record at once and
 * others leaving it to the message. Redrawing goes through ZVLobbyRefreshSlot, which picks the
 * parts by kind and lets ZVLobbyRowModesOf decide between an editable control and its label. The
 * refresh functions take no lock themselves, except ZVLobbyRefreshRows, which holds the read lock
 * over its whole pass. The type list's last shown mode per row is kept in sRowModes, so
 * ZVLobbyResetRowModes forces a refill.
 */
#include "halvenmoor/screens/ZVUILobbySlots.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVLobbyLists.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVUIManager.h"

extern UResourceFile* gResource;

namespace {

// Asked when the host picks another type for a row that a human holds.
inline constexpr long kKickQuestion = 10006;
// Stands in the civilisation label when the slot's civilisation is not among the names for the
// starting epoch.
inline constexpr long kUnknownCivilization = 31717;

// The selection of a list control, false without one.
bool Selection(UIEntity* entity, unsigned long& index) { return ZVLobbyListSelection(entity, index); }

// The slot of a row control, or -1.
int32_t SlotOf(UIEntity* entity, unsigned long first)
{
    // Each kind of row control has consecutive indices, one per slot, so first + 3 belongs to slot
    // 3. An entity that is no control, or an index outside first to first + kzvMaxPlayers - 1,
    // gives -1, which the callers must test before indexing the records.
    auto* control = dynamic_cast<UIControl*>(entity);
    if (control == nullptr || control->GetIndex() < first || control->GetIndex() >= first + kzvMaxPlayers) return -1;
    return static_cast<int32_t>(control->GetIndex() - first);
}

// The item numbers used here are 0 for the type, 2 for the colour, 3 for the team and 7 for the
// civilisation, the same numbers ZVLobbyRefreshSlot takes as its kinds. Without a sendGuaranteed
// service nothing is sent and the caller is not told.
void SendRecordItem(uint32_t item, uint32_t slot, uint32_t value)
{
    ZVMPlayerInformation message;
    message.mItemID = item;
    message.mSlot = slot;
    message.mValue = value;
    message.mFloatValue = 0.0f;
    if (ZVGetLobbyServices().sendGuaranteed) ZVGetLobbyServices().sendGuaranteed(message);
}

// Slot types as the lists and labels use them: 0 computer, 1 player, 2 observer, 3 open, 4 closed.
// Both 1 and 2 have a person behind them.
bool IsHumanType(uint32_t type) { return type == 1 || type == 2; }

} // namespace

// Picks one of the entry sets of ZVLobbyTypeEntries, never 0, which sRowModes reserves for a row
// not drawn yet. In game type 0 a computer, open or closed row passes both inner tests and reaches
// the last line: the host gets mode 6 without a network and mode 1 with one. Game type 2 and
// computer-only rows of type 1 go there directly.
uint32_t ZVLobbyTypeListMode(const ZVLobbyRowFacts& row)
{
    const bool human = IsHumanType(row.mSlotType);
    if (row.mGameType == 0) {
        if (row.mOwnRow) return 3;
        if (human) return row.mHost ? 2 : 1;
    } else if (row.mGameType == 1 && !row.mComputerOnly) {
        if (!row.mHost) return 1;
        return human ? 5 : 4;
    }
    return row.mHost && !row.mNetwork ? 6 : 1;
}

// The texts are 30240 open, 30241 computer, 30242 closed and 30250 observer; 0 stands for the
// player's own name. The order is a contract with ZVUIELEChangePlayerType, which turns a bare
// position back into a type, so a reordered or added entry has to be matched there.
std::vector<long> ZVLobbyTypeEntries(uint32_t mode)
{
    switch (mode) {
    case 1: return {30240, 30241, 30242};
    case 2: return {0, 30240, 30241, 30242};
    case 3: return {0, 30250};
    case 4: return {30240, 30241};
    case 5: return {0, 30240, 30241};
    case 6: return {30241, 30242};
    default: return {};
    }
}

std::string ZVLobbyPingText(float ping)
{
    // A negative ping counts as 0, and the shown number is rounded down to a multiple of 25. The
    // colour follows the unrounded value: 510 reads 500 but is already yellow, while exactly 500
    // is green; red begins at 1001, shown as 1000.
    const auto whole = static_cast<long>(std::floor(ping < 0.0f ? 0.0f : ping));
    const long shown = whole - whole % 25;
    const char* format = whole > 1000 ? "/r255/g0/b0#%ld" : whole > 500 ? "/r255/g255/b0#%ld" : "/r0/g255/b0#%ld";
    char text[64];
    std::snprintf(text, sizeof text, format, shown);
    return text;
}

uint32_t ZVLobbyNextColour(uint32_t colour, bool forward)
{
    // The modulo first brings a colour outside the range back into it. Going back adds
    // kzvLobbyColours - 1 instead of subtracting 1, because 0 - 1 would wrap round in unsigned
    // arithmetic; from 0 it gives the last colour.
    const uint32_t c = colour % kzvLobbyColours;
    return forward ? (c + 1) % kzvLobbyColours : (c + kzvLobbyColours - 1) % kzvLobbyColours;
}

// Writes the new type into the record under the write lock and sends it as item 0. The exception
// is another machine's human row, where the record stays as it is and a question is opened.
long ZVUIELEChangePlayerType::ProcessEvent(UIForm*, UIEntity* entity)
{
    const int32_t slot = SlotOf(entity, kzvLobbyFirstTypeList);
    unsigned long chosen = 0;
    if (slot < 0 || !Selection(entity, chosen)) return 0;
    ZVWriteHold hold(gGameOptions.GetLock());
    ZVPlayerOptions& record = gGameOptions.mPlayerOptions[static_cast<size_t>(slot)];
    uint32_t type = record.mPlayerType;
    if (record.mLocalFlag != 0) {
        // The own row: player or observer.
        type = chosen == 0 ? 1 : 2;
    } else {
        // The host's list: open, computer, closed (computer, closed alone),
        // after the name of a human row.
        const bool network = gGameOptions.mMultiplayer && slot < 8;
        // These follow the order of the list's entries. On a human row the name takes position 0,
        // so it means no change and the rest move down by one: in a network game, selection 2
        // becomes s = 1 and gives 0, computer. Without a network the open entry is missing, so
        // first = 1 and selection 1 on a computer's row gives offered[2] = 4, closed.
        const uint32_t offered[] = {3, 0, 4};
        const size_t first = network ? 0 : 1;
        unsigned long s = chosen;
        if (IsHumanType(record.mPlayerType)) {
            if (s == 0) return 0;
            --s;
        }
        // Also keeps a position past the table, such as a list filled for another mode could give,
        // from being read.
        if (first + s >= 3) return 0;
        type = offered[first + s];
    }
    // Choosing the type already in force sends nothing.
    if (type == record.mPlayerType) return 0;
    if (record.mLocalFlag == 0 && IsHumanType(record.mPlayerType)) {
        // Removing a human is asked first.
        hold.Release();
        if (gUIManager != nullptr)
            gUIManager->OpenErrorFormEx(ZVScreenText(kKickQuestion), 2, nullptr, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    record.mPlayerType = type;
    hold.Release();
    SendRecordItem(0, static_cast<uint32_t>(slot), type);
    return 0;
}

// The list position is the team number itself, so it can be compared with the record and sent
// unchanged. The read lock covers just the comparison and is gone before the message is sent.
long ZVUIELEChangeTeam::ProcessEvent(UIForm*, UIEntity* entity)
{
    const int32_t slot = SlotOf(entity, kzvLobbyFirstTeamList);
    unsigned long team = 0;
    if (slot < 0 || !Selection(entity, team)) return 0;
    {
        ZVReadHold hold(gGameOptions.GetLock());
        if (gGameOptions.mPlayerOptions[static_cast<size_t>(slot)].mTeam == team) return 0; // in force already
    }
    // The record changes when the message is executed, on every machine.
    SendRecordItem(3, static_cast<uint32_t>(slot), static_cast<uint32_t>(team));
    return 0;
}

// Steps from the colour held in the event, not from the record, so quick clicks move on even
// before the message has been executed. The record is not written here; ZVLobbyRefreshSlot later
// sets both events to the record's colour.
long ZVUIELEChangeColor::ProcessEvent(UIForm*, UIEntity* entity)
{
    const int32_t slot = SlotOf(entity, kzvLobbyFirstColour);
    if (slot < 0) return 0;
    mColour = ZVLobbyNextColour(mColour, mForward);
    // The button's other click shows the same colour.
    if (auto* button = dynamic_cast<UIControl*>(entity)) {
        // Left and right click are two event objects with a colour each. Without this a right
        // click after a left one would step back from the outdated colour.
        if (auto* partner = dynamic_cast<ZVUIELEChangeColor*>(button->GetTriggerEvent(mForward ? kzvTriggerRightReleased : kzvTriggerReleased)))
            partner->SetColour(mColour);
    }
    SendRecordItem(2, static_cast<uint32_t>(slot), mColour);
    return 0;
}

namespace {

UWideString CivilizationName(size_t index)
{
    // Stays empty without a resource file or when the table has no record at the index, so callers
    // can test the length.
    ZVCivilizationChoice choice;
    UWideString name;
    if (gResource != nullptr && ZVTessalineCivilizationTable::GetByIndex(index, choice))
        gResource->GetString(choice.mNameStringId, name);
    return name;
}

} // namespace

// Writes the record at once, updates the row's label and sends item 7 with the table index.
long ZVUIELEChooseCivilization::ProcessEvent(UIForm* form, UIEntity* entity)
{
    const int32_t slot = SlotOf(entity, kzvLobbyFirstCivilisationList);
    unsigned long s = 0;
    if (slot < 0 || form == nullptr || gResource == nullptr || !Selection(entity, s)) return 0;
    const UWideString text = ZVLobbyListText(dynamic_cast<UIControl*>(entity), s);
    // The list holds just the names for the starting epoch, so a position in it is not a table
    // index; the name is looked up to get one.
    const size_t index = ZVFindCivilizationByName(static_cast<const char*>(text), *gResource);
    if (index >= ZVTessalineCivilizationTable::GetCount()) return 0; // a name of no record
    bool lastEpoch = false;
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        ZVPlayerOptions& record = gGameOptions.mPlayerOptions[static_cast<size_t>(slot)];
        // Another machine's row is chosen for only when it is a computer's.
        if (record.mLocalFlag == 0 && record.mPlayerType != 0) return 0;
        record.mCivilization = static_cast<uint32_t>(index);
        // Read under the same lock as the record and used after it. Past the last civilisation
        // epoch the label keeps showing civilisation 0, whatever was chosen, as
        // ZVLobbyShowCivilization does.
        lastEpoch = gGameOptions.mStartingEpoch > kzvLobbyLastCivilizationEpoch;
    }
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvLobbyFirstCivilisationLabel + static_cast<unsigned long>(slot))))
        label->SetText(lastEpoch ? CivilizationName(0) : text);
    SendRecordItem(7, static_cast<uint32_t>(slot), static_cast<uint32_t>(index));
    return 0;
}

// Gives the own row its events on any machine, and the host those of the other rows and of the
// options panel. The slot and colours are copied out first so that no lock is held while binding.
// If several records are marked local, the first one counts.
void ZVLobbyApplyRoles(UIForm* form, bool host)
{
    if (form == nullptr) return;
    int32_t own = -1;
    std::array<uint32_t, kzvMaxPlayers> colours{};
    {
        ZVReadHold hold(gGameOptions.GetLock());
        for (size_t slot = 0; slot < kzvMaxPlayers; ++slot) {
            colours[slot] = gGameOptions.mPlayerOptions[slot].mColor;
            if (gGameOptions.mPlayerOptions[slot].mLocalFlag != 0 && own < 0) own = static_cast<int32_t>(slot);
        }
    }
    if (own >= 0) {
        const auto slot = static_cast<unsigned long>(own);
        ZVBindControlTrigger(form, kzvLobbyFirstTypeList + slot, kzvTriggerSelectionChanged, new ZVUIELEChangePlayerType);
        ZVBindControlTrigger(form, kzvLobbyFirstTeamList + slot, kzvTriggerSelectionChanged, new ZVUIELEChangeTeam);
        // Two separate events starting from the same colour: a left click goes forward, a right
        // click back.
        ZVBindControlTrigger(form, kzvLobbyFirstColour + slot, kzvTriggerReleased, new ZVUIELEChangeColor(true, colours[slot]));
        ZVBindControlTrigger(form, kzvLobbyFirstColour + slot, kzvTriggerRightReleased, new ZVUIELEChangeColor(false, colours[slot]));
        ZVBindControlTrigger(form, kzvLobbyFirstCivilisationList + slot, kzvTriggerSelectionChanged,
                             new ZVUIELEChooseCivilization);
    }
    // A machine that is not the host stops here, leaving the other rows and the options panel
    // without events.
    if (!host) return;
    // Row 0 is left out, and the own row already has its events. Team and colour events of other
    // rows are not bound here; ZVLobbyShowSlotControls adds them once a control becomes editable.
    for (unsigned long slot = 1; slot < kzvMaxPlayers; ++slot) {
        if (static_cast<int32_t>(slot) == own) continue;
        ZVBindControlTrigger(form, kzvLobbyFirstTypeList + slot, kzvTriggerSelectionChanged, new ZVUIELEChangePlayerType);
        // The host also chooses the computer players' civilisations.
        ZVBindControlTrigger(form, kzvLobbyFirstCivilisationList + slot, kzvTriggerSelectionChanged,
                             new ZVUIELEChooseCivilization);
    }
    ZVLobbyBindOptionEvents(form);
}

// An open slot has three readings: in a saved game (2) the name kept in the record, in a scenario
// (1) whose host is frozen the computer text, since ZVLobbyRowModesOf treats it as a computer's
// row then, and otherwise the open text.
UWideString ZVLobbyTypeLabel(const ZVPlayerOptions& record, int32_t gameType, bool hostFrozen)
{
    switch (record.mPlayerType) {
    case 0: return ZVScreenText(30241);
    case 1:
    case 2: return ZVLiteralText(record.mPlayerName);
    case 3:
        if (gameType == 2) return ZVLiteralText(record.mPlayerName);
        return ZVScreenText(gameType == 1 && hostFrozen ? 30241 : 30240);
    default: return ZVScreenText(30242);
    }
}

// Teams 0 and 5 have texts of their own; the others show their number, so team 3 reads "3".
UWideString ZVLobbyTeamLabel(uint32_t team)
{
    if (team == 0) return ZVScreenText(7212);
    if (team == 5) return ZVScreenText(7211);
    return UWideString(std::to_string(team).c_str());
}

namespace {

// The type-list mode each row showed last (0: none yet).
std::array<uint32_t, kzvMaxPlayers> sRowModes{};

void ShowRowControl(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* control = form->GetControl(index)) control->SetDisplayMode(shown ? 1 : 0);
}

void SetRowLabel(UIForm* form, unsigned long index, const UWideString& text)
{
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(index))) label->SetText(text);
}

// The editable control or, in its place, its label; nothing in mode 2. A
// form without the editable control shows the label.
void ShowPair(UIForm* form, unsigned long editable, unsigned long label, uint32_t mode, bool shown)
{
    if (mode == kzvLobbyRowEditable && form->GetControl(editable) == nullptr) mode = kzvLobbyRowLabel;
    ShowRowControl(form, editable, shown && mode == kzvLobbyRowEditable);
    ShowRowControl(form, label, shown && mode == kzvLobbyRowLabel);
}

// The type list's entries of a mode, the player's name for its entry 0.
std::vector<UWideString> TypeEntries(uint32_t mode, const ZVPlayerOptions& record)
{
    std::vector<UWideString> lines;
    for (long id : ZVLobbyTypeEntries(mode)) lines.push_back(id == 0 ? ZVLobbyEntryText(ZVLiteralText(record.mPlayerName)) : ZVLobbyEntryText(id));
    return lines;
}

// The entry of the slot's type among a mode's entries, or past the end.
unsigned long TypeEntry(uint32_t mode, uint32_t type)
{
    // A type may have no entry, as closed (4) in mode 4 or a human in mode 1; the result is then
    // ~0ul, and the caller passes that on as the selection.
    const std::vector<long> entries = ZVLobbyTypeEntries(mode);
    long wanted = 0;
    switch (type) {
    case 0: wanted = 30241; break;
    case 1: wanted = 0; break;
    case 2: wanted = mode == 3 ? 30250 : 0; break;
    case 3: wanted = 30240; break;
    default: wanted = 30242; break;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == wanted) return static_cast<unsigned long>(i);
    return ~0ul;
}

// Fills the type list if needed, selects the slot's type and shows either the list or its label.
// Expects the caller to hold the options' lock.
void ShowType(UIForm* form, uint32_t slot, bool shown)
{
    const ZVGameOptions& o = gGameOptions;
    const ZVPlayerOptions& record = o.mPlayerOptions[slot];
    const bool host = ZVLobbyIsHost();
    const bool countdown = ZVLobbyIsCountdownRunning();
    const bool hostFrozen = o.mPlayerOptions[0].mKind5Flag != 0;
    const bool own = record.mLocalFlag != 0;
    ZVLobbyRowFacts facts;
    facts.mHost = host;
    facts.mNetwork = o.mMultiplayer;
    facts.mGameType = o.mGameKind;
    facts.mOwnRow = own;
    facts.mSlotType = record.mPlayerType;
    facts.mComputerOnly = record.mOpenFlag != 0;
    const uint32_t mode = ZVLobbyTypeListMode(facts);
    UIControl* list = form->GetControl(kzvLobbyFirstTypeList + slot);
    const std::vector<UWideString> lines = TypeEntries(mode, record);
    // The list is refilled when the mode, the number of lines or any line differs. Comparing the
    // texts catches a player's new name, which changes entry 0 while the mode stays the same.
    bool same = sRowModes[slot] == mode && ZVLobbyListCount(list) == lines.size();
    for (size_t i = 0; same && i < lines.size(); ++i) same = ZVLobbyListText(list, static_cast<unsigned long>(i)) == lines[i];
    if (!same) {
        ZVLobbyListFill(list, lines);
        sRowModes[slot] = mode;
    }
    // Done after the fill, since the position counts in the new lines. It must not fire the
    // selection event: ZVUIELEChangePlayerType would take the write lock while the refresh still
    // holds the read lock.
    ZVLobbyListSelectQuietly(list, TypeEntry(mode, record.mPlayerType));
    // Who may change the type: the own row of a network game, the host any
    // other row, neither in a saved game, while frozen or counting down.
    bool editable = false;
    if (o.mGameKind != 2 && !countdown) {
        if (own)
            editable = o.mMultiplayer && record.mKind5Flag == 0 && o.mGameKind != 1;
        else
            editable = host && !hostFrozen &&
                       !(o.mGameKind == 1 && (record.mOpenFlag != 0 || record.mPlayerType == 4));
    }
    // Observers in green, the open slots of a saved game in yellow (red where
    // a human played), everyone else white.
    std::string colour;
    if (record.mPlayerType == 2) colour = "/r0/g255/b0#";
    if (record.mPlayerType == 3 && o.mGameKind == 2) colour = record.mSavedPlayerType == 1 ? "/r255/g0/b0#" : "/r255/g255/b0#";
    const UWideString text = ZVLobbyTypeLabel(record, o.mGameKind, hostFrozen);
    SetRowLabel(form, kzvLobbyFirstTypeLabel + slot,
                colour.empty() ? text : UWideString((colour + static_cast<const char*>(text)).c_str()));
    ShowPair(form, kzvLobbyFirstTypeList + slot, kzvLobbyFirstTypeLabel + slot,
             editable ? kzvLobbyRowEditable : kzvLobbyRowLabel, shown);
}

// The colour table's colour of a slot's colour.
bool SlotColour(uint32_t colour, GEColor& out)
{
    // Returns false and leaves out untouched for a colour the table lacks; the refresh then keeps
    // the controls' present background.
    ZVPlayerColors colours;
    if (!ZVColorTable::GetEntry(colour, colours)) return false;
    const auto& c = colours.mColors[0];
    out = GEColor(c[0], c[1], c[2]);
    return true;
}

} // namespace

// Decides per slot which controls are editable, which show a label and which keep the default of
// ZVLobbyRowModes, as an open or closed row mostly does. Example: on the host of an unfrozen game
// of kind 0 with no countdown, a computer's team is editable, while on other machines the same row
// shows the label.
ZVLobbyRowModes ZVLobbyRowModesOf(uint32_t slot)
{
    ZVLobbyRowModes modes;
    if (slot >= kzvMaxPlayers) return modes;
    const ZVGameOptions& o = gGameOptions;
    const ZVPlayerOptions& record = o.mPlayerOptions[slot];
    const uint32_t type = record.mPlayerType;
    const bool hostFrozen = o.mPlayerOptions[0].mKind5Flag != 0;
    const bool countdown = ZVLobbyIsCountdownRunning();
    const bool own = record.mLocalFlag != 0;
    const bool host = ZVLobbyIsHost();
    // A player's row (or an open slot of a frozen scenario, a computer's).
    const bool active = type == 0 || type == 1 || (type == 3 && o.mGameKind == 1 && hostFrozen);
    // Needs game kind 0, so the open slot of a frozen scenario, which is kind 1, counts as active
    // and still ends up with labels.
    const bool changeable = active && o.mGameKind == 0 && record.mKind5Flag == 0;
    // The own row, or on the host a computer's row; another human's row is never changed from
    // here.
    const bool mine = own || (host && type == 0);
    const bool players = type == 0 || type == 1 || (type == 3 && o.mGameKind == 1 && hostFrozen);
    if (players) {
        modes.mTeam = changeable && !countdown && mine ? kzvLobbyRowEditable : kzvLobbyRowLabel;
        modes.mCivilization =
            changeable && mine && o.mStartingEpoch <= kzvLobbyLastCivilizationEpoch ? kzvLobbyRowEditable : kzvLobbyRowLabel;
    }
    // Only human players show a colour; only their own machine changes it.
    if (type == 1) modes.mColour = changeable && !countdown && own ? kzvLobbyRowEditable : kzvLobbyRowLabel;
    // Players' rows show their online numbers; a computer's (and on the host
    // a scenario's observer) keeps the label hidden.
    if (type == 1) modes.mNumber = kzvLobbyRowEditable;
    // For the number these modes merely mean shown or hidden: ZVLobbyShowSlotControls displays it
    // in the editable mode alone.
    if (type == 0 || (type == 2 && host && o.mGameKind == 1)) modes.mNumber = kzvLobbyRowLabel;
    return modes;
}

void ZVLobbyShowSlotControls(UIForm* form, uint32_t slot, const ZVLobbyRowModes& modes)
{
    if (form == nullptr || slot >= kzvMaxPlayers) return;
    // Rows past the visible ones keep their contents up to date but have their controls hidden.
    const bool shown = slot < kzvLobbyShownRows;
    // An editable control carries its event (a computer's row on the host).
    auto bind = [&](unsigned long index, unsigned long trigger, uint32_t mode, auto make) {
        UIControl* control = form->GetControl(index);
        // A control that already has an event for the trigger keeps it, so repeated refreshes do
        // not replace the events of ZVLobbyApplyRoles. The event is created only after these
        // tests, so none is allocated in vain.
        if (mode == kzvLobbyRowEditable && control != nullptr && control->GetTriggerEvent(trigger) == nullptr)
            ZVBindTrigger(control, trigger, make());
    };
    const uint32_t colour = gGameOptions.mPlayerOptions[slot].mColor % kzvLobbyColours;
    bind(kzvLobbyFirstTeamList + slot, kzvTriggerSelectionChanged, modes.mTeam, [] { return new ZVUIELEChangeTeam; });
    bind(kzvLobbyFirstColour + slot, kzvTriggerReleased, modes.mColour, [&] { return new ZVUIELEChangeColor(true, colour); });
    bind(kzvLobbyFirstColour + slot, kzvTriggerRightReleased, modes.mColour,
         [&] { return new ZVUIELEChangeColor(false, colour); });
    bind(kzvLobbyFirstCivilisationList + slot, kzvTriggerSelectionChanged, modes.mCivilization,
         [] { return new ZVUIELEChooseCivilization; });
    ShowPair(form, kzvLobbyFirstTeamList + slot, kzvLobbyFirstTeamLabel + slot, modes.mTeam, shown);
    ShowPair(form, kzvLobbyFirstColour + slot, kzvLobbyFirstSwatch + slot, modes.mColour, shown);
    ShowPair(form, kzvLobbyFirstCivilisationList + slot, kzvLobbyFirstCivilisationLabel + slot, modes.mCivilization, shown);
    // The online number shows only while an online service reports it.
    ShowRowControl(form, kzvLobbyFirstNumber + slot,
                   shown && modes.mNumber == kzvLobbyRowEditable && ZVGameSpy::Exists());
}

// No list mode is 0, so the next ShowType finds a difference in each row and fills its list anew.
// Needed when the lists no longer hold what sRowModes remembers.
void ZVLobbyResetRowModes() { sRowModes.fill(0); }

// Redraws one part of a row, or all of it with kzvLobbyRefreshAll. Kinds 0, 2, 3 and 7 are the
// items the events send; 1 is the ping and 5 redraws just the controls' modes. Expects the caller
// to hold the options' lock.
void ZVLobbyRefreshSlot(UIForm* form, uint32_t slot, uint32_t kind)
{
    if (form == nullptr || slot >= kzvMaxPlayers) return;
    const ZVPlayerOptions& record = gGameOptions.mPlayerOptions[slot];
    const bool shown = slot < kzvLobbyShownRows;
    const bool all = kind == kzvLobbyRefreshAll;
    if (all || kind == 0) ShowType(form, slot, shown);
    // Slot 0 gets no ping. A row that is no longer human has its text emptied as well as hidden,
    // so an old value cannot reappear.
    if ((all || kind == 1) && slot > 0) {
        const bool human = record.mPlayerType == 1 || record.mPlayerType == 2;
        SetRowLabel(form, kzvLobbyFirstPing + slot, human ? UWideString(ZVLobbyPingText(record.mPing).c_str()) : UWideString());
        ShowRowControl(form, kzvLobbyFirstPing + slot, shown && human);
    }
    if (all || kind == 3) {
        SetRowLabel(form, kzvLobbyFirstTeamLabel + slot, ZVLobbyTeamLabel(record.mTeam));
        // The team number serves directly as the list position, the reverse of ZVUIELEChangeTeam.
        ZVLobbyListSelectQuietly(form->GetControl(kzvLobbyFirstTeamList + slot), record.mTeam);
    }
    if (all || kind == 2) {
        GEColor colour;
        if (SlotColour(record.mColor, colour)) {
            // The label and the button get the same background, so switching between them does not
            // change the colour seen.
            for (unsigned long index : {kzvLobbyFirstSwatch + slot, kzvLobbyFirstColour + slot}) {
                if (UIControl* control = form->GetControl(index)) {
                    control->SetBgColor(colour);
                    control->SetBgOpacity(1.0f);
                }
            }
        }
        // Both clicks of the colour button go on from the slot's colour.
        if (UIControl* button = form->GetControl(kzvLobbyFirstColour + slot)) {
            // Corrects the colour the events hold when the record was changed by a message;
            // otherwise the next click would step from the old one.
            for (unsigned long trigger : {kzvTriggerReleased, kzvTriggerRightReleased})
                if (auto* event = dynamic_cast<ZVUIELEChangeColor*>(button->GetTriggerEvent(trigger)))
                    event->SetColour(record.mColor % kzvLobbyColours);
        }
    }
    if (all || kind == 7) ZVLobbyShowCivilization(form, slot);
    if ((all || kind == kzvLobbyRefreshNumber) && gUIManager != nullptr && gUIManager->IsFormVisible(form))
        SetRowLabel(form, kzvLobbyFirstNumber + slot, UWideString(std::to_string(record.mSessionValue).c_str()));
    // Who may change what follows the type, the countdown and the freeze.
    if (all || kind == 0 || kind == 5) ZVLobbyShowSlotControls(form, slot, ZVLobbyRowModesOf(slot));
    // Done for every kind, since the warning depends on all rows' types and not on the part
    // redrawn.
    ZVLobbyShowLowMemoryWarning(form);
}

bool ZVLobbyWarnsOfLowMemory(const ZVGameOptions& options, uint64_t physicalMemory)
{
    // A memory size of 0 is taken as unknown and gives no warning.
    if (!options.mMultiplayer || physicalMemory == 0 || physicalMemory >= kzvLobbyLowMemoryBytes) return false;
    // Computers and players count, observers, open and closed slots do not: one player with two
    // computers makes 3 and warns, one player with one computer and two observers does not.
    uint32_t played = 0;
    for (const ZVPlayerOptions& record : options.mPlayerOptions)
        if (record.mPlayerType == 0 || record.mPlayerType == 1) ++played;
    return played >= 3;
}

void ZVLobbyShowLowMemoryWarning(UIForm* form)
{
    UIControl* warning = form != nullptr ? form->GetControl(kzvLobbyLowMemoryWarning) : nullptr;
    if (warning == nullptr) return;
    // Hidden first, so the warning stays off when no memory service is set or the condition no
    // longer holds.
    warning->SetDisplayMode(0);
    const auto& memory = ZVGetLobbyServices().physicalMemory;
    if (memory && ZVLobbyWarnsOfLowMemory(gGameOptions, memory())) warning->SetDisplayMode(1);
}

// Rebuilds the list from the names for the starting epoch and selects the slot's own. Past the
// last civilisation epoch the list is emptied, and players' and computers' labels show
// civilisation 0. The record itself is not changed.
void ZVLobbyShowCivilization(UIForm* form, uint32_t slot)
{
    if (form == nullptr || slot >= kzvMaxPlayers || gResource == nullptr) return;
    const ZVPlayerOptions& record = gGameOptions.mPlayerOptions[slot];
    auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvLobbyFirstCivilisationLabel + slot));
    UIControl* list = form->GetControl(kzvLobbyFirstCivilisationList + slot);
    if (gGameOptions.mStartingEpoch > kzvLobbyLastCivilizationEpoch) {
        ZVLobbyListFill(list, {});
        if (label != nullptr && record.mPlayerType <= 1) label->SetText(CivilizationName(0));
        return;
    }
    std::vector<std::string> names;
    ZVTessalineCivilizationTable::ListNamesForEpoch(gGameOptions.mStartingEpoch, names, true, *gResource);
    const UWideString own = CivilizationName(record.mCivilization);
    unsigned long chosen = 0;
    bool found = false;
    std::vector<UWideString> lines;
    for (size_t i = 0; i < names.size(); ++i) {
        lines.emplace_back(names[i].c_str());
        // An empty name means the civilisation could not be looked up and must not match an entry.
        // The first match wins; without one the list stands at entry 0 while the label shows the
        // unknown text.
        if (!found && own.GetLength() > 0 && names[i] == static_cast<const char*>(own)) {
            chosen = static_cast<unsigned long>(i);
            found = true;
        }
    }
    ZVLobbyListFill(list, lines);
    ZVLobbyListSelectQuietly(list, chosen);
    if (label != nullptr) label->SetText(found ? own : ZVScreenText(kUnknownCivilization));
}

void ZVLobbyRefreshRows(UIForm* form)
{
    // One read lock covers all the rows, so they are drawn from the same state of the options.
    // Nothing called from here may take the write lock.
    ZVReadHold hold(gGameOptions.GetLock());
    for (uint32_t slot = 0; slot < kzvMaxPlayers; ++slot) ZVLobbyRefreshSlot(form, slot, kzvLobbyRefreshAll);
}
