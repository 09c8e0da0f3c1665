// The side effects of a hit: the on-hit calamity, the knock-back of a unit
// killed by a throwing weapon and the recoil of the unit that fired.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

// The caster and service lambdas capture nothing, so what they record or answer has to live at
// namespace scope. SetUp empties this list before each test, and the table tests empty it again
// for each case.
std::vector<ZVCalamityCast> gCasts;

// The reply of the stubbed weapon-node service. As it stands by default there is no node; with
// mHas set and mTurret left at -1 the node belongs to the body, and from 0 up mTurret is an index
// into the unit's turrets.
struct NodeAnswer {
    bool mHas = false;
    GE3DPoint mPoint{0, 0, 0};
    int32_t mTurret = -1;
};
NodeAnswer gNode;
// Holds the one reference the turret test creates. TearDown gives it back, so the descriptor is
// released even when that test ends early.
RTSUnitDescriptor* gTurretDescriptor = nullptr;

// Replaces the two ends of a hit that can be observed: calamities land in gCasts instead of taking
// effect, and launch nodes come from gNode. A test sets gNode or registers calamity classes,
// strikes, then reads the casts or the velocities stored on the units.
class HitEffects : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        gCasts.clear();
        gNode = NodeAnswer();
        // The manager is a singleton, so classes registered by one test would still be there in
        // the next. They are cleared here and again in TearDown.
        ZVCalamityManager& m = ZVCalamityManager::GetSingleton();
        m.ClearCalamityClasses();
        m.mCaster = [](const ZVCalamityCast& cast) {
            gCasts.push_back(cast);
            // The result counts: CastCarriedCalamity hands success on to its caller, so a caster
            // returning false would break the cases that expect a cast.
            return true;
        };
        ZVGetWeaponServices().mGetWeaponNode = [](const ZVComplexUnit&, GE3DPoint& p, int32_t& turret) {
            // Leaves the point and the turret untouched when there is no node, which the launch
            // direction test relies on when it checks that the caller's values stay.
            if (!gNode.mHas) return false;
            p = gNode.mPoint;
            turret = gNode.mTurret;
            return true;
        };
    }
    void TearDown() override
    {
        ZVCalamityManager& m = ZVCalamityManager::GetSingleton();
        m.ClearCalamityClasses();
        m.mCaster = nullptr;
        if (gTurretDescriptor != nullptr) gTurretDescriptor->Dereference();
        gTurretDescriptor = nullptr;
        CombatFixture::TearDown();
    }
    // Target kind 2 is a calamity aimed at a location, 3 one aimed at a unit.
    static void AddCalamity(uint32_t type, int32_t targetKind)
    {
        ZVCalamityClass c;
        c.mType = type;
        c.mTargetKind = targetKind;
        ZVCalamityManager::GetSingleton().SetCalamityClass(c);
    }
    static float Length(const GEVector& v) { return std::sqrt(v.DotProduct(v)); }
};

TEST_F(HitEffects, AHitThatLeavesTheTargetAliveCastsTheOnHitUnitCalamity)
{
    AddCalamity(77, 3);
    AddCalamity(78, 2);
    struct Case {
        int32_t calamity;
        int32_t targetHitPoints;
        size_t casts;
    } cases[] = {
        {77, 100, 1}, // a unit calamity on a survivor
        {77, 5, 0},   // a kill is credited instead
        {78, 100, 0}, // a location calamity is not cast on a hit
        {79, 100, 0}, // no such calamity class
        {0, 100, 0},  // none named
    };
    for (const Case& c : cases) {
        gCasts.clear();
        // The id grows with the number of classes made so far, so the passes of the loop do not
        // reuse an id.
        ZVUnitClass* weapon = MakeClass(int32_t(300 + mClasses.size()), 5, 100, 10.0f);
        ZVUnitClass* victim = MakeClass(int32_t(300 + mClasses.size()), 5, 100, 1.0f);
        Stats(weapon).mCarriedCalamityId = c.calamity;
        ZVComplexUnit* attacker = Make(weapon, 0, 0, 0);
        ZVComplexUnit* target = Make(victim, 1, 0, 1);
        // Set on the unit, as its class gives 100. The weapon deals 10: a target with 100 survives
        // with 90, one with 5 dies and so gets no calamity.
        target->mHitPoints = c.targetHitPoints;
        weapon->ApplyHit(*attacker, target);
        // Has to be an ASSERT: it leaves the test on a mismatch, so gCasts[0] below is never read
        // from an empty list.
        ASSERT_EQ(gCasts.size(), c.casts) << c.calamity << " " << c.targetHitPoints;
        if (c.casts == 0) continue;
        EXPECT_EQ(gCasts[0].mType, uint32_t(c.calamity));
        EXPECT_EQ(gCasts[0].mTargetKind, 3);
        EXPECT_EQ(gCasts[0].mCasterID, attacker->GetID());
        EXPECT_EQ(gCasts[0].mTargetID, target->GetID());
        EXPECT_EQ(gCasts[0].mPlayerNumber, attacker->GetOwner()->GetPlayerNumber());
    }
}

