// The transport classes' answers to the load and unload goals: the nearest
// unit, which units may board, where unloading is allowed, putting the cargo
// down, the loaded-state effect and a new transport's resource.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

// One call of the mAddLocatedEvent service as recorded for the tests. The player is dropped, so
// the number, kind, text and place of events can be checked, but not whom they were for.
struct LocatedEvent {
    int32_t type, text, x, y;
};
// The recording lambda captures nothing, so the list must live outside the fixture. It outlasts a
// test, which is why SetUp empties it.
std::vector<LocatedEvent> gLocated;

// Units read their class when asked, so the tests change class flags, stats and speeds even after
// the units are made.
class TransportClass : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        gLocated.clear();
        ZVGetTransportServices().mAddLocatedEvent = [](RTSPlayer*, int32_t type, int32_t text, int32_t x, int32_t y) {
            gLocated.push_back({type, text, x, y});
        };
        mShip = MakeClass(950, 18);
        mShip->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        mShip->mCategoryFlags.Set(8);
        mShip->mCategoryFlags.Set(9);
        mSoldier = MakeClass(951, 5);
        mSoldier->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        mSoldier->mCategoryFlags.Set(11);
        // Without a turning speed the boarding filter rejects a unit as unable to move, as it does
        // with the statue further down.
        mSoldier->mMaxAngularVelocity = 1.0f;
    }
    void TearDown() override
    {
        // The cargo is let go before the base TearDown runs. RemoveCargo has to shorten mCargo on
        // each pass, or the loop would not end.
        for (ZVComplexUnit* u : mUnits)
            while (!u->mCargo.empty()) u->RemoveCargo(u->mCargo.back());
        // A fresh service table also drops the mFindUnloadSpot that one of the tests installs, so
        // it cannot reach the next test.
        ZVGetTransportServices() = ZVTransportServices();
        EconomyFixture::TearDown();
    }
    // Boarding takes the unit off its tile first, as the load goals do.
    static long Board(ZVComplexUnit* holder, ZVComplexUnit* unit)
    {
        unit->GetClass()->RemoveFromTile(*unit);
        // The result is 0 once the unit is aboard; the tests assert that before they count on the
        // cargo.
        return holder->LoadUnit(unit, true, false);
    }
    // A cast to a reference throws std::bad_cast when the class was made with a kind that is no
    // transport.
    const ZVUCTransport& Transport(const ZVUnitClass* c) { return dynamic_cast<const ZVUCTransport&>(*c); }

    ZVUnitClass* mShip = nullptr;
    ZVUnitClass* mSoldier = nullptr;
};

TEST_F(TransportClass, NearestUnitTakesTheFirstOfEqualDistances)
{
    // Offsets (3, 0) and (0, 3) tie at squared distance 9, while (5, 5) gives 50. The result is
    // the index in the list: 1 is a in {c, a, b} and b in {c, b, a}, so a later equal distance
    // does not replace the earlier one.
    ZVComplexUnit* a = Make(mSoldier, 3, 0, 1);
    ZVComplexUnit* b = Make(mSoldier, 0, 3, 1);
    ZVComplexUnit* c = Make(mSoldier, 5, 5, 1);
    std::pair<int32_t, int32_t> out{-1, -1};
    EXPECT_EQ(Transport(mShip).FindNearestUnit({c, a, b}, 20, 20, out), 1u);
    EXPECT_EQ(out, std::make_pair(a->GetTileX(), a->GetTileY()));
    EXPECT_EQ(Transport(mShip).FindNearestUnit({c, b, a}, 20, 20, out), 1u);
    out = {-7, -7};
    EXPECT_EQ(Transport(mShip).FindNearestUnit({}, 20, 20, out), 0u);
    EXPECT_EQ(out, std::make_pair(-7, -7)) << "an empty list leaves the tile alone";
}

