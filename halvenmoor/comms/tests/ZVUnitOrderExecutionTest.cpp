// Selection and unit orders executed on a real world through the two
// execution wrappers, as every machine runs them: what the orders do to the
// sender's units, that two worlds fed the same messages stay alike, and that
// orders naming other players' units, unknown ids or short payloads change
// nothing.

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
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
// The map is a diamond around its centre (64, 64): the tests place units
// and points relative to (kO, kO), well inside it.
constexpr float kO = 44.0f;

// The classes both worlds share: soldiers and archers walk, ships sail,
// villagers carry no weapon.
class OrderClasses {
public:
    OrderClasses()
    {
        soldier = Make(10, 5, kzvDomainLand, 5.0f);
        ship = Make(11, 5, kzvDomainWater, 5.0f);
        villager = Make(12, 6, kzvDomainLand, 0.0f);
        building = Make(13, 20, 0, 0.0f);
        hall = Make(14, 2, 0, 0.0f);
    }
    ~OrderClasses()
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
    ZVUnitClass* ship;
    ZVUnitClass* villager;
    ZVUnitClass* building;
    ZVUnitClass* hall;
    static inline std::vector<std::unique_ptr<ZVUnitClassUpgrade>> sStats;

private:
    ZVUnitClass* Make(int32_t id, int32_t kind, uint8_t domain, float attack)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
        c->mMaxHitPoints = 100;
        c->mMaxVelocity = 2.0f;
        c->mAcceleration = 1.0f;
        c->mMovementDomain = domain;
        c->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        auto stats = std::make_unique<ZVUnitClassUpgrade>(*c);
        stats->mMaxVelocity = 2.0f;
        stats->mAttack = attack;
        sStats.push_back(std::move(stats));
        mClasses.push_back(c);
        return c;
    }
    FixtureSources mSources;
    std::vector<ZVUnitClass*> mClasses;
};

// One machine's world: nature and players 1 and 2 (player 1 hosts, player
// 2 plays from slot 1), a 64-tile map, and the execution of its messages.
// The world is one of its own, or the game's world (the one the unit
// classes make their units in and whose map is the units' map) for the
// orders that have a class make a unit.
class OrderWorld {
public:
    enum class Kind { Own, Game };
    explicit OrderWorld(Kind kind = Kind::Own)
        : mOwnWorld(kind == Kind::Own ? std::make_unique<World>() : nullptr),
          world(kind == Kind::Own ? static_cast<ZVWorld&>(*mOwnWorld) : gWorld), mRandom(1234)
    {
        for (uint32_t i = 0; i < 3; ++i) {
            auto* player = new ZVPlayer("p", i);
            player->SetName(UWideString(("player" + std::to_string(i)).c_str()));
            player->SetControllingSlot(static_cast<uint8_t>(i == 1 ? kneSlotHost : i - 1));
            world.SetPlayer(i, player);
        }
        world.SetPlayerCount(3);
        auto* map = new ZVMap(64, 64, 3, maptest::kMeadow);
        world.SetMap(map);
        if (kind == Kind::Game) ZVGetUnitServices().mMap = map;
        execution.mDrawBetween = [this](int32_t low, int32_t high) {
            ++mDraws;
            return static_cast<int32_t>(mRandom.Generate(low, high));
        };
        execution.mAcknowledgeOrder = [this](uint32_t, ZVComplexUnit& unit) { mAcknowledged.push_back(unit.GetID()); };
    }
    ~OrderWorld()
    {
        for (ZVComplexUnit* u : mUnits) {
            u->StopAllGoals();
            u->SetActiveGroup(nullptr);
        }
        world.Clear();
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
    }
    // The players take in their new units and the world its queued ones, as
    // at the end of a step.
    void TakeInNewUnits()
    {
        for (uint32_t i = 0; i < 3; ++i) world.GetPlayer(i)->AddPendingUnits(false, true);
        world.ProcessNewUnits();
    }

