// Catapults and spearmen on an attack-move past the enemy's tower and town,
// in a headless game on the sample data, saved at several ticks of the walk:
// while they wait to walk their group's waypoints, under way, and when the
// enemy comes into sight. Each save, loaded, goes on as the unbroken game:
// every walker is in the same state with the same goals on every tick, and
// the checksums agree.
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

namespace {

constexpr int32_t kWatchTower = 4;

class HeadlessAttackMoveSaves : public HeadlessSampleGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // A walker at a tick: its state, and each goal of its active queue
    // (type, auto-waypoint mark, target unit), the current one marked.
    static std::string Walker(uint32_t id)
    {
        ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr) return "gone";
        std::ostringstream out;
        out << std::hex << id << std::dec << " hp " << u->mHitPoints << " state " << u->GetStateCode() << " goals";
        if (const ZVGoalQueueContainer* q = u->GetGoalQueue(0))
            for (const ZVUnitGoal* g : q->GetGoals()) {
                out << " " << int(g->GetType()) << (g->IsAutoWaypoint() ? "w" : "");
                if (g == u->GetCurrentGoal()) out << "*";
                if (g == u->GetFirstRealGoal()) out << "^";
                if (const ZVComplexUnit* t = g->GetWorkTarget()) out << ">" << std::hex << t->GetID() << std::dec;
            }
        out << " waypoints " << u->mWaypoints.size();
        return out.str();
    }
};

} // namespace

// The player's column is ordered on an attack-move in a group across the
// enemy's ground; the game is saved at seven ticks of the walk, and each
// save is loaded by a fresh simulation and compared, tick by tick, with
// the unbroken game to its end.
TEST_F(HeadlessAttackMoveSaves, AColumnSavedAtAnyTickOfItsAttackMoveGoesOnAsTheUnbrokenOne)
{
    constexpr uint32_t kTicks = 240;
    const std::vector<uint32_t> saveTicks = {1, 3, 8, 20, 45, 80, 130};
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Place(mEnemy, kWatchTower, 56, 46), nullptr);
    std::vector<uint32_t> ids;
    PlaceSiegeColumn(42, 40, ids);
    ASSERT_FALSE(HasFatalFailure());
    RunUntil([] { return false; }, 1);
    const uint8_t me = uint8_t(mPlayer->GetPlayerNumber());
    Send({new ZVMSelectUnits(ids, me, 0), new ZVMChangeFormation(1), new ZVMPathTo(62.0f, 56.0f, 0, 0, 0, 1)}, mPlayer);

    auto tick = [&]() {
        std::string line;
        for (uint32_t id : ids) line += Walker(id) + "; ";
        return line;
    };
    std::vector<std::string> unbrokenLines;
    std::vector<uint32_t> unbrokenSums;
    PlaySavingAt("walk-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    ASSERT_FALSE(HasFatalFailure());
    bool walked = false, engaged = false;
    for (const std::string& line : unbrokenLines) {
        walked = walked || line.find("state 8001") != std::string::npos;
        engaged = engaged || line.find(" 2*") != std::string::npos;
    }
    EXPECT_TRUE(walked) << "the column walked";
    EXPECT_TRUE(engaged) << "it took on the enemy it met";
    End();

    ExpectSavesGoOnAsTheUnbrokenGame("walk-", saveTicks, kTicks, unbrokenLines, unbrokenSums, tick);
    gSaveLoadThreadManager.Stop();
}
