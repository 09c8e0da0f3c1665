// The weapon mount a class record gives: where a unit's shots leave it, the
// same on a machine with a screen and one without.
#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

GETransformation gLaunchedFrom;
int32_t gShotsMade = 0;

class WeaponNode : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        gShotsMade = 0;
        ZVGetWeaponServices().mGetWeaponNode = &ZVUnitClass::GetClassWeaponNode;
        // The shot is only noted: where it was made is all these tests ask.
        ZVGetEconomyServices().mCreateUnit = [](ZVUnitClass&, const GETransformation& where, RTSPlayer*,
                                                ZVComplexUnit*) -> ZVComplexUnit* {
            gLaunchedFrom = where;
            ++gShotsMade;
            return nullptr;
        };
    }
    void TearDown() override
    {
        ZVGetWeaponServices().mGetWeaponNode = nullptr;
        ZVGetEconomyServices().mCreateUnit = nullptr;
        CombatFixture::TearDown();
    }
    // A class read from a record whose mount bytes are set as given.
    ZVUnitClass* MakeMountedClass(int32_t id, float x, float y, float z, uint8_t present)
    {
        ZVTableRecord record = MakeClassRecord(id, 5, "Mounted" + std::to_string(id));
        record.SetFloat(664, x);
        record.SetFloat(668, y);
        record.SetFloat(672, z);
        record.SetByte(676, present);
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        c->mUnitSetBits.Resize(512, false);
        c->mClassFlags.Resize(kzvClassFlagCount, false);
        mUpgrades.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        gCombatUpgrades[id] = mUpgrades.back().get();
        mClasses.push_back(c);
        return c;
    }
};

TEST_F(WeaponNode, TheRecordsMountIsScaledAndCarriedWithTheUnit)
{
    struct Case {
        float mX, mY, mZ;
        uint8_t mPresent;
        float mScale;
        bool mFound;
    };
    const Case cases[] = {
        {0.12f, 0.18f, 0.62f, 1, 1.0f, true},
        {0.12f, 0.18f, 0.62f, 1, 2.0f, true},
        {0.0f, 0.0f, 0.0f, 1, 1.0f, true},     // a mount at the origin is still a mount
        {0.12f, 0.18f, 0.62f, 0, 1.0f, false}, // the values alone make none
        {NAN, 0.5f, 1.0f, 1, 1.0f, true},      // a value that is not a number reads 0
    };
    int32_t id = 300;
    for (const Case& k : cases) {
        ZVUnitClass* c = MakeMountedClass(id++, k.mX, k.mY, k.mZ, k.mPresent);
        Stats(c).mUnitScale = k.mScale;
        ZVComplexUnit* u = Make(c, 3.0f, 4.0f, 0, 1.5f);
        const GE3DPoint at = u->mLocation.GetPosition();
        GE3DPoint point(-1, -1, -1);
        int32_t turret = 7;
        ASSERT_EQ(ZVUnitClass::GetClassWeaponNode(*u, point, turret), k.mFound) << c->mId;
        if (!k.mFound) {
            EXPECT_EQ(point.GetX(), -1.0f);
            EXPECT_EQ(turret, 7);
            continue;
        }
        const float x = std::isfinite(k.mX) ? k.mX : 0.0f;
        EXPECT_EQ(turret, -1);
        // Unturned: the mount's offset times the scale from the unit's place.
        EXPECT_NEAR(point.GetX(), at.GetX() + x * k.mScale, 1e-4f) << c->mId;
        EXPECT_NEAR(point.GetY(), at.GetY() + k.mY * k.mScale, 1e-4f) << c->mId;
        EXPECT_NEAR(point.GetZ(), at.GetZ() + k.mZ * k.mScale, 1e-4f) << c->mId;

        // Turned about the vertical: the height and the distance from the
        // unit's place stay.
        GETransformation turned = u->mLocation;
        turned.SetOrientationYPR(1.1f, 0.0f, 0.0f);
        u->mLocation = turned;
        ASSERT_TRUE(ZVUnitClass::GetClassWeaponNode(*u, point, turret));
        const float dx = point.GetX() - at.GetX(), dy = point.GetY() - at.GetY();
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), std::hypot(x, k.mY) * k.mScale, 1e-4f) << c->mId;
        EXPECT_NEAR(point.GetZ(), at.GetZ() + k.mZ * k.mScale, 1e-4f) << c->mId;
    }
}

TEST_F(WeaponNode, ABodyShotLeavesFromTheMountOrHalfAUnitUp)
{
    ZVUnitClass* arrow = MakeClass(320, 7);
    ZVUnitClass* mounted = MakeMountedClass(321, 0.0f, 0.5f, 2.0f, 1);
    ZVUnitClass* plain = MakeMountedClass(322, 0.0f, 0.5f, 2.0f, 0);
    ZVComplexUnit* target = Make(plain, 8.0f, 0.0f, 1);
    for (ZVUnitClass* c : {mounted, plain}) {
        ZVComplexUnit* u = Make(c, 0.0f, 0.0f, 0);
        const GE3DPoint at = u->mLocation.GetPosition();
        const int32_t before = gShotsMade;
        c->FireProjectileFromBody(target->mLocation.GetPosition(), *u, target, arrow, 0);
        ASSERT_EQ(gShotsMade, before + 1) << c->mId;
        const GE3DPoint from = gLaunchedFrom.GetPosition();
        const bool hasMount = c == mounted;
        EXPECT_NEAR(from.GetY(), at.GetY() + (hasMount ? 0.5f : 0.0f), 1e-4f) << c->mId;
        EXPECT_NEAR(from.GetZ(), at.GetZ() + (hasMount ? 2.0f : 0.5f), 1e-4f) << c->mId;
    }
}

} // namespace
