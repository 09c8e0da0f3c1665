#pragma once
// The custom hot-keys form (form 46): a civilisation (radio buttons 2 to 10)
// and a command group (list 14) list the group's commands with their keys
// (list 15); a released key gives the selected command a new key. The form
// edits a working copy of the live hot-key table: OK and Apply copy it back
// and write the table to the registry, Cancel and closing drop it.
//
// The copy is shared by the form's events and by a pending change. A form
// over this one (a question) closes it without taking it off the stack: the
// copy and the choices stay, and the form shows them again. Leaving the
// stack drops the copy, so a late answer to a question changes nothing.

#include <cstdint>
#include <functional>
#include <memory>

#include "corvane/ui/UIEvent.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"

class UIForm;
class UILBString;

inline constexpr unsigned long kzvFormCustomHotKeys = 46;

// Controls of form 46.
enum : unsigned long {
    kzvCHKFirstCivilisation = 2,
    kzvCHKLastCivilisation = 10,
    kzvCHKGroupList = 14,
    kzvCHKCommandList = 15,
    kzvCHKReset = 16,
    kzvCHKApply = 17,
    kzvCHKCancel = 18,
    kzvCHKOK = 19,
};
// The texts: a key that can never be changed, a key another command has,
// and the question before a reset.
inline constexpr long kzvCHKFixedKeyText = 10075;
inline constexpr long kzvCHKConflictText = 10076;
inline constexpr long kzvCHKResetText = 30543;
// A civilisation button's label when no civilisation choice names it (%s:
// the civilisation's number).
inline constexpr long kzvCHKCivilisationText = 61180;
// Played before either message.
inline constexpr uint32_t kzvCHKRefusedSound = 962;
// The prefix that shows a group or key in red.
inline constexpr const char* kzvCHKRedPrefix = "/r255/g0/b0#";

// What the form needs of the keyboard, the sounds and the technology tree;
// each unset one takes the system keyboard or the template tree (no sound).
struct ZVCustomHotKeysServices {
    // The key of the last key event (modifier bits 1 Shift, 2 Ctrl, 4 Alt);
    // false when there is none.
    std::function<bool(ZVUIHKMHotKeyData& key)> lastKey;
    // Whether the keyboard has the key.
    std::function<bool(uint32_t code)> keyKnown;
    std::function<void(uint32_t entry)> playSound;
    // Adds the technology tree's per-civilisation commands.
    std::function<void(ZVUIHotKeyManager& table)> addTechTreeEntries;
};
ZVCustomHotKeysServices& ZVGetCustomHotKeysServices();

// The form's working copy (empty once the form has left the stack) and, while
// another form covers it, the choices to show again.
struct ZVCustomHotKeysCopy {
    std::unique_ptr<ZVUIHotKeyManager> mTable;
    bool mCovered = false;
    unsigned long mRadio = 2;
    uint32_t mGroup = 0;
    unsigned long mCommand = 0;
};
using ZVCustomHotKeysCopyRef = std::shared_ptr<ZVCustomHotKeysCopy>;

// The civilisation of the first checked radio button; 0 when none is.
uint32_t ZVGetSelectedHotKeyCivilisation(UIForm& form);
// The 18 group names (red: a key of the group is not in force).
void ZVFillHotKeyGroupList(const ZVUIHotKeyManager& table, uint32_t civilisation, UILBString& list, bool keepSelection);
// The group's commands with their keys, in display order.
void ZVFillHotKeyList(const ZVUIHotKeyManager& table, uint32_t civilisation, uint32_t group, UILBString& list,
                      bool keepSelection);
// The defaults again: the technology tree's commands first, then the
// default keys over them (as at start-up).
void ZVResetCustomHotKeys(ZVUIHotKeyManager& table);

// The form's open event: a new working copy of the live table, the form's
// events bound, civilisation 3 (the first button) shown; after a covering
// form has gone, the same copy and choices again.
class ZVUIECHKEOpenCustomHotKeys : public UIEvent {
public:
    explicit ZVUIECHKEOpenCustomHotKeys(ZVUIHotKeyManager* live) : mLive(live) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVUIHotKeyManager* mLive;
    ZVCustomHotKeysCopyRef mCopy;
};

class ZVUIECHKEChangeCiv : public UIEvent {
public:
    ZVUIECHKEChangeCiv(ZVCustomHotKeysCopyRef copy, uint32_t civilisation)
        : mCopy(std::move(copy)), mCivilisation(civilisation)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVCustomHotKeysCopyRef mCopy;
    uint32_t mCivilisation;
};

class ZVUIECHKEGroupChange : public UIEvent {
public:
    explicit ZVUIECHKEGroupChange(ZVCustomHotKeysCopyRef copy) : mCopy(std::move(copy)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVCustomHotKeysCopyRef mCopy;
};

// A released key: the selected command gets it, after a question when
// another command has it.
class ZVUIECHKEHotKeyChange : public UIEvent {
public:
    explicit ZVUIECHKEHotKeyChange(ZVCustomHotKeysCopyRef copy) : mCopy(std::move(copy)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVCustomHotKeysCopyRef mCopy;
};

// Asks first; yes puts the copy back to the defaults.
class ZVUIECHKEReset : public UIEvent {
public:
    explicit ZVUIECHKEReset(ZVCustomHotKeysCopyRef copy) : mCopy(std::move(copy)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    static void Confirm(void* data);
    static void Decline(void* data);

    ZVCustomHotKeysCopyRef mCopy;
    UIForm* mForm = nullptr;
};

// The copy into the live table, which is written to the registry.
class ZVUIECHKEApply : public UIEvent {
public:
    ZVUIECHKEApply(ZVUIHotKeyManager* live, ZVCustomHotKeysCopyRef copy) : mLive(live), mCopy(std::move(copy)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVUIHotKeyManager* mLive;
    ZVCustomHotKeysCopyRef mCopy;
};

class ZVUIECHKECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// As Apply, then the form goes.
class ZVUIECHKEOK : public UIEvent {
public:
    ZVUIECHKEOK(ZVUIHotKeyManager* live, ZVCustomHotKeysCopyRef copy) : mLive(live), mCopy(std::move(copy)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVUIHotKeyManager* mLive;
    ZVCustomHotKeysCopyRef mCopy;
};

// The form's close event: the working copy goes.
class ZVUIECHKEClose : public UIEvent {
public:
    explicit ZVUIECHKEClose(ZVCustomHotKeysCopyRef copy) : mCopy(std::move(copy)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVCustomHotKeysCopyRef mCopy;
};
