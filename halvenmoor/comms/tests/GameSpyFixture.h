#pragma once
// The online glue's tests without a lobby: a registry folder of the test's
// own, the clock fixed at 100000 and an ignore list under a key of the
// test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corvane/thread/TMTime.h"
#include "halvenmoor/comms/ZVGameSpy.h"

class GameSpyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gamespy-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        setenv("CORVANE_REGISTRY_DIR", mFolder.c_str(), 1);
        TMFixTimeForTesting(true, 100000);
        settings.ignoreListKey = "Software\\Test\\Ignorees";
    }
    void TearDown() override
    {
        TMFixTimeForTesting(false);
        unsetenv("CORVANE_REGISTRY_DIR");
        std::filesystem::remove_all(mFolder);
    }
    ZVGameSpySettings settings;
    std::string mFolder;
};
