// The land and helicopter transports' own rules: whom a cart takes aboard
// and where it may put them down over an analysed map (two banks of a
// channel), and the helicopter transport's unloading ground, flight height,
// states, first lift, flight preparation and heard pitch.
#include <gtest/gtest.h>

#include <string>

#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

using Tile = std::pair<int32_t, int32_t>;

// Scene tile (x, y) is map tile (x + 16, y + 16), where the fixture's map
// has every tile.
constexpr int32_t kShift = 16;
Tile P(int32_t x, int32_t y) { return {x + kShift, y + kShift}; }

class TransportKinds : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        gAIContinentManager.Clear();
        mCart = MakeClass(970, 16);
        mHeli = MakeClass(971, 17);
        for (ZVUnitClass* c : {mCart, mHeli}) {
            c->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
            c->mCategoryFlags.Set(8);
        }
        // A walker that may not cross terrain 9 and one that may.
        mWalker = MakeClass(972, 5);
        mStrider = MakeClass(973, 5);
        for (ZVUnitClass* c : {mWalker, mStrider}) {
            c->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
            c->mCategoryFlags.Set(11);
            c->mMaxAngularVelocity = 1.0f;
        }
        Stats(mWalker).mMovementMask = 0xFFFFFFFFu & ~(1u << 9);
        Stats(mStrider).mMovementMask = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) u->StopAllGoals();
        gAIContinentManager.Clear();
        EconomyFixture::TearDown();
    }
    // A channel of water over every row, scene x 10..16, between two banks.
    void Analyse()
    {
        for (int32_t x = 10 + kShift; x <= 16 + kShift; ++x)
            for (int32_t y = 0; y < 64; ++y) {
                mField.Water(x, y);
                if (RTSTile* t = mMap->GetTileAt((unsigned long)x, (unsigned long)y))
                    t->SetTerrainKind(1, x, y, mMap.get());
            }
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
    }
    ZVComplexUnit* At(ZVUnitClass* c, Tile t, float z = 0.0f)
    {
        return Make(c, float(t.first) - kOrigin, float(t.second) - kOrigin, 1, z);
    }
    static const ZVUCTransport& Transport(const ZVUnitClass* c) { return dynamic_cast<const ZVUCTransport&>(*c); }

    pathtest::Field mField{64};
    ZVUnitClass* mCart = nullptr;
    ZVUnitClass* mHeli = nullptr;
    ZVUnitClass* mWalker = nullptr;
    ZVUnitClass* mStrider = nullptr;
};

