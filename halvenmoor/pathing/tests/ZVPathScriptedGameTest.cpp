// A scripted game at the level of the path searches: units ordered to move
// walk their waypoints, buildings go up and trees are felled while the map
// analysis repairs its sectors, for 2,000 ticks. Two runs give the same
// paths every tick and the same out-of-synch dump. A game saved halfway
// holds no search state: two fresh path states made from the save (the map
// analysed afresh, queued searches asked for again) stay equal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/tests/UnitTerrain.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using P = U2DPoint<long>;
using pathtest::UnitTerrain;

// Side of the square map; tile coordinates run from 0 to 63 and the script's random picks are
// reduced to that range.
constexpr long kWidth = 64;
// Units start in row 2 at x = 2 + 5 * i, so twelve of them end at x = 57, and an order every 40
// ticks comes round to the same unit after 480.
constexpr std::uint32_t kUnitCount = 12;

// What a saved game keeps of the units and the map that the searches read.
struct SavedUnit {
    std::uint32_t mID;
    P mTile;
    std::vector<GE3DPoint> mWaypoints;  // front first
    // False means no search was pending, and mQueuedDestination then holds nothing to use.
    bool mQueued;
    P mQueuedDestination;
};
struct SavedGame {
    std::vector<char> mCells;
    std::vector<SavedUnit> mUnits;
    // The first tick not yet run. A loaded game takes its order, building and felling schedule and
    // its random picks from it.
    std::uint32_t mNextTick = 0;
};

// Rounds a coordinate of zero or more to the nearest tile: 6.4 gives 6, 6.5 gives 7.
long TileOf(float v) { return static_cast<long>(v + 0.5f); }

// One game with its own terrain, analysis and path manager. The manager is handed the addresses of
// the other two, so a game has to stay where it was built; Tick runs one step and leaves one line
// in the trace.
class ScriptedGame {
public:
    // A new game: land with a lake, a wood and a few rocks.
    ScriptedGame()
    {
        std::vector<std::string> rows(kWidth, std::string(kWidth, '.'));
        mTerrain = UnitTerrain::FromRows(rows);
        // Lake and woods all begin below row 2, where the units are set down, so each unit starts
        // on open ground.
        mTerrain.Put(24, 24, 12, '~');
        mTerrain.Put(44, 6, 10, 'T');
        mTerrain.Put(8, 44, 6, 'T');
        for (std::uint32_t i = 0; i < kUnitCount; ++i) AddUnit(0x01000000u + i, P(2 + 5 * long(i), 2), {});
        Start();
    }
    // A game loaded from a save.
    explicit ScriptedGame(const SavedGame& save) : mTick(save.mNextTick)
    {
        std::vector<std::string> rows(kWidth, std::string(kWidth, '.'));
        mTerrain = UnitTerrain::FromRows(rows);
        // The rows above only give the terrain its size. The saved cells have to be in place
        // before Start, which analyses them.
        mTerrain.mCells = save.mCells;
        // Adding the units in saved order matters, since Tick picks the one to order by its index
        // in mUnits.
        for (const SavedUnit& s : save.mUnits) AddUnit(s.mID, s.mTile, s.mWaypoints);
        Start();
        for (const SavedUnit& s : save.mUnits)
            if (s.mQueued) mManager.AddReissue(s.mID, s.mQueuedDestination);
        // The unit lookup installed by Start searches the units of sCurrent. While a second game
        // is being loaded that would still be the first one, so it is set before the saved
        // requests are turned into searches again.
        sCurrent = this;
        mManager.ReissueSavedRequests();
    }
    ~ScriptedGame()
    {
        // Searches are dropped while the units they were asked for still exist; only then does the
        // game give up its references.
        mManager.Reset();
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
    }

    // One tick: the script's orders and changes, the sector repair, the
    // searches, then every unit's step along its waypoints.
    void Tick()
    {
        // Two loaded games are ticked in turn, and the lookup and the clock are shared by both, so
        // each tick sets them for its own game. The clock follows from the tick alone: tick 1000
        // is 50,000 ms in either game.
        sCurrent = this;
        ZVGetSimulationClock().mNowMs = mTick * 50;
        if (mTick % 40 == 0) Order(mUnits[(mTick / 40) % kUnitCount]);
        if (mTick % 300 == 120) PlaceBuilding();
        if (mTick % 300 == 270) FellTree();
        // At most one sector is repaired a tick, at a fixed place before the searches, so a search
        // may run while other sectors are still waiting, but in the same way in every run.
        if (mAnalysis.HasDirtySectors()) mAnalysis.UpdateNextDirtyPathSector();
        mManager.Update();
        // Walking comes after the manager's update, so a path delivered in this tick is already
        // stepped along in it.
        for (ZVComplexUnit* u : mUnits) Walk(u);
        mTrace.push_back(Fingerprint());
        ++mTick;
    }

