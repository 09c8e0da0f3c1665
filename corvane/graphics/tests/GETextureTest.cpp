// Textures: stage defaults and setters, change flags, references, surfaces,
// frames, and the texture manager's part in their lifetime.

#include <gtest/gtest.h>

#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"

namespace {

// Members are destroyed in reverse order of declaration, so mManager goes first while mScreen
// still exists; swapping the two would leave the manager with a dead screen during its own
// destruction.
class GETextureTest : public testing::Test {
protected:
    // The returned pointer is borrowed: its count of 1 belongs to the manager's cache. A test
    // acting as a user takes its own reference, and giving that up makes the manager delete the
    // texture unless something else holds it.
    GETexture* MakeTexture(unsigned long w = 8, unsigned long h = 4)
    {
        GEStubSurface* surface = new GEStubSurface(&mScreen, w, h, 0, true);
        GETexture* t = mManager.MakeTexture(surface);
        surface->Dereference(); // the texture holds its own reference
        return t;
    }
    // The texture has one flag of its own and one per stage. Both kinds are reset, or a flag
    // raised by an earlier step would pass for the effect of the setter under test.
    void ClearFlags(GETexture* t)
    {
        t->ValidateChanges();
        for (unsigned long s = 0; s < kgeStageCount; ++s) t->ValidateStageChanges(s);
    }

    GEStubScreen mScreen;
    GETextureManager mManager;
};

TEST_F(GETextureTest, NewTextureStageDefaults)
{
    GETexture* t = MakeTexture();
    const GETStage& s3 = t->GetStage(3);
    EXPECT_EQ(s3.mColorOp, 19u);
    EXPECT_EQ(s3.mCoordIndex, 3u);
    EXPECT_EQ(s3.mTexture, t);
    EXPECT_EQ(s3.mMinFilter, 1u);
    for (unsigned long i = 0; i < 8; ++i) EXPECT_EQ(t->GetOptimizedIndex(i), -1);
    EXPECT_EQ(t->GetEffectOptimizedIndex(2, 7), -1);
    EXPECT_EQ(t->GetFrameCount(), 1u);
    EXPECT_EQ(t->GetFrameTexture(), t);
    EXPECT_EQ(t->GetScreen(), &mScreen);
    EXPECT_EQ(t->GetWidth(), 8u);
    EXPECT_EQ(t->GetHeight(), 4u);
    // The manager's made textures modulate texture and diffuse with linear filters.
    EXPECT_EQ(t->GetStage(0).mColorOp, 2u);
    EXPECT_EQ(t->GetStage(0).mAlphaOp, 2u);
    EXPECT_EQ(t->GetStage(0).mMinFilter, 2u);
    EXPECT_EQ(t->GetStage(0).mMagFilter, 2u);
}

TEST_F(GETextureTest, ModeNumbersOfTheTwoArgumentSetters)
{
    struct Case {
        unsigned long mode;
        unsigned long colour[3];
        unsigned long alpha[3];
    };
    // Each triple is first argument, second argument, operation. Colour and alpha differ in modes
    // 4 and 5: the colour operation is 11 against 1 for alpha, and mode 5 also has 3 as second
    // colour argument. Mode 99 ends like mode 6.
    const Case kCases[] = {
        {0, {5, 2, 1}, {5, 2, 1}},  {1, {5, 2, 0}, {5, 2, 0}},   {2, {5, 2, 2}, {5, 2, 2}},
        {3, {0, 2, 2}, {0, 2, 2}},  {4, {5, 2, 11}, {5, 2, 1}},  {5, {5, 3, 11}, {5, 2, 1}},
        {6, {5, 2, 19}, {5, 2, 19}}, {99, {5, 2, 19}, {5, 2, 19}},
    };
    GETexture* t = MakeTexture();
    // One texture serves all cases, so a mode must write all three fields: mode 3 has to replace
    // the first argument 5 left by mode 2 with 0, and mode 4 has to bring the 5 back.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        t->SetStageColorMode(c.mode, 1);
        t->SetStageAlphaMode(c.mode, 1);
        const GETStage& s = t->GetStage(1);
        EXPECT_EQ(s.mColorArg1, c.colour[0]);
        EXPECT_EQ(s.mColorArg2, c.colour[1]);
        EXPECT_EQ(s.mColorOp, c.colour[2]);
        EXPECT_EQ(s.mAlphaArg1, c.alpha[0]);
        EXPECT_EQ(s.mAlphaArg2, c.alpha[1]);
        EXPECT_EQ(s.mAlphaOp, c.alpha[2]);
    }
}

