#include "halvenmoor/shell/ZVPlayWiringUnits.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/editor/ZVSETSCamera.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROGroundShadows.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/render/ZVUnitLayers.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitMediaLibrary.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/render/ZVUnitRecordRules.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVClickScene.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

ZVUnitMediaLibrary* sLibrary = nullptr;
std::atomic<uint32_t> sCounts[5];
// The most of each count in one frame since the game's render data were set up.
uint32_t sMostCounts[5] = {};
bool sCountedFrames = false;

GETextureManager* FrameTextures()
{
    ZVGraphics* graphics = gGraphicsThread;
    GERasterizer* r = graphics != nullptr ? graphics->GetRasterizer() : nullptr;
    GERasterizer::Screen* screen = r != nullptr ? r->GetCurrentScreen(graphics->GetScreenIndex()) : nullptr;
    return screen != nullptr && screen->mScreen != nullptr ? screen->mScreen->GetTextureManager() : nullptr;
}

ZVUnitMediaLoaders GameLoaders()
{
    ZVUnitMediaLoaders l;
    l.mModels = [] { return gModelManager; };
    l.mLoadTexture = [](const UWideString& name, bool alpha) -> GETexture* {
        GETextureManager* textures = FrameTextures();
        if (textures == nullptr) return nullptr;
        GETextureDescription description;
        description.mHighResolutionAlpha = alpha;
        return textures->LoadTexture(name, description);
    };
    l.mReleaseTexture = [](GETexture* texture) {
        texture->Dereference();
        if (GETextureManager* textures = FrameTextures()) textures->RemoveTexture(texture);
    };
    l.mCanDoPixelShaders = [] {
        ZVGraphics* graphics = gGraphicsThread;
        GERasterizer* r = graphics != nullptr ? graphics->GetRasterizer() : nullptr;
        return r != nullptr && r->GetCanDoPixelShaders(graphics->GetScreenIndex());
    };
    l.mModelDetail = [] { return uint32_t(gRegistrySettings.mModelDetail != 0 ? 1 : 0); };
    return l;
}

// The local player's selection, read with the frame's world lock held.
class GameHooks : public ZVRenderListHooks {
public:
    bool IsInLocalSelection(const ZVUnit& unit) const override
    {
        return unit.mComplexUnit != nullptr && mSelected.count(unit.mComplexUnit) != 0;
    }
    // The local player's vision modes show other players' units and
    // buildings through the fog.
    bool IsShownThroughFog(const ZVUnit& unit) const override
    {
        const ZVPlayer* local = LocalPlayer();
        return local != nullptr && local->SeesByVisionMode(unit);
    }
    bool ShowsUnexploredUnits() const override
    {
        const ZVPlayer* local = LocalPlayer();
        return local != nullptr && local->HasUnitVisionModes();
    }
    static const ZVPlayer* LocalPlayer() { return dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer)); }
    // The descriptor of the unit's graphic object; the first unit drawn
    // with one whose media nobody holds yet loads them for the game.
    RTSUnitDescriptor* GetObjectDescriptor(int32_t object) const override
    {
        ZVGraphicObjectMedia* media = object >= 0 ? ZVGraphicObjectMedia::Get(size_t(object)) : nullptr;
        if (media == nullptr) return nullptr;
        if (media->GetDescriptor() == nullptr && mHeld.insert(size_t(object)).second) media->Load();
        return media->GetDescriptor();
    }
    // A unit descriptor carries no mirror setting of its own, so every
    // drawn model may be mirrored and the class decides (a record without a
    // model leaves nothing in the water).
    bool Reflects(const ZVUnit& unit, const RTSUnitParameters&) const override
    {
        const ZVUnitClass* c = unit.GetClass();
        return c != nullptr && c->mReflects != 0;
    }
    // Zoomed far out only tiles the reflection mask marks (water and the
    // shore around it) show mirror images; none before the mask is built.
    bool CellReflects(const ZVUnit& unit) const override
    {
        return gReflectionMask.GetWidth() != 0 && gReflectionMask.IsMarked(unit.GetTileX(), unit.GetTileY());
    }
    // Gives back the media the drawing loaded.
    void ReleaseHeld()
    {
        for (size_t object : mHeld)
            if (ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(object)) media->Unload();
        mHeld.clear();
    }
    std::set<const ZVComplexUnit*> mSelected;
    mutable std::set<size_t> mHeld;
};
GameHooks sHooks;

