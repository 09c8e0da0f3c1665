// A scenario made as the editor makes one, played from the main menu:
// Single Player, Scenario, the scenario "Made In Editor" picked from the
// list and played; in the game the player's villager is
// selected and sent into the area Ford with the mouse. The scenario's
// trigger fires at the first look after the villager stands in Ford: its
// message shows in the game's chat lines and player 1 wins; leaving the
// game shows the post-game summary.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MadeScenario.h"
#include "ScenarioHands.h"
#include "OnScreenTest.h"
#include "PlayHands.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/hud/ZVUICChatLine.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"

using namespace screenhands;

namespace {

constexpr unsigned long kSingleScenarioButton = 4;
constexpr unsigned long kScenarioLoad = 20;
constexpr unsigned long kScenarioLoadPlay = 1;
constexpr unsigned long kPostGame = 25;

// The scenario list's lines.
std::vector<std::string> ScenarioLines()
{
    std::vector<std::string> lines;
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* list = form != nullptr ? dynamic_cast<UILBString*>(form->GetControl(kzvScenarioList)) : nullptr;
    for (unsigned long i = 0; list != nullptr && i < list->GetLineCount(); ++i) {
        UWideString text;
        list->GetData(text, i);
        lines.emplace_back(static_cast<const char*>(text));
    }
    return lines;
}

// Clicks line n of the scenario list; true once it is the selected line.
bool PickScenario(const Player& hands, unsigned long n)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* list = form != nullptr ? dynamic_cast<UILBString*>(form->GetControl(kzvScenarioList)) : nullptr;
    if (list == nullptr) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const GERectangle& r = list->GetTextRectangle();
        const float y = r.GetTop() + (static_cast<float>(n) + 0.5f) * static_cast<float>(list->GetLineHeight());
        hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, y);
        unsigned long line = 0;
        if (WaitFor(3, [&] { return list->GetCurrentSelection(line) == 0 && line == n; })) return true;
    }
    return false;
}

// The next time the scenario's trigger checks itself (-1: no trigger).
float NextCheckMs()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    ZVScenarioManager* manager = gWorld.GetScenarioManager();
    float ms = -1.0f;
    for (size_t i = 0; manager != nullptr && i < manager->mTriggers.size(); ++i)
        if (manager->mTriggers[i]->mName == UWideString("Take the ford")) ms = manager->mTriggers[i]->mNextCheckTime;
    if (lock != nullptr) lock->ReadUnlock();
    return ms;
}

float ScenarioMs()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const ZVScenarioManager* manager = gWorld.GetScenarioManager();
    const float ms = manager != nullptr ? manager->mScenarioTime : -1.0f;
    if (lock != nullptr) lock->ReadUnlock();
    return ms;
}

int32_t QuitState(uint32_t p)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(p));
    const int32_t state = player != nullptr ? player->GetQuitState() : -1;
    if (lock != nullptr) lock->ReadUnlock();
    return state;
}

