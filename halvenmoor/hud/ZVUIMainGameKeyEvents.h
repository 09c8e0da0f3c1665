#pragma once
// The in-game form's keys that open its dialogs, toggle what the HUD shows
// and the developer keys (the terrain's debugging display among them): the
// chat box, the in-game menu, the earlier
// messages, the alliances screen, the civilisation tech tree, the game
// clock, the objectives list, removing units, war on everyone and the
// uncovered map. Each runs on the user-interface thread and answers 0;
// what a key sends goes to every machine as a game message, what it opens
// is pushed by the user-interface thread.

#include <cstdint>
#include <ctime>
#include <functional>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

// What the keys need of the game (the play wiring installs it; an unset
// hook is skipped and counts as "no").
struct ZVInGameKeyServices {
    // A local player exists (a game is shown with a player of this machine).
    std::function<bool()> hasLocalPlayer;
    // The local player's index in the player table.
    std::function<uint32_t()> localPlayerIndex;
    // More than one machine plays this session.
    std::function<bool()> multiplayerSession;
    // The scenario allows the alliances screen; this machine hosts a
    // recording's playback (the screen is then not offered).
    std::function<bool()> diplomacyAllowed;
    std::function<bool()> hostPlayingBack;
    // Pushes a form of the manager (animated), with the open event when
    // one is given (the form takes a reference to it).
    std::function<void(unsigned long formID)> pushForm;
    // The chat box opened for a target kind (0 to 4).
    std::function<void(uint32_t kind)> openChat;
    // The in-game form switches between its normal and tech-tree panels.
    std::function<void()> toggleTechTreePanel;
    // The clock setting follows the form's flag.
    std::function<void(bool shown)> storeClockSetting;

    // The quick saves: the session runs (its first tick is done), this
    // machine hosts it; a text of the string table; the local time.
    std::function<bool()> sessionStarted;
    std::function<bool()> isHost;
    std::function<UWideString(int32_t id)> text;
    std::function<std::tm()> localTime;
    // The host saves the running game (every machine of a network game)
    // into the saved games under the file name; false when it failed.
    std::function<bool(const UWideString& file)> saveGame;
    // The quick save's name is kept in the settings (and written out).
    std::function<void(const UWideString& file)> rememberQuickSave;
    // The remembered names: 1 the quick save, 2 the last game saved.
    std::function<UWideString(uint32_t kind)> rememberedName;
    // Loads the saved game of the saved-games folder in place of the
    // running one; false when no such file is found.
    std::function<bool(const UWideString& file)> loadGame;
    // The error form with a text of the string table.
    std::function<void(int32_t textId)> showError;
    // The terrain's debugging display steps one mode forward (or back),
    // wrapping through its modes.
    std::function<void(bool forward)> stepTerrainDebugMode;
    // A game the scenario editor's test started goes back to the editor,
    // which opens its test scenario as it was saved; out of such a game
    // nothing happens.
    std::function<void()> enterScenarioEditor;
};
ZVInGameKeyServices& ZVGetInGameKeyServices();

// Texts of the quick saves.
inline constexpr int32_t kzvQuickSavePrefixText = 30680;
inline constexpr int32_t kzvQuickRecordingPrefixText = 30681;
inline constexpr int32_t kzvNoQuickLoadInNetworkGameText = 30664;
inline constexpr int32_t kzvOnlyTheHostSavesText = 30665;
inline constexpr int32_t kzvQuickSaveNotFoundText = 10019;

// Forms the keys open.
inline constexpr unsigned long kzvChatBoxForm = 18;
inline constexpr unsigned long kzvDiplomacyForm = 27;
inline constexpr unsigned long kzvMessageHistoryForm = 29;

// Enter: the chat box for a target kind (4 the player's stored kind, 0 and
// 2 with Shift and Ctrl), only with a local player.
class ZVUIEMGDisplayChat : public UIEvent {
public:
    explicit ZVUIEMGDisplayChat(uint32_t kind) : mKind(kind) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetKind() const { return mKind; }

private:
    uint32_t mKind;
};

// F10: the in-game menu, as Escape opens it in the normal mode.
class ZVUIEMGDisplayOptions : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Page Up: the message history.
class ZVUIEMGShowPreviousMessages : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The alliances and tribute screen, when the scenario allows it (never
// while this machine hosts a recording's playback).
class ZVUIEMGDisplayDiplomacy : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The tech-tree panel in place of the command panel, and back (the OK
// sound first).
class ZVUIEMGToggleCivTechTree : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// F11: the game clock shown or hidden; the setting keeps the choice.
class ZVUIEMGToggleGameClock : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The objectives list shown or hidden (and filled again).
class ZVUIEMGToggleObjectives : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Delete: the selected units are removed (mode 1 with Shift: every one of
// them at once); the simulation decides.
class ZVUIEMGKillUnits : public UIEvent {
public:
    explicit ZVUIEMGKillUnits(uint8_t mode) : mMode(mode) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint8_t mMode;
};

// Ctrl+Alt+Z and Ctrl+Shift+Z: the local player at war with the others
// (allies too with the flag); never in a session of several machines.
class ZVUIEMGAttackPlayer : public UIEvent {
public:
    ZVUIEMGAttackPlayer(uint32_t number, uint8_t alliesToo) : mNumber(number), mAlliesToo(alliesToo) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetNumber() const { return mNumber; }

private:
    uint32_t mNumber; // kept as registered; the message names the local player
    uint8_t mAlliesToo;
};

// Ctrl+Shift+V (games of the scenario editor): the whole map uncovered.
class ZVUIEMGToggleWorldVisible : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// F9: 0 the quick save (its name kept for Shift+F9), 1 loads the quick save,
// 2 (Ctrl+F9) the last game saved, 3 saves a recording. Only on the host
// of a running session; loading only in a game of one machine; a client is
// told that the host saves.
class ZVUIEMGInGameLoadAndSave : public UIEvent {
public:
    explicit ZVUIEMGInGameLoadAndSave(uint32_t kind) : mKind(kind) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mKind;
};

// The camera turns back to its home rotation (the named "Camera Center"
// key).
class ZVUIEMGReturnToHomeRotation : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Shift+F5: from the editor's test game back to the editor.
class ZVUIEMGEnterScenarioEditor : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Ctrl+H (games of the scenario editor): the form's debugging output pages
// one step forward (1) or back (0), hidden after the last.
class ZVUIEMGToggleMainScreenOutput : public UIEvent {
public:
    explicit ZVUIEMGToggleMainScreenOutput(uint8_t forward) : mForward(forward) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint8_t mForward;
};

// Ctrl+T (games of the scenario editor): the terrain's debugging display
// one mode forward (1) or back (0). It changes this machine's drawing only.
class ZVUIEMGToggleTerrainLabels : public UIEvent {
public:
    explicit ZVUIEMGToggleTerrainLabels(uint8_t forward) : mForward(forward) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint8_t mForward;
};

// The camera to the local player's next event (an action of the interface
// thread).
class ZVUIEHKPlayerEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The events of this file by their key table name (null: not one of them).
UIEvent* ZVMakeInGameDialogKeyEvent(const char* name, int32_t parameter, int32_t secondParameter);
