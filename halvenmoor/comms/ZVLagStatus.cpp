#include "halvenmoor/comms/ZVLagStatus.h"

#include <atomic>

#include "halvenmoor/comms/ZVGameMessages.h"

namespace {

std::atomic<uint16_t> sLaggingPlayers{0};

} // namespace

uint16_t ZVGetLaggingPlayers() { return sLaggingPlayers.load(std::memory_order_relaxed); }

void ZVNoteLagStatus(const NEMessage& message)
{
    if (message.GetType() != kzvmtLagStatus) return;
    const auto* status = dynamic_cast<const ZVMLagStatus*>(&message);
    if (status == nullptr) return;
    sLaggingPlayers.store(status->mLag, std::memory_order_relaxed);
}

void ZVClearLaggingPlayers() { sLaggingPlayers.store(0, std::memory_order_relaxed); }
