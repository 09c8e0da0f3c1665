#include "halvenmoor/shell/ZVPlayWiringHUD.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/simulation/ZVPhysics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/comms/ZVLagStatus.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/editor/ZVSEUIMiniMap.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/hud/ZVAttributeAtlas.h"
#include "halvenmoor/hud/ZVHUDMessages.h"
#include "halvenmoor/hud/ZVHUDMiniMapMarkers.h"
#include "halvenmoor/hud/ZVHUDPanelRefresh.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDStatusIcons.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"
#include "halvenmoor/hud/ZVHUDImprovementQueue.h"
#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUITLObjectives.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUICUnitIconBar.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIFacingArrow.h"
#include "halvenmoor/hud/ZVUIMainGameTargeting.h"
#include "halvenmoor/hud/ZVUIMainGameEvents.h"
#include "halvenmoor/effects/ZVMusicManager.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/hud/ZVUIPlacementPreview.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/world/ZVWorldStart.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/shell/ZVPlayWiringMarkers.h"
#include "halvenmoor/shell/ZVPlayWiringWalls.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/uishell/ZVAMiniMap.h"
#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

ZVSelectedGroup* LocalSelection()
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    if (session == nullptr) return nullptr;
    ZVPlayerOrders* orders = session->GetExecution().GetPlayerOrders(session->GetWorld().mLocalPlayer);
    return orders != nullptr ? &orders->GetSelection() : nullptr;
}

RTSPlayer* LocalPlayer() { return gWorld.GetPlayer(gWorld.mLocalPlayer); }


// ---- the minimap --------------------------------------------------------------------

// The minimap's image in reference pixels (the minimap control's row less
// its border) over the world minimap's terrain image.
constexpr float kMiniMapImageWidth = 158.0f;
constexpr float kMiniMapImageHeight = 136.0f;
constexpr float kToReferenceX = kMiniMapImageWidth / static_cast<float>(RTSMiniMap::kTerrainSide);
constexpr float kToReferenceY = kMiniMapImageHeight / static_cast<float>(RTSMiniMap::kTerrainSide);

GE2DPoint WorldToMiniMap(float x, float y)
{
    if (gMiniMap == nullptr) return GE2DPoint(0.0f, 0.0f);
    const RTSMiniMapPoint p = RTSMiniMapApply(gMiniMap->GetTerrainTransformation(), x, y);
    return GE2DPoint(p.x * kToReferenceX, p.y * kToReferenceY);
}

void MiniMapToWorld(const GE2DPoint& reference, float& x, float& y)
{
    if (gMiniMap == nullptr) {
        x = y = -1.0f;
        return;
    }
    const RTSMiniMapPoint p = RTSMiniMapApply(gMiniMap->GetTerrainInverse(), reference.GetX() / kToReferenceX,
                                              reference.GetY() / kToReferenceY);
    x = p.x;
    y = p.y;
}

bool MapHasTile(int32_t x, int32_t y)
{
    const RTSMap* map = gWorld.GetMap();
    return map != nullptr && x >= 0 && y >= 0 &&
           map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr;
}

float TerrainHeight(float x, float y)
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || map->GetWidth() == 0) return 0.0f;
    const auto last = static_cast<float>(map->GetWidth() - 1);
    const auto tx = static_cast<unsigned long>(std::clamp(std::floor(x + 0.5f), 0.0f, last));
    const auto ty = static_cast<unsigned long>(std::clamp(std::floor(y + 0.5f), 0.0f, last));
    const RTSTile* tile = map->GetTileAt(tx, ty);
    return tile != nullptr ? tile->GetElevation() : 0.0f;
}

// The world minimap draws for the minimap control's rectangle: laid out
// (its images made and the terrain drawn) the first time the control shows
// and again whenever the control in use changes (the editor's minimap, inside
// its border, while the editor is open; the game's otherwise), its unit
// image uploaded every so many frames.
constexpr uint32_t kUnitImageFrames = 30;

bool MiniMapControlRectangle(GERectangle& r)
{
    if (gInScenarioEditor)
        if (const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor())
            if (const ZVSEUIMiniMap* control = editor->GetMiniMap()) {
                r = control->GetInnerRectangle();
                return true;
            }
    const UIForm* form = gUIManager->mInGameForm;
    const UIControl* control = form != nullptr ? form->GetControl(kzvMainGameMinimapControl) : nullptr;
    if (control == nullptr) return false;
    r = control->GetRectangle();
    return true;
}

void ActivateWorldMiniMap()
{
    if (gMiniMap == nullptr || gMiniMap->GetMap() == nullptr || gUIManager == nullptr) return;
    GERectangle r;
    if (!MiniMapControlRectangle(r)) return;
    const auto height = static_cast<float>(gUIManager->GetWindowHeight());
    RTSMiniMapBounds bounds;
    bounds.mLeft = r.GetLeft();
    bounds.mRight = r.GetRight();
    bounds.mTop = height - r.GetTop();
    bounds.mBottom = height - r.GetBottom();
    if (gMiniMap->IsActive() && bounds == gMiniMap->GetBounds()) return;
    gMiniMap->SetBounds(bounds);
    gMiniMap->RedrawTerrain();
    // The control's clicks land through the new transformations: its scroll
    // limits come from the same two tiles the image's corners do (without
    // them every camera move would be held at one corner of an empty
    // rectangle).
    const ZVMap& map = *gMiniMap->GetMap();
    ZVLayOutMiniMap(static_cast<float>(map.GetWidth()), static_cast<float>(map.GetSizeY()),
                    static_cast<float>(map.GetSizeX()));
    const bool images = gMiniMap->GetTerrainTexture() != nullptr && gMiniMap->GetWorldTexture() != nullptr;
    ZVPlayTrace(images ? "minimap images made" : "minimap images missing");
}

// The minimap shows the whole map as the game's view does: with the game's
// Reveal Map option, or while the local player sees all (a power's
// building, the defeated player's view, the cheat).
void SyncMiniMapReveal()
{
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    const bool reveal =
        gWorld.mGameOptions.mRevealMap || (local != nullptr && (local->mRevealAll || local->GetRevealMap()));
    if (reveal == gMiniMap->GetRevealAll()) return;
    gMiniMap->SetRevealAll(reveal);
    gMiniMap->RebuildTexture();
}

