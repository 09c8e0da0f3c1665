// The sample data's scenario craft in a headless game: the biplane waits in
// its airfield, is sent off when it has an order, flies it, circles until
// its flight time is spent and comes down onto its airfield again, all by
// its behaviour script, the airfield's and the owner's air-traffic
// control; the amphibian drives from the land into deep water and out onto
// the land again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "HeadlessSampleGame.h"
#include "TestFiles.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVAirTrafficControl.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kBiplaneClass = 200, kAirfieldClass = 201, kAmphibianClass = 202;
constexpr int32_t kIdle = 5000, kTakeoff = 1000, kClimb = 1004, kFly = 1006, kCircle = 1008, kRequestLanding = 1021, kLand = 1011,
                  kDescend = 1012, kBoard = 1018;

class HeadlessScenarioCraft : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTowns(5, {{40.0f, 44.0f}, {100.0f, 100.0f}});
    }
    static void Order(ZVComplexUnit& unit, float x, float y, uint32_t queue = 0)
    {
        unit.AppendGoal(new ZVUGLocation(x, y, 0.0f, true, true, false, 0.0f, false, 0, false, false, false), queue);
    }
    static float Ground(const ZVComplexUnit& u)
    {
        const RTSTile* tile = u.GetTile();
        return tile != nullptr ? std::max(0.0f, tile->GetElevation()) : 0.0f;
    }
    // A finished airfield of the player (as a builder finishes it) at tile
    // (30, 30), in its owner's control, with a biplane in its hold.
    void Based(ZVComplexUnit*& field, ZVComplexUnit*& plane)
    {
        field = ZVUUCreateUnit(mPlayer, kAirfieldClass, 30, 30, true, 0.0f);
        ASSERT_NE(field, nullptr);
        field->SetHitPoints(field->GetMaxHitPoints(), true);
        field->SetConstructionComplete(1, false);
        const ZVAirTrafficControl* control = mPlayer->GetAirTrafficControl(1);
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(control->GetAirports().size(), 1u) << "the finished airfield joins its owner's control";
        plane = Place(mPlayer, kBiplaneClass, 30, 30);
        ASSERT_NE(plane, nullptr);
        ASSERT_EQ(field->LoadUnit(plane, true, false), 0);
    }
    // The aircraft's order, as an order to an aircraft in its airfield
    // leaves it: in its first two queues, the second its own until it is
    // launched.
    static void SendOut(ZVComplexUnit& plane, float x, float y)
    {
        Order(plane, x, y, 0);
        Order(plane, x, y, 1);
    }
};

// The biplane's round trip from its airfield, state by state, and where it
// went: it rises to its cruise height, reaches the point it was sent to,
// and ends in its airfield's hold, with no request left at the control.
TEST_F(HeadlessScenarioCraft, TheBiplaneTakesOffFliesItsOrderAndLandsOnItsAirfield)
{
    const ZVUnitClass* planeClass = ZVGetUnitClass(kBiplaneClass);
    ASSERT_NE(planeClass, nullptr) << "the sample data has the biplane";
    EXPECT_STREQ(planeClass->GetKindName(), "ZVUCAirplane");
    EXPECT_NE(planeClass->mMovementDomain & kzvDomainAir, 0);

    ZVComplexUnit *field = nullptr, *plane = nullptr;
    Based(field, plane);
    ASSERT_FALSE(HasFatalFailure());
    ZVAirTrafficControl* control = mPlayer->GetAirTrafficControl(planeClass->mCategory);
    const uint32_t planeId = plane->GetID();
    RunUntil([] { return false; }, 5);
    EXPECT_EQ(plane->mHolder.Get(), field) << "without an order it stays in";

    const float toX = 52.0f, toY = 34.0f;
    SendOut(*plane, toX, toY);
    std::vector<int32_t> states;
    float highest = 0.0f, nearest = 1e9f;
    bool landingQueued = false, wentOut = false;
    RunUntil(
        [&] {
            if (!Standing(planeId)) return true;
            const int32_t s = plane->GetStateCode();
            if (states.empty() || states.back() != s) states.push_back(s);
            if (plane->mHolder.Get() == nullptr) {
                wentOut = true;
                highest = std::max(highest, plane->mLocation.GetZ() - Ground(*plane));
                const float dx = plane->mLocation.GetX() - toX, dy = plane->mLocation.GetY() - toY;
                nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
            }
            landingQueued |= control->HasRequest(plane, true);
            return wentOut && plane->mHolder.Get() == field;
        },
        1500);
    ASSERT_TRUE(Standing(planeId)) << "the biplane is not lost";
    std::string seen;
    for (int32_t s : states) seen += std::to_string(s) + " ";
    SCOPED_TRACE("states " + seen);
    const auto inOrder = [&](std::initializer_list<int32_t> wanted) {
        auto at = states.begin();
        for (int32_t w : wanted) {
            at = std::find(at, states.end(), w);
            if (at == states.end()) return false;
        }
        return true;
    };
    EXPECT_TRUE(inOrder({kTakeoff, kClimb, kFly, kCircle, kRequestLanding, kLand, kDescend, kBoard}));
    EXPECT_GT(highest, 0.8f * planeClass->mCruiseHeight) << "it flew at its cruise height";
    EXPECT_LT(nearest, 2.0f) << "it reached the point it was sent to";
    EXPECT_TRUE(landingQueued) << "it asked its control to land";
    ASSERT_EQ(plane->mHolder.Get(), field) << "it is back in its airfield's hold";
    EXPECT_FALSE(control->HasRequest(plane, true)) << "its landing is done with";

    // Its own order withdrawn, it stays in and goes idle.
    plane->ClearGoalQueue(1);
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(plane->mHolder.Get(), field);
    EXPECT_EQ(plane->GetStateCode(), kIdle);
    EXPECT_FALSE(control->HasRequest(plane, true));
    EXPECT_FALSE(control->HasRequest(plane, false));
}

