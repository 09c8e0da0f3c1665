/*
 * Collects the game's state into mView during CopyData, from which the two render passes later
 * draw. The copy step fills it from the installed sGameView callback or, without one, from the
 * world's map, and passes it on to the environments, the ground textures and the fog. CopyData has
 * to run before Render and RenderSecondPass, since they read the mesh, rectangles and switches it
 * left there. The static hooks and sEnvironments may be empty or null and are tested before use.
 * The free functions at the end create and tear down the environment manager that the copy step
 * updates.
 */
#include "halvenmoor/render/ZVROTerrain.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/RTSEnvironmentManager.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

std::function<void(ZVTerrainView&)> ZVROTerrain::sGameView;
RTSEnvironmentManager* ZVROTerrain::sEnvironments = nullptr;
std::function<void()> ZVROTerrain::sUpdateEffects;
std::function<void(const UWideString&, const GE3DPoint&)> ZVROTerrain::sDrawLabel;
std::function<void(int32_t, int32_t, ZVTerrainTileFacts&)> ZVROTerrain::sTileFacts;

namespace {
// The numbers go straight to ZVGetEngineTechnique, so changing one selects a different technique.
enum EngineTechnique : unsigned long { kTerrain = 0, kFogOfWar = 1, kWater = 2, kCaustic = 3, kShore = 4, kSky = 5 };

void DrawWith(unsigned long technique, GERasterizer& r, unsigned long screen)
{
    // A technique the lookup does not return is skipped, and the rest of the frame is still drawn.
    if (GETechnique* t = ZVGetEngineTechnique(technique)) t->Draw(&gTerrainParameters, &r, screen);
}
} // namespace

namespace {
std::atomic<bool> gIncrementalFrame{false};
} // namespace

bool ZVGetIncrementalFrame() { return gIncrementalFrame.load(); }

float gUnitViewDepthNear = 0.0f;
float gUnitViewDepthFar = 1.0f;

void ZVTerrainView::Reset()
{
    static const UWideString kNone;
    mMesh = nullptr;
    mMapRefresh = false;
    mReveal = false;
    mEnvironment1 = kNone;
    mEnvironment2 = kNone;
    mEnvironmentBlend = 0.0f;
    mGridLines.clear();
    mHasLocalPlayer = false;
    mLocalPlayerColor = GEColor(1.0f, 1.0f, 1.0f);
    mEditorBrushActive = false;
    for (float& v : mBrushArea) v = 0.0f;
    mInterfaceShown = true;
    mMultiplayer = false;
    mColoredRectangles.clear();
}

void ZVROTerrain::CycleDebugMode(bool backwards)
{
    // The interface steps the mode while the graphics thread reads it.
    const uint32_t mode = mDebugMode.load();
    // Both branches work from the one value loaded above. Forwards, 17 + 1 reaches 18 and wraps to
    // 0; backwards, 0 goes to 17 because the unsigned mode cannot step below zero.
    if (backwards)
        mDebugMode = mode == 0 ? kDebugModeCount - 1 : mode - 1;
    else
        mDebugMode = mode + 1 >= kDebugModeCount ? 0 : mode + 1;
}

// Does nothing until the manager, the graphics thread and its rasterizer all exist.
// UpdateEnvironments calls it again whenever the manager's Update returns true.
void ZVROTerrain::PrepareEnvironment()
{
    ZVGraphics* g = gGraphicsThread;
    if (sEnvironments == nullptr || g == nullptr || g->GetRasterizer() == nullptr) return;
    RTSEnvironment* e = sEnvironments->GetCurrentEnvironment();
    GERasterizer* r = g->GetRasterizer();
    GEScreen* screen = r->GetScreen(g->GetScreenIndex());
    if (e != nullptr && screen != nullptr)
        e->LoadMedia(r, gModelManager, screen->GetTextureManager(), g->GetScreenIndex());
}

// Unloads the current environment's media but leaves the manager installed, unlike
// ZVReleaseEnvironments.
void ZVROTerrain::ReleaseEnvironment()
{
    if (sEnvironments == nullptr) return;
    if (RTSEnvironment* e = sEnvironments->GetCurrentEnvironment()) e->UnloadMedia();
}

void ZVROTerrain::UseGroundTextures(GETerrainMesh* mesh)
{
    ZVGraphics* g = gGraphicsThread;
    GERasterizer* r = g != nullptr ? g->GetRasterizer() : nullptr;
    if (mesh == nullptr || r == nullptr) return;
    const unsigned long screen = g->GetScreenIndex();
    // The index is checked against the screen count before GetScreen. A screen out of range leaves
    // both s and textures null, and nothing is loaded.
    GEScreen* s = screen < r->GetScreenCount() ? r->GetScreen(screen) : nullptr;
    GETextureManager* textures = s != nullptr ? s->GetTextureManager() : nullptr;
    // The grounds the map counted load onto its mesh's texture sets with
    // this screen's textures (once; the world's release drops them).
    if (textures != nullptr && !ZVTerrainTable::HasTextureContext(r, screen, textures, mesh))
        ZVTerrainTable::SetTextureContext(r, screen, textures, mesh);
}

