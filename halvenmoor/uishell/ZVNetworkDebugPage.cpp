/*
 * Turns the state of the communications object into lines of text for the debug page. Data moves
 * in one direction: a gather step copies figures into a ZVNetworkDebugInfo while the debug lock is
 * held, a formatting step turns that snapshot into strings, and a writing step puts them into the
 * label. The formatting step reads nothing but the snapshot, so it needs neither the lock nor a
 * live session. The snapshot's mIsServer decides which of the two page layouts is produced.
 */
#include "halvenmoor/uishell/ZVNetworkDebugPage.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "corvane/network/NEClock.h"
#include "corvane/network/NELagLossSimulator.h"
#include "corvane/network/NEMessageManager.h"
#include "corvane/network/NESynchronousClient.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"

namespace {

// The page's formats are our own; what goes into them are numbers and the
// players' names, each as an argument.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Formatting runs twice, first to measure and then to write. The first run uses up its
    // argument list, so it gets a copy and the original stays usable for the second.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    // A negative length is a formatting error and zero is an empty result; both return an empty
    // string.
    if (length > 0) {
        // vsnprintf also writes a terminating zero, so the buffer is one byte longer than the text
        // while it is filled. The second resize drops that byte, which would otherwise count as
        // part of the string.
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(size_t(length));
    }
    va_end(arguments);
    return text;
}

// The page prints its counters with %d, so a counter with all bits set appears as -1 and not as
// 4294967295.
int Signed(uint32_t value) { return static_cast<int>(value); }

// Converting a float that does not fit the integer type is undefined, so NaN and infinities become
// 0 and the rest is clamped before the cast. The cast drops the fraction: 12.9 gives 12.
int32_t Percent(float value) { return std::isfinite(value) ? static_cast<int32_t>(std::clamp(value, -1000.0f, 1000.0f)) : 0; }

// The client's side of the page.
void GatherClient(NESynchronousClient& client, ZVNetworkDebugInfo& info)
{
    info.mLastCTReceived = client.GetLastTickReceived();
    info.mCurrentCT = client.GetCurrentCommunicationsTick();
    info.mPhysicsCTsProcessed = client.GetNumberOfCTsProcessedInPhysics();
    // Without a simulator the lag and loss figures keep their initial zeros.
    if (const NELagLossSimulator* lag = client.GetLagLossSimulator()) {
        lag->GetLagRange(info.mLagMinimumMs, info.mLagMaximumMs);
        info.mReceiveLossPercent = Percent(lag->GetReceiveLossPercentage());
        info.mSendLossPercent = Percent(lag->GetSendLossPercentage());
    }
}