    SavedGame Save() const
    {
        SavedGame save;
        save.mCells = mTerrain.mCells;
        save.mNextTick = mTick;
        for (ZVComplexUnit* u : mUnits) {
            SavedUnit s{u->GetID(), P(u->GetTileX(), u->GetTileY()), {}, false, P()};
            for (const ZVWaypoint& w : u->mWaypoints) s.mWaypoints.push_back(w.mPoint);
            // The call returns zero when it finds a queued search for the unit, hence the
            // negation.
            s.mQueued = !mManager.GetQueuedDestination(u, s.mQueuedDestination);
            save.mUnits.push_back(s);
        }
        return save;
    }

    // The path manager's dump, the units' tiles and waypoints and the
    // analysis of every tile.
    std::string Dump() const
    {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        mManager.DumpOutOfSynchInformation(out);
        for (ZVComplexUnit* u : mUnits) {
            std::fprintf(out, "unit %08x at %d,%d:", unsigned(u->GetID()), int(u->GetTileX()), int(u->GetTileY()));
            for (const ZVWaypoint& w : u->mWaypoints)
                std::fprintf(out, " %ld,%ld", TileOf(w.mPoint.GetX()), TileOf(w.mPoint.GetY()));
            std::fputc('\n', out);
        }
        for (long y = 0; y < kWidth; ++y)
            for (long x = 0; x < kWidth; ++x)
                std::fprintf(out, "%u/%u ", unsigned(mAnalysis.GetPathAreaIDAt(x, y)),
                             unsigned(mAnalysis.GetPathSubSectorAt(x, y) != nullptr ? mAnalysis.GetPathSubSectorAt(x, y)->mID : 0));
        // The stream's buffer and size are only reliable once it is flushed or closed, so the
        // close comes before the copy. The buffer belongs to the caller and is freed by hand.
        std::fclose(out);
        std::string dump(text, size);
        std::free(text);
        return dump;
    }

