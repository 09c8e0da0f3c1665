// Where the camera of a scenario's game starts: at the point the scenario's
// file keeps, which the data kit's scenario writer sets over its local
// player's town centre (as the editor keeps the view it was saved with);
// a file that keeps no point on the map starts over the local player's
// town centre, never at the map's corner. A machine that joins the game
// plays another player than the file's, whose kept view is not its own: it
// starts over the map's centre.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HeadlessSampleGame.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/world/ZVWorldStart.h"

namespace {

class ScenarioStartCamera : public HeadlessSampleGame {
protected:
    // The scenario's game started on one machine, its first human the local
    // player; the point the camera looks at once the world has it.
    // A point given replaces the one the file keeps.
    // With a joined name, the game is one of two machines and this one's
    // player is the file's second human, under that name.
    bool Start(const char* file, GEVector& look, const GE3DPoint* kept = nullptr, const char* joined = nullptr)
    {
        End();
        gGameState.Clear();
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 1;
        options.SetMapType(UWideString(file));
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = joined == nullptr ? 1 : 0;
        if (joined != nullptr) {
            options.mPlayerOptions[1].mPlayerType = 1;
            options.mPlayerOptions[1].mPlayerName = UWideString(joined);
            options.mPlayerOptions[1].mLocalFlag = 1;
        }
        ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
        const ZVWorldStartHooks before = hooks;
        if (joined != nullptr) {
            hooks.mGetMachineCount = [] { return uint32_t(2); };
            hooks.mGetLocalPlayerName = [joined](UWideString& name) {
                name = UWideString(joined);
                return true;
            };
        }
        struct Restore {
            ZVWorldStartHooks& hooks;
            const ZVWorldStartHooks& before;
            ~Restore() { hooks = before; }
        } restore{hooks, before};
        UWideString error;
        EXPECT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        if (gGameState.GetPlayerCount() < 2) return false;
        if (kept != nullptr) gGameState.mCameraPoint = *kept;
        ZVGetUnitServices().mMap = gGameState.mMap;
        AttachFreshSimulation();
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        look = gWorld.mCameraControl.GetLookAtPoint();
        return true;
    }
};

TEST_F(ScenarioStartCamera, AWriterMadeScenarioStartsOverTheLocalPlayersTown)
{
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    struct Case {
        const char* file;
        float town[2];  // the local player's town centre, as the source places it
    };
    for (const Case& c : {Case{"Ford.scn", {40.0f, 44.0f}}, Case{"Twofold.scn", {40.0f, 44.0f}}}) {
        GEVector look;
        ASSERT_TRUE(Start(c.file, look)) << c.file;
        EXPECT_EQ(gWorld.mLocalPlayer, 1u) << c.file;
        EXPECT_NEAR(look.GetX(), c.town[0], 3.0f) << c.file;
        EXPECT_NEAR(look.GetY(), c.town[1], 3.0f) << c.file;
    }
    End();
    gGameState.Clear();
}

// The file keeps the view over the first hold's town: the machine that
// plays the second hold does not start there, but over the map's centre.
TEST_F(ScenarioStartCamera, AJoinedMachineStartsOverTheMapsCentre)
{
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    GEVector look;
    ASSERT_TRUE(Start("Twofold.scn", look, nullptr, "Brisk"));
    ASSERT_EQ(gWorld.mLocalPlayer, 2u);
    const float centre = gWorld.GetGameMap()->GetWidth() * 0.5f;
    EXPECT_FLOAT_EQ(look.GetX(), centre);
    EXPECT_FLOAT_EQ(look.GetY(), centre);
    End();
    gGameState.Clear();
}

TEST_F(ScenarioStartCamera, AFilesPointOffItsMapStartsOverTheLocalPlayersTown)
{
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const float nan = std::nanf("");
    for (const GE3DPoint kept : {GE3DPoint(-10000.0f, -10000.0f, -10000.0f), GE3DPoint(5000.0f, 20.0f, 0.0f),
                                 GE3DPoint(20.0f, -1.0f, 0.0f), GE3DPoint(nan, nan, nan)}) {
        GEVector look;
        ASSERT_TRUE(Start("Ford.scn", look, &kept));
        EXPECT_NEAR(look.GetX(), 40.0f, 3.0f) << kept.GetX() << " " << kept.GetY();
        EXPECT_NEAR(look.GetY(), 44.0f, 3.0f) << kept.GetX() << " " << kept.GetY();
    }
    // A point on the map is kept.
    const GE3DPoint corner(2.0f, 3.0f, 0.0f);
    GEVector look;
    ASSERT_TRUE(Start("Ford.scn", look, &corner));
    EXPECT_NEAR(look.GetX(), 2.0f, 0.5f);
    EXPECT_NEAR(look.GetY(), 3.0f, 0.5f);
    End();
    gGameState.Clear();
}

} // namespace
