// Gates: where they may stand, placing one over five wall segments, and
// the doors opening for friends and closing again.
#include <gtest/gtest.h>

#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

constexpr int32_t kGateNode = 600, kTowerNode = 601, kWallId = 30, kGateId = 31, kTowerId = 32;
constexpr int32_t kCentre = 20;

class GateTest : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mWall = MakeRegistered(kWallId, 2, 200);
        mWall->mClassFlags.Set(26);
        mGate = MakeRegistered(kGateId, 25, 1000);
        mTower = MakeRegistered(kTowerId, 2, 300);
        mWalker = MakeRegistered(40, 5, 50);
        mWalker->mMovementDomain = kzvDomainLand;
        mWalker->mInnerRadius = 0.5f;
        Stats(mWalker).mMaxVelocity = 2.0f;
        ZVEconomyNode gate;
        gate.mClassId = kGateId;
        gEconomy.mNodes[kGateNode] = gate;
        ZVEconomyNode tower;
        tower.mClassId = kTowerId;
        gEconomy.mNodes[kTowerNode] = tower;
    }
    // Five segments along x through the centre tile (or `count` of them).
    std::vector<ZVComplexUnit*> LayWall(uint32_t player, int32_t count = 5)
    {
        std::vector<ZVComplexUnit*> walls;
        for (int32_t i = 0; i < count; ++i) walls.push_back(Make(mWall, float(i - 2), 0.0f, player));
        return walls;
    }
    uint32_t WorldSum() const
    {
        uint32_t sum = uint32_t(mUnits.size());
        for (const ZVComplexUnit* u : mUnits)
            sum = sum * 31 + u->GetChecksum(0xFFFFFFFF) + uint32_t(u->GetTileX()) * 7 + uint32_t(u->GetStateCode());
        return sum;
    }
    ZVComplexUnit* Middle() const
    {
        for (ZVComplexUnit* u : gEconomy.mCreated)
            if (u->mLinkedParent.Get() != nullptr && u->mLinkedChild.Get() == nullptr) return u;
        return nullptr;
    }
    void TickGate(int n)
    {
        for (int i = 0; i < n; ++i)
            for (ZVComplexUnit* u : gEconomy.mCreated) u->GetClass()->Update(*u, 100);
    }
    ZVUnitClass *mWall = nullptr, *mGate = nullptr, *mTower = nullptr, *mWalker = nullptr;
};

TEST_F(GateTest, HostileOrBrokenPlaceGateCallsChangeNothing)
{
    struct Case {
        const char* name;
        uint32_t wallOwner;  // fixture player index of the walls
        int32_t count;       // segments laid
        bool uneven;
        uint32_t caller;     // player number in the message
        int32_t node, direction;
    };
    const Case cases[] = {
        {"another player's walls", 1, 5, false, 1, kGateNode, 1},
        {"four walls", 0, 4, false, 1, kGateNode, 1},
        {"uneven line", 0, 5, true, 1, kGateNode, 1},
        {"direction 0", 0, 5, false, 1, kGateNode, 0},
        {"direction 5", 0, 5, false, 1, kGateNode, 5},
        {"a missing node", 0, 5, false, 1, 9999, 1},
        {"a node of another class", 0, 5, false, 1, kTowerNode, 1},
        {"an unknown player", 0, 5, false, 77, kGateNode, 1},
        {"the wrong line direction", 0, 5, false, 1, kGateNode, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ZVComplexUnit* u : mUnits) {
            u->RemoveFromWorld(0);
            u->ReleaseReference();
        }
        mUnits.clear();
        gEconomy.mCreated.clear();
        gEconomy.mReplaced.clear();
        GETerrainMesh* mesh = mMap->GetTerrainMesh();
        mesh->SetZ(kCentre + 1, kCentre, c.uneven ? 1.0f : mesh->GetZ(kCentre, kCentre));
        LayWall(c.wallOwner, c.count);
        const uint32_t before = WorldSum();
        EXPECT_FALSE(ZVUCGate::PlaceGate(kCentre, kCentre, c.caller, c.node, c.direction));
        EXPECT_TRUE(gEconomy.mReplaced.empty());
        EXPECT_TRUE(gEconomy.mCreated.empty());
        EXPECT_EQ(WorldSum(), before);
        mesh->SetZ(kCentre + 1, kCentre, mesh->GetZ(kCentre, kCentre));
    }
}

