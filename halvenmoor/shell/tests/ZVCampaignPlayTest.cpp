// The sample campaign played headless: the first scenario's trigger wins
// it, the win is written into the player's progress file with the campaign
// variable the scenario set, the campaign offers its second scenario, and a
// new game of that scenario starts with the variable carried over, which
// unlocks its objective; its win offers the third, whose cinematic, camera
// path, dialogue and question lead to its win.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "HeadlessSampleGame.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/screens/ZVUIDecision.h"
#include "halvenmoor/shell/ZVPlayWiringScenario.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVCameraControl.h"

namespace {

class CampaignPlay : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        // The player's progress goes into a profile of the test's own,
        // which goes again at the end.
        savedName = gRegistrySettings.mPlayerName;
        mProfile = "CampaignPlay" + std::to_string(::getpid() % 100000);
        gRegistrySettings.mPlayerName = mProfile.c_str();
        RemoveProfile();
        ui = std::make_unique<ZVUserInterface>();
        ZVInstallPlayWiringScenario(*ui);
    }
    void TearDown() override
    {
        ZVRemovePlayWiringScenario();
        ui.reset();
        gRegistrySettings.mPlayerName = savedName;
        RemoveProfile();
        gGameState.Clear();
        gWorld.mGameOptions.mCampaignName = UWideString();
        End();
        HeadlessSampleGame::TearDown();
    }
    // A new game of the campaign's scenario, as the campaign screens start
    // it, adopted and run by a simulation of its own.
    void StartScenario(const char* file, const char* title, int32_t number)
    {
        // The end of a campaign game builds the program's data path anew;
        // the fixture's own path stays.
        gWorld.mGameOptions.mCampaignName = UWideString();
        End();
        ZVGameOptions options = TwoSides(4);
        options.mPlayerOptions[1].mPlayerType = 3;
        options.SetMapType(UWideString(file));
        options.mCampaignName = "Brasshelm";
        options.mCampaignScenarioName = title;
        options.mCampaignScenarioNumber = number;
        options.mCampaignScenarioFile = file;
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        AdoptTheGame();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(mPlayer, nullptr);
        ASSERT_NE(gWorld.GetScenarioManager(), nullptr);
    }
    void RemoveProfile() const
    {
        std::error_code ec;
        std::filesystem::remove_all(GameFolder() + "/Users/" + mProfile, ec);
    }
    ZVCampaignProgress Progress()
    {
        ZVCampaignProgress progress;
        std::string folder;
        uint32_t checksum = 0;
        EXPECT_TRUE(ZVFindCampaignProgress(UWideString(mProfile.c_str()), UWideString("Brasshelm"), folder, checksum));
        EXPECT_EQ(progress.Load(folder, UWideString("Brasshelm"), checksum), 0);
        return progress;
    }

    // Each test's progress in a profile of its own: the tests run side by
    // side.
    std::string mProfile;
    UWideString savedName;
    std::unique_ptr<ZVUserInterface> ui;
};

TEST_F(CampaignPlay, TheFirstScenarioWonOffersTheSecondWithTheCarriedVariable)
{
    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm1.scn", "The Iron Road", 1));
    EXPECT_EQ(mPlayer->mMatchValues[0], 0u);
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    // The trigger wins the scenario after ten seconds of play.
    RunUntil([&] { return scenario->mGameOverState != 0; }, 2000);
    ASSERT_EQ(scenario->mGameOverState, 1u);
    EXPECT_EQ(mPlayer->mMatchValues[0], 7u);
    ZVCampaignProgress won = Progress();
    ASSERT_EQ(won.mCompletedScenarios.size(), 1u);
    EXPECT_STREQ(static_cast<const char*>(won.mCompletedScenarios[0]), "The Iron Road");
    ASSERT_FALSE(won.mScenarioVariables.empty());
    ASSERT_FALSE(won.mScenarioVariables[0].empty());
    EXPECT_EQ(won.mScenarioVariables[0][0], 7u);
    // The campaign offers its second scenario.
    UWideString next;
    ASSERT_TRUE(ZVNextCampaignScenario(gWorld.mGameOptions, next));
    EXPECT_STREQ(static_cast<const char*>(next), "Brasshelm2");

    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm2.scn", "The Brass Gate", 2));
    // The variable reached the campaign's human before the first tick.
    EXPECT_EQ(mPlayer->mMatchValues[0], 7u);
    scenario = gWorld.GetScenarioManager();
    RunUntil([] { return false; }, 20);
    ASSERT_FALSE(scenario->mObjectiveStates[1].empty()) << "the carried variable unlocks the gate";
    EXPECT_EQ(scenario->mGameOverState, 0u);
    // The gate is raised fifteen seconds in, which wins the second scenario
    // and offers the third.
    RunUntil([&] { return scenario->mGameOverState != 0; }, 3000);
    ASSERT_EQ(scenario->mGameOverState, 1u);
    EXPECT_EQ(Progress().mCompletedScenarios.size(), 2u);
    ASSERT_TRUE(ZVNextCampaignScenario(gWorld.mGameOptions, next));
    EXPECT_STREQ(static_cast<const char*>(next), "Brasshelm3");
}

