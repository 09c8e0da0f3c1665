// The sample set's scenario for two people, played as its two machines play
// it: the same game, started alike, on one machine whose player is the north
// hold and on one whose player is the south hold, each given the same
// messages at the same steps. Every step's checksum is the same on both;
// what is shown or played is shown only where its player sits; the south
// hold's answer ends the scenario on both, and answers that were never
// asked, asked of the other player or given twice are dropped on both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessSampleGame.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"

namespace {

class TwoHumanScenario : public HeadlessSampleGame {
protected:
    struct Machine {
        std::vector<uint32_t> sums;
        std::vector<std::string> shown;
        std::vector<uint32_t> waiting;  // the questions this machine's player has to answer
        uint32_t endedAt = 0, gameOver = 0;
        int32_t stance = -1;
        uint32_t answered = 0;
    };

    // One machine's game, its local player the one given, to the end of the
    // scenario (at most the steps given).
    Machine Play(int32_t local, uint32_t most)
    {
        Machine m;
        ZVSMDisplay& display = ZVGetScenarioDisplay();
        ZVSMGameServices& game = ZVGetScenarioGameServices();
        const ZVSMDisplay displayBefore = display;
        const ZVSMGameServices gameBefore = game;
        display = ZVSMDisplay();
        game = ZVSMGameServices();
        display.localPlayer = [local] { return local; };
        display.chatLine = [&m](const UWideString& text, uint32_t) { m.shown.push_back("line " + std::string(text)); };
        display.showDialog = [&m](const ZVSMDialogMessage&) { m.shown.push_back("dialogue"); };
        display.playView = [&m](const ZVSMEffect&) { m.shown.push_back("camera"); };
        display.questionAsked = [&m] { m.shown.push_back("question"); };
        game.playSong = [&m](uint32_t) { m.shown.push_back("music"); };

        // Each machine's game starts from nothing.
        End();
        gGameState.Clear();
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 1;
        options.SetMapType(UWideString("Twofold.scn"));
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = 1;
        options.mPlayerOptions[1].mPlayerName = UWideString("Bert");
        UWideString error;
        EXPECT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        if (gGameState.GetPlayerCount() < 3) {
            display = displayBefore;
            game = gameBefore;
            return m;
        }
        ZVGetUnitServices().mMap = gGameState.mMap;
        AttachFreshSimulation();
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        auto* north = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        auto* south = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        EXPECT_NE(north, nullptr);
        EXPECT_NE(south, nullptr);
        EXPECT_NE(scenario, nullptr);
        if (north == nullptr || south == nullptr || scenario == nullptr) {
            display = displayBefore;
            game = gameBefore;
            return m;
        }
        // Each human plays from a machine of its own.
        north->SetControllingSlot(0);
        south->SetControllingSlot(1);
        EXPECT_TRUE(north->IsHuman());
        EXPECT_TRUE(south->IsHuman());

        const ZVSMEffect* question = nullptr;
        for (const auto& e : scenario->mEffects)
            if (e != nullptr && e->mFamily == ZVSMEffect::kMedia && e->mMediaKind == ZVSMEffect::kQuestion) question = e.get();
        EXPECT_NE(question, nullptr);
        if (question == nullptr || question->mAnswers.empty()) {
            display = displayBefore;
            game = gameBefore;
            return m;
        }
        const uint32_t share = question->mAnswers[0].mEffect;
        auto answer = [&](ZVPlayer* from) { Send({new ZVMFireScenarioEffect(share)}, from); };
        // How often the answer's effect runs.
        const ZVSMEffect* shared = scenario->GetEffect(share);
        ZVSMEffect::sExecuteHook = [&m, shared](const ZVSMEffect& e, uint8_t) { m.answered += &e == shared; };
        auto step = [&] {
            const std::vector<uint32_t> sums = RunUntil([] { return false; }, 1);
            m.sums.insert(m.sums.end(), sums.begin(), sums.end());
        };
        // Forged before the question: never asked.
        step();
        answer(south);
        m.sums.push_back(mPhysics->GenerateChecksum(false, 0xFFFFFFFFu));
        uint32_t askedAt = 0;
        for (uint32_t i = 0; i < most && scenario->mGameOverState == 0; ++i) {
            if (askedAt == 0 && !scenario->mAskedQuestions.empty()) {
                askedAt = i;
                m.waiting = scenario->mQuestions;
                answer(north);  // asked of the other player
                m.stance = north->GetStance(2);
                m.sums.push_back(mPhysics->GenerateChecksum(false, 0xFFFFFFFFu));
                answer(south);  // the answer
                answer(south);  // given twice
                m.sums.push_back(mPhysics->GenerateChecksum(false, 0xFFFFFFFFu));
            }
            step();
        }
        m.endedAt = uint32_t(m.sums.size());
        m.gameOver = scenario->mGameOverState;
        if (askedAt == 0) ADD_FAILURE() << "the question was never asked";
        m.shown.push_back("stance " + std::to_string(north->GetStance(2)) + " " + std::to_string(south->GetStance(1)));
        ZVSMEffect::sExecuteHook = nullptr;
        display = displayBefore;
        game = gameBefore;
        return m;
    }
};

TEST_F(TwoHumanScenario, BothMachinesGoInLockStepAndTheSouthHoldsAnswerEndsIt)
{
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const Machine north = Play(1, 1500);
    const Machine south = Play(2, 1500);
    End();
    gGameState.Clear();
    ASSERT_FALSE(north.sums.empty());
    EXPECT_EQ(north.gameOver, 1u);
    EXPECT_EQ(south.gameOver, 1u);
    EXPECT_EQ(north.endedAt, south.endedAt);
    EXPECT_EQ(north.sums, south.sums) << "every step's checksum alike";
    // The question waits only on the south hold's machine.
    EXPECT_TRUE(north.waiting.empty());
    EXPECT_EQ(south.waiting.size(), 1u);
    // Before the answer the holds were not at peace; the forged answers
    // changed nothing, the south hold's made peace.
    EXPECT_NE(north.stance, 0);
    EXPECT_NE(south.stance, 0);
    EXPECT_EQ(north.answered, 1u) << "once, from the player asked";
    EXPECT_EQ(south.answered, 1u);
    ASSERT_FALSE(south.shown.empty());
    EXPECT_EQ(north.shown.back(), "stance 0 0");
    EXPECT_EQ(south.shown.back(), "stance 0 0");
    const auto count = [](const Machine& m, const std::string& what) {
        size_t n = 0;
        for (const std::string& s : m.shown) n += s == what;
        return n;
    };
    // Shown to both: the music, the ferryman and the camera; the question to
    // the south hold alone; the answer's news to the north hold alone.
    for (const Machine* m : {&north, &south}) {
        EXPECT_EQ(count(*m, "music"), 1u);
        EXPECT_EQ(count(*m, "camera"), 1u);
        EXPECT_GE(count(*m, "dialogue") + count(*m, "line Forty years I have carried you both across. Whoever keeps the ford, keep it open."), 1u);
    }
    EXPECT_EQ(count(north, "question"), 0u);
    EXPECT_EQ(count(south, "question"), 1u);
    EXPECT_EQ(count(north, "line The south hold has answered."), 1u);
    EXPECT_EQ(count(south, "line The south hold has answered."), 0u);
}

} // namespace