TEST_F(GETextureTest, SettersFlagOnlyRealChanges)
{
    GETexture* t = MakeTexture();
    ClearFlags(t);
    t->SetStageMinFilterMode(3, 2);
    EXPECT_TRUE(t->HasStageChanged(2));
    EXPECT_TRUE(t->HasChanged());
    EXPECT_FALSE(t->HasStageChanged(1));
    ClearFlags(t);
    // Each call repeats what stage 2 already has: the 3 from the call above, the rest from the
    // defaults. Unchanged values must leave both the stage's and the texture's flag down.
    t->SetStageMinFilterMode(3, 2);
    t->SetStageMipMapBias(0.0f, 2);
    t->SetStageTextureAddressingMode(0, 2);
    t->SetStageColorMode(5, 2, 19, 2);
    EXPECT_FALSE(t->HasStageChanged(2));
    EXPECT_FALSE(t->HasChanged());
    t->SetStageMipMapBias(-0.5f, 2);
    EXPECT_TRUE(t->HasStageChanged(2));
    EXPECT_FLOAT_EQ(t->GetStage(2).mMipBias, -0.5f);
    ClearFlags(t);
    t->SetHasChanged();
    for (unsigned long s = 0; s < kgeStageCount; ++s) EXPECT_TRUE(t->HasStageChanged(s));
}

// Traces b's count: cache 1, test user 2, stage 1 of a 3, stage 2 of a 4, back to 3 when stage 1
// is cleared and to 2 when a is deleted. One texture in two stages counts twice.
TEST_F(GETextureTest, StageTexturesHoldReferencesExceptToThemselves)
{
    GETexture* a = MakeTexture();
    GETexture* b = MakeTexture();
    b->Reference(); // a user of b besides the cache
    EXPECT_EQ(a->GetReferenceCount(), 1u);
    // A texture that counted a reference to itself could never fall back to the cache's single
    // one, so it would never be handed back to the manager.
    a->SetStageTexture(a, 0); // already itself: nothing changes
    EXPECT_EQ(a->GetReferenceCount(), 1u);
    a->SetStageTexture(b, 1);
    EXPECT_EQ(b->GetReferenceCount(), 3u);
    a->SetStageTexture(b, 2);
    EXPECT_EQ(b->GetReferenceCount(), 4u);
    a->SetStageTexture(nullptr, 1);
    EXPECT_EQ(b->GetReferenceCount(), 3u);
    // Deleting a releases what its stages held.
    EXPECT_EQ(mManager.RemoveTexture(a), 0);
    EXPECT_EQ(b->GetReferenceCount(), 2u);
    EXPECT_EQ(mManager.GetTextureCount(), 1u);
    b->Dereference();
    EXPECT_EQ(mManager.GetTextureCount(), 0u);
}

TEST_F(GETextureTest, LastUserHandsTheTextureBackToTheManager)
{
    GETexture* t = MakeTexture();
    t->Reference(); // a user
    EXPECT_EQ(t->GetReferenceCount(), 2u);
    t->Dereference(); // count 2 -> 1, then the manager removes and deletes it
    EXPECT_EQ(mManager.GetTextureCount(), 0u);
    EXPECT_TRUE(mManager.ValidateTextureHasBeenRemovedFromList(t));
}

TEST_F(GETextureTest, PinnedTextureSurvivesItsLastUser)
{
    GETexture* t = MakeTexture();
    mManager.RegisterLoadedTexture(t);
    t->Reference();
    t->Dereference();
    EXPECT_EQ(mManager.GetTextureCount(), 1u);
    // Cache 1 plus pin 1: the pin keeps the count above the 1 at which the manager deletes.
    EXPECT_EQ(t->GetReferenceCount(), 2u);
    mManager.UnregisterLoadedTexture(t);
    // Unregistering leaves the pin's reference in place, so removal is refused with 5 until the
    // Dereference below takes the count from 2 to 1.
    EXPECT_EQ(mManager.RemoveAllTextures(), 5); // still referenced
    t->Dereference();
    EXPECT_EQ(mManager.GetTextureCount(), 0u);
}

