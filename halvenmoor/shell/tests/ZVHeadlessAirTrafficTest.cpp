// Air traffic in a headless game on the sample data, through the session's
// own hooks: a finished airport joins its owner's control, an aircraft that
// asks to land is queued at its airport, sent to another airport with room
// when its own has none, and destroyed when no airport has room; a game
// saved with a landing request queued goes on as the unbroken one.
//
// The sample data has no aircraft: the test makes the barracks an airport
// of category 1 and adds an aircraft class of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HeadlessSampleGame.h"
#include "TestFiles.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/ZVAirTrafficControl.h"

namespace {

constexpr int32_t kBarracksClass = 27;
constexpr int32_t kAircraftClass = 2040;
constexpr int32_t kAircraftWeight = 2;
constexpr int32_t kAirportRoom = 4;
constexpr int32_t kStateRequestLanding = 1021;
constexpr int32_t kStateTakeoff = 1000;

class HeadlessAirTraffic : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        ZVUnitClass* barracks = ZVGetUnitClass(kBarracksClass);
        ASSERT_NE(barracks, nullptr);
        mSaved = {barracks->mCategory, barracks->mAirportIndex, barracks->mGarrisonCapacity};
        barracks->mCategory = 1;
        barracks->mAirportIndex = 1;
        barracks->mGarrisonCapacity = kAirportRoom;
        if (ZVGetUnitClass(kAircraftClass) == nullptr) {
            static FixtureSources sources;
            ZVTableRecord record = MakeClassRecord(kAircraftClass, 3, "test aircraft");
            ZVUnitClass* plane = ZVCreateUnitClass(record, sources);
            ASSERT_NE(plane, nullptr);
            plane->mMaxHitPoints = 50;
            plane->mUnitSetBits.Resize(512, false);
            plane->mClassFlags.Resize(kzvClassFlagCount, false);
            ASSERT_TRUE(ZVRegisterUnitClass(plane));
            plane->Dereference(); // the table's reference keeps it
        }
        ZVUnitClass* plane = ZVGetUnitClass(kAircraftClass);
        plane->mCategory = 1;
        plane->mOccupancy = kAircraftWeight;
        plane->mCruiseHeight = 6.0f;
        BeginTwoTowns(5, kTowns);
    }
    void TearDown() override
    {
        if (ZVUnitClass* barracks = ZVGetUnitClass(kBarracksClass)) {
            barracks->mCategory = mSaved.category;
            barracks->mAirportIndex = mSaved.index;
            barracks->mGarrisonCapacity = mSaved.room;
        }
        HeadlessSampleGame::TearDown();
    }
    // A barracks of the player at the tile, finished as a builder finishes it.
    ZVComplexUnit* Airport(int32_t x, int32_t y)
    {
        ZVComplexUnit* airport = ZVUUCreateUnit(mPlayer, kBarracksClass, x, y, true, 0.0f);
        if (airport == nullptr) return nullptr;
        airport->SetHitPoints(airport->GetMaxHitPoints(), true);
        airport->SetConstructionComplete(1, false);
        return airport;
    }
    // An aircraft of the player flying over the tile, its home the airport.
    ZVComplexUnit* Aircraft(int32_t x, int32_t y, ZVComplexUnit* home)
    {
        ZVComplexUnit* plane = ZVUUCreateUnit(mPlayer, kAircraftClass, x, y, true, 0.0f);
        if (plane == nullptr) return nullptr;
        plane->SetHitPoints(plane->GetMaxHitPoints(), true);
        plane->mPosition = GE3DPoint(float(x), float(y), 6.0f);
        plane->SetHomeAirport(home);
        return plane;
    }
    static void AskToLand(ZVComplexUnit& plane)
    {
        plane.SetState(kStateRequestLanding);
        plane.GetClass()->EnterState(plane);
    }
    ZVAirTrafficControl& Control() const { return *mPlayer->GetAirTrafficControl(1); }
    static size_t Landings(const ZVAirTrafficControl& control, const ZVComplexUnit* airport)
    {
        for (const auto& a : control.GetAirports())
            if (a.mUnit == airport) return a.mLandingRequests.size();
        return 0;
    }
    static constexpr float kTowns[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    struct {
        int32_t category = 0;
        uint8_t index = 0;
        int32_t room = 0;
    } mSaved;
};

