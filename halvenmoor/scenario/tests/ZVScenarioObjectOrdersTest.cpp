// The Object family's ordering kinds on real units of a small map: one
// object's units set on another's (shares, the units the scenario may
// order, targets off the map) and one object's units sent to an area
// (held units brought in, units taken off the map and back, moves).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"

namespace {

// Every tile of the map takes a unit (the fixture's map has no terrain).
class OpenGroundScenario : public ZVScenarioManager {
public:
    bool IsPlaceable(int32_t, int32_t x, int32_t y, int32_t) const override { return HasTile(x, y); }
};

class ObjectOrdersTest : public ScenarioUnitsFixture {
protected:
    void SetUp() override
    {
        ScenarioUnitsFixture::SetUp();
        scenario = std::make_unique<OpenGroundScenario>();
        scenario->mDraw = [](int32_t low, int32_t) { return low; };
        mSoldier = Class(20, 5);
        mSoldier->mClassFlags.Set(8);
        Stats(mSoldier).mMaxVelocity = 2.0f;
    }
    ZVComplexUnit* Placed(uint32_t player, float x, float y)
    {
        ZVComplexUnit* u = Unit(player, mSoldier, x, y);
        mOwners[player]->AddPendingUnits(false, true);
        u->mPlacedByScenario = 1;
        return u;
    }
    uint32_t Object(const std::vector<ZVComplexUnit*>& units)
    {
        scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
        std::vector<uint32_t> ids;
        for (ZVComplexUnit* u : units) ids.push_back(u->GetID());
        scenario->mObjects.back()->SetUnits(ids);
        return uint32_t(scenario->mObjects.size() - 1);
    }
    // A rectangle area of the map's tiles (x0..x1, y0..y1), or the off-map
    // or anywhere area.
    uint32_t Area(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        scenario->mAreas.push_back(std::make_unique<ZVSMArea>());
        ZVSMArea& a = *scenario->mAreas.back();
        a.SetRectangle(float(x0), float(y0), float(x1), float(y1));
        a.SetAnchor((x0 + x1) / 2, (y0 + y1) / 2);
        return uint32_t(scenario->mAreas.size() - 1);
    }
    uint32_t SpecialArea(int32_t anchor)
    {
        scenario->mAreas.push_back(std::make_unique<ZVSMArea>());
        scenario->mAreas.back()->SetAnchor(anchor, anchor);
        return uint32_t(scenario->mAreas.size() - 1);
    }
    void Execute(uint32_t kind, const std::function<void(ZVSMEffect&)>& setUp)
    {
        ZVSMEffect e;
        e.mFamily = ZVSMEffect::kObject;
        e.mObjectKind = kind;
        setUp(e);
        e.Execute(0, *scenario);
    }
    static bool MovesTo(const ZVComplexUnit* u, float x, float y)
    {
        const ZVUnitGoal* goal = u->GetCurrentGoal();
        if (goal == nullptr || goal->GetType() != kzvGoalLocation) return false;
        GE3DPoint p;
        goal->GetTargetPoint(p);
        return p.GetX() == x && p.GetY() == y;
    }

