/*
 * Holds the locking, creation and clean-up helpers, the floating point set-up and the packet test
 * that the network sources share. Members made through the two macros are released with
 * DestroyEvent and DestroyLock.
 */
#pragma once
// Small helpers shared by the host's and the client's sources.

#include <cstdint>
#include <cstring>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/UMFastMath.h"

namespace necomms {

// Holds the lock for the length of a scope, so an early return also leaves it. The lock must be
// non-null and outlive the guard, which does not own it.
class Guard {
public:
    explicit Guard(TSCriticalSection* lock) : mLock(lock) { mLock->Enter(); }
    ~Guard() { mLock->Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TSCriticalSection* mLock;
};

inline constexpr int32_t kTimeCritical = 15;

inline void CreateEventOrVerify(TSEvent*& event, const char* file, unsigned long line, const char* text)
{
    if (TSScheduler::CreateEvent(event) != keseOK) ESVerify(file, line, text);
}
inline void CreateLockOrVerify(TSCriticalSection*& lock, const char* file, unsigned long line, const char* text)
{
    if (TSScheduler::CreateCriticalSection(lock) != keseOK) ESVerify(file, line, text);
}
inline void DestroyEvent(TSEvent*& event)
{
    // Null is skipped and the caller's pointer is cleared, so a second call does nothing.
    // DestroyLock works the same way.
    if (event != nullptr) TSScheduler::DestroyEvent(event);
    event = nullptr;
}
inline void DestroyLock(TSCriticalSection*& lock)
{
    if (lock != nullptr) TSScheduler::DestroyCriticalSection(lock);
    lock = nullptr;
}

// 53-bit precision and rounding to nearest, set again whenever they changed.
inline void SetUpFloatingPoint()
{
    if (UMGetFloatingPointPrecision() != kumFPPrecision53) UMSetFloatingPointPrecision(kumFPPrecision53);
    if (UMGetFloatingPointRoundingMode() != kumFPRoundNearest) UMSetFloatingPointRoundingMode(kumFPRoundNearest);
}

// The datagrams of the online service start with one of two signatures.
inline bool IsOnlineServicePacket(const unsigned char* bytes, uint32_t size)
{
    static const unsigned char kLong[] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
    // The size is tested first, so no byte past the datagram is read. A packet of 2 to 5 bytes can
    // match only the short signature, and one of 0 or 1 bytes matches neither.
    if (size >= 6 && std::memcmp(bytes, kLong, 6) == 0) return true;
    return size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFD;
}

} // namespace necomms

// A macro so that __FILE__, __LINE__ and the member's name in the text are those of the calling
// place. It uses this->, so it works only inside member functions.
#define NE_CREATE_EVENT(member) \
    necomms::CreateEventOrVerify(this->member, __FILE__, __LINE__, "TSScheduler::CreateEvent(this->" #member ") == keseOK")
#define NE_CREATE_LOCK(member)                                        \
    necomms::CreateLockOrVerify(this->member, __FILE__, __LINE__, \
                                "TSScheduler::CreateCriticalSection(this->" #member ") == keseOK")
