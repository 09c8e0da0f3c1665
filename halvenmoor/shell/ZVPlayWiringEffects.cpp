#include "halvenmoor/shell/ZVPlayWiringEffects.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESMInstanceNode.h"
#include "corvane/sound/SESample.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectDrawing.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/effects/ZVAmbientSoundManager.h"
#include "halvenmoor/effects/ZVEffectInstance.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/effects/ZVMusicManager.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/render/ZVTerrainEffectManager.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/uishell/ZVUIB3DFXManager.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVLoopingSound.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIB3DSceneDrawer.h"
#include "halvenmoor/uishell/ZVUIB3DScenePainter.h"
#include "halvenmoor/uishell/ZVUIEffectInstance.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/uishell/ZVUIPicking.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"

namespace {

// The sound objects the zones and calamities sound at a map position: each
// loaded at its first use and kept until the game leaves the screen.
std::mutex gKeptSoundsLock;
std::vector<size_t> gKeptSounds;

void PlayCalamitySoundAt(int32_t entry, const GE3DPoint& at)
{
    ZVSoundObjectMedia* media = entry >= 0 ? ZVSoundObjectMedia::Get(size_t(entry)) : nullptr;
    if (media == nullptr) return;
    float volume = 0.0f, pan = 0.0f, distance = 0.0f;
    ZVSoundObjectMedia::GetPositionalParameters(at, 4.0f, volume, pan, distance);
    if (!(volume > 0.0f)) return;
    SESMInstanceNode* node = media->Play(volume, pan);
    if (node == nullptr) {
        {
            std::lock_guard<std::mutex> lock(gKeptSoundsLock);
            // Kept already: the engine plays nothing of it.
            if (std::find(gKeptSounds.begin(), gKeptSounds.end(), size_t(entry)) != gKeptSounds.end()) return;
            if (media->Load() != 0) return;
            gKeptSounds.push_back(size_t(entry));
        }
        node = media->Play(volume, pan);
    }
    if (node == nullptr) return;
    node->Dereference();
}

// A sound object's media, loaded for the game at its first use.
ZVSoundObjectMedia* KeptSoundMedia(int32_t entry)
{
    ZVSoundObjectMedia* media = entry >= 0 ? ZVSoundObjectMedia::Get(size_t(entry)) : nullptr;
    if (media == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(gKeptSoundsLock);
    if (std::find(gKeptSounds.begin(), gKeptSounds.end(), size_t(entry)) == gKeptSounds.end()) {
        if (media->Load() != 0) return nullptr;
        gKeptSounds.push_back(size_t(entry));
    }
    return media;
}

// The sounds the running calamities hold, by the handles handed to them.
std::mutex gHeldSoundsLock;
std::map<uint32_t, SESMInstanceNode*> gHeldSounds;
uint32_t gNextHeldSound = 1;

uint32_t StartCalamitySound(int32_t entry, const GE3DPoint* at, uint32_t heardBy)
{
    // A sound for some players is heard on their machines only.
    const uint32_t local = gWorld.mLocalPlayer;
    if (heardBy != 0 && (local >= 32 || (heardBy & (1u << local)) == 0)) return 0;
    ZVSoundObjectMedia* media = KeptSoundMedia(entry);
    if (media == nullptr) return 0;
    SESMInstanceNode* node = at != nullptr ? media->PlayAt(*at) : media->Play(1.0f, 0.0f);
    if (node == nullptr) return 0;
    std::lock_guard<std::mutex> lock(gHeldSoundsLock);
    uint32_t handle = gNextHeldSound++;
    if (handle == 0) handle = gNextHeldSound++;
    gHeldSounds[handle] = node;
    return handle;
}

void PlaceCalamitySound(uint32_t handle, int32_t entry, const GE3DPoint& at, float volume, float rangeFactor)
{
    SESoundManager* engine = gSoundManager;
    const ZVSoundObjectMedia* media = entry >= 0 ? ZVSoundObjectMedia::Get(size_t(entry)) : nullptr;
    if (engine == nullptr || media == nullptr) return;
    float heard = 0.0f, pan = 0.0f, distance = 0.0f;
    ZVSoundObjectMedia::GetPositionalParameters(at, rangeFactor, heard, pan, distance);
    if (volume != -1.0f) heard = std::clamp(volume, 0.0f, 1.0f);
    std::lock_guard<std::mutex> lock(gHeldSoundsLock);
    const auto found = gHeldSounds.find(handle);
    if (found != gHeldSounds.end()) engine->SetSoundParameters(found->second, heard * media->GetVolume(), pan, 1.0f, false);
}

// A looping sound stops at once; a one-shot plays to its end.
void StopHeldSound(SESMInstanceNode* node)
{
    if (SESoundManager* engine = gSoundManager) engine->Stop(node, !engine->GetIsLooping(node));
    node->Dereference();
}

void StopCalamitySound(uint32_t handle)
{
    SESMInstanceNode* node = nullptr;
    {
        std::lock_guard<std::mutex> lock(gHeldSoundsLock);
        const auto found = gHeldSounds.find(handle);
        if (found == gHeldSounds.end()) return;
        node = found->second;
        gHeldSounds.erase(found);
    }
    StopHeldSound(node);
}

void StopAllCalamitySounds()
{
    std::map<uint32_t, SESMInstanceNode*> held;
    {
        std::lock_guard<std::mutex> lock(gHeldSoundsLock);
        held.swap(gHeldSounds);
    }
    for (auto& [handle, node] : held) StopHeldSound(node);
}

// A row of the effect names at a point, following a unit when one is named.
int32_t StartCalamityEffect(int32_t row, const GE3DPoint& at, float scale, uint32_t followUnit)
{
    const std::vector<std::string> names = ZVDNewGfxEffects::GetNames();
    if (row < 0 || size_t(row) >= names.size() || names[size_t(row)].empty()) return -1;
    ZVEffectAttachment units;
    units.mPrimaryUnitID = followUnit;
    const uint32_t id = ZVStartWorldEffect(UWideString(names[size_t(row)].c_str()), at, scale, 1.0f, units);
    return id == ZVFXManager::kNoEffectID || id > uint32_t(INT32_MAX) ? -1 : int32_t(id);
}

// An effect of a class's look (the volcano's smoke, eruption and closing)
// at a point: the named effect class, at the scale given, belonging to no
// unit. The screen's effect manager takes no option value: the entry's is
// not used here.
void ShowCalamityModelEffect(const ZVModelDataEntry& entry, const GE3DPoint& at, float scale, uint32_t)
{
    if (entry.mEffect.empty()) return;
    ZVStartWorldEffect(UWideString(entry.mEffect.c_str()), at, scale, 1.0f, ZVEffectAttachment{});
}

void EndCalamityEffect(int32_t id, bool immediately)
{
    ZVFXManager* fx = gWorld.GetFXManager();
    if (fx == nullptr || id < 0) return;
    if (immediately)
        fx->RemoveEffectInstance(uint32_t(id));
    else
        fx->RemoveEffectInstanceByID(uint32_t(id));
}

void ReleaseKeptCalamitySounds()
{
    std::lock_guard<std::mutex> lock(gKeptSoundsLock);
    for (size_t entry : gKeptSounds)
        if (ZVSoundObjectMedia* media = ZVSoundObjectMedia::Get(entry)) media->Unload();
    gKeptSounds.clear();
}

} // namespace

namespace {

// The units' effects (below): an effect of the world goes; the standing
// effects noted by unit are forgotten.
void RemoveEffect(uint32_t id);
bool WorldEffectExists(int32_t id);
void ForgetStandingEffects();
void StopStandingEffects(ZVUnit& unit, const std::vector<uint32_t>& kinds);
void StartStandingEffects(ZVUnit& unit);
// The units' looping sounds (below): in view, and played again after a load.
bool UnitInView(const ZVComplexUnit& unit);
void RestartLoopingSound(ZVComplexUnit& unit, RTSSound& sound);

// ---- ambient sound through the sound table and the sound engine -------------

class EngineAmbientPlayer : public ZVAmbientSoundPlayer {
public:
    ~EngineAmbientPlayer() override { ReleaseAll(); }

