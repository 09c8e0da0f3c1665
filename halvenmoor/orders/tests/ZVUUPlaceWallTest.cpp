// Placing a wall on the map: complete pieces or construction sites, the
// paid-for and blocked tiles, and a wall laid across an existing one of the
// same player merging its joins into the piece already there.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUWalls.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// Lays walls through ZVUUPlaceWall in a small scene and checks the units it hands back, then how
// ZVUUDistributeWallBuilders splits new pieces among builders. Tests steer placement by installing
// lambdas in the global wall placement services; those lambdas capture nothing and use these
// file-level variables instead, so SetUp resets the variables and the services before each test.
// Lay makes every wall and records its units in mMade, from which TearDown takes them off the map
// while the scene still exists.
int32_t gSites = 0;
int32_t gPayments = 0;
int32_t gBlockedX = -1;

class PlaceWall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVGetCreationHooks() = ZVCreationHooks();
        ZVGetWallPlacementServices() = ZVWallPlacementServices();
        gSites = 0;
        gPayments = 0;
        gBlockedX = -1;
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        // The tests lay walls and units from three tiles below this point to eight tiles beyond
        // it, so the offset keeps them away from the map's origin.
        mX = float(mScene->GetOrigin() + 8);
        mY = float(mScene->GetOrigin() + 8);
        mWall = ZVCreateUnitClass(MakeClassRecord(1480, 2, "Wall"), mSources);
        mWall->mMaxHitPoints = 300;
        // The resize makes room for index 26 and leaves every other flag clear.
        mWall->mClassFlags.Resize(64, false);
        mWall->mClassFlags.Set(26);
        ZVRegisterUnitClass(mWall);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mMade) {
            // Units leave their tiles before the class references and the scene go, since this
            // step uses both the class and the tile.
            if (u->GetTile() != nullptr) u->GetClass()->RemoveFromTile(*u);
            u->ReleaseUnitReferences();
        }
        mMade.clear();
        ZVReleaseUnitClasses();
        mWall->Dereference();
        // Hooks set by a test live in a global, so they are put back to their defaults here as
        // well as in SetUp.
        ZVGetWallPlacementServices() = ZVWallPlacementServices();
        mScene.reset();
    }
    std::vector<ZVComplexUnit*> Lay(const GE3DPoint& a, const GE3DPoint& b, bool asSite, bool pay = false)
    {
        std::vector<ZVComplexUnit*> out;
        // out receives only units this call created. A piece merged into an existing unit is not
        // in it, so mMade does not list that unit twice.
        ZVUUPlaceWall(a, b, *mWall, mScene->GetPlayer(0), pay, 0, true, asSite, out);
        mMade.insert(mMade.end(), out.begin(), out.end());
        return out;
    }

    FixtureSources mSources;
    std::unique_ptr<ZVWalkScene> mScene;
    ZVUnitClass* mWall = nullptr;
    std::vector<ZVComplexUnit*> mMade;
    float mX = 0, mY = 0;
};

} // namespace

TEST_F(PlaceWall, AStraightWallBecomesCompletePiecesWithTheirShapesAndJoins)
{
    const auto pieces = Lay(GE3DPoint(mX, mY, 0), GE3DPoint(mX + 4, mY, 0), false);
    ASSERT_EQ(pieces.size(), 5u);
    std::vector<ZVWallPiece> plan;
    // The same end points give the expected plan, in the same order as the placed units, so piece
    // i can be compared with plan[i]. Both ends count: mX to mX + 4 is five tiles.
    ZVUUComputeWallPieces(GE3DPoint(mX, mY, 0), GE3DPoint(mX + 4, mY, 0), ZVUUGetMapWallTerrain(), true, true, plan);
    ASSERT_EQ(plan.size(), pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        const ZVComplexUnit* u = pieces[i];
        EXPECT_EQ(u->GetOwner(), mScene->GetPlayer(0));
        EXPECT_EQ(u->mHitPoints, u->GetMaxHitPoints()) << i;
        EXPECT_EQ(u->mConstructionComplete, 1);
        EXPECT_EQ(u->mAnimation, plan[i].mKind) << i;
        EXPECT_EQ(u->mWordBG, plan[i].mJoins) << i;
        EXPECT_FLOAT_EQ(u->mLocation.GetX(), plan[i].mX);
        EXPECT_FLOAT_EQ(u->mOrientation.GetYaw(), plan[i].mHeading);
    }
    EXPECT_NE(pieces.front()->mWordBG, 0u) << "the end piece joins the next one";
}