TEST_F(TransportClass, CargoBitsDecideWhatIsCarried)
{
    // Each carrier bit goes with one cargo bit: 8 with 11, 9 with 12, 10 with 13, 15 with 14, 19
    // with 20. Class flag 42 on the transport shuts out 12 and 14 but not 11 and 13. The last two
    // rows mix bits of different pairs.
    struct Case {
        uint32_t carrier, cargo;
        bool flag42, carried;
    } cases[] = {
        {8, 11, false, true},  {8, 11, true, true},   {9, 12, false, true}, {9, 12, true, false},
        {10, 13, true, true},  {15, 14, false, true}, {15, 14, true, false}, {19, 20, false, true},
        {8, 12, false, false}, {19, 11, false, false},
    };
    ZVUnitClass* t = MakeClass(952, 16);
    ZVUnitClass* p = MakeClass(953, 5);
    ZVComplexUnit* transport = Make(t, 0, 0, 1);
    ZVComplexUnit* passenger = Make(p, 1, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.carrier) + "/" + std::to_string(c.cargo) + (c.flag42 ? " flag 42" : ""));
        t->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        p->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        // The cases share both classes, so old bits must go. A 9 left on the carrier would turn
        // the row 8/12 into the valid pair 9/12.
        for (uint32_t b = 0; b < kzvCategoryFlagCount; ++b) {
            t->mCategoryFlags.Clear(b);
            p->mCategoryFlags.Clear(b);
        }
        t->mCategoryFlags.Set(c.carrier);
        p->mCategoryFlags.Set(c.cargo);
        if (c.flag42)
            t->mClassFlags.Set(42);
        else
            t->mClassFlags.Clear(42);
        EXPECT_EQ(Transport(t).CanCarry(*transport, *passenger), c.carried);
    }
}

TEST_F(TransportClass, BoardingFilterRejectsWhoMayNotBoard)
{
    ZVComplexUnit* ship = Make(mShip, 0, 0, 1);
    ZVComplexUnit* good = Make(mSoldier, 1, 0, 1);
    ZVComplexUnit* wet = Make(mSoldier, 2, 0, 1);
    const_cast<RTSTile*>(wet->GetTile())->SetTerrainKind(1, wet->GetTileX(), wet->GetTileY(), mMap.get());
    ZVComplexUnit* aboard = Make(mSoldier, 3, 0, 1);
    ZVComplexUnit* other = Make(mSoldier, 4, 0, 1);
    ASSERT_EQ(Board(other, aboard), 0);
    ZVUnitClass* statue = MakeClass(954, 5);
    statue->mCategoryFlags = mSoldier->mCategoryFlags; // carried, but cannot move
    ZVComplexUnit* still = Make(statue, 5, 0, 1);
    std::vector<ZVComplexUnit*> units{good, wet, ship, aboard, still};
    std::vector<ZVComplexUnit*> rejected;
    // The filter edits the list in place and adds the refused units to rejected in list order.
    // Here wet stands on terrain 1, aboard already has a holder and still cannot move.
    Transport(mShip).FilterLoadableUnits(units, *ship, rejected);
    EXPECT_EQ(units, std::vector<ZVComplexUnit*>{good});
    EXPECT_EQ(rejected, (std::vector<ZVComplexUnit*>{wet, aboard, still})) << "the transport itself is not listed";

    // A boarding ability (kind 12) admits only its unit set.
    SetAbility(*mShip, 12, 0.0f, 0.0f, 40);
    units = {good};
    rejected.clear();
    Transport(mShip).FilterLoadableUnits(units, *ship, rejected);
    EXPECT_TRUE(units.empty());
    // Set on the class, the bit also counts for the soldier made earlier. The list rejected is not
    // emptied before the next call, so only units is checked after it.
    mSoldier->mUnitSetBits.Set(40);
    units = {good};
    Transport(mShip).FilterLoadableUnits(units, *ship, rejected);
    EXPECT_EQ(units.size(), 1u);
}

