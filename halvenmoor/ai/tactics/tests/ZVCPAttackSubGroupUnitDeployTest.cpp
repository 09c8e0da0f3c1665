// A sub-group member's deployment, its spreading of a payload onto enemies,
// the own-command list a payload carrier next to its target joins, and the
// distance orders of tiles and regions.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/world/RTSTile.h"


#include <cstring>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/ESChecksum.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

class Deploy : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        ScriptAttacks();
    }
    void TearDown() override
    {
        for (int32_t id : {kSoldier, kArcher, military::kShip})
            if (ZVUnitClass* c = ZVGetUnitClass(id)) {
                c->mPackUnpackClass = nullptr;
                c->mProjectileClass = nullptr;
            }
        Tactics::TearDown();
        // The units have left the map's tiles: the map goes last.
        if (mMap != nullptr) {
            ZVGetUnitServices().mMap = nullptr;
            gWorld.SetMap(nullptr); // the world owns its map
        }
    }
    // A world map the units stand on, for the rest of the test.
    void UseMap(FullMap* map)
    {
        mMap = map;
        gWorld.SetMap(map);
        ZVGetUnitServices().mMap = map;
    }
    FullMap* mMap = nullptr;
    ZVCPAttackSubGroupUnit& Member(ZVTestLandSubGroup& s, int32_t classId = kSoldier, float x = 10.0f)
    {
        s.AddUnit(Add(classId, x, 10.0f));
        ZVCPAttackSubGroupUnit& m = *s.GetMembers().back();
        m.GetUnit()->ClearGoalQueue(0);
        return m;
    }
};

TEST_F(Deploy, TheDistanceOrdersAreStrict)
{
    const ZVCPByDistanceToTile by{U2DPoint<long>(10, 10)};
    struct Case {
        U2DPoint<long> a, b;
        bool aFirst, bFirst;
    };
    const Case cases[] = {
        {{11, 10}, {13, 10}, true, false},
        {{10, 13}, {13, 10}, false, false}, // equal distances
        {{10, 10}, {10, 10}, false, false},
        {{4, 4}, {12, 12}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(by(c.a, c.b), c.aFirst) << c.a.x << "," << c.a.y;
        EXPECT_EQ(by(c.b, c.a), c.bFirst) << c.a.x << "," << c.a.y;
    }
    // Tiles sorted by the order keep equal ones in their first order.
    std::vector<U2DPoint<long>> tiles = {{13, 10}, {10, 13}, {11, 10}, {7, 10}};
    std::stable_sort(tiles.begin(), tiles.end(), by);
    const std::vector<U2DPoint<long>> sorted = {{11, 10}, {13, 10}, {10, 13}, {7, 10}};
    EXPECT_EQ(tiles, sorted);
}

TEST_F(Deploy, AHillAtAUnitIsTheHillOfItsTile)
{
    ZVComplexUnit* u = Add(kSoldier, 10.0f, 10.0f);
    EXPECT_EQ(ZVCPAttackSubGroupUnit::GetHillAtUnit(*u), gAIContinentManager.GetHillAt(10, 10));
    EXPECT_EQ(ZVCPAttackSubGroupUnit::GetHillAtUnit(*u), nullptr); // the flat field has none
}

TEST_F(Deploy, APayloadCarrierSpreadsOntoTheFirstEnemyWithoutDrawingOrTheBestRated)
{
    ZVGetUnitClass(kSoldier)->mProjectileClass = ZVGetUnitClass(kArcher);
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* near = AddEnemy(kSoldier, 12, 10); // squared 4: 40
    ZVComplexUnit* mid = AddEnemy(kSoldier, 18, 10);  // squared 64: 20
    ZVComplexUnit* far = AddEnemy(kSoldier, 30, 10);  // squared 400: 5
    s.mPrimaryTargets = {{near->GetID(), 0, 0}, {mid->GetID(), 3, 0}, {far->GetID(), 1, 0}};
    const int before = mUnitDraws;
    // The first from the last, no draw.
    EXPECT_EQ(m.FindSpreadTarget(false), far);
    EXPECT_EQ(mUnitDraws, before);
    // Rated: 10 x neighbours + nearness + 20 x draw + 5, one draw each.
    struct Case {
        std::vector<double> draws;
        ZVComplexUnit* best;
    };
    const Case cases[] = {
        {{0.0, 0.0, 0.0}, mid},  // far 15, mid 55, near 45
        {{0.0, 0.0, 0.6}, near}, // near 57 beats mid 55
        {{0.0, 0.5, 0.6}, mid},  // mid 65
        {{1.0, 0.0, 0.0}, mid},  // far 35
    };
    for (const Case& c : cases) {
        mScript.assign(c.draws.begin(), c.draws.end());
        const int start = mUnitDraws;
        EXPECT_EQ(m.FindSpreadTarget(true), c.best);
        EXPECT_EQ(mUnitDraws - start, 3);
    }
    // Approaching takes the best as the target and walks to it.
    mScript = {0.0, 0.0, 0.6};
    m.ApproachSpreadTarget(1000);
    EXPECT_EQ(m.GetTarget(), near);
    const auto* goal = dynamic_cast<const ZVUGLocation*>(m.GetUnit()->GetFrontGoal(0));
    ASSERT_NE(goal, nullptr);
    GE3DPoint p;
    goal->GetTargetPoint(p);
    EXPECT_EQ(U2DPoint<long>(long(p.GetX()), long(p.GetY())), U2DPoint<long>(12, 10));
    // A unit that carries nothing spreads nothing.
    ZVGetUnitClass(kSoldier)->mProjectileClass = nullptr;
    EXPECT_EQ(m.FindSpreadTarget(true), nullptr);
    EXPECT_EQ(m.FindSpreadTarget(false), nullptr);
}

TEST_F(Deploy, NoContagionThreatWhileNoTargetIsAfflicted)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* sick = AddEnemy(kSoldier, 12, 10);
    sick->mAfflictionFlags = 1;
    s.mPrimaryTargets = {{sick->GetID(), 0, 0}};
    s.mTargetCensus.mHasAfflictedUnit = 0;
    EXPECT_FALSE(m.IsContagionThreatNear(625.0f));
    // Afflicted, but no contagion of the bit is known to take the unit.
    s.mTargetCensus.mHasAfflictedUnit = 1;
    EXPECT_FALSE(m.IsContagionThreatNear(625.0f));
}