TEST_F(CampaignPlay, TheThirdScenarioShowsItsTownAsksItsQuestionAndIsWonByTheAnswersPath)
{
    // This machine's player is the campaign's human; the screen is told
    // when the cinematic is over (this interface runs no loop to take a
    // post).
    ZVSMDisplay& display = ZVGetScenarioDisplay();
    struct Restore {
        ZVSMDisplay& display;
        ZVSMDisplay before;
        ~Restore() { display = before; }
    } restore{display, display};
    display.localPlayer = [] { return int32_t(1); };
    int left = 0;
    display.leaveCinematic = [&](uint32_t) { ++left; };
    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm3.scn", "The New Town", 3));
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    // The opening is a cinematic: the elder speaks while the camera flies.
    RunUntil([&] { return scenario->IsCinematicPlaying(); }, 50);
    ASSERT_TRUE(scenario->IsCinematicPlaying());
    EXPECT_GT(scenario->mPathPlaysUntil, scenario->mScenarioTime) << "the camera path plays";
    // This machine's camera flies over the two oaks, the second reached at
    // the path's end.
    ZVCameraControl& camera = gWorld.mCameraControl;
    EXPECT_EQ(camera.mPlayingPath, 1u);
    ASSERT_EQ(camera.mPathWaypoints.size(), 2u);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.front().mFocus.GetX(), 34.0f);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.front().mTime, 0.0f);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.back().mFocus.GetY(), 48.0f);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.back().mTime, 1.0f);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.back().mSpeed, 0.25f) << "four seconds";
    // A View effect naming a path the scenario lacks only stops the flight.
    ZVSMEffect missing;
    missing.mFlag = 1;
    missing.mValueA = 99;
    display.playView(missing);
    EXPECT_EQ(camera.mPlayingPath, 0u);
    EXPECT_TRUE(camera.mPathWaypoints.empty());
    // A View effect on the town's first unit, zoomed all the way out, and
    // following it.
    uint32_t town = 0;
    for (uint32_t i = 0; i < scenario->mObjects.size(); ++i)
        if (scenario->mObjects[i]->mName == UWideString("Brasshelm's town")) town = i;
    ASSERT_NE(town, 0u);
    scenario->mObjects[town]->UpdateUnits(*scenario, false, true);
    ASSERT_FALSE(scenario->mObjects[town]->mUnits.empty());
    RTSUnit* first = gWorld.GetUnit(scenario->mObjects[town]->mUnits.front());
    ZVSMEffect follow;
    follow.mUseAreaB = 0;
    follow.mObjectB = town;
    follow.mOption1 = 1;
    follow.mValueB = 101;
    follow.mValueA = 0;
    display.playView(follow);
    EXPECT_EQ(camera.mZoomStyle, 3u);
    EXPECT_FLOAT_EQ(camera.mZoom, 1.0f);
    EXPECT_EQ(camera.GetTrackedUnit(), first);
    // A View effect naming one object of camera units as both subjects flies
    // through them: each in the effect's time, the first at once when there
    // are more; an object holding another unit is only looked at.
    const ZVSMCameraPath* flown = nullptr;
    for (const auto& path : scenario->mCameraPaths)
        if (path->mUnits.size() >= 2) flown = path.get();
    ASSERT_NE(flown, nullptr);
    scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
    ZVSMObject& cameras = *scenario->mObjects.back();
    cameras.mUnits.assign(flown->mUnits.begin(), flown->mUnits.end());
    ZVSMEffect fly;
    fly.mObjectA = fly.mObjectB = uint32_t(scenario->mObjects.size() - 1);
    fly.mUseAreaA = fly.mUseAreaB = 0;
    fly.mValueA = 3;
    // The sample's stations are oaks, no camera units: only looked at.
    display.playView(fly);
    EXPECT_EQ(camera.mPlayingPath, 0u);
    EXPECT_TRUE(camera.mPathWaypoints.empty());
    // Their class taken for the camera units' class for this check.
    auto* oak = dynamic_cast<ZVUnit*>(gWorld.GetUnit(flown->mUnits.front()));
    ASSERT_NE(oak, nullptr);
    auto* oakClass = const_cast<ZVUnitClass*>(oak->GetClass());
    ASSERT_NE(oakClass, nullptr);
    const auto oakId = oakClass->mId;
    struct PutBack {
        ZVUnitClass* c;
        decltype(oakClass->mId) id;
        ~PutBack() { c->mId = id; }
    } putBack{oakClass, oakId};
    oakClass->mId = 359;
    display.playView(fly);
    EXPECT_EQ(camera.mPlayingPath, 1u);
    ASSERT_EQ(camera.mPathWaypoints.size(), flown->mUnits.size());
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.front().mTime, 0.0f);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.back().mTime, 1.0f);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.back().mSpeed, 1.0f / (3.0f * float(flown->mUnits.size() - 1)));
    cameras.mUnits.resize(1);
    display.playView(fly);
    ASSERT_EQ(camera.mPathWaypoints.size(), 1u);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.front().mTime, 1.0f);
    EXPECT_FLOAT_EQ(camera.mPathWaypoints.front().mSpeed, 1.0f / 3.0f) << "three seconds";
    cameras.mUnits.push_back(first->GetID());
    display.playView(fly);
    EXPECT_EQ(camera.mPlayingPath, 0u);
    EXPECT_TRUE(camera.mPathWaypoints.empty());
    oakClass->mId = oakId;
    scenario->mObjects.pop_back();
    EXPECT_FALSE(scenario->mDialogMessages.empty() && scenario->mDialogShowing == 0) << "the elder speaks";
    // When both are over the cinematic ends and the question is asked of
    // the campaign's human, on this machine too.
    RunUntil([&] { return !scenario->mAskedQuestions.empty(); }, 3000);
    ASSERT_EQ(scenario->mAskedQuestions.size(), 1u);
    EXPECT_FALSE(scenario->IsCinematicPlaying());
    EXPECT_EQ(left, 1);
    EXPECT_EQ(scenario->mAskedQuestions[0].mPlayer, 1u);
    ZVDecision decision;
    ASSERT_TRUE(ZVGetDecisionServices().takeDecision(decision));
    ASSERT_EQ(decision.mOptions.size(), 2u);
    EXPECT_STREQ(static_cast<const char*>(decision.mOptions[0].mText), "Greet them");
    // The answer, as every machine takes it from the player's message.
    const uint32_t greet = decision.mOptions[0].mEffect;
    ASSERT_TRUE(scenario->TakeAnswer(1, greet));
    ASSERT_TRUE(scenario->FireEffect(greet));
    EXPECT_FALSE(scenario->TakeAnswer(1, greet)) << "answered once";
    auto* hillFolk = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(hillFolk, nullptr);
    EXPECT_EQ(mPlayer->GetStance(2), 0) << "greeted: allied";
    EXPECT_EQ(hillFolk->GetStance(1), 0);
    // Peace starts the count; when it runs out the town is settled.
    RunUntil([&] { return scenario->mGameOverState != 0; }, 6000);
    EXPECT_EQ(scenario->mGameOverState, 1u);
    // The town's people in the brass age were announced; the path not
    // taken stayed off.
    for (const auto& [name, fired] : {std::pair{"Brass age", 1}, {"Peace made", 1}, {"Alone", 0}, {"Settled", 1}}) {
        const ZVSMTrigger* trigger = nullptr;
        for (const auto& t : scenario->mTriggers)
            if (t->mName == UWideString(name)) trigger = t.get();
        ASSERT_NE(trigger, nullptr) << name;
        EXPECT_EQ(trigger->mFired, fired) << name;
    }
}