TEST_F(TransportClass, UnloadingNeedsAnInnerTileOfAllowedTerrain)
{
    ZVComplexUnit* ship = Make(mShip, 0, 0, 1);
    const ZVUCTransport& t = Transport(mShip);
    EXPECT_TRUE(t.CanUnloadAtTile(*ship, 22, 20));
    EXPECT_FALSE(t.CanUnloadAtTile(*ship, -1, 20));
    EXPECT_FALSE(t.CanUnloadAtTile(*ship, 22, 400));
    // The last tile of a row that exists is an edge tile.
    int32_t x = 20;
    while (mMap->GetTileAt((unsigned long)(x + 1), 20) != nullptr) ++x;
    // This tile exists, so it is refused for lying on the edge and not for being missing, as x =
    // -1 is.
    EXPECT_FALSE(t.CanUnloadAtTile(*ship, x, 20)) << "the map's edge at " << x;
    // The same tile was allowed above, so the terrain alone makes the difference.
    mMap->GetTileAt(22, 20)->SetTerrainKind(9, 22, 20, mMap.get());
    EXPECT_FALSE(t.CanUnloadAtTile(*ship, 22, 20));
}

TEST_F(TransportClass, LoadedEffectComesWithTheFirstAndGoesWithTheLast)
{
    ZVComplexUnit* ship = Make(mShip, 0, 0, 1);
    ZVComplexUnit* a = Make(mSoldier, 1, 0, 1);
    ZVComplexUnit* b = Make(mSoldier, 2, 0, 1);
    // Counts over the whole log, which is not emptied in between: a total still at 1 after the
    // second boarding means that nothing new was shown.
    const auto shown = [&] {
        size_t n = 0;
        for (const auto& e : gCombatLog.mEvents) n += e.first == ship && e.second == 97 ? 1 : 0;
        return n;
    };
    ASSERT_EQ(Board(ship, a), 0);
    EXPECT_EQ(shown(), 1u);
    EXPECT_TRUE(ship->HasEffect(97));
    ASSERT_EQ(Board(ship, b), 0);
    EXPECT_EQ(shown(), 1u) << "only the first passenger shows it";
    GETransformation where;
    where.SetPosition(ship->mLocation.GetX() + 1.0f, ship->mLocation.GetY(), 0.0f);
    // Index 1 is b, the second aboard. The passengers leave by two different calls,
    // UnloadCargoUnit and RemoveCargo, and the effect must follow the remaining count through
    // both.
    ship->UnloadCargoUnit(1, where, ship->mOrientation);
    EXPECT_TRUE(ship->HasEffect(97)) << "one passenger still aboard";
    ship->RemoveCargo(a);
    EXPECT_FALSE(ship->HasEffect(97));
}

TEST_F(TransportClass, UnloadAllTellsTheOwnerWhenSomeStayAboard)
{
    ZVComplexUnit* ship = Make(mShip, 0, 0, 1);
    ZVUnitClass* fortressClass = MakeClass(955, 29);
    ZVComplexUnit* fortress = Make(fortressClass, 6, 0, 1);
    for (ZVComplexUnit* holder : {ship, fortress})
        for (int i = 0; i < 3; ++i) ASSERT_EQ(Board(holder, Make(mSoldier, 1, float(i), 1)), 0);
    // Room for two: the third stays aboard.
    static int sRoom;
    // The lambda captures nothing, so the room is a static. It is assigned here because a static's
    // initializer would not run again if the test were repeated in the same process.
    sRoom = 2;
    ZVGetTransportServices().mFindUnloadSpot = [](ZVComplexUnit& t, ZVComplexUnit&, int32_t x, int32_t y,
                                                  GETransformation& out) {
        if (sRoom == 0) return false;
        --sRoom;
        // Copying the transport's whole transformation gives the spot its orientation; after that
        // only the position is replaced.
        out = t.mLocation;
        out.SetPosition(float(x), float(y), 0.0f);
        return true;
    };
    // UnloadAll returns how many are still aboard: three passengers and room for two leave 1,
    // which also sends the owner one event.
    EXPECT_EQ(Transport(mShip).UnloadAll(*ship, 25, 20), 1u);
    ASSERT_EQ(gLocated.size(), 1u);
    EXPECT_EQ(gLocated[0].type, 2);
    EXPECT_EQ(gLocated[0].text, 31800);
    EXPECT_EQ(gLocated[0].x, ship->GetTileX());
    sRoom = 5;
    EXPECT_EQ(Transport(fortressClass).UnloadAll(*fortress, 25, 20), 0u);
    EXPECT_EQ(gLocated.size(), 1u) << "nothing left, nothing told";
    sRoom = 0;
    ASSERT_EQ(Board(fortress, Make(mSoldier, 2, 2, 1)), 0);
    EXPECT_EQ(Transport(fortressClass).UnloadAll(*fortress, 25, 20), 1u);
    // The text depends on the kind of transport: 31800 for the ship, 31801 for the fortress.
    EXPECT_EQ(gLocated.back().text, 31801);
}

