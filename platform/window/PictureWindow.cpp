/*
 * Loads a bitmap, opens a borderless window of its size and copies the picture in on request.
 * LoadPicture must succeed before Open, and Open before Paint; GetDesktopSize may be called at any
 * point and starts video if needed. The object owns the picture, the window and one start of the
 * video subsystem, and Close gives all three back.
 */
#include "platform/window/PictureWindow.h"

#include <SDL.h>

#include "platform/window/EventPump.h"

namespace platform::window {

bool PictureWindow::StartVideoOnce()
{
    // The flag pairs one successful start with one StopVideo in Close. A failed start leaves it
    // false, so the next call tries again.
    if (!mVideoStarted) mVideoStarted = StartVideo();
    return mVideoStarted;
}

bool PictureWindow::LoadPicture(const std::string& path, int32_t& width, int32_t& height)
{
    width = height = 0;
    // The old picture goes before the new one is read, so after a failed load there is none and
    // Open refuses.
    if (mPicture != nullptr) {
        SDL_FreeSurface(mPicture);
        mPicture = nullptr;
    }
    SDL_Surface* picture = SDL_LoadBMP(path.c_str());
    if (picture == nullptr) return false;
    if (picture->w <= 0 || picture->h <= 0) {
        SDL_FreeSurface(picture);
        return false;
    }
    mPicture = picture;
    width = picture->w;
    height = picture->h;
    return true;
}

void PictureWindow::GetDesktopSize(int32_t& width, int32_t& height)
{
    width = height = 0;
    SDL_DisplayMode mode;
    if (StartVideoOnce() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
}

bool PictureWindow::Open(int32_t x, int32_t y)
{
    // A window that is already open reports success and is neither moved nor resized.
    if (mPicture == nullptr || mWindow != nullptr || !StartVideoOnce()) return mWindow != nullptr;
    // Made directly, not through CreateWindow: this window must never be
    // taken for the program's main window.
    mWindow = SDL_CreateWindow("", x, y, mPicture->w, mPicture->h,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_SHOWN);
    return mWindow != nullptr;
}

bool PictureWindow::Paint()
{
    if (mWindow == nullptr || mPicture == nullptr) return false;
    // Lets the window system map and expose the window; the events stay
    // queued for the program's own pump.
    SDL_PumpEvents();
    // Fetched for each paint because SDL owns this surface and invalidates it when the window's
    // size changes.
    SDL_Surface* target = SDL_GetWindowSurface(mWindow);
    if (target == nullptr) return false;
    SDL_Rect whole{0, 0, mPicture->w, mPicture->h};
    if (SDL_BlitSurface(mPicture, &whole, target, nullptr) != 0) return false;
    return SDL_UpdateWindowSurface(mWindow) == 0;
}

void PictureWindow::Close()
{
    // The window must go before the video subsystem that carries it. Each handle is reset, so a
    // second Close, such as the destructor's, does nothing.
    if (mWindow != nullptr) {
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
    }
    if (mPicture != nullptr) {
        SDL_FreeSurface(mPicture);
        mPicture = nullptr;
    }
    if (mVideoStarted) {
        StopVideo();
        mVideoStarted = false;
    }
}

} // namespace platform::window
