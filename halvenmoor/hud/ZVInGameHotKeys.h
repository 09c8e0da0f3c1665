#pragma once
// The in-game form's keyboard shortcuts: the fixed table (scan code,
// modifier bits, form hot-key group, which of the four events, the event
// and its parameter), the two-key table of a cinematic scenario, the
// development toggles of a game started from the scenario editor, and the
// switching of the form's hot-key groups.
//
// Groups: 0 the ordinary shortcuts, 1 the cinematic second Esc, 2 the
// immediate unload, 4 aircraft selection and attack-move, 5 the command
// panel's own keys (a group of its own, always on, so that rebuilding the
// panel never drops another group's keys).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"

class UIForm;

inline constexpr unsigned long kzvPanelHotKeyGroup = 5;

// Modifier bits.
enum : uint32_t { kzvShift = 1, kzvCtrl = 2, kzvAlt = 4 };

struct ZVInGameHotKey {
    uint32_t mScanCode;
    uint32_t mModifiers;
    unsigned long mGroup;
    // "JP" just pressed, "P" held, "JR" just released, "DP" double pressed.
    const char* mSlot;
    std::string mEvent;
    int32_t mParameter;
    int32_t mSecondParameter;
};

// The table for a form: the cinematic scenario's two Esc keys alone, else
// (with the editor's development toggles first when asked) the fixed keys.
std::vector<ZVInGameHotKey> ZVInGameHotKeyTable(bool cinematic, bool editorDevelopment);

// Adds the table's keys to the form; `make` builds each event by name and
// parameters (null: that key is not added). Keys sharing a scan code,
// modifiers and group are one hot key with up to four events.
void ZVRegisterInGameHotKeys(UIForm* form, const std::vector<ZVInGameHotKey>& table,
                             const std::function<UIEvent*(const ZVInGameHotKey&)>& make);
// The events this folder and the command events build (others give null).
UIEvent* ZVMakeInGameHotKeyEvent(const ZVInGameHotKey& key);

// The named keys the user assigns ("Global" + suffix), in registration
// order: the custom hot-key group they are looked up in, the form group
// they go to, the event and its parameters.
struct ZVCustomInGameHotKey {
    const char* mSuffix;
    uint32_t mCustomGroup;
    unsigned long mFormGroup;
    ZVInGameHotKey mKey; // the event, parameters and just-pressed slot
};
std::vector<ZVCustomInGameHotKey> ZVCustomInGameHotKeyTable();
// Registers the named keys of the civilisation that the manager binds (or
// has fixed); an unbound name's event is released. Answers how many were
// registered. Nothing without a manager.
size_t ZVRegisterCustomInGameHotKeys(UIForm* form, const class ZVUIHotKeyManager* keys, uint32_t civilisation,
                                     const std::function<UIEvent*(const ZVInGameHotKey&)>& make);

// The control groups' keys: select (with the double or Alt flag), add the
// selection, create; each sends its saved-group message.
class ZVUIEHKSavedGroup : public UIEvent {
public:
    enum Kind { kSelect, kAdd, kCreate };
    ZVUIEHKSavedGroup(Kind kind, uint8_t group, uint8_t flag) : mKind(kind), mGroup(group), mFlag(flag) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    Kind mKind;
    uint8_t mGroup;
    uint8_t mFlag;
};

// The form's hot-key state: group 2 and the panel's group always on; 0
// groups 0 and 4 on and 1 off; 1 the reverse; 2 all three on.
void ZVSetInGameHotKeyState(UIForm* form, int32_t state);