    ZVUnitClass* mSoldier = nullptr;
};

TEST_F(ObjectOrdersTest, ActorsAreSharedOutOverTheTargetsInTurn)
{
    // Five actors over two targets: 0, 2 and 4 go to the first, 1 and 3 to
    // the second (queued orders, so each unit holds the target's tile).
    std::vector<ZVComplexUnit*> actors;
    for (int i = 0; i < 5; ++i) actors.push_back(Placed(1, float(i), 0.0f));
    ZVComplexUnit* first = Placed(1, 0.0f, 6.0f);
    ZVComplexUnit* second = Placed(1, 4.0f, 6.0f);
    const uint32_t a = Object(actors), b = Object({first, second});
    Execute(ZVSMEffect::kObjectToObject, [&](ZVSMEffect& e) {
        e.mTargetObject = a;
        e.mSecondObject = b;
        e.mDestination = 2;
        e.mOption5 = 1;
    });
    for (int i = 0; i < 5; ++i) {
        const ZVComplexUnit* t = i % 2 == 0 ? first : second;
        EXPECT_TRUE(MovesTo(actors[size_t(i)], float(t->GetTileX()), float(t->GetTileY()))) << "actor " << i;
        EXPECT_EQ(actors[size_t(i)]->mScenarioControlled, 1) << "actor " << i;
    }
}

// Each action against an own or an enemy target: the order the actor holds
// afterwards (0: none).
TEST_F(ObjectOrdersTest, EachActionGivesItsOrderAgainstAnOwnOrAnEnemyTarget)
{
    struct Row {
        const char* what;
        uint32_t action;
        uint32_t targetOwner;
        int goal;
        bool hurt = false;
    } const rows[] = {
        {"work tests heal a hurt own unit", 0, 1, kzvGoalHealUnit, true},
        {"work tests attack an enemy", 0, 2, kzvGoalAttackUnit},
        {"work tests move to an own unit", 0, 1, kzvGoalLocation},
        {"a plain move to an enemy", 2, 2, kzvGoalLocation},
        {"patrol towards an enemy", 1, 2, kzvGoalLocation},
        {"garrison moves to an enemy", 5, 2, kzvGoalLocation},
        {"attack only, an own target", 6, 1, 0},
        {"attack only, an enemy", 6, 2, kzvGoalAttackUnit},
        {"work tests only, an enemy", 9, 2, 0},
        {"attach to an enemy", 7, 2, 0},
        {"bombard the ground", 8, 2, kzvGoalAttackGround},
        {"a calamity", 12, 2, 0},
    };
    mSoldier->mCanAttackGround = 1;
    mSoldier->mHealThresholdRatio = 0.9f;
    for (const Row& row : rows) {
        ZVComplexUnit* actor = Placed(1, 0.0f, 0.0f);
        ZVComplexUnit* target = Placed(row.targetOwner, 3.0f, 4.0f);
        target->mConstructionComplete = 1;
        target->mHitPoints = row.hurt ? target->GetMaxHitPoints() / 2 : target->GetMaxHitPoints();
        const uint32_t a = Object({actor}), b = Object({target});
        Execute(ZVSMEffect::kObjectToObject, [&](ZVSMEffect& e) {
            e.mTargetObject = a;
            e.mSecondObject = b;
            e.mDestination = row.action;
            e.mOption5 = 1;
        });
        const ZVUnitGoal* goal = actor->GetCurrentGoal();
        EXPECT_EQ(goal != nullptr ? int(goal->GetType()) : 0, row.goal) << row.what;
        EXPECT_EQ(actor->mScenarioControlled, 1) << row.what;
        actor->StopAllGoals();
    }
}

TEST_F(ObjectOrdersTest, OnlyUnitsTheScenarioHoldsOrPlacedAreOrderedAndAnUnplacedTargetGetsNone)
{
    ZVComplexUnit* own = Placed(1, 0.0f, 0.0f);
    ZVComplexUnit* trained = Placed(1, 1.0f, 0.0f);
    trained->mPlacedByScenario = 0;
    ZVComplexUnit* target = Placed(1, 3.0f, 5.0f);
    const uint32_t a = Object({own, trained}), b = Object({target});
    auto order = [&] {
        Execute(ZVSMEffect::kObjectToObject, [&](ZVSMEffect& e) {
            e.mTargetObject = a;
            e.mSecondObject = b;
            e.mDestination = 2;
            e.mOption5 = 1;
        });
    };
    order();
    EXPECT_TRUE(MovesTo(own, float(target->GetTileX()), float(target->GetTileY())));
    EXPECT_EQ(trained->GetCurrentGoal(), nullptr);
    EXPECT_EQ(trained->mScenarioControlled, 0);
    // A target off the map: its share does nothing.
    own->StopAllGoals();
    target->TakeOffMap(false);
    order();
    EXPECT_EQ(own->GetCurrentGoal(), nullptr);
}

TEST_F(ObjectOrdersTest, AnAreaBringsHeldUnitsInTakesUnitsOffTheMapAndMovesTheOthers)
{
    ZVComplexUnit* walker = Placed(1, 0.0f, 0.0f);
    ZVComplexUnit* held = Placed(1, 1.0f, 0.0f);
    held->mPlacedByScenario = 0;
    held->TakeOffMap(false);
    held->SetHidden(true);
    ZVComplexUnit* other = Placed(1, 2.0f, 0.0f);
    other->mPlacedByScenario = 0;
    const int32_t x = int32_t(CombatFixture::kOrigin) + 4, y = int32_t(CombatFixture::kOrigin) + 4;
    const uint32_t units = Object({walker, held, other}), area = Area(x, y, x, y);
    Execute(ZVSMEffect::kObjectToArea, [&](ZVSMEffect& e) {
        e.mTargetObject = units;
        e.mTargetArea = area;
        e.mDestination = 2;
        e.mOption5 = 1;
    });
    // The unit on the map moves to the area's one tile; the held one is
    // placed there, unhidden and not ordered; the other is left alone.
    EXPECT_TRUE(MovesTo(walker, float(x), float(y)));
    EXPECT_NE(held->GetTileX(), -10000);
    EXPECT_EQ(held->mScenarioHidden, 0);
    EXPECT_EQ(held->mPlacedByScenario, 1);
    EXPECT_EQ(held->mScenarioControlled, 1);
    EXPECT_EQ(held->GetCurrentGoal(), nullptr);
    EXPECT_EQ(other->GetCurrentGoal(), nullptr);
    EXPECT_EQ(other->mScenarioControlled, 0);

    // The off-map area takes the walker off, remembering its place; the
    // anywhere area brings it back there.
    walker->StopAllGoals();
    GE3DPoint stood;
    walker->GetPosition(stood);
    const uint32_t away = SpecialArea(ZVSMArea::kOffMap), anywhere = SpecialArea(-1);
    const uint32_t one = Object({walker});
    Execute(ZVSMEffect::kObjectToArea, [&](ZVSMEffect& e) {
        e.mTargetObject = one;
        e.mTargetArea = away;
    });
    EXPECT_EQ(walker->GetTileX(), -10000);
    EXPECT_EQ(walker->GetStateCode(), 8025);
    EXPECT_EQ(walker->mRememberedPosition.GetX(), stood.GetX());
    Execute(ZVSMEffect::kObjectToArea, [&](ZVSMEffect& e) {
        e.mTargetObject = one;
        e.mTargetArea = anywhere;
    });
    EXPECT_EQ(walker->GetTileX(), int32_t(std::floor(stood.GetX() + 0.5f)));
    EXPECT_EQ(walker->GetTileY(), int32_t(std::floor(stood.GetY() + 0.5f)));
}

TEST_F(ObjectOrdersTest, PatrollingUnitsKeepTheirOffsetsAtTheFarEnd)
{
    ZVComplexUnit* left = Placed(1, 0.0f, 0.0f);
    ZVComplexUnit* right = Placed(1, 4.0f, 0.0f);
    const int32_t x = int32_t(CombatFixture::kOrigin) + 2, y = int32_t(CombatFixture::kOrigin) + 8;
    const uint32_t units = Object({left, right}), area = Area(x, y, x, y);
    Execute(ZVSMEffect::kObjectToArea, [&](ZVSMEffect& e) {
        e.mTargetObject = units;
        e.mTargetArea = area;
        e.mDestination = 1;
    });
    GE3DPoint a, b;
    ASSERT_NE(left->GetCurrentGoal(), nullptr);
    ASSERT_NE(right->GetCurrentGoal(), nullptr);
    left->GetCurrentGoal()->GetTargetPoint(a);
    right->GetCurrentGoal()->GetTargetPoint(b);
    EXPECT_EQ(b.GetX() - a.GetX(), 4.0f);
    EXPECT_EQ(b.GetY(), a.GetY());
    EXPECT_EQ((a.GetX() + b.GetX()) * 0.5f, float(x));
    EXPECT_EQ(a.GetY(), float(y));
}

TEST_F(ObjectOrdersTest, OnlyTheScenariosTransportsUnloadAtTheArea)
{
    ZVUnitClass* boat = Class(30, 16);
    Stats(boat).mMaxVelocity = 2.0f;
    ASSERT_NE(dynamic_cast<ZVUCTransport*>(boat), nullptr);
    ZVComplexUnit* transport = Unit(1, boat, 0.0f, 0.0f);
    // A transport the scenario did not place, and a soldier it did.
    ZVComplexUnit* unplaced = Unit(1, boat, 2.0f, 0.0f);
    mOwners[1]->AddPendingUnits(false, true);
    transport->mPlacedByScenario = 1;
    ZVComplexUnit* soldier = Placed(1, 4.0f, 0.0f);
    const int32_t x = int32_t(CombatFixture::kOrigin) + 3, y = int32_t(CombatFixture::kOrigin) + 6;
    const uint32_t units = Object({transport, unplaced, soldier}), area = Area(x, y, x, y);
    Execute(ZVSMEffect::kObjectToArea, [&](ZVSMEffect& e) {
        e.mTargetObject = units;
        e.mTargetArea = area;
        e.mDestination = 4;
    });
    ASSERT_NE(transport->GetCurrentGoal(), nullptr);
    EXPECT_EQ(transport->GetCurrentGoal()->GetType(), kzvGoalUnloadTransport);
    GE3DPoint p;
    transport->GetCurrentGoal()->GetTargetPoint(p);
    EXPECT_EQ(p.GetX(), float(x));
    EXPECT_EQ(p.GetY(), float(y));
    EXPECT_EQ(unplaced->GetCurrentGoal(), nullptr);
    EXPECT_EQ(soldier->GetCurrentGoal(), nullptr);
}

TEST_F(ObjectOrdersTest, AnAreaWithoutTilesTouchesNoUnit)
{
    ZVComplexUnit* walker = Placed(1, 0.0f, 0.0f);
    scenario->mAreas.push_back(std::make_unique<ZVSMArea>());
    ZVSMArea& empty = *scenario->mAreas.back();
    // A rectangle wholly beyond the map's edge.
    empty.SetRectangle(-60.0f, -60.0f, -50.0f, -50.0f);
    empty.SetAnchor(5, 5);
    const uint32_t units = Object({walker}), area = uint32_t(scenario->mAreas.size() - 1);
    Execute(ZVSMEffect::kObjectToArea, [&](ZVSMEffect& e) {
        e.mTargetObject = units;
        e.mTargetArea = area;
        e.mDestination = 2;
    });
    EXPECT_EQ(walker->GetCurrentGoal(), nullptr);
    EXPECT_EQ(walker->mScenarioControlled, 0);
}

} // namespace