void ZVROTerrain::UpdateEnvironments(const ZVTerrainView& view)
{
    if (sEnvironments == nullptr) return;
    ZVGraphics* g = gGraphicsThread;
    GERasterizer* r = g != nullptr ? g->GetRasterizer() : nullptr;
    const unsigned long screen = g != nullptr ? g->GetScreenIndex() : 0;
    GETextureManager* textures = nullptr;
    if (r != nullptr && screen < r->GetScreenCount())
        if (GEScreen* s = r->GetScreen(screen)) textures = s->GetTextureManager();
    const UWideString* names[2] = {&view.mEnvironment1, &view.mEnvironment2};
    // Slots count from 1 while the names array counts from 0, hence slot - 1.
    for (unsigned long slot = 1; slot <= 2; ++slot) {
        const RTSEnvironment* loaded = sEnvironments->GetSourceEnvironment(slot);
        const UWideString& name = *names[slot - 1];
        // An empty name leaves its slot as it is, so a view that names no environment keeps what
        // is loaded.
        if (name.GetLength() == 0) continue;
        // Compares the environment found under the name with the one in the slot, so that
        // SetEnvironment does not run again each frame for an unchanged name.
        if (loaded != nullptr && sEnvironments->GetEnvironment(name, false) == loaded) continue;
        sEnvironments->SetEnvironment(slot, name, r, gModelManager, textures, screen);
    }
    // An exact comparison: the smallest change of the blend forces the terrain preparation, which
    // CopyData reaches later in the same step. mEnvironmentChanged then stays set until
    // ClearEnvironmentChanged is called.
    if (view.mEnvironmentBlend != sEnvironments->GetBlendFactor()) {
        mEnvironmentChanged = true;
        gForceTerrainPreparation.store(true);
        sEnvironments->SetBlendFactor(view.mEnvironmentBlend);
    }
    // Comes after the slots and the blend are set, so the update sees this frame's values.
    if (sEnvironments->Update()) PrepareEnvironment();
}

void ZVROTerrain::CopyData()
{
    ZVGraphics* g = gGraphicsThread;
    const uint32_t now = g != nullptr ? g->GetFrameStartTime() : 0;
    // Fields the source does not fill must fall back to their defaults instead of keeping the last
    // frame's values.
    mView.Reset();
    if (sGameView) {
        sGameView(mView);
    } else if (RTSMap* map = gWorld.GetMap()) {
        mView.mMesh = map->GetTerrainMesh();
        // A map of another type leaves both names empty and still gets its mesh and the reveal
        // switch below.
        if (const auto* zv = dynamic_cast<const ZVMap*>(map)) {
            mView.mEnvironment1 = zv->GetEnvironmentName();
            mView.mEnvironment2 = zv->GetNightEnvironmentName();
        }
        mView.mReveal = !ZVMap::GetFogOfWarEnabled() || !ZVMap::GetFogOfWarShown() || ZVGetUnitServices().mEditorMode;
    }
    // Taken from the world's map in both cases, after sGameView has run, so the map's rectangles
    // replace whatever the callback put there.
    if (RTSMap* map = gWorld.GetMap()) mView.mColoredRectangles = map->GetColoredRectangles();
    UpdateEnvironments(mView);
    UseGroundTextures(mView.mMesh);
    // Reads gTerrainPrepared before it is rewritten below. If RequestReset cleared it since the
    // last frame, this frame is not incremental.
    mIncrementalFrame = gTerrainPrepared.load() && !mView.mMapRefresh;
    gIncrementalFrame.store(mIncrementalFrame);
    UpdateFrameView();
    const bool barsDrawn = g != nullptr && g->GetFrameEffects().mBarsDrawn != 0;
    // Stays true only for an incremental frame without bars; otherwise PrepareTerrainTechniques
    // starts with the flag false.
    gTerrainPrepared.store(mIncrementalFrame && !barsDrawn);
    PrepareTerrainTechniques();
    // Fog: the real elapsed time only on an undisturbed frame.
    if (!mHasFogTime) {
        mLastFogTime = now;
        mHasFogTime = true;
    }
    // gVisibleTerrainRebuilt is read after PrepareTerrainTechniques, so a rebuild made in this
    // step already counts as a disturbance.
    const bool undisturbed = mIncrementalFrame && !barsDrawn && !gVisibleTerrainRebuilt.load();
    // With a last time of 5000 and now 5016 the fog advances by 16 ms, or by 10000 on a disturbed
    // frame. The unsigned difference stays right when the clock wraps: 4294967290 to 10 also gives
    // 16.
    mLastFogElapsed = undisturbed ? now - mLastFogTime : kFullFogUpdate;
    // Updated on disturbed frames too, so the next undisturbed one counts just its own time.
    mLastFogTime = now;
    if (g != nullptr)
        if (GEMeshInterface* mesh = g->GetCurrentMeshInterface()) mesh->UpdateFogOfWar(mLastFogElapsed, mView.mReveal);
    if (sUpdateEffects) sUpdateEffects();
}