    ZVComplexUnit* Add(ZVUnitClass* c, uint32_t player, float x, float y, uint32_t queues = 1)
    {
        x += kO;
        y += kO;
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        RTSPlayer* owner = world.GetPlayer(player);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, owner, queues);
        owner->AddUnit(*u, false);
        u->SetTile(world.GetMap()->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)));
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = 100;
        mUnits.push_back(u);
        return u;
    }
    // Sends from player `from`'s machine, stamped with its current
    // selection number, and runs it as every machine does.
    bool Run(ZVMessage& message, uint32_t from)
    {
        message.SetOriginatingSlot(static_cast<uint8_t>(from == 1 ? kneSlotHost : from - 1));
        if (ZVMessage::IsSelectionType(message.GetType())) {
            message.SetSelectionSequence(++mSequenceOf[from]);
            return ZVMessage::ExecuteSelectionMessage(message, execution);
        }
        message.SetSelectionSequence(mSequenceOf[from]);
        return ZVMessage::ExecuteGameMessage(message, execution);
    }
    // The message as a peer's bytes: exported and imported again.
    bool RunWire(ZVMessage& message, uint32_t from)
    {
        message.SetSelectionSequence(ZVMessage::IsSelectionType(message.GetType()) ? mSequenceOf[from] + 1
                                                                                   : mSequenceOf[from]);
        std::vector<unsigned char> bytes(message.ExportSize());
        const uint32_t size = message.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
        uint32_t consumed = 0;
        NEMessageRef<NEMessage> back(ZVMessage::BuildZVMessage(bytes.data(), size, consumed));
        auto* game = dynamic_cast<ZVMessage*>(back.Get());
        if (game == nullptr) return false;
        game->SetOriginatingSlot(static_cast<uint8_t>(from == 1 ? kneSlotHost : from - 1));
        if (ZVMessage::IsSelectionType(game->GetType())) {
            ++mSequenceOf[from];
            return ZVMessage::ExecuteSelectionMessage(*game, execution);
        }
        return ZVMessage::ExecuteGameMessage(*game, execution);
    }
    ZVPlayerOrders& Orders(uint32_t player) { return *execution.GetPlayerOrders(player); }
    // The selected ids, in ascending order, with the unit only looked at
    // (the player's selected object, never a member of its selection).
    std::vector<uint32_t> Ids(uint32_t player)
    {
        std::vector<uint32_t> ids;
        const ZVSelectedGroup& s = Orders(player).GetSelection();
        for (size_t i = 0; i < s.GetUnitCount(); ++i) {
            EXPECT_EQ(s.GetUnit(i)->GetOwner(), world.GetPlayer(player));
            ids.push_back(s.GetUnit(i)->GetID());
        }
        if (const RTSUnit* object = dynamic_cast<ZVPlayer*>(world.GetPlayer(player))->GetSelectedObject())
            ids.push_back(object->GetID());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Every unit's state, goals and place, summed as the out-of-synch
    // checks do.
    uint32_t Checksum() const
    {
        uint32_t sum = 0;
        for (const ZVComplexUnit* u : mUnits) sum = sum * 31u + u->GetChecksum(0xFFFFFFFFu);
        return sum;
    }

    struct World : ZVWorld {
        ~World() override { Clear(); }
    };
    std::unique_ptr<World> mOwnWorld;
    ZVWorld& world;
    ZVSelectionSequence sequence;
    ZVWorldExecution execution{world, sequence};
    std::vector<ZVComplexUnit*> mUnits;
    URandomIntegers mRandom;
    uint32_t mDraws = 0;
    std::vector<uint32_t> mAcknowledged;
    uint8_t mSequenceOf[3] = {0, 0, 0};
};

class UnitOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        maptest::InstallTables();
        ZVMessage::RegisterGameMessages();
        ZVResetGroupPathServices();
        ZVResetCombatCounts();
        ZVGetUnitServices().mGetUpgrade = &OrderClasses::Stats;
        classes = std::make_unique<OrderClasses>();
    }
    void TearDown() override
    {
        classes.reset();
        OrderClasses::sStats.clear();
        ZVGetUnitServices().mGetUpgrade = nullptr;
        ZVDisbandQueuedGroups();
    }
    // Nine soldiers in a block and three ships of player 1, two soldiers of
    // player 2.
    static void Populate(OrderWorld& w, const OrderClasses& c)
    {
        for (int i = 0; i < 9; ++i) w.Add(c.soldier, 1, 10.0f + float(i % 3), 10.0f + float(i / 3));
        for (int i = 0; i < 3; ++i) w.Add(c.ship, 1, 30.0f + float(i), 5.0f);
        w.Add(c.soldier, 2, 50.0f, 50.0f);
        w.Add(c.soldier, 2, 51.0f, 50.0f);
    }
    static std::vector<uint32_t> IdsOf(const std::vector<ZVComplexUnit*>& units, size_t from, size_t to)
    {
        std::vector<uint32_t> ids;
        for (size_t i = from; i < to; ++i) ids.push_back(units[i]->GetID());
        return ids;
    }

    std::unique_ptr<OrderClasses> classes;
};

TEST_F(UnitOrders, TwelveUnitsMovedFacingUpFormTwoGroupsAlikeOnTwoMachines)
{
    OrderWorld a, b;
    Populate(a, *classes);
    Populate(b, *classes);
    for (OrderWorld* w : {&a, &b}) {
        ZVMSelectUnits select(IdsOf(w->mUnits, 0, 12), 1, 0);
        ASSERT_TRUE(w->RunWire(select, 1));
        ASSERT_EQ(w->Ids(1).size(), 12u);
        ZVMPathTo move(kO + 40.0f, kO + 40.0f, 1, 1, kHalfPi, 1, 0, 0, 1);
        ASSERT_TRUE(w->RunWire(move, 1));
    }
    // Land and sea move as two groups, each answered by one drawn member.
    EXPECT_EQ(a.Orders(1).GetActiveGroupCount(), 2u);
    EXPECT_EQ(a.mDraws, 2u);
    EXPECT_EQ(a.mAcknowledged.size(), 2u);
    for (size_t i = 0; i < 12; ++i) {
        ZVComplexUnit* u = a.mUnits[i];
        auto* goal = dynamic_cast<ZVUGLocation*>(u->GetCurrentGoal());
        ASSERT_NE(goal, nullptr) << i;
        EXPECT_TRUE(u->mFlags.Test(17));
        EXPECT_EQ(u->mFormationFacing, kHalfPi);
        EXPECT_LT(std::hypot(goal->mPoint.GetX() - kO - 40.0f, goal->mPoint.GetY() - kO - 40.0f), 8.0f);
        EXPECT_EQ(u->GetActiveGroup(), i < 9 ? static_cast<ZVGroup*>(a.Orders(1).GetActiveGroup(0))
                                             : static_cast<ZVGroup*>(a.Orders(1).GetActiveGroup(1)));
    }
    // The other player's units were not ordered.
    EXPECT_EQ(a.mUnits[12]->GetCurrentGoal(), nullptr);
    // Both machines hold the same units, goals and places.
    EXPECT_EQ(a.Checksum(), b.Checksum());
    EXPECT_EQ(a.mAcknowledged, b.mAcknowledged);

    // Dead members leave their group; a group left empty goes.
    for (size_t i = 9; i < 12; ++i) a.mUnits[i]->mHitPoints = 0;
    a.execution.UpdatePlayerOrders();
    EXPECT_EQ(a.Orders(1).GetActiveGroupCount(), 1u);
    EXPECT_EQ(a.Ids(1).size(), 9u);
}