    bool Acquire(uint32_t soundIndex, bool& looped) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        Entry& e = mSounds[soundIndex];
        if (e.mUses == 0) {
            ZVSoundObjectEntry entry;
            RTSSoundManager* cache = gSoundClassManager;
            if (cache == nullptr || !ZVSoundObject::GetSoundObject(soundIndex, entry) || entry.mDefinition.empty()) {
                mSounds.erase(soundIndex);
                return false;
            }
            RTSSound* sound = cache->GetSound(UWideString(entry.mDefinition.c_str()));
            if (sound == nullptr || sound->LoadSample(gSoundManager) != 0) {
                if (sound != nullptr) {
                    sound->UnloadSample(gSoundManager);
                    sound->Release();
                }
                mSounds.erase(soundIndex);
                return false;
            }
            e.mSound = sound;
        }
        ++e.mUses;
        looped = e.mSound->mLooping != 0;
        return true;
    }
    void Release(uint32_t soundIndex) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        auto it = mSounds.find(soundIndex);
        if (it == mSounds.end() || --it->second.mUses > 0) return;
        Drop(it->second);
        mSounds.erase(it);
    }
    void PlayOnce(uint32_t soundIndex, float volume, float pan, float pitch) override
    {
        Start(soundIndex, false, volume, pan, pitch);
    }
    uint32_t Start(uint32_t soundIndex, bool looped, float volume, float pan, float pitch) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        auto it = mSounds.find(soundIndex);
        SESoundManager* engine = gSoundManager;
        if (it == mSounds.end() || engine == nullptr) return 0;
        SESoundDescription d(it->second.mSound->GetSampleID());
        d.mVolume = volume * it->second.mSound->mVolume;
        d.mPan = pan;
        d.mPitch = pitch;
        d.mLooping = looped;
        const uint32_t id = engine->Play(d);
        if (id == kseNone) return 0;
        ++mStarted;
        // Instance 0 means "nothing plays": the engine's ids are moved by one.
        return id + 1;
    }
    void SetParameters(uint32_t instance, float volume, float pan, float pitch) override
    {
        if (instance != 0 && gSoundManager != nullptr)
            gSoundManager->SetSoundParameters(instance - 1, volume, pan, pitch, false);
    }
    void Stop(uint32_t instance) override
    {
        if (instance != 0 && gSoundManager != nullptr) gSoundManager->Stop(instance - 1, false);
    }
    void ReleaseAll()
    {
        std::lock_guard<std::mutex> lock(mLock);
        for (auto& [index, entry] : mSounds) Drop(entry);
        mSounds.clear();
    }
    uint32_t GetStarted() const { return mStarted; }

private:
    struct Entry {
        RTSSound* mSound = nullptr;
        uint32_t mUses = 0;
    };
    static void Drop(Entry& e)
    {
        if (e.mSound == nullptr) return;
        e.mSound->UnloadSample(gSoundManager);
        e.mSound->Release();
        e.mSound = nullptr;
    }

    std::mutex mLock;
    std::map<uint32_t, Entry> mSounds;
    std::atomic<uint32_t> mStarted{0};
};

// ---- the menu scenes' drawer, following the display plug-in -----------------

// The scenes draw through a rasterizer drawer made for the current display
// plug-in; a change of plug-in makes a new one before the next frame.
class CurrentSceneDrawer : public ZVUIB3DSceneDrawer {
public:
    void DrawBlack(ZVUIB3DScene& scene) override
    {
        if (ZVUIB3DSceneDrawer* d = Current()) d->DrawBlack(scene);
    }
    void BeginFrame(ZVUIB3DScene& scene) override
    {
        mFrame = Current();
        if (mFrame != nullptr) mFrame->BeginFrame(scene);
    }
    void ApplyLighting(const ZVUIB3DLighting& lighting) override
    {
        if (mFrame != nullptr) mFrame->ApplyLighting(lighting);
    }
    void DrawModel(ZVUIB3DScene& scene, const ZVUIB3DModel& model) override
    {
        if (mFrame != nullptr) mFrame->DrawModel(scene, model);
    }
    void QueueShadow(ZVUIB3DScene& scene, const ZVUIB3DModel& model, const ZVUIB3DShadow& shadow) override
    {
        if (mFrame != nullptr) mFrame->QueueShadow(scene, model, shadow);
    }
    void DrawShadows(const GEColor& color, float intensity) override
    {
        if (mFrame != nullptr) mFrame->DrawShadows(color, intensity);
    }
    bool BeginReflections() override { return mFrame != nullptr && mFrame->BeginReflections(); }
    void DrawReflection(ZVUIB3DScene& scene, const ZVUIB3DModel& model) override
    {
        if (mFrame != nullptr) mFrame->DrawReflection(scene, model);
    }
    void EndReflections(ZVUIB3DScene& scene) override
    {
        if (mFrame != nullptr) mFrame->EndReflections(scene);
    }
    void DrawEffects(ZVUIB3DScene& scene, uint32_t elapsed) override
    {
        if (mFrame != nullptr) mFrame->DrawEffects(scene, elapsed);
    }
    void EndFrame(ZVUIB3DScene& scene) override
    {
        if (mFrame != nullptr) mFrame->EndFrame(scene);
        mFrame = nullptr;
    }

    void Remove()
    {
        std::lock_guard<std::mutex> lock(mLock);
        ZVInstallSceneDrawer(nullptr, 0);
        mRasterizer = nullptr;
        mFrame = nullptr;
    }

private:
    ZVUIB3DSceneDrawer* Current()
    {
        std::lock_guard<std::mutex> lock(mLock);
        GERasterizer* r = gRasterizer;
        if (r == nullptr) return nullptr;
        const unsigned long screen = gGraphicsThread != nullptr ? gGraphicsThread->GetScreenIndex() : 0;
        if (r != mRasterizer || screen != mScreen) {
            ZVInstallSceneDrawer(r, screen);
            if (ZVUIB3DRasterizerDrawer* d = ZVGetInstalledSceneDrawer()) d->SetModelPainter(ZVMakeSceneModelPainter());
            // The scenes keep asking this drawer.
            ZVSetSceneDrawer(this);
            mRasterizer = r;
            mScreen = screen;
        }
        return ZVGetInstalledSceneDrawer();
    }