// The host's side: its tick, its interval and every registered client's
// last answers.
void GatherServer(NESynchronousServer& server, ZVNetworkDebugInfo& info)
{
    info.mServerCT = server.GetCurrentCommunicationsTick();
    const uint32_t interval = server.GetSendInterval();
    // The marker for no interval is shown as 0, not as a huge number of milliseconds.
    info.mSendIntervalMs = interval == kneNoTicks ? 0 : interval;
    info.mPhysicsTicksPerCT = server.GetPTsPerCT();
    const NETuningFigures tuning = server.GetTuningFigures();
    info.mTuneState = tuning.mState;
    info.mResends = tuning.mResends;
    info.mTuneLoopIterations = tuning.mHolds;
    info.mSendIntervalCount = tuning.mSlowDownSteps;
    NEMessageManager* manager = server.GetMessageManager();
    // The tuning figures above need no message manager; everything below does, so without one the
    // page has no responses.
    if (manager == nullptr) return;
    if (server.GetLastCTMessageID() != kneNoMessageNumber) {
        const uint32_t sent = manager->GetSendTime(server.GetLastCTMessageID());
        // The difference is taken modulo 2^32, so it survives a wrap of the clock: sent at
        // 0xFFFFFFF0 and read at 0x10 gives 32 ms. A send time of 0 counts as unknown and leaves
        // the figure at 0.
        if (sent != 0) info.mSinceLastSentMs = NEGetTime() - sent;
    }
    std::set<uint8_t> unanswered;
    const uint32_t lastTick = server.GetLastCTMessageID();
    if (lastTick != kneNoMessageNumber) {
        // Walks the slots that still owe an answer to the last tick. The insert is part of the
        // condition: a slot seen before ends the walk, so it cannot circle forever if answers
        // change the list in the meantime.
        for (uint8_t slot = manager->FirstUnanswered(lastTick); slot != kneSlotAll && unanswered.insert(slot).second;
             slot = manager->NextUnanswered(slot, lastTick)) {
        }
    }
    // Player names exist only on the game's own server class. For another kind of server this is
    // null and the responses carry no player.
    auto* game = dynamic_cast<ZVServer*>(&server);
    // The host's own slot number is the upper bound, so the host does not appear among the
    // responses.
    for (uint32_t slot = 0; slot < kneSlotHost; ++slot) {
        const auto s = static_cast<uint8_t>(slot);
        if (!manager->IsRegistered(s)) continue;
        NEPlayerStatistics stats;
        if (!manager->GetStatistics(s, stats)) continue;
        ZVNetworkDebugResponse r;
        r.mSlot = s;
        // The world player whose machine this is.
        if (game != nullptr)
            for (uint32_t player = 0; player < 32 && !r.mHasPlayer; ++player)
                if (game->GetSendToSlotForPlayer(static_cast<uint8_t>(player)) == s) {
                    // Setting the flag also ends the search, so the lowest player index on a slot
                    // gives the name.
                    r.mHasPlayer = true;
                    r.mPlayerName = game->GetPlayerName(static_cast<uint8_t>(player));
                }
        r.mCurrentCT = stats.mLastCTProcessed;
        // Takes the sample just before the ring's index. Adding the ring size first keeps the
        // subtraction from falling below zero: index 0 selects the last element, index 3 selects
        // element 2.
        r.mLastResponseMs = stats.mRoundTrips[(stats.mRoundTripIndex + kneRoundTripSamples - 1) % kneRoundTripSamples];
        r.mAverageResponseMs = stats.mAverageRoundTrip;
        r.mLastPhysicsMs = stats.mLastAveragePhysicsTickTime;
        uint64_t sum = 0;
        uint32_t samples = 0;
        // Zero entries count as unused and stay out of both the sum and the divisor: 10, 0 and 20
        // average to 15, not 10.
        for (uint16_t t : stats.mPhysicsTimes)
            if (t != 0) {
                sum += t;
                ++samples;
            }
        r.mAveragePhysicsMs = samples > 0 ? static_cast<uint32_t>(sum / samples) : 0;
        r.mLastPhysicsCT = stats.mLastCTProcessed;
        // Before the first tick is sent the set is empty, so every listed client counts as having
        // responded.
        r.mResponded = unanswered.count(s) == 0;
        if (r.mResponded) ++info.mResponsesSinceLastCT;
        info.mResponses.push_back(r);
    }
}

} // namespace

const char* ZVNetworkTuneStateName(uint32_t state)
{
    static const char* const kNames[] = {"Start",           "No Errors",    "Slow Client Response",
                                         "Resend To Client", "Boot Laggers", "Boot Slowest Responder"};
    // The bound comes from the array itself, so a name added at the end needs no other change
    // here. The table's order must follow the state numbers.
    return state < sizeof kNames / sizeof kNames[0] ? kNames[state] : "Unknown";
}

