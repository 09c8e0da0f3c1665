#pragma once
// A headless game on the sample data for the calamity tests: two towns,
// one tick run (it sets the step length), and the calamity manager left as
// the table made it.

#include <gtest/gtest.h>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/world/ZVWorld.h"

class HeadlessCalamityGame : public HeadlessSampleGame {
protected:
    void BeginGame()
    {
        BeginTwoTownsApart();
        RunUntil([] { return false; }, 1);
    }
    void TearDown() override
    {
        ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
        ZVCalamityManager::GetSingleton().LoadCalamityClasses();
        HeadlessSampleGame::TearDown();
    }
    static ZVCalamityManager& Manager() { return ZVCalamityManager::GetSingleton(); }
    static ZVContagionManager& Groups()
    {
        ZVContagionManager* groups = gWorld.GetContagionManager();
        EXPECT_NE(groups, nullptr);
        return *groups;
    }
};
