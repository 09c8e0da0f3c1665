#include "corvane/util/ESProfile.h"

std::map<UWideString, ESProfileHistory> ESProfile::sProfileHistory;

ESProfile::ESProfile(unsigned long)
{
}

ESProfile::~ESProfile() = default;

void ESProfileHistory::Clear()
{
    for (uint64_t& time : mTimes) time = 0;
    for (uint64_t& value : mValues) value = 0;
    mTimes[kMinimumTime] = kUnsetMinimum;
    mInMicroseconds = false;
}

void ESProfileHistory::ConvertMicrosecondsToMilliseconds()
{
    for (int i = 0; i < kTimeCount; ++i) {
        if (i == kMinimumTime && mTimes[i] == kUnsetMinimum) continue;
        mTimes[i] /= 1000;
    }
    mInMicroseconds = false;
}

void ESProfileHistory::ConvertMillisecondsToMicroseconds()
{
    for (int i = 0; i < kTimeCount; ++i) {
        if (i == kMinimumTime && mTimes[i] == kUnsetMinimum) continue;
        mTimes[i] *= 1000;  // wraps, as unsigned arithmetic does
    }
    mInMicroseconds = true;
}
