#pragma once
// The network page of the lobby's debug view: what the communications
// object knows of the ticks it received or sent, its lag and loss
// simulation, its tuning and, on the host, every client's last answer.
//
// The page is written from a snapshot taken under the communications
// object's debug lock, so that a text control never waits on the network.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"

class NESynchronousCommunications;
class UITextLabel;

// One client's answers as the host keeps them.
struct ZVNetworkDebugResponse {
    bool mHasPlayer = false; // a world player sits on the slot
    UWideString mPlayerName;
    uint8_t mSlot = 0;
    uint32_t mCurrentCT = 0;
    uint32_t mLastResponseMs = 0;
    uint32_t mAverageResponseMs = 0;
    uint32_t mLastPhysicsMs = 0;
    uint32_t mAveragePhysicsMs = 0;
    uint32_t mLastPhysicsCT = 0;
    bool mResponded = false; // to the last communications tick sent
};

struct ZVNetworkDebugInfo {
    bool mIsServer = false;
    // A client.
    uint32_t mLastCTReceived = 0;
    uint32_t mCurrentCT = 0;
    uint32_t mPhysicsCTsProcessed = 0;
    uint32_t mLagMinimumMs = 0;
    uint32_t mLagMaximumMs = 0;
    int32_t mReceiveLossPercent = 0;
    int32_t mSendLossPercent = 0;
    // The host.
    uint32_t mServerCT = 0;
    uint32_t mSinceLastSentMs = 0;
    uint32_t mTuneState = 0; // 0 .. 5, see ZVNetworkTuneStateName
    uint32_t mResends = 0;
    uint32_t mTuneLoopIterations = 0;
    uint32_t mSendIntervalMs = 0;
    uint32_t mSendIntervalCount = 0;
    uint32_t mPhysicsTicksPerCT = 0;
    uint32_t mResponsesSinceLastCT = 0;
    std::vector<ZVNetworkDebugResponse> mResponses;
};

// "Start", "No Errors", "Slow Client Response", "Resend To Client", "Boot
// Laggers", "Boot Slowest Responder"; a state past them is "Unknown".
const char* ZVNetworkTuneStateName(uint32_t state);
// The page's lines in order, each ending as the page shows it.
std::vector<std::string> ZVNetworkDebugLines(const ZVNetworkDebugInfo& info);
// What the communications object knows now (taken under its debug lock);
// figures it does not keep stay 0.
ZVNetworkDebugInfo ZVGatherNetworkDebugInfo(NESynchronousCommunications& communications);
// Empties the control, then adds the page's lines one by one. Without a
// control nothing happens; without a communications object the page stays
// empty.
void ZVWriteNetworkDebugPage(UITextLabel* control, const ZVNetworkDebugInfo& info);
void ZVWriteNetworkDebugPage(UITextLabel* control);
