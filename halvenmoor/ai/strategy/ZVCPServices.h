#pragma once
// What a computer player asks of the game around it: the game's options, the
// simulation's clock and its one lock-step generator. The game's session
// installs them once; unset, a computer player sees default options, time 0
// and draws that always give the lowest value.

#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"

class ZVComputerPlayer;

// The options of the game that a computer player reads.
struct ZVCPGameOptions {
    int32_t mDifficultyLevel = 0;   // 0 easy, 1 medium, 2 hard
    int32_t mDifficultySlider = 0;  // 1 to 10; 0 none
    int32_t mStartingResources = 0; // 1: the death-match setting
    int32_t mGameVariant = 0;
    int32_t mMapTypeStringID = 0;
    bool mPresetFlag = false;       // the players' settings are preset (a scenario)
    bool mVictoryAllowed = true;    // a player may win (and so give up)
    bool mHeaderRestored = false;   // the options came from a saved game's header
};

// The texts of the resignation question, formatted with the computer
// player's name: the question, and the question to the only active one.
inline constexpr int32_t kzvcpResignationQuestionString = 34821;
inline constexpr int32_t kzvcpLastResignationQuestionString = 34822;

// What a computer player asks of the user of this machine. Installed by the
// program on screen; unset (a game without a screen), nobody is asked.
struct ZVCPQuestions {
    // Whether this machine asks at all: the host of a session in its
    // closing state does not.
    std::function<bool()> mMayAsk;
    // This machine's player (its number), or none.
    std::function<bool(uint32_t& number)> mLocalPlayer;
    // Asks whether the computer player (its number) may resign: the text
    // of the question (one of the two above), with its name. The answer
    // comes back through ZVComputerPlayer::AnswerResignation with the
    // player's number and the serial given here.
    std::function<void(uint32_t player, uint32_t serial, int32_t textId, const UWideString& name)> mAskResignation;
    // The answer travels to every machine as the resignation order (1 yes,
    // 0 no).
    std::function<void(uint32_t player, uint8_t resign)> mSendResignation;
};

ZVCPQuestions& ZVGetComputerPlayerQuestions();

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

// A scenario that takes the computer players over: while mControlled is set
// their new epochs bring only the tech tree's refresh (no new favourites, no
// epoch rush, no catch-up). mKeepControl is the scenario's wish that they
// still look after the units they gain and lose. Game-wide bytes, clear
// outside such a scenario and set by the scenario's own start.
struct ZVCPScenarioControl {
    uint8_t mControlled = 0;
    uint8_t mKeepControl = 0;
};

ZVCPScenarioControl& ZVGetComputerPlayerScenarioControl();

// The one-time powers a computer player uses at once: the immediate one-shot
// message of a power node runs on this machine's simulation as its handler
// runs a received one, after the message's own checks, and is never sent
// (every machine runs the same computer player). Whether it ran; unset,
// nothing runs.
struct ZVCPPowerOrders {
    std::function<bool(ZVComputerPlayer& player, uint32_t nodeID)> mRunOneShot;
};

ZVCPPowerOrders& ZVGetComputerPlayerPowerOrders();