    std::mutex mLock;
    GERasterizer* mRasterizer = nullptr;
    unsigned long mScreen = 0;
    ZVUIB3DSceneDrawer* mFrame = nullptr;
};

// ---- the program's pieces ---------------------------------------------------

struct Installed {
    std::unique_ptr<EngineAmbientPlayer> mAmbientPlayer;
    std::unique_ptr<ZVEngineConductor> mConductor;
    std::unique_ptr<CurrentSceneDrawer> mSceneDrawer;
    std::function<void()> mCollectEffects;
    // Classes started through ZVStartWorldEffect: one reference and one
    // media use each, given back when the play wiring goes.
    std::mutex mStartedLock;
    std::vector<RTSEffect*> mStarted;
    // Sound classes of the units' impact sounds: one reference and their
    // sample each, given back when the play wiring goes.
    std::vector<RTSSound*> mStartedSounds;
    bool mMadeEffectClasses = false;
    bool mMadeSoundClasses = false;
    bool mMadeMusic = false;
    bool mMadeAmbient = false;
};

Installed& Pieces()
{
    static Installed installed;
    return installed;
}

// What the world's effect layers draw with, kept from the copy step.
std::mutex gViewLock;
GETransformation gWorldView;
std::atomic<uint32_t> gWorldEffectsInFrame{0};
std::atomic<uint32_t> gWorldEffectDraws{0};

// The tiles in view of the last frame.
struct Area {
    int32_t mX0 = 0, mY0 = 0, mX1 = 0, mY1 = 0;
    bool mValid = false;
};
Area gArea;
// Tiles either side of the camera's ground point while the terrain has not
// computed the frame's visible region.
constexpr float kCameraAreaRadius = 24.0f;

// Where the frame camera's view meets the ground (the camera looks along
// its own y axis); false when it looks up or along it.
bool CameraGroundPoint(const GETransformation& camera, float& x, float& y)
{
    GEVector direction;
    camera.Apply(GEVector(0.0f, 1.0f, 0.0f), direction);
    const GE3DPoint eye = camera.GetPosition();
    const float dz = direction.GetZ();
    if (!(dz < -0.01f) || !std::isfinite(eye.GetZ())) return false;
    const float t = -eye.GetZ() / dz;
    x = eye.GetX() + t * direction.GetX();
    y = eye.GetY() + t * direction.GetY();
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= 1.0e6f && std::fabs(y) <= 1.0e6f;
}

// The tiles around where the frame camera's view meets the ground.
Area AreaAroundCamera(const GETransformation& camera)
{
    float x = 0.0f, y = 0.0f;
    if (!CameraGroundPoint(camera, x, y)) return Area();
    Area a;
    a.mX0 = static_cast<int32_t>(std::floor(x - kCameraAreaRadius));
    a.mY0 = static_cast<int32_t>(std::floor(y - kCameraAreaRadius));
    a.mX1 = static_cast<int32_t>(std::ceil(x + kCameraAreaRadius));
    a.mY1 = static_cast<int32_t>(std::ceil(y + kCameraAreaRadius));
    a.mValid = true;
    return a;
}

// The view the local player sees and hears the world from: the frame's
// camera, copied in the copy step under the world's read lock (the
// simulation's sounds and effects ask it under the world's lock too).
GEViewport gLocalViewport;

// The listener stands where the middle of the screen meets the ground (or
// under the camera when it looks at the sky), its right the camera's right.
void PlaceListener(const GETransformation& camera)
{
    const GE3DPoint eye = camera.GetPosition();
    float x = eye.GetX(), y = eye.GetY();
    if (!CameraGroundPoint(camera, x, y) && !(std::isfinite(x) && std::isfinite(y))) {
        ZVSoundObjectMedia::ClearListener();
        return;
    }
    GEVector right;
    camera.Apply(GEVector(1.0f, 0.0f, 0.0f), right);
    ZVSoundObjectMedia::SetListener(GE3DPoint(x, y, 0.0f), GE3DPoint(right.GetX(), right.GetY(), 0.0f));
    ZVLocalSoundView& view = ZVGetLocalSoundView();
    gLocalViewport = gFrameViewport;
    view.mViewport = &gLocalViewport;
    view.mListener = GE3DPoint(x, y, 0.0f);
}

// The map point under the mouse pointer in the world view (the cursor
// effects follow it); false without a map or a pointer on the terrain.
bool CursorMapPoint(GE3DPoint& out)
{
    GERasterizer* rasterizer = gRasterizer;
    if (rasterizer == nullptr) return false;
    RTSTile* tile = nullptr;
    GE3DPoint at;
    if (!ZVUIPickUnitOrGroundPoint(rasterizer->GetMouseScreenLocation(), tile, at, true)) return false;
    out = at;
    return true;
}

// Whether the local player sees a tile now: every tile while the map is
// revealed; none off the map.
bool TileSeenByLocalPlayer(int32_t x, int32_t y)
{
    if (ZVGetStoredRevealState() != 0 || gWorld.mGameOptions.mRevealMap) return true;
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || x < 0 || y < 0) return false;
    const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
    return tile != nullptr && tile->GetVisibilityCount(gWorld.mLocalPlayer) >= 2;
}

bool StealthedFromLocalPlayer(const ZVUnit& unit)
{
    const ZVComplexUnit* full = unit.GetComplexUnit();
    return full != nullptr && ZVUUIsUnitStealthedFrom(*full, gWorld.GetPlayer(gWorld.mLocalPlayer));
}

const auto gProgramStart = std::chrono::steady_clock::now();

uint32_t Milliseconds()
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gProgramStart).count());
}

// Copy step, world read lock held: the visible area from the frame's view,
// the batches of the world's effects and the ambient sound's scene.
void CollectWorldEffects()
{
    ZVGraphics* graphics = gGraphicsThread;
    GEMeshInterface* mesh = graphics != nullptr ? graphics->GetCurrentMeshInterface() : nullptr;
    ZVFXManager* fx = gWorld.GetFXManager();
    if (fx != nullptr) {
        const GETMVisibleRegion* region = mesh != nullptr ? &mesh->GetVisibleRegion(2) : nullptr;
        Area area;
        if (region != nullptr && !region->mRows.empty()) {
            area = {region->mMinX, region->mMinY, region->mMaxX, region->mMaxY, true};
        } else {
            area = AreaAroundCamera(gFrameViewport.GetCamera());
        }
        if (area.mValid)
            fx->SetVisibleArea(area.mX0, area.mY0, area.mX1, area.mY1);
        else
            fx->ClearVisibleArea();
        {
            std::lock_guard<std::mutex> lock(gViewLock);
            gArea = area;
        }
        if (auto* map = dynamic_cast<ZVMap*>(gWorld.GetMap())) {
            const float across = static_cast<float>(std::max(map->GetSizeX(), map->GetSizeY()));
            RTSEffectSetMapDiagonal((across - 2.0f) * 1.41421356f);
        }
        // Depth sorting follows the measured frame rate.
        GERasterizer* rasterizer = gRasterizer;
        const unsigned long screen = graphics != nullptr ? graphics->GetScreenIndex() : 0;
        const float fps = rasterizer != nullptr ? rasterizer->GetFramesPerSecond(screen) : 0.0f;
        if (fps > 0.0f) fx->RunSortingGovernor(Milliseconds(), fps, gFrameViewport.GetCamera().GetPosition(), false);
        fx->ApplyFrameRateLimit(fps);
        PlaceListener(gFrameViewport.GetCamera());
        fx->BuildDrawSets();
        gWorldEffectsInFrame = fx->GetDrawnCount();
        std::lock_guard<std::mutex> lock(gViewLock);
        gWorldView = gFrameViewport.GetCamera();
    }
    if (ZVAmbientSoundManager* ambient = gAmbientSoundManager; ambient != nullptr && mesh != nullptr) {
        ZVAmbientSoundManager::Scene scene;
        scene.mVisibleTiles = static_cast<uint32_t>(mesh->GetVisibleTileCount());
        scene.mWaterShare = mesh->GetVisibleWaterTilePercentage() / 100.0f;
        scene.mNow = graphics->GetFrameStartTime();
        ambient->SetScene(scene);
    }
}

