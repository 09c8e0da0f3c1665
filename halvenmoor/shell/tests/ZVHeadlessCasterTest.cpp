// A caster of the sample data in a headless game: the seer's fire ability
// (a kind-5 node of its class's commands naming calamity 10) cast through
// the player's cast order, as the command panel sends it. The seer walks
// into the power's reach when it must, casts once, pays the power's mana
// and counts the cast in its owner's statistics; a caster short of mana,
// a class without the ability and a dead target cast nothing. The in-game
// form's casters of a technology, and the meteorology's shared mana.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVPlayWiringHUD.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/uishell/tests/ZVScriptedClickScene.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

extern ZVUserInterface* gUserInterface;

namespace {

constexpr int32_t kSeerClass = 47, kSpearmanClass = 20, kVillagerClass = 2, kScoutClass = 1;
constexpr uint32_t kFireNode = 6185, kFireCalamity = 10;
// The sample seer's mana and the fire power's cost (data/db).
constexpr int32_t kSeerMana = 100, kFireCost = 60;
constexpr uint32_t kCastsStatistic = 6;

class HeadlessCaster : public HeadlessSampleGame {
protected:
    void TearDown() override
    {
        ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
        HeadlessSampleGame::TearDown();
    }
    // The cast order of the player for the caster at the target, as the
    // command panel sends it after a selection.
    void OrderCast(ZVComplexUnit& caster, const ZVComplexUnit& target, uint32_t node = kFireNode)
    {
        const GE3DPoint& at = target.GetPosition3D();
        Send({new ZVMSelectUnits({caster.GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
              new ZVMCastCalamity(caster.GetID(), target.GetID(), at.GetX(), at.GetY(), at.GetZ(), node)});
    }
    static std::vector<const ZVCalamity*> Running(uint32_t type)
    {
        std::vector<const ZVCalamity*> out;
        for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
            if (c != nullptr && c->GetCalamityClass() != nullptr && c->GetCalamityClass()->mType == type)
                out.push_back(c.get());
        return out;
    }
    uint32_t Casts() const { return mPlayer->mStatistics.GetStatistic(kCastsStatistic); }
    static float Distance(const ZVComplexUnit& a, const ZVComplexUnit& b)
    {
        const float dx = a.GetPosition3D().GetX() - b.GetPosition3D().GetX();
        const float dy = a.GetPosition3D().GetY() - b.GetPosition3D().GetY();
        return std::sqrt(dx * dx + dy * dy);
    }
};

} // namespace

// The sample data gives the seer what a caster needs: the ability node in
// its commands, the fire class, the mana to pay for it.
TEST_F(HeadlessCaster, TheSeersClassCarriesTheFireAbilityAndTheManaToCastIt)
{
    BeginTwoTownsApart();
    const ZVUnitClass* seer = ZVGetUnitClass(kSeerClass);
    ASSERT_NE(seer, nullptr);
    bool listed = false;
    for (size_t i = 0; i < seer->GetNumberOfTechTreeNodeIDs(); ++i)
        listed = listed || seer->GetTechTreeNodeID(i) == int32_t(kFireNode);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(seer->mClassFlags.Test(10)) << "a class offering an ability node";
    const ZVTechTreeNode* node = mPlayer->GetTechTree()->GetNode(int32_t(kFireNode));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Data().mKind, kzvTechKindAbility);
    EXPECT_EQ(node->Data().mItemValue, int32_t(kFireCalamity));
    EXPECT_TRUE(node->ListsUnitClass(kSeerClass));
    const ZVCalamityClass* fire = ZVCalamityManager::GetSingleton().GetCalamityClass(kFireCalamity);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->GetManaCost(), kFireCost);
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* unit = Place(mPlayer, kSeerClass, x, y);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->mAbilityPoints, kSeerMana) << "a new seer starts with full mana";
}

// Each row: the seer's distance to its enemy target (in tiles, within the
// power's reach of 8 or beyond it), the mana it holds, the class ordered
// and whether it casts.
struct CastRow {
    const char* name;
    int32_t distance;
    int32_t mana;
    int32_t casterClass;
    bool casts;
};

void PrintTo(const CastRow& row, std::ostream* out) { *out << row.name; }

class HeadlessCasterRows : public HeadlessCaster, public ::testing::WithParamInterface<CastRow> {};