void InstallMiniMapSource()
{
    ZVUIMiniMapSource& s = ZVGetMiniMapSource();
    s.updateOutline = [] {
        // A minimap still holding a map the world no longer has (the
        // editor made a new one) is left alone until it gets the new one.
        if (gMiniMap == nullptr || gMiniMap->GetMap() == nullptr || gMiniMap->GetMap() != gWorld.GetGameMap()) return;
        ActivateWorldMiniMap();
        SyncMiniMapReveal();
        static uint32_t frames = 0;
        if (++frames % kUnitImageFrames == 1) gMiniMap->UpdateTexture();
        gMiniMap->RefreshViewRectangle(gMainViewport);
    };
    s.flareTexture = ZVMiniMapFlareTexture;
    s.terrainTexture = []() -> GETexture* { return gMiniMap != nullptr ? gMiniMap->GetTerrainTexture() : nullptr; };
    s.unitTexture = []() -> GETexture* { return gMiniMap != nullptr ? gMiniMap->GetWorldTexture() : nullptr; };
    s.outline = [] {
        std::array<GE2DPoint, 4> corners{};
        if (gMiniMap == nullptr) return corners;
        const std::array<RTSMiniMapPoint, 4>& o = gMiniMap->GetViewOutline();
        for (size_t i = 0; i < 4; ++i) corners[i] = GE2DPoint(o[i].x * kToReferenceX, o[i].y * kToReferenceY);
        return corners;
    };
    s.toMinimap = WorldToMiniMap;
    s.toWorld = MiniMapToWorld;
    s.flares = [] {
        std::vector<ZVUIMiniMapFlare> flares;
        if (gMiniMap == nullptr) return flares;
        for (const ZVMiniMap::EventFlag& f : gMiniMap->GetEventFlags()) flares.push_back({f.mX, f.mY, true});
        return flares;
    };
    s.markers = [] {
        std::vector<std::array<int32_t, 2>> markers;
        if (gMiniMap != nullptr) markers = gMiniMap->GetHudMarkers();
        return markers;
    };
    s.battleMarks = [] {
        std::vector<std::array<int32_t, 2>> tiles;
        if (gMiniMap == nullptr) return tiles;
        for (const ZVMiniMap::BattleMark& mark : gMiniMap->GetBattleMarks()) tiles.push_back({mark.mX, mark.mY});
        return tiles;
    };
    s.hasTile = MapHasTile;
    s.configureAction = [](ZVAMiniMap& action) {
        action.toWorld = MiniMapToWorld;
        action.hasTile = MapHasTile;
        action.closestTile = [](float x, float y, int32_t& tileX, int32_t& tileY) {
            const RTSMap* map = gWorld.GetMap();
            const float last = map != nullptr && map->GetWidth() > 0 ? static_cast<float>(map->GetWidth() - 1) : 0.0f;
            tileX = static_cast<int32_t>(std::clamp(std::floor(x + 0.5f), 0.0f, last));
            tileY = static_cast<int32_t>(std::clamp(std::floor(y + 0.5f), 0.0f, last));
        };
        action.terrainHeight = TerrainHeight;
    };
}

// ---- the targeting modes' scene ----------------------------------------------------------

class WorldTargetingScene : public ZVTargetingScene {
public:
    bool PickGroundPoint(const GE2DPoint& mouse, ZVGroundPoint& point) const override
    {
        const ZVClickScene* scene = ZVUIGetClickScene();
        int32_t x = 0, y = 0;
        if (scene == nullptr || !scene->PickTile(mouse, false, x, y)) return false;
        point.mTileX = x;
        point.mTileY = y;
        point.mX = static_cast<float>(x);
        point.mY = static_cast<float>(y);
        point.mZ = TerrainHeight(point.mX, point.mY);
        return true;
    }
    bool OffersCommand(const ZVClickUnit& unit, uint32_t command) const override
    {
        const auto* source = static_cast<const ZVComplexUnit*>(unit.mSource);
        const ZVUnitClass* unitClass = source != nullptr ? source->GetClass() : nullptr;
        if (unitClass == nullptr) return false;
        for (int32_t id : unitClass->mCommandItemIds)
            if (id != kzvEmptyTechSlot &&
                ZVSelectedGroup::CommandOfNodeInTree(source->GetOwner(), id) == static_cast<int32_t>(command))
                return true;
        return false;
    }
    bool IsImprovementTarget(const ZVClickUnit& unit, int32_t unitSet) const override
    {
        // The local player's unit only, as the improvement order takes it.
        const auto* source = static_cast<const ZVComplexUnit*>(unit.mSource);
        return source != nullptr && source->GetOwner() != nullptr && source->GetOwner() == LocalPlayer() &&
               ZVMayTakeImprovement(*source, unitSet);
    }
    bool IsFinalUpgrade(const ZVClickUnit& unit) const override
    {
        const auto* source = static_cast<const ZVComplexUnit*>(unit.mSource);
        ZVUnitClassUpgrade* stats = source != nullptr ? source->GetStats() : nullptr;
        return stats == nullptr || stats->IsFinalUpgrade();
    }
    std::optional<ZVClickUnit> FindUnit(uint32_t id) const override
    {
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
        if (unit == nullptr) return std::nullopt;
        return ZVWorldClickScene::Describe(*unit);
    }
    bool GetSelectionGroupCentre(float& x, float& y) const override
    {
        const ZVClickScene* scene = ZVUIGetClickScene();
        const std::vector<ZVClickUnit> selection = scene != nullptr ? scene->GetSelection() : std::vector<ZVClickUnit>();
        if (selection.empty()) return false;
        float left = selection[0].mX, right = left, top = selection[0].mY, bottom = top;
        for (const ZVClickUnit& u : selection) {
            left = std::min(left, u.mX);
            right = std::max(right, u.mX);
            top = std::min(top, u.mY);
            bottom = std::max(bottom, u.mY);
        }
        x = (left + right) * 0.5f;
        y = (top + bottom) * 0.5f;
        return true;
    }
    ZVGarrisonVerdict Garrison(const ZVClickUnit& member, const ZVClickUnit& target, bool& garrisonClass) const override
    {
        garrisonClass = false;
        const auto* unit = static_cast<const ZVComplexUnit*>(member.mSource);
        const auto* holder = static_cast<const ZVComplexUnit*>(target.mSource);
        if (unit == nullptr || holder == nullptr) return ZVGarrisonVerdict::kInvalid;
        return ZVPlayGarrisonVerdict(*unit, *holder, garrisonClass);
    }
    // The building placement's previews are the world's ghosts.
    ZVPendingPlacement GetPendingPlacement() const override { return ZVGetPlacementPreview(); }
    void DeletePendingObjects() const override { ZVClearPlacementPreview(); }
};

std::unique_ptr<WorldTargetingScene> sTargetingScene;

// The unit class a technology of the local player's tree places.
bool PlacedClass(uint32_t technology, int32_t& classID, RTSPlayer*& player)
{
    auto* local = dynamic_cast<ZVPlayer*>(LocalPlayer());
    ZVTechTree* tree = local != nullptr ? local->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(int32_t(technology)) : nullptr;
    if (node == nullptr || node->GetID() == 0 || ZVGetUnitClass(node->Data().mUnitClass) == nullptr) return false;
    classID = node->Data().mUnitClass;
    player = local;
    return true;
}

// What the trace last reported of the previews.
std::string sTracedPreviews;

// The previews follow the mouse (in the frame's copy step, on the graphics
// thread); the trace tells each change of their count and of how many of
// them the last frame drew.
void PreviewsFollowMouse(const GE2DPoint& mouse)
{
    ZVMovePlacementPreview(mouse);
    size_t drawn = 0;
    for (const ZVRenderObject::ZVROGhostUnit& record : ZVGetGhostRecords())
        if (record.mModelScale != 0.0f) ++drawn;
    const std::string line = std::to_string(gWorld.GetGhosts().GetCount()) + " drawn " + std::to_string(drawn);
    if (line == sTracedPreviews) return;
    sTracedPreviews = line;
    ZVPlayTrace("placement previews " + line);
}

// The band's units: those the unit picker saw drawn inside it this frame.
std::vector<ZVComplexUnit*> UnitsInBand(const float band[4])
{
    std::vector<ZVComplexUnit*> units;
    const float left = std::min(band[0], band[2]), right = std::max(band[0], band[2]);
    const float top = std::min(band[1], band[3]), bottom = std::max(band[1], band[3]);
    if (gUnitPicker != nullptr) {
        std::vector<uint32_t> found;
        gUnitPicker->SelectUnitsInRectangle(GERectangle(left, top, right, bottom), GE2DPoint(band[0], band[1]),
                                            LocalPlayer(), 0, found, false);
        for (uint32_t id : found)
            if (auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id))) units.push_back(unit);
    }
    ZVPlayTrace("band answered by the picker " + std::to_string(units.size()));
    return units;
}

