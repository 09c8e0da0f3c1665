#pragma once
// The lock-step simulation's clock and switches as the units and their goals
// read them: the simulation time in milliseconds, the game-started byte and
// the one random generator. The simulation thread owns and advances them;
// nothing else writes them while a game runs. Tests set them directly.

#include <cstdint>

class URandom;

struct ZVSimulationClock {
    // Simulation time of the current step (ms since the game began).
    uint32_t mNowMs = 0;
    // Set once the game is in play (not the screen's notion of it).
    uint8_t mGameStarted = 0;
    // Set while the world suspends the goals' update stamps.
    uint8_t mSuspendGoalUpdates = 0;
    // Keeps every new unit's facing fixed (2*pi) instead of a random one.
    uint8_t mFixedFacing = 0;
    // The lock-step generator; null outside a game.
    URandom* mRandom = nullptr;
    // The step the movement models integrate over: its length in seconds
    // and milliseconds, steps per simulated second, and the factor every
    // collision push is multiplied by (1 until the world is crowded).
    float mStepSeconds = 0.05f;
    float mStepRate = 20.0f;
    float mStepMilliseconds = 50.0f;
    float mCollisionPushScale = 1.0f;
};

ZVSimulationClock& ZVGetSimulationClock();
