/*
 * Runs the game's side of the graphics thread. Other threads post messages, which ProcessMessage
 * carries out: fades, screenshots, setting up or releasing the world's rendering, and frames. In a
 * frame CopyData takes the locks, snapshots the settings and refreshes the terrain mesh interface;
 * the lock mode decides whether the locks go then or after the second pass, and RenderFrame drops
 * what is left. The rest keeps the mask of reflecting tiles, names and saves screenshots, and
 * creates, installs and frees the render layers in an order the shutdown depends on.
 */
#include "halvenmoor/render/ZVGraphics.h"

#include <cstdio>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/render/ZVROVolumetricShadows.h"
#include "halvenmoor/render/ZVROWater.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

ZVReflectionTileMask gReflectionMask;
ZVGameRenderObjects gGameRenderObjects;

namespace {
constexpr unsigned long kForever = 0xFFFFFFFF;
constexpr uint32_t kMaximumScreenshotNumber = 1000000;
// Raised by PrepareReflectionMask and taken by the next CopyData, so the mask is rebuilt inside a
// frame, under its locks, and not by the caller.
std::atomic<bool> gReflectionMaskStale{false};

bool WorldIsPaused() { return gWorld.mPausedByPlayer.load() != 0; }

uint32_t MapTerrainKind(void* context, int32_t x, int32_t y)
{
    const RTSTile* tile = static_cast<RTSMap*>(context)->GetTileAt((unsigned long)x, (unsigned long)y);
    return tile != nullptr ? tile->GetTerrainKind() : 0;
}

bool WorldReflectionInputs(ZVReflectionTileMask::Inputs& out)
{
    RTSMap* map = gWorld.GetMap();
    if (map == nullptr) return false;
    out.mSize = map->GetWidth();
    out.mTerrainKind = MapTerrainKind;
    out.mContext = map;
    // Counts with the same two terrain kinds that Build marks; a count of zero lets Build stop at
    // an empty mask.
    for (uint32_t x = 0; x < out.mSize; ++x)
        for (uint32_t y = 0; y < out.mSize; ++y) {
            const uint32_t kind = MapTerrainKind(map, int32_t(x), int32_t(y));
            if (kind == 1 || kind == 10) ++out.mWaterTileCount;
        }
    return true;
}

bool IsFullScreen(GERasterizer* rasterizer, unsigned long screen)
{
    if (rasterizer == nullptr || screen >= rasterizer->GetScreenCount()) return false;
    GEScreen* s = rasterizer->GetScreen(screen);
    return s != nullptr && s->GetIsFullScreen();
}

// The frame's bars drawn into the main viewport and the rasterizer.
class ScreenBars : public ZVFrameBarsSink {
public:
    ScreenBars(GERasterizer* r, unsigned long screen, UIManager* ui) : mR(r), mScreen(screen), mUI(ui)
    {
        // An unknown screen leaves both sizes at 0, and then Row and Column map everything to 0.
        if (r != nullptr && screen < r->GetScreenCount())
            if (GEScreen* s = r->GetScreen(screen)) {
                mWidth = float(s->GetCapturedVideoMode().mWidth);
                mHeight = float(s->GetCapturedVideoMode().mHeight);
            }
    }
    long Row(int32_t v) const
    {
        // On a screen 1080 pixels high, virtual row 170 becomes 170 * 1080 / 1200 = 153.
        return long(std::lround(float(v) * mHeight / ZVFrameEffects::kVirtualHeight));
    }
    long Column(int32_t v) const { return long(std::lround(float(v) * mWidth / ZVFrameEffects::kVirtualWidth)); }
    void SetViewRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, float aspect) override
    {
        gMainViewport.SetViewRectangle(GERectangle(Column(left), Row(top), Column(right), Row(bottom)));
        if (aspect > 0.0f) gMainViewport.SetAspectRatio(aspect);
        ZVROUnitCopyingManager::RequestReset();
    }
    void ClearBars(int32_t top, int32_t bottom) override
    {
        if (mR == nullptr) return;
        const long w = long(mWidth);
        const GERectangle upper(0L, 0L, w, Row(top));
        const GERectangle lower(0L, Row(bottom), w, long(mHeight));
        mR->Clear(GEColor(0.0f, 0.0f, 0.0f), &upper, mScreen);
        mR->Clear(GEColor(0.0f, 0.0f, 0.0f), &lower, mScreen);
    }
    void RedrawInterface() override
    {
        if (mUI != nullptr) mUI->RedrawAll();
    }

private:
    GERasterizer* mR;
    unsigned long mScreen;
    UIManager* mUI;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};
} // namespace

