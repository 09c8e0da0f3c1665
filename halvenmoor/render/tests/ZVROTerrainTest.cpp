// The terrain layer over a logging rasterizer: the draw step's calls, the
// caustic frame, the fog's elapsed time around disturbed frames, grid lines,
// debug modes and labels.

#include "halvenmoor/render/ZVROTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Writes the terrain layer's state changes and draws into the frame log as short strings, which
// the tests compare by text. The draws return 0 and do nothing else.
class TerrainRasterizer : public FrameRasterizer {
public:
    explicit TerrainRasterizer(FrameLog& log) : FrameRasterizer(log), mLog(log) {}
    long ClearDepthStencilBuffer(float, unsigned long, const GERectangle*, unsigned long) override
    {
        mLog.Add("ClearDepth");
        return 0;
    }
    void SetBlending(unsigned long a, unsigned long b, unsigned long s) override
    {
        mLog.Add("Blend " + std::to_string(a) + " " + std::to_string(b));
        // The state setters pass the call on to GEStubRasterizer by name, not to the direct base
        // FrameRasterizer.
        GEStubRasterizer::SetBlending(a, b, s);
    }
    void SetZBuffer(unsigned long v, unsigned long s) override
    {
        mLog.Add("ZBuffer " + std::to_string(v));
        GEStubRasterizer::SetZBuffer(v, s);
    }
    void SetZCompare(unsigned long v, unsigned long s) override
    {
        mLog.Add("ZCompare " + std::to_string(v));
        GEStubRasterizer::SetZCompare(v, s);
    }
    long DrawTerrainGrid(GETerrainMesh&, unsigned long) override
    {
        mLog.Add("Grid");
        return 0;
    }
    long DrawTerrainGridShoreLine(GETerrainMesh&, unsigned long) override
    {
        mLog.Add("GridShore");
        return 0;
    }
    long DrawGridLines(GETerrainMesh&, std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>>&, GEColor&, GETexture*,
                       float, unsigned long) override
    {
        mLog.Add("GridLines");
        return 0;
    }
    long DrawTerrainHighlight(GETerrainMesh&, const U2DRectangle<long>& a, unsigned long, const GEColor&,
                              float) override
    {
        // The corners are logged as left, top, right, bottom, just as they arrive, so tests can
        // see rounding and order.
        mLog.Add("Highlight " + std::to_string(a.left) + " " + std::to_string(a.top) + " " + std::to_string(a.right) +
                 " " + std::to_string(a.bottom));
        return 0;
    }

private:
    FrameLog& mLog;
};

// A mesh interface that writes down the fog updates and shows one row.
class FogInterface : public GEMeshInterface {
public:
    // Fills the first visible region with row 7 and its tiles 3 and 4. These are the tiles that
    // the label test expects to see.
    FogInterface(GETerrainMesh* mesh, GERasterizer* r) : GEMeshInterface(mesh, r, 0)
    {
        GETMVisibleRow row;
        row.mY = 7;
        row.AddTile(GETMVisibleTileData(0.0f, 1.0f, 3));
        row.AddTile(GETMVisibleTileData(0.0f, 1.0f, 4));
        mVisibleRegions[0].AddRow(row);
    }
    void Invalidate() override {}
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void ChangedTextureSet() override {}
    // Notes the elapsed time of each call in order. mReveal holds the value of the latest call.
    void UpdateFogOfWar(unsigned long elapsed, bool reveal) override
    {
        mElapsed.push_back(elapsed);
        mReveal = reveal;
    }
    std::vector<unsigned long> mElapsed;
    bool mReveal = false;

protected:
    // Left empty so that the row set in the constructor stays the visible terrain.
    void UpdateVisibleTerrainData(GEViewport&, unsigned long) override {}
};

// Graphics that hand the terrain layer the test's mesh interface. mMesh is a plain pointer, so the
// fixture must keep the interface alive for longer than this object.
class TerrainGraphics : public ZVGraphics {
public:
    TerrainGraphics(GERasterizer* r, GEMeshInterface* mesh) : ZVGraphics(r, 0, nullptr), mMesh(mesh) {}
    // Adds a reference for the caller, apart from the one the fixture holds.
    GEMeshInterface* AcquireMeshInterface() const override
    {
        mMesh->Reference();
        return mMesh;
    }
    TSReadWriteLock* WorldLock() const override { return nullptr; }
    GEMeshInterface* mMesh;
};

