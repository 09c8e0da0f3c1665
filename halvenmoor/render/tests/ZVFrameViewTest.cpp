// The once-per-frame view update and terrain preparation: the first caller
// of a frame does the work, the reveal state forces a visible-terrain
// update, a fade prepares the techniques on every frame.

#include "halvenmoor/render/ZVFrameView.h"

#include <gtest/gtest.h>

#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// A mesh interface without a device: the screen and device hooks do nothing, and the one hook of
// interest counts how often the visible terrain is rebuilt.
class CountingInterface : public GEMeshInterface {
public:
    CountingInterface(GETerrainMesh* mesh, GERasterizer* r) : GEMeshInterface(mesh, r, 0) {}
    void Invalidate() override {}
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void ChangedTextureSet() override {}
    void UpdateFogOfWar(unsigned long, bool) override {}
    int mRebuilds = 0;

protected:
    // Raised on the graphics thread in a plain integer; the tests read it only after Frame has
    // synchronised with that thread.
    void UpdateVisibleTerrainData(GEViewport&, unsigned long) override { ++mRebuilds; }
};

class ViewGraphics : public ZVGraphics {
public:
    ViewGraphics(GERasterizer* r, GEMeshInterface* mesh) : ZVGraphics(r, 0, nullptr), mMesh(mesh) {}
    // Each acquisition takes a reference of its own, so giving it back leaves the fixture's hold,
    // which ends in the destructor.
    GEMeshInterface* AcquireMeshInterface() const override
    {
        mMesh->Reference();
        return mMesh;
    }
    // With no lock returned, the frames of these tests run without holding the world.
    TSReadWriteLock* WorldLock() const override { return nullptr; }
    GEMeshInterface* mMesh;
};

// A layer that runs the two preparations twice each, as several layers do.
class TwiceLayer : public ZVRenderObject {
public:
    void CopyData() override
    {
        UpdateFrameView();
        UpdateFrameView();
        PrepareTerrainTechniques();
        PrepareTerrainTechniques();
    }
};

// Globals, so that the service hooks can be lambdas without captures. They outlive a test, which
// is why the fixture's constructor sets the counters and the reveal state again.
int gMoves = 0;
uint32_t gLastElapsed = 0;
int gPreparations = 0;
bool gReveal = false;

class ZVFrameViewTest : public ::testing::Test {
protected:
    ZVFrameViewTest() : mRasterizer(mLog)
    {
        mInterface = new CountingInterface(&mMesh, &mRasterizer);
        mGraphics = std::make_unique<ViewGraphics>(&mRasterizer, mInterface);
        gGraphicsThread = mGraphics.get();
        gMoves = gPreparations = 0;
        gReveal = false;
        ZVFrameViewServices& s = ZVGetFrameViewServices();
        s.mMoveCamera = [](uint32_t elapsed) {
            ++gMoves;
            gLastElapsed = elapsed;
        };
        s.mRevealState = [] { return gReveal; };
        // Terrain preparation asks for the environment, so counting the questions counts the
        // preparations that really ran.
        s.mCurrentEnvironment = []() -> RTSEnvironment* {
            ++gPreparations;
            return nullptr;
        };
        // Cleared so that a true value later must come from a frame of this test.
        gTerrainPrepared.store(false);
        mGraphics->PostAddRenderObject(&mLayer);
    }
    ~ZVFrameViewTest() override
    {
        // The layer and the mesh interface are used by the graphics thread. The layer is taken off
        // first, then the thread stops and its object goes, and only then is the fixture's
        // reference on the interface given up.
        mGraphics->PostRemoveAllRenderObjects();
        mGraphics->SynchronizeWithGraphicsThread(false);
        mGraphics->StopThread();
        mGraphics.reset();
        gGraphicsThread = nullptr;
        ZVGetFrameViewServices() = ZVFrameViewServices();
        TMFixTimeForTesting(false);
        mInterface->Dereference();
    }
    void Frame(uint32_t time)
    {
        // The time is fixed before the frame is posted, because the view update tells frames apart
        // by it. The synchronising call at the end makes the counters readable for the test.
        TMFixTimeForTesting(true, time);
        mGraphics->PostRenderFrame(false, false);
        mGraphics->SynchronizeWithGraphicsThread(false);
    }

