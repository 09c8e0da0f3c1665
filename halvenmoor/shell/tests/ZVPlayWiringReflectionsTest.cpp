// Frames of a game drawn on the graphics thread as in play, the terrain layer
// first and then a layer that builds the unit lists: which units the game
// mirrors in the water (ships and trees, zoomed far out only on the tiles the
// reflection mask marks, only with water in view and the setting on), and
// how a unit's brightness eases over undisturbed frames and snaps after a
// disturbance. Then what the reflection mask is built from in play.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"
#include "halvenmoor/shell/ZVPlayWiringRender.h"
#include "halvenmoor/shell/ZVPlayWiringUnits.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// The view shows a block of 8 x 8 tiles in the middle of the map's diamond
// of tiles; the water starts half way across it.
constexpr int32_t kBlock = 8, kShore = 4;

// The map's mesh interface: the view's tiles and the share of water in view.
class WaterInterface : public GEMeshInterface {
public:
    WaterInterface(GETerrainMesh* mesh, GERasterizer* r, int32_t first) : GEMeshInterface(mesh, r, 0)
    {
        for (int32_t y = first; y < first + kBlock; ++y) {
            GETMVisibleRow row;
            row.mY = y;
            for (int32_t x = first; x < first + kBlock; ++x) row.AddTile(GETMVisibleTileData(-100.0f, 100.0f, x));
            mVisibleRegions[2].AddRow(row);
        }
    }
    void SetWaterInView(float share) { mVisibleWaterTilePercentage = share; }
    void Invalidate() override {}
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void ChangedTextureSet() override {}
    void UpdateFogOfWar(unsigned long, bool) override {}

protected:
    void UpdateVisibleTerrainData(GEViewport&, unsigned long) override {}
};

class PlayGraphics : public ZVGraphics {
public:
    PlayGraphics(GERasterizer* r, GEMeshInterface* mesh) : ZVGraphics(r, 0, nullptr), mMesh(mesh) {}
    GEMeshInterface* AcquireMeshInterface() const override
    {
        mMesh->Reference();
        return mMesh;
    }
    TSReadWriteLock* WorldLock() const override { return nullptr; }
    GEMeshInterface* mMesh;
};

// The unit layers' share of a frame: the lists built once, and what the
// test reads of them afterwards.
class ListsLayer : public RTSRenderObject {
public:
    void CopyData() override
    {
        ZVPrepareUnitFrame();
        mMirrored.clear();
        if (gReflectionList != nullptr)
            gReflectionList->ForEach([&](RTSUnitParameters* p) {
                if (p != nullptr) mMirrored.push_back(p->mUnitID);
            });
        std::sort(mMirrored.begin(), mMirrored.end());
        mBrightness.clear();
        for (uint32_t i = 0; i < ZVGetUnitRenderLists().GetUnitCount(); ++i)
            mBrightness[ZVGetUnitRecords()[i].mUnitID] = ZVGetUnitRecords()[i].mBrightness;
    }
    void PrepareFrame() override {}
    void Render() override {}
    void RenderSecondPass() override {}
    std::vector<uint32_t> mMirrored;
    std::map<uint32_t, float> mBrightness;
};

