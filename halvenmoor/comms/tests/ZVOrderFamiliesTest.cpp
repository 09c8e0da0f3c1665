// The order families beyond movement and attack, executed on a real world
// through the two execution wrappers as every machine runs them: hot-key
// groups, transports and cargo, rally points, airports and aircraft,
// patrol routes, exploring, healing and the behaviour orders. Each order's
// expected state, and every broken check dropping it alike everywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "corvane/network/NEWire.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVWorkOrders.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/ZVUUPatrolRoute.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVAirTrafficControl.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// The map is a diamond around its centre (64, 64): units stand around
// (kO, kO), well inside it.
constexpr float kO = 44.0f;
constexpr int32_t kOTile = 44;
// An ability every unit may cast on its own.
constexpr int32_t kAbility = 37;

class FamilyClasses {
public:
    FamilyClasses()
    {
        soldier = Make(20, 5, kzvDomainLand, 5.0f);
        soldier->mCategoryFlags.Set(11); // carried by land transports
        // It stands on the meadow: a carrier lets it out onto it.
        soldier->mTerrainPassable[0] = 1;
        sStats.back()->mMovementMask |= 1u;
        soldier->mCommandItemIds = {kAbility};
        cart = Make(21, 16, kzvDomainLand, 0.0f);
        cart->mCategoryFlags.Set(8);
        airplane = Make(22, 3, kzvDomainAir, 5.0f);
        airport = Make(23, 2, kzvDomainLand, 0.0f);
        airport->mCategory = 1;
        barracks = Make(24, 2, 0, 0.0f);
        barracks->mMaxVelocity = 0.0f;
        tree = Make(25, 1, 0, 0.0f);
        tree->mCategory = 18;
        // Buildings with a garrison: the fort's class always takes one, the
        // tower's takes none while no upgrade is open to it.
        fort = Make(698, 2, 0, 0.0f);
        fort->mMaxVelocity = 0.0f;
        fort->mGarrisonCapacity = 4;
        tower = Make(26, 2, 0, 0.0f);
        tower->mMaxVelocity = 0.0f;
        tower->mGarrisonCapacity = 4;
        // Citizens, a hunted deer, farms and the building that grows them
        // (it takes every resource), and a unit that destroys itself.
        citizen = Make(30, 6, kzvDomainLand, 0.0f);
        deer = Make(31, 5, kzvDomainLand, 0.0f);
        deer->mUnitType = 17;
        granary = Make(32, 2, 0, 0.0f);
        granary->mMaxVelocity = 0.0f;
        granary->mClassFlags.Set(55);
        granary->mResourceType = 1;
        granary->mTileSize = 1;
        farm = Make(33, 2, 0, 0.0f);
        farm->mMaxVelocity = 0.0f;
        farm->mClassFlags.Set(53);
        farm->mTileSize = 1;
        bomb = Make(34, 5, kzvDomainLand, 0.0f);
        bomb->mSelfDestructClassId = 34;
        blaster = Make(1570, 5, kzvDomainLand, 0.0f);
        blaster->mSelfDestructClassId = 1570;
    }
    ~FamilyClasses()
    {
        for (ZVUnitClass* c : mClasses) c->Dereference();
    }
    static ZVUnitClassUpgrade* Stats(RTSPlayer*, int32_t id)
    {
        for (auto& s : sStats)
            if (s->GetClass().mId == id) return s.get();
        return nullptr;
    }

    ZVUnitClass* soldier;
    ZVUnitClass* cart;
    ZVUnitClass* airplane;
    ZVUnitClass* airport;
    ZVUnitClass* barracks;
    ZVUnitClass* tree;
    ZVUnitClass* fort;
    ZVUnitClass* tower;
    ZVUnitClass* citizen;
    ZVUnitClass* deer;
    ZVUnitClass* granary;
    ZVUnitClass* farm;
    ZVUnitClass* bomb;
    ZVUnitClass* blaster;
    static inline std::vector<std::unique_ptr<ZVUnitClassUpgrade>> sStats;

private:
    ZVUnitClass* Make(int32_t id, int32_t kind, uint8_t domain, float attack)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
        c->mMaxHitPoints = 100;
        c->mMaxVelocity = 2.0f;
        c->mAcceleration = 1.0f;
        c->mMaxAngularVelocity = 1.0f;
        c->mMovementDomain = domain;
        c->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        auto stats = std::make_unique<ZVUnitClassUpgrade>(*c);
        stats->mMaxVelocity = c->mMaxVelocity;
        stats->mAttack = attack;
        sStats.push_back(std::move(stats));
        mClasses.push_back(c);
        return c;
    }
    FixtureSources mSources;
    std::vector<ZVUnitClass*> mClasses;
};

// One machine's world: nature and players 1 and 2 (player 1 hosts, player
// 2 plays from slot 1) on a 64-tile map.
class FamilyWorld {
public:
    explicit FamilyWorld(uint32_t players = 3) : mRandom(99)
    {
        for (uint32_t i = 0; i < players; ++i) {
            auto* player = new ZVPlayer("p", i);
            player->SetName(UWideString(("player" + std::to_string(i)).c_str()));
            player->SetControllingSlot(static_cast<uint8_t>(i == 1 ? kneSlotHost : i - 1));
            world.SetPlayer(i, player);
        }
        world.SetPlayerCount(players);
        world.SetMap(new ZVMap(64, 64, 3, maptest::kMeadow));
        ZVGetUnitServices().mMap = dynamic_cast<ZVMap*>(world.GetMap());
        execution.mDrawBetween = [this](int32_t low, int32_t high) {
            ++mDraws;
            return static_cast<int32_t>(mRandom.Generate(low, high));
        };
        execution.mAcknowledgeOrder = [this](uint32_t, ZVComplexUnit& unit) { mAcknowledged.push_back(unit.GetID()); };
    }
    ~FamilyWorld()
    {
        for (ZVComplexUnit* u : mUnits) {
            u->StopAllGoals();
            u->SetActiveGroup(nullptr);
            u->SetFollowedUnit(nullptr);
            u->mRefC.Set(nullptr);
        }
        world.Clear();
        ZVGetUnitServices().mMap = nullptr;
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        // A test's own classes outlive the units the world lets go of.
        for (ZVUnitClass* c : mOwnClasses) c->Dereference();
    }
    std::vector<ZVUnitClass*> mOwnClasses;

    ZVComplexUnit* Add(ZVUnitClass* c, uint32_t player, float x, float y)
    {
        x += kO;
        y += kO;
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        RTSPlayer* owner = world.GetPlayer(player);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, owner, ZVComplexUnit::GetGoalQueueCountFor(c));
        owner->AddUnit(*u, false);
        u->SetTile(world.GetMap()->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)));
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = 100;
        mUnits.push_back(u);
        return u;
    }
    ZVPlayer& Player(uint32_t n) { return *static_cast<ZVPlayer*>(world.GetPlayer(n)); }
    ZVPlayerOrders& Orders(uint32_t player) { return *execution.GetPlayerOrders(player); }
    // The message travels as bytes from player `from`'s machine, stamped
    // with its selection number, and runs as every machine runs it.
    bool Send(ZVMessage& message, uint32_t from)
    {
        const bool selection = ZVMessage::IsSelectionType(message.GetType());
        message.SetSelectionSequence(selection ? static_cast<uint8_t>(mSequenceOf[from] + 1) : mSequenceOf[from]);
        std::vector<unsigned char> bytes(message.ExportSize());
        const uint32_t size = message.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
        uint32_t consumed = 0;
        NEMessageRef<NEMessage> back(ZVMessage::BuildZVMessage(bytes.data(), size, consumed));
        auto* game = dynamic_cast<ZVMessage*>(back.Get());
        if (game == nullptr) return false;
        game->SetOriginatingSlot(static_cast<uint8_t>(from == 1 ? kneSlotHost : from - 1));
        if (selection) {
            ++mSequenceOf[from];
            return ZVMessage::ExecuteSelectionMessage(*game, execution);
        }
        return ZVMessage::ExecuteGameMessage(*game, execution);
    }
    void Select(const std::vector<ZVComplexUnit*>& units, uint32_t player)
    {
        std::vector<uint32_t> ids;
        for (ZVComplexUnit* u : units) ids.push_back(u->GetID());
        ZVMSelectTheseUnits select;
        select.mUnitIDs = ids;
        ZVSelectedGroup& s = Orders(player).GetSelection();
        Orders(player).UnselectAll();
        for (ZVComplexUnit* u : units) Orders(player).AddToSelection(u);
        ASSERT_EQ(s.GetUnitCount(), units.size());
    }
    std::vector<uint32_t> SelectedIds(uint32_t player)
    {
        std::vector<uint32_t> ids;
        const ZVSelectedGroup& s = Orders(player).GetSelection();
        for (size_t i = 0; i < s.GetUnitCount(); ++i) ids.push_back(s.GetUnit(i)->GetID());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Every unit's state, goals and place, and the players' hot-key groups
    // and defaults.
    uint32_t Checksum()
    {
        uint32_t sum = 0;
        for (const ZVComplexUnit* u : mUnits) {
            sum = sum * 31u + u->GetChecksum(0xFFFFFFFFu);
            sum = sum * 31u + uint32_t(u->mFlightTime) + (u->mRefC.Get() != nullptr ? 7u : 0u);
            sum = sum * 31u + (u->mFlags.Test(11) ? 1u : 0u) + uint32_t(u->mCargo.size());
        }
        for (uint32_t p = 1; p < 3; ++p) {
            for (ZVSavedGroup* g : Player(p).mSavedGroups) sum = sum * 31u + uint32_t(g->GetUnitCount());
            sum = sum * 31u + Player(p).mDefaultBehavior + uint32_t(Orders(p).GetActiveGroupCount());
        }
        return sum;
    }

    struct World : ZVWorld {
        ~World() override { Clear(); }
    } world;
    ZVSelectionSequence sequence;
    ZVWorldExecution execution{world, sequence};
    std::vector<ZVComplexUnit*> mUnits;
    URandomIntegers mRandom;
    uint32_t mDraws = 0;
    std::vector<uint32_t> mAcknowledged;
    uint8_t mSequenceOf[3] = {0, 0, 0};
};

class OrderFamilies : public ::testing::Test {
protected:
    void SetUp() override
    {
        maptest::InstallTables();
        ZVMessage::RegisterGameMessages();
        ZVResetGroupPathServices();
        ZVResetCombatCounts();
        ZVGetUnitServices().mGetUpgrade = &FamilyClasses::Stats;
        classes = std::make_unique<FamilyClasses>();
    }
    void TearDown() override
    {
        classes.reset();
        FamilyClasses::sStats.clear();
        ZVGetUnitServices().mGetUpgrade = nullptr;
        ZVDisbandQueuedGroups();
    }
    std::unique_ptr<FamilyClasses> classes;
};

template <class Goal> Goal* GoalIn(ZVComplexUnit* unit, uint32_t queue)
{
    ZVGoalQueueContainer* q = unit->GetGoalQueue(queue);
    return q != nullptr ? dynamic_cast<Goal*>(q->GetFront()) : nullptr;
}

TEST_F(OrderFamilies, HotKeyGroupsAreMadeSelectedAddedAndCleared)
{
    FamilyWorld w;
    std::vector<ZVComplexUnit*> soldiers;
    for (int i = 0; i < 4; ++i) soldiers.push_back(w.Add(classes->soldier, 1, float(i), 0.0f));
    std::vector<std::pair<uint32_t, bool>> camera;
    w.execution.mSavedGroupSelected = [&](uint32_t player, ZVComplexUnit&, bool centre) {
        camera.emplace_back(player, centre);
    };
    w.world.mLocalPlayer = 1;

    w.Select({soldiers[0], soldiers[1]}, 1);
    ZVMSavedGroupCreate create(3);
    ASSERT_TRUE(w.Send(create, 1));
    ASSERT_EQ(w.Player(1).mSavedGroups[3]->GetUnitCount(), 2u);

    // Selecting it again after another selection gives the same units.
    w.Select({soldiers[2]}, 1);
    ZVMSavedGroupSelect select(3, 1);
    ASSERT_TRUE(w.Send(select, 1));
    EXPECT_EQ(w.SelectedIds(1), (std::vector<uint32_t>{soldiers[0]->GetID(), soldiers[1]->GetID()}));
    EXPECT_EQ(camera, (std::vector<std::pair<uint32_t, bool>>{{1, true}}));

    // Adding it to a selection adds only what is missing.
    w.Select({soldiers[1], soldiers[3]}, 1);
    ZVMSavedGroupAddSelection add(3);
    ASSERT_TRUE(w.Send(add, 1));
    EXPECT_EQ(w.SelectedIds(1), (std::vector<uint32_t>{soldiers[0]->GetID(), soldiers[1]->GetID(),
                                                       soldiers[3]->GetID()}));

    // Another player's group of the same number is its own (empty): its
    // selection empties and player 1's group stays; its camera is not ours.
    ZVMSavedGroupSelect theirs(3, 1);
    ASSERT_TRUE(w.Send(theirs, 2));
    EXPECT_TRUE(w.SelectedIds(2).empty());
    EXPECT_EQ(camera.size(), 1u);
    ZVMSavedGroupClear clearTheirs(3);
    ASSERT_TRUE(w.Send(clearTheirs, 2));
    EXPECT_EQ(w.Player(1).mSavedGroups[3]->GetUnitCount(), 2u);

    // An empty selection makes no group; clearing empties it.
    w.Orders(1).UnselectAll();
    ZVMSavedGroupCreate fromNothing(3);
    ASSERT_TRUE(w.Send(fromNothing, 1));
    EXPECT_EQ(w.Player(1).mSavedGroups[3]->GetUnitCount(), 2u);
    ZVMSavedGroupClear clear(3);
    ASSERT_TRUE(w.Send(clear, 1));
    EXPECT_EQ(w.Player(1).mSavedGroups[3]->GetUnitCount(), 0u);

    // A group number past 9 never becomes a message.
    std::vector<unsigned char> bytes(create.ExportSize());
    create.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
    bytes.back() = 10;
    uint32_t consumed = 0;
    NEMessageRef<NEMessage> bad(ZVMessage::BuildZVMessage(bytes.data(), uint32_t(bytes.size()), consumed));
    EXPECT_FALSE(bad);
}

