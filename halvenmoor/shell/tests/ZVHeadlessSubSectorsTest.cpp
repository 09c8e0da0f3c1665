// The path sub-sectors of a game that has raised and pulled down buildings
// through a saved game. Play repairs the sectors those buildings stood in,
// so their sub-sectors are numbered and linked in play's own order; a
// loaded game keeps that numbering and those links, and its route searches
// over the sub-sector graph give the unbroken game's routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kHouse = 26;
constexpr int32_t kDeer = 10;
constexpr uint32_t kTicks = 600;

class HeadlessSubSectors : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // The sub-sector graph as searches see it: each tile's sub-sector id,
    // each sub-sector's neighbours and corner links in their order, the
    // next id and the free ones, with their path areas' ids.
    static std::string Graph()
    {
        std::ostringstream out;
        ZVAISubSectorState s;
        gAIContinentManager.CollectSubSectorState(s);
        out << "last " << s.mLastID << " free";
        for (uint16_t id : s.mFreeIDs) out << ' ' << id;
        out << " waiting " << s.mDirtySectors.size() << " runs";
        for (const auto& [id, length] : s.mRuns) out << ' ' << id << 'x' << length;
        out << '\n';
        for (const ZVAISubSectorRecord& r : s.mSubSectors) {
            out << r.mID << " in " << r.mSectorID << " kind " << r.mKind << " area " << r.mPathAreaID
                << " tiles "
                << r.mTileCount << " centre "
                << r.mCentreX << ',' << r.mCentreY << " value " << r.mValue << " mark " << int(r.mUpdating) << " n";
            for (uint16_t n : r.mNeighbours) out << ' ' << n;
            out << " links";
            for (const ZVAISubSectorRecord::Link& l : r.mLinks) out << ' ' << l.mKey << ':' << l.mFirst << '/' << l.mSecond;
            out << '\n';
        }
        return out.str();
    }
    // Land routes between the two towns and around the first.
    void ChooseTrips()
    {
        const ZVComplexUnit* a = Units(mPlayer, kTownCentreClass).at(0);
        const ZVComplexUnit* b = Units(mEnemy, kTownCentreClass).at(0);
        const long ax = a->GetTileX(), ay = a->GetTileY(), bx = b->GetTileX(), by = b->GetTileY();
        mTrips = {
            {{ax - 10, ay + 4}, {bx + 6, by - 6}},
            {{ax - 12, ay - 2}, {ax + 9, ay + 3}},
            {{ax + 5, ay - 9}, {ax - 9, ay + 5}},
            {{bx - 7, by + 7}, {ax - 10, ay - 4}},
        };
        // From the ground of the house still waiting for its sector's repair.
        mTrips.push_back({{ax + 7, ay + 6}, {bx + 6, by - 6}});
        mTrips.push_back({{ax + 8, ay + 7}, {ax - 10, ay + 4}});
        // And diagonals across the ground between them, where several ways
        // cost alike and the order of the neighbours decides.
        for (long i = 0; i < 6; ++i) {
            mTrips.push_back({{ax - 14 + 5 * i, ay - 14}, {bx + 14 - 5 * i, by + 14}});
            mTrips.push_back({{ax - 14, ay + 14 - 5 * i}, {ax + 14, ay - 14 + 5 * i}});
        }
    }
    // Those routes searched to their end: the sub-sector centres and the
    // length of each.
    std::string Routes() const
    {
        std::uint8_t land[ZVAutoPathRequest::kKindCount] = {};
        land[kzvPathOpenLand] = land[kzvPathShallow] = land[kzvPathShallowShore] = land[kzvPathShallowNearShore] = 1;
        std::ostringstream out;
        for (const auto& [from, to] : mTrips) {
            ZVAutoPathRequest* r = gPathManager.CreateAutoPathRequest(1, from, to, land, -1, true);
            if (!r->mDone) gPathManager.FinishAutoRequestSearch(r);
            out << from.x << ',' << from.y << " to " << to.x << ',' << to.y << (r->mDone ? " done" : " open")
                << " length " << r->mRouteLength << ':';
            for (const U2DPoint<long>& p : r->mRoute) out << ' ' << p.x << ',' << p.y;
            out << '\n';
            r->Dereference();
        }
        return out.str();
    }

    // The path areas as the gatherers' and the searches' queries meet
    // them: each tile's area id, kind and two groups (as runs), then each
    // area's tile count, cell bounds and sectors, the next id, the free
    // ones and the group counts.
    static std::string Areas()
    {
        std::ostringstream out;
        const long side = gAIContinentManager.GetWidth();
        std::string last;
        uint32_t run = 0;
        for (long x = 0; x < side; ++x)
            for (long y = 0; y < side; ++y) {
                const ZVAIPathArea* a = gAIContinentManager.GetPathAreaAt(x, y);
                const std::string here = a == nullptr ? "-" : std::to_string(a->mPathAreaID) + "/" + std::to_string(a->mPathKind) + "/" +
                                                              std::to_string(a->mGroup1ID) + "/" + std::to_string(a->mGroup2ID);
                if (here == last) {
                    ++run;
                    continue;
                }
                if (run != 0) out << last << 'x' << run << ' ';
                last = here;
                run = 1;
            }
        out << last << 'x' << run << '\n';
        for (std::size_t id = 1; id <= gAIContinentManager.GetPathAreaCount(); ++id) {
            const ZVAIPathArea* a = gAIContinentManager.GetPathArea(uint32_t(id));
            if (a == nullptr) continue;
            const U2DRectangle<long>& c = a->GetCellBounds();
            out << id << " tiles " << a->GetTileCount() << " cells " << c.left << ',' << c.bottom << ',' << c.right << ','
                << c.top << " blocker " << a->mBlockingUnitID << " sectors";
            for (uint16_t s : a->mPathSectorIDs) out << ' ' << s;
            out << '\n';
        }
        ZVAISubSectorState s;
        gAIContinentManager.CollectSubSectorState(s);
        out << "kept " << int(s.mPathAreas.mKept) << " next " << s.mPathAreas.mNextID << " groups "
            << s.mPathAreas.mGroup1Count << '/' << s.mPathAreas.mGroup2Count << " free";
        for (uint16_t id : s.mPathAreas.mFreeIDs) out << ' ' << id;
        return out.str();
    }
    // The registered areas by serial, with their kinds and keys, and the
    // next serial.
    static std::string Serials()
    {
        ZVAISubSectorState s;
        gAIContinentManager.CollectSubSectorState(s);
        std::ostringstream out;
        out << "next " << s.mSerials.mNext;
        for (const ZVAIAreaSerialState::Entry& e : s.mSerials.mEntries)
            out << ' ' << e.mSerial << '=' << e.mKind << ':' << e.mKey;
        return out.str();
    }
    // Every player's herds: each herd's id and area serial, and whether
    // the analysis finds it by that serial.
    static std::string Herds()
    {
        std::ostringstream out;
        for (uint32_t number = 0; number < gWorld.GetPlayerCount(); ++number)
            if (const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(number)))
                for (const auto& herd : player->GetHerds())
                    if (herd != nullptr)
                        out << 'p' << number << " herd " << herd->GetHerdID() << " serial " << herd->GetSerial()
                            << (gAIContinentManager.FindArea(herd->GetSerial()) == herd.get() ? " found" : " lost")
                            << '\n';
        return out.str();
    }
    // Three houses raised beside the first town and one of them pulled
    // down, each sector repaired; then one more house whose sector still
    // waits for its repair.
    void RaiseAndPullDownHouses()
    {
        const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        const int32_t cx = centre->GetTileX(), cy = centre->GetTileY();
        std::vector<ZVComplexUnit*> houses;
        for (const auto& [dx, dy] : {std::pair{-8, 0}, std::pair{-8, 5}, std::pair{6, -8}}) {
            ZVComplexUnit* house = Place(mPlayer, kHouse, cx + dx, cy + dy);
            ASSERT_NE(house, nullptr);
            houses.push_back(house);
            RunUntil([] { return !gAIContinentManager.HasDirtySectors(); }, 4000);
            ASSERT_FALSE(gAIContinentManager.HasDirtySectors());
        }
        mPlayer->QueueUnitRemoval(*houses[1], false);
        RunUntil([] { return false; }, 1);
        RunUntil([] { return !gAIContinentManager.HasDirtySectors(); }, 4000);
        ASSERT_FALSE(gAIContinentManager.HasDirtySectors());
        ASSERT_NE(Place(mPlayer, kHouse, cx + 7, cy + 6), nullptr);
        ASSERT_TRUE(gAIContinentManager.HasDirtySectors()) << "saved while a sector waits for its repair";
    }
    void LoadAgain(const char* name)
    {
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }

    std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>> mTrips;

