/*
 * Checks goals that cast a calamity: when the caster is in range, what reaches the calamity
 * manager, how a refusal ends the goal, how a goal is saved and restored, and where the caster
 * should stand. The fixture registers four calamities with the manager singleton and installs a
 * hook that records each cast and answers with mAccept. Tests either call a goal's methods
 * directly or assign it to a caster and let PerformState run it. A loaded goal needs
 * ResolveUnitReferences after Load before its caster and target can be used.
 */
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

// A test calamity of each target kind: 7 on a unit (range 10), 8 at a
// location, 9 global, 78 at a point reached by standing on it.
class CastGoals : public GroupFixture {
protected:
    void SetUp() override
    {
        GroupFixture::SetUp();
        ZVUGCastCalamity::Register();
        ZVCalamityManager& m = ZVCalamityManager::GetSingleton();
        m.ClearCalamityClasses();
        // In each entry the second value is the range, the third the ability points a cast costs
        // and the last the target kind passed on with the cast: 3 for a unit, 2 for a location, 1
        // for global.
        for (const ZVCalamityClass& c : {ZVCalamityClass{7, 10.0f, 5, 0, 3}, ZVCalamityClass{8, 10.0f, 5, 0, 2},
                                         ZVCalamityClass{9, 10.0f, 5, 0, 1}, ZVCalamityClass{78, 10.0f, 5, 0, 2}})
            m.SetCalamityClass(c);
        m.mCaster = [this](const ZVCalamityCast& cast) {
            // Recorded before the answer is given, so refused casts show up in mCasts as well.
            mCasts.push_back(cast);
            return mAccept;
        };
        mCasterClass = MakeClass(30, 5);
        mCasterClass->mInnerRadius = 2.0f; // the caster's size
        mTargetClass = MakeClass(31, 5);
    }
    void TearDown() override
    {
        ZVCalamityManager& m = ZVCalamityManager::GetSingleton();
        m.ClearCalamityClasses();
        // The hook holds this fixture's address while the manager outlives it, so it must be gone
        // before the fixture is.
        m.mCaster = nullptr;
        GroupFixture::TearDown();
    }

    std::vector<ZVCalamityCast> mCasts;
    bool mAccept = true;
    ZVUnitClass* mCasterClass = nullptr;
    ZVUnitClass* mTargetClass = nullptr;
};

} // namespace

TEST_F(CastGoals, RangeKeepsOutsideTheCastersSizeAndWithinTheCalamitys)
{
    ZVComplexUnit* caster = Make(mCasterClass, 10, 10);
    struct Case {
        float dx;
        bool inRange;
    };
    // 1.5 lies inside the caster's radius of 2 and is too close; 10.0 is just the range and still
    // counts.
    for (const Case& c : {Case{1.5f, false}, Case{5.0f, true}, Case{10.0f, true}, Case{10.5f, false}}) {
        ZVComplexUnit* target = Make(mTargetClass, 10.0f + c.dx, 10, 2);
        const ZVUGCastCalamity goal(caster, target, target->GetPosition3D(), 100, true, 7);
        EXPECT_EQ(goal.IsInCastingRange(*caster), c.inRange) << c.dx;
    }
    // Type 78 without a target: only on the point itself (under 0.5 squared).
    const ZVUGCastCalamity near(caster, nullptr, GE3DPoint(10.6f, 10.2f, 0), 100, true, 78);
    const ZVUGCastCalamity off(caster, nullptr, GE3DPoint(10.6f, 10.6f, 0), 100, true, 78);
    EXPECT_TRUE(near.IsInCastingRange(*caster));
    EXPECT_FALSE(off.IsInCastingRange(*caster));
    // An unknown calamity has the default reach of 1000.
    const ZVUGCastCalamity unknown(caster, nullptr, GE3DPoint(500, 10, 0), 100, true, 1);
    EXPECT_TRUE(unknown.IsInCastingRange(*caster));
}