TEST_F(PlaceWall, SitesStartAtOneHitPointAndUnpaidOrBlockedPiecesAreLeftOut)
{
    ZVGetWallPlacementServices().mSiteCreated = [](RTSPlayer*, ZVComplexUnit&) { ++gSites; };
    const auto sites = Lay(GE3DPoint(mX, mY, 0), GE3DPoint(mX, mY + 3, 0), true);
    ASSERT_EQ(sites.size(), 4u);
    for (const ZVComplexUnit* u : sites) {
        EXPECT_EQ(u->mHitPoints, 1);
        EXPECT_EQ(u->mConstructionComplete, 0);
    }
    // The hook ran once for each site.
    EXPECT_EQ(gSites, 4);

    ZVGetWallPlacementServices().mCanPay = [](RTSPlayer*, const ZVUnitClass&) { return false; };
    EXPECT_TRUE(Lay(GE3DPoint(mX + 5, mY, 0), GE3DPoint(mX + 5, mY + 3, 0), false, true).empty());
    // The same tiles are used again with only the pay flag changed, so the refused price alone
    // explains the empty result above.
    EXPECT_EQ(Lay(GE3DPoint(mX + 5, mY, 0), GE3DPoint(mX + 5, mY + 3, 0), false, false).size(), 4u)
        << "without the pay flag the cost is not asked";

    gBlockedX = int32_t(mX) + 8;
    // Blocks the even rows of one column. Any four rows in a run hold two even ones, so with rows
    // 20 to 23 only 21 and 23 get a piece, wherever the map's origin lies.
    ZVGetWallPlacementServices().mCanPlaceOnTile = [](RTSPlayer*, const ZVUnitClass&, int32_t x, int32_t y,
                                                      uint32_t) { return !(x == gBlockedX && (y & 1) == 0); };
    const auto gaps = Lay(GE3DPoint(mX + 8, mY, 0), GE3DPoint(mX + 8, mY + 3, 0), false);
    EXPECT_EQ(gaps.size(), 2u) << "the blocked tiles get no piece";
}

// The price of a piece is asked only once its tile has passed: a blocked
// tile costs nothing.
TEST_F(PlaceWall, OnlyPiecesThatMayStandArePaidFor)
{
    ZVGetWallPlacementServices().mCanPay = [](RTSPlayer*, const ZVUnitClass&) {
        ++gPayments;
        return true;
    };
    gBlockedX = int32_t(mX) + 3;
    ZVGetWallPlacementServices().mCanPlaceOnTile = [](RTSPlayer*, const ZVUnitClass&, int32_t x, int32_t y,
                                                      uint32_t) { return !(x == gBlockedX && (y & 1) == 0); };
    const auto pieces = Lay(GE3DPoint(mX + 3, mY, 0), GE3DPoint(mX + 3, mY + 3, 0), false, true);
    EXPECT_EQ(pieces.size(), 2u);
    // Four pieces are planned and two tiles are blocked. Asking the price before testing the tile
    // would count 4 here.
    EXPECT_EQ(gPayments, 2) << "one payment per piece that stands";
}

TEST_F(PlaceWall, AWallAcrossAnotherMergesItsJoinsIntoThePieceThere)
{
    const auto first = Lay(GE3DPoint(mX, mY, 0), GE3DPoint(mX + 4, mY, 0), false);
    ASSERT_EQ(first.size(), 5u);
    // The first wall runs along x, so its third piece stands at (mX + 2, mY), where the second
    // wall crosses it.
    ZVComplexUnit* middle = first[2];
    const uint32_t joins = middle->mWordBG;
    // The piece's own tile no longer passes the building test.
    ZVGetWallPlacementServices().mCanPlaceOnTile = [](RTSPlayer*, const ZVUnitClass&, int32_t x, int32_t y,
                                                      uint32_t) { return !(x == gBlockedX && y == gSites); };
    gBlockedX = middle->GetTileX();
    // gSites holds the blocked row here, not a count of sites. The lambda reads both variables
    // when it is called, so setting them after installing it is enough, as long as it happens
    // before the second wall is laid.
    gSites = middle->GetTileY();
    const auto second = Lay(GE3DPoint(mX + 2, mY - 2, 0), GE3DPoint(mX + 2, mY + 2, 0), false);
    EXPECT_EQ(second.size(), 4u) << "no second unit on the crossing";
    EXPECT_NE(middle->mWordBG, joins);
    // Masking with the old value shows that no old bit was lost: if 5 became 15, 15 & 5 is still
    // 5, while 10 & 5 would be 0.
    EXPECT_EQ(middle->mWordBG & joins, joins) << "the old joins stay";
    EXPECT_EQ(middle->mAnimation, 0);
}

