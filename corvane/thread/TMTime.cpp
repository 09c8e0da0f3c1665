/*
 * Scales the platform counter to milliseconds or microseconds, and falls back to PSTimeGetTime
 * when there is no usable rate. TMInitialize writes the rates to plain variables that the readers
 * use without a lock, so it has to run before other threads read the clocks. A test can fix the
 * millisecond clock only; the microsecond clock and the time of day keep moving. Formatting
 * durations uses none of this state.
 */
#include "corvane/thread/TMTime.h"

#include <atomic>
#include <ctime>

#include "corvane/util/UShutdown.h"
#include "corvane/util/UWideString.h"
#include "platform/sync/PSTimer.h"

namespace {

// Set by TMInitialize. The counter is always there on this platform and
// counts nanoseconds, so the clocks are right before it runs as well.
bool sHasCounter = true;
uint64_t sTicksPerMillisecond = 1000000;
float sTicksPerMicrosecond = 1000.0f;

void GiveResolutionBack(bool) { PSTimeEndPeriod(1); }

} // namespace

long TMInitialize()
{
    PSTimeBeginPeriod(1);
    const int64_t frequency = PSQueryPerformanceFrequency();
    sHasCounter = frequency > 0;
    if (sHasCounter) {
        // Whole division: a frequency below 1000 gives 0 here, which TMGetTime checks before it
        // divides.
        sTicksPerMillisecond = uint64_t(frequency) / 1000;
        sTicksPerMicrosecond = float(double(frequency) * 0.000001);
    }
    return URegisterShutdown(GiveResolutionBack);
}

namespace {
std::atomic<bool> sTimeFixed{false};
std::atomic<uint32_t> sFixedTime{0};
} // namespace

void TMFixTimeForTesting(bool fixed, uint32_t milliseconds)
{
    // The time is stored before the flag, so a thread that sees the flag newly set also sees the
    // new time.
    sFixedTime = milliseconds;
    sTimeFixed = fixed;
}

uint32_t TMGetTime()
{
    if (sTimeFixed) return sFixedTime;
    if (!sHasCounter || sTicksPerMillisecond == 0) return PSTimeGetTime();
    // The cast keeps the low 32 bits, so the result wraps to 0 after 4294967296 ms, about 49.7
    // days of counter time. Compare times by unsigned subtraction, not by order.
    return uint32_t(uint64_t(PSQueryPerformanceCounter()) / sTicksPerMillisecond);
}

int64_t TMGetMicroTime()
{
    if (!sHasCounter || !(sTicksPerMicrosecond > 0.0f)) return int64_t(PSTimeGetTime()) * 1000;
    return int64_t(double(PSQueryPerformanceCounter()) / sTicksPerMicrosecond);
}

void TMGetTimeOfDay(TMTime& outTime)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own buffer, where localtime would share a static one between threads.
    localtime_r(&now, &local);
    outTime.mMonth = uint32_t(local.tm_mon);
    outTime.mDay = uint32_t(local.tm_mday);
    outTime.mYear = uint32_t(local.tm_year + 1900);
    outTime.mHour = uint32_t(local.tm_hour);
    outTime.mMinute = uint32_t(local.tm_min);
    outTime.mSecond = uint32_t(local.tm_sec);
}

void TMMakeTimeString(uint32_t duration, UWideString& outText, uint32_t unitsPerSecond, bool brief)
{
    // In 64 bits, so that large units per second cannot wrap the products;
    // no units per second at all counts as one.
    const uint64_t u = unitsPerSecond != 0 ? unitsPerSecond : 1;
    const uint64_t t = duration;
    // For 3723456 units at 1000 per second: 1 hour leaves 123456, 2 minutes leave 3456, 3 seconds
    // leave a fraction of 456.
    const int hours = int(t / (u * 3600));
    const uint64_t r1 = t - uint64_t(hours) * u * 3600;
    const int minutes = int(r1 / (u * 60));
    const uint64_t r2 = r1 - uint64_t(minutes) * u * 60;
    const int seconds = int(r2 / u);
    const int fraction = int(r2 - uint64_t(seconds) * u);

    if (hours != 0) {
        if (brief) {
            sprintf(outText, "%d hrs,  %d mins,  %d secs", hours, minutes, seconds);
        } else {
            sprintf(outText, "%d hrs,  %d mins,  %d secs,  %d ms", hours, minutes, seconds, fraction);
        }
    } else if (minutes != 0) {
        if (brief) {
            sprintf(outText, "%d mins,  %d secs", minutes, seconds);
        } else {
            sprintf(outText, "%d mins,  %d secs,  %d ms", minutes, seconds, fraction);
        }
    } else if (seconds != 0) {
        if (brief) {
            sprintf(outText, "%d secs", seconds);
        } else {
            sprintf(outText, "%d secs,  %d ms", seconds, fraction);
        }
    } else if (brief) {
        sprintf(outText, "Under 1 second");
    } else {
        sprintf(outText, "%d ms", fraction);
    }
}

void TMMakeTimeString(uint32_t start, uint32_t end, UWideString& outText, uint32_t unitsPerSecond, bool brief)
{
    // Unsigned subtraction stays right across one wrap of the clock: start 4294967290 and end 10
    // give 16.
    TMMakeTimeString(end - start, outText, unitsPerSecond, brief);
}