// These hooks can be replaced from outside. Each is tested before its call, so a null one leaves
// its step out; without sIsGamePaused the effects run as in an unpaused game.
bool (*ZVGraphics::sIsGamePaused)() = WorldIsPaused;
std::atomic<bool> ZVGraphics::sCinematicMode{false};
bool (*ZVGraphics::sReflectionInputs)(ZVReflectionTileMask::Inputs&) = WorldReflectionInputs;
void (*ZVGraphics::sSharedVertexBuffers)(bool) = nullptr;
void (*ZVGraphics::sEmptyRenderLists)() = nullptr;
void (*ZVGraphics::sReleaseRenderLists)() = nullptr;
void (*ZVGraphics::sTimeOfDay)(TMTime&) = TMGetTimeOfDay;
UWideString ZVGraphics::sScreenshotFolder;

// ------------------------------------------------------------ the mask

void ZVReflectionTileMask::Release()
{
    mCells.clear();
    mCells.shrink_to_fit();
}

void ZVReflectionTileMask::Mark(int32_t x, int32_t y)
{
    // Build marks the neighbours of shore points as well, and at the map's edge some of those lie
    // outside.
    if (x < 0 || y < 0 || uint32_t(x) >= mWidth || uint32_t(y) >= mHeight) return;
    // Cells run column by column, x first: with 64 tiles a side, tile (2, 5) is cell 2 * 64 + 5 =
    // 133. Build and IsMarked rely on the same layout.
    mCells[size_t(x) * mWidth + size_t(y)] = 1;
}

void ZVReflectionTileMask::Build(const Inputs& in)
{
    mWidth = mHeight = in.mSize;
    mCells.assign(size_t(mWidth) * mHeight, 0);
    // With no water or with reflections off the cells stay allocated but zero. Prepare therefore
    // sees a filled mask of the right size and need not build again at low quality.
    if (in.mWaterTileCount == 0 || mBuiltFor == 0) return;
    // A shore point marks the block of 3 x 3 tiles around it; water tiles further down mark just
    // themselves.
    for (const Point& p : in.mShorePoints)
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy) Mark(p.mX + dx, p.mY + dy);
    if (in.mTerrainKind == nullptr) return;
    for (uint32_t x = 0; x < mWidth; ++x)
        for (uint32_t y = 0; y < mHeight; ++y) {
            const uint32_t kind = in.mTerrainKind(in.mContext, int32_t(x), int32_t(y));
            if (kind == 1 || kind == 10) mCells[size_t(x) * mWidth + y] = 1;
        }
}

void ZVReflectionTileMask::Prepare(const Inputs& in, bool renderReflections, int32_t quality)
{
    bool rebuild;
    // Switching reflections on or off forces a new mask, since mBuiltFor decides in Build whether
    // anything is marked.
    if (uint8_t(renderReflections) != mBuiltFor) {
        Release();
        mBuiltFor = renderReflections ? 1 : 0;
        rebuild = true;
    } else if (quality > 25) {
        // Above quality 25 a request rebuilds the mask even if one exists. With reflections off it
        // is left empty instead, which IsMarked reads as nothing marked.
        Release();
        mBuiltFor = renderReflections ? 1 : 0;
        rebuild = renderReflections;
    } else {
        // At quality 25 or less an existing mask is kept, unless the map's size differs from the
        // one it was built for.
        rebuild = mCells.empty();
    }
    if (rebuild || in.mSize != mWidth || in.mSize != mHeight) Build(in);
    if (ZVGraphics::sSharedVertexBuffers != nullptr) ZVGraphics::sSharedVertexBuffers(quality < 60);
}

