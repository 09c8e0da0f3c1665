// A game started in the world: the game state's players, map and units are
// installed, the progress and the report go out in order, and the
// simulation's steps run over the started world with the session's wiring,
// the same from equal starting states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUShoreSpots.h"
#include "halvenmoor/orders/ZVUUWalls.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldStart.h"
#include "TestFiles.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/shell/ZVSavedGameConversion.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"

namespace {

// Fixture that adds a live ZVGameSession to the combat fixture and records what a start posts: the
// two start hooks append to mProgress and mReports. World, game state and simulation clock are
// globals, so what one test leaves there would reach the next; SetUp and TearDown therefore both
// reset the clock, and TearDown empties the world and the state.
class GameSession : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        // The clock holds a pointer to the random generator besides its own values. Starting from
        // a fresh one keeps a test's step results independent of the tests that ran earlier.
        ZVGetSimulationClock() = ZVSimulationClock();
        // Seventeen distinct player colours.
        std::vector<ZVTableRecord> colours;
        // The first and third values move in opposite directions while the second stays fixed, so
        // no two rows are equal: i = 0 gives 0, 0.5, 1 and i = 16 gives 0.8, 0.5, 0.2. The check
        // that filled slots wear colours nobody else has depends on these rows being distinct.
        for (int i = 0; i < 17; ++i) {
            ZVTableRecord r(ZVFindTableInfo(10)->mLayout);
            r.SetFloat(108, float(i) / 20.0f);
            r.SetFloat(112, 0.5f);
            r.SetFloat(116, 1.0f - float(i) / 20.0f);
            colours.push_back(r);
        }
        ZVGetTable(10)->Assign(colours);
        // Three civilisations offered in epochs 5 to 9.
        std::vector<ZVTableRecord> civilisations;
        // Assemble asks for epochs 7 to 9, which lies inside the range 5 to 9 written to each row
        // here. A change of either range has to keep the game's epochs within the rows' range.
        for (int32_t c = 0; c <= 3; ++c) {
            ZVTableRecord r(ZVFindTableInfo(39)->mLayout);
            r.SetInt(4, c);
            r.SetInt(212, 5);
            r.SetInt(216, 9);
            // Twenty fields, from offset 220 to 296 in steps of four, are set to -1, so none of
            // them keeps the value a new record starts with.
            for (uint32_t o = 220; o <= 296; o += 4) r.SetInt(o, -1);
            civilisations.push_back(r);
        }
        ZVGetTable(39)->Assign(civilisations);
        // The session is made after the tables are filled and installs its callbacks into the
        // global service tables. Several tests read those callbacks back and check that they are
        // null once the session is gone.
        mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
        ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
        // Both hooks capture this fixture, so they must not outlive it. TearDown sets them to null
        // for that reason, and a new hook added here needs the same treatment there.
        hooks.mPostLoadProgress = [this](float p) { mProgress.push_back(p); };
        hooks.mReportGameState = [this](const UWideString& text) { mReports.emplace_back(text); };
    }
    void TearDown() override
    {
        // The world is emptied while the session and its wiring still exist; the session goes
        // next.
        ClearWorld();
        // The session was given mSequence, which is declared after mSession and would be destroyed
        // before it by the normal member order. Resetting here ends the session while the sequence
        // is still alive.
        mSession.reset();
        ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
        hooks.mPostLoadProgress = nullptr;
        hooks.mReportGameState = nullptr;
        gGameState.Clear();
        // This drops the pointers without releasing the units, and it runs before the base
        // TearDown, which then finds an empty list. A test that creates units with Make must
        // therefore remove and release them itself, as the guided weapon test does at its end.
        mUnits.clear();
        // A test may have pointed the clock's mRandom at a generator on its own stack. The fresh
        // clock drops any such pointer before the next test runs.
        ZVGetSimulationClock() = ZVSimulationClock();
        CombatFixture::TearDown();
    }
    static void ClearWorld()
    {
        // Clear runs under the world's write lock. Calling this on an already empty world is
        // normal: GameSessionRun's End clears it, and the fixture's TearDown clears it again.
        gWorld.GetLock()->WriteLock();
        gWorld.Clear();
        gWorld.GetLock()->WriteUnlock();
    }

    // A state of nature and `players` - 1 players on a flat map.
    static void Prepare(ZVGameState& state, uint32_t players, uint32_t side = 32)
    {
        // The state takes the map and the players as raw pointers made with new. What a start does
        // not move into the world is left for the state to delete.
        state.SetMap(new ZVMap(side, side, players, 0));
        for (uint32_t i = 0; i < players; ++i) {
            auto* p = new ZVPlayer(UWideString(("P" + std::to_string(i)).c_str()), i);
            // Player 0 is nature and is the only one not marked human. Tests that need a computer
            // player call SetHuman(false) on one after the start.
            p->SetHuman(i != 0);
            ZVPlayerColors colours;
            // Player i takes colour row i - 1, so player 1 wears row 0 and player 2 wears row 1.
            // The test of old saves relies on this pairing. When the table has no such row,
            // GetEntry returns false and the player keeps the colour it was made with.
            if (i > 0 && ZVColorTable::GetEntry(i - 1, colours))
                p->SetColor(GEColor(colours.mColors[0][0], colours.mColors[0][1], colours.mColors[0][2]));
            state.mPlayers.push_back(p);
        }
        // The count is kept apart from the length of mPlayers, and a test may let them differ:
        // seventeen counted players with twenty entries is one of the cases.
        state.mPlayerCount = players;
        state.mRandomMapSeed = 4242;
    }

    std::unique_ptr<ZVGameSession> mSession;
    ZVSelectionSequence mSequence;
    std::vector<float> mProgress;
    std::vector<std::string> mReports;
};

TEST_F(GameSession, PlayersProgressAndReportOfANewGame)
{
    // With filling off the game keeps the three prepared players; with filling on it grows to 17,
    // nature included. The loop over filled slots further down starts at 3, so it does nothing in
    // the first case.
    struct Case {
        uint8_t fill;
        uint32_t count;
    } cases[] = {{0, 3}, {1, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fill));
        // The hooks only append, so both records are emptied before each start. Otherwise the
        // second case would compare against the first case's entries as well.
        mProgress.clear();
        mReports.clear();
        ZVGameState state;
        Prepare(state, 3);
        state.mFillEmptySlots = c.fill;
        gWorld.StartGame(state, false);
        state.ReleaseManagers();
        ASSERT_EQ(gWorld.GetPlayerCount(), c.count);
        EXPECT_EQ(gWorld.GetPlayer(1)->GetName(), UWideString("P1"));
        EXPECT_NE(gWorld.GetGameMap(), nullptr);
        EXPECT_NE(gWorld.GetTerrainView(), nullptr);
        EXPECT_NE(gWorld.GetWindSystem(), nullptr);
        EXPECT_NE(gWorld.GetZoneManager(), nullptr);
        EXPECT_EQ(gGameReady.load(), 1);
        EXPECT_EQ(gPlayersInstalled.load(), 1);
        EXPECT_EQ(ZVGetUnitServices().mMap, gWorld.GetGameMap());

        // 0.5, then 16/30 .. 29/30 in order.
        std::vector<float> expected{0.5f};
        // Fourteen values follow the leading 0.5, making fifteen in all, from 16/30 = 0.533 up to
        // 29/30 = 0.967. The vectors are compared exactly, so the expected values must come from
        // the same single-precision division as the posted ones; a rounded decimal would fail.
        for (int i = 16; i <= 29; ++i) expected.push_back(float(i) / 30.0f);
        EXPECT_EQ(mProgress, expected);
        EXPECT_EQ(mReports, std::vector<std::string>{"Game initialized."});

        // The filled slots: computer players with colours nobody else has
        // and 999999 of every resource.
        std::vector<uint32_t> colours;
        // The list starts at player 1, because nature is not compared, so the colour of player i
        // stands at index i - 1. Both lookups in the inner loop use that shift.
        for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i) colours.push_back(gWorld.GetPlayer(i)->GetPackedColor());
        for (uint32_t i = 3; i < c.count; ++i) {
            auto* p = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
            ASSERT_NE(p, nullptr) << i;
            EXPECT_FALSE(p->IsHuman());
            EXPECT_EQ(p->GetName(), UWideString("30241"));
            for (int32_t r = 2; r <= 6; ++r) EXPECT_EQ(p->GetResource(r), 999999) << r;
            for (uint32_t j = 1; j < gWorld.GetPlayerCount(); ++j) {
                if (j == i) continue;
                EXPECT_NE(colours[i - 1], colours[j - 1]) << i << " " << j;
            }
        }
        // The world is global, so it is emptied before the next case starts its own game in it.
        ClearWorld();
    }
}

