// The interface thread's handlers that change the game's whole situation:
// loading starts, a saved game loads, the loaded game shows, a game ends or
// restarts, the display mode or the display plug-in changes.

#include <algorithm>
#include <memory>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSThread.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

constexpr long kHeaderFailedText = 7153;
constexpr long kPressAKeyText = 30519;
constexpr long kPlayAgainText = 10078;
constexpr long kPlayAgainYesText = 33232;
constexpr long kNoText = 30225;
constexpr long kNextScenarioText = 10077;
constexpr long kNextScenarioYesText = 33231;

// Holds the world's write lock for its own scope and does nothing when the world has no lock. The
// pointer is fetched once, so the destructor releases the lock that the constructor took. Where a
// handler here also holds the UI lock, it takes that first and the world lock inside it; keep that
// order, or two threads can wait on each other.
class WorldWriteHold {
public:
    WorldWriteHold() : mLock(gWorld.GetLock()) { if (mLock != nullptr) mLock->WriteLock(); }
    ~WorldWriteHold() { if (mLock != nullptr) mLock->WriteUnlock(); }
    WorldWriteHold(const WorldWriteHold&) = delete;
    WorldWriteHold& operator=(const WorldWriteHold&) = delete;

private:
    TSReadWriteLock* mLock;
};

class WorldReadHold {
public:
    WorldReadHold() : mLock(gWorld.GetLock()) { if (mLock != nullptr) mLock->ReadLock(); }
    ~WorldReadHold() { if (mLock != nullptr) mLock->ReadUnlock(); }
    WorldReadHold(const WorldReadHold&) = delete;
    WorldReadHold& operator=(const WorldReadHold&) = delete;

private:
    TSReadWriteLock* mLock;
};

// Runs an optional hook. The lifecycle hooks may be unset, and calling an empty std::function
// throws, so hooks without a result go through here. Those with a result are tested where they are
// used.
template <class F>
void Call(const F& f)
{
    if (f) f();
}

// Tells OpenLoadingForm whether the loading form should replace the form on show or be stacked on
// top of it.
bool IsLoadingStartForm(unsigned long id)
{
    return std::find(std::begin(kzvLoadingStartForms), std::end(kzvLoadingStartForms), id) !=
           std::end(kzvLoadingStartForms);
}

// Falls back to the number itself when there is no manager, no string table or no such string, so
// a form never opens with an empty text: id 7153 then reads "7153".
UWideString Text(UIManager* manager, long id)
{
    UWideString text;
    if (manager == nullptr || manager->GetStringTable() == nullptr || manager->GetStringTable()->GetString(id, text) != 0)
        text = UWideString(std::to_string(id).c_str());
    return text;
}

// Gives null for a null manager as well as for one of another type, so callers test only the
// result.
ZVUIManager* GameManager(UIManager* manager) { return dynamic_cast<ZVUIManager*>(manager); }

} // namespace

// ---- the display mode -----------------------------------------------------

void ZVUserInterface::SetDisplayMode(unsigned long width, unsigned long height, unsigned long depth)
{
    // Without a getVideoMode hook the current mode counts as unknown and the change goes ahead.
    // With it, asking for the mode already set costs neither a pause nor a new layout.
    unsigned long w = 0, h = 0, d = 0;
    if (mLifecycle.getVideoMode && mLifecycle.getVideoMode(w, h, d) && w == width && h == height && d == depth) return;
    // The device is reset under the change: nothing may draw meanwhile,
    // whichever path asks for it (the pauses nest).
    PauseRenderingAndWait();
    // Forms are laid out again and the mini map rebuilt only after the mode has really changed.
    // The mini map is rebuilt under the world write lock, so a caller must not hold the world lock
    // here.
    if (mLifecycle.setVideoMode && mLifecycle.setVideoMode(width, height, depth)) {
        if (mUIManager != nullptr) mUIManager->RelayoutAllForms();
        if (mLifecycle.rebuildMiniMap) {
            WorldWriteHold write;
            mLifecycle.rebuildMiniMap();
        }
    }
    ResumeRenderingAndWait();
}

void ZVUserInterface::SetConfiguredDisplayMode()
{
    unsigned long w = 0, h = 0, d = 0;
    // With no configured mode to ask for, the display stays as it is instead of being set to 0 by
    // 0.
    if (!mLifecycle.configuredMode) return;
    mLifecycle.configuredMode(w, h, d);
    SetDisplayMode(w, h, d);
}

