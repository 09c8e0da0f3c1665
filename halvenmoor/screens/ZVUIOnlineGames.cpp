/*
 * Handles creating a game, joining one by password, and choosing, starting and awaiting an
 * automatch, as events fired by the forms' controls. A form's open event binds its other events
 * and fills its controls, and those events read the controls back when a button is released.
 * Automatch choices live in the online object: the welcome form's boxes are filled from it,
 * starting writes them back, and the waiting form reads them again for its labels. Filling and
 * reading must agree on the order of the tables below.
 */
#include "halvenmoor/screens/ZVUIOnlineGames.h"

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned long kEscapeKey = 1;
constexpr unsigned long kNoKey = 0x7FFF;
constexpr long kTextBadGamePassword = 34511;

// Each preference's first caption and the values its positions store.
struct Preference {
    // Line i shows text firstText + i, so a preference's captions need consecutive ids. The map's
    // 0 is not used as an id.
    long firstText;
    std::vector<int32_t> values;
};
// Indexed by the online object's preference number; kPreferenceCombos and kzvAutomatchWaitLabels
// must keep the same order.
const Preference kPreferences[5] = {
    {34673, {0, 3, 4, 5, 10}},        // middle-age civilisation
    {34666, {0, 6, 7, 8, 9, 11}},     // world-war civilisation
    {34750, {0, 1, 3}},               // game variant
    {0, {}},                          // map: by type
    {34679, {0, 1}},                  // epoch
};
constexpr unsigned long kPreferenceCombos[5] = {kzvWelcomeMiddleAgeCiv, kzvWelcomeWorldWarCiv, kzvWelcomeGameVariant,
                                                kzvWelcomeMap, kzvWelcomeEpoch};

UIManager* ManagerOf(UIForm* form) { return form != nullptr && form->GetManager() != nullptr ? form->GetManager() : gUIManager; }

void AddKey(UIForm* form, unsigned long key, UIEvent* event)
{
    form->AddHotKey(key, kNoKey, kNoKey, kNoKey, nullptr, nullptr, event, nullptr, 0, true);
}

// Cuts the text at the first carriage return or line feed. A missing edit box gives an empty text.
UWideString FirstLine(UIForm* form, unsigned long index)
{
    UWideString text;
    if (auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(index) : nullptr)) box->GetAllText(text);
    std::string line = static_cast<const char*>(text);
    const size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos) line.resize(end);
    return UWideString(line.c_str());
}

// A missing box or one without a selection gives 0, the same as its first line; for the tabled
// preferences that line stores value 0.
unsigned long ComboPosition(UIForm* form, unsigned long index)
{
    const auto* combo = dynamic_cast<UIComboBox*>(form != nullptr ? form->GetControl(index) : nullptr);
    unsigned long position = 0;
    if (combo == nullptr || combo->GetCurrentSelection(position) != 0) return 0;
    return position;
}

// The random-map types the map box lists (those with a name), in order.
std::vector<size_t> NamedMapTypes()
{
    std::vector<size_t> types;
    for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i)
        if (ZVRandomMap::GetMapTypeStringID(i) != 0) types.push_back(i);
    return types;
}

// The display name of the named map type at a stored index (empty: none).
UWideString MapNameOf(int32_t mapType)
{
    // Compared as 64-bit values, so a negative stored index matches no type.
    for (size_t type : NamedMapTypes())
        if (static_cast<int64_t>(type) == mapType) return ZVRandomMap::GetMapTypeDisplayName(type);
    return UWideString();
}

} // namespace

unsigned long ZVAutomatchPosition(int preference, int32_t value)
{
    if (preference < 0 || preference > 4 || preference == 3) return 0;
    // The third variant line stands for 2 and 3.
    if (preference == 2 && value == 2) return 2;
    const std::vector<int32_t>& values = kPreferences[preference].values;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<unsigned long>(i);
    return 0;
}

int32_t ZVAutomatchValue(int preference, unsigned long position)
{
    if (preference < 0 || preference > 4 || preference == 3) return 0;
    const std::vector<int32_t>& values = kPreferences[preference].values;
    return position < values.size() ? values[position] : 0;
}

unsigned long ZVMaxPlayersPosition(int32_t stored)
{
    if (stored < 2 || stored > 8) return 0;
    return static_cast<unsigned long>(8 - stored);
}