TEST_F(GameSession, MorePlayersThanTheTableOrEmptyEntriesStartWithoutHarm)
{
    ZVGameState state;
    Prepare(state, 17);
    // The vector now has 20 entries, three more than the 17 the world takes. The extra players
    // must be neither installed nor lost, and the check on player 16 shows that the last regular
    // entry was not displaced by them.
    for (int i = 0; i < 3; ++i) state.mPlayers.push_back(new ZVPlayer(UWideString("extra"), 17));
    // The state owns its players, so the entry is deleted before its pointer is overwritten with
    // null. Entry 5 then stands for a slot with no player at all in the middle of the list.
    delete state.mPlayers[5];
    state.mPlayers[5] = nullptr;
    // Filling is on although all 17 places are already counted. It must add nobody, and it must
    // not treat the null entry as a free slot.
    state.mFillEmptySlots = 1;
    gWorld.StartGame(state, false);
    EXPECT_EQ(gWorld.GetPlayerCount(), 17u);
    EXPECT_EQ(gWorld.GetPlayer(16)->GetName(), UWideString("P16"));
    // The empty entry is left empty: a start never fills below the state's
    // own players.
    EXPECT_EQ(gWorld.GetPlayer(5), nullptr);
    // What the world did not take stays the state's to delete.
    state.Clear();
}

TEST_F(GameSession, OldSavesGetTheirColourIndexesFromThePlayers)
{
    // The two values lie on both sides of a version limit. A state saved as 0.152 has its colour
    // indexes worked out from the players' colours, while one saved as 0.153 keeps the indexes it
    // came with.
    for (uint32_t minor : {152u, 153u}) {
        SCOPED_TRACE(minor);
        ZVGameState state;
        Prepare(state, 3);
        // This marks the state as read from a file, which is what brings the saved version into
        // play. The report changes with it, from "Game initialized." to a text that begins with
        // "Game loaded.".
        state.mLoadSucceeded = 1;
        state.mSavedMajor = 0;
        state.mSavedMinor = minor;
        state.mWorldValues.mFloatE = 1.0f;
        state.mWorldValues.mValueF = 3;
        // Nine matches neither of the two expected indexes, 0 and 1, so an entry that was left
        // alone can be told from one that was worked out. Entry 0 of the options belongs to player
        // 1, and entry 1 to player 2.
        for (ZVPlayerOptions& entry : state.mGameOptions.mPlayerOptions) entry.mColor = 9;
        gWorld.StartGame(state, false);
        // Players 1 and 2 wear standard colours 0 and 1.
        EXPECT_EQ(gWorld.mGameOptions.mPlayerOptions[0].mColor, minor == 152 ? 0u : 9u);
        EXPECT_EQ(gWorld.mGameOptions.mPlayerOptions[1].mColor, minor == 152 ? 1u : 9u);
        ASSERT_EQ(mReports.size(), 1u);
        // Searching backwards from position 0 can match only at the beginning, so this tests the
        // prefix. The rest of the report may vary.
        EXPECT_EQ(mReports[0].rfind("Game loaded.", 0), 0u) << mReports[0];
        mReports.clear();
        ClearWorld();
    }
}

// What a start asks of the rules, the scenario and the players beyond
// installing them: resource amounts, start delays, shared class upgrades,
// the scenario's start and the players' own start operations.
class GameStartRules : public GameSession {
protected:
    void TearDown() override
    {
        // A test's delay hook captures that test's local variables by reference. Emptying it first
        // makes sure that nothing in the later steps can call it after those locals are gone.
        ZVGetWorldStartHooks().mStartDelay = nullptr;
        // A failed assertion leaves a test early, so the editor flag is put back here too and not
        // only in the test that sets it.
        gInScenarioEditor = false;
        GameSession::TearDown();
        // The registered classes go last, after the base TearDown has emptied the world of the
        // units that refer to them.
        ZVReleaseUnitClasses();
    }
    // Game variants by position: (scale, spread) each.
    static void SetVariants(const std::vector<std::pair<float, int32_t>>& variants)
    {
        // Assign hands over the whole set of rows, and a variant is found by its position. With
        // {2.0, 0} and {1.5, 5}, variant 0 doubles exactly, and variant 1 multiplies by 1.5 and
        // then moves the result by up to 5 either way.
        std::vector<ZVTableRecord> rows;
        for (size_t i = 0; i < variants.size(); ++i) {
            ZVTableRecord r(ZVFindTableInfo(31)->mLayout);
            r.SetInt(104, int32_t(i));
            r.SetFloat(256, variants[i].first);
            r.SetInt(304, variants[i].second);
            rows.push_back(r);
        }
        ZVGetTable(31)->Assign(rows);
    }
    // A unit of the class for the state's player, with an amount.
    ZVComplexUnit* AddUnit(ZVGameState& state, ZVUnitClass* c, uint32_t player, float x, int32_t amount = 0)
    {
        // Units are made before the world has a game, so the unit services must look at the
        // state's map while a unit is created. After StartGame the same field points at the
        // world's map.
        ZVGetUnitServices().mMap = state.mMap;
        GETransformation t;
        t.SetPosition(kOrigin + x, kOrigin, 0.0f);
        RTSPlayer* owner = state.mPlayers[player];
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, owner, ZVComplexUnit::GetGoalQueueCountFor(c));
        u->mPosition = GE3DPoint(kOrigin + x, kOrigin, 0.0f);
        u->mResourceAmount = amount;
        // The unit waits in its owner's pending list and enters the world with the game's start.
        // It is the world's to release from then on, so the returned pointer is good only until
        // ClearWorld.
        owner->AppendPendingUnit(*u);
        return u;
    }
    static int32_t AmountOf(const ZVComplexUnit* u) { return u->mResourceAmount; }
};

TEST_F(GameStartRules, ARandomMapScalesNaturesMinesByTheSetupRules)
{
    SetVariants({{2.0f, 0}, {1.5f, 5}});
    ZVUnitClass* mine = MakeClass(60, 1);
    mine->mResourceType = 5;
    ZVUnitClass* quarry = MakeClass(61, 1);
    quarry->mResourceType = 4;
    ZVUnitClass* bush = MakeClass(62, 1);
    bush->mResourceType = 2;

    // The first two cases use kind 0 and differ in the variant. The third repeats variant 0 under
    // kind 3, where the same doubling must not be applied.
    struct Case {
        int32_t variant;
        int32_t kind;
        bool scaled;
    } cases[] = {{0, 0, true}, {1, 0, true}, {0, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.kind));
        std::vector<std::vector<int32_t>> runs;
        std::vector<uint32_t> after;
        // Both runs start from generators with the same seed, which shows that the amounts follow
        // from the seed alone.
        for (int run = 0; run < 2; ++run) {
            URandom generator(777);
            // The clock gets the address of a local generator, so the pointer is set back to null
            // before the end of this loop body. The generator is made anew for each run to start
            // from the same seed.
            ZVGetSimulationClock().mRandom = &generator;
            gWorld.mSetupOptions.mGameVariant = c.variant;
            ZVGameState state;
            Prepare(state, 3);
            state.mGameOptions.mGameKind = c.kind;
            // The expected values further down go by this order: nature's mine, nature's quarry,
            // nature's bush, and last a mine that belongs to player 1.
            std::vector<ZVComplexUnit*> units{AddUnit(state, mine, 0, 0.0f, 801), AddUnit(state, quarry, 0, 2.0f, 100),
                                              AddUnit(state, bush, 0, 4.0f, 150), AddUnit(state, mine, 1, 6.0f, 801)};
            gWorld.StartGame(state, false);
            std::vector<int32_t> amounts;
            // The amounts are copied out now because ClearWorld releases the units these pointers
            // refer to.
            for (const ZVComplexUnit* u : units) amounts.push_back(AmountOf(u));
            runs.push_back(amounts);
            // One further draw shows how far the start moved the generator. Two starts that gave
            // equal amounts but used a different number of draws would still put later steps out
            // of line. The draw is scaled to a whole number for an exact comparison.
            after.push_back(uint32_t(generator.Generate() * 1.0e6));
            ClearWorld();
            ZVGetSimulationClock().mRandom = nullptr;
        }
        // Equal generators, equal amounts and equal draws.
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_EQ(after[0], after[1]);
        const std::vector<int32_t>& a = runs[0];
        // Food and the players' own mines are never touched.
        EXPECT_EQ(a[2], 150);
        EXPECT_EQ(a[3], 801);
        if (!c.scaled) {
            EXPECT_EQ(a[0], 801);
            EXPECT_EQ(a[1], 100);
        } else if (c.variant == 0) {
            // Variant 0 has a spread of 0, so the results are exact: 801 x 2 = 1602 and 100 x 2 =
            // 200.
            EXPECT_EQ(a[0], 1602);
            EXPECT_EQ(a[1], 200);
        } else {
            // 801 x 1.5 = 1201.5 rounds to 1202; 100 x 1.5 = 150; then -5 .. 5.
            EXPECT_GE(a[0], 1197);
            EXPECT_LE(a[0], 1207);
            EXPECT_GE(a[1], 145);
            EXPECT_LE(a[1], 155);
        }
    }
}