std::vector<std::string> ZVNetworkDebugLines(const ZVNetworkDebugInfo& info)
{
    std::vector<std::string> lines;
    // The client page is complete in this branch and returns early; the host figures in the
    // snapshot are still at their defaults then.
    if (!info.mIsServer) {
        lines.push_back("******************* Received Information ****************\n\n");
        lines.push_back(Format("The Last CT Received was %d\n", Signed(info.mLastCTReceived)));
        lines.push_back(Format("The Current CT of the client is %d\n", Signed(info.mCurrentCT)));
        lines.push_back(Format("The Current Number of Physic CTs processed is %d\n", Signed(info.mPhysicsCTsProcessed)));
        lines.push_back("\n******************* Lag Loss Information ****************\n\n");
        lines.push_back(Format("The lag range is set at a min of %dms and a max of %dms\n", Signed(info.mLagMinimumMs),
                               Signed(info.mLagMaximumMs)));
        lines.push_back(Format("The percentage of messages lost that are received to the client is set at %d.\n",
                               static_cast<int>(info.mReceiveLossPercent)));
        lines.push_back(Format("The percentage of messages lost that are sent to the server is set at %d.\n",
                               static_cast<int>(info.mSendLossPercent)));
        return lines;
    }
    lines.push_back("******************* Sending Information ****************\n\n");
    lines.push_back(Format("The Current CT of the server is %d and the it was sent %d milliseconds ago\n",
                           Signed(info.mServerCT), Signed(info.mSinceLastSentMs)));
    lines.push_back(Format("The Current Tune State is %s with Num Resends at %d and Num Tune Loop Iterations at %d\n",
                           ZVNetworkTuneStateName(info.mTuneState), Signed(info.mResends),
                           Signed(info.mTuneLoopIterations)));
    lines.push_back(Format("The Send Interval is set at %dms with a send interval count of %d, and sending %d physics "
                           "ticks per CT\n",
                           Signed(info.mSendIntervalMs), Signed(info.mSendIntervalCount), Signed(info.mPhysicsTicksPerCT)));
    lines.push_back(Format("\n******************* Response Information(Number of Reponses Since Last CT: %d) "
                           "****************\n\n",
                           Signed(info.mResponsesSinceLastCT)));
    for (const ZVNetworkDebugResponse& r : info.mResponses) {
        // A registered slot without a world player still gets its full block of lines, with this
        // text in place of the name.
        const std::string name = r.mHasPlayer ? static_cast<const char*>(r.mPlayerName) : "Player Removed";
        lines.push_back(Format("Player %s has a slot of %d with a Current CT of %d\n", name.c_str(), int(r.mSlot),
                               Signed(r.mCurrentCT)));
        lines.push_back(Format("Last Response Time was %dms with an Avg Response Time of %dms\n",
                               Signed(r.mLastResponseMs), Signed(r.mAverageResponseMs)));
        lines.push_back(Format("Last Reported Physics Time was %dms with an Avg Physics Time of %dms and last reported "
                               "Physics CT was %d\n",
                               Signed(r.mLastPhysicsMs), Signed(r.mAveragePhysicsMs), Signed(r.mLastPhysicsCT)));
        lines.push_back(r.mResponded ? "The player HAS responded to the last communications tick message sent out.\n\n"
                                     : "The player HAS NOT responded to the last communications tick message sent out.\n\n");
    }
    return lines;
}

ZVNetworkDebugInfo ZVGatherNetworkDebugInfo(NESynchronousCommunications& communications)
{
    ZVNetworkDebugInfo info;
    // The lock is released by hand below, so a return added between the two calls would leave it
    // held.
    communications.LockDebugInfo();
    info.mIsServer = communications.IsServer();
    // The concrete class selects the gatherer. An object of neither class yields a snapshot in
    // which only mIsServer has been filled in.
    if (auto* server = dynamic_cast<NESynchronousServer*>(&communications))
        GatherServer(*server, info);
    else if (auto* client = dynamic_cast<NESynchronousClient*>(&communications))
        GatherClient(*client, info);
    communications.UnlockDebugInfo();
    return info;
}

void ZVWriteNetworkDebugPage(UITextLabel* control, const ZVNetworkDebugInfo& info)
{
    if (control == nullptr) return;
    // AppendText adds to what is there, so without this the page would grow with each refresh.
    control->DeleteArray();
    for (const std::string& line : ZVNetworkDebugLines(info)) control->AppendText(UWideString(line.c_str()), false);
}

void ZVWriteNetworkDebugPage(UITextLabel* control)
{
    if (control == nullptr) return;
    NESynchronousCommunications* communications = ZVGetCommunications().mObject;
    if (communications == nullptr) {
        control->DeleteArray();
        return;
    }
    // The gather call has returned, and released the debug lock, before the first line goes to the
    // control. The temporary snapshot lives until the write is finished.
    ZVWriteNetworkDebugPage(control, ZVGatherNetworkDebugInfo(*communications));
}
