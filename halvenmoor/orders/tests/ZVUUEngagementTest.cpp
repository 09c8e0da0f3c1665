// The unit utilities that ask who is engaged with a unit, whether a unit may
// move onto a tile, and which area-effect zone of a player acts on a unit.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/units/RTSUnit.h"

namespace {

// An order on a unit: attack it (type 2), attack the ground at a point
// (type 3) or gather from it (type 6).
class WorkGoal : public TestGoal {
public:
    WorkGoal(uint8_t type, ZVComplexUnit* target) : TestGoal(type), mTarget(target) {}
    ZVUnitGoal* Clone() const override { return new WorkGoal(*this); }
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    ZVComplexUnit* mTarget;
};

// A zone whose tile rectangle a test sets.
class RectZone : public ZVZoneAreaEffect {
public:
    RectZone(ZVComplexUnit* source, int32_t left, int32_t top, int32_t right, int32_t bottom)
        : ZVZoneAreaEffect(kzvZoneUnitAttribute)
    {
        SetSourceUnit(source);
        PlaceShapeOnTiles(left, bottom, right, top);
    }
};

class Engagement : public ModelScene {
protected:
    void SetUp() override
    {
        ModelScene::SetUp();
        mSoldier = Class(980, 5);
        mSoldier->mRange = 2.0f;
        mShot = Class(981, 9);
        mBig = Class(982, 5);
        mBig->mInnerRadius = 1.2f;
        // Every class may stand on every terrain of the scene.
        for (ZVUnitClass* c : {mSoldier, mShot, mBig}) c->mTerrainPassable.fill(1);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) {
            u->ClearGoalQueue(0);
            u->mAttacker.Set(nullptr);
            if (u->IsInWorldList()) u->RemoveFromWorldList();
        }
        ModelScene::TearDown();
    }
    // A unit of the player on the tile (dx, dy) from the scene's corner,
    // listed on its tile and, in tile-x order, in the world's list.
    ZVComplexUnit* At(ZVUnitClass* c, int32_t dx, int32_t dy, uint32_t player = 1)
    {
        ZVComplexUnit* u = Unit(c, GE3DPoint(mX + float(dx), mY + float(dy), 0.0f));
        u->SetOwner(mScene->GetPlayer(player));
        u->mHitPoints = 10;
        u->GetStats()->SetRangeBonus(c->mRange);
        c->AddToTile(*u);
        // The list again in tile-x order (the earlier listed first on a tie).
        size_t at = mListed.size();
        while (at > 0 && mListed[at - 1]->GetTileX() > u->GetTileX()) --at;
        mListed.insert(mListed.begin() + std::ptrdiff_t(at), u);
        for (ZVComplexUnit* l : mListed)
            if (l->IsInWorldList()) l->RemoveFromWorldList();
        for (size_t i = mListed.size(); i-- > 0;) mListed[i]->InsertIntoWorldListAfter(mHeader);
        return u;
    }
    static void Give(ZVComplexUnit& u, uint8_t type, ZVComplexUnit* target)
    {
        u.AssignGoal(new WorkGoal(type, target), false, 0);
    }

    RTSDummyUnit mHeader;
    std::vector<ZVComplexUnit*> mListed;
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mShot = nullptr;
    ZVUnitClass* mBig = nullptr;
};

} // namespace

TEST_F(Engagement, TheRecordedAttackerStaysOnlyWhileItStillAttacks)
{
    ZVComplexUnit* u = At(mSoldier, 0, 0, 0);
    ZVComplexUnit* a = At(mSoldier, 1, 0);
    ZVComplexUnit* other = At(mSoldier, 0, 3, 0);
    struct Case {
        const char* what;
        uint8_t type;
        ZVComplexUnit* target;
        GE3DPoint point;
        float blast;
        bool hidden;
        bool valid, kept;
    };
    const GE3DPoint here = u->GetPosition3D();
    const Case cases[] = {
        {"attacks it from within range", kzvGoalAttackUnit, u, here, 0.0f, false, true, true},
        {"attacks another unit", kzvGoalAttackUnit, other, here, 0.0f, false, false, false},
        {"its blast covers the unit", kzvGoalAttackGround, nullptr, GE3DPoint(here.GetX() + 0.5f, here.GetY(), 0.0f), 1.0f, false, true,
         true},
        {"its blast falls short", kzvGoalAttackGround, nullptr, GE3DPoint(here.GetX() + 2.0f, here.GetY(), 0.0f), 1.0f, false, false,
         false},
        {"moves away", kzvGoalLocation, nullptr, here, 0.0f, false, false, false},
        {"attacks it while the unit is hidden", kzvGoalAttackUnit, u, here, 0.0f, true, false, true},
    };
    for (const Case& k : cases) {
        a->ClearGoalQueue(0);
        auto* goal = new WorkGoal(k.type, k.target);
        goal->mPoint = k.point;
        a->AssignGoal(goal, false, 0);
        a->GetStats()->mAreaEffect = k.blast;
        u->mFlags.Assign(4, k.hidden);
        u->mAttacker.Set(a);
        EXPECT_EQ(u->GetValidAttacker() != nullptr, k.valid) << k.what;
        EXPECT_EQ(u->mAttacker.Get() != nullptr, k.kept) << k.what;
    }
    u->mFlags.Assign(4, false);
}

