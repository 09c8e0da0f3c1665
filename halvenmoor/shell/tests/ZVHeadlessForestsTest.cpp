// The map analysis's forests through a saved game. Felled trees take their
// tiles out of a forest one by one: a forest cut in two stays one, its rows
// and cell bounds stay, its counts drop; a tree placed after the analysis
// joins no forest. A new analysis of the trees standing at the load would
// find other forests, and a computer player's guard drawn in one (a random
// tile of it, its serial) would part the loaded game from the unbroken one.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIForest.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

constexpr int32_t kOakClass = 6;
constexpr uint32_t kTicks = 300;

class HeadlessForests : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // Every forest field by field: id, continent, serial, counts, dominant
    // kind, time for creatures, cell bounds, rows, tiles as runs, hull
    // bounds, and five tiles drawn from a generator of its own; each
    // continent's forest ids; the shore value bytes around the forests.
    static std::string Forests()
    {
        std::ostringstream out;
        ZVAIForestState s;
        gAIContinentManager.CollectForestState(s);
        out << "kept " << int(s.mKept) << " table " << s.mTableSize << '\n';
        for (const ZVAIForestRecord& r : s.mForests) {
            const ZVAIForest* f = gAIContinentManager.GetForest(r.mID);
            out << r.mID << " continent " << r.mContinentID << " serial " << (f != nullptr ? f->GetSerial() : 0)
                << " counts " << r.mKindCounts[0] << '/' << r.mKindCounts[1] << '/' << r.mKindCounts[2] << " dominant "
                << r.mDominantKind << " time " << r.mNextAmbientTime << " cells " << r.mCellLeft << ',' << r.mCellBottom
                << ',' << r.mCellRight << ',' << r.mCellTop << " rows " << r.mFirstRow << '+' << r.mRowCount << " runs";
            for (const ZVAIForestRecord::Run& run : r.mRuns) out << ' ' << run.mX << ':' << run.mFirstY << '-' << run.mLastY;
            if (f != nullptr) {
                const U2DRectangle<long>& b = f->GetBounds();
                out << " hull " << b.left << ',' << b.bottom << ',' << b.right << ',' << b.top << " draws";
                URandom generator(7);
                for (int i = 0; i < 5; ++i) {
                    const U2DPoint<long> t = f->GetRandomTile(generator);
                    out << ' ' << t.x << ',' << t.y;
                }
            }
            out << '\n';
        }
        for (uint32_t id = 1; id <= gAIContinentManager.GetContinentIDCount(); ++id)
            if (const ZVAIContinent* c = gAIContinentManager.GetContinent(id); c != nullptr && !c->mForestIDs.empty()) {
                out << "continent " << id << ':';
                for (uint16_t f : c->mForestIDs) out << ' ' << f;
                out << '\n';
            }
        out << "shore";
        for (const auto& [value, length] : s.mShoreRuns) out << ' ' << int(value) << 'x' << length;
        return out.str();
    }
    // Two woods of oaks between the towns, six rows by four and three by
    // three, found by a new analysis.
    static void PlantWoods()
    {
        for (int32_t x = 47; x <= 52; ++x)
            for (int32_t y = 50; y <= 53; ++y) ASSERT_NE(Place(gWorld.GetPlayer(0), kOakClass, x, y), nullptr) << x << ',' << y;
        for (int32_t x = 55; x <= 57; ++x)
            for (int32_t y = 43; y <= 45; ++y) ASSERT_NE(Place(gWorld.GetPlayer(0), kOakClass, x, y), nullptr) << x << ',' << y;
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
        ASSERT_GE(gAIContinentManager.GetForestCount(), 2u);
    }
    // The largest forest.
    static const ZVAIForest* Largest()
    {
        const ZVAIForest* best = nullptr;
        for (size_t id = 1; id <= gAIContinentManager.GetForestCount(); ++id)
            if (const ZVAIForest* f = gAIContinentManager.GetForest(uint32_t(id));
                f != nullptr && (best == nullptr || f->GetTileCount() > best->GetTileCount()))
                best = f;
        return best;
    }
    // The trees of the forest on the tiles of its lowest row and of a row
    // through its middle felled (so the forest keeps its first row empty
    // and is cut in two), and an oak placed on open ground beside the
    // first town (after the analysis: in no forest).
    void FellAndPlant()
    {
        const ZVAIForest* forest = Largest();
        ASSERT_NE(forest, nullptr);
        ASSERT_GE(forest->GetTiles().GetRowCount(), 3u) << "a forest three rows wide";
        const long first = forest->GetTiles().GetFirstX();
        const long middle = first + long(forest->GetTiles().GetRowCount()) / 2;
        const uint32_t tiles = forest->GetTileCount();
        std::vector<ZVUnit*> trees;
        forest->CollectTreeUnits(trees, false);
        size_t felled = 0;
        for (ZVUnit* tree : trees)
            if ((tree->GetTileX() == first || tree->GetTileX() == middle) && tree->GetOwner() != nullptr) {
                tree->GetOwner()->QueueUnitRemoval(*tree, false);
                ++felled;
            }
        ASSERT_GT(felled, 0u);
        RunUntil([] { return false; }, 2);
        ASSERT_EQ(gAIContinentManager.GetForest(forest->mForestID), forest);
        ASSERT_LT(forest->GetTileCount(), tiles) << "the felled trees took their tiles out";
        ASSERT_EQ(forest->GetTiles().GetFirstX(), first) << "the emptied row stays";
        const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        ZVComplexUnit* oak = Place(gWorld.GetPlayer(0), kOakClass, centre->GetTileX() - 9, centre->GetTileY() + 9);
        ASSERT_NE(oak, nullptr);
        ASSERT_EQ(gAIContinentManager.GetForestOfUnit(*oak), nullptr);
        RunUntil([] { return false; }, 2);
    }
    void LoadAgain(const char* name)
    {
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }
};

} // namespace

