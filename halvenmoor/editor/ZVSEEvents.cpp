#include "halvenmoor/editor/ZVSEEvents.h"

#include <cctype>
#include <string>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVSETriggersOnly.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace {

constexpr long kExitQuestionText = 10014;
constexpr long kTestFileName = 30682;
// "The file %s could not be opened in the editor:", then why.
constexpr long kLoadRefusedText = 60970;
// Why the Test button starts nothing while the editor works on a saved game.
constexpr long kSavedGameNotTestedText = 61590;
// "The scenario could not be saved as %s."
constexpr long kSaveRefusedText = 61580;

void Queue(ZVAction* action)
{
    ZVActionQueue::Add(action);
    action->Dereference();
}

bool EditingScenario() { return gUIManager != nullptr && gUIManager->mEditingTarget == 1; }

void ShowError(const UWideString& text)
{
    if (gUIManager != nullptr) gUIManager->OpenErrorForm(text, 2, nullptr, nullptr, true, nullptr);
}

// Every path that reads the scenario first takes the current page's edits.
ZVUIFScenarioEditor* AppliedEditor()
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor != nullptr) editor->ApplyCurrentPage();
    return editor;
}

} // namespace

UWideString ZVSETestFileFolder() { return UWideString("data\\Scenarios\\"); }

UWideString ZVSETestFileName()
{
    UWideString name = ZVScreenText(kTestFileName);
    if (name.GetLength() == 0) name = "EditorTest";
    return name + ".scn";
}

uint32_t ZVSEEditingTargetOfFile(const UWideString& file)
{
    std::string name(static_cast<const char*>(file));
    if (name.size() < 4) return kzvSEEditingTargetUnknown;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".scn") return 1;
    if (extension == ".zvs") return 0;
    return kzvSEEditingTargetUnknown;
}

UWideString ZVSETestFilePath() { return ZVSETestFileFolder() + ZVSETestFileName(); }

// ---- hot keys and the player combo box -------------------------------------------

long ZVSEEReservedTool::ProcessEvent(UIForm*, UIEntity*)
{
    if (mTool == 0) ZVSESaveTriggersOnly();
    // Replacing the world's manager is world work: the queue runs it under
    // the world write lock (the key handler holds only the read lock).
    if (mTool == 1) ZVSEQueueLoadTriggersOnly();
    return 0;
}

long ZVUIENewPlayer::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr) return 0;
    if (ZVUIFSEMainGroup* page = editor->GetCurrentPage()) page->RestoreEntry();
    return 0;
}

long ZVUISEEChangePlayerHotKey::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(form);
    if (editor == nullptr) editor = ZVGetScenarioEditor();
    if (editor == nullptr || mPlayer == 0) return 0;
    UIComboBox* box = editor->GetPlayerComboBox();
    if (box == nullptr || box->GetDisplayMode() != 1) return 0;
    box->SetCurrentSelection(mPlayer - 1);
    return 0;
}

long ZVUISEEToggleTerrainDebug::ProcessEvent(UIForm*, UIEntity*)
{
    if (ZVGetScenarioEditorServices().stepTerrainDebug) ZVGetScenarioEditorServices().stepTerrainDebug(mBack);
    return 0;
}

long ZVUISEEFireButtonUpTrigger::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    if (UIControl* control = form->GetControlById(mControlId)) control->FireTriggerEvent(kzvTriggerReleased);
    return 0;
}

long ZVSEEReturnToHomeRotation::ProcessEvent(UIForm*, UIEntity*)
{
    if (ZVGetScenarioEditorServices().returnToHomeRotation) ZVGetScenarioEditorServices().returnToHomeRotation();
    return 0;
}

// ---- file buttons --------------------------------------------------------------

long ZVSEELoadScenario::ProcessEvent(UIForm*, UIEntity*)
{
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->ZVClearSelectedUnits();
    Queue(new ZVSEALoadScenario);
    return 0;
}

long ZVSEESaveScenario::ProcessEvent(UIForm*, UIEntity*)
{
    Queue(new ZVSEASaveScenario);
    return 0;
}

long ZVSEETestScenario::ProcessEvent(UIForm*, UIEntity*)
{
    Queue(new ZVSEATestScenario);
    return 0;
}

long ZVSEEExitScenario::ProcessEvent(UIForm*, UIEntity*)
{
    if (gUIManager == nullptr) {
        Queue(new ZVSEAExitScenario);
        return 0;
    }
    // The box's own Yes, No and Cancel.
    gUIManager->OpenErrorFormEx2(
        ZVScreenText(kExitQuestionText), 2, nullptr,
        [](void*) {
            if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->SetExitPending(true);
            Queue(new ZVSEASaveScenario);
        },
        [](void*) { Queue(new ZVSEAExitScenario); }, nullptr, nullptr, nullptr);
    return 0;
}