// ---- the in-game form's panels -----------------------------------------------------------

// What the trace last said, so that only changes are written.
struct TraceState {
    size_t mSelected = 0;
    float mX = -1.0f, mY = -1.0f;
    float mCameraX = -1.0e9f, mCameraY = -1.0e9f;
};

std::string Point(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f", static_cast<double>(x), static_cast<double>(y));
    return text;
}

// Set from the end of a game until the next one shows: the panels hold no
// unit then (the world frees its units' memory as the game is cleared).
std::atomic<bool> sGameEnding{false};

// The local player's interface skin and its text flag, from its tech tree.
bool ReadInterfaceSkin(int32_t& skin, bool& darkText)
{
    auto* player = sGameEnding ? nullptr : dynamic_cast<ZVPlayer*>(LocalPlayer());
    const ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    if (tree == nullptr) return false;
    skin = tree->GetInterfaceSkin();
    darkText = tree->GetDarkSkinText();
    return true;
}

bool LocalInterfaceSkin(bool lockWorld, int32_t& skin, bool& darkText)
{
    if (!lockWorld) return ReadInterfaceSkin(skin, darkText);
    ZVReadHold world(gWorld.GetLock());
    return ReadInterfaceSkin(skin, darkText);
}

class PlayPanels : public ZVUIMainGamePanels {
public:
    PlayPanels(ZVUIFMainGame& form, ZVUserInterface& ui)
        : mForm(form), mGroup(&form, {LocalPlayer, LocalSelection})
    {
        ZVUserInterface* interface = &ui;
        mInterface = interface;
        mGroup.hotKeys = [interface]() -> const ZVUIHotKeyManager* { return interface->GetHotKeys(); };
        // The research display's switch keeps its value in the main group.
        ZVResearchDisplaySetter() = [this](bool on, int32_t value) {
            std::lock_guard hold(mLock);
            mGroup.SetResearchDisplay(on, value);
        };
    }
    ~PlayPanels() override { ZVResearchDisplaySetter() = nullptr; }
    PlayPanels(const PlayPanels&) = delete;
    PlayPanels& operator=(const PlayPanels&) = delete;

    void Initialize() override
    {
        std::lock_guard hold(mLock);
        sGameEnding = false;
        ZVClearLaggingPlayers();
        mForm.SetShowGameClock(gRegistrySettings.mClockDisplay != 0);
        RegisterNamedKeys();
        mGroup.Initialize();
    }
    void RequestRebuild() override { mGroup.RequestRebuild(); }
    // The local player's timed effects on labels 401 and 402 (the world
    // read lock first, as the form's copy takes it).
    void RefreshEffectTimers() override
    {
        ZVReadHold world(gWorld.GetLock());
        std::lock_guard hold(mLock);
        const auto* player = sGameEnding ? nullptr : dynamic_cast<const ZVPlayer*>(LocalPlayer());
        ZVEffectTimers timers;
        if (player != nullptr) {
            std::vector<const RTSPlayer*> players;
            for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i) players.push_back(gWorld.GetPlayer(i));
            timers = ZVGatherEffectTimers(*player, players);
        }
        const std::string format = ZVHUDStringText(0, kzvSecondEffectFormatText);
        mRefresh.RefreshEffectTimers(&mForm, timers, format.c_str());
    }
    // Where the selection goes next, for the minimap (read under the world
    // read lock, like the panels).
    void RefreshMinimapMarkers() override
    {
        std::lock_guard hold(mLock);
        if (gMiniMap == nullptr) return;
        std::vector<GE2DPoint> points;
        if (!sGameEnding) points = ZVMiniMapMarkerPoints(LocalSelection());
        ZVStoreMiniMapMarkers(points, gMiniMap->GetHudMarkers());
    }
    void SetTextColor(const GEColor& colour) override
    {
        std::lock_guard hold(mLock);
        mGroup.SetTextColor(colour);
    }
    void SetUnitBehavior(int32_t behaviour) override
    {
        std::lock_guard hold(mLock);
        mGroup.SetUnitBehavior(mGroup.GetShownUnitID(), behaviour);
    }
    bool GetSelectionChanged() override { return !sGameEnding && mGroup.GetSelectionChanged(); }
    void Update() override
    {
        std::lock_guard hold(mLock);
        if (sGameEnding) {
            mGroup.Release();
            return;
        }
        const uint32_t before = mGroup.GetShownUnitID();
        mGroup.Update();
        const uint32_t shown = mGroup.GetShownUnitID();
        if (shown != before || mGroup.GetShownCommands() != mTracedCommands ||
            mGroup.GetShownGridButtons() != mTracedGrid) {
            mTracedCommands = mGroup.GetShownCommands();
            mTracedGrid = mGroup.GetShownGridButtons();
            if (shown != 0xFFFFFFFFu || before != 0xFFFFFFFFu) {
                ZVPlayTrace("command buttons " + std::to_string(mTracedCommands));
                ZVPlayTrace("grid buttons " + std::to_string(mTracedGrid));
            }
            TraceStatus(shown);
        }
        TraceQueue();
        if (mForm.GetMode() != mTracedMode) {
            mTracedMode = mForm.GetMode();
            ZVPlayTrace("mode " + std::to_string(mTracedMode));
        }
        Trace();
    }
    // The local player's resources, population, epoch bar and idle
    // citizens (the form copies them under the world read lock).
    void RefreshPanels() override
    {
        std::lock_guard hold(mLock);
        const auto* player = sGameEnding ? nullptr : dynamic_cast<const ZVPlayer*>(LocalPlayer());
        if (player == nullptr) return;
        ZVHUDPanelState state = ZVGatherPanelState(*player);
        // The clock (F11) shows the simulation's game time.
        state.mShowGameClock = mForm.GetShowGameClock() && gPhysicsThread != nullptr;
        if (state.mShowGameClock) state.mGameClock = UWideString(gPhysicsThread->GetGameClockText().c_str());
        // The machines that hold the game back, in their players' colours.
        state.mLaggingPlayers = ZVGetLaggingPlayers();
        if (state.mLaggingPlayers != 0) {
            std::vector<const RTSPlayer*> players;
            for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i) players.push_back(gWorld.GetPlayer(i));
            state.mPlayerColours = ZVGatherPlayerColours(players);
        }
        mRefresh.Refresh(&mForm, state);
        RefreshScoresAndNotice(*player);
        std::string line;
        for (int32_t amount : state.mResources) line += " " + std::to_string(amount);
        line += " population " + std::to_string(state.mPopulation) + "/" + std::to_string(state.mPopulationLimit);
        // The finished buildings the player has (a foundation counts once
        // its construction completes), counted only for the trace.
        if (ZVPlayTracing()) {
            int buildings = 0;
            for (const RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                const auto* unit = dynamic_cast<const ZVComplexUnit*>(u);
                buildings += unit != nullptr && unit->IsAlive() && unit->mConstructionComplete != 0 &&
                             unit->GetClass() != nullptr && unit->GetClass()->IsBuilding();
            }
            line += " buildings " + std::to_string(buildings);
            // The epoch the player has reached, as the epoch bar counts it.
            if (const ZVTechTree* tree = player->mTechTree.get()) line += " epoch " + std::to_string(tree->mCurrentEpoch);
        }
        if (line != mTracedResources) {
            mTracedResources = line;
            ZVPlayTrace("resources" + line);
        }
    }
    // The form's controls go with its close (a form covering the in-game
    // form closes it too): the box forgets them until the form opens again.
    void Close() override
    {
        std::lock_guard hold(mLock);
        mGroup.Release();
        mGroup.ForgetControls();
        // The notice's mute ends with the form (the menus and the next game
        // are heard again).
        if (mRefresh.GetMuted() && gSoundManager != nullptr) gSoundManager->SetIsMuted(false);
        mRefresh = ZVHUDPanels();
    }