// The world's effects are collected once a frame: by the terrain layer's
// per-frame effects update (the first layer), or else by the effects layer.
uint32_t gCollectedFrameTime = 0;
bool gCollectedOnce = false;

void CollectWorldEffectsOncePerFrame()
{
    ZVGraphics* graphics = gGraphicsThread;
    const uint32_t now = graphics != nullptr ? graphics->GetFrameStartTime() : 0;
    if (gCollectedOnce && now == gCollectedFrameTime && graphics != nullptr) return;
    gCollectedOnce = true;
    gCollectedFrameTime = now;
    CollectWorldEffects();
}

// One layer of the world's effects with a camera of the caller's (the
// terrain's layer 0 with the world camera, the minimap's layer with its own).
void DrawWorldEffectLayerWithCamera(uint32_t layer, GERasterizer& rasterizer, const GETransformation& camera,
                                    unsigned long screen)
{
    ZVFXManager* fx = gWorld.GetFXManager();
    if (fx == nullptr) return;
    RTSEffectRasterizerDrawer drawer(rasterizer, screen);
    drawer.SetView(camera);
    // The interface's layer keeps its own lighting.
    if (layer != 5) drawer.SetEnvironment(ZVGetUnitLayerServices().mEnvironment);
    fx->DrawLayer(layer, drawer);
    gWorldEffectDraws += drawer.GetQuadsDrawn() + drawer.GetModelsDrawn();
}

void DrawWorldEffectLayer(uint32_t layer, GERasterizer& rasterizer, unsigned long screen)
{
    ZVFXManager* fx = gWorld.GetFXManager();
    if (fx == nullptr) return;
    RTSEffectRasterizerDrawer drawer(rasterizer, screen);
    {
        std::lock_guard<std::mutex> lock(gViewLock);
        drawer.SetView(gWorldView);
    }
    drawer.SetEnvironment(ZVGetUnitLayerServices().mEnvironment);
    fx->DrawLayer(layer, drawer);
    gWorldEffectDraws += drawer.GetQuadsDrawn() + drawer.GetModelsDrawn();
}

void MakeCaches()
{
    Installed& p = Pieces();
    if (gEffectClassManager == nullptr && gDataPath != nullptr) {
        new RTSEffectManager(gDataPath);
        p.mMadeEffectClasses = true;
    }
    if (gSoundClassManager == nullptr && gDataPath != nullptr) {
        new RTSSoundManager(gDataPath);
        p.mMadeSoundClasses = true;
    }
}

// The sound and music tables' media, from the loaded tables.
void LoadMediaTables()
{
    if (ZVSoundObjectMedia::GetCount() == 0) ZVSoundObjectMedia::LoadTable();
    if (ZVMusicObjectMedia::GetCount() == 0) ZVMusicObjectMedia::LoadTable();
}

// Keeps the epoch music hook, which runs on the simulation thread, from
// meeting a music manager that is being deleted.
std::mutex gEpochMusicLock;

// A human player's advance empties the play list and has the music choose
// again, now for the local player's new level and stage.
void OnEpochMusic(uint32_t /*player*/)
{
    if (!gRegistrySettings.mMusicEnabled) return;
    ZVUpdateMusicProgress();
    ZVMusicObjectMedia::ClearPlayList();
    std::lock_guard<std::mutex> lock(gEpochMusicLock);
    if (gMusicManager != nullptr) gMusicManager->SwitchScore(ZVMusicServices::kNone);
}

void StartMusic(ZVUserInterface& ui)
{
    Installed& p = Pieces();
    if (gMusicManager != nullptr) return;
    SEMixer* mixer = SEMixer::GetActiveMixer();
    if (mixer != nullptr) {
        p.mConductor = std::make_unique<ZVEngineConductor>(mixer->GetConductor());
        ZVMusicServices services = ZVMusicServices::Game();
        ZVUserInterface* interface = &ui;
        services.mGameOn = [interface] { return interface->mGameRunning.load(); };
        services.mGameClock = Milliseconds;
        gMusicManager = new ZVMusicManager(p.mConductor.get(), std::move(services), Milliseconds() | 1u);
    } else {
        // Without a mixer the manager only keeps what is asked of it.
        gMusicManager = new ZVMusicManager();
    }
    p.mMadeMusic = true;
    gPlayerServices.mEpochMusic = OnEpochMusic;
    gMusicManager->Start();
    // The options screen's music volume and music on or off act at once.
    ZVOptionsServices& options = ZVGetOptionsServices();
    options.musicVolume = [] {
        ZVEngineConductor* conductor = Pieces().mConductor.get();
        return conductor != nullptr ? conductor->GetVolume() : gRegistrySettings.mMusicVolume;
    };
    options.setMusicVolume = [](float volume) {
        if (ZVEngineConductor* conductor = Pieces().mConductor.get()) conductor->SetVolume(volume, 0);
    };
    options.setMusicOn = [](bool on) {
        if (gMusicManager == nullptr) return;
        if (on)
            gMusicManager->Start();
        else
            gMusicManager->Stop();
    };
}

void StartAmbientSound()
{
    Installed& p = Pieces();
    if (gAmbientSoundManager != nullptr) return;
    p.mAmbientPlayer = std::make_unique<EngineAmbientPlayer>();
    gAmbientSoundManager = new ZVAmbientSoundManager(p.mAmbientPlayer.get());
    gAmbientSoundManager->Load(Milliseconds() | 1u);
    p.mMadeAmbient = true;
    ZVGetRenderListServices().mAmbient = gAmbientSoundManager;
}

