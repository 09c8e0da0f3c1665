// Optimised model buffers: the shared budget, eviction of the least recently
// used models, lazily made frame buffers and their release.

#include <gtest/gtest.h>

#include <vector>

#include "DX8ModelTestSupport.h"
#include "DX8OptimizedModelInterface.h"

using namespace dx8test;

namespace {

// Interface() asks the rasterizer for an interface directly and keeps it in `interfaces`, so the
// test holds one reference to each until TearDown gives it back.
class DX8OptimizedModel : public DX8ModelFixture {
protected:
    void TearDown() override
    {
        // Interfaces made here are in no model's map: they are invalidated as
        // a map would do.
        for (DX8OptimizedModelInterface* i : interfaces) {
            i->Invalidate();
            i->Dereference();
        }
        interfaces.clear();
        // Runs last, so the interfaces are invalidated and released before the base fixture takes
        // down what it set up.
        DX8ModelFixture::TearDown();
    }
    DX8OptimizedModelInterface* Interface(GEModel* m)
    {
        auto* i = static_cast<DX8OptimizedModelInterface*>(rasterizer->CreateOptimizedModelInterface(m, 0));
        interfaces.push_back(i);
        return i;
    }
    // Writes the scene counter directly, so a test can choose the age of a model in scenes without
    // drawing any.
    void SetScene(unsigned long id) { rasterizer->GetCurrentScreen(0)->mCurrentSceneID = id; }
    void SetBudget(unsigned long bytes) { rasterizer->DX(0).mTextureMemoryBudget = bytes; }