#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttachToUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"

namespace {

// The work an action gives on the scenario's own units: attach to a
// unit, garrison, board, repair and bring resources, and calamities cast by
// the players' casters, each through the orders a player's command uses.
class ObjectWorkOrdersTest : public ObjectOrdersTest {
protected:
    void SetUp() override
    {
        ObjectOrdersTest::SetUp();
        mCitizen = Class(21, 6);
        Stats(mCitizen).mMaxVelocity = 2.0f;
        mCitizen->mClassFlags.Set(8);
        mBuilding = Class(22, 2);
        mBuilding->mTechNodeId = kBuildingNode;
        // A building that always takes a garrison (no node of its own).
        mBarracks = Class(698, 2);
        mBarracks->mTechNodeId = 100000;
        mBarracks->mGarrisonCapacity = 10;
        mCitizen->mCanBoardCategory1Buildings = 1;
        // A carrier of the soldiers' category.
        mTransport = Class(30, 16);
        Stats(mTransport).mMaxVelocity = 2.0f;
        mTransport->mCategoryFlags.Resize(32, false);
        mTransport->mCategoryFlags.Set(8);
        mSoldier->mCategoryFlags.Resize(32, false);
        mSoldier->mCategoryFlags.Set(11);
        mSoldier->mMaxAngularVelocity = 1.0f;
        mCaster = Class(23, 5);
        Stats(mCaster).mMaxVelocity = 2.0f;
        // Player 1's tree: the building's node lists the citizen as its
        // builder; the power node starts calamity 3 by the caster.
        std::vector<ZVTechEpoch> epochs = techtest::Epochs();
        ZVTechRecord building = techtest::Tech(kBuildingNode);
        building.mOfferings = {uint32_t(mCitizen->mId)};
        ZVTechRecord power = techtest::Tech(kPowerNode);
        power.SetInt(228, int32_t(kUnitCalamity));
        power.SetInt(232, int32_t(kTileCalamity));
        power.mOfferings = {uint32_t(mCaster->mId)};
        epochs[0].mNodes = {building, power};
        mOwners[1]->mTechTree = std::make_unique<ZVTechTree>();
        ASSERT_EQ(mOwners[1]->mTechTree->LoadDatabase(epochs), 0);
        ASSERT_NE(mOwners[1]->mTechTree->GetNode(kPowerNode), nullptr);
        mOwners[1]->mTechTree->GetNode(kPowerNode)->mResearched = 1;
    }
    void TearDown() override
    {
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        ObjectOrdersTest::TearDown();
    }
    ZVComplexUnit* PlacedOf(uint32_t player, ZVUnitClass* c, float x, float y)
    {
        ZVComplexUnit* u = Unit(player, c, x, y);
        mOwners[player]->AddPendingUnits(false, true);
        u->mPlacedByScenario = 1;
        u->mConstructionComplete = 1;
        return u;
    }
    void Order(ZVComplexUnit* actor, ZVComplexUnit* target, uint32_t action)
    {
        const uint32_t a = Object({actor}), b = Object({target});
        Execute(ZVSMEffect::kObjectToObject, [&](ZVSMEffect& e) {
            e.mTargetObject = a;
            e.mSecondObject = b;
            e.mDestination = action;
        });
    }
    static int GoalOf(const ZVComplexUnit* u)
    {
        const ZVUnitGoal* goal = u->GetCurrentGoal();
        return goal != nullptr ? int(goal->GetType()) : 0;
    }

