/*
 * Runs a dedicated thread that draws an ordered list of layers through one rasterizer screen.
 * Other threads call the posting operations, which turn each request into a message; Turn takes it
 * off the queue and hands it to ProcessMessage, which changes the state that the next drawing step
 * reads. A frame passes through CopyData, PrepareFrame, RenderObjects and RenderSecondPass, and
 * every layer finishes one step before the first layer starts the next. Atomic flags carry the
 * state that crosses threads, while the layer list is worked on by the graphics thread itself.
 * StopThread has to come before destruction, because Main uses the object until it signals
 * mThreadDone.
 */
#include "halvenmoor/render/RTSGraphics.h"

#include <cstdlib>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSRenderObject.h"

namespace {

constexpr const char* kSource = "RTS Engine/Graphics/RTSGraphics";
constexpr unsigned long kForever = 0xFFFFFFFF;

// Message parameters travel as void pointers, so flags, numbers and addresses are all carried as
// pointer-sized integers and cast back in Turn.
void* AsPointer(uintptr_t value) { return reinterpret_cast<void*>(value); }

} // namespace

RTSGraphics::RTSGraphics(GERasterizer* rasterizer, unsigned long screen, UIManager* manager, bool isFullScreen,
                         int32_t threadPriority)
    : mRasterizer(rasterizer), mScreenIndex(screen), mUIManager(manager), mIsFullScreen(isFullScreen)
{
    // All four events are created before the thread, since Main signals mThreadCreated as its
    // first act.
    if (TSScheduler::CreateEvent(mRenderNow, false) != keseOK)
        ESVerify(kSource, 73, "TSScheduler::CreateEvent(this->mRenderNow, false) == keseOK");
    if (TSScheduler::CreateEvent(mThreadCreated) != keseOK)
        ESVerify(kSource, 74, "TSScheduler::CreateEvent(this->mThreadCreated) == keseOK");
    if (TSScheduler::CreateEvent(mThreadDone) != keseOK)
        ESVerify(kSource, 75, "TSScheduler::CreateEvent(this->mThreadDone) == keseOK");
    if (TSScheduler::CreateEvent(mThreadFinished) != keseOK)
        ESVerify(kSource, 76, "TSScheduler::CreateEvent(this->mThreadFinished) == keseOK");
    if (TSScheduler::CreateThread(mThread, &RTSGraphics::Main, this) != keseOK)
        ESVerify(kSource, 101, "TSScheduler::CreateThread(this->mThread, RTSGraphics::Main, (void*)this) == keseOK");
    if (mThread->SetPriority(threadPriority) != keseOK)
        ESVerify(kSource, 102, "this->mThread->SetPriority(inThreadPriority) == keseOK");
    // Main sets this event from the new thread, so the constructor goes on only once that thread
    // is running.
    mThreadCreated->Wait(kForever);
    mThread->SetName("Graphics");
}

RTSGraphics::~RTSGraphics()
{
    TSScheduler::DestroyEvent(mRenderNow);
    TSScheduler::DestroyEvent(mThreadCreated);
    TSScheduler::DestroyEvent(mThreadDone);
    TSScheduler::DestroyEvent(mThreadFinished);
    TSScheduler::DestroyThread(mThread);
}

// ------------------------------------------------------------------ posting

long RTSGraphics::Post(uint32_t message, uintptr_t parameter1, uintptr_t parameter2)
{
    return mThread->Post(message, AsPointer(parameter1), AsPointer(parameter2), true, false);
}

// Must be called from another thread: the graphics thread would wait here for a signal that only
// it can give.
long RTSGraphics::StopThread()
{
    const long result = Post(kStop);
    mThreadDone->Wait(kForever);
    return result;
}

// The pending flag is raised before the post: were it raised after, the
// thread could handle the message and clear the flag first, and the flag,
// left set, would keep the opposite call sleeping for ever.
long RTSGraphics::PauseRendering()
{
    while (mIsResumePending.load()) TSThread::Yield(1);
    mIsPausePending.store(true);
    return Post(kPause);
}

long RTSGraphics::ResumeRendering()
{
    while (mIsPausePending.load()) TSThread::Yield(1);
    mIsResumePending.store(true);
    return Post(kResume);
}

long RTSGraphics::PostAddRenderObject(RTSRenderObject* object)
{
    return Post(kAddRenderObject, reinterpret_cast<uintptr_t>(object));
}

long RTSGraphics::PostRemoveAllRenderObjects() { return Post(kRemoveAllRenderObjects); }

long RTSGraphics::PostSetRasterizer(GERasterizer* rasterizer, unsigned long screen)
{
    return Post(kSetRasterizer, reinterpret_cast<uintptr_t>(rasterizer), screen);
}

