// A headless game on the sample data in which a computer player's attack
// group of six spearmen stands on one island and its task on another: the
// land sub-group asks for a sea transport, its soldiers board, cross and
// are put down on the far island, where they attack; the transport heads
// home. A game saved at each step of the land sub-group goes on as the
// unbroken one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGTransport.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kSpearmanClass = 20, kTransportClass = 25;
constexpr uint32_t kWaterKind = 1;
// The sea, and the two islands cut out of it.
constexpr int32_t kSeaX0 = 6, kSeaY0 = 36, kSeaX1 = 50, kSeaY1 = 70;
struct Isle {
    int32_t x0, y0, x1, y1;
};
constexpr Isle kHome{16, 50, 21, 57}, kFar{28, 50, 33, 57};

class HeadlessComputerIslandHop : public HeadlessComputerWorld {
protected:
    // The two towns on the mainland, the sea with its two islands (8 tiles
    // of water between them, more to any other land), six
    // spearmen of the computer player on the home island, an enemy
    // spearman on the far one and a transport held by the personnel.
    ZVComputerPlayer* Begin()
    {
        // The towns on the mainland east of the sea.
        const float at[2][2] = {{70.0f, 40.0f}, {70.0f, 60.0f}};
        const std::string problem = StartTwoTowns(13, at);
        EXPECT_EQ(problem, "");
        if (!problem.empty()) return nullptr;
        ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        if (cp == nullptr) return nullptr;
        Sea();
        for (int32_t i = 0; i < 6; ++i) {
            ZVComplexUnit* s = Place(cp, kSpearmanClass, 17 + (i % 3), 53 + (i / 3));
            EXPECT_NE(s, nullptr);
            if (s == nullptr) return nullptr;
            mSoldiers.push_back(s->GetID());
        }
        ZVComplexUnit* foe = Place(mPlayer, kSpearmanClass, 31, 54);
        EXPECT_NE(foe, nullptr);
        if (foe == nullptr) return nullptr;
        mFoe = foe->GetID();
        ZVComplexUnit* ship = Place(cp, kTransportClass, 24, 54);
        EXPECT_NE(ship, nullptr);
        if (ship == nullptr) return nullptr;
        mShip = ship->GetID();
        cp->GetCombatManager().GetPersonnel().ReturnUnit(*ship);
        // The computer player sees the whole map (the far island too).
        cp->SetRevealMap(true);
        mScheduler.RebuildPlayerList(gWorld);
        return cp;
    }
    static bool In(const Isle& i, int32_t x, int32_t y) { return x >= i.x0 && x <= i.x1 && y >= i.y0 && y <= i.y1; }
    // Deep water over the sea but the islands, the map analysed again.
    static void Sea()
    {
        RTSMap* map = gWorld.GetMap();
        for (int32_t y = kSeaY0; y <= kSeaY1; ++y)
            for (int32_t x = kSeaX0; x <= kSeaX1; ++x)
                if (RTSTile* t = map->GetTileAt(x, y); t != nullptr && !In(kHome, x, y) && !In(kFar, x, y))
                    t->SetTerrainKind(kWaterKind, x, y, map);
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    }
    static ZVComplexUnit* Unit(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    ZVCPAttackCommander& Commander() const
    {
        return mEnemy->GetComputerPlayer()->GetCombatManager().GetAttackCommander();
    }
    // The land sub-group of the soldiers, and its transport.
    ZVCPASGLand* Land() const
    {
        for (uint32_t id : mSoldiers)
            if (ZVComplexUnit* u = Unit(id))
                if (auto* land = dynamic_cast<ZVCPASGLand*>(Commander().FindSubGroupOfUnit(u))) return land;
        return nullptr;
    }
    size_t Aboard() const
    {
        const ZVComplexUnit* ship = Unit(mShip);
        return ship != nullptr ? ship->mCargo.size() : 0;
    }
    size_t Ashore() const
    {
        size_t n = 0;
        for (uint32_t id : mSoldiers)
            if (const ZVComplexUnit* u = Unit(id);
                u != nullptr && u->mHolder.Get() == nullptr && In(kFar, u->GetTileX(), u->GetTileY()))
                ++n;
        return n;
    }
    // The attack group of the six, with its task at the enemy on the far
    // island.
    ZVCPAttackGroup* Attack()
    {
        ZVCPAGTask task;
        task.mCode = 2;
        task.mValid = 1;
        task.mTargetPlayer = uint32_t(mPlayer->GetPlayerIndex());
        task.mLocation.mPoint = U2DPoint<long>(30, 54);
        return Commander().CreateAttackGroup(task, ZVCPCombatStrategy{}, mSoldiers);
    }

    // The land sub-group's mode, the link of the two sub-groups and where
    // the soldiers stand.
    struct Step {
        int32_t mode = -1;
        uint32_t tick = 0;
        bool linked = false;
        int32_t transportMode = -1;
        int32_t transportState = 0;
        size_t aboard = 0;
        size_t ashore = 0;
    };
    Step Now(uint32_t tick) const
    {
        Step s;
        s.tick = tick;
        const ZVCPASGLand* land = Land();
        if (land == nullptr) return s;
        s.mode = land->mMode;
        s.transportState = land->mTransportState;
        const auto* t = dynamic_cast<const ZVCPASGTransport*>(land->mTransport);
        s.linked = t != nullptr && t->GetCarriedSubGroup() == land;
        s.transportMode = land->mTransport != nullptr ? land->mTransport->mMode : -1;
        s.aboard = Aboard();
        s.ashore = Ashore();
        return s;
    }
    static std::string Parting(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        const auto split = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return "they part at tick " + std::to_string(split.first - a.begin());
    }

    std::vector<uint32_t> mSoldiers;
    uint32_t mFoe = 0;
    uint32_t mShip = 0;
};

} // namespace