TEST_F(UnitOrders, MovesOffTheMapGoToTheClosestTileAndNonFiniteOnesNowhere)
{
    OrderWorld w;
    Populate(w, *classes);
    ZVMSelectUnits select({w.mUnits[0]->GetID()}, 1, 0);
    ASSERT_TRUE(w.Run(select, 1));
    // The map is a diamond: (2, 2) lies outside it, west of its centre.
    ZVMPathTo corner(2.0f, 64.0f, 1, 0, 0.0f, 0, 0, 0, 0);
    corner.SetOriginatingSlot(kneSlotHost);
    corner.SetSelectionSequence(w.mSequenceOf[1]);
    // The wrappers refuse a point off the map; the body itself clamps it.
    ZVMessageHandler handler = ZVGetMessageHandler(kzvmtPathTo);
    ASSERT_NE(handler, nullptr);
    ZVMessageCall call{w.world, *static_cast<ZVPlayer*>(w.world.GetPlayer(1)), 1, w.execution};
    handler(corner, call);
    auto* goal = dynamic_cast<ZVUGLocation*>(w.mUnits[0]->GetCurrentGoal());
    ASSERT_NE(goal, nullptr);
    const RTSMap* map = w.world.GetMap();
    EXPECT_NE(map->GetTileAt(static_cast<unsigned long>(corner.mX), static_cast<unsigned long>(corner.mY)), nullptr);
    EXPECT_EQ(goal->mPoint.GetX(), corner.mX);
    EXPECT_LT(std::hypot(corner.mX - 2.0f, corner.mY - 64.0f), 4.0f);

    // A yaw or point that is not a number orders nothing.
    w.mUnits[0]->StopAllGoals();
    ZVMPathTo badYaw(kO, kO, 1, 1, std::nanf(""), 0, 0, 0, 0);
    handler(badYaw, call);
    ZVMPathTo badPoint(std::nanf(""), kO, 1, 0, 0.0f, 0, 0, 0, 0);
    handler(badPoint, call);
    EXPECT_EQ(w.mUnits[0]->GetCurrentGoal(), nullptr);
}

