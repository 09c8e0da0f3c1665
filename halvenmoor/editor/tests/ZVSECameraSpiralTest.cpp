// The camera spiral: the cameras' places, heights and aims as a table of
// inputs, inputs that make no spiral (refused at once, however large), and
// the action that replaces a path's cameras, its centre among them.

#include <cmath>
#include <vector>

#include "EditorUnitsFixture.h"
#include "halvenmoor/editor/ZVSECameraSpiral.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

// Checks the camera spiral first as pure geometry and then as an action on a scenario. The
// placement tests recompute radius, height, angle and aim for each camera from the same input and
// compare them within small tolerances. The action tests work on a path with two cameras and look
// at what is left of it, in the path's list and among the units. Throughout, a spiral of n steps
// has n + 1 cameras, since both ends get one.
constexpr float kPi = 3.14159265f;

GETransformation At(float x, float y, float z)
{
    GETransformation t;
    t.SetOrientationYPR(0.0f, 0.0f, 0.0f);
    t.SetPosition(x, y, z);
    return t;
}

// The direction from the centre to the camera on the ground plane, between -pi and pi; height
// plays no part.
float Angle(const ZVSESpiralCamera& c, const GETransformation& centre)
{
    return std::atan2(c.mWhere.GetY() - centre.GetY(), c.mWhere.GetX() - centre.GetX());
}

// The eye lies at y = 10 and the centre at y = 30, so the first angle is atan2(-20, 0) = -pi / 2.
// Each step then turns by 2 * pi * turns / steps: half a turn in 5 steps gives pi / 5, and
// reversing flips the sign.
TEST(CameraSpiral, PlacesTheCamerasAroundTheCentreLookingAtTheTarget)
{
    const GETransformation centre = At(20.0f, 30.0f, 0.0f);
    const GE3DPoint focus(20.0f, 30.0f, 0.5f);
    // The eye south of the centre: the first camera stands between them.
    const GE3DPoint eye(20.0f, 10.0f, 8.0f);
    struct Case {
        const char* what;
        ZVSESpiralInput in;
        size_t count;
        float firstAngle, step; // radians around the centre
    };
    ZVSESpiralInput base;
    ZVSESpiralInput reverse = base;
    reverse.mReverse = true;
    ZVSESpiralInput rising = base;
    rising.mEndHeight = 6.0f;
    rising.mEndRadius = 7.0f;
    rising.mSteps = 5;
    rising.mTurns = 0.5f;
    rising.mTargetHeight = 2.0f;
    const Case cases[] = {
        {"ten steps of a turn", base, 11, -kPi / 2, 2 * kPi / 10},
        {"reversed", reverse, 11, -kPi / 2, -2 * kPi / 10},
        {"half a turn rising and widening", rising, 6, -kPi / 2, kPi / 5},
    };
    for (const Case& c : cases) {
        const std::vector<ZVSESpiralCamera> cams = ZVSESpiralPlacements(c.in, centre, focus, eye);
        ASSERT_EQ(cams.size(), c.count) << c.what;
        for (size_t k = 0; k < cams.size(); ++k) {
            // Runs from 0 at the first camera to exactly 1 at the last, so radius and height reach
            // their end values there.
            const float f = float(k) / float(c.in.mSteps);
            const float r = c.in.mStartRadius + f * (c.in.mEndRadius - c.in.mStartRadius);
            const float h = c.in.mStartHeight + f * (c.in.mEndHeight - c.in.mStartHeight);
            const float dx = cams[k].mWhere.GetX() - centre.GetX(), dy = cams[k].mWhere.GetY() - centre.GetY();
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), r, 1e-4f) << c.what << " " << k;
            EXPECT_NEAR(cams[k].mWhere.GetZ(), h, 1e-4f) << c.what << " " << k;
            // The expected angle grows past pi while Angle wraps, so they are compared modulo a
            // full turn. After ten steps the expected value is 3 * pi / 2 and the measured one -pi
            // / 2; the remainder is 0.
            EXPECT_NEAR(std::remainder(Angle(cams[k], centre) - (c.firstAngle + float(k) * c.step), 2 * kPi), 0.0f,
                        1e-3f)
                << c.what << " " << k;
            // The forward row points at the target.
            const GE3DPoint& t = cams[k].mTarget;
            // The target height is counted from the focus, not from 0: in the rising case 0.5 +
            // 2.0 = 2.5.
            EXPECT_FLOAT_EQ(t.GetZ(), focus.GetZ() + c.in.mTargetHeight);
            float tx = t.GetX() - cams[k].mWhere.GetX(), ty = t.GetY() - cams[k].mWhere.GetY(),
                  tz = t.GetZ() - cams[k].mWhere.GetZ();
            // Dividing by the distance gives a unit vector, which is what the forward row holds.
            const float d = std::sqrt(tx * tx + ty * ty + tz * tz);
            EXPECT_NEAR(cams[k].mWhere.GetElement(0, 1), tx / d, 2e-3f) << c.what << " " << k;
            EXPECT_NEAR(cams[k].mWhere.GetElement(1, 1), ty / d, 2e-3f) << c.what << " " << k;
            EXPECT_NEAR(cams[k].mWhere.GetElement(2, 1), tz / d, 2e-3f) << c.what << " " << k;
        }
    }
}

