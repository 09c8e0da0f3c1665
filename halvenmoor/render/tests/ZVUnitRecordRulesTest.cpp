/*
 * Checks the rules that turn a unit's state into its render record, calling them directly with
 * plain values and no map or live unit. Most tests run a table of cases through one loop and
 * stream the inputs into the failure text. Where a rule takes many facts, a base block with a
 * known answer is copied for a case and a few fields are changed. Rules that move over time take
 * the elapsed milliseconds and a block saved from the frame before. The filing test works on
 * shared buckets and depth lists, so it creates the lists first and clears up at the end.
 */
#include "halvenmoor/render/ZVUnitRecordRules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"

namespace {

TEST(ZVRecordRules, ApproachMovesAtMostOnePerSecond)
{
    struct Case {
        float current, target;
        uint32_t elapsed;
        float result;
    };
    const Case cases[] = {{1.0f, 0.5f, 100, 0.9f}, {0.5f, 1.0f, 100, 0.6f}, {0.95f, 1.0f, 100, 1.0f},
                          {1.0f, 0.5f, 500, 0.5f}, {1.0f, 0.5f, 0, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ZVApproach(c.current, c.target, c.elapsed), c.result) << c.current << " " << c.elapsed;
}

TEST(ZVRecordRules, AReusedRecordStartsAtItsOwnBrightnessTarget)
{
    // With no saved block there is nothing to fade from, so the brightness must jump to the
    // target; smoothing from the stale 0.5 over 16 ms would give 0.516.
    ZVRenderObject::ZVROUnit record;
    // The previous occupant left 0.5 and a first-seen time behind.
    record.mBrightness = 0.5f;
    record.mFirstSeenTime = 1234;
    ZVSmoothRecordBrightness(record, 1.0f, false, nullptr, 9000, 16);
    EXPECT_FLOAT_EQ(record.mBrightness, 1.0f);
    // The third argument decides the first-seen time when nothing is saved: false clears it to 0,
    // true stamps the time passed in, 9000 below.
    EXPECT_EQ(record.mFirstSeenTime, 0u);

    // The stale value goes back in, so that the next check cannot pass on the 1.0 left by the call
    // above.
    record.mBrightness = 0.5f;
    ZVSmoothRecordBrightness(record, 1.0f, true, nullptr, 9000, 16); // first listed now
    EXPECT_FLOAT_EQ(record.mBrightness, 1.0f);
    EXPECT_EQ(record.mFirstSeenTime, 9000u);

    // A unit whose tile left sight fades from 1.0 towards 0.5 over half a
    // second of frames.
    ZVROSavedFade saved;
    saved.mBrightness = 1.0f;
    saved.mFirstSeenTime = 100;
    float b = 1.0f;
    // Five frames of 100 ms take 1.0 through 0.9, 0.8, 0.7 and 0.6 to 0.5. A sixth would stand at
    // the target and fail the check that each frame is darker than the last.
    for (int frame = 0; frame < 5; ++frame) {
        // Each result is handed on as the brightness saved by the frame before.
        saved.mBrightness = b;
        ZVSmoothRecordBrightness(record, 0.5f, true, &saved, 9000, 100);
        EXPECT_LT(record.mBrightness, b);
        b = record.mBrightness;
    }
    EXPECT_FLOAT_EQ(b, 0.5f);
    // The first-seen time comes from the saved block, not from the 9000 passed in, so a unit that
    // is still listed does not start its fade-in again.
    EXPECT_EQ(record.mFirstSeenTime, 100u);
}

// The factor is the age over 500 ms, held at 1.0: 250 ms gives 0.5, and 501 ms gives no more than
// 500 does.
TEST(ZVRecordRules, FadeInOfNewlySeenUnits)
{
    struct Case {
        uint32_t age;
        bool noFade, simple, hasCompletion;
        // Counted back from 50000, a different clock reading from the 10000 that the age is
        // counted back from. The rule must keep the two pairs of times apart.
        int64_t sinceCompletion;
        float factor;
    };
    const Case cases[] = {
        {0, false, true, false, 0, 0.0f},      {250, false, true, false, 0, 0.5f},
        {500, false, true, false, 0, 1.0f},    {501, false, true, false, 0, 1.0f},
        {250, true, true, false, 0, 1.0f},     // a class that never fades
        {250, false, false, false, 0, 0.5f},   // a full unit without completion time
        {250, false, false, true, 1000, 1.0f}, // completed within the last 1.5 s
        {250, false, false, true, 1501, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(
            ZVComputeFadeInFactor(10000, 10000 - c.age, c.noFade, c.simple, c.hasCompletion, 50000, 50000 - c.sinceCompletion),
            c.factor)
            << c.age << " " << c.noFade << " " << c.hasCompletion << " " << c.sinceCompletion;
    // Without the incremental-frame flag the first-seen time is 0: no fade.
    EXPECT_FLOAT_EQ(ZVComputeFadeInFactor(100000, 0, false, true, false, 0, 0), 1.0f);
}

// A camera-facing unit takes the camera's heading and no roll wherever it
// looked; a full unit keeps the climb of its forward direction, a simple
// one stands level; the position stays.
TEST(ZVRecordRules, TurningToTheCamera)
{
    struct Case {
        float yaw, pitch, roll, heading;
        bool tilt;
        float expectedPitch;
    };
    const Case cases[] = {
        {2.0f, 0.0f, 0.0f, 0.5f, true, 0.0f},   {2.0f, 0.3f, 0.4f, -1.0f, true, 0.3f},
        {-1.2f, -0.6f, 0.0f, 3.0f, true, -0.6f}, {2.0f, 0.3f, 0.4f, 0.5f, false, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        // A fresh transformation for each case, because the call turns it in place.
        GETransformation t;
        t.SetOrientationYPR(c.yaw, c.pitch, c.roll);
        t.SetPosition(4.0f, 5.0f, 1.5f);
        ZVTurnToCamera(t, c.heading, c.tilt);
        GETransformation expected;
        expected.SetOrientationYPR(c.heading, c.expectedPitch, 0.0f);
        // All nine elements are compared rather than the angles, so a leftover roll shows up too.
        // In the second case yaw 2.0, pitch 0.3 and roll 0.4 must become yaw -1.0, pitch 0.3 and
        // roll 0.
        for (uint32_t row = 0; row < 3; ++row)
            for (uint32_t col = 0; col < 3; ++col)
                EXPECT_NEAR(t.GetElement(col, row), expected.GetElement(col, row), 2e-3f)
                    << c.yaw << " " << c.pitch << " " << c.roll << " to " << c.heading << (c.tilt ? " tilted" : "");
        // Compared exactly: the turn may not disturb the position even by rounding.
        EXPECT_EQ(t.GetPosition().GetX(), 4.0f);
        EXPECT_EQ(t.GetPosition().GetY(), 5.0f);
        EXPECT_EQ(t.GetPosition().GetZ(), 1.5f);
    }
    // A transformation that is not a turn (here a zero matrix) stays finite.
    GETransformation flat;
    flat.SetOrientationYPR(0.0f, 0.0f, 0.0f);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t col = 0; col < 3; ++col) flat.SetElement(r, col, 0.0f);
    // A zero matrix has no forward direction to take a climb from, and dividing by its length
    // would give a value that is no number. The heading must still be applied.
    ZVTurnToCamera(flat, 1.0f, true);
    EXPECT_TRUE(std::isfinite(flat.GetPitch()));
    EXPECT_NEAR(flat.GetYaw(), 1.0f, 2e-3f);
}

// Dimming needs several facts at once. The base meets them all, and each row but the last breaks
// one, which must bring back the full alpha of 1.0.
TEST(ZVRecordRules, DimmedSeeThroughUnits)
{
    ZVDimmingFacts base;
    base.mDimmed = true;
    base.mSeeThrough = true;
    base.mConstructionComplete = true;
    base.mOpacity = 0.7f;
    // An opacity of 0.7 gives 0.5, and 0.1 in the last row gives 0.0; both fit a drop of 0.2 that
    // stops at zero.
    EXPECT_NEAR(ZVComputeDimmedAlpha(base), 0.5f, 1e-6f);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; one with a
        // capture would not convert to it.
        void (*change)(ZVDimmingFacts&);
        float alpha;
    };
    const Case cases[] = {
        {"not dimmed", [](ZVDimmingFacts& f) { f.mDimmed = false; }, 1.0f},
        {"rotting", [](ZVDimmingFacts& f) { f.mRotting = true; }, 1.0f},
        {"opaque", [](ZVDimmingFacts& f) { f.mSeeThrough = false; }, 1.0f},
        {"editor", [](ZVDimmingFacts& f) { f.mEditorView = true; }, 1.0f},
        {"no fog", [](ZVDimmingFacts& f) { f.mFogOff = true; }, 1.0f},
        {"seen by the local player", [](ZVDimmingFacts& f) { f.mSeenByLocal = true; }, 1.0f},
        {"under construction", [](ZVDimmingFacts& f) { f.mConstructionComplete = false; }, 1.0f},
        {"nearly invisible", [](ZVDimmingFacts& f) { f.mOpacity = 0.1f; }, 0.0f},
    };
    for (const Case& c : cases) {
        // Copied anew for each case, so that changes do not pile up from row to row.
        ZVDimmingFacts f = base;
        c.change(f);
        EXPECT_NEAR(ZVComputeDimmedAlpha(f), c.alpha, 1e-6f) << c.name;
    }
}

// Between the bounds 10 and 110 the factor grows over the first half of the range. 35 lies a
// quarter of the way in and gives 0.5; 60 lies halfway, gives 1.0 and no longer counts as fading.
TEST(ZVRecordRules, NearCameraFade)
{
    bool fade = false;
    EXPECT_FLOAT_EQ(ZVComputeNearCameraFade(60.0f, 10.0f, 110.0f, fade), 1.0f);
    EXPECT_FALSE(fade);
    EXPECT_FLOAT_EQ(ZVComputeNearCameraFade(35.0f, 10.0f, 110.0f, fade), 0.5f);
    EXPECT_TRUE(fade);
    EXPECT_FLOAT_EQ(ZVComputeNearCameraFade(0.0f, 10.0f, 110.0f, fade), 0.0f);
    // Equal bounds would mean a division by zero, so the unit stays whole. The flag is still true
    // from the call before, which shows that the rule clears it as well as sets it.
    EXPECT_FLOAT_EQ(ZVComputeNearCameraFade(0.0f, 10.0f, 10.0f, fade), 1.0f); // no depth range
    EXPECT_FALSE(fade);
}

// The target height is z less the unfinished share of the model height: 10 - 0.75 x 4 = 7. With no
// saved block it is taken at once, whatever the elapsed time.
TEST(ZVRecordRules, BuildingsUnderConstructionSinkAndRiseAndFlatOnesStayFinite)
{
    // A quarter of the hit points: sunk by three quarters of the height.
    EXPECT_FLOAT_EQ(ZVComputeConstructionHeight(10.0f, 0.25f, 4.0f, nullptr, 16), 7.0f);
    // Rising from the saved lowest height towards the target.
    ZVROSavedFade saved;
    saved.mHeightReached = 7.0f;
    saved.mUnadjustedHeight = 10.0f;
    // At half the hit points the target is 10 - 0.5 x 4 = 8, but the building climbs there from
    // the saved 7.0. These 100 ms add 0.075, so the result is 7.075.
    const float next = ZVComputeConstructionHeight(10.0f, 0.5f, 4.0f, &saved, 100);
    EXPECT_GT(next, 7.0f);
    EXPECT_LT(next, 8.0f); // the target is 8
    EXPECT_FLOAT_EQ(next, 7.0f + 100.0f * 0.00003f * (1.0f / 4.0f) * 100.0f);
    // A flat building under construction (model height 0) stays at z.
    saved.mHeightReached = 9.0f;
    // The climb divides by the model height, which is 0 here. The result must be z itself, neither
    // infinite nor the saved 9.0.
    const float flat = ZVComputeConstructionHeight(10.0f, 0.1f, 0.0f, &saved, 100);
    EXPECT_TRUE(std::isfinite(flat));
    EXPECT_FLOAT_EQ(flat, 10.0f);
    // A saved block without a valid height is not followed.
    saved.mHeightValid = 0;
    // The full target of 8 comes back in one step, as it does with no saved block at all.
    EXPECT_FLOAT_EQ(ZVComputeConstructionHeight(10.0f, 0.5f, 4.0f, &saved, 100), 8.0f);
}

// Mode 1 lowers z, mode 2 lowers alpha and mode 0 does neither. The amount is the elapsed share to
// the eighth power, so little shows until near the end: halfway it is 0.5^8, about 0.004.
TEST(ZVRecordRules, RottingSinksOrFades)
{
    struct Case {
        uint32_t mode;
        int32_t remaining;
        float z, alpha;
    };
    // The row with 1500 left of 1000 guards a limit on the share: it would be -0.5, and an even
    // power would turn that into a small sink instead of none.
    const Case cases[] = {
        {1, 1000, 5.0f, 1.0f},                          // just started: nothing yet
        {1, 0, 4.0f, 1.0f},                             // at the end: one unit down
        {1, 500, 5.0f - std::pow(0.5f, 8.0f), 1.0f},
        {1, 1500, 5.0f, 1.0f},                          // more left than the duration
        {2, 0, 5.0f, 0.0f},
        {2, 500, 5.0f, 1.0f - std::pow(0.5f, 8.0f)},
        {0, 0, 5.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Both values are changed in place, so each case needs them set back to their starting
        // values.
        float z = 5.0f, alpha = 1.0f;
        ZVApplyRotting(c.mode, c.remaining, 1000, z, alpha);
        EXPECT_FLOAT_EQ(z, c.z) << c.mode << " " << c.remaining;
        EXPECT_FLOAT_EQ(alpha, c.alpha) << c.mode << " " << c.remaining;
    }
    float z = 5.0f, alpha = 1.0f;
    // A duration of 0 must be caught before the remaining time is divided by it.
    ZVApplyRotting(1, 0, 0, z, alpha); // no duration: untouched
    EXPECT_FLOAT_EQ(z, 5.0f);
}

TEST(ZVRecordRules, ShadowModes)
{
    // The facts not set here keep their defaults, and those must permit a shadow volume, as the
    // first row expects mode 3 with no change at all.
    ZVShadowModeFacts building;
    building.mShadowQuality = 3;
    building.mBuilding = true;
    building.mHasShadowModel = true;
    struct Case {
        const char* name;
        void (*change)(ZVShadowModeFacts&);
        uint32_t mode;
    };
    // The modes work as a ladder. A unit that fails a condition for a volume falls back to mode 1,
    // and mode 1 in turn needs a shadow model and a scale above 0, or the result is 0. Quality 2
    // gives volumes to buildings without flag 26, while quality 3 does not ask for a building.
    const Case cases[] = {
        {"building at quality 3", [](ZVShadowModeFacts&) {}, 3},
        {"quality 2", [](ZVShadowModeFacts& f) { f.mShadowQuality = 2; }, 2},
        {"quality 2, not a building", [](ZVShadowModeFacts& f) { f.mShadowQuality = 2; f.mBuilding = false; }, 1},
        {"quality 2, flag 26", [](ZVShadowModeFacts& f) { f.mShadowQuality = 2; f.mClassFlag26 = true; }, 1},
        {"quality 3, not a building", [](ZVShadowModeFacts& f) { f.mBuilding = false; }, 3},
        {"naval transport", [](ZVShadowModeFacts& f) { f.mClassKind = 18; }, 1},
        {"no stencil", [](ZVShadowModeFacts& f) { f.mCanStencil = false; }, 1},
        {"simple unit", [](ZVShadowModeFacts& f) { f.mSimple = true; }, 1},
        {"descriptor without volumes", [](ZVShadowModeFacts& f) { f.mShadowVolume = false; }, 1},
        {"family 18", [](ZVShadowModeFacts& f) { f.mFamilyCode = 18; }, 1},
        {"nearly faded", [](ZVShadowModeFacts& f) { f.mFadeAlpha = 0.005f; }, 1},
        {"movie mode", [](ZVShadowModeFacts& f) { f.mMovieMode = true; }, 1},
        {"ground shadow without model", [](ZVShadowModeFacts& f) { f.mSimple = true; f.mHasShadowModel = false; }, 0},
        {"ground shadow at scale 0", [](ZVShadowModeFacts& f) { f.mSimple = true; f.mShadowScale = 0.0f; }, 0},
        {"shadows off", [](ZVShadowModeFacts& f) { f.mShadowQuality = 0; }, 0},
        {"opening gate", [](ZVShadowModeFacts& f) { f.mClassKind = 25; f.mAnimation = 11; }, 0},
        {"gate class 507", [](ZVShadowModeFacts& f) { f.mClassKind = 25; f.mAnimation = 11; f.mClassId = 507; }, 3},
    };
    for (const Case& c : cases) {
        ZVShadowModeFacts f = building;
        c.change(f);
        EXPECT_EQ(ZVChooseShadowMode(f), c.mode) << c.name;
    }
}

// A fade or a see-through value below 1.0 is enough to make a record see-through. Shadow mode 1
// goes to bucket 4, modes 2 and 3 share bucket 5, and -1 stands for no bucket.
TEST(ZVRecordRules, FilingIntoBucketsAndDepthLists)
{
    struct Case {
        float fade, seeThrough;
        bool mainPass, reflected;
        uint32_t shadow;
        int32_t bucket;
        bool seeThroughList;
        int32_t shadowBucket;
    };
    const Case cases[] = {
        {1.0f, 1.0f, true, false, 0, 0, false, -1},
        {0.9f, 1.0f, true, false, 1, 1, true, 4},  // see-through: bucket 1 and the list, not bucket 0
        {1.0f, 0.5f, false, true, 2, -1, true, 5}, // separately drawn and see-through: the list only
        {1.0f, 1.0f, false, false, 3, 2, false, 5},
    };
    for (const Case& c : cases) {
        const ZVRecordFiling f = ZVChooseRecordFiling(c.fade, c.seeThrough, c.mainPass, c.reflected, c.shadow);
        EXPECT_EQ(f.mBucket, c.bucket) << c.fade << " " << c.mainPass;
        EXPECT_EQ(f.mSeeThroughList, c.seeThroughList) << c.fade << " " << c.mainPass;
        EXPECT_EQ(f.mReflectionList, c.reflected);
        EXPECT_EQ(f.mShadowBucket, c.shadowBucket) << c.shadow;
    }

    // The lists must exist before a record is filed, since the counts below are read through their
    // global pointers.
    ZVCreateDepthLists();
    ZVRenderObject::ZVROUnit record;
    // One record lands in four places: fade 0.9 in the main pass gives the see-through bucket and
    // list, the reflected flag the reflection list, and shadow mode 2 the volume bucket.
    ZVFileRecord(record, ZVChooseRecordFiling(0.9f, 1.0f, true, true, 2), nullptr, nullptr, 0.25f, 7);
    EXPECT_FALSE(ZVGetTechniqueBucket(kzvBucketSeeThrough).IsEmpty());
    EXPECT_TRUE(ZVGetTechniqueBucket(kzvBucketOpaque).IsEmpty());
    EXPECT_FALSE(ZVGetTechniqueBucket(kzvBucketShadowVolume).IsEmpty());
    EXPECT_EQ(gSeeThroughList->GetCount(), 1u);
    EXPECT_EQ(gReflectionList->GetCount(), 1u);
    // The buckets outlive this test and the record does not. Entries left behind would also upset
    // later checks that a bucket is empty.
    ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
    ZVDeleteDepthLists();
}

TEST(ZVRecordRules, ReflectionsInWater)
{
    ZVReflectionFacts base;
    base.mRenderReflections = base.mDescriptorReflects = base.mClassReflects = true;
    base.mWaterLevel = 1.5f;
    // A kind other than 0, which keeps the height rule of the last two rows out of the others.
    base.mClassKind = 4;
    EXPECT_TRUE(ZVIsReflectedInWater(base));
    struct Case {
        const char* name;
        void (*change)(ZVReflectionFacts&);
        bool reflected;
    };
    // From a zoom of 0.85 upwards the grid must be active and its cell reflect; closer in, neither
    // is asked. For kind 0 a height of -1 still reflects and -2 does not.
    const Case cases[] = {
        {"setting off", [](ZVReflectionFacts& f) { f.mRenderReflections = false; }, false},
        {"descriptor", [](ZVReflectionFacts& f) { f.mDescriptorReflects = false; }, false},
        {"class", [](ZVReflectionFacts& f) { f.mClassReflects = false; }, false},
        {"half brightness", [](ZVReflectionFacts& f) { f.mBrightness = 0.5f; }, false},
        {"no water", [](ZVReflectionFacts& f) { f.mWaterLevel = 0.0f; }, false},
        {"far out without grid", [](ZVReflectionFacts& f) { f.mCameraZoom = 0.9f; }, false},
        {"far out, cell reflects", [](ZVReflectionFacts& f) { f.mCameraZoom = 0.9f; f.mGridActive = f.mCellReflects = true; }, true},
        {"at 0.85 without grid", [](ZVReflectionFacts& f) { f.mCameraZoom = 0.85f; }, false},
        {"closer, no grid", [](ZVReflectionFacts& f) { f.mCameraZoom = 0.5f; }, true},
        {"sunken ambient", [](ZVReflectionFacts& f) { f.mClassKind = 0; f.mZ = -2.0f; }, false},
        {"ambient at -1", [](ZVReflectionFacts& f) { f.mClassKind = 0; f.mZ = -1.0f; }, true},
    };
    for (const Case& c : cases) {
        ZVReflectionFacts f = base;
        c.change(f);
        EXPECT_EQ(ZVIsReflectedInWater(f), c.reflected) << c.name;
    }
}

// The terrain must be kind 1 or 10, whatever the rest says. There a mirroring model is enough at
// any hit point fraction; otherwise the fraction must be exactly 0 with destroyed units counted,
// so 0.01 is not marked.
TEST(ZVRecordRules, TheReflectedFlagOfRecordsInWater)
{
    struct Case {
        uint32_t terrain;
        bool reflects, destroyedCounts;
        float fraction;
        bool flag;
    };
    const Case cases[] = {
        {1, true, true, 0.5f, true},    {10, true, false, 1.0f, true},  {0, true, true, 0.0f, false},
        {2, true, true, 1.0f, false},   {1, false, true, 0.0f, true},   {1, false, true, 0.01f, false},
        {10, false, false, 0.0f, false}, {11, true, true, 0.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVStandsReflected(c.terrain, c.reflects, c.destroyedCounts, c.fraction), c.flag)
            << c.terrain << " " << c.reflects << " " << c.destroyedCounts << " " << c.fraction;
}

} // namespace
