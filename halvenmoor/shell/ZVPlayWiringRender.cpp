/*
 * Gives the drawing code its view of the running game. The fill functions copy facts about the
 * map, players, forms and terrain out of the world into plain structures, and the renderers reach
 * them through static function pointers, which ZVInstallPlayWiringRender sets and
 * ZVRemovePlayWiringRender takes back. Where there is no map, the fields drawn from it keep the
 * values the caller put there. The reflection mask is the one hook that had an earlier function,
 * which is remembered and restored.
 */
#include "halvenmoor/shell/ZVPlayWiringRender.h"

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A terrain debug label at the pixel of its world point, in the main game
// form's view areas (the panels cover the rest).
void DrawTerrainLabel(const UWideString& text, const GE3DPoint& world)
{
    // Without the in-game form there is no view area to draw into, so the label is dropped.
    ZVUIFMainGame* form = ZVPlayInGameForm();
    if (form == nullptr || gUIManager == nullptr) return;
    GE2DPoint pixel;
    gFrameViewport.ConvertWorldToPixel(world, pixel);
    UIStyledText label(gUIManager->GetFont(0));
    label.SetText(text);
    label.SetLocation(pixel);
    label.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
    form->DrawWorldText(form->GetRectangle(), label);
}

uint32_t TileTerrainKind(void* map, int32_t x, int32_t y)
{
    // Negative coordinates are caught before the casts, which would turn -1 into a huge index.
    // These and missing tiles give kind 0, which the water count below does not include.
    if (x < 0 || y < 0) return 0;
    const RTSTile* tile = static_cast<const RTSMap*>(map)->GetTileAt((unsigned long)x, (unsigned long)y);
    return tile != nullptr ? tile->GetTerrainKind() : 0;
}

// The reflection mask's inputs before the game's were installed.
bool (*sDefaultReflectionInputs)(ZVReflectionTileMask::Inputs&) = nullptr;

} // namespace

bool ZVFillReflectionMaskInputs(ZVReflectionTileMask::Inputs& out)
{
    RTSMap* map = gWorld.GetMap();
    // False tells the caller there is nothing to mark; the structure is left untouched.
    if (map == nullptr) return false;
    // Starts from a fresh structure because the shore points are appended and the water count may
    // be added up; old values would otherwise mix in.
    out = ZVReflectionTileMask::Inputs();
    // The width alone gives the size, and it is used for both axes.
    out.mSize = map->GetWidth();
    out.mTerrainKind = TileTerrainKind;
    // Handed back as the first argument of TileTerrainKind, which casts it to the map again, so it
    // must stay a pointer to an RTSMap.
    out.mContext = map;
    // The analysis of this map: its water regions and where they meet the
    // land (ordinary shores and those of terrain 9). An analysis of another
    // map (or none yet) has no say.
    const ZVAIContinentManager& analysis = gAIContinentManager;
    if (analysis.GetWidth() != long(out.mSize)) {
        // Without it the water tiles alone are marked.
        for (uint32_t x = 0; x < out.mSize; ++x)
            for (uint32_t y = 0; y < out.mSize; ++y) {
                // Kinds 1 and 10 are counted as water: a map with three tiles of kind 1 and two of
                // kind 10 gives 5. The shore points stay empty on this path.
                const uint32_t kind = TileTerrainKind(map, int32_t(x), int32_t(y));
                if (kind == 1 || kind == 10) ++out.mWaterTileCount;
            }
        return true;
    }
    out.mWaterTileCount = analysis.GetWaterTileCount();
    // Both kinds of shore end up in one list, the ordinary ones first, with their coordinates
    // narrowed to 32 bits.
    for (const std::vector<U2DPoint<long>>* points : {&analysis.GetShoreTiles(), &analysis.GetTerrain9ShoreTiles()})
        for (const U2DPoint<long>& p : *points) out.mShorePoints.push_back({int32_t(p.x), int32_t(p.y)});
    return true;
}

void ZVFillInterfaceGameView(ZVUIGameView& view)
{
    view.mInGameForm = gUIManager != nullptr ? gUIManager->mInGameForm : nullptr;
    if (const UIForm* form = view.mInGameForm)
        if (const UIControl* minimap = form->GetControl(kzvMainGameMinimapControl)) {
            // Only ever raised here, never lowered, so a view that is filled again keeps an
            // earlier true.
            view.mHasMiniMap = true;
            view.mMiniMapRectangle = minimap->GetRectangle();
        }
    if (const RTSMap* map = gWorld.GetMap()) {
        view.mMapWidth = map->GetSizeX();
        view.mMapHeight = map->GetSizeY();
        view.mMesh = map->GetTerrainMesh();
    }
    view.mHasEffectManager = gWorld.GetFXManager() != nullptr;
}

