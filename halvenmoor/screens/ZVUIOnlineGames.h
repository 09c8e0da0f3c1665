#pragma once
// Hosting and joining online games and automatch: the create-game form
// (59), the game password form (60), the automatch preferences of the
// welcome form (its combo boxes 19 to 23 and Start Automatch, 24) and the
// automatch waiting form (71). What the player chose goes to the online
// object, reached under its lock for each access alone.

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

#include <cstdint>
#include <string>

inline constexpr unsigned long kzvFormOnlineCreateGame = 59;
inline constexpr unsigned long kzvFormOnlineGamePassword = 60;
inline constexpr unsigned long kzvFormOnlineAutomatchWait = 71;

// Controls of the create-game form.
inline constexpr unsigned long kzvCreateGameName = 1;
inline constexpr unsigned long kzvCreateGameMaxPlayers = 3;
inline constexpr unsigned long kzvCreateGamePasswordCheck = 4;
inline constexpr unsigned long kzvCreateGamePassword = 5;
inline constexpr unsigned long kzvCreateGameCreate = 6;
inline constexpr unsigned long kzvCreateGameCancel = 7;
// Controls of the game password form.
inline constexpr unsigned long kzvGamePasswordBox = 1;
inline constexpr unsigned long kzvGamePasswordJoin = 2;
inline constexpr unsigned long kzvGamePasswordCancel = 3;
// The welcome form's automatch preferences.
inline constexpr unsigned long kzvWelcomeMiddleAgeCiv = 19;
inline constexpr unsigned long kzvWelcomeWorldWarCiv = 20;
inline constexpr unsigned long kzvWelcomeGameVariant = 21;
inline constexpr unsigned long kzvWelcomeMap = 22;
inline constexpr unsigned long kzvWelcomeEpoch = 23;
inline constexpr unsigned long kzvWelcomeStartAutomatch = 24;
// The automatch waiting form: the five preferences' labels, Cancel.
inline constexpr unsigned long kzvAutomatchWaitLabels[5] = {2, 4, 6, 8, 10};
inline constexpr unsigned long kzvAutomatchWaitCancel = 11;

// The combo position a stored preference shows (0 for a value no position
// stands for; the game variant shows its third line for 2 and 3) and the
// value a position stores. Preference: 0 middle-age civilisation, 1
// world-war civilisation, 2 game variant, 4 epoch (the map is by type).
unsigned long ZVAutomatchPosition(int preference, int32_t value);
int32_t ZVAutomatchValue(int preference, unsigned long position);
// The maximum-players line a stored maximum selects (0 and values outside
// 2 to 8 select the first line, "8").
unsigned long ZVMaxPlayersPosition(int32_t stored);
// A password as it leaves the forms: ASCII letters in lower case.
std::string ZVLowerPassword(const std::string& password);

// Fills the welcome form's preference boxes from the online object's
// preferences and binds Start Automatch.
void ZVFillAutomatchPreferences(UIForm* welcome);

class ZVUIEGSCGPSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The online guard: back to the multiplayer screen when the chat is down.
class ZVUIEGSOnlineGuard : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCGPSEPasswordChecked : public UIEvent {
public:
    explicit ZVUIEGSCGPSEPasswordChecked(bool checked) : mChecked(checked) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mChecked;
};
class ZVUIEGSCGPSECreateGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGPPSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGPPSEJoin : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGAPEStartAutomatch : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGALEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGALECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
