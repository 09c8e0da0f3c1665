#include "corvane/thread/TSScheduler.h"

#include <new>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSReadWriteLock.h"

namespace {
constexpr long kPlatformFailure = 1;
constexpr long kOutOfMemory = 8;
} // namespace

long TSScheduler::CreateCriticalSection(TSCriticalSection*& outSection)
{
    outSection = new (std::nothrow) TSCriticalSection();
    return outSection != nullptr ? keseOK : kOutOfMemory;
}

long TSScheduler::CreateEventA(TSEvent*& outEvent, bool manuallyReset)
{
    PSEvent* handle = nullptr;
    const int error = PSCreateEvent(manuallyReset, false, &handle);
    if (error != 0) {
        ESRecordNativeError(static_cast<unsigned long>(error));
        return kPlatformFailure;
    }
    TSEvent* event = new (std::nothrow) TSEvent(handle, manuallyReset);
    if (event == nullptr) {
        PSCloseEvent(handle);
        return kOutOfMemory;
    }
    outEvent = event;
    return keseOK;
}

long TSScheduler::CreateReadWriteLock(TSReadWriteLock*& outLock)
{
    TSCriticalSection* writerSection = nullptr;
    long result = CreateCriticalSection(writerSection);
    if (result != keseOK) return result;

    TSEvent* writeGate = nullptr;
    result = CreateEventA(writeGate, false);
    if (result != keseOK) {
        DestroyCriticalSection(writerSection);
        return result;
    }

    TSEvent* readGate = nullptr;
    result = CreateEventA(readGate, true);
    if (result != keseOK) {
        DestroyCriticalSection(writerSection);
        DestroyEvent(writeGate);
        return result;
    }

    TSReadWriteLock* lock = new (std::nothrow) TSReadWriteLock(writerSection, writeGate, readGate);
    if (lock == nullptr) {
        DestroyCriticalSection(writerSection);
        DestroyEvent(writeGate);
        DestroyEvent(readGate);
        return kOutOfMemory;
    }
    outLock = lock;
    return keseOK;
}

void TSScheduler::DestroyCriticalSection(TSCriticalSection* section) { delete section; }

void TSScheduler::DestroyEvent(TSEvent* event) { delete event; }

void TSScheduler::DestroyReadWriteLock(TSReadWriteLock* lock) { delete lock; }