    const std::vector<std::string>& GetTrace() const { return mTrace; }
    std::uint32_t mBuildings = 0;
    std::uint32_t mFelled = 0;
    std::uint32_t mSteps = 0;

private:
    void AddUnit(std::uint32_t id, const P& tile, const std::vector<GE3DPoint>& waypoints)
    {
        ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
        u->ResetFields(1, false);
        u->SetID(id);
        u->MoveOnMap(int32_t(tile.x), int32_t(tile.y), float(tile.x), float(tile.y), 0.0f, false);
        for (const GE3DPoint& w : waypoints) u->AddWaypoint(w, true);
        mUnits.push_back(u);
    }
    void Start()
    {
        mAnalysis.AnalyzeTerrainOnly(mTerrain);
        mAnalysis.Analyze(mTerrain);
        mManager.SetTerrainView(&mTerrain);
        mManager.SetAnalysis(&mAnalysis);
        // The lookup captures nothing and finds the game through the static sCurrent. An unknown
        // id gives null.
        mManager.SetUnitLookup([](std::uint32_t id) -> ZVComplexUnit* {
            for (ZVComplexUnit* u : sCurrent->mUnits)
                if (u->GetID() == id) return u;
            return nullptr;
        });
    }
    // The game's own generator: the script's choices depend on the tick.
    std::uint32_t Pick(std::uint32_t salt) const
    {
        // A pure function of tick and salt, with unsigned wrap-around, so a save needs no
        // generator state. At tick 0 salts 1 and 2 reduce to 33 and 56 modulo 64, which sends unit
        // 0 from (2, 2) to (33, 56).
        std::uint32_t s = mTick * 2654435761u + salt * 40503u + 7u;
        s ^= s >> 13;
        s *= 1274126177u;
        return s ^ (s >> 16);
    }
    void Order(ZVComplexUnit* u)
    {
        // The destination is not tested: it can fall in the lake, on a tree or on a building.
        P to(long(Pick(1) % kWidth), long(Pick(2) % kWidth));
        mManager.RequestPath(u, P(u->GetTileX(), u->GetTileY()), to, false, nullptr, nullptr, nullptr, nullptr, -1,
                             false, false, false);
    }
    void PlaceBuilding()
    {
        // The corner lies in 4 to 59 on both axes, so the 3 x 3 square reaches 61 at most and
        // stays on the map.
        const P at(long(4 + Pick(3) % (kWidth - 8)), long(4 + Pick(4) % (kWidth - 8)));
        std::vector<P> tiles;
        for (long x = at.x; x < at.x + 3; ++x)
            for (long y = at.y; y < at.y + 3; ++y) {
                // All nine tiles are tested before anything is written, so a refused building
                // leaves terrain and analysis untouched. Only the units' present tiles count; a
                // building may land on waypoints still ahead, which Walk deals with.
                if (mTerrain.At(std::uint32_t(x), std::uint32_t(y)) != '.') return;
                for (ZVComplexUnit* u : mUnits)
                    if (u->GetTileX() == x && u->GetTileY() == y) return;
                tiles.emplace_back(x, y);
            }
        mTerrain.Put(at.x, at.y, 3, 'A');
        mAnalysis.MarkPathSectorsDirty(tiles);
        ++mBuildings;
    }
    void FellTree()
    {
        // Scans from the highest row up and from the left, so the first tree felled is (8, 49), in
        // the lower wood. One tree goes per call, and none when no wood is left.
        for (long y = kWidth - 1; y >= 0; --y)
            for (long x = 0; x < kWidth; ++x)
                if (mTerrain.At(std::uint32_t(x), std::uint32_t(y)) == 'T') {
                    mTerrain.mCells[mTerrain.Index(x, y)] = '.';
                    mAnalysis.OnTreeRemoved(P(x, y), 1);
                    ++mFelled;
                    return;
                }
    }
    void Walk(ZVComplexUnit* u)
    {
        GE3DPoint next;
        // A result other than zero means there is no waypoint, and the unit stays where it is.
        if (u->GetFrontWaypoint(next) != 0) return;
        const long x = TileOf(next.GetX()), y = TileOf(next.GetY());
        // The range is tested first because the casts to unsigned would turn a negative tile into
        // a huge one.
        if (x < 0 || y < 0 || x >= kWidth || y >= kWidth || !mTerrain.IsTileOpen(std::uint32_t(x), std::uint32_t(y))) {
            u->ClearWaypoints();  // a building went up on the way
            return;
        }
        u->MoveOnMap(int32_t(x), int32_t(y), float(x), float(y), 0.0f, false);
        u->PopWaypoint();
        ++mSteps;
    }
    std::string Fingerprint() const
    {
        // A unit at (12, 7) with three waypoints ending at (33, 56) reads "12,7:3>33,56;", and the
        // queue length closes the line. Waypoints in between are not written, but show up as
        // positions once the unit walks them.
        std::string f;
        for (ZVComplexUnit* u : mUnits) {
            f += std::to_string(u->GetTileX()) + "," + std::to_string(u->GetTileY()) + ":" +
                 std::to_string(u->mWaypoints.size());
            if (!u->mWaypoints.empty()) {
                const GE3DPoint& end = u->mWaypoints.back().mPoint;
                f += ">" + std::to_string(TileOf(end.GetX())) + "," + std::to_string(TileOf(end.GetY()));
            }
            f += ";";
        }
        f += "q" + std::to_string(mManager.GetQueuedTileSearchCount());
        return f;
    }

    static inline ScriptedGame* sCurrent = nullptr;
    // Declared before the manager, terrain and analysis are destroyed after it, so its pointers to
    // them hold for its whole life.
    UnitTerrain mTerrain;
    ZVAIContinentManager mAnalysis;
    ZVPathManager mManager;
    std::vector<ZVComplexUnit*> mUnits;
    std::vector<std::string> mTrace;
    std::uint32_t mTick = 0;
};

// The simulation clock is global; resetting it on both sides keeps one test's time out of the
// next.
class ScriptedGameTest : public ::testing::Test {
protected:
    void SetUp() override { ZVGetSimulationClock() = ZVSimulationClock(); }
    void TearDown() override { ZVGetSimulationClock() = ZVSimulationClock(); }
};

