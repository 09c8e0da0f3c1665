/*
 * Checks in which order an effect manager hands its instances to a drawer, and which ones it
 * leaves out. Each test queues instances through Add; Drawn then files them, builds the draw sets
 * and returns the calls of one layer as strings. The expected lists therefore fix both the batch
 * boundaries and the order inside a batch. Instances have to go before the classes they use, which
 * TearDown takes care of.
 */
#include "halvenmoor/effects/RTSEffectBatches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/graphics/GETexture.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstanceManager.h"

namespace {

// An instance at a given camera distance, named for the record.
class Placed : public RTSEffectInstance {
public:
    Placed(RTSEffectInstanceManager& manager, float distance, std::string name)
        : RTSEffectInstance(&manager.GetClock()), mDistance(distance), mName(std::move(name))
    {
    }
    void EmitChild(uint32_t, float, const GEVector&) override {}
    float GetSortDistance(uint32_t) override { return mDistance; }
    float mDistance;
    std::string mName;
};

// Records what the manager asks to draw.
class Recorder : public RTSEffectLayerDrawer {
public:
    void BeginDrawKind(uint32_t, uint32_t) override {}
    void BeginBatch(GETexture* texture, uint32_t, uint32_t blend, uint32_t) override
    {
        mLog.push_back("batch " + std::to_string(blend) + (texture != nullptr ? " textured" : " plain"));
    }
    void DrawInstance(RTSEffectInstance& instance, uint32_t) override
    {
        // The cast holds because Add, the one place that fills the manager, creates nothing but
        // Placed instances.
        mLog.push_back(static_cast<Placed&>(instance).mName);
    }
    void EndBatch(uint32_t) override {}
    std::vector<std::string> mLog;
};

// A texture of no manager: the test frees it (a manager's would).
class TestTexture : public GETexture {
public:
    TestTexture() : GETexture(static_cast<GETextureManager*>(nullptr)) {}
    // Deletes the object itself, so the texture must come from new and must not be used after this
    // call.
    void Free() { delete this; }
};

class BatchesTest : public ::testing::Test {
protected:
    // The class stores the texture pointer without counting a reference. The fixture keeps the
    // class in mClasses until TearDown releases it.
    RTSEffect* Class(uint32_t blend, GETexture* texture = nullptr)
    {
        auto* c = new RTSEffect();
        c->mBlendMode = blend;
        c->mLifetime = {100000, 0};
        c->mTexture = texture;
        mClasses.push_back(c);
        return c;
    }
    // The height picks the layer: the default z of 1 files the instance in layer 4, and -1 files
    // it in layer 3.
    void Add(RTSEffect* c, float distance, const char* name, float z = 1.0f)
    {
        auto* i = new Placed(mManager, distance, name);
        i->Initialize(mNextID, c, GE3DPoint(0.0f, 0.0f, z), GEVector(), 1.0f, 1.0f);
        mManager.QueueEffectInstance(i, mNextID++, nullptr, false);
    }
    std::vector<std::string> Drawn(uint32_t layer)
    {
        // The order matters: pending instances have to be added before the sets are built, and
        // DrawLayer walks the sets built last.
        mManager.AddPendingEffectInstances();
        mManager.BuildDrawSets();
        Recorder recorder;
        mManager.DrawLayer(layer, recorder);
        return recorder.mLog;
    }
    void TearDown() override
    {
        mManager.RemoveAllEffectInstances();
        for (RTSEffect* c : mClasses) {
            // The class holds no reference of its own to the texture, so the pointer is cleared
            // before the release.
            c->mTexture = nullptr;
            c->Release();
        }
    }

    RTSEffectInstanceManager mManager;
    std::vector<RTSEffect*> mClasses;
    uint32_t mNextID = 1;
};

TEST_F(BatchesTest, ALayerDrawsModulatedThenSortedThenAdditiveBatches)
{
    TestTexture* spark = new TestTexture();
    RTSEffect* additive = Class(1, spark);
    Add(additive, 5.0f, "spark a");
    Add(additive, 6.0f, "spark b");
    Add(Class(1), 7.0f, "plain glow");
    Add(Class(0), 10.0f, "near smoke");
    Add(Class(0), 20.0f, "far smoke");
    Add(Class(2), 3.0f, "shadow");
    // Blend mode 2 comes first, then 0, then 1. The two smokes have separate classes but share a
    // batch, farthest first (20 before 10). Distance orders a batch only inside: the plain glow at
    // 7 still follows the sparks at 6 and 5, because having no texture puts it in another batch.
    const std::vector<std::string> expected = {"batch 2 plain", "shadow",     "batch 0 plain", "far smoke",
                                               "near smoke",    "batch 1 textured", "spark b", "spark a",
                                               "batch 1 plain", "plain glow"};
    EXPECT_EQ(Drawn(4), expected);
    EXPECT_EQ(mManager.GetDrawnCount(), 6u);
    EXPECT_EQ(spark->GetReferenceCount(), 2u); // the texture's own and its batch's
    mManager.ClearDrawSets();
    EXPECT_EQ(spark->GetReferenceCount(), 1u);
    // No class may keep pointing at the texture once Free has deleted it.
    for (RTSEffect* c : mClasses) c->mTexture = nullptr;
    spark->Free();
}

TEST_F(BatchesTest, WithoutSortingAlphaBatchesDrawInReverseFilingOrder)
{
    mManager.SetSortedContainers(false);
    Add(Class(0), 10.0f, "first");
    Add(Class(0), 20.0f, "second");
    Add(Class(0), 5.0f, "below", -1.0f); // another layer
    // Filed "first" then "second" (packages are walked from the last).
    const std::vector<std::string> expected = {"batch 0 plain", "second", "first"};
    EXPECT_EQ(Drawn(4), expected);
    const std::vector<std::string> water = {"batch 0 plain", "below"};
    EXPECT_EQ(Drawn(3), water);
}

TEST_F(BatchesTest, InstancesWithNothingToDrawAreNotFiled)
{
    RTSEffect* hidden = Class(0);
    hidden->mVisible = 0;
    Add(hidden, 1.0f, "hidden");
    RTSEffect* delayed = Class(0);
    // The clock is never advanced in this test, so the 500 ms delay is still running when the sets
    // are built.
    delayed->mStartDelay = {500, 0};
    Add(delayed, 1.0f, "delayed");
    // The recorder logs batches as well as instances, so an empty list also proves that no empty
    // batch was begun.
    EXPECT_TRUE(Drawn(4).empty());
    EXPECT_EQ(mManager.GetDrawnCount(), 0u);
}

} // namespace
