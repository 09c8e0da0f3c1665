// Gatherers on the sample data: a woodcutter whose tree has no free place
// takes a tree of the same forest on its way, a gatherer bound home helps
// build its player's town centre going up near by, and the goal tells the
// script about walls and resources out of reach.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

constexpr int32_t kVillagerClass = 2, kOakClass = 6, kWallClass = 469;
constexpr int32_t kWood = 3;

class HeadlessGather : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        mX = centre->GetTileX();
        mY = centre->GetTileY();
    }
    // A standing tree with wood as the random maps make them (no full unit).
    static ZVUnit* Tree(int32_t x, int32_t y)
    {
        ZVUnit* tree = ZVGetUnitClass(kOakClass)->CreateUnit(x, y, 0, false, nullptr, 0.0f);
        if (tree != nullptr) tree->mResourceAmount = 100;
        return tree;
    }
    // The running game's map analysed again (forests and regions).
    static void Analyse()
    {
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    }
    void Gather(const ZVComplexUnit& villager, const ZVUnit& resource)
    {
        Send({new ZVMSelectUnits({villager.GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
              new ZVMGatherResource(resource.GetID(), 0)});
    }
    static ZVUGGather* GatherGoal(const ZVComplexUnit& u) { return dynamic_cast<ZVUGGather*>(u.GetCurrentGoal()); }

    int32_t mX = 0, mY = 0;
};

} // namespace

// A tree with trees on every side has no place to cut it from: the
// woodcutter takes the first tree of the same forest on the line toward
// itself, and cuts that one. With one side open it cuts the tree it was
// sent to.
TEST_F(HeadlessGather, AWoodcutterAtAHemmedInTreeTakesTheNextTreeOfTheForest)
{
    struct Case {
        const char* what;
        bool hemmedIn;
    } cases[] = {{"trees on every side", true}, {"the side toward the woodcutter open", false}};
    int32_t x0 = mX - 12, y0 = mY - 12;
    RTSPlayer* nature = gWorld.GetPlayer(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A square forest of nine trees (eight with one side open), the one
        // in its middle ordered. The trees around it stand in undergrowth
        // of small trees, which leaves no room to stand.
        std::map<std::pair<int32_t, int32_t>, std::vector<ZVUnit*>> wood;
        for (int32_t dy = 0; dy < 3; ++dy)
            for (int32_t dx = 0; dx < 3; ++dx) {
                if (!c.hemmedIn && dx == 2 && dy == 1) continue;
                ZVComplexUnit* tree = Place(nature, kOakClass, x0 + dx, y0 + dy);
                ASSERT_NE(tree, nullptr);
                tree->mResourceAmount = 100;
                wood[{dx, dy}].push_back(tree);
                if (dx == 1 && dy == 1) continue;
                ZVUnit* small = Tree(x0 + dx, y0 + dy);
                ASSERT_NE(small, nullptr);
                small->Reference();
                wood[{dx, dy}].push_back(small);
            }
        Analyse();
        ZVUnit* middle = wood.at({1, 1}).front();
        ASSERT_NE(gAIContinentManager.GetForestAt(x0 + 1, y0 + 1), nullptr) << "the wood is a forest";
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0 + 5, y0 + 1);
        ASSERT_NE(villager, nullptr);
        RunUntil([] { return false; }, 2);
        Gather(*villager, *middle);
        ASSERT_NE(GatherGoal(*villager), nullptr);
        ZVUnit* cut = GatherGoal(*villager)->GetResource();
        ASSERT_NE(cut, nullptr);
        if (c.hemmedIn) {
            EXPECT_EQ(cut->GetTileX(), x0 + 2) << "the next tree toward the woodcutter";
            EXPECT_EQ(cut->GetTileY(), y0 + 1);
        } else {
            EXPECT_EQ(cut, middle);
        }
        RunUntil([&] { return cut->mResourceAmount < 100; }, 3000);
        EXPECT_LT(cut->mResourceAmount, 100) << "villager state " << villager->GetStateCode();
        for (const auto& [at, trees] : wood)
            for (ZVUnit* tree : trees) {
                if (tree != cut) {
                    EXPECT_EQ(tree->mResourceAmount, 100) << at.first << "," << at.second;
                }
                if (tree->GetComplexUnit() == nullptr) tree->ReleaseReference();
            }
        x0 += 8;
    }
}