TEST_F(Engagement, TheNearestEngagedUnitIsTheAttackerOrTheNearestWorker)
{
    ZVComplexUnit* u = At(mSoldier, 5, 5, 0);
    EXPECT_EQ(ZVUUFindNearestEngagedUnit(*u), nullptr) << "nobody on it";

    ZVComplexUnit* far = At(mSoldier, 9, 5);
    ZVComplexUnit* nearer = At(mSoldier, 5, 8, 2);
    ZVComplexUnit* idle = At(mSoldier, 5, 6);
    ZVComplexUnit* shot = At(mShot, 6, 5);
    Give(*far, kzvGoalAttackUnit, u);
    Give(*nearer, kzvGoalGather, u);
    Give(*shot, kzvGoalAttackUnit, u);
    (void)idle;
    EXPECT_EQ(ZVUUFindNearestEngagedUnit(*u), nearer) << "a gatherer three tiles off beats an attacker at four";

    // Two at the same distance: the first one met stays. The walk takes one
    // step each way in turn: the left one is the first entry behind the
    // unit, the right one the fourth ahead of it.
    ZVComplexUnit* left = At(mSoldier, 3, 5);
    ZVComplexUnit* right = At(mSoldier, 7, 5);
    Give(*left, kzvGoalAttackUnit, u);
    Give(*right, kzvGoalAttackUnit, u);
    EXPECT_EQ(ZVUUFindNearestEngagedUnit(*u), left);

    // A recorded attacker that still attacks answers first; a shot never.
    u->mAttacker.Set(far);
    far->GetStats()->SetRangeBonus(5.0f);
    EXPECT_EQ(ZVUUFindNearestEngagedUnit(*u), far);
    u->mAttacker.Set(shot);
    shot->GetStats()->SetRangeBonus(5.0f);
    EXPECT_EQ(ZVUUFindNearestEngagedUnit(*u), left);
}

TEST_F(Engagement, ALargeOccupantThatStandsOrFightsInPlaceKeepsTheTile)
{
    ZVComplexUnit* mover = At(mSoldier, 0, 0);
    const int32_t tx = mover->GetTileX() + 2, ty = mover->GetTileY();
    EXPECT_TRUE(ZVUUCanUnitMoveOntoTile(tx, ty, *mover)) << "an empty tile";
    EXPECT_FALSE(ZVUUCanUnitMoveOntoTile(-3, ty, *mover)) << "off the map";

    struct Case {
        const char* what;
        bool big;
        int32_t state;
        bool attacking;
        int32_t animation;
        bool open;
    };
    const Case cases[] = {
        {"a small idle occupant", false, 5000, false, 7, true},
        {"a large idle occupant", true, 5000, false, 7, false},
        {"a large occupant on the move", true, 8000, false, 7, true},
        {"a large occupant fighting in place", true, 2001, true, 0, false},
        {"a large occupant fighting on the move", true, 2001, true, 7, true},
    };
    for (const Case& k : cases) {
        ZVComplexUnit* o = At(k.big ? mBig : mSoldier, 2, 0);
        o->SetState(k.state);
        if (k.attacking) Give(*o, kzvGoalAttackUnit, mover);
        o->mAnimation = k.animation;
        EXPECT_EQ(ZVUUCanUnitMoveOntoTile(tx, ty, *mover), k.open) << k.what;
        o->ClearGoalQueue(0);
        o->GetClass()->RemoveFromTile(*o);
    }
}

TEST_F(Engagement, TheEarliestZoneOfThePlayerGivesItsNormalisedRectangle)
{
    ZVComplexUnit* u = At(mSoldier, 0, 0, 0);
    ZVComplexUnit* ours = At(mSoldier, 1, 0, 1);
    ZVComplexUnit* theirs = At(mSoldier, 2, 0, 2);
    int32_t rect[4] = {7, 7, 7, 7};
    EXPECT_FALSE(ZVUUGetAreaEffectZoneRect(mScene->GetPlayer(1), *u, rect));
    EXPECT_EQ(rect[0] | rect[1] | rect[2] | rect[3], 0);

    std::vector<std::unique_ptr<RectZone>> zones;
    zones.push_back(std::make_unique<RectZone>(theirs, 0, 9, 9, 0));
    zones.push_back(std::make_unique<RectZone>(ours, 4, 6, 8, 2));
    zones.push_back(std::make_unique<RectZone>(ours, 1, 1, 1, 1));
    for (auto& z : zones) u->mZonesAffectedBy.push_back(z.get());
    EXPECT_TRUE(ZVUUGetAreaEffectZoneRect(mScene->GetPlayer(1), *u, rect));
    EXPECT_EQ(rect[0], 4); // left
    EXPECT_EQ(rect[1], 6); // top
    EXPECT_EQ(rect[2], 8); // right
    EXPECT_EQ(rect[3], 2); // bottom
    u->mZonesAffectedBy.clear();
    for (auto& z : zones) z->SetSourceUnit(nullptr);
}
