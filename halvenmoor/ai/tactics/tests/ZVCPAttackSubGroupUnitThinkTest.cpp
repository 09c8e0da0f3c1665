// A sub-group member's action machine: the actions it moves between, the
// order it asks its conditions in, the attack timer and the regroup of a
// wounded member under attack.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"

namespace tactics {
namespace {

using census::kSoldier;

// A member whose conditions answer a script and that logs the order they
// are asked in; entry steps do nothing.
class ScriptedMember : public ZVCPAttackSubGroupUnit {
public:
    using ZVCPAttackSubGroupUnit::ZVCPAttackSubGroupUnit;
    // Logs the question before answering it, so refused conditions show up too. A code the script
    // does not list answers false, and find keeps the lookup from adding entries to the map.
    bool TestCondition(int32_t code, uint32_t) override
    {
        mAsked.push_back(code);
        const auto found = mAnswers.find(code);
        return found != mAnswers.end() && found->second;
    }
    // Stores the action and logs it without the real entry work, so no target is chosen and no
    // order given, and a Think shows the bare choice of the next action.
    void SetAction(uint32_t code, uint32_t) override
    {
        mAction = code;
        mEntered.push_back(code);
    }
    std::map<int32_t, bool> mAnswers;
    std::vector<int32_t> mAsked;
    // Also holds an action entered anew from itself, such as 300 from 300, which mAction alone
    // would not reveal.
    std::vector<uint32_t> mEntered;
};

class Think : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        ScriptAttacks();
    }
    // Puts a real member at (x, 10) and empties its unit's goal queue, so that a goal found at the
    // front later on was put there by the member under test.
    ZVCPAttackSubGroupUnit& Member(ZVTestLandSubGroup& s, float x = 10.0f)
    {
        s.AddUnit(Add(kSoldier, x, 10.0f));
        ZVCPAttackSubGroupUnit& m = *s.GetMembers().back();
        m.GetUnit()->ClearGoalQueue(0);
        return m;
    }
};

// The lists are compared whole, so a question asked once too often fails as much as a wrong order.
// Idle, a true 3 leads straight to 800 and 6 is not asked. In 300, a true 901 asks 301 next: if
// that is true as well, 301 is entered and the questions end, otherwise they go on with 902.
// Condition 3 is true in all rows but those of 0 and 700, as it is asked first elsewhere; 700 asks
// only about itself.
TEST_F(Think, TheConditionsAreAskedInTheirOrder)
{
    struct Case {
        uint32_t action;
        std::map<int32_t, bool> answers;
        std::vector<int32_t> asked;
        std::vector<uint32_t> entered;
    };
    const Case cases[] = {
        {0, {}, {3, 6}, {}},
        {0, {{3, true}}, {3}, {800}},
        {0, {{6, true}}, {3, 6}, {105}},
        {101, {{3, true}, {101, true}}, {3, 101, 101}, {}},
        {101, {{3, true}}, {3, 101}, {0}},
        {105, {{3, true}}, {3, 6, 900}, {}},
        {105, {{3, true}, {6, true}}, {3, 6}, {105}},
        {300, {{3, true}}, {3, 105, 901, 902, 904, 601, 303, 5}, {}},
        {300, {{3, true}, {901, true}, {301, true}}, {3, 105, 901, 301}, {301}},
        {300, {{3, true}, {901, true}}, {3, 105, 901, 301, 902, 904, 601, 303, 5}, {}},
        {300, {{3, true}, {5, true}}, {3, 105, 901, 902, 904, 601, 303, 5}, {300}},
        {301, {{3, true}}, {3, 302}, {}},
        {301, {{3, true}, {302, true}, {901, true}}, {3, 302, 901, 301}, {0}},
        {700, {}, {700}, {}},
        {700, {{700, true}}, {700}, {0}},
        {800, {{3, true}}, {3, 904}, {}},
        {901, {{3, true}, {901, true}, {902, true}, {900, true}}, {3, 901, 301, 902, 900, 902}, {901}},
        {901, {{3, true}}, {3, 901, 900}, {}},
        {905, {{3, true}, {904, true}}, {3, 904, 900}, {}},
        {905, {{3, true}}, {3, 904}, {800}},
    };
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = NewSubGroup();
        s.AddUnit(Add(kSoldier, 10.0f, 10.0f));
        // Built by hand on the unit of the member that AddUnit made, because AddUnit itself does
        // not make a scripted one.
        auto* m = new ScriptedMember(s.GetMembers()[0]->GetUnit(), &s);
        // Set directly, not through SetAction, so that the starting action does not appear among
        // the entered ones.
        m->mAction = c.action;
        m->mAnswers = c.answers;
        m->Think(5000);
        EXPECT_EQ(m->mAsked, c.asked) << c.action;
        EXPECT_EQ(m->mEntered, c.entered) << c.action;
        // The next turn comes 1000 ms after this one, whether or not the action changed.
        EXPECT_EQ(m->mNextThinkTime, 6000u);
        m->ReleaseSubGroup();
        m->Dereference();
    }
}