TEST_F(UnitOrders, SelectionRulesKeepOtherPlayersUnitsOutOfOrders)
{
    OrderWorld w;
    Populate(w, *classes);
    const uint32_t mine = w.mUnits[0]->GetID(), theirs = w.mUnits[12]->GetID();
    struct Case {
        const char* what;
        std::vector<uint32_t> list;
        uint8_t type;
        std::vector<uint32_t> selected;
    };
    const Case cases[] = {
        {"own units", {mine, w.mUnits[1]->GetID()}, kzvmtSelectUnits, {mine, w.mUnits[1]->GetID()}},
        {"a foreign first id is looked at alone", {theirs, w.mUnits[13]->GetID()}, kzvmtSelectUnits, {theirs}},
        {"adding a foreign list is refused", {theirs}, kzvmtAddUnitsToSelectedGroup, {theirs}},
        {"own units replace the looked-at one", {mine}, kzvmtAddUnitsToSelectedGroup, {mine}},
        {"toggling removes and adds", {mine, w.mUnits[2]->GetID()}, kzvmtAddAndRemoveUnitsFromSelectedGroup,
         {w.mUnits[2]->GetID()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ZVMSelectUnits> m;
        if (c.type == kzvmtSelectUnits) m = std::make_unique<ZVMSelectUnits>(c.list, c.list[0] >> 24, 0);
        else if (c.type == kzvmtAddUnitsToSelectedGroup)
            m.reset(new ZVMAddUnitsToSelectedGroup(c.list, c.list[0] >> 24, 0));
        else
            m.reset(new ZVMAddAndRemoveUnitsFromSelectedGroup(c.list, c.list[0] >> 24, 0));
        EXPECT_TRUE(w.RunWire(*m, 1));
        EXPECT_EQ(w.Ids(1), c.selected);
    }
    // Unknown ids select nothing; a dead unit is not selected.
    ZVMSelectUnit unknown(0x01FFFFFFu);
    EXPECT_TRUE(w.Run(unknown, 1));
    EXPECT_TRUE(w.Ids(1).empty());
    w.mUnits[3]->mHitPoints = 0;
    ZVMAlwaysAddUnitToSelectedGroup dead(w.mUnits[3]->GetID());
    EXPECT_TRUE(w.Run(dead, 1));
    EXPECT_TRUE(w.Ids(1).empty());
}

TEST_F(UnitOrders, SelectionMessagesRunThroughThePlayersSelection)
{
    OrderWorld w;
    Populate(w, *classes);
    auto* one = dynamic_cast<ZVPlayer*>(w.world.GetPlayer(1));
    ASSERT_NE(one, nullptr);
    const uint32_t theirs = w.mUnits[12]->GetID();
    // A foreign unit is looked at; an empty list then changes nothing, not
    // even the looked-at unit.
    ZVMSelectUnit look(theirs);
    ASSERT_TRUE(w.Run(look, 1));
    EXPECT_EQ(w.Ids(1), std::vector<uint32_t>{theirs});
    ZVMSelectUnits empty(std::vector<uint32_t>{}, 1, 0);
    ASSERT_TRUE(w.RunWire(empty, 1));
    EXPECT_EQ(w.Ids(1), std::vector<uint32_t>{theirs});
    // Own units replace it, each once.
    const uint32_t a = w.mUnits[0]->GetID(), b = w.mUnits[1]->GetID();
    ZVMSelectUnits own({b, a, b}, 1, 0);
    ASSERT_TRUE(w.RunWire(own, 1));
    EXPECT_EQ(w.Ids(1), (std::vector<uint32_t>{a, b}));
    EXPECT_EQ(one->GetSelectedObject(), nullptr);
    // Clicking one own unit leaves it alone in the group; unselecting all
    // empties group and object.
    ZVMSelectUnit click(b);
    ASSERT_TRUE(w.Run(click, 1));
    EXPECT_EQ(w.Ids(1), std::vector<uint32_t>{b});
    ASSERT_TRUE(w.Run(look, 1));
    ZVMUnselectAllUnits none;
    ASSERT_TRUE(w.Run(none, 1));
    EXPECT_TRUE(w.Ids(1).empty());
    // Nothing of this ran as a local command: no unit answered.
    EXPECT_FALSE(ZVPlayer::IsExecutingLocally());
}

TEST_F(UnitOrders, HostileOrdersChangeNothing)
{
    OrderWorld w;
    Populate(w, *classes);
    // Player 2 looks at one of player 1's soldiers.
    ZVMSelectUnit look(w.mUnits[0]->GetID());
    ASSERT_TRUE(w.Run(look, 2));
    ASSERT_EQ(w.Ids(2), std::vector<uint32_t>{w.mUnits[0]->GetID()});
    const uint32_t before = w.Checksum();

    ZVMPathTo move(kO + 40.0f, kO + 40.0f, 1, 0, 0.0f, 0, 0, 0, 0);
    ZVMAttackUnit attack(w.mUnits[12]->GetID(), 0, 0);
    ZVMAttackUnits attacks;
    attacks.AddTarget(w.mUnits[12]->GetID());
    ZVMAttackGround ground(kO + 20.0f, kO + 20.0f);
    ZVMKillUnit kill(1);
    ZVMHaltSelectedGroup halt;
    ZVMStopActiveGroup stop;
    ZVMSetUnitBehavior behavior(3);
    ZVMChangeFormation formation(2, 1);
    ZVMessage* orders[] = {&move, &attack, &attacks, &ground, &kill, &halt, &stop, &behavior, &formation};
    for (ZVMessage* m : orders) {
        SCOPED_TRACE(m->GetMessageLabel());
        w.RunWire(*m, 2);
        EXPECT_EQ(w.Checksum(), before);
        EXPECT_EQ(w.Orders(2).GetActiveGroupCount(), 0u);
    }
    EXPECT_TRUE(w.mUnits[0]->IsAlive());
    EXPECT_EQ(w.mUnits[0]->mBehaviorIndex, 5);
    EXPECT_EQ(w.mDraws, 0u);

    // Player 1 attacking a unit that does not exist, or one that is dead.
    ZVMSelectUnits own(IdsOf(w.mUnits, 0, 9), 1, 0);
    ASSERT_TRUE(w.Run(own, 1));
    w.mUnits[13]->mHitPoints = 0;
    const uint32_t withDeadTarget = w.Checksum();
    ZVMAttackUnit missing(0x02FFFFFFu, 0, 0);
    w.Run(missing, 1);
    ZVMAttackUnit deadTarget(w.mUnits[13]->GetID(), 0, 0);
    w.Run(deadTarget, 1);
    EXPECT_EQ(w.Checksum(), withDeadTarget);
    EXPECT_EQ(w.Orders(1).GetActiveGroupCount(), 0u);

    // Payloads one byte short never become messages.
    for (ZVMessage* m : orders) {
        SCOPED_TRACE(m->GetMessageLabel());
        std::vector<unsigned char> bytes(m->ExportSize());
        const uint32_t size = m->ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
        uint32_t consumed = 0;
        NEMessageRef<NEMessage> back(ZVMessage::BuildZVMessage(bytes.data(), size - 1, consumed));
        EXPECT_FALSE(back);
    }
}

TEST_F(UnitOrders, OrdersIssuedAgainstALostSelectionEmptyItOnEveryMachine)
{
    OrderWorld w;
    Populate(w, *classes);
    ZVMSelectUnits select(IdsOf(w.mUnits, 0, 3), 1, 0);
    ASSERT_TRUE(w.Run(select, 1));
    // The sender had made a newer selection that never reached the
    // simulation: its order runs against nothing and the selection goes.
    ZVMPathTo move(kO + 40.0f, kO + 40.0f, 1, 0, 0.0f, 0, 0, 0, 0);
    move.SetOriginatingSlot(kneSlotHost);
    move.SetSelectionSequence(static_cast<uint8_t>(w.mSequenceOf[1] + 1));
    EXPECT_FALSE(ZVMessage::ExecuteGameMessage(move, w.execution));
    EXPECT_TRUE(w.Ids(1).empty());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w.mUnits[i]->GetCurrentGoal(), nullptr);
}

TEST_F(UnitOrders, AttackOrdersGiveGoalsToArmedMembersOnly)
{
    OrderWorld w;
    Populate(w, *classes);
    ZVComplexUnit* villager = w.Add(classes->villager, 1, 12.0f, 14.0f);
    std::vector<uint32_t> ids = IdsOf(w.mUnits, 0, 3);
    ids.push_back(villager->GetID());
    ZVMSelectUnits select(ids, 1, 0);
    ASSERT_TRUE(w.Run(select, 1));
    ZVMAttackUnit attack(w.mUnits[12]->GetID(), 0, 0);
    ASSERT_TRUE(w.RunWire(attack, 1));
    for (size_t i = 0; i < 3; ++i) {
        auto* goal = dynamic_cast<ZVUGAttackUnit*>(w.mUnits[i]->GetCurrentGoal());
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->GetTarget(), w.mUnits[12]);
        EXPECT_EQ(goal->GetAttacker(), w.mUnits[i]);
    }
    EXPECT_EQ(dynamic_cast<ZVUGAttackUnit*>(villager->GetCurrentGoal()), nullptr);
    EXPECT_EQ(ZVGetCombatCounts(w.world.GetPlayer(1)).mAttackGoals, 3u);
    // Halting drops the goals and the counts with them.
    ZVMHaltSelectedGroup halt;
    ASSERT_TRUE(w.Run(halt, 1));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w.mUnits[i]->GetCurrentGoal(), nullptr);
    EXPECT_EQ(ZVGetCombatCounts(w.world.GetPlayer(1)).mAttackGoals, 0u);
}