// The view that the terrain layer gets on each query. Tests change it between frames, when no
// posted frame is still being drawn.
ZVTerrainView gView;
bool gRevealAll = false;

// Runs the terrain layer on a real graphics object with a fixed clock. Tests change gView or a
// global flag, call Frame, then read the log, the labels or the fog times. The hooks and settings
// are global, so the constructor sets them and the destructor puts them back.
class ZVROTerrainTest : public ::testing::Test {
protected:
    // mLog is declared before mRasterizer, so it exists when the rasterizer takes its reference.
    ZVROTerrainTest() : mRasterizer(mLog)
    {
        mInterface = new FogInterface(&mMesh, &mRasterizer); // the test's reference
        mGraphics = std::make_unique<TerrainGraphics>(&mRasterizer, mInterface);
        gGraphicsThread = mGraphics.get();
        gView = ZVTerrainView();
        gView.mMesh = &mMesh;
        ZVROTerrain::sGameView = [](ZVTerrainView& v) { v = gView; };
        // The hook captures this fixture, so it must be cleared before the fixture goes away.
        ZVROTerrain::sDrawLabel = [this](const UWideString& text, const GE3DPoint&) {
            mLabels.push_back(std::string(static_cast<const char*>(text)));
        };
        mSaved = gRegistrySettings;
        // Makes the first frame of each test a disturbed one that prepares everything.
        gTerrainPrepared.store(false);
        gRevealAll = false;
        ZVGetFrameViewServices().mRevealState = [] { return gRevealAll; };
        mGraphics->PostAddRenderObject(&mTerrain);
    }
    ~ZVROTerrainTest() override
    {
        // The order matters. mTerrain is a member here, so it is taken out of the graphics object
        // first, and the thread is synchronized and stopped before the hooks it may call are
        // cleared. The mesh interface is released last, after the graphics object that points to
        // it.
        mGraphics->PostRemoveAllRenderObjects();
        mGraphics->SynchronizeWithGraphicsThread(false);
        mGraphics->StopThread();
        mGraphics.reset();
        gGraphicsThread = nullptr;
        ZVROTerrain::sGameView = nullptr;
        ZVROTerrain::sDrawLabel = nullptr;
        ZVGetFrameViewServices().mRevealState = nullptr;
        gRegistrySettings = mSaved;
        gTerrainParameters.mTextures.clear();
        TMFixTimeForTesting(false);
        mInterface->Dereference();
    }
    // One frame drawn at the time, not shown.
    void Frame(uint32_t time)
    {
        // The clock is fixed before the frame is posted, and the synchronizing call lets the test
        // read the log straight after Frame returns.
        TMFixTimeForTesting(true, time);
        mGraphics->PostRenderFrame(false, false);
        mGraphics->SynchronizeWithGraphicsThread(false);
    }

    FrameLog mLog;
    TerrainRasterizer mRasterizer;
    GETerrainMesh mMesh;
    FogInterface* mInterface;
    std::unique_ptr<TerrainGraphics> mGraphics;
    ZVROTerrain mTerrain;
    std::vector<std::string> mLabels;
    ZVRegistrySettings mSaved;
};

