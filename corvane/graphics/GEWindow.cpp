#include "corvane/graphics/GEWindow.h"

#include <SDL.h>

void GEWindow::Resize(int width, int height)
{
    if (mHandle && width > 0 && height > 0) SDL_SetWindowSize(mHandle, width, height);
}