TEST_F(UnitOrders, AttackUnitsDealsTargetsNearestFirst)
{
    struct Case {
        const char* what;
        size_t attackers;
        std::vector<float> targetX; // targets on row 10, by x
        // Per attacker (in id order): the x of its targets in goal order.
        std::vector<std::vector<float>> expected;
    };
    // The attackers stand at x 10, 11, 12 (centre 11 when all three); the
    // selection holds them strongest and latest first, so the dealing walks
    // them from the last made.
    const Case cases[] = {
        {"more attackers than targets cycle from the farthest", 3, {20, 14}, {{20}, {14}, {20}}},
        {"fewer attackers take the nearest, then the rest", 2, {20, 30, 14},
         {{20, 30, 14}, {14, 30, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderWorld w;
        std::vector<ZVComplexUnit*> attackers;
        for (size_t i = 0; i < c.attackers; ++i) attackers.push_back(w.Add(classes->soldier, 1, 10.0f + float(i), 10.0f));
        ZVMAttackUnits attack;
        for (float x : c.targetX) attack.AddTarget(w.Add(classes->soldier, 2, x, 10.0f)->GetID());
        std::vector<uint32_t> ids;
        for (ZVComplexUnit* u : attackers) ids.push_back(u->GetID());
        ZVMSelectUnits select(ids, 1, 0);
        ASSERT_TRUE(w.Run(select, 1));
        ASSERT_TRUE(w.RunWire(attack, 1));
        for (size_t i = 0; i < attackers.size(); ++i) {
            std::vector<float> got;
            ZVGoalQueueContainer* queue = attackers[i]->GetGoalQueue(0);
            for (size_t g = 0; g < queue->GetSize(); ++g)
                got.push_back(static_cast<ZVUGAttackUnit*>(queue->GetAt(g))->GetTarget()->GetPosition3D().GetX() - kO);
            EXPECT_EQ(got, c.expected[i]) << "attacker " << i;
        }
    }
}

// Attacking a list of units starts the attackers' queue 0 over and leaves
// their other queues alone.
TEST_F(UnitOrders, AttackUnitsKeepsTheAttackersOtherQueues)
{
    OrderWorld w;
    ZVComplexUnit* fort = w.Add(classes->building, 1, 10.0f, 10.0f, 2);
    ASSERT_EQ(fort->GetGoalQueueCount(), 2u);
    fort->AppendGoal(new ZVUGLocation(kO, kO, 0.0f, true, true, false, 0.0f, false, 0, false, false, false), 1);
    ZVUnitGoal* kept = fort->GetGoalQueue(1)->GetFront();
    fort->AppendGoal(new ZVUGLocation(kO, kO, 0.0f, true, true, false, 0.0f, false, 0, false, false, false), 0);
    ZVComplexUnit* enemy = w.Add(classes->soldier, 2, 14.0f, 10.0f);
    ZVMSelectUnits select({fort->GetID()}, 1, 0);
    ASSERT_TRUE(w.Run(select, 1));
    ZVMAttackUnits attack;
    attack.AddTarget(enemy->GetID());
    ASSERT_TRUE(w.RunWire(attack, 1));
    ASSERT_EQ(fort->GetGoalQueue(0)->GetSize(), 1u);
    auto* goal = dynamic_cast<ZVUGAttackUnit*>(fort->GetGoalQueue(0)->GetFront());
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetTarget(), enemy);
    EXPECT_EQ(fort->GetGoalQueue(1)->GetFront(), kept);
}

TEST_F(UnitOrders, KillBehaviourAndFormationOrders)
{
    OrderWorld w;
    Populate(w, *classes);
    ZVMSelectUnits select(IdsOf(w.mUnits, 0, 3), 1, 0);
    ASSERT_TRUE(w.Run(select, 1));
    ZVMSetUnitBehavior behavior(2);
    ASSERT_TRUE(w.Run(behavior, 1));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w.mUnits[i]->mBehaviorIndex, 2);

    // A formation change moves the selection to its centre in the new shape.
    ZVMChangeFormation formation(1, 1);
    ASSERT_TRUE(w.Run(formation, 1));
    ASSERT_NE(w.Orders(1).GetSelection().GetFormation(), nullptr);
    auto* goal = dynamic_cast<ZVUGLocation*>(w.mUnits[0]->GetCurrentGoal());
    ASSERT_NE(goal, nullptr);
    EXPECT_LT(std::hypot(goal->mPoint.GetX() - kO - 11.0f, goal->mPoint.GetY() - kO - 10.0f), 4.0f);

    // Deleting the first selected unit only (the last made: the selection
    // holds the latest of equals first), then all of them; a unit the owner
    // may not delete stays.
    w.mUnits[0]->mDeletable = 0;
    ZVMKillUnit first(0);
    ASSERT_TRUE(w.Run(first, 1));
    EXPECT_EQ(w.mUnits[2]->mHitPoints, 0);
    EXPECT_GT(w.mUnits[1]->mHitPoints, 0);
    ZVMKillUnit all(1);
    ASSERT_TRUE(w.Run(all, 1));
    EXPECT_EQ(w.mUnits[1]->mHitPoints, 0);
    EXPECT_GT(w.mUnits[0]->mHitPoints, 0);
}

TEST_F(UnitOrders, FollowersSkipUnitsTheLeaderFollows)
{
    OrderWorld w;
    Populate(w, *classes);
    ZVComplexUnit* leader = w.mUnits[5];
    // The leader follows unit 1, which follows unit 0.
    w.mUnits[1]->SetFollowedUnit(w.mUnits[0]);
    leader->SetFollowedUnit(w.mUnits[1]);
    ZVMSelectUnits select(IdsOf(w.mUnits, 0, 4), 1, 0);
    ASSERT_TRUE(w.Run(select, 1));
    ZVMFollowUnit follow(leader->GetID());
    ASSERT_TRUE(w.RunWire(follow, 1));
    EXPECT_EQ(w.mUnits[0]->mFollowedUnit.Get(), nullptr);
    EXPECT_EQ(w.mUnits[1]->mFollowedUnit.Get(), w.mUnits[0]);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(w.mUnits[i]->mFollowedUnit.Get(), leader) << i;
        EXPECT_EQ(w.mUnits[i]->mBehaviorIndex, 2);
        EXPECT_NE(dynamic_cast<ZVUGLocation*>(w.mUnits[i]->GetCurrentGoal()), nullptr);
    }
    EXPECT_EQ(w.Orders(1).GetActiveGroupCount(), 1u);
    // Following a unit that is gone does nothing.
    ZVMFollowUnit nobody(0x01FFFFFFu);
    ASSERT_TRUE(w.RunWire(nobody, 1));
    EXPECT_EQ(w.Orders(1).GetActiveGroupCount(), 1u);
    for (ZVComplexUnit* u : w.mUnits) u->SetFollowedUnit(nullptr);
}

