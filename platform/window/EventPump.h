#pragma once
// The main window handle and the event pump of the main thread. The pump
// reads SDL's queue, keeps track of which windows have the input focus and
// hands every event to the listeners registered here (the input devices).
// Only the thread that owns SDL video pumps; listeners may be added and
// removed from any thread.

#include <cstdint>

union SDL_Event;
struct SDL_Window;

namespace platform::window {

// The operating system's handle of a window: the SDL window itself, so that
// the display layer and the input layer agree on it.
using WindowHandle = SDL_Window*;

// Starts SDL's video and event subsystems (counted, like SDL itself): true
// when they run. Under SDL_VIDEODRIVER=dummy no display is needed.
bool StartVideo();
void StopVideo();

// The program's main window: set by whoever creates it (null: none).
void SetMainWindow(WindowHandle window);
WindowHandle GetMainWindow();

// Creates a hidden window of that size and makes it the main window when
// there is none yet. Null on failure (SDL_GetError tells why).
WindowHandle CreateWindow(const char* title, int width, int height, bool fullScreen);
// The same for a window the display layer draws into with OpenGL.
WindowHandle CreateDrawingWindow(const char* title, int width, int height, bool fullScreen);
void DestroyWindow(WindowHandle window);
// Shows a window made hidden and gives it the keyboard focus.
void ShowWindow(WindowHandle window);

// Whether the window has the keyboard focus, as the last focus events told;
// a window no event spoke of yet answers from SDL's own flags.
bool HasInputFocus(WindowHandle window);
// The window an event's window id names, or null.
WindowHandle WindowFromId(uint32_t id);

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void OnEvent(const SDL_Event& event) = 0;
};

void AddEventListener(EventListener* listener);
void RemoveEventListener(EventListener* listener);

// Reads every queued event, updates the focus table and hands each event to
// the listeners in the order they were added. Returns the number of events
// read; `quit` (when given) is set when a quit request was among them.
unsigned PumpEvents(bool* quit = nullptr);

} // namespace platform::window