TEST_F(GateTest, AGoodGateChainsItsPartsAndTakesTheWeakestWallsShare)
{
    std::vector<ZVComplexUnit*> walls = LayWall(0);
    walls[1]->SetHitPoints(80, false); // 40 %
    ASSERT_TRUE(ZVUCGate::CanPlaceGateAt(kCentre, kCentre, 1, mPlayers[0].get()));
    EXPECT_FALSE(ZVUCGate::CanPlaceGateAt(kCentre, kCentre, 1, mPlayers[1].get()));
    ASSERT_TRUE(ZVUCGate::PlaceGate(kCentre, kCentre, 1, kGateNode, 1));
    ASSERT_EQ(gEconomy.mCreated.size(), 5u);
    EXPECT_EQ(gEconomy.mReplaced, walls);
    ZVComplexUnit* const* p = gEconomy.mCreated.data();
    // The gate unit at index 4 is the root; the chain runs 4 -> 0 -> 3 -> 1 -> 2.
    EXPECT_EQ(p[4]->mLinkedParent.Get(), nullptr);
    EXPECT_EQ(p[4]->mLinkedChild.Get(), p[0]);
    EXPECT_EQ(p[0]->mLinkedChild.Get(), p[3]);
    EXPECT_EQ(p[3]->mLinkedChild.Get(), p[1]);
    EXPECT_EQ(p[1]->mLinkedChild.Get(), p[2]);
    EXPECT_EQ(p[2]->mLinkedChild.Get(), nullptr);
    EXPECT_EQ(Middle(), p[2]);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ZVUCGate::GetPart(*p[2], i), p[i]) << i;
    EXPECT_EQ(p[2]->mHitPoints, 400);
    EXPECT_EQ(p[4]->GetStateCode(), 5000u);
    EXPECT_EQ(p[0]->GetStateCode(), 5000u);
    for (int32_t i : {1, 2, 3}) EXPECT_EQ(p[i]->GetStateCode(), 15001u);
    for (ZVComplexUnit* part : gEconomy.mCreated) EXPECT_EQ(part->mEconomy.mGateDirection, 1);
    EXPECT_EQ(p[0]->mEconomy.mWallCornerMask, ~48u);
    EXPECT_EQ(p[4]->mEconomy.mWallCornerMask, ~12288u);
    EXPECT_FLOAT_EQ(p[4]->mLocation.GetZ(), p[0]->mLocation.GetZ());
    // The posts never let units through; the doors do once the gate opens.
    for (int32_t i = 0; i < 5; ++i) EXPECT_FALSE(ZVUCGate::IsPassableGatePart(*p[i])) << i;
    p[2]->SetState(15002);
    mGate->EnterState(*p[2]);
    EXPECT_FALSE(ZVUCGate::IsPassableGatePart(*p[4]));
    EXPECT_FALSE(ZVUCGate::IsPassableGatePart(*p[0]));
    for (int32_t i : {1, 2, 3}) EXPECT_TRUE(ZVUCGate::IsPassableGatePart(*p[i])) << i;
}