// A 64 x 64 map whose tiles from the middle column of the view on are
// water; the local player is number 1 and sees every tile of the view.
class PlayReflections : public maptest::MapTest {
protected:
    void SetUp() override
    {
        maptest::MapTest::SetUp();
        mSettings = gRegistrySettings;
        gRegistrySettings.mRenderReflections = true;
        mMap = new ZVMap(64, 64, 3, maptest::kMeadow);
        mSize = int32_t(mMap->GetWidth());
        mFirst = mSize / 2 - kBlock / 2;
        gWorld.SetMap(mMap);
        ASSERT_TRUE(gWorld.SetPlayerCount(2));
        mPlayer = new ZVPlayer("local", 1);
        ASSERT_TRUE(gWorld.SetPlayer(1, mPlayer));
        mLocalBefore = gWorld.mLocalPlayer;
        gWorld.mLocalPlayer = 1;
        for (int32_t y = mFirst; y < mFirst + kBlock; ++y)
            for (int32_t x = mFirst; x < mFirst + kBlock; ++x) {
                ASSERT_NE(mMap->GetTileAt(x, y), nullptr) << x << " " << y;
                mMap->GetTileAt(x, y)->SetVisibilityCount(2, 1);
            }
        // The mask as a loaded map's analysis leaves it: water tiles marked.
        ZVReflectionTileMask::Inputs in;
        in.mSize = uint32_t(mSize);
        in.mWaterTileCount = uint32_t(kBlock * kBlock / 2);
        in.mContext = this;
        in.mTerrainKind = [](void* self, int32_t x, int32_t) -> uint32_t {
            return x >= static_cast<PlayReflections*>(self)->mFirst + kShore ? 1u : 0u;
        };
        gReflectionMask.Release();
        gReflectionMask.Prepare(in, true, 100);

        // Ships and trees are of classes that are mirrored; soldiers not.
        mShip = MakeClass(40, 4, false); // naval
        mShip->mReflects = 1;
        mSoldier = MakeClass(41, 5, false);
        mTree = MakeClass(42, 1, true);
        mTree->mReflects = 1;

        mInterface = new WaterInterface(mMap->GetTerrainMesh(), &mRasterizer, mFirst);
        mInterface->SetWaterInView(0.3f);
        mGraphics = std::make_unique<PlayGraphics>(&mRasterizer, mInterface);
        gGraphicsThread = mGraphics.get();
        ZVROTerrain::sGameView = [](ZVTerrainView&) {}; // the map's grounds stay unloaded
        gTerrainPrepared.store(false);
        ZVInstallUnitDrawing();
        mGraphics->PostInitializeWorldRendering();
        mGraphics->PostAddRenderObject(&mTerrain);
        mGraphics->PostAddRenderObject(&mLists);
    }
    void TearDown() override
    {
        // As the game leaves a map: the layers go, then the world's
        // rendering is released with everything the frames still hold.
        if (mGraphics != nullptr) {
            mGraphics->PostRemoveAllRenderObjects();
            mGraphics->PostReleaseWorldRendering();
            mGraphics->SynchronizeWithGraphicsThread(false);
            mGraphics->StopThread();
            mGraphics.reset();
        }
        gGraphicsThread = nullptr;
        if (mInterface != nullptr) mInterface->Dereference();
        ZVROTerrain::sGameView = nullptr;
        ZVRemoveUnitDrawing();
        ZVGetRenderListServices() = ZVRenderListServices();
        TMFixTimeForTesting(false);
        gWorld.mCameraControl.ReleaseTrackedUnit();
        gWorld.mCameraControl.mZoom = 0.5f;
        for (int32_t y = 0; y < mSize; ++y)
            for (int32_t x = 0; x < mSize; ++x)
                if (RTSTile* t = mMap->GetTileAt(x, y)) t->ClearUnits();
        // Nothing the frames took is left: each unit holds the test's own
        // reference alone, and goes back to the pool with it.
        for (ZVUnit* u : mUnits) {
            EXPECT_EQ(u->GetReferenceCount(), 1u) << "unit " << (u->GetID() & 0xFFFFFFu);
            u->ReleaseReference();
        }
        for (ZVUnitClass* c : mClasses) c->Dereference();
        gWorld.mLocalPlayer = mLocalBefore;
        gWorld.SetPlayer(1, nullptr);
        gWorld.SetPlayerCount(0);
        gWorld.SetMap(nullptr);
        gRegistrySettings = mSettings;
        maptest::MapTest::TearDown();
    }
    ZVUnitClass* MakeClass(int32_t id, int32_t kind, bool wood)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
        c->mTileSize = 1;
        c->mIsWood = wood ? 1 : 0;
        c->mMaxHitPoints = 100;
        mClasses.push_back(c);
        return c;
    }
    // A unit on tile (dx, dy) of the view.
    ZVUnit* Place(ZVUnitClass* c, int32_t dx, int32_t dy)
    {
        const int32_t x = mFirst + dx, y = mFirst + dy;
        ZVUnit* u = nullptr;
        if (c->mIsWood != 0) {
            u = ZVUnit::CreateSimpleUnit(c, float(x) + 0.5f, float(y) + 0.5f, mPlayer);
            u->mPosition.SetXYZ(float(x) + 0.5f, float(y) + 0.5f, 0.0f);
        } else {
            GETransformation at;
            at.SetPosition(float(x) + 0.5f, float(y) + 0.5f, 0.0f);
            ZVComplexUnit* full = ZVComplexUnit::Create(c, at, mPlayer, 1);
            full->mLocation = at;
            u = full;
        }
        u->SetID((1u << 24) | uint32_t(mUnits.size() + 1));
        u->SetTilePosition(x, y);
        u->mHitPoints = 100;
        mMap->GetTileAt(x, y)->AddUnit(u);
        mUnits.push_back(u);
        return u;
    }
    RTSTile* Tile(int32_t dx, int32_t dy) const { return mMap->GetTileAt(mFirst + dx, mFirst + dy); }
    // One frame drawn at the time (not shown).
    void Frame(uint32_t time)
    {
        TMFixTimeForTesting(true, time);
        mGraphics->PostRenderFrame(false, false);
        mGraphics->SynchronizeWithGraphicsThread(false);
    }

    ZVRegistrySettings mSettings;
    ZVMap* mMap = nullptr;
    int32_t mSize = 0;  // tiles per side of the map's grid
    int32_t mFirst = 0; // the view's first row and column
    ZVPlayer* mPlayer = nullptr;
    uint32_t mLocalBefore = 0;
    FixtureSources mSources;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVUnit*> mUnits;
    ZVUnitClass* mShip = nullptr;
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mTree = nullptr;
    FrameLog mLog;
    FrameRasterizer mRasterizer{mLog};
    WaterInterface* mInterface = nullptr;
    std::unique_ptr<PlayGraphics> mGraphics;
    ZVROTerrain mTerrain;
    ListsLayer mLists;
};

