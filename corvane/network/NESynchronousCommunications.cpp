/*
 * Keeps the state that both ends of a game share: a lock for the debug figures and, for each
 * direction, a snapshot of protocol 0's byte counter with its time. A rate call takes the growth
 * since the snapshot, moves the snapshot forward and returns bytes per second. With no protocol
 * loaded the counter reads as 0.
 */
#include "corvane/network/NESynchronousCommunications.h"

#include "corvane/error/ESError.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

NEProtocol* NEGetProtocolZero()
{
    NEProtocol* protocol = nullptr;
    if (NEProtocol::GetProtocol(0, protocol) != keseOK) return nullptr;
    return protocol;
}

NESynchronousCommunications::NESynchronousCommunications(uint32_t numberOfCTsProcessedInPhysics)
    : mNumberOfCTsProcessedInPhysics(numberOfCTsProcessedInPhysics)
{
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mDebugInfoLock) == keseOK);
    NEProtocol* protocol = NEGetProtocolZero();
    const uint32_t now = NEGetTime();
    mReceiveRateBytes = protocol != nullptr ? protocol->GetBytesReceived() : 0;
    mSendRateBytes = protocol != nullptr ? protocol->GetBytesSent() : 0;
    mReceiveRateTime = now;
    mSendRateTime = now;
}

NESynchronousCommunications::~NESynchronousCommunications()
{
    if (mDebugInfoLock != nullptr) TSScheduler::DestroyCriticalSection(mDebugInfoLock);
}

void NESynchronousCommunications::LockDebugInfo() { mDebugInfoLock->Enter(); }
void NESynchronousCommunications::UnlockDebugInfo() { mDebugInfoLock->Leave(); }

namespace {
uint32_t Rate(uint32_t total, uint32_t& snapshotBytes, uint32_t& snapshotTime)
{
    const uint32_t now = NEGetTime();
    const uint32_t elapsed = now - snapshotTime;
    // The 32-bit difference stays right when the counter wraps once between two calls, and as a
    // 64-bit value it cannot overflow when multiplied by 1000. 1500 bytes in 250 ms give 1500 *
    // 1000 / 250 = 6000.
    const uint64_t bytes = total - snapshotBytes;
    snapshotBytes = total;
    snapshotTime = now;
    if (elapsed == 0) return 0;
    return static_cast<uint32_t>(bytes * 1000 / elapsed);
}
} // namespace

uint32_t NESynchronousCommunications::GetCurrentSendBytesPerSec()
{
    NEProtocol* protocol = NEGetProtocolZero();
    return Rate(protocol != nullptr ? protocol->GetBytesSent() : 0, mSendRateBytes, mSendRateTime);
}

uint32_t NESynchronousCommunications::GetCurrentReceiveBytesPerSec()
{
    NEProtocol* protocol = NEGetProtocolZero();
    return Rate(protocol != nullptr ? protocol->GetBytesReceived() : 0, mReceiveRateBytes, mReceiveRateTime);
}