TEST_F(HeadlessAirTraffic, AFinishedAirportJoinsItsOwnersControlAndLeavesItWhenItDies)
{
    ZVComplexUnit* airport = Airport(30, 30);
    ASSERT_NE(airport, nullptr);
    ZVAirTrafficControl& control = Control();
    ASSERT_EQ(control.GetAirports().size(), 1u);
    EXPECT_EQ(control.GetAirports()[0].mUnit, airport);
    EXPECT_EQ(control.mMaxCargoWeight, kAirportRoom);
    EXPECT_TRUE(mPlayer->GetAirTrafficControl(2)->GetAirports().empty());
    // Finished twice, it is listed once.
    airport->SetConstructionComplete(1, false);
    EXPECT_EQ(control.GetAirports().size(), 1u);
    // Held, it leaves; released, it comes back.
    airport->SetHeld(true);
    EXPECT_TRUE(control.GetAirports().empty());
    airport->SetHeld(false);
    EXPECT_EQ(control.GetAirports().size(), 1u);
    // A town centre (a building of category 1 with no airport index) is none.
    for (const auto& a : control.GetAirports()) EXPECT_NE(a.mUnit->GetClass()->mId, kTownCentreClass);
    airport->Die(true, false, false, false, 0);
    EXPECT_TRUE(control.GetAirports().empty());
    EXPECT_EQ(control.mMaxCargoWeight, 0);
}

TEST_F(HeadlessAirTraffic, AnAircraftsWeightCountsFromItsMakingToItsDeathAndGatesProduction)
{
    ZVComplexUnit* airport = Airport(30, 30);
    ASSERT_NE(airport, nullptr);
    ZVComplexUnit* plane = Aircraft(34, 34, airport);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(Control().mUsedCargoWeight, kAircraftWeight);
    ZVUnitClass& planeClass = *ZVGetUnitClass(kAircraftClass);
    EXPECT_TRUE(mPlayer->HasAircraftRoomFor(planeClass)); // 4 - 2 >= 2
    ZVComplexUnit* second = Aircraft(35, 34, airport);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(mPlayer->HasAircraftRoomFor(planeClass)); // 4 - 4 < 2
    plane->Die(true, false, false, false, 0);
    EXPECT_EQ(Control().mUsedCargoWeight, kAircraftWeight);
    EXPECT_TRUE(mPlayer->HasAircraftRoomFor(planeClass));
}

// The three answers to a landing request, table-driven: the home airport
// has room; it has none and another has; none has.
TEST_F(HeadlessAirTraffic, ALandingRequestIsQueuedSentElsewhereOrEndsTheAircraft)
{
    struct Case {
        const char* what;
        bool homeFull, otherFull;
        bool queuedAtHome, queuedAtOther, alive;
    };
    const Case cases[] = {
        {"the home airport has room", false, false, true, false, true},
        {"only the other airport has room", true, false, false, true, true},
        {"no airport has room", true, true, false, false, false},
    };
    int32_t x = 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* home = Airport(x, 24);
        ZVComplexUnit* other = Airport(x, 34);
        ASSERT_NE(home, nullptr);
        ASSERT_NE(other, nullptr);
        x += 6;
        if (c.homeFull) home->mFreeCapacity = 0;
        if (c.otherFull) other->mFreeCapacity = 0;
        ZVComplexUnit* plane = Aircraft(x, 28, home);
        ASSERT_NE(plane, nullptr);
        const uint32_t id = plane->GetID();
        AskToLand(*plane);
        // A refused request goes in again through the owner's next tick.
        RunUntil([] { return false; }, 2);
        EXPECT_EQ(Landings(Control(), home) != 0, c.queuedAtHome);
        EXPECT_EQ(Landings(Control(), other) != 0, c.queuedAtOther);
        EXPECT_EQ(Standing(id), c.alive);
        if (c.alive) {
            EXPECT_EQ(plane->mRefC.Get(), c.queuedAtHome ? home : other);
        }
        // The next case's airports are its own.
        home->Die(true, false, false, false, 0);
        other->Die(true, false, false, false, 0);
        if (Standing(id)) plane->Die(true, false, false, false, 0);
        RunUntil([] { return false; }, 1);
    }
}