// A cart on the west bank takes a walker only from its own bank; one that
// may cross terrain 9 also from a region that bank reaches (the channel),
// but never from the far bank.
TEST_F(TransportKinds, ALandTransportCarriesOnlyWhoCanReachIt)
{
    Analyse();
    ZVComplexUnit* cart = At(mCart, P(5, 20));
    struct Case {
        const char* what;
        bool strider;
        Tile at;
        bool carried;
    } cases[] = {
        {"a walker on the cart's bank", false, P(7, 20), true},
        {"a walker on the far bank", false, P(19, 20), false},
        {"a walker in the channel", false, P(12, 22), false},
        {"a strider in the channel beside the bank", true, P(12, 24), true},
        {"a strider on the far bank", true, P(19, 24), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* unit = At(c.strider ? mStrider : mWalker, c.at);
        EXPECT_EQ(Transport(mCart).CanCarry(*cart, *unit), c.carried);
    }
    // Off the map nothing is carried; on the same bank the cargo bits
    // still decide.
    ZVComplexUnit* rider = At(mWalker, P(6, 21));
    ZVComplexUnit* parked = At(mCart, P(4, 21));
    mCart->RemoveFromTile(*parked);
    parked->SetTilePosition(krtsNoTile, krtsNoTile);
    EXPECT_FALSE(Transport(mCart).CanCarry(*parked, *rider));
    mWalker->mCategoryFlags.Clear(11);
    EXPECT_FALSE(Transport(mCart).CanCarry(*cart, *rider));
}

TEST_F(TransportKinds, ALandTransportUnloadsOnlyInItsOwnRegion)
{
    Analyse();
    ZVComplexUnit* cart = At(mCart, P(5, 20));
    const Tile nine = P(3, 25);
    mMap->GetTileAt((unsigned long)nine.first, (unsigned long)nine.second)
        ->SetTerrainKind(9, nine.first, nine.second, mMap.get());
    struct Case {
        const char* what;
        Tile tile;
        bool allowed;
    } cases[] = {
        {"its own bank", P(8, 22), true},
        {"the channel", P(12, 20), false},
        {"the far bank", P(19, 20), false},
        {"terrain 9 on its own bank", nine, false},
        {"off the map", {-3, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Transport(mCart).CanUnloadAtTile(*cart, c.tile.first, c.tile.second), c.allowed);
    }
}

// A cart's step fades a camouflaged cart, built or still being built; its
// idle passengers heal aboard while it stands idle.
TEST_F(TransportKinds, ALandTransportsStepHidesItAndHealsItsPassengers)
{
    Stats(mCart).mHealingPoints = 5;
    Stats(mWalker).mHealingPoints = 5;
    for (const uint8_t built : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(built != 0 ? "built" : "being built");
        ZVComplexUnit* cart = Make(mCart, 0, float(built) * 2.0f, 1);
        cart->mConstructionComplete = built;
        cart->mCamouflageCapability = 4;
        mCart->Update(*cart, 250);
        EXPECT_EQ(cart->mCamouflaged, 1);
        EXPECT_NEAR(cart->mOpacity, 0.8f, 1e-6f);
    }
    ZVComplexUnit* cart = Make(mCart, 0, 6, 1);
    ZVComplexUnit* rider = Make(mWalker, 1, 6, 1);
    mWalker->RemoveFromTile(*rider);
    ASSERT_EQ(cart->LoadUnit(rider, true, false), 0);
    rider->mHitPoints = 50;
    ZVUnitClass::GoToState(*cart, 5000);
    ZVUnitClass::GoToState(*rider, 5000);
    for (int i = 0; i < 40; ++i) mCart->Update(*cart, 250);
    EXPECT_GT(rider->mHitPoints, 50);
    cart->RemoveCargo(rider);
}

TEST_F(TransportKinds, AHelicopterTransportLandsOnlyOnDryGround)
{
    ZVComplexUnit* heli = Make(mHeli, 0, 0, 1, 3.0f);
    int32_t edge = 20;
    while (mMap->GetTileAt((unsigned long)(edge + 1), 20) != nullptr) ++edge;
    struct Case {
        const char* what;
        uint32_t terrain;
        int32_t x, y;
        bool allowed;
    } cases[] = {
        {"grass", 0, 22, 20, true},   {"shallows", 10, 23, 20, true}, {"water", 1, 24, 20, false},
        {"terrain 9", 9, 25, 20, false}, {"the map's edge", 0, edge, 20, false}, {"off the map", 0, -1, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (RTSTile* t = c.x >= 0 ? mMap->GetTileAt((unsigned long)c.x, (unsigned long)c.y) : nullptr)
            t->SetTerrainKind(c.terrain, c.x, c.y, mMap.get());
        EXPECT_EQ(Transport(mHeli).CanUnloadAtTile(*heli, c.x, c.y), c.allowed);
    }
}

// The ground and what stands on the way raise the flight; it never goes
// above 12, and unlike a helicopter's it is not raised to the cruise height.
TEST_F(TransportKinds, AHelicopterTransportFliesAboveTheGroundAndBelowTwelve)
{
    ZVUnitClass* gunship = MakeClass(974, 7);
    // The highest corner of the tile under the point.
    mHeli->mCruiseHeight = 0.0f;
    const float ground = mHeli->GetTravelHeight(nullptr, 22.0f, 21.0f, 0.0f, false);
    ASSERT_LT(ground, 2.0f);
    struct Case {
        ZVUnitClass* c;
        float cruise, pointHeight, expected;
    } cases[] = {
        {mHeli, 2.0f, 0.0f, ground + 2.0f}, {mHeli, 2.0f, 5.0f, 5.0f},     {mHeli, 2.0f, 40.0f, 12.0f},
        {mHeli, 15.0f, 0.0f, 12.0f},        {gunship, 15.0f, 0.0f, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.c->GetKindName()) + " cruise " + std::to_string(c.cruise) + " point " +
                     std::to_string(c.pointHeight));
        c.c->mCruiseHeight = c.cruise;
        EXPECT_FLOAT_EQ(c.c->GetTravelHeight(nullptr, 22.0f, 21.0f, c.pointHeight, true), c.expected);
    }
    mHeli->mCruiseHeight = 0.5f;
    ZVUnitClass* tower = MakeClass(975, 2);
    tower->mOuterRadius = 2.0f;
    ZVComplexUnit* flyer = Make(mHeli, 0, 0, 1);
    Make(tower, 2, 0, 2);
    EXPECT_LT(mHeli->GetTravelHeight(flyer, 24.0f, 20.0f, 0.0f, false), 4.2f);
    EXPECT_FLOAT_EQ(mHeli->GetTravelHeight(flyer, 24.0f, 20.0f, 0.0f, true), 4.2f) << "over the tower";
}

TEST_F(TransportKinds, ANewHelicopterTransportStartsAtItsTravelHeightWithItsResource)
{
    mHeli->mCruiseHeight = 0.0f;
    const float ground = mHeli->GetTravelHeight(nullptr, kOrigin, kOrigin, 0.0f, false);
    mHeli->mCruiseHeight = 3.0f;
    mHeli->mResourceType = 4;
    mHeli->mResourceAmount = 250;
    ZVComplexUnit* u = Make(mHeli, 0, 0, 1);
    mHeli->InitializeNewUnit(*u);
    EXPECT_FLOAT_EQ(u->mLocation.GetZ(), ground + 3.0f);
    EXPECT_FLOAT_EQ(u->mCruiseAltitude, u->mLocation.GetZ());
    EXPECT_EQ(u->mResourceType, 4);
    EXPECT_EQ(u->mResourceAmount, 250);
    EXPECT_EQ(u->GetStateCode(), 5000);
    EXPECT_EQ(u->mAnimation, 13) << "idle, it hovers";
}

TEST_F(TransportKinds, HelicopterTransportStates)
{
    struct Case {
        int32_t state, action, animation;
        bool waypointsKept;
    } cases[] = {
        {10006, 4, 13, true}, // no stop entry of the base
        {6000, 2, 4, false},  // it falls
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ZVComplexUnit* u = Make(mHeli, 0, 0, 1, 3.0f);
        u->AddWaypoint(GE3DPoint(25.0f, 20.0f, 3.0f), true);
        u->mAnimation = 0;
        u->mCurrentPhysicsAction = 0;
        ZVUnitClass::GoToState(*u, c.state);
        EXPECT_EQ(u->mCurrentPhysicsAction, c.action);
        EXPECT_EQ(u->mAnimation, c.animation);
        EXPECT_EQ(u->mWaypoints.empty(), !c.waypointsKept);
    }
    // The helicopters' conditions: moving once there are waypoints.
    ZVRegisterFlyingKindConditions();
    const ZVConditionFinder find = ZVGetKindConditionFinder(17);
    ASSERT_TRUE(find != nullptr);
    ZVComplexUnit* u = Make(mHeli, 1, 1, 1, 3.0f);
    EXPECT_FALSE(find(8000)(u, nullptr));
    u->AddWaypoint(GE3DPoint(25.0f, 20.0f, 3.0f), true);
    EXPECT_TRUE(find(8000)(u, nullptr));
}

// To load it comes down to just above its passengers; to unload near or
// above the point it comes down there too, from farther it crosses at the
// cruise height and then descends; any other flight keeps the cruise
// height. Over raised ground the landing is 0.4 above the goal's point.
TEST_F(TransportKinds, AHelicopterTransportPreparesItsFlightByItsGoal)
{
    mHeli->mCruiseHeight = 5.0f;
    ZVPhysicsModel model;
    ZVPhysicsModel* const before = mHeli->mMovementModel;
    mHeli->mMovementModel = &model;
    Stats(mHeli).mMaxVelocity = 1.0f; // a step of 2 along the line
    struct Case {
        const char* what;
        uint8_t goal;
        float x, ground, lastZ, beforeLastZ; // beforeLastZ < 0: not checked
    } cases[] = {
        {"load", kzvGoalLoadTransport, 25.0f, 0.0f, 0.4f, -1.0f},
        {"load on raised ground", kzvGoalLoadTransport, 25.0f, 1.0f, 1.4f, -1.0f},
        {"unload nearby", kzvGoalUnloadTransport, 23.0f, 0.0f, 0.4f, -1.0f},
        {"unload far away", kzvGoalUnloadTransport, 30.0f, 0.0f, 0.4f, 5.0f},
        {"move", kzvGoalLocation, 30.0f, 0.0f, 5.0f, -1.0f},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float y = 14.0f + float(i++);
        RTSTile* target = mMap->GetTileAt((unsigned long)c.x, (unsigned long)y);
        ASSERT_NE(target, nullptr);
        target->SetElevation(c.ground);
        ZVComplexUnit* u = Make(mHeli, 0, y - kOrigin, 1, 3.0f);
        auto* goal = new TestGoal(c.goal);
        goal->mPoint = GE3DPoint(c.x, y, c.ground);
        u->AssignGoal(goal, false, 0);
        ZVUnitClass::GoToState(*u, 8000);
        EXPECT_EQ(u->mCurrentPhysicsAction, 6);
        EXPECT_EQ(u->mAnimation, 13);
        ASSERT_FALSE(u->mWaypoints.empty());
        EXPECT_FLOAT_EQ(u->mWaypoints.back().mPoint.GetX(), c.x);
        EXPECT_FLOAT_EQ(u->mWaypoints.back().mPoint.GetZ(), c.lastZ);
        if (c.beforeLastZ >= 0.0f) {
            ASSERT_GE(u->mWaypoints.size(), 2u);
            EXPECT_FLOAT_EQ(u->mWaypoints[u->mWaypoints.size() - 2].mPoint.GetZ(), c.beforeLastZ);
        }
        target->SetElevation(0.0f);
    }
    mHeli->mMovementModel = before;
}

// Heard while it flies, the pitch follows the Doppler factor; standing or
// unheard it stays 1.
TEST_F(TransportKinds, AFlyingHelicopterTransportIsHeardWithItsDopplerPitch)
{
    ZVLocalSoundView& view = ZVGetLocalSoundView();
    const GE3DPoint listenerBefore = view.mListener;
    ZVComplexUnit* u = Make(mHeli, 0, 0, 1, 3.0f);
    view.mListener = GE3DPoint(u->mLocation.GetX(), u->mLocation.GetY() + 10.0f, 3.0f);
    struct Case {
        const char* what;
        float speed, baseVolume, pitch;
    } cases[] = {
        {"flying towards the listener", 4.0f, 1.0f, ZVUUDopplerFactor(4.0f, 1.0f)},
        {"standing", 0.0f, 1.0f, 1.0f},
        {"unheard", 4.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u->SetVelocity(c.speed);
        float volume = -1.0f, pan = -1.0f, pitch = -1.0f;
        mHeli->GetViewPlacementClamped(*u, c.baseVolume, volume, pan, pitch);
        EXPECT_FLOAT_EQ(volume, c.baseVolume);
        EXPECT_FLOAT_EQ(pitch, c.pitch);
    }
    EXPECT_GT(ZVUUDopplerFactor(4.0f, 1.0f), 1.0f);
    view.mListener = listenerBefore;
}

} // namespace