// Felled and planted trees, saved and loaded: the loaded game's forests are
// the unbroken game's field by field, at once and 300 ticks on, and the
// games step alike.
TEST_F(HeadlessForests, AReloadedGameKeepsTheForestsFelledTreesLeft)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    ASSERT_NO_FATAL_FAILURE(PlantWoods());
    const std::string fresh = Forests();
    ASSERT_NO_FATAL_FAILURE(FellAndPlant());
    ASSERT_EQ(ZVSaveGame(UWideString("forests.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::string saved = Forests();
    ASSERT_NE(saved, fresh) << "play changed the forests";
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
    const std::string later = Forests();
    End();

    ASSERT_NO_FATAL_FAILURE(LoadAgain("forests.zvs"));
    EXPECT_EQ(Forests(), saved);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(Forests(), later);
    End();
}

// A game written in the format before the forests were kept loads: its
// forests are found anew from the trees standing (the felled ones' tiles
// left out, the planted oak's taken in).
TEST_F(HeadlessForests, AnOlderGameFindsItsForestsAnewFromTheTrees)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    ASSERT_NO_FATAL_FAILURE(PlantWoods());
    ASSERT_NO_FATAL_FAILURE(FellAndPlant());
    const std::string played = Forests();
    {
        const ZVOlderSaveFormat older(64);
        ASSERT_EQ(ZVSaveGame(UWideString("older.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    const std::string anew = Forests();
    End();

    ASSERT_NO_FATAL_FAILURE(LoadAgain("older.zvs"));
    const std::string loaded = Forests();
    EXPECT_NE(loaded, played);
    EXPECT_GT(gAIContinentManager.GetForestCount(), 0u);
    // Numbered from the load's own count, the serials aside.
    const auto withoutSerials = [](std::string text) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const size_t s = line.find(" serial ");
            if (s != std::string::npos) line.erase(s, line.find(" counts ") - s);
            out += line + '\n';
        }
        return out;
    };
    EXPECT_EQ(withoutSerials(loaded), withoutSerials(anew));
    End();
}

// A saved forest record that does not fit the map changes nothing: the
// game keeps the forests it has.
TEST_F(HeadlessForests, AForestRecordThatDoesNotFitTheMapChangesNothing)
{
    const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
    BeginTwoTowns(131, at);
    ASSERT_NO_FATAL_FAILURE(PlantWoods());
    ZVAIForestState fits;
    gAIContinentManager.CollectForestState(fits);
    ASSERT_EQ(fits.mKept, 1u);
    ASSERT_GE(fits.mForests.size(), 2u);
    const std::string before = Forests();
    struct Row {
        const char* what;
        void (*damage)(ZVAIForestState&);
    } rows[] = {
        {"another map's side", [](ZVAIForestState& s) { s.mWidth += 1; }},
        {"none kept", [](ZVAIForestState& s) { s.mKept = 0; }},
        {"a table past the most", [](ZVAIForestState& s) { s.mTableSize = 65537; }},
        {"an id of 0", [](ZVAIForestState& s) { s.mForests[0].mID = 0; }},
        {"an id past the table", [](ZVAIForestState& s) { s.mForests[0].mID = uint16_t(s.mTableSize); }},
        {"one id twice", [](ZVAIForestState& s) { s.mForests[1].mID = s.mForests[0].mID; }},
        {"a continent the map lacks", [](ZVAIForestState& s) { s.mForests[0].mContinentID = 0xFFFF; }},
        {"a dominant kind past 3", [](ZVAIForestState& s) { s.mForests[0].mDominantKind = 4; }},
        {"a forest without tiles", [](ZVAIForestState& s) { s.mForests[0].mRuns.clear(); }},
        {"no rows", [](ZVAIForestState& s) { s.mForests[0].mRowCount = 0; }},
        {"rows past the map", [](ZVAIForestState& s) { s.mForests[0].mRowCount = s.mWidth + 1; }},
        {"a run outside its rows", [](ZVAIForestState& s) { s.mForests[0].mRuns[0].mX = s.mForests[0].mFirstRow - 1; }},
        {"a run backwards", [](ZVAIForestState& s) { s.mForests[0].mRuns[0].mFirstY = s.mForests[0].mRuns[0].mLastY + 1; }},
        {"a run off the map", [](ZVAIForestState& s) { s.mForests[0].mRuns[0].mLastY = int32_t(s.mWidth); }},
        {"a tile in two forests", [](ZVAIForestState& s) { s.mForests[1].mRuns.push_back(s.mForests[0].mRuns[0]); }},
        {"shore runs short of the map", [](ZVAIForestState& s) { s.mShoreRuns.back().second -= 1; }},
        {"shore runs past the map", [](ZVAIForestState& s) { s.mShoreRuns.back().second += 1; }},
        {"a shore run of nothing", [](ZVAIForestState& s) { s.mShoreRuns.insert(s.mShoreRuns.begin(), {0, 0}); }},
    };
    for (const Row& row : rows) {
        ZVAIForestState damaged = fits;
        row.damage(damaged);
        EXPECT_FALSE(gAIContinentManager.RestoreForestState(damaged)) << row.what;
        EXPECT_EQ(Forests(), before) << row.what;
    }
    // The sound record is taken, and gives the same forests (new serials
    // aside, which the saved serials give back).
    EXPECT_TRUE(gAIContinentManager.RestoreForestState(fits));
    ZVAIForestState again;
    gAIContinentManager.CollectForestState(again);
    ASSERT_EQ(again.mForests.size(), fits.mForests.size());
    for (size_t i = 0; i < fits.mForests.size(); ++i) {
        EXPECT_EQ(again.mForests[i].mID, fits.mForests[i].mID);
        EXPECT_EQ(again.mForests[i].mRuns.size(), fits.mForests[i].mRuns.size());
        EXPECT_EQ(gAIContinentManager.FindArea(gAIContinentManager.GetForest(fits.mForests[i].mID)->GetSerial()),
                  gAIContinentManager.GetForest(fits.mForests[i].mID));
    }
    End();
}