long RTSGraphics::PostSetUIRedrawFlag(bool flag) { return Post(kSetUIRedrawFlag, flag ? 1 : 0); }
long RTSGraphics::PostSetRecordFrames(bool record) { return Post(kSetRecordFrames, record ? 1 : 0); }
long RTSGraphics::PostSetScreenLost(bool lost) { return Post(kSetScreenLost, lost ? 1 : 0); }
long RTSGraphics::PostReloadShaders(unsigned long quality) { return Post(kReloadShaders, quality); }

// ------------------------------------------------------------- the thread

void RTSGraphics::ProcessMessage(uint32_t message, uintptr_t p1, uintptr_t p2)
{
    switch (message) {
    // Only raises the flag. Turn then skips drawing, the loop in Main ends, and mThreadDone
    // releases StopThread.
    case kStop: mIsExiting.store(true); break;
    case kPause:
        // The state changes before the pending flag falls, so a ResumeRendering call waiting on
        // that flag goes on only after the pause has taken effect. kResume keeps the same order.
        mIsPaused.store(true);
        mIsPausePending.store(false);
        break;
    case kResume:
        mIsPaused.store(false);
        mIsResumePending.store(false);
        break;
    case kAddRenderObject: {
        auto* object = reinterpret_cast<RTSRenderObject*>(p1);
        if (object == nullptr) break;
        // Initialize runs before the layer joins the list, so no frame step can reach a layer that
        // is not yet initialized. A null pointer adds nothing.
        object->Initialize();
        mRenderObjects.push_back(object);
        break;
    }
    case kRemoveLastRenderObject:
        // Nothing to remove from an empty list.
        if (mRenderObjects.empty()) break;
        mRenderObjects.back()->Uninitialize();
        mRenderObjects.pop_back();
        break;
    case kRemoveAllRenderObjects:
        // Layers are uninitialized in drawing order and then dropped from the list; the objects
        // themselves are not deleted.
        for (size_t i = 0; i < mRenderObjects.size(); ++i) mRenderObjects[i]->Uninitialize();
        mRenderObjects.clear();
        break;
    case kSetRasterizer:
        // A null rasterizer is accepted: Turn then draws nothing until another one is set.
        mRasterizer = reinterpret_cast<GERasterizer*>(p1);
        mScreenIndex = static_cast<unsigned long>(p2);
        break;
    case kSetUIRedrawFlag:
        // Only a cleared flag has an effect here, a full redraw, and only while a form is current.
        if (p1 == 0 && mUIManager != nullptr && mUIManager->GetCurrentForm() != nullptr) mUIManager->RedrawAll();
        break;
    case kSetUIManager: mUIManager = reinterpret_cast<UIManager*>(p1); break;
    case kSetRecordFrames: mIsRecordingFrames.store(p1 != 0); break;
    case kSetWaitForVSync:
        if (mRasterizer != nullptr) mRasterizer->SetWaitForVSync(p1 != 0, mScreenIndex);
        break;
    case kReserved1036:
    case kReserved1037: break;
    case kSetOverdrawMode:
        if (mRasterizer != nullptr) mRasterizer->SetDisplayOverdrawMode(p1 != 0, mScreenIndex);
        // Remembered here as well because RenderFrame reads it to decide whether to clear the
        // screen first.
        mIsOverdrawMode = p1 != 0;
        break;
    case kSetNoTextureMode:
        if (mRasterizer != nullptr) mRasterizer->SetDisplayNoTextureMode(p1 != 0, mScreenIndex);
        break;
    // The message hands over ownership of the block, which must come from malloc or a related C
    // allocation function.
    case kFreeMemory: std::free(AsPointer(p1)); break;
    case kSetScreenLost:
        mIsScreenLost.store(p1 != 0);
        // Drawing may start again now. Checking before locks is switched on for the first frame
        // after the loss, and Turn switches it off once that frame has been drawn.
        if (p1 == 0 && mRasterizer != nullptr) mRasterizer->SetCheckScreenBeforeLocking(true);
        break;
    case kReloadShaders:
        // The reload is only noted here and done in Turn just before a due frame, so a request
        // made while paused stays pending. Of several requests before that frame, the last quality
        // wins.
        mPendingShaderQuality = static_cast<unsigned long>(p1);
        mIsShaderReloadPending.store(true);
        break;
    default: break;
    }
}

void RTSGraphics::CopyData()
{
    if (mRasterizer != nullptr) mRasterizer->SetTexture(nullptr, mScreenIndex);
    for (size_t i = 0; i < mRenderObjects.size(); ++i) mRenderObjects[i]->CopyData();
}

