#include <gtest/gtest.h>

#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/shell/ZVPlayWiringHUD.h"
#include "halvenmoor/shell/ZVSoundStart.h"

// The players' code and the game messages reach the sound table through the
// players' services: a game on screen installs the outlet with its HUD and
// takes it away with it. Without a loaded table or a sound engine every
// entry (and the empty ones) plays nothing and fails nothing.
TEST(LocalPlayerSounds, TheOutletIsInstalledWithTheHUDAndPlaysTableEntriesSafely)
{
    ZVInstallLocalPlayerSounds();
    ASSERT_TRUE(gPlayerServices.mPlaySound);
    ASSERT_EQ(gSoundManager, nullptr);
    for (int32_t entry : {942, 974, 1159, 0, -1, 1 << 30}) gPlayerServices.mPlaySound(entry);
    ZVRemoveLocalPlayerSounds();
    EXPECT_FALSE(gPlayerServices.mPlaySound);
}