// A shot's carried calamity goes off where the shot struck: a location
// calamity at its order's point (or its target's), a unit calamity on its
// target; the shot itself casts calamity 43, its launcher any other. No
// calamity, no class, an order without a target or a unit calamity with no
// unit casts nothing.
TEST_F(HitEffects, AShotCastsItsCarriedCalamityWhereItStruck)
{
    AddCalamity(50, 2);
    AddCalamity(51, 3);
    AddCalamity(43, 3);
    ZVUnitClass* shotClass = MakeClass(330, 9, 1, 1.0f);
    ZVUnitClass* soldier = MakeClass(331, 5, 100, 1.0f);
    ZVComplexUnit* launcher = Make(soldier, 0, 0, 0);
    ZVComplexUnit* target = Make(soldier, 4, 2, 1);
    // Lies away from the target, so the point check below can tell a cast at the order's point
    // from one at the unit.
    const GE3DPoint ground(6.0f, -3.0f, 0.0f);
    enum Order { kNone, kUnit, kGround, kMove };
    struct Case {
        const char* name;
        uint32_t calamity;
        Order order;
        bool cast;
        int32_t kind;
        bool byShot;
    } const cases[] = {
        {"location calamity at the ground point", 50, kGround, true, 2, false},
        {"location calamity at the target", 50, kUnit, true, 2, false},
        {"unit calamity on the target", 51, kUnit, true, 3, false},
        {"calamity 43 is cast by the shot", 43, kUnit, true, 3, true},
        {"a unit calamity without a unit", 51, kGround, false, 0, false},
        {"no calamity carried", 0, kUnit, false, 0, false},
        {"no class for the calamity", 52, kUnit, false, 0, false},
        {"a move order names no target", 50, kMove, false, 0, false},
        {"no order", 50, kNone, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCasts.clear();
        ZVComplexUnit* shot = Make(shotClass, 1, 0, 0);
        // The link to the launcher is what lets the cast name it as caster; calamity 43 names the
        // shot itself instead.
        shot->mCreator.Set(launcher);
        // A shot carries its calamity number on the unit, whereas the on-hit calamity of the test
        // above is read from the weapon's class stats.
        shot->mWordBF = c.calamity;
        // For kNone none of these three lines applies, and the shot is struck with no order
        // assigned.
        if (c.order == kUnit) shot->AssignGoal(new ZVUGAttackUnit(shot, target, false), false, 0);
        if (c.order == kGround) shot->AssignGoal(new ZVUGAttackGround(ground, false), false, 0);
        if (c.order == kMove)
            shot->AssignGoal(new ZVUGLocation(ground, true, false, false, 0.0f, false, 0, false, false, false), false, 0);
        EXPECT_EQ(ZVUnitClass::CastCarriedCalamity(*shot), c.cast);
        ASSERT_EQ(gCasts.size(), c.cast ? 1u : 0u);
        if (!c.cast) continue;
        const ZVCalamityCast& cast = gCasts[0];
        EXPECT_EQ(cast.mType, c.calamity);
        EXPECT_EQ(cast.mTargetKind, c.kind);
        EXPECT_EQ(cast.mCasterID, c.byShot ? shot->GetID() : launcher->GetID());
        EXPECT_EQ(cast.mPlayerNumber, shot->GetOwner()->GetPlayerNumber());
        if (c.kind == 3) {
            EXPECT_EQ(cast.mTargetID, target->GetID());
        }
        // Only location calamities are compared with this point, and only in x and y; the height
        // is left open.
        const GE3DPoint at = c.order == kGround ? ground : target->GetPosition3D();
        if (c.kind == 2) {
            EXPECT_EQ(cast.mPoint.GetX(), at.GetX());
            EXPECT_EQ(cast.mPoint.GetY(), at.GetY());
        }
    }
    // Without a caster installed the manager refuses: nothing was cast.
    ZVCalamityManager::GetSingleton().mCaster = nullptr;
    // Same setup as the table's unit calamity case, which does cast, so the missing caster is the
    // only cause of the refusal.
    ZVComplexUnit* shot = Make(shotClass, 1, 0, 0);
    shot->mCreator.Set(launcher);
    shot->mWordBF = 51;
    shot->AssignGoal(new ZVUGAttackUnit(shot, target, false), false, 0);
    EXPECT_FALSE(ZVUnitClass::CastCarriedCalamity(*shot));
}

TEST_F(HitEffects, AThrowingWeaponKnocksAKilledUnitUpAndAway)
{
    ZVUnitClass* thrower = MakeClass(310, 5, 100, 50.0f);
    ZVUnitClass* light = MakeClass(311, 5, 10, 1.0f);
    // The sets and the strength stay the same for all cases; only the kill and the submerged flag
    // vary. With 50 damage a unit of 10 hit points dies and is thrown, one of 1000 survives and
    // stays put, and a submerged one dies without being thrown.
    thrower->mUnitSetBits.Set(332);
    thrower->mKnockBackStrength = 30.0f;
    light->mUnitSetBits.Set(331);
    struct Case {
        int32_t hitPoints;
        uint8_t submerged;
        bool thrown;
    } cases[] = {{10, 0, true}, {1000, 0, false}, {10, 1, false}};
    for (const Case& c : cases) {
        ZVComplexUnit* attacker = Make(thrower, 0, 0, 0);
        ZVComplexUnit* target = Make(light, 2, 0, 1);
        target->mHitPoints = c.hitPoints;
        target->mCombat.mSubmerged = c.submerged;
        thrower->ApplyHit(*attacker, target);
        const GEVector v = target->mForcePositionVelocity;
        if (!c.thrown) {
            EXPECT_EQ(Length(v), 0.0f) << c.hitPoints << " " << int(c.submerged);
            continue;
        }
        // Away from the attacker (east) and up twice as much as sideways.
        EXPECT_GT(v.GetX(), 0.0f);
        // Attacker and target share the same y, so the sideways part of the push lies along x
        // alone.
        EXPECT_NEAR(v.GetY(), 0.0f, 1e-5f);
        // The tolerance scales with the speed: for an x of 3 the height part should be 6, the
        // length is about 6.7 and the allowed error about 0.0067.
        EXPECT_NEAR(v.GetZ(), 2.0f * v.GetX(), 1e-3f * Length(v));
    }
}

TEST_F(HitEffects, AShotFromALaunchNodeTurnsItsFirerAndPushesNothingOnWater)
{
    ZVUnitClass* cannon = MakeClass(320, 5, 100, 5.0f);
    ZVUnitClass* target = MakeClass(321, 5, 100, 1.0f);
    cannon->mUnitSetBits.Set(333);
    cannon->mRecoilStrength = 500.0f;
    ZVComplexUnit* victim = Make(target, 0, 3, 1);

    // Without a launch node the shot has no direction: no recoil.
    ZVComplexUnit* plain = Make(cannon, 0, 0, 0);
    cannon->ApplyHit(*plain, victim);
    EXPECT_EQ(Length(plain->mForceRotationVelocity), 0.0f);

    // A node off the body's centre: the firer turns and keeps no push.
    ZVComplexUnit* fired = Make(cannon, 4, 0, 0);
    gNode.mHas = true;
    // The offset in x matters: a shot along the body's forward axis, y, then passes beside the
    // centre and has a lever arm to turn the firer.
    gNode.mPoint = GE3DPoint(fired->GetPosition3D().GetX() + 0.5f, fired->GetPosition3D().GetY() + 0.5f, 0.5f);
    cannon->ApplyHit(*fired, victim);
    EXPECT_GT(Length(fired->mForceRotationVelocity), 0.0f);
    EXPECT_EQ(Length(fired->mForcePositionVelocity), 0.0f);

    // A class that goes on water takes no recoil at all.
    cannon->mMovementDomain = kzvDomainWater;
    ZVComplexUnit* ship = Make(cannon, 8, 0, 0);
    // Placed relative to the ship just as for the unit before, so the movement domain is what
    // makes the difference.
    gNode.mPoint = GE3DPoint(ship->GetPosition3D().GetX() + 0.5f, ship->GetPosition3D().GetY() + 0.5f, 0.5f);
    cannon->ApplyHit(*ship, victim);
    EXPECT_EQ(Length(ship->mForceRotationVelocity), 0.0f);
}

TEST_F(HitEffects, TheLaunchDirectionFollowsTheBodyOrTheTurret)
{
    ZVUnitClass* c = MakeClass(330, 5);
    ZVComplexUnit* u = Make(c, 0, 0, 0);
    GETransformation t = u->mLocation;
    t.SetOrientationYPR(0.5f, 0.0f, 0.0f);
    u->mLocation = t;
    // The expected heading is worked out independently: forward is +y in the body's frame, turned
    // by the same yaw of 0.5.
    GETransformation expected;
    expected.SetOrientationYPR(0.5f, 0.0f, 0.0f);
    GEVector bodyForward(0, 0, 0);
    expected.Apply(GEVector(0.0f, 1.0f, 0.0f), bodyForward);

    // No node: what the caller passed stays.
    GE3DPoint point(1, 2, 3);
    // Distinct values, so that any component overwritten without a node would show.
    GEVector direction(4, 5, 6);
    ZVUnitClass::GetLaunchPointAndDirection(*u, point, direction);
    EXPECT_EQ(point.GetX(), 1.0f);
    EXPECT_EQ(direction.GetZ(), 6.0f);

    // A body node: the node's point and the body's heading.
    gNode.mHas = true;
    gNode.mPoint = GE3DPoint(7, 8, 9);
    ZVUnitClass::GetLaunchPointAndDirection(*u, point, direction);
    EXPECT_EQ(point.GetY(), 8.0f);
    EXPECT_NEAR(direction.GetX(), bodyForward.GetX(), 1e-5f);
    EXPECT_NEAR(direction.GetY(), bodyForward.GetY(), 1e-5f);
    EXPECT_NEAR(direction.GetZ(), 0.0f, 1e-6f);

    // A turret node: the turret's yaw turns the direction further.
    gTurretDescriptor = new RTSUnitDescriptor();
    const float pivot[3] = {0, 0, 0};
    // Turret index 0, used below, needs an entry both in this layout and in the unit's list of
    // yaws.
    gTurretDescriptor->mTurretLayout.emplace_back(pivot, nullptr);
    ZVGetWeaponServices().mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* {
        return gTurretDescriptor;
    };
    u->mTurretYaws = {0.25f};
    gNode.mTurret = 0;
    ZVUnitClass::GetLaunchPointAndDirection(*u, point, direction);
    GETransformation both;
    // Both yaws turn about the same axis and simply add up: 0.5 of the body and 0.25 of the turret
    // give 0.75.
    both.SetOrientationYPR(0.75f, 0.0f, 0.0f);
    GEVector turned(0, 0, 0);
    both.Apply(GEVector(0.0f, 1.0f, 0.0f), turned);
    EXPECT_NEAR(direction.GetX(), turned.GetX(), 1e-5f);
    EXPECT_NEAR(direction.GetY(), turned.GetY(), 1e-5f);
}

} // namespace

