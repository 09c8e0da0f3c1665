// The sample data set's scenario starts as the scenario screens start it:
// a game of type 1 naming "Ford.scn" loads the scenario from the program
// folder's scenarios, its players and their town centres, the local player
// the scenario's human, and a few steps of the game run.
#include <gtest/gtest.h>

#include "HeadlessSampleGame.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"

namespace {

class SampleScenario : public HeadlessSampleGame {};

TEST_F(SampleScenario, TheFordStartsWithItsTwoTowns)
{
    ClearWorld();
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 1;
    options.SetMapType(UWideString("Ford.scn"));
    options.mPlayerOptions[0].mPlayerType = 1;
    options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
    options.mPlayerOptions[0].mLocalFlag = 1;
    // The program registers the saved objects' classes as it starts.
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    UWideString error;
    ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
    EXPECT_TRUE(gGameState.mGameOptions.mScenarioGame);
    ASSERT_EQ(gGameState.GetPlayerCount(), 3u);
    EXPECT_EQ(gGameState.mLocalPlayer, 1u);
    EXPECT_STREQ(static_cast<const char*>(gGameState.GetPlayer(1)->GetName()), "Anna");
    EXPECT_STREQ(static_cast<const char*>(gGameState.GetPlayer(2)->GetName()), "East Town");
    ASSERT_NE(gGameState.mMap, nullptr);
    ZVGetUnitServices().mMap = gGameState.mMap;
    AttachFreshSimulation();
    ZVGetPreLoadSeams().adoptGame(gGameState);
    gGameState.ReleaseManagers();
    size_t centres = 0;
    for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr &&
                                                        u->GetClass()->mId == kTownCentreClass) ++centres;
    EXPECT_EQ(centres, 2u);
    EXPECT_NE(gWorld.GetScenarioManager(), nullptr);
    EXPECT_EQ(RunUntil([] { return false; }, 20).size(), 20u);
}

} // namespace