ZVSEEQuickAction::ZVSEEQuickAction(ZVSEAQuickSaveLoad* action) : mAction(action)
{
    if (mAction != nullptr) mAction->Reference();
}

ZVSEEQuickAction::~ZVSEEQuickAction()
{
    if (mAction != nullptr) mAction->Dereference();
}

long ZVSEEQuickLoad::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr || mAction == nullptr) return 0;
    mAction->SetLoad(true);
    editor->PostQuickLoadRequest(mAction);
    return 0;
}

long ZVSEEQuickSave::ProcessEvent(UIForm*, UIEntity*)
{
    if (mAction != nullptr) Queue(new ZVSEAQuickSaveScenario(mAction));
    return 0;
}

UIEvent* ZVSEMakeFileButtonEvent(unsigned long controlId, ZVSEAQuickSaveLoad* quickAction)
{
    switch (controlId) {
    case kzvSEQuickLoadButton:
        return new ZVSEEQuickLoad(quickAction);
    case kzvSEQuickSaveButton:
        return new ZVSEEQuickSave(quickAction);
    case kzvSESaveButton:
        return new ZVSEESaveScenario;
    case kzvSELoadButton:
        return new ZVSEELoadScenario;
    case kzvSETestButton:
        return new ZVSEETestScenario;
    case kzvSEExitButton:
        return new ZVSEEExitScenario;
    default:
        return nullptr;
    }
}

// ---- actions ----------------------------------------------------------------------

long ZVSEALoadScenario::Execute()
{
    ZVUIFScenarioEditor* editor = AppliedEditor();
    if (editor == nullptr) return 0;
    // The selection never outlives the world it points into.
    editor->PrepareReload();
    const bool scenario = EditingScenario();
    auto* screen = new ZVUIESLScreen(false, scenario ? ".scn" : ".zvs",
                                     scenario ? "data\\Scenarios\\" : "data\\Saved Games\\");
    editor->PostLoadRequest(screen);
    screen->Dereference();
    return 0;
}

long ZVSEASaveScenario::Execute()
{
    if (AppliedEditor() == nullptr) return 0;
    const bool scenario = EditingScenario();
    auto* screen = new ZVUIESLScreen(true, scenario ? ".scn" : ".zvs",
                                     scenario ? "data\\Scenarios\\" : "data\\Saved Games\\");
    if (gUserInterface != nullptr) gUserInterface->PostExecuteAction(screen, nullptr);
    screen->Dereference();
    return 0;
}

// Runs with the UI manager's lock held, as the action queue would.
class UILockHold {
public:
    UILockHold() : mManager(gUIManager) { if (mManager != nullptr) mManager->LockUIForCopyData(); }
    ~UILockHold() { if (mManager != nullptr) mManager->UnlockUIForCopyData(); }
    UILockHold(const UILockHold&) = delete;
    UILockHold& operator=(const UILockHold&) = delete;

private:
    ZVUIManager* mManager;
};

long ZVSEAUnlockedJob::Execute()
{
    Prepare();
    if (gUserInterface == nullptr) {
        RunUnlocked();
        return 0;
    }
    Reference();
    if (gUserInterface->Post(kzvuiEditorFileJob, reinterpret_cast<uintptr_t>(this), 0) != 0) {
        ResumeAllHeldRendering();
        Dereference();
    }
    return 0;
}

void ZVSEAUnlockedJob::ResumeHeldRendering()
{
    if (TakeRenderingHold() && gUserInterface != nullptr) gUserInterface->ReleaseRenderingHold();
}

void ZVSEAUnlockedJob::ResumeAllHeldRendering()
{
    while (GetRenderingHolds() != 0) ResumeHeldRendering();
}

void ZVSEATestScenario::Prepare() { AppliedEditor(); }

void ZVSEATestScenario::RunUnlocked()
{
    if (ZVGetScenarioEditor() == nullptr) return;
    if (!EditingScenario()) {
        // Test play starts from the test scenario's file alone: a saved game
        // has none, so the editor stays as it is and says why.
        UILockHold hold;
        ShowError(ZVScreenText(kSavedGameNotTestedText));
        return;
    }
    // Test play starts only from a test file that was written whole;
    // otherwise the editor stays as it is and shows why.
    UWideString error;
    auto& services = ZVGetScenarioEditorServices();
    if (!services.saveGame || !services.saveGame(ZVSETestFileFolder(), ZVSETestFileName(), error)) {
        UILockHold hold;
        ShowError(error);
        return;
    }
    UILockHold hold;
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->LeaveEditor(true);
}

long ZVSEAExitScenario::Execute()
{
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->LeaveEditor(false);
    return 0;
}

UWideString ZVSEAQuickSaveLoad::GetFileName() const { return UWideString("ZVQuickSave") + mExtension; }