// After the forms are gone (their scenes give their effect classes back)
// and before the display and the sound engine end.
void ReleaseEffectClassesAndScenes(bool)
{
    Installed& p = Pieces();
    if (p.mSceneDrawer) {
        if (ZVGetSceneDrawer() == p.mSceneDrawer.get()) ZVSetSceneDrawer(nullptr);
        p.mSceneDrawer->Remove();
        p.mSceneDrawer.reset();
    }
    ZVUIB3DFXManager::RemoveAll();
    ZVUIEffectInstance::sModelNodePoint = nullptr;
    ZVFXManager::sMakeInterfaceInstance = nullptr;
    ZVUIPlaneModels::SetPainter(nullptr);
    ZVReleaseSceneModelPainter();
    RTSEffectReleaseSharedBuffers();
    if (p.mMadeEffectClasses && gEffectClassManager != nullptr) {
        gEffectClassManager->RemoveAllEffects();
        delete gEffectClassManager;
    }
    p.mMadeEffectClasses = false;
    if (p.mMadeSoundClasses && gSoundClassManager != nullptr) {
        gSoundClassManager->RemoveAllSounds();
        delete gSoundClassManager;
    }
    p.mMadeSoundClasses = false;
}

// A point heard from the listener: the volume scaled, the pan, the plain
// pitch.
void ProjectForLocalView(const GE3DPoint& point, float baseVolume, float& volume, float& pan, float& pitch)
{
    float heard = 0.0f, distance = 0.0f;
    ZVSoundObjectMedia::GetPositionalParameters(point, 4.0f, heard, pan, distance);
    volume = baseVolume * heard;
    pitch = 1.0f;
}

} // namespace

void ZVInstallEffectClassesAndScenes()
{
    Installed& p = Pieces();
    if (p.mSceneDrawer) return;
    MakeCaches();
    ZVOpenSceneModelPainter();
    // The animated buttons and backgrounds draw their models with it too.
    ZVUIPlaneModels::SetPainter(ZVPaintUIPlaneModel);
    // An effect on a scene model sits at its node as the model is drawn.
    ZVUIEffectInstance::sModelNodePoint = ZVSceneModelNodePoint;
    // The effect manager makes the screens' own instances for them.
    ZVFXManager::sMakeInterfaceInstance = &ZVUIEffectInstance::MakeInterfaceInstance;
    ZVInstallSceneServices();
    p.mSceneDrawer = std::make_unique<CurrentSceneDrawer>();
    ZVSetSceneDrawer(p.mSceneDrawer.get());
    URegisterShutdown(ReleaseEffectClassesAndScenes);
}

void ZVInstallLocalSoundSight()
{
    ZVGetLocalSoundView().mTileVisible = [](long x, long y) {
        return x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX &&
               TileSeenByLocalPlayer(int32_t(x), int32_t(y));
    };
}

void ZVRemoveLocalSoundSight()
{
    ZVLocalSoundView& view = ZVGetLocalSoundView();
    view.mTileVisible = nullptr;
    view.mViewport = nullptr;
}

void ZVInstallEffectsAndSound(ZVUserInterface& ui)
{
    Installed& p = Pieces();
    ZVInstallEffectClassesAndScenes();
    LoadMediaTables();
    StartMusic(ui);
    StartAmbientSound();

    // The game's effect layers.
    ZVUnitLayerServices& layers = ZVGetUnitLayerServices();
    p.mCollectEffects = layers.mCollectEffects;
    layers.mCollectEffects = [] {
        if (Pieces().mCollectEffects) Pieces().mCollectEffects();
        CollectWorldEffectsOncePerFrame();
    };
    layers.mDrawEffectLayer = DrawWorldEffectLayer;
    ZVROTerrain::sUpdateEffects = CollectWorldEffectsOncePerFrame;
    ZVROUserInterface::sDrawEffects = DrawWorldEffectLayerWithCamera;
    ZVFXManager::sCursorMapPoint = CursorMapPoint;
    // Effects small in the frame's view thin out.
    ZVEffectInstance::sViewport = [] { return static_cast<const GEViewport*>(&gLocalViewport); };
    // Effects under the fog of war, or on stealthed units, are not drawn.
    ZVEffectInstance::sTileSeen = TileSeenByLocalPlayer;
    ZVEffectInstance::sStealthedFromLocalPlayer = StealthedFromLocalPlayer;
    ZVInstallLocalSoundSight();
    // The units' events show their effects; their effects go with them and
    // a new detail level makes the standing ones again.
    ZVGetCombatServices().mCreateEvent = ZVFXCreateUnitEvent;
    ZVGetUnitServices().mRemoveEffectInstance = RemoveEffect;
    // The ground effects under units (the terrain-effect manager's) keep
    // their entries while the world's effect lives and remove it with
    // them.
    ZVTerrainEffectManager::sFindEffectInstance = WorldEffectExists;
    ZVTerrainEffectManager::sRemoveEffectInstance = [](int32_t id) {
        if (id >= 0) RemoveEffect(uint32_t(id));
    };
    ZVFXManager::sRebuildUnitEffects = ZVFXRebuildStandingUnitEffects;
    // The forests' trees stop and make their standing effects here, where
    // they are noted, for this machine's detail level.
    ZVAIContinentManager::sStopStandingEffects = StopStandingEffects;
    ZVAIContinentManager::sStartStandingEffects = StartStandingEffects;
    // The units' looping sounds: started by their events, stopped by their
    // animations and statuses, placed as the listener hears them.
    ZVComplexUnit::sLoopingSoundEngine = gSoundManager;
    ZVComplexUnit::sRestartLoopingSound = RestartLoopingSound;
    ZVInstallUnitAnimationHooks();
    // Where the units' impact effects and sounds are made and heard.
    ZVUnitClass::sCreateEffectAt = ZVFXCreateEffectAt;
    ZVUnitClass::sPlaySoundAt = ZVFXPlaySoundAt;
    ZVUnitClass::sProjectForLocalView = ProjectForLocalView;
    // The holders' doors (boarding, leaving) sound where the holder stands.
    ZVUGLoadContainer::SetSoundPlayer([](ZVComplexUnit& holder, uint32_t sound) {
        const ZVSoundObjectMedia* media = ZVSoundObjectMedia::Get(sound);
        // The engine keeps the playing sound; the reference handed back is ours to drop.
        if (SESMInstanceNode* node = media != nullptr ? media->PlayAt(holder.GetPosition3D()) : nullptr)
            node->Dereference();
    });
    // The zones' and calamities' sounds at a map position.
    ZVGetCalamityServices().mPlaySoundAt = PlayCalamitySoundAt;
    // The running calamities' world effects and the sounds they hold.
    ZVCalamityServices& calamities = ZVGetCalamityServices();
    calamities.mStartEffect = StartCalamityEffect;
    calamities.mEndEffect = EndCalamityEffect;
    calamities.mStartSound = StartCalamitySound;
    calamities.mPlaceSound = PlaceCalamitySound;
    calamities.mStopSound = StopCalamitySound;
    calamities.mShowModelEffect = ShowCalamityModelEffect;

    // The ambient sound plays in the game only.
    ZVUILifecycleServices& life = ui.GetLifecycleServices();
    auto released = life.releaseWorldRendering;
    life.releaseWorldRendering = [released] {
        if (released) released();
        if (gAmbientSoundManager != nullptr) gAmbientSoundManager->StopAllSounds();
        std::lock_guard<std::mutex> lock(gViewLock);
        gWorldEffectsInFrame = 0;
        gArea = Area();
        // Out of the game nothing is heard from a map position.
        ZVSoundObjectMedia::ClearListener();
        ForgetStandingEffects();
    };
}

