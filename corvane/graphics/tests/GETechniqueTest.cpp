// The technique manager: registration, validation per rasterizer screen,
// the choice of a technique for a requested quality; the parameters
// record's references.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"

namespace {

class EmptyModel : public GEModel {
public:
    EmptyModel() : GEModel(nullptr) {}
};

// A technique whose validation passes on the screens a test lists.
class ListedTechnique : public GETechnique {
public:
    // The set is held by pointer, not copied, so a test can change which screens pass after
    // registration and the next validation sees it. The set must therefore outlive every
    // validation; the delete counter may be null.
    ListedTechnique(unsigned long kind, unsigned long quality, std::set<std::pair<GERasterizer*, unsigned long>>* passes,
                    int* deleted = nullptr)
        : GETechnique(kind, quality), mPasses(passes), mDeleted(deleted)
    {
    }
    ~ListedTechnique() override
    {
        if (mDeleted != nullptr) ++*mDeleted;
    }
    long Draw(GETechniqueParameters*, GERasterizer*, unsigned long) override { return 0; }
    long PrepareTextures(GETechniqueParameters*, GERasterizer*, unsigned long) override { return 0; }
    // 0 means passed and 9 failed. The exact pair is looked up, so passing on screen 0 of a
    // rasterizer says nothing about its screen 1. Failed calls are counted as well.
    long Validate(GERasterizer* r, unsigned long s) override
    {
        ++validations;
        return mPasses->count({r, s}) != 0 ? 0 : 9;
    }
    int validations = 0;

private:
    std::set<std::pair<GERasterizer*, unsigned long>>* mPasses;
    int* mDeleted;
};

class GETechniqueManagerTest : public testing::Test {
protected:
    // The manager deletes what is registered, so the returned pointer is for watching only and
    // must not be deleted by the test.
    ListedTechnique* Add(unsigned long kind, unsigned long quality)
    {
        auto* t = new ListedTechnique(kind, quality, &mPasses, &mDeleted);
        mManager->RegisterTechnique(t);
        return t;
    }
    // Runs while the fixture's members still exist, because the technique destructors write to
    // mDeleted. A test that deletes the manager itself has to null the pointer, which makes this
    // delete do nothing.
    void TearDown() override { delete mManager; }

    GEStubRasterizer mRasterizer;
    GEStubRasterizer mOther;
    std::set<std::pair<GERasterizer*, unsigned long>> mPasses;
    int mDeleted = 0;
    GETechniqueManager* mManager = new GETechniqueManager;
};

TEST_F(GETechniqueManagerTest, RequestGetsCheapestValidatedThatMeetsItElseTheBest)
{
    mPasses = {{&mRasterizer, 0}};
    ListedTechnique* q25 = Add(0, 25);
    ListedTechnique* q75 = Add(0, 75);
    // A decoy of another kind that also validates: if kinds were mixed, a request for 100 would
    // get this 80 instead of the 75.
    Add(1, 80);
    mManager->ValidateTechniques(&mRasterizer, 0);

    // 25 is met exactly by the 25, while 26 is just beyond it and moves on to the 75. From 76
    // upwards nothing meets the request and the best one, again the 75, is returned.
    const struct {
        unsigned long request;
        GETechnique* expected;
    } kCases[] = {{0, q25}, {25, q25}, {26, q75}, {50, q75}, {75, q75}, {100, q75}, {0xFFFFFFFFul, q75}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.request);
        GETechnique* t = mManager->GetTechnique(&mRasterizer, 0, 0, c.request);
        EXPECT_EQ(t, c.expected);
        ASSERT_NE(t, nullptr);
        // The technique remembers the request as it was asked, even when its own quality is lower,
        // as with 100 answered by the 75.
        EXPECT_EQ(t->GetRequestedQuality(), c.request);
    }
    GETechnique* t = mManager->GetTechnique(&mRasterizer, 0, 0, 60);
    EXPECT_EQ(t->GetRequestedQuality(), 60u);
    EXPECT_EQ(t->GetQuality(), 75u);
    EXPECT_EQ(t->GetClass(), 0u);
    // A kind never registered, or with nothing validated, has no technique.
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 0, 5, 100), nullptr);
}