// Builders given a new wall: who drops what it does to start on it (no work
// target, an unfinished building, gathering) and who finishes first; each
// builder's list holds its share, its first piece first.
TEST_F(PlaceWall, TheBuildersShareTheNewPiecesAndOnlyTheFreeOnesStartAtOnce)
{
    const auto done = Lay(GE3DPoint(mX, mY + 4, 0), GE3DPoint(mX + 1, mY + 4, 0), false);
    // Equal end points give a wall of one piece.
    const auto site = Lay(GE3DPoint(mX, mY + 6, 0), GE3DPoint(mX, mY + 6, 0), true);
    ASSERT_EQ(done.size(), 2u);
    ASSERT_EQ(site.size(), 1u);
    ZVComplexUnit* builder = mScene->AddUnit(0, 0, mX, mY - 3, 0.0f);
    ASSERT_NE(builder, nullptr);
    struct Case {
        const char* what;
        ZVComplexUnit* target;
        bool restart;
    } cases[] = {
        {"no work target", nullptr, true},
        {"on an unfinished building", site[0], true},
        {"on a finished building", done[0], false},
    };
    for (const Case& c : cases) {
        builder->mWorkTarget.Set(c.target);
        EXPECT_EQ(ZVUUShouldRestartWallBuilder(*builder), c.restart) << c.what;
    }
    // Clears the last case's target, so the builder does not keep pointing at a piece that
    // TearDown releases.
    builder->mWorkTarget.Set(nullptr);

    // Three busy builders (each on a finished piece) and seven new pieces:
    // their lists follow the shares, none restarts.
    std::vector<ZVComplexUnit*> builders;
    for (int i = 0; i < 3; ++i) {
        builders.push_back(mScene->AddUnit(0, 0, mX + float(i), mY - 2, 0.0f));
        // done[1] is complete, and the table above shows that a builder on a finished building is
        // not restarted, so this target must survive the distribution.
        builders.back()->mWorkTarget.Set(done[1]);
    }
    const auto wall = Lay(GE3DPoint(mX, mY, 0), GE3DPoint(mX + 6, mY, 0), true);
    ASSERT_EQ(wall.size(), 7u);
    ZVUUDistributeWallBuilders(builders, wall);
    // Each share is a list of indices into wall. Seven pieces do not divide evenly by three, so
    // the shares cannot all be the same size.
    const auto shares = ZVUUShareWallPieces(3, 7);
    for (size_t i = 0; i < builders.size(); ++i) {
        std::vector<ZVComplexUnit*> expected;
        for (uint32_t index : shares[i]) expected.push_back(wall[index]);
        // Copied into a vector so that the comparison covers order as well as content.
        const std::vector<ZVComplexUnit*> listed(builders[i]->mBuilderQueue.begin(), builders[i]->mBuilderQueue.end());
        EXPECT_EQ(listed, expected) << "builder " << i;
        EXPECT_EQ(builders[i]->mWorkTarget.Get(), done[1]) << "still at its work";
        // Emptying the queue here also prepares the check after the loop, which expects the queues
        // to stay empty when there are no pieces to hand out.
        builders[i]->ReleaseBuilderQueue();
        builders[i]->mWorkTarget.Set(nullptr);
    }
    ZVUUDistributeWallBuilders({}, wall);
    ZVUUDistributeWallBuilders(builders, {});
    for (ZVComplexUnit* b : builders) EXPECT_TRUE(b->mBuilderQueue.empty()) << "nothing to share";
}