// A villager bound home with its load goes to help build its own player's
// town centre going up within its sight and nearer than its storage; the
// gathering waits behind the building. Another player's site, or none,
// sends it home.
TEST_F(HeadlessGather, AGathererOnItsWayHomeHelpsBuildItsTownCentreGoingUp)
{
    struct Case {
        const char* what;
        bool site, own;
    } cases[] = {{"its own site", true, true}, {"another player's site", true, false}, {"no site", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        mPlayer->SetResource(kWood, 0);
        const int32_t x0 = mX - 12, y0 = mY;
        ZVUnit* tree = Tree(x0, y0);
        ASSERT_NE(tree, nullptr);
        tree->Reference();
        ZVComplexUnit* site = nullptr;
        if (c.site) {
            site = ZVUUCreateUnit(c.own ? mPlayer : mEnemy, kTownCentreClass, x0 + 3, y0 - 3, true, 0.0f);
            ASSERT_NE(site, nullptr);
            ASSERT_EQ(site->mConstructionComplete, 0);
            site->Reference();
        }
        const int32_t siteHitPoints = site != nullptr ? site->mHitPoints : 0;
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0 + 1, y0);
        ASSERT_NE(villager, nullptr);
        RunUntil([] { return false; }, 2);
        Gather(*villager, *tree);
        const auto building = [&] {
            const ZVUnitGoal* goal = villager->GetCurrentGoal();
            return goal != nullptr && goal->GetType() == kzvGoalBuildRepair && goal->GetWorkTarget() == site;
        };
        RunUntil([&] { return building() || mPlayer->GetResource(kWood) > 0; }, 4000);
        EXPECT_EQ(building(), c.own);
        if (c.own) {
            EXPECT_EQ(villager->mResourceAmount, 10) << "the load is kept";
            const ZVGoalQueueContainer* queue = villager->GetGoalQueue(0);
            ASSERT_NE(queue, nullptr);
            ASSERT_EQ(queue->GetGoals().size(), 2u);
            EXPECT_EQ(queue->GetGoals()[1]->GetType(), kzvGoalGather);
            RunUntil([&] { return site->mHitPoints > siteHitPoints; }, 2000);
            EXPECT_GT(site->mHitPoints, siteHitPoints);
        } else {
            EXPECT_EQ(mPlayer->GetResource(kWood), 10);
        }
        tree->ReleaseReference();
        if (site != nullptr) site->ReleaseReference();
        End();
    }
}

// The script asks whether a wall stands between the gatherer and its
// resource, and whether the resource can be reached at all: on land, in the
// gatherer's region, with something left.
TEST_F(HeadlessGather, TheGoalTellsWallsAndResourcesOutOfReach)
{
    const int32_t x0 = mX - 12, y0 = mY - 8;
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0, y0);
    ASSERT_NE(villager, nullptr);
    struct Case {
        const char* what;
        int32_t dx;
        bool wall, water, spent, blocked, accessible;
    } cases[] = {
        {"open ground", 4, false, false, false, false, true},
        {"behind a wall", 4, true, false, false, true, true},
        {"on deep water", 4, false, true, false, false, false},
        {"with nothing left", 4, false, false, true, false, false},
    };
    int32_t y = y0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        villager->SetPosition(GE3DPoint(float(x0), float(y), villager->mLocation.GetZ()), false);
        ZVUnit* tree = Tree(x0 + c.dx, y);
        ASSERT_NE(tree, nullptr);
        if (c.spent) tree->mResourceAmount = 0;
        if (c.wall) {
            ASSERT_NE(Place(mPlayer, kWallClass, x0 + 2, y), nullptr);
        }
        if (c.water) {
            ZVMap* map = gWorld.GetGameMap();
            map->GetTileAt((unsigned long)(x0 + c.dx), (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x0 + c.dx, y, map);
        }
        Analyse();
        ZVUGGather goal(tree, nullptr, false, false);
        villager->SetState(int32_t(kzvStateMoveToResource));
        goal.PerformState(villager);
        EXPECT_EQ(goal.GetConditionTest(kzvConditionGatherBlockedByWall)(villager, &goal), c.blocked);
        EXPECT_EQ(goal.GetConditionTest(kzvConditionResourceAccessible)(villager, &goal), c.accessible);
        y += 3;
    }
    ZVUGGather none(nullptr, nullptr, false, false);
    EXPECT_FALSE(none.GetConditionTest(kzvConditionGatherBlockedByWall)(villager, &none));
    EXPECT_FALSE(none.GetConditionTest(kzvConditionResourceAccessible)(villager, &none));
}