TEST_F(GameStartRules, ANewGamesBuildingsTakeRandomStartDelays)
{
    ZVUnitClass* house = MakeClass(70, 2);
    ZVUnitClass* gate = MakeClass(71, 25);
    ZVUnitClass* soldier = MakeClass(72, 5);
    std::vector<std::vector<int32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        std::vector<std::pair<ZVComplexUnit*, int32_t>> delays;
        // The list is local to one run and is captured by reference, so the hook is set again for
        // each run. Units are recorded by address, which lets the checks below tell the two houses
        // apart although they share a class.
        ZVGetWorldStartHooks().mStartDelay = [&](ZVComplexUnit& u, int32_t d) { delays.emplace_back(&u, d); };
        URandom generator(99);
        ZVGetSimulationClock().mRandom = &generator;
        ZVGameState state;
        Prepare(state, 3);
        ZVComplexUnit* a = AddUnit(state, house, 1, 0.0f);
        AddUnit(state, gate, 1, 3.0f);
        AddUnit(state, soldier, 1, 5.0f);
        ZVComplexUnit* b = AddUnit(state, house, 2, 7.0f);
        gWorld.StartGame(state, false);
        ZVGetSimulationClock().mRandom = nullptr;
        // The two houses only, in player order; the gate (a wall) and the
        // soldier take none.
        ASSERT_EQ(delays.size(), 2u);
        // The houses belong to players 1 and 2, and the delays must arrive in that order. The
        // values are drawn from the shared generator, so another order would give each house the
        // other's delay.
        EXPECT_EQ(delays[0].first, a);
        EXPECT_EQ(delays[1].first, b);
        std::vector<int32_t> values;
        for (const auto& [unit, d] : delays) {
            // Zero is allowed as well as -1000, since the delay is a random value within that
            // range. What must hold exactly is that both runs give the same values.
            EXPECT_LE(d, 0);
            EXPECT_GE(d, -1000);
            values.push_back(d);
        }
        runs.push_back(values);
        ClearWorld();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// Before a load replaces the game, every player slot of the running game
// gives one entry: its units' classes' graphic effects and buttons and what
// the media layer adds for it; letting go empties the list and the mark.
TEST_F(GameStartRules, TheRunningGamesMediaAreCollectedPlayerByPlayer)
{
    ZVUnitClass* house = MakeClass(70, 2);
    ZVUnitClass* soldier = MakeClass(72, 5);
    house->mButton = 12;
    house->mGraphicEffect = 40;
    soldier->mButton = 13;
    ZVGameState state;
    Prepare(state, 3);
    AddUnit(state, house, 1, 0.0f);
    // The soldier class is used by two players, so button 13 has to appear in both players'
    // entries, while the house's button 12 and effect 40 belong to player 1 alone.
    AddUnit(state, soldier, 1, 3.0f);
    AddUnit(state, soldier, 2, 5.0f);
    gWorld.StartGame(state, false);
    state.ReleaseManagers();
    // The media layer's part is stood in for by a value that names the slot: slot 0 adds 900, slot
    // 1 adds 901, and so on. A mix-up between slots would show at once. The hook is static and is
    // set back to null right after the collection.
    ZVWorld::sPlayerMediaUsage = [](const RTSPlayer& player, ZVMediaUsage& usage) {
        usage.mSoundObjects.insert(int32_t(900 + player.GetPlayerIndex()));
    };
    ZVMediaUsageList usage;
    gWorld.CollectMediaUsage(usage);
    ZVWorld::sPlayerMediaUsage = nullptr;
    // The mark stays up after the collection has returned and goes down only with
    // ReleaseMediaUsage, so the two calls belong together.
    EXPECT_TRUE(gWorld.GetIsCollectingMedia());
    ASSERT_EQ(usage.size(), size_t(gWorld.GetPlayerCount()));
    EXPECT_EQ(usage[1].mButtons, (std::set<int32_t>{12, 13}));
    EXPECT_EQ(usage[1].mGraphicEffects, (std::set<int32_t>{40}));
    EXPECT_EQ(usage[2].mButtons, (std::set<int32_t>{13}));
    EXPECT_TRUE(usage[2].mGraphicEffects.empty());
    for (uint32_t i = 0; i < usage.size(); ++i)
        EXPECT_EQ(usage[i].mSoundObjects, (std::set<int32_t>{int32_t(900 + i)})) << i;
    gWorld.ReleaseMediaUsage(usage);
    EXPECT_TRUE(usage.empty());
    EXPECT_FALSE(gWorld.GetIsCollectingMedia());
    ClearWorld();
}

TEST_F(GameStartRules, ANewGamesUnitsStartTheirIdleEffectsAndOwnerMarks)
{
    ZVUnitClass* house = MakeClass(70, 2);
    ZVUnitClass* tree = MakeClass(73, 1);
    ZVUnitClass* soldier = MakeClass(72, 5);
    ZVGameState state;
    Prepare(state, 3);
    ZVComplexUnit* built = AddUnit(state, house, 1, 0.0f);
    ZVComplexUnit* wood = AddUnit(state, tree, 0, 3.0f);
    ZVComplexUnit* man = AddUnit(state, soldier, 2, 5.0f);
    // Creating and adding the units may already have logged events. Clearing here leaves just
    // those that the start itself produces.
    gCombatLog.mEvents.clear();
    gWorld.StartGame(state, false);
    // Picks one unit's events out of the shared log in the order they were logged, so the
    // comparisons below check the order as well as the set.
    auto events = [](const ZVUnit* u) {
        std::vector<uint32_t> out;
        for (const auto& [unit, event] : gCombatLog.mEvents)
            if (unit == u) out.push_back(event);
        return out;
    };
    // Events 6 and 29 are expected on all three units. 122 comes for the house alone, and 123 for
    // the units whose owner is a player and not nature.
    EXPECT_EQ(events(built), (std::vector<uint32_t>{6, 29, 122, 123}));
    EXPECT_EQ(events(man), (std::vector<uint32_t>{6, 29, 123}));
    // Nature's units take no owner mark.
    EXPECT_EQ(events(wood), (std::vector<uint32_t>{6, 29}));
}

TEST_F(GameStartRules, TheWeatherRunsOnlyWhereItIsAllowed)
{
    // The value -1 stands for no hook installed and must come first, because the hook set for 0
    // stays in place until the next one replaces it. Weather is off without a hook and off when
    // the hook says no.
    for (int allowed : {-1, 0, 1}) {
        SCOPED_TRACE(allowed);
        if (allowed >= 0)
            ZVGetWorldStartHooks().mWeatherAllowed = [allowed] { return allowed == 1; };
        ZVGameState state;
        Prepare(state, 3);
        state.mEnvironmentManager = new ZVEnvironmentManager();
        gWorld.StartGame(state, false);
        ASSERT_NE(gWorld.GetEnvironmentManager(), nullptr);
        EXPECT_EQ(gWorld.GetEnvironmentManager()->GetWeatherEnabled(), allowed == 1);
        ClearWorld();
    }
    ZVGetWorldStartHooks().mWeatherAllowed = nullptr;
}

TEST_F(GameStartRules, SharedClassUpgradesHoldMediaWhileTheGameMediaAreLoaded)
{
    for (int32_t id : {310, 42}) ASSERT_TRUE(ZVRegisterUnitClass(MakeClass(id, 5)));
    ZVGameState state;
    Prepare(state, 3);
    // The upgrades are created for all three players, nature included, so the later 0 for nature
    // means that it has an upgrade without a media reference and not that the upgrade is missing.
    for (RTSPlayer* p : state.mPlayers) dynamic_cast<ZVPlayer*>(p)->CreateUnitClassUpgrades();
    state.mFillEmptySlots = 1;
    gWorld.StartGame(state, false);
    ASSERT_EQ(gWorld.mGameMediaLoaded.load(), 1);
    // Returns -1 when the player or its upgrade does not exist, which keeps that case apart from
    // an upgrade that holds no reference, where the answer is 0.
    auto media = [](uint32_t index, int32_t id) {
        auto* p = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(index));
        ZVUnitClassUpgrade* upgrade = p != nullptr ? p->GetUnitClassUpgrade(id) : nullptr;
        return upgrade != nullptr ? upgrade->GetMediaCount() : -1;
    };
    // Nature holds none; the players each one reference (the filled slots
    // have no class values of their own).
    EXPECT_EQ(media(0, 310), 0);
    for (uint32_t i : {1u, 2u})
        for (int32_t id : {310, 42}) EXPECT_EQ(media(i, id), 1) << i << " " << id;
    gWorld.UnloadGameMedia();
    EXPECT_EQ(gWorld.mGameMediaLoaded.load(), 0);
    for (uint32_t i : {1u, 2u}) EXPECT_EQ(media(i, 310), 0) << i;
    // Unloading a second time must do nothing. If it released again, the count would fall below
    // the 0 checked after it.
    gWorld.UnloadGameMedia();
    EXPECT_EQ(media(1, 310), 0);
}

