#pragma once
// The start every on-screen test of a game shares: skipped without a
// display or a whole staged program folder; a fresh settings folder of the
// test's own (its name the given one) and the intro movies skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScreenHands.h"
#include "halvenmoor/shell/ZVIntroMovies.h"

namespace screenhands {

class OnScreenTest : public ::testing::Test {
protected:
    explicit OnScreenTest(const char* profileName) : mProfileName(profileName) {}
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        game = StagedProgramFolder();
        if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
        profile = FreshProfile(mProfileName);
        ASSERT_NE(profile, "");
        gIntroMovieSkipPressed = [] { return true; };
    }

    // The staged program folder and the test's settings folder.
    const char* game = nullptr;
    std::string profile;

private:
    const char* mProfileName;
};

} // namespace screenhands
