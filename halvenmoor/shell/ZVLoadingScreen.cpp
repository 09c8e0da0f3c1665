#include "halvenmoor/shell/ZVLoadingScreen.h"

#include <cmath>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UMFastMath.h"

namespace {

// How often Start, painting on its caller's thread, tries for the first
// paint (a millisecond apart).
constexpr int kPassesForTheFirstPaint = 200;

int32_t Half(int32_t v) { return static_cast<int32_t>(std::floor(double(v) * 0.5 + 0.5)); }

} // namespace

ZVLoadingScreenSeams& ZVGetLoadingScreenSeams()
{
    static ZVLoadingScreenSeams seams;
    return seams;
}

void ZVLoadingScreenPosition(int32_t desktopWidth, int32_t desktopHeight, int32_t pictureWidth,
                             int32_t pictureHeight, int32_t& x, int32_t& y)
{
    x = Half(desktopWidth) - Half(pictureWidth);
    y = Half(desktopHeight) - Half(pictureHeight);
}

ZVLoadingScreen::ZVLoadingScreen(bool fullScreen, ZVLoadingScreenPainting painting)
    : mFullScreen(fullScreen), mPainting(painting)
{
    ES_VERIFY(TSScheduler::CreateEvent(mEndThreadEvent, true) == 0);
}

ZVLoadingScreen::~ZVLoadingScreen()
{
    Stop();
    TSScheduler::DestroyEvent(mEndThreadEvent);
}

void ZVLoadingScreen::Start()
{
    if (!mFullScreen || GetIsRunning()) return;
    if (mPainting == ZVLoadingScreenPainting::CallerThread) {
        mPainted = false;
        mShownByCaller = OpenWindow();
        if (!mShownByCaller) return;
        // The first paint may need a few passes of the window system (the
        // window must be mapped first); a window that never paints does not
        // hold start-up for long.
        const ZVLoadingScreenSeams& seams = ZVGetLoadingScreenSeams();
        for (int pass = 0; pass < kPassesForTheFirstPaint && !mPainted.load(); ++pass) {
            if (seams.pumpWindow && seams.pumpWindow())
                mPainted = true;
            else
                TSThread::Yield(1);
        }
        return;
    }
    mPainted = false;
    mEnded = false;
    mStop = false;
    mEndThreadEvent->Clear();
    if (TSScheduler::CreateThread(mThread, &ZVLoadingScreen::ThreadMain, this, 0, false) != 0 ||
        mThread == nullptr) {
        mThread = nullptr;
        return;
    }
    mThread->SetName("LoadScreen");
    // Released by the first paint, or by a thread that could show nothing.
    while (!mPainted.load() && !mEnded.load()) TSThread::Yield(1);
}

void ZVLoadingScreen::Refresh()
{
    if (!mShownByCaller) return;
    const ZVLoadingScreenSeams& seams = ZVGetLoadingScreenSeams();
    if (seams.pumpWindow && seams.pumpWindow()) mPainted = true;
}

void ZVLoadingScreen::Stop()
{
    if (mShownByCaller) {
        mShownByCaller = false;
        if (ZVGetLoadingScreenSeams().closeWindow) ZVGetLoadingScreenSeams().closeWindow();
        return;
    }
    if (!mFullScreen || mThread == nullptr) return;
    mStop = true;
    mEndThreadEvent->Wait(0xFFFFFFFFul);
    TSScheduler::DestroyThread(mThread);
    mThread = nullptr;
}

bool ZVLoadingScreen::OpenWindow()
{
    const ZVLoadingScreenSeams& seams = ZVGetLoadingScreenSeams();
    int32_t width = 0, height = 0;
    bool open = false;
    if (seams.loadPicture && seams.loadPicture(kzvLoadingScreenPicture, width, height) && seams.openWindow) {
        int32_t desktopWidth = 0, desktopHeight = 0;
        if (seams.getDesktopSize) seams.getDesktopSize(desktopWidth, desktopHeight);
        int32_t x = 0, y = 0;
        ZVLoadingScreenPosition(desktopWidth, desktopHeight, width, height, x, y);
        open = seams.openWindow(x, y, width, height);
    }
    // A picture read without a window (or the other way round) is let go.
    if (!open && seams.closeWindow) seams.closeWindow();
    return open;
}

uint32_t ZVLoadingScreen::ThreadMain(void* argument)
{
    auto* self = static_cast<ZVLoadingScreen*>(argument);
    const ZVLoadingScreenSeams& seams = ZVGetLoadingScreenSeams();
    const bool open = OpenWindow();
    if (open) {
        while (!self->mStop.load()) {
            UMSetFloatingPointPrecision(kumFPPrecision53);
            if (seams.pumpWindow && seams.pumpWindow()) self->mPainted = true;
            TSThread::Yield(1);
        }
        if (seams.closeWindow) seams.closeWindow();
    }
    // The main thread learns the end either way: a thread that painted
    // nothing must not hold it at its wait for the first paint.
    self->mEnded = true;
    self->mEndThreadEvent->Set();
    return 0;
}
