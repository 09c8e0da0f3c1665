#pragma once
// Events and waits. An event is set or clear; a manually reset event stays set
// until it is cleared, an automatically reset one is cleared by the one wait
// it ends. Built on eventfd: the descriptor is readable while the event is set.
//
// A wait may cover several events and plain descriptors (a socket, say) at
// once; it ends on the first of them, in the order given, that is set or
// readable. Of the events, only the one that ended the wait is reset.

#include <cstddef>
#include <cstdint>

struct PSEvent;

inline constexpr uint32_t kpsInfinite = 0xFFFFFFFFu;        // a time-out that never ends
inline constexpr uint32_t kpsWaitTimeout = 258;              // nothing became set in time
inline constexpr uint32_t kpsWaitFailed = 0xFFFFFFFFu;       // errno tells why
inline constexpr size_t kpsMaximumWaitItems = 64;

// 0 and the new event in outEvent, or an errno value (outEvent untouched).
int PSCreateEvent(bool manualReset, bool initiallySet, PSEvent** outEvent);
// Closes the event; a null event is ignored. No thread may still wait on it.
void PSCloseEvent(PSEvent* event);

// 0, or an errno value.
int PSSetEvent(PSEvent* event);
int PSResetEvent(PSEvent* event);
bool PSIsEventManualReset(const PSEvent* event);

// One thing a wait covers: an event, or (event null) a descriptor that ends
// the wait when it is readable, hung up or in error. A descriptor is never
// read by the wait.
struct PSWaitItem {
    PSEvent* event = nullptr;
    int fd = -1;

    static PSWaitItem Event(PSEvent* e) { return PSWaitItem{e, -1}; }
    static PSWaitItem Readable(int descriptor) { return PSWaitItem{nullptr, descriptor}; }
};

// 0 when the event was or became set (an automatically reset event is then
// clear again), kpsWaitTimeout, or kpsWaitFailed with errno set.
uint32_t PSWaitForEvent(PSEvent* event, uint32_t milliseconds);

// The index of the first item, in the order given, that is set or readable
// (only that item, when it is an automatically reset event, is reset),
// kpsWaitTimeout, or kpsWaitFailed with errno set (EINVAL for no items or
// more than kpsMaximumWaitItems, EBADF for a closed descriptor).
uint32_t PSWaitForAny(const PSWaitItem* items, size_t count, uint32_t milliseconds);
uint32_t PSWaitForAnyEvent(PSEvent* const* events, size_t count, uint32_t milliseconds);