// The band of the in-game form being drawn, the selection band before the
// command band, or null. A band is drawn while its control holds the mouse:
// once it lets go the band's release has acted, even before the control's
// own copy step marks it ended.
const ZVUIBand* ActiveBand(const ZVUIFMainGame& form)
{
    if (const auto* select = dynamic_cast<const ZVUICSelectUnits*>(form.GetControl(kzvMainGameSelectUnitsControl)))
        if (select->GetBand().mActive && select->GetHasMouseCapture()) return &select->GetBand();
    if (const auto* command = dynamic_cast<const ZVUICCommandUnits*>(form.GetControl(kzvMainGameCommandUnitsControl)))
        if (command->GetBand().mActive && command->GetHasMouseCapture()) return &command->GetBand();
    return nullptr;
}

// Whether the scenario editor is open (the flag its form sets while it is
// up): its frames draw, and its clicks pick, what play leaves out (the
// camera objects, ambient units); they see through the fog and hover
// nothing.
bool EditorOpen() { return gInScenarioEditor; }

// The scenario editor shows its camera markers and paths (the camera tab's
// switch).
bool MarkersShown()
{
    const ZVScenarioManager* manager = gWorld.GetScenarioManager();
    return EditorOpen() && manager != nullptr && manager->mShowCameraPaths != 0;
}

// The units a band being drawn would select, drawn as selected meanwhile
// (the same query its release asks); none in the editor.
std::vector<uint32_t> GatherLassoCandidates()
{
    const ZVUIFMainGame* form = ZVPlayInGameForm();
    const ZVClickScene* scene = ZVUIGetClickScene();
    const ZVUIBand* band = form != nullptr && scene != nullptr && !EditorOpen() ? ActiveBand(*form) : nullptr;
    if (band == nullptr) return {};
    const GERectangle spanned = band->Spanned();
    const float corners[4] = {spanned.GetLeft(), spanned.GetTop(), spanned.GetRight(), spanned.GetBottom()};
    return scene->UnitsInBand(corners, kzvNoClassFilter);
}

// What the hover pick reads of the interface and the selection, with the
// frame's interface and world locks held.
ZVHoverPickFacts GatherHoverPick(const std::vector<ZVComplexUnit*>& selection)
{
    ZVHoverPickFacts facts;
    facts.mEditor = EditorOpen();
    facts.mLocalPlayer = gWorld.mLocalPlayer;
    if (gRasterizer != nullptr) facts.mPointer = gRasterizer->GetMouseScreenLocation();
    const ZVUIFMainGame* form = ZVPlayInGameForm();
    const UIManager* manager = gUIManager;
    facts.mCovered = form == nullptr || (manager != nullptr && manager->GetCurrentForm() != form);
    facts.mRectangleActive = form != nullptr && ActiveBand(*form) != nullptr;
    const ZVComplexUnit* first = selection.empty() ? nullptr : selection.front();
    facts.mHasSelection = first != nullptr;
    if (const ZVUnitClass* c = first != nullptr ? first->GetClass() : nullptr)
        facts.mFirstSelectedIsCitizen = c->mKind == 6 || c->mKind == 22;
    return facts;
}

// What the picker reads of the game: the editor mode, the window's width,
// the local player and the frame's start time (its cached pick lasts 200 ms
// of frames).
void FillPickerFacts(ZVUPGameFacts& facts)
{
    facts.mScenarioEditor = EditorOpen();
    if (const UIManager* manager = gUIManager; manager != nullptr && manager->GetWindowWidth() != 0)
        facts.mDisplayWidth = float(manager->GetWindowWidth());
    facts.mLocalPlayer = gWorld.GetPlayer(gWorld.mLocalPlayer);
    if (const ZVGraphics* graphics = gGraphicsThread) facts.mFrameStartTime = graphics->GetFrameStartTime();
}

// A plate's name in the bold serif font of its size, at its colour.
UIStyledText PlateName(const UWideString& text, uint32_t points)
{
    UIStyledText name(ZVGetFont(ZVFontFace::Serif, true, points));
    name.SetText(text);
    return name;
}

float PlateNameWidth(const UWideString& text, uint32_t points)
{
    UIStyledText name = PlateName(text, points);
    if (name.GetFont() == nullptr) return 0.0f;
    const GERectangle& extent = name.GetExtent();
    return extent.GetRight() - extent.GetLeft();
}

