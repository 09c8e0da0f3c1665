#pragma once
// The user-interface thread: the program's main thread runs one object of
// this class. Its loop drains the messages other threads post to it (in the
// order posted, all before the cycle's input and form update), lets the
// window procedure see window messages, updates the forms, runs the queue of
// deferred actions with undo and redo, and watches the display for a lost
// screen. Other threads reach it only through the post operations, the
// action queue and WaitForMessageQueue / Synchronize.
//
// Services owned by other parts of the game (the graphics thread, input
// devices, sound, the form update, the communications object) are reached
// through ZVUIServices; an unset service is skipped. Handlers of messages
// owned elsewhere are registered with RegisterHandler; a message that has no
// handler is logged and the record it carries is freed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "halvenmoor/uishell/ZVChatLog.h"

class FSFileSpec;
class TSCriticalSection;
class TSThread;
class UIEvent;
class UReferenceCounter;
class UIForm;
class UIManager;
class ZVAction;
class ZVUIHotKeyManager;

// Message ids of the interface thread.
enum : uint32_t {
    kzvuiQuitSystem = 18,
    kzvuiRefreshMainGame = 1027,
    kzvuiShowEpochName = 1028,
    kzvuiStartLoadingGame = 1031,
    kzvuiLoadSavedGame = 1032,
    kzvuiLoadProgress = 1034,
    kzvuiLoadingText = 1035,
    kzvuiQueueActionWhilePaused = 1036,
    kzvuiSwapForm = 1037,
    kzvuiExecuteEvent = 1038,
    kzvuiStartLoadingEditor = 1043,
    kzvuiPushForm = 1044,
    kzvuiInvalidateMainGame = 1046,
    kzvuiCallbackUnlessOnStack = 1047,
    kzvuiChatLine = 1048,
    kzvuiPopForm = 1049,
    kzvuiCaptureScreen = 1051,
    kzvuiDialogMessage = 1058,
    kzvuiInvalidateMainGameLocked = 1060,
    kzvuiMainGameNop = 1062,
    kzvuiSetGamePaused = 1063,
    kzvuiSynchronize = 1073,
    kzvuiLagStatus = 1090,
    kzvuiPlayerLoadPercent = 1091,
    kzvuiOptionsProgress = 1093,
    kzvuiQuit = 1105,
    kzvuiRefreshEffectTimers = 1108,
    kzvuiLeaveMovieMode = 1111,
    kzvuiShowMainScreenNow = 1112,
    kzvuiRefreshDiplomacy = 1114,
};

// Messages whose handlers belong to the screens, the HUD, the editor and the
// scenario manager (each registers its own).
enum : uint32_t {
    kzvuiSaveAndTestScenario = 1039,
    kzvuiLeaveScenarioEditor = 1040,
    kzvuiEnterScenarioEditor = 1041,
    kzvuiTestScenario = 1045,
    kzvuiSelectEditorPage = 1057,
    kzvuiCloseScenarioDialogue = 1074,
    kzvuiLobbyRefreshSlot = 1078, // one row (slot, kind)
    kzvuiLobbyOptionsChanged = 1079,
    kzvuiLobbyApplyRoles = 1080, // players joined or left
    kzvuiLobbyStatus = 1081,
    kzvuiRefreshCastableButton = 1094,
    kzvuiRefreshCastableButtons = 1095,
    kzvuiToggleTechTreePanel = 1096,
    kzvuiCloseTechTreePanel = 1097,
    kzvuiUpdateHelpString = 1104,
    kzvuiUnitBehaviorChanged = 1106,
    kzvuiRefreshObjectives = 1109,
    kzvuiEnterMovieMode = 1110,
    kzvuiCloseOnlineService = 1115,
    kzvuiReturnFromOnlineService = 1116,
    kzvuiLobbyCountdownCancelled = 1117,
    kzvuiLobbyCountdownTick = 1118, // seconds, first-tick flag
};

