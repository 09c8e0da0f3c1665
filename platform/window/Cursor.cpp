#include "platform/window/Cursor.h"

#include <SDL.h>

namespace platform::window {

bool GetDesktopCursorPosition(int32_t& x, int32_t& y)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    x = gx, y = gy;
    return true;
}

} // namespace platform::window