TEST_F(TransportClass, ANewTransportTakesItsClassResource)
{
    mShip->mResourceType = 4;
    mShip->mResourceAmount = 300;
    ZVComplexUnit* a = Make(mShip, 0, 0, 1);
    mShip->InitializeNewUnit(*a);
    EXPECT_EQ(a->mResourceAmount, 300);
    EXPECT_EQ(a->mHitPoints, a->GetMaxHitPoints());
    mShip->mResourceType = 0;
    ZVComplexUnit* b = Make(mShip, 1, 0, 1);
    // The class still holds 300, so an amount that stays 0 shows that the resource type decides
    // whether it is copied.
    b->mResourceAmount = 0;
    mShip->InitializeNewUnit(*b);
    EXPECT_EQ(b->mResourceAmount, 0) << "no resource type, no amount";
}

} // namespace

namespace {

TEST_F(TransportClass, ANavalTransportCarriesFourUnitsBetweenTwoIslands)
{
    ZVComplexUnit* ship = Make(mShip, 0, 0, 1);
    std::vector<ZVComplexUnit*> party;
    for (int i = 0; i < 4; ++i) party.push_back(Make(mSoldier, -2.0f, float(i), 1));
    // The filter edits the list it gets, so party keeps all four for the checks after landing.
    std::vector<ZVComplexUnit*> boarding = party, rejected;
    Transport(mShip).FilterLoadableUnits(boarding, *ship, rejected);
    ASSERT_EQ(boarding.size(), 4u);
    EXPECT_TRUE(rejected.empty());
    for (ZVComplexUnit* u : boarding) ASSERT_EQ(Board(ship, u), 0);
    EXPECT_EQ(ship->mCargo.size(), 4u);
    for (ZVComplexUnit* u : party) EXPECT_EQ(u->GetTile(), nullptr) << "aboard, off the map";
    // Across the water to the other island.
    GE3DPoint far(ship->mLocation.GetX() + 8.0f, ship->mLocation.GetY(), 0.0f);
    ship->SetPosition(far, true);
    // Taken after SetPosition; read earlier, it would be a tile beside the old berth.
    const std::pair<int32_t, int32_t> shore{ship->GetTileX() + 1, ship->GetTileY()};
    ASSERT_TRUE(Transport(mShip).CanUnloadAtTile(*ship, shore.first, shore.second));
    EXPECT_EQ(Transport(mShip).UnloadAll(*ship, shore.first, shore.second), 0u);
    EXPECT_TRUE(ship->mCargo.empty());
    EXPECT_FALSE(ship->HasEffect(97));
    for (ZVComplexUnit* u : party) {
        EXPECT_EQ(u->mHolder.Get(), nullptr);
        EXPECT_EQ(u->GetTileX(), shore.first);
        EXPECT_EQ(u->GetTileY(), shore.second);
    }
    EXPECT_TRUE(gLocated.empty());
}

} // namespace

