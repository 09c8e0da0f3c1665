#pragma once
// The profiling interface. Callers keep their profiling calls; this build
// measures nothing, so every operation is empty and the history stays empty.

#include <cstdint>
#include <map>
#include <vector>

#include "corvane/util/UWideString.h"

// One profile's record. Times are in milliseconds or, with the unit flag set,
// in microseconds.
struct ESProfileHistory {
    static constexpr int kTimeCount = 7;
    static constexpr int kMinimumTime = 5;  // starts at the largest value
    static constexpr int kValueCount = 4;
    static constexpr uint64_t kUnsetMinimum = UINT64_MAX;

    ESProfileHistory() { Clear(); }

    // Every value 0 but the minimum, which becomes the largest value; the
    // unit flag false. The name is kept.
    void Clear();
    // Divides (multiplies) the seven times by 1000; an unset minimum stays
    // unset. The first clears the unit flag, the second sets it.
    void ConvertMicrosecondsToMilliseconds();
    void ConvertMillisecondsToMicroseconds();

    UWideString mName;
    uint64_t mTimes[kTimeCount];
    uint64_t mValues[kValueCount];  // untouched by the conversions
    bool mInMicroseconds;
};

class ESProfile {
public:
    explicit ESProfile(unsigned long type = 0);
    ~ESProfile();

    void StartProfile(const UWideString&, bool, bool, long, bool) {}
    void StartProfile(const char*, bool, bool, long, bool) {}
    void StartProfile() {}
    void EndProfile(bool) {}
    uint64_t ReportLastTime() const { return 0; }

    static void InitializeProfiler() {}
    static void ShutdownProfiler() {}
    static void SetCanTrackMemory(bool) {}
    static bool GetCanTrackMemory() { return false; }
    static void ClearAllRecords() {}
    static void GetAllProfilesOfType(unsigned long, std::vector<ESProfileHistory>&) {}
    // True, leaving history as it is.
    static bool GetProfileInformation(const UWideString&, ESProfileHistory&) { return true; }
    static const std::map<UWideString, ESProfileHistory>& GetProfileHistory() { return sProfileHistory; }

private:
    static std::map<UWideString, ESProfileHistory> sProfileHistory;
};
