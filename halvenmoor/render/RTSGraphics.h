#pragma once
// The graphics thread: one thread named "Graphics" that draws frame after
// frame through one rasterizer screen over an ordered list of render layers,
// and takes its orders as thread messages (1025 to 1042) that other threads
// post through the operations below. It knows nothing of the game; the
// game's subclass brackets the copy step with the locks its layers need.
//
// Rendering starts paused: nothing is drawn before the first resume. Each
// loop turn handles at most one message, draws at most one frame and sleeps
// 1 ms, so the thread never spins; a frame cap (SetFrameInterval) paces it
// further where the display does not wait for its refresh.

#include <atomic>
#include <cstdint>
#include <vector>

class GERasterizer;
class RTSRenderObject;
class TSEvent;
class TSThread;
class UIManager;

class RTSGraphics {
public:
    enum Message : uint32_t {
        kStop = 1025,
        kPause = 1026,
        kResume = 1027,
        kAddRenderObject = 1028,
        kRemoveLastRenderObject = 1029,
        kRemoveAllRenderObjects = 1030,
        kSetRasterizer = 1031,
        kSetUIRedrawFlag = 1032,
        kSetUIManager = 1033,
        kSetRecordFrames = 1034,
        kSetWaitForVSync = 1035,
        kReserved1036 = 1036,
        kReserved1037 = 1037,
        kSetOverdrawMode = 1038,
        kSetNoTextureMode = 1039,
        kFreeMemory = 1040,
        kSetScreenLost = 1041,
        kReloadShaders = 1042,
    };

    // Starts the thread and waits until it runs. isFullScreen is the
    // screen's state, kept for subclasses.
    RTSGraphics(GERasterizer* rasterizer, unsigned long screen, UIManager* manager, bool isFullScreen,
                int32_t threadPriority);
    RTSGraphics(const RTSGraphics&) = delete;
    RTSGraphics& operator=(const RTSGraphics&) = delete;
    // The thread must have been stopped with StopThread.
    virtual ~RTSGraphics();

    // Ids 1025 to 1042; any other id is left to a subclass.
    virtual void ProcessMessage(uint32_t message, uintptr_t parameter1, uintptr_t parameter2);
    // The rasterizer's texture cleared, then every layer's CopyData.
    virtual void CopyData();
    // One frame; reserved has no effect; showScene presents it.
    virtual void RenderFrame(bool reserved, bool showScene);
    virtual void PrepareFrame();
    virtual void RenderObjects();
    virtual void RenderSecondPass();

    // Posting operations (other threads). Each returns the post's result.
    long StopThread();       // and waits until the thread has left its loop
    long PauseRendering();   // waits while a resume is in flight
    long ResumeRendering();  // waits while a pause is in flight
    long PostAddRenderObject(RTSRenderObject* object);
    long PostRemoveAllRenderObjects();
    long PostSetRasterizer(GERasterizer* rasterizer, unsigned long screen);
    long PostSetUIRedrawFlag(bool flag);
    long PostSetRecordFrames(bool record);
    long PostSetScreenLost(bool lost);
    long PostReloadShaders(unsigned long quality);
    // Any message, for the ids without an operation of their own.
    long Post(uint32_t message, uintptr_t parameter1 = 0, uintptr_t parameter2 = 0);

    bool GetIsPaused() const { return mIsPaused.load(); }
    bool GetIsScreenLost() const { return mIsScreenLost.load(); }
    bool GetIsShaderReloadPending() const { return mIsShaderReloadPending.load(); }
    bool GetIsRecordingFrames() const { return mIsRecordingFrames.load(); }
    bool GetIsFullScreen() const { return mIsFullScreen; }
    uint32_t GetFrameStartTime() const { return mFrameStartTime.load(); }
    GERasterizer* GetRasterizer() const { return mRasterizer; }
    unsigned long GetScreenIndex() const { return mScreenIndex; }
    UIManager* GetUIManager() const { return mUIManager; }
    TSThread* GetThread() const { return mThread; }
    TSEvent* GetRenderNowEvent() const { return mRenderNow; }
    TSEvent* GetThreadFinishedEvent() const { return mThreadFinished; }
    // Layers in drawing order (read on the graphics thread only).
    const std::vector<RTSRenderObject*>& GetRenderObjects() const { return mRenderObjects; }
    // The least time between two frames in ms; 0 draws on every turn.
    void SetFrameInterval(uint32_t milliseconds) { mFrameInterval.store(milliseconds); }

    static uint32_t Main(void* argument);

protected:
    // A subclass's handler asks for mThreadFinished after this turn.
    void RequestFrameDone() { mIsFrameDoneRequested.store(true); }

    TSEvent* mThreadFinished = nullptr;
    TSThread* mThread = nullptr;
    GERasterizer* mRasterizer;
    unsigned long mScreenIndex;
    bool mIsOverdrawMode = false;
    std::atomic<bool> mIsFrameDoneRequested{false};
    std::vector<RTSRenderObject*> mRenderObjects;
    TSEvent* mRenderNow = nullptr;
    TSEvent* mThreadCreated = nullptr;
    TSEvent* mThreadDone = nullptr;
    UIManager* mUIManager;
    std::atomic<uint32_t> mFrameStartTime{0};
    unsigned long mPendingShaderQuality = 0;
    std::atomic<bool> mIsPaused{true};
    std::atomic<bool> mIsPausePending{false};
    std::atomic<bool> mIsResumePending{false};
    std::atomic<bool> mIsExiting{false};
    std::atomic<bool> mIsScreenLost{false};
    std::atomic<bool> mIsShaderReloadPending{false};
    std::atomic<bool> mIsRecordingFrames{false};
    std::atomic<uint32_t> mFrameInterval{0};
    uint32_t mLastFrameTime = 0;
    bool mHasDrawnFrame = false;
    bool mIsFullScreen;

private:
    void Turn();
};

// The game's graphics object while it exists (the layers and the unit picker
// read the frame time through it); null otherwise.
extern RTSGraphics* gGraphics;