TEST_F(Deploy, AUnitWithAnotherFormDeploysOnlyInRangeAndWhenItsOtherFormIsThere)
{
    ZVUnitClass* archer = ZVGetUnitClass(kArcher);
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s, kArcher);
    ASSERT_GT(m.GetUnit()->GetRange(), 2.0f);
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 12, 10);
    s.mPrimaryTargets = {{enemy->GetID(), 0, 0}};
    m.SetTarget(enemy);
    // No other form: never.
    EXPECT_FALSE(m.ShouldDeploy());
    archer->mPackUnpackClass = ZVGetUnitClass(kSoldier);
    // Just outside the reach: no draw is made.
    const float range = m.GetUnit()->GetRange();
    ZVComplexUnit* beyond = AddEnemy(kSoldier, int32_t(10 + std::floor(range) + 1), 10);
    m.SetTarget(beyond);
    int start = mUnitDraws;
    EXPECT_FALSE(m.ShouldDeploy());
    EXPECT_EQ(mUnitDraws, start);
    // In reach, one target for one member: outnumbered not, so no (two
    // draws).
    m.SetTarget(enemy);
    start = mUnitDraws;
    mScript = {0.5, 0.5};
    EXPECT_FALSE(m.ShouldDeploy());
    EXPECT_EQ(mUnitDraws - start, 2);
    // Three targets for one member: the other form's node decides.
    s.mPrimaryTargets = {{enemy->GetID(), 0, 0}, {beyond->GetID(), 0, 0}, {enemy->GetID(), 0, 0}};
    ZVTechTreeNode* node = mPlayer->GetTechTree()->GetNode(ZVGetUnitClass(kSoldier)->mTechNodeId);
    ASSERT_NE(node, nullptr);
    mScript = {0.5, 0.5};
    EXPECT_EQ(m.ShouldDeploy(), node->IsAvailable());
    // A first draw of 0.1 or less skips the outnumbered test.
    s.mPrimaryTargets = {{enemy->GetID(), 0, 0}};
    start = mUnitDraws;
    mScript = {0.1};
    EXPECT_EQ(m.ShouldDeploy(), node->IsAvailable());
    EXPECT_EQ(mUnitDraws - start, 1);
    // A ship never deploys.
    ZVUnitClass* ship = ZVGetUnitClass(military::kShip);
    ship->mPackUnpackClass = ZVGetUnitClass(military::kHovercraft);
    ZVCPAttackSubGroupUnit& boat = Member(s, military::kShip, 20.0f);
    boat.SetTarget(enemy);
    EXPECT_FALSE(boat.ShouldDeploy());
    ship->mPackUnpackClass = nullptr;
}