TEST_F(UnitOrders, GiftsOfUnitsGoOnlyForTributableOwnUnits)
{
    OrderWorld w;
    Populate(w, *classes);
    ZVComplexUnit* villager = w.Add(classes->villager, 1, 5.0f, 5.0f);
    classes->villager->mUnitSetBits.Resize(200, false);
    classes->villager->mUnitSetBits.Set(175);
    std::vector<std::pair<uint32_t, uint32_t>> given;
    std::vector<std::string> lines;
    std::vector<int32_t> sounds;
    w.execution.mGiveUnit = [&](ZVComplexUnit& unit, uint32_t player) {
        given.emplace_back(unit.GetID(), player);
        return true;
    };
    w.execution.mString = [](long id, UWideString& text) {
        text = UWideString(std::to_string(id).c_str());
        return true;
    };
    w.execution.mShowSystemLine = [&](const UWideString& text) { lines.emplace_back(static_cast<const char*>(text)); };
    w.execution.mPlaySound = [&](int32_t sound) { sounds.push_back(sound); };
    w.world.mLocalPlayer = 1;
    ZVMSelectUnits select({w.mUnits[0]->GetID(), villager->GetID()}, 1, 0);
    ASSERT_TRUE(w.Run(select, 1));
    ZVMTributeUnit gift(2);
    ASSERT_TRUE(w.RunWire(gift, 1));
    EXPECT_EQ(given, (std::vector<std::pair<uint32_t, uint32_t>>{{villager->GetID(), 2}}));
    EXPECT_EQ(lines, (std::vector<std::string>{"6505", "6506"}));
    EXPECT_EQ(sounds, std::vector<int32_t>{1159});

    // Another player's machine cannot give player 1's villager away, and
    // nobody gives to a player that does not exist.
    given.clear();
    ZVMSelectUnit look(villager->GetID());
    ASSERT_TRUE(w.Run(look, 2));
    ZVMTributeUnit stolen(2);
    w.RunWire(stolen, 2);
    ZVMTributeUnit nobody(9);
    EXPECT_FALSE(w.RunWire(nobody, 1));
    EXPECT_TRUE(given.empty());
}

TEST_F(UnitOrders, CheatUnitsAppearOnlyWithCheatsOnTheMap)
{
    OrderWorld w(OrderWorld::Kind::Game);
    gUnitClassTable[10] = classes->soldier;
    ZVMHackANewUnit hack(10, kO + 5.0f, kO + 6.0f, 2);
    EXPECT_FALSE(w.RunWire(hack, 1)); // cheats off
    w.TakeInNewUnits();
    EXPECT_EQ(w.world.GetPlayer(2)->GetUnitCount(), 0u);
    w.world.mGameOptions.mCheatCodes = true;
    w.world.mCheatCodesAllowed = 1;
    EXPECT_TRUE(w.RunWire(hack, 1));
    w.TakeInNewUnits();
    ASSERT_EQ(w.world.GetPlayer(2)->GetUnitCount(), 1u);
    auto* made = dynamic_cast<ZVComplexUnit*>(w.world.GetPlayer(2)->GetFirstUnit());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), classes->soldier);
    EXPECT_EQ(made->GetTileX(), int32_t(kO) + 5);
    EXPECT_EQ(made->GetTileY(), int32_t(kO) + 6);
    // Off the map, or a class that does not exist: nothing.
    ZVMHackANewUnit off(10, 1.0f, 1.0f, 2);
    w.RunWire(off, 1);
    ZVMHackANewUnit unknown(11, kO, kO, 2);
    w.RunWire(unknown, 1);
    w.TakeInNewUnits();
    EXPECT_EQ(w.world.GetPlayer(2)->GetUnitCount(), 1u);
    gUnitClassTable[10] = nullptr;
    made->Reference();
    w.mUnits.push_back(made);
}