// The scenario's part of a start and the players' three start operations.
struct StartLog {
    // Scenario and players write into the same list, so the order of calls is kept across both
    // kinds of recorder.
    std::vector<std::string> mCalls;
};

// A scenario manager that only notes which start operations are called and in what order. Its
// Start also turns the cinematic mode on, so that the later steps have something to switch off and
// put back.
class RecordingScenario : public ZVScenarioManager {
public:
    explicit RecordingScenario(StartLog& log) : mLog(log) {}
    void Start() override
    {
        mLog.mCalls.push_back("start");
        // A scenario may open with a cinematic; placing objects runs outside it.
        gWorld.mCinematicMode = 1;
    }
    void ResetCameraPath() override { mLog.mCalls.push_back("camera"); }
    void StartOpeningSequence() override { mLog.mCalls.push_back("opening"); }
    // The entry carries the cinematic mode seen at the time of the call. "objects 0" after a Start
    // that set the mode to 1 proves that the mode was switched off around the placing.
    void PlaceObjects() override { mLog.mCalls.push_back("objects " + std::to_string(int(gWorld.mCinematicMode.load()))); }

private:
    // Held by reference, so the log must live longer than the recorder. The test declares its log
    // before the state and empties the world while the log still exists.
    StartLog& mLog;
};

// A player that records its three start operations and does not pass them on to ZVPlayer, so none
// of the normal start work runs for it. An entry is the operation and the player's number, for
// example "prepare 1".
class RecordingPlayer : public ZVPlayer {
public:
    RecordingPlayer(StartLog& log, uint32_t number)
        : ZVPlayer(UWideString(("R" + std::to_string(number)).c_str()), number), mLog(log)
    {
    }
    void PrepareStartOfGame() override { Note("prepare"); }
    void StartOfGame() override { Note("start"); }
    void FinishStartOfGame() override { Note("finish"); }

private:
    void Note(const char* what) { mLog.mCalls.push_back(std::string(what) + " " + std::to_string(GetPlayerNumber())); }
    StartLog& mLog;
};

TEST_F(GameStartRules, TheScenarioAndThePlayersStartInOrder)
{
    struct Case {
        uint8_t fill;
        bool editor;
        bool loaded;
        std::vector<std::string> scenario;
    } cases[] = {
        {0, false, false, {"start", "camera", "opening", "objects 0"}},
        {1, false, false, {"start", "camera"}},
        {0, true, false, {"objects 0"}},
        // A game read from a file (a saved game, or a scenario the editor
        // opens) has had its start: its triggers are not looked at again.
        {0, false, true, {"start", "opening"}},
        {0, true, true, {}},
    };
    // The players' three operations are expected in all five cases. Only the scenario's part
    // depends on filling, the editor and loading.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fill) + (c.editor ? " editor" : "") + (c.loaded ? " loaded" : ""));
        StartLog log;
        ZVGameState state;
        state.SetMap(new ZVMap(32, 32, 3, 0));
        for (uint32_t i = 0; i < 3; ++i) state.mPlayers.push_back(new RecordingPlayer(log, i));
        state.mPlayerCount = 3;
        state.mScenarioManager = new RecordingScenario(log);
        state.mFillEmptySlots = c.fill;
        state.mLoadSucceeded = c.loaded ? 1 : 0;
        gInScenarioEditor = c.editor;
        gWorld.StartGame(state, false);
        gInScenarioEditor = false;
        std::vector<std::string> players, scenario;
        // A player's entry has a space before its number and the scenario's plain entries have
        // none. "objects 0" also has a space, so it is sorted to the scenario by its prefix.
        // "start" is thus the scenario's and "start 0" the player's.
        for (const std::string& call : log.mCalls)
            (call.find(' ') != std::string::npos && call.rfind("objects", 0) != 0 ? players : scenario).push_back(call);
        EXPECT_EQ(scenario, c.scenario);
        // Each player its three, in table order.
        EXPECT_EQ(players, (std::vector<std::string>{"prepare 0", "start 0", "finish 0", "prepare 1", "start 1",
                                                     "finish 1", "prepare 2", "start 2", "finish 2"}));
        // The cinematic a scenario opened with is kept.
        if (!c.editor) {
            // Start is not called in the editor cases, so nothing sets the mode there and nothing
            // is checked.
            EXPECT_EQ(gWorld.mCinematicMode.load(), 1);
        }
        // The world deletes the recording scenario and players here, while the log they refer to
        // is still alive.
        ClearWorld();
    }
}

// From the set-up options to running steps: the game state assembles the
// game, units join its players, the world adopts it through the pre-loading
// seam, the simulation runs orders and steps.
class GameSessionRun : public GameSession {
protected:
    void SetUp() override
    {
        GameSession::SetUp();
        mKind = MakeClass(20, 5, 60, 6.0f);
        // The two rows stand 3 apart in y and spread over 4.5 in x, plus up to 0.3 of jitter each.
        // The farthest pair is then about 5.8 apart, from 4.8 across and 3.3 down, and still
        // within the sight of 6. Moving the armies further apart would leave some units without an
        // enemy to find.
        Stats(mKind).mLineOfSight = 6.0f;
        Stats(mKind).mReloadTime = 1000;
    }
    void TearDown() override
    {
        // End must run before the base TearDown, since it detaches the simulation from a session
        // that the base then destroys.
        End();
        GameSession::TearDown();
    }

    void Begin(uint32_t seed, bool fight)
    {
        // The order is fixed: the game is assembled, the simulation is built on the session's
        // services and attached, and only then does the world adopt the game. The tests that load
        // a saved game attach their new simulation before the load in the same way.
        Assemble(seed);
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        mSession->AttachSimulation(mPhysics.get());
        Adopt(fight);
    }
    // The game state assembles a game of two sides with six units each.
    void Assemble(uint32_t seed)
    {
        ClearWorld();
        // The world's generator is seeded here and the placement generator below takes the same
        // seed. Equal seeds therefore give equal armies and equal draws in the steps.
        gWorld.SetRandomSeed(seed);
        ZVGameOptions options;
        // All slots are first given type 3, which adds no player to the game, and then the first
        // two are changed: type 1 becomes the human Anna and type 0 a computer player. With nature
        // that makes the three players checked below.
        for (ZVPlayerOptions& entry : options.mPlayerOptions) {
            entry.mPlayerType = 3;
            entry.mColor = 16;
        }
        options.mGameKind = 3;
        options.mStartingEpoch = 7;
        options.mEndingEpoch = 9;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = 0;
        UWideString error;
        EXPECT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        EXPECT_EQ(gGameState.GetPlayerCount(), 3u);

        // Two small armies face each other on the map the state made.
        ZVGetUnitServices().mMap = gGameState.mMap;
        // A generator of its own places the units, so the jitter takes no draws from the world's
        // generator. The x draw is made before the y draw; swapping them would move all the units
        // and change the checksums.
        URandom placement(seed);
        for (uint32_t side = 1; side <= 2; ++side) {
            RTSPlayer* owner = gGameState.GetPlayer(side);
            for (int i = 0; i < 6; ++i) {
                GETransformation t;
                const float x = kOrigin + float(i) * 0.9f + float(placement.Generate()) * 0.3f;
                const float y = kOrigin + (side == 1 ? 0.0f : 3.0f) + float(placement.Generate()) * 0.3f;
                t.SetPosition(x, y, 0.0f);
                ZVComplexUnit* u = ZVComplexUnit::Create(mKind, t, owner, ZVComplexUnit::GetGoalQueueCountFor(mKind));
                u->mPosition = GE3DPoint(x, y, 0.0f);
                // The unit's position was written directly, so it is also entered on its tile by
                // hand. A unit without a tile is skipped.
                if (u->GetTile() != nullptr) mKind->AddToTile(*u);
                owner->AppendPendingUnit(*u);
            }
        }
    }
    // The world adopts the assembled game through the pre-loading seam.
    void Adopt(bool fight)
    {
        // This seam is what the pre-loading thread would call to hand over a finished game. Going
        // through it tests the wiring that the session installed, not a direct call to StartGame.
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        EXPECT_EQ(gWorld.GetPlayerCount(), 3u);
        EXPECT_EQ(gWorld.GetPlayer(1)->GetUnitCount(), 6u);
        KeepPlayersInGame();

        // Every unit looks for an enemy once.
        if (fight)
            for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
                if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) full->GetClass()->AcquireTarget(*full, nullptr);
        // The amount is set after the adoption so that the start cannot change it. Steps may later
        // send 100 of it away, which leaves the 200 that several tests check.
        dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1))->SetResource(2, 300);
    }
    // The units that keep a player in the game (the players count them as
    // their units come and go).
    static void KeepPlayersInGame()
    {
        // Six matches the units Assemble gives to each side. Nature, player 0, is left out. It has
        // to be called again after a saved game is loaded, because the players are then new
        // objects.
        for (uint32_t side = 1; side <= 2; ++side)
            if (auto* p = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(side))) p->mUnitsKeepingInGame = 6;
    }
    // The checksum after each of n steps; at step `orderAt` the host sends
    // 100 of resource 2 to tribute.
    std::vector<uint32_t> Steps(uint32_t n, uint32_t orderAt = ~0u) { return StepsOf(*mPhysics, n, orderAt); }
    // Static and given its simulation, so the interface tests can run the same steps on the play
    // session's own simulation. The default for orderAt is the largest 32-bit number, which no
    // step reaches, so no order is sent.
    static std::vector<uint32_t> StepsOf(ZVPhysics& physics, uint32_t n, uint32_t orderAt = ~0u)
    {
        std::vector<uint32_t> sums;
        for (uint32_t step = 0; step < n; ++step) {
            const bool order = step == orderAt;
            // The tick's second argument tells how many messages belong to the step, 1 with the
            // order and 0 without. The tick is queued first and the order follows it; the two have
            // to agree.
            physics.QueueMessageLocked(new NEMPhysicsTick(1, order ? 1 : 0, 10, false, false));
            if (order) {
                auto* change = new ZVMAddRemoveResources(100, 1, 2, 0);
                change->SetOriginatingSlot(254);
                physics.QueueMessageLocked(change);
            }
            // One tick is queued per pass, so the step is run and its checksum taken before the
            // next tick goes in. The returned list then has one entry per step.
            physics.RunReleasedSteps();
            sums.push_back(physics.GenerateChecksum(false, 0xFFFFFFFFu));
        }
        return sums;
    }
    void End()
    {
        // The world is emptied first, then the session lets go of the simulation, and only then is
        // the simulation destroyed, so the session never keeps a pointer to a dead one. A missing
        // session is allowed, because some tests reset it and TearDown calls End once more.
        ClearWorld();
        if (mSession) mSession->AttachSimulation(nullptr);
        mPhysics.reset();
    }
    std::vector<uint32_t> Play(uint32_t seed, uint32_t steps)
    {
        Begin(seed, true);
        std::vector<uint32_t> sums = Steps(steps, 3);
        // The order at step 3 takes 100 from the 300 set in Adopt, which leaves 200. This shows
        // that the order was really carried out and not just queued.
        EXPECT_EQ(dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1))->GetResource(2), 200);
        EXPECT_EQ(mPhysics->GetStepCount(), steps);
        End();
        return sums;
    }

    ZVUnitClass* mKind = nullptr;
    std::unique_ptr<ZVPhysics> mPhysics;
};

