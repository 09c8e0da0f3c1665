/*
 * Forwards to the platform event and turns its results into the engine's codes, recording the
 * native error on failure. Set and Clear get that error as the return value, while the waits take
 * it from errno.
 */
#include "corvane/thread/TSEvent.h"

#include <cerrno>

#include "corvane/error/ESError.h"

namespace {
constexpr long kTimeOut = 17;
constexpr long kOutOfRange = 10;
constexpr long kPlatformFailure = 1;

long Record(int error)
{
    ESRecordNativeError(static_cast<unsigned long>(error));
    return kPlatformFailure;
}
} // namespace

TSEvent::~TSEvent() { PSCloseEvent(mHandle); }

long TSEvent::Set()
{
    const int error = PSSetEvent(mHandle);
    return error == 0 ? keseOK : Record(error);
}

long TSEvent::Clear()
{
    const int error = PSResetEvent(mHandle);
    return error == 0 ? keseOK : Record(error);
}

long TSEvent::Wait(unsigned long milliseconds)
{
    switch (PSWaitForEvent(mHandle, static_cast<uint32_t>(milliseconds))) {
    case 0: return keseOK;
    case kpsWaitTimeout: return kTimeOut;
    default: return Record(errno);
    }
}

long TSEvent::WaitForAny(TSEvent* const* events, unsigned long count, unsigned long milliseconds,
                         unsigned long& outIndex)
{
    // The upper limit also keeps the copy below within the fixed handles array.
    if (events == nullptr || count == 0 || count > kpsMaximumWaitItems) return kOutOfRange;
    PSEvent* handles[kpsMaximumWaitItems];
    for (unsigned long i = 0; i < count; ++i) handles[i] = events[i] != nullptr ? events[i]->mHandle : nullptr;
    for (unsigned long i = 0; i < count; ++i) {
        // One null entry refuses the whole call before any waiting, so no event is cleared.
        if (handles[i] == nullptr) return Record(EINVAL);
    }
    const uint32_t result = PSWaitForAnyEvent(handles, count, static_cast<uint32_t>(milliseconds));
    if (result == kpsWaitTimeout) return kTimeOut;
    if (result == kpsWaitFailed) return Record(errno);
    // Written only on success; after a time-out or failure the caller's value is unchanged.
    outIndex = result;
    return keseOK;
}