void ZVRemoveEffectsAndSound()
{
    Installed& p = Pieces();
    // Nothing draws now; the models go back while their manager exists.
    ZVReleaseSceneModelPainter();
    ZVUnitClass::sCreateEffectAt = nullptr;
    ZVUnitClass::sPlaySoundAt = nullptr;
    ZVUnitClass::sProjectForLocalView = nullptr;
    ZVUGLoadContainer::SetSoundPlayer(nullptr);
    ZVGetCalamityServices().mPlaySoundAt = nullptr;
    {
        ZVCalamityServices& calamities = ZVGetCalamityServices();
        calamities.mStartEffect = nullptr;
        calamities.mEndEffect = nullptr;
        calamities.mStartSound = nullptr;
        calamities.mPlaceSound = nullptr;
        calamities.mStopSound = nullptr;
        calamities.mShowModelEffect = nullptr;
    }
    StopAllCalamitySounds();
    ReleaseKeptCalamitySounds();
    // The units' looping sounds end with the engine they play on.
    {
        ZVRemoveUnitAnimationHooks();
        for (ZVComplexUnit* unit : ZVComplexUnit::GetLiveUnits()) unit->StopLoopingSound(false);
        ZVComplexUnit::sRestartLoopingSound = nullptr;
        ZVComplexUnit::sLoopingSoundEngine = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(p.mStartedLock);
        for (RTSSound* sound : p.mStartedSounds) {
            sound->UnloadSample(gSoundManager);
            sound->Release();
        }
        p.mStartedSounds.clear();
        for (RTSEffect* effect : p.mStarted) {
            effect->UnloadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager);
            effect->Release();
        }
        p.mStarted.clear();
    }
    ZVUnitLayerServices& layers = ZVGetUnitLayerServices();
    layers.mDrawEffectLayer = nullptr;
    ZVROTerrain::sUpdateEffects = nullptr;
    ZVROUserInterface::sDrawEffects = nullptr;
    ZVFXManager::sCursorMapPoint = nullptr;
    ZVEffectInstance::sViewport = nullptr;
    ZVEffectInstance::sTileSeen = nullptr;
    ZVEffectInstance::sStealthedFromLocalPlayer = nullptr;
    ZVRemoveLocalSoundSight();
    ZVGetCombatServices().mCreateEvent = nullptr;
    ZVGetUnitServices().mRemoveEffectInstance = nullptr;
    ZVTerrainEffectManager::sFindEffectInstance = nullptr;
    ZVTerrainEffectManager::sRemoveEffectInstance = nullptr;
    ZVFXManager::sRebuildUnitEffects = nullptr;
    ZVAIContinentManager::sStopStandingEffects = nullptr;
    ZVAIContinentManager::sStartStandingEffects = nullptr;
    ForgetStandingEffects();
    layers.mCollectEffects = p.mCollectEffects;
    p.mCollectEffects = nullptr;

    if (p.mMadeAmbient) {
        ZVGetRenderListServices().mAmbient = nullptr;
        gAmbientSoundManager->StopAllSounds();
        delete gAmbientSoundManager;
        gAmbientSoundManager = nullptr;
        p.mAmbientPlayer.reset();
        p.mMadeAmbient = false;
    }
    if (p.mMadeMusic) {
        gPlayerServices.mEpochMusic = nullptr;
        ZVOptionsServices& options = ZVGetOptionsServices();
        options.musicVolume = nullptr;
        options.setMusicVolume = nullptr;
        options.setMusicOn = nullptr;
        // Ends the music thread and waits for it.
        std::lock_guard<std::mutex> lock(gEpochMusicLock);
        delete gMusicManager;
        gMusicManager = nullptr;
        p.mConductor.reset();
        p.mMadeMusic = false;
    }
}

namespace {

// A class of the data with its media loaded, held by the play wiring until
// it goes (one reference and one media use each); null when there is none.
RTSEffect* StartedClass(const UWideString& name)
{
    RTSEffectManager* cache = gEffectClassManager;
    if (cache == nullptr || name.GetLength() == 0) return nullptr;
    RTSEffect* effect = cache->GetEffect(name);
    if (effect == nullptr) return nullptr;
    Installed& p = Pieces();
    std::lock_guard<std::mutex> lock(p.mStartedLock);
    if (std::find(p.mStarted.begin(), p.mStarted.end(), effect) == p.mStarted.end()) {
        effect->LoadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager, false);
        p.mStarted.push_back(effect);
    } else {
        effect->Release();
    }
    // The instances keep their own references on the class.
    return effect;
}

// A sound definition with its sample loaded, held the same way.
RTSSound* StartedSound(const UWideString& name)
{
    RTSSoundManager* cache = gSoundClassManager;
    if (cache == nullptr || name.GetLength() == 0) return nullptr;
    RTSSound* sound = cache->GetSound(name);
    if (sound == nullptr) return nullptr;
    Installed& p = Pieces();
    std::lock_guard<std::mutex> lock(p.mStartedLock);
    if (std::find(p.mStartedSounds.begin(), p.mStartedSounds.end(), sound) == p.mStartedSounds.end()) {
        sound->LoadSample(gSoundManager);
        p.mStartedSounds.push_back(sound);
    } else {
        sound->Release();
    }
    return sound;
}

const RTSUnitDescriptor::EffectAttachment* EffectAttachmentOf(const RTSUnitDescriptor& descriptor, uint32_t n)
{
    return n < descriptor.mEffectAttachments.size() ? &descriptor.mEffectAttachments[n] : nullptr;
}

} // namespace

uint32_t ZVStartWorldEffect(const UWideString& name, const GE3DPoint& at)
{
    return ZVStartWorldEffect(name, at, 1.0f, 1.0f, ZVEffectAttachment{});
}

uint32_t ZVStartWorldEffect(const UWideString& name, const GE3DPoint& at, float scale, float timeScale,
                            const ZVEffectAttachment& units)
{
    ZVFXManager* fx = gWorld.GetFXManager();
    if (fx == nullptr) return ZVFXManager::kNoEffectID;
    RTSEffect* effect = StartedClass(name);
    if (effect == nullptr) return ZVFXManager::kNoEffectID;
    return fx->CreateEffect(effect, at, scale, timeScale, units);
}

uint32_t ZVStartUnitEffect(const UWideString& name, float scale, float timeScale, const ZVEffectAttachment& units)
{
    ZVFXManager* fx = gWorld.GetFXManager();
    if (fx == nullptr) return ZVFXManager::kNoEffectID;
    RTSEffect* effect = StartedClass(name);
    if (effect == nullptr) return ZVFXManager::kNoEffectID;
    return fx->CreateEffectOnUnit(effect, scale, timeScale, units);
}

void ZVFXCreateEffectAt(const RTSUnitDescriptor& descriptor, uint32_t attachment, const GE3DPoint& point)
{
    const RTSUnitDescriptor::EffectAttachment* a = EffectAttachmentOf(descriptor, attachment);
    if (a == nullptr) return;
    ZVStartWorldEffect(a->mEffectName, point, a->mScale, 1.0f, ZVEffectAttachment{});
}