TEST_F(Deploy, APayloadCarrierNextToItsTargetJoinsTheOwnCommandListOnceUntilTheNextUpdate)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s);
    ZVComplexUnit* next = AddEnemy(kSoldier, 11, 11);
    ZVComplexUnit* apart = AddEnemy(kSoldier, 12, 10);
    m.SetTarget(next);
    // Without a payload nothing is listed.
    EXPECT_FALSE(m.IsTargetFinished());
    EXPECT_TRUE(mPlayer->GetOwnActionUnits().empty());
    ZVGetUnitClass(kSoldier)->mProjectileClass = ZVGetUnitClass(kArcher);
    m.SetTarget(apart); // two tiles off
    EXPECT_FALSE(m.IsTargetFinished());
    EXPECT_TRUE(mPlayer->GetOwnActionUnits().empty());
    m.SetTarget(next);
    EXPECT_FALSE(m.IsTargetFinished());
    EXPECT_FALSE(m.IsTargetFinished());
    const std::vector<uint32_t> listed = {m.GetUnit()->GetID()};
    EXPECT_EQ(mPlayer->GetOwnActionUnits(), listed);
    mPlayer->Update(1000);
    EXPECT_TRUE(mPlayer->GetOwnActionUnits().empty());
}

} // namespace
} // namespace tactics

namespace tactics {
namespace {

class OwnActions : public Deploy {};

// The list goes at the end of the player's record, a count, then the ids,
// with only the new units' list (here empty: its count 0) after it.
TEST_F(OwnActions, TheListIsSavedNearTheEndAndAReadRefusesARepeatOrAnOverlongCount)
{
    ZVComplexUnit* a = Add(kSoldier, 10.0f, 10.0f);
    ZVComplexUnit* b = Add(kSoldier, 12.0f, 10.0f);
    const auto sum = [&] {
        ESChecksum c(false);
        mPlayer->GetChecksum(c);
        return c.GetTotalChecksum();
    };
    const auto none = sum();
    mPlayer->AddOwnActionUnit(*b);
    EXPECT_NE(sum(), none) << "the checksum holds the list";
    mPlayer->AddOwnActionUnit(*a);
    mPlayer->AddOwnActionUnit(*b);
    const std::vector<uint32_t> listed = {b->GetID(), a->GetID()};
    ASSERT_EQ(mPlayer->GetOwnActionUnits(), listed);
    FSMemoryFile whole;
    ASSERT_EQ(mPlayer->Save(kMajor, kMinor, whole), 0);
    uint32_t length = 0;
    whole.GetLength(length);
    const std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + length);
    // Last come the own-action units, the new units and the shore tiles.
    ASSERT_GE(bytes.size(), 20u);
    const size_t at = bytes.size() - 20;
    uint32_t tail[5];
    std::memcpy(tail, bytes.data() + at, 20);
    EXPECT_EQ(tail[0], 2u);
    EXPECT_EQ(tail[1], b->GetID());
    EXPECT_EQ(tail[2], a->GetID());
    EXPECT_EQ(tail[3], 0u) << "no new units";
    EXPECT_EQ(tail[4], 0u) << "no shore tiles";

    const auto load = [&](const std::vector<uint8_t>& data) {
        char* block = FSMemoryFile::AllocateBlock(data.size());
        std::memcpy(block, data.data(), data.size());
        FSMemoryFile file(block, data.size(), 64, true);
        return mPlayer->Load(kMajor, kMinor, file);
    };
    // The update lets the list go; the load brings it back, and with it
    // the checksum.
    mPlayer->Update(1000);
    ASSERT_TRUE(mPlayer->GetOwnActionUnits().empty());
    ASSERT_EQ(load(bytes), 0);
    EXPECT_EQ(mPlayer->GetOwnActionUnits(), listed);