bool ZVReflectionTileMask::IsMarked(int32_t x, int32_t y) const
{
    if (mCells.empty() || x < 0 || y < 0) return false;
    const size_t i = size_t(x) * mWidth + size_t(y);
    return i < mCells.size() && mCells[i] != 0;
}

// ------------------------------------------------------------ the thread

ZVGraphics::ZVGraphics(GERasterizer* rasterizer, unsigned long screen, UIManager* manager)
    : RTSGraphics(rasterizer, screen, manager, IsFullScreen(rasterizer, screen), 0)
{
    mLockMode.store(0);
    mTakingScreenshot = 0;
    if (TSScheduler::CreateEvent(mMessageQueueDone, true) != keseOK)
        ESVerify("Halvenmoor/Render/ZVGraphics", 1, "TSScheduler::CreateEvent(this->mMessageQueueDone) == keseOK");
}

ZVGraphics::~ZVGraphics()
{
    // Comes first because it needs the event and the rasterizer still in place; it also drops the
    // mesh reference and nulls the pointer when the world was being drawn, so the test below
    // cannot drop it twice.
    ReleaseWorldRendering();
    // Frames drawn without world rendering still took the interface.
    if (mMeshInterface != nullptr) mMeshInterface->Dereference();
    mMeshInterface = nullptr;
    TSScheduler::DestroyEvent(mMessageQueueDone);
}

long ZVGraphics::SynchronizeWithGraphicsThread(bool waitForFrame)
{
    // Cleared before the message is posted: a signal left by an earlier frame would end the wait
    // too soon, and clearing it afterwards could wipe out the one being waited for.
    if (waitForFrame) mThreadFinished->Clear();
    const long result = Post(kSynchronize, waitForFrame ? 1 : 0);
    // Nothing would set the event for a message that was not posted, so a failure returns before
    // any wait.
    if (result != 0) return result;
    // A frame in progress needs the interface lock to finish: a caller
    // that holds it lets go while it waits.
    unsigned held = 0;
    // The lock can be held several times over by one thread. The loop counts the levels it gives
    // up, and the same number is taken back at the end, so the caller finds its lock as it left
    // it. What the lock protects may have changed meanwhile.
    while (mUIManager != nullptr && mUIManager->GetDoesMyThreadHaveThisLocked()) {
        mUIManager->UnlockUIForCopyData();
        ++held;
    }
    // Set by the kSynchronize case. When a frame is wanted too, the second wait lasts until that
    // frame is reported done.
    mMessageQueueDone->Wait(kForever);
    mMessageQueueDone->Clear();
    if (waitForFrame) {
        mThreadFinished->Wait(kForever);
        mThreadFinished->Clear();
    }
    for (; held != 0; --held) mUIManager->LockUIForCopyData();
    return result;
}