TEST_F(GameSessionRun, EqualStartsRunTheSameSteps)
{
    const std::vector<uint32_t> first = Play(12345, 40);
    mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
    const std::vector<uint32_t> second = Play(12345, 40);
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(first, second);
    // The steps change the state.
    EXPECT_NE(first.front(), first.back());
    // Another seed must lead to other checksums. Without this a checksum that ignored the state
    // would pass the comparison of the equal runs.
    mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
    EXPECT_NE(Play(777, 40), first);
}

// Play N steps, save, load into the emptied world through the save/load
// seam, play on: the checksums are the unbroken run's.
TEST_F(GameSessionRun, ASavedGameGoesOnAsTheUnbrokenRun)
{
    ScratchFolder folder;
    // Makes the scratch folder the root for the game's files, so the save lands there. The empty
    // call at the end of the test takes the setting back before the folder goes.
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ASSERT_TRUE(ZVRegisterUnitClass(mKind));

    Begin(12345, false);
    // The tribute is sent at step 3, well before the save, so the 200 found after loading must
    // have come out of the file.
    Steps(20, 3);
    ASSERT_EQ(ZVSaveGame(UWideString("tick20.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // The running game plays on after saving, which yields the reference checksums. It also means
    // that saving itself must not disturb the game.
    const std::vector<uint32_t> unbroken = Steps(20);
    End();

    // End destroyed the simulation, so the loaded game gets a new one. The step and generator
    // positions must therefore come from the save if the next checksums are to match.
    mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
    mSession->AttachSimulation(mPhysics.get());
    // Reports from the first start are dropped, so the single report expected below can only come
    // from the load.
    mReports.clear();
    ASSERT_EQ(ZVLoadGame(UWideString("tick20.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_EQ(gWorld.GetPlayerCount(), 3u);
    EXPECT_EQ(gWorld.GetPlayer(2)->GetUnitCount(), 6u);
    EXPECT_EQ(dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1))->GetResource(2), 200);
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_NE(mReports[0].find("(checksum OK)"), std::string::npos) << mReports[0];
    KeepPlayersInGame();
    EXPECT_EQ(Steps(20), unbroken);

    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseUnitClasses();
    FSInitialize(UWideString());
}

// The same saved game started as the set-up's game (the menus' load): the
// pre-loading thread reads it and the session adopts it; the steps go on as
// the unbroken run's, generator and step counters included.
TEST_F(GameSessionRun, ASavedGameStartedFromTheSetupGoesOnAsTheUnbrokenRun)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ASSERT_TRUE(ZVRegisterUnitClass(mKind));

    Begin(12345, false);
    Steps(20, 3);
    ASSERT_EQ(ZVSaveGame(UWideString("setup20.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = Steps(20);
    End();

    mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
    mSession->AttachSimulation(mPhysics.get());
    // Kind 2 makes the map field of the options name a saved game, which is how the set-up asks
    // for one.
    gWorld.mGameOptions.mGameKind = 2;
    gWorld.mGameOptions.mMapType = UWideString("setup20.zvs");
    {
        ZVDataPreLoading loader(0);
        // PostPreload only hands the work to the loader's thread, and Synchronize waits for it.
        // Asking for the result or reading the world before that would race with the thread. The
        // loader is stopped inside this block, so its thread is gone before the steps continue.
        loader.PostPreload(nullptr, false);
        loader.Synchronize();
        EXPECT_TRUE(loader.GetLastLoadSucceeded()) << static_cast<const char*>(loader.GetLastError());
        loader.Stop();
    }
    ASSERT_EQ(gWorld.GetPlayerCount(), 3u);
    EXPECT_EQ(dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1))->GetResource(2), 200);
    KeepPlayersInGame();
    EXPECT_EQ(Steps(20), unbroken);

    End();
    gGameState.Clear();
    // The options were changed on the global world, so they are put back to their defaults; a
    // later test would otherwise still be set to load this saved game.
    gWorld.mGameOptions.ResetToDefaults();
    gSaveLoadThreadManager.Stop();
    ZVReleaseUnitClasses();
    FSInitialize(UWideString());
}

// A computer player taken over by a human: the same state and units under
// a human player; the old units leave without a trace.
TEST_F(GameSessionRun, ATakenOverComputerPlayerBecomesHumanWithItsUnits)
{
    ASSERT_TRUE(ZVRegisterUnitClass(mKind));
    Begin(12345, false);
    Steps(2);
    auto* computer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(computer, nullptr);
    ASSERT_FALSE(computer->IsHuman());
    // An amount that a new player would hardly have by chance, so finding it on the replacement
    // shows that the state was carried over.
    computer->SetResource(3, 1234);
    // The ids are collected now because the old player and its units are gone after the
    // replacement, and the computer pointer must not be used again.
    std::vector<uint32_t> ids;
    for (RTSUnit* u = computer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) ids.push_back(u->GetID());
    ASSERT_EQ(ids.size(), 6u);

    gWorld.ReplaceWithHumanPlayer(2, kzvSaveVersionMajor, kzvSaveVersionMinor, gWorld.GetGameMap());
    gWorld.ProcessNewUnits();
    auto* human = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(human, nullptr);
    EXPECT_TRUE(human->IsHuman());
    EXPECT_EQ(human->GetResource(3), 1234);
    EXPECT_EQ(gWorld.mReplacingPlayer.load(), 0);
    std::vector<uint32_t> now;
    for (RTSUnit* u = human->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) now.push_back(u->GetID());
    // Only the set of ids has to survive the change of player, not the order in the player's list,
    // so both lists are sorted before they are compared.
    std::sort(ids.begin(), ids.end());
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, ids);
    // The world holds the new player's units, each once, and none of the old.
    uint32_t listed = 0;
    for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) {
        // The top eight bits of an id hold the player's number: 0x02000005 shifted right by 24
        // gives 2. Units of nature and of player 1 are passed over, so a leftover of the old
        // player would raise the count above six or fail the owner check.
        if ((u->GetID() >> 24) != 2) continue;
        ++listed;
        EXPECT_EQ(u->GetOwner(), human);
    }
    EXPECT_EQ(listed, 6u);
    KeepPlayersInGame();
    EXPECT_EQ(Steps(3).size(), 3u);
    End();
    ZVReleaseUnitClasses();
}

// While a game runs, the remembered images know its computer players (who
// keep none) from its human ones.
TEST_F(GameSessionRun, RememberedImagesKnowTheComputerPlayers)
{
    ASSERT_TRUE(ZVRegisterUnitClass(mKind));
    Begin(12345, false);
    // Tests the callback the session put into the manager. It must accept a null player and answer
    // false; after the session is reset the field itself has to be null.
    const auto isComputer = gDoppelgangerManager.mServices.mIsComputerPlayer;
    ASSERT_NE(isComputer, nullptr);
    EXPECT_FALSE(isComputer(gWorld.GetPlayer(1)));
    EXPECT_TRUE(isComputer(gWorld.GetPlayer(2)));
    EXPECT_FALSE(isComputer(nullptr));
    End();
    mSession.reset();
    EXPECT_EQ(gDoppelgangerManager.mServices.mIsComputerPlayer, nullptr);
    ZVReleaseUnitClasses();
}

// The conversion run: every saved game is written again as "UPDATED " + its
// name and the source goes; a damaged file stays and is logged as failed; a
// second run converts nothing again.
TEST_F(GameSessionRun, TheConversionRewritesEverySavedGameOnce)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    const std::string saved = folder.Path() + "/data/Saved Games/";
    std::filesystem::create_directories(saved);
    std::filesystem::create_directories(folder.Path() + "/data/Scenarios");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ASSERT_TRUE(ZVRegisterUnitClass(mKind));
    Begin(12345, false);
    Steps(5);
    for (const char* name : {"alpha.zvs", "beta.zvs"})
        ASSERT_EQ(ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true), 0);
    // The variable is set around this one save, so alpha and beta are written without it. It
    // belongs to the whole process and is removed at once for the same reason.
    setenv("ZVOLD", "1", 1);
    ASSERT_EQ(ZVSaveGame(UWideString("old22.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0);
    unsetenv("ZVOLD");
    End();
    // Seven bytes, far too short for a real saved game. The file is there to show that one failure
    // is logged and leaves the source in place without stopping the run.
    folder.Put("data/Saved Games/broken.zvs", {9, 0, 0, 0, 1, 2, 3});
    mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
    mSession->AttachSimulation(mPhysics.get());

    // Reads the log from disk each time it is called. The second reading no longer contains the
    // first run's names, which shows that a run begins the log anew and does not append to it.
    auto logText = [&] {
        std::ifstream in(folder.Path() + "/" + kzvConversionLogName);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ZVConvertSavedGames();
    const std::string first = logText();
    EXPECT_EQ(first.rfind("Saved game conversion started on ", 0), 0u) << first;
    EXPECT_NE(first.find("Beginning conversion of file alpha.zvs... success!\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Beginning conversion of file beta.zvs... success!\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Beginning conversion of file broken.zvs... failed!\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Beginning conversion of file old22.zvs... success!\n"), std::string::npos) << first;
    // "Conversion completed!" has 21 characters and the line break makes 22, so this compares the
    // very end of the log.
    EXPECT_EQ(first.substr(first.size() - 22), "Conversion completed!\n");
    EXPECT_FALSE(std::filesystem::exists(saved + "alpha.zvs"));
    EXPECT_TRUE(std::filesystem::exists(saved + "broken.zvs"));
    for (const char* name : {"UPDATED alpha.zvs", "UPDATED beta.zvs"}) {
        FSFileSpec file(UWideString((saved + name).c_str()));
        UWideString message;
        EXPECT_TRUE(ZVCheckSavedGameFile(file, message)) << name;
        file.Close();
    }
    // The converted game is the game that was saved.
    EXPECT_EQ(gWorld.GetPlayer(1)->GetUnitCount(), 6u);

    // The converted files are now in the folder under their new names. They must be passed over,
    // or each run would put the prefix in front once more; only the damaged file is tried again.
    ZVConvertSavedGames();
    const std::string second = logText();
    EXPECT_EQ(second.find("UPDATED"), std::string::npos) << second;
    EXPECT_EQ(second.find("alpha"), std::string::npos) << second;
    EXPECT_NE(second.find("broken.zvs... failed!"), std::string::npos) << second;

    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseUnitClasses();
    FSInitialize(UWideString());
}



// Saved games of the older formats 2.17 and 2.22, made by this program's
// writer restricted to the fields those versions had, are converted: each is
// written again in the current format, checks valid, and holds the game
// that was saved (its units, where they stood, their hit points and goals).
TEST_F(GameSessionRun, OlderSavedGamesAreConvertedToTheCurrentFormat)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    const std::string saved = folder.Path() + "/data/Saved Games/";
    std::filesystem::create_directories(saved);
    std::filesystem::create_directories(folder.Path() + "/data/Scenarios");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    ASSERT_TRUE(ZVRegisterUnitClass(mKind));
    // Writes one line for each unit: id, x, y, hit points and the length of each goal queue. The
    // stream prints floats with six significant digits, so positions are compared to that
    // precision. The line order follows the world's list, which the conversion must therefore keep
    // too.
    auto digest = [] {
        std::ostringstream out;
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) {
            auto* unit = dynamic_cast<ZVUnit*>(u);
            out << u->GetID() << " " << (unit != nullptr ? unit->GetPosition3D().GetX() : -1.0f) << " "
                << (unit != nullptr ? unit->GetPosition3D().GetY() : -1.0f) << " "
                << (unit != nullptr ? unit->mHitPoints : -1);
            if (auto* full = dynamic_cast<ZVComplexUnit*>(u))
                for (uint32_t q = 0; q < full->GetGoalQueueCount(); ++q)
                    out << " queue " << full->GetGoalQueue(q)->GetSize();
            out << "\n";
        }
        return out.str();
    };
    for (const uint32_t minor : {17u, 22u}) {
        SCOPED_TRACE(minor);
        const std::string name = "older " + std::to_string(minor) + ".zvs";
        // The game is started with fighting, so that targets and goals exist and the older formats
        // have more to carry than units at rest.
        Begin(12345, true);
        // The first side's units are on their way somewhere when saved.
        for (RTSUnit* u = gWorld.GetPlayer(1)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(u))
                full->AppendGoal(new ZVUGLocation(GE3DPoint(30, 12, 0), true, true, false, 0.0f, false, 0, false,
                                                  false, false),
                                 0);
        Steps(8);
        const std::string before = digest();
        // Makes sure that at least one unit has a goal waiting when the game is saved. With empty
        // queues the comparison after the conversion would say nothing about goals.
        EXPECT_NE(before.find("queue 1"), std::string::npos) << before;
        {
            // The writer is held to the older version for as long as this object lives. The inner
            // block ends it before the conversion, which must write in the current format.
            const ZVOlderSaveFormat older(minor);
            ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0);
        }
        End();
        {
            // Stamped with the older version, header and chunks alike.
            FSFileSpec file(UWideString((saved + name).c_str()));
            ZVPSaveGameHeader header;
            ASSERT_EQ(ZVLoadSavedGameHeader(file, header), 0);
            EXPECT_EQ(header.mMinor, minor);
            file.Close();
        }
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        mSession->AttachSimulation(mPhysics.get());
        ZVConvertSavedGames();
        std::ifstream in(folder.Path() + "/" + kzvConversionLogName);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function named log.
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("Beginning conversion of file " + name + "... success!\n"), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(saved + name));
        // The conversion loads the old file into the world before writing it again and leaves the
        // game there, so the digest can be taken straight from the world.
        EXPECT_EQ(digest(), before);
        FSFileSpec file(UWideString((saved + kzvConvertedPrefix + name).c_str()));
        UWideString message;
        EXPECT_TRUE(ZVCheckSavedGameFile(file, message)) << static_cast<const char*>(message);
        file.Close();
        ZVPSaveGameHeader header;
        ASSERT_EQ(ZVLoadSavedGameHeader(file, header), 0);
        EXPECT_EQ(header.mMinor, kzvSaveVersionMinor);
        file.Close();
        End();
    }
    // Without the scope the current format is written again.
    EXPECT_EQ(ZVGetSaveWriterMinor(), kzvSaveVersionMinor);
    gSaveLoadThreadManager.Stop();
    ZVReleaseUnitClasses();
    FSInitialize(UWideString());
}