void ZVROTerrain::Render()
{
    ZVGraphics* g = gGraphicsThread;
    GERasterizer* rp = g != nullptr ? g->GetRasterizer() : nullptr;
    if (rp == nullptr) return;
    GERasterizer& r = *rp;
    const unsigned long s = g->GetScreenIndex();
    // The alpha test state is changed further down and put back at the end of the method.
    const float alphaReference = r.GetAlphaTestingRefValue(s);
    const unsigned long alphaTesting = r.GetAlphaTesting(s);

    r.ClearDepthStencilBuffer(1.0f, 0, nullptr, s);
    DrawWith(kTerrain, r, s);
    DrawWith(kSky, r, s);
    const size_t caustics = gTerrainParameters.mTextures.size();
    // The frame advances every 38 ms and wraps at the texture count: with 16 textures, time 1000
    // gives 1000 / 38 = 26, and 26 % 16 = 10. Without textures the index is 0, which avoids a
    // modulo by zero.
    gTerrainParameters.mFrameIndex =
        caustics == 0 ? 0 : uint32_t((g->GetFrameStartTime() / kCausticFrameMilliseconds) % caustics);
    DrawWith(kCaustic, r, s);

    r.SetBlending(1, 1, s);
    if (sEnvironments != nullptr)
        if (RTSEnvironment* e = sEnvironments->GetCurrentEnvironment())
            e->ApplyLight(RTSEnvironment::kTerrainLight, r, s);
    // The effects are drawn with a neutral ambient modifier; the frame's own setting returns right
    // after them.
    r.SetAmbientIntensityModifier(1.0f, s);
    if (ZVROUserInterface::sDrawEffects) ZVROUserInterface::sDrawEffects(0, r, gWorld.GetCameraTransformation(), s);
    r.SetAmbientIntensityModifier(g->GetFrameSettings().mAmbientIntensityModifier, s);

    // Both values stay 0 while the overlays below are drawn and go back to 0 and 1 near the end.
    gUnitViewDepthNear = gUnitViewDepthFar = 0.0f;
    r.SetViewport(gFrameViewport, s);
    r.SetLighting(0, s);
    r.SetFog(0, s);
    r.SetAlphaTesting(0, s);
    r.SetBlending(4, 5, s);
    r.SetZBuffer(2, s);
    r.SetZCompare(1, s);

    if (mView.mEditorBrushActive && mView.mMesh != nullptr) {
        // Rounds to the nearest tile with halves going up: 2.5 gives 3 and -2.5 gives -2. A plain
        // cast would cut towards zero.
        auto tile = [](float v) { return long(std::floor(v + 0.5f)); };
        // The rectangle takes top, left, right, bottom, while mBrushArea starts with left, so the
        // first two entries are swapped.
        const U2DRectangle<long> area(tile(mView.mBrushArea[1]), tile(mView.mBrushArea[0]), tile(mView.mBrushArea[2]),
                                      tile(mView.mBrushArea[3]));
        r.DrawTerrainHighlight(*mView.mMesh, area, s, GEColor(1.0f, 1.0f, 1.0f), 0.5f);
    }
    // The fourth colour component is passed as the strength, where the brush above uses a fixed
    // 0.5.
    if (mView.mMesh != nullptr)
        for (const RTSColoredRectangle& c : mView.mColoredRectangles)
            r.DrawTerrainHighlight(*mView.mMesh, U2DRectangle<long>(c.mTop, c.mLeft, c.mRight, c.mBottom), s,
                                   GEColor(c.mColor[0], c.mColor[1], c.mColor[2]), c.mColor[3]);
    r.SetBlending(1, 0, s);
    if (mDebugMode >= 1 && mView.mMesh != nullptr) {
        r.DrawTerrainGrid(*mView.mMesh, s);
        r.DrawTerrainGridShoreLine(*mView.mMesh, s);
    }
    // Movie mode hides the map's grid lines but not the debug grid above. Without a local player
    // they are drawn white.
    if (!mView.mGridLines.empty() && !g->GetFrameSettings().mMovieMode && mView.mMesh != nullptr) {
        GEColor color = mView.mHasLocalPlayer ? mView.mLocalPlayerColor : GEColor(1.0f, 1.0f, 1.0f);
        r.DrawGridLines(*mView.mMesh, mView.mGridLines, color, nullptr, g->GetFrameEffects().mPhase, s);
    }
    r.SetZCompare(1, s);
    gUnitViewDepthNear = 0.0f;
    gUnitViewDepthFar = 1.0f;
    r.SetZCompare(2, s);
    r.SetViewport(gFrameViewport, s);
    r.SetAlphaTesting(alphaTesting, s);
    r.SetAlphaTestingRefValue(alphaReference, s);
}