TEST_P(HeadlessCasterRows, TheSeerCastsFireOnceAndPaysItsManaOrCastsNothing)
{
    const CastRow& row = GetParam();
    BeginTwoTownsApart();
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* caster = Place(mPlayer, row.casterClass, x, y);
    ZVComplexUnit* target = Place(mEnemy, kSpearmanClass, x + row.distance, y);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(target, nullptr);
    caster->mAbilityPoints = row.mana;
    // Out of the seer's own sight a scout beside it keeps the target seen
    // (a human's power is cast only at ground in sight).
    if (row.distance > 8) {
        ASSERT_NE(Place(mPlayer, kScoutClass, x, y + 1), nullptr);
    }
    const float start = Distance(*caster, *target);
    const int32_t targetHealth = target->mHitPoints;

    OrderCast(*caster, *target);
    // The mana before the step that casts (it comes back as the seer walks).
    int32_t before = caster->mAbilityPoints;
    const std::vector<uint32_t> sums = RunUntil(
        [&] {
            if (!Running(kFireCalamity).empty()) return true;
            before = caster->mAbilityPoints;
            return false;
        },
        1500);
    const std::vector<const ZVCalamity*> fires = Running(kFireCalamity);
    if (!row.casts) {
        EXPECT_TRUE(fires.empty());
        EXPECT_GE(caster->mAbilityPoints, row.mana) << "nothing paid";
        EXPECT_EQ(Casts(), 0u);
        return;
    }
    ASSERT_EQ(fires.size(), 1u) << "cast within " << sums.size() << " steps";
    EXPECT_EQ(fires[0]->GetCasterUnit(), caster);
    EXPECT_EQ(fires[0]->GetTargetUnit(), target);
    EXPECT_EQ(caster->mAbilityPoints, before - kFireCost) << "the cast is paid once";
    EXPECT_EQ(Casts(), 1u);
    EXPECT_LE(Distance(*caster, *target), 8.0f + 0.01f) << "cast from within the power's reach";
    if (row.distance > 8) {
        EXPECT_LT(Distance(*caster, *target), start) << "it walked up first";
    }
    // The order is done: no second cast follows, and the mana comes back.
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(Casts(), 1u);
    EXPECT_GT(caster->mAbilityPoints, before - kFireCost);
    EXPECT_LE(caster->mAbilityPoints, kSeerMana);
    EXPECT_NE(caster->GetCurrentGoal() != nullptr ? caster->GetCurrentGoal()->GetType() : 0u, kzvGoalCastCalamity)
        << "the cast order is over";
    EXPECT_LT(target->mHitPoints, targetHealth) << "the fire burns its target";
}

INSTANTIATE_TEST_SUITE_P(Rows, HeadlessCasterRows,
                         ::testing::Values(CastRow{"InReach", 4, kSeerMana, kSeerClass, true},
                                           CastRow{"WalksIntoReach", 11, kSeerMana, kSeerClass, true},
                                           CastRow{"ExactlyTheCost", 4, kFireCost, kSeerClass, true},
                                           CastRow{"ShortOfMana", 4, kFireCost - 1, kSeerClass, false},
                                           CastRow{"ClassWithoutTheAbility", 4, kSeerMana, kVillagerClass, false}),
                         [](const ::testing::TestParamInfo<CastRow>& info) { return std::string(info.param.name); });

// A target dead before the cast ends the order without a cast.
TEST_F(HeadlessCaster, ATargetKilledWhileTheSeerWalksEndsTheOrderUnpaid)
{
    BeginTwoTownsApart();
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* caster = Place(mPlayer, kSeerClass, x, y);
    ZVComplexUnit* target = Place(mEnemy, kSpearmanClass, x + 11, y);
    ASSERT_NE(Place(mPlayer, kScoutClass, x, y + 1), nullptr);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(target, nullptr);
    OrderCast(*caster, *target);
    RunUntil([] { return false; }, 5);
    ASSERT_TRUE(Running(kFireCalamity).empty()) << "still walking";
    target->SetHitPoints(0, true);
    RunUntil([] { return false; }, 600);
    EXPECT_TRUE(Running(kFireCalamity).empty());
    EXPECT_EQ(caster->mAbilityPoints, kSeerMana);
    EXPECT_EQ(Casts(), 0u);
}