private:
    // The score rows and the scenario timer, then the notice over the world
    // view: the wait for other players, or the local player's result.
    void RefreshScoresAndNotice(const ZVPlayer& player)
    {
        const ZVHUDPanelSources& sources = ZVGetHUDPanelSources();
        const ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        ZVScoreDisplay scores;
        scores.mEnabled = scenario != nullptr && scenario->GetShowScores();
        if (scores.mEnabled) {
            if (sources.scoringList) sources.scoringList(scores.mRows);
            for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i) {
                const RTSPlayer* p = gWorld.GetPlayer(i);
                scores.mPlayers.push_back(p != nullptr ? ZVScorePlayer{p->GetName(), p->GetColor()} : ZVScorePlayer{});
            }
        }
        std::optional<ZVScenarioTimer> timer;
        if (const ZVScenarioTimer* t = scenario != nullptr ? scenario->GetTimer() : nullptr)
            timer = *t;
        if (scores.mEnabled || timer.has_value() || mScoreRowsShown) {
            ZVScoreFormats formats;
            for (auto [text, id] : {std::pair{&formats.mRow, kzvScoreRowText}, std::pair{&formats.mMinutes, kzvTimerMinutesText},
                                    std::pair{&formats.mSeconds, kzvTimerSecondsText}}) {
                const std::string own = ZVHUDStringText(0, id);
                if (!own.empty()) *text = own;
            }
            mRefresh.RefreshScoreRows(&mForm, scores, timer, formats);
            mScoreRowsShown = scores.mEnabled || timer.has_value();
        }
        const size_t waiting = sources.waitingPlayers ? sources.waitingPlayers() : 0;
        mRefresh.RefreshNotice(
            &mForm, waiting > 0, waiting, player.mQuitState, UWideString(ZVHUDStringText(0, kzvWaitingNoticeText).c_str()),
            [](bool muted) {
                if (gSoundManager != nullptr) gSoundManager->SetIsMuted(muted);
            },
            [](bool won) {
                ZVHUDScenarioDialogue* dialogue = ZVGetInGameDialogue();
                if (dialogue == nullptr) return;
                if (!dialogue->text)
                    dialogue->text = [](int32_t id) { return UWideString(ZVHUDStringText(0, id).c_str()); };
                dialogue->ShowGameResult(won, true, TMGetTime());
            });
    }

    // The keys the user names (selection, tech tree, objectives ...), once
    // the local player's civilisation is known: the first game's keys stay
    // with the form.
    void RegisterNamedKeys()
    {
        if (mNamedKeysRegistered || mInterface == nullptr) return;
        const auto* player = dynamic_cast<const ZVPlayer*>(LocalPlayer());
        const ZVTechTree* tree = player != nullptr ? player->mTechTree.get() : nullptr;
        if (tree == nullptr || tree->mCivilisation < 0 || mInterface->GetHotKeys() == nullptr) return;
        const size_t count = ZVRegisterCustomInGameHotKeys(&mForm, mInterface->GetHotKeys(),
                                                           uint32_t(tree->mCivilisation), ZVMakeInGameHotKeyEvent);
        ZVPlayTrace("named keys " + std::to_string(count));
        mNamedKeysRegistered = true;
    }

    void TraceStatus(uint32_t shown)
    {
        UITextLabel* name = mGroup.GetStatusBox().mNameLabel;
        if (shown == 0xFFFFFFFFu || name == nullptr || name->GetLineCount() == 0) return;
        UWideString text;
        name->GetText(text, 0);
        ZVPlayTrace(std::string("status ") + static_cast<const char*>(text) + " " +
                    mGroup.GetStatusBox().GetHitPointText());
        ZVPlayTrace("status attributes " + std::to_string(mGroup.GetStatusBox().GetAttributeCount()));
    }
    // The grid's queue counts, when they change: "queue TECH xCOUNT ...".
    void TraceQueue()
    {
        std::string line;
        for (unsigned long i = 0; i < kzvGridButtons; ++i) {
            const auto* b = dynamic_cast<const ZVUIFMGResearchButton*>(mForm.GetControl(kzvFirstGridButton + i));
            if (b != nullptr && b->GetDisplayMode() != 0 && b->GetQueueCount() != 0)
                line += " " + std::to_string(b->GetTechnology()) + "x" + std::to_string(b->GetQueueCount());
        }
        if (line == mTracedQueue) return;
        mTracedQueue = line;
        ZVPlayTrace("queue" + line);
    }

    // The selection's size, its centre and the camera's focus, when they
    // change.
    void Trace()
    {
        const ZVSelectedGroup* group = LocalSelection();
        const size_t count = group != nullptr ? group->GetUnitCount() : 0;
        if (count != mTraced.mSelected) {
            mTraced.mSelected = count;
            ZVPlayTrace("selected " + std::to_string(count));
        }
        if (count > 0) {
            float x = 0.0f, y = 0.0f;
            for (size_t i = 0; i < count; ++i) {
                const ZVComplexUnit* u = group->GetUnit(i);
                if (u == nullptr) continue;
                x += u->mPosition.GetX();
                y += u->mPosition.GetY();
            }
            x /= static_cast<float>(count);
            y /= static_cast<float>(count);
            if (std::fabs(x - mTraced.mX) >= 0.5f || std::fabs(y - mTraced.mY) >= 0.5f) {
                mTraced.mX = x;
                mTraced.mY = y;
                ZVPlayTrace("selection at " + Point(x, y));
            }
        }
        const GEVector& focus = gWorld.mCameraControl.mToFocus;
        if (std::fabs(focus.GetX() - mTraced.mCameraX) >= 1.0f || std::fabs(focus.GetY() - mTraced.mCameraY) >= 1.0f) {
            mTraced.mCameraX = focus.GetX();
            mTraced.mCameraY = focus.GetY();
            ZVPlayTrace("camera at " + Point(focus.GetX(), focus.GetY()));
        }
    }

    std::mutex mLock;
    ZVUserInterface* mInterface = nullptr;
    bool mNamedKeysRegistered = false;
    ZVUIFMainGame& mForm;
    ZVUIFMGMainGroup mGroup;
    ZVHUDPanels mRefresh;
    bool mScoreRowsShown = false;
    std::string mTracedResources;
    uint32_t mTracedCommands = 0;
    uint32_t mTracedGrid = 0;
    std::string mTracedQueue;
    int32_t mTracedMode = 0;
    TraceState mTraced;
};