// 700 is absent from the list since it waits for the unit's place on the map, not for targets. The
// second Think shows that idle is a resting state: with nothing to do the member does not leave it
// again.
TEST_F(Think, WithoutTargetsEveryActionFallsBackToIdle)
{
    for (uint32_t action : {101u, 105u, 300u, 301u, 303u, 601u, 800u, 901u, 905u}) {
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s);
        m.mAction = action;
        // Starts from a value other than zero, so the check below proves that the fall back to
        // idle resets the search.
        m.mSearchState = 2;
        m.Think(1000);
        EXPECT_EQ(m.mAction, 0u) << action;
        EXPECT_EQ(m.mSearchState, 0u);
        m.Think(2000);
        EXPECT_EQ(m.mAction, 0u);
    }
}

// One turn takes the member from idle to 800, where search state 2 tells that there is something
// to attack; the next takes it to 300, which picks the target, orders the attack and sets the
// timer.
TEST_F(Think, AnIdleMemberSearchesAttacksAndTimesItsNextAttack)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* far = AddEnemy(kSoldier, 20, 10);
    ZVComplexUnit* near = AddEnemy(kSoldier, 13, 10);
    s.mPrimaryTargets = {{near->GetID(), 0, 0}, {far->GetID(), 0, 0}};
    m.Think(1000);
    EXPECT_EQ(m.mAction, 800u);
    EXPECT_EQ(m.mSearchState, 2u);
    for (bool high : {false, true}) {
        mTakeHigh = high;
        // Puts the member back into the search, so the second pass enters 300 afresh and draws a
        // new timer at the high end.
        m.mAction = 800;
        m.Think(2000);
        EXPECT_EQ(m.mAction, 300u);
        EXPECT_EQ(m.GetTarget(), near);
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(m.GetUnit()->GetFrontGoal(0));
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->GetTarget(), near);
        // 4 to 8 seconds and 100 ms for each of the world's players five times.
        EXPECT_EQ(m.mAttackTimer, 2000u + (high ? 8000u : 4000u) + 500u * gWorld.GetPlayerCount());
    }
    // The timer runs out: a new choice.
    m.Think(m.mAttackTimer - 1);
    EXPECT_EQ(m.mAction, 300u);
    const uint32_t timer = m.mAttackTimer;
    m.Think(timer);
    // The new timer starts from the old one's time and adds at least 4 seconds, so it cannot come
    // out equal by chance.
    EXPECT_NE(m.mAttackTimer, timer);
    // A quick family's timer ignores the players.
    m.GetUnit()->GetClass()->mUnitType = 10;
    m.SetAction(300, 0);
    // The draw is still the high one from the loop, yet the timer is 4000 from time 0: neither the
    // longer wait nor the players' share is added.
    EXPECT_EQ(m.mAttackTimer, 4000u);
    // The class is shared by its units, so the family is put back for whoever uses it next.
    m.GetUnit()->GetClass()->mUnitType = 0;
}