// The gate's start closes a middle unit (a part with a parent and no
// child), and with it the two door parts above it; it leaves an end post, a
// door part in the chain's middle and a part of no gate idle. (A gate being
// placed is closed by the placement, once its parts are linked: above.)
TEST_F(GateTest, TheGatesStartClosesAMiddleUnitAndTheDoorsAboveIt)
{
    struct Case {
        const char* what;
        int32_t started;  // index in the chain root 0 -> 1 -> 2 -> 3, or -1 for a part of no gate
        std::vector<uint32_t> states;  // of the four chain parts, then the lone part
    };
    const Case cases[] = {
        {"the middle unit", 3, {5000, 15001, 15001, 15001, 5000}},
        {"the chain's root", 0, {5000, 5000, 5000, 5000, 5000}},
        {"a door part in the middle of the chain", 2, {5000, 5000, 5000, 5000, 5000}},
        {"a part of no gate", -1, {5000, 5000, 5000, 5000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZVComplexUnit*> parts;
        for (int32_t i = 0; i < 5; ++i) parts.push_back(Make(mGate, float(i - 2), 3.0f, 0));
        for (int32_t i = 0; i < 3; ++i) parts[size_t(i)]->SetLinkedChild(parts[size_t(i + 1)]);
        for (ZVComplexUnit* part : parts) part->SetState(5000);
        mGate->InitializeNewUnit(*parts[size_t(c.started >= 0 ? c.started : 4)]);
        std::vector<uint32_t> states;
        for (const ZVComplexUnit* part : parts) states.push_back(part->GetStateCode());
        EXPECT_EQ(states, c.states);
        for (ZVComplexUnit* part : parts) part->SetLinkedChild(nullptr);
    }
}

// The middle unit of a half-open gate replaced for another owner: the four
// other parts are replaced for that owner in the order 0, 1, 3, 4 and
// chained to the new middle unit as before; the posts stand idle, keep
// their corner pieces and are turned for their ends of the line; the door
// parts take the middle unit's state; the doors stay as open as they were.
// A part of no gate (without a parent) brings nothing along.
TEST_F(GateTest, AReplacedMiddleUnitBringsTheGatesOtherPartsToItsNewOwner)
{
    LayWall(0);
    ASSERT_TRUE(ZVUCGate::PlaceGate(kCentre, kCentre, 1, kGateNode, 1));
    ZVComplexUnit* old = Middle();
    ASSERT_NE(old, nullptr);
    old->SetState(15002);
    mGate->EnterState(*old);
    TickGate(4);
    const float open = old->mEconomy.mOpenFraction;
    ASSERT_GT(open, 0.0f);
    std::vector<ZVComplexUnit*> oldParts;
    for (int32_t i = 0; i < 5; ++i) oldParts.push_back(ZVUCGate::GetPart(*old, i));
    gEconomy.mCreated.clear();
    gEconomy.mReplaced.clear();

    RTSPlayer* owner = mPlayers[1].get();
    ZVComplexUnit* made = ZVGetEconomyServices().mReplaceUnit(*old, *mGate, owner);
    ASSERT_NE(made, nullptr);
    made->SetState(old->GetStateCode());
    mGate->OnUnitReplaced(*old, *made);
    EXPECT_EQ(gEconomy.mReplaced, (std::vector<ZVComplexUnit*>{old, oldParts[0], oldParts[1], oldParts[3], oldParts[4]}));
    ASSERT_EQ(gEconomy.mCreated.size(), 5u);
    ZVComplexUnit* const* n = gEconomy.mCreated.data(); // the middle, then parts 0, 1, 3, 4
    ZVComplexUnit* part[5] = {n[1], n[2], made, n[3], n[4]};
    EXPECT_EQ(part[4]->mLinkedParent.Get(), nullptr);
    EXPECT_EQ(part[4]->mLinkedChild.Get(), part[0]);
    EXPECT_EQ(part[0]->mLinkedChild.Get(), part[3]);
    EXPECT_EQ(part[3]->mLinkedChild.Get(), part[1]);
    EXPECT_EQ(part[1]->mLinkedChild.Get(), made);
    EXPECT_EQ(made->mLinkedChild.Get(), nullptr);
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ZVUCGate::GetPart(*made, i), part[i]);
        EXPECT_EQ(part[i]->GetOwner(), owner);
        EXPECT_EQ(part[i]->mEconomy.mGateDirection, 1);
        EXPECT_EQ(part[i]->GetStateCode(), i == 0 || i == 4 ? 5000 : 15002);
    }
    EXPECT_EQ(part[0]->mEconomy.mWallCornerMask, ~48u);
    EXPECT_EQ(part[4]->mEconomy.mWallCornerMask, ~12288u);
    EXPECT_NEAR(part[0]->mLocation.GetYaw(), -3.14159265f / 2, 1e-5f);
    EXPECT_NEAR(part[4]->mLocation.GetYaw(), 3.14159265f / 2, 1e-5f);
    for (int32_t i : {2, 0, 4}) EXPECT_EQ(part[i]->mEconomy.mOpenFraction, open) << i;
    // The new gate goes on opening from where the old one stood.
    TickGate(1);
    EXPECT_GT(made->mEconomy.mOpenFraction, open);

    // A lone part of the gate class.
    ZVComplexUnit* lone = Make(mGate, 0.0f, 4.0f, 0);
    gEconomy.mCreated.clear();
    gEconomy.mReplaced.clear();
    ZVComplexUnit* other = ZVGetEconomyServices().mReplaceUnit(*lone, *mGate, owner);
    mGate->OnUnitReplaced(*lone, *other);
    EXPECT_EQ(gEconomy.mCreated.size(), 1u);
    EXPECT_EQ(other->mLinkedParent.Get(), nullptr);
}

