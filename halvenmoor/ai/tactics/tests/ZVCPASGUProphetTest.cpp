// The caster member: which power it casts, and stepping away from its own
// cast.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGLocation.h"

namespace tactics {
namespace {

using census::kSoldier;

// An analyzer with a fixed rating.
class FixedAnalyzer : public ZVCPASGUProphetCalamityAnalyzerBase {
public:
    FixedAnalyzer(ZVCPASGUProphet* p, uint32_t calamity, float score, int32_t x, bool ready = true)
        : ZVCPASGUProphetCalamityAnalyzerBase(p, 0, calamity), mFixed(score), mReady(ready)
    {
        mTargetTileX = x;
        mTargetTileY = 5;
    }
    bool CanCastNow() const override { return mReady; }
    float Evaluate() override
    {
        ++mEvaluations;
        mScore = mFixed;
        return mScore;
    }
    float mFixed;
    bool mReady;
    int mEvaluations = 0;
};

class Prophet : public Tactics {
protected:
    ZVCPASGUProphet& NewProphet(float x = 20.0f, float y = 20.0f)
    {
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVComplexUnit* unit = Add(kSoldier, x, y);
        unit->mAbilityPoints = 50;
        auto* p = static_cast<ZVCPASGUProphet*>(CreateTacticsObject(unit, &s, kzvcpBehaviourProphet));
        mProphets.push_back(p);
        return *p;
    }
    void TearDown() override
    {
        for (ZVCPASGUProphet* p : mProphets) p->Dereference();
        Tactics::TearDown();
    }
    std::vector<ZVCPASGUProphet*> mProphets;
};

TEST_F(Prophet, TheBestRatedReadyPowerIsCastAndEqualScoresGoToTheLaterAnalyzer)
{
    ZVCPASGUProphet& p = NewProphet();
    EXPECT_EQ(p.mBehaviourKind, kzvcpBehaviourProphet);
    auto* fire = new FixedAnalyzer(&p, 10, 3.0f, 7);
    auto* volcano = new FixedAnalyzer(&p, 9, 3.0f, 8);
    auto* quake = new FixedAnalyzer(&p, 3, 9.0f, 9, false);
    auto* nothing = new FixedAnalyzer(&p, 7, 0.0f, 10);
    for (FixedAnalyzer* a : {fire, volcano, quake, nothing}) p.AddAnalyzer(a);
    EXPECT_TRUE(p.TryCastCalamity(1000));
    // The earthquake is not ready: not even rated.
    EXPECT_EQ(quake->mEvaluations, 0);
    const auto* goal = dynamic_cast<const ZVUGCastCalamity*>(p.GetUnit()->GetFrontGoal(0));
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetCalamityType(), 9u);
    EXPECT_EQ(goal->GetTileX(), 8);

    // Below one mana point nothing is cast and nothing rated.
    ZVCPASGUProphet& dry = NewProphet(25.0f, 20.0f);
    auto* a = new FixedAnalyzer(&dry, 10, 5.0f, 7);
    dry.AddAnalyzer(a);
    dry.GetUnit()->mAbilityPoints = 0;
    EXPECT_FALSE(dry.TryCastCalamity(1000));
    EXPECT_EQ(a->mEvaluations, 0);
    // Nothing rated above 0: no cast.
    dry.GetUnit()->mAbilityPoints = 10;
    a->mFixed = 0.0f;
    EXPECT_FALSE(dry.TryCastCalamity(1000));
    EXPECT_EQ(dry.GetUnit()->GetFrontGoal(0), nullptr);
}

TEST_F(Prophet, CastingDrawsItsNextDeadlineAndAPowerMakesTheTargetAttackable)
{
    ZVCPASGUProphet& p = NewProphet();
    auto* fire = new FixedAnalyzer(&p, 10, 3.0f, 7);
    p.AddAnalyzer(fire);
    mTakeHigh = true;
    p.SetAction(300, 1000);
    EXPECT_EQ(p.mAction, 300u);
    EXPECT_EQ(p.mAttackTimer, 21000u);
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 22, 20);
    EXPECT_TRUE(p.CanAttackTarget(*enemy, false, false));
    // Banzai without a target set and powers that aim at no unit do not
    // count: the unit's own weapon decides (a soldier's does).
    fire->mCalamityID = 35;
    EXPECT_EQ(p.CanAttackTarget(*enemy, false, false),
              p.ZVCPAttackSubGroupUnit::CanAttackTarget(*enemy, false, false));
}

