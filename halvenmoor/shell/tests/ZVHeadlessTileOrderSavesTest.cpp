// Units that came onto one tile in another order than their ids, in a
// headless game on the sample data, saved and loaded by a fresh simulation:
// the loaded game lists the tile's units in the same order as the unbroken
// one, and an archer that wins its fight and looks for the next enemy on the
// tile, among villagers alike in everything, takes the same one, tick by
// tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

namespace {

constexpr int32_t kVillagerClass = 2, kArcherClass = 21;

class HeadlessTileOrderSaves : public HeadlessSampleGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // The ids on the tile's list, in list order.
    static std::string TileList(int32_t x, int32_t y)
    {
        std::ostringstream out;
        out << std::hex;
        const RTSTile* tile = gWorld.GetGameMap()->GetTileAt((unsigned long)x, (unsigned long)y);
        for (const RTSTUnitList* n = tile != nullptr ? tile->GetUnitList() : nullptr; n != nullptr; n = n->mNext)
            out << (n->mUnit != nullptr ? n->mUnit->GetID() : 0u) << " ";
        return out.str();
    }
    // The archer's state and the target of its current goal.
    static std::string Archer(uint32_t id)
    {
        ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr) return "gone";
        std::ostringstream out;
        out << "state " << u->GetStateCode() << " target ";
        const ZVUnitGoal* g = u->GetCurrentGoal();
        const ZVComplexUnit* t = g != nullptr ? g->GetWorkTarget() : nullptr;
        out << std::hex << (t != nullptr ? t->GetID() : 0u);
        return out.str();
    }
};

} // namespace

TEST_F(HeadlessTileOrderSaves, ALoadedGameListsATilesUnitsAndPicksAmongThemAsTheUnbrokenOne)
{
    constexpr uint32_t kTicks = 160;
    const std::vector<uint32_t> saveTicks = {1, 6, 30};
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    int32_t x = 0, y = 0;
    Ground(x, y);
    ASSERT_FALSE(HasFatalFailure());
    // Four villagers of the human player on one tile (they stand under
    // fire, where a computer player's would flee), ids rising; the two
    // oldest step off and back on, last of all, so the arrivals follow no id
    // order. The computer opponent's archer shoots them.
    std::vector<ZVComplexUnit*> villagers;
    for (int i = 0; i < 4; ++i) {
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, x, y);
        ASSERT_NE(v, nullptr) << i;
        villagers.push_back(v);
    }
    for (ZVComplexUnit* v : {villagers[0], villagers[1]}) {
        v->GetClass()->RemoveFromTile(*v);
        v->GetClass()->AddToTile(*v);
    }
    ZVComplexUnit* archer = Place(mEnemy, kArcherClass, x, y - 3);
    ASSERT_NE(archer, nullptr);
    const uint32_t archerId = archer->GetID();
    RunUntil([] { return false; }, 1);
    OrderAttack(*archer, *villagers[0]);

    auto tick = [&]() { return TileList(x, y) + "| " + Archer(archerId); };
    std::vector<std::string> unbrokenLines;
    std::vector<uint32_t> unbrokenSums;
    PlaySavingAt("tile-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    ASSERT_FALSE(HasFatalFailure());
    // The archer took more than one villager in turn: its later targets
    // came from the search of the tile.
    std::vector<std::string> targets;
    for (const std::string& line : unbrokenLines) {
        const std::string target = line.substr(line.find(" target ") + 8);
        if (target != "0" && std::find(targets.begin(), targets.end(), target) == targets.end())
            targets.push_back(target);
    }
    EXPECT_GE(targets.size(), 2u) << "the archer went on to another villager: " << unbrokenLines.back();
    End();

    ExpectSavesGoOnAsTheUnbrokenGame("tile-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    gSaveLoadThreadManager.Stop();
}