    static constexpr int32_t kBuildingNode = 1100, kPowerNode = 1101;
    static constexpr uint32_t kUnitCalamity = 3, kTileCalamity = 4;
    ZVUnitClass *mCitizen = nullptr, *mBuilding = nullptr, *mBarracks = nullptr, *mTransport = nullptr,
                *mCaster = nullptr;
};

TEST_F(ObjectWorkOrdersTest, ActorsAttachedToAUnitAreCarriedByItAndComeOutWhereItUnloads)
{
    // Action 7: an actor beside the target goes into its cargo at once, off
    // the map with its orders dropped, whatever room the target has; one
    // farther away walks to the ring of tiles around the target first and
    // boards when its move ends there.
    ZVComplexUnit* far = Placed(1, 0.0f, 0.0f);
    ZVComplexUnit* near = Placed(1, 6.0f, 5.0f);
    ZVComplexUnit* carrier = Placed(1, 6.0f, 6.0f);
    far->AssignGoal(new ZVUGLocation(3.0f, 3.0f, 0.0f, false, true, false, 0.0f, false, 0, false, false, false), false, 0);
    const uint32_t a = Object({far, near}), b = Object({carrier});
    Execute(ZVSMEffect::kObjectToObject, [&](ZVSMEffect& e) {
        e.mTargetObject = a;
        e.mSecondObject = b;
        e.mDestination = 7;
    });
    EXPECT_EQ(near->mHolder.Get(), carrier);
    EXPECT_EQ(near->GetTileX(), -10000);
    EXPECT_EQ(GoalOf(near), 0);
    EXPECT_EQ(near->mFollowedUnit.Get(), nullptr);
    EXPECT_EQ(carrier->mCargo, (std::vector<ZVComplexUnit*>{near}));
    // The far one is on its way: a move to the nearest tile of the ring
    // around the target (the first of equal ones), then its order to board,
    // both in its queue.
    EXPECT_EQ(far->mHolder.Get(), nullptr);
    ZVGoalQueueContainer* queue = far->GetGoalQueue(0);
    ASSERT_EQ(queue->GetSize(), 2u);
    const auto* walk = dynamic_cast<const ZVUGLocation*>(queue->GetAt(0));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->mPoint.GetX(), float(carrier->GetTileX() - 3));
    EXPECT_EQ(walk->mPoint.GetY(), float(carrier->GetTileY() - 2));
    const GE3DPoint ringTile = walk->mPoint;
    const auto* board = dynamic_cast<const ZVUGAttachToUnit*>(queue->GetAt(1));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetTargetId(), carrier->GetID());
    // The queue is saved with its order to board (from 2.71 on).
    std::vector<uint8_t> bytes;
    ZVArchive out = ZVArchive::Writer(bytes);
    ASSERT_EQ(queue->Save(kzvSaveVersionMajor, kzvSaveVersionMinor, out), 0);
    ZVGoalQueueContainer loaded;
    ZVArchive in = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, in), 0);
    ASSERT_EQ(loaded.GetSize(), 2u);
    ASSERT_EQ(loaded.GetAt(1)->GetType(), kzvGoalAttachToUnit);
    EXPECT_EQ(static_cast<const ZVUGAttachToUnit*>(loaded.GetAt(1))->GetTargetId(), carrier->GetID());
    EXPECT_EQ(loaded.GetAt(1)->GetChecksum(), board->GetChecksum());
    ZVGoalQueueContainer older;
    ZVArchive oldIn = ZVArchive::Reader(bytes.data(), bytes.size());
    EXPECT_NE(older.Load(kzvSaveVersionMajor, 70, oldIn), 0) << "no game before 2.71 holds the order";
    // A move that ends short of the ring boards nothing.
    ZVComplexUnit* shortOne = Placed(1, 0.0f, 10.0f);
    Order(shortOne, carrier, 7);
    ASSERT_EQ(shortOne->GetGoalQueue(0)->GetSize(), 2u);
    shortOne->ClearGoalQueue(0);
    EXPECT_EQ(shortOne->mHolder.Get(), nullptr);
    EXPECT_EQ(shortOne->GetGoalQueue(0)->GetSize(), 0u);
    // Arrived: the move ends and the unit boards.
    far->SetPosition(ringTile, true);
    far->ClearWaypoints();
    far->ClearGoalQueue(0);
    EXPECT_EQ(far->mHolder.Get(), carrier);
    EXPECT_EQ(far->GetTileX(), -10000);
    EXPECT_EQ(GoalOf(far), 0);
    EXPECT_EQ(carrier->mCargo, (std::vector<ZVComplexUnit*>{near, far}));
    // An enemy is never attached to, and action 7 then gives nothing.
    ZVComplexUnit* stranger = Placed(2, 8.0f, 6.0f);
    ZVComplexUnit* third = Placed(1, 2.0f, 0.0f);
    Order(third, stranger, 7);
    EXPECT_EQ(third->mHolder.Get(), nullptr);
    EXPECT_TRUE(stranger->mCargo.empty());
    EXPECT_EQ(GoalOf(third), 0);
    // They travel with the carrier and come out where it has gone.
    carrier->SetPosition(GE3DPoint(12.0f, 12.0f, 0.0f), true);
    while (!carrier->mCargo.empty()) {
        GETransformation where = carrier->mLocation;
        ASSERT_NE(carrier->UnloadCargoUnit(carrier->mCargo.size() - 1, where, carrier->mOrientation), nullptr);
    }
    for (const ZVComplexUnit* u : {far, near}) {
        EXPECT_EQ(u->mHolder.Get(), nullptr);
        EXPECT_EQ(u->GetTileX(), 12);
        EXPECT_EQ(u->GetTileY(), 12);
    }
}