// Who gets a cheat unit, and of which class: nature's classes (scenery,
// resources, the animal table's animals) go to nature whoever is named;
// class 2049 is the sender's unit class of interest, which the load-unit-data
// message sets (an id naming no class leaves none, and 2049 then makes
// nothing).
TEST_F(UnitOrders, CheatUnitsOfNatureGoToNatureAndClass2049IsTheSendersClassOfInterest)
{
    FixtureSources sources;
    auto make = [&](int32_t id, int32_t kind) {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), sources);
        c->mMaxHitPoints = 100;
        c->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        OrderClasses::sStats.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        return c;
    };
    ZVUnitClass* rock = make(20, 0);
    ZVUnitClass* berries = make(21, 1);
    ZVUnitClass* deer = make(22, 5);
    deer->mAnimalValue = 1;
    const int32_t ids[] = {10, 20, 21, 22};
    ZVUnitClass* all[] = {classes->soldier, rock, berries, deer};
    struct Case {
        const char* name;
        int32_t interest;      // class id the sender's load-unit-data names (-1: none sent)
        uint32_t classId;      // in the cheat
        uint8_t owner;         // named in the cheat
        int32_t madeClass;     // expected class id (-1: nothing made)
        uint32_t madeFor;      // expected owner
    };
    const Case cases[] = {
        {"a soldier for the named player", -1, 10, 2, 10, 2},
        {"a soldier for nature", -1, 10, 0, 10, 0},
        {"scenery for nature", -1, 20, 2, 20, 0},
        {"a resource for nature", -1, 21, 1, 21, 0},
        {"an animal for nature", -1, 22, 2, 22, 0},
        {"2049 without a class of interest", -1, 2049, 2, -1, 0},
        {"2049 for the class of interest", 10, 2049, 2, 10, 2},
        {"2049 for a class of interest of nature", 22, 2049, 1, 22, 0},
        {"2049 after an unknown class of interest", 99, 2049, 2, -1, 0},
        {"an id past the table", -1, 2050, 2, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderWorld w(OrderWorld::Kind::Game);
        for (size_t i = 0; i < 4; ++i) gUnitClassTable[size_t(ids[i])] = all[i];
        w.world.mGameOptions.mCheatCodes = true;
        w.world.mCheatCodesAllowed = 1;
        auto* sender = dynamic_cast<ZVPlayer*>(w.world.GetPlayer(1));
        ASSERT_NE(sender, nullptr);
        EXPECT_EQ(sender->mUnitClassOfInterest, kzvNoClassOfInterest);
        if (c.interest >= 0) {
            ZVMLoadUnitData look;
            look.mUnitClassID = uint32_t(c.interest);
            w.RunWire(look, 1);
            EXPECT_EQ(sender->mUnitClassOfInterest, c.interest == 99 ? kzvNoClassOfInterest : uint32_t(c.interest));
            EXPECT_EQ(dynamic_cast<ZVPlayer*>(w.world.GetPlayer(2))->mUnitClassOfInterest, kzvNoClassOfInterest)
                << "only the sender's";
        }
        ZVMHackANewUnit hack(c.classId, kO + 5.0f, kO + 6.0f, c.owner);
        w.RunWire(hack, 1);
        w.TakeInNewUnits();
        std::vector<std::pair<int32_t, uint32_t>> made;
        for (uint32_t p = 0; p < 3; ++p)
            for (RTSUnit* u = w.world.GetPlayer(p)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                if (auto* simple = dynamic_cast<ZVUnit*>(u)) {
                    // Scenery and resources are simple units.
                    made.emplace_back(simple->GetClass()->mId, p);
                    if (auto* full = dynamic_cast<ZVComplexUnit*>(u)) {
                        full->Reference();
                        w.mUnits.push_back(full);
                    }
                }
        if (c.madeClass < 0) {
            EXPECT_TRUE(made.empty());
        } else {
            EXPECT_EQ(made, (std::vector<std::pair<int32_t, uint32_t>>{{c.madeClass, c.madeFor}}));
        }
        for (int32_t id : ids) gUnitClassTable[size_t(id)] = nullptr;
    }
    auto& stats = OrderClasses::sStats;
    stats.erase(std::remove_if(stats.begin(), stats.end(),
                               [&](const auto& st) {
                                   const ZVUnitClass* c = &st->GetClass();
                                   return c == rock || c == berries || c == deer;
                               }),
                stats.end());
    for (ZVUnitClass* c : {rock, berries, deer}) c->Dereference();
}

// A cheat unit has the goal queues of its class, as every unit made in the
// game: one for a soldier, two for a building that trains units.
TEST_F(UnitOrders, ACheatUnitHasTheGoalQueuesOfItsClass)
{
    OrderWorld w(OrderWorld::Kind::Game);
    w.world.mGameOptions.mCheatCodes = true;
    w.world.mCheatCodesAllowed = 1;
    classes->building->mKind = 2;
    gUnitClassTable[10] = classes->soldier;
    gUnitClassTable[13] = classes->building;
    struct Case {
        uint32_t classId;
        float x;
        uint32_t queues;
    };
    for (const Case& c : {Case{10, kO + 2.0f, 1}, Case{13, kO + 8.0f, 2}}) {
        SCOPED_TRACE(c.classId);
        ZVMHackANewUnit hack(c.classId, c.x, kO + 4.0f, 2);
        ASSERT_TRUE(w.RunWire(hack, 1));
        w.TakeInNewUnits();
        ZVComplexUnit* made = nullptr;
        for (RTSUnit* u = w.world.GetPlayer(2)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(u); full != nullptr && full->GetClass()->mId == int32_t(c.classId))
                made = full;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetGoalQueueCount(), c.queues);
        EXPECT_EQ(ZVComplexUnit::GetGoalQueueCountFor(made->GetClass()), c.queues);
        made->Reference();
        w.mUnits.push_back(made);
    }
    gUnitClassTable[10] = nullptr;
    gUnitClassTable[13] = nullptr;
}

