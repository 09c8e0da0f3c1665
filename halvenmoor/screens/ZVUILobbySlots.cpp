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
#include "halvenmoor/shell/ZVGameSetupTables.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/shell/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVUIManager.h"

extern UResourceFile* gResource;

namespace {

inline constexpr long kKickQuestion = 10006;
inline constexpr long kUnknownCivilization = 31717;
inline constexpr int32_t kLastCivilizationEpoch = 9;

// The selection of a list control, false without one.
bool Selection(UIEntity* entity, unsigned long& index)
{
    if (auto* combo = dynamic_cast<UIComboBox*>(entity)) return combo->GetCurrentSelection(index) == 0;
    if (auto* list = dynamic_cast<UILBString*>(entity)) return list->GetCurrentSelection(index) == 0;
    return false;
}

// The slot of a row control, or -1.
int32_t SlotOf(UIEntity* entity, unsigned long first)
{
    auto* control = dynamic_cast<UIControl*>(entity);
    if (control == nullptr || control->GetIndex() < first || control->GetIndex() >= first + kzvMaxPlayers) return -1;
    return static_cast<int32_t>(control->GetIndex() - first);
}

void SendRecordItem(uint32_t item, uint32_t slot, uint32_t value)
{
    ZVMPlayerInformation message;
    message.mItemID = item;
    message.mSlot = slot;
    message.mValue = value;
    message.mFloatValue = 0.0f;
    if (ZVGetLobbyServices().sendGuaranteed) ZVGetLobbyServices().sendGuaranteed(message);
}

bool IsHumanType(uint32_t type) { return type == 1 || type == 2; }

} // namespace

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
    const auto whole = static_cast<long>(std::floor(ping < 0.0f ? 0.0f : ping));
    const long shown = whole - whole % 25;
    const char* format = whole > 1000 ? "/r255/g0/b0#%ld" : whole > 500 ? "/r255/g255/b0#%ld" : "/r0/g255/b0#%ld";
    char text[64];
    std::snprintf(text, sizeof text, format, shown);
    return text;
}

uint32_t ZVLobbyNextColour(uint32_t colour, bool forward)
{
    const uint32_t c = colour % kzvLobbyColours;
    return forward ? (c + 1) % kzvLobbyColours : (c + kzvLobbyColours - 1) % kzvLobbyColours;
}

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
        const uint32_t offered[] = {3, 0, 4};
        const size_t first = network ? 0 : 1;
        unsigned long s = chosen;
        if (IsHumanType(record.mPlayerType)) {
            if (s == 0) return 0;
            --s;
        }
        if (first + s >= 3) return 0;
        type = offered[first + s];
    }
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

long ZVUIELEChangeTeam::ProcessEvent(UIForm*, UIEntity* entity)
{
    const int32_t slot = SlotOf(entity, kzvLobbyFirstTeamList);
    unsigned long team = 0;
    if (slot < 0 || !Selection(entity, team)) return 0;
    // The record changes when the message is executed, on every machine.
    SendRecordItem(3, static_cast<uint32_t>(slot), static_cast<uint32_t>(team));
    return 0;
}

long ZVUIELEChangeColor::ProcessEvent(UIForm*, UIEntity* entity)
{
    const int32_t slot = SlotOf(entity, kzvLobbyFirstColour);
    if (slot < 0) return 0;
    mColour = ZVLobbyNextColour(mColour, mForward);
    // The button's other click shows the same colour.
    if (auto* button = dynamic_cast<UIControl*>(entity)) {
        if (auto* partner = dynamic_cast<ZVUIELEChangeColor*>(button->GetTriggerEvent(mForward ? 1014 : kzvTriggerReleased)))
            partner->SetColour(mColour);
    }
    SendRecordItem(2, static_cast<uint32_t>(slot), mColour);
    return 0;
}

namespace {

UWideString CivilizationName(size_t index)
{
    ZVCivilizationChoice choice;
    UWideString name;
    if (gResource != nullptr && ZVTessalineCivilizationTable::GetByIndex(index, choice))
        gResource->GetString(choice.mNameStringId, name);
    return name;
}

} // namespace

long ZVUIELEChooseCivilization::ProcessEvent(UIForm* form, UIEntity* entity)
{
    const int32_t slot = SlotOf(entity, kzvLobbyFirstCivilisationList);
    auto* list = dynamic_cast<UILBString*>(entity);
    unsigned long s = 0;
    if (slot < 0 || form == nullptr || list == nullptr || gResource == nullptr || !Selection(entity, s)) return 0;
    UWideString text;
    list->GetData(text, s);
    const size_t index = ZVFindCivilizationByName(static_cast<const char*>(text), *gResource);
    if (index >= ZVTessalineCivilizationTable::GetCount()) return 0; // a name of no record
    bool lastEpoch = false;
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        ZVPlayerOptions& record = gGameOptions.mPlayerOptions[static_cast<size_t>(slot)];
        // Another machine's row is chosen for only when it is a computer's.
        if (record.mLocalFlag == 0 && record.mPlayerType != 0) return 0;
        record.mCivilization = static_cast<uint32_t>(index);
        lastEpoch = gGameOptions.mStartingEpoch > kLastCivilizationEpoch;
    }
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvLobbyFirstCivilisationLabel + static_cast<unsigned long>(slot))))
        label->SetText(lastEpoch ? CivilizationName(0) : text);
    SendRecordItem(7, static_cast<uint32_t>(slot), static_cast<uint32_t>(index));
    return 0;
}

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
        ZVBindControlTrigger(form, kzvLobbyFirstColour + slot, kzvTriggerReleased, new ZVUIELEChangeColor(true, colours[slot]));
        ZVBindControlTrigger(form, kzvLobbyFirstColour + slot, 1014, new ZVUIELEChangeColor(false, colours[slot]));
        ZVBindControlTrigger(form, kzvLobbyFirstCivilisationList + slot, kzvTriggerSelectionChanged,
                             new ZVUIELEChooseCivilization);
    }
    if (!host) return;
    for (unsigned long slot = 1; slot < kzvMaxPlayers; ++slot) {
        if (static_cast<int32_t>(slot) == own) continue;
        ZVBindControlTrigger(form, kzvLobbyFirstTypeList + slot, kzvTriggerSelectionChanged, new ZVUIELEChangePlayerType);
        // The host also chooses the computer players' civilisations.
        ZVBindControlTrigger(form, kzvLobbyFirstCivilisationList + slot, kzvTriggerSelectionChanged,
                             new ZVUIELEChooseCivilization);
    }
    ZVLobbyBindOptionEvents(form);
}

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