// A single-player game of real play: the session of play made as the
// program on screen makes it, the game's start through the interface
// thread's 1031 (the loading form opens), the world adopting the game, the
// steps, and the game left through 1042, twice: equal starts give equal
// checksums.
class PlayThroughTheInterface : public GameSessionRun {
protected:
    void SetUp() override
    {
        GameSessionRun::SetUp();
        // ZVStartPlaySession makes a session of its own, and both would write to the same global
        // service tables. The fixture's session is ended first so that only one is wired.
        mSession.reset();
        ZVStartPlaySession(false);
        mManager = new ZVUIManager(nullptr, nullptr, 2, 32, nullptr, 0);
        // The four forms that the checks on the stack expect: 11 is the form shown in the game, 12
        // lies at the bottom, 23 is the loading form and 26 is the form the game is started from.
        for (unsigned long id : {11ul, 12ul, 23ul, 26ul}) mManager->AddForm(new UIForm(1, 1, mManager, id, false));
        mManager->mInGameForm = mManager->GetFormByID(11);
        mUI = std::make_unique<ZVUserInterface>();
        mUI->SetUIManager(mManager);
        ZVInstallGameLifecycle(*mUI);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the interface before the manager it points to,
        // and the play session after both. The base TearDown copes with the fixture's session
        // being absent.
        mUI.reset();
        mManager->PopAll();
        delete mManager;
        ZVStopPlaySession();
        GameSessionRun::TearDown();
    }
    std::vector<unsigned long> StackIds() const
    {
        std::vector<unsigned long> ids;
        for (const UIForm* form : mManager->GetFormStack()) ids.push_back(form->GetFormID());
        return ids;
    }
    std::vector<uint32_t> PlayOnce(uint32_t seed)
    {
        // Each round begins with the same stack, 12 below 26, whatever the round before left
        // there. The ids are listed from the bottom up.
        mManager->PopAll();
        mManager->Push(mManager->GetFormByID(12), false);
        mManager->Push(mManager->GetFormByID(26), false);
        // The start replaces form 26 with the loading form 23 and leaves 12 beneath it. The end of
        // loading then replaces 23 with the in-game form 11.
        mUI->ProcessMessage({kzvuiStartLoadingGame, 0, 0});
        EXPECT_EQ(StackIds(), (std::vector<unsigned long>{12, 23}));
        EXPECT_TRUE(mUI->mGameRunning);
        // Assemble and Adopt are called without Begin, because the play session already has its
        // own simulation and a second one must not be attached.
        Assemble(seed);
        Adopt(true);
        mUI->ProcessMessage({kzvuiLoadingFinished, 0, 0});
        EXPECT_EQ(StackIds(), (std::vector<unsigned long>{12, 11}));
        mUI->ReleaseRenderingHold();
        ZVPhysics* physics = ZVGetPlaySimulation();
        EXPECT_EQ(gPhysicsThread, physics);
        // The economy finds the session's players and units.
        const ZVEconomyServices& economy = ZVGetEconomyServices();
        RTSUnit* first = gWorld.GetFirstUnit();
        EXPECT_TRUE(economy.mGetPlayer != nullptr && economy.mGetPlayer(1) == gWorld.GetPlayer(1));
        EXPECT_TRUE(economy.mGetPlayer != nullptr && economy.mGetPlayer(99) == nullptr);
        // The unit of an id comes with a reference for the caller.
        ZVComplexUnit* found = economy.mGetUnit != nullptr && first != nullptr ? economy.mGetUnit(first->GetID()) : nullptr;
        EXPECT_EQ(static_cast<RTSUnit*>(found), first);
        // The lookup adds a reference for its caller. If it were kept, the unit would stay alive
        // after the world is cleared and the pool test's count of live units could no longer be
        // zero.
        if (found != nullptr) found->ReleaseReference();
        std::vector<uint32_t> sums = StepsOf(*physics, 30, 3);
        EXPECT_EQ(dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1))->GetResource(2), 200);
        // The second value names the form to return to, so 26 is on top again and the game's form
        // is gone. The world must be empty afterwards, which lets the next round start from
        // nothing.
        mUI->ProcessMessage({kzvuiLeaveGame, 26, 0});
        EXPECT_EQ(StackIds(), (std::vector<unsigned long>{12, 26}));
        EXPECT_FALSE(mUI->mGameRunning);
        EXPECT_EQ(gWorld.GetPlayerCount(), 0u);
        return sums;
    }

    ZVUIManager* mManager = nullptr;
    std::unique_ptr<ZVUserInterface> mUI;
};

