/*
 * Plays movies in a blocking loop on the calling thread, drawing a frame, pumping movie events and
 * polling input on each pass. ZVPlayIntroMovies runs the list with the game window and the
 * thread's queue, then recovers a lost screen and changes the video mode. ZVPlayMovieFile shares
 * the loop but passes no window and leaves the queue unread. Both need gRasterizer to exist and
 * return early without it.
 */
#include "halvenmoor/shell/ZVIntroMovies.h"

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEMovie.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/input/ISEntity.h"
#include "corvane/input/ISInput.h"
#include "corvane/input/ISKeyboard.h"
#include "corvane/input/ISMouse.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVMousePointers.h"

namespace {

bool EntityJustPressed(ISDevice* device, unsigned long index)
{
    // A missing device or entity counts as not pressed, so the skip test also works before the
    // input devices exist.
    if (device == nullptr) return false;
    ISEntity* entity = nullptr;
    return device->GetEntity(index, entity) == 0 && entity != nullptr && entity->JustPressed();
}

// A negative setting selects screen 0: -1 gives 0, while 1 stays 1.
unsigned long ScreenID() { return static_cast<unsigned long>(gRegistrySettings.mScreenID < 0 ? 0 : gRegistrySettings.mScreenID); }

void ClearToBlack()
{
    const GERectangle area(0L, 0L, 640L, 480L);
    if (gRasterizer->BeginScene(ScreenID()) == 0) {
        gRasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), &area, ScreenID());
        gRasterizer->EndScene(ScreenID());
    }
    gRasterizer->ShowScene(ScreenID());
}

// Receives one message of the calling thread's queue; a movie event goes
// to the movie.
void ReceiveOne(GEMovie* movie)
{
    TSThread* thread = TSScheduler::GetCurrentThread();
    if (thread == nullptr) return;
    uint32_t id = 0;
    void* first = nullptr;
    void* second = nullptr;
    if (thread->Receive(id, first, second) != 0) return;
    if (id == kzvMovieEventMessage && movie != nullptr) movie->ProcessEvent();
}

// Plays a movie to its end or until skipped; readQueue: the calling
// thread's messages are read as well (the intro's thread has no others).
bool PlayOne(GEMovie* movie, bool readQueue)
{
    // Pointer 6 stays set when this function returns, even if Play fails; both callers set pointer
    // 0 afterwards.
    ZVSetMousePointer(6);
    if (movie->Play() != 0) return false;
    for (;;) {
        // A lost screen ends the movie but still returns true; only a failed Play returns false.
        if (gRasterizer->TestIfScreenIsLost(ScreenID()) != 0) break;
        bool rendered = false;
        if (gRasterizer->BeginScene(ScreenID()) == 0) {
            gRasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, ScreenID());
            gRasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, ScreenID());
            rendered = movie->RenderFrame() == 0;
            gRasterizer->EndScene(ScreenID());
            // The scene is shown only when the movie rendered a frame, so a pass without one does
            // not present the freshly cleared black.
            if (rendered) gRasterizer->ShowScene(ScreenID());
        }
        if (readQueue) ReceiveOne(movie);
        // The movie's events reach this loop as window messages, which the
        // window procedure would take: its queue is read here as well.
        movie->ProcessEvent();
        // The devices are refreshed before the skip test because its default version asks them for
        // new presses.
        if (gISMouse != nullptr) gISMouse->Refresh();
        if (gISKeyboard != nullptr) gISKeyboard->Refresh();
        // An empty function is allowed here and means that the movie cannot be skipped.
        if (gIntroMovieSkipPressed && gIntroMovieSkipPressed()) break;
        if (movie->GetHasCompleted()) break;
        // Gives up the processor between passes, so that waiting for the next frame does not spin.
        TSThread::Yield(1);
    }
    movie->Stop();
    return true;
}

} // namespace

