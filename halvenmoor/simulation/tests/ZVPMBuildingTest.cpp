#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/simulation/ZVPMBuilding.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

std::vector<double> gDraws;
size_t gNext = 0;
double NextDraw() { return gDraws.empty() ? 0.5 : gDraws[gNext++ % gDraws.size()]; }

class BuildingCollapse : public ModelScene {
protected:
    void SetUp() override
    {
        ModelScene::SetUp();
        gDraws.clear();
        gNext = 0;
        ZVPMBuilding::SetRandomSource(NextDraw);
    }
    void TearDown() override
    {
        ZVPMBuilding::SetRandomSource(nullptr);
        ModelScene::TearDown();
    }
    uint32_t mSerial = 0;
    // A dying building whose id has the wanted remainders.
    ZVComplexUnit* Dying(ZVUnitClass* c, uint32_t idMod9, float x)
    {
        ZVComplexUnit* u = Unit(c, GE3DPoint(x, mY, 0.0f), 0.0f, 0.0f, 9000u + idMod9 + 9u * mSerial++);
        u->mCurrentPhysicsAction = kzvPhysicsDying;
        u->mHitPoints = 0;
        return u;
    }
};

} // namespace

TEST_F(BuildingCollapse, LeansByItsIdTremblesOnItsTileAndSinks)
{
    ZVUnitClass* c = Class(980, 2);
    EXPECT_EQ(c->mMovementModel, ZVGetMovementModel(ZVMovementModelId::Building));
    struct Case {
        uint32_t idMod9; // id mod 3 leans the pitch, (id / 3) mod 3 the roll
        float pitchSign, rollSign;
    };
    const Case cases[] = {{4, 0, 0}, {0, -1, -1}, {2, 1, -1}, {7, 0, 1}, {5, 1, 0}};
    for (const Case& k : cases) {
        ZVComplexUnit* u = Dying(c, k.idMod9, mX);
        for (int32_t i = 0; i < 100; ++i) c->mMovementModel->Update(*u);
        const float lean = 0.025f * ZVGetSimulationClock().mStepSeconds * 100.0f;
        // The pitch is read back from the tilted axis each step (through
        // the table sine), so it accumulates a little short of the sum.
        EXPECT_NEAR(u->mOrientation.GetPitch(), k.pitchSign * lean, 0.015f) << k.idMod9;
        if (k.pitchSign == 0) {
            EXPECT_EQ(u->mOrientation.GetPitch(), 0.0f);
        }
        EXPECT_NEAR(u->mOrientation.GetRoll(), k.rollSign * lean, 1e-4f) << k.idMod9;
        EXPECT_NEAR(u->mLocation.GetZ(), -0.12f * 5.0f, 1e-4f) << k.idMod9; // scale 1, 5 seconds
    }
}

TEST_F(BuildingCollapse, JitterThatWouldLeaveTheTileIsDropped)
{
    ZVUnitClass* c = Class(980, 2);
    // Just inside the tile's edge in x: a draw of 0 pushes 0.005 across it.
    ZVComplexUnit* u = Dying(c, 4, mX + 0.498f);
    const float x = u->mLocation.GetX(), y = u->mLocation.GetY();
    gDraws = {0.0, 0.9};
    c->mMovementModel->Update(*u);
    EXPECT_EQ(u->mLocation.GetX(), x);
    EXPECT_EQ(u->mLocation.GetY(), y);
    // A jitter that stays moves both.
    gDraws = {0.9, 0.1};
    gNext = 0;
    c->mMovementModel->Update(*u);
    EXPECT_NEAR(u->mLocation.GetX(), x - 0.004f, 1e-5f);
    EXPECT_NEAR(u->mLocation.GetY(), y + 0.004f, 1e-5f);
}

TEST_F(BuildingCollapse, BiggerBuildingsSinkFasterAndCategoryOneDoesNotLean)
{
    ZVUnitClass* c = Class(980, 2);
    ZVUnitClass* flat = Class(981, 2);
    flat->mCategory = 1;
    ZVComplexUnit* small = Dying(c, 0, mX);
    ZVComplexUnit* big = Dying(c, 0, mX + 3.0f);
    big->mModelScale = 4.0f;
    ZVComplexUnit* level = Dying(flat, 0, mX + 6.0f);
    for (ZVComplexUnit* u : {small, big, level}) c->mMovementModel->Update(*u);
    EXPECT_NEAR(big->mLocation.GetZ(), 2.0f * small->mLocation.GetZ(), 1e-6f);
    EXPECT_EQ(level->mOrientation.GetPitch(), 0.0f);
    EXPECT_LT(level->mLocation.GetZ(), 0.0f);
}
