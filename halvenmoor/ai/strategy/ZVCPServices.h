#pragma once
// What a computer player asks of the game around it: the game's options, the
// simulation's clock and its one lock-step generator. The game's session
// installs them once; unset, a computer player sees default options, time 0
// and draws that always give the lowest value.

#include <cstdint>
#include <functional>

// The options of the game that a computer player reads.
struct ZVCPGameOptions {
    int32_t mDifficultyLevel = 0;   // 0 easy, 1 medium, 2 hard
    int32_t mDifficultySlider = 0;  // 1 to 10; 0 none
    int32_t mStartingResources = 0; // 1: the death-match setting
    int32_t mGameVariant = 0;
    int32_t mMapTypeStringID = 0;
    bool mPresetFlag = false;       // the players' settings are preset (a scenario)
};

struct ZVCPServices {
    std::function<ZVCPGameOptions()> mGameOptions;
    std::function<uint32_t()> mGameTime;
    // A whole number from low to high, and a real in [0, 1), both from the
    // simulation's generator.
    std::function<int32_t(int32_t low, int32_t high)> mRandomBetween;
    std::function<double()> mRandomUnit;

    ZVCPGameOptions GameOptions() const { return mGameOptions ? mGameOptions() : ZVCPGameOptions{}; }
    uint32_t GameTime() const { return mGameTime ? mGameTime() : 0; }
    int32_t RandomBetween(int32_t low, int32_t high) const { return mRandomBetween ? mRandomBetween(low, high) : low; }
    double RandomUnit() const { return mRandomUnit ? mRandomUnit() : 0.0; }
};

ZVCPServices& ZVGetComputerPlayerServices();