// A human's stored charge of a power (the first counted node of the tree
// made a fire charge, in this player's tree only), cast by the player's
// order at an enemy unit in sight: the fire burns without a caster, the
// charge is spent and a power used is counted; a second order with none
// left casts nothing.
TEST_F(HeadlessCaster, AStoredChargeCastByThePlayerCountsAsAPowerUsedOnce)
{
    BeginTwoTownsApart();
    std::vector<int32_t> ids;
    mPlayer->GetTechTree()->GetAllNodes(ids);
    int32_t node = 0;
    for (int32_t id : ids) {
        ZVTechTreeNode* n = mPlayer->GetTechTree()->GetNode(id);
        if (n == nullptr || n->mData == nullptr || n->Data().mKind != kzvTechKindCounted) continue;
        auto data = std::make_shared<ZVTechTreeNodeData>(n->Data());
        data->mSubKind = 41;
        data->mItemValue = int32_t(kFireCalamity);
        n->mData = data;
        node = id;
        break;
    }
    ASSERT_NE(node, 0);
    mPlayer->mCountedItems.clear();
    mPlayer->mCountedItems.push_back({node, 0});
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* target = Place(mEnemy, kSpearmanClass, x + 2, y);
    ASSERT_NE(Place(mPlayer, kScoutClass, x, y), nullptr);
    ASSERT_NE(target, nullptr);
    RunUntil([] { return false; }, 3);
    const GE3DPoint& at = target->GetPosition3D();
    const auto order = [&] {
        Send({new ZVMCastCalamity(0xFFFFFFFFu, target->GetID(), at.GetX(), at.GetY(), at.GetZ(), uint32_t(node))});
    };
    order();
    const std::vector<const ZVCalamity*> fires = Running(kFireCalamity);
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(fires[0]->GetCasterUnit(), nullptr);
    EXPECT_FALSE(mPlayer->HasCountedItem(node));
    EXPECT_EQ(mPlayer->mStatistics.GetStatistic(kzvStatPowersUsed), 1u);
    EXPECT_EQ(Casts(), 0u) << "no caster cast it";
    order();
    EXPECT_EQ(Running(kFireCalamity).size(), 1u);
    EXPECT_EQ(mPlayer->mStatistics.GetStatistic(kzvStatPowersUsed), 1u);
}

namespace {

// The cursor the form arms its calamity action with for the fire: every
// tile accepted, the unit under the mouse taken as the target.
struct AnyTile : ZVCalamityCursor {
    bool IsValidTarget(uint32_t, uint32_t) const override { return true; }
    uint32_t GetPointer(uint32_t) const override { return 0; }
    float GetRadius() const override { return 0.0f; }
    bool TakesTargetUnit() const override { return true; }
};

} // namespace

// The in-game form's calamity action, wired to the running game, casts the
// seer's fire at the enemy under the mouse: the message it sends carries
// the seer, the target and its position, and the fire burns the target. A
// seer that died, or a tile off the map, sends nothing.
TEST_F(HeadlessCaster, TheFormsCastActionSendsTheSeersFireAtTheTargetsTile)
{
    BeginTwoTownsApart();
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* seer = Place(mPlayer, kSeerClass, x, y);
    ZVComplexUnit* target = Place(mEnemy, kSpearmanClass, x + 2, y);
    ASSERT_NE(seer, nullptr);
    ASSERT_NE(target, nullptr);
    RunUntil([] { return false; }, 3);

    ZVUserInterface ui;
    ZVUserInterface* const previousUI = gUserInterface;
    gUserInterface = &ui;
    std::vector<ZVMessage*> sent;
    ZVUISetMessageSink([&](NEMessage* m, uint8_t) {
        if (auto* message = dynamic_cast<ZVMessage*>(m))
            sent.push_back(message);
        else
            m->Dereference();
        return 0L;
    });
    // The enemy is under the mouse.
    clicktest::Scene scene;
    ZVClickUnit under;
    under.mID = target->GetID();
    under.mX = target->GetPosition3D().GetX();
    under.mY = target->GetPosition3D().GetY();
    under.mZ = target->GetPosition3D().GetZ();
    scene.target = under;
    ZVClickScene* const previousScene = ZVUIGetClickScene();
    ZVUISetClickScene(&scene);
    auto* cast = new ZVACalamity;
    ZVInstallCalamityCastWiring(*cast);
    AnyTile cursor;
    const auto arm = [&] {
        cast->mCursor = &cursor;
        cast->mCalamityID = kFireNode;
        cast->SetCaster(seer->GetID());
    };
    arm();
    const RTSMap* map = gWorld.GetMap();
    ASSERT_NE(map, nullptr);
    cast->CastAtTile(map->GetWidth(), 0, 0); // off the map
    ui.ExecuteActions();
    EXPECT_TRUE(sent.empty());

    const auto tileX = uint32_t(target->GetTileX()), tileY = uint32_t(target->GetTileY());
    cast->CastAtTile(tileX, tileY, 0);
    ui.ExecuteActions();
    ASSERT_EQ(sent.size(), 1u);
    const auto* message = dynamic_cast<const ZVMCastCalamity*>(sent[0]);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->mCasterID, seer->GetID());
    EXPECT_EQ(message->mTargetID, target->GetID());
    EXPECT_EQ(message->mPoint[0], under.mX) << "the target's position";
    EXPECT_EQ(message->mPoint[1], under.mY);
    Send({new ZVMSelectUnits({seer->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0), sent[0]});
    sent.clear();
    RunUntil([&] { return !Running(kFireCalamity).empty(); }, 1500);
    const std::vector<const ZVCalamity*> fires = Running(kFireCalamity);
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(fires[0]->GetCasterUnit(), seer);
    EXPECT_LT(seer->mAbilityPoints, kSeerMana) << "the seer paid for it";

    // A caster that has died casts nothing.
    arm();
    seer->mHitPoints = 0;
    cast->CastAtTile(tileX, tileY, 0);
    ui.ExecuteActions();
    EXPECT_TRUE(sent.empty());

    cast->mCursor = nullptr;
    cast->Dereference();
    ZVUISetClickScene(previousScene);
    ZVUISetMessageSink(nullptr);
    gUserInterface = previousUI;
}

