// The unit grid that the searches over the map walk (the automatic target
// search among them), in a headless game on the sample data started as the
// program starts one: the world's start installs the map. The start units
// stand in the grid from the first step, and a game saved and loaded lists
// the same units in each cell, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

class HeadlessUnitGrid : public HeadlessSampleGame {
protected:
    // Two town centres, as StartTwoTowns makes them, but the game adopted
    // with no map installed for the units yet, as the program adopts one.
    void BeginAsTheProgramDoes()
    {
        ClearWorld();
        gWorld.SetRandomSeed(4242);
        ZVGameOptions options = TwoSides(3);
        options.mMapSize = 1;
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVUnitClass* centre = ZVGetUnitClass(kTownCentreClass);
        ASSERT_NE(centre, nullptr);
        ZVGetUnitServices().mMap = nullptr;
        AddPendingTownCentre(*centre, gGameState.GetPlayer(1), 40.0f, 44.0f);
        AddPendingTownCentre(*centre, gGameState.GetPlayer(2), 60.0f, 60.0f);
        AdoptTheGame();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_TRUE(mPlayer != nullptr && mEnemy != nullptr);
    }
    // Every cell of the grid with its units in order, as "row,column: id ...".
    static std::vector<std::string> Cells()
    {
        std::vector<std::string> out;
        const ZVUnitGrid& grid = ZVGetUnitGrid();
        for (int32_t r = 0; r < grid.GetRows(); ++r)
            for (int32_t c = 0; c < grid.GetColumns(); ++c) {
                const ZVUnitList* cell = grid.GetCell(r, c);
                if (cell == nullptr || cell->empty()) continue;
                std::ostringstream line;
                line << r << "," << c << ":" << std::hex;
                for (const ZVComplexUnit* u : *cell) line << " " << (u != nullptr ? u->GetID() : 0u);
                out.push_back(line.str());
            }
        return out;
    }
    static bool InItsCell(const ZVComplexUnit& u)
    {
        int32_t row = 0, column = 0;
        ZVGetUnitGrid().CellOf(u.GetTileX(), u.GetTileY(), row, column);
        const ZVUnitList* cell = ZVGetUnitGrid().GetCell(row, column);
        return cell != nullptr && std::find(cell->begin(), cell->end(), &u) != cell->end();
    }
};

} // namespace

TEST_F(HeadlessUnitGrid, ANewGamesStartUnitsStandInTheGridAsInTheGameLoadedFromIt)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginAsTheProgramDoes();
    ASSERT_FALSE(HasFatalFailure());
    RunUntil([] { return false; }, 2);
    for (ZVPlayer* p : {mPlayer, mEnemy}) {
        const std::vector<ZVComplexUnit*> centres = Units(p, kTownCentreClass);
        ASSERT_EQ(centres.size(), 1u);
        EXPECT_TRUE(InItsCell(*centres.front())) << "player " << p->GetPlayerNumber() << "'s town centre";
    }
    const std::vector<std::string> atSave = Cells();
    ASSERT_EQ(ZVSaveGame(UWideString("grid.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 20);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("grid.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(Cells(), atSave) << "each cell lists the units it listed at the save, in its order";
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, 20);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}
