/*
 * Builds the tables of the in-game hot keys and registers them on a form. One table has fixed scan
 * codes and modifiers; the other has named rows whose keys the hot-key manager supplies. Both
 * carry the event as a name with two parameters, and the caller's make function turns that into a
 * UIEvent during registration, a job ZVMakeInGameHotKeyEvent can do. Each event's reference passes
 * to the form or the manager. Rows also belong to a form hot-key group, and ZVSetInGameHotKeyState
 * switches these groups on and off, so a row's group decides in which states its key answers.
 */
#include "halvenmoor/hud/ZVInGameHotKeys.h"

#include <map>
#include <string>
#include <tuple>

#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/hud/ZVUIMainGameKeyEvents.h"
#include "halvenmoor/hud/ZVUIPlacementPreview.h"
#include "halvenmoor/hud/ZVUISelectionCircles.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"

namespace {

// Fills the modifier places of a hot key that has fewer than three modifiers.
constexpr uint32_t kNone = 32767;

// Takes the group last, with 0 as its default, while the struct holds it third. A row that names
// no group is therefore in group 0.
ZVInGameHotKey Key(uint32_t scan, uint32_t modifiers, const char* slot, const char* event, int32_t p1 = 0,
                   int32_t p2 = 0, unsigned long group = 0)
{
    return ZVInGameHotKey{scan, modifiers, group, slot, event, p1, p2};
}

// The modifier key codes of a set of modifier bits, three of them.
void ModifierCodes(uint32_t bits, uint32_t (&codes)[3])
{
    // The codes are packed from the front in the fixed order Shift, Ctrl, Alt: kzvCtrl | kzvAlt
    // gives 224, 226, kNone. Three tested bits can fill at most the three places.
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
    // Cinematic mode wins over editorDevelopment: its two rows are the whole table. The editor
    // rows below, in contrast, are added to the normal ones.
    if (cinematic) {
        t.push_back(Key(1, 0, "JP", "ZVUIEMGCancelUpdateState"));
        // The same key once more in group 1. States 0 and 1 of ZVSetInGameHotKeyState each enable
        // just one of the groups 0 and 1, so with both rows the key answers in either state.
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
    // The parameter is the position in the array above, so reordering the codes would change which
    // way each key scrolls.
    for (int32_t d = 0; d < 4; ++d) t.push_back(Key(arrows[d], 0, "P", "ZVUIEKeyboardScroll", d));
    t.push_back(Key(27, 0, "P", "ZVUIEHotKeyZoom", 0));
    t.push_back(Key(26, 0, "P", "ZVUIEHotKeyZoom", 1));
    t.push_back(Key(52, 0, "JP", "ZVUIEMGFollowUnit", 0));
    t.push_back(Key(53, 0, "JP", "ZVUIEMGFollowUnit", 1));
    t.push_back(Key(64, 0, "JP", "ZVUIEMGToggleCameraView"));
    t.push_back(Key(65, 0, "JP", "ZVUIEMGTogglePerspective"));
    // Both scan codes get the same pair of rows. The two rows of one code share code, modifiers
    // and group, so they become a single hot key with an event in its JP and one in its JR slot.
    for (uint32_t shift : {54u, 42u}) {
        t.push_back(Key(shift, 0, "JP", "ZVUIEMGEnterShiftMode"));
        t.push_back(Key(shift, 0, "JR", "ZVUIEMGExitShiftMode"));
    }
    // The same scan code with other modifiers is a separate hot key, so these two rows do not
    // replace each other.
    t.push_back(Key(211, 0, "JP", "ZVUIEMGKillUnits", 0));
    t.push_back(Key(211, kzvShift, "JP", "ZVUIEMGKillUnits", 1));
    t.push_back(Key(78, 0, "JP", "ZVUIEMGChangeGameSpeed", 1));
    t.push_back(Key(74, 0, "JP", "ZVUIEMGChangeGameSpeed", 0));
    t.push_back(Key(1, 0, "JP", "ZVUIEMGCancelUpdateState"));
    // Each modifier set is paired with its chat parameter (none 4, Shift 0, Ctrl 2) and entered
    // for both scan codes, six rows in all.
    for (auto [modifiers, kind] : {std::pair{0u, 4}, {uint32_t(kzvShift), 0}, {uint32_t(kzvCtrl), 2}})
        for (uint32_t enter : {28u, 156u}) t.push_back(Key(enter, modifiers, "JP", "ZVUIEMGDisplayChat", kind));
    // Three rows, one hot key: the JP event turns mouse movement off, the P event rotates, and the
    // JR event turns mouse movement on again. The first and the last belong together; without the
    // JR row nothing here would undo the first.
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
    // n is the saved group's index, 0 to 9, and the scan codes run from 2 to 11. The five rows
    // make four hot keys, as the JP and DP rows without modifiers share one. The Alt row sends the
    // same event as the DP row: selection with second parameter 1.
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

// Matches the row's event name exactly, so an event newly named in a table needs a branch here or
// handling in ZVMakeInGameDialogKeyEvent. The events are made with new, and whoever registers them
// passes their reference on.
UIEvent* ZVMakeInGameHotKeyEvent(const ZVInGameHotKey& key)
{
    if (key.mEvent == "ZVUIEMGEnterShiftMode") return new ZVUIEMGCommand(kzvaEnterShiftMode, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGExitShiftMode") return new ZVUIEMGCommand(kzvaExitShiftMode, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGToggleTriggerUse") return new ZVUIEMGCommand(kzvaToggleTriggerUse, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGCancelUpdateState") return new ZVUIEMGCancelUpdateState();
    // Parameters used as a yes or no are compared with 0: of the two follow rows, scan code 52
    // gives false and 53 gives true.
    if (key.mEvent == "ZVUIEMGFollowUnit") return new ZVUIEMGFollowUnit(key.mParameter != 0);
    if (key.mEvent == "ZVUIEMGToggleCameraView") return new ZVUIEMGToggleCameraStyle(0);
    if (key.mEvent == "ZVUIEMGTogglePerspective") return new ZVUIEMGToggleCameraStyle(1);
    // The group index and flag are narrowed to uint8_t; the table's values, 0 to 9 and 0 or 1,
    // fit.
    if (key.mEvent == "ZVUIEHKSelectGroup")
        return new ZVUIEHKSavedGroup(ZVUIEHKSavedGroup::kSelect, uint8_t(key.mParameter), uint8_t(key.mSecondParameter));
    if (key.mEvent == "ZVUIEHKAddSelectionToGroup")
        return new ZVUIEHKSavedGroup(ZVUIEHKSavedGroup::kAdd, uint8_t(key.mParameter), 0);
    if (key.mEvent == "ZVUIEHKCreateGroup")
        return new ZVUIEHKSavedGroup(ZVUIEHKSavedGroup::kCreate, uint8_t(key.mParameter), 0);
    // This name and the four after it come from the custom table, not from the one with fixed
    // keys. Their rows' parameters are not used.
    if (key.mEvent == "ZVUIEMGImmediateUnload") return new ZVUIEMGCommand(kzvaImmediateUnload, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGSwapSelectedGroup") return new ZVUIEMGCommand(kzvaSwapSelectedGroup, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGSpecialActionCast") return new ZVUIEMGCommand(kzvaSpecialActionCast, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGAttackMove") return new ZVUIEMGCommand(kzvaAttackMove, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGFlareMode") return new ZVUIEMGCommand(kzvaFlareMode, kzvNoTechnology);
    if (key.mEvent == "ZVUIEMGChangeGameSpeed") return new ZVUIEMGChangeGameSpeed(key.mParameter != 0);
    if (key.mEvent == "ZVUIEMGPauseGame") return new ZVUIEMGPauseGame(static_cast<uint32_t>(key.mParameter));
    if (key.mEvent == "ZVUIEMGToggleGhostUnitRotations") return new ZVUIEMGToggleGhostUnitRotations();
    if (key.mEvent == "ZVUIEMGToggleSelectionCircle") return new ZVUIEMGToggleSelectionCircle();
    // Names without a branch above, such as ZVUIEKeyboardScroll or ZVUIEHKUnitSelection, go on
    // with both parameters. If the result is null, the registering functions below skip the row.
    return ZVMakeInGameDialogKeyEvent(key.mEvent.c_str(), key.mParameter, key.mSecondParameter);
}

// Works in two passes, because AddHotKey takes the events of all four slots at once while the
// table gives one slot per row. The first pass gathers the events by hot key, the second adds each
// hot key once.
void ZVRegisterInGameHotKeys(UIForm* form, const std::vector<ZVInGameHotKey>& table,
                             const std::function<UIEvent*(const ZVInGameHotKey&)>& make)
{
    if (form == nullptr) return;
    // One hot key per (scan code, modifiers, group), in the table's order.
    using Id = std::tuple<uint32_t, uint32_t, unsigned long>;
    // The map sorts by scan code, so the order in which the hot keys first appear is kept
    // separately.
    std::vector<Id> order;
    std::map<Id, std::map<std::string, UIEvent*>> slots;
    for (const ZVInGameHotKey& key : table) {
        // Without a make function there are no events, and nothing is registered.
        UIEvent* event = make ? make(key) : nullptr;
        if (event == nullptr) continue;
        const Id id{key.mScanCode, key.mModifiers, key.mGroup};
        // Must come before slots[id] below, which creates the entry: after it the search would
        // always succeed and the id would never get into the order.
        if (slots.find(id) == slots.end()) order.push_back(id);
        // A new slot starts as null. If two rows name the same hot key and slot, the later one
        // wins and the earlier event's reference is dropped here, since the form will never
        // receive it.
        UIEvent*& place = slots[id][key.mSlot];
        if (place != nullptr) place->Dereference();
        place = event;
    }
    for (const Id& id : order) {
        auto& s = slots[id];
        uint32_t codes[3];
        ModifierCodes(std::get<1>(id), codes);
        // An empty slot gives null. Only JP, P, JR and DP are asked for, so a table row must use
        // one of these names for its event to reach the form.
        auto take = [&](const char* slot) {
            auto found = s.find(slot);
            return found != s.end() ? found->second : nullptr;
        };
        // The form takes over each event's reference.
        form->AddHotKey(std::get<0>(id), codes[0], codes[1], codes[2], take("JP"), take("P"), take("JR"), take("DP"),
                        std::get<2>(id), true);
    }
}

// Scan code and modifiers are 0 in these rows, as the key is found by name when
// ZVRegisterCustomInGameHotKeys passes the row to the manager.
std::vector<ZVCustomInGameHotKey> ZVCustomInGameHotKeyTable()
{
    std::vector<ZVCustomInGameHotKey> t;
    auto add = [&t](const char* suffix, uint32_t customGroup, unsigned long formGroup, const char* event,
                    int32_t p1 = 0, int32_t p2 = 0) {
        t.push_back({suffix, customGroup, formGroup, ZVInGameHotKey{0, 0, formGroup, "JP", event, p1, p2}});
    };
    // Form group 2 is enabled in every state of ZVSetInGameHotKeyState, so this key keeps working
    // where groups 0 and 4 are off.
    add("_Immediate Unload", 1, 2, "ZVUIEMGImmediateUnload");
    add("_Next Player Event", 0, 0, "ZVUIEHKPlayerEvent");
    add("_Special Action Cast", 0, 0, "ZVUIEMGSpecialActionCast");
    add("_Swap Selected Key", 0, 0, "ZVUIEMGSwapSelectedGroup");
    // Unit selections: parameter = unit type (42 any), second = citizens 1,
    // military 2, all 4, class 380 << 8 for the hero.
    add("_Idle Military Select", 0, 0, "ZVUIEHKUnitSelection", 42, 2);
    add("_Idle Military Add Select", 0, 0, "ZVUIEHKUnitSelection", 42, 2);
    add("_Citizen Select", 0, 0, "ZVUIEHKUnitSelection", 42, 1);
    add("_Citizen Add Select", 0, 0, "ZVUIEHKUnitSelection", 42, 1);
    // The value 4 is a bit added to the kind: 1 | 4 is 5 for citizens, 2 | 4 is 6 for military.
    add("_All idle Citizens", 0, 0, "ZVUIEHKUnitSelection", 42, 1 | 4);
    add("_All idle Military", 0, 0, "ZVUIEHKUnitSelection", 42, 2 | 4);
    const std::pair<const char*, int32_t> buildings[] = {
        {"_Barracks Select", 6},   {"_Siege Workshop Select", 8}, {"_Dock Select", 11},     {"_Tank Factory Select", 9},
        {"_Granary Select", 39},   {"_Town Center Select", 4},    {"_Settlement Select", 5}, {"_Airport Select", 12},
        {"_Stable Select", 7},     {"_Armory Select", 31},        {"_Fortress Select", 36}, {"_Missile Base Select", 32},
        {"_House Select", 28},     {"_University Select", 30},    {"_Wonder Select", 35},   {"_Temple Select", 10},
    };
    for (const auto& [name, type] : buildings) add(name, 0, 0, "ZVUIEHKUnitSelection", type, 0);
    // The class sits above the low byte: 380 << 8 is 97280, whose low eight bits are 0, so it does
    // not mix with the values 1, 2 and 4.
    add("_Hero Select", 0, 0, "ZVUIEHKUnitSelection", 42, 380 << 8);
    const char* const aircraft[4] = {"_Bomber", "_Atomic Bomber", "_Fighter", "_Paratrooper"};
    static std::vector<std::string> names; // the suffixes live as long as the program
    // Filled on the first call only, and completely before the first c_str() is taken below.
    // Growing the vector later could move the strings and leave earlier rows with dangling
    // pointers.
    if (names.empty())
        for (int all = 0; all < 2; ++all)
            for (int k = 0; k < 4; ++k) names.push_back(std::string(aircraft[k]) + (all ? " All Select" : " Select"));
    // all * 4 + k repeats the order in which the names were added: all 1 and k 1 give names[5],
    // "_Atomic Bomber All Select", with the event parameters 1 and 1. Both loops must keep the
    // same nesting.
    for (int all = 0; all < 2; ++all)
        for (int k = 0; k < 4; ++k) add(names[size_t(all * 4 + k)].c_str(), 13, 4, "ZVUIESelectClosestAircraft", k, all);
    add("_Attack Move", 1, 4, "ZVUIEMGAttackMove");
    add("_Camera Center", 0, 0, "ZVUIEMGReturnToHomeRotation");
    add("_Flare", 0, 0, "ZVUIEMGFlareMode");
    add("_Toggle Tech Tree", 0, 0, "ZVUIEMGToggleCivTechTree");
    add("_Alliances & Tribute screen", 0, 0, "ZVUIEMGDisplayDiplomacy");
    add("_Toggle Objectives", 0, 0, "ZVUIEMGToggleObjectives");
    return t;
}

// Gives the number of rows for which the manager reported success; rows without an event are not
// counted. A null form or manager gives 0 before any event is made.
size_t ZVRegisterCustomInGameHotKeys(UIForm* form, const ZVUIHotKeyManager* keys, uint32_t civilisation,
                                     const std::function<UIEvent*(const ZVInGameHotKey&)>& make)
{
    if (form == nullptr || keys == nullptr) return 0;
    size_t registered = 0;
    for (const ZVCustomInGameHotKey& row : ZVCustomInGameHotKeyTable()) {
        UIEvent* event = make ? make(row.mKey) : nullptr;
        if (event == nullptr) continue;
        // The suffix brings its own underscore, so the name looked up is, for example,
        // "Global_Attack Move".
        const UWideString name = UWideString("Global") + row.mSuffix;
        // The form (or, without a key, the manager) takes over the reference.
        registered += keys->Register(civilisation, row.mCustomGroup, name, form, event, nullptr, nullptr, nullptr,
                                     row.mFormGroup)
                          ? 1
                          : 0;
    }
    return registered;
}

long ZVUIEHKSavedGroup::ProcessEvent(UIForm*, UIEntity*)
{
    // The key only sends a message and changes no group itself. The flag goes along with a
    // selection only; the other two kinds are created with 0 and do not pass it on.
    switch (mKind) {
    case kSelect: ZVHUDSend(new ZVMSavedGroupSelect(mGroup, mFlag)); break;
    case kAdd: ZVHUDSend(new ZVMSavedGroupAddSelection(mGroup)); break;
    case kCreate: ZVHUDSend(new ZVMSavedGroupCreate(mGroup)); break;
    }
    return 0;
}

void ZVSetInGameHotKeyState(UIForm* form, int32_t state)
{
    if (form == nullptr) return;
    // These two groups are enabled before the state is looked at, so this happens for an unknown
    // state as well.
    form->SetHotKeyGroupEnabled(2, true);
    form->SetHotKeyGroupEnabled(kzvPanelHotKeyGroup, true);
    switch (state) {
    case 0:
        form->SetHotKeyGroupEnabled(0, true);
        form->SetHotKeyGroupEnabled(4, true);
        form->SetHotKeyGroupEnabled(1, false);
        break;
    case 1:
        // In this state the whole normal table with fixed keys is silent, as its rows are all in
        // group 0. Of the custom rows only "_Immediate Unload" stays, being in group 2.
        form->SetHotKeyGroupEnabled(0, false);
        form->SetHotKeyGroupEnabled(4, false);
        form->SetHotKeyGroupEnabled(1, true);
        break;
    case 2:
        form->SetHotKeyGroupEnabled(0, true);
        form->SetHotKeyGroupEnabled(4, true);
        form->SetHotKeyGroupEnabled(1, true);
        break;
    // Any other state leaves groups 0, 1 and 4 as they were.
    default: break;
    }
}