// Entering 300 finds nothing and leaves the choice at -1 with no target. Entering 800 clears that
// to 0 and sets search state 1, in contrast to 2 when a target can be attacked, and the next turn
// then regroups with 105.
TEST_F(Think, AMemberNothingCanBeAttackedByRegroups)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* target = AddEnemy(kSoldier, 13, 10);
    ZVGetUnitClass(kSoldier)->mUnitType = 1;  // no ammunition hits it
    s.mPrimaryTargets = {{target->GetID(), 0, 0}};
    m.SetAction(300, 0);
    EXPECT_EQ(m.GetTarget(), nullptr);
    EXPECT_EQ(m.mChooseResult, -1);
    m.SetAction(800, 0);
    EXPECT_EQ(m.mSearchState, 1u);
    EXPECT_EQ(m.mChooseResult, 0);
    m.Think(1000);
    EXPECT_EQ(m.mAction, 105u);
    ZVGetUnitClass(kSoldier)->mUnitType = 0;
}

TEST_F(Think, AWoundedMemberUnderAttackRegroupsWithAMoveToTheSubGroup)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& a = Member(s, 10.0f);
    Member(s, 12.0f);
    Member(s, 14.0f);
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 20, 10);
    s.mPrimaryTargets = {{enemy->GetID(), 0, 0}};
    a.mAction = 300;
    // Far in the future, so that a timer running out cannot be what changes the action.
    a.mAttackTimer = 100000;
    ZVComplexUnit& unit = *a.GetUnit();
    // A fifth of the full hit points; the first turn shows that this alone does not break off the
    // fight.
    unit.mHitPoints = unit.GetMaxHitPoints() / 5;
    // Wounded but not attacked: it fights on.
    a.Think(1000);
    EXPECT_EQ(a.mAction, 300u);
    unit.mAttacker.Set(enemy);
    // Starts the second turn from 105, so the regroup is entered again and its move can be looked
    // at.
    a.mAction = 105;
    // The fixture's clock is moved along with the time handed to Think, so both tell the same
    // time.
    mTime = 6000;
    a.Think(6000);
    EXPECT_EQ(a.mAction, 105u);
    // Near its sub-group, it steps aside onto a tile of its own path-area
    // group.
    const auto* move = dynamic_cast<const ZVUGLocation*>(unit.GetFrontGoal(0));
    ASSERT_NE(move, nullptr);
    GE3DPoint p;
    move->GetTargetPoint(p);
    const long x = long(p.GetX()), y = long(p.GetY());
    // The larger of the two offsets counts: a step to (12, 11) passes with 2, one to (13, 10)
    // fails with 3. The next check rules out a move to the tile it already stands on.
    EXPECT_LE(std::max(std::labs(x - 10), std::labs(y - 10)), 2);
    EXPECT_FALSE(x == 10 && y == 10);
    EXPECT_EQ(gAIContinentManager.GetPathAreaGroupAt(x, y, 2), gAIContinentManager.GetPathAreaGroupAt(10, 10, 2));
    // Takes the attacker off again, so the unit does not keep pointing at the enemy after the
    // test.
    unit.mAttacker.Set(nullptr);
}

// Losing its place on the map puts the attack on hold in 700 with the target kept. Once back, the
// member does not resume: it goes idle, drops the target and has to search again.
TEST_F(Think, OffTheMapTheMemberWaitsWithItsTarget)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 13, 10);
    s.mPrimaryTargets = {{enemy->GetID(), 0, 0}};
    m.SetAction(300, 0);
    ASSERT_EQ(m.GetTarget(), enemy);
    m.GetUnit()->SetTilePosition(krtsNoTile, krtsNoTile);
    m.Think(1000);
    EXPECT_EQ(m.mAction, 700u);
    EXPECT_EQ(m.GetTarget(), enemy);
    m.GetUnit()->SetTilePosition(10, 10);
    m.Think(2000);
    EXPECT_EQ(m.mAction, 0u);
    EXPECT_EQ(m.GetTarget(), nullptr);
}

