/*
 * Incoming messages are dropped, handed straight to the receive callback, or sorted by due time
 * into a list that a lag thread empties. One lock guards the list, the random draws and the lag
 * range, and the callbacks run outside it. Enabling lag creates the events before the thread;
 * disabling it signals the thread and waits for it before destroying them. A single event wakes
 * the thread both for new messages and for its exit.
 */
#include "corvane/network/NELagLossSimulator.h"

#include <algorithm>
#include <cfenv>

#include "corvane/error/ESError.h"
#include "corvane/network/NEClock.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"

namespace {

constexpr unsigned long kForever = 0xFFFFFFFFu;
// While messages are held back the thread looks at the clock at least this
// often, so that a clock moved by hand is noticed.
constexpr unsigned long kLongestNap = 10;

class Held {
public:
    explicit Held(TSCriticalSection* lock) : mLock(lock) { mLock->Enter(); }
    ~Held() { mLock->Leave(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    TSCriticalSection* mLock;
};

} // namespace

NELagLossSimulator::NELagLossSimulator(ReceiveCallback receive, SendCallback send, void* argument)
    : mRandom(NEGetTime() != 0 ? NEGetTime() : 1), mReceiveCallback(receive), mSendCallback(send), mArgument(argument)
{
    ES_VERIFY(receive != NULL && send != NULL);
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mLaggedMessageListLock) == keseOK);
}

NELagLossSimulator::~NELagLossSimulator()
{
    // The thread has to be stopped first, since it uses the list and the lock that are taken down
    // next.
    if (mLagOn) DisableLag(false);
    for (Lagged& entry : mLaggedMessages) entry.mMessage->Dereference();
    mLaggedMessages.clear();
    TSScheduler::DestroyCriticalSection(mLaggedMessageListLock);
}

void NELagLossSimulator::SetSeed(uint32_t seed)
{
    Held held(mLaggedMessageListLock);
    // A seed of 0 is replaced by 1, so both give the same sequence.
    mRandom.SetSeed(seed != 0 ? seed : 1);
}

bool NELagLossSimulator::Lost(float percentage)
{
    // A draw of 0.5 gives 50.5, which loses the message at 51 percent and keeps it at 50.
    const double r = mRandom.Generate() * 99.0 + 1.0;
    return r < percentage;
}

long NELagLossSimulator::Process(NEMessage* message)
{
    if (message == nullptr) return 0;
    bool lag = false;
    {
        Held held(mLaggedMessageListLock);
        // The draw is made only while loss is on, so switching loss on or off shifts the draws
        // that later lag times get.
        if (mReceiveLossOn && Lost(mReceiveLossPercentage)) {
            message->Dereference();
            return 0;
        }
        lag = mLagOn;
        if (lag) {
            const uint32_t now = NEGetTime();
            uint32_t due = now + mLagMaximum;
            // Equal limits use no draw. For a range of 100 to 300, a draw of 0.25 gives 0.25 * 200
            // + 100, so the message is due at now + 150.
            if (mLagMinimum != mLagMaximum)
                due = now + static_cast<uint32_t>(mRandom.Generate() * (static_cast<double>(mLagMaximum) - mLagMinimum) +
                                                  mLagMinimum);
            // The signed difference keeps the order across a clock wrap: 0xFFFFFFF0 sorts before
            // 0x10, as the difference is -32.
            auto at = mLaggedMessages.begin();
            while (at != mLaggedMessages.end() && static_cast<int32_t>(at->mDue - due) <= 0) ++at;
            mLaggedMessages.insert(at, Lagged{message, due});
        }
    }
    if (lag)
        mLagQueueChanged->Set();
    else
        mReceiveCallback(message, mArgument);
    return 0;
}

long NELagLossSimulator::Send(NEMessage* message)
{
    if (message == nullptr) return 0;
    {
        Held held(mLaggedMessageListLock);
        if (mSendLossOn && Lost(mSendLossPercentage)) {
            message->Dereference();
            return 0;
        }
    }
    return mSendCallback(message, mArgument);
}

void NELagLossSimulator::EnableLag(uint32_t minimum, uint32_t maximum)
{
    // With lag already on, only the range changes; messages already held keep their due times.
    if (mLagOn) {
        SetLagRange(minimum, maximum);
        return;
    }
    SetLagRange(minimum, maximum);
    ES_VERIFY(TSScheduler::CreateEvent(this->mLagQueueChanged) == keseOK);
    ES_VERIFY(TSScheduler::CreateEvent(this->mLagThreadExit) == keseOK);
    ES_VERIFY(TSScheduler::CreateEvent(this->mLagThreadStarted) == keseOK);
    ES_VERIFY(TSScheduler::CreateEvent(this->mLagThreadFinished) == keseOK);
    {
        // Switched on only after the events exist, because Process sets mLagQueueChanged as soon
        // as it has seen the flag.
        Held held(mLaggedMessageListLock);
        mLagOn = true;
    }
    ES_VERIFY(TSScheduler::CreateThread(mLagThread, &NELagLossSimulator::LagThreadFunction, this) == keseOK);
    mLagThreadStarted->Wait(kForever);
    mLagThread->SetName("CommLagLoss");
}