TEST_F(Prophet, ScatterStepsAwayFromItsCastOrOrdersNothingWhenBoxedIn)
{
    ZVCPASGUProphet& free = NewProphet(20.0f, 20.0f);
    ZVComplexUnit* u = free.GetUnit();
    u->AssignGoal(new ZVUGCastCalamity(u, nullptr, 18, 20, 0, true, 10), false, 0);
    u->RefreshGoalPointers();
    ASSERT_NE(dynamic_cast<const ZVUGCastCalamity*>(u->GetFirstRealGoal()), nullptr);
    mScript = {0.5, 0.5};  // straight away (east), 8 tiles
    free.Scatter();
    const auto* move = dynamic_cast<const ZVUGLocation*>(u->GetFrontGoal(0));
    ASSERT_NE(move, nullptr);
    GE3DPoint at;
    move->GetTargetPoint(at);
    EXPECT_EQ(at.GetX(), 28.0f);
    EXPECT_EQ(at.GetY(), 20.0f);

    // An islet of 3 by 3 tiles in open water: every point 4 to 12 tiles
    // away lies in another path-area group.
    for (long y = 0; y < mField.mWidth; ++y)
        for (long x = 0; x < mField.mWidth; ++x)
            if (std::abs(x - 40) > 1 || std::abs(y - 40) > 1) mField.Water(x, y);
    Reanalyze();
    ZVCPASGUProphet& boxed = NewProphet(40.0f, 40.0f);
    ZVComplexUnit* b = boxed.GetUnit();
    b->AssignGoal(new ZVUGCastCalamity(b, nullptr, 38, 40, 0, true, 10), false, 0);
    b->RefreshGoalPointers();
    ZVUnitGoal* before = b->GetFrontGoal(0);
    mUnitDraws = 0;
    boxed.Scatter();
    // One draw for the angle, one for each of the 13 tries.
    EXPECT_EQ(mUnitDraws, 14);
    EXPECT_EQ(b->GetFrontGoal(0), before);
}

// The post-calamity flight of a computer player's caster: its tactics move
// it off its cast; a caster boxed in, or a unit of no attack sub-group,
// goes idle.
TEST_F(Prophet, AfterItsCastAComputerPlayersCasterScattersAndOtherUnitsGoIdle)
{
    ZVCPRegisterLandSubGroups();
    ZVGetCombatServices().mPostCalamityFlight = &ZVCPScatterCaster;
    // The archers cast: no weapon, the caster attribute.
    ZVUnitClass* archer = ZVGetUnitClass(census::kArcher);
    ASSERT_NE(archer, nullptr);
    archer->mClassFlags.Set(10);
    archer->mAttack = 0;
    struct Case {
        const char* name;
        bool boxed;
        bool inGroup;
        int32_t state;
    };
    const std::vector<Case> cases{
        {"free caster", false, true, 8000},
        {"boxed caster", true, true, 5000},
        {"unit of no sub-group", false, false, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.boxed) {
            for (long y = 0; y < mField.mWidth; ++y)
                for (long x = 0; x < mField.mWidth; ++x)
                    if (std::abs(x - 40) > 1 || std::abs(y - 40) > 1) mField.Water(x, y);
            Reanalyze();
        }
        const float at = c.boxed ? 40.0f : 20.0f;
        ZVComplexUnit* u = Add(census::kArcher, at, at);
        ZVCPAttackCommander& commander = mPlayer->GetCombatManager().GetAttackCommander();
        if (c.inGroup) {
            ZVCPAGTask task;
            task.mCode = 2;
            task.mLocation.mPoint = {50, 30};
            // An attack on the enemy, whose place the intelligence knows.
            task.mTargetPlayer = 3;
            AddEnemy(census::kSoldier, 60, 60);
            ASSERT_NE(commander.CreateAttackGroup(task, ZVCPCombatStrategy{}, {u->GetID()}), nullptr);
            ZVCPAttackSubGroup* s = commander.FindSubGroupOfUnit(u);
            ASSERT_NE(s, nullptr);
            ASSERT_NE(dynamic_cast<ZVCPASGUProphet*>(s->FindMember(u)), nullptr);
        }
        u->AssignGoal(new ZVUGCastCalamity(u, nullptr, int32_t(at) - 2, int32_t(at), 0, true, 10), false, 0);
        u->RefreshGoalPointers();
        mScript = {0.5, 0.5};
        u->SetState(2029);
        u->GetClass()->EnterState(*u);
        EXPECT_EQ(u->GetStateCode(), c.state);
        const bool moving = dynamic_cast<const ZVUGLocation*>(u->GetFrontGoal(0)) != nullptr;
        EXPECT_EQ(moving, c.state == 8000);
        commander.DiscardAllGroups();
    }
    archer->mClassFlags.Clear(10);
    ZVGetCombatServices().mPostCalamityFlight = nullptr;
    for (int32_t kind = 0; kind <= kzvcpMaxSubGroupKind; ++kind) ZVCPSetSubGroupMaker(kind, {});
}

} // namespace
} // namespace tactics