// What the status box shows of a unit: its name, its owner and its hit
// points (the attribute values come with the unit classes' own view).
void DescribeStatusSubject(const ZVHUDStatusRequest& request, ZVHUDStatusSubject& out)
{
    const auto* unit = dynamic_cast<const ZVComplexUnit*>(request.mUnit);
    const ZVUnitClass* unitClass = unit != nullptr ? unit->GetClass() : nullptr;
    if (unitClass == nullptr) return;
    out.mExists = out.mLive = out.mFull = true;
    out.mClassID = static_cast<uint32_t>(unitClass->mId);
    out.mKind = static_cast<uint32_t>(std::max(0, unitClass->mKind));
    UWideString name;
    unit->GetDisplayName(name, false);
    if (name.GetLength() == 0 && unit->GetStats() != nullptr) name = unit->GetStats()->mCustomName;
    if (name.GetLength() == 0) name = unitClass->GetName();
    out.mName = static_cast<const char*>(name);
    out.mOwnerNumber = unit->GetOwner() != nullptr ? unit->GetOwner()->GetPlayerNumber() : 0;
    out.mMaxHitPoints = static_cast<float>(unit->GetMaxHitPoints());
    out.mHitPoints = static_cast<float>(unit->mHitPoints);
    out.mHitPointBar = out.mHitPointText = out.mMaxHitPoints > 0.0f && out.mKind != 1;
    // The calamities and area effects it shows (their buttons' pictures).
    ZVCollectStatusEffectIcons(*unit, out.mEffectIcons);
    // A finished building of the local player shows the improvement its
    // class holds.
    ZVDescribeImprovementQueue(*unit, LocalPlayer(), out);
    // The attributes: the class's values, its owner's upgraded copy and
    // that copy's own base (the class's values again).
    for (uint32_t bit = 0; bit < out.mClassFlags.size(); ++bit)
        out.mClassFlags[bit] = unitClass->mClassFlags.Test(bit);
    const ZVUnitClassUpgrade* stats = unit->GetStats();
    const auto value = [](float base, float upgraded) { return ZVHUDStatusValue{base, upgraded, base}; };
    const auto attack = static_cast<float>(unitClass->mAttack);
    out.mAttack = value(attack, stats != nullptr ? stats->mAttack : attack);
    out.mRange = value(unitClass->mRange, stats != nullptr ? unitClass->mRange + stats->mRangeBonus : unitClass->mRange);
    out.mSpeed = value(unitClass->mMaxVelocity, stats != nullptr ? stats->mMaxVelocity : unitClass->mMaxVelocity);
    for (size_t k = 0; k < out.mArmour.size(); ++k) {
        const auto armour = static_cast<float>(unitClass->mArmour[k]);
        out.mArmour[k] = value(armour, stats != nullptr ? stats->mArmour[k] : armour);
    }
    out.mCurrentSpeed = out.mSpeed.mUpgraded;
    out.mMaxVelocity = out.mSpeed.mUpgraded;
    out.mFirstCapacity = unitClass->mGarrisonCapacity;
    // The room its held units take (the box shows what is left of it).
    if (out.mFirstCapacity > 0) out.mUsedCapacity = std::max(out.mFirstCapacity - unit->mFreeCapacity, 0);
    // The carried resource and what a citizen can carry.
    out.mResourceType = static_cast<uint32_t>(std::max(0, unit->mResourceType));
    out.mResourceAmount = static_cast<float>(unit->mResourceAmount);
    out.mCarryCapacity = static_cast<float>(stats != nullptr ? stats->mCarryAmount : unitClass->mCarryAmount);
    if (const auto* owner = dynamic_cast<const ZVPlayer*>(unit->GetOwner())) {
        // As the local player knows it (a player not met yet stays unknown).
        const auto* viewer = dynamic_cast<const ZVPlayer*>(LocalPlayer());
        out.mCivilizationName = static_cast<const char*>(owner->GetCivilizationNameFor(viewer, true));
        // The local player's own live units show their improvement levels.
        out.mOwnedByLocal = owner == LocalPlayer() && unit->IsAlive();
        if (out.mOwnedByLocal)
            for (size_t k = 0; k < out.mImprovementLevels.size(); ++k)
                out.mImprovementLevels[k] = owner->GetImprovementLevel(unitClass->mId, int32_t(k));
    }
}

// The facing arrow of a right drag, drawn by the command control in the
// interface's drawing phase on the graphics thread.
ZVUIFacingArrow sFacingArrow;
float sTracedArrowYaw = 1000.0f;

void DrawFacingArrow(float yaw, const GE3DPoint& at)
{
    GERasterizer* r = gRasterizer;
    if (r == nullptr) return;
    const unsigned long screen = gGraphicsThread != nullptr ? gGraphicsThread->GetScreenIndex() : 0;
    sFacingArrow.Draw(*r, screen, gMainViewport, yaw, at, gWorld.mCameraControl.mZoom);
    // Each new heading once in the trace.
    if (std::fabs(yaw - sTracedArrowYaw) > 0.2f) {
        sTracedArrowYaw = yaw;
        char line[96];
        std::snprintf(line, sizeof line, "facing arrow %.2f at %.1f %.1f", double(yaw), double(at.GetX()),
                      double(at.GetY()));
        ZVPlayTrace(line);
    }
}

} // namespace

// The calamity a node of the local player's tree casts (a node of sub-kind
// 41 names it by its item value), with the selected units able to use the
// node as its casters, in selection order: those whose classes the node
// lists and those whose class values hold it in an ability slot. A
// player's own power (kind 8) has none.
bool ZVPlayCalamityChoice(int32_t technology, ZVUICalamityChoice& out)
{
    auto* player = dynamic_cast<ZVPlayer*>(LocalPlayer());
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(technology) : nullptr;
    if (node == nullptr || node->mData == nullptr || node->Data().mSubKind != 41) return false;
    const int32_t id = node->Data().mItemValue;
    const ZVCalamityClass* c = id >= 0 ? ZVCalamityManager::GetSingleton().GetCalamityClass(uint32_t(id)) : nullptr;
    if (c == nullptr) return false;
    out.calamity = c;
    out.player = player;
    out.casters.clear();
    const ZVSelectedGroup* group = node->Data().mKind != 8 ? LocalSelection() : nullptr;
    for (size_t i = 0; group != nullptr && i < group->GetUnitCount(); ++i) {
        ZVComplexUnit* u = group->GetUnit(i);
        if (u != nullptr && u->GetClass() != nullptr && u->mHitPoints > 0 &&
            ZVSelectedGroup::CanUseTechnology(*u, technology))
            out.casters.push_back(u);
    }
    return true;
}

void ZVInstallCalamityCastWiring(ZVACalamity& cast)
{
    cast.livingUnitClass = [](uint32_t unitID, uint32_t& classID) {
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(unitID));
        if (unit == nullptr || unit->mHitPoints <= 0 || unit->GetClass() == nullptr) return false;
        classID = static_cast<uint32_t>(unit->GetClass()->mId);
        return true;
    };
    cast.tileHeight = [](uint32_t tileX, uint32_t tileY, float& height) {
        const RTSMap* map = gWorld.GetMap();
        const RTSTile* tile =
            map != nullptr && tileX < map->GetWidth() && tileY < map->GetWidth() ? map->GetTileAt(tileX, tileY) : nullptr;
        if (tile == nullptr) return false;
        height = tile->GetElevation();
        return true;
    };
}