TEST_F(CampaignPlay, AQuestionPutToThisMachinesPlayerIsTakenByTheDecisionDialogOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm2.scn", "The Brass Gate", 2));
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ZVSMEffect* question = nullptr;
    for (const auto& effect : scenario->mEffects)
        if (effect != nullptr && effect->mSerialNumber != 0) question = effect.get();
    ASSERT_NE(question, nullptr);
    question->mText = "Open the gate?";
    question->mAnswers = {{UWideString("Open"), 3}, {UWideString("Wait"), 4}};
    scenario->AddQuestion(question->mSerialNumber);
    scenario->AddQuestion(question->mSerialNumber);
    ZVDecision decision;
    ASSERT_TRUE(ZVGetDecisionServices().takeDecision(decision));
    EXPECT_EQ(decision.mSerial, question->mSerialNumber);
    EXPECT_STREQ(static_cast<const char*>(decision.mText), "Open the gate?");
    EXPECT_EQ(decision.mOptions, question->mAnswers);
    // Asked twice, it waits once.
    EXPECT_TRUE(scenario->mQuestions.empty());
    EXPECT_FALSE(ZVGetDecisionServices().takeDecision(decision));
}

// What of the third scenario a save keeps: whether its cinematic plays,
// its dialogue, its camera path's time, its triggers and its question.
std::string ScenarioState(const ZVScenarioManager& scenario)
{
    std::string out = "cinematic " + std::to_string(scenario.IsCinematicPlaying()) + " dialogue " +
                      std::to_string(scenario.mDialogMessages.size()) + "/" + std::to_string(scenario.mDialogShowing) +
                      " path until " + std::to_string(scenario.mPathPlaysUntil) + " asked " +
                      std::to_string(scenario.mAskedQuestions.size()) + " fired";
    for (const auto& t : scenario.mTriggers) out += " " + std::to_string(t->mFired);
    return out;
}

