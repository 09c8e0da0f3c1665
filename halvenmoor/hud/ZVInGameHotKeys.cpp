#include "halvenmoor/hud/ZVInGameHotKeys.h"

#include <map>
#include <tuple>

#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"

namespace {

constexpr uint32_t kNone = 32767;

ZVInGameHotKey Key(uint32_t scan, uint32_t modifiers, const char* slot, const char* event, int32_t p1 = 0,
                   int32_t p2 = 0, unsigned long group = 0)
{
    return ZVInGameHotKey{scan, modifiers, group, slot, event, p1, p2};
}

// The modifier key codes of a set of modifier bits, three of them.
void ModifierCodes(uint32_t bits, uint32_t (&codes)[3])
{
    size_t n = 0;
    codes[0] = codes[1] = codes[2] = kNone;
    if (bits & kzvShift) codes[n++] = 225;
    if (bits & kzvCtrl) codes[n++] = 224;
    if (bits & kzvAlt) codes[n++] = 226;
}

} // namespace

std::vector<ZVInGameHotKey> ZVInGameHotKeyTable(bool cinematic, bool editorDevelopment)
{
    std::vector<ZVInGameHotKey> t;
    if (cinematic) {
        t.push_back(Key(1, 0, "JP", "ZVUIEMGCancelUpdateState"));
        t.push_back(Key(1, 0, "JP", "ZVUIEMGCancelUpdateState", 0, 0, 1));
        return t;
    }
    if (editorDevelopment) {
        t.push_back(Key(35, kzvCtrl, "JP", "ZVUIEMGToggleMainScreenOutput", 1));
        t.push_back(Key(20, kzvCtrl, "JP", "ZVUIEMGToggleTerrainLabels", 1));
        t.push_back(Key(47, kzvCtrl | kzvShift, "JP", "ZVUIEMGToggleWorldVisible"));
        t.push_back(Key(21, kzvCtrl, "JP", "ZVUIEMGToggleSelectionCircle"));
    }
    const uint32_t arrows[4] = {200, 208, 203, 205};
    for (int32_t d = 0; d < 4; ++d) t.push_back(Key(arrows[d], 0, "P", "ZVUIEKeyboardScroll", d));
    t.push_back(Key(27, 0, "P", "ZVUIEHotKeyZoom", 0));
    t.push_back(Key(26, 0, "P", "ZVUIEHotKeyZoom", 1));
    t.push_back(Key(52, 0, "JP", "ZVUIEMGFollowUnit", 0));
    t.push_back(Key(53, 0, "JP", "ZVUIEMGFollowUnit", 1));
    t.push_back(Key(64, 0, "JP", "ZVUIEMGToggleCameraView"));
    t.push_back(Key(65, 0, "JP", "ZVUIEMGTogglePerspective"));
    for (uint32_t shift : {54u, 42u}) {
        t.push_back(Key(shift, 0, "JP", "ZVUIEMGEnterShiftMode"));
        t.push_back(Key(shift, 0, "JR", "ZVUIEMGExitShiftMode"));
    }
    t.push_back(Key(211, 0, "JP", "ZVUIEMGKillUnits", 0));
    t.push_back(Key(211, kzvShift, "JP", "ZVUIEMGKillUnits", 1));
    t.push_back(Key(78, 0, "JP", "ZVUIEMGChangeGameSpeed", 1));
    t.push_back(Key(74, 0, "JP", "ZVUIEMGChangeGameSpeed", 0));
    t.push_back(Key(1, 0, "JP", "ZVUIEMGCancelUpdateState"));
    for (auto [modifiers, kind] : {std::pair{0u, 4}, {uint32_t(kzvShift), 0}, {uint32_t(kzvCtrl), 2}})
        for (uint32_t enter : {28u, 156u}) t.push_back(Key(enter, modifiers, "JP", "ZVUIEMGDisplayChat", kind));
    t.push_back(Key(41, 0, "JP", "ZVUIEDisableMouseMove"));
    t.push_back(Key(41, 0, "P", "ZVUIERotateCamera"));
    t.push_back(Key(41, 0, "JR", "ZVUIEEnableMouseMove"));
    t.push_back(Key(67, 0, "JP", "ZVUIEMGInGameLoadAndSave", 0));
    t.push_back(Key(67, kzvShift, "JP", "ZVUIEMGInGameLoadAndSave", 1));
    t.push_back(Key(67, kzvCtrl, "JP", "ZVUIEMGInGameLoadAndSave", 2));
    t.push_back(Key(68, 0, "JR", "ZVUIEMGDisplayOptions"));
    t.push_back(Key(87, 0, "JP", "ZVUIEMGToggleGameClock"));
    t.push_back(Key(44, kzvCtrl | kzvAlt, "JP", "ZVUIEMGAttackPlayer", 0, 0));
    t.push_back(Key(44, kzvCtrl | kzvShift, "JP", "ZVUIEMGAttackPlayer", 0, 1));
    t.push_back(Key(44, kzvCtrl, "JP", "ZVUIEMGToggleTriggerUse"));
    t.push_back(Key(201, 0, "JP", "ZVUIEMGShowPreviousMessages"));
    t.push_back(Key(197, 0, "JP", "ZVUIEMGPauseGame", 0));
    t.push_back(Key(70, 0, "JP", "ZVUIEMGPauseGame", 0));
    t.push_back(Key(43, 0, "JP", "ZVUIEMGToggleGhostUnitRotations"));
    for (int32_t n = 0; n < 10; ++n) {
        const uint32_t digit = static_cast<uint32_t>(n) + 2;
        t.push_back(Key(digit, 0, "JP", "ZVUIEHKSelectGroup", n, 0));
        t.push_back(Key(digit, 0, "DP", "ZVUIEHKSelectGroup", n, 1));
        t.push_back(Key(digit, kzvShift, "JP", "ZVUIEHKAddSelectionToGroup", n));
        t.push_back(Key(digit, kzvCtrl, "JP", "ZVUIEHKCreateGroup", n));
        t.push_back(Key(digit, kzvAlt, "JP", "ZVUIEHKSelectGroup", n, 1));
    }
    t.push_back(Key(63, kzvShift, "JP", "ZVUIEMGEnterScenarioEditor"));
    return t;
}

