/*
 * Tries an SDL message box when a display seems reachable, and writes the text to standard error
 * when there is none or the box fails.
 */
#include "platform/window/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

namespace platform::window {

namespace {

// A variable set to an empty string counts as no display.
bool DisplayReachable()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

} // namespace

bool ShowMessageBox(std::string_view caption, std::string_view text)
{
    // A string_view need not end in a terminator, which SDL and fprintf require, hence the copies.
    const std::string title(caption);
    const std::string body(text);
    if (DisplayReachable() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), body.c_str(), nullptr) == 0)
        return true;
    if (title.empty())
        std::fprintf(stderr, "%s\n", body.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    return false;
}

} // namespace platform::window
