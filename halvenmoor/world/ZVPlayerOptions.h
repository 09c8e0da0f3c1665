#pragma once
// One player entry of a game's set-up: who plays the slot, with which
// civilisation choice, name, start position and team.

#include <cstdint>

#include "corvane/util/UWideString.h"

class FSFile;

class ZVPlayerOptions {
public:
    ZVPlayerOptions();
    ZVPlayerOptions(const ZVPlayerOptions&) = default;
    ZVPlayerOptions& operator=(const ZVPlayerOptions& other);

    // Saved form: kind, name, first value, slot index, start position, team,
    // third value, the three flags (a byte each) and civilisation. Stops at
    // the first failed write and returns it.
    long Save(FSFile& file) const;
    // Reads the same form; previous kind becomes kind. The two values are
    // handed through by the caller and not needed here.
    long Load(int32_t value1, int32_t value2, FSFile& file);

    int32_t mKind = 3; // 0 computer, 1 human, 2 flagged human, other: not in play
    int32_t mPreviousKind = 3;
    int32_t mCivilization = 1; // premade civilisation index, 0 random
    UWideString mName;
    int32_t mValue1 = 0;
    int32_t mValue2 = 0;
    int32_t mSlotIndex = 0;
    int32_t mStartPosition = 0;
    int32_t mTeam = 0;
    int32_t mValue3 = 0;
    int32_t mValue4 = 0;
    bool mLocal = false;
    bool mFlag2 = false;
    bool mScenarioSlot = true;

    // The entry every game-options object starts from.
    static const ZVPlayerOptions& GetDefault();
};