TEST_F(OrderFamilies, UnitsBoardATransportAndLoadedTransportsUnloadAtATile)
{
    FamilyWorld w;
    ZVComplexUnit* cart = w.Add(classes->cart, 1, 0.0f, 0.0f);
    std::vector<ZVComplexUnit*> soldiers;
    for (int i = 0; i < 3; ++i) soldiers.push_back(w.Add(classes->soldier, 1, 4.0f + float(i), 0.0f));
    ZVComplexUnit* plane = w.Add(classes->airplane, 1, 8.0f, 2.0f);
    std::vector<ZVComplexUnit*> selection = soldiers;
    selection.push_back(plane);
    w.Select(selection, 1);
    ZVMLoadTransport load(cart->GetID());
    ASSERT_TRUE(w.Send(load, 1));

    auto* goal = GoalIn<ZVUGLoadTransport>(cart, 0);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetLoadableUnits().size(), 3u);
    for (ZVComplexUnit* s : soldiers) {
        EXPECT_TRUE(goal->IsListed(s));
        auto* copy = GoalIn<ZVUGLoadTransport>(s, 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetContainer(), cart);
    }
    // The airplane cannot board: it is sent to the meeting tile instead.
    EXPECT_EQ(GoalIn<ZVUGLoadTransport>(plane, 0), nullptr);
    EXPECT_EQ(w.mAcknowledged.back(), cart->GetID());

    // Ordered again, the units already listed keep their places.
    ZVMLoadTransport again(cart->GetID());
    ASSERT_TRUE(w.Send(again, 1));
    EXPECT_EQ(GoalIn<ZVUGLoadTransport>(cart, 0), goal);
    EXPECT_EQ(goal->GetLoadableUnits().size(), 3u);

    // Loaded, the cart unloads at a tile; an empty cart only drives there.
    for (ZVComplexUnit* s : soldiers) {
        s->StopAllGoals();
        ASSERT_EQ(cart->LoadUnit(s, true, false), 0);
    }
    cart->StopAllGoals();
    ZVComplexUnit* emptyCart = w.Add(classes->cart, 1, 0.0f, 6.0f);
    const int32_t tx = kOTile + 10, ty = kOTile + 10;
    struct Case {
        const char* what;
        ZVComplexUnit* unit;
        bool unloads;
    };
    for (const Case& c : {Case{"loaded", cart, true}, Case{"empty", emptyCart, false}}) {
        SCOPED_TRACE(c.what);
        w.Select({c.unit}, 1);
        ZVMUnloadTransport unload(c.unit->GetID(), tx, ty);
        ASSERT_TRUE(w.Send(unload, 1));
        // The moving group holds the order; a loaded member gets its own
        // unload order at its place, an empty one drives to the tile.
        auto* group = dynamic_cast<ZVActiveGroup*>(c.unit->GetActiveGroup());
        ASSERT_NE(group, nullptr);
        auto* unloadGoal = dynamic_cast<ZVUGUnloadTransport*>(group->GetGoal());
        EXPECT_EQ(unloadGoal != nullptr, c.unloads);
        EXPECT_EQ(group->GetAction(), c.unloads ? uint32_t(kzvActionUnload) : uint32_t(kzvActionMove));
        if (unloadGoal != nullptr) {
            EXPECT_EQ(unloadGoal->GetTransport(), c.unit);
        }
        if (c.unloads) {
            auto* own = GoalIn<ZVUGUnloadTransport>(c.unit, 0);
            ASSERT_NE(own, nullptr);
            EXPECT_NE(own, unloadGoal);
            EXPECT_EQ(own->GetTransport(), c.unit);
            EXPECT_TRUE(own->IsCommanded());
            EXPECT_EQ(GoalIn<ZVUGLocation>(c.unit, 0), nullptr);
        } else {
            auto* drive = GoalIn<ZVUGLocation>(c.unit, 0);
            ASSERT_NE(drive, nullptr);
            EXPECT_EQ(drive->mPoint.GetX(), float(tx));
        }
    }

    // A member that carries nothing walks to the tile in a group of its
    // own, answered by one drawn member; the cart keeps the unload order.
    cart->StopAllGoals();
    cart->SetActiveGroup(nullptr);
    ZVComplexUnit* walker = w.Add(classes->soldier, 1, 2.0f, 2.0f);
    w.Select({cart, walker}, 1);
    const uint32_t draws = w.mDraws;
    ZVMUnloadTransport mixed(cart->GetID(), tx, ty);
    ASSERT_TRUE(w.Send(mixed, 1));
    auto* walkGroup = dynamic_cast<ZVActiveGroup*>(walker->GetActiveGroup());
    auto* cartGroup = dynamic_cast<ZVActiveGroup*>(cart->GetActiveGroup());
    ASSERT_NE(walkGroup, nullptr);
    ASSERT_NE(cartGroup, nullptr);
    EXPECT_NE(walkGroup, cartGroup);
    EXPECT_NE(dynamic_cast<ZVUGUnloadTransport*>(cartGroup->GetGoal()), nullptr);
    ASSERT_NE(GoalIn<ZVUGLocation>(walker, 0), nullptr);
    EXPECT_EQ(GoalIn<ZVUGLocation>(walker, 0)->mPoint.GetX(), float(tx));
    EXPECT_EQ(w.mDraws, draws + 1);

    // A unit let out at once stands beside the cart; one not aboard stays.
    cart->StopAllGoals();
    ZVMImmediateCargoUnload out(cart->GetID(), soldiers[0]->GetID(), 0);
    ASSERT_TRUE(w.Send(out, 1));
    EXPECT_EQ(cart->mCargo.size(), 2u);
    EXPECT_EQ(soldiers[0]->mHolder.Get(), nullptr);
    ZVMImmediateCargoUnload notAboard(cart->GetID(), plane->GetID(), 0);
    ASSERT_TRUE(w.Send(notAboard, 1));
    EXPECT_EQ(cart->mCargo.size(), 2u);
    while (!cart->mCargo.empty()) cart->UnloadCargoUnit(0, cart->mLocation, cart->mOrientation);
}

TEST_F(OrderFamilies, RallyPointsGoToTheSelectedProducersOfTheKind)
{
    FamilyWorld w;
    ZVComplexUnit* a = w.Add(classes->barracks, 1, 0.0f, 0.0f);
    ZVComplexUnit* b = w.Add(classes->barracks, 1, 4.0f, 0.0f);
    ZVComplexUnit* soldier = w.Add(classes->soldier, 1, 8.0f, 0.0f);
    w.Select({a, b, soldier}, 1);
    ZVMSetRallyGoal point(a->GetID(), kO + 20.0f, kO + 5.0f, 0xFFFFFFFFu, 0);
    ASSERT_TRUE(w.Send(point, 1));
    for (ZVComplexUnit* producer : {a, b}) {
        auto* goal = GoalIn<ZVUGLocation>(producer, 1);
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->mPoint.GetX(), kO + 20.0f);
        EXPECT_EQ(producer->GetGoalQueue(1)->GetSize(), 1u);
    }
    EXPECT_EQ(soldier->GetGoalQueue(0)->GetSize(), 0u);
    // Appended, a second point queues behind; naming the producer itself
    // clears the rally point.
    ZVMSetRallyGoal second(a->GetID(), kO + 25.0f, kO + 5.0f, 0xFFFFFFFFu, 1);
    ASSERT_TRUE(w.Send(second, 1));
    EXPECT_EQ(b->GetGoalQueue(1)->GetSize(), 2u);
    ZVMSetRallyGoal clear(a->GetID(), kO, kO, a->GetID(), 1);
    ASSERT_TRUE(w.Send(clear, 1));
    EXPECT_TRUE(a->GetGoalQueue(1)->IsEmpty());
    EXPECT_TRUE(b->GetGoalQueue(1)->IsEmpty());

    // A rally target that names no unit changes nothing; a producer that
    // is not the sender's, or a point off the map, is dropped.
    ZVMSetRallyGoal nobody(a->GetID(), kO, kO, 0x01FFFFF0u, 0);
    ASSERT_TRUE(w.Send(nobody, 1));
    EXPECT_TRUE(a->GetGoalQueue(1)->IsEmpty());
    ZVMSetRallyGoal offMap(a->GetID(), -500.0f, kO, 0xFFFFFFFFu, 0);
    EXPECT_FALSE(w.Send(offMap, 1));
    EXPECT_TRUE(a->GetGoalQueue(1)->IsEmpty());
}