UWideString ZVLobbyTeamLabel(uint32_t team)
{
    if (team == 0) return ZVScreenText(7212);
    if (team == 5) return ZVScreenText(7211);
    return UWideString(std::to_string(team).c_str());
}

namespace {

void ShowRowControl(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* control = form->GetControl(index)) control->SetDisplayMode(shown ? 1 : 0);
}

void SetRowLabel(UIForm* form, unsigned long index, const UWideString& text)
{
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(index))) label->SetText(text);
}

} // namespace

void ZVLobbyRefreshSlot(UIForm* form, uint32_t slot, uint32_t kind)
{
    if (form == nullptr || slot >= kzvMaxPlayers) return;
    const ZVPlayerOptions& record = gGameOptions.mPlayerOptions[slot];
    const bool shown = slot < kzvLobbyShownRows;
    const bool all = kind == kzvLobbyRefreshAll;
    const bool player = record.mPlayerType <= 2;
    if (all || kind == 0) {
        SetRowLabel(form, kzvLobbyFirstTypeLabel + slot,
                    ZVLobbyTypeLabel(record, gGameOptions.mGameKind, gGameOptions.mPlayerOptions[0].mKind5Flag != 0));
        ShowRowControl(form, kzvLobbyFirstTypeLabel + slot, shown);
    }
    if ((all || kind == 1) && slot > 0) {
        const bool human = record.mPlayerType == 1 || record.mPlayerType == 2;
        SetRowLabel(form, kzvLobbyFirstPing + slot, human ? UWideString(ZVLobbyPingText(record.mPing).c_str()) : UWideString());
        ShowRowControl(form, kzvLobbyFirstPing + slot, shown && human);
    }
    if (all || kind == 3) {
        SetRowLabel(form, kzvLobbyFirstTeamLabel + slot, ZVLobbyTeamLabel(record.mTeam));
        ShowRowControl(form, kzvLobbyFirstTeamLabel + slot, shown && player);
    }
    if (all || kind == 2) {
        ZVPlayerColors colours;
        if (UIControl* swatch = form->GetControl(kzvLobbyFirstSwatch + slot)) {
            if (ZVColorTable::GetEntry(record.mColor, colours)) {
                const auto& c = colours.mColors[0];
                swatch->SetBgColor(GEColor(c[0], c[1], c[2]));
                swatch->SetBgOpacity(1.0f);
            }
            swatch->SetDisplayMode(shown && (record.mPlayerType == 1) ? 1 : 0);
        }
    }
    if (all || kind == 7) ZVLobbyShowCivilization(form, slot);
}

void ZVLobbyShowCivilization(UIForm* form, uint32_t slot)
{
    if (form == nullptr || slot >= kzvMaxPlayers || gResource == nullptr) return;
    const ZVPlayerOptions& record = gGameOptions.mPlayerOptions[slot];
    auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvLobbyFirstCivilisationLabel + slot));
    auto* list = dynamic_cast<UILBString*>(form->GetControl(kzvLobbyFirstCivilisationList + slot));
    if (gGameOptions.mStartingEpoch > kLastCivilizationEpoch) {
        if (label != nullptr && record.mPlayerType <= 1) label->SetText(CivilizationName(0));
        return;
    }
    std::vector<std::string> names;
    ZVTessalineCivilizationTable::ListNamesForEpoch(gGameOptions.mStartingEpoch, names, true, *gResource);
    const UWideString own = CivilizationName(record.mCivilization);
    unsigned long chosen = 0;
    bool found = false;
    if (list != nullptr) {
        list->DeleteAllEntries();
        for (size_t i = 0; i < names.size(); ++i) {
            list->AppendLine(UWideString(names[i].c_str()));
            if (!found && own.GetLength() > 0 && names[i] == static_cast<const char*>(own)) {
                chosen = static_cast<unsigned long>(i);
                found = true;
            }
        }
        if (list->GetLineCount() > 0) list->ChangeSelectionIndex(chosen, false, false);
    }
    if (label != nullptr) label->SetText(found ? own : ZVScreenText(kUnknownCivilization));
}

void ZVLobbyRefreshRows(UIForm* form)
{
    ZVReadHold hold(gGameOptions.GetLock());
    for (uint32_t slot = 0; slot < kzvMaxPlayers; ++slot) ZVLobbyRefreshSlot(form, slot, kzvLobbyRefreshAll);
}