void ZVGraphics::ProcessMessage(uint32_t message, uintptr_t p1, uintptr_t p2)
{
    switch (message) {
    case kNoOperation: break;
    case kSetLockMode:
        // Modes above 3 are ignored and the present one stays in force.
        if (p1 <= 3) mLockMode.store(uint32_t(p1));
        break;
    case kInitializeWorldRendering: InitializeWorldRendering(); break;
    case kReleaseWorldRendering: ReleaseWorldRendering(); break;
    case kTakeScreenshot: TakeScreenshot(reinterpret_cast<ZVScreenCaptureRequest*>(p1)); break;
    case kFadeIn: mEffects.StartFadeIn(uint32_t(p1)); break;
    case kFadeOut: mEffects.StartFadeOut(uint32_t(p1)); break;
    case kEnterMovieMode: mEffects.StartEnterMovieMode(uint32_t(p1)); break;
    case kLeaveMovieMode: mEffects.StartLeaveMovieMode(uint32_t(p1)); break;
    case kSynchronize:
        // Remembered for the end of the next RenderFrame, which reports itself done and clears the
        // flag.
        if (p1 != 0) mFrameDoneWanted = true;
        mMessageQueueDone->Set();
        break;
    case kRedrawInterface:
        if (mUIManager != nullptr) {
            mUIManager->LockUIForCopyData();
            mUIManager->RedrawAll();
            mUIManager->UnlockUIForCopyData();
        }
        break;
    case kRenderFrame: RenderFrame(p1 != 0, p2 != 0); break;
    default: RTSGraphics::ProcessMessage(message, p1, p2); break;
    }
}

TSReadWriteLock* ZVGraphics::WorldLock() const { return gWorld.GetLock(); }

void ZVGraphics::TakeFrameLocks()
{
    // Modes 0 and 1 take the interface lock and then the world's read lock; 2 and 3 take the
    // world's write lock alone. The even modes let go at the end of CopyData, the odd ones hold on
    // through the second pass. Mode 1, for instance, keeps the world readable by others but
    // unchanged while it is drawn.
    const uint32_t mode = mLockMode.load();
    // Remembered so that the release goes to the lock that was taken, whatever WorldLock gives by
    // then.
    mHeldLock = WorldLock();
    if (mode <= 1) {
        if (mUIManager != nullptr) {
            mUIManager->LockUIForCopyData();
            mHoldsUILock = true;
        }
        if (mHeldLock != nullptr) {
            mHeldLock->ReadLock();
            mHoldsReadLock = true;
        }
    } else if (mHeldLock != nullptr) {
        mHeldLock->WriteLock();
        mHoldsWriteLock = true;
    }
}

void ZVGraphics::ReleaseFrameLocks()
{
    // The flags record what this frame really holds, so a second call does nothing. That matters
    // because CopyData, RenderSecondPass and RenderFrame may all call this in one frame.
    if (mHoldsReadLock) mHeldLock->ReadUnlock();
    if (mHoldsWriteLock) mHeldLock->WriteUnlock();
    if (mHoldsUILock && mUIManager != nullptr) mUIManager->UnlockUIForCopyData();
    mHoldsReadLock = mHoldsWriteLock = mHoldsUILock = false;
    mHeldLock = nullptr;
}

GEMeshInterface* ZVGraphics::AcquireMeshInterface() const
{
    RTSMap* map = gWorld.GetMap();
    if (map == nullptr || mRasterizer == nullptr) return nullptr;
    GETerrainMesh* mesh = map->GetTerrainMesh();
    return mesh->GetInterfaceMap() != nullptr ? mesh->GetInterfaceMap()->GetInterface(mRasterizer, mScreenIndex)
                                              : nullptr;
}

void ZVGraphics::RefreshMeshInterface()
{
    // The reference from the frame before is given back and a new one taken, so a changed map or
    // display is picked up by the next frame. The caller of AcquireMeshInterface owns the
    // reference it gets.
    if (mMeshInterface != nullptr) mMeshInterface->Dereference();
    mMeshInterface = AcquireMeshInterface();
}

void ZVGraphics::RebuildReflectionMaskIfStale()
{
    // Taken before the inputs are read, so a request raised during the build survives for the next
    // frame. A request that finds no map is used up.
    if (!gReflectionMaskStale.exchange(false)) return;
    ZVReflectionTileMask::Inputs in;
    if (sReflectionInputs == nullptr || !sReflectionInputs(in)) return;
    gReflectionMask.Prepare(in, mSettings.mRenderReflections, mSettings.mGraphicsQuality);
}

void ZVGraphics::PrepareReflectionMask() { gReflectionMaskStale.store(true); }

