// The air attack sub-group: its decision table, the reach of aircraft from
// their base, docked aircraft, the bombers' and fighters' likings and the
// task re-checks.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <memory>
#include <set>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/tactics/ZVCPASGAir.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPASGUnitKinds.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/world/ZVWorld.h"

namespace tactics {
namespace {

// In mTrue this makes AdvanceTask answer true; being negative, it cannot clash with a condition
// code of the decision cases.
constexpr int32_t kArrival = -1;
constexpr int32_t kBomber = 80, kFighter = 81, kChopper = 82, kAirfield = 83;

// Answers each condition from mTrue and records the modes asked for, so that a test sees the
// choice of the decision table without setting up a world behind its conditions.
class ScriptedAir : public ZVCPASGAir {
public:
    using ZVCPASGAir::ZVCPASGAir;
    bool TestCondition(int32_t code, uint32_t) override { return mTrue.count(code) != 0; }
    void SetMode(int32_t mode, uint32_t) override
    {
        mEntered.push_back(mode);
        mMode = mode;
    }
    bool AdvanceTask(uint32_t) override { return mTrue.count(kArrival) != 0; }
    std::set<int32_t> mTrue;
    std::vector<int32_t> mEntered;
};

class Air : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so the failure
        // has to be checked here.
        if (HasFatalFailure()) return;
        struct Row {
            int32_t id, kind;
            uint32_t family;
        };
        // A bomber (family 14), a fighter, a helicopter and their airfield.
        for (const Row& row : {Row{kBomber, 3, 14}, Row{kFighter, 3, 0}, Row{kChopper, 7, 0}, Row{kAirfield, 2, 0}}) {
            ZVTableRecord record = MakeClassRecord(row.id, row.kind, "class");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            c->mMovementDomain = row.kind == 2 ? kzvDomainLand : kzvDomainAir;
            c->mAttack = row.kind == 2 ? 0 : 5;
            c->mUnitType = row.family;
            c->mAmmunitionType = 0;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // The class is still read below, so from here on its registration has to keep it
            // alive.
            c->Dereference();
            sUpgrades[row.id] = std::make_unique<ZVUnitClassUpgrade>(*c);
            sUpgrades[row.id]->mMaxVelocity = 2.0f;
            sUpgrades[row.id]->mFlightTime = row.kind == 3 ? 30000 : 0;
        }
    }
    // The sub-group has no attack group and goes on the fixture's list, so TearDown disbands it
    // and drops its reference; a test must not discard it as well.
    template <class T = ZVCPASGAir>
    T& NewAir()
    {
        auto* s = new T(mPlayer.get(), nullptr, kzvcpSubGroupAir);
        mSubGroups.push_back(s);
        return *s;
    }
    // An aircraft of the class at the tile, based at the airfield.
    ZVComplexUnit* Plane(ZVCPASGAir& s, int32_t classId, ZVComplexUnit* airfield, long x = 2, long y = 2)
    {
        ZVComplexUnit* u = Add(classId, float(x), float(y));
        u->mRefC.Set(airfield);
        s.AddUnit(u);
        return u;
    }
    // Armour rows 0 to 36 that every ammunition hits fully, but those given.
    static void FamilyRows(const std::set<int>& zero)
    {
        const ZVTableInfo* family = ZVFindTableInfo(kFamilyTable);
        std::vector<ZVTableRecord> rows;
        for (int r = 0; r <= 36; ++r) {
            ZVTableRecord row(family->mLayout);
            for (uint32_t c = 0; c < 76; ++c) row.SetInt(108 + 4 * c, zero.count(r) ? 0 : 100);
            rows.push_back(row);
        }
        ZVGetTable(kFamilyTable)->Assign(rows);
    }
};