// Names go into the in-game form's view areas, clipped to the frame's view.
void DrawPlateName(const UWideString& text, float x, float y, const GEColor& color, uint32_t points)
{
    ZVUIFMainGame* form = ZVPlayInGameForm();
    UIStyledText name = PlateName(text, points);
    if (form == nullptr || name.GetFont() == nullptr) return;
    name.SetLocation(GE2DPoint(x, y));
    name.SetFgColor(color);
    form->DrawWorldText(gFrameViewport.GetViewRectangle(), name);
}

void GatherFrame(ZVRenderListFrame& frame, ZVRenderListContext& context)
{
    ZVGatherDefaultRenderListFrame(frame);
    context.mCameraHeading = ZVComputeCameraHeading(gWorld.GetCameraTransformation());
    ZVGraphics* graphics = gGraphicsThread;
    GERasterizer* r = graphics != nullptr ? graphics->GetRasterizer() : nullptr;
    frame.mCanStencil = r != nullptr && r->GetCanStencilBuffer(graphics->GetScreenIndex());
    if (graphics != nullptr) {
        const ZVFrameSettings& settings = graphics->GetFrameSettings();
        frame.mQuality = uint32_t(settings.mGraphicsQuality > 0 ? settings.mGraphicsQuality : 0);
        frame.mRenderReflections = settings.mRenderReflections;
        frame.mMovieMode = settings.mMovieMode || ZVGraphics::sCinematicMode.load();
    }
    const int32_t shadows = gRegistrySettings.GetEffectiveShadowQuality(frame.mCanStencil);
    frame.mShadowQuality = uint32_t(shadows > 0 ? shadows : 0);
    frame.mSeesWholeMap = gWorld.mGameOptions.mRevealMap;
    frame.mEditor = EditorOpen();
    frame.mFogOff = !ZVMap::GetFogOfWarEnabled() || !ZVMap::GetFogOfWarShown();
    frame.mCameraPathPlaying = gWorld.mCameraControl.mPlayingPath != 0;
    frame.mMarkerDisplay = MarkersShown();
    // The unit the camera follows is drawn wherever it stands.
    frame.mTrackedUnit = dynamic_cast<ZVUnit*>(gWorld.mCameraControl.mTrackedUnit);
    frame.mMusicEnabled = gRegistrySettings.mMusicEnabled;
    ZVUpdateMusicProgress();
    if (const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer)))
        frame.mPopulation = uint32_t(std::max(local->mPopulation, 0));
    // Alt alone shows every visible unit's health.
    frame.mAltOnly = ZVUIModifierState() == 4;
    frame.mSelectionRadiusMode = ZVGetSelectionCircleStyle();
    sHooks.mSelected.clear();
    const std::vector<ZVComplexUnit*> selection = ZVUIGetLocalSelectionUnits();
    for (const ZVComplexUnit* unit : selection) sHooks.mSelected.insert(unit);
    frame.mLassoCandidates = GatherLassoCandidates();
    // The unit under the pointer, picked among the units the last frame
    // drew; the lists give its reference back once they are built.
    context.mHoveredUnit = ZVPickHoveredUnit(gUnitPicker, GatherHoverPick(selection));
}

void FillFrameFacts(ZVUnitFrameFacts& facts)
{
    facts.mEditor = EditorOpen();
    facts.mMarkerDisplay = MarkersShown();
    facts.mCameraPathPlaying = gWorld.mCameraControl.mPlayingPath != 0;
    uint32_t chosen = 0;
    if (facts.mMarkerDisplay && !facts.mCameraPathPlaying && ZVSETSChosenCameraPath(chosen))
        if (const ZVSMCameraPath* path = gWorld.GetScenarioManager()->GetCameraPath(chosen))
            facts.mCameraPath = ZVCopyCameraPathMarkers(*path, gWorld);
    ZVGraphics* graphics = gGraphicsThread;
    if (graphics != nullptr) {
        const ZVFrameSettings& settings = graphics->GetFrameSettings();
        facts.mQuality = uint32_t(settings.mGraphicsQuality > 0 ? settings.mGraphicsQuality : 0);
        facts.mMovieModeSetting = settings.mMovieMode;
        facts.mScreenshot = graphics->GetIsTakingScreenshot();
    }
    facts.mScenarioMovieMode = ZVGraphics::sCinematicMode.load();
    facts.mSelectionRadiusMode = ZVGetSelectionCircleStyle();
    if (UIManager* manager = gUIManager) {
        if (manager->GetWindowWidth() != 0) facts.mScreenWidth = uint32_t(manager->GetWindowWidth());
        if (manager->GetWindowHeight() != 0) facts.mScreenHeight = uint32_t(manager->GetWindowHeight());
    }
}

