// A model tree's tag kinds and no-burn parts, and the effect attachments
// placed on it with their world locations and carrying parts.
#include "halvenmoor/render/ZVModelTagWalk.h"

#include <gtest/gtest.h>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "halvenmoor/units/RTSAnimatedParts.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

void ExpectPoint(const GE3DPoint& p, float x, float y, float z)
{
    EXPECT_NEAR(p.GetX(), x, 1e-5f);
    EXPECT_NEAR(p.GetY(), y, 1e-5f);
    EXPECT_NEAR(p.GetZ(), z, 1e-5f);
}

// A hull (tags "top", "base") carrying a gun two units up whose tags are
// "attack_2", "Attack_up" and "attack_1".
class TagWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHull = mModels.CreateModel(12, 8, 16, 1, 2, 2, 1, "hull");
        GEModelTest::FillCube(mHull, 2);
        // The hull holds the gun.
        mGun = mModels.CreateSubModel(12, 8, 16, 1, 3, 2, 0, 0, mHull);
        mModels.RenameModel(mGun, "Gun_NoBurn");
        GEModelTest::FillCube(mGun, 2);
        GETransformation up;
        up.SetPosition(0.0f, 0.0f, 2.0f);
        for (unsigned long f = 0; f < 2; ++f) {
            mGun->SetInternalTransform(f, up);
            mGun->SetTagPoint(f, 2, GE3DPoint(0.0f, 0.0f, 0.0f));
        }
        mGun->SetTagPointName("attack_2", 0);
        mGun->SetTagPointName("Attack_up", 1);
        mGun->SetTagPointName("attack_1", 2);
    }
    void TearDown() override { mHull->Dereference(); }
    GEModelManager mModels{nullptr};
    GEModel* mHull = nullptr;
    GEModel* mGun = nullptr;
};

TEST_F(TagWalkTest, TagKindsFollowTheirPrefixesAndTheLastMatchPlacesTheKind)
{
    const unsigned long gunUses = mGun->GetReferenceCount();
    ZVModelTagWalk walk;
    walk.Walk(*mHull, 0);
    // "attack" names kinds 0 and 5; the upper-case one is no kind.
    for (size_t kind : {size_t(0), size_t(5)}) {
        ASSERT_TRUE(walk.mHasList[kind]) << kind;
        ASSERT_EQ(walk.mLists[kind].size(), 2u) << kind;
        EXPECT_EQ(walk.mLists[kind][0]->GetTagIndex(), 2u) << "sorted by name: attack_1 first";
        EXPECT_EQ(walk.mLists[kind][1]->GetTagIndex(), 0u);
        EXPECT_EQ(walk.mLists[kind][0]->GetModel(), mGun);
        // The last match of the walk (attack_1 at the gun's origin, two up).
        ExpectPoint(walk.mPositions[kind], 0.0f, 0.0f, 2.0f);
    }
    for (size_t kind = 1; kind < kzvTagKindCount; ++kind) {
        if (kind == 5) continue;
        EXPECT_FALSE(walk.mHasList[kind]) << kind;
        ExpectPoint(walk.mPositions[kind], 0.0f, 0.0f, 0.0f);
    }
    ASSERT_EQ(walk.mNoBurnModels.size(), 1u);
    EXPECT_EQ(walk.mNoBurnModels[0], mGun);
    EXPECT_EQ(mGun->GetReferenceCount(), gunUses + 4) << "each listed tag holds its model";
    walk.Clear();
    EXPECT_EQ(mGun->GetReferenceCount(), gunUses);
    EXPECT_STREQ(ZVTagKindPrefix(10), "weapon_mount");
    EXPECT_EQ(ZVTagKindPrefix(11), nullptr);
}

TEST_F(TagWalkTest, AttachmentsTakeTheirTagsPlacementAndFallBackToTheFirstAnimation)
{
    auto* descriptor = new RTSUnitDescriptor();
    descriptor->mEffectAttachments.resize(2);
    descriptor->mEffectAttachments[0].mTagName = UWideString("attack_2");
    descriptor->mEffectAttachments[1].mTagName = UWideString("nowhere");
    std::array<GEModel*, 34> models{};
    models[0] = mHull;
    models[1] = mHull; // shares animation 0's model: not placed again
    models[6] = mGun;
    RTSModelParts parts;
    const float pivot[3] = {0, 0, 0};
    parts.mTurrets.emplace_back(pivot, mHull);
    parts.mTurrets.emplace_back(pivot, mGun);

    ZVAttachmentPlacements placements;
    placements.Place(*descriptor, models, &parts);
    EXPECT_EQ(placements.GetPlacementCount(0), 2u) << "animations 0 and 6";
    EXPECT_EQ(placements.GetPlacementCount(1), 0u);

    GETransformation world;
    world.SetPosition(10.0f, 0.0f, 0.0f);
    // Animation 3 has no placement: animation 0's is used. The tag is
    // blended half way from frame 0 to frame 1 and carried two up.
    ExpectPoint(placements.GetAttachmentLocation(0, 3, 0, 1, 0.5f, 1.0f, world), 11.0f, 0.5f, 3.0f);
    ExpectPoint(placements.GetAttachmentLocation(0, 6, 0, 1, 0.0f, 2.0f, world), 11.0f, 1.0f, 6.0f);
    // A tag no model carries: the transformation's translation.
    ExpectPoint(placements.GetAttachmentLocation(1, 0, 0, 1, 0.5f, 1.0f, world), 10.0f, 0.0f, 0.0f);
    ExpectPoint(placements.GetAttachmentLocation(7, 0, 0, 1, 0.5f, 1.0f, world), 10.0f, 0.0f, 0.0f);
    GETransformation local;
    local.SetPosition(0.0f, 1.0f, 0.0f);
    ExpectPoint(placements.GetTransformedAttachmentLocation(0, 0, 0, 1, 0.0f, 1.0f, local, world), 10.5f, 1.5f, 3.0f);
    ExpectPoint(placements.GetTransformedAttachmentLocation(1, 0, 0, 1, 0.0f, 1.0f, local, world), 10.0f, 0.0f, 0.0f);

    uint32_t kind = 9, index = 9;
    placements.GetAttachmentPart(0, 0, kind, index);
    EXPECT_EQ(kind, uint32_t(ZVAttachmentPlacements::kTurret));
    EXPECT_EQ(index, 1u);
    placements.GetAttachmentPart(0, 1, kind, index);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(index, 0u);

    const unsigned long gunUses = mGun->GetReferenceCount();
    placements.Clear();
    EXPECT_EQ(mGun->GetReferenceCount(), gunUses - 2);
    descriptor->Dereference();
}

} // namespace
