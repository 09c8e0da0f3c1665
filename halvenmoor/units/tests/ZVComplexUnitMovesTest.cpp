/*
 * Moves units about a small walk scene and checks what each move does to their contacts, push
 * count, collision size, forces and place on the map. Fixture tests start from a reset clock and a
 * new scene, and place units as offsets from one base point, so the distances can be read off the
 * calls. The scene hands out plain unit pointers that the tests do not release; the one unit a
 * test creates itself, it releases itself. The clock's random source and the off-map hook are
 * global, so a test that sets one puts it back to null before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/simulation/ZVPForceObject.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

class UnitMoves : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is global, so whatever an earlier test left in it, such as a random source,
        // would carry over without this.
        ZVGetSimulationClock() = ZVSimulationClock();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        // With whole-number coordinates a unit stands in the middle of its tile: tile n runs from
        // n - 0.5 up to just below n + 0.5, so offsets below half a tile do not change it.
        mX = float(mScene->GetOrigin() + 8);
        mY = float(mScene->GetOrigin() + 8);
    }
    std::unique_ptr<ZVWalkScene> mScene;
    float mX = 0, mY = 0;
};

// Counts instead of only searching, so that a contact listed twice shows up as 2 where a test
// expects 1.
int Occurrences(const ZVComplexUnit& in, const ZVComplexUnit* of)
{
    return int(std::count(in.GetContacts().begin(), in.GetContacts().end(), of));
}

} // namespace

// The cases agree with floor(v + 0.5): -0.5 gives floor(0) = 0 and -0.51 gives floor(-0.01) = -1.
// Cutting toward zero instead would put -0.51 on tile 0.
TEST(UnitTileOf, HalfwayBelongsToTheHigherTile)
{
    const std::pair<float, int32_t> cases[] = {{3.5f, 4}, {3.49f, 3}, {-0.5f, 0}, {-0.51f, -1}, {0.0f, 0}};
    for (const auto& [v, tile] : cases) EXPECT_EQ(ZVComplexUnit::TileOf(v), tile) << v;
}

TEST_F(UnitMoves, ContactsAreMutualOnceAndFollowTileChanges)
{
    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    ZVComplexUnit* b = mScene->AddUnit(0, 0, mX + 1.0f, mY, 0.0f);
    ZVComplexUnit* far = mScene->AddUnit(0, 0, mX + 6.0f, mY, 0.0f);
    EXPECT_EQ(Occurrences(*a, b), 1);
    EXPECT_EQ(Occurrences(*b, a), 1);
    EXPECT_EQ(Occurrences(*a, far), 0);
    // AddUnit has already made the contacts; searching again from the same place must not list
    // either partner a second time.
    a->FindContacts();
    EXPECT_EQ(Occurrences(*a, b), 1);
    EXPECT_EQ(Occurrences(*b, a), 1);
    // Within its tile a unit keeps its contacts; on a new tile it finds them
    // again.
    a->SetPosition2D(mX + 0.3f, mY, true);
    EXPECT_EQ(Occurrences(*a, b), 1);
    // Offset 5.2 rounds to tile 5, four tiles from b at offset 1 and next to far at offset 6. The
    // old contact must go on both sides and the new one appear on both.
    a->SetPosition2D(mX + 5.2f, mY, true);
    EXPECT_EQ(Occurrences(*a, b), 0);
    EXPECT_EQ(Occurrences(*b, a), 0);
    EXPECT_EQ(Occurrences(*a, far), 1);
    EXPECT_EQ(Occurrences(*far, a), 1);
    EXPECT_EQ(a->GetTileX(), int32_t(mX) + 5);
    EXPECT_TRUE(a->GetTile()->ContainsUnit(a));
}

// Contacts hold each other both ways: a unit that dies or leaves the map
// lets its partners go and is let go by them, and no one finds the body.
TEST_F(UnitMoves, ContactsEndWhenAUnitDiesOrLeavesTheMap)
{
    // The third case takes both steps: leaving the map after dying must not give up the contacts'
    // references a second time, which the reference count below would show.
    enum class End { Dies, LeavesTheMap, DiesThenLeaves };
    for (End end : {End::Dies, End::LeavesTheMap, End::DiesThenLeaves}) {
        SCOPED_TRACE(int(end));
        // The old scene is destroyed first; assigning the new one alone would build it while the
        // old one still exists.
        mScene.reset();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
        ZVComplexUnit* b = mScene->AddUnit(0, 0, mX + 1.0f, mY, 0.0f);
        ZVComplexUnit* c = mScene->AddUnit(0, 0, mX, mY + 1.0f, 0.0f);
        ASSERT_EQ(Occurrences(*a, b), 1);
        ASSERT_EQ(Occurrences(*c, a), 1);
        const unsigned long held = a->GetReferenceCount();
        if (end != End::LeavesTheMap) a->Die(true, false, false, false, 0);
        if (end != End::Dies) a->RemoveFromMap();
        EXPECT_TRUE(a->GetContacts().empty());
        EXPECT_EQ(Occurrences(*b, a), 0);
        EXPECT_EQ(Occurrences(*c, a), 0);
        // b and c stand diagonally next to each other, and their own contact must outlast the loss
        // of a.
        EXPECT_EQ(Occurrences(*b, c), 1);
        // b and c each held one reference to a through their contact, so exactly two are gone,
        // whichever way a ended.
        EXPECT_EQ(a->GetReferenceCount(), held - 2);
        // Where a has only died it is not taken off its tile here, so the late unit, one tile
        // away, has to pass the body over.
        if (end != End::Dies) a->GetClass()->RemoveFromTile(*a);
        // A unit that comes to stand beside it later does not touch it.
        ZVComplexUnit* late = mScene->AddUnit(0, 0, mX - 1.0f, mY, 0.0f);
        EXPECT_EQ(Occurrences(*late, a), 0);
        EXPECT_TRUE(a->GetContacts().empty());
    }
}

TEST_F(UnitMoves, ATileChangeKeepsThePushCountForLater)
{
    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    a->mCollisionResolutionCount = 150.0f;
    a->SetPosition2D(mX + 0.2f, mY, true);
    EXPECT_EQ(a->mCollisionResolutionCount, 150.0f);
    // From x + 0.2 to x + 1 the unit enters the next tile: the 150 moves to the saved field and
    // the live count starts again at 0.
    a->SetPosition2D(mX + 1.0f, mY, true);
    EXPECT_EQ(a->mCollisionResolutionCount, 0.0f);
    EXPECT_EQ(a->mSavedCollisionResolutionCount, 150.0f);
}

TEST_F(UnitMoves, GrowthScalesTheDrawnSizeAndTheCollisionRadius)
{
    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    // With an inner radius of 1 the collision radius reads directly as the scale in effect: 0.01
    // is held up at 0.05, 0.5 is taken as it is and 1.5 is held down to 1.
    a->GetClass()->mInnerRadius = 1.0f;
    a->SetGrowthRate(0.01f);
    EXPECT_EQ(a->mInnerCollisionRadius, 0.05f);
    a->SetGrowthRate(0.5f);
    EXPECT_EQ(a->mInnerCollisionRadius, 0.5f);
    a->SetGrowthRate(1.5f);
    EXPECT_EQ(a->mInnerCollisionRadius, 1.0f);
    EXPECT_EQ(a->mModelScale, 1.0f);
}

TEST_F(UnitMoves, ALoadedUnitCollidesWithItsClassRadiusAgain)
{
    ZVComplexUnit* a = mScene->AddUnit(1, 0, mX, mY, 0.0f);
    a->SetGrowthRate(0.5f);
    FSMemoryFile file;
    ASSERT_EQ(a->Save(2, 22, file), 0);
    // Saving left the position at the end of the record, so it goes back to the start for the
    // load.
    file.SetPosition(0, 0, false);
    ZVComplexUnit* loaded = ZVComplexUnit::CreateBlank();
    loaded->Initialize(a->GetClass(), GETransformation(), a->GetOwner(), 1);
    // The order of a load: class and owner first, then cleared fields, then the record, and
    // FinishLoad last, after which the radius must be right.
    loaded->ResetFields(1, false);
    ASSERT_EQ(loaded->Load(2, 22, file), 0);
    loaded->FinishLoad();
    EXPECT_EQ(loaded->mInnerCollisionRadius, a->GetClass()->GetRadius() * 0.5f);
    // This unit was created by the test and not by the scene, so its reference is released here.
    loaded->ReleaseReference();
}

TEST_F(UnitMoves, AnImpulseThroughTheAimPointOnlyPushes)
{
    ZVComplexUnit* u = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    // The zeros fill unused places and make no force object, hence the count of 2 below.
    const uint32_t kinds[4] = {kzvForceGravity, kzvForceTerrainFriction, 0, 0};
    // A class without a mass still gives finite velocities.
    u->GetClass()->mMass = 0.0f;
    const GE3DPoint at = u->mLocation.GetPosition();
    // The point lies 0.5 along y from the unit and the push is along y too, so their cross
    // product, and with it the spin, is zero.
    u->ApplyImpulse(GEVector(0.0f, 1.0f, 0.0f), GEVector(0, 0, 0), GE3DPoint(at.GetX(), at.GetY() + 0.5f, at.GetZ()),
                    kinds, false, false);
    EXPECT_FLOAT_EQ(u->mForcePositionVelocity.GetY(), 2.0f);
    EXPECT_EQ(u->mForcePositionVelocity.GetX(), 0.0f);
    EXPECT_EQ(u->mForceRotationVelocity, GEVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(u->mForceObjects.GetCount(), 2u);
    EXPECT_EQ(u->FindForceObject(kzvForceTerrainFriction), 1);
    EXPECT_EQ(u->FindForceObject(kzvForceDrag), -1);
    EXPECT_EQ(u->mCurrentPhysicsAction, 3);

    // Off the line it also turns; a knock-back puts it under force control.
    u->ApplyImpulse(GEVector(0.0f, 1.0f, 0.0f), GEVector(0, 0, 0), GE3DPoint(at.GetX() + 0.3f, at.GetY(), at.GetZ()),
                    kinds, true, false);
    // The arm (0.3, 0, 0) crossed with (0, 1, 0) gives (0, 0, 0.3), a turn about z, which must
    // stay finite although the class's mass is 0.
    EXPECT_NE(u->mForceRotationVelocity.GetZ(), 0.0f);
    EXPECT_TRUE(std::isfinite(u->mForceRotationVelocity.GetZ()));
    EXPECT_TRUE(u->mFlags.Test(12));
    EXPECT_EQ(u->mCurrentPhysicsAction, 6);
    EXPECT_EQ(u->mForceObjects.GetCount(), 2u);  // held kinds start again, none twice
}

TEST_F(UnitMoves, OnlyAnIdleUnitThatMayMoveMakesRoom)
{
    URandom random(7);
    // The clock keeps a bare pointer to this local, so it is cleared at the end of the test,
    // before the local goes.
    ZVGetSimulationClock().mRandom = &random;
    ZVComplexUnit* own = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    ZVComplexUnit* enemy = mScene->AddUnit(0, 1, mX, mY, 0.0f);
    const RTSPlayer* asker = mScene->GetPlayer(0);
    own->mStateCode = 5000;
    enemy->mStateCode = 5000;
    // With false as the last argument a unit of another player refuses, even when idle. The
    // refusal leaves it without a goal, so the later call with true can still move it.
    EXPECT_FALSE(enemy->MakeRoom(asker, mScene->GetClass(0), own->GetTileX(), own->GetTileY(), false));
    EXPECT_EQ(enemy->GetFrontGoal(0), nullptr);
    EXPECT_TRUE(own->MakeRoom(asker, mScene->GetClass(0), own->GetTileX(), own->GetTileY(), false));
    ASSERT_NE(own->GetFrontGoal(0), nullptr);
    GE3DPoint to;
    // Which tile is chosen is left open: the larger of the x and y distances is 1 for all eight
    // tiles around the unit.
    own->GetFrontGoal(0)->GetTargetPoint(to);
    // It goes to a tile next to the footprint.
    EXPECT_EQ(std::max(std::abs(ZVComplexUnit::TileOf(to.GetX()) - own->GetTileX()),
                       std::abs(ZVComplexUnit::TileOf(to.GetY()) - own->GetTileY())),
              1);
    EXPECT_EQ(own->GetStateCode(), 8000);
    EXPECT_TRUE(enemy->MakeRoom(asker, mScene->GetClass(0), own->GetTileX(), own->GetTileY(), true));
    // A unit at work stays.
    ZVComplexUnit* busy = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    busy->mStateCode = 3000;
    // The unit's state decides here: even with true, and for its own player, it refuses.
    EXPECT_FALSE(busy->MakeRoom(asker, mScene->GetClass(0), busy->GetTileX(), busy->GetTileY(), true));
    ZVGetSimulationClock().mRandom = nullptr;
}

namespace {
// The hook below captures nothing, so it records the ids in this list outside the test.
std::vector<uint32_t> gOffMap;
} // namespace

TEST_F(UnitMoves, TakingOffTheMapMovesTheLinkChainOnceAndStopsTheUnit)
{
    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    ZVComplexUnit* b = mScene->AddUnit(0, 0, mX + 1.0f, mY, 0.0f);
    ZVComplexUnit* c = mScene->AddUnit(0, 0, mX + 3.0f, mY, 0.0f);
    // A chain that loops back to its start (a crafted save can hold one).
    a->SetLinkedChild(b);
    // Writes this one field directly, which closes the loop from b back to a.
    b->mLinkedChild.Set(a);
    a->AddWaypoint(GE3DPoint(mX + 4.0f, mY, 0.0f), true);
    a->SetVelocity(2.0f);
    a->mCollisionState = 3;
    gOffMap.clear();
    ZVComplexUnit::SetOffMapHook([](ZVComplexUnit& u, bool queued) {
        gOffMap.push_back(u.GetID());
        EXPECT_TRUE(queued);
    });
    a->TakeOffMap(true);
    ZVComplexUnit::SetOffMapHook(nullptr);
    // Each unit of the loop is reported once, in chain order; a walk that did not notice the loop
    // would not end.
    EXPECT_EQ(gOffMap, (std::vector<uint32_t>{a->GetID(), b->GetID()}));
    for (ZVComplexUnit* u : {a, b}) {
        EXPECT_EQ(u->GetTileX(), krtsNoTile);
        EXPECT_EQ(u->GetTile(), nullptr);
    }
    // The units have no tile any more, but mPointC keeps the x at which each one stood.
    EXPECT_EQ(a->mPointC.GetX(), mX);
    EXPECT_EQ(b->mPointC.GetX(), mX + 1.0f);
    EXPECT_TRUE(a->mWaypoints.empty());
    EXPECT_EQ(a->mVelocity, 0.0f);
    EXPECT_EQ(a->mCollisionState, 0);
    // c is not part of the chain, so it stays where it is.
    EXPECT_EQ(c->GetTileX(), ZVComplexUnit::TileOf(mX + 3.0f));
    // The loop is undone by hand before the scene is destroyed.
    b->mLinkedChild.Set(nullptr);
    a->SetLinkedChild(nullptr);
}