// The session of play sizes the units' pool for a game: 500 units a block
// from the first block, up to 40 blocks before units come from the heap.
TEST_F(PlayThroughTheInterface, TheSessionOfPlaySizesTheUnitPool)
{
    const UMemoryPool<ZVComplexUnit>& pool = ZVComplexUnit::GetPool();
    // The sizes describe an unused pool, so a unit left over from an earlier test stops this one
    // here. At 500 units a block, 40 blocks hold 20000 units.
    ASSERT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetBlockSize(), 500u);
    EXPECT_EQ(pool.GetMaximumBlocks(), 40u);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

TEST_F(PlayThroughTheInterface, EqualStartsThroughTheInterfaceGiveEqualChecksums)
{
    const std::vector<uint32_t> first = PlayOnce(4321);
    const std::vector<uint32_t> second = PlayOnce(4321);
    ASSERT_EQ(first.size(), 30u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
}

} // namespace

#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"

namespace {

// The session's collision test of guided weapons: on the nose's tile, a
// living enemy whose body holds the nose; never the weapon, its own side or
// the dead.
TEST_F(GameSession, AGuidedWeaponRunsIntoALivingEnemyAtItsNose)
{
    // No game is started here; the units stand on the fixture's own map, and only the callback
    // comes from the session.
    ZVGetUnitServices().mMap = mMap.get();
    const auto hit = ZVGetMissileServices().mFindHitUnit;
    ASSERT_NE(hit, nullptr);
    ZVUnitClass* weapon = MakeClass(30, 12, 1, 0.0f);
    ZVUnitClass* body = MakeClass(31, 5, 50, 0.0f);
    ZVComplexUnit* missile = Make(weapon, 0.0f, 0.0f, 0);
    // This body is close enough to be hit but belongs to the weapon's own side. It stays there
    // during the later checks, so finding the enemy also shows that it is passed over.
    Make(body, 0.1f, 0.1f, 0);
    EXPECT_EQ(hit(*missile), nullptr) << "its own side";
    ZVComplexUnit* far = Make(body, 3.0f, 0.0f, 1);
    EXPECT_EQ(hit(*missile), nullptr) << "another tile";
    ZVComplexUnit* enemy = Make(body, 0.2f, 0.0f, 1);
    EXPECT_EQ(hit(*missile), enemy);
    // The enemy keeps its place and only its hit points change, so the null answer can come from
    // nothing but its being dead.
    enemy->mHitPoints = 0;
    EXPECT_EQ(hit(*missile), nullptr) << "the dead";
    (void)far;
    // The session's tear-down forgets the fixture's units: they go here.
    for (ZVComplexUnit* u : mUnits) {
        u->RemoveFromWorld(0);
        u->ReleaseReference();
    }
    mUnits.clear();
}

} // namespace

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUPlacementBlockers.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/shell/ZVGameSessionOrders.h"
#include "halvenmoor/shell/tests/SentOrders.h"

namespace {

// The orders a step asks for leave only the machine of the player they
// are for, and the orders' tests read the players' stance tables.
TEST_F(GameSession, OrdersGoOutFromTheirPlayersMachineAndReadItsStances)
{
    ZVGameState state;
    Prepare(state, 4);
    gWorld.StartGame(state, false);
    state.ReleaseManagers();
    gWorld.mLocalPlayer = 1;
    auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    auto* computer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(3));
    ASSERT_TRUE(local != nullptr && other != nullptr && computer != nullptr);
    computer->SetHuman(false);

