#pragma once
// The game's graphics thread: the thread base with the game's messages
// (1281 to 1292), the locks that let the frame copy the world and the
// interface, world rendering's set-up and release, fades, movie-mode bars,
// screenshots, the installation of the game's layers and the reflection
// mask.
//
// Locks (lock mode, message 1282): 0 and 1 take the interface manager's lock
// and then the world's read lock, 2 and 3 the world's write lock only. Modes
// 0 and 2 hold them for the copy step, modes 1 and 3 for the whole frame and
// release them at its end even when the scene could not begin. Lock order:
// interface manager, world, picker; environment after world.
//
// Everything but the posting operations runs on the graphics thread.

#include <atomic>
#include <cstdint>
#include <vector>

#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/ZVFrameEffects.h"

class GEMeshInterface;
class ZVRenderObject;
class UWideString;
struct TMTime;
class TSEvent;
class TSReadWriteLock;
class UReferenceCounter;

// A screenshot asked of the graphics thread; made and freed by the asker.
struct ZVScreenCaptureRequest {
    int32_t mSize = -1; // -1: the screen as drawn
    UReferenceCounter* mObject = nullptr;
    TSEvent* mCaptureComplete = nullptr;
    uint8_t mPostGame = 0;
};

// Where reflections of units and effects may be drawn: one mark per tile.
class ZVReflectionTileMask {
public:
    struct Point {
        int32_t mX, mY;
    };
    // What a rebuild reads of the map and its analysis.
    struct Inputs {
        uint32_t mSize = 0;            // tiles per side
        uint32_t mWaterTileCount = 0;  // tiles in water regions
        std::vector<Point> mShorePoints; // where land and water regions meet
        // The terrain kind of a tile (1 and 10 are water kinds).
        uint32_t (*mTerrainKind)(void* context, int32_t x, int32_t y) = nullptr;
        void* mContext = nullptr;
    };

    // Rebuilds as the settings ask (reflections, quality).
    void Prepare(const Inputs& in, bool renderReflections, int32_t quality);
    void Release();
    // False outside the map and before the first build.
    bool IsMarked(int32_t x, int32_t y) const;
    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }
    bool GetBuiltFor() const { return mBuiltFor != 0; }

private:
    void Build(const Inputs& in);
    void Mark(int32_t x, int32_t y);

    std::vector<uint8_t> mCells;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint8_t mBuiltFor = 0;
};

// The settings a frame reads, taken once in its copy step (under the
// interface lock, which the options screen's Apply holds too).
struct ZVFrameSettings {
    int32_t mGraphicsQuality = 0;
    bool mRenderReflections = false;
    bool mMovieMode = false;
    float mAmbientIntensityModifier = 1.0f;
};

class ZVGraphics : public RTSGraphics {
public:
    enum GameMessage : uint32_t {
        kNoOperation = 1281,
        kSetLockMode = 1282,
        kInitializeWorldRendering = 1283,
        kReleaseWorldRendering = 1284,
        kTakeScreenshot = 1285,
        kFadeIn = 1286,
        kFadeOut = 1287,
        kEnterMovieMode = 1288,
        kLeaveMovieMode = 1289,
        kSynchronize = 1290,
        kRedrawInterface = 1291,
        kRenderFrame = 1292,
    };

    // The screen's full-screen state is asked of the rasterizer.
    ZVGraphics(GERasterizer* rasterizer, unsigned long screen, UIManager* manager);
    // The thread must have been stopped; releases world rendering.
    ~ZVGraphics() override;

    void ProcessMessage(uint32_t message, uintptr_t parameter1, uintptr_t parameter2) override;
    void CopyData() override;
    void RenderFrame(bool reserved, bool showScene) override;
    void RenderObjects() override;
    void RenderSecondPass() override;
    virtual void TakeScreenshot(ZVScreenCaptureRequest* request);

    // ---- posting operations (any thread)
    long PostInitializeWorldRendering() { return Post(kInitializeWorldRendering); }
    long PostReleaseWorldRendering() { return Post(kReleaseWorldRendering); }
    long PostTakeScreenshot(ZVScreenCaptureRequest* request)
    {
        return Post(kTakeScreenshot, reinterpret_cast<uintptr_t>(request));
    }
    long PostFadeIn(uint32_t milliseconds) { return Post(kFadeIn, milliseconds); }
    long PostFadeOut(uint32_t milliseconds) { return Post(kFadeOut, milliseconds); }
    long PostEnterMovieMode(uint32_t milliseconds) { return Post(kEnterMovieMode, milliseconds); }
    long PostLeaveMovieMode(uint32_t milliseconds) { return Post(kLeaveMovieMode, milliseconds); }
    long PostSetLockMode(uint32_t mode) { return Post(kSetLockMode, mode); }
    long PostRenderFrame(bool first, bool showScene) { return Post(kRenderFrame, first ? 1 : 0, showScene ? 1 : 0); }
    // Returns once every message posted before it was handled (and, with
    // waitForFrame, a whole frame drawn after that); the post's result.
    long SynchronizeWithGraphicsThread(bool waitForFrame);