void ZVGraphics::CopyData()
{
    // The interface draws only what changed over what the last frames
    // left, unless the rasterizer keeps no frames, or the world is drawn
    // into each frame: a form over the game that lies over the in-game
    // form whole (the briefing looked at during the game) would otherwise
    // be drawn over once and lost under the next frame's world.
    if (mUIManager != nullptr && mUIManager->GetCurrentForm() != nullptr && mRasterizer != nullptr &&
        (!mRasterizer->GetDirtyRectangleSupport(mScreenIndex) || mWorldRenderingInitialized))
        mUIManager->RedrawAll();
    TakeFrameLocks();
    // The frame works from this copy, so a setting changed while it is being drawn takes effect in
    // the next one.
    mSettings.mGraphicsQuality = gRegistrySettings.mGraphicsQuality;
    mSettings.mRenderReflections = gRegistrySettings.mRenderReflections;
    mSettings.mMovieMode = gRegistrySettings.mMovieMode;
    mSettings.mAmbientIntensityModifier = gRegistrySettings.mAmbientIntensityModifier;
    RebuildReflectionMaskIfStale();
    // Opens the once-a-frame work again: the first layer to call UpdateFrameView after this moves
    // the camera. It has to precede the base copy step, in which layers may already ask for the
    // view.
    gViewUpdatedThisFrame.store(false);
    gRenderListsBuiltThisFrame.store(false);
    RefreshMeshInterface();
    RTSGraphics::CopyData();
    const uint32_t mode = mLockMode.load();
    if (mode == 0 || mode == 2) ReleaseFrameLocks();
}

void ZVGraphics::RenderObjects()
{
    if (mRasterizer != nullptr) mRasterizer->ClearModelsOptimizedThisScene();
    RTSGraphics::RenderObjects();
}

void ZVGraphics::RenderSecondPass()
{
    RTSGraphics::RenderSecondPass();
    ReleaseFrameLocks();
}

void ZVGraphics::RenderFrame(bool reserved, bool showScene)
{
    RTSGraphics::RenderFrame(reserved, showScene);
    // The scene may not have begun: nothing the copy step took outlives the
    // frame.
    ReleaseFrameLocks();
    if (mFrameDoneWanted) {
        // Cleared first, so one wait is answered by one frame.
        mFrameDoneWanted = false;
        RequestFrameDone();
    }
}

void ZVGraphics::AdvanceFrameEffects()
{
    const uint32_t now = GetFrameStartTime();
    // The first call counts no time, because there is no earlier frame to measure from. Later ones
    // use unsigned subtraction, which still holds when the clock wraps.
    const uint32_t delta = mHasEffectsTime ? now - mLastEffectsTime : 0;
    mLastEffectsTime = now;
    mHasEffectsTime = true;
    // Built anew for each call, so a changed video mode gives the bars their new size.
    ScreenBars bars(mRasterizer, mScreenIndex, mUIManager);
    const bool paused = sIsGamePaused != nullptr && sIsGamePaused();
    mEffects.Advance(delta, paused, sCinematicMode.load(), bars);
    ZVROUserInterface::sSceneBrightness.store(mEffects.mBrightness);
}

// ------------------------------------------------------------ world rendering

void ZVGraphics::InitializeWorldRendering()
{
    // A repeated message must not reset running fades or empty the lists of a world already being
    // drawn.
    if (mWorldRenderingInitialized) return;
    ZVCreateDepthLists();
    mEffects.Reset();
    ZVROUnitCopyingManager::RequestReset();
    if (sEmptyRenderLists != nullptr) sEmptyRenderLists();
    ZVResetUnitRecordBars();
    mWorldRenderingInitialized = true;
}