TEST_F(CampaignPlay, TheThirdScenarioSavedInItsCinematicGoesOnAsTheUnbrokenGame)
{
    // The screen's part of the cinematic's end stays out (this interface
    // runs no loop to take a post).
    ZVSMDisplay& display = ZVGetScenarioDisplay();
    struct Restore {
        ZVSMDisplay& display;
        ZVSMDisplay before;
        ~Restore() { display = before; }
    } restore{display, display};
    display.leaveCinematic = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm3.scn", "The New Town", 3));
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    // Saved while the elder speaks and the camera flies.
    RunUntil([&] { return scenario->mDialogShowing != 0; }, 50);
    ASSERT_TRUE(scenario->IsCinematicPlaying());
    ASSERT_NE(scenario->mDialogShowing, 0);
    std::filesystem::create_directories(GameFolder() + "/data/Saved Games");
    const std::string name = "campaign_cinematic_" + std::to_string(::getpid()) + ".zvs";
    ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::string saved = ScenarioState(*scenario);
    // On past the cinematic's end to the question.
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 150);
    const std::string unbrokenEnd = ScenarioState(*scenario);
    EXPECT_EQ(scenario->mAskedQuestions.size(), 1u) << unbrokenEnd;
    // (The end of a campaign game would build the data path anew.)
    gWorld.mGameOptions.mCampaignName = UWideString();
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString(name.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    scenario = gWorld.GetScenarioManager();
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(ScenarioState(*scenario), saved);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, 150);
    const auto split = std::mismatch(loaded.begin(), loaded.end(), unbroken.begin());
    EXPECT_EQ(loaded, unbroken) << "parted at step " << (split.first - loaded.begin()) << " after the load";
    EXPECT_EQ(ScenarioState(*scenario), unbrokenEnd);
    gSaveLoadThreadManager.WaitUntilIdle();
    std::error_code ec;
    std::filesystem::remove(GameFolder() + "/data/Saved Games/" + name, ec);
}