// ---- loading --------------------------------------------------------------

void ZVUserInterface::OpenLoadingForm(bool loadFlag, bool swapOnly)
{
    // Callers hold the UI lock. With swapOnly the loading form replaces the current form whatever
    // that is; otherwise it does so only over a loading start form and is pushed over others,
    // which then stay beneath it.
    if (mUIManager == nullptr) return;
    UIForm* loading = mUIManager->GetFormByID(kzvLoadingFormID);
    if (loading == nullptr) return;
    UIForm* current = mUIManager->GetCurrentForm();
    UIEvent* open = mLifecycle.makeLoadingOpenEvent ? mLifecycle.makeLoadingOpenEvent(loadFlag) : nullptr;
    if (current == loading) {
        // Already showing: the new load's event runs on it at once.
        if (!swapOnly && open != nullptr) open->ProcessEvent(loading, nullptr);
    } else {
        loading->SetFormOpenEvent(open);
        if (swapOnly || (current != nullptr && IsLoadingStartForm(current->GetFormID())))
            mUIManager->SwapForm(loading, true);
        else
            mUIManager->Push(loading, true);
    }
    // Gives up the reference that came with the new event, on each path: run at once, set on the
    // form or left unused.
    if (open != nullptr) open->Dereference();
}

void ZVUserInterface::StartLoading()
{
    // This pause spans the whole change, and the one inside SetDisplayMode nests in it, so nothing
    // is drawn between the new mode and the loading form. Each pause needs its resume.
    PauseRenderingAndWait();
    SetConfiguredDisplayMode();
    {
        WorldWriteHold write;
        // ShowMainScreen reads this flag when the load is done: true leads to the in-game form,
        // false to the editor form. The lock is let go before the UI lock is taken.
        mGameRunning = true;
    }
    Call(mLifecycle.restoreMainWindow);
    LockUI();
    OpenLoadingForm(false, false);
    UnlockUI();
    ResumeRenderingAndWait();
}

void ZVUserInterface::StartLoadingForEditor()
{
    PauseRenderingAndWait();
    // Only the depth of the configured mode is used: 1024 by 768 at 32 bits becomes 800 by 600 at
    // 32. Without the hook the depth is 16.
    unsigned long w = 0, h = 0, d = 16;
    if (mLifecycle.configuredMode) mLifecycle.configuredMode(w, h, d);
    SetDisplayMode(800, 600, d);
    {
        WorldWriteHold write;
        mGameRunning = false;
    }
    LockUI();
    if (mUIManager != nullptr) {
        UIForm* loading = mUIManager->GetFormByID(kzvLoadingFormID);
        // A loading form anywhere on the stack is left alone, so it is never stacked twice and its
        // open event is not replaced.
        if (loading != nullptr && !mUIManager->IsFormOnStack(loading)) {
            UIEvent* open = mLifecycle.makeLoadingOpenEvent ? mLifecycle.makeLoadingOpenEvent(false) : nullptr;
            loading->SetFormOpenEvent(open);
            if (open != nullptr) open->Dereference();
            mUIManager->Push(loading, true);
        }
    }
    UnlockUI();
    ResumeRenderingAndWait();
}

// Owns the file and deletes it on each way out. Both checks come before anything is torn down, so
// a file that fails either one only opens an error form and the present game goes on.
void ZVUserInterface::LoadSavedGame(FSFileSpec* file)
{
    if (file == nullptr) return;
    ZVUIManager* manager = GameManager(mUIManager);
    UWideString error;
    UWideString mapName;
    if (mLifecycle.checkSavedGame && !mLifecycle.checkSavedGame(*file, error)) {
        if (manager != nullptr) manager->OpenErrorForm(error, 2, nullptr, nullptr, true, nullptr);
        delete file;
        return;
    }
    // The check may leave the file open; the header load is given it closed.
    if (file->GetIsOpen()) file->Close();
    if (mLifecycle.loadSavedGameHeader && !mLifecycle.loadSavedGameHeader(*file, mapName)) {
        if (manager != nullptr) manager->OpenErrorForm(Text(mUIManager, kHeaderFailedText), 2, nullptr, nullptr, true, nullptr);
        delete file;
        return;
    }
    PauseRenderingAndWait();
    Call(mLifecycle.stopSimulation);
    Call(mLifecycle.makeLocalHost);
    Call(mLifecycle.stopAllSounds);
    {
        WorldWriteHold write;
        Call(mLifecycle.resetGameOptions);
        const std::string name(static_cast<const char*>(mapName));
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // The name is lowered first, so the case of the extension does not matter: "Delta.SCN"
        // gives kind 1, and a name without ".scn" gives 2. The search covers the whole name, not
        // just its end.
        const int32_t kind = lower.find(".scn") != std::string::npos ? 1 : 2;
        if (mLifecycle.setMapType) mLifecycle.setMapType(kind, mapName);
    }
    LockUI();
    // When the loading form is already current it is kept, and no new open event is made for it.
    if (mUIManager != nullptr && mUIManager->GetCurrentForm() != mUIManager->GetFormByID(kzvLoadingFormID))
        OpenLoadingForm(true, true);
    Call(mLifecycle.resetHud);
    UnlockUI();
    ResumeRenderingAndWait();
    delete file;
}