TEST_F(GateTest, AFriendOpensTheGateAndAnEnemyOutsideTheSpecialSetNever)
{
    LayWall(0);
    ASSERT_TRUE(ZVUCGate::PlaceGate(kCentre, kCentre, 1, kGateNode, 1));
    ZVComplexUnit* middle = Middle();
    ASSERT_NE(middle, nullptr);
    const auto inRange = ZVUCGate::GetGateConditionTest(17002);
    const auto isOpen = ZVUCGate::GetGateConditionTest(17000);
    const auto isClosed = ZVUCGate::GetGateConditionTest(17001);
    EXPECT_FALSE(inRange(middle, nullptr));

    ZVComplexUnit* enemy = Make(mWalker, 0.0f, 1.0f, 1);
    EXPECT_FALSE(inRange(middle, nullptr));
    gEconomy.mFixture = this;
    ZVGetEconomyServices().mInSpecialUnitSet = [](const ZVUnitClass& c) { return c.mId == 40; };
    EXPECT_TRUE(inRange(middle, nullptr));
    EXPECT_TRUE(ZVUCGate::GetGateConditionTest(17006)(middle, nullptr));
    ZVGetEconomyServices().mInSpecialUnitSet = nullptr;
    enemy->RemoveFromWorld(0);

    ZVComplexUnit* friendUnit = Make(mWalker, 0.0f, 1.0f, 0);
    friendUnit->mImmobilised = 1;
    EXPECT_FALSE(inRange(middle, nullptr));
    friendUnit->mImmobilised = 0;
    EXPECT_TRUE(inRange(middle, nullptr));

    middle->SetState(15002);
    mGate->EnterState(*middle);
    EXPECT_EQ(ZVUCGate::GetPart(*middle, 1)->GetStateCode(), 15002u);
    EXPECT_EQ(ZVUCGate::GetPart(*middle, 3)->GetStateCode(), 15002u);
    TickGate(9);
    EXPECT_FALSE(isOpen(middle, nullptr));
    TickGate(1);
    EXPECT_TRUE(isOpen(middle, nullptr));
    EXPECT_EQ(middle->mEconomy.mOpenFraction, 1.0f);
    EXPECT_EQ(ZVUCGate::GetPart(*middle, 0)->mEconomy.mOpenFraction, 1.0f);
    EXPECT_EQ(ZVUCGate::GetPart(*middle, 4)->mEconomy.mOpenFraction, 1.0f);

    // Told to stop, the gate closes; ten ticks bring it to 0 exactly.
    mGate->ReturnToIdle(*middle);
    EXPECT_EQ(middle->GetStateCode(), 15003u);
    TickGate(9);
    EXPECT_FALSE(isClosed(middle, nullptr));
    TickGate(1);
    EXPECT_TRUE(isClosed(middle, nullptr));
    EXPECT_EQ(middle->mEconomy.mOpenFraction, 0.0f);
}