namespace {

const ZVComplexUnit* gWarded = nullptr;

TEST_F(HitEffects, TheWardedAgainstWeaponSparesUnitsUnderModifierThreeEvenBySplash)
{
    ZVGetCombatServices().mHasModifier = [](const ZVComplexUnit& u, int32_t kind) {
        return kind == 3 && &u == gWarded;
    };
    // This weapon and the next are built alike, area effect included; only the class id, 367
    // against 368, sets them apart.
    ZVUnitClass* weapon = MakeClass(367, 5, 100, 10.0f);
    ZVUnitClass* other = MakeClass(368, 5, 100, 10.0f);
    ZVUnitClass* victim = MakeClass(369, 5, 100, 1.0f);
    Stats(weapon).mAreaEffect = 3.0f;
    Stats(other).mAreaEffect = 3.0f;
    ZVComplexUnit* attacker = Make(weapon, 0, 0, 0);
    // The two victims stand about 1.4 apart, well within the area effect of 3, so a splash aimed
    // at either one would reach the other.
    ZVComplexUnit* warded = Make(victim, 1, 0, 1);
    ZVComplexUnit* plain = Make(victim, 0, 1, 1);
    gWarded = warded;
    // Aimed at the warded unit: nothing at all, not even the splash.
    EXPECT_EQ(HitLoss(*attacker, warded), 0);
    EXPECT_EQ(plain->mHitPoints, 100);
    // Aimed at another: the splash passes the warded unit by.
    EXPECT_GT(HitLoss(*attacker, plain), 0);
    EXPECT_EQ(warded->mHitPoints, 100);
    // Any other weapon hurts it.
    ZVComplexUnit* second = Make(other, 0, -1, 0);
    EXPECT_GT(HitLoss(*second, warded), 0);
    // The unit belongs to this test, so the pointer must not outlive it.
    gWarded = nullptr;
}

} // namespace

