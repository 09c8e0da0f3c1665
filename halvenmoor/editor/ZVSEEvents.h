#pragma once
// The events and actions of the scenario editor form: its hot keys, the
// current player's combo box, and the file side (load, save, quick load,
// quick save, test play, exit). Events run on the user-interface thread
// inside the input handling and change controls only; what changes the
// world or the files is an action queued on the user-interface action
// queue, which runs it later under the UI manager's lock and the world write
// lock.

#include <cstdint>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVAction.h"

class ZVUIFScenarioEditor;
class ZVSEAQuickSaveLoad;

// The current player changed: the unit and player pages follow it.
class ZVUIENewPlayer : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Ctrl+1..8 and Alt+1..8: selects line player - 1 of the player combo box
// while the box is shown.
class ZVUISEEChangePlayerHotKey : public UIEvent {
public:
    explicit ZVUISEEChangePlayerHotKey(uint32_t player) : mPlayer(player) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetPlayer() const { return mPlayer; }

private:
    uint32_t mPlayer;
};

// Shift+T (back) and Ctrl+T (forward): the terrain's debug display.
class ZVUISEEToggleTerrainDebug : public UIEvent {
public:
    explicit ZVUISEEToggleTerrainDebug(bool back) : mBack(back) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mBack;
};

// Fires a control's click (trigger 1008) exactly as a click does.
class ZVUISEEFireButtonUpTrigger : public UIEvent {
public:
    explicit ZVUISEEFireButtonUpTrigger(unsigned long controlId) : mControlId(controlId) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    unsigned long GetControlId() const { return mControlId; }

private:
    unsigned long mControlId;
};

class ZVSEEReturnToHomeRotation : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The keys of the triggers-only save (0) and load (1).
class ZVSEEReservedTool : public UIEvent {
public:
    explicit ZVSEEReservedTool(uint32_t tool) : mTool(tool) {}
    long ProcessEvent(UIForm*, UIEntity*) override;
    uint32_t GetTool() const { return mTool; }

private:
    uint32_t mTool;
};

// ---- the file buttons --------------------------------------------------------

