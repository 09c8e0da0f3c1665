/*
 * Checks the share of hit points a replacement unit keeps, the choice and spawning of bonus units,
 * the clearing of ambient and dead units, two kinds of technology and the making of a flagship.
 * The first two tests call free functions with plain numbers; the others run on UnitChanges, which
 * sets up a small scene, four registered classes and one player. Bonus lists enter the player's
 * queue and leave it as placed units, either by the spawn call itself or by a technology that
 * first needs an anchor unit. The hooks for sounds, events and anchors are global, so a test that
 * replaces them puts the saved ones back at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUUBonusUnits.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"

TEST(BonusUnits, ReplacementKeepsTheShareOfHitPoints)
{
    // 50 of 100 is half, so a new maximum of 150 gives 75. 1 of 300 would be a third of a point
    // out of 100 and is lifted to 1, so a living unit does not die by being replaced. Zero or
    // negative hit points, and an old maximum of 0 that offers nothing to divide by, give the full
    // new maximum.
    const struct {
        int32_t hp, max, newMax, expected;
    } cases[] = {
        {50, 100, 150, 75}, {1, 300, 100, 1}, {0, 100, 80, 80}, {-5, 100, 80, 80}, {100, 100, 40, 40}, {3, 0, 70, 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVUUReplacementHitPoints(c.hp, c.max, c.newMax), c.expected) << c.hp << "/" << c.max;
}

TEST(BonusUnits, ChoiceStaysWithinTheBudgetAndEnds)
{
    // A fixed seed makes the drawn classes repeatable from run to run.
    URandomIntegers random(7);
    const auto draw = [&](int32_t low, int32_t high) { return int32_t(random.Generate(long(low), long(high))); };
    // Adds up the price of the chosen ids. An id that was drawn twice is counted twice, so this is
    // the real amount spent.
    const auto cost = [](const std::vector<ZVBonusCandidate>& c, const std::vector<int32_t>& ids) {
        int32_t sum = 0;
        for (int32_t id : ids)
            for (const ZVBonusCandidate& k : c)
                if (k.mClassId == id) sum += k.mCost;
        return sum;
    };
    const std::vector<ZVBonusCandidate> army = {{10, 60}, {11, 100}, {12, 250}};
    struct Case {
        std::vector<ZVBonusCandidate> candidates;
        int32_t budget;
        bool someChosen;
    };
    const Case cases[] = {
        {army, 1000, true},
        {army, 60, false},                          // the cheapest must stay below the budget
        {army, 0, false},
        {{}, 1000, false},                          // no candidates
        {{{20, 12000}, {21, 15000}}, 30000, true},  // every price above 10000
        {{{20, 12000}, {21, 15000}}, 12000, false},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> ids = ZVUUChooseBonusUnitIds(c.candidates, c.budget, draw);
        EXPECT_EQ(!ids.empty(), c.someChosen) << c.budget;
        // The sum must stay strictly below the budget. For a budget of 0 the bound becomes 1,
        // which a sum of 0 still meets.
        EXPECT_LT(cost(c.candidates, ids), std::max(c.budget, 1)) << c.budget;
        // Nothing cheaper still fits.
        int32_t cheapest = INT32_MAX;
        for (const ZVBonusCandidate& k : c.candidates) cheapest = std::min(cheapest, k.mCost);
        if (!c.candidates.empty() && c.budget > 0) {
            // The choice may stop once the cheapest class would reach the budget. With the army
            // and 1000, the sum has to end between 940 and 999, because 60 more must come to at
            // least 1000. With 30000 and prices of 12000 and 15000, one unit is too few, so
            // exactly two are drawn, costing 24000 or 27000.
            EXPECT_GE(cost(c.candidates, ids) + cheapest, c.budget);
        }
    }
    // The same generator state draws the same classes.
    URandomIntegers a(3), b(3);
    const auto drawA = [&](int32_t l, int32_t h) { return int32_t(a.Generate(long(l), long(h))); };
    const auto drawB = [&](int32_t l, int32_t h) { return int32_t(b.Generate(long(l), long(h))); };
    EXPECT_EQ(ZVUUChooseBonusUnitIds(army, 2000, drawA), ZVUUChooseBonusUnitIds(army, 2000, drawB));
}

namespace {

// A small walking scene with a game player of its own: two land classes
// (0 and 1) registered, an ambient class (id 40) and an animal (id 41).
class UnitChanges : public ::testing::Test {
protected:
    // The clock and the creation hooks are global and may hold values from an earlier test, so
    // both are reset before the scene is built.
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVGetCreationHooks() = ZVCreationHooks();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        mX = mScene->GetOrigin() + 8;
        mY = mScene->GetOrigin() + 8;
        // Registering makes the scene's own classes reachable by id, which is how Place looks them
        // up.
        for (uint32_t i = 0; i < 2; ++i) ZVRegisterUnitClass(mScene->GetClass(i));
        for (auto [id, kind] : {std::pair{40, 0}, std::pair{41, 5}}) {
            ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 10;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // Gives up the creator's reference. The class table goes on holding the class, which
            // is fetched from it by id just below.
            c->Dereference();
        }
        // Marks class 41 as an animal. Rotting tells the dead deer from the dead soldier by what
        // their classes are, not by their hit points.
        ZVGetUnitClass(41)->mAnimalValue = 3;
        mPlayer = std::make_unique<ZVPlayer>(UWideString("bonus"), 1);
    }
    // The order matters. Units leave their tiles while the classes, which do the removing, and the
    // scene, which holds the map, still exist. Then they drop their references to other units, the
    // player releases them, and the player, the class table and the scene follow.
    void TearDown() override
    {
        for (RTSUnit* u = mPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* full = static_cast<ZVComplexUnit*>(u);
            if (full->GetTile() != nullptr) full->GetClass()->RemoveFromTile(*full);
            full->ReleaseUnitReferences();
        }
        mPlayer->ReleaseUnits();
        mPlayer.reset();
        ZVReleaseUnitClasses();
        ZVGetCreationHooks() = ZVCreationHooks();
        mScene.reset();
    }
    // Puts a unit of the fixture's player in the middle of a tile, half a tile in from its corner,
    // with full hit points. A refused placement gives null, so callers check the result before
    // using it.
    ZVComplexUnit* Place(int32_t classId, int32_t x, int32_t y)
    {
        ZVComplexUnit* u = ZVUUPlaceNewUnit(*ZVGetUnitClass(classId), GE3DPoint(float(x) + 0.5f, float(y) + 0.5f, 0.0f),
                                           0.0f, mPlayer.get());
        if (u != nullptr) u->SetHitPoints(u->GetClass()->mMaxHitPoints, false);
        return u;
    }

    FixtureSources mSources;
    std::unique_ptr<ZVWalkScene> mScene;
    std::unique_ptr<ZVPlayer> mPlayer;
    int32_t mX = 0, mY = 0;
};

} // namespace

TEST_F(UnitChanges, BonusListsSpawnOldestFirstAndAreDroppedEvenWhenEmpty)
{
    const int32_t a = mScene->GetClass(0)->mId, b = mScene->GetClass(1)->mId;
    // No list: nothing.
    EXPECT_TRUE(ZVUUSpawnBonusUnitsNear(*mPlayer, mX, mY, false).empty());
    mPlayer->QueueBonusUnitClasses({a, a, b});
    mPlayer->QueueBonusUnitClasses({});
    mPlayer->QueueBonusUnitClasses({b, 99999}); // an unknown class is skipped
    // The empty list counts as a list of its own, hence 3 and not 2.
    ASSERT_EQ(mPlayer->GetBonusUnitListCount(), 3u);

    const std::vector<ZVComplexUnit*> first = ZVUUSpawnBonusUnitsNear(*mPlayer, mX, mY, false);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->GetClass()->mId, a);
    EXPECT_EQ(first[2]->GetClass()->mId, b);
    // Units may land up to 4 tiles from the asked point on either axis, but no two of them on the
    // same spot. The inner loop compares a unit with those before it, so a pair is looked at once.
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_LE(std::abs(first[i]->GetTileX() - mX), 4) << i;
        EXPECT_LE(std::abs(first[i]->GetTileY() - mY), 4) << i;
        for (size_t j = 0; j < i; ++j) {
            const GE3DPoint p = first[i]->mLocation.GetPosition(), q = first[j]->mLocation.GetPosition();
            EXPECT_GT(std::hypot(p.GetX() - q.GetX(), p.GetY() - q.GetY()), 0.05f) << i << " " << j;
        }
    }
    // Statistic 23 went up by the three units that were placed, while the queue lost just the one
    // list they came from.
    EXPECT_EQ(mPlayer->GetResourceStatistics()->GetStatistic(23), 3u);
    EXPECT_EQ(mPlayer->GetBonusUnitListCount(), 2u);
    // The empty list spawns nothing and goes; then the next list.
    EXPECT_TRUE(ZVUUSpawnBonusUnitsNear(*mPlayer, mX, mY, false).empty());
    EXPECT_EQ(mPlayer->GetBonusUnitListCount(), 1u);
    // The last list holds b and the unknown 99999, so one unit appears and the list is used up all
    // the same.
    EXPECT_EQ(ZVUUSpawnBonusUnitsNear(*mPlayer, mX, mY, false).size(), 1u);
    EXPECT_EQ(mPlayer->GetBonusUnitListCount(), 0u);
}

TEST_F(UnitChanges, ClearingTakesAmbientUnitsAndRottingDeadAnimalsInTheSquareOnly)
{
    ZVComplexUnit* grass = Place(40, mX, mY);
    ZVComplexUnit* farGrass = Place(40, mX + 3, mY);
    ZVComplexUnit* soldier = Place(mScene->GetClass(0)->mId, mX + 1, mY + 1);
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(farGrass, nullptr);
    ASSERT_NE(soldier, nullptr);
    // A nonzero amount makes it visible below that clearing also empties the unit.
    grass->mResourceAmount = 50;
    // A square of size 0 visits no tile; one beyond the map none either.
    EXPECT_FALSE(ZVUUClearAmbientUnitsInSquare(mX, mY, 0));
    EXPECT_FALSE(ZVUUClearAmbientUnitsInSquare(-50, -50, 10));
    EXPECT_FALSE(grass->GetIsQueuedForRemoval());
    // The result is false although the grass is taken this time, so a caller cannot learn from it
    // whether anything was cleared. The test reads the removal marks instead.
    EXPECT_FALSE(ZVUUClearAmbientUnitsInSquare(mX, mY, 2));
    EXPECT_TRUE(grass->GetIsQueuedForRemoval());
    EXPECT_EQ(grass->mResourceAmount, 0);
    EXPECT_FALSE(farGrass->GetIsQueuedForRemoval());
    EXPECT_FALSE(soldier->GetIsQueuedForRemoval());

    ZVComplexUnit* deer = Place(41, mX + 5, mY);
    ZVComplexUnit* liveDeer = Place(41, mX + 6, mY);
    ASSERT_NE(deer, nullptr);
    ASSERT_NE(liveDeer, nullptr);
    // The deer is dead by its hit points alone and still carries 100 of its resource, so that
    // rotting has something to take. The soldier is made dead the same way below, to show that
    // being dead is not enough.
    deer->mHitPoints = 0;
    deer->mResourceAmount = 100;
    soldier->mHitPoints = 0;
    EXPECT_FALSE(ZVUURotDeadUnitsInSquare(mX, mY, 8));
    // State 6002 is what rotting puts a carcass into. The unit's resource goes to 0 in the same
    // call.
    EXPECT_EQ(deer->GetStateCode(), 6002);
    EXPECT_EQ(deer->mResourceAmount, 0);
    EXPECT_NE(liveDeer->GetStateCode(), 6002);
    EXPECT_NE(soldier->GetStateCode(), 6002); // no animal
}

namespace {
// The hook lambdas below capture nothing, so what they return or record lives here at namespace
// level. gSounds is shared by two tests, and both clear it first.
int32_t gAnchorClass = 0;
std::vector<int32_t> gSounds;
} // namespace

TEST_F(UnitChanges, TheBonusUnitsTechnologySpawnsAtTheFirstAnchorUnitOnly)
{
    const int32_t a = mScene->GetClass(0)->mId, b = mScene->GetClass(1)->mId;
    ZVOneShotInterface& hooks = ZVGetOneShotInterface();
    // A copy of the whole hook set, since the reference above is to the live one that the next
    // lines change.
    const ZVOneShotInterface saved = hooks;
    gAnchorClass = b;
    gSounds.clear();
    hooks.mBonusAnchorClass = [](const RTSPlayer&) { return gAnchorClass; };
    hooks.mPlaySound = [](int32_t sound) { gSounds.push_back(sound); };
    mPlayer->QueueBonusUnitClasses({a, a});
    // No unit of the anchor class: nothing happens, the list waits, the
    // technology still counts as carried out.
    EXPECT_TRUE(ZVUUExecuteImmediateOneShot(9518, mPlayer.get(), mPlayer.get(), true));
    EXPECT_EQ(mPlayer->GetBonusUnitListCount(), 1u);
    EXPECT_TRUE(gSounds.empty());
    ASSERT_NE(Place(b, mX, mY), nullptr);
    // Taken after the anchor is placed, so the difference of 2 below is made up of the bonus units
    // alone.
    const uint32_t before = mPlayer->GetUnitCount();
    EXPECT_TRUE(ZVUUExecuteImmediateOneShot(6365, mPlayer.get(), mPlayer.get(), true));
    EXPECT_EQ(mPlayer->GetUnitCount(), before + 2);
    EXPECT_EQ(mPlayer->GetBonusUnitListCount(), 0u);
    // The sound is played once for the whole list, not once for a unit. The earlier call without
    // an anchor left gSounds empty, so this entry comes from the second call.
    EXPECT_EQ(gSounds, (std::vector<int32_t>{1298}));
    hooks = saved;
}

// The stat refresh gives every living placed unit of the player that is no
// building its current stats again from the player's record for its class,
// with event 155 at each; only the local player hears it.
TEST_F(UnitChanges, TheStatRefreshTechnologyGivesLivingUnitsTheirPlayersRecord)
{
    ZVOneShotInterface& hooks = ZVGetOneShotInterface();
    const ZVOneShotInterface saved = hooks;
    gSounds.clear();
    // Static so that the hook can reach it without a capture. It outlives the test body and is
    // therefore cleared before use.
    static std::vector<ZVComplexUnit*> sEvents;
    sEvents.clear();
    hooks.mPlaySound = [](int32_t sound) { gSounds.push_back(sound); };
    hooks.mEventEffects = [](ZVComplexUnit& unit, int32_t event) {
        if (event == 155) sEvents.push_back(&unit);
    };
    const int32_t a = mScene->GetClass(0)->mId;
    // Creates the player's own records for the registered classes. The refresh hands out these
    // records, and the lookup further down needs them.
    mPlayer->CreateUnitClassUpgrades();
    ZVComplexUnit* living = Place(a, mX, mY);
    ZVComplexUnit* dead = Place(a, mX + 2, mY);
    ASSERT_NE(living, nullptr);
    ASSERT_NE(dead, nullptr);
    ZVUnitClassUpgrade* record = mPlayer->GetUnitClassUpgrade(a);
    ASSERT_NE(record, nullptr);
    // A second record built from the same class. Its values tell the test nothing; it is the
    // address that shows whether a unit was given the player's record or kept this one.
    ZVUnitClassUpgrade stale(*mScene->GetClass(0));
    living->SetStats(&stale);
    dead->SetStats(&stale);
    dead->mHitPoints = 0;
    // The last argument says whether the player is the local one. With false the stats and events
    // still change, and just the sound is left out.
    EXPECT_TRUE(ZVUUExecuteImmediateOneShot(6430, mPlayer.get(), mPlayer.get(), false));
    EXPECT_EQ(living->GetStats(), record);
    EXPECT_EQ(dead->GetStats(), &stale) << "the dead are left alone";
    EXPECT_EQ(sEvents, std::vector<ZVComplexUnit*>{living});
    EXPECT_TRUE(gSounds.empty()) << "another machine's player";
    EXPECT_TRUE(ZVUUExecuteImmediateOneShot(10333, mPlayer.get(), mPlayer.get(), true));
    EXPECT_EQ(gSounds, (std::vector<int32_t>{1301}));
    // The stale record is local to this test, while the units live until TearDown. The dead unit
    // still points to it, so it gets the player's record before the local goes away.
    dead->SetStats(record);
    hooks = saved;
}

namespace {

std::vector<std::pair<ZVUnit*, uint32_t>> gUnitEvents;

// A ship block of the kind (26: a ship) naming unit set 7.
std::array<uint8_t, kzvSpecialAbilitySize> ShipBlock(int32_t kind)
{
    // The block starts as all zeros and gets two 4-byte integers: the kind at byte 104 and the
    // unit set at byte 132. They are copied in the machine's own byte order.
    std::array<uint8_t, kzvSpecialAbilitySize> block{};
    const int32_t set = 7;
    std::memcpy(block.data() + 104, &kind, 4);
    std::memcpy(block.data() + 132, &set, 4);
    return block;
}

} // namespace

// The scene's class 0 is a ship in its unit set 7 whose alternative class
// (class 1, a ship as well) is the flagship.
TEST_F(UnitChanges, AShipBecomesItsPlayersFlagshipOnce)
{
    ZVUnitClass& ship = *mScene->GetClass(0);
    ZVUnitClass& flagship = *mScene->GetClass(1);
    auto& events = ZVGetCombatServices().mCreateEvent;
    // The classes and the event hook are as they were however the test ends.
    struct Restore {
        ZVUnitClass &ship, &flagship;
        // The type named here is that of the member itself, not a reference, so this is a copy. It
        // has to be taken before the hook is replaced below.
        decltype(ZVGetCombatServices().mCreateEvent) events;
        ~Restore()
        {
            ZVGetCombatServices().mCreateEvent = events;
            ship.mAlternativeClass = nullptr;
            ship.mSpecialAbility.reset();
            flagship.mSpecialAbility.reset();
        }
    } restore{ship, flagship, events};
    events = [](ZVUnit& unit, const ZVEventCall& call) {
        gUnitEvents.emplace_back(&unit, call.mEvent);
        return std::vector<uint32_t>{};
    };
    struct Case {
        const char* what;
        bool block;
        int32_t kind;
        bool inSet, alternative, marked;
    };
    // A row spoils one condition and leaves the others met, so a refusal can be traced to that
    // condition. In the first row the kind is not used, as no block is set.
    const Case refusals[] = {
        {"no ship block", false, 26, true, true, false},
        {"a block of another kind", true, 30, true, true, false},
        {"outside the set its block names", true, 26, false, true, false},
        {"no flagship class", true, 26, true, false, false},
        {"a flagship already", true, 26, true, true, true},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        ship.mSpecialAbility.reset();
        if (c.block) ship.mSpecialAbility = ShipBlock(c.kind);
        // The bit set must be large enough before bit 7 is written. The size also serves the
        // successful case after the loop, which sets the same bit without resizing.
        ship.mUnitSetBits.Resize(512, false);
        ship.mUnitSetBits.Assign(7, c.inSet);
        ship.mAlternativeClass = c.alternative ? &flagship : nullptr;
        ZVComplexUnit* u = Place(ship.mId, mX, mY);
        ASSERT_NE(u, nullptr);
        // Flag 15 is the mark of a flagship. Here it is set by hand, so the player's flagship
        // count stays at 0 and the mark is cleared again before the unit goes.
        u->mFlags.Assign(15, c.marked);
        EXPECT_EQ(ZVUUDesignateFlagship(u), kzvTextNoFlagshipCandidate);
        EXPECT_FALSE(u->GetIsQueuedForRemoval());
        EXPECT_EQ(u->GetClass(), &ship);
        EXPECT_EQ(mPlayer->mFlagshipCount, 0u);
        u->mFlags.Clear(15);
        // Units queued for removal are passed over by the search for the new flagship further
        // down. One left unqueued here could be mistaken for it.
        mPlayer->QueueUnitRemoval(*u, false);
    }
    EXPECT_EQ(ZVUUDesignateFlagship(nullptr), kzvTextNoFlagshipCandidate);

    ship.mSpecialAbility = ShipBlock(26);
    ship.mUnitSetBits.Set(7);
    ship.mAlternativeClass = &flagship;
    flagship.mSpecialAbility = ShipBlock(26);
    ZVComplexUnit* u = Place(ship.mId, mX + 4, mY);
    ASSERT_NE(u, nullptr);
    // Under way and afloat above the terrain.
    GETransformation t = u->mLocation;
    // Lifts the ship 2 above the height it was placed at. The flagship is expected at the old
    // height, which is t's height minus 2.
    t.SetZ(t.GetZ() + 2.0f);
    u->SetTransformation(t, true);
    u->SetVelocity(1.5f);
    u->SetHitPoints(ship.mMaxHitPoints / 2, false);
    // An order for the designation to end.
    u->AssignGoal(new ZVUGLocation(float(mX + 9), float(mY), 0.0f, false, true, false, 0.0f, false, 0, false, false,
                                   false),
                  false, 0);
    // Without an order in place here, the check that the flagship has none would prove nothing.
    ASSERT_NE(u->GetCurrentGoal(), nullptr);
    // Drops the events recorded while the refused ships were placed, so that event 138 can be
    // looked for among those of the designation.
    gUnitEvents.clear();
    ASSERT_EQ(ZVUUDesignateFlagship(u), 0);
    EXPECT_TRUE(u->GetIsQueuedForRemoval());
    ZVComplexUnit* made = nullptr;
    // The old ship stays in the player's list until queued units are removed. The flagship is the
    // one unit there without a removal mark.
    for (RTSUnit* r = mPlayer->GetFirstUnit(); r != nullptr; r = r->GetNextInPlayer())
        if (!r->GetIsQueuedForRemoval()) made = static_cast<ZVComplexUnit*>(r);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), &flagship);
    EXPECT_TRUE(made->mFlags.Test(15));
    EXPECT_EQ(mPlayer->mFlagshipCount, 1u);
    EXPECT_EQ(made->GetStateCode(), 5000);
    EXPECT_EQ(made->GetCurrentGoal(), nullptr);
    EXPECT_EQ(made->mVelocity, 0.0f);
    EXPECT_NEAR(made->mLocation.GetZ(), t.GetZ() - 2.0f, 1e-4f) << "set down on the terrain";
    // Half the hit points carry over as half of the new maximum, rounded up: a maximum of 25 would
    // give 13.
    EXPECT_EQ(made->mHitPoints, (flagship.mMaxHitPoints + 1) / 2);
    EXPECT_NE(std::find(gUnitEvents.begin(), gUnitEvents.end(), std::pair<ZVUnit*, uint32_t>{made, 138}),
              gUnitEvents.end());
    // The flagship is no candidate again.
    EXPECT_FALSE(ZVUUIsFlagshipCandidate(made));
    EXPECT_EQ(ZVUUDesignateFlagship(made), kzvTextNoFlagshipCandidate);
    EXPECT_EQ(mPlayer->mFlagshipCount, 1u);

    // Replaced by a class that is no ship, it is the flagship no more.
    ZVComplexUnit* landed = ZVUUReplaceUnit(made, mPlayer->GetPlayerNumber(), ZVGetUnitClass(41));
    ASSERT_NE(landed, nullptr);
    EXPECT_FALSE(landed->mFlags.Test(15));
    EXPECT_EQ(mPlayer->mFlagshipCount, 0u);
}