TEST_F(GateTest, TheLineMustBeFlatWithinSixTenths)
{
    GETerrainMesh* mesh = mMap->GetTerrainMesh();
    const float base = mesh->GetZ(kCentre, kCentre);
    const auto tiles = ZVUCGate::CollectGateLineTiles(kCentre, kCentre, 4);
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles.front(), std::make_pair(kCentre - 2, kCentre - 2));
    EXPECT_TRUE(ZVUCGate::CollectGateLineTiles(kCentre, kCentre, 7).empty());
    EXPECT_TRUE(ZVUCGate::IsGateLineFlat(ZVUCGate::CollectGateLineTiles(kCentre, kCentre, 1)));
    // One raised corner of a tile fails it.
    mesh->SetZ(kCentre + 3, kCentre + 1, base + 0.5f);
    EXPECT_FALSE(ZVUCGate::IsGateLineFlat(ZVUCGate::CollectGateLineTiles(kCentre, kCentre, 1)));
    mesh->SetZ(kCentre + 3, kCentre + 1, base);
    // Off the map: no gate.
    EXPECT_FALSE(ZVUCGate::IsGateLineFlat(ZVUCGate::CollectGateLineTiles(0, 0, 1)));
}

} // namespace

// While a gate is placed on walls, the middle segment of every line of five
// on which an odd number of directions pass is marked green with the first
// passing direction; a segment on which two directions pass is not (the
// crossing below). Only the player's walls of the class are marked, the
// reset takes the player's marks off, FindWallAt sees only marked living
// segments, and no mark weighs in the units' checksums.
TEST_F(GateTest, GateSitesMarkTheMiddlesOfLinesAndTheResetClearsThem)
{
    // Seven segments along x through the centre, five along y crossing them
    // there, and the other player's five along x further up.
    std::vector<ZVComplexUnit*> mine;
    for (int32_t x = -3; x <= 3; ++x) mine.push_back(Make(mWall, float(x), 0.0f, 0));
    for (int32_t y : {-2, -1, 1, 2}) mine.push_back(Make(mWall, 0.0f, float(y), 0));
    std::vector<ZVComplexUnit*> theirs;
    for (int32_t x = -2; x <= 2; ++x) theirs.push_back(Make(mWall, float(x), 5.0f, 1));
    for (ZVComplexUnit* u : mine) mPlayers[0]->AddUnit(*u, true);
    for (ZVComplexUnit* u : theirs) mPlayers[1]->AddUnit(*u, true);
    const uint32_t before = WorldSum();

    auto marked = [](const std::vector<ZVComplexUnit*>& walls) {
        std::vector<std::pair<int32_t, int32_t>> at;
        for (const ZVComplexUnit* u : walls)
            if (u->mGateSiteMark.mSite != 0) {
                EXPECT_EQ(u->mGateSiteMark.mDirection, 1);
                EXPECT_TRUE(u->mGateSiteMark.mHighlight == GEColor(0.0f, 1.0f, 0.0f));
                at.emplace_back(u->GetTileX() - kCentre, u->GetTileY() - kCentre);
            } else {
                EXPECT_EQ(u->mGateSiteMark.mDirection, 0);
                EXPECT_TRUE(u->mGateSiteMark.mHighlight == GEColor(1.0f, 1.0f, 1.0f));
            }
        return at;
    };
    using Tiles = std::vector<std::pair<int32_t, int32_t>>;
    for (int round = 0; round < 2; ++round) { // marking again marks the same
        ZVUCGate::MarkGateSites(*mPlayers[0], kWallId);
        EXPECT_EQ(marked(mine), (Tiles{{-1, 0}, {1, 0}}));
        EXPECT_TRUE(marked(theirs).empty());
    }
    ZVUCGate::MarkGateSites(*mPlayers[0], kTowerId); // another class: the walls keep theirs
    EXPECT_EQ(marked(mine), (Tiles{{-1, 0}, {1, 0}}));
    ZVUCGate::MarkGateSites(*mPlayers[1], kWallId);
    EXPECT_EQ(marked(theirs), (Tiles{{0, 5}}));
    EXPECT_EQ(WorldSum(), before);

    int32_t direction = 0;
    EXPECT_TRUE(ZVUCGate::FindWallAt(kCentre - 1, kCentre, direction));
    EXPECT_EQ(direction, 1);
    for (const auto& [x, y] : Tiles{{0, 0}, {-2, 0}, {0, 1}, {4, 0}})
        EXPECT_FALSE(ZVUCGate::FindWallAt(kCentre + x, kCentre + y, direction)) << x << "," << y;
    mine[4]->mHitPoints = 0; // (1, 0) dies
    EXPECT_FALSE(ZVUCGate::FindWallAt(kCentre + 1, kCentre, direction));
    mine[4]->mHitPoints = 200;

    ZVUCGate::ResetWallLines(*mPlayers[0], kWallId);
    EXPECT_TRUE(marked(mine).empty());
    EXPECT_EQ(marked(theirs), (Tiles{{0, 5}}));
    EXPECT_FALSE(ZVUCGate::FindWallAt(kCentre - 1, kCentre, direction));

    for (auto& player : mPlayers) {
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            player->QueueUnitRemoval(*u, false);
        player->RemoveQueuedUnits();
    }
}