void ZVUserInterface::ShowMainScreen()
{
    // The hold lasts until the game's client starts the game.
    KeepRenderingHold();
    LockUI();
    {
        // The flag and the form swap belong under one hold, so mGameRunning cannot change under
        // the write lock between the test and the swap.
        WorldWriteHold write;
        ZVUIManager* manager = GameManager(mUIManager);
        if (manager != nullptr) {
            if (mGameRunning) {
                if (manager->mInGameForm != nullptr) manager->SwapForm(manager->mInGameForm, true);
                Call(mLifecycle.setInGameInputIgnored);
            } else if (manager->mEditorForm != nullptr) {
                manager->SwapForm(manager->mEditorForm, true);
            }
        }
    }
    UnlockUI();
    Call(mLifecycle.sendLoadMainScreenResponse);
}

void ZVUserInterface::LoadingFinished()
{
    bool waits = false;
    LockUI();
    // When the intro waits, the loading form stays up with a full bar and the key prompt, and
    // ShowMainScreen runs later, from the message the key wait posts. With no visible loading form
    // there is nothing to wait on.
    if (UIForm* loading = VisibleForm(kzvLoadingFormID); loading != nullptr && mLifecycle.introWaitsForKey &&
                                                         mLifecycle.introWaitsForKey()) {
        waits = true;
        SetBar(loading, 2, 100);
        if (auto* label = dynamic_cast<UITextLabel*>(loading->GetControl(3))) label->SetText(Text(mUIManager, kPressAKeyText));
        Call(mLifecycle.waitForKeyOnLoadingForm);
    }
    UnlockUI();
    // Called after the UI lock is released, since ShowMainScreen takes that lock itself.
    if (!waits) ShowMainScreen();
}

// ---- leaving and ending ---------------------------------------------------

void ZVUserInterface::LeaveGame(unsigned long formID)
{
    // Read before the teardown, because makeClient and EndGame below change the state these hooks
    // report on.
    const bool booted = mLifecycle.hasCommunications && mLifecycle.hasCommunications() &&
                        mLifecycle.bootedFromCanceledGame && mLifecycle.bootedFromCanceledGame();
    PauseRenderingAndWait();
    Call(mLifecycle.stopSimulation);
    Call(mLifecycle.leaveMovieMode);
    Call(mLifecycle.setPlayViewRectangle);
    Call(mLifecycle.releaseGameInterfaceResources);
    if (mLifecycle.hasCommunications && mLifecycle.hasCommunications()) Call(mLifecycle.makeClient);
    if (booted) {
        // A booted player gets no target form: the current form is popped and the queued action
        // follows. Otherwise EndGame swaps to the form asked for, or pops when that id is unknown.
        EndGame(nullptr, true);
        Call(mLifecycle.queueBootClientAction);
    } else {
        EndGame(mUIManager != nullptr ? mUIManager->GetFormByID(formID) : nullptr, true);
    }
    ResumeRenderingAndWait();
}

