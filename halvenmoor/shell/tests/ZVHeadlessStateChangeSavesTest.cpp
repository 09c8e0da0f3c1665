// Unit state changes a player has queued between two steps (applied at the
// end of the next units' step) travel with a game saved at once: the
// loaded game applies them as the unbroken one does and goes on as it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/ZVCombatServices.h"

namespace {

constexpr int32_t kVillager = 2, kSpearman = 20;

class HeadlessStateChangeSaves : public HeadlessSampleGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    static std::string Line(uint32_t id)
    {
        ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr) return "gone";
        std::ostringstream out;
        out << std::hex << id << std::dec << " hp " << u->mHitPoints << " state " << u->GetStateCode() << " goals";
        if (const ZVGoalQueueContainer* q = u->GetGoalQueue(0))
            for (const ZVUnitGoal* g : q->GetGoals()) {
                out << " " << int(g->GetType());
                if (const ZVComplexUnit* t = g->GetWorkTarget()) out << ">" << std::hex << t->GetID() << std::dec;
            }
        return out.str();
    }
};

} // namespace

// Two spearmen are told to go for an enemy villager, and a third to stand,
// through the changes the combat code defers to their owner; the game is
// saved while they wait, loaded by a fresh simulation and compared, tick by
// tick, with the unbroken game for some hundreds of steps.
TEST_F(HeadlessStateChangeSaves, ChangesQueuedJustBeforeASaveAreAppliedByTheLoadedGameAsByTheUnbrokenOne)
{
    constexpr uint32_t kTicks = 300, kSaveAt = 6;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<ZVComplexUnit*> spearmen;
    for (int32_t i = 0; i < 3; ++i) spearmen.push_back(Place(mPlayer, kSpearman, 48 + 2 * i, 50));
    ZVComplexUnit* victim = Place(mEnemy, kVillager, 53, 55);
    for (ZVComplexUnit* u : spearmen) ASSERT_NE(u, nullptr);
    ASSERT_NE(victim, nullptr);
    std::vector<uint32_t> ids;
    for (ZVComplexUnit* u : spearmen) ids.push_back(u->GetID());
    ids.push_back(victim->GetID());

    const ZVCombatServices& combat = ZVGetCombatServices();
    ASSERT_NE(combat.mDeferStateChange, nullptr);
    ASSERT_NE(combat.mMakeAttackGoal, nullptr);
    uint32_t played = 0;
    size_t queued = 0;
    auto tick = [&]() {
        // After the step before the save: the changes wait for the next.
        if (++played == kSaveAt) {
            EXPECT_TRUE(mPlayer->mUnitStateChanges.empty());
            ZVComplexUnit* target = UnitOf(ids[3]);
            for (size_t i = 0; i < 2; ++i) {
                ZVComplexUnit& spearman = *UnitOf(ids[i]);
                combat.mDeferStateChange(mPlayer, spearman, int32_t(kzvStatePrepareToMove),
                                         combat.mMakeAttackGoal(spearman, *target));
            }
            combat.mDeferStateChange(mPlayer, *UnitOf(ids[2]), int32_t(kzvStateIdle), nullptr);
            queued = mPlayer->mUnitStateChanges.size();
        }
        std::string line;
        for (uint32_t id : ids) line += Line(id) + "; ";
        return line;
    };
    std::vector<std::string> unbrokenLines;
    std::vector<uint32_t> unbrokenSums;
    PlaySavingAt("queued-", {kSaveAt}, kTicks, unbrokenLines, unbrokenSums, tick);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(queued, 3u) << "the three changes waited for the step after the save";
    bool attacked = false;
    for (const std::string& line : unbrokenLines) attacked = attacked || line.find(" 2>") != std::string::npos;
    EXPECT_TRUE(attacked) << "the spearmen took the order the changes gave";
    End();

    ExpectSavesGoOnAsTheUnbrokenGame("queued-", {kSaveAt}, kTicks, unbrokenLines, unbrokenSums, tick);
    gSaveLoadThreadManager.Stop();
}