void NELagLossSimulator::DisableLag(bool deliverRemaining)
{
    if (!mLagOn) return;
    mDeliverRemainingOnDisable = deliverRemaining;
    // The exit event is set before the wake-up because the thread looks at it only after
    // mLagQueueChanged has fired. In the other order it could wake, see no exit and sleep again.
    mLagThreadExit->Set();
    mLagQueueChanged->Set();
    mLagThreadFinished->Wait(kForever);
    // The finished event is set from inside the thread, which still has to return; this gives it
    // up to 1000 short yields to end before it is destroyed.
    for (int i = 0; i < 1000 && !mLagThread->IsTerminated(); ++i) TSThread::Yield(1);
    TSScheduler::DestroyThread(mLagThread);
    mLagThread = nullptr;
    {
        Held held(mLaggedMessageListLock);
        mLagOn = false;
    }
    TSEvent** events[] = {&mLagQueueChanged, &mLagThreadExit, &mLagThreadStarted, &mLagThreadFinished};
    for (TSEvent** event : events) {
        TSScheduler::DestroyEvent(*event);
        *event = nullptr;
    }
}

void NELagLossSimulator::EnableReceiveLoss(float percentage)
{
    mReceiveLossPercentage = percentage;
    mReceiveLossOn = true;
}

void NELagLossSimulator::EnableSendLoss(float percentage)
{
    mSendLossPercentage = percentage;
    mSendLossOn = true;
}

void NELagLossSimulator::GetLagRange(uint32_t& minimum, uint32_t& maximum) const
{
    minimum = mLagMinimum;
    maximum = mLagMaximum;
}

void NELagLossSimulator::SetLagRange(uint32_t minimum, uint32_t maximum)
{
    Held held(mLaggedMessageListLock);
    mLagMinimum = minimum;
    // A maximum below the minimum is raised to it, so 200 and 50 become a fixed lag of 200.
    mLagMaximum = maximum < minimum ? minimum : maximum;
}

uint32_t NELagLossSimulator::GetLaggedCount() const
{
    Held held(mLaggedMessageListLock);
    return static_cast<uint32_t>(mLaggedMessages.size());
}

uint32_t NELagLossSimulator::LagThreadFunction(void* argument)
{
    static_cast<NELagLossSimulator*>(argument)->LagThread();
    return 0;
}

void NELagLossSimulator::DeliverFirst()
{
    NEMessage* message = nullptr;
    {
        Held held(mLaggedMessageListLock);
        if (mLaggedMessages.empty()) return;
        message = mLaggedMessages.front().mMessage;
        mLaggedMessages.pop_front();
    }
    // The callback takes over the entry's reference, outside the lock.
    mReceiveCallback(message, mArgument);
}

void NELagLossSimulator::LagThread()
{
    mLagThreadStarted->Set();
    unsigned long wait = kForever;
    bool exit = false;
    while (!exit) {
        std::fesetround(FE_TONEAREST);
        const long result = mLagQueueChanged->Wait(wait);
        if (result == 0) {
            // Cleared before the list is examined, so a message queued afterwards sets it again
            // and the next wait returns at once.
            mLagQueueChanged->Clear();
            if (mLagThreadExit->Wait(0) == 0) {
                mLagThreadExit->Clear();
                exit = true;
            }
        } else if (result != 17) {
            // A failed wait leaves exit false: nothing more is delivered, but the finished event
            // is still set so that DisableLag can return.
            break;
        }
        if (!exit) {
            // Everything that has come due, in order.
            for (;;) {
                bool due = false;
                {
                    // The lock is released before DeliverFirst takes it again. Meanwhile the front
                    // can only be replaced by an entry due even earlier, as no other code removes
                    // entries while this thread runs.
                    Held held(mLaggedMessageListLock);
                    due = !mLaggedMessages.empty() &&
                          static_cast<int32_t>(mLaggedMessages.front().mDue - NEGetTime()) <= 0;
                }
                if (!due) break;
                DeliverFirst();
            }
        }
        Held held(mLaggedMessageListLock);
        if (mLaggedMessages.empty()) {
            wait = kForever;
        } else {
            const int32_t left = static_cast<int32_t>(mLaggedMessages.front().mDue - NEGetTime());
            // With 25 ms left the nap is 10, with 4 left it is 4, and an overdue message gives 0.
            wait = left <= 0 ? 0 : std::min<unsigned long>(static_cast<unsigned long>(left), kLongestNap);
        }
    }
    // Due times are ignored here. This runs before the finished event is set, so DisableLag
    // returns only after these deliveries.
    if (exit && mDeliverRemainingOnDisable) {
        while (GetLaggedCount() > 0) DeliverFirst();
    }
    mLagThreadFinished->Set();
}