    // A repeated id, or a count past what is left, fails and keeps the
    // list the player has.
    mPlayer->Update(2000);
    std::vector<uint8_t> repeated = bytes;
    std::memcpy(repeated.data() + at + 8, &tail[1], 4);
    std::vector<uint8_t> overlong = bytes;
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(overlong.data() + at, &huge, 4);
    for (const std::vector<uint8_t>* bad : {&repeated, &overlong}) {
        EXPECT_EQ(load(*bad), kzvArchiveBadData);
        EXPECT_TRUE(mPlayer->GetOwnActionUnits().empty());
    }
}

} // namespace
} // namespace tactics

namespace tactics {
namespace {

// The open field with two hills: one 4 tiles east of (10, 10) (tiles 14..16
// by 9..11) and one far off (tiles 40..42 by 40..42).
class HillField : public pathtest::Field {
public:
    HillField() : pathtest::Field(64) {}
    float GetTileHeight(std::uint32_t x, std::uint32_t y) const override
    {
        const auto in = [&](std::uint32_t x0, std::uint32_t y0) { return x >= x0 && x <= x0 + 2 && y >= y0 && y <= y0 + 2; };
        return in(14, 9) || in(40, 40) ? 10.0f : 0.0f;
    }
};

class Objective : public Deploy {
protected:
    void SetUp() override
    {
        Deploy::SetUp();
        if (HasFatalFailure()) return;
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(mHills);
        gAIContinentManager.Analyze(mHills);
        ZVUnitClass* archer = ZVGetUnitClass(kArcher);
        mKind = archer->mKind;
        archer->mKind = 5;
    }
    void TearDown() override
    {
        if (ZVUnitClass* archer = ZVGetUnitClass(kArcher)) archer->mKind = mKind;
        Deploy::TearDown();
    }
    HillField mHills;
    int32_t mKind = 0;
};

TEST_F(Objective, AHurtArcherUnderAttackDrawsTheNearHillEveryTwentySeconds)
{
    const ZVAIHill* near = gAIContinentManager.GetHillAt(15, 10);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(gAIContinentManager.GetHillAt(41, 41), nullptr);
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s, kArcher);
    ZVComplexUnit& unit = *m.GetUnit();
    ASSERT_GT(unit.GetRange(), 1.0f);
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 6, 10);
    // Not under attack: the draw is made, the time moves on, nothing picked.
    mScript = {0.5};
    int start = mUnitDraws;
    EXPECT_FALSE(m.PickObjectiveRegion(1000));
    EXPECT_EQ(mUnitDraws - start, 1);
    EXPECT_EQ(m.mNextRegionPick, 21000u);
    // Before the time: no draw at all.
    unit.mAttacker.Set(enemy);
    start = mUnitDraws;
    EXPECT_FALSE(m.PickObjectiveRegion(20999));
    EXPECT_EQ(mUnitDraws, start);
    // A draw above 0.6 picks nothing either.
    mScript = {0.61};
    EXPECT_FALSE(m.PickObjectiveRegion(21000));
    EXPECT_EQ(m.mNextRegionPick, 41000u);
    // Then the near hill (the only one within 10 tiles), one draw among one.
    mScript = {0.6};
    const int integers = mIntegerDraws;
    EXPECT_TRUE(m.PickObjectiveRegion(41000));
    EXPECT_EQ(mIntegerDraws - integers, 1);
    EXPECT_EQ(m.mObjective.mRegionID, near->mHillID);
    EXPECT_EQ(m.mObjective.mRegionKind, kzvAreaHill);
    EXPECT_EQ(m.GetObjectiveRegion(), near);
    // Moving there heads for the hill's reference tile.
    m.MoveToObjective(41000u);
    const auto* goal = dynamic_cast<const ZVUGLocation*>(unit.GetFrontGoal(0));
    ASSERT_NE(goal, nullptr);
    GE3DPoint p;
    goal->GetTargetPoint(p);
    const U2DPoint<long> to(long(p.GetX()), long(p.GetY()));
    EXPECT_TRUE(near->ContainsTile(to)) << to.x << "," << to.y;
    EXPECT_EQ(to, ZVCPRegionReferenceTile(*near));
    // On a hill already: nothing is picked.
    unit.SetPosition(GE3DPoint(15.0f, 10.0f, 0.0f), true);
    mScript = {0.0};
    EXPECT_FALSE(m.PickObjectiveRegion(61000));
    unit.mAttacker.Set(nullptr);
}