TEST_F(PlayReflections, ShipsAndTreesByTheWaterAreMirroredAndZoomedFarOutOnlyWhereTheMaskMarks)
{
    const uint32_t shipAtSea = Place(mShip, 5, 2)->GetID();
    const uint32_t shipAshore = Place(mShip, 1, 2)->GetID(); // beached, far from the water
    Place(mSoldier, 6, 3);                                    // wading: soldiers have no mirror image
    const uint32_t treeInWater = Place(mTree, 4, 5)->GetID();
    const uint32_t treeInland = Place(mTree, 0, 5)->GetID();

    struct Case {
        const char* what;
        float zoom, water;
        bool setting;
        std::vector<uint32_t> mirrored;
    } cases[] = {
        {"zoomed far out: the mask decides", 0.9f, 0.3f, true, {shipAtSea, treeInWater}},
        {"at 0.85 already", 0.85f, 0.3f, true, {shipAtSea, treeInWater}},
        {"closer: every ship and tree", 0.84f, 0.3f, true, {shipAtSea, shipAshore, treeInWater, treeInland}},
        {"no water in view", 0.5f, 0.0f, true, {}},
        {"reflections off", 0.5f, 0.3f, false, {}},
    };
    uint32_t t = 1000;
    for (const Case& c : cases) {
        gWorld.mCameraControl.mZoom = c.zoom;
        mInterface->SetWaterInView(c.water);
        gRegistrySettings.mRenderReflections = c.setting;
        Frame(t += 16);
        std::vector<uint32_t> expected = c.mirrored;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(mLists.mMirrored, expected) << c.what;
        EXPECT_EQ(mLists.mBrightness.size(), 3u) << c.what << ": two ships and the soldier drawn";
    }

    // Before a map's analysis has built the mask, nothing far out is
    // mirrored; close up the mask is not asked.
    gReflectionMask.Release();
    gRegistrySettings.mRenderReflections = true;
    mInterface->SetWaterInView(0.3f);
    gWorld.mCameraControl.mZoom = 0.9f;
    Frame(t += 16);
    EXPECT_TRUE(mLists.mMirrored.empty());
    gWorld.mCameraControl.mZoom = 0.5f;
    Frame(t += 16);
    EXPECT_EQ(mLists.mMirrored.size(), 4u);
}

TEST_F(PlayReflections, ATrackedUnitWalkingIntoTheFogEasesToHalfBrightnessUnlessAFrameIsDisturbed)
{
    ZVUnit* scout = Place(mSoldier, 2, 2);
    scout->Reference(); // the camera's hold
    gWorld.mCameraControl.mTrackedUnit = scout; // drawn wherever it goes
    Frame(1000);
    Frame(1016);
    ASSERT_TRUE(ZVGetIncrementalFrame());
    EXPECT_FLOAT_EQ(mLists.mBrightness.at(scout->GetID()), 1.0f);

    Tile(2, 2)->SetVisibilityCount(1, 1); // out of sight: explored only
    Frame(1216);
    EXPECT_NEAR(mLists.mBrightness.at(scout->GetID()), 0.8f, 1e-4f) << "200 ms of the half second";
    Frame(1416);
    EXPECT_NEAR(mLists.mBrightness.at(scout->GetID()), 0.6f, 1e-4f);
    Frame(1616);
    EXPECT_FLOAT_EQ(mLists.mBrightness.at(scout->GetID()), 0.5f);

    // Back in sight, then a disturbed frame (a selection hot key): the
    // brightness snaps to its target and the frame is not incremental.
    Tile(2, 2)->SetVisibilityCount(2, 1);
    Frame(1716);
    EXPECT_NEAR(mLists.mBrightness.at(scout->GetID()), 0.6f, 1e-4f);
    gTerrainPrepared.store(false);
    Frame(1732);
    EXPECT_FALSE(ZVGetIncrementalFrame());
    EXPECT_FLOAT_EQ(mLists.mBrightness.at(scout->GetID()), 1.0f);
    // A reset of the copying manager disturbs the next frame too.
    Tile(2, 2)->SetVisibilityCount(1, 1);
    Frame(1748);
    EXPECT_TRUE(ZVGetIncrementalFrame());
    ZVROUnitCopyingManager::RequestReset();
    Frame(1764);
    EXPECT_FALSE(ZVGetIncrementalFrame());
    EXPECT_FLOAT_EQ(mLists.mBrightness.at(scout->GetID()), 0.5f);
}

} // namespace