// The game's start, end and display-mode messages.
enum : uint32_t {
    kzvuiLeaveGame = 1042,
    kzvuiScenarioEnded = 1050,
    kzvuiChangeRasterizer = 1054,
    kzvuiRestartGame = 1064,
    kzvuiRestoreDisplayAndPopTo = 1065,
    kzvuiRestoreDisplayAndPop = 1072,
    kzvuiLoadingFinished = 1113,
};
// The forms these messages choose between.
inline constexpr unsigned long kzvScenarioIntroFormID = 19;
inline constexpr unsigned long kzvPostGameFormID = 25;
// Loading started on one of these forms replaces it with the loading form.
inline constexpr unsigned long kzvLoadingStartForms[] = {13, 19, 20, 26, 43, 71};

inline constexpr uint32_t kzvNoUnitClass = 100000;
// The pointer record shown while a movie plays.
inline constexpr unsigned long kzvMoviePointer = 6;
// The forms the messages speak of: the loading screen and the progress bar.
inline constexpr unsigned long kzvLoadingFormID = 23;
inline constexpr unsigned long kzvProgressFormID = 42;
inline constexpr size_t kzvUndoLimit = 100;
// The player slots whose load bars the loading form has.
inline constexpr uint32_t kzvLoadBarSlots = 16;

// The record of one received message.
struct ZVUIMessage {
    uint32_t mId = 0;
    uintptr_t mParameter1 = 0;
    uintptr_t mParameter2 = 0;
};

// The screen capture's record (posted with 1051; the handler frees it).
struct ZVScreenCapture {
    int32_t mMode = -1; // -1: the screen as drawn, to a file
    UReferenceCounter* mResult = nullptr; // what another mode made (released)
    uint8_t mFlag = 0;
};

// A call made after a form has left the stack (1047).
struct ZVUICallback {
    void (*mFunction)(void* argument) = nullptr;
    void* mArgument = nullptr;
};

// A line of a scenario's dialogue (message 1058): its text, the voice file,
// the speaker's unit class (-1: none) and unit, and the scroll time used
// when no voice plays.
struct ZVDialogueMessage {
    UWideString mText;
    UWideString mSoundFile;
    int32_t mSpeakerClass = -1;
    uint32_t mScrollTime = 0;
    uint32_t mSpeakerUnit = 0;
};

// How the loop and the drawing are paced: everything draws at the full
// rate, but the menus (restful: no game, load or set-up behind them) rest
// once nothing has happened on them for a while.
struct ZVUIPace {
    uint32_t frameInterval; // milliseconds between drawn frames
    uint32_t rest;          // milliseconds the loop rests after a cycle
};
inline constexpr uint32_t kzvUIIdleAfter = 2000;
ZVUIPace ZVChooseUIPace(bool restful, uint32_t sinceActivity);