TEST_F(GETextureTest, SurfaceReplacementAndRecreation)
{
    GETexture* t = MakeTexture(8, 4);
    GESurface* current = t->GetSurface();
    EXPECT_EQ(t->SetSurface(current), 2);
    EXPECT_EQ(t->SetSurface(nullptr), 9);
    GEStubSurface* other = new GEStubSurface(&mScreen, 16, 16, 5, true);
    // Promoted is set and the flags are cleared first, so that the checks below can see the
    // replacement drop the one and raise the other.
    t->SetIsPromoted(true);
    ClearFlags(t);
    EXPECT_EQ(t->SetSurface(other), 0);
    other->Dereference();
    EXPECT_EQ(other->GetReferenceCount(), 1u);
    EXPECT_EQ(t->GetWidth(), 16u);
    EXPECT_EQ(t->GetPixelFormat(), 5u);
    EXPECT_FALSE(t->GetIsPromoted());
    EXPECT_TRUE(t->HasChanged());
    EXPECT_EQ(t->Promote(), 0);
    EXPECT_TRUE(t->GetIsPromoted());

    const unsigned long before = mScreen.createdSurfaces;
    EXPECT_EQ(t->Recreate(&mScreen), 0);
    EXPECT_EQ(mScreen.createdSurfaces, before + 1);
    EXPECT_EQ(t->GetWidth(), 16u);
    EXPECT_EQ(t->GetPixelFormat(), 5u);
}

TEST_F(GETextureTest, LockHandsOutTheSurfaceMemory)
{
    GETexture* t = MakeTexture(8, 4);
    unsigned char* memory = nullptr;
    unsigned long pitch = 0;
    ASSERT_EQ(t->Lock(memory, pitch), 0);
    EXPECT_NE(memory, nullptr);
    // 8 pixels of 4 bytes each; four such rows give the 128 bytes checked at the end.
    EXPECT_EQ(pitch, 32u);
    memory = nullptr;
    EXPECT_NE(t->Lock(memory, pitch), 0); // the stub refuses a second lock
    EXPECT_EQ(memory, nullptr);
    EXPECT_EQ(t->Unlock(), 0);
    EXPECT_EQ(t->GetAllocatedSize(), 8u * 4 * 4);
}

TEST_F(GETextureTest, MipLevelsToDrop)
{
    GETexture* t = MakeTexture();
    EXPECT_EQ(t->GetNumMipLevelsToDrop(), 0u);
    t->SetLowDetail(true);
    EXPECT_EQ(t->GetNumMipLevelsToDrop(), 1u);
    t->SetLowDetail(false);
    t->SetMipDropCount(2);
    EXPECT_EQ(t->GetNumMipLevelsToDrop(), 1u);
}

TEST_F(GETextureTest, FramesShareStageSettingsAndSelection)
{
    GETexture* a = MakeTexture();
    GETexture* b = MakeTexture();
    b->Reference(); // a user of b besides the cache
    // a is its own frame 0 and b is frame 1. b's count rises from 2 to 3 for the frame list and
    // returns to 2 when a is removed, which succeeds although a lists itself.
    GETexture* frames[2] = {a, b};
    a->SetFrames(frames, 2);
    EXPECT_EQ(b->GetReferenceCount(), 3u);
    a->SetStageMagFilterMode(3, 0);
    EXPECT_EQ(b->GetStage(0).mMagFilter, 3u);
    a->SetFrame(1);
    EXPECT_EQ(a->GetFrameTexture(), b);
    EXPECT_EQ(a->GetFrameSurface(), b->GetSurface());
    int data = 0;
    a->SetData(&data);
    EXPECT_EQ(b->GetData(), &data);
    EXPECT_EQ(mManager.RemoveTexture(a), 0);
    EXPECT_EQ(b->GetReferenceCount(), 2u);
    b->Dereference();
    EXPECT_EQ(mManager.GetTextureCount(), 0u);
}

TEST_F(GETextureTest, ManagerRefusesSurfacesThatAreNoTextures)
{
    GEStubSurface* plain = new GEStubSurface(&mScreen, 4, 4, 0, false);
    EXPECT_EQ(mManager.MakeTexture(plain), nullptr);
    EXPECT_EQ(mManager.MakeTexture(nullptr), nullptr);
    plain->Dereference();
    EXPECT_EQ(mManager.GetTextureCount(), 0u);
}

TEST_F(GETextureTest, RefreshGivesEveryTextureANewSurface)
{
    mManager.SetScreen(&mScreen);
    GETexture* t = MakeTexture(4, 2);
    GESurface* old = t->GetSurface();
    const unsigned long before = mScreen.createdSurfaces;
    EXPECT_EQ(mManager.RefreshAllTextures(), 0);
    // The counter proves the new surface. Comparing with the old pointer would not, since a new
    // object may be given the address of a freed one.
    EXPECT_EQ(mScreen.createdSurfaces, before + 1);
    EXPECT_NE(t->GetSurface(), nullptr);
    EXPECT_EQ(t->GetWidth(), 4u);
    (void)old;
}

} // namespace