// A gatherer is drawn at every step of its round: walking out, working each
// kind of resource, carrying the load home. The animation it plays names a
// model in its descriptor, at a frame of that animation's range (an
// animation the descriptor gives no model draws nothing).
TEST_F(HeadlessGather, AGathererPlaysOnlyAnimationsItsDescriptorDraws)
{
    const HeadlessDescriptors descriptors(mPath);
    constexpr int32_t kDeerClass = 10, kBerryClass = 15, kGoldMineClass = 16, kFarmPlotDefine = 21;
    constexpr int32_t kFood = 2, kGold = 5;
    struct Case {
        const char* what;
        int32_t classId;  // -1: the player's farm
        int32_t resource; // what it brings home
    } cases[] = {{"wood of a tree", kOakClass, kWood},
                 {"food of a bush", kBerryClass, kFood},
                 {"food of a deer", kDeerClass, kFood},
                 {"food of a farm", -1, kFood},
                 {"gold of a mine", kGoldMineClass, kGold}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        mPlayer->SetResource(c.resource, 0);
        const int32_t x0 = mX - 14, y0 = mY - 4;
        const int32_t classId = c.classId >= 0 ? c.classId : mPlayer->GetCivSpecificUnitClassID(kFarmPlotDefine);
        ZVComplexUnit* source = Place(c.classId >= 0 ? gWorld.GetPlayer(0) : mPlayer, classId, x0, y0);
        ASSERT_NE(source, nullptr);
        if (c.classId >= 0) source->mResourceAmount = 100;
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0 + 5, y0 + 1);
        ASSERT_NE(villager, nullptr);
        const RTSUnitDescriptor* d = ZVGetSimulationDescriptor(*villager);
        ASSERT_NE(d, nullptr);
        RunUntil([] { return false; }, 2);
        Gather(*villager, *source);
        std::set<int32_t> played;
        std::string undrawn;
        // The frames the named model is posed at: those of every animation
        // drawing it.
        const auto lastFrameOf = [&](const UWideString& model) {
            uint32_t last = 0;
            for (size_t a = 0; a < krtsAnimationCount; ++a)
                if (d->GetMedia(a).mModelName == model) last = std::max(last, d->GetTiming(a).mLastFrame);
            return last;
        };
        RunUntil(
            [&] {
                const int32_t a = villager->mAnimation;
                played.insert(a);
                const bool inRange = a >= 0 && size_t(a) < krtsAnimationCount;
                const bool named = inRange && d->GetMedia(size_t(a)).mModelName.GetLength() != 0;
                const bool posed = named && villager->mGraphicsFrame <= lastFrameOf(d->GetMedia(size_t(a)).mModelName);
                if (!posed && undrawn.find("animation " + std::to_string(a) + " ") == std::string::npos)
                    undrawn += "animation " + std::to_string(a) + " (state " + std::to_string(villager->GetStateCode()) +
                               (named ? ", frame " + std::to_string(villager->mGraphicsFrame) + " beyond the model"
                                      : ", no model") +
                               ") ";
                return mPlayer->GetResource(c.resource) >= 20;
            },
            8000);
        EXPECT_GE(mPlayer->GetResource(c.resource), 20) << "villager state " << villager->GetStateCode();
        EXPECT_TRUE(undrawn.empty()) << undrawn;
        std::string kinds;
        for (int32_t a : played) kinds += std::to_string(a) + " ";
        EXPECT_GE(played.size(), 2u) << "walking and working: " << kinds;
        End();
    }
    ZVReleaseSimulationDescriptors();
}
// A finished building's selection ring is drawn on the ground under it,
// wherever the building's own origin stands (the start puts the town
// centre's at height 0, below the hill it stands on).
TEST_F(HeadlessGather, AFinishedBuildingsRingLiesOnTheGround)
{
    constexpr int32_t kWatchTowerClass = 4, kHouseClass = 26;
    std::vector<ZVComplexUnit*> buildings = {Units(mPlayer, kTownCentreClass).at(0)};
    for (int32_t classId : {kWatchTowerClass, kHouseClass}) {
        ZVComplexUnit* b = Place(mPlayer, classId, mX - 12 - 4 * int32_t(buildings.size()), mY - 8);
        ASSERT_NE(b, nullptr) << classId;
        buildings.push_back(b);
    }
    ZVRenderListFrame frame;
    frame.mMap = gWorld.GetGameMap();
    const ZVRenderListHooks hooks;
    for (ZVComplexUnit* b : buildings) {
        SCOPED_TRACE(b->GetClass()->mId);
        ASSERT_NE(b->mConstructionComplete, 0);
        RTSUnitParameters record;
        record.mTransformation = b->mLocation;
        ZVRecordOverlayCopy copy;
        hooks.FillOverlayCopy(*b, record, true, frame, copy);
        const RTSTile* tile = frame.mMap->GetTileAt((unsigned long)b->GetTileX(), (unsigned long)b->GetTileY());
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(copy.mHasGroundZ) << "the ring is drawn at the building's own height " << b->mLocation.GetZ()
                                      << ", the ground is at " << tile->GetElevation();
        EXPECT_FLOAT_EQ(copy.mGroundZ, tile->GetElevation());
    }
}

