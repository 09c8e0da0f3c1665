#pragma once
// A borderless window that shows one picture file, for the short time before
// the program's own window is up. It is painted from the thread that made it,
// whenever that thread calls Paint; it never becomes the main window and
// reads no events (what SDL queues for it meanwhile is left in the queue).

#include <cstdint>
#include <string>

struct SDL_Surface;
struct SDL_Window;

namespace platform::window {

class PictureWindow {
public:
    PictureWindow() = default;
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;
    ~PictureWindow() { Close(); }

    // Reads a BMP file: false when it cannot be read or is empty.
    bool LoadPicture(const std::string& path, int32_t& width, int32_t& height);
    // The size of the desktop the window is centred on (starts the video
    // subsystem when it does not run yet); 0 x 0 without a display.
    void GetDesktopSize(int32_t& width, int32_t& height);
    // Opens the window at (x, y) with the picture's size: false without a
    // picture or when no window can be made.
    bool Open(int32_t x, int32_t y);
    // Copies the whole picture into the window: true when it was shown.
    bool Paint();
    // Closes the window, frees the picture and stops what Open started.
    void Close();

    bool GetIsOpen() const { return mWindow != nullptr; }

private:
    bool StartVideoOnce();

    SDL_Surface* mPicture = nullptr;
    SDL_Window* mWindow = nullptr;
    bool mVideoStarted = false;
};

} // namespace platform::window