void ZVGraphics::ReleaseWorldRendering()
{
    if (mWorldRenderingInitialized) {
        // Held while the buckets, render lists, copy state and mask are let go, so that no writer
        // changes the world under them; the depth lists and the frame's records are cleared after
        // it is released.
        TSReadWriteLock* lock = WorldLock();
        if (lock != nullptr) lock->ReadLock();
        // The buckets hold the textures of the world's units: they let go
        // before the unit media are released, which can then give them back.
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        if (sReleaseRenderLists != nullptr) sReleaseRenderLists();
        if (gCopyingManager != nullptr) gCopyingManager->ClearCopyState();
        gReflectionMask.Release();
        if (lock != nullptr) lock->ReadUnlock();
        ZVDeleteDepthLists();
        ZVFrameRecordVectors& v = ZVGetFrameRecordVectors();
        v.Clear();
        v.mLastSelected = nullptr;
        // The picker's candidates and its cached picks hold the units the
        // last frames drew: they let go before the world frees its units.
        if (gUnitPicker != nullptr) {
            gUnitPicker->Reset();
            gUnitPicker->ReleaseCachedPicks();
        }
        if (mMeshInterface != nullptr) mMeshInterface->Dereference();
        mMeshInterface = nullptr;
        mWorldRenderingInitialized = false;
    }
    // The grounds' textures go with the world's rendering; the next game's
    // terrain layer loads its own. The techniques' parameters forget the
    // world's terrain mesh with them: the map (and the texture pairs its
    // mesh keeps) is freed after this, and preparing the techniques again
    // (a display change on the way back to the menus) must find no mesh.
    ZVTerrainTable::ClearTextureContext();
    gTerrainParameters.mTerrainMesh = nullptr;
    ZVRenderObject::FreeSharedBarObjects();
}

// ------------------------------------------------------------ screenshots

UWideString ZVGraphics::ScreenshotName(const TMTime& date, uint32_t n, bool postGame, bool jpeg)
{
    // Number 7 gives ZV007.bmp, and 1000 simply takes a fourth digit. Months count from 0, so a
    // stored 4 is written as 5. Even with the largest numbers the post-game form fits the buffer.
    char text[96];
    if (postGame)
        std::snprintf(text, sizeof text, "ZVPostGame-%u-%u-%u-%.3u", date.mMonth + 1, date.mDay, date.mYear, n);
    else
        std::snprintf(text, sizeof text, "ZV%.3u", n);
    UWideString name(text);
    name += jpeg ? ".jpg" : ".bmp";
    return name;
}

void ZVGraphics::TakeScreenshot(ZVScreenCaptureRequest* request)
{
    if (request == nullptr) return;
    if (gRegistrySettings.mAllowScreenshots) {
        TMTime date{};
        if (sTimeOfDay != nullptr) sTimeOfDay(date);
        // A post-game picture is a JPEG whatever the setting says.
        const bool jpeg = gRegistrySettings.mTakeJPGScreenshots || request->mPostGame != 0;
        FSFileSpec file;
        if (sScreenshotFolder.GetLength() != 0) FSGetVolumeAndDirectory(sScreenshotFolder, file);
        // Starts at 2 to enter the loop. Create's result 2 moves on to the next number; 0 means
        // the file now exists and holds the name, and any other result gives up.
        long created = 2;
        for (uint32_t n = 0; created == 2 && n < kMaximumScreenshotNumber; ++n) {
            file.SetFile(ScreenshotName(date, n, request->mPostGame != 0, jpeg));
            created = file.Create();
        }
        bool keep = false;
        // A picture is taken just for size -1; a request with another size falls through to the
        // deletion below and leaves no file.
        if (created == 0 && request->mSize == -1 && mRasterizer != nullptr) {
            mRasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, mScreenIndex);
            mTakingScreenshot = 1;
            // Draws a fresh frame for the picture directly on this thread, without going through
            // the message queue, and the rasterizer is read right after it.
            RenderFrame(false, false);
            keep = mRasterizer->TakeScreenshot(file, jpeg ? 2 : 1, mScreenIndex) == 0;
            mTakingScreenshot = 0;
        }
        // A reserved name that got no picture leaves nothing behind.
        if (created == 0 && !keep) file.Delete();
    }
    // Signalled also when screenshots are switched off or the picture failed, since the requester
    // may be waiting on it.
    if (request->mCaptureComplete != nullptr) request->mCaptureComplete->Set();
}