// The in-game form's caster of a technology: the living selected units able
// to use it, in selection order, whether the node lists their class or
// only their class values hold it in an ability slot (the first of them is
// the cast action's caster).
TEST_F(HeadlessCaster, TheFormsCastersAreTheSelectedUnitsTheNodeOrTheirClassValuesLet)
{
    BeginTwoTownsApart();
    ASSERT_EQ(gWorld.mLocalPlayer, mPlayer->GetPlayerNumber());
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* seer = Place(mPlayer, kSeerClass, x, y);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x + 1, y);
    ZVComplexUnit* spearman = Place(mPlayer, kSpearmanClass, x + 2, y);
    ASSERT_TRUE(seer != nullptr && villager != nullptr && spearman != nullptr);
    // The villagers' class values of this player cast the fire too.
    ZVUnitClassUpgrade* villagers = mPlayer->GetUnitClassUpgrade(kVillagerClass);
    ASSERT_NE(villagers, nullptr);
    villagers->mAbilityIds[4] = int32_t(kFireNode);
    struct Case {
        const char* what;
        std::vector<ZVComplexUnit*> selected;
        std::vector<ZVComplexUnit*> casters;
    };
    const Case cases[] = {
        {"the class values' caster", {villager}, {villager}},
        {"in selection order", {spearman, villager, seer}, {villager, seer}},
        {"the listed class", {seer, spearman}, {seer}},
        {"none able", {spearman}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> ids;
        for (const ZVComplexUnit* u : c.selected) ids.push_back(u->GetID());
        Send({new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0)});
        ZVUICalamityChoice choice;
        ASSERT_TRUE(ZVPlayCalamityChoice(int32_t(kFireNode), choice));
        EXPECT_EQ(choice.calamity, ZVCalamityManager::GetSingleton().GetCalamityClass(kFireCalamity));
        EXPECT_EQ(choice.casters, c.casters);
    }
    // A villager that died casts nothing.
    Send({new ZVMSelectUnits({villager->GetID(), seer->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0)});
    villager->mHitPoints = 0;
    ZVUICalamityChoice choice;
    ASSERT_TRUE(ZVPlayCalamityChoice(int32_t(kFireNode), choice));
    EXPECT_EQ(choice.casters, std::vector<ZVComplexUnit*>{seer});
    villager->mHitPoints = 1;
}