TEST_F(Air, TheDecisionTableTakesTheFirstMatchingLineOfEachMode)
{
    // Codes in `yes` hold and all others fail; `entered` lists the modes set, in order, and an
    // empty list means the sub-group stays in its mode.
    struct Case {
        int32_t mode;
        std::set<int32_t> yes;
        std::vector<int32_t> entered;
    };
    // Read {0, {1015, 1002}, {4001}} as: in mode 0, with conditions 1015 and 1002 true, the table
    // enters mode 4001. With 1015 alone it enters mode 0 again, which is recorded like any other
    // change.
    const Case cases[] = {
        {0, {}, {1000}},
        {0, {1015, kArrival}, {}},
        {0, {1015, 3009}, {1002}},
        {0, {1015, 1002}, {4001}},
        {0, {1015}, {0}},
        {1000, {1021}, {1002}},
        {1000, {1000}, {0}},
        {1000, {}, {}},
        {1006, {}, {0}},
        {3004, {}, {0}},
        // Without targets the strike is over.
        {3000, {1008}, {}},
        {3000, {}, {0}},
        {4001, {kArrival}, {}},
        {4001, {1002}, {}},
        {4001, {}, {0}},
        {6002, {1008}, {3000}},
        {6002, {}, {0}},
        {6002, {1002, 3010}, {6008}},
        {6002, {1002}, {}},
        {6006, {3004}, {6006}},
        {6006, {}, {0}},
        {6006, {1002, 1018}, {4001}},
        {6006, {1002}, {}},
        // Home again, it hands itself back.
        {6007, {1003}, {1002}},
        {6007, {1008}, {}},
        {6008, {1002}, {6002}},
        {6008, {}, {0}},
        {10000, {3011}, {0}},
        {10000, {}, {}},
        {1002, {1008, 1015}, {}},
    };
    for (const Case& c : cases) {
        ScriptedAir& s = NewAir<ScriptedAir>();
        s.mMode = c.mode;
        s.mTrue = c.yes;
        s.SetShortDelay(4000);
        EXPECT_EQ(s.mEntered, c.entered) << "mode " << c.mode;
        // The decision at 4000 sets the next one 3000 later, whether or not a mode was entered.
        EXPECT_EQ(s.mShortDelayEnd, 7000u);
    }
}

TEST_F(Air, AnAirSubGroupWhoseTargetsDieLeavesItsStrike)
{
    ZVCPASGAir& s = NewAir();
    ZVComplexUnit* airfield = Add(kAirfield, 2.0f, 2.0f);
    Plane(s, kFighter, airfield, 10, 10);
    ZVComplexUnit* enemy = AddEnemy(census::kSoldier, 12, 12);
    s.mPrimaryTargets.push_back({enemy->GetID(), 0, 0});
    s.mMode = 3000;
    // Far past the times used here, so that no scan refreshes the target list and only the death
    // of the enemy changes the outcome.
    s.mNextScanTime = 1000000;
    s.SetShortDelay(4000);
    EXPECT_EQ(s.mMode, 3000);
    enemy->mHitPoints = 0;
    // The first call set the delay to end at 7000. The dead enemy's entry was not removed by the
    // test; its hit points alone make it count no longer.
    s.SetShortDelay(7000);
    EXPECT_EQ(s.mMode, 0);
}