int32_t ZVFXCreateUnitEffect(const RTSUnitDescriptor& descriptor, uint32_t attachment, ZVUnit& unit, ZVUnit* other,
                             float size, float timeFactor, bool atOther)
{
    const RTSUnitDescriptor::EffectAttachment* a = EffectAttachmentOf(descriptor, attachment);
    if (a == nullptr) return -1;
    ZVEffectAttachment units;
    units.mPrimaryUnitID = atOther && other != nullptr ? other->GetID() : unit.GetID();
    if (other != nullptr) units.mSecondaryUnitID = atOther ? unit.GetID() : other->GetID();
    const float scale = a->mScale * (std::isfinite(size) && size > 0.0f ? size : 1.0f);
    const float time = std::isfinite(timeFactor) && timeFactor > 0.0f ? timeFactor : 1.0f;
    const uint32_t id = ZVStartUnitEffect(a->mEffectName, scale, time, units);
    return id == ZVFXManager::kNoEffectID || id > uint32_t(INT32_MAX) ? -1 : int32_t(id);
}

uint32_t ZVFXPlaySound(const UWideString& name)
{
    SESoundManager* engine = gSoundManager;
    RTSSound* sound = StartedSound(name);
    if (engine == nullptr || sound == nullptr) return kseNone;
    const uint32_t sample = sound->GetSampleID();
    if (sample == RTSSound::kNoSample) return kseNone;
    SESoundDescription description(sample);
    description.mVolume = sound->mVolume;
    // Event sounds are one-shots: they finish by themselves.
    description.mLooping = false;
    return engine->Play(description);
}

// Played once at a point, as loud and as far to the side as the listener
// hears it there.
void ZVFXPlaySoundAt(const RTSUnitDescriptor& descriptor, uint32_t attachment, const GE3DPoint& point)
{
    SESoundManager* engine = gSoundManager;
    if (engine == nullptr || attachment >= descriptor.mSoundAttachments.size()) return;
    float volume = 0.0f, pan = 0.0f, distance = 0.0f;
    ZVSoundObjectMedia::GetPositionalParameters(point, 4.0f, volume, pan, distance);
    if (!(volume > 0.0f)) return;
    RTSSound* sound = StartedSound(descriptor.mSoundAttachments[attachment].mSoundName);
    if (sound == nullptr) return;
    const uint32_t sample = sound->GetSampleID();
    if (sample == RTSSound::kNoSample) return;
    SESoundDescription description(sample);
    description.mVolume = sound->mVolume * volume;
    description.mPan = pan;
    description.mLooping = false;
    engine->Play(description);
}

namespace {

class FXEventEffectSink final : public ZVEventEffectSink {
public:
    int32_t CreateEffect(const RTSUnitDescriptor& descriptor, uint32_t attachment, ZVUnit& unit, ZVUnit* other,
                         float size, float timeFactor, bool atOther) override
    {
        return ZVFXCreateUnitEffect(descriptor, attachment, unit, other, size, timeFactor, atOther);
    }
    void PlaySound(const RTSUnitDescriptor& descriptor, uint32_t attachment, ZVUnit& unit, uint32_t event,
                   bool ownerOnly) override
    {
        // An owner-only sound is heard only by the unit's owner.
        if (ownerOnly && (unit.GetOwner() == nullptr || unit.GetOwner() != gWorld.GetPlayer(gWorld.mLocalPlayer)))
            return;
        ZVComplexUnit* full = unit.GetComplexUnit();
        if (full != nullptr && attachment < descriptor.mSoundAttachments.size()) {
            // A looping definition stays on the unit and plays on.
            RTSSound* sound = StartedSound(descriptor.mSoundAttachments[attachment].mSoundName);
            if (sound != nullptr && ZVPlayUnitLoopingSound(*full, *sound)) return;
            // The frame, death and movement sounds end the looping one.
            if (event == 0 || event == 7 || event == 13 || event == 14 || event == 15) full->StopLoopingSound(false);
        }
        // Heard where the unit stands, as the listener hears it there.
        ZVFXPlaySoundAt(descriptor, attachment, unit.GetPosition3D());
    }
};

// Whether the unit stands within the tiles of the last frame's view.
bool UnitInView(const ZVComplexUnit& unit)
{
    std::lock_guard<std::mutex> lock(gViewLock);
    if (!gArea.mValid) return false;
    const int32_t x = unit.GetTileX(), y = unit.GetTileY();
    return x >= gArea.mX0 && x <= gArea.mX1 && y >= gArea.mY0 && y <= gArea.mY1;
}

// A loaded unit's looping definition, its sample loaded as an event's is.
void RestartLoopingSound(ZVComplexUnit& unit, RTSSound& sound)
{
    UWideString name;
    RTSSound* started = nullptr;
    if (gSoundClassManager != nullptr && gSoundClassManager->GetSoundName(&sound, name)) started = StartedSound(name);
    ZVPlayUnitLoopingSound(unit, started != nullptr ? *started : sound);
}

} // namespace

void ZVFXFrameEvent(ZVComplexUnit& unit, uint32_t frame)
{
    // Every frame may show its cues again: nothing is kept on the unit and
    // no repeat window holds them back.
    ZVEventCall call;
    call.mEvent = 0;
    call.mVariant = frame;
    call.mKeep = false;
    unit.CreateEvent(call);
}

void ZVFXAnimationChanged(ZVComplexUnit& unit, int32_t oldKind, int32_t newKind, uint32_t oldFrame, uint32_t newFrame,
                          bool holding)
{
    unit.StopLoopingSound(false);
    if (oldKind != newKind) {
        uint32_t event = 0;
        const bool submerged = unit.IsSubmerged();
        if (newKind == 6 && submerged) {
            event = 15;
        } else if ((newKind == 11 || newKind == 13) && !submerged) {
            const ZVUnitClass* c = unit.GetClass();
            event = c != nullptr && (c->mMovementDomain & kzvDomainAir) != 0 ? 13 : 14;
        }
        if (event != 0) {
            ZVEventCall call;
            call.mEvent = event;
            call.mKeep = false;
            ZVFXCreateUnitEvent(unit, call);
        }
    }
    if (newFrame != oldFrame && !holding) ZVFXFrameEvent(unit, newFrame);
}

void ZVInstallUnitAnimationHooks()
{
    ZVWeaponServices& weapons = ZVGetWeaponServices();
    weapons.mFrameEvent = ZVFXFrameEvent;
    weapons.mAnimationChanged = ZVFXAnimationChanged;
    weapons.mStopLoopingSound = ZVStopUnitLoopingSound;
    weapons.mLoopingSoundPlaying = ZVUnitLoopingSoundPlaying;
    weapons.mIsInView = UnitInView;
    weapons.mPlaceLoopingSound = ZVPlaceUnitLoopingSound;
}