struct ZVUIServices {
    // The pace of the loop and of the drawing after each cycle (the loop
    // rests a millisecond when not given).
    std::function<uint32_t()> paceCycle;
    // The graphics thread's drawing: pause, resume and its paused flag.
    std::function<void()> pauseRendering;
    std::function<void()> resumeRendering;
    std::function<bool()> isRenderingPaused;
    // Keyboard and mouse: refresh once a cycle, suspend and resume.
    std::function<void()> refreshInput;
    std::function<void()> suspendInput;
    std::function<void()> resumeInput;
    // Music and sound: suspended with the application.
    std::function<void()> suspendSound;
    std::function<void()> resumeSound;
    // The game's pause: music paused, ambient sound suspended, one-shot
    // sounds stopped (true); undone (false).
    std::function<void(bool paused)> pauseSounds;
    // The same pause for the in-game form's scenario dialogue (its text
    // stops scrolling and its voice where it is).
    std::function<void(bool paused)> pauseDialogue;
    // The per-cycle picking and form update (under the world read lock).
    std::function<void()> updateForms;
    // The display: 7 when the screen is lost; restore: 0 or 2 when back.
    std::function<long()> testScreenLost;
    std::function<long()> restoreScreen;
    std::function<void()> screenRestored;
    // Tells the graphics thread that the screen is lost (it stops drawing;
    // the call returns once it has stopped and the renderers' shared
    // buffers are released) or back (it draws again).
    std::function<void(bool lost)> graphicsScreenLost;
    // Window and session.
    std::function<bool()> isFullScreen;
    std::function<bool()> hasGraphicsThread;
    std::function<bool()> userPausedGame;
    // Pauses a hosted game for the local slot; false when this machine does
    // not host (nothing paused).
    std::function<bool()> pauseHostedGame;
    std::function<void()> unpauseHostedGame;
    // The players of the session, and the load percent message to all.
    std::function<uint32_t()> playerCount;
    std::function<void(uint32_t slot, uint32_t percent)> sendLoadPercent;
    // The load bars of a player slot on the loading form.
    std::function<void(uint32_t slot, uint32_t percent)> setPlayerLoadBars;
    // Quit: the host removes the local slot, a client leaves the session.
    std::function<void()> leaveSession;
    // Shows a chat line on the in-game form (null: not shown).
    std::function<void(const ZVChatLine&)> displayChatLine;
    // Shows a line of a scenario's dialogue on the in-game form (1058);
    // closes the dialogue (1074). Both under the interface's lock.
    std::function<void(const ZVDialogueMessage&)> showDialogue;
    std::function<void()> closeDialogue;
    // 1051: the graphics thread takes the capture and the call returns when
    // it is done; without the interface, the interface layer is left out
    // for exactly the capture's duration.
    std::function<void(ZVScreenCapture& capture, bool withInterface)> captureScreen;
    // Movie mode (1110, 1111): the pointer's record and whether it shows,
    // the game view's rectangle, the pointer moved to the window's middle.
    std::function<void(unsigned long record)> setMousePointer;
    std::function<void(bool shown)> showMousePointer;
    std::function<void(const float rectangle[4])> setGameViewRectangle;
    std::function<void()> centreMouse;
};

// What the game's start, end and display changes need of the display, the
// simulation, the communications object, the loader and the screens. An
// unset entry is skipped (its question answers no or nothing).
struct ZVUILifecycleServices {
    // The video mode of the chosen screen; false when there is none.
    std::function<bool(unsigned long& width, unsigned long& height, unsigned long& depth)> getVideoMode;
    std::function<bool(unsigned long width, unsigned long height, unsigned long depth)> setVideoMode;
    // The configured game mode (the settings).
    std::function<void(unsigned long& width, unsigned long& height, unsigned long& depth)> configuredMode;
    std::function<void()> rebuildMiniMap;
    std::function<void()> restoreMainWindow;
    // The game view rectangle of play.
    std::function<void()> setPlayViewRectangle;
    // The loading form's open events (one reference for the caller): the
    // load with the pending media list (loadFlag: a saved or restarted
    // game), and the black background of a restart.
    std::function<UIEvent*(bool loadFlag)> makeLoadingOpenEvent;
    std::function<UIEvent*()> makeBlackBackgroundOpenEvent;
    // The graphics thread fades in at once, releases the per-game render
    // data and is waited for; movie mode ends.
    std::function<void()> releaseWorldRendering;
    std::function<void()> leaveMovieMode;
    // The simulation stops (and is waited for), is reset.
    std::function<void()> stopSimulation;
    std::function<void()> resetSimulation;
    // The communications object is replaced by a new client or a new local
    // host (its threads started); the host forbids new players and takes
    // its start state.
    std::function<void()> makeClient;
    std::function<void()> makeLocalHost;
    std::function<bool()> hasCommunications;
    std::function<bool()> isClient;
    // The game was started by booting the client from a cancelled game.
    std::function<bool()> bootedFromCanceledGame;
    std::function<void()> queueBootClientAction;
    std::function<void()> sendStartLoading;
    std::function<void()> sendLoadMainScreenResponse;
    // The data pre-loading thread: idle (waited for), then its loads freed.
    std::function<void()> waitForPreLoader;
    std::function<void()> releasePreLoaded;
    // The game options and sounds return to their state without a game.
    std::function<void()> resetGameOptions;
    std::function<void()> stopAllSounds;
    // The world is emptied (under the world write lock).
    std::function<void()> clearWorld;
    // The post-game statistics: their player records, the scenario option.
    std::function<uint32_t()> postGameRecordCount;
    std::function<bool()> postGameOption;
    // The in-game form's panels and mode; the per-game interface resources.
    std::function<void()> resetHud;
    std::function<void()> setInGameInputIgnored;
    std::function<void()> releaseGameInterfaceResources;
    // A saved game: its check (error text) and its header's map name.
    std::function<bool(const FSFileSpec& file, UWideString& error)> checkSavedGame;
    std::function<bool(const FSFileSpec& file, UWideString& mapName)> loadSavedGameHeader;
    // The map kind and type of the game about to load (1 scenario, 2 saved).
    std::function<void(int32_t kind, const UWideString& mapType)> setMapType;
    // The scenario introduction waits for a key before the game shows.
    std::function<bool()> introWaitsForKey;
    std::function<void()> waitForKeyOnLoadingForm;
    // Display plug-in change: the rasterizer of that index and screen
    // becomes current (the graphics thread and the UI manager follow).
    std::function<bool(unsigned long rasterizer, unsigned long screen)> changeRasterizer;
    std::function<void()> writeSettings;
};