// A unit's shadow volume may be reused while nothing about it moves: a
// living unit of the full kind standing still. The map has no day and
// night blend that could change the light meanwhile.
bool ShadowMayBeCached(const ZVUnit& unit)
{
    const ZVComplexUnit* full = unit.mComplexUnit;
    return full != nullptr && unit.mHitPoints > 0 && full->mVelocity == 0.0f;
}

bool HasModel(const RTSUnitParameters& record)
{
    if (record.mModelOverride != nullptr) return true;
    RTSUnitStateMedia media;
    return record.mDescriptor != nullptr && sLibrary != nullptr &&
           sLibrary->GetStateMedia(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail, media);
}

// After each frame's list build: the frame's counts and the most so far.
void CountFrame()
{
    const ZVUnitRenderLists& lists = ZVGetUnitRenderLists();
    ZVUnitDrawCounts c;
    c.mUnits = std::min(lists.GetUnitCount(), ZVRenderObject::kUnitRecordCount);
    c.mTrees = std::min(lists.GetTreeCount(), ZVRenderObject::kTreeRecordCount);
    for (uint32_t i = 0; i < c.mUnits; ++i) c.mUnitsWithModels += HasModel(ZVGetUnitRecords()[i]) ? 1 : 0;
    for (uint32_t i = 0; i < c.mTrees; ++i) c.mTreesWithModels += HasModel(ZVGetTreeRecords()[i]) ? 1 : 0;
    sCounts[0] = c.mUnits;
    sCounts[1] = c.mTrees;
    sCounts[2] = c.mUnitsWithModels;
    sCounts[3] = c.mTreesWithModels;
    for (uint32_t bucket : {kzvBucketGroundShadow, kzvBucketShadowVolume})
        for (const ZVTechniqueBucket::Entry& e : ZVGetTechniqueBucket(bucket).GetEntries())
            c.mShadowGroups += e.mSorter != nullptr && !e.mSorter->GetIsEmpty() ? 1 : 0;
    sCounts[4] = c.mShadowGroups;
    for (int i = 0; i < 5; ++i) {
        const uint32_t now = sCounts[i];
        if (now > sMostCounts[i]) sMostCounts[i] = now;
    }
    sCountedFrames = true;
}

void SetUpWorldRendering()
{
    // The graphic objects' use-counted media follow the loaded records.
    if (ZVGraphicObjectMedia::GetCount() == 0 && ZVGraphicObject::GetCount() != 0) ZVGraphicObjectMedia::LoadTable();
    ZVGetUnitRenderLists().ReleaseRecords();
    if (gModelManager != nullptr) {
        ZVROUnits::LoadStaticResources(*gModelManager, FrameTextures());
        ZVROGroundShadows::CreateShadowModel(*gModelManager);
    }
    for (uint32_t& c : sMostCounts) c = 0;
    sCountedFrames = false;
}

void ReleaseWorldRendering()
{
    ZVGetUnitRenderLists().ReleaseRecords();
    ZVROUnits::FreeStaticResources();
    ZVROGroundShadows::ReleaseShadowModel();
    if (sLibrary != nullptr) sLibrary->Clear();
    sHooks.ReleaseHeld();
    for (auto& c : sCounts) c = 0;
    if (sCountedFrames) {
        ZVUnitDrawCounts most;
        most.mUnits = sMostCounts[0];
        most.mTrees = sMostCounts[1];
        most.mUnitsWithModels = sMostCounts[2];
        most.mTreesWithModels = sMostCounts[3];
        most.mShadowGroups = sMostCounts[4];
        ZVPlayTrace(ZVDescribeUnitDrawCounts(most));
    }
}

} // namespace

ZVUnitMediaLibrary* ZVGetUnitMediaLibrary() { return sLibrary; }

ZVUnitDrawCounts ZVGetUnitDrawCounts()
{
    ZVUnitDrawCounts c;
    c.mUnits = sCounts[0];
    c.mTrees = sCounts[1];
    c.mUnitsWithModels = sCounts[2];
    c.mTreesWithModels = sCounts[3];
    c.mShadowGroups = sCounts[4];
    return c;
}