void ZVRemoveUnitAnimationHooks()
{
    ZVWeaponServices& weapons = ZVGetWeaponServices();
    weapons.mFrameEvent = nullptr;
    weapons.mAnimationChanged = nullptr;
    weapons.mStopLoopingSound = nullptr;
    weapons.mLoopingSoundPlaying = nullptr;
    weapons.mIsInView = nullptr;
    weapons.mPlaceLoopingSound = nullptr;
}

namespace {

// The standing effects the units' events made, by unit id and event (the
// game on screen only; never read by the simulation).
struct StandingEffects {
    std::mutex mLock;
    std::map<uint32_t, std::map<uint32_t, std::vector<uint32_t>>> mByUnit;
    // The event lists' one-of choices.
    URandom mRandom{0x5eed};
};

StandingEffects& Standing()
{
    static StandingEffects standing;
    return standing;
}

bool IsStandingEvent(uint32_t event) { return event == 6 || event == 29; }

// The event's effects and sounds for the unit, whatever it keeps already.
std::vector<uint32_t> MakeEventEffects(ZVUnit& unit, const ZVEventCall& call)
{
    ZVComplexUnit* full = unit.GetComplexUnit();
    // The descriptor the unit animates by (the simulation's, by name).
    const auto lookUp = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* descriptor =
        full == nullptr ? nullptr : lookUp != nullptr ? lookUp(*full) : ZVGetSimulationDescriptor(*full);
    if (descriptor == nullptr) return {};
    // Without an effect manager nothing is made, but the sounds are heard.
    ZVFXManager* fx = gWorld.GetFXManager();
    StandingEffects& standing = Standing();
    std::lock_guard<std::mutex> lock(standing.mLock);
    ZVEventEffectSettings settings;
    settings.mDetailPercent = fx != nullptr ? std::clamp(fx->GetSettings().mGraphicsQuality, 0, 100) : 100;
    settings.mRandom = &standing.mRandom;
    // A state of the call's own: it hands back the kept effects' ids.
    ZVUnitEventState state;
    ZVCreateEventEffects(call, unit, descriptor, &state, ZVGetFXEventEffectSink(), settings);
    std::vector<uint32_t> ids;
    auto kept = state.mKept.find(call.mEvent);
    if (kept != state.mKept.end())
        for (int32_t id : kept->second)
            if (id >= 0) ids.push_back(uint32_t(id));
    if (IsStandingEvent(call.mEvent)) {
        std::vector<uint32_t>& noted = standing.mByUnit[unit.GetID()][call.mEvent];
        noted.insert(noted.end(), ids.begin(), ids.end());
    }
    return ids;
}

void RemoveEffect(uint32_t id)
{
    if (ZVFXManager* fx = gWorld.GetFXManager()) fx->RemoveEffectInstance(id);
}

bool WorldEffectExists(int32_t id)
{
    ZVFXManager* fx = gWorld.GetFXManager();
    if (fx == nullptr || id < 0) return false;
    std::lock_guard<std::recursive_mutex> lock(fx->GetLock());
    return fx->FindEffectInstance(uint32_t(id), true) != nullptr;
}

void ForgetStandingEffects()
{
    StandingEffects& standing = Standing();
    std::lock_guard<std::mutex> lock(standing.mLock);
    standing.mByUnit.clear();
}

void StopStandingEffects(ZVUnit& unit, const std::vector<uint32_t>& kinds)
{
    std::vector<uint32_t> ids;
    {
        StandingEffects& standing = Standing();
        std::lock_guard<std::mutex> lock(standing.mLock);
        auto it = standing.mByUnit.find(unit.GetID());
        if (it == standing.mByUnit.end()) return;
        for (uint32_t kind : kinds) {
            auto noted = it->second.find(kind);
            if (noted == it->second.end()) continue;
            ids.insert(ids.end(), noted->second.begin(), noted->second.end());
            it->second.erase(noted);
        }
        if (it->second.empty()) standing.mByUnit.erase(it);
    }
    for (uint32_t id : ids) RemoveEffect(id);
}

void StartStandingEffects(ZVUnit& unit)
{
    {
        StandingEffects& standing = Standing();
        std::lock_guard<std::mutex> lock(standing.mLock);
        auto it = standing.mByUnit.find(unit.GetID());
        if (it != standing.mByUnit.end())
            for (uint32_t event : {6u, 29u}) {
                auto noted = it->second.find(event);
                if (noted != it->second.end() && !noted->second.empty()) return;
            }
    }
    for (uint32_t event : {6u, 29u}) {
        ZVEventCall call;
        call.mEvent = event;
        MakeEventEffects(unit, call);
    }
}

} // namespace

std::vector<uint32_t> ZVFXCreateUnitEvent(ZVUnit& unit, const ZVEventCall& call)
{
    if (call.mKeep && unit.HasEffect(call.mEvent)) return {};
    return MakeEventEffects(unit, call);
}

void ZVFXRebuildStandingUnitEffects()
{
    for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i) {
        RTSPlayer* player = gWorld.GetPlayer(i);
        if (player == nullptr) continue;
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* unit = dynamic_cast<ZVUnit*>(u);
            if (unit == nullptr) continue;
            std::map<uint32_t, std::vector<uint32_t>> noted;
            {
                StandingEffects& standing = Standing();
                std::lock_guard<std::mutex> lock(standing.mLock);
                auto it = standing.mByUnit.find(unit->GetID());
                if (it != standing.mByUnit.end()) {
                    noted.swap(it->second);
                    standing.mByUnit.erase(it);
                }
            }
            // The effects are noted here only: the unit's own (saved) record
            // of its events stays as the simulation left it.
            for (uint32_t event : {29u, 6u})
                for (uint32_t id : noted[event]) RemoveEffect(id);
            for (uint32_t event : {6u, 29u}) {
                ZVEventCall call;
                call.mEvent = event;
                MakeEventEffects(*unit, call);
            }
        }
    }
}

ZVEventEffectSink& ZVGetFXEventEffectSink()
{
    static FXEventEffectSink sink;
    return sink;
}

namespace {
std::atomic<uint32_t> sGameMousePointer{0};
} // namespace

uint32_t ZVGetGameMousePointer() { return sGameMousePointer.load(); }

void ZVSetGameMousePointer(uint32_t pointer, float scale)
{
    sGameMousePointer.store(pointer);
    ZVSetMousePointer(pointer);
    // The world's lock keeps its effect manager from going meanwhile.
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    if (ZVFXManager* fx = gWorld.GetFXManager()) fx->SetCursorEffect(pointer, scale);
    if (lock != nullptr) lock->ReadUnlock();
}

bool ZVGetWorldEffectArea(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    std::lock_guard<std::mutex> lock(gViewLock);
    x0 = gArea.mX0;
    y0 = gArea.mY0;
    x1 = gArea.mX1;
    y1 = gArea.mY1;
    return gArea.mValid;
}

uint32_t ZVGetWorldEffectsInLastFrame() { return gWorldEffectsInFrame; }
uint32_t ZVGetWorldEffectDraws() { return gWorldEffectDraws; }

void ZVUpdateMusicProgress()
{
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    const ZVTechTree* tree = local != nullptr ? local->mTechTree.get() : nullptr;
    if (tree != nullptr) ZVSetMusicProgress(tree->mCivilisation, tree->mCurrentEpoch);
}
