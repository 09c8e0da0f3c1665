// Two machines of one game, each with its own local player, run the same
// scenario: every effect changes both alike (equal checksums of the
// scenario's state and the same player values), while what is shown or
// played happens only on the machine whose player it is for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

struct Machine {
    ZVSMTestWorld world;
    ZVScenarioManager manager;
    int32_t local = 0;
    std::vector<std::string> shown;
    uint32_t next = 0;

    explicit Machine(int32_t localPlayer) : local(localPlayer)
    {
        ZVSMAddFixturePlayers(world);
        manager.SetWorld(&world);
        // The same draws on both machines, as the lock-step generator gives.
        manager.mDraw = [this](int32_t low, int32_t high) { return low + int32_t(next++ % uint32_t(high - low + 1)); };
    }
    uint64_t Checksum() const
    {
        ESChecksum c(false);
        manager.GetChecksum(c);
        return c.GetTotalChecksum();
    }
};

// The scenario: one trigger of every presentation kind and some that change
// the game, for both humans or one of them.
void Build(ZVScenarioManager& m)
{
    auto effect = [&m](uint32_t family, auto setUp) {
        ZVSMEffect* e = m.NewEffect(uint32_t(m.mEffects.size()));
        e->mFamily = family;
        setUp(*e);
        return m.GetEffectIndex(e);
    };
    std::vector<uint32_t> effects = {
        effect(ZVSMEffect::kMedia, [](ZVSMEffect& e) { e.mMediaKind = 2, e.mPlayers = 3, e.mText = "All", e.mSeconds = 2; }),
        effect(ZVSMEffect::kMedia, [](ZVSMEffect& e) { e.mMediaKind = 3, e.mPlayers = 9, e.mText = "Three", e.mSeconds = 2; }),
        effect(ZVSMEffect::kMedia, [](ZVSMEffect& e) { e.mMediaKind = 4, e.mPlayers = 7, e.mSerialNumber = 40; }),
        effect(ZVSMEffect::kMedia, [](ZVSMEffect& e) { e.mMediaKind = 5, e.mPlayers = 3, e.mSeconds = 2; }),
        effect(ZVSMEffect::kPlayer, [](ZVSMEffect& e) { e.mPlayerKind = 7, e.mPlayer = 9, e.mValueA = 500; }),
        effect(ZVSMEffect::kPlayer, [](ZVSMEffect& e) { e.mPlayerKind = 11, e.mPlayer = 7, e.mObjective = 2; }),
        effect(ZVSMEffect::kPlayer,
               [](ZVSMEffect& e) { e.mPlayerKind = 4, e.mPlayer = 1, e.mResourceKind = 0, e.mResourceMode = 1, e.mAmountText = "9"; }),
    };
    m.mMediaStrings.mObjectives.assign(1, ZVSMObjective{});
    ZVSMTrigger* t = m.NewTrigger(0);
    t->SetCondition(0, 0, 0);
    for (uint32_t i = 0; i < effects.size(); ++i) {
        if (i > 0) t->SetEffectOperator(i - 1, 1);  // every one of them
        t->SetEffect(i, 10 * i, effects[i]);  // a tenth of a second apart
    }
}

TEST(ScenarioTwoMachines, EveryMachineRunsEveryEffectAndShowsOnlyItsOwnPlayers)
{
    Machine one(1), three(3);
    Build(one.manager);
    Build(three.manager);
    ZVSMDisplay& display = ZVGetScenarioDisplay();
    ZVSMGameServices& game = ZVGetScenarioGameServices();
    Machine* current = nullptr;
    display.localPlayer = [&current] { return current->local; };
    display.showDialog = [&current](const ZVSMDialogMessage& m) {
        current->shown.push_back("dialog " + std::string(static_cast<const char*>(m.mText)));
    };
    display.chatLine = [&current](const UWideString& text, uint32_t) {
        current->shown.push_back("chat " + std::string(static_cast<const char*>(text)));
    };
    display.fadeIn = [&current](uint32_t) { current->shown.push_back("fade in"); };
    display.refreshObjectives = [&current] { current->shown.push_back("objectives"); };
    game.playSong = [&current](uint32_t) { current->shown.push_back("song"); };
    for (Machine* m : {&one, &three}) {
        current = m;
        m->manager.Start();
    }
    for (int step = 0; step < 20; ++step)
        for (Machine* m : {&one, &three}) {
            current = m;
            m->manager.Update(100.0f);
        }
    EXPECT_EQ(one.Checksum(), three.Checksum());
    for (uint32_t p = 1; p <= 3; ++p)
        for (int32_t r = 2; r <= 6; ++r)
            EXPECT_EQ(static_cast<ZVPlayer*>(one.world.GetPlayer(p))->GetResource(r),
                      static_cast<ZVPlayer*>(three.world.GetPlayer(p))->GetResource(r));
    EXPECT_EQ(one.manager.mAskedQuestions.size(), 1u);
    EXPECT_EQ(three.manager.mAskedQuestions.size(), 1u);
    EXPECT_EQ(one.manager.mQuestions, (std::vector<uint32_t>{40}));
    EXPECT_TRUE(three.manager.mQuestions.empty());
    EXPECT_EQ(one.manager.mObjectiveStates[1].size(), 1u);
    EXPECT_EQ(three.manager.mObjectiveStates[1].size(), 1u);
    EXPECT_EQ(one.shown, (std::vector<std::string>{"dialog All", "song", "objectives"}));
    EXPECT_EQ(three.shown, (std::vector<std::string>{"dialog All", "chat Three", "song", "fade in"}));
    display = ZVSMDisplay();
    game = ZVSMGameServices();
}

} // namespace
