/*
 * Carries thread messages, controls the platform thread and makes the main thread known. Post and
 * Receive share mPendingIds under mMessageLock: Post appends a tracked id once the platform has
 * accepted the message, and Receive removes it when that id is at the front. The control calls go
 * to the platform handle, and Record stores a platform error and turns it into code 1.
 * TSInitialize wraps the calling thread and leaves its removal to a shutdown callback.
 */
#include "corvane/thread/TSThread.h"

#include <algorithm>
#include <cerrno>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/UShutdown.h"
#include "platform/sync/PSMessageQueue.h"
#include "platform/sync/PSThread.h"

namespace {

constexpr long kPlatformFailure = 1;
constexpr long kNotSuspended = 2;
constexpr long kNothing = 3;

// How long a post waits for a queue that does not exist yet or is full.
constexpr int kPostAttempts = 1000;

long Record(int error)
{
    ESRecordNativeError(static_cast<unsigned long>(error));
    return kPlatformFailure;
}

} // namespace

TSThread::TSThread(TSThreadFunction function, void* argument, bool suspended)
    : mFunction(function), mArgument(argument), mSuspended(suspended)
{
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mMessageLock) == keseOK);
}

TSThread::~TSThread()
{
    PSCloseThread(mHandle);
    TSScheduler::DestroyCriticalSection(mMessageLock);
}

long TSThread::Post(uint32_t id, void* parameter1, void* parameter2, bool track, bool onlyIfNotPending)
{
    // Held from the post until the id is listed. Otherwise Receive could take the message and
    // check the list before the id is in it, and the id would stay pending.
    mMessageLock->Enter();
    if (onlyIfNotPending && track && std::find(mPendingIds.begin(), mPendingIds.end(), id) != mPendingIds.end()) {
        mMessageLock->Leave();
        return keseOK;
    }
    bool posted = false;
    const uint32_t threadId = mThreadId.load();
    // A thread that was never started has no id and is never posted to.
    for (int attempt = 0; threadId != 0 && attempt < kPostAttempts; ++attempt) {
        if (PSPostThreadMessage(threadId, id, reinterpret_cast<uintptr_t>(parameter1),
                                reinterpret_cast<intptr_t>(parameter2)) == 0) {
            posted = true;
            break;
        }
        // The queue is missing (not made yet, or its thread has ended) or full.
        if (mHandle != nullptr && PSGetExitCode(mHandle) != kpsStillActive) break;
        // With 1000 attempts a post to a live thread that has no queue gives up after roughly a
        // second.
        PSSleep(1);
    }
    if (posted && track) mPendingIds.push_back(id);
    mMessageLock->Leave();
    return keseOK;
}

long TSThread::Receive(uint32_t& outId, void*& outParameter1, void*& outParameter2)
{
    PSMessage message;
    // Taken out before the lock is entered, so a full queue can drain while a Post holds the lock
    // and retries.
    if (!PSPeekMessage(message, true)) return kNothing;

    mMessageLock->Enter();
    long result = keseOK;
    // Quit has id 18, below the thread messages, so without this exception it would be dispatched
    // like a window message.
    if (message.message != ktsQuitMessage &&
        (message.window != nullptr || message.message < kpsFirstThreadMessage)) {
        PSTranslateAndDispatchMessage(message);
        // While a tracked id is pending the result is 0, so a caller that loops until 3 goes on to
        // that message.
        result = mPendingIds.empty() ? kNothing : keseOK;
    }
    outId = message.message;
    outParameter1 = reinterpret_cast<void*>(message.wParam);
    outParameter2 = reinterpret_cast<void*>(message.lParam);
    // Ids are listed in posting order, so only the front is compared. A message with another id,
    // such as an untracked one, leaves the list as it is.
    if (!mPendingIds.empty() && mPendingIds.front() == message.message) mPendingIds.pop_front();
    mMessageLock->Leave();
    return result;
}

void TSThread::LockMessageQueue() { mMessageLock->Enter(); }

void TSThread::UnlockMessageQueue() { mMessageLock->Leave(); }

long TSThread::Suspend()
{
    if (PSSuspendThread(mHandle) < 0) return Record(errno);
    mSuspended = true;
    return keseOK;
}

long TSThread::Resume()
{
    const int32_t previous = PSResumeThread(mHandle);
    if (previous < 0) return Record(errno);
    if (previous == 0) return kNotSuspended;
    // previous is the suspend count before the call. From 2 it falls to 1 and the thread stays
    // suspended; from 1 it falls to 0 and the thread runs.
    if (previous == 1) mSuspended = false;
    return keseOK;
}

long TSThread::Terminate()
{
    const int error = PSTerminateThread(mHandle, 0);
    return error == 0 ? keseOK : Record(error);
}

unsigned long TSThread::GetExitCode() const
{
    if (mHandle == nullptr) {
        Record(EBADF);
        // 0 differs from ktsStillActive, so IsTerminated is true for a thread without a handle.
        return 0;
    }
    return PSGetExitCode(mHandle);
}

long TSThread::GetPriority() const
{
    if (mHandle == nullptr) {
        Record(EBADF);
        return 0x7FFFFFFF;
    }
    return PSGetThreadPriority(mHandle);
}

long TSThread::SetPriority(int32_t priority)
{
    const int error = mHandle != nullptr ? PSSetThreadPriority(mHandle, priority) : EBADF;
    return error == 0 ? keseOK : Record(error);
}

void TSThread::SetName(const std::string& name)
{
    mName = name;
    if (mHandle != nullptr) PSSetThreadName(mHandle, mName.c_str());
}

void TSThread::SetThreadName(uint32_t threadId, const char* name)
{
    if (name != nullptr) PSSetThreadNameById(threadId, name);
}

void TSThread::Yield(uint32_t milliseconds) { PSSleep(milliseconds); }

namespace {

void ForgetMainThread(bool)
{
    // Looks the object up by the calling thread's id, so shutdown has to run on the thread that
    // called TSInitialize.
    if (TSThread* thread = TSScheduler::GetCurrentThread()) TSScheduler::DestroyThread(thread);
}

} // namespace

long TSInitialize()
{
    // Registered first: when a later step fails, the callback finds no entry for this thread and
    // does nothing.
    if (URegisterShutdown(ForgetMainThread) != keseOK) return 9;
    PSThread* handle = PSOpenCurrentThread();
    if (handle == nullptr) return Record(errno != 0 ? errno : ENOMEM);
    // Messages posted before the first Receive wait in the queue.
    PSCreateMessageQueue();
    TSThread* thread = nullptr;
    const long result = TSScheduler::CreateThread(thread, handle, PSGetCurrentThreadId(), false);
    // No thread object took the handle over, so it is closed here; after success ~TSThread closes
    // it.
    if (result != keseOK) PSCloseThread(handle);
    return result;
}