TEST_F(HeadlessComputerIslandHop, SixSpearmenCrossToTheFarIslandAndAReloadAtEachStepGoesOnAsTheUnbrokenGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ZVComputerPlayer* cp = Begin();
    ASSERT_NE(cp, nullptr);
    const uint16_t home = gAIContinentManager.GetRegionIDAt(18, 53), far = gAIContinentManager.GetRegionIDAt(30, 54);
    ASSERT_NE(home, 0);
    ASSERT_NE(far, 0);
    ASSERT_FALSE(gAIContinentManager.AreContinentsConnected(home, far, uint32_t(cp->GetCitizenMovementFlags())))
        << "no way over land";
    ASSERT_NE(Attack(), nullptr);

    // The unbroken game: a save at the first tick of each step of the
    // carriage, until the soldiers are ashore with the ship gone home.
    const std::vector<int32_t> saved{2000, 8000, 2005, 2006, 0};
    std::map<int32_t, Step> saves;
    std::vector<uint32_t> sums;
    std::vector<int32_t> modes;
    U2DPoint<long> unload;
    int32_t homeTask = 0;
    uint32_t transport = 0;
    bool attacked = false;
    constexpr uint32_t kMostTicks = 9000, kAfter = 1500;
    uint32_t landedAt = 0;
    for (uint32_t tick = 0; tick < kMostTicks && (landedAt == 0 || tick < landedAt + kAfter); ++tick) {
        const std::vector<uint32_t> one = RunUntil([] { return false; }, 1);
        sums.insert(sums.end(), one.begin(), one.end());
        const Step now = Now(tick + 1);
        if (modes.empty() || modes.back() != now.mode) modes.push_back(now.mode);
        // Ashore, the group attacks the enemy it finds there.
        if (const ZVCPASGLand* land = Land(); land != nullptr && landedAt != 0 && land->mMode == 3000)
            for (const ZVCPASTargetUnit& t : land->mPrimaryTargets) attacked = attacked || t.mUnitID == mFoe;
        if (const ZVCPASGLand* land = Land(); land != nullptr && land->mTransportState == 2)
            unload = land->mUnloadLocation.mPoint;
        // Each step once, from the route's planning on; the 0 saved is the
        // first after the unload, with the soldiers ashore.
        const bool listed = std::find(saved.begin(), saved.end(), now.mode) != saved.end();
        const bool begun = now.mode == 2000 || saves.count(2000) != 0;
        const bool step = listed && begun && saves.count(now.mode) == 0 && (now.mode != 0 || saves.count(2006) != 0);
        if (step) {
            saves[now.mode] = now;
            const std::string name = "hop" + std::to_string(now.mode) + ".zvs";
            ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
                << static_cast<const char*>(gLoadSaveErrorMessage);
            if (now.mode == 0) landedAt = tick + 1;
        }
        if (const ZVCPASGLand* land = Land(); land != nullptr && land->mTransport != nullptr)
            transport = land->mTransport->mSerial;
        if (const ZVCPAttackSubGroup* t = Commander().FindSubGroupByID(transport); t != nullptr && landedAt != 0)
            homeTask = t->mTask.mCode;
    }
    std::string seen;
    for (int32_t m : modes) seen += std::to_string(m) + " ";
    ASSERT_EQ(saves.size(), saved.size()) << "the land sub-group went " << seen;
    // Each step in order.
    for (size_t i = 1; i < saved.size(); ++i)
        EXPECT_LT(saves[saved[i - 1]].tick, saves[saved[i]].tick) << saved[i] << " after " << saved[i - 1] << ": " << seen;
    EXPECT_TRUE(saves[8000].linked) << "the transport carries the group from its offer on";
    EXPECT_EQ(saves[2006].aboard, mSoldiers.size()) << "all six aboard before the unload point is handed over";
    EXPECT_EQ(saves[2006].transportState, 2);
    EXPECT_FALSE(saves[0].linked) << "ashore, the link is let go";
    // Put down on a border tile of the far island that takes an unload.
    EXPECT_EQ(gAIContinentManager.GetRegionIDAt(unload.x, unload.y), far) << unload.x << "," << unload.y;
    EXPECT_EQ(saves[0].ashore, mSoldiers.size()) << "all six put down on the far island";
    EXPECT_EQ(homeTask, kzvcpTaskHold) << "the empty transport heads home";
    EXPECT_TRUE(attacked) << "ashore, the soldiers attack the enemy: " << seen;
    End();

    // Each saved step loaded: the two records and their link come back and
    // the game goes on tick by tick as the unbroken one.
    for (int32_t mode : saved) {
        SCOPED_TRACE(mode);
        const Step& at = saves[mode];
        gAIContinentManager.Clear();
        AttachFreshSimulation();
        const std::string name = "hop" + std::to_string(mode) + ".zvs";
        ASSERT_EQ(ZVLoadGame(UWideString(name.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(mEnemy, nullptr);
        const Step back = Now(at.tick);
        EXPECT_EQ(back.mode, at.mode);
        EXPECT_EQ(back.linked, at.linked);
        EXPECT_EQ(back.transportMode, at.transportMode);
        EXPECT_EQ(back.transportState, at.transportState);
        EXPECT_EQ(back.aboard, at.aboard);
        const uint32_t n = std::min<uint32_t>(kAfter, uint32_t(sums.size()) - at.tick);
        const std::vector<uint32_t> resumed = RunUntil([] { return false; }, n);
        const std::vector<uint32_t> unbroken(sums.begin() + at.tick, sums.begin() + at.tick + n);
        EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
        End();
    }
    gSaveLoadThreadManager.Stop();
}

// The sample's transport ship refuses a soldier barred from boarding: he
// is the one the land sub-group splits off, the one its ships have no
// place for, and loading is planned for the others.
TEST_F(HeadlessComputerIslandHop, TheShipsCargoFilterPicksTheSoldierItRefusesToSplitOff)
{
    ZVComputerPlayer* cp = Begin();
    ASSERT_NE(cp, nullptr);
    auto* land = new ZVCPASGLand(cp, nullptr);
    auto* sea = new ZVCPASGSeaTransport(cp, nullptr);
    std::vector<ZVComplexUnit*> three;
    for (size_t i = 0; i < 3; ++i) {
        three.push_back(Unit(mSoldiers[i]));
        ASSERT_NE(three.back(), nullptr);
        land->AddUnit(three.back());
    }
    sea->AddUnit(Unit(mShip));
    sea->SetCarriedSubGroup(land);
    ASSERT_EQ(land->mTransport, sea);
    std::vector<ZVComplexUnit*> out;
    EXPECT_FALSE(land->CollectUnitsRejectedByTransport(out)) << "the ship takes spearmen";
    land->CollectUnitsThatDoNotFit(out);
    EXPECT_TRUE(out.empty());
    ZVComplexUnit* barred = three[1];
    barred->mFlags.Set(4);
    EXPECT_TRUE(land->CollectUnitsRejectedByTransport(out));
    EXPECT_EQ(out, std::vector<ZVComplexUnit*>{barred});
    land->CollectUnitsThatDoNotFit(out);
    EXPECT_EQ(out, std::vector<ZVComplexUnit*>{barred});
    EXPECT_FALSE(land->DoRemainingUnitsFit());
    land->SelectUnitsToSplit(out);
    EXPECT_EQ(out, std::vector<ZVComplexUnit*>{barred}) << "the refused soldier leaves the group";
    // Once the members have walked to where the group stands, the other
    // two can board at once.
    RunUntil([&] { return land->PlanLoading(); }, 600);
    EXPECT_TRUE(land->PlanLoading());
    barred->mFlags.Clear(4);
    sea->Disband();
    sea->Dereference();
    land->Disband();
    land->Dereference();
}