private:
};

} // namespace

// Houses raised and one pulled down beside the first town: their sectors
// are repaired in play, which frees ids and hands them out again and links
// the new sub-sectors after the old neighbours. A game saved while one more
// sector waits for its repair, loaded again, has the same sub-sector graph,
// gives the same routes, and steps as the unbroken game.
TEST_F(HeadlessSubSectors, AReloadedGameKeepsItsSubSectorsAndSearchesTheUnbrokenGamesRoutes)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    ChooseTrips();
    ASSERT_NO_FATAL_FAILURE(RaiseAndPullDownHouses());

    ASSERT_EQ(ZVSaveGame(UWideString("sectors.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::string graph = Graph();
    const std::string routes = Routes();
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    const std::string laterGraph = Graph();
    const std::string laterRoutes = Routes();
    End();

    ASSERT_NO_FATAL_FAILURE(LoadAgain("sectors.zvs"));
    EXPECT_EQ(Graph(), graph);
    EXPECT_EQ(Routes(), routes);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(Graph(), laterGraph);
    EXPECT_EQ(Routes(), laterRoutes);
    End();
}

// The same play repairs the path areas too: tiles under the houses leave
// their open-land area for areas of their own (new ids, the freed ones
// first), and the pulled-down house's tiles go back. A new analysis of the
// ground would number every area afresh, so the gatherers' choice between
// resources in their own area and across another (and the sub-sectors,
// which name their area by id) would part from the unbroken game; and the
// serials of every registered area after them (the herds' among them).
// Loaded, the game has the unbroken game's areas and serials at once, and
// again after the waiting sector's repair and 600 more ticks.
TEST_F(HeadlessSubSectors, AReloadedGameKeepsThePathAreasPlayNumberedThroughLaterRepairs)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    const std::string fresh = Areas();
    ASSERT_NO_FATAL_FAILURE(RaiseAndPullDownHouses());
    ASSERT_EQ(ZVSaveGame(UWideString("areas.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::string saved = Areas(), savedSerials = Serials();
    ASSERT_NE(saved, fresh) << "play changed the path areas";
    ASSERT_NE(saved.find("kept 1"), std::string::npos) << saved.substr(saved.rfind('\n') + 1);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    ASSERT_FALSE(gAIContinentManager.HasDirtySectors());
    const std::string later = Areas(), laterSerials = Serials();
    End();

    ASSERT_NO_FATAL_FAILURE(LoadAgain("areas.zvs"));
    EXPECT_EQ(Areas(), saved);
    EXPECT_EQ(Serials(), savedSerials);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(Areas(), later);
    EXPECT_EQ(Serials(), laterSerials);
    End();
}

// Herds formed in play take their serials from the same count as the path
// areas play makes, so a new analysis (which numbers its own areas first)
// would give the loaded game's herds other serials, and every herd and area
// made after the load too. Loaded, the deer's herd has its played serial,
// is found by it, and the serials go on as in the unbroken game.
TEST_F(HeadlessSubSectors, AReloadedGameGivesItsHerdsThePlayedSerials)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_NE(Place(gWorld.GetPlayer(0), kDeer, centre->GetTileX() - 16 + i, centre->GetTileY() + 10), nullptr);
    RunUntil([] { return false; }, 20);
    ASSERT_NO_FATAL_FAILURE(RaiseAndPullDownHouses());
    const std::string herds = Herds(), serials = Serials();
    ASSERT_NE(herds.find("found"), std::string::npos) << "the deer form a herd";
    ASSERT_NE(serials.find('=' + std::to_string(kzvAreaHerd) + ':'), std::string::npos) << serials;
    ASSERT_EQ(ZVSaveGame(UWideString("herds.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    const std::string laterHerds = Herds(), laterSerials = Serials();
    End();

    ASSERT_NO_FATAL_FAILURE(LoadAgain("herds.zvs"));
    EXPECT_EQ(Herds(), herds);
    EXPECT_EQ(Serials(), serials);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(Herds(), laterHerds);
    EXPECT_EQ(Serials(), laterSerials);
    End();
}

// Serials from a damaged file lose no area: each registered area stays
// found by its serial, and the count goes on past every serial taken back.
TEST_F(HeadlessSubSectors, DamagedAreaSerialsLoseNoAreaAndTheCountGoesOnPastThem)
{
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    ZVAISubSectorState fits;
    gAIContinentManager.CollectSubSectorState(fits);
    ASSERT_GE(fits.mSerials.mEntries.size(), 4u);
    const size_t areas = fits.mSerials.mEntries.size();
    struct Row {
        const char* what;
        void (*damage)(ZVAIAreaSerialState&);
    } rows[] = {
        {"a next serial below those taken", [](ZVAIAreaSerialState& s) { s.mNext = 1; }},
        {"one serial twice", [](ZVAIAreaSerialState& s) { s.mEntries[1].mSerial = s.mEntries[0].mSerial; }},
        {"a serial of 0", [](ZVAIAreaSerialState& s) { s.mEntries[0].mSerial = 0; }},
        {"a town's serial for a path area",
         [](ZVAIAreaSerialState& s) { s.mEntries[2].mSerial = s.mEntries.back().mSerial; }},
        {"a serial far past the next", [](ZVAIAreaSerialState& s) { s.mEntries[3].mSerial = 0x2FFFFFF0u; }},
        {"an unknown kind", [](ZVAIAreaSerialState& s) { s.mEntries[0].mKind = 77; }},
    };
    for (const Row& row : rows) {
        ZVAIAreaSerialState damaged = fits.mSerials;
        row.damage(damaged);
        gAIContinentManager.RestoreAreaSerials(damaged);
        ZVAISubSectorState now;
        gAIContinentManager.CollectSubSectorState(now);
        uint32_t highest = 0;
        size_t found = 0;
        for (const ZVAIAreaSerialState::Entry& e : now.mSerials.mEntries) {
            const ZVAIArea* area = gAIContinentManager.FindArea(e.mSerial);
            found += area != nullptr && area->GetSerial() == e.mSerial ? 1 : 0;
            if (e.mSerial < 0x30000000u) highest = std::max(highest, e.mSerial);
        }
        // Areas the damaged record does not name go to the range apart,
        // which is not saved; none is lost from the registry.
        EXPECT_EQ(found, now.mSerials.mEntries.size()) << row.what;
        EXPECT_LE(now.mSerials.mEntries.size(), areas) << row.what;
        EXPECT_GE(now.mSerials.mNext, highest) << row.what;
        gAIContinentManager.RestoreAreaSerials(fits.mSerials);
        EXPECT_EQ(Serials(), [&] {
            std::ostringstream out;
            out << "next " << fits.mSerials.mNext;
            for (const ZVAIAreaSerialState::Entry& e : fits.mSerials.mEntries)
                out << ' ' << e.mSerial << '=' << e.mKind << ':' << e.mKey;
            return out.str();
        }()) << row.what << ": the sound record puts them back";
    }
    End();
}

// A saved numbering that does not cover the new analysis's sub-sectors one
// for one (ground that differs, a damaged record) changes nothing: the game
// keeps the analysis's own numbering.
TEST_F(HeadlessSubSectors, ASavedNumberingThatDoesNotFitTheGroundChangesNothing)
{
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    ZVAISubSectorState fits;
    gAIContinentManager.CollectSubSectorState(fits);
    ASSERT_GE(fits.mSubSectors.size(), 3u);
    ASSERT_EQ(fits.mPathAreas.mKept, 1u);
    ASSERT_GE(fits.mPathAreas.mAreas.size(), 2u);
    const std::string before = Graph(), areas = Areas();
    struct Row {
        const char* what;
        void (*damage)(ZVAISubSectorState&);
    } rows[] = {
        {"an id of 0", [](ZVAISubSectorState& s) { s.mSubSectors[1].mID = 0; }},
        {"an id past the last", [](ZVAISubSectorState& s) { s.mSubSectors[1].mID = uint16_t(s.mLastID + 1); }},
        {"a last id past the most",
         [](ZVAISubSectorState& s) { s.mLastID = ZVAIContinentManager::kLastSubSectorID + 1; }},
        {"one id twice", [](ZVAISubSectorState& s) { s.mSubSectors[1].mID = s.mSubSectors[0].mID; }},
        {"a tile count that differs", [](ZVAISubSectorState& s) { s.mSubSectors[2].mTileCount += 1; }},
        {"a sector the map lacks", [](ZVAISubSectorState& s) { s.mSubSectors[2].mSectorID = 0xFFFF; }},
        {"one left out", [](ZVAISubSectorState& s) { s.mSubSectors.pop_back(); }},
        {"an unknown neighbour", [](ZVAISubSectorState& s) { s.mSubSectors[0].mNeighbours.push_back(0); }},
        {"a link to an unknown one", [](ZVAISubSectorState& s) { s.mSubSectors[0].mLinks.push_back({0, 0, 0}); }},
        {"a free id in use", [](ZVAISubSectorState& s) { s.mFreeIDs.push_back(s.mSubSectors[0].mID); }},
        {"an unknown sector waiting", [](ZVAISubSectorState& s) { s.mDirtySectors.push_back({0xFFFF, {}}); }},
        {"a waiting tile off the map", [](ZVAISubSectorState& s) { s.mDirtySectors.push_back({1, {{-1, 4}}}); }},
        {"another map's side", [](ZVAISubSectorState& s) { s.mWidth += 1; }},
        {"runs short of the map", [](ZVAISubSectorState& s) { s.mRuns.back().second -= 1; }},
        {"runs past the map", [](ZVAISubSectorState& s) { s.mRuns.back().second += 1; }},
        {"a run of nothing", [](ZVAISubSectorState& s) { s.mRuns.insert(s.mRuns.begin(), {0, 0}); }},
        {"a run of an id without its record", [](ZVAISubSectorState& s) {
             s.mRuns.front().first = uint16_t(s.mLastID);
             s.mSubSectors.erase(std::remove_if(s.mSubSectors.begin(), s.mSubSectors.end(),
                                                [&](const ZVAISubSectorRecord& r) { return r.mID == s.mLastID; }),
                                 s.mSubSectors.end());
         }},
        {"a run outside its sector", [](ZVAISubSectorState& s) {
             for (auto& run : s.mRuns)
                 if (run.first == 0) run.first = s.mSubSectors[0].mID;
         }},
        // The path areas they name, refused with them.
        {"a path area of id 0", [](ZVAISubSectorState& s) { s.mPathAreas.mAreas[0].mID = 0; }},
        {"a path area past the next id",
         [](ZVAISubSectorState& s) { s.mPathAreas.mAreas[0].mID = uint16_t(s.mPathAreas.mNextID); }},
        {"one path area twice", [](ZVAISubSectorState& s) { s.mPathAreas.mAreas[1].mID = s.mPathAreas.mAreas[0].mID; }},
        {"a path area on a continent the map lacks",
         [](ZVAISubSectorState& s) { s.mPathAreas.mAreas[0].mContinentID = 0xFFFF; }},
        {"a path area in a sector the map lacks",
         [](ZVAISubSectorState& s) { s.mPathAreas.mAreas[0].mSectorIDs.push_back(0xFFFF); }},
        {"a path area's tile count that differs", [](ZVAISubSectorState& s) { s.mPathAreas.mAreas[1].mTileCount += 1; }},
        {"a free path-area id in use",
         [](ZVAISubSectorState& s) { s.mPathAreas.mFreeIDs.push_back(s.mPathAreas.mAreas[0].mID); }},
        {"an unknown path area in a continent's list",
         [](ZVAISubSectorState& s) { s.mPathAreas.mContinentAreas.at(0).second.push_back(0xFFFF); }},
        {"an unknown path area in a sector's list",
         [](ZVAISubSectorState& s) { s.mPathAreas.mSectorAreas.at(0).second.push_back(0xFFFF); }},
        {"path-area runs short of the map", [](ZVAISubSectorState& s) { s.mPathAreas.mRuns.back().second -= 1; }},
        {"a path-area run of an unknown id", [](ZVAISubSectorState& s) { s.mPathAreas.mRuns.front().first = 0xFFFF; }},
    };
    for (const Row& row : rows) {
        ZVAISubSectorState damaged = fits;
        row.damage(damaged);
        EXPECT_FALSE(gAIContinentManager.RestoreSubSectorState(damaged)) << row.what;
        EXPECT_EQ(Graph(), before) << row.what;
        EXPECT_EQ(Areas(), areas) << row.what;
    }
    EXPECT_TRUE(gAIContinentManager.RestoreSubSectorState(fits)) << "its own numbering fits";
    EXPECT_EQ(Graph(), before);
    EXPECT_EQ(Areas(), areas);
    End();
}