class ZVUserInterface {
public:
    using Handler = std::function<void(ZVUserInterface&, const ZVUIMessage&)>;

    // On the thread that runs the loop (its message queue is the UI queue).
    ZVUserInterface();
    ZVUserInterface(const ZVUserInterface&) = delete;
    ZVUserInterface& operator=(const ZVUserInterface&) = delete;
    virtual ~ZVUserInterface();

    ZVUIServices& GetServices() { return mServices; }
    void SetUIManager(UIManager* manager) { mUIManager = manager; }
    UIManager* GetUIManager() const { return mUIManager; }
    // A handler replaces the default handling of that id.
    void RegisterHandler(uint32_t id, Handler handler);

    // The loop: returns the result of Initialize (0 after a normal quit).
    long Run();
    // Runs one cycle of the loop (the tests step the loop with it).
    void RunCycle();
    // Sets up the hot keys from the hot-key and technology tables.
    long Initialize();
    // Loads those tables when they are not yet (the database's start-up
    // tasks install it with the tasks; unset, the tables are taken as they
    // are).
    static inline void (*sLoadHotKeyTables)() = nullptr;
    void ProcessMessage(const ZVUIMessage& message);
    void Update();
    void ExecuteActions();
    long Undo();
    long Redo();
    // Forgets every undo and redo step (the world they were made in is
    // being replaced).
    void ClearHistory();
    void PauseRenderingAndWait();
    void ResumeRenderingAndWait();
    // A pause kept across handlers (a game start or the editor's load
    // releases it).
    void KeepRenderingHold();
    void ReleaseRenderingHold();
    uint32_t GetRenderingPauseCount() const { return mRenderingPauses; }
    void CheckScreenLost();
    // From any other thread: returns once the loop has handled this call's
    // own message (and, with fullCycle, finished the cycle after it).
    long WaitForMessageQueue(bool fullCycle);
    long Synchronize();
    // The window procedure runs while the loop holds the interface and
    // queue locks, and suspending waits for the graphics thread, which may
    // wait for a thread blocked on that queue: the procedure only records a
    // deactivation (false) or reactivation (true); the loop suspends or
    // resumes after the batch, holding no lock.
    void RecordActivation(bool active);
    void RunWindowRequests();
    // The application's deactivation and reactivation.
    void Suspend();
    void Resume();
    bool GetSuspended() const { return mSuspended; }
    bool GetGamePausedBySuspend() const { return mGamePausedBySuspend; }
    bool GetQuit() const { return mQuit; }
    bool GetScreenLost() const { return mScreenLost; }

    // The action queue (any thread): one reference is taken.
    void AddAction(ZVAction* action);
    size_t GetActionCount() const;
    size_t GetUndoCount() const;
    size_t GetRedoCount() const;

