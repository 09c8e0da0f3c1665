#pragma once
// A test aid every client's traffic passes through: it can drop a share of
// the received or sent messages and hold received ones back for a random
// time in a range. With everything off (the normal case) it only forwards:
// received messages to the receive callback, outgoing ones to the send
// callback. Held-back messages are delivered by a thread of its own,
// "CommLagLoss", once the network clock (NEGetTime) reaches their due time,
// in due order (equal due times keep their arrival order).
//
// All draws come from one seeded generator in a fixed order (the loss test,
// then the lag), so a simulator seeded alike and fed alike, under a clock
// driven by hand, drops and orders exactly the same messages.

#include <cstdint>
#include <list>

#include "corvane/network/NEMessage.h"
#include "corvane/util/URandom.h"

class TSCriticalSection;
class TSEvent;
class TSThread;

class NELagLossSimulator {
public:
    // Takes over the message's reference.
    using ReceiveCallback = void (*)(NEMessage* message, void* argument);
    using SendCallback = long (*)(NEMessage* message, void* argument);

    NELagLossSimulator(ReceiveCallback receive, SendCallback send, void* argument);
    // Stops the lag thread (messages still held back are released).
    ~NELagLossSimulator();
    NELagLossSimulator(const NELagLossSimulator&) = delete;
    NELagLossSimulator& operator=(const NELagLossSimulator&) = delete;

    // The receive path: always 0; takes over the reference.
    long Process(NEMessage* message);
    // The send path: 0 for a dropped message, else the send callback's result.
    long Send(NEMessage* message);

    void EnableLag(uint32_t minimum, uint32_t maximum);
    // With deliverRemaining the held-back messages are delivered at once, in
    // order; otherwise they stay held until lag is enabled again.
    void DisableLag(bool deliverRemaining);
    bool GetLagEnabled() const { return mLagOn; }
    void EnableReceiveLoss(float percentage);
    void DisableReceiveLoss() { mReceiveLossOn = false; }
    void EnableSendLoss(float percentage);
    void DisableSendLoss() { mSendLossOn = false; }
    void GetLagRange(uint32_t& minimum, uint32_t& maximum) const;
    void SetLagRange(uint32_t minimum, uint32_t maximum);
    float GetReceiveLossPercentage() const { return mReceiveLossPercentage; }
    void SetReceiveLossPercentage(float percentage) { mReceiveLossPercentage = percentage; }
    float GetSendLossPercentage() const { return mSendLossPercentage; }
    void SetSendLossPercentage(float percentage) { mSendLossPercentage = percentage; }
    // Restarts the generator (it starts seeded with the time).
    void SetSeed(uint32_t seed);
    // Messages held back now.
    uint32_t GetLaggedCount() const;

private:
    struct Lagged {
        NEMessage* mMessage;
        uint32_t mDue;
    };

    static uint32_t LagThreadFunction(void* argument);
    void LagThread();
    // Under the lock: the loss test; the lag draw.
    bool Lost(float percentage);
    void DeliverFirst();

    std::list<Lagged> mLaggedMessages;
    TSCriticalSection* mLaggedMessageListLock = nullptr;
    URandom mRandom;
    ReceiveCallback mReceiveCallback;
    SendCallback mSendCallback;
    void* mArgument;
    TSThread* mLagThread = nullptr;
    TSEvent* mLagQueueChanged = nullptr;
    TSEvent* mLagThreadExit = nullptr;
    TSEvent* mLagThreadStarted = nullptr;
    TSEvent* mLagThreadFinished = nullptr;
    float mReceiveLossPercentage = 0;
    float mSendLossPercentage = 0;
    uint32_t mLagMinimum = 0;
    uint32_t mLagMaximum = 0;
    bool mLagOn = false;
    bool mReceiveLossOn = false;
    bool mSendLossOn = false;
    bool mDeliverRemainingOnDisable = false;
};
