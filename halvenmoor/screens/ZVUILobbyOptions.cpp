#include "halvenmoor/screens/ZVUILobbyOptions.h"

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/shell/ZVGameOptions.h"
#include "halvenmoor/shell/ZVGameSetupTables.h"
#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

inline constexpr size_t kUnitLimitTableEntry = 26;
inline constexpr int32_t kUnitLimitStep = 250;

bool Selection(UIEntity* entity, unsigned long& index, unsigned long& count)
{
    if (auto* list = dynamic_cast<UILBString*>(entity)) {
        count = list->GetLineCount();
        return list->GetCurrentSelection(index) == 0;
    }
    if (auto* combo = dynamic_cast<UIComboBox*>(entity)) {
        count = 0;
        return combo->GetCurrentSelection(index) == 0;
    }
    return false;
}

// The value the set-up options hold for a list or check-box option (the
// check boxes as 1 or 0); false for an option of no such control.
bool HeldValue(uint32_t option, uint32_t& value)
{
    const ZVGameOptions& o = gGameOptions;
    switch (option) {
    case 1: value = static_cast<uint32_t>(o.mMapSize); return true;
    case 3: value = o.mStartingResources != 0 ? 1 : 0; return true;
    case 5: value = static_cast<uint32_t>(o.mEndingEpoch); return true;
    case 7: value = o.mWondersForVictory != 0 ? 1 : 0; return true;
    case 10: value = static_cast<uint32_t>(o.mGameSpeed); return true;
    case 11: value = o.mRecordGame ? 1 : 0; return true;
    case 13: value = o.mRevealMap ? 1 : 0; return true;
    case 14: value = o.mLockTeams ? 1 : 0; return true;
    case 17: value = o.mVictoryAllowed ? 1 : 0; return true;
    default: return false;
    }
}

// Whether the value is news: the entry already in force sends nothing (a
// refresh that sets a list's selection fires its event again).
bool Differs(uint32_t option, uint32_t value)
{
    uint32_t held = 0;
    return !HeldValue(option, held) || held != value;
}

} // namespace

bool ZVLobbyOptionValue(ZVLobbyOptionKind kind, uint32_t option, UIEntity* entity, uint32_t& value)
{
    if (kind == ZVLobbyOptionKind::CheckBox) {
        auto* box = dynamic_cast<UICheckBox*>(entity);
        if (box == nullptr) return false;
        value = box->GetIsChecked() ? 1 : 0;
        ZVReadHold hold(gGameOptions.GetLock());
        return Differs(option, value);
    }
    unsigned long s = 0;
    unsigned long count = 0;
    if (!Selection(entity, s, count)) return false;
    ZVReadHold hold(gGameOptions.GetLock());
    switch (kind) {
    case ZVLobbyOptionKind::List: value = static_cast<uint32_t>(s); return Differs(option, value);
    case ZVLobbyOptionKind::StartingEpoch:
        value = static_cast<uint32_t>(s + 5);
        return static_cast<int32_t>(value) != gGameOptions.mStartingEpoch;
    case ZVLobbyOptionKind::EndingEpoch:
        value = static_cast<uint32_t>(s) +
                static_cast<uint32_t>(gGameOptions.mStartingEpoch == 10 ? 5 : gGameOptions.mStartingEpoch);
        return Differs(option, value);
    case ZVLobbyOptionKind::UnitLimit: {
        const int32_t smallest = ZVWorldTable::GetInteger(kUnitLimitTableEntry);
        if (count != 0 && s + 1 == count) {
            value = static_cast<uint32_t>(kzvNoUnitLimit);
            return gGameOptions.mUnitLimit != kzvNoUnitLimit;
        }
        value = static_cast<uint32_t>(smallest + kUnitLimitStep * static_cast<int32_t>(s));
        return gGameOptions.mUnitLimit == kzvNoUnitLimit ||
               static_cast<int32_t>(s) != (gGameOptions.mUnitLimit - smallest) / kUnitLimitStep;
    }
    default: return false;
    }
}

long ZVUIELEOption::ProcessEvent(UIForm*, UIEntity* entity)
{
    uint32_t value = 0;
    if (!ZVLobbyOptionValue(mKind, mOption, entity, value)) return 0;
    const ZVMGameOptions message(mOption, value);
    if (ZVGetLobbyServices().sendGuaranteed) ZVGetLobbyServices().sendGuaranteed(message);
    return 0;
}

long ZVUIELEGameMapType::ProcessEvent(UIForm*, UIEntity*)
{
    UIForm* picker = ZVGetForm(kzvFormRandomMapType);
    if (picker == nullptr || gUserInterface == nullptr) return 0;
    ZVBindFormOpenEvent(picker, new ZVUIERMEOpenRandomMapForm);
    gUserInterface->PostPushForm(picker, true);
    return 0;
}

void ZVLobbyBindOptionEvents(UIForm* form)
{
    if (form == nullptr) return;
    // The map picture and the map name button open the map-type form.
    for (unsigned long control : {179ul, 28ul})
        ZVBindControlTrigger(form, control, kzvTriggerReleased, new ZVUIELEGameMapType);
    struct Row {
        unsigned long control;
        ZVLobbyOptionKind kind;
        uint32_t option;
    };
    static const Row lists[] = {
        {177, ZVLobbyOptionKind::List, 1},
        {183, ZVLobbyOptionKind::StartingEpoch, 4},
        {185, ZVLobbyOptionKind::EndingEpoch, 5},
        {187, ZVLobbyOptionKind::UnitLimit, 6},
        {209, ZVLobbyOptionKind::List, 10},
    };
    for (const Row& row : lists)
        ZVBindControlTrigger(form, row.control, kzvTriggerSelectionChanged, new ZVUIELEOption(row.kind, row.option));
    static const Row boxes[] = {
        {189, ZVLobbyOptionKind::CheckBox, 7},  {190, ZVLobbyOptionKind::CheckBox, 3},
        {214, ZVLobbyOptionKind::CheckBox, 11}, {215, ZVLobbyOptionKind::CheckBox, 13},
        {220, ZVLobbyOptionKind::CheckBox, 17}, {228, ZVLobbyOptionKind::CheckBox, 14},
    };
    for (const Row& row : boxes) {
        ZVBindControlTrigger(form, row.control, kzvTriggerChecked, new ZVUIELEOption(row.kind, row.option));
        ZVBindControlTrigger(form, row.control, kzvTriggerUnchecked, new ZVUIELEOption(row.kind, row.option));
    }
}