TEST_F(GETechniqueManagerTest, TablesArePerRasterizerScreen)
{
    mPasses = {{&mRasterizer, 0}};
    ListedTechnique* q25 = Add(0, 25);
    ListedTechnique* q75 = Add(0, 75);
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 0, 0, 25), nullptr); // not yet validated
    mManager->ValidateTechniques(&mRasterizer, 0);
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 1, 0, 25), nullptr);
    EXPECT_EQ(mManager->GetTechnique(&mOther, 0, 0, 25), nullptr);

    // Validating another screen, where only the 75 passes, leaves the first alone.
    mPasses = {{&mOther, 0}};
    mPasses.insert({&mRasterizer, 1});
    // Screen 0 no longer passes but is not validated again, so finding the 25 there below shows
    // that lookups use the result stored by the last validation.
    mPasses.erase({&mRasterizer, 0});
    // Restarts the count so that the 1 expected below covers the next validation alone.
    q25->validations = 0;
    mManager->ValidateTechniques(&mRasterizer, 1);
    EXPECT_EQ(q25->validations, 1);
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 0, 0, 0), q25);
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 1, 0, 0), q25);
    // This screen is on the pass list, yet it has no technique because ValidateTechniques was
    // never called for it.
    EXPECT_EQ(mManager->GetTechnique(&mOther, 0, 0, 0), nullptr);
    (void)q75;
}

TEST_F(GETechniqueManagerTest, RevalidationDropsFailingAndAddsPassing)
{
    // The 75 gets a list of its own so that the two techniques can pass and fail independently.
    // This set is gone before TearDown deletes the technique, which works because the destructor
    // does not read it.
    std::set<std::pair<GERasterizer*, unsigned long>> passesOf75 = {{&mRasterizer, 0}};
    ListedTechnique* q25 = Add(0, 25);
    auto* q75 = new ListedTechnique(0, 75, &passesOf75);
    mManager->RegisterTechnique(q75);
    mManager->ValidateTechniques(&mRasterizer, 0);
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 0, 0, 0), q75); // the 25 failed

    mPasses = {{&mRasterizer, 0}};
    passesOf75.clear();
    mManager->ValidateTechniques(&mRasterizer, 0);
    // The request of 100 would pick the 75 if it were still in the table, so getting the 25 proves
    // that it was dropped.
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 0, 0, 100), q25);

    passesOf75 = {{&mRasterizer, 0}};
    mPasses.clear();
    mManager->ValidateTechniques(&mRasterizer, 0);
    // Here the request is 0, which the 25 would win if it had stayed.
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 0, 0, 0), q75);
    mPasses.clear();
    passesOf75.clear();
    mManager->ValidateTechniques(&mRasterizer, 0);
    EXPECT_EQ(mManager->GetTechnique(&mRasterizer, 0, 0, 0), nullptr);
}

TEST_F(GETechniqueManagerTest, RegisteringTwiceKeepsOneAndTheManagerDeletesEachOnce)
{
    mPasses = {{&mRasterizer, 0}};
    ListedTechnique* t = Add(2, 90);
    mManager->RegisterTechnique(t);
    mManager->RegisterTechnique(nullptr);
    Add(2, 75);
    mManager->ValidateTechniques(&mRasterizer, 0);
    // The second registration added no second entry, or one pass over the techniques would have
    // validated this one twice.
    EXPECT_EQ(t->validations, 1);
    delete mManager;
    mManager = nullptr;
    // Two techniques, two deletions: neither the repeated registration nor the null adds to the
    // count.
    EXPECT_EQ(mDeleted, 2);
}

TEST_F(GETechniqueManagerTest, EqualKindAndQualityKeepsOneOfThem)
{
    mPasses = {{&mRasterizer, 0}};
    ListedTechnique* a = Add(4, 25);
    ListedTechnique* b = Add(4, 25);
    mManager->ValidateTechniques(&mRasterizer, 0);
    GETechnique* t = mManager->GetTechnique(&mRasterizer, 0, 4, 25);
    // The later of the two in registry (address) order stays.
    EXPECT_EQ(t, std::max(a, b, std::less<ListedTechnique*>()));
}

class GETerrainParametersTest : public testing::Test {
protected:
    // The test lets go of the surface once the texture is made, and keeps its reference to the
    // texture until TearDown gives it back.
    GETexture* MakeTexture()
    {
        GEStubSurface* surface = new GEStubSurface(&mScreen, 4, 4, 0, true);
        GETexture* t = mManager.MakeTexture(surface);
        surface->Dereference();
        t->Reference(); // the test's own, so the record never holds the last one
        mHeld.push_back(t);
        return t;
    }
    void TearDown() override
    {
        for (GETexture* t : mHeld) t->Dereference();
    }

    // Declared before the texture manager and so destroyed after it, because the surfaces made
    // here keep a pointer to this screen.
    GEStubScreen mScreen;
    GETextureManager mManager;
    std::vector<GETexture*> mHeld;
};