namespace {

// The classes a wall or gate technology of the local player's tree places:
// a wall technology's class is its wall; a gate goes into the walls of the
// first class offering it that is a wall segment (class flag 26), else of
// its first offering class.
bool PlacementClasses(uint32_t technology, uint32_t& wallClass, uint32_t& gateClass)
{
    auto* player = dynamic_cast<ZVPlayer*>(LocalPlayer());
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(int32_t(technology)) : nullptr;
    if (node == nullptr || node->GetID() == 0) return false;
    const ZVTechTreeNodeData& data = node->Data();
    const ZVUnitClass* placed = ZVGetUnitClass(data.mUnitClass);
    if (placed == nullptr) return false;
    wallClass = gateClass = uint32_t(data.mUnitClass);
    if (dynamic_cast<const ZVUCGate*>(placed) == nullptr) return true;
    if (data.mOfferingClasses.empty()) return false;
    wallClass = uint32_t(data.mOfferingClasses.front());
    for (int32_t offering : data.mOfferingClasses) {
        const ZVUnitClass* c = ZVGetUnitClass(offering);
        if (c != nullptr && c->mClassFlags.Test(26)) {
            wallClass = uint32_t(offering);
            break;
        }
    }
    return true;
}

// A sound of the sound table, played once (the panel's and the keys'
// answers to a command, the buttons' clicks); an empty entry plays nothing.
void PlayTableSound(uint32_t entry)
{
    if (ZVSoundObjectMedia* sound = ZVSoundObjectMedia::Get(entry)) sound->PlayDefault();
}

void InstallTextServices(ZVUserInterface& ui)
{
    ZVHUDTextServices& t = ZVGetHUDTextServices();
    t.mouseMode = [] {
        const ZVUIFMainGame* form = ZVPlayInGameForm();
        return form != nullptr ? form->GetMode() : 0;
    };
    ZVUserInterface* interface = &ui;
    t.hotKeys = [interface]() -> const ZVUIHotKeyManager* { return interface->GetHotKeys(); };
}

} // namespace

ZVTargetingScene& ZVPlayTargetingScene()
{
    static WorldTargetingScene scene;
    return scene;
}

ZVGarrisonVerdict ZVPlayGarrisonVerdict(const ZVComplexUnit& unit, const ZVComplexUnit& holder, bool& garrisonClass)
{
    garrisonClass = false;
    const ZVUnitClass* holderClass = holder.GetClass();
    if (holderClass == nullptr || unit.GetClass() == nullptr || &unit == &holder || !unit.IsAlive() ||
        !holder.IsAlive() || holder.mConstructionComplete == 0 || holder.GetOwner() != unit.GetOwner())
        return ZVGarrisonVerdict::kInvalid;
    // The local civilisation's garrison building takes the garrison order,
    // which lets in the units that may garrison, as many as its room holds.
    const auto* local = dynamic_cast<const ZVPlayer*>(LocalPlayer());
    const int32_t garrisonBuilding = local != nullptr ? local->GetCivSpecificUnitClassID(5) : 0;
    if (garrisonBuilding > 0 && holderClass->mId == garrisonBuilding) {
        garrisonClass = true;
        if (!ZVUGLoadGarrison::MayGarrison(unit) || holderClass->mGarrisonCapacity <= 0)
            return ZVGarrisonVerdict::kInvalid;
        const int32_t room = holderClass->mGarrisonCapacity - holder.mGarrisonPoints;
        const int32_t cost = std::max(unit.GetClass()->mOccupancy, 0);
        return room <= 0 || room < cost ? ZVGarrisonVerdict::kFull : ZVGarrisonVerdict::kAccepts;
    }
    // Any other holder (a town centre, a tower, a transport) takes the load
    // order: the unit must pass the holder's own boarding test and fit in
    // the room left.
    const auto* carrier = dynamic_cast<const ZVUCTransport*>(holderClass);
    if (carrier == nullptr) return ZVGarrisonVerdict::kInvalid;
    std::vector<ZVComplexUnit*> boarding{const_cast<ZVComplexUnit*>(&unit)}, refused;
    carrier->FilterLoadableUnits(boarding, holder, refused);
    if (boarding.empty()) return ZVGarrisonVerdict::kInvalid;
    return holder.mFreeCapacity < holder.GetCargoSizeIn(unit) ? ZVGarrisonVerdict::kFull : ZVGarrisonVerdict::kAccepts;
}

void ZVInstallLocalPlayerSounds()
{
    gPlayerServices.mPlaySound = [](int32_t entry) {
        if (entry > 0) PlayTableSound(static_cast<uint32_t>(entry));
    };
}

void ZVRemoveLocalPlayerSounds() { gPlayerServices.mPlaySound = nullptr; }

// The local player's objectives and the scenario's shown texts, read from
// the world's scenario manager.
void InstallScenarioServices(ZVUserInterface& ui)
{
    ZVObjectiveServices& objectives = ZVGetObjectiveServices();
    objectives.localObjectives = [](std::vector<ZVObjectiveEntry>& out) {
        out.clear();
        ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        if (scenario == nullptr || gWorld.mLocalPlayer >= ZVScenarioManager::kPlayerSlots) return;
        const auto& definitions = scenario->mMediaStrings.mObjectives;
        for (const ZVSMObjectiveState& state : scenario->mObjectiveStates[gWorld.mLocalPlayer]) {
            if (state.mObjective < 0 || size_t(state.mObjective) >= definitions.size()) continue;
            out.push_back({state.mObjective, state.mCompleted != 0, definitions[size_t(state.mObjective)].mName});
        }
    };
    objectives.objectiveCount = [] {
        const ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        return scenario != nullptr ? int32_t(scenario->mMediaStrings.mObjectives.size()) : 0;
    };
    objectives.helpText = [](int32_t objective) {
        const ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        if (scenario == nullptr || objective < 0 || size_t(objective) >= scenario->mMediaStrings.mObjectives.size())
            return UWideString();
        return scenario->mMediaStrings.mObjectives[size_t(objective)].mHelp;
    };
    objectives.markSeen = [&ui](int32_t objective) {
        ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        if (scenario != nullptr && scenario->MarkObjectiveRead(gWorld.mLocalPlayer, objective)) ui.PostRefreshObjectives();
    };
    ZVSMDisplay& display = ZVGetScenarioDisplay();
    display.localPlayer = [] { return int32_t(gWorld.mLocalPlayer); };
    display.fadeIn = [](uint32_t ms) {
        if (gGraphicsThread != nullptr) gGraphicsThread->PostFadeIn(ms);
    };
    display.fadeOut = [](uint32_t ms) {
        if (gGraphicsThread != nullptr) gGraphicsThread->PostFadeOut(ms);
    };
    display.refreshObjectives = [&ui] { ui.PostRefreshObjectives(); };
    display.rebuildMiniMap = [] {
        if (gMiniMap != nullptr) gMiniMap->RebuildTexture();
    };
    // The scenario's music, on this machine.
    ZVSMGameServices& game = ZVGetScenarioGameServices();
    game.playSong = [](uint32_t song) {
        if (gMusicManager == nullptr) return;
        gMusicManager->SwitchScore(int32_t(song));
        gMusicManager->Start();
    };
    game.stopMusic = [] {
        if (gMusicManager != nullptr) gMusicManager->Stop();
    };
    game.setMusicAction = [](uint32_t level) {
        if (gMusicManager != nullptr) gMusicManager->SetAction(level);
    };
    game.setMusicMood = [](uint32_t mood) {
        if (gMusicManager != nullptr) gMusicManager->SetMood(mood);
    };
    // The scenario's dialogue lines go to the in-game form's dialogue box
    // (message 1058), and the box closes (message 1074) when none is left.
    display.showDialog = [&ui](const ZVSMDialogMessage& message) {
        ZVDialogueMessage line;
        line.mText = message.mText;
        line.mSoundFile = message.mVoice;
        line.mSpeakerClass = int32_t(message.mSpeakerClass);
        line.mScrollTime = message.mDuration;
        line.mSpeakerUnit = message.mSpeakerUnit;
        ui.PostDialogMessage(line);
    };
    display.closeDialog = [&ui] { ui.PostCloseScenarioDialogue(); };
}