// Each own target the work tests find work on: the goal the actor and the
// target hold afterwards.
TEST_F(ObjectWorkOrdersTest, TheWorkTestsGarrisonBoardRepairAndBringResourcesOnOwnTargets)
{
    struct Row {
        const char* what;
        uint32_t action;
        int actorGoal;
        int targetGoal;
    } const rows[] = {
        {"garrison in a building with room", 5, kzvGoalLoadGarrison, kzvGoalLoadGarrison},
        {"board an own transport", 3, kzvGoalLoadTransport, kzvGoalLoadTransport},
        {"repair a hurt building", 4, kzvGoalBuildRepair, 0},
        {"bring resources to a storage", 4, kzvGoalGather, 0},
        {"garrison with no room moves", 5, kzvGoalLocation, 0},
        {"board what is no transport moves", 3, kzvGoalLocation, 0},
    };
    for (const Row& row : rows) {
        const std::string what = row.what;
        ZVUnitClass* targetClass = what == "board an own transport"             ? mTransport
                                   : what == "garrison in a building with room" ? mBarracks
                                                                                : mBuilding;
        mBuilding->mClassFlags.Clear(39);
        if (what == "bring resources to a storage") mBuilding->mClassFlags.Set(39);
        ZVComplexUnit* actor = PlacedOf(1, targetClass == mTransport || what == "board what is no transport moves" ? mSoldier : mCitizen, 0.0f, 0.0f);
        ZVComplexUnit* target = PlacedOf(1, targetClass, 6.0f, 6.0f);
        if (what == "bring resources to a storage") {
            // The citizen carries wood; the storage takes every kind.
            actor->mResourceType = 3;
            actor->mResourceAmount = 10;
            mBuilding->mResourceType = 1;
        }
        if (what == "repair a hurt building") target->mHitPoints = target->GetMaxHitPoints() / 2;
        Order(actor, target, row.action);
        if (what == "repair a hurt building") {
            // The repair waits at the head of the citizen's list of work.
            EXPECT_EQ(actor->PopBuilderQueue(), target) << row.what;
        } else {
            EXPECT_EQ(GoalOf(actor), row.actorGoal) << row.what;
        }
        EXPECT_EQ(GoalOf(target), row.targetGoal) << row.what;
        if (row.actorGoal == kzvGoalGather) {
            const auto* gather = dynamic_cast<const ZVUGGather*>(actor->GetCurrentGoal());
            ASSERT_NE(gather, nullptr);
            EXPECT_EQ(gather->GetResource(), nullptr) << row.what;
        }
        actor->StopAllGoals();
        target->StopAllGoals();
    }
}