TEST_F(GETerrainParametersTest, DefaultsAndDereferencingADefaultRecord)
{
    GETerrainParameters p;
    EXPECT_TRUE(p.mTextures.empty());
    EXPECT_EQ(p.mFogEnd, 1.0f);
    EXPECT_EQ(p.mFogOfWarPeriod, 1u);
    EXPECT_GE(p.mWavePeriod, 2u); // shore waves can draw with the default
    EXPECT_EQ(p.mAmbientColor.GetRed(), 1.0f);
    // No ReferenceData came before, so the release has to cope with a record that was never filled
    // in.
    p.DereferenceData();
    EXPECT_EQ(p.mSkyModel, nullptr);
}

TEST_F(GETerrainParametersTest, ReferenceThenDereferenceRestoresCountsAndClearsPointers)
{
    GETerrainParameters p;
    GETexture* frames[] = {MakeTexture(), MakeTexture()};
    // The null between the two frames checks that a gap in the list is passed over both when
    // referencing and when releasing.
    p.mTextures = {frames[0], nullptr, frames[1]};
    // Pointers to members let one loop fill the single texture fields and another check them. A
    // texture field added to the record needs an entry here and a line where the copy is cleared.
    GETexture* GETerrainParameters::*const kFields[] = {
        &GETerrainParameters::mTexture1,        &GETerrainParameters::mTexture2,
        &GETerrainParameters::mWaterTexture1,   &GETerrainParameters::mWaterTexture2,
        &GETerrainParameters::mFogOfWarTexture, &GETerrainParameters::mShoreLineTexture,
        &GETerrainParameters::mShoreWaveTexture, &GETerrainParameters::mSkyTexture,
        &GETerrainParameters::mWaterTexture3,   &GETerrainParameters::mWaterTexture4,
    };
    std::map<GETexture*, unsigned long> before;
    for (auto field : kFields) {
        // Each field gets a texture of its own, so every count must rise by exactly one; a shared
        // texture would rise once per field.
        p.*field = MakeTexture();
    }
    GEModel* model = new EmptyModel;
    GEModel* sky = new EmptyModel;
    model->Reference();
    sky->Reference();
    p.mModel = model;
    p.mSkyModel = sky;
    // Only the address of this int is used, as a non-null value for the viewport and the mesh;
    // nothing may be read through it. Both pointers must survive DereferenceData, unlike the
    // textures and models.
    int viewportStandIn = 0;
    p.mViewport = reinterpret_cast<GEViewport*>(&viewportStandIn);
    p.mTerrainMesh = reinterpret_cast<GETerrainMesh*>(&viewportStandIn);
    for (GETexture* t : mHeld) before[t] = t->GetReferenceCount();
    // One number serves both models, since they were created and referenced in the same way.
    const unsigned long modelBefore = model->GetReferenceCount();

    p.ReferenceData();
    for (GETexture* t : mHeld) EXPECT_EQ(t->GetReferenceCount(), before[t] + 1);
    EXPECT_EQ(model->GetReferenceCount(), modelBefore + 1);
    EXPECT_EQ(sky->GetReferenceCount(), modelBefore + 1);

    // A copy takes nothing and releases nothing.
    {
        GETerrainParameters copy(p);
        EXPECT_EQ(copy.mSkyTexture, p.mSkyTexture);
        for (GETexture* t : mHeld) EXPECT_EQ(t->GetReferenceCount(), before[t] + 1);
        // The copy drops its pointers to the counted objects before it is destroyed, so the single
        // ReferenceData call on p stays matched by the single release below.
        copy.mTextures.clear();
        copy.mTexture1 = copy.mTexture2 = copy.mWaterTexture1 = copy.mWaterTexture2 = nullptr;
        copy.mFogOfWarTexture = copy.mShoreLineTexture = copy.mShoreWaveTexture = copy.mSkyTexture = nullptr;
        copy.mWaterTexture3 = copy.mWaterTexture4 = nullptr;
        copy.mModel = copy.mSkyModel = nullptr;
    }

    p.DereferenceData();
    for (GETexture* t : mHeld) EXPECT_EQ(t->GetReferenceCount(), before[t]);
    EXPECT_EQ(model->GetReferenceCount(), modelBefore);
    EXPECT_TRUE(p.mTextures.empty());
    for (auto field : kFields) EXPECT_EQ(p.*field, nullptr);
    EXPECT_EQ(p.mModel, nullptr);
    EXPECT_EQ(p.mSkyModel, nullptr);
    EXPECT_NE(p.mViewport, nullptr);
    EXPECT_NE(p.mTerrainMesh, nullptr);
    // Takes the made-up addresses out before the record is destroyed.
    p.mViewport = nullptr;
    p.mTerrainMesh = nullptr;
    // The models are released only now because the checks above still read them: two calls each,
    // one against the Reference call and one against their creation.
    model->Dereference();
    sky->Dereference();
    model->Dereference();
    sky->Dereference();
}

} // namespace