// Empties the world and returns whether the post-game form may be shown. Callers must not hold the
// world lock, as it is taken here.
bool ZVUserInterface::ClearGame()
{
    ReleaseAllActions();
    // The pre-loading thread's load takes the world write lock: it is
    // waited for before the lock is taken, never under it.
    Call(mLifecycle.waitForPreLoader);
    bool postGameOption = false;
    WorldWriteHold write;
    // Read before the options and the world are reset, which would lose the answer. Exactly one
    // record turns it off: option set with 1 record gives false, with 2 it stays true.
    postGameOption = mLifecycle.postGameOption && mLifecycle.postGameOption();
    const uint32_t records = mLifecycle.postGameRecordCount ? mLifecycle.postGameRecordCount() : 0;
    if (records == 1) postGameOption = false;
    Call(mLifecycle.clearWorld);
    Call(mLifecycle.releasePreLoaded);
    Call(mLifecycle.resetGameOptions);
    Call(mLifecycle.resetSimulation);
    mGameRunning = false;
    return postGameOption;
}

void ZVUserInterface::CleanUpFailedLoad()
{
    ClearGame();
    // A missing isClient hook counts as not being a client, so makeClient is still run.
    if (!(mLifecycle.isClient && mLifecycle.isClient())) Call(mLifecycle.makeClient);
}

// A null target pops the current form. Callers pause rendering first, as the world and its drawing
// resources go away before the forms change.
void ZVUserInterface::EndGame(UIForm* target, bool restoreDisplayMode)
{
    Call(mLifecycle.releaseWorldRendering);
    const bool postGameOption = ClearGame();
    if (restoreDisplayMode) SetConfiguredDisplayMode();
    ZVUIManager* manager = GameManager(mUIManager);
    if (mUIManager != nullptr) {
        if (target == nullptr) {
            mUIManager->Pop(true);
        } else {
            // Forms opened over the in-game form go first, so the swap or pop below acts on the
            // in-game form and not on a dialog above it.
            if (manager != nullptr && manager->mInGameForm != nullptr && mUIManager->IsFormOnStack(manager->mInGameForm))
                mUIManager->PopTo(manager->mInGameForm, true);
            // The post-game form is shown only if ClearGame allowed it; otherwise the in-game form
            // is popped and the one beneath it shows.
            if (target->GetFormID() == kzvPostGameFormID && !postGameOption)
                mUIManager->Pop(true);
            else
                mUIManager->SwapForm(target, true);
        }
    }
    Call(mLifecycle.resetHud);
}

void ZVUserInterface::StartLocalHost(bool blackBackground)
{
    PauseRenderingAndWait();
    {
        WorldWriteHold write;
        // The lock covers just the flag. EndGame reaches ClearGame, which waits for the
        // pre-loading thread, and that thread needs the write lock; holding it across the call
        // would stop both.
        mHostRestarting = true;
    }
    Call(mLifecycle.stopSimulation);
    Call(mLifecycle.makeLocalHost);
    if (mUIManager != nullptr) {
        if (UIForm* loading = mUIManager->GetFormByID(kzvLoadingFormID)) {
            UIEvent* open = nullptr;
            if (blackBackground && mLifecycle.makeBlackBackgroundOpenEvent)
                open = mLifecycle.makeBlackBackgroundOpenEvent();
            else if (!blackBackground && mLifecycle.makeLoadingOpenEvent)
                open = mLifecycle.makeLoadingOpenEvent(true);
            loading->SetFormOpenEvent(open);
            if (open != nullptr) open->Dereference();
            EndGame(loading, false);
        }
    }
    // Set after EndGame, because ClearGame turns the flag off.
    mGameRunning = blackBackground;
    {
        WorldWriteHold write;
        mHostRestarting = false;
    }
    ResumeRenderingAndWait();
    // Sent last, once the old game is gone and rendering has resumed.
    Call(mLifecycle.sendStartLoading);
}

void ZVUserInterface::ChangeRasterizer(unsigned long rasterizer, unsigned long screen)
{
    PauseRenderingAndWait();
    const bool changed = mLifecycle.changeRasterizer && mLifecycle.changeRasterizer(rasterizer, screen);
    if (changed) {
        SetConfiguredDisplayMode();
        Call(mLifecycle.writeSettings);
    }
    ResumeRenderingAndWait();
    if (mUIManager != nullptr) mUIManager->RedrawAll();
}

// Posts the restart instead of tearing the game down inside the callback of the form that asked.
void ZVUserInterface::RestartGameCallback(void*)
{
    if (gUserInterface != nullptr) gUserInterface->PostRestartGame();
}