void ZVInstallPlayWiringHUD(ZVUserInterface& ui)
{
    InstallScenarioServices(ui);
    ZVInstallHUDWorldViews({LocalPlayer, LocalSelection});
    ZVGetUnitIconBarSources() = {LocalPlayer, LocalSelection};
    InstallTextServices(ui);
    ZVGetHUDServices().playSound = PlayTableSound;
    ZVInstallLocalPlayerSounds();
    // The world's start reports the game's state (and a loaded game's
    // checksum) on line 28 of the in-game form's error log.
    ZVGetWorldStartHooks().mReportGameState = [](const UWideString& text) {
        if (ZVUIFMainGame* form = ZVPlayInGameForm()) form->SetMessageText(text, 28);
        ZVPlayTrace(std::string("message line 28 ") + static_cast<const char*>(text));
        // Where the started game's camera looks (whole tiles).
        const GEVector look = gWorld.mCameraControl.GetLookAtPoint();
        ZVPlayTrace("start camera " + std::to_string(long(std::lround(look.GetX()))) + " " +
                    std::to_string(long(std::lround(look.GetY()))));
    };
    // A game's start empties the message line the last game wrote.
    ZVGetGameStartSeams().clearMessageLine = [] {
        if (ZVUIFMainGame* form = ZVPlayInGameForm()) form->SetMessageText(UWideString(), 0);
    };
    ZVStatusSubjectHook() = DescribeStatusSubject;
    // A lag status reaches the interface thread (its notice, message 1090).
    ZVSetLagStatusListener([](uint16_t lag, bool flag) {
        if (gUserInterface != nullptr) gUserInterface->PostLagStatus(lag, flag);
    });
    ZVPlacementPreviewWorld& previews = ZVGetPlacementPreviewWorld();
    previews.ghosts = &gWorld.GetGhosts();
    previews.placedClass = PlacedClass;
    previews.define4Class = [](int32_t classID) {
        const auto* local = dynamic_cast<const ZVPlayer*>(LocalPlayer());
        return local != nullptr && classID > 0 && local->GetCivSpecificUnitClassID(4) == classID;
    };
    sTracedPreviews.clear();
    // The scenario dialogue's lines, pause and end reach the in-game form;
    // its voice plays under the interface's sound category.
    ZVRegisterMainGameHandlers(ui);
    ZVInGameDialogueSources& dialogue = ZVGetInGameDialogueSources();
    dialogue.sound = ZVMakeDialogueSound([]() -> SESoundManager* { return gSoundManager; }, 49);
    dialogue.speakerName = [](int32_t unitClass) {
        const ZVUnitClass* c = ZVGetUnitClass(unitClass);
        return c != nullptr ? c->GetName() : UWideString();
    };
    sTargetingScene = std::make_unique<WorldTargetingScene>();
    ZVSetTargetingScene(sTargetingScene.get());
    InstallMiniMapSource();
    if (auto* scene = dynamic_cast<ZVWorldClickScene*>(ZVUIGetClickScene())) scene->unitsInBand = UnitsInBand;
    const UIManager* manager = ui.GetUIManager();
    ZVLoadAttributeBitmaps(manager != nullptr && manager->GetWindowWidth() > 0
                               ? static_cast<uint32_t>(manager->GetWindowWidth())
                               : 1024u,
                           32u);
    ZVLoadMiniMapFlareTexture();
    // The command panel's pictures: the entries follow the button records,
    // and load their icons and frames from the program's textures at the
    // interface's texture depth with the alpha flag set, as the interface's
    // own pictures are (at 16 bits a pixel: four alpha bits, not one). The
    // veil over a button that cannot be used now is partly clear; with one
    // alpha bit it turns opaque and hides the button's picture.
    if (ZVButtonObjectMedia::GetCount() != ZVButtonObject::GetCount()) ZVButtonObjectMedia::LoadTable();
    GETextureDescription buttonTextures;
    buttonTextures.mBitsPerPixel = gRegistrySettings.mTextureBitDepth == 32 ? 32u : 16u;
    buttonTextures.mHighResolutionAlpha = true;
    ZVButtonObjectMedia::SetTextureSource(gTextureManager, buttonTextures,
                                          manager != nullptr && manager->GetWindowWidth() > 0
                                              ? static_cast<unsigned long>(manager->GetWindowWidth())
                                              : 1024ul);
    // The world view's ground picks and the selection's centre.
    ZVUIWorldView& view = ZVGetWorldView();
    ZVUseMainViewportPicking(view);
    // Where the picks of units and ground miss, the tile under the pixel.
    view.pickGround = [pick = view.pickGround](const GE2DPoint& screen, GE3DPoint& ground) {
        if (pick && pick(screen, ground)) return true;
        const ZVMap* map = gWorld.GetGameMap();
        long x = 0, y = 0;
        if (map == nullptr || map->GetTileAtPixel(gMainViewport, screen, x, y) == nullptr) return false;
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        ground = GE3DPoint(fx, fy, TerrainHeight(fx, fy));
        return true;
    };
    if (manager != nullptr && manager->GetWindowWidth() > 0 && manager->GetWindowHeight() > 0) {
        view.mWindowWidth = static_cast<float>(manager->GetWindowWidth());
        view.mWindowHeight = static_cast<float>(manager->GetWindowHeight());
        view.mViewRect = GERectangle(0.0f, 0.0f, view.mWindowWidth - 1.0f, view.mWindowHeight - 1.0f);
        view.mViewportRect = view.mViewRect;
    }
    view.selectionCentre = [](float& x, float& y) {
        return sTargetingScene != nullptr && sTargetingScene->GetSelectionGroupCentre(x, y);
    };
    sFacingArrow.Load(gModelManager, gTextureManager);
    sTracedArrowYaw = 1000.0f;
    view.drawArrow = DrawFacingArrow;
    // The panels give their units back before the world is cleared.
    ZVUILifecycleServices& life = ui.GetLifecycleServices();
    life.releaseWorldRendering = [release = life.releaseWorldRendering] {
        sGameEnding = true;
        if (ZVUIFMainGame* form = ZVPlayInGameForm())
            if (form->GetPanels() != nullptr) form->GetPanels()->Close();
        if (release) release();
    };
    if (ZVUIFMainGame* form = ZVPlayInGameForm()) {
        form->SetPanels(new PlayPanels(*form, ui));
        // The classes an improvement may go to: those of its target's unit
        // set in the local player's tree.
        form->mImprovementUnitSet = [](int32_t technologyId) {
            ZVHUDWorldRead lock;
            auto* local = dynamic_cast<ZVPlayer*>(LocalPlayer());
            return ZVImprovementUnitSet(local != nullptr ? local->GetTechTree() : nullptr, technologyId);
        };
        // The mouse pointer follows the modes; the pick reads the rasterizer.
        // A building's placement starts when the local player may build it
        // with the builder (0), else the refusal's reason.
        form->GetHooks().buildTest = [](uint32_t builderID, uint32_t technologyID) -> uint32_t {
            auto* player = dynamic_cast<ZVPlayer*>(LocalPlayer());
            const auto* builder = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(builderID));
            const int32_t builderClass =
                builder != nullptr && builder->GetClass() != nullptr ? builder->GetClass()->mId : 0;
            int32_t reason = 0;
            if (player != nullptr && player->CanUseTechNode(int32_t(technologyID), builderClass, 1, true, 3, false,
                                                            true, &reason, nullptr))
                return 0;
            return reason > 0 ? uint32_t(reason) : 1u;
        };
        // A click that places a building asks the local player whether it
        // may use the item now (as a placement asks: producer 32, cost,
        // limit 3, population); a refusal is told through the player's
        // events, its kind from the missing resource.
        if (ZVABuild* build = form->GetBuildAction()) {
            ZVBuildRules& rules = build->GetRules();
            rules.mLocalPlayer = LocalPlayer() != nullptr ? LocalPlayer()->GetPlayerNumber() : 0;
            rules.canPlace = [](uint32_t item, uint32_t& code, UWideString& text) {
                auto* player = dynamic_cast<ZVPlayer*>(LocalPlayer());
                if (player == nullptr) return false;
                int32_t reason = 0, missing = 0;
                if (player->CanUseTechNode(int32_t(item), 32, 1, true, 3, false, true, &reason, &missing)) return true;
                code = uint32_t(missing);
                UWideString found;
                if (reason > 0 && gUIManager != nullptr && gUIManager->GetStringTable() != nullptr &&
                    gUIManager->GetStringTable()->GetString(uint32_t(reason), found) == 0)
                    text = found;
                return false;
            };
            rules.footprint = [](uint32_t item) -> uint32_t {
                int32_t classID = 0;
                RTSPlayer* player = nullptr;
                const ZVUnitClass* placed = PlacedClass(item, classID, player) ? ZVGetUnitClass(classID) : nullptr;
                return placed != nullptr && placed->mTileSize > 0 ? uint32_t(placed->mTileSize) : 0u;
            };
            rules.addEvent = [](uint32_t type, const UWideString& text, uint32_t textID, uint32_t unitID) {
                auto* player = dynamic_cast<ZVPlayer*>(LocalPlayer());
                if (player == nullptr) return;
                if (text.GetLength() != 0 || textID == 0)
                    player->mEvents.AddEvent(int32_t(type), text, unitID, false, 1);
                else
                    player->mEvents.AddEventByTextID(int32_t(type), int32_t(textID), unitID, false, 1);
            };
        }
        if (ZVACalamity* cast = form->GetCalamityAction()) ZVInstallCalamityCastWiring(*cast);
        form->GetHooks().localPlayerHasSelection = [] {
            const ZVSelectedGroup* group = LocalSelection();
            return group != nullptr && group->GetUnitCount() > 0;
        };
        // Wall and gate placement for the local player; the pointer of
        // the modes and of the unit under the mouse, with its cursor effect.
        form->GetHooks().localPlayerIndex = [] { return uint32_t(gWorld.mLocalPlayer); };
        form->GetHooks().placementClasses = PlacementClasses;
        form->GetHooks().calamityChoice = ZVPlayCalamityChoice;
        form->GetHooks().calamityClass = [](uint32_t id, ZVUICalamityChoice& out) {
            out.calamity = ZVCalamityManager::GetSingleton().GetCalamityClass(id);
            out.player = dynamic_cast<ZVPlayer*>(LocalPlayer());
            return out.calamity != nullptr;
        };
        // A building's placement previews it in the world's ghost list.
        form->GetHooks().createGhost = [](uint32_t technology) { ZVCreatePlacementPreview(technology); };
        form->GetHooks().createClassGhost = [](int32_t classID) {
            ZVCreatePlacementPreviewOfClass(classID, LocalPlayer());
        };
        form->GetHooks().ghostsFollowMouse = PreviewsFollowMouse;
        form->GetHooks().setMousePointer = ZVSetGameMousePointer;
        // A mode change marks the form for its next refresh: the panels are
        // rebuilt (a command laid out while the cancel button showed is
        // laid out again once it is gone).
        form->GetHooks().postInvalidate = [] {
            if (ZVUIFMainGame* shown = ZVPlayInGameForm()) shown->Invalidate();
        };
        form->GetHooks().playSound = PlayTableSound;
        form->GetHooks().localInterfaceSkin = LocalInterfaceSkin;
        // A command click shows its marker on the ground and is counted.
        if (ZVAMouseClick* click = form->GetMouseClickAction()) ZVInstallClickMarkers(*click);
    }
    ZVInstallWallPlacement();
}