void ZVFillTerrainGameView(ZVTerrainView& view)
{
    if (RTSMap* map = gWorld.GetMap()) {
        view.mMesh = map->GetTerrainMesh();
        // The environment names belong to ZVMap; a map of another class still supplies its mesh
        // and leaves the names alone.
        if (const auto* zv = dynamic_cast<const ZVMap*>(map)) {
            view.mEnvironment1 = zv->GetEnvironmentName();
            view.mEnvironment2 = zv->GetNightEnvironmentName();
        }
    }
    // Any one of the four conditions reveals the map: with fog enabled and shown and no editor,
    // the game option alone is enough.
    view.mReveal = !ZVMap::GetFogOfWarEnabled() || !ZVMap::GetFogOfWarShown() || ZVGetUnitServices().mEditorMode ||
                   gWorld.mGameOptions.mRevealMap;
    if (const RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer)) {
        view.mHasLocalPlayer = true;
        view.mLocalPlayerColor = local->GetColor();
    }
    // The labels go into the in-game form's view areas: without the form
    // there is no interface to show them in.
    view.mInterfaceShown = ZVPlayInGameForm() != nullptr;
    const NESynchronousCommunications* communications = ZVGetCommunications().mObject;
    view.mMultiplayer = communications != nullptr && communications->GetIsMultiplayerSession();
    // The editor's area highlight, read under the interface lock the copy
    // step holds.
    if (const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor())
        view.mEditorBrushActive = editor->GetBrushArea(view.mBrushArea);
}

void ZVFillTerrainTileFacts(int32_t x, int32_t y, ZVTerrainTileFacts& facts)
{
    const auto* map = dynamic_cast<const ZVMap*>(gWorld.GetMap());
    if (map == nullptr || x < 0 || y < 0) return;
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    const unsigned long n = mesh->GetNumberOfPointRows();
    // Both axes are checked against the number of point rows: with 65 rows, 0 to 64 pass. On each
    // early return the facts stay as the caller passed them.
    if (static_cast<unsigned long>(x) >= n || static_cast<unsigned long>(y) >= n) return;
    const GETMVertex* vertex = mesh->GetVertex(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    if (vertex == nullptr) return;
    facts.mHeight = vertex->mZ;
    facts.mHeightStep = map->GetHeightUnit();
    const int32_t kind = ZVTerrainTable::GetKind(map->GetRealTerrain(static_cast<unsigned long>(x),
                                                                      static_cast<unsigned long>(y)));
    // The field is unsigned, so a negative kind from the table is stored as 0.
    facts.mTerrainKind = kind >= 0 ? static_cast<uint32_t>(kind) : 0;
    facts.mTextureIndex = vertex->mTextureSetID[0];
}

size_t ZVNearestBuildingOnScreen(const std::vector<ZVUnit*>& buildings, const GE2DPoint& point)
{
    // The world's search works on unit ids, so the list is turned into ids first and the unit it
    // finds is turned back into an index below. Null entries take part as id 0.
    std::vector<uint32_t> ids;
    ids.reserve(buildings.size());
    for (const ZVUnit* unit : buildings) ids.push_back(unit != nullptr ? unit->GetID() : 0);
    const RTSUnit* nearest = gWorld.FindNearestUnitOnScreen(point, ids);
    // Matches by address: if the nearest is the third of three buildings, the result is 2. A null
    // entry never matches, because nearest is checked first.
    for (size_t i = 0; i < buildings.size(); ++i)
        if (nearest != nullptr && static_cast<const RTSUnit*>(buildings[i]) == nearest) return i;
    // Also the answer when nothing was found or the list is empty, so a caller must know the list
    // has entries before using the index.
    return 0;
}

void ZVInstallPlayWiringRender()
{
    ZVROUserInterface::sGameView = ZVFillInterfaceGameView;
    ZVROTerrain::sGameView = ZVFillTerrainGameView;
    ZVROTerrain::sTileFacts = ZVFillTerrainTileFacts;
    ZVROTerrain::sDrawLabel = DrawTerrainLabel;
    ZVUnitPicker::sNearestOnScreen = ZVNearestBuildingOnScreen;
    // A second installation must not save this file's own function as the earlier one, or removal
    // would put it straight back.
    if (ZVGraphics::sReflectionInputs != ZVFillReflectionMaskInputs) {
        sDefaultReflectionInputs = ZVGraphics::sReflectionInputs;
        ZVGraphics::sReflectionInputs = ZVFillReflectionMaskInputs;
    }
}

void ZVRemovePlayWiringRender()
{
    ZVROUserInterface::sGameView = nullptr;
    ZVROTerrain::sGameView = nullptr;
    ZVROTerrain::sTileFacts = nullptr;
    ZVROTerrain::sDrawLabel = nullptr;
    ZVUnitPicker::sNearestOnScreen = nullptr;
    // Restores the earlier function only while this one is still in place; a function set by
    // someone else since then is kept.
    if (ZVGraphics::sReflectionInputs == ZVFillReflectionMaskInputs) ZVGraphics::sReflectionInputs = sDefaultReflectionInputs;
}