TEST_F(OrderFamilies, AirportCommandsFillTheirQueuesAndAircraftFlyAtOnce)
{
    FamilyWorld w;
    ZVComplexUnit* airport = w.Add(classes->airport, 1, 0.0f, 0.0f);
    ASSERT_EQ(airport->GetGoalQueueCount(), 5u);
    w.Select({airport}, 1);
    struct Case {
        uint32_t kind;
        std::vector<uint32_t> queues; // the queues given a goal
        bool timed;
    };
    const Case cases[] = {{8, {1}, false}, {13, {2}, true}, {15, {1, 2, 3}, true}, {25, {4}, false}, {11, {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (uint32_t q = 0; q < 5; ++q) airport->GetGoalQueue(q)->Clear();
        ZVMSetAirportCommand command(c.kind, kO + 10.0f, kO + 10.0f, 0xFFFFFFFFu, 0);
        ASSERT_TRUE(w.Send(command, 1));
        for (uint32_t q = 0; q < 5; ++q) {
            const bool given = std::find(c.queues.begin(), c.queues.end(), q) != c.queues.end();
            EXPECT_EQ(airport->GetGoalQueue(q)->GetSize(), given ? 1u : 0u) << q;
            EXPECT_EQ(airport->GetGoalQueue(q)->IsTimerActive(), given && c.timed) << q;
        }
    }
    // A rally timer runs only on a queue with goals.
    ZVMSetAirportCommand patrol(8, kO + 10.0f, kO + 10.0f, 0xFFFFFFFFu, 0);
    ASSERT_TRUE(w.Send(patrol, 1));
    ZVMIncrementRallyTimer timer(1);
    ASSERT_TRUE(w.Send(timer, 1));
    ASSERT_TRUE(w.Send(timer, 1));
    EXPECT_TRUE(airport->GetGoalQueue(1)->IsTimerActive());
    EXPECT_EQ(airport->GetGoalQueue(1)->GetTimerDuration(), 60000u * 2);
    ZVMIncrementRallyTimer emptyQueue(0);
    ASSERT_TRUE(w.Send(emptyQueue, 1));
    EXPECT_FALSE(airport->GetGoalQueue(0)->IsTimerActive());
    // Clearing the commands empties every queue.
    ZVMClearAirportCommands clear;
    ASSERT_TRUE(w.Send(clear, 1));
    for (uint32_t q = 0; q < 5; ++q) EXPECT_TRUE(airport->GetGoalQueue(q)->IsEmpty()) << q;

    // A scrambled airplane heads for the tile in queue 0 and, a second
    // later, in queue 1.
    ZVComplexUnit* plane = w.Add(classes->airplane, 1, 2.0f, 2.0f);
    ZVMScrambleAircraft scramble(kOTile + 12, kOTile + 3, plane->GetID());
    ASSERT_TRUE(w.Send(scramble, 1));
    ASSERT_NE(GoalIn<ZVUGLocation>(plane, 0), nullptr);
    ASSERT_NE(GoalIn<ZVUGLocation>(plane, 1), nullptr);
    EXPECT_EQ(GoalIn<ZVUGLocation>(plane, 1)->mPoint.GetX(), kO + 12.0f);
    EXPECT_EQ(plane->GetGoalQueue(1)->GetTimerDuration(), 1000u);
    // Another player cannot scramble it, nor send it off the map.
    const uint32_t before = w.Checksum();
    ZVMScrambleAircraft stolen(kOTile, kOTile, plane->GetID());
    EXPECT_FALSE(w.Send(stolen, 2));
    ZVMScrambleAircraft offMap(-40, 500, plane->GetID());
    EXPECT_FALSE(w.Send(offMap, 1));
    EXPECT_EQ(w.Checksum(), before);
}

TEST_F(OrderFamilies, ReturnToBaseGivesFlyingAirplanesTheirHomeAirport)
{
    struct Case {
        const char* what;
        int32_t flightTime;
        int32_t state;
        uint8_t keepFlying;
        bool homed;
        int32_t flightTimeAfter;
    };
    const Case cases[] = {
        {"in flight, lands", 500, 1010, 0, true, 0},
        {"in flight, keeps flying", 500, 1010, 1, true, 500},
        {"taxiing", 500, 1002, 0, false, 500},
        {"on the ground", 0, 5000, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w;
        ZVComplexUnit* airport = w.Add(classes->airport, 1, 0.0f, 0.0f);
        ZVComplexUnit* plane = w.Add(classes->airplane, 1, 5.0f, 5.0f);
        plane->mFlightTime = c.flightTime;
        plane->SetState(c.state);
        w.Select({plane}, 1);
        ZVMReturnToBase back(airport->GetID(), c.keepFlying);
        ASSERT_TRUE(w.Send(back, 1));
        EXPECT_EQ(plane->mRefC.Get(), c.homed ? airport : nullptr);
        EXPECT_EQ(plane->mFlightTime, c.flightTimeAfter);
        EXPECT_EQ(w.mAcknowledged.size(), c.homed ? 1u : 0u);
        EXPECT_EQ(w.mDraws, 0u);
    }
}

TEST_F(OrderFamilies, PatrolRoutesStartAtTheNearestPointAndGoRound)
{
    FamilyWorld w;
    ZVComplexUnit* leader = w.Add(classes->soldier, 1, 0.0f, 0.0f);
    const float xs[] = {0.0f, 10.0f, 20.0f};
    for (float x : xs)
        leader->AppendGoal(new ZVUGLocation(kO + x, kO + 10.4f, 0, true, false, false, 0, false, 0, true, false, false),
                           0);
    ZVComplexUnit* joiner = w.Add(classes->soldier, 1, 11.0f, 9.0f);
    w.Select({joiner}, 1);
    ZVMJoinPatrolRoute join(leader->GetID(), 0);
    ASSERT_TRUE(w.Send(join, 1));
    std::vector<float> got;
    ZVGoalQueueContainer* queue = joiner->GetGoalQueue(0);
    for (size_t i = 0; i < queue->GetSize(); ++i) {
        auto* goal = dynamic_cast<ZVUGLocation*>(queue->GetAt(i));
        ASSERT_NE(goal, nullptr);
        EXPECT_TRUE(goal->IsPatrolPoint());
        EXPECT_EQ(goal->mPoint.GetY(), kO + 10.0f);
        got.push_back(goal->mPoint.GetX() - kO);
    }
    EXPECT_EQ(got, (std::vector<float>{10.0f, 20.0f, 0.0f}));
    // A source without goals, or a town route, leaves the units as they are.
    ZVComplexUnit* idle = w.Add(classes->soldier, 1, 3.0f, 3.0f);
    ZVMJoinPatrolRoute fromIdle(idle->GetID(), 0), fromTown(leader->GetID(), 1);
    for (ZVMJoinPatrolRoute* m : {&fromIdle, &fromTown}) {
        ASSERT_TRUE(w.Send(*m, 1));
        EXPECT_EQ(joiner->GetGoalQueue(0)->GetSize(), 3u);
    }
}

TEST_F(OrderFamilies, ExploreAndHealFormOneGroupPerCategoryAlikeOnTwoMachines)
{
    FamilyWorld a, b;
    for (FamilyWorld* w : {&a, &b}) {
        std::vector<ZVComplexUnit*> units;
        for (int i = 0; i < 3; ++i) units.push_back(w->Add(classes->soldier, 1, float(i), 0.0f));
        units.push_back(w->Add(classes->airplane, 1, 5.0f, 5.0f));
        ZVComplexUnit* hurt = w->Add(classes->soldier, 2, 20.0f, 20.0f);
        w->Select(units, 1);
        ZVMExplore explore;
        ASSERT_TRUE(w->Send(explore, 1));
        for (ZVComplexUnit* u : units) EXPECT_NE(dynamic_cast<ZVUGExplore*>(u->GetCurrentGoal()), nullptr);
        EXPECT_EQ(units[3]->GetStateCode(), 1000) << "the landed airplane takes off to explore";
        // Members that may not heal the patient (these heal nobody) keep
        // what they do.
        ZVMHealUnit heal(hurt->GetID());
        ASSERT_TRUE(w->Send(heal, 1));
        for (ZVComplexUnit* u : units) {
            EXPECT_EQ(dynamic_cast<ZVUGHealUnit*>(u->GetCurrentGoal()), nullptr);
            EXPECT_NE(dynamic_cast<ZVUGExplore*>(u->GetCurrentGoal()), nullptr);
        }
    }
    // Land and air: two groups each time, two draws per order.
    EXPECT_EQ(a.mDraws, 4u);
    EXPECT_EQ(a.mAcknowledged, b.mAcknowledged);
    EXPECT_EQ(a.Checksum(), b.Checksum());
    // A patient that does not exist heals nobody.
    const uint32_t before = a.Checksum();
    ZVMHealUnit nobody(0x02FFFFF0u);
    ASSERT_TRUE(a.Send(nobody, 1));
    EXPECT_EQ(a.Checksum(), before);
}

TEST_F(OrderFamilies, BehaviourOrdersChangeOnlyTheSendersUnitsAndPlayer)
{
    FamilyWorld w;
    ZVComplexUnit* s1 = w.Add(classes->soldier, 1, 0.0f, 0.0f);
    ZVComplexUnit* s2 = w.Add(classes->soldier, 1, 1.0f, 0.0f);
    w.Select({s1, s2}, 1);

    // The first member offering the ability decides for everyone.
    s2->EnableAutoCast(kAbility);
    ZVMToggleAutoCast toggle(kAbility);
    ASSERT_TRUE(w.Send(toggle, 1));
    EXPECT_EQ(s1->IsAutoCastEnabled(kAbility), s2->IsAutoCastEnabled(kAbility));
    const bool after = s1->IsAutoCastEnabled(kAbility);
    ASSERT_TRUE(w.Send(toggle, 1));
    EXPECT_NE(s1->IsAutoCastEnabled(kAbility), after);
    EXPECT_EQ(s1->IsAutoCastEnabled(kAbility), s2->IsAutoCastEnabled(kAbility));

    // The barrage flag goes; the default behaviour is recorded and a
    // client answers the host's.
    s1->mFlags.Set(11);
    ZVMCancelArtilleryBarage cancel(s1->GetID());
    ASSERT_TRUE(w.Send(cancel, 1));
    EXPECT_FALSE(s1->mFlags.Test(11));
    int answers = 0;
    w.execution.mAnswerDefaultBehavior = [&] { ++answers; };
    ZVMDefaultUnitBehavior asked(1, 4, 1);
    ASSERT_TRUE(w.Send(asked, 1));
    EXPECT_EQ(w.Player(1).mDefaultBehavior, 4u);
    EXPECT_EQ(answers, 1);
    ZVMDefaultUnitBehavior answer(1, 3, 0);
    ASSERT_TRUE(w.Send(answer, 1));
    EXPECT_EQ(w.Player(1).mDefaultBehavior, 3u);
    EXPECT_EQ(answers, 1);
}

// Removing an item from a building works on every selected living building
// of its class: once, five times, or the whole queue; a building not yet
// built gives up items only five at a time.
TEST_F(OrderFamilies, RemovingAnItemEmptiesTheSelectedBuildingsOfItsClass)
{
    constexpr int32_t kInWork = 9;
    struct Case {
        const char* what;
        uint8_t cancelAll, fiveTimes, built;
        std::vector<uint32_t> left;
        bool inWorkStops;
    };
    const Case cases[] = {
        {"once", 0, 0, 1, {8, 7}, false},
        {"five times", 0, 1, 1, {8}, false},
        {"the whole queue", 1, 0, 1, {}, true},
        {"once, not built", 0, 0, 0, {7, 8, 7}, false},
        {"five times, not built", 0, 1, 0, {8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w;
        ZVComplexUnit* named = w.Add(classes->barracks, 1, 0.0f, 0.0f);
        ZVComplexUnit* second = w.Add(classes->barracks, 1, 4.0f, 0.0f);
        ZVComplexUnit* unselected = w.Add(classes->barracks, 1, 8.0f, 0.0f);
        ZVComplexUnit* airport = w.Add(classes->airport, 1, 12.0f, 0.0f);
        for (ZVComplexUnit* b : {named, second, unselected, airport}) {
            b->mConstructionComplete = c.built;
            b->mProductionQueue = {{7, {}}, {8, {}}, {7, {}}};
            b->mProductionItemId = kInWork;
        }
        w.Select({named, second, airport}, 1);
        ZVMRemoveTechnology removal(named->GetID(), 7, c.cancelAll, c.fiveTimes);
        ASSERT_TRUE(w.Send(removal, 1));
        auto queue = [](const ZVComplexUnit* b) {
            std::vector<uint32_t> ids;
            for (const ZVProductionItem& item : b->mProductionQueue) ids.push_back(item.mItemId);
            return ids;
        };
        for (ZVComplexUnit* b : {named, second}) {
            EXPECT_EQ(queue(b), c.left);
            const bool stops = c.inWorkStops && b->GetClass()->IsBuilding();
            EXPECT_EQ(b->mProductionItemId, stops ? kzvNoProduction : kInWork);
        }
        for (ZVComplexUnit* b : {unselected, airport}) EXPECT_EQ(queue(b), (std::vector<uint32_t>{7, 8, 7}));
    }
    // Another player may not empty the building.
    FamilyWorld w;
    ZVComplexUnit* barracks = w.Add(classes->barracks, 1, 0.0f, 0.0f);
    barracks->mConstructionComplete = 1;
    barracks->mProductionQueue = {{7, {}}};
    ZVMRemoveTechnology removal(barracks->GetID(), 7, 1, 0);
    EXPECT_FALSE(w.Send(removal, 2));
    EXPECT_EQ(barracks->mProductionQueue.size(), 1u);
}

// Casting a calamity: player 1's casters (class 20, listed by the cast
// node) spend mana, at once or after walking into range; the player's own
// power spends a stored charge whatever the cast did.
class CalamityCasts : public OrderFamilies {
protected:
    static constexpr int32_t kCastNode = 1700;  // casters cast calamity 50 at a location
    static constexpr int32_t kAtOnceNode = 1808; // casters cast calamity 50 where they stand
    static constexpr int32_t kPowerNode = 1701;  // the player casts calamity 51 over the world
    static constexpr int32_t kSetNode = 1962, kClassNode = 1958; // casters share the mana they spend
    void SetUp() override
    {
        OrderFamilies::SetUp();
        auto epochs = techtest::Epochs();
        ZVTechRecord cast = techtest::Tech(kCastNode), atOnce = techtest::Tech(kAtOnceNode);
        cast.mOfferings = {20};
        atOnce.mOfferings = {20};
        ZVTechRecord power = techtest::Tech(kPowerNode, kzvTechKindCounted);
        ZVTechRecord setShared = techtest::Tech(kSetNode), classShared = techtest::Tech(kClassNode);
        setShared.mOfferings = {20};
        classShared.mOfferings = {20};
        epochs[0].mNodes = {cast, atOnce, power, setShared, classShared};
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
        ZVCalamityClass location;
        location.mType = 50;
        location.mCost = 10;
        location.mTargetKind = 2;
        manager.SetCalamityClass(location);
        ZVCalamityClass global;
        global.mType = 51;
        global.mTargetKind = 1;
        manager.SetCalamityClass(global);
        manager.mCaster = [](const ZVCalamityCast& c) {
            sCasts.push_back(c);
            return true;
        };
        manager.mCanCastWithoutCaster = [](const ZVCalamityClass&, const void*, int32_t, int32_t, uint32_t) {
            return int32_t(0);
        };
        ZVGetAutoCastServices().mCanCastAt = [](const ZVCalamityClass&, const ZVComplexUnit&, int32_t, int32_t,
                                                const ZVComplexUnit*) { return int32_t(0); };
        sCasts.clear();
    }
    void TearDown() override
    {
        ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
        manager.ClearCalamityClasses();
        manager.mCaster = nullptr;
        manager.mCanCastWithoutCaster = nullptr;
        ZVGetAutoCastServices().mCanCastAt = nullptr;
        ZVSetTechTreeTemplate(nullptr);
        OrderFamilies::TearDown();
    }
    void Prepare(FamilyWorld& w)
    {
        ZVPlayer& p = w.Player(1);
        p.Initialise(mTemplate);
        p.mTechTree->SetEpochRange(0, 13);
        p.mTechTree->Initialise(false, true, true, false);
        w.execution.mNodeCalamityType = [](const ZVPlayer&, int32_t node, uint32_t& type) {
            type = node == kPowerNode ? 51u : 50u;
            return true;
        };
    }
    static size_t WalkingCasts(const std::vector<ZVComplexUnit*>& units)
    {
        size_t n = 0;
        for (ZVComplexUnit* u : units) n += GoalIn<ZVUGCastCalamity>(u, 0) != nullptr ? 1 : 0;
        return n;
    }

    ZVTechTree mTemplate;
    static inline std::vector<ZVCalamityCast> sCasts;
};

TEST_F(CalamityCasts, TheFirstQualifyingCasterOrEveryOneCasts)
{
    struct Case {
        const char* what;
        int32_t node;
        bool everyCaster;
        int32_t mana;
        size_t walking, castsAtOnce;
        int32_t manaLeft; // of the two casters together
    };
    const Case cases[] = {
        {"the first walks into range", kCastNode, false, 20, 1, 0, 40},
        {"every caster walks", kCastNode, true, 20, 2, 0, 40},
        {"the first casts at once", kAtOnceNode, false, 20, 0, 1, 30},
        {"every caster casts at once", kAtOnceNode, true, 20, 0, 2, 20},
        {"too little mana", kCastNode, true, 5, 0, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sCasts.clear();
        ZVCalamityClass location = *ZVCalamityManager::GetSingleton().GetCalamityClass(50);
        location.mEveryCaster = c.everyCaster;
        ZVCalamityManager::GetSingleton().SetCalamityClass(location);
        FamilyWorld w;
        Prepare(w);
        ZVComplexUnit* a = w.Add(classes->soldier, 1, 0.0f, 0.0f);
        ZVComplexUnit* b = w.Add(classes->soldier, 1, 2.0f, 0.0f);
        ZVComplexUnit* cart = w.Add(classes->cart, 1, 4.0f, 0.0f);
        for (ZVComplexUnit* u : {a, b, cart}) u->mAbilityPoints = c.mana;
        w.Select({a, b, cart}, 1);
        ZVMCastCalamity cast(a->GetID(), kzvNoUnit, kO + 9.0f, kO + 9.0f, 0.0f, uint32_t(c.node));
        ASSERT_TRUE(w.Send(cast, 1));
        EXPECT_EQ(WalkingCasts({a, b}), c.walking);
        EXPECT_EQ(GoalIn<ZVUGCastCalamity>(cart, 0), nullptr);
        EXPECT_EQ(sCasts.size(), c.castsAtOnce);
        EXPECT_EQ(a->mAbilityPoints + b->mAbilityPoints, c.manaLeft);
        EXPECT_EQ(cart->mAbilityPoints, c.mana);
        for (const ZVCalamityCast& done : sCasts) EXPECT_EQ(done.mPlayerNumber, 1u);
    }
}

TEST_F(CalamityCasts, APlayersPowerSpendsAChargeAndADeadTargetStopsTheOrder)
{
    FamilyWorld w;
    Prepare(w);
    ZVComplexUnit* caster = w.Add(classes->soldier, 1, 0.0f, 0.0f);
    caster->mAbilityPoints = 20;
    w.Select({caster}, 1);
    // No charge: nothing.
    ZVMCastCalamity power(0, kzvNoUnit, kO, kO, 0.0f, uint32_t(kPowerNode));
    ASSERT_TRUE(w.Send(power, 1));
    EXPECT_TRUE(sCasts.empty());
    // A charge: one cast by nobody, and the charge is gone.
    w.Player(1).AddCountedItem(kPowerNode);
    ASSERT_TRUE(w.Send(power, 1));
    ASSERT_EQ(sCasts.size(), 1u);
    EXPECT_EQ(sCasts[0].mType, 51u);
    EXPECT_EQ(sCasts[0].mCasterID, 0xFFFFFFFFu);
    EXPECT_FALSE(w.Player(1).HasCountedItem(kPowerNode));
    // A dead target: the casters do nothing.
    ZVComplexUnit* dead = w.Add(classes->soldier, 2, 6.0f, 0.0f);
    dead->mHitPoints = 0;
    ZVMCastCalamity atDead(caster->GetID(), dead->GetID(), kO + 6.0f, kO, 0.0f, uint32_t(kCastNode));
    ASSERT_TRUE(w.Send(atDead, 1));
    EXPECT_EQ(GoalIn<ZVUGCastCalamity>(caster, 0), nullptr);
    EXPECT_EQ(caster->mAbilityPoints, 20);
}

// The two shared-mana nodes, cast at once over the world: the first pays
// from the mana of the owner's finished units of power 68's unit set, when
// the owner holds flag 30 and the power is switched on; the second from its
// caster's own class (fellows over the cost lose it, the rest are emptied)
// under flag 27. Without its flag neither changes any mana.
class SharedManaCasts : public CalamityCasts {
protected:
    static constexpr int32_t kUnitSetTable = 22, kShared = 5;
    // The fixture's classes are the world's only ones.
    class SetClasses : public ZVUnitSetClassTable {
    public:
        bool HasClass(uint32_t) const override { return true; }
        uint32_t GetUnitType(uint32_t) const override { return 1; }
        bool GetSetBit(uint32_t, uint32_t) const override { return false; }
    };
    void SetUp() override
    {
        CalamityCasts::SetUp();
        if (HasFatalFailure()) return;
        ZVCalamityClass global;
        global.mType = 52;
        global.mCost = 10;
        global.mTargetKind = 1;
        ZVCalamityManager::GetSingleton().SetCalamityClass(global);
        // Set 5: the soldiers and the carts.
        std::vector<ZVTableRecord> sets(size_t(kShared + 1), ZVTableRecord(ZVFindTableInfo(kUnitSetTable)->mLayout));
        sets[size_t(kShared)].SetInt(104, kShared);
        sets[size_t(kShared)].SetInt(168, classes->soldier->mId);
        sets[size_t(kShared)].SetInt(172, classes->cart->mId);
        ZVGetTable(kUnitSetTable)->Assign(sets);
        gUnitSetManager.SetClassTable(&mSetClasses);
        ASSERT_EQ(gUnitSetManager.Load(), 0);
        gUnitSetManager.SetBitsReady(false);
    }
    void TearDown() override
    {
        gUnitSetManager.Clear();
        gUnitSetManager.SetClassTable(nullptr);
        ZVGetTable(kUnitSetTable)->Assign({});
        ZVGetTable(34)->Assign({});
        CalamityCasts::TearDown();
    }
    // Power 68 in the table, switched on or off; or no table at all.
    static void PowerTable(int enabled)
    {
        if (enabled < 0) {
            ZVGetTable(34)->Assign({});
            return;
        }
        std::vector<ZVTableRecord> powers(60, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        for (int32_t i = 0; i < 60; ++i) powers[size_t(i)].SetInt(4, 38 + i);
        powers[30].SetInt(12, kShared);
        powers[30].SetByte(52, uint8_t(enabled));
        ZVGetTable(34)->Assign(powers);
    }
    SetClasses mSetClasses;
};

TEST_F(SharedManaCasts, AnInstantCastIsPaidByTheUnitsItsNodesPowerNames)
{
    struct Case {
        const char* what;
        int32_t node;
        uint32_t flag; // the owner's ability flag, 60 for none
        int enabled;   // power 68's switch, -1 without the table
        // The mana left: the caster, a fellow soldier, a poor fellow (8),
        // an unfinished soldier, a cart, another player's soldier.
        std::vector<int32_t> left;
    };
    const Case cases[] = {
        {"the set shares", kSetNode, 30, 1, {10, 10, 10, 20, 10, 20}},
        {"the set's power switched off", kSetNode, 30, 0, {20, 20, 8, 20, 20, 20}},
        {"the set's power missing", kSetNode, 30, -1, {20, 20, 8, 20, 20, 20}},
        {"the set without its flag", kSetNode, 27, 1, {20, 20, 8, 20, 20, 20}},
        {"the class shares", kClassNode, 27, 1, {10, 10, 0, 10, 20, 20}},
        {"the class without its flag", kClassNode, 30, 1, {20, 20, 8, 20, 20, 20}},
        {"another node: the caster alone", kAtOnceNode, 30, 1, {10, 20, 8, 20, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sCasts.clear();
        PowerTable(c.enabled);
        FamilyWorld w;
        Prepare(w);
        w.execution.mNodeCalamityType = [](const ZVPlayer&, int32_t node, uint32_t& type) {
            type = node == kAtOnceNode ? 50u : 52u;
            return true;
        };
        if (c.flag < 60) w.Player(1).mAbilityFlags.Set(c.flag);
        ZVComplexUnit* caster = w.Add(classes->soldier, 1, 0.0f, 0.0f);
        ZVComplexUnit* fellow = w.Add(classes->soldier, 1, 2.0f, 0.0f);
        ZVComplexUnit* poor = w.Add(classes->soldier, 1, 4.0f, 0.0f);
        ZVComplexUnit* unfinished = w.Add(classes->soldier, 1, 6.0f, 0.0f);
        ZVComplexUnit* cart = w.Add(classes->cart, 1, 8.0f, 0.0f);
        ZVComplexUnit* other = w.Add(classes->soldier, 2, 10.0f, 0.0f);
        const std::vector<ZVComplexUnit*> units = {caster, fellow, poor, unfinished, cart, other};
        for (ZVComplexUnit* u : units) {
            u->mAbilityPoints = u == poor ? 8 : 20;
            u->mConstructionComplete = u == unfinished ? 0 : 1;
        }
        w.Select({caster}, 1);
        ZVMCastCalamity cast(caster->GetID(), kzvNoUnit, kO + 9.0f, kO + 9.0f, 0.0f, uint32_t(c.node));
        ASSERT_TRUE(w.Send(cast, 1));
        EXPECT_EQ(sCasts.size(), 1u);
        std::vector<int32_t> left;
        for (ZVComplexUnit* u : units) left.push_back(u->mAbilityPoints);
        EXPECT_EQ(left, c.left);
    }
}

// Research in the selected buildings: a unit is made in the one with the
// shortest queue, a repeatable item in every one; an item tied to power 51
// takes a building only once the unit it makes has stopped and its queue is
// empty; the mode switch queues nothing and is heard on the sender's machine.
class ResearchOrders : public OrderFamilies {
protected:
    static constexpr int32_t kUnitItem = 1710;    // makes a soldier
    static constexpr int32_t kImprovement = 1711; // repeatable, tied to no power
    static constexpr int32_t kReplacing = 1712;   // tied to power 51
    static constexpr int32_t kModeOn = 1713;      // secondary code 49
    static constexpr int32_t kModeOff = 1714;     // secondary code 50
    static constexpr int32_t kCommandMode = 1715; // tied to power 67
    static constexpr int32_t kSecondCommand = 1716; // tied to power 78
    static constexpr int32_t kSpecialMode = 1717; // tied to power 81
    static constexpr int32_t kWorkingMode = 1718; // secondary code 48
    static constexpr int32_t kManaZone = 1719;    // secondary code 57
    static constexpr int32_t kSpecialModeCost = 5; // power 81's third value
    void SetUp() override
    {
        OrderFamilies::SetUp();
        auto epochs = techtest::Epochs();
        ZVTechRecord unit = techtest::Tech(kUnitItem), improvement = techtest::Tech(kImprovement, kzvTechKindRepeatable);
        unit.SetInt(164, classes->soldier->mId);
        unit.mBlock[172] = 1;
        ZVTechRecord replacing = techtest::Tech(kReplacing, kzvTechKindRepeatable);
        replacing.SetInt(228, 9451);
        epochs[0].mNodes = {unit, improvement, replacing};
        for (auto [id, code] : {std::pair{kModeOn, kzvModeSwitchOnCode}, std::pair{kModeOff, kzvModeSwitchOffCode},
                                std::pair{kWorkingMode, kzvWorkingModeCode}, std::pair{kManaZone, kzvManaZoneCode}}) {
            ZVTechRecord item = techtest::Tech(id, kzvTechKindRepeatable);
            item.SetInt(208, code);
            epochs[0].mNodes.push_back(item);
        }
        for (auto [id, power] : {std::pair{kCommandMode, 67}, std::pair{kSecondCommand, 78},
                                 std::pair{kSpecialMode, 81}}) {
            ZVTechRecord item = techtest::Tech(id, kzvTechKindRepeatable);
            item.SetInt(228, 9400 + power);
            epochs[0].mNodes.push_back(item);
        }
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        std::vector<ZVTableRecord> powers(44, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        for (int32_t power : {51, 67, 78, 81}) {
            powers[size_t(power - 38)].SetInt(4, power);
            powers[size_t(power - 38)].SetInt(20, 9400 + power);
        }
        powers[81 - 38].SetInt(32, kSpecialModeCost);
        ZVGetTable(34)->Assign(powers);
        // The house define covers the barracks' class.
        ZVTableRecord house(ZVFindTableInfo(40)->mLayout);
        house.SetInt(4, kzvModeSwitchDefine);
        house.SetInt(108, classes->barracks->mId);
        ZVGetTable(40)->Assign({house});
    }
    void TearDown() override
    {
        ZVComplexUnit::sSpeedBoostCost = 0;
        ZVGetTable(40)->Assign({});
        ZVGetTable(34)->Assign({});
        ZVSetTechTreeTemplate(nullptr);
        OrderFamilies::TearDown();
    }
    void Prepare(FamilyWorld& w)
    {
        ZVPlayer& p = w.Player(1);
        p.Initialise(mTemplate);
        p.mTechTree->SetEpochRange(0, 13);
        p.mTechTree->Initialise(false, true, true, false);
        w.execution.mPlaySound = [this](int32_t sound) { mSounds.push_back(sound); };
    }
    // What a building makes and has queued, in order.
    static std::vector<int32_t> Work(const ZVComplexUnit* b)
    {
        std::vector<int32_t> ids;
        if (b->mProductionItemId != kzvNoProduction) ids.push_back(b->mProductionItemId);
        for (const ZVProductionItem& item : b->mProductionQueue) ids.push_back(int32_t(item.mItemId));
        return ids;
    }

    ZVTechTree mTemplate;
    std::vector<int32_t> mSounds;
};

TEST_F(ResearchOrders, ItemsGoToTheShortestQueueToEveryBuildingOrWaitForTheUnitInWork)
{
    using Ids = std::vector<int32_t>;
    struct Case {
        const char* what;
        int32_t item;
        Ids first, second; // before: the item in work (when any) and the queue
        Ids firstAfter, secondAfter;
    };
    const Case cases[] = {
        {"a unit: the shorter queue", kUnitItem, {kImprovement, kImprovement}, {kImprovement},
         {kImprovement, kImprovement}, {kImprovement, kUnitItem}},
        {"a repeatable item: every building", kImprovement, {kUnitItem}, {}, {kUnitItem, kImprovement}, {kImprovement}},
        {"replacing: the unit in work stops", kReplacing, {kUnitItem}, {kImprovement}, {kReplacing},
         {kImprovement}},
        {"replacing: a queue left after the stop", kReplacing, {}, {kUnitItem, kUnitItem}, {kReplacing},
         {kUnitItem}},
        {"the mode switch queues nothing", kModeOn, {}, {kUnitItem}, {}, {kUnitItem}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w;
        Prepare(w);
        ZVComplexUnit* first = w.Add(classes->barracks, 1, 0.0f, 0.0f);
        ZVComplexUnit* second = w.Add(classes->barracks, 1, 4.0f, 0.0f);
        for (auto [b, work] : {std::pair{first, &c.first}, std::pair{second, &c.second}}) {
            b->mConstructionComplete = 1;
            for (size_t i = 0; i < work->size(); ++i) {
                if (i == 0)
                    b->mProductionItemId = (*work)[0];
                else
                    b->mProductionQueue.push_back({uint32_t((*work)[i]), {}});
            }
        }
        w.Select({first, second}, 1);
        ZVMResearchTechnology order(first->GetID(), uint32_t(c.item), 0);
        ASSERT_TRUE(w.Send(order, 1));
        EXPECT_EQ(Work(first), c.firstAfter);
        EXPECT_EQ(Work(second), c.secondAfter);
    }
}

// The building the order names: a computer player's makes a one-building
// item unless a selected building has a shorter queue; a human player's item
// goes only to a selected building. An item for every building goes only to
// the selected ones, whoever sends it.
TEST_F(ResearchOrders, AComputerPlayersNamedBuildingMakesTheItemWhenNoSelectedOneIsShorter)
{
    using Ids = std::vector<int32_t>;
    struct Case {
        const char* what;
        bool human;
        int32_t item;
        bool selectOther; // the other building is selected (the named one never is)
        Ids namedAfter, otherAfter;
    };
    const Case cases[] = {
        {"computer, nothing selected: the named building", false, kUnitItem, false, {kImprovement, kUnitItem}, {}},
        {"human, nothing selected: nothing", true, kUnitItem, false, {kImprovement}, {}},
        {"computer, a shorter selected queue takes it", false, kUnitItem, true, {kImprovement}, {kUnitItem}},
        {"human, a selected building takes it", true, kUnitItem, true, {kImprovement}, {kUnitItem}},
        {"computer, an item for every building: the selected only", false, kImprovement, false, {kImprovement}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w;
        Prepare(w);
        w.Player(1).SetHuman(c.human);
        ZVComplexUnit* named = w.Add(classes->barracks, 1, 0.0f, 0.0f);
        ZVComplexUnit* other = w.Add(classes->barracks, 1, 4.0f, 0.0f);
        named->mConstructionComplete = other->mConstructionComplete = 1;
        named->mProductionItemId = kImprovement;
        w.Select(c.selectOther ? std::vector<ZVComplexUnit*>{other} : std::vector<ZVComplexUnit*>{}, 1);
        ZVMResearchTechnology order(named->GetID(), uint32_t(c.item), 0);
        ASSERT_TRUE(w.Send(order, 1));
        EXPECT_EQ(Work(named), c.namedAfter);
        EXPECT_EQ(Work(other), c.otherAfter);
    }
}

TEST_F(ResearchOrders, TheModeSwitchIsHeardOnlyOnTheSendersMachine)
{
    for (uint32_t local : {1u, 2u}) {
        SCOPED_TRACE(local);
        FamilyWorld w;
        Prepare(w);
        w.world.mLocalPlayer = local;
        mSounds.clear();
        ZVComplexUnit* barracks = w.Add(classes->barracks, 1, 0.0f, 0.0f);
        barracks->mConstructionComplete = 1;
        w.Select({barracks}, 1);
        ZVMResearchTechnology order(barracks->GetID(), uint32_t(kModeOn), 0);
        ASSERT_TRUE(w.Send(order, 1));
        EXPECT_EQ(mSounds, local == 1 ? std::vector<int32_t>{kzvModeSwitchOnSound} : std::vector<int32_t>{});
        EXPECT_TRUE(Work(barracks).empty());
    }
}

// The mode switch reaches every selected unit of a class the house define
// covers, whatever the building named; other units keep their mode.
TEST_F(ResearchOrders, TheModeSwitchTurnsTheHouseDefinesUnitsOnAndOff)
{
    FamilyWorld w;
    Prepare(w);
    ZVComplexUnit* house = w.Add(classes->barracks, 1, 0.0f, 0.0f);
    ZVComplexUnit* unfinished = w.Add(classes->barracks, 1, 4.0f, 0.0f);
    ZVComplexUnit* soldier = w.Add(classes->soldier, 1, 8.0f, 0.0f);
    ZVComplexUnit* others = w.Add(classes->barracks, 2, 12.0f, 0.0f);
    house->mConstructionComplete = 1;
    unfinished->mConstructionComplete = 0;
    w.Select({house, unfinished, soldier}, 1);
    w.Select({others}, 2);
    for (auto [item, on] : {std::pair{kModeOn, 1}, std::pair{kModeOff, 0}, std::pair{kModeOn, 1}}) {
        ZVMResearchTechnology order(soldier->GetID(), uint32_t(item), 0);
        ASSERT_TRUE(w.Send(order, 1));
        EXPECT_EQ(house->mModes.mModeOn, on);
        EXPECT_EQ(unfinished->mModes.mModeOn, on);
        EXPECT_EQ(soldier->mModes.mModeOn, 0);
        EXPECT_EQ(others->mModes.mModeOn, 0);
        EXPECT_TRUE(Work(house).empty());
    }
}

// The unit commands switch a mode of each selected building of the named
// building's class once (the five-times flag repeats nothing) instead of
// queueing the item.
TEST_F(ResearchOrders, UnitCommandsSwitchEachSelectedBuildingsModeInsteadOfQueueing)
{
    struct Member {
        uint8_t command, second, special, working, zone;
        int32_t mana;
    };
    using Members = std::vector<Member>;
    struct Case {
        const char* what;
        int32_t item;
        Members before, after;
        std::vector<size_t> queued; // members that took the item instead
    };
    const Case cases[] = {
        {"power 67: the command mode on", kCommandMode, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
         {{1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}, {}},
        {"power 67: and off again", kCommandMode, {{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
         {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}, {}},
        {"power 78: the second command", kSecondCommand, {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},
         {{0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, {}},
        {"power 81: paid with mana either way", kSpecialMode, {{0, 0, 0, 0, 0, 7}, {0, 0, 1, 0, 0, 5}},
         {{0, 0, 1, 0, 0, 2}, {0, 0, 0, 0, 0, 0}}, {}},
        {"power 81: too little mana changes nothing", kSpecialMode, {{0, 0, 0, 0, 0, 4}, {0, 0, 1, 0, 0, 4}},
         {{0, 0, 0, 0, 0, 4}, {0, 0, 1, 0, 0, 4}}, {}},
        {"code 48: more off, all on", kWorkingMode, {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
         {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}}, {}},
        {"code 48: more on, all off", kWorkingMode, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}},
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, {}},
        {"code 48: all off, on", kWorkingMode, {{0, 0, 0, 0, 0, 0}}, {{0, 0, 0, 1, 0, 0}}, {}},
        {"code 48: a tie takes the first's", kWorkingMode, {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
         {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}}, {}},
        {"code 48: a tie the other way", kWorkingMode, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}},
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, {}},
        {"code 57: paid, or too little mana", kManaZone, {{0, 0, 0, 0, 0, 6}, {0, 0, 0, 0, 0, 3}},
         {{0, 0, 0, 0, 1, 2}, {0, 0, 0, 0, 0, 3}}, {}},
        {"code 57: an active zone takes the item", kManaZone, {{0, 0, 0, 0, 1, 9}, {0, 0, 0, 0, 0, 9}},
         {{0, 0, 0, 0, 1, 9}, {0, 0, 0, 0, 1, 5}}, {0}},
    };
    ZVComplexUnit::sSpeedBoostCost = 4;
    for (const Case& c : cases) {
        for (uint32_t fiveTimes : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.what) + (fiveTimes != 0 ? ", five times" : ""));
            FamilyWorld w;
            Prepare(w);
            std::vector<ZVComplexUnit*> members;
            for (size_t i = 0; i < c.before.size(); ++i)
                members.push_back(w.Add(classes->barracks, 1, 4.0f * float(i), 0.0f));
            w.Select(members, 1);
            // The rows follow the selection's order.
            const ZVSelectedGroup& selection = w.Orders(1).GetSelection();
            ASSERT_EQ(selection.GetUnitCount(), members.size());
            for (size_t i = 0; i < members.size(); ++i) {
                ZVComplexUnit* b = members[i] = selection.GetUnit(i);
                const Member& m = c.before[i];
                b->mConstructionComplete = 1;
                b->mEventEffectOn = m.command;
                b->mCivPowerBonus = m.second;
                b->mModes.mSpecialMode = m.special;
                b->mModes.mWorkingMode = m.working;
                b->mSpeedBoost = m.zone;
                b->mAbilityPoints = m.mana;
            }
            ZVMResearchTechnology order(members[0]->GetID(), uint32_t(c.item), fiveTimes);
            ASSERT_TRUE(w.Send(order, 1));
            for (size_t i = 0; i < members.size(); ++i) {
                SCOPED_TRACE(i);
                const ZVComplexUnit* b = members[i];
                const Member& m = c.after[i];
                EXPECT_EQ(b->mEventEffectOn, m.command);
                EXPECT_EQ(b->mCivPowerBonus, m.second);
                EXPECT_EQ(b->mModes.mSpecialMode, m.special);
                EXPECT_EQ(b->mModes.mWorkingMode, m.working);
                EXPECT_EQ(b->mSpeedBoost, m.zone);
                EXPECT_EQ(b->mAbilityPoints, m.mana);
                const bool queued = std::find(c.queued.begin(), c.queued.end(), i) != c.queued.end();
                EXPECT_EQ(Work(b).size(), queued ? (fiveTimes != 0 ? 5u : 1u) : 0u);
            }
        }
    }
}

namespace {

// Whether a unit is in the game is the world's to change; the test reaches
// it through a pointer to the member.
struct ValidAccess : RTSUnit {
    using RTSUnit::SetIsValid;
};
void SetInGame(ZVComplexUnit& u, bool valid)
{
    void (RTSUnit::*set)(bool) = &ValidAccess::SetIsValid;
    (u.*set)(valid);
}

} // namespace

// The command mode tells its event the unit the building works at; a unit
// that has left the game is none, as a game loaded from a save finds it.
TEST_F(ResearchOrders, TheCommandModeTellsNoWorkTargetGoneFromTheGame)
{
    static std::vector<const ZVUnit*> sTold;
    sTold.clear();
    struct Kept {
        ZVCombatServices& combat = ZVGetCombatServices();
        decltype(ZVCombatServices::mCreateEvent) event = combat.mCreateEvent;
        ~Kept() { combat.mCreateEvent = event; }
    } kept;
    kept.combat.mCreateEvent = [](ZVUnit&, const ZVEventCall& call) {
        if (call.mEvent == 94) sTold.push_back(call.mOther);
        return std::vector<uint32_t>{};
    };
    for (bool inGame : {true, false}) {
        SCOPED_TRACE(inGame ? "in the game" : "gone from the game");
        FamilyWorld w;
        Prepare(w);
        ZVComplexUnit* building = w.Add(classes->barracks, 1, 0.0f, 0.0f);
        ZVComplexUnit* site = w.Add(classes->soldier, 2, 6.0f, 0.0f);
        building->mConstructionComplete = 1;
        building->mWorkTarget.Set(site);
        if (!inGame) SetInGame(*site, false);
        w.Select({building}, 1);
        sTold.clear();
        ZVMResearchTechnology order(building->GetID(), uint32_t(kCommandMode), 0);
        ASSERT_TRUE(w.Send(order, 1));
        EXPECT_EQ(building->mEventEffectOn, 1);
        ASSERT_EQ(sTold.size(), 1u);
        EXPECT_EQ(sTold[0], inGame ? site : nullptr);
        SetInGame(*site, true);
        building->mWorkTarget.Set(nullptr);
    }
}

// A computer player that resigns leaves; while two or more players go on
// playing it is switched off and its units stand idle with nothing queued.
TEST_F(OrderFamilies, AResigningComputerPlayersUnitsStandStillWhileOthersPlay)
{
    struct Case {
        const char* what;
        uint32_t players;
        bool stopped;
    };
    const Case cases[] = {
        {"two others play on", 4, true},
        {"one other is left", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w(c.players);
        w.Player(2).SetHuman(false);
        ZVComplexUnit* soldier = w.Add(classes->soldier, 2, 0.0f, 0.0f);
        ZVComplexUnit* barracks = w.Add(classes->barracks, 2, 4.0f, 0.0f);
        soldier->SetState(2001);
        barracks->mConstructionComplete = 1;
        barracks->mProductionQueue = {{7, {}}};
        std::vector<uint32_t> deactivated;
        w.execution.mDeactivateComputerPlayer = [&](uint32_t n) { deactivated.push_back(n); };
        ZVMCPResignation resign(2, 1);
        ASSERT_TRUE(w.Send(resign, 1));
        EXPECT_EQ(w.Player(2).GetQuitState(), 2);
        EXPECT_EQ(deactivated, c.stopped ? std::vector<uint32_t>{2} : std::vector<uint32_t>{});
        EXPECT_EQ(soldier->GetStateCode(), c.stopped ? 5000 : 2001);
        EXPECT_EQ(barracks->mProductionQueue.empty(), c.stopped);
    }
}

// Each switch flips its mode on a living unit of the sender and back again;
// another's unit or a dead one keeps its mode.
TEST_F(OrderFamilies, SweatShopAndSuperSiegeSwitchTheSendersLivingUnit)
{
    struct Case {
        const char* what;
        uint32_t from;
        bool dead;
        int flips; // of two sends
    };
    const Case cases[] = {
        {"own living unit", 1, false, 2},
        {"another's unit", 2, false, 0},
        {"own dead unit", 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w;
        ZVComplexUnit* u = w.Add(classes->soldier, 1, 0.0f, 0.0f);
        if (c.dead) u->mHitPoints = 0;
        for (int superSiege = 0; superSiege < 2; ++superSiege) {
            uint8_t& mode = superSiege != 0 ? u->mCivPowerBonus : u->mEventEffectOn;
            std::vector<uint8_t> seen;
            for (int send = 0; send < 2; ++send) {
                NEMessageRef<ZVMessage> m(superSiege != 0 ? static_cast<ZVMessage*>(new ZVMToggleSuperSiege(u->GetID()))
                                                          : new ZVMToggleSweatShop(u->GetID()));
                w.Send(*m, c.from);
                seen.push_back(mode);
            }
            const std::vector<uint8_t> expected =
                c.flips == 2 ? std::vector<uint8_t>{1, 0} : std::vector<uint8_t>{0, 0};
            EXPECT_EQ(seen, expected) << (superSiege != 0 ? "super siege" : "sweat shop");
        }
    }
}

// Every order of these families sent by player 2 against player 1's units,
// or with a broken field, is dropped by the checks: nothing changes and no
// number is drawn. Made valid, the same orders run.
TEST_F(OrderFamilies, BrokenChecksDropOrdersAlikeAndValidOnesRun)
{
    FamilyWorld w;
    ZVComplexUnit* cart = w.Add(classes->cart, 1, 0.0f, 0.0f);
    ZVComplexUnit* soldier = w.Add(classes->soldier, 1, 3.0f, 0.0f);
    ZVComplexUnit* barracks = w.Add(classes->barracks, 1, 6.0f, 0.0f);
    ZVComplexUnit* plane = w.Add(classes->airplane, 1, 9.0f, 0.0f);
    soldier->mFlags.Set(11);
    w.Select({soldier}, 1);
    // Player 2 looks at player 1's soldier: the orders below name it.
    ZVMSelectUnit look(soldier->GetID());
    ASSERT_TRUE(w.Send(look, 2));
    const uint32_t before = w.Checksum();

    struct Case {
        const char* what;
        NEMessageRef<ZVMessage> message;
        uint32_t from;
    };
    std::vector<Case> cases;
    cases.push_back({"load into another's transport", NEMessageRef<ZVMessage>(new ZVMLoadTransport(cart->GetID())), 2});
    cases.push_back({"rally another's producer",
                     NEMessageRef<ZVMessage>(new ZVMSetRallyGoal(barracks->GetID(), kO, kO, 0xFFFFFFFFu, 0)), 2});
    cases.push_back({"scramble another's airplane",
                     NEMessageRef<ZVMessage>(new ZVMScrambleAircraft(kOTile, kOTile, plane->GetID())), 2});
    cases.push_back({"unload another's cargo",
                     NEMessageRef<ZVMessage>(new ZVMImmediateCargoUnload(cart->GetID(), soldier->GetID(), 0)), 2});
    cases.push_back({"cancel another's barrage", NEMessageRef<ZVMessage>(new ZVMCancelArtilleryBarage(soldier->GetID())), 2});
    cases.push_back({"improve another's unit", NEMessageRef<ZVMessage>(new ZVMImproveUnit(soldier->GetID(), 1)), 2});
    cases.push_back({"another player's default", NEMessageRef<ZVMessage>(new ZVMDefaultUnitBehavior(1, 2, 0)), 2});
    cases.push_back({"a default for no player", NEMessageRef<ZVMessage>(new ZVMDefaultUnitBehavior(9, 2, 0)), 1});
    cases.push_back({"unload off the map", NEMessageRef<ZVMessage>(new ZVMUnloadTransport(cart->GetID(), -3, 900)), 1});
    cases.push_back({"airport command off the map",
                     NEMessageRef<ZVMessage>(new ZVMSetAirportCommand(8, kO, 1.0e9f, 0xFFFFFFFFu, 0)), 1});
    cases.push_back({"air strike off the map",
                     NEMessageRef<ZVMessage>(new ZVMParatrooperAirStrike(soldier->GetID(), std::nanf(""), kO)), 1});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(w.Send(*c.message, c.from));
        EXPECT_EQ(w.Checksum(), before);
        EXPECT_EQ(w.mDraws, 0u);
    }
    // Orders that act on the sender's own selection change nothing of
    // player 1's when player 2 sends them.
    ZVMHealUnit heal(soldier->GetID());
    ZVMExplore explore;
    ZVMSavedGroupCreate create(0);
    ZVMReturnToBase back(barracks->GetID(), 0);
    ZVMToggleAutoCast toggle(kAbility);
    ZVMUnloadTransport unload(cart->GetID(), kOTile, kOTile);
    ZVMLoadTransport intoOwn(cart->GetID());
    ZVMSelfDestruct destruct;
    ZVMJoinPatrolRoute patrol(soldier->GetID(), 0);
    ZVMIncrementRallyTimer timer(1);
    ZVMClearAirportCommands clearAirport;
    ZVMSetAirportCommand airportCommand(8, kO, kO, 0xFFFFFFFFu, 0);
    ZVMRemoveImprovement removeImprovement(soldier->GetID(), 1);
    ZVMSavedGroupAddSelection addGroup(0);
    ZVMSavedGroupSelect selectGroup(0, 1);
    for (ZVMessage* m : std::initializer_list<ZVMessage*>{&heal, &explore, &create, &back, &toggle, &unload, &destruct,
                                                          &patrol, &timer, &clearAirport, &airportCommand,
                                                          &removeImprovement, &addGroup, &selectGroup}) {
        SCOPED_TRACE(m->GetMessageLabel());
        w.Send(*m, 2);
        EXPECT_EQ(w.Checksum(), before);
        EXPECT_EQ(w.mDraws, 0u);
    }
    // Made valid, they run.
    ZVMCancelArtilleryBarage cancel(soldier->GetID());
    ASSERT_TRUE(w.Send(cancel, 1));
    EXPECT_FALSE(soldier->mFlags.Test(11));
    ASSERT_TRUE(w.Send(intoOwn, 1));
    EXPECT_NE(GoalIn<ZVUGLoadTransport>(cart, 0), nullptr);
}

} // namespace

namespace {

TEST_F(OrderFamilies, ImmediateOneShotsSpendACharge)
{
    struct Case {
        const char* what;
        int32_t technology;
        bool charged;
        std::vector<int32_t> resourcesAfter; // resources 2 to 6
        bool healed;
        bool chargeLeft;
    };
    const Case cases[] = {
        {"pooling", 6918, true, {11, 11, 11, 11, 5}, false, false},
        {"full heal", 6366, true, {10, 10, 10, 10, 5}, true, false},
        {"no charge", 6918, false, {10, 10, 10, 10, 5}, false, false},
        {"no such effect keeps its charge", 1234, true, {10, 10, 10, 10, 5}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w;
        ZVPlayer& p = w.Player(1);
        const int32_t start[] = {10, 10, 10, 10, 5};
        for (int32_t n = 2; n <= 6; ++n) p.SetResource(n, start[n - 2]);
        ZVComplexUnit* hurt = w.Add(classes->soldier, 1, 0.0f, 0.0f);
        ZVComplexUnit* barracks = w.Add(classes->barracks, 1, 4.0f, 0.0f);
        hurt->mHitPoints = 40;
        barracks->mHitPoints = 40;
        if (c.charged) p.AddCountedItem(c.technology);
        ZVMImmediateOneShot shot(1, uint32_t(c.technology));
        ASSERT_TRUE(w.Send(shot, 1));
        std::vector<int32_t> after;
        for (int32_t n = 2; n <= 6; ++n) after.push_back(p.GetResource(n));
        EXPECT_EQ(after, c.resourcesAfter);
        EXPECT_EQ(hurt->mHitPoints, c.healed ? hurt->GetMaxHitPoints() : 40);
        EXPECT_EQ(barracks->mHitPoints, 40);
        EXPECT_EQ(p.HasCountedItem(c.technology), c.chargeLeft);
    }
    // Another player's charge cannot be spent from this seat.
    FamilyWorld w;
    w.Player(1).AddCountedItem(6918);
    ZVMImmediateOneShot theirs(1, 6918);
    EXPECT_FALSE(w.Send(theirs, 2));
    EXPECT_TRUE(w.Player(1).HasCountedItem(6918));
}

TEST_F(OrderFamilies, ARefusedImprovementIsHeardOnTheOwnersMachineOnly)
{
    for (uint32_t local : {1u, 2u}) {
        SCOPED_TRACE(local);
        FamilyWorld w;
        ZVComplexUnit* soldier = w.Add(classes->soldier, 1, 0.0f, 0.0f);
        std::vector<int32_t> sounds;
        w.execution.mPlaySound = [&](int32_t sound) { sounds.push_back(sound); };
        w.world.mLocalPlayer = local;
        // The class has no improvement table: the improvement is refused.
        ZVMImproveUnit improve(soldier->GetID(), 1);
        ASSERT_TRUE(w.Send(improve, 1));
        EXPECT_EQ(w.Player(1).CountQueuedImprovements(classes->soldier->mId, 1), 0);
        EXPECT_EQ(sounds, local == 1 ? std::vector<int32_t>{1159} : std::vector<int32_t>{});
    }
}

} // namespace

namespace {

TEST_F(OrderFamilies, FlagshipRefusalsAreToldToTheSenderOnly)
{
    struct Case {
        const char* what;
        bool selected;
        uint32_t flagships;
        uint32_t local;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"nothing selected", false, 0, 1, {"8632"}},
        {"a flagship already", true, 1, 1, {"8631"}},
        {"no candidate", true, 0, 1, {"8632"}},
        {"on another machine", true, 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w;
        ZVComplexUnit* soldier = w.Add(classes->soldier, 1, 0.0f, 0.0f);
        if (c.selected) w.Select({soldier}, 1);
        w.Player(1).mFlagshipCount = c.flagships;
        w.world.mLocalPlayer = c.local;
        std::vector<std::string> lines;
        w.execution.mString = [](long id, UWideString& text) {
            text = UWideString(std::to_string(id).c_str());
            return true;
        };
        w.execution.mShowSystemLine = [&](const UWideString& text) { lines.emplace_back(static_cast<const char*>(text)); };
        const uint32_t before = w.Checksum();
        ZVMDesignateFlagShip designate;
        ASSERT_TRUE(w.Send(designate, 1));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(w.Checksum(), before);
    }
}

} // namespace

namespace {

TEST_F(OrderFamilies, ComputerPlayersAttackTheNamedPlayerAndItsFriendsSupportIt)
{
    struct Call {
        uint32_t player, target;
        bool support;
        bool operator==(const Call&) const = default;
    };
    for (uint8_t allies : {0, 1}) {
        SCOPED_TRACE(int(allies));
        FamilyWorld w(5);
        for (uint32_t p = 2; p < 5; ++p) w.Player(p).SetHuman(false);
        for (uint32_t p = 0; p < 5; ++p) w.Player(1).SetDiplomaticStance(p, 1);
        w.Player(1).SetDiplomaticStance(3, 0);
        std::vector<Call> calls;
        w.execution.mComputerPlayerCombat = [&](uint32_t player, uint32_t target, bool support) {
            calls.push_back({player, target, support});
        };
        ZVMAttackPlayers attack(1, allies);
        ASSERT_TRUE(w.Send(attack, 1));
        std::vector<Call> expected{{4, 1, false}, {2, 1, false}};
        if (allies != 0) expected.push_back({3, 1, true});
        EXPECT_EQ(calls, expected);
        // A player that does not exist is never attacked.
        calls.clear();
        ZVMAttackPlayers nobody(9, allies);
        EXPECT_FALSE(w.Send(nobody, 1));
        EXPECT_TRUE(calls.empty());
    }
}

} // namespace

namespace {

TEST_F(OrderFamilies, ARallyTargetChoosesTheGoalOfTheUnitsMade)
{
    enum class Want { Gather, Repair, Point, Cleared };
    struct Case {
        const char* what;
        Want want;
    };
    const Case cases[] = {
        {"a resource", Want::Gather},
        {"an own damaged building", Want::Repair},
        {"an ally's soldier", Want::Point},
        {"the producer itself", Want::Cleared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FamilyWorld w;
        ZVComplexUnit* barracks = w.Add(classes->barracks, 1, 0.0f, 0.0f);
        barracks->AppendGoal(new ZVUGLocation(kO, kO, 0, true, true, false, 0, false, 0, false, false, false), 1);
        ZVComplexUnit* target = barracks;
        if (c.want == Want::Gather) {
            target = w.Add(classes->tree, 0, 6.0f, 6.0f);
            target->mResourceAmount = 50;
        } else if (c.want == Want::Repair) {
            target = w.Add(classes->barracks, 1, 8.0f, 0.0f);
            target->mHitPoints = 10;
        } else if (c.want == Want::Point) {
            target = w.Add(classes->soldier, 2, 6.0f, 6.0f);
            w.Player(2).SetDiplomaticStance(1, 0);
        }
        w.Select({barracks}, 1);
        ZVMSetRallyGoal rally(barracks->GetID(), kO + 3.0f, kO + 3.0f, target->GetID(), 0);
        ASSERT_TRUE(w.Send(rally, 1));
        ZVGoalQueueContainer* queue = barracks->GetGoalQueue(1);
        ASSERT_EQ(queue->GetSize(), c.want == Want::Cleared ? 0u : 1u);
        if (c.want == Want::Cleared) continue;
        ZVUnitGoal* goal = queue->GetFront();
        EXPECT_EQ(dynamic_cast<ZVUGGather*>(goal) != nullptr, c.want == Want::Gather);
        EXPECT_EQ(dynamic_cast<ZVUGBuildRepair*>(goal) != nullptr, c.want == Want::Repair);
        if (c.want == Want::Point) {
            auto* point = dynamic_cast<ZVUGLocation*>(goal);
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->mPoint.GetX(), kO + 3.0f);
        }
        EXPECT_EQ(w.mAcknowledged, std::vector<uint32_t>{barracks->GetID()});
    }
}

} // namespace

namespace {

TEST_F(OrderFamilies, JoiningARouteStopsOnlyItsQueueAndTiesGoToTheFirstPoint)
{
    FamilyWorld w;
    ZVComplexUnit* producer = w.Add(classes->barracks, 1, 0.0f, 0.0f);
    const int32_t x = producer->GetTileX(), y = producer->GetTileY();
    producer->AppendGoal(new ZVUGLocation(kO, kO, 0, true, true, false, 0, false, 0, false, false, false), 0);
    producer->AppendGoal(new ZVUGLocation(kO, kO, 0, true, true, false, 0, false, 0, false, false, false), 1);
    const int32_t state = producer->GetStateCode();
    struct Case {
        const char* what;
        std::vector<ZVRouteTile> route;
        size_t goals;   // in queue 1 afterwards
        int32_t firstX; // of the first goal, relative to the unit's tile
    };
    const Case cases[] = {
        {"an empty route changes nothing", {}, 1, 0},
        {"two points as near: the first", {{x + 2, y}, {x - 2, y}, {x, y + 9}}, 3, 2},
        {"the nearest starts", {{x + 9, y}, {x + 1, y}, {x - 5, y}}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVUUJoinPatrolRoute(*producer, c.route, 1);
        ZVGoalQueueContainer* queue = producer->GetGoalQueue(1);
        ASSERT_EQ(queue->GetSize(), c.goals);
        GE3DPoint first(0, 0, 0);
        queue->GetFront()->GetTargetPoint(first);
        if (!c.route.empty()) {
            EXPECT_EQ(int32_t(first.GetX()) - x, c.firstX);
            EXPECT_TRUE(queue->GetFront()->IsPatrolPoint());
        }
        // Queue 0 and the state are left alone for any other queue.
        EXPECT_EQ(producer->GetGoalQueue(0)->GetSize(), 1u);
        EXPECT_EQ(producer->GetStateCode(), state);
    }
    // A queue the unit does not have is refused.
    ZVUUJoinPatrolRoute(*producer, {{x, y}}, 7);
    EXPECT_EQ(producer->GetGoalQueue(1)->GetSize(), 3u);
}

} // namespace

namespace {

TEST(ShiftModeExit, OnlyALetGoShiftKeyOutsidePlaybackEndsIt)
{
    ZVPlayerOrders orders(nullptr);
    struct Case {
        bool shiftMode, held, playback, sent;
    };
    const Case cases[] = {
        {true, false, false, true},
        {false, false, false, false},
        {true, true, false, false},
        {true, false, true, false},
    };
    for (const Case& c : cases) {
        orders.mShiftMode = c.shiftMode;
        NEMessageRef<ZVMessage> m(ZVMakeShiftModeExit(&orders, c.held, c.playback, 77));
        ASSERT_EQ(bool(m), c.sent);
        if (!m) continue;
        EXPECT_EQ(m->GetType(), kzvmtExitShiftMode);
        EXPECT_EQ(static_cast<ZVMExitShiftMode&>(*m).mTick, 77u);
    }
    EXPECT_EQ(ZVMakeShiftModeExit(nullptr, false, false, 1), nullptr);
}

} // namespace

namespace {

std::vector<std::vector<int32_t>> gGarrisonEvents; // text, tile x, tile y

// The selection's units that may garrison go into the building, joining a
// garrison already being filled; the others walk to it; a building that
// takes no garrison now is reported at its tile; nobody answers the order.
TEST_F(OrderFamilies, UnitsThatMayGarrisonEnterTheBuildingAndTheOthersWalkThere)
{
    FamilyWorld w;
    w.Player(1).mTechTree = std::make_unique<ZVTechTree>();
    gGarrisonEvents.clear();
    ZVGetTransportServices().mAddLocatedEvent = [](RTSPlayer*, int32_t, int32_t text, int32_t x, int32_t y) {
        gGarrisonEvents.push_back({text, x, y});
    };
    classes->soldier->mCanBoardCategory1Buildings = 1;
    ZVComplexUnit* fort = w.Add(classes->fort, 1, 0.0f, 0.0f);
    ZVComplexUnit* tower = w.Add(classes->tower, 1, 8.0f, 8.0f);
    ZVComplexUnit* barracks = w.Add(classes->barracks, 1, -6.0f, 0.0f);
    std::vector<ZVComplexUnit*> soldiers;
    for (int i = 0; i < 3; ++i) soldiers.push_back(w.Add(classes->soldier, 1, 4.0f + float(i), 2.0f));
    ZVComplexUnit* cart = w.Add(classes->cart, 1, 4.0f, 5.0f);
    w.Select({soldiers[0], soldiers[1], cart, fort}, 1);
    const size_t acknowledged = w.mAcknowledged.size();
    ZVMLoadGarrison enter(fort->GetID());
    ASSERT_TRUE(w.Send(enter, 1));
    auto* goal = GoalIn<ZVUGLoadGarrison>(fort, 0);
    ASSERT_NE(goal, nullptr);
    EXPECT_TRUE(goal->IsGarrisonValid());
    EXPECT_EQ(goal->GetLoadableUnits(), (std::vector<ZVComplexUnit*>{soldiers[0], soldiers[1]}));
    for (int i = 0; i < 2; ++i) {
        auto* copy = GoalIn<ZVUGLoadGarrison>(soldiers[size_t(i)], 0);
        ASSERT_NE(copy, nullptr) << i;
        EXPECT_EQ(copy->GetContainer(), fort);
    }
    EXPECT_EQ(GoalIn<ZVUGLoadGarrison>(cart, 0), nullptr);
    EXPECT_NE(cart->GetGoalQueue(0)->GetFront(), nullptr) << "the cart walks to the fort";
    EXPECT_EQ(w.mAcknowledged.size(), acknowledged);
    EXPECT_TRUE(gGarrisonEvents.empty());

    // A second order joins the garrison being filled.
    w.Select({soldiers[2]}, 1);
    ZVMLoadGarrison more(fort->GetID());
    ASSERT_TRUE(w.Send(more, 1));
    EXPECT_EQ(GoalIn<ZVUGLoadGarrison>(fort, 0), goal);
    EXPECT_EQ(goal->GetLoadableUnits().size(), 3u);
    EXPECT_NE(GoalIn<ZVUGLoadGarrison>(soldiers[2], 0), nullptr);

    // A building that takes no garrison now: reported, nobody goes in.
    ZVComplexUnit* spare = w.Add(classes->soldier, 1, 9.0f, 5.0f);
    w.Select({spare}, 1);
    ZVMLoadGarrison refused(tower->GetID());
    ASSERT_TRUE(w.Send(refused, 1));
    EXPECT_EQ(GoalIn<ZVUGLoadGarrison>(tower, 0), nullptr);
    EXPECT_EQ(GoalIn<ZVUGLoadGarrison>(spare, 0), nullptr);
    EXPECT_EQ(gGarrisonEvents, (std::vector<std::vector<int32_t>>{{31802, tower->GetTileX(), tower->GetTileY()}}));

    // A building without a garrison, or another player's, changes nothing.
    const uint32_t before = w.Checksum();
    ZVMLoadGarrison none(barracks->GetID());
    w.Send(none, 1);
    ZVMLoadGarrison theirs(fort->GetID());
    EXPECT_FALSE(w.Send(theirs, 2));
    EXPECT_EQ(w.Checksum(), before);
    EXPECT_EQ(gGarrisonEvents.size(), 1u);
    ZVGetTransportServices().mAddLocatedEvent = nullptr;
}

// Gathering: the citizens gather, a hunter hunts a hunted resource, the
// others walk to it; the queue flag keeps the citizens' current orders.
TEST_F(OrderFamilies, GatherersGatherHuntersHuntAndTheOthersWalkToTheResource)
{
    struct Case {
        const char* name;
        bool deer;
        uint8_t queue;
        bool soldierHunts;
        uint32_t citizenGoals; // the citizen had a walk before the order
    };
    const Case cases[] = {
        {"a tree, at once", false, 0, false, 1},
        {"a deer, at once", true, 0, true, 1},
        {"a tree, queued", false, 1, false, 2},
        {"a deer, queued", true, 1, true, 2},
    };
    for (const Case& c : cases) {
        FamilyWorld w;
        ZVComplexUnit* resource = w.Add(c.deer ? classes->deer : classes->tree, 0, 10.0f, 0.0f);
        resource->mResourceAmount = 100;
        ZVComplexUnit* citizen = w.Add(classes->citizen, 1, 0.0f, 0.0f);
        ZVComplexUnit* soldier = w.Add(classes->soldier, 1, 1.0f, 0.0f);
        ZVComplexUnit* cart = w.Add(classes->cart, 1, 2.0f, 0.0f);
        citizen->AssignGoal(new ZVUGLocation(kO, kO + 5.0f, 0.0f, true, true, false, 0.0f, false, 0, false, false,
                                             false),
                            false, 0);
        ZVUnitGoal* walk = citizen->GetGoalQueue(0)->GetFront();
        w.Select({citizen, soldier, cart}, 1);
        ZVMGatherResource order(resource->GetID(), c.queue);
        ASSERT_TRUE(w.Send(order, 1)) << c.name;
        EXPECT_EQ(citizen->GetGoalQueue(0)->CountNonWaypointGoals(), c.citizenGoals) << c.name;
        if (c.queue != 0) {
            EXPECT_EQ(citizen->GetGoalQueue(0)->GetFront(), walk) << c.name;
        } else {
            auto* gather = GoalIn<ZVUGGather>(citizen, 0);
            ASSERT_NE(gather, nullptr) << c.name;
            EXPECT_EQ(gather->GetResource(), resource) << c.name;
        }
        if (c.soldierHunts) {
            auto* hunt = GoalIn<ZVUGAttackUnit>(soldier, 0);
            ASSERT_NE(hunt, nullptr) << c.name;
            EXPECT_EQ(hunt->GetTarget(), resource) << c.name;
        } else {
            EXPECT_NE(GoalIn<ZVUGLocation>(soldier, 0), nullptr) << c.name;
        }
        EXPECT_NE(GoalIn<ZVUGLocation>(cart, 0), nullptr) << c.name << ": the cart does not hunt, it walks";
        EXPECT_EQ(GoalIn<ZVUGGather>(soldier, 0), nullptr) << c.name;
    }

    // A resource that holds nothing leaves everybody as they were.
    FamilyWorld w;
    ZVComplexUnit* tree = w.Add(classes->tree, 0, 10.0f, 0.0f);
    ZVComplexUnit* citizen = w.Add(classes->citizen, 1, 0.0f, 0.0f);
    w.Select({citizen}, 1);
    const uint32_t before = w.Checksum();
    ZVMGatherResource order(tree->GetID(), 0);
    w.Send(order, 1);
    EXPECT_EQ(w.Checksum(), before);
    EXPECT_EQ(citizen->GetGoalQueue(0)->GetFront(), nullptr);
}

// Smart farmers: a citizen farming a farm of the target brings its harvest
// there and keeps its farm to go back to; one farming a farm of another
// farm-growing building is sent back to its own farm, at once or behind its
// orders by the queue flag.
TEST_F(OrderFamilies, FarmersNextToTheTargetDeliverAndTheOthersGoBackToTheirFarm)
{
    for (uint8_t queue : {uint8_t(0), uint8_t(1)}) {
        FamilyWorld w;
        ZVComplexUnit* target = w.Add(classes->granary, 1, 0.0f, 0.0f);
        ZVComplexUnit* other = w.Add(classes->granary, 1, 20.0f, 0.0f);
        ZVComplexUnit* near = w.Add(classes->farm, 1, 1.0f, 0.0f);
        ZVComplexUnit* far = w.Add(classes->farm, 1, 21.0f, 0.0f);
        // A farm with no farm-growing building around it.
        ZVComplexUnit* lone = w.Add(classes->farm, 1, 10.0f, 10.0f);
        lone->mConstructionComplete = 1;
        // The buildings and farms stand on their tiles, where the farms'
        // search looks.
        const std::vector<ZVComplexUnit*> standing{target, other, near, far};
        for (ZVComplexUnit* u : standing) {
            u->mConstructionComplete = 1;
            u->mResourceAmount = 50;
            u->GetTile()->AddUnit(u);
        }
        ZVComplexUnit* a = w.Add(classes->citizen, 1, 2.0f, 1.0f);
        ZVComplexUnit* b = w.Add(classes->citizen, 1, 22.0f, 1.0f);
        ZVComplexUnit* c = w.Add(classes->citizen, 1, 11.0f, 11.0f);
        c->AssignGoal(new ZVUGGather(lone, nullptr, true, false), false, 0);
        a->AssignGoal(new ZVUGGather(near, nullptr, true, false), false, 0);
        b->AssignGoal(new ZVUGGather(far, nullptr, true, false), false, 0);
        for (ZVComplexUnit* u : {a, b}) {
            u->mResourceType = 2;
            u->mResourceAmount = 5;
        }
        ZVUnitGoal* bBefore = b->GetGoalQueue(0)->GetFront();
        w.Select({a, b, c}, 1);
        ZVMSmartFarmers order(target->GetID(), queue);
        ASSERT_TRUE(w.Send(order, 1));
        auto* deliver = GoalIn<ZVUGGather>(a, 0);
        ASSERT_NE(deliver, nullptr);
        EXPECT_EQ(deliver->GetResource(), near);
        EXPECT_EQ(deliver->GetStorage(), target);
        EXPECT_EQ(a->GetStateCode(), int32_t(kzvStateMoveToStorage));
        EXPECT_FALSE(a->HoldsGatherPlaceAt(*near));
        if (queue == 0) {
            auto* back = GoalIn<ZVUGGather>(b, 0);
            ASSERT_NE(back, nullptr);
            EXPECT_NE(static_cast<ZVUnitGoal*>(back), bBefore) << "a new goal replaces the old";
            EXPECT_EQ(back->GetResource(), far);
            EXPECT_EQ(b->GetGoalQueue(0)->CountNonWaypointGoals(), 1u);
        } else {
            EXPECT_EQ(b->GetGoalQueue(0)->GetFront(), bBefore);
            EXPECT_EQ(b->GetGoalQueue(0)->CountNonWaypointGoals(), 2u) << "the farm's goal waits behind";
        }
        // The citizen of the lone farm counts as farming none: it takes the
        // free farm next to the target.
        ZVGoalQueueContainer* cq = c->GetGoalQueue(0);
        auto* taken = dynamic_cast<ZVUGGather*>(cq->GetAt(cq->GetSize() - 1));
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->GetResource(), near);
        for (ZVComplexUnit* u : standing) u->GetTile()->RemoveUnit(u);
    }
}

// Self-destruction: every living selected unit whose class destroys itself
// dies, except the class that blows up by attacking; the first selected
// unit answers.
TEST_F(OrderFamilies, UnitsThatDestroyThemselvesDieOnTheOrder)
{
    FamilyWorld w;
    ZVComplexUnit* bombs[2] = {w.Add(classes->bomb, 1, 0.0f, 0.0f), w.Add(classes->bomb, 1, 1.0f, 0.0f)};
    ZVComplexUnit* soldier = w.Add(classes->soldier, 1, 2.0f, 0.0f);
    ZVComplexUnit* blaster = w.Add(classes->blaster, 1, 3.0f, 0.0f);
    w.Select({soldier, bombs[0], bombs[1], blaster}, 1);
    ZVMSelfDestruct order;
    ASSERT_TRUE(w.Send(order, 1));
    EXPECT_FALSE(bombs[0]->IsAlive());
    EXPECT_FALSE(bombs[1]->IsAlive());
    EXPECT_TRUE(soldier->IsAlive());
    EXPECT_TRUE(blaster->IsAlive());
    ASSERT_FALSE(w.mAcknowledged.empty());
    EXPECT_EQ(w.mAcknowledged.back(), soldier->GetID());

    // Another player's order kills nothing of player 1's.
    ZVComplexUnit* third = w.Add(classes->bomb, 1, 5.0f, 0.0f);
    w.Select({third}, 1);
    ZVMSelfDestruct theirs;
    w.Send(theirs, 2);
    EXPECT_TRUE(third->IsAlive());
}

// Replanting with every farm-growing building of the selection needs one
// that offers the command; a named building that grows no farms, or is
// not the sender's, changes nothing.
TEST_F(OrderFamilies, ReplantingWithoutAFarmGrowingBuildingChangesNothing)
{
    FamilyWorld w;
    ZVComplexUnit* granary = w.Add(classes->granary, 1, 0.0f, 0.0f);
    ZVComplexUnit* barracks = w.Add(classes->barracks, 1, 6.0f, 0.0f);
    granary->mConstructionComplete = 1;
    w.Select({granary, barracks}, 1);
    const uint32_t before = w.Checksum();
    const size_t units = w.Player(1).GetUnitCount();
    ZVMReplantFarms all(kzvNoUnit);
    EXPECT_TRUE(w.Send(all, 1));
    ZVMReplantFarms notFarms(barracks->GetID());
    EXPECT_TRUE(w.Send(notFarms, 1));
    ZVMReplantFarms theirs(granary->GetID());
    EXPECT_FALSE(w.Send(theirs, 2));
    EXPECT_EQ(w.Checksum(), before);
    EXPECT_EQ(w.Player(1).GetUnitCount(), units);
}

// Clearing an airport's commands lets its idle aircraft waiting to take off
// go from its waiting list; a busy one keeps its place. A unit whose queue
// 0 starts with a waypoint keeps the goal behind it as its first real goal.
TEST_F(OrderFamilies, ClearingAnAirportsCommandsReleasesItsIdleWaitingAircraft)
{
    FamilyWorld w;
    ZVComplexUnit* airport = w.Add(classes->airport, 1, 0.0f, 0.0f);
    ZVComplexUnit* idle = w.Add(classes->airplane, 1, 1.0f, 0.0f);
    ZVComplexUnit* busy = w.Add(classes->airplane, 1, 2.0f, 0.0f);
    ZVAirTrafficControl& control = *w.Player(1).mAirTrafficControls[0];
    control.AddAirport(airport);
    ASSERT_EQ(control.AddRequest(airport, idle, 2), 0);
    ASSERT_EQ(control.AddRequest(airport, busy, 2), 0);
    idle->SetState(5000);
    busy->SetState(8000);
    // The airplane's queue 0: a waypoint in front of a move.
    auto* waypoint = new ZVUGLocation(kO + 3.0f, kO, 0.0f, false, false, false, 0.0f, true, 0, false, false, false);
    auto* move = new ZVUGLocation(kO + 9.0f, kO, 0.0f, true, true, false, 0.0f, false, 0, false, false, false);
    busy->AppendGoal(move, 0);
    busy->GetGoalQueue(0)->PushFront(waypoint);
    w.Select({airport, busy}, 1);
    ZVMClearAirportCommands clear;
    ASSERT_TRUE(w.Send(clear, 1));
    ASSERT_EQ(control.GetAirports().size(), 1u);
    const auto& waiting = control.GetAirports()[0].mTakeoffRequests;
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].mUnit, busy);
    EXPECT_EQ(busy->GetFirstRealGoal(), move);
    EXPECT_EQ(airport->GetStateCode(), 13000);
    control.RemoveAirport(airport);
}

// Replanting: new farms of the player's farm class go on the free places
// of the eight around a farm-growing building, for its owner.
class Replanting : public OrderFamilies {
protected:
    static constexpr int32_t kFarmNode = 1750;
    static constexpr int32_t kFarmClass = 1597; // the farm plot's class
    void SetUp() override
    {
        OrderFamilies::SetUp();
        auto epochs = techtest::Epochs();
        epochs[0].mNodes = {techtest::Tech(kFarmNode)};
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        mFarmClass = ZVCreateUnitClass(MakeClassRecord(kFarmClass, 2, "plot"), mSources);
        mFarmClass->mTileSize = 1;
        mFarmClass->mTerrainPassable[0] = 1; // a plot on land
        mFarmClass->mTechNodeId = kFarmNode;
        mFarmClass->mClassFlags.Set(53);
        gUnitClassTable[kFarmClass] = mFarmClass;
    }
    void TearDown() override
    {
        gUnitClassTable[kFarmClass] = nullptr;
        ZVSetTechTreeTemplate(nullptr);
        OrderFamilies::TearDown();
        mFarmClass->Dereference();
    }
    void Prepare(FamilyWorld& w, uint32_t player)
    {
        ZVPlayer& p = w.Player(player);
        p.Initialise(mTemplate);
        p.mTechTree->SetEpochRange(0, 13);
        p.mTechTree->Initialise(false, true, true, false);
    }
    static std::vector<std::pair<int32_t, int32_t>> FarmTiles(FamilyWorld& w, uint32_t player)
    {
        std::vector<std::pair<int32_t, int32_t>> tiles;
        for (RTSUnit* u = w.world.GetPlayer(player)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(u); full != nullptr && full->GetClass()->mId == kFarmClass)
                tiles.emplace_back(full->GetTileX() - kOTile, full->GetTileY() - kOTile);
        std::sort(tiles.begin(), tiles.end());
        return tiles;
    }

    ZVTechTree mTemplate;
    FixtureSources mSources;
    ZVUnitClass* mFarmClass = nullptr;
};

TEST_F(Replanting, NewFarmsFillTheFreePlacesAroundTheBuilding)
{
    FamilyWorld w;
    Prepare(w, 1);
    FamilyClasses::Stats(nullptr, classes->granary->mId)->mMaxVelocity = 0.0f;
    ZVComplexUnit* granary = w.Add(classes->granary, 1, 0.0f, 0.0f);
    // A building stands on the place to the right; a citizen on the place
    // below can walk away.
    ZVComplexUnit* blocking = w.Add(classes->granary, 1, 1.0f, 0.0f);
    ZVComplexUnit* citizen = w.Add(classes->citizen, 1, 0.0f, 1.0f);
    const std::vector<ZVComplexUnit*> standing{granary, blocking, citizen};
    for (ZVComplexUnit* u : standing) {
        u->mConstructionComplete = 1;
        u->GetTile()->AddUnit(u);
    }
    // The owner has seen the ground around its building.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            w.world.GetMap()
                ->GetTileAt(uint32_t(kOTile + dx), uint32_t(kOTile + dy))
                ->SetVisibilityCount(1, w.world.GetPlayer(1));
    w.Select({granary}, 1);
    ZVMReplantFarms one(granary->GetID());
    ASSERT_TRUE(w.Send(one, 1));
    const std::vector<std::pair<int32_t, int32_t>> expected{{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1},
                                                            {1, -1}, {1, 1}};
    EXPECT_EQ(FarmTiles(w, 1), expected);
    // The places are taken now: a second order plants nothing more.
    ZVMReplantFarms again(granary->GetID());
    ASSERT_TRUE(w.Send(again, 1));
    EXPECT_EQ(FarmTiles(w, 1), expected);
    for (ZVComplexUnit* u : standing) u->GetTile()->RemoveUnit(u);
}

TEST_F(Replanting, APlayerWithoutTheFarmsTechnologyPlantsNone)
{
    FamilyWorld w; // player 1 has no tech tree
    ZVComplexUnit* granary = w.Add(classes->granary, 1, 0.0f, 0.0f);
    granary->mConstructionComplete = 1;
    ZVMReplantFarms one(granary->GetID());
    ASSERT_TRUE(w.Send(one, 1));
    EXPECT_TRUE(FarmTiles(w, 1).empty());
}

// Making the world visible flips the sender's see-everything flag; the
// minimap is drawn again only on the sender's own machine.
TEST_F(OrderFamilies, MakingTheWorldVisibleTogglesAndRedrawsOnlyTheSendersMinimap)
{
    FamilyWorld w;
    w.world.mLocalPlayer = 1;
    int rebuilt = 0;
    w.execution.mRebuildMinimap = [&rebuilt] { ++rebuilt; };
    const bool before = w.Player(1).mRevealAll;
    ZVMMakeWorldVisible on;
    ASSERT_TRUE(w.Send(on, 1));
    EXPECT_NE(w.Player(1).mRevealAll, before);
    EXPECT_EQ(rebuilt, 1);
    ZVMMakeWorldVisible off;
    ASSERT_TRUE(w.Send(off, 1));
    EXPECT_EQ(w.Player(1).mRevealAll, before);
    EXPECT_EQ(rebuilt, 2);
    ZVMMakeWorldVisible theirs;
    ASSERT_TRUE(w.Send(theirs, 2));
    EXPECT_NE(w.Player(2).mRevealAll, before);
    EXPECT_EQ(w.Player(1).mRevealAll, before);
    EXPECT_EQ(rebuilt, 2);
}

// A point command on a waypoint of an own patrolling unit gives the
// airport that unit's route; elsewhere the airport gets the one point.
TEST_F(OrderFamilies, AnAirportCommandOnAPatrolWaypointTakesThePatrolRoute)
{
    FamilyWorld w;
    ZVComplexUnit* airport = w.Add(classes->airport, 1, 0.0f, 0.0f);
    ZVComplexUnit* guard = w.Add(classes->soldier, 1, 4.0f, 4.0f);
    const std::vector<ZVRouteTile> route{{kOTile + 10, kOTile + 10}, {kOTile + 10, kOTile + 20}, {kOTile, kOTile + 20}};
    ZVUUJoinPatrolRoute(*guard, route, 0);
    ASSERT_EQ(guard->GetGoalQueue(0)->GetSize(), 3u);
    w.Select({airport}, 1);
    struct Case {
        uint32_t kind;
        float x;
        uint32_t queue;
        size_t goals;
    };
    const Case cases[] = {
        {9, kO + 10.0f, 2, 3},  // on the route: the route
        {9, kO + 30.0f, 2, 1},  // off it: the point
        {15, kO + 10.0f, 1, 0}, // the three-queue kind never takes a route
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (uint32_t q = 0; q < 5; ++q) airport->GetGoalQueue(q)->Clear();
        ZVMSetAirportCommand command(c.kind, c.x, kO + 20.0f, 0xFFFFFFFFu, 0);
        ASSERT_TRUE(w.Send(command, 1));
        EXPECT_EQ(airport->GetGoalQueue(c.queue)->GetSize(), c.goals);
        if (c.goals == 3) {
            EXPECT_EQ(ZVUUGetGoalRoute(*airport, c.queue).size(), 3u);
            EXPECT_TRUE(airport->GetGoalQueue(c.queue)->GetFront()->IsPatrolPoint());
        }
    }
}

} // namespace

// An attack on a unit reaches each member by its kind: an airport fills the
// queues of the aircraft it launches and opens, a landed airplane takes off
// with the attack, a unit in super-siege mode attacks the ground under the
// target, and any other unit takes the attack itself.
TEST_F(OrderFamilies, AttacksReachAirportsLandedAircraftAndSiegeUnitsByTheirKind)
{
    FamilyWorld w;
    ZVComplexUnit* enemy = w.Add(classes->soldier, 2, 20.0f, 20.0f);
    ZVComplexUnit* airport = w.Add(classes->airport, 1, 0.0f, 0.0f);
    ZVComplexUnit* plane = w.Add(classes->airplane, 1, 4.0f, 0.0f);
    ZVComplexUnit* siege = w.Add(classes->soldier, 1, 6.0f, 0.0f);
    siege->mCivPowerBonus = 1; // super-siege mode
    ZVComplexUnit* plain = w.Add(classes->soldier, 1, 8.0f, 0.0f);
    w.Select({airport, plane, siege, plain}, 1);
    ZVMAttackUnit attack(enemy->GetID(), 0, 1);
    ASSERT_TRUE(w.Send(attack, 1));

    for (uint32_t q = 1; q <= 4; ++q) {
        auto* launch = GoalIn<ZVUGAttackUnit>(airport, q);
        ASSERT_NE(launch, nullptr) << q;
        EXPECT_EQ(launch->GetTarget(), enemy);
    }
    EXPECT_EQ(airport->GetStateCode(), 13000);
    ASSERT_NE(GoalIn<ZVUGAttackUnit>(plane, 0), nullptr);
    EXPECT_EQ(plane->GetStateCode(), 1000);
    auto* ground = GoalIn<ZVUGAttackGround>(siege, 0);
    ASSERT_NE(ground, nullptr);
    GE3DPoint at(0, 0, 0);
    ground->GetTargetPoint(at);
    EXPECT_EQ(at.GetX(), enemy->GetPosition3D().GetX());
    EXPECT_EQ(at.GetY(), enemy->GetPosition3D().GetY());
    EXPECT_GE(at.GetZ(), 0.0f);
    auto* own = GoalIn<ZVUGAttackUnit>(plain, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetTarget(), enemy);
    EXPECT_EQ(own->mIsMarkedTarget, 0u) << "members take the attack unmarked";
    for (ZVComplexUnit* u : {airport, plane, siege, plain}) u->StopAllGoals();
    for (uint32_t q = 1; q <= 4; ++q) airport->GetGoalQueue(q)->Clear();

    // Only the members that may attack the ground, undeployed, take an
    // attack on the ground.
    classes->soldier->mCanAttackGround = 1;
    ZVComplexUnit* deployed = w.Add(classes->soldier, 1, 10.0f, 0.0f);
    deployed->mDeployed = 1;
    siege->mCivPowerBonus = 0;
    w.Select({plane, plain, deployed}, 1);
    ZVMAttackGround shell(kO + 20.0f, kO + 20.0f);
    ASSERT_TRUE(w.Send(shell, 1));
    EXPECT_NE(GoalIn<ZVUGAttackGround>(plain, 0), nullptr);
    EXPECT_EQ(plane->GetCurrentGoal(), nullptr);
    EXPECT_EQ(deployed->GetCurrentGoal(), nullptr);
    classes->soldier->mCanAttackGround = 0;

    // An explore order opens the airport with one exploration from its own
    // tile in each launch queue.
    plain->StopAllGoals();
    w.Select({airport}, 1);
    ZVMExplore explore;
    ASSERT_TRUE(w.Send(explore, 1));
    for (uint32_t q = 1; q <= 4; ++q) {
        auto* out = GoalIn<ZVUGExplore>(airport, q);
        ASSERT_NE(out, nullptr) << q;
        EXPECT_EQ(out->GetTile(), ZVUGExplore::Tile(airport->GetTileX(), airport->GetTileY()));
    }
    EXPECT_EQ(airport->GetStateCode(), 13000);
    for (uint32_t q = 1; q <= 4; ++q) airport->GetGoalQueue(q)->Clear();
}

// Units that cannot unload walk to the unload tile, or, when a building of
// more than one tile stands there, to its tile nearest to them.
TEST_F(OrderFamilies, UnitsSentToABuildingsTileWalkToItsNearestTile)
{
    FamilyWorld w;
    ZVComplexUnit* cart = w.Add(classes->cart, 1, 0.0f, 0.0f);
    ZVComplexUnit* walker = w.Add(classes->soldier, 1, 2.0f, 2.0f);
    const int32_t tx = kOTile + 10, ty = kOTile + 10;
    const int32_t side = classes->fort->mTileSize;
    struct Case {
        const char* what;
        int32_t side; // of the building standing over the tile, 0 none
        int32_t expected;
    };
    for (const Case& c : {Case{"an open tile", 0, tx}, Case{"a large building", 3, tx - 2}}) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* hall = nullptr;
        if (c.side > 0) {
            classes->fort->mTileSize = c.side;
            hall = w.Add(classes->fort, 2, float(tx - kOTile - 2), float(ty - kOTile - 2));
            w.world.GetMap()->GetTileAt(unsigned(tx), unsigned(ty))->AddUnit(hall);
        }
        walker->StopAllGoals();
        walker->SetActiveGroup(nullptr);
        w.Select({cart, walker}, 1);
        ZVMUnloadTransport unload(cart->GetID(), tx, ty);
        ASSERT_TRUE(w.Send(unload, 1));
        auto* walk = GoalIn<ZVUGLocation>(walker, 0);
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->mPoint.GetX(), float(c.expected));
        EXPECT_EQ(walk->mPoint.GetY(), float(c.expected));
        if (hall != nullptr) w.world.GetMap()->GetTileAt(unsigned(tx), unsigned(ty))->RemoveUnit(hall);
        classes->fort->mTileSize = side;
    }
}

// A move order to an airport fills its four launch queues and opens it; a
// carrier sends its aircraft to a point over land and sails to one over
// water itself.
TEST_F(OrderFamilies, MoveOrdersReachAirportsAndCarriersByTheGround)
{
    FamilyWorld w;
    ZVComplexUnit* airport = w.Add(classes->airport, 1, 0.0f, 0.0f);
    w.Select({airport}, 1);
    ZVMPathTo move(kO + 12.0f, kO + 12.0f, 1, 0, 0.0f, 0);
    ASSERT_TRUE(w.Send(move, 1));
    for (uint32_t q = 1; q <= 4; ++q) EXPECT_NE(GoalIn<ZVUGLocation>(airport, q), nullptr) << q;
    EXPECT_EQ(GoalIn<ZVUGLocation>(airport, 0), nullptr);
    EXPECT_EQ(airport->GetStateCode(), 13000);
    EXPECT_EQ(airport->GetActiveGroup(), nullptr) << "the airport leaves the moving group";
    for (uint32_t q = 1; q <= 4; ++q) airport->GetGoalQueue(q)->Clear();

    // A building of the airport's category without launch queues takes no
    // part in a move, an exploration or an attack by its queues: it stays
    // as it is, or takes the attack itself.
    ZVComplexUnit* hall = w.Add(classes->barracks, 1, 8.0f, 0.0f);
    ZVComplexUnit* enemy = w.Add(classes->soldier, 2, 12.0f, 0.0f);
    classes->barracks->mCategory = 1;
    ASSERT_LT(hall->GetGoalQueueCount(), 5u);
    const int32_t before = hall->GetStateCode();
    w.Select({hall}, 1);
    ZVMPathTo walk(kO + 12.0f, kO + 12.0f, 1, 0, 0.0f, 0);
    ASSERT_TRUE(w.Send(walk, 1));
    ZVMExplore explore;
    ASSERT_TRUE(w.Send(explore, 1));
    EXPECT_EQ(hall->GetStateCode(), before);
    EXPECT_EQ(hall->GetCurrentGoal(), nullptr);
    FamilyClasses::Stats(nullptr, classes->barracks->mId)->mAttack = 5.0f;
    ZVMAttackUnit attack(enemy->GetID(), 0, 0);
    ASSERT_TRUE(w.Send(attack, 1));
    EXPECT_NE(GoalIn<ZVUGAttackUnit>(hall, 0), nullptr);
    EXPECT_NE(hall->GetStateCode(), 13000);
    hall->StopAllGoals();
    FamilyClasses::Stats(nullptr, classes->barracks->mId)->mAttack = 0.0f;
    classes->barracks->mCategory = 0;

    // A moving naval building of the carrier's role.
    FixtureSources sources;
    ZVUnitClass* carrierClass = ZVCreateUnitClass(MakeClassRecord(40, 21, "carrier"), sources);
    ASSERT_NE(carrierClass, nullptr);
    carrierClass->mMaxHitPoints = 100;
    carrierClass->mMaxVelocity = 2.0f;
    carrierClass->mAcceleration = 1.0f;
    carrierClass->mMaxAngularVelocity = 1.0f;
    carrierClass->mMovementDomain = kzvDomainLand;
    carrierClass->mTypeCode = 15;
    carrierClass->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
    FamilyClasses::sStats.push_back(std::make_unique<ZVUnitClassUpgrade>(*carrierClass));
    FamilyClasses::sStats.back()->mMaxVelocity = 2.0f;
    ZVComplexUnit* carrier = w.Add(carrierClass, 1, 4.0f, 4.0f);
    ASSERT_GE(carrier->GetGoalQueueCount(), 2u);
    RTSTile* wet = w.world.GetMap()->GetTileAt(unsigned(kOTile + 20), unsigned(kOTile + 20));
    ASSERT_NE(wet, nullptr);
    const float height = wet->GetElevation();
    struct Case {
        const char* ground;
        float elevation;
        uint32_t queue;
        int32_t state;
    };
    for (const Case& c : {Case{"land", 0.0f, 1, 13000}, Case{"water", -1.0f, 0, 8000}}) {
        SCOPED_TRACE(c.ground);
        wet->SetElevation(c.elevation);
        carrier->StopAllGoals();
        carrier->GetGoalQueue(1)->Clear();
        w.Select({carrier}, 1);
        ZVMPathTo there(kO + 20.0f, kO + 20.0f, 1, 0, 0.0f, 0);
        ASSERT_TRUE(w.Send(there, 1));
        EXPECT_NE(GoalIn<ZVUGLocation>(carrier, c.queue), nullptr);
        EXPECT_EQ(GoalIn<ZVUGLocation>(carrier, 1 - c.queue), nullptr);
        EXPECT_EQ(carrier->GetStateCode(), c.state);
    }
    wet->SetElevation(height);
    carrier->GetGoalQueue(1)->Clear();
    w.mOwnClasses.push_back(carrierClass);
}
