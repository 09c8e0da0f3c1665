#pragma once
// The scenario's game counter: a named stopwatch that counts up to its
// length while it is not paused. It has run out when the time counted
// reaches the length, unless it shows its caption only.

#include <cstdint>

#include "corvane/util/UWideString.h"

class FSFile;
class ZVArchive;

class ZVSMCounter {
public:
    ZVSMCounter() = default;
    ZVSMCounter(const UWideString& text, uint32_t seconds, bool countsDown, bool captionOnly);
    virtual ~ZVSMCounter() = default;

    void Update(int32_t milliseconds);
    void Pause() { mPaused = 1; }
    void Resume() { mPaused = 0; }
    bool HasRunOut() const { return mElapsed == mLength && mCaptionOnly == 0; }
    // The seconds the display shows: the time left when counting down, else
    // the time counted.
    int32_t GetDisplaySeconds() const { return (mCountsDown == 1 ? mLength - mElapsed : mElapsed) / 1000; }

    long Visit(ZVArchive& a);
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(FSFile& file);

    UWideString mText;
    int32_t mElapsed = 0;
    int32_t mLength = 0;
    uint8_t mCountsDown = 0;
    uint8_t mCaptionOnly = 0;
    uint8_t mPaused = 0;
};
