// The game's facts the render layers read in real play: one tile's facts for
// the terrain's height labels, the interface layer's view of the map, and
// the hooks installed and taken out again.

#include <gtest/gtest.h>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/shell/ZVPlayWiringRender.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// These tests work on the process-wide gWorld. Each puts a 16 by 16 map into it, calls a fill
// function, and compares the struct it gets back with what the map, its mesh or the world itself
// reports. Two of them also fill with no map set, where the struct has to keep its initial values.
// The map is handed to the world and not deleted here, and TearDown takes it out again before the
// base fixture is torn down. The players, fog switches and options changed by the last test lie
// outside that teardown, so that test puts them back itself.
class PlayWiringRender : public maptest::MapTest {
protected:
    void TearDown() override
    {
        gWorld.SetMap(nullptr);
        maptest::MapTest::TearDown();
    }
};

TEST_F(PlayWiringRender, TileFactsComeFromTheMapsMeshAndTerrain)
{
    struct Case {
        uint32_t terrain;
        uint32_t kind; // the terrain table's kind of the fixture
    };
    // The kinds differ so that a constant result cannot pass. Meadow's 0 is also what an unfilled
    // struct shows, so it is shallow's 10 and deep's 1 that prove the field is written.
    for (const Case c : {Case{maptest::kShallow, 10}, Case{maptest::kDeep, 1}, Case{maptest::kMeadow, 0}}) {
        auto* map = new ZVMap(16, 16, 3, c.terrain);
        gWorld.SetMap(map);
        GETerrainMesh* mesh = map->GetTerrainMesh();
        const GETMVertex* vertex = mesh->GetVertex(8, 8);
        ASSERT_NE(vertex, nullptr);
        ZVTerrainTileFacts facts;
        ZVFillTerrainTileFacts(8, 8, facts);
        EXPECT_EQ(facts.mHeight, vertex->mZ);
        EXPECT_EQ(facts.mHeightStep, map->GetHeightUnit());
        EXPECT_EQ(facts.mTerrainKind, c.kind) << "terrain " << c.terrain;
        EXPECT_EQ(facts.mTextureIndex, vertex->mTextureSetID[0]);
        // Off the grid: the facts stay as they were.
        for (const auto& [x, y] : {std::pair{-1, 3}, std::pair{3, -1}, std::pair{5000, 2}, std::pair{2, 5000}}) {
            ZVTerrainTileFacts off;
            // The 7.5 is a mark: a fill that wrote anything for these tiles would replace it. Each
            // pair breaks the grid on one axis only, so (-1, 3) tests x while its y is valid.
            off.mHeight = 7.5f;
            ZVFillTerrainTileFacts(x, y, off);
            EXPECT_EQ(off.mHeight, 7.5f);
            EXPECT_EQ(off.mTerrainKind, 0u);
        }
        // Taking the map out in the last round also leaves the world without one for the check
        // after the loop.
        gWorld.SetMap(nullptr);
    }
    ZVTerrainTileFacts none;
    ZVFillTerrainTileFacts(3, 4, none);
    // Tile (3, 4) would lie on a 16 by 16 grid, so the missing map alone keeps the step at its
    // initial 1.
    EXPECT_EQ(none.mHeightStep, 1.0f) << "no map: nothing filled";
}

TEST_F(PlayWiringRender, TheInterfaceLayerSeesTheMapAndTheHooksComeAndGo)
{
    ZVUIGameView empty;
    ZVFillInterfaceGameView(empty);
    EXPECT_EQ(empty.mMesh, nullptr);
    EXPECT_EQ(empty.mMapWidth, 0u);

    auto* map = new ZVMap(16, 16, 3, maptest::kMeadow);
    gWorld.SetMap(map);
    ZVUIGameView view;
    ZVFillInterfaceGameView(view);
    EXPECT_EQ(view.mMesh, map->GetTerrainMesh());
    EXPECT_EQ(view.mMapWidth, map->GetSizeX());
    EXPECT_EQ(view.mMapHeight, map->GetSizeY());
    // This test sets no effect manager, so the flag is compared with the world's present state and
    // not with a fixed value.
    EXPECT_EQ(view.mHasEffectManager, gWorld.GetFXManager() != nullptr);
    EXPECT_FALSE(view.mHasMiniMap) << "no in-game form, no minimap";

    EXPECT_EQ(ZVNearestBuildingOnScreen({}, GE2DPoint(1.0f, 1.0f)), 0u);

    ZVInstallPlayWiringRender();
    EXPECT_TRUE(ZVROUserInterface::sGameView);
    EXPECT_TRUE(ZVROTerrain::sGameView);
    EXPECT_TRUE(ZVROTerrain::sTileFacts);
    EXPECT_TRUE(ZVROTerrain::sDrawLabel);
    EXPECT_TRUE(ZVUnitPicker::sNearestOnScreen);
    // A label without the in-game form draws nothing (and does not fail).
    ZVROTerrain::sDrawLabel(UWideString("(3,4)"), GE3DPoint(3.0f, 4.0f, 0.0f));
    // The hooks are static members shared by the whole process, so leaving them installed would
    // carry them into later tests.
    ZVRemovePlayWiringRender();
    EXPECT_FALSE(ZVROUserInterface::sGameView);
    EXPECT_FALSE(ZVROTerrain::sGameView);
    EXPECT_FALSE(ZVROTerrain::sTileFacts);
    EXPECT_FALSE(ZVROTerrain::sDrawLabel);
    EXPECT_FALSE(ZVUnitPicker::sNearestOnScreen);
}