    // Installs the game's layers in drawing order (the interface last);
    // layers not made yet are skipped.
    void InstallGameRenderObjects();
    void InstallGameRenderObjectsWithoutInterface();

    // The map analysis or the graphics options changed: the mask is rebuilt
    // on the graphics thread at the start of its next copy step (any thread).
    static void PrepareReflectionMask();

    // ---- state the layers read (graphics thread)
    uint32_t GetLockMode() const { return mLockMode.load(); }
    bool GetIsTakingScreenshot() const { return mTakingScreenshot != 0; }
    bool GetIsWorldRenderingInitialized() const { return mWorldRenderingInitialized; }
    ZVFrameEffects& GetFrameEffects() { return mEffects; }
    const ZVFrameSettings& GetFrameSettings() const { return mSettings; }
    GEMeshInterface* GetCurrentMeshInterface() const { return mMeshInterface; }
    // The view update's share of the frame: fades, bars and phase advanced
    // by the frame start time's step since the last call.
    void AdvanceFrameEffects();

    // Whether the game is paused (the fades stop); the world's flag unless
    // set.
    static bool (*sIsGamePaused)();
    // The scenario's cinematic movie-mode flag.
    static std::atomic<bool> sCinematicMode;
    // What the reflection mask reads of the map; the world's map without
    // shore points unless set.
    static bool (*sReflectionInputs)(ZVReflectionTileMask::Inputs& out);
    // The unit layer's shared vertex buffers: prepared below quality 60,
    // released above (the unit layer installs it).
    static void (*sSharedVertexBuffers)(bool prepare);
    // The render lists' maps: emptied at set-up; their resources released
    // (under the world read lock) at release. Installed by the lists.
    static void (*sEmptyRenderLists)();
    static void (*sReleaseRenderLists)();
    // Screenshots: the local date (TMGetTimeOfDay unless set) and the folder
    // (the start-up folder while empty).
    static void (*sTimeOfDay)(TMTime& out);
    static UWideString sScreenshotFolder;
    // The name of screenshot n for a date, e.g. "ZV000.bmp" or
    // "ZVPostGame-7-4-2003-000.jpg".
    static UWideString ScreenshotName(const TMTime& date, uint32_t n, bool postGame, bool jpeg);

protected:
    void InitializeWorldRendering();
    void ReleaseWorldRendering();
    // The world's lock, or null without a world.
    virtual TSReadWriteLock* WorldLock() const;
    // The terrain mesh's interface for this rasterizer and screen, with a
    // reference for the caller; null without a map.
    virtual GEMeshInterface* AcquireMeshInterface() const;

private:
    void TakeFrameLocks();
    void ReleaseFrameLocks();
    void RefreshMeshInterface();
    void Install(bool withInterface);
    void RebuildReflectionMaskIfStale();

    TSEvent* mMessageQueueDone = nullptr;
    std::atomic<uint32_t> mLockMode{0};
    uint8_t mTakingScreenshot = 0;
    bool mWorldRenderingInitialized = false;
    // What the copy step took and the frame still holds.
    bool mHoldsUILock = false;
    bool mHoldsReadLock = false;
    bool mHoldsWriteLock = false;
    TSReadWriteLock* mHeldLock = nullptr;
    bool mFrameDoneWanted = false;
    uint32_t mLastEffectsTime = 0;
    bool mHasEffectsTime = false;
    GEMeshInterface* mMeshInterface = nullptr;
    ZVFrameEffects mEffects;
    ZVFrameSettings mSettings;
};

extern ZVGraphics* gGraphicsThread;
extern ZVReflectionTileMask gReflectionMask;

// The game's seven layers, made once at start-up (the ones not built yet
// stay null and are skipped by the installs).
struct ZVGameRenderObjects {
    ZVRenderObject* mTerrain = nullptr;
    ZVRenderObject* mGroundShadows = nullptr;
    ZVRenderObject* mUnits = nullptr;
    ZVRenderObject* mVolumetricShadows = nullptr;
    ZVRenderObject* mWater = nullptr;
    ZVRenderObject* mEffects = nullptr;
    ZVRenderObject* mUserInterface = nullptr;
};
extern ZVGameRenderObjects gGameRenderObjects;
// Start-up: makes the layers (in drawing order); shutdown frees them after
// the thread has let them go.
void ZVCreateRenderObjects(UIManager* manager);
void ZVFreeRenderObjects();

// Start-up: the graphics thread (paused) and the layers, once; the thread
// when it already exists.
ZVGraphics* ZVStartGraphicsThread(GERasterizer* rasterizer, unsigned long screen, UIManager* manager);
// Shutdown: world rendering released and the layers let go (synchronised),
// the thread stopped and deleted, then the layers freed.
void ZVShutdownGraphicsThread();
