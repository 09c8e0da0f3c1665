#pragma once
// An event: set or clear. A manually reset event stays set until cleared; an
// automatically reset one is cleared by the single wait that it ends. Made and
// destroyed only through TSScheduler::CreateEventA and TSScheduler::DestroyEvent.

#include "platform/sync/PSEvent.h"

class TSScheduler;

class TSEvent {
public:
    TSEvent(const TSEvent&) = delete;
    TSEvent& operator=(const TSEvent&) = delete;

    // 0, or 1 when the platform refuses (error recorded).
    long Set();
    long Clear();
    // Milliseconds, 0xFFFFFFFF for ever: 0 when the event was or became set,
    // 17 on time-out, 1 when the wait failed (error recorded).
    long Wait(unsigned long milliseconds);

    bool GetIsManuallyReset() const { return mManuallyReset; }
    // The platform handle (a PSEvent), for waits on several events.
    operator void*() const { return mHandle; }
    PSEvent* GetHandle() const { return mHandle; }

    // Waits for the first of count events, in the order given, that is or
    // becomes set; only that one, when automatically reset, is cleared.
    // 0 with its index in outIndex, 17 on time-out, 1 when the wait failed
    // (error recorded), 10 for no events or more than 64.
    static long WaitForAny(TSEvent* const* events, unsigned long count, unsigned long milliseconds,
                           unsigned long& outIndex);

private:
    friend class TSScheduler;
    TSEvent(PSEvent* handle, bool manuallyReset) : mHandle(handle), mManuallyReset(manuallyReset) {}
    ~TSEvent();

    PSEvent* mHandle;
    bool mManuallyReset;
};
