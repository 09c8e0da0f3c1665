/*
 * Checks the timed force objects that act on a unit and the set that holds them. Add takes in an
 * object of the asked kind or renews the one already there, Apply ages the objects and reports
 * their effect in two vectors, and Save and Load carry a set through a byte archive. The live
 * counts per kind are shared by all sets in the process, so the tests also use them to see that
 * expired, refused or cleared objects were given back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/simulation/ZVPForceObject.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

TEST(ForceObjects, KindsAndDefaults)
{
    EXPECT_EQ(ZVPForceObject::Create(0), nullptr);
    EXPECT_EQ(ZVPForceObject::Create(5), nullptr);
    ZVPForceSet set;
    for (uint32_t kind = 1; kind <= 4; ++kind) ASSERT_TRUE(set.Add(kind));
    EXPECT_FALSE(set.Add(9));
    ASSERT_EQ(set.GetCount(), 4u);
    // The set keeps the order of insertion, so slot i holds kind i + 1.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(set.Get(i)->GetClass(), i + 1);
        EXPECT_EQ(set.Get(i)->GetType(), i + 1);
        EXPECT_EQ(set.Get(i)->GetLifeTime(), 50000u);
        EXPECT_FALSE(set.Get(i)->GetHoldsUnitUnderControl());
    }
    // Base: holds 0, list 0, class, type, 50000 twice; plus the truncated parameter.
    EXPECT_EQ(set.Get(0)->GetChecksum(), 1u + 1u + 100000u + 9u);
    EXPECT_EQ(set.Get(1)->GetChecksum(), 2u + 2u + 100000u);
    EXPECT_EQ(set.Get(3)->GetChecksum(), 4u + 4u + 100000u + 50u);
}

TEST(ForceObjects, LifeRunsOutAfter200StepsOf250Ms)
{
    ZVPForceSet set;
    set.Add(kzvForceGravity);
    ZVPForceContext unit;
    const GEVector v(0, 0, 0), w(0, 0, 0);
    int acted = 0;
    // 200 steps of 250 ms use up the 50000 ms; the last five steps run on a set that is already
    // empty.
    for (int step = 0; step < 205; ++step) {
        // Starting from zero in each step makes a z other than zero proof that gravity acted in
        // this very step.
        GEVector linear(0, 0, 0), angular(0, 0, 0);
        set.Apply(250, unit, v, w, linear, angular);
        if (linear.GetZ() != 0.0f) ++acted;
    }
    EXPECT_EQ(acted, 199);  // the 200th step ends its life before it acts
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(ZVPForceObject::GetLiveCount(kzvForceGravity), 0u);
}

TEST(ForceObjects, AddingAKindTwiceRestartsItsLife)
{
    ZVPForceSet set;
    set.Add(kzvForceGravity);
    ZVPForceContext unit;
    GEVector linear, angular;
    for (int i = 0; i < 10; ++i) set.Apply(250, unit, GEVector(), GEVector(), linear, angular);
    // Ten steps of 250 ms take 2500 from the 50000.
    EXPECT_EQ(set.Get(0)->GetRemainingLifeTime(), 47500);
    set.Add(kzvForceGravity);
    EXPECT_EQ(set.GetCount(), 1u);
    EXPECT_EQ(set.Get(0)->GetRemainingLifeTime(), 50000);
}

TEST(ForceObjects, Contributions)
{
    const GEVector v(2.0f, -4.0f, 1.0f), w(1.0f, 0.0f, -2.0f);
    struct Case {
        uint32_t kind;
        ZVPForceContext unit;
        GEVector linear, angular;
    };
    ZVPForceContext air;
    air.mZ = 3.0f;
    ZVPForceContext ground;  // z 0, a surface kind
    ZVPForceContext submerged;
    submerged.mZ = -1.0f;
    submerged.mClassHeight = -0.5f;
    ZVPForceContext resting;
    // exactly 0.1 above the ground
    resting.mZ = 0.1f;
    resting.mTerrainHeight = 0.0f;
    ZVPForceContext above;
    above.mZ = 0.1001f;
    // Same height as the case without contact, so the collision count alone brings the friction
    // in.
    ZVPForceContext touched = above;
    touched.mTerrainCollisionCount = 1;
    // Gravity ignores the speeds and is not scaled by the 250 ms step. The others oppose v and w
    // with one shared factor: 0.02 for drag in the air or deep under water, 0.5 for drag at the
    // surface, 0.8 for friction. For v.x = 2 that gives -0.04, -1.0 and -1.6.
    const Case cases[] = {
        {kzvForceGravity, air, {0, 0, -9.81f}, {0, 0, 0}},
        {kzvForceDrag, air, {-0.04f, 0.08f, -0.02f}, {-0.02f, 0, 0.04f}},
        {kzvForceDrag, ground, {-1.0f, 2.0f, -0.5f}, {-0.5f, 0, 1.0f}},
        {kzvForceDrag, submerged, {-0.04f, 0.08f, -0.02f}, {-0.02f, 0, 0.04f}},
        {kzvForceTerrainFriction, resting, {-1.6f, 3.2f, -0.8f}, {-0.8f, 0, 1.6f}},
        {kzvForceTerrainFriction, above, {0, 0, 0}, {0, 0, 0}},
        {kzvForceTerrainFriction, touched, {-1.6f, 3.2f, -0.8f}, {-0.8f, 0, 1.6f}},
    };
    for (const Case& c : cases) {
        ZVPForceSet set;
        set.Add(c.kind);
        GEVector linear(0, 0, 0), angular(0, 0, 0);
        set.Apply(250, c.unit, v, w, linear, angular);
        EXPECT_NEAR(linear.GetX(), c.linear.GetX(), 1e-5f) << c.kind << " z " << c.unit.mZ;
        EXPECT_NEAR(linear.GetY(), c.linear.GetY(), 1e-5f) << c.kind << " z " << c.unit.mZ;
        EXPECT_NEAR(linear.GetZ(), c.linear.GetZ(), 1e-5f) << c.kind << " z " << c.unit.mZ;
        EXPECT_NEAR(angular.GetX(), c.angular.GetX(), 1e-5f) << c.kind;
        EXPECT_NEAR(angular.GetZ(), c.angular.GetZ(), 1e-5f) << c.kind;
    }
}

TEST(ForceObjects, SetRoundTripsAndBadRecordsFail)
{
    ZVPForceSet set;
    set.Add(kzvForceDrag);
    set.Add(kzvForceTerrainFriction);
    set.Add(kzvForceGravity);
    GEVector linear, angular;
    ZVPForceContext unit;
    unit.mZ = 0.05f;
    unit.mTerrainCollisionCount = 3;
    // One step leaves 49750 ms of life, so the saved state differs from that of a fresh object.
    set.Apply(250, unit, GEVector(1, 1, 1), GEVector(), linear, angular);
    std::vector<uint8_t> bytes;
    ZVArchive writer = ZVArchive::Writer(bytes);
    ASSERT_EQ(set.Save(writer), 0);
    EXPECT_EQ(bytes.size(), 4u + 25u + 25u + 21u);

    ZVPForceSet loaded;
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(reader), 0);
    ASSERT_EQ(loaded.GetCount(), 3u);
    EXPECT_EQ(loaded.GetChecksum(), set.GetChecksum());
    std::vector<uint8_t> again;
    ZVArchive rewriter = ZVArchive::Writer(again);
    loaded.Save(rewriter);
    EXPECT_EQ(again, bytes);

    // A record cut off at any length must fail and leave no half-loaded objects behind.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVPForceSet shortSet;
        ZVArchive shortReader = ZVArchive::Reader(bytes.data(), cut);
        EXPECT_NE(shortSet.Load(shortReader), 0) << cut;
        EXPECT_TRUE(shortSet.IsEmpty());
    }
    // An unknown kind, a repeated kind and a huge count.
    std::vector<uint8_t> bad = bytes;
    // Four bytes of count come first; the class lies 13 bytes into a record.
    bad[4 + 13] = 7;  // the first record's class
    ZVPForceSet a;
    ZVArchive r1 = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(a.Load(r1), 0);
    bad = bytes;
    bad[4 + 25 + 13] = 2;  // the second record claims drag again
    ZVArchive r2 = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(a.Load(r2), 0);
    bad = bytes;
    // The top byte of the count: 3 becomes 0x7F000003.
    bad[3] = 0x7F;
    ZVArchive r3 = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(a.Load(r3), 0);
    EXPECT_TRUE(a.IsEmpty());
    // Only set and loaded still hold objects, one each of kinds 1 to 3; a higher count would mean
    // a failed load had kept some.
    for (uint32_t kind = 1; kind <= 4; ++kind) EXPECT_EQ(ZVPForceObject::GetLiveCount(kind), 0u + (kind <= 3 ? 2u : 0u));
}

TEST(ForceObjects, FullPoolsStillHandOutObjects)
{
    std::vector<ZVPForceSet> sets(5);
    // The sets are still empty here, so no object is in use while the pools are replaced.
    ZVPForceObject::ReleasePools();
    ZVPForceObject::InitializePools(2, 1);
    for (ZVPForceSet& s : sets) ASSERT_TRUE(s.Add(kzvForceDrag));
    EXPECT_EQ(ZVPForceObject::GetLiveCount(kzvForceDrag), 5u);
    // At least 5, since the peak may come from a moment with more objects alive.
    EXPECT_GE(ZVPForceObject::GetPeakCount(kzvForceDrag), 5u);
    for (ZVPForceSet& s : sets) s.Clear();
    EXPECT_EQ(ZVPForceObject::GetLiveCount(kzvForceDrag), 0u);
}

}  // namespace
