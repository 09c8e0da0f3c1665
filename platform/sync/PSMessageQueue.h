#pragma once
// Per-thread message queues. A thread's queue exists from its first
// PSPeekMessage or PSCreateMessageQueue (threads started by PSCreateThread
// have one from their start) until the thread ends. Messages are taken in the
// order they were posted.
//
// Window messages (those with a window, and ids below 1024) are handed to the
// dispatcher that the window layer installs; without one they are dropped.

#include <cstddef>
#include <cstdint>

struct PSMessage {
    void* window = nullptr; // null for a thread message
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

inline constexpr uint32_t kpsQuitMessage = 18;
inline constexpr uint32_t kpsFirstThreadMessage = 1024;
inline constexpr size_t kpsMessageQueueLimit = 10000;

// 0; ENOENT when the thread has no queue; EAGAIN when its queue is full.
int PSPostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam);
int PSPostWindowMessage(uint32_t threadId, void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Gives the calling thread its queue (nothing when it has one).
void PSCreateMessageQueue();
bool PSHasMessageQueue(uint32_t threadId);
// Number of messages waiting for the thread (0 without a queue).
size_t PSGetMessageCount(uint32_t threadId);

// The calling thread's next message, removed when remove is set; false when
// none waits. Never blocks. Runs the pump (if any) first.
bool PSPeekMessage(PSMessage& outMessage, bool remove);

// Key messages become character messages, then the message goes to its window.
void PSTranslateAndDispatchMessage(const PSMessage& message);

// Installed by the window layer: the pump runs on the calling thread before
// each peek (and may post window messages to it); the dispatcher translates
// and delivers a window message. Null removes a hook.
using PSMessagePump = void (*)();
using PSMessageDispatcher = void (*)(const PSMessage& message);
void PSSetMessageHooks(PSMessagePump pump, PSMessageDispatcher dispatcher);