class ZVSEELoadScenario : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVSEESaveScenario : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVSEETestScenario : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Asks whether to save first: yes saves and leaves when the editor opens
// again, no leaves at once.
class ZVSEEExitScenario : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The quick-load and quick-save events hold a reference to the form's
// shared quick action.
class ZVSEEQuickAction : public UIEvent {
public:
    explicit ZVSEEQuickAction(ZVSEAQuickSaveLoad* action);
    ~ZVSEEQuickAction() override;
    ZVSEEQuickAction(const ZVSEEQuickAction&) = delete;
    ZVSEEQuickAction& operator=(const ZVSEEQuickAction&) = delete;

protected:
    ZVSEAQuickSaveLoad* mAction;
};
class ZVSEEQuickLoad : public ZVSEEQuickAction {
public:
    using ZVSEEQuickAction::ZVSEEQuickAction;
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVSEEQuickSave : public ZVSEEQuickAction {
public:
    using ZVSEEQuickAction::ZVSEEQuickAction;
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVSEALoadScenario : public ZVAction {
public:
    ZVSEALoadScenario() : ZVAction(false) {}
    long Execute() override;
};
class ZVSEASaveScenario : public ZVAction {
public:
    ZVSEASaveScenario() : ZVAction(false) {}
    long Execute() override;
};
// An action whose file work runs outside the action queue's locks (the
// save machinery takes the world lock itself): Execute posts the action to
// the user-interface thread (message 1190), whose handler runs RunUnlocked.
// Without the user-interface object it runs at once.
inline constexpr uint32_t kzvuiEditorFileJob = 1190;
// A job handed over with the drawing paused (the quick load) resumes it
// when its file work is done; whatever a job still holds after its run, or
// when it cannot be posted, is given back then, so that no job leaves the
// screen standing still.
class ZVSEAUnlockedJob : public ZVAction {
public:
    ZVSEAUnlockedJob() : ZVAction(false) {}
    long Execute() override;
    virtual void RunUnlocked() = 0;
    // Gives back every drawing hold the job still has.
    void ResumeAllHeldRendering();

protected:
    // The part that runs from the queue, before the post.
    virtual void Prepare() {}
    // Gives back one drawing hold, when the job has one.
    void ResumeHeldRendering();
};

class ZVSEATestScenario : public ZVSEAUnlockedJob {
public:
    void RunUnlocked() override;

protected:
    void Prepare() override;
};
class ZVSEAExitScenario : public ZVAction {
public:
    ZVSEAExitScenario() : ZVAction(false) {}
    long Execute() override;
};

// The quick save and quick load of the whole game into one fixed file of
// the start-up folder ("ZVQuickSave" and the extension). The file is
// written whole or not at all: the old quick save stays as it was when the
// save fails. A failed load shows the error and keeps the world.
class ZVSEAQuickSaveLoad : public ZVSEAUnlockedJob {
public:
    explicit ZVSEAQuickSaveLoad(const UWideString& extension) : mExtension(extension) {}
    void RunUnlocked() override;
    void SetLoad(bool load) { mLoad = load; }
    void SetWriteFile(bool write) { mWriteFile = write; }
    bool GetLoad() const { return mLoad; }
    UWideString GetFileName() const;
    // The result of the last run: true when the file was read or written.
    bool GetSucceeded() const { return mSucceeded; }

protected:
    void Prepare() override;

private:
    UWideString mExtension;
    bool mLoad = false;
    bool mWriteFile = false;
    bool mSucceeded = false;
};

// A job on a file the editor's load or save screen names: its folder (as
// the save machinery names it) and file, and whether it succeeded.
class ZVSEAFileJob : public ZVSEAUnlockedJob {
public:
    ZVSEAFileJob(const UWideString& folder, const UWideString& file) : mFolder(folder), mFile(file) {}
    bool GetSucceeded() const { return mSucceeded; }

protected:
    // Under the interface lock: the load or save screen and anything over
    // it go, and a failed job shows the refusal text naming the file, then
    // why; the editor, or null.
    ZVUIFScenarioEditor* CloseScreenAndReport(long refusedText, const UWideString& error) const;

    UWideString mFolder;
    UWideString mFile;
    bool mSucceeded = false;
};

// A file picked on the editor's load screen, loaded in place as the quick
// load is: the screens over the editor go, the file's world replaces the
// edited one, or, when the file is refused, the edited world stays and a
// message names the file and why.
class ZVSEALoadFile : public ZVSEAFileJob {
public:
    using ZVSEAFileJob::ZVSEAFileJob;
    void RunUnlocked() override;

protected:
    void Prepare() override;
};

// What the editor works on after loading a file: 1 for a scenario (".scn"),
// 0 for a saved game (".zvs"), kzvSEEditingTargetUnknown for any other name.
constexpr uint32_t kzvSEEditingTargetUnknown = 0xFFFFFFFFu;
uint32_t ZVSEEditingTargetOfFile(const UWideString& file);

// Queues the load of a file picked on the load screen while the editor is
// open (the folder as the save machinery names it, "data\Scenarios\").
void ZVSELoadPickedFile(const UWideString& folder, const UWideString& file);

// A file named on the editor's save screen: the current page's edits are
// taken, the scenario is written to the folder under that name, the
// screens over the editor go, and a failed save shows a message naming the
// file and why.
class ZVSEASaveFile : public ZVSEAFileJob {
public:
    using ZVSEAFileJob::ZVSEAFileJob;
    void RunUnlocked() override;

protected:
    void Prepare() override;
};

// Queues the save of the edited scenario to a file named on the save screen
// (the folder as the save machinery names it, the file with its extension).
void ZVSESavePickedFile(const UWideString& folder, const UWideString& file);

// Prepares and queues a quick save on the shared action.
class ZVSEAQuickSaveScenario : public ZVAction {
public:
    explicit ZVSEAQuickSaveScenario(ZVSEAQuickSaveLoad* action);
    ~ZVSEAQuickSaveScenario() override;
    long Execute() override;

private:
    ZVSEAQuickSaveLoad* mAction;
};

// The event a file button's click raises (one reference for the caller);
// null for an id that names no file button.
UIEvent* ZVSEMakeFileButtonEvent(unsigned long controlId, ZVSEAQuickSaveLoad* quickAction);

// The test file: "data\Scenarios\" and string 30682 with ".scn".
UWideString ZVSETestFileFolder();
UWideString ZVSETestFileName();
UWideString ZVSETestFilePath();