std::string ZVDescribeUnitDrawCounts(const ZVUnitDrawCounts& c)
{
    return "units drawn " + std::to_string(c.mUnitsWithModels) + " of " + std::to_string(c.mUnits) +
           ", trees drawn " + std::to_string(c.mTreesWithModels) + " of " + std::to_string(c.mTrees) +
           ", shadow groups " + std::to_string(c.mShadowGroups);
}

std::vector<ZVCameraMarkerCopy> ZVCopyCameraPathMarkers(const ZVSMCameraPath& path, const ZVWorld& world)
{
    // A marker being placed (not on the map yet) stands where the world's
    // first placement preview stands, when that preview is a marker's.
    // (Copied under the list's lock: the interface may empty it meanwhile.)
    std::optional<GETransformation> placing;
    bool first = true;
    world.GetGhosts().ForEach([&](const ZVGhostUnit& ghost) {
        if (first && ghost.GetClass() != nullptr && uint32_t(ghost.GetClass()->mId) == kzvCameraMarkerClass)
            placing = ghost.GetTransformation();
        first = false;
    });
    std::vector<ZVCameraMarkerCopy> markers;
    for (const uint32_t id : path.mUnits) {
        const auto* unit = dynamic_cast<const ZVUnit*>(world.GetUnit(id));
        const ZVComplexUnit* full = unit != nullptr ? unit->GetComplexUnit() : nullptr;
        if (full == nullptr) continue;
        ZVCameraMarkerCopy copy;
        copy.mTransformation = placing && unit->GetTile() == nullptr ? *placing : full->mLocation;
        // The markers keep no point of their own to look at: each looks
        // where its view meets the ground.
        copy.mLookAt = GE3DPoint(kzvNoLookAt, kzvNoLookAt, kzvNoLookAt);
        markers.push_back(copy);
    }
    return markers;
}

void ZVInstallUnitDrawing()
{
    if (sLibrary == nullptr) sLibrary = new ZVUnitMediaLibrary(GameLoaders());
    RTSUnitTechnique::sMedia = sLibrary;
    ZVROUnits::sFrameFacts = FillFrameFacts;
    ZVROUnits::sTextWidth = PlateNameWidth;
    ZVROUnits::sDrawName = DrawPlateName;

    ZVUnitPicker::sGameFacts = FillPickerFacts;

    ZVRenderListServices& lists = ZVGetRenderListServices();
    lists.mGatherFrame = GatherFrame;
    lists.mHooks = &sHooks;

    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    services.mShadowMayBeCached = ShadowMayBeCached;
    static bool counting = false;
    if (services.mPrepareUnitFrame && !counting) {
        counting = true;
        // The lists are built once a frame; the first layer to ask counts.
        auto prepare = services.mPrepareUnitFrame;
        services.mPrepareUnitFrame = [prepare] {
            prepare();
            static uint32_t counted = 0;
            ZVGraphics* graphics = gGraphicsThread;
            const uint32_t frame = graphics != nullptr ? graphics->GetFrameStartTime() : 0;
            if (frame != counted) {
                counted = frame;
                CountFrame();
            }
        };
    }

    ZVGraphics::sEmptyRenderLists = SetUpWorldRendering;
    ZVGraphics::sReleaseRenderLists = ReleaseWorldRendering;
    // From the quality change on any thread: carried out by the next copy step.
    ZVGraphics::sSharedVertexBuffers = [](bool prepare) {
        if (prepare)
            ZVROUnits::RequestSharedVertexBufferRebuild();
        else
            ZVROUnits::RequestSharedVertexBufferRelease();
    };
}

void ZVRemoveUnitDrawing()
{
    if (RTSUnitTechnique::sMedia == sLibrary) RTSUnitTechnique::sMedia = nullptr;
    ZVROUnits::sFrameFacts = nullptr;
    ZVROUnits::sTextWidth = nullptr;
    ZVROUnits::sDrawName = nullptr;
    ZVUnitPicker::sGameFacts = nullptr;
    ZVRenderListServices& lists = ZVGetRenderListServices();
    if (lists.mHooks == &sHooks) lists.mHooks = nullptr;
    ZVGetUnitLayerServices().mShadowMayBeCached = nullptr;
    ZVGraphics::sEmptyRenderLists = nullptr;
    ZVGraphics::sReleaseRenderLists = nullptr;
    ZVGraphics::sSharedVertexBuffers = nullptr;
    delete sLibrary;
    sLibrary = nullptr;
}