void RTSGraphics::PrepareFrame()
{
    for (size_t i = 0; i < mRenderObjects.size(); ++i) mRenderObjects[i]->PrepareFrame();
}

void RTSGraphics::RenderObjects()
{
    // Starts the layers from a known reference value, since a layer may have left its own behind
    // in the previous frame.
    if (mRasterizer != nullptr) mRasterizer->SetAlphaTestingRefValue(0.0f, mScreenIndex);
    for (size_t i = 0; i < mRenderObjects.size(); ++i) mRenderObjects[i]->Render();
}

void RTSGraphics::RenderSecondPass()
{
    for (size_t i = 0; i < mRenderObjects.size(); ++i) mRenderObjects[i]->RenderSecondPass();
}

void RTSGraphics::RenderFrame(bool, bool showScene)
{
    // Stamped before CopyData, so layers that ask for the frame time while copying get the time of
    // this frame.
    mFrameStartTime.store(TMGetTime());
    CopyData();
    PrepareFrame();
    if (mRasterizer == nullptr) return;
    if (mIsOverdrawMode) mRasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, mScreenIndex);
    long result = mRasterizer->BeginScene(mScreenIndex);
    // If the scene cannot be begun, both drawing passes and EndScene are skipped. A failure in
    // either BeginScene or EndScene also keeps the frame from being presented.
    if (result == 0) {
        RenderObjects();
        RenderSecondPass();
        result = mRasterizer->EndScene(mScreenIndex);
    }
    if (result == 0 && showScene) mRasterizer->ShowScene(mScreenIndex);
}

void RTSGraphics::Turn()
{
    uint32_t id = 0;
    void* p1 = nullptr;
    void* p2 = nullptr;
    // At most one message is taken per turn, and it is handled before the drawing test below, so a
    // pause or stop already holds for this turn's frame.
    const bool received = mThread->Receive(id, p1, p2) == 0;
    if (UMGetFloatingPointPrecision() != kumFPPrecision24) UMSetFloatingPointPrecision(kumFPPrecision24);
    if (UMGetFloatingPointRoundingMode() != kumFPRoundNearest) UMSetFloatingPointRoundingMode(kumFPRoundNearest);
    if (received)
        ProcessMessage(id, reinterpret_cast<uintptr_t>(p1), reinterpret_cast<uintptr_t>(p2));

    if (!mIsPaused.load() && !mIsExiting.load() && !mIsScreenLost.load() && mRasterizer != nullptr) {
        const uint32_t interval = mFrameInterval.load();
        const uint32_t now = TMGetTime();
        // The unsigned difference stays right when the clock wraps: a last frame at 0xFFFFFFF0 and
        // a time of 0x10 give 32 ms. mHasDrawnFrame lets the first frame through at once, while
        // mLastFrameTime is still meaningless.
        const bool due = interval == 0 || !mHasDrawnFrame || now - mLastFrameTime >= interval;
        if (due) {
            if (mIsShaderReloadPending.load()) {
                mRasterizer->ReloadPixelAndVertexShaders(mPendingShaderQuality, mScreenIndex);
                // Cleared after the reload, so GetIsShaderReloadPending stays true until the
                // shaders have been reloaded.
                mIsShaderReloadPending.store(false);
            }
            if (mRasterizer->TestIfScreenIsLost(mScreenIndex) == 0) {
                // Uses the time taken before the frame, so the interval runs from start to start:
                // with 16 ms and a frame that takes 10, the next is due about 6 ms after it ends.
                mLastFrameTime = now;
                mHasDrawnFrame = true;
                RenderFrame(true, true);
                mRasterizer->SetCheckScreenBeforeLocking(false);
            } else {
                // Stops the drawing attempts until a kSetScreenLost message with 0 arrives.
                mIsScreenLost.store(true);
            }
        }
    }
    // Stands outside the drawing branch, so a thread waiting on mThreadFinished is released even
    // when the turn drew nothing because of a pause or a lost screen.
    if (mIsFrameDoneRequested.load()) {
        mThreadFinished->Set();
        mIsFrameDoneRequested.store(false);
    }
    TSThread::Yield(1);
}

uint32_t RTSGraphics::Main(void* argument)
{
    auto* self = static_cast<RTSGraphics*>(argument);
    self->mThreadCreated->Set();
    UMSetFloatingPointPrecision(kumFPPrecision24);
    while (!self->mIsExiting.load()) self->Turn();
    // The last use of the object on this thread; StopThread waits for it.
    self->mThreadDone->Set();
    return 0;
}