TEST_F(ZVROTerrainTest, AFrameDrawsInOrderAndTheCausticFrameChangesEvery38Milliseconds)
{
    // Null textures are enough, since the frame index depends on their number.
    gTerrainParameters.mTextures.assign(32, nullptr);
    gView.mEditorBrushActive = true;
    // Brush edges are rounded to the nearest tile with halves going up: 1.4 gives 1, 2.5 gives 3,
    // 5.6 gives 6 and 6.49 gives 6, which is the "Highlight 1 3 6 6" below.
    gView.mBrushArea[0] = 1.4f; // left
    gView.mBrushArea[1] = 2.5f; // top
    gView.mBrushArea[2] = 5.6f; // right
    gView.mBrushArea[3] = 6.49f; // bottom
    Frame(3800);
    EXPECT_EQ(gTerrainParameters.mFrameIndex, 4u); // 3800 / 38 = 100, mod 32
    const auto calls = mLog.Take();
    const std::vector<std::string> order = {"ClearDepth", "Blend 1 1",  "Blend 4 5",  "ZBuffer 2",
                                            "ZCompare 1", "Highlight 1 3 6 6", "Blend 1 0", "ZCompare 1",
                                            "ZCompare 2"};
    // In this order, with the techniques' own calls (when they are built)
    // in between.
    auto at = calls.begin();
    // Each search starts just after the previous match, so repeated entries such as "ZCompare 1"
    // must turn up twice.
    for (const std::string& step : order) {
        at = std::find(at, calls.end(), step);
        ASSERT_NE(at, calls.end()) << step;
        ++at;
    }
    // 3837 / 38 is still 100 in whole numbers; one millisecond later it is 101, and 101 mod 32 =
    // 5.
    Frame(3837);
    EXPECT_EQ(gTerrainParameters.mFrameIndex, 4u);
    Frame(3838);
    EXPECT_EQ(gTerrainParameters.mFrameIndex, 5u);
    // With no textures there is nothing to take the remainder by, and the index must be 0. With 32
    // of them, 3900 would give 102 mod 32 = 6.
    gTerrainParameters.mTextures.clear();
    Frame(3900);
    EXPECT_EQ(gTerrainParameters.mFrameIndex, 0u);
}

// The map's coloured rectangles (the terrain-analysis overlay) are drawn as
// highlights in every label mode.
TEST_F(ZVROTerrainTest, ColouredRectanglesAreDrawnInEveryLabelMode)
{
    RTSColoredRectangle a;
    a.mLeft = a.mRight = 4;
    a.mTop = a.mBottom = 7;
    RTSColoredRectangle b;
    b.mLeft = 2;
    b.mRight = 3;
    // Top is larger than bottom on purpose: the expected "2 9 3 8" shows that the corners are
    // passed on unsorted.
    b.mTop = 9;
    b.mBottom = 8;
    gView.mColoredRectangles = {a, b};
    for (uint32_t mode : {0u, 6u, 9u, 10u}) {
        mTerrain.SetDebugMode(mode);
        // Adding the mode gives each frame a later time than the one before.
        Frame(1000 + mode);
        const auto calls = mLog.Take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Highlight 4 7 4 7"), 1) << mode;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Highlight 2 9 3 8"), 1) << mode;
    }
    gView.mColoredRectangles.clear();
    Frame(2000);
    const auto calls = mLog.Take();
    // rfind from position 0 tests for the prefix, so a highlight with any corners would be
    // counted.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Highlight", 0) == 0; }), 0);
}

// A disturbed frame passes 10000 to the fog in place of the real time, and an undisturbed one
// passes the 16 milliseconds since the frame before.
TEST_F(ZVROTerrainTest, DisturbedFramesUpdateTheFogCompletelyAndUndisturbedOnesByTheirTime)
{
    Frame(1000); // the first frame prepares everything
    Frame(1016);
    // The flag is cleared once, and the frame at 1048 is back to 16, so drawing the frame at 1032
    // must have set it again.
    gTerrainPrepared.store(false); // a selection hot key
    Frame(1032);
    Frame(1048);
    // The reveal state changes: the visible terrain is rebuilt on a frame
    // that is otherwise undisturbed, and the fog starts over with it.
    gRevealAll = true;
    Frame(1064);
    Frame(1080);
    // The reset request disturbs the frame at 1096. The map refresh then disturbs the one at 1112,
    // hence two values of 10000 in a row at the end.
    ZVROUnitCopyingManager::RequestReset();
    Frame(1096);
    gView.mMapRefresh = true;
    Frame(1112);
    EXPECT_EQ(mInterface->mElapsed,
              (std::vector<unsigned long>{10000, 16, 10000, 16, 10000, 16, 10000, 10000}));
    gView.mReveal = true;
    Frame(1128);
    EXPECT_TRUE(mInterface->mReveal);
}