// A member paired within a range of 2 tiles.
class PairedMember : public ZVCPAttackSubGroupUnit {
public:
    using ZVCPAttackSubGroupUnit::ZVCPAttackSubGroupUnit;
    // A squared range, so distances are compared without a square root.
    float GetPairingRangeSquared() const override { return 4.0f; }
};

// With r² = 4 and no targets the limit is 9: an offset of 3 gives 9 and is allowed, 4 gives 16 and
// is not. With targets, (1, 1) gives 2, inside 4, and (3, 0) gives 9, beyond 6. (2, 1) gives 5, in
// between, and there a target 2 tiles from the partner makes the member too far away, while one 3
// tiles off does not.
TEST_F(Think, APairedMemberStraysByThePairingRange)
{
    struct Case {
        float dx, dy;   // the partner's offset
        bool targets;
        float enemyDx;  // an enemy's offset from the partner (0: none)
        bool far;
    };
    const Case cases[] = {
        {3, 0, false, 0, false}, {4, 0, false, 0, true},  // beyond 2.25 r² without targets
        {1, 1, true, 0, false},  {3, 0, true, 0, true},   // inside r², beyond 1.5 r²
        {2, 1, true, 2, true},   {2, 1, true, 3, false},  // between: an enemy near the partner
    };
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVComplexUnit* partnerUnit = Add(kSoldier, 10.0f + c.dx, 10.0f + c.dy);
        s.AddUnit(partnerUnit);
        auto* m = new PairedMember(Add(kSoldier, 10.0f, 10.0f), &s);
        m->SetPartner(s.GetMembers()[0]);
        // A partner alone is not enough: the distance counts once the pairing state is 2, the
        // state that TryFindPartner leaves after a successful pairing.
        EXPECT_FALSE(m->IsTooFarFromPartner());  // not paired yet
        m->mPairingState = 2;
        // A distant enemy fills the target list in the rows that want targets but none near the
        // partner.
        ZVComplexUnit* enemy = AddEnemy(kSoldier, 30, 30);
        if (c.enemyDx != 0) {
            enemy = AddEnemy(kSoldier, int32_t(10.0f + c.dx + c.enemyDx), int32_t(10.0f + c.dy));
        }
        // Nearness is judged by the sub-group's own list. The enemy of the fifth row stands at
        // (14, 11), 2 tiles from the sixth row's partner, and does not count there because it is
        // not in that list.
        if (c.targets) s.mPrimaryTargets.push_back({enemy->GetID(), 0, 0});
        EXPECT_EQ(m->IsTooFarFromPartner(), c.far) << c.dx << " " << c.dy << " " << c.enemyDx;
        m->SetPartner(nullptr);
        m->ReleaseSubGroup();
        m->Dereference();
    }
}