TEST(GateSites, TheMiddleOfAListIsCountOverTwoAndOneLessForAnEvenCount)
{
    // Stand-ins, never dereferenced: the i-th entry is address 64 (i + 1).
    auto entry = [](size_t i) { return reinterpret_cast<ZVComplexUnit*>(uintptr_t(64 * (i + 1))); };
    std::vector<ZVComplexUnit*> units;
    EXPECT_EQ(ZVUCGate::GetMiddleUnit(units), nullptr);
    const size_t expected[] = {0, 0, 1, 1, 2, 2};
    for (size_t n = 1; n <= 6; ++n) {
        units.push_back(entry(n - 1));
        EXPECT_EQ(ZVUCGate::GetMiddleUnit(units), entry(expected[n - 1])) << n;
    }
}

// Three lines of five crossing in one segment (along x, along y and along
// the diagonal of direction 4): three directions pass there, so it is
// marked with the first of them; no other segment centres a line.
TEST_F(GateTest, ThreePassingDirectionsMarkTheFirstOfThem)
{
    std::vector<ZVComplexUnit*> walls{Make(mWall, 0.0f, 0.0f, 0)};
    for (int32_t i : {-2, -1, 1, 2}) {
        walls.push_back(Make(mWall, float(i), 0.0f, 0));
        walls.push_back(Make(mWall, 0.0f, float(i), 0));
        walls.push_back(Make(mWall, float(i), float(i), 0));
    }
    for (ZVComplexUnit* u : walls) mPlayers[0]->AddUnit(*u, true);
    ZVUCGate::MarkGateSites(*mPlayers[0], kWallId);
    for (const ZVComplexUnit* u : walls) {
        const bool centre = u == walls[0];
        EXPECT_EQ(u->mGateSiteMark.mSite, centre ? 1 : 0) << u->GetTileX() << "," << u->GetTileY();
        EXPECT_EQ(u->mGateSiteMark.mDirection, centre ? 1 : 0);
    }
    for (RTSUnit* u = mPlayers[0]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        mPlayers[0]->QueueUnitRemoval(*u, false);
    mPlayers[0]->RemoveQueuedUnits();
}