TEST_F(ZVROTerrainTest, GridLinesAreLeftOutInMovieModeAndTheDebugGridFollowsTheMode)
{
    gView.mGridLines.push_back({U2DPoint<long>(1, 1), U2DPoint<long>(4, 1)});
    struct Case {
        bool movieMode;
        uint32_t debugMode;
        // Expected number of calls. Movie mode drops the map's grid lines but not the debug grid,
        // which modes 1 and 3 draw and mode 0 does not.
        size_t gridLines, grids;
    } cases[] = {{false, 0, 1, 0}, {true, 0, 0, 0}, {false, 1, 1, 1}, {true, 3, 0, 1}};
    uint32_t t = 2000;
    for (const Case& c : cases) {
        gRegistrySettings.mMovieMode = c.movieMode;
        mTerrain.SetDebugMode(c.debugMode);
        // Empties the log so that the counts below cover just the next frame.
        mLog.Take();
        Frame(t += 16);
        EXPECT_EQ(mLog.Count("GridLines"), c.gridLines) << c.movieMode << " " << c.debugMode;
        // Count has to compare whole entries: the first case expects one "GridLines" but no
        // "Grid".
        EXPECT_EQ(mLog.Count("Grid"), c.grids) << c.movieMode << " " << c.debugMode;
        EXPECT_EQ(mLog.Count("GridShore"), c.grids);
    }
}

TEST_F(ZVROTerrainTest, LabelsShowCoordinatesOrHeightsAndOnlyWhereTheyMay)
{
    ZVROTerrain::sTileFacts = [](int32_t x, int32_t, ZVTerrainTileFacts& f) {
        f.mHeight = 3.0f;
        f.mHeightStep = 2.0f;
        // Tile 3 gets terrain kind 1 and tile 4 gets kind 10, so the two labels of mode 3 differ
        // in their third value, 2 against 1.
        f.mTerrainKind = x == 3 ? 1 : 10;
        f.mTextureIndex = 9;
    };
    struct Case {
        uint32_t mode;
        bool shown, multiplayer;
        std::vector<std::string> labels;
        // The mode after the frame, which differs from the one set just for 17. Hidden labels
        // leave the mode as it was.
        uint32_t modeAfter;
    } cases[] = {
        {2, true, false, {"(3,7)", "(4,7)"}, 2},
        {3, true, false, {"(3,3.00,2,9)", "(3,3.00,1,9)"}, 3}, // level 3 / (2 / 2); water kinds 2 and 1
        {2, false, false, {}, 2},
        {2, true, true, {}, 2},
        {1, true, false, {}, 1},
        {17, true, false, {}, 0}, // an overlay mode of the map analysis: set back by the first label pass
    };
    uint32_t t = 5000;
    for (const Case& c : cases) {
        mTerrain.SetDebugMode(c.mode);
        gView.mInterfaceShown = c.shown;
        gView.mMultiplayer = c.multiplayer;
        // Labels pile up over frames, so they are cleared before each case.
        mLabels.clear();
        Frame(t += 16);
        EXPECT_EQ(mLabels, c.labels) << c.mode;
        EXPECT_EQ(mTerrain.GetDebugMode(), c.modeAfter) << c.mode;
    }
    // The fixture's destructor does not reset this hook, so the test does it.
    ZVROTerrain::sTileFacts = nullptr;
}

// Stepping with true goes back and with false goes forward. Both wrap: back from 0 gives 17,
// forward from 17 gives 0, and 18 steps forward end where they began.
TEST(ZVROTerrainModeTest, DebugModesCycleThroughEighteenValues)
{
    ZVROTerrain terrain;
    terrain.CycleDebugMode(true);
    EXPECT_EQ(terrain.GetDebugMode(), 17u);
    terrain.CycleDebugMode(false);
    EXPECT_EQ(terrain.GetDebugMode(), 0u);
    for (int i = 0; i < 18; ++i) terrain.CycleDebugMode(false);
    EXPECT_EQ(terrain.GetDebugMode(), 0u);
}

} // namespace