TEST_F(PlayWiringRender, TheTerrainLayerSeesTheMapTheRevealAndTheLocalPlayersColour)
{
    auto* map = new ZVMap(16, 16, 3, maptest::kMeadow);
    map->SetEnvironmentName(UWideString("Temperate"));
    gWorld.SetMap(map);
    ASSERT_TRUE(gWorld.SetPlayerCount(2));
    auto* local = new ZVPlayer("local", 1);
    local->SetColor(GEColor(0.25f, 0.5f, 0.75f));
    ASSERT_TRUE(gWorld.SetPlayer(1, local));
    const uint32_t localBefore = gWorld.mLocalPlayer;
    const bool revealBefore = gWorld.mGameOptions.mRevealMap;

    // Whatever hides the fog reveals the ground; the fog's default shows it.
    struct Case {
        const char* name;
        bool fogOn, fogShown, editor, revealMap, reveal;
    };
    // The first row is the only one that keeps the ground hidden. Each other row changes just one
    // of its four inputs, which shows that each cause is enough alone.
    for (const Case c : {Case{"fog", true, true, false, false, false},
                         Case{"fog switched off", false, true, false, false, true},
                         Case{"fog hidden by the replay", true, false, false, false, true},
                         Case{"editor", true, true, true, false, true},
                         Case{"map revealed", true, true, false, true, true}}) {
        ZVMap::SetFogOfWarEnabled(c.fogOn);
        ZVMap::SetFogOfWarShown(c.fogShown);
        ZVGetUnitServices().mEditorMode = c.editor;
        gWorld.mGameOptions.mRevealMap = c.revealMap;
        ZVTerrainView view;
        // Starting from the opposite value means the check passes only if the fill writes the
        // flag. For the row "fog" it starts true and must come back false.
        view.mReveal = !c.reveal;
        ZVFillTerrainGameView(view);
        EXPECT_EQ(view.mReveal, c.reveal) << c.name;
        EXPECT_EQ(view.mMesh, map->GetTerrainMesh()) << c.name;
    }
    ZVMap::SetFogOfWarEnabled(true);
    ZVMap::SetFogOfWarShown(true);
    ZVGetUnitServices().mEditorMode = false;
    gWorld.mGameOptions.mRevealMap = revealBefore;

    ZVTerrainView view;
    gWorld.mLocalPlayer = 1;
    ZVFillTerrainGameView(view);
    EXPECT_EQ(view.mEnvironment1, UWideString("Temperate"));
    EXPECT_EQ(view.mEnvironment2, UWideString("Temperate_Night"));
    EXPECT_TRUE(view.mHasLocalPlayer);
    EXPECT_EQ(view.mLocalPlayerColor.GetRed(), 0.25f);
    EXPECT_EQ(view.mLocalPlayerColor.GetBlue(), 0.75f);
    EXPECT_FALSE(view.mInterfaceShown) << "no in-game form: no labels";
    EXPECT_FALSE(view.mMultiplayer);
    // No local player: the grid lines keep their white.
    view.Reset();
    // Only index 1 was given a player, so index 0 finds none.
    gWorld.mLocalPlayer = 0;
    ZVFillTerrainGameView(view);
    EXPECT_FALSE(view.mHasLocalPlayer);

    gWorld.mLocalPlayer = localBefore;
    // The slot is emptied while the count of 2 still covers index 1, and the count drops to 0
    // afterwards.
    gWorld.SetPlayer(1, nullptr);
    gWorld.SetPlayerCount(0);
}

} // namespace