// The selection as the panel's buttons and the cast event read it: a
// power's node gives the mana its calamity costs (the seer casts while it
// holds that much, the event refuses it below), any other technology none.
TEST_F(HeadlessCaster, TheSelectionsViewOfAPowerCarriesItsManaCost)
{
    BeginTwoTownsApart();
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* seer = Place(mPlayer, kSeerClass, x, y);
    ASSERT_NE(seer, nullptr);
    Send({new ZVMSelectUnits({seer->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0)});
    ZVInstallHUDWorldViews({[] { return gWorld.GetPlayer(gWorld.mLocalPlayer); }, []() -> ZVSelectedGroup* {
                                ZVGameSession* session = ZVGameSession::GetCurrent();
                                ZVPlayerOrders* orders =
                                    session != nullptr ? session->GetExecution().GetPlayerOrders(gWorld.mLocalPlayer)
                                                       : nullptr;
                                return orders != nullptr ? &orders->GetSelection() : nullptr;
                            }});
    struct Row {
        int32_t technology;
        float cost; // -1: no power's cost
    };
    // The fire, the infiltration (data/db: 60 mana each), and the seer's
    // stop command.
    for (const Row& r : {Row{int32_t(kFireNode), float(kFireCost)}, Row{6210, 60.0f}, Row{6180, -1.0f}}) {
        SCOPED_TRACE(r.technology);
        ZVHUDSelection selection;
        ZVHUDDescribeSelection(r.technology, selection);
        EXPECT_EQ(selection.mCalamityCost, r.cost);
        EXPECT_FALSE(selection.mGlobalPower);
        ASSERT_EQ(selection.mUnits.size(), 1u);
        EXPECT_EQ(selection.mUnits[0].mCharge, float(kSeerMana));
        EXPECT_EQ(selection.mUnits[0].mCanCast, r.cost >= 0.0f);
    }
    ZVResetHUDServices();
}

namespace {

// The sample's meteorology (calamity 42, kind 24) and its cost; the power
// whose unit set (the seers) shares the mana its casts draw on.
constexpr uint32_t kMeteorologyCalamity = 42;
constexpr int32_t kMeteorologyCost = 80;
constexpr uint32_t kSharedManaFlag = 86 - 38;

// Each row: whether the player holds the sharing power, the mana of the
// seer that casts and of its other seer, whether the cast is made and both
// seers' mana after it.
struct PoolRow {
    const char* name;
    bool holdsPower;
    int32_t casterMana, otherMana;
    bool casts;
    int32_t casterAfter, otherAfter;
};

void PrintTo(const PoolRow& row, std::ostream* out) { *out << row.name; }

class HeadlessSharedMana : public HeadlessCaster, public ::testing::WithParamInterface<PoolRow> {};

} // namespace

// A meteorology cast by a seer come to cast it is paid from its
// civilisation's shared mana: with the sharing power every seer of the
// player is left with the caster's mana less the cost (another player's
// seer keeps its own); without the power it costs nothing; a caster whose
// mana is short of the cost when it comes to cast casts nothing.
TEST_P(HeadlessSharedMana, AMeteorologyCastIsPaidFromTheSeersSharedMana)
{
    const PoolRow& row = GetParam();
    BeginTwoTownsApart();
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* caster = Place(mPlayer, kSeerClass, x, y);
    ZVComplexUnit* other = Place(mPlayer, kSeerClass, x + 2, y);
    ZVComplexUnit* foreign = Place(mEnemy, kSeerClass, x + 4, y);
    ASSERT_TRUE(caster != nullptr && other != nullptr && foreign != nullptr);
    const ZVCalamityClass* meteorology = ZVCalamityManager::GetSingleton().GetCalamityClass(kMeteorologyCalamity);
    ASSERT_NE(meteorology, nullptr);
    ASSERT_EQ(meteorology->mKind, 24);
    ASSERT_EQ(meteorology->GetManaCost(), kMeteorologyCost);
    if (row.holdsPower) mPlayer->mAbilityFlags.Set(kSharedManaFlag);
    caster->mAbilityPoints = row.casterMana;
    other->mAbilityPoints = row.otherMana;
    foreign->mAbilityPoints = kSeerMana;

    auto* goal = new ZVUGCastCalamity(caster, nullptr, GE3DPoint(float(x + 3), float(y + 3), 0.0f), 100000, true,
                                      kMeteorologyCalamity);
    caster->AssignGoal(goal, false, 0);
    EXPECT_EQ(goal->Cast(*caster), row.casts);
    EXPECT_EQ(Running(kMeteorologyCalamity).size(), row.casts ? 1u : 0u);
    EXPECT_EQ(Casts(), row.casts ? 1u : 0u);
    EXPECT_EQ(caster->mAbilityPoints, row.casterAfter);
    EXPECT_EQ(other->mAbilityPoints, row.otherAfter);
    EXPECT_EQ(foreign->mAbilityPoints, kSeerMana) << "another civilisation's mana";
    if (!row.casts) {
        EXPECT_EQ(caster->GetCurrentGoal(), nullptr) << "the refused cast ends the order";
    }
    caster->StopAllGoals();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeadlessSharedMana,
    ::testing::Values(PoolRow{"PaidFromThePool", true, kSeerMana, 95, true, kSeerMana - kMeteorologyCost,
                              kSeerMana - kMeteorologyCost},
                      PoolRow{"ExactlyTheCost", true, kMeteorologyCost, 95, true, 0, 0},
                      PoolRow{"PoolShortOfTheCost", true, kMeteorologyCost - 1, 95, false, kMeteorologyCost - 1, 95},
                      PoolRow{"NoSharingPowerCostsNothing", false, kSeerMana, 95, true, kSeerMana, 95}),
    [](const ::testing::TestParamInfo<PoolRow>& info) { return std::string(info.param.name); });

// The seer's smite is delivered by touch. Sent at an enemy villager, the
// seer walks up to it and casts within a bounded number of steps, also
// when the villager has stepped off after the seer set out: the seer never
// stands short of its target for good, walking on the spot. Each row is a
// site of its own on open ground east of the player's town: the seer's
// offset from the villager and where the villager walks once the seer is
// on its way (no offset: it stays).
TEST_F(HeadlessCaster, TheSmiteReachesAVillagerThatStaysOrStepsOff)
{
    constexpr uint32_t kSmiteNode = 6202;
    struct Row {
        int32_t dx, dy, stepX, stepY;
    };
    const Row rows[] = {{5, 0, 0, 0}, {4, -3, 0, 0}, {5, 0, -3, 2}, {0, -5, 3, 0}, {4, 4, -2, -3}, {-5, 1, 0, 3}};
    const int32_t sites[][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
    BeginTwoTownsApart();
    int32_t gx = 0, gy = 0;
    Ground(gx, gy);
    ASSERT_NE(gx, 0);
    std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>> pairs;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const int32_t vx = gx + 34 + sites[i][0] * 13, vy = gy - 6 + sites[i][1] * 13;
        ZVComplexUnit* caster = Place(mPlayer, kSeerClass, vx + row.dx, vy + row.dy);
        ZVComplexUnit* target = Place(mEnemy, kVillagerClass, vx, vy);
        ASSERT_TRUE(caster != nullptr && target != nullptr) << i;
        // A scout behind the seer keeps the villager in sight.
        ASSERT_NE(Place(mPlayer, kScoutClass, vx + 2 * row.dx, vy + 2 * row.dy), nullptr) << i;
        pairs.emplace_back(caster, target);
    }
    RunUntil([] { return false; }, 30);
    // Whether each seer has paid for its smite (its mana comes back after).
    std::vector<bool> paid(pairs.size(), false);
    auto note = [&] {
        bool all = true;
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].first->mAbilityPoints < kSeerMana) paid[i] = true;
            all = all && paid[i];
        }
        return all;
    };
    for (auto& [caster, target] : pairs) {
        OrderCast(*caster, *target, kSmiteNode);
        RunUntil(note, 1);
    }
    RunUntil(note, 4);
    // The villagers step off (their owner's order) while the seers walk.
    const uint8_t enemy = uint8_t(mEnemy->GetPlayerNumber());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Row& row = rows[i];
        ZVComplexUnit* target = pairs[i].second;
        if (row.stepX == 0 && row.stepY == 0) continue;
        ASSERT_FALSE(paid[i]) << i << ": cast before the villager could step off";
        Send({new ZVMSelectUnits({target->GetID()}, enemy, 0),
              new ZVMPathTo(float(target->GetTileX() + row.stepX), float(target->GetTileY() + row.stepY), 1, 0, 0, 0)},
             mEnemy);
        RunUntil(note, 1);
    }
    RunUntil(note, 900);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [caster, target] = pairs[i];
        EXPECT_TRUE(paid[i]) << "row " << i << ": the seer stands " << Distance(*caster, *target)
                             << " from its target, in state " << caster->GetStateCode();
    }
}
