#pragma once
// The sample world a fuzz target plays in, started once from the program
// folder (CORVANE_GAME_DIR): without it the target has nothing to play and
// stops at once, saying why.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"

inline HeadlessSampleWorld* StartFuzzSampleWorld(const char* target)
{
    const std::string game = HeadlessSampleWorld::GameFolder();
    if (game.empty()) {
        std::fprintf(stderr, "%s: CORVANE_GAME_DIR is not set\n", target);
        std::abort();
    }
    auto* world = new HeadlessSampleWorld;
    for (const std::string& problem : world->Start(game)) std::fprintf(stderr, "%s: start-up: %s\n", target, problem.c_str());
    return world;
}