    std::vector<DX8OptimizedModelInterface*> interfaces;
};

// The cube: 2 frames x 8 x 24 + 8 x 12 + 12 x 6 bytes.
constexpr unsigned long kCubeSpace = 2 * 8 * 24 + 8 * 12 + 12 * 6;

// For the plain cube the sum is 384 bytes of frame vertices, 96 for the shared stream and 72 for
// the indices, 552 in all.
TEST_F(DX8OptimizedModel, SpaceCountsFramesTheSharedStreamIndicesAndBumpVectors)
{
    GEModel* cube = Keep(MakeModelCube(manager));
    EXPECT_EQ(Interface(cube)->GetSpaceNeeded(), kCubeSpace);
    GEModel* bumped = Keep(MakeModelCube(manager, 2, "bumped"));
    bumped->PrepareForBumpmapping();
    ASSERT_TRUE(bumped->GetIsPreparedForBumpmapping());
    // Bump vectors add another 24 bytes per vertex and frame: 2 x 8 x 24 = 384, so the prepared
    // cube needs 936.
    EXPECT_EQ(Interface(bumped)->GetSpaceNeeded(), kCubeSpace + 2 * 8 * 24);
}

TEST_F(DX8OptimizedModel, AModelOfAFifthOfTheBudgetOrMoreEvictsNothing)
{
    // An old model of 20 frames fills most of the budget.
    GEModel* old = Keep(manager.CreateModel(12, 8, 160, 1, 0, 20, 0, "old"));
    FillModelCube(old, 20);
    // 3840 + 96 + 72 = 4008 bytes. With a budget of 4200 only 192 stay free, so neither new model
    // fits unless the old one goes.
    const unsigned long oldSpace = 20 * 8 * 24 + 8 * 12 + 12 * 6;
    const unsigned long budget = 4200;
    struct Case {
        unsigned long frames;
        bool optimised;
    };
    // 2 frames need 552 bytes, below a fifth (840); 4 frames need 936.
    for (const Case c : {Case{4, false}, Case{2, true}}) {
        SCOPED_TRACE(c.frames);
        SetBudget(budget);
        SetScene(1);
        DX8OptimizedModelInterface* o = Interface(old);
        o->Optimize();
        ASSERT_TRUE(o->GetIsOptimized());
        ASSERT_EQ(rasterizer->GetMemoryUsed(1, 0), oldSpace);
        // The old model was last used in scene 1 and is now nine scenes old. Its age would allow
        // eviction, so only the size of the new model decides the outcome.
        SetScene(10);
        GEModel* m = Keep(manager.CreateModel(12, 8, 8 * c.frames, 1, 0, c.frames, 0, "new"));
        FillModelCube(m, c.frames);
        DX8OptimizedModelInterface* i = Interface(m);
        i->Optimize();
        EXPECT_EQ(i->GetIsOptimized(), c.optimised);
        EXPECT_EQ(o->GetIsOptimized(), !c.optimised) << "evicted only for a model that may";
        // One model is left in either case, so the memory used is exactly that model's space: 552
        // bytes after an eviction, 4008 after a refusal.
        EXPECT_EQ(rasterizer->GetMemoryUsed(1, 0), c.optimised ? i->GetSpaceNeeded() : oldSpace);
        // Both are unoptimised, including the one that holds no buffers by now. The count must
        // come back to zero, or the next case would start with part of the budget taken.
        i->Unoptimize();
        o->Unoptimize();
        EXPECT_EQ(rasterizer->GetMemoryUsed(1, 0), 0u);
    }
}

TEST_F(DX8OptimizedModel, EvictionSparesTheModelsOfTheLastTwoScenes)
{
    struct Case {
        unsigned long olderScene, scene;
        bool evicted;
    };
    // An old model of 20 frames and a cube do not fit together; the cube
    // may evict (it needs less than a fifth of the budget). In the first
    // scenes the age is never taken below zero.
    GEModel* old = Keep(manager.CreateModel(12, 8, 160, 1, 0, 20, 0, "old"));
    FillModelCube(old, 20);
    GEModel* cube = Keep(MakeModelCube(manager));
    // A model is spared up to an age of two scenes: 10 to 12 keeps it, 10 to 13 evicts it. The
    // cases from scene 0 and 1 check the same limit where the current scene number is itself
    // small: 0 to 1 and 1 to 2 keep it, 0 to 3 evicts it.
    for (const Case c : {Case{10, 12, false}, Case{10, 13, true}, Case{0, 1, false}, Case{1, 2, false},
                         Case{0, 3, true}}) {
        SCOPED_TRACE(std::to_string(c.olderScene) + " -> " + std::to_string(c.scene));
        ASSERT_EQ(rasterizer->GetMemoryUsed(1, 0), 0u);
        SetBudget(4200);
        SetScene(c.olderScene);
        // Each case makes new interfaces for the same two models; the earlier ones stay
        // unoptimised in `interfaces` until TearDown.
        DX8OptimizedModelInterface* o = Interface(old);
        o->Optimize();
        ASSERT_TRUE(o->GetIsOptimized());
        SetScene(c.scene);
        DX8OptimizedModelInterface* latest = Interface(cube);
        latest->Optimize();
        EXPECT_EQ(latest->GetIsOptimized(), c.evicted);
        EXPECT_EQ(o->GetIsOptimized(), !c.evicted);
        // 4008 + 552 = 4560 bytes exceed the 4200 of the budget, so the shared list holds one
        // entry whichever model wins.
        EXPECT_EQ(DX8OptimizedModelInterface::GetOptimizedInterfaces().GetCount(), 1u);
        o->Unoptimize();
        latest->Unoptimize();
        EXPECT_EQ(rasterizer->GetMemoryUsed(1, 0), 0u);
    }
}

TEST_F(DX8OptimizedModel, OnlyTheDrawnFramesGetBuffers)
{
    GEModel* m = Keep(manager.CreateModel(12, 8, 32, 1, 0, 4, 0, "four"));
    FillModelCube(m, 4);
    m->SetGraphicsCurrentFrame(0);
    m->SetGraphicsNextFrame(1);
    DX8OptimizedModelInterface* i = Interface(m);
    i->Optimize();
    ASSERT_TRUE(i->GetIsOptimized());
    EXPECT_NE(i->GetFrameStream0(0), nullptr);
    EXPECT_NE(i->GetFrameStream0(1), nullptr);
    EXPECT_EQ(i->GetFrameStream0(2), nullptr);
    EXPECT_EQ(i->GetFrameStream0(3), nullptr);
    EXPECT_EQ(i->GetFrameStream3(0), nullptr) << "not prepared for bump-mapping";
    ASSERT_NE(i->GetStream2(), nullptr);
    ASSERT_NE(i->GetIndexBuffer(0), nullptr);
    // Frame 1's buffer holds frame 1's positions and normals.
    uint8_t* p = nullptr;
    ASSERT_EQ(i->GetFrameStream0(1)->Lock(0, 0, &p, d3d::Lock::ReadOnly), d3d::kOk);
    float v[6];
    // A vertex in this stream is 24 bytes, three floats of position and then three of normal. Byte
    // 24 is therefore the start of vertex 1, v[0] its x and v[3] to v[5] its normal.
    std::memcpy(v, p + 24 * 1, 24);
    i->GetFrameStream0(1)->Unlock();
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    const GEVector& n = m->GetFrameData(1)->GetNormal(1);
    EXPECT_FLOAT_EQ(v[3], n.GetX());
    EXPECT_FLOAT_EQ(v[5], n.GetZ());

    m->SetGraphicsCurrentFrame(3);
    m->SetGraphicsNextFrame(0);
    // A second Optimize() on an interface that is already optimised must still add the buffers of
    // newly drawn frames. Frame 3 gets its buffer now; frame 2 has been neither current nor next
    // and stays without.
    i->Optimize();
    EXPECT_NE(i->GetFrameStream0(3), nullptr);
    EXPECT_EQ(i->GetFrameStream0(2), nullptr);
}

TEST_F(DX8OptimizedModel, ALostDeviceOrAFailedBufferGivesTheBudgetBack)
{
    GEModel* m = Keep(MakeModelCube(manager));
    DX8OptimizedModelInterface* i = Interface(m);
    i->Optimize();
    ASSERT_TRUE(i->GetIsOptimized());
    i->OnLostDevice();
    EXPECT_FALSE(i->GetIsOptimized());
    EXPECT_EQ(i->GetStream2(), nullptr);
    EXPECT_EQ(rasterizer->GetMemoryUsed(1, 0), 0u);
    EXPECT_EQ(DX8OptimizedModelInterface::GetOptimizedInterfaces().GetCount(), 0u);

    // Each creation in turn fails: the whole optimisation is undone.
    for (uint32_t skip = 0; skip < 4; ++skip) {
        SCOPED_TRACE(skip);
        // Passes 0 to 2 let that many vertex buffers through and fail the next one. Pass 3 is for
        // the index buffer, whose rule then skips nothing; in the earlier passes it lets five
        // calls by, so it doesn't interfere.
        control->FailCall("CreateVertexBuffer", d3d::kErrOutOfVideoMemory, 1, skip);
        control->FailCall("CreateIndexBuffer", d3d::kErrOutOfVideoMemory, 1, skip > 2 ? 0 : 5);
        i->Optimize();
        // Drops a rule that was not used up, which would otherwise still be waiting in the next
        // pass.
        control->ClearFailures();
        EXPECT_FALSE(i->GetIsOptimized());
        EXPECT_EQ(rasterizer->GetMemoryUsed(1, 0), 0u);
    }
    // Neither the lost device nor the failed attempts are final: the same interface optimises
    // again once its buffers can be made.
    i->Optimize();
    EXPECT_TRUE(i->GetIsOptimized());
}

TEST_F(DX8OptimizedModel, ScreenDeactivationAndInvalidationUnoptimise)
{
    GEModel* m = Keep(MakeModelCube(manager));
    // Through the model's map, as drawing reaches it.
    GEOptimizedModelInterface* found = m->GetInterfaceMap()->GetInterface(rasterizer.get(), 0);
    // This one is not added to `interfaces`, so TearDown leaves it alone and the test gives its
    // reference back itself at the end.
    auto* i = static_cast<DX8OptimizedModelInterface*>(found);
    i->Optimize();
    ASSERT_TRUE(i->GetIsOptimized());
    rasterizer->DeactivateScreen(0);
    EXPECT_FALSE(i->GetIsOptimized());
    EXPECT_EQ(rasterizer->GetMemoryUsed(1, 0), 0u);
    // Deactivation only takes the buffers away. After the screen is active again the same
    // interface can be optimised, unlike after Invalidate() below.
    ASSERT_EQ(rasterizer->ActivateScreen(0, 0), 0);
    i->Optimize();
    ASSERT_TRUE(i->GetIsOptimized());
    i->Invalidate();
    EXPECT_FALSE(i->GetIsOptimized());
    i->Optimize();
    EXPECT_FALSE(i->GetIsOptimized()) << "never again after invalidation";
    i->Dereference();
}

} // namespace