// A started game's camera zooms out beyond its start view: the start view
// is the near preset's full zoom, the farthest the far preset's.
TEST_F(HeadlessGather, AStartedGamesCameraZoomsOutBeyondTheStartView)
{
    ZVCameraControl& camera = gWorld.mCameraControl;
    const float start = -camera.mToOffset.GetY();
    EXPECT_NEAR(start, 10.54f, 1e-3f);
    camera.SetZoom(1.0f);
    EXPECT_NEAR(-camera.mToOffset.GetY(), 21.56f, 1e-3f);
    EXPECT_GT(-camera.mToOffset.GetY(), start);
}

// A villager sent to a bush from far off walks by its waiting place beside
// the bush; the game saved on that walk, at the waiting place and at work
// goes on, once loaded, as the unbroken game: the same state, leg, waiting
// place and load on every tick, and the same checksums.
TEST_F(HeadlessGather, AGathererSavedOnItsWayByTheWaitingPlaceGoesOnAsTheUnbrokenOne)
{
    constexpr int32_t kBerryClass = 15;
    constexpr uint32_t kTicks = 260;
    const std::vector<uint32_t> saveTicks = {2, 12, 40, 90, 150, 210};
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    // A bush as the random maps put it down (no full unit).
    ZVUnit* bush = ZVGetUnitClass(kBerryClass)->CreateUnit(mX - 9, mY - 5, 0, false, nullptr, 0.0f);
    ASSERT_NE(bush, nullptr);
    bush->mResourceAmount = 500;
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, mX - 19, mY - 5);
    ASSERT_NE(villager, nullptr);
    const uint32_t id = villager->GetID();
    RunUntil([] { return false; }, 2);
    Gather(*villager, *bush);

    auto tick = [id]() {
        auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        if (u == nullptr) return std::string("gone");
        std::ostringstream out;
        out << "state " << u->GetStateCode() << " at " << u->GetTileX() << "," << u->GetTileY() << " carries "
            << u->mResourceAmount << " waypoints " << u->mWaypoints.size();
        if (const ZVUGGather* g = GatherGoal(*u))
            out << " waiting " << g->IsWaiting() << " gathering " << g->IsGathering() << " place "
                << g->GetWaitingArea().GetX() << "," << g->GetWaitingArea().GetY();
        return out.str();
    };
    std::vector<std::string> unbrokenLines;
    std::vector<uint32_t> unbrokenSums;
    size_t next = 0;
    for (uint32_t t = 0; t < kTicks; ++t) {
        if (next < saveTicks.size() && saveTicks[next] == t) {
            const std::string name = "bywait-" + std::to_string(t) + ".zvs";
            ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
                << static_cast<const char*>(gLoadSaveErrorMessage);
            ++next;
        }
        const std::vector<uint32_t> sums = RunUntil([] { return false; }, 1);
        unbrokenSums.insert(unbrokenSums.end(), sums.begin(), sums.end());
        unbrokenLines.push_back(tick());
    }
    const auto seen = [&](const std::string& part) {
        return std::any_of(unbrokenLines.begin(), unbrokenLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(seen("waiting 1")) << "it walked to its waiting place";
    EXPECT_TRUE(seen("state 4004")) << "and gathered";
    EXPECT_FALSE(seen("state 4026")) << "without waiting there";
    End();

    ExpectSavesGoOnAsTheUnbrokenGame("bywait-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    gSaveLoadThreadManager.Stop();
}
