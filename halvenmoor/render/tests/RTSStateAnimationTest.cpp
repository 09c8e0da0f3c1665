/*
 * Checks how a unit's state code and the time left in that state turn into a pose, a scale or an
 * opacity. The tests fill an RTSUnitParameters record by hand, call one function and read the same
 * record or the output values back. Expected values sit at the ends and the middle of each state,
 * which is where a changed curve or a missing guard against a zero duration shows up.
 */
#include "halvenmoor/render/RTSStateAnimation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

constexpr float kPi = 3.1415927f;

// The transformation stays at identity, so the heading is 0 and an expected yaw can be read
// directly as the turn toward the fall direction.
RTSUnitParameters Tree(uint32_t state, int32_t remaining, float fallDirection = 1.0f)
{
    RTSUnitParameters p;
    p.mStateCode = state;
    p.mRemainingStateTime = uint32_t(remaining);
    p.mFallDirection = fallDirection;
    p.mUnitID = 22; // 22 mod 11 = 0: drawn at its stored scale
    return p;
}

TEST(TreeFallTest, PosesFollowTheStateAndTheTimeLeft)
{
    struct Case {
        uint32_t state;
        int32_t remaining;
        float pitch, yaw, offset;
    };
    // The tree's heading is 0 (identity transformation); it falls toward 1.0.
    for (const Case& c : {Case{4, 6000, 0.0f, 0.0f, 0.0f}, Case{4, 0, kPi / 2, 1.0f, 0.0f},
                          Case{4, 3000, kPi / 16, 0.5f, 0.0f}, Case{6, 500, kPi / 2, 1.0f, 0.0f},
                          Case{7, 0, kPi / 2, 1.0f, -1.0f}, Case{7, 6000, kPi / 2, 1.0f, 0.0f},
                          Case{3, 1000, -kPi / 64, 0.0f, 0.0f}, Case{3, 0, 0.0f, 0.0f, 0.0f},
                          Case{5, 0, kPi / 2, 1.0f, 0.0f}, Case{12, 100, 0.0f, 0.0f, 0.0f}}) {
        const RTSUnitParameters p = Tree(c.state, c.remaining);
        // The starting values 7 and 9 appear in no expected pose, so they show that scale and
        // pitch are written even for a tree that stands still.
        float scale = 7.0f, yaw = 0.0f, pitch = 9.0f, offset = 0.0f;
        RTSComputeTreeFallPose(p, scale, yaw, pitch, offset);
        EXPECT_FLOAT_EQ(scale, 1.0f);
        EXPECT_NEAR(pitch, c.pitch, 2e-3f) << c.state << " " << c.remaining;
        EXPECT_NEAR(yaw, c.yaw, 1e-5f) << c.state << " " << c.remaining;
        EXPECT_NEAR(offset, c.offset, 1e-6f) << c.state << " " << c.remaining;
    }
}

TEST(TreeFallTest, WithoutAnimationATreeStandsButKeepsItsFallDirection)
{
    RTSUnitDescriptor* tree = new RTSUnitDescriptor();
    tree->mIsTree = 1;
    for (bool animate : {true, false}) {
        RTSUnitParameters p = Tree(6, 100, 1.0f);
        p.mDescriptor = tree;
        p.mTransformation.SetPosition(5.0f, 6.0f, 2.0f);
        RTSApplyStateAnimation(p, animate);
        GETransformation expected;
        expected.SetOrientationYPR(1.0f, animate ? kPi / 2 : 0.0f, 0.0f);
        // The first twelve values are the three orientation rows. The position follows them and is
        // left out, with its height checked separately.
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(p.mTransformation.GetData()[i], expected.GetData()[i], 1e-6f) << i;
        EXPECT_FLOAT_EQ(p.mTransformation.GetPosition().GetZ(), 2.0f);
    }
    tree->Dereference();
}

TEST(TreeFallTest, EachTreeKeepsItsOwnSizeVariation)
{
    // The factor is 1 + 0.025 * (id mod 11): 21 leaves 10 and gives 1.25, 22 leaves 0 and gives
    // 1.0, and 1 gives 1.025. Deriving it from the id keeps a tree the same size in every frame.
    for (auto [id, factor] : {std::pair<uint32_t, float>{21, 1.25f}, {22, 1.0f}, {1, 1.025f}}) {
        RTSUnitParameters p = Tree(0, 0);
        p.mUnitID = id;
        p.mModelScale = 2.0f;
        RTSAnimateTree(p, true);
        EXPECT_FLOAT_EQ(p.mModelScale, 2.0f * factor) << id;
    }
}

TEST(UnitFadeTest, AFadingUnitRunsFromOpaqueToClear)
{
    struct Case {
        uint32_t state;
        int32_t duration, remaining;
        float opacity;
    };
    // In state 9 the opacity is the time left divided by the duration, so 1000 of 5000 gives 0.2.
    // State 8 leaves the stored 0.7 alone. A duration of 0 must give 0 and not the NaN of 0 / 0.
    for (const Case& c : {Case{9, 5000, 1000, 0.2f}, Case{9, 5000, 5000, 1.0f}, Case{9, 5000, 0, 0.0f},
                          Case{8, 5000, 1000, 0.7f}, Case{9, 0, 0, 0.0f}}) {
        RTSUnitParameters p;
        p.mStateCode = c.state;
        p.mStateDuration = uint32_t(c.duration);
        p.mRemainingStateTime = uint32_t(c.remaining);
        p.mFadeAlpha = 0.7f;
        RTSApplyStateAnimation(p, true);
        EXPECT_FLOAT_EQ(p.mFadeAlpha, c.opacity) << c.state << " " << c.duration << " " << c.remaining;
    }
}

TEST(TechniqueParametersTest, GroundBelowZeroMarksTheRecordUnderWater)
{
    // The comparison is strict, so ground at exactly 0 counts as dry.
    for (float ground : {-0.5f, 0.0f, 3.0f}) {
        RTSUnitParameters p;
        RTSTechniqueSource s;
        s.mStateCode = 9;
        s.mDuration = 5000;
        s.mRemainingTime = 2500;
        s.mWallMask = 0x1234;
        s.mGroundHeight = ground;
        RTSPrepareTechniqueParameters(p, s, true);
        EXPECT_EQ(p.mUnderWater, ground < 0.0f ? 1 : 0);
        EXPECT_EQ(p.mWallMask, 0x1234);
        EXPECT_FLOAT_EQ(p.mFadeAlpha, 0.5f);
    }
}

} // namespace