TEST_F(Think, AMoveToAUnitGoesToItsTileOrWhereItsPathEnds)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVCPAttackSubGroupUnit& partner = Member(s, 14.0f);
    // Gives the tile of the front goal, or (-1, -1) when that goal is not a move to a location.
    const auto target = [&] {
        const auto* move = dynamic_cast<const ZVUGLocation*>(m.GetUnit()->GetFrontGoal(0));
        GE3DPoint p;
        if (move != nullptr) move->GetTargetPoint(p);
        return move != nullptr ? U2DPoint<long>(long(p.GetX()), long(p.GetY())) : U2DPoint<long>(-1, -1);
    };
    m.MoveToUnit(partner.GetUnit(), true, true);
    EXPECT_EQ(target(), (U2DPoint<long>(14, 10)));
    partner.GetUnit()->mWaypoints.push_back({GE3DPoint(20.4f, 7.6f, 0.0f)});
    m.MoveToUnit(partner.GetUnit(), true, true);
    // The path's end (20.4, 7.6) becomes tile (20, 8). The helper above cuts fractions off, so the
    // 8 shows that the move itself rounded to the nearest tile.
    EXPECT_EQ(target(), (U2DPoint<long>(20, 8)));
    // The last argument chooses between the end of the other unit's path and its present tile;
    // with false the waypoint is ignored.
    m.MoveToUnit(partner.GetUnit(), true, false);
    EXPECT_EQ(target(), (U2DPoint<long>(14, 10)));
    // Without this the earlier move would still be at the front and hide that a null unit gives no
    // order.
    m.GetUnit()->ClearGoalQueue(0);
    m.MoveToUnit(nullptr, true, false);
    EXPECT_EQ(target(), (U2DPoint<long>(-1, -1)));
    // The distance to the partner counts from where the member's path ends.
    m.SetPartner(&partner);
    // The limit is a squared distance: 4 tiles apart gives 16, more than 15. With a path ending at
    // (14, 11) it falls to 1. The partner counts from where it stands, since its own path's end
    // would still give over 50.
    EXPECT_TRUE(m.IsFartherFromPartnerThan(15.0f));
    m.GetUnit()->mWaypoints.push_back({GE3DPoint(14.0f, 11.0f, 0.0f)});
    EXPECT_FALSE(m.IsFartherFromPartnerThan(15.0f));
    m.SetPartner(nullptr);
    // Without a partner the answer is false even for a limit of zero, so callers need not ask for
    // the partner first.
    EXPECT_FALSE(m.IsFartherFromPartnerThan(0.0f));
    partner.GetUnit()->mWaypoints.clear();
    m.GetUnit()->mWaypoints.clear();
}

// A member that pairs with any other.
class EagerMember : public ZVCPAttackSubGroupUnit {
public:
    using ZVCPAttackSubGroupUnit::ZVCPAttackSubGroupUnit;
    // Takes the choice of a fitting partner out of the test, leaving the player's ability and the
    // front line to decide.
    bool CanPairWith(const ZVCPAttackSubGroupUnit&) const override { return true; }
};

// A front-line member does not pair even when the ability is there. When pairing works, both
// members point at each other, and m's state becomes 2.
TEST_F(Think, PairingNeedsThePlayersAbilityAndAPartnerOfTheSameSubGroup)
{
    struct Case {
        bool ability;
        bool frontLine;
        bool paired;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        // Sets all 32 flags alike, so the test does not depend on which of them stands for the
        // ability.
        mPlayer->mAbilityFlags.Assign(32, c.ability);
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& other = Member(s, 12.0f);
        auto* m = new EagerMember(Add(kSoldier, 10.0f, 10.0f), &s);
        m->mFrontLine = c.frontLine ? 1 : 0;
        m->TryFindPartner();
        EXPECT_EQ(m->GetPartner() == &other, c.paired);
        EXPECT_EQ(other.GetPartner() == m, c.paired);
        EXPECT_EQ(m->mPairingState, c.paired ? 2u : 0u);
        if (c.paired) {
            // A partner gone to another sub-group no longer counts.
            EXPECT_TRUE(m->FindPartner());
            ZVTestLandSubGroup& elsewhere = NewSubGroup();
            other.SetSubGroup(&elsewhere);
            EXPECT_FALSE(m->FindPartner());
            // Moves the other member back, so that it ends the pass in the sub-group whose list
            // holds it.
            other.SetSubGroup(&s);
        }
        // Both sides are parted before m is given up; otherwise the other member would go on
        // pointing at it.
        other.SetPartner(nullptr);
        m->SetPartner(nullptr);
        m->ReleaseSubGroup();
        m->Dereference();
    }
    mPlayer->mAbilityFlags.Assign(32, false);
}

} // namespace
} // namespace tactics