TEST_F(ScriptedGameTest, TwoRunsGiveTheSamePathsAndDumps)
{
    std::vector<std::string> traces[2];
    std::string dumps[2];
    for (int run = 0; run < 2; ++run) {
        ZVGetSimulationClock() = ZVSimulationClock();
        ScriptedGame game;
        for (int tick = 0; tick < 2000; ++tick) game.Tick();
        traces[run] = game.GetTrace();
        dumps[run] = game.Dump();
        // The script did what it says: walks, buildings, felled trees.
        EXPECT_GT(game.mSteps, 1000u);
        EXPECT_GE(game.mBuildings, 3u);
        // Felling falls on ticks 270, 570 and so on to 1770, six times in 2,000 ticks, so every
        // attempt has to find a tree. Buildings get seven attempts, of which three must find free
        // ground.
        EXPECT_GE(game.mFelled, 6u);
    }
    ASSERT_EQ(traces[0].size(), 2000u);
    // Stops at the first tick that differs, as later differences would mostly follow from it.
    for (std::size_t t = 0; t < traces[0].size(); ++t) ASSERT_EQ(traces[0][t], traces[1][t]) << "tick " << t;
    EXPECT_EQ(dumps[0], dumps[1]);
}

// The loads are compared with each other and not with the game they came from, whose analysis was
// repaired step by step and whose searches were partly done.
TEST_F(ScriptedGameTest, TwoLoadsOfOneSaveStayEqual)
{
    ScriptedGame game;
    // Saved at a tick whose searches are still queued.
    int tick = 0;
    for (; tick < 1000; ++tick) game.Tick();
    bool queued = false;
    SavedGame save;
    // Saves after each tick and leaves the loop at the first save with a pending search, so that
    // one is kept. The 200 ticks allowed cover five new orders.
    for (; tick < 1200 && !queued; ++tick) {
        game.Tick();
        save = game.Save();
        for (const SavedUnit& u : save.mUnits) queued = queued || u.mQueued;
    }
    ASSERT_TRUE(queued) << "a save with a queued search";

    auto a = std::make_unique<ScriptedGame>(save);
    auto b = std::make_unique<ScriptedGame>(save);
    EXPECT_EQ(a->Dump(), b->Dump()) << "equal right after the load";
    for (int t = 0; t < 1000; ++t) {
        a->Tick();
        b->Tick();
        ASSERT_EQ(a->GetTrace().back(), b->GetTrace().back()) << "tick " << t;
    }
    EXPECT_EQ(a->Dump(), b->Dump());
    // Guards against two games that agree only because nothing moves.
    EXPECT_GT(a->mSteps, 100u);
}