// Clearing an airport's commands lets go of the idle aircraft waiting to
// take off, and the airport no longer launches it.
TEST_F(HeadlessAirTraffic, ClearedAirportCommandsCancelTheNextLaunch)
{
    ZVComplexUnit* airport = Airport(30, 30);
    ASSERT_NE(airport, nullptr);
    ZVComplexUnit* plane = Aircraft(34, 34, airport);
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(airport->LoadUnit(plane, true, false), 0);
    plane->SetState(5000);
    ASSERT_EQ(Control().AddRequest(airport, plane, 0), 0);
    airport->mEconomy.mNextLaunchId = plane->GetID();
    EXPECT_TRUE(Control().ClearAirportCommands(airport, 0));
    EXPECT_EQ(Control().GetAirports()[0].mTakeoffRequests.size(), 0u);
    EXPECT_EQ(airport->mEconomy.mNextLaunchId, 0xFFFFFFFFu);
}

TEST_F(HeadlessAirTraffic, AGameSavedWithALandingRequestQueuedGoesOnAsTheUnbrokenOne)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ZVComplexUnit* home = Airport(30, 30);
    ZVComplexUnit* other = Airport(30, 40);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(other, nullptr);
    home->mFreeCapacity = 0;
    ZVComplexUnit* plane = Aircraft(36, 34, home);
    ASSERT_NE(plane, nullptr);
    AskToLand(*plane);
    RunUntil([] { return false; }, 1);
    ASSERT_EQ(Landings(Control(), other), 1u);
    const uint32_t checksum = Control().ComputeChecksum();
    ASSERT_EQ(ZVSaveGame(UWideString("air.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 40);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("air.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_EQ(Control().ComputeChecksum(), checksum);
    ASSERT_EQ(Control().GetAirports().size(), 2u);
    EXPECT_EQ(Control().GetAirports()[1].mLandingRequests.size(), 1u);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, 40);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}

// An aircraft whose home airport is destroyed and taken out of the game,
// saved with the aircraft still naming it. A loaded game cannot find the
// home; the unbroken game must read it as none too: the aircraft takes off
// for the control's other airport in both, and both go on alike (its home,
// state and place, and the checksums, tick by tick).
TEST_F(HeadlessAirTraffic, AHomeAirportGoneFromTheGameReadsAsNoneInTheUnbrokenAndTheLoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ZVComplexUnit* home = Airport(30, 30);
    ZVComplexUnit* other = Airport(30, 40);
    ASSERT_TRUE(home != nullptr && other != nullptr);
    ZVComplexUnit* plane = Aircraft(36, 34, home);
    ASSERT_NE(plane, nullptr);
    const uint32_t planeId = plane->GetID(), homeId = home->GetID();
    RunUntil([] { return false; }, 1);
    home->Die(true, false, false, false, 0);
    mPlayer->QueueUnitRemoval(*home, false);
    RunUntil([&] { return gWorld.GetUnit(homeId) == nullptr; }, 20);
    ASSERT_EQ(gWorld.GetUnit(homeId), nullptr) << "the home airport is out of the game";
    ASSERT_EQ(plane->mRefC.Get(), home) << "the record still holds it";
    EXPECT_EQ(ZVHomeAirport(*plane), nullptr) << "a home out of the game is none";

    ASSERT_EQ(ZVSaveGame(UWideString("home.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const auto line = [&] {
        auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(planeId));
        if (u == nullptr) return std::string("gone");
        std::ostringstream out;
        const ZVComplexUnit* at = ZVHomeAirport(*u);
        out << "home " << std::hex << (at != nullptr ? at->GetID() : 0xFFFFFFFFu) << std::dec << " state "
            << u->GetStateCode() << " at " << u->mPosition.GetX() << "," << u->mPosition.GetY() << ","
            << u->mPosition.GetZ();
        return out.str();
    };
    auto record = [&](std::vector<std::string>& lines) {
        uint32_t tick = 0;
        return RunUntil(
            [&] {
                auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(planeId));
                if (tick++ == 2 && u != nullptr) {
                    u->SetState(kStateTakeoff);
                    u->GetClass()->EnterState(*u);
                }
                lines.push_back(line());
                return false;
            },
            40);
    };
    std::vector<std::string> unbrokenLines;
    const std::vector<uint32_t> unbroken = record(unbrokenLines);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("home.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    std::vector<std::string> loadedLines;
    const std::vector<uint32_t> loaded = record(loadedLines);
    const auto split = std::mismatch(loadedLines.begin(), loadedLines.end(), unbrokenLines.begin());
    if (split.first != loadedLines.end())
        ADD_FAILURE() << "at tick " << split.first - loadedLines.begin() << ": loaded " << *split.first
                      << "\nunbroken " << *split.second;
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}

} // namespace