std::function<bool()> gIntroMovieSkipPressed = [] {
    return EntityJustPressed(gISKeyboard, 1) || EntityJustPressed(gISKeyboard, 57) || EntityJustPressed(gISMouse, 3);
};

const std::vector<std::string>& ZVGetIntroMovieNames()
{
    static const std::vector<std::string> names = {"Movies\\Morrowgate.avi", "Movies\\Tavik.avi"};
    return names;
}

void ZVSetMousePointer(unsigned long n)
{
    // Without a rasterizer the call does nothing, so it can be made before the display exists.
    if (gRasterizer == nullptr) return;
    if (const ZVDMousePointers* pointer = ZVGetMousePointer(static_cast<uint32_t>(n)))
        gRasterizer->SetMousePointerStyle(pointer->mStyleID);
}

bool ZVPlayMovieFile(const FSFileSpec& file)
{
    if (gRasterizer == nullptr) return false;
    // No window: the movie's events are read by the loop, not posted.
    GEMovie* movie = gRasterizer->CreateMovie(file, nullptr, kzvMovieEventMessage, ScreenID());
    if (movie == nullptr) return false;
    // An invalid file is never started, yet the steps below still run: the movie is released, the
    // screen cleared and the pointer reset.
    const bool played = movie->GetIsValidFile() && PlayOne(movie, false);
    movie->Dereference();
    ClearToBlack();
    ZVSetMousePointer(0);
    return played;
}

bool ZVIntroMoviesWanted(bool commandLineAllows, bool seenBefore, bool everyStart)
{
    // The command line has the last word: when it disallows movies, everyStart cannot bring them
    // back. When it allows them, a movie seen before plays again only with everyStart set.
    return commandLineAllows && (!seenBefore || everyStart);
}

int ZVPlayIntroMovies(bool skip)
{
    if (gRasterizer == nullptr) return 0;
    // Input is resumed for the skip test and suspended again at the end; no return lies between
    // the two.
    if (gISMouse != nullptr) gISMouse->Resume();
    if (gISKeyboard != nullptr) gISKeyboard->Resume();
    int played = 0;
    for (const std::string& name : ZVGetIntroMovieNames()) {
        // Skipping leaves only the loop: the lost-screen wait, the mode change and the pointer
        // reset below still happen, and the result is 0.
        if (skip) break;
        FSFileSpec* file = nullptr;
        if (gDataPath == nullptr || gDataPath->FindFile(UWideString(name.c_str()), file) != 0 || file == nullptr)
            continue;
        GEMovie* movie = gRasterizer->CreateMovie(*file, gGameWindow, kzvMovieEventMessage, ScreenID());
        // The file spec found on the data path belongs to this loop, so it is deleted before the
        // null check and is freed on either outcome.
        delete file;
        if (movie == nullptr) continue;
        PlayOne(movie, true);
        movie->Dereference();
        ++played;
        ClearToBlack();
    }
    // A lost screen is waited out before the mode changes.
    while (gRasterizer->TestIfScreenIsLost(ScreenID()) != 0) {
        ReceiveOne(nullptr);
        const long restored = gRasterizer->RestoreScreen(ScreenID());
        // Results 0 and 2 both end the wait, after the graphics state is restored; any other
        // result yields and tries again for as long as the screen stays lost.
        if (restored == 0 || restored == 2) {
            ZVRestoreGraphicsState();
            break;
        }
        TSThread::Yield(1);
    }
    ClearToBlack();
    ZVChangeVideoMode(static_cast<unsigned long>(gRegistrySettings.mGameWindowWidth),
                      static_cast<unsigned long>(gRegistrySettings.mGameWindowHeight),
                      static_cast<unsigned long>(gRegistrySettings.mGameBitDepth));
    ZVSetMousePointer(0);
    if (gISMouse != nullptr) gISMouse->Suspend();
    if (gISKeyboard != nullptr) gISKeyboard->Suspend();
    return played;
}