void ZVRemovePlayWiringHUD()
{
    ZVGetObjectiveServices() = ZVObjectiveServices();
    // Only what this file installed: the scenario's other hooks are their
    // own files'.
    ZVSMDisplay& display = ZVGetScenarioDisplay();
    display.localPlayer = nullptr;
    display.fadeIn = nullptr;
    display.fadeOut = nullptr;
    display.refreshObjectives = nullptr;
    display.rebuildMiniMap = nullptr;
    display.showDialog = nullptr;
    display.closeDialog = nullptr;
    ZVSMGameServices& game = ZVGetScenarioGameServices();
    game.playSong = nullptr;
    game.stopMusic = nullptr;
    game.setMusicAction = nullptr;
    game.setMusicMood = nullptr;
    ZVRemoveWallPlacement();
    if (ZVUIFMainGame* form = ZVPlayInGameForm()) {
        form->SetPanels(nullptr);
        form->GetHooks().localPlayerHasSelection = nullptr;
        form->GetHooks().buildTest = nullptr;
        if (ZVABuild* build = form->GetBuildAction()) build->GetRules() = ZVBuildRules();
        form->GetHooks().localPlayerIndex = nullptr;
        form->GetHooks().placementClasses = nullptr;
        form->GetHooks().calamityChoice = nullptr;
        form->GetHooks().calamityClass = nullptr;
        form->GetHooks().createGhost = nullptr;
        form->GetHooks().createClassGhost = nullptr;
        form->GetHooks().ghostsFollowMouse = nullptr;
        form->GetHooks().setMousePointer = nullptr;
        form->GetHooks().postInvalidate = nullptr;
        form->GetHooks().playSound = nullptr;
        form->GetHooks().localInterfaceSkin = nullptr;
        if (ZVAMouseClick* click = form->GetMouseClickAction()) ZVRemoveClickMarkers(*click);
    }
    ZVGetHUDServices().playSound = nullptr;
    ZVRemoveLocalPlayerSounds();
    ZVGetWorldStartHooks().mReportGameState = nullptr;
    ZVGetGameStartSeams().clearMessageLine = nullptr;
    ZVFreeAttributeBitmaps();
    ZVFreeMiniMapFlareTexture();
    ZVGetUnitIconBarSources() = ZVUnitIconBarSources();
    ZVStatusSubjectHook() = nullptr;
    ZVSetLagStatusListener(nullptr);
    ZVGetWorldView() = ZVUIWorldView();
    sFacingArrow.Free();
    ZVGetMiniMapSource() = ZVUIMiniMapSource();
    if (auto* scene = dynamic_cast<ZVWorldClickScene*>(ZVUIGetClickScene())) scene->unitsInBand = nullptr;
    ZVSetTargetingScene(nullptr);
    sTargetingScene.reset();
    ZVClearPlacementPreview();
    ZVGetPlacementPreviewWorld() = ZVPlacementPreviewWorld();
    ZVReleaseInGameDialogue();
    ZVGetInGameDialogueSources() = ZVInGameDialogueSources();
    ZVResetHUDTextServices();
}

ZVUIFMainGame* ZVPlayInGameForm()
{
    return gUIManager != nullptr ? dynamic_cast<ZVUIFMainGame*>(gUIManager->mInGameForm) : nullptr;
}
