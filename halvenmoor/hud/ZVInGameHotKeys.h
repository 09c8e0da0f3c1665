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

class UIEvent;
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

// The form's hot-key state: group 2 and the panel's group always on; 0
// groups 0 and 4 on and 1 off; 1 the reverse; 2 all three on.
void ZVSetInGameHotKeyState(UIForm* form, int32_t state);
