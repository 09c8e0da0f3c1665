#pragma once
// Threads of the platform layer: handles that may outlive the thread, exit
// codes, suspension, names, priorities, and the per-thread COM counter.
//
// A handle counts references: the running thread holds one of its own, and
// closing a handle neither stops nor waits for the thread.

#include <cstdint>

struct PSEvent;
struct PSThread;

inline constexpr uint32_t kpsStillActive = 259; // the exit code of a running thread

using PSThreadFunction = uint32_t (*)(void* argument);

// The calling thread's id (the kernel's thread id; never 0).
uint32_t PSGetCurrentThreadId();

// Starts function(argument) on a new thread with at least stackSize bytes of
// stack (0: the default) and its own message queue; when suspended, the
// function starts at the first PSResumeThread. 0 with the handle and the id,
// or an errno value.
int PSCreateThread(uint32_t stackSize, PSThreadFunction function, void* argument, bool suspended,
                   PSThread** outHandle, uint32_t* outId);

// A new handle (reference) of the calling thread, also for threads this layer
// did not start; null when out of memory.
PSThread* PSOpenCurrentThread();
PSThread* PSDuplicateThreadHandle(PSThread* thread);
void PSCloseThread(PSThread* thread); // null is ignored

uint32_t PSGetThreadId(const PSThread* thread);
// kpsStillActive while the thread runs, then its exit code.
uint32_t PSGetExitCode(const PSThread* thread);
// A manually reset event set once the thread has ended (owned by the handle).
PSEvent* PSGetThreadEndEvent(PSThread* thread);

// The suspend count before the call, or -1 with errno set (ESRCH when the
// thread has ended, EAGAIN when it did not stop within a second).
// PSSuspendThread returns once the thread has stopped (or it is the caller).
int32_t PSSuspendThread(PSThread* thread);
int32_t PSResumeThread(PSThread* thread);

// Makes the thread end with the exit code at its next cancellation point
// (waits, sleeps, reads), unwinding its stack; a suspended thread is resumed
// for it. Only for threads this layer started. 0, or an errno value.
int PSTerminateThread(PSThread* thread, uint32_t exitCode);

// The priorities of the game's platform: -15 idle, -2 lowest, -1 below
// normal, 0 normal, 1 above normal, 2 highest, 15 time critical. They are
// recorded; the scheduler gives every thread the same share (raising a
// thread's share needs privileges a game does not have). 0, or EINVAL.
int PSSetThreadPriority(PSThread* thread, int priority);
int PSGetThreadPriority(const PSThread* thread);

// The name the system shows for the thread (cut to 15 bytes). 0 or errno.
int PSSetThreadName(PSThread* thread, const char* name);
int PSSetThreadNameById(uint32_t threadId, const char* name);

// Sleeps that long; 0 gives the processor up once.
void PSSleep(uint32_t milliseconds);

// The per-thread COM initialisation: 0 on the first call of the thread, 1
// (already initialised) on later ones; every call is counted.
long PSCoInitialize();
void PSCoUninitialize();
int PSCoInitializeCount();
