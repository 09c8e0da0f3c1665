/*
 * Allows four sends per window of 5001 ms; each granted call counts as one.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include "corvane/thread/TMTime.h"

namespace {
constexpr uint32_t kChatWindowMs = 5001;
constexpr uint32_t kChatSendsPerWindow = 4;
}  // namespace

bool ZVGameSpy::CanSendChatMessage()
{
    const uint32_t now = TMGetTime();
    // Unsigned subtraction keeps the elapsed time right when the clock wraps.
    if (now - mChatWindowStart < kChatWindowMs) {
        if (mChatMessagesInWindow >= kChatSendsPerWindow) return false;
        ++mChatMessagesInWindow;
        return true;
    }
    mChatWindowStart = now;
    mChatMessagesInWindow = 1;
    return true;
}