// A game saved while the biplane takes off, flies, circles and comes down
// goes on as the unbroken one: its state, place and flight time and the
// checksums, tick by tick.
TEST_F(HeadlessScenarioCraft, ABiplaneSavedInFlightFliesOnAsTheUnbrokenOne)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ZVComplexUnit *field = nullptr, *plane = nullptr;
    Based(field, plane);
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t planeId = plane->GetID();
    SendOut(*plane, 44.0f, 30.0f);
    const auto tick = [planeId] {
        auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(planeId));
        if (u == nullptr) return std::string("gone");
        std::ostringstream out;
        out << "state " << u->GetStateCode() << " at " << u->mLocation.GetX() << "," << u->mLocation.GetY() << ","
            << u->mLocation.GetZ() << " cruise " << u->mCruiseAltitude << " flight " << u->mFlightTime << " held "
            << (u->mHolder.Get() != nullptr);
        return out.str();
    };
    constexpr uint32_t kTicks = 300;
    const std::vector<uint32_t> saveTicks = {3, 12, 60, 200, 250};
    std::vector<std::string> unbrokenLines;
    std::vector<uint32_t> unbrokenSums;
    PlaySavingAt("flight-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    ASSERT_FALSE(HasFatalFailure());
    // The saves fall in the air, in the circle and in the descent.
    for (const char* state : {"state 1006", "state 1008", "state 1012"}) {
        const bool seen = std::any_of(unbrokenLines.begin(), unbrokenLines.end(),
                                      [&](const std::string& l) { return l.rfind(state, 0) == 0; });
        EXPECT_TRUE(seen) << state;
    }
    End();
    ExpectSavesGoOnAsTheUnbrokenGame("flight-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    gSaveLoadThreadManager.Stop();
}

// The amphibian, sent from the land into a pond and then out to the land
// beyond it, stands in deep water and on land again where it was sent.
TEST_F(HeadlessScenarioCraft, TheAmphibianDrivesIntoDeepWaterAndOutAgain)
{
    const ZVUnitClass* c = ZVGetUnitClass(kAmphibianClass);
    ASSERT_NE(c, nullptr) << "the sample data has the amphibian";
    EXPECT_EQ(c->mMovementDomain & (kzvDomainLand | kzvDomainWater), kzvDomainLand | kzvDomainWater);
    RTSMap* map = gWorld.GetMap();
    for (int32_t y = 26; y <= 36; ++y)
        for (int32_t x = 30; x <= 38; ++x)
            if (RTSTile* t = map->GetTileAt(x, y)) t->SetTerrainKind(krtsKindDeepWater, x, y, map);
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    ZVComplexUnit* unit = Place(mPlayer, kAmphibianClass, 25, 31);
    ASSERT_NE(unit, nullptr);
    const uint32_t id = unit->GetID();
    RunUntil([] { return false; }, 2);
    const auto kindUnder = [&] {
        const RTSTile* t = unit->GetTile();
        return t != nullptr ? t->GetTerrainKind() : 0xFFFFFFFFu;
    };
    ASSERT_NE(kindUnder(), krtsKindDeepWater) << "it starts on land";
    struct Leg {
        const char* what;
        float x, y;
        bool water;
    } const legs[] = {{"into the pond", 34.5f, 31.5f, true}, {"out to the land beyond", 43.5f, 31.5f, false}};
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.what);
        Order(*unit, leg.x, leg.y);
        unit->SetState(kzvStatePrepareToMove);
        unit->RunStateHandler();
        RunUntil(
            [&] {
                const float dx = unit->mPosition.GetX() - leg.x, dy = unit->mPosition.GetY() - leg.y;
                return !Standing(id) || (dx * dx + dy * dy < 1.0f && unit->GetStateCode() == kIdle);
            },
            1500);
        ASSERT_TRUE(Standing(id));
        const float dx = unit->mPosition.GetX() - leg.x, dy = unit->mPosition.GetY() - leg.y;
        EXPECT_LT(dx * dx + dy * dy, 1.0f) << "at " << unit->mPosition.GetX() << ", " << unit->mPosition.GetY();
        EXPECT_EQ(kindUnder() == krtsKindDeepWater, leg.water);
    }
}

} // namespace
