/*
 * Holds the last lag mask in an atomic, so that the receiving thread can write it while another
 * reads. The mask is stored before the listener is called, so a listener that asks for it gets the
 * new word.
 */
#include "halvenmoor/comms/ZVLagStatus.h"

#include <atomic>

#include "halvenmoor/comms/ZVGameMessages.h"

namespace {

std::atomic<uint16_t> sLaggingPlayers{0};
std::atomic<ZVLagStatusListener> sListener{nullptr};

} // namespace

uint16_t ZVGetLaggingPlayers() { return sLaggingPlayers.load(std::memory_order_relaxed); }

void ZVNoteLagStatus(const NEMessage& message)
{
    if (message.GetType() != kzvmtLagStatus) return;
    const auto* status = dynamic_cast<const ZVMLagStatus*>(&message);
    if (status == nullptr) return;
    sLaggingPlayers.store(status->mLag, std::memory_order_relaxed);
    // Loaded once, so a listener cleared meanwhile cannot turn null between test and call.
    if (const ZVLagStatusListener listener = sListener.load()) listener(status->mLag, status->mFlag != 0);
}

void ZVClearLaggingPlayers() { sLaggingPlayers.store(0, std::memory_order_relaxed); }

void ZVSetLagStatusListener(ZVLagStatusListener listener) { sListener.store(listener); }
