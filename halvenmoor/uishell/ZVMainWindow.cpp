/*
 * Runs the interface thread's main loop and answers its window's messages. The window procedure
 * does no game work: it posts a quit or records activation with the user interface object, using a
 * small static state to tell real changes from repeats. That state outlives a run, so each run
 * resets it before installing the procedure.
 */
#include "halvenmoor/uishell/ZVMainWindow.h"

#include "halvenmoor/hud/ZVWindowActivation.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

using namespace platform::window;

struct WindowState {
    bool mApplicationActive = true;
    bool mMinimized = false;
    bool mSwitchedAway = false;
};
WindowState sWindow;

// An unset hook counts as windowed.
bool FullScreen()
{
    return gUserInterface != nullptr && gUserInterface->GetServices().isFullScreen &&
           gUserInterface->GetServices().isFullScreen();
}

void Record(bool active)
{
    if (gUserInterface != nullptr) gUserInterface->RecordActivation(active);
}

} // namespace

void ZVResetMainWindowState()
{
    sWindow = WindowState();
    ZVResetWindowActivation();
}

intptr_t ZVMainWindowProcedure(WindowHandle window, uint32_t message, uintptr_t first, intptr_t second)
{
    intptr_t result = 0;
    switch (message) {
    case kMsgDestroy:
    case kMsgClose:
        if (gUserInterface != nullptr) gUserInterface->Post(kzvuiQuitSystem, 0, 0);
        return 0;
    case kMsgSize:
        // Only a change is recorded: a second minimise message, or a restore without a minimise
        // before it, does nothing.
        if (first == kSizeMinimized && !sWindow.mMinimized) {
            Record(false);
            sWindow.mMinimized = true;
        } else if (first == kSizeRestored && sWindow.mMinimized) {
            Record(true);
            sWindow.mMinimized = false;
        }
        return 0;
    case kMsgActivate:
    case kMsgActivateApp:
        if (!ZVTrackWindowActivation(message, first, result)) {
            Record(false);
            sWindow.mApplicationActive = false;
        } else {
            Record(true);
            sWindow.mApplicationActive = true;
        }
        return result;
    case kMsgSysKeyDown:
        // Alt+Tab or Alt+Escape in full screen: the window records itself inactive and minimises.
        if (sWindow.mApplicationActive && FullScreen() && (second & kAltHeldFlag) != 0 && !sWindow.mSwitchedAway &&
            (first == kKeyTab || first == kKeyEscape)) {
            Record(false);
            MinimizeWindow(window);
        }
        return 0;
    case kMsgSysCommand:
        // Neither the screen saver nor monitor power-down while the game runs.
        return 0;
    default:
        return 0;
    }
}

long ZVRunUserInterface()
{
    // Only an object made here is deleted at the end; one that already existed stays with its
    // owner.
    const bool made = gUserInterface == nullptr;
    if (made) gUserInterface = new ZVUserInterface;
    ZVUserInterface* ui = gUserInterface;
    if (ui->GetUIManager() == nullptr && gUIManager != nullptr) ui->SetUIManager(gUIManager);
    ZVResetMainWindowState();
    InstallWindowProcedure(ZVMainWindowProcedure);
    // The hook captures ui, so the previous one must be back before ui is deleted. The local
    // player is read at each post, not when the hook is set.
    auto previousPost = gPlayerServices.mPostToUI;
    gPlayerServices.mPostToUI = [ui](uint32_t message, int32_t value) {
        ui->PostFromGame(message, value, gWorld.mLocalPlayer);
    };
    const long result = ui->Run();
    gPlayerServices.mPostToUI = previousPost;
    InstallWindowProcedure(nullptr);
    if (made) {
        gUserInterface = nullptr;
        delete ui;
    }
    return result;
}