bool ChatShows(const std::string& text)
{
    for (const std::string& line : DrawnGameChat())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The effects the scenario ran: their names, the scenario time and the tick.
struct Fired {
    std::string name;
    float ms = 0;
    uint32_t tick = 0;
};

class ScenarioPlayOnScreen : public OnScreenTest {
protected:
    ScenarioPlayOnScreen() : OnScreenTest("scenario-play-on-screen") {}
    void TearDown() override { ZVSMEffect::sExecuteHook = nullptr; }
};

TEST_F(ScenarioPlayOnScreen, AScenarioMadeInTheEditorIsListedPlayedWonByItsTriggerAndSummed)
{
    std::string why;
    const std::string program = ProgramFolderWithMadeScenario(game, profile, why);
    ASSERT_NE(program, "") << why;
    const std::string trace = profile + "/play-trace.txt";
    setenv("HALVENMOOR_PLAY_TRACE", trace.c_str(), 1);

    std::mutex firedLock;
    std::vector<Fired> fired;
    ZVSMEffect::sExecuteHook = [&](const ZVSMEffect& effect, uint8_t) {
        ZVScenarioManager* manager = gWorld.GetScenarioManager();
        ZVGameSession* session = ZVGameSession::GetCurrent();
        const std::lock_guard<std::mutex> hold(firedLock);
        fired.push_back({static_cast<const char*>(effect.mName), manager != nullptr ? manager->mScenarioTime : -1.0f,
                         session != nullptr ? session->GetServices().GetCommunicationTicksProcessed() : 0});
    };
    auto firedOf = [&](const std::string& name, Fired& out) {
        const std::lock_guard<std::mutex> hold(firedLock);
        for (const Fired& f : fired)
            if (f.name == name) {
                out = f;
                return true;
            }
        return false;
    };

    std::string failure;
    std::vector<std::string> reached;
    std::vector<std::string> listed;
    GE3DPoint start;
    int32_t startTile[2] = {0, 0};
    float enteredMs = -1.0f, nextCheckMs = -1.0f;
    bool messageShown = false;
    int32_t winner = -1, other = -1;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, kSingleScenarioButton) && WaitForForm(kScenarioLoad, 30), "scenario list"))
            return;
        listed = ScenarioLines();
        unsigned long line = 0;
        while (line < listed.size() && listed[line] != kzvMadeScenarioFile) ++line;
        if (!step(line < listed.size() && PickScenario(hands, line), "made scenario picked")) return;
        // Play starts the scenario (its briefing is the in-game menu's).
        if (!step(ClickControl(hands, kScenarioLoadPlay) && WaitForForm(kInGame, 120), "in game")) return;
        if (!step(WaitFor(30, [] { return ScenarioMs() > 0.0f; }) && VillagerPlace(start, startTile), "villager"))
            return;
        // The villager sent into Ford with the mouse.
        const std::string failed = SendVillagerIntoFord(hands, trace);
        if (!step(failed.empty(), failed.empty() ? "villager sent into the ford" : failed.c_str())) return;
        // When the villager first stands in Ford, by the scenario's clock.
        // (Looked at every 20 ms: a step of the game is longer.)
        const auto walking = Clock::now() + std::chrono::seconds(60);
        while (enteredMs < 0.0f && Clock::now() < walking) {
            GE3DPoint now;
            int32_t tile[2] = {0, 0};
            if (VillagerPlace(now, tile) && InFord(tile)) {
                enteredMs = ScenarioMs();
                nextCheckMs = NextCheckMs();
            } else {
                Sleep(20);
            }
        }
        if (!step(enteredMs >= 0.0f, "villager in the ford")) return;
        Fired victory;
        if (!step(WaitFor(20, [&] { return firedOf("Victory for player 1", victory); }), "trigger fired")) return;
        messageShown = WaitFor(10, [] { return ChatShows(kzvMadeScenarioMessage); });
        step(messageShown, "message shown");
        if (!step(WaitFor(10, [] { return QuitState(1) == 1; }), "player 1 won")) return;
        winner = QuitState(1);
        other = QuitState(2);
        Sleep(1000);
        if (CurrentForm() == kMessageBox) ClickControl(hands, 1);
        if (!step(WaitForForm(kInGame, 30) || CurrentForm() == kPostGame, "back in the game")) return;
        if (CurrentForm() != kPostGame) {
            if (!step(OpenInGameMenu(hands), "in-game menu")) return;
            if (!step(ClickControl(hands, kzvMenuLeave) && WaitForForm(kMessageBox, 30), "leave question")) return;
            if (!step(ClickControl(hands, 1) && WaitForForm(kPostGame, 60), "post-game summary")) return;
        }
        Sleep(500);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(program.c_str(), log, 240, stop, driver);
    ZVSMEffect::sExecuteHook = nullptr;
    ASSERT_GE(result, 0) << "no program log";
    ExpectNoErrorInTheLog(log);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    // The list holds the made scenario beside the sample ones.
    EXPECT_NE(std::find(listed.begin(), listed.end(), std::string(kzvMadeScenarioFile)), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), std::string("Ford")), listed.end());
    EXPECT_FALSE(InFord(startTile));
    // The trigger ran both effects once, at its first check after the
    // villager stood in Ford: the triggers are looked at every 500 ms of
    // scenario time, and the trigger checks itself at the first look from
    // its next check time on (a step of the game later at most).
    Fired message, victory;
    ASSERT_TRUE(firedOf("Ford taken", message));
    ASSERT_TRUE(firedOf("Victory for player 1", victory));
    EXPECT_EQ(message.tick, victory.tick);
    EXPECT_GE(enteredMs, 0.0f);
    EXPECT_GE(nextCheckMs, 0.0f);
    EXPECT_GE(victory.ms + 50.0f, enteredMs) << "fired at " << victory.ms << " ms, entered at " << enteredMs;
    EXPECT_LE(victory.ms, std::max(enteredMs, nextCheckMs) + 550.0f)
        << "fired at " << victory.ms << " ms, entered at " << enteredMs << ", next check at " << nextCheckMs;
    EXPECT_TRUE(messageShown);
    // Player 1 won; the other player, its game decided by the win, lost.
    EXPECT_EQ(winner, 1);
    EXPECT_EQ(other, 2);
    {
        const std::lock_guard<std::mutex> hold(firedLock);
        EXPECT_EQ(fired.size(), 2u);
    }
    if (!HasFailure()) std::filesystem::remove_all(profile);
}

} // namespace