TEST_F(Air, AircraftReachNinetyPercentOfTheirFlightFromTheirBase)
{
    ZVComplexUnit* airfield = Add(kAirfield, 2.0f, 2.0f);
    // The two expectations come from tests that round differently and may disagree. At 1999 ms and
    // 3 tiles, 3 is beyond 1.8 but within 3.6, so the answer is false and the count 1. With a
    // limit of 0 the aircraft is counted even at 60 tiles.
    struct Case {
        int32_t limit;
        long distance;
        bool canReach;
        int32_t inReach;
    };
    // 30 s at 2.0 tiles a second: 54 tiles. 1999 ms: one whole second (1.8
    // tiles) for the reach test, 1.999 s (3.6 tiles) for the count.
    const Case cases[] = {{30000, 50, true, 1}, {30000, 60, false, 0}, {1999, 3, false, 1},
                          {1999, 1, true, 1},   {1999, 4, false, 0},   {0, 60, false, 1}};
    for (const Case& c : cases) {
        sUpgrades[kBomber]->mFlightTime = c.limit;
        ZVCPASGAir& s = NewAir();
        Plane(s, kBomber, airfield);
        ZVCPILocation there;
        there.mPoint = {2 + c.distance, 2};
        EXPECT_EQ(s.CanReachLocation(there), c.canReach) << c.limit << " " << c.distance;
        EXPECT_EQ(s.CountUnitsInReach(there), c.inReach) << c.limit << " " << c.distance;
        EXPECT_EQ(s.IsAnyUnitInReach(there), c.inReach != 0);
    }
    // Without a base an aircraft is not asked; a helicopter reaches all.
    sUpgrades[kBomber]->mFlightTime = 30000;
    ZVCPASGAir& homeless = NewAir();
    Plane(homeless, kBomber, nullptr);
    ZVCPILocation far;
    // 60 tiles away, beyond the 54 of its flight time: the count of 1 below shows that without a
    // base the distance does not matter.
    far.mPoint = {62, 2};
    EXPECT_FALSE(homeless.CanReachLocation(far));
    EXPECT_EQ(homeless.CountUnitsInReach(far), 1);
    Plane(homeless, kChopper, nullptr);
    EXPECT_TRUE(homeless.CanReachLocation(far));
    ZVCPASGAir& none = NewAir();
    // Without members the reach test says yes while the count is 0, so neither can replace the
    // other.
    EXPECT_TRUE(none.CanReachLocation(far));
    EXPECT_EQ(none.CountUnitsInReach(far), 0);
}

TEST_F(Air, ADockedAircraftIsPutIntoItsTakeOffStateBeforeItsAttackOrder)
{
    ZVCPASGAir& s = NewAir();
    ZVComplexUnit* airfield = Add(kAirfield, 2.0f, 2.0f);
    ZVComplexUnit* plane = Plane(s, kFighter, airfield);
    plane->mHolder.Set(airfield);
    // Docked means held by its base and off the map; both are set by hand here, as no landing has
    // run.
    plane->SetTilePosition(krtsNoTile, krtsNoTile);
    ASSERT_TRUE(ZVCPASGAir::IsDocked(*plane));
    ZVComplexUnit* enemy = AddEnemy(census::kSoldier, 20, 20);
    ZVCPAttackSubGroupUnit& m = *s.GetMembers()[0];
    // Cleared first, so that the 1 expected below can only come from AttackTarget.
    m.mSpareFlag = 0;
    s.AttackTarget(m, enemy, U2DPoint<long>(), false);
    EXPECT_EQ(plane->GetStateCode(), 2016);
    EXPECT_EQ(m.GetTarget(), enemy);
    EXPECT_EQ(m.mSpareFlag, 1);
    EXPECT_NE(dynamic_cast<ZVUGAttackUnit*>(plane->GetFrontGoal(0)), nullptr);

    // Out of its base with its flight time spent, it is left to its base.
    ZVCPASGAir& t = NewAir();
    ZVComplexUnit* tired = Plane(t, kFighter, airfield, 10, 10);
    // Leaves 100 of the class's 30000 ms, too little for AttackTarget to give the order, although
    // it still sets the target.
    tired->mFlightTime = 100;
    // (It keeps the target as its own; its join move stays its order.)
    ZVUnitGoal* joined = tired->GetFrontGoal(0);
    t.AttackTarget(*t.GetMembers()[0], enemy, U2DPoint<long>(), false);
    EXPECT_EQ(t.GetMembers()[0]->GetTarget(), enemy);
    EXPECT_EQ(tired->GetFrontGoal(0), joined);
    // Refuelled, it flies.
    tired->mFlightTime = 30000;
    t.AttackTarget(*t.GetMembers()[0], enemy, U2DPoint<long>(), false);
    EXPECT_NE(dynamic_cast<ZVUGAttackUnit*>(tired->GetFrontGoal(0)), nullptr);
    // This aircraft was on the map already, so its order comes without the state 2016 a docked one
    // is put into.
    EXPECT_EQ(tired->GetStateCode(), 1000);
}

