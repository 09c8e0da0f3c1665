#pragma once
// What the screens' events share: the conversions of the set-up screens, the
// binding of a new event into a form or control slot, texts of the string
// table, the message box, the name rules, and the seams through which the
// screens reach the game's sessions (set by the program; unset, a screen
// does what it can without them).
//
// Every event runs on the interface thread inside the interface update, with
// the UI manager's lock held. Locks taken after it: the world lock, then the
// game options' lock; the interface's message-queue lock is a leaf.

#include <cstdint>
#include <functional>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class UIControl;
class UIForm;
class UIManager;
class TSReadWriteLock;

// Triggers the screens bind.
inline constexpr unsigned long kzvTriggerChecked = 1001;
inline constexpr unsigned long kzvTriggerUnchecked = 1002;
inline constexpr unsigned long kzvTriggerSelectionChanged = 1003;
inline constexpr unsigned long kzvTriggerDoubleClick = 1004;
inline constexpr unsigned long kzvTriggerMouseOver = 1007;
inline constexpr unsigned long kzvTriggerReleased = 1008;
inline constexpr unsigned long kzvTriggerEnter = 1009;
inline constexpr unsigned long kzvTriggerTextChanged = 1015;
inline constexpr unsigned long kzvTriggerEnterKey = 1018;

// Form ids the screens open.
enum : unsigned long {
    kzvFormSaveLoad = 3,
    kzvFormLoadList = 4,
    kzvFormOptions = 5,
    kzvFormSinglePlayer = 6,
    kzvFormEditorsMenu = 9,
    kzvFormInGame = 11,
    kzvFormCommandLineStart = 12,
    kzvFormSavedGameLoad = 13,
    kzvFormChat = 18,
    kzvFormBriefing = 19,
    kzvFormScenarioLoad = 20,
    kzvFormLoading = 23,
    kzvFormPostGame = 25,
    kzvFormLobby = 26,
    kzvFormDiplomacy = 27,
    kzvFormInGameMenu = 28,
    kzvFormChatLog = 29,
    kzvFormMultiplayer = 30,
    kzvFormCampaignScenarios = 33,
    kzvFormCustomCampaign = 34,
    kzvFormWaitForHost = 42,
    kzvFormRecordedGameLoad = 43,
    kzvFormCredits = 44,
};

// Difficulty level (0, 1, 2) to the set-up screens' slider and back.
int32_t ZVDifficultyLevelToSlider(int32_t level);
int32_t ZVDifficultySliderToLevel(int32_t value);

// The binder's rule: the slot takes its own reference, the maker's one is
// released here, so the slot is the only owner. A null form or control
// releases the event (nothing is bound).
void ZVBindFormOpenEvent(UIForm* form, UIEvent* event);
void ZVBindFormCloseEvent(UIForm* form, UIEvent* event);
void ZVBindFormActivateEvent(UIForm* form, UIEvent* event);
void ZVBindFormUpdateEvent(UIForm* form, UIEvent* event);
void ZVBindTrigger(UIControl* control, unsigned long trigger, UIEvent* event);
// The same for control index of form (nothing when the form lacks it).
void ZVBindControlTrigger(UIForm* form, unsigned long index, unsigned long trigger, UIEvent* event);

// A form of the game's UI manager by id (null without one).
UIForm* ZVGetForm(unsigned long id);
UIForm* ZVGetForm(UIManager* manager, unsigned long id);

// A text of the string table (empty when it has none). Found tells whether it
// was there.
UWideString ZVScreenText(long id, bool* found = nullptr);
// A message that names something: the name in place of the text's first
// "%s", or after it with a space when the text has none. The text is never
// used as a printf format.
UWideString ZVTextNaming(const UWideString& text, const char* name);
// Shows a message with an OK button; closing it calls ok (may be null).
void ZVShowMessage(const UWideString& text, void (*ok)(void*) = nullptr, void* data = nullptr);

// The name rules of player and game names: not empty, no character below 32
// nor DEL, no backslash or at sign, no leading or trailing space, no two
// spaces in a row. False with the text that says why.
bool ZVValidateName(const UWideString& name, bool isPlayerName, UWideString& error);

// Names that come from files or the user and become file names: one plain
// component of at most 64 bytes, no "\", "/", ":", "..", no control
// character, not empty.
inline constexpr size_t kzvPlainNameLimit = 64;
bool ZVIsPlainFileName(const char* name);

// A text shown literally by the text parser: each "/" doubled.
UWideString ZVLiteralText(const UWideString& text);

// A generic event over a callable (the screens' small events and the tests).
class ZVUIEFunction : public UIEvent {
public:
    using Function = std::function<long(UIForm*, UIEntity*)>;
    explicit ZVUIEFunction(Function function) : mFunction(std::move(function)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override { return mFunction ? mFunction(form, entity) : 0; }

private:
    Function mFunction;
};

// What the screens need of the game's sessions and other screens. The
// program fills these once; each unset one is skipped.
struct ZVScreenServices {
    // Ends an open online session (deletes the online-service object).
    std::function<void()> endOnlineSession;
    // Makes the multiplayer screen's open event (one reference), or null.
    std::function<UIEvent*()> makeMultiplayerOpen;
    // Makes the credits' open event (one reference), or null.
    std::function<UIEvent*()> makeCreditsOpen;
    // Replaces the communications object with a host of this machine only
    // and asks it for the local player's place; its answer opens the lobby.
    // False when no host could be started.
    std::function<bool(const UWideString& playerName)> hostLocalGame;
    // Writes the world's loaded-media list ("Media Dump.txt"): a new file or
    // appended, with the detailed list or without.
    std::function<void(bool newFile, bool detailed)> dumpLoadedMedia;
    // Whether a game is running (the save and load screens' choices).
    std::function<bool()> isGameRunning;
};
ZVScreenServices& ZVGetScreenServices();

// Scoped read and write holds of a read-write lock (a null lock is skipped).
class ZVReadHold {
public:
    explicit ZVReadHold(TSReadWriteLock* lock);
    ~ZVReadHold();
    ZVReadHold(const ZVReadHold&) = delete;
    ZVReadHold& operator=(const ZVReadHold&) = delete;

private:
    TSReadWriteLock* mLock;
};
class ZVWriteHold {
public:
    explicit ZVWriteHold(TSReadWriteLock* lock);
    ~ZVWriteHold();
    ZVWriteHold(const ZVWriteHold&) = delete;
    ZVWriteHold& operator=(const ZVWriteHold&) = delete;
    void Release();

private:
    TSReadWriteLock* mLock;
};

// Enters every screen event into the form catalogue: the form events and the
// control events by their ids. Repeating it changes nothing.
void ZVEnterScreenRows();
// What the program does once at start-up, before the forms are built: the
// screens' rows, and their handlers of the interface thread's messages.
void ZVInstallScreens(class ZVUserInterface& ui);