// A game saved once its scenario was won, before the question of the next
// scenario was answered, loads as ended: the game stays over, nothing more
// happens in it, and the next scenario is offered again, once.
TEST_F(CampaignPlay, AGameSavedAfterItsScenarioWasWonLoadsEndedAndOffersTheNextAgain)
{
    ZVSMGameServices& game = ZVGetScenarioGameServices();
    const auto offerBefore = game.offerEnd;
    struct PutBack {
        ZVSMGameServices& game;
        decltype(game.offerEnd) offer;
        ~PutBack() { game.offerEnd = offer; }
    } putBack{game, offerBefore};
    std::vector<int32_t> offered;
    game.offerEnd = [&](int32_t outcome) { offered.push_back(outcome); };
    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm1.scn", "The Iron Road", 1));
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    RunUntil([&] { return scenario->mGameOverState != 0; }, 2000);
    ASSERT_EQ(scenario->mGameOverState, 1u);
    ASSERT_TRUE(mPhysics->GetGameOver());
    EXPECT_TRUE(offered.empty()) << "the win's own question goes through the scenario's end";
    std::filesystem::create_directories(GameFolder() + "/data/Saved Games");
    const std::string name = "campaign_won_" + std::to_string(::getpid()) + ".zvs";
    ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const uint32_t stepsAtEnd = mPhysics->GetStepCount();
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 20);
    EXPECT_EQ(mPhysics->GetStepCount(), stepsAtEnd) << "an ended game runs no steps";
    const size_t completed = Progress().mCompletedScenarios.size();
    gWorld.mGameOptions.mCampaignName = UWideString();
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString(name.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    scenario = gWorld.GetScenarioManager();
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(scenario->mGameOverState, 1u);
    EXPECT_TRUE(mPhysics->GetGameOver());
    EXPECT_EQ(offered, std::vector<int32_t>{1});
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, 20);
    EXPECT_EQ(loaded, unbroken);
    EXPECT_EQ(mPhysics->GetStepCount(), stepsAtEnd);
    EXPECT_EQ(offered.size(), 1u) << "offered once";
    EXPECT_EQ(Progress().mCompletedScenarios.size(), completed) << "the load writes no second win";
    UWideString next;
    ASSERT_TRUE(ZVNextCampaignScenario(gWorld.mGameOptions, next));
    EXPECT_STREQ(static_cast<const char*>(next), "Brasshelm2");
    gSaveLoadThreadManager.WaitUntilIdle();
    std::error_code ec;
    std::filesystem::remove(GameFolder() + "/data/Saved Games/" + name, ec);
}

// A campaign scenario won by the victory test (not by its own trigger) is
// recorded in the profile's progress and asks about the next scenario once;
// a scenario that announced its own end is not announced again.
TEST_F(CampaignPlay, AnOrdinaryVictoryRecordsTheWinAndAsksOnce)
{
    ZVEndScenarioGameCalls& calls = ZVGetEndScenarioGameCalls();
    const auto postBefore = calls.postToInterface;
    struct PutBack {
        ZVEndScenarioGameCalls& calls;
        decltype(calls.postToInterface) post;
        ~PutBack() { calls.postToInterface = post; }
    } putBack{calls, postBefore};
    std::vector<std::string> posts;
    calls.postToInterface = [&](uint32_t id, uintptr_t a, uintptr_t b) {
        posts.push_back(std::to_string(id) + " " + std::to_string(a) + " " + std::to_string(b));
    };
    // A saved game's campaign is looked for as a campaign archive.
    const auto find = ZVGetSavedGameSeams().findCampaignArchive;
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find(UWideString("Brasshelm")));
    EXPECT_FALSE(find(UWideString("Nowhere")));
    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm1.scn", "The Iron Road", 1));
    mPlayer->mMatchValues[0] = 5;
    mSession->GetServices().OnEndGame(true);
    EXPECT_EQ(posts, std::vector<std::string>{"1050 1 1"});
    ZVCampaignProgress won = Progress();
    ASSERT_EQ(won.mCompletedScenarios.size(), 1u);
    EXPECT_STREQ(static_cast<const char*>(won.mCompletedScenarios[0]), "The Iron Road");
    ASSERT_FALSE(won.mScenarioVariables.empty());
    ASSERT_FALSE(won.mScenarioVariables[0].empty());
    EXPECT_EQ(won.mScenarioVariables[0][0], 5u);
    mSession->GetServices().OnEndGame(true);
    EXPECT_EQ(posts.size(), 1u) << "the end is told once";

    // A defeat records nothing.
    RemoveProfile();
    posts.clear();
    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm1.scn", "The Iron Road", 1));
    mSession->GetServices().OnEndGame(false);
    EXPECT_EQ(posts, std::vector<std::string>{"1050 2 1"});
    EXPECT_TRUE(Progress().mCompletedScenarios.empty());

    // The scenario's trigger ends it: its own end asks, the game's end
    // does not ask again.
    posts.clear();
    ASSERT_NO_FATAL_FAILURE(StartScenario("zvn1ve1s_Brasshelm1.scn", "The Iron Road", 1));
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    RunUntil([&] { return scenario->mGameOverState != 0; }, 2000);
    ASSERT_TRUE(mPhysics->GetGameOver());
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(Progress().mCompletedScenarios.size(), 1u);
}

} // namespace