// The cheat's unit has its class's start, as a unit made on any other road:
// a soldier stands idle at full strength with its full mana; a building has
// the buildings' start (its resource, the regeneration timer) and stands
// built, whatever its footprint.
TEST_F(UnitOrders, ACheatUnitHasItsClasssStart)
{
    OrderWorld w(OrderWorld::Kind::Game);
    w.world.mGameOptions.mCheatCodes = true;
    w.world.mCheatCodesAllowed = 1;
    ZVUnitClass* soldier = classes->soldier;
    ZVUnitClass* hall = classes->hall;
    soldier->mHealSearchInterval = 3.5f;
    ZVUnitClassUpgrade* soldierStats = OrderClasses::Stats(nullptr, soldier->mId);
    ASSERT_NE(soldierStats, nullptr);
    soldierStats->mMaxMana = 40;
    hall->mResourceType = 3;
    hall->mResourceAmount = 250;
    gUnitClassTable[10] = soldier;
    gUnitClassTable[14] = hall;
    struct Case {
        const char* what;
        uint32_t classId;
        int32_t tileSize;
        float x;
    };
    for (const Case& c : {Case{"a soldier", 10, 1, kO + 2.0f}, Case{"a one-tile building", 14, 1, kO + 6.0f},
                          Case{"a building of four tiles", 14, 2, kO + 10.0f}}) {
        SCOPED_TRACE(c.what);
        hall->mTileSize = c.tileSize;
        const uint32_t before = w.world.GetPlayer(2)->GetUnitCount();
        ZVMHackANewUnit hack(c.classId, c.x, kO + 4.0f, 2);
        ASSERT_TRUE(w.RunWire(hack, 1));
        w.TakeInNewUnits();
        ASSERT_EQ(w.world.GetPlayer(2)->GetUnitCount(), before + 1);
        ZVComplexUnit* made = nullptr;
        for (RTSUnit* u = w.world.GetPlayer(2)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(u); full != nullptr && full->GetTileX() == int32_t(c.x))
                made = full;
        ASSERT_NE(made, nullptr);
        made->Reference();
        w.mUnits.push_back(made);
        EXPECT_EQ(made->GetStateCode(), 5000);
        EXPECT_EQ(made->mHitPoints, 100);
        EXPECT_EQ(made->mAttackerCount, 0);
        if (c.classId == 10) {
            EXPECT_FLOAT_EQ(made->mCombat.mHealSearchCountdown, 3.5f);
            EXPECT_EQ(made->mAbilityPoints, 40) << "the full mana of its stats";
        } else {
            EXPECT_EQ(made->mCombat.mHealTimer, 1000);
            EXPECT_EQ(made->mResourceType, 3);
            EXPECT_EQ(made->mResourceAmount, 250);
            EXPECT_EQ(made->mConstructionComplete, 1) << "the cheat's building stands built";
            EXPECT_EQ(made->mCompletionCounted, 1);
        }
    }
    hall->mTileSize = 1;
    soldierStats->mMaxMana = 0;
    gUnitClassTable[10] = nullptr;
    gUnitClassTable[14] = nullptr;
}

TEST_F(UnitOrders, ScenarioMessagesReachTheScenarioManager)
{
    struct Scenario : ZVScenarioManager {
        void EndCinematic() override { ++ended; }
        bool FireEffect(uint32_t index) override
        {
            fired.push_back(index);
            return index < 2;
        }
        int ended = 0;
        std::vector<uint32_t> fired;
    };
    OrderWorld w;
    ZVMEndCinematic end;
    ZVMFireScenarioEffect effect(7);
    EXPECT_TRUE(w.Run(end, 2)); // no scenario: nothing happens
    auto* scenario = new Scenario;
    w.world.SetScenarioManager(scenario);
    EXPECT_TRUE(w.RunWire(end, 2));
    EXPECT_EQ(scenario->ended, 1);
    scenario->mGameOverState = 1;
    EXPECT_TRUE(w.Run(end, 2));
    EXPECT_EQ(scenario->ended, 1) << "the game is over";
    // An answer to no open question is dropped; one to a question asked of
    // the sender fires once.
    EXPECT_TRUE(w.RunWire(effect, 1));
    EXPECT_TRUE(scenario->fired.empty());
    auto* question = scenario->NewEffect(1);
    question->mAnswers = {{"Yes", 7}};
    scenario->AskQuestion(2, question->mSerialNumber);
    EXPECT_TRUE(w.RunWire(effect, 1));
    EXPECT_TRUE(scenario->fired.empty()) << "asked of another player";
    scenario->AskQuestion(1, question->mSerialNumber);
    EXPECT_TRUE(w.RunWire(effect, 1));
    EXPECT_TRUE(w.RunWire(effect, 1));
    EXPECT_EQ(scenario->fired, std::vector<uint32_t>{7});
    w.world.SetScenarioManager(nullptr);
}

} // namespace