namespace {

// The mask's inputs in play: the world's map and, once the map analysis has
// run over it, the analysis's water and shores, so that the land along the
// water is marked too.
class PlayReflectionMask : public maptest::MapTest {
protected:
    void TearDown() override
    {
        gAIContinentManager.Clear();
        gReflectionMask.Release();
        gWorld.SetMap(nullptr);
        maptest::MapTest::TearDown();
    }
    // Prepares the mask as the graphics thread does (reflections on).
    static void Prepare()
    {
        ZVReflectionTileMask::Inputs in;
        ASSERT_TRUE(ZVFillReflectionMaskInputs(in));
        gReflectionMask.Release();
        gReflectionMask.Prepare(in, true, 100);
    }
};

TEST_F(PlayReflectionMask, TheMapsWaterIsMarkedAndAfterTheAnalysisTheShoreAroundIt)
{
    ZVReflectionTileMask::Inputs none;
    EXPECT_FALSE(ZVFillReflectionMaskInputs(none)) << "no map";

    auto* map = new ZVMap(64, 64, 3, maptest::kMeadow);
    gWorld.SetMap(map);
    const int32_t w = int32_t(map->GetWidth()), middle = w / 2;
    // Water from the middle column on.
    for (int32_t y = 0; y < w; ++y)
        for (int32_t x = middle; x < w; ++x)
            if (RTSTile* t = map->GetTileAt(x, y)) t->SetTerrainKind(1, x, y, map);
    ASSERT_NE(map->GetTileAt(middle, middle), nullptr);

    // Before the analysis: the water tiles alone.
    ZVReflectionTileMask::Inputs in;
    ASSERT_TRUE(ZVFillReflectionMaskInputs(in));
    EXPECT_EQ(in.mSize, uint32_t(w));
    EXPECT_GT(in.mWaterTileCount, 0u);
    EXPECT_TRUE(in.mShorePoints.empty());
    Prepare();
    EXPECT_TRUE(gReflectionMask.IsMarked(middle, middle));
    EXPECT_FALSE(gReflectionMask.IsMarked(middle - 1, middle));
    EXPECT_FALSE(gReflectionMask.IsMarked(middle - 6, middle));

    // The analysis finds where land and water meet: the land beside the
    // water is marked as well, the land further in is not.
    ZVAIMapTerrainView view(*map);
    gAIContinentManager.AnalyzeTerrainOnly(view);
    ASSERT_TRUE(ZVFillReflectionMaskInputs(in));
    EXPECT_EQ(in.mWaterTileCount, gAIContinentManager.GetWaterTileCount());
    EXPECT_FALSE(in.mShorePoints.empty());
    Prepare();
    EXPECT_TRUE(gReflectionMask.IsMarked(middle, middle));
    EXPECT_TRUE(gReflectionMask.IsMarked(middle - 1, middle));
    EXPECT_FALSE(gReflectionMask.IsMarked(middle - 6, middle));

    // An all-land map has nothing to mirror anything in.
    gAIContinentManager.Clear();
    gWorld.SetMap(new ZVMap(64, 64, 3, maptest::kMeadow));
    Prepare();
    EXPECT_EQ(gReflectionMask.GetWidth(), uint32_t(w));
    EXPECT_FALSE(gReflectionMask.IsMarked(middle, middle));
}

TEST_F(PlayReflectionMask, ThePlayWiringInstallsTheGamesInputsAndPutsTheDefaultBack)
{
    auto* const before = ZVGraphics::sReflectionInputs;
    ZVInstallPlayWiringRender();
    EXPECT_EQ(ZVGraphics::sReflectionInputs, &ZVFillReflectionMaskInputs);
    ZVInstallPlayWiringRender(); // twice: the default is still remembered
    ZVRemovePlayWiringRender();
    EXPECT_EQ(ZVGraphics::sReflectionInputs, before);
}

} // namespace