namespace {

// Writes one float at a byte offset into the raw ability block. The block must already exist, so
// SetAbility comes first, and must hold at least four bytes from that offset.
void PutFloat(ZVUnitClass& c, size_t at, float f)
{
    std::memcpy(c.mSpecialAbility->data() + at, &f, 4);
}

// The shot runs along +y from (0, 0) towards the target at y = 6. In its way stand the ally at 1,
// first at 2, other at 2.4, second at 3 and third at 4, while aside stands 3 off the line.
TEST_F(HitEffects, APiercingShotHurtsTheNearestUnitsOfItsSetAlongItsLine)
{
    AddCalamity(23, 3);
    ZVUnitClass* spear = MakeClass(773, 5, 100, 10.0f);
    ZVUnitClass* line = MakeClass(374, 5, 100, 1.0f);
    ZVUnitClass* apart = MakeClass(375, 5, 100, 1.0f);
    SetAbility(*spear, 18, 1.0f, 0.0f, 250);
    PutFloat(*spear, 116, 10.0f); // length
    // Limits the units damaged along the line. The ally and the unit outside the set do not use it
    // up: second, behind both of them, is still hurt.
    const int32_t count = 2;
    std::memcpy(spear->mSpecialAbility->data() + 124, &count, 4);
    PutFloat(*spear, 136, 0.5f); // outer width
    PutFloat(*spear, 140, 0.2f); // inner width
    line->mUnitSetBits.Set(250);
    ZVComplexUnit* attacker = Make(spear, 0, 0, 0);
    ZVComplexUnit* ally = Make(line, 0, 1, 0);
    ZVComplexUnit* first = Make(line, 0, 2, 1);
    ZVComplexUnit* second = Make(line, 0, 3, 1);
    ZVComplexUnit* third = Make(line, 0, 4, 1);
    ZVComplexUnit* aside = Make(line, 3, 3, 1);
    ZVComplexUnit* other = Make(apart, 0, 2.4f, 1);
    ZVComplexUnit* target = Make(line, 0, 6, 1);
    // The target takes its normal hit although the count is already used up by first and second,
    // so it is not one of the two.
    EXPECT_EQ(HitLoss(*attacker, target), 10);
    EXPECT_EQ(ally->mHitPoints, 100);
    EXPECT_EQ(first->mHitPoints, 90);
    EXPECT_EQ(second->mHitPoints, 90);
    // The count of damaged units is reached before the third.
    EXPECT_EQ(third->mHitPoints, 100);
    EXPECT_EQ(aside->mHitPoints, 100);
    // Outside the set: no damage, but the line's calamity.
    EXPECT_EQ(other->mHitPoints, 100);
    std::vector<uint32_t> struck;
    for (const ZVCalamityCast& c : gCasts) struck.push_back(c.mTargetID);
    // The order of the casts is not part of the rule, so both lists are sorted. Comparing whole
    // lists also catches a unit struck twice, or a calamity on the ally, third, aside or the
    // target.
    std::sort(struck.begin(), struck.end());
    std::vector<uint32_t> expected{first->GetID(), second->GetID(), other->GetID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(struck, expected);
}

} // namespace