void ZVROTerrain::RenderSecondPass()
{
    if (!mView.mInterfaceShown || mView.mMultiplayer || mDebugMode < 2) return;
    ZVGraphics* g = gGraphicsThread;
    GEMeshInterface* mesh = g != nullptr ? g->GetCurrentMeshInterface() : nullptr;
    if (mesh == nullptr) return;
    TSReadWriteLock* lock = gWorld.GetLock();
    // The world stays read-locked while the tiles are labelled. Nothing between here and
    // ReadUnlock may return, which is why the row loop ends with a break.
    if (lock != nullptr) lock->ReadLock();
    const GETMVisibleRegion& region = mesh->GetVisibleRegion(0);
    for (const GETMVisibleRow& row : region.mRows) {
        for (const GETMVisibleTileData& tile : row.mTiles) {
            const int32_t x = tile.mX, y = row.mY;
            // Made anew for each tile, so without sTileFacts a label shows the defaults: height 0,
            // step 1.
            ZVTerrainTileFacts facts;
            if (sTileFacts) sTileFacts(x, y, facts);
            char text[96];
            if (mDebugMode == 2) {
                std::snprintf(text, sizeof text, "(%d,%d)", x, y);
            } else if (mDebugMode == 3) {
                const float half = facts.mHeightStep * 0.5f;
                // Counts the height in half steps: step 1.0 and height 2.5 give 2.5 / 0.5 = level
                // 5. The small addition lifts a quotient such as 4.999999, left by rounding, to 5.
                // A step of 0 gives level 0 instead of a division by zero.
                const int level = half != 0.0f ? int(std::floor(facts.mHeight / half + 0.00001f)) : 0;
                const int water = facts.mTerrainKind == 1 ? 2 : facts.mTerrainKind == 10 ? 1 : 0;
                std::snprintf(text, sizeof text, "(%d,%.2f,%d,%d)", level, double(facts.mHeight), water,
                              int(facts.mTextureIndex));
            } else {
                // Modes from 4 up have no label. The first visible tile sets the mode to 0, the
                // rest of its row passes through here as well, and the check after the row ends
                // the loop.
                mDebugMode = 0;
                continue;
            }
            if (sDrawLabel) sDrawLabel(UWideString(text), GE3DPoint(float(x), float(y), facts.mHeight));
        }
        if (mDebugMode == 0) break;
    }
    if (lock != nullptr) lock->ReadUnlock();
}

RTSEnvironmentManager* ZVInstallEnvironments(FSPath* dataPath)
{
    if (ZVROTerrain::sEnvironments == nullptr) {
        ZVROTerrain::sEnvironments = new RTSEnvironmentManager(dataPath);
        // The lambda reads sEnvironments at each call instead of capturing the pointer, so it
        // never holds on to a deleted manager.
        ZVGetFrameViewServices().mCurrentEnvironment = [] {
            return ZVROTerrain::sEnvironments != nullptr ? ZVROTerrain::sEnvironments->GetCurrentEnvironment() : nullptr;
        };
        // Before the model and texture managers go: the environments hold
        // their media.
        URegisterShutdown([](bool) { ZVReleaseEnvironments(); });
    }
    return ZVROTerrain::sEnvironments;
}

// A second call finds the pointer null and returns at once, so the shutdown handler may run after
// an explicit release.
void ZVReleaseEnvironments()
{
    RTSEnvironmentManager* manager = ZVROTerrain::sEnvironments;
    if (manager == nullptr) return;
    // No layer draws with the environments' media any more (the terrain's
    // parameters point into them).
    if (ZVGraphics* g = gGraphicsThread) {
        g->PostRemoveAllRenderObjects();
        // The removal is only posted, so wait for the graphics thread before the media go.
        g->SynchronizeWithGraphicsThread(false);
    }
    // The service and the global pointer are cleared before the delete, so neither leads to the
    // manager while it is being destroyed.
    ZVGetFrameViewServices().mCurrentEnvironment = nullptr;
    ZVROTerrain::sEnvironments = nullptr;
    manager->ClearCache();
    delete manager;
}
