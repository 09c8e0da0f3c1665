#pragma once
// The picture shown while the program initialises in full-screen mode: a
// borderless window with "loadscreen.bmp" in the middle of the desktop, kept
// painted until initialising is done. Start returns once the picture was
// painted once, or at once when the picture or the window cannot be had
// (then nothing is shown and start-up goes on).
//
// Two ways to keep it painted: a thread of its own, which the main thread
// asks to stop and waits for; or the thread that started it, which calls
// Refresh between its steps. The program uses the second: the window system
// is then only ever touched by the main thread, which also opens the game's
// window meanwhile.
//
// The window itself belongs to the display layer, reached through
// ZVLoadingScreenSeams (unset: there is no window to show).

#include <atomic>
#include <cstdint>
#include <string>

class TSEvent;
class TSThread;

// The window's top-left corner: the picture centred on the desktop, each
// half rounded (floor(v × 0.5 + 0.5)); a picture larger than the desktop
// gives negative coordinates.
void ZVLoadingScreenPosition(int32_t desktopWidth, int32_t desktopHeight, int32_t pictureWidth,
                             int32_t pictureHeight, int32_t& x, int32_t& y);

struct ZVLoadingScreenSeams {
    // The picture file's size: false when it cannot be read.
    bool (*loadPicture)(const std::string& fileName, int32_t& width, int32_t& height) = nullptr;
    // The desktop's size.
    void (*getDesktopSize)(int32_t& width, int32_t& height) = nullptr;
    // Opens the window at (x, y) of the picture's size: false when it
    // cannot be made.
    bool (*openWindow)(int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
    // Handles the window's pending events and paints the picture when asked
    // to: true when it painted.
    bool (*pumpWindow)() = nullptr;
    // Closes the window and frees the picture.
    void (*closeWindow)() = nullptr;
};
ZVLoadingScreenSeams& ZVGetLoadingScreenSeams();

inline constexpr const char* kzvLoadingScreenPicture = "loadscreen.bmp";

enum class ZVLoadingScreenPainting {
    OwnThread,    // a thread of its own opens, paints and closes the window
    CallerThread, // the thread that calls Start, Refresh and Stop does
};

class ZVLoadingScreen {
public:
    // fullScreen: the setting "Full Screen Mode"; in windowed mode nothing
    // is ever shown.
    explicit ZVLoadingScreen(bool fullScreen,
                             ZVLoadingScreenPainting painting = ZVLoadingScreenPainting::OwnThread);
    ZVLoadingScreen(const ZVLoadingScreen&) = delete;
    ZVLoadingScreen& operator=(const ZVLoadingScreen&) = delete;
    ~ZVLoadingScreen();

    // Starts the thread and returns once the picture was painted once, or
    // once the thread ended without painting.
    void Start();
    // Painted by the caller: paints the picture again (the window system's
    // own events are handled there too). Nothing with a thread of its own.
    void Refresh();
    // Closes the window: asks the thread to end and waits for it, or closes
    // it on the caller's thread.
    void Stop();

    bool GetWasPainted() const { return mPainted.load(); }
    bool GetIsRunning() const { return mThread != nullptr || mShownByCaller; }

private:
    static uint32_t ThreadMain(void* argument);
    // Loads the picture and opens the centred window: false when nothing
    // can be shown (and nothing is left open).
    static bool OpenWindow();

    bool mFullScreen;
    ZVLoadingScreenPainting mPainting;
    bool mShownByCaller = false;
    TSThread* mThread = nullptr;
    TSEvent* mEndThreadEvent = nullptr;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mPainted{false};
    std::atomic<bool> mEnded{false};
};