namespace {

TEST_F(TransportClass, BoardingPositionsBesideTowersAndNearMovingTransports)
{
    ZVUnitClass* towerClass = MakeClass(956, 30);
    towerClass->mTileSize = 1;
    ZVComplexUnit* tower = Make(towerClass, 0, 0, 1);
    ZVComplexUnit* walker = Make(mSoldier, -4, 0, 1);
    Stats(mSoldier).mMovementMask = 0xFFFFFFFFu; // walks on every terrain
    GE3DPoint out;
    const GE3DPoint wanted(tower->mLocation.GetX(), tower->mLocation.GetY(), 0.0f);
    ASSERT_TRUE(Transport(towerClass).FindBoardingPosition(*walker, *tower, wanted, out));
    const int32_t dx = ZVComplexUnit::TileOf(out.GetX()) - tower->GetTileX();
    const int32_t dy = ZVComplexUnit::TileOf(out.GetY()) - tower->GetTileY();
    // The larger offset counts, so a diagonal such as (1, 1) is still beside the tower. The
    // tower's own tile, (0, 0), is ruled out next.
    EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), 1) << "beside the tower";
    EXPECT_FALSE(dx == 0 && dy == 0);

    Stats(mShip).mMaxVelocity = 2.0f;
    mShip->mMaxVelocity = 2.0f;
    ZVComplexUnit* ship = Make(mShip, 4, 0, 1);
    const GE3DPoint near(ship->mLocation.GetX() + 1.0f, ship->mLocation.GetY(), 0.0f);
    // Makes sure the ship counts as able to move, which is the case the next call is meant to
    // cover.
    ASSERT_GT(ship->GetMaxVelocity(), 0.0f);
    ASSERT_TRUE(Transport(mShip).FindBoardingPosition(*walker, *ship, near, out));
    EXPECT_LE(std::fabs(out.GetX() - near.GetX()), 4.0f);
    EXPECT_LE(std::fabs(out.GetY() - near.GetY()), 4.0f);
}

TEST_F(TransportClass, AMeetingTileMovesToTheNearestTileWhereBothFit)
{
    ZVComplexUnit* ship = Make(mShip, 0, 0, 1);
    ZVComplexUnit* walker = Make(mSoldier, 3, 3, 1);
    std::pair<int32_t, int32_t> tile{22, 20};
    Transport(mShip).FindRendezvousNear(*ship, *walker, {20, 20}, tile);
    EXPECT_EQ(tile, std::make_pair(22, 20)) << "a good tile stays";
    mMap->GetTileAt(22, 20)->SetTerrainKind(9, 22, 20, mMap.get());
    Transport(mShip).FindRendezvousNear(*ship, *walker, {20, 20}, tile);
    // The second call starts from the (22, 20) that the first left in tile. A squared distance of
    // 1 admits the four straight neighbours; a diagonal one would give 2.
    const int64_t dx = tile.first - 22, dy = tile.second - 20;
    EXPECT_EQ(dx * dx + dy * dy, 1) << "the nearest tile around it";
}

// A cart twice as fast as its passenger meets it two thirds of the way
// along the line between them; a helicopter flies to the nearest
// passenger; the passengers come to a tower.
TEST_F(TransportClass, EachKindOfTransportMeetsItsPassengersWhereItsKindSays)
{
    Stats(mSoldier).mMovementMask = 0xFFFFFFFFu; // walks on every terrain
    // Both set out at once and meet when their times are equal: at speeds 2 and 1 the cart covers
    // 2/3 of the 9 tiles, which is 6, and the passenger walks 3.
    mSoldier->mMaxVelocity = 1.0f;
    ZVUnitClass* cart = MakeClass(957, 16);
    cart->mMaxVelocity = 2.0f;
    ZVUnitClass* helicopter = MakeClass(958, 17);
    ZVUnitClass* tower = MakeClass(959, 30);
    // Listed first in the call below, so simply taking the first passenger would fail: its squared
    // distance is 81 + 25 = 106 against 81.
    ZVComplexUnit* farther = Make(mSoldier, 9, 5, 1);
    ZVComplexUnit* nearer = Make(mSoldier, 9, 0, 1);
    struct Case {
        const char* what;
        ZVUnitClass* c;
        int32_t dx, dy; // from the transport's tile
    } cases[] = {
        {"a cart meets the nearer passenger two thirds of the way", cart, 6, 0},
        {"a helicopter flies to the nearer passenger", helicopter, 9, 0},
        {"the passengers come to a tower", tower, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* transport = Make(c.c, 0, 0, 1);
        std::pair<int32_t, int32_t> transportTile{-1, -1}, passengerTile{-1, -1};
        Transport(c.c).GetLoadRendezvous({farther, nearer}, *transport, transportTile, passengerTile);
        const std::pair<int32_t, int32_t> expected{transport->GetTileX() + c.dx, transport->GetTileY() + c.dy};
        EXPECT_EQ(transportTile, expected);
        EXPECT_EQ(passengerTile, expected);
        // The next case makes its transport at the same place, so the tile is freed first.
        transport->GetClass()->RemoveFromTile(*transport);
    }
}

} // namespace