// A map of 160 tiles: 50 land units and 5 ships ordered across it. Each
// gets waypoints that walk to its destination, or, where it cannot get
// there, to a tile of its own continent nearer to it; two runs alike.
TEST_F(ScriptedGameTest, FiftyLandUnitsAndFiveShipsCrossAMap)
{
    constexpr long w = 160;
    UnitTerrain t = UnitTerrain::FromRows(std::vector<std::string>(w, std::string(w, '.')));
    t.Put(60, 20, 50, '~');   // a sea the ships sail and the land units go round
    // Has to follow the sea, whose tiles it overwrites.
    t.Put(78, 38, 14, '.');   // an island in it no land unit reaches
    t.Put(20, 110, 20, 'T');  // a wood
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(t);
    analysis.Analyze(t);

    FixtureSources sources;
    ZVUnitClass* shipClass = ZVCreateUnitClass(MakeClassRecord(7, 5, "ship"), sources);
    // Everything is closed to the class before water alone is opened, so the ships cannot leave
    // the sea.
    shipClass->mTerrainPassable.fill(0);
    shipClass->mTerrainPassable[kzvTerrainWater] = 1;

    struct Order {
        P from, to;
        bool ship;
    };
    std::vector<Order> orders;
    for (long i = 0; i < 50; ++i) {
        const P from(2 + (i % 10) * 3, 2 + (i / 10) * 3);
        // Seven of the fifty, i = 3, 10, 17 and on to 45, are sent to the island; the rest go to
        // the far corner, between (114, 130) and (150, 150).
        const P to = i % 7 == 3 ? P(84, 44) : P(150 - (i % 10) * 4, 150 - (i / 10) * 5);
        orders.push_back({from, to, false});
    }
    for (long i = 0; i < 5; ++i) orders.push_back({P(62, 22 + 8 * i), P(107, 67 - 9 * i), true});

    auto run = [&]() {
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVPathManager manager;
        manager.SetTerrainView(&t);
        manager.SetAnalysis(&analysis);
        std::vector<ZVComplexUnit*> units;
        std::uint32_t id = 0x01000000u;
        for (const Order& o : orders) {
            GETransformation at;
            at.SetPosition(float(o.from.x), float(o.from.y), 0.0f);
            ZVComplexUnit* u = o.ship ? ZVComplexUnit::Create(shipClass, at, nullptr, 1) : ZVComplexUnit::CreateBlank();
            if (!o.ship) u->ResetFields(1, false);
            u->SetID(id++);
            u->MoveOnMap(int32_t(o.from.x), int32_t(o.from.y), float(o.from.x), float(o.from.y), 0.0f, false);
            units.push_back(u);
            manager.RequestPath(u, o.from, o.to);
        }
        // The units never walk here, so their waypoints remain the whole path from the start. The
        // tick limit ends the loop if a search never finishes, and the check after it then fails.
        for (int tick = 0; tick < 20000 && manager.GetQueuedTileSearchCount() != 0; ++tick) {
            ZVGetSimulationClock().mNowMs += 50;
            manager.Update();
        }
        EXPECT_EQ(manager.GetQueuedTileSearchCount(), 0u);
        std::vector<std::vector<P>> paths;
        for (std::size_t i = 0; i < units.size(); ++i) {
            ZVComplexUnit* u = units[i];
            const Order& o = orders[i];
            std::vector<P> tiles;
            for (const ZVWaypoint& wp : u->mWaypoints) tiles.emplace_back(TileOf(wp.mPoint.GetX()), TileOf(wp.mPoint.GetY()));
            EXPECT_FALSE(tiles.empty()) << i;
            if (tiles.empty()) {
                // Keeps the paths in step with the orders' indices and avoids taking the last tile
                // of an empty path.
                paths.push_back(tiles);
                continue;
            }
            P at = o.from;
            for (const P& q : tiles) {
                // A step of at most one tile on each axis, diagonals included, shows that the path
                // has no gaps, beginning from the unit's own tile.
                EXPECT_LE(std::labs(q.x - at.x), 1) << i;
                EXPECT_LE(std::labs(q.y - at.y), 1) << i;
                const std::uint32_t terrain = t.GetTerrainType(std::uint32_t(q.x), std::uint32_t(q.y));
                // One equality covers both kinds: a ship's tiles must all be water, a land unit's
                // must never be.
                EXPECT_EQ(terrain == kzvTerrainWater, o.ship) << i << " at " << q.x << "," << q.y;
                at = q;
            }
            const bool reachable = analysis.GetRegionIDAt(o.from.x, o.from.y) == analysis.GetRegionIDAt(o.to.x, o.to.y);
            if (reachable) {
                EXPECT_EQ(tiles.back(), o.to) << i;
            } else {
                EXPECT_EQ(analysis.GetRegionIDAt(tiles.back().x, tiles.back().y), analysis.GetRegionIDAt(o.from.x, o.from.y));
                // Distance is the sum of both axes. Unit 3 starts at (11, 2), 73 + 42 = 115 from
                // (84, 44), so its path must end less than 115 away.
                EXPECT_LT(std::labs(tiles.back().x - o.to.x) + std::labs(tiles.back().y - o.to.y),
                          std::labs(o.from.x - o.to.x) + std::labs(o.from.y - o.to.y))
                    << i;
            }
            paths.push_back(tiles);
        }
        manager.Reset();
        for (ZVComplexUnit* u : units) u->ReleaseReference();
        return paths;
    };
    const std::vector<std::vector<P>> first = run();
    const std::vector<std::vector<P>> second = run();
    EXPECT_EQ(first, second);
    std::size_t unreachable = 0;
    for (const Order& o : orders)
        unreachable += analysis.GetRegionIDAt(o.from.x, o.from.y) != analysis.GetRegionIDAt(o.to.x, o.to.y) ? 1 : 0;
    EXPECT_GE(unreachable, 5u) << "some destinations lie on the island";
    // Released after both runs, whose ships were created from this class.
    shipClass->Dereference();
}

} // namespace
