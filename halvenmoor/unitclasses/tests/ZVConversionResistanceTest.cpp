/*
 * Follows conversion and melee reach from the class record to their effect on units. Record fields
 * are first checked on their way into the class and its current stats, then the stats decide
 * whether a target may be taken and how likely an attempt is to succeed. Attempts read the target
 * from the converter's goal, the time from the global clock and chance from the fixture's random
 * generator, so the tests set all three and count both conversions and random draws. The last
 * tests measure contact range, unit height and the point where a throw leaves a unit's box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

class AttackGoal : public TestGoal {
public:
    explicit AttackGoal(ZVComplexUnit* target) : TestGoal(kzvGoalAttackUnit), mTarget(target) {}
    ZVUnitGoal* Clone() const override { return new AttackGoal(*this); }
    // The goal only points at the target; the unit belongs to the fixture.
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    ZVComplexUnit* mTarget;
};

// A priest of player 0 and soldiers of player 1; no conversion hooks but the
// one that counts conversions, so the targets' own stats answer.
class ConversionFields : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        ZVGetSimulationClock() = ZVSimulationClock();
        mPriest = MakeClass(110, 13, 100, 0.0f);
        // No ordinary conversion succeeds in the first 1000 ms, and one that has lasted 60000 ms
        // is certain; between the two the chance grows with time.
        mPriest->mMinConversionTimeMs = 1000;
        mPriest->mMaxConversionTimeMs = 60000;
        Stats(mPriest).mConversionRate = 0.5f;
        mSoldier = MakeClass(111, 5, 100, 10.0f);
        // The hook counts and changes nothing else, so the target keeps its owner and a test can
        // look at the converter's goal afterwards.
        ZVGetCombatServices().mConvertUnit = [](ZVUnit&, ZVComplexUnit&) { ++sConversions; };
        sConversions = 0;
        sInstant = 0;
    }
    void TearDown() override
    {
        CombatFixture::TearDown();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    // Static so that the hooks, which are lambdas without captures, can reach them; set-up sets
    // both to 0 for each test.
    static inline int sConversions = 0;
    static inline int32_t sInstant = 0;
    ZVUnitClass* mPriest = nullptr;
    ZVUnitClass* mSoldier = nullptr;
};

// The number of draws that lead from one state of a generator to another.
int Draws(URandom from, const URandom& to)
{
    // Looks up to 99 draws ahead. A state counts as reached when the next four numbers agree,
    // since a single equal number could be chance.
    for (int k = 0; k < 100; ++k) {
        // Copies are compared so that the comparison itself moves neither generator on.
        URandom a = from, b = to;
        bool same = true;
        for (int i = 0; i < 4 && same; ++i) same = a.Generate() == b.Generate();
        if (same) return k;
        from.Generate();
    }
    // No expected count is negative, so a generator that was replaced or moved too far fails the
    // test.
    return -1;
}

} // namespace

TEST_F(ConversionFields, TheClassRecordCarriesThemIntoTheCurrentStats)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float resistance;
        uint8_t immune, contact, heightCheck;
        float modelHeight;
        float wantResistance, wantHeight;
    };
    // Resistance is held between 0 and 1: 1.5 becomes 1 and -0.5 becomes 0. A height below 0
    // becomes 0, a NaN becomes 0 in either field, and a byte other than 0 is stored as 1.
    const Case cases[] = {
        {0.0f, 0, 0, 0, 0.0f, 0.0f, 0.0f},   {0.25f, 1, 1, 1, 1.8f, 0.25f, 1.8f},
        {1.0f, 0, 0, 1, 2.5f, 1.0f, 2.5f},   {1.5f, 2, 3, 4, -1.0f, 1.0f, 0.0f}, // a bad record is held in range
        {-0.5f, 0, 0, 0, nan, 0.0f, 0.0f},   {nan, 0, 0, 0, 0.5f, 0.0f, 0.5f},
    };
    // Every row gets a new id, so no two of the created classes share one.
    int32_t id = 200;
    for (const Case& k : cases) {
        ZVTableRecord record = MakeClassRecord(id, 5, "Fields");
        // The first argument is the field's place in the record: the float takes 600 to 603 and
        // the three bytes follow directly at 604 to 606.
        record.SetFloat(600, k.resistance);
        record.SetByte(604, k.immune);
        record.SetByte(605, k.contact);
        record.SetByte(606, k.heightCheck);
        record.SetFloat(636, k.modelHeight);
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        mClasses.push_back(c);
        // The exact comparison also catches a NaN that slipped through, because a NaN equals
        // nothing, not even itself.
        EXPECT_EQ(c->mConversionResistance, k.wantResistance) << k.resistance;
        EXPECT_EQ(c->mConversionImmune, k.immune != 0 ? 1 : 0) << k.resistance;
        EXPECT_EQ(c->mContactWeapon, k.contact != 0 ? 1 : 0) << k.resistance;
        EXPECT_EQ(c->mHeightCheck, k.heightCheck != 0 ? 1 : 0) << k.resistance;
        EXPECT_EQ(c->mModelHeight, k.wantHeight) << k.resistance;
        // Stats built from the class must take over the values already held in range, not the raw
        // ones of the record.
        const ZVUnitClassUpgrade stats(*c);
        EXPECT_EQ(stats.mConversionResistance, k.wantResistance) << k.resistance;
        EXPECT_EQ(stats.mConversionImmune, c->mConversionImmune) << k.resistance;
        ++id;
    }
}

TEST_F(ConversionFields, ATargetIsTakenUnlessItsStatsResistFullyOrAreImmune)
{
    struct Case {
        const char* what;
        float resistance;
        uint8_t immune;
        bool may;
    };
    // Resistance refuses a target only when it is full: 0.999 may still be tried, 1.0 may not.
    const Case cases[] = {
        {"no resistance", 0.0f, 0, true},
        {"half", 0.5f, 0, true},
        {"nearly full", 0.999f, 0, true},
        {"full", 1.0f, 0, false},
        {"immune", 0.0f, 1, false},
    };
    ZVComplexUnit* priest = Make(mPriest, 1, 1, 0);
    ZVComplexUnit* target = Make(mSoldier, 2, 1, 1);
    for (const Case& k : cases) {
        // The units exist before these values change, so the checks must read the current stats at
        // the time of the call.
        Stats(mSoldier).mConversionResistance = k.resistance;
        Stats(mSoldier).mConversionImmune = k.immune;
        EXPECT_FLOAT_EQ(ZVUnitClass::GetConversionResistance(*target), k.resistance) << k.what;
        // This check looks at immunity alone, so a fully resistant target passes it and is refused
        // only by the wider check below.
        EXPECT_EQ(ZVUnitClass::IsConvertible(*target), k.immune == 0) << k.what;
        bool busy = false;
        EXPECT_EQ(mPriest->CanConvertUnit(*priest, *target, busy), k.may) << k.what;
    }
}

TEST_F(ConversionFields, ResistanceLowersTheChanceAndAnInstantConversionDrawsNothing)
{
    // Power 0.5 a second: after three whole seconds past the minimum the
    // chance is 1.5 × (1 − resistance).
    struct Case {
        const char* what;
        float resistance;
        int32_t instant;
        uint32_t now;
        int draws;    // draws the attempt takes
        int converts; // -1: whatever the draw says
    };
    // At 4000 ms the chance for a resistance of 0.25 is 1.5 x 0.75 = 1.125, which is certain and
    // takes no draw. For 0.5 it is 0.75 and one number is drawn. Full resistance gives 0 but still
    // takes its draw, so the generator moves on by one there as well.
    const Case cases[] = {
        {"no resistance: certain", 0.0f, 0, 4000, 0, 1},
        {"a quarter: certain still", 0.25f, 0, 4000, 0, 1},
        {"half: a roll at 0.75", 0.5f, 0, 4000, 1, -1},
        {"full: a roll at 0", 1.0f, 0, 4000, 1, 0},
        {"instant, before the minimum time", 0.5f, 1, 500, 0, 1},
        {"instant with full resistance", 1.0f, 3, 500, 0, 1},
        {"not instant before the minimum time", 0.0f, 0, 500, 0, 0},
    };
    // Any count above 0 makes the conversion instant: the rows use 1 and 3 and expect the same
    // result.
    ZVGetCombatServices().mInstantConversions = [](const RTSPlayer*) { return sInstant; };
    for (const Case& k : cases) {
        sConversions = 0;
        sInstant = k.instant;
        ZVComplexUnit* priest = Make(mPriest, 1, 1, 0);
        ZVComplexUnit* target = Make(mSoldier, 2, 1, 1);
        priest->AssignGoal(new AttackGoal(target), false, 0);
        priest->mCombat.mConversionStart = 0;
        // The 999 ms stored and the 100 ms passed below make 1099, so a whole second is completed
        // within this single call.
        priest->mCombat.mConversionAccumulator = 999;
        Stats(mSoldier).mConversionResistance = k.resistance;
        ZVGetSimulationClock().mNowMs = k.now;
        // One copy marks where the generator stood, to count draws from; the other is used up to
        // foresee the number the attempt will draw.
        const URandom before = mRandom;
        URandom copy = mRandom;
        // The 3 seconds are 4000 less the minimum of 1000. The forecast is used only by the row
        // marked -1, which runs at that time.
        const float chance = 0.5f * (1.0f - k.resistance) * 3.0f;
        const bool rolled = float(copy.Generate()) <= chance;
        mPriest->AttemptConversion(*priest, 100);
        EXPECT_EQ(Draws(before, mRandom), k.draws) << k.what;
        EXPECT_EQ(sConversions, k.converts >= 0 ? k.converts : (rolled ? 1 : 0)) << k.what;
    }
}

// Protection does more than refuse: the converter also loses its goal and stops trying. With flag
// 27 the conversion goes through and the goal stays.
TEST_F(ConversionFields, AProtectedTargetStopsTheConversionUnlessTheConverterHasFlag27)
{
    ZVGetCombatServices().mHasModifier = [](const ZVComplexUnit&, int32_t kind) { return kind == 4; };
    for (bool flag27 : {false, true}) {
        sConversions = 0;
        // Assign clears the flag as well as setting it, so the first pass does not depend on how
        // the class was made.
        mPriest->mClassFlags.Assign(27, flag27);
        ZVComplexUnit* priest = Make(mPriest, 1, 1, 0);
        ZVComplexUnit* target = Make(mSoldier, 2, 1, 1);
        priest->AssignGoal(new AttackGoal(target), false, 0);
        priest->mCombat.mConversionStart = 0;
        ZVGetSimulationClock().mNowMs = 60000; // past the maximum: certain
        // The elapsed 1000 ms is a whole second by itself, so no stored time is needed here.
        mPriest->AttemptConversion(*priest, 1000);
        EXPECT_EQ(sConversions, flag27 ? 1 : 0) << flag27;
        EXPECT_EQ(priest->GetCurrentGoal() == nullptr, !flag27) << flag27;
    }
}

// In the game the converter's owner's instant-conversion count makes the
// conversion certain at once (no draw), and a target's own timed modifier 4
// protects it until the modifier runs out; shots take the owner's
// elevation bonus.
TEST_F(ConversionFields, TheGameReadsTheOwnersInstantConversionsAndTheTargetsOwnProtection)
{
    // The game's own hooks go in first; the two lines after it then put the counter back and take
    // the cost out, so mana plays no part. In the other order the installed hooks could replace
    // them.
    ZVInstallCombatHooks();
    ZVGetCombatServices().mConvertUnit = [](ZVUnit&, ZVComplexUnit&) { ++sConversions; };
    ZVGetCombatServices().mConversionCost = nullptr;
    // This player is local to the test, so every priest given to it goes back to player 0 before
    // the test ends.
    ZVPlayer owner(UWideString("converter"), 1);
    struct Case {
        const char* what;
        int32_t instant;
        int32_t protectedFor; // ms of modifier 4, 0 none
        int converts;
    };
    const Case cases[] = {
        {"instant, before the minimum time", 1, 0, 1},
        {"not instant, before the minimum time", 0, 0, 0},
        {"instant, but the target is protected", 1, 5000, 0},
    };
    for (const Case& k : cases) {
        // The player lives through all rows and its instant conversions are counted, so what an
        // earlier row began has to be ended first.
        sConversions = 0;
        while (owner.GetInstantConversionCount() > 0) owner.EndInstantConversion();
        for (int32_t i = 0; i < k.instant; ++i) owner.BeginInstantConversion();
        ZVComplexUnit* priest = Make(mPriest, 1, 1, 0);
        priest->SetOwner(&owner);
        ZVComplexUnit* target = Make(mSoldier, 2, 1, 1);
        if (k.protectedFor != 0) target->AddModifier(4, 0.0f, k.protectedFor);
        priest->AssignGoal(new AttackGoal(target), false, 0);
        priest->mCombat.mConversionStart = 0;
        ZVGetSimulationClock().mNowMs = 500;
        const URandom before = mRandom;
        mPriest->AttemptConversion(*priest, 100);
        EXPECT_EQ(sConversions, k.converts) << k.what;
        // None of the three rows draws: an instant conversion is certain, and the other two end
        // before any roll.
        EXPECT_EQ(Draws(before, mRandom), 0) << k.what;
        priest->SetOwner(mPlayers[0].get());
    }
    // The protection runs out with the ticks; then the next try converts.
    owner.BeginInstantConversion();
    ZVComplexUnit* priest = Make(mPriest, 1, 3, 0);
    priest->SetOwner(&owner);
    ZVComplexUnit* target = Make(mSoldier, 2, 3, 1);
    target->AddModifier(4, 0.0f, 300);
    // The modifier lasts 300 ms, and passing exactly 300 ms is enough to end it.
    target->UpdateModifiers(300);
    priest->AssignGoal(new AttackGoal(target), false, 0);
    sConversions = 0;
    mPriest->AttemptConversion(*priest, 100);
    EXPECT_EQ(sConversions, 1);

    owner.AddElevationBonus(0.5f);
    // Stops the test here if the hook is absent, since the next line calls through it.
    ASSERT_NE(ZVGetWeaponServices().mGetElevationBonus, nullptr);
    EXPECT_EQ(ZVGetWeaponServices().mGetElevationBonus(*priest), 0.5f);
    priest->SetOwner(mPlayers[0].get());
    // The bonus belongs to the owner and not to the unit, so it is gone as soon as the priest
    // changes hands.
    EXPECT_EQ(ZVGetWeaponServices().mGetElevationBonus(*priest), 0.0f);
    // The hooks are global; left in place they would still answer in later tests of the same
    // program.
    ZVRemoveCombatHooks();
}

// Contact weapons and the melee height check.
TEST_F(ConversionFields, AContactWeaponMustTouchAndReachTheTargetsHeight)
{
    ZVUnitClass* club = MakeClass(120, 5);
    club->mRange = 3.0f; // a long range that the contact rule overrides
    Stats(club).SetRangeBonus(3.0f);
    // Both inner radii enter the touch distance, so the club and the soldier are given the same
    // round value.
    club->mInnerRadius = 0.5f;
    club->mModelHeight = 2.0f;
    mSoldier->mInnerRadius = 0.5f;
    // The touch distance is about 0.76, so 0.75 touches and 0.77 does not. With the height check,
    // a target 3 up is beyond the club's height of 2, one exactly 2 up is reached, and one below
    // is no obstacle.
    struct Case {
        const char* what;
        uint8_t contact, heightCheck;
        float dx, dz;
        bool inRange;
    };
    // Touch: (0.071 + 0.5 + 0.5) × 1.42 / 2 = 0.7604.
    const Case cases[] = {
        {"range rule, far", 0, 0, 2.5f, 0.0f, true},
        {"contact, far", 1, 0, 2.5f, 0.0f, false},
        {"contact, touching", 1, 0, 0.75f, 0.0f, true},
        {"contact, just apart", 1, 0, 0.77f, 0.0f, false},
        {"contact, high target without the check", 1, 0, 0.5f, 3.0f, true},
        {"contact, high target with the check", 1, 1, 0.5f, 3.0f, false},
        {"contact, target at the attacker's height", 1, 1, 0.5f, 2.0f, true},
        {"contact, target below", 1, 1, 0.5f, -1.5f, true},
    };
    for (const Case& k : cases) {
        club->mContactWeapon = k.contact;
        // The height check is read from the target's class, while the contact rule and the reach
        // upwards come from the attacker's.
        mSoldier->mHeightCheck = k.heightCheck;
        ZVComplexUnit* attacker = Make(club, 1, 1, 0);
        ZVComplexUnit* target = Make(mSoldier, 1 + k.dx, 1, 1, k.dz);
        EXPECT_EQ(attacker->IsInAttackRange(*target, false), k.inRange) << k.what;
    }
}

// The extent is model height times scale: 4 x 1.5 = 6. An unfinished building shows only its share
// of hit points, so 50 of 200 leaves 6 x 0.25 = 1.5, and negative hit points count as 0 and not as
// a negative height.
TEST_F(ConversionFields, TheVerticalExtentFollowsScaleAndConstruction)
{
    ZVUnitClass* tower = MakeClass(121, 2, 200);
    tower->mModelHeight = 4.0f;
    ZVComplexUnit* u = Make(tower, 1, 1, 0);
    EXPECT_FLOAT_EQ(u->GetVerticalExtent(true), 4.0f);
    u->mModelScale = 1.5f;
    EXPECT_FLOAT_EQ(u->GetVerticalExtent(false), 6.0f);
    u->mConstructionComplete = 0;
    u->mHitPoints = 50;
    EXPECT_FLOAT_EQ(u->GetVerticalExtent(true), 1.5f);
    u->mHitPoints = -5;
    EXPECT_FLOAT_EQ(u->GetVerticalExtent(true), 0.0f);
}

// Where a knock-back throw meets the hit unit: the box of its class's
// collision radius and model height.
using ModelBox = ConversionFields;

// The contact point is found by going from the middle of the box along the throw until a face is
// met. The alias gives the test a suite name of its own with the same set-up.
TEST_F(ModelBox, AThrowLeavesTheBoxOfTheClassOrActsHalfwayUp)
{
    ZVUnitClass* c = MakeClass(130, 5);
    // The radius reaches to the corner, so half a side is 1.41421356 / 1.41421356 = 1.
    c->mOuterRadius = 1.41421356f; // a square of side 2
    c->mModelHeight = 2.0f;
    ZVComplexUnit* u = Make(c, 4, 4, 0, 1.0f);
    const GE3DPoint at = u->GetPosition3D();
    struct Case {
        const char* what;
        GEVector direction;
        float dx, dy, dz; // from the unit's origin
    };
    const float k = 0.70710678f;
    // The start is 1 above the origin, with 1 to go to the top and to each side. Two parts up to
    // one part out meets the top first, at 0.5 out; two parts out to one up meets the side first,
    // at height 1.5.
    const Case cases[] = {
        {"sideways", GEVector(1, 0, 0), 1.0f, 0.0f, 1.0f},
        {"backwards", GEVector(0, -1, 0), 0.0f, -1.0f, 1.0f},
        {"up", GEVector(0, 0, 1), 0.0f, 0.0f, 2.0f},
        {"up and out, through the top", GEVector(k * 0.5f, 0, k), 0.5f, 0.0f, 2.0f},
        {"up and out, through the side", GEVector(k, 0, k * 0.5f), 1.0f, 0.0f, 1.5f},
    };
    for (const Case& t : cases) {
        GE3DPoint contact;
        ZVUnitClass::GetModelBoxContact(*u, t.direction, contact);
        EXPECT_NEAR(contact.GetX() - at.GetX(), t.dx, 1e-4f) << t.what;
        EXPECT_NEAR(contact.GetY() - at.GetY(), t.dy, 1e-4f) << t.what;
        EXPECT_NEAR(contact.GetZ() - at.GetZ(), t.dz, 1e-4f) << t.what;
    }
    // A bigger unit has a bigger box.
    u->mModelScale = 2.0f;
    // A scale of 2 doubles radius and height alike: the side is now 2 out and the middle of the
    // box 2 up.
    GE3DPoint contact;
    ZVUnitClass::GetModelBoxContact(*u, GEVector(1, 0, 0), contact);
    EXPECT_NEAR(contact.GetX() - at.GetX(), 2.0f, 1e-4f);
    EXPECT_NEAR(contact.GetZ() - at.GetZ(), 2.0f, 1e-4f);
    // Without a height: halfway up nothing, at the unit.
    c->mModelHeight = 0.0f;
    ZVUnitClass::GetModelBoxContact(*u, GEVector(1, 0, 0), contact);
    EXPECT_FLOAT_EQ(contact.GetX(), at.GetX());
    EXPECT_FLOAT_EQ(contact.GetZ(), at.GetZ());
    // Turned by an eighth, the square meets a throw along x at its corner.
    c->mModelHeight = 2.0f;
    u->mModelScale = 1.0f;
    // The angle is a quarter of pi, the first of the three being the turn about the vertical axis;
    // the corner then lies the full radius of 1.414 along x.
    u->mLocation.SetOrientationYPR(0.78539816f, 0.0f, 0.0f);
    ZVUnitClass::GetModelBoxContact(*u, GEVector(1, 0, 0), contact);
    EXPECT_NEAR(contact.GetX() - at.GetX(), 1.41421356f, 1e-3f);
    EXPECT_NEAR(contact.GetY() - at.GetY(), 0.0f, 1e-3f);
    u->mLocation.SetOrientationYPR(0.0f, 0.0f, 0.0f);
    // A zero direction stays in the middle of the box.
    c->mModelHeight = 2.0f;
    u->mModelScale = 1.0f;
    // A direction without length meets no face, so the result has to be the starting point itself,
    // 1 above the origin.
    ZVUnitClass::GetModelBoxContact(*u, GEVector(0, 0, 0), contact);
    EXPECT_FLOAT_EQ(contact.GetZ(), at.GetZ() + 1.0f);
}