// Used both for creating and for joining, so "AbC1" and "abc1" count as the same password. Other
// bytes pass unchanged, whatever the locale.
std::string ZVLowerPassword(const std::string& password)
{
    std::string lower = password;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

long ZVUIEGSOnlineGuard::ProcessEvent(UIForm* form, UIEntity*)
{
    // Stays false when the online object can't be reached, so that case leads back to the
    // multiplayer screen too.
    bool connected = false;
    {
        ZVWithOnline([&](ZVGameSpy* online) {
            online->SetEnteringGroupRoom(false);
            connected = online->ChatConnected();
        });
    }
    if (!connected && gUserInterface != nullptr) {
        UIForm* multiplayer = ZVGetForm(ManagerOf(form), kzvFormMultiplayer);
        gUserInterface->PostReturnFromOnlineService(multiplayer, 0);
        gUserInterface->PostCloseOnlineService(multiplayer);
    }
    return 0;
}

long ZVUIEGSCGPSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSOnlineGuard);
    ZVBindControlTrigger(form, kzvCreateGameCancel, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvCreateGamePasswordCheck, kzvTriggerChecked, new ZVUIEGSCGPSEPasswordChecked(true));
    ZVBindControlTrigger(form, kzvCreateGamePasswordCheck, kzvTriggerUnchecked, new ZVUIEGSCGPSEPasswordChecked(false));
    ZVBindControlTrigger(form, kzvCreateGameCreate, kzvTriggerReleased, new ZVUIEGSCGPSECreateGame);
    if (auto* players = dynamic_cast<UIComboBox*>(form->GetControl(kzvCreateGameMaxPlayers))) {
        players->DeleteAllEntries();
        // The descending order is what ZVMaxPlayersPosition and the create event's 8 minus line
        // rely on.
        for (int n = 8; n >= 2; --n) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", n);
            players->AppendLine(UWideString(text));
        }
        players->SetCurrentSelection(ZVMaxPlayersPosition(gRegistrySettings.mOnlineLastMaxPlayers));
    }
    if (auto* name = dynamic_cast<UIEditBox*>(form->GetControl(kzvCreateGameName))) {
        name->SetText(gRegistrySettings.mOnlineLastGameCreated);
        form->SetTabStop(kzvCreateGameName);
        name->SelectText();
    }
    return 0;
}

long ZVUIEGSCGPSEPasswordChecked::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* password = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvCreateGamePassword) : nullptr);
    if (password == nullptr) return 0;
    password->SetDisplayMode(mChecked ? 1 : 0);
    // Emptied on unchecking too: the create event passes on this box's text whatever the check
    // says, so text left behind would become the game's password.
    password->DeleteText();
    if (mChecked) form->SetTabStop(kzvCreateGamePassword);
    return 0;
}

// Reads the controls, refuses a bad password, saves the choices for the next opening and only then
// asks for the game. The form is not closed here.
long ZVUIEGSCGPSECreateGame::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    const std::string name = static_cast<const char*>(FirstLine(form, kzvCreateGameName));
    const std::string password = ZVLowerPassword(static_cast<const char*>(FirstLine(form, kzvCreateGamePassword)));
    const int32_t maxPlayers = 8 - static_cast<int32_t>(ComboPosition(form, kzvCreateGameMaxPlayers));
    const auto* check = dynamic_cast<UICheckBox*>(form->GetControl(kzvCreateGamePasswordCheck));
    // Only a checked box demands a password; one that is empty or begins with a blank is refused
    // before anything is saved or sent.
    if (check != nullptr && check->GetIsChecked() && (password.empty() || password[0] == ' ')) {
        ZVShowOnlineMessage(ZVScreenText(kTextBadGamePassword));
        return 0;
    }
    gRegistrySettings.mOnlineLastMaxPlayers = maxPlayers;
    gRegistrySettings.mOnlineLastGameCreated = UWideString(name.c_str());
    ZVRegistrySettings::WriteAll();
    ZVWithOnline([&](ZVGameSpy* online) { online->CreateGame(name, maxPlayers, password); });
    return 0;
}

long ZVUIEGSGPPSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSOnlineGuard);
    ZVBindControlTrigger(form, kzvGamePasswordCancel, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvGamePasswordJoin, kzvTriggerReleased, new ZVUIEGSGPPSEJoin);
    ZVBindControlTrigger(form, kzvGamePasswordBox, kzvTriggerEnterKey, new ZVUIEGSGPPSEJoin);
    if (auto* box = dynamic_cast<UIEditBox*>(form->GetControl(kzvGamePasswordBox))) {
        box->DeleteText();
        form->SetTabStop(kzvGamePasswordBox);
    }
    return 0;
}

// Hands over the password alone, so the online object itself must know which game it is for.
long ZVUIEGSGPPSEJoin::ProcessEvent(UIForm* form, UIEntity*)
{
    const std::string password = ZVLowerPassword(static_cast<const char*>(FirstLine(form, kzvGamePasswordBox)));
    ZVWithOnline([&](ZVGameSpy* online) { online->JoinGameWithPassword(password); });
    return 0;
}