    // Post operations (any thread). Return the post's result.
    long Post(uint32_t id, uintptr_t parameter1, uintptr_t parameter2, bool once = false);
    // A post of the game's objects by id and one value: the posts that
    // are made once while pending stay once, and 1027 names the local player.
    long PostFromGame(uint32_t id, int32_t value, uint32_t localPlayer);
    long PostRefreshMainGame(uint32_t localPlayer, uint32_t unitClassID);
    long PostShowEpochName() { return Post(kzvuiShowEpochName, 0, 0); }
    long PostStartLoading();
    long PostLoadProgress(float fraction);
    long PostLoadingText(uint32_t stringID) { return Post(kzvuiLoadingText, stringID, 0); }
    // Queues the action with the drawing paused; the action holds the pause
    // (ZVAction::AddRenderingHold) and its owner gives it back when the
    // action's work is done.
    long PostQueueActionWhilePaused(ZVAction* action);
    long PostSwapForm(void* form, bool animate) { return Post(kzvuiSwapForm, Pointer(form), animate ? 1 : 0); }
    long PostExecuteAction(class UIEvent* event, void* entity);
    long PostPushForm(void* form, bool animate) { return Post(kzvuiPushForm, Pointer(form), animate ? 1 : 0); }
    long PostInvalidateMainGame() { return Post(kzvuiInvalidateMainGame, 0, 0); }
    long PostCallbackUnlessFormOnStack(void* form, ZVUICallback* callback);
    // Chat lines: the first is posted only while a game runs or the editor
    // is open; the second always.
    long PostChatLine(const float colour[3], const UWideString& sender, const UWideString& text,
                      uint32_t displayTime, int32_t kind, int32_t extra);
    long PostChatLine2(const float colour[3], const UWideString& sender, const UWideString& second,
                       const UWideString& text, uint32_t displayTime, int32_t kind, int32_t extra);
    long PostSystemChatLine(const UWideString& text, int32_t extra);
    long PostPopForm(void* form, bool animate) { return Post(kzvuiPopForm, Pointer(form), animate ? 1 : 0); }
    long PostCaptureScreen(int32_t mode, bool withInterface, uint8_t flag);
    long PostInvalidateMainGameLocked() { return Post(kzvuiInvalidateMainGameLocked, 0, 0, true); }
    long PostMainGameNop() { return Post(kzvuiMainGameNop, 0, 0); }
    long PostSetGamePaused(bool paused) { return Post(kzvuiSetGamePaused, paused ? 1 : 0, 0); }
    long PostLagStatus(uint16_t lag, bool flag) { return Post(kzvuiLagStatus, lag, flag ? 1 : 0); }
    long PostPlayerLoadPercent(uint32_t slot, uint32_t percent) { return Post(kzvuiPlayerLoadPercent, slot, percent); }
    long PostOptionsProgress(uint32_t value) { return Post(kzvuiOptionsProgress, value, 0); }
    long PostRefreshEffectTimers() { return Post(kzvuiRefreshEffectTimers, 0, 0, true); }
    long PostRefreshDiplomacy() { return Post(kzvuiRefreshDiplomacy, 0, 0, true); }
    long PostQuit() { return Post(kzvuiQuit, 0, 0); }
    long PostLoadSavedGame(const FSFileSpec& file);
    // The interface keeps a copy of the record until the line is shown.
    long PostDialogMessage(const ZVDialogueMessage& record);
    long PostScenarioEnded(uint32_t outcome, bool ask) { return Post(kzvuiScenarioEnded, outcome, ask ? 1 : 0); }
    long PostChangeRasterizer(unsigned long rasterizer, unsigned long screen) { return Post(kzvuiChangeRasterizer, rasterizer, screen); }
    long PostRestoreDisplayAndPop(uintptr_t flag, void* form) { return Post(kzvuiRestoreDisplayAndPopTo, flag, Pointer(form)); }
    long PostRestoreDisplayAndPopTop(uintptr_t flag) { return Post(kzvuiRestoreDisplayAndPop, 0, flag); }
    long PostShowMainScreen() { return Post(kzvuiShowMainScreenNow, 0, 0); }
    long PostLoadingFinished() { return Post(kzvuiLoadingFinished, 0, 0); }
    long PostEnterMovieMode() { return Post(kzvuiEnterMovieMode, 0, 0); }
    // With the flag, the game view becomes that rectangle (left, top,
    // right, bottom) as the movie mode ends.
    long PostLeaveMovieMode(const float rectangle[4], bool flag);
    long PostSaveAndTestScenario() { return Post(kzvuiSaveAndTestScenario, 0, 0); }
    long PostLeaveScenarioEditor() { return Post(kzvuiLeaveScenarioEditor, 0, 0); }
    long PostEnterScenarioEditor(uintptr_t flag) { return Post(kzvuiEnterScenarioEditor, flag, 0); }
    long PostTestScenario() { return Post(kzvuiTestScenario, 0, 0); }
    long PostSelectEditorPage(uintptr_t group, uintptr_t page) { return Post(kzvuiSelectEditorPage, group, page); }
    long PostCloseScenarioDialogue() { return Post(kzvuiCloseScenarioDialogue, 0, 0); }
    long PostLobbyPlayerChanged(uintptr_t a, uintptr_t b) { return Post(kzvuiLobbyRefreshSlot, a, b); }
    long PostLobbyOptionsChanged() { return Post(kzvuiLobbyOptionsChanged, 0, 0); }
    long PostLobbyRefreshControls() { return Post(kzvuiLobbyApplyRoles, 0, 0); }
    long PostLobbyStatus(uint8_t a, uint8_t b) { return Post(kzvuiLobbyStatus, a, b); }
    long PostRefreshCastableButton(uint32_t technology) { return Post(kzvuiRefreshCastableButton, technology, 0); }
    long PostRefreshCastableButtons() { return Post(kzvuiRefreshCastableButtons, 0, 0); }
    long PostToggleTechTreePanel() { return Post(kzvuiToggleTechTreePanel, 0, 0); }
    long PostCloseTechTreePanel() { return Post(kzvuiCloseTechTreePanel, 0, 0); }
    long PostUpdateHelpString() { return Post(kzvuiUpdateHelpString, 0, 0); }
    long PostUnitBehaviorChanged(uintptr_t a, uintptr_t b) { return Post(kzvuiUnitBehaviorChanged, a, b); }
    long PostRefreshObjectives() { return Post(kzvuiRefreshObjectives, 0, 0); }
    long PostCloseOnlineService(void* form) { return Post(kzvuiCloseOnlineService, Pointer(form), 0); }
    long PostReturnFromOnlineService(void* form, uint32_t stringID)
    {
        return Post(kzvuiReturnFromOnlineService, Pointer(form), stringID);
    }
    long PostLobbyCountdownCancelled() { return Post(kzvuiLobbyCountdownCancelled, 0, 0); }
    long PostLobbyCountdownUpdate(uintptr_t value, bool flag) { return Post(kzvuiLobbyCountdownTick, value, flag ? 1 : 0); }