UIEvent* ZVMakeInGameHotKeyEvent(const ZVInGameHotKey& key)
{
    if (key.mEvent == "ZVUIEMGEnterShiftMode") return new ZVUIEMGCommand(kzvaEnterShiftMode, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGExitShiftMode") return new ZVUIEMGCommand(kzvaExitShiftMode, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGToggleTriggerUse") return new ZVUIEMGCommand(kzvaToggleTriggerUse, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGCancelUpdateState") return new ZVUIEMGCancelUpdateState();
    if (key.mEvent == "ZVUIEMGFollowUnit") return new ZVUIEMGFollowUnit(key.mParameter != 0);
    if (key.mEvent == "ZVUIEMGToggleCameraView") return new ZVUIEMGToggleCameraStyle(0);
    if (key.mEvent == "ZVUIEMGTogglePerspective") return new ZVUIEMGToggleCameraStyle(1);
    if (key.mEvent == "ZVUIEMGChangeGameSpeed") return new ZVUIEMGChangeGameSpeed(key.mParameter != 0);
    return nullptr;
}

void ZVRegisterInGameHotKeys(UIForm* form, const std::vector<ZVInGameHotKey>& table,
                             const std::function<UIEvent*(const ZVInGameHotKey&)>& make)
{
    if (form == nullptr) return;
    // One hot key per (scan code, modifiers, group), in the table's order.
    using Id = std::tuple<uint32_t, uint32_t, unsigned long>;
    std::vector<Id> order;
    std::map<Id, std::map<std::string, UIEvent*>> slots;
    for (const ZVInGameHotKey& key : table) {
        UIEvent* event = make ? make(key) : nullptr;
        if (event == nullptr) continue;
        const Id id{key.mScanCode, key.mModifiers, key.mGroup};
        if (slots.find(id) == slots.end()) order.push_back(id);
        UIEvent*& place = slots[id][key.mSlot];
        if (place != nullptr) place->Dereference();
        place = event;
    }
    for (const Id& id : order) {
        auto& s = slots[id];
        uint32_t codes[3];
        ModifierCodes(std::get<1>(id), codes);
        auto take = [&](const char* slot) {
            auto found = s.find(slot);
            return found != s.end() ? found->second : nullptr;
        };
        // The form takes over each event's reference.
        form->AddHotKey(std::get<0>(id), codes[0], codes[1], codes[2], take("JP"), take("P"), take("JR"), take("DP"),
                        std::get<2>(id), true);
    }
}

void ZVSetInGameHotKeyState(UIForm* form, int32_t state)
{
    if (form == nullptr) return;
    form->SetHotKeyGroupEnabled(2, true);
    form->SetHotKeyGroupEnabled(kzvPanelHotKeyGroup, true);
    switch (state) {
    case 0:
        form->SetHotKeyGroupEnabled(0, true);
        form->SetHotKeyGroupEnabled(4, true);
        form->SetHotKeyGroupEnabled(1, false);
        break;
    case 1:
        form->SetHotKeyGroupEnabled(0, false);
        form->SetHotKeyGroupEnabled(4, false);
        form->SetHotKeyGroupEnabled(1, true);
        break;
    case 2:
        form->SetHotKeyGroupEnabled(0, true);
        form->SetHotKeyGroupEnabled(4, true);
        form->SetHotKeyGroupEnabled(1, true);
        break;
    default: break;
    }
}