TEST_F(Air, LikingsAreDrawnInOrderAndOnlyWhereTheWeaponHarmsTheTarget)
{
    ZVComplexUnit* airfield = Add(kAirfield, 2.0f, 2.0f);
    struct Case {
        std::set<int> harmless;
        std::deque<double> draws;
        int bomberDraws;  // draws after the two factors
        std::vector<int32_t> bomberTypes;
        std::vector<int32_t> fighterTypes;
    };
    // r1 = 0.15 + 0.25 x first, r2 = 0.35 + 0.35 x second.
    const Case cases[] = {
        // Row 36 harmless: no draw for the first liking, one for the second.
        {{36}, {0.0, 0.0, 0.1, 0.1}, 1, {13}, {14}},
        {{}, {0.0, 0.0, 0.1, 0.2, 0.5}, 2, {36}, {}},
        {{}, {1.0, 1.0, 0.05, 0.3, 0.69}, 2, {36, 13}, {14}},
        {{20, 32, 36}, {0.0, 0.0}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        FamilyRows(c.harmless);
        ZVCPASGAir& s = NewAir();
        // The bomber, added after the fighter, takes its draws first; swapping these two lines
        // would hand the scripted draws to the wrong aircraft.
        ZVComplexUnit* f = Plane(s, kFighter, airfield);
        ZVComplexUnit* b = Plane(s, kBomber, airfield);
        mScript = c.draws;
        mUnitDraws = 0;
        s.AssignPrejudices();
        // With row 20 harmless the fighter has no liking to draw for.
        const int fighterDraws = c.harmless.count(20) ? 0 : 1;
        EXPECT_EQ(mUnitDraws, 2 + c.bomberDraws + fighterDraws);
        std::vector<int32_t> bomber, fighter;
        for (const auto& p : s.FindMember(b)->mPrejudices) bomber.push_back(p.mArmourType);
        for (const auto& p : s.FindMember(f)->mPrejudices) fighter.push_back(p.mArmourType);
        EXPECT_EQ(bomber, c.bomberTypes);
        EXPECT_EQ(fighter, c.fighterTypes);
    }
}

TEST_F(Air, PatrolRechecksDrawOnlyOnceTheirTimeHasCome)
{
    ZVCPASGAir& s = NewAir();
    s.AddUnit(Add(kFighter, 5.0f, 5.0f));
    s.mTask.mCode = kzvcpTaskGoTo;
    s.mTask.mValid = 1;
    // At exactly 5000 the check is not yet due, and the task stays valid without a draw.
    s.mNextWanderTime = 5000;
    mUnitDraws = 0;
    EXPECT_TRUE(s.IsPatrolTaskValid(5000));
    EXPECT_EQ(mUnitDraws, 0);
    struct Case {
        double draw;
        int32_t subKind;
        bool valid;
    };
    // The draw matters for subcode 1, where 0.65 keeps the patrol and 0.66 ends it; subcodes 0 and
    // 2 go on even at 0.66 and 0.9.
    const Case cases[] = {{0.65, 1, true}, {0.66, 1, false}, {0.66, 0, true}, {0.9, 2, true}};
    for (const Case& c : cases) {
        s.mNextWanderTime = 0;
        s.mTask.mSubCode = c.subKind;
        mScript = {c.draw};
        EXPECT_EQ(s.IsPatrolTaskValid(6000), c.valid) << c.draw << " " << c.subKind;
        if (c.valid) {
            EXPECT_EQ(s.mNextWanderTime, 6000u + 15000u);
        }
    }
    // A unit patrol lasts while its unit lives.
    ZVComplexUnit* enemy = AddEnemy(census::kSoldier, 9, 9);
    s.mTask.mCode = 11;
    s.mTask.mTargetUnitID = enemy->GetID();
    s.mNextWanderTime = 0;
    EXPECT_TRUE(s.IsPatrolTaskValid(6000));
    enemy->mHitPoints = 0;
    // Makes the check due again: a passed one moves the time past 6000, and until then the task
    // simply counts as valid.
    s.mNextWanderTime = 0;
    EXPECT_FALSE(s.IsPatrolTaskValid(6000));
}

TEST_F(Air, TargetsAreMatchedToTheAircraftThatCanAttackThem)
{
    ZVCPASGAir& s = NewAir();
    ZVComplexUnit* airfield = Add(kAirfield, 2.0f, 2.0f);
    Plane(s, kFighter, airfield, 10, 10);
    Plane(s, kBomber, airfield, 11, 10);
    // The tower's armour (row 5) is proof against every weapon.
    FamilyRows({5});
    ZVGetUnitClass(military::kTower)->mUnitType = 5;
    ZVComplexUnit* a = AddEnemy(census::kSoldier, 12, 12);
    ZVComplexUnit* b = AddEnemy(military::kTower, 13, 12);
    ZVComplexUnit* c = AddEnemy(census::kSoldier, 14, 12);
    // The 7 is a marker: an entry that still holds it after the call was not looked at.
    s.mPrimaryTargets = {{a->GetID(), 0, 7}, {b->GetID(), 0, 7}, {c->GetID(), 0, 7}};
    // From the last: stops after the first target that someone attacks.
    EXPECT_TRUE(s.MatchTargetsToUnits(false, false, false));
    EXPECT_EQ(s.mPrimaryTargets[2].mAttackerCount, 2);
    EXPECT_EQ(s.mPrimaryTargets[1].mAttackerCount, 7);
    // One is enough: the first yes ends the counting of every target.
    EXPECT_TRUE(s.MatchTargetsToUnits(true, true, false));
    // The first soldier gets 0 although both aircraft could attack it, so after such a call the
    // counts do not tell which of the other targets can be attacked.
    EXPECT_EQ(s.mPrimaryTargets[2].mAttackerCount, 1);
    EXPECT_EQ(s.mPrimaryTargets[1].mAttackerCount, 0);
    EXPECT_EQ(s.mPrimaryTargets[0].mAttackerCount, 0);
    // Going on with the drop flag, the tower goes.
    EXPECT_TRUE(s.MatchTargetsToUnits(true, false, true));
    ASSERT_EQ(s.mPrimaryTargets.size(), 2u);
    EXPECT_EQ(s.mPrimaryTargets[0].mUnitID, a->GetID());
    EXPECT_EQ(s.mPrimaryTargets[1].mUnitID, c->GetID());
    EXPECT_EQ(s.mPrimaryTargets[0].mAttackerCount, 2);
    s.mPrimaryTargets = {{b->GetID(), 0, 0}};
    // With the tower as the sole target, dropping it leaves an empty list and the answer is false.
    EXPECT_FALSE(s.MatchTargetsToUnits(true, false, true));
    EXPECT_TRUE(s.mPrimaryTargets.empty());
}

TEST_F(Air, ABomberKeepsALiveTargetWithinTenTilesAndSwitchesBeyond)
{
    // With no base and a flight time of 0, reach cannot decide the outcome, only the distance to
    // the held target.
    sUpgrades[kBomber]->mFlightTime = 0;
    ZVCPASGAir& s = NewAir();
    ZVComplexUnit* bomber = Plane(s, kBomber, nullptr, 10, 10);
    ZVCPAttackSubGroupUnit& m = *s.FindMember(bomber);
    ASSERT_EQ(m.mBehaviourKind, kzvcpBehaviourAirBomber);
    ZVComplexUnit* nearer = AddEnemy(census::kSoldier, 11, 10);
    struct Case {
        int32_t x, y;  // the held target (squared distance)
        bool keeps;
    };
    // The squared distances from (10, 10) are 90, 100, 101 and 109: 100 still keeps the target,
    // 101 gives it up for the one a single tile away.
    const Case cases[] = {{19, 13, true}, {20, 10, true}, {20, 11, false}, {20, 13, false}};
    for (const Case& c : cases) {
        ZVComplexUnit* held = AddEnemy(census::kSoldier, c.x, c.y);
        s.mPrimaryTargets = {{held->GetID(), 0, 0}, {nearer->GetID(), 0, 0}};
        m.SetTarget(held);
        m.AttackBestTarget(1000);
        EXPECT_EQ(m.GetTarget(), c.keeps ? held : nearer) << c.x << " " << c.y;
        // A dead held target is never kept.
        m.ClearTarget();
        m.SetTarget(held);
        held->mHitPoints = 0;
        m.AttackBestTarget(1000);
        EXPECT_EQ(m.GetTarget(), nearer);
    }
}

TEST_F(Air, CarriersAndTransportsNeverTakeATargetAndTransportsAreHurtEarly)
{
    ZVCPASGAir& s = NewAir();
    ZVComplexUnit* enemy = AddEnemy(census::kSoldier, 12, 12);
    s.mPrimaryTargets = {{enemy->GetID(), 0, 0}};
    // Both members are built on fighters, so the refusal comes from the behaviour kind and not
    // from the class. The test holds these two references itself and drops them at the end.
    ZVCPAttackSubGroupUnit* carrier = CreateTacticsObject(Add(kFighter, 10.0f, 10.0f), &s, kzvcpBehaviourAircraftCarrier);
    ZVCPAttackSubGroupUnit* transport = CreateTacticsObject(Add(kFighter, 10.0f, 11.0f), &s, kzvcpBehaviourTransport);
    for (ZVCPAttackSubGroupUnit* m : {carrier, transport}) {
        m->AttackBestTarget(1000);
        EXPECT_EQ(m->GetTarget(), nullptr);
    }
    EXPECT_FALSE(transport->CanAttackTarget(*enemy, true, false));
    EXPECT_EQ(transport->CountAttackableTargets(false, true, false), 0);
    ZVComplexUnit* t = transport->GetUnit();
    t->mAttacker.Set(enemy);
    struct Case {
        int32_t hitPoints;
        bool hurt;
    };
    // The limit lies at 85 of the 100 hit points, that value included, and applies while an
    // attacker is set.
    for (const Case& c : {Case{90, false}, Case{86, false}, Case{85, true}, Case{40, true}}) {
        t->mHitPoints = c.hitPoints;
        EXPECT_EQ(transport->TestCondition(6, 1000), c.hurt) << c.hitPoints;
    }
    t->mAttacker.Set(nullptr);
    // Still at 40 hit points, so only the missing attacker makes the condition false.
    EXPECT_FALSE(transport->TestCondition(6, 1000));
    carrier->Dereference();
    transport->Dereference();
}

TEST_F(Air, AnIdleAircraftInItsBaseFliesToTheTaskAndOneWithoutTaskStays)
{
    ZVCPASGAir& s = NewAir();
    ZVComplexUnit* airfield = Add(kAirfield, 2.0f, 2.0f);
    ZVComplexUnit* fighter = Plane(s, kFighter, airfield);
    ZVComplexUnit* bomber = Plane(s, kBomber, airfield);
    for (ZVComplexUnit* u : {fighter, bomber}) {
        // Removes the move each aircraft got on joining, so that a front goal found later is one
        // its Think gave.
        u->StopAllGoals();
        u->mHolder.Set(airfield);
        u->SetTilePosition(krtsNoTile, krtsNoTile);
    }
    // No valid task: nothing is ordered.
    s.FindMember(fighter)->mAction = 0;
    s.FindMember(fighter)->Think(1000);
    EXPECT_EQ(fighter->GetFrontGoal(0), nullptr);
    EXPECT_EQ(s.FindMember(fighter)->mNextThinkTime, 2000u);
    // Docked (off its map, in its base) the bomber is sent to the task and
    // idles again.
    s.mTask.mValid = 1;
    s.mTask.mCode = kzvcpTaskAttackLocation;
    s.mTask.mLocation.mPoint = {30, 30};
    ZVCPAttackSubGroupUnit& b = *s.FindMember(bomber);
    b.mAction = 700;
    // Action 700 handles an aircraft off the map: docked and with a valid task, it is ordered to
    // (30, 30) and falls back to action 0.
    b.Think(1000);
    EXPECT_EQ(b.mAction, 0u);
    const auto* move = dynamic_cast<const ZVUGLocation*>(bomber->GetFrontGoal(0));
    ASSERT_NE(move, nullptr);
    GE3DPoint p;
    move->GetTargetPoint(p);
    EXPECT_EQ(p.GetX(), 30.0f);
    // The fighter, gone off the map, enters its off-map action first.
    ZVCPAttackSubGroupUnit& f = *s.FindMember(fighter);
    f.mAction = 0;
    s.mTask.mValid = 0;
    f.mAction = 0;
    // Off the map without a holder it is no longer docked, so this Think only changes the action
    // to 700 and gives no order. Its time, 3000, lies past the next think time of 2000.
    fighter->mHolder.Set(nullptr);
    f.Think(3000);
    EXPECT_EQ(f.mAction, 700u);
    EXPECT_EQ(fighter->GetFrontGoal(0), nullptr);
}

// The aircraft taken in widen the sub-group's sight to the largest line of
// sight among them, scaled as the target player's record scales sight
// (1.25 at difficulty 3); the sight never narrows, and without a target
// player it stays.
TEST_F(Air, AircraftTakenInWidenTheSightByTheirScaledLineOfSight)
{
    // This setting turns 20 tiles of sight into 25 in the first case; 8 becomes 10, below the
    // starting 13, which therefore stays.
    mPlayer->GetParameters().mDifficultySlider = 3;
    // Has to outlive the sub-groups made with it below. Each is discarded inside the loop and kept
    // off the fixture's list, because TearDown runs after this group is gone.
    ZVCPAttackGroup group(mPlayer->GetCombatManager().GetAttackCommander());
    struct Case {
        const char* what;
        uint32_t targetPlayer;
        std::vector<float> sights;
        int32_t range;
    } cases[] = {
        {"the farthest seeing aircraft", 3, {8.0f, 20.0f}, 25},
        {"no aircraft sees beyond the sight", 3, {8.0f}, 13},
        {"no target player", 0, {20.0f}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        group.mTask.mTargetPlayer = c.targetPlayer;
        auto* s = new ZVCPASGAir(mPlayer.get(), &group, kzvcpSubGroupAir);
        std::vector<ZVComplexUnit*> delivered;
        // Held by pointer, so the addresses given to SetStats stay valid while the vector grows.
        std::vector<std::unique_ptr<ZVUnitClassUpgrade>> stats;
        for (float sight : c.sights) {
            ZVComplexUnit* u = Add(kBomber, 2.0f, 2.0f);
            stats.push_back(std::make_unique<ZVUnitClassUpgrade>(*ZVGetUnitClass(kBomber)));
            stats.back()->mLineOfSight = sight;
            u->SetStats(stats.back().get());
            delivered.push_back(u);
        }
        s->GetPeers().mTakeRequestedUnits = [&](uint32_t) {
            for (ZVComplexUnit* u : delivered) u->Reference();
            return delivered;
        };
        s->SetUnitRequestID(9);
        EXPECT_EQ(s->mScanRadius, 13);
        s->AbsorbRequestedUnits();
        EXPECT_EQ(s->GetMembers().size(), c.sights.size());
        EXPECT_EQ(s->mScanRadius, c.range);
        Discard(s);
        // The units outlive this iteration but their stats do not, so they go back to the
        // fixture's values first.
        for (ZVComplexUnit* u : delivered) u->SetStats(sUpgrades[kBomber].get());
    }
}

TEST_F(Air, TheFactoryMakesAirSubGroupsOnceRegistered)
{
    ZVCPRegisterAirSubGroups();
    ZVCPAttackSubGroup* made = ZVCPCreateSubGroup(mPlayer.get(), nullptr, kzvcpSubGroupAir);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<ZVCPASGAir*>(made), nullptr);
    EXPECT_EQ(made->mKindCode, kzvcpSubGroupAir);
    mSubGroups.push_back(made);
    // An empty maker undoes the registration, which would otherwise last into later tests.
    ZVCPSetSubGroupMaker(kzvcpSubGroupAir, {});
}

} // namespace
} // namespace tactics