void ZVSEAQuickSaveLoad::Prepare()
{
    // Nothing of the old world may be held while it is replaced.
    if (mLoad)
        if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->PrepareReload();
}

void ZVSEAQuickSaveLoad::RunUnlocked()
{
    auto& services = ZVGetScenarioEditorServices();
    UWideString error;
    mSucceeded = false;
    const bool load = mLoad;
    if (load)
        mSucceeded = services.loadGame && services.loadGame(UWideString(), GetFileName(), error);
    else if (mWriteFile)
        mSucceeded = services.saveGame && services.saveGame(UWideString(), GetFileName(), error);
    mLoad = false;
    // The world is replaced: the screen is drawn again (the quick load's
    // hand-over paused it).
    ResumeHeldRendering();
    UILockHold hold;
    if (load && !mSucceeded) {
        ShowError(error);
    } else if (!load && mWriteFile && !mSucceeded) {
        // A quick save that was not written says so, naming the file, as the
        // save screen's does: the old quick save, if any, is still the last.
        std::string text(static_cast<const char*>(ZVTextNaming(ZVScreenText(kSaveRefusedText), GetFileName())));
        if (error.GetLength() != 0) text += std::string("\n") + static_cast<const char*>(error);
        ShowError(UWideString(text.c_str()));
    }
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr) return;
    if (load) editor->FinishReload();
    editor->RefreshCurrentPage();
}

ZVUIFScenarioEditor* ZVSEAFileJob::CloseScreenAndReport(long refusedText, const UWideString& error) const
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    // The file screen (and anything over it) goes before the message.
    if (editor != nullptr && gUIManager != nullptr && gUIManager->IsFormOnStack(editor))
        gUIManager->PopTo(editor, false);
    if (!mSucceeded) {
        std::string text(static_cast<const char*>(ZVTextNaming(ZVScreenText(refusedText), mFile)));
        if (error.GetLength() != 0) text += std::string("\n") + static_cast<const char*>(error);
        ShowError(UWideString(text.c_str()));
    }
    return editor;
}

void ZVSEALoadFile::Prepare()
{
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->PrepareReload();
}

void ZVSEALoadFile::RunUnlocked()
{
    auto& services = ZVGetScenarioEditorServices();
    UWideString error;
    mSucceeded = services.loadGame && services.loadGame(mFolder, mFile, error);
    UILockHold hold;
    // What was loaded decides what the editor now works on: a scenario file
    // or a saved game (whose load, save and test take their own paths). A
    // refused file leaves the edited world, and so the target, as it was.
    if (mSucceeded && gUIManager != nullptr) {
        const uint32_t target = ZVSEEditingTargetOfFile(mFile);
        if (target != kzvSEEditingTargetUnknown) gUIManager->mEditingTarget = target;
    }
    ZVUIFScenarioEditor* editor = CloseScreenAndReport(kLoadRefusedText, error);
    if (editor == nullptr) return;
    editor->FinishReload();
    editor->RefreshCurrentPage();
}

void ZVSELoadPickedFile(const UWideString& folder, const UWideString& file)
{
    auto* job = new ZVSEALoadFile(folder, file);
    // The drawing pauses until the world is replaced, as for the quick
    // load: the load lets go of the old world's media while a frame would
    // still draw its units.
    if (gUserInterface == nullptr || gUserInterface->PostQueueActionWhilePaused(job) != 0) ZVActionQueue::Add(job);
    job->Dereference();
}

void ZVSEASaveFile::Prepare() { AppliedEditor(); }

void ZVSEASaveFile::RunUnlocked()
{
    auto& services = ZVGetScenarioEditorServices();
    UWideString error;
    mSucceeded = services.saveGame && services.saveGame(mFolder, mFile, error);
    UILockHold hold;
    if (ZVUIFScenarioEditor* editor = CloseScreenAndReport(kSaveRefusedText, error)) editor->RefreshCurrentPage();
}

void ZVSESavePickedFile(const UWideString& folder, const UWideString& file)
{
    auto* job = new ZVSEASaveFile(folder, file);
    ZVActionQueue::Add(job);
    job->Dereference();
}

ZVSEAQuickSaveScenario::ZVSEAQuickSaveScenario(ZVSEAQuickSaveLoad* action) : ZVAction(false), mAction(action)
{
    if (mAction != nullptr) mAction->Reference();
}

ZVSEAQuickSaveScenario::~ZVSEAQuickSaveScenario()
{
    if (mAction != nullptr) mAction->Dereference();
}

long ZVSEAQuickSaveScenario::Execute()
{
    if (mAction == nullptr) return 0;
    AppliedEditor();
    mAction->SetLoad(false);
    mAction->SetWriteFile(true);
    ZVActionQueue::Add(mAction);
    return 0;
}