    // The local player is right, but no communications are set yet, so even this player's orders
    // stay here.
    EXPECT_FALSE(ZVGivesOrdersHere(local)) << "nothing to send through";
    SentOrders sent;
    // The services get the address of a local object. It is taken back before the world is cleared
    // and the session reset, so nothing can send through it once the test is over.
    mSession->GetServices().SetCommunications(&sent);
    struct Case {
        const char* what;
        const RTSPlayer* player;
        bool here;
    } cases[] = {
        {"this machine's player", local, true},
        {"another machine's player", other, false},
        {"a computer player", computer, false},
        {"nature", gWorld.GetPlayer(0), false},
        {"no player", nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVGivesOrdersHere(c.player), c.here) << c.what;
    const ZVBuildRepairServices& build = ZVGetBuildRepairServices();
    ASSERT_EQ(build.mControlsPlayer, &ZVGivesOrdersHere);
    ASSERT_NE(build.mSendReplantFarms, nullptr);
    build.mSendReplantFarms(77);
    EXPECT_EQ(sent.mReplants, std::vector<uint32_t>{77});

    const ZVTargetingHooks& targeting = ZVGetTargetingHooks();
    ASSERT_NE(targeting.mStance, nullptr);
    local->SetDiplomaticStance(2, 0);
    EXPECT_EQ(targeting.mStance(local, 2), 0u) << "allied";
    local->SetDiplomaticStance(2, 1);
    EXPECT_EQ(targeting.mStance(local, 2), 1u) << "enemy";
    EXPECT_EQ(targeting.mStance(local, 1), 0u) << "itself";
    // Player 40 does not exist in the stance table. The answer is 1, the same as for an enemy,
    // whereas the player's stance to itself is 0.
    EXPECT_EQ(targeting.mStance(local, 40), 1u) << "a number outside its table";
    ASSERT_NE(targeting.mWeaponToHit, nullptr);
    EXPECT_EQ(targeting.mWeaponToHit(0, 76), 0.0f) << "a column outside the table";
    EXPECT_EQ(targeting.mWeaponToHit(-1, 0), 0.0f) << "no armour row";
    const ZVPlacementBlockHooks& blocking = ZVGetPlacementBlockHooks();
    ASSERT_NE(blocking.mPlayerCount, nullptr);
    EXPECT_EQ(blocking.mPlayerCount(), gWorld.GetPlayerCount());
    EXPECT_EQ(blocking.mPlayerAt(2), other);
    EXPECT_EQ(blocking.mPlayerAt(200), nullptr);

    mSession->GetServices().SetCommunications(nullptr);
    ClearWorld();
    mSession.reset();
    EXPECT_EQ(ZVGetBuildRepairServices().mControlsPlayer, nullptr);
    EXPECT_EQ(ZVGetTargetingHooks().mStance, nullptr);
    EXPECT_EQ(ZVGetPlacementBlockHooks().mPlayerAt, nullptr);
}

// The work orders' tables answer from the started game: who plays, the
// shared-delivery power, the world's release of its units and the players'
// walls; after the game every field is empty again.
TEST_F(GameSession, TheWorkOrdersReadTheStartedGame)
{
    ZVGameState state;
    Prepare(state, 4);
    gWorld.StartGame(state, false);
    state.ReleaseManagers();
    auto* human = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    auto* sharer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    auto* computer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(3));
    ASSERT_TRUE(human != nullptr && sharer != nullptr && computer != nullptr);
    computer->SetHuman(false);
    // Power 97 in its place of the power table, held by one player.
    constexpr int32_t kShared = 97;
    std::vector<ZVTableRecord> powers;
    // Rows are found by position, with id 38 first, so the table must be filled without gaps: id
    // 97 stands at position 97 - 38 = 59, the sixtieth row. The player's ability flag set below
    // uses the same difference.
    for (int32_t id = 38; id <= kShared; ++id) {
        ZVTableRecord r(ZVFindTableInfo(34)->mLayout);
        r.SetInt(4, id);
        if (id == kShared) {
            r.SetFloat(36, 0.25f);
            r.SetFloat(40, 0.5f);
            r.SetFloat(44, 0.75f);
        }
        powers.push_back(r);
    }
    ZVGetTable(34)->Assign(powers);
    sharer->mAbilityFlags.Set(uint32_t(kShared - 38));

    const ZVDropOffHooks& dropOff = ZVGetDropOffHooks();
    struct Case {
        const char* what;
        const RTSPlayer* player;
        bool computer, shares;
    } cases[] = {
        {"a human player", human, false, false},
        {"a human player with the power", sharer, false, true},
        {"a computer player", computer, true, false},
        {"nature", gWorld.GetPlayer(0), false, false},
        {"no player", nullptr, false, false},
    };
    ASSERT_NE(dropOff.mIsComputerPlayer, nullptr);
    ASSERT_NE(dropOff.mDeliveryShares, nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(dropOff.mIsComputerPlayer(c.player), c.computer) << c.what;
        float shares[3] = {9, 9, 9};
        EXPECT_EQ(dropOff.mDeliveryShares(c.player, shares), c.shares) << c.what;
        if (c.shares) {
            EXPECT_EQ(shares[0], 0.25f);
            EXPECT_EQ(shares[1], 0.5f);
            EXPECT_EQ(shares[2], 0.75f);
        }
    }
    // The player still holds the power's flag, but its row is gone. The lookup must answer false
    // then and not read past the end of the table.
    ZVGetTable(34)->Assign(std::vector<ZVTableRecord>());
    float shares[3] = {};
    EXPECT_FALSE(dropOff.mDeliveryShares(sharer, shares)) << "a power the table lacks";

    const ZVWaitingGathererHooks& waiting = ZVGetWaitingGathererHooks();
    ASSERT_NE(waiting.mSuspended, nullptr);
    EXPECT_FALSE(waiting.mSuspended());
    gWorld.mClearing = 1;
    EXPECT_TRUE(waiting.mSuspended()) << "while the world releases its units";
    gWorld.mClearing = 0;

    const ZVWallPlacementServices& walls = ZVGetWallPlacementServices();
    ASSERT_NE(walls.mCanPay, nullptr);
    ASSERT_NE(walls.mCanPlaceOnTile, nullptr);
    ASSERT_NE(walls.mSiteCreated, nullptr);
    ZVUnitClass* wall = MakeClass(400, 1);
    human->SetResource(2, 500);
    EXPECT_FALSE(walls.mCanPay(human, *wall)) << "no node of the class in the player's tree";
    // A refused payment takes nothing, so the full 500 must still be there.
    EXPECT_EQ(human->GetResource(2), 500);
    EXPECT_FALSE(walls.mCanPay(nullptr, *wall));
    EXPECT_FALSE(walls.mCanPlaceOnTile(human, *wall, -1, 3, 0)) << "off the map";
    EXPECT_FALSE(walls.mCanPlaceOnTile(human, *wall, 3, 400, 0)) << "off the map";
    EXPECT_EQ(ZVGetShoreServices().mPathAreaGroup, nullptr) << "the map analysis answers";

    ClearWorld();
    mSession.reset();
    EXPECT_EQ(ZVGetDropOffHooks().mIsComputerPlayer, nullptr);
    EXPECT_EQ(ZVGetDropOffHooks().mDeliveryShares, nullptr);
    EXPECT_EQ(ZVGetWaitingGathererHooks().mSuspended, nullptr);
    EXPECT_EQ(ZVGetWallPlacementServices().mCanPay, nullptr);
    EXPECT_EQ(ZVGetWallPlacementServices().mCanPlaceOnTile, nullptr);
    EXPECT_EQ(ZVGetWallPlacementServices().mSiteCreated, nullptr);
}

// The placement rule reads the activity code a unit's orders set: 0 for a
// unit idle or on its way (an attack order sets none), the code itself for
// a gatherer at work or waiting, and busy for a unit that cannot move.
TEST_F(GameSession, APlacementAsksTheActivityCodeOfAUnitThatCanMove)
{
    ZVGetUnitServices().mMap = mMap.get();
    // The fixture's players keep their classes' values in the fixture.
    ZVGetUnitServices().mGetUpgrade = [](RTSPlayer*, int32_t id) -> ZVUnitClassUpgrade* {
        auto it = gCombatUpgrades.find(id);
        return it != gCombatUpgrades.end() ? it->second : nullptr;
    };
    const auto activity = ZVGetPlacementBlockHooks().mActivity;
    ASSERT_NE(activity, nullptr);
    ZVUnitClass* walker = MakeClass(40, 5);
    // The speed is set both on the class and in its values, while the post gets a speed of 0 in
    // its values. That difference alone decides whether a unit's own code is read or 1 is returned
    // for it.
    walker->mMaxVelocity = 2.0f;
    Stats(walker).mMaxVelocity = 2.0f;
    ZVUnitClass* post = MakeClass(41, 5);
    Stats(post).mMaxVelocity = 0.0f;
    ZVComplexUnit* idle = Make(walker, 0.0f, 0.0f, 0);
    ZVComplexUnit* moving = Make(walker, 2.0f, 0.0f, 0);
    ZVComplexUnit* fighting = Make(walker, 4.0f, 0.0f, 0);
    ZVComplexUnit* working = Make(walker, 6.0f, 0.0f, 0);
    ZVComplexUnit* waiting = Make(walker, 8.0f, 0.0f, 0);
    ZVComplexUnit* standing = Make(post, 10.0f, 0.0f, 0);
    // The goals are put in by hand and no step is run, so nothing sets an activity code. That is
    // why a unit on its way and an attacking one both answer 0, like the idle one.
    moving->mCurrentGoal = CreateUnitGoal(kzvGoalLocation);
    fighting->mCurrentGoal = CreateUnitGoal(kzvGoalAttackUnit);
    ASSERT_TRUE(moving->mCurrentGoal != nullptr && fighting->mCurrentGoal != nullptr);
    working->mActivityCode = 6;
    waiting->mActivityCode = 4;
    EXPECT_EQ(activity(*idle), 0u);
    EXPECT_EQ(activity(*moving), 0u);
    EXPECT_EQ(activity(*fighting), 0u);
    EXPECT_EQ(activity(*working), 6u);
    EXPECT_EQ(activity(*waiting), 4u);
    EXPECT_EQ(activity(*standing), 1u) << "it cannot move";
    // The test created these goals, so it deletes them and clears the pointers before the units
    // are removed; the units' release then finds no goal left to deal with.
    for (ZVComplexUnit* u : {moving, fighting}) {
        delete u->mCurrentGoal;
        u->mCurrentGoal = nullptr;
    }
    for (ZVComplexUnit* u : mUnits) {
        u->RemoveFromWorld(0);
        u->ReleaseReference();
    }
    mUnits.clear();
}

} // namespace
