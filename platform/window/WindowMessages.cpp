/*
 * Turns SDL events into window messages and delivers them to one installed procedure through the
 * thread's message queue. The Pump hook reads SDL's queue, the listener translates each event and
 * posts the results to the pumping thread, and the Dispatch hook later passes each message to the
 * procedure. The procedure therefore runs on dispatch and not inside the event callback.
 * Installing a procedure connects this path and installing null takes it apart.
 */
#include "platform/window/WindowMessages.h"

#include <SDL.h>

#include <atomic>

#include "platform/sync/PSMessageQueue.h"
#include "platform/sync/PSThread.h"

namespace platform::window {
namespace {

std::atomic<WindowProcedure> gProcedure{nullptr};

// Posts what the event says to the pumping thread itself.
class MessageMaker : public EventListener {
public:
    void OnEvent(const SDL_Event& event) override
    {
        // Must hold the most messages one event can make; a focus change makes two, the largest
        // number at present.
        WindowMessage messages[4];
        const unsigned count = TranslateEvent(event, messages);
        const uint32_t self = PSGetCurrentThreadId();
        // A message without a window goes to whichever window is the main one at posting time, as
        // with SDL_QUIT.
        for (unsigned i = 0; i < count; ++i)
            PSPostWindowMessage(self, messages[i].window != nullptr ? messages[i].window : GetMainWindow(),
                                messages[i].message, messages[i].first, messages[i].second);
    }
};

MessageMaker gMaker;

// Fits the hook's signature by dropping the event count. The quit flag is not needed, since a quit
// request arrives as kMsgClose.
void Pump() { PumpEvents(); }

void Dispatch(const PSMessage& message)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it in between.
    if (WindowProcedure procedure = gProcedure.load())
        procedure(static_cast<WindowHandle>(message.window), message.message, message.wParam, message.lParam);
}

} // namespace

// Fills out from the front and returns how many entries are set; the rest are left untouched.
// Events with no matching message return 0.
unsigned TranslateEvent(const SDL_Event& event, WindowMessage out[4])
{
    unsigned count = 0;
    auto add = [&](WindowHandle window, uint32_t message, uintptr_t first, intptr_t second) {
        out[count++] = {window, message, first, second};
    };
    switch (event.type) {
    case SDL_WINDOWEVENT: {
        WindowHandle window = WindowFromId(event.window.windowID);
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The first parameter is 1 for focus gained and 0 for focus lost, and the window's
            // message goes ahead of the application's.
            add(window, kMsgActivate, 1, 0);
            add(window, kMsgActivateApp, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            add(window, kMsgActivate, 0, 0);
            add(window, kMsgActivateApp, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            add(window, kMsgSize, kSizeMinimized, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            add(window, kMsgSize, kSizeRestored, 0);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            add(window, kMsgSize, kSizeMaximized, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            add(window, kMsgClose, 0, 0);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_QUIT:
        // The last window went away without a close of its own.
        add(nullptr, kMsgClose, 0, 0);
        break;
    case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        // Only Alt with Tab or Escape makes a message here; other key presses add none.
        if ((event.key.keysym.mod & KMOD_ALT) != 0 && (key == SDLK_TAB || key == SDLK_ESCAPE))
            add(WindowFromId(event.key.windowID), kMsgSysKeyDown, key == SDLK_TAB ? kKeyTab : kKeyEscape,
                kAltHeldFlag);
        break;
    }
    default:
        break;
    }
    return count;
}

void InstallWindowProcedure(WindowProcedure procedure)
{
    // Stored before the hooks change: on installation the first dispatched message finds its
    // procedure, and on removal a late one finds null and is dropped.
    gProcedure.store(procedure);
    if (procedure != nullptr) {
        // Installing another procedure over this one is harmless to the list, because a listener
        // already present is not added again.
        AddEventListener(&gMaker);
        PSSetMessageHooks(Pump, Dispatch);
        SDL_DisableScreenSaver();
    } else {
        PSSetMessageHooks(nullptr, nullptr);
        RemoveEventListener(&gMaker);
        // Gives back the screen saver that installation turned off.
        SDL_EnableScreenSaver();
    }
}

void MinimizeWindow(WindowHandle window)
{
    if (window != nullptr) SDL_MinimizeWindow(window);
}

} // namespace platform::window
