/*
 * Keeps one message queue per thread in a process-wide map keyed by thread id. Posting looks the
 * queue up under the registry lock, lets that lock go, and then works under the queue's own lock.
 * The shared pointer from the lookup keeps the queue alive even if its thread ends in between. The
 * owning thread reaches its queue through a thread-local handle, without the map.
 */
#include "platform/sync/PSMessageQueue.h"

#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/sync/PSThread.h"

namespace {

struct Queue {
    std::mutex lock;
    std::deque<PSMessage> messages;
};

struct Registry {
    std::mutex lock;
    std::map<uint32_t, std::shared_ptr<Queue>> queues;
};

Registry& TheRegistry()
{
    // Never destroyed: threads may end after static destruction began.
    static auto* registry = new Registry;
    return *registry;
}

std::shared_ptr<Queue> Find(uint32_t threadId)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> held(registry.lock);
    auto found = registry.queues.find(threadId);
    // Null stands for a thread without a queue.
    return found == registry.queues.end() ? nullptr : found->second;
}

// The calling thread's queue; it leaves the registry when the thread ends.
struct OwnQueue {
    std::shared_ptr<Queue> queue;
    uint32_t threadId = 0;
    ~OwnQueue()
    {
        if (!queue) return;
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> held(registry.lock);
        auto found = registry.queues.find(threadId);
        // Thread ids can be reused, so the entry is erased only if it still holds this very queue
        // and not that of a newer thread.
        if (found != registry.queues.end() && found->second == queue) registry.queues.erase(found);
    }
};
thread_local OwnQueue tOwnQueue;

std::atomic<PSMessagePump> sPump{nullptr};
std::atomic<PSMessageDispatcher> sDispatcher{nullptr};

} // namespace

void PSCreateMessageQueue()
{
    // Makes repeated calls harmless: a second queue would replace the first and lose its messages.
    if (tOwnQueue.queue) return;
    tOwnQueue.queue = std::make_shared<Queue>();
    tOwnQueue.threadId = PSGetCurrentThreadId();
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> held(registry.lock);
    registry.queues[tOwnQueue.threadId] = tOwnQueue.queue;
}

bool PSHasMessageQueue(uint32_t threadId) { return Find(threadId) != nullptr; }

size_t PSGetMessageCount(uint32_t threadId)
{
    std::shared_ptr<Queue> queue = Find(threadId);
    if (!queue) return 0;
    std::lock_guard<std::mutex> held(queue->lock);
    return queue->messages.size();
}

int PSPostWindowMessage(uint32_t threadId, void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::shared_ptr<Queue> queue = Find(threadId);
    if (!queue) return ENOENT;
    std::lock_guard<std::mutex> held(queue->lock);
    // Checked under the same lock as the push, so racing posters cannot exceed the limit.
    if (queue->messages.size() >= kpsMessageQueueLimit) return EAGAIN;
    queue->messages.push_back(PSMessage{window, message, wParam, lParam});
    return 0;
}

int PSPostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return PSPostWindowMessage(threadId, nullptr, message, wParam, lParam);
}

bool PSPeekMessage(PSMessage& outMessage, bool remove)
{
    PSCreateMessageQueue();
    // Runs before the queue is locked, because the pump may post to this thread and std::mutex
    // cannot be locked twice by one thread.
    if (PSMessagePump pump = sPump.load()) pump();
    Queue& queue = *tOwnQueue.queue;
    std::lock_guard<std::mutex> held(queue.lock);
    if (queue.messages.empty()) return false;
    outMessage = queue.messages.front();
    if (remove) queue.messages.pop_front();
    return true;
}

void PSTranslateAndDispatchMessage(const PSMessage& message)
{
    // Loaded once, so the pointer tested is the pointer called even if the hook changes meanwhile.
    if (PSMessageDispatcher dispatcher = sDispatcher.load()) dispatcher(message);
}

void PSSetMessageHooks(PSMessagePump pump, PSMessageDispatcher dispatcher)
{
    sPump.store(pump);
    sDispatcher.store(dispatcher);
}