// ------------------------------------------------------------ the layers

void ZVGraphics::Install(bool withInterface)
{
    // The old layers are removed first, so installing twice does not add a layer twice. The array
    // gives the order in which layers are added, with the interface last; empty places are
    // skipped.
    PostRemoveAllRenderObjects();
    ZVRenderObject* const order[] = {gGameRenderObjects.mTerrain,  gGameRenderObjects.mGroundShadows,
                                     gGameRenderObjects.mUnits,    gGameRenderObjects.mVolumetricShadows,
                                     gGameRenderObjects.mWater,    gGameRenderObjects.mEffects,
                                     withInterface ? gGameRenderObjects.mUserInterface : nullptr};
    for (ZVRenderObject* o : order)
        if (o != nullptr) PostAddRenderObject(o);
}

void ZVGraphics::InstallGameRenderObjects() { Install(true); }
void ZVGraphics::InstallGameRenderObjectsWithoutInterface() { Install(false); }

void ZVCreateRenderObjects(UIManager* manager)
{
    ZVGameRenderObjects& o = gGameRenderObjects;
    // Fills just the empty places, so a second call keeps the layers there are, including an
    // interface layer made with an earlier manager. Ground shadows and effects are not created
    // here, but ZVFreeRenderObjects deletes whatever stands in their places.
    if (o.mTerrain == nullptr) o.mTerrain = new ZVROTerrain();
    if (o.mUnits == nullptr) o.mUnits = new ZVROUnits();
    if (o.mVolumetricShadows == nullptr) o.mVolumetricShadows = new ZVROVolumetricShadows();
    if (o.mWater == nullptr) o.mWater = new ZVROWater();
    if (o.mUserInterface == nullptr) o.mUserInterface = new ZVROUserInterface(manager);
}

void ZVFreeRenderObjects()
{
    ZVGameRenderObjects& o = gGameRenderObjects;
    // Holds the addresses of the fields so that the loop can null them after deleting; a later
    // ZVCreateRenderObjects then makes new layers.
    ZVRenderObject** all[] = {&o.mTerrain, &o.mGroundShadows, &o.mUnits,        &o.mVolumetricShadows,
                              &o.mWater,   &o.mEffects,       &o.mUserInterface};
    for (ZVRenderObject** p : all) {
        delete *p;
        *p = nullptr;
    }
}

ZVGraphics* ZVStartGraphicsThread(GERasterizer* rasterizer, unsigned long screen, UIManager* manager)
{
    ZVCreateRenderObjects(manager);
    // A second call returns the running thread and does not look at the rasterizer or screen it
    // was given.
    if (gGraphicsThread == nullptr) {
        gGraphicsThread = new ZVGraphics(rasterizer, screen, manager);
        gGraphics = gGraphicsThread;
    }
    return gGraphicsThread;
}

void ZVShutdownGraphicsThread()
{
    if (ZVGraphics* g = gGraphicsThread) {
        // The layers go first: a layer still installed would draw the world
        // once more after its render data were released (and load the unit
        // media again, which nothing would release).
        g->PostRemoveAllRenderObjects();
        g->PostReleaseWorldRendering();
        // Waits until the thread has answered, so the release posted before it is handled while
        // the thread still runs. No frame is waited for.
        g->SynchronizeWithGraphicsThread(false);
        g->StopThread();
        // gGraphics may have been pointed at another object since the start, and then it is left
        // alone.
        if (gGraphics == g) gGraphics = nullptr;
        gGraphicsThread = nullptr;
        delete g;
    }
    ZVReleaseEnvironments();
    // The layers are deleted after the thread object is gone, when it can no longer draw them.
    ZVFreeRenderObjects();
}