TEST(CameraSpiral, InputsThatMakeNoSpiralMakeNoCamera)
{
    const GETransformation centre = At(20.0f, 30.0f, 0.0f);
    const GE3DPoint focus(20.0f, 30.0f, 0.5f), eye(20.0f, 10.0f, 8.0f);
    struct Case {
        const char* what;
        void (*change)(ZVSESpiralInput&);
    };
    // A height that is not a number needs its own case, because every ordered comparison with it
    // is false and a plain test for "not above 0" would let it through.
    const Case cases[] = {
        {"no turn", [](ZVSESpiralInput& in) { in.mTurns = 0.0f; }},
        {"a turn backwards", [](ZVSESpiralInput& in) { in.mTurns = -1.0f; }},
        {"no step", [](ZVSESpiralInput& in) { in.mSteps = 0; }},
        {"steps backwards", [](ZVSESpiralInput& in) { in.mSteps = -3; }},
        {"a tiny turn in a million steps", [](ZVSESpiralInput& in) { in.mTurns = 0.0001f, in.mSteps = 999999; }},
        {"ground height", [](ZVSESpiralInput& in) { in.mStartHeight = 0.0f; }},
        {"no radius", [](ZVSESpiralInput& in) { in.mStartRadius = 0.0f; }},
        {"a height that is no number", [](ZVSESpiralInput& in) { in.mEndHeight = std::nanf(""); }},
    };
    for (const Case& c : cases) {
        // Starts from the defaults, which do make a spiral, so a refusal comes from the case's
        // change alone.
        ZVSESpiralInput in;
        c.change(in);
        EXPECT_FALSE(ZVSEIsSpiralInput(in)) << c.what;
        EXPECT_TRUE(ZVSESpiralPlacements(in, centre, focus, eye).empty()) << c.what;
    }
    // The limit itself is still allowed, and gives one camera more than its steps.
    ZVSESpiralInput most;
    most.mSteps = kzvSEMaxSpiralSteps;
    EXPECT_EQ(ZVSESpiralPlacements(most, centre, focus, eye).size(), size_t(kzvSEMaxSpiralSteps) + 1);
}

class SpiralActionTest : public EditorUnitsFixture {
protected:
    void SetUp() override
    {
        EditorUnitsFixture::SetUp();
        gWorld.SetScenarioManager(new ZVScenarioManager);
        ZVScenarioManager::sCreateCameraUnit = [] { return ZVSECreateCameraUnit(); };
    }
    // The hook is static and would stay set for later tests, so it is cleared before the fixture
    // beneath is taken down.
    void TearDown() override
    {
        ZVScenarioManager::sCreateCameraUnit = nullptr;
        gWorld.SetScenarioManager(nullptr);
        EditorUnitsFixture::TearDown();
    }
};

TEST_F(SpiralActionTest, ThePathsCamerasGiveWayToTheSpiralEvenWhenOneOfThemIsTheCentre)
{
    Listed(359, 5, 0);
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ASSERT_NE(scenario, nullptr);
    const uint32_t cameraCount = uint32_t(scenario->mGlobalCameras.size());
    const uint32_t pathIndex = uint32_t(scenario->GetCameraPathNames().size());
    ZVSMCameraPath* path = scenario->NewCameraPath(pathIndex);
    ASSERT_NE(path, nullptr);
    for (uint32_t i = 0; i < 2; ++i) {
        const int32_t id = scenario->CreateGlobalCamera(cameraCount + i);
        ASSERT_GE(id, 0);
        path->mUnits.push_back(uint32_t(id));
    }
    // Kept as an id, because the path's list is rewritten and the unit itself goes away.
    const uint32_t centreId = path->mUnits[0];
    // Counted after the two cameras were made, so they are part of it.
    const uint32_t before = Count(0);

    ZVSESpiralInput refused;
    refused.mSteps = 0;
    auto* nothing = new ZVSEAGenerateSpiral(pathIndex, ZVSEUnitRef{0, centreId}, refused);
    nothing->Execute();
    EXPECT_EQ(nothing->GetMadeCount(), 0u);
    EXPECT_EQ(path->mUnits.size(), 2u) << "a refused input leaves the path as it was";
    // The test holds a reference of its own and gives it up only after the last read from the
    // action.
    nothing->Dereference();

    ZVSESpiralInput in;
    in.mSteps = 4;
    auto* spiral = new ZVSEAGenerateSpiral(pathIndex, ZVSEUnitRef{0, centreId}, in);
    // The centre is one of the cameras to be removed, so its place has to be read before the old
    // cameras go.
    spiral->Execute();
    EXPECT_EQ(spiral->GetMadeCount(), 5u);
    ASSERT_EQ(path->mUnits.size(), 5u);
    EXPECT_EQ(Count(0), before - 2 + 5) << "the two old cameras went, the centre among them";
    EXPECT_EQ(ZVSEFindUnit(ZVSEUnitRef{0, centreId}), nullptr);
    for (size_t k = 0; k < path->mUnits.size(); ++k) {
        auto* unit = dynamic_cast<ZVUnit*>(gWorld.GetUnit(path->mUnits[k]));
        ASSERT_NE(unit, nullptr) << k;
        ASSERT_NE(unit->GetComplexUnit()->mCustomName, nullptr);
        // The five names run from <2> to <6>; the numbers do not start again at 0.
        UWideString expected = path->mName;
        expected += UWideString(("<" + std::to_string(2 + k) + ">").c_str());
        EXPECT_EQ(std::string(static_cast<const char*>(*unit->GetComplexUnit()->mCustomName)),
                  std::string(static_cast<const char*>(expected)));
    }
    spiral->Dereference();
}

} // namespace