    // Whether a game runs or the editor is open (the first chat post).
    std::atomic<bool> mGameRunning{false};
    std::atomic<bool> mInEditor{false};
    // The local player's slot, sent with the load progress.
    std::atomic<uint32_t> mLocalPlayerSlot{0};
    // The display time of a system chat line (milliseconds).
    uint32_t mSystemChatTime = 15000;
    // How long the last cycle held the interface lock to drain its queue.
    uint64_t GetLastDrainNanoseconds() const { return mLastDrainNanoseconds; }
    // The ids that reached no handler (the tests read them).
    std::vector<uint32_t> TakeUnhandled();

private:
    static uintptr_t Pointer(const void* p) { return reinterpret_cast<uintptr_t>(p); }
    void DefaultHandling(const ZVUIMessage& message);
    void FreeRecord(const ZVUIMessage& message);
    void HandleQuit();
    UIForm* VisibleForm(unsigned long id) const;
    static void SetBar(UIForm* form, unsigned long control, long value);
    void HandleChatLine(const ZVUIMessage& message);
    void HandleCallback(const ZVUIMessage& message);
    void HandleFormMessage(const ZVUIMessage& message);
    void HandleCaptureScreen(const ZVUIMessage& message);
    void EnterMovieMode();
    void LeaveMovieMode(const ZVUIMessage& message);
    void LockUI();
    void UnlockUI();

    ZVUIServices mServices;
    UIManager* mUIManager = nullptr;
    std::map<uint32_t, Handler> mHandlers;