void ZVFillAutomatchPreferences(UIForm* welcome)
{
    if (welcome == nullptr) return;
    // Copied out in one access, so the boxes are filled without the lock. If that fails, they stay
    // as they are and the start button is not bound.
    int32_t stored[5] = {};
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { for (int i = 0; i < 5; ++i) stored[i] = online->AutomatchPreference(i); }))
            return;
    }
    for (int p = 0; p < 5; ++p) {
        auto* combo = dynamic_cast<UIComboBox*>(welcome->GetControl(kPreferenceCombos[p]));
        if (combo == nullptr) continue;
        combo->DeleteAllEntries();
        if (p == 3) {
            const std::vector<size_t> types = NamedMapTypes();
            unsigned long position = 0;
            for (size_t i = 0; i < types.size(); ++i) {
                combo->AppendLine(ZVRandomMap::GetMapTypeDisplayName(types[i]));
                if (static_cast<int64_t>(types[i]) == stored[3]) position = static_cast<unsigned long>(i);
            }
            if (!types.empty()) combo->SetCurrentSelection(position);
            continue;
        }
        for (size_t i = 0; i < kPreferences[p].values.size(); ++i)
            combo->AppendLine(ZVScreenText(kPreferences[p].firstText + long(i)));
        combo->SetCurrentSelection(ZVAutomatchPosition(p, stored[p]));
    }
    ZVBindControlTrigger(welcome, kzvWelcomeStartAutomatch, kzvTriggerReleased, new ZVUIEGSGAPEStartAutomatch);
}

// Stores the boxes' choices, shows the waiting form and then requests the match. If the choices
// can't be stored, neither later step happens.
long ZVUIEGSGAPEStartAutomatch::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    const std::vector<size_t> types = NamedMapTypes();
    const unsigned long mapLine = ComboPosition(form, kzvWelcomeMap);
    // The line's random-map type, by its index among all types.
    const int32_t mapType = mapLine < types.size() ? static_cast<int32_t>(types[mapLine]) : 0;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            online->SetAutomatchPreference(4, 0);
            online->SetAutomatchVariant(ZVAutomatchValue(2, ComboPosition(form, kzvWelcomeGameVariant)));
            online->SetAutomatchPreference(0, ZVAutomatchValue(0, ComboPosition(form, kzvWelcomeMiddleAgeCiv)));
            online->SetAutomatchPreference(1, ZVAutomatchValue(1, ComboPosition(form, kzvWelcomeWorldWarCiv)));
            online->SetAutomatchMap(mapType);
            online->SetAutomatchEpoch(static_cast<int32_t>(ComboPosition(form, kzvWelcomeEpoch)));
            }))
            return 0;
    }
    UIManager* manager = ManagerOf(form);
    UIForm* waiting = ZVGetForm(manager, kzvFormOnlineAutomatchWait);
    if (waiting != nullptr) {
        ZVBindFormOpenEvent(waiting, new ZVUIEGSGALEOpen);
        if (UIControl* join = form->GetControl(kzvWelcomeJoinButton)) join->SetEnabled(false);
        if (UIControl* cancel = form->GetControl(kzvWelcomeCancelButton)) cancel->SetEnabled(false);
        if (UIControl* start = form->GetControl(kzvWelcomeStartAutomatch)) start->SetEnabled(false);
        manager->Push(waiting, true);
    }
    // Comes after the preferences are stored, and is sent even when there is no waiting form to
    // show.
    ZVWithOnline([&](ZVGameSpy* online) { online->StartAutomatchRequest(); });
    return 0;
}

long ZVUIEGSGALEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvAutomatchWaitCancel, kzvTriggerReleased, new ZVUIEGSGALECancel);
    AddKey(form, kEscapeKey, new ZVUIEGSGALECancel);
    int32_t stored[5] = {};
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { for (int i = 0; i < 5; ++i) stored[i] = online->AutomatchPreference(i); }))
            return 0;
    }
    for (int p = 0; p < 5; ++p) {
        auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvAutomatchWaitLabels[p]));
        if (label == nullptr) continue;
        const UWideString text =
            p == 3 ? MapNameOf(stored[3]) : ZVScreenText(kPreferences[p].firstText + long(ZVAutomatchPosition(p, stored[p])));
        label->SetText(text);
    }
    return 0;
}

long ZVUIEGSGALECancel::ProcessEvent(UIForm* form, UIEntity*)
{
    {
        // The request is stopped before its form goes, so the search does not go on without a way
        // to cancel it.
        ZVWithOnline([&](ZVGameSpy* online) { online->StopAutomatch(); });
    }
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    return 0;
}