TEST_F(CastGoals, CastsGoToTheManagerByTargetKindAndARefusalEndsTheGoal)
{
    ZVComplexUnit* caster = Make(mCasterClass, 10, 10);
    ZVComplexUnit* target = Make(mTargetClass, 15, 10, 2);
    caster->mAbilityPoints = 20; // three casts of 5 each
    ZVUGCastCalamity onUnit(caster, target, target->GetPosition3D(), 100, true, 7);
    ZVUGCastCalamity atPoint(caster, nullptr, GE3DPoint(12, 13, 1), 101, true, 8);
    ZVUGCastCalamity everywhere(caster, nullptr, GE3DPoint(0, 0, 0), 102, true, 9);
    EXPECT_TRUE(onUnit.Cast(*caster));
    EXPECT_TRUE(atPoint.Cast(*caster));
    EXPECT_TRUE(everywhere.Cast(*caster));
    ASSERT_EQ(mCasts.size(), 3u);
    EXPECT_EQ(mCasts[0].mTargetKind, 3);
    EXPECT_EQ(mCasts[0].mTargetID, target->GetID());
    EXPECT_EQ(mCasts[0].mCasterID, caster->GetID());
    EXPECT_EQ(mCasts[0].mPlayerNumber, 1u);
    EXPECT_EQ(mCasts[1].mTargetKind, 2);
    EXPECT_EQ(mCasts[1].mPoint.GetY(), 13.0f);
    EXPECT_EQ(mCasts[2].mTargetKind, 1);
    EXPECT_EQ(caster->mAbilityPoints, 5) << "each cast paid";

    // Refused: the caster drops the goal and idles.
    mAccept = false;
    auto* goal = new ZVUGCastCalamity(caster, target, target->GetPosition3D(), 100, true, 7);
    caster->AssignGoal(goal, false, 0);
    caster->SetState(int32_t(kzvStateCastingCalamity));
    goal->PerformState(caster);
    // The outcome is read from the caster; the goal pointer is not used again once the goal has
    // been dropped.
    EXPECT_EQ(caster->GetCurrentGoal(), nullptr);
    EXPECT_EQ(caster->GetStateCode(), int32_t(kzvStateIdle));
    // A calamity nobody knows casts nothing.
    ZVUGCastCalamity nothing(caster, nullptr, GE3DPoint(0, 0, 0), 100, true, 555);
    EXPECT_FALSE(nothing.Cast(*caster));
    // Three accepted casts and the refused one. The unknown type fails before the hook is reached.
    EXPECT_EQ(mCasts.size(), 4u);
}

TEST_F(CastGoals, SavedBodyRestoresCasterAndTargetAndLostCastersFail)
{
    ZVComplexUnit* caster = Make(mCasterClass, 10, 10);
    ZVComplexUnit* target = Make(mTargetClass, 15, 10, 2);
    // This constructor takes tile coordinates, and the point is made from them.
    ZVUGCastCalamity goal(caster, target, 20, 21, 1234, true, 7);
    EXPECT_EQ(goal.GetPoint().GetX(), 20.0f);
    EXPECT_EQ(goal.GetTileY(), 21);
    std::vector<uint8_t> bytes;
    ZVArchive out = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal.Save(0, 0, out), 0);
    ZVUGCastCalamity back;
    // The default id before loading, so the equal checksums below must come from the bytes read.
    EXPECT_EQ(back.GetTechID(), 100000u);
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(back.Load(0, 0, in), 0);
    EXPECT_EQ(back.ResolveUnitReferences(0, 0), 0);
    EXPECT_EQ(back.GetCaster(), caster);
    EXPECT_EQ(back.GetTarget(), target);
    EXPECT_EQ(back.GetChecksum(), goal.GetChecksum());
    EXPECT_TRUE(back.IsSameAs(nullptr, nullptr, &goal));

    // Cut short, the body is refused; a caster that is gone resolves to 3.
    ZVUGCastCalamity cut;
    // Even a single missing byte at the end makes Load fail.
    ZVArchive shortIn = ZVArchive::Reader(bytes.data(), bytes.size() - 1);
    EXPECT_NE(cut.Load(0, 0, shortIn), 0);
    // Without its entry the caster's id finds no unit. Load still succeeds, as it does not look
    // units up; resolving then fails and leaves the target null too, although that unit can still
    // be found.
    sById().erase(caster->GetID());
    ZVUGCastCalamity orphan;
    ZVArchive again = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(orphan.Load(0, 0, again), 0);
    EXPECT_EQ(orphan.ResolveUnitReferences(0, 0), 3);
    EXPECT_EQ(orphan.GetCaster(), nullptr);
    EXPECT_EQ(orphan.GetTarget(), nullptr);
}

namespace {

TEST_F(CastGoals, TheCastersStandOffPointLiesAtNineTenthsOfTheCalamitysRange)
{
    ZVComplexUnit* caster = Make(mCasterClass, 30, 10);
    // Marker values, to show that a failed call leaves the output point as it was.
    GE3DPoint out(-1, -1, -1);
    EXPECT_FALSE(ZVUUGetCalamityStandoffPoint(*caster, out)) << "no cast goal";
    EXPECT_EQ(out.GetX(), -1.0f);
    ZVComplexUnit* target = Make(mTargetClass, 10, 10, 2);
    caster->AssignGoal(new ZVUGCastCalamity(caster, target, target->GetPosition3D(), 100, true, 7), false, 0);
    ASSERT_TRUE(ZVUUGetCalamityStandoffPoint(*caster, out));
    EXPECT_NEAR(out.GetX(), 10.0f + 9.0f, 1e-4f); // range 10 toward the caster
    EXPECT_NEAR(out.GetY(), 10.0f, 1e-4f);
    // At a point: the goal's point.
    caster->AssignGoal(new ZVUGCastCalamity(caster, nullptr, GE3DPoint(30, 30, 0), 101, true, 8), false, 0);
    ASSERT_TRUE(ZVUUGetCalamityStandoffPoint(*caster, out));
    EXPECT_NEAR(out.GetX(), 30.0f, 1e-4f);
    EXPECT_NEAR(out.GetY(), 30.0f - 9.0f, 1e-4f);
    // Drops the cast goals before TearDown removes the calamity classes they refer to by type.
    caster->StopAllGoals();
}

} // namespace