    FrameLog mLog;
    FrameRasterizer mRasterizer;
    GETerrainMesh mMesh;
    CountingInterface* mInterface;
    std::unique_ptr<ViewGraphics> mGraphics;
    TwiceLayer mLayer;
};

TEST_F(ZVFrameViewTest, TheFirstCallerOfAFrameDoesTheWorkOnce)
{
    Frame(100);
    Frame(150);
    // Two frames go by first so that the elapsed time is known: the next one is at 166, 16 after
    // 150.
    const int moves = gMoves;
    Frame(166);
    EXPECT_EQ(gMoves, moves + 1); // two calls, one move
    EXPECT_EQ(gLastElapsed, 16u);
    Frame(166); // the same frame time: the camera stays
    EXPECT_EQ(gMoves, moves + 1);
    // The frame's copy is the game viewport handed to the rasterizer.
    EXPECT_EQ(gFrameViewport.GetCamera().GetPosition().GetX(), gMainViewport.GetCamera().GetPosition().GetX());
}

TEST_F(ZVFrameViewTest, TheRevealStateForcesAnUpdateAndAFadePreparesEveryFrame)
{
    // Each row is one frame and the rows build on each other: the reveal state set in "fog off"
    // and the fade begun in "fading" stay on for the rows after them.
    struct Step {
        const char* what;
        void (*before)(ZVGraphics&);
        int rebuilds, preparations; // added by the frame
    } steps[] = {
        {"first frame", [](ZVGraphics&) {}, 1, 1},
        {"quiet", [](ZVGraphics&) {}, 0, 0},
        {"fog off", [](ZVGraphics&) { gReveal = true; }, 1, 1},
        {"quiet again", [](ZVGraphics&) {}, 0, 0},
        // A camera that moves sees other terrain; one at rest does not.
        {"camera moved",
         [](ZVGraphics&) {
             GETransformation moved;
             moved.SetPosition(5.0f, 6.0f, 7.0f);
             gWorld.SetCameraTransformation(moved);
         },
         1, 1},
        {"camera at rest", [](ZVGraphics&) {}, 0, 0},
        {"reset", [](ZVGraphics&) { ZVROUnitCopyingManager::RequestReset(); }, 1, 1},
        {"forced", [](ZVGraphics&) { gForceTerrainPreparation.store(true); }, 0, 1},
        // While the picture is dimmed every preparation runs (both calls).
        {"fading", [](ZVGraphics& g) { g.PostFadeOut(1000); }, 0, 2},
        {"still fading", [](ZVGraphics&) {}, 0, 2},
    };
    // Each frame gets a new time, 1016 first; a repeated time would count as the same frame and
    // skip the view update.
    uint32_t t = 1000;
    for (const Step& s : steps) {
        // Taken before the row's action, so the differences below hold only what this frame added.
        const int rebuilds = mInterface->mRebuilds, preparations = gPreparations;
        s.before(*mGraphics);
        Frame(t += 16);
        EXPECT_EQ(mInterface->mRebuilds - rebuilds, s.rebuilds) << s.what;
        EXPECT_EQ(gPreparations - preparations, s.preparations) << s.what;
        // The stored state follows the flag after the frame: 0 for the first two rows, 1 from "fog
        // off" on.
        EXPECT_EQ(ZVGetStoredRevealState(), gReveal ? 1 : 0) << s.what;
        EXPECT_TRUE(gTerrainPrepared.load()) << s.what;
    }
    // The request set by the "forced" row is used up by the frame that served it.
    EXPECT_FALSE(gForceTerrainPreparation.load());
    // The camera belongs to the shared world, so it is put back for the tests that follow.
    gWorld.SetCameraTransformation(GETransformation());
}

} // namespace