    std::deque<ZVAction*> mActionQueue;
    std::deque<ZVAction*> mUndoQueue;
    std::deque<ZVAction*> mRedoQueue;
    TSThread* mThread = nullptr;
    TSCriticalSection* mActionLock = nullptr;
    TSCriticalSection* mUndoLock = nullptr;
    TSCriticalSection* mRedoLock = nullptr;
    ZVUIHotKeyManager* mHotKeys = nullptr;
    uint32_t mCreationTime = 0;

    // Synchronisation tickets: each waiter's own 1073.
    std::mutex mTicketLock;
    std::condition_variable mTicketSignal;
    uint64_t mNextTicket = 1;
    std::set<uint64_t> mTicketsHandled;
    std::set<uint64_t> mTicketsCycled;
    std::vector<uint64_t> mTicketsThisCycle;

    std::mutex mWindowRequestLock;
    std::vector<bool> mWindowRequests;
    std::mutex mUnhandledLock;
    std::vector<uint32_t> mUnhandled;

    std::atomic<int32_t> mLastLoadPercent{0};
    uint32_t mRenderingPauses = 0;
    uint64_t mLastDrainNanoseconds = 0;
    uint32_t mLastScreenCheck = 0;
    bool mScreenChecked = false;
    bool mQuit = false;
    bool mScreenLost = false;
    bool mGamePausedBySuspend = false;
    bool mSuspended = false;
    bool mInitialized = false;

public:
    ZVUIHotKeyManager* GetHotKeys() const { return mHotKeys; }

    // ---- starting, loading, restarting and leaving games; the display ----
    ZVUILifecycleServices& GetLifecycleServices() { return mLifecycle; }
    // The configured mode, unless the screen already runs it.
    void SetDisplayMode(unsigned long width, unsigned long height, unsigned long depth);
    void SetConfiguredDisplayMode();
    // 1031: the loading form opens (swapped for a start form, its event run
    // again when it is current, else pushed over the current form).
    void StartLoading();
    // 1043: the editor's load.
    void StartLoadingForEditor();
    // 1032: a saved game (the record is freed).
    void LoadSavedGame(FSFileSpec* file);
    // 1112, 1113.
    void ShowMainScreen();
    void LoadingFinished();
    // 1042: the game ends and the form of that id opens.
    void LeaveGame(unsigned long formID);
    // The game ends: the world and the queues are emptied and the forms
    // chosen for the target (null: the form below the current one).
    void EndGame(UIForm* target, bool restoreDisplayMode);
    // 1064 with true: the game restarts on a new local host.
    void StartLocalHost(bool blackBackground);
    // A load that failed on the pre-loading thread: the half-built game is
    // cleared as a game's end clears it (no form changes: the error box's
    // close restores the display and pops the loading form), and a machine
    // that is not a client becomes one again.
    void CleanUpFailedLoad();
    // 1054.
    void ChangeRasterizer(unsigned long rasterizer, unsigned long screen);
    // 1050: a won campaign scenario offers the campaign's next scenario
    // (asked, or at once); any other outcome asks to play it again.
    void ScenarioEnded(uint32_t outcome, bool ask);
    // The error box's answers to the next campaign scenario: its briefing
    // follows the game, or the name (a new UWideString) is only freed.
    static void StartCampaignScenario(void* data);
    static void DeleteNameCallback(void* data);
    // The error box's restart: posts 1064.
    static void RestartGameCallback(void* data);
    long PostRestartGame() { return Post(kzvuiRestartGame, 1, 0); }
    long PostLeaveGame(unsigned long formID) { return Post(kzvuiLeaveGame, formID, 0); }
    // Set while a restart replaces the communications object.
    std::atomic<bool> mHostRestarting{false};

private:
    // The queues and the world emptied; the post-game option noted.
    bool ClearGame();
    bool HandleLifecycleMessage(const ZVUIMessage& message);
    // Every queued, undoable and redoable action is released.
    void ReleaseAllActions();
    void OpenLoadingForm(bool loadFlag, bool swapOnly);
    ZVUILifecycleServices mLifecycle;
};