TEST_F(Objective, AMoveCountsAsInsideTheObjectiveOnlyWithAGoalThereAndWaypointsToGo)
{
    const ZVAIHill* near = gAIContinentManager.GetHillAt(15, 10);
    ASSERT_NE(near, nullptr);
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s, kArcher);
    ZVComplexUnit& unit = *m.GetUnit();
    // No objective region: outside.
    EXPECT_TRUE(m.IsMoveOutsideObjectiveArea());
    m.mObjective.mRegionID = near->mHillID;
    m.mObjective.mRegionKind = kzvAreaHill;
    // Without a goal: outside.
    EXPECT_TRUE(m.IsMoveOutsideObjectiveArea());
    struct Case {
        U2DPoint<long> goal;
        size_t waypoints;
        bool outside;
    };
    const Case cases[] = {
        {{15, 10}, 3, false},
        {{15, 10}, 2, true},
        {{20, 10}, 3, true},
    };
    for (const Case& c : cases) {
        unit.ClearGoalQueue(0);
        unit.ClearWaypoints();
        for (size_t i = 0; i < c.waypoints; ++i) {
            ZVWaypoint w;
            w.mPoint = GE3DPoint(float(11 + i), 10.0f, 0.0f);
            unit.mWaypoints.push_back(w);
        }
        auto* goal = new ZVUGLocation(GE3DPoint(float(c.goal.x), float(c.goal.y), 0.0f), false, false, false, 0.0f,
                                      false, 0, false, false, false);
        unit.mCurrentGoal = goal;
        EXPECT_EQ(m.IsMoveOutsideObjectiveArea(), c.outside) << c.goal.x << " " << c.waypoints;
        unit.mCurrentGoal = nullptr;
        delete goal;
    }
    unit.ClearWaypoints();
}

} // namespace
} // namespace tactics

namespace tactics {
namespace {

// Two channels of water down columns 20 and 40: a unit that may swim on
// the land between them heads for the farther one first.
TEST_F(Deploy, AUnitThatMaySwimHeadsIntoTheFarthestAdjacentWaterFirst)
{
    for (long y = 0; y < mField.mWidth; ++y) {
        mField.Water(20, y);
        mField.Water(40, y);
    }
    Reanalyze();
    auto* map = new FullMap;
    UseMap(map);
    for (long y = 0; y < mField.mWidth; ++y)
        for (const long x : {20L, 40L}) map->GetTileAt(x, y)->SetTerrainKind(1, int32_t(x), int32_t(y), map);
    ZVTestLandSubGroup& s = NewSubGroup();
    const ZVUnitClass* hover = ZVGetUnitClass(military::kHovercraft);
    ASSERT_NE(hover, nullptr);
    ASSERT_NE(hover->mMovementDomain & kzvDomainLand, 0);
    // It may cross the water's terrain (kind 1).
    sUpgrades.at(military::kHovercraft)->mMovementMask |= 1u << 1;
    s.AddUnit(Add(military::kHovercraft, 33.0f, 32.0f));
    ZVCPAttackSubGroupUnit& m = *s.GetMembers().back();
    ZVComplexUnit& unit = *m.GetUnit();
    unit.ClearGoalQueue(0);
    const int before = mIntegerDraws;
    ASSERT_TRUE(m.MoveIntoAdjacentWater());
    EXPECT_EQ(mIntegerDraws - before, 80) << "the 81 tiles of the square shuffled once";
    const auto* goal = dynamic_cast<const ZVUGLocation*>(unit.GetFrontGoal(0));
    ASSERT_NE(goal, nullptr);
    GE3DPoint p;
    goal->GetTargetPoint(p);
    EXPECT_EQ(long(p.GetX()), 20) << "the farther channel";
    // In the water already: nothing.
    unit.SetPosition(GE3DPoint(20.0f, 32.0f, 0.0f), true);
    EXPECT_FALSE(m.MoveIntoAdjacentWater());
}

} // namespace
} // namespace tactics