void ZVUserInterface::ScenarioEnded(uint32_t outcome, bool ask)
{
    ZVUIManager* manager = GameManager(mUIManager);
    if (outcome == 1) {
        // A won campaign scenario offers the next one (none after the last).
        UWideString next;
        {
            WorldReadHold read;
            if (!ZVNextCampaignScenario(gWorld.mGameOptions, next)) return;
        }
        // The name is on the heap because it outlives this call. One of two callbacks frees it:
        // StartCampaignScenario on yes, DeleteNameCallback on no. Without a question it goes
        // straight to the first.
        auto* name = new UWideString(next);
        if (!ask || manager == nullptr) {
            StartCampaignScenario(name);
            return;
        }
        LockUI();
        {
            WorldReadHold read;
            const UWideString yes = Text(mUIManager, kNextScenarioYesText);
            const UWideString no = Text(mUIManager, kNoText);
            manager->OpenErrorFormEx(Text(mUIManager, kNextScenarioText), 2, name, &ZVUserInterface::StartCampaignScenario,
                                     &ZVUserInterface::DeleteNameCallback, &yes, &no);
        }
        UnlockUI();
        return;
    }
    // Any other outcome offers a replay, whatever ask says. No name travels with this question, so
    // the no button needs no callback.
    if (manager == nullptr) return;
    LockUI();
    {
        WorldReadHold read;
        const UWideString yes = Text(mUIManager, kPlayAgainYesText);
        const UWideString no = Text(mUIManager, kNoText);
        manager->OpenErrorFormEx(Text(mUIManager, kPlayAgainText), 2, nullptr, &ZVUserInterface::RestartGameCallback,
                                 nullptr, &yes, &no);
    }
    UnlockUI();
}

void ZVUserInterface::StartCampaignScenario(void* data)
{
    // Takes ownership at once, so the name is freed on each return.
    std::unique_ptr<UWideString> name(static_cast<UWideString*>(data));
    if (name == nullptr) return;
    UWideString campaign;
    {
        WorldReadHold read;
        // Copied out so that the read lock is free again before the next scenario starts.
        campaign = gWorld.mGameOptions.mCampaignName;
    }
    ZVStartCampaignScenario(campaign, *name);
}

void ZVUserInterface::DeleteNameCallback(void* data) { delete static_cast<UWideString*>(data); }

// ---- dispatch -------------------------------------------------------------

bool ZVUserInterface::HandleLifecycleMessage(const ZVUIMessage& message)
{
    switch (message.mId) {
    case kzvuiStartLoadingGame:
        StartLoading();
        return true;
    case kzvuiStartLoadingEditor:
        StartLoadingForEditor();
        return true;
    case kzvuiLoadSavedGame:
        LoadSavedGame(reinterpret_cast<FSFileSpec*>(message.mParameter1));
        return true;
    case kzvuiShowMainScreenNow:
        ShowMainScreen();
        return true;
    case kzvuiLoadingFinished:
        LoadingFinished();
        return true;
    case kzvuiLeaveGame:
        LeaveGame(static_cast<unsigned long>(message.mParameter1));
        return true;
    case kzvuiRestartGame:
        StartLocalHost(message.mParameter1 != 0);
        return true;
    case kzvuiChangeRasterizer:
        ChangeRasterizer(static_cast<unsigned long>(message.mParameter1), static_cast<unsigned long>(message.mParameter2));
        return true;
    case kzvuiScenarioEnded:
        ScenarioEnded(static_cast<uint32_t>(message.mParameter1), message.mParameter2 != 0);
        return true;
    case kzvuiRestoreDisplayAndPopTo: {
        PauseRenderingAndWait();
        // Done before the read hold, because a mode change may take the write lock to rebuild the
        // mini map. A null form then pops just the current one.
        SetConfiguredDisplayMode();
        {
            WorldReadHold read;
            auto* form = reinterpret_cast<UIForm*>(message.mParameter2);
            if (mUIManager != nullptr) {
                if (form != nullptr)
                    mUIManager->PopTo(form, true);
                else
                    mUIManager->Pop(true);
            }
        }
        ResumeRenderingAndWait();
        return true;
    }
    case kzvuiRestoreDisplayAndPop:
        PauseRenderingAndWait();
        SetConfiguredDisplayMode();
        if (mUIManager != nullptr) mUIManager->Pop(true);
        ResumeRenderingAndWait();
        return true;
    default:
        return false;
    }
}
