/*
 * Keeps the newest chat lines in one process-wide queue; each call takes the same lock, and
 * readers get their own copies, so later additions cannot disturb them.
 */
#include "halvenmoor/uishell/ZVChatLog.h"

#include <deque>
#include <mutex>

namespace {

std::mutex sChatLogLock;
std::deque<ZVChatLine> sChatLog;

} // namespace

void ZVChatLogAdd(const ZVChatLine& line)
{
    std::lock_guard lock(sChatLogLock);
    sChatLog.push_back(line);
    while (sChatLog.size() > kzvChatLogLimit) sChatLog.pop_front();
}

std::vector<ZVChatLine> ZVChatLogGet()
{
    std::lock_guard lock(sChatLogLock);
    return {sChatLog.begin(), sChatLog.end()};
}

void ZVChatLogClear()
{
    std::lock_guard lock(sChatLogLock);
    sChatLog.clear();
}