TEST_F(ObjectWorkOrdersTest, TheScenariosCastersCastTheCalamityOfTheActionWithTheirPower)
{
    // The casters' player is a computer player: it may aim where it does
    // not see.
    mOwners[1]->SetHuman(false);
    ZVUnitCalamityClass onUnits;
    onUnits.mType = kUnitCalamity;
    onUnits.mTargetRelation = 4;
    ZVLocationCalamityClass atTiles;
    atTiles.mType = kTileCalamity;
    ZVCalamityManager::GetSingleton().SetCalamityClass(onUnits);
    ZVCalamityManager::GetSingleton().SetCalamityClass(atTiles);
    ZVComplexUnit* caster = PlacedOf(1, mCaster, 0.0f, 0.0f);
    ZVComplexUnit* soldier = Placed(1, 1.0f, 0.0f);
    ZVComplexUnit* enemy = Placed(2, 6.0f, 6.0f);
    // Action 12 casts calamity 3 on the target; a member whose class no
    // power lists casts nothing.
    const uint32_t a = Object({caster, soldier}), b = Object({enemy});
    Execute(ZVSMEffect::kObjectToObject, [&](ZVSMEffect& e) {
        e.mTargetObject = a;
        e.mSecondObject = b;
        e.mDestination = 9 + kUnitCalamity;
    });
    ASSERT_EQ(GoalOf(caster), int(kzvGoalCastCalamity));
    const auto* cast = static_cast<const ZVUGCastCalamity*>(caster->GetCurrentGoal());
    EXPECT_EQ(cast->GetCalamityType(), kUnitCalamity);
    EXPECT_EQ(cast->GetTarget(), enemy);
    EXPECT_EQ(cast->GetTechID(), uint32_t(kPowerNode));
    EXPECT_EQ(GoalOf(soldier), 0);
    caster->StopAllGoals();
    // A calamity on locations cast at a unit gives no order.
    Execute(ZVSMEffect::kObjectToObject, [&](ZVSMEffect& e) {
        e.mTargetObject = a;
        e.mSecondObject = b;
        e.mDestination = 9 + kTileCalamity;
    });
    EXPECT_EQ(GoalOf(caster), 0);

    // At an area: the location calamity is cast at the area's tile, the
    // unit calamity not at all.
    const int32_t x = int32_t(CombatFixture::kOrigin) + 4, y = int32_t(CombatFixture::kOrigin) + 7;
    const uint32_t area = Area(x, y, x, y);
    for (uint32_t type : {kUnitCalamity, kTileCalamity}) {
        Execute(ZVSMEffect::kObjectToArea, [&](ZVSMEffect& e) {
            e.mTargetObject = a;
            e.mTargetArea = area;
            e.mDestination = 9 + type;
        });
        if (type == kUnitCalamity) {
            EXPECT_EQ(GoalOf(caster), 0);
            continue;
        }
        ASSERT_EQ(GoalOf(caster), int(kzvGoalCastCalamity));
        cast = static_cast<const ZVUGCastCalamity*>(caster->GetCurrentGoal());
        EXPECT_EQ(cast->GetCalamityType(), kTileCalamity);
        EXPECT_EQ(cast->GetTileX(), x);
        EXPECT_EQ(cast->GetTileY(), y);
        EXPECT_EQ(GoalOf(soldier), 0);
    }
}

} // namespace
