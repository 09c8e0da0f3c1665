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
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kHouse = 26;
constexpr uint32_t kTicks = 600;

class HeadlessSubSectors : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // The sub-sector graph as searches see it: each tile's sub-sector id,
    // each sub-sector's neighbours and corner links in their order, the
    // next id and the free ones; with their path areas' ids or without
    // (a new analysis numbers the path areas afresh, and a repair after
    // the load takes its new path area's id).
    static std::string Graph(bool withAreas = true)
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
            out << r.mID << " in " << r.mSectorID << " kind " << r.mKind << " area " << (withAreas ? r.mPathAreaID : 0)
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

    ASSERT_EQ(ZVSaveGame(UWideString("sectors.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::string graph = Graph();
    const std::string routes = Routes();
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    const std::string laterGraph = Graph(false);
    const std::string laterRoutes = Routes();
    End();

    mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
    mSession->AttachSimulation(mPhysics.get());
    ASSERT_EQ(ZVLoadGame(UWideString("sectors.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(Graph(), graph);
    EXPECT_EQ(Routes(), routes);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(Graph(false), laterGraph);
    EXPECT_EQ(Routes(), laterRoutes);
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
    const std::string before = Graph();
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
    };
    for (const Row& row : rows) {
        ZVAISubSectorState damaged = fits;
        row.damage(damaged);
        EXPECT_FALSE(gAIContinentManager.RestoreSubSectorState(damaged)) << row.what;
        EXPECT_EQ(Graph(), before) << row.what;
    }
    EXPECT_TRUE(gAIContinentManager.RestoreSubSectorState(fits)) << "its own numbering fits";
    EXPECT_EQ(Graph(), before);
    End();
}
